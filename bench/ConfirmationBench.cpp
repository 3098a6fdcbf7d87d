// What the checks after the Fermat bases cost, beside the Fermat bases of the same candidate.
// Each found prime pays them once: Y's test (Baillie-PSW above 2^64) and Pocklington's proof of
// P = R*Y + 1, or Baillie-PSW of P when R is as large as Y.
//
//     Confirm/<step>/<bits of P>
//
// Fermat: the five bases 2..6; YTest: Baillie-PSW of Y; Pocklington: the witness search for P;
// Confirm: ConfirmCandidate, all of Y's and P's checks; PTest: Baillie-PSW of a P = R*Y + 1 with
// an R of three quarters of P's bits, where no proof applies (ConfirmCandidate then runs YTest
// and PTest).
#include <benchmark/benchmark.h>
#include <gmpxx.h>

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "BenchOperands.h"
#include "CandidateConfirmation.h"
#include "FGInt.h"
#include "FGIntStrongPrimality.h"
#include "GenerationRoad.h"
#include "PocklingtonProof.h"

namespace {

constexpr unsigned long kSeed = 20261222;
const std::vector<std::int64_t> kBits{512, 1024, 2048};

struct Prime {
    TFGInt r;
    TCandidate candidate;
};

// A prime P = R*Y + 1 of about `bits` bits: a random prime Y, and the least even R from a random
// start that makes P prime. Y of bits - 1 bits leaves R small, and the checks do the work of a
// safe prime's; Y of a quarter of the bits leaves R larger than Y.
const Prime& PrimeOfTheForm(std::int64_t bits, bool largeR) {
    static std::map<std::pair<std::int64_t, bool>, Prime> primes;
    const auto found = primes.find({bits, largeR});
    if (found != primes.end()) return found->second;
    const auto n = static_cast<unsigned long>(bits);
    const unsigned long yBits = largeR ? n / 4 : n - 1;
    RandomValues random(kSeed + n + yBits);
    mpz_class y = random.OfBits(yBits);
    mpz_nextprime(y.get_mpz_t(), y.get_mpz_t());
    mpz_class r = largeR ? random.EvenOfBits(n - yBits) : mpz_class(2);
    while (mpz_probab_prime_p(mpz_class(r * y + 1).get_mpz_t(), 25) == 0) r += 2;
    const Prime prime{FromMpz(r), {FromMpz(y), FromMpz(y), FromMpz(r * y), FromMpz(r * y + 1)}};
    return primes.emplace(std::make_pair(bits, largeR), prime).first->second;
}

void Fermat(benchmark::State& state) {
    const Prime& p = PrimeOfTheForm(state.range(0), false);
    for (auto _ : state)
        if (FermatVerdict(p.candidate) != TVerdict::Passed) state.SkipWithError("not passed");
}

void YTest(benchmark::State& state) {
    const Prime& p = PrimeOfTheForm(state.range(0), false);
    bool ok = false;
    for (auto _ : state) BailliePSWTest(p.candidate.Y, ok);
    if (!ok) state.SkipWithError("Y rejected");
}

void Pocklington(benchmark::State& state) {
    const Prime& p = PrimeOfTheForm(state.range(0), false);
    TPocklingtonOutcome outcome = TPocklingtonOutcome::NoWitness;
    std::int64_t witness = 0;
    for (auto _ : state) PocklingtonTest(p.candidate.P, p.candidate.Y, outcome, witness);
    if (outcome != TPocklingtonOutcome::Proven) state.SkipWithError("no proof");
}

void Confirm(benchmark::State& state) {
    const Prime& p = PrimeOfTheForm(state.range(0), false);
    TConfirmation confirmation;
    for (auto _ : state)
        if (ConfirmCandidate(p.r, p.candidate, confirmation) != TVerdict::Passed)
            state.SkipWithError("rejected");
}

void PTest(benchmark::State& state) {
    const Prime& p = PrimeOfTheForm(state.range(0), true);
    bool ok = false;
    for (auto _ : state) BailliePSWTest(p.candidate.P, ok);
    if (!ok) state.SkipWithError("P rejected");
}

void Sizes(benchmark::internal::Benchmark* b) {
    for (const std::int64_t bits : kBits) b->Arg(bits);
    b->Unit(benchmark::kMillisecond);
}

BENCHMARK(Fermat)->Name("Confirm/Fermat")->Apply(Sizes);
BENCHMARK(YTest)->Name("Confirm/YTest")->Apply(Sizes);
BENCHMARK(Pocklington)->Name("Confirm/Pocklington")->Apply(Sizes);
BENCHMARK(Confirm)->Name("Confirm/Confirm")->Apply(Sizes);
BENCHMARK(PTest)->Name("Confirm/PTest")->Apply(Sizes);

}  // namespace

BENCHMARK_MAIN();
