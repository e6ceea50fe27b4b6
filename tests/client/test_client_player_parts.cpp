// Player rendering with the module linked into the test: the shadow marks under a player
// (the effect library's tag lookup and the mark projection are seen through wrapped calls),
// redraws for the scope picture and multiview, a tank rider's place, the weapon tag query
// and the bleed points.
#include "client_fixture.h"

#include <array>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "bg_characters.h"
#include "bg_gear.h"
#include "cg_players.h"

namespace
{

// the tag places the wrapped lookup answers, relative to the body, by occurrence
struct partTag
{
    const char* name;
    std::vector<std::array<float, 3>> places;
};
std::vector<partTag> g_partTags;

struct recordedMark
{
    int shader;
    float origin[3], dir[3];
    float orientation, rgba[4];
    int alphaFade;
    float radius;
    int temporary, duration;
};
std::vector<recordedMark> g_marks;

} // namespace

extern "C" int __wrap__Z18CG_GetOriginForTagP9centity_sP11refEntity_tPKciPfPA3_f(
    centity_t* cent, refEntity_t* parent, const char* tagName, int startIndex, vec3_t org,
    vec3_t axis[3])
{
    (void)cent;
    for (const partTag& tag : g_partTags)
    {
        if (std::strcmp(tag.name, tagName) || startIndex < 0 ||
            startIndex >= (int)tag.places.size())
            continue;
        const std::array<float, 3>& p = tag.places[(size_t)startIndex];
        VectorCopy(parent->origin, org);
        for (int i = 0; i < 3; i++)
            VectorMA(org, p[(size_t)i], parent->axis[i], org);
        if (axis)
            std::memcpy(axis, parent->axis, sizeof(vec3_t) * 3);
        return startIndex;
    }
    return -1;
}

extern "C" void __wrap__Z18CG_ZenraImpactMarkiPKfS0_fffffifii(qhandle_t shader, const vec3_t origin,
                                                              const vec3_t dir, float orientation,
                                                              float red, float green, float blue,
                                                              float alpha, kboolean alphaFade,
                                                              float radius, kboolean temporary,
                                                              int duration)
{
    recordedMark m;
    m.shader = shader;
    VectorCopy(origin, m.origin);
    VectorCopy(dir, m.dir);
    m.orientation = orientation;
    m.rgba[0] = red;
    m.rgba[1] = green;
    m.rgba[2] = blue;
    m.rgba[3] = alpha;
    m.alphaFade = alphaFade;
    m.radius = radius;
    m.temporary = temporary;
    m.duration = duration;
    g_marks.push_back(m);
}

namespace clienttest
{
namespace
{

const int kPartsMate = 1; // client and entity number of the other player
const char* const kPartsMesh = "models/players/temperate/axis/soldier/body.mdm";

class PlayerPartsTest : public ClientHostTest
{
  protected:
    void SetUp() override
    {
        ClientHostTest::SetUp();
        g_partTags.clear();
        g_marks.clear();
        setGameState();
        host.setConfigstring(689 + kPartsMate, "\\n\\Bob\\t\\1\\c\\0");
        ASSERT_TRUE(startClient()) << host.errorText();
        mate.number = kPartsMate;
        mate.eType = ET_PLAYER;
        mate.clientNum = kPartsMate;
        mate.pos.trType = TR_INTERPOLATE;
        VectorSet(mate.pos.trBase, -400, 0, 24); // standing on the yard, the ground at 0
        snapEntities.push_back(mate);
    }

    void TearDown() override
    {
        ClientHostTest::TearDown();
        g_partTags.clear();
    }

    void show(const entityState_t& state, int snapshots = 2)
    {
        snapEntities[0] = state;
        for (int i = 0; i < kSnapshotEvery * snapshots; i++)
            ASSERT_TRUE(walkFrame(0)) << host.errorText();
    }

