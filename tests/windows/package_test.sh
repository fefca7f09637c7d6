#!/bin/sh
# The Windows zip as a user gets it: made by cpack from this build, unpacked, its files there, the
# three programs carrying the icon, version information and manifest, its zuno-as.exe assembling
# an example under Wine to the bytes of the Linux zuno-as, and its zuno-run.exe writing the GIF of
# the Linux zuno-run (the zuno-run beside LINUX_ZUNO_AS).
#   package_test.sh BUILD_DIR SCRATCH_DIR LINUX_ZUNO_AS OBJDUMP
set -eu
build=$1
scratch=$2
linux_as=$3
objdump=$4
rm -rf "$scratch"
mkdir -p "$scratch"
fail() { echo "FAIL: $*" >&2; exit 1; }

(cd "$scratch" && cpack -G ZIP --config "$build/CPackConfig.cmake" -B "$scratch/out" >/dev/null) ||
  fail "cpack did not make the zip"
zip=$(ls "$scratch"/out/zuno-*-windows-x64.zip 2>/dev/null | head -n 1)
[ -n "$zip" ] || fail "no zuno-VERSION-windows-x64.zip"
(cd "$scratch" && unzip -q "$zip") || fail "the zip does not unpack"
top="$scratch/$(basename "$zip" .zip)"
for file in zuno.exe zuno-as.exe zuno-run.exe README.md LICENSE.txt changelog.txt docs/guest.md docs/syntax.md \
    examples/paint.s examples/hello.s; do
  [ -f "$top/$file" ] || fail "the zip lacks $file"
done
# The README speaks to someone with the zip, not to someone with the source.
grep -q 'zuno\.sh' "$top/README.md" && fail "the zip's README talks of zuno.sh"
grep -q '^\.\\zuno\.exe$' "$top/README.md" || fail "the zip's README does not say how to start zuno.exe"
grep -q 'Copyright (c) 2026 The ZUNO developers' "$top/LICENSE.txt" || fail "the zip's licence has no copyright line"

# Resource types 3 (icon), 14 (icon group), 16 (version), 24 (manifest); group 102 and MAINICON.
for exe in zuno.exe zuno-as.exe zuno-run.exe; do
  resources=$("$objdump" -p "$top/$exe")
  for type in 0x000003 0x00000e 0x000010 0x000018; do
    echo "$resources" | grep -q "Entry: ID: $type," || fail "$exe has no resource of type $type"
  done
  echo "$resources" | grep -q "Entry: ID: 0x000066," || fail "$exe has no icon group 102"
  echo "$resources" | grep -q "MAINICON" || fail "$exe has no icon group MAINICON"
done

"$linux_as" --hex "$top/examples/paint.s" >"$scratch/linux.hex" || fail "zuno-as failed"
wine "$top/zuno-as.exe" --hex "$top/examples/paint.s" >"$scratch/windows.hex" || fail "zuno-as.exe failed"
cmp -s "$scratch/linux.hex" "$scratch/windows.hex" || fail "zuno-as.exe from the zip gives other bytes"
linux_run=$(dirname "$linux_as")/zuno-run
(cd "$scratch" && "$linux_run" --ticks 20 --gif linux.gif "$top/examples/bounce.s" >/dev/null) ||
  fail "zuno-run failed"
(cd "$scratch" && wine "$top/zuno-run.exe" --ticks 20 --gif windows.gif "$top/examples/bounce.s" >/dev/null) ||
  fail "zuno-run.exe failed"
cmp -s "$scratch/linux.gif" "$scratch/windows.gif" || fail "zuno-run.exe from the zip writes another GIF"
echo "the zip holds what it should, and its zuno-as.exe and zuno-run.exe give the Linux bytes"
