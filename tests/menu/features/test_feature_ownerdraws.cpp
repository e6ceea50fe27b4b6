// Owner draws of pictures and texts: handicap and effects keys, the crosshair size rule,
// the command-map window of a map preview, campaign map crosses, the wrapped description
// texts read back from the painted glyphs, the ticker, team slot keys, the menu utilities,
// and the player preview's swing, animation file and first animations.
#include <climits>
#include <cmath>
#include <map>

#include "feature_fixture.h"
#include "ui_keycodes.h"
#include "ui_preview.h"

namespace
{

class OwnerDrawTest : public FeatureTest
{
  protected:
    void SetUp() override
    {
        FeatureTest::SetUp();
        start({"RefreshServers"});
    }

    // one owner draw on a fresh frame; the frame's renderer calls
    std::vector<HostRenderCall> draw(int ownerDraw, float x, float y, float w, float h,
                                     int align = 0, float text_x = 0, float text_y = 0)
    {
        host.renderer().beginFrame();
        vec4_t white = {1, 1, 1, 1};
        EXPECT_TRUE(host.runGuarded(
            [&] {
                UI_OwnerDraw(x, y, w, h, text_x, text_y, ownerDraw, 0, align, 0, 0.25f, white, 0,
                             0);
            }))
            << host.lastError();
        return host.renderer().frameCalls();
    }
    bool key(int ownerDraw, int k)
    {
        kboolean used = kfalse;
        EXPECT_TRUE(
            host.runGuarded([&] { used = UI_OwnerDrawHandleKey(ownerDraw, 0, nullptr, k); }));
        return used != kfalse;
    }
    std::vector<HostRenderCall> picturesOf(const std::vector<HostRenderCall>& calls,
                                           const std::string& shader)
    {
        std::vector<HostRenderCall> out;
        for (const HostRenderCall& c : calls)
            if (c.op == HOST_RENDER_STRETCH_PIC && host.renderer().shaderName(c.handle) == shader)
                out.push_back(c);
        return out;
    }
    // the painted text, one string per glyph row, top to bottom
    std::vector<std::string> textRows(const std::vector<HostRenderCall>& calls)
    {
        std::map<int, std::string> rows;
        for (const HostRenderCall& c : calls)
        {
            const std::string name = host.renderer().shaderName(c.handle);
            if (c.op != HOST_RENDER_STRETCH_PIC || name.rfind("fonts/", 0) != 0)
                continue;
            const int character = std::stoi(name.substr(name.rfind('_') + 1));
            rows[(int)(c.v[1] + c.v[3])] += (char)character;
        }
        std::vector<std::string> out;
        for (const auto& row : rows)
            out.push_back(row.second);
        return out;
    }
};

TEST(PreviewFlashTest, TheMuzzleLightStaysFiniteForEveryDraw)
{
    const struct
    {
        int draw;
        float intensity;
    } cases[] = {{0, 8.75f},         {32, 8.75f}, {1, 8.75f}, {8, 1.75f}, {31, 8.0f / 31 + 0.75f},
                 {0x7fffffe0, 8.75f}};
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(UI_PreviewFlashIntensity(c.draw), c.intensity) << c.draw;
}

// the selected player shows the player's own name unless he leads the team; the draw first
// reads the player list again once its refresh time has passed
TEST_F(OwnerDrawTest, SelectedPlayerIsTheOwnNameUnlessTeamLeader)
{
    host.setConfigString(0, "\\sv_maxclients\\2");
    host.setConfigString(689, "\\n\\Me\\t\\1");
    host.setConfigString(690, "\\n\\Bob\\t\\1");
    setCvar("name", "Alice");
    setCvar("cg_selectedPlayer", "1");
    uiInfo.playerCount = 0;
    uiInfo.uiDC.realTime = 10000;
    EXPECT_EQ(textRows(draw(243, 10, 100, 300, 20)), std::vector<std::string>{"Alice"});
    EXPECT_EQ(uiInfo.playerCount, 2);
    EXPECT_FALSE(uiInfo.teamLeader);
    // the leader sees the member he picked; the list is read again 3 s later
    host.setConfigString(689, "\\n\\Me\\t\\1\\tl\\1");
    uiInfo.uiDC.realTime = 12000;
    draw(243, 10, 100, 300, 20);
    EXPECT_FALSE(uiInfo.teamLeader);
    uiInfo.uiDC.realTime = 13001;
    setCvar("cg_selectedPlayer", "1");
    EXPECT_EQ(textRows(draw(243, 10, 100, 300, 20)), std::vector<std::string>{"Bob"});
    EXPECT_TRUE(uiInfo.teamLeader);
}

TEST_F(OwnerDrawTest, HandicapAndEffectsStepAndWrap)
{
    struct Case
    {
        const char* handicap;
        int key;
        const char* after;
    } cases[] = {
        {"100", K_ENTER, "5"},
        {"5", K_MOUSE2, "100"},
        {"50", K_MOUSE1, "55"},
        {"500", K_ENTER, "5"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.handicap);
        setCvar("handicap", c.handicap);
        EXPECT_TRUE(key(200, c.key));
        EXPECT_EQ(cvar("handicap"), c.after);
    }
    setCvar("handicap", "100");
    EXPECT_STREQ(UI_HandicapText(), "None");
    setCvar("handicap", "5");
    EXPECT_STREQ(UI_HandicapText(), "5");
    EXPECT_FALSE(key(200, K_SPACE));

    uiInfo.effectsColor = 6;
    EXPECT_TRUE(key(201, K_ENTER));
    EXPECT_EQ(uiInfo.effectsColor, 0);
    EXPECT_EQ(cvar("color"), "4");
    EXPECT_TRUE(key(201, K_MOUSE2));
    EXPECT_EQ(uiInfo.effectsColor, 6);
    EXPECT_EQ(cvar("color"), "7");
}

// A handicap that is not a number is held to the lowest step, as any value below 5 is: its
// text, its width and its key stay inside the table
TEST_F(OwnerDrawTest, AHandicapThatIsNotANumberIsHeldToTheTable)
{
    struct Case
    {
        const char* handicap;
        const char* text;
        const char* afterEnter;
        const char* afterMouse2;
    } cases[] = {
        {"nan", "5", "10", "100"},  {"-nan", "5", "10", "100"},  {"inf", "None", "5", "95"},
        {"-inf", "5", "10", "100"}, {"1e10", "None", "5", "95"}, {"52", "50", "57", "47"},
    };
    setCvar("handicap", "5");
    frame(100);
    const int fiveWide = UI_OwnerDrawWidth(200, 0.25f);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.handicap);
        setCvar("handicap", c.handicap);
        EXPECT_STREQ(UI_HandicapText(), c.text);
        EXPECT_EQ(textRows(draw(200, 10, 100, 200, 20, 0, 0, 20)),
                  std::vector<std::string>{c.text});
        if (std::string(c.text) == "5")
        {
            EXPECT_EQ(UI_OwnerDrawWidth(200, 0.25f), fiveWide);
        }
        EXPECT_TRUE(key(200, K_ENTER));
        EXPECT_EQ(cvar("handicap"), c.afterEnter);
        setCvar("handicap", c.handicap);
        EXPECT_TRUE(key(200, K_MOUSE2));
        EXPECT_EQ(cvar("handicap"), c.afterMouse2);
    }
}

