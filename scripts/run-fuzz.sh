#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with AddressSanitizer and UndefinedBehaviorSanitizer in
# build/fuzz, and with UndefinedBehaviorSanitizer alone in build/fuzz-ubsan, where the eight-limb
# register kernels run (AddressSanitizer turns them off); then runs each target for a bounded
# time, starting from the seed corpus in fuzz/corpus/: the three in build/fuzz and
# ArithmeticFuzzer in build/fuzz-ubsan (named ubsan/ArithmeticFuzzer). Fails when any target
# reports a finding (wrong result, crash, sanitizer report, leak, hang).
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
[ ${#targets[@]} -gt 0 ] ||
  targets=(TextReadersFuzzer ArithmeticFuzzer PrimalityFuzzer ubsan/ArithmeticFuzzer)

scripts/install-deps.sh clang cmake ninja-build pkgconf libgmp-dev
# libFuzzer and the sanitizer runtimes come with compiler-rt of clang's own major version.
scripts/install-deps.sh "libclang-rt-$(clang++ -dumpversion | cut -d. -f1)-dev"

build=build/fuzz
cmake -S fuzz -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$build" -- -j8
ubsanTargets=()
for named in "${targets[@]}"; do
  [[ "$named" != ubsan/* ]] || ubsanTargets+=("${named#ubsan/}")
done
if [ ${#ubsanTargets[@]} -gt 0 ]; then  # only the targets asked for: CI's minute is all it has
  cmake -S fuzz -B "$build-ubsan" -G Ninja -DCMAKE_CXX_COMPILER=clang++ \
    -DFGINT_FUZZ_SANITIZERS=undefined >/dev/null
  cmake --build "$build-ubsan" --target "${ubsanTargets[@]}" -- -j8
fi

export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
mkdir -p "$build/findings"
failed=()
for named in "${targets[@]}"; do
  target=${named#ubsan/}
  dir=$build
  [ "$named" = "$target" ] || dir=$build-ubsan
  mkdir -p "$build/corpus/$target"  # one corpus for both builds
  log="$dir/$target.log"
  echo "== $named: fuzzing for ${seconds} s (log: $log)"
  if "$dir/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
       -print_final_stats=1 -artifact_prefix="$build/findings/${named//\//-}-" \
       "$build/corpus/$target" "fuzz/corpus/$target" >"$log" 2>&1; then
    grep -E "^stat::number_of_executed_units|^#[0-9]+ *DONE" "$log" | tail -n 2 || true
  else
    echo "!! $target reported a finding:"
    tail -n 60 "$log"
    failed+=("$named")
  fi
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "Findings in: ${failed[*]}. The inputs are in $build/findings/;" \
       "replay one with: $build/<target> <input> ($build-ubsan/<target> for ubsan/...)" >&2
  exit 1
fi
echo "No findings."
