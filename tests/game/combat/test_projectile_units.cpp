// Projectile and explosive rules with the module's own code linked in and a
// small host whose traces answer what each test sets: bounce and rest, the
// rifle grenade's fuse cut, landmines, satchel range, tripmine beams, landmine
// visibility and the fire-support counters.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bg_tracemap.h"
#include "g_projectiles.h"
#include "game/clients/scripted_world.h"

namespace
{

// every trace answers this result (the end point is the trace's own end when it misses)
trace_t nextTrace;
bool traceSet = false;
std::vector<int> inBox;

intptr_t ProjectileHostCall(intptr_t num, const intptr_t* a)
{
    switch (num)
    {
    case G_TRACE:
    {
        trace_t* tr = (trace_t*)a[0];
        if (!traceSet)
        {
            memset(tr, 0, sizeof(*tr));
            tr->fraction = 1;
            tr->entityNum = ENTITYNUM_NONE;
            VectorCopy((const float*)a[4], tr->endpos);
            return 0;
        }
        *tr = nextTrace;
        return 0;
    }
    case G_ENTITIES_IN_BOX:
    {
        int* list = (int*)a[2];
        int n = 0;
        for (int e : inBox)
            if (n < (int)a[3])
                list[n++] = e;
        return n;
    }
    default:
        return ScriptedHostCall(num, a);
    }
}

intptr_t ProjectileSyscall(intptr_t num, ...)
{
    intptr_t args[13] = {0};
    int argCount = 0;
    for (const gameSyscallInfo_t& info : gameSyscallTable)
        if (info.number == num)
            argCount = info.argCount;
    va_list ap;
    va_start(ap, num);
    for (int i = 0; i < argCount && i < 12; i++)
        args[i] = va_arg(ap, intptr_t);
    va_end(ap);
    return ProjectileHostCall(num, args);
}

class ProjectileRules : public WorldTest
{
  protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        dllEntry(ProjectileSyscall);
        traceSet = false;
        inBox.clear();
        level.previousTime = level.time - 50;
        level.maxclients = 3;
        level.clients = g_clients;
        level.gentities = g_entities;
        G_ResetTeamMapData();
    }
    void TearDown() override
    {
        g_heavyWeaponRestriction.integer = 0;
        WorldTest::TearDown();
    }

    // a missile moving at a constant velocity, so the velocity at the hit is known
    gentity_t* Missile(int weapon, int flags, const vec3_t velocity)
    {
        gentity_t* m = G_Spawn();
        m->s.eType = ET_MISSILE;
        m->s.weapon = weapon;
        m->s.eFlags = flags;
        m->s.pos.trType = TR_LINEAR;
        m->s.pos.trTime = level.time;
        VectorCopy(velocity, m->s.pos.trDelta);
        VectorSet(m->r.currentOrigin, 0, 0, 10);
        VectorCopy(m->r.currentOrigin, m->s.pos.trBase);
        m->parent = player;
        m->think = G_ExplodeMissile;
        m->nextthink = level.time + 2000;
        return m;
    }

    static trace_t Surface(float nx, float nz, int entityNum = ENTITYNUM_WORLD)
    {
        trace_t tr;
        memset(&tr, 0, sizeof(tr));
        tr.fraction = 1; // at the end of this frame's move
        tr.entityNum = entityNum;
        tr.plane.normal[0] = nx;
        tr.plane.normal[2] = nz;
        VectorSet(tr.endpos, 0, 0, 10);
        return tr;
    }

    // the last event added to an entity, 0 without one
    static int LastEvent(const gentity_t* ent)
    {
        if (!ent->s.eventSequence)
            return 0;
        return ent->s.events[(ent->s.eventSequence - 1) & (MAX_EVENTS - 1)];
    }

    // the temporary event entities of that event now in the table
    static std::vector<gentity_t*> TempEvents(int event)
    {
        std::vector<gentity_t*> out;
        for (int i = MAX_CLIENTS; i < level.num_entities; i++)
            if (g_entities[i].inuse && g_entities[i].s.eType == ET_EVENTS + event)
                out.push_back(&g_entities[i]);
        return out;
    }

