// The HUD services in the real client module: score packets and popup commands from the
// server, and the host's key, mouse and event-handling entries.
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "client_fixture.h"

namespace clienttest
{
namespace
{

class HudModuleTest : public ClientHostTest
{
  protected:
    void SetUp() override
    {
        ClientHostTest::SetUp();
        setGameState();
        ASSERT_TRUE(startClient()) << host.errorText();
        sendSnapshot();
        ASSERT_TRUE(walkFrame(0));
    }
    // the command runs when a snapshot that carries its number is reached
    bool command(const std::string& text)
    {
        host.addServerCommand(text);
        for (int i = 0; i < kSnapshotEvery * 2; i++)
            if (!walkFrame(0))
                return false;
        return true;
    }
    int occurrences(const std::string& text) const
    {
        int n = 0;
        for (size_t at = host.consoleText().find(text); at != std::string::npos;
             at = host.consoleText().find(text, at + 1))
            n++;
        return n;
    }
    int catcher()
    {
        intptr_t none[16] = {0};
        return (int)host.dispatch(CG_KEY_GETCATCHER, none);
    }
};

TEST_F(HudModuleTest, MalformedScorePacketsAreRejectedOnceEach)
{
    ASSERT_TRUE(command("sc0 5 6 1 2 15 40 0 0 1 4"));
    EXPECT_EQ(occurrences("Rejected malformed scoreboard packet"), 0);
    ASSERT_TRUE(command("sc0 5 6 1 2 15 40 0 0 1"));
    EXPECT_EQ(occurrences("Rejected malformed scoreboard packet"), 1);
    std::string many = "sc1 19";
    for (int i = 0; i < 19 * 14; i++)
        many += " 1";
    ASSERT_TRUE(command(many));
    EXPECT_EQ(occurrences("Rejected malformed scoreboard packet"), 2);
    ASSERT_TRUE(command("sc1 1 2 16 40 0 0 1 4"));
    EXPECT_EQ(occurrences("Rejected malformed scoreboard packet"), 2);
    EXPECT_TRUE(host.faults().empty());
}

TEST_F(HudModuleTest, PopupCommandEchoesItsTextToTheConsole)
{
    ASSERT_TRUE(command("cpm \"Axis team joined\n\""));
    EXPECT_EQ(occurrences("Axis team joined\n"), 1);
}

TEST_F(HudModuleTest, WeaponStatisticsPagesWithoutARequestAreIgnored)
{
    ASSERT_TRUE(command("tws1 1 0 0 0 0 0 0 0"));
    ASSERT_TRUE(command("tws1 x"));
    EXPECT_TRUE(host.faults().empty());
    EXPECT_TRUE(host.clientCommands().empty());
}

// every server command word with numbers at the ends of the int range (and one a little
// short of what a map coordinate scaled by 128 holds): each is survived without undefined
// arithmetic, which the sanitizer build stops on
TEST_F(HudModuleTest, ServerCommandsSurviveNumbersAtTheEndsOfTheRange)
{
    const char* words[] = {
        "tinfo",      "vkrftinfo",   "sc0",           "sc1",         "WeaponStats",
        "cpm",        "cp",          "reqforcespawn", "sdbg",        "cs",
        "print",      "entnfo",      "chat",          "tchat",       "vchat",
        "vtchat",     "vbchat",      "complaint",     "sc",          "ws",
        "wws",        "tws1",        "gstats",        "astats",      "astatsb",
        "bstats",     "bstatsb",     "wbstats",       "rws",         "portalcampos",
        "setspawnpt", "application", "invitation",    "proposition", "mu_fade",
        "snd_fade",   "ftCommands",  "imwa",          "impkd",       "imws"};
    const char* numbers[] = {"2147483647", "-2147483648", "99970000", "-99970000"};
    for (const char* word : words)
    {
        for (const char* number : numbers)
        {
            std::string text = word;
            for (int i = 0; i < 40; i++)
                text += std::string(" ") + number;
            ASSERT_TRUE(command(text)) << text << ": " << host.errorText();
        }
    }
    EXPECT_TRUE(host.faults().empty());
}

// configuration strings of the level's state with numbers at the ends of the int range, as
// plain words and as information keys, survived by the parsers and the frames that read them
TEST_F(HudModuleTest, ConfigStringsSurviveNumbersAtTheEndsOfTheRange)
{
    const char* keys[] = {"timelimit",
                          "g_gametype",
                          "sv_maxclients",
                          "g_currentRound",
                          "g_nextTimeLimit",
                          "gamestate",
                          "g_currentCampaignMap",
                          "t",
                          "c",
                          "s",
                          "o",
                          "e",
                          "x",
                          "y",
                          "z",
                          "cia",
                          "cix"};
    for (const char* number : {"2147483647", "-2147483648"})
    {
        std::string words, info;
        for (int i = 0; i < 12; i++)
            words += std::string(i ? " " : "") + number;
        for (const char* key : keys)
            info += std::string("\\") + key + "\\" + number;
        for (int index = 1; index < 48; index++)
        {
            // the version, the game state (its own test) and the sky box, whose bad text is
            // a fatal error by design
            if (index == 10 || index == 19 || index == 21)
                continue;
            for (const std::string& text : {words, info})
            {
                host.setConfigstring(index, text);
                ASSERT_TRUE(command("cs " + std::to_string(index)))
                    << index << " " << text << ": " << host.errorText();
            }
        }
    }
    EXPECT_TRUE(host.faults().empty());
}

// the counts of an "entnfo" are the server's word: reading stops at the arguments present
TEST_F(HudModuleTest, MapEntityCountsStopAtTheArgumentsPresent)
{
    struct Case
    {
        const char* text;
        int mostArguments;
    };
    const Case cases[] = {
        {"entnfo 2147483647 0", 8},
        {"entnfo 0 2147483647", 8},
        {"entnfo 9970000 9970000 6 1 1 0", 16},
        {"entnfo 2147483647 2147483647 6 1 1 0 6 2 2 0", 24},
    };
    for (const Case& c : cases)
    {
        int before = host.callCount(CG_ARGV);
        host.addServerCommand(c.text);
        for (int i = 0; i < kSnapshotEvery * 2; i++)
            ASSERT_TRUE(walkFrame(0)) << c.text;
        EXPECT_LE(host.callCount(CG_ARGV) - before, c.mostArguments + 64) << c.text;
    }
}

TEST_F(HudModuleTest, HostEntriesSwitchModesAndRouteKeys)
{
    host.callModule(CG_EVENT_HANDLING, 6);
    EXPECT_EQ(catcher() & 8, 8);
    host.callModule(CG_KEY_EVENT, 'a', 1); // ignored by the pinned scoreboard
    EXPECT_EQ(catcher() & 8, 8);
    host.callModule(CG_KEY_EVENT, 27, 1);
    EXPECT_EQ(catcher() & 8, 0);

    host.callModule(CG_EVENT_HANDLING, 2); // the speaker editor keeps the keys
    host.callModule(CG_EVENT_HANDLING, 0);
    EXPECT_EQ(catcher() & 8, 8);
    host.callModule(CG_EVENT_HANDLING, -2);
    EXPECT_EQ(catcher() & 8, 0);

    host.callModule(CG_EVENT_HANDLING, 5);
    host.callModule(CG_MOUSE_EVENT, 10, 10);
    EXPECT_EQ(host.cvars().string("cl_bypassmouseinput"), "1");
    host.shutdown();
    EXPECT_EQ(catcher() & 8, 0);
    EXPECT_EQ(host.cvars().string("cl_bypassmouseinput"), "0");
    EXPECT_TRUE(host.clientCommands().empty());
}

// the host asks before it runs a key's binding: the open fireteam quick menu takes escape
// and the number of a visible entry, and asking changes nothing in the menu
TEST_F(HudModuleTest, HostLearnsWhichKeysTheFireteamMenuTakes)
{
    EXPECT_EQ(host.callModule(CG_CHECKEXECKEY, 27), 0) << "no menu open";
    EXPECT_EQ(host.callModule(CG_WANTSBINDKEYS), 0);
    host.callModule(CG_EVENT_HANDLING, 5);
    EXPECT_EQ(host.callModule(CG_CHECKEXECKEY, 27), 1);
    EXPECT_EQ(host.callModule(CG_CHECKEXECKEY, 'a' | 0x400), 0) << "a typed character";
    EXPECT_EQ(host.callModule(CG_CHECKEXECKEY, 'g'), 1) << "General";
    EXPECT_EQ(host.callModule(CG_CHECKEXECKEY, '6'), 0) << "digits only with the quick option";
    host.cvars().set("cg_quickMessageAlt", "1", HOST_SET_MODULE);
    ASSERT_TRUE(walkFrame(0));
    // the sixth entry (General) is always shown; letters are no keys with the quick option
    EXPECT_EQ(host.callModule(CG_CHECKEXECKEY, '6'), 1);
    EXPECT_EQ(host.callModule(CG_CHECKEXECKEY, 'g'), 0);
    EXPECT_EQ(host.callModule(CG_CHECKEXECKEY, 27), 1) << "still open";
    EXPECT_EQ(host.callModule(CG_WANTSBINDKEYS), 0) << "no menu waits for a key";
    EXPECT_TRUE(host.clientCommands().empty());
}

// the deployment panel's head portrait: a scene of its own, rendered between saving and
// restoring the view settings, showing the head's first frame over the game
TEST_F(HudModuleTest, DeploymentPanelHeadIsDrawnBetweenSavedViewSettings)
{
    host.setConfigstring(689, "\\n\\Me\\t\\1\\c\\0");
    ASSERT_TRUE(command("cs 689"));
    host.setCallLogging(true);
    ASSERT_TRUE(host.consoleCommand("openlimbomenu"));
    ASSERT_TRUE(walkFrame(0));
    host.clearCallLog();
    ASSERT_TRUE(walkFrame(0));

    // the frame's views: the world's, then the portrait's (no world, 8 x 10 degrees)
    int portraits = 0;
    for (const refdef_t& view : host.scenes())
    {
        if (view.fov_x == 8 && view.fov_y == 10)
        {
            portraits++;
            EXPECT_EQ(view.rdflags, 1);
        }
    }
    ASSERT_EQ(portraits, 1);
    // save, a cleared scene, the head (and what hangs on its tags), the render, restore
    std::vector<int> portrait;
    bool inside = false;
    for (const HostCallRecord& call : host.callLog())
    {
        inside = inside || call.number == CG_R_SAVEVIEWPARMS;
        if (inside && call.number != CG_R_LERPTAG)
            portrait.push_back(call.number);
        inside = inside && call.number != CG_R_RESTOREVIEWPARMS;
    }
    ASSERT_GE(portrait.size(), 6u);
    EXPECT_EQ(portrait[0], CG_R_SAVEVIEWPARMS);
    EXPECT_EQ(portrait[1], CG_R_CLEARSCENE);
    EXPECT_EQ(portrait[2], CG_R_MODELBOUNDS);
    for (size_t i = 3; i + 2 < portrait.size(); i++)
        EXPECT_EQ(portrait[i], CG_R_ADDREFENTITYTOSCENE) << i;
    EXPECT_EQ(portrait[portrait.size() - 2], CG_R_RENDERSCENE);
    EXPECT_EQ(portrait.back(), CG_R_RESTOREVIEWPARMS);
    // the last scene holds the head: first frame, no blend, flags 1040 and 1 over the game
    ASSERT_FALSE(host.sceneEntities().empty());
    const refEntity_t& head = host.sceneEntities()[0];
    EXPECT_EQ(host.renderer().modelName(head.hModel), "models/players/hud/head.md3");
    EXPECT_EQ(head.frame, 0);
    EXPECT_EQ(head.oldframe, 0);
    EXPECT_FLOAT_EQ(head.backlerp, 0);
    EXPECT_EQ(head.renderfx, 1041);
    EXPECT_TRUE(host.faults().empty());
}

// the voice menu closes itself 2.5 s after it was opened: the console offset goes back to 0
TEST_F(HudModuleTest, TheQuickMessageMenuTimesOutAfterTwoAndAHalfSeconds)
{
    host.cvars().set("cl_conXOffset", "40", HOST_SET_MODULE);
    // the client's clock has caught up with the drawing time
    for (int i = 0; i < kSnapshotEvery * 4; i++)
        ASSERT_TRUE(walkFrame(0));
    host.setCallLogging(true);
    ASSERT_TRUE(host.consoleCommand("mp_QuickMessage"));
    EXPECT_EQ(host.callCount(CG_INGAME_POPUP), 1);
    int opened = time - kDrawBehind;
    while (time - kDrawBehind - opened <= 2500)
    {
        EXPECT_EQ(host.cvars().string("cl_conXOffset"), "40") << time - kDrawBehind - opened;
        ASSERT_TRUE(walkFrame(0));
    }
    EXPECT_EQ(host.cvars().string("cl_conXOffset"), "0");
    // closed once: a later change stays
    host.cvars().set("cl_conXOffset", "40", HOST_SET_MODULE);
    for (int i = 0; i < 200; i++)
        ASSERT_TRUE(walkFrame(0));
    EXPECT_EQ(host.cvars().string("cl_conXOffset"), "40");
}

// ---- the loading screen and the debriefing, end to end

class PeripheryModuleTest : public ClientHostTest
{
  protected:
    // the characters the glyphs painted since the renderer's record was last cleared
    std::string paintedText()
    {
        std::string out;
        for (const HostRenderCall& c : host.renderer().calls())
        {
            if (c.op != HOST_RENDER_STRETCH_PIC)
                continue;
            std::string name = host.renderer().shaderName(c.handle);
            size_t us = name.rfind('_');
            if (name.rfind("fonts/", 0) == 0 && us != std::string::npos)
                out += (char)std::atoi(name.c_str() + us + 1);
        }
        return out;
    }
};

TEST_F(PeripheryModuleTest, LoadingShowsTheMissionFromTheMapInformationFile)
{
    ASSERT_EQ(std::system(("mkdir -p '" + home + "/scripts'").c_str()), 0);
    std::ofstream(home + "/scripts/kv_depot.mapinfo")
        << "{ map \"elsewhere\" authors \"The Mappers\" }\n"
        << "{ map \"kv_depot\" longname \"Depot Raid\" }\n";
    host.setHunkData(50, 200);
    setGameState();
    ASSERT_TRUE(startClient()) << host.errorText();
    // the screen is redrawn at most twice a second: the first frame after that shows what
    // start-up has read by then
    usleep(600 * 1000);
    ASSERT_TRUE(host.frame(time));
    std::string text = paintedText();
    EXPECT_NE(text.find("Objective"), std::string::npos) << text;
    EXPECT_NE(text.find("Depot Raid"), std::string::npos) << text;
    EXPECT_NE(text.find("The Mappers"), std::string::npos) << text;
    EXPECT_NE(host.consoleText().find("LOADING... sounds\n"), std::string::npos);
    EXPECT_TRUE(host.faults().empty());
}

TEST_F(PeripheryModuleTest, AnIntermissionAsksTheServerForTheMatchStatistics)
{
    setGameState();
    ASSERT_TRUE(startClient()) << host.errorText();
    ps.pm_type = PM_INTERMISSION;
    sendSnapshot();
    for (int i = 0; i < 6; i++)
        ASSERT_TRUE(walkFrame(0));
    const std::vector<std::string>& sent = host.clientCommands();
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "impkd"), 1);
    EXPECT_TRUE(host.faults().empty());
}

} // namespace
} // namespace clienttest