// The campaign map bits read "ui_campaignmap" as the module reads every number: a value
// outside the int range counts as the lowest int, and the "not yet reached" bit never shows
// for a value that is no int
TEST_F(OwnerDrawTest, CampaignMapBitsReadTheCvarAsAnInt)
{
    campaignInfo_t& c = uiInfo.campaignList[0];
    memset(&c, 0, sizeof(c));
    c.campaignName = "North";
    c.mapCount = 3;
    c.progress = 2;
    c.unlocked = ktrue;
    uiInfo.campaignCount = 1;
    setCvar("ui_currentCampaign", "0");
    struct Case
    {
        const char* map;
        bool reached;    // 0x80000: progress >= map
        bool notReached; // 0x100000: progress < map
    } cases[] = {
        {"2", true, false},   {"3", false, true},    {"1", true, false},
        {"2.9", true, false}, {"1e10", true, false}, {"-1e10", true, false},
        {"inf", true, false}, {"nan", true, false},  {"100", false, true},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.map);
        setCvar("ui_campaignmap", k.map);
        bool reached = false, notReached = false;
        EXPECT_TRUE(host.runGuarded(
            [&]
            {
                reached = UI_OwnerDrawVisible(0x80000);
                notReached = UI_OwnerDrawVisible(0x100000);
            }))
            << host.lastError();
        EXPECT_EQ(reached, k.reached);
        EXPECT_EQ(notReached, k.notReached);
    }
}

TEST_F(OwnerDrawTest, CrosshairSizeIsClampedBetween24And96)
{
    const std::string shader = host.renderer().shaderName(uiInfo.uiDC.Assets.crosshairShader[0]);
    uiInfo.currentCrosshair = 42; // out of range: the first one
    setCvar("cg_crosshairSize", "10");
    frame(100);
    std::vector<HostRenderCall> small = picturesOf(draw(242, 100, 100, 64, 64), shader);
    ASSERT_EQ(small.size(), 1u);
    setCvar("cg_crosshairSize", "200");
    frame(200);
    std::vector<HostRenderCall> big = picturesOf(draw(242, 100, 100, 64, 64), shader);
    ASSERT_EQ(big.size(), 1u);
    // 24/96 of the width against the full width; centred, 24 of the 64 units in
    const float pixelsPerUnit = big[0].v[2] / 64;
    EXPECT_NEAR(small[0].v[2], 16 * pixelsPerUnit, 0.01f);
    EXPECT_NEAR(small[0].v[0] - big[0].v[0], 24 * pixelsPerUnit, 0.01f);
    EXPECT_EQ(uiInfo.currentCrosshair, 0);
}

