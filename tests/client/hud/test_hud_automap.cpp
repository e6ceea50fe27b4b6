// The command map drawing: the grid's steps and labels, the icons placed from an "entnfo"
// list, and the expanded automap's frame. The map is 2400 units square, drawn 352 units wide
// at the canvas origin of a 640 x 480 screen, so one unit is one pixel.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "cg_automap.h"
#include "cg_commandmap.h"
#include "hud_host.h"

namespace hudtest
{
namespace
{

class AutomapTest : public HudTest
{
  protected:
    void SetUp() override
    {
        HudTest::SetUp();
        setSnapshot(PM_NORMAL);
        cg.clientNum = 0;
        cg.snap->ps.persistant[PERS_TEAM] = TEAM_AXIS;
        cgs.clientinfo[0].infoValid = ktrue;
        cgs.clientinfo[0].team = TEAM_AXIS;
        cg.mapcoordsValid = ktrue;
        cg.mapcoordsMins[0] = 0;
        cg.mapcoordsMins[1] = 2400;
        cg.mapcoordsMaxs[0] = 2400;
        cg.mapcoordsMaxs[1] = 0;
        cg.mapcoordsScale[0] = 1.0f / 2400;
        cg.mapcoordsScale[1] = -1.0f / 2400;
        cgs.ccZoomFactor = 1;
        K_strncpyz(cgs.rawmapname, "hud_test_map", sizeof(cgs.rawmapname));
    }
    // the pictures drawn with the named shader
    std::vector<HostRenderCall> pictures(const std::string& shader)
    {
        std::vector<HostRenderCall> out;
        for (const HostRenderCall& c : drawing())
            if (c.op == HOST_RENDER_STRETCH_PIC && shaderName(c.handle) == shader)
                out.push_back(c);
        return out;
    }
    // the glyphs of the grid font with their left edges
    std::vector<std::pair<char, float>> labels()
    {
        std::vector<std::pair<char, float>> out;
        for (const HostRenderCall& c : drawing())
        {
            std::string name = shaderName(c.handle);
            size_t us = name.rfind('_');
            if (c.op == HOST_RENDER_STRETCH_PIC && name.rfind("fonts/courbd", 0) == 0)
                out.push_back({(char)std::atoi(name.c_str() + us + 1), c.v[0]});
        }
        return out;
    }
};

TEST_F(AutomapTest, GridStepKeepsSevenCellsAndSplitsTheMargin)
{
    struct Case
    {
        double extent;
        float step, start;
    } cases[] = {
        {2400, 300, 0},   // 8 cells
        {2500, 350, 25},  // 7.14 cells: (0.142857 x 350) / 2
        {-2400, 300, 0},  // a reversed map counts by its size
        {300, 50, 0},     // too small for 7 cells: the step stops at 50
        {0, 50, 0},       // no extent
        {12000, 1200, 0}, // wide maps keep the largest step
    };
    for (const Case& c : cases)
    {
        float step = -1, start = -1;
        VKR_GridSteps(c.extent, &step, &start);
        EXPECT_FLOAT_EQ(step, c.step) << c.extent;
        EXPECT_NEAR(start, c.start, 1e-3) << c.extent;
    }
}

TEST_F(AutomapTest, GridLabelsLetterColumnsAndNumberRowsInTheCellBeforeEachLine)
{
    CG_DrawMap(0, 0, 352, 352, 0, NULL, kfalse, 0.7f, kfalse);
    std::string letters, numbers;
    std::vector<float> letterX;
    for (const auto& l : labels())
    {
        if (l.first >= 'A' && l.first <= 'Z')
        {
            letters += l.first;
            letterX.push_back(l.second);
        }
        else if (l.first >= '0' && l.first <= '9')
            numbers += l.first;
    }
    // eight lines 44 units apart: the first carries no label
    EXPECT_EQ(letters, "ABCDEFG");
    EXPECT_EQ(numbers, "0123456");
    ASSERT_EQ(letterX.size(), 7u);
    for (size_t i = 1; i < letterX.size(); i++)
        EXPECT_NEAR(letterX[i] - letterX[i - 1], 44, 1.5f);
    // "A" sits in the first cell, left of the line at 44
    EXPECT_LT(letterX[0], 44);
    EXPECT_GT(letterX[0], 10);
    // one screen pixel wide vertical lines and one pixel high horizontal ones
    int vertical = 0, horizontal = 0;
    for (const HostRenderCall& c : pictures("white"))
    {
        if (c.v[2] == 1 && c.v[3] == 352)
            vertical++;
        if (c.v[3] == 1 && c.v[2] == 352)
            horizontal++;
    }
    EXPECT_EQ(vertical, 8);
    EXPECT_EQ(horizontal, 8);
}

TEST_F(AutomapTest, LandminesFromTheEntityListAreCentredOnTheirMapPosition)
{
    // two axis landmines, at (640, 1280) with axis data and (1920, 384) with allied data,
    // then an allied one the axis viewer never sees
    serverCommand("entnfo 2 1 6 5 10 0 1 6 15 3 0 2 6 1 1 0 2");
    ASSERT_EQ(mapEntityCount, 3);
    clearDrawing();
    CG_DrawMap(0, 0, 352, 352, 0, NULL, kfalse, 0.7f, kfalse);
    std::vector<HostRenderCall> axis = pictures("sprites/landmine_axis");
    std::vector<HostRenderCall> allied = pictures("sprites/landmine_allied");
    ASSERT_EQ(axis.size(), 1u);
    ASSERT_EQ(allied.size(), 1u);
    // 640 / 2400 x 352 = 93.87, (2400 - 1280) / 2400 x 352 = 164.27; 12 square, centred
    EXPECT_NEAR(axis[0].v[0], 93.867f - 6, 0.01f);
    EXPECT_NEAR(axis[0].v[1], 164.267f - 6, 0.01f);
    EXPECT_FLOAT_EQ(axis[0].v[2], 12);
    // 1920 / 2400 x 352 = 281.6, (2400 - 384) / 2400 x 352 = 295.68
    EXPECT_NEAR(allied[0].v[0], 281.6f - 6, 0.01f);
    EXPECT_NEAR(allied[0].v[1], 295.68f - 6, 0.01f);
}

TEST_F(AutomapTest, TeamMateMarkerIsTurnedToHisHeadingAndEnemiesAreNotShown)
{
    cgs.clientinfo[3].infoValid = ktrue;
    cgs.clientinfo[3].team = TEAM_AXIS;
    cgs.clientinfo[4].infoValid = ktrue;
    cgs.clientinfo[4].team = TEAM_ALLIES;
    // client 3 of the viewer's side at (640, 1280) heading 90, client 4 of the other side
    serverCommand("entnfo 1 1 0 5 10 90 3 0 6 6 0 4");
    clearDrawing();
    CG_DrawMap(0, 0, 352, 352, 0, NULL, kfalse, 0.7f, kfalse);
    std::vector<HostRenderCall> markers;
    float colour[4] = {1, 1, 1, 1};
    for (const HostRenderCall& c : drawing())
    {
        if (c.op == HOST_RENDER_SET_COLOR)
            std::memcpy(colour, c.v, sizeof(colour));
        if (c.op == HOST_RENDER_ROTATED_PIC && shaderName(c.handle) == "gfx/vkr2/nav/player.tga")
        {
            markers.push_back(c);
            // a team-mate's green
            EXPECT_FLOAT_EQ(colour[0], 0.65f);
            EXPECT_FLOAT_EQ(colour[2], 0.75f);
        }
    }
    ASSERT_EQ(markers.size(), 1u);
    // 12 square, its corner 6 up and left of the map position
    EXPECT_NEAR(markers[0].v[0], 93.867f - 6, 0.01f);
    EXPECT_NEAR(markers[0].v[1], 164.267f - 6, 0.01f);
    EXPECT_FLOAT_EQ(markers[0].v[2], 12);
}

TEST_F(AutomapTest, ATeamMateSpeakingShowsHisVoiceChatIconBesideTheMarker)
{
    cgs.clientinfo[3].infoValid = ktrue;
    cgs.clientinfo[3].team = TEAM_AXIS;
    cgs.clientinfo[4].infoValid = ktrue;
    cgs.clientinfo[4].team = TEAM_ALLIES;
    cg_entities[3].voiceChatSprite = trap_R_RegisterShader("sprites/hi");
    cg_entities[3].voiceChatSpriteTime = cg.time + 1000;
    cg_entities[4].voiceChatSprite = cg_entities[3].voiceChatSprite;
    cg_entities[4].voiceChatSpriteTime = cg.time + 1000;
    serverCommand("entnfo 1 1 0 5 10 90 3 0 6 6 0 4");
    clearDrawing();
    CG_DrawMap(0, 0, 352, 352, 0, NULL, kfalse, 0.7f, kfalse);
    std::vector<HostRenderCall> icons = pictures("sprites/hi");
    ASSERT_EQ(icons.size(), 1u) << "only the team-mate's";
    // 12 units right of the marker's corner, half its size
    EXPECT_NEAR(icons[0].v[0], 93.867f - 6 + 12, 0.01f);
    EXPECT_NEAR(icons[0].v[1], 164.267f - 6, 0.01f);
    EXPECT_FLOAT_EQ(icons[0].v[2], 6);
    // an icon whose time is over is not drawn
    cg_entities[3].voiceChatSpriteTime = cg.time;
    clearDrawing();
    CG_DrawMap(0, 0, 352, 352, 0, NULL, kfalse, 0.7f, kfalse);
    EXPECT_TRUE(pictures("sprites/hi").empty());
    cg_entities[4].voiceChatSpriteTime = 0;
}

// "entnfo" numbers index the client, entity and objective tables; values outside them are
// drawn without a table entry or not at all
TEST_F(AutomapTest, EntityListNumbersOutsideTheirTablesAreSurvived)
{
    cg_entities[900].currentState.modelindex2 = 500;
    cg_entities[900].currentState.effect1Time = 7;
    cg_entities[901].currentState.modelindex2 = -3;
    cg_entities[901].currentState.effect1Time = -1;
    serverCommand("entnfo 4 0 4 900 3 901 0 1 1 0 9999 9 70000");
    ASSERT_EQ(mapEntityCount, 4);
    clearDrawing();
    CG_DrawMap(0, 0, 352, 352, 0, NULL, kfalse, 0.7f, kfalse);
    EXPECT_TRUE(pictures("gfx/vkr2/nav/player.tga").empty());
    EXPECT_TRUE(pictures("sprites/destroy.tga").empty());
    EXPECT_EQ(pictures("sprites/construct.tga").size(), 1u);
    std::memset(&cg_entities[900], 0, sizeof(centity_t) * 2);
}

// an interactive map: the objective under the cursor grows and names itself, the selected
// one pulses, 32 units otherwise (one unit is one pixel here)
TEST_F(AutomapTest, InteractiveObjectivesGrowUnderTheCursorAndTheSelectedOnePulses)
{
    cg_entities[900].currentState.modelindex2 = 2;
    K_strncpyz(cgs.oidInfo[2].name, "Bridge", sizeof(cgs.oidInfo[2].name));
    auto drawConstruct = [&](kboolean interactive)
    {
        mapEntityCount = 1;
        std::memset(&mapEntities[0], 0, sizeof(mapEntities[0]));
        mapEntities[0].type = ME_CONSTRUCT;
        mapEntities[0].data = 900;
        mapEntities[0].team = TEAM_AXIS;
        // the construction's own place counts, not the slot's received one
        mapEntities[0].x = 0;
        mapEntities[0].y = 0;
        VectorSet(cg_entities[900].lerpOrigin, 1200, 1200, 0);
        mapEntities[0].yaw = 1 << 3;
        clearDrawing();
        CG_DrawMap(0, 0, 352, 352, 0, NULL, interactive, 0.7f, kfalse);
        std::vector<HostRenderCall> icons = pictures("sprites/construct.tga");
        return icons.empty() ? -1.0f : icons[0].v[2];
    };
    cgs.cursorX = 176;
    cgs.cursorY = 180;
    EXPECT_FLOAT_EQ(drawConstruct(kfalse), 32);
    EXPECT_FLOAT_EQ(drawConstruct(ktrue), 48);
    EXPECT_TRUE(CG_CommandMap_HighlightClaimed());
    EXPECT_STREQ(cg_highlightText, "Bridge");
    EXPECT_FLOAT_EQ(cg_highlightTextRect.y, 176 - 8);

    // away from the cursor, selected: at 1000 ms into the 1400 ms cycle it is 12 x 4/7 larger
    cgs.cursorX = 10;
    cgs.ccSelectedObjective = 3;
    EXPECT_NEAR(drawConstruct(ktrue), 32 + 12 * (1 - 300.0f / 700), 1e-4f);
    cgs.ccSelectedObjective = 2;
    EXPECT_FLOAT_EQ(drawConstruct(ktrue), 32);
    mapEntityCount = 0;
    std::memset(&cg_entities[900], 0, sizeof(centity_t));
}

TEST_F(AutomapTest, ObjectiveIconsStandAtTheirObjectiveNotAtTheSlotsLastPlace)
{
    const qhandle_t icon = trap_R_RegisterShader("gfx/test/objective_icon");
    cgs.oidInfo[2].customimageaxis = icon;
    VectorSet(cgs.oidInfo[2].origin, 600, 1800, 0);
    cg_entities[900].currentState.modelindex2 = 2;
    VectorSet(cg_entities[900].lerpOrigin, 600, 1800, 0);
    const struct
    {
        int type;
        int data;
        int spawnflags;
    } cases[] = {{ME_CONSTRUCT, 900, 0},
                 {ME_DESTRUCT, 900, 0},
                 {ME_DESTRUCT_2, 900, 0x40},
                 {ME_COMMANDMAP_MARKER, 2, 0}};
    for (const auto& c : cases)
    {
        cgs.oidInfo[2].spawnflags = c.spawnflags;
        mapEntityCount = 1;
        std::memset(&mapEntities[0], 0, sizeof(mapEntities[0]));
        mapEntities[0].type = c.type;
        mapEntities[0].data = c.data;
        mapEntities[0].team = TEAM_AXIS;
        // what the slot held before: a player at the far corner
        mapEntities[0].x = 0;
        mapEntities[0].y = 0;
        clearDrawing();
        CG_DrawMap(0, 0, 352, 352, 0, NULL, kfalse, 0.7f, kfalse);
        std::vector<HostRenderCall> icons = pictures("gfx/test/objective_icon");
        ASSERT_EQ(icons.size(), 1u) << c.type;
        // 600 / 2400 x 352 = 88, (2400 - 1800) / 2400 x 352 = 88; 32 square, centred
        EXPECT_NEAR(icons[0].v[0], 88 - 16, 0.01f) << c.type;
        EXPECT_NEAR(icons[0].v[1], 88 - 16, 0.01f) << c.type;
    }
    mapEntityCount = 0;
    std::memset(&cg_entities[900], 0, sizeof(centity_t));
    std::memset(&cgs.oidInfo[2], 0, sizeof(cgs.oidInfo[2]));
}

// a map 36000 units wide has 30 column lines: the letters count on past Z
TEST_F(AutomapTest, ColumnLettersCountOnPastZ)
{
    cg.mapcoordsMaxs[0] = 36000;
    cg.mapcoordsScale[0] = 1.0f / 36000;
    CG_DrawMap(0, 0, 352, 352, 0, NULL, kfalse, 0.7f, kfalse);
    std::string letters;
    for (const auto& l : labels())
        if (l.first >= 'A')
            letters += l.first;
    EXPECT_EQ(letters, "ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]");
}

TEST_F(AutomapTest, MissingCoordinatesSayWhyAndDrawNoGrid)
{
    cg.mapcoordsValid = kfalse;
    CG_DrawMap(0, 0, 352, 352, 0, NULL, kfalse, 0.7f, kfalse);
    EXPECT_TRUE(labels().empty());
    EXPECT_TRUE(pictures("sprites/landmine_axis").empty());
}

TEST_F(AutomapTest, ExpandedAutomapSlidesInWithItsEightFramePieces)
{
    cgs.autoMapExpanded = kfalse;
    cgs.autoMapExpandTime = cg.time - 1000;
    CG_DrawExpandedAutoMap();
    EXPECT_TRUE(drawing().empty());

    cgs.autoMapExpanded = ktrue;
    cgs.autoMapExpandTime = cg.time - 1000;
    clearDrawing();
    CG_DrawExpandedAutoMap();
    size_t frame = pictures("ui/assets2/maptrim_edge.tga").size() +
                   pictures("ui/assets2/maptrim_long").size() +
                   pictures("ui/assets2/maptrim_long2").size();
    EXPECT_EQ(frame, 8u);
}

// A 100 square window at twice the map's size, scrolled 50 units in: grid lines every 25
// units (300 world units at 1/12), the first on the window's edge.
mapScissor_t window(bool circular)
{
    mapScissor_t w;
    std::memset(&w, 0, sizeof(w));
    w.circular = circular ? ktrue : kfalse;
    w.zoomFactor = 2;
    w.tl[0] = w.tl[1] = 50;
    w.br[0] = w.br[1] = 150;
    return w;
}

TEST_F(AutomapTest, ClippedGridScrollsWithTheWindowAndEndsAtTheCircle)
{
    struct Case
    {
        bool circular;
        std::vector<float> lengths; // of the vertical lines, left to right
    } cases[] = {
        {false, {100, 100, 100, 100}},
        // the line on the circle's edge has no chord; the others 2 x sqrt(50^2 - d^2)
        {true, {86.603f, 100, 86.603f}},
    };
    for (const Case& c : cases)
    {
        mapScissor_t w = window(c.circular);
        clearDrawing();
        CG_DrawMap(0, 0, 100, 100, 0, &w, kfalse, 1, kfalse);
        std::vector<float> lengths, xs;
        for (const HostRenderCall& pic : pictures("white"))
            if (pic.v[2] == 1 && pic.v[3] > 1)
            {
                lengths.push_back(pic.v[3]);
                xs.push_back(pic.v[0]);
            }
        ASSERT_EQ(lengths.size(), c.lengths.size()) << c.circular;
        for (size_t i = 0; i < lengths.size(); i++)
        {
            // the chord comes from the shared reciprocal square root, an estimate near 0.1 %
            EXPECT_NEAR(lengths[i], c.lengths[i], 0.15f) << c.circular << " line " << i;
            EXPECT_NEAR(xs[i], (c.circular ? 25.0f : 0.0f) + 25.0f * i, 0.01f);
        }
        EXPECT_TRUE(labels().empty()) << c.circular;
        ASSERT_EQ(pictures("levelshots/automap_mask").size(), 1u);
        EXPECT_FLOAT_EQ(pictures("levelshots/automap_mask")[0].v[2], 100);
    }
}

TEST_F(AutomapTest, ClippedWindowPlacesIconsByItsScrollAndCullsOutsideTheCircle)
{
    mapEntityCount = 2;
    std::memset(mapEntities, 0, 2 * sizeof(mapEntityData_t));
    for (int i = 0; i < 2; i++)
    {
        mapEntities[i].type = ME_LANDMINE;
        mapEntities[i].team = TEAM_AXIS;
        mapEntities[i].data = TEAM_AXIS;
    }
    mapEntities[0].automapTransformed[0] = mapEntities[0].automapTransformed[1] = 100;
    mapEntities[1].automapTransformed[0] = mapEntities[1].automapTransformed[1] = 55;
    const float size = 12 * 2 / 5.159f;
    struct Case
    {
        bool circular;
        size_t drawn;
    } cases[] = {{true, 1}, {false, 2}};
    for (const Case& c : cases)
    {
        mapScissor_t w = window(c.circular);
        clearDrawing();
        CG_DrawMap(10, 20, 100, 100, 0, &w, kfalse, 1, kfalse);
        std::vector<HostRenderCall> mines = pictures("sprites/landmine_axis");
        ASSERT_EQ(mines.size(), c.drawn) << c.circular;
        // the centre entry stands at the window's middle, the icon at the zoom's size
        EXPECT_NEAR(mines[0].v[0], 10 + 50 - size / 2, 0.01f);
        EXPECT_NEAR(mines[0].v[1], 20 + 50 - size / 2, 0.01f);
        EXPECT_NEAR(mines[0].v[2], size, 0.01f);
    }
    mapEntityCount = 0;
}

TEST_F(AutomapTest, SmallAutomapGivesWayToTheExpandedOne)
{
    mapEntityCount = 0;
    cgs.autoMapExpanded = kfalse;
    cgs.autoMapExpandTime = cg.time - 1000;
    CG_DrawAutoMap();
    std::vector<HostRenderCall> mask = pictures("levelshots/automap_mask");
    ASSERT_EQ(mask.size(), 1u);
    EXPECT_FLOAT_EQ(mask[0].v[0], 520);
    EXPECT_FLOAT_EQ(mask[0].v[2], 100);
    clearDrawing();
    cgs.autoMapExpanded = ktrue;
    CG_DrawAutoMap();
    EXPECT_TRUE(pictures("levelshots/automap_mask").empty());
}

TEST_F(AutomapTest, LayerButtonsAndSelectedTeamMates)
{
    cgs.ccLayers = 3;
    cgs.cursorX = 400;
    cgs.cursorY = 343 - 34 * 2 + 5;
    EXPECT_TRUE(CG_CommandCentreLayersClick());
    EXPECT_EQ(cgs.ccSelectedLayer, 2);
    cgs.cursorX = 300;
    EXPECT_FALSE(CG_CommandCentreLayersClick());

    EXPECT_FALSE(CG_PlayerSelected());
    cgs.clientinfo[5].infoValid = ktrue;
    cgs.clientinfo[5].team = TEAM_ALLIES;
    cgs.clientinfo[5].selected = ktrue; // a fireteam-menu choice is not a map selection
    cgs.clientinfo[5].team = TEAM_AXIS;
    EXPECT_FALSE(CG_PlayerSelected());
    cgs.clientinfo[5].team = TEAM_ALLIES;
    cgs.clientinfo[5].ccSelected = ktrue;
    EXPECT_FALSE(CG_PlayerSelected()); // another team's selection does not count
    cgs.clientinfo[5].team = TEAM_AXIS;
    EXPECT_TRUE(CG_PlayerSelected());
}

} // namespace
} // namespace hudtest
