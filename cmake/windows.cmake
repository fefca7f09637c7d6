# The Windows host: statically linked programs, and an executable image that holds GuestMemory.
#
# Where 0x30000 is already taken when the program starts (under Wine the main thread's stack
# lies there), GuestMemory comes with the image itself: every program is linked at the fixed base
# 0x20000, and the linker script places an uninitialised, writable section (.lowmem, defined in
# src/platform/windows/memory_win32.cpp) right after the headers, so that it covers
# 0x21000-0x3FFFF: GuestMemory, made executable at start, and the no-access pages around it.
#
# The image has no relocations: it loads at its base or not at all, even where the system is told
# to move every image ("force randomization for images"), since GuestMemory moved with it would
# lie outside 0x30000-0x37FFF.

if(NOT MINGW)
  message(FATAL_ERROR "The Windows host builds with MinGW-w64's GCC (a cross build here, or MSYS2 on "
                      "Windows): its guest bridge is GNU assembly and its image layout a GNU ld script.")
endif()
add_link_options(-static)

# The linker's own default script with .lowmem put in front of .text (a file of its own rather
# than /dev/null, so that a native build on Windows works the same).
file(WRITE ${CMAKE_BINARY_DIR}/zuno-ld-probe.c "")
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -Wl,--verbose -nostdlib -x c ${CMAKE_BINARY_DIR}/zuno-ld-probe.c
                        -o ${CMAKE_BINARY_DIR}/zuno-ld-probe.exe
                OUTPUT_VARIABLE zuno_ld_verbose ERROR_QUIET)
string(FIND "${zuno_ld_verbose}" "==================================================" zuno_script_start)
if(zuno_script_start LESS 0)
  message(FATAL_ERROR "the linker did not show its default script")
endif()
string(SUBSTRING "${zuno_ld_verbose}" ${zuno_script_start} -1 zuno_ld_script)
string(REGEX REPLACE "^=+\n" "" zuno_ld_script "${zuno_ld_script}")
string(FIND "${zuno_ld_script}" "==================================================" zuno_script_end)
string(SUBSTRING "${zuno_ld_script}" 0 ${zuno_script_end} zuno_ld_script)
set(zuno_text_line ".text  __image_base__ + ( __section_alignment__ < 0x1000 ? . : __section_alignment__ ) :")
string(FIND "${zuno_ld_script}" "${zuno_text_line}" zuno_text_at)
if(zuno_text_at LESS 0)
  message(FATAL_ERROR "the linker's default script has no .text line where .lowmem belongs")
endif()
string(REPLACE "${zuno_text_line}"
  ".lowmem __image_base__ + ( __section_alignment__ < 0x1000 ? . : __section_alignment__ ) :\n  { *(.lowmem) }\n  .text ALIGN(__section_alignment__) :"
  zuno_ld_script "${zuno_ld_script}")
set(ZUNO_LINKER_SCRIPT ${CMAKE_BINARY_DIR}/zuno-image.ld)
file(WRITE ${ZUNO_LINKER_SCRIPT} "${zuno_ld_script}")

function(zuno_windows_platform target)
  target_link_libraries(${target} PUBLIC user32 gdi32 shell32 ole32 uuid shlwapi advapi32)
  target_link_options(${target} INTERFACE -Wl,--image-base,0x20000 -Wl,--disable-dynamicbase
                      -Wl,--disable-high-entropy-va -Wl,--disable-reloc-section -Wl,-T,${ZUNO_LINKER_SCRIPT})
endfunction()
