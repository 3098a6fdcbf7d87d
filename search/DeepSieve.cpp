/*
 * Marks the window indices whose Y or P has a factor among the deep primes. Threads calling Build
 * on one window claim slices from an atomic counter, set bits in the shared struck_ words, and
 * meet at a mutex-guarded count of finished slices.
 */
#include "DeepSieve.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>

#include "ModularRoots.h"
#include "OddPrimes.h"
#include "Sieve.h"
#include "SmallModuli.h"

namespace {

// Numbers per slice: some 200000 primes near 2^31, whose remainders of an 8192-bit start take a
// few milliseconds.
constexpr std::uint64_t kSliceSpan = std::uint64_t{1} << 22;

}  // namespace

TDeepSieveWindow::TDeepSieveWindow(const TFGInt& start, const TFGInt& r, std::uint32_t length,
                                   std::uint64_t low, std::uint64_t high)
    : length_(length), low_(low), high_(high), struck_((std::size_t{length} + 63) / 64) {
    std::uint64_t startValue = 0;
    // A start above high keeps Y from being one of the primes itself, which would be struck as its
    // own multiple.
    if (low < 3 || high > (std::uint64_t{1} << 32) || start.Signum == fsNegative ||
        (FGIntToUInt64(start, startValue) && startValue <= high))
        throw std::domain_error("TDeepSieveWindow: primes from 3 to 2^32 below the start only");
    FGIntDuplicate(start, start_);
    FGIntDuplicate(r, r_);
    std::uint64_t root = 1;
    while ((root + 1) * (root + 1) <= high) ++root;
    sievingPrimes_ = OddPrimesBelow(root + 1);
    slices_ = high > low ? static_cast<std::size_t>((high - low + kSliceSpan - 1) / kSliceSpan) : 0;
}

bool TDeepSieveWindow::Build(const TStopCheck& stop) {
    for (;;) {
        // Asked before claiming, since a slice claimed and then dropped would keep finishedSlices_
        // below slices_ and leave the other threads waiting.
        if (stop && stop()) return false;
        const std::size_t slice = nextSlice_.fetch_add(1);
        if (slice >= slices_) break;
        StrikeSlice(slice);
        // The strikes use relaxed order; taking this mutex after them makes the bits visible to a
        // thread that then sees the full count.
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
        for (std::uint64_t i = FirstIndexOfResidue(p, y0, rho); i < length_; i += p)
            struck_[i / 64].fetch_or(std::uint64_t{1} << (i % 64), std::memory_order_relaxed);
    };
    for (std::size_t k = 0; k < q.size(); ++k) {
        strike(q[k], startResidues[k], 0);
        // When q divides R, P = 1 (mod q), so R has no inverse and nothing is struck. For q = 7
        // and R = 3 the inverse is 5, and Y = 7 - 5 = 2 gives P = 7.
        if (rResidues[k] != 0)  // P = R*Y + 1 = 0: Y = -R^-1
            strike(q[k], startResidues[k], q[k] - InverseModSmall(rResidues[k], q[k]));
    }
}
