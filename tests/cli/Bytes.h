// Byte strings for the tests of fgprime's SHA-256, ChaCha20 and PEM blocks: from hex, and drawn.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

using TBytes = std::vector<std::uint8_t>;

// Pairs of hex digits; spaces between them are skipped.
inline TBytes FromHex(const std::string& hex) {
    TBytes bytes;
    std::string pair;
    for (const char digit : hex) {
        if (digit == ' ') continue;
        pair += digit;
        if (pair.size() == 2) {
            bytes.push_back(static_cast<std::uint8_t>(std::stoul(pair, nullptr, 16)));
            pair.clear();
        }
    }
    return bytes;
}

inline TBytes RandomBytes(std::mt19937_64& engine, std::size_t count) {
    TBytes bytes(count);
    for (std::uint8_t& byte : bytes) byte = static_cast<std::uint8_t>(engine());
    return bytes;
}