TEST_F(OwnerDrawTest, StoppingACinematicForgetsItsHandleEvenAfterAFailedStart)
{
    mapInfo& map = uiInfo.mapList[0];
    memset(&map, 0, sizeof(map));
    map.mapName = "Harbour";
    map.mapLoadName = "kv_harbour";
    uiInfo.mapCount = 1;
    setCvar("ui_currentMap", "0");
    frame(100);
    struct Case
    {
        int stored, handle, left; // left: the stored value after the stop
    } cases[] = {
        {-2, -244, -1}, // a failed start is tried again on the next draw
        {-3, -244, -1}, {-1, -244, -1},
        {-2, -246, -1}, {-2, -245, -2}, // no cinematic of that number
        {-2, -1, -2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.handle);
        SCOPED_TRACE(c.stored);
        map.cinematic = c.stored;
        uiInfo.serverStatus.currentServerCinematic = c.stored;
        EXPECT_TRUE(host.runGuarded([&] { UI_StopCinematic(c.handle); }));
        int* kept = c.handle == -246 ? &uiInfo.serverStatus.currentServerCinematic : &map.cinematic;
        EXPECT_EQ(*kept, c.left);
        int* other =
            c.handle == -246 ? &map.cinematic : &uiInfo.serverStatus.currentServerCinematic;
        EXPECT_EQ(*other, c.stored);
    }
    uiInfo.serverStatus.currentServerCinematic = -1;
    map.cinematic = -1;
}

TEST_F(OwnerDrawTest, MapPreviewWindowStopsAtTheCommandMapEdge)
{
    mapInfo& map = uiInfo.mapList[0];
    memset(&map, 0, sizeof(map));
    map.mapName = "Harbour";
    map.mapLoadName = "kv_harbour";
    map.mappos[0] = 900;
    map.mappos[1] = 100;
    map.cinematic = -1;
    uiInfo.mapCount = 1;
    uiInfo.campaignMap = host.renderer().registerShader("gfx/loading/camp_map");
    setCvar("ui_netGameType", "5");
    setCvar("ui_currentNetMap", "0");
    frame(100);
    std::vector<HostRenderCall> calls = draw(206, 0, 0, 325, 325);
    std::vector<HostRenderCall> window = picturesOf(calls, "gfx/loading/camp_map");
    ASSERT_EQ(window.size(), 1u);
    EXPECT_FLOAT_EQ(window[0].v[4], 374 / 1024.0f);
    EXPECT_FLOAT_EQ(window[0].v[5], 0.0f);
    EXPECT_FLOAT_EQ(window[0].v[6], 1.0f);
    EXPECT_FLOAT_EQ(window[0].v[7], 650 / 1024.0f);
    // the pin at (900 - 374) / 2 = 263 units across, less 8
    std::vector<HostRenderCall> pin = picturesOf(calls, "gfx/loading/pin_neutral");
    ASSERT_EQ(pin.size(), 1u);
    EXPECT_NEAR(pin[0].v[0] - window[0].v[0], 255 * window[0].v[2] / 325, 0.01f);
    EXPECT_EQ(textRows(calls), std::vector<std::string>{"Harbour"});

    // an index past the list is put back to the first map
    setCvar("ui_currentNetMap", "7");
    frame(200);
    draw(206, 0, 0, 325, 325);
    EXPECT_EQ(cvar("ui_currentNetMap"), "0");
}

TEST_F(OwnerDrawTest, CampaignPreviewsCrossTheMapsNotYetReached)
{
    static mapInfo maps[6];
    campaignInfo_t& c = uiInfo.campaignList[0];
    memset(&c, 0, sizeof(c));
    c.campaignName = "North";
    c.mapCount = 6;
    c.progress = 2;
    c.unlocked = ktrue;
    for (int i = 0; i < 6; i++)
    {
        memset(&maps[i], 0, sizeof(maps[i]));
        maps[i].levelShot = -1;
        maps[i].imageName = "levelshots/kv_depot";
        c.mapInfos[i] = &maps[i];
    }
    uiInfo.campaignCount = 1;
    setCvar("ui_currentCampaign", "0");
    frame(100);
    int crossed = 0;
    for (int slot = 0; slot < 6; slot++)
    {
        const bool cross =
            !picturesOf(draw(263 + slot, 0, 0, 100, 100), "gfx/2d/friendlycross.tga").empty();
        EXPECT_EQ(cross, slot > 2) << slot;
        crossed += cross;
    }
    EXPECT_EQ(crossed, 3);
    // the visibility bits count the campaign's maps
    c.mapCount = 1;
    EXPECT_FALSE(UI_OwnerDrawVisible(0x2000 | 0x4000));
    EXPECT_TRUE(UI_OwnerDrawVisible(0x2000));
}

