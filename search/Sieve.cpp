#include "Sieve.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <limits>
#include <stdexcept>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "ModularRoots.h"
#include "OddPrimes.h"

namespace {

__extension__ typedef unsigned __int128 Wide;  // GCC and Clang on 64-bit targets

// a mod q for a < 2^32, with magic = floor((2^64 - 1) / q) + 1.
std::uint32_t FastRemainder(std::uint32_t a, std::uint32_t q, std::uint64_t magic) {
    return static_cast<std::uint32_t>((static_cast<Wide>(magic * a) * q) >> 64);
}

// floor(a / q) for a < 2^32, with the same magic.
std::uint32_t FastQuotient(std::uint32_t a, std::uint64_t magic) {
    return static_cast<std::uint32_t>((static_cast<Wide>(magic) * a) >> 64);
}

std::atomic<bool> vectorsAllowed{true};

bool SieveVectorsAvailable() {
#if defined(__x86_64__)
    static const bool available = __builtin_cpu_supports("avx512f") &&
                                  __builtin_cpu_supports("avx512dq") &&
                                  __builtin_cpu_supports("avx512vl");
    return available && vectorsAllowed.load(std::memory_order_relaxed);
#else
    return false;
#endif
}

#if defined(__x86_64__)
// GCC 12 takes the self-initialised placeholder inside the intrinsics (_mm512_undefined_pd) for a
// variable used uninitialised.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
// For residues t of primes q >= count: strikes first + i = firstIndex[t] (mod q) for the one i
// in [0, count) where there is one. Eight residues a vector, in doubles, which hold every value
// here exactly (below 2^33). The rounded quotient first / q has the true one's floor: below the
// next integer the true one lies by 1/q at least, farther than its rounding moves it (first / q
// times 2^-53, below 2^-21).
__attribute__((target("avx512f,avx512dq,avx512vl"))) void StrikeOnceByVectors(
    const std::uint32_t* moduli, const std::uint32_t* firstIndex, std::size_t n,
    std::uint32_t first, std::uint32_t count, std::uint64_t* struck) {
    const __m512d start = _mm512_set1_pd(first), length = _mm512_set1_pd(count);
    const __m512d zero = _mm512_setzero_pd();
    // The hits of a block of residues are packed one after the other, then struck: a branch on
    // each vector's hits would be taken about as often as not.
    constexpr std::size_t kBlock = 512;
    std::uint32_t hits[kBlock + 8];
    std::size_t t = 0;
    while (t + 8 <= n) {
        std::size_t found = 0;
        for (const std::size_t end = std::min(n - n % 8, t + kBlock); t < end; t += 8) {
            const __m512d q = _mm512_cvtepu32_pd(
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(moduli + t)));
            const __m512d index = _mm512_cvtepu32_pd(
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(firstIndex + t)));
            const __m512d quotient = _mm512_roundscale_pd(
                _mm512_div_pd(start, q), _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
            const __m512d shift = _mm512_fnmadd_pd(quotient, q, start);  // first mod q
            __m512d i = _mm512_sub_pd(index, shift);
            i = _mm512_mask_add_pd(i, _mm512_cmp_pd_mask(i, zero, _CMP_LT_OQ), i, q);
            const __mmask8 hit = _mm512_cmp_pd_mask(i, length, _CMP_LT_OQ);
            // all eight lanes stored, the hits first (a compressing store is slow on some cores)
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(hits + found),
                                _mm256_maskz_compress_epi32(hit, _mm512_cvttpd_epu32(i)));
            found += static_cast<std::size_t>(std::popcount(static_cast<unsigned>(hit)));
        }
        for (std::size_t h = 0; h < found; ++h)
            struck[hits[h] / 64] |= std::uint64_t{1} << (hits[h] % 64);
    }
    for (; t < n; ++t) {
        const std::uint32_t q = moduli[t], shift = first % q;
        const std::uint64_t i = firstIndex[t] >= shift ? firstIndex[t] - shift
                                                       : std::uint64_t{firstIndex[t]} + q - shift;
        if (i < count) struck[i / 64] |= std::uint64_t{1} << (i % 64);
    }
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#endif

}  // namespace

