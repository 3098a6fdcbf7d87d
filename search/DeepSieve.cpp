#include "DeepSieve.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <iterator>
#include <stdexcept>

#include "ModularRoots.h"
#include "SmallModuli.h"

namespace {

// Numbers per slice: some 200000 primes near 2^31, whose remainders of an 8192-bit start take a
// few milliseconds.
constexpr std::uint64_t kSliceSpan = std::uint64_t{1} << 22;
constexpr std::size_t kSegment = std::size_t{1} << 17;  // odd numbers sieved at a time

// The odd primes up to `most`, by the sieve of Eratosthenes.
std::vector<std::uint32_t> OddPrimesUpTo(std::uint32_t most) {
    std::vector<std::uint8_t> composite(most + 1, 0);
    std::vector<std::uint32_t> primes;
    for (std::uint64_t n = 3; n <= most; n += 2) {
        if (composite[n]) continue;
        primes.push_back(static_cast<std::uint32_t>(n));
        for (std::uint64_t multiple = n * n; multiple <= most; multiple += 2 * n)
            composite[multiple] = 1;
    }
    return primes;
}

// The odd multiples of 3, 5, 7, 11 and 13 repeat with the odd numbers' index after their
// product: a segment starts as a copy of them, and those primes strike nothing themselves.
constexpr std::uint32_t kPatternPrimes[] = {3, 5, 7, 11, 13};
constexpr std::size_t kPatternPeriod = 3 * 5 * 7 * 11 * 13;

// Per odd number 2j + 1, j < kPatternPeriod: 1 where one of the pattern's primes divides it.
const std::vector<std::uint8_t>& Pattern() {
    static const std::vector<std::uint8_t> pattern = [] {
        std::vector<std::uint8_t> marks(kPatternPeriod, 0);
        for (const std::uint32_t p : kPatternPrimes)
            for (std::size_t j = p / 2; j < kPatternPeriod; j += p) marks[j] = 1;
        return marks;
    }();
    return pattern;
}

// primes := the odd primes in [low, high), given every odd prime up to the square root of high:
// the segments' bytes marked 1 for the odd multiples, each sieving prime resuming in the next
// segment where it stopped, and read eight bytes at a time.
void OddPrimesBetween(std::uint64_t low, std::uint64_t high,
                      const std::vector<std::uint32_t>& sievingPrimes,
                      std::vector<std::uint32_t>& primes) {
    primes.clear();
    const std::uint64_t first = low | 1;
    if (first >= high) return;
    const std::vector<std::uint8_t>& pattern = Pattern();
    std::vector<std::uint64_t> next;  // per sieving prime above the pattern's: its next multiple
    for (const std::uint64_t p : sievingPrimes) {
        if (p * p >= high) break;
        std::uint64_t multiple = std::max(p * p, (first + p - 1) / p * p);
        if (multiple % 2 == 0) multiple += p;
        next.push_back(multiple);
    }
    constexpr std::size_t kSkipped = std::size(kPatternPrimes);
    std::vector<std::uint8_t> composite(kSegment + 8);
    for (std::uint64_t segmentLow = first; segmentLow < high; segmentLow += 2 * kSegment) {
        const std::uint64_t segmentHigh = std::min<std::uint64_t>(segmentLow + 2 * kSegment, high);
        const auto count = static_cast<std::size_t>((segmentHigh - segmentLow + 1) / 2);
        for (std::size_t filled = 0, at = (segmentLow / 2) % kPatternPeriod; filled < count;) {
            const std::size_t taken = std::min(count - filled, kPatternPeriod - at);
            std::copy_n(pattern.begin() + static_cast<std::ptrdiff_t>(at), taken,
                        composite.begin() + static_cast<std::ptrdiff_t>(filled));
            filled += taken;
            at = 0;
        }
        std::fill(composite.begin() + static_cast<std::ptrdiff_t>(count), composite.end(), 1);
        for (const std::uint32_t p : kPatternPrimes)  // the pattern's primes are primes
            if (p >= segmentLow && p < segmentHigh) composite[(p - segmentLow) / 2] = 0;
        for (std::size_t k = kSkipped; k < next.size(); ++k) {
            const std::uint64_t step = 2 * std::uint64_t{sievingPrimes[k]};
            std::uint64_t multiple = next[k];
            for (; multiple < segmentHigh; multiple += step)
                composite[(multiple - segmentLow) / 2] = 1;
            next[k] = multiple;
        }
        for (std::size_t j = 0; j < count; j += 8) {
            std::uint64_t word;
            std::memcpy(&word, composite.data() + j, 8);
            for (std::uint64_t open = ~word & 0x0101010101010101u; open != 0; open &= open - 1)
                primes.push_back(static_cast<std::uint32_t>(
                    segmentLow + 2 * (j + static_cast<std::size_t>(__builtin_ctzll(open)) / 8)));
        }
    }
}

}  // namespace

