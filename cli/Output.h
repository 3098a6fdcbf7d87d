// What fgprime writes: each prime as one whole line on stdout (text or JSON Lines), and the
// progress line on stderr, rewritten in place. The writers know nothing of the road but the
// record it returns.
#pragma once

#include <memory>
#include <string>

#include "Options.h"
#include "Road.h"
#include "Scheduler.h"

// Writes the whole text to the file descriptor, resuming after interrupted or partial writes;
// std::system_error when the descriptor refuses it.
void WriteWhole(int fd, const std::string& text);

class TPrimeWriter {
public:
    virtual ~TPrimeWriter() = default;
    // The text of one prime, ending with a newline.
    virtual std::string Format(const TFoundPrime& prime) const = 0;
    // A line for stderr about what was written for the prime (without "fgprime: " and the line
    // break), or nothing.
    virtual std::string Warning(const TFoundPrime& /*prime*/) const { return ""; }
};

// The sizes the writers name: the options' N, L and N as given (0 for those not given), and S.
struct TWriterInputs {
    std::int32_t Bits = 0;
    std::int64_t PBits = 0;
    std::int32_t QBits = 0;
    TFGInt S;
};

std::unique_ptr<TPrimeWriter> MakeWriter(TOutputFormat format, const TWriterInputs& inputs);

// "found 3 of 30, 1204 candidates tested, 401 per second, 3.0 s", rewritten in place on stderr
// at most ten times a second, and cleared before anything else is written there. Candidates
// turned down after their Fermat bases, if ever, are counted at its end. A line that cannot be
// written is given up, never the search.
class TProgressLine {
public:
    explicit TProgressLine(bool shown) : shown_(shown) {}
    ~TProgressLine() { Clear(); }
    TProgressLine(const TProgressLine&) = delete;
    TProgressLine& operator=(const TProgressLine&) = delete;

    void Show(const TProgress& progress);
    void Clear();

private:
    bool shown_;
    std::size_t width_ = 0;  // of the line on screen; 0 when there is none
};