    static void HitNext(int entityNum, float fraction, float nx, float nz, const vec3_t endpos,
                        int surfaceFlags = 0)
    {
        traceSet = true;
        memset(&nextTrace, 0, sizeof(nextTrace));
        nextTrace.entityNum = entityNum;
        nextTrace.fraction = fraction;
        nextTrace.surfaceFlags = surfaceFlags;
        nextTrace.plane.normal[0] = nx;
        nextTrace.plane.normal[2] = nz;
        VectorCopy(endpos, nextTrace.endpos);
    }

    void NextFrame()
    {
        level.previousTime = level.time;
        level.time += 50;
    }

    static gentity_t* PlaceMine(int number, int teamNum)
    {
        gentity_t* mine = AddEntity(number, "landmine", ET_MISSILE);
        mine->s.weapon = PW_LANDMINE;
        mine->methodOfDeath = MOD_LANDMINE;
        mine->s.teamNum = teamNum;
        return mine;
    }
};

// ---- bounce and rest ----

struct BounceRow
{
    const char* what;
    int flags;
    float speed; // straight down
    float nx, nz;
    bool rests;
    float upAfter; // the vertical speed after a bounce that does not rest
};

TEST_F(ProjectileRules, BouncesComeToRestOnlyBelowSquaredSpeed1600OnFloors)
{
    const BounceRow rows[] = {
        {"half bounce, 1599 after halving", EF_BOUNCE_HALF, 79.975f, 0, 1, true, 0},
        {"half bounce, 1600 after halving", EF_BOUNCE_HALF, 80, 0, 1, false, 40},
        {"both flags, 1599 after quartering", EF_BOUNCE | EF_BOUNCE_HALF, 159.95f, 0, 1, true, 0},
        {"both flags, 1600 after quartering", EF_BOUNCE | EF_BOUNCE_HALF, 160, 0, 1, false, 40},
        {"slope of normal z 0.2 is no floor", EF_BOUNCE_HALF, 10, 0.9797959f, 0.2f, false, 0},
        {"normal z 0.21 is a floor", EF_BOUNCE_HALF, 10, 0.9777f, 0.21f, true, 0},
        {"bounce flag alone keeps its speed", EF_BOUNCE, 10, 0, 1, false, 10},
    };
    for (const BounceRow& row : rows)
    {
        const vec3_t velocity = {0, 0, -row.speed};
        gentity_t* m = Missile(PW_GRENADE, row.flags, velocity);
        trace_t tr = Surface(row.nx, row.nz);
        G_BounceMissile(m, &tr);
        if (row.rests)
        {
            EXPECT_EQ(m->s.pos.trType, TR_STATIONARY) << row.what;
            EXPECT_EQ(m->s.time, level.time) << row.what;
        }
        else
        {
            EXPECT_EQ(m->s.pos.trType, TR_LINEAR) << row.what;
            if (row.nx == 0)
            {
                EXPECT_EQ(m->s.pos.trDelta[2], row.upAfter) << row.what;
            }
            EXPECT_EQ(m->s.pos.trTime, level.time) << row.what;
        }
        G_FreeEntity(m);
    }
}

TEST_F(ProjectileRules, ABounceOffAMoverHalvesTheSpeedOnceMore)
{
    gentity_t* lift = AddEntity(100, "func_plat", ET_MOVER);
    const vec3_t velocity = {0, 0, -200};
    gentity_t* onWorld = Missile(PW_GRENADE, EF_BOUNCE_HALF, velocity);
    trace_t floor = Surface(0, 1);
    G_BounceMissile(onWorld, &floor);
    EXPECT_EQ(onWorld->s.pos.trDelta[2], 100);

    gentity_t* onLift = Missile(PW_GRENADE, EF_BOUNCE_HALF, velocity);
    trace_t liftTop = Surface(0, 1, lift->s.number);
    G_BounceMissile(onLift, &liftTop);
    EXPECT_EQ(onLift->s.groundEntityNum, lift->s.number);
    EXPECT_EQ(onLift->s.pos.trDelta[2], 50);
}

