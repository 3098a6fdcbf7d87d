// The whole search as a user runs it: the window's own "Генерировать P" (TForm1::Button2Click,
// headless under QT_QPA_PLATFORM=offscreen) for P = 2*Y + 1 at a bit size B, many runs, beside
// the same road written directly on GMP, and `openssl prime -generate -safe` where openssl is on
// the machine. The same road on FGInt without the window (the search core without hooks) tells
// the arithmetic's share from the window's (progress bar, processing of events). Also the
// start-up: from main() to the window shown with its Blum modulus built.
//
//     SearchBench [--bits=256,512] [--runs=N] [--openssl-runs=N]
//
// Each search draws from the clock-seeded generator, so the number of candidates varies widely
// from run to run: the median and the mean of many runs are reported, and their ratios.
#include <gmpxx.h>

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "Application.h"
#include "BenchOperands.h"
#include "FGInt.h"
#include "GenerationRoad.h"
#include "Unit1.h"

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The road of one run on GMP: a Blum-Blum-Shub draw modulo a Blum modulus of two 50-digit
// primes, the next probable prime above it (trial division below 10000 by an incremental sieve,
// then four Miller-Rabin rounds with random table primes as bases), P = R*Y^S + 1, and Fermat's
// test with the bases 2..6, all five every time, as the window does.
class GmpRoad {
public:
    explicit GmpRoad(unsigned long seed) : random_(seed), draws_(gmp_randinit_mt) {
        draws_.seed(seed);
        for (std::size_t k = 0; k < kPrimes; ++k)
            primes_[k] = static_cast<std::uint32_t>(SmallPrimeTable[k]);
        modulus_ = random_.BlumPrime(50) * random_.BlumPrime(50);
    }

    // Candidates drawn by all searches so far.
    long Candidates() const { return candidates_; }

    mpz_class Search(unsigned long bits, unsigned long r, unsigned long s) {
        for (;;) {
            ++candidates_;
            mpz_class y = BlumBlumShub(random_.DecimalDigits(20), bits);
            NextPrime(y);
            mpz_class m;
            mpz_pow_ui(m.get_mpz_t(), y.get_mpz_t(), s);
            m *= r;
            const mpz_class p = m + 1;
            bool rejected = false;
            mpz_class power;
            for (unsigned long base = 2; base <= 6; ++base) {
                const mpz_class b(base);
                mpz_powm(power.get_mpz_t(), b.get_mpz_t(), m.get_mpz_t(), p.get_mpz_t());
                if (power != 1) rejected = true;
            }
            if (!rejected) return p;
        }
    }

private:
    mpz_class BlumBlumShub(const std::string& seed, unsigned long n) {
        mpz_class x(seed, 10);  // leading zeros: decimal, not octal
        mpz_class number;
        mpz_powm_ui(x.get_mpz_t(), x.get_mpz_t(), 2, modulus_.get_mpz_t());
        for (unsigned long i = 1; i < n; ++i) {
            mpz_powm_ui(x.get_mpz_t(), x.get_mpz_t(), 2, modulus_.get_mpz_t());
            number <<= 1;
            if (mpz_odd_p(x.get_mpz_t())) number += 1;
        }
        return number;
    }

    void NextPrime(mpz_class& x) {
        if (mpz_even_p(x.get_mpz_t())) x += 1;
        std::array<std::uint32_t, kPrimes> residues{};
        for (std::size_t k = 0; k < kPrimes; ++k)
            residues[k] = static_cast<std::uint32_t>(mpz_fdiv_ui(x.get_mpz_t(), primes_[k]));
        for (;;) {
            x += 2;
            std::uint32_t zeros = 0;  // the loop vectorises: no branch, no early exit
            for (std::size_t k = 0; k < kPrimes; ++k) {
                const std::uint32_t next = residues[k] + 2;
                residues[k] = next >= primes_[k] ? next - primes_[k] : next;
                zeros |= residues[k] == 0 ? 1 : 0;
            }
            if (zeros == 0 && MillerRabin(x, 4)) return;
        }
    }

