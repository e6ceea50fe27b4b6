// Panel buttons: a test panel of edit and text buttons driven by key sequences.
#include <cstring>

#include "menu_paint_fixture.h"
#include "ui_keycodes.h"

namespace
{
// Counts calls of onFinish. The callbacks are plain functions without access to the fixture, so
// the count lives at file scope and SetUp has to clear it for each test.
int g_finished;
kboolean g_textKeys;

void onFinish(panel_button_t*)
{
    g_finished++;
}

// Returning ktrue marks the event as taken, and key() passes that result on to the test.
kboolean textKeyDown(panel_button_t*, int)
{
    g_textKeys++;
    return ktrue;
}

class PanelButtonTest : public MenuPaintTest
{
  protected:
    // The base set-up runs first, since the style built here keeps a pointer into dc.
    void SetUp() override
    {
        MenuPaintTest::SetUp();
        g_finished = 0;
        g_textKeys = 0;
        memset(ownText, 0, sizeof(ownText));
        style = {0.25f, 0.25f, {1, 1, 1, 1}, 0, 0, &dc.Assets.fonts[0]};
        own = makeEdit(ownText, {100, 100, 200, 20}, 12, 0);
        // Size 0 makes the text the name of a cvar to edit, not a buffer to write into.
        cvarEdit = makeEdit((char*)"pb_number", {100, 150, 200, 20}, 0, 1);
        label = {};
        label.text = (char*)"label";
        label.rect = {100, 200, 200, 20};
        label.font = &style;
        label.onKeyDown = textKeyDown;
        label.onDraw = BG_PanelButtonsRender_Text;
    }
    // data[0] is the buffer size and data[1] the character filter. The returned copy still points
    // at the fixture's style, so it must not outlive the fixture.
    panel_button_t makeEdit(char* text, rectDef_t rect, int size, int filter)
    {
        panel_button_t b = {};
        b.text = text;
        b.rect = rect;
        b.data[0] = size;
        b.data[1] = filter;
        b.font = &style;
        b.onKeyDown = BG_PanelButton_EditClick;
        b.onDraw = BG_PanelButton_RenderEdit;
        b.onFinish = onFinish;
        return b;
    }
    // The list ends with a null pointer and holds the members themselves, so a test can change a
    // button between two events. The result tells whether a button took the event.
    kboolean key(int k, bool down = true)
    {
        panel_button_t* list[] = {&own, &cvarEdit, &label, nullptr};
        kboolean taken = kfalse;
        host.runGuarded([&] { taken = BG_PanelButtonsKeyEvent(k, down ? ktrue : kfalse, list); });
        return taken;
    }
    void cursor(float x, float y)
    {
        dc.cursorx = (int)x;
        dc.cursory = (int)y;
    }
    // Five units in from the corner, because a cursor on the edge itself counts as outside. Just
    // the press is sent, no release.
    void clickOn(const panel_button_t& b) { cursor(b.rect.x + 5, b.rect.y + 5), key(K_MOUSE1); }
    void typeChars(const char* text)
    {
        // The cast to unsigned char keeps a byte above 127 from turning negative and setting every
        // high bit of the key code.
        for (const char* p = text; *p; p++)
            key((unsigned char)*p | K_CHAR_FLAG);
    }

