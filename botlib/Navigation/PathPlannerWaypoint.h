// The waypoint planner: owns the map's waypoint graph, loads it, keeps the
// blockable links checked, searches routes and spreads bots over them. The
// class is the one face of navigation the library talks to; its parts are
// implemented in a file each (named beside their declarations below).
#pragma once

#include "Path.h"
#include "PathPlannerBase.h"
#include "Timer.h"
#include "Waypoint.h"
#include "WaypointSerializer.h"
#include "gmGCRoot.h"

#include <list>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

typedef std::shared_ptr<Regulator> RegulatorPtr;

enum eConnDir
{
    CON_SOURCE = 0,
    CON_DEST = 1,
    CON_TWO_WAY = 2,
};

// One route held by a bot so that its team mates' searches avoid it.
struct VkrRouteReservation
{
    int owner;
    int team;
    int created;
    int expires;
    std::vector<uint32_t> nodes;
};
typedef std::list<VkrRouteReservation> VkrRouteList;
extern VkrRouteList vkrRoutes;
extern std::map<uint32_t, float> vkrRouteCosts;
extern int vkrRouteOwner;

class gmUserObject;
class INavClientBridge;

class PathPlannerWaypoint : public PathPlannerBase
{
  public:
    enum
    {
        NOFILTER = 1,
        SKIP_NO_CONNECTIONS = 2,
        MaxEntityConnections = 32,
    };
    typedef std::vector<Waypoint*> WaypointList;
    typedef std::pair<Waypoint*, Waypoint::ConnectionInfo*> BlockableEntry;
    typedef std::vector<BlockableEntry> BlockableList;

    struct ClosestLink
    {
        Waypoint* m_Wp[2] = {nullptr, nullptr};
        Vector3f m_Position = Vector3f(0.f, 0.f, 0.f);
    };
    struct EntityConnection
    {
        GameEntity Entity;
        int ConnectionId;
        eConnDir Direction;
        Waypoint* Wp;
    };
    // the connection event's fields at their byte offsets
    struct EntityConnectionEvent
    {
        GameEntity m_Entity;
        int32_t m_ConnectionId;
        int32_t m_Direction;
        uint32_t m_Team;
        float m_Radius;
        bool m_Teleport;
        enum
        {
            BYTES = 21
        };
        static bool Decode(const void* bytes, uint32_t size, EntityConnectionEvent& out);
    };

    PathPlannerWaypoint();
    ~PathPlannerWaypoint() override;

    bool Init() override;
    void Update() override;
    void Shutdown() override;
    bool IsReady() const override;

    Vector3f GetRandomDestination(Client* client, const Vector3f& start, NavFlags team) override;
    void PlanPathToGoal(Client* client, const Vector3f& start, const Vector3f& goal,
                        NavFlags team) override;
    int PlanPathToNearest(Client* client, const Vector3f& start, const std::vector<Vector3f>& goals,
                          const NavFlags& team) override;
    int PlanPathToNearest(Client* client, const Vector3f& start,
                          const std::vector<Destination>& goals, const NavFlags& team) override;
    int PlanPathToNearestWithEntryPolicy(Client* client, const Vector3f& start,
                                         const std::vector<Destination>& goals,
                                         const NavFlags& team, bool ordinaryEntry) override;
    bool GetNavFlagByName(const std::string& name, NavFlags& out) const override;
    Vector3f GetDisplayPosition(const Vector3f& pos) override;
    bool IsDone() const override { return IsPlannerFlag(WAYPOINT_ISDONE); }
    bool FoundGoal() const override { return IsPlannerFlag(NAV_FOUNDGOAL); }
    using PathPlannerBase::Load;
    bool Load(const std::string& map, bool dl) override;
    void Unload() override;
    int GetLatestFileVersion() const override;
    void RegisterGameGoals() override;
    void GetPath(Path& path, int iterations) override;
    const char* GetPlannerName() const override { return "Waypoint Path Planner"; }
    int GetPlannerType() const override { return NAVID_WP; }
    void RegisterNavFlag(const std::string& name, const NavFlags& bits) override;
    void RegisterScriptFunctions(gmMachine* machine) override;
    bool GetNavInfo(const Vector3f& pos, int& id, std::string& name) override;
    void AddEntityConnection(const MessageHelper& message) override;
    void RemoveEntityConnection(GameEntity entity) override;
    std::string _GetNavFileExtension() override { return ".way"; }
    virtual void InitCommands() {}

    void AddEntityConnection(const EntityConnectionEvent& connection);
    bool LoadFromFile(const std::string& file);