TEST_F(OwnerDrawTest, DescriptionsWrapAtSpacesAndTheirBreakMarks)
{
    static const char* description = "First line**Second*line";
    uiInfo.gameTypes[0].gtEnum = 9;
    uiInfo.gameTypes[0].gameTypeDescription = description;
    uiInfo.numGameTypes = 1;
    setCvar("ui_netGameType", "9");
    frame(100);
    // "**" ends the line and goes; a single '*' stays
    EXPECT_EQ(textRows(draw(280, 0, 0, 600, 200)),
              (std::vector<std::string>{"First line", "Second*line"}));
    setCvar("ui_netGameType", "3");
    frame(200);
    EXPECT_EQ(textRows(draw(280, 0, 0, 600, 200)), std::vector<std::string>{"Unknown"});

    // a locked campaign has no map descriptions; a narrow box wraps at the spaces
    static mapInfo map;
    memset(&map, 0, sizeof(map));
    map.briefing = "aaa bbb ccc";
    campaignInfo_t& c = uiInfo.campaignList[0];
    memset(&c, 0, sizeof(c));
    c.mapCount = 1;
    c.mapInfos[0] = &map;
    uiInfo.campaignCount = 1;
    setCvar("ui_currentCampaign", "0");
    frame(300);
    EXPECT_EQ(textRows(draw(269, 0, 0, 600, 200)),
              std::vector<std::string>{"No information is available for this region."});
    c.unlocked = ktrue;
    // a box just narrower than two words holds one word a line
    int twoWords = 0;
    ASSERT_TRUE(
        host.runGuarded([&] { twoWords = Text_Width_Ext("aaa bbb", 0.25f, 0, UI_ActiveFont()); }));
    EXPECT_EQ(textRows(draw(269, 0, 0, (float)twoWords - 1, 200)),
              (std::vector<std::string>{"aaa", "bbb", "ccc"}));
    EXPECT_EQ(textRows(draw(269, 0, 0, (float)twoWords, 200)),
              (std::vector<std::string>{"aaa bbb", "ccc"}));
    map.briefing = "";
    EXPECT_EQ(textRows(draw(269, 0, 0, 600, 200)), std::vector<std::string>{"No text supplied"});
}

TEST_F(OwnerDrawTest, AnUnbrokenTextLongerThanTheLineBufferIsCut)
{
    static std::string longText(3000, 'x');
    static mapInfo map;
    memset(&map, 0, sizeof(map));
    map.briefing = longText.c_str();
    campaignInfo_t& c = uiInfo.campaignList[0];
    memset(&c, 0, sizeof(c));
    c.mapCount = 1;
    c.unlocked = ktrue;
    c.mapInfos[0] = &map;
    uiInfo.campaignCount = 1;
    setCvar("ui_currentCampaign", "0");
    frame(100);
    std::vector<std::string> rows = textRows(draw(269, 0, 0, 100, 480));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].size(), 1023u);
    EXPECT_EQ(rows[0].size() + rows[1].size() + rows[2].size(), 3000u);
}

TEST_F(OwnerDrawTest, MessageOfTheDayScrollsLeftAndWrapsAround)
{
    setCvar("cl_motdString", "Hello");
    frame(10);
    ASSERT_TRUE(host.runGuarded([] { UI_BuildServerDisplayList(1); }));
    ASSERT_EQ(uiInfo.serverStatus.motdLen, 5);
    // the first step takes the first character off the left
    frame(20);
    EXPECT_EQ(textRows(draw(248, 100, 50, 300, 20)), std::vector<std::string>{"ello"});
    EXPECT_EQ(uiInfo.serverStatus.motdOffset, 1);
    // the text ends inside: the wrapped copy enters at the right edge, 398, two units a step;
    // its first character shows once it fits whole
    frame(40);
    EXPECT_EQ(textRows(draw(248, 100, 50, 300, 20)), std::vector<std::string>{"ello"});
    EXPECT_EQ(uiInfo.serverStatus.motdPaintX2, 396);
    const std::string motd = "Hello";
    bool both = false;
    for (int t = 60; t < 4000 && !both; t += 20)
    {
        frame(t);
        const std::vector<std::string> rows = textRows(draw(248, 100, 50, 300, 20));
        ASSERT_EQ(rows.size(), 1u);
        const size_t tail = motd.size() - (size_t)uiInfo.serverStatus.motdOffset;
        if (rows[0].size() > tail)
        {
            // the tail of the first copy, then the head of the second
            both = true;
            EXPECT_EQ(rows[0].substr(0, tail), motd.substr(motd.size() - tail));
            EXPECT_EQ(motd.rfind(rows[0].substr(tail), 0), 0u) << rows[0];
        }
    }
    EXPECT_TRUE(both);
    // no time has passed: nothing moves
    const int x = uiInfo.serverStatus.motdPaintX;
    draw(248, 100, 50, 300, 20);
    EXPECT_EQ(uiInfo.serverStatus.motdPaintX, x);
    // a whole turn later the text starts again from its first character
    int wrapped = 0;
    for (int t = 400; t < 20000 && !wrapped; t += 20)
    {
        frame(t);
        draw(248, 100, 50, 300, 20);
        wrapped = uiInfo.serverStatus.motdOffset == 0;
    }
    EXPECT_TRUE(wrapped);
}

