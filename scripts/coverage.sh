#!/usr/bin/env bash
# Line coverage of the big-integer unit by the test suite: a debug build with gcc's --coverage in
# build/coverage, every test run, then for each source file under the given folders the lines
# run out of the lines that can run, and the lines no test reached (file:line). A line of a
# header counts as run when any file that includes it ran it.
#
#   scripts/coverage.sh [FOLDER...]     default: bignum/limbs
#
# With FGINT_COVERAGE_TESTS set to a ctest regular expression, only the matching tests run.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"

folders=("$@")
[ ${#folders[@]} -gt 0 ] || folders=(bignum/limbs)

build=build/coverage
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS=--coverage \
  -DFGINT_BUILD_BENCHMARKS=OFF >/dev/null
find "$build" -name '*.gcda' -delete  # before the build too: test discovery runs the tests
cmake --build "$build"
find "$build" -name '*.gcda' -delete
ctest --test-dir "$build" -j 8 --output-on-failure ${FGINT_COVERAGE_TESTS:+-R "$FGINT_COVERAGE_TESTS"} |
  tail -n 3

reports="$build/gcov"
rm -rf "$reports"
mkdir -p "$reports"
(cd "$reports" && find "$root/$build" -name '*.gcda' -print0 |
  xargs -0 gcov --long-file-names --preserve-paths --branch-probabilities --branch-counts \
    --demangled-names \
    >/dev/null 2>&1)

patterns=()
for folder in "${folders[@]}"; do patterns+=("$root/${folder%/}/"); done
# gcov's line counts: '-' cannot run, '#####' or '=====' did not run, a number (maybe with '*')
# ran. A branch line follows its source line (an assert's failing branch is not reported); a
# function line comes before its first line. Templates repeat their lines once for each
# instantiation.
find "$reports" -name '*.gcov' -print0 | xargs -0 awk -v patterns="${patterns[*]}" -v root="$root/" '
  FNR == 1 { keep = 0 }
  /^ *-: *0:Source:/ {
    source = substr($0, index($0, "Source:") + 7)
    n = split(patterns, wanted, " ")
    for (i = 1; i <= n; ++i) if (index(source, wanted[i]) == 1) keep = 1
    name = substr(source, length(root) + 1)
    next
  }
  !keep { next }
  /^function / {
    function_name = substr($0, 10, index($0, " called ") - 10)
    calls = $0; sub(/.* called /, "", calls); sub(/ .*/, "", calls)
    pending_function = 1
    next
  }
  /^branch / {
    if ($0 ~ /\(throw\)/ || asserting) next
    key = name SUBSEP line SUBSEP $2
    branch[key] = 1
    if ($0 ~ / taken [1-9]/) taken[key] = 1
    next
  }
  /^ *[-#=0-9*]+: *[0-9]+:/ {
    count = $1; sub(/:$/, "", count); line = $2; sub(/:$/, "", line)
    asserting = $0 ~ /[^_[:alnum:]]assert\(/
    if (pending_function) {
      functions[name SUBSEP line SUBSEP function_name] = 1
      if (calls + 0 > 0) called[name SUBSEP line SUBSEP function_name] = 1
      pending_function = 0
    }
    if (count == "-") next
    key = name SUBSEP line
    runnable[key] = 1
    if (count !~ /^(#####|=====)$/) ran[key] = 1
  }
  END {
    for (key in runnable) {
      split(key, part, SUBSEP)
      total[part[1]]++
      if (key in ran) done[part[1]]++
      else print part[1] "\t" part[2] "\tline not run"
    }
    for (file in total) printf "%s\t0\t%d of %d lines run\n", file, done[file], total[file]
    for (key in branch) {
      split(key, part, SUBSEP)
      if (!(key in taken) && (part[1] SUBSEP part[2]) in ran)
        print part[1] "\t" part[2] "\tbranch " part[3] " never taken"
    }
    for (key in functions) {
      split(key, part, SUBSEP)
      if (!(key in called)) print part[1] "\t" part[2] "\tnever called: " part[3]
    }
  }' | sort -t "$(printf '\t')" -k1,1 -k2,2n -k3,3 | awk -F '\t' '
  $2 == 0 { printf "%s: %s\n", $1, $3; next }
  { printf "    %s:%s: %s\n", $1, $2, $3 }'
