/*
 * Binds the GMP checks, the limb engine's kernel choice and a seeded random engine to GoogleTest.
 * A check's fault text becomes the assertion message, and an empty one means success. Deadline
 * guards form a linked stack whose head is shared with a detached watchdog thread, so both sides
 * touch it under one mutex. The kernel fixture sets a limit before each case it does not skip and
 * lifts it afterwards. Operands depend on the seed and on the order of draws, so an added or
 * removed draw changes the values that follow.
 */
#include "FGIntTesting.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <thread>

#include "FGIntPrimeGeneration.h"
#include "limbs/FGIntKernelSets.h"

namespace {

::testing::AssertionResult AsAssertion(const CheckResult& check) {
    if (check) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << check.fault;
}

}  // namespace

::testing::AssertionResult IsNormalForm(const TFGInt& value) {
    return AsAssertion(CheckNormalForm(value));
}

::testing::AssertionResult HoldsValue(const TFGInt& actual, const mpz_class& expected,
                                      TFGIntSign zeroSign) {
    return AsAssertion(CheckValue(actual, expected, zeroSign));
}

std::uint64_t TestSeed(std::uint64_t fixedDefault) {
    std::uint64_t seed = fixedDefault;
    // Parsed as decimal; text that does not start with a number gives seed 0, not the default.
    if (const char* text = std::getenv("FGINT_TEST_SEED")) seed = std::strtoull(text, nullptr, 10);
    std::cout << "[ seed     ] " << seed << " (set FGINT_TEST_SEED to replay another)\n";
    return seed;
}

mpz_class Power2(unsigned long bits) {
    mpz_class power;
    mpz_ui_pow_ui(power.get_mpz_t(), 2, bits);
    return power;
}

mpz_class GmpPowerMod(const mpz_class& base, const mpz_class& exponent, const mpz_class& modulus) {
    mpz_class result;
    // mpz_powm takes a negative exponent as a power of the inverse, which need not exist, so the
    // magnitude is passed. The modulus must not be zero.
    const mpz_class e = abs(exponent), m = abs(modulus);
    mpz_powm(result.get_mpz_t(), base.get_mpz_t(), e.get_mpz_t(), m.get_mpz_t());
    return result;
}

mpz_class RandomLimbValue(std::mt19937_64& engine, int limbs) {
    mpz_class x;
    // Gives 1 to limbs, which must be positive. A leading limb may be drawn as zero, so the value
    // can be shorter than count limbs.
    const auto count = static_cast<int>(engine() % static_cast<std::uint64_t>(limbs)) + 1;
    for (int i = 0; i < count; ++i) {
        x <<= 64;
        x += mpz_class(engine());
    }
    return x;
}

namespace {

std::mutex deadlineMutex;
Deadline* innermostDeadline = nullptr;  // guarded by deadlineMutex

}  // namespace

// The watchdog: one thread for the process, started by the first guard, looking ten times a
// second.
void WatchDeadlines() {
    for (;;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        // Held through the report as well: a guard's destructor needs the same mutex, so what_
        // stays alive while it is printed.
        const std::lock_guard<std::mutex> lock(deadlineMutex);
        const Deadline* deadline = innermostDeadline;
        if (deadline == nullptr || std::chrono::steady_clock::now() < deadline->end_) continue;
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        std::cout << std::flush;
        std::printf("\nFailure in %s.%s: %s did not end within %g s (an endless loop?)\n",
                    test != nullptr ? test->test_suite_name() : "?",
                    test != nullptr ? test->name() : "?", deadline->what_.c_str(),
                    deadline->seconds_);
        std::fflush(stdout);
        // Skips destructors and exit handlers, which the stuck thread could block, and flushes no
        // streams; hence the explicit flushes above.
        std::_Exit(1);
    }
}

Deadline::Deadline(double seconds, std::string what)
    : end_(std::chrono::steady_clock::now() +
           std::chrono::duration_cast<std::chrono::steady_clock::duration>(
               std::chrono::duration<double>(seconds))),
      what_(std::move(what)),
      seconds_(seconds) {
    // A static local's initialiser runs once even when threads race, so later guards start no
    // second watchdog.
    static const bool started = [] {
        std::thread(WatchDeadlines).detach();
        return true;
    }();
    (void)started;
    // Published last, with every member set, since the watchdog may read the guard as soon as the
    // mutex is free.
    const std::lock_guard<std::mutex> lock(deadlineMutex);
    outer_ = innermostDeadline;
    innermostDeadline = this;
}

// Guards must end in reverse order of creation. An outer guard keeps its own end time, so if that
// passed while an inner one lived, the next look reports it.
Deadline::~Deadline() {
    const std::lock_guard<std::mutex> lock(deadlineMutex);
    innermostDeadline = outer_;
}

