// The base game's game and bot client. What is here so far: the names and
// folders, the version, the log size, and how the base game adds bots and
// takes joining bots.
#pragma once

#include "Client.h"
#include "IGame.h"

#include <deque>
#include <string>

// The base game's voice chats by macro id: 1..48 to the team, 50..62 to all,
// 64..85 to the fireteam.
class ND_VoiceMacros
{
  public:
    enum
    {
        NumMacros = 87
    };
    static void SendVoiceMacro(Client* bot, int macroId);
    // the first id whose text equals the given one exactly; 0 when none does
    static int GetVChatId(const char* text);
};

class ND_Client : public Client
{
  public:
    ND_Client() { m_StepHeight = 8.f; }
    int GetTeamFlag() override { return GetTeamFlag(m_Team); }
    int GetTeamFlag(int) override { return 0; }
    float GetGameVar(GameVar) const override { return 0.f; }
    float GetAvoidRadius(int) const override { return 0.f; }
    void SendVoiceMacro(int macroId) override { ND_VoiceMacros::SendVoiceMacro(this, macroId); }
    int HandleVoiceMacroEvent(const MessageHelper& message) override;
    bool DoesBotHaveFlag(MapGoalPtr) override { return false; }
};

enum
{
    ND_MAX_WEAPONS = 128,
    ND_MAX_EXTRA_WEAPON_NAMES = 64,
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
    std::string GetGoalScriptStem(bool saving) override;
    int GetLogSize() override;
    void GetGameVars(GameVars& vars) override;
    Client* CreateGameClient() override { return new ND_Client; }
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

  private:
    // this game's copy of the weapon enumeration: names added by weapon
    // scripts live and die with the game object
    IntEnum m_Weapons[ND_MAX_WEAPONS];
    int m_NumWeapons = 0;
    std::deque<std::string> m_ExtraWeaponNames;
};
