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

// Puts the local client 0 in a squad of three Axis players and drives the client code from
// outside: squad strings go in through setSquad, status packets through serverCommand, and the
// tests read cgs.clientinfo, cg.fireTeams and the records behind CG_VKRFireteamInfo. Client 7 is a
// team mate outside the squad, so a lookup that ignores membership shows up.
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
        // The parser reads cgs.gameState, so the host's new string has to be copied there first.
        // The copy covers the other slots too, so one call also parses strings set on the host
        // earlier.
        host.setConfigstring(CS_FIRETEAMS + index, info);
        trap_GetGameState(&cgs.gameState);
        CG_ParseFireteams();
    }
    fireteamData_t* squadOf(int client)
    {
        return (fireteamData_t*)cgs.clientinfo[client].fireteamData;
    }
    // The pointer is not tested: a client without a status record must still yield one with valid
    // at kfalse.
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
    // Client 7 has a null squad pointer on both sides; two equal nulls must not pass for a shared
    // squad.
    EXPECT_EQ(CG_IsOnSameFireteam(7, 7), nullptr);
    EXPECT_EQ(CG_IsFireTeamLeader(3), ft);
    EXPECT_EQ(CG_IsFireTeamLeader(0), nullptr);
}

// The first eight hex digits are clients 32 to 63, the last eight clients 0 to 31, lowest bit
// first, so 00000001 00000001 names 32 and 0. This mask reads the same with its halves swapped;
// which half comes first is held by the fixture's 29, binary 101001, for clients 0, 3 and 5.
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
    // The first eight differ from the good string of SetUp in one point: ident 6, ident -1, a mask
    // of 15 digits, one of 17, one with the letter g, no leader, leader 64 and no ident.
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
        // The first round replaces the working squad of SetUp, so a refused string has to free the
        // slot and unlink its members, not leave the old squad standing.
        setSquad(0, s);
        EXPECT_FALSE(cg.fireTeams[0].inuse);
        EXPECT_EQ(squadOf(0), nullptr);
        EXPECT_EQ(CG_SortedFireTeamPlayerForPosition(0, 6), nullptr);
    }
}

TEST_F(FireteamTest, MembersSortLeaderFirstThenRankThenNumber)
{
    // a9 is binary 10101001: clients 0, 3, 5 and 7, led by 5. Clients 0 and 3 tie at rank 4 and
    // fall back to their numbers, and 7 with its lower rank comes last.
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
    // The second argument is a limit: position 2 fails under a limit of 2 although a third member
    // exists.
    EXPECT_EQ(CG_SortedFireTeamPlayerForPosition(2, 2), nullptr);
    EXPECT_EQ(CG_SortedFireTeamPlayerForPosition(0, 0), nullptr);
}

TEST_F(FireteamTest, ClientInformationChangeSortsTheMembersAgain)
{
    // leader 3, then 0 and 5 by number while their ranks are equal
    CG_SortClientFireteam();
    EXPECT_EQ(CG_SortedFireTeamPlayerForPosition(1, 6) - cgs.clientinfo, 0);
    // client 5 is promoted: its new record comes first after the leader at once
    host.setConfigstring(689 + 5, "\\n\\Other\\t\\1\\c\\0\\r\\6");
    // The command carries just the index; the text comes from the host, so it is set there first.
    // No CG_SortClientFireteam follows, so the handling of the command has to sort.
    serverCommand("cs " + std::to_string(689 + 5));
    const int expected[] = {3, 5, 0};
    for (int pos = 0; pos < 3; pos++)
    {
        clientInfo_t* ci = CG_SortedFireTeamPlayerForPosition(pos, 6);
        ASSERT_NE(ci, nullptr);
        EXPECT_EQ(ci - cgs.clientinfo, expected[pos]) << pos;
    }
}

