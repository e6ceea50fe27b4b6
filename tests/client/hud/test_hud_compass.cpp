// The compass: the classic rose and the map disc, the markers placed on it, the radar icons of
// objectives above and below the player, the objective layer of the command map with a flag at
// its home marker, and the wrapped text under the compass.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "cg_automap.h"
#include "cg_draw2d.h"
#include "hud_host.h"

namespace hudtest
{
namespace
{

const int kRedFlagItem = 91;  // team flag, tag 6: the terror flag picture
const int kBlueFlagItem = 92; // tag 7: the specops flag picture

class CompassTest : public HudTest
{
  protected:
    void SetUp() override
    {
        HudTest::SetUp();
        setSnapshot(PM_NORMAL);
        cg.snap->ps.clientNum = 0;
        cg.snap->ps.persistant[PERS_TEAM] = TEAM_AXIS;
        cg.snap->ps.stats[STAT_HEALTH] = 100;
        cgs.clientinfo[0].infoValid = ktrue;
        cgs.clientinfo[0].team = TEAM_AXIS;
        K_strncpyz(cgs.rawmapname, "hud_test_map", sizeof(cgs.rawmapname));
    }
    std::vector<HostRenderCall> pictures(const std::string& shader)
    {
        std::vector<HostRenderCall> out;
        for (const HostRenderCall& c : drawing())
            if ((c.op == HOST_RENDER_STRETCH_PIC || c.op == HOST_RENDER_ROTATED_PIC) &&
                shaderName(c.handle) == shader)
                out.push_back(c);
        return out;
    }
    std::vector<HostRenderCall> polys()
    {
        std::vector<HostRenderCall> out;
        for (const HostRenderCall& c : drawing())
            if (c.op == HOST_RENDER_OTHER && c.text == "Draw2DPolys")
                out.push_back(c);
        return out;
    }
    // an entity of the snapshot at a world position
    entityState_t* addEntity(int number, int type, float x, float y, float z)
    {
        entityState_t* es = &cg.snap->entities[cg.snap->numEntities++];
        std::memset(es, 0, sizeof(*es));
        es->number = number;
        es->eType = type;
        centity_t* cent = &cg_entities[number];
        std::memset(cent, 0, sizeof(*cent));
        cent->currentState = *es;
        VectorSet(cent->lerpOrigin, x, y, z);
        return es;
    }
    void commit(const entityState_t* es) { cg_entities[es->number].currentState = *es; }
    entityState_t* addFlag(int number, int item, float x, float y)
    {
        entityState_t* es = addEntity(number, ET_ITEM, x, y, 0);
        es->modelindex = item;
        es->density = 1;
        commit(es);
        return es;
    }
    entityState_t* addIndicator(int number, int kind, int team, float x, float y, float z = 0)
    {
        entityState_t* es = addEntity(number, ET_EXPLOSIVE_INDICATOR, x, y, z);
        es->onFireStart = kind;
        es->teamNum = team;
        commit(es);
        return es;
    }
    void useCommandMap()
    {
        cg.mapcoordsValid = ktrue;
        cg.mapcoordsMins[0] = 0;
        cg.mapcoordsMins[1] = 2400;
        cg.mapcoordsMaxs[0] = 2400;
        cg.mapcoordsMaxs[1] = 0;
    }
    void drawCompass(const char* mode)
    {
        setCvar("cg_drawCompass", mode);
        trap_Cvar_Update(&cg_drawCompass);
        clearDrawing();
        CG_DrawRadar();
    }
};

TEST_F(CompassTest, ClassicRoseSitsInsideItsFrameWithThePlayerAtTheCentre)
{
    drawCompass("1");
    std::vector<HostRenderCall> frame = pictures("gfx/misc/radarbg.tga");
    std::vector<HostRenderCall> rose = pictures("gfx/misc/radarcompass2.tga");
    std::vector<HostRenderCall> self = pictures("gfx/vkr2/nav/player_self.tga");
    ASSERT_EQ(frame.size(), 1u);
    ASSERT_EQ(rose.size(), 1u);
    ASSERT_EQ(self.size(), 1u);
    EXPECT_EQ(rose[0].op, HOST_RENDER_ROTATED_PIC);
    // rose (752, c - 40) 80 square inside the frame (742, c - 50) 100 square
    float unit = frame[0].v[2] / 100;
    EXPECT_NEAR(rose[0].v[0] - frame[0].v[0], 10 * unit, 0.01f);
    EXPECT_NEAR(rose[0].v[1] - frame[0].v[1], 10 * unit, 0.01f);
    EXPECT_NEAR(rose[0].v[2], 80 * unit, 0.01f);
    // the own marker, 10 square, centred on (792, c)
    EXPECT_NEAR(self[0].v[0] - frame[0].v[0], 45 * unit, 0.01f);
    EXPECT_NEAR(self[0].v[1] - frame[0].v[1], 45 * unit, 0.01f);
    EXPECT_NEAR(self[0].v[2], 10 * unit, 0.01f);
    EXPECT_TRUE(polys().empty());
}

TEST_F(CompassTest, RoseSwingsTowardsTheHeadingWithDamping)
{
    // facing 90 the rose settles at ((90 + 180) / 360 - 0.125) = 0.625 turns
    cg.predictedPlayerState.viewangles[YAW] = 90;
    for (int i = 0; i < 3000; i++)
        drawCompass("1");
    float settled = pictures("gfx/misc/radarcompass2.tga")[0].v[8];
    // it stops once a step would be below 0.00001 turns
    float rest = settled - std::floor(settled);
    EXPECT_NEAR(rest, 0.625f, 0.0011f);
    // turning to 0 (target 0.375) the first step is 0.01 of the way left to go
    cg.predictedPlayerState.viewangles[YAW] = 0;
    drawCompass("1");
    float first = pictures("gfx/misc/radarcompass2.tga")[0].v[8];
    EXPECT_NEAR(first - settled, 0.01f * (0.375f - rest), 0.00001f);
    drawCompass("1");
    float second = pictures("gfx/misc/radarcompass2.tga")[0].v[8];
    // the speed carries over: 0.01 x the rest plus 0.926 x the previous step
    EXPECT_NEAR(second - first,
                0.01f * (0.375f - rest - (first - settled)) + 0.92592591f * (first - settled),
                0.00001f);
}

TEST_F(CompassTest, SpectatorsSeeNoCompass)
{
    cg.snap->ps.persistant[PERS_TEAM] = TEAM_SPECTATOR;
    drawCompass("1");
    EXPECT_TRUE(pictures("gfx/misc/radarbg.tga").empty());
    EXPECT_TRUE(pictures("gfx/misc/radarcompass2.tga").empty());
}

TEST_F(CompassTest, MapCompassWithoutAPictureDrawsTheDarkDiscAndRing)
{
    drawCompass("2");
    std::vector<HostRenderCall> drawn = polys();
    // 32 disc triangles and 32 ring quads, all with the white picture
    ASSERT_EQ(drawn.size(), 64u);
    for (const HostRenderCall& c : drawn)
        EXPECT_EQ(c.handle, cgs.media.whiteShader);
    EXPECT_TRUE(pictures("gfx/misc/radarbg.tga").empty());
    // the own marker sits at the centre of the radius-40 disc
    std::vector<HostRenderCall> self = pictures("gfx/vkr2/nav/player_self.tga");
    ASSERT_EQ(self.size(), 1u);
}

TEST_F(CompassTest, RadarIconUsesTheAboveOrBelowPictureBeyondSeventyTwoUnits)
{
    qhandle_t level = trap_R_RegisterShaderNoMip("gfx/misc/radarobjective");
    qhandle_t above = trap_R_RegisterShaderNoMip("gfx/misc/radarobjectiveAbove");
    qhandle_t below = trap_R_RegisterShaderNoMip("gfx/misc/radarobjectiveBelow");
    struct Case
    {
        float height;
        bool withAbove, withBelow;
        const char* picture;
    } cases[] = {
        {100, true, true, "gfx/misc/radarobjectiveAbove"},
        {100, false, true, "gfx/misc/radarobjective"},
        {-100, true, true, "gfx/misc/radarobjectiveBelow"},
        {-100, true, false, "gfx/misc/radarobjective"},
        {72, true, true, "gfx/misc/radarobjective"},
        {-72, true, true, "gfx/misc/radarobjective"},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.height);
        clearDrawing();
        vec3_t target = {500, 0, k.height};
        CG_DrawRadarIcon(0, 0, 100, 100, target, level, k.withAbove ? above : 0,
                         k.withBelow ? below : 0);
        EXPECT_EQ(pictures(k.picture).size(), 1u);
    }
}

TEST_F(CompassTest, RadarIconIsPlacedByBearingAndShrinksWithDistance)
{
    qhandle_t level = trap_R_RegisterShaderNoMip("gfx/misc/radarobjective");
    float range = CG_CompassRange();
    // facing east (yaw 0), a target straight ahead: the delta points west, the icon at the top
    vec3_t ahead = {range / 2, 0, 0};
    CG_DrawRadarIcon(0, 0, 100, 100, ahead, level, 0, 0);
    std::vector<HostRenderCall> icon = pictures("gfx/misc/radarobjective");
    ASSERT_EQ(icon.size(), 1u);
    // r = 50 x 0.5 = 25; angle = (180 + 180) / 360 - 0.25 turns: up; size (1 - 0.5) x 8 + 8
    EXPECT_NEAR(icon[0].v[2], 12, 0.01f);
    EXPECT_NEAR(icon[0].v[0] + 6, 50, 0.01f);
    EXPECT_NEAR(icon[0].v[1] + 6, 25, 0.01f);
    // beyond the range the icon sits on the edge at its smallest
    clearDrawing();
    vec3_t far = {0, -range * 3, 0};
    CG_DrawRadarIcon(0, 0, 100, 100, far, level, 0, 0);
    icon = pictures("gfx/misc/radarobjective");
    ASSERT_EQ(icon.size(), 1u);
    EXPECT_NEAR(icon[0].v[2], 8, 0.01f);
    // target to the south of an east-facing player: on the right
    EXPECT_NEAR(icon[0].v[0] + 4, 100, 0.01f);
    EXPECT_NEAR(icon[0].v[1] + 4, 50, 0.01f);
    // the player's own position draws nothing
    clearDrawing();
    vec3_t here = {0, 0, 0};
    CG_DrawRadarIcon(0, 0, 100, 100, here, level, 0, 0);
    EXPECT_TRUE(pictures("gfx/misc/radarobjective").empty());
}

TEST_F(CompassTest, RadarIconsKeepTheirSideWhenThePlayerTurns)
{
    qhandle_t level = trap_R_RegisterShaderNoMip("gfx/misc/radarobjective");
    float half = CG_CompassRange() / 2;
    // r = 25 on a 100-unit compass; centres of the 12-unit icon
    struct Case
    {
        float yaw, x, y;
        float cx, cy;
    } cases[] = {
        {90, half, 0, 75, 50},  // facing north, a target to the east: right
        {90, -half, 0, 25, 50}, // to the west: left
        {90, 0, half, 50, 25},  // ahead: top
        {0, 0, half, 25, 50},   // facing east, a target to the north: left
        {180, 0, half, 75, 50}, // facing west, the same target: right
        {-90, half, 0, 25, 50}, // facing south, a target to the east: left
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.yaw << " " << c.x << " " << c.y);
        cg.predictedPlayerState.viewangles[YAW] = c.yaw;
        clearDrawing();
        vec3_t target = {c.x, c.y, 0};
        CG_DrawRadarIcon(0, 0, 100, 100, target, level, 0, 0);
        std::vector<HostRenderCall> icon = pictures("gfx/misc/radarobjective");
        ASSERT_EQ(icon.size(), 1u);
        EXPECT_NEAR(icon[0].v[0] + 6, c.cx, 1.01f);
        EXPECT_NEAR(icon[0].v[1] + 6, c.cy, 1.01f);
    }
}