    Waypoint* GetWaypointByName(const std::string& name) const;
    Waypoint* GetWaypointByGUID(uint32_t uid) const;
    void GetWaypointsByName(const std::string& name, WaypointList& out) const;
    void GetWaypointsByExpr(const std::string& expr, WaypointList& out) const;
    Waypoint* AddWaypoint(const Vector3f& pos, const Vector3f& facing, bool noDuplicate);
    void DeleteWaypoint(Waypoint* wp);
    bool _ConnectWaypoints(Waypoint* a, Waypoint* b);
    bool _DisConnectWaypoints(Waypoint* a, Waypoint* b);
    int CheckBlockable();
    void ClearBlockable(Waypoint* wp);
    void BuildBlockableList();
    Waypoint* _GetClosestWaypoint(const Vector3f& pos, NavFlags team, int options,
                                  int* index = nullptr) const;
    void _FindAllReachable(Client* client, const Vector3f& pos, NavFlags team, WaypointList& out);

    static Path::VkrDoorRecipe ReadDoorRecipe(const Waypoint* wp);
    static float NextFloatDownIf(float f, bool down);
    bool BuildDoorRoute(Client* client, int fromUid, int toUid, Path& path);

    const WaypointList& GetWaypointList() const { return m_WaypointList; }
    const WaypointList& GetSolution() const { return m_Solution; }
    // off: every query runs the uniform-cost search on the waypoints
    // themselves (to check and time the faster searches against it)
    void SetGoalDirectedSearch(bool on) { m_GoalDirected = on; }
    // graphs of fewer waypoints go to the uniform-cost search on the copy:
    // there the estimate's setup costs more than it saves
    void SetGoalDirectedMinimum(size_t waypoints) { m_GoalDirectedMinimum = waypoints; }
    size_t GetGoalDirectedMinimum() const { return m_GoalDirectedMinimum; }
    const BlockableList& GetBlockableList() const { return m_BlockableList; }
    const std::map<std::string, NavFlags>& GetNavFlagNames() const { return m_WaypointFlags; }
    const Waypoint_Header& GetHeader() const { return m_WaypointHeader; }
    const std::string& GetNavDir() const { return m_NavDir; }
    int GetGoodPathQueries() const { return m_GoodPathQueries; }
    int GetBadPathQueries() const { return m_BadPathQueries; }
    // waypoints the last search took off its open list
    int GetClosedCount() const { return m_ClosedCount; }
    uint32_t GetGoalIndex() const { return m_GoalIndex; }
    const EntityConnection& GetEntityConnection(int slot) const { return EntityConnections[slot]; }
    pfbWpPathCheck GetPathCheckCallback() const { return m_PathCheckCallback; }

    // every waypoint in list order with exactly this name, else those the
    // name matches as an expression
    void SelectWaypoints(const std::string& name, WaypointList& out) const;

    static NavFlags m_BlockableMask;
    static NavFlags m_CallbackFlags;

  private:
    struct SearchNode;
    struct SearchLink;
    struct EstimateEntry;

    // the queries (PathPlannerWaypoint.cpp)
    bool FindValidatedStart(Client* client, const Vector3f& start, NavFlags team,
                            bool ordinaryEntry);
    // a route was found: the flags and counts of a finished search
    void FinishFound(int open, int closed);
    void AppendRouteWaypoint(int at, float cost, int parent);

    // the script object of the waypoint class (WpScriptClass.cpp)
    void ReleaseScriptObject();

    // the waypoint store (WaypointStore.cpp)
    void BuildSpatialDatabase();

    // the link rules every search applies (PlannerShared.h)
    bool LinkPasses(NavFlags nextFlags, uint32_t linkFlags, NavFlags team, INavClientBridge& bot,
                    const Waypoint* current, const Waypoint* next) const;
    float LinkCost(float length, NavFlags nextFlags, uint32_t nextUid, uint32_t linkFlags) const;
    static float PostureCost(float length, NavFlags nextFlags, uint32_t linkFlags);
    float RouteFactor(uint32_t uid) const;
    bool LinkAllowed(uint32_t l, NavFlags team, INavClientBridge& bot, int current) const;
    float SpreadCost(const SearchLink& link) const;
    float GoalDistance(const Vector3f& pos) const;

    // the nearest-waypoint lookup (NearestWaypoint.cpp)
    bool PassesTeam(const Waypoint* next, NavFlags team) const;
    Waypoint* NearestForSearch(const Vector3f& pos, NavFlags team);
    void BuildNearestCells();
    bool NearestCandidate(size_t i, const Vector3f& pos, NavFlags team, size_t& best,
                          float& bestSq) const;

    // the compact copy, its landmarks and teleport bounds (SearchGraph.cpp)
    void RefreshGraphSummary();
    void RefreshLandmarks();
    void ChooseLandmarkTerms(size_t start);
    double LandmarkSlack() const;
    void BoundTeleportEntries();

