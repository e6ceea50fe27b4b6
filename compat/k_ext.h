// Extended precision for the shared arithmetic.
//
// kext_t  is the "widest type" of the deliverables: binary128 on 64-bit ARM and
//         double on 32-bit ARM. The native x86_64 build (tests only) uses binary128
//         too, so its results equal the 64-bit ARM module's bit for bit.
// kquad_t is IEEE binary128 on every ABI (a software type on 32-bit ARM, where the
//         compiler has none).
//
// Every kext_/kquad_ routine is correctly rounded where the 64-bit ARM C library is:
// x86_64 takes its square root from our own routine because libquadmath's is not.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__)
#include <quadmath.h>
typedef __float128 kext_t;
#define KEXT_BINARY128 1
#elif defined(__aarch64__)
typedef long double kext_t;
#define KEXT_BINARY128 1
static_assert(sizeof(long double) == 16, "64-bit ARM long double is binary128");
#elif defined(__arm__)
typedef long double kext_t;
#define KEXT_BINARY128 0
#else
#error "no extended-precision type for this target"
#endif

#if defined(__x86_64__)
kext_t kext_sqrt(kext_t x); // correctly rounded, see k_ext.cpp
inline kext_t kext_sin(kext_t x)
{
    return sinq(x);
}
inline kext_t kext_cos(kext_t x)
{
    return cosq(x);
}
inline kext_t kext_tan(kext_t x)
{
    return tanq(x);
}
inline kext_t kext_atan(kext_t x)
{
    return atanq(x);
}
inline kext_t kext_atan2(kext_t y, kext_t x)
{
    return atan2q(y, x);
}
inline kext_t kext_floor(kext_t x)
{
    return floorq(x);
}
inline kext_t kext_ceil(kext_t x)
{
    return ceilq(x);
}
inline kext_t kext_trunc(kext_t x)
{
    return truncq(x);
}
inline kext_t kext_fabs(kext_t x)
{
    return fabsq(x);
}
inline kext_t kext_fmod(kext_t x, kext_t y)
{
    return fmodq(x, y);
}
inline kext_t kext_pow(kext_t x, kext_t y)
{
    return powq(x, y);
}
inline kext_t kext_exp(kext_t x)
{
    return expq(x);
}
inline kext_t kext_log(kext_t x)
{
    return logq(x);
}
inline bool kext_isnan(kext_t x)
{
    return isnanq(x) != 0;
}
#else
inline kext_t kext_sqrt(kext_t x)
{
    return sqrtl(x);
}
inline kext_t kext_sin(kext_t x)
{
    return sinl(x);
}
inline kext_t kext_cos(kext_t x)
{
    return cosl(x);
}
inline kext_t kext_tan(kext_t x)
{
    return tanl(x);
}
inline kext_t kext_atan(kext_t x)
{
    return atanl(x);
}
inline kext_t kext_atan2(kext_t y, kext_t x)
{
    return atan2l(y, x);
}
inline kext_t kext_floor(kext_t x)
{
    return floorl(x);
}
inline kext_t kext_ceil(kext_t x)
{
    return ceill(x);
}
inline kext_t kext_trunc(kext_t x)
{
    return truncl(x);
}
inline kext_t kext_fabs(kext_t x)
{
    return fabsl(x);
}
inline kext_t kext_fmod(kext_t x, kext_t y)
{
    return fmodl(x, y);
}
inline kext_t kext_pow(kext_t x, kext_t y)
{
    return powl(x, y);
}
inline kext_t kext_exp(kext_t x)
{
    return expl(x);
}
inline kext_t kext_log(kext_t x)
{
    return logl(x);
}
inline bool kext_isnan(kext_t x)
{
    return x != x;
}
#endif

// The decimal n / d as a kext_t constant, rounded once. A long double literal is not:
// on x86_64 it is 80-bit and widening it to binary128 gives another value than the
// literal does on 64-bit ARM; the quotient of two integers is correctly rounded on both.
#define KEXT_DECIMAL(n, d) ((kext_t)(n) / (kext_t)(d))

// (kext_t)f without the library call for the common floats. A normal float is
// sign * 1.f * 2^(e - 127); binary128 holds the same value with the exponent
// e - 127 + 16383 and the 23 fraction bits at the top of its 112, so the bits built
// here are those of the exact conversion. Zeros keep their sign; subnormals,
// infinities and NaNs take the library conversion.
inline kext_t kext_widen(float f)
{
#if KEXT_BINARY128
    uint32_t b;
    std::memcpy(&b, &f, sizeof b);
    uint32_t biased = (b >> 23) & 0xff;
    uint64_t hi = (uint64_t)(b >> 31) << 63;
    if (biased - 1u < 254u)
        hi |= ((uint64_t)(biased + 16383 - 127) << 48) | ((uint64_t)(b & 0x7fffff) << 25);
    else if (b & 0x7fffffff)
        return (kext_t)f;
    uint64_t halves[2] = {0, hi}; // little-endian on every binary128 target
    kext_t x;
    std::memcpy(&x, halves, sizeof x);
    return x;
#else
    return (kext_t)f;
#endif
}

