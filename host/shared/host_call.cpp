/*
 * Words the fault texts for bad module calls and carries floats through integer arguments bit for
 * bit.
 */
#include "host_call.h"

#include <cstdio>
#include <cstring>

std::string HostUnknownCallText(intptr_t number)
{
    char buf[128];
    std::snprintf(buf, sizeof(buf), "call %ld is not a call this host answers", (long)number);
    return buf;
}

std::string HostBadArgCountText(int number, const char* name, int argCount)
{
    char buf[192];
    std::snprintf(buf, sizeof(buf),
                  "call %d (%s): wrong argument count, -1337 does not follow argument %d; "
                  "the call is not carried out",
                  number, name, argCount);
    return buf;
}

float HostArgFloat(intptr_t arg)
{
    // Only the low 32 bits count: 0x3F800000 reads as 1.0f.
    int32_t bits = (int32_t)arg;
    float f;
    std::memcpy(&f, &bits, sizeof(f));
    return f;
}

intptr_t HostFloatResult(float f)
{
    int32_t bits;
    std::memcpy(&bits, &f, sizeof(bits));
    // The sign is extended, so -1.0f returns as a negative number that HostArgFloat reads back
    // unchanged.
    return (intptr_t)bits;
}
