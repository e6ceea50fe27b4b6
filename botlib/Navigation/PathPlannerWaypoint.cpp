#include "PathPlannerWaypoint.h"

#include <cmath>

#include "EngineFuncs.h"
#include "File.h"
#include "FileSystem.h"
#include "Logger.h"
#include "NavigationManager.h"
#include "Utils.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <sstream>
#include <type_traits>

NavFlags PathPlannerWaypoint::m_BlockableMask = 0;
NavFlags PathPlannerWaypoint::m_CallbackFlags = 0;

namespace
{
const float kZeroTolerance = 1e-06f;
const float kEpsilon = std::numeric_limits<float>::epsilon();
const GameEntity kNoEntity(static_cast<obint32>(0xffff));

INavClientBridge& NavBot()
{
    return NavigationManager::GetInstance()->ClientBridge();
}

INavGameBridge& NavGame()
{
    return NavigationManager::GetInstance()->GameBridge();
}

bool IsFreeSlot(const GameEntity& e)
{
    return static_cast<int16_t>(e.AsInt() & 0xffff) < 0;
}

bool PropertyIsOne(const Waypoint* wp, const char* name)
{
    return wp->GetPropertyMap().GetProperty(name) == "1";
}

int WaypointPropertyInt(const Waypoint* wp, const char* name)
{
    return std::atoi(wp->GetPropertyMap().GetProperty(name).c_str());
}

// exactly three finite floats separated by white space
bool ParseAim(const std::string& text, Vector3f& aim)
{
    const char* p = text.c_str();
    float v[3];
    for (int i = 0; i < 3; ++i)
    {
        // "1-2-3" is one word, not three numbers
        if (i > 0 && !std::isspace(static_cast<unsigned char>(*p)))
            return false;
        char* end = nullptr;
        float& f = v[i];
        f = std::strtof(p, &end);
        if (end == p || !std::isfinite(f))
            return false;
        p = end;
    }
    while (*p && std::isspace(static_cast<unsigned char>(*p)))
        ++p;
    if (*p)
        return false;
    aim = Vector3f(v[0], v[1], v[2]);
    return true;
}

void PrintConsole(const char* text)
{
    if (g_EngineFuncs)
        g_EngineFuncs->PrintMessage(text);
}
} // namespace

VkrRouteList vkrRoutes;
std::map<uint32_t, float> vkrRouteCosts;
int vkrRouteOwner = -1;

bool PathPlannerWaypoint::EntityConnectionEvent::Decode(const void* bytes, uint32_t size,
                                                        EntityConnectionEvent& out)
{
    if (!bytes || size < BYTES)
        return false;
    const unsigned char* b = static_cast<const unsigned char*>(bytes);
    obint32 handle;
    std::memcpy(&handle, b, 4);
    out.m_Entity = GameEntity(handle);
    std::memcpy(&out.m_ConnectionId, b + 4, 4);
    std::memcpy(&out.m_Direction, b + 8, 4);
    std::memcpy(&out.m_Team, b + 12, 4);
    std::memcpy(&out.m_Radius, b + 16, 4);
    out.m_Teleport = b[20] != 0;
    return true;
}

PathPlannerWaypoint::PathPlannerWaypoint()
    : m_OpenCount(0), m_ClosedCount(0), m_Client(nullptr), m_DefaultWaypointRadius(35.f),
      m_SelectedWaypoint(-1), m_ConnectWp(nullptr), m_GoodPathQueries(0), m_BadPathQueries(0),
      m_PathCheckCallback(nullptr), m_PathSerial(0), m_WaypointMark(0), m_GoalIndex(0),
      m_MovingWaypointIndex(-1)
{
    std::memset(&m_WaypointHeader, 0, sizeof(m_WaypointHeader));
    RegisterWaypointSerializers(m_WaypointSerializer);
    ClearEntityConnections();
    LOGINFO("Waypoint Nav System Initialized (" << m_WaypointSerializer.size() << " Serializers)");
}

PathPlannerWaypoint::~PathPlannerWaypoint()
{
    Shutdown();
    ReleaseScriptObject();
}

void PathPlannerWaypoint::ClearEntityConnections()
{
    for (EntityConnection& slot : EntityConnections)
        slot = EntityConnection{kNoEntity, 0, CON_TWO_WAY, nullptr};
}

bool PathPlannerWaypoint::Init()
{
    m_BlockableRegulator.reset(new Regulator(2000));
    m_RadiusMarkRegulator.reset(new Regulator(200));
    m_OpenCount = 0;
    m_ClosedCount = 0;
    InitCommands();
    m_PathCheckCallback = NavGame().GetPathCheck();
    return true;
}

void PathPlannerWaypoint::Update()
{
    if (!m_BlockableRegulator || !m_BlockableRegulator->IsReady() || !m_PathCheckCallback)
        return;
    std::vector<uint32_t> closed;
    for (BlockableEntry& entry : m_BlockableList)
    {
        Waypoint::ConnectionInfo& link = *entry.second;
        switch (m_PathCheckCallback(entry.first, link.m_Connection, false))
        {
        case B_PATH_OPEN:
            if (link.m_ConnectionFlags & F_LNK_CLOSED)
                Waypoint::CountLinkEdit();
            link.m_ConnectionFlags &= ~F_LNK_CLOSED;
            break;
        case B_PATH_CLOSED:
            if (!(link.m_ConnectionFlags & F_LNK_CLOSED))
            {
                Waypoint::CountLinkEdit();
                link.m_ConnectionFlags |= F_LNK_CLOSED;
                const uint32_t uid = link.m_Connection->GetUID();
                if (std::find(closed.begin(), closed.end(), uid) == closed.end())
                    closed.push_back(uid);
            }
            break;
        default:
            break;
        }
    }
    for (uint32_t uid : closed)
    {
        Event_DynamicPathsChanged changed;
        changed.m_TeamMask = 0xffff;
        changed.m_NavId = static_cast<int>(uid);
        changed.m_NavFlags = 0;
        NavGame().DispatchGlobalEvent(
            MessageHelper(MESSAGE_DYNAMIC_PATHS_CHANGED, &changed, sizeof(changed)));
    }
}

void PathPlannerWaypoint::Shutdown()
{
    Unload();
}

bool PathPlannerWaypoint::IsReady() const
{
    return !m_WaypointList.empty();
}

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

static bool WaypointNumbersFinite(const Waypoint& wp)
{
    const Vector3f& p = wp.GetPosition();
    const Vector3f& f = wp.GetFacing();
    for (int i = 0; i < 3; ++i)
        if (!std::isfinite(p[i]) || !std::isfinite(f[i]))
            return false;
    return std::isfinite(wp.GetRadius());
}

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
        m_NavDir = realDir.substr(at);
        if (m_NavDir.size() > 15 && m_NavDir[15] == '\\')
            m_NavDir[15] = '/';
    }

    file.SetBuffer(256);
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
    const uint64_t needed =
        static_cast<uint64_t>(m_WaypointHeader.m_NumWaypoints) * MinWaypointBytes(version);
    if (left < 0 || needed > static_cast<uint64_t>(left))
    {
        LOGERR(va("Unable to Load Waypoint: %s (%u waypoints do not fit in the file)",
                  fileName.c_str(), m_WaypointHeader.m_NumWaypoints)
                   .c_str());
        return false;
    }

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

