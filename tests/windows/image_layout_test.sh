#!/bin/sh
# The PE headers of the built programs, as the Windows loader reads them: an image that loads at
# its base 0x20000 or not at all (relocations stripped, no relocation table, no dynamic base, no
# high-entropy addresses), its low block (where it has one: GuestMemory and the no-access space
# around it) without data in the file and ending where the host's code begins, and the subsystem
# that decides whether a fatal error may show a message box.
#   image_layout_test.sh OBJDUMP EXE SUBSYSTEM [EXE SUBSYSTEM]...   (SUBSYSTEM: gui or console)
set -eu
objdump=$1
shift
fail() { echo "FAIL ($exe): $*" >&2; exit 1; }

check_image() {
  headers=$("$objdump" -p "$exe")
  sections=$("$objdump" -h "$exe")
  characteristics=$(echo "$headers" | sed -n 's/^Characteristics 0x\([0-9a-f]*\)$/\1/p')
  [ -n "$characteristics" ] || fail "no Characteristics line"
  [ $((0x$characteristics & 0x1)) = 1 ] || fail "IMAGE_FILE_RELOCS_STRIPPED is not set (0x$characteristics)"
  echo "$headers" | grep -q -E '^ImageBase[[:space:]]+0*20000$' || fail "the image base is not 0x20000"
  dll=$(echo "$headers" | sed -n 's/^DllCharacteristics[[:space:]]*\([0-9a-f]*\)$/\1/p')
  [ -n "$dll" ] || fail "no DllCharacteristics line"
  [ $((0x$dll & 0x40)) = 0 ] || fail "DYNAMIC_BASE is set (0x$dll)"
  [ $((0x$dll & 0x20)) = 0 ] || fail "HIGH_ENTROPY_VA is set (0x$dll)"
  echo "$headers" | grep -q -E '^Entry 5 0+ 0+ ' || fail "the base relocation directory is not empty"
  echo "$sections" | grep -q -F ' .reloc ' && fail "the image has a .reloc section"
  case $1 in
    gui) echo "$headers" | grep -q -E '^Subsystem[[:space:]]+00000002' || fail "not a GUI-subsystem program" ;;
    console) echo "$headers" | grep -q -E '^Subsystem[[:space:]]+00000003' || fail "not a console program" ;;
    *) fail "unknown subsystem $1" ;;
  esac
  # Programs that hold GuestMemory: .lowmem at 0x21000-0x3FFFF, nothing of it in the file, and
  # the next section at 0x40000.
  if echo "$sections" | grep -q -F ' .lowmem '; then
    echo "$sections" | grep -q -E '^ +0 \.lowmem +0001f000 +0+21000 ' || fail ".lowmem is not 0x1F000 bytes at 0x21000"
    echo "$sections" | grep -A1 -F ' .lowmem ' | tail -n 1 | grep -q CONTENTS && fail ".lowmem has data in the file"
    next=$(echo "$sections" | grep -E '^ +1 ' | awk '{print $4}')
    [ $((0x$next)) -ge $((0x40000)) ] || fail "the section after .lowmem begins at 0x$next"
  fi
  echo "ok ($exe)"
}

while [ $# -ge 2 ]; do
  exe=$1
  check_image "$2"
  shift 2
done
