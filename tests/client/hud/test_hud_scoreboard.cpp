// The scoreboard: the driver's choices over a recording context, and the classic board drawn
// from a score table merged out of "sc0" and "sc1" packets, read back from the glyphs.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "cg_draw2d.h"
#include "hud_host.h"

namespace hudtest
{
namespace
{

// ---- the driver over a recording context

std::vector<std::string> g_driverCalls;
// These two steer driverFade: the alpha it hands out, and whether it reports the fade as finished
// by returning null.
float g_fadeAlpha = 1;
bool g_faded = false;

// Stands in for the fade colour lookup and records its arguments. The array is static because the
// caller gets a pointer to it and reads it after the return.
const float* driverFade(int start, int total)
{
    static float colour[4] = {1, 1, 1, 1};
    g_driverCalls.push_back("fade " + std::to_string(start) + " " + std::to_string(total));
    colour[3] = g_fadeAlpha;
    return g_faded ? nullptr : colour;
}

// Returns the y where the next piece starts. With the header at 10 this gives 42, which is where
// the boards are expected when there is no info line.
float driverObjectives(float x, float y, float width, float fade)
{
    char text[96];
    std::snprintf(text, sizeof(text), "objectives %g %g %g %g", x, y, width, fade);
    g_driverCalls.push_back(text);
    return y + 32;
}

// Returns y + 36, so an info line at 155 puts the team boards at 191.
float driverInfo(float x, float y, float fade)
{
    char text[96];
    std::snprintf(text, sizeof(text), "info %g %g %g", x, y, fade);
    g_driverCalls.push_back(text);
    return y + 36;
}

// Records team, place, rows and alpha in one string, so a single comparison checks the order of
// the calls along with their arguments.
float driverTeam(float x, float y, int team, float fade, int rows)
{
    char text[96];
    std::snprintf(text, sizeof(text), "team %d at %g %g rows %d fade %g", team, x, y, rows, fade);
    g_driverCalls.push_back(text);
    return y + 100;
}

// Runs the board driver with recording callbacks in place of the drawing code. Nothing reaches a
// renderer; the tests compare the list of calls.
class ScoreboardDriverTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        g_driverCalls.clear();
        g_fadeAlpha = 1;
        g_faded = false;
        std::memset(&ctx, 0, sizeof(ctx));
        // The name lives in a writable array because the driver empties it in place through
        // ctx.killerName when the fade has ended.
        std::strcpy(killer, "Killer");
        ctx.killerName = killer;
        ctx.fadeColor = driverFade;
        ctx.objectives = driverObjectives;
        ctx.infoLine = driverInfo;
        ctx.teamBoard = driverTeam;
        ctx.showScores = 1;
        ctx.scoreFadeTime = 4000;
    }
    vkr_scoreboardContext_t ctx;
    char killer[36];
};

TEST_F(ScoreboardDriverTest, HeldKeyDrawsHeaderAndBothBoardsFromOneLine)
{
    EXPECT_EQ(VKR_CG_DrawScoreboard(&ctx), 1);
    // There is no "fade" entry in the list: while the key is held the driver does not ask for a
    // fade colour and passes alpha 1. Both boards start at the y that the header returned, 10 + 32
    // = 42.
    EXPECT_EQ(g_driverCalls,
              (std::vector<std::string>{"objectives 20 10 817 1", "team 1 at 20 42 rows 20 fade 1",
                                        "team 2 at 443 42 rows 20 fade 1"}));
}

TEST_F(ScoreboardDriverTest, StopwatchIntermissionAddsTheInfoLineAndEightRows)
{
    ctx.gametype = 3;
    ctx.snapshotPmType = PM_INTERMISSION;
    EXPECT_EQ(VKR_CG_DrawScoreboard(&ctx), 1);
    // The info line stands at 155 whatever the header returned (42 here), and the boards follow it
    // at 155 + 36 = 191 with 8 rows instead of 20.
    EXPECT_EQ(g_driverCalls, (std::vector<std::string>{"objectives 20 10 817 1", "info 20 155 1",
                                                       "team 1 at 20 191 rows 8 fade 1",
                                                       "team 2 at 443 191 rows 8 fade 1"}));
}

