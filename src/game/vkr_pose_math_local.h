// Private helpers of the pose library: little-endian reads (by bytes, so
// unaligned data is safe on every ABI), finite tests and float narrowing.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

#include "vkr_pose_math.h"

inline uint32_t PoseU32(const unsigned char* p)
{
    return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}

inline int32_t PoseI32(const unsigned char* p)
{
    uint32_t u = PoseU32(p);
    int32_t v;
    std::memcpy(&v, &u, sizeof v);
    return v;
}

inline int16_t PoseI16(const unsigned char* p)
{
    uint16_t u = (uint16_t)(p[0] | (p[1] << 8));
    int16_t v;
    std::memcpy(&v, &u, sizeof v);
    return v;
}

inline float PoseF32(const unsigned char* p)
{
    uint32_t u = PoseU32(p);
    float v;
    std::memcpy(&v, &u, sizeof v);
    return v;
}

inline bool PoseFinite(double v)
{
    return std::isfinite(v);
}

// double -> float; beyond the float range gives an infinity of its sign (the
// IEEE result, written out so no compiler may treat the overflow as undefined).
inline float PoseNarrow(double v)
{
    const double overflow = 3.4028235677973366e38; // FLT_MAX + half an ulp
    if (v >= overflow)
        return HUGE_VALF;
    if (v <= -overflow)
        return -HUGE_VALF;
    return (float)v;
}

// Half-open byte ranges [a, a + an) and [b, b + bn); empty ranges never overlap.
inline bool PoseOverlap(uint64_t a, uint64_t an, uint64_t b, uint64_t bn)
{
    if (an == 0 || bn == 0)
        return false;
    return a < b + bn && b < a + an;
}

void PoseClearBytes(void* p, size_t n);
