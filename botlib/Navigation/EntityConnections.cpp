// Entity connections: waypoints the game adds at run time for an entity
// (a lift, a teleporter), linked to the nearest waypoint and to the other
// entities of the same connection id by their directions. A slot holds one
// entity; adding it again replaces its waypoint, and unloading or deleting
// clears every slot that pointed at the waypoint.
#include "PathPlannerWaypoint.h"

#include "EngineFuncs.h"
#include "Logger.h"
#include "PlannerShared.h"

#include <cstring>

using namespace PlannerShared;

namespace
{
// The low 16 bits read as a signed number give -1, which is what makes IsFreeSlot report a slot
// holding this value as free.
const GameEntity kNoEntity(static_cast<obint32>(0xffff));

// Tests only the sign of the low half: a handle of 0x00010005 gives 5 and is in use, while 0xffff
// gives -1.
bool IsFreeSlot(const GameEntity& e)
{
    return static_cast<int16_t>(e.AsInt() & 0xffff) < 0;
}
} // namespace

bool PathPlannerWaypoint::EntityConnectionEvent::Decode(const void* bytes, uint32_t size,
                                                        EntityConnectionEvent& out)
{
    if (!bytes || size < BYTES)
        return false;
    const unsigned char* b = static_cast<const unsigned char*>(bytes);
    obint32 handle;
    // Copied field by field, since the buffer need not be aligned for these types; a failed size
    // check leaves the output untouched.
    std::memcpy(&handle, b, 4);
    out.m_Entity = GameEntity(handle);
    std::memcpy(&out.m_ConnectionId, b + 4, 4);
    std::memcpy(&out.m_Direction, b + 8, 4);
    std::memcpy(&out.m_Team, b + 12, 4);
    std::memcpy(&out.m_Radius, b + 16, 4);
    out.m_Teleport = b[20] != 0;
    return true;
}

void PathPlannerWaypoint::ClearEntityConnections()
{
    // Only forgets the pointers; the waypoints themselves are not deleted here.
    for (EntityConnection& slot : EntityConnections)
        slot = EntityConnection{kNoEntity, 0, CON_TWO_WAY, nullptr};
}

void PathPlannerWaypoint::AddEntityConnection(const MessageHelper& message)
{
    EntityConnectionEvent connection;
    if (!EntityConnectionEvent::Decode(message.m_pVoid, message.m_BlockSize, connection))
    {
        LOGERR("Entity connection event too short: ignored");
        return;
    }
    AddEntityConnection(connection);
}

void PathPlannerWaypoint::AddConnectionLink(Waypoint* from, Waypoint* to, uint32_t flags)
{
    // One direction only. A link that already exists keeps its old flags, and null or identical
    // ends are ignored.
    if (from && to && from != to && !from->IsConnectedTo(to))
        from->EditConnections().push_back(Waypoint::ConnectionInfo{to, flags});
}

void PathPlannerWaypoint::AddEntityConnection(const EntityConnectionEvent& c)
{
    int slot = -1;
    // The scan goes on past a free slot, because the entity may sit further along: with slot 2
    // free and the entity in slot 5, slot 5 is taken.
    for (int i = 0; i < MaxEntityConnections; ++i)
    {
        if (EntityConnections[i].Entity == c.m_Entity)
        {
            slot = i;
            break;
        }
        if (slot < 0 && IsFreeSlot(EntityConnections[i].Entity))
            slot = i;
    }
    if (slot < 0)
        return;
    // Looked up before anything changes, so a failure leaves the entity's earlier waypoint and
    // slot as they were.
    Vector3f position;
    if (!EngineFuncs::EntityPosition(c.m_Entity, position))
        return;
    EntityConnection& entry = EntityConnections[slot];
    // a repeated add replaces the entity's earlier waypoint
    if (entry.Wp)
        DeleteWaypoint(entry.Wp);
    // Filled in after the deletion, which clears slots that pointed at the old waypoint.
    entry.Entity = c.m_Entity;
    entry.ConnectionId = c.m_ConnectionId;
    entry.Direction = static_cast<eConnDir>(c.m_Direction);

    Waypoint* wp = AddWaypoint(position, Vector3f(0.f, 0.f, 0.f), false);
    entry.Wp = wp;
    wp->SetRadius(c.m_Radius);
    wp->m_Entity = c.m_Entity;
    wp->AddFlag(F_NAV_ENTITYCONNECTION);
    if (c.m_Teleport)
        wp->AddFlag(F_NAV_TELEPORT);
    // Keeps bits 1 to 4 only: a team value of 0x23 adds flag 0x02.
    wp->AddFlag(static_cast<NavFlags>(c.m_Team & 0x1Eu));

    if (Waypoint* nearest = _GetClosestWaypoint(position, 0, SKIP_NO_CONNECTIONS))
    {
        AddConnectionLink(nearest, wp, 0);
        AddConnectionLink(wp, nearest, 0);
    }
    const uint32_t flags = c.m_Teleport ? F_LNK_TELEPORT : 0;
    for (int k = 0; k < MaxEntityConnections; ++k)
    {
        const EntityConnection& other = EntityConnections[k];
        // The waypoint test also drops cleared slots, whose id of 0 could match a real one.
        if (k == slot || other.ConnectionId != c.m_ConnectionId || !other.Wp)
            continue;
        // Two-way on either side wins. Otherwise a new source links to an older destination, and a
        // new destination fails the second test and is linked from an older source.
        const eConnDir self = entry.Direction;
        if (self == CON_TWO_WAY || other.Direction == CON_TWO_WAY)
        {
            AddConnectionLink(wp, other.Wp, flags);
            AddConnectionLink(other.Wp, wp, flags);
        }
        else if (self == CON_SOURCE || other.Direction == CON_DEST)
            AddConnectionLink(wp, other.Wp, flags);
        else if (self == CON_DEST || other.Direction == CON_SOURCE)
            AddConnectionLink(other.Wp, wp, flags);
    }
}

void PathPlannerWaypoint::RemoveEntityConnection(GameEntity entity)
{
    for (EntityConnection& slot : EntityConnections)
    {
        if (!(slot.Entity == entity))
            continue;
        slot.Entity = kNoEntity;
        if (slot.Wp)
        {
            Waypoint* wp = slot.Wp;
            // Emptied before the deletion, so the slot no longer points at the waypoint while it
            // is being removed.
            slot.Wp = nullptr;
            DeleteWaypoint(wp);
        }
    }
}
