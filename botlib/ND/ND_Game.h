// The base game's game object: names and folders, versions, class, team and
// weapon tables, script constants, sensing answers, the blockable-link test
// and how the base game adds bots and takes joining bots.
#pragma once

#include "IGame.h"
#include "ND_Client.h"
#include "NavBridges.h"
#include "Utils.h"

#include <string>

struct TargetInfo;

enum
{
    ND_MAX_WEAPONS = 128,
    ND_MAX_EXTRA_WEAPON_NAMES = 64,
    ND_EXTRA_WEAPON_NAME_BYTES = 1024,
};

class ND_Game : public IGame
{
  public:
    ND_Game();
    bool Init() override;
    int GetVersionNum() const override { return ND_VERSION_LATEST; }
    // the older interface generation comes through its adapter
    bool CheckVersion(int version) override
    {
        return version == ND_VERSION_LATEST || version == ND_VERSION_0_71;
    }
    const char* GetGameName() const override { return "Dunmoor"; }
    const char* GetDLLName() const override;
    const char* GetModSubFolder() const override { return "nd"; }
    const char* GetNavSubfolder() const override { return "nd/nav"; }
    const char* GetScriptSubfolder() const override { return "nd/scripts"; }
    const char* GetGameDatabaseAbbrev() const override { return "nd"; }
    eNavigatorID GetDefaultNavigator() const override { return NAVID_WP; }
    NavFlags DeprecatedNavigationFlags() const override { return 0x0026E80D1701E01CULL; }
    void RegisterNavigationFlags(PathPlannerBase* planner) override;
    void RegisterPathCheck(pfbWpPathCheck& check) override;
    bool ReadyForDebugWindow() const override;
    // null when waypoints can be drawn, else why not
    const char* IsDebugDrawSupported() const override;
    std::string GetGoalScriptStem(bool saving) override;
    int GetLogSize() override;
    void GetGameVars(GameVars& vars) override;
    Client* CreateGameClient() override { return new ND_Client; }
    GoalManager* GetGoalManager() override;
    const char* FindClassName(obint32 classId) override;
    bool AddWeaponId(const char* name, int id) override;
    void GetWeaponEnumeration(const IntEnum*& table, int& count) override;
    void GetTeamEnumeration(const IntEnum*& table, int& count) override;
    void ClientJoined(const Event_SystemClientConnected* joined) override;
    void AddBot(Msg_Addbot& msg, bool createNow) override;

    void InitScriptBinds(gmMachine* machine) override;
    void InitScriptClasses(gmMachine* machine, gmTableObject* table) override;
    void InitScriptSkills(gmMachine* machine, gmTableObject* table) override;
    void InitScriptEvents(gmMachine* machine, gmTableObject* table) override;
    void InitScriptEntityFlags(gmMachine* machine, gmTableObject* table) override;
    void InitScriptPowerups(gmMachine* machine, gmTableObject* table) override;
    void InitScriptCategories(gmMachine* machine, gmTableObject* table) override;
    void InitVoiceMacros(gmMachine* machine, gmTableObject* table) override;

    // refills the weapon enumeration in use from the base table
    void InitWeaponEnum();

    // whether scripts may set this server cvar: only the bot library's own
    static bool IsScriptCvar(const char* name);

    // whether the server runs the modification "vkr2"
    static bool IsVKR();

    static float GetEntityClassTraceOffset(int entityClass, const BitFlag64& entityFlags);
    static float GetEntityClassAimOffset(int entityClass, const BitFlag64& entityFlags);
    static float GetEntityClassAvoidRadius(int entityClass);
    // how far away a bot notices an entity of this class and category
    static void GetEntityVisDistance(float& distance, int entityClass, const BitFlag32& category,
                                     const Client* bot);
    static void GetEntityVisDistance(float& distance, const TargetInfo& target, const Client* bot);
    static bool CanSensoreEntity(const EntityInstance& entity);
    static void AddSensorCategory(BitFlag32 category);
    static void ReleaseWeapon(int& weaponId);
    // whether the link between the waypoints is open, closed or not one the
    // base game decides on
    static BlockableStatus PathCheck(const Waypoint* from, const Waypoint* to, bool draw);

    // whether bots look out for land mines: set once a bot's sensors ask
    static bool m_WatchForMines;

  private:
    // this game's copy of the weapon enumeration: names added by weapon
    // scripts live and die with the game object
    IntEnum m_Weapons[ND_MAX_WEAPONS];
    int m_NumWeapons = 0;
    StringBuffer m_ExtraWeaponNames{ND_MAX_EXTRA_WEAPON_NAMES, ND_EXTRA_WEAPON_NAME_BYTES};
};

// the base game's factory: the game manager makes its game object with it
IGame* CreateGameInstance();
