// A repeatable random source for tests and benchmarks: each stream's bytes from a Mersenne Twister
// seeded by the source's seed and the stream's id, so that a walk draws the same starts in every
// run (and under any sieve bound). Header-only; its users link `search`.
#pragma once

#include <cstdint>
#include <memory>
#include <random>

#include "RandomBits.h"

class MersenneSource : public TRandomSource {
public:
    explicit MersenneSource(std::uint64_t seed) : seed_(seed) {}
    std::unique_ptr<TRandomBits> Stream(const TStreamId& id) const override {
        std::seed_seq sequence{seed_, id.Walk.Prime, std::uint64_t{id.Walk.Attempt},
                               static_cast<std::uint64_t>(id.Kind), id.Index};
        return std::make_unique<Bits>(std::mt19937_64(sequence));
    }

private:
    struct Bits : TRandomBits {
        explicit Bits(std::mt19937_64 engine) : engine(engine) {}
        void Fill(std::uint8_t* bytes, std::size_t count) override {
            for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<std::uint8_t>(engine());
        }
        std::mt19937_64 engine;
    };
    std::uint64_t seed_;
};
