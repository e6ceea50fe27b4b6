// The goal manager: the one list of the current map's goals. Goals come from
// the game's goal definitions, the map's navigation goal file and, when no
// goal file loads, the waypoints' goal flags. Once per frame every goal is
// updated and the ones marked for deletion leave the list.
#pragma once

#include "MapGoal.h"

#include "gmGCRoot.h"

#include <functional>
#include <string>
#include <vector>

class Client;
class Waypoint;
class gmThread;

class GoalManager
{
  public:
    enum EditMode
    {
        EditNone = 0,
        EditMove
    };

    // a selection of goals for one bot or a script
    class Query
    {
      public:
        enum SortType
        {
            SORT_BIAS = 0,
            SORT_NONE,
            SORT_RANDOM_FULL,
            SORT_NAME,
            SORT_BIAS_NAME
        };
        enum QueryError
        {
            QueryOk = 0,
            QueryBadNameExpression,
            QueryBadGroupExpression
        };
        enum
        {
            MaxGoalTypes = 8
        };

        explicit Query(uint32_t type = 0, Client* client = nullptr);
        virtual ~Query() {}

        Query& Bot(Client* client);
        Query& AddType(uint32_t type);
        Query& Team(int team);
        Query& TagName(const char* tag);
        Query& Sort(SortType sort);
        Query& Expression(const char* expression);
        Query& Group(const char* group);
        Query& RoleMask(uint32_t roles);
        Query& Ent(GameEntity entity);
        Query& CheckInRadius(const Vector3f& position, float radius);
        Query& CheckRangeProperty(bool check);
        Query& SkipDelayed(bool skip);
        Query& SkipNoInProgress(bool skip);
        Query& SkipNoInUse(bool skip);
        Query& SkipInUse(bool skip);
        Query& NoFilters();
        void FromTable(gmMachine* machine, gmTableObject* table);

        virtual void OnQueryStart();
        virtual void OnMatch(MapGoalPtr& goal);
        virtual void OnQueryFinish();
        bool CheckForMatch(MapGoalPtr& goal);
        bool GetBest(MapGoalPtr& out) const;
        const char* QueryErrorString() const;

        std::vector<MapGoalPtr> m_List;
        int m_NumTypes;
        uint32_t m_GoalTypeList[MaxGoalTypes];
        int m_Team;
        uint32_t m_RoleMask;
        Client* m_Client;
        std::string m_TagName;
        bool m_HasTagName;
        SortType m_SortType;
        GameEntity m_Entity;
        Vector3f m_Position;
        float m_Radius;
        std::string m_NameExp;
        std::string m_GroupExp;
        QueryError m_Error;
        bool m_SkipNoInProgressSlots;
        bool m_SkipNoInUseSlots;
        bool m_SkipDelayed;
        bool m_SkipInUse;
        bool m_CheckInRadius;
        bool m_CheckRangeProperty;
    };

    GoalManager();
    virtual ~GoalManager();
    static GoalManager* GetInstance();
    static void DeleteInstance();

    void Init() {}
    void InitCommands() {}
    void InitGameGoals();
    void Reset();
    bool Load(const std::string& map, ErrorObj& err);
    void Shutdown();
    void Update();

    void AddGoal(const MapGoalPtr& goal);
    MapGoalPtr AddGoal(const MapGoalDef& goaldef);
    void RegisterWaypointGoals(Waypoint* wp, MapGoalDef* defs, int count);
    // the waypoint's generic goal flags that are not in used become goals
    virtual void CheckWaypointForGoal(Waypoint* wp, BitFlag64 used);
    void SwapNames();
    void OnGoalDelete(const MapGoalPtr& goal);

    void RemoveGoalByEntity(GameEntity entity);
    void RemoveGoalByName(const char* goalname);
    void RemoveGoalsByType(const char* type);
    void UpdateGoalEntity(GameEntity oldent, GameEntity newent);

    MapGoalPtr GetGoal(const std::string& name) const;
    MapGoalPtr GetGoal(int serialNum) const;
    void GetGoals(Query& query);
    const std::vector<MapGoalPtr>& GetGoalList() const { return m_MapGoalList; }

    int Iterate(const char* expression, const std::function<void(MapGoal*)>& action);
    int Iterate(gmThread* thread, const gmVariable& expression, const char* functionName,
                bool ignoreErrors, const std::function<void(MapGoal*)>& action);

    const std::string& GetNavDir() const { return m_NavDir; }
    gmTableObject* GetLoadedMapGoals() const { return m_LoadedMapGoals.Resolve(); }

    static GoalManager* m_Instance;

  protected:
    std::vector<MapGoalPtr> m_MapGoalList;
    MapGoalPtr m_ActiveGoal;
    EditMode m_EditMode = EditNone;
    MapGoalPtr m_HighlightedGoal;
    gmGCRoot<gmTableObject> m_LoadedMapGoals;
    std::string m_NavDir;

  private:
    void ClearLoadedEntry(const MapGoal& goal);
};

// the engine of the script function GetGoals (bot null) and of a goal's own
// goal query (its bot)
int GetMapGoals(gmThread* a_thread, Client* bot);