TEST_F(CompassTest, CarrierContactsShowWithTheRegisteredCarrierPicture)
{
    ASSERT_EQ(shaderName(cgs.media.vkrRadarCarrier), "gfx/misc/radarcarrier");
    VectorSet(cg.vkrRadarPositions[0][5], 200, 0, 0);
    drawCompass("1");
    EXPECT_EQ(pictures("gfx/misc/radarcarrier").size(), 1u);
    VectorClear(cg.vkrRadarPositions[0][5]);
}

TEST_F(CompassTest, FlagAtItsHomeMarkerIsHiddenOnTheCommandMap)
{
    cgs.gametype = 2;
    useCommandMap();
    struct Case
    {
        float distance;
        size_t flags;
    } cases[] = {{100, 1}, {128, 1}, {130, 2}};
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.distance);
        cg.snap->numEntities = 0;
        // the terror flag item and a specops-owned numbered indicator, which shows the terror
        // flag itself
        addFlag(10, kRedFlagItem, 1200, 1200);
        addIndicator(11, 1, 2, 1200 + k.distance, 1200);
        clearDrawing();
        CG_DrawVKRCommandMapObjectives(0, 0, 352, 352);
        std::vector<HostRenderCall> flags = pictures("gfx/vkr2/nav/flag_terror.tga");
        EXPECT_EQ(flags.size(), k.flags);
        // 20 square, centred on the map point: the item's at (176, 176) comes first
        ASSERT_FALSE(flags.empty());
        float itemX = flags.size() == 2 ? flags[0].v[0] + 10 : -1;
        EXPECT_NEAR(flags.back().v[0] + 10, (1200 + k.distance) / 2400 * 352, 0.01f);
        EXPECT_NEAR(flags.back().v[1] + 10, 176, 0.01f);
        if (k.flags == 2)
        {
            EXPECT_NEAR(itemX, 176, 0.01f);
        }
    }
}