    // the marks of the last frame only
    std::vector<recordedMark> frameMarks()
    {
        g_marks.clear();
        EXPECT_TRUE(walkFrame(0)) << host.errorText();
        return g_marks;
    }

    int bodies()
    {
        int n = 0;
        for (const refEntity_t& re : host.sceneEntities())
            n += re.entityNum == kPartsMate && re.hModel &&
                 host.renderer().modelName(re.hModel) == kPartsMesh;
        return n;
    }

    entityState_t mate = {};
};

TEST_F(PlayerPartsTest, ShadowMarksFadeAsTheirTagRisesAboveTheGround)
{
    // the ground plane is one unit over where the host's trace stops, an eighth of a unit
    // over the floor; marks fade from six units above the plane
    const float plane = 1.125f;
    g_partTags = {
        {"tag_footleft", {{0, 6, -22}}},          // 2 over the floor: full strength
        {"tag_footright", {{0, -6, -16}}},        // 8 over: 1 - (8 - 7.125) / 4
        {"tag_torso", {{0, 0, 12}, {4, 0, 110}}}, // 36 over, and a second too high to show
    };
    show(mate);
    std::vector<recordedMark> marks = frameMarks();
    ASSERT_EQ(marks.size(), 3u);
    struct Want
    {
        const char* shader;
        float x, y, alpha, radius;
    } want[] = {
        {"markShadowFoot", -400, 6, 1.0f, 10},
        {"markShadowFoot", -400, -6, 0.78125f, 10},
        {"markShadowTorso", -400, 0, 0.69921875f, 18}, // 1 - (36 - 7.125) / 96, under 0.8
    };
    for (size_t i = 0; i < 3; i++)
    {
        const recordedMark& m = marks[i];
        EXPECT_EQ(host.renderer().shaderName(m.shader), want[i].shader) << i;
        EXPECT_NEAR(m.origin[0], want[i].x, 0.01f) << i;
        EXPECT_NEAR(m.origin[1], want[i].y, 0.01f) << i;
        EXPECT_NEAR(m.origin[2], plane, 0.001f) << i;
        EXPECT_NEAR(m.dir[2], 1, 1e-4f) << i;
        EXPECT_NEAR(m.orientation, 0, 1e-3f) << i;
        for (int c = 0; c < 4; c++)
            EXPECT_NEAR(m.rgba[c], want[i].alpha, 1e-4f) << i;
        EXPECT_FLOAT_EQ(m.radius, want[i].radius) << i;
        EXPECT_TRUE(m.temporary) << i;
        EXPECT_FALSE(m.alphaFade) << i;
        EXPECT_EQ(m.duration, -1) << i;
    }

    // the torso held low is capped at its own strength
    g_partTags[2].places = {{0, 0, -20}};
    marks = frameMarks();
    ASSERT_EQ(marks.size(), 3u);
    EXPECT_NEAR(marks[2].rgba[3], 0.8f, 1e-4f);
}

// the body a client's entity is drawn with: a corpse keeps the team and class it was
// recorded with, a disguised covert operative wears the class he disguised as
TEST_F(PlayerPartsTest, CorpsesAndDisguisedPlayersWearTheCharacterTheirEntitySays)
{
    struct Case
    {
        const char* what;
        int eType, modelindex, onFireStart, onFireEnd, powerups;
        const char* mesh;
    } cases[] = {
        {"the player himself", ET_PLAYER, 0, 0, 0, 0, kPartsMesh},
        {"allied medic's corpse", ET_CORPSE, 2, -1, 1, 0,
         "models/players/temperate/allied/medic/body.mdm"},
        {"allied engineer's corpse, team past 3", ET_CORPSE, 6, -1, 2, 0,
         "models/players/temperate/allied/engineer/body.mdm"},
        {"disguised as field ops", ET_PLAYER, 0, 0, 0, (1 << 8) | (3 << 9),
         "models/players/temperate/allied/fieldops/body.mdm"},
    };
    for (const Case& c : cases)
    {
        entityState_t state = mate;
        state.eType = c.eType;
        state.modelindex = c.modelindex;
        state.onFireStart = c.onFireStart;
        state.onFireEnd = c.onFireEnd;
        state.powerups = c.powerups;
        show(state);
        std::vector<std::string> meshes;
        for (const refEntity_t& re : host.sceneEntities())
        {
            std::string name = re.hModel ? host.renderer().modelName(re.hModel) : "";
            if (re.entityNum == kPartsMate && name.find("/body.mdm") != std::string::npos)
                meshes.push_back(name);
        }
        ASSERT_FALSE(meshes.empty()) << c.what;
        EXPECT_EQ(meshes[0], c.mesh) << c.what;
    }
}

TEST_F(PlayerPartsTest, PlayerStateCharacterIsThatOfItsTeamAndClassOrOfItsDisguise)
{
    clientInfo_t* ci = &cgs.clientinfo[kPartsMate];
    const clientInfo_t saved = *ci;
    ci->team = TEAM_AXIS;
    ci->cls = 2;
    ci->character = BG_GetCharacter(TEAM_ALLIES, 4); // a character of its own, not asked for
    playerState_t state;
    std::memset(&state, 0, sizeof(state));
    state.clientNum = kPartsMate;
    EXPECT_EQ(CG_CharacterForPlayerstate(&state), BG_GetCharacter(TEAM_AXIS, 2));
    state.powerups[PW_OPS_DISGUISED] = 1;
    state.powerups[PW_OPS_CLASS_1] = 1;
    state.powerups[PW_OPS_CLASS_2] = 1; // class 3
    EXPECT_EQ(CG_CharacterForPlayerstate(&state), BG_GetCharacter(TEAM_ALLIES, 3));
    *ci = saved;
}

// prediction moves the local player with his character, so its animation script picks the
// legs' animation as the server's movement does
TEST_F(PlayerPartsTest, SkinComesFromTheGearFolderThenTheCharactersFolder)
{
    const char* file = "characters/temperate/axis/medic.char";
    bg_characterDef_t def;
    std::memset(&def, 0, sizeof(def));
    ASSERT_TRUE(BG_ParseCharacterFile(file, &def));
    auto skinIn = [&](const std::string& folder)
    { return "models/players/" + folder + "/" + def.skinRoot + "_" + def.skin; };
    struct Case
    {
        const char* gearFolder;
        bool gearSkinMissing;
        std::string base;
    } cases[] = {
        {"desert", false, skinIn("desert")},
        {"desert", true, skinIn(def.skinGroup)},
        {"", false, skinIn(def.skinGroup)},
    };
    char saved[64];
    K_strncpyz(saved, gearDef.playerSkinGroup, sizeof(saved));
    for (const Case& c : cases)
    {
        K_strncpyz(gearDef.playerSkinGroup, c.gearFolder, sizeof(gearDef.playerSkinGroup));
        if (c.gearSkinMissing)
            host.renderer().markMissing(skinIn(c.gearFolder) + ".skin");
        static bg_character_t character;
        std::memset(&character, 0, sizeof(character));
        EXPECT_TRUE(CG_RegisterCharacter(file, &character));
        EXPECT_EQ(host.renderer().skinName(character.skin), c.base + ".skin") << c.gearFolder;
        // the damage skins are looked up on the base that was found
        EXPECT_EQ(host.renderer().skinName(character.bodyDamageSkins[3]), c.base + "_p11.skin")
            << c.gearFolder;
    }
    K_strncpyz(gearDef.playerSkinGroup, saved, sizeof(gearDef.playerSkinGroup));
}

TEST_F(PlayerPartsTest, PredictionAnimatesTheLegsWithTheCharactersScript)
{
    spawnPlayer();
    for (int i = 0; i < kSnapshotEvery * 10; i++)
        ASSERT_TRUE(walkFrame(127)) << host.errorText();
    EXPECT_NE(cg.predictedPlayerState.legsAnim & ~ANIM_TOGGLEBIT, 0);
}

TEST_F(PlayerPartsTest, NoShadowMarksForTheDeadOrWithShadowsOfTheSecondKind)
{
    g_partTags = {{"tag_torso", {{0, 0, 12}}}};
    show(mate);
    EXPECT_EQ(frameMarks().size(), 1u);
    host.cvars().set("cg_shadows", "2", HOST_SET_MODULE);
    show(mate);
    EXPECT_TRUE(frameMarks().empty());
    host.cvars().set("cg_shadows", "1", HOST_SET_MODULE);
    entityState_t dead = mate;
    dead.eFlags = 0x1;
    show(dead);
    EXPECT_TRUE(frameMarks().empty());
    // in the air, beyond the 64-unit reach of the ground test
    entityState_t high = mate;
    high.pos.trBase[2] = 200;
    show(high);
    EXPECT_TRUE(frameMarks().empty());
}

TEST_F(PlayerPartsTest, ScopePictureAndMultiviewDrawThePlayerAgainInTheSameFrame)
{
    show(mate);
    ASSERT_EQ(bodies(), 1);
    // a second pass of the same frame draws nothing again
    CG_AddPacketEntities();
    EXPECT_EQ(bodies(), 1);
    cg.vkrPortalScopeRendering = ktrue;
    CG_AddPacketEntities();
    cg.vkrPortalScopeRendering = kfalse;
    EXPECT_EQ(bodies(), 2);
    cg.mvTotalClients = 2;
    CG_AddPacketEntities();
    cg.mvTotalClients = 0;
    EXPECT_EQ(bodies(), 3);
}

TEST_F(PlayerPartsTest, TankRiderStandsOnTheTanksTagOrWhereItIsWithoutATank)
{
    show(mate);
    centity_t* rider = &cg_entities[kPartsMate];
    VectorSet(cg_entities[9].mountedMG42Player.origin, 100, 200, 300);
    rider->currentState.eFlags |= 0x8000;
    struct Case
    {
        int tank;
        float x;
    } cases[] = {{9, 100}, {-1, -400}, {5000, -400}, {1 << 30, -400}};
    for (const Case& c : cases)
    {
        rider->tagParent = c.tank;
        rider->vkrVisible = 1;
        rider->vkrVisibilityUntil = cg.time + 1000;
        size_t before = host.sceneEntities().size();
        CG_Player(rider);
        ASSERT_GT(host.sceneEntities().size(), before) << c.tank;
        const refEntity_t& body = host.sceneEntities()[before];
        EXPECT_NEAR(body.origin[0], c.x, 0.01f) << c.tank;
    }
}

TEST_F(PlayerPartsTest, WeaponTagIsAnsweredOnlyForAWeaponDrawnInTheLastTwoFrames)
{
    show(mate);
    centity_t* cent = &cg_entities[kPartsMate];
    std::memset(&cent->pe.gunRefEnt, 0, sizeof(cent->pe.gunRefEnt));
    VectorSet(cent->pe.gunRefEnt.origin, 10, 20, 30);
    AxisClear(cent->pe.gunRefEnt.axis);
    orientation_t where;
    for (int age = 0; age <= 2; age++)
    {
        cent->pe.gunRefEntFrame = cg.clientFrame - age;
        kboolean found = CG_GetWeaponTag(kPartsMate, "tag_flash", &where);
        EXPECT_EQ(found, age <= 1 ? ktrue : kfalse) << age;
        if (found)
        {
            // the host's flash tag is 24 ahead and 2 up of the weapon
            EXPECT_NEAR(where.origin[0], 34, 0.01f);
            EXPECT_NEAR(where.origin[2], 32, 0.01f);
        }
    }
    cent->pe.gunRefEntFrame = cg.clientFrame;
    EXPECT_FALSE(CG_GetWeaponTag(kPartsMate, "tag_nothing", &where));
    EXPECT_FALSE(CG_GetWeaponTag(64, "tag_flash", &where));
    EXPECT_FALSE(CG_GetWeaponTag(-5, "tag_flash", &where));
}

TEST_F(PlayerPartsTest, BleedPointsAreTheHeadTagAndTheBodyOrigin)
{
    show(mate);
    vec3_t head = {7, 7, 7}, body = {7, 7, 7};
    CG_GetBleedOrigin(head, body, kPartsMate);
    EXPECT_NEAR(body[0], -400, 0.01f);
    EXPECT_NEAR(body[2], 24, 0.01f);
    EXPECT_NEAR(head[0], -400, 0.01f);
    EXPECT_NEAR(head[2], 24 + 52, 0.01f);
    // the entity is left as it was found
    EXPECT_NEAR(cg_entities[kPartsMate].lerpOrigin[0], -400, 0.01f);

    // an entity without valid client information, or outside the table: outputs untouched
    const int bad[] = {3, -1, 1024, 1 << 30};
    for (int number : bad)
    {
        vec3_t h = {7, 7, 7}, b = {7, 7, 7};
        CG_GetBleedOrigin(h, b, number);
        EXPECT_FLOAT_EQ(h[0], 7) << number;
        EXPECT_FLOAT_EQ(b[2], 7) << number;
    }
}

} // namespace
} // namespace clienttest

