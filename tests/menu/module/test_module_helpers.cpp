// The menu module's helpers on its compiled copy: size and time texts, video modes, the
// game-type list, text measuring and painting, the polygon budget, translations and the
// host-call wrappers.
#include <cstdarg>
#include <functional>

#include "module_fixture.h"

namespace
{
// Tests wrap most module calls in run(), which reports a raised module error as a test failure.
// Its fatal assertion leaves only run() itself, so the test body goes on and later expectations
// may fail as a consequence.
class ModuleHelperTest : public ModuleCopyTest
{
};

TEST_F(ModuleHelperTest, ReadableSizesAndTimes)
{
    struct SizeCase
    {
        int value;
        const char* text;
    };
    // Each unit starts strictly above its limit: 1024 is still bytes and 1025 is the first KB
    // value. KB are whole numbers, so 1536 / 1024 gives 1. MB and GB show two decimals that are
    // cut, not rounded: 2147483647 is just under 2 GB and reads 1.99.
    const SizeCase sizes[] = {
        {0, "0 bytes"},          {1024, "1024 bytes"},       {1025, "1 KB"},
        {1536, "1 KB"},          {1048576, "1024 KB"},       {1572864, "1.50 MB"},
        {1048577, "1.00 MB"},    {1073741824, "1024.00 MB"}, {1073741825, "1.00 GB"},
        {2147483647, "1.99 GB"},
    };
    for (const SizeCase& c : sizes)
    {
        char buf[32];
        run([&] { UI_ReadableSize(buf, sizeof(buf), c.value); });
        EXPECT_STREQ(buf, c.text) << c.value;
    }
    struct TimeCase
    {
        int seconds;
        const char* text;
    };
    // The limits are again exclusive, so 60 stays in seconds and 3600 in minutes. From an hour up
    // the seconds are dropped: 7322 is 2 hr, 2 min and 2 sec, and prints as 2 hr 2 min.
    const TimeCase times[] = {
        {0, "0 sec"},           {60, "60 sec"},       {61, "1 min 1 sec"},
        {3600, "60 min 0 sec"}, {3601, "1 hr 0 min"}, {7322, "2 hr 2 min"},
    };
    for (const TimeCase& c : times)
    {
        char buf[32];
        run([&] { UI_PrintTime(buf, sizeof(buf), c.seconds); });
        EXPECT_STREQ(buf, c.text) << c.seconds;
    }
    // a short buffer keeps the text terminated
    char tiny[4];
    run([&] { UI_ReadableSize(tiny, sizeof(tiny), 1572864); });
    // Four bytes hold the first three characters of "1.50 MB" and the terminator.
    EXPECT_STREQ(tiny, "1.5");
}

TEST_F(ModuleHelperTest, VideoModesReadApplyAndRestore)
{
    auto& cv = host.cvars();
    auto set = [&](const char* name, const char* value) { cv.set(name, value, HOST_SET_CONSOLE); };
    set("r_mode", "-1");
    set("r_customwidth", "1680");
    set("r_customheight", "1050");
    int mode = 0;
    // With r_mode at -1 the mode number is looked up from the custom width and height. 1680 x 1050
    // is entry 21; one line more matches no entry and gives -1.
    run([&] { mode = VKR_UI_GetVideoMode(); });
    EXPECT_EQ(mode, 21);
    set("r_customheight", "1051");
    run([&] { mode = VKR_UI_GetVideoMode(); });
    EXPECT_EQ(mode, -1);

    // 22 is the last mode, so these are the first number past the table and one far past it. Both
    // fall back to 1024 x 576 instead of indexing beyond the end.
    for (int beyond : {23, 100})
    {
        run([&] { VKR_UI_ApplyVideoMode(beyond); });
        EXPECT_EQ(cv.string("r_customwidth"), "1024");
        EXPECT_EQ(cv.string("r_customheight"), "576");
        EXPECT_EQ(cv.string("cg_aspectMode"), "0");
    }
    set("r_customwidth", "5");
    // Mode 7 is set through r_mode alone. The odd width of 5 is a marker that shows the custom
    // size was left untouched.
    run([&] { VKR_UI_ApplyVideoMode(7); });
    EXPECT_EQ(cv.string("r_mode"), "7");
    EXPECT_EQ(cv.string("r_customwidth"), "5");

    // save, apply a 16:10 mode, reset: everything as saved
    set("r_mode", "6");
    set("cg_aspectMode", "0");
    run([] { VKR_UI_SaveVideoMode(); });
    EXPECT_EQ(cv.string("r_oldMode"), "6");
    run([] { VKR_UI_ApplyVideoMode(18); });
    EXPECT_EQ(cv.string("cg_aspectMode"), "1");
    run([] { VKR_UI_ResetVideoMode(); });
    EXPECT_EQ(cv.string("r_mode"), "6");
    EXPECT_EQ(cv.string("cg_aspectMode"), "0");
    // The reset uses up the saved mode, so a second reset without a new save has nothing to
    // restore.
    EXPECT_EQ(cv.string("r_oldMode"), "");

    // a saved 0 restores mode 3; an empty save changes nothing
    set("r_oldMode", "0");
    run([] { VKR_UI_ResetVideoMode(); });
    EXPECT_EQ(cv.string("r_mode"), "3");
    set("r_mode", "9");
    // The reset above already emptied r_oldMode, so this one must leave the 9 alone.
    run([] { VKR_UI_ResetVideoMode(); });
    EXPECT_EQ(cv.string("r_mode"), "9");
}

TEST_F(ModuleHelperTest, GameTypeListKeepsSixteenAndTheLastEntry)
{
    run([] { UI_ParseGameInfo("gameinfo.txt"); });
    ASSERT_EQ(uiInfo.numGameTypes, 16);
    EXPECT_EQ(uiInfo.gameTypes[0].gtEnum, 0);
    EXPECT_STREQ(uiInfo.gameTypes[0].gameType, "Type 0");
    EXPECT_STREQ(uiInfo.gameTypes[14].gameTypeShort, "t14");
    // The fixture lists more types than there are slots. Entries past the sixteenth land in the
    // last slot, so index 15 ends with type 19 while index 14 still holds type 14.
    EXPECT_EQ(uiInfo.gameTypes[15].gtEnum, 19);
    EXPECT_STREQ(uiInfo.gameTypes[15].gameTypeDescription, "Description of type 19");
}

TEST_F(ModuleHelperTest, GameTypeNumbersPastTheIntRangeAreHeldAtItsEnds)
{
    writeGameFile("gameinfo.txt", "gametypes { { 3000000000 \"Big\" \"b\" \"d\" }\n"
                                  "{ -3000000000 \"Small\" \"s\" \"d\" } }");
    run([] { UI_ParseGameInfo("gameinfo.txt"); });
    ASSERT_EQ(uiInfo.numGameTypes, 2);
    EXPECT_EQ(uiInfo.gameTypes[0].gtEnum, 2147483647);
    // The lowest int is written as a subtraction because 2147483648 does not fit in an int
    // literal.
    EXPECT_EQ(uiInfo.gameTypes[1].gtEnum, -2147483647 - 1);
}

TEST_F(ModuleHelperTest, OversizedOrBrokenGameInfoKeepsTheList)
{
    run([] { UI_ParseGameInfo("gameinfo.txt"); });
    // A file exactly as long as the limit is already refused. The refusal comes before the list is
    // touched, so the 16 types of the first parse remain.
    writeGameFile("gameinfo.txt", std::string(32768, ' '));
    run([] { UI_ParseGameInfo("gameinfo.txt"); });
    EXPECT_EQ(uiInfo.numGameTypes, 16);
    EXPECT_NE(host.consoleText().find("menu file too large: gameinfo.txt is 32768, max allowed "
                                      "is 32768"),
              std::string::npos);
    // 32767 characters are read; an entry missing a value stops the file
    std::string text = "gametypes { { 3 \"Three\" \"t3\" \"d3\" }\n{ 4 \"Four\"\n} }";
    // Padding with blanks brings the file to 32767 characters, the longest that is accepted.
    writeGameFile("gameinfo.txt", text + std::string(32767 - text.size(), ' '));
    run([] { UI_ParseGameInfo("gameinfo.txt"); });
    // An accepted file starts the list afresh, so the earlier 16 are gone. The complete entry
    // before the broken one is kept, which leaves 1.
    ASSERT_EQ(uiInfo.numGameTypes, 1);
    EXPECT_STREQ(uiInfo.gameTypes[0].gameType, "Three");
}

TEST_F(ModuleHelperTest, TextMeasuresSkipColourCodes)
{
    fontInfo_t& font = uiInfo.uiDC.Assets.fonts[0];
    run([&] { trap_R_RegisterFont("fixture", 16, &font); });
    uiInfo.activeFont = 0;
    // the stand-in font: 8 units per glyph, 16 high, glyph scale 3
    EXPECT_EQ(Text_Width("AB", 1.0f, 0), 48);
    // Both colour codes take no room: two glyphs of 8 units at glyph scale 3 are 2 * 8 * 3 = 48.
    EXPECT_EQ(Text_Width("^1A^*B", 1.0f, 0), 48);
    // A caret followed by another caret is no colour code, so both are measured as glyphs.
    EXPECT_EQ(Text_Width("^^", 1.0f, 0), 48);
    // A positive limit counts characters: 2 * 8 * 0.5 * 3 = 24. The negative limit in the next
    // check means no limit, and all four are measured.
    EXPECT_EQ(Text_Width("ABCD", 0.5f, 2), 24);
    EXPECT_EQ(Text_Width("ABCD", 0.5f, -1), 48);
    EXPECT_EQ(Text_Width(nullptr, 1.0f, 0), 0);
    EXPECT_EQ(Text_Height("AB", 1.0f, 0), 48);
    // Two lines of 16 units have 5 units between them. A single line, checked next, gets no such
    // gap.
    EXPECT_EQ(Multiline_Text_Height("a\nb", 1.0f, 0), (5 + 16 + 16) * 3);
    EXPECT_EQ(Multiline_Text_Height("ab", 1.0f, 0), 16 * 3);
    // The widest line decides: "abc" is 3 * 8 * 3 = 72.
    EXPECT_EQ(Multiline_Text_Width("abc\nd", 1.0f, 0), 72);
    // an active font outside the six is read as the first
    uiInfo.activeFont = 99;
    EXPECT_EQ(Text_Width("AB", 1.0f, 0), 48);
    uiInfo.activeFont = 0;
}

TEST_F(ModuleHelperTest, PaintedTextUsesCodeColoursWithTheCallersAlpha)
{
    fontInfo_t& font = uiInfo.uiDC.Assets.fonts[0];
    run([&] { trap_R_RegisterFont("fixture", 16, &font); });
    uiInfo.activeFont = 0;
    // On this screen the classic path fits the 853.333 units of canvas width into 640 pixels, 0.75
    // a unit. The 480 units of height then take 360 pixels, leaving (480 - 360) / 2 = 60 above.
    uiInfo.uiDC.glconfig.vidWidth = 640;
    uiInfo.uiDC.glconfig.vidHeight = 480;
    uiInfo.uiDC.xscale = 1;
    uiInfo.uiDC.yscale = 1;
    host.cvars().set("cg_wideScreen", "0", HOST_SET_CONSOLE);
    // The alpha of 0.25 differs from a full 1, so a colour code that brought its own alpha would
    // be noticed.
    vec4_t color = {0.5f, 0.5f, 0.5f, 0.25f};
    host.renderer().beginFrame();
    run([&] { Text_Paint(10, 100, 1.0f, color, "^1A^*B", 0, 0, 6); });
    std::vector<HostRenderCall> colours, glyphs;
    for (const HostRenderCall& c : host.renderer().frameCalls())
    {
        if (c.op == HOST_RENDER_SET_COLOR)
            colours.push_back(c);
        if (c.op == HOST_RENDER_STRETCH_PIC)
            glyphs.push_back(c);
    }
    // shadow and glyph for each of the two characters
    ASSERT_EQ(glyphs.size(), 4u);
    // the shadow lies 2 canvas units right and below (0.75 screen pixels per unit)
    EXPECT_NEAR(glyphs[0].v[0] - glyphs[1].v[0], 1.5f, 0.001f);
    // The shadow is painted before its character so that the character covers it; glyph 0 is
    // therefore the shadow and 2 * 0.75 = 1.5 pixels is its offset.
    EXPECT_NEAR(glyphs[0].v[1] - glyphs[1].v[1], 1.5f, 0.001f);
    bool redWithAlpha = false;
    for (const HostRenderCall& c : colours)
        redWithAlpha = redWithAlpha || (c.v[0] == g_color_table[1][0] &&
                                        c.v[1] == g_color_table[1][1] && c.v[3] == 0.25f);
    EXPECT_TRUE(redWithAlpha);
    // the colour is reset at the end
    EXPECT_EQ(host.renderer().frameCalls().back().op, HOST_RENDER_SET_COLOR);
}

// over a character the cursor takes that character's place; past the end it stands by its
// the helpers no menu calls: the text box, the cursor test, the clamp and the cvar buffers
TEST_F(ModuleHelperTest, UncalledHelpersKeepTheirGeometryAndBuffers)
{
    uiInfo.uiDC.glconfig.vidWidth = 640;
    uiInfo.uiDC.glconfig.vidHeight = 480;
    uiInfo.uiDC.xscale = 1;
    uiInfo.uiDC.yscale = 1;
    host.cvars().set("cg_wideScreen", "0", HOST_SET_CONSOLE);
    host.renderer().beginFrame();
    // In canvas units the box is 48 x 32 at (8, 8): 48 * 0.75 = 36 wide and 8 * 0.75 + 60 = 66
    // down. The fill comes first, then the top, bottom, left and right edges, one pixel thick. The
    // bottom edge starts at 66 + 24 - 1 = 89.
    run([] { UI_DrawTextBox(0, 0, 2, 1); });
    // classic path on 640 x 480: 0.75 pixels per unit, 60 pixels down
    const float expected[5][4] = {
        {6, 66, 36, 24}, {6, 66, 36, 1}, {6, 89, 36, 1}, {6, 66, 1, 24}, {41, 66, 1, 24}};
    std::vector<HostRenderCall> pics;
    for (const HostRenderCall& c : host.renderer().frameCalls())
        if (c.op == HOST_RENDER_STRETCH_PIC)
            pics.push_back(c);
    ASSERT_EQ(pics.size(), 5u);
    for (int i = 0; i < 5; i++)
        for (int k = 0; k < 4; k++)
            EXPECT_NEAR(pics[i].v[k], expected[i][k], 0.001f) << i << " " << k;

    uiInfo.uiDC.cursorx = 10;
    uiInfo.uiDC.cursory = 20;
    // All four edges belong to the rectangle. With the cursor at (10, 20), a rectangle from 5 and
    // 5 wide reaches 10 and contains it, one 4 wide does not, and an empty rectangle on the cursor
    // still counts as a hit.
    const struct
    {
        int x, y, w, h;
        kboolean inside;
    } rects[] = {{10, 20, 0, 0, ktrue}, {5, 15, 5, 5, ktrue},   {5, 15, 4, 5, kfalse},
                 {5, 15, 5, 4, kfalse}, {11, 20, 5, 5, kfalse}, {10, 21, 5, 5, kfalse}};
    for (const auto& r : rects)
    {
        kboolean inside = kfalse;
        run([&] { inside = UI_CursorInRect(r.x, r.y, r.w, r.h); });
        EXPECT_EQ(inside, r.inside) << r.x << " " << r.y << " " << r.w << " " << r.h;
    }

    EXPECT_EQ(UI_ClampCvar(0, 1, -0.5f), 0.0f);
    EXPECT_EQ(UI_ClampCvar(0, 1, 1.5f), 1.0f);
    EXPECT_EQ(UI_ClampCvar(0, 1, 0.25f), 0.25f);

    host.cvars().set("ui_a", "first", HOST_SET_CONSOLE);
    host.cvars().set("ui_b", "second", HOST_SET_CONSOLE);
    host.cvars().set("ui_c", "third", HOST_SET_CONSOLE);
    const char *a = nullptr, *b = nullptr, *c = nullptr;
    run([&] { a = UI_Cvar_VariableString("ui_a"); });
    run([&] { b = UI_Cvar_VariableString("ui_b"); });
    // two texts stay valid together; the third call reuses the first buffer
    EXPECT_STREQ(a, "first");
    EXPECT_STREQ(b, "second");
    run([&] { c = UI_Cvar_VariableString("ui_c"); });
    EXPECT_STREQ(b, "second");
    // The pointers are compared, not the texts. A caller may hold a returned text across one more
    // call, but must copy it before the second.
    EXPECT_EQ(c, a);
}

// own glyph's pitch
TEST_F(ModuleHelperTest, TheEditCursorStandsOnItsCharacterOrPastTheEndByItsOwnPitch)
{
    fontInfo_t& font = uiInfo.uiDC.Assets.fonts[0];
    run([&] { trap_R_RegisterFont("fixture", 16, &font); });
    uiInfo.activeFont = 0;
    uiInfo.uiDC.glconfig.vidWidth = 640;
    uiInfo.uiDC.glconfig.vidHeight = 480;
    uiInfo.uiDC.xscale = 1;
    uiInfo.uiDC.yscale = 1;
    uiInfo.uiDC.realTime = 0; // the blink is on
    host.cvars().set("cg_wideScreen", "0", HOST_SET_CONSOLE);
    // the marked character sits 1 unit into its cell, the cursor glyph 4
    font.glyphs[(unsigned char)'A'].pitch = 1;
    // The two pitches differ so that the test can tell which glyph's pitch placed the cursor.
    font.glyphs[(unsigned char)'|'].pitch = 4;
    // The distinct picture handle lets the loop below separate the cursor from the characters.
    font.glyphs[(unsigned char)'|'].glyph = 4242;
    vec4_t color = {1, 1, 1, 1};
    struct Case
    {
        int cursorPos;
        float fromFirstGlyph; // canvas units from the first character's glyph
    } cases[] = {{0, 0}, {1, 8}, {2, 2 * 8 + 4 - 1}};
    // At position 1 the cursor borrows the second character's pitch, so the distance is one 8-unit
    // cell. At position 2 there is no character: two cells plus the cursor's pitch of 4, less the
    // pitch of 1 that the first glyph already has, make 19 units or 14.25 pixels.
    for (const Case& c : cases)
    {
        // A new frame for each case keeps the earlier cursor out of the count below.
        host.renderer().beginFrame();
        // glyph scale 3 at scale 1/3: one unit a glyph unit
        run([&] { Text_PaintWithCursor(10, 100, 1.0f / 3, color, "AA", c.cursorPos, '|', 0, 0); });
        std::vector<HostRenderCall> glyphs, cursors;
        for (const HostRenderCall& call : host.renderer().frameCalls())
            if (call.op == HOST_RENDER_STRETCH_PIC)
                (call.handle == 4242 ? cursors : glyphs).push_back(call);
        ASSERT_EQ(cursors.size(), 1u) << c.cursorPos;
        ASSERT_FALSE(glyphs.empty());
        // 0.75 screen pixels a canvas unit
        EXPECT_NEAR(cursors[0].v[0] - glyphs[0].v[0], c.fromFirstGlyph * 0.75f, 0.001f)
            << c.cursorPos;
    }
}

TEST(DownloadEstimateTest, LargeSlowDownloadsDoNotOverflow)
{
    const struct
    {
        // Size and count are bytes, rate is bytes a second and left is seconds. In the first row
        // 4440 * 500000000 is far beyond a 32-bit int, so the done share cannot be worked out by a
        // plain int product. A rate of 0 must give 0 and not a division by zero.
        int size, count, rate, left;
    } cases[] = {
        // 1 GB, half in after 37 minutes: 4440 s in all, 2220 of them done
        {1000000000, 500000000, 225225, 2220},
        {1000, 500, 10, 100}, // under 1 KB the done share is not taken off
        {2048, 1024, 1, 1024},
        {2147483647, 2147483646, 1, 0},
        {0, 10, 5, 0},
        {4096, 10, 0, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UI_DownloadTimeEstimate(c.size, c.count, c.rate), c.left) << c.size;
}

TEST(LoadPanelMeterTest, ARotatedPictureTurnsItsCornersAboutTheCentre)
{
    polyVert_t verts[4];
    const vec2_t org = {100, 100};
    // The origin is the centre, so the 20 x 10 picture has its corners 10 and 5 away from (100,
    // 100).
    SetupRotatedThing(verts, org, 20, 10, 90);
    // a turn by -90 degrees: the top-left corner (-10, -5) goes to (-5, +10)
    EXPECT_NEAR(verts[0].xyz[0], 95, 1e-4);
    EXPECT_NEAR(verts[0].xyz[1], 110, 1e-4);
    // Vertex 2 is the opposite corner: (10, 5) turns to (5, -10), which is (105, 90) on the
    // screen.
    EXPECT_NEAR(verts[2].xyz[0], 105, 1e-4);
    EXPECT_NEAR(verts[2].xyz[1], 90, 1e-4);
    EXPECT_FLOAT_EQ(verts[2].st[0], 1);
    EXPECT_EQ(verts[1].modulate[3], 255);
    vec2_t axes[2];
    MiniAngleToAxis(40, axes);
    // The first axis is the cosine and the negated sine of 40 degrees.
    EXPECT_NEAR(axes[0][0], 0.76604444, 1e-6);
    EXPECT_NEAR(axes[0][1], -0.64278764, 1e-6);
}

TEST_F(ModuleHelperTest, ClassicRendererBudgetDropsPolygonsPastItsLimits)
{
    // The budget applies to the renderer named by this version text, so it is set before the first
    // frame begins.
    host.cvars().set("version", "ND 2.60b linux", HOST_SET_COMMAND_LINE);
    // One vertex more than the largest batch that may pass, so that the oversized call below still
    // points at real data.
    polyVert_t verts[1025] = {};
    run(
        [&]
        {
            VKR_RendererBeginFrame(100);
            for (int i = 0; i < 513; i++)
                trap_R_AddPolyToScene(1, 2, verts);
        });
    // The first 512 pass and the 513th is dropped before it reaches the host.
    EXPECT_EQ(host.callCount(UI_R_ADDPOLYTOSCENE), 512);
    run(
        [&]
        {
            VKR_RendererBeginFrame(100); // the same frame shares the budget
            trap_R_AddPolyToScene(1, 2, verts);
            // A different frame time opens a new budget. Repeating the time 100 above did not, so
            // of these two polygons only the second gets through, and the total becomes 513.
            VKR_RendererBeginFrame(116);
            trap_R_AddPolyToScene(1, 2, verts);
            trap_R_Add2dPolys(verts, 1025, 1);
            // The 2 vertices just added and these 1022 make 1024, as many as 512 polygons of 2.
            // The batch therefore fits, while 1025 vertices do not.
            trap_R_Add2dPolys(verts, 1022, 1);
            // Neither an empty polygon nor a null vertex pointer may reach the host, so the counts
            // below do not include them.
            trap_R_AddPolyToScene(1, 0, verts);
            trap_R_AddPolyToScene(1, 2, nullptr);
        });
    EXPECT_EQ(host.callCount(UI_R_ADDPOLYTOSCENE), 513);
    EXPECT_EQ(host.callCount(UI_R_DRAW2DPOLYS), 1);
}

TEST_F(ModuleHelperTest, DeveloperMessagesOnlyInDeveloperMode)
{
    run([] { Com_DPrintf("hidden %d\n", 1); });
    EXPECT_EQ(host.consoleText().find("hidden"), std::string::npos);
    host.cvars().set("developer", "1", HOST_SET_CONSOLE);
    std::string longText(3000, 'x');
    // The message is the last text on the console, so its length runs from "shown " to the end.
    // Six characters of prefix leave room for 1017 of the 3000.
    run([&] { Com_DPrintf("shown %s", longText.c_str()); });
    size_t at = host.consoleText().find("shown ");
    ASSERT_NE(at, std::string::npos);
    // at most 1023 characters reach the host
    EXPECT_EQ(host.consoleText().size() - at, 1023u);
}

TEST_F(ModuleHelperTest, TranslationsComeBackInTwoBuffersInTurn)
{
    const char* first = trap_TranslateString("one");
    const char* second = trap_TranslateString("two");
    EXPECT_STREQ(first, "one");
    EXPECT_STREQ(second, "two");
    // The third call writes into the first buffer again, which is why the pointer named first now
    // reads "three" while second is unharmed.
    const char* third = trap_TranslateString("three");
    EXPECT_EQ(third, first);
    EXPECT_STREQ(first, "three");
    EXPECT_STREQ(second, "two");
}

TEST_F(ModuleHelperTest, DerivedSettingsFollowTheirCvars)
{
    auto& cv = host.cvars();
    cv.set("ui_rate", "4000", HOST_SET_CONSOLE);
    run([] { UI_Update("ui_setRate"); });
    EXPECT_EQ(cv.string("ui_cl_maxpackets"), "15");
    EXPECT_EQ(cv.string("ui_cl_packetdup"), "2");
    cv.set("ui_rate", "5000", HOST_SET_CONSOLE);
    // The rate of 5000 falls in a faster band than 4000: more packets and fewer duplicates. The
    // setting's name is matched whatever its case.
    run([] { UI_Update("UI_SETRATE"); });
    EXPECT_EQ(cv.string("ui_cl_maxpackets"), "30");
    EXPECT_EQ(cv.string("ui_cl_packetdup"), "1");
    cv.set("ui_glCustom", "2", HOST_SET_CONSOLE);
    run([] { UI_Update("ui_glCustom"); });
    // The preset is only queued as a command; its settings take effect when the host runs the
    // buffer.
    EXPECT_EQ(host.commandBuffer(), "exec preset_fast_ui.cfg\n");
    cv.set("ui_mousePitch", "1", HOST_SET_CONSOLE);
    run([] { UI_Update("ui_mousePitch"); });
    // A ui_mousePitch of 1 inverts the mouse, which is the negative sign of m_pitch.
    EXPECT_FLOAT_EQ(cv.value("m_pitch"), -0.022f);
}
} // namespace

namespace
{
// Registers the fixture font in the first slot for each test, since line breaks depend on glyph
// widths.
class ModuleWrapTest : public ModuleCopyTest
{
  protected:
    void SetUp() override
    {
        ModuleCopyTest::SetUp();
        run([] { trap_R_RegisterFont("fixture", 16, &uiInfo.uiDC.Assets.fonts[0]); });
        uiInfo.activeFont = 0;
    }
};

TEST_F(ModuleWrapTest, LinesBreakAfterTheLastBlankThatFits)
{
    vec4_t white = {1, 1, 1, 1};
    // 8 units a glyph at scale 1/3 with glyph scale 3: five glyphs fit in 40
    const float scale = 1.0f / 3.0f;
    const char* text = "abc def ghij";
    const char* end = nullptr;
    run(
        [&] {
            end = Text_AutoWrap_Paint_Chunk(0, 0, 40, scale, white, text, 0, 0, 0, ktrue, nullptr);
        });
    // Five glyphs would reach into "def", so the break goes back to the last blank. The result
    // points at the start of the next line, which lets a caller go on from there.
    EXPECT_EQ(end, text + 4); // after "abc "
    int lines = 0;
    run([&] { lines = Count_Text_AutoWrap_Paint(0, 0, 40, scale, white, text, 0, 0); });
    // The lines are "abc ", "def " and "ghij". An empty text, checked next, still counts as one
    // line.
    EXPECT_EQ(lines, 3);
    run([&] { lines = Count_Text_AutoWrap_Paint(0, 0, 40, scale, white, "", 0, 0); });
    EXPECT_EQ(lines, 1);
}

TEST_F(ModuleWrapTest, GlyphsWiderThanTheLineStillAdvance)
{
    vec4_t white = {1, 1, 1, 1};
    int lines = 0;
    // A glyph is 8 * 3 = 24 units wide and the line only 1. Each line must take at least one
    // character all the same, or the wrapping would never reach the end of the text.
    run([&] { lines = Count_Text_AutoWrap_Paint(0, 0, 1, 1.0f, white, "abcd", 0, 0); });
    EXPECT_EQ(lines, 4);
    host.renderer().beginFrame();
    run([&] { Text_AutoWrap_Paint(0, 0, 1, 10, 1.0f, white, "abcd", 0, 0); });
    int glyphs = 0;
    // The comparison adds 1 for each picture and 0 for other calls.
    for (const HostRenderCall& c : host.renderer().frameCalls())
        glyphs += c.op == HOST_RENDER_STRETCH_PIC;
    EXPECT_EQ(glyphs, 4);
}

TEST_F(ModuleWrapTest, BotInfoBlocksAndTheirErrors)
{
    // The key "empty" is followed by a line break instead of a value; it is stored as "<NULL>" and
    // the block stays valid.
    writeGameFile("scripts/bots.txt", "{ name \"Ada\" skill 2 } { name \"Bo\" empty\n}");
    // The stray word after the block causes the missing brace message, but the bot read before it
    // is kept. The .bot file adds to the two bots of bots.txt, which makes 3.
    writeGameFile("scripts/extra.bot", "{ name \"Cy\" } oops");
    run([] { UI_LoadBots(); });
    EXPECT_EQ(UI_GetNumBots(), 3);
    EXPECT_STREQ(UI_GetBotNameByNumber(1), "Bo");
    // Bots are found by name whatever the case: "ada" gets the block of "Ada".
    EXPECT_STREQ(Info_ValueForKey(UI_GetBotInfoByName("ada"), "skill"), "2");
    EXPECT_STREQ(Info_ValueForKey(UI_GetBotInfoByNumber(1), "empty"), "<NULL>");
    EXPECT_NE(host.consoleText().find("Missing { in info file\n"), std::string::npos);
    EXPECT_NE(host.consoleText().find("3 bots parsed\n"), std::string::npos);
    const char* name = nullptr;
    // A number past the list prints a warning and returns a fallback name, so callers do not get a
    // null pointer here.
    run([&] { name = UI_GetBotNameByNumber(7); });
    EXPECT_STREQ(name, "VexaBot");
    EXPECT_NE(host.consoleText().find("Invalid bot number: 7"), std::string::npos);
}
} // namespace

namespace
{
// the call number and arguments of every host call, up to the terminator
struct RecordedCall
{
    intptr_t number;
    std::vector<intptr_t> args;
};
// Kept outside the test because RecordCall is installed as a plain function pointer and has no
// other place to leave its results.
std::vector<RecordedCall> recordedCalls;

intptr_t RecordCall(intptr_t number, ...)
{
    RecordedCall call{number, {}};
    va_list args;
    va_start(args, number);
    // The terminator ends the list and is not stored; 16 is the most arguments taken. Arguments
    // are read at the width of intptr_t, so the wrappers must pass them at that width.
    for (int i = 0; i < 16; i++)
    {
        intptr_t arg = va_arg(args, intptr_t);
        if (arg == UI_SYSCALL_TERMINATOR)
            break;
        call.args.push_back(arg);
    }
    va_end(args);
    recordedCalls.push_back(call);
    return 0;
}

// Wrappers of host calls the menus do not issue today: numbers, argument order, float bit
// patterns and the argument counts the host expects.
TEST(ModuleSyscallTest, EveryHostCallHasItsWrapper)
{
    // These are static so that the lambdas in the table can use them without a capture.
    static char buf[8];
    static int ping;
    static const vec3_t org = {0, 0, 0};
    const intptr_t b = (intptr_t)buf;
    const intptr_t o = (intptr_t)org;
    // Floats travel to the host as their 32-bit patterns in integer slots. The pattern of -1.0f
    // has its top bit set and so appears as a negative number after widening.
    const intptr_t minusOne = -1082130432, one = 1065353216, two = 1073741824, half = 1056964608;
    struct Case
    {
        std::function<void()> call;
        int number;
        std::vector<intptr_t> args;
    };
    // Each row has the wrapper call, the expected call number and the arguments in order. Negative
    // integers such as -3 must keep their sign, and ktrue arrives as 1.
    const Case cases[] = {
        {[] { trap_R_AddCoronaToScene(org, -1.0f, 1.0f, 2.0f, 0.5f, 7, ktrue); },
         UI_R_ADDCORONATOSCENE,
         {o, minusOne, one, two, half, 7, 1}},
        {[] { trap_S_FadeBackgroundTrack(-1.0f, 300, -2); },
         UI_S_FADESTREAMINGSOUND,
         {minusOne, 300, -2}},
        {[] { trap_GetClipboardData(buf, 8); }, UI_GETCLIPBOARDDATA, {b, 8}},
        {[] { trap_LAN_GetLocalServerCount(); }, UI_LAN_GETLOCALSERVERCOUNT, {}},
        {[] { trap_LAN_GetLocalServerAddressString(-3, buf, 8); },
         UI_LAN_GETLOCALSERVERADDRESSSTRING,
         {-3, b, 8}},
        {[] { trap_LAN_GetGlobalServerCount(); }, UI_LAN_GETGLOBALSERVERCOUNT, {}},
        {[] { trap_LAN_GetGlobalServerAddressString(4, buf, 8); },
         UI_LAN_GETGLOBALSERVERADDRESSSTRING,
         {4, b, 8}},
        {[] { trap_LAN_GetPingQueueCount(); }, UI_LAN_GETPINGQUEUECOUNT, {}},
        {[] { trap_LAN_ClearPing(5); }, UI_LAN_CLEARPING, {5}},
        {[] { trap_LAN_GetPing(6, buf, 8, &ping); }, UI_LAN_GETPING, {6, b, 8, (intptr_t)&ping}},
        {[] { trap_LAN_GetPingInfo(2, buf, 8); }, UI_LAN_GETPINGINFO, {2, b, 8}},
        {[] { trap_MemoryRemaining(); }, UI_MEMORY_REMAINING, {}},
        {[] { trap_GetLimboString(9, buf); }, UI_CL_GETLIMBOSTRING, {9, b}},
        {[] { trap_openURL(buf); }, UI_OPENURL, {b}},
        {[] { trap_Cvar_SetValue(buf, -1.0f); }, UI_CVAR_SETVALUE, {b, minusOne}},
    };
    // From here the wrappers call the recorder instead of the host, so no host call is carried out
    // while the rows run.
    UI_SetSystemCall(RecordCall);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.number);
        // Emptied for each row, so the size check proves that one wrapper issues exactly one host
        // call.
        recordedCalls.clear();
        c.call();
        ASSERT_EQ(recordedCalls.size(), 1u);
        EXPECT_EQ(recordedCalls[0].number, c.number);
        EXPECT_EQ(recordedCalls[0].args, c.args);
        const uiSyscallInfo_t* info = UI_SyscallInfo(c.number);
        ASSERT_NE(info, nullptr);
        // The module's own call table must state the same number of arguments as the wrapper
        // sends.
        EXPECT_EQ(info->argCount, (int)c.args.size());
    }
    // The installed function is shared state of the module copy, so the host's entry is put back
    // for the tests that follow.
    UI_SetSystemCall((uiSyscall_t)HostMenu::systemCall);
}
} // namespace