TEST_F(CompassTest, HomeMarkerMustShowTheSameFlag)
{
    cgs.gametype = 2;
    addFlag(10, kBlueFlagItem, 0, 0);
    addIndicator(11, 1, 2, 10, 0); // terror flag picture
    EXPECT_FALSE(CG_VKRFlagItemHasHomeMarker(&cg_entities[10], cg.snap));
    addIndicator(12, 2, 1, 10, 0); // specops flag picture
    EXPECT_TRUE(CG_VKRFlagItemHasHomeMarker(&cg_entities[10], cg.snap));
    // only in objective play
    cgs.gametype = 5;
    EXPECT_FALSE(CG_VKRFlagItemHasHomeMarker(&cg_entities[10], cg.snap));
}

TEST_F(CompassTest, CommandMapShowsLettersAndDroppedObjectivesOnlyInObjectiveGameTypes)
{
    useCommandMap();
    addIndicator(20, 3, 1, 600, 1800);
    entityState_t* bomb = addEntity(21, ET_ITEM, 1800, 600, 0);
    bomb->otherEntityNum = 253;
    bomb->effect3Time = 253;
    bomb->otherEntityNum2 = TEAM_AXIS;
    commit(bomb);
    cgs.gametype = 5;
    CG_DrawVKRCommandMapObjectives(0, 0, 352, 352);
    // the letter "C" box: 18 square centred on (88, 88)
    std::vector<HostRenderCall> bombs = pictures("gfx/misc/droppedBomb");
    ASSERT_EQ(bombs.size(), 1u);
    EXPECT_NEAR(bombs[0].v[0] + 8, 264, 0.01f);
    EXPECT_NEAR(bombs[0].v[1] + 8, 264, 0.01f);
    EXPECT_NEAR(bombs[0].v[2], 16, 0.01f);
    bool letterBox = false;
    for (const HostRenderCall& c : drawing())
        if (c.op == HOST_RENDER_STRETCH_PIC && c.handle == cgs.media.whiteShader &&
            std::fabs(c.v[0] - 79) < 0.01f && std::fabs(c.v[2] - 18) < 0.01f)
            letterBox = true;
    EXPECT_TRUE(letterBox);
    // body count shows no objectives
    cgs.gametype = 7;
    clearDrawing();
    CG_DrawVKRCommandMapObjectives(0, 0, 352, 352);
    EXPECT_TRUE(drawing().empty());
}