void TSieveInterval::AllowVectorsForTesting(bool allowed) { vectorsAllowed = allowed; }

TSieveForm::TSieveForm(const TFGInt& r, const TFGInt& s, std::uint32_t bound,
                       std::size_t mostResidues)
    : primes_(bound < 3 ? std::vector<std::uint32_t>{} : OddPrimesBelow(bound)) {
    if (r.Signum == fsNegative && !FGIntIsZero(r))
        throw std::domain_error("TSieveForm: R must not be negative");
    if (s.Signum == fsNegative && !FGIntIsZero(s))
        throw std::domain_error("TSieveForm: S must not be negative");
    if (bound < 3) throw std::domain_error("TSieveForm: the bound must be at least 3");
    bound_ = bound;
    const bool sieveP = !FGIntIsZero(s);
    everyPEven_ = sieveP && FGIntIsOdd(r);
    const std::vector<std::uint32_t>& primes = primes_.Moduli();
    magic_.reserve(primes.size());
    for (const std::uint32_t q : primes) magic_.push_back(~std::uint64_t{0} / q + 1);

    std::vector<std::uint32_t> rResidues(primes.size(), 0);
    if (sieveP) primes_.Remainders(r, primes.size(), rResidues);
    const bool sIsOne = FGIntIsOne(s);
    std::vector<std::uint32_t> sResidues;  // S mod (q - 1), the order of the units mod q
    if (sieveP && !sIsOne) {
        std::vector<std::uint32_t> orders(primes.size());
        for (std::size_t k = 0; k < primes.size(); ++k) orders[k] = primes[k] - 1;
        const TSmallModuli orderModuli(std::move(orders));
        orderModuli.Remainders(s, primes.size(), sResidues);
    }

    residueBegin_.reserve(primes.size() + 1);
    residues_.reserve(2 * primes.size());
    residueModuli_.reserve(2 * primes.size());
    for (std::size_t k = 0; k < primes.size(); ++k) {
        const std::uint32_t q = primes[k];
        if (residues_.size() >= mostResidues) {
            bound_ = q;  // an S with many roots mod q: the table ends before this prime
            break;
        }
        residueBegin_.push_back(static_cast<std::uint32_t>(residues_.size()));
        residues_.push_back(0);
        if (rResidues[k] == 0) continue;                               // P = 1 (mod q), or S = 0
        const std::uint32_t c = q - InverseModSmall(rResidues[k], q);  // Y^S = -R^-1
        if (sIsOne) {
            residues_.push_back(c);
            continue;
        }
        // S = 0 (mod q - 1) acts as S = q - 1: y^S = 1 for every y != 0.
        const std::uint64_t e = sResidues[k] == 0 ? q - 1 : sResidues[k];
        for (const std::uint32_t root : PowerResidueRoots(q, e, c)) residues_.push_back(root);
    }
    residueBegin_.push_back(static_cast<std::uint32_t>(residues_.size()));
    for (std::size_t k = 0; k + 1 < residueBegin_.size(); ++k)
        residueModuli_.insert(residueModuli_.end(), residueBegin_[k + 1] - residueBegin_[k],
                              primes[k]);
}

struct TSieveInterval::Window {
    std::once_flag made;
    std::vector<std::uint64_t> struck;  // as Strike leaves it for the window's Y
};

