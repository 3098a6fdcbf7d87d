#include "RandomStreams.h"

#include <sys/random.h>

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <vector>

#include "ChaCha20.h"
#include "Sha256.h"

namespace {

// Names this generator's streams: a later change to how they are drawn gets a new label.
constexpr char kLabel[] = "fgprime seeded draws, v1";

// The system's bytes, read a block at a time: a unit draws a few bytes for each survivor it tests.
class TEntropyBits : public TRandomBits {
public:
    void Fill(std::uint8_t* bytes, std::size_t count) override {
        while (count > 0) {
            if (used_ == block_.size()) Refill();
            const std::size_t taken = std::min(count, block_.size() - used_);
            std::copy_n(block_.data() + used_, taken, bytes);
            std::fill_n(block_.data() + used_, taken, 0);  // no byte is handed out twice
            used_ += taken;
            bytes += taken;
            count -= taken;
        }
    }

private:
    void Refill() {
        std::size_t got = 0;
        while (got < block_.size()) {
            const ssize_t read = getrandom(block_.data() + got, block_.size() - got, 0);
            if (read < 0 && errno == EINTR) continue;
            if (read < 0)
                throw std::system_error(errno, std::generic_category(),
                                        "cannot read the system's random bytes");
            got += static_cast<std::size_t>(read);
        }
        used_ = 0;
    }

    std::array<std::uint8_t, 256> block_{};
    std::size_t used_ = block_.size();
};

void AppendWord(std::vector<std::uint8_t>& data, std::uint64_t word, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) data.push_back(static_cast<std::uint8_t>(word >> (8 * i)));
}

// The key stream (ChaCha20 of zeros) from block 0 under an all-zero nonce.
class TChaChaBits : public TRandomBits {
public:
    explicit TChaChaBits(const TChaCha20Stream::TKey& key) : stream_(key, {}) {}
    void Fill(std::uint8_t* bytes, std::size_t count) override { stream_.Fill(bytes, count); }

private:
    TChaCha20Stream stream_;
};

}  // namespace

std::unique_ptr<TRandomBits> TEntropySource::Stream(const TStreamId& /*id*/) const {
    return std::make_unique<TEntropyBits>();
}

TSeededSource::TSeededSource(const TSeed& seed, const std::string& request) {
    std::vector<std::uint8_t> data(std::begin(kLabel), std::end(kLabel));  // with its '\0'
    data.insert(data.end(), seed.begin(), seed.end());
    data.insert(data.end(), request.begin(), request.end());
    key_ = Sha256(data.data(), data.size());
}

std::unique_ptr<TRandomBits> TSeededSource::Stream(const TStreamId& id) const {
    std::vector<std::uint8_t> data(key_.begin(), key_.end());
    AppendWord(data, id.Walk.Prime, 8);
    AppendWord(data, id.Walk.Attempt, 4);
    AppendWord(data, static_cast<std::uint32_t>(id.Kind), 4);
    AppendWord(data, id.Index, 8);
    return std::make_unique<TChaChaBits>(Sha256(data.data(), data.size()));
}