    // the goal-directed search and its heap (GoalDirectedSearch.cpp)
    bool _RunGoalDirected(NavFlags team);
    float EstimateToGoal(size_t node) const;
    void EstimateHeapUp(size_t slot, const EstimateEntry& entry);
    void EstimateHeapPush(const EstimateEntry& entry);
    int EstimateHeapPop();
    uint64_t GoalDirectedCandidates(uint32_t base, uint32_t end, float currentCost,
                                    int serial) const;
    void ExamineGoalDirectedLink(uint32_t l, int current, float currentCost, int serial,
                                 NavFlags team, INavClientBridge& bot);
    void ExpandGoalDirected(int current, float currentCost, int serial, NavFlags team,
                            INavClientBridge& bot);
    void AppendRoute(int from, int end);

    // the uniform-cost search on the copy and its heap (CompactSearch.cpp)
    bool _RunCompactDijkstra(NavFlags team, int stopAt = -1, float stopCost = 0.f);
    void CompactHeapUp(size_t slot, float cost, int node);
    void CompactHeapPush(float cost, int node);
    void CompactHeapLower(float cost, int node);
    int CompactHeapPop();
    template <typename SkipFirst>
    bool RelaxCompact(SkipFirst, const SearchNode& from, int current, NavFlags team,
                      INavClientBridge& bot, int& open);
    template <typename SkipFirst>
    bool RelaxCompactLink(SkipFirst, uint32_t l, int current, float currentCost, bool spread,
                          NavFlags team, INavClientBridge& bot, int& open);
    void EndCompactSearch(int from, bool small);

    // the rules' own search on the waypoints and its heap (WaypointSearch.cpp)
    void _RunDijkstra(NavFlags team);
    void HeapPush(Waypoint* wp);
    Waypoint* HeapPop();
    void HeapUp(size_t slot, float cost, Waypoint* wp);
    void HeapPlace(size_t slot, float cost, Waypoint* wp);

    // routes and their spreading (RouteBuilding.cpp)
    void PrepareRouteCosts(Client* client);
    void ReserveRoute();

    // entity connections (EntityConnections.cpp)
    void ClearEntityConnections();
    static void AddConnectionLink(Waypoint* from, Waypoint* to, uint32_t flags);

