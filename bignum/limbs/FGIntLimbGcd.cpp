// Euclid's algorithm on 64-bit limbs by Lehmer's method.
//
// Euclid on A > B > 0 takes the quotients q_i = floor(R_(i-1) / R_i) of the remainders R_0 = A,
// R_1 = B, R_(i+1) = R_(i-1) - q_i R_i, and ends at the gcd, the last R that is not zero. Over big
// numbers each step costs a long division; Lehmer's method finds a run of quotients from the top
// bits alone, in machine words, and applies the whole run to A and B in one pass.
//
// Cofactors. With X_0 = 1, X_1 = 0, Y_0 = 0, Y_1 = 1 and X_(i+1) = X_(i-1) + q_i X_i (the same
// for Y),
//
//     R_i = (-1)^i (X_i A - Y_i B),    0 <= X_i <= Y_i for i >= 1,    A = Y_(i+1) R_i + Y_i
//     R_(i+1).
//
// Top bits. Let A = a 2^s + alpha and B = b 2^s + beta with 0 <= alpha, beta < 2^s, and run Euclid
// on a and b: remainders r_i, cofactors x_i, y_i. Using a, b's quotients for A and B gives
// R_i = 2^s r_i + e_i with e_i = (-1)^i (X_i alpha - Y_i beta), so |e_i| < 2^s Y_i, and the
// signs of e_i and e_(i+1) are opposite. The quotient q_i is A, B's own when 0 <= R_(i+1) < R_i,
// which holds if
//
//     r_(i+1) >= Y_(i+1)    and    r_i - r_(i+1) >= Y_i + Y_(i+1).                      (*)
//
// A run q_1 .. q_j is A, B's when (*) holds for i = j alone: the remainders fall and the cofactors
// grow, so the first half holds for every earlier i, and r_i - r_(i+1) >= r_(i+2) >= Y_(i+2) >=
// Y_i + Y_(i+1) gives the second half. Runs end where the remainders meet the cofactors, near the
// square root of a: from the top 128 bits a run takes about 64 bits off both A and B, and its
// cofactors fit a limb (a = y_(j+1) r_j + ..., with r_j > r_(j+1) >= y_(j+1), gives
// y_(j+1)^2 < 2^128; runs stop below 2^63 so that one signed pass applies them). The new pair
// (R_j, R_(j+1)) costs four limb products a limb.
//
// A run is found in three stages, each in the cheapest words that serve. (1) The top 64 bits of a
// and b approximate A and B at the shift s + 64: single words. (2) a and b's own remainders after
// (1), r_0 and r_1 with cofactors Y_0, Y_1 of A and B, are approximated by their top 64 bits at a
// shift t: c = r_0 >> t, d = r_1 >> t. Quotients of c and d with cofactors x, y of their own are
// a and b's by (*); the cofactors of A and B after k of them are x_k Y_0 + y_k Y_1 <=
// y_k (Y_0 + Y_1), and the errors of c, d's remainders are below 2^t y_k, so they are A and B's
// as well when (*) holds with K y in place of y, for K >= 1 + (Y_0 + Y_1) / 2^t: single words
// again. (3) The last few quotients from the exact remainders of a and b: double words. Where no
// quotient passes (*), A and B are far apart, and one long division takes the step.
//
// The inverse. R_i = (-1)^(i+1) Y_i B (mod A), so when R_j = 1 the inverse of B modulo A is
// (-1)^(j+1) Y_j. A run from R_j, R_(j+1) with cofactors x, y of its own moves the cofactors on by
// Y_(j+k) = x_k Y_j + y_k Y_(j+1): sums only. Every Y_j for j >= 1 lies in [1, A/R_(j-1)], so the
// cofactors never outgrow A. Everything here is variable-time.
#include "FGIntLimbGcd.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <utility>

#include "FGIntLimbArithmetic.h"

