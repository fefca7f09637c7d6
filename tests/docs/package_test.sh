#!/bin/sh
# Builds the Debian package of the build tree, unpacks it into a scratch root with dpkg -x and
# checks what a user gets: the programs run, and the pages, entry, icons, docs and examples are
# where the desktop and man expect them.
#   package_test.sh CPACK BUILD_DIR SCRATCH_DIR
set -eu
cpack=$1 build=$2 scratch=$3
rm -rf "$scratch"
mkdir -p "$scratch/root"
if ! (cd "$build" && "$cpack" -G DEB -B "$scratch") >"$scratch/cpack.log" 2>&1; then
  cat "$scratch/cpack.log"
  exit 1
fi
deb=$(ls "$scratch"/zuno_*.deb)
echo "package: $(basename "$deb")"
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
case "$depends" in
  *libsdl2*) ;;
  *) echo "the package does not depend on SDL2"; exit 1 ;;
esac
for library in libpng libgif; do
  case "$depends" in
    *$library*) ;;
    *) echo "the package does not depend on $library"; exit 1 ;;
  esac
done
# Debian's own checker finds nothing to say: no error, no warning.
if command -v lintian >/dev/null; then
  tags=$(lintian --allow-root "$deb" 2>&1) || true
  [ -z "$tags" ] || { echo "lintian on $(basename "$deb"):"; echo "$tags"; exit 1; }
  echo "lintian: nothing to say"
else
  echo "lintian is not installed: the package is not checked with it"
fi
dpkg -x "$deb" "$scratch/root"
usr=$scratch/root/usr
share=$usr/share

for file in bin/zuno bin/zuno-as bin/zuno-run share/man/man1/zuno.1.gz share/man/man1/zuno-as.1.gz \
    share/man/man1/zuno-run.1.gz share/doc/zuno/docs/images/run-paint-z.gif \
    share/doc/zuno/examples/paint-z.txt \
    share/applications/io.github.zuno.Zuno.desktop share/metainfo/io.github.zuno.Zuno.metainfo.xml \
    share/icons/hicolor/16x16/apps/io.github.zuno.Zuno.png \
    share/icons/hicolor/32x32/apps/io.github.zuno.Zuno.png \
    share/icons/hicolor/48x48/apps/io.github.zuno.Zuno.png \
    share/icons/hicolor/256x256/apps/io.github.zuno.Zuno.png \
    share/icons/hicolor/scalable/apps/io.github.zuno.Zuno.svg \
    share/doc/zuno/README.md share/doc/zuno/docs/guest.md share/doc/zuno/docs/syntax.md \
    share/doc/zuno/docs/images/font.png share/doc/zuno/examples/hello.s share/doc/zuno/copyright \
    share/doc/zuno/changelog.gz; do
  test -s "$usr/$file" || { echo "missing from the package: /usr/$file"; exit 1; }
done
test -z "$(find "$scratch/root" -name 'zuno-pictures' -o -name '*_tests')" ||
  { echo "test programs in the package"; exit 1; }

# The installed assembler on every installed example.
for example in "$share"/doc/zuno/examples/*.s; do
  result=$("$usr/bin/zuno-as" --quiet "$example")
  echo "$(basename "$example"): $result"
  case "$result" in
    "size = "[1-9]*) ;;
    *) exit 1 ;;
  esac
done
"$usr/bin/zuno" --version

# The installed zuno-run on the installed paint example and its script gives the manual's GIF.
"$usr/bin/zuno-run" --ticks 50 --input "$share/doc/zuno/examples/paint-z.txt" \
  --gif "$scratch/z.gif" "$share/doc/zuno/examples/paint.s"
cmp "$scratch/z.gif" "$share/doc/zuno/docs/images/run-paint-z.gif"
echo "zuno-run: the manual's GIF again"
gzip -dc "$share/man/man1/zuno.1.gz" | grep -q '^\.I /usr/share/doc/zuno/docs/guest.md$' ||
  { echo "zuno(1) in the package does not name /usr/share/doc/zuno/docs/guest.md"; exit 1; }
echo "zuno(1) names the packaged documentation"
