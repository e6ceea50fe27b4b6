// Where a map goal is (position, orientation, bounds, use points, range),
// how much a bot wants it (class priorities, roles, persistent settings) and
// how bots get there (routes).
#include "MapGoal.h"

#include "Client.h"
#include "EngineFuncs.h"
#include "FilterSensory.h"
#include "GameTexts.h"
#include "GoalManager.h"
#include "IGame.h"

#include <cmath>
#include <cstdlib>

namespace
{
// Works out where a goal is, how much a bot wants it and where the bot should head to reach it.
// Position and orientation are refreshed from the entity on request and cached in the goal, so
// these getters change state; use points and routes start from them. Priorities sit in a team by
// class table in which -1 means unset and falls back to the default. RouteTo joins the parts: it
// filters routes by the bot's position, availability and raw priority, picks one by weight, or
// else offers the goal's own use points.
bool TeamInTable(int team)
{
    return team >= 1 && team <= MapGoal::MaxTeams;
}

// a team or class number as a bit set: 0 is every bit, others 1 << (n mod 32)
obuint32 SelectBits(int number)
{
    // Masking with 31 keeps the shift within the word: 33 selects bit 1 and -1 selects bit 31.
    return number == 0 ? 0xFFFFFFFFu : (1u << (static_cast<unsigned>(number) & 31u));
}

float RandomFraction()
{
    return static_cast<float>(static_cast<double>(rand()) / 2147483647.0);
}
} // namespace

// ---- position and orientation ------------------------------------------------------

void MapGoal::RefreshDynamicPosition()
{
    if (!m_DynamicPosition)
        return;
    if (!EngineFuncs::EntityPosition(m_Entity, m_Position))
    {
        // one report for the whole library
        static bool s_reported = false;
        if (!s_reported)
        {
            s_reported = true;
            Utils::SoftAssertFunction(FireOnce, false, "EntityPosition", __FILE__, __LINE__,
                                      "Lost Entity for MapGoal %s!",
                                      PrintableText(m_Name.c_str()).c_str());
        }
    }
}

// The reference is to the cached member, which a later call may overwrite, so copy it if the old
// value is still needed.
const Vector3f& MapGoal::GetPosition()
{
    RefreshDynamicPosition();
    return m_Position;
}

// Three sources are tried in order: the entity's live axes for a dynamic orientation, the cached
// matrix if it is valid, and a matrix built from the Euler angles. A failed entity read therefore
// falls back to the last valid matrix.
Wm5::Matrix3f MapGoal::GetMatrix()
{
    float forward[3], right[3], up[3];
    if (m_DynamicOrientation && EngineFuncs::EntityOrientation(m_Entity, forward, right, up))
    {
        // The final true makes the vectors columns: right, forward, up. A local point (0, 10, 0)
        // thus lands 10 units along forward.
        m_Orientation = Wm5::Matrix3f(Vector3f(right[0], right[1], right[2]),
                                      Vector3f(forward[0], forward[1], forward[2]),
                                      Vector3f(up[0], up[1], up[2]), true);
        m_OrientationValid = true;
        m_EulerValid = false;
    }
    else if (!m_OrientationValid)
    {
        // Rz(a) * Rx(b) * Ry(c), sines and cosines in double precision
        const double ca = cos(m_Euler.X()), sa = sin(m_Euler.X());
        const double cb = cos(m_Euler.Y()), sb = sin(m_Euler.Y());
        const double cc = cos(m_Euler.Z()), sc = sin(m_Euler.Z());
        const Wm5::Matrix3f rz(static_cast<float>(ca), static_cast<float>(-sa), 0.f,
                               static_cast<float>(sa), static_cast<float>(ca), 0.f, 0.f, 0.f, 1.f);
        const Wm5::Matrix3f rx(1.f, 0.f, 0.f, 0.f, static_cast<float>(cb), static_cast<float>(-sb),
                               0.f, static_cast<float>(sb), static_cast<float>(cb));
        const Wm5::Matrix3f ry(static_cast<float>(cc), 0.f, static_cast<float>(sc), 0.f, 1.f, 0.f,
                               static_cast<float>(-sc), 0.f, static_cast<float>(cc));
        // Applied to a point, the y rotation acts first and the z rotation last. Angles are in
        // radians: (pi/2, 0, 0) turns local (1, 0, 0) into (0, 1, 0).
        m_Orientation = rz * rx * ry;
        m_OrientationValid = true;
    }
    return m_Orientation;
}

