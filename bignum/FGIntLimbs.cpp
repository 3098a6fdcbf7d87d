// 64-bit limb kernels and Montgomery exponentiation on them.
//
// Montgomery multiplication here uses R = 2^(64n) for an M of n limbs and the word-by-word
// reduction: for i = 0 .. n-1, q = t[i] * (-M^-1 mod 2^64) makes t + q*M*2^(64i) divisible by
// 2^(64(i+1)); after n rows t is a multiple of R, and t / R < 2M for t < M*R, so one conditional
// subtraction lands in [0, M).
//
// The power scans the exponent from its top bit with a sliding window of odd powers: a window of
// w bits costs w squarings and one product, instead of up to w products.
#include "FGIntLimbs.h"

#include <algorithm>
#include <array>
#include <bit>
#include <memory>

namespace fgint_limbs {

namespace {

__extension__ typedef unsigned __int128 Wide;  // GCC and Clang on 64-bit targets

constexpr int kDigitBits = 31;
constexpr Limb kDigitMask = 0x7FFFFFFF;

// z[0 .. n) += x[0 .. n) * m; returns the carry out of z[n-1].
// x*m + z + carry <= (2^64 - 1)^2 + 2*(2^64 - 1) = 2^128 - 1.
Limb AddMulRow(Limb* z, const Limb* x, std::size_t n, Limb m) {
    Limb carry = 0;
    for (std::size_t j = 0; j < n; ++j) {
        const Wide t = static_cast<Wide>(x[j]) * m + z[j] + carry;
        z[j] = static_cast<Limb>(t);
        carry = static_cast<Limb>(t >> 64);
    }
    return carry;
}

// z[0 .. n) := x[0 .. n) * m; returns the carry.
Limb MulRow(Limb* z, const Limb* x, std::size_t n, Limb m) {
    Limb carry = 0;
    for (std::size_t j = 0; j < n; ++j) {
        const Wide t = static_cast<Wide>(x[j]) * m + carry;
        z[j] = static_cast<Limb>(t);
        carry = static_cast<Limb>(t >> 64);
    }
    return carry;
}

// z := x + y over n limbs; returns the carry. z may be x or y.
Limb AddRows(Limb* z, const Limb* x, const Limb* y, std::size_t n) {
    Limb carry = 0;
    for (std::size_t j = 0; j < n; ++j) {
        const Wide t = static_cast<Wide>(x[j]) + y[j] + carry;
        z[j] = static_cast<Limb>(t);
        carry = static_cast<Limb>(t >> 64);
    }
    return carry;
}

// z := x - y over n limbs, modulo 2^(64n). z may be x.
void SubtractRows(Limb* z, const Limb* x, const Limb* y, std::size_t n) {
    Limb borrow = 0;
    for (std::size_t j = 0; j < n; ++j) {
        const Limb d = x[j] - y[j];
        const Limb out = d - borrow;
        borrow = static_cast<Limb>(x[j] < y[j]) | static_cast<Limb>(d < borrow);
        z[j] = out;
    }
}

bool AtLeast(const Limb* x, const Limb* y, std::size_t n) {
    for (std::size_t j = n; j-- > 0;)
        if (x[j] != y[j]) return x[j] > y[j];
    return true;
}

// -a^-1 mod 2^64 for odd a. a*a = 1 (mod 8), and each Newton step x := x*(2 - a*x) doubles
// the number of correct low bits: 3, 6, 12, 24, 48, 96.
Limb NegatedInverse(Limb a) {
    Limb x = a;
    for (int i = 0; i < 5; ++i) x *= 2 - a * x;
    return ~x + 1;
}

bool ExponentBit(const TFGInt& exponent, std::size_t bit) {
    const std::size_t digit = bit / kDigitBits + 1;
    return ((exponent.Digits[digit] >> (bit % kDigitBits)) & 1) != 0;
}

std::size_t BitLength(const TFGInt& value) {
    const auto n = static_cast<std::size_t>(value.Digits[0]);
    return kDigitBits * (n - 1) + static_cast<std::size_t>(std::bit_width(static_cast<Limb>(value.Digits[n])));
}

// Window width for an exponent of the given bit length: the table of 2^(w-1) odd powers must
// pay for itself in saved products (about bits/(w+1) products for w-bit windows).
int WindowBits(std::size_t bits) {
    constexpr std::array<std::size_t, 6> kLimits{7, 25, 81, 241, 673, 1793};
    int w = 1;
    for (std::size_t limit : kLimits)
        if (bits > limit) ++w;
    return w;
}

}  // namespace

Limbs ToLimbs(const TFGInt& value, std::size_t minimum) {
    const auto n = static_cast<std::size_t>(value.Digits[0]);
    Limbs limbs(std::max(minimum, (kDigitBits * n + 63) / 64), 0);
    for (std::size_t i = 0; i < n; ++i) {
        const auto digit = static_cast<Limb>(value.Digits[i + 1]);
        const std::size_t at = kDigitBits * i;
        const std::size_t offset = at % 64;
        limbs[at / 64] |= digit << offset;
        if (offset > 64 - kDigitBits) limbs[at / 64 + 1] |= digit >> (64 - offset);
    }
    return limbs;
}

void FromLimbs(const Limb* limbs, std::size_t count, TFGInt& value) {
    const std::size_t n = (64 * count + kDigitBits - 1) / kDigitBits;
    value.Digits.assign(n + 1, 0);
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t at = kDigitBits * i;
        const std::size_t limb = at / 64;
        const std::size_t offset = at % 64;
        Limb digit = limbs[limb] >> offset;
        if (offset > 64 - kDigitBits && limb + 1 < count) digit |= limbs[limb + 1] << (64 - offset);
        value.Digits[i + 1] = static_cast<std::int64_t>(digit & kDigitMask);
    }
    std::size_t top = n;
    while (top > 1 && value.Digits[top] == 0) --top;
    value.Digits.resize(top + 1);
    value.Digits[0] = static_cast<std::int64_t>(top);
    value.Signum = fsPositive;
}

