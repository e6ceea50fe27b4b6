// Integer properties kept in milliseconds: a count of seconds is stored times
// 1000, and one whose milliseconds do not fit the field is refused.
#include "PropertyBinding.h"

#include "gmMachine.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
struct Delays : public PropertyBinding
{
    // Starts at 7, which is no multiple of 1000, so a refused value can't be mistaken for a stored
    // one.
    int32_t seconds = 7;
    int32_t plain = 7;
    Delays()
    {
        BindProperty("Seconds", seconds, PropertyInt::PF_MS_TO_SECONDS, nullptr, 0);
        BindProperty("Plain", plain, 0, nullptr, 0);
    }
};

TEST(PropertyInSeconds, StoredTimesThousandOnlyWhileTheMillisecondsFit)
{
    // INT32_MAX is 2147483647. 2147483 seconds make 2147483000 and fit, while 2147484 make
    // 2147484000 and don't. The plain property isn't scaled and takes the full range.
    const struct
    {
        const char* property;
        const char* text;
        bool accepted;
        int32_t stored; // the field afterwards (7 when refused)
    } cases[] = {
        {"Seconds", "2147483", true, 2147483000},  {"Seconds", "-2147483", true, -2147483000},
        {"Seconds", "2147484", false, 7},          {"Seconds", "-2147484", false, 7},
        {"Seconds", "2147483647", false, 7},       {"Plain", "2147483647", true, 2147483647},
        {"Plain", "-2147483648", true, INT32_MIN},
    };
    for (const auto& c : cases)
    {
        // A new object for each case, so that a refusal is always seen against the initial 7.
        Delays delays;
        EXPECT_EQ(delays.Get(c.property)->FromString(c.text), c.accepted) << c.text;
        int32_t value = 0;
        // This reads the raw field, so the result is in milliseconds and isn't divided back to
        // seconds.
        ASSERT_TRUE(delays.GetProperty(c.property, value));
        EXPECT_EQ(value, c.stored) << c.property << " " << c.text;
    }
}

TEST(PropertyInSeconds, ScriptIntegersFollowTheSameRule)
{
    gmMachine machine;
    const struct
    {
        int value;
        bool accepted;
        int32_t stored;
    } cases[] = {
        {3, true, 3000},
        {-2147483, true, -2147483000},
        {2147484, false, 7},
        {INT32_MIN, false, 7},
    };
    for (const auto& c : cases)
    {
        Delays delays;
        // Script values take another way in than text but must meet the same limit; INT32_MIN
        // times 1000 must not wrap into an accepted number.
        EXPECT_EQ(delays.Get("Seconds")->FromGMVar(&machine, gmVariable(c.value)), c.accepted)
            << c.value;
        EXPECT_EQ(delays.seconds, c.stored) << c.value;
    }
}
} // namespace