    char ownText[12];
    panel_button_text_t style;
    panel_button_t own, cvarEdit, label;
};

TEST_F(PanelButtonTest, CursorOnAnEdgeIsOutside)
{
    rectDef_t r = {100, 100, 50, 20};
    // The rectangle spans 100 to 150 across and 100 to 120 down. All four borders are excluded, so
    // 101 and 149 are the first and last whole x positions inside.
    const struct
    {
        int x, y;
        bool inside;
    } cases[] = {{100, 110, false}, {150, 110, false}, {101, 110, true},
                 {149, 119, true},  {120, 100, false}, {120, 120, false}};
    for (const auto& c : cases)
    {
        cursor((float)c.x, (float)c.y);
        EXPECT_EQ(BG_CursorInRect(&r) != kfalse, c.inside) << c.x << "," << c.y;
    }
}

TEST_F(PanelButtonTest, TypingIntoTheOwnBufferStopsAtItsSize)
{
    clickOn(own);
    EXPECT_EQ(BG_PanelButtons_GetFocusButton(), &own);
    typeChars("abcdefghijklmnop");
    EXPECT_STREQ(ownText, "abcdefghijk"); // 12 bytes: 11 characters
    // Code 8 with the character flag is the ASCII backspace.
    EXPECT_TRUE(key(8 | K_CHAR_FLAG));
    EXPECT_STREQ(ownText, "abcdefghij");
    EXPECT_TRUE(key(K_LEFTARROW)); // taken, no caret
    EXPECT_STREQ(ownText, "abcdefghij");
    EXPECT_FALSE(key(K_ENTER)); // Enter ends editing and is not taken
    EXPECT_EQ(g_finished, 1);
    EXPECT_EQ(BG_PanelButtons_GetFocusButton(), nullptr);
    EXPECT_EQ(g_textKeys, 0);
}

TEST_F(PanelButtonTest, ACvarButtonEditsTheCvarUpTo255Characters)
{
    clickOn(cvarEdit);
    typeChars("-12a3-");
    EXPECT_EQ(cvar("pb_number"), "-123"); // filter 1: a minus only first, digits anywhere
    // The cvar changes while its button keeps the focus, and the next key must append to the new
    // value. With 254 characters present, the 8 becomes the 255th and the 9 is dropped.
    setCvar("pb_number", std::string(254, '7').c_str());
    typeChars("89");
    EXPECT_EQ(cvar("pb_number"), std::string(254, '7') + "8");
}

TEST_F(PanelButtonTest, FiltersAndBackspaceOnEmpty)
{
    struct Case
    {
        int filter;
        const char* typed;
        const char* want;
    };
    // Filter 0 takes everything and filter 2 digits alone, so "-12-a3" gives "123". Filter 1 also
    // takes a minus, but just as the first character.
    const Case cases[] = {
        {0, "a-1 b", "a-1 b"}, {2, "-12-a3", "123"}, {1, "1-2", "12"}, {1, "-", "-"}};
    for (const Case& c : cases)
    {
        memset(ownText, 0, sizeof(ownText));
        own.data[1] = c.filter;
        // Setting the focus directly sends the keys to this button wherever the cursor is.
        BG_PanelButtons_SetFocusButton(&own);
        typeChars(c.typed);
        EXPECT_STREQ(ownText, c.want) << c.filter << " " << c.typed;
    }
    memset(ownText, 0, sizeof(ownText));
    // Backspace on an empty text is still taken, so it does not fall through to another button.
    EXPECT_TRUE(key(8 | K_CHAR_FLAG));
    EXPECT_STREQ(ownText, "");
}

TEST_F(PanelButtonTest, AClickElsewhereEndsEditingAndIsNotDeliveredInTheSameEvent)
{
    clickOn(own);
    cursor(label.rect.x + 5, label.rect.y + 5);
    // The focused button uses up this click to finish editing, yet the event is reported as not
    // taken.
    EXPECT_FALSE(key(K_MOUSE1));
    EXPECT_EQ(g_finished, 1);
    EXPECT_EQ(BG_PanelButtons_GetFocusButton(), nullptr);
    EXPECT_EQ(g_textKeys, 0);
    EXPECT_TRUE(key(K_MOUSE1)); // the next click reaches the label
    EXPECT_EQ(g_textKeys, 1);
}

TEST_F(PanelButtonTest, KeysWithoutFocusGoToButtonsUnderTheCursorOnly)
{
    cursor(5, 5);
    EXPECT_FALSE(key('x' | K_CHAR_FLAG));
    cursor(label.rect.x + 5, label.rect.y + 5);
    EXPECT_TRUE(key('x' | K_CHAR_FLAG));
    EXPECT_FALSE(key('x', false)); // no release handler
    panel_button_t* list[] = {&own, &cvarEdit, &label, nullptr};
    EXPECT_EQ(BG_PanelButtonsGetHighlightButton(list), &label);
}

TEST_F(PanelButtonTest, AWideTextShowsItsTailWithTheCursorGlyphLast)
{
    // 0.25 x 24 = 6 units a character: 200 units hold 33
    K_strncpyz(ownText, "0123456789", sizeof(ownText));
    own.rect.w = 30; // five characters
    BG_PanelButtons_SetFocusButton(&own);
    setTime(1500); // odd second: cursor shown
    host.renderer().beginFrame();
    panel_button_t* list[] = {&own, nullptr};
    host.runGuarded([&] { BG_PanelButtonsRender(list); });
    std::string drawn;
    for (const HostRenderCall& call : host.renderer().frameCalls())
        if (call.op == HOST_RENDER_STRETCH_PIC)
        {
            std::string name = host.renderer().shaderName(call.handle);
            // The shader name ends in an underscore and the character code, so the number after
            // the last underscore turns each drawn glyph back into its letter.
            drawn += (char)std::stoi(name.substr(name.rfind('_') + 1));
        }
    EXPECT_EQ(drawn, "6789_"); // overstrike off: "_"
}

TEST_F(PanelButtonTest, FitTextToWidthTable)
{
    // 6 units a character at scale 0.25; a width of 30 holds five
    struct Case
    {
        const char* in;
        const char* out;
    };
    // A break replaces a space where it can: "abc def" needs 42 units, so the space becomes a
    // newline. A word without spaces is cut after five characters. "cd ef" is exactly 30 units and
    // stays whole, and an existing newline starts a new count.
    const Case cases[] = {
        {"", ""},
        {"abc", "abc\n"},
        {"abc def ghi", "abc\ndef\nghi\n"},
        {"abcdefghijkl", "abcde\nfghij\nkl\n"},
        {"ab\ncd ef", "ab\ncd ef\n"},
        {"ab\n", "ab\n"},
    };
    for (const Case& c : cases)
    {
        char buffer[64];
        K_strncpyz(buffer, c.in, sizeof(buffer));
        host.runGuarded([&]
                        { BG_FitTextToWidth_Ext(buffer, 0.25f, 30, sizeof(buffer), style.font); });
        EXPECT_STREQ(buffer, c.out) << c.in;
    }
}

TEST_F(PanelButtonTest, FitTextToWidthNeverWritesPastItsSize)
{
    char buffer[16];
    char canary[8];
    memset(canary, 'Z', sizeof(canary));
    // Two char arrays have no padding between them, so the first byte written past text lands in
    // guard.
    struct
    {
        char text[12];
        char guard[8];
    } block;
    memset(&block, 0, sizeof(block));
    memset(block.guard, 'Z', sizeof(block.guard));
    // Eleven characters and the terminator fill the 12 bytes, so the line breaks this width calls
    // for have no room to lengthen the text.
    K_strncpyz(block.text, "abcdefghijk", sizeof(block.text));
    host.runGuarded([&] { BG_FitTextToWidth_Ext(block.text, 0.25f, 30, 12, style.font); });
    EXPECT_EQ(memcmp(block.guard, canary, sizeof(canary)), 0);
    EXPECT_EQ(strlen(block.text), 11u);
    (void)buffer;
}
} // namespace
