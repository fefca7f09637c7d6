#!/bin/sh
# ./zuno.sh run [FILE]  installs what is missing, builds and starts ZUNO (on FILE, if given)
# ./zuno.sh build [DIR]  the same build (into DIR, default build) without starting it; afterwards
#                 `cmake --install DIR` installs it
# ./zuno.sh test  installs what is missing (test packages too), builds and runs every test,
#                 the Windows build's under Wine as well
# ./zuno.sh windows  installs what is missing and cross-builds build-windows/zuno.exe, zuno-as.exe
#                    and zuno-run.exe
# ./zuno.sh fuzz [SECONDS]  installs what is missing (clang, its sanitizers and libFuzzer), builds
#                 the harnesses of tests/fuzz with the sanitizers into build-fuzz and runs each for
#                 SECONDS (default 180), then prints its executions, coverage and findings
set -eu
caller_dir=$PWD
cd "$(dirname "$0")"
mode=${1:-run}

packages="g++ cmake make pkg-config libasmjit-dev libsdl2-dev libpng-dev libgif-dev"
# The cross build: mingw-w64, its zlib, and dpkg-dev to unpack the source packages of asmjit,
# libpng and giflib (the versions of libasmjit-dev, libpng-dev and libgif-dev above).
# wine runs the build-time shader compiler and icon writer.
windows_packages="g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-x86-64-dev libz-mingw-w64-dev dpkg-dev wine wine64 libwine"
if [ "$mode" = test ]; then
  packages="$packages libgtest-dev libgmock-dev libbenchmark-dev xvfb libx11-dev libxtst-dev openbox dpkg-dev desktop-file-utils appstream groff-base"
  # file: the Debian package test's shared-library scan; unzip: the Windows zip test; Wine's
  # X11 driver draws child windows through XComposite, which it loads only when installed.
  packages="$packages file unzip $windows_packages googletest fonts-wine libxcomposite1 libgl1-mesa-dri"
  # gdb and lldb: the debugger tests drive both against the live program.
  packages="$packages gdb lldb"
  # python3-fusepy: the slow mount that the watcher is tested over.
  packages="$packages python3-fusepy"
  # vim: the test that its default errorformat reads the fault report; lintian: the .deb's check.
  packages="$packages vim lintian"
elif [ "$mode" = windows ]; then
  packages="$packages $windows_packages"
elif [ "$mode" = fuzz ]; then
  # clang-14 with its sanitizer and libFuzzer runtimes, llvm's symbolizer for the reports'
  # stacks; dpkg-dev unpacks asmjit's source, which the fuzz build compiles with the sanitizers.
  packages="$packages clang-14 libclang-rt-14-dev llvm-14 dpkg-dev python3"
fi

as_root() { if [ "$(id -u)" = 0 ]; then "$@"; else sudo "$@"; fi; }

missing=""
for p in $packages; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
  as_root apt-get update
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $missing
fi

jobs=${ZUNO_JOBS:-$(nproc 2>/dev/null || echo 2)}

# Configures the cross build in $1 with the sources of asmjit, libpng and giflib fetched into it
# (once); more cmake options after $1.
build_windows() {
  dir=$1
  shift
  sources=$(cmake/fetch_debian_sources.sh "$dir/debian-sources" libasmjit-dev libpng-dev libgif-dev)
  asmjit_source=$(echo "$sources" | sed -n 1p)
  libpng_source=$(echo "$sources" | sed -n 2p)
  giflib_source=$(echo "$sources" | sed -n 3p)
  cmake -S . -B "$dir" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DZUNO_ASMJIT_SOURCE="$asmjit_source" \
        -DZUNO_LIBPNG_SOURCE="$libpng_source" -DZUNO_GIFLIB_SOURCE="$giflib_source" "$@"
}

# The Release build of $1: every default target, the manual pages included, so that
# `cmake --install` finds everything it installs.
build_release() {
  dir=$1
  shift
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DZUNO_TESTS=OFF "$@"
  cmake --build "$dir" -j "$jobs"
}

