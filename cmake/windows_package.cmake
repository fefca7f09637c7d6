# The Windows package: `cpack -G ZIP` in the Windows build makes zuno-VERSION-windows-x64.zip with
# the three programs, the README for Windows, the licence, the changelog, the manual with its pictures, the syntax guide and the examples.
install(TARGETS zuno zuno-as zuno-run RUNTIME DESTINATION .)
# The README for Windows users, and the licence and changelog under names Windows opens.
install(FILES ${CMAKE_SOURCE_DIR}/data/windows/README.md DESTINATION .)
install(FILES ${CMAKE_SOURCE_DIR}/LICENSE DESTINATION . RENAME LICENSE.txt)
install(FILES ${CMAKE_SOURCE_DIR}/data/debian/changelog DESTINATION . RENAME changelog.txt)
install(FILES ${CMAKE_SOURCE_DIR}/docs/guest.md ${CMAKE_SOURCE_DIR}/docs/syntax.md DESTINATION docs)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/docs/images DESTINATION docs)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/examples DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME zuno)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME zuno-${PROJECT_VERSION}-windows-x64)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
