// The mission briefing read from a map information file, and the connect screen drawn from
// it: the record's fields block by block, the reader's failures, and the classic and modern
// screens at a known loading progress.
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "cg_overlays.h"
#include "hud_trace.h"

// Writes small map information files into a temporary game folder, lets CG_LocateArena read them
// into the global cgBriefing, and then checks either that record or the screen CG_DrawInformation
// makes from it. The screen is judged by the logged renderer calls: the bar is found by its place
// and the words are read back from the glyphs. Progress comes from the hunk figures given to the
// host, and redraws depend on g_hostMsec, so a test sets both before it draws. The record, the
// clock and the canvas flag are globals that outlive a test, which is why the fixtures clear or
// move them on.
void CG_InitDisplayContext(void);
void VKR_ModernUIReset(void);
kboolean VKR_ModernUIEnabled(void);

namespace hudtest
{
namespace
{

class BriefingTest : public HudTest
{
  protected:
    void SetUp() override
    {
        HudTest::SetUp();
        // mkdtemp writes the folder's final name over the X's, so this must be a writable array
        // and not a pointer to a literal.
        char dir[] = "/tmp/kvr_briefing_XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        home = dir;
        ASSERT_EQ(std::system(("mkdir -p '" + home + "/scripts'").c_str()), 0);
        host.setRoots(home, "", home + "/write");
        // The record is a global; one left loaded by an earlier test would make a failed read look
        // like a success.
        std::memset(&cgBriefing, 0, sizeof(cgBriefing));
        // This name picks both the file, scripts/kv_depot.mapinfo, and the block inside it that
        // counts as the match.
        K_strncpyz(cgs.rawmapname, "kv_depot", sizeof(cgs.rawmapname));
        host.setCallLogging(true);
        // the screen's redraw clock runs on from earlier tests
        static int clock = 0;
        // The step itself grows, 10000000 ms in the first test and 20000000 in the second, so the
        // time still moves forward if the base set-up puts g_hostMsec back to a fixed start.
        clock += 10000000;
        g_hostMsec += clock;
    }
    void TearDown() override
    {
        HudTest::TearDown();
        if (std::system(("rm -rf '" + home + "'").c_str()) != 0)
            ADD_FAILURE() << "temporary folder left behind";
    }
    void writeMapinfo(const std::string& text)
    {
        // The stream is a temporary that closes at the end of the statement, so the text is on
        // disk before the reader opens it. An earlier file is replaced.
        std::ofstream(home + "/scripts/kv_depot.mapinfo") << text;
    }
    // the loading bar's pictures, found by their place: the picture handles are the module's
    // from the first screen it drew, which may have been for another test's renderer
    std::vector<HostRenderCall> barPictures()
    {
        // Only y and h are compared below; x and w are there because the conversion takes all
        // four.
        float x = 0, y = 461, w = 1, h = 4;
        // The bar is laid out on the wide canvas, so the flag must be up for the conversion and
        // down again afterwards, or later drawing would be scaled by it.
        vkr_uiCoordinates = 1;
        CG_AdjustFrom640(&x, &y, &w, &h);
        vkr_uiCoordinates = 0;
        std::vector<HostRenderCall> out;
        for (const HostRenderCall& c : drawing())
            if (c.op == HOST_RENDER_STRETCH_PIC && std::fabs(c.v[1] - y) < 0.01f &&
                std::fabs(c.v[3] - h) < 0.01f)
                out.push_back(c);
        return out;
    }
    bool printed(const std::string& text) const
    {
        return host.consoleText().find(text) != std::string::npos;
    }
    std::string home;
};

// The first block is for another map and holds the authors and briefing that the second lacks,
// while both have a longname. This shows what is inherited and what is overwritten.
const char* const kTwoBlocks = "{\n"
                               "  map \"other\"\n"
                               "  longname \"Other Place\"\n"
                               "  authors \"First Author\"\n"
                               "  briefing \"Hold the line.*Then advance.\"\n"
                               "}\n"
                               "{\n"
                               "  map \"kv_depot\"\n"
                               "  longname \"The Depot\"\n"
                               "  Timelimit 20\n"
                               "  lmsbriefing \"Last one standing.\"\n"
                               "  mapposition_x 512\n"
                               "  mapposition_y -64\n"
                               "}\n";

TEST_F(BriefingTest, TheMatchingBlockWinsAndEarlierBlocksFillTheRest)
{
    writeMapinfo(kTwoBlocks);
    CG_LocateArena();
    ASSERT_TRUE(cgBriefing.arenaInfoLoaded);
    const arenaInfo_t& a = cgBriefing.arenaData;
    EXPECT_STREQ(a.longname, "The Depot");
    EXPECT_STREQ(a.authors, "First Author");
    // The asterisk stays in the record as written; the reader does not turn it into a line break.
    EXPECT_STREQ(a.description, "Hold the line.*Then advance.");
    EXPECT_STREQ(a.lmsdescription, "Last one standing.");
    EXPECT_FLOAT_EQ(a.mappos[0], 512.0f);
    // the reader hands the minus sign over as a token of its own
    EXPECT_FLOAT_EQ(a.mappos[1], -64.0f);
}

TEST_F(BriefingTest, TheMapNameIsComparedIgnoringCase)
{
    writeMapinfo("{ map \"KV_DEPOT\" longname \"Loud\" }");
    CG_LocateArena();
    EXPECT_TRUE(cgBriefing.arenaInfoLoaded);
    EXPECT_STREQ(cgBriefing.arenaData.longname, "Loud");
}

TEST_F(BriefingTest, AnUnknownKeyIsSkippedAloneAndItsValueReadAsAKey)
{
    // Traced through: weather is unknown and skipped, then "rain" is taken as a key, is unknown
    // too and skipped, so the reader is back in step at map.
    writeMapinfo("{ weather \"rain\" map \"kv_depot\" authors \"Me\" }");
    CG_LocateArena();
    EXPECT_TRUE(cgBriefing.arenaInfoLoaded);
    EXPECT_STREQ(cgBriefing.arenaData.authors, "Me");
}

TEST_F(BriefingTest, ALongTextIsCutToItsField)
{
    writeMapinfo("{ map \"kv_depot\" authors \"" + std::string(300, 'a') + "\" }");
    CG_LocateArena();
    ASSERT_TRUE(cgBriefing.arenaInfoLoaded);
    // 127 characters and the ending zero fill a field of 128. The rest of the 300 is dropped
    // without upsetting the parse, since the closing brace is still found.
    EXPECT_EQ(std::strlen(cgBriefing.arenaData.authors), 127u);
}

struct BadFile
{
    const char* name;
    const char* text;
    const char* message; // "" when the reader prints nothing
};

TEST_F(BriefingTest, AFaultyFileLeavesTheBriefingUnloaded)
{
    // In the third case the matching block comes after the junk and is never reached. In the last,
    // a word where a number belongs gives the same end-of-file message as a value that is really
    // missing.
    const BadFile files[] = {
        {"unclosed matching block", "{ map \"kv_depot\" longname \"Open\"", ""},
        {"no opening brace", "map \"kv_depot\" }", ""},
        {"garbage between blocks", "{ map \"x\" } junk { map \"kv_depot\" }",
         "^1unexpected token 'junk' inside: scripts/kv_depot.mapinfo\n"},
        {"value missing at the end", "{ map \"kv_depot\" longname",
         "^1unexpected end of file inside: scripts/kv_depot.mapinfo\n"},
        {"integer key without a number", "{ map \"kv_depot\" Timelimit soon }",
         "^1unexpected end of file inside: scripts/kv_depot.mapinfo\n"},
    };
    for (const BadFile& file : files)
    {
        SCOPED_TRACE(file.name);
        // Cleared for each case, so that the flag checked below can only come from this file.
        std::memset(&cgBriefing, 0, sizeof(cgBriefing));
        // Console text piles up over the cases; remembering its length lets the check look at this
        // case's output alone.
        size_t before = host.consoleText().size();
        writeMapinfo(file.text);
        CG_LocateArena();
        EXPECT_FALSE(cgBriefing.arenaInfoLoaded);
        std::string said = host.consoleText().substr(before);
        if (file.message[0])
        {
            EXPECT_NE(said.find(file.message), std::string::npos) << said;
        }
        else
        {
            // The expected errors start with ^1, so its absence means the reader failed without
            // reporting one.
            EXPECT_EQ(said.find("^1"), std::string::npos) << said;
        }
    }
}

TEST_F(BriefingTest, AMissingFileIsNamed)
{
    CG_LocateArena();
    EXPECT_FALSE(cgBriefing.arenaInfoLoaded);
    EXPECT_TRUE(printed("^1file not found: scripts/kv_depot.mapinfo\n"));
}

TEST_F(BriefingTest, GameTypeNamesCoverTheTableAndCallOthersInvalid)
{
    EXPECT_STREQ(CG_LoadPanel_GameTypeName(2), "Reinforced Objective");
    EXPECT_STREQ(CG_LoadPanel_GameTypeName(5), "Objective");
    EXPECT_STREQ(CG_LoadPanel_GameTypeName(7), "Bodycount");
    // 6 lies between two named types, so a check of the table's bounds alone would not catch it.
    EXPECT_STREQ(CG_LoadPanel_GameTypeName(6), "Invalid");
    EXPECT_STREQ(CG_LoadPanel_GameTypeName(9), "Invalid");
    EXPECT_STREQ(CG_LoadPanel_GameTypeName(-1), "Invalid");
}

TEST_F(BriefingTest, TheConnectScreenShowsTheBriefingAndAQuarterBarFromTheMiddle)
{
    writeMapinfo(kTwoBlocks);
    CG_LocateArena();
    cgs.gametype = 2;
    CG_InitDisplayContext();
    // 50 loaded of 200 expected gives the quarter that the bar must show.
    host.setHunkData(50, 200);
    // The connect screen has to draw before any snapshot has arrived.
    cg.snap = nullptr;
    clearDrawing();
    CG_DrawInformation(ktrue);

    std::vector<HostRenderCall> calls = drawing();
    std::vector<HostRenderCall> bar = barPictures();
    ASSERT_EQ(bar.size(), 1u);
    // 200 x 0.25 of a 198-unit bar: 49.5 units from x 327 + 198 x 0.75 / 2 = 401.25
    float x = 401.25f, y = 461, w = 49.5f, h = 4;
    vkr_uiCoordinates = 1;
    CG_AdjustFrom640(&x, &y, &w, &h);
    vkr_uiCoordinates = 0;
    EXPECT_NEAR(bar[0].v[0], x, 0.01f);
    EXPECT_NEAR(bar[0].v[2], w, 0.01f);
    // v[4] and v[6] are the picture's left and right texture coordinates: a quarter bar shows the
    // first quarter of the picture instead of squeezing the whole into it.
    EXPECT_FLOAT_EQ(bar[0].v[4], 0.0f);
    EXPECT_FLOAT_EQ(bar[0].v[6], 0.25f);
    std::string text = GlyphText(calls, host.renderer());
    EXPECT_NE(text.find("Reinforced Objective"), std::string::npos) << text;
    EXPECT_NE(text.find("The Depot"), std::string::npos) << text;
    EXPECT_NE(text.find("First Author"), std::string::npos) << text;
    EXPECT_NE(text.find("vkr2 Unofficial community Project"), std::string::npos) << text;
    // the forced refresh shows the frame at once; the wide canvas is given back
    EXPECT_EQ(host.callCount(CG_UPDATESCREEN), 1);
    EXPECT_EQ(vkr_uiCoordinates, 0);
}

TEST_F(BriefingTest, TheLoadingScreenIsRedrawnAtMostTwiceASecond)
{
    CG_InitDisplayContext();
    host.setHunkData(10, 100);
    cg.snap = nullptr;
    host.setCallLogging(true);
    // The calls fall at 0, 100 and so on up to 900 ms. With half a second between redraws, those
    // at 0 and 500 go through and the next would be due at 1000.
    for (int step = 0; step < 10; step++)
    {
        CG_DrawInformation(ktrue);
        g_hostMsec += 100;
    }
    EXPECT_EQ(host.callCount(CG_UPDATESCREEN), 2);
}

TEST_F(BriefingTest, TheBarWaitsForTheExpectedSizeAndStopsAtFull)
{
    CG_InitDisplayContext();
    // Loaded size, expected size, bars drawn. An expected size of 0 or below draws no bar, which
    // also avoids dividing by it; 300 of 200 would be 1.5 and is held at 1.
    const int cases[][3] = {{0, 0, 0}, {10, -1, 0}, {300, 200, 1}};
    for (const auto& c : cases)
    {
        host.setHunkData(c[0], c[1]);
        // A full second passes the redraw limit, so no case is skipped for coming too soon.
        g_hostMsec += 1000;
        clearDrawing();
        CG_DrawInformation(kfalse);
        std::vector<HostRenderCall> bar = barPictures();
        ASSERT_EQ(bar.size(), (size_t)c[2]) << c[0] << "/" << c[1];
        if (!bar.empty())
        {
            EXPECT_FLOAT_EQ(bar[0].v[6], 1.0f);
        }
    }
}

TEST_F(BriefingTest, LoadingStepsAreKeptAndNamedOnTheConsole)
{
    CG_LoadingString("sounds");
    EXPECT_STREQ(cg.infoScreenText, "sounds");
    EXPECT_TRUE(printed("LOADING... sounds\n"));
    // An empty step is stored as well and wipes the previous name.
    CG_LoadingString("");
    EXPECT_STREQ(cg.infoScreenText, "");
}

class ModernBriefingTest : public BriefingTest
{
  protected:
    void SetUp() override
    {
        BriefingTest::SetUp();
        ASSERT_EQ(std::system(("mkdir -p '" + home + "/vkr2_ui'").c_str()), 0);
        std::ofstream(home + "/vkr2_ui/runtime.cfg") << "VKR2_MODERN_UI 1\n";
        // The switch file must be written before the reset, so that the setting looked up
        // afterwards is the new one.
        VKR_ModernUIReset();
        ASSERT_TRUE(VKR_ModernUIEnabled());
        CG_InitDisplayContext();
    }
    void TearDown() override
    {
        // The file goes before the reset; otherwise the modern screen could stay on for the
        // classic tests that follow.
        std::remove((home + "/vkr2_ui/runtime.cfg").c_str());
        VKR_ModernUIReset();
        BriefingTest::TearDown();
    }
    std::string screen()
    {
        // Two calls in one test would otherwise fall within the redraw limit and the second would
        // show nothing new.
        g_hostMsec += 1000;
        clearDrawing();
        CG_DrawInformation(kfalse);
        return GlyphText(drawing(), host.renderer());
    }
};

TEST_F(ModernBriefingTest, ObjectiveModeShowsTheLastStandingBriefingAndTheProgress)
{
    writeMapinfo(kTwoBlocks);
    CG_LocateArena();
    // Type 5 shows the lmsbriefing text of the matching block, not the general briefing inherited
    // from the first one.
    cgs.gametype = 5;
    host.setHunkData(50, 200);
    std::string text = screen();
    EXPECT_NE(text.find("The Depot"), std::string::npos) << text;
    EXPECT_NE(text.find("Objective"), std::string::npos);
    EXPECT_NE(text.find("Last one standing."), std::string::npos);
    EXPECT_NE(text.find("25%   /   ASSET MEMORY"), std::string::npos);
    // No loading step is named in this test, so the general wording is expected; the next test
    // sets one and looks for it instead.
    EXPECT_NE(text.find("Loading game assets"), std::string::npos);
}

TEST_F(ModernBriefingTest, WithoutARecordOrSizeTheScreenSaysItIsPreparing)
{
    // With no map name and a cleared record there is no title to show, and an expected size of 0
    // leaves no percentage to work out.
    cgs.rawmapname[0] = '\0';
    host.setHunkData(10, 0);
    std::string text = screen();
    EXPECT_NE(text.find("PREPARING MISSION"), std::string::npos) << text;
    EXPECT_NE(text.find("PREPARING ASSETS / SIZE NOT YET KNOWN"), std::string::npos);
    // 300 of 200 would be 150 percent; the text stops at 100 as the bar does.
    host.setHunkData(300, 200);
    K_strncpyz(cg.infoScreenText, "sounds", sizeof(cg.infoScreenText));
    text = screen();
    EXPECT_NE(text.find("100%   /   ASSET MEMORY"), std::string::npos) << text;
    EXPECT_NE(text.find("sounds"), std::string::npos);
}

} // namespace
} // namespace hudtest
