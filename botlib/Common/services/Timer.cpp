// Timers. Game times are 32-bit and wrap without faults.
#include "Timer.h"

#include "BotSubsystems.h"
#include "Utils.h"

#include <cmath>
#include <cstdlib>
#include <ctime>

namespace
{
bool g_TimerInitialized = false;

int32_t Now()
{
    return IGame::m_GameMsec;
}

// The sum is taken in unsigned arithmetic, which wraps modulo 2^32, because signed overflow is
// undefined: 2147483647 plus 1 gives -2147483648.
int32_t AddWrapping(int32_t a, int64_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

// float milliseconds to int, truncated; out-of-range values saturate
int32_t TruncateMs(float ms)
{
    // NaN is the one value that differs from itself; it passes neither range check below, and
    // casting it would be undefined.
    if (!(ms == ms))
        return 0;
    // As a float this constant is 2147483648, the first value that no longer fits, so >= is needed
    // here.
    if (ms >= 2147483647.0f)
        return INT32_MAX;
    if (ms <= -2147483648.0f)
        return INT32_MIN;
    return static_cast<int32_t>(ms);
}
// processor time used by the process, in nanoseconds
int64_t ProcessorNanoseconds()
{
    timespec now = {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}
} // namespace

void Timers::Init()
{
    g_TimerInitialized = true;
}

Timer::Timer() : mLastTimer(ProcessorNanoseconds())
{
    g_TimerInitialized = true;
}

void Timer::Reset()
{
    mLastTimer = ProcessorNanoseconds();
}

double Timer::GetElapsedSeconds() const
{
    return static_cast<double>(ProcessorNanoseconds() - mLastTimer) / 1e9;
}

void GameTimer::Delay(float seconds)
{
    m_TriggerTime = AddWrapping(Now(), TruncateMs(seconds * 1000.0f));
}

void GameTimer::Delay(int32_t ms)
{
    m_TriggerTime = AddWrapping(Now(), ms);
}

void GameTimer::DelayRandom(float minSeconds, float maxSeconds)
{
    const float u = static_cast<float>(static_cast<double>(std::rand()) / 2147483647.0);
    const float seconds = minSeconds + (maxSeconds - minSeconds) * u;
    m_TriggerTime = AddWrapping(Now(), TruncateMs(seconds * 1000.0f));
}

void GameTimer::DelayRandom(int32_t minMs, int32_t maxMs)
{
    int64_t delay = minMs;
    // Equal bounds would make span 0 and the remainder below a division by zero.
    if (maxMs != minMs)
    {
        const int64_t span = static_cast<int64_t>(maxMs) - minMs;
        // The remainder stays below span, so maxMs itself is not drawn: 100 and 200 give delays
        // from 100 to 199.
        delay += static_cast<int64_t>(std::rand()) % span;
    }
    m_TriggerTime = AddWrapping(Now(), delay);
}

bool GameTimer::IsExpired() const
{
    return Now() >= m_TriggerTime;
}

void Regulator::SetMsInterval(int32_t interval)
{
    // The old interval is still needed here, so it is overwritten afterwards. With the next update
    // at 5000, going from 1000 to 250 moves it to 4250.
    m_NextUpdateTime =
        AddWrapping(m_NextUpdateTime, static_cast<int64_t>(interval) - m_UpdateInterval);
    m_UpdateInterval = interval;
}

bool Regulator::IsReady()
{
    const int32_t now = Now();
    if (now < m_NextUpdateTime)
        return false;
    // Counts from now rather than from the missed time: due at 1000 with interval 100 and asked at
    // 1350, the next is 1450.
    m_NextUpdateTime = AddWrapping(now, m_UpdateInterval);
    return true;
}
