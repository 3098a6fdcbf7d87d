#!/usr/bin/env bash
# fgprime timed as whole processes with hyperfine: the scaling from one thread to every core
# (--bits 512 --count 30), and one thread beside `openssl prime -generate -safe` at 512 and 1024
# bits (`--bits 512`: Y has at most 511 bits, so P = 2Y + 1 at most 512). Every run draws anew,
# so the candidates per prime vary widely: medians of many runs, and the ratios of the medians.
#   bench/fgprime-bench.sh [scaling-runs] [single-prime-runs]     (default 15 and 61)
set -euo pipefail
cd "$(dirname "$0")/.."
scaling_runs=${1:-15}
single_runs=${2:-61}

scripts/install-deps.sh hyperfine openssl
cmake --preset release >/dev/null
cmake --build --preset release --target fgprime >/dev/null
fgprime=build/release/cli/fgprime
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
echo "Scaling, 30 safe primes of at most 512 bits, one thread against $cores:"
hyperfine -N --style basic --warmup 1 --runs "$scaling_runs" --export-json "$results/scaling.json" \
  "$fgprime --bits 512 --count 30 --jobs 1 --quiet" \
  "$fgprime --bits 512 --count 30 --jobs $cores --quiet" >/dev/null
summarise "$results/scaling.json"

for bits in 512 1024; do
  echo "One safe prime of at most $bits bits on one thread, beside openssl:"
  hyperfine -N --style basic --warmup 3 --runs "$single_runs" --export-json "$results/$bits.json" \
    "$fgprime --bits $bits --jobs 1 --quiet" \
    "openssl prime -generate -safe -bits $bits" >/dev/null
  summarise "$results/$bits.json"
done