TEST_F(ProjectileRules, ARestingPlacedExplosiveLetsItsThrowerTouchIt)
{
    const vec3_t velocity = {0, 0, -20};
    gentity_t* satchel = Missile(PW_SATCHEL, EF_BOUNCE | EF_BOUNCE_HALF, velocity);
    satchel->r.ownerNum = player->s.number;
    gentity_t* grenade = Missile(PW_GRENADE, EF_BOUNCE | EF_BOUNCE_HALF, velocity);
    grenade->r.ownerNum = player->s.number;
    trace_t tr = Surface(0, 1);
    G_BounceMissile(satchel, &tr);
    G_BounceMissile(grenade, &tr);
    EXPECT_EQ(satchel->r.ownerNum, ENTITYNUM_WORLD);
    EXPECT_EQ(grenade->r.ownerNum, player->s.number);
}

TEST_F(ProjectileRules, RifleGrenadeBouncingWithLessThan3250MsLeftExplodesAtOnce)
{
    const vec3_t velocity = {1000, 0, -1000};
    // fuse 4000: bounced 800 ms after launch, 3200 ms left
    gentity_t* late = Missile(PW_GPG40, EF_BOUNCE | EF_BOUNCE_HALF, velocity);
    late->nextthink = level.time + 3200;
    trace_t tr = Surface(0, 1);
    G_BounceMissile(late, &tr);
    EXPECT_EQ(late->s.eType, ET_GENERAL);
    EXPECT_EQ(LastEvent(late), EV_MISSILE_MISS);

    // bounced after 500 ms: flies on, marked as having bounced
    gentity_t* early = Missile(PW_M7, EF_BOUNCE | EF_BOUNCE_HALF, velocity);
    early->nextthink = level.time + 3500;
    G_BounceMissile(early, &tr);
    EXPECT_EQ(early->s.eType, ET_MISSILE);
    EXPECT_EQ(early->s.effect1Time, 1);
    EXPECT_EQ(early->nextthink, level.time + 3500);

    // one that comes to rest loses 3250 ms of its fuse
    const vec3_t slow = {0, 0, -20};
    gentity_t* resting = Missile(PW_GPG40, EF_BOUNCE | EF_BOUNCE_HALF, slow);
    resting->nextthink = level.time + 3900;
    G_BounceMissile(resting, &tr);
    EXPECT_EQ(resting->s.pos.trType, TR_STATIONARY);
    EXPECT_EQ(resting->nextthink, level.time + 650);
}

TEST_F(ProjectileRules, ExplosionEventFollowsTheAccuracyAndSilentRemovalSendsNone)
{
    const vec3_t still = {0, 0, 0};
    const struct
    {
        float accuracy;
        int event;
    } rows[] = {
        {1, EV_MISSILE_MISS_SMALL}, {2, EV_MISSILE_MISS_LARGE}, {4, EV_MISSILE_MISS}, {3, 0}};
    for (const auto& row : rows)
    {
        gentity_t* m = Missile(PW_GRENADE, 0, still);
        m->accuracy = row.accuracy;
        G_ExplodeMissile(m);
        EXPECT_EQ(m->s.eType, ET_GENERAL);
        EXPECT_EQ(LastEvent(m), row.event) << row.accuracy;
        EXPECT_TRUE(m->freeAfterEvent);
    }
}

