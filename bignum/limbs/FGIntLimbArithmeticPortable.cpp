// The limb arithmetic of FGIntLimbArithmetic.h on portable row kernels: plain C++ with a 128-bit
// accumulator, for every processor.
#include <algorithm>
#include <cstddef>

#include "FGIntLimbArithmetic.h"
#include "FGIntLimbDivision.h"
#include "FGIntLimbProducts.h"

namespace fgint_limbs {

namespace {

struct PortableRows {
    static Limb AddMul(Limb* z, const Limb* x, std::size_t n, Limb y) {
        Limb carry = 0;
        for (std::size_t j = 0; j < n; ++j) {
            const Wide t = static_cast<Wide>(x[j]) * y + z[j] + carry;  // < 2^128
            z[j] = static_cast<Limb>(t);
            carry = static_cast<Limb>(t >> 64);
        }
        return carry;
    }

    static Limb SubMul(Limb* z, const Limb* x, std::size_t n, Limb y) {
        return SubtractMultipleRows(z, x, n, y);
    }

    static Limb Add(Limb* z, const Limb* x, const Limb* y, std::size_t n) {
        return AddRows(z, x, y, n);
    }

    static Limb Subtract(Limb* z, const Limb* x, const Limb* y, std::size_t n) {
        return SubtractRows(z, x, y, n);
    }

    // z[0, n] := x*y for x of n limbs.
    static void Multiply1(const Limb* x, std::size_t n, Limb y, Limb* z) {
        Limb carry = 0;
        for (std::size_t j = 0; j < n; ++j) {
            const Wide t = static_cast<Wide>(x[j]) * y + carry;
            z[j] = static_cast<Limb>(t);
            carry = static_cast<Limb>(t >> 64);
        }
        z[n] = carry;
    }

    // Row i adds x*y[i] at limb i and stores its carry in limb nx + i, which no row before it
    // has reached.
    static void Product(const Limb* x, std::size_t nx, const Limb* y, std::size_t ny, Limb* z) {
        Multiply1(x, nx, y[0], z);
        for (std::size_t i = 1; i < ny; ++i) z[nx + i] = AddMul(z + i, x, nx, y[i]);
    }

    // The products x[i]*x[j], i < j, once (row i adds x[i+1, n)*x[i] at limb 2i + 1), doubled,
    // and the squares x[i]^2 added on the diagonal.
    static void Square(const Limb* x, std::size_t n, Limb* z) {
        z[0] = 0;
        z[2 * n - 1] = 0;
        if (n > 1) {
            Multiply1(x + 1, n - 1, x[0], z + 1);
            for (std::size_t i = 1; i + 1 < n; ++i)
                z[n + i] = AddMul(z + 2 * i + 1, x + i + 1, n - i - 1, x[i]);
        }
        DoubleAndAddSquares(z, x, n);
    }
};

constexpr Arithmetic kPortable{
    &LimbProducts<PortableRows>::Multiply,
    &LimbProducts<PortableRows>::Square,
    &LimbDivision<PortableRows>::Divide,
};

}  // namespace

const Arithmetic& PortableArithmetic() { return kPortable; }

}  // namespace fgint_limbs
