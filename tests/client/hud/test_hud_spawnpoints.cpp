// The viewer's spawn points on the command map with their troop counts and hover text. The
// map is 2400 units square, drawn 240 units wide at (10, 20): a world unit is a tenth of a
// screen unit, and the map's middle (1200, 1200) lands on (130, 140).
#include <cstring>
#include <string>

#include "cg_automap.h"
#include "cg_commandmap.h"
#include "hud_host.h"

namespace hudtest
{
namespace
{

class SpawnPointInfoTest : public HudTest
{
  protected:
    void SetUp() override
    {
        HudTest::SetUp();
        setSnapshot(PM_NORMAL);
        cg.clientNum = 0;
        cgs.clientinfo[0].infoValid = ktrue;
        cgs.clientinfo[0].team = TEAM_AXIS;
        cg.mapcoordsValid = ktrue;
        cg.mapcoordsMins[0] = 0;
        cg.mapcoordsMins[1] = 2400;
        cg.mapcoordsMaxs[0] = 2400;
        cg.mapcoordsMaxs[1] = 0;
        cg.mapcoordsScale[0] = 1.0f / 2400;
        cg.mapcoordsScale[1] = -1.0f / 2400;
        cgs.ccFilter = 0;
        cgs.ccLayers = 0;
        cg.spawnCount = 1;
        cgs.cursorX = cgs.cursorY = -500;
        cg_highlightText[0] = 0;
        CG_CommandMap_ClearHighlightClaim();
        addSpawn(1, 1200, 1200, TEAM_AXIS, 3, "Depot Yard");
        addSpawn(2, 600, 600, TEAM_ALLIES, 5, "Allied Camp");
        addSpawn(3, 1800, 1800, TEAM_AXIS | 0x100, 7, "Closed Gate");
        addSpawn(4, 0, 2400, TEAM_AXIS, 9, "Corner");
    }

    void addSpawn(int i, float x, float y, int team, int troops, const char* name)
    {
        VectorSet(cg.spawnCoordsUntransformed[i], x, y, 0);
        VectorSet(cg.spawnCoords[i], x, y, 0);
        CG_TransformToCommandMapCoord(&cg.spawnCoords[i][0], &cg.spawnCoords[i][1]);
        cg.spawnTeams[i] = team;
        cg.spawnPlayerCounts[i] = troops;
        K_strncpyz(cg.spawnPoints[i], name, sizeof(cg.spawnPoints[i]));
        if (cg.spawnCount <= i)
            cg.spawnCount = i + 1;
    }