TEST_F(ProjectileRules, RocketEndingAtAWallShakesWithFourTimesItsSplash)
{
    vec3_t start = {0, 0, 40}, dir = {2, 0, 0};
    gentity_t* rocket = fire_rocket(player, start, dir);
    EXPECT_STREQ(rocket->classname, "rocket");
    EXPECT_EQ(rocket->s.pos.trType, TR_LINEAR);
    EXPECT_EQ(rocket->s.pos.trTime, level.time - 50);
    EXPECT_EQ(rocket->s.pos.trDelta[0], 2500);
    EXPECT_EQ(rocket->s.teamNum, TEAM_AXIS);
    EXPECT_EQ(rocket->nextthink, level.time + 20000);
    EXPECT_TRUE(rocket->r.svFlags & SVF_BROADCAST);

    NextFrame();
    const vec3_t wall = {200, 0, 40};
    HitNext(ENTITYNUM_WORLD, 0.5f, -1, 0, wall);
    G_RunMissile(rocket);
    EXPECT_FALSE(rocket->inuse);
    ASSERT_EQ(TempEvents(EV_MISSILE_MISS).size(), 1u);
    const std::vector<gentity_t*> shakes = TempEvents(EV_SHAKE);
    ASSERT_EQ(shakes.size(), 1u);
    EXPECT_EQ(shakes[0]->s.onFireStart, 1600);
    EXPECT_TRUE(shakes[0]->r.svFlags & SVF_BROADCAST);
    EXPECT_EQ(shakes[0]->s.pos.trBase[0], 200);
}

// a tracemap over x and y -1024 .. 1024: sky at 1000, ground at 0
class SkyRules : public ProjectileRules
{
  protected:
    void SetUp() override
    {
        ProjectileRules::SetUp();
        memset(&tracemap, 0, sizeof(tracemap));
        tracemap.loaded = ktrue;
        tracemap.world_mins[0] = -1024;
        tracemap.world_mins[1] = 1024;
        tracemap.world_maxs[0] = 1024;
        tracemap.world_maxs[1] = -1024;
        tracemap.one_over_mapgrid_factor[0] = 256.0f / 2048;
        tracemap.one_over_mapgrid_factor[1] = -256.0f / 2048;
        tracemap.groundfloor = -100;
        for (int y = 0; y < TRACEMAP_SIZE; y++)
            for (int x = 0; x < TRACEMAP_SIZE; x++)
                tracemap.sky[y][x] = 1000;
        level.tracemapLoaded = ktrue;
        level.mapcoordsMins[0] = -1024;
        level.mapcoordsMins[1] = 1024;
        level.mapcoordsMaxs[0] = 1024;
        level.mapcoordsMaxs[1] = -1024;
    }
    void TearDown() override
    {
        memset(&tracemap, 0, sizeof(tracemap));
        ProjectileRules::TearDown();
    }

    gentity_t* Shell(float z, float vx, float vz)
    {
        const vec3_t velocity = {vx, 0, vz};
        gentity_t* shell = Missile(PW_MORTAR, 0, velocity);
        shell->s.pos.trType = TR_GRAVITY;
        shell->s.pos.trBase[2] = shell->r.currentOrigin[2] = z;
        shell->damage = 400;
        shell->clipmask = MISSILE_CLIPMASK;
        return shell;
    }
};

TEST_F(SkyRules, MortarShellHidesAboveTheSkyAndReappearsBelowIt)
{
    gentity_t* shell = Shell(990, 100, 400);
    NextFrame();
    const vec3_t roof = {5, 0, 1000};
    HitNext(ENTITYNUM_WORLD, 0.5f, 0, -1, roof, SURF_SKY_BIT);
    G_RunMissile(shell);
    EXPECT_EQ(shell->count, 1);
    EXPECT_FALSE(shell->r.linked);
    traceSet = false;

    // above the sky it stays hidden where it left
    vec3_t left;
    VectorCopy(shell->r.currentOrigin, left);
    int frames = 0;
    while (shell->count && frames++ < 40)
    {
        NextFrame();
        G_RunMissile(shell);
        if (shell->count)
        {
            EXPECT_TRUE(VectorCompare(shell->r.currentOrigin, left));
        }
    }
    ASSERT_EQ(shell->count, 0);
    EXPECT_EQ(shell->count2, 1);
    EXPECT_TRUE(shell->r.linked);
    EXPECT_LT(shell->r.currentOrigin[2], 1000);
    EXPECT_GT(shell->r.currentOrigin[0], left[0]);
}