::testing::AssertionResult NextProbablePrimeWithin(TFGInt& x, int tests) {
    // Copied because x is handed over to be changed, and the message needs the starting value.
    const TFGInt start = x;
    int asked = 0;
    // With tests = 3 the callback answers false three times and true on the fourth call.
    if (NextProbablePrime(x, [&asked, tests] { return ++asked > tests; }))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "no probable prime above " << Describe(start)
                                         << " within " << tests << " Miller-Rabin tests";
}

void KernelSetTest::SetUp() {
    using fgint_limbs::KernelSet;
    const KernelSet process = fgint_limbs::ProcessKernelSet();
    if (GetParam() == Kernels::Processor && process == KernelSet::Portable) {
        GTEST_SKIP() << (fgint_limbs::AdxKernelsAvailable()
                             ? "FGINT_KERNELS=portable: this process runs the portable kernels only"
                             : "this processor has no BMI2/ADX (mulx/adcx/adox): its kernel set is "
                               "the portable one");
    }
    // The Adx case runs only where the process's set is Ifma; elsewhere it would repeat the
    // Processor or the Portable case.
    if (GetParam() == Kernels::Adx && process != KernelSet::Ifma) {
        GTEST_SKIP() << (process == KernelSet::Adx
                             ? "the process's set is the mulx/adcx/adox one: the Processor case "
                               "runs it"
                             : "this process runs the portable kernels only");
    }
    // The value is an upper limit: Ifma leaves a process whose own set is Adx on Adx.
    fgint_limbs::LimitKernelsForTesting(GetParam() == Kernels::Portable ? KernelSet::Portable
                                        : GetParam() == Kernels::Adx    ? KernelSet::Adx
                                                                        : KernelSet::Ifma);
}

// GoogleTest calls this after a skipped SetUp too, where it does no harm.
void KernelSetTest::TearDown() {
    fgint_limbs::LimitKernelsForTesting(fgint_limbs::KernelSet::Ifma);
}

std::string KernelSetName(const ::testing::TestParamInfo<Kernels>& info) {
    return info.param == Kernels::Portable ? "Portable"
           : info.param == Kernels::Adx    ? "Adx"
                                           : "Processor";
}

// Needs digitCount >= 1, as the patterns write Digits[1] and the top digit.
TFGInt OperandSource::NextWithDigits(int digitCount, bool allowNegative) {
    std::uniform_int_distribution<std::int64_t> anyDigit(0, kDigitMask);
    std::uniform_int_distribution<int> pattern(0, 3);
    TFGInt value;
    value.Digits.assign(static_cast<std::size_t>(digitCount) + 1, 0);
    value.Digits[0] = digitCount;
    switch (pattern(engine_)) {
    case 0:  // uniformly random digits
        for (int i = 1; i <= digitCount; ++i) value.Digits[i] = anyDigit(engine_);
        break;
    case 1: {  // runs of zeros and of all-ones digits
        // The run value flips with chance 1/4 at each digit, and one digit in eight is random
        // instead.
        std::int64_t run = 0;
        for (int i = 1; i <= digitCount; ++i) {
            if (engine_() % 4 == 0) run = (run == 0) ? kDigitMask : 0;
            value.Digits[i] = (engine_() % 8 == 0) ? anyDigit(engine_) : run;
        }
        break;
    }
    case 2:  // every digit 2^31 - 1
        for (int i = 1; i <= digitCount; ++i) value.Digits[i] = kDigitMask;
        break;
    default:  // a small top digit over zeros and a random low digit
        value.Digits[1] = anyDigit(engine_);
        // With a single digit this overwrites the random low digit.
        value.Digits[digitCount] = std::int64_t{1} << (engine_() % 31);
        break;
    }
    // Normal form needs a non-zero top digit. The remainder is at most 2^31 - 2, so the result
    // lies in 1 .. 2^31 - 1; a draw of 2^31 - 1 gives 1.
    if (value.Digits[digitCount] == 0)
        value.Digits[digitCount] = 1 + anyDigit(engine_) % kDigitMask;
    if (digitCount == 1 && engine_() % 16 == 0) value.Digits[1] = 0;  // zero now and then
    // Drawn without regard to the value, so a zero can come out negative. With allowNegative false
    // no draw is spent here.
    value.Signum = (allowNegative && engine_() % 2 == 0) ? fsNegative : fsPositive;
    return value;
}

TFGInt OperandSource::Next(int maxDigits, bool allowNegative) {
    std::uniform_int_distribution<int> count(1, maxDigits);
    return NextWithDigits(count(engine_), allowNegative);
}
