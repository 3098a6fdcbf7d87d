// Shared test support for GoogleTest: the checks of FGIntGmp.h as assertions, the seed of a
// randomised test, and random operands for the differential tests against GMP.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <random>
#include <string>

#include "FGInt.h"
#include "FGIntGmp.h"

// Success when the value is in normal form (count, digit range, top digit, array length).
::testing::AssertionResult IsNormalForm(const TFGInt& value);

// Success when actual is in normal form, has the value expected and a sign that agrees with it;
// a zero result must carry zeroSign.
::testing::AssertionResult HoldsValue(const TFGInt& actual, const mpz_class& expected,
                                      TFGIntSign zeroSign = fsPositive);

// The seed of a randomised test: FGINT_TEST_SEED from the environment, or the fixed default.
// The seed is printed so that a failure can be replayed.
std::uint64_t TestSeed(std::uint64_t fixedDefault = 20261222);

// 2^bits, for building operands and moduli of a given length.
mpz_class Power2(unsigned long bits);
// base^|exponent| mod |modulus| by GMP, in [0, |modulus|): the oracle of the modular powers.
mpz_class GmpPowerMod(const mpz_class& base, const mpz_class& exponent, const mpz_class& modulus);
// A random value of 1 to `limbs` 64-bit limbs, each limb drawn whole.
mpz_class RandomLimbValue(std::mt19937_64& engine, int limbs);

// NextProbablePrime(x) with at most `tests` Miller-Rabin tests: a fault that makes every test
// fail (a broken square, say) then ends in this failure, not in an endless search.
::testing::AssertionResult NextProbablePrimeWithin(TFGInt& x, int tests);

// A bound on what a fault could make endless (a search that finds nothing, a loop that makes no
// progress): while the guard lives, a watchdog waits `seconds` for it; when they pass, the test
// fails with `what` and the process ends at once, since the stuck work cannot be stopped (CTest
// would wait for its own timeout and say only that). Generous bounds only: this is no timing.
// Guards nest; the innermost one counts.
class Deadline {
public:
    Deadline(double seconds, std::string what);
    ~Deadline();
    Deadline(const Deadline&) = delete;
    Deadline& operator=(const Deadline&) = delete;

private:
    Deadline* outer_;
    std::chrono::steady_clock::time_point end_;
    std::string what_;
    double seconds_;
    friend void WatchDeadlines();
};

// Success when the call throws Error with a message that names `operation`, the function at
// fault; another exception passes through and fails the test.
template <typename Error>
::testing::AssertionResult ThrowsNaming(const std::function<void()>& call,
                                        const std::string& operation) {
    try {
        call();
    } catch (const Error& error) {
        if (std::string(error.what()).find(operation) != std::string::npos)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "the message \"" << error.what() << "\" does not name " << operation;
    }
    return ::testing::AssertionFailure() << "no error from " << operation;
}

// Tests that hold both kernel sets of the limb engine to the same results: a fixture derived from
// KernelSetTest, instantiated with FGINT_KERNEL_SETS(Fixture), runs each case as .../Processor on
// the set the process chooses (the AVX-512 IFMA kernels for long moduli and mulx/adcx/adox for
// the rest, where the processor has them), as .../Adx on the mulx/adcx/adox set alone and as
// .../Portable on the portable set. A case that would only repeat another on this process is
// skipped with the reason.
enum class Kernels { Processor, Adx, Portable };

class KernelSetTest : public ::testing::TestWithParam<Kernels> {
protected:
    void SetUp() override;
    void TearDown() override;
};

std::string KernelSetName(const ::testing::TestParamInfo<Kernels>& info);

#define FGINT_KERNEL_SETS(Fixture) \
    INSTANTIATE_TEST_SUITE_P(      \
        KernelSets, Fixture,       \
        ::testing::Values(Kernels::Processor, Kernels::Adx, Kernels::Portable), KernelSetName)

// Random operands for differential tests: digits drawn at random, or in runs of 0 and of
// 2^31 - 1, or a lone top bit over zeros; counts from 1 to maxDigits; negative when allowed.
class OperandSource {
public:
    explicit OperandSource(std::uint64_t seed) : engine_(seed) {}
    TFGInt Next(int maxDigits, bool allowNegative = true);
    TFGInt NextWithDigits(int digitCount, bool allowNegative = true);
    std::mt19937_64& Engine() { return engine_; }

private:
    std::mt19937_64 engine_;
};