TEST_F(SkyRules, MortarShellComingDownOutsideTheMapVanishesWithAMiss)
{
    gentity_t* shell = Shell(1500, 0, 0);
    shell->count = 1;
    shell->r.currentOrigin[0] = 1100; // past the command map's corner
    NextFrame();
    G_RunMissile(shell);
    EXPECT_FALSE(shell->inuse);
    const std::vector<gentity_t*> misses = TempEvents(EV_MORTAR_MISS);
    ASSERT_EQ(misses.size(), 1u);
    EXPECT_EQ(misses[0]->s.density, 1);
    EXPECT_EQ(misses[0]->s.clientNum, ENTITYNUM_NONE);
}

TEST_F(SkyRules, FallingShellWarnsAtTheGroundBelowItsFarPoint)
{
    gentity_t* shell = Shell(300, 100, -400);
    shell->count2 = 1;
    NextFrame();
    const vec3_t ground = {10, 0, 0};
    HitNext(ENTITYNUM_WORLD, 0.5f, 0, 1, ground);
    G_RunMissile(shell);
    const std::vector<gentity_t*> warnings = TempEvents(EV_MORTAR_IMPACT);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0]->s.pos.trBase[2], 0); // the tracemap's ground, not the trace's end
    EXPECT_TRUE(warnings[0]->r.svFlags & SVF_BROADCAST);
    // the same frame's impact carries the warning mark
    const std::vector<gentity_t*> impacts = TempEvents(EV_MISSILE_MISS);
    ASSERT_EQ(impacts.size(), 1u);
    EXPECT_EQ(impacts[0]->s.legsAnim, 1);
    EXPECT_FALSE(shell->inuse);
}

// ---- landmines ----

TEST_F(ProjectileRules, AMineIsSetOffWithin64UnitsAndBelow45UnitsOfHeight)
{
    gentity_t* mine = PlaceMine(100, TEAM_AXIS);
    VectorSet(mine->r.currentOrigin, 0, 0, 0);
    const struct
    {
        float x, z;
        bool triggers;
    } rows[] = {{64, 0, true}, {64.5f, 0, false}, {0, 44.9f, true}, {0, 45, false}};
    for (const auto& row : rows)
    {
        VectorSet(player->r.currentOrigin, row.x, 0, row.z);
        EXPECT_EQ(sEntWillTriggerMine(player, mine), row.triggers ? ktrue : kfalse)
            << row.x << " " << row.z;
    }
    gentity_t* crate = AddEntity(101, "props_crate", ET_GENERAL);
    EXPECT_FALSE(sEntWillTriggerMine(crate, mine));
}

TEST_F(ProjectileRules, ArmedMineGoesOff300MsAfterTheLastPlayerStepsOff)
{
    gentity_t* mine = PlaceMine(100, TEAM_AXIS);
    level.num_entities = 128;
    mine->parent = player;
    mine->think = G_LandminePrime;
    mine->nextthink = level.time;
    VectorSet(player->r.currentOrigin, 10, 0, 0); // his own mine: it goes off for him too
    inBox = {player->s.number};
    auto runUntil = [&](int until)
    {
        for (; level.time < until; level.time += 50)
        {
            level.previousTime = level.time - 50;
            G_RunThink(mine);
        }
    };
    const int start = level.time;
    runUntil(start + 250);
    EXPECT_EQ(mine->s.teamNum, TEAM_AXIS + 8);
    EXPECT_EQ(mine->r.contents, CONTENTS_CORPSE);
    const int triggeredAt = mine->s.time;
    EXPECT_GT(triggeredAt, start);

    runUntil(start + 10000); // he stays on it
    EXPECT_EQ(mine->s.eType, ET_MISSILE);
    EXPECT_EQ(mine->think, LandminePostThink);

    inBox.clear(); // he steps off
    const int off = level.time;
    runUntil(off + 100);
    EXPECT_EQ(mine->think, G_ExplodeMissile);
    const int fuse = mine->nextthink;
    EXPECT_GE(fuse - off, 300);
    EXPECT_LE(fuse - off, 400);
    runUntil(fuse);
    EXPECT_EQ(mine->s.eType, ET_MISSILE);
    runUntil(fuse + 1);
    EXPECT_EQ(mine->s.eType, ET_GENERAL);
}

