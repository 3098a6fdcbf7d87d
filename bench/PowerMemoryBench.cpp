// The peak heap memory of 32768-bit powers: every allocation of the process goes through the
// operator new below, which keeps the bytes in use and their peak, so each power reports what it
// held at most beyond what was live when it began (its operands and result are made before).
//
//     build/release/bench/PowerMemoryBench
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <random>
#include <string>

#include "FGInt.h"

namespace {

std::atomic<std::size_t> inUse{0}, peak{0};

// Blocks carry their size in front, so that delete knows what it gives back.
constexpr std::size_t kHeader = alignof(std::max_align_t);

void* Allocate(std::size_t size) {
    auto* block = static_cast<unsigned char*>(std::malloc(size + kHeader));
    if (block == nullptr) throw std::bad_alloc();
    *reinterpret_cast<std::size_t*>(block) = size;
    const std::size_t now = inUse.fetch_add(size) + size;
    std::size_t seen = peak.load();
    while (now > seen && !peak.compare_exchange_weak(seen, now)) {
    }
    return block + kHeader;
}

void Free(void* pointer) {
    if (pointer == nullptr) return;
    auto* block = static_cast<unsigned char*>(pointer) - kHeader;
    inUse.fetch_sub(*reinterpret_cast<std::size_t*>(block));
    std::free(block);
}

// A value of exactly `bits` bits (top bit set), odd or even as asked, from a fixed seed.
TFGInt ValueOfBits(std::mt19937_64& engine, std::int64_t bits, bool odd) {
    const std::int64_t digits = (bits + 30) / 31;
    TFGInt value;
    value.Digits.assign(static_cast<std::size_t>(digits) + 1, 0);
    value.Digits[0] = digits;
    for (std::int64_t i = 1; i <= digits; ++i)
        value.Digits[static_cast<std::size_t>(i)] =
            static_cast<std::int64_t>(engine() & 0x7FFFFFFF);
    const int topBit = static_cast<int>((bits - 1) % 31);
    std::int64_t& top = value.Digits[static_cast<std::size_t>(digits)];
    top = (top & ((std::int64_t{1} << topBit) - 1)) | (std::int64_t{1} << topBit);
    value.Digits[1] = odd ? value.Digits[1] | 1 : value.Digits[1] & ~std::int64_t{1};
    return value;
}

template <class F>
void Measure(const char* what, F power) {
    const std::size_t before = inUse.load();
    peak.store(before);
    const auto start = std::chrono::steady_clock::now();
    power();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%-58s %9.1f KiB  (%.2f s)\n", what,
                static_cast<double>(peak.load() - before) / 1024.0, seconds);
}

}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void operator delete(void* pointer) noexcept { Free(pointer); }
void operator delete[](void* pointer) noexcept { Free(pointer); }
void operator delete(void* pointer, std::size_t) noexcept { Free(pointer); }
void operator delete[](void* pointer, std::size_t) noexcept { Free(pointer); }

int main() {
    std::mt19937_64 engine(20261222);
    constexpr std::int64_t kBits = 32768;
    std::printf("Peak heap beyond the operands, 32768-bit values (one is %zu bytes as digits)\n",
                sizeof(std::int64_t) * static_cast<std::size_t>((kBits + 30) / 31 + 1));
    const TFGInt base1024 = ValueOfBits(engine, 1024, true);
    const TFGInt base = ValueOfBits(engine, kBits - 1, false);
    const TFGInt exponent = ValueOfBits(engine, kBits, true);
    const TFGInt odd = ValueOfBits(engine, kBits, true), even = ValueOfBits(engine, kBits, false);
    TFGInt e32, e20000, result;
    FGIntFromDecimalText("32", e32);
    FGIntFromDecimalText("20000", e20000);
    TFGInt three;
    FGIntFromDecimalText("3", three);
    result.Digits.reserve(static_cast<std::size_t>(kBits / 31 + 2));
    Measure("FGIntPower, a 1024-bit base to the 32nd (32768 bits)",
            [&] { FGIntPower(base1024, e32, result); });
    Measure("FGIntPower, 3 to the 20000th (31700 bits)",
            [&] { FGIntPower(three, e20000, result); });
    Measure("FGIntPowerMod, odd 32768-bit modulus, 32768-bit exponent",
            [&] { FGIntPowerMod(base, exponent, odd, result); });
    Measure("FGIntPowerMod, even 32768-bit modulus, 32768-bit exponent",
            [&] { FGIntPowerMod(base, exponent, even, result); });
    return 0;
}
