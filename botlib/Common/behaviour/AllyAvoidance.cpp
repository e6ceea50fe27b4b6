// Steering around allied players: a bot side-steps a human teammate in its
// way, and a bot that blocks such a side step is asked to make room too.
#include "SteeringSystem.h"

#include "Client.h"
#include "EngineFuncs.h"
#include "IGame.h"
#include "Path.h"

#include <climits>
#include <cstdint>

namespace AiState
{
// One slot per game id, shared by all bots: a blocked bot fills in the blocker's slot, and the
// blocker reads its own through ValidPressure when it steers.
VkrTrafficPressure vkrTrafficPressure[VkrTrafficSlots];
int vkrTrafficTime = -1;

namespace
{
const float kSameHeight = 48.f;
const float kBotReach = 80.f;
const float kHumanReach = 112.f;
// Measured along the line from the bot to the ally, so a negative speed means the ally is closing
// in.
const float kApproachSpeed = -16.f;
const float kCloseDistance = 48.f;
// 48 squared: limits an ally's sideways offset from the bot's course, and in AvoidAllies also
// decides what counts as close.
const float kCorridorSq = 2304.f;
// A cosine, so allies up to about 81 degrees off the move direction count as ahead.
const float kAheadThreshold = 0.15f;
const float kLongStep = 32.f;
const float kShortStep = 16.f;
const float kSideForward = 0.2f;
const float kAvoidMoveScale = 0.65f;
const int kHoldMs = 750;
const int kPressureMs = 1200;
// 512 squared, compared with a squared distance.
const float kPressureReachSq = 262144.f;
const int kMaxChainDepth = 7;
const int kStepTraceMask = TR_MASK_NAVCAPSULE | TR_MASK_PLAYERCLIP | TR_MASK_PLAYER | TR_MASK_SOLID;
// door, jump gap, climb, elevator, teleport, low jump, prone, in water,
// under water, jump
const obuint64 kSpecialNavFlags = 0x08741B80ull;

int LaterBy(int now, int ms)
{
    // Adding in 64 bits avoids signed overflow; a sum past INT_MAX is held at INT_MAX.
    const long long later = static_cast<long long>(now) + ms;
    return later > INT_MAX ? INT_MAX : static_cast<int>(later);
}

bool IsGameId(int id)
{
    return id >= 0 && id < VkrTrafficSlots;
}

Vector3f Horizontal(const Vector3f& v)
{
    return Vector3f(v.X(), v.Y(), 0.f);
}

bool IsSpecialPoint(const Path::PathPoint& point)
{
    return (point.m_NavFlags & kSpecialNavFlags) != 0 || point.m_VkrFreeClimb ||
           point.m_VkrAscentRelease || point.m_VkrAscentAlignment || point.m_VkrWalkDrop ||
           point.m_VkrStandJump || point.m_VkrDoor.Valid() || point.m_OnPathThrough != 0;
}

bool IsAliveAlly(GameEntity bot, GameEntity other)
{
    return InterfaceFuncs::IsAllied(bot, other) && InterfaceFuncs::IsAlive(other);
}

void EmptyPressure(VkrTrafficPressure& entry)
{
    entry = VkrTrafficPressure();
}
} // namespace

struct SteeringSystem::AvoidCandidate
{
    GameEntity entity;
    float distanceSq = 0.f;
    bool human = false;
    Vector3f dir = Vector3f::ZERO;
};

// Looks at the current and the next path point, so avoidance already stops one point before a
// special move. Without a followed path there is nothing to protect, and the answer is true.
bool SteeringSystem::PathPointsAllowAvoidance() const
{
    static const uint32_t followerName = Utils::MakeHash32("FollowPath");
    Client* bot = GetClient();
    State* root = bot->GetStateRoot();
    State* follower = root ? root->FindStateRecurse(followerName) : nullptr;
    const FollowedPathSource* source = dynamic_cast<const FollowedPathSource*>(follower);
    const Path* path = source ? source->GetFollowedPath() : nullptr;
    if (!path)
        return true;
    Path::PathPoint point;
    if (path->GetCurrentPt(point) && IsSpecialPoint(point))
        return false;
    return !(path->GetNextPt(point) && IsSpecialPoint(point));
}

bool SteeringSystem::AvoidanceAllowed() const
{
    Client* bot = GetClient();
    const BitFlag64& flags = bot->m_EntityFlags;
    // The tests short-circuit, so the search of the state tree in PathPointsAllowAvoidance runs
    // only when all the others have passed.
    return bot->UseValidatedWalkEntries() && !m_TargetVector3d && m_TargetRadius >= 16.f &&
           m_InputScale >= 0.999f && IGame::GetTime() >= m_NoAvoidTime && bot->GetTeam() >= 1 &&
           !flags.CheckFlag(ENT_FLAG_DEAD) && !flags.CheckFlag(ENT_FLAG_DISABLED) &&
           !flags.CheckFlag(ENT_FLAG_ONLADDER) && !flags.CheckFlag(ENT_FLAG_ON_ICE) &&
           flags.CheckFlag(ENT_FLAG_ONGROUND) && !bot->IsButtonDown(BOT_BUTTON_JUMP) &&
           PathPointsAllowAvoidance();
}

void SteeringSystem::ClearOwnPressure()
{
    const int id = GetClient()->GetGameID();
    if (IsGameId(id))
        EmptyPressure(vkrTrafficPressure[id]);
}

const VkrTrafficPressure* SteeringSystem::ValidPressure(const obPlayerInfo& players)
{
    Client* bot = GetClient();
    const int id = bot->GetGameID();
    if (!IsGameId(id))
        return nullptr;
    VkrTrafficPressure& entry = vkrTrafficPressure[id];
    const int humanId = g_EngineFuncs->IDFromEntity(entry.human);
    Vector3f humanAt;
    // The id range is tested before it indexes the player table, and EntityPosition fills humanAt
    // before the distance uses it. Comparing entry.bot with the current entity keeps a request
    // from passing to another entity under the same game id.
    const bool valid =
        entry.until > IGame::GetTime() && IsGameId(humanId) && entry.bot == bot->GetGameEntity() &&
        players.m_Players[humanId].m_Controller == Human &&
        players.m_Players[humanId].m_Team == bot->GetTeam() &&
        InterfaceFuncs::IsAlive(entry.human) && EngineFuncs::EntityPosition(entry.human, humanAt) &&
        (humanAt - bot->GetPosition()).SquaredLength() <= kPressureReachSq;
    if (!valid)
    {
        // A request that fails once is erased, so it does not revive if the human comes back into
        // range.
        EmptyPressure(entry);
        return nullptr;
    }
    return &entry;
}

// Picks the ally to avoid: a human beats a bot, and among equals the nearer one wins. The winner's
// fields mean something only when AllyFound is returned.
SteeringSystem::AllyScan SteeringSystem::FindAllyInTheWay(const obPlayerInfo& players,
                                                          AvoidCandidate& winner)
{
    Client* bot = GetClient();
    const Vector3f here = bot->GetPosition();
    Vector3f moveDir = Horizontal(m_MoveVec);
    const bool standing = moveDir.Length() <= 0.01f;
    if (!standing)
        moveDir.Normalize();

    bool found = false;
    for (int id = 0; id < VkrTrafficSlots; ++id)
    {
        if (id == bot->GetGameID() || players.m_Players[id].m_Team != bot->GetTeam())
            continue;
        const GameEntity entity = g_EngineFuncs->EntityFromID(id);
        if (!entity.IsValid())
            continue;
        BitFlag32 category;
        BitFlag64 flags;
        Vector3f at, velocity;
        if (!InterfaceFuncs::GetEntityCategory(entity, category) ||
            !category.CheckFlag(ENT_CAT_PLAYER) || !bot->IsAllied(entity) ||
            !InterfaceFuncs::GetEntityFlags(entity, flags) || flags.CheckFlag(ENT_FLAG_DEAD) ||
            flags.CheckFlag(ENT_FLAG_DISABLED) || !InterfaceFuncs::IsAlive(entity) ||
            !EngineFuncs::EntityPosition(entity, at) || std::fabs(at.Z() - here.Z()) > kSameHeight)
            continue;
        const bool human = players.m_Players[id].m_Controller == Human;
        Vector3f dir = Horizontal(at - here);
        const float distance = dir.Length();
        if (distance <= 0.01f || distance >= (human ? kHumanReach : kBotReach))
            continue;
        dir /= distance;
        if (!EngineFuncs::EntityVelocity(entity, velocity))
            velocity = Vector3f::ZERO;
        // With the ally along (1, 0, 0) and moving at (-100, 0, 0), approach is -100, below -16,
        // so it is coming.
        const float approach = velocity.Dot(dir);
        const bool coming = approach < kApproachSpeed;
        const bool close = human && distance < kCloseDistance;
        if (standing)
        {
            if (!coming && !close)
                continue;
        }
        else
        {
            const float ahead = moveDir.Dot(dir);
            // A human who is coming or close counts even from the side or behind; a bot has to be
            // ahead.
            if (ahead < kAheadThreshold && !(human && (coming || close)))
                continue;
            // This is the squared sideways offset from the course. At distance 100 and cosine 0.8
            // it is 10000 * 0.36 = 3600, an offset of 60, so the ally is passed without a side
            // step.
            if (distance * distance * (1.f - ahead * ahead) > kCorridorSq)
                continue;
            // of two bots meeting head-on only the higher game id yields
            if (!human && coming && id > bot->GetGameID())
                continue;
        }
        const float distanceSq = distance * distance;
        // Ranking comes before the hull trace, so only an ally that would replace the winner is
        // traced.
        if (found && (winner.human && !human))
            continue;
        if (found && winner.human == human && distanceSq >= winner.distanceSq)
            continue;

        AABB hull;
        if (!bot->GetNavigationHull(hull, 0))
            return NoHull;
        obTraceResult trace = obTraceResult();
        // The trace must hit this very ally; a wall or another player in between rules it out.
        if (!EngineFuncs::TraceLine(trace, here, at, &hull, kStepTraceMask, bot->GetGameID(),
                                    False) ||
            trace.m_HitEntity != entity)
            continue;
        winner.entity = entity;
        winner.distanceSq = distanceSq;
        winner.human = human;
        winner.dir = dir;
        found = true;
    }
    return found ? AllyFound : NoAlly;
}

void SteeringSystem::AvoidAllies()
{
    const int now = IGame::GetTime();
    // A clock that runs backwards would leave old expiry times far in the future, so the whole
    // table is emptied.
    if (vkrTrafficTime > now)
        for (VkrTrafficPressure& entry : vkrTrafficPressure)
            EmptyPressure(entry);
    vkrTrafficTime = now;

    Client* bot = GetClient();
    if (!AvoidanceAllowed())
    {
        ClearOwnPressure();
        m_AvoidEntity.Reset();
        return;
    }
    obPlayerInfo players = obPlayerInfo();
    g_EngineFuncs->GetPlayerInfo(players);
    const VkrTrafficPressure* pressure = ValidPressure(players);

    AvoidCandidate winner;
    const AllyScan scan = FindAllyInTheWay(players, winner);
    if (scan == NoHull)
    {
        // Without a hull no step can be tested, so the bot stands still.
        m_MoveVec = Vector3f::ZERO;
        return;
    }
    const bool found = scan == AllyFound;

    Vector3f moveDir = Horizontal(m_MoveVec);
    const bool standing = moveDir.Length() <= 0.01f;
    if (!standing)
        moveDir.Normalize();

    GameEntity avoided;
    bool avoidHuman = false;
    bool underPressure = false;
    Vector3f base, backOff;
    // Pressure from a blocked teammate goes first, unless this bot has a human of its own in the
    // way. The bot then moves across or along the direction the other wants to go, not away from
    // it.
    if (pressure && !(found && winner.human))
    {
        avoided = pressure->human;
        avoidHuman = underPressure = true;
        base = backOff = pressure->direction;
    }
    else if (found)
    {
        avoided = winner.entity;
        avoidHuman = winner.human;
        // A standing bot has no course, so its side steps are taken across the line to the ally.
        base = standing ? winner.dir : moveDir;
        backOff = -winner.dir;
    }
    else
        return;

    // The side is held while the same ally is avoided and the hold time runs, which prevents
    // swinging left and right. A new choice starts with 1 for odd game ids and -1 for even ones.
    const bool sameChoice = avoided == m_AvoidEntity && m_AvoidUntil > now;
    int side = sameChoice ? m_AvoidSide : ((bot->GetGameID() & 1) ? 1 : -1);
    const bool close = !underPressure && winner.distanceSq < kCorridorSq;
    const GameEntity human = avoidHuman ? avoided : GameEntity();
    const int depth = underPressure ? pressure->depth : 0;
    const Vector3f here = bot->GetPosition();

    // Close to a human, the stored direction is tried first, because one recomputed from the
    // changing positions could turn every frame. Success here does not extend the hold time, so
    // the choice is made afresh once it runs out.
    if (close && avoidHuman && sameChoice && m_AvoidDirection != Vector3f::ZERO)
    {
        if (SafeAvoidStep(here + m_AvoidDirection * kLongStep, human, depth) ||
            SafeAvoidStep(here + m_AvoidDirection * kShortStep, human, depth))
        {
            m_MoveVec = m_AvoidDirection * kAvoidMoveScale;
            return;
        }
    }

    const float forward = close ? 0.f : kSideForward;
    auto sideDirection = [&](int s)
    {
        // For base (1, 0, 0), s = 1 and forward 0.2 this is (0.2, 1, 0), about (0.196, 0.981, 0)
        // once normalised. When close, forward is 0 and the step is purely sideways.
        Vector3f d = base * forward + Vector3f(-base.Y(), base.X(), 0.f) * static_cast<float>(s);
        d.Normalize();
        return d;
    };
    Vector3f backOffDir = backOff;
    backOffDir.Normalize();
    // Preferred side, other side, back off: first as long steps, then the same three as short
    // ones.
    const Vector3f tries[6] = {sideDirection(side), sideDirection(-side), backOffDir,
                               sideDirection(side), sideDirection(-side), backOffDir};
    for (int i = 0; i < 6; ++i)
    {
        const float length = i < 3 ? kLongStep : kShortStep;
        if (!SafeAvoidStep(here + tries[i] * length, human, depth))
            continue;
        if (i != 0 && i != 3)
            side = -side;
        m_AvoidEntity = avoided;
        m_AvoidSide = side;
        // Zero marks that no direction is held, which the reuse test above checks.
        m_AvoidDirection = close ? tries[i] : Vector3f::ZERO;
        m_MoveVec = tries[i] * kAvoidMoveScale;
        // A repeated choice at a distance keeps its old deadline, so the side is chosen anew after
        // at most 750 ms.
        if (!sameChoice || close)
            m_AvoidUntil = LaterBy(now, kHoldMs);
        return;
    }
    m_MoveVec = Vector3f::ZERO;
}

// Tests a step by walkability and a hull trace, and has a side effect: when an entity blocks the
// way on behalf of a human, that blocker is asked to move. The step still fails then; it can
// succeed later, once the blocker has gone.
bool SteeringSystem::SafeAvoidStep(const Vector3f& destination, GameEntity human, int depth)
{
    Client* bot = GetClient();
    AABB hull;
    if (!bot->GetNavigationHull(hull, 0) || !bot->CanWalkTo(destination, 0))
        return false;
    obTraceResult trace = obTraceResult();
    if (!EngineFuncs::TraceLine(trace, bot->GetPosition(), destination, &hull, kStepTraceMask,
                                bot->GetGameID(), False))
        return false;
    if (!trace.m_StartSolid && trace.m_Fraction >= 1.f)
        return true;
    // Each link of the chain is one deeper than the last: a bot at depth 7 can still press another
    // to depth 8, and that one presses nobody.
    if (human.IsValid() && depth <= kMaxChainDepth && !trace.m_StartSolid)
        PressBlocker(trace.m_HitEntity, human, destination, depth);
    return false;
}

void SteeringSystem::PressBlocker(GameEntity blocker, GameEntity human, const Vector3f& destination,
                                  int depth)
{
    Client* bot = GetClient();
    const int id = g_EngineFuncs->IDFromEntity(blocker);
    if (!IsGameId(id) || id == bot->GetGameID())
        return;
    obPlayerInfo players = obPlayerInfo();
    g_EngineFuncs->GetPlayerInfo(players);
    // Only a living bot of the same team is pressed; humans are never asked to move.
    if (players.m_Players[id].m_Controller != Bot ||
        players.m_Players[id].m_Team != bot->GetTeam() ||
        !IsAliveAlly(bot->GetGameEntity(), blocker))
        return;
    VkrTrafficPressure& entry = vkrTrafficPressure[id];
    const int now = IGame::GetTime();
    // A live request for the same human at a smaller depth than the new one stays. If A at depth 1
    // presses B to depth 2, B cannot press A back, since 1 <= 2. At equal depth the request is
    // renewed.
    if (entry.bot == blocker && entry.human == human && entry.until > now && entry.depth <= depth)
        return;
    Vector3f direction = Horizontal(destination - bot->GetPosition());
    direction.Normalize();
    entry.bot = blocker;
    entry.human = human;
    entry.direction = direction;
    entry.depth = depth + 1;
    entry.until = LaterBy(now, kPressureMs);
}
} // namespace AiState
