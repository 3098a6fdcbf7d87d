// Internal to the unit: the strong Lucas test's chain over any Montgomery arithmetic, the Field
// of FGIntWindowPower.h with one member more: Difference(a, b, out), out := a - b mod M kept as
// the field keeps its values (out may be a, not b).
//
// The Lucas sequences of P = 1 and Q have V_1 = 1, V_2 = 1 - 2Q and
//
//     V_2k = V_k^2 - 2 Q^k          V_(2k+1) = V_k V_(k+1) - Q^k
//
// so the pair (V_k, V_(k+1)) and Q^k walk the bits of d from the top: a square, a product and the
// square of Q^k a bit, and a product by Q more where the bit is set. U is never formed: with
// D = 1 - 4Q, D U_k = 2 V_(k+1) - V_k, and D is prime to the modulus where the test runs.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "FGIntWindowPower.h"

namespace fgint_window {

// For M + 1 = 2^s d with d odd (d's words, least significant first), the sequences of P = 1 and
// Q modulo M, q = Q mod M as the field keeps residues: ok := U_d = 0 or V_(2^r d) = 0 for some
// 0 <= r < s. `stop` is asked every 64 bits of d; false, ok unset, when it said yes. work is
// storage that the caller may keep from call to call.
template <class Field>
bool StrongLucas(const Field& field, const std::uint64_t* q, const std::vector<std::uint64_t>& d,
                 std::size_t s, const std::function<bool()>& stop, bool& ok,
                 std::vector<std::uint64_t>& work) {
    constexpr std::size_t kStepsBetweenStopChecks = 64;
    const std::size_t n = field.Size();
    work.resize(6 * n + field.ScratchSize());
    std::uint64_t* const v = work.data();  // V_k
    std::uint64_t* const w = v + n;        // V_(k+1)
    std::uint64_t* const qk = w + n;       // Q^k
    std::uint64_t* const qm = qk + n;      // Q
    std::uint64_t* const t = qm + n;
    std::uint64_t* const u = t + n;
    std::uint64_t* const scratch = u + n;
    // x := x^2 - 2 Q^k, the step V_k -> V_2k.
    const auto doubleIndex = [&](std::uint64_t* x) {
        field.Square(x, t, scratch);
        std::copy(qk, qk + n, u);
        field.Double(u);
        field.Difference(t, u, x);
    };

    field.Multiply(q, field.RSquared(), qm, scratch);
    std::copy(qm, qm + n, qk);
    std::copy(field.One(), field.One() + n, v);
    std::copy(qm, qm + n, u);
    field.Double(u);
    field.Difference(field.One(), u, w);

    const ExponentBits e(d);
    std::size_t step = 0;
    for (std::size_t i = e.Length() - 1; i-- > 0;) {
        if (++step % kStepsBetweenStopChecks == 0 && stop && stop()) return false;
        field.Multiply(v, w, t, scratch);
        if (e.Bit(i)) {  // k -> 2k + 1
            field.Difference(t, qk, v);
            field.Multiply(qk, qm, u, scratch);  // Q^(k+1)
            field.Multiply(qk, u, qk, scratch);
            field.Square(w, t, scratch);
            field.Double(u);
            field.Difference(t, u, w);
        } else {  // k -> 2k
            field.Difference(t, qk, w);
            doubleIndex(v);
            field.Square(qk, qk, scratch);
        }
    }

    const auto isZero = [n](const std::uint64_t* x) {
        return std::all_of(x, x + n, [](std::uint64_t word) { return word == 0; });
    };
    field.Double(w);
    field.Leave(w, t, scratch);
    field.Leave(v, u, scratch);
    ok = std::equal(t, t + n, u) || isZero(u);  // U_d = 0, or V_d = 0
    for (std::size_t r = 1; r < s && !ok; ++r) {
        doubleIndex(v);
        field.Square(qk, qk, scratch);
        field.Leave(v, t, scratch);
        ok = isZero(t);
    }
    return true;
}

}  // namespace fgint_window
