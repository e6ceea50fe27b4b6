// A map goal: one thing on the map that bots can work on (a flag, an
// objective, a spot to defend, a route point). Goal types are goals too: the
// goal-type database keeps one per type as a template, and a new goal starts
// as a copy of its type.
#pragma once

#include "BotTypes.h"
#include "LimitWeapons.h"
#include "ScriptManager.h"
#include "Utils.h"

#include "gmGCRoot.h"
#include "gmVariable.h"
#include "gmVec3.h"

#include "NavTypes.h"

#include <Wm5Box3.h>
#include <Wm5Matrix3.h>
#include <Wm5Vector3.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class Client;
class gmFunctionObject;
class gmMachine;
class gmStringObject;
class gmTableObject;
class gmUserObject;

class MapGoal;
typedef std::shared_ptr<MapGoal> MapGoalPtr;
typedef std::weak_ptr<MapGoal> MapGoalWPtr;

typedef std::vector<Destination> DestinationVector;

class MapGoal
{
  public:
    enum TrackingCat
    {
        TRACK_INPROGRESS = 0,
        TRACK_INUSE,
        NUM_TRACK_CATS
    };
    enum GoalStateFunction
    {
        GoalStateNone = 0,
        GoalStateFlagState
    };
    enum FunctionCallback
    {
        ON_INIT = 0,
        ON_UPDATE,
        ON_RENDER,
        ON_HELP,
        NUM_CALLBACKS
    };
    enum DefaultDrawFlags
    {
        DrawName = 0,
        DrawGroup,
        DrawRole,
        DrawBounds,
        DrawRadius,
        DrawInitialAvail,
        DrawCurrentAvail,
        DrawCenterBounds,
        DrawDisabled,
        DrawSynced,
        DrawRandomUsePoint,
        DrawRangeLimit,
        DrawAll = -1
    };
    enum
    {
        MaxTeams = 4,
        MaxClasses = 10,
        // a goal script that keeps changing its version is stopped here
        MaxUpgradeCalls = 64,
        // SetBaseGoalType chains deeper than this are refused (a type naming itself)
        MaxBaseTypeDepth = 8
    };

    // priority per team and class; -1 is "not set"
    struct ClassPriority
    {
        ClassPriority() { Reset(); }
        void Reset();
        // one line per group of equal priority; out keeps the last line
        void GetPriorityText(std::string& out, float roleBonus) const;
        float Priorities[MaxTeams][MaxClasses];
    };

    // A way toward this goal: bots standing in the start goal pass through the
    // end goal. Routes do not keep goals alive (two goals routing to each
    // other would never be freed); the goal list does.
    struct Route
    {
        MapGoalWPtr m_Start;
        MapGoalWPtr m_End;
        float m_Weight;
    };

    // persistent settings recorded by map scripts, applied to goals named later
    struct PersistentPriority
    {
        std::string m_Expression;
        int m_Team;
        int m_Class;
        float m_Priority;
    };
    struct PersistentRole
    {
        std::string m_Expression;
        BitFlag32 m_Role;
    };

    explicit MapGoal(const char* goaltype);
    ~MapGoal();
    MapGoal(const MapGoal&) = delete;
    MapGoal& operator=(const MapGoal&) = delete;

    void CopyFrom(MapGoal* type);
    MapGoalPtr GetSmartPtr() const { return m_WeakPtr.lock(); }
    void SetSmartPtr(const MapGoalPtr& self) { m_WeakPtr = self; }

    // loading and initialisation
    bool LoadFromTable(gmMachine* machine, gmTableObject* saved, ErrorObj& err);
    bool InternalInit(gmMachine* machine, gmTableObject* props, bool newgoal);
    void InternalInitEntityState();
    void GenerateName(int instance = 0, bool skipdupecheck = false);
    void CheckForPersistentProperty();
    bool LoadFromFile(const filePath& file);
    void BindProperties() { m_PropertiesBound = true; }
    void CheckPropertiesBound()
    {
        if (!m_PropertiesBound)
            BindProperties();
    }

    void Update();

