#!/bin/sh
# What `./zuno.sh build` (the build of `./zuno.sh run`) makes is enough for `cmake --install`:
# the manual pages too, and they name the documentation where that install put it.
# RELEASE_BUILD is the tree `./zuno.sh test` has just made with that build: the same build again
# there is quick, where a build of its own takes a minute. Without it, the build is made in
# SCRATCH_DIR.
#   run_build_install_test.sh SOURCE_DIR SCRATCH_DIR [RELEASE_BUILD]
set -eu
source=$1 scratch=$2 build=${3:-}
rm -rf "$scratch"
mkdir -p "$scratch"
[ -n "$build" ] || build=$scratch/run-build
ZUNO_JOBS=4 sh "$source/zuno.sh" build "$build" >"$scratch/run-build.log" 2>&1 ||
  { tail -n 30 "$scratch/run-build.log"; exit 1; }
cmake --install "$build" --prefix "$scratch/installed" >"$scratch/install.log" 2>&1 ||
  { cat "$scratch/install.log"; exit 1; }
for file in bin/zuno bin/zuno-as bin/zuno-run share/man/man1/zuno.1.gz share/man/man1/zuno-as.1.gz \
    share/man/man1/zuno-run.1.gz; do
  test -s "$scratch/installed/$file" || { echo "not installed after a run build: $file"; exit 1; }
done
for page in zuno zuno-as zuno-run; do
  text=$(gzip -dc "$scratch/installed/share/man/man1/$page.1.gz")
  case "$text" in
    */usr/share/doc/zuno*) echo "$page(1) names /usr/share/doc/zuno after an install into $scratch/installed"; exit 1 ;;
  esac
  case "$text" in
    *"$scratch/installed/share/doc/zuno/"*) ;;
    *) echo "$page(1) does not name $scratch/installed/share/doc/zuno"; exit 1 ;;
  esac
done
echo "cmake --install after ./zuno.sh run's build: everything in place"
