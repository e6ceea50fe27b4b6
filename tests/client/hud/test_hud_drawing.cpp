// The 2D toolkit as the renderer sees it: glyphs and colour codes, digit fields, bars,
// mirrored pictures and the wide canvas.
#include <cstring>

#include "hud_host.h"

namespace hudtest
{
namespace
{

// Calls the 2D drawing and text functions and compares what reaches the host renderer, or the
// numbers they return, with values worked out by hand. A test draws, then reads the recorded calls
// back through trace() or pictures(). For a picture, v holds x, y, width and height and then the
// texture coordinates from v[4]; for a colour it holds the four components. clearDrawing() comes
// between cases in one test, because the counts and indices cover whatever was recorded since the
// last clearing. The text numbers rest on the host's fixed glyph sizes.
class HudDrawingTest : public HudTest
{
  protected:
    // "c<char>" for a glyph or character cell, "rgba(...)" for a colour, "pic <name>" else
    std::vector<std::string> trace()
    {
        std::vector<std::string> out;
        for (const HostRenderCall& c : drawing())
        {
            char line[96];
            if (c.op == HOST_RENDER_SET_COLOR)
                std::snprintf(line, sizeof(line), "rgba(%g,%g,%g,%g)", c.v[0], c.v[1], c.v[2],
                              c.v[3]);
            else if (c.op == HOST_RENDER_STRETCH_PIC)
            {
                // A glyph is known by its shader name: it starts with "fonts/" and ends in an
                // underscore and the character code, so an ending of _65 becomes "cA". rfind with
                // position 0 is a test for the prefix.
                std::string name = shaderName(c.handle);
                size_t us = name.rfind('_');
                if (name.rfind("fonts/", 0) == 0 && us != std::string::npos)
                    std::snprintf(line, sizeof(line), "c%c",
                                  (char)std::atoi(name.c_str() + us + 1));
                else
                    std::snprintf(line, sizeof(line), "pic %s", name.c_str());
            }
            else
                continue;
            out.push_back(line);
        }
        return out;
    }
    // Keeps the drawing order, so tests can tell a shadow from its glyph, or a background from its
    // fill, by index.
    std::vector<HostRenderCall> pictures()
    {
        std::vector<HostRenderCall> out;
        for (const HostRenderCall& c : drawing())
            if (c.op == HOST_RENDER_STRETCH_PIC)
                out.push_back(c);
        return out;
    }
};

TEST_F(HudDrawingTest, ColourCodesChangeTheColourAndAreNeverDrawn)
{
    const float grey[4] = {0.5f, 0.5f, 0.5f, 0.5f};
    CG_Text_Paint_Ext(10, 50, 0.2f, 0.2f, grey, "A^1B^*C^^D^", 0, 0, 0, &cgs.limboFont2);
    char red[64];
    // Written with the same %g as trace(), so the two strings match whatever the table holds; the
    // alpha of 0.5 is the one in grey.
    std::snprintf(red, sizeof(red), "rgba(%g,%g,%g,0.5)", g_color_table[1][0], g_color_table[1][1],
                  g_color_table[1][2]);
    // The closing white is the painter putting the colour back after the text, so the next picture
    // does not inherit the tint.
    std::vector<std::string> want = {"rgba(0.5,0.5,0.5,0.5)",
                                     "cA",
                                     red,
                                     "cB", // colour 1 keeps the caller's alpha
                                     "rgba(0.5,0.5,0.5,0.5)",
                                     "cC", // "^*" restores the caller's colour
                                     "c^",
                                     "cD", // "^^" draws one caret, then D
                                     "c^", // a caret before the end is drawn
                                     "rgba(1,1,1,1)"};
    EXPECT_EQ(trace(), want);
}

// Unlike a lone caret at the end, a complete code there still sets its colour, although no glyph
// follows. With no colour passed in, painting starts from white.
TEST_F(HudDrawingTest, ColourCodeAsTheLastTwoBytesEndsPainting)
{
    CG_Text_Paint_Ext(10, 50, 0.2f, 0.2f, nullptr, "AB^3", 0, 0, 0, &cgs.limboFont2);
    std::vector<std::string> want = {"rgba(1,1,1,1)", "cA", "cB", "rgba(1,1,0,1)", "rgba(1,1,1,1)"};
    EXPECT_EQ(trace(), want);
}

TEST_F(HudDrawingTest, GlyphsSitOnTheBaselineAndAdvanceByTheirSkip)
{
    // the host's courbd 30 glyphs: 22 wide, 30 high, top 30, skip 23
    CG_Text_Paint_Ext(10, 50, 0.5f, 0.5f, nullptr, "AB", 0, 0, ITEM_TEXTSTYLE_SHADOWED,
                      &cgs.limboFont2);
    std::vector<HostRenderCall> pics = pictures();
    ASSERT_EQ(pics.size(), 4u); // shadow then glyph, twice
    // glyph A: x = 10 + 22 * 0.5, y = 50 - 30 * 0.5, on a 640 x 480 screen
    EXPECT_FLOAT_EQ(pics[1].v[0], 21);
    EXPECT_FLOAT_EQ(pics[1].v[1], 35);
    EXPECT_FLOAT_EQ(pics[1].v[2], 11);
    EXPECT_FLOAT_EQ(pics[1].v[3], 15);
    EXPECT_FLOAT_EQ(pics[0].v[0], 22); // the shadow one unit down and right
    EXPECT_FLOAT_EQ(pics[0].v[1], 36);
    // The step to the next glyph is the skip, 23 x 0.5 = 11.5, and not the glyph's width of 11.
    EXPECT_FLOAT_EQ(pics[3].v[0], 21 + 11.5f);
    // The two bytes of "^1" add nothing: A and B give 2 x 23 x 0.5 = 23.
    EXPECT_EQ(CG_Text_Width_Ext("A^1B", 0.5f, 0, &cgs.limboFont2), 23);
    // A limit of 1 measures A alone; 11.5 is cut to the whole number 11.
    EXPECT_EQ(CG_Text_Width_Ext("AB", 0.5f, 1, &cgs.limboFont2), 11);
    EXPECT_EQ(CG_Text_Height_Ext("AB", 0.5f, 0, &cgs.limboFont2), 15);
    EXPECT_EQ(CG_Text_Width_Ext(nullptr, 0.5f, 0, &cgs.limboFont2), 0);
}

TEST_F(HudDrawingTest, HighBytesIndexTheGlyphTableAsUnsigned)
{
    // Where char is signed, 0xe9 is -23 and would index in front of the table unless it is read as
    // unsigned.
    char text[] = {'A', (char)0xe9, 0};
    // the host registers glyphs 32..126 only: byte 0xe9 has none and advances nothing
    EXPECT_EQ(CG_Text_Width_Ext(text, 1, 0, &cgs.limboFont2), 23);
    CG_Text_Paint_Ext(0, 40, 1, 1, nullptr, text, 0, 0, 0, &cgs.limboFont2);
    // The byte without a glyph still yields a picture call, so there are two, though it added
    // nothing to the width.
    EXPECT_EQ(pictures().size(), 2u);
}

TEST_F(HudDrawingTest, DigitFieldClampsToItsWidth)
{
    // Widths 2 and 3 clamp to the nearest value that fits: -50 becomes -9 and 1234 becomes 999. At
    // width 5 the text of -123456 is cut after five characters, giving -1234 where a clamp would
    // give -9999. Spare width adds no leading digits, as 42 at width 9 shows.
    struct
    {
        int width, value;
        const char* digits;
    } cases[] = {{2, -50, "-9"}, {3, 1234, "999"},      {3, -120, "-99"},
                 {1, 7, "7"},    {5, -123456, "-1234"}, {9, 42, "42"}};
    for (const auto& c : cases)
    {
        clearDrawing();
        CG_DrawField(100, 50, c.width, c.value, 10, 20, ktrue, ktrue);
        std::string drawn;
        for (const HostRenderCall& p : pictures())
        {
            std::string name = shaderName(p.handle);
            // Entries 0 to 9 of numberShaders are the digits and entry 10 is the minus sign, so
            // the drawn number is spelled out again from its pictures.
            for (int d = 0; d < 11; d++)
                if (p.handle == cgHudMedia.numberShaders[d])
                    drawn += d == 10 ? '-' : (char)('0' + d);
        }
        EXPECT_EQ(drawn, c.digits) << c.width << " " << c.value;
    }
    EXPECT_EQ(CG_DrawField(100, 50, 0, 5, 10, 20, ktrue, kfalse), 0);
    // right-aligned: x moves left by the drawn width and 2
    EXPECT_EQ(CG_DrawField(100, 50, 3, 42, 10, 20, kfalse, kfalse), 78);
}

TEST_F(HudDrawingTest, FilledBarFractions)
{
    const float fill[4] = {1, 0, 0, 1}, bg[4] = {0, 0, 0, 0.5f};
    // The fraction 1.7 is held to 1, so the fill is 50 wide and not 85. Without BAR_BG the
    // background colour is ignored and one picture is drawn.
    CG_FilledBar(100, 100, 50, 40, fill, nullptr, bg, 1.7f, 0);
    std::vector<HostRenderCall> pics = pictures();
    ASSERT_EQ(pics.size(), 1u);
    EXPECT_FLOAT_EQ(pics[0].v[2], 50);

    clearDrawing();
    // vertical, anchored at the bottom, with a background: the inner rectangle is 2 units in
    CG_FilledBar(100, 100, 50, 40, fill, nullptr, bg, 0.25f, BAR_LEFT | BAR_VERT | BAR_BG | 8);
    pics = pictures();
    ASSERT_EQ(pics.size(), 2u);
    EXPECT_FLOAT_EQ(pics[0].v[1], 100);
    EXPECT_FLOAT_EQ(pics[0].v[3], 40);
    EXPECT_FLOAT_EQ(pics[1].v[0], 102);
    EXPECT_FLOAT_EQ(pics[1].v[2], 46);
    EXPECT_FLOAT_EQ(pics[1].v[3], 9);
    // The inner rectangle runs from 102 to 138 and a quarter of its 36 units is 9. The bottom edge
    // stays at 138, so the fill starts at 129.
    EXPECT_FLOAT_EQ(pics[1].v[1], 102 + 36 - 9);
}

TEST_F(HudDrawingTest, PercentBarsOfAGivenColour)
{
    const float fill[4] = {1, 0, 0, 1}, bg[4] = {0, 0, 0, 0.5f};
    // vertical: the bottom quarter of the inner rectangle, 2 units inside the background
    CG_VerticalPercentBarColor(100, 100, 50, 40, fill, bg, 0.25f);
    std::vector<HostRenderCall> pics = pictures();
    // The background is drawn first, which makes pics[1] the fill.
    ASSERT_EQ(pics.size(), 2u);
    EXPECT_FLOAT_EQ(pics[1].v[0], 102);
    EXPECT_FLOAT_EQ(pics[1].v[3], 9);
    EXPECT_FLOAT_EQ(pics[1].v[1], 102 + 36 - 9);

    clearDrawing();
    // horizontal from the left with a background: half of the 46 inner units
    CG_HorizontalPercentBarColor(100, 100, 50, 40, fill, bg, 0.5f);
    pics = pictures();
    ASSERT_EQ(pics.size(), 2u);
    EXPECT_FLOAT_EQ(pics[1].v[0], 102);
    EXPECT_FLOAT_EQ(pics[1].v[2], 23);
}

// Stands outside the test because the lambda below must capture nothing to convert to a plain
// function pointer, and a local array would need capturing.
const float kBigStringWhite[4] = {1, 1, 1, 1};

TEST_F(HudDrawingTest, RightAlignedBigStringsEndAtX)
{
    struct
    {
        void (*draw)(const char*);
    } cases[] = {{[](const char* s) { CG_DrawBigString2(200, 50, s, 1.0f); }},
                 {[](const char* s) { CG_DrawBigStringColor2(200, 50, s, kBigStringWhite); }}};
    for (const auto& c : cases)
    {
        clearDrawing();
        c.draw("ab");
        std::vector<HostRenderCall> pics = pictures();
        // a shadow pass and a main pass of two 16-unit cells, starting 32 left of x
        ASSERT_EQ(pics.size(), 4u);
        // pics[0] and pics[1] are the shadow pass. The main pass has its cells at 168 and 184, the
        // second ending at 200.
        EXPECT_FLOAT_EQ(pics[2].v[0], 200 - 32);
        EXPECT_FLOAT_EQ(pics[3].v[0], 200 - 16);
        EXPECT_FLOAT_EQ(pics[3].v[2], 16);
    }
}

// x stays the left edge and the width turns positive; the mirroring lies in the texture
// coordinates alone.
TEST_F(HudDrawingTest, NegativeWidthMirrorsAPictureInPlace)
{
    CG_DrawPic(40, 10, -32, 16, cgs.media.whiteShader);
    std::vector<HostRenderCall> pics = pictures();
    ASSERT_EQ(pics.size(), 1u);
    EXPECT_FLOAT_EQ(pics[0].v[0], 40);
    EXPECT_FLOAT_EQ(pics[0].v[2], 32);
    EXPECT_FLOAT_EQ(pics[0].v[4], 1); // s runs from 1 to 0
    EXPECT_FLOAT_EQ(pics[0].v[6], 0);
}

TEST_F(HudDrawingTest, WideCanvasOnA4By3Screen)
{
    setScreen(1024, 768);
    // CG_AdjustFrom640 reads this global to choose the canvas, so it is put back to 0 straight
    // after the call. The wide canvas gets 1024 / 853.33 = 1.2 pixels a unit, so its 480 units are
    // 576 pixels high and the 192 left over are split into 96 above and 96 below.
    vkr_uiCoordinates = 1;
    float x = 0, y = 0, w = 853.3333f, h = 480;
    CG_AdjustFrom640(&x, &y, &w, &h);
    vkr_uiCoordinates = 0;
    EXPECT_NEAR(y, 60 * 1.6f, 0.01f);
    EXPECT_NEAR(w, 1024, 0.01f);
    EXPECT_NEAR(h, 360 * 1.6f, 0.01f);
}

TEST_F(HudDrawingTest, CharacterSheetStringsSkipCodesAndCountOnlyDrawnCharacters)
{
    const float white[4] = {1, 1, 1, 1};
    CG_DrawStringExt(0, 0, "^1ab c", white, kfalse, kfalse, 8, 16, 3);
    std::vector<HostRenderCall> pics = pictures();
    // "a", "b", and the space (counted, not drawn): three characters
    ASSERT_EQ(pics.size(), 2u);
    // The sheet is 16 x 16 cells, with the low four bits of the character as the column and the
    // high four as the row: 'a' is 0x61, column 1 of row 6.
    EXPECT_FLOAT_EQ(pics[0].v[4], (float)('a' & 15) / 16);
    EXPECT_FLOAT_EQ(pics[0].v[5], (float)('a' >> 4) / 16);
    EXPECT_FLOAT_EQ(pics[1].v[0], 8);
    // The characters counted are a, b, one caret for "^^", c and the closing caret; "^1" counts
    // nothing.
    EXPECT_EQ(CG_DrawStrlen("^1ab^^c^"), 5);
}

TEST_F(HudDrawingTest, WrappingBreaksAtSpacesAndNeverPassesTheBuffer)
{
    // 23 units a glyph at scale 1: 100 units hold four glyphs
    char text[64] = "ab cd efgh ijklmn";
    // "ab cd" would be five glyphs or 115 units, so the space becomes a line end. "ijklmn" has no
    // space and is cut after four glyphs, 92 units.
    CG_FitTextToWidth_Ext(text, 1, 100, sizeof(text), &cgs.limboFont2);
    EXPECT_STREQ(text, "ab\ncd\nefgh\nijkl\nmn\n");

    char empty[8] = "";
    CG_FitTextToWidth_Ext(empty, 1, 100, sizeof(empty), &cgs.limboFont2);
    EXPECT_STREQ(empty, "");

    // a small buffer: breaks and the final line end stay inside it
    char guarded[16 + 8];
    // The function is told of 16 bytes while the array has 24, so a write past the limit would
    // replace the '#' at index 16. Two glyphs fit in 50 units, so 13 letters with their line ends
    // would need 20 characters, more than the limit allows.
    std::memset(guarded, '#', sizeof(guarded));
    std::strcpy(guarded, "abcdefghijklm");
    CG_FitTextToWidth_Ext(guarded, 1, 50, 16, &cgs.limboFont2);
    EXPECT_LT(std::strlen(guarded), 16u);
    EXPECT_EQ(guarded[16], '#');
    EXPECT_EQ(guarded[strlen(guarded) - 1], '\n');
}

TEST_F(HudDrawingTest, FadeColourAndHealthColour)
{
    cg.time = 10000;
    EXPECT_EQ(CG_FadeColor(0, 1000), nullptr);
    // The end is exclusive: 1000 ms after the start, a fade of 1000 ms is over and gives no
    // colour.
    EXPECT_EQ(CG_FadeColor(9000, 1000), nullptr);
    ASSERT_NE(CG_FadeColor(9500, 1000), nullptr);
    // Only the tail fades: with 500 ms left the alpha is still 1, and with 100 ms left it is 0.5.
    EXPECT_FLOAT_EQ(CG_FadeColor(9500, 1000)[3], 1);
    EXPECT_FLOAT_EQ(CG_FadeColor(9100, 1000)[3], 0.5f);
    vec4_t c;
    CG_GetColorForHealth(45, c);
    EXPECT_FLOAT_EQ(c[1], 0.5f);
    EXPECT_FLOAT_EQ(c[2], 0);
    CG_GetColorForHealth(0, c);
    EXPECT_FLOAT_EQ(c[0], 0);
}

} // namespace
} // namespace hudtest