// the player list and the ticker keep their times across the wrap of the real-time clock
TEST_F(OwnerDrawTest, PlayerListAndTickerTimesCrossTheClockWrap)
{
    host.setConfigString(0, "\\sv_maxclients\\2");
    host.setConfigString(689, "\\n\\Me\\t\\1");
    uiInfo.playerCount = 0;
    uiInfo.playerRefresh = INT_MAX - 20;
    uiInfo.uiDC.realTime = INT_MAX - 10;
    draw(243, 10, 100, 300, 20);
    EXPECT_EQ(uiInfo.playerCount, 1);
    // INT_MAX - 10 + 3000, wrapped; the list is read again once that has passed
    EXPECT_EQ(uiInfo.playerRefresh, INT_MIN + 2989);
    host.setConfigString(690, "\\n\\Bob\\t\\1");
    uiInfo.uiDC.realTime = INT_MIN + 2989;
    draw(243, 10, 100, 300, 20);
    EXPECT_EQ(uiInfo.playerCount, 1);
    uiInfo.uiDC.realTime = INT_MIN + 2990;
    draw(243, 10, 100, 300, 20);
    EXPECT_EQ(uiInfo.playerCount, 2);

    // the ticker steps at INT_MAX - 5, then not before INT_MAX - 5 + 10 has passed
    setCvar("cl_motdString", "Hello");
    ASSERT_TRUE(host.runGuarded([] { UI_BuildServerDisplayList(1); }));
    ASSERT_EQ(uiInfo.serverStatus.motdLen, 5);
    uiInfo.serverStatus.motdTime = INT_MAX - 6;
    uiInfo.uiDC.realTime = INT_MAX - 5;
    draw(248, 100, 50, 300, 20);
    EXPECT_EQ(uiInfo.serverStatus.motdTime, INT_MIN + 4);
    const uiServerStatus_t& s = uiInfo.serverStatus;
    const int before[] = {s.motdPaintX, s.motdPaintX2, s.motdOffset};
    uiInfo.uiDC.realTime = INT_MIN + 4;
    draw(248, 100, 50, 300, 20);
    EXPECT_EQ(s.motdPaintX, before[0]);
    EXPECT_EQ(s.motdPaintX2, before[1]);
    EXPECT_EQ(s.motdOffset, before[2]);
    uiInfo.uiDC.realTime = INT_MIN + 5;
    draw(248, 100, 50, 300, 20);
    EXPECT_EQ(s.motdTime, INT_MIN + 15);
    EXPECT_TRUE(s.motdPaintX != before[0] || s.motdPaintX2 != before[1] ||
                s.motdOffset != before[2]);
}

TEST_F(OwnerDrawTest, TeamSlotsStepThroughClosedHumanAndCharacters)
{
    setCvar("ui_blueteam1", "0");
    EXPECT_FALSE(key(210, K_ENTER));
    EXPECT_EQ(cvar("ui_blueteam1"), "1");
    EXPECT_FALSE(key(210, K_ENTER)); // no characters: 0 and 1 only
    EXPECT_EQ(cvar("ui_blueteam1"), "0");
    EXPECT_FALSE(key(219, K_MOUSE2));
    EXPECT_EQ(cvar("ui_redteam5"), "1");
    char text[64];
    UI_TeamSlotText(219, text, sizeof(text));
    EXPECT_STREQ(text, "5. Human");
    UI_TeamSlotText(210, text, sizeof(text));
    EXPECT_STREQ(text, "1. Closed");
    // the empty team list changes nothing and draws nothing
    setCvar("ui_teamName", "Reds");
    EXPECT_TRUE(key(203, K_ENTER));
    EXPECT_EQ(cvar("ui_teamName"), "Reds");
    EXPECT_TRUE(key(208, K_ENTER));
    EXPECT_EQ(UI_OwnerDrawWidth(208, 0.25f), 0);
}