// (kext_t)d for the normal doubles from the bits, as kext_widen(float): the
// exponent takes the binary128 bias and the 52 fraction bits the top of its 112
inline kext_t kext_widen(double d)
{
#if KEXT_BINARY128
    uint64_t b;
    std::memcpy(&b, &d, sizeof b);
    uint64_t biased = (b >> 52) & 0x7ff;
    uint64_t hi = b & 0x8000000000000000ull;
    if (biased - 1u < 2046u)
        hi |= ((biased + 16383 - 1023) << 48) | ((b & 0xfffffffffffffull) >> 4);
    else if (b & 0x7fffffffffffffffull)
        return (kext_t)d;
    uint64_t halves[2] = {(b & 0xf) << 60, hi};
    kext_t x;
    std::memcpy(&x, halves, sizeof x);
    return x;
#else
    return (kext_t)d;
#endif
}

// a + b in double, and whether that sum is exact (its TwoSum error is zero): it
// then equals the sum in any wider type. An infinite or NaN sum is not exact.
inline bool kext_exact_sum(double a, double b, double* sum)
{
    *sum = a + b;
    double bPart = *sum - a;
    return (a - (*sum - bPart)) + (b - bPart) == 0;
}

// (kext_t)a + (kext_t)b without binary128 steps when the double sum is exact
inline kext_t kext_sum(double a, double b)
{
#if KEXT_BINARY128
    double sum;
    if (kext_exact_sum(a, b, &sum))
        return kext_widen(sum);
#endif
    return (kext_t)a + (kext_t)b;
}

// (float)((kext_t)a + (kext_t)b) without binary128 steps when the double sum is
// exact: both sums then hold the same value, and each rounds it to float once
inline float kext_sum_to_float(double a, double b)
{
#if KEXT_BINARY128
    double sum;
    if (kext_exact_sum(a, b, &sum))
        return (float)sum;
#endif
    return (float)((kext_t)a + (kext_t)b);
}

// The float nearest a value known only as approx within approx * 2^-50 (either
// way): every value of that range rounds to the same float when both ends do,
// as rounding keeps order. The ends are taken 2^-45 out so that their own
// rounding cannot bring them inside. False when they differ or approx is not
// finite; the caller then computes the value exactly.
inline bool kext_float_near(double approx, float* out)
{
    if (!std::isfinite(approx))
        return false;
    double margin = std::fabs(approx) * 0x1p-45;
    if (approx != 0 && margin < 0x1p-1000)
        return false; // the margin would lose its relative size
    if ((float)(approx - margin) != (float)(approx + margin))
        return false;
    *out = (float)approx;
    return true;
}

// (float)((kext_t)a * (kext_t)b): the extended product of two doubles is exact
// (106 bits), and the double product is within 2^-53 of it, so a double product
// clear of a float rounding boundary rounds as the extended one does.
inline float kext_product_to_float(double a, double b)
{
#if KEXT_BINARY128
    float product;
    if (kext_float_near(a * b, &product))
        return product;
#endif
    return (float)((kext_t)a * (kext_t)b);
}

// (float)((kext_t)a / (kext_t)b): both quotients are correctly rounded, the
// double one within 2^-53 and the extended one within 2^-113 of the exact one
inline float kext_quotient_to_float(double a, double b)
{
#if KEXT_BINARY128
    float quotient;
    if (kext_float_near(a / b, &quotient))
        return quotient;
#endif
    return (float)((kext_t)a / (kext_t)b);
}

inline void kext_sincos(kext_t x, kext_t* s, kext_t* c)
{
    *s = kext_sin(x);
    *c = kext_cos(x);
}

// ---- binary128 on every ABI ----

#if KEXT_BINARY128
typedef kext_t kquad_t;
inline kquad_t kquad_sqrt(kquad_t x)
{
    return kext_sqrt(x);
}
inline kquad_t kquad_sin(kquad_t x)
{
    return kext_sin(x);
}
inline kquad_t kquad_cos(kquad_t x)
{
    return kext_cos(x);
}
inline kquad_t kquad_atan2(kquad_t y, kquad_t x)
{
    return kext_atan2(y, x);
}
inline kquad_t kquad_floor(kquad_t x)
{
    return kext_floor(x);
}
inline kquad_t kquad_fabs(kquad_t x)
{
    return kext_fabs(x);
}
inline bool kquad_isnan(kquad_t x)
{
    return kext_isnan(x);
}
inline float kquad_to_float(kquad_t x)
{
    return (float)x;
}
inline double kquad_to_double(kquad_t x)
{
    return (double)x;
}
#else
#define KQUAD_SOFTWARE 1
#include <boost/multiprecision/cpp_bin_float.hpp>
typedef boost::multiprecision::cpp_bin_float_quad kquad_t;
inline kquad_t kquad_sqrt(const kquad_t& x)
{
    return boost::multiprecision::sqrt(x);
}
inline kquad_t kquad_sin(const kquad_t& x)
{
    return boost::multiprecision::sin(x);
}
inline kquad_t kquad_cos(const kquad_t& x)
{
    return boost::multiprecision::cos(x);
}
inline kquad_t kquad_atan2(const kquad_t& y, const kquad_t& x)
{
    return boost::multiprecision::atan2(y, x);
}
inline kquad_t kquad_floor(const kquad_t& x)
{
    return boost::multiprecision::floor(x);
}
inline kquad_t kquad_fabs(const kquad_t& x)
{
    return boost::multiprecision::abs(x);
}
inline bool kquad_isnan(const kquad_t& x)
{
    return boost::multiprecision::isnan(x);
}
inline float kquad_to_float(const kquad_t& x)
{
    return x.convert_to<float>();
}
inline double kquad_to_double(const kquad_t& x)
{
    return x.convert_to<double>();
}
#endif