void MapGoal::SetMatrix(const Wm5::Matrix3f& matrix)
{
    m_Orientation = matrix;
    m_OrientationValid = true;
}

// Right is facing cross up, so facing (0, 1, 0) gives right (1, 0, 0) and the identity matrix. The
// result is a pure rotation for a horizontal facing of unit length; a vertical facing gives a zero
// right column.
void MapGoal::SetFacing(const Vector3f& facing)
{
    const Vector3f up = Vector3f::UNIT_Z;
    m_Orientation = Wm5::Matrix3f(facing.Cross(up), facing, up, true);
    m_OrientationValid = true;
    m_EulerValid = false;
}

Wm5::Box3f MapGoal::GetWorldBounds()
{
    Wm5::Box3f box;
    box.Center = GetPosition();
    box.Axis[0] = Vector3f::UNIT_X;
    box.Axis[1] = Vector3f::UNIT_Y;
    box.Axis[2] = Vector3f::UNIT_Z;
    // Extents are half sizes, so the default is a 16 unit cube on the world axes. The axes stay
    // that way when the entity's orientation can't be read. Note that the entity axes below go in
    // as forward, right, up, not in the column order of GetMatrix.
    box.Extent[0] = box.Extent[1] = box.Extent[2] = 8.f;
    float forward[3], right[3], up[3];
    if (EngineFuncs::EntityOrientation(m_Entity, forward, right, up))
    {
        box.Axis[0] = Vector3f(forward[0], forward[1], forward[2]);
        box.Axis[1] = Vector3f(right[0], right[1], right[2]);
        box.Axis[2] = Vector3f(up[0], up[1], up[2]);
    }
    EngineFuncs::EntityWorldOBB(m_Entity, box);
    return box;
}

// ---- use points and range ------------------------------------------------------------

void MapGoal::AddUsePoint(const Vector3f& point, bool relative)
{
    // The two vectors run in parallel: entry i of one describes entry i of the other, so they must
    // grow and be cleared together.
    m_LocalUsePoints.push_back(point);
    m_RelativeUsePoints.push_back(relative);
}

void MapGoal::ClearUsePoints()
{
    m_LocalUsePoints.clear();
    m_RelativeUsePoints.clear();
}

// An index out of range, such as -1, picks a random point, and a goal without points gives its own
// position. Relative points are rotated by the orientation and added to the position; others are
// returned as stored.
Vector3f MapGoal::GetWorldUsePoint(int index)
{
    const int count = GetNumUsePoints();
    if (count == 0)
        return GetPosition();
    if (index < 0 || index >= count)
        index = rand() % count;
    if (!m_RelativeUsePoints[static_cast<size_t>(index)])
        return m_LocalUsePoints[static_cast<size_t>(index)];
    const Vector3f position = GetPosition();
    return position + GetMatrix() * m_LocalUsePoints[static_cast<size_t>(index)];
}

// Appends without clearing out first. A goal with no use points adds nothing here, although
// GetWorldUsePoint would return its position.
void MapGoal::GetAllUsePoints(std::vector<Vector3f>& out)
{
    for (int i = 0; i < GetNumUsePoints(); ++i)
        out.push_back(GetWorldUsePoint(i));
}

void MapGoal::SetRangeAABB(const AABB& box)
{
    m_RangeAABB = box;
    // A box of zeros counts as having no range; a single non-zero coordinate is enough to set the
    // flag.
    m_HasRangeAABB = false;
    for (int i = 0; i < 3; ++i)
        if (box.m_Mins[i] != 0.f || box.m_Maxs[i] != 0.f)
            m_HasRangeAABB = true;
}

// Traces 5000 units in 72 horizontal directions and returns the unit vector of the longest. The
// strict comparison keeps the earliest of equal lengths, so in fully open space the 5 degree
// direction wins. If no trace gets anywhere, the result is straight up.
Vector3f MapGoal::CalculateFarthestFacing()
{
    Vector3f best = Vector3f::UNIT_Z;
    float bestLength = 0.f;
    for (int step = 1; step <= 72; ++step)
    {
        // Angles are measured from the y axis towards negative x: step 18 is 90 degrees and gives
        // about (-5000, 0, 0).
        const double theta = step * 5.0 * M_PI / 180.0;
        const Vector3f direction(static_cast<float>(-sin(theta)) * 5000.f,
                                 static_cast<float>(cos(theta)) * 5000.f, 0.f);
        const Vector3f start = GetPosition();
        obTraceResult trace;
        EngineFuncs::TraceLine(trace, start, start + direction, nullptr, TR_MASK_SHOT, -1, False);
        const float length = trace.m_Fraction * 5000.f;
        if (length > bestLength)
        {
            bestLength = length;
            best = direction;
        }
    }
    best.Normalize();
    return best;
}