void PathPlannerWaypoint::BuildBlockableList()
{
    m_BlockableList.clear();
    for (Waypoint* wp : m_WaypointList)
    {
        if (!wp->IsAnyFlagOn(m_BlockableMask))
            continue;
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
    return m_WaypointSerializer.empty() ? 0 : m_WaypointSerializer.rbegin()->first;
}

void PathPlannerWaypoint::RegisterGameGoals()
{
    for (Waypoint* wp : m_WaypointList)
        NavGame().CheckWaypointForGoal(wp);
}

void PathPlannerWaypoint::RegisterNavFlag(const std::string& name, const NavFlags& bits)
{
    LOGINFO("Registered Waypoint Flag: " << name);
    m_WaypointFlags.insert(std::make_pair(Utils::StringToLower(name), bits));
}

bool PathPlannerWaypoint::GetNavFlagByName(const std::string& name, NavFlags& out) const
{
    // names are matched without regard to case, as they are registered
    std::map<std::string, NavFlags>::const_iterator it =
        m_WaypointFlags.find(Utils::StringToLower(name));
    if (it == m_WaypointFlags.end())
    {
        out = 0;
        return false;
    }
    out = it->second;
    return true;
}

Vector3f PathPlannerWaypoint::GetDisplayPosition(const Vector3f& pos)
{
    return pos + Vector3f(0.f, 0.f, (g_fTopWaypointOffset + g_fBottomWaypointOffset) * 0.5f);
}

bool PathPlannerWaypoint::GetNavInfo(const Vector3f& pos, int& id, std::string& name)
{
    Waypoint* best = nullptr;
    float bestSq = std::numeric_limits<float>::max();
    for (Waypoint* wp : m_WaypointList)
    {
        if (wp->IsFlagOn(F_NAV_CLOSED))
            continue;
        const float d = (wp->GetPosition() - pos).SquaredLength();
        if (d < bestSq)
        {
            bestSq = d;
            best = wp;
        }
    }
    if (!best)
        return false;
    id = static_cast<int>(best->GetUID());
    name = best->GetName();
    return true;
}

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

void PathPlannerWaypoint::GetWaypointsByName(const std::string& name, WaypointList& out) const
{
    for (Waypoint* wp : m_WaypointList)
        if (wp->GetName() == name)
            out.push_back(wp);
}

void PathPlannerWaypoint::GetWaypointsByExpr(const std::string& expr, WaypointList& out) const
{
    for (Waypoint* wp : m_WaypointList)
        if (!wp->GetName().empty() && Utils::RegexMatch(expr.c_str(), wp->GetName().c_str()))
            out.push_back(wp);
}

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

void PathPlannerWaypoint::DeleteWaypoint(Waypoint* wp)
{
    if (wp == m_ConnectWp)
        m_ConnectWp = nullptr;
    m_SelectedWaypoints.erase(
        std::remove(m_SelectedWaypoints.begin(), m_SelectedWaypoints.end(), wp),
        m_SelectedWaypoints.end());
    m_BlockableList.erase(std::remove_if(m_BlockableList.begin(), m_BlockableList.end(),
                                         [wp](const BlockableEntry& e)
                                         { return e.first == wp || e.second->m_Connection == wp; }),
                          m_BlockableList.end());
    m_Solution.erase(std::remove(m_Solution.begin(), m_Solution.end(), wp), m_Solution.end());
    WaypointList::iterator it = std::find(m_WaypointList.begin(), m_WaypointList.end(), wp);
    if (it == m_WaypointList.end())
        return;
    const int index = static_cast<int>(it - m_WaypointList.begin());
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

bool PathPlannerWaypoint::_DisConnectWaypoints(Waypoint* a, Waypoint* b)
{
    if (!a || !b || a == b)
        return false;
    Waypoint::ConnectionList& links = a->EditConnections();
    for (Waypoint::ConnectionList::iterator it = links.begin(); it != links.end(); ++it)
    {
        if (it->m_Connection != b)
            continue;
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
            Waypoint::CountLinkEdit();
            link.m_ConnectionFlags &= ~F_LNK_CLOSED;
            ++reopened;
        }
    }
    return reopened;
}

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

//////////////////////////////////////////////////////////////////////////
// searches

bool PathPlannerWaypoint::PassesTeam(const Waypoint* wp, NavFlags team) const
{
    return !wp->IsFlagOn(F_NAV_TEAMONLY) || team == 0 || (wp->GetNavigationFlags() & team) != 0;
}

Waypoint* PathPlannerWaypoint::_GetClosestWaypoint(const Vector3f& pos, NavFlags team, int options,
                                                   int* index) const
{
    Waypoint* best = nullptr;
    float bestSq = std::numeric_limits<float>::max();
    for (size_t i = 0; i < m_WaypointList.size(); ++i)
    {
        Waypoint* wp = m_WaypointList[i];
        const float dx = wp->GetPosition().X() - pos.X();
        if (dx * dx >= bestSq)
            continue;
        if (!(options & NOFILTER) && wp->IsFlagOn(F_NAV_CLOSED))
            continue;
        if ((options & SKIP_NO_CONNECTIONS) && wp->GetConnections().empty())
            continue;
        if (!PassesTeam(wp, team))
            continue;
        const float d = (wp->GetPosition() - pos).SquaredLength();
        if (d < bestSq)
        {
            bestSq = d;
            best = wp;
            if (index)
                *index = static_cast<int>(i);
        }
    }
    return best;
}

void PathPlannerWaypoint::PlanPathToGoal(Client* client, const Vector3f& start,
                                         const Vector3f& goal, NavFlags team)
{
    // kept between queries: a re-plan allocates nothing
    m_SingleGoal.assign(1, Destination(goal, 0.f));
    PlanPathToNearestWithEntryPolicy(client, start, m_SingleGoal, team, false);
}

int PathPlannerWaypoint::PlanPathToNearest(Client* client, const Vector3f& start,
                                           const std::vector<Vector3f>& goals, const NavFlags& team)
{
    std::vector<Destination> destinations;
    for (const Vector3f& goal : goals)
        destinations.push_back(Destination(goal, 0.f));
    return PlanPathToNearestWithEntryPolicy(client, start, destinations, team, false);
}

int PathPlannerWaypoint::PlanPathToNearest(Client* client, const Vector3f& start,
                                           const std::vector<Destination>& goals,
                                           const NavFlags& team)
{
    return PlanPathToNearestWithEntryPolicy(client, start, goals, team, false);
}

void PathPlannerWaypoint::PrepareRouteCosts(Client* client)
{
    vkrRouteCosts.clear();
    vkrRouteOwner = -1;
    if (!client || !NavBot().UseValidatedWalkEntries(client))
        return;
    const int me = NavBot().GetGameId(client);
    const int myTeam = NavBot().GetTeam(client);
    vkrRouteOwner = me;
    const int now = NavGame().GetGameMsec();
    for (VkrRouteList::iterator it = vkrRoutes.begin(); it != vkrRoutes.end();)
    {
        if (it->created <= now && now < it->expires)
        {
            if (it->owner != me && it->team == myTeam)
                for (uint32_t uid : it->nodes)
                    vkrRouteCosts[uid] += 0.4f;
            ++it;
        }
        else
            it = vkrRoutes.erase(it);
    }
}

bool PathPlannerWaypoint::FindValidatedStart(Client* client, const Vector3f& start, NavFlags team,
                                             bool ordinaryEntry)
{
    std::vector<std::pair<float, Waypoint*>> candidates;
    for (Waypoint* wp : m_WaypointList)
    {
        if (wp->IsFlagOn(F_NAV_CLOSED) || wp->GetConnections().empty() || !PassesTeam(wp, team))
            continue;
        const float d = (wp->GetPosition() - start).SquaredLength();
        if (d > 262144.f)
            continue;
        if (ordinaryEntry &&
            (wp->IsAnyFlagOn(NAV_SPECIAL_MOVEMENT_MASK) || wp->m_OnPathThrough != 0 ||
             PropertyIsOne(wp, "vkr_walk_drop") || PropertyIsOne(wp, "vkr_stand_jump") ||
             PropertyIsOne(wp, "vkr_free_climb")))
            continue;
        candidates.push_back(std::make_pair(d, wp));
    }
    // equal distances keep list order
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const std::pair<float, Waypoint*>& a, const std::pair<float, Waypoint*>& b)
                     { return a.first < b.first; });
    m_Start.m_Wp[0] = m_Start.m_Wp[1] = nullptr;
    const size_t tries = std::min<size_t>(candidates.size(), 32);
    for (size_t i = 0; i < tries; ++i)
    {
        Waypoint* wp = candidates[i].second;
        if (NavBot().TraceWalkTo(client, wp->GetPosition(), wp->GetNavigationFlags()))
        {
            m_Start.m_Wp[0] = wp;
            return true;
        }
    }
    return false;
}

int PathPlannerWaypoint::PlanPathToNearestWithEntryPolicy(Client* client, const Vector3f& start,
                                                          const std::vector<Destination>& goals,
                                                          const NavFlags& team, bool ordinaryEntry)
{
    m_Client = client;
    if (!ordinaryEntry && goals.size() == 1 &&
        (start - goals[0].m_Position).Length() <= goals[0].m_Radius)
    {
        m_Solution.clear();
        SetPlannerFlag(NAV_FOUNDGOAL, true);
        return 0;
    }
    PrepareRouteCosts(client);

    m_GoalIndex = 0;
    m_Start.m_Position = start;
    m_Start.m_Wp[0] = NearestForSearch(start, team);
    m_Start.m_Wp[1] = nullptr;

    if (client && NavBot().UseValidatedWalkEntries(client))
    {
        const BitFlag64 flags = NavBot().GetEntityFlags(client);
        if (flags.CheckFlag(ENT_FLAG_ONGROUND) && !flags.CheckFlag(ENT_FLAG_ONLADDER))
            FindValidatedStart(client, start, team, ordinaryEntry);
    }

    if (!m_Start.m_Wp[0])
    {
        SetPlannerFlag(NAV_FOUNDGOAL, false);
        SetPlannerFlag(WAYPOINT_ISDONE, true);
        return static_cast<int>(m_GoalIndex);
    }

    ++m_WaypointMark;
    SetPlannerFlag(NAV_FOUNDGOAL, false);
    SetPlannerFlag(WAYPOINT_ISDONE, false);
    m_SearchGoals.clear();
    for (size_t i = 0; i < goals.size(); ++i)
    {
        if (Waypoint* goal = NearestForSearch(goals[i].m_Position, team))
        {
            goal->m_GoalIndex = static_cast<int>(i);
            goal->m_Mark = m_WaypointMark;
            m_SearchGoals.push_back(goal);
        }
    }
    m_OpenList.clear();
    for (Waypoint* wp : m_Start.m_Wp)
        if (wp)
            m_OpenList.push_back(wp);
    if (!m_GoalDirected || (!_RunGoalDirected(team) && !_RunCompactDijkstra(team)))
        _RunDijkstra(team);
    return static_cast<int>(m_GoalIndex);
}

float PathPlannerWaypoint::RouteFactor(uint32_t uid) const
{
    if (vkrRouteOwner < 0)
        return 1.f;
    float base = 1.f;
    std::map<uint32_t, float>::const_iterator it = vkrRouteCosts.find(uid);
    if (it != vkrRouteCosts.end())
        base = 1.f + std::min(it->second, 1.2f);
    const uint32_t h =
        (uid * 0x9E3779B1u) ^ ((static_cast<uint32_t>(vkrRouteOwner) + 1u) * 0x85EBCA77u);
    return base + static_cast<float>(h % 101u) * 0.0015f;
}

void PathPlannerWaypoint::HeapPlace(size_t slot, float cost, Waypoint* wp)
{
    m_OpenCosts[slot] = cost;
    m_OpenList[slot] = wp;
    wp->m_HeapSlot = static_cast<int>(slot);
}

// places the waypoint at the slot or above it while it costs strictly less
// than the parent
void PathPlannerWaypoint::HeapUp(size_t slot, float cost, Waypoint* wp)
{
    while (slot > 0)
    {
        const size_t parent = (slot - 1) / 2;
        if (!(cost < m_OpenCosts[parent]))
            break;
        HeapPlace(slot, m_OpenCosts[parent], m_OpenList[parent]);
        slot = parent;
    }
    HeapPlace(slot, cost, wp);
}

void PathPlannerWaypoint::HeapPush(Waypoint* wp)
{
    m_OpenList.push_back(wp);
    m_OpenCosts.push_back(wp->m_FinalCost);
    HeapUp(m_OpenList.size() - 1, wp->m_FinalCost, wp);
}

Waypoint* PathPlannerWaypoint::HeapPop()
{
    Waypoint* top = m_OpenList.front();
    top->m_HeapSlot = -1;
    const size_t size = m_OpenList.size();
    size_t hole = 0;
    for (;;)
    {
        const size_t left = 2 * hole + 1;
        if (left >= size)
            break;
        const size_t right = left + 1;
        size_t child = left;
        if (right < size && m_OpenCosts[right] < m_OpenCosts[left])
            child = right;
        HeapPlace(hole, m_OpenCosts[child], m_OpenList[child]);
        hole = child;
    }
    if (hole != size - 1)
    {
        const float cost = m_OpenCosts[size - 1];
        Waypoint* const last = m_OpenList[size - 1];
        m_OpenList.pop_back();
        m_OpenCosts.pop_back();
        HeapUp(hole, cost, last);
    }
    else
    {
        m_OpenList.pop_back();
        m_OpenCosts.pop_back();
    }
    return top;
}

// the link rules of the searches on the target's flags: team, infiltrator,
// closed and the bot's own veto, in this order (the veto is asked only when
// the others pass)
bool PathPlannerWaypoint::LinkPasses(NavFlags nextFlags, uint32_t linkFlags, NavFlags team,
                                     INavClientBridge& bot, const Waypoint* current,
                                     const Waypoint* next) const
{
    if ((nextFlags & F_NAV_TEAMONLY) && team != 0 && (nextFlags & team) == 0)
    {
        const bool infiltrator = (nextFlags & F_NAV_INFILTRATOR) && m_Client &&
                                 !(nextFlags & F_NAV_CLOSED) &&
                                 ((bot.GetRoleMask(m_Client) >> ROLE_INFILTRATOR) & 1u);
        if (!infiltrator)
            return false;
    }
    if ((nextFlags & F_NAV_CLOSED) || (linkFlags & F_LNK_CLOSED))
        return false;
    return !((nextFlags & m_CallbackFlags) && m_Client &&
             !bot.NavCallback(m_Client, nextFlags, current, next));
}

// what a link adds to the cost: nothing for a teleport, else its length
// raised for the target's posture and the route spreading; never less than
// the length, since both factors are at least 1
float PathPlannerWaypoint::LinkCost(float length, NavFlags nextFlags, uint32_t nextUid,
                                    uint32_t linkFlags) const
{
    const float spread = vkrRouteOwner < 0 ? 1.f : RouteFactor(nextUid);
    return PostureCost(length, nextFlags, linkFlags) * spread;
}