TSieveInterval::TSieveInterval(const TSieveForm& form, const TFGInt& start,
                               std::uint32_t windowChunks)
    : form_(form), windowChunks_(windowChunks) {
    if (start.Signum == fsNegative || !FGIntIsOdd(start))
        throw std::domain_error("TSieveInterval: the start must be odd and positive");
    if (windowChunks == 0)
        throw std::domain_error("TSieveInterval: a window holds one chunk at least");
    const std::vector<std::uint32_t>& primes = form.Primes().Moduli();
    // A start of 64 bits or more lies above every tabulated prime (all below 2^32), as the largest
    // word does.
    std::uint64_t startValue = 0;
    if (!FGIntToUInt64(start, startValue)) startValue = std::numeric_limits<std::uint64_t>::max();
    primeCount_ =
        std::min(form.Tabulated(),
                 static_cast<std::size_t>(
                     std::lower_bound(primes.begin(), primes.end(), startValue) - primes.begin()));
    sievedBelow_ = primeCount_ == form.Tabulated() ? form.Bound() : primes[primeCount_];

    const std::vector<std::uint32_t>& begin = form.ResidueBegin();
    const std::vector<std::uint32_t>& residues = form.Residues();
    firstIndex_.resize(begin[primeCount_]);
    // The start's remainders a block of primes at a time: walks that start together would each
    // hold all of them beside their tables.
    constexpr std::size_t kBlock = std::size_t{1} << 16;
    // Each residue gets its prime's remainder beside it, a thousand primes at a time, so that the
    // first indices are one loop over the residues, in vectors.
    constexpr std::size_t kRun = 1024;
    const std::vector<std::uint32_t>& moduli = form.ResidueModuli();
    std::vector<std::uint32_t> startResidues, residueStarts;
    for (std::size_t block = 0; block < primeCount_; block += kBlock) {
        const std::size_t count = std::min(kBlock, primeCount_ - block);
        form.Primes().Remainders(start, block, count, startResidues);
        for (std::size_t run = block; run < block + count; run += kRun) {
            const std::size_t end = std::min(run + kRun, block + count);
            const std::uint32_t low = begin[run], high = begin[end];
            residueStarts.resize(high - low);
            for (std::size_t k = run; k < end; ++k)
                for (std::uint32_t t = begin[k]; t < begin[k + 1]; ++t)
                    residueStarts[t - low] = startResidues[k - block];
            const std::uint32_t *const q = moduli.data() + low, *const y0 = residueStarts.data(),
                                       *const rho = residues.data() + low;
            std::uint32_t* __restrict const first = firstIndex_.data() + low;
            for (std::size_t t = 0; t < high - low; ++t)
                first[t] = FirstIndexOfResidue(q[t], y0[t], rho[t]);
        }
    }
}

void TSieveInterval::Strike(std::size_t from, std::size_t to, std::uint32_t first,
                            std::uint32_t count, std::uint64_t* struck) const {
    const std::size_t words = (count + 63) / 64;
    const auto strike = [struck](std::uint64_t i) {
        struck[i / 64] |= std::uint64_t{1} << (i % 64);
    };
    const std::vector<std::uint32_t>& primes = form_.Primes().Moduli();
    const std::vector<std::uint64_t>& magic = form_.Magic();
    const std::vector<std::uint32_t>& begin = form_.ResidueBegin();
    // Primes from count up strike once at most per residue: by vectors where there are.
    std::size_t scalarTo = to;
#if defined(__x86_64__)
    if (SieveVectorsAvailable()) {
        scalarTo = static_cast<std::size_t>(
            std::lower_bound(primes.begin() + from, primes.begin() + to, count) - primes.begin());
        StrikeOnceByVectors(form_.ResidueModuli().data() + begin[scalarTo],
                            firstIndex_.data() + begin[scalarTo], begin[to] - begin[scalarTo],
                            first, count, struck);
    }
#endif
    for (std::size_t k = from; k < scalarTo; ++k) {
        const std::uint32_t q = primes[k];
        const std::uint32_t shift = FastRemainder(first, q, magic[k]);
        // the least i >= 0 with first + i = firstIndex (mod q)
        const auto firstHit = [&](std::uint32_t t) {
            return firstIndex_[t] >= shift ? firstIndex_[t] - shift
                                           : std::uint64_t{firstIndex_[t]} + q - shift;
        };
        if (q >= 64) {
            // Below count, a residue hits the chunk floor(count / q) times or once more (its
            // first hit lies below q): as many strikes for every residue of the prime and its
            // neighbours, which the branch predictor learns, the last maybe past the chunk.
            const std::uint32_t most = FastQuotient(count, magic[k]);
            for (std::uint32_t t = begin[k]; t < begin[k + 1]; ++t) {
                std::uint64_t i = firstHit(t);
                for (std::uint32_t hit = 0; hit < most; ++hit, i += q) strike(i);
                if (q < count || i < count) strike(i);
            }
            continue;
        }
        // Primes below 64 strike every word. A residue's bits in word w are every q-th bit from
        // (i - 64w) mod q, which repeats every q words: so one mask of all the prime's residues
        // per word of the first q, each struck into every q-th word. Bit by bit, each strike
        // would wait for the store of the one before into the same word.
        std::uint64_t everyQth = 0;
        for (std::uint32_t b = 0; b < 64; b += q) everyQth |= std::uint64_t{1} << b;
        const std::size_t period = std::min<std::size_t>(q, words);
        std::uint64_t masks[64] = {};
        const std::uint32_t step = 64 % q;
        for (std::uint32_t t = begin[k]; t < begin[k + 1]; ++t) {
            auto offset = static_cast<std::uint32_t>(firstHit(t));
            for (std::size_t j = 0; j < period; ++j) {
                masks[j] |= everyQth << offset;
                offset = offset - step + (q & (0u - static_cast<std::uint32_t>(offset < step)));
            }
        }
        for (std::size_t j = 0; j < period; ++j)
            for (std::size_t w = j; w < words; w += q) struck[w] |= masks[j];
    }
}

