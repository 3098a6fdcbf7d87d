#!/usr/bin/env bash
# Plants each fault of the list below, one at a time, in a copy of the tree (build/plant), builds
# the release configuration there and runs the tests that should see it, each with a time limit.
# Prints per fault "caught" (a test failed by an assertion), "timeout" (a test only ran out of
# time) or "missed" (every test passed). Not run by CI: it shows whether the tests still guard
# the lines that matter.
#
#   scripts/plant-faults.sh [--full] [--seconds N] [FAULT_NUMBER...]
#
# --full runs the whole release suite (ctest) for each fault instead of the listed tests;
# --seconds is the limit per test binary (per test with --full), 60 by default. The exit status
# is 1 when any fault was not caught.
set -euo pipefail
cd "$(dirname "$0")/.."

full=0
seconds=60
chosen=()
while [ $# -gt 0 ]; do
  case "$1" in
    --full) full=1 ;;
    --seconds) seconds="$2"; shift ;;
    *) chosen+=("$1") ;;
  esac
  shift
done

# One fault a line: file | the line as it is (without its indentation) | the faulty line | the
# test binaries of build/release/tests that must see it [| which occurrence of the line, from 1,
# when it is not the only one]. A literal | is written \|.
IFS= read -r -d '' faults <<'EOF' || true
search/PocklingtonProof.cpp|FGIntGreatestCommonDivisor(bMinusOne, P, divisor);|FGIntGreatestCommonDivisor(b, P, divisor);|PocklingtonProofTest CandidateConfirmationTest
search/PocklingtonProof.cpp|if (!FGIntIsOne(power)) {  // not even a Fermat probable prime to base a|if (false) {|PocklingtonProofTest CandidateConfirmationTest
search/PocklingtonProof.cpp|if (FGIntIsOne(b)) continue;  // a is a Y-th power modulo P: no news|if (FGIntIsOne(b)) break;|PocklingtonProofTest CandidateConfirmationTest
search/PocklingtonProof.cpp|for (std::int64_t a = 2; a <= kPocklingtonLastBase; ++a) {|for (std::int64_t a = 2; a < 997; ++a) {|PocklingtonProofTest
bignum/FGIntStrongPrimality.cpp|if (passed) {|if (true) {|StrongPrimalityTest
bignum/limbs/FGIntLucasChain.h|ok = std::equal(t, t + n, u) \|\| isZero(u);  // U_d = 0, or V_d = 0|ok = isZero(u);|StrongPrimalityTest
bignum/limbs/FGIntLucasChain.h|for (std::size_t r = 1; r < s && !ok; ++r) {|for (std::size_t r = 1; r + 1 < s && !ok; ++r) {|StrongPrimalityTest
bignum/limbs/FGIntLucasChain.h|field.Multiply(qk, u, qk, scratch);|field.Square(qk, qk, scratch);|StrongPrimalityTest
bignum/limbs/FGIntLucasChain.h|field.Square(qk, qk, scratch);||StrongPrimalityTest|2
bignum/limbs/FGIntLimbKernels.h|if (SubtractRows(z, x, y, c.n) != 0) AddRows(z, z, c.m.data(), c.n);|SubtractRows(z, x, y, c.n);|StrongPrimalityTest
bignum/limbs/FGIntFermatLanes.cpp|carry = _mm512_add_epi64(_mm512_madd52hi_epu64(zero, x[j], b),|carry = _mm512_add_epi64(_mm512_madd52lo_epu64(zero, x[j], b),|FermatTestsTest
bignum/limbs/FGIntFermatLanes.cpp|x[j] = _mm512_mask_and_epi64(x[j], lanes, v, mask);|x[j] = _mm512_mask_and_epi64(x[j], lanes \| 1, v, mask);|FermatTestsTest
bignum/limbs/FGIntFermatLanes.cpp|c.k = (bits + 30 + kDigitBits - 1) / kDigitBits;|c.k = (bits + 4 + kDigitBits - 1) / kDigitBits;|FermatTestsTest
bignum/limbs/FGIntFermatLanes.cpp|y[n] = ShiftLeftRows(r, n, static_cast<int>(step), y.data());|ShiftLeftRows(r, n, static_cast<int>(step), y.data());|FermatTestsTest
bignum/limbs/FGIntFermatLanes.cpp|for (std::size_t shift = kDigitBits * k - (bits - 1); shift > 0;) {|for (std::size_t shift = kDigitBits * k - bits; shift > 0;) {|FermatTestsTest|2
bignum/limbs/FGIntFermatLanes.cpp|for (std::size_t shift = kDigitBits * k - (bits - 1); shift > 0;) {|for (std::size_t shift = kDigitBits * k - bits; shift > 0;) {|FermatTestsTest|1
bignum/limbs/FGIntFermatLanes.cpp|if (std::equal(power, power + n, moduli + l * n)) std::fill(power, power + n, 0);  // M = 0||FermatTestsTest
bignum/FGIntStrongPrimality.cpp|for (std::int64_t j = OddPartOfNMinusOne(n, d) - 1; j > 0; --j) {|for (std::int64_t j = OddPartOfNMinusOne(n, d) - 1; j > 1; --j) {|StrongPrimalityTest
bignum/limbs/FGIntMontgomeryIfma.cpp|if (Below(out, b)) {  // a + 2M < 4M < R': k digits|if (false) {|StrongPrimalityTest
bignum/FGIntStrongPrimality.cpp|if (IsBelow(n, 3) \|\| !FGIntIsOdd(n) \|\| IsPerfectSquare(n)) {|if (IsBelow(n, 3) \|\| !FGIntIsOdd(n) \|\| (false && IsPerfectSquare(n))) {|StrongPrimalityTest
bignum/FGIntStrongPrimality.cpp|ok = Equals(n, d < 0 ? -d : d);|ok = false;|StrongPrimalityTest
search/CandidateConfirmation.cpp|if (!ok) return reject(TConfirmationFailure::YTest);|if (!ok && confirmation.YTest == TYTest::ProvenBelow2To64) return reject(TConfirmationFailure::YTest);|CandidateConfirmationTest
search/CandidateConfirmation.cpp|if (FGIntCompareMagnitude(candidate.YPowerS, r) == foLarger) {|if (FGIntCompareMagnitude(candidate.YPowerS, r) != foSmaller) {|CandidateConfirmationTest
search/CandidateConfirmation.cpp|if (outcome != TPocklingtonOutcome::Proven) {|if (outcome == TPocklingtonOutcome::Composite) {|CandidateConfirmationTest
search/SmallModuli.cpp|if (r >= d) r -= d;  // rare||SmallModuliTest
bignum/limbs/FGIntLimbGcd.cpp|const Wide k = 1 + ((sum + (Wide{1} << t) - 1) >> t);|const Wide k = ((sum + (Wide{1} << t) - 1) >> t);|GcdTest GcdFastPathTest
bignum/limbs/FGIntLimbDivision.h|if (r >= d) {|if (false) {|FastPathTest LimbArithmeticTest DivisionTest|1
bignum/limbs/FGIntLimbDivision.h|if (r >= d) {|if (false) {|FastPathTest LimbArithmeticTest DivisionTest|2
bignum/limbs/FGIntAdxRegisters.h|FGINT_REDUCTION4_PAIR(t2, t3, t4, t5, t6, t7)|FGINT_REDUCTION4_PAIR(t2, t3, t4, t5, t6, t6)|FastPathTest EvenPowerFastPathTest
search/SieveWalk.cpp|std::min<std::uint64_t>(settings_.ChunkLength, interval->length - first));|std::min<std::uint64_t>(settings_.ChunkLength - 1, interval->length - first));|SieveWalkTest
search/SieveWalk.cpp|FGIntSum(k, k, interval.r);|FGIntSum(k, word, interval.r);|SieveWalkTest
cli/Scheduler.cpp|if (walk.cutoff.load() != kNone && walk.settledBelow > walk.cutoff.load()) {|if (walk.cutoff.load() != kNone) {|cli/SchedulerTest
search/Sieve.cpp|offset = offset - step + (q & (0u - static_cast<std::uint32_t>(offset < step)));|offset = offset - step + (q & (0u - static_cast<std::uint32_t>(offset <= step)));|SieveTest
search/Sieve.cpp|for (std::uint32_t b = 0; b < 64; b += q) everyQth \|= std::uint64_t{1} << b;|for (std::uint32_t b = 0; b < 63; b += q) everyQth \|= std::uint64_t{1} << b;|SieveTest
search/Sieve.cpp|for (std::size_t w = j; w < words; w += q) struck[w] \|= masks[j];|for (std::size_t w = j; w + 1 < words; w += q) struck[w] \|= masks[j];|SieveTest
search/Sieve.cpp|for (std::uint32_t hit = 0; hit < most; ++hit, i += q) strike(i);|for (std::uint32_t hit = 1; hit < most; ++hit, i += q) strike(i);|SieveTest
search/Sieve.cpp|if (q < count \|\| i < count) strike(i);|if (q < count && i < count) strike(i);|SieveTest
search/Sieve.cpp|const std::uint64_t* const strikes = window->struck.data() + (first - number * span) / 64;|const std::uint64_t* const strikes = window->struck.data() + (first - number * span) / 64 + 1;|SieveTest SieveWalkTest
search/Sieve.cpp|Strike(from, primeCount_, static_cast<std::uint32_t>(first), length, window->struck.data());|Strike(from + 1, primeCount_, static_cast<std::uint32_t>(first), length, window->struck.data());|SieveTest SieveWalkTest
search/Sieve.cpp|const bool windowed = windowChunks_ > 1 && once < primeCount_ && first % count == 0 &&|const bool windowed = windowChunks_ > 1 && once < primeCount_ &&|SieveTest
search/Sieve.h|const std::uint32_t x = rho - y0 + (q & (0u - static_cast<std::uint32_t>(rho < y0)));|const std::uint32_t x = rho - y0 + (q & (0u - static_cast<std::uint32_t>(rho <= y0)));|SieveTest DeepSieveTest
search/Sieve.h|return (x >> 1) + (((q >> 1) + 1) & (0u - (x & 1)));|return (x >> 1) + ((q >> 1) & (0u - (x & 1)));|SieveTest DeepSieveTest
search/Sieve.cpp|residueStarts[t - low] = startResidues[k - block];|residueStarts[t - low] = startResidues[k - run];|SieveTest
search/SmallModuliLanes.cpp|factors[c] = _mm512_loadu_si512(corrections + kLanes * c);|factors[c] = _mm512_loadu_si512(corrections + kLanes * c + 1);|SmallModuliTest
search/SmallModuli.cpp|constants->digits == LaneDigits(static_cast<std::size_t>(FGIntBitLength(x))) &&|constants->digits >= LaneDigits(static_cast<std::size_t>(FGIntBitLength(x))) &&|SmallModuliTest
search/SmallModuli.cpp|kept ? constants->inverses.data() + first : nullptr,|kept ? constants->inverses.data() : nullptr,|SmallModuliTest
search/Sieve.cpp|for (; t < n; ++t) {|for (; t < n && false; ++t) {|SieveTest
search/Sieve.cpp|found += static_cast<std::size_t>(std::popcount(static_cast<unsigned>(hit)));|found += hit & 1;|SieveTest
bignum/limbs/FGIntMontgomeryIfma.cpp|if (round.above != 0) PropagateCarries(z, blocks);|if (round.above != 0 && blocks > 1000000) PropagateCarries(z, blocks);|FastPathTest
bignum/limbs/FGIntMontgomeryIfma.cpp|sums.lowB = _mm512_mask_madd52lo_epu64(sums.lowB, 0x80, v3, digit(3));||FastPathTest
bignum/limbs/FGIntMontgomeryIfma.cpp|Subtract(a, twice);|(void)twice;|FastPathTest
bignum/limbs/FGIntMontgomeryIfma.cpp|if (taking == 0) continue;|continue;|FastPathTest
bignum/limbs/FGIntMontgomeryIfma.cpp|upper.highB = _mm512_madd52hi_epu64(upper.highB, v2, e1);||FastPathTest
bignum/limbs/FGIntMontgomeryIfma.cpp|upper.highC = _mm512_madd52hi_epu64(upper.highC, next, e);||FastPathTest
bignum/limbs/FGIntMontgomeryIfma.cpp|AddBlock(x, y, d0 + 8, first(d0 + 8), std::min(low + 8, end(d0 + 8)), upper);|AddBlock(x, y, d0 + 8, first(d0 + 8), std::min(low + 7, end(d0 + 8)), upper);|FastPathTest
bignum/limbs/FGIntMontgomeryIfma.cpp|AddBlock(x, x, d0 + 8, first(d0 + 8), std::min(low + 8, split + 4), upper);|AddBlock(x, x, d0 + 8, first(d0 + 8), std::min(low + 7, split + 4), upper);|FastPathTest
bignum/limbs/FGIntLimbKernels.h|if (carry != 0 \|\| AtLeast(x, c.m.data(), c.n)) SubtractRows(x, x, c.m.data(), c.n);|if ((void)carry, AtLeast(x, c.m.data(), c.n)) SubtractRows(x, x, c.m.data(), c.n);|FastPathTest
bignum/limbs/FGIntFermatLanes.cpp|DoubleLanes<K>(c, set, x);|DoubleLanes<K>(c, set & 0x7F, x);|FermatTestsTest
bignum/limbs/FGIntFermatLanes.cpp|for (std::size_t l = 0; l < count; ++l) exponents[l * n] &= ~Limb{1};||FermatTestsTest
search/SieveWalk.cpp|tally(asked[a].tested);|tally(tested);|SieveWalkTest
search/SieveWalk.cpp|++pTested;||SieveWalkTest
search/SieveWalk.cpp|if (!fermat[asked.size() + g]) continue;|if (!fermat[g]) continue;|SieveWalkTest
bignum/limbs/FGIntFermatLanes.cpp|t[2 * k - 1] = t[0];||FermatTestsTest
bignum/limbs/FGIntFermatLanes.cpp|t[i + k + 1] = _mm512_madd52hi_epu64(t[i + k + 1], q1, below);||FermatTestsTest
bignum/limbs/FGIntFermatLanes.cpp|t[i + 2] = _mm512_add_epi64(t[i + 2], _mm512_srli_epi64(low1, kDigitBits));|t[i + 2] = _mm512_add_epi64(t[i + 2], _mm512_srli_epi64(low1, kDigitBits + 1));|FermatTestsTest
bignum/limbs/FGIntFermatLanes.cpp|t[d] = _mm512_madd52hi_epu64(v, b, below2);|t[d] = v;|FermatTestsTest
bignum/limbs/FGIntFermatLanes.cpp|column = _mm512_madd52lo_epu64(column, q[d], c.m[0]);  // 0 mod 2^52||FermatTestsTest
bignum/limbs/FGIntFermatLanes.cpp|const std::size_t qEnd = d < k ? d : k;|const std::size_t qEnd = d < k ? d : k - 1;|FermatTestsTest
bignum/limbs/FGIntFermatLanes.cpp|for (std::size_t i = highFirst; 2 * i + 1 < d; ++i)|for (std::size_t i = highFirst; 2 * i + 2 < d; ++i)|FermatTestsTest
search/SmallModuli.cpp|for (std::size_t k = std::max(group.first, first); k < group.end && k < end; ++k)|for (std::size_t k = std::max(group.first, first); k + 1 < group.end && k < end; ++k)|SmallModuliTest SieveTest
search/SmallModuli.cpp|r[c] = RemainderStep(r[c], (*limbs[c])[i], groups_[g + c].divisor,|r[c] = RemainderStep(r[c], (*limbs[c])[i], groups_[g].divisor,|SmallModuliTest
search/SmallModuliLanes.cpp|u[c] = _mm512_madd52hi_epu64(_mm512_srli_epi64(low, 52), m, lanes[c].q);|u[c] = _mm512_madd52hi_epu64(_mm512_srli_epi64(low, 53), m, lanes[c].q);|SmallModuliTest
search/SmallModuliLanes.cpp|if ((k >> bit) & 1) c = MontgomeryProduct(c, b, lane);|if ((k >> bit) & 1 && bit > 0) c = MontgomeryProduct(c, b, lane);|SmallModuliTest
search/DeepSieve.cpp|OddPrimesBetween(low, std::min(low + kSliceSpan, high_), sievingPrimes_, primes);|OddPrimesBetween(low, std::min(low + kSliceSpan - 2, high_), sievingPrimes_, primes);|DeepSieveTest
search/OddPrimes.cpp|if (p >= segmentLow && p < segmentHigh) composite[(p - segmentLow) / 2] = 0;|if (p > segmentHigh) composite[0] = 0;|SieveTest DeepSieveTest
search/DeepSieve.cpp|strike(q[k], startResidues[k], 0);|if (k % 2 == 0) strike(q[k], startResidues[k], 0);|DeepSieveTest
search/SieveWalk.cpp|std::erase_if(survivors, [&](std::uint32_t i) { return window->Struck(shift + i); });|std::erase_if(survivors, [&](std::uint32_t i) { return window->Struck(i + 0 * shift); });|SieveWalkTest
EOF

copy=build/plant
mkdir -p "$copy"
# A fresh copy of the tracked files beside the copy's own build: files moved or removed since
# the last run must not linger there.
find "$copy" -mindepth 1 -maxdepth 1 ! -name build -exec rm -rf {} +
git ls-files -z | xargs -0 cp --parents -t "$copy"
(cd "$copy" && cmake --preset release >/dev/null && cmake --build --preset release -- -j8 >/dev/null)

number=0
missed=0
while IFS= read -r entry; do
  [ -n "$entry" ] || continue
  entry=${entry//\\|/$'\x1f'}  # the escaped bars, kept from the split
  IFS='|' read -r file original faulty tests occurrence <<<"$entry"
  number=$((number + 1))
  if [ ${#chosen[@]} -gt 0 ] && ! printf '%s\n' "${chosen[@]}" | grep -qx "$number"; then continue; fi
  original=${original//$'\x1f'/|}
  faulty=${faulty//$'\x1f'/|}
  cp "$file" "$copy/$file.kept"
  if ! python3 - "$copy/$file" "$original" "$faulty" "${occurrence:-0}" <<'PY'
import sys
path, original, faulty, occurrence = sys.argv[1:]
lines = open(path).read().split("\n")
hits = [i for i, line in enumerate(lines) if line.strip() == original]
if occurrence != "0":
    hits = hits[int(occurrence) - 1 : int(occurrence)]
if len(hits) != 1:
    sys.exit(f"{path}: the line occurs {len(hits)} times: {original}")
line = lines[hits[0]]
lines[hits[0]] = line[: len(line) - len(line.lstrip())] + faulty
open(path, "w").write("\n".join(lines))
PY
  then
    echo "$number: not planted ($file)"
    mv "$copy/$file.kept" "$copy/$file"
    missed=$((missed + 1))
    continue
  fi
  verdict=missed
  start=$SECONDS
  if ! (cd "$copy" && cmake --build --preset release -- -j8 >/dev/null 2>&1); then
    verdict="caught (does not build)"
  elif [ $full -eq 1 ]; then
    log=$(cd "$copy" && ctest --preset release --timeout "$seconds" 2>&1 || true)
    if grep -q "Failed  " <<<"$log"; then verdict=caught
    elif grep -q "Timeout" <<<"$log"; then verdict=timeout; fi
  else
    for test in $tests; do
      status=0
      timeout "$seconds" "$copy/build/release/tests/$test" --gtest_brief=1 </dev/null >/dev/null 2>&1 || status=$?
      if [ $status -eq 124 ]; then verdict=timeout
      elif [ $status -ne 0 ]; then verdict="caught by $test"; break; fi
    done
  fi
  echo "$number: $verdict after $((SECONDS - start)) s: $file: $faulty"
  [[ "$verdict" == caught* ]] || missed=$((missed + 1))
  mv "$copy/$file.kept" "$copy/$file"
  touch "$copy/$file"  # newer than the faulty build, so that the next build takes it again
done <<<"$faults"

(cd "$copy" && cmake --build --preset release -- -j8 >/dev/null 2>&1) || true
[ $missed -eq 0 ]