// the cost above before the route spreading: (length x posture) x spread
// rounds as length x posture x spread does
float PathPlannerWaypoint::PostureCost(float length, NavFlags nextFlags, uint32_t linkFlags)
{
    if (linkFlags & F_LNK_TELEPORT)
        return 0.f;
    float posture = 1.f;
    if (nextFlags & F_NAV_PRONE)
        posture = 3.8f;
    else if (nextFlags & F_NAV_CROUCH)
        posture = 3.2f;
    else if (nextFlags & F_NAV_SNEAK)
        posture = 2.f;
    return length * posture;
}

namespace
{
// positions beyond this keep every length and sum of lengths far from overflow
const float kModerateCoordinate = 1e12f;
// more goals and teleport entries than this make the estimate cost more than it saves
const size_t kMaxEstimateTargets = 16;
// the estimate stays this much below the straight-line distance: more than
// the rounding of its own float sums and root and of a link's length
const float kEstimateScale = 1.f - 2e-6f;
// landmarks per graph (a row of one cache line a waypoint): fewer
// leave more waypoints to examine on grids and rooms, more cost more to take
// than they save
const size_t kLandmarks = 16;
// a query uses the landmark terms that bound most at its start, no more
// than this: the rest seldom bound more elsewhere and cost a load each
const size_t kLandmarkTerms = 6;
const double kNoRoute = std::numeric_limits<double>::infinity();

// a graph's links as first link per node (one more at the end), targets
// and weights
struct Adjacency
{
    std::vector<uint32_t> first;
    std::vector<uint32_t> target;
    std::vector<float> weight;
};

// the least sums of weights from the source to each node, in double
void ShortestDistances(const Adjacency& a, uint32_t source, std::vector<double>& dist)
{
    dist.assign(a.first.size() - 1, kNoRoute);
    typedef std::pair<double, uint32_t> Entry;
    std::vector<Entry> heap;
    const auto later = [](const Entry& x, const Entry& y) { return x.first > y.first; };
    dist[source] = 0.0;
    heap.push_back(Entry(0.0, source));
    while (!heap.empty())
    {
        std::pop_heap(heap.begin(), heap.end(), later);
        const Entry top = heap.back();
        heap.pop_back();
        if (top.first > dist[top.second])
            continue; // a stale entry
        for (uint32_t l = a.first[top.second]; l < a.first[top.second + 1]; ++l)
        {
            const double d = top.first + double(a.weight[l]);
            if (d < dist[a.target[l]])
            {
                dist[a.target[l]] = d;
                heap.push_back(Entry(d, a.target[l]));
                std::push_heap(heap.begin(), heap.end(), later);
            }
        }
    }
}

// the node whose least distance is the greatest finite one
uint32_t Farthest(const std::vector<double>& nearest, uint32_t fallback)
{
    uint32_t best = fallback;
    double far = -1.0;
    for (size_t i = 0; i < nearest.size(); ++i)
        if (nearest[i] != kNoRoute && nearest[i] > far)
            far = nearest[i], best = static_cast<uint32_t>(i);
    return best;
}
} // namespace

// the copy holds what the searches read of each waypoint, in list order,
// with the links' lengths worked out as the search works them out
void PathPlannerWaypoint::RefreshGraphSummary()
{
    GraphSummary& g = m_GraphSummary;
    if (g.edits == Waypoint::GraphEdits() && g.callbackFlags == m_CallbackFlags)
        return;
    g.edits = Waypoint::GraphEdits();
    g.callbackFlags = m_CallbackFlags;
    g.usable = true;
    g.landmarksChecked = false;
    g.teleportEntries.clear();
    g.teleports.clear();
    g.nodes.clear();
    g.positions.clear();
    g.links.clear();
    g.linkFlags.clear();
    for (size_t i = 0; i < m_WaypointList.size(); ++i)
        m_WaypointList[i]->m_SearchIndex = static_cast<int>(i);
    for (const Waypoint* wp : m_WaypointList)
    {
        const Vector3f& p = wp->GetPosition();
        for (int i = 0; i < 3; ++i)
            if (!(std::fabs(p[i]) <= kModerateCoordinate))
                g.usable = false;
        SearchNode node;
        node.position = p;
        node.uid = wp->GetUID();
        node.flags = wp->GetNavigationFlags();
        node.firstLink = static_cast<uint32_t>(g.links.size());
        bool teleport = false;
        for (const Waypoint::ConnectionInfo& link : wp->GetConnections())
        {
            const Waypoint* next = link.m_Connection;
            const size_t at = static_cast<size_t>(next->m_SearchIndex);
            if (at >= m_WaypointList.size() || m_WaypointList[at] != next)
            {
                g.usable = false; // a link out of the list: leave it to the other search
                continue;
            }
            SearchLink copy;
            copy.target = static_cast<uint32_t>(at);
            const uint32_t flags = link.m_ConnectionFlags;
            const NavFlags to = next->GetNavigationFlags();
            // the length as the search works it out; the cost as LinkCost
            // gives it without route spreading
            const float length = (next->GetPosition() - wp->GetPosition()).Length();
            copy.weight = PostureCost(length, to, flags);
            copy.ruled =
                (to & (F_NAV_TEAMONLY | F_NAV_CLOSED | m_CallbackFlags)) || (flags & F_LNK_CLOSED);
            g.links.push_back(copy);
            g.linkFlags.push_back(flags);
            if (link.m_ConnectionFlags & F_LNK_TELEPORT)
            {
                if (!teleport)
                    g.teleportEntries.push_back(static_cast<uint32_t>(g.nodes.size()));
                teleport = true;
                g.teleports.push_back(
                    std::make_pair(static_cast<uint32_t>(g.teleportEntries.size() - 1),
                                   static_cast<uint32_t>(at)));
            }
        }
        node.endLink = static_cast<uint32_t>(g.links.size());
        g.nodes.push_back(node);
        g.positions.push_back(p);
    }
    BuildNearestCells();
    m_SearchStates.assign(g.nodes.size(), SearchState());
    m_TieMarks.assign(g.nodes.size(), TieMark());
    m_GoalSerials.assign(g.nodes.size(), 0);
    m_CompactCosts.assign(g.nodes.size(), std::numeric_limits<float>::infinity());
    m_CompactParents.assign(g.nodes.size(), -1);
    m_CompactReached.clear();
}

namespace
{
// the cell of a coordinate along one axis: never lower for a greater
// coordinate (each step rounds monotonically), so a node in a cell past the
// query's lies past the query on that axis
int CellOf(float v, float min, float scale, int count)
{
    const float f = (v - min) * scale;
    if (!(f > 0.f))
        return 0;
    if (f >= float(count - 1))
        return count - 1;
    return static_cast<int>(f);
}

// the least squared difference on one axis between the coordinate and a
// node of the given cell or of any cell farther from the coordinate's own
// (low: the least coordinate from that cell on, high: the greatest up to
// it), as the squared length rounds it: a float difference and square never
// exceed those of a coordinate farther off
float AxisGap(int cell, int own, int count, float v, const std::vector<float>& low,
              const std::vector<float>& high)
{
    if (cell < 0 || cell >= count)
        return std::numeric_limits<float>::infinity();
    if (cell == own)
        return 0.f;
    const float d = cell > own ? low[size_t(cell)] - v : v - high[size_t(cell)];
    return d * d;
}
} // namespace

// about two waypoints a cell over the copy's extent in x and y
void PathPlannerWaypoint::BuildNearestCells()
{
    GraphSummary& g = m_GraphSummary;
    GraphSummary::Cells& c = g.cells;
    const size_t n = g.nodes.size();
    float minX = 0.f, maxX = 0.f, minY = 0.f, maxY = 0.f;
    for (size_t i = 0; i < n; ++i)
    {
        const Vector3f& p = g.nodes[i].position;
        minX = i ? std::min(minX, p.X()) : p.X(), maxX = i ? std::max(maxX, p.X()) : p.X();
        minY = i ? std::min(minY, p.Y()) : p.Y(), maxY = i ? std::max(maxY, p.Y()) : p.Y();
    }
    c.minX = minX, c.minY = minY;
    c.columns = c.rows = 1;
    c.scaleX = c.scaleY = 0.f;
    const double spanX = double(maxX) - minX, spanY = double(maxY) - minY;
    const double cells = std::max(1.0, double(n) / 2.0);
    const double side = spanX > 0.0 && spanY > 0.0 ? std::sqrt(spanX * spanY / cells)
                                                   : std::max(spanX, spanY) / cells;
    if (g.usable && side > 0.0)
    {
        c.columns = static_cast<int>(std::min(spanX / side + 1.0, 2.0 * cells + 1.0));
        c.rows = static_cast<int>(std::min(spanY / side + 1.0, 2.0 * cells + 1.0));
        if (spanX > 0.0)
            c.scaleX = float(double(c.columns) / spanX);
        if (spanY > 0.0)
            c.scaleY = float(double(c.rows) / spanY);
    }
    const size_t count = size_t(c.columns) * size_t(c.rows);
    std::vector<uint32_t> cellOf(n);
    c.start.assign(count + 1, 0);
    const float inf = std::numeric_limits<float>::infinity();
    c.columnLow.assign(size_t(c.columns), inf);
    c.columnHigh.assign(size_t(c.columns), -inf);
    c.rowLow.assign(size_t(c.rows), inf);
    c.rowHigh.assign(size_t(c.rows), -inf);
    for (size_t i = 0; i < n; ++i)
    {
        const Vector3f& p = g.nodes[i].position;
        const int col = CellOf(p.X(), c.minX, c.scaleX, c.columns);
        const int row = CellOf(p.Y(), c.minY, c.scaleY, c.rows);
        cellOf[i] = static_cast<uint32_t>(row * c.columns + col);
        ++c.start[cellOf[i] + 1];
        c.columnLow[size_t(col)] = std::min(c.columnLow[size_t(col)], p.X());
        c.columnHigh[size_t(col)] = std::max(c.columnHigh[size_t(col)], p.X());
        c.rowLow[size_t(row)] = std::min(c.rowLow[size_t(row)], p.Y());
        c.rowHigh[size_t(row)] = std::max(c.rowHigh[size_t(row)], p.Y());
    }
    for (size_t k = 1; k < c.columnHigh.size(); ++k)
        c.columnHigh[k] = std::max(c.columnHigh[k], c.columnHigh[k - 1]);
    for (size_t k = c.columnLow.size() - 1; k-- > 0;)
        c.columnLow[k] = std::min(c.columnLow[k], c.columnLow[k + 1]);
    for (size_t k = 1; k < c.rowHigh.size(); ++k)
        c.rowHigh[k] = std::max(c.rowHigh[k], c.rowHigh[k - 1]);
    for (size_t k = c.rowLow.size() - 1; k-- > 0;)
        c.rowLow[k] = std::min(c.rowLow[k], c.rowLow[k + 1]);
    for (size_t k = 0; k < count; ++k)
        c.start[k + 1] += c.start[k];
    c.nodes.resize(n);
    std::vector<uint32_t> fill(c.start.begin(), c.start.end() - 1);
    for (size_t i = 0; i < n; ++i)
        c.nodes[fill[cellOf[i]]++] = static_cast<uint32_t>(i);
}