TEST_F(OwnerDrawTest, MenuUtilitiesHideAndShowTheFocusedMenusItem)
{
    frame(100);
    ASSERT_TRUE(host.runGuarded([] { KM_setVisibility("servers", kfalse); }));
    menuDef_t* menu = Menu_GetFocused();
    ASSERT_NE(menu, nullptr);
    itemDef_t* item = Menu_FindItemByName(menu, "servers");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->window.flags & WINDOW_VISIBLE, 0);
    ASSERT_TRUE(host.runGuarded([] { KM_setVisibility("servers", ktrue); }));
    EXPECT_NE(item->window.flags & WINDOW_VISIBLE, 0);
    ASSERT_TRUE(host.runGuarded([] { KM_setItemPic("servers", "ui/assets/panel"); }));
    EXPECT_EQ(host.renderer().shaderName(item->window.background), "ui/assets/panel");
    // no limbo chat menu here: nothing happens
    ASSERT_TRUE(host.runGuarded([] { KM_ActivateLimboChat(); }));
    EXPECT_FALSE(g_editingField);
}

} // namespace

namespace
{

TEST(PreviewSwing, StartsPastItsToleranceAndIsClampedWithoutAFrameTime)
{
    struct Case
    {
        float destination, tolerance, clamp, angle;
        bool swinging;
        float after;
    } cases[] = {
        {170, 40, 90, 0, true, 81},     // 170 away: held 89 short of the destination
        {170, 40, 90, 150, false, 150}, // within the tolerance: no swing
        {170, 40, 90, 100, true, 100},  // swinging, but the step is 0
        {10, 25, 90, 200, true, 281},   // 170 short, across 0: held at 10 - 89 = -79, or 281
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.angle);
        float angle = c.angle;
        kboolean swinging = kfalse;
        UI_SwingAngles(c.destination, c.tolerance, c.clamp, 0.3f, &angle, &swinging);
        EXPECT_EQ(swinging != kfalse, c.swinging);
        EXPECT_NEAR(angle, c.after, 0.01f);
    }
}

class PreviewStateTest : public OwnerDrawTest
{
  protected:
    playerInfo_t pi;
    void load(const std::string& animations)
    {
        writeGameFile("models/players/multi/korvanim.cfg", animations);
        ASSERT_TRUE(host.runGuarded([&] { UI_PlayerInfo_SetModel(&pi, "multi"); }))
            << host.lastError();
    }
};

TEST_F(PreviewStateTest, NamedAnimationsGetTheirHashFlagsAndTimes)
{
    setCvar("mp_weapon", "8");
    load("version 2\nsex f\nheadoffset 1 2 3\nskeletal\nSTARTANIMS\n"
         "BOTH_FIRING1 0 10 0 20 0 50\nclimb_up 10 5 5 0 0\nENDANIMS\n");
    ASSERT_EQ(pi.numAnimations, 2);
    EXPECT_EQ(pi.gender, 1);
    EXPECT_FLOAT_EQ(pi.headOffset[2], 3.0f);
    EXPECT_STREQ(pi.animations[0].name, "both_firing1");
    EXPECT_EQ(pi.animations[0].flags, 2);
    // 20 frames a second: 50 ms a frame; firing starts at 40 ms
    EXPECT_EQ(pi.animations[0].frameLerp, 50);
    EXPECT_EQ(pi.animations[0].initialLerp, 40);
    EXPECT_EQ(pi.animations[0].duration, 50 + 50 + 10 * 50);
    // a rate of 0 counts as one frame a second
    EXPECT_EQ(pi.animations[1].flags, 1);
    EXPECT_EQ(pi.animations[1].frameLerp, 1000);
    // "ab": 119 x 'a' + 120 x 'b'
    load("version 2\nSTARTANIMS\nab 0 1 0 10 0\nENDANIMS\n");
    EXPECT_EQ(pi.animations[0].nameHash, 119 * 'a' + 120 * 'b');
    EXPECT_EQ(pi.currentWeapon, 8);
    EXPECT_EQ(pi.realWeapon, 8);
    EXPECT_TRUE(pi.newModel);
    // three million frames of a second each, no blend: the sum wraps as the shared reader's
    load("version 2\nSTARTANIMS\nx 0 3000000 0 1 0\nENDANIMS\n");
    EXPECT_EQ(pi.animations[0].duration, (int)(0u + 1000u + 3000000u * 1000u));
}

TEST_F(PreviewStateTest, FrameModelsShiftTheLowerBodyEntriesAndExtraEntriesAreDropped)
{
    std::string text = "version 2\nSTARTANIMS\n";
    for (int j = 0; j < 140; j++)
        text += "a" + std::to_string(j) + " " + std::to_string(j * 10) + " 2 0 10 0\n";
    load(text + "ENDANIMS\n");
    ASSERT_EQ(pi.numAnimations, 130);
    // entry 105 started at 1050, entry 47 at 470: 580 frames off every entry from 105 on
    EXPECT_EQ(pi.animations[104].firstFrame, 1040);
    EXPECT_EQ(pi.animations[105].firstFrame, 470);
    EXPECT_EQ(pi.animations[129].firstFrame, 1290 - 580);
}

