# libpng and giflib for a cross build, compiled here as static libraries from the Debian source
# packages of the versions the Linux build links against (fetched by cmake/fetch_debian_sources.sh),
# so that both builds write the same picture files byte for byte. zlib is Debian's mingw-w64 build
# (libz-mingw-w64-dev). The targets are named as find_package names them.
#   ZUNO_LIBPNG_SOURCE  the unpacked libpng1.6 source
#   ZUNO_GIFLIB_SOURCE  the unpacked giflib source

set(ZLIB_USE_STATIC_LIBS ON)  # libz.a, not the import library of zlib1.dll
find_package(ZLIB REQUIRED)

# libpng's default configuration, as its own build makes it: the shipped prebuilt header, with
# the zlib version it is built against filled in.
file(READ ${ZUNO_LIBPNG_SOURCE}/scripts/pnglibconf.h.prebuilt zuno_pnglibconf)
file(STRINGS ${ZLIB_INCLUDE_DIRS}/zlib.h zuno_zlib_vernum REGEX "^#define ZLIB_VERNUM 0x[0-9a-fA-F]+")
string(REGEX REPLACE "^#define ZLIB_VERNUM (0x[0-9a-fA-F]+).*" "\\1" zuno_zlib_vernum "${zuno_zlib_vernum}")
string(REGEX REPLACE "#define PNG_ZLIB_VERNUM 0 /\\* unknown \\*/" "#define PNG_ZLIB_VERNUM ${zuno_zlib_vernum}"
       zuno_pnglibconf "${zuno_pnglibconf}")
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/libpng/pnglibconf.h CONTENT "${zuno_pnglibconf}" @ONLY)

set(zuno_libpng_files png pngerror pngget pngmem pngpread pngread pngrio pngrtran pngrutil pngset
    pngtrans pngwio pngwrite pngwtran pngwutil)
list(TRANSFORM zuno_libpng_files PREPEND ${ZUNO_LIBPNG_SOURCE}/)
list(TRANSFORM zuno_libpng_files APPEND .c)
add_library(zuno_libpng STATIC ${zuno_libpng_files})
target_include_directories(zuno_libpng PUBLIC ${ZUNO_LIBPNG_SOURCE} ${CMAKE_BINARY_DIR}/libpng)
target_link_libraries(zuno_libpng PUBLIC ZLIB::ZLIB)
target_compile_options(zuno_libpng PRIVATE -w)
add_library(PNG::PNG ALIAS zuno_libpng)

# giflib's library, the sources its Makefile puts into libgif.
set(zuno_giflib_files dgif_lib egif_lib gifalloc gif_err gif_font gif_hash openbsd-reallocarray quantize)
list(TRANSFORM zuno_giflib_files PREPEND ${ZUNO_GIFLIB_SOURCE}/)
list(TRANSFORM zuno_giflib_files APPEND .c)
add_library(zuno_giflib STATIC ${zuno_giflib_files})
target_include_directories(zuno_giflib PUBLIC ${ZUNO_GIFLIB_SOURCE})
target_compile_options(zuno_giflib PRIVATE -w)
add_library(GIF::GIF ALIAS zuno_giflib)
