// Correctly rounded binary128 square root for x86_64, where libquadmath's sqrtq
// is off by one unit in about a quarter of cases. The 64-bit ARM deliverable's
// sqrtl is correctly rounded, so this keeps native results equal to it.
#include "k_ext.h"

#if defined(__x86_64__)

#include <cmath>
#include <cstdint>
#include <cstring>

namespace
{
typedef unsigned __int128 u128;

const int kFractionBits = 112;
const int kExponentBias = 16383;
const u128 kFractionMask = ((u128)1 << kFractionBits) - 1;

u128 bitsOf(kext_t x)
{
    u128 b;
    std::memcpy(&b, &x, sizeof b);
    return b;
}

kext_t fromBits(u128 b)
{
    kext_t x;
    std::memcpy(&x, &b, sizeof x);
    return x;
}

// a 256-bit unsigned number as two halves
struct Wide
{
    u128 hi, lo;
};

bool wideLess(Wide a, Wide b)
{
    return a.hi < b.hi || (a.hi == b.hi && a.lo < b.lo);
}

// q * q for q below 2^127
Wide wideSquare(u128 q)
{
    uint64_t qh = (uint64_t)(q >> 64), ql = (uint64_t)q;
    u128 low = (u128)ql * ql;
    u128 mid = (u128)qh * ql; // counted twice
    u128 high = (u128)qh * qh;
    Wide w;
    w.lo = low + (mid << 65);
    u128 carry = w.lo < low ? 1 : 0;
    w.hi = high + (mid >> 63) + carry;
    return w;
}

// a signed 128-bit value to double, within a few units of its last place
double wideToDouble(__int128 v)
{
    return (double)(int64_t)(v >> 64) * 0x1p64 + (double)(uint64_t)v;
}

// floor(sqrt(m * 2^112)) for m in [2^112, 2^114): a root good to 2^-52 from the
// double unit, two Newton steps on exact integer residuals, then an exact fix-up
u128 rootOfShifted(u128 m, Wide n)
{
    // m >> 52 may round up to 2^62 as a double: b stays within [2^61, 2^62]
    double top = (double)(uint64_t)(m >> 52);
    int64_t b = (int64_t)(std::sqrt(top) * 0x1p31); // ~ sqrt(m * 2^10)
    __int128 residual = (__int128)((m << 10) - (u128)b * b);
    // the step is below 2^61: b is within 2^10 of the root
    u128 q = ((u128)b << 51) + (int64_t)(wideToDouble(residual) * 0x1p50 / (double)b);
    Wide square = wideSquare(q);
    // n - q^2 stays far below 2^127 in magnitude: q is good to a few hundred units here
    residual = (__int128)(n.lo - square.lo);
    q += (int64_t)(wideToDouble(residual) / (2 * wideToDouble((__int128)q)));
    while (wideLess(n, wideSquare(q)))
        q--;
    while (!wideLess(n, wideSquare(q + 1)))
        q++;
    return q;
}
} // namespace

kext_t kext_sqrt(kext_t x)
{
    u128 bits = bitsOf(x);
    int biased = (int)((bits >> kFractionBits) & 0x7fff);
    u128 m = bits & kFractionMask;
    bool negative = (bits >> 127) != 0;
    if (biased == 0x7fff)
    {
        if (m != 0 || !negative)
            return x; // NaN, +inf
        return nanq("");
    }
    if (biased == 0 && m == 0)
        return x; // +-0
    if (negative)
        return nanq("");

    int e; // x = m * 2^e with m an integer
    if (biased == 0)
    {
        e = 1 - kExponentBias - kFractionBits;
        // normalise a subnormal so that m has 113 significant bits
        int lead = 127 - (m >> 64 ? __builtin_clzll((uint64_t)(m >> 64))
                                  : 64 + __builtin_clzll((uint64_t)m));
        m <<= kFractionBits - lead;
        e -= kFractionBits - lead;
    }
    else
    {
        m |= (u128)1 << kFractionBits;
        e = biased - kExponentBias - kFractionBits;
    }
    if (e & 1)
    {
        m <<= 1;
        e--;
    }
    // sqrt(x) = sqrt(m * 2^112) * 2^((e - 112) / 2); q = floor(sqrt(m * 2^112)) has 113 bits
    Wide n = {m >> 16, m << 112};
    u128 q = rootOfShifted(m, n);
    // n - q^2 lies in [0, 2q]; the root is past q + 1/2 exactly when n - q^2 > q (no ties)
    u128 remainder = n.lo - wideSquare(q).lo;
    if (remainder > q)
        q++;
    int exponent = (e - 112) / 2 + kFractionBits + kExponentBias;
    // q may have carried to 2^113: the fraction is then 0 and the exponent one more
    if (q >> (kFractionBits + 1))
    {
        q >>= 1;
        exponent++;
    }
    return fromBits(((u128)exponent << kFractionBits) | (q & kFractionMask));
}

#endif
