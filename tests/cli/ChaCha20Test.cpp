// fgprime's ChaCha20 key stream: RFC 8439's vectors, and EVP_chacha20's stream for random keys and
// IVs read in pieces of every kind, the block counter's wrap included.
#include <openssl/evp.h>

#include <algorithm>
#include <memory>

#include "Bytes.h"
#include "ChaCha20.h"
#include "FGIntTesting.h"

namespace {

template <typename T>
T Array(const TBytes& bytes) {
    T array{};
    std::copy_n(bytes.begin(), array.size(), array.begin());
    return array;
}

TBytes Stream(const TBytes& key, const TBytes& counterAndNonce, std::size_t count) {
    TChaCha20Stream stream(Array<TChaCha20Stream::TKey>(key),
                           Array<TChaCha20Stream::TCounterAndNonce>(counterAndNonce));
    TBytes bytes(count);
    stream.Fill(bytes.data(), count);
    return bytes;
}

TBytes LibcryptoStream(const TBytes& key, const TBytes& counterAndNonce, std::size_t count) {
    const std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> context(
        EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    TBytes bytes(count);
    int written = 0;
    EXPECT_EQ(EVP_EncryptInit_ex(context.get(), EVP_chacha20(), nullptr, key.data(),
                                 counterAndNonce.data()),
              1);
    EXPECT_EQ(EVP_EncryptUpdate(context.get(), bytes.data(), &written, bytes.data(),
                                static_cast<int>(count)),
              1);
    return bytes;
}

const TBytes kRfcKey = FromHex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");

// RFC 8439: the block of section 2.3.2, the key stream that encrypts section 2.4.2's plaintext,
// and the first block of appendix A.1 under the zero key, counter and nonce, as fgprime starts.
TEST(ChaCha20, GivesTheVectorsOfRfc8439) {
    const std::string plaintext =
        "Ladies and Gentlemen of the class of '99: If I could offer you only one tip for the "
        "future, sunscreen would be it.";
    const TBytes ciphertext = FromHex(
        "6e2e359a2568f98041ba0728dd0d6981e97e7aec1d4360c20a27afccfd9fae0bf91b65c5524733ab8f593dab"
        "cd62b3571639d624e65152ab8f530c359f0861d807ca0dbf500d6a6156a38e088a22b65e52bc514d16ccf806"
        "818ce91ab77937365af90bbf74a35be6b40b8eedf2785e42874d");
    TBytes keyStream(plaintext.size());
    for (std::size_t i = 0; i < plaintext.size(); ++i)
        keyStream[i] = static_cast<std::uint8_t>(plaintext[i]) ^ ciphertext[i];
    const struct {
        const char* what;
        TBytes key;
        TBytes counterAndNonce;
        TBytes stream;
    } cases[] = {
        {"2.3.2", kRfcKey, FromHex("01000000 000000090000004a00000000"),
         FromHex("10f1e7e4d13b5915500fdd1fa32071c4c7d1f4c733c068030422aa9ac3d46c4e"
                 "d2826446079faa0914c2d705d98b02a2b5129cd1de164eb9cbd083e8a2503c4e")},
        {"2.4.2", kRfcKey, FromHex("01000000 000000000000004a00000000"), keyStream},
        {"A.1", TBytes(32), TBytes(16),
         FromHex("76b8e0ada0f13d90405d6ae55386bd28bdd219b8a08ded1aa836efcc8b770dc7"
                 "da41597c5157488d7724e03fb8d84a376a43b8f41518a11cc387b669b2ee6586")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Stream(c.key, c.counterAndNonce, c.stream.size()), c.stream) << c.what;
}

// Pieces of 1 to 200 bytes, so that reads end inside blocks, on their edges and span several.
TEST(ChaCha20, ReadInPiecesIsLibcryptosStream) {
    const Deadline deadline(60, "ChaCha20 against libcrypto");
    std::mt19937_64 engine(TestSeed());
    for (int run = 0; run < 200; ++run) {
        const TBytes key = RandomBytes(engine, 32);
        TBytes counterAndNonce = run % 2 == 0 ? TBytes(16) : RandomBytes(engine, 16);
        if (run % 4 == 1) std::fill_n(counterAndNonce.begin(), 4, 0xff);  // wraps at once
        TChaCha20Stream stream(Array<TChaCha20Stream::TKey>(key),
                               Array<TChaCha20Stream::TCounterAndNonce>(counterAndNonce));
        TBytes read;
        while (read.size() < 1000) {
            TBytes piece(1 + engine() % 200);
            stream.Fill(piece.data(), piece.size());
            read.insert(read.end(), piece.begin(), piece.end());
        }
        EXPECT_EQ(read, LibcryptoStream(key, counterAndNonce, read.size())) << "run " << run;
    }
}

}  // namespace
