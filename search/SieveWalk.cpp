#include "SieveWalk.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <stdexcept>
#include <vector>

#include "DeepSieve.h"
#include "FGInt.h"
#include "FGIntStrongPrimality.h"

namespace {

constexpr std::uint32_t kLargestTablePrime = 9973;  // trial division's last prime
constexpr std::uint64_t kTableBases = 1227;         // the unit's Miller-Rabin bases: 3 .. 9967
constexpr int kSmallestIntervalBits = 13;
constexpr std::int32_t kLeastYBits = 14;

// How many odd Y = start, start + 2, ... lie at or below high, at most `most`.
std::uint64_t OddValuesUpTo(const TFGInt& start, const TFGInt& high, std::uint64_t most) {
    TFGInt gap;
    FGIntDifference(high, start, gap);
    if (gap.Signum == fsNegative && FGIntCompareMagnitude(high, start) == foSmaller) return 0;
    std::uint64_t word = 0;
    if (!FGIntToUInt64(gap, word)) return most;
    return std::min(most, word / 2 + 1);
}

}  // namespace

TSieveSettings SieveSettingsFor(std::int32_t n, std::int64_t pBits, std::int64_t rBits) {
    TSieveSettings settings;
    settings.Bound = pBits <= 768    ? 1u << 17
                     : pBits <= 1536 ? 1u << 20
                     : pBits <= 3072 ? 1u << 24
                                     : 1u << 26;
    // Each prime of the table costs a remainder of R: a long R asks for fewer of them.
    if (rBits >= 512) settings.Bound = std::min(settings.Bound, 1u << 19);
    // Above 3072 bits a unit's tests take a second or more, which the units below the one that
    // passes must still finish: shorter units again.
    settings.ChunkLength = pBits <= 1536 || pBits > 3072 ? 1u << 14 : 1u << 15;
    const int intervalBits = std::clamp(n - 8, kSmallestIntervalBits, 30);
    settings.ChunkLength = std::min(settings.ChunkLength, 1u << intervalBits);
    settings.Chunks = (1u << intervalBits) / settings.ChunkLength;
    // Where a walk takes many chunks, the primes above a chunk's length strike several at once.
    settings.WindowChunks = std::min(settings.Chunks, pBits <= 768    ? 1u
                                                      : pBits <= 1536 ? 8u
                                                      : pBits <= 3072 ? 16u
                                                                      : 32u);
    // The deep primes for S = 1, up to where a window's remainders of its start by each of them
    // stop paying for the survivors they strike (a loss at 2048 bits).
    if (pBits > 2560 && rBits < 512) {
        const int deepBits = pBits <= 3072 ? 28 : pBits <= 5120 ? 30 : pBits <= 7168 ? 31 : 32;
        settings.DeepBound = std::uint64_t{1} << deepBits;
        settings.DeepWindow = std::min(1u << 25, settings.ChunkLength * settings.Chunks);
    }
    return settings;
}

TWalkRange RangeOfBitSize(std::int32_t n) {
    TWalkRange range;
    TFGInt one, power;
    FGIntFromUInt64(1, one);
    FGIntFromUInt64(3, range.StartLow);
    FGIntPowerOfTwo(n - 1, power);
    FGIntSum(power, one, range.StartHigh);
    FGIntPowerOfTwo(std::max(n, kLeastYBits), power);
    FGIntDifference(power, one, range.High);
    return range;
}

struct TSieveWalk::Interval {
    enum class State { Pending, Ready, Abandoned };
    std::mutex mutex;
    std::condition_variable settled;
    State state = State::Pending;
    TFGInt start;                            // Y of index 0
    std::uint64_t length = 0;                // the Y of the interval up to the range's top
    TFGInt r;                                // the interval's R, for groups
    std::unique_ptr<const TSieveForm> form;  // the sieve of that R, for groups
    std::unique_ptr<TSieveInterval> sieve;
    // The deep sieve's windows by number, each made by the first unit that needs it.
    mutable std::mutex deepMutex;
    mutable std::map<std::uint64_t, std::shared_ptr<TDeepSieveWindow>> deepWindows;
};

