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
#include <set>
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
        std::string arguments;
        std::string message;
    } cases[] = {
        {"", "fgprime: --bits, --p-bits or --q-bits is required"},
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
         "fgprime: --seed: '18446744073709551616' is neither a whole number from 0 to "
         "18446744073709551615 nor 0x and 1 to 64 hex digits"},
        {"--bits 64 --seed 0x" + std::string(65, 'f'),
         "fgprime: --seed: '0x" + std::string(65, 'f') +
             "' is neither a whole number from 0 to 18446744073709551615 nor 0x and 1 to 64 "
             "hex digits"},
        {"--bits 64 --first 18446744073709551615", "fgprime: --first: I + K must stay below 2^64"},
        {"--q-bits 14", "fgprime: --q-bits: '14' is not a whole number from 15 to 16384"},
        {"--p-bits 1048577",
         "fgprime: --p-bits: '1048577' is not a whole number from 16 to 1048576"},
        {"--bits 64 --p-bits 128", "fgprime: --bits excludes --p-bits"},
        {"--bits 64 --r @/no/such/file",
         "fgprime: --r: cannot read '/no/such/file': No such file or directory"},
        {"--bits 64 --road fast",
         "fgprime: --road: 'fast' is not a road (the roads: sieve, window)"},
        {"--bits 64 --format xml",
         "fgprime: --format: 'xml' is not a format (the formats: text, json, pem, moduli)"},
        {"--p-bits 64 --r 6 --s 0 --format pem",
         "fgprime: --format pem: with S = 0, P = R + 1 has no subgroup of order Y"},
        {"--p-bits 64 --r 6 --s 0",
         "fgprime: --p-bits: with S = 0, P = R + 1 has no subgroup of order Y"},
        // Output fit to deploy has exactly the size asked for, and comes from the sieved road.
        {"--bits 2048 --format pem",
         "fgprime: --format pem: --bits N gives P of at most N bits; ask for P's exact size with "
         "--p-bits"},
        {"--q-bits 256 --format moduli",
         "fgprime: --format moduli: --q-bits leaves P's size open; ask for P's exact size with "
         "--p-bits"},
        {"--bits 512 --road window --format pem",
         "fgprime: --road window: the window's road is not for keys or groups; it writes no "
         "--format pem"},
        {"--p-bits 512 --road window",
         "fgprime: --road window: the window's road draws Y as the window does; give its size "
         "with --bits"},
        {"--p-bits 2048 --r 6 --format moduli",
         "fgprime: --format moduli: OpenSSH's groups are safe primes: R = 2, S = 1, without "
         "--q-bits"},
        {"--p-bits 2048 --q-bits 256 --r 4",
         "fgprime: --p-bits with --q-bits: the group draws its own even R with S = 1; leave out "
         "--r and --s"},
        {"--p-bits 258 --q-bits 257",
         "fgprime: --p-bits 258 --q-bits 257: an (L, N) group needs L >= N + 2, for an even R "
         "of 2 bits at least"},
        {"--p-bits 2048 --s 1000",
         "fgprime: --p-bits 2048 --r 2 --s 1000: P = R*Y^S + 1 has exactly 2048 bits for no Y "
         "above 10007"},
        {"--p-bits 58 --r 6 --s 4",
         "fgprime: --p-bits 58 --r 6 --s 4: P = R*Y^S + 1 has exactly 58 bits only for Y from "
         "12450 to 14804, too few to hold primes of the form"},
        {"--bits 14 --road window --count 2",
         "fgprime: --count: below 15 bits every walk reaches the same Y (10007 on the window's "
         "road), so there is one P to give"},
        {"--bits 64 --r 6 --s 0 --count 2",
         "fgprime: --count: with S = 0 every P is R + 1, so there is one P to give"},
        {"--bits 12 --count 3",
         "fgprime: --count: below 15 bits every walk reaches the same Y (10007 on the window's "
         "road), so there is one P to give"},
        {"--bits 14 --road window",
         "fgprime: --r 2 --s 1: below 15 bits every Y of the window's road is 10007, and every P "
         "is R*10007^S + 1 = 20015, which fails Fermat's test to the bases 2 to 6"},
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
        {"--q-bits 16384 --s 64",
         "fgprime: --q-bits 16384 --r 2 --s 64: P = R*Y^S + 1 could have up to 1048578 bits, and "
         "the search takes on at most 1048576 bits"},
        {"--bits 16384 --s 64",
         "fgprime: --bits 16384 --r 2 --s 64: P = R*Y^S + 1 could have up to 1048578 bits, and "
         "the search takes on at most 1048576 bits"},
        {"--bits 64 --s 123456789012345678901234567890",
         "fgprime: --bits 64 --r 2 --s (30 digits): P = R*Y^S + 1 could have more than 2^62 bits, "
         "and the search takes on at most 1048576 bits"},
    };
    for (const auto& c : cases) {
        const ProcessRun run = RunFgPrime(Words(c.arguments));
        EXPECT_EQ(run.exitCode, 2) << c.arguments;
        EXPECT_EQ(run.err, c.message + "\n") << c.arguments;
        EXPECT_EQ(run.out, "") << c.arguments;
    }
}

