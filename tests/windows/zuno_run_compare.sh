#!/bin/sh
# zuno-run.exe under Wine against the Linux zuno-run: the same PNG and GIF files byte for byte, and
# the same standard output, standard error and exit status, for example programs (one driven by
# an input script), a fault, a hang and bad input. Each side writes its pictures into a folder of
# its own. The expected differences: the name of a fault (Windows names its exceptions) and the
# stack pointer in its report.
#   zuno_run_compare.sh LINUX_ZUNO_RUN WINDOWS_ZUNO_RUN SCRATCH_DIR SOURCE_DIR
set -eu
linux=$1
windows=$2
scratch=$3
examples=$4/examples
programs=$4/tests/record/programs
rm -rf "$scratch"
mkdir -p "$scratch"
failed=0
cases=0

# The Linux output as Windows words it. The guest stack lies where each host put it: the
# registers of a fault report differ in RSP alone.
windows_names() { sed -e 's/SIGSEGV/EXCEPTION_ACCESS_VIOLATION/g' "$1" | stack_address_dropped; }
stack_address_dropped() { sed -e 's/^\(zuno-run:   rip 0x[0-9a-f]*  rsp \)0x[0-9a-f]*/\1STACK/'; }

# Runs one side in $scratch/$1 with the arguments after it; its output beside the folder.
run_side() {
  side=$1
  shift
  rm -rf "$scratch/$side"
  mkdir "$scratch/$side"
  status=0
  (cd "$scratch/$side" && "$@" >"../$side.out" 2>"../$side.err") || status=$?
  echo "$status" >"$scratch/$side.status"
}

different() {
  echo "DIFFERENT ($1): $2" >&2
  failed=1
}

# compare LABEL EXPECTED_STATUS ARGUMENTS...
compare() {
  label=$1
  expected=$2
  shift 2
  cases=$((cases + 1))
  run_side linux "$linux" "$@"
  run_side windows wine "$windows" "$@"
  for part in out err; do
    windows_names "$scratch/linux.$part" >"$scratch/linux.$part.expected"
    stack_address_dropped <"$scratch/windows.$part" >"$scratch/windows.$part.compared"
    if ! cmp -s "$scratch/linux.$part.expected" "$scratch/windows.$part.compared"; then
      different "$label" "std$part"
      diff "$scratch/linux.$part.expected" "$scratch/windows.$part.compared" | head -n 20 >&2 || true
    fi
  done
  for side in linux windows; do
    status=$(cat "$scratch/$side.status")
    [ "$status" = "$expected" ] || different "$label" "$side exit status $status, not $expected"
  done
  linux_files=$(cd "$scratch/linux" && ls)
  windows_files=$(cd "$scratch/windows" && ls)
  [ "$linux_files" = "$windows_files" ] ||
    different "$label" "files written: '$linux_files' on Linux, '$windows_files' on Windows"
  for file in $linux_files; do
    [ -s "$scratch/linux/$file" ] || different "$label" "$file is empty"
    cmp -s "$scratch/linux/$file" "$scratch/windows/$file" || different "$label" "$file"
  done
}

compare "bounce" 0 --ticks 50 --png bounce.png --gif bounce.gif "$examples/bounce.s"
compare "paint with input" 0 --ticks 50 --scale 2 --input "$examples/paint-z.txt" \
  --png paint.png --gif paint.gif "$examples/paint.s"
compare "fault" 3 --png fault.png --gif fault.gif "$programs/fault_at_third_tick.s"
grep -qx 'fault = EXCEPTION_ACCESS_VIOLATION at 0x34034' "$scratch/windows.out" ||
  different "fault" "no fault line on standard output"
compare "hang" 3 --ticks 5 --png hang.png --gif hang.gif "$programs/hang_at_second_tick.s"
# A run that zuno recorded in the window (zuno --record-input) on Linux, with an edit and a fault
# that went back to it: the same frames at the recorded times, the same GIF bytes.
compare "recorded run" 0 --input "$programs/recorded/run.txt" --png replay.png --gif replay.gif
grep -q '^zuno-run: replay matches the recording: ' "$scratch/windows.err" ||
  different "recorded run" "the replay does not match the recording"

printf 'mov eax, 1\nfrob eax\n' >"$scratch/bad.s"
compare "assembly error" 1 --png bad.png "$scratch/bad.s"
printf '0 move 3 4\n2 press left\n' >"$scratch/bad-input.txt"
compare "bad input script" 2 --input "$scratch/bad-input.txt" --png x.png "$examples/paint.s"
compare "missing input script" 2 --input "$scratch/no-such-input.txt" "$examples/paint.s"
compare "picture it cannot write" 2 --png no-such-folder/x.png "$examples/bounce.s"
compare "unknown option" 2 --frobnicate "$examples/bounce.s"
compare "bad scale" 2 --scale 0 "$examples/bounce.s"
compare "no file" 2 --ticks 5

# Names beyond ASCII, for the program and the pictures (Wine hands them on in UTF-8 only where
# the locale says so).
export LC_ALL=C.UTF-8
cafe=$scratch/$(printf 'caf\303\251.s')
cp "$examples/bounce.s" "$cafe"
compare "names beyond ASCII" 0 --ticks 5 --png "$(printf 'b\303\244r.png')" --gif "$(printf '\346\227\245.gif')" "$cafe"

[ "$failed" = 0 ] && echo "zuno-run.exe gives the Linux pictures, output and exit status in $cases cases"
exit $failed
