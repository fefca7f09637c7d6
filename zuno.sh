#!/bin/sh
# ./zuno.sh run   installs what is missing, builds and starts ZUNO
# ./zuno.sh test  installs what is missing (test packages too), builds and runs every test
set -eu
cd "$(dirname "$0")"
mode=${1:-run}

packages="g++ cmake make pkg-config libasmjit-dev libsdl2-dev libpng-dev libgif-dev"
if [ "$mode" = test ]; then
  packages="$packages libgtest-dev libgmock-dev libbenchmark-dev xvfb libx11-dev libxtst-dev openbox dpkg-dev desktop-file-utils appstream groff-base"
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
case "$mode" in
  run)
    cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DZUNO_TESTS=OFF
    cmake --build build -j "$jobs" --target zuno zuno-as zuno-run
    exec ./build/zuno
    ;;
  test)
    cmake -S . -B build-test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZUNO_WERROR=ON
    cmake --build build-test -j "$jobs"
    cd build-test && exec ctest --output-on-failure -j "$jobs" --timeout 600
    ;;
  *)
    echo "usage: $0 run|test" >&2
    exit 2
    ;;
esac