// the waypoint as a candidate of the nearest-waypoint rule: kept when nearer,
// or as near and earlier in list order
inline bool PathPlannerWaypoint::NearestCandidate(size_t i, const Vector3f& pos, NavFlags team,
                                                  size_t& best, float& bestSq) const
{
    const std::vector<SearchNode>& nodes = m_GraphSummary.nodes;
    const SearchNode& node = nodes[i];
    if ((node.flags & F_NAV_CLOSED) || node.firstLink == node.endLink)
        return false;
    if ((node.flags & F_NAV_TEAMONLY) && team != 0 && (node.flags & team) == 0)
        return false;
    const float d = (node.position - pos).SquaredLength();
    if (d < bestSq || (d == bestSq && best < nodes.size() && i < best))
    {
        bestSq = d;
        best = i;
        return true;
    }
    return false;
}

// the nearest-waypoint rule of the searches (SKIP_NO_CONNECTIONS), run on
// the copy of the graph while it is usable: cell rings outwards from the
// position's cell, until a ring's least possible squared distance (on x or
// on y alone) passes the best one; a cell that cannot hold one as near is
// skipped. A squared length is at least each of its rounded terms.
Waypoint* PathPlannerWaypoint::NearestForSearch(const Vector3f& pos, NavFlags team)
{
    RefreshGraphSummary();
    if (!m_GraphSummary.usable)
        return _GetClosestWaypoint(pos, team, SKIP_NO_CONNECTIONS);
    const std::vector<SearchNode>& nodes = m_GraphSummary.nodes;
    const GraphSummary::Cells& c = m_GraphSummary.cells;
    size_t best = nodes.size();
    float bestSq = std::numeric_limits<float>::max();
    bool moderate = true;
    for (int i = 0; i < 3; ++i)
        moderate = moderate && std::fabs(pos[i]) <= kModerateCoordinate;
    if (!moderate) // every waypoint, by the same rule
    {
        for (size_t i = 0; i < nodes.size(); ++i)
            NearestCandidate(i, pos, team, best, bestSq);
        return best < nodes.size() ? m_WaypointList[best] : nullptr;
    }
    const int col = CellOf(pos.X(), c.minX, c.scaleX, c.columns);
    const int row = CellOf(pos.Y(), c.minY, c.scaleY, c.rows);
    const auto gapX = [&](int at)
    { return AxisGap(at, col, c.columns, pos.X(), c.columnLow, c.columnHigh); };
    const auto gapY = [&](int at)
    { return AxisGap(at, row, c.rows, pos.Y(), c.rowLow, c.rowHigh); };
    const auto visit = [&](int x, int y)
    {
        if (x < 0 || x >= c.columns || y < 0 || y >= c.rows || gapX(x) > bestSq || gapY(y) > bestSq)
            return;
        const size_t cell = size_t(y) * size_t(c.columns) + size_t(x);
        for (uint32_t k = c.start[cell]; k < c.start[cell + 1]; ++k)
            NearestCandidate(c.nodes[k], pos, team, best, bestSq);
    };
    for (int r = 0;; ++r)
    {
        const float least = std::min(std::min(gapX(col - r), gapX(col + r)),
                                     std::min(gapY(row - r), gapY(row + r)));
        if (least > bestSq)
            break; // every ring from here on is farther
        if (r == 0)
        {
            visit(col, row);
            continue;
        }
        for (int x = std::max(col - r, 0); x <= std::min(col + r, c.columns - 1); ++x)
            visit(x, row - r), visit(x, row + r);
        for (int y = std::max(row - r + 1, 0); y <= std::min(row + r - 1, c.rows - 1); ++y)
            visit(col - r, y), visit(col + r, y);
    }
    return best < nodes.size() ? m_WaypointList[best] : nullptr;
}

// the straight-line distance to the nearest goal
inline float PathPlannerWaypoint::GoalDistance(const Vector3f& pos) const
{
    float best = std::numeric_limits<float>::max();
    for (const Vector3f& t : m_EstimateGoals)
        best = std::min(best, (pos - t).SquaredLength());
    return std::sqrt(best);
}

// where asked, the float next below a positive one (infinity: the greatest
// float), as std::nextafter towards 0 gives it, else the float itself; by its
// bits, without a call or a branch: a positive float's bits count up with
// its value, and which way a conversion rounded has no pattern to predict
float PathPlannerWaypoint::NextFloatDownIf(float f, bool down)
{
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    bits -= uint32_t(down);
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

namespace
{
// the float at or below a distance (never negative; past the floats'
// range: infinity for no route, else the greatest float)
float FloatBelow(double d)
{
    if (d == kNoRoute)
        return std::numeric_limits<float>::infinity();
    if (d > double(std::numeric_limits<float>::max()))
        return std::numeric_limits<float>::max();
    const float f = static_cast<float>(d);
    return PathPlannerWaypoint::NextFloatDownIf(f, double(f) > d);
}
} // namespace

// a lower bound of the cost from the position to the nearest goal: the
// straight-line distance to the nearest goal, or to a teleport entry plus
// that entry's bound (a route reaches a goal straight or through its first
// teleport); taken short by more than its own rounding and that of a link's
// length. Each term grows by at most the distance moved, and an entry's
// bound is at most the estimate at each of its targets, so the estimate
// never drops by more than a link costs.
inline float PathPlannerWaypoint::EstimateToGoal(size_t node) const
{
    const Vector3f& pos = m_GraphSummary.positions[node];
    float best = GoalDistance(pos);
    for (const EntryBound& e : m_EntryBounds)
        if (e.toGoal < best)
            best = std::min(best, std::sqrt((pos - e.position).SquaredLength()) + e.toGoal);
    best *= kEstimateScale;
    if (m_FromTerms.empty() && m_ToTerms.empty())
        return best;
    // the landmarks' bounds, on the table in whole steps: the waypoint's
    // distance from a landmark taken no shorter, its distance to one no
    // longer, so that each term stays at or below its term on the exact
    // table, a lower bound of the cost to the goal (plus the double rounding
    // the search's bound allows for; a waypoint with no route to a landmark
    // the goal reaches has none to the goal: any bound holds). Along a link a
    // term may then drop by a step more than the link costs; the search needs
    // no allowance for that: it stops on the goal's cost, which bounds the
    // key of every waypoint on a cheapest route to it, and it examines again
    // a waypoint it took off too early. Taken to the float at or below it.
    const LandmarkTable& table = m_Landmarks;
    const uint16_t* d = &table.steps[table.base + node * table.count * 2];
    double bound = 0.0;
    for (const LandmarkTerm& t : m_FromTerms)
        bound = std::max(bound, t.goal - double(d[t.offset]) * table.step);
    for (const LandmarkTerm& t : m_ToTerms)
        bound = std::max(bound, double(d[t.offset]) * table.step - t.goal);
    return std::max(best, FloatBelow(bound));
}

namespace
{
// the table of the distances (from a landmark then to it, in pairs) in whole
// steps of a power of two, so that a step count times the step is exact:
// from a landmark rounded up, to it rounded down, the last count for no
// route; a waypoint's row of 16 landmarks is one cache line. The step is
// the least power of two that counts the longest distance below the last.
void StepLandmarks(const std::vector<double>& distances, double longest,
                   std::vector<uint16_t>& steps, size_t& base, double& step)
{
    const uint16_t none = std::numeric_limits<uint16_t>::max();
    int exponent = 0;
    std::frexp(longest / double(none - 1), &exponent);
    step = std::ldexp(1.0, exponent);
    const size_t line = 64 / sizeof(uint16_t);
    steps.assign(distances.size() + line, none);
    const uintptr_t at = reinterpret_cast<uintptr_t>(steps.data()) / sizeof(uint16_t);
    base = (line - at % line) % line;
    for (size_t i = 0; i < distances.size(); ++i)
    {
        if (distances[i] == kNoRoute)
            continue;
        const double count = distances[i] / step;
        steps[base + i] = static_cast<uint16_t>(i % 2 == 0 ? std::ceil(count) : std::floor(count));
    }
}
} // namespace

// the landmark table for the copy as it is: kept while the links and their
// weights stay the same (closing a link or a waypoint changes neither).
// Landmarks are chosen farthest first: each the waypoint farthest from the
// nearest landmark before it, among those they reach.
void PathPlannerWaypoint::RefreshLandmarks()
{
    GraphSummary& g = m_GraphSummary;
    if (g.landmarksChecked)
        return;
    g.landmarksChecked = true;
    LandmarkTable& t = m_Landmarks;
    const size_t n = g.nodes.size();
    Adjacency forward;
    forward.first.reserve(n + 1);
    for (const SearchNode& node : g.nodes)
        forward.first.push_back(node.firstLink);
    forward.first.push_back(static_cast<uint32_t>(g.links.size()));
    forward.target.reserve(g.links.size());
    forward.weight.reserve(g.links.size());
    for (const SearchLink& link : g.links)
    {
        forward.target.push_back(link.target);
        forward.weight.push_back(link.weight);
    }
    if (t.first == forward.first && t.target == forward.target && t.weight == forward.weight)
        return;
    t.first = forward.first;
    t.target = forward.target;
    t.weight = forward.weight;
    t.count = 0;
    t.distances.clear();
    t.steps.clear();
    t.longest = 0.0;
    size_t seed = 0;
    while (seed < n && g.nodes[seed].firstLink == g.nodes[seed].endLink)
        ++seed;
    if (seed == n)
        return;
    // the links turned round, for the distances to a landmark
    Adjacency backward;
    backward.first.assign(n + 1, 0);
    for (uint32_t target : forward.target)
        ++backward.first[target + 1];
    for (size_t i = 0; i < n; ++i)
        backward.first[i + 1] += backward.first[i];
    backward.target.resize(forward.target.size());
    backward.weight.resize(forward.weight.size());
    std::vector<uint32_t> fill(backward.first.begin(), backward.first.end() - 1);
    for (uint32_t from = 0; from < n; ++from)
        for (uint32_t l = forward.first[from]; l < forward.first[from + 1]; ++l)
        {
            const uint32_t at = fill[forward.target[l]]++;
            backward.target[at] = from;
            backward.weight[at] = forward.weight[l];
        }

    t.count = kLandmarks;
    t.distances.assign(n * t.count * 2, kNoRoute);
    std::vector<double> dist, nearest;
    ShortestDistances(forward, static_cast<uint32_t>(seed), dist);
    uint32_t landmark = Farthest(dist, static_cast<uint32_t>(seed));
    nearest.assign(n, kNoRoute);
    for (size_t l = 0; l < t.count; ++l)
    {
        for (int way = 0; way < 2; ++way)
        {
            ShortestDistances(way == 0 ? forward : backward, landmark, dist);
            for (size_t i = 0; i < n; ++i)
            {
                t.distances[(i * t.count + l) * 2 + size_t(way)] = dist[i];
                if (dist[i] != kNoRoute)
                    t.longest = std::max(t.longest, dist[i]);
                if (way == 0)
                    nearest[i] = std::min(nearest[i], dist[i]);
            }
        }
        landmark = Farthest(nearest, landmark);
    }
    StepLandmarks(t.distances, t.longest, t.steps, t.base, t.step);
}

// what the landmark terms' double sums and differences may round by along a
// route, all links together: far more than they can
double PathPlannerWaypoint::LandmarkSlack() const
{
    const double hops = double(m_GraphSummary.nodes.size()) + 8.0;
    return hops * m_Landmarks.longest * std::ldexp(1.0, -46);
}

// the landmark terms of a query with one goal: a term whose goal side has no
// route is left out (it would bound nothing), as is one that bounds nothing
// at the start
void PathPlannerWaypoint::ChooseLandmarkTerms(size_t start)
{
    m_FromTerms.clear();
    m_ToTerms.clear();
    // with several goals a term could bound only the cost to the nearest of
    // them all: too weak to pay for its loads
    if (m_SearchGoals.size() != 1)
        return;
    RefreshLandmarks();
    const LandmarkTable& t = m_Landmarks;
    // distances so long that their double rounding would need more room
    // than the search's bound leaves past the goal's cost: none
    if (t.count == 0 || LandmarkSlack() > 1.0)
        return;
    const double* at = &t.distances[start * t.count * 2];
    const double* goal = &t.distances[size_t(m_SearchGoals.front()->m_SearchIndex) * t.count * 2];
    // each term with what it bounds at the start
    std::vector<std::pair<double, LandmarkTerm>>& terms = m_TermChoice;
    terms.clear();
    for (size_t l = 0; l < t.count; ++l)
    {
        if (goal[l * 2] != kNoRoute && goal[l * 2] - at[l * 2] > 0.0)
            terms.push_back(
                std::make_pair(goal[l * 2] - at[l * 2], LandmarkTerm{l * 2, goal[l * 2]}));
        if (goal[l * 2 + 1] != kNoRoute && at[l * 2 + 1] - goal[l * 2 + 1] > 0.0)
            terms.push_back(std::make_pair(at[l * 2 + 1] - goal[l * 2 + 1],
                                           LandmarkTerm{l * 2 + 1, goal[l * 2 + 1]}));
    }
    // the strongest few there, in a fixed order on equal bounds
    std::stable_sort(terms.begin(), terms.end(),
                     [](const std::pair<double, LandmarkTerm>& a,
                        const std::pair<double, LandmarkTerm>& b) { return a.first > b.first; });
    if (terms.size() > kLandmarkTerms)
        terms.resize(kLandmarkTerms);
    for (const std::pair<double, LandmarkTerm>& term : terms)
        (term.second.offset % 2 ? m_ToTerms : m_FromTerms).push_back(term.second);
}

// each teleport entry's bound: the least over its targets of the estimate
// there (unscaled), worked out as EstimateToGoal works it out, relaxed until
// no bound falls; the sums only grow along a route, so a pass per entry is
// enough
void PathPlannerWaypoint::BoundTeleportEntries()
{
    const GraphSummary& g = m_GraphSummary;
    m_EntryBounds.clear();
    for (uint32_t entry : g.teleportEntries)
        m_EntryBounds.push_back(
            EntryBound{g.nodes[entry].position, std::numeric_limits<float>::max()});
    for (const std::pair<uint32_t, uint32_t>& t : g.teleports)
    {
        float& bound = m_EntryBounds[t.first].toGoal;
        bound = std::min(bound, GoalDistance(g.nodes[t.second].position));
    }
    for (size_t pass = 0; pass <= m_EntryBounds.size(); ++pass)
    {
        bool fell = false;
        for (const std::pair<uint32_t, uint32_t>& t : g.teleports)
        {
            const Vector3f& at = g.nodes[t.second].position;
            float& bound = m_EntryBounds[t.first].toGoal;
            for (const EntryBound& e : m_EntryBounds)
            {
                const float via = std::sqrt((at - e.position).SquaredLength()) + e.toGoal;
                if (via < bound)
                {
                    bound = via;
                    fell = true;
                }
            }
        }
        if (!fell)
            return;
    }
    // not settled (the sums cannot keep falling): the bare distance to an
    // entry is a bound too
    for (EntryBound& e : m_EntryBounds)
        e.toGoal = 0.f;
}

// the link rules on the copy: only a link marked as one the rules may
// refuse is asked about
inline bool PathPlannerWaypoint::LinkAllowed(uint32_t l, NavFlags team, INavClientBridge& bot,
                                             int current) const
{
    const GraphSummary& g = m_GraphSummary;
    const SearchLink& link = g.links[l];
    return !link.ruled || LinkPasses(g.nodes[link.target].flags, g.linkFlags[l], team, bot,
                                     m_WaypointList[size_t(current)], m_WaypointList[link.target]);
}

// LinkCost on the copy: the stored cost times the route factor, which is 1
// (and leaves the cost as it is) without a route owner
inline float PathPlannerWaypoint::SpreadCost(const SearchLink& link) const
{
    if (vkrRouteOwner < 0)
        return link.weight;
    return link.weight * RouteFactor(m_GraphSummary.nodes[link.target].uid);
}

void PathPlannerWaypoint::EstimateHeapUp(size_t slot, const EstimateEntry& entry)
{
    while (slot > 0)
    {
        const size_t parent = (slot - 1) / 4;
        if (!(entry.key < m_EstimateOpen[parent].key))
            break;
        m_EstimateOpen[slot] = m_EstimateOpen[parent];
        m_SearchStates[size_t(m_EstimateOpen[slot].node)].slot = static_cast<int>(slot);
        slot = parent;
    }
    m_EstimateOpen[slot] = entry;
    m_SearchStates[size_t(entry.node)].slot = static_cast<int>(slot);
}

void PathPlannerWaypoint::EstimateHeapPush(const EstimateEntry& entry)
{
    // a blank slot: the entry is written once, where it comes to rest
    m_EstimateOpen.emplace_back();
    EstimateHeapUp(m_EstimateOpen.size() - 1, entry);
}

int PathPlannerWaypoint::EstimateHeapPop()
{
    const int top = m_EstimateOpen.front().node;
    m_SearchStates[size_t(top)].slot = -1;
    const EstimateEntry last = m_EstimateOpen.back();
    m_EstimateOpen.pop_back();
    const size_t size = m_EstimateOpen.size();
    if (size == 0)
        return top;
    size_t hole = 0;
    for (;;)
    {
        const size_t first = 4 * hole + 1;
        if (first >= size)
            break;
        size_t child = first;
        if (first + 4 <= size)
        {
            // the first least of four as two pairs, without a branch
            const EstimateEntry* c = &m_EstimateOpen[first];
            const size_t low = c[1].key < c[0].key ? 1 : 0;
            const size_t high = c[3].key < c[2].key ? 3 : 2;
            child = first + (c[high].key < c[low].key ? high : low);
        }
        else
            for (size_t c = first + 1; c < size; ++c)
                if (m_EstimateOpen[c].key < m_EstimateOpen[child].key)
                    child = c;
        if (!(m_EstimateOpen[child].key < last.key))
            break;
        m_EstimateOpen[hole] = m_EstimateOpen[child];
        m_SearchStates[size_t(m_EstimateOpen[hole].node)].slot = static_cast<int>(hole);
        hole = child;
    }
    m_EstimateOpen[hole] = last;
    m_SearchStates[size_t(last.node)].slot = static_cast<int>(hole);
    return top;
}

// of up to 64 links from the one given, those the goal-directed search must
// look at: a link it may refuse, or one that reaches its target first or at
// no more than its cost; found without a branch. Within a step a target's
// cost only falls, so a link left out here would be skipped there too.
inline uint64_t PathPlannerWaypoint::GoalDirectedCandidates(uint32_t base, uint32_t end,
                                                            float currentCost, int serial) const
{
    const GraphSummary& g = m_GraphSummary;
    const uint32_t count = std::min<uint32_t>(64, end - base);
    uint64_t candidates = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        const SearchLink& link = g.links[base + i];
        const SearchState& next = m_SearchStates[link.target];
        const float cost = currentCost + SpreadCost(link);
        candidates |= uint64_t(link.ruled | (next.serial != serial) | (cost <= next.cost)) << i;
    }
    return candidates;
}