namespace clienttest
{
namespace
{

// the head look: 0.7 of the entity's angles, moved towards the next snapshot's by the
// frame's fraction between the two (legs and torso held straight by the mounted and prone
// flags, so the head's own turn is what is left: torso pitch -3, yaws 0)
TEST_F(PlayerPartsTest, TheHeadLookMovesBetweenSnapshots)
{
    mate.angles[YAW] = 10;
    show(mate);
    mate.angles[YAW] = 50;
    snapEntities[0] = mate;
    centity_t* cent = &cg_entities[kPartsMate];
    bool between = false;
    for (int i = 0; i < kSnapshotEvery * 4 && !between; i++)
    {
        ASSERT_TRUE(walkFrame(0)) << host.errorText();
        between = cent->interpolate && cg.nextSnap && cent->currentState.angles[YAW] == 10 &&
                  cent->nextState.angles[YAW] == 50 && cg.frameInterpolation > 0 &&
                  cg.frameInterpolation < 1;
    }
    ASSERT_TRUE(between);
    cent->currentState.eFlags = 0x8000 | 0x80000;
    VectorClear(cent->lerpAngles);
    const float f = cg.frameInterpolation;
    struct Case
    {
        bool interpolate;
        float yaw; // the head's turn against the torso
    } cases[] = {{true, 0.7f * (10 + 40 * f)}, {false, 0.7f * 10}};
    for (const Case& c : cases)
    {
        cent->interpolate = c.interpolate ? ktrue : kfalse;
        vec3_t legs[3], torso[3], head[3];
        CG_PlayerAngles(cent, legs, torso, head);
        const float p = 3 * (float)M_PI / 180, y = c.yaw * (float)M_PI / 180;
        EXPECT_NEAR(head[0][0], std::cos(p) * std::cos(y), 1e-4f) << c.interpolate << " " << f;
        EXPECT_NEAR(head[0][1], std::cos(p) * std::sin(y), 1e-4f) << c.interpolate << " " << f;
        EXPECT_NEAR(head[0][2], -std::sin(p), 1e-4f) << c.interpolate;
    }
}

TEST_F(PlayerPartsTest, SpinningYawsFollowTheClockAndTheSlowOneOvershootsBeforeWrapping)
{
    show(mate);
    const int saved = cg.time;
    struct Case
    {
        int time;
        float fast, normal, slow;
    } cases[] = {
        {40960, 0, 0, 0},
        {40960 + 512, 180, 90, 512 * 360.0f / 4095},
        {40960 + 4094, 4094 % 1024 * 360.0f / 1024, 4094 % 2048 * 360.0f / 2048, 359.912f},
        {40960 + 4095, 1023 * 360.0f / 1024, 2047 * 360.0f / 2048, 360.0f},
    };
    for (const Case& c : cases)
    {
        cg.time = c.time;
        CG_AddPacketEntities();
        EXPECT_NEAR(cg.autoAnglesFast[YAW], c.fast, 1e-3f) << c.time;
        EXPECT_NEAR(cg.autoAngles[YAW], c.normal, 1e-3f) << c.time;
        EXPECT_NEAR(cg.autoAnglesSlow[YAW], c.slow, 1e-3f) << c.time;
        EXPECT_FLOAT_EQ(cg.autoAnglesSlow[PITCH], 0);
        // the axes follow the angles: forward turned by the yaw
        float yaw = c.slow * (float)M_PI / 180.0f;
        EXPECT_NEAR(cg.autoAxisSlow[0][0], std::cos(yaw), 1e-4f) << c.time;
        EXPECT_NEAR(cg.autoAxisSlow[0][1], std::sin(yaw), 1e-4f) << c.time;
    }
    cg.time = saved;
}

} // namespace
} // namespace clienttest