// looking straight down the move direction has neither a forward nor a side part: the legs
// turn by -22 degrees, and the clamp shows it (held 89 degrees short of their destination)
TEST_F(PreviewStateTest, AMoveWithoutForwardOrSidePartTurnsTheLegsBy22Degrees)
{
    load("version 1\n0 10 0 20 0\n");
    ASSERT_TRUE(pi.legsModel && pi.headModel);
    const struct
    {
        float pitch, legsAfter;
    } cases[] = {
        {90, -22 + 89}, // no forward, no side part
        {0, 0 + 89},    // straight ahead: no turn
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pitch);
        VectorSet(pi.viewAngles, c.pitch, 0, 0);
        VectorClear(pi.moveAngles);
        pi.legs.yawAngle = 150;
        pi.legs.yawing = kfalse;
        ASSERT_TRUE(host.runGuarded([&] { UI_DrawPlayer(0, 0, 200, 300, &pi, 1000); }));
        EXPECT_NEAR(pi.legs.yawAngle, c.legsAfter, 0.01f);
    }
}

// the field of view comes from the whole pixels of the width: 209 units in the classic fit
// (0.75 pixels a unit at 640 x 480) are 156.75 pixels, 156 whole: 21 degrees (not 22), and the
// body stands 56.56 / tan(10.5 degrees) ahead
TEST_F(PreviewStateTest, TheFieldOfViewFollowsTheWholePixelWidth)
{
    load("version 1\n0 10 0 20 0\n");
    setCvar("cg_wideScreen", "0");
    size_t before = host.sceneEntities().size();
    ASSERT_TRUE(host.runGuarded([&] { UI_DrawPlayer(0, 0, 209, 300, &pi, 1000); }));
    ASSERT_GT(host.sceneEntities().size(), before);
    const float expected = 56.56f / std::tan(10.5f * (float)M_PI / 180.0f);
    EXPECT_NEAR(host.sceneEntities()[before].origin[0], expected, 0.01f);
}

// an empty animation file is closed again: many preview rebuilds leave files to open
TEST_F(PreviewStateTest, EmptyAnimationFilesAreClosed)
{
    for (int i = 0; i < 70; i++)
        load("");
    EXPECT_EQ(pi.numAnimations, 0);
    load("version 1\n0 10 0 20 0\n");
    EXPECT_EQ(pi.numAnimations, 1);
}

// A preview already built takes later requests by the rules of a running figure: a weapon
// waits 250 ms on the preview clock, an attack lights the flash for 20 ms, the legs wait out
// a jump, the torso waits out a weapon change, a gesture or an attack
class PreviewRequestTest : public PreviewStateTest
{
  protected:
    const vec3_t view = {0, 170, 0}, move = {0, 0, 0};
    // a figure with weapon `weapon`, idle and standing, its clock at 1000
    void build(const char* weapon)
    {
        setCvar("mp_weapon", weapon);
        load("version 1\n0 10 0 20 0\n");
        request(115, 54, -1);
        drawAt(1000);
    }
    void request(int legs, int torso, int weapon)
    {
        ASSERT_TRUE(host.runGuarded(
            [&] { UI_PlayerInfo_SetInfo(&pi, legs, torso, view, move, weapon, kfalse); }));
    }
    void drawAt(int time)
    {
        ASSERT_TRUE(host.runGuarded([&] { UI_DrawPlayer(0, 0, 200, 300, &pi, time); }));
    }
};

TEST_F(PreviewRequestTest, AWeaponWaits250MillisecondsAndHoldsTheTorso)
{
    build("8");
    ASSERT_EQ(pi.currentWeapon, 8);
    request(115, 54, 7);
    EXPECT_EQ(pi.pendingWeapon, 7);
    EXPECT_EQ(pi.weaponTimer, 1250);
    EXPECT_EQ(pi.weapon, 8);
    EXPECT_EQ(pi.torsoAnim, 54 | 0x200);
    drawAt(1250); // not yet past the timer
    EXPECT_EQ(pi.pendingWeapon, 7);
    drawAt(1251);
    EXPECT_EQ(pi.pendingWeapon, -1);
    EXPECT_EQ(pi.lastWeapon, 7);
    // the weapon in hand differs from the one shown: the attack waits, its flash is timed
    request(115, 53, -1);
    EXPECT_EQ(pi.weapon, 7);
    EXPECT_EQ(pi.muzzleFlashTime, 1271);
    EXPECT_EQ(pi.pendingTorsoAnim, 53);
    EXPECT_EQ(pi.torsoAnim, 54 | 0x200);
    // weapon -1 drops a pending one; 0 leaves it
    request(115, 54, 9);
    request(115, 54, 0);
    EXPECT_EQ(pi.pendingWeapon, 9);
    request(115, 54, -1);
    EXPECT_EQ(pi.pendingWeapon, -1);
}

