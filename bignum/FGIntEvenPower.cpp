// Modular powers for an even modulus m = 2^k q, q odd, on 64-bit limbs.
//
// By the Chinese remainder theorem x = base^e mod m is fixed by x1 = x mod q and x2 = x mod 2^k:
//
//     x = x1 + q h,    h = (x2 - x1) q^-1 mod 2^k,
//
// which lies in [0, q 2^k) and is x1 modulo q and x1 + (x2 - x1) = x2 modulo 2^k. x1 is the
// Montgomery power modulo q of the odd road, with its cache of constants (none for q = 1); x2 is
// the window power over products that keep their low k bits, reduction modulo 2^k being a mask.
// An odd residue's powers modulo 2^k repeat with a period that divides 2^max(k - 2, 1), so the
// exponent is cut to that many low bits; an even residue 2^v u has a power of 0 from the
// exponent k / v on. Everything here is variable-time.
#include "FGIntEvenPower.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <vector>

#include "FGIntInternal.h"
#include "FGIntMontgomeryContext.h"
#include "limbs/FGIntKernelSets.h"
#include "limbs/FGIntLimbKernels.h"
#include "limbs/FGIntWindowPower.h"

namespace fgint_limbs {

namespace {

using fgint_internal::kDigitBits;

// Residues modulo 2^bits in ceil(bits / 64) limbs, as the arithmetic of WindowPower: a residue is
// its own Montgomery form (R = 1), and a product keeps its low bits.
class PowerOfTwoField {
public:
    explicit PowerOfTwoField(std::size_t bits)
        : n_((bits + 63) / 64),
          top_(bits % 64 == 0 ? ~Limb{0} : (Limb{1} << bits % 64) - 1),
          one_(n_, 0) {
        one_[0] = 1;
    }

