/*
 * Checks ConfirmCandidate on candidates P = R * Y^S + 1 that are built and judged with GMP. Each
 * test makes a Candidate of R, Y and S; Confirm works out the powers and products, converts them
 * and returns the verdict together with the details of the confirmation. The tests cover the three
 * ways out: primes that pass, with the kind of proof their shape allows; composites that are
 * turned down by a particular check; and runs that are stopped midway. Which check applies to P
 * turns on whether Y^S is larger than R, and Y's test on whether Y is below 2^64.
 */
#include <cstdint>

#include "CandidateConfirmation.h"
#include "FGIntTesting.h"

namespace {

mpz_class Power(const mpz_class& y, unsigned long s) {
    mpz_class result;
    mpz_pow_ui(result.get_mpz_t(), y.get_mpz_t(), s);
    return result;
}

// GMP answers 0 for a composite, 1 for a probable prime and 2 for a certain one, so both nonzero
// answers count as prime.
bool IsPrime(const mpz_class& n) { return mpz_probab_prime_p(n.get_mpz_t(), 30) != 0; }

// Asks for a^(p - 1) = 1 (mod p) for each base. A base that shares a factor with p can never give
// 1, so a Carmichael number passes only if its prime factors do not divide the bases, as with 1729
// = 7 * 13 * 19.
bool PassesFermatBases2To6(const mpz_class& p) {
    for (long a = 2; a <= 6; ++a) {
        mpz_class z;
        mpz_powm(z.get_mpz_t(), mpz_class(a).get_mpz_t(), mpz_class(p - 1).get_mpz_t(),
                 p.get_mpz_t());
        if (z != 1) return false;
    }
    return true;
}

struct Candidate {
    mpz_class r, y;
    unsigned long s;
};

// The candidate of the first prime Y from `start` for which P = R*Y^S + 1 is prime, with R
// given as a function of Y^S.
template <typename RFor>
Candidate FirstPrimeCandidate(const mpz_class& start, unsigned long s, RFor rFor) {
    // mpz_nextprime goes strictly upwards, so `start` itself is never tried. Nothing bounds the
    // search: rFor must give even values for odd Y^S, or R * Y^S + 1 would be even each time and
    // the loop would not end.
    for (mpz_class y = start;;) {
        mpz_nextprime(y.get_mpz_t(), y.get_mpz_t());
        const mpz_class ys = Power(y, s);
        const mpz_class r = rFor(ys);
        if (IsPrime(r * ys + 1)) return {r, y, s};
    }
}

struct Outcome {
    TVerdict verdict = TVerdict::Stopped;
    TConfirmation confirmation;
};

Outcome Confirm(const Candidate& c, const TStopCheck& stop = {}) {
    const mpz_class ys = Power(c.y, c.s);
    // Filled by position: Y, Y^S, R * Y^S, then P, all from the same R, Y and S so that they agree
    // with each other.
    const TCandidate candidate{FromMpz(c.y), FromMpz(ys), FromMpz(c.r * ys), FromMpz(c.r * ys + 1)};
    Outcome outcome;
    outcome.verdict = ConfirmCandidate(FromMpz(c.r), candidate, outcome.confirmation, stop);
    return outcome;
}

TEST(ConfirmCandidate, PrimesGetTheProofOrTestTheirShapeAllows) {
    const mpz_class two64 = mpz_class(1) << 64;
    const auto two = [](const mpz_class&) { return mpz_class(2); };
    // These two straddle the limit of the proof: R = Y^S - 1 is still below Y^S, R = Y^S + 1 is
    // not. Both are even, since Y^S is odd.
    const auto justBelow = [](const mpz_class& ys) { return mpz_class(ys - 1); };
    const auto justAbove = [](const mpz_class& ys) { return mpz_class(ys + 1); };
    const auto large = [](const mpz_class&) { return mpz_class((mpz_class(1) << 300) + 2); };
    const struct {
        const char* name;
        Candidate candidate;
        TYTest yTest;
        TPProof pProof;
    } cases[] = {
        {"a safe prime of 62 bits", FirstPrimeCandidate(mpz_class(1) << 60, 1, two),
         TYTest::ProvenBelow2To64, TPProof::Pocklington},
        {"a safe prime with Y just below 2^64", FirstPrimeCandidate(two64 - (1 << 20), 1, two),
         TYTest::ProvenBelow2To64, TPProof::Pocklington},
        {"a safe prime with Y just above 2^64", FirstPrimeCandidate(two64, 1, two),
         TYTest::BailliePSW, TPProof::Pocklington},
        {"a safe prime of 400 bits", FirstPrimeCandidate(mpz_class(1) << 398, 1, two),
         TYTest::BailliePSW, TPProof::Pocklington},
        {"S = 3 and R = 2", FirstPrimeCandidate(mpz_class(1) << 100, 3, two), TYTest::BailliePSW,
         TPProof::Pocklington},
        {"R = Y^S - 1, just below Y^S", FirstPrimeCandidate(10007, 1, justBelow),
         TYTest::ProvenBelow2To64, TPProof::Pocklington},
        {"R = Y^S + 1, no longer below it", FirstPrimeCandidate(10007, 1, justAbove),
         TYTest::ProvenBelow2To64, TPProof::None},
        {"R of 301 bits over a 100-bit Y", FirstPrimeCandidate(mpz_class(1) << 99, 1, large),
         TYTest::BailliePSW, TPProof::None},
        {"R = Y^S = 16 over Y = 2: P = 257, Y^S = sqrt(P - 1) is too small for the proof",
         {16, 2, 4},
         TYTest::ProvenBelow2To64,
         TPProof::None},
    };
    for (const auto& c : cases) {
        // The search may step past 2^64; say so rather than test the wrong row.
        ASSERT_EQ(c.candidate.y < two64, c.yTest == TYTest::ProvenBelow2To64) << c.name;
        const Outcome outcome = Confirm(c.candidate);
        EXPECT_EQ(outcome.verdict, TVerdict::Passed) << c.name;
        EXPECT_EQ(outcome.confirmation.Failure, TConfirmationFailure::None) << c.name;
        EXPECT_EQ(outcome.confirmation.YTest, c.yTest) << c.name;
        EXPECT_EQ(outcome.confirmation.PProof, c.pProof) << c.name;
        // A witness is reported exactly when P was proven; zero stands for none.
        EXPECT_EQ(outcome.confirmation.Witness != 0, c.pProof == TPProof::Pocklington) << c.name;
    }
}

// Composites P of the form that pass every Fermat base 2 .. 6, and a composite Y: each check
// must turn its candidate down. Chernick's Carmichael numbers (6k + 1)(12k + 1)(18k + 1) are
// 36k * Y + 1 with Y = 36k^2 + 11k + 1 prime for these k; 1729 = 7 * 13 * 19 is 64 * 3^3 + 1.
TEST(ConfirmCandidate, RejectsCompositesThatPassTheFermatBases) {
    // R is the exact quotient (P - 1) / Y^S, so Y^S must divide P - 1. For k = 56, Y = 113513
    // leaves R = 36 * 56 = 2016, below Y, and P goes to the proof; Y^S = 9 leaves a far larger R,
    // and P goes to the probable prime test.
    const auto chernick = [](long kValue, const mpz_class& y, unsigned long s) {
        // Made a big integer before multiplying, as the product for k = 8589943050 does not fit 64
        // bits.
        const mpz_class k = kValue;
        const mpz_class p = (6 * k + 1) * (12 * k + 1) * (18 * k + 1);
        return Candidate{(p - 1) / Power(y, s), y, s};
    };
    const auto chernickY = [](long kValue) {
        const mpz_class k = kValue;
        return mpz_class(36 * k * k + 11 * k + 1);
    };
    // Y with the first even R that makes P prime. (chernick(k, 1, 1).r + 1 is the number itself.)
    const auto withPrimeP = [](const mpz_class& y) {
        // Steps through even values only: y is odd, so an odd R would make P even.
        mpz_class r = 2;
        while (!IsPrime(r * y + 1)) r += 2;
        return Candidate{r, y, 1};
    };
    const struct {
        const char* name;
        Candidate candidate;
        TConfirmationFailure failure;
    } cases[] = {
        {"Chernick k = 56, Y^S > R", chernick(56, chernickY(56), 1),
         TConfirmationFailure::Pocklington},
        {"Chernick k = 1280, Y^S > R", chernick(1280, chernickY(1280), 1),
         TConfirmationFailure::Pocklington},
        {"Chernick k = 8589943050, Y above 2^64", chernick(8589943050, chernickY(8589943050), 1),
         TConfirmationFailure::Pocklington},
        {"Chernick k = 56 over Y = 3, S = 2: Y^S <= R", chernick(56, 3, 2),
         TConfirmationFailure::PBailliePSW},
        {"1729 = 64 * 3^3 + 1", {64, 3, 3}, TConfirmationFailure::PBailliePSW},
        {"Y = 561, a Carmichael number, with 2Y + 1 = 1123 prime",
         {2, 561, 1},
         TConfirmationFailure::YTest},
        {"Y = 3825123056546413051, a strong pseudoprime to the bases 2 .. 31",
         {2, mpz_class("3825123056546413051"), 1},
         TConfirmationFailure::YTest},
        {"Y above 2^64, Chernick's Carmichael number of k = 8589943050, and P prime",
         withPrimeP(chernick(8589943050, 1, 1).r + 1), TConfirmationFailure::YTest},
    };
    for (const auto& c : cases) {
        const mpz_class p = c.candidate.r * Power(c.candidate.y, c.candidate.s) + 1;
        // Confirms the row's premise first. Where Y's test should refuse, Y is composite;
        // elsewhere Y is prime and P is a composite that passes the Fermat bases, so the refusal
        // has to come from the check on P.
        if (c.failure == TConfirmationFailure::YTest) {
            ASSERT_FALSE(IsPrime(c.candidate.y)) << c.name;
        } else {
            ASSERT_TRUE(IsPrime(c.candidate.y)) << c.name;
            ASSERT_FALSE(IsPrime(p)) << c.name;
            ASSERT_TRUE(PassesFermatBases2To6(p)) << c.name;
        }
        const Outcome outcome = Confirm(c.candidate);
        EXPECT_EQ(outcome.verdict, TVerdict::Rejected) << c.name;
        EXPECT_EQ(outcome.confirmation.Failure, c.failure) << c.name;
        EXPECT_EQ(outcome.confirmation.Witness, 0) << c.name;
    }
}

// A stop check that says yes at its k-th question ends the confirmation there, whichever check
// is running; one that never says yes changes nothing.
TEST(ConfirmCandidate, StopsWhenTheStopCheckSaysSo) {
    const auto two = [](const mpz_class&) { return mpz_class(2); };
    const auto large = [](const mpz_class&) { return mpz_class((mpz_class(1) << 640) + 2); };
    // R = 2 is far below Y, so this candidate takes the proof; the next has R above 2^640 over a Y
    // of about 100 bits and takes the test on P instead.
    const Candidate proof = FirstPrimeCandidate(mpz_class(1) << 600, 1, two);
    const Candidate test = FirstPrimeCandidate(mpz_class(1) << 100, 1, large);
    for (const Candidate* c : {&proof, &test}) {
        int questions = 0;
        // The count only rises from 0, so the answer is never yes; this run counts how many
        // questions a full confirmation asks.
        EXPECT_EQ(Confirm(*c, [&questions] { return ++questions < 0; }).verdict, TVerdict::Passed);
        ASSERT_GE(questions, 4) << "every 64 steps of Y's and P's Lucas chains";
        // Stops at each of those questions in turn, the last included, which relies on every run
        // asking the same questions.
        for (int k = 1; k <= questions; ++k) {
            int asked = 0;
            EXPECT_EQ(Confirm(*c, [&asked, k] { return ++asked == k; }).verdict, TVerdict::Stopped)
                << "stopped at question " << k;
            // After the yes no further question may come, so the stop took effect at once.
            EXPECT_EQ(asked, k);
        }
    }
}

}  // namespace
