// Less common pieces of the entity pass with the module linked in: portal surfaces, camera
// spotlights, traps, props and tripwire bombs.
#include "client_fixture.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "cg_players.h"
#include "cg_weapons.h"

namespace clienttest
{
namespace
{

// Passes single entities of the rarer types to CG_ProcessEntity in a started client and checks
// what comes out: the render entities added to the host's scene and, for spotlights, the camera
// calls the host counted. Most tests clear an entity, set just the fields its type reads, run the
// pass on it and inspect the slice of the scene that call added. The last test feeds entities in
// through snapshots instead and lets whole client frames draw them. The tests write to the
// client's globals cg and cgs directly, so several put the clock or a table entry back at their
// end.
const int kLoadCamera = 113;
// Counts under these numbers are compared before and after a pass, so a test sees how many calls
// that pass made, not the total since the client started.
const int kStartCamera = 114;
const int kGetCameraInfo = 116;

class SpecialEntityTest : public ClientHostTest
{
  protected:
    void SetUp() override
    {
        // The client has to be running before any entity is processed, since the pass reads its cg
        // and cgs state. Two snapshot intervals of frames follow the start.
        ClientHostTest::SetUp();
        setGameState();
        ASSERT_TRUE(startClient()) << host.errorText();
        for (int i = 0; i < kSnapshotEvery * 2; i++)
            ASSERT_TRUE(walkFrame(0)) << host.errorText();
        // Made-up handles, all different, so a test can tell which table and index a drawn model
        // came from: 9003 is game model 3, 8002 is inline model 2. They are written after the
        // start, so nothing the start puts in the tables replaces them.
        cgs.gameModels[3] = 9003;
        cgs.gameModels[4] = 9004;
        cgs.inlineDrawModel[2] = 8002;
    }

    // Returns copies of the entities the call appended, found by the scene's length before it. The
    // iterators are taken after the call, because appending may move the list. An empty result
    // means the entity drew nothing.
    std::vector<refEntity_t> process(centity_t* cent)
    {
        size_t before = host.sceneEntities().size();
        CG_ProcessEntity(cent);
        return std::vector<refEntity_t>(host.sceneEntities().begin() + (long)before,
                                        host.sceneEntities().end());
    }

    // The tests keep their entities static, so the client's own fields, such as overheatTime and
    // refEnt, would carry over from an earlier pass without this clearing. The origin 1, 2, 3 is
    // what later checks of a drawn position expect.
    static void reset(centity_t* cent, int type)
    {
        std::memset(cent, 0, sizeof(*cent));
        cent->currentState.number = 20;
        cent->currentState.eType = type;
        VectorSet(cent->lerpOrigin, 1, 2, 3);
    }

    // a camera name the server sends, as the client receives it
    void sendCameraName(int slot, const std::string& name)
    {
        // The command carries only the index, for slot 2 "cs 823", so the text has to be in the
        // host's store before the client handles it.
        host.setConfigstring(821 + slot, name);
        host.addServerCommand("cs " + std::to_string(821 + slot));
        // One frame more than two snapshot intervals, to let the client take in the command before
        // the caller goes on.
        for (int i = 0; i <= kSnapshotEvery * 2; i++)
            ASSERT_TRUE(walkFrame(0)) << host.errorText();
    }