// one link of a step of the goal-directed search, from the waypoint taken off
// its heap at the cost given
inline void PathPlannerWaypoint::ExamineGoalDirectedLink(uint32_t l, int current, float currentCost,
                                                         int serial, NavFlags team,
                                                         INavClientBridge& bot)
{
    const GraphSummary& g = m_GraphSummary;
    const SearchLink& link = g.links[l];
    SearchState& next = m_SearchStates[link.target];
    const bool seen = next.serial == serial;
    // a waypoint reached already for less leads nowhere (the other
    // search skips on an equal cost too; here that could hide a tie).
    // The veto is asked only past that skip; for a link it is not
    // asked about, the skip is the test on the sum, a link adding
    // nothing negative
    if (link.ruled && ((seen && next.cost < currentCost) || !LinkAllowed(l, team, bot, current)))
        return;
    const float cost = currentCost + SpreadCost(link);
    if (seen & (cost > next.cost))
        return;
    if (!seen)
    {
        // queued once the links are done: the estimates' table
        // reads of the step go out together
        next.parent = current;
        next.cost = cost;
        next.serial = serial;
        next.slot = kSlotPending;
        m_FreshTargets.push_back(static_cast<int>(link.target));
    }
    else if (cost < next.cost)
    {
        next.parent = current;
        next.cost = cost;
        // one first reached in this step is queued at its end, at
        // its cost then
        if (next.slot >= 0)
        {
            EstimateEntry entry = m_EstimateOpen[size_t(next.slot)];
            entry.key = double(cost) + entry.estimate;
            EstimateHeapUp(static_cast<size_t>(next.slot), entry);
        }
        else if (next.slot != kSlotPending) // examined too early: again
        {
            const float estimate = EstimateToGoal(link.target);
            EstimateHeapPush(
                EstimateEntry{double(cost) + estimate, static_cast<int>(link.target), estimate});
        }
    }
    else if (next.parent != current) // the same cost
    {
        // the other search keeps the first of these it takes off its
        // heap: the cheaper one; of two that cost the same, the heap's
        // order chooses
        const float parentCost =
            next.parent >= 0 ? m_SearchStates[size_t(next.parent)].cost : currentCost;
        if (currentCost < parentCost)
            next.parent = current;
        else if (currentCost == parentCost)
            m_TieMarks[link.target] = TieMark{serial, next.parent, cost};
    }
}

// a step of the goal-directed search: the links of the waypoint taken off its
// heap, those it must look at in link order, then the waypoints they reached
// first queued with their estimates
inline void PathPlannerWaypoint::ExpandGoalDirected(int current, float currentCost, int serial,
                                                    NavFlags team, INavClientBridge& bot)
{
    const SearchNode& from = m_GraphSummary.nodes[size_t(current)];
    for (uint32_t base = from.firstLink; base < from.endLink; base += 64)
    {
        const uint64_t candidates = GoalDirectedCandidates(base, from.endLink, currentCost, serial);
        for (uint64_t left = candidates; left != 0; left &= left - 1)
            ExamineGoalDirectedLink(base + uint32_t(__builtin_ctzll(left)), current, currentCost,
                                    serial, team, bot);
    }
    for (const int fresh : m_FreshTargets)
    {
        const float estimate = EstimateToGoal(size_t(fresh));
        EstimateHeapPush(
            EstimateEntry{double(m_SearchStates[size_t(fresh)].cost) + estimate, fresh, estimate});
    }
    m_FreshTargets.clear();
}

