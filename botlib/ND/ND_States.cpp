// The base game's limbo and incapacitated states (see ND_States.h).
#include "ND_States.h"

#include "BotSubsystems.h"
#include "Client.h"
#include "EngineFuncs.h"
#include "IGame.h"
#include "ND_Game.h"
#include "Utils.h"

namespace AiState
{
namespace
{
// a revived bot stays down this long before it moves again
const int32_t kReviveSettleMs = 2400;
// Counted from Enter, but Update looks at it only when a reinforcement is close.
const int32_t kMedicWaitMs = 60000;
} // namespace

Limbo::Limbo() : StateSimultaneous("Limbo") {}

float Limbo::GetPriority()
{
    return m_Client && m_Client->m_EntityFlags.CheckFlag(ND_ENT_FLAG_INLIMBO) ? 1.f : 0.f;
}

State::StateStatus Limbo::Update(float)
{
    return State_Busy;
}

void Limbo::Exit()
{
    // Comes before the client test, so the tree hears of the spawn even without a client.
    if (GetRootState())
        GetRootState()->OnSpawn();
    if (!m_Client)
        return;
    m_Client->m_SpawnTime = IGame::GetTime();
    // Far enough back that a fresh spawn is not taken for a revival: at game time 0 the difference
    // is 9999, above the 2400 of the settle time.
    m_Client->m_RevivedTime = -9999;
    m_Client->m_PreviousGoal = nullptr;
}

Incapacitated::Incapacitated() : StateChild("Incapacitated") {}

float Incapacitated::GetPriority()
{
    if (!m_Client)
        return 0.f;
    if (!InterfaceFuncs::IsAlive(m_Client->GetGameEntity()))
        return 1.f;
    // Widened before the subtraction, so the difference cannot overflow.
    const long long sinceRevive =
        static_cast<long long>(IGame::GetTime()) - m_Client->m_RevivedTime;
    return sinceRevive < kReviveSettleMs ? 1.f : 0.f;
}

void Incapacitated::Enter()
{
    m_Timeout = Utils::TimeAfter(IGame::GetTime(), kMedicWaitMs);
}

State::StateStatus Incapacitated::Update(float)
{
    // With 1 or more left the bot keeps waiting, even past its timeout; below that, a medic nearby
    // holds it until the timeout.
    if (InterfaceFuncs::GetReinforceTime(m_Client) < 1.f)
    {
        if (!InterfaceFuncs::IsMedicNear(m_Client) ||
            Utils::TimePassed(IGame::GetTime(), m_Timeout))
            InterfaceFuncs::GoToLimbo(m_Client);
    }
    m_Client->SetMoveVector(Vector3f::ZERO);
    return State_Busy;
}
} // namespace AiState
