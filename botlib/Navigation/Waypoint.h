// One node of the navigation graph: position, flags, properties and its
// outgoing links, plus the bookkeeping the searches keep inside it.
#pragma once

#include "BotTypes.h"
#include "PropertyBinding.h"
#include "NavTypes.h"

#include <list>
#include <map>
#include <string>

class Waypoint
{
  public:
    struct ConnectionInfo
    {
        Waypoint* m_Connection;
        uint32_t m_ConnectionFlags;
    };
    typedef std::list<ConnectionInfo> ConnectionList;

    Waypoint();
    Waypoint(const Vector3f& position, float radius, const Vector3f& facing);
    virtual ~Waypoint();
    Waypoint(const Waypoint&) = delete;
    Waypoint& operator=(const Waypoint&) = delete;

    const Vector3f& GetPosition() const { return m_Position; }
    void SetPosition(const Vector3f& position)
    {
        ++m_GraphEdits;
        m_Position = position;
    }
    const Vector3f& GetFacing() const { return m_Facing; }
    void SetFacing(const Vector3f& facing) { m_Facing = facing; }
    float GetRadius() const { return m_Radius; }
    void SetRadius(float radius) { m_Radius = radius; }
    const std::string& GetName() const { return m_WaypointName; }
    void SetName(const std::string& name) { m_WaypointName = name; }
    uint32_t GetUID() const { return m_UID; }
    void SetUID(uint32_t uid) { m_UID = uid; }

    NavFlags GetNavigationFlags() const { return m_NavigationFlags; }
    void AddFlag(NavFlags flags) { m_NavigationFlags |= flags; }
    void RemoveFlag(NavFlags flags) { m_NavigationFlags &= ~flags; }
    bool IsFlagOn(NavFlags flag) const { return (m_NavigationFlags & flag) == flag; }
    bool IsAnyFlagOn(NavFlags flags) const { return (m_NavigationFlags & flags) != 0; }

    const ConnectionList& GetConnections() const { return m_Connections; }
    // for callers that add, remove or re-flag links; counts as a graph edit
    ConnectionList& EditConnections()
    {
        ++m_GraphEdits;
        return m_Connections;
    }
    // grows with every waypoint made or destroyed, every move and every link
    // edit: a summary of the graph stays right while this stays the same
    static uint64_t GraphEdits() { return m_GraphEdits; }

    bool ConnectTo(Waypoint* target, uint32_t flags = 0);
    void DisconnectFrom(const Waypoint* target);
    bool IsConnectedTo(const Waypoint* target) const;
    // the waypoint's position raised to path level
    Vector3f PathPosition() const;

    void AssignNewUID();
    // derives the path-through hashes from the "paththrough" property
    void PostLoad();

    const PropertyMap& GetPropertyMap() const { return m_PropertyList; }
    PropertyMap& GetPropertyMap() { return m_PropertyList; }

    // search scratch and what a search reads of each waypoint, kept in the
    // first cache line so that one waypoint costs a search one line
    Waypoint* m_Parent;
    NavFlags m_NavigationFlags;
    float m_FinalCost;
    int m_PathSerial;
    int m_HeapSlot; // slot on the open heap while queued, else -1
    int m_GoalIndex;
    uint32_t m_Mark;
    // the goal-directed search's estimate of the cost left to a goal
    float m_HeuristicCost;

  private:
    // written only through the methods above, which count the edits
    Vector3f m_Position;

  public:
    // a second waypoint reached this one at exactly its cost
    bool m_TiedParent;

  private:
    ConnectionList m_Connections;

  public:
    float m_GivenCost;
    NavFlags m_ConnectionFlags;
    Vector3f m_Facing;
    float m_Radius;
    uint32_t m_UID;
    GameEntity m_Entity;
    uint32_t m_OnPathThrough;
    uint32_t m_OnPathThroughParam;
    std::string m_WaypointName;
    PropertyMap m_PropertyList;
    unsigned m_Locked : 1;

    static uint32_t m_NextUID;

  private:
    void Reset();

    static uint64_t m_GraphEdits;
};
