#!/usr/bin/env python3
"""Two builds of assembler_bench, run in turns on one core: the median times of each text.

    tests/assembler/compare_bench.py OLD_BENCH NEW_BENCH [--rounds N] [--core C] [--filter REGEX]

Each round runs both binaries once (the order swaps every round, so that neither always runs
on a warmer or a quieter machine) and the medians of all rounds are printed with their ratio,
new over old, for the wall time and the processor time. On a shared machine the processor time
is the steadier of the two.
"""
import argparse
import json
import statistics
import subprocess

TEXTS = "BM_(Varied8k|Simd8k|Labels8k|Bounce|Paint)$"


def run(binary, core, pattern, min_time):
    out = subprocess.run(["taskset", "-c", str(core), binary, f"--benchmark_filter={pattern}",
                          f"--benchmark_min_time={min_time}", "--benchmark_format=json"],
                         capture_output=True, text=True, check=True).stdout
    return {b["name"]: (b["real_time"], b["cpu_time"]) for b in json.loads(out)["benchmarks"]}


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("old")
    parser.add_argument("new")
    parser.add_argument("--rounds", type=int, default=6)
    parser.add_argument("--core", type=int, default=0)
    parser.add_argument("--filter", default=TEXTS)
    parser.add_argument("--min-time", default="0.3")
    args = parser.parse_args()
    times = {"old": {}, "new": {}}
    for round_number in range(args.rounds):
        order = [("old", args.old), ("new", args.new)]
        if round_number % 2:
            order.reverse()
        for tag, binary in order:
            for name, pair in run(binary, args.core, args.filter, args.min_time).items():
                times[tag].setdefault(name, []).append(pair)
    print(f"{'benchmark':<24}{'old wall':>10}{'new wall':>10}{'ratio':>7}{'old cpu':>10}{'new cpu':>10}{'ratio':>7}")
    for name, old in times["old"].items():
        new = times["new"].get(name)
        if not new:
            continue
        old_wall, new_wall = (statistics.median(t[0] for t in runs) for runs in (old, new))
        old_cpu, new_cpu = (statistics.median(t[1] for t in runs) for runs in (old, new))
        print(f"{name:<24}{old_wall:>10.1f}{new_wall:>10.1f}{new_wall / old_wall:>7.3f}"
              f"{old_cpu:>10.1f}{new_cpu:>10.1f}{new_cpu / old_cpu:>7.3f}")


if __name__ == "__main__":
    main()