// The search above, led by an estimate of the cost left to a goal (A*) and
// run on the planner's compact copy of the graph, so that it examines the
// waypoints towards the goals first and far fewer of them. Its answer is
// taken only where it must be the uniform-cost search's own. Where only the
// heap's order could choose a waypoint's parent on the route, the route from
// the goal down to the tied waypoint nearest it stands and the uniform-cost
// search runs until it gives that waypoint its cost found here. Otherwise (two goals
// at one cost, sums out of range) it returns false, having changed nothing
// the caller reads, and the uniform-cost search runs in full.
//
// The estimate never drops by more than what a link costs (see
// EstimateToGoal: a link costs at least its length and at least its weight
// in the landmark table, a teleport nothing, and its entry's bound is at most
// the estimate at its target), so every waypoint whose cost plus estimate
// stays below the smallest key left open was examined at its exact cost, the
// cost the uniform-cost search gives it: both take the cheapest over the same links
// with the same float sums, and neither leaves a goal. The search runs on
// until the smallest open key passes the cheapest goal's cost by more than
// the rounding of the float sums along a route can account for. Then the
// uniform-cost search reaches the same goal first when no other goal has
// exactly its cost, and gives each waypoint on the route the same parent
// when no second waypoint reaches it at exactly its cost: among such ties
// only the heap's order would choose.
bool PathPlannerWaypoint::_RunGoalDirected(NavFlags team)
{
    if (m_OpenList.size() != 1 || m_SearchGoals.empty() ||
        m_WaypointList.size() < m_GoalDirectedMinimum)
        return false;
    RefreshGraphSummary();
    const GraphSummary& g = m_GraphSummary;
    if (!g.usable || m_SearchGoals.size() + g.teleportEntries.size() > kMaxEstimateTargets)
        return false;
    const int start = m_OpenList.front()->m_SearchIndex;
    const int serial = ++m_SearchSerial;
    m_EstimateGoals.clear();
    for (const Waypoint* goal : m_SearchGoals)
    {
        m_EstimateGoals.push_back(goal->GetPosition());
        m_GoalSerials[size_t(goal->m_SearchIndex)] = serial;
    }
    BoundTeleportEntries();
    ChooseLandmarkTerms(size_t(start));

    m_EstimateOpen.clear();
    SearchState& first = m_SearchStates[size_t(start)];
    first.parent = -1;
    first.cost = 0.f;
    first.serial = serial;
    const float startEstimate = EstimateToGoal(size_t(start));
    EstimateHeapPush(EstimateEntry{startEstimate, start, startEstimate});

    // each float sum along a route may round by half a unit in the last place
    // of a cost no larger than the goal's, and a route has fewer links than
    // the graph has waypoints; the estimates' own rounding is smaller than
    // the eight spare links, and the landmarks' double sums and differences
    // round by far less than the last term allows per link
    const double hops = double(g.nodes.size()) + 8.0;
    const double landmarkSlack = m_FromTerms.empty() && m_ToTerms.empty() ? 0.0 : LandmarkSlack();
    double bound = std::numeric_limits<double>::infinity();
    bool startIsGoal = false;
    int open = 0, closed = 0;
    INavClientBridge& bot = NavBot();
    while (!m_EstimateOpen.empty() && m_EstimateOpen.front().key <= bound)
    {
        const int current = EstimateHeapPop();
        ++closed;
        const float currentCost = m_SearchStates[size_t(current)].cost;
        if (m_GoalSerials[size_t(current)] == serial)
        {
            // the uniform-cost search takes its start before anything else
            if (current == start)
            {
                startIsGoal = true;
                break;
            }
            const double cost = currentCost;
            bound = std::min(bound, cost + 2.0 * hops * (cost + 1.0) * std::ldexp(1.0, -23) +
                                        landmarkSlack);
            continue; // a goal ends the other search: it leads nowhere
        }
        ExpandGoalDirected(current, currentCost, serial, team, bot);
        open = std::max(open, static_cast<int>(m_EstimateOpen.size()));
    }
    // the waypoints left queued keep a slot: the next search gives every
    // waypoint a new slot when it first reaches it
    int best = startIsGoal ? start : -1;
    int tiedAt = -1; // the tied waypoint of the route nearest the goal
    if (!startIsGoal)
    {
        for (const Waypoint* goal : m_SearchGoals)
        {
            const SearchState& state = m_SearchStates[size_t(goal->m_SearchIndex)];
            if (state.serial == serial &&
                (best < 0 || state.cost < m_SearchStates[size_t(best)].cost))
                best = goal->m_SearchIndex;
        }
        if (best < 0)
        {
            // every waypoint the other search could reach was examined: no goal
            ++m_BadPathQueries;
            m_OpenCount = open;
            m_ClosedCount = closed;
            SetPlannerFlag(WAYPOINT_ISDONE, true);
            return true;
        }
        const float bestCost = m_SearchStates[size_t(best)].cost;
        if (!std::isfinite(bestCost))
            return false;
        for (const Waypoint* goal : m_SearchGoals)
        {
            const SearchState& state = m_SearchStates[size_t(goal->m_SearchIndex)];
            if (goal->m_SearchIndex != best && state.serial == serial && state.cost == bestCost)
                return false;
        }
        size_t steps = 0;
        for (int at = best; at != start; at = m_SearchStates[size_t(at)].parent)
        {
            if (at < 0 || ++steps > g.nodes.size())
                return false;
            const SearchState& state = m_SearchStates[size_t(at)];
            const TieMark& tie = m_TieMarks[size_t(at)];
            if (tie.serial == serial && tie.cost == state.cost && tie.parent == state.parent)
            {
                tiedAt = at;
                break;
            }
        }
    }
    m_GoalIndex = static_cast<uint32_t>(m_WaypointList[size_t(best)]->m_GoalIndex);
    m_Solution.clear();
    AppendRoute(best, tiedAt);
    // the route from the tie back to the start is the one the uniform-cost
    // search has when it takes the tied waypoint off its heap
    if (tiedAt >= 0)
        return _RunCompactDijkstra(team, tiedAt, m_SearchStates[size_t(tiedAt)].cost);
    FinishFound(open, closed);
    return true;
}

// appends a waypoint of the route with its cost and parent (none: -1)
void PathPlannerWaypoint::AppendRouteWaypoint(int at, float cost, int parent)
{
    Waypoint* wp = m_WaypointList[size_t(at)];
    wp->m_FinalCost = cost;
    wp->m_Parent = parent >= 0 ? m_WaypointList[size_t(parent)] : nullptr;
    m_Solution.push_back(wp);
}

// appends the waypoints from the one given, parent after parent, up to the
// start or the end given, with their costs and parents of the goal-directed
// search
void PathPlannerWaypoint::AppendRoute(int from, int end)
{
    for (int at = from; at >= 0 && at != end; at = m_SearchStates[size_t(at)].parent)
        AppendRouteWaypoint(at, m_SearchStates[size_t(at)].cost, m_SearchStates[size_t(at)].parent);
}

void PathPlannerWaypoint::FinishFound(int open, int closed)
{
    SetPlannerFlag(NAV_FOUNDGOAL, true);
    ++m_GoodPathQueries;
    m_OpenCount = open;
    m_ClosedCount = closed;
    SetPlannerFlag(WAYPOINT_ISDONE, true);
}

// The heap of the uniform-cost search on the copy keeps no waypoint's slot:
// a cost falls for a few waypoints in a hundred, and finding it then costs
// less than writing every slot at every move. One the scan does not find was
// taken off already and is queued again.
inline void PathPlannerWaypoint::CompactHeapUp(size_t slot, float cost, int node)
{
    CompactEntry* heap = m_CompactOpen.data();
    while (slot > 0)
    {
        const size_t parent = (slot - 1) / 2;
        if (!(cost < heap[parent].cost))
            break;
        heap[slot] = heap[parent];
        slot = parent;
    }
    heap[slot] = CompactEntry{cost, node};
}

inline void PathPlannerWaypoint::CompactHeapPush(float cost, int node)
{
    // a blank slot: the entry is written once, where it comes to rest
    if (m_CompactCount == m_CompactOpen.size())
        m_CompactOpen.resize(std::max<size_t>(64, 2 * m_CompactOpen.size()));
    CompactHeapUp(m_CompactCount++, cost, node);
}

// a reached waypoint's cost fell: it moves up from where it is, found by a
// scan of the heap as the waypoint heap finds it
inline void PathPlannerWaypoint::CompactHeapLower(float cost, int node)
{
    const size_t size = m_CompactCount;
    size_t slot = 0;
    while (slot < size && m_CompactOpen[slot].node != node)
        ++slot;
    if (slot < size)
        CompactHeapUp(slot, cost, node);
    else
        CompactHeapPush(cost, node); // taken off already: queued again
}

// the heap rules of the waypoint heap above, move for move
inline int PathPlannerWaypoint::CompactHeapPop()
{
    CompactEntry* heap = m_CompactOpen.data();
    const int top = heap[0].node;
    const size_t size = m_CompactCount--;
    size_t hole = 0;
    // two levels a step while the four grandchildren are all there: children
    // and grandchildren are loaded together and the pick is arithmetic, so a
    // step waits for one round of loads, not two
    while (4 * hole + 6 < size)
    {
        const size_t left = 2 * hole + 1;
        const size_t grand = 2 * left + 1;
        const size_t right = size_t(heap[left + 1].cost < heap[left].cost);
        const size_t underLeft = size_t(heap[grand + 1].cost < heap[grand].cost);
        const size_t underRight = size_t(heap[grand + 3].cost < heap[grand + 2].cost);
        const size_t child = left + right;
        const size_t grandchild =
            grand + 2 * right + (underLeft ^ ((underLeft ^ underRight) & (0 - right)));
        heap[hole] = heap[child];
        heap[child] = heap[grandchild];
        hole = grandchild;
    }
    for (;;)
    {
        const size_t left = 2 * hole + 1;
        if (left >= size)
            break;
        const size_t child =
            left + size_t(left + 1 < size && heap[left + 1].cost < heap[left].cost);
        heap[hole] = heap[child];
        hole = child;
    }
    const CompactEntry last = heap[size - 1];
    if (hole != size - 1)
        CompactHeapUp(hole, last.cost, last.node);
    return top;
}

// One link of a step of the uniform-cost search on the copy; true when it
// gives the waypoint to stop at its cost. The rules skip a link to a waypoint
// already as cheap before anything else and ask about a link only past that
// skip; a link adds nothing negative, so for a link not asked about that skip
// is also the test for a lower cost. On a small graph the branch predictor
// learns which links lead back and the early skip saves the sum.
template <typename SkipFirst>
inline bool PathPlannerWaypoint::RelaxCompactLink(SkipFirst, uint32_t l, int current,
                                                  float currentCost, bool spread, NavFlags team,
                                                  INavClientBridge& bot, int& open)
{
    const SearchLink& link = m_GraphSummary.links[l];
    // infinite where the search has not reached it: the sums stay finite on
    // a usable copy
    float& nextCost = m_CompactCosts[link.target];
    const float before = nextCost;
    if constexpr (SkipFirst::value)
    {
        if (before <= currentCost || !LinkAllowed(l, team, bot, current))
            return false;
    }
    else if (link.ruled && (before <= currentCost || !LinkAllowed(l, team, bot, current)))
        return false;
    const float cost = currentCost + (spread ? SpreadCost(link) : link.weight);
    if (!(cost < before))
        return false;
    nextCost = cost;
    m_CompactParents[link.target] = current;
    if (before == std::numeric_limits<float>::infinity())
    {
        if constexpr (!SkipFirst::value)
            m_CompactReached.push_back(static_cast<int>(link.target));
        CompactHeapPush(cost, static_cast<int>(link.target));
        open = std::max(open, static_cast<int>(m_CompactCount));
    }
    else // queued, or expanded already and then queued again at the lower cost
        CompactHeapLower(cost, static_cast<int>(link.target));
    return static_cast<int>(link.target) == m_CompactStopAt && cost == m_CompactStopCost;
}