namespace fgint_limbs {

namespace {

__extension__ typedef __int128 SignedWide;

constexpr Limb kCofactorLimit = Limb{1} << 63;

// The limbs of x without its zero top limbs, from the first n.
std::size_t Used(const Limb* x, std::size_t n) {
    while (n > 0 && x[n - 1] == 0) --n;
    return n;
}

// Bits s .. s + 127 of x[0, n).
Wide BitsFrom(const Limb* x, std::size_t n, std::size_t s) {
    const std::size_t i = s / 64;
    const unsigned k = s % 64;
    const auto limb = [&](std::size_t j) -> Wide { return j < n ? x[j] : 0; };
    const Wide low = limb(i) | limb(i + 1) << 64;
    return k == 0 ? low : low >> k | limb(i + 2) << (128 - k);
}

// Adds the next quotient of the remainders r0 >= r1 to the run when (*) with k y in place of y
// shows it to be A and B's too, and its cofactors stay below limit; false, and nothing changed,
// when not. k * limit < 2^126.
template <class Word>
bool NextQuotient(Word& r0, Word& r1, Run& run, Limb k = 1, Limb limit = kCofactorLimit) {
    if (r1 == 0) return false;
    const Word q = r0 / r1;
    if (q >= limit) return false;  // y2 would be as large
    const Word r2 = r0 - q * r1;
    const Wide y2 = run.y0 + static_cast<Wide>(q) * run.y1;
    if (y2 >= limit || r2 < k * y2 || r1 - r2 < k * (y2 + run.y1)) return false;
    const Limb x2 = run.x0 + static_cast<Limb>(q) * run.x1;  // x2 <= y2
    run = {run.x1, run.y1, x2, static_cast<Limb>(y2), run.steps + 1};
    r0 = r1;
    r1 = r2;
    return true;
}

// (r0, r1) := the pair that the run takes (a, b) to, for remainders known to fit.
void Remainders(const Run& run, Wide a, Wide b, Wide& r0, Wide& r1) {
    if (run.steps % 2 == 0) {
        r0 = run.x0 * a - run.y0 * b;
        r1 = run.y1 * b - run.x1 * a;
    } else {
        r0 = run.y0 * b - run.x0 * a;
        r1 = run.x1 * a - run.y1 * b;
    }
}

// The run `first` followed by `next`, which starts from the pair `first` ends at.
Run Followed(const Run& first, const Run& next) {
    return {next.x0 * first.x0 + next.y0 * first.x1, next.x0 * first.y0 + next.y0 * first.y1,
            next.x1 * first.x0 + next.y1 * first.x1, next.x1 * first.y0 + next.y1 * first.y1,
            first.steps + next.steps};
}

}  // namespace

Run FindRun(Wide a, Wide b) {
    Run run;
    Limb ah = static_cast<Limb>(a >> 64), bh = static_cast<Limb>(b >> 64);
    while (NextQuotient(ah, bh, run)) {
    }
    Wide r0, r1;  // a and b's own remainders after the run so far (exact: they lie in [0, a])
    Remainders(run, a, b, r0, r1);

    const Limb high = static_cast<Limb>(r0 >> 64);
    const int t = high == 0 ? 0 : 64 - std::countl_zero(high);
    const Wide sum = static_cast<Wide>(run.y0) + run.y1;
    const Wide k = 1 + ((sum + (Wide{1} << t) - 1) >> t);
    if (k < kCofactorLimit) {
        Run next;
        Limb c = static_cast<Limb>(r0 >> t), d = static_cast<Limb>(r1 >> t);
        while (NextQuotient(c, d, next, static_cast<Limb>(k),
                            static_cast<Limb>(kCofactorLimit / sum))) {
        }
        if (next.steps != 0) {
            Remainders(next, r0, r1, r0, r1);  // a and b by value
            run = Followed(run, next);
        }
    }
    while (NextQuotient(r0, r1, run)) {
    }
    return run;
}

namespace {

// (u, v) := (p u - q v, s v - r u) over n limbs, for p, q, r, s < 2^63 and results known to lie
// in [0, 2^(64n)). Each column stays inside a signed 128-bit sum: |p u_i - q v_i| < 2^127 - 2^64,
// and the carry from the column below is at most 2^63 in magnitude.
void CombineRows(Limb* u, Limb* v, std::size_t n, Limb p, Limb q, Limb r, Limb s) {
    SignedWide cu = 0, cv = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const Limb ui = u[i], vi = v[i];
        cu += static_cast<SignedWide>(static_cast<Wide>(p) * ui) -
              static_cast<SignedWide>(static_cast<Wide>(q) * vi);
        cv += static_cast<SignedWide>(static_cast<Wide>(s) * vi) -
              static_cast<SignedWide>(static_cast<Wide>(r) * ui);
        u[i] = static_cast<Limb>(cu);
        v[i] = static_cast<Limb>(cv);
        cu >>= 64;
        cv >>= 64;
    }
}

// (u, v) := (x0 u + y0 v, x1 u + y1 v) over n limbs and the two limbs above them, which arrive
// zero. Any limb coefficients: each sum is taken in two chains, x u + carry and then
// y v + carry + the first chain's limb, both below 2^128.
void CombineCofactors(Limb* u, Limb* v, std::size_t n, Limb x0, Limb y0, Limb x1, Limb y1) {
    Limb cu0 = 0, cu1 = 0, cv0 = 0, cv1 = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const Limb ui = u[i], vi = v[i];
        const Wide su = static_cast<Wide>(x0) * ui + cu0;
        const Wide tu = static_cast<Wide>(y0) * vi + cu1 + static_cast<Limb>(su);
        const Wide sv = static_cast<Wide>(x1) * ui + cv0;
        const Wide tv = static_cast<Wide>(y1) * vi + cv1 + static_cast<Limb>(sv);
        u[i] = static_cast<Limb>(tu);
        v[i] = static_cast<Limb>(tv);
        cu0 = static_cast<Limb>(su >> 64);
        cu1 = static_cast<Limb>(tu >> 64);
        cv0 = static_cast<Limb>(sv >> 64);
        cv1 = static_cast<Limb>(tv >> 64);
    }
    const Wide topU = static_cast<Wide>(cu0) + cu1, topV = static_cast<Wide>(cv0) + cv1;
    u[n] = static_cast<Limb>(topU);
    u[n + 1] = static_cast<Limb>(topU >> 64);
    v[n] = static_cast<Limb>(topV);
    v[n + 1] = static_cast<Limb>(topV >> 64);
}

