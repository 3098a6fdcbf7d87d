// SHA-256 (FIPS 180-4), for the keys of the seeded draws: a few short messages a run, so plain
// portable code.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

using TSha256Digest = std::array<std::uint8_t, 32>;

TSha256Digest Sha256(const std::uint8_t* data, std::size_t size);
