#include "DhParameters.h"

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/pem.h>

#include <memory>
#include <vector>

namespace {

[[noreturn]] void ThrowLibcryptoError(const char* step) {
    std::string reason = step;
    if (const unsigned long code = ERR_get_error(); code != 0) {
        char text[256];
        ERR_error_string_n(code, text, sizeof text);
        reason += ": ";
        reason += text;
    }
    ERR_clear_error();
    throw DhEncodingError("cannot encode the Diffie-Hellman parameters (" + reason + ")");
}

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

void Push(OSSL_PARAM_BLD* builder, const char* name, const TFGInt& value,
          std::vector<BigNum>& keep) {
    std::vector<std::uint8_t> bytes;
    FGIntToBigEndianBytes(value, bytes);
    keep.emplace_back(BN_bin2bn(bytes.data(), static_cast<int>(bytes.size()), nullptr));
    if (!keep.back() || !OSSL_PARAM_BLD_push_BN(builder, name, keep.back().get()))
        ThrowLibcryptoError("building the parameters");
}

}  // namespace

bool IsSafePrimeForm(const TFGInt& r, const TFGInt& s) {
    std::uint64_t rWord = 0;  // |R| = 2, |S| = 1
    return FGIntToUInt64(r, rWord) && rWord == 2 && FGIntIsOne(s);
}

std::int64_t ModuliGenerator(const TFGInt& p) {
    std::int64_t residue = 0;  // P mod 120 tells P mod 24 and P mod 5
    FGIntRemainderBySmall(p, 120, residue);
    if (residue % 24 == 11) return 2;
    if (residue % 24 == 23 && (residue % 5 == 2 || residue % 5 == 3)) return 5;
    return 0;
}

TDhParameters DhParametersOf(const TFGInt& p, const TFGInt& y, const TFGInt& r, const TFGInt& s) {
    TDhParameters parameters;
    FGIntDuplicate(p, parameters.P);
    FGIntDuplicate(y, parameters.Q);
    parameters.SafePrime = IsSafePrimeForm(r, s);
    if (parameters.SafePrime) {
        std::int64_t pMod8 = 0;
        FGIntRemainderBySmall(p, 8, pMod8);
        FGIntFromUInt64(pMod8 == 7 ? 2 : 4, parameters.G);
        return parameters;
    }
    // (P - 1)/Y = R*Y^(S-1)
    TFGInt one, sMinusOne;
    FGIntFromUInt64(1, one);
    FGIntDifference(s, one, sMinusOne);
    TFGInt power;
    FGIntPower(y, sMinusOne, power);
    TFGInt cofactor;
    FGIntProduct(power, r, cofactor);
    TFGInt base;
    for (std::uint64_t h = 2;; ++h) {
        FGIntFromUInt64(h, base);
        FGIntPowerMod(base, cofactor, p, parameters.G);
        if (FGIntCompareMagnitude(parameters.G, one) != foEqual) return parameters;
    }
}

std::string DhParametersPem(const TDhParameters& parameters) {
    ParamBuilder builder(OSSL_PARAM_BLD_new());
    if (!builder) ThrowLibcryptoError("building the parameters");
    std::vector<BigNum> keep;
    Push(builder.get(), OSSL_PKEY_PARAM_FFC_P, parameters.P, keep);
    if (!parameters.SafePrime) Push(builder.get(), OSSL_PKEY_PARAM_FFC_Q, parameters.Q, keep);
    Push(builder.get(), OSSL_PKEY_PARAM_FFC_G, parameters.G, keep);
    const Params params(OSSL_PARAM_BLD_to_param(builder.get()));
    if (!params) ThrowLibcryptoError("building the parameters");

    const KeyContext context(
        EVP_PKEY_CTX_new_from_name(nullptr, parameters.SafePrime ? "DH" : "DHX", nullptr));
    EVP_PKEY* raw = nullptr;
    if (!context || EVP_PKEY_fromdata_init(context.get()) <= 0 ||
        EVP_PKEY_fromdata(context.get(), &raw, EVP_PKEY_KEY_PARAMETERS, params.get()) <= 0)
        ThrowLibcryptoError("making the key parameters");
    const Key key(raw);

    const Bio bio(BIO_new(BIO_s_mem()));
    if (!bio || !PEM_write_bio_Parameters(bio.get(), key.get())) ThrowLibcryptoError("writing PEM");
    char* data = nullptr;
    const long length = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, static_cast<std::size_t>(length));
}