// The cofactors Y_j, Y_(j+1) of B for the inverse, each in limbs of a fixed capacity that A's
// length bounds, zero above `length`.
struct Cofactors {
    Limbs y0, y1;
    std::size_t length = 1;
    bool odd = false;  // j is odd

    explicit Cofactors(std::size_t capacity) : y0(capacity + 2, 0), y1(capacity + 2, 0) {
        y1[0] = 1;
    }
    void Apply(const Run& run) {
        CombineCofactors(y0.data(), y1.data(), length, run.x0, run.y0, run.x1, run.y1);
        length = std::max(Used(y0.data(), length + 2), Used(y1.data(), length + 2));
        odd ^= run.steps % 2 != 0;
    }
    // (Y_j, Y_(j+1)) := (Y_(j+1), Y_j + q Y_(j+1)) for a quotient q[0, nq) of any length.
    void Step(const Limb* q, std::size_t nq) {
        for (std::size_t i = 0; i < nq; ++i) {
            Limb carry = 0;
            for (std::size_t k = 0; k < length; ++k) {
                const Wide t = static_cast<Wide>(q[i]) * y1[k] + y0[i + k] + carry;
                y0[i + k] = static_cast<Limb>(t);
                carry = static_cast<Limb>(t >> 64);
            }
            for (std::size_t k = i + length; carry != 0; ++k) {
                y0[k] += carry;
                carry = y0[k] < carry ? 1 : 0;
            }
        }
        std::swap(y0, y1);
        length = Used(y1.data(), std::min(y1.size(), length + nq + 1));
        odd = !odd;
    }
};

// The storage of the long divisions of one Euclid on operands of n limbs, sized once, at the
// first division (most calls take none).
class DivisionScratch {
public:
    explicit DivisionScratch(std::size_t n) : n_(n) {}
    Limb* Dividend() { return Sized().dividend.data(); }
    Limb* Quotient() { return Sized().quotient.data(); }
    Limb* Work() { return Sized().work.data(); }

private:
    DivisionScratch& Sized() {
        if (work.empty()) {
            dividend.resize(n_ + 1);
            quotient.resize(n_ + 1);
            work.resize(DivideWork(n_, n_));
        }
        return *this;
    }

    std::size_t n_;
    Limbs dividend, quotient, work;
};

// One step of Euclid by long division, for A >= B > 0 far apart: (A, B) := (B, A mod B).
void DivisionStep(Limbs& a, std::size_t na, Limbs& b, std::size_t nb, Cofactors* cofactors,
                  DivisionScratch& scratch) {
    Limb* const dividend = scratch.Dividend();
    std::copy(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(na), dividend);
    dividend[na] = 0;
    Limb* const quotient = cofactors != nullptr ? scratch.Quotient() : nullptr;
    ArithmeticInUse().divide(dividend, na, b.data(), nb, quotient, a.data(), scratch.Work(),
                             kThresholds);  // a := A mod B
    std::fill(a.begin() + static_cast<std::ptrdiff_t>(nb), a.end(), 0);
    std::swap(a, b);
    if (cofactors != nullptr) cofactors->Step(quotient, Used(quotient, na - nb + 1));
}

