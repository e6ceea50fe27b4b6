/*
 * Turns the offset from bot to target into a unit direction, scales it by the input scale, and
 * gives zero once the bot is within the target radius. SetTarget only stores a request; Update
 * then computes the vector in UpdateSteering and passes it to the bot, so a new target takes
 * effect at the next update. Other code reaches a bot's instance through Of, or through
 * SetSteeringTarget when it holds just a State pointer.
 */
#include "SteeringSystem.h"

#include "Client.h"
#include "DebugServices.h"
#include "FollowPath.h"
#include "Geometry.h"
#include "IGame.h"

#include <Wm5Math.h>

#include <algorithm>
#include <climits>

namespace AiState
{
SteeringSystem::SteeringSystem() : StateChild("SteeringSystem") {}

SteeringSystem* SteeringSystem::Of(Client* bot)
{
    static const uint32_t name = Utils::MakeHash32("SteeringSystem");
    State* root = bot ? bot->GetStateRoot() : nullptr;
    if (!root)
        return nullptr;
    return dynamic_cast<SteeringSystem*>(root->FindStateRecurse(name));
}

bool SteeringSystem::SetTarget(const Vector3f& position, float radius, Client::MoveMode mode,
                               bool use3d, float inputScale)
{
    m_TargetVector = position;
    m_TargetRadius = radius;
    m_TargetVector3d = use3d;
    m_MoveMode = mode;
    m_MoveType = Arrive;
    // Keeps the scaled direction no longer than one: 1.7 becomes 1, and -0.5 becomes 0 rather than
    // reversing the bot.
    m_InputScale = std::clamp(inputScale, 0.f, 1.f);
    return true;
}

Vector3f SteeringSystem::GetMoveVector(MoveType) const
{
    return m_bMoveEnabled ? m_MoveVec : Vector3f::ZERO;
}

void SteeringSystem::SetNoAvoidTime(int ms)
{
    // saturates instead of wrapping into the past
    const long long until = static_cast<long long>(IGame::GetTime()) + ms;
    // At game time 2147483000, a request for 5000 ms gives 2147488000, which is held at INT_MAX,
    // 2147483647.
    m_NoAvoidTime = static_cast<int>(std::clamp<long long>(until, INT_MIN, INT_MAX));
}

void SteeringSystem::Enter()
{
    Client* bot = GetClient();
    if (!bot)
        return;
    // Aiming at its own position makes the distance zero, so the bot counts as arrived until
    // someone sets a target.
    m_TargetVector = bot->GetPosition();
    m_AvoidEntity.Reset();
    m_AvoidUntil = 0;
    m_AvoidDirection = Vector3f::ZERO;
    bot->SetMoveVector(Vector3f::ZERO);
    // a path from before the (re)spawn no longer fits; its user hears so
    State* root = bot->GetStateRoot();
    if (FollowPath* follower = dynamic_cast<FollowPath*>(
            root ? root->FindStateRecurse(Utils::MakeHash32("FollowPath")) : nullptr))
        follower->Stop(false);
}

State::StateStatus SteeringSystem::Update(float)
{
    Client* bot = GetClient();
    if (!bot)
        return State_Busy;
    UpdateSteering();
    bot->SetMoveVector(GetMoveVector());
    if (m_MoveMode == Client::Walk)
        bot->PressButton(BOT_BUTTON_WALK);
    return State_Busy;
}

void SteeringSystem::RenderDebug()
{
    if (Client* bot = GetClient())
        Utils::DrawLine(bot->GetEyePosition(), m_TargetVector, COLOR::GREEN,
                        2.f * IGame::GetDeltaTimeSecs());
}

void SteeringSystem::UpdateSteering()
{
    Client* bot = GetClient();
    if (!m_bMoveEnabled)
    {
        // Returns before the distance is refreshed, so InTargetRadius keeps answering from the
        // last update with movement enabled.
        m_MoveVec = Vector3f::ZERO;
        return;
    }

    // Stays zero when the length is too small to divide by, which the radius test below treats as
    // arrival. A flat offset of (300, 400) gives distance 500 and direction (0.6, 0.8, 0).
    m_DistanceToTarget = 0.f;
    Vector3f toTarget = m_TargetVector - bot->GetPosition();
    if (!m_TargetVector3d)
        toTarget.Z() = 0.f;
    const float distance = toTarget.Length();
    if (distance > Wm5::Mathf::ZERO_TOLERANCE)
    {
        m_MoveVec = toTarget / distance;
        m_DistanceToTarget = distance;
    }
    else
        m_MoveVec = Vector3f::ZERO;

    if (m_DistanceToTarget <= m_TargetRadius)
    {
        m_MoveVec = Vector3f::ZERO;
        AvoidAllies();
        return;
    }

    m_MoveVec *= m_InputScale;
    AvoidAllies();
    if (bot->m_DebugFlags.CheckFlag(Client::BOT_DEBUG_MOVEVEC))
        Utils::DrawLine(bot->GetPosition(), bot->GetPosition() + m_MoveVec * 64.f, COLOR::GREEN,
                        0.1f);
    if (bot->m_EntityFlags.CheckFlag(ENT_FLAG_ON_ICE))
        bot->PressButton(BOT_BUTTON_WALK);
}
} // namespace AiState

void SetSteeringTarget(State* steering, const Vector3f& point, float radius, int moveMode)
{
    AiState::SteeringSystem* system = dynamic_cast<AiState::SteeringSystem*>(steering);
    // Any mode other than Walk becomes Run, and a null or foreign state is ignored.
    if (system)
        system->SetTarget(point, radius, moveMode == Client::Walk ? Client::Walk : Client::Run);
}
