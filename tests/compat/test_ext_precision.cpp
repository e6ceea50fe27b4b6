// The extended-precision types give the answers of the 64-bit ARM deliverable.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "ext_inputs.h"
#include "k_ext.h"

namespace
{
#if KEXT_BINARY128

struct ExtRow
{
    ExtBits sqrtR, sinR, cosR, atan2R;
};

// produced by tests/tools/ext_table_gen on the 64-bit ARM build
const ExtRow kReference[] = {
#include "ext_reference.inc"
};
static_assert(sizeof kReference / sizeof kReference[0] == kExtTableRows, "table size");

::testing::AssertionResult sameBits(const char* what, int row, kext_t got, ExtBits want)
{
    ExtBits b = extToBits(got);
    if (b.hi == want.hi && b.lo == want.lo)
        return ::testing::AssertionSuccess();
    char msg[160];
    std::snprintf(msg, sizeof msg, "%s row %d: got %016llx%016llx want %016llx%016llx", what, row,
                  (unsigned long long)b.hi, (unsigned long long)b.lo, (unsigned long long)want.hi,
                  (unsigned long long)want.lo);
    return ::testing::AssertionFailure() << msg;
}

TEST(ExtendedPrecision, MatchesThe64BitArmReferenceTable)
{
    ExtInputStream in(kExtTableSeed);
    for (int row = 0; row < kExtTableRows; row++)
    {
        ExtRowInputs r = extRowInputs(in, row);
        EXPECT_TRUE(sameBits("sqrt", row, kext_sqrt(r.sqrtArg), kReference[row].sqrtR));
        EXPECT_TRUE(sameBits("sin", row, kext_sin(r.trigArg), kReference[row].sinR));
        EXPECT_TRUE(sameBits("cos", row, kext_cos(r.trigArg), kReference[row].cosR));
        EXPECT_TRUE(sameBits("atan2", row, kext_atan2(r.atanY, r.atanX), kReference[row].atan2R));
    }
}

TEST(ExtendedPrecision, SquareRootSpecialValues)
{
    const kext_t inf = std::numeric_limits<double>::infinity();
    EXPECT_TRUE(
        sameBits("sqrt 2", 0, kext_sqrt(2), {0xc908b2fb1366ea95ull, 0x3fff6a09e667f3bcull}));
    EXPECT_TRUE(kext_sqrt(4) == 2);
    EXPECT_TRUE(kext_sqrt(0.25) == 0.5);
    EXPECT_TRUE(kext_sqrt(inf) == inf);
    EXPECT_TRUE(kext_isnan(kext_sqrt(-1)));
    EXPECT_TRUE(kext_isnan(kext_sqrt(-inf)));
    kext_t negZero = -(kext_t)0;
    EXPECT_EQ(extToBits(kext_sqrt(negZero)).hi, 0x8000000000000000ull);
    // the smallest subnormal, 2^-16494, has the root 2^-8247
    EXPECT_TRUE(
        sameBits("sqrt min", 0, kext_sqrt(extFromBits(0, 1)), {0, (uint64_t)(16383 - 8247) << 48}));
}

TEST(ExtendedPrecision, SquaresOfWideIntegersAreExact)
{
    ExtInputStream in(99);
    for (int i = 0; i < 200; i++)
    {
        uint64_t n = in.next() >> 8; // 56 bits: n*n fits the 113-bit significand
        kext_t square = (kext_t)n * (kext_t)n;
        EXPECT_TRUE(kext_sqrt(square) == (kext_t)n) << i;
    }
}

// the nearest binary128 to each decimal, the value its long double literal has on 64-bit ARM
TEST(ExtendedPrecision, DecimalConstantsAreTheNearestBinary128)
{
    const struct
    {
        kext_t value;
        ExtBits want;
    } rows[] = {
        {KEXT_DECIMAL(33, 100), {0xeb851eb851eb851full, 0x3ffd51eb851eb851ull}},
        {KEXT_DECIMAL(1, 10), {0x999999999999999aull, 0x3ffb999999999999ull}},
        {KEXT_DECIMAL(1, 5), {0x999999999999999aull, 0x3ffc999999999999ull}},
        {KEXT_DECIMAL(4, 10000), {0xca57a786c226809dull, 0x3ff3a36e2eb1c432ull}},
    };
    for (int i = 0; i < (int)(sizeof rows / sizeof rows[0]); i++)
        EXPECT_TRUE(sameBits("decimal", i, rows[i].value, rows[i].want));
}

#if defined(__x86_64__)
typedef unsigned __int128 u128;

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

// The plain digit-by-digit root, two bits of radicand per step, with the rounding
// decided from the last root bit and the remainder: the reference for kext_sqrt.
kext_t referenceSqrt(kext_t x)
{
    if (isnanq(x) || x == 0 || (isinfq(x) && x > 0))
        return x;
    if (x < 0)
        return nanq("");
    u128 bits = bitsOf(x);
    int biased = (int)((bits >> 112) & 0x7fff);
    u128 m = bits & (((u128)1 << 112) - 1);
    int e = biased == 0 ? 1 - 16383 - 112 : biased - 16383 - 112;
    if (biased != 0)
        m |= (u128)1 << 112;
    while (!((m >> 112) & 1))
    {
        m <<= 1;
        e--;
    }
    if (e & 1)
    {
        m <<= 1;
        e--;
    }
    // root of m * 4^57: 113 result bits and a rounding bit
    u128 root = 0, rem = 0;
    for (int pos = 114 - 2; pos >= -114; pos -= 2)
    {
        rem = (rem << 2) | (pos >= 0 ? (unsigned)((m >> pos) & 3) : 0u);
        u128 trial = (root << 2) | 1;
        root <<= 1;
        if (rem >= trial)
        {
            rem -= trial;
            root |= 1;
        }
    }
    bool roundBit = root & 1;
    root >>= 1;
    if (roundBit && (rem != 0 || (root & 1)))
        root++;
    return scalbnq((kext_t)root, (e - 114) / 2 + 1);
}

// inputs that stress the rounding: squares of integers and of half-integers (the
// exact rounding ties of the result) and their neighbours, powers of two, the ends
// of the exponent range and subnormals
kext_t sqrtProbe(ExtInputStream& in, int i)
{
    u128 b;
    switch (i % 8)
    {
    case 0:
        return in.positive(0, 0);
    case 1:
        return in.positive(1, 4);
    case 2:
        return extFromBits((in.next() % 32767) << 48, 0);
    case 3:
    {
        kext_t k = (kext_t)(in.next() >> 8); // 56 bits: an exact square
        b = bitsOf(k * k);
        break;
    }
    case 4:
    {
        kext_t h = (kext_t)(in.next() >> 9) + (kext_t)0.5; // exact square
        b = bitsOf(h * h);
        break;
    }
    case 5:
        return in.positive(32760, 32766);
    case 6:
        return extFromBits(((in.next() % 32767) << 48) | 0xffffffffffffull, ~0ull);
    default:
        return in.positive(16383 - 400, 16383 + 400);
    }
    return fromBits(b + (u128)(in.next() % 7) - 3);
}

TEST(ExtendedPrecision, SquareRootMatchesTheDigitByDigitRoot)
{
    const kext_t inf = std::numeric_limits<double>::infinity();
    const kext_t specials[] = {0,
                               -(kext_t)0,
                               inf,
                               -inf,
                               nanq(""),
                               -nanq(""),
                               -1,
                               -extFromBits(0, 1),
                               extFromBits(0, 1),
                               extFromBits(0xffffffffffffull, ~0ull),
                               extFromBits(0x0001000000000000ull, 0),
                               extFromBits(0x7ffeffffffffffffull, ~0ull),
                               extFromBits(0x7fff000000000000ull, 1), // signalling NaN
                               1,
                               2,
                               3,
                               4};
    for (kext_t x : specials)
        EXPECT_EQ(bitsOf(kext_sqrt(x)), bitsOf(referenceSqrt(x)))
            << (unsigned long long)(bitsOf(x) >> 64);
    ExtInputStream in(0x5157);
    int mismatches = 0;
    for (int i = 0; i < 200000; i++)
    {
        kext_t x = sqrtProbe(in, i);
        if (bitsOf(kext_sqrt(x)) != bitsOf(referenceSqrt(x)) && mismatches++ < 5)
            ADD_FAILURE() << "input " << std::hex << (unsigned long long)(bitsOf(x) >> 64) << " "
                          << (unsigned long long)bitsOf(x);
    }
    EXPECT_EQ(mismatches, 0);
}
#endif

#else

TEST(ExtendedPrecision, IsDoubleOn32BitArm)
{
    EXPECT_EQ(sizeof(kext_t), sizeof(double));
    EXPECT_EQ(std::numeric_limits<kext_t>::digits, 53);
}

#endif

// every exponent and sign with fractions from the ends and the middle of the range,
// which covers zeros, subnormals, infinities and quiet and signalling NaNs
TEST(ExtendedPrecision, WideningAFloatGivesTheConversion)
{
    const uint32_t fractions[] = {0, 1, 2, 0x3fffff, 0x400000, 0x400001, 0x7ffffe, 0x7fffff};
    uint32_t mixer = 12345;
    int mismatches = 0;
    for (uint32_t top = 0; top < 512; top++) // sign and exponent
    {
        for (int i = 0; i < 64; i++)
        {
            mixer = mixer * 1664525u + 1013904223u;
            uint32_t fraction = i < 8 ? fractions[i] : (mixer >> 9);
            uint32_t b = (top << 23) | fraction;
            float f;
            std::memcpy(&f, &b, sizeof f);
            kext_t widened = kext_widen(f), converted = (kext_t)f;
            if (std::memcmp(&widened, &converted, sizeof widened) != 0 && mismatches++ < 5)
                ADD_FAILURE() << "float bits " << std::hex << b;
        }
    }
    EXPECT_EQ(mismatches, 0);
}

// float bit patterns for the double paths: every sign and exponent with fractions
// from the ends and the middle, then small integers and values a unit apart
std::vector<double> floatOperands()
{
    const uint32_t fractions[] = {0, 1, 0x400000, 0x7fffff, 0x2aaaab};
    std::vector<double> out;
    for (uint32_t top = 0; top < 512; top += 3)
    {
        for (uint32_t fraction : fractions)
        {
            uint32_t b = (top << 23) | fraction;
            float f;
            std::memcpy(&f, &b, sizeof f);
            out.push_back(f);
        }
    }
    const double extra[] = {0.0,      -0.0,      1,         -1,         0.25,       -0.25,
                            16777216, 16777217,  -16777215, 8388607.5,  0x1p53,     0x1p113,
                            0x1p127,  -0x1p-126, 0x1p-149,  2147483647, -2147483648};
    out.insert(out.end(), std::begin(extra), std::end(extra));
    return out;
}

bool sameFloat(float a, float b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// every exponent and sign of a double with fractions from the ends and the middle
TEST(ExtendedPrecision, WideningADoubleGivesTheConversion)
{
    const uint64_t fractions[] = {0, 1, 0xf, 0x10, 0x8000000000000ull, 0xfffffffffffffull};
    uint64_t mixer = 99;
    int mismatches = 0;
    for (uint64_t top = 0; top < 4096; top++) // sign and exponent
    {
        for (int i = 0; i < 16; i++)
        {
            mixer = mixer * 6364136223846793005ull + 1442695040888963407ull;
            uint64_t fraction = i < 6 ? fractions[i] : (mixer >> 12);
            uint64_t b = (top << 52) | fraction;
            double d;
            std::memcpy(&d, &b, sizeof d);
            kext_t widened = kext_widen(d), converted = (kext_t)d;
            if (std::memcmp(&widened, &converted, sizeof widened) != 0 && mismatches++ < 5)
                ADD_FAILURE() << "double bits " << std::hex << b;
        }
    }
    EXPECT_EQ(mismatches, 0);
}

// every pair of the operands, both orders, against the sum in the extended type,
// rounded to float and kept wide
TEST(ExtendedPrecision, SumToFloatGivesTheExtendedSum)
{
    std::vector<double> ops = floatOperands();
    ops.push_back(std::nextafter(1.0, 2.0)); // a double that is no float
    ops.push_back(0x1p-1074);
    int mismatches = 0;
    for (double a : ops)
    {
        for (double b : ops)
        {
            kext_t wide = (kext_t)a + (kext_t)b, got = kext_sum(a, b);
            float want = (float)wide;
            if (!sameFloat(kext_sum_to_float(a, b), want) && mismatches++ < 5)
                ADD_FAILURE() << a << " + " << b;
            if (std::memcmp(&got, &wide, sizeof got) != 0 && mismatches++ < 5)
                ADD_FAILURE() << a << " + " << b << " wide";
        }
    }
    EXPECT_EQ(mismatches, 0);
}

// every pair of the operands and of other doubles (a clock's milliseconds and
// their thousandths among them), against the product and the quotient in the
// extended type
TEST(ExtendedPrecision, ProductAndQuotientToFloatGiveTheExtendedOnes)
{
    std::vector<double> ops = floatOperands();
    // midpoints between floats and factors a few double units from one
    const double extra[] = {0.001,       1.0 / 3,     0x1p-600,    0x1p600,
                            1e308,       4.9e-324,    0.1,         3.0000001,
                            1 + 0x1p-24, 1 + 0x1p-52, 1 - 0x1p-53, 1.5 + 0x1p-24 + 0x1p-48};
    ops.insert(ops.end(), std::begin(extra), std::end(extra));
    for (int ms = -3; ms <= 1003; ms += 7)
        ops.push_back(ms);
    int mismatches = 0;
    for (double a : ops)
    {
        for (double b : ops)
        {
            float want = (float)((kext_t)a * (kext_t)b);
            if (!sameFloat(kext_product_to_float(a, b), want) && mismatches++ < 5)
                ADD_FAILURE() << a << " * " << b;
            want = (float)((kext_t)a / (kext_t)b);
            if (!sameFloat(kext_quotient_to_float(a, b), want) && mismatches++ < 5)
                ADD_FAILURE() << a << " / " << b;
        }
    }
    EXPECT_EQ(mismatches, 0);
}

// values beside float rounding boundaries: the ends of the range are refused
// exactly when the float of one end differs, and an accepted value is the float
// of every value within 2^-50 of it
TEST(ExtendedPrecision, FloatNearRefusesValuesBesideARoundingBoundary)
{
    uint64_t state = 7;
    auto next = [&state]()
    {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return state >> 20;
    };
    int refused = 0;
    for (int i = 0; i < 4000; i++)
    {
        double fraction = (double)(next() % (1u << 23)) / 0x1p23;
        float f = (float)std::ldexp(1 + fraction, (int)(next() % 267) - 140);
        double mid = ((double)f + std::nextafter(f, INFINITY)) / 2;
        // from far off the boundary to right on it, either side
        double offset = std::ldexp(mid, -30 - (int)(next() % 30));
        double approx = (next() & 1) ? mid + offset : mid - offset;
        float got;
        if (!kext_float_near(approx, &got))
        {
            refused++;
            EXPECT_LT(offset, std::ldexp(mid, -42)) << approx;
            continue;
        }
        for (double side : {-0x1p-50, 0x1p-50})
        {
            kext_t value = (kext_t)approx + (kext_t)approx * (kext_t)side;
            EXPECT_TRUE(sameFloat(got, (float)value)) << approx;
        }
    }
    EXPECT_GT(refused, 0);
    float got;
    EXPECT_TRUE(kext_float_near(-0.0, &got) && sameFloat(got, -0.0f));
    EXPECT_TRUE(kext_float_near(1e300, &got) && got == INFINITY);
    EXPECT_FALSE(kext_float_near(NAN, &got));
    EXPECT_FALSE(kext_float_near(INFINITY, &got));
    EXPECT_FALSE(kext_float_near(0x1p-1074, &got));
}

TEST(QuadPrecision, IsBinary128OnEveryAbi)
{
#if KQUAD_SOFTWARE
    EXPECT_EQ(std::numeric_limits<kquad_t>::digits, 113);
#else
    EXPECT_EQ(sizeof(kquad_t), 16u);
#endif
    kquad_t one = 1;
    kquad_t ulpHalf = kquad_t(1) / kquad_t(std::ldexp(1.0, 113)); // 2^-113
    EXPECT_TRUE(one + ulpHalf * 2 != one);
    EXPECT_TRUE(one + ulpHalf == one); // ties to even
    // sqrt(2) rounded to 113 bits, seen through its top 53: 1.4142135623730951
    kquad_t r = kquad_sqrt(kquad_t(2));
    EXPECT_EQ(kquad_to_double(r), 1.4142135623730951);
    EXPECT_TRUE(r * r != kquad_t(2));
    EXPECT_TRUE(kquad_fabs(r * r - kquad_t(2)) < kquad_t(std::ldexp(1.0, -110)));
}
} // namespace
