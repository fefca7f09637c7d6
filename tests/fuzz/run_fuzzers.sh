#!/bin/sh
# Runs every harness of a fuzz build for SECONDS each, all at once, and prints per harness its
# executions, coverage and findings (each with its reproducer's path).
#   tests/fuzz/run_fuzzers.sh BUILD SECONDS
# The corpus grows in BUILD/fuzz/corpus/NAME across runs; findings land in
# BUILD/fuzz/findings/NAME/ and the whole log in BUILD/fuzz/NAME.log.
set -eu
build=$1
seconds=$2
here=$(cd "$(dirname "$0")" && pwd)
work=$build/fuzz
harnesses="assembler reload_text input_script options"

python3 "$here/fuzz_seeds.py" "$work/seeds" >&2

# Every report ends the run, but for the one that asmjit itself makes on a known input (listed in
# ubsan.supp); leaks too are findings.
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:suppressions=$here/ubsan.supp"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0"

run() {
  name=$1
  dict=$here/$name.dict
  case $name in
    # A program file holds the syntax's words too.
    reload_text) cat "$here/assembler.dict" "$dict" >"$work/reload_text.dict"; dict=$work/reload_text.dict ;;
  esac
  # The options harness's tools print usage texts and errors for most inputs: both closed.
  mask=1
  [ "$name" = options ] && mask=3
  mkdir -p "$work/corpus/$name" "$work/findings/$name"
  reproducers=
  [ -d "$here/reproducers/$name" ] && reproducers=$here/reproducers/$name
  "$build/tests/fuzz/${name}_fuzz" -max_total_time="$seconds" -dict="$dict" -max_len=9000 \
    -timeout=10 -rss_limit_mb=2048 -close_fd_mask=$mask -print_final_stats=1 \
    -artifact_prefix="$work/findings/$name/" "$work/corpus/$name" "$work/seeds/$name" $reproducers \
    >"$work/$name.log" 2>&1 || true
}

for name in $harnesses; do run "$name" & done
wait

status=0
for name in $harnesses; do
  log=$work/$name.log
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)
  features=$(grep -o 'ft: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)
  corpus=$(ls "$work/corpus/$name" | wc -l)
  echo "$name: ${runs:-?} executions, coverage ${cov:-?} edges (${features:-?} features), corpus $corpus inputs"
  findings=$(find "$work/findings/$name" -type f | sort)
  if [ -z "$findings" ]; then
    echo "  no finding"
  else
    status=1
    for finding in $findings; do echo "  finding: $finding"; done
    grep -m1 -E 'ERROR: |runtime error|property broken' "$log" | sed 's/^/  /' || true
    echo "  whole log: $log"
  fi
done
exit $status
