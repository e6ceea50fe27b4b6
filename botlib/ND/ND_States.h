// The base game's states of a bot's tree: waiting in limbo to spawn, and
// lying wounded until a medic comes or the next reinforcement.
#pragma once

#include "StateMachine.h"

#include <cstdint>

namespace AiState
{
class Limbo : public StateSimultaneous
{
  public:
    Limbo();
    float GetPriority() override;
    StateStatus Update(float dt) override;
    // leaving limbo means the bot has spawned
    void Exit() override;
};

class Incapacitated : public StateChild
{
  public:
    Incapacitated();
    float GetPriority() override;
    void Enter() override;
    StateStatus Update(float dt) override;

    // game time after which the bot stops waiting for a medic
    int32_t m_Timeout = 0;
};
} // namespace AiState
