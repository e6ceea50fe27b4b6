// Basic types of the script language: type ids, the 64-bit object reference and the
// byte-copy helpers for 64-bit fields that sit at 4-byte aligned addresses (pool blocks
// carry a 4-byte size tag, byte-code operands follow 32-bit opcodes).
#ifndef GMCONFIG_H
#define GMCONFIG_H

#include <cstdint>
#include <cstring>

typedef uint64_t gmptr;
typedef uint32_t gmuint32;
typedef int32_t gmint32;

enum gmType : int32_t
{
    GM_INVALID_TYPE = -1,
    GM_NULL = 0,
    GM_INT,
    GM_FLOAT,
    GM_VEC3,
    GM_ENTITY,
    GM_STRING,
    GM_TABLE,
    GM_FUNCTION,
    GM_USER,
    GM_FORCEINT = 2147483647
};

// Results of native functions and native operators.
enum gmCFunctionReturn
{
    GM_OK = 0,
    GM_EXCEPTION = -1,
    GM_SYS_YIELD = -2,
    GM_SYS_BLOCK = -3,
    GM_SYS_SLEEP = -4,
    GM_SYS_KILL = -5,
    GM_SYS_STATE = -6
};

template <typename T> inline T gmLoad(const void* a_from)
{
    T value;
    std::memcpy(&value, a_from, sizeof(T));
    return value;
}

template <typename T> inline void gmStore(void* a_to, const T& a_value)
{
    std::memcpy(a_to, &a_value, sizeof(T));
}

template <typename T> inline gmptr gmPtrToRef(const T* a_ptr)
{
    return (gmptr)(uintptr_t)a_ptr;
}

template <typename T> inline T* gmRefToPtr(gmptr a_ref)
{
    return reinterpret_cast<T*>((uintptr_t)a_ref);
}

// Low 32 bits of an address: object ids in listings and the hash of reference keys.
inline gmuint32 gmLow32(gmptr a_ref)
{
    return (gmuint32)(a_ref & 0xffffffffu);
}

#endif
