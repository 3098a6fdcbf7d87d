#include "OddPrimes.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {

constexpr std::size_t kSegment = std::size_t{1} << 17;  // odd numbers sieved at a time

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

}  // namespace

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

std::vector<std::uint32_t> OddPrimesBelow(std::uint64_t bound) {
    // Below 17^2 the pattern alone leaves only primes.
    std::vector<std::uint32_t> sievingPrimes, primes;
    if (bound > 17 * 17) {
        std::uint64_t root = 1;
        while ((root + 1) * (root + 1) < bound) ++root;
        sievingPrimes = OddPrimesBelow(root + 1);
    }
    OddPrimesBetween(3, bound, sievingPrimes, primes);
    return primes;
}
