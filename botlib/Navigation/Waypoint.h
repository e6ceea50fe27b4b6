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
    void SetUID(uint32_t uid)
    {
        ++m_GraphEdits;
        m_UID = uid;
    }

    NavFlags GetNavigationFlags() const { return m_NavigationFlags; }
    void AddFlag(NavFlags flags)
    {
        ++m_GraphEdits;
        m_NavigationFlags |= flags;
    }
    void RemoveFlag(NavFlags flags)
    {
        ++m_GraphEdits;
        m_NavigationFlags &= ~flags;
    }
    bool IsFlagOn(NavFlags flag) const { return (m_NavigationFlags & flag) == flag; }
    bool IsAnyFlagOn(NavFlags flags) const { return (m_NavigationFlags & flags) != 0; }

    const ConnectionList& GetConnections() const { return m_Connections; }
    // for callers that add, remove or re-flag links; counts as a graph edit
    ConnectionList& EditConnections()
    {
        ++m_GraphEdits;
        return m_Connections;
    }
    // for a link flag written through a pointer kept from EditConnections()
    static void CountLinkEdit() { ++m_GraphEdits; }
    // grows with every waypoint made or destroyed, every move, every change
    // of UID or flags and every link edit: a copy of the graph stays right
    // while this stays the same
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

    // search scratch and what the uniform-cost search reads of each
    // waypoint, kept together at the front
    Waypoint* m_Parent;
    float m_FinalCost;
    int m_PathSerial;
    int m_HeapSlot; // slot on the open heap while queued, else -1
    int m_GoalIndex;
    uint32_t m_Mark;
    // the waypoint's slot in the planner's search copy of the graph
    int m_SearchIndex;

  private:
    // written only through the methods above, which count the edits
    NavFlags m_NavigationFlags;
    Vector3f m_Position;
    ConnectionList m_Connections;
    uint32_t m_UID;

  public:
    float m_GivenCost;
    float m_HeuristicCost;
    NavFlags m_ConnectionFlags;
    Vector3f m_Facing;
    float m_Radius;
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
