#!/bin/sh
# The libraries the shipped programs import, as the Windows loader reads them from the import
# table: only those Windows always takes from its own folder (known_dlls.txt beside this file).
# Any other would be searched for in the program's folder first, where a file of that name
# would run inside the program. (Wine prefers its own libraries, so a planted one shows nothing.)
#   imports_test.sh OBJDUMP EXE...
set -eu
objdump=$1
shift
known=$(dirname "$0")/known_dlls.txt
status=0
for exe in "$@"; do
  names=$("$objdump" -p "$exe" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'A-Z' 'a-z')
  [ -n "$names" ] || { echo "FAIL ($exe): no import table read" >&2; status=1; continue; }
  bad=0
  for name in $names; do
    if ! grep -v '^#' "$known" | grep -q -x -F "$name"; then
      echo "FAIL ($exe): imports $name, which Windows may take from the program's folder" >&2
      bad=1
    fi
  done
  if [ $bad = 0 ]; then echo "ok ($exe): $(echo $names)"; else status=1; fi
done
exit $status