    // the characters drawn in the map font, in drawing order, with the first one's left edge;
    // the labels are shadowed, so each glyph comes twice, its shadow first
    std::string drawnText(float* firstX = nullptr)
    {
        std::string out;
        bool shadow = true;
        for (const HostRenderCall& c : drawing())
        {
            std::string name = shaderName(c.handle);
            if (c.op != HOST_RENDER_STRETCH_PIC || name.rfind("fonts/courbd", 0) != 0)
                continue;
            shadow = !shadow;
            if (!shadow)
                continue;
            if (out.empty() && firstX)
                *firstX = c.v[0];
            out += (char)std::atoi(name.c_str() + name.rfind('_') + 1);
        }
        return out;
    }
};

TEST_F(SpawnPointInfoTest, ShowsTroopsOfTheViewersOpenSpawnPoints)
{
    clearDrawing();
    EXPECT_EQ(CG_DrawSpawnPointInfo(10, 20, 240, 240, ktrue, nullptr, ktrue), -1);
    // the allied camp and the closed gate are not shown; the corner sits at the map's corner
    EXPECT_EQ(drawnText(), "(Troops: 3)(Troops: 9)");
    EXPECT_STREQ(cg_highlightText, "");
}

TEST_F(SpawnPointInfoTest, HoveredSpawnPointIsNamedOrReported)
{
    struct Case
    {
        const char* what;
        kboolean draw, expand;
        const char* text;
        const char* hover;
    } cases[] = {
        {"named in the hover text", ktrue, ktrue, "(Troops: 9)", "Depot Yard (Troops: 3)"},
        {"labelled like the others", ktrue, kfalse, "(Troops: 3)(Troops: 9)", ""},
        {"only reported", kfalse, ktrue, "", ""},
    };
    for (const Case& c : cases)
    {
        cg_highlightText[0] = 0;
        CG_CommandMap_ClearHighlightClaim();
        cgs.cursorX = 140; // within 16 of (130, 140)
        cgs.cursorY = 125;
        clearDrawing();
        EXPECT_EQ(CG_DrawSpawnPointInfo(10, 20, 240, 240, c.draw, nullptr, c.expand), 1) << c.what;
        EXPECT_EQ(drawnText(), c.text) << c.what;
        EXPECT_STREQ(cg_highlightText, c.hover) << c.what;
    }
    // just outside the square
    cgs.cursorX = 146.5f;
    EXPECT_EQ(CG_DrawSpawnPointInfo(10, 20, 240, 240, kfalse, nullptr, ktrue), -1);
}

TEST_F(SpawnPointInfoTest, HiddenByTheFilterShowsAndReportsNothing)
{
    cgs.ccFilter = 4;
    cgs.cursorX = 130;
    cgs.cursorY = 140;
    clearDrawing();
    EXPECT_EQ(CG_DrawSpawnPointInfo(10, 20, 240, 240, ktrue, nullptr, ktrue), -1);
    EXPECT_EQ(drawnText(), "");
}

TEST_F(SpawnPointInfoTest, ClippingWindowPlacesAndCullsSpawnPoints)
{
    // zoom 2: the middle is at 240 in window units, 40 past the window's corner at 200
    mapScissor_t window;
    std::memset(&window, 0, sizeof(window));
    window.zoomFactor = 2;
    window.tl[0] = window.tl[1] = 200;
    window.br[0] = window.br[1] = 300;
    cgs.cursorX = 10 + 40;
    cgs.cursorY = 20 + 40;
    for (kboolean circular : {kfalse, ktrue})
    {
        window.circular = circular;
        clearDrawing();
        EXPECT_EQ(CG_DrawSpawnPointInfo(10, 20, 240, 240, ktrue, &window, kfalse), 1);
        // the corner spawn point lies outside the window
        float left = 0;
        EXPECT_EQ(drawnText(&left), "(Troops: 3)") << circular;
        EXPECT_LT(left, 50);
        EXPECT_GT(left, 50 - 40);
    }
    // in the window's corner: inside the square, outside the inscribed circle
    window.tl[0] = window.tl[1] = 150;
    window.br[0] = window.br[1] = 250;
    window.circular = kfalse;
    EXPECT_EQ(CG_DrawSpawnPointInfo(10, 20, 240, 240, kfalse, &window, kfalse), -1);
    cgs.cursorX = 10 + 90;
    cgs.cursorY = 20 + 90;
    EXPECT_EQ(CG_DrawSpawnPointInfo(10, 20, 240, 240, kfalse, &window, kfalse), 1);
    window.circular = ktrue;
    EXPECT_EQ(CG_DrawSpawnPointInfo(10, 20, 240, 240, kfalse, &window, kfalse), -1);
}

TEST_F(SpawnPointInfoTest, FullLengthNameStaysWithinTheHoverText)
{
    std::memset(cg.spawnPoints[1], 'x', sizeof(cg.spawnPoints[1])); // no terminator
    cgs.cursorX = 130;
    cgs.cursorY = 140;
    EXPECT_EQ(CG_DrawSpawnPointInfo(10, 20, 240, 240, ktrue, nullptr, ktrue), 1);
    EXPECT_EQ(std::string(cg_highlightText), std::string(127, 'x') + " (Troops: 3)");
    // above the spawn point, centred on it
    EXPECT_FLOAT_EQ(cg_highlightTextRect.y, 140 - 8);
    EXPECT_LT(cg_highlightTextRect.x, 130);
}

} // namespace
} // namespace hudtest