// One step of the uniform-cost search on the copy: the links of the waypoint
// just taken off the heap, in link order; true when one gives the waypoint to
// stop at its cost. On a large graph whether a link lowers a cost has no
// pattern the branch predictor learns: the links that may are found first
// without a branch (only stores of the links before can change a test, and
// only to fail it), and only those are looked at.
template <typename SkipFirst>
inline bool PathPlannerWaypoint::RelaxCompact(SkipFirst, const SearchNode& from, int current,
                                              NavFlags team, INavClientBridge& bot, int& open)
{
    const GraphSummary& g = m_GraphSummary;
    const float* const costs = m_CompactCosts.data();
    const float currentCost = costs[current];
    const bool spread = vkrRouteOwner >= 0; // read once: the stores below could be it
    if constexpr (SkipFirst::value)
    {
        for (uint32_t l = from.firstLink; l < from.endLink; ++l)
            if (RelaxCompactLink(SkipFirst(), l, current, currentCost, spread, team, bot, open))
                return true;
        return false;
    }
    for (uint32_t base = from.firstLink; base < from.endLink; base += 64)
    {
        const uint32_t count = std::min<uint32_t>(64, from.endLink - base);
        uint64_t candidates = 0;
        for (uint32_t i = 0; i < count; ++i)
        {
            const SearchLink& link = g.links[base + i];
            const float cost = currentCost + (spread ? SpreadCost(link) : link.weight);
            candidates |= uint64_t(link.ruled | (cost < costs[link.target])) << i;
        }
        for (; candidates != 0; candidates &= candidates - 1)
            if (RelaxCompactLink(SkipFirst(), base + uint32_t(__builtin_ctzll(candidates)), current,
                                 currentCost, spread, team, bot, open))
                return true;
    }
    return false;
}

// appends the route of the search on the copy from the waypoint given (none:
// -1) down to the start, and leaves its arrays as the next search needs them:
// on a small graph set back whole, on a large one where it reached
void PathPlannerWaypoint::EndCompactSearch(int from, bool small)
{
    for (int at = from; at >= 0; at = m_CompactParents[size_t(at)])
        AppendRouteWaypoint(at, m_CompactCosts[size_t(at)], m_CompactParents[size_t(at)]);
    if (small)
        std::fill(m_CompactCosts.begin(), m_CompactCosts.end(),
                  std::numeric_limits<float>::infinity());
    else
        for (const int node : m_CompactReached)
            m_CompactCosts[size_t(node)] = std::numeric_limits<float>::infinity();
    m_CompactReached.clear();
}

// The uniform-cost search below, step for step and with the same heap
// moves, run on the planner's compact copy of the graph: the same route,
// goal and counts. False, having changed nothing, when the copy is not usable.
// With a waypoint to stop at and its final cost, the solution holds the route
// from the goal down to it, and the search ends when it gives that waypoint
// that cost, or else takes it off its heap, unless it reaches a goal before.
// From then its route to the start is final: its parent changes only for a
// strictly lower cost, and the parent and everything below it were taken off
// the heap already, at costs no later route can lower.
bool PathPlannerWaypoint::_RunCompactDijkstra(NavFlags team, int stopAt, float stopCost)
{
    RefreshGraphSummary();
    const GraphSummary& g = m_GraphSummary;
    if (!g.usable)
        return false;
    ++m_PathSerial;
    const int serial = ++m_SearchSerial;
    for (const Waypoint* goal : m_SearchGoals)
        m_GoalSerials[size_t(goal->m_SearchIndex)] = serial;
    m_CompactCount = 0;
    const bool small = g.nodes.size() < m_GoalDirectedMinimum;
    for (size_t i = 0; i < m_OpenList.size() && i < 2; ++i)
    {
        const int start = m_OpenList[i]->m_SearchIndex;
        if (m_CompactCosts[size_t(start)] == 0.f)
            continue; // the start slots may repeat one waypoint
        m_CompactCosts[size_t(start)] = 0.f;
        m_CompactParents[size_t(start)] = -1;
        m_CompactReached.push_back(start);
        CompactHeapPush(0.f, start);
    }
    m_OpenList.clear();
    m_CompactStopAt = stopAt;
    m_CompactStopCost = stopCost;
    int open = 0, closed = 0;
    INavClientBridge& bot = NavBot();
    while (m_CompactCount > 0)
    {
        const int current = CompactHeapPop();
        ++closed;
        if (m_GoalSerials[size_t(current)] == serial)
        {
            m_GoalIndex = static_cast<uint32_t>(m_WaypointList[size_t(current)]->m_GoalIndex);
            m_Solution.clear();
            EndCompactSearch(current, small);
            FinishFound(open, closed);
            return true;
        }
        if (current == stopAt)
        {
            EndCompactSearch(current, small);
            FinishFound(open, closed);
            return true;
        }
        const SearchNode& from = g.nodes[size_t(current)];
        const bool stop = small ? RelaxCompact(std::true_type(), from, current, team, bot, open)
                                : RelaxCompact(std::false_type(), from, current, team, bot, open);
        if (stop)
        {
            EndCompactSearch(stopAt, small);
            FinishFound(open, closed);
            return true;
        }
    }
    EndCompactSearch(-1, small);
    if (FoundGoal())
        ++m_GoodPathQueries;
    else
        ++m_BadPathQueries;
    m_OpenCount = open;
    m_ClosedCount = closed;
    SetPlannerFlag(WAYPOINT_ISDONE, true);
    return true;
}

void PathPlannerWaypoint::_RunDijkstra(NavFlags team)
{
    const int serial = ++m_PathSerial;
    // the start slots may repeat one waypoint
    Waypoint* starts[2] = {nullptr, nullptr};
    size_t startCount = 0;
    for (Waypoint* wp : m_OpenList)
        if (startCount < 2 && (startCount == 0 || starts[0] != wp))
            starts[startCount++] = wp;
    m_OpenList.clear();
    m_OpenCosts.clear();
    for (size_t i = 0; i < startCount; ++i)
    {
        Waypoint* wp = starts[i];
        wp->m_Parent = nullptr;
        wp->m_FinalCost = 0.f;
        wp->m_PathSerial = serial;
        HeapPush(wp);
    }
    int open = 0, closed = 0;
    INavClientBridge& bot = NavBot();
    while (!m_OpenList.empty())
    {
        Waypoint* current = HeapPop();
        ++closed;
        if (current->m_Mark == m_WaypointMark)
        {
            m_GoalIndex = static_cast<uint32_t>(current->m_GoalIndex);
            m_Solution.clear();
            for (Waypoint* wp = current; wp; wp = wp->m_Parent)
                m_Solution.push_back(wp);
            FinishFound(open, closed);
            return;
        }
        const float currentCost = current->m_FinalCost;
        for (const Waypoint::ConnectionInfo& link : current->GetConnections())
        {
            Waypoint* next = link.m_Connection;
            const bool seen = next->m_PathSerial == serial;
            if (seen && next->m_FinalCost <= currentCost)
                continue;
            const NavFlags nextFlags = next->GetNavigationFlags();
            if (!LinkPasses(nextFlags, link.m_ConnectionFlags, team, bot, current, next))
                continue;
            const float length = (next->GetPosition() - current->GetPosition()).Length();
            const float cost =
                currentCost + LinkCost(length, nextFlags, next->GetUID(), link.m_ConnectionFlags);
            if (!seen)
            {
                next->m_Parent = current;
                next->m_FinalCost = cost;
                next->m_PathSerial = serial;
                HeapPush(next);
                open = std::max(open, static_cast<int>(m_OpenList.size()));
            }
            else if (cost < next->m_FinalCost)
            {
                next->m_Parent = current;
                next->m_FinalCost = cost;
                // the waypoint knows its heap slot: no scan of the open list
                if (next->m_HeapSlot >= 0)
                    HeapUp(static_cast<size_t>(next->m_HeapSlot), cost, next);
                else
                    HeapPush(next); // already expanded: expand it again at the lower cost
            }
        }
    }
    if (FoundGoal())
        ++m_GoodPathQueries;
    else
        ++m_BadPathQueries;
    m_OpenCount = open;
    m_ClosedCount = closed;
    SetPlannerFlag(WAYPOINT_ISDONE, true);
}

void PathPlannerWaypoint::_FindAllReachable(Client* client, const Vector3f& pos, NavFlags team,
                                            WaypointList& out)
{
    if (m_WaypointList.empty() || !client)
        return;
    INavClientBridge& bot = NavBot();
    const int botTeam = bot.GetTeam(client);
    const NavFlags teamMask = botTeam >= 1 && botTeam <= 4 ? NavBit(botTeam - 1) : 0;
    Waypoint* start = _GetClosestWaypoint(pos, teamMask, SKIP_NO_CONNECTIONS);
    if (!start)
        return;
    const int serial = ++m_PathSerial;
    start->m_PathSerial = serial;
    std::vector<Waypoint*> stack(1, start);
    const bool infiltratorRole = (bot.GetRoleMask(client) >> ROLE_INFILTRATOR) & 1u;
    while (!stack.empty())
    {
        Waypoint* wp = stack.back();
        stack.pop_back();
        out.push_back(wp);
        for (const Waypoint::ConnectionInfo& link : wp->GetConnections())
        {
            Waypoint* next = link.m_Connection;
            if (next->m_PathSerial == serial)
                continue;
            if (team != 0 && next->IsFlagOn(F_NAV_TEAMONLY) &&
                !(next->GetNavigationFlags() & team) &&
                !(next->IsFlagOn(F_NAV_INFILTRATOR) && infiltratorRole))
                continue;
            if (next->IsFlagOn(F_NAV_CLOSED) || (link.m_ConnectionFlags & F_LNK_CLOSED))
                continue;
            if (next->IsAnyFlagOn(m_CallbackFlags) &&
                !bot.NavCallback(client, next->GetNavigationFlags(), wp, next))
                continue;
            next->m_PathSerial = serial;
            stack.push_back(next);
        }
    }
}

Vector3f PathPlannerWaypoint::GetRandomDestination(Client* client, const Vector3f& start,
                                                   NavFlags team)
{
    WaypointList reachable;
    _FindAllReachable(client, start, team, reachable);
    if (reachable.empty())
        return start;
    // a destination is a player's origin, as the start is: the path level (8 units up) would
    // leave it out of reach of the arrival test, and the bot would wait there for the stuck rule
    return reachable[static_cast<size_t>(std::rand()) % reachable.size()]->GetPosition();
}

//////////////////////////////////////////////////////////////////////////
// paths