    bool MillerRabin(const mpz_class& n, int rounds) {
        const mpz_class nMinusOne = n - 1;
        const unsigned long s = mpz_scan1(nMinusOne.get_mpz_t(), 0);
        mpz_class d;
        mpz_fdiv_q_2exp(d.get_mpz_t(), nMinusOne.get_mpz_t(), s);
        mpz_class z;
        for (int round = 0; round < rounds; ++round) {
            const mpz_class a(SmallPrimeTable[mpz_class(draws_.get_z_range(1227)).get_ui()]);
            mpz_powm(z.get_mpz_t(), a.get_mpz_t(), d.get_mpz_t(), n.get_mpz_t());
            if (z == 1 || z == nMinusOne) continue;
            bool passed = false;
            for (unsigned long j = 1; j < s && !passed; ++j) {
                mpz_powm_ui(z.get_mpz_t(), z.get_mpz_t(), 2, n.get_mpz_t());
                if (z == 1) return false;
                passed = z == nMinusOne;
            }
            if (!passed) return false;
        }
        return true;
    }

    static constexpr std::size_t kPrimes = 1228;
    std::array<std::uint32_t, kPrimes> primes_{};
    RandomValues random_;
    gmp_randclass draws_;
    long candidates_ = 0;
    mpz_class modulus_;
};

struct Summary {
    double median = 0;
    double mean = 0;
};

Summary Summarise(std::vector<double> seconds) {
    std::sort(seconds.begin(), seconds.end());
    const std::size_t n = seconds.size();
    const double median = n % 2 == 1 ? seconds[n / 2] : (seconds[n / 2 - 1] + seconds[n / 2]) / 2;
    return {median, std::accumulate(seconds.begin(), seconds.end(), 0.0) / static_cast<double>(n)};
}

// The searches of one road: their times and the candidates they drew.
struct RoadTimes {
    std::vector<double> seconds;
    long candidates = 0;

    // The steadiest figure, free of the spread in candidates per search.
    double PerCandidate() const {
        return std::accumulate(seconds.begin(), seconds.end(), 0.0) /
               static_cast<double>(candidates);
    }
};

void PrepareWindow(TForm1& form, int bits) {
    form.Edit1->setText(QString::number(bits));
    form.Edit3->setText(QStringLiteral("2"));
    form.Edit4->setText(QStringLiteral("1"));
}

// One click of "Генерировать P", checked by GMP. Every candidate sets the bar to 0, so its drops
// to 0 count the candidates (the first one too when the bar is already there).
void TimeWindowRun(TForm1& form, RoadTimes& times) {
    form.Memo2->clear();
    long candidates = form.ProgressBar1->value() == 0 ? 1 : 0;
    const QMetaObject::Connection counting =
        QObject::connect(form.ProgressBar1, &QProgressBar::valueChanged,
                         [&candidates](int value) { candidates += value == 0 ? 1 : 0; });
    const Clock::time_point start = Clock::now();
    form.Button2Click();
    times.seconds.push_back(SecondsSince(start));
    QObject::disconnect(counting);
    times.candidates += candidates;
    const mpz_class p(form.Memo2->toPlainText().toStdString(), 10);
    if (mpz_probab_prime_p(p.get_mpz_t(), 10) == 0) {
        std::cerr << "the window's run gave a composite P: " << p.get_str() << "\n";
        std::exit(1);
    }
}

// The window's road through the search core alone: no progress bar, no processing of events.
// Returns the number of candidates drawn.
long SearchWithoutWindow(std::int32_t bits, const std::string& rText, const std::string& sText) {
    TFGInt r, s;
    FGIntFromDecimalText(sText, s);
    FGIntFromDecimalText(rText, r);
    long candidates = 1;
    TSearchHooks hooks;
    hooks.BitSize = [bits] { return bits; };
    hooks.Rejected = [&candidates] { ++candidates; };
    TCandidate found;
    SearchForPrime(r, s, hooks, found);
    return candidates;
}

void TimeRunWithoutWindow(int bits, RoadTimes& times) {
    const Clock::time_point start = Clock::now();
    times.candidates += SearchWithoutWindow(bits, "2", "1");
    times.seconds.push_back(SecondsSince(start));
}

void TimeGmpRun(GmpRoad& road, int bits, RoadTimes& times) {
    const long before = road.Candidates();
    const Clock::time_point start = Clock::now();
    road.Search(static_cast<unsigned long>(bits), 2, 1);
    times.seconds.push_back(SecondsSince(start));
    times.candidates += road.Candidates() - before;
}

std::vector<double> TimeOpensslRuns(int bits, int runs) {
    std::vector<double> seconds;
    if (runs <= 0 || std::system("command -v openssl >/dev/null 2>&1") != 0) return seconds;
    const std::string command =
        "openssl prime -generate -safe -bits " + std::to_string(bits) + " >/dev/null";
    for (int run = 0; run < runs; ++run) {
        const Clock::time_point start = Clock::now();
        if (std::system(command.c_str()) != 0) return {};
        seconds.push_back(SecondsSince(start));
    }
    return seconds;
}

