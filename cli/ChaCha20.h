// ChaCha20's key stream (RFC 8439), started as OpenSSL's EVP_chacha20 starts it, so that the
// seeded draws stay those of the versions that took it from libcrypto.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

class TChaCha20Stream {
public:
    using TKey = std::array<std::uint8_t, 32>;
    // EVP_chacha20's 16-byte IV: the 32-bit block counter, little-endian, then the 96-bit nonce.
    using TCounterAndNonce = std::array<std::uint8_t, 16>;

    TChaCha20Stream(const TKey& key, const TCounterAndNonce& counterAndNonce);

    // The next `count` bytes of the key stream, continuing where the last call stopped.
    void Fill(std::uint8_t* bytes, std::size_t count);

private:
    void NextBlock();

    std::array<std::uint32_t, 16> input_;
    std::array<std::uint8_t, 64> block_;
    std::size_t used_;
};
