#!/bin/sh
# ./zuno.sh run   installs what is missing, builds and starts ZUNO
# ./zuno.sh test  installs what is missing (test packages too), builds and runs every test,
#                 the Windows build's under Wine as well
# ./zuno.sh windows  installs what is missing and cross-builds build-windows/zuno.exe and zuno-as.exe
set -eu
cd "$(dirname "$0")"
mode=${1:-run}

packages="g++ cmake make pkg-config libasmjit-dev libsdl2-dev libpng-dev libgif-dev"
# The cross build: mingw-w64, and dpkg-dev to unpack asmjit's source package.
# wine runs the build-time shader compiler and icon writer.
windows_packages="g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-x86-64-dev dpkg-dev wine wine64 libwine"
if [ "$mode" = test ]; then
  packages="$packages libgtest-dev libgmock-dev libbenchmark-dev xvfb libx11-dev libxtst-dev openbox dpkg-dev desktop-file-utils appstream groff-base"
  packages="$packages $windows_packages googletest fonts-wine"
elif [ "$mode" = windows ]; then
  packages="$packages $windows_packages"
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

jobs=$(nproc 2>/dev/null || echo 2)

# Configures and builds the cross build in $1 with asmjit's source fetched into it; more cmake
# options after $1.
build_windows() {
  dir=$1
  shift
  asmjit_source=$(cmake/fetch_asmjit_source.sh "$dir/asmjit-source")
  cmake -S . -B "$dir" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DZUNO_ASMJIT_SOURCE="$asmjit_source" "$@"
}

case "$mode" in
  run)
    cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DZUNO_TESTS=OFF
    cmake --build build -j "$jobs" --target zuno zuno-as zuno-run
    exec ./build/zuno
    ;;
  windows)
    build_windows build-windows -DCMAKE_BUILD_TYPE=Release -DZUNO_TESTS=OFF
    cmake --build build-windows -j "$jobs" --target zuno zuno-as
    (cd build-windows && cpack -G ZIP >/dev/null)
    echo "built build-windows/zuno.exe and build-windows/zuno-as.exe, packed $(ls build-windows/zuno-*-windows-x64.zip)"
    ;;
  test)
    cmake -S . -B build-test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZUNO_WERROR=ON
    cmake --build build-test -j "$jobs"
    build_windows build-test-windows -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZUNO_WERROR=ON \
      -DZUNO_LINUX_BUILD="$PWD/build-test"
    cmake --build build-test-windows -j "$jobs"
    status=0
    (cd build-test && ctest --output-on-failure -j "$jobs" --timeout 600) || status=1
    tests/windows/run_under_wine.sh build-test-windows ctest --output-on-failure -j "$jobs" --timeout 600 || status=1
    exit $status
    ;;
  *)
    echo "usage: $0 run|test|windows" >&2
    exit 2
    ;;
esac