TEST_F(CompassTest, EnemyTestOfNumberedObjectives)
{
    struct Case
    {
        int kind, team, viewer;
        bool enemy;
    } cases[] = {
        {3, 1, 2, true},  {3, 2, 1, true},  {3, 1, 1, false}, {3, 0, 1, true},
        {0, 1, 2, false}, {0, 0, 1, false}, {6, 0, 1, false},
    };
    for (const Case& k : cases)
        EXPECT_EQ(CG_VKRObjectiveIsEnemy(k.kind, k.team, k.viewer) != kfalse, k.enemy)
            << k.kind << " " << k.team << " " << k.viewer;
}

TEST_F(CompassTest, CompassTextBreaksAtTheLastSpaceOrInsideALongWord)
{
    std::string words;
    for (int i = 0; i < 80; i++)
        words += "word ";
    float end = CG_DrawVKRCompassText(words.c_str(), 100, 12);
    int lines = (int)std::lround((end - 100) / 12);
    EXPECT_GT(lines, 1);
    // every line holds whole words: a multiple of four letters
    int glyphs = 0;
    for (const HostRenderCall& c : drawing())
        if (c.op == HOST_RENDER_STRETCH_PIC && c.v[2] > 0)
            glyphs++;
    EXPECT_EQ(glyphs % 4, 0);

    clearDrawing();
    std::string word(400, 'm');
    end = CG_DrawVKRCompassText(word.c_str(), 100, 12);
    EXPECT_GT(std::lround((end - 100) / 12), 1);

    // empty text draws nothing and keeps the baseline
    clearDrawing();
    EXPECT_FLOAT_EQ(CG_DrawVKRCompassText("", 100, 12), 100);
    EXPECT_TRUE(drawing().empty());
}

TEST_F(CompassTest, ShortCompassTextIsRightAlignedOnOneLine)
{
    EXPECT_FLOAT_EQ(CG_DrawVKRCompassText("Plant the bomb", 100, 15), 115);
    EXPECT_FLOAT_EQ(CG_DrawVKRCompassText("line one\nline two", 100, 15), 130);
}

} // namespace
} // namespace hudtest
