// How far the search for safe primes of exactly L bits (`fgprime --p-bits L`, R = 2, S = 1) is
// above its floor. Nearly every survivor of the sieve is turned down by its first test, Fermat's
// base 2 of Y (FermatBase2Tests: eight survivors at once where the AVX-512 IFMA lanes take them,
// else one modular power at Y's size), so the floor of a prime is its survivors times one such
// test; the time a prime takes is measured beside it, in-process over
// the walk's own settings and as whole `fgprime` processes, and beside it `openssl prime
// -generate -safe` and a plain search on GMP. Beside the floor, the least a prime must cost: the
// floor, the P of every Y that passes put to the same test, and the checks the prime itself
// passes (the Miller-Rabin rounds of Y, P's further bases, Baillie-PSW of Y and Pocklington's
// proof of P). Then the sieve's bound: survivors, time per prime and the sieve's own costs for a
// range of bounds, on the very same walks.
//
//     FloorBench [--sizes=512,1024,2048,3072] [--seconds=S] [--threads=T] [--fgprime=PATH]
//                [--bound-sizes=512,1024,2048] [--bounds=16,18,20,22,24,26] [--bound-seconds=S]
//                [--deep-bounds=0,28,30,32] [--skip-floor] [--skip-bounds]
//
// Each size runs four phases of S seconds of wall time (4, 6, 10 and 16 s by default) on T
// threads (6): the walks in-process, the GMP search, `fgprime -j 1` processes and `openssl`
// processes, each keeping T of them busy; whatever is under way at the end is cut, and its time
// and survivors count. The bounds' walks are started for --bound-seconds and then walked to
// their primes; --deep-bounds takes every table bound with each of those deep bounds (0: none, the
// default: today's), the deep window built by the walk's own thread.
//
// Times are CPU times of the thread (or of the child process) that did the work: the machine is
// shared, and a walk's CPU time is what it costs on one core whatever else runs. The time per
// prime spreads about exponentially, so it is taken as time per survivor (steady over thousands
// of survivors, cut runs included) times the survivors expected per prime (by Hardy and
// Littlewood's count of safe primes and the sieve's surviving share, which the measured mean
// survivors per prime bear out); whole processes give total CPU time over the primes printed.
#include <fcntl.h>
#include <gmpxx.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <numeric>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "CandidateConfirmation.h"
#include "FGInt.h"
#include "FGIntGmp.h"
#include "FGIntStrongPrimality.h"
#include "MersenneSource.h"
#include "Sieve.h"
#include "SieveWalk.h"

extern char** environ;