TDeepSieveWindow::TDeepSieveWindow(const TFGInt& start, const TFGInt& r, std::uint32_t length,
                                   std::uint64_t low, std::uint64_t high)
    : length_(length), low_(low), high_(high), struck_((std::size_t{length} + 63) / 64) {
    std::uint64_t startValue = 0;
    if (low < 3 || high > (std::uint64_t{1} << 32) || start.Signum == fsNegative ||
        (FGIntToUInt64(start, startValue) && startValue <= high))
        throw std::domain_error("TDeepSieveWindow: primes from 3 to 2^32 below the start only");
    FGIntDuplicate(start, start_);
    FGIntDuplicate(r, r_);
    std::uint32_t root = 1;
    while (std::uint64_t{root + 1} * (root + 1) <= high) ++root;
    sievingPrimes_ = OddPrimesUpTo(root);
    slices_ = high > low ? static_cast<std::size_t>((high - low + kSliceSpan - 1) / kSliceSpan) : 0;
}

bool TDeepSieveWindow::Build(const TStopCheck& stop) {
    for (;;) {
        if (stop && stop()) return false;
        const std::size_t slice = nextSlice_.fetch_add(1);
        if (slice >= slices_) break;
        StrikeSlice(slice);
        const std::lock_guard lock(mutex_);
        if (++finishedSlices_ == slices_) finished_.notify_all();
    }
    std::unique_lock lock(mutex_);
    while (finishedSlices_ < slices_) {
        if (stop && stop()) return false;
        finished_.wait_for(lock, std::chrono::milliseconds(5));
    }
    return true;
}

void TDeepSieveWindow::StrikeSlice(std::size_t slice) {
    const std::uint64_t low = low_ + slice * kSliceSpan;
    std::vector<std::uint32_t> primes;
    OddPrimesBetween(low, std::min(low + kSliceSpan, high_), sievingPrimes_, primes);
    const TSmallModuli moduli(std::move(primes));
    const std::vector<std::uint32_t>& q = moduli.Moduli();
    std::vector<std::uint32_t> startResidues, rResidues;
    moduli.Remainders(start_, q.size(), startResidues);
    moduli.Remainders(r_, q.size(), rResidues);
    const auto strike = [this](std::uint32_t p, std::uint32_t y0, std::uint32_t rho) {
        // start + 2i = rho (mod p): i = x/2 for x = rho - start, made even by adding p
        const std::uint64_t x = rho >= y0 ? rho - y0 : std::uint64_t{rho} + p - y0;
        for (std::uint64_t i = x % 2 == 0 ? x / 2 : (x + p) / 2; i < length_; i += p)
            struck_[i / 64].fetch_or(std::uint64_t{1} << (i % 64), std::memory_order_relaxed);
    };
    for (std::size_t k = 0; k < q.size(); ++k) {
        strike(q[k], startResidues[k], 0);
        if (rResidues[k] != 0)  // P = R*Y + 1 = 0: Y = -R^-1
            strike(q[k], startResidues[k], q[k] - InverseModSmall(rResidues[k], q[k]));
    }
}
