/*
 * Creates waypoints, links them and derives their path-through hashes. Links run one way and are
 * plain pointers, so destroying a waypoint does not remove the links others hold to it.
 * Construction, destruction and link changes raise a shared edit count, by which a copy of the
 * graph can tell that it is out of date.
 */
#include "Waypoint.h"

#include "Logger.h"
#include "Utils.h"

const float g_fTopWaypointOffset = 40.f;
const float g_fBottomWaypointOffset = -24.f;
const float g_fPathLevelOffset = 0.5f;

float PathLevelRaise()
{
    // With the offsets above: -24 + (40 + 24) * 0.5 = 8 units above the position.
    return g_fBottomWaypointOffset +
           (g_fTopWaypointOffset - g_fBottomWaypointOffset) * g_fPathLevelOffset;
}

// Starts at 1 because Reset gives 0 to a waypoint without a UID yet.
uint32_t Waypoint::m_NextUID = 1;
uint64_t Waypoint::m_GraphEdits = 0;

Waypoint::Waypoint()
{
    ++m_GraphEdits;
    Reset();
}

Waypoint::Waypoint(const Vector3f& position, float radius, const Vector3f& facing)
{
    ++m_GraphEdits;
    Reset();
    m_Position = position;
    m_Radius = radius;
    m_Facing = facing;
}

Waypoint::~Waypoint()
{
    ++m_GraphEdits;
}

void Waypoint::Reset()
{
    m_Parent = nullptr;
    m_GivenCost = 0.f;
    m_FinalCost = 0.f;
    m_HeuristicCost = 0.f;
    m_ConnectionFlags = 0;
    m_GoalIndex = 0;
    m_PathSerial = 0;
    m_HeapSlot = -1;
    m_NavigationFlags = 0;
    m_Position = Vector3f(0.f, 0.f, 0.f);
    m_Facing = Vector3f(0.f, 0.f, 0.f);
    m_Radius = 100.f;
    m_Mark = 0;
    m_UID = 0;
    m_SearchIndex = -1;
    m_Entity = GameEntity();
    m_OnPathThrough = 0;
    m_OnPathThroughParam = 0;
    m_Locked = 0;
}

bool Waypoint::ConnectTo(Waypoint* target, uint32_t flags)
{
    // A second link to the same target is refused, so the first one's flags stay; a refusal counts
    // no edit.
    if (!target || target == this || IsConnectedTo(target))
        return false;
    EditConnections().push_back(ConnectionInfo{target, flags});
    return true;
}

void Waypoint::DisconnectFrom(const Waypoint* target)
{
    EditConnections().remove_if([target](const ConnectionInfo& c)
                                { return c.m_Connection == target; });
}

bool Waypoint::IsConnectedTo(const Waypoint* target) const
{
    for (const ConnectionInfo& c : m_Connections)
        if (c.m_Connection == target)
            return true;
    return false;
}

Vector3f Waypoint::PathPosition() const
{
    return m_Position + Vector3f(0.f, 0.f, PathLevelRaise());
}

void Waypoint::AssignNewUID()
{
    SetUID(m_NextUID++);
}

void Waypoint::PostLoad()
{
    // Cleared first, so that a removed or too short property leaves no old hashes.
    m_OnPathThrough = 0;
    m_OnPathThroughParam = 0;
    const std::string value = m_PropertyList.GetProperty("paththrough");
    if (value.size() < 2)
        return;
    StringVector tokens;
    Utils::Tokenize(value, " :", tokens);
    // an empty token hashes to 0
    const auto hashOf = [](const std::string& t) { return t.empty() ? 0u : Utils::MakeHash32(t); };
    // For "a:b" the hash of b is the parameter and that of a the path-through; further tokens are
    // ignored.
    if (tokens.size() >= 2)
        m_OnPathThroughParam = hashOf(tokens[1]);
    if (!tokens.empty())
        m_OnPathThrough = hashOf(tokens[0]);
}
