#!/bin/sh
# The real zuno.exe under Wine, driven from the Linux side: its program folder in the prefix's
# roaming application data, files written there as an editor would, its log lines read back.
# run_under_wine.sh provides WINEPREFIX, DISPLAY, the wineserver and ZUNO_WINE_ROAMING.
#   zuno_exe_test.sh CASE ZUNO_EXE SCRATCH_DIR
set -eu
case_name=$1
zuno_exe=$2
scratch=$3
folder=$ZUNO_WINE_ROAMING/zuno
program=$folder/kelp.s
out=$scratch/$case_name.out
err=$scratch/$case_name.err
mkdir -p "$scratch"
rm -rf "$folder"

zuno_pid=
stop_zuno() {
  if [ -n "$zuno_pid" ]; then kill "$zuno_pid" 2>/dev/null || true; wait "$zuno_pid" 2>/dev/null || true; fi
  zuno_pid=
}
trap stop_zuno EXIT

fail() {
  echo "FAIL ($case_name): $*" >&2
  echo "--- stdout" >&2; cat "$out" >&2 || true
  echo "--- stderr" >&2; cat "$err" >&2 || true
  exit 1
}

# zuno.exe is gone: says with what status (Windows keeps the low byte of its exit code here: 5
# for an access violation nobody handled), and how long after its start.
ended() {
  code=0
  wait "$zuno_pid" || code=$?
  zuno_pid=
  fail "zuno.exe ended with status $code, $(( $(date +%s%N) / 1000000 - started_ms )) ms after its start"
}

start_zuno() {
  started_ms=$(( $(date +%s%N) / 1000000 ))
  : >"$out"
  : >"$err"
  wine "$zuno_exe" "$@" >"$out" 2>"$err" &
  zuno_pid=$!
}

# count_lines LINE: how many lines of stdout are exactly LINE.
count_lines() { grep -c -x -F -e "$1" "$out" || true; }

# wait_for_lines LINE COUNT [SECONDS]: until stdout holds LINE COUNT times.
wait_for_lines() {
  tries=$(( ${3:-20} * 10 ))
  while [ "$(count_lines "$1")" -lt "$2" ]; do
    tries=$((tries - 1))
    [ "$tries" -gt 0 ] || fail "no $2 lines '$1' on stdout"
    kill -0 "$zuno_pid" 2>/dev/null || ended
    sleep 0.1
  done
}

# wait_for_match REGEX COUNT [SECONDS]: until COUNT lines of stdout match REGEX.
wait_for_match() {
  tries=$(( ${3:-20} * 10 ))
  while [ "$(grep -c -E -e "$1" "$out" || true)" -lt "$2" ]; do
    tries=$((tries - 1))
    [ "$tries" -gt 0 ] || fail "no $2 lines matching '$1' on stdout"
    kill -0 "$zuno_pid" 2>/dev/null || ended
    sleep 0.1
  done
}

# save TEXT: writes the program file in place, as most editors do.
save() { printf "$1" >"$program"; }
# save_by_rename TEXT: writes a temp file beside it and renames it over the program file.
save_by_rename() {
  printf "$1" >"$folder/.kelp.s.tmp"
  mv "$folder/.kelp.s.tmp" "$program"
}

# load TEXT SIZE: saves TEXT and waits for its load ("size = SIZE" once more than before).
load() {
  before=$(count_lines "size = $2")
  save "$1"
  wait_for_lines "size = $2" $((before + 1))
}

# expect_stderr TEXT: until stderr holds TEXT (its report comes just after the stdout line).
expect_stderr() {
  tries=50
  until grep -q -F -e "$1" "$err"; do
    tries=$((tries - 1))
    [ "$tries" -gt 0 ] || fail "stderr lacks '$1'"
    sleep 0.1
  done
}

