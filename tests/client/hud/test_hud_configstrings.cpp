// Configuration strings and the local player's client information, changed through the "cs"
// command: the server information's cvars and mirrors, the round-start announcer, the warmup
// lines and automatic recording, server sounds, the screen fade, promotions and skill rises,
// and the class record of a client as an entity shows it.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "bg_items.h"
#include "cg_consolecmds.h"
#include "cg_players.h"
#include "cg_draw2d.h"
#include "cg_media.h"
#include "hud_host.h"

extern vmCvar_t cg_gameType, cg_antilag, cg_redlimbotime, cg_bluelimbotime;

namespace hudtest
{
namespace
{

class ConfigStringTest : public HudTest
{
  protected:
    void SetUp() override
    {
        HudTest::SetUp();
        setSnapshot(PM_NORMAL);
        cg.clientNum = 0;
    }
    void change(int index, const std::string& text)
    {
        host.setConfigstring(index, text);
        serverCommand("cs " + std::to_string(index));
    }
    std::string cvar(const char* name) { return host.cvars().string(name); }
    bool printed(const std::string& text, size_t from = 0) const
    {
        return host.consoleText().find(text, from) != std::string::npos;
    }
    std::vector<std::string> bigPopups()
    {
        std::vector<std::string> out;
        for (const vkr_popup_draw_item_t* item = CG_PMWaitingListBig(); item; item = item->next)
            out.push_back(item->message);
        return out;
    }
    std::vector<HostSoundCall> localSounds(size_t from)
    {
        std::vector<HostSoundCall> out;
        for (size_t i = from; i < host.sounds().size(); i++)
            if (host.sounds()[i].number == CG_S_STARTLOCALSOUND)
                out.push_back(host.sounds()[i]);
        return out;
    }
};

// the server writes the axis' won rounds into 23 and the allies' into 24; the client keeps
// each team's count at its team's index (0 axis, 1 allies)
TEST_F(ConfigStringTest, WonRoundsAreReadIntoTheirTeamsSlots)
{
    change(CS_ROUNDSCORES1, "2");
    change(CS_ROUNDSCORES2, "1");
    EXPECT_EQ(cg.teamWonRounds[0], 2);
    EXPECT_EQ(cg.teamWonRounds[1], 1);
}

TEST_F(ConfigStringTest, ServerInformationSetsItsCvarsAndMirrorsAtOnce)
{
    struct Case
    {
        const char* info;
        int gametype, antilag, red, blue;
        const char* redCvar;
    } cases[] = {
        {"\\g_gametype\\7\\g_antilag\\0\\g_redlimbotime\\5000\\g_bluelimbotime\\7000", 7, 0, 5000,
         7000, "5000"},
        {"\\g_gametype\\2\\g_antilag\\1\\g_redlimbotime\\30000\\g_bluelimbotime\\20000", 2, 1,
         30000, 20000, "30000"},
        // missing keys read as empty, hence 0
        {"\\g_gametype\\5", 5, 0, 0, 0, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.info);
        change(0, c.info);
        // no cvar refresh in between: the mirrors hold the server's values already
        EXPECT_EQ(cg_gameType.integer, c.gametype);
        EXPECT_EQ(cg_antilag.integer, c.antilag);
        EXPECT_EQ(cg_redlimbotime.integer, c.red);
        EXPECT_EQ(cg_bluelimbotime.integer, c.blue);
        EXPECT_EQ(cvar("g_redlimbotime"), c.redCvar);
        EXPECT_EQ(cvar("g_gametype"), std::to_string(c.gametype));
        // a later refresh keeps them
        CG_UpdateCvars();
        EXPECT_EQ(cg_redlimbotime.integer, c.red);
        EXPECT_EQ(cg_gameType.integer, c.gametype);
    }
}

TEST_F(ConfigStringTest, VoteFlagsFollowTheServerUnlessTheClientIsAReferee)
{
    struct Case
    {
        const char* auth;
        const char* flags;
        const char* expected;
    } cases[] = {{"0", "12", "12"}, {"1", "12", "0"}, {"2", "5", "0"}, {"0", "", ""}};
    for (const Case& c : cases)
    {
        trap_Cvar_Set("authLevel", c.auth);
        change(0, std::string("\\g_gametype\\5\\voteFlags\\") + c.flags);
        EXPECT_EQ(cvar("cg_ui_voteFlags"), c.expected) << c.auth << " " << c.flags;
    }
}

TEST_F(ConfigStringTest, RoundStartAnnouncerOnTheChangeToPlayingForATeamPlayer)
{
    CG_RegisterSounds();
    // registered through the client's sound registration, two takes a team
    EXPECT_EQ(host.soundName(cgs.media.vkrRoundStart[0][1]),
              "sound/announcer/terrorists_roundstart2.wav");
    EXPECT_EQ(host.soundName(cgs.media.vkrRoundStart[1][0]),
              "sound/announcer/specops_roundstart1.wav");
    struct Case
    {
        int from, to, team;
        const char* prefix; // the sound expected, "" for none
    } cases[] = {
        {GS_WARMUP_COUNTDOWN, GS_PLAYING, TEAM_AXIS, "sound/announcer/terrorists_roundstart"},
        {GS_WARMUP, GS_PLAYING, TEAM_ALLIES, "sound/announcer/specops_roundstart"},
        {GS_WARMUP_COUNTDOWN, GS_PLAYING, TEAM_SPECTATOR, ""},
        {GS_PLAYING, GS_PLAYING, TEAM_AXIS, ""}, // no change
        {GS_PLAYING, GS_INTERMISSION, TEAM_AXIS, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.from) + " to " + std::to_string(c.to));
        cg.snap->ps.persistant[PERS_TEAM] = c.team;
        change(21, "\\gamestate\\" + std::to_string(c.from));
        size_t before = host.sounds().size();
        change(21, "\\gamestate\\" + std::to_string(c.to));
        std::vector<HostSoundCall> sounds = localSounds(before);
        if (!c.prefix[0])
        {
            EXPECT_TRUE(sounds.empty());
            continue;
        }
        ASSERT_EQ(sounds.size(), 1u);
        EXPECT_EQ(sounds[0].channel, CHAN_ANNOUNCER_CLIENT);
        EXPECT_EQ(sounds[0].name.rfind(c.prefix, 0), 0u) << sounds[0].name;
    }
    // no snapshot yet: nothing to announce to
    change(21, "\\gamestate\\1");
    cg.snap = nullptr;
    size_t before = host.sounds().size();
    change(21, "\\gamestate\\0");
    EXPECT_TRUE(localSounds(before).empty());
}

TEST_F(ConfigStringTest, WarmupEndStartsRecordingAndPrintsTheLocalisedLines)
{
    host.setTranslation("^3All players ready!^7\nMatch starting...\n",
                        "^3Tous prets!^7\nLe match commence...\n");
    host.setTranslation("^3All players ready!^7\nMatch starting...", "^3Tous prets!");
    struct Case
    {
        int autoAction;
        bool demo;
        bool recorded;
    } cases[] = {{1, false, true}, {3, false, true}, {2, false, false}, {1, true, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.autoAction);
        cg.warmup = 0;
        cg.warmupCount = 0;
        cg.demoPlayback = c.demo ? ktrue : kfalse;
        setCvar("cg_autoAction", std::to_string(c.autoAction).c_str());
        CG_UpdateCvars();
        size_t commands = host.consoleCommands().size();
        size_t console = host.consoleText().size();
        change(5, "60000");
        bool recorded = false;
        for (size_t i = commands; i < host.consoleCommands().size(); i++)
            recorded |= host.consoleCommands()[i].rfind("record ", 0) == 0;
        EXPECT_EQ(recorded, c.recorded);
        // the console line is the translation of the text with its newline (the notify
        // lines take it apart from the console's)
        std::string printedText = host.consoleText().substr(console);
        EXPECT_EQ(printedText, "[skipnotify]^3Tous prets!^7\nLe match commence...\n");
        EXPECT_EQ(cg.warmup, 60000);
    }
    cg.demoPlayback = kfalse;
}

TEST_F(ConfigStringTest, ServerSoundsRegisterFilesAndLeaveScriptsToTheScriptService)
{
    struct Case
    {
        int index;
        const char* name;
        bool registered;
    } cases[] = {
        {321, "sound/world/bell.wav", true}, {322, "*falling1", false}, {323, "alarm_loop", false}};
    for (const Case& c : cases)
    {
        cgs.gameSounds[c.index - 320] = 0;
        change(c.index, c.name);
        EXPECT_EQ(cgs.gameSounds[c.index - 320] != 0, c.registered) << c.name;
        if (c.registered)
        {
            EXPECT_EQ(host.soundName(cgs.gameSounds[c.index - 320]), c.name);
        }
    }
}

// string 31: "A X v0 .. v7"; the allies' row is A >> 3, the axis's X / 4 (toward zero), each
// offset v / divisor seconds; the values here are (row + 1) times the row's divisor
TEST_F(ConfigStringTest, ReinforcementOffsetsTakeTheirRowsValueOverItsDivisor)
{
    const std::string values = " 11 6 39 28 10 30 7 136";
    struct Case
    {
        std::string text;
        int axis, allies;
    } cases[] = {
        {"40 13" + values, 4000, 6000},
        {"47 3" + values, 1000, 6000},  // the low bits of both numbers are noise
        {"64 13" + values, 4000, 222},  // an allies' row of 8 keeps the old offset
        {"-1 -3" + values, 1000, 222},  // -3 / 4 is row 0; -1 >> 3 is no row
        {"63 31" + values, 8000, 8000}, // the last row of each
        {"40 1 11 6", 1000, 222},       // the allies' row 5 is not in the text
        {"", 111, 222},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        cgs.aReinfOffset[TEAM_AXIS] = 111;
        cgs.aReinfOffset[TEAM_ALLIES] = 222;
        change(31, c.text);
        EXPECT_EQ(cgs.aReinfOffset[TEAM_AXIS], c.axis);
        EXPECT_EQ(cgs.aReinfOffset[TEAM_ALLIES], c.allies);
    }
}

TEST_F(ConfigStringTest, FadeAlphaNoFloatHoldsReadsAsZeroAndAFiniteFadeTakesOver)
{
    const char* const bad[] = {"inf", "1e39", "-1e39", "nan", "-inf"};
    for (const char* alpha : bad)
    {
        SCOPED_TRACE(alpha);
        // a fade that ended long ago takes its alpha at once
        change(17, std::string(alpha) + " 0 0");
        EXPECT_EQ(cgs.fadeAlpha, 0.0f);
        EXPECT_EQ(cgs.fadeAlphaCurrent, 0.0f);
        change(17, "0.5 0 0");
        EXPECT_FLOAT_EQ(cgs.fadeAlphaCurrent, 0.5f);
        clearDrawing();
        CG_DrawUnderHudBlends();
        bool black = false;
        for (const HostRenderCall& call : drawing())
        {
            if (call.op != HOST_RENDER_SET_COLOR)
                continue;
            EXPECT_TRUE(std::isfinite(call.v[3]));
            black |= call.v[3] == 0.5f;
        }
        EXPECT_TRUE(black);
        // a long fade still running keeps its stepping finite
        change(17, std::string(alpha) + " " + std::to_string(cg.time) + " 2147483647");
        EXPECT_EQ(cgs.fadeAlpha, 0.0f);
        EXPECT_TRUE(std::isfinite(cgs.fadeAlphaCurrent));
    }
}

// --- the local player's client information

class LocalClientTest : public ConfigStringTest
{
  protected:
    void SetUp() override
    {
        ConfigStringTest::SetUp();
        cgs.media.skillPics[5] = trap_R_RegisterShaderNoMip("gfx/limbo/ic_soldier");
        info("\\n\\Me\\t\\1\\c\\2\\r\\1\\s\\0000000");
        CG_InitPM(); // the popup queues empty
    }
    void info(const std::string& text) { change(689, text); }
    std::vector<std::string> teamCommands(size_t from)
    {
        std::vector<std::string> out;
        for (size_t i = from; i < host.clientCommands().size(); i++)
            if (host.clientCommands()[i].rfind("team ", 0) == 0)
                out.push_back(host.clientCommands()[i]);
        return out;
    }
};

TEST_F(LocalClientTest, PromotionPlaysTheRankScriptAndPopsUpTheNewRank)
{
    size_t console = host.consoleText().size();
    info("\\n\\Me\\t\\1\\c\\2\\r\\3\\s\\0000000");
    std::vector<std::string> popups = bigPopups();
    ASSERT_FALSE(popups.empty());
    EXPECT_EQ(popups.back(), std::string("Promoted to rank ") + rankNames_Axis[3] + "!");
    // the axis rank script is looked up by name: no scripts are loaded here
    EXPECT_TRUE(
        printed(std::string("cannot find sound script '") + rankSoundNames_Axis[3], console));
    // the same rank again, or a lower one, shows nothing more
    size_t count = bigPopups().size();
    info("\\n\\Me\\t\\1\\c\\2\\r\\3\\s\\0000000");
    info("\\n\\Me\\t\\1\\c\\2\\r\\2\\s\\0000000");
    EXPECT_EQ(bigPopups().size(), count);
    // another client's promotion is not the local player's
    change(690, "\\n\\Other\\t\\1\\c\\2\\r\\0");
    change(690, "\\n\\Other\\t\\1\\c\\2\\r\\5");
    EXPECT_EQ(bigPopups().size(), count);
}

TEST_F(LocalClientTest, SkillRisesPopUpRewardAndUpgradeTheSidearmAtLevelFour)
{
    struct Case
    {
        const char* before; // skill digits before
        const char* after;  // and after
        int secondWeapon;   // the panel's sidearm number before
        int expectedWeapon; // after (unchanged when no upgrade)
        bool sent;          // a deployment message went out
        const char* popup;  // the last big popup
    } cases[] = {
        // heavy weapons to 4 with light weapons below 4: sidearm 1
        {"0000000", "0000040", 0, 1, true, "Increased Heavy Weapons skill to level 4!"},
        // heavy weapons to 4 with light weapons at 4: sidearm 2
        {"0000400", "0000440", 0, 2, true, "Increased Heavy Weapons skill to level 4!"},
        // light weapons to 4, heavy below 4: sidearm 1
        {"0000000", "0000400", 0, 1, true, "Increased Light Weapons skill to level 4!"},
        // light weapons to 4 with heavy at 4: 3 only from sidearm 2
        {"0000040", "0000440", 2, 3, true, "Increased Light Weapons skill to level 4!"},
        {"0000040", "0000440", 1, 1, false, "Increased Light Weapons skill to level 4!"},
        // a rise below 4 pops up but changes no weapon
        {"0000000", "0000020", 0, 0, false, "Increased Heavy Weapons skill to level 2!"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.before) + " to " + c.after);
        info(std::string("\\n\\Me\\t\\1\\c\\2\\r\\1\\s\\") + c.before);
        cgs.ccSelectedClass = 4;
        cgs.ccSelectedWeapon2 = c.secondWeapon;
        size_t commands = host.clientCommands().size();
        CG_InitPM();
        info(std::string("\\n\\Me\\t\\1\\c\\2\\r\\1\\s\\") + c.after);
        EXPECT_EQ(cgs.ccSelectedWeapon2, c.expectedWeapon);
        EXPECT_EQ(cgs.ccSelectedClass, 4); // restored
        std::vector<std::string> sent = teamCommands(commands);
        ASSERT_EQ(sent.size(), c.sent ? 1u : 0u);
        if (c.sent) // as the player's class 2, not the panel's
        {
            EXPECT_EQ(sent[0].substr(0, 9), "team r 2 ");
        }
        // after the deployment line when the sidearm went out
        std::vector<std::string> popups = bigPopups();
        ASSERT_EQ(popups.size(), c.sent ? 3u : 2u);
        EXPECT_EQ(popups[c.sent ? 1 : 0], c.popup);
    }
    // every rise has its popup in skill order, with the skill's icon
    info("\\n\\Me\\t\\1\\c\\2\\r\\1\\s\\0000000");
    cgs.ccSelectedWeapon2 = 0;
    CG_InitPM();
    size_t before = bigPopups().size();
    info("\\n\\Me\\t\\1\\c\\2\\r\\1\\s\\1000020");
    std::vector<std::string> popups = bigPopups();
    // each rise: its popup with the skill's icon, then its reward line
    ASSERT_EQ(popups.size(), before + 4);
    EXPECT_EQ(popups[before], "Increased Battle Sense skill to level 1!");
    EXPECT_EQ(popups[before + 1].rfind("You have been rewarded with ", 0), 0u);
    EXPECT_EQ(popups[before + 2], "Increased Heavy Weapons skill to level 2!");
    const vkr_popup_draw_item_t* item = CG_PMWaitingListBig();
    for (size_t i = 0; item && i < before + 2; i++)
        item = item->next;
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->type, PM_SKILL);
    EXPECT_EQ(item->shader, cgs.media.skillPics[5]);
}