    std::size_t Size() const { return n_; }
    std::size_t ScratchSize() const { return n_; }
    Limb TopMask() const { return top_; }
    const Limb* RSquared() const { return one_.data(); }
    const Limb* One() const { return one_.data(); }
    void Multiply(const Limb* a, const Limb* b, Limb* out, Limb* scratch) const {
        ProductLow(a, b, n_, scratch);
        scratch[n_ - 1] &= top_;
        std::copy(scratch, scratch + n_, out);
    }
    void Square(const Limb* a, Limb* out, Limb* scratch) const { Multiply(a, a, out, scratch); }
    void Leave(const Limb* a, Limb* out, Limb*) const {
        if (out != a) std::copy(a, a + n_, out);
    }

private:
    std::size_t n_;
    Limb top_;
    Limbs one_;
};

bool IsZero(const Limbs& x) {
    return std::all_of(x.begin(), x.end(), [](Limb limb) { return limb == 0; });
}

// |e| as limbs, as the window power reads an exponent.
Limbs ExponentLimbs(const TFGInt& e) {
    Limbs limbs;
    ToLimbs(e, 1, limbs);
    return limbs;
}

// The low `bits` bits of |e|, as a value.
TFGInt LowBits(const TFGInt& e, std::size_t bits) {
    const std::size_t digits = (bits + kDigitBits - 1) / kDigitBits;
    if (static_cast<std::size_t>(e.Digits[0]) < digits) return e;
    TFGInt low;
    low.Digits.assign(e.Digits.begin(), e.Digits.begin() + static_cast<std::ptrdiff_t>(digits) + 1);
    if (bits % kDigitBits != 0) low.Digits[digits] &= (std::int64_t{1} << bits % kDigitBits) - 1;
    fgint_internal::TrimDigits(low.Digits, static_cast<std::int64_t>(digits));
    return low;
}

// True when |e| >= bound, for bound < 2^62.
bool AtLeast(const TFGInt& e, std::size_t bound) {
    if (e.Digits[0] > 2) return true;
    const std::int64_t high = e.Digits[0] == 2 ? e.Digits[2] : 0;
    return (high << kDigitBits | e.Digits[1]) >= static_cast<std::int64_t>(bound);
}

// x := base^|e| mod 2^bits for e != 0, in ceil(bits / 64) limbs.
void PowerModPowerOfTwo(const TFGInt& base, const TFGInt& e, std::size_t bits, Limbs& x) {
    const PowerOfTwoField field(bits);
    const std::size_t n = field.Size();
    Limbs b;
    ToLimbs(base, n, b);
    b.resize(n);
    b[n - 1] &= field.TopMask();  // |base| mod 2^bits
    x.assign(n, 0);
    if (IsZero(b)) return;
    if (base.Signum == fsNegative) {  // 2^bits - b
        Limb carry = 1;
        for (Limb& limb : b) {
            limb = ~limb + carry;
            carry = carry != 0 && limb == 0 ? 1 : 0;
        }
        b[n - 1] &= field.TopMask();
    }
    Limbs work;
    if ((b[0] & 1) != 0) {
        fgint_window::WindowPower(field, b.data(),
                                  ExponentLimbs(LowBits(e, std::max<std::size_t>(bits - 2, 1))),
                                  x.data(), work);
        return;
    }
    std::size_t v = 0;  // b = 2^v u, u odd, v < bits
    while (b[v / 64] == 0) v += 64;
    v += static_cast<std::size_t>(std::countr_zero(b[v / 64]));
    if (AtLeast(e, (bits + v - 1) / v)) return;  // v e >= bits: 0
    fgint_window::WindowPower(field, b.data(), ExponentLimbs(e), x.data(), work);
}

}  // namespace

void EvenPowerMod(const TFGInt& base, const TFGInt& exponent, const TFGInt& modulus,
                  TFGInt& result) {
    Limbs m;
    ToLimbs(modulus, 1, m);
    std::size_t k = 0;  // m = 2^k q
    while (m[k / 64] == 0) k += 64;
    k += static_cast<std::size_t>(std::countr_zero(m[k / 64]));
    const std::size_t n = (k + 63) / 64;  // limbs of a residue modulo 2^k

    Limbs x2;
    PowerModPowerOfTwo(base, exponent, k, x2);

    // q = m >> k, shifting limbs k / 64 and bits k % 64.
    const std::size_t shift = k % 64;
    Limbs q(m.begin() + static_cast<std::ptrdiff_t>(k / 64), m.end());
    if (shift != 0) {
        for (std::size_t j = 0; j + 1 < q.size(); ++j)
            q[j] = q[j] >> shift | q[j + 1] << (64 - shift);
        q.back() >>= shift;
    }
    if (q.size() > 1 && q.back() == 0) q.pop_back();
    if (q.size() == 1 && q[0] == 1) {
        FromLimbs(x2.data(), n, result);
        return;
    }

    TFGInt qValue, x1Value;
    FromLimbs(q.data(), q.size(), qValue);
    CachedMontgomeryContext(qValue).Power(base, exponent, x1Value);
    Limbs x1;
    ToLimbs(x1Value, std::max(q.size(), n), x1);

    // h = (x1 - x2) * (-q^-1) mod 2^k, from q mod 2^(64n).
    Limbs qLow(n, 0);
    std::copy(q.begin(), q.begin() + static_cast<std::ptrdiff_t>(std::min(n, q.size())),
              qLow.begin());
    const Limbs negatedInverse = NegatedInverse(qLow, NegatedInverse(qLow[0]));
    Limbs d(n), h(n);
    SubtractRows(d.data(), x1.data(), x2.data(), n);
    ProductLow(d.data(), negatedInverse.data(), n, h.data());
    if (k % 64 != 0) h[n - 1] &= (Limb{1} << k % 64) - 1;

    // x = x1 + q h < q 2^k = m.
    Limbs x(q.size() + n + 1, 0);
    std::copy(x1.begin(), x1.end(), x.begin());
    for (std::size_t i = 0; i < n; ++i) {
        Limb carry = 0;
        for (std::size_t j = 0; j < q.size(); ++j) {
            const Wide t = static_cast<Wide>(q[j]) * h[i] + x[i + j] + carry;
            x[i + j] = static_cast<Limb>(t);
            carry = static_cast<Limb>(t >> 64);
        }
        for (std::size_t j = i + q.size(); carry != 0; ++j) {
            x[j] += carry;
            carry = x[j] < carry ? 1 : 0;
        }
    }
    std::size_t count = x.size();
    while (count > 1 && x[count - 1] == 0) --count;
    FromLimbs(x.data(), count, result);
}

}  // namespace fgint_limbs