// Radar records: positions for the compass, by team slot and client.
namespace clienttest
{
namespace
{

class RadarTest : public PlayerPartsTest
{
  protected:
    void recipientMode(bool on)
    {
        host.setConfigstring(0, std::string("\\mapname\\kv_depot\\sv_maxclients\\8\\g_gametype"
                                            "\\5\\vkr_scannerRecipientPackets\\") +
                                    (on ? "1" : "0"));
        host.addServerCommand("cs 0");
        show(mate);
    }

    // a record in slot `slot` with three reports
    entityState_t record(int slot, int time, int a, int b, int c)
    {
        entityState_t es = {};
        es.eType = 61;
        es.eFlags = slot;
        es.time = time;
        es.groundEntityNum = a;
        VectorSet(es.origin2, 10, 11, 12);
        es.angles[0] = 45;
        es.otherEntityNum = b;
        VectorSet(es.origin, 20, 21, 22);
        es.angles[1] = 90;
        es.otherEntityNum2 = c;
        VectorSet(es.pos.trBase, 30, 31, 32);
        es.angles[2] = 135;
        return es;
    }

    void feed(const entityState_t& es)
    {
        static centity_t cent;
        std::memset(&cent, 0, sizeof(cent));
        cent.currentState = es;
        CG_RadarRecord(&cent);
    }

