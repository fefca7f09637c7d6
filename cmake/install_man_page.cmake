# Installs one manual page (ZUNO_PAGE), compressed when ZUNO_GZIP is set, with the documentation
# paths it names moved to this install's prefix: the pages say /usr/share/doc/zuno and
# /usr/share/zuno, where the Debian package puts them. Runs at install time, where CMAKE_INSTALL_PREFIX is the prefix in force.
file(READ ${ZUNO_PAGE} text)
string(REPLACE "/usr/share/doc/zuno" "${CMAKE_INSTALL_PREFIX}/${ZUNO_DOC_DIR}" text "${text}")
string(REPLACE "/usr/share/zuno/" "${CMAKE_INSTALL_PREFIX}/${ZUNO_DATA_DIR}/zuno/" text "${text}")
get_filename_component(name ${ZUNO_PAGE} NAME)
set(staged ${ZUNO_STAGE}/${name})
file(WRITE ${staged} "${text}")
if(ZUNO_GZIP)
  execute_process(COMMAND ${ZUNO_GZIP} -9 -n -f ${staged} RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "gzip ${staged} failed")
  endif()
  set(staged ${staged}.gz)
endif()
file(INSTALL ${staged} DESTINATION ${CMAKE_INSTALL_PREFIX}/${ZUNO_MAN_DIR}/man1)
