// The one interface through which the library reaches navigation.
#pragma once

#include "CommandReciever.h"
#include "NavBridges.h"
#include "NavTypes.h"

#include <list>
#include <string>
#include <vector>

class Client;
class Path;
class gmMachine;
struct EntityInstance;

struct AvoidData
{
};

class PathPlannerBase : public CommandReciever
{
  public:
    // PlanPathToGoal() fills this by brace initialisation in member order, so reordering the
    // members would mix up the values.
    struct FailedPath
    {
        Vector3f m_Start;
        Vector3f m_End;
        int m_NextRenderTime;
        bool m_Render;
    };

    PathPlannerBase() : m_PlannerFlags(0) {}
    // NavigationManager deletes planners through a pointer to this class, which needs the
    // destructor to be virtual.
    ~PathPlannerBase() override {}

    // Runs before the flag names are registered; when it returns false, NavigationManager deletes
    // the planner.
    virtual bool Init() = 0;
    virtual void Update() = 0;
    virtual void Shutdown() = 0;
    virtual bool IsReady() const = 0;
    virtual void DrawActiveFrame() {}

    virtual Vector3f GetRandomDestination(Client* client, const Vector3f& start, NavFlags team) = 0;
    virtual void PlanPathToGoal(Client* client, const Vector3f& start, const Vector3f& goal,
                                NavFlags team) = 0;
    virtual int PlanPathToNearest(Client* client, const Vector3f& start,
                                  const std::vector<Vector3f>& goals, const NavFlags& team) = 0;
    // Returns an index into goals. As 0 can also come back when no route was found, ask
    // FoundGoal() before using it.
    virtual int PlanPathToNearest(Client* client, const Vector3f& start,
                                  const std::vector<Destination>& goals, const NavFlags& team) = 0;
    // The default drops ordinaryEntry and calls PlanPathToNearest(). A planner whose
    // PlanPathToNearest() forwards here, as PathPlannerWaypoint's does, must override this, or the
    // two would call each other without end.
    virtual int PlanPathToNearestWithEntryPolicy(Client* client, const Vector3f& start,
                                                 const std::vector<Destination>& goals,
                                                 const NavFlags& team, bool ordinaryEntry);
    virtual bool GetNavFlagByName(const std::string& name, NavFlags& out) const = 0;
    virtual Vector3f GetDisplayPosition(const Vector3f& pos) = 0;
    virtual bool IsDone() const = 0;
    virtual bool FoundGoal() const = 0;
    // Loads for the engine's current map by calling the overload below. A derived class that
    // declares just one of the two hides the other from calls through its own type.
    virtual bool Load(bool dl);
    virtual bool Load(const std::string& map, bool dl) = 0;
    virtual void Unload() = 0;
    virtual int GetLatestFileVersion() const = 0;
    virtual void RegisterGameGoals() = 0;
    virtual void GetPath(Path& path, int iterations) = 0;
    virtual const char* GetPlannerName() const = 0;
    virtual int GetPlannerType() const = 0;
    virtual void RegisterNavFlag(const std::string& name, const NavFlags& bits) = 0;
    virtual void RegisterScriptFunctions(gmMachine* machine) = 0;
    virtual void MarkAvoid(const Vector3f&, const AvoidData&) {}
    virtual bool GetNavInfo(const Vector3f& pos, int& id, std::string& name) = 0;
    // the game event's payload; its size is checked before it is read
    virtual void AddEntityConnection(const MessageHelper& message) = 0;
    virtual void RemoveEntityConnection(GameEntity entity) = 0;
    virtual void EntityCreated(const EntityInstance&) {}
    virtual void EntityDeleted(const EntityInstance&) {}
    virtual std::string _GetNavFileExtension() = 0;

    bool IsViewOn() const { return IsPlannerFlag(NAV_VIEW); }

  protected:
    // Takes a flag's number, not its mask: WAYPOINT_ISDONE is 3 and tests the bit worth 8. Numbers
    // must stay below 32, the width of the word.
    bool IsPlannerFlag(int bit) const { return (m_PlannerFlags >> bit) & 1u; }
    void SetPlannerFlag(int bit, bool on)
    {
        m_PlannerFlags = on ? (m_PlannerFlags | (1u << bit)) : (m_PlannerFlags & ~(1u << bit));
    }

    std::list<FailedPath> m_FailedPathList;
    uint32_t m_PlannerFlags;
};
