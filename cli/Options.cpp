/*
 * Turns the command line into a TCommand: either text to print or checked search options. CLI11
 * only sorts the arguments into strings; ParseCommandLine then converts each with a helper of its
 * own, and CheckTheCombination runs last, because it compares values that must already be
 * converted. Bad input ends in a TUsageError, which main prints before it returns the usage exit
 * code. R and S stay decimal text throughout, so their length is not bound to a machine word.
 */
#include "Options.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <limits>

#include "FormChecks.h"
#include "GenerationRoad.h"
#include "IntegerText.h"
#include "Road.h"

namespace {

constexpr unsigned kMostJobs = 1024;
// Y's bit size for --bits and --q-bits: the window's bound too, so that a size the window takes
// is one the command line takes.
constexpr std::int32_t kLargestBitsOfY = 16384;
// Search adds this to a clock's time point. Counted in nanoseconds it is 10^18, which a signed
// 64-bit count (up to about 9.2 * 10^18) still holds.
constexpr double kMostSeconds = 1e9;  // about 31 years

// Fixed text, not built from the options registered in ParseCommandLine, so a new option or value
// has to be added here by hand.
const char* const kSynopsis =
    "Usage: fgprime --bits N | --p-bits L | --q-bits N | --p-bits L --q-bits N\n"
    "               [--r R | --r @FILE] [--s S] [--count K] [--first I] [--jobs J]\n"
    "               [--seed X] [--road sieve|window] [--format text|json|pem|moduli]\n"
    "               [--quiet | --progress] [--max-seconds T]\n"
    "       fgprime --help | --version\n"
    "\n"
    "Searches for primes P = R*Y^S + 1 with Y prime. The sieve road walks Y upward from a random\n"
    "start, striking out every Y for which Y or P has a small prime factor; the window's road\n"
    "moves each fresh Blum-Blum-Shub draw to the next probable prime Y, as the window of this\n"
    "project does. P must pass Fermat's test to the bases 2, 3, 4, 5 and 6; then Y is proven\n"
    "(below 2^64) or passes Baillie-PSW, and P is proven from Y by Pocklington's theorem (when\n"
    "Y^S > R) or passes Baillie-PSW. Every prime has a walk of its own, and every start and\n"
    "random base comes from the operating system's random generator unless --seed is given.\n"
    "Prints the primes on stdout, and a progress line on stderr while that is a terminal.\n";

// The numbers must agree with TExitCode and SignalExitCode in FgPrime.cpp: 130 is 128 + 2 for
// SIGINT, 143 is 128 + 15 for SIGTERM.
const char* const kFooter =
    "Examples: Diffie-Hellman parameters for nginx or OpenVPN (a safe prime of 2048 bits):\n"
    "    fgprime --p-bits 2048 --format pem > dhparams.pem\n"
    "twenty groups for sshd's moduli file:\n"
    "    fgprime --p-bits 3072 --count 20 --format moduli >> moduli\n"
    "a 2048-bit P with a 256-bit prime Y dividing P - 1 (X9.42 parameters):\n"
    "    fgprime --p-bits 2048 --q-bits 256 --format pem > dhx.pem\n"
    "\n"
    "Exit status: 0 all K primes found; 2 a usage error, or R and S that can never give a\n"
    "prime, or sizes that hold none; 3 --max-seconds ran out; 130 interrupted by SIGINT, 143\n"
    "by SIGTERM (the primes found so far are printed in these three cases); 1 any other\n"
    "failure, also when the sizes hold fewer distinct primes than asked for.\n";

// The synopsis first, then one line per option: its names and its value, as in a man page.
class THelpFormatter : public CLI::Formatter {
public:
    // Replaces the usage line CLI11 would derive from the registered options.
    std::string make_usage(const CLI::App* /*app*/, std::string /*name*/) const override {
        return kSynopsis;
    }
    std::string make_description(const CLI::App* /*app*/) const override { return ""; }
    // Options made by the `text` helper show their value's name. Flags carry no option text and
    // show nothing, which keeps CLI11's own notes, such as the excluded options, out of the help.
    std::string make_option_opts(const CLI::Option* option) const override {
        return option->get_option_text().empty() ? "" : " " + option->get_option_text();
    }
};

// Empty text is refused, and so are signs, spaces and exponents. Callers rely on this before they
// subtract '0' from a character or pass the text to std::stod.
bool AllDigits(const std::string& text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

// A decimal whole number from `least` to `most`.
std::uint64_t WholeNumber(const std::string& option, const std::string& text, std::uint64_t least,
                          std::uint64_t most) {
    // Builds the exception and leaves the throwing to the three places below, so that they share
    // one message.
    const auto refuse = [&] {
        return TUsageError(option + ": " + Quoted(text) + " is not a whole number from " +
                           std::to_string(least) + " to " + std::to_string(most));
    };
    if (!AllDigits(text)) throw refuse();
    std::uint64_t value = 0;
    for (const char c : text) {
        const auto digit = static_cast<std::uint64_t>(c - '0');
        // The same test as value * 10 + digit > most, without the overflow; it needs most >= 9.
        // With most = 1024, "1024" reaches value 102 and digit 4, and 102 > 1020 / 10 is false;
        // "1025" gives 102 > 1019 / 10 = 101 and is refused.
        if (value > (most - digit) / 10) throw refuse();
        value = value * 10 + digit;
    }
    // Only the finished value can be held against the lower bound: "16" passes through 1 on its
    // way.
    if (value < least) throw refuse();
    return value;
}

std::int32_t BitSize(const std::string& text) {
    try {
        // --bits goes through StrToInt and CheckedBitSize and not WholeNumber, so those two decide
        // what text and which sizes it takes. The catch turns their exceptions into usage errors;
        // otherwise main would return kFailure for a mistyped size.
        return CheckedBitSize(StrToInt(text), kLargestBitsOfY);
    } catch (const std::exception& error) {  // ConversionError or the range's out_of_range
        throw TUsageError(std::string("--bits: ") + error.what());
    }
}

std::string DecimalDigits(const std::string& option, const std::string& text) {
    if (!AllDigits(text))
        throw TUsageError(option + ": " + Quoted(text) +
                          " is not a whole number in decimal digits");
    // The text comes back as typed, leading zeros included, so later comparisons go through Spells
    // and not ==.
    return text;
}

// The digits of --r: the value itself, or what the file after '@' holds ("@-": stdin), for an R
// longer than the kernel takes in one argument. One final line break is allowed.
std::string DigitsOrFile(const std::string& option, const std::string& text) {
    // The empty test guards text[0]; empty text then fails in DecimalDigits.
    if (text.empty() || text[0] != '@') return DecimalDigits(option, text);
    const std::string name = text.substr(1);
    std::ifstream file;
    std::istream* in = &std::cin;
    if (name != "-") {
        file.open(name, std::ios::binary);
        if (!file)
            throw TUsageError(option + ": cannot read " + Quoted(name) + ": " +
                              std::strerror(errno));
        in = &file;
    }
    // The extra parentheses keep this from being read as a function declaration. The iterators
    // stop at a read error as they do at the end of the file, so bad() has to tell the two apart.
    std::string digits((std::istreambuf_iterator<char>(*in)), std::istreambuf_iterator<char>());
    if (in->bad()) throw TUsageError(option + ": cannot read " + Quoted(name));
    // The order matters: "12\r\n" loses its '\n' and then its '\r'. A second line break stays in
    // the text and fails the digit test.
    if (!digits.empty() && digits.back() == '\n') digits.pop_back();
    if (!digits.empty() && digits.back() == '\r') digits.pop_back();
    if (!AllDigits(digits))
        throw TUsageError(option + ": " + Quoted(name) +
                          " holds no whole number in decimal digits");
    return digits;
}

// A seed: a decimal number below 2^64, or 0x and up to 64 hex digits.
TSeed SeedValue(const std::string& text) {
    // The seed is one big-endian number, right-aligned over zeros, so 255 and 0xff give the same
    // bytes. The hex loop also needs the zeros, because it sets its digits with |=.
    TSeed seed{};
    // A bare "0x" does not count as hex; it falls to the decimal branch and is refused there,
    // which is why that message names both forms.
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    if (!hex) {
        std::uint64_t value = 0;
        try {
            value = WholeNumber("--seed", text, 0, std::numeric_limits<std::uint64_t>::max());
        } catch (const TUsageError&) {
            throw TUsageError("--seed: " + Quoted(text) +
                              " is neither a whole number from 0 to 18446744073709551615 nor 0x "
                              "and 1 to 64 hex digits");
        }
        // The low byte goes last: 258 puts 2 in the last byte and 1 in the one before it.
        for (std::size_t i = 0; i < 8; ++i)
            seed[seed.size() - 1 - i] = static_cast<std::uint8_t>(value >> (8 * i));
        return seed;
    }
    const std::string digits = text.substr(2);
    // The limit of 64 digits also bounds the index below, which reaches back at most 32 bytes from
    // the seed's end.
    if (digits.size() > 64 ||
        digits.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        throw TUsageError("--seed: " + Quoted(text) +
                          " is neither a whole number from 0 to 18446744073709551615 nor 0x "
                          "and 1 to 64 hex digits");
    // Digits are taken from the right, two to a byte, the first of each pair as the low half.
    // "0x1a2" gives a last byte of a2 and 01 before it, so an odd number of digits needs no
    // padding.
    for (std::size_t i = 0; i < digits.size(); ++i) {
        const char c = digits[digits.size() - 1 - i];
        const int nibble = std::isdigit(static_cast<unsigned char>(c))
                               ? c - '0'
                               : std::tolower(static_cast<unsigned char>(c)) - 'a' + 10;
        seed[seed.size() - 1 - i / 2] |= static_cast<std::uint8_t>(nibble << (4 * (i % 2)));
    }
    return seed;
}

// Whether decimal digits, leading zeros allowed, spell the value.
bool Spells(const std::string& digits, const std::string& value) {
    // Skips the leading zeros and compares the rest, so "002" spells "2". Text of zeros alone has
    // no first nonzero digit; it is compared as empty text, which is what the value "0" is turned
    // into. The value itself must come without leading zeros.
    const std::size_t first = digits.find_first_not_of('0');
    return digits.compare(first == std::string::npos ? digits.size() : first, std::string::npos,
                          value == "0" ? "" : value) == 0;
}

// Seconds as decimal digits with an optional fraction: "30", "0.5".
double Seconds(const std::string& text) {
    // Without a point, substr takes the whole text and the fraction becomes "0". Both sides of a
    // point need digits, so ".5" and "5." are refused.
    const std::size_t point = text.find('.');
    const std::string whole = text.substr(0, point);
    const std::string fraction = point == std::string::npos ? "0" : text.substr(point + 1);
    double seconds = 0;
    // Ten digits are enough for 10^9, and the length limit keeps an endless whole part away from
    // std::stod. Text that fails here leaves seconds at 0, so the range test below refuses it with
    // the same message as a real 0.
    if (AllDigits(whole) && AllDigits(fraction) && whole.size() <= 10)
        seconds = std::stod(whole + "." + fraction);
    if (!(seconds > 0 && seconds <= kMostSeconds))
        throw TUsageError("--max-seconds: " + Quoted(text) +
                          " is not a number of seconds above 0 (and at most 10^9)");
    return seconds;
}

std::string JoinedNames(const std::vector<std::string>& names) {
    std::string joined;
    for (const std::string& name : names) joined += (joined.empty() ? "" : ", ") + name;
    return joined;
}

// CLI11's messages, made one line: "--count: 1 required K missing".
std::string OneLine(std::string message) {
    std::replace(message.begin(), message.end(), '\n', ' ');
    return message;
}

// What the options ask for together: exact sizes for what is deployed, the window's road for
// the window's draws only, and no more primes than the sizes can give.
void CheckTheCombination(const TOptions& options, const std::string& format, bool formGiven) {
    // A size of 0 means that its option was not given, since the least sizes ParseCommandLine
    // accepts are above 0. Where several rules are broken, the first one below decides the
    // message.
    const bool group = options.PBits > 0 && options.QBits > 0;
    const bool deployed =
        options.Format == TOutputFormat::Pem || options.Format == TOutputFormat::Moduli;
    const bool window = options.Road == "window";
    // formGiven tells whether --r or --s was typed, not what they hold: even --r 2, the default,
    // is refused for a group.
    if (group && formGiven)
        throw TUsageError(
            "--p-bits with --q-bits: the group draws its own even R with S = 1; "
            "leave out --r and --s");
    if (window && deployed)
        throw TUsageError(
            "--road window: the window's road is not for keys or groups; it writes "
            "no --format " +
            format);
    if (window && options.Bits == 0)
        throw TUsageError(
            "--road window: the window's road draws Y as the window does; give its "
            "size with --bits");
    // --bits and --p-bits exclude each other in the parser, so a positive Bits here explains the
    // missing PBits, and the message can name the option that was used.
    if (deployed && options.PBits == 0)
        throw TUsageError("--format " + format + ": " +
                          (options.Bits > 0 ? "--bits N gives P of at most N bits"
                                            : "--q-bits leaves P's size open") +
                          "; ask for P's exact size with --p-bits");
    // Y^0 = 1 makes P the same for every Y. Past this check S = 0 remains only for text or json
    // with --bits or --q-bits.
    if (Spells(options.S, "0") && (deployed || options.PBits > 0))
        throw TUsageError((deployed ? "--format " + format : std::string("--p-bits")) +
                          ": with S = 0, P = R + 1 has no subgroup of order Y");
    // Compared by value, so --r 02 passes, and so does a file that holds 2.
    if (options.Format == TOutputFormat::Moduli &&
        (group || !Spells(options.R, "2") || !Spells(options.S, "1")))
        throw TUsageError(
            "--format moduli: OpenSSH's groups are safe primes: R = 2, S = 1, "
            "without --q-bits");
    if (Spells(options.S, "0") && options.Count > 1)
        throw TUsageError("--count: with S = 0 every P is R + 1, so there is one P to give");
    // Every start of so few bits lies below 10007, the least Y, and walks to the same one.
    if (options.Bits > 0 && options.Bits < 15 && options.Count > 1)
        throw TUsageError(
            "--count: below 15 bits every walk reaches the same Y (10007 on the "
            "window's road), so there is one P to give");
}

}  // namespace

// Every value arrives as text and is converted after the parse, so the wording and the limits of
// most refusals come from the helpers above and not from CLI11. Nothing is searched or printed
// here: help and version come back as text with the search flag false.
TCommand ParseCommandLine(int argc, const char* const* argv, unsigned cores) {
    CLI::App app("", "fgprime");
    app.formatter(std::make_shared<THelpFormatter>());
    app.footer(kFooter);
    // Has to follow the call that installs THelpFormatter, because the width is stored in the
    // formatter in use.
    app.get_formatter()->column_width(22);
    app.set_help_flag("-h,--help", "print this help and exit");
    // FGPRIME_VERSION must be a string literal, as it is joined to the one before it.
    app.set_version_flag("--version", "fgprime " FGPRIME_VERSION, "print the version and exit");

    TCommand command;
    TOptions& options = command.Options;
    // The defaults are text too and pass through the same conversions as typed values. Those left
    // empty are read only when their option was given.
    std::string bits, pBits, qBits, r = "2", count = "1", first = "0";
    // hardware_concurrency may return 0 where the number of cores is unknown; --jobs needs at
    // least 1.
    std::string jobs = std::to_string(std::max(cores, 1u)), seed, maxSeconds;
    // The default road is whichever RoadNames() lists first, so reordering that list changes what
    // a plain command does.
    std::string road = RoadNames().front(), format = "text";
    bool quiet = false;
    bool progress = false;
    // CLI11 keeps a reference to `value` and writes to it during the parse, so each string passed
    // here must live until app.parse returns.
    const auto text = [&app](const char* names, std::string& value, const char* shown,
                             const char* description) {
        return app.add_option(names, value, description)->option_text(shown)->type_name(shown);
    };
    CLI::Option* bitsOption = text("-b,--bits", bits, "N",
                                   "the window's size of Y, 2 to 16384: Y of at most N - 1 bits,\n"
                                   "as the window draws it (text and json only)");
    CLI::Option* pBitsOption =
        text("--p-bits", pBits, "L",
             "P of exactly L bits, 16 to 1048576: Y from the interval where\n"
             "R*Y^S + 1 has L bits; with --q-bits, an (L, N) group: S = 1\n"
             "and an even R drawn for each start");
    CLI::Option* qBitsOption = text("--q-bits", qBits, "N", "Y of exactly N bits, 15 to 16384");
    CLI::Option* rOption = text("-r,--r", r, "R",
                                "the multiplier R, in decimal digits (default 2); @FILE reads\n"
                                "them from FILE, @- from stdin");
    // Bound straight to options.S, whose initial value is the default; the digits are checked only
    // after the parse.
    CLI::Option* sOption =
        text("-s,--s", options.S, "S", "the exponent S, in decimal digits (default 1)");
    text("-n,--count", count, "K",
         "how many primes to print (default 1), each from a walk of its\n"
         "own, in order");
    text("--first", first, "I",
         "begin at prime number I of the run (default 0): with a seed,\n"
         "--first 0 --count 3 and --first 3 --count 3 print --count 6");
    text("-j,--jobs", jobs, "J", "search on J threads (default: one per core)");
    CLI::Option* seedOption =
        text("--seed", seed, "X",
             "draw from a generator keyed by X (below 2^64, or 0x and up to\n"
             "64 hex digits) and the options that shape the search: the same\n"
             "command then prints the same primes on every machine, whatever\n"
             "J is; for tests and batches, not for groups to deploy (default:\n"
             "the operating system's random bytes)");
    text("--road", road, "sieve|window",
         "sieve: walk Y upward over a sieve (default); window: the\n"
         "window's own road, a fresh draw for every candidate, to\n"
         "reproduce the window (not for keys or groups)");
    text("--format", format, "text|json|pem|moduli",
         "text: each P in decimal (default); json: one JSON object per\n"
         "prime with the sizes, R, S, Y, YS, P, candidates, seconds,\n"
         "Y_test and P_proof (with Pocklington's witness); pem:\n"
         "Diffie-Hellman parameters, PKCS#3 (p, g) for R = 2, S = 1, else\n"
         "X9.42 (p, q = Y, g of order Y); moduli: OpenSSH's moduli lines\n"
         "(safe primes); pem and moduli need --p-bits");
    CLI::Option* quietFlag = app.add_flag("--quiet", quiet, "no progress line");
    CLI::Option* progressFlag =
        app.add_flag("--progress", progress, "the progress line also when stderr is no terminal");
    quietFlag->excludes(progressFlag);
    // Giving --bits with either other size is a parse error. --p-bits and --q-bits do not exclude
    // each other, since together they ask for a group.
    bitsOption->excludes(pBitsOption)->excludes(qBitsOption);
    CLI::Option* maxSecondsOption =
        text("--max-seconds", maxSeconds, "T",
             "stop after T seconds (a decimal fraction allowed), print what\n"
             "was found and exit with 3");

    try {
        // Help and version requests are exceptions derived from ParseError, so their handlers must
        // stand before the general one, or --help would end as a usage error.
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        return {false, {}, app.help()};
    } catch (const CLI::CallForVersion& version) {
        return {false, {}, std::string(version.what()) + "\n"};
    } catch (const CLI::ParseError& error) {
        throw TUsageError(OneLine(error.what()));
    }

    // count() and not the text decides, so --bits "" reaches BitSize as a value and is not
    // mistaken for a missing option.
    if (bitsOption->count() > 0) {
        options.Bits = BitSize(bits);
    } else if (pBitsOption->count() == 0 && qBitsOption->count() == 0) {
        throw TUsageError("--bits, --p-bits or --q-bits is required");
    }
    if (pBitsOption->count() > 0)
        options.PBits =
            static_cast<std::int64_t>(WholeNumber("--p-bits", pBits, 16, kLargestPBits));
    if (qBitsOption->count() > 0)
        options.QBits =
            static_cast<std::int32_t>(WholeNumber("--q-bits", qBits, 15, kLargestBitsOfY));
    // Runs after the parse, so a request for help or a misspelt option never waits on stdin for R.
    options.R = DigitsOrFile("--r", r);
    options.S = DecimalDigits("--s", options.S);
    options.Count = WholeNumber("--count", count, 1, std::numeric_limits<std::uint64_t>::max());
    options.First = WholeNumber("--first", first, 0, std::numeric_limits<std::uint64_t>::max());
    if (options.First > std::numeric_limits<std::uint64_t>::max() - options.Count)
        throw TUsageError("--first: I + K must stay below 2^64");
    options.Jobs = static_cast<unsigned>(WholeNumber("--jobs", jobs, 1, kMostJobs));
    // 0 is a valid seed, so only the option's presence can tell a seeded run from one that draws
    // from TEntropySource.
    if (seedOption->count() > 0) options.Seed = SeedValue(seed);
    if (std::find(RoadNames().begin(), RoadNames().end(), road) == RoadNames().end())
        throw TUsageError("--road: " + Quoted(road) +
                          " is not a road (the roads: " + JoinedNames(RoadNames()) + ")");
    options.Road = road;
    if (format == "text")
        options.Format = TOutputFormat::Text;
    else if (format == "json")
        options.Format = TOutputFormat::Json;
    else if (format == "pem")
        options.Format = TOutputFormat::Pem;
    else if (format == "moduli")
        options.Format = TOutputFormat::Moduli;
    else
        throw TUsageError("--format: " + Quoted(format) +
                          " is not a format (the formats: text, json, pem, moduli)");

    // Takes the format as typed for its messages, and needs the sizes, R, S, the count and the
    // road in their final form.
    CheckTheCombination(options, format, rOption->count() > 0 || sOption->count() > 0);
    // The parser has already refused --quiet with --progress, so the order of these tests hides no
    // conflict.
    options.Progress = quiet      ? TProgressMode::Never
                       : progress ? TProgressMode::Always
                                  : TProgressMode::WhenTerminal;
    // Left unset without the option, and Search then runs with no deadline.
    if (maxSecondsOption->count() > 0) options.MaxSeconds = Seconds(maxSeconds);
    return command;
}