    void setClient(int client, int team)
    {
        cgs.clientinfo[client].infoValid = ktrue;
        cgs.clientinfo[client].team = team;
    }
};

TEST_F(RadarTest, TeamTimeoutGrowsOnlyForTeamsOfMoreThanThirty)
{
    recipientMode(true);
    struct Case
    {
        int players;
        int timeout;
    } cases[] = {{2, 750}, {10, 750}, {30, 750}, {31, 800}, {64, 1350}};
    for (const Case& c : cases)
    {
        for (int i = 0; i < MAX_CLIENTS; i++)
            cgs.clientinfo[i].infoValid = kfalse;
        for (int i = 0; i < c.players; i++)
            setClient(i, 1);
        feed(record(0, cg.time, 70, 70, 70));
        EXPECT_EQ(cg.vkrRadarTeamTimeout, c.timeout) << c.players;
    }
}

TEST_F(RadarTest, OwnTeamReportsKeepTheNewestAndOutOfRangeClientsAreIgnored)
{
    recipientMode(true);
    setClient(3, 1);
    setClient(4, 1);
    const int p = cg.time;
    feed(record(0, p, 3, 4, 64));
    EXPECT_FLOAT_EQ(cg.vkrRadarPositions[0][3][0], 10);
    EXPECT_FLOAT_EQ(cg.vkrRadarYaw[0][3], 45);
    EXPECT_EQ(cg.vkrRadarTimes[0][3], p);
    EXPECT_FLOAT_EQ(cg.vkrRadarPositions[0][4][0], 20);
    // an older packet does not overwrite
    feed(record(0, p - 10, 3, -1, 1 << 20));
    EXPECT_FLOAT_EQ(cg.vkrRadarPositions[0][3][0], 10);
    EXPECT_EQ(cg.vkrRadarTimes[0][3], p);
    // a client of another team, or the local client, is dropped at the refresh
    setClient(4, 2);
    feed(record(0, p, 70, 70, 70));
    EXPECT_EQ(cg.vkrRadarTimes[0][4], 0);
    EXPECT_FLOAT_EQ(cg.vkrRadarPositions[0][4][0], 0);
    EXPECT_FLOAT_EQ(cg.vkrRadarYaw[0][4], 90); // the yaw stays
    feed(record(0, p, 0, 70, 70));
    EXPECT_EQ(cg.vkrRadarTimes[0][0], 0);
    // slots past the second are ignored
    feed(record(2, p + 5, 3, 70, 70));
    EXPECT_EQ(cg.vkrRadarTimes[0][3], p);
}

TEST_F(RadarTest, EnemyReportsNeedTheirBitAndAreHeldAhead)
{
    recipientMode(true);
    setClient(5, 2);
    setClient(6, 2);
    entityState_t es = record(1, cg.time, 5, 6, 70);
    es.modelindex = 0x2; // only the second report
    feed(es);
    EXPECT_EQ(cg.vkrRadarTimes[1][5], 0);
    EXPECT_EQ(cg.vkrRadarTimes[1][6], cg.time + 2250);
    EXPECT_FLOAT_EQ(cg.vkrRadarPositions[1][6][1], 21);
    // the viewer joins the other team: everything is forgotten
    cg.snap->ps.persistant[PERS_TEAM] = 2;
    feed(record(1, cg.time, 70, 70, 70));
    EXPECT_EQ(cg.vkrRadarTimes[1][6], 0);
    EXPECT_EQ(cg.vkrRadarViewerTeam, 2);
}

TEST_F(RadarTest, EnemyReportsNearTheEndOfTheIntRangeAreHeldAtItsEnd)
{
    recipientMode(true);
    setClient(6, 2);
    entityState_t es = record(1, INT_MAX - 100, 70, 6, 70);
    es.modelindex = 0x2;
    feed(es);
    EXPECT_EQ(cg.vkrRadarTimes[1][6], INT_MAX);
    EXPECT_FLOAT_EQ(cg.vkrRadarPositions[1][6][1], 21);
    // a later packet of the same moment still replaces it
    es.origin[1] = 25;
    feed(es);
    EXPECT_FLOAT_EQ(cg.vkrRadarPositions[1][6][1], 25);
}

TEST_F(RadarTest, ScannerKeepsFreshPositionsAndFollowsPlayersInTheSnapshot)
{
    recipientMode(false);
    setClient(5, 2);
    feed(record(1, 0, kPartsMate, 5, 0));
    // the local client's own report is dropped; the others are taken at the client's time
    EXPECT_EQ(cg.vkrRadarTimes[1][0], 0);
    EXPECT_EQ(cg.vkrRadarTimes[1][5], cg.time);
    EXPECT_FLOAT_EQ(cg.vkrRadarPositions[1][5][0], 20);
    // a player present in the snapshot is followed to where it is drawn
    EXPECT_FLOAT_EQ(cg.vkrRadarPositions[1][kPartsMate][0], -400);
    EXPECT_EQ(cg.vkrRadarViewerTeam, 1);
    EXPECT_EQ(cg.vkrRadarTeamTimeout, 750);
    // older than 750 ms: cleared by the next record
    cg.vkrRadarTimes[1][5] = cg.time - 751;
    feed(record(0, 0, 70, 70, 70));
    EXPECT_EQ(cg.vkrRadarTimes[1][5], 0);
    EXPECT_FLOAT_EQ(cg.vkrRadarPositions[1][5][0], 0);
}

} // namespace
} // namespace clienttest