namespace {

double ThreadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double WallSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double Mean(const std::vector<double>& values) {
    return values.empty() ? 0
                          : std::accumulate(values.begin(), values.end(), 0.0) /
                                static_cast<double>(values.size());
}

// Half the width of the 95% interval of the mean (normal approximation).
double HalfInterval(const std::vector<double>& values) {
    if (values.size() < 2) return 0;
    const double mean = Mean(values);
    double squares = 0;
    for (const double v : values) squares += (v - mean) * (v - mean);
    const double n = static_cast<double>(values.size());
    return 1.96 * std::sqrt(squares / (n - 1) / n);
}

std::string Time(double seconds) {
    char text[32];
    if (seconds < 1e-3)
        std::snprintf(text, sizeof text, "%.1f us", seconds * 1e6);
    else if (seconds < 1)
        std::snprintf(text, sizeof text, "%.3g ms", seconds * 1e3);
    else
        std::snprintf(text, sizeof text, "%.3g s", seconds);
    return text;
}

std::string Fixed(double value, int decimals) {
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

std::vector<int> ParseList(const std::string& list) {
    std::vector<int> values;
    std::size_t at = 0;
    while (at < list.size()) {
        const std::size_t comma = std::min(list.find(',', at), list.size());
        values.push_back(std::stoi(list.substr(at, comma - at)));
        at = comma + 1;
    }
    return values;
}

mpz_class TwoTo(unsigned long bits) {
    mpz_class power;
    mpz_ui_pow_ui(power.get_mpz_t(), 2, bits);
    return power;
}

// The Y of `fgprime --p-bits L` for R = 2, S = 1: 2^(L-1) <= 2Y + 1 < 2^L, Y from 2^(L-2) to
// 2^(L-1) - 1, every start drawn from all of it.
TWalkRange ExactPRange(int l) {
    TWalkRange range;
    range.StartLow = FromMpz(TwoTo(static_cast<unsigned long>(l - 2)));
    range.High = FromMpz(TwoTo(static_cast<unsigned long>(l - 1)) - 1);
    range.StartHigh = range.High;
    return range;
}

TSieveSettings SettingsOf(int l) { return SieveSettingsFor(l - 1, l, 2); }

// One prime's walk, as fgprime's scheduler runs it on one thread: units in order up to the
// first that passes.
struct WalkRecord {
    bool finished = false;  // it reached its prime before the deadline
    double seconds = 0;     // CPU time of the walk, from its first unit to its prime (or the end)
    std::uint64_t tested = 0;
    std::uint64_t pTested = 0;  // P of the Y that passed Fermat's base 2, put to the same test
    std::uint64_t walked = 0;
    std::uint64_t units = 0;
    mpz_class y;
};

WalkRecord RunWalk(const TSieveWalk& walk, std::uint64_t prime, double deadline = 1e300) {
    WalkRecord record;
    const TWalkId id{prime, 0};
    const double start = ThreadSeconds();
    for (std::uint64_t unit = 0;; ++unit) {
        if (WallSeconds() > deadline) {
            record.units = unit;
            record.seconds = ThreadSeconds() - start;
            break;
        }
        const TUnitResult result = walk.TestUnit(id, unit, {});
        record.tested += result.Counts.Tested;
        record.pTested += result.Counts.PTested;
        record.walked += result.Counts.Walked;
        if (result.Verdict == TVerdict::Passed) {
            record.finished = true;
            record.units = unit + 1;
            record.seconds = ThreadSeconds() - start;
            record.y = ToMpz(result.Found.Y);
            break;
        }
    }
    walk.EndWalk(id);
    return record;
}

// task(k) for k < count on `threads` threads, each k once; none started after the deadline.
void OnThreads(int threads, std::size_t count, const std::function<void(std::size_t)>& task,
               double deadline = 1e300) {
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([&] {
            for (std::size_t k = next++; k < count && WallSeconds() < deadline; k = next++) task(k);
        });
    for (std::thread& thread : pool) thread.join();
}

// The product of (1 - 2/q) over the odd primes q below the bound: the share of odd Y that
// survive a sieve of Y and 2Y + 1 (for Y above the bound).
double SurvivingShare(std::uint32_t bound) {
    std::vector<bool> composite(bound, false);
    double share = 1;
    for (std::uint32_t q = 3; q < bound; q += 2) {
        if (composite[q]) continue;
        share *= 1 - 2.0 / q;
        for (std::uint64_t m = std::uint64_t{q} * q; m < bound; m += 2 * q) composite[m] = true;
    }
    return share;
}

// Survivors expected per safe prime: odd Y per safe prime by Hardy and Littlewood's conjecture
// (Y and 2Y + 1 both prime for an odd Y with chance 4 C2 / (ln Y ln P), C2 the twin prime
// constant), times the share that survives the sieve: past 2^26 (deep bounds), by Mertens'
// theorem, the product falls as 1 / (ln bound)^2.
double ExpectedSurvivors(int l, std::uint64_t bound) {
    const double ln2 = std::log(2.0);
    const double lnY = (l - 1.5) * ln2;
    const double lnP = (l - 0.5) * ln2;
    constexpr std::uint32_t kCounted = 1u << 26;
    const double share = bound <= kCounted ? SurvivingShare(static_cast<std::uint32_t>(bound))
                                           : SurvivingShare(kCounted) *
                                                 std::pow(26 * ln2 / std::log(double(bound)), 2);
    return share * lnY * lnP / (4 * 0.6601618158468696);
}

// The odd primes below a bound.
std::vector<std::uint32_t> OddPrimesBelow(std::uint32_t bound) {
    std::vector<bool> composite(bound, false);
    std::vector<std::uint32_t> primes;
    for (std::uint32_t q = 3; q < bound; q += 2) {
        if (composite[q]) continue;
        primes.push_back(q);
        for (std::uint64_t m = std::uint64_t{q} * q; m < bound; m += 2 * q) composite[m] = true;
    }
    return primes;
}

// The search a skilled GMP user would write for a safe prime of exactly L bits: an odd start
// drawn from the range, Y and 2Y + 1 sieved by the odd primes below the bound in segments of
// 2^16 Y, each survivor put to Fermat base 2 of Y, then of P (mpz_powm), and the pair that passes
// both confirmed by mpz_probab_prime_p.
class GmpSafeSearch {
public:
    GmpSafeSearch(int l, std::uint32_t bound) : primes_(OddPrimesBelow(bound)) {
        low_ = TwoTo(static_cast<unsigned long>(l - 2));
        span_ = TwoTo(static_cast<unsigned long>(l - 2));  // starts in [low, low + span)
        high_ = TwoTo(static_cast<unsigned long>(l - 1)) - 1;
    }

    struct Result {
        bool finished = false;
        double seconds = 0;
        std::uint64_t tested = 0;
    };

    // Stops between segments once past the deadline (then not finished).
    Result Search(std::uint64_t seed, double deadline) const {
        Result result;
        const double started = ThreadSeconds();
        gmp_randclass random(gmp_randinit_mt);
        random.seed(seed);
        constexpr std::uint32_t kSegment = 1u << 16;
        const mpz_class two = 2;
        mpz_class y, p, exponent, power;
        for (;;) {
            mpz_class start = low_ + random.get_z_range(span_);
            mpz_setbit(start.get_mpz_t(), 0);
            // Per prime: the next index i (Y = start + 2i) with q | Y and with q | 2Y + 1.
            std::vector<std::uint32_t> nextY(primes_.size()), nextP(primes_.size());
            for (std::size_t k = 0; k < primes_.size(); ++k) {
                const std::uint64_t q = primes_[k];
                const std::uint64_t r = mpz_fdiv_ui(start.get_mpz_t(), q);
                const std::uint64_t half = (q + 1) / 2;  // 1/2 mod q
                nextY[k] = static_cast<std::uint32_t>((q - r) % q * half % q);
                nextP[k] = static_cast<std::uint32_t>(((q - 1) / 2 + q - r) % q * half % q);
            }
            // The walk ends at the range's top (or after 2^30 Y): then a new start.
            const mpz_class room = (high_ - start) / 2 + 1;
            const std::uint64_t limit = room > mpz_class(1ul << 30) ? 1ul << 30 : room.get_ui();
            std::vector<std::uint8_t> struck(kSegment);
            for (std::uint64_t base = 0; base < limit; base += kSegment) {
                if (WallSeconds() > deadline) {
                    result.seconds = ThreadSeconds() - started;
                    return result;
                }
                std::fill(struck.begin(), struck.end(), 0);
                for (std::size_t k = 0; k < primes_.size(); ++k) {
                    const std::uint32_t q = primes_[k];
                    std::uint32_t i = nextY[k];
                    for (; i < kSegment; i += q) struck[i] = 1;
                    nextY[k] = i - kSegment;
                    i = nextP[k];
                    for (; i < kSegment; i += q) struck[i] = 1;
                    nextP[k] = i - kSegment;
                }
                const auto end =
                    static_cast<std::uint32_t>(std::min<std::uint64_t>(kSegment, limit - base));
                for (std::uint32_t i = 0; i < end; ++i) {
                    if (struck[i] != 0) continue;
                    y = start + 2 * mpz_class(static_cast<unsigned long>(base + i));
                    ++result.tested;
                    exponent = y - 1;
                    mpz_powm(power.get_mpz_t(), two.get_mpz_t(), exponent.get_mpz_t(),
                             y.get_mpz_t());
                    if (power != 1) continue;
                    p = 2 * y + 1;
                    exponent = p - 1;
                    mpz_powm(power.get_mpz_t(), two.get_mpz_t(), exponent.get_mpz_t(),
                             p.get_mpz_t());
                    if (power != 1) continue;
                    if (mpz_probab_prime_p(y.get_mpz_t(), 25) == 0 ||
                        mpz_probab_prime_p(p.get_mpz_t(), 25) == 0)
                        continue;
                    result.finished = true;
                    result.seconds = ThreadSeconds() - started;
                    return result;
                }
            }
        }
    }

private:
    std::vector<std::uint32_t> primes_;
    mpz_class low_, span_, high_;
};

// One modular power, median of repetitions, each a batch over a pool of moduli larger than the
// unit's cache of Montgomery constants (four per thread), so that every call pays for its
// modulus's constants as a survivor's test does. The three roads take turns, batch by batch.
struct PowerTimes {
    double powerMod = 0;     // FGIntPowerMod
    double montgomery = 0;   // FGIntMontgomeryPowerMod
    double gmp = 0;          // mpz_powm
    double sameModulus = 0;  // FGIntMontgomeryPowerMod, one modulus (its constants cached)
    double fermat = 0;       // FermatBase2Tests, per number, sixteen at a call
};

struct PowerSamples {
    std::vector<double> powerMod, montgomery, gmp, same, fermat;
    PowerTimes Medians() const {
        return {Median(powerMod), Median(montgomery), Median(gmp), Median(same), Median(fermat)};
    }
};

// One sample of each road (a batch of about 5 ms each) into `samples`.
void SamplePowers(int bits, unsigned long base, std::uint64_t seed, PowerSamples& samples) {
    gmp_randclass random(gmp_randinit_mt);
    random.seed(seed);
    constexpr int kPool = 16;
    std::vector<mpz_class> moduli, exponents;
    std::vector<TFGInt> fgModuli, fgExponents;
    for (int k = 0; k < kPool; ++k) {
        mpz_class m = random.get_z_bits(static_cast<unsigned long>(bits));
        mpz_setbit(m.get_mpz_t(), static_cast<unsigned long>(bits - 1));
        mpz_setbit(m.get_mpz_t(), 0);
        moduli.push_back(m);
        exponents.push_back(m - 1);
        fgModuli.push_back(FromMpz(m));
        fgExponents.push_back(FromMpz(m - 1));
    }
    const mpz_class b(base);
    const TFGInt fgBase = FromMpz(b);
    // About 20 ms a batch.
    const int batch = std::max(kPool, static_cast<int>(kPool * std::pow(512.0 / bits, 3) * 10));
    constexpr int repetitions = 1;
    std::vector<double>& powerMod = samples.powerMod;
    std::vector<double>& montgomery = samples.montgomery;
    std::vector<double>& gmp = samples.gmp;
    std::vector<double>& same = samples.same;
    TFGInt result;
    mpz_class power;
    for (int rep = 0; rep < repetitions; ++rep) {
        double start = ThreadSeconds();
        for (int i = 0; i < batch; ++i)
            FGIntPowerMod(fgBase, fgExponents[i % kPool], fgModuli[i % kPool], result);
        powerMod.push_back((ThreadSeconds() - start) / batch);
        start = ThreadSeconds();
        for (int i = 0; i < batch; ++i)
            FGIntMontgomeryPowerMod(fgBase, fgExponents[i % kPool], fgModuli[i % kPool], result);
        montgomery.push_back((ThreadSeconds() - start) / batch);
        start = ThreadSeconds();
        for (int i = 0; i < batch; ++i)
            mpz_powm(power.get_mpz_t(), b.get_mpz_t(), exponents[i % kPool].get_mpz_t(),
                     moduli[i % kPool].get_mpz_t());
        gmp.push_back((ThreadSeconds() - start) / batch);
        start = ThreadSeconds();
        for (int i = 0; i < batch; ++i)
            FGIntMontgomeryPowerMod(fgBase, fgExponents[0], fgModuli[0], result);
        same.push_back((ThreadSeconds() - start) / batch);
        std::vector<bool> passed;
        start = ThreadSeconds();
        for (int i = 0; i < batch; i += kPool) FermatBase2Tests(fgModuli, passed);
        samples.fermat.push_back((ThreadSeconds() - start) / ((batch + kPool - 1) / kPool * kPool));
    }
}

// What the walk runs on the Y it finds beyond Fermat's base 2 of Y and of P (CPU seconds): five
// Miller-Rabin rounds of Y and P's bases 3 and 5, their powers in one group as the walk forms
// them (fixed bases here), then the confirmation: Y proven or put to Baillie-PSW, P proven by
// Pocklington's theorem.
double SecondsOfOwnChecks(const mpz_class& y) {
    const TFGInt two = FGIntOf(2);
    TCandidate candidate;
    candidate.Y = FromMpz(y);
    FGIntDuplicate(candidate.Y, candidate.YPowerS);
    FGIntProduct(candidate.Y, two, candidate.M);
    candidate.P = FromMpz(2 * y + 1);
    const double start = ThreadSeconds();
    TFGInt d;
    OddPartOfNMinusOne(candidate.Y, d);
    std::vector<TFGInt> moduli(5, candidate.Y), exponents(5, d), powers;
    std::vector<std::int64_t> bases = {3, 5, 7, 11, 13, 3, 5};
    moduli.resize(7, candidate.P);
    exponents.resize(7, candidate.M);
    SmallBasePowers(moduli, bases, exponents, powers);
    bool passed = true;
    for (std::size_t round = 0; round < 5; ++round)
        passed = StrongProbablePrimeFromPower(candidate.Y, powers[round]) && passed;
    TConfirmation confirmation;
    passed = ConfirmCandidate(two, candidate, confirmation) == TVerdict::Passed && passed;
    const double seconds = ThreadSeconds() - start;
    if (!passed) {
        std::cerr << "\na prime of the walks failed its own checks\n";
        std::exit(1);
    }
    return seconds;
}

// Child processes: for each, its CPU time (user + system, from wait4), its wall time, whether it
// ran to its end, and the lines it wrote.
struct ChildRun {
    double cpu = 0;
    double wall = 0;
    bool finished = false;
    int lines = 0;
    std::size_t command = 0;  // which of the commands
};

pid_t Spawn(const std::vector<std::string>& command, const std::string& output) {
    std::vector<char*> argv;
    for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// The lines of a file, which is then removed.
int LinesOf(const std::string& path) {
    FILE* file = std::fopen(path.c_str(), "r");
    if (file == nullptr) return 0;
    int lines = 0;
    for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file)) lines += c == '\n' ? 1 : 0;
    std::fclose(file);
    std::remove(path.c_str());
    return lines;
}

// Copies of the command, `slots` at a time, as many as start within `seconds` of wall time;
// those still running then get SIGTERM (fgprime prints the primes it has found first). Their CPU
// time counts: the time spent on a prime not yet found is part of the time per prime.
std::vector<ChildRun> RunChildren(const std::vector<std::vector<std::string>>& commands, int slots,
                                  double seconds) {
    struct Running {
        double start = 0;
        std::string output;
        std::size_t command = 0;
    };
    if (commands.empty()) return {};
    std::vector<ChildRun> done;
    std::map<pid_t, Running> running;
    const double began = WallSeconds();
    int started = 0;
    bool stopping = false;
    for (;;) {
        // Slot by slot the commands take turns: a free slot starts the one least running.
        while (!stopping && static_cast<int>(running.size()) < slots &&
               WallSeconds() - began < seconds) {
            std::vector<int> counts(commands.size(), 0);
            for (const auto& [child, run] : running) ++counts[run.command];
            const auto command = static_cast<std::size_t>(
                std::min_element(counts.begin(), counts.end()) - counts.begin());
            const std::string output = "/tmp/floorbench-" + std::to_string(getpid()) + "-" +
                                       std::to_string(started++) + ".out";
            const pid_t pid = Spawn(commands[command], output);
            if (pid < 0) return {};
            running[pid] = {WallSeconds(), output, command};
        }
        if (running.empty()) break;
        int status = 0;
        rusage usage{};
        const pid_t pid = wait4(-1, &status, WNOHANG, &usage);
        if (pid == 0) {
            if (!stopping && WallSeconds() - began >= seconds) {
                stopping = true;
                for (const auto& [child, run] : running) kill(child, SIGTERM);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            continue;
        }
        if (pid < 0) break;
        const auto found = running.find(pid);
        if (found == running.end()) continue;
        ChildRun run;
        run.wall = WallSeconds() - found->second.start;
        run.cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                  static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
        run.finished = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        run.lines = LinesOf(found->second.output);
        run.command = found->second.command;
        running.erase(found);
        done.push_back(run);
    }
    return done;
}

// Per size: the walks (finished or cut at the deadline), the GMP search's, the powers, and the
// whole processes of fgprime and openssl.
struct SizeReport {
    int l = 0;
    TSieveSettings settings;
    std::vector<WalkRecord> walks;
    double expectedSurvivors = 0;
    PowerTimes atP, atY;
    double ownChecks = 0;  // median over the primes found
    double fgprimeCpu = 0;
    int fgprimePrimes = 0;
    double opensslCpu = 0;
    int opensslPrimes = 0;
    std::vector<GmpSafeSearch::Result> gmp;
};

// Sums over the runs, finished or not: time per survivor is steady even where survivors per
// prime is not.
struct Totals {
    double seconds = 0;
    double tested = 0;
    int primes = 0;
    std::vector<double> testedPerPrime;  // of the finished runs
};

// Of our walks and of the GMP searches alike: each run has its seconds, survivors tested and
// whether it found its prime.
template <typename Run>
Totals TotalsOf(const std::vector<Run>& runs) {
    Totals totals;
    for (const Run& run : runs) {
        totals.seconds += run.seconds;
        totals.tested += static_cast<double>(run.tested);
        if (!run.finished) continue;
        ++totals.primes;
        totals.testedPerPrime.push_back(static_cast<double>(run.tested));
    }
    return totals;
}

// Seconds of wall time for each of the four in-process and process phases of a size.
double DefaultPhaseSeconds(int l) { return l <= 512 ? 4 : l <= 1024 ? 6 : l <= 2048 ? 10 : 16; }

SizeReport MeasureSize(int l, int threads, const std::string& fgprime, double phaseSeconds) {
    SizeReport report;
    report.l = l;
    report.settings = SettingsOf(l);
    report.expectedSurvivors = ExpectedSurvivors(
        l, report.settings.DeepBound != 0 ? report.settings.DeepBound : report.settings.Bound);
    std::cerr << "P of " << l << " bits, two phases of " << 2 * phaseSeconds << " s on " << threads
              << " threads: walks, GMP searches and powers";

    const MersenneSource source(static_cast<std::uint64_t>(l) * 7919);
    const TSieveWalk walk(FGIntOf(2), FGIntOf(1), ExactPRange(l), report.settings, source);
    const GmpSafeSearch gmpSearch(l, report.settings.Bound);
    // In-process: each thread takes turns, a walk, a GMP search, ..., and now and then one
    // sample of the powers (about a fifth of its time), so that all three meet the same load.
    std::mutex mutex;
    PowerSamples atP, atY;
    const double deadline = WallSeconds() + 2 * phaseSeconds;
    std::atomic<std::uint64_t> next{0};
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([&, t] {
            double work = 0;     // CPU time of searches since the last power sample
            double sample = -1;  // CPU time of the last sample
            for (std::uint64_t k = next++; WallSeconds() < deadline; k = next++) {
                if (sample < 0 || work > 4 * sample) {
                    PowerSamples p, y;
                    const double begun = ThreadSeconds();
                    SamplePowers(l, 2, 11 + k, p);
                    SamplePowers(l - 1, 3, 13 + k, y);
                    sample = ThreadSeconds() - begun;
                    work = 0;
                    const std::lock_guard lock(mutex);
                    for (auto [from, to] : {std::pair{&p, &atP}, std::pair{&y, &atY}}) {
                        to->powerMod.push_back(from->powerMod[0]);
                        to->montgomery.push_back(from->montgomery[0]);
                        to->gmp.push_back(from->gmp[0]);
                        to->same.push_back(from->same[0]);
                        to->fermat.push_back(from->fermat[0]);
                    }
                }
                if ((k + static_cast<std::uint64_t>(t)) % 2 == 0) {
                    const WalkRecord record = RunWalk(walk, k, deadline);
                    work += record.seconds;
                    const std::lock_guard lock(mutex);
                    report.walks.push_back(record);
                } else {
                    const GmpSafeSearch::Result result =
                        gmpSearch.Search(1000003 * l + k, deadline);
                    work += result.seconds;
                    const std::lock_guard lock(mutex);
                    report.gmp.push_back(result);
                }
            }
        });
    for (std::thread& thread : pool) thread.join();
    report.atP = atP.Medians();
    report.atY = atY.Medians();
    for (const WalkRecord& record : report.walks) {
        const mpz_class p = 2 * record.y + 1;
        if (record.finished && (mpz_sizeinbase(p.get_mpz_t(), 2) != static_cast<std::size_t>(l) ||
                                mpz_probab_prime_p(p.get_mpz_t(), 10) == 0)) {
            std::cerr << "\na walk gave a P that is no prime of " << l << " bits\n";
            std::exit(1);
        }
    }
    std::vector<mpz_class> found;
    for (const WalkRecord& record : report.walks)
        if (record.finished && found.size() < 48) found.push_back(record.y);
    std::vector<double> ownChecks(found.size());
    OnThreads(threads, found.size(),
              [&](std::size_t k) { ownChecks[k] = SecondsOfOwnChecks(found[k]); });
    report.ownChecks = Median(ownChecks);

    // Processes: half the slots fgprime (one process a slot, cut at the end), half openssl.
    const bool openssl = std::system("command -v openssl >/dev/null 2>&1") == 0;
    std::vector<std::vector<std::string>> commands;
    if (!fgprime.empty())
        commands.push_back({fgprime, "--p-bits", std::to_string(l), "--count", "100000", "-j", "1",
                            "--format", "json", "--quiet"});
    if (openssl)
        commands.push_back({"openssl", "prime", "-generate", "-safe", "-bits", std::to_string(l)});
    std::cerr << ", processes";
    for (const ChildRun& run : RunChildren(commands, threads, 2 * phaseSeconds)) {
        if (run.command == 0 && !fgprime.empty()) {
            report.fgprimeCpu += run.cpu;
            report.fgprimePrimes += run.lines;
        } else {
            report.opensslCpu += run.cpu;
            report.opensslPrimes += run.finished ? 1 : 0;
        }
    }
    std::cerr << "\n";
    return report;
}

std::string MeanWithInterval(const std::vector<double>& values) {
    if (values.empty()) return "-";
    const double mean = Mean(values);
    const double half = HalfInterval(values);
    return Fixed(mean, 0) + " (" + Fixed(std::max(0.0, mean - half), 0) + "-" +
           Fixed(mean + half, 0) + ")";
}

// Our floor of a prime: the expected survivors, each at FermatBase2Tests' time per number.
double OurFloor(const SizeReport& r) { return r.expectedSurvivors * r.atY.fermat; }

// The walks' time per prime: their time per survivor times the expected survivors.
double PerPrime(const SizeReport& r) {
    const Totals ours = TotalsOf(r.walks);
    return ours.seconds / ours.tested * r.expectedSurvivors;
}

void PrintFloorTables(const std::vector<SizeReport>& reports) {
    std::cout << "### Survivors tested per prime\n\n"
                 "| P bits | bound | primes | survivors per prime: mean (95% interval) | median | "
                 "expected | GMP search: primes, survivors per prime |\n"
                 "|---|---|---|---|---|---|---|\n";
    for (const SizeReport& r : reports) {
        const Totals ours = TotalsOf(r.walks);
        const Totals gmp = TotalsOf(r.gmp);
        std::cout << "| " << r.l << " | 2^" << std::log2(r.settings.Bound);
        if (r.settings.DeepBound != 0)
            std::cout << ", deep 2^" << std::bit_width(r.settings.DeepBound) - 1;
        std::cout << " | " << ours.primes << " | " << MeanWithInterval(ours.testedPerPrime) << " | "
                  << Fixed(Median(ours.testedPerPrime), 0) << " | " << Fixed(r.expectedSurvivors, 0)
                  << " | " << gmp.primes << ", " << MeanWithInterval(gmp.testedPerPrime) << " |\n";
    }
    std::cout << "\n### One modular power (medians; a fresh modulus each call, as a survivor's "
                 "test has)\n\n"
                 "| bits | power | FGIntPowerMod | FGIntMontgomeryPowerMod | same modulus each "
                 "call | mpz_powm | ours / GMP | FermatBase2Tests, per number | ÷ mpz_powm |\n"
                 "|---|---|---|---|---|---|---|---|---|\n";
    for (const SizeReport& r : reports) {
        const auto row = [](int bits, const char* what, const PowerTimes& t) {
            std::cout << "| " << bits << " | " << what << " | " << Time(t.powerMod) << " | "
                      << Time(t.montgomery) << " | " << Time(t.sameModulus) << " | " << Time(t.gmp)
                      << " | " << Fixed(t.powerMod / t.gmp, 2) << " | " << Time(t.fermat) << " | "
                      << Fixed(t.fermat / t.gmp, 2) << " |\n";
        };
        row(r.l, "2^(P-1) mod P", r.atP);
        row(r.l - 1, "3^(Y-1) mod Y", r.atY);
    }
    std::cout << "\n### Time per prime against the floor (CPU time of one thread)\n\n"
                 "| P bits | floor: ours | floor: GMP | walks: per survivor | per prime | ÷ our "
                 "floor | ÷ GMP's floor | fgprime -j 1: primes, per prime | ÷ our floor | ÷ GMP's "
                 "floor | openssl -safe: primes, per prime | ÷ ours | GMP search: per prime | "
                 "÷ ours |\n"
                 "|---|---|---|---|---|---|---|---|---|---|---|---|---|---|\n";
    for (const SizeReport& r : reports) {
        const Totals ours = TotalsOf(r.walks);
        const Totals gmp = TotalsOf(r.gmp);
        const double ourFloor = OurFloor(r);
        const double gmpFloor = r.expectedSurvivors * r.atY.gmp;
        const double perSurvivor = ours.seconds / ours.tested;
        const double perPrime = PerPrime(r);
        const double gmpPerPrime = gmp.seconds / gmp.tested * r.expectedSurvivors;
        std::cout << "| " << r.l << " | " << Time(ourFloor) << " | " << Time(gmpFloor) << " | "
                  << Time(perSurvivor) << " | " << Time(perPrime) << " | "
                  << Fixed(perPrime / ourFloor, 2) << " | " << Fixed(perPrime / gmpFloor, 2)
                  << " | ";
        if (r.fgprimePrimes > 0) {
            const double fg = r.fgprimeCpu / r.fgprimePrimes;
            std::cout << r.fgprimePrimes << ", " << Time(fg) << " | " << Fixed(fg / ourFloor, 2)
                      << " | " << Fixed(fg / gmpFloor, 2) << " | ";
        } else {
            std::cout << "- | - | - | ";
        }
        if (r.opensslPrimes > 0) {
            const double os = r.opensslCpu / r.opensslPrimes;
            std::cout << r.opensslPrimes << ", " << Time(os) << " | " << Fixed(os / perPrime, 1)
                      << " | ";
        } else if (r.opensslCpu > 0) {
            std::cout << "0, > " << Time(r.opensslCpu) << " | - | ";
        } else {
            std::cout << "- | - | ";
        }
        std::cout << Time(gmpPerPrime) << " | " << Fixed(gmpPerPrime / perPrime, 2) << " |\n";
    }
    std::cout << "\n### The least a prime must cost: the floor, P's tests and the prime's own "
                 "checks\n\n"
                 "| P bits | P's tests per prime | time of them | the prime's own checks | "
                 "least: ours | ÷ our floor | per prime ÷ least | fgprime -j 1 ÷ least |\n"
                 "|---|---|---|---|---|---|---|---|\n";
    for (const SizeReport& r : reports) {
        const Totals ours = TotalsOf(r.walks);
        double pTested = 0;
        for (const WalkRecord& record : r.walks) pTested += static_cast<double>(record.pTested);
        const double pPerPrime = pTested / ours.tested * r.expectedSurvivors;
        const double ourFloor = OurFloor(r);
        const double pTime = pPerPrime * r.atP.fermat;
        const double least = ourFloor + pTime + r.ownChecks;
        const double perPrime = PerPrime(r);
        std::cout << "| " << r.l << " | " << Fixed(pPerPrime, 1) << " | " << Time(pTime) << " | "
                  << Time(r.ownChecks) << " | " << Time(least) << " | "
                  << Fixed(least / ourFloor, 2) << " | " << Fixed(perPrime / least, 2) << " | ";
        if (r.fgprimePrimes > 0)
            std::cout << Fixed(r.fgprimeCpu / r.fgprimePrimes / least, 2) << " |\n";
        else
            std::cout << "- |\n";
    }
    std::cout << "\n";
}

// The sieve's bound: for each bound, the same walks (the same starts, so the same primes), their
// survivors and CPU time per prime, and the sieve's own costs.
void MeasureBounds(int l, const std::vector<int>& boundBits, const std::vector<int>& deepBits,
                   double startFor, int threads) {
    std::cerr << "Bounds at " << l << " bits, walks started for " << startFor << " s\n";
    constexpr std::size_t kMostWalks = 10000;
    const TSieveSettings current = SettingsOf(l);
    const MersenneSource source(static_cast<std::uint64_t>(l) * 104729);
    struct Column {
        std::uint32_t bound = 0;
        std::uint64_t deepBound = 0;
        double formSeconds = 0;
        double intervalSeconds = 0;
        double chunkSeconds = 0;
        std::unique_ptr<TSieveWalk> walk;
        std::vector<WalkRecord> walks;
    };
    std::vector<Column> columns;
    gmp_randclass random(gmp_randinit_mt);
    random.seed(static_cast<unsigned long>(l));
    const mpz_class low = TwoTo(static_cast<unsigned long>(l - 2));
    std::vector<std::pair<int, int>> pairs;  // table bound, deep bound (-1: today's)
    for (const int bits : boundBits)
        for (const int deep : deepBits.empty() ? std::vector<int>{-1} : deepBits)
            pairs.emplace_back(bits, deep);
    for (const auto& [bits, deep] : pairs) {
        Column& column = columns.emplace_back();
        column.bound = bits >= 32 ? 0xFFFFFFFFu : 1u << bits;
        TSieveSettings settings = current;
        settings.Bound = column.bound;
        if (deep >= 0) {
            settings.DeepBound = deep == 0 ? 0 : std::uint64_t{1} << deep;
            settings.DeepWindow = std::min(1u << 25, current.ChunkLength * current.Chunks);
        }
        column.deepBound = settings.DeepBound;
        // The table once (three times, the median) and the sieve of a start (five starts).
        std::vector<double> forms, intervals, chunks;
        for (int rep = 0; rep < 3; ++rep) {
            const double start = ThreadSeconds();
            const TSieveForm form(FGIntOf(2), FGIntOf(1), column.bound);
            forms.push_back(ThreadSeconds() - start);
            if (rep > 0) continue;
            std::vector<std::uint32_t> survivors;
            for (int s = 0; s < 5; ++s) {
                mpz_class y = low + random.get_z_range(low);
                mpz_setbit(y.get_mpz_t(), 0);
                const TFGInt fgStart = FromMpz(y);
                const double begun = ThreadSeconds();
                const TSieveInterval interval(form, fgStart);
                intervals.push_back(ThreadSeconds() - begun);
                for (std::uint32_t c = 0; c < 8; ++c) {
                    const double chunkBegun = ThreadSeconds();
                    interval.Survivors(c * settings.ChunkLength, settings.ChunkLength, survivors);
                    chunks.push_back(ThreadSeconds() - chunkBegun);
                }
            }
        }
        column.formSeconds = Median(forms);
        column.intervalSeconds = Median(intervals);
        column.chunkSeconds = Median(chunks);
        column.walk =
            std::make_unique<TSieveWalk>(FGIntOf(2), FGIntOf(1), ExactPRange(l), settings, source);
        column.walks.resize(kMostWalks);
    }
    // Walk k under every bound on one thread, the bounds' order turning with k; walks are
    // started for `seconds`, and each started one is walked to its prime under every bound.
    OnThreads(
        threads, kMostWalks,
        [&](std::size_t k) {
            for (std::size_t c = 0; c < columns.size(); ++c) {
                Column& column = columns[(k + c) % columns.size()];
                column.walks[k] = RunWalk(*column.walk, k);
            }
        },
        WallSeconds() + startFor);
    // Only the walks done under every bound (every started one is).
    std::vector<std::size_t> started;
    for (std::size_t k = 0; k < kMostWalks; ++k)
        if (columns[0].walks[k].finished) started.push_back(k);
    for (Column& column : columns) {
        std::vector<WalkRecord> done;
        for (const std::size_t k : started) done.push_back(column.walks[k]);
        column.walks = std::move(done);
    }
    const auto primes = static_cast<int>(started.size());
    for (std::size_t k = 0; k < static_cast<std::size_t>(primes); ++k)
        for (const Column& column : columns)
            if (column.walks[k].y != columns[0].walks[k].y) {
                std::cerr << "walk " << k << " found another prime under another bound\n";
                std::exit(1);
            }
    const Column* reference = nullptr;
    for (const Column& column : columns)
        if (column.bound == current.Bound && column.deepBound == current.DeepBound)
            reference = &column;
    const auto total = [](const Column& column, auto field) {
        double sum = 0;
        for (const WalkRecord& w : column.walks) sum += field(w);
        return sum;
    };
    const auto tested = [](const WalkRecord& w) { return static_cast<double>(w.tested); };
    const auto seconds = [](const WalkRecord& w) { return w.seconds; };
    const auto units = [](const WalkRecord& w) { return static_cast<double>(w.units); };
    std::cout << "### Sieve bound at " << l << " bits (" << primes
              << " walks, each under every bound; chunks of " << current.ChunkLength
              << " Y; today's bound 2^" << std::log2(current.Bound) << ", deep "
              << (current.DeepBound == 0
                      ? "none"
                      : "2^" + std::to_string(std::bit_width(current.DeepBound) - 1))
              << ")\n\n"
              << "| bound | survivors per prime | expected | time per prime | table once | one "
                 "prime + table | sieve of a start | sieve of a chunk | sieve per prime | "
                 "survivors / today's | time / today's |\n"
                 "|---|---|---|---|---|---|---|---|---|---|---|\n";
    const double n = primes;
    for (const Column& column : columns) {
        const double perPrime = total(column, seconds) / n;
        const double sievePerPrime =
            column.intervalSeconds + column.chunkSeconds * total(column, units) / n;
        std::cout << "| 2^" << std::log2(column.bound);
        if (column.deepBound != 0) std::cout << ", deep 2^" << std::bit_width(column.deepBound) - 1;
        std::cout << " | " << Fixed(total(column, tested) / n, 0) << " | "
                  << Fixed(ExpectedSurvivors(
                               l, column.deepBound != 0 ? column.deepBound : column.bound),
                           0)
                  << " | " << Time(perPrime) << " | " << Time(column.formSeconds) << " | "
                  << Time(perPrime + column.formSeconds) << " | " << Time(column.intervalSeconds)
                  << " | " << Time(column.chunkSeconds) << " | " << Time(sievePerPrime) << " | ";
        if (reference != nullptr)
            std::cout << Fixed(total(column, tested) / total(*reference, tested), 3) << " | "
                      << Fixed(total(column, seconds) / total(*reference, seconds), 3) << " |\n";
        else
            std::cout << "- | - |\n";
    }
    std::cout << "\n";
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<int> sizes{512, 1024, 2048, 3072};
    std::vector<int> boundSizes{512, 1024, 2048};
    std::vector<int> bounds{16, 18, 20, 22, 24, 26};
    std::vector<int> deepBounds;  // none: today's
    double phaseSeconds = 0;      // 0: a default per size
    double boundSeconds = 0;      // 0: a default per size
    int threads = 6;
    std::string fgprime;
    bool floor = true, bound = true;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const auto value = [&a](const char* name) {
            const std::string prefix = std::string(name) + "=";
            return a.rfind(prefix, 0) == 0 ? a.substr(prefix.size()) : std::string();
        };
        if (!value("--sizes").empty())
            sizes = ParseList(value("--sizes"));
        else if (!value("--seconds").empty())
            phaseSeconds = std::stod(value("--seconds"));
        else if (!value("--threads").empty())
            threads = std::max(1, std::stoi(value("--threads")));
        else if (!value("--fgprime").empty())
            fgprime = value("--fgprime");
        else if (!value("--bound-sizes").empty())
            boundSizes = ParseList(value("--bound-sizes"));
        else if (!value("--bounds").empty())
            bounds = ParseList(value("--bounds"));
        else if (!value("--deep-bounds").empty())
            deepBounds = ParseList(value("--deep-bounds"));
        else if (!value("--bound-seconds").empty())
            boundSeconds = std::stod(value("--bound-seconds"));
        else if (a == "--skip-floor")
            floor = false;
        else if (a == "--skip-bounds")
            bound = false;
        else {
            std::cerr << "usage: FloorBench [--sizes=512,1024,2048,3072] [--seconds=S] "
                         "[--threads=T] [--fgprime=PATH] "
                         "[--bound-sizes=512,1024,2048] [--bounds=16,18,20,22,24,26] "
                         "[--bound-seconds=S] [--deep-bounds=0,28,30,32] [--skip-floor] "
                         "[--skip-bounds]\n";
            return 2;
        }
    }
    const double began = WallSeconds();
    {
        FILE* load = std::fopen("/proc/loadavg", "r");
        char text[64] = {};
        if (load != nullptr && std::fgets(text, sizeof text, load) != nullptr)
            std::cout << "Load at the start: " << text << "\n";
        if (load != nullptr) std::fclose(load);
    }
    if (floor) {
        std::vector<SizeReport> reports;
        for (const int l : sizes)
            reports.push_back(MeasureSize(
                l, threads, fgprime, phaseSeconds > 0 ? phaseSeconds : DefaultPhaseSeconds(l)));
        PrintFloorTables(reports);
    }
    if (bound)
        for (const int l : boundSizes)
            MeasureBounds(l, bounds, deepBounds,
                          boundSeconds > 0 ? boundSeconds
                          : l <= 512       ? 10
                          : l <= 1024      ? 15
                                           : 20,
                          threads);
    std::cout << "Run time " << Fixed(WallSeconds() - began, 0) << " s\n";
    return 0;
}