    void writeCameraFile(const std::string& name)
    {
        // The result is not checked: a folder that already exists is fine, and one that could not
        // be made shows up when the file fails to open.
        mkdir((home + "/cameras").c_str(), 0755);
        FILE* f = std::fopen((home + "/cameras/" + name + ".camera").c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs("camera\n", f);
        std::fclose(f);
    }
};

TEST_F(SpecialEntityTest, PortalSurfaceFacesItsEncodedDirectionWithItsRoll)
{
    static centity_t portal;
    reset(&portal, ET_PORTAL);
    portal.currentState.eventParm = 5;
    portal.currentState.clientNum = 64; // a quarter turn
    portal.currentState.frame = 7;
    VectorSet(portal.currentState.origin2, 40, 50, 60);
    std::vector<refEntity_t> added = process(&portal);
    ASSERT_EQ(added.size(), 1u);
    const refEntity_t& ent = added[0];
    EXPECT_EQ(ent.reType, RT_PORTALSURFACE);
    // The roll is a byte's share of a full turn: 64 × 360 / 256 = 90.
    EXPECT_EQ(ent.skinNum, 90);
    EXPECT_EQ(ent.frame, 7);
    EXPECT_FLOAT_EQ(ent.origin[2], 3);
    EXPECT_FLOAT_EQ(ent.oldorigin[1], 50);
    vec3_t dir, perp, up;
    ByteToDir(5, dir);
    EXPECT_FLOAT_EQ(ent.axis[0][0], dir[0]);
    EXPECT_FLOAT_EQ(ent.axis[0][2], dir[2]);
    // the side axis is the negated perpendicular, the third their cross product
    PerpendicularVector(perp, dir);
    EXPECT_FLOAT_EQ(ent.axis[1][0], -perp[0]);
    EXPECT_FLOAT_EQ(ent.axis[1][1], -perp[1]);
    CrossProduct(ent.axis[0], ent.axis[1], up);
    EXPECT_FLOAT_EQ(ent.axis[2][2], up[2]);
    // Facing and side must stay at right angles; the tolerance covers rounding.
    EXPECT_NEAR(DotProduct(ent.axis[0], ent.axis[1]), 0, 1e-5);

    portal.currentState.clientNum = 128;
    portal.currentState.eventParm = 999; // outside the direction table: no direction
    // The surface is still added, with its roll of 128 × 360 / 256 = 180, but its facing axis is
    // all zero.
    added = process(&portal);
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0].skinNum, 180);
    EXPECT_FLOAT_EQ(added[0].axis[0][0], 0);
    EXPECT_FLOAT_EQ(added[0].axis[0][2], 0);
}

TEST_F(SpecialEntityTest, SpotlightLoadsItsCameraOnceThenRestartsItWhenStopped)
{
    writeCameraFile("search1");
    sendCameraName(2, "search1");
    static centity_t light;
    reset(&light, ET_EF_SPOTLIGHT);
    // Picks the camera name in slot 2, the one sent above.
    light.currentState.density = 2;
    VectorSet(light.currentState.origin2, 1, 2, -500);
    // Cleared so that the path search below finds only loads made by this pass.
    host.clearCallLog();
    const int loads = host.callCount(kLoadCamera), starts = host.callCount(kStartCamera);
    CG_ProcessEntity(&light);
    // overheatTime doubles as the camera's handle: 0 after the reset means not loaded yet, 1 to 63
    // is a loaded camera, and -1 marks one that failed.
    EXPECT_GE(light.overheatTime, 1);
    EXPECT_LT(light.overheatTime, 64);
    EXPECT_EQ(host.callCount(kStartCamera), starts + 1);
    bool loadedPath = false;
    for (const HostCallRecord& call : host.callLog())
        if (call.number == kLoadCamera && call.text == "cameras/search1.camera")
            loadedPath = true;
    EXPECT_TRUE(loadedPath);

    // later frames ask the camera; the host's is not running, so it is started and asked again
    const int slot = light.overheatTime;
    const int asks = host.callCount(kGetCameraInfo);
    CG_ProcessEntity(&light);
    EXPECT_EQ(light.overheatTime, slot);
    // Both totals are measured from before the first pass: one load in all, but one start in each
    // of the two passes.
    EXPECT_EQ(host.callCount(kLoadCamera), loads + 1);
    EXPECT_EQ(host.callCount(kStartCamera), starts + 2);
    EXPECT_EQ(host.callCount(kGetCameraInfo), asks + 2);
}

TEST_F(SpecialEntityTest, SpotlightRefusesCameraNamesThatLeaveTheirFolder)
{
    // The file exists, so a refusal comes from the name or the slot and not from a missing camera.
    writeCameraFile("search1");
    struct Case
    {
        int density;
        const char* name;
    } cases[] = {
        {1, "../cameras/search1"},
        {2, "sub/search1"},
        {3, "/cameras/search1"},
        {4, "search\x01\x1b[2J"},
        {5, ""},
        {9, "search1"},
        {-3, "search1"},
    };
    for (const Case& c : cases)
    {
        // Only slots 0 to 7 hold camera names. 9 and -3 would land on strings 830 and 818, outside
        // those eight, so for them nothing is sent and the slot number alone must be refused.
        if (c.density >= 0 && c.density < 8)
            sendCameraName(c.density, c.name);
        static centity_t light;
        // Each case needs a fresh entity: the -1 left by the case before would stop the pass from
        // trying this camera at all.
        reset(&light, ET_EF_SPOTLIGHT);
        light.currentState.density = c.density;
        VectorSet(light.currentState.origin2, 1, 2, -500);
        const int loads = host.callCount(kLoadCamera);
        // Marks the console's end, so only the message of this pass is examined.
        const size_t printed = host.consoleText().size();
        CG_ProcessEntity(&light);
        EXPECT_EQ(light.overheatTime, -1) << c.name;
        EXPECT_EQ(host.callCount(kLoadCamera), loads) << c.name;
        std::string said = host.consoleText().substr(printed);
        EXPECT_NE(said.find("spotlight camera"), std::string::npos) << said;
        // The refused name may be quoted in the message, but its control characters must not reach
        // the console. The cast keeps bytes above 127 from counting as negative.
        for (char ch : said)
            EXPECT_TRUE(ch == '\n' || (unsigned char)ch >= 32) << c.name;
        // a failed camera is not tried again
        CG_ProcessEntity(&light);
        EXPECT_EQ(host.callCount(kLoadCamera), loads);
    }
}

TEST_F(SpecialEntityTest, SpotlightWithoutLengthDrawsNothing)
{
    static centity_t light;
    reset(&light, ET_EF_SPOTLIGHT);
    // Already marked as failed, so the pass asks no camera and aims the light from origin to
    // origin2.
    light.overheatTime = -1;
    light.currentState.modelindex = 3;
    VectorSet(light.currentState.origin, 100, 200, 300);
    // Both ends are the same point, which leaves the beam no direction.
    VectorSet(light.currentState.origin2, 100, 200, 300);
    EXPECT_TRUE(process(&light).empty());
    // pointing somewhere: the lamp model is drawn along the beam
    VectorSet(light.currentState.origin2, 100, 200, 0);
    std::vector<refEntity_t> added = process(&light);
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0].hModel, 9003);
    // From height 300 down to 0 with the same x and y, the unit direction is 0, 0, -1.
    EXPECT_NEAR(added[0].axis[0][2], -1, 1e-5);
}

