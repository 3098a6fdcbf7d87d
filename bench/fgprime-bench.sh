#!/usr/bin/env bash
# fgprime timed as whole processes: the scaling from one thread to every core (--bits 512
# --count 30), and one thread beside `openssl prime -generate -safe` at 512 and 1024 bits
# (`--bits 512`: Y has at most 511 bits, so P = 2Y + 1 at most 512).
#
# The scaling runs both job counts with the same seeds, one after the other, so that both do the
# same candidates: their ratio is the parallel speed-up alone, free of the wide spread in
# candidates per prime (their CPU times show the work is the same). The single primes draw anew
# every run (hyperfine), so medians of many runs.
#   bench/fgprime-bench.sh [road] [seeds] [single-prime-runs]
# (default: fgprime's default road, 10 seeds, 61 runs)
set -euo pipefail
cd "$(dirname "$0")/.."
road=${1:-}
seeds=${2:-10}
single_runs=${3:-61}

scripts/install-deps.sh hyperfine openssl
cmake --preset release >/dev/null
cmake --build --preset release --target fgprime >/dev/null
fgprime=build/release/cli/fgprime
road_option=${road:+--road $road}  # none: the default road
cores=$(nproc)
results=$(mktemp -d)
trap 'rm -rf "$results"' EXIT

# hyperfine's runs of two commands -> a table row per command: median, mean, min, max, and the
# first command's median over the second's.
summarise() {
  python3 - "$1" <<'PY'
import json, statistics, sys
runs = json.load(open(sys.argv[1]))["results"]
medians = [statistics.median(r["times"]) for r in runs]
print("| command | runs | median | mean | min | max |")
print("|---|---|---|---|---|---|")
for r, m in zip(runs, medians):
    t = r["times"]
    print(f"| `{r['command']}` | {len(t)} | {m:.3f} s | {statistics.mean(t):.3f} s | {min(t):.3f} s | {max(t):.3f} s |")
print(f"\nmedian ratio, first / second: {medians[0] / medians[1]:.2f}\n")
PY
}

echo "Machine: $cores cores ($(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | xargs)), load $(cut -d' ' -f1-3 /proc/loadavg)"
echo
echo "Road: ${road:-the default}. Scaling, 30 safe primes of at most 512 bits, one thread against $cores, seeds 1 to $seeds:"
python3 - "$fgprime" "$cores" "$seeds" $road_option <<'PY'
import os, statistics, subprocess, sys, time
fgprime, cores, seeds, road_option = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4:]
def run(jobs, seed):
    before = os.times()
    start = time.monotonic()
    subprocess.run([fgprime, "--bits", "512", "--count", "30", "--jobs", jobs, "--seed", str(seed),
                    "--quiet"] + road_option, check=True, stdout=subprocess.DEVNULL)
    after = os.times()
    return time.monotonic() - start, after.children_user - before.children_user
rows = [(seed, run("1", seed), run(cores, seed)) for seed in range(1, seeds + 1)]
print(f"| seed | 1 thread: wall, CPU | {cores} threads: wall, CPU | wall ratio |")
print("|---|---|---|---|")
for seed, (w1, c1), (wn, cn) in rows:
    print(f"| {seed} | {w1:.2f} s, {c1:.2f} s | {wn:.2f} s, {cn:.2f} s | {w1 / wn:.1f} |")
ratios = [w1 / wn for _, (w1, _), (wn, _) in rows]
total1 = sum(w1 for _, (w1, _), _ in rows)
totaln = sum(wn for _, _, (wn, _) in rows)
print(f"\nthroughput ratio (all seeds' wall time, 1 thread / {cores}): {total1 / totaln:.1f}; "
      f"median of the seeds' ratios {statistics.median(ratios):.1f}\n")
PY

for bits in 512 1024; do
  echo "One safe prime of at most $bits bits on one thread, beside openssl:"
  hyperfine -N --style basic --warmup 3 --runs "$single_runs" --export-json "$results/$bits.json" \
    "$fgprime --bits $bits --jobs 1 $road_option --quiet" \
    "openssl prime -generate -safe -bits $bits" >/dev/null
  summarise "$results/$bits.json"
done