TEST_F(ScoreboardDriverTest, WhenNothingIsDrawn)
{
    // The result and the drawing are separate matters: in camera mode the driver calls no
    // callback, yet it returns 1 as if the board were up.
    struct Case
    {
        const char* what;
        int paused, warmup, demo, snapPm, show, camera;
        int result;
    } cases[] = {
        {"paused", 1, 0, 0, 0, 1, 0, 0},
        {"warmup without the key", 0, 1, 0, 0, 0, 0, 0},
        {"demo without the key", 0, 0, 1, 0, 0, 0, 0},
        {"camera: reported drawn", 0, 0, 0, 0, 1, 1, 1},
    };
    for (const Case& c : cases)
    {
        g_driverCalls.clear();
        ctx.paused = c.paused;
        ctx.warmup = c.warmup;
        ctx.demoPlayback = c.demo;
        ctx.snapshotPmType = c.snapPm;
        ctx.showScores = c.show;
        ctx.cameraMode = c.camera;
        EXPECT_EQ(VKR_CG_DrawScoreboard(&ctx), c.result) << c.what;
        EXPECT_TRUE(g_driverCalls.empty()) << c.what;
    }
}

TEST_F(ScoreboardDriverTest, ReleasedKeyFadesOver200msThenClearsTheKillerName)
{
    ctx.showScores = 0;
    g_fadeAlpha = 0.25f;
    EXPECT_EQ(VKR_CG_DrawScoreboard(&ctx), 1);
    // With the key released the driver asks for a fade that starts at scoreFadeTime, 4000, and
    // lasts 200 ms. The alpha it gets back is handed on to the pieces.
    EXPECT_EQ(g_driverCalls.front(), "fade 4000 200");
    EXPECT_EQ(g_driverCalls[1], "objectives 20 10 817 0.25");
    EXPECT_STREQ(killer, "Killer");
    // A null colour means the fade is over. Only then is the killer's name emptied; during the
    // fade it has to stay, since the board is still visible.
    g_faded = true;
    EXPECT_EQ(VKR_CG_DrawScoreboard(&ctx), 0);
    EXPECT_STREQ(killer, "");
}

// ---- the column header of a team board, over a recording context

std::vector<std::string> g_labels;

// Records the text with its position and drops size and colour, so the tests below depend on
// layout alone.
void labelText(float x, float y, float, const float*, const char* text)
{
    char line[96];
    std::snprintf(line, sizeof(line), "%s %g %g", text, x, y);
    g_labels.push_back(line);
}

// Small strings go into the same list as the normal ones, which keeps the drawing order across
// both kinds.
void labelSmall(float x, float y, const char* text, float)
{
    labelText(x, y, 0, nullptr, text);
}

const char* labelTranslate(const char* text)
{
    return text;
}

// These callbacks do nothing; boxes, colours and rows play no part in the label checks.
void labelFill(float, float, float, float, const float*) {}
void labelBorder(float, float, float, float, int, const float*) {}
void labelColor(const float*) {}
void labelTopBottom(float, float, float, float, float) {}
void labelRow(float, float, int, const float*, float) {}