std::vector<int> ParseBits(const std::string& list) {
    std::vector<int> bits;
    std::size_t at = 0;
    while (at <= list.size()) {
        const std::size_t comma = std::min(list.find(',', at), list.size());
        bits.push_back(std::stoi(list.substr(at, comma - at)));
        at = comma + 1;
    }
    return bits;
}

std::string Ms(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3g ms", seconds * 1e3);
    return text;
}

std::string Ratio(double ours, double theirs) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", ours / theirs);
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    const Clock::time_point mainEntered = Clock::now();
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");

    std::vector<int> bitSizes{256, 512};
    int runs = 0;  // 0: a default per size
    int opensslRuns = 21;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument.rfind("--bits=", 0) == 0)
            bitSizes = ParseBits(argument.substr(7));
        else if (argument.rfind("--runs=", 0) == 0)
            runs = std::stoi(argument.substr(7));
        else if (argument.rfind("--openssl-runs=", 0) == 0)
            opensslRuns = std::stoi(argument.substr(15));
        else if (argument.rfind("-", 0) == 0) {
            std::cerr << "usage: SearchBench [--bits=256,512] [--runs=N] [--openssl-runs=N]\n";
            return 1;
        }
    }

    int noArguments = 1;
    TApplication application(noArguments, argv);
    application.Initialize();
    application.CreateForm(Form1);  // builds the Blum modulus
    Form1->show();
    QApplication::processEvents();
    const double startup = SecondsSince(mainEntered);

    std::cout << "Start-up, main() to the window shown with its Blum modulus built: " << Ms(startup)
              << "\n\n";

    // The three roads take turns, search by search, so that the machine's load falls on each alike.
    struct SizeTimes {
        int bits = 0;
        RoadTimes window, direct, gmp;
        std::vector<double> openssl;
    };
    std::vector<SizeTimes> sizes;
    GmpRoad road(20261222);
    for (const int bits : bitSizes) {
        SizeTimes& size = sizes.emplace_back();
        size.bits = bits;
        PrepareWindow(*Form1, bits);
        const int count = runs > 0 ? runs : (bits <= 256 ? 201 : bits <= 512 ? 61 : 11);
        for (int run = 0; run < count; ++run) {
            TimeWindowRun(*Form1, size.window);
            TimeGmpRun(road, bits, size.gmp);
            TimeRunWithoutWindow(bits, size.direct);
        }
        size.openssl = TimeOpensslRuns(bits, opensslRuns);
    }

    std::cout
        << "Whole search for P = 2*Y + 1 (R = 2, S = 1): the window's run against the same road on GMP\n\n";
    std::cout
        << "| B | runs | FGInt median | GMP median | median ratio | FGInt mean | GMP mean | mean ratio "
           "| FGInt without window: median, mean ratio | openssl -safe median |\n";
    std::cout << "|---|---|---|---|---|---|---|---|---|---|\n";
    for (const SizeTimes& size : sizes) {
        const Summary ours = Summarise(size.window.seconds);
        const Summary gmps = Summarise(size.gmp.seconds);
        const Summary direct = Summarise(size.direct.seconds);
        std::cout << "| " << size.bits << " | " << size.window.seconds.size() << " | "
                  << Ms(ours.median) << " | " << Ms(gmps.median) << " | "
                  << Ratio(ours.median, gmps.median) << " | " << Ms(ours.mean) << " | "
                  << Ms(gmps.mean) << " | " << Ratio(ours.mean, gmps.mean) << " | "
                  << Ms(direct.median) << ", " << Ratio(direct.mean, gmps.mean) << " | "
                  << (size.openssl.empty() ? std::string("-") : Ms(Summarise(size.openssl).median))
                  << " |\n";
    }

    std::cout << "\nPer candidate: all searches' time over all their candidates\n\n";
    std::cout
        << "| B | candidates: window, without, GMP | window | without window | GMP | window / GMP "
           "| without window / GMP |\n";
    std::cout << "|---|---|---|---|---|---|---|\n";
    for (const SizeTimes& size : sizes) {
        const double window = size.window.PerCandidate();
        const double direct = size.direct.PerCandidate();
        const double gmp = size.gmp.PerCandidate();
        std::cout << "| " << size.bits << " | " << size.window.candidates << ", "
                  << size.direct.candidates << ", " << size.gmp.candidates << " | " << Ms(window)
                  << " | " << Ms(direct) << " | " << Ms(gmp) << " | " << Ratio(window, gmp) << " | "
                  << Ratio(direct, gmp) << " |\n";
    }
    return 0;
}
