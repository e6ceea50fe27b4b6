// The built-in states of every bot's tree (see BuiltinStates.h).
#include "BuiltinStates.h"

#include "Aimer.h"
#include "BotSubsystems.h"
#include "EngineFuncs.h"
#include "IGame.h"
#include "ProximityWatcher.h"
#include "SensoryMemory.h"
#include "SteeringSystem.h"
#include "TargetingSystem.h"
#include "WeaponSystem.h"

#include <cstdlib>

namespace AiState
{
namespace
{
// 5 to 15 seconds from now
int32_t RandomLookDelay()
{
    // With r at 0.5 the delay is (0.5 * 10 + 5) * 1000 = 10000 ms, added to the current game time.
    const float r = static_cast<float>(rand()) / 2147483647.f;
    const int32_t delay = static_cast<int32_t>((r * 10.f + 5.f) * 1000.f);
    return Utils::TimeAfter(IGame::GetTime(), delay);
}

// Searches the bot's state tree by name hash on each call. The result is null without a bot, a
// root or a state of that type, so callers test it.
FollowPath* PathFollowerOf(Client* bot)
{
    static const uint32_t name = Utils::MakeHash32("FollowPath");
    State* root = bot ? bot->GetStateRoot() : nullptr;
    return root ? dynamic_cast<FollowPath*>(root->FindStateRecurse(name)) : nullptr;
}
} // namespace

Root::Root() : StateFirstAvailable("Root")
{
    // Main's priority does not look at whether the bot is alive; that test is Dead's alone, and
    // Dead is placed ahead of it.
    AppendState(new Dead);
    AppendState(new Main);
}

Dead::Dead() : StateChild("Dead") {}

// The first call returns 1 even for a living bot, because bForceActivate starts true and clears
// itself here. After that a missing client counts as dead.
float Dead::GetPriority()
{
    if (bForceActivate)
    {
        bForceActivate = false;
        return 1.f;
    }
    return m_Client && InterfaceFuncs::IsAlive(m_Client->GetGameEntity()) ? 0.f : 1.f;
}

State::StateStatus Dead::Update(float)
{
    // Bit 1 of the frame number gates the press: frames 2 and 3 ask for it, 4 and 5 do not, 6 and
    // 7 do again.
    if (IGame::GetFrameNumber() & 2)
        m_Client->PressButton(BOT_BUTTON_RESPAWN);
    m_Client->SetMoveVector(Vector3f::ZERO);
    return State_Busy;
}

Main::Main() : StateSimultaneous("Main")
{
    AppendState(new LowLevel);
    AppendState(new HighLevel);
}

float Main::GetPriority()
{
    return IGame::GetGameState() == IGame::GetLastGameState() ? 1.f : 0.f;
}

void Main::OnSpawn()
{
    State::OnSpawn();
    m_OnSpawnCalled = true;
}

void Main::Enter()
{
    // If no spawn call has reached Main since its last Enter, the root's OnSpawn is run now. The
    // flag is cleared afterwards because that call may set it through Main::OnSpawn.
    if (!m_OnSpawnCalled && GetRootState())
        GetRootState()->OnSpawn();
    m_OnSpawnCalled = false;
    if (m_Client)
        m_Client->SendEvent(MessageHelper(MESSAGE_SPAWN));
}

LowLevel::LowLevel() : StateSimultaneous("LowLevel")
{
    AppendState(new MotorControl);
    AppendState(new WeaponSystem);
    AppendState(new TargetingSystem);
    AppendState(new SensoryMemory);
    AppendState(new ProximityWatcher);
}

MotorControl::MotorControl() : StateSimultaneous("MotorControl")
{
    AppendState(new FollowPath);
    AppendState(new SteeringSystem);
    // FollowPath and LookAround find Aimer by its name hash, so it must stay in the tree for their
    // aim requests to be made.
    AppendState(new Aimer);
    AppendState(new LookAround);
}

HighLevel::HighLevel() : StatePrioritized("HighLevel")
{
    AppendState(new Roam);
}

Roam::Roam() : StateChild("Roam"), FollowPathUser(std::string("Roam")) {}

// Stays busy for good. Whenever the follower is idle a new random goal is requested, so a failed
// request is tried again on a later update.
State::StateStatus Roam::Update(float)
{
    FollowPath* follower = PathFollowerOf(m_Client);
    if (follower && !follower->IsActive())
        follower->GotoRandomPt(this);
    return State_Busy;
}

void Roam::Exit()
{
    if (FollowPath* follower = PathFollowerOf(m_Client))
        follower->Stop(true);
}

LookAround::LookAround() : StateChild("LookAround") {}

void LookAround::OnSpawn()
{
    StateChild::OnSpawn();
    m_NextLookTime = RandomLookDelay();
}

// Once the delay has run out, a door or climb at the current waypoint draws a whole new delay
// instead of waiting for the bot to get past it. The last waypoint is exempt.
float LookAround::GetPriority()
{
    if (!Utils::TimePassed(IGame::GetTime(), m_NextLookTime))
        return 0.f;
    FollowPath* follower = PathFollowerOf(m_Client);
    if (follower)
    {
        const Path& path = follower->GetCurrentPath();
        Path::PathPoint point;
        if (path.GetNumPts() > 0 && path.GetCurrentPtIndex() < path.GetNumPts() - 1 &&
            path.GetCurrentPt(point) && (point.m_NavFlags & (F_NAV_DOOR | F_NAV_CLIMB)))
        {
            // never look away at a door or a climb
            m_NextLookTime = RandomLookDelay();
            return 0.f;
        }
    }
    return 1.f;
}

// The direction opposite to the current facing is taken once, on entry. The request is keyed by
// this state's name hash, which Exit needs to release it.
void LookAround::Enter()
{
    State* root = m_Client ? m_Client->GetStateRoot() : nullptr;
    Aimer* aimer =
        root ? dynamic_cast<Aimer*>(root->FindStateRecurse(Utils::MakeHash32("Aimer"))) : nullptr;
    if (aimer)
        aimer->AddAimFacingRequest(Priority::VeryLow, GetNameHash(), -m_Client->GetFacingVector());
}

void LookAround::Exit()
{
    State* root = m_Client ? m_Client->GetStateRoot() : nullptr;
    Aimer* aimer =
        root ? dynamic_cast<Aimer*>(root->FindStateRecurse(Utils::MakeHash32("Aimer"))) : nullptr;
    if (aimer)
        aimer->ReleaseAimRequest(GetNameHash());
    m_NextLookTime = RandomLookDelay();
}

// Game time is turned into seconds to match m_StateTime: a glance begun at 12.0 finishes on the
// first update after 13.0.
State::StateStatus LookAround::Update(float)
{
    const float now = IGame::GetTime() / 1000.f;
    if (m_StateTime > 0.f && now - m_StateTime > 1.f)
        return State_Finished;
    return State_Busy;
}

Warmup::Warmup() : StateChild("Warmup") {}

float Warmup::GetPriority()
{
    const GameState state = InterfaceFuncs::GetGameState();
    return state == GAME_STATE_PLAYING || state == GAME_STATE_SUDDENDEATH ? 0.f : 1.f;
}
} // namespace AiState