TEST_F(SpecialEntityTest, TrapStepsOneFrameEvery66MsFromItsTableRow)
{
    static centity_t trap;
    reset(&trap, ET_TRAP);
    trap.currentState.teamNum = 1;
    trap.currentState.frame = 3; // frames 20 to 230, looping
    trap.currentState.modelindex = 4;
    const int start = cg.time;
    const int expected[] = {20, 21, 22, 23};
    for (int i = 0; i < 4; i++)
    {
        // The times must rise from pass to pass, since the trap carries its animation from one to
        // the next: 0, 66, 132 and 198 ms give frames 20 to 23.
        cg.time = start + 66 * i;
        std::vector<refEntity_t> added = process(&trap);
        ASSERT_EQ(added.size(), 1u);
        EXPECT_EQ(added[0].frame, expected[i]) << i;
        EXPECT_EQ(added[0].hModel, 9004);
        EXPECT_EQ(trap.refEnt.frame, expected[i]);
    }
    // another row: the frames move to its range
    trap.currentState.frame = 6; // frames 470 to 484
    cg.time = start + 66 * 10;
    std::vector<refEntity_t> added = process(&trap);
    ASSERT_EQ(added.size(), 1u);
    // Only the range is checked, 470 up to and including 484, not how far into the new row the
    // trap has come.
    EXPECT_GE(added[0].frame, 470);
    EXPECT_LT(added[0].frame, 485);
    // The clock is shared with the rest of the client, so it goes back to where it was.
    cg.time = start;
}

TEST_F(SpecialEntityTest, TrapOutsideItsTableShowsItsFirstFrame)
{
    static centity_t trap;
    for (int row : {9, 200, -1})
    {
        // Cleared for each row, so every one is met as a trap's first pass, with no frame left
        // from the row before.
        reset(&trap, ET_TRAP);
        trap.currentState.teamNum = 1;
        trap.currentState.frame = row;
        trap.currentState.modelindex = 4;
        std::vector<refEntity_t> added = process(&trap);
        ASSERT_EQ(added.size(), 1u) << row;
        EXPECT_EQ(added[0].frame, 0) << row;
        EXPECT_EQ(added[0].oldframe, 0) << row;
    }
}

TEST_F(SpecialEntityTest, PropInThirdPersonStandsWhereItIsWithAFlippingSkin)
{
    static centity_t prop;
    reset(&prop, ET_PROP);
    // A brush model's index is looked up among the inline models, so modelindex 2 gives 8002 and
    // not a game model.
    prop.currentState.solid = CG_SOLID_BMODEL;
    prop.currentState.modelindex = 2;
    prop.currentState.frame = 4;
    cg.renderingThirdPerson = ktrue;
    const int start = cg.time;
    cg.time = 64 * 300; // an even step of 64 ms
    std::vector<refEntity_t> added = process(&prop);
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0].hModel, 8002);
    EXPECT_EQ(added[0].frame, 4);
    EXPECT_EQ(added[0].oldframe, 4);
    EXPECT_EQ(added[0].skinNum, 0);
    EXPECT_EQ(added[0].renderfx, 0x10);
    EXPECT_FLOAT_EQ(added[0].origin[1], 2);
    // 19274 / 64 truncates to 301, an odd step, so the skin flips; the extra 10 ms show that only
    // whole steps count.
    cg.time = 64 * 301 + 10;
    added = process(&prop);
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0].skinNum, 1);
    cg.time = start;
    cg.renderingThirdPerson = kfalse;
}