// every label of the header stands on the line y + 33, the small-string "XP" included
TEST(ScoreboardHeaderTest, ColumnLabelsShareOneLine)
{
    // The board is drawn at x 20 and y 100, so the label line is at 133. Game type 5 has nine
    // columns; type 1 has four, with "XP" at 168 where type 5 has "Kll" at 160.
    struct
    {
        int gametype;
        std::vector<std::string> labels;
    } cases[] = {
        {5,
         {"Name 20 133", "Kll 160 133", "Dth 188 133", "Sui 216 133", "Tk 244 133", "Score 272 133",
          "DR 314 133", "AA 354 133", "Ping 382 133"}},
        {1, {"Name 20 133", "XP 168 133", "AA 196 133", "Ping 224 133"}},
    };
    for (const auto& c : cases)
    {
        // Static storage starts at zero, so the player counts begin at 0 without being set.
        static int teamPlayers[4];
        vkr_teamScoreboardContext_t ctx;
        std::memset(&ctx, 0, sizeof(ctx));
        ctx.gametype = c.gametype;
        ctx.gameTypeCvar = c.gametype;
        ctx.teamPlayers = teamPlayers;
        ctx.translate = labelTranslate;
        ctx.fill = labelFill;
        ctx.border = labelBorder;
        ctx.setColor = labelColor;
        ctx.topBottom = labelTopBottom;
        ctx.text = labelText;
        ctx.smallText = labelSmall;
        ctx.clientRow = labelRow;
        g_labels.clear();
        VKR_TeamScoreboard(20, 100, 0, 1, 20, &ctx, va);
        EXPECT_EQ(g_labels, c.labels) << "game type " << c.gametype;
    }
}

// ---- the mission clock of the objectives header

const char* clockConfig(int)
{
    return "";
}
const char* clockInfoValue(const char*, const char*)
{
    return "";
}
// A fixed width keeps the layout independent of the real font measures.
float clockWidth(const char*, float)
{
    return 10;
}

TEST(ScoreboardHeaderTest, MissionClockCountsDownAndSurvivesFarTimes)
{
    // In the first case 66000 - 1000 = 65000 ms have passed of 600000, which leaves 535000 ms, or
    // 8:55. The second has used 601000 ms, so the time is up.
    struct
    {
        float timelimit;
        int time, startTime;
        const char* clock;
    } cases[] = {
        {10, 66000, 1000, "MISSION TIME:    8:55"},
        {10, 602000, 1000, "MISSION TIME: SUDDEN DEATH"},
        // a start far from now: the time since it is past the int range, time is up
        {10, 2000000000, -2000000000, "MISSION TIME: SUDDEN DEATH"},
        // a start far ahead: more time left than an int holds, held to it
        {10, -2000000000, 2000000000, "MISSION TIME:   35791:23"},
        {1e30f, 1000, 1000, "MISSION TIME:   35791:23"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.clock);
        vkr_objectivesContext_t ctx;
        std::memset(&ctx, 0, sizeof(ctx));
        ctx.gameType = 5;
        ctx.timelimit = c.timelimit;
        ctx.time = c.time;
        ctx.startTime = c.startTime;
        ctx.config = clockConfig;
        ctx.infoValue = clockInfoValue;
        ctx.translate = labelTranslate;
        ctx.width = clockWidth;
        ctx.fill = labelFill;
        ctx.border = labelBorder;
        ctx.text = labelText;
        g_labels.clear();
        VKR_KM_DrawObjectives(20, 10, 817, 1, &ctx);
        ASSERT_FALSE(g_labels.empty());
        // The clock is the first text drawn, 13 units below the header's top: 10 + 13 = 23.
        EXPECT_EQ(g_labels[0], std::string(c.clock) + " 20 23");
    }
}

// ---- the classic board in the client, from merged packets

struct Word
{
    std::string text;
    float x, y; // pixels of the first glyph
};

