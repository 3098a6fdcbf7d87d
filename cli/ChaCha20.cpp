/*
 * Produces a key stream in blocks of 64 bytes and hands it out in pieces of any length. The
 * constructor lays out constants, key, counter and nonce as 16 words in input_; Fill copies from
 * block_ and calls NextBlock whenever used_ says the block is spent. How the calls divide the
 * stream does not change its bytes.
 */
#include "ChaCha20.h"

#include <algorithm>

namespace {

std::uint32_t LittleEndianWord(const std::uint8_t* bytes) {
    return std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 | std::uint32_t{bytes[2]} << 16 |
           std::uint32_t{bytes[3]} << 24;
}

constexpr std::uint32_t RotateLeft(std::uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

void QuarterRound(std::array<std::uint32_t, 16>& x, int a, int b, int c, int d) {
    x[a] += x[b];
    x[d] = RotateLeft(x[d] ^ x[a], 16);
    x[c] += x[d];
    x[b] = RotateLeft(x[b] ^ x[c], 12);
    x[a] += x[b];
    x[d] = RotateLeft(x[d] ^ x[a], 8);
    x[c] += x[d];
    x[b] = RotateLeft(x[b] ^ x[c], 7);
}

}  // namespace

// used_ starts at the block's end, so the first Fill makes a block from the counter as given.
TChaCha20Stream::TChaCha20Stream(const TKey& key, const TCounterAndNonce& counterAndNonce)
    : block_{}, used_(block_.size()) {
    input_[0] = 0x61707865;  // "expand 32-byte k"
    input_[1] = 0x3320646e;
    input_[2] = 0x79622d32;
    input_[3] = 0x6b206574;
    for (int i = 0; i < 8; ++i) input_[4 + i] = LittleEndianWord(key.data() + 4 * i);
    for (int i = 0; i < 4; ++i) input_[12 + i] = LittleEndianWord(counterAndNonce.data() + 4 * i);
}

void TChaCha20Stream::Fill(std::uint8_t* bytes, std::size_t count) {
    while (count > 0) {
        if (used_ == block_.size()) NextBlock();
        // On a fresh stream a Fill of 100 bytes copies 64, then 36, and leaves 28 for the next
        // call.
        const std::size_t taken = std::min(count, block_.size() - used_);
        std::copy_n(block_.data() + used_, taken, bytes);
        used_ += taken;
        bytes += taken;
        count -= taken;
    }
}

void TChaCha20Stream::NextBlock() {
    std::array<std::uint32_t, 16> x = input_;
    // Each pass is a column round and then a diagonal round, so ten passes make the twenty rounds.
    for (int round = 0; round < 10; ++round) {
        QuarterRound(x, 0, 4, 8, 12);
        QuarterRound(x, 1, 5, 9, 13);
        QuarterRound(x, 2, 6, 10, 14);
        QuarterRound(x, 3, 7, 11, 15);
        QuarterRound(x, 0, 5, 10, 15);
        QuarterRound(x, 1, 6, 11, 12);
        QuarterRound(x, 2, 7, 8, 13);
        QuarterRound(x, 3, 4, 9, 14);
    }
    for (int i = 0; i < 16; ++i) {
        const std::uint32_t word = x[i] + input_[i];
        for (int j = 0; j < 4; ++j) block_[4 * i + j] = static_cast<std::uint8_t>(word >> (8 * j));
    }
    used_ = 0;
    // EVP_chacha20 carries a wrapped block counter into the nonce's first word.
    if (++input_[12] == 0) ++input_[13];
}
