// The command map's data: "entnfo" lists with and without layers, the layer of a height, the
// automap zoom and slide, the map transform, the hover text and the spawn-point click.
#include <climits>
#include <cstring>
#include <string>

#include "cg_commandmap.h"
#include "cg_deploy.h"
#include "hud_host.h"

namespace hudtest
{
namespace
{

// Feeds the command map with "entnfo" server commands, heights, cursor places and clock times, and
// checks the stored entries, their places on the map, the painted markers and the console commands
// sent. A list goes from the server command into mapEntities and is turned into map and automap
// places there; a change of zoom works out the automap places again. The fixture empties that
// global store and sets a square map with round numbers, so the expected places can be worked out
// by hand.
class CommandMapTest : public HudTest
{
  protected:
    void SetUp() override
    {
        HudTest::SetUp();
        // The entries, their count and the zoom are globals that outlive a test, so each one
        // starts by resetting them.
        std::memset(mapEntities, 0, sizeof(mapEntities));
        mapEntityCount = 0;
        automapZoom = 5.159f;
        // a 2048-unit square map centred on the origin
        cg.mapcoordsMins[0] = -1024;
        // The upper edge has the larger y, and the scale for y is negative to match. A y of 640
        // gives (640 - 1024) / -2048 = 0.1875 of the height, counted downwards.
        cg.mapcoordsMins[1] = 1024;
        cg.mapcoordsMaxs[0] = 1024;
        cg.mapcoordsMaxs[1] = -1024;
        cg.mapcoordsScale[0] = 1.0f / 2048;
        cg.mapcoordsScale[1] = -1.0f / 2048;
        // Any value but -1 will do: the click test then sees that a chosen spawn point resets it.
        cgs.ccRequestedObjective = 5;
    }
    int consoleCount() const { return (int)host.consoleCommands().size(); }
    void addSpawn(int i, float x, float y, float z, int team)
    {
        cg.spawnCoords[i][0] = x;
        cg.spawnCoords[i][1] = y;
        cg.spawnCoords[i][2] = z;
        cg.spawnTeams[i] = team;
        // The count grows to cover the index. Adding point 1 alone makes it 2 and leaves entry 0
        // as it was.
        if (cg.spawnCount <= i)
            cg.spawnCount = i + 1;
    }
};

TEST_F(CommandMapTest, EntnfoWithoutLayersReadsConstructionThenPlayerWithTheirTeams)
{
    // The first two numbers count the axis and the allied entries, and the entries follow in that
    // order. "4 7" is a type with its data and no place. "0 3 5 6 9" is a player whose coordinates
    // come in steps of 128, so 3 and 5 become 384 and 640.
    serverCommand("entnfo 1 1 4 7 0 3 5 6 9");
    ASSERT_EQ(mapEntityCount, 2);
    EXPECT_EQ(mapEntities[0].type, ME_DESTRUCT);
    EXPECT_EQ(mapEntities[0].data, 7);
    EXPECT_EQ(mapEntities[0].team, TEAM_AXIS);
    const mapEntityData_t& p = mapEntities[1];
    EXPECT_EQ(p.type, ME_PLAYER);
    EXPECT_EQ(p.x, 384);
    EXPECT_EQ(p.y, 640);
    EXPECT_EQ(p.yaw, 6);
    EXPECT_EQ(p.data, 9);
    EXPECT_EQ(p.team, TEAM_ALLIES);
    // (384 + 1024) / 2048 * 352 and (640 - 1024) / -2048 * 352
    EXPECT_FLOAT_EQ(p.transformed[0], 242.0f);
    EXPECT_FLOAT_EQ(p.transformed[1], 66.0f);
    // 1408 / 2048 * 100 * 5.159
    EXPECT_NEAR(p.automapTransformed[0], 354.68f, 0.01f);
}

TEST_F(CommandMapTest, EntnfoReadsHeightOnlyOnLayeredMaps)
{
    struct
    {
        int layers;
        int x, y, z, yaw, data;
    } cases[] = {
        {2, 128, 256, 384, 45, 8},
        // no height field: the third number is the yaw, the fourth the data
        {0, 128, 256, 0, 3, 45},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.layers);
        std::memset(mapEntities, 0, sizeof(mapEntities));
        cgs.ccLayers = c.layers;
        // Both rounds send the same text. With layers the 3 is a height, 3 x 128 = 384, and 45 and
        // 8 follow as yaw and data. Without layers everything moves up by one field and the 8 is
        // left over.
        serverCommand("entnfo 0 1 0 1 2 3 45 8");
        ASSERT_EQ(mapEntityCount, 1);
        EXPECT_EQ(mapEntities[0].x, c.x);
        EXPECT_EQ(mapEntities[0].y, c.y);
        EXPECT_EQ(mapEntities[0].z, c.z);
        EXPECT_EQ(mapEntities[0].yaw, c.yaw);
        EXPECT_EQ(mapEntities[0].data, c.data);
    }
}

TEST_F(CommandMapTest, TankKeepsTheSlotsYawAndEmptyListClears)
{
    // A tank is sent without a yaw, so the mark put here must survive the reading of "7 2 1 12".
    mapEntities[0].yaw = 77;
    serverCommand("entnfo 1 0 7 2 1 12");
    ASSERT_EQ(mapEntityCount, 1);
    EXPECT_EQ(mapEntities[0].x, 256);
    EXPECT_EQ(mapEntities[0].y, 128);
    EXPECT_EQ(mapEntities[0].yaw, 77);
    EXPECT_EQ(mapEntities[0].data, 12);

    // Two counts of 0 are a valid list and empty the store.
    serverCommand("entnfo 0 0");
    EXPECT_EQ(mapEntityCount, 0);
}

// the counts are the server's word: reading stops at the last argument and when the store is
// full, and a coordinate too large for the map is clamped
TEST_F(CommandMapTest, EntnfoCountsStopAtTheArgumentsAndTheStore)
{
    // The counts promise 1800 entries but the text holds only one. Trusting them would store
    // entries made of missing arguments.
    serverCommand("entnfo 900 900 0 1 1 1 1");
    EXPECT_EQ(mapEntityCount, 1) << "one entry present";
    EXPECT_EQ(mapEntities[0].x, 128);
    EXPECT_EQ(mapEntities[0].team, TEAM_AXIS);

    // Two axis entries and MAX_MAP_ENTITIES + 5 allied ones are all present in the text, so here
    // the size of the store ends the reading, with the last 7 left out.
    std::string full = "entnfo 2 " + std::to_string(MAX_MAP_ENTITIES + 5);
    for (int i = 0; i < MAX_MAP_ENTITIES + 7; i++)
        full += " 6 1 1 0 0";
    serverCommand(full);
    EXPECT_EQ(mapEntityCount, MAX_MAP_ENTITIES);
    EXPECT_EQ(mapEntities[0].team, TEAM_AXIS);
    EXPECT_EQ(mapEntities[MAX_MAP_ENTITIES - 1].team, TEAM_ALLIES);

    serverCommand("entnfo 1 0 6 99970000 -99970000 0 0");
    ASSERT_EQ(mapEntityCount, 1);
    // 99970000 x 128 does not fit an int. The limit is the largest multiple of 128 that does,
    // 16777215 x 128 = 2147483520, and the same with a minus sign for y.
    EXPECT_EQ(mapEntities[0].x, INT_MAX / 128 * 128);
    EXPECT_EQ(mapEntities[0].y, -(INT_MAX / 128 * 128));
}

TEST_F(CommandMapTest, LayerOfAHeight)
{
    cgs.ccLayers = 2;
    cgs.ccLayerCeils[0] = 100;
    cgs.ccLayerCeils[1] = 400;
    // A ceiling belongs to its own layer: 100 is still layer 0 and 101 is layer 1.
    EXPECT_EQ(CG_CurLayerForZ(100), 0);
    EXPECT_EQ(CG_CurLayerForZ(101), 1);
    EXPECT_EQ(CG_CurLayerForZ(400), 1);
    // A height above the last ceiling falls back to layer 0.
    EXPECT_EQ(CG_CurLayerForZ(500), 0);
}

TEST_F(CommandMapTest, LayerCountAboveFourLooksAtFourCeilingsOnly)
{
    cgs.ccLayers = 9;
    // The ceilings are 0, 10, 20 and 30, so 25 lies in layer 3, while 500 is above them all.
    for (int i = 0; i < 4; i++)
        cgs.ccLayerCeils[i] = 10 * i;
    // the field after the ceilings must never be read as a fifth ceiling
    cgs.ccSelectedLayer = 100000;
    // Had the large value after the ceilings been taken for a fifth one, 500 would lie below it
    // and the answer would not be 0.
    EXPECT_EQ(CG_CurLayerForZ(500), 0);
    EXPECT_EQ(CG_CurLayerForZ(25), 3);
}

TEST_F(CommandMapTest, AutomapZoomIsClampedAndMovesTheEntries)
{
    EXPECT_FLOAT_EQ(CG_CompassRange(), 2000.0f);
    // x is 8 x 128 = 1024, the right edge of the map, so its automap place is the full width of
    // 100 x zoom.
    serverCommand("entnfo 0 1 0 8 0 0 0");
    automapZoom = 6.5f;
    // 6.5 x 1.2 = 7.8 is cut to the upper limit of 7.43.
    CG_AdjustAutomapZoom(1);
    EXPECT_FLOAT_EQ(automapZoom, 7.43f);
    // (1024 + 1024) / 2048 * 100 * 7.43
    EXPECT_NEAR(mapEntities[0].automapTransformed[0], 743.0f, 0.01f);
    automapZoom = 1.1f;
    // 1.1 / 1.2 is about 0.92, below the lower limit of 1.
    CG_AdjustAutomapZoom(0);
    EXPECT_FLOAT_EQ(automapZoom, 1.0f);
    automapZoom = 2.0f;
    CG_AdjustAutomapZoom(1);
    EXPECT_FLOAT_EQ(automapZoom, 2.4f);
}

TEST_F(CommandMapTest, ZoomingOutUsesTheDoubleReciprocalOfOnePointTwo)
{
    // from the initial zoom, each step is the float of zoom x 0.8333333333333334 (the double
    // 1 / 1.2) in extended precision; the fourth step is where a long double 1 / 1.2 rounds
    // the other way
    const float steps[] = {0x1.13258cp+2f, 0x1.ca93eap+1f, 0x1.7e25eep+1f, 0x1.3e74f2p+1f,
                           0x1.096174p+1f};
    for (float expected : steps)
    {
        CG_AdjustAutomapZoom(0);
        // The comparison is exact on purpose, as a tolerance would hide a difference in the last
        // bit. Each step starts from the result of the one before, so a wrong rounding is carried
        // on.
        EXPECT_EQ(automapZoom, expected);
    }
}

TEST_F(CommandMapTest, ArtilleryRequestsFadeAfterTwentyFiveSecondsAndTimesWrap)
{
    CG_LimboPanel_Init();
    setSnapshot();
    COM_BitSet(cg.snap->ps.weapons, 60);
    cg.time = 100000;
    for (int i = 0; i < MAX_CLIENTS; i++)
        cg.artilleryRequestTime[i] = 0; // 75 s old: gone
    // The fade starts after 25000 ms, so this request is 2500 ms into it and half visible. The
    // next one, at 30000 ms, has reached the end and is not painted.
    cg.artilleryRequestTime[0] = cg.time - 27500;
    cg.artilleryRequestTime[1] = cg.time - 30000;
    // the difference wraps to a large negative fade: shown in full
    cg.artilleryRequestTime[2] = INT_MIN;
    clearDrawing();
    CG_DrawMortarMarker(0, 0, 352, 352, nullptr);
    std::vector<float> alphas;
    // A picture call is painted in the colour set before it, so the loop remembers the latest
    // alpha and notes it for each target marker.
    float alpha = 1;
    for (const HostRenderCall& c : drawing())
    {
        if (c.op == HOST_RENDER_SET_COLOR)
            alpha = c.v[3];
        if (c.op == HOST_RENDER_STRETCH_PIC && c.handle == cgDeployMedia.ccMortarTarget)
            alphas.push_back(alpha);
    }
    // Clients 0 and 2 are left, in that order.
    ASSERT_EQ(alphas.size(), 2u);
    EXPECT_FLOAT_EQ(alphas[0], 0.5f);
    EXPECT_FLOAT_EQ(alphas[1], 1.0f);
}

TEST_F(CommandMapTest, SwitchingAwayFromTheMortarClearsTheImpact)
{
    CG_LimboPanel_Init();
    setSnapshot();
    // The weapon in hand differs from the one fired last, and that alone must clear the stored
    // impact. The 5 below only has to be nonzero for the reset to show.
    cg.snap->ps.weapon = 8;
    cg.lastFiredWeapon = 60;
    cg.mortarImpactTime = 5;
    clearDrawing();
    CG_DrawMortarMarker(0, 0, 352, 352, nullptr);
    EXPECT_EQ(cg.mortarImpactTime, 0);
    for (const HostRenderCall& c : drawing())
        EXPECT_NE(c.handle, cgDeployMedia.ccMortarHit);
}

TEST_F(CommandMapTest, WorldPositionsLandOnThePanelsMapSquare)
{
    struct
    {
        float x, y, mapX, mapY;
    } cases[] = {
        {0, 0, 240, 199},
        {-1024, 1024, 64, 23},
        {1024, -1024, 416, 375},
        {512, 0, 328, 199},
    };
    for (const auto& c : cases)
    {
        float x = c.x, y = c.y;
        // The place is changed through the pointers. The map square is 352 wide with its corner at
        // 64, 23, so x 512 gives 64 + 1536 / 2048 * 352 = 328, and the origin lands in the middle
        // at 240, 199.
        CG_TransformToCommandMapCoord(&x, &y);
        EXPECT_FLOAT_EQ(x, c.mapX);
        EXPECT_FLOAT_EQ(y, c.mapY);
    }
}

TEST_F(CommandMapTest, AutomapSlidesInAndOut)
{
    cgs.autoMapExpanded = ktrue;
    // 125 ms is half of the 250 ms slide, so 459 lies half way between the open place at 268 and
    // the closed one at 650. After the full time the map rests at 268.
    cgs.autoMapExpandTime = cg.time - 125;
    float left = 0;
    ASSERT_TRUE(CG_AutomapSlideLeft(&left));
    EXPECT_FLOAT_EQ(left, 459.0f);
    cgs.autoMapExpandTime = cg.time - 1000;
    ASSERT_TRUE(CG_AutomapSlideLeft(&left));
    EXPECT_FLOAT_EQ(left, 268.0f);
    cgs.autoMapExpanded = kfalse;
    cgs.autoMapExpandTime = cg.time - 125;
    ASSERT_TRUE(CG_AutomapSlideLeft(&left));
    EXPECT_FLOAT_EQ(left, 459.0f);
    // When the slide out is complete the result is false, which means there is no map to draw.
    cgs.autoMapExpandTime = cg.time - 250;
    EXPECT_FALSE(CG_AutomapSlideLeft(&left));
}

TEST_F(CommandMapTest, HoverTextIsCutDrawnOnceAndEmptied)
{
    std::string longText(300, 'a');
    CG_CommandMap_SetHighlightText(longText.c_str(), 100, 120);
    EXPECT_EQ(std::strlen(cg_highlightText), 255u);
    EXPECT_TRUE(CG_CommandMap_HighlightClaimed());
    clearDrawing();
    // Drawing uses the text up, so it has to be set again for the next frame. The claim is
    // separate and has its own call to clear it.
    CG_CommandMap_DrawHighlightText();
    EXPECT_FALSE(drawing().empty());
    EXPECT_EQ(cg_highlightText[0], '\0');
    CG_CommandMap_ClearHighlightClaim();
    EXPECT_FALSE(CG_CommandMap_HighlightClaimed());
}

TEST_F(CommandMapTest, SpawnClickSendsTheSpawnPointUnderTheCursor)
{
    addSpawn(1, 100, 100, 0, TEAM_AXIS);
    addSpawn(2, 200, 200, 0, TEAM_ALLIES);
    // The cursor is 5 units from point 2 on each axis and about 100 from point 1, so only the
    // second can be hit. Spawn places are compared with the cursor as they stand, without the map
    // transform.
    cgs.cursorX = 205;
    cgs.cursorY = 195;
    EXPECT_TRUE(CG_CommandCentreSpawnPointClick());
    ASSERT_EQ(consoleCount(), 1);
    EXPECT_EQ(host.consoleCommands()[0], "setspawnpt 2\n");
    EXPECT_EQ(cg.selectedSpawnPoint, 2);
    EXPECT_EQ(cgs.ccRequestedObjective, -1);
}

TEST_F(CommandMapTest, SpawnClickSkipsHiddenOrForeignSpawnPoints)
{
    // Each row has one obstacle; the rest of it would allow the click. The square reaches 16 units
    // from its centre and its edge does not count, so 200 + 16 = 216 misses.
    struct
    {
        const char* name;
        int spawnTeam;
        int playerTeam;
        int filter;
        float cursorX;
        int layers;
    } cases[] = {
        {"filter hides spawn points", TEAM_ALLIES, TEAM_ALLIES, 4, 205, 0},
        {"other team's spawn point", TEAM_AXIS, TEAM_ALLIES, 0, 205, 0},
        {"disabled spawn point", TEAM_ALLIES | 0x100, TEAM_ALLIES, 0, 205, 0},
        {"cursor on the square's edge", TEAM_ALLIES, TEAM_ALLIES, 0, 216, 0},
        {"spawn point on another layer", TEAM_ALLIES, TEAM_ALLIES, 0, 205, 2},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The point is added again in each round, and resetting the count keeps the list as it
        // would be for a first call.
        cg.spawnCount = 0;
        addSpawn(1, 200, 200, 300, c.spawnTeam);
        cgs.clientinfo[0].team = c.playerTeam;
        cgs.ccFilter = c.filter;
        cgs.ccLayers = c.layers;
        // A height of 300 is above the first ceiling and below the second, so the point is on
        // layer 1 while layer 0 is selected. This matters only in the row with two layers.
        cgs.ccLayerCeils[0] = 100;
        cgs.ccLayerCeils[1] = 400;
        cgs.ccSelectedLayer = 0;
        cgs.cursorX = c.cursorX;
        cgs.cursorY = 200;
        EXPECT_FALSE(CG_CommandCentreSpawnPointClick());
        EXPECT_EQ(consoleCount(), 0);
    }
}

TEST_F(CommandMapTest, SpectatorMayPickEitherTeamsSpawnPoint)
{
    cgs.clientinfo[0].team = TEAM_SPECTATOR;
    cgs.ccSelectedTeam = 0;
    addSpawn(1, 200, 200, 0, TEAM_AXIS);
    cgs.cursorX = 200;
    cgs.cursorY = 200;
    EXPECT_TRUE(CG_CommandCentreSpawnPointClick());
    // The panel's team reads allied while the chosen point is an axis one, so a spectator's click
    // is not bound to that team.
    EXPECT_EQ(CG_LimboPanel_GetRealTeam(), TEAM_ALLIES);
}

} // namespace
} // namespace hudtest