// Draws the whole board in the client from server commands and reads the result back from the
// glyph pictures, so parsing, merging and layout are tested together.
class ScoreboardTest : public HudTest
{
  protected:
    void SetUp() override
    {
        HudTest::SetUp();
        setSnapshot(PM_NORMAL);
        cg.clientNum = 0;
        cg.snap->ps.clientNum = 0;
        cgs.gametype = 5;
        // The game type is kept both in cgs and in a cvar. setCvar changes the host's value, and
        // trap_Cvar_Update then carries it into the module's copy.
        setCvar("g_gametype", "5");
        trap_Cvar_Update(&cg_gameType);
        // Flags would push the names to the right, so they are off unless a test asks for them.
        setCvar("cg_countryflags", "0");
        trap_Cvar_Update(&cg_countryflags);
        cgInput.showScores = ktrue;
        cgs.gamestate = 2; // warmup: the header's clock reads WARMUP
        cgs.timelimit = 10;
    }
    // Fills in the client's name and team. Call it before the score packet, because accepted rows
    // take their team from the client record at that moment.
    void player(int client, int team, const char* name)
    {
        cgs.clientinfo[client].infoValid = ktrue;
        cgs.clientinfo[client].team = team;
        K_strncpyz(cgs.clientinfo[client].name, name, sizeof(cgs.clientinfo[client].name));
    }
    // glyph runs of the text drawn since the last clear, without leading and trailing blanks
    std::vector<Word> words()
    {
        std::vector<Word> out;
        float lastX = -1000, lastY = -1000, lastW = 0;
        for (const HostRenderCall& c : drawing())
        {
            if (c.op != HOST_RENDER_STRETCH_PIC)
                continue;
            std::string name = shaderName(c.handle);
            // A font glyph's shader name begins with "fonts/" and ends in an underscore and the
            // character code, so "_65" at the end stands for 'A'. Other pictures, such as frames,
            // are passed over.
            size_t us = name.rfind('_');
            if (name.rfind("fonts/", 0) != 0 || us == std::string::npos)
                continue;
            char ch = (char)std::atoi(name.c_str() + us + 1);
            // A glyph continues the run if it is on the same line within 3 pixels, does not lie
            // left of the last one and starts at most 2.5 glyph widths further on. After a glyph
            // at x 100 that is 8 wide, that means from 100 to 120. The width counts as at least 2,
            // so a thin glyph does not break a word.
            bool joins = std::fabs(c.v[1] - lastY) < 3 && c.v[0] >= lastX &&
                         c.v[0] <= lastX + 2.5f * (lastW > 2 ? lastW : 2);
            // The test for an empty list protects out.back() below when the first glyph happens to
            // match the start values.
            if (!joins || out.empty())
                out.push_back({std::string(), c.v[0], c.v[1]});
            out.back().text += ch;
            lastX = c.v[0];
            lastY = c.v[1];
            lastW = c.v[2];
        }
        // Blanks are cut only after the runs are complete, since inside a run they separate words.
        // A run of blanks alone becomes an empty text.
        trim(out);
        return out;
    }
    static void trim(std::vector<Word>& words)
    {
        for (Word& w : words)
        {
            size_t first = w.text.find_first_not_of(' ');
            size_t last = w.text.find_last_not_of(' ');
            w.text = first == std::string::npos ? "" : w.text.substr(first, last - first + 1);
        }
    }
    // the first run of that text, or one with an empty text
    Word find(const std::string& text)
    {
        for (const Word& w : words())
            if (w.text == text)
                return w;
        return Word{std::string(), 0, 0};
    }
    // An empty text is the "not found" mark of find, so this works for any text but the empty one.
    bool drawn(const std::string& text) { return !find(text).text.empty(); }
};

