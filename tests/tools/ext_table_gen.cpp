// Prints the extended-precision reference table. Run once on the 64-bit ARM build
// (under qemu-aarch64) to produce tests/compat/ext_reference.inc.
#include <cinttypes>
#include <cstdio>

#include "../compat/ext_inputs.h"

#if KEXT_BINARY128
// Prints the low half first, each zero-padded to 16 hex digits, as one braced pair.
static void printBits(kext_t x)
{
    ExtBits b = extToBits(x);
    std::printf("{0x%016" PRIx64 "ull, 0x%016" PRIx64 "ull}", b.lo, b.hi);
}
#endif

int main()
{
#if KEXT_BINARY128
    ExtInputStream in(kExtTableSeed);
    std::printf("// sqrt, sin, cos, atan2 of the rows of ext_inputs.h (64-bit ARM C library)\n");
    for (int row = 0; row < kExtTableRows; row++)
    {
        // The row's inputs are drawn once and kept, so sine and cosine are taken of the same
        // argument.
        ExtRowInputs r = extRowInputs(in, row);
        std::printf("{");
        printBits(kext_sqrt(r.sqrtArg));
        std::printf(", ");
        printBits(kext_sin(r.trigArg));
        std::printf(", ");
        printBits(kext_cos(r.trigArg));
        std::printf(", ");
        printBits(kext_atan2(r.atanY, r.atanX));
        std::printf("},\n");
    }
    return 0;
#else
    // The message goes to stderr and the status is 1, so redirected output stays empty and a build
    // script can notice the failure.
    std::fprintf(stderr, "the reference table needs a binary128 build\n");
    return 1;
#endif
}
