# What `cmake --install` puts where, and the Debian package made from it by `cpack -G DEB`.
include(GNUInstallDirs)

get_filename_component(ZUNO_TOP ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)
set(ZUNO_APP_ID io.github.zuno.Zuno)
set(ZUNO_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/zuno)

install(TARGETS zuno zuno-as zuno-run RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Manual pages, compressed as Debian expects them where gzip is at hand, their documentation paths
# following the prefix of the install.
find_program(GZIP gzip)
foreach(page zuno.1 zuno-as.1 zuno-run.1)
  install(CODE "set(ZUNO_PAGE \"${ZUNO_TOP}/man/${page}\")
set(ZUNO_GZIP \"${GZIP}\")
set(ZUNO_STAGE \"${CMAKE_BINARY_DIR}/man\")
set(ZUNO_DOC_DIR \"${ZUNO_DOC_DIR}\")
set(ZUNO_DATA_DIR \"${CMAKE_INSTALL_DATADIR}\")
set(ZUNO_MAN_DIR \"${CMAKE_INSTALL_MANDIR}\")
include(\"${ZUNO_TOP}/cmake/install_man_page.cmake\")")
endforeach()

# The desktop program: its entry and its icon in the hicolor theme.
# What a gdb session with the live program starts with (the manual's "Debugging with gdb").
install(FILES ${ZUNO_TOP}/data/zuno.gdb DESTINATION ${CMAKE_INSTALL_DATADIR}/zuno)
install(FILES ${ZUNO_TOP}/data/${ZUNO_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${ZUNO_TOP}/data/${ZUNO_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(size 16 24 32 48 64 256)
  install(FILES ${ZUNO_TOP}/data/icons/zuno-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME ${ZUNO_APP_ID}.png)
endforeach()
install(FILES ${ZUNO_TOP}/data/icons/zuno.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME ${ZUNO_APP_ID}.svg)

# Documentation and examples, laid out as in the source tree so that the links keep working.
install(FILES ${ZUNO_TOP}/README.md DESTINATION ${ZUNO_DOC_DIR})
# The licence in Debian's copyright format, and the changelog compressed as Debian expects it.
install(FILES ${ZUNO_TOP}/data/debian/copyright DESTINATION ${ZUNO_DOC_DIR})
if(GZIP)
  set(changelog ${CMAKE_BINARY_DIR}/changelog.gz)
  add_custom_command(OUTPUT ${changelog}
    COMMAND ${GZIP} -9 -n -c ${ZUNO_TOP}/data/debian/changelog > ${changelog}
    DEPENDS ${ZUNO_TOP}/data/debian/changelog VERBATIM)
  add_custom_target(changelog ALL DEPENDS ${changelog})
  install(FILES ${changelog} DESTINATION ${ZUNO_DOC_DIR})
else()
  install(FILES ${ZUNO_TOP}/data/debian/changelog DESTINATION ${ZUNO_DOC_DIR})
endif()
install(FILES ${ZUNO_TOP}/docs/guest.md ${ZUNO_TOP}/docs/syntax.md DESTINATION ${ZUNO_DOC_DIR}/docs)
install(DIRECTORY ${ZUNO_TOP}/docs/images/ DESTINATION ${ZUNO_DOC_DIR}/docs/images FILES_MATCHING PATTERN "*.png" PATTERN "*.gif")
install(DIRECTORY ${ZUNO_TOP}/examples/ DESTINATION ${ZUNO_DOC_DIR}/examples FILES_MATCHING PATTERN "*.s"
        PATTERN "*.txt")

set(CPACK_PACKAGE_NAME zuno)
set(CPACK_PACKAGE_VENDOR "ZUNO")
set(CPACK_PACKAGE_CONTACT "ZUNO developers <zuno@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "live-coding machine for x86-64 assembly")
# Lines of at most 80 columns, as Debian's tools want them.
set(CPACK_PACKAGE_DESCRIPTION
    "ZUNO assembles one x86-64 assembly file every time it is saved, places the
code at a fixed address and runs it natively. The program gets ticks, the
mouse and the keyboard, and draws into a 128 x 72 frame buffer of red and
green pixels shown in a window. zuno-as assembles a program file without
running it and reports errors as FILE:LINE:COLUMN. zuno-run runs a program
without a window on a simulated clock and saves its frames as PNG and
animated GIF; zuno --record records the window as an animated GIF.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The install runs with the package's own prefix (into a staging DESTDIR), so that what it writes
# into the manual pages is /usr.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The dependencies are what dpkg-shlibdeps (dpkg-dev) finds the programs linked against.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