TEST_F(SpecialEntityTest, CarriedPropFollowsTheViewWithTheBob)
{
    static centity_t prop;
    reset(&prop, ET_PROP);
    prop.currentState.modelindex = 3;
    prop.currentState.frame = 2;
    prop.currentState.density = 3;
    cg.renderingThirdPerson = kfalse;
    // The view's origin differs from the entity's own 1, 2, 3, so the checks show which of the two
    // the prop is drawn at.
    VectorSet(cg.refdef.vieworg, 11, 22, 33);
    VectorSet(cg.refdefViewAngles, 10, 20, 0);
    cg.xyspeed = 100;
    cg.bobfracsin = 0.5f;
    cg.bobcycle = 1; // odd: the sway goes the other way
    std::vector<refEntity_t> added = process(&prop);
    ASSERT_EQ(added.size(), 1u);
    EXPECT_FLOAT_EQ(added[0].origin[0], 11);
    EXPECT_FLOAT_EQ(added[0].origin[2], 33);
    // The density is added to the frame, 2 + 3 = 5, and the old frame is one behind.
    EXPECT_EQ(added[0].frame, 5);
    EXPECT_EQ(added[0].oldframe, 4);
    EXPECT_EQ(added[0].renderfx, 12 | 0x10);
    // Speed times bob is 100 × 0.5 = 50. Pitch gains 0.005 of it, 0.25, whatever the step; on an
    // odd step yaw loses 0.01 of it, 0.5, and roll 0.005, 0.25.
    EXPECT_FLOAT_EQ(prop.lerpAngles[PITCH], 10.25f);
    EXPECT_FLOAT_EQ(prop.lerpAngles[YAW], 19.5f);
    EXPECT_FLOAT_EQ(prop.lerpAngles[ROLL], -0.25f);

    // a second model replaces the first, at the plain frame, and is kept for children
    prop.currentState.modelindex2 = 4;
    added = process(&prop);
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0].hModel, 9004);
    EXPECT_EQ(added[0].frame, 2);
    EXPECT_EQ(added[0].skinNum, 0);
    EXPECT_EQ(prop.refEnt.hModel, 9004);
}

TEST_F(SpecialEntityTest, TripwireBombDrawsItsMineAndARedLaserToTheFloor)
{
    static centity_t bomb;
    reset(&bomb, ET_BOMB);
    // Hung 40 units above the player's origin, so that the laser has the map's real floor to hit
    // below it.
    VectorSet(bomb.lerpOrigin, ps.origin[0], ps.origin[1], ps.origin[2] + 40);
    VectorSet(bomb.currentState.origin2, 0, 0, -1);
    std::vector<refEntity_t> added = process(&bomb);
    // The order matters to the checks below: the mine is added first, its laser second.
    ASSERT_EQ(added.size(), 2u);
    const refEntity_t& mine = added[0];
    EXPECT_EQ(mine.hModel, cg_weapons[WP_TRIPMINE].missileModel);
    EXPECT_EQ(mine.renderfx & 0x10, 0x10);
    // The mine's first axis follows origin2, here straight down.
    EXPECT_FLOAT_EQ(mine.axis[0][2], -1);
    EXPECT_NEAR(DotProduct(mine.axis[0], mine.axis[1]), 0, 1e-5);
    const refEntity_t& laser = added[1];
    EXPECT_EQ(laser.reType, RT_RAIL_CORE);
    EXPECT_EQ(laser.customShader, cgs.media.railCoreShader);
    EXPECT_EQ(laser.shaderRGBA[0], 255);
    EXPECT_EQ(laser.shaderRGBA[1], 0);
    EXPECT_EQ(laser.shaderRGBA[2], 0);
    EXPECT_EQ(laser.shaderRGBA[3], 255);
    EXPECT_FLOAT_EQ(laser.origin[2], bomb.lerpOrigin[2]);
    // the player stands on the floor: the laser stops there, not 4096 units down
    EXPECT_FLOAT_EQ(laser.oldorigin[0], bomb.lerpOrigin[0]);
    EXPECT_LT(laser.oldorigin[2], bomb.lerpOrigin[2]);
    // The floor's exact height is not assumed, only that it lies less than 40 units below the
    // player's origin.
    EXPECT_GT(laser.oldorigin[2], ps.origin[2] - 40);
}