TEST_F(LocalClientTest, RewardLineIsAPriorityCentrePrint)
{
    info("\\n\\Me\\t\\1\\c\\2\\r\\1\\s\\0000000");
    cgMessages.centerPrintPriority = 0;
    info("\\n\\Me\\t\\1\\c\\2\\r\\1\\s\\0200000");
    EXPECT_EQ(cgMessages.centerPrintPriority, 99999);
    std::vector<std::string> popups = bigPopups();
    ASSERT_EQ(popups.size(), 2u);
    EXPECT_EQ(popups[1], "You have been rewarded with the second Engineering bonus");
    // a plain centre print does not push it aside
    CG_CenterPrint("lesser", 384, 8);
    EXPECT_EQ(bigPopups().size(), 2u);
}

TEST_F(LocalClientTest, TeamChangeClearsArtilleryRequests)
{
    for (int i = 0; i < MAX_CLIENTS; i++)
    {
        cg.artilleryRequestTime[i] = 12345;
        VectorSet(cg.artilleryRequestPos[i], 1, 2, 3);
    }
    info("\\n\\Me\\t\\1\\c\\3\\r\\1\\s\\0000000"); // same team: kept
    EXPECT_EQ(cg.artilleryRequestTime[7], 12345);
    info("\\n\\Me\\t\\2\\c\\3\\r\\1\\s\\0000000");
    for (int i = 0; i < MAX_CLIENTS; i++)
    {
        EXPECT_EQ(cg.artilleryRequestTime[i], 0) << i;
        EXPECT_EQ(cg.artilleryRequestPos[i][0], 0.0f) << i;
    }
}