TSieveWalk::TSieveWalk(const TFGInt& r, const TFGInt& s, TWalkRange range,
                       const TSieveSettings& settings, const TRandomSource& random)
    : r_(r), s_(s), range_(std::move(range)), settings_(settings), random_(random) {
    // The odd starts: from StartLow made odd up to StartHigh made odd, two apart.
    TFGInt one;
    FGIntFromUInt64(1, one);
    FGIntDuplicate(range_.StartLow, firstOddStart_);
    if (!FGIntIsOdd(firstOddStart_)) FGIntIncrease(firstOddStart_, one);
    TFGInt lastOddStart;
    FGIntDuplicate(range_.StartHigh, lastOddStart);
    if (!FGIntIsOdd(lastOddStart)) FGIntDecrease(lastOddStart, one);
    FGIntDifference(lastOddStart, firstOddStart_, oddStartSpan_);
    if (oddStartSpan_.Signum == fsNegative && FGIntBitLength(oddStartSpan_) != 0)
        throw std::domain_error("TSieveWalk: the range holds no odd start");
    FGIntHalve(oddStartSpan_);
    if (range_.GroupPBits == 0) {
        form_ = std::make_unique<TSieveForm>(r_, s_, settings_.Bound);
        form_->Primes().ExpectValuesOf(static_cast<std::size_t>(FGIntBitLength(range_.StartHigh)));
    }
}

TSieveWalk::~TSieveWalk() = default;

void TSieveWalk::Draw(const TWalkId& walk, std::uint64_t index, Interval& interval) const {
    const std::unique_ptr<TRandomBits> bits = random_.Stream({walk, TStreamKind::Start, index});
    TFGInt zero, step;
    FGIntFromUInt64(0, zero);
    DrawBetween(zero, oddStartSpan_, *bits, step);
    FGIntIncrease(step, step);
    FGIntSum(firstOddStart_, step, interval.start);
    interval.length = OddValuesUpTo(interval.start, range_.High,
                                    std::uint64_t{settings_.ChunkLength} * settings_.Chunks);
    if (range_.GroupPBits == 0) {
        interval.sieve =
            std::make_unique<TSieveInterval>(*form_, interval.start, settings_.WindowChunks);
        return;
    }
    // An even R = 2k with 2^(L-1) <= R*Y + 1 < 2^L for every Y of the interval, from the first
    // (start) to the last: k from ceil((2^(L-1) - 1) / (2*start)) to floor((2^L - 2) / (2*last)).
    TFGInt word, last;
    FGIntFromUInt64(2 * (interval.length - 1), word);
    FGIntSum(interval.start, word, last);
    TFGInt power, bound, divisor, low, high;
    FGIntPowerOfTwo(range_.GroupPBits - 1, power);
    FGIntFromUInt64(1, word);
    FGIntDifference(power, word, bound);
    FGIntSum(interval.start, interval.start, divisor);
    FGIntRoundedQuotient(bound, divisor, true, low);
    FGIntPowerOfTwo(range_.GroupPBits, power);
    FGIntFromUInt64(2, word);
    FGIntDifference(power, word, bound);
    FGIntSum(last, last, divisor);
    FGIntRoundedQuotient(bound, divisor, false, high);
    if (FGIntCompareMagnitude(low, high) == foLarger)
        throw std::logic_error("TSieveWalk: no R gives P its size for this interval");
    TFGInt k;
    DrawBetween(low, high, *bits, k);
    FGIntSum(k, k, interval.r);
    interval.form = std::make_unique<TSieveForm>(interval.r, s_, settings_.Bound);
    interval.sieve =
        std::make_unique<TSieveInterval>(*interval.form, interval.start, settings_.WindowChunks);
}

std::shared_ptr<const TSieveWalk::Interval> TSieveWalk::IntervalFor(const TWalkId& walk,
                                                                    std::uint64_t index, bool draw,
                                                                    const TStopCheck& stop) const {
    // A unit cancelled before it starts makes no slot (its walk may have ended already).
    if (stop && stop()) return nullptr;
    std::shared_ptr<Interval> interval;
    {
        const std::lock_guard lock(mutex_);
        std::shared_ptr<Interval>& slot = intervals_[{{walk.Prime, walk.Attempt}, index}];
        if (!slot) slot = std::make_shared<Interval>();
        interval = slot;
    }
    if (draw) {
        Interval::State state = Interval::State::Abandoned;
        if (!(stop && stop())) {
            Draw(walk, index, *interval);
            state = Interval::State::Ready;
        }
        {
            const std::lock_guard lock(interval->mutex);
            interval->state = state;
        }
        interval->settled.notify_all();
        return state == Interval::State::Ready ? interval : nullptr;
    }
    std::unique_lock lock(interval->mutex);
    while (interval->state == Interval::State::Pending) {
        if (stop && stop()) return nullptr;
        interval->settled.wait_for(lock, std::chrono::milliseconds(5));
    }
    return interval->state == Interval::State::Ready ? interval : nullptr;
}

