// The base game's game and bot client. What is here so far: the names and
// folders, the version, the log size, and how the base game adds bots and
// takes joining bots.
#pragma once

#include "Client.h"
#include "IGame.h"

class ND_Client : public Client
{
  public:
    ND_Client() { m_StepHeight = 8.f; }
    int GetTeamFlag() override { return GetTeamFlag(m_Team); }
    int GetTeamFlag(int) override { return 0; }
    float GetGameVar(GameVar) const override { return 0.f; }
    float GetAvoidRadius(int) const override { return 0.f; }
    void SendVoiceMacro(int) override {}
    bool DoesBotHaveFlag(MapGoalPtr) override { return false; }
};

class ND_Game : public IGame
{
  public:
    bool Init() override;
    int GetVersionNum() const override { return ND_VERSION_LATEST; }
    // the older interface generation comes through its adapter
    bool CheckVersion(int version) override
    {
        return version == ND_VERSION_LATEST || version == ND_VERSION_0_71;
    }
    const char* GetGameName() const override { return "VKR2"; }
    const char* GetDLLName() const override { return "vexabot_nd"; }
    const char* GetModSubFolder() const override { return "nd"; }
    const char* GetNavSubfolder() const override { return "nd/nav"; }
    const char* GetScriptSubfolder() const override { return "nd/scripts"; }
    const char* GetGameDatabaseAbbrev() const override { return "nd"; }
    eNavigatorID GetDefaultNavigator() const override { return NAVID_WP; }
    int GetLogSize() override;
    void GetGameVars(GameVars&) override {}
    Client* CreateGameClient() override { return new ND_Client; }
    void GetWeaponEnumeration(const IntEnum*& table, int& count) override;
    void GetTeamEnumeration(const IntEnum*& table, int& count) override;
    void ClientJoined(const Event_SystemClientConnected* joined) override;
    void AddBot(Msg_Addbot& msg, bool createNow) override;

    // whether the server runs the modification "vkr2"
    static bool IsVKR();
};