void MultiplyLimbs(Limb* z, const Limb* x, std::size_t nx, const Limb* y, std::size_t ny) {
    z[nx] = MulRow(z, x, nx, y[0]);
    for (std::size_t i = 1; i < ny; ++i) z[nx + i] = AddMulRow(z + i, x, nx, y[i]);
}

void SquareLimbs(Limb* z, const Limb* x, std::size_t n) {
    // Cross products x[i]*x[j], i < j, at position i + j: row i covers z[2i+1 .. i+n) and its
    // carry lands in z[i+n], which no earlier row reached.
    z[0] = 0;
    z[2 * n - 1] = 0;
    if (n > 1) {
        z[n] = MulRow(z + 1, x + 1, n - 1, x[0]);
        for (std::size_t i = 1; i + 1 < n; ++i) z[i + n] = AddMulRow(z + 2 * i + 1, x + i + 1, n - i - 1, x[i]);
    }
    // Double them (their sum is below x^2 / 2, so no bit leaves z[2n-1]) and add the squares.
    Limb high = 0;
    for (std::size_t k = 0; k < 2 * n; ++k) {
        const Limb next = z[k] >> 63;
        z[k] = (z[k] << 1) | high;
        high = next;
    }
    Limb carry = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const Wide square = static_cast<Wide>(x[i]) * x[i];
        const Wide low = static_cast<Wide>(z[2 * i]) + static_cast<Limb>(square) + carry;
        z[2 * i] = static_cast<Limb>(low);
        const Wide upper = static_cast<Wide>(z[2 * i + 1]) + static_cast<Limb>(square >> 64) + static_cast<Limb>(low >> 64);
        z[2 * i + 1] = static_cast<Limb>(upper);
        carry = static_cast<Limb>(upper >> 64);
    }
}

MontgomeryContext::MontgomeryContext(const TFGInt& modulus)
    : modulus_(modulus), m_(ToLimbs(modulus)) {
    n_ = m_.size();
    mInverse_ = NegatedInverse(m_[0]);

    // R^2 mod M by one long division of 2^(128n); then R mod M = REDC(R^2).
    TFGInt power;
    const std::size_t bit = 128 * n_;
    power.Digits.assign(bit / kDigitBits + 2, 0);
    power.Digits[0] = static_cast<std::int64_t>(bit / kDigitBits + 1);
    power.Digits[bit / kDigitBits + 1] = std::int64_t{1} << (bit % kDigitBits);
    TFGInt remainder;
    FGIntRemainder(power, modulus, remainder);
    rSquared_ = ToLimbs(remainder, n_);

    Limbs wide(2 * n_, 0);
    std::copy(rSquared_.begin(), rSquared_.end(), wide.begin());
    one_.assign(n_, 0);
    Reduce(wide.data(), one_.data());
}