void TSieveWalk::EndWalk(const TWalkId& walk) const {
    const std::lock_guard lock(mutex_);
    const std::pair<std::uint64_t, std::uint32_t> id = {walk.Prime, walk.Attempt};
    const auto first = intervals_.lower_bound({id, 0});
    auto last = first;
    while (last != intervals_.end() && last->first.first == id) ++last;
    intervals_.erase(first, last);
}

TVerdict TSieveWalk::TestYAndP(const TCandidate& candidate, bool trialDivisionDone,
                               TRandomBits& bases, const TStopCheck& stop) const {
    constexpr std::size_t kRounds = 5;
    bool ok = true;
    if (!trialDivisionDone) FGIntTrialDivision(candidate.Y, ok);
    if (!ok) return TVerdict::Rejected;
    if (stop && stop()) return TVerdict::Stopped;
    // Y's rounds a^d mod Y (Y - 1 = 2^s d), then P's Fermat bases: 2 passed in the lanes, and once
    // 2 and 3 pass so do 4 and 6, which leaves 3 and 5.
    TFGInt d;
    OddPartOfNMinusOne(candidate.Y, d);
    std::vector<TFGInt> moduli(kRounds, candidate.Y), exponents(kRounds, d), powers;
    std::vector<std::int64_t> powerBases;
    for (std::size_t round = 0; round < kRounds; ++round)
        powerBases.push_back(
            SmallPrimeTable[static_cast<std::size_t>(DrawBelow(kTableBases, bases))]);
    for (const std::int64_t b : {3, 5}) {
        moduli.push_back(candidate.P);
        exponents.push_back(candidate.M);
        powerBases.push_back(b);
    }
    SmallBasePowers(moduli, powerBases, exponents, powers);
    for (std::size_t round = 0; round < kRounds; ++round)
        if (!StrongProbablePrimeFromPower(candidate.Y, powers[round])) return TVerdict::Rejected;
    for (std::size_t i = kRounds; i < powers.size(); ++i)
        if (!FGIntIsOne(powers[i])) return TVerdict::Rejected;
    return TVerdict::Passed;
}

bool TSieveWalk::StrikeDeep(const Interval& interval, const TFGInt& r, std::uint64_t first,
                            std::vector<std::uint32_t>& survivors, const TStopCheck& stop) const {
    // A start of 33 bits or more lies above every deep prime; smaller ones do not need them.
    const std::uint64_t low = interval.sieve->SievedBelow();
    if (survivors.empty() || !FGIntIsOne(s_) || settings_.DeepBound <= low ||
        FGIntBitLength(interval.start) <= 32)
        return true;
    const std::uint64_t number = first / settings_.DeepWindow;
    const std::uint64_t windowFirst = number * settings_.DeepWindow;
    std::shared_ptr<TDeepSieveWindow> window;
    {
        const std::lock_guard lock(interval.deepMutex);
        std::shared_ptr<TDeepSieveWindow>& slot = interval.deepWindows[number];
        if (!slot) {
            TFGInt offset, start;
            FGIntFromUInt64(2 * windowFirst, offset);
            FGIntSum(interval.start, offset, start);
            const auto length = static_cast<std::uint32_t>(
                std::min<std::uint64_t>(settings_.DeepWindow, interval.length - windowFirst));
            slot = std::make_shared<TDeepSieveWindow>(start, r, length, low, settings_.DeepBound);
        }
        window = slot;
    }
    if (!window->Build(stop)) return false;
    const auto shift = static_cast<std::uint32_t>(first - windowFirst);
    std::erase_if(survivors, [&](std::uint32_t i) { return window->Struck(shift + i); });
    return true;
}

