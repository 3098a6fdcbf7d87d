#include "Options.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <limits>

#include "GenerationRoad.h"
#include "Road.h"
#include "RunTime.h"

namespace {

constexpr unsigned kMostJobs = 1024;
constexpr double kMostSeconds = 1e9;  // about 31 years

const char* const kSynopsis =
    "Usage: fgprime --bits N [--r R] [--s S] [--count K] [--jobs J] [--seed X]\n"
    "               [--road sieve|window] [--format text|json|pem] [--quiet | --progress]\n"
    "               [--max-seconds T]\n"
    "       fgprime --help | --version\n"
    "\n"
    "Searches for probable primes P = R*Y^S + 1 with Y prime. Both roads start where the window\n"
    "of this project does, at a Blum-Blum-Shub number of at most N - 1 bits. The sieve road walks\n"
    "Y upward from there, striking out every Y for which Y or P has a small prime factor; the\n"
    "window's road moves each fresh draw to the next probable prime Y. P must pass Fermat's test\n"
    "to the bases 2, 3, 4, 5 and 6; then Y is proven (below 2^64) or passes Baillie-PSW, and P is\n"
    "proven from Y by Pocklington's theorem (when Y^S > R) or passes Baillie-PSW. Prints the\n"
    "primes on stdout, and a progress line on stderr while that is a terminal.\n";

const char* const kFooter =
    "Example: ten safe primes P = 2Y + 1 of at most 512 bits, as JSON Lines, on every core:\n"
    "    fgprime --bits 512 --count 10 --format json\n"
    "Diffie-Hellman parameters for nginx or OpenVPN (a safe prime of 2048 bits):\n"
    "    fgprime --bits 2048 --format pem > dhparams.pem\n"
    "\n"
    "Exit status: 0 all K primes found; 2 a usage error, or R and S that can never give a\n"
    "prime, or a P that could exceed 2^20 bits; 3 --max-seconds ran out; 130 interrupted by\n"
    "SIGINT, 143 by SIGTERM (the primes found so far are printed in these three cases);\n"
    "1 any other failure.\n";

// The synopsis first, then one line per option: its names and its value, as in a man page.
class THelpFormatter : public CLI::Formatter {
public:
    std::string make_usage(const CLI::App* /*app*/, std::string /*name*/) const override {
        return kSynopsis;
    }
    std::string make_description(const CLI::App* /*app*/) const override { return ""; }
    std::string make_option_opts(const CLI::Option* option) const override {
        return option->get_option_text().empty() ? "" : " " + option->get_option_text();
    }
};

bool AllDigits(const std::string& text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

// A decimal whole number from `least` to `most`.
std::uint64_t WholeNumber(const std::string& option, const std::string& text, std::uint64_t least,
                          std::uint64_t most) {
    const auto refuse = [&] {
        return TUsageError(option + ": " + Quoted(text) + " is not a whole number from " +
                           std::to_string(least) + " to " + std::to_string(most));
    };
    if (!AllDigits(text)) throw refuse();
    std::uint64_t value = 0;
    for (const char c : text) {
        const auto digit = static_cast<std::uint64_t>(c - '0');
        if (value > (most - digit) / 10) throw refuse();
        value = value * 10 + digit;
    }
    if (value < least) throw refuse();
    return value;
}

std::int32_t BitSize(const std::string& text) {
    try {
        return CheckedBitSize(StrToInt(text));
    } catch (const std::exception& error) {  // ConversionError or the range's out_of_range
        throw TUsageError(std::string("--bits: ") + error.what());
    }
}

std::string DecimalDigits(const std::string& option, const std::string& text) {
    if (!AllDigits(text))
        throw TUsageError(option + ": " + Quoted(text) +
                          " is not a whole number in decimal digits");
    return text;
}

// Seconds as decimal digits with an optional fraction: "30", "0.5".
double Seconds(const std::string& text) {
    const std::size_t point = text.find('.');
    const std::string whole = text.substr(0, point);
    const std::string fraction = point == std::string::npos ? "0" : text.substr(point + 1);
    double seconds = 0;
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

}  // namespace

TCommand ParseCommandLine(int argc, const char* const* argv, unsigned cores) {
    CLI::App app("", "fgprime");
    app.formatter(std::make_shared<THelpFormatter>());
    app.footer(kFooter);
    app.get_formatter()->column_width(22);
    app.set_help_flag("-h,--help", "print this help and exit");
    app.set_version_flag("--version", "fgprime " FGPRIME_VERSION, "print the version and exit");

    TCommand command;
    TOptions& options = command.Options;
    std::string bits, count = "1", jobs = std::to_string(std::max(cores, 1u)), seed, maxSeconds;
    std::string road = RoadNames().front(), format = "text";
    bool quiet = false;
    bool progress = false;
    const auto text = [&app](const char* names, std::string& value, const char* shown,
                             const char* description) {
        return app.add_option(names, value, description)->option_text(shown)->type_name(shown);
    };
    text("-b,--bits", bits, "N", "the size of Y in bits, 2 to 16384 (required)")->required();
    text("-r,--r", options.R, "R", "the multiplier R, in decimal digits (default 2)");
    text("-s,--s", options.S, "S", "the exponent S, in decimal digits (default 1)");
    text("-n,--count", count, "K", "how many primes to print (default 1)");
    text("-j,--jobs", jobs, "J", "search on J threads (default: one per core)");
    CLI::Option* seedOption =
        text("--seed", seed, "X",
             "draw from the seed X, 0 to 2^64 - 1: the same options then print\n"
             "the same primes on every run and machine, whatever J is\n"
             "(default: a seed from the clock)");
    text("--road", road, "sieve|window",
         "sieve: walk Y upward over a sieve (default); window: the\n"
         "window's own road, a fresh draw for every candidate");
    text("--format", format, "text|json|pem",
         "text: each P in decimal (default); json: one JSON object per\n"
         "prime with bits, R, S, Y, YS, P, candidates, seconds, Y_test\n"
         "and P_proof (with Pocklington's witness); pem: Diffie-Hellman\n"
         "parameters, PKCS#3 (p, g) for R = 2, S = 1, else X9.42 (p,\n"
         "q = Y, g of order Y); OpenSSL takes P of 512 bits or more");
    CLI::Option* quietFlag = app.add_flag("--quiet", quiet, "no progress line");
    CLI::Option* progressFlag =
        app.add_flag("--progress", progress, "the progress line also when stderr is no terminal");
    quietFlag->excludes(progressFlag);
    CLI::Option* maxSecondsOption =
        text("--max-seconds", maxSeconds, "T",
             "stop after T seconds (a decimal fraction allowed), print what\n"
             "was found and exit with 3");

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        return {false, {}, app.help()};
    } catch (const CLI::CallForVersion& version) {
        return {false, {}, std::string(version.what()) + "\n"};
    } catch (const CLI::ParseError& error) {
        throw TUsageError(OneLine(error.what()));
    }

    options.Bits = BitSize(bits);
    options.R = DecimalDigits("--r", options.R);
    options.S = DecimalDigits("--s", options.S);
    options.Count = WholeNumber("--count", count, 1, std::numeric_limits<std::uint64_t>::max());
    options.Jobs = static_cast<unsigned>(WholeNumber("--jobs", jobs, 1, kMostJobs));
    if (seedOption->count() > 0)
        options.Seed = WholeNumber("--seed", seed, 0, std::numeric_limits<std::uint64_t>::max());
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
    else
        throw TUsageError("--format: " + Quoted(format) +
                          " is not a format (the formats: text, json, pem)");
    if (options.Format == TOutputFormat::Pem &&
        options.S.find_first_not_of('0') == std::string::npos)
        throw TUsageError("--format pem: with S = 0, P = R + 1 has no subgroup of order Y");
    options.Progress = quiet      ? TProgressMode::Never
                       : progress ? TProgressMode::Always
                                  : TProgressMode::WhenTerminal;
    if (maxSecondsOption->count() > 0) options.MaxSeconds = Seconds(maxSeconds);
    return command;
}