    // availability and state
    bool IsAvailable(int team) const;
    bool IsAvailableInitial(int team) const;
    void SetAvailable(int team, bool available);
    void SetAvailableInitial(int team, bool available);
    bool GetDisabled() const { return m_Disabled; }
    void SetDisabled(bool disabled) { m_Disabled = disabled; }
    bool GetDeleteMe() const { return m_DeleteMe; }
    void SetDeleteMe(bool deleteMe) { m_DeleteMe = deleteMe; }
    int GetGoalState() const { return m_GoalState; }
    int GetRange() const { return m_Range; }
    const std::string& GetName() const { return m_Name; }
    const std::string& GetTagName() const { return m_TagName; }
    const std::string& GetGroupName() const { return m_GroupName; }
    void SetGroupName(std::string group) { m_GroupName = group; }
    std::string GetGoalType() const { return m_GoalType; }
    uint32_t GetGoalTypeHash() const { return m_GoalTypeHash; }
    int GetSerialNum() const { return m_SerialNum; }
    GameEntity GetEntity() const { return m_Entity; }
    void SetEntity(GameEntity entity) { m_Entity = entity; }
    GameEntity GetOwner() const { return m_CurrentOwner; }
    static void SwapEntities(MapGoal* a, MapGoal* b);

    // users per tracking category and team (teams 1..4; others count nothing)
    int GetCurrentUsers(int category, int team) const;
    int GetMaxUsers(int category) const;
    void AddUser(int category, int team, int delta);

    // priorities and roles
    void SetPriorityForClass(int team, int playerClass, float priority);
    float GetPriorityForClass(int team, int playerClass) const;
    float GetPriorityForClient(const Client* bot) const;
    // the raw entry; -1 (unset) outside the table
    float GetRawPriority(int team, int playerClass) const;
    void ResetGoalPriorities() { m_ClassPriority.Reset(); }
    static void SetPersistentPriorityForClass(const std::string& expression, int team,
                                              int playerClass, float priority);
    static void SetPersistentRole(const std::string& expression, BitFlag32 roles);

    // placement
    const Vector3f& GetPosition();
    Vec3 GetPosition_Script() { return ToVec3(GetPosition()); }
    void SetPosition(const Vector3f& position) { m_Position = position; }
    void SetPosition_Script(Vec3 position) { m_Position = FromVec3(position); }
    Wm5::Matrix3f GetMatrix();
    void SetMatrix(const Wm5::Matrix3f& matrix);
    Vector3f GetFacing() { return GetMatrix().GetColumn(1); }
    Vec3 GetFacing_Script() { return ToVec3(GetFacing()); }
    void SetFacing(const Vector3f& facing);
    void SetFacing_Script(Vec3 facing) { SetFacing(FromVec3(facing)); }
    float GetRadius() const { return m_Radius > m_MinRadius ? m_Radius : m_MinRadius; }
    void SetRadius(float radius) { m_Radius = radius; }
    Wm5::Box3f GetWorldBounds();
    Vec3 GetBoundsCenter_Script() { return ToVec3(GetWorldBounds().Center); }
    void AddUsePoint(const Vector3f& point, bool relative);
    int GetNumUsePoints() const { return static_cast<int>(m_LocalUsePoints.size()); }
    void ClearUsePoints();
    Vector3f GetWorldUsePoint(int index);
    Vec3 GetWorldUsePoint_Script(int index) { return ToVec3(GetWorldUsePoint(index)); }
    void GetAllUsePoints(std::vector<Vector3f>& out);
    void SetRangeAABB(const AABB& box);
    Vector3f CalculateFarthestFacing();

    // routes
    bool AddRoute(const MapGoalPtr& start, const MapGoalPtr& end, float weight);
    bool AddRoute_Script(std::string startName, std::string endName, float weight);
    bool RouteTo(const Client* bot, DestinationVector& out, float radius);

    // script side
    gmUserObject* GetScriptObject(gmMachine* machine);
    gmVariable GetProperty(const char* name);
    bool GetProperty(const char* name, Vector3f& value);
    bool GetProperty(const char* name, float& value);
    bool GetProperty(const char* name, bool& value);
    bool GetProperty(const char* name, int& value);
    bool GetProperty(const char* name, std::string& value);
    bool GetPropertySeconds(const char* name, int& milliseconds);
    void FromScriptTable(gmMachine* machine, gmTableObject* table, bool caseSense);

    static int GetMapGoalSerial();
    static void ResetSerialNumbers() { sNextSerialNum = 0; }
    static Vec3 ToVec3(const Vector3f& v) { return Vec3(v.X(), v.Y(), v.Z()); }
    static Vector3f FromVec3(const Vec3& v) { return Vector3f(v.x, v.y, v.z); }

