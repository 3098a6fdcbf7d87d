// The command line of fgprime: its options, their checks and the help and version texts.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

#include "RandomStreams.h"

enum class TOutputFormat { Text, Json, Pem, Moduli };
enum class TProgressMode { WhenTerminal, Always, Never };

struct TOptions {
    std::int32_t Bits = 0;   // --bits: the window's bit size of Y; 0 when the sizes are exact
    std::int64_t PBits = 0;  // --p-bits: P of exactly this many bits; 0 when not asked
    std::int32_t QBits = 0;  // --q-bits: Y of exactly this many bits; 0 when not asked
    std::string R = "2";     // decimal digits, leading zeros possible
    std::string S = "1";
    std::uint64_t Count = 1;
    std::uint64_t First = 0;
    unsigned Jobs = 1;
    std::optional<TSeed> Seed;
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

// Reads and checks argv (and the file or stdin behind --r @FILE); TUsageError for anything wrong.
// `cores` is the default of --jobs.
TCommand ParseCommandLine(int argc, const char* const* argv, unsigned cores);
