#include "SieveWalk.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <string>
#include <vector>

#include "RandomSources.h"

namespace {

constexpr std::uint32_t kLargestTablePrime = 9973;  // trial division's last prime
// 2^13 Y reach 10007 from every start of a small bit size; Y stays below 2^kLeastYBits there.
constexpr int kSmallestIntervalBits = 13;
constexpr std::int32_t kLeastYBits = 14;

TFGInt MachineValue(std::uint64_t value) {
    TFGInt x;
    x.Digits = {0};
    do {
        x.Digits.push_back(static_cast<std::int64_t>(value & 0x7FFFFFFF));
        value >>= 31;
    } while (value != 0);
    x.Digits[0] = static_cast<std::int64_t>(x.Digits.size() - 1);
    return x;
}

bool IsOne(const TFGInt& x) { return x.Digits[0] == 1 && x.Digits[1] == 1; }

// How many of the `length` odd Y = start + 2i lie below 2^max(n, 14). Only small bit sizes meet
// the bound: from n = 15 on, 2^(n-1) + 2*length stays below 2^n.
std::uint64_t YBelowTheCap(std::int32_t n, const TFGInt& start, std::uint64_t length) {
    if (n > kLeastYBits) return length;
    const std::uint64_t cap = std::uint64_t{1} << kLeastYBits;
    const auto first = static_cast<std::uint64_t>(start.Digits[1]);  // below 2^13 + 2
    return std::min(length, (cap - first + 1) / 2);
}

}  // namespace

TSieveSettings SieveSettingsFor(std::int32_t n, std::int64_t pBits, std::int64_t rBits) {
    TSieveSettings settings;
    settings.Bound = pBits <= 768    ? 1u << 16
                     : pBits <= 1536 ? 1u << 20
                     : pBits <= 3072 ? 1u << 22
                                     : 1u << 24;
    // Each prime of the table costs a remainder of R: a long R asks for fewer of them.
    if (rBits >= 512) settings.Bound = std::min(settings.Bound, 1u << 19);
    settings.ChunkLength = pBits <= 384    ? 1u << 12
                           : pBits <= 768  ? 1u << 10
                           : pBits <= 1536 ? 1u << 12
                           : pBits <= 3072 ? 1u << 15
                                           : 1u << 16;
    const int intervalBits = std::clamp(n - 8, kSmallestIntervalBits, 30);
    settings.ChunkLength = std::min(settings.ChunkLength, 1u << intervalBits);
    settings.Chunks = (1u << intervalBits) / settings.ChunkLength;
    return settings;
}

struct TSieveWalk::Interval {
    enum class State { Pending, Ready, Abandoned };
    std::mutex mutex;
    std::condition_variable settled;
    State state = State::Pending;
    TFGInt start;              // Y of index 0
    std::uint64_t length = 0;  // the Y of the interval below 2^max(n, 14)
    std::unique_ptr<TSieveInterval> sieve;
    std::uint32_t unitsDone = 0;  // guarded by the walk's mutex
};

TSieveWalk::TSieveWalk(std::int32_t n, const TFGInt& r, const TFGInt& s,
                       const TSieveSettings& settings)
    : n_(n), r_(r), s_(s), settings_(settings), form_(r, s, settings.Bound) {}

TSieveWalk::~TSieveWalk() = default;

std::shared_ptr<const TSieveWalk::Interval> TSieveWalk::IntervalFor(std::uint64_t index, bool draw,
                                                                    const TStopCheck& stop) const {
    std::shared_ptr<Interval> interval;
    {
        const std::lock_guard lock(mutex_);
        std::shared_ptr<Interval>& slot = intervals_[index];
        if (!slot) slot = std::make_shared<Interval>();
        interval = slot;
    }
    if (draw) {
        Interval::State state = Interval::State::Abandoned;
        if (!(stop && stop())) {
            // The window's draw: 20 random digits seed a Blum-Blum-Shub number b; Y starts above
            // b made odd, as the next-prime search does.
            const std::string seed = RandomDecimalDigits(kSeedDigits);
            FGIntFromDecimalText(BlumBlumShubNumber(seed, n_), interval->start);
            interval->start.Digits[1] |= 1;
            FGIntIncrease(interval->start, MachineValue(2));
            interval->length = YBelowTheCap(
                n_, interval->start, std::uint64_t{settings_.ChunkLength} * settings_.Chunks);
            interval->sieve = std::make_unique<TSieveInterval>(form_, interval->start);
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

void TSieveWalk::UnitDone(std::uint64_t index) const {
    const std::lock_guard lock(mutex_);
    const auto it = intervals_.find(index);
    if (it != intervals_.end() && ++it->second->unitsDone == settings_.Chunks) intervals_.erase(it);
}

bool TSieveWalk::TestY(const TFGInt& y, std::int32_t rounds, bool trialDivisionDone) const {
    bool ok = false;
    if (trialDivisionDone)
        FGIntMillerRabin(y, rounds, ok);
    else
        FGIntIsProbablePrime(y, rounds, ok);
    return ok;
}

TVerdict TSieveWalk::TestUnit(std::uint64_t number, const TStopCheck& stop, TCandidate& found,
                              TConfirmation& confirmation, TSieveCounts& counts) const {
    const std::uint64_t index = number / settings_.Chunks;
    const auto chunk = static_cast<std::uint32_t>(number % settings_.Chunks);
    struct Done {
        const TSieveWalk& walk;
        std::uint64_t index;
        ~Done() { walk.UnitDone(index); }
    } done{*this, index};

    const std::shared_ptr<const Interval> interval = IntervalFor(index, chunk == 0, stop);
    if (!interval) return TVerdict::Stopped;
    const bool trialDivisionDone = interval->sieve->SievedBelow() > kLargestTablePrime;
    const std::uint32_t first = chunk * settings_.ChunkLength;
    if (first >= interval->length) return TVerdict::Rejected;
    const auto count = static_cast<std::uint32_t>(
        std::min<std::uint64_t>(settings_.ChunkLength, interval->length - first));
    std::vector<std::uint32_t> survivors;
    interval->sieve->Survivors(first, count, survivors);

    TFGInt one;
    FGIntFromDecimalText("1", one);
    TFGInt two;
    FGIntFromDecimalText("2", two);
    TFGInt power;
    TFermatHooks hooks;
    hooks.Stop = stop;
    counts.Walked += count;
    for (const std::uint32_t i : survivors) {
        if (stop && stop()) return TVerdict::Stopped;
        ++counts.Tested;
        FGIntSum(interval->start, MachineValue(2 * (std::uint64_t{first} + i)), found.Y);
        if (!TestY(found.Y, 1, trialDivisionDone)) continue;
        FGIntPower(found.Y, s_, found.YPowerS);
        FGIntProduct(found.YPowerS, r_, found.M);
        FGIntSum(found.M, one, found.P);
        FGIntPowerMod(two, found.M, found.P, power);
        if (!IsOne(power) || !TestY(found.Y, 4, trialDivisionDone)) continue;
        TVerdict verdict = FermatVerdict(found, hooks);
        if (verdict == TVerdict::Passed) {
            verdict = ConfirmCandidate(r_, found, confirmation, stop);
            if (verdict == TVerdict::Rejected && counts.Unconfirmed++ == 0)
                counts.FirstUnconfirmed = confirmation.Failure;
        }
        if (verdict == TVerdict::Stopped) return verdict;
        if (verdict == TVerdict::Passed) {
            counts.Walked -= count - 1 - i;
            return verdict;
        }
    }
    return TVerdict::Rejected;
}
