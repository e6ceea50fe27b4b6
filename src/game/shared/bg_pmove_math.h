// Small arithmetic helpers of the movement files. X() widens a value to the
// extended type; a float is produced only where the code rounds explicitly.
#pragma once

#include <cstdint>

#include "host_records.h"
#include "k_ext.h"
#include "k_math.h"

inline kext_t X(float f)
{
    return kext_widen(f);
}
inline kext_t X(double d)
{
    return (kext_t)d;
}
inline kext_t X(int i)
{
    return (kext_t)i;
}
inline kext_t X(kext_t e)
{
    return e;
}

// a . b in extended precision: x and y products summed first, z added last
inline kext_t PM_DotValue(const vec3_t a, const vec3_t b)
{
    return (X(a[0]) * X(b[0]) + X(a[1]) * X(b[1])) + X(a[2]) * X(b[2]);
}

// out = a + b * s, each component rounded once
inline void PM_VectorMAValue(const vec3_t a, kext_t s, const vec3_t b, vec3_t out)
{
    for (int i = 0; i < 3; i++)
    {
        out[i] = (float)(X(a[i]) + X(b[i]) * s);
    }
}

inline bool PM_IsNan(float f)
{
    return f != f;
}
inline bool PM_IsNan(kext_t e)
{
    return kext_isnan(e);
}

// float to int as the modification converts: truncation, and the minimum int
// for a value that is not a number or lies outside the 32-bit range
inline int PM_Trunc(kext_t value)
{
    return VKR_TruncateNativeInteger(value);
}

// 32-bit arithmetic that wraps like the host's clocks and angle deltas
inline int PM_WrapSub(int a, int b)
{
    return (int)((uint32_t)a - (uint32_t)b);
}
inline int PM_WrapAdd(int a, int b)
{
    return (int)((uint32_t)a + (uint32_t)b);
}
inline int PM_WrapNeg(int a)
{
    return (int)(0u - (uint32_t)a);
}
