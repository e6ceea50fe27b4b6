// Outside data that must not break painting or input: long texts, long cvar values, odd
// model records, out-of-table keys; and the feeder scroll of the registry.
#include <climits>
#include <cstring>

#include "menu_paint_fixture.h"
#include "ui_keycodes.h"
#include "ui_scene.h"

namespace
{
// Feeds the menu framework values it did not choose, such as 1500-character cvars, a model without
// frames, rows 1e-8 high and key 255, and checks that painting and key handling still leave sane
// state. The tests load a one-menu text, plant the odd value through a cvar, the feeder rows or an
// item's typeData, then run frames or key presses and read back drawn texts, scripts or list
// fields. The model tests also replace the scene callbacks in dc, and the entity counter is
// file-level because those callbacks are plain function pointers.
int g_entities;

void countEntity(const struct refEntity_s*)
{
    g_entities++;
}

// Must be installed along with countEntity: painting a model also asks for a scene render, and
// this answers it without a real 3D view.
void noScene(const struct refdef_s*) {}

class MenuHazardTest : public MenuPaintTest
{
};

TEST_F(MenuHazardTest, TextPiecesLongerThanTheLineBufferAreCut)
{
    loadMenus("menuDef { name \"m\" rect 0 0 640 480 visible 1 itemDef { name \"w\" type 0 rect "
              "0 0 100 100 cvar \"ui_long\" wrapped visible 1 } }");
    setCvar("ui_long", std::string(1500, 'a').c_str());
    frame();
    // 1500 letters without a break form one piece, so one drawn text is expected; the next check
    // bounds its length.
    ASSERT_EQ(MenuTest_DrawnTexts().size(), 1u);
    EXPECT_LE(MenuTest_DrawnTexts()[0].text.size(), 1023u);
}

TEST_F(MenuHazardTest, AutoWrappedWordLongerThanTheLineBufferIsBrokenThere)
{
    // At textscale 0.01 the word stays far narrower than the 100000 unit rectangle, so width gives
    // no reason to wrap and only the length of the word matters.
    loadMenus("menuDef { name \"m\" rect 0 0 640 480 visible 1 itemDef { name \"w\" type 0 rect "
              "0 0 100000 100 cvar \"ui_long\" textscale 0.01 autowrapped visible 1 } }");
    setCvar("ui_long", std::string(1020, 'c').c_str()); // the cvar buffer holds 1023
    frame();
    ASSERT_FALSE(MenuTest_DrawnTexts().empty());
    for (const DrawnText& d : MenuTest_DrawnTexts())
        EXPECT_LE(d.text.size(), 1023u);
}

TEST_F(MenuHazardTest, InsertModeRefusesCharactersAtTheFieldLimit)
{
    loadMenus("menuDef { name \"m\" rect 0 0 640 480 visible 1 itemDef { name \"e\" type 4 rect "
              "10 10 200 20 cvar \"ui_text\" visible 1 } }");
    setCvar("ui_text", std::string(255, 'v').c_str());
    std::string value = cvar("ui_text");
    // Confirms that the host kept all 255 characters. Had it cut them, the comparison after typing
    // would start from a field that still had room.
    ASSERT_EQ(value.size(), 255u);
    moveTo(20, 20);
    press(K_MOUSE1);
    ASSERT_TRUE(g_editingField);
    type("xyz");
    EXPECT_EQ(cvar("ui_text"), value);
}

TEST_F(MenuHazardTest, ModelWithFramesPerSecondButNoFramesDoesNotDivide)
{
    // Reset here because the rotation test installs the same counter and leaves its count behind,
    // and the tests may run in either order.
    g_entities = 0;
    dc.addRefEntityToScene = countEntity;
    dc.renderScene = noScene;
    loadMenus("menuDef { name \"m\" rect 0 0 640 480 visible 1 itemDef { name \"model\" type 7 "
              "rect 10 10 100 100 asset_model \"models/box.md3\" visible 1 } }");
    itemDef_t* it = item("m", "model");
    ASSERT_NE(it, nullptr);
    ASSERT_NE(it->asset, 0);
    modelDef_t* model = (modelDef_t*)it->typeData;
    // With 30 frames per second and a frame time 1000 ms back, a step of about 30 frames is
    // overdue. Bringing that number into range by numframes would divide by zero, so the model
    // must still be drawn once, on frame 0.
    model->fps = 30;
    model->numframes = 0;
    model->frameTime = now - 1000;
    frame();
    EXPECT_EQ(g_entities, 1);
    EXPECT_EQ(model->frame, 0);
    EXPECT_LT(model->backlerp, 1.0f);
}

TEST_F(MenuHazardTest, ModelTurnsOnceAPeriodAcrossTheClockEnd)
{
    dc.addRefEntityToScene = countEntity;
    dc.renderScene = noScene;
    loadMenus("menuDef { name \"m\" rect 0 0 640 480 visible 1 itemDef { name \"model\" type 7 "
              "rect 10 10 100 100 asset_model \"models/box.md3\" model_rotation 10 visible 1 } }");
    modelDef_t* model = (modelDef_t*)item("m", "model")->typeData;
    // one degree now, the next once 10 ms have passed, though that is past the int range
    const int times[] = {INT_MAX - 5, INT_MAX - 4, INT_MAX, INT_MIN + 4, INT_MIN + 5};
    // The elapsed times are 0, 1, 5, 10 and 11 ms, since INT_MIN follows INT_MAX when the clock
    // wraps. The second degree comes at 11 ms, not at exactly 10, and a plain comparison of the
    // wrapped times would miss it.
    const int angles[] = {1, 1, 1, 1, 2};
    for (int i = 0; i < 5; i++)
    {
        setTime(times[i]);
        frame();
        EXPECT_EQ(model->angle, angles[i]) << times[i];
    }
}

// 40 / 1e-8 whole elements are past the int range: every row is in view, so there is nothing
// to scroll and a page moves the selection to the list's end
TEST_F(MenuHazardTest, TinyElementsPutEveryRowInViewAndKeysStayInRange)
{
    MenuTest_FeederRows(9).assign(3, "r");
    loadMenus("menuDef { name \"m\" rect 0 0 640 480 visible 1 itemDef { name \"l\" type 6 rect "
              "10 10 100 40 feeder 9 elementheight 0.00000001 visible 1 } }");
    itemDef_t* it = item("m", "l");
    listBoxDef_t* list = (listBoxDef_t*)it->typeData;
    EXPECT_EQ(Item_ListBox_MaxScroll(it), 0);
    // Painting first lets the list learn its end position, which the paging keys below depend on.
    frame();
    struct Step
    {
        const char* what;
        int key;
        int cursor, start;
        const char* selection;
    };
    // The steps run in order on one list, each from the state the last one left. Page down goes
    // from row 0 to row 2, the last of three, and start stays 0 throughout because the maximum
    // scroll is 0.
    const Step steps[] = {
        {"page down selects the last row", K_PGDN, 2, 0, "9:2"},
        {"page down again stays there", K_PGDN, 2, 0, "9:2"},
        {"end scrolls nowhere", K_END, 2, 0, "9:2"},
        {"page up selects the first row", K_PGUP, 0, 0, "9:0"},
        {"down arrow selects the next row", K_DOWNARROW, 1, 0, "9:1"},
    };
    moveTo(20, 15);
    for (const Step& s : steps)
    {
        SCOPED_TRACE(s.what);
        press(s.key);
        EXPECT_EQ(it->cursorPos, s.cursor);
        // The selected row is held twice, in the item and in its list data, and the two must agree
        // after each key.
        EXPECT_EQ(list->cursorPos, s.cursor);
        EXPECT_EQ(list->startPos, s.start);
        ASSERT_FALSE(MenuTest_FeederSelections().empty());
        EXPECT_EQ(MenuTest_FeederSelections().back(), s.selection);
        frame();
    }
    // a click 3 units into the first row reads 3e8 rows past the start: held, no wrap
    list->startPos = INT_MAX;
    press(K_MOUSE1);
    // INT_MAX plus 300000000 does not fit in an int; a wrapped sum would show up here as a
    // negative row.
    EXPECT_GE(list->cursorPos, 0);
}

TEST_F(MenuHazardTest, KeysOutsideTheMenuKeyTableRunNoMenuScript)
{
    loadMenus("menuDef { name \"m\" rect 0 0 640 480 visible 1 execKeyInt 254 { uiScript k254 } }");
    moveTo(300, 300);
    press(255);
    // The flag marks a character event and makes the number larger than 254, so it must not match
    // the script of plain key 254.
    press(254 | K_CHAR_FLAG);
    EXPECT_TRUE(MenuTest_ModuleScripts().empty());
    // Proves that the script was there to run, so the empty list above means the other two keys
    // were refused.
    press(254);
    ASSERT_EQ(MenuTest_ModuleScripts().size(), 1u);
    EXPECT_EQ(MenuTest_ModuleScripts()[0], "k254");
}

TEST_F(MenuHazardTest, FeederScrollMovesTheListWithoutFocusOrCursor)
{
    MenuTest_FeederRows(9).assign(8, "r");
    // Two rows of 20 fit in 40 units, so eight rows leave room to scroll by up to 6. With
    // notselectable set, a step moves startPos and not a selection.
    loadMenus("menuDef { name \"m\" rect 0 0 640 480 visible 1 itemDef { name \"l\" type 6 rect "
              "10 10 100 40 feeder 9 elementheight 20 notselectable visible 1 } }");
    // The cursor is well outside the list, which covers 10..110 by 10..50, so the scroll can't
    // depend on hovering over it.
    moveTo(600, 400);
    host.runGuarded(
        [&]
        {
            // Two steps down and one up leave startPos at 0 + 1 + 1 - 1 = 1.
            Menu_ScrollFeeder(menu("m"), 9, ktrue);
            Menu_ScrollFeeder(menu("m"), 9, ktrue);
            Menu_ScrollFeeder(menu("m"), 9, kfalse);
        });
    EXPECT_EQ(((listBoxDef_t*)item("m", "l")->typeData)->startPos, 1);
}

TEST_F(MenuHazardTest, ADraggedThumbFollowsTheCursorBetweenTheArrows)
{
    MenuTest_FeederRows(5).assign(20, "r");
    loadMenus("menuDef { name \"m\" rect 0 0 640 480 visible 1 itemDef { name \"l\" type 6 rect "
              "10 10 100 100 feeder 5 elementheight 20 visible 1 } }");
    itemDef_t* l = item("m", "l");
    frame();
    // thumb at startPos 0: 10 + 17 = 27; the scroll column is x 94..110
    moveTo(100, 30);
    // Only the press is sent. The button stays down so that the capture lasts over the following
    // frame, until keyUp below.
    keyDown(K_MOUSE1);
    ASSERT_EQ(itemCapture, l);
    int drawn = 0;
    // The cursor is written directly into dc, so the draw position is read before any frame has
    // updated startPos.
    dc.cursory = 60;
    host.runGuarded([&] { drawn = Item_ListBox_ThumbDrawPosition(l); });
    // The 16 unit thumb is centred on the cursor, 60 - 8 = 52, although startPos is still 0 and
    // its own place would be 27.
    EXPECT_EQ(drawn, 52);
    // track 100 - 34 = 66; max 15: startPos = (60 - 27 - 8) x 15 / 50 = 7
    setTime(now + 16);
    frame();
    EXPECT_EQ(((listBoxDef_t*)l->typeData)->startPos, 7);
    dc.cursory = 5; // above the arrows' slack: the thumb is drawn at its own place
    host.runGuarded([&] { drawn = Item_ListBox_ThumbDrawPosition(l); });
    EXPECT_EQ(drawn, Item_ListBox_ThumbPosition(l));
    keyUp(K_MOUSE1);
    EXPECT_EQ(itemCapture, nullptr);
}
} // namespace