// gcd of one-limb a >= b, with the cofactors moved on to the end when asked.
Limb FinishInWords(Limb a, Limb b, Cofactors* cofactors) {
    if (cofactors == nullptr) {  // binary: no divisions
        if (b == 0) return a;
        const int shift = std::countr_zero(a | b);
        a >>= std::countr_zero(a);
        while (b != 0) {
            b >>= std::countr_zero(b);
            if (a > b) std::swap(a, b);
            b -= a;
        }
        return a << shift;
    }
    Run run;
    while (b != 0) {  // every cofactor is at most a / b's remainders: below 2^64
        const Limb q = a / b;
        run = {run.x1, run.y1, run.x0 + q * run.x1, run.y0 + q * run.y1, run.steps + 1};
        a = std::exchange(b, a - q * b);
    }
    cofactors->Apply(run);
    return a;
}

// a := gcd(a, b) for a >= b, both of a.size() limbs (zero above their lengths); b := 0. With
// cofactors, they follow.
void RunEuclid(Limbs& a, Limbs& b, Cofactors* cofactors) {
    DivisionScratch scratch(a.size());
    std::size_t na = Used(a.data(), a.size());
    std::size_t nb = Used(b.data(), na);
    while (nb != 0) {
        if (na == 1) {
            a[0] = FinishInWords(a[0], b[0], cofactors);
            b[0] = 0;
            return;
        }
        const auto bits = static_cast<std::size_t>(64 * na - std::countl_zero(a[na - 1]));
        const std::size_t shift = bits > 128 ? bits - 128 : 0;
        const Run run = FindRun(BitsFrom(a.data(), na, shift), BitsFrom(b.data(), na, shift));
        if (run.steps == 0) {
            DivisionStep(a, na, b, nb, cofactors, scratch);
        } else {
            if (run.steps % 2 == 0) {
                CombineRows(a.data(), b.data(), na, run.x0, run.y0, run.x1, run.y1);
            } else {
                CombineRows(b.data(), a.data(), na, run.y0, run.x0, run.y1, run.x1);
                std::swap(a, b);
            }
            if (cofactors != nullptr) cofactors->Apply(run);
        }
        na = Used(a.data(), na);
        nb = Used(b.data(), na);
    }
}

// x as limbs of the given capacity, zero-padded.
Limbs Padded(const Limbs& x, std::size_t capacity) {
    Limbs padded(capacity, 0);
    std::copy(x.begin(), x.begin() + static_cast<std::ptrdiff_t>(std::min(x.size(), capacity)),
              padded.begin());
    return padded;
}

bool Less(const Limbs& x, const Limbs& y, std::size_t n) {
    for (std::size_t j = n; j-- > 0;)
        if (x[j] != y[j]) return x[j] < y[j];
    return false;
}

}  // namespace

void GreatestCommonDivisor(const Limbs& a, const Limbs& b, Limbs& g) {
    const std::size_t n = std::max(Used(a.data(), a.size()), Used(b.data(), b.size()));
    Limbs x = Padded(a, n), y = Padded(b, n);
    if (Less(x, y, n)) std::swap(x, y);
    RunEuclid(x, y, nullptr);
    x.resize(Used(x.data(), n));
    g = std::move(x);
}

bool InverseMod(const Limbs& b, const Limbs& m, Limbs& inverse) {
    const std::size_t n = Used(m.data(), m.size());
    Limbs x = Padded(m, n), y = Padded(b, n);
    Cofactors cofactors(n);
    RunEuclid(x, y, &cofactors);
    if (Used(x.data(), n) != 1 || x[0] != 1) return false;
    // The inverse is (-1)^(j+1) Y_j, and 0 < Y_j < m.
    Limbs& y0 = cofactors.y0;
    y0.resize(n);
    if (!cofactors.odd) SubtractRows(y0.data(), Padded(m, n).data(), y0.data(), n);
    y0.resize(Used(y0.data(), n));
    inverse = std::move(y0);
    return true;
}

}  // namespace fgint_limbs
