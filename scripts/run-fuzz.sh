#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with AddressSanitizer and UndefinedBehaviorSanitizer in
# build/fuzz, then runs each for a bounded time, starting from the seed corpus in fuzz/corpus/.
# Fails when any target reports a finding (wrong result, crash, sanitizer report, leak, hang).
#
#   scripts/run-fuzz.sh [SECONDS_PER_TARGET [TARGET...]]     default: 60 s for every target
#
# New inputs collect in build/fuzz/corpus/<target>, findings in build/fuzz/findings/. Safe to run
# again; a later run goes on from the inputs collected so far.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-60}"
if [ $# -gt 0 ]; then shift; fi
if ! [[ "$seconds" =~ ^[1-9][0-9]*$ ]]; then
  echo "usage: $0 [SECONDS_PER_TARGET [TARGET...]]" >&2
  exit 2
fi
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(TextReadersFuzzer ArithmeticFuzzer PrimalityFuzzer)

scripts/install-deps.sh clang cmake ninja-build pkgconf libgmp-dev
# libFuzzer and the sanitizer runtimes come with compiler-rt of clang's own major version.
scripts/install-deps.sh "libclang-rt-$(clang++ -dumpversion | cut -d. -f1)-dev"

build=build/fuzz
cmake -S fuzz -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$build" -- -j8

export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
mkdir -p "$build/findings"
failed=()
for target in "${targets[@]}"; do
  mkdir -p "$build/corpus/$target"
  log="$build/$target.log"
  echo "== $target: fuzzing for ${seconds} s (log: $log)"
  if "$build/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
       -print_final_stats=1 -artifact_prefix="$build/findings/$target-" \
       "$build/corpus/$target" "fuzz/corpus/$target" >"$log" 2>&1; then
    grep -E "^stat::number_of_executed_units|^#[0-9]+ *DONE" "$log" | tail -n 2 || true
  else
    echo "!! $target reported a finding:"
    tail -n 60 "$log"
    failed+=("$target")
  fi
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "Findings in: ${failed[*]}. The inputs are in $build/findings/;" \
       "replay one with: $build/<target> <input>" >&2
  exit 1
fi
echo "No findings."