TEST_F(ProjectileRules, OnlyArmedMinesOfTheTeamAreCounted)
{
    level.num_entities = 200;
    for (int i = 0; i < 10; i++)
        PlaceMine(100 + i, TEAM_AXIS);
    PlaceMine(110, TEAM_AXIS + 4); // placed, not armed
    PlaceMine(111, TEAM_AXIS + 8); // triggered
    PlaceMine(112, TEAM_ALLIES);
    EXPECT_EQ(G_CountTeamLandmines(TEAM_AXIS), 10);
    EXPECT_EQ(G_CountTeamLandmines(TEAM_ALLIES), 1);
}

TEST_F(ProjectileRules, HiddenMinesFollowBattleSenseTeamAndBinoculars)
{
    gentity_t* mine = PlaceMine(100, TEAM_AXIS);
    gclient_t* enemy = g_entities[kEnemy].client;
    gclient_t* mate = g_entities[kMate].client;
    enemy->sess.skill[SK_BATTLE_SENSE] = 3;
    EXPECT_EQ(G_LandmineSnapshotCallback(100, kEnemy), 0);
    EXPECT_EQ(G_LandmineSnapshotCallback(100, kMate), 1);
    mate->sess.skill[SK_BATTLE_SENSE] = 0;
    enemy->sess.skill[SK_BATTLE_SENSE] = 4;
    EXPECT_EQ(G_LandmineSnapshotCallback(100, kEnemy), 1);

    enemy->sess.skill[SK_BATTLE_SENSE] = 0;
    enemy->sess.playerType = 4;
    enemy->ps.eFlags |= EF_ZOOM_BIT;
    enemy->ps.stats[STAT_KEYS] |= 1 << INV_BINOCS_BIT;
    EXPECT_EQ(G_LandmineSnapshotCallback(100, kEnemy), 1);
    enemy->ps.eFlags = 0;
    EXPECT_EQ(G_LandmineSnapshotCallback(100, kEnemy), 0);

    mine->s.modelindex2 = 1; // spotted
    EXPECT_EQ(G_LandmineSnapshotCallback(100, kEnemy), 1);
    mine->s.modelindex2 = 0;
    mine->s.teamNum = TEAM_AXIS + 4; // not armed yet
    EXPECT_EQ(G_LandmineSnapshotCallback(100, kEnemy), 1);
}

TEST_F(ProjectileRules, UnarmedMineSinksFrom15sAndIsFreedAfter16_5s)
{
    gentity_t* mine = PlaceMine(100, TEAM_AXIS + 4);
    mine->clipmask = MISSILE_CLIPMASK;
    mine->r.contents = CONTENTS_CORPSE;
    mine->timestamp = level.time + 1500;
    mine->s.pos.trBase[2] = 100;
    mine->think = DynaSink;
    mine->nextthink = level.time;
    int thinks = 0;
    for (int t = 0; t < 1600 && mine->inuse; t += 50, level.time += 50)
    {
        if (mine->think == DynaSink && mine->nextthink <= level.time)
            thinks++;
        G_RunThink(mine);
        if (thinks == 1)
        {
            EXPECT_EQ(mine->clipmask | mine->r.contents, 0);
        }
    }
    // 0.5 a think up to the time, then freed 100 ms after the first think past it
    EXPECT_EQ(mine->s.pos.trBase[2], 100 - 0.5f * 31);
    EXPECT_EQ(mine->think, G_FreeEntity);
    level.time += 50;
    G_RunThink(mine);
    EXPECT_FALSE(mine->inuse);
}

// ---- satchels and tripmines ----

