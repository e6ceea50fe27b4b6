// The extended-precision types give the answers of the 64-bit ARM deliverable.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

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

#else

TEST(ExtendedPrecision, IsDoubleOn32BitArm)
{
    EXPECT_EQ(sizeof(kext_t), sizeof(double));
    EXPECT_EQ(std::numeric_limits<kext_t>::digits, 53);
}

#endif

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