extern vmCvar_t cg_animSpeed;

namespace
{

// a torso part stepping a stationary 20-frame loop of 50 ms frames, last stepped at 1000 ms
// on frame 1; the legs carry no animation, so the torso steps on its own
struct AnimationCase
{
    const char* what;
    int time;
    int frame, frameTime;
    float backlerp;
};

TEST(PlayerAnimationTest, APartThatLaggedStepsOneFrameAndCatchesUpWithTheClock)
{
    const AnimationCase cases[] = {
        {"on time", 1000, 2, 1050, 1.0f},
        {"half a frame late", 1025, 2, 1050, 0.5f},
        {"after a 300 ms stall", 1300, 2, 1300, 0.0f},
    };
    animation_t anim;
    std::memset(&anim, 0, sizeof(anim));
    anim.numFrames = 20;
    anim.loopFrames = 20;
    anim.frameLerp = 50;
    const int savedSpeed = cg_animSpeed.integer;
    cg_animSpeed.integer = 1;
    for (const AnimationCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        centity_t cent;
        std::memset(&cent, 0, sizeof(cent));
        cent.pe.animSpeed = 1;
        lerpFrame_t* lf = &cent.pe.torso;
        lf->animation = &anim;
        lf->animationNumber = lf->oldAnimationNumber = 3;
        lf->frame = 1;
        lf->frameTime = 1000;
        lf->oldFrameTime = 950;
        lf->oldFrameSnapshotTime = 1;
        cg.time = c.time;
        CG_RunLerpFrameRate(nullptr, lf, 3, &cent, 0);
        EXPECT_EQ(lf->oldFrame, 1);
        EXPECT_EQ(lf->frame, c.frame);
        EXPECT_EQ(lf->oldFrameTime, 1000);
        EXPECT_EQ(lf->frameTime, c.frameTime);
        EXPECT_NEAR(lf->backlerp, c.backlerp, 1e-5);
    }
    cg_animSpeed.integer = savedSpeed;
    cg.time = 0;
}

// a switch to a stationary animation that should have started 300 ms ago shows its first
// frame at once, not the second one blended
TEST(PlayerAnimationTest, ASwitchWhoseStartHasPassedShowsTheFirstFrame)
{
    animation_t anim;
    std::memset(&anim, 0, sizeof(anim));
    anim.firstFrame = 40;
    anim.numFrames = 20;
    anim.loopFrames = 20;
    anim.frameLerp = 50;
    const int savedSpeed = cg_animSpeed.integer;
    cg_animSpeed.integer = 1;
    centity_t cent;
    std::memset(&cent, 0, sizeof(cent));
    cent.pe.animSpeed = 1;
    lerpFrame_t* lf = &cent.pe.torso;
    lf->animation = &anim;
    lf->animationNumber = 3;
    lf->oldAnimationNumber = 2;
    lf->animationTime = 1000;
    lf->frame = 7;
    lf->frameTime = 1000;
    lf->oldFrameSnapshotTime = 1;
    cg.time = 1300;
    CG_RunLerpFrameRate(nullptr, lf, 3, &cent, 0);
    EXPECT_EQ(lf->frame, 40);
    EXPECT_EQ(lf->oldFrame, 40);
    EXPECT_EQ(lf->frameTime, 1300);
    EXPECT_NEAR(lf->backlerp, 0.0f, 1e-5);
    EXPECT_EQ(lf->oldAnimationNumber, 3);
    cg_animSpeed.integer = savedSpeed;
    cg.time = 0;
}

} // namespace
