// Our correctly rounded binary128 square root against the reference run of the
// platform's own (libquadmath's sqrtq on x86_64); reports the ratio.
#include <benchmark/benchmark.h>

#include <vector>

#include "k_ext.h"

namespace
{
std::vector<kext_t> inputs()
{
    std::vector<kext_t> v;
    kext_t x = 1.5;
    for (int i = 0; i < 1024; i++)
    {
        v.push_back(x);
        x = x * (kext_t)1.000123 + (kext_t)0.37;
    }
    return v;
}

void BM_reference_platform_sqrt(benchmark::State& state)
{
    std::vector<kext_t> v = inputs();
    for (auto _ : state)
        for (kext_t x : v)
        {
#if defined(__x86_64__)
            kext_t r = sqrtq(x);
#else
            kext_t r = sqrtl(x);
#endif
            benchmark::DoNotOptimize(r);
        }
}
BENCHMARK(BM_reference_platform_sqrt);

void BM_kext_sqrt(benchmark::State& state)
{
    std::vector<kext_t> v = inputs();
    for (auto _ : state)
        for (kext_t x : v)
        {
            kext_t r = kext_sqrt(x);
            benchmark::DoNotOptimize(r);
        }
}
BENCHMARK(BM_kext_sqrt);
} // namespace

BENCHMARK_MAIN();
