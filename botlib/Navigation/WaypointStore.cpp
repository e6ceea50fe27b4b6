// The waypoint store: loading a waypoint file into the list, unloading, the
// lookups by name and UID, adding, deleting, linking and unlinking
// waypoints, and the list of blockable links. The list owns its waypoints;
// whatever else points at one (blockable list, selection, solution, entity
// connection slots) is cleared of it when it is deleted.
#include "PathPlannerWaypoint.h"

#include "EngineFuncs.h"
#include "File.h"
#include "FileSystem.h"
#include "Logger.h"
#include "PlannerShared.h"
#include "Utils.h"

#include <algorithm>
#include <cmath>
#include <sstream>

using namespace PlannerShared;

namespace
{
// Silent while no engine interface is set.
void PrintConsole(const char* text)
{
    if (g_EngineFuncs)
        g_EngineFuncs->PrintMessage(text);
}
} // namespace

// Replaces the current waypoints with those of the map. An empty name returns before anything is
// touched, but any other failure leaves the planner empty, since LoadFromFile unloads first. The
// blockable list is built after the load because it stores pointers to links and must not see
// waypoints that LoadFromFile still deletes.
bool PathPlannerWaypoint::Load(const std::string& map, bool)
{
    LOGBLOCK("Load");
    if (map.empty())
        return false;
    // map names can come from a vote: keep them inside the nav folder
    const std::string safeMap = Utils::CleanFileName(map);
    const std::string file = "nav/" + safeMap + ".way";
    LOGINFO("Loading waypoint: " << file);
    if (LoadFromFile(file))
    {
        BuildBlockableList();
        BuildSpatialDatabase();
        return true;
    }
    LOGERR("Waypoint " << safeMap << ".way"
                       << " not found in file or archives.");
    return false;
}

// True when position, facing and radius hold neither an infinity nor a NaN.
static bool WaypointNumbersFinite(const Waypoint& wp)
{
    const Vector3f& p = wp.GetPosition();
    const Vector3f& f = wp.GetFacing();
    for (int i = 0; i < 3; ++i)
        if (!std::isfinite(p[i]) || !std::isfinite(f[i]))
            return false;
    return std::isfinite(wp.GetRadius());
}

// Unloads, reads the header, picks the loader for its version, checks the count against the file
// size and only then sizes the list and reads the body. It does not build the blockable list; Load
// does that afterwards.
bool PathPlannerWaypoint::LoadFromFile(const std::string& fileName)
{
    Unload();
    File file;
    m_NavDir.clear();
    if (!file.OpenForRead(fileName.c_str(), File::Binary))
        return false;

    const std::string realDir = FileSystem::GetRealDir(fileName);
    const size_t at = realDir.find("incomplete_navs");
    if (at != std::string::npos)
    {
        // Keeps the path from that folder name onward. The name is 15 characters long, so index 15
        // is the separator after it, which is turned into a forward slash.
        m_NavDir = realDir.substr(at);
        if (m_NavDir.size() > 15 && m_NavDir[15] == '\\')
            m_NavDir[15] = '/';
    }

    file.SetBuffer(256);
    // Zeroed first so that a short file decodes to zeros: an empty file gives version 0, for which
    // RegisterWaypointSerializers adds no loader, and it is refused below.
    unsigned char header[Waypoint_Header::FILE_SIZE] = {};
    file.Read(header, 1, Waypoint_Header::FILE_SIZE);
    m_WaypointHeader.Decode(header);

    const int version = m_WaypointHeader.m_WaypointVersion;
    WaypointSerializers::iterator loader = m_WaypointSerializer.find(version);
    if (loader == m_WaypointSerializer.end())
    {
        LOGERR(va("No Serializer for waypoint %s : expected version %d", fileName.c_str(), version)
                   .c_str());
        return false;
    }

    // a forged count must not size the list past what the file can hold
    const int64_t left = file.FileLength() - file.Tell();
    // Multiplied in 64 bits: 100,000,000 waypoints at 50 bytes need 5,000,000,000, which in 32
    // bits would wrap to about 705 million and could pass the check.
    const uint64_t needed =
        static_cast<uint64_t>(m_WaypointHeader.m_NumWaypoints) * MinWaypointBytes(version);
    if (left < 0 || needed > static_cast<uint64_t>(left))
    {
        LOGERR(va("Unable to Load Waypoint: %s (%u waypoints do not fit in the file)",
                  fileName.c_str(), m_WaypointHeader.m_NumWaypoints)
                   .c_str());
        return false;
    }

    // The loaders take the number of records from the list's size. The null slots let Unload free
    // a list that was only partly filled, as deleting null does nothing.
    m_WaypointList.assign(m_WaypointHeader.m_NumWaypoints, nullptr);
    if (!loader->second->Load(file, m_WaypointList))
    {
        LOGERR(va("Unable to Load Waypoint: %s", fileName.c_str()).c_str());
        Unload();
        return false;
    }
    // a position, facing or radius that is no number would poison every distance
    for (const Waypoint* wp : m_WaypointList)
        if (!WaypointNumbersFinite(*wp))
        {
            LOGERR(va("Unable to Load Waypoint: %s (waypoint %u holds a value that is no number)",
                      fileName.c_str(), wp->GetUID())
                       .c_str());
            Unload();
            return false;
        }
    if (version < GetLatestFileVersion())
        LOGWARN(va("Waypoint file %s is version %d, latest version is %d", fileName.c_str(),
                   version, GetLatestFileVersion())
                    .c_str());
    LOGINFO(m_WaypointList.size() << " Waypoints Loaded from file " << fileName);

    // run-time waypoints saved into the file are dropped
    bool removed = true;
    // DeleteWaypoint erases from the list being walked, which invalidates the loop, so the scan
    // starts over after each deletion and ends with a pass that finds none.
    while (removed)
    {
        removed = false;
        for (Waypoint* wp : m_WaypointList)
        {
            if (wp->IsFlagOn(F_NAV_ENTITYCONNECTION))
            {
                DeleteWaypoint(wp);
                removed = true;
                break;
            }
        }
    }
    return true;
}

