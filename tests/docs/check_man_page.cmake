# Formats one manual page with every groff warning on; any warning fails the test.
execute_process(COMMAND ${GROFF} -man -ww -z ${PAGE}
                RESULT_VARIABLE status ERROR_VARIABLE warnings)
if(NOT status EQUAL 0 OR NOT warnings STREQUAL "")
  message(FATAL_ERROR "${PAGE}: groff says:\n${warnings}")
endif()
foreach(section NAME SYNOPSIS DESCRIPTION FILES ENVIRONMENT "EXIT STATUS" "SEE ALSO")
  file(STRINGS ${PAGE} heading REGEX "^\\.SH \"?${section}\"?$")
  if(NOT heading)
    message(FATAL_ERROR "${PAGE}: no section ${section}")
  endif()
endforeach()
