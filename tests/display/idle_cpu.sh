#!/bin/sh
# CPU use of an idle ZUNO: the example program, the window shown under Xvfb, nobody touching it.
# Prints the CPU time (all threads, from /proc/PID/task/*/schedstat, in ns) that zuno spends in
# SECONDS seconds (default 10), and the same from utime+stime in /proc/PID/stat; then each busy
# thread.
# usage: tests/display/idle_cpu.sh path/to/zuno [SECONDS]
set -eu
zuno=$(realpath "$1")
seconds=${2:-10}
tmp=$(mktemp -d)
trap 'kill $zpid $xpid 2>/dev/null; rm -rf "$tmp"' EXIT
Xvfb -displayfd 9 -screen 0 1280x800x24 -noreset -nolisten tcp 9>"$tmp/display" 2>/dev/null &
xpid=$!
while [ ! -s "$tmp/display" ]; do sleep 0.1; done
DISPLAY=:$(cat "$tmp/display") XDG_DATA_HOME="$tmp" "$zuno" >/dev/null 2>&1 &
zpid=$!
sleep 3  # start-up and first load are not idling
kill -0 $zpid 2>/dev/null || { echo "zuno ended during start-up" >&2; exit 1; }
ticks() { awk '{print $14 + $15}' /proc/$zpid/stat; }
nanoseconds() { cat /proc/$zpid/task/*/schedstat | awk '{ sum += $1 } END { printf "%d", sum }'; }
threads() { for t in /proc/$zpid/task/*; do echo "${t##*/} $(cut -d' ' -f1,3 "$t/schedstat")"; done; }
hz=$(getconf CLK_TCK)
threads >"$tmp/before"
ticks0=$(ticks); ns0=$(nanoseconds)
sleep "$seconds"
ticks1=$(ticks); ns1=$(nanoseconds)
threads >"$tmp/after"
join "$tmp/before" "$tmp/after" | awk -v main="$zpid" '$4 > $2 {
  printf "  thread %s%s: %.1f ms, %d wake-ups, %.1f us each\n", $1, $1 == main ? " (main)" : "",
    ($4 - $2) / 1e6, $5 - $3, ($5 > $3 ? ($4 - $2) / 1e3 / ($5 - $3) : 0) }'
awk -v ns=$((ns1 - ns0)) -v t=$((ticks1 - ticks0)) -v hz="$hz" -v s="$seconds" 'BEGIN {
  printf "zuno idle for %d s: %.1f ms CPU = %.3f%% of one core (utime+stime: %d ticks = %.2f%%)\n",
    s, ns / 1e6, 100 * ns / 1e9 / s, t, 100 * t / hz / s }'