// Deletes the waypoints the list owns, then empties the containers that hold pointers to them or
// data kept per waypoint. Any new member that stores a waypoint pointer must be cleared here as
// well. It is also run on a list left half filled by a failed loader.
void PathPlannerWaypoint::Unload()
{
    vkrRoutes.clear();
    vkrRouteCosts.clear();
    vkrRouteOwner = -1;
    for (Waypoint* wp : m_WaypointList)
        delete wp;
    m_WaypointList.clear();
    m_SelectedWaypoints.clear();
    m_BlockableList.clear();
    m_Solution.clear();
    m_OpenList.clear();
    m_OpenCosts.clear();
    m_EstimateOpen.clear();
    m_CompactOpen.clear();
    m_CompactCount = 0;
    m_SearchGoals.clear();
    m_GraphSummary = GraphSummary();
    m_Landmarks = LandmarkTable();
    m_SearchStates.clear();
    m_TieMarks.clear();
    m_GoalSerials.clear();
    m_ConnectWp = nullptr;
    // the slots would point at deleted waypoints
    ClearEntityConnections();
}

// Collects the links whose two ends both carry a flag of m_BlockableMask, though not necessarily
// the same one, then sets or clears the teleport mark on every link. The loaders create links with
// flags 0, so after a load the mark comes from this second pass.
void PathPlannerWaypoint::BuildBlockableList()
{
    m_BlockableList.clear();
    for (Waypoint* wp : m_WaypointList)
    {
        if (!wp->IsAnyFlagOn(m_BlockableMask))
            continue;
        // The entry stores the address of the link inside the waypoint's own connection list, so
        // it is good only while that link stays where it is.
        for (Waypoint::ConnectionInfo& link : wp->EditConnections())
            if (link.m_Connection->IsAnyFlagOn(m_BlockableMask))
                m_BlockableList.push_back(BlockableEntry(wp, &link));
    }
    for (Waypoint* wp : m_WaypointList)
    {
        for (Waypoint::ConnectionInfo& link : wp->EditConnections())
        {
            if (wp->IsFlagOn(F_NAV_TELEPORT) && link.m_Connection->IsFlagOn(F_NAV_TELEPORT))
                link.m_ConnectionFlags |= F_LNK_TELEPORT;
            else
                link.m_ConnectionFlags &= ~F_LNK_TELEPORT;
        }
    }
    LOGINFO("Found " << m_BlockableList.size() << " blockable paths");
}

// Only logs the extents from the header. The box holds three minimums followed by three maximums:
// -100 and 300 on an axis give center 100 and size 400.
void PathPlannerWaypoint::BuildSpatialDatabase()
{
    const float* box = m_WaypointHeader.m_WorldAABB;
    std::ostringstream line;
    line << "World Extents: Center: " << (box[0] + box[3]) * 0.5f << " " << (box[1] + box[4]) * 0.5f
         << " " << (box[2] + box[5]) * 0.5f << " Size: " << box[3] - box[0] << "x "
         << box[4] - box[1] << "y " << box[5] - box[2] << "z";
    LOGINFO(line.str());
}

