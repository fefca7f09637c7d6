# The Windows display: Direct3D 11 and DXGI, shaders compiled at build time and carried in the
# executable, and the programs' resources (icon, version information, manifest).
#
# The build-time tools are Windows programs like the host; a cross build runs them under wine
# (CMAKE_CROSSCOMPILING_EMULATOR) in a Wine prefix of the build tree, a native build runs them
# directly.

set(zuno_generated ${CMAKE_BINARY_DIR}/generated)
set(ZUNO_TOOL_PREFIX ${CMAKE_BINARY_DIR}/wine-template CACHE PATH "Wine prefix the build-time tools run in")
if(CMAKE_CROSSCOMPILING_EMULATOR)
  set(zuno_run_tool ${CMAKE_COMMAND} -E env WINEPREFIX=${ZUNO_TOOL_PREFIX} WINEARCH=win64 WINEDEBUG=-all
      WINEDLLOVERRIDES=mscoree,mshtml= ${CMAKE_CROSSCOMPILING_EMULATOR})
else()
  set(zuno_run_tool)
endif()

# The prefix is made once, before any tool runs in it: two first runs at once would both make it.
add_custom_target(zuno_tool_prefix)
if(CMAKE_CROSSCOMPILING_EMULATOR)
  add_custom_command(OUTPUT ${ZUNO_TOOL_PREFIX}/system.reg
    COMMAND ${zuno_run_tool} wineboot -i
    COMMAND ${CMAKE_COMMAND} -E env WINEPREFIX=${ZUNO_TOOL_PREFIX} wineserver -w
    COMMENT "Preparing a Wine prefix for the build-time tools" VERBATIM)
  add_custom_target(zuno_tool_prefix_boot DEPENDS ${ZUNO_TOOL_PREFIX}/system.reg)
  add_dependencies(zuno_tool_prefix zuno_tool_prefix_boot)
endif()

add_executable(zuno_compile_shader src/programs/windows/compile_shader_main.cpp)
target_link_libraries(zuno_compile_shader PRIVATE d3dcompiler_47)

add_executable(zuno_make_icon src/programs/windows/make_icon_main.cpp src/display/icon_pixels.cpp)
target_include_directories(zuno_make_icon PRIVATE ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(zuno_make_icon PRIVATE PNG::PNG)

# Each shader: its file name (shaders/NAME.hlsl), its profile, the name of its byte array.
set(zuno_shader_headers)
foreach(shader "screen_vertex|vs_5_0|ScreenVertexShader" "screen_pixel|ps_5_0|ScreenPixelShader"
               "band_pixel|ps_5_0|BandPixelShader")
  string(REPLACE "|" ";" fields ${shader})
  list(GET fields 0 name)
  list(GET fields 1 profile)
  list(GET fields 2 array)
  set(header ${zuno_generated}/${name}_shader.h)
  add_custom_command(OUTPUT ${header}
    COMMAND ${zuno_run_tool} $<TARGET_FILE:zuno_compile_shader>
            ${CMAKE_SOURCE_DIR}/shaders/${name}.hlsl ${profile} ${array} ${header}
    DEPENDS zuno_compile_shader ${CMAKE_SOURCE_DIR}/shaders/${name}.hlsl
    COMMENT "Compiling shaders/${name}.hlsl (${profile})" VERBATIM)
  list(APPEND zuno_shader_headers ${header})
endforeach()
add_custom_target(zuno_shaders DEPENDS ${zuno_shader_headers})
add_dependencies(zuno_shaders zuno_tool_prefix)
add_dependencies(zuno_display zuno_shaders)
target_include_directories(zuno_display PRIVATE ${zuno_generated})
# d3d11.dll and dwmapi.dll are loaded at run time from the system folder, never imported: an
# imported library that is not one of the system's known ones is taken from the program's folder.
target_link_libraries(zuno_display PUBLIC advapi32)

add_custom_command(OUTPUT ${zuno_generated}/zuno.ico
  COMMAND ${zuno_run_tool} $<TARGET_FILE:zuno_make_icon> ${zuno_generated}/zuno.ico
  DEPENDS zuno_make_icon COMMENT "Writing the icon" VERBATIM)
add_custom_target(zuno_icon DEPENDS ${zuno_generated}/zuno.ico)
add_dependencies(zuno_icon zuno_tool_prefix)

# Version information, the icon (group 102, and MAINICON) and the manifest, for each program.
function(zuno_windows_resources target description)
  set(ZUNO_RC_DESCRIPTION "${description}")
  set(ZUNO_RC_FILE_NAME "${target}.exe")
  string(REPLACE "." "," ZUNO_RC_VERSION_COMMAS "${PROJECT_VERSION}")
  set(ZUNO_RC_ICON ${zuno_generated}/zuno.ico)
  set(ZUNO_RC_MANIFEST ${CMAKE_SOURCE_DIR}/data/windows/zuno.manifest)
  configure_file(${CMAKE_SOURCE_DIR}/data/windows/resources.rc.in ${zuno_generated}/${target}.rc @ONLY)
  target_sources(${target} PRIVATE ${zuno_generated}/${target}.rc)
  set_source_files_properties(${zuno_generated}/${target}.rc PROPERTIES
    OBJECT_DEPENDS "${zuno_generated}/zuno.ico;${CMAKE_SOURCE_DIR}/data/windows/zuno.manifest")
  add_dependencies(${target} zuno_icon)
endfunction()
