// y^e = c (mod q) in the cyclic group G of the units mod q, of order n = q - 1.
//
// With g = gcd(e, n), the map y -> y^e is g-to-one onto the subgroup of index g, so c != 0 has
// roots exactly when c^(n/g) = 1, and then g of them. Write n = n1*n2 with n1 made of the primes
// of g (to their full powers in n). G is the product of its subgroup G2 of order n2 and of the
// Sylow subgroups of order r^k for the primes r of g, and y^e = c splits into one equation per
// factor, on the components of y and c:
// - on G2, e is invertible mod n2: one root, c2^(e^-1 mod n2);
// - on a Sylow subgroup of order m = r^k with generator z: log_z of c's component by
//   Pohlig-Hellman (one digit in base r at a time, found by trying the r values of a digit),
//   then the gcd(e, m) solutions x of e*x = log (mod m), each giving the root z^x.
// The roots are the products of one root per factor. Trying the values of a digit costs up to r,
// but r divides e and q - 1, and only about one prime q in r below a bound has r | q - 1, so over
// a sieve's primes a large r costs about as much as one table entry per prime.
//
// Words: q < 2^32, so a product of two residues fits 64 bits.
#include "ModularRoots.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace {

using Word = std::uint64_t;

Word PowerMod(Word a, Word e, Word q) {
    Word result = 1 % q;
    a %= q;
    for (; e > 0; e >>= 1) {
        if (e & 1) result = result * a % q;
        a = a * a % q;
    }
    return result;
}

Word Gcd(Word a, Word b) {
    while (b != 0) {
        a %= b;
        std::swap(a, b);
    }
    return a;
}

// a^-1 mod m for gcd(a, m) = 1, m >= 1 (0 when m = 1), by the extended Euclidean algorithm.
Word InverseMod(Word a, Word m) {
    std::int64_t t = 0;
    std::int64_t nextT = 1;
    auto r = static_cast<std::int64_t>(m);
    auto nextR = static_cast<std::int64_t>(a % m);
    while (nextR != 0) {
        const std::int64_t quotient = r / nextR;
        t = std::exchange(nextT, t - quotient * nextT);
        r = std::exchange(nextR, r - quotient * nextR);
    }
    return static_cast<Word>(t < 0 ? t + static_cast<std::int64_t>(m) : t);
}

// The distinct prime factors of g >= 1, by trial division.
std::vector<Word> PrimeFactors(Word g) {
    std::vector<Word> primes;
    for (Word p = 2; p * p <= g; ++p) {
        if (g % p != 0) continue;
        primes.push_back(p);
        while (g % p == 0) g /= p;
    }
    if (g > 1) primes.push_back(g);
    return primes;
}

// log_z(h) for z of order m = r^k and h in the group z generates.
Word SylowLog(Word z, Word h, Word r, Word m, Word q) {
    const Word gamma = PowerMod(z, m / r, q);  // order r
    const Word zInverse = PowerMod(z, m - 1, q);
    Word log = 0;
    for (Word rPower = 1; rPower < m; rPower *= r) {
        // h * z^-log lies in the group of z^rPower; this power of it is gamma^digit.
        const Word target = PowerMod(h * PowerMod(zInverse, log, q) % q, m / (rPower * r), q);
        Word digit = 0;
        for (Word t = 1; t != target && digit < r; t = t * gamma % q) ++digit;
        log += digit * rPower;
    }
    return log;
}

}  // namespace

std::uint32_t InverseModSmall(std::uint32_t a, std::uint32_t m) {
    return static_cast<std::uint32_t>(InverseMod(a, m));
}

std::vector<std::uint32_t> PowerResidueRoots(std::uint32_t q, std::uint64_t e, std::uint32_t c) {
    if (q < 3 || q % 2 == 0 || e == 0 || c >= q)
        throw std::domain_error("PowerResidueRoots: needs an odd prime q, e >= 1 and c < q");
    if (c == 0) return {0};
    const Word n = q - 1;
    e = (e - 1) % n + 1;  // y^e depends on e mod n only, for y != 0
    const Word g = Gcd(e, n);
    if (g == 1) return {static_cast<std::uint32_t>(PowerMod(c, InverseMod(e, n), q))};
    if (PowerMod(c, n / g, q) != 1) return {};

    struct Sylow {
        Word r;
        Word m;  // r^k, the full power of r in n
    };
    std::vector<Sylow> sylows;
    Word n1 = 1;
    for (const Word r : PrimeFactors(g)) {
        Word m = r;
        while (n % (m * r) == 0) m *= r;
        sylows.push_back({r, m});
        n1 *= m;
    }
    const Word n2 = n / n1;

    // x -> x^(n1 * (n1^-1 mod n2)) keeps the component in G2; e is invertible there.
    const Word c2 = PowerMod(c, n1 * InverseMod(n1, n2), q);
    std::vector<Word> roots{PowerMod(c2, InverseMod(e, n2), q)};
    for (const Sylow& sylow : sylows) {
        const Word u = n / sylow.m;
        Word z =
            0;  // a^u lies in the Sylow subgroup; it generates it unless its (m/r)-th power is 1
        for (Word a = 2;; ++a) {
            z = PowerMod(a, u, q);
            if (PowerMod(z, sylow.m / sylow.r, q) != 1) break;
        }
        const Word component = PowerMod(c, u * InverseMod(u, sylow.m), q);
        const Word log = SylowLog(z, component, sylow.r, sylow.m, q);
        // e*x = log (mod m): gcd(e, m) divides log because c has roots.
        const Word gm = Gcd(e, sylow.m);
        const Word step = sylow.m / gm;
        const Word x0 = (log / gm) % step * InverseMod(e / gm % step, step) % step;
        std::vector<Word> next;
        next.reserve(roots.size() * gm);
        for (const Word y : roots)
            for (Word j = 0; j < gm; ++j) next.push_back(y * PowerMod(z, x0 + j * step, q) % q);
        roots = std::move(next);
    }
    std::vector<std::uint32_t> result(roots.begin(), roots.end());
    std::sort(result.begin(), result.end());
    return result;
}
