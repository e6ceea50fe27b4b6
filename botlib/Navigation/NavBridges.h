// What navigation asks of the bot client and of the game. The game manager
// installs its answers through NavigationManager; until it does, the defaults
// answer as a game without those features would (no walk test, no callbacks).
#pragma once

#include "BotTypes.h"
#include "NavTypes.h"

#include <memory>

class Client;
class PathPlannerBase;
class Waypoint;

enum BlockableStatus
{
    B_PATH_OPEN = 0,
    B_PATH_CLOSED = 1,
    B_INVALID_FLAGS = 2,
};
typedef BlockableStatus (*pfbWpPathCheck)(const Waypoint* from, const Waypoint* to, bool draw);

class INavClientBridge
{
  public:
    virtual ~INavClientBridge() {}
    // bots of this modification pick their start waypoint by a walk test and
    // reserve their routes
    virtual bool UseValidatedWalkEntries(const Client*) const { return false; }
    virtual int GetGameId(const Client*) const { return -1; }
    virtual int GetTeam(const Client*) const { return 0; }
    virtual NavFlags GetTeamFlag(const Client*) const { return 0; }
    virtual uint32_t GetRoleMask(const Client*) const { return 0; }
    virtual BitFlag64 GetEntityFlags(const Client*) const { return BitFlag64(); }
    virtual Vector3f GetPosition(const Client*) const { return Vector3f(0.f, 0.f, 0.f); }
    virtual bool TraceWalkTo(const Client*, const Vector3f&, NavFlags) const { return false; }
    // false keeps the search off the waypoint
    virtual bool NavCallback(const Client*, NavFlags, const Waypoint*, const Waypoint*) const
    {
        return true;
    }
};
typedef std::shared_ptr<INavClientBridge> NavClientBridgePtr;

class INavGameBridge
{
  public:
    virtual ~INavGameBridge() {}
    // registers every navigation flag name through RegisterNavFlag
    virtual void RegisterNavigationFlags(PathPlannerBase*) {}
    virtual pfbWpPathCheck GetPathCheck() const { return nullptr; }
    // default: the current game's global event dispatch
    virtual void DispatchGlobalEvent(const MessageHelper& message);
    virtual int GetGameMsec() const;
    // the goal manager turns goal-spot waypoints into goals
    virtual void CheckWaypointForGoal(Waypoint*) {}
};
typedef std::shared_ptr<INavGameBridge> NavGameBridgePtr;