case $case_name in
  first_start)
    # No folder yet: it is made, kelp.s gets the 443-byte example, and that loads (100 bytes).
    start_zuno
    wait_for_lines "size = 100" 1
    wait_for_lines "waiting" 1
    [ "$(sha256sum <"$program" | cut -d' ' -f1)" = d6744bb55183674631c6a9f276d71e7cac0081e315ef632663ed07857b9299ee ] ||
      fail "kelp.s is not the example program"
    [ "$(grep -c -F "zuno: program file: C:\\users\\" "$err")" = 1 ] || fail "the program file's path is not on stderr once"
    grep -q -E '^zuno: program file: C:\\users\\[^\\]+\\AppData\\Roaming\\zuno\\kelp\.s$' "$err" ||
      fail "the program file is not in the roaming application data"
    grep -q "$(printf '\r')" "$out" && fail "stdout has carriage returns"
    ;;
  existing_file)
    # An existing file is never written, an empty one included; it loads as 0 bytes.
    mkdir -p "$folder"
    : >"$program"
    start_zuno
    wait_for_lines "size = 0" 1
    wait_for_lines "waiting" 1
    [ ! -s "$program" ] || fail "the empty program file was written"
    ;;
  guest_memory)
    # The load reads the font's ink byte of '!' at 0x3251D (0xF0) and reads memory at that value:
    # the fault names it, so GuestMemory is at 0x30000 with the font expanded.
    mkdir -p "$folder"
    printf 'movzx eax, byte [0x3251D]\nmov rbx, [rax]\nret\n' >"$program"
    start_zuno
    wait_for_lines "fault = EXCEPTION_ACCESS_VIOLATION at 0x34007" 1
    wait_for_lines "size = 11" 1
    expect_stderr "invalid memory access (reading 0xf0), at 0x34007, in source line 2, column 1, while handling EventLoad"
    ;;
  fenced_region)
    # Right below and right above 0x30000-0x37FFF nothing is there: a write, a read and a jump
    # each fault, reported as guest faults, and the host goes on.
    mkdir -p "$folder"
    printf 'mov [0x2FFF0], rax\nret\n' >"$program"
    start_zuno
    wait_for_lines "fault = EXCEPTION_ACCESS_VIOLATION at 0x34000" 1
    expect_stderr "invalid memory access (writing 0x2fff0)"
    load 'nop\nmov rax, [0x38000]\nret\n' 9
    wait_for_lines "fault = EXCEPTION_ACCESS_VIOLATION at 0x34001" 1
    expect_stderr "invalid memory access (reading 0x38000)"
    load 'mov eax, 0x38000\njmp rax\n' 7
    wait_for_lines "fault = EXCEPTION_ACCESS_VIOLATION at 0x38000" 1
    expect_stderr "invalid memory access (executing 0x38000)"
    load 'ret\n' 1
    ;;
  fault_and_hang)
    # A fault on a tick, then a hang: each is reported and ended, the host goes on, and the next
    # load that places code gets events again.
    mkdir -p "$folder"
    printf 'cmp ecx, 1\njne Done\nmov rax, [0x10]\nDone:\nret\n' >"$program"
    start_zuno
    wait_for_match "^fault = EXCEPTION_ACCESS_VIOLATION at 0x3400[0-9a-f]$" 1
    expect_stderr "invalid memory access (reading 0x10)"
    expect_stderr "in source line 3, column 1, while handling EventTick"
    expect_stderr "zuno:     3 | mov rax, [0x10]"
    expect_stderr "zuno:   rax 0x0 rbx 0x0 rcx 0x1 rdx 0x"
    [ "$(grep -c '^fault = ' "$out")" = 1 ] || fail "events were not held after the fault"
    load 'cmp ecx, 1\njne Done\nSpin: jmp Spin\nDone:\nret\n' 12
    wait_for_match "^fault = Timeout at 0x3400[0-9a-f]$" 1 10
    expect_stderr "still running after 2000 ms"
    expect_stderr "in source line 3, column 7, while handling EventTick"
    load 'cmp ecx, 1\njne Done\nud2\nDone:\nret\n' 12
    wait_for_lines "fault = EXCEPTION_ILLEGAL_INSTRUCTION at 0x34009" 1
    load 'ret\n' 1
    ;;
  ticks)
    # Guest code counts ticks and stops itself at the 40th by reading 0x20; a tick that comes
    # less than 30 ms after the one before reads 0x10 instead.
    mkdir -p "$folder"
    printf 'cmp ecx, 1\njne Done\ncmp edx, 30\njb TooSoon\ninc dword [0x33000]\ncmp dword [0x33000], 40\njne Done\nmov rax, [0x20]\nDone:\nret\nTooSoon:\nmov rax, [0x10]\nret\n' >"$program"
    start_zuno
    wait_for_match "^size = [0-9]+$" 1
    started=$(date +%s%N)
    wait_for_match "^fault = " 1 10
    took_ms=$(( ($(date +%s%N) - started) / 1000000 ))
    expect_stderr "reading 0x20"
    # 39 gaps of 30 ms at least; the load's line is seen up to one poll (100 ms) after it came.
    [ "$took_ms" -ge 1070 ] || fail "40 ticks came within $took_ms ms"
    echo "40 ticks took $took_ms ms"
    ;;
  named_file)
    # zuno FILE runs and watches FILE: no kelp.s is made, a save of FILE reloads it; a FILE that
    # is not there is refused with status 2 before any window.
    project=$scratch/project
    rm -rf "$project"
    mkdir -p "$project"
    printf 'ret\n' >"$project/bounce.s"
    status=0
    wine "$zuno_exe" "Z:$project/missing.s" >"$out" 2>"$err" || status=$?
    [ "$status" = 2 ] || fail "a missing FILE ended with status $status"
    expect_stderr "zuno: cannot read Z:$project/missing.s: No such file or directory"
    program=$project/bounce.s
    start_zuno "Z:$project/bounce.s"
    wait_for_lines "size = 1" 1
    wait_for_lines "waiting" 1
    load 'nop\nret\n' 2
    [ ! -e "$folder" ] || fail "zuno FILE made the program folder"
    rm -rf "$project"
    ;;
  other_users)
    # Wine shows a file's mode 0666 as write access for Everyone: such a kelp.s does not load and
    # says why; once fixed, the next save loads. A FILE like it ends zuno with status 2 before any
    # window; with --trust it loads, after one warning.
    mkdir -p "$folder"
    printf 'ret\n' >"$program"
    chmod 666 "$program"
    what="kelp.s can be changed by other users (Everyone may change it)"
    start_zuno
    expect_stderr "zuno: $what: its code would run as you; take that away in the file's Properties, on the Security tab"
    wait_for_lines "waiting" 1
    [ "$(count_lines "size = 1")" = 0 ] || fail "the refused file loaded"
    chmod 644 "$program"
    load 'nop\nret\n' 2
    stop_zuno
    chmod 666 "$program"
    status=0
    wine "$zuno_exe" "Z:$program" >"$out" 2>"$err" || status=$?
    [ "$status" = 2 ] || fail "a FILE that others may change ended with status $status"
    expect_stderr "zuno: $what: its code would run as you"
    start_zuno --trust
    wait_for_lines "size = 2" 1
    expect_stderr "zuno: warning: $what; running it as --trust asks"
    ;;
  reload)
    # Saves written from Linux, in place and by rename: each is loaded, the last one last.
    mkdir -p "$folder"
    printf 'ret\n' >"$program"
    start_zuno
    wait_for_lines "size = 1" 1
    wait_for_lines "waiting" 1
    load 'nop\nret\n' 2
    before=$(count_lines "size = 3")
    save_by_rename 'nop\nnop\nret\n'
    wait_for_lines "size = 3" $((before + 1))
    for n in 1 2 3 4 5; do save "$(printf 'nop\\n%.0s' $(seq $n))ret\\n"; done
    wait_for_lines "size = 6" 1
    sleep 1
    [ "$(grep '^size = ' "$out" | tail -n 1)" = "size = 6" ] || fail "the last save was not loaded last"
    [ "$(tail -n 1 "$out")" = "waiting" ] || fail "the watcher did not go back to waiting"
    ;;
  *)
    echo "unknown case $case_name" >&2
    exit 2
    ;;
esac
kill -0 "$zuno_pid" 2>/dev/null || ended
stop_zuno
echo "ok ($case_name)"
