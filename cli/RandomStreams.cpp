#include "RandomStreams.h"

#include <openssl/evp.h>
#include <sys/random.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace {

// Names this generator's streams: a later change to how they are drawn gets a new label.
constexpr char kLabel[] = "fgprime seeded draws, v1";

class TEntropyBits : public TRandomBits {
public:
    void Fill(std::uint8_t* bytes, std::size_t count) override {
        while (count > 0) {
            const ssize_t got = getrandom(bytes, count, 0);
            if (got < 0 && errno == EINTR) continue;
            if (got < 0)
                throw std::system_error(errno, std::generic_category(),
                                        "cannot read the system's random bytes");
            bytes += got;
            count -= static_cast<std::size_t>(got);
        }
    }
};

std::array<std::uint8_t, 32> Sha256(const std::vector<std::uint8_t>& data) {
    std::array<std::uint8_t, 32> digest{};
    unsigned int length = 0;
    if (EVP_Digest(data.data(), data.size(), digest.data(), &length, EVP_sha256(), nullptr) != 1 ||
        length != digest.size())
        throw std::runtime_error("libcrypto cannot compute SHA-256");
    return digest;
}

void AppendWord(std::vector<std::uint8_t>& data, std::uint64_t word, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) data.push_back(static_cast<std::uint8_t>(word >> (8 * i)));
}

class TChaChaBits : public TRandomBits {
public:
    explicit TChaChaBits(const std::array<std::uint8_t, 32>& key) : context_(EVP_CIPHER_CTX_new()) {
        const std::uint8_t counterAndNonce[16] = {};
        if (!context_ ||
            EVP_EncryptInit_ex(context_, EVP_chacha20(), nullptr, key.data(), counterAndNonce) != 1)
            throw std::runtime_error("libcrypto cannot start ChaCha20");
    }
    ~TChaChaBits() override { EVP_CIPHER_CTX_free(context_); }
    TChaChaBits(const TChaChaBits&) = delete;
    TChaChaBits& operator=(const TChaChaBits&) = delete;

    // The key stream: ChaCha20 of zeros.
    void Fill(std::uint8_t* bytes, std::size_t count) override {
        std::fill(bytes, bytes + count, 0);
        int written = 0;
        if (EVP_EncryptUpdate(context_, bytes, &written, bytes, static_cast<int>(count)) != 1 ||
            static_cast<std::size_t>(written) != count)
            throw std::runtime_error("libcrypto cannot run ChaCha20");
    }

private:
    EVP_CIPHER_CTX* context_;
};

}  // namespace

std::unique_ptr<TRandomBits> TEntropySource::Stream(const TStreamId& /*id*/) const {
    return std::make_unique<TEntropyBits>();
}

TSeededSource::TSeededSource(const TSeed& seed, const std::string& request) {
    std::vector<std::uint8_t> data(std::begin(kLabel), std::end(kLabel));  // with its '\0'
    data.insert(data.end(), seed.begin(), seed.end());
    data.insert(data.end(), request.begin(), request.end());
    key_ = Sha256(data);
}

std::unique_ptr<TRandomBits> TSeededSource::Stream(const TStreamId& id) const {
    std::vector<std::uint8_t> data(key_.begin(), key_.end());
    AppendWord(data, id.Walk.Prime, 8);
    AppendWord(data, id.Walk.Attempt, 4);
    AppendWord(data, static_cast<std::uint32_t>(id.Kind), 4);
    AppendWord(data, id.Index, 8);
    return std::make_unique<TChaChaBits>(Sha256(data));
}