void MontgomeryContext::Reduce(Limb* t, Limb* out) const {
    // Row i clears t[i] and its carry belongs at t[i+n]; it is parked in t[i] and added in at
    // the end, since no later q reads a position at or above n.
    for (std::size_t i = 0; i < n_; ++i) {
        const Limb q = t[i] * mInverse_;
        t[i] = AddMulRow(t + i, m_.data(), n_, q);
    }
    const Limb carry = AddRows(out, t + n_, t, n_);
    if (carry != 0 || AtLeast(out, m_.data(), n_)) SubtractRows(out, out, m_.data(), n_);
}

void MontgomeryContext::Multiply(const Limb* a, const Limb* b, Limb* out, Limb* scratch) const {
    MultiplyLimbs(scratch, a, n_, b, n_);
    Reduce(scratch, out);
}

void MontgomeryContext::Square(const Limb* a, Limb* out, Limb* scratch) const {
    SquareLimbs(scratch, a, n_);
    Reduce(scratch, out);
}

void MontgomeryContext::Power(const TFGInt& base, const TFGInt& exponent, TFGInt& result) const {
    const std::size_t n = n_;
    Limbs x;
    if (base.Signum == fsNegative || FGIntCompareMagnitude(base, modulus_) != foSmaller) {
        TFGInt reduced;  // Euclidean: a negative base lands in [0, M) too
        FGIntRemainder(base, modulus_, reduced);
        x = ToLimbs(reduced, n);
    } else {
        x = ToLimbs(base, n);
    }

    const std::size_t bits = exponent.Digits[0] == 1 && exponent.Digits[1] == 0 ? 0 : BitLength(exponent);
    const int w = WindowBits(bits);
    const std::size_t entries = std::size_t{1} << (w - 1);
    // table[k] = x^(2k+1) in Montgomery form; then the accumulator, a square of x, scratch.
    Limbs work((entries + 2) * n + 2 * n);
    Limb* table = work.data();
    Limb* acc = table + entries * n;
    Limb* square = acc + n;
    Limb* scratch = square + n;

    Multiply(x.data(), rSquared_.data(), table, scratch);
    if (entries > 1) {
        Square(table, square, scratch);
        for (std::size_t k = 1; k < entries; ++k) Multiply(table + (k - 1) * n, square, table + k * n, scratch);
    }

    std::copy(one_.begin(), one_.end(), acc);
    bool started = false;
    for (std::size_t i = bits; i-- > 0;) {
        if (!ExponentBit(exponent, i)) {
            if (started) Square(acc, acc, scratch);
            continue;
        }
        // The window i .. j: at most w bits, ending on a set bit.
        std::size_t j = i + 1 >= static_cast<std::size_t>(w) ? i + 1 - static_cast<std::size_t>(w) : 0;
        while (!ExponentBit(exponent, j)) ++j;
        std::size_t value = 0;
        for (std::size_t b = i + 1; b-- > j;) value = (value << 1) | (ExponentBit(exponent, b) ? 1 : 0);
        const Limb* power = table + (value >> 1) * n;
        if (started) {
            for (std::size_t s = j; s <= i; ++s) Square(acc, acc, scratch);
            Multiply(acc, power, acc, scratch);
        } else {
            std::copy(power, power + n, acc);
            started = true;
        }
        i = j;
    }

    // Out of Montgomery form: acc / R mod M.
    std::fill(scratch, scratch + 2 * n, 0);
    std::copy(acc, acc + n, scratch);
    Reduce(scratch, acc);
    FromLimbs(acc, n, result);
}

const MontgomeryContext& CachedMontgomeryContext(const TFGInt& modulus) {
    constexpr std::size_t kEntries = 4;
    thread_local std::array<std::unique_ptr<MontgomeryContext>, kEntries> cache;
    thread_local std::size_t next = 0;
    for (const auto& entry : cache)
        if (entry && entry->IsFor(modulus)) return *entry;
    std::unique_ptr<MontgomeryContext>& slot = cache[next];
    next = (next + 1) % kEntries;
    slot = std::make_unique<MontgomeryContext>(modulus);
    return *slot;
}

}  // namespace fgint_limbs
