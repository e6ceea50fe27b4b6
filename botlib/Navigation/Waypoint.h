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

    const Vector3f& GetPosition() const { return m_Position; }
    void SetPosition(const Vector3f& position) { m_Position = position; }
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

    // search scratch and what a search reads of each waypoint, kept together
    // at the front so that one link costs as few cache lines as possible
    Waypoint* m_Parent;
    float m_FinalCost;
    int m_PathSerial;
    int m_HeapSlot; // slot on the open heap while queued, else -1
    int m_GoalIndex;
    NavFlags m_NavigationFlags;
    Vector3f m_Position;
    uint32_t m_Mark;
    ConnectionList m_Connections;

    float m_GivenCost;
    float m_HeuristicCost;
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
};