    // fields (the script class binds many of them by member pointer)
    BitFlag64 m_DisableWithEntityFlag;
    BitFlag64 m_DeleteWithEntityFlag;
    float m_RenderHeight;
    float m_DefaultRenderRadius;
    int m_DefaultDrawFlags;
    bool m_DeleteMe;
    bool m_DynamicPosition;
    bool m_DynamicOrientation;
    bool m_PropertiesBound;
    bool m_RemoveWithEntity;
    bool m_InterfaceGoal;
    bool m_Disabled;
    bool m_InUse;
    bool m_DisableForControllingTeam;
    bool m_DontSave;
    bool m_RenderGoal;
    bool m_RenderRoutes;
    bool m_CreateOnLoad;
    std::string m_GoalType;
    uint32_t m_GoalTypeHash;
    BitFlag32 m_AvailableTeams;
    BitFlag32 m_AvailableTeamsInit;
    int m_ControllingTeam;
    BitFlag32 m_RoleMask;
    GameEntity m_Entity;
    GameEntity m_CurrentOwner;
    Vector3f m_Position;
    Vector3f m_InterfacePosition;
    Wm5::Matrix3f m_Orientation;
    Vector3f m_Euler;
    // weapon ids of which a user must carry one; empty: any
    LimitWeapons m_LimitWeapon;
    float m_Radius;
    float m_MinRadius;
    int m_MaxUsers[NUM_TRACK_CATS];
    int m_CurrentUsers[NUM_TRACK_CATS][MaxTeams];
    int m_SerialNum;
    std::vector<Vector3f> m_LocalUsePoints;
    std::vector<bool> m_RelativeUsePoints;
    std::vector<Route> m_Routes;
    ClassPriority m_ClassPriority;
    float m_DefaultPriority;
    float m_RolePriorityBonus;
    int m_GoalStateFunction;
    int m_GoalState;
    int m_Version;
    // the version of the goal's type, which upgrades must reach
    int m_TypeVersion;
    bool m_OrientationValid;
    bool m_EulerValid;
    gmGCRoot<gmUserObject> m_ScriptObject;
    gmGCRoot<gmFunctionObject> m_InitNewFunc;
    gmGCRoot<gmFunctionObject> m_UpgradeFunc;
    gmGCRoot<gmFunctionObject> m_RenderFunc;
    gmGCRoot<gmFunctionObject> m_SerializeFunc;
    gmGCRoot<gmFunctionObject> m_SetPropertyFunc;
    gmGCRoot<gmFunctionObject> m_HelpFunc;
    gmGCRoot<gmFunctionObject> m_UpdateFunc;
    gmGCRoot<gmFunctionObject> m_HudDisplay;
    ThreadScoper m_ActiveThread[NUM_CALLBACKS];
    gmGCRoot<gmStringObject> m_ExtraDebugText;
    std::string m_TagName;
    std::string m_Name;
    std::string m_GroupName;
    int m_RandomUsePoint;
    int m_Range;
    bool m_HasRangeAABB;
    AABB m_RangeAABB;
    // how deep SetBaseGoalType calls are nested on this goal right now
    int m_BaseTypeDepth;

    static int sNextSerialNum;
    static std::vector<PersistentPriority> gPriorityList;
    static std::vector<PersistentRole> gRoleList;

  private:
    void _Init();
    void RefreshDynamicPosition();
    void SendTrigger(const char* tagName, const char* action, GameEntity activator);
    void UpdateEntityState();
    void UpdateControllingTeam();
    void UpdateFlagState();
    void RunUpdateCallback();
    bool RunUpgrade(gmMachine* machine, gmTableObject* props);

    MapGoalWPtr m_WeakPtr;
};

// The goal-tracking companions of script goals: each counts as one user of
// its goal while it points at a live goal.
class TrackablePtr
{
  public:
    explicit TrackablePtr(int category) : m_Category(category) {}
    ~TrackablePtr() { Reset(); }
    TrackablePtr(const TrackablePtr&) = delete;
    TrackablePtr& operator=(const TrackablePtr&) = delete;
    // teams outside 1..4 are not counted
    void Set(const MapGoalPtr& goal, int team);
    void Reset();
    MapGoalPtr Get() const { return m_Goal.lock(); }

  private:
    MapGoalWPtr m_Goal;
    int m_Category;
    int m_Team = 0;
};

struct Trackers
{
    Trackers() : InProgress(MapGoal::TRACK_INPROGRESS), InUse(MapGoal::TRACK_INUSE) {}
    void Reset()
    {
        InProgress.Reset();
        InUse.Reset();
    }
    TrackablePtr InProgress;
    TrackablePtr InUse;
};

// the script class of map goals, registered once per machine
void BindMapGoalScriptType(gmMachine* machine);
// the goal behind a script value, or null
MapGoal* MapGoalOf(gmMachine* machine, const gmVariable& value);
