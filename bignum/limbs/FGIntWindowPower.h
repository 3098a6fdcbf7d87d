// Internal to the unit: left-to-right sliding-window exponentiation over any Montgomery
// arithmetic. The exponent is scanned from its top bit; a window of up to w bits ending on a set
// bit costs its squarings and one product with a precomputed odd power x^1, x^3, .., x^(2^w - 1).
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fgint_window {

// An exponent's magnitude as 64-bit words, least significant first, with a zero word on top,
// so that a bit or a window of up to 64 bits costs a shift or two.
class ExponentBits {
public:
    // exponent: the magnitude's words, least significant first (zero top words allowed).
    explicit ExponentBits(const std::vector<std::uint64_t>& exponent) : words_(exponent) {
        words_.push_back(0);
        std::size_t top = words_.size();
        while (top > 0 && words_[top - 1] == 0) --top;
        length_ = top == 0
                      ? 0
                      : 64 * (top - 1) + static_cast<std::size_t>(std::bit_width(words_[top - 1]));
    }

    std::size_t Length() const { return length_; }
    bool Bit(std::size_t bit) const { return ((words_[bit / 64] >> (bit % 64)) & 1) != 0; }
    // Bits low .. low + width - 1 as a number, for 1 <= width <= 64 and low + width <= Length().
    std::uint64_t Window(std::size_t low, std::size_t width) const {
        const std::size_t shift = low % 64;
        std::uint64_t value = words_[low / 64] >> shift;
        if (shift != 0) value |= words_[low / 64 + 1] << (64 - shift);
        return width == 64 ? value : value & ((std::uint64_t{1} << width) - 1);
    }

private:
    std::vector<std::uint64_t> words_;
    std::size_t length_ = 0;
};

// Window width for an exponent of the given bit length: the table of 2^(w-1) odd powers must
// pay for itself in saved products (about bits/(w+1) products for w-bit windows).
inline int WindowBits(std::size_t bits) {
    constexpr std::array<std::size_t, 6> kLimits{7, 25, 81, 241, 673, 1793};
    int w = 1;
    for (std::size_t limit : kLimits)
        if (bits > limit) ++w;
    return w;
}

// out := x^|exponent| mod M for a residue x < M. Field is a Montgomery arithmetic on residues of
// Size() words: Multiply(a, b, out, scratch) and Square(a, out, scratch) give a*b / R and
// a^2 / R mod M (out may be an operand), Leave(a, out, scratch) gives a / R mod M, RSquared()
// and One() are R^2 and R mod M, and scratch holds ScratchSize() words. work is storage that
// the caller may keep from call to call.
template <class Field>
void WindowPower(const Field& field, const std::uint64_t* x,
                 const std::vector<std::uint64_t>& exponent, std::uint64_t* out,
                 std::vector<std::uint64_t>& work) {
    const std::size_t n = field.Size();
    const ExponentBits e(exponent);
    const std::size_t bits = e.Length();
    if (bits == 2 &&
        !e.Bit(
            0)) {  // x^2 (Miller-Rabin's squarings, the bit generator's x0): REDC(REDC(x*x) * R^2)
        work.resize(field.ScratchSize());
        field.Square(x, out, work.data());
        field.Multiply(out, field.RSquared(), out, work.data());
        return;
    }
    const int w = WindowBits(bits);
    const std::size_t entries = std::size_t{1} << (w - 1);
    // table[k] = x^(2k+1) in Montgomery form, then x^2 and the scratch.
    work.resize((entries + 1) * n + field.ScratchSize());
    std::uint64_t* table = work.data();
    std::uint64_t* square = table + entries * n;
    std::uint64_t* scratch = square + n;

    field.Multiply(x, field.RSquared(), table, scratch);
    if (entries > 1) {
        field.Square(table, square, scratch);
        for (std::size_t k = 1; k < entries; ++k)
            field.Multiply(table + (k - 1) * n, square, table + k * n, scratch);
    }

    std::copy(field.One(), field.One() + n, out);
    bool started = false;
    for (std::size_t i = bits; i-- > 0;) {
        if (!e.Bit(i)) {
            if (started) field.Square(out, out, scratch);
            continue;
        }
        // The window j .. i: at most w bits, ending on a set bit (bit i is set, so one is found).
        std::size_t j =
            i + 1 >= static_cast<std::size_t>(w) ? i + 1 - static_cast<std::size_t>(w) : 0;
        j += static_cast<std::size_t>(std::countr_zero(e.Window(j, i - j + 1)));
        const std::uint64_t value = e.Window(j, i - j + 1);
        const std::uint64_t* power = table + (value >> 1) * n;
        if (started) {
            for (std::size_t s = j; s <= i; ++s) field.Square(out, out, scratch);
            field.Multiply(out, power, out, scratch);
        } else {
            std::copy(power, power + n, out);
            started = true;
        }
        i = j;
    }
    field.Leave(out, out, scratch);
}

// out := 2^|exponent| mod M: from the top bit, a square per bit and, where the bit is set,
// Double(a), a := 2a mod M kept as the field keeps its values, in place of the window's products
// by powers of 2 (12 to 14% of the window's time from 2048 to 8192 bits). The other members as
// WindowPower takes them.
template <class Field>
void PowerOfTwo(const Field& field, const std::vector<std::uint64_t>& exponent, std::uint64_t* out,
                std::vector<std::uint64_t>& work) {
    const ExponentBits e(exponent);
    work.resize(field.ScratchSize());
    std::copy(field.One(), field.One() + field.Size(), out);
    for (std::size_t i = e.Length(); i-- > 0;) {
        if (i + 1 < e.Length()) field.Square(out, out, work.data());
        if (e.Bit(i)) field.Double(out);
    }
    field.Leave(out, out, work.data());
}

// x := x^2 mod M, count times, for a residue x < M, each new x's lowest bit appended to bits as
// '0' or '1'. The chain stays in Montgomery form, y = x*R: squaring y gives x^2*R, and leaving
// that gives the next x, whose bit is read off there; a step costs a square and a reduction, not
// a square and a product by R^2 as a power of 2 would.
template <class Field>
void SquareChain(const Field& field, std::uint64_t* x, std::size_t count, std::string& bits,
                 std::vector<std::uint64_t>& work) {
    const std::size_t n = field.Size();
    work.resize(n + field.ScratchSize());
    std::uint64_t* y = work.data();
    std::uint64_t* scratch = y + n;
    field.Multiply(x, field.RSquared(), y, scratch);
    for (std::size_t i = 0; i < count; ++i) {
        field.Square(y, y, scratch);
        field.Leave(y, x, scratch);
        bits += (x[0] & 1) != 0 ? '1' : '0';
    }
}

}  // namespace fgint_window
