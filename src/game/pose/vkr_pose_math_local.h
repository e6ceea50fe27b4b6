// Private helpers of the pose library: little-endian reads (by bytes, so
// unaligned data is safe on every ABI), finite tests and float narrowing.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

#include "vkr_pose_math.h"

// record sizes and limits of the skeleton (MDX), mesh (MDM) and head (MD3) files
enum
{
    MDX_HEADER = 96,
    MDX_BONE = 80,
    MDX_FRAME_FLOATS = 13,
    MDX_FRAME_HEAD = 52,
    MDX_COMPRESSED_BONE = 12,
    MDM_HEADER = 100,
    MDM_SURFACE = 176,
    MDM_TAG = 128,
    MDM_MAX_SURFACES = 32,
    MDM_MAX_SURFACE_VERTICES = 6000,
    MDM_MAX_SURFACE_TRIANGLES = 8192,
    MDM_MAX_REFERENCES = 128,
    MDM_MAX_WEIGHTS = 128,
    MDM_VERTEX_HEAD = 24,
    MDM_WEIGHT = 20,
    MD3_HEADER = 108,
    MD3_FRAME = 56,
    MD3_TAG = 112,
    MD3_SURFACE = 108,
    MD3_MAX_SHADERS = 256,
    MD3_SHADER = 68
};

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

// A registry key: a non-empty printable name that fits a name field.
bool PoseValidKey(const char* name);
// Both caches borrow at most 8 MiB of loaded bytes in one registry.
bool PoseWithinBudget(size_t borrowed, size_t size);

// A loader's frame: `out` starts zeroed and is zeroed again when parsing fails.
template <typename Model, typename Parse>
vkrPoseStatus_t PoseLoadCleared(Model* out, bool argumentsValid, Parse parse)
{
    if (!out)
        return VKR_POSE_BAD_ARGUMENT;
    std::memset(out, 0, sizeof *out);
    if (!argumentsValid)
        return VKR_POSE_BAD_ARGUMENT;
    vkrPoseStatus_t status = parse();
    if (status != VKR_POSE_OK)
        std::memset(out, 0, sizeof *out);
    return status;
}

// A registry table: finds `name` among the first `*count` entries (`*cached`
// set), or reads its bytes with `load` and parses them into the next entry.
template <typename Entry, typename Parse>
vkrPoseStatus_t PoseRegistryFetch(Entry* entries, uint32_t* count, uint32_t capacity,
                                  size_t* borrowedBytes, const char* name, vkrPoseLoadBytes_t load,
                                  void* user, Parse parse, Entry** entry, bool* cached)
{
    *entry = nullptr;
    *cached = false;
    for (uint32_t i = 0; i < *count && i < capacity; i++)
        if (std::strncmp(entries[i].name, name, VKR_POSE_NAME_BYTES) == 0)
        {
            *entry = &entries[i];
            *cached = true;
            return VKR_POSE_OK;
        }
    if (!load)
        return VKR_POSE_BAD_ARGUMENT;
    if (*count >= capacity)
        return VKR_POSE_LIMIT;
    const unsigned char* data = nullptr;
    size_t size = 0;
    if (!load(user, name, &data, &size))
        return VKR_POSE_NOT_FOUND;
    if (!PoseWithinBudget(*borrowedBytes, size))
        return VKR_POSE_LIMIT;
    Entry* next = &entries[*count];
    vkrPoseStatus_t status = parse(&next->model, data, size);
    if (status != VKR_POSE_OK)
        return status;
    std::memset(next->name, 0, sizeof next->name);
    std::strncpy(next->name, name, VKR_POSE_NAME_BYTES - 1);
    *borrowedBytes += size;
    (*count)++;
    *entry = next;
    return VKR_POSE_OK;
}
