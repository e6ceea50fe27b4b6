// The base game's bot client: its events, walk hulls, team flags, voice
// macros, sniper weapons, skills and waypoint callbacks.
#pragma once

#include "Client.h"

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
    ND_Client();

    void ProcessEvent(const MessageHelper& message, CallbackParameters& params) override;
    void Init(int gameId) override;
    void Update() override;
    void UpdateBotInput() override;
    bool UseValidatedWalkEntries() const override;
    bool GetNavigationHull(AABB& hull, obuint64 navFlags) const override;
    int GetTeamFlag() override { return GetTeamFlag(m_Team); }
    int GetTeamFlag(int team) override;
    void ProcessGotoNode(const Path& path) override;
    float GetGameVar(GameVar var) const override;
    float GetAvoidRadius(int classId) const override;
    void SendVoiceMacro(int macroId) override { ND_VoiceMacros::SendVoiceMacro(this, macroId); }
    int HandleVoiceMacroEvent(const MessageHelper& message) override;
    bool DoesBotHaveFlag(MapGoalPtr goal) override;
    bool IsItemGrabbable(GameEntity entity) override;
    bool IsFlagGrabbable(MapGoalPtr goal) override;
    bool CanBotSnipe() override;
    bool GetSniperWeapon(int& nonScoped, int& scoped) override;
    float GetSkills(gmMachine* machine, gmTableObject* table) override;
    float NavCallback(const NavFlags& navFlags, Waypoint* from, Waypoint* to) override;
    // limbo and the wounded state in place of the plain dead state
    void SetupBehaviorTree() override;

    float GetBreakableTargetDist() const { return m_BreakableTargetDistance; }

    // how far away a breakable object is still a target
    float m_BreakableTargetDistance = 0.f;
};