namespace hudtest
{
namespace
{

// Covers the proportional and banner fonts drawn from a sheet, the tiles around a reduced view,
// and cutting text by width.
class HudBitmapFontTest : public HudTest
{
  protected:
    std::vector<HostRenderCall> pictures()
    {
        std::vector<HostRenderCall> out;
        for (const HostRenderCall& c : drawing())
            if (c.op == HOST_RENDER_STRETCH_PIC)
                out.push_back(c);
        return out;
    }
};

TEST_F(HudBitmapFontTest, ProportionalWidthsFromTheCellTable)
{
    // A width is the sum of the characters with 3 units between neighbours, worked out as one gap
    // per character less the last. An empty string therefore gives -3, which callers must expect.
    EXPECT_EQ(UI_ProportionalStringWidth(""), -3);
    EXPECT_EQ(UI_ProportionalStringWidth("A"), 18);
    EXPECT_EQ(UI_ProportionalStringWidth("Aa"), 18 + 3 + 18);
    EXPECT_EQ(UI_ProportionalStringWidth("I W"), 8 + 3 + 8 + 3 + 29);
    char high[] = {(char)0xc1, 0}; // the low seven bits: "A"
    EXPECT_EQ(UI_ProportionalStringWidth(high), 18);
    // With both flags set the result is 0.75 and not the 0.4 of UI_EXSMALLFONT alone, so the order
    // in which the flags are tested matters.
    EXPECT_FLOAT_EQ(UI_ProportionalSizeScale(UI_SMALLFONT | UI_EXSMALLFONT), 0.75f);
    EXPECT_FLOAT_EQ(UI_ProportionalSizeScale(UI_EXSMALLFONT), 0.4f);
}

TEST_F(HudBitmapFontTest, RightAlignedProportionalTextEndsAtX)
{
    setScreen(1280, 960);
    const float white[4] = {1, 1, 1, 1};
    UI_DrawProportionalString(300, 100, "AB", UI_RIGHT, white);
    std::vector<HostRenderCall> pics = pictures();
    ASSERT_EQ(pics.size(), 2u);
    // "AB" is 18 + 3 + 18 = 39 wide: starts at 261, B at 261 + 21, in pixels of scale 2
    EXPECT_FLOAT_EQ(pics[0].v[0], 522);
    EXPECT_FLOAT_EQ(pics[0].v[2], 36);
    EXPECT_FLOAT_EQ(pics[0].v[3], 54);
    EXPECT_FLOAT_EQ(pics[1].v[0], 564);
    // Texture coordinates are the cell's place on a sheet 256 pixels wide and high.
    EXPECT_FLOAT_EQ(pics[1].v[4], 27 / 256.0f);
    EXPECT_FLOAT_EQ(pics[1].v[5], 4 / 256.0f);
}

TEST_F(HudBitmapFontTest, BannerDrawsOnlyCapitalsAndSpaces)
{
    const float white[4] = {1, 1, 1, 1};
    UI_DrawBannerString(10, 10, "A b!C", UI_LEFT, white);
    std::vector<HostRenderCall> pics = pictures();
    ASSERT_EQ(pics.size(), 2u);
    EXPECT_FLOAT_EQ(pics[0].v[0], 10);
    // A takes 33 units and a gap of 4, the space moves on by 16, and 'b' and '!' take no room, so
    // C starts at 63.
    EXPECT_FLOAT_EQ(pics[1].v[0], 10 + 33 + 4 + 16);
}

// Proportional text masks a byte to seven bits, which would turn these two into 'A' and a space;
// the banner must not. The literal is split because B is a hex digit and would otherwise be read
// as part of the escape before it.
TEST_F(HudBitmapFontTest, BannerSkipsHighBytesAsItMeasuresThem)
{
    const float white[4] = {1, 1, 1, 1};
    // 0xC1 and 0xA0 are neither capitals nor spaces, whatever their low seven bits say
    UI_DrawBannerString2(10, 10,
                         "\xc1\xa0"
                         "B",
                         white);
    std::vector<HostRenderCall> pics = pictures();
    ASSERT_EQ(pics.size(), 1u);
    EXPECT_FLOAT_EQ(pics[0].v[0], 10);
    EXPECT_FLOAT_EQ(pics[0].v[4], 49 / 256.0f);
}

TEST_F(HudBitmapFontTest, TileFillsAroundAReducedView)
{
    cgHudMedia.backTileShader = trap_R_RegisterShader("gfx/2d/backtile");
    cg.refdef.x = 64;
    cg.refdef.y = 48;
    cg.refdef.width = 512;
    cg.refdef.height = 384;
    CG_TileClear();
    std::vector<HostRenderCall> pics = pictures();
    ASSERT_EQ(pics.size(), 4u);
    EXPECT_FLOAT_EQ(pics[0].v[3], 48);           // above
    // The lower and right strips start on the view's last row and column, one pixel inside its
    // edge.
    EXPECT_FLOAT_EQ(pics[1].v[1], 48 + 384 - 1); // below
    EXPECT_FLOAT_EQ(pics[3].v[0], 64 + 512 - 1); // right
    // The texture coordinate is the screen position divided by the tile size of 64, so
    // neighbouring strips continue one pattern.
    EXPECT_FLOAT_EQ(pics[3].v[4], (64 + 512 - 1) / 64.0f);
    clearDrawing();
    // A view that fills the 640 x 480 screen leaves nothing to tile.
    cg.refdef.x = cg.refdef.y = 0;
    cg.refdef.width = 640;
    cg.refdef.height = 480;
    CG_TileClear();
    EXPECT_TRUE(pictures().empty());
}

// The width given to CG_TrimLeftPixels is the amount to cut from the left. a and b make 46, the
// first sum above 40, so both go and the 6 units cut too many are returned. If the whole text is
// narrower than the cut, it is emptied and the result is -1.
TEST_F(HudBitmapFontTest, TrimAndSingleLineCutsByWidth)
{
    char text[32] = "abcdef";
    // 23 units a glyph at scale 1
    EXPECT_EQ(CG_TrimLeftPixels(text, 1, 40, sizeof(text), &cgs.limboFont2), 6);
    EXPECT_STREQ(text, "cdef");
    EXPECT_EQ(CG_TrimLeftPixels(text, 1, 1000, sizeof(text), &cgs.limboFont2), -1);
    EXPECT_STREQ(text, "");
    char line[32] = "abcdef";
    // Three glyphs are 69 units and fit in 70; the rest is dropped with no line end added.
    CG_FitTextToWidth_SingleLine(line, 1, 70, sizeof(line), &cgs.limboFont2);
    EXPECT_STREQ(line, "abc");
}

} // namespace
} // namespace hudtest