TEST_F(SpecialEntityTest, SecondBeamRunsBetweenItsTwoMovingPoints)
{
    static centity_t beam;
    reset(&beam, ET_BEAM_2);
    entityState_t& es = beam.currentState;
    // one end moves 100 units a second along x since a second ago, the other stands
    es.pos.trType = TR_LINEAR;
    es.pos.trTime = cg.time - 1000;
    VectorSet(es.pos.trBase, 10, 20, 30);
    VectorSet(es.pos.trDelta, 100, 0, 0);
    es.apos.trType = TR_STATIONARY;
    VectorSet(es.apos.trBase, -5, -6, -7);
    // An index into the game shaders, so 3 must come out as the 4321 set next.
    es.modelindex2 = 3;
    cgs.gameShaders[3] = 4321;
    // The beam's colour as fractions of 255: 0.5 gives 127.5, cut to 127, and 1 gives 255.
    VectorSet(es.angles2, 0.5f, 1, 0);
    std::vector<refEntity_t> added = process(&beam);
    ASSERT_EQ(added.size(), 1u);
    const refEntity_t& ent = added[0];
    EXPECT_EQ(ent.reType, RT_RAIL_CORE);
    // 10 + 100 units a second × 1 s = 110; the other two coordinates do not move.
    EXPECT_FLOAT_EQ(ent.origin[0], 110);
    EXPECT_FLOAT_EQ(ent.origin[2], 30);
    EXPECT_FLOAT_EQ(ent.oldorigin[0], -5);
    EXPECT_FLOAT_EQ(ent.oldorigin[2], -7);
    EXPECT_EQ(ent.frame, 2);
    EXPECT_FLOAT_EQ(ent.radius, 8);
    EXPECT_EQ(ent.customShader, 4321);
    EXPECT_EQ(ent.shaderRGBA[0], 127);
    EXPECT_EQ(ent.shaderRGBA[1], 255);
    EXPECT_EQ(ent.shaderRGBA[2], 0);
    EXPECT_EQ(ent.shaderRGBA[3], 255);
    // a shader number outside the table and an unknown path: no shader, no crash
    es.modelindex2 = 4000;
    es.effect1Time = 77;
    added = process(&beam);
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0].customShader, 0);
    // Takes the made-up shader out of the shared table again.
    cgs.gameShaders[3] = 0;
}

TEST_F(SpecialEntityTest, SnapshotPiecesReachTheSceneThroughThePass)
{
    entityState_t portal = {};
    portal.number = 30;
    portal.eType = ET_PORTAL;
    portal.pos.trType = TR_STATIONARY;
    VectorCopy(ps.origin, portal.pos.trBase);
    portal.clientNum = 192; // three quarters of a turn
    // Copied from the portal, so the bomb has the same fixed position; it needs a number of its
    // own to count as a second entity.
    entityState_t bomb = portal;
    bomb.number = 31;
    bomb.eType = ET_BOMB;
    VectorSet(bomb.origin2, 0, 0, -1);
    snapEntities = {portal, bomb};
    size_t before = host.sceneEntities().size();
    // Three snapshot intervals, so the entities arrive and are then drawn over a number of frames.
    for (int i = 0; i < kSnapshotEvery * 3; i++)
        ASSERT_TRUE(walkFrame(0)) << host.errorText();
    int portals = 0, lasers = 0;
    for (size_t i = before; i < host.sceneEntities().size(); i++)
    {
        const refEntity_t& ent = host.sceneEntities()[i];
        if (ent.reType == RT_PORTALSURFACE)
        {
            portals++;
            // 192 × 360 / 256 = 270.
            EXPECT_EQ(ent.skinNum, 270);
        }
        // Full red without green picks the bomb's laser out of any other rail beams in the scene.
        if (ent.reType == RT_RAIL_CORE && ent.shaderRGBA[0] == 255 && ent.shaderRGBA[1] == 0)
            lasers++;
    }
    // Without this, the comparison below would also hold if neither had been drawn.
    EXPECT_GT(portals, 0);
    EXPECT_EQ(lasers, portals); // both once a frame
    snapEntities.clear();
}

} // namespace
} // namespace clienttest