int PathPlannerWaypoint::GetLatestFileVersion() const
{
    // The map is sorted by version, so its last key is the highest one registered; 0 means none
    // is.
    return m_WaypointSerializer.empty() ? 0 : m_WaypointSerializer.rbegin()->first;
}

// Returns the first match in list order when several waypoints share the name. An empty name
// matches the first unnamed waypoint.
Waypoint* PathPlannerWaypoint::GetWaypointByName(const std::string& name) const
{
    for (Waypoint* wp : m_WaypointList)
        if (wp->GetName() == name)
            return wp;
    return nullptr;
}

Waypoint* PathPlannerWaypoint::GetWaypointByGUID(uint32_t uid) const
{
    for (Waypoint* wp : m_WaypointList)
        if (wp->GetUID() == uid)
            return wp;
    return nullptr;
}

// Matches are appended; out is not cleared first.
void PathPlannerWaypoint::GetWaypointsByName(const std::string& name, WaypointList& out) const
{
    for (Waypoint* wp : m_WaypointList)
        if (wp->GetName() == name)
            out.push_back(wp);
}

void PathPlannerWaypoint::GetWaypointsByExpr(const std::string& expr, WaypointList& out) const
{
    // Unnamed waypoints are skipped so that a pattern which accepts empty text does not select
    // them all.
    for (Waypoint* wp : m_WaypointList)
        if (!wp->GetName().empty() && Utils::RegexMatch(expr.c_str(), wp->GetName().c_str()))
            out.push_back(wp);
}

// Creates a waypoint with a new UID and flags taken from the surroundings and the local player's
// stance. With noDuplicate set, a waypoint within kEpsilon of the position is returned instead,
// unchanged, so the caller may get one that already has links and flags. Without an engine
// interface the waypoint is still added, but no flags are derived.
Waypoint* PathPlannerWaypoint::AddWaypoint(const Vector3f& pos, const Vector3f& facing,
                                           bool noDuplicate)
{
    if (noDuplicate && !m_WaypointList.empty())
    {
        Waypoint* nearest = _GetClosestWaypoint(pos, 0, NOFILTER);
        if (nearest && (nearest->GetPosition() - pos).Length() <= kEpsilon)
            return nearest;
    }
    Waypoint* wp = new Waypoint(pos, m_DefaultWaypointRadius, Vector3f(0.f, 0.f, 0.f));
    wp->SetFacing(facing);
    wp->AssignNewUID();
    PrintConsole("Adding Waypoint..");
    if (g_EngineFuncs)
    {
        float p[3] = {pos.X(), pos.Y(), pos.Z()};
        if (g_EngineFuncs->GetPointContents(p) & CONT_WATER)
        {
            wp->AddFlag(F_NAV_UNDERWATER);
            PrintConsole("Waypoint Under water, Auto Flagging");
        }
        const GameEntity local = g_EngineFuncs->GetLocalGameEntity();
        const GameEntity ent = g_EngineFuncs->EntityFromID(g_EngineFuncs->IDFromEntity(local));
        BitFlag64 flags;
        if (g_EngineFuncs->GetEntityFlags(ent, flags) == Success)
        {
            // Prone is tested first and excludes crouch; being in water is tested apart because it
            // can go with either.
            if (flags.CheckFlag(ENT_FLAG_PRONED))
                wp->AddFlag(F_NAV_PRONE);
            else if (flags.CheckFlag(ENT_FLAG_CROUCHED))
                wp->AddFlag(F_NAV_CROUCH);
            if (flags.CheckFlag(ENT_FLAG_INWATER))
                wp->AddFlag(F_NAV_INWATER);
        }
    }
    m_WaypointList.push_back(wp);
    return wp;
}