TUnitResult TSieveWalk::TestUnit(const TWalkId& walk, std::uint64_t unit,
                                 const TStopCheck& stop) const {
    TUnitResult result;
    const std::uint64_t index = unit / settings_.Chunks;
    const auto chunk = static_cast<std::uint32_t>(unit % settings_.Chunks);
    const std::shared_ptr<const Interval> interval = IntervalFor(walk, index, chunk == 0, stop);
    if (!interval) {
        result.Verdict = TVerdict::Stopped;
        return result;
    }
    const TFGInt& r = range_.GroupPBits == 0 ? r_ : interval->r;
    const bool trialDivisionDone = interval->sieve->SievedBelow() > kLargestTablePrime;
    const std::uint64_t first = std::uint64_t{chunk} * settings_.ChunkLength;
    if (first >= interval->length) return result;
    const auto count = static_cast<std::uint32_t>(
        std::min<std::uint64_t>(settings_.ChunkLength, interval->length - first));
    std::vector<std::uint32_t> survivors;
    interval->sieve->Survivors(static_cast<std::uint32_t>(first), count, survivors);
    if (!StrikeDeep(*interval, r, first, survivors, stop)) {
        result.Verdict = TVerdict::Stopped;
        return result;
    }

    const std::unique_ptr<TRandomBits> bases = random_.Stream({walk, TStreamKind::Bases, unit});
    TFGInt one, offset;
    FGIntFromUInt64(1, one);
    TSieveCounts& counts = result.Counts;
    counts.Walked += count;
    // Groups of eight take Fermat's test to base 2 together: the P of each Y that passed in one
    // group, then as many survivors as fit. A P that passes belongs to a lower Y than any Y still
    // waiting, so the P's go on, in order, to the rest of the tests, and the first to pass all of
    // them is the unit's lowest.
    constexpr std::size_t kGroup = 8;
    struct TWaitingP {
        TCandidate candidate;
        std::uint32_t survivor;  // its Y's index in the unit
        std::uint64_t tested;    // survivors tested up to its Y
    };
    std::vector<TWaitingP> waiting, asked;
    std::vector<std::uint32_t> ySurvivors;
    std::vector<TFGInt> numbers;
    std::vector<bool> fermat;
    std::uint64_t tested = 0, pTested = 0;
    const auto tally = [&](std::uint64_t yTested) {
        counts.Tested += yTested;
        counts.PTested += pTested;
    };
    for (std::size_t next = 0; next < survivors.size() || !waiting.empty();) {
        if (stop && stop()) {
            tally(tested);
            result.Verdict = TVerdict::Stopped;
            return result;
        }
        asked.swap(waiting);
        waiting.clear();
        numbers.clear();
        ySurvivors.clear();
        for (const TWaitingP& p : asked) numbers.push_back(p.candidate.P);
        for (TFGInt y; next < survivors.size() && numbers.size() < kGroup; ++next) {
            FGIntFromUInt64(2 * (first + survivors[next]), offset);
            FGIntSum(interval->start, offset, y);
            if (range_.Admits && !range_.Admits(y)) continue;
            numbers.push_back(y);
            ySurvivors.push_back(survivors[next]);
        }
        FermatBase2Tests(numbers, fermat);
        for (std::size_t a = 0; a < asked.size(); ++a) {
            TCandidate& found = asked[a].candidate;
            ++pTested;
            if (!fermat[a]) continue;
            TVerdict verdict = TestYAndP(found, trialDivisionDone, *bases, stop);
            if (verdict == TVerdict::Passed) {
                verdict = ConfirmCandidate(r, found, result.Confirmation, stop);
                if (verdict == TVerdict::Rejected && counts.Unconfirmed++ == 0)
                    counts.FirstUnconfirmed = result.Confirmation.Failure;
            }
            if (verdict == TVerdict::Stopped) {
                tally(tested);
                result.Verdict = verdict;
                return result;
            }
            if (verdict == TVerdict::Passed) {
                counts.Walked -= count - 1 - asked[a].survivor;
                tally(asked[a].tested);
                result.Verdict = verdict;
                result.Found = std::move(found);
                FGIntDuplicate(r, result.R);
                return result;
            }
        }
        for (std::size_t g = 0; g < ySurvivors.size(); ++g) {
            ++tested;
            if (!fermat[asked.size() + g]) continue;
            TWaitingP& p = waiting.emplace_back();
            p.survivor = ySurvivors[g];
            p.tested = tested;
            TCandidate& candidate = p.candidate;
            candidate.Y = std::move(numbers[asked.size() + g]);
            FGIntPower(candidate.Y, s_, candidate.YPowerS);
            FGIntProduct(candidate.YPowerS, r, candidate.M);
            FGIntSum(candidate.M, one, candidate.P);
        }
    }
    tally(tested);
    return result;
}
