// Many searches on many threads at once, as the command line runs them: each search's draws come
// from its own seeded stream, so each finds the same prime on any thread as alone on this one.
// Run under ThreadSanitizer (preset tsan) it also shows that nothing in fgint and search is
// shared mutable state: the generator, its clock reading and the Montgomery cache are per thread,
// and the Blum modulus is only read.
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "FGIntTesting.h"
#include "GenerationRoad.h"
#include "RandomSources.h"
#include "SeededDraws.h"

namespace {

constexpr int kThreads = 8;
constexpr std::uint64_t kSearches = 32;

struct SearchCase {
    std::int32_t bits;
    std::int64_t r;
    std::int64_t s;
};

// Searches of a few sizes and shapes, so that the threads use Montgomery contexts of several
// lengths at once.
SearchCase CaseOf(std::uint64_t number) {
    const SearchCase cases[] = {{64, 2, 1}, {128, 2, 1}, {96, 6, 2}, {200, 4, 1}};
    return cases[number % std::size(cases)];
}

std::string SearchOnThisThread(std::uint64_t seed, std::uint64_t number) {
    const TSeededDraws draws(seed, number);
    const SearchCase c = CaseOf(number);
    TSearchHooks hooks;
    hooks.BitSize = [&c] { return c.bits; };
    TCandidate found;
    SearchForPrime(FGIntOf(c.r), FGIntOf(c.s), hooks, found);
    std::string text;
    FGIntToDecimalText(found.P, text);
    return text;
}

TEST(ConcurrentSearch, ManySearchesOnManyThreadsFindWhatEachFindsAlone) {
    // A search that finds no prime (a power gone wrong) must fail the test, not hang it.
    const Deadline deadline(60, "the searches, alone and on many threads");
    const std::uint64_t seed = TestSeed();
    {
        const TSeededDraws draws(seed, ~std::uint64_t{0});
        BlumModulusText = CreateBlumModulus();
    }
    std::vector<std::string> alone(kSearches);
    for (std::uint64_t k = 0; k < kSearches; ++k) alone[k] = SearchOnThisThread(seed, k);

    // Each thread takes the next search number; each result has its own slot. Two more threads
    // draw from the clock meanwhile, as the window's road does.
    std::vector<std::string> together(kSearches);
    std::atomic<std::uint64_t> next{0};
    std::vector<std::string> clockModuli(2);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            for (std::uint64_t k; (k = next.fetch_add(1)) < kSearches;)
                together[k] = SearchOnThisThread(seed, k);
        });
    }
    for (std::string& modulus : clockModuli)
        threads.emplace_back([&modulus] { modulus = CreateBlumModulus(); });
    for (std::thread& thread : threads) thread.join();

    for (std::uint64_t k = 0; k < kSearches; ++k) {
        EXPECT_EQ(together[k], alone[k]) << "search " << k;
        const mpz_class p(alone[k]);
        EXPECT_NE(mpz_probab_prime_p(p.get_mpz_t(), 30), 0) << p.get_str();
    }
    for (const std::string& modulus : clockModuli) EXPECT_EQ(mpz_class(modulus) % 4, 1);
}

}  // namespace