// Removes every reference to the waypoint before freeing it. A waypoint that is not in the list is
// not owned by it, so it is dropped from the selection, blockable list and solution but not
// deleted.
void PathPlannerWaypoint::DeleteWaypoint(Waypoint* wp)
{
    if (wp == m_ConnectWp)
        m_ConnectWp = nullptr;
    m_SelectedWaypoints.erase(
        std::remove(m_SelectedWaypoints.begin(), m_SelectedWaypoints.end(), wp),
        m_SelectedWaypoints.end());
    // Has to run before the other waypoints disconnect: the test reads the target through the
    // stored link pointer, and that link is gone afterwards.
    m_BlockableList.erase(std::remove_if(m_BlockableList.begin(), m_BlockableList.end(),
                                         [wp](const BlockableEntry& e)
                                         { return e.first == wp || e.second->m_Connection == wp; }),
                          m_BlockableList.end());
    m_Solution.erase(std::remove(m_Solution.begin(), m_Solution.end(), wp), m_Solution.end());
    WaypointList::iterator it = std::find(m_WaypointList.begin(), m_WaypointList.end(), wp);
    if (it == m_WaypointList.end())
        return;
    const int index = static_cast<int>(it - m_WaypointList.begin());
    // The moving waypoint is tracked by list index, which shifts when an earlier one is erased:
    // with 5 moving, deleting index 3 makes it 4. Deleting the moving one itself ends the move
    // with -1.
    if (m_MovingWaypointIndex == index)
        m_MovingWaypointIndex = -1;
    else if (m_MovingWaypointIndex > index)
        --m_MovingWaypointIndex;
    m_WaypointList.erase(it);
    for (Waypoint* other : m_WaypointList)
        other->DisconnectFrom(wp);
    for (EntityConnection& slot : EntityConnections)
        if (slot.Wp == wp)
            slot.Wp = nullptr;
    delete wp;
}

// Adds a one-way link from a to b; a two-way path takes a second call with the ends swapped. Null,
// equal or already linked ends return false. A link between two blockable waypoints is listed at
// once, so CheckBlockable can see it without a rebuild.
bool PathPlannerWaypoint::_ConnectWaypoints(Waypoint* a, Waypoint* b)
{
    if (!a || !b || a == b || a->IsConnectedTo(b))
        return false;
    Waypoint::ConnectionList& links = a->EditConnections();
    links.push_back(Waypoint::ConnectionInfo{b, 0});
    if (a->IsAnyFlagOn(m_BlockableMask) && b->IsAnyFlagOn(m_BlockableMask))
        m_BlockableList.push_back(BlockableEntry(a, &links.back()));
    return true;
}

// Removes the link from a to b only; one from b to a stays. Returns false when there is no such
// link.
bool PathPlannerWaypoint::_DisConnectWaypoints(Waypoint* a, Waypoint* b)
{
    if (!a || !b || a == b)
        return false;
    Waypoint::ConnectionList& links = a->EditConnections();
    for (Waypoint::ConnectionList::iterator it = links.begin(); it != links.end(); ++it)
    {
        if (it->m_Connection != b)
            continue;
        // The address is taken while the link still exists, because the blockable entries are
        // matched by it and must go before the link is erased.
        Waypoint::ConnectionInfo* gone = &*it;
        // the blockable list must not keep the removed link
        m_BlockableList.erase(std::remove_if(m_BlockableList.begin(), m_BlockableList.end(),
                                             [gone](const BlockableEntry& e)
                                             { return e.second == gone; }),
                              m_BlockableList.end());
        links.erase(it);
        if (a->IsAnyFlagOn(m_BlockableMask) && b->IsAnyFlagOn(m_BlockableMask))
            BuildBlockableList();
        return true;
    }
    return false;
}

// Asks the callback about each closed link and reopens those it reports as open; it never closes
// one. Returns the number reopened, or 0 when no callback is set.
int PathPlannerWaypoint::CheckBlockable()
{
    if (!m_PathCheckCallback)
        return 0;
    int reopened = 0;
    for (BlockableEntry& entry : m_BlockableList)
    {
        Waypoint::ConnectionInfo& link = *entry.second;
        if (!(link.m_ConnectionFlags & F_LNK_CLOSED))
            continue;
        if (m_PathCheckCallback(entry.first, link.m_Connection, false) == B_PATH_OPEN)
        {
            // The link edit is counted here because the flag is changed directly, not through a
            // method of the waypoint.
            Waypoint::CountLinkEdit();
            link.m_ConnectionFlags &= ~F_LNK_CLOSED;
            ++reopened;
        }
    }
    return reopened;
}

// Reopens closed links at a waypoint that has lost its last blockable flag. Such links drop out of
// the blockable list at the next rebuild, after which CheckBlockable could not reopen them, so
// this must be called after the flag is removed and before BuildBlockableList.
void PathPlannerWaypoint::ClearBlockable(Waypoint* wp)
{
    if (!wp || wp->IsAnyFlagOn(m_BlockableMask))
        return;
    for (BlockableEntry& entry : m_BlockableList)
        if ((entry.first == wp || entry.second->m_Connection == wp) &&
            (entry.second->m_ConnectionFlags & F_LNK_CLOSED))
        {
            Waypoint::CountLinkEdit();
            entry.second->m_ConnectionFlags &= ~F_LNK_CLOSED;
        }
}
