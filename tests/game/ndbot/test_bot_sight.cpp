// Bot sight over a scripted entity table: smoke clouds, the visibility test
// with its field of vision, liquid and fog, the host's visibility entries, the
// sniper check, dynamite threats, mounted-gun spots and the landmine count.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "ai_main.h"
#include "g_bot_utils.h"
#include "sight_host.h"

namespace
{

// Two scripts drive these tests. sight holds what the host reports about entities, visible sets
// and the contents of a point; world.hits holds trace results, which are used up in order, one for
// each trace made. A trace with nothing scripted runs clear to its end, so a test without hits has
// an open line of sight.
class BotSight : public WorldTest
{
  protected:
    static constexpr int kTarget = kEnemy;

    void SetUp() override
    {
        // The base goes first, so that the fresh sight table and the switch to SightSyscall come
        // after whatever it sets up.
        WorldTest::SetUp();
        sight = SightHost();
        dllEntry(SightSyscall);
        level.maxclients = 8;
        // This has to lie above the entity numbers placed by hand, the highest being the smoke's
        // 200.
        level.num_entities = 300;
        // the target stands 400 units along +x with a player's box
        SetInfo(kTarget, 400, 0, 0);
    }

    // Fills the host's entity info, which is separate from g_entities. The box runs from -24 to
    // 32, so its middle is 4 above the origin, a height the fog test works with.
    static void SetInfo(int num, float x, float y, float z)
    {
        aas_entityinfo_t& info = sight.info[num];
        info.valid = 1;
        info.number = num;
        VectorSet(info.origin, x, y, z);
        VectorSet(info.mins, -15, -15, -24);
        VectorSet(info.maxs, 15, 15, 32);
    }

    static gentity_t* Smoke(int num, float x, float y, float z, int startedAgo)
    {
        gentity_t* e = AddEntity(num, "smoke_bomb", ET_MISSILE);
        e->s.weapon = 30;
        VectorSet(e->s.pos.trBase, x, y, z - 32); // the cloud sits 32 above its base
        e->s.effect1Time = level.time - startedAgo;
        return e;
    }

    // The viewer sits at the world's origin looking along +x, towards the target. The default of
    // 360 degrees takes the viewing angle out of the result.
    static float Visible(float fov = 360)
    {
        vec3_t eye = {0, 0, 0};
        vec3_t angles = {0, 0, 0};
        return BotEntityVisible(kPlayer, eye, angles, fov, kTarget, nullptr);
    }