TEST_F(ScoreboardTest, MergedTableGivesTeamTitlesAndRowsInTheirColumns)
{
    player(0, TEAM_AXIS, "Alpha");
    player(1, TEAM_ALLIES, "Bravo");
    player(2, TEAM_AXIS, "Charlie");
    cg.snap->ps.stats[STAT_HEALTH] = 100;
    // long rows: client score ping time powerups class respawns rating previous damage
    // kills deaths suicides teamkills
    serverCommand("sc0 3 4 2 0 42 50 7 0 1 -1 11 10 1234 5 6 1 0"
                  " 1 17 80 7 0 2 -1 3 3 250 2 9 0 1");
    serverCommand("sc1 1 2 8 999 7 0 1 -1 0 0 0 1 2 0 0");
    ASSERT_EQ(cgScores.numScores, 3);
    clearDrawing();
    ASSERT_EQ(CG_DrawScoreboard(), 1);

    // The number in brackets is the team score from "sc0"; the player count comes from the merged
    // rows, so Charlie from the second packet is included.
    EXPECT_TRUE(drawn("TERRORISTS [3] (2 PLAYERS)"));
    EXPECT_TRUE(drawn("SPECOPS [4] (1 PLAYERS)"));
    EXPECT_EQ(cg_teamPlayers[TEAM_AXIS], 2);
    EXPECT_EQ(cg_teamPlayers[TEAM_ALLIES], 1);

    // Alpha's row: the first player row of the left board at canvas y 10 + 32 + 49 = 91,
    // kills at x 20 + 140; the wide canvas maps 853.33 units onto 640 pixels
    ASSERT_TRUE(drawn("Alpha"));
    const Word alpha = find("Alpha");
    // on a 4:3 screen the wide canvas is a band 360 pixels high from y 60; the glyphs stand
    // a few pixels above their baseline
    EXPECT_NEAR(alpha.y, 60 + 91 * 0.75f, 6);
    bool kills = false;
    // The digit 5 may turn up elsewhere on the board, so the run must also stand on Alpha's line.
    // Its x is expected near 160 * 0.75 = 120.
    for (const Word& w : words())
        if (w.text == "5" && std::fabs(w.y - alpha.y) < 3)
        {
            kills = true;
            EXPECT_NEAR(w.x, 160 * 0.75f, 4);
        }
    EXPECT_TRUE(kills);
    // game type 5 with the viewer alive hides deaths, suicides, score and damage rating
    int hidden = 0;
    // Bravo's row has the same height on the right board and hides its own cells, so the count is
    // limited to the left half of the 640 pixels.
    for (const Word& w : words())
        if (w.text == "n/a" && std::fabs(w.y - alpha.y) < 3 && w.x < 320) // the left board
            hidden++;
    EXPECT_EQ(hidden, 4);
    // the second row of the left board is Charlie's, 16 units lower
    ASSERT_TRUE(drawn("Charlie"));
    EXPECT_NEAR(find("Charlie").y - alpha.y, 16 * 0.75f, 0.5f);
    EXPECT_TRUE(drawn("Bravo"));
}

TEST_F(ScoreboardTest, DeadViewerSeesEveryStatisticOfTheLongRow)
{
    player(0, TEAM_AXIS, "Alpha");
    cg.snap->ps.stats[STAT_HEALTH] = 0;
    serverCommand("sc0 0 0 1 0 42 50 7 0 1 -1 11 10 1234 5 6 1 0");
    clearDrawing();
    ASSERT_EQ(CG_DrawScoreboard(), 1);
    // With health 0 the real values appear: 6 deaths, score 42, damage 1234 shown in hundredths as
    // 12.34, rating 11 shown plus one as 12, and ping 50.
    for (const char* shown : {"6", "42", "12.34", "12", "50"})
        EXPECT_TRUE(drawn(shown)) << shown;
    EXPECT_FALSE(drawn("n/a"));
}

TEST_F(ScoreboardTest, TheHighestRatingIsShownPlusOneWrapping)
{
    player(0, TEAM_AXIS, "Alpha");
    cg.snap->ps.stats[STAT_HEALTH] = 0;
    // The rating field is INT_MAX, so the one added for display wraps round to INT_MIN.
    serverCommand("sc0 0 0 1 0 42 50 7 0 1 -1 2147483647 10 1234 5 6 1 0");
    clearDrawing();
    ASSERT_EQ(CG_DrawScoreboard(), 1);
    EXPECT_TRUE(drawn("-2147483648"));
}

TEST_F(ScoreboardTest, NameWiderThanItsColumnIsCutAndNeverEndsInACaret)
{
    player(0, TEAM_AXIS, "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW^");
    serverCommand("sc0 0 0 1 0 42 50 7 0 1 -1 11 10 1234 5 6 1 0");
    clearDrawing();
    ASSERT_EQ(CG_DrawScoreboard(), 1);
    bool seen = false;
    for (const Word& w : words())
        if (w.text.rfind("WWW", 0) == 0)
        {
            seen = true;
            EXPECT_LT(w.text.size(), 34u);
            EXPECT_NE(w.text.back(), '^');
        }
    EXPECT_TRUE(seen);
}

