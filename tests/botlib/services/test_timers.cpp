// Timers over game time, which the tests set directly instead of sleeping.
#include "ServicesTestSupport.h"
#include "Timer.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>

namespace
{
class TimersTest : public ServicesTest
{
  protected:
    void At(int32_t ms) { IGame::m_GameMsec = ms; }
};

TEST_F(TimersTest, RegulatorLetsWorkThroughOncePerInterval)
{
    Regulator regulator(2000);
    const struct
    {
        int32_t time;
        bool ready;
    } steps[] = {{0, true}, {1999, false}, {2000, true}, {2500, false}, {4000, true}};
    for (const auto& step : steps)
    {
        At(step.time);
        EXPECT_EQ(regulator.IsReady(), step.ready) << step.time;
    }
}

TEST_F(TimersTest, RegulatorDoesNotCatchUp)
{
    Regulator regulator(2000);
    At(0);
    EXPECT_TRUE(regulator.IsReady());
    At(5000);
    EXPECT_TRUE(regulator.IsReady());
    At(6999);
    EXPECT_FALSE(regulator.IsReady());
    At(7000);
    EXPECT_TRUE(regulator.IsReady());
}

TEST_F(TimersTest, GameTimerDelays)
{
    GameTimer timer;
    At(0);
    EXPECT_TRUE(timer.IsExpired());
    At(1000);
    timer.Delay(0.0015f);
    EXPECT_FALSE(timer.IsExpired());
    At(1001);
    EXPECT_TRUE(timer.IsExpired());
    timer.Delay(int32_t(250));
    At(1250);
    EXPECT_FALSE(timer.IsExpired());
    At(1251);
    EXPECT_TRUE(timer.IsExpired());
    // nonsense delays are clamped, not undefined
    timer.Delay(1e30f);
    timer.Delay(std::nanf(""));
}

TEST_F(TimersTest, RandomDelaysStayInRange)
{
    At(10000);
    std::srand(7);
    GameTimer timer;
    timer.DelayRandom(int32_t(100), int32_t(100));
    At(10099);
    EXPECT_FALSE(timer.IsExpired());
    At(10100);
    EXPECT_TRUE(timer.IsExpired());

    bool sawMin = false, sawMax = false;
    for (int i = 0; i < 2000; ++i)
    {
        At(0);
        timer.DelayRandom(int32_t(100), int32_t(110));
        // expired at the delay and not one ms before
        int32_t delay = 0;
        for (int32_t t = 100; t <= 110; ++t)
        {
            At(t);
            if (timer.IsExpired())
            {
                delay = t;
                break;
            }
        }
        ASSERT_GE(delay, 100);
        ASSERT_LE(delay, 109);
        sawMin |= delay == 100;
        sawMax |= delay == 109;
    }
    EXPECT_TRUE(sawMin);
    EXPECT_TRUE(sawMax);

    for (int i = 0; i < 200; ++i)
    {
        At(0);
        timer.DelayRandom(0.5f, 1.0f);
        At(499);
        EXPECT_FALSE(timer.IsExpired());
        At(1000);
        EXPECT_TRUE(timer.IsExpired());
    }
}

// now + interval past the largest time wraps to the most negative times, as the 32-bit clock
// itself does: the comparisons then see those times as long past until the clock wraps too
TEST_F(TimersTest, GameTimeWrapsWithoutFaults)
{
    const int32_t start = INT32_MAX - 10;
    Regulator regulator(2000);
    GameTimer timer;
    At(start);
    EXPECT_TRUE(regulator.IsReady());
    timer.Delay(int32_t(100)); // expires at INT32_MIN + 89
    // before the clock wraps, the wrapped times lie behind it
    At(start + 5);
    EXPECT_TRUE(timer.IsExpired());
    EXPECT_TRUE(regulator.IsReady()); // next at INT32_MIN + 1994
    // once the clock has wrapped too, they are ahead of it again
    const struct
    {
        int32_t time;
        bool expired;
        bool ready;
    } steps[] = {
        {INT32_MIN + 88, false, false},
        {INT32_MIN + 89, true, false},
        {INT32_MIN + 1993, true, false},
        {INT32_MIN + 1994, true, true},
    };
    for (const auto& step : steps)
    {
        At(step.time);
        EXPECT_EQ(timer.IsExpired(), step.expired) << step.time;
        EXPECT_EQ(regulator.IsReady(), step.ready) << step.time;
    }
    // the longest delays wrap the same way
    At(start);
    timer.Delay(int32_t(INT32_MAX)); // (INT32_MAX - 10) + INT32_MAX wraps to -12
    At(-13);
    EXPECT_FALSE(timer.IsExpired());
    At(-12);
    EXPECT_TRUE(timer.IsExpired());
}

// a new interval moves a next update that lies past the end of the int range by wrapping, so
// it still comes after the clock wraps
TEST_F(TimersTest, ANewIntervalMovesTheNextUpdateAcrossTheWrap)
{
    const auto wrapped = [](int ms) { return (int)((unsigned)INT32_MAX + (unsigned)ms); };
    Regulator regulator(2000);
    At(wrapped(-2500));
    EXPECT_TRUE(regulator.IsReady()); // next 500 before the end
    regulator.SetMsInterval(3000);
    EXPECT_EQ(regulator.GetNextUpdateTime(), wrapped(500));
    At(wrapped(499));
    EXPECT_FALSE(regulator.IsReady());
    At(wrapped(500));
    EXPECT_TRUE(regulator.IsReady());
}

// the processor time of the process: sleeping is not counted, work is
TEST(Timer, CountsProcessorTimeNotTimeSpentWaiting)
{
    Timer timer;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_LT(timer.GetElapsedSeconds(), 0.15);
    // work until the processor clock moves: it does, and the reading never goes back
    volatile double sink = 0.0;
    double first = 0.0;
    while ((first = timer.GetElapsedSeconds()) <= 0.0)
        sink = sink + 1.0;
    EXPECT_GE(timer.GetElapsedSeconds(), first);
    // a reset after a later start measures no more than that start
    Timer later;
    timer.Reset();
    const double sinceReset = timer.GetElapsedSeconds();
    EXPECT_LE(sinceReset, later.GetElapsedSeconds());
}
} // namespace
