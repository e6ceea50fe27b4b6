// Time keepers: Timer measures the processor time the process used;
// GameTimer and Regulator work in game time (IGame::m_GameMsec, set once per
// library update).
#pragma once

#include <cstdint>

class Timer
{
  public:
    Timer();
    void Reset();
    double GetElapsedSeconds() const;

  private:
    // processor-time reading of the last reset, in nanoseconds; read from the
    // per-process clock, which does not wrap as a 32-bit clock_t does
    int64_t mLastTimer;
};

class GameTimer
{
  public:
    GameTimer() : m_TriggerTime(0) {}
    void Delay(float seconds);
    void Delay(int32_t ms);
    void DelayRandom(float minSeconds, float maxSeconds);
    void DelayRandom(int32_t minMs, int32_t maxMs);
    bool IsExpired() const;

  private:
    int32_t m_TriggerTime;
};

// Lets periodic work through at most once per interval, without catching up.
class Regulator
{
  public:
    explicit Regulator(int32_t interval) : m_UpdateInterval(interval), m_NextUpdateTime(0) {}
    bool IsReady();
    // a new interval moves the next update by the difference, wrapping as game time does
    void SetMsInterval(int32_t interval);
    int32_t GetInterval() const { return m_UpdateInterval; }
    int32_t GetNextUpdateTime() const { return m_NextUpdateTime; }
    void SetNextUpdateTime(int32_t time) { m_NextUpdateTime = time; }

  private:
    int32_t m_UpdateInterval;
    int32_t m_NextUpdateTime;
};

namespace Timers
{
void Init();
}
