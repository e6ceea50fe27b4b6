// The fireteam menu: key sequences and the commands they send, hidden entries, player pages.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cg_consolecmds.h"
#include "cg_fireteams.h"
#include "cg_panelbuttons.h"
#include "hud_host.h"

// Drives the fireteam menu as client 5 of the Axis team and checks the commands it sends. Squads
// are written as configstrings and parsed by the game code, the menu is opened at a chosen mode,
// and keys then go through one function that either runs an entry or only tells whether it is
// available. A key moves the menu state in cgInput or sends a command, which the host records. The
// last tests draw the menu and its lists and inspect the recorded render calls.
extern vmCvar_t cg_quickMessageAlt;

namespace hudtest
{
namespace
{

class FireteamMenuTest : public HudTest
{
  protected:
    void SetUp() override
    {
        HudTest::SetUp();
        // Comes first because cg.snap is written through two lines further down.
        setSnapshot(PM_NORMAL);
        cg.clientNum = 5;
        cg.snap->ps.clientNum = 5;
        setQuickAlt("0");
        addPlayer(5, TEAM_AXIS);
    }
    void setQuickAlt(const char* value)
    {
        // The menu reads the vmCvar_t copy, which changes only with the update call. "0" selects
        // the letter keys and "1" the digit keys.
        trap_Cvar_Set("cg_quickMessageAlt", value);
        trap_Cvar_Update(&cg_quickMessageAlt);
    }
    void addPlayer(int client, int team)
    {
        cgs.clientinfo[client].infoValid = ktrue;
        cgs.clientinfo[client].team = team;
        std::snprintf(cgs.clientinfo[client].name, sizeof(cgs.clientinfo[client].name), "P%d",
                      client);
    }
    // squad slot 0, led by leader, with the clients of mask (clients 0..31)
    void setSquad(int leader, unsigned mask, int slot = 0)
    {
        char info[128];
        // The member field has 16 hex digits, eight zeros and then the mask. Client 5 alone is 1
        // << 5 and gives 0000000000000020.
        std::snprintf(info, sizeof(info), "\\id\\%d\\l\\%d\\c\\00000000%08x", slot, leader, mask);
        host.setConfigstring(CS_FIRETEAMS + slot, info);
        // The parser works from cgs.gameState, so the new configstring has to be copied there
        // before CG_ParseFireteams runs.
        trap_GetGameState(&cgs.gameState);
        CG_ParseFireteams();
    }
    // Sets the mode after the event call, so the wanted page stands whatever that call chose. Mode
    // 0 is the message menu, 1 the squad commands, 2 the squads to apply to and 4 the players to
    // invite.
    void open(int mode)
    {
        CG_EventHandling(CESTRA_EVENT_FIRETEAMMSG, kfalse);
        cgInput.ftMenuMode = mode;
    }
    // Runs the entry behind the key, while handles() below passes kfalse and only asks whether the
    // key has a visible entry.
    bool press(int key) { return CG_FireteamCheckExecKey(key, ktrue) != kfalse; }
    bool handles(int key) { return CG_FireteamCheckExecKey(key, kfalse) != kfalse; }
    std::string lastConsole() const
    {
        return host.consoleCommands().empty() ? "" : host.consoleCommands().back();
    }
    std::string lastClient() const
    {
        return host.clientCommands().empty() ? "" : host.clientCommands().back();
    }
};

TEST_F(FireteamMenuTest, LoneLeaderSeesOnlyDisbandAndLeave)
{
    setSquad(5, 1u << 5);
    open(1);
    for (int key : {'i', 'k', 'w', 'c', 'a'})
        EXPECT_FALSE(handles(key)) << (char)key;
    EXPECT_TRUE(handles('d'));
    EXPECT_TRUE(handles('l'));
    // Letters are matched in lower case only.
    EXPECT_FALSE(handles('D'));
    // With digits the visible entries are numbered without gaps: disband is 1 and leave is 2,
    // however many entries are hidden before or between them. The letters stop working.
    setQuickAlt("1");
    EXPECT_TRUE(handles('1'));
    EXPECT_TRUE(handles('2'));
    EXPECT_FALSE(handles('3'));
    EXPECT_FALSE(handles('d'));
    EXPECT_TRUE(press('1'));
    EXPECT_EQ(lastConsole(), "fireteam disband\n");
    // An entry that sends a command also closes the menu.
    EXPECT_EQ(cgInput.eventHandling, CESTRA_EVENT_NONE);
}

TEST_F(FireteamMenuTest, SquadRootCommandsByRole)
{
    struct
    {
        const char* name;
        int leader;
        unsigned mask;
        int key;
        const char* command;
    } cases[] = {
        {"leader leaves", 5, 1u << 5, 'l', "fireteam leave\n"},
        {"member leaves", 3, (1u << 5) | (1u << 3), 'l', "fireteam leave\n"},
        {"no squad creates", 3, 1u << 3, 'c', "fireteam create\n"},
    };
    addPlayer(3, TEAM_AXIS);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        setSquad(c.leader, c.mask);
        // Needed in every round, since the command of the round before closed the menu.
        open(1);
        EXPECT_TRUE(press(c.key));
        EXPECT_EQ(lastConsole(), c.command);
    }
}

TEST_F(FireteamMenuTest, ApplyListsTheTeamsSquadsAndSendsTheSlot)
{
    addPlayer(3, TEAM_AXIS);
    addPlayer(9, TEAM_ALLIES);
    setSquad(9, 1u << 9, 0);
    // Slot 2 with slot 1 left empty shows that the letter follows the slot and not the position in
    // the list.
    setSquad(3, 1u << 3, 2);
    open(1);
    ASSERT_TRUE(press('a'));
    EXPECT_EQ(cgInput.ftMenuMode, 2);
    // Moving on to a list keeps the menu open, unlike sending a command.
    EXPECT_EQ(cgInput.eventHandling, CESTRA_EVENT_FIRETEAMMSG);
    // the other team's squad Alpha is not listed, our Charlie is
    EXPECT_FALSE(handles('a'));
    ASSERT_TRUE(press('c'));
    // Commands count squads from one, so slot 2 is sent as 3.
    EXPECT_EQ(lastConsole(), "fireteam apply 3\n");
}

TEST_F(FireteamMenuTest, InviteListPagesByEight)
{
    setSquad(5, 1u << 5);
    // Twelve players, 10 to 21: the first page holds 10 to 17 under a to h, the second 18 to 21
    // under a to d. Client 5 is in the squad already and is not listed.
    for (int c = 10; c < 22; c++)
        addPlayer(c, TEAM_AXIS);
    open(1);
    ASSERT_TRUE(press('i'));
    EXPECT_EQ(cgInput.ftMenuMode, 4);
    EXPECT_EQ(cgInput.ftMenuPos, 2);
    EXPECT_FALSE(handles('p'));
    EXPECT_TRUE(handles('h'));
    ASSERT_TRUE(press('n'));
    EXPECT_EQ(cgInput.ftMenuModeEx, 1);
    EXPECT_FALSE(handles('n'));
    EXPECT_FALSE(handles('e'));
    EXPECT_TRUE(handles('d'));
    ASSERT_TRUE(press('p'));
    EXPECT_EQ(cgInput.ftMenuModeEx, 0);
    EXPECT_TRUE(host.consoleCommands().empty());
    // The backquote is the character just before 'a' and would be entry -1.
    EXPECT_FALSE(handles('`'));
    ASSERT_TRUE(press('b'));
    // The second entry of the first page is client 11, sent counted from one as 12.
    EXPECT_EQ(lastConsole(), "fireteam invite 12\n");
}

TEST_F(FireteamMenuTest, KickNamesASquadMate)
{
    addPlayer(7, TEAM_AXIS);
    setSquad(5, (1u << 5) | (1u << 7));
    open(1);
    ASSERT_TRUE(press('k'));
    // The local player is left out of the list, so 'a' is client 7 and the command carries 8.
    ASSERT_TRUE(press('a'));
    EXPECT_EQ(lastConsole(), "fireteam kick 8\n");
}

TEST_F(FireteamMenuTest, MessageRootHidesClassesWithoutSelectedMembers)
{
    addPlayer(3, TEAM_AXIS);
    cgs.clientinfo[3].cls = 2;
    setSquad(5, (1u << 5) | (1u << 3));
    open(0);
    EXPECT_FALSE(handles('m'));
    EXPECT_FALSE(handles('e'));
    // The flag is read when the key is checked, so the entry appears without reopening the menu.
    cgs.clientinfo[3].selected = ktrue;
    EXPECT_TRUE(handles('e'));
    ASSERT_TRUE(press('a'));
    // -1 stands for no class, then come the number of clients and their numbers. Client 5 is
    // addressed too although only 3 was flagged here. The list ends in a space of its own, hence
    // the double gap.
    EXPECT_EQ(lastClient(), "vsay_buddy -1 2 3 5  FTAttack");
}

TEST_F(FireteamMenuTest, ClassListSendsItsVoiceMessage)
{
    addPlayer(3, TEAM_AXIS);
    cgs.clientinfo[3].cls = 1;
    cgs.clientinfo[3].selected = ktrue;
    setSquad(5, (1u << 5) | (1u << 3));
    open(0);
    ASSERT_TRUE(press('m'));
    // The class entry sends nothing yet: it remembers class 1, which becomes the first argument of
    // the message in place of -1.
    EXPECT_EQ(cgInput.ftMenuPos, 1);
    EXPECT_FALSE(handles('c'));
    ASSERT_TRUE(press('r'));
    EXPECT_EQ(lastClient(), "vsay_buddy 1 2 3 5  FTReviveTeamMate");
}

// General leaves the menu for the menu module's quick fireteam message popup (10, or 11 with
// the digit keys); the "mp_fireteammsg" word still opens and closes the menu itself
TEST_F(FireteamMenuTest, GeneralOpensTheQuickFireteamMessagePopup)
{
    setSquad(5, 1u << 5);
    struct Case
    {
        const char* alt;
        int key;
        const char* menu;
    } cases[] = {{"0", 'g', "10"}, {"1", '6', "11"}};
    for (const Case& c : cases)
    {
        setQuickAlt(c.alt);
        open(0);
        // Cleared after opening, so the log holds only what the key press itself calls.
        host.clearCallLog();
        ASSERT_TRUE(press(c.key)) << c.alt;
        EXPECT_FALSE(cg.showFireteamMenu) << c.alt;
        std::vector<std::string> popups;
        for (const HostCallRecord& call : host.callLog())
            if (call.number == CG_INGAME_POPUP)
                popups.push_back(call.text);
        EXPECT_EQ(popups, std::vector<std::string>{c.menu}) << c.alt;
    }

    // The press above closed the menu, so the first call opens it, at the message root, and the
    // second closes it.
    CG_FireteamMessageMenu_f();
    EXPECT_TRUE(cg.showFireteamMenu);
    EXPECT_EQ(cgInput.ftMenuMode, 0);
    CG_FireteamMessageMenu_f();
    EXPECT_FALSE(cg.showFireteamMenu);
}

TEST_F(FireteamMenuTest, NothingSelectedSendsZero)
{
    setSquad(5, 1u << 5);
    open(0);
    ASSERT_TRUE(press('b'));
    // With nobody selected the count is 0 and no client numbers follow, so there is a single space
    // before the message.
    EXPECT_EQ(lastClient(), "vsay_buddy -1 0 FTFallBack");
}

TEST_F(FireteamMenuTest, EscapeIsHandledAndCharacterKeysAreNot)
{
    setSquad(5, 1u << 5);
    open(1);
    EXPECT_TRUE(press(27));
    EXPECT_TRUE(host.consoleCommands().empty());
    // 'd' is a visible entry here, but with bit 0x400 set the key is refused, so a character event
    // cannot trigger the entry a second time.
    EXPECT_FALSE(handles('d' | 0x400));
}

TEST_F(FireteamMenuTest, EmptyPageFallsBackToTheRootWhenDrawn)
{
    setSquad(5, 1u << 5);
    // Client 5 is alone in the squad, so this page has nobody to list. The draw, not a key, puts
    // the mode back to 1 and still paints the menu.
    open(3);
    clearDrawing();
    CG_Fireteams_Draw();
    EXPECT_EQ(cgInput.ftMenuMode, 1);
    EXPECT_FALSE(drawing().empty());
}

// the list drawers draw in the font and from the place of the button they are given
TEST_F(FireteamMenuTest, ListDrawersFollowTheirButtonAndSide)
{
    for (int c : {1, 2})
        addPlayer(c, TEAM_AXIS);
    // Client 1 leads this squad and client 5 belongs to none, which the last check of the test
    // depends on.
    setSquad(1, 1u << 1);
    panel_button_text_t font = {0.2f, 0.2f, {1, 1, 1, 1}, 0, 0, &cgs.limboFont2};
    panel_button_t button = {};
    button.rect = {300, 200, 100, 20};
    button.font = &font;
    clearDrawing();
    CG_DrawFireteamsByTeam(&button, TEAM_SPECTATOR);
    EXPECT_TRUE(drawing().empty());
    CG_DrawFireteamsByTeam(&button, TEAM_AXIS);
    EXPECT_FALSE(drawing().empty());
    for (const HostRenderCall& c : drawing())
    {
        if (c.op == HOST_RENDER_STRETCH_PIC)
        {
            // The button starts at 300; one unit is left for rounding.
            EXPECT_GE(c.v[0], 299.0f);
        }
    }

    int page = 3; // past the list: back to the first page
    CG_DrawPlayerNF(&button, &page);
    EXPECT_EQ(page, 0);
    page = 0;
    clearDrawing();
    CG_DrawPlayerSF(&button, &page); // no squad: nothing
    EXPECT_TRUE(drawing().empty());
}

TEST_F(FireteamMenuTest, TheMenuIsDrawnFromItsPanelButtons)
{
    CG_InitDisplayContext();
    CG_Fireteams_Setup();
    open(1);
    clearDrawing();
    CG_Fireteams_Draw();
    // the backing and the title strip are tinted white pictures; the outline between them is
    // drawn as one-unit strips, left out here
    std::vector<HostRenderCall> whites;
    bool tinted = false;
    for (const HostRenderCall& c : drawing())
    {
        if (c.op == HOST_RENDER_SET_COLOR && std::fabs(c.v[3] - 191 / 255.0f) < 1e-5f)
            tinted = true;
        // Both sides must exceed 3, which drops the thin strips of the outline.
        if (c.op == HOST_RENDER_STRETCH_PIC && shaderName(c.handle) == "white" && c.v[2] > 3 &&
            c.v[3] > 3)
            whites.push_back(c);
    }
    EXPECT_TRUE(tinted);
    ASSERT_GE(whites.size(), 2u);
    // the backing comes first and is the larger of the two pictures
    EXPECT_GT(whites[0].v[2] * whites[0].v[3], whites[1].v[2] * whites[1].v[3]);
    // Comparing width to height cancels a scale common to both axes, so the canvas sizes 202 x 134
    // and 200 x 12 can be checked on screen coordinates.
    EXPECT_NEAR(whites[0].v[2] / whites[0].v[3], 202.0f / 134.0f, 0.01f);
    EXPECT_NEAR(whites[1].v[2] / whites[1].v[3], 200.0f / 12.0f, 0.01f);
}

} // namespace
} // namespace hudtest