TEST_F(ScoreboardTest, CountryCodesPickAFlagCellOrNone)
{
    setCvar("cg_countryflags", "1");
    trap_Cvar_Update(&cg_countryflags);
    // 7 and 253 select the cell of the same number, while 0, 254 and 255 fall back to 1. Values
    // from 256 up, negative ones, an empty text or a trailing letter give -1, meaning no flag.
    struct Case
    {
        const char* value;
        int index;
    } cases[] = {{"7", 7},    {"253", 253}, {"254", 1}, {"255", 1}, {"0", 1},
                 {"256", -1}, {"12a", -1},  {"", -1},   {"-3", -1}};
    for (const Case& c : cases)
    {
        std::string info = std::string("n\\x\\u\\") + c.value;
        // The text is put straight into the game state: the string at index 689 + 5 belongs to
        // client 5, and its offset points at byte 100 of the string data. The country is the value
        // of key "u".
        cgs.gameState.stringOffsets[689 + 5] = 100;
        K_strncpyz(cgs.gameState.stringData + 100, info.c_str(), 200);
        EXPECT_EQ(VKR_ScoreCountry(5), c.index) << c.value;
    }
    // Client numbers end at 63, so 64 must be turned away before any string is looked up.
    EXPECT_EQ(VKR_ScoreCountry(64), -1);
}

TEST_F(ScoreboardTest, TheNamedRowPiecesDrawTheFlagTheShortRowAndFindMergedViews)
{
    setCvar("cg_countryflags", "1");
    trap_Cvar_Update(&cg_countryflags);
    cgs.gameState.stringOffsets[689 + 5] = 100;
    K_strncpyz(cgs.gameState.stringData + 100, "n\\x\\u\\7", 200);
    clearDrawing();
    // flag 7: atlas cell (7, 0), the only picture; the name moves 18 on
    EXPECT_FLOAT_EQ(VKR_ScoreCountryFlag(100, 200, 5, 1), 118);
    int pictures = 0;
    for (const HostRenderCall& c : drawing())
        if (c.op == HOST_RENDER_STRETCH_PIC)
        {
            pictures++;
            // Cells are 0.0625 wide, sixteen to a row, so cell 7 spans 0.4375 to 0.5 across.
            EXPECT_FLOAT_EQ(c.v[4], 7 * 0.0625f);
            EXPECT_FLOAT_EQ(c.v[5], 0);
            EXPECT_FLOAT_EQ(c.v[6], 8 * 0.0625f);
        }
    EXPECT_EQ(pictures, 1);
    // Client 6 was given no string here, so its x comes back unchanged.
    EXPECT_FLOAT_EQ(VKR_ScoreCountryFlag(100, 200, 6, 1), 100); // no flag: no move

    player(6, TEAM_SPECTATOR, "Watcher");
    vkr_score_t row;
    // Only the client number is filled in: the name and the word "Spectator" have to come from the
    // client record, not from the row.
    std::memset(&row, 0, sizeof(row));
    row.client = 6;
    const float white[4] = {1, 1, 1, 1};
    clearDrawing();
    VKR_ScoreLegacyClientRow(20, 100, &row, white, 1);
    EXPECT_TRUE(drawn("Watcher"));
    EXPECT_TRUE(drawn("Spectator"));
    EXPECT_EQ(VKR_ScoreLocateMerged(6), CG_mvMergedClientLocate(6));
}

TEST_F(ScoreboardTest, PausedGameDrawsNoBoard)
{
    host.cvars().set("cl_paused", "1", HOST_SET_MODULE);
    trap_Cvar_Update(&cg_paused);
    clearDrawing();
    EXPECT_EQ(CG_DrawScoreboard(), 0);
    EXPECT_TRUE(words().empty());
}

} // namespace
} // namespace hudtest
