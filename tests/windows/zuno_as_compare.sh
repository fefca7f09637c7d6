#!/bin/sh
# zuno-as.exe under Wine against the Linux zuno-as: the same standard output, standard error and
# exit status, byte for byte, for each FILE with --hex and with --list, the same -o and -l files,
# and the same for the usage errors.
#   zuno_as_compare.sh LINUX_ZUNO_AS WINDOWS_ZUNO_AS SCRATCH_DIR FILE...
set -eu
linux=$1
windows=$2
scratch=$3
shift 3
mkdir -p "$scratch"
failed=0

# compare LABEL ARGUMENT...: both programs, standard input from $input.
input=/dev/null
compare() {
  label=$1
  shift
  status=0
  "$linux" "$@" <"$input" >"$scratch/linux.out" 2>"$scratch/linux.err" || status=$?
  echo "$status" >"$scratch/linux.status"
  status=0
  wine "$windows" "$@" <"$input" >"$scratch/windows.out" 2>"$scratch/windows.err" || status=$?
  echo "$status" >"$scratch/windows.status"
  for part in out err status; do
    if ! cmp -s "$scratch/linux.$part" "$scratch/windows.$part"; then
      echo "DIFFERENT ($label, std$part):" >&2
      diff "$scratch/linux.$part" "$scratch/windows.$part" | head -n 20 >&2 || true
      failed=1
    fi
  done
}

# The code file of -o and the listing file of -l, byte for byte too: compare_files LABEL FILE
# [STEM], the files named linuxSTEM.bin and so on.
compare_files() {
  label=$1
  file=$2
  stem=${3:-}
  "$linux" --quiet -o "$scratch/linux$stem.bin" -l "$scratch/linux$stem.lst" "$file" >/dev/null 2>&1 || true
  wine "$windows" --quiet -o "$scratch/windows$stem.bin" -l "$scratch/windows$stem.lst" "$file" >/dev/null 2>&1 || true
  for part in bin lst; do
    if ! cmp -s "$scratch/linux$stem.$part" "$scratch/windows$stem.$part"; then
      echo "DIFFERENT ($label, .$part file)" >&2
      failed=1
    fi
  done
  rm -f "$scratch/linux$stem.bin" "$scratch/linux$stem.lst" "$scratch/windows$stem.bin" "$scratch/windows$stem.lst"
}

for file in "$@"; do
  compare "$(basename "$file")" --hex "$file"
  compare "$(basename "$file") listed" --list --hex "$file"
  compare_files "$(basename "$file")" "$file"
done
compare "no file" --hex
compare "unknown option" --frobnicate x.s
compare "-o without its file" x.s -o
compare "-h" -h
compare "missing file" "$scratch/no-such-file.s"
printf 'mov eax, 1\nfrob eax\n' >"$scratch/bad.s"
compare "assembly error" "$scratch/bad.s"
printf 'nop\r\nret\r\n\032\r\n' >"$scratch/crlf.s"
input=$scratch/crlf.s
compare "standard input with CR LF and a ^Z" --hex -
# A name beyond ASCII (Wine hands it on in UTF-8 only where the locale says so): found, and
# named in the diagnostic in the same bytes.
input=/dev/null
cafe=$scratch/$(printf 'caf\303\251.s')
printf 'nop\nfrob eax\n' >"$cafe"
export LC_ALL=C.UTF-8
compare "a file named cafe with an accent" "$cafe"
printf 'nop\n' >"$cafe"
compare_files "-o and -l to names with an accent" "$cafe" "$(printf -- '-caf\303\251')"
[ "$failed" = 0 ] && echo "zuno-as.exe gives the Linux bytes for $# files and 8 other cases"
exit $failed