TEST_F(FireteamTest, SelectedStringAddsTheLocalPlayer)
{
    EXPECT_STREQ(CG_BuildSelectedFirteamString(), "0");
    cgs.clientinfo[5].selected = ktrue;
    // Count first, then the client numbers. Client 5 alone is selected, but the local client 0 is
    // appended and counted.
    EXPECT_STREQ(CG_BuildSelectedFirteamString(), "2 5 0 ");
    cgs.clientinfo[0].selected = ktrue;
    // Selected itself, client 0 stands in its own place before 5 and is not appended a second
    // time.
    EXPECT_STREQ(CG_BuildSelectedFirteamString(), "2 0 5 ");
    cgs.clientinfo[3].cls = 2;
    EXPECT_TRUE(CG_FireteamHasClass(2, kfalse));
    // ktrue narrows the search to selected members; client 3 has the class but is not selected.
    EXPECT_FALSE(CG_FireteamHasClass(2, ktrue));
}

TEST_F(FireteamTest, StatusPacketFieldCountFollowsTheArgumentCount)
{
    // After the leader and the member count, the arguments left divided by the count give the
    // fields per member: 14 for two members make 7, 18 make 9, 12 make 6. Six are client, health,
    // area and three coordinates; then come the objective, and weapon with class. Left out, the
    // objective reads 0 and the other two -1. The last packet has 13, which two members cannot
    // share evenly.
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
        // Without this the refused packet would still find client 0 known from the case before.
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

TEST_F(FireteamTest, StatusNumbersAreReadFromTheWholeArgument)
{
    // leading zeros past the first 64 characters still belong to the number
    const std::string zeros(80, '0');
    // A reader that cut the argument at 64 characters would see zeros alone: health 0 here, and an
    // area of 0 below, which would pass.
    serverCommand("vkrftinfo 3 1 0 " + zeros + "5 1 0 0 0 0 7 1");
    ASSERT_TRUE(known(0));
    EXPECT_EQ(CG_VKRFireteamInfo(0)->health, 5);
    // an area of 81 the same way is out of range: the packet is dropped
    serverCommand("vkrftinfo 3 1 5 50 " + zeros + "81 0 0 0 0 7 1");
    EXPECT_FALSE(known(5));
    EXPECT_TRUE(known(0));
}

// a client named twice drops the packet, however its number is written; leading zeros name
// the same client and no other
TEST_F(FireteamTest, AClientTwiceInOnePacketIsCaughtByItsNumber)
{
    const std::string five = std::string(16, '0') + "5";
    serverCommand("vkrftinfo 3 2 " + five + " 50 1 0 0 0 0 7 1 5 60 1 0 0 0 0 7 1");
    EXPECT_FALSE(known(5));
    serverCommand("vkrftinfo 3 2 " + five + " 50 1 0 0 0 0 7 1 0 60 1 0 0 0 0 7 1");
    ASSERT_TRUE(known(5));
    ASSERT_TRUE(known(0));
    EXPECT_EQ(CG_VKRFireteamInfo(5)->health, 50);
    EXPECT_EQ(CG_VKRFireteamInfo(0)->health, 60);
}

TEST_F(FireteamTest, BadStatusPacketsAreDroppedWhole)
{
    // Client 5 gets a good record first, so the loop can show that a refused packet adds nothing
    // and leaves earlier records in place.
    serverCommand("vkrftinfo 3 1 5 80 2 0 0 0 0 7 1");
    ASSERT_TRUE(known(5));
    // What is refused, in order: health 1000, area 81, objective 5, weapon 64, class 7, a
    // coordinate one above 1048576, an objective held at health 0, client 0 listed twice, a leader
    // other than the squad's 3, client 7 from outside the squad, client 64, a letter in a number,
    // a count of 7 with one member's fields, a count of 0, and a coordinate too large for 32 bits.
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
    // An accepted packet replaces the earlier set: client 5 is not named in it and loses its
    // record.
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
    // The packet covers 3 and 5 but not the local client 0; the overlay has to draw all the same.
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
    // Ten characters pass whole; the 19 character name keeps its first ten and gains three dots.
    // The colour code ^1 vanishes, while a caret with nothing after it becomes a space.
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

// the lookups by position: team mates without a squad, the squads of the local team and the
// local squad's members, each in client (or slot) order and bounded by the matches looked at
TEST_F(FireteamTest, PositionLookupsFollowClientAndSlotOrder)
{
    for (int c : {9, 11})
    {
        cgs.clientinfo[c].infoValid = ktrue;
        cgs.clientinfo[c].team = c == 9 ? TEAM_AXIS : TEAM_ALLIES;
    }
    // squad Alpha of the other team (led by 11), squad Echo of ours (9 alone); 7 has none
    host.setConfigstring(CS_FIRETEAMS + 1, "\\id\\0\\l\\11\\c\\0000000000000800");
    setSquad(2, "\\id\\4\\l\\9\\c\\0000000000000200");
    auto client = [](const clientInfo_t* ci) { return ci ? (int)(ci - cgs.clientinfo) : -1; };

    struct
    {
        int pos, max;
        int loner, member;
        int squad; // slot of cg.fireTeams, -1 for none
    } cases[] = {
        {0, 6, 7, 0, 0},    {1, 6, -1, 3, 2},   {2, 6, -1, 5, -1},   {3, 6, -1, -1, -1},
        {1, 1, -1, -1, -1}, {0, 0, -1, -1, -1}, {-1, 6, -1, -1, -1},
    };
    // Position 1 of the squads is slot 2, because slot 1 belongs to the other team. Members come
    // as 0, 3, 5 with no precedence for leader 3, unlike the sorted lookup. A limit of 1 hides
    // position 1 even where a match exists.
    for (const auto& c : cases)
    {
        EXPECT_EQ(client(CG_ClientInfoForPosition(c.pos, c.max)), c.loner) << c.pos;
        EXPECT_EQ(client(CG_FireTeamPlayerForPosition(c.pos, c.max)), c.member) << c.pos;
        fireteamData_t* ft = CG_FireTeamForPosition(c.pos, c.max);
        EXPECT_EQ(ft ? (int)(ft - cg.fireTeams) : -1, c.squad) << c.pos;
    }
    // client 7 joins Echo: no team mate is left without a squad
    setSquad(2, "\\id\\4\\l\\9\\c\\0000000000000280");
    EXPECT_EQ(CG_ClientInfoForPosition(0, 6), nullptr);
    // without a squad of its own the local player has no members to list
    cgs.clientinfo[0].fireteamData = nullptr;
    EXPECT_EQ(CG_FireTeamPlayerForPosition(0, 6), nullptr);
}

// the request box: the first pending request of application, invitation and proposition
// asks its question while it waits; its negative values are status words
TEST_F(FireteamTest, RequestBoxAsksThePendingQuestionOrShowsItsStatus)
{
    cg.time = 20000;
    struct
    {
        int application, invitation, proposition; // client values; 99 for not pending
        bool buttons;
        const char* text;
    } cases[] = {
        {5, 3, 3, true, "Accept application from Other?"},
        {99, 3, 5, true, "Accept invitiation from Leader?"},
        {99, 99, 5, true, "Accept Leader's proposition to invite Other to join your fireteam?"},
        {-1, 3, 5, false, "Sent"},
        {99, -2, 5, false, "Failed"},
        {99, 99, -3, false, "Accepted"},
        {-4, 3, 5, false, "Sent"},
        {-5, 3, 5, false, nullptr},
        {64, 3, 5, false, nullptr},
        {99, 99, 99, false, nullptr},
    };
    for (const auto& c : cases)
    {
        cgs.applicationClient = c.application;
        // A request is pending while its end time lies after cg.time. The values used for 99 sit
        // on the other side: equal to the clock, half a second past, and 0.
        cgs.applicationEndTime = c.application == 99 ? cg.time : cg.time + 1;
        cgs.invitationClient = c.invitation;
        cgs.invitationEndTime = c.invitation == 99 ? cg.time - 500 : cg.time + 1;
        cgs.propositionClient = c.proposition;
        cgs.propositionClient2 = 3;
        cgs.propositionEndTime = c.proposition == 99 ? 0 : cg.time + 1000;
        // Buttons go with a question about a valid client number; a status word shows without
        // them. With -5 or 64 there is neither, and the invitation waiting behind stays hidden,
        // since the first pending request alone decides.
        EXPECT_EQ(CG_FireteamGetBoxNeedsButtons() != kfalse, c.buttons) << c.text;
        const char* text = CG_FireteamGetBoxText();
        if (!c.text)
            EXPECT_EQ(text, nullptr);
        else
        {
            ASSERT_NE(text, nullptr) << c.text;
            EXPECT_STREQ(text, c.text);
        }
    }
}

} // namespace
} // namespace hudtest
