// Name tags over team-mates and the names under the crosshair, over a box world: the view
// looks along +x from the origin, team-mates and walls are packed boxes of the snapshot.
#include <cmath>
#include <cstring>

#include "bg_items.h"
#include "cg_draw2d.h"
#include "hud_host.h"

namespace hudtest
{
namespace
{

// SetUp gives this path its bounds and placePlayer registers the same path, so every head handle
// leads to the same box.
const char* const kHeadModel = "models/players/hud_test_head.md3";

// a packed box: half width, depth below and height above the origin
int packedBox(int halfWidth, int below, int above)
{
    // The fields are joined with OR, so each has to fit its own byte: a larger value would spill
    // into the next field. The player's (15, 24, 48) packs to 0x50180F, with 48 stored as 80. The
    // wall's 200 above becomes 232, still below 256.
    return halfWidth | (below << 8) | ((above + 32) << 16);
}

// Builds the world by hand in the client's global state: SetUp resets it, the place methods fill
// an entity and list it in the snapshot, and tagsAt plays one frame and reads the result back from
// the recorded draw calls.
class NameTagTest : public HudTest
{
  protected:
    void SetUp() override
    {
        HudTest::SetUp();
        // The box is uneven in height: its centre lies 1 above the head origin and its top 8
        // above. An anchor taken from the origin or the centre would therefore miss the expected
        // height.
        const float mins[3] = {-6, -6, -6}, maxs[3] = {6, 6, 8};
        host.setModelBounds(kHeadModel, mins, maxs);
        // cg_entities is global, so a tag state or anchor left by one test would reach the next.
        // The wall has its own slot after the clients and needs its own clearing.
        std::memset(cg_entities, 0, sizeof(centity_t) * MAX_CLIENTS);
        std::memset(&cg_entities[kWall], 0, sizeof(centity_t));
        setSnapshot(PM_NORMAL);
        cg.snap->ps.persistant[PERS_TEAM] = TEAM_AXIS;
        cg.snap->ps.stats[STAT_HEALTH] = 100;
        // The viewer is client 0 on the axis side, which makes TEAM_AXIS players his mates and
        // TEAM_ALLIES players enemies throughout these tests.
        cg.clientNum = 0;
        cgs.clientinfo[0].infoValid = ktrue;
        cgs.clientinfo[0].team = TEAM_AXIS;
        AxisClear(cg.refdef.viewaxis);
        VectorClear(cg.refdef.vieworg);
        // A tangent of 1 puts the left and right screen edges 45 degrees from the view axis.
        cg.vkrNameTanHalfFov = 1.0f;
        cg.refdef_current = &cg.refdef;
        setCvar("cg_drawCrosshairNames", "1");
        // trap_Cvar_Update copies a cvar's current value into the struct the client code reads.
        trap_Cvar_Update(&cg_drawCrosshairNames);
        trap_Cvar_Update(&cg_drawTeamNames);
        trap_Cvar_Update(&cg_drawCrosshair);
    }

    // a player of the given side standing with his feet 64 units under `at`
    void placePlayer(int client, int team, const vec3_t at, const char* name)
    {
        clientInfo_t* ci = &cgs.clientinfo[client];
        ci->infoValid = ktrue;
        ci->team = team;
        K_strncpyz(ci->name, name, sizeof(ci->name));
        centity_t* cent = &cg_entities[client];
        cent->currentValid = ktrue;
        // The visibility flag and the head entity are filled in directly, so the tag code finds
        // what it needs without a scene being drawn first.
        cent->vkrVisible = 1;
        cent->currentState.number = client;
        cent->currentState.eType = ET_PLAYER;
        // Both states carry the box, so clipping meets the same solid whichever of them it reads.
        cent->currentState.solid = cent->nextState.solid = packedBox(15, 24, 48);
        VectorCopy(at, cent->lerpOrigin);
        refEntity_t* head = &cent->pe.headRefEnt;
        head->hModel = trap_R_RegisterModel(kHeadModel);
        VectorSet(head->origin, at[0], at[1], at[2] + 60);
        AxisClear(head->axis);
        // Comes last because it rebuilds the solid list, which has to see the finished entity.
        addToSnapshot(client);
    }
    // The wall reaches 16 units either side of x and 200 up and down. At x 200 it fills 184 to 216
    // and cuts the line from the origin to a mate at x 400.
    void placeWall(float x)
    {
        centity_t* cent = &cg_entities[kWall];
        cent->currentValid = ktrue;
        cent->currentState.number = kWall;
        cent->currentState.eType = ET_GENERAL;
        cent->currentState.solid = cent->nextState.solid = packedBox(16, 200, 200);
        VectorSet(cent->lerpOrigin, x, 0, 0);
        addToSnapshot(kWall);
    }
    // Drops the last snapshot entry, so the wall must be the entity added most recently. The
    // entity keeps its fields; rebuilding the solid list is what takes it out of the traces.
    void removeWall()
    {
        cg.snap->numEntities--;
        CG_BuildSolidList();
    }
    // Appends without looking for duplicates: placing the same client twice lists him twice.
    void addToSnapshot(int number)
    {
        cg.snap->entities[cg.snap->numEntities++].number = number;
        CG_BuildSolidList();
    }
    // the alpha of the colour the first glyph was drawn in, -1 when nothing was drawn
    float tagAlpha()
    {
        // Starts opaque, so a glyph drawn before any colour was set would count as alpha 1.
        float alpha = 1;
        for (const HostRenderCall& c : drawing())
        {
            if (c.op == HOST_RENDER_SET_COLOR)
                alpha = c.v[3];
            else if (c.op == HOST_RENDER_STRETCH_PIC)
                return alpha;
        }
        return -1;
    }
    // Plays one frame at the given time. Tag states and anchors stay in cg_entities between calls,
    // so a series of calls with rising times behaves like consecutive frames.
    float tagsAt(int time)
    {
        cg.time = time;
        clearDrawing();
        CG_DrawTeamNameTags();
        return tagAlpha();
    }

