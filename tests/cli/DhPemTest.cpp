// fgprime's PEM blocks of Diffie-Hellman parameters are byte for byte those libcrypto writes for
// the same numbers; the encoding below is the one fgprime used before it wrote them itself.
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/pem.h>

#include <memory>

#include "Bytes.h"
#include "DhParameters.h"
#include "FGIntTesting.h"
#include "Pem.h"

namespace {

template <typename T, void (*Free)(T*)>
struct Freer {
    void operator()(T* p) const { Free(p); }
};
using BigNum = std::unique_ptr<BIGNUM, Freer<BIGNUM, BN_free>>;
using ParamBuilder = std::unique_ptr<OSSL_PARAM_BLD, Freer<OSSL_PARAM_BLD, OSSL_PARAM_BLD_free>>;
using Params = std::unique_ptr<OSSL_PARAM, Freer<OSSL_PARAM, OSSL_PARAM_free>>;
using KeyContext = std::unique_ptr<EVP_PKEY_CTX, Freer<EVP_PKEY_CTX, EVP_PKEY_CTX_free>>;
using Key = std::unique_ptr<EVP_PKEY, Freer<EVP_PKEY, EVP_PKEY_free>>;
using Bio = std::unique_ptr<BIO, Freer<BIO, BIO_free_all>>;

// Empty when libcrypto fails, which fails the comparison.
std::string LibcryptoPem(const TBytes& p, const TBytes& g, const TBytes& q, bool safePrime) {
    const ParamBuilder builder(OSSL_PARAM_BLD_new());
    std::vector<BigNum> keep;
    const auto push = [&](const char* name, const TBytes& value) {
        keep.emplace_back(BN_bin2bn(value.data(), static_cast<int>(value.size()), nullptr));
        return keep.back() && OSSL_PARAM_BLD_push_BN(builder.get(), name, keep.back().get());
    };
    if (!builder || !push(OSSL_PKEY_PARAM_FFC_P, p) ||
        (!safePrime && !push(OSSL_PKEY_PARAM_FFC_Q, q)) || !push(OSSL_PKEY_PARAM_FFC_G, g))
        return "";
    const Params params(OSSL_PARAM_BLD_to_param(builder.get()));
    const KeyContext context(
        EVP_PKEY_CTX_new_from_name(nullptr, safePrime ? "DH" : "DHX", nullptr));
    EVP_PKEY* raw = nullptr;
    if (!params || !context || EVP_PKEY_fromdata_init(context.get()) <= 0 ||
        EVP_PKEY_fromdata(context.get(), &raw, EVP_PKEY_KEY_PARAMETERS, params.get()) <= 0)
        return "";
    const Key key(raw);
    const Bio bio(BIO_new(BIO_s_mem()));
    if (!bio || !PEM_write_bio_Parameters(bio.get(), key.get())) return "";
    char* data = nullptr;
    const long length = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, static_cast<std::size_t>(length));
}

TFGInt Number(const TBytes& bytes) {
    TFGInt value;
    FGIntFromBigEndianBytes(bytes, value);
    return value;
}

// A number of exactly `length` bytes, its top bit set or clear.
TBytes Magnitude(std::mt19937_64& engine, std::size_t length, bool topBit) {
    TBytes bytes = RandomBytes(engine, length);
    bytes[0] = topBit ? (bytes[0] | 0x80) : ((bytes[0] & 0x7f) | 0x01);
    return bytes;
}

// P of every length to 300 bytes and around 2^16 (one-, two- and three-byte DER lengths, each
// length of the last base64 line), its top bit set (a leading zero byte) or clear; g small or
// large; q of about P's size or far shorter.
TEST(DhParametersPem, IsWhatLibcryptoWrites) {
    const Deadline deadline(120, "the PEM blocks against libcrypto");
    std::mt19937_64 engine(TestSeed());
    std::vector<std::size_t> lengths;
    for (std::size_t length = 1; length <= 300; ++length) lengths.push_back(length);
    for (std::size_t length = 65520; length <= 65540; length += 5) lengths.push_back(length);
    for (const std::size_t length : lengths) {
        for (const bool safePrime : {true, false}) {
            const bool topBit = engine() % 2 == 0;
            TDhParameters parameters;
            const TBytes p = Magnitude(engine, length, topBit);
            const TBytes g = engine() % 2 == 0 ? TBytes{static_cast<std::uint8_t>(2 + engine() % 4)}
                                               : Magnitude(engine, length, !topBit);
            const TBytes q = Magnitude(engine, 1 + engine() % length, engine() % 2 == 0);
            parameters.P = Number(p);
            parameters.G = Number(g);
            parameters.Q = Number(q);
            parameters.SafePrime = safePrime;
            EXPECT_EQ(DhParametersPem(parameters), LibcryptoPem(p, g, q, safePrime))
                << length << " bytes, " << (safePrime ? "PKCS#3" : "X9.42");
        }
    }
}

// The shortest two's complement of what libcrypto never meets here: zero, a leading zero given.
TEST(DerSequenceOfIntegers, WritesTheShortestIntegers) {
    const struct {
        std::vector<TMagnitude> integers;
        const char* der;
    } cases[] = {
        {{}, "3000"},
        {{{}}, "3003 020100"},
        {{{0x00}}, "3003 020100"},
        {{{0x00, 0x00, 0x7f}}, "3003 02017f"},
        {{{0x80}, {0x01, 0x00}}, "3008 0202 0080 0202 0100"},
    };
    for (const auto& c : cases) {
        const std::string der = DerSequenceOfIntegers(c.integers);
        EXPECT_EQ(TBytes(der.begin(), der.end()), FromHex(c.der)) << c.der;
    }
}

}  // namespace