TEST_F(LocalClientTest, ClassRecordOfAClientAsItsEntityShowsIt)
{
    clientInfo_t* ci = &cgs.clientinfo[0];
    ci->team = TEAM_AXIS;
    ci->cls = 2;
    centity_t cent;
    std::memset(&cent, 0, sizeof(cent));
    struct Case
    {
        int eType, powerups, modelindex, modelindex2, onFireEnd;
        bg_playerclass_t* expected;
    } cases[] = {
        {ET_PLAYER, 0, 0, 0, 0, BG_GetPlayerClassInfo(TEAM_AXIS, 2)},
        // disguised as class 4 of the other side
        {ET_PLAYER, (1 << PW_OPS_DISGUISED) | (4 << 9), 0, 0, 0,
         BG_GetPlayerClassInfo(TEAM_ALLIES, 4)},
        // a corpse as the server leaves it: the team in modelindex, the class in onFireEnd,
        // modelindex2 holding the dead player's damage bits
        {ET_CORPSE, 0, TEAM_ALLIES, 6, 1, BG_GetPlayerClassInfo(TEAM_ALLIES, 1)},
    };
    for (const Case& c : cases)
    {
        cent.currentState.eType = c.eType;
        cent.currentState.powerups = c.powerups;
        cent.currentState.modelindex = c.modelindex;
        cent.currentState.modelindex2 = c.modelindex2;
        cent.currentState.onFireEnd = c.onFireEnd;
        EXPECT_EQ(CG_PlayerClassForClientinfo(ci, &cent), c.expected) << c.eType;
    }
    EXPECT_EQ(CG_PlayerClassForClientinfo(ci, nullptr), BG_GetPlayerClassInfo(TEAM_AXIS, 2));
}

} // namespace
} // namespace hudtest