// ---- priorities ---------------------------------------------------------------------

void MapGoal::ClassPriority::Reset()
{
    // Exactly -1 marks an unset entry, and the readers compare with ==, so it must be stored
    // unchanged. 0 is a real value: RouteTo rejects an end goal that has it.
    for (auto& team : Priorities)
        for (float& entry : team)
            entry = -1.f;
}

// Merges the classes of one team that share a priority and prints one line per group. The out
// string serves as the line buffer and ends up holding the last line printed.
void MapGoal::ClassPriority::GetPriorityText(std::string& out, float roleBonus) const
{
    struct Group
    {
        obuint32 teams, classes;
        float priority;
    };
    Group groups[31];
    int numGroups = 0;
    for (int team = 1; team <= MaxTeams; ++team)
    {
        if (!Utils::TeamExists(team))
            continue;
        // The numGroups test keeps the append below inside the array of 31 groups.
        for (int c = 1; c <= MaxClasses && c <= FilterSensory::ANYPLAYERCLASS && numGroups < 31;
             ++c)
        {
            const float p = Priorities[team - 1][c - 1];
            if (p == -1.f)
                continue;
            bool extended = false;
            for (int g = 0; g < numGroups; ++g)
                if (groups[g].priority == p && (groups[g].teams & (1u << team)))
                {
                    // If team 1 has 0.5 for classes 1 and 3 and 0.8 for class 2, one group gets
                    // class bits 2 + 8 = 10 and another gets 4.
                    groups[g].classes |= 1u << c;
                    extended = true;
                }
            if (!extended)
                groups[numGroups++] = {1u << team, 1u << c, p};
        }
    }
    for (int g = 0; g < numGroups; ++g)
    {
        if (!groups[g].teams || !groups[g].classes)
            continue;
        // The bonus goes to positive priorities alone, the same rule as in GetPriorityForClient.
        const float p =
            groups[g].priority > 0.f ? groups[g].priority + roleBonus : groups[g].priority;
        out = "    " + Utils::GetTeamString(static_cast<int32_t>(groups[g].teams)) + " " +
              Utils::GetClassString(static_cast<int32_t>(groups[g].classes)) + " " +
              va(" %.2f", p).c_str();
        g_EngineFuncs->PrintMessage(out.c_str());
    }
}

void MapGoal::SetPriorityForClass(int team, int playerClass, float priority)
{
    // A team or class of 0 selects the whole range. Team 2 with class 0 gives the sets 4 and all
    // ones, so the loops write the row at index 1.
    const obuint32 teams = SelectBits(team);
    const obuint32 classes = SelectBits(playerClass);
    for (int t = 1; t <= MaxTeams; ++t)
        for (int c = 1; c < MaxClasses; ++c)
            if ((teams & (1u << t)) && (classes & (1u << c)))
                m_ClassPriority.Priorities[t - 1][c - 1] = priority;
}

// Returns the entry without applying the default, which lets a caller tell an explicit 0 from an
// unset -1. Numbers out of range also read as -1.
float MapGoal::GetRawPriority(int team, int playerClass) const
{
    if (!TeamInTable(team) || playerClass < 1 || playerClass > MaxClasses)
        return -1.f;
    return m_ClassPriority.Priorities[team - 1][playerClass - 1];
}

float MapGoal::GetPriorityForClass(int team, int playerClass) const
{
    if (!TeamInTable(team) || playerClass < 1 || playerClass >= MaxClasses)
        return m_DefaultPriority;
    const float entry = m_ClassPriority.Priorities[team - 1][playerClass - 1];
    return entry == -1.f ? m_DefaultPriority : entry;
}

float MapGoal::GetPriorityForClient(const Client* bot) const
{
    if (!bot)
        return m_DefaultPriority;
    float priority = GetPriorityForClass(bot->GetTeam(), bot->GetClass());
    // A role bonus can't revive a goal whose priority is 0 or less. With priority 0.5 and bonus
    // 0.25, a bot sharing at least one role bit gets 0.75.
    if (priority > 0.f && m_RoleMask.m_Flags && (m_RoleMask.m_Flags & bot->m_RoleMask.m_Flags))
        priority += m_RolePriorityBonus;
    return priority;
}