# Configures $1 (more cmake options after it) with its output in $1/configure.log, shown only
# when it fails: for configure steps run side by side.
configure_quietly() {
  dir=$1
  shift
  mkdir -p "$dir"
  cmake -S . -B "$dir" "$@" >"$dir/configure.log" 2>&1 || { cat "$dir/configure.log" >&2; return 1; }
}

# Said after the first build only: the programs are in build/, not on the PATH.
tell_where_programs_are() {
  stamp=build/.where-told
  [ -e "$stamp" ] && return 0
  cat >&2 <<EOF
zuno.sh: the programs are build/zuno, build/zuno-as and build/zuno-run; they are not on your PATH.
zuno.sh: run them with ./zuno.sh run [FILE] or build/zuno [FILE], or install them:
zuno.sh:   cmake --install build --prefix ~/.local   (then add ~/.local/bin to PATH)
EOF
  touch "$stamp"
}

case "$mode" in
  run)
    build_release build
    tell_where_programs_are
    shift $(( $# > 0 ? 1 : 0 ))
    # ./zuno.sh run FILE: zuno FILE, with FILE as the caller named it.
    repo_dir=$PWD
    cd "$caller_dir"
    exec "$repo_dir/build/zuno" "$@"
    ;;
  build)
    build_release "${2:-build}"
    ;;
  windows)
    build_windows build-windows -DCMAKE_BUILD_TYPE=Release -DZUNO_TESTS=OFF
    cmake --build build-windows -j "$jobs" --target zuno zuno-as zuno-run
    (cd build-windows && cpack -G ZIP >/dev/null)
    echo "built build-windows/zuno.exe, zuno-as.exe and zuno-run.exe, packed $(ls build-windows/zuno-*-windows-x64.zip)"
    ;;
  test)
    # Three trees: the tests' build, the build users make (Release optimises harder and warns
    # about more) and the Windows build. The install test builds build-test-release again (at
    # once: it is made here) and installs it, rather than making a Release build of its own.
    # Everything is built before the tests, so the package test's cpack need not check every
    # target's build again first.
    configure_quietly build-test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZUNO_WERROR=ON \
      -DZUNO_RELEASE_BUILD="$PWD/build-test-release" -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON &
    linux_configured=$!
    configure_quietly build-test-release -DCMAKE_BUILD_TYPE=Release -DZUNO_TESTS=OFF -DZUNO_WERROR=ON &
    release_configured=$!
    build_windows build-test-windows -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZUNO_WERROR=ON \
      -DZUNO_LINUX_BUILD="$PWD/build-test"
    wait $linux_configured
    wait $release_configured
    # One pool of $jobs jobs for the three builds (make's job server, which each cmake --build
    # below takes part in): the links and generated files that end one build run beside the
    # others' compiles, instead of leaving most of the machine idle.
    printf '%s\n' 'all: linux release windows' 'linux:' '	+cmake --build build-test' \
      'release:' '	+cmake --build build-test-release' 'windows:' '	+cmake --build build-test-windows' |
      make -j "$jobs" -f -
    status=0
    (cd build-test && ctest --output-on-failure -j "$jobs" --timeout 600) || status=1
    tests/windows/run_under_wine.sh build-test-windows ctest --output-on-failure -j "$jobs" --timeout 600 || status=1
    exit $status
    ;;
  fuzz)
    asmjit_source=$(cmake/fetch_debian_sources.sh build-fuzz/debian-sources libasmjit-dev)
    cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang-14 \
          -DCMAKE_CXX_COMPILER=clang++-14 -DZUNO_TESTS=OFF -DZUNO_FUZZ=ON -DZUNO_ASMJIT_SOURCE="$asmjit_source"
    cmake --build build-fuzz -j "$jobs" --target assembler_fuzz reload_text_fuzz input_script_fuzz options_fuzz
    exec tests/fuzz/run_fuzzers.sh build-fuzz "${2:-180}"
    ;;
  *)
    echo "usage: $0 run [FILE] | build [DIR] | test | windows | fuzz [SECONDS]" >&2
    exit 2
    ;;
esac
