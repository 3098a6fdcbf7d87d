// fgprime run as a process, as scripts run it: every usage error and refused input gives exit 2,
// one line on stderr and nothing on stdout; JSON records hold what they say (checked with GMP);
// a seed gives the same primes whatever the number of threads; SIGINT, SIGTERM and
// --max-seconds end a long run within a second or two with its exit code and whole lines.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "FGIntTesting.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

struct ProcessRun {
    int exitCode = -1;
    std::string out;
    std::string err;
    double secondsAfterSignal = 0;  // from the signal sent to the end of the process
};

// Runs the program (found on PATH when the name has no slash) with the arguments; with a signal,
// sends it after `signalAfter` seconds.
ProcessRun RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                      int signal = 0, double signalAfter = 0) {
    int out[2];
    int err[2];
    if (pipe(out) != 0 || pipe(err) != 0) throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    for (const int fd : {out[0], out[1], err[0], err[1]})
        posix_spawn_file_actions_addclose(&actions, fd);
    std::vector<std::string> words = {program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0)
        throw std::runtime_error("cannot start " + program);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    close(err[1]);

    ProcessRun run;
    const Clock::time_point start = Clock::now();
    Clock::time_point signalled;
    bool sent = signal == 0;
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    std::string* texts[2] = {&run.out, &run.err};
    int open = 2;
    while (open > 0) {
        if (!sent && std::chrono::duration<double>(Clock::now() - start).count() >= signalAfter) {
            kill(pid, signal);
            signalled = Clock::now();
            sent = true;
        }
        if (poll(fds, 2, 20) < 0) break;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            char buffer[65536];
            const ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
            if (got > 0) {
                texts[i]->append(buffer, static_cast<std::size_t>(got));
            } else {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (signal != 0)
        run.secondsAfterSignal = std::chrono::duration<double>(Clock::now() - signalled).count();
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return run;
}

ProcessRun RunFgPrime(const std::vector<std::string>& arguments, int signal = 0,
                      double signalAfter = 0) {
    return RunProgram(FGPRIME_PATH, arguments, signal, signalAfter);
}

std::vector<std::string> Words(const std::string& line) {
    std::istringstream stream(line);
    std::vector<std::string> words;
    for (std::string word; stream >> word;) words.push_back(word);
    return words;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    return lines;
}

bool IsProbablePrime(const mpz_class& n) { return mpz_probab_prime_p(n.get_mpz_t(), 25) > 0; }

// Every line is whole and a prime: what an interrupted run leaves on stdout.
// a is Pocklington's witness for P and Y: a^(P-1) = 1 and gcd(a^((P-1)/Y) - 1, P) = 1 modulo P.
bool IsPocklingtonWitness(long a, const mpz_class& p, const mpz_class& y) {
    mpz_class power, divisor;
    mpz_powm(power.get_mpz_t(), mpz_class(a).get_mpz_t(), mpz_class(p - 1).get_mpz_t(),
             p.get_mpz_t());
    if (power != 1) return false;
    mpz_powm(power.get_mpz_t(), mpz_class(a).get_mpz_t(), mpz_class((p - 1) / y).get_mpz_t(),
             p.get_mpz_t());
    mpz_gcd(divisor.get_mpz_t(), mpz_class(power - 1).get_mpz_t(), p.get_mpz_t());
    return divisor == 1;
}

// What a record says of Y's test and P's proof holds: "proven below 2^64" exactly for Y < 2^64;
// Pocklington's proof exactly when Y^S > R, with the smallest witness, as GMP confirms;
// otherwise no proof and Baillie-PSW.
void ExpectTheVerdictsHold(const nlohmann::json& record) {
    const mpz_class r(record["R"].get<std::string>());
    const mpz_class y(record["Y"].get<std::string>());
    const mpz_class ys(record["YS"].get<std::string>());
    const mpz_class p(record["P"].get<std::string>());
    EXPECT_EQ(record["Y_test"], y < mpz_class(1) << 64 ? "proven below 2^64" : "bpsw") << record;
    const nlohmann::json& proof = record["P_proof"];
    if (ys <= r) {
        EXPECT_EQ(proof, nlohmann::json({{"method", "none"}, {"P_test", "bpsw"}})) << record;
        return;
    }
    ASSERT_EQ(proof.size(), 3u) << record;
    EXPECT_EQ(proof["method"], "pocklington") << record;
    EXPECT_EQ(proof["given"], "Y prime") << record;
    const long witness = proof["witness"].get<long>();
    EXPECT_TRUE(IsPocklingtonWitness(witness, p, y)) << record;
    for (long a = 2; a < witness; ++a)
        EXPECT_FALSE(IsPocklingtonWitness(a, p, y)) << a << " is a smaller witness: " << record;
}

void ExpectWholeLinesOfPrimes(const std::string& out) {
    if (out.empty()) return;
    EXPECT_EQ(out.back(), '\n');
    for (const std::string& line : Lines(out)) {
        ASSERT_FALSE(line.empty());
        ASSERT_EQ(line.find_first_not_of("0123456789"), std::string::npos) << line;
        EXPECT_TRUE(IsProbablePrime(mpz_class(line))) << line;
    }
}

TEST(FgPrime, RefusesEveryBadCommandLineWithOneLineAndExitCode2) {
    const struct {
        const char* arguments;
        const char* message;
    } cases[] = {
        {"", "fgprime: --bits is required"},
        {"--bits", "fgprime: --bits: 1 required N missing"},
        {"--bits 1", "fgprime: --bits: Bit size 1 is too small: the bit size must be at least 2"},
        {"-b 16385",
         "fgprime: --bits: Bit size 16385 is too large: the bit size must be at most 16384"},
        {"--bits 2147483648", "fgprime: --bits: '2147483648' is not a valid integer value"},
        {"--bits 12x", "fgprime: --bits: '12x' is not a valid integer value"},
        {"--bits 64 --r -3", "fgprime: --r: '-3' is not a whole number in decimal digits"},
        {"--bits 64 -s 1.5", "fgprime: --s: '1.5' is not a whole number in decimal digits"},
        {"--bits 64 --count 0",
         "fgprime: --count: '0' is not a whole number from 1 to 18446744073709551615"},
        {"--bits 64 -j 0", "fgprime: --jobs: '0' is not a whole number from 1 to 1024"},
        {"--bits 64 --jobs 1025", "fgprime: --jobs: '1025' is not a whole number from 1 to 1024"},
        {"--bits 64 --seed 18446744073709551616",
         "fgprime: --seed: '18446744073709551616' is not a whole number from 0 to "
         "18446744073709551615"},
        {"--bits 64 --road fast",
         "fgprime: --road: 'fast' is not a road (the roads: sieve, window)"},
        {"--bits 64 --format xml",
         "fgprime: --format: 'xml' is not a format (the formats: text, json, pem)"},
        {"--bits 64 --r 6 --s 0 --format pem",
         "fgprime: --format pem: with S = 0, P = R + 1 has no subgroup of order Y"},
        {"--bits 64 --quiet --progress", "fgprime: --quiet excludes --progress"},
        {"--bits 64 --max-seconds 0",
         "fgprime: --max-seconds: '0' is not a number of seconds above 0 (and at most 10^9)"},
        {"--bits 64 --max-seconds 1e3",
         "fgprime: --max-seconds: '1e3' is not a number of seconds above 0 (and at most 10^9)"},
        {"--bits 64 512", "fgprime: The following argument was not expected: 512"},
        {"--bits 64 --colour", "fgprime: The following argument was not expected: --colour"},
        // Inputs that can never give a prime, or a P too large.
        {"--bits 64 --r 0", "fgprime: --r 0: with R = 0 every P is 1, which is no prime"},
        {"--bits 64 --r 000 --s 0", "fgprime: --r 000: with R = 0 every P is 1, which is no prime"},
        {"--bits 64 --r 8 --s 0",
         "fgprime: --r 8 --s 0: with S = 0 every P is R + 1 = 9, which fails Fermat's test to "
         "the bases 2 to 6"},
        {"--bits 64 --r 3", "fgprime: --r 3 --s 1: every P = R*Y^S + 1 is even, since R is odd"},
        {"--bits 64 --r 2 --s 2",
         "fgprime: --r 2 --s 2: every P = R*Y^S + 1 is a multiple of 3, since R = -1 (mod 3) and "
         "2 divides S"},
        {"--bits 64 --r 8 --s 3",
         "fgprime: --r 8 --s 3: every P = R*Y^S + 1 has the factor c*Y^(S/3) + 1, since R = c^3 "
         "with c = 2 and 3 divides S"},
        {"--bits 64 --r 2500 --s 4",
         "fgprime: --r 2500 --s 4: every P = R*Y^S + 1 has the factor 2x^2 + 2x + 1 with x = "
         "d*Y^(S/4), since R = 4*d^4 with d = 5 and 4 divides S"},
        {"--bits 16384 --s 64",
         "fgprime: --bits 16384 --r 2 --s 64: P = R*Y^S + 1 could have up to 1048578 bits, and "
         "the search takes on at most 1048576"},
        {"--bits 64 --s 123456789012345678901234567890",
         "fgprime: --bits 64 --r 2 --s (30 digits): P = R*Y^S + 1 could have more than 2^62 bits, "
         "and the search takes on at most 1048576"},
    };
    for (const auto& c : cases) {
        const ProcessRun run = RunFgPrime(Words(c.arguments));
        EXPECT_EQ(run.exitCode, 2) << c.arguments;
        EXPECT_EQ(run.err, std::string(c.message) + "\n") << c.arguments;
        EXPECT_EQ(run.out, "") << c.arguments;
    }
}

TEST(FgPrime, HelpAndVersionGoToStdout) {
    const ProcessRun help = RunFgPrime({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.out.rfind("Usage: fgprime --bits N [--r R] [--s S] [--count K]", 0), 0u)
        << help.out;
    EXPECT_NE(help.out.find("Example:"), std::string::npos);
    EXPECT_NE(help.out.find("Exit status:"), std::string::npos);
    EXPECT_EQ(help.err, "");
    const ProcessRun version = RunFgPrime({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, "fgprime " FGPRIME_VERSION "\n");
    EXPECT_EQ(version.err, "");
}

// Each record is a JSON object on its own line whose numbers GMP confirms, on either road: Y a
// probable prime of at most `bits` bits (of 14 below that), YS = Y^S, P = R*YS + 1 a probable
// prime, and what it says of Y's test and P's proof.
TEST(FgPrime, JsonRecordsHoldProbablePrimesOfTheForm) {
    const struct {
        const char* bits;
        const char* r;
        const char* s;
    } cases[] = {
        {"160", "2", "1"},
        {"96", "123456789012345678901234567890123456789012345678901234567890", "1"},
        {"48", "6", "3"},
        {"10", "24", "1"},
        {"64", "6", "0"},
        {"65", "2", "1"},
    };
    for (const auto& c : cases)
        for (const char* road : {"sieve", "window"}) {
            const ProcessRun run =
                RunFgPrime({"--bits", c.bits, "--r", c.r, "--s", c.s, "--count", "3", "--format",
                            "json", "--jobs", "4", "--road", road});
            EXPECT_EQ(run.exitCode, 0)
                << c.bits << " " << c.r << " " << c.s << " " << road << ": " << run.err;
            EXPECT_EQ(run.err, "");
            const std::vector<std::string> lines = Lines(run.out);
            ASSERT_EQ(lines.size(), 3u) << run.out;
            for (const std::string& line : lines) {
                const nlohmann::json record = nlohmann::json::parse(line);
                EXPECT_EQ(record["bits"], std::stoi(c.bits));
                EXPECT_EQ(record["R"], mpz_class(c.r).get_str());
                EXPECT_EQ(record["S"], c.s);
                const mpz_class y(record["Y"].get<std::string>());
                const mpz_class ys(record["YS"].get<std::string>());
                const mpz_class p(record["P"].get<std::string>());
                mpz_class power;
                mpz_pow_ui(power.get_mpz_t(), y.get_mpz_t(), std::stoul(c.s));
                EXPECT_EQ(ys, power) << line;
                EXPECT_EQ(p, mpz_class(c.r) * ys + 1) << line;
                EXPECT_TRUE(IsProbablePrime(y)) << line;
                EXPECT_TRUE(IsProbablePrime(p)) << line;
                EXPECT_LE(mpz_sizeinbase(y.get_mpz_t(), 2),
                          std::max<std::size_t>(std::stoul(c.bits), 14));
                EXPECT_GE(record["candidates"].get<std::int64_t>(), 1);
                EXPECT_GE(record["seconds"].get<double>(), 0.0);
                ExpectTheVerdictsHold(record);
            }
        }
}

// The same seed and options print the same primes, whatever the number of threads; in JSON
// everything but the seconds agrees.
void ExpectTheSameOutputOnOneThreadAndOnEight(const std::string& road) {
    const std::vector<std::string> common = {"--bits", "192",      "--count", "6",
                                             "--seed", "20261222", "--road",  road};
    auto with = [&common](std::vector<std::string> more) {
        more.insert(more.begin(), common.begin(), common.end());
        return RunFgPrime(more);
    };
    const ProcessRun one = with({"--jobs", "1"});
    const ProcessRun eight = with({"--jobs", "8"});
    EXPECT_EQ(one.exitCode, 0);
    EXPECT_EQ(Lines(one.out).size(), 6u);
    EXPECT_EQ(eight.out, one.out);
    ExpectWholeLinesOfPrimes(one.out);
    EXPECT_NE(RunFgPrime({"--bits", "192", "--count", "6", "--seed", "7", "--road", road}).out,
              one.out);

    auto withoutSeconds = [](const std::string& out) {
        std::vector<nlohmann::json> records;
        for (const std::string& line : Lines(out)) {
            nlohmann::json record = nlohmann::json::parse(line);
            record.erase("seconds");
            records.push_back(record);
        }
        return records;
    };
    const ProcessRun jsonOne = with({"--jobs", "1", "--format", "json"});
    const ProcessRun jsonEight = with({"--jobs", "8", "--format", "json"});
    EXPECT_EQ(withoutSeconds(jsonEight.out), withoutSeconds(jsonOne.out));
    std::string ps;
    for (const nlohmann::json& record : withoutSeconds(jsonOne.out))
        ps += record["P"].get<std::string>() + "\n";
    EXPECT_EQ(ps, one.out);
}

TEST(FgPrime, ASeedGivesTheSameOutputOnOneThreadAndOnEight) {
    for (const std::string road : {"sieve", "window"}) {
        SCOPED_TRACE(road);
        ExpectTheSameOutputOnOneThreadAndOnEight(road);
    }
}

// Five primes of 4096 bits take 13-60 s on four threads even on the sieved road (release build),
// far past the 1.5 s given here; each way of ending the run takes effect within a second or two
// with its exit code, and stdout holds whole lines only.
TEST(FgPrime, SignalsAndTheDeadlineEndALongRunPromptly) {
    const struct {
        int signal;  // 0: none, --max-seconds ends the run
        bool json;
        int exitCode;
    } cases[] = {{SIGINT, false, 130}, {SIGTERM, true, 143}, {0, false, 3}};
    for (const auto& c : cases) {
        std::vector<std::string> arguments = {"--bits", "4096", "--count", "5", "--jobs", "4"};
        if (c.json) arguments.insert(arguments.end(), {"--format", "json"});
        if (c.signal == 0) arguments.insert(arguments.end(), {"--max-seconds", "1.5"});
        const Clock::time_point start = Clock::now();
        const ProcessRun run = RunFgPrime(arguments, c.signal, 1.5);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_LT(seconds, 1.5 + 2.0);
        if (c.signal != 0) {
            EXPECT_LT(run.secondsAfterSignal, 2.0);
        }
        if (c.json) {
            for (const std::string& line : Lines(run.out))
                EXPECT_TRUE(nlohmann::json::accept(line)) << line;
        } else {
            ExpectWholeLinesOfPrimes(run.out);
        }
    }
}

// The progress line goes to stderr only when asked for (stderr is a pipe here), rewrites itself
// with carriage returns and is blanked at the end. The runs take the window's road at 4096 bits,
// which finds no prime before its deadline (the sieved road may) and builds no sieve table first;
// the line is the same on both roads. The shown run is given longer, since the deadline counts
// from the start of the process and a sanitized build spends much of a second before its search
// begins.
TEST(FgPrime, ProgressLineOnlyWhenAskedAndBlankedAtTheEnd) {
    const std::vector<std::string> run = {"--bits", "4096", "--jobs", "2", "--road", "window"};
    for (const char* silence : {"", "--quiet"}) {
        std::vector<std::string> arguments = run;
        arguments.insert(arguments.end(), {"--max-seconds", "0.6"});
        if (*silence != '\0') arguments.push_back(silence);
        const ProcessRun quiet = RunFgPrime(arguments);
        EXPECT_EQ(quiet.exitCode, 3);
        EXPECT_EQ(quiet.err, "") << silence;
    }
    std::vector<std::string> arguments = run;
    arguments.insert(arguments.end(), {"--max-seconds", "2.5", "--progress"});
    const ProcessRun shown = RunFgPrime(arguments);
    EXPECT_EQ(shown.exitCode, 3);
    EXPECT_NE(shown.err.find("\rfound 0 of 1, "), std::string::npos) << shown.err;
    EXPECT_NE(shown.err.find(" candidates tested, "), std::string::npos);
    EXPECT_EQ(shown.err.find('\n'), std::string::npos);
    ASSERT_GE(shown.err.size(), 2u);
    const std::size_t lastLine = shown.err.rfind('\r', shown.err.size() - 2);
    EXPECT_EQ(shown.err.find_first_not_of(' ', lastLine + 1), shown.err.size() - 1)
        << "the last write blanks the line and returns to its start";
}

// Below 15 bits every Y of the window's road is 10007, so every P is R*10007 + 1; for this R that
// is Chernick's Carmichael number (6k + 1)(12k + 1)(18k + 1) with k = 165 * 10007, which passes
// every Fermat base. Each candidate is turned down by P's Baillie-PSW (Y^S <= R), and the progress
// line counts them; nothing is printed.
TEST(FgPrime, ACompositePastTheFermatBasesIsTurnedDownAndCounted) {
    const mpz_class k = 165 * 10007;
    const mpz_class p = (6 * k + 1) * (12 * k + 1) * (18 * k + 1);
    const mpz_class r = (p - 1) / 10007;
    ASSERT_EQ(r * 10007 + 1, p);
    const ProcessRun run = RunFgPrime({"--bits", "14", "--r", r.get_str(), "--road", "window",
                                       "--jobs", "2", "--progress", "--max-seconds", "1.5"});
    EXPECT_EQ(run.exitCode, 3) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find(", turned down after the Fermat bases: "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(" by P's test"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("by Y's test"), std::string::npos) << run.err;
}

// The number after `label` in OpenSSL's -text dump of parameters: in decimal on the label's line
// ("G:    2 (0x2)"), or in hex on the lines below it ("P:" then "00:e2:c7:...").
mpz_class DumpedNumber(const std::string& dump, const std::string& label) {
    const std::vector<std::string> lines = Lines(dump);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::size_t at = lines[i].find_first_not_of(' ');
        if (at == std::string::npos || lines[i].compare(at, label.size() + 1, label + ":") != 0)
            continue;
        const std::string rest = lines[i].substr(at + label.size() + 1);
        if (rest.find_first_not_of(' ') != std::string::npos) return mpz_class(Words(rest).front());
        std::string hex;
        for (++i; i < lines.size() &&
                  lines[i].find_first_not_of(" 0123456789abcdef:") == std::string::npos;
             ++i)
            for (const char c : lines[i])
                if (c != ' ' && c != ':') hex += c;
        return mpz_class(hex, 16);
    }
    ADD_FAILURE() << "no " << label << " in " << dump;
    return 0;
}

// The PEM blocks of a text, each from its BEGIN line to its END line.
std::vector<std::string> PemBlocks(const std::string& text, const std::string& kind) {
    const std::string begin = "-----BEGIN " + kind + "-----\n";
    const std::string end = "-----END " + kind + "-----\n";
    std::vector<std::string> blocks;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t close = text.find(end, at);
        if (text.compare(at, begin.size(), begin) != 0 || close == std::string::npos) {
            ADD_FAILURE() << "not a sequence of " << kind << " blocks: " << text;
            break;
        }
        blocks.push_back(text.substr(at, close + end.size() - at));
        at = close + end.size();
    }
    return blocks;
}

std::string WrittenToAFile(const std::string& text) {
    char name[] = "/tmp/fgprime-test-XXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0 || write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
        throw std::runtime_error("cannot write a temporary file");
    close(fd);
    return name;
}

// Each block of --format pem passes OpenSSL's own check and holds the prime the same seed gives in
// JSON: p = P, q = Y (X9.42), and g of order Y (for a safe prime 2 where 2 is a square mod P,
// that is P = 7 (mod 8), else 4: the seed gives one safe prime of each kind).
TEST(FgPrime, PemParametersPassOpenSslsChecksAndHoldTheirPrimes) {
    if (RunProgram("openssl", {"version"}).exitCode != 0) GTEST_SKIP() << "no openssl command";
    const std::string dsaLike = mpz_class((mpz_class(1) << 863) - 2).get_str();  // P near 2^1024
    const struct {
        const char* bits;
        std::string r;
        const char* s;
        const char* kind;
        const char* tool;
        const char* verdict;
    } cases[] = {
        {"600", "2", "1", "DH PARAMETERS", "dhparam", "DH parameters appear to be ok.\n"},
        {"161", dsaLike, "1", "X9.42 DH PARAMETERS", "pkeyparam", "Parameters are valid\n"},
        {"300", "6", "2", "X9.42 DH PARAMETERS", "pkeyparam", "Parameters are valid\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.bits) + " " + c.r.substr(0, 8) + " " + c.s);
        const std::vector<std::string> common = {"--bits", c.bits,    "--r", c.r,      "--s",
                                                 c.s,      "--count", "2",   "--seed", "5"};
        std::vector<std::string> pemArguments = common;
        pemArguments.insert(pemArguments.end(), {"--format", "pem"});
        std::vector<std::string> jsonArguments = common;
        jsonArguments.insert(jsonArguments.end(), {"--format", "json"});
        const ProcessRun pem = RunFgPrime(pemArguments);
        const ProcessRun json = RunFgPrime(jsonArguments);
        ASSERT_EQ(pem.exitCode, 0) << pem.err;
        EXPECT_EQ(pem.err, "");
        const std::vector<std::string> blocks = PemBlocks(pem.out, c.kind);
        const std::vector<std::string> records = Lines(json.out);
        ASSERT_EQ(blocks.size(), 2u);
        ASSERT_EQ(records.size(), 2u);
        for (std::size_t k = 0; k < blocks.size(); ++k) {
            const std::string file = WrittenToAFile(blocks[k]);
            const ProcessRun check =
                RunProgram("openssl", {c.tool, "-check", "-noout", "-in", file});
            const ProcessRun dump = RunProgram("openssl", {c.tool, "-text", "-noout", "-in", file});
            unlink(file.c_str());
            EXPECT_EQ(check.exitCode, 0) << check.err;
            EXPECT_EQ(check.out + check.err, c.verdict);  // dhparam says it on stderr

            const nlohmann::json record = nlohmann::json::parse(records[k]);
            const mpz_class p(record["P"].get<std::string>());
            const mpz_class y(record["Y"].get<std::string>());
            EXPECT_EQ(DumpedNumber(dump.out, "P"), p);
            const mpz_class g = DumpedNumber(dump.out, "G");
            mpz_class power;
            mpz_powm(power.get_mpz_t(), g.get_mpz_t(), y.get_mpz_t(), p.get_mpz_t());
            EXPECT_EQ(power, 1) << "g has order Y";
            EXPECT_NE(g, 1);
            if (std::string(c.tool) == "pkeyparam") {
                EXPECT_EQ(DumpedNumber(dump.out, "Q"), y);
            } else {
                EXPECT_EQ(g, p % 8 == 7 ? 2 : 4);
            }
        }
    }
}

}  // namespace
