// The limb arithmetic of FGIntLimbArithmetic.h on the mulx/adcx/adox row kernels of
// FGIntAdxRows.h: for x86-64 processors with BMI2 and ADX, chosen at run time. Products and
// squares of equal lengths up to kLongestFixed limbs take the unrolled rows.
#include <algorithm>
#include <array>
#include <cstddef>
#include <utility>

#include "FGIntLimbArithmetic.h"
#include "FGIntLimbDivision.h"
#include "FGIntLimbProducts.h"

#if defined(__x86_64__)
#include "FGIntAdxRows.h"
#endif

namespace fgint_limbs {

#if defined(__x86_64__)

namespace {

using SquareKernel = void (*)(const Limb* x, std::size_t n, Limb* z);
using ProductKernel = void (*)(const Limb* x, const Limb* y, std::size_t n, Limb* z);

template <std::size_t... kN>
constexpr std::array<ProductKernel, sizeof...(kN)> FixedProducts(std::index_sequence<kN...>) {
    return {&adx::Product<kN>...};
}

template <std::size_t... kN>
constexpr std::array<SquareKernel, sizeof...(kN)> FixedSquares(std::index_sequence<kN...>) {
    return {&adx::Square<kN>...};
}

// Entry n: the rows of n limbs unrolled; entry 0, the run-time length.
constexpr auto kProducts = FixedProducts(std::make_index_sequence<adx::kLongestFixed + 1>());
constexpr auto kSquares = FixedSquares(std::make_index_sequence<adx::kLongestFixed + 1>());

struct AdxRows {
    static Limb AddMul(Limb* z, const Limb* x, std::size_t n, Limb y) {
        return adx::AddMulRow(z, x, n, y);
    }
    static Limb SubMul(Limb* z, const Limb* x, std::size_t n, Limb y) {
        return adx::SubMulRow(z, x, n, y);
    }
    static Limb Add(Limb* z, const Limb* x, const Limb* y, std::size_t n) {
        return adx::AddChain(z, x, y, n);
    }
    static Limb Subtract(Limb* z, const Limb* x, const Limb* y, std::size_t n) {
        return adx::SubtractChain(z, x, y, n);
    }
    static void Product(const Limb* x, std::size_t nx, const Limb* y, std::size_t ny, Limb* z) {
        if (nx == ny) {
            kProducts[nx <= adx::kLongestFixed ? nx : 0](x, y, nx, z);
            return;
        }
        std::fill(z, z + nx, 0);
        for (std::size_t i = 0; i < ny; ++i) z[nx + i] = adx::AddMulRow(z + i, x, nx, y[i]);
    }
    static void Square(const Limb* x, std::size_t n, Limb* z) {
        kSquares[n <= adx::kLongestFixed ? n : 0](x, n, z);
    }
};

constexpr Arithmetic kAdx{
    &LimbProducts<AdxRows>::Multiply,
    &LimbProducts<AdxRows>::Square,
    &LimbDivision<AdxRows>::Divide,
};

}  // namespace

const Arithmetic* AdxArithmetic() { return &kAdx; }

#else

const Arithmetic* AdxArithmetic() { return nullptr; }

#endif

}  // namespace fgint_limbs
