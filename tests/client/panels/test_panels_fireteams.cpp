// Fireteams: the squad strings, the sorted member order, the selected-members string, the
// strict status packet reader and the overlay's size.
#include <cstring>
#include <string>

#include "cg_fireteams.h"
#include "hud_host.h"

namespace hudtest
{
namespace
{

class FireteamTest : public HudTest
{
  protected:
    void SetUp() override
    {
        HudTest::SetUp();
        setSnapshot(PM_NORMAL);
        cg.snap->ps.clientNum = 0;
        cg.clientNum = 0;
        CG_VKRFireteamReset();
        for (int c : {0, 3, 5, 7})
        {
            cgs.clientinfo[c].infoValid = ktrue;
            cgs.clientinfo[c].team = TEAM_AXIS;
        }
        std::strcpy(cgs.clientinfo[0].name, "Me");
        std::strcpy(cgs.clientinfo[3].name, "Leader");
        std::strcpy(cgs.clientinfo[5].name, "Other");
        // clients 0, 3 and 5 in squad Charlie led by 3; client 7 is in no squad
        setSquad(0, "\\id\\2\\l\\3\\c\\0000000000000029");
    }
    void setSquad(int index, const std::string& info)
    {
        host.setConfigstring(CS_FIRETEAMS + index, info);
        trap_GetGameState(&cgs.gameState);
        CG_ParseFireteams();
    }
    fireteamData_t* squadOf(int client)
    {
        return (fireteamData_t*)cgs.clientinfo[client].fireteamData;
    }
    bool known(int client) { return CG_VKRFireteamInfo(client)->valid != kfalse; }
};

TEST_F(FireteamTest, SquadStringLinksMembersAndLeader)
{
    fireteamData_t* ft = squadOf(0);
    ASSERT_NE(ft, nullptr);
    EXPECT_TRUE(ft->inuse);
    EXPECT_EQ(ft->ident, 2);
    EXPECT_EQ(ft->leader, 3);
    EXPECT_EQ(squadOf(3), ft);
    EXPECT_EQ(squadOf(5), ft);
    EXPECT_EQ(squadOf(7), nullptr);
    EXPECT_EQ(ft->joinOrder[5], 1);
    EXPECT_EQ(ft->joinOrder[7], 0);
    EXPECT_EQ(CG_IsOnSameFireteam(0, 5), ft);
    EXPECT_EQ(CG_IsOnSameFireteam(0, 7), nullptr);
    EXPECT_EQ(CG_IsOnSameFireteam(7, 7), nullptr);
    EXPECT_EQ(CG_IsFireTeamLeader(3), ft);
    EXPECT_EQ(CG_IsFireTeamLeader(0), nullptr);
}

TEST_F(FireteamTest, MaskHalvesAreHighClientsThenLowClients)
{
    setSquad(0, "\\id\\0\\l\\0\\c\\0000000100000001");
    EXPECT_NE(squadOf(0), nullptr);
    EXPECT_EQ(squadOf(32), squadOf(0));
    EXPECT_EQ(squadOf(1), nullptr);
    EXPECT_EQ(squadOf(33), nullptr);
}

TEST_F(FireteamTest, MalformedSquadStringsGiveNoSquad)
{
    const char* strings[] = {
        "\\id\\6\\l\\3\\c\\0000000000000029",
        "\\id\\-1\\l\\3\\c\\0000000000000029",
        "\\id\\2\\l\\3\\c\\000000000000029",
        "\\id\\2\\l\\3\\c\\00000000000000029",
        "\\id\\2\\l\\3\\c\\000000000000002g",
        "\\id\\2\\c\\0000000000000029",
        "\\id\\2\\l\\64\\c\\0000000000000029",
        "\\l\\3\\c\\0000000000000029",
        "",
    };
    for (const char* s : strings)
    {
        SCOPED_TRACE(s);
        setSquad(0, s);
        EXPECT_FALSE(cg.fireTeams[0].inuse);
        EXPECT_EQ(squadOf(0), nullptr);
        EXPECT_EQ(CG_SortedFireTeamPlayerForPosition(0, 6), nullptr);
    }
}

TEST_F(FireteamTest, MembersSortLeaderFirstThenRankThenNumber)
{
    setSquad(0, "\\id\\2\\l\\5\\c\\00000000000000a9");
    cgs.clientinfo[7].fireteamData = squadOf(0);
    cgs.clientinfo[3].rank = 4;
    cgs.clientinfo[0].rank = 4;
    CG_SortClientFireteam();
    const int expected[] = {5, 0, 3, 7};
    for (int pos = 0; pos < 4; pos++)
    {
        clientInfo_t* ci = CG_SortedFireTeamPlayerForPosition(pos, 6);
        ASSERT_NE(ci, nullptr);
        EXPECT_EQ(ci - cgs.clientinfo, expected[pos]) << pos;
    }
    EXPECT_EQ(CG_SortedFireTeamPlayerForPosition(4, 6), nullptr);
    EXPECT_EQ(CG_SortedFireTeamPlayerForPosition(2, 2), nullptr);
    EXPECT_EQ(CG_SortedFireTeamPlayerForPosition(0, 0), nullptr);
}

TEST_F(FireteamTest, SelectedStringAddsTheLocalPlayer)
{
    EXPECT_STREQ(CG_BuildSelectedFirteamString(), "0");
    cgs.clientinfo[5].selected = ktrue;
    EXPECT_STREQ(CG_BuildSelectedFirteamString(), "2 5 0 ");
    cgs.clientinfo[0].selected = ktrue;
    EXPECT_STREQ(CG_BuildSelectedFirteamString(), "2 0 5 ");
    cgs.clientinfo[3].cls = 2;
    EXPECT_TRUE(CG_FireteamHasClass(2, kfalse));
    EXPECT_FALSE(CG_FireteamHasClass(2, ktrue));
}

TEST_F(FireteamTest, StatusPacketFieldCountFollowsTheArgumentCount)
{
    struct
    {
        const char* packet;
        bool accepted;
        int weapon, playerClass, objective;
    } cases[] = {
        {"vkrftinfo 3 2 0 100 4 10 20 30 1 3 50 0 1 2 3 0", true, -1, -1, 1},
        {"vkrftinfo 3 2 0 100 4 10 20 30 1 12 5 3 50 0 1 2 3 0 -1 -1", true, 12, 5, 1},
        {"vkrftinfo 3 2 0 100 4 10 20 30 3 50 0 1 2 3", true, -1, -1, 0},
        {"vkrftinfo 3 2 0 100 4 10 20 30 3 50 0 1 2 3 0", false, 0, 0, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.packet);
        CG_VKRFireteamInvalidate();
        serverCommand(c.packet);
        ASSERT_EQ(known(0), c.accepted);
        if (!c.accepted)
            continue;
        const vkr_fireteamInfo_t* rec = CG_VKRFireteamInfo(0);
        EXPECT_EQ(rec->health, 100);
        EXPECT_EQ(rec->area, 4);
        EXPECT_EQ(rec->origin[2], 30.0f);
        EXPECT_EQ(rec->objective, c.objective);
        EXPECT_EQ(rec->weapon, c.weapon);
        EXPECT_EQ(rec->playerClass, c.playerClass);
        EXPECT_EQ(rec->leader, 3);
        EXPECT_EQ(rec->time, cg.time);
        EXPECT_TRUE(known(3));
        EXPECT_FALSE(known(5));
    }
}

TEST_F(FireteamTest, BadStatusPacketsAreDroppedWhole)
{
    serverCommand("vkrftinfo 3 1 5 80 2 0 0 0 0 7 1");
    ASSERT_TRUE(known(5));
    const char* packets[] = {
        "vkrftinfo 3 1 0 1000 1 0 0 0 0 7 1",
        "vkrftinfo 3 1 0 50 81 0 0 0 0 7 1",
        "vkrftinfo 3 1 0 50 1 0 0 0 5 7 1",
        "vkrftinfo 3 1 0 50 1 0 0 0 0 64 1",
        "vkrftinfo 3 1 0 50 1 0 0 0 0 7 7",
        "vkrftinfo 3 1 0 50 1 1048577 0 0 0 7 1",
        "vkrftinfo 3 1 0 0 1 0 0 0 1 7 1",
        "vkrftinfo 3 2 0 50 1 0 0 0 0 50 1 0 0 0",
        "vkrftinfo 5 1 0 50 1 0 0 0 0 7 1",
        "vkrftinfo 3 1 7 50 1 0 0 0 0 7 1",
        "vkrftinfo 3 1 64 50 1 0 0 0 0 7 1",
        "vkrftinfo 3 1 0 5x 1 0 0 0 0 7 1",
        "vkrftinfo 3 7 0 50 1 0 0 0",
        "vkrftinfo 3 0",
        "vkrftinfo 3 1 0 50 1 0 0 99999999999 0 7 1",
    };
    for (const char* p : packets)
    {
        SCOPED_TRACE(p);
        serverCommand(p);
        EXPECT_TRUE(known(5));
        EXPECT_FALSE(known(0));
    }
    // in limbo with nothing carried is fine
    serverCommand("vkrftinfo 3 1 0 -1 0 0 0 0 0 7 1");
    EXPECT_TRUE(known(0));
    EXPECT_FALSE(known(5));
}

TEST_F(FireteamTest, MemberOfAnotherTeamOrSquadIsRefused)
{
    cgs.clientinfo[5].team = TEAM_ALLIES;
    serverCommand("vkrftinfo 3 1 5 50 1 0 0 0");
    EXPECT_FALSE(known(5));
    cgs.clientinfo[0].fireteamData = nullptr;
    serverCommand("vkrftinfo 3 1 3 50 1 0 0 0");
    EXPECT_FALSE(known(3));
}

TEST_F(FireteamTest, OverlaySizeFollowsTheMembers)
{
    trap_Cvar_Set("cg_drawFireteamOverlay", "1");
    float height = CG_VKRFireteamHeight();
    EXPECT_FLOAT_EQ(height, 18.0f + 14 * 3);
    EXPECT_GT(CG_VKRFireteamWidth(), 195.0f);
    cg.showFireteamMenu = ktrue;
    EXPECT_FLOAT_EQ(CG_VKRFireteamHeight(), 0.0f);
    EXPECT_FLOAT_EQ(CG_VKRFireteamWidth(), 0.0f);
    cg.showFireteamMenu = kfalse;
    cgs.clientinfo[0].team = TEAM_SPECTATOR;
    EXPECT_FLOAT_EQ(CG_VKRFireteamHeight(), 0.0f);
}

TEST_F(FireteamTest, OverlayDrawsOnlyForASquadMember)
{
    serverCommand("vkrftinfo 3 2 3 80 2 0 0 0 0 7 1 5 20 0 100 100 0 0 -1 -1");
    clearDrawing();
    CG_DrawFireTeamOverlay(8, 8, 220, 0);
    EXPECT_FALSE(drawing().empty());
    cgs.clientinfo[0].fireteamData = nullptr;
    clearDrawing();
    CG_DrawFireTeamOverlay(8, 8, 220, 0);
    EXPECT_TRUE(drawing().empty());
}

TEST_F(FireteamTest, NamesAreCleanedAndCut)
{
    struct
    {
        const char* name;
        const char* shown;
    } cases[] = {
        {"^1Bob", "Bob"},
        {"NineteenCharsLong!!", "NineteenCh..."},
        {"TenLetters", "TenLetters"},
        {"Bo^", "Bo "},
    };
    for (const auto& c : cases)
    {
        char out[32];
        CG_VKRFireteamName(c.name, out, sizeof(out));
        EXPECT_STREQ(out, c.shown) << c.name;
    }
}

} // namespace
} // namespace hudtest
