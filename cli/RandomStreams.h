// Where fgprime's draws come from. Without a seed, the operating system's CSPRNG for every byte
// (getrandom(2)): no two runs, walks or units share a draw. With one, a deterministic stream per
// draw: ChaCha20's key stream under SHA-256(master key, stream id), the master key being
// SHA-256 of the seed and of a text naming every option that shapes the search, so that two
// different requests share no stream even with the same seed. Both are our own (Sha256.h,
// ChaCha20.h), written to give the streams libcrypto gave.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "RandomBits.h"

using TSeed = std::array<std::uint8_t, 32>;  // a number below 2^256, most significant byte first

// The operating system's entropy; std::system_error when it cannot be read.
class TEntropySource : public TRandomSource {
public:
    std::unique_ptr<TRandomBits> Stream(const TStreamId& id) const override;
};

class TSeededSource : public TRandomSource {
public:
    // `request`: the options that shape the search, in a fixed form.
    TSeededSource(const TSeed& seed, const std::string& request);
    std::unique_ptr<TRandomBits> Stream(const TStreamId& id) const override;

private:
    std::array<std::uint8_t, 32> key_;
};