    static const int kWall = 100;
};

// With the player at z -40 the head origin is at z 20, since placePlayer adds 60. The 0.5 is the
// tag colour's own alpha, with no fade applied at this distance.
TEST_F(NameTagTest, MateInSightIsTaggedAtTheTopOfHisHead)
{
    const vec3_t at = {400, 0, -40};
    placePlayer(1, TEAM_AXIS, at, "Mate");
    EXPECT_FLOAT_EQ(tagsAt(50000), 0.5f);
    EXPECT_EQ(cg_entities[1].vkrTeamNameState, VKR_NAMETAG_SHOWN);
    // head centre at z 20 + 1, top of the head 8 above the head origin, plus 6
    EXPECT_FLOAT_EQ(cg_entities[1].vkrTeamNameAnchor[0], 400);
    EXPECT_FLOAT_EQ(cg_entities[1].vkrTeamNameAnchor[2], 34);
}

// The fade counts from the first frame in which the mate is hidden, 50100, and not from 50000 when
// he was last seen. At 50350 half of the 500 ms is left, at 50599 one part in 500, and at 50600
// the tag is gone.
TEST_F(NameTagTest, MateBehindAWallKeepsHisTagFadingFor500ms)
{
    const vec3_t at = {400, 0, -40};
    placePlayer(1, TEAM_AXIS, at, "Mate");
    tagsAt(50000);
    placeWall(200);
    struct Step
    {
        int time;
        float alpha; // the tag colour's 0.5 times the fade left
        int state;
    } steps[] = {{50100, 0.5f, VKR_NAMETAG_FADING},
                 {50350, 0.5f * 0.5f, VKR_NAMETAG_FADING},
                 {50599, 0.5f * 0.002f, VKR_NAMETAG_FADING},
                 {50600, -1, VKR_NAMETAG_HIDDEN}};
    for (const Step& s : steps)
    {
        EXPECT_NEAR(tagsAt(s.time), s.alpha, 1e-5) << s.time;
        EXPECT_EQ(cg_entities[1].vkrTeamNameState, s.state) << s.time;
    }
    // The anchor keeps the last height even after the tag is hidden, and a mate who comes back
    // into sight is at full alpha at once, with no fade in.
    EXPECT_FLOAT_EQ(cg_entities[1].vkrTeamNameAnchor[2], 34);
    removeWall();
    EXPECT_FLOAT_EQ(tagsAt(50700), 0.5f);
}

// Each player fails a single condition: the mate has the right side but stands behind the viewer,
// the enemy stands where a mate would be tagged.
TEST_F(NameTagTest, MateOutOfViewOrOfAnotherSideGetsNoTag)
{
    const vec3_t behind = {-400, 0, -40};
    placePlayer(1, TEAM_AXIS, behind, "Behind");
    const vec3_t ahead = {400, 0, -40};
    placePlayer(2, TEAM_ALLIES, ahead, "Enemy");
    EXPECT_FLOAT_EQ(tagsAt(50000), -1);
    EXPECT_EQ(cg_entities[1].vkrTeamNameState, VKR_NAMETAG_HIDDEN);
    EXPECT_EQ(cg_entities[2].vkrTeamNameState, VKR_NAMETAG_HIDDEN);
}

// The scoreboard skips the fade: 100 ms after the mate was seen his tag is already hidden, where a
// wall would have left it fading.
TEST_F(NameTagTest, ScoreboardClearsEveryTag)
{
    const vec3_t at = {400, 0, -40};
    placePlayer(1, TEAM_AXIS, at, "Mate");
    tagsAt(50000);
    cgInput.showScores = ktrue;
    EXPECT_FLOAT_EQ(tagsAt(50100), -1);
    EXPECT_EQ(cg_entities[1].vkrTeamNameState, VKR_NAMETAG_HIDDEN);
}

TEST_F(NameTagTest, PlacementShrinksWithDistanceAndFadesNearTheLimit)
{
    vec3_t axis[3];
    AxisClear(axis);
    const vec3_t origin = {0, 0, 0};
    struct Case
    {
        // The view axis meets the canvas at (426, 240). Sideways and upward offsets both scale by
        // 426, so 45 degrees left lands on x 0 and 45 degrees up on y 240 - 426 = -186, off the
        // screen but still placed. At 4000 units the alpha is (4096 - 4000) / 512.
        float x, y, z;
        bool shown;
        float scale, alpha, screenX, screenY;
    } cases[] = {
        {200, 0, 0, true, 0.2f, 1, 426, 240}, // closer than 384: as at 384
        {384, 0, 0, true, 0.2f, 1, 426, 240},
        {1536, 0, 0, true, 0.1f, 1, 426, 240}, // 0.2 sqrt(1/4)
        {4000, 0, 0, true, 0.2f * std::sqrt(384.0f / 4000), 96.0f / 512, 426, 240},
        {4097, 0, 0, false, 0, 0, 0, 0},         // too far
        {100, 100, 0, true, 0.2f, 1, 0, 240},    // 45 degrees left: forward 0.707
        {100, 0, 100, true, 0.2f, 1, 426, -186}, // 45 degrees up
        {100, 200, 0, false, 0, 0, 0, 0},        // forward below 0.5
    };
    for (const Case& c : cases)
    {
        vkr_nameTagPlacement_t place;
        const vec3_t point = {c.x, c.y, c.z};
        // An assert, because the fields of place are read below when the point is shown.
        ASSERT_EQ(VKR_NameTagPlace(origin, axis, 1.0f, point, &place) != 0, c.shown) << c.x;
        if (!c.shown)
            continue;
        EXPECT_NEAR(place.scale, c.scale, 1e-5) << c.x;
        EXPECT_NEAR(place.alpha, c.alpha, 1e-5) << c.x;
        EXPECT_NEAR(place.x, c.screenX, 1e-3) << c.x;
        EXPECT_NEAR(place.y, c.screenY, 1e-3) << c.x;
    }
    vkr_nameTagPlacement_t place;
    const vec3_t ahead = {400, 0, 0};
    // The point is straight ahead and near, so the zero tangent alone is what refuses the
    // placement.
    EXPECT_FALSE(VKR_NameTagPlace(origin, axis, 0.0f, ahead, &place));
}

// The last name has 40 characters and comes back with 35. The buffer holds 64, so the cut is the
// function's own limit and not the buffer size.
TEST_F(NameTagTest, TagTextDropsColourCodesAndShowsAStrayCaretAsASpace)
{
    struct Case
    {
        const char* name;
        const char* shown;
    } cases[] = {
        {"^1Red^7Man", "RedMan"},
        {"Caret^", "Caret "},
        {"0123456789012345678901234567890123456789", "01234567890123456789012345678901234"}};
    for (const Case& c : cases)
    {
        char text[64];
        VKR_NameTagText(c.name, text, sizeof(text));
        EXPECT_STREQ(text, c.shown) << c.name;
    }
}

// Adds reading the drawn text back and a disguised enemy to the box world, for tests of the name
// under the crosshair.
class CrosshairNameTest : public NameTagTest
{
  protected:
    // the characters painted, read back from the glyph pictures (black shadows left out)
    std::string painted()
    {
        std::string out;
        bool shadow = false;
        for (const HostRenderCall& c : drawing())
        {
            // The flag lasts until the next colour call, so all glyphs drawn in black are skipped
            // and each letter is counted once.
            if (c.op == HOST_RENDER_SET_COLOR)
                shadow = c.v[0] == 0 && c.v[1] == 0 && c.v[2] == 0;
            if (c.op != HOST_RENDER_STRETCH_PIC || shadow)
                continue;
            std::string name = shaderName(c.handle);
            // A font glyph's shader name ends in an underscore and the decimal character code,
            // where atoi stops at the first non-digit. On the bigchars sheet the code comes from
            // the texture corner: s 0.8125 and t 0.25 give column 13, row 4, so 4 * 16 + 13 = 77,
            // an 'M'. The added 0.5 rounds to the nearest cell.
            size_t us = name.rfind('_');
            if (us != std::string::npos && name.find("fonts/") == 0)
                out += (char)std::atoi(name.c_str() + us + 1);
            else if (name.find("bigchars") != std::string::npos) // a cell of the 16 x 16 sheet
                out += (char)((int)(c.v[5] * 16 + 0.5f) * 16 + (int)(c.v[4] * 16 + 0.5f));
        }
        return out;
    }
    // The origin lies on the view line and the box spans z -24 to 48, so the crosshair trace hits
    // it. The rank is stored unchecked, which lets a test pass one outside the table.
    void enemyInDisguise(float distance, int rank)
    {
        const vec3_t at = {distance, 0, 0};
        placePlayer(2, TEAM_ALLIES, at, "Spy");
        cgs.clientinfo[2].disguiseRank = rank;
        K_strncpyz(cgs.clientinfo[2].disguiseName, "Friend",
                   sizeof(cgs.clientinfo[2].disguiseName));
        cg_entities[2].currentState.powerups = 1 << PW_OPS_DISGUISED;
    }
};

TEST_F(CrosshairNameTest, TeamMateUnderTheCrosshairIsNamed)
{
    const vec3_t at = {300, 0, 0};
    placePlayer(1, TEAM_AXIS, at, "Mate");
    cg.time = 50000;
    CG_DrawCrosshairNames();
    EXPECT_EQ(cg.crosshairClientNum, 1);
    EXPECT_EQ(cg.identifyClientRequest, 1);
    EXPECT_FALSE(cg.crosshairNotLookingAtClient);
    EXPECT_NE(painted().find("Mate"), std::string::npos);
}

// The wait has to exceed 1500 ms, so 51500 still shows no name and 51501 does. It counts from the
// first frame on the target, and the later frames must leave that start time alone.
TEST_F(CrosshairNameTest, EnemyInDisguiseIsNamedOnlyAfterOneAndAHalfSeconds)
{
    enemyInDisguise(600, 1);
    struct Step
    {
        int time;
        bool named;
    } steps[] = {{50000, false}, {51500, false}, {51501, true}};
    for (const Step& s : steps)
    {
        cg.time = s.time;
        clearDrawing();
        CG_DrawCrosshairNames();
        EXPECT_EQ(painted().find("Enemy: Spy") != std::string::npos, s.named) << s.time;
    }
    EXPECT_EQ(cg.vkrCrosshairTargetTime, 50000);
}

// the rank comes from the server's player string: one outside the table names no rank
TEST_F(CrosshairNameTest, DisguiseRankOutsideTheTableDrawsTheLineWithoutARank)
{
    // One below the table, the first index past its end, and one far beyond it.
    for (int rank : {-1, NUM_RANKS, 1000000})
    {
        enemyInDisguise(600, rank);
        cg.time = 50000;
        clearDrawing();
        CG_DrawCrosshairNames();
        EXPECT_NE(painted().find("Friend"), std::string::npos) << rank;
    }
}

// The same disguise at 600 units does draw the line in the test above, so the distance makes the
// difference here.
TEST_F(CrosshairNameTest, DisguiseLineNeedsMoreThan512Units)
{
    enemyInDisguise(400, 1);
    cg.time = 50000;
    CG_DrawCrosshairNames();
    EXPECT_EQ(painted().find("Friend"), std::string::npos);
}

TEST_F(CrosshairNameTest, DisguisedTeamMateUnderTheCrosshairMustNotBeShot)
{
    const vec3_t at = {300, 0, 0};
    placePlayer(1, TEAM_AXIS, at, "Mate");
    cg_entities[1].currentState.powerups = 1 << PW_OPS_DISGUISED;
    cg.time = 50000;
    CG_DrawCrosshairNames();
    EXPECT_TRUE(cg.crosshairClientNoShoot);
    // The names pass has to run first, as it sets the no-shoot flag the icon depends on. Its own
    // pictures are cleared so that they stay out of the icon count.
    clearDrawing();
    CG_DrawNoShootIcon();
    int icons = 0;
    for (const HostRenderCall& c : drawing())
        if (c.op == HOST_RENDER_STRETCH_PIC && shaderName(c.handle) == "gfx/2d/friendlycross.tga")
            icons++;
    EXPECT_EQ(icons, 1);
}

// No entity is placed, so the hint can come from the player state alone. Icon and value are
// copied, and the time is stamped with the current frame.
TEST_F(CrosshairNameTest, ServerHintIsTakenAsTheCursorHint)
{
    cg.time = 50000;
    cg.snap->ps.serverCursorHint = HINT_PLYR_FRIEND;
    cg.snap->ps.serverCursorHintVal = 7;
    CG_CheckForCursorHints();
    EXPECT_EQ(cg.cursorHintIcon, HINT_PLYR_FRIEND);
    EXPECT_EQ(cg.cursorHintValue, 7);
    EXPECT_EQ(cg.cursorHintFade, 500);
    EXPECT_EQ(cg.cursorHintTime, 50000);
}

} // namespace
} // namespace hudtest
