// Deterministic binary128 inputs for the extended-precision reference table.
#pragma once

#include <cstdint>
#include <cstring>

#include "k_ext.h"

#if KEXT_BINARY128

struct ExtBits
{
    uint64_t lo, hi; // little-endian halves of the 128-bit pattern
};

inline ExtBits extToBits(kext_t x)
{
    ExtBits b;
    std::memcpy(&b, &x, sizeof b);
    return b;
}

inline kext_t extFromBits(uint64_t hi, uint64_t lo)
{
    ExtBits b{lo, hi};
    kext_t x;
    std::memcpy(&x, &b, sizeof x);
    return x;
}

class ExtInputStream
{
  public:
    explicit ExtInputStream(uint64_t seed) : state_(seed) {}

    uint64_t next()
    {
        state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
        return state_ ^ (state_ >> 29);
    }

    // a positive value with a random 112-bit fraction and a biased exponent in [lo, hi]
    kext_t positive(int expLo, int expHi)
    {
        uint64_t fracHi = next() & 0xffffffffffffull;
        uint64_t fracLo = next();
        uint64_t span = (uint64_t)(expHi - expLo + 1);
        uint64_t exponent = (uint64_t)expLo + next() % span;
        return extFromBits((exponent << 48) | fracHi, fracLo);
    }

    kext_t signedValue(int expLo, int expHi)
    {
        kext_t v = positive(expLo, expHi);
        return (next() & 1) ? -v : v;
    }

  private:
    uint64_t state_;
};

const int kExtTableRows = 400;
const uint64_t kExtTableSeed = 0x5eed1234abcdull;

// One row: the inputs x, y and the operations applied (same order as in the table).
struct ExtRowInputs
{
    kext_t sqrtArg, trigArg, atanY, atanX;
};

inline ExtRowInputs extRowInputs(ExtInputStream& in, int row)
{
    ExtRowInputs r;
    // every tenth square root argument is subnormal or near the extremes
    if (row % 10 == 0)
        r.sqrtArg = in.positive(0, 3);
    else if (row % 10 == 1)
        r.sqrtArg = in.positive(32700, 32766);
    else
        r.sqrtArg = in.positive(16383 - 200, 16383 + 200);
    r.trigArg = in.signedValue(16383 - 20, 16383 + 4);
    r.atanY = in.signedValue(16383 - 30, 16383 + 30);
    r.atanX = in.signedValue(16383 - 30, 16383 + 30);
    return r;
}

#endif