    // A trace that reaches its end. It fills a place in the queue where a later trace has to hit
    // something.
    static void Miss(float x) { world.hits.push_back({ENTITYNUM_NONE, x, 1.0f, 0, 0, false}); }
};

TEST_F(BotSight, SmokeCloudHidesByItsAgeAndDistanceFromTheSegment)
{
    // 5 s of smoke: radius 160
    Smoke(200, 500, 0, 0, 5000);
    struct Case
    {
        float offset; // sideways distance of the sight line from the cloud centre
        float fromX, toX;
        bool hidden;
    } cases[] = {
        {150, 0, 1000, true},   {170, 0, 1000, false},
        {0, 480, 530, false},   // shorter than 100 units: never hidden
        {0, 0, 300, false},     // ends 200 units before the centre
        {100, -500, 400, true}, // ends inside the cloud
    };
    // The fourth line stops at x 300, 200 units short of the centre, although it points straight
    // at it: distance is taken to the segment, not to the endless line. The last one stops at
    // (400, 100), which is about 141 from the centre (100² + 100² = 20000) and so within 160.
    for (const Case& c : cases)
    {
        vec3_t start = {c.fromX, c.offset, 0};
        vec3_t end = {c.toX, c.offset, 0};
        EXPECT_EQ(BotEntInvisibleBySmokeBomb(start, end), c.hidden ? ktrue : kfalse)
            << c.offset << " " << c.fromX << ".." << c.toX;
    }
}

TEST_F(BotSight, SmokeNotYetStartedOrFullyGrownFollowsItsTimes)
{
    gentity_t* smoke = Smoke(200, 500, 0, 0, 0);
    smoke->s.effect1Time = 16; // thrown, not smoking
    vec3_t start = {0, 0, 0};
    vec3_t end = {1000, 0, 0};
    EXPECT_FALSE(BotEntInvisibleBySmokeBomb(start, end));
    // a cloud never grows past 320
    smoke->s.effect1Time = level.time - 60000;
    // 310 and 330 lie on either side of the 320 limit, after a minute of smoke.
    vec3_t nearStart = {0, 310, 0}, nearEnd = {1000, 310, 0};
    vec3_t farStart = {0, 330, 0}, farEnd = {1000, 330, 0};
    EXPECT_TRUE(BotEntInvisibleBySmokeBomb(nearStart, nearEnd));
    EXPECT_FALSE(BotEntInvisibleBySmokeBomb(farStart, farEnd));
}

TEST_F(BotSight, ClearLineSeesTheTargetFully)
{
    EXPECT_FLOAT_EQ(Visible(), 1.0f);
    // the first point already reaches full sight
    ASSERT_EQ(world.traces.size(), 1u);
    // The viewer is passed over, or the trace could stop on the very entity it starts from.
    EXPECT_EQ(world.traces[0].passEntityNum, kPlayer);
    EXPECT_EQ(world.traces[0].mask, 0x2000081);
}

TEST_F(BotSight, WallBeforeEveryPointHidesTheTarget)
{
    // One wall for each of the three points tried on the target. Stopping at 200 leaves the trace
    // well short of the target's box, which begins at 385.
    for (int i = 0; i < 3; i++)
        Hit(ENTITYNUM_WORLD, 200);
    EXPECT_FLOAT_EQ(Visible(), 0.0f);
    EXPECT_EQ(world.traces.size(), 3u);
}

TEST_F(BotSight, HittingTheTargetItselfCountsAsSeen)
{
    Hit(ENTITYNUM_WORLD, 200); // middle hidden
    Hit(kTarget, 390);         // the feet are struck: that is the target
    EXPECT_FLOAT_EQ(Visible(), 1.0f);
    // The third point is not tried once full sight is reached.
    EXPECT_EQ(world.traces.size(), 2u);
}

TEST_F(BotSight, OutsideTheFieldOfVisionOrTheVisibleSetNoTraceIsMade)
{
    SetInfo(kTarget, -400, 0, 0); // behind the viewer
    EXPECT_FLOAT_EQ(Visible(90), 0.0f);
    // Read before the next call: it shows that the angle is tested first and that a target outside
    // it costs no visible-set query.
    EXPECT_EQ(sight.pvsCalls, 0);
    EXPECT_FLOAT_EQ(Visible(360), 1.0f);

    sight.inPvs = false;
    // The 360 degree call above has left a trace in the list, which would spoil the check for
    // none.
    world.traces.clear();
    EXPECT_FLOAT_EQ(Visible(), 0.0f);
    EXPECT_TRUE(world.traces.empty());
}

TEST_F(BotSight, LivingFlagCarrierIsAlwaysSeenInObjectiveGames)
{
    g_entities[kTarget].client->ps.powerups[PW_BLUEFLAG] = 1;
    for (int i = 0; i < 3; i++)
        Hit(ENTITYNUM_WORLD, 200);
    EXPECT_FLOAT_EQ(Visible(), 1.0f);
    EXPECT_TRUE(world.traces.empty());

    // The walls scripted above are still unused, since the first call made no trace. The dead
    // carrier goes through the ordinary test, meets all three and is hidden.
    g_entities[kTarget].health = 0;
    EXPECT_FLOAT_EQ(Visible(), 0.0f);
}

TEST_F(BotSight, SmokeBetweenHidesAClearLine)
{
    // No wall is scripted, so the cloud alone brings the result to 0.
    Smoke(200, 200, 0, 0, 5000);
    EXPECT_FLOAT_EQ(Visible(), 0.0f);
}

TEST_F(BotSight, FogThinsSightByTheDistanceThroughIt)
{
    // fog from x 300 on: the target stands 100 units deep in it
    sight.contents = [](const float* p) { return p[0] >= 300 ? 0x40 : 0; };
    // Sight through fog stays below 1, so the search does not stop at the first point. All three
    // are tried at two traces a point, and the best value is kept.
    for (int i = 0; i < 3; i++)
    {
        Miss(400);            // the sight line
        Hit(1023, 300, 0x40); // where the fog begins
    }
    // the best point is the middle, 4 units above the origin: f² = 100² + 4²
    EXPECT_NEAR(Visible(), 1.0f / (10016.0f * 0.001f), 1e-4);
    // The second trace looks for the fog alone; it gives the point from which the 100 units are
    // measured. The expected sight is then 1 / 10.016, about 0.0998.
    EXPECT_EQ(world.traces[1].mask, 0x40);
}

TEST_F(BotSight, EyeUnderWaterLooksFromTheTargetBack)
{
    sight.contents = [](const float* p) { return p[0] < 100 ? 0x20 : 0; };
    Hit(ENTITYNUM_WORLD, 50); // the middle is blocked
    Hit(kPlayer, 0);          // the feet: looking back, the viewer is what is struck
    EXPECT_FLOAT_EQ(Visible(), 1.0f);
    ASSERT_EQ(world.traces.size(), 2u);
    // The ends are swapped: the trace starts at the target's x of 400 and passes over the target
    // instead of the viewer. That is why a hit on kPlayer means a clear view.
    EXPECT_EQ(world.traces[0].passEntityNum, kTarget);
    EXPECT_FLOAT_EQ(world.traces[0].startX, 400);
    // The ordinary sight mask with 0x38 added, which includes the 0x20 that the water here
    // reports.
    EXPECT_EQ(world.traces[0].mask, 0x2000081 | 0x38);
}

TEST_F(BotSight, HostEntriesRaiseTheEyeByTheViewHeight)
{
    g_entities[kPlayer].client->ps.viewheight = 40;
    VectorSet(g_entities[kTarget].client->ps.origin, 400, 0, 0);
    vec3_t from = {0, 0, 0};
    vec3_t to = {400, 0, 0};
    EXPECT_EQ(vmMain(BOT_VISIBLEFROMPOS, (intptr_t)from, kPlayer, (intptr_t)to, kTarget, 0, 0, 0, 0,
                     0, 0, 0, 0),
              1);
    ASSERT_FALSE(world.traces.empty());
    // The position handed in has height 0, so the 40 comes from the view height alone.
    EXPECT_FLOAT_EQ(world.traces[0].start[2], 40);

    // Scripted after the first entry has run, or that call would have used these walls up.
    for (int i = 0; i < 3; i++)
        Hit(ENTITYNUM_WORLD, 200);
    world.traces.clear();
    EXPECT_EQ(
        vmMain(BOT_CHECKATTACKATPOS, kPlayer, kTarget, (intptr_t)from, 0, 0, 0, 0, 0, 0, 0, 0, 0),
        0);
    EXPECT_EQ(world.traces.size(), 3u);

    // numbers from outside that name no client or entity are refused
    EXPECT_FALSE(BotVisibleFromPos(from, 64, to, kTarget, kfalse));
    EXPECT_FALSE(BotVisibleFromPos(from, kPlayer, to, 5000, kfalse));
    EXPECT_FALSE(BotCheckAttackAtPos(-1, kTarget, from, kfalse, kfalse));
}

// ---- sniping ----

TEST_F(BotSight, CanSnipeOnlyAsCovertOpsWithAScopedWeaponAndAShot)
{
    gclient_t* c = player->client;
    struct Case
    {
        int playerClass;
        int weapon;
        int clip, ammo;
        kboolean checkAmmo;
        int expected;
    } cases[] = {
        {4, 58, 5, 0, ktrue, 58}, {4, 59, 0, 5, ktrue, 59}, {4, 57, 5, 5, kfalse, 57},
        {0, 58, 5, 5, ktrue, 0},  {4, 10, 5, 5, ktrue, 0},  {4, 0, 5, 5, ktrue, 0},
    };
    // The result is the weapon's number, or 0 for no sniping. Rounds in the clip alone (first row)
    // or in reserve alone (second row) are enough. The last three rows fail by class, by a weapon
    // that does not qualify and by having none.
    for (const Case& k : cases)
    {
        // Clears the weapon bits and ammunition of the previous row, which could otherwise satisfy
        // this one. The weapon is then merely carried: ps.weapon stays 0.
        memset(&c->ps, 0, sizeof(c->ps));
        c->sess.playerType = k.playerClass;
        COM_BitSet(c->ps.weapons, k.weapon);
        c->ps.ammoclip[BG_FindClipForWeapon(k.weapon)] = k.clip;
        c->ps.ammo[BG_FindAmmoForWeapon(k.weapon)] = k.ammo;
        EXPECT_EQ(BotCanSnipe(player, k.checkAmmo), k.expected) << k.weapon;
    }
}

TEST_F(BotSight, ASnipingBotTestsOnePointOfAFarTarget)
{
    gclient_t* c = player->client;
    c->sess.playerType = 4;
    COM_BitSet(c->ps.weapons, 58);
    c->ps.ammoclip[BG_FindClipForWeapon(58)] = 5;
    struct Case
    {
        kboolean botInUse;
        float targetX;
        size_t points;
    } cases[] = {{ktrue, 2000, 1}, {ktrue, 1000, 3}, {kfalse, 2000, 3}};
    // The saving needs both a bot in use and a far target: at 1000 units, or for a player who is
    // no bot, all three points are tested.
    for (const Case& k : cases)
    {
        botstates[kPlayer].inuse = k.botInUse;
        SetInfo(kTarget, k.targetX, 0, 0);
        world.traces.clear();
        // A one-point row leaves two of its three walls unused, and they would carry over into the
        // next row.
        world.hits.clear();
        for (int i = 0; i < 3; i++)
            Hit(ENTITYNUM_WORLD, 200);
        EXPECT_FLOAT_EQ(Visible(), 0.0f);
        EXPECT_EQ(world.traces.size(), k.points) << k.targetX;
    }
    // botstates is global, so a bot left in use could change the number of points in later tests.
    botstates[kPlayer].inuse = kfalse;
}

// ---- dynamite ----

class BotDynamite : public BotSight
{
  protected:
    // teamNum tells whether the charge is armed: the tests count 1 and 3 but not 5. The origin
    // serves the distance test against splashRadius, the box the contact test against an
    // explosive's parent.
    static gentity_t* Dynamite(int num, float x, int teamNum)
    {
        gentity_t* e = AddEntity(num, "dynamite", ET_MISSILE);
        e->s.weapon = 15;
        e->s.teamNum = teamNum;
        e->splashRadius = 400;
        VectorSet(e->r.currentOrigin, x, 0, 0);
        VectorSet(e->r.absmin, x - 8, -8, -8);
        VectorSet(e->r.absmax, x + 8, 8, 8);
        return e;
    }
};

TEST_F(BotDynamite, CountsArmedDynamiteInReachOfTheTarget)
{
    gentity_t* target = AddEntity(100, "misc_target", ET_GENERAL);
    VectorSet(target->r.currentOrigin, 0, 0, 0);
    Dynamite(101, 300, 1);
    Dynamite(102, 500, 2); // too far
    Dynamite(103, 100, 5); // not armed
    Dynamite(104, -200, 3);
    // 101 at 300 and 104 at 200 on the other side are within the splash radius of 400. A null list
    // with size 0 asks for the number alone.
    EXPECT_EQ(BotGetTargetDynamite(nullptr, 0, target), 2);

    int list[10] = {0};
    // A full list ends the count as well: the result is 1 although two charges qualify, and the
    // slot past the given size is untouched.
    EXPECT_EQ(BotGetTargetDynamite(list, 1, target), 1);
    EXPECT_EQ(list[0], 101);
    EXPECT_EQ(list[1], 0);
}

TEST_F(BotDynamite, ExplosiveTargetNeedsTheDynamiteOnItsParent)
{
    gentity_t* parent = AddEntity(100, "func_explosive", ET_GENERAL);
    VectorSet(parent->r.absmin, 290, -50, -50);
    VectorSet(parent->r.absmax, 350, 50, 50);
    gentity_t* target = AddEntity(105, "func_explosive", ET_EXPLOSIVE);
    Dynamite(101, 300, 1);
    Dynamite(102, 600, 1);
    EXPECT_EQ(BotGetTargetDynamite(nullptr, 0, target), 0); // no parent
    target->parent = parent;
    // The parent's box spans 290 to 350 in x. The charge at 300 touches it; the one at 600, with a
    // box from 592 to 608, does not.
    EXPECT_EQ(BotGetTargetDynamite(nullptr, 0, target), 1);
}

TEST_F(BotDynamite, WithoutTargetOnlyObjectivesATeamMayBlowUpCount)
{
    gentity_t* parent = AddEntity(100, "func_explosive", ET_GENERAL);
    VectorSet(parent->r.absmin, 290, -50, -50);
    VectorSet(parent->r.absmax, 350, 50, 50);
    gentity_t* wall = AddEntity(105, "func_explosive", ET_EXPLOSIVE);
    wall->parent = parent;
    gentity_t* toi = AddEntity(106, "trigger_objective_info", ET_OID_TRIGGER);
    toi->r.linked = ktrue;
    // The search goes from the linked trigger to its target_ent, then to that entity's parent,
    // whose box must touch the dynamite. The steps below change one condition at a time.
    toi->target_ent = wall;
    Dynamite(101, 300, 1);

    EXPECT_EQ(BotGetTargetDynamite(nullptr, 0, nullptr), 0); // not marked for dynamite
    wall->spawnflags = 0x40;
    EXPECT_EQ(BotGetTargetDynamite(nullptr, 0, nullptr), 1);
    // excluded for both teams: no longer a target
    parent->spawnflags = 3;
    EXPECT_EQ(BotGetTargetDynamite(nullptr, 0, nullptr), 0);
    parent->spawnflags = 1;
    // the target's own marks count, not the objective trigger's
    toi->aiInactive = (1 << 1) | (1 << 2);
    EXPECT_EQ(BotGetTargetDynamite(nullptr, 0, nullptr), 1);
    toi->aiInactive = 0;
    // The parent's spawnflags of 1 already rule out one team. This mark rules out the other, so no
    // team is left to blow it up.
    wall->aiInactive = 1 << 2;
    EXPECT_EQ(BotGetTargetDynamite(nullptr, 0, nullptr), 0);
    // Put back, so that the unlinked trigger is the sole reason for the last 0.
    wall->aiInactive = 0;
    toi->r.linked = kfalse;
    EXPECT_EQ(BotGetTargetDynamite(nullptr, 0, nullptr), 0);
}

// ---- landmines ----

TEST_F(BotSight, LandminesAreCountedPerAreaAndMirroredThroughItsOrigin)
{
    gentity_t* area = AddEntity(100, "bot_landmine_area", ET_LANDMINE_HINT);
    VectorSet(area->r.absmin, 0, 0, 0);
    VectorSet(area->r.absmax, 200, 200, 100);
    VectorSet(area->r.currentOrigin, 100, 100, 0);
    gentity_t* other = AddEntity(101, "bot_landmine_area", ET_LANDMINE_HINT);
    VectorSet(other->r.absmin, 1000, 1000, 0);
    VectorSet(other->r.absmax, 1200, 1200, 100);
    VectorSet(other->r.currentOrigin, 1100, 1100, 0);
    gentity_t* mine = AddEntity(110, "landmine", ET_MISSILE);
    mine->s.weapon = 26;
    VectorSet(mine->r.currentOrigin, 150, 100, 0);

    // The count is renewed at most once a second, so the test sets the clock itself and moves it
    // on by exactly 1000 ms below.
    level.time = 200000;
    BotCountLandMines();
    EXPECT_EQ(area->count2, 1);
    EXPECT_EQ(other->count2, 0);
    // one mine at (150,100,16): mirrored through (100,100,0)
    EXPECT_FLOAT_EQ(area->pos3[0], -50);
    // pos3 is a difference, not a place: the area's origin minus the mean mine position, so 100 -
    // 150 = -50 in x, 100 - 100 = 0 here and 0 - 16 = -16 in z.
    EXPECT_FLOAT_EQ(area->pos3[1], 0);
    EXPECT_FLOAT_EQ(area->pos3[2], -16);

    gentity_t* second = AddEntity(111, "landmine", ET_MISSILE);
    second->s.weapon = 26;
    VectorSet(second->r.currentOrigin, 50, 150, 0);
    BotCountLandMines(); // within a second: not counted again
    EXPECT_EQ(area->count2, 1);
    level.time += 1000;
    BotCountLandMines();
    EXPECT_EQ(area->count2, 2);
    EXPECT_FLOAT_EQ(area->pos3[0], 0); // mean (100,125,16)
    EXPECT_FLOAT_EQ(area->pos3[1], -25);
}

// ---- mounted-gun spots ----

class BotMg42Spots : public BotSight
{
  protected:
    // the first distance tried: the player's width and 2
    static constexpr float kBehind = -30;
    gentity_t* gun = nullptr;