    WaypointList m_WaypointList;
    BlockableList m_BlockableList;
    WaypointList m_SelectedWaypoints;
    WaypointList m_Solution;
    // the open heap: the queued waypoints and, slot for slot, copies of their
    // costs, so that heap moves compare without touching the waypoints
    WaypointList m_OpenList;
    std::vector<float> m_OpenCosts;
    std::vector<Destination> m_SingleGoal;
    std::vector<Destination> m_PositionGoals; // the goals of a query by positions
    // the validated entry's candidates: squared distance and list position
    std::vector<std::pair<float, size_t>> m_EntryCandidates;
    // the goal-directed search: its open heap (four children a slot) on cost
    // plus estimate, of slots of the copy below; the query's goal waypoints;
    // the points the estimate measures to; its state per waypoint of the copy
    struct EstimateEntry
    {
        double key;
        int node;
        float estimate; // kept with the entry: a cheaper route needs no other load
    };
    std::vector<EstimateEntry> m_EstimateOpen;
    WaypointList m_SearchGoals;
    std::vector<Vector3f> m_EstimateGoals;
    struct EntryBound
    {
        Vector3f position;
        float toGoal; // a lower bound of the cost on from this teleport entry
    };
    std::vector<EntryBound> m_EntryBounds;
    // what the goal-directed search keeps per waypoint, packed for its inner
    // loop; the goal marks and the estimate's own fields beside it
    struct SearchState
    {
        float cost = 0.f;
        int serial = 0;
        int slot = -1;
        int parent = -1;
    };
    // a second waypoint reached it at exactly its cost from a parent of
    // exactly its parent's cost: written only then, and it holds while the
    // waypoint keeps the serial, cost and parent it was written under
    struct TieMark
    {
        int serial = 0;
        int parent = -1;
        float cost = 0.f;
    };
    std::vector<TieMark> m_TieMarks;
    std::vector<int> m_GoalSerials;  // the search for which it is a goal
    std::vector<int> m_FreshTargets; // reached first in a step, queued at its end
    static const int kSlotPending = -2;
    std::vector<SearchState> m_SearchStates;
    int m_SearchSerial = 0;
    // the open heap of the uniform-cost search on the copy: costs and slots
    // of the copy, in the order of the waypoint heap
    struct CompactEntry
    {
        float cost;
        int node;
    };
    std::vector<CompactEntry> m_CompactOpen; // its first m_CompactCount entries
    size_t m_CompactCount = 0;
    // the uniform-cost search on the copy, per waypoint: its cost (infinity
    // where it has not reached it) and parent; on a large graph also the
    // waypoints it reached, to set back when it ends
    std::vector<float> m_CompactCosts;
    std::vector<int> m_CompactParents;
    std::vector<int> m_CompactReached;
    int m_CompactStopAt = -1;      // the waypoint the search on the copy stops at, or -1
    float m_CompactStopCost = 0.f; // and the cost at which it stops there
    bool m_GoalDirected = true;
    size_t m_GoalDirectedMinimum = 128;
    // what the searches read of the graph, copied in list order and taken
    // again after any edit or change of the callback flags: positions, UIDs,
    // flags, links with their flags and costs, the teleport entries, and
    // whether every position is of moderate size
    struct SearchNode
    {
        Vector3f position;
        uint32_t uid;
        NavFlags flags;
        uint32_t firstLink, endLink;
    };
    // a link's cost without route spreading (its length raised for the
    // target's posture, nothing for a teleport) and whether the link rules
    // may refuse it (the target's or the link's flags); eight bytes, so that
    // a waypoint's links share a cache line
    struct SearchLink
    {
        uint32_t target : 31;
        uint32_t ruled : 1;
        float weight;
    };
    struct GraphSummary
    {
        uint64_t edits = ~uint64_t(0); // Waypoint::GraphEdits() when taken
        NavFlags callbackFlags = 0;    // m_CallbackFlags when taken
        bool usable = false;
        bool landmarksChecked = false;         // the landmark table was checked against it
        std::vector<uint32_t> teleportEntries; // waypoints with a teleport link out
        // each teleport link: its entry's place in the list above, its target
        std::vector<std::pair<uint32_t, uint32_t>> teleports;
        std::vector<SearchNode> nodes;
        std::vector<Vector3f> positions; // the nodes' positions, dense for the estimate
        std::vector<SearchLink> links;
        std::vector<uint32_t> linkFlags; // each link's flags, read only for a ruled link
        // the nodes by cells of a grid over x and y, for the nearest-waypoint rule
        struct Cells
        {
            float minX = 0.f, minY = 0.f, scaleX = 0.f, scaleY = 0.f;
            int columns = 1, rows = 1;
            std::vector<uint32_t> start; // each cell's first entry, one more at the end
            std::vector<uint32_t> nodes; // cell after cell, in list order within one
            // the least x of the nodes in this column or after it, the
            // greatest in it or before it; the same for rows and y
            std::vector<float> columnLow, columnHigh, rowLow, rowHigh;
        } cells;
    };
    GraphSummary m_GraphSummary;
    // lower bounds through a few landmarks: each waypoint's distance from and
    // to each landmark over every link of the copy, open or closed, at the
    // links' weights (a teleport's is 0); closings, team rules, vetoes and
    // route spreading only raise costs. Taken again when the links or their
    // weights change.
    struct LandmarkTable
    {
        // the copy's links when taken: each node's first link, targets, weights
        std::vector<uint32_t> first, target;
        std::vector<float> weight;
        size_t count = 0;
        // [(node * count + landmark) * 2]: from the landmark, then to it;
        // infinite where there is no route
        std::vector<double> distances;
        double longest = 0.0; // the longest finite distance
        // the same for the search's estimate, in whole steps (from the
        // landmark rounded up, to it rounded down), each waypoint's row
        // starting on a cache line: at steps[base + ...]
        std::vector<uint16_t> steps;
        double step = 1.0;
        size_t base = 0;
    };
    LandmarkTable m_Landmarks;
    // the query's terms: the goal's distance from a landmark less the
    // waypoint's, and the waypoint's distance to a landmark less the goal's;
    // offsets into a waypoint's distances
    struct LandmarkTerm
    {
        size_t offset;
        double goal;
    };
    std::vector<LandmarkTerm> m_FromTerms, m_ToTerms;
    std::vector<std::pair<double, LandmarkTerm>> m_TermChoice;
    int m_OpenCount;
    int m_ClosedCount;
    Client* m_Client;
    ClosestLink m_Start;
    RegulatorPtr m_BlockableRegulator;
    RegulatorPtr m_RadiusMarkRegulator;
    float m_DefaultWaypointRadius;
    [[maybe_unused]] int m_SelectedWaypoint; // editing state, kept for the editor
    Waypoint* m_ConnectWp;
    int m_GoodPathQueries;
    int m_BadPathQueries;
    pfbWpPathCheck m_PathCheckCallback;
    std::map<std::string, NavFlags> m_WaypointFlags;
    Waypoint_Header m_WaypointHeader;
    std::string m_NavDir;
    EntityConnection EntityConnections[MaxEntityConnections];
    int m_PathSerial;
    uint32_t m_WaypointMark;
    uint32_t m_GoalIndex;
    int m_MovingWaypointIndex;
    WaypointSerializers m_WaypointSerializer;
    gmGCRoot<gmUserObject> m_WpRef;
};