// The expression text is the sole key: a second call with the same text replaces the entry even if
// it names another team or class.
void MapGoal::SetPersistentPriorityForClass(const std::string& expression, int team,
                                            int playerClass, float priority)
{
    for (PersistentPriority& entry : gPriorityList)
        if (entry.m_Expression == expression)
        {
            entry.m_Team = team;
            entry.m_Class = playerClass;
            entry.m_Priority = priority;
            return;
        }
    gPriorityList.push_back({expression, team, playerClass, priority});
}

void MapGoal::SetPersistentRole(const std::string& expression, BitFlag32 roles)
{
    for (PersistentRole& entry : gRoleList)
        if (entry.m_Expression == expression)
        {
            // The new roles replace the old set; they are not combined with it.
            entry.m_Role = roles;
            return;
        }
    gRoleList.push_back({expression, roles});
}

// ---- routes -------------------------------------------------------------------------

bool MapGoal::AddRoute(const MapGoalPtr& start, const MapGoalPtr& end, float weight)
{
    if (!start || !end)
        return false;
    // A route with the same two ends counts as added, but its old weight stays. The ends are held
    // weakly, so a route doesn't keep its goals alive.
    for (const Route& route : m_Routes)
        if (route.m_Start.lock() == start && route.m_End.lock() == end)
            return true;
    m_Routes.push_back({start, end, weight});
    return true;
}

bool MapGoal::AddRoute_Script(std::string startName, std::string endName, float weight)
{
    GoalManager* goals = GoalManager::GetInstance();
    return AddRoute(goals->GetGoal(startName), goals->GetGoal(endName), weight);
}

// True means out received the end of a route, a leg on the way, and the caller should ask again
// from there. False means the goal's own points were added as the last stop, or, without a bot,
// that out was left untouched.
bool MapGoal::RouteTo(const Client* bot, DestinationVector& out, float radius)
{
    if (!bot)
        return false;
    const int team = bot->GetTeam();
    const float tolerance = bot->GetWorldBounds().Extent[2];
    const Vector3f& botPos = bot->GetPosition();

    std::vector<std::pair<MapGoalPtr, float>> candidates;
    float totalWeight = 0.f;
    for (const Route& route : m_Routes)
    {
        MapGoalPtr start = route.m_Start.lock();
        MapGoalPtr end = route.m_End.lock();
        // a goal that is gone ends its routes
        if (!start || !end)
            continue;
        const Vector3f startPos = start->GetPosition();
        const float r = start->GetRadius();
        const Vector3f offset = botPos - startPos;
        // The horizontal distance is compared squared, which avoids a square root; a bot exactly
        // on the radius still qualifies.
        if (offset.X() * offset.X() + offset.Y() * offset.Y() > r * r)
            continue;
        // The height test is looser than the horizontal one. With tolerance 36 and radius 50 it
        // passes while the offset minus 36 is within 122 either way, so from -86 to 158.
        if (std::fabs(offset.Z() - tolerance) - 2.f * tolerance > r)
            continue;
        if (!end->IsAvailable(team) || !start->IsAvailable(team))
            continue;
        // bots outside the table's teams and classes read "unset"
        if (end->GetRawPriority(team, bot->GetClass()) == 0.f)
            continue;
        candidates.push_back({end, route.m_Weight});
        totalWeight += route.m_Weight;
    }

    if (!candidates.empty())
    {
        // Weights 1 and 3 give an x from 0 to 4. An x of 2.5 falls to 1.5 after the first
        // candidate and to -1.5 after the second, which is chosen. The last candidate is preset in
        // case rounding leaves x just above zero.
        float x = totalWeight * RandomFraction();
        MapGoalPtr chosen = candidates.back().first;
        for (const auto& candidate : candidates)
        {
            x -= candidate.second;
            if (x <= 0.f)
            {
                chosen = candidate.first;
                break;
            }
        }
        const Vector3f endPos = chosen->GetPosition();
        out.push_back(Destination(endPos, std::max(chosen->GetRadius(), radius)));
        return true;
    }

    const float ownRadius = std::max(GetRadius(), radius);
    // Without use points the goal's position is the destination. Otherwise one random point is
    // offered, or the full list so that the receiver can choose among them.
    if (m_LocalUsePoints.empty())
        out.push_back(Destination(GetWorldUsePoint(-1), ownRadius));
    else if (m_RandomUsePoint)
        out.push_back(Destination(GetWorldUsePoint(rand() % GetNumUsePoints()), ownRadius));
    else
        for (int i = 0; i < GetNumUsePoints(); ++i)
            out.push_back(Destination(GetWorldUsePoint(i), ownRadius));
    return false;
}
