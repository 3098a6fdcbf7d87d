// The seeded streams are those fgprime drew from libcrypto before it had SHA-256 and ChaCha20 of
// its own: the derivation below is that code's, kept here as the reference.
#include <openssl/evp.h>

#include <memory>

#include "Bytes.h"
#include "FGIntTesting.h"
#include "RandomStreams.h"

namespace {

TBytes LibcryptoSha256(const TBytes& data) {
    TBytes digest(32);
    unsigned int length = 0;
    // EXPECT rather than ASSERT, whose early return needs a void function: a failed call is
    // recorded and the digest is returned anyway.
    EXPECT_EQ(EVP_Digest(data.data(), data.size(), digest.data(), &length, EVP_sha256(), nullptr),
              1);
    return digest;
}

// Appends the low bytes of word, most significant first: 0x0102 over 4 bytes gives 00 00 01 02.
// More than 8 bytes would shift past the word's width.
void AppendWord(TBytes& data, std::uint64_t word, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) data.push_back(static_cast<std::uint8_t>(word >> (8 * i)));
}

TBytes LibcryptoStream(const TSeed& seed, const std::string& request, const TStreamId& id,
                       std::size_t count) {
    constexpr char kLabel[] = "fgprime seeded draws, v1";
    std::string master(std::begin(kLabel), std::end(kLabel));  // with its '\0'
    master.append(seed.begin(), seed.end());
    master += request;
    TBytes streamKey = LibcryptoSha256(TBytes(master.begin(), master.end()));
    // The 32-byte digest grows by 8 + 4 + 4 + 8 to 56 bytes; these widths and their order decide
    // the key.
    AppendWord(streamKey, id.Walk.Prime, 8);
    AppendWord(streamKey, id.Walk.Attempt, 4);
    AppendWord(streamKey, static_cast<std::uint32_t>(id.Kind), 4);
    AppendWord(streamKey, id.Index, 8);
    const TBytes key = LibcryptoSha256(streamKey);

    const std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> context(
        EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    // The block counter starts at 0. The nonce can stay zero because the id is already hashed into
    // the key.
    const std::uint8_t counterAndNonce[16] = {};
    TBytes bytes(count);
    int written = 0;
    EXPECT_EQ(
        EVP_EncryptInit_ex(context.get(), EVP_chacha20(), nullptr, key.data(), counterAndNonce), 1);
    // Encrypting zeros in place leaves the bare keystream, and a stream cipher holds nothing back
    // for a final call.
    EXPECT_EQ(EVP_EncryptUpdate(context.get(), bytes.data(), &written, bytes.data(),
                                static_cast<int>(count)),
              1);
    return bytes;
}

TEST(SeededSource, StreamsAreLibcryptosStreams) {
    const Deadline deadline(60, "the seeded streams against libcrypto");
    std::mt19937_64 engine(TestSeed());
    const std::string requests[] = {"", "road=sieve\nbits=0\np-bits=512\nq-bits=0\nr=2\ns=1\n",
                                    std::string(300, 'r')};
    for (const std::string& request : requests) {
        for (int run = 0; run < 20; ++run) {
            TSeed seed{};
            if (run > 0) {
                const TBytes drawn = RandomBytes(engine, seed.size());
                std::copy(drawn.begin(), drawn.end(), seed.begin());
            }
            TStreamId id;
            // Run 1 sets all 64 bits of Prime and Index, so a field cut to fewer bytes would show.
            id.Walk.Prime = run == 1 ? ~std::uint64_t{0} : engine() % 1000;
            id.Walk.Attempt = static_cast<std::uint32_t>(engine() % 3);
            id.Kind = static_cast<TStreamKind>(1 + run % 3);
            id.Index = run == 1 ? ~std::uint64_t{0} : engine() % 100;
            // The source is a temporary gone after this statement, so the stream has to work
            // without it.
            const std::unique_ptr<TRandomBits> stream = TSeededSource(seed, request).Stream(id);
            TBytes read;
            while (read.size() < 700) {
                // Pieces of 1 to 130 bytes start and end inside ChaCha20's 64-byte blocks, so Fill
                // must resume mid-block; the total ends between 700 and 829.
                TBytes piece(1 + engine() % 130);
                stream->Fill(piece.data(), piece.size());
                read.insert(read.end(), piece.begin(), piece.end());
            }
            EXPECT_EQ(read, LibcryptoStream(seed, request, id, read.size()))
                << "run " << run << ", request of " << request.size() << " bytes";
        }
    }
}

}  // namespace