TEST_F(PreviewRequestTest, AnAttackPlaysAndAGestureWaitsForIt)
{
    build("8");
    request(115, 60, -1); // the second attack with a weapon in hand: the first attack
    EXPECT_EQ(pi.torsoAnim, 53);
    EXPECT_EQ(pi.torsoAnimationTimer, 500);
    EXPECT_EQ(pi.muzzleFlashTime, 1020);
    request(115, 47, -1);
    EXPECT_EQ(pi.pendingTorsoAnim, 47);
    EXPECT_EQ(pi.torsoAnim, 53);
    drawAt(2000);
    request(115, 53, -1); // the same attack again: nothing restarts
    EXPECT_EQ(pi.torsoAnim, 53);
    EXPECT_EQ(pi.pendingTorsoAnim, 47);
    EXPECT_EQ(pi.muzzleFlashTime, 2020);
}

TEST_F(PreviewRequestTest, WithoutAWeaponAnAttackIsTheSecondAttack)
{
    build("0");
    ASSERT_EQ(pi.currentWeapon, 0);
    request(115, 53, -1);
    EXPECT_EQ(pi.torsoAnim, 60);
    EXPECT_EQ(pi.torsoAnimationTimer, 500);
    request(115, 47, -1); // the second attack holds nothing back
    EXPECT_EQ(pi.torsoAnim, 47 | 0x200);
    EXPECT_EQ(pi.torsoAnimationTimer, 2300);
}

TEST_F(PreviewRequestTest, TheLegsWaitOutAJumpAndItsLanding)
{
    build("8");
    request(112, 54, -1);
    EXPECT_EQ(pi.legsAnim, 112);
    EXPECT_EQ(pi.legsAnimationTimer, 1000);
    request(115, 54, -1);
    EXPECT_EQ(pi.pendingLegsAnim, 115);
    EXPECT_EQ(pi.legsAnim, 112);
    request(112, 54, -1); // the jump again: nothing restarts
    EXPECT_EQ(pi.legsAnim, 112);
    pi.legsAnim = 114 | 0x200; // landing
    request(106, 54, -1);
    EXPECT_EQ(pi.pendingLegsAnim, 106);
    EXPECT_EQ(pi.legsAnim, 114 | 0x200);
    pi.legsAnim = 113; // not a jump: another animation starts, its toggle bit flipped
    request(106, 54, -1);
    EXPECT_EQ(pi.legsAnim, 106 | 0x200);
}

TEST_F(PreviewRequestTest, DeathDropsTheWeaponAndTakesBothParts)
{
    build("8");
    pi.pendingLegsAnim = 106;
    request(115, 0, -1);
    EXPECT_EQ(pi.legsAnim, 0);
    EXPECT_EQ(pi.torsoAnim, 0);
    EXPECT_EQ(pi.weapon, 0);
    EXPECT_EQ(pi.currentWeapon, 0);
    EXPECT_EQ(pi.weaponModel, 0);
    EXPECT_EQ(pi.pendingLegsAnim, 0);
    EXPECT_EQ(pi.pendingTorsoAnim, 0);
}

TEST_F(PreviewStateTest, TheFirstAnimationsFaceTheViewAndAnUnknownWeaponFallsBack)
{
    setCvar("mp_weapon", "64"); // no row: weapon 3's model
    load("version 1\n0 10 0 20 0\n");
    EXPECT_EQ(pi.realWeapon, 3);
    const vec3_t view = {0, 170, 0}, move = {0, 0, 0};
    ASSERT_TRUE(
        host.runGuarded([&] { UI_PlayerInfo_SetInfo(&pi, 115, 54, view, move, -1, kfalse); }));
    EXPECT_FALSE(pi.newModel);
    EXPECT_EQ(pi.legsAnim, 115 | 0x200);
    EXPECT_EQ(pi.torsoAnim, 54 | 0x200);
    EXPECT_FLOAT_EQ(pi.legs.yawAngle, 170.0f);
    EXPECT_FLOAT_EQ(pi.torso.yawAngle, 170.0f);
    // standing and idle: nothing swings when drawn
    ASSERT_TRUE(host.runGuarded([&] { UI_DrawPlayer(0, 0, 200, 300, &pi, 1000); }));
    EXPECT_FALSE(pi.legs.yawing);
    EXPECT_FLOAT_EQ(pi.legs.yawAngle, 170.0f);
}

} // namespace