TEST(FgPrime, HelpAndVersionGoToStdout) {
    const ProcessRun help = RunFgPrime({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.out.rfind("Usage: fgprime --bits N | --p-bits L | --q-bits N", 0), 0u)
        << help.out;
    EXPECT_NE(help.out.find("Examples:"), std::string::npos);
    EXPECT_NE(help.out.find("Exit status:"), std::string::npos);
    EXPECT_EQ(help.err, "");
    const ProcessRun version = RunFgPrime({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, "fgprime " FGPRIME_VERSION "\n");
    EXPECT_EQ(version.err, "");
}

std::vector<std::string> Joined(std::vector<std::string> words,
                                const std::vector<std::string>& more) {
    words.insert(words.end(), more.begin(), more.end());
    return words;
}

std::size_t BitsOf(const mpz_class& x) { return mpz_sizeinbase(x.get_mpz_t(), 2); }

// Each record is a JSON object on its own line whose numbers GMP confirms, on either road and
// for every way of giving sizes: Y a probable prime of the size asked (at most `bits` bits, of
// 14 below that; or exactly N), YS = Y^S, P = R*YS + 1 a probable prime (of exactly L bits when
// asked), and what it says of Y's test and P's proof.
TEST(FgPrime, JsonRecordsHoldProbablePrimesOfTheForm) {
    const std::string longR = "123456789012345678901234567890123456789012345678901234567890";
    const struct {
        std::vector<std::string> sizes;
        std::string r;  // empty: drawn for a group
        std::string s;
        bool bothRoads;
        std::size_t count = 3;
    } cases[] = {
        {{"--bits", "160"}, "2", "1", true},
        {{"--bits", "96"}, longR, "1", true},
        {{"--bits", "48"}, "6", "3", true},
        {{"--bits", "10"}, "24", "1", true, 1},  // one P below 15 bits: Y from 10007 on
        {{"--bits", "64"}, "6", "0", true, 1},
        {{"--bits", "65"}, "2", "1", true},
        {{"--p-bits", "200"}, "2", "1", false},
        {{"--p-bits", "300"}, longR, "1", false},
        {{"--p-bits", "130"}, "6", "2", false},
        {{"--q-bits", "70"}, "2", "1", false},
        {{"--q-bits", "40"}, "12", "3", false},
        {{"--p-bits", "512", "--q-bits", "160"}, "", "1", false},
    };
    for (const auto& c : cases) {
        std::vector<std::string> roads = {"sieve"};
        if (c.bothRoads) roads.push_back("window");
        for (const std::string& road : roads) {
            std::vector<std::string> arguments =
                Joined(c.sizes, {"--count", std::to_string(c.count), "--format", "json", "--jobs",
                                 "4", "--road", road});
            if (!c.r.empty()) arguments = Joined(arguments, {"--r", c.r, "--s", c.s});
            const std::string trace =
                c.sizes[0] + " " + c.sizes[1] + " " + c.r.substr(0, 8) + " " + c.s + " " + road;
            SCOPED_TRACE(trace);
            const ProcessRun run = RunFgPrime(arguments);
            EXPECT_EQ(run.exitCode, 0) << run.err;
            EXPECT_EQ(run.err, "");
            const std::vector<std::string> lines = Lines(run.out);
            ASSERT_EQ(lines.size(), c.count) << run.out;
            for (const std::string& line : lines) {
                const nlohmann::json record = nlohmann::json::parse(line);
                const mpz_class r(record["R"].get<std::string>());
                const mpz_class y(record["Y"].get<std::string>());
                const mpz_class ys(record["YS"].get<std::string>());
                const mpz_class p(record["P"].get<std::string>());
                if (!c.r.empty()) {
                    EXPECT_EQ(r, mpz_class(c.r));
                }
                EXPECT_EQ(r % 2, 0) << line;
                EXPECT_EQ(record["S"], c.s);
                mpz_class power;
                mpz_pow_ui(power.get_mpz_t(), y.get_mpz_t(), std::stoul(c.s));
                EXPECT_EQ(ys, power) << line;
                EXPECT_EQ(p, r * ys + 1) << line;
                EXPECT_TRUE(IsProbablePrime(y)) << line;
                EXPECT_TRUE(IsProbablePrime(p)) << line;
                for (std::size_t k = 0; k + 1 < c.sizes.size(); k += 2) {
                    const std::size_t size = std::stoul(c.sizes[k + 1]);
                    if (c.sizes[k] == "--bits") {
                        EXPECT_EQ(record["bits"], size);
                        EXPECT_LE(BitsOf(y), std::max<std::size_t>(size, 14)) << line;
                    } else if (c.sizes[k] == "--p-bits") {
                        EXPECT_EQ(record["p_bits"], size);
                        EXPECT_EQ(BitsOf(p), size) << line;
                    } else {
                        EXPECT_EQ(record["q_bits"], size);
                        EXPECT_EQ(BitsOf(y), size) << line;
                    }
                }
                EXPECT_GE(record["candidates"].get<std::int64_t>(), 1);
                EXPECT_GE(record["seconds"].get<double>(), 0.0);
                ExpectTheVerdictsHold(record);
            }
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

std::string WrittenToAFile(const std::string& text) {
    char name[] = "/tmp/fgprime-test-XXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0 || write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
        throw std::runtime_error("cannot write a temporary file");
    close(fd);
    return name;
}

// Prime number i of a seeded run depends on the seed, the options and i alone: a batch split with
// --first prints what the whole batch prints, on any number of threads, on both roads.
TEST(FgPrime, ASeededBatchSplitWithFirstPrintsTheWholeBatch) {
    for (const std::vector<std::string>& sizes : {std::vector<std::string>{"--p-bits", "256"},
                                                  {"--bits", "100", "--road", "window"},
                                                  {"--p-bits", "300", "--q-bits", "96"}}) {
        SCOPED_TRACE(sizes[0] + " " + sizes[1]);
        const std::vector<std::string> seeded = Joined(sizes, {"--seed", "0x5eed"});
        const ProcessRun whole = RunFgPrime(Joined(seeded, {"--count", "6", "--jobs", "5"}));
        const ProcessRun first =
            RunFgPrime(Joined(seeded, {"--first", "0", "--count", "2", "--jobs", "1"}));
        const ProcessRun second =
            RunFgPrime(Joined(seeded, {"--first", "2", "--count", "4", "--jobs", "8"}));
        EXPECT_EQ(whole.exitCode, 0) << whole.err;
        EXPECT_EQ(Lines(whole.out).size(), 6u);
        EXPECT_EQ(first.out + second.out, whole.out);
    }
}

// Without a seed every run draws afresh; with one, every other option that shapes the search keys
// another stream, so that no two requests share a start; and the primes of one run come from
// walks of their own, far apart.
TEST(FgPrime, DrawsAreFreshPerRunPerRequestAndPerPrime) {
    const ProcessRun one = RunFgPrime({"--bits", "128", "--count", "20", "--jobs", "2"});
    const ProcessRun two = RunFgPrime({"--bits", "128", "--count", "20", "--jobs", "2"});
    std::set<std::string> primes;
    for (const std::string& line : Lines(one.out + two.out)) primes.insert(line);
    EXPECT_EQ(primes.size(), 40u);

    const auto topBits = [](const std::vector<std::string>& arguments) {
        const ProcessRun run = RunFgPrime(arguments);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        const mpz_class y(nlohmann::json::parse(run.out)["Y"].get<std::string>());
        return mpz_class(y >> (BitsOf(y) - 32));
    };
    const std::vector<std::string> json = {"--seed", "5", "--format", "json"};
    const mpz_class reference = topBits(Joined(json, {"--p-bits", "512"}));
    for (const std::vector<std::string>& other :
         {std::vector<std::string>{"--p-bits", "513"},
          {"--q-bits", "511"},
          {"--p-bits", "512", "--q-bits", "256"},
          {"--p-bits", "512", "--r", "2", "--s", "1", "--format", "moduli"}}) {
        if (other.back() == "moduli") continue;  // moduli prints no Y; its key is tested below
        EXPECT_NE(topBits(Joined(json, other)), reference) << other[0] << " " << other[1];
    }
    EXPECT_NE(RunFgPrime({"--seed", "5", "--p-bits", "512", "--format", "moduli"}).out.substr(15),
              RunFgPrime({"--seed", "6", "--p-bits", "512", "--format", "moduli"}).out.substr(15));

    const ProcessRun batch = RunFgPrime({"--p-bits", "1024", "--count", "4", "--format", "json"});
    std::vector<mpz_class> ys;
    for (const std::string& line : Lines(batch.out))
        ys.emplace_back(nlohmann::json::parse(line)["Y"].get<std::string>());
    ASSERT_EQ(ys.size(), 4u) << batch.err;
    for (std::size_t i = 0; i < ys.size(); ++i)
        for (std::size_t j = 0; j < i; ++j)
            EXPECT_GT(abs(ys[i] - ys[j]), mpz_class(1) << (1023 - 16)) << i << " and " << j;
}

// No prime is printed twice; where the sizes hold fewer than asked for, the run prints the
// distinct ones it finds and ends with a message and exit code 1.
TEST(FgPrime, NeverPrintsAPrimeTwiceAndSaysWhenTheSizesHoldTooFew) {
    const ProcessRun many = RunFgPrime({"--bits", "24", "--count", "300", "--seed", "3"});
    EXPECT_EQ(many.exitCode, 0) << many.err;
    const std::vector<std::string> lines = Lines(many.out);
    EXPECT_EQ(std::set<std::string>(lines.begin(), lines.end()).size(), 300u);

    const ProcessRun few = RunFgPrime({"--bits", "16", "--count", "1000", "--seed", "3"});
    EXPECT_EQ(few.exitCode, 1);
    const std::vector<std::string> found = Lines(few.out);
    EXPECT_EQ(std::set<std::string>(found.begin(), found.end()).size(), found.size());
    EXPECT_EQ(few.err, "fgprime: the sizes hold fewer distinct primes than asked for: " +
                           std::to_string(found.size()) +
                           " found, then 64 walks in a row repeated them\n");
    ExpectWholeLinesOfPrimes(few.out);
}

// Where writing fails: a progress line that cannot be written costs the line, not the prime; help
// that cannot be written is an error that says so. An R too long for a command line comes from a
// file or stdin.
TEST(FgPrime, WriteFailuresAndAnRFromAFile) {
    const std::string program = FGPRIME_PATH;
    const ProcessRun progress =
        RunProgram("sh", {"-c", program + " --bits 64 --seed 1 --progress 2>/dev/full; echo $?"});
    EXPECT_EQ(Lines(progress.out).size(), 2u) << progress.out;
    EXPECT_EQ(Lines(progress.out).back(), "0");
    for (const char* option : {"--help", "--version"}) {
        const ProcessRun full = RunProgram("sh", {"-c", program + " " + option + " >/dev/full"});
        EXPECT_EQ(full.exitCode, 1) << option;
        EXPECT_EQ(full.err, "fgprime: cannot write: No space left on device\n") << option;
    }
    // An R of 60,206 digits, for R + 1 alone (S = 0): a test before the search that
    // --max-seconds ends promptly, with exit code 3; a short one through stdin.
    const std::string longR =
        WrittenToAFile(mpz_class((mpz_class(1) << 200000) + 2).get_str() + "\n");
    const ProcessRun fromFile =
        RunFgPrime({"--bits", "2", "--r", "@" + longR, "--s", "0", "--max-seconds", "0.5"});
    unlink(longR.c_str());
    EXPECT_EQ(fromFile.exitCode, 3) << fromFile.err;
    const mpz_class r = (mpz_class(1) << 1000) + 2;
    const std::string shortR = WrittenToAFile(r.get_str() + "\n");
    const ProcessRun fromStdin =
        RunProgram("sh", {"-c", program + " --bits 64 --r @- --seed 2 --format json < " + shortR});
    unlink(shortR.c_str());
    EXPECT_EQ(fromStdin.exitCode, 0) << fromStdin.err;
    EXPECT_EQ(nlohmann::json::parse(fromStdin.out)["R"], r.get_str());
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
// every Fermat base and would be turned down by Baillie-PSW candidate after candidate: it is
// refused before the search.
TEST(FgPrime, AConstantCompositePastTheFermatBasesIsRefused) {
    const mpz_class k = 165 * 10007;
    const mpz_class p = (6 * k + 1) * (12 * k + 1) * (18 * k + 1);
    const mpz_class r = (p - 1) / 10007;
    ASSERT_EQ(r * 10007 + 1, p);
    const ProcessRun run = RunFgPrime({"--bits", "14", "--r", r.get_str(), "--road", "window"});
    EXPECT_EQ(run.exitCode, 2) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "fgprime: --r " + r.get_str() +
                           " --s 1: below 15 bits every Y of the window's road "
                           "is 10007, and every P is R*10007^S + 1 = " +
                           p.get_str() +
                           ", which passes Fermat's test to the bases 2 to 6 but fails "
                           "Baillie-PSW\n");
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

// Each block of --format pem has exactly the size asked for, passes OpenSSL's own check and holds
// the prime the same seed gives in JSON: p = P, q = Y (X9.42), and g of order Y (for a safe prime 2
// where 2 is a square mod P, that is P = 7 (mod 8), else 4: the seed gives one safe prime of each
// kind). A q that OpenSSL 3.0 makes no keys for is written, with a warning once a run.
TEST(FgPrime, PemParametersPassOpenSslsChecksAndHoldTheirPrimes) {
    if (RunProgram("openssl", {"version"}).exitCode != 0) GTEST_SKIP() << "no openssl command";
    const struct {
        std::vector<std::string> sizes;
        const char* kind;
        const char* tool;
        const char* verdict;
        const char* warning;
    } cases[] = {
        {{"--p-bits", "600"}, "DH PARAMETERS", "dhparam", "DH parameters appear to be ok.\n", ""},
        {{"--p-bits", "1024", "--q-bits", "160"},
         "X9.42 DH PARAMETERS",
         "pkeyparam",
         "Parameters are valid\n",
         ""},
        {{"--p-bits", "600", "--r", "6", "--s", "2"},
         "X9.42 DH PARAMETERS",
         "pkeyparam",
         "Parameters are valid\n",
         "fgprime: warning: OpenSSL 3.0 makes no keys from X9.42 parameters whose q has 299 bits "
         "(only 160, 224 or 256; ask for them with --q-bits)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sizes[0] + " " + c.sizes[1] + " " + c.sizes.back());
        const std::vector<std::string> common = Joined(c.sizes, {"--count", "2", "--seed", "5"});
        const ProcessRun pem = RunFgPrime(Joined(common, {"--format", "pem"}));
        const ProcessRun json = RunFgPrime(Joined(common, {"--format", "json"}));
        ASSERT_EQ(pem.exitCode, 0) << pem.err;
        EXPECT_EQ(pem.err, c.warning) << "each warning once";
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
            EXPECT_EQ(BitsOf(p), std::stoul(c.sizes[1]));
            if (c.sizes.size() > 2 && c.sizes[2] == "--q-bits") {
                EXPECT_EQ(BitsOf(y), std::stoul(c.sizes[3]));
            }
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

// OpenSSH's moduli lines: the time, type 2, tests 6, the trials, the size less one, the generator
// ssh-keygen chooses (2 for P = 11 mod 24, 5 for P = 23 mod 24 with P = 2, 3 mod 5: it drops the
// other safe primes) and P in hex, a safe prime of exactly the size asked for. Some 60% of the
// lines take 2: forty drawn primes all show one generator once in about 10^9 runs (twelve did once
// in 450).
TEST(FgPrime, ModuliLinesHoldSafePrimesWithTheirGenerators) {
    const ProcessRun run = RunFgPrime({"--p-bits", "512", "--count", "40", "--format", "moduli"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const std::vector<std::string> lines = Lines(run.out);
    ASSERT_EQ(lines.size(), 40u);
    std::set<std::string> generators;
    for (const std::string& line : lines) {
        const std::vector<std::string> fields = Words(line);
        ASSERT_EQ(fields.size(), 7u) << line;
        EXPECT_EQ(fields[0].size(), 14u) << line;
        EXPECT_EQ(fields[0].find_first_not_of("0123456789"), std::string::npos) << line;
        EXPECT_EQ(fields[1] + " " + fields[2] + " " + fields[3] + " " + fields[4], "2 6 5 511");
        EXPECT_EQ(fields[6].find_first_not_of("0123456789ABCDEF"), std::string::npos) << line;
        const mpz_class p(fields[6], 16);
        EXPECT_EQ(BitsOf(p), 512u);
        EXPECT_TRUE(IsProbablePrime(p)) << line;
        EXPECT_TRUE(IsProbablePrime((p - 1) / 2)) << line;
        const long residue = mpz_class(p % 120).get_si();
        const char* generator = residue % 24 == 11 ? "2"
                                : residue % 24 == 23 && (residue % 5 == 2 || residue % 5 == 3)
                                    ? "5"
                                    : "none";
        EXPECT_EQ(fields[5], generator) << line;
        generators.insert(fields[5]);
    }
    EXPECT_EQ(generators.size(), 2u) << "forty primes show both generators";
}

}  // namespace