void PathPlannerWaypoint::ReserveRoute()
{
    INavClientBridge& bot = NavBot();
    VkrRouteReservation reservation;
    reservation.owner = bot.GetGameId(m_Client);
    reservation.team = bot.GetTeam(m_Client);
    reservation.created = NavGame().GetGameMsec();
    reservation.expires = reservation.created + 8000;
    float length = 0.f;
    for (size_t i = m_Solution.size(); i-- > 0;)
    {
        if (reservation.nodes.size() >= 64)
            break;
        reservation.nodes.push_back(m_Solution[i]->GetUID());
        if (i == 0)
            break;
        length += (m_Solution[i - 1]->GetPosition() - m_Solution[i]->GetPosition()).Length();
        if (length >= 1024.f)
            break;
    }
    vkrRoutes.remove_if([&reservation](const VkrRouteReservation& r)
                        { return r.owner == reservation.owner; });
    vkrRoutes.push_back(reservation);
}

void PathPlannerWaypoint::GetPath(Path& path, int)
{
    INavClientBridge& bot = NavBot();
    const bool validated = m_Client && bot.UseValidatedWalkEntries(m_Client);
    if (validated && !m_Solution.empty())
        ReserveRoute();

    bool firstPass = true;
    while (!m_Solution.empty())
    {
        Waypoint* w = m_Solution.back();
        const size_t n = m_Solution.size();
        Waypoint* succ = n >= 2 ? m_Solution[n - 2] : nullptr;
        Waypoint* afterSucc = n >= 3 ? m_Solution[n - 3] : nullptr;
        const Vector3f pos = w->PathPosition();

        bool walkDrop = false, standJump = false, freeClimb = false;
        if (validated && succ)
        {
            const int succUid = static_cast<int>(succ->GetUID());
            walkDrop = PropertyIsOne(w, "vkr_walk_drop") &&
                       WaypointPropertyInt(w, "vkr_walk_drop_target") == succUid;
            standJump = PropertyIsOne(w, "vkr_stand_jump") &&
                        WaypointPropertyInt(w, "vkr_stand_jump_target") == succUid;
            freeClimb = PropertyIsOne(w, "vkr_free_climb") &&
                        WaypointPropertyInt(w, "vkr_free_climb_target") == succUid;
        }
        NavFlags flags = w->GetNavigationFlags();

        Path::VkrDoorRecipe recipe = ReadDoorRecipe(w);
        if (recipe.Valid() && recipe.role == Path::DOOR_ROLE_ENTRY &&
            (!succ || recipe.target != static_cast<int>(succ->GetUID())))
            recipe.role = 0;
        if (recipe.Valid() && recipe.mode == Path::DOOR_MODE_LOCAL &&
            recipe.role == Path::DOOR_ROLE_USE)
        {
            bool keep = false;
            if (succ && afterSucc)
            {
                const Path::VkrDoorRecipe next = ReadDoorRecipe(succ);
                keep = next.Valid() && next.role == Path::DOOR_ROLE_ENTRY &&
                       next.SameDoor(recipe) && next.entry == recipe.target &&
                       next.target == static_cast<int>(afterSucc->GetUID());
            }
            if (!keep)
                recipe.role = 0;
        }

        if (validated)
        {
            const bool doorRole =
                recipe.role == Path::DOOR_ROLE_ENTRY ||
                (recipe.mode == Path::DOOR_MODE_LOCAL && recipe.role == Path::DOOR_ROLE_USE);
            if (!w->GetPropertyMap().GetProperty("vkr_door_role").empty() && !doorRole)
                flags &= ~F_NAV_DOOR;
            if (PropertyIsOne(w, "vkr_stand_jump") && !standJump)
                flags &= ~NAV_JUMP_FLAGS_MASK;
            if (PropertyIsOne(w, "vkr_free_climb") && !freeClimb)
                flags &= ~F_NAV_CLIMB;
        }

        if (firstPass && succ && m_Client && w->m_OnPathThrough == 0)
        {
            firstPass = false;
            const Vector3f a = pos;
            const Vector3f b = succ->PathPosition();
            Vector3f d = b - a;
            const float length = d.Length();
            d = length <= kZeroTolerance ? Vector3f(0.f, 0.f, 0.f) : d / length;
            const float t = d.Dot(bot.GetPosition(m_Client) - a);
            Vector3f closest = a;
            float fraction = 0.f;
            if (t <= 0.f || length <= kEpsilon)
            {
            }
            else if (t >= length)
            {
                closest = b;
                fraction = 1.f;
            }
            else
            {
                closest = a + d * t;
                fraction = t / length;
            }
            bool accept = false;
            if (!validated)
                accept = true;
            else if (!walkDrop && !standJump && !freeClimb &&
                     !w->IsAnyFlagOn(NAV_SPECIAL_MOVEMENT_MASK) &&
                     !succ->IsAnyFlagOn(NAV_SPECIAL_MOVEMENT_MASK))
                accept = bot.TraceWalkTo(m_Client, closest - Vector3f(0.f, 0.f, PathLevelRaise()),
                                         w->GetNavigationFlags());
            if (fraction > 0.f && accept)
            {
                Path::PathPoint& pt = path.AddPt(
                    closest, w->GetRadius() + fraction * (succ->GetRadius() - w->GetRadius()));
                pt.m_NavFlags = w->GetNavigationFlags();
                pt.m_NavId = static_cast<int>(w->GetUID());
                m_Solution.pop_back();
                continue;
            }
        }
        firstPass = false;

        Path::PathPoint& pt = path.AddPt(pos, w->GetRadius());
        pt.m_NavFlags = flags;
        pt.m_VkrAscentRelease = PropertyIsOne(w, "vkr_ascent_release");
        pt.m_VkrAscentAlignment = PropertyIsOne(w, "vkr_ascent_alignment");
        pt.m_VkrWalkDrop = walkDrop;
        pt.m_VkrStandJump = standJump;
        pt.m_VkrFreeClimb = freeClimb;
        pt.m_VkrDoor = recipe;
        pt.m_OnPathThrough = w->m_OnPathThrough;
        pt.m_OnPathThroughParam = w->m_OnPathThroughParam;
        pt.m_NavId = static_cast<int>(w->GetUID());
        m_Solution.pop_back();
    }
}

//////////////////////////////////////////////////////////////////////////
// doors

Path::VkrDoorRecipe PathPlannerWaypoint::ReadDoorRecipe(const Waypoint* wp)
{
    Path::VkrDoorRecipe r;
    if (!wp)
        return r;
    const PropertyMap& props = wp->GetPropertyMap();
    const std::string role = props.GetProperty("vkr_door_role");
    r.marked = !role.empty();
    const std::string entity = props.GetProperty("vkr_door_entity");
    r.entity = entity.empty() ? -1 : std::atoi(entity.c_str());
    const std::string useEntity = props.GetProperty("vkr_door_use_entity");
    r.useEntity = useEntity.empty() ? -1 : std::atoi(useEntity.c_str());
    r.target = WaypointPropertyInt(wp, "vkr_door_target");
    r.team = WaypointPropertyInt(wp, "vkr_door_team");
    r.model = WaypointPropertyInt(wp, "vkr_door_model");
    r.useModel = WaypointPropertyInt(wp, "vkr_door_use_model");
    r.useNav = WaypointPropertyInt(wp, "vkr_door_use_nav");
    r.entry = WaypointPropertyInt(wp, "vkr_door_entry");
    const std::string mode = props.GetProperty("vkr_door_mode");
    if (mode == "local")
        r.mode = Path::DOOR_MODE_LOCAL;
    else if (mode == "direct")
        r.mode = Path::DOOR_MODE_DIRECT;
    else if (mode == "button")
        r.mode = Path::DOOR_MODE_BUTTON;
    else
        r.mode = std::atoi(mode.c_str());
    if (role == "entry")
        r.role = Path::DOOR_ROLE_ENTRY;
    else if (role == "exit")
        r.role = Path::DOOR_ROLE_EXIT;
    else if (role == "use")
        r.role = Path::DOOR_ROLE_USE;
    else
        r.role = std::atoi(role.c_str());
    if (!ParseAim(props.GetProperty("vkr_door_aim"), r.aim))
        r.mode = 0;
    return r;
}

bool PathPlannerWaypoint::BuildDoorRoute(Client* client, int fromUid, int toUid, Path& path)
{
    path.Clear();
    if (m_WaypointList.empty())
        return false;
    Waypoint* from = GetWaypointByGUID(static_cast<uint32_t>(fromUid));
    Waypoint* to = GetWaypointByGUID(static_cast<uint32_t>(toUid));
    if (!to || !client || !from)
        return false;
    INavClientBridge& bot = NavBot();
    if (!bot.TraceWalkTo(client, from->GetPosition(), from->GetNavigationFlags()))
        return false;
    const NavFlags teamFlag = bot.GetTeamFlag(client);
    std::vector<Waypoint*> queue(1, from);
    std::map<Waypoint*, Waypoint*> parent;
    parent[from] = nullptr;
    for (size_t head = 0; head < queue.size() && m_WaypointList.size() >= queue.size(); ++head)
    {
        Waypoint* current = queue[head];
        if (current == to)
            break;
        const Path::VkrDoorRecipe recipe = ReadDoorRecipe(current);
        const bool entry = recipe.Valid() && recipe.role == Path::DOOR_ROLE_ENTRY;
        for (const Waypoint::ConnectionInfo& link : current->GetConnections())
        {
            Waypoint* next = link.m_Connection;
            if (parent.count(next) || (link.m_ConnectionFlags & F_LNK_CLOSED) ||
                next->IsFlagOn(F_NAV_CLOSED) || current->IsAnyFlagOn(NAV_DOOR_ROUTE_BLOCK_MASK) ||
                next->IsAnyFlagOn(NAV_DOOR_ROUTE_BLOCK_MASK))
                continue;
            if (next->IsFlagOn(F_NAV_TEAMONLY) && !(next->GetNavigationFlags() & teamFlag))
                continue;
            if (next->IsAnyFlagOn(m_CallbackFlags) &&
                !bot.NavCallback(client, next->GetNavigationFlags(), current, next))
                continue;
            if (entry && recipe.target == static_cast<int>(next->GetUID()))
                continue;
            parent[next] = current;
            queue.push_back(next);
        }
    }
    if (!parent.count(to))
        return false;
    std::vector<Waypoint*> route;
    for (Waypoint* wp = to; wp; wp = parent[wp])
    {
        route.push_back(wp);
        if (route.size() > 500)
            return false;
    }
    for (size_t i = route.size(); i-- > 0;)
    {
        Waypoint* wp = route[i];
        Path::PathPoint& pt = path.AddPt(wp->PathPosition(), i == 0 ? 2.f : wp->GetRadius());
        pt.m_NavFlags = wp->GetNavigationFlags() & ~F_NAV_DOOR;
        pt.m_NavId = static_cast<int>(wp->GetUID());
    }
    return true;
}

//////////////////////////////////////////////////////////////////////////
// entity connections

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
    if (from && to && from != to && !from->IsConnectedTo(to))
        from->EditConnections().push_back(Waypoint::ConnectionInfo{to, flags});
}

void PathPlannerWaypoint::AddEntityConnection(const EntityConnectionEvent& c)
{
    int slot = -1;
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
    Vector3f position;
    if (!EngineFuncs::EntityPosition(c.m_Entity, position))
        return;
    EntityConnection& entry = EntityConnections[slot];
    // a repeated add replaces the entity's earlier waypoint
    if (entry.Wp)
        DeleteWaypoint(entry.Wp);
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
        if (k == slot || other.ConnectionId != c.m_ConnectionId || !other.Wp)
            continue;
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
            slot.Wp = nullptr;
            DeleteWaypoint(wp);
        }
    }
}
