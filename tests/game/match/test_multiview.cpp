// The quantising of multiview status values: steps worked out by hand at the
// boundaries where single-precision factors and floor meet.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include "g_match.h"

namespace
{
unsigned Bits(float f)
{
    unsigned b;
    memcpy(&b, &f, sizeof(b));
    return b;
}

TEST(CameraQuantize, StepsLandOnTheirBoundaries)
{
    struct Case
    {
        int value;
        float factor;
        int divisor;
        bool addOne, divide;
        int step;
    } cases[] = {
        // hint values: multiples of 17 start a new step
        {16, 1.0f / 17.0f, 0, true, false, 1},
        {17, 1.0f / 17.0f, 0, true, false, 2},
        {254, 1.0f / 17.0f, 0, true, false, 15},
        {0, 1.0f / 17.0f, 0, true, false, 1},
        // stamina: 2857 x 0.00035 stays below 1, 2858 passes it
        {0, 0.00035f, 0, true, false, 1},
        {2857, 0.00035f, 0, true, false, 1},
        {2858, 0.00035f, 0, true, false, 2},
        {19999, 0.00035f, 0, true, false, 7},
        // charge: 15 steps over the charge time
        {0, 15.0f, 15000, true, true, 1},
        {999, 15.0f, 15000, true, true, 1},
        {1000, 15.0f, 15000, true, true, 2},
        {14999, 15.0f, 15000, true, true, 15},
        // no int holds it
        {INT_MAX, 15.0f, 1, false, true, INT_MIN},
        {-7, 0.5f, 0, false, false, -4},
    };
    for (const Case& c : cases)
        EXPECT_EQ(G_VKRCameraQuantize(c.value, Bits(c.factor), c.divisor, c.addOne, c.divide),
                  c.step)
            << c.value << " x " << c.factor;
}
} // namespace
