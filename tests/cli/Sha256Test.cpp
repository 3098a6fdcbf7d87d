// fgprime's SHA-256: the published digests, and libcrypto's for every length around the padding's
// edges and for random messages.
#include <openssl/evp.h>

#include "Bytes.h"
#include "FGIntTesting.h"
#include "Sha256.h"

namespace {

TBytes Digest(const std::string& message) {
    const TSha256Digest digest =
        Sha256(reinterpret_cast<const std::uint8_t*>(message.data()), message.size());
    return TBytes(digest.begin(), digest.end());
}

TBytes LibcryptoDigest(const TBytes& message) {
    TBytes digest(32);
    unsigned int length = 0;
    EXPECT_EQ(
        EVP_Digest(message.data(), message.size(), digest.data(), &length, EVP_sha256(), nullptr),
        1);
    return digest;
}

// FIPS 180-4's examples and NIST's million 'a'; the 55-, 63- and 64-byte ones (one block with the
// length, the padding alone in a second block, a whole block) agree with coreutils' sha256sum.
TEST(Sha256, GivesThePublishedDigests) {
    const struct {
        std::string message;
        const char* digest;
    } cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrl"
         "mnopqrsmnopqrstnopqrstu",
         "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
        {std::string(55, 'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
        {std::string(63, 'a'), "7d3e74a05d7db15bce4ad9ec0658ea98e3f06eeecf16b4c6fff2da457ddc2f34"},
        {std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
        {std::string(1000000, 'a'),
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Digest(c.message), FromHex(c.digest)) << c.message.size() << " bytes";
}

TEST(Sha256, AgreesWithLibcrypto) {
    const Deadline deadline(60, "SHA-256 against libcrypto");
    std::mt19937_64 engine(TestSeed());
    // Every length to three blocks and a bit, then random ones to 10000 bytes.
    std::vector<std::size_t> lengths;
    for (std::size_t length = 0; length <= 200; ++length) lengths.push_back(length);
    for (int i = 0; i < 200; ++i) lengths.push_back(engine() % 10000);
    for (const std::size_t length : lengths) {
        const TBytes message = RandomBytes(engine, length);
        const TSha256Digest digest = Sha256(message.data(), message.size());
        EXPECT_EQ(TBytes(digest.begin(), digest.end()), LibcryptoDigest(message))
            << length << " bytes";
    }
}

}  // namespace