TEST_F(ProjectileRules, SatchelsWithin2000UnitsGoOffAndFartherOnesStay)
{
    level.num_entities = 200;
    VectorSet(player->r.currentOrigin, 0, 0, 0);
    gentity_t* near = AddEntity(100, "satchel_charge", ET_MISSILE);
    gentity_t* far = AddEntity(101, "satchel_charge", ET_MISSILE);
    for (gentity_t* s : {near, far})
    {
        s->methodOfDeath = MOD_SATCHEL;
        s->s.weapon = PW_SATCHEL;
        s->parent = player;
    }
    VectorSet(near->r.currentOrigin, 2000, 0, 0);
    VectorSet(far->r.currentOrigin, 2001, 0, 0);
    EXPECT_TRUE(G_ExplodeSatchels(player));
    EXPECT_EQ(near->s.eType, ET_GENERAL);
    EXPECT_EQ(far->s.eType, ET_MISSILE);
    // the far one alone: nothing detonated
    EXPECT_FALSE(G_ExplodeSatchels(player));
    EXPECT_EQ(far->s.eType, ET_MISSILE);
}

TEST_F(ProjectileRules, TripmineGoesOffOnlyWhenAPlayerBreaksTheBeam)
{
    gentity_t* mine = AddEntity(100, "tripmine", ET_BOMB);
    VectorSet(mine->s.origin2, 1, 0, 0);
    gentity_t* crate = AddEntity(101, "props_crate", ET_GENERAL);
    traceSet = true;
    memset(&nextTrace, 0, sizeof(nextTrace));
    nextTrace.fraction = 0.5f;
    const int hits[] = {ENTITYNUM_WORLD, crate->s.number, kEnemy};
    for (int hit : hits)
    {
        nextTrace.entityNum = hit;
        mine->think = G_TripMineThink;
        G_TripMineThink(mine);
        EXPECT_EQ(mine->think == G_ExplodeMissile, hit == kEnemy) << hit;
        EXPECT_EQ(mine->nextthink, level.time + 100);
    }
}

// ---- fire support ----

TEST_F(ProjectileRules, AirstrikeChargeFollowsTeamSizeAndHeavyWeaponRestriction)
{
    level.numConnectedClients = 8;
    for (int i = 0; i < 8; i++)
    {
        AddClient(i, TEAM_AXIS)->client->pers.connected = CON_CONNECTED;
        level.sortedClients[i] = i;
    }
    const struct
    {
        int restriction;
        int charge;
    } rows[] = {{10, 30000}, {100, 10000}, {25, 15000}, {0, 60000}, {-5, 60000}};
    for (const auto& row : rows)
    {
        g_heavyWeaponRestriction.integer = row.restriction;
        level.axisBombCounter = 0;
        G_AddAirstrikeToCounters(player);
        EXPECT_EQ(level.axisBombCounter, row.charge) << row.restriction;
    }
    // two strikes at 10 % leave the side without support until the counter runs down
    g_heavyWeaponRestriction.integer = 10;
    level.axisBombCounter = 0;
    G_AddAirstrikeToCounters(player);
    EXPECT_TRUE(G_AvailableAirstrikes(player));
    G_AddAirstrikeToCounters(player);
    EXPECT_FALSE(G_AvailableAirstrikes(player));
    // a restriction of 0 never makes support unlimited
    g_heavyWeaponRestriction.integer = 0;
    level.axisBombCounter = 0;
    G_AddAirstrikeToCounters(player);
    EXPECT_FALSE(G_AvailableAirstrikes(player));
}

TEST_F(ProjectileRules, ASeventhAirstrikeOfATeamIsRefused)
{
    level.numConnectedClients = 1;
    player->client->pers.connected = CON_CONNECTED;
    g_friendlyFire.integer = 1;
    gentity_t* marker = AddEntity(100, "grenade", ET_MISSILE);
    marker->s.weapon = PW_SMOKE_MARKER;
    marker->s.teamNum = TEAM_AXIS;
    marker->parent = player;
    level.numActiveAirstrikes[0] = 5;
    EXPECT_TRUE(weapon_checkAirStrike(marker));
    EXPECT_EQ(level.numActiveAirstrikes[0], 6);
    EXPECT_FALSE(weapon_checkAirStrike(marker));
    EXPECT_EQ(level.numActiveAirstrikes[0], 6);
    g_friendlyFire.integer = 0;
}

} // namespace
