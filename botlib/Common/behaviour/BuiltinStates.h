// The behaviour tree every bot starts with: a root choosing between dead and
// living, the living branch running the low-level systems beside the choice
// of what to do, and roaming as the fallback.
#pragma once

#include "FollowPath.h"
#include "StateMachine.h"

#include <cstdint>

namespace AiState
{
class Root : public StateFirstAvailable
{
  public:
    Root();
};

class Dead : public StateChild
{
  public:
    Dead();
    float GetPriority() override;
    StateStatus Update(float dt) override;

    bool bForceActivate = true;
};

class Main : public StateSimultaneous
{
  public:
    Main();
    float GetPriority() override;
    void OnSpawn() override;
    void Enter() override;

    bool m_OnSpawnCalled = false;
};

class LowLevel : public StateSimultaneous
{
  public:
    LowLevel();
};

class MotorControl : public StateSimultaneous
{
  public:
    MotorControl();
};

class HighLevel : public StatePrioritized
{
  public:
    HighLevel();
};

class Roam : public StateChild, public FollowPathUser
{
  public:
    Roam();
    float GetPriority() override { return 0.05f; }
    StateStatus Update(float dt) override;
    void Exit() override;
};

class LookAround : public StateChild
{
  public:
    LookAround();
    void OnSpawn() override;
    float GetPriority() override;
    void Enter() override;
    void Exit() override;
    StateStatus Update(float dt) override;

    int32_t m_NextLookTime = 0;
    float m_Awareness[8] = {};
};

// not placed in any tree here: busy outside play
class Warmup : public StateChild
{
  public:
    Warmup();
    float GetPriority() override;
};
} // namespace AiState
