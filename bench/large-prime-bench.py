#!/usr/bin/env python3
"""One large safe prime on every core, as whole processes.

    bench/large-prime-bench.py [--bits 8192] [--seeds 1-5] [--jobs N] [--against OTHER_FGPRIME]

Runs `fgprime --p-bits BITS --seed S --quiet` for each seed and prints its wall and CPU time and
the median wall time. The seeds fix the walks, so every build finds the same prime after the same
survivors: with --against, the other build runs each seed too, the two taking turns (A B A B) so
that a change in the machine's load meets both alike, and their outputs must agree. A safe prime
of 8192 bits takes from seconds to minutes by its seed (the Y per prime spread about
exponentially): compare builds on the same seeds, not one run against another.
"""
import argparse
import os
import resource
import statistics
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
FGPRIME = os.path.join(ROOT, "build", "release", "cli", "fgprime")


def seeds_of(text):
    low, _, high = text.partition("-")
    return list(range(int(low), int(high or low) + 1))


def run(fgprime, bits, seed, jobs):
    """(wall seconds, CPU seconds, output) of one process."""
    command = [fgprime, "--p-bits", str(bits), "--seed", str(seed), "--quiet"]
    if jobs:
        command += ["--jobs", str(jobs)]
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.monotonic()
    output = subprocess.run(command, check=True, capture_output=True, text=True).stdout
    wall = time.monotonic() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = after.ru_utime - before.ru_utime + after.ru_stime - before.ru_stime
    return wall, cpu, output


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--bits", type=int, default=8192)
    parser.add_argument("--seeds", default="1-5", help="a seed or a range, as 1-5")
    parser.add_argument("--jobs", type=int, default=0, help="threads (default: every core)")
    parser.add_argument("--fgprime", default=FGPRIME)
    parser.add_argument("--against", help="another fgprime, run in turns on the same seeds")
    args = parser.parse_args()
    builds = [args.fgprime] + ([args.against] if args.against else [])
    for build in builds:
        if not os.access(build, os.X_OK):
            sys.exit(f"no fgprime at {build} (build the release configuration first)")
    with open("/proc/loadavg") as load:
        print(f"{os.cpu_count()} cores, load at the start {' '.join(load.read().split()[:3])}")
    walls = {build: [] for build in builds}
    header = "| seed | " + " | ".join(f"{os.path.basename(b)}: wall, CPU" for b in builds)
    print(header + (" | wall ratio |" if args.against else " |"))
    print("|---" * (len(builds) + 1 + bool(args.against)) + "|")
    for seed in seeds_of(args.seeds):
        cells, outputs = [], set()
        for build in builds:
            wall, cpu, output = run(build, args.bits, seed, args.jobs)
            walls[build].append(wall)
            outputs.add(output)
            cells.append(f"{wall:.2f} s, {cpu:.1f} s")
        if len(outputs) > 1:
            sys.exit(f"seed {seed}: the builds gave different primes")
        ratio = f" | {walls[builds[0]][-1] / walls[builds[1]][-1]:.2f} |" if args.against else " |"
        print(f"| {seed} | " + " | ".join(cells) + ratio, flush=True)
    for build in builds:
        print(f"median wall time of {build}: {statistics.median(walls[build]):.2f} s")


if __name__ == "__main__":
    main()
