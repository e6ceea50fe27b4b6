// Sine and cosine in binary128: Cody-Waite reduction by pi/2 against a 240-bit
// split of pi/2, then Taylor series on |r| <= pi/4 (plus rounding slack).
#include "bg_vkr_pose_trig.h"

#include <cmath>

#include "k_ext.h"

namespace
{
// pi = 3.243F6A8885A308D313198A2E03707344A4093822299F31D0082EFA98EC4E6C89... (hex).
// pi/2 as 1.5 plus four 48-bit chunks, each exact in a double, so chunk * k is
// exact in binary128 for every k below 2^33.
const double kPio2Chunk[5] = {
    1.5,
    (double)0x243F6A8885A3ULL * 0x1p-49,
    (double)0x08D313198A2EULL * 0x1p-97,
    (double)0x03707344A409ULL * 0x1p-145,
    (double)0x3822299F31D0ULL * 0x1p-193,
};

const int kSeriesTerms = 14;

// 1/((2n)(2n+1)) and 1/((2n-1)(2n)) for the nested series, each rounded once
struct SeriesFactors
{
    kquad_t sine[kSeriesTerms + 1];
    kquad_t cosine[kSeriesTerms + 1];
    SeriesFactors()
    {
        for (int n = 1; n <= kSeriesTerms; n++)
        {
            sine[n] = kquad_t(1) / kquad_t((double)((2 * n) * (2 * n + 1)));
            cosine[n] = kquad_t(1) / kquad_t((double)((2 * n - 1) * (2 * n)));
        }
    }
};

const SeriesFactors& Factors()
{
    static const SeriesFactors factors;
    return factors;
}

// sin r = r (1 - r^2/(2*3) (1 - r^2/(4*5) (...))) and the matching cosine form;
// for |r| < 0.8 the first omitted term lies below binary128's precision.
kquad_t SeriesSin(const kquad_t& r, const kquad_t& r2)
{
    const SeriesFactors& f = Factors();
    kquad_t acc = kquad_t(1);
    for (int n = kSeriesTerms; n >= 1; n--)
        acc = kquad_t(1) - (r2 * f.sine[n]) * acc;
    return r * acc;
}

kquad_t SeriesCos(const kquad_t& r2)
{
    const SeriesFactors& f = Factors();
    kquad_t acc = kquad_t(1);
    for (int n = kSeriesTerms; n >= 1; n--)
        acc = kquad_t(1) - (r2 * f.cosine[n]) * acc;
    return acc;
}
} // namespace

void BG_VKRPoseSinCos(double x, double* s, double* c)
{
    if (!(std::fabs(x) < 0x1p30))
    {
        *s = std::sin(x);
        *c = std::cos(x);
        return;
    }
    if (x == 0.0)
    {
        // exact, and keeps the sign of zero that a software binary128 might lose
        *s = x;
        *c = 1.0;
        return;
    }
    double kd = std::nearbyint(x * 0.63661977236758134);
    kquad_t k = kquad_t(kd);
    kquad_t r = kquad_t(x);
    for (int i = 0; i < 5; i++)
        r = r - k * kquad_t(kPio2Chunk[i]);
    kquad_t r2 = r * r;
    kquad_t sr = SeriesSin(r, r2);
    kquad_t cr = SeriesCos(r2);
    long long quadrant = (long long)kd & 3;
    switch (quadrant)
    {
    case 0:
        *s = kquad_to_double(sr);
        *c = kquad_to_double(cr);
        break;
    case 1:
        *s = kquad_to_double(cr);
        *c = -kquad_to_double(sr);
        break;
    case 2:
        *s = -kquad_to_double(sr);
        *c = -kquad_to_double(cr);
        break;
    default:
        *s = -kquad_to_double(cr);
        *c = kquad_to_double(sr);
        break;
    }
}