    // Also called by the team test for each of its rows, to begin again with a new gun.
    void SetUp() override
    {
        BotSight::SetUp();
        gun = AddEntity(100, "misc_mg42", ET_MG42_BARREL);
        VectorSet(gun->r.currentOrigin, 0, 0, 40);
    }

    // the traces of a clear place 30 units behind the gun with the floor right under it
    static void FloorBehind()
    {
        // These entries must keep the order in which the search makes its traces; one missing or
        // out of place would answer the wrong question.
        Miss(kBehind);      // thin slab fits
        Hit(1022, kBehind); // drop: floor right there
        Miss(kBehind);      // full box fits
        Hit(1022, kBehind); // the long drop: same floor
        Miss(kBehind);      // fits there
    }

    // The spawns stand in a row along y, 10 units apart. A positive x puts them in front of the
    // gun, a negative one behind it.
    static void Spawns(const char* classname, int count, float x, int spawnflags)
    {
        for (int i = 0; i < count; i++)
        {
            gentity_t* e = G_Spawn();
            e->classname = (char*)classname;
            e->spawnflags = spawnflags;
            VectorSet(e->s.origin, x, (float)i * 10, 0);
        }
    }

    // melee links both ways: from the gun to its spot and from the spot back to its gun.
    static gentity_t* SpotOf(gentity_t* g) { return g->melee; }
};

TEST_F(BotMg42Spots, SpotBehindTheGunPointsBack)
{
    FloorBehind();
    BotCalculateMg42Spots();
    gentity_t* spot = SpotOf(gun);
    ASSERT_NE(spot, nullptr);
    EXPECT_STREQ(spot->classname, "bot_mg42_spot");
    EXPECT_EQ(spot->melee, gun);
    EXPECT_FLOAT_EQ(spot->r.currentOrigin[0], kBehind);
    EXPECT_FLOAT_EQ(spot->r.currentOrigin[2], 40);
    // The spot gets a standing player's box around its origin, at the gun's height of 40.
    EXPECT_FLOAT_EQ(spot->r.absmin[2], 40 + playerMins[2]);
    EXPECT_EQ(spot->aiTeam, 0);

    // a gun that has its spot keeps it
    BotCalculateMg42Spots();
    // No traces are scripted for the second call, so a new search would find no floor. The same
    // pointer shows that none replaced the first spot.
    EXPECT_EQ(SpotOf(gun), spot);
}

TEST_F(BotMg42Spots, SpotTooFarBelowTheGunIsNotTaken)
{
    // The same beginning as FloorBehind, cut off before the long drop.
    Miss(kBehind);
    Hit(1022, kBehind);
    Miss(kBehind);
    // then nothing scripted: the long drop finds no floor within 128 units
    BotCalculateMg42Spots();
    EXPECT_EQ(SpotOf(gun), nullptr);
}

TEST_F(BotMg42Spots, TeamFollowsTheSpawnsInFrontOfTheGun)
{
    struct Case
    {
        int blue, red, redBehind;
        int team;
    } cases[] = {{5, 0, 0, 1}, {4, 0, 0, 0}, {0, 5, 0, 2}, {1, 5, 0, 0}, {5, 0, 9, 1}};
    // Five spawns in front give the gun a team and four do not. A single blue one against five red
    // leaves it without a team, while nine red ones behind change nothing.
    for (const Case& c : cases)
    {
        // A gun that has its spot keeps it, so without a fresh start later rows would read the
        // team of the first.
        SetUp();
        Spawns("team_CTF_bluespawn", c.blue, 500, 2);
        Spawns("team_CTF_redspawn", c.red, 500, 2);
        Spawns("team_CTF_redspawn", c.redBehind, -500, 2);
        Spawns("team_CTF_redspawn", 6, 500, 0); // not flagged: never counted
        FloorBehind();
        BotCalculateMg42Spots();
        ASSERT_NE(SpotOf(gun), nullptr);
        EXPECT_EQ(SpotOf(gun)->aiTeam, c.team) << c.blue << " " << c.red;
    }
}

TEST_F(BotMg42Spots, ConstructionMarkersAreLinkedAgainAfterwards)
{
    gentity_t* marker = AddEntity(150, "misc_constructiblemarker", ET_GENERAL);
    marker->r.linked = ktrue;
    // Never linked, so it must not be linked afterwards either: the search has to remember which
    // markers it took out.
    gentity_t* loose = AddEntity(151, "misc_constructiblemarker", ET_GENERAL);
    FloorBehind();
    BotCalculateMg42Spots();
    EXPECT_TRUE(marker->r.linked);
    EXPECT_FALSE(loose->r.linked);
}

} // namespace
