// Correctly rounded binary128 square root for x86_64, where libquadmath's sqrtq
// is off by one unit in about a quarter of cases. The 64-bit ARM deliverable's
// sqrtl is correctly rounded, so this keeps native results equal to it.
#include "k_ext.h"

#if defined(__x86_64__)

#include <cstdint>
#include <cstring>

namespace
{
typedef unsigned __int128 u128;

const int kFractionBits = 112;
const int kExponentBias = 16383;

u128 bitsOf(kext_t x)
{
    u128 b;
    std::memcpy(&b, &x, sizeof b);
    return b;
}

// Digit-by-digit root of (m << 2*pad): returns root bits and whether a remainder is left.
u128 isqrtShifted(u128 m, int pad, bool* inexact)
{
    // radicand = m * 4^pad, consumed two bits at a time from the top
    int mbits = 128;
    while (mbits > 0 && !((m >> (mbits - 1)) & 1))
        mbits--;
    if (mbits & 1)
        mbits++;
    u128 root = 0, rem = 0;
    for (int pos = mbits - 2; pos >= -2 * pad; pos -= 2)
    {
        unsigned pair = pos >= 0 ? (unsigned)((m >> pos) & 3) : 0;
        rem = (rem << 2) | pair;
        u128 trial = (root << 2) | 1;
        root <<= 1;
        if (rem >= trial)
        {
            rem -= trial;
            root |= 1;
        }
    }
    *inexact = rem != 0;
    return root;
}
} // namespace

kext_t kext_sqrt(kext_t x)
{
    if (isnanq(x) || x == 0 || (isinfq(x) && x > 0))
        return x;
    if (x < 0)
        return nanq("");

    u128 bits = bitsOf(x);
    int biased = (int)((bits >> kFractionBits) & 0x7fff);
    u128 m = bits & (((u128)1 << kFractionBits) - 1);
    int e; // x = m * 2^e with m an integer
    if (biased == 0)
    {
        e = 1 - kExponentBias - kFractionBits;
    }
    else
    {
        m |= (u128)1 << kFractionBits;
        e = biased - kExponentBias - kFractionBits;
    }
    // normalise subnormals so that m has 113 significant bits
    while (!((m >> kFractionBits) & 1))
    {
        m <<= 1;
        e--;
    }
    if (e & 1)
    {
        m <<= 1;
        e--;
    }
    // sqrt(m * 4^57) has 114 bits: 113 of result and one rounding bit
    bool sticky;
    u128 root = isqrtShifted(m, 57, &sticky);
    bool roundBit = root & 1;
    root >>= 1;
    if (roundBit && (sticky || (root & 1)))
        root++;
    // x = m * 2^e, sqrt(x) = sqrt(m * 4^57) * 2^((e - 114) / 2), and root = that / 2
    int scale = (e - 114) / 2 + 1;
    return scalbnq((kext_t)root, scale);
}

#endif