std::shared_ptr<const TSieveInterval::Window> TSieveInterval::WindowOf(std::size_t from,
                                                                       std::uint32_t count,
                                                                       std::uint64_t number) const {
    // The units of a walk go upward, so the lowest windows are the ones done with.
    constexpr std::size_t kKeptWindows = 4;
    std::shared_ptr<Window> window;
    {
        const std::lock_guard lock(windowsMutex_);
        std::shared_ptr<Window>& slot = windows_[{count, number}];
        if (!slot) slot = std::make_shared<Window>();
        window = slot;
        while (windows_.size() > kKeptWindows) windows_.erase(windows_.begin());
    }
    std::call_once(window->made, [&] {
        const std::uint64_t span = std::uint64_t{windowChunks_} * count, first = number * span;
        const auto length =
            static_cast<std::uint32_t>(std::min(span, (std::uint64_t{1} << 32) - first));
        window->struck.assign(2 * ((std::size_t{length} + 63) / 64), 0);
        Strike(from, primeCount_, static_cast<std::uint32_t>(first), length, window->struck.data());
    });
    return window;
}

void TSieveInterval::Survivors(std::uint32_t first, std::uint32_t count,
                               std::vector<std::uint32_t>& survivors) const {
    survivors.clear();
    if (form_.EveryPEven() || count == 0) return;
    // The chunk's words, then as many again for the strikes past its end (below 2 count).
    const std::size_t words = (count + 63) / 64;
    std::vector<std::uint64_t> struck(2 * words, 0);
    const std::vector<std::uint32_t>& primes = form_.Primes().Moduli();
    const auto once = static_cast<std::size_t>(
        std::lower_bound(primes.begin(), primes.begin() + primeCount_, count) - primes.begin());
    const std::uint64_t span = std::uint64_t{windowChunks_} * count;
    const bool windowed = windowChunks_ > 1 && once < primeCount_ && first % count == 0 &&
                          count % 64 == 0 && span <= std::uint64_t{1} << 22;
    Strike(0, windowed ? once : primeCount_, first, count, struck.data());
    if (windowed) {
        const std::uint64_t number = first / span;
        const std::shared_ptr<const Window> window = WindowOf(once, count, number);
        const std::uint64_t* const strikes = window->struck.data() + (first - number * span) / 64;
        for (std::size_t w = 0; w < words; ++w) struck[w] |= strikes[w];
    }
    for (std::size_t w = 0; w < words; ++w) {
        std::uint64_t open = ~struck[w];
        if (w + 1 == words && count % 64 != 0) open &= (std::uint64_t{1} << (count % 64)) - 1;
        for (; open != 0; open &= open - 1)
            survivors.push_back(static_cast<std::uint32_t>(64 * w) +
                                static_cast<std::uint32_t>(__builtin_ctzll(open)));
    }
}
