// Random bits as an explicit value handed to a draw, and the numbers drawn from them. The sieved
// road takes every start and every random base from such a source; where the bytes come from (the
// operating system, or a stream keyed by a seed) is the caller's choice. Qt-free; the window's own
// generator (RunTime.h) is another thing and untouched by these.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "FGInt.h"

class TRandomBits {
public:
    virtual ~TRandomBits() = default;
    // The next `count` bytes of the stream.
    virtual void Fill(std::uint8_t* bytes, std::size_t count) = 0;
};

// What a stream is for: every draw of a walk has its own, so that one prime's draws depend on its
// walk alone, never on how many threads run or in which order they draw.
enum class TStreamKind : std::uint32_t {
    Start = 1,   // the start of a walk's interval (and the R of a group), by interval
    Bases = 2,   // the Miller-Rabin bases of a unit, by unit
    Window = 3,  // the window's draws of a candidate, by candidate
};

// One walk: the search for prime number Prime, Attempt counting the fresh walks it took (a walk
// whose prime repeats an earlier one of the run is followed by another).
struct TWalkId {
    std::uint64_t Prime = 0;
    std::uint32_t Attempt = 0;
};

struct TStreamId {
    TWalkId Walk;
    TStreamKind Kind = TStreamKind::Start;
    std::uint64_t Index = 0;
};

// Hands out the stream of each id. Thread-safe.
class TRandomSource {
public:
    virtual ~TRandomSource() = default;
    virtual std::unique_ptr<TRandomBits> Stream(const TStreamId& id) const = 0;
};

// A uniform whole number in [0, bound), bound >= 1, without bias (rejection of a short tail).
std::uint64_t DrawBelow(std::uint64_t bound, TRandomBits& bits);

// value := a uniform whole number in [low, high], 0 <= low <= high, by rejection: at most two
// draws of bits(high - low) bits on average.
void DrawBetween(const TFGInt& low, const TFGInt& high, TRandomBits& bits, TFGInt& value);
