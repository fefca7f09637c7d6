#!/bin/sh
# Idle zuno beside the floors it is held to, side by side in one run under one Xvfb, all pinned to
# the same cores: a bare 30 ms poll loop and a bare SDL2 host that waits 30 ms per pass. Prints
# each one's CPU time (all threads, /proc/PID/task/*/schedstat) over SECONDS (default 10) and the
# ratios; then, with strace where it is installed, zuno's system calls per tick over the same time.
# A benchmark, not a test: the figures move with the machine's load, so repeat it.
# usage: tests/display/idle_cpu_compare.sh ZUNO POLL_LOOP SDL_HOST [SECONDS] [CPUS]
#   (POLL_LOOP and SDL_HOST: build-*/tests/display/zuno_idle_poll_loop and zuno_idle_sdl_host)
set -eu
zuno=$(realpath "$1")
poll_loop=$(realpath "$2")
sdl_host=$(realpath "$3")
seconds=${4:-10}
cpus=${5:-$(($(nproc) - 1))}
tmp=$(mktemp -d)
pids=
trap 'kill $pids 2>/dev/null; rm -rf "$tmp"' EXIT
Xvfb -displayfd 9 -screen 0 1280x800x24 -noreset -nolisten tcp 9>"$tmp/display" 2>/dev/null &
pids="$pids $!"
while [ ! -s "$tmp/display" ]; do sleep 0.1; done
export DISPLAY=:$(cat "$tmp/display")
XDG_DATA_HOME="$tmp" taskset -c "$cpus" "$zuno" >/dev/null 2>&1 &
zpid=$!
taskset -c "$cpus" "$poll_loop" &
ppid_=$!
taskset -c "$cpus" "$sdl_host" >/dev/null 2>&1 &
spid=$!
pids="$pids $zpid $ppid_ $spid"
sleep 3  # start-up and first load are not idling
for p in $zpid $ppid_ $spid; do kill -0 $p 2>/dev/null || { echo "a program ended during start-up" >&2; exit 1; }; done
cpu_ns() { cat /proc/$1/task/*/schedstat | awk '{ sum += $1 } END { printf "%d", sum }'; }
wakeups() { cat /proc/$1/task/*/schedstat | awk '{ sum += $3 } END { printf "%d", sum }'; }
z0=$(cpu_ns $zpid); p0=$(cpu_ns $ppid_); s0=$(cpu_ns $spid)
zw0=$(wakeups $zpid); pw0=$(wakeups $ppid_); sw0=$(wakeups $spid)
sleep "$seconds"
z1=$(cpu_ns $zpid); p1=$(cpu_ns $ppid_); s1=$(cpu_ns $spid)
zw1=$(wakeups $zpid); pw1=$(wakeups $ppid_); sw1=$(wakeups $spid)
awk -v s="$seconds" -v cpus="$cpus" -v z=$((z1 - z0)) -v p=$((p1 - p0)) -v q=$((s1 - s0)) \
    -v zw=$((zw1 - zw0)) -v pw=$((pw1 - pw0)) -v qw=$((sw1 - sw0)) 'BEGIN {
  printf "idle for %d s on cpus %s (CPU time, wake-ups, per wake-up):\n", s, cpus
  printf "  zuno       %8.1f ms  %6d  %6.1f us\n", z / 1e6, zw, zw ? z / 1e3 / zw : 0
  printf "  poll loop  %8.1f ms  %6d  %6.1f us\n", p / 1e6, pw, pw ? p / 1e3 / pw : 0
  printf "  SDL2 host  %8.1f ms  %6d  %6.1f us\n", q / 1e6, qw, qw ? q / 1e3 / qw : 0
  printf "zuno / poll loop = %.2f, zuno / SDL2 host = %.2f\n", z / p, z / q }'
if command -v strace >/dev/null; then
  timeout -s INT "$seconds" strace -c -f -q -p $zpid -o "$tmp/strace" >/dev/null 2>&1 || true
  awk -v s="$seconds" '$NF == "total" { calls = $(NF-2) } /poll|epoll/ { waits += $4 }
    END { printf "zuno system calls in %d s: %d = %.2f per 30 ms tick (%d waits)\n", s, calls, calls / (s / 0.030), waits }' "$tmp/strace"
  sed -n '1,/^-.*total/p' "$tmp/strace" | sed 's/^/  /' | grep -v "^  *$" | head -20
fi
