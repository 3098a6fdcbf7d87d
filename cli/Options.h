// The command line of fgprime: its options, their checks and the help and version texts.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

enum class TOutputFormat { Text, Json, Pem };
enum class TProgressMode { WhenTerminal, Always, Never };

struct TOptions {
    std::int32_t Bits = 0;
    std::string R = "2";  // decimal digits, leading zeros possible
    std::string S = "1";
    std::uint64_t Count = 1;
    unsigned Jobs = 1;
    std::optional<std::uint64_t> Seed;
    std::string Road;
    TOutputFormat Format = TOutputFormat::Text;
    TProgressMode Progress = TProgressMode::WhenTerminal;
    std::optional<double> MaxSeconds;
};

// A command line that asks for nothing fgprime can do; what() is one line naming the option.
class TUsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What a command line asks for: a search with its options, or a text to print (--help, --version).
struct TCommand {
    bool Search = true;
    TOptions Options;
    std::string Text;
};

// Reads and checks argv; TUsageError for anything wrong. `cores` is the default of --jobs.
TCommand ParseCommandLine(int argc, const char* const* argv, unsigned cores);
