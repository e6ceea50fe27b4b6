// Projectile and explosive rules with the module's own code linked in and a
// small host whose traces answer what each test sets: bounce and rest, the
// rifle grenade's fuse cut, landmines, satchel range, tripmine beams, landmine
// visibility and the fire-support counters.
#include <gtest/gtest.h>

#include <climits>

#include <string>
#include <vector>

#include "bg_tracemap.h"
#include "g_destructibles.h"
#include "g_projectiles.h"
#include "game/clients/scripted_world.h"

namespace
{

// every trace answers this result (the end point is the trace's own end when it misses)
trace_t nextTrace;
// Once HitNext sets this, the same answer goes to each later trace, whichever line it asks about,
// until a test clears the flag or SetUp runs again. Code that runs between two hits in one test
// therefore still meets the old surface.
bool traceSet = false;
// The entity numbers handed out for a box query. The box itself is not looked at, so a test
// decides by filling or clearing this list whether somebody stands on a mine or a blast finds a
// crate.
std::vector<int> inBox;

// Answers traces and box queries from the globals above and hands all other calls to
// ScriptedHostCall. The arguments arrive as pointer-sized integers in the order of the call, so
// each case casts the slots it needs back to their types.
intptr_t ProjectileHostCall(intptr_t num, const intptr_t* a)
{
    switch (num)
    {
    case G_TRACE:
    {
        trace_t* tr = (trace_t*)a[0];
        // Without a hit set, the path is clear: fraction 1, no entity, and the end point copied
        // from argument 4, the end the caller asked for. Code that moves an entity to endpos then
        // moves it the full way.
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
        // Stops at the list size the caller gives in argument 3, so a longer inBox is cut short
        // instead of running past the caller's array. The result is the count written, not the
        // count wished for.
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

// The module calls its host through a variadic function, and reading more arguments than were
// passed is undefined. The number to read is therefore looked up in gameSyscallTable; a call
// number missing from the table reads none and passes on zeros.
intptr_t ProjectileSyscall(intptr_t num, ...)
{
    intptr_t args[13] = {0};
    int argCount = 0;
    for (const gameSyscallInfo_t& info : gameSyscallTable)
        if (info.number == num)
            argCount = info.argCount;
    va_list ap;
    va_start(ap, num);
    // At most 12 arguments are read into the 13 slots, and slots past the call's own count keep
    // their zero.
    for (int i = 0; i < argCount && i < 12; i++)
        args[i] = va_arg(ap, intptr_t);
    va_end(ap);
    return ProjectileHostCall(num, args);
}

// Fixture for rules that need a missile, a surface or a mine. Tests build an entity with Missile
// or PlaceMine, then either pass a Surface to the bounce code directly or arm HitNext and let the
// run functions trace for themselves. Results are read from the entity, from its last event or
// from the temporary event entities. The trace answer and the level clock are shared global state,
// so their order within a test matters.
class ProjectileRules : public WorldTest
{
  protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        // Comes after the base set-up, so that from here on the module's host calls go through
        // ProjectileSyscall and see the trace and box answers of this file.
        dllEntry(ProjectileSyscall);
        // The trace answer and the box list are file globals and outlive a test, so each test
        // starts with clear traces and an empty box.
        traceSet = false;
        inBox.clear();
        // One frame is 50 ms throughout, the same step NextFrame takes, so a missile run before
        // the first NextFrame already has a full frame behind it.
        level.previousTime = level.time - 50;
        level.maxclients = 3;
        level.clients = g_clients;
        level.gentities = g_entities;
        G_ResetTeamMapData();
    }
    void TearDown() override
    {
        // The restriction is a module global that the airstrike tests change, and a value left
        // behind would alter the charges in later tests.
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
        // Owner and fuse are defaults: the player of the fixture and 2000 ms. Tests about fuses
        // overwrite nextthink after this call, and others rely on the fuse being too far off to
        // interfere with a single frame.
        m->parent = player;
        m->think = G_ExplodeMissile;
        m->nextthink = level.time + 2000;
        return m;
    }

    // Builds a trace result to pass straight to G_BounceMissile, without touching the global trace
    // answer. The normal lies in the x-z plane: (0, 1) is a flat floor, (-1, 0) a wall facing back
    // along x. Passing an entity number other than the world's makes it the surface of that
    // entity.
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
        // eventSequence counts events ever added, while events is a small ring. The newest sits at
        // the sequence less one, wrapped by the mask, which works because MAX_EVENTS is a power of
        // two.
        return ent->s.events[(ent->s.eventSequence - 1) & (MAX_EVENTS - 1)];
    }

    // the temporary event entities of that event now in the table
    static std::vector<gentity_t*> TempEvents(int event)
    {
        // A temporary event entity carries its event number in eType, offset by ET_EVENTS. The
        // scan skips the client slots and ends at level.num_entities, and it finds events from
        // earlier in the test too, so a test either expects the running total or frees the old
        // ones.
        std::vector<gentity_t*> out;
        for (int i = MAX_CLIENTS; i < level.num_entities; i++)
            if (g_entities[i].inuse && g_entities[i].s.eType == ET_EVENTS + event)
                out.push_back(&g_entities[i]);
        return out;
    }

    // Arms the answer for all following traces. The normal's y stays 0 and the start flags stay
    // clear from the memset. To let something fly on after the hit, the test must set traceSet
    // back to false.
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

    // previousTime has to take the old time before the clock moves, or the frame would have no
    // length and a hit's fraction would no longer map to a moment inside it.
    void NextFrame()
    {
        level.previousTime = level.time;
        level.time += 50;
    }

    // The team number also holds the state of the mine: the plain team means armed, the team plus
    // 4 placed but not armed, and the team plus 8 stepped on. Callers pass the sum they want.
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
    // Read only on rows with nx 0. A sloped row turns part of the fall sideways, so there the test
    // checks just that the missile keeps flying, and the 0 is a filler.
    float upAfter; // the vertical speed after a bounce that does not rest
};

// The limit is on the speed after damping, and it is strict. Halving 79.975 gives 39.9875, squared
// about 1599, which rests; halving 80 gives 40, squared exactly 1600, which flies on. With both
// flags the damping is a quarter, so 159.95 and 160 land on the same two values. The slope rows
// use speed 10, slow enough to rest, so only the normal decides. With EF_BOUNCE alone even 10 does
// not rest.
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
            // The moment of coming to rest is kept in s.time.
            EXPECT_EQ(m->s.time, level.time) << row.what;
        }
        else
        {
            EXPECT_EQ(m->s.pos.trType, TR_LINEAR) << row.what;
            if (row.nx == 0)
            {
                EXPECT_EQ(m->s.pos.trDelta[2], row.upAfter) << row.what;
            }
            // A bounce starts a new trajectory, so its time base must move to now; with the old
            // base the new velocity would be applied to the time before the bounce as well.
            EXPECT_EQ(m->s.pos.trTime, level.time) << row.what;
        }
        G_FreeEntity(m);
    }
}

// Both grenades fall at 200 with the same flag, and only the entity in the trace differs. The
// world leaves 200 / 2 = 100 upward, the lift 100 / 2 = 50.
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

// At 20 units a second, quartered to 5, both come to rest at once. A missile's owner is normally
// passed over in collisions between the two, so a placed satchel gives up its owner to the world,
// while a grenade keeps its thrower.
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
    // About 1414 units a second, quartered to some 354, is far above the resting speed of 40, so
    // in the first two cases only the fuse left can decide.
    const vec3_t velocity = {1000, 0, -1000};
    // fuse 4000: bounced 800 ms after launch, 3200 ms left
    gentity_t* late = Missile(PW_GPG40, EF_BOUNCE | EF_BOUNCE_HALF, velocity);
    // 50 ms under the limit of 3250. The entity turns into ET_GENERAL in the same call, without
    // waiting for its think.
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
    // Speed 20 is quartered to 5, so this one rests. Its 3900 ms are above the limit, so it is not
    // set off by the bounce, and the cut leaves 3900 - 3250 = 650.
    gentity_t* resting = Missile(PW_GPG40, EF_BOUNCE | EF_BOUNCE_HALF, slow);
    resting->nextthink = level.time + 3900;
    G_BounceMissile(resting, &tr);
    EXPECT_EQ(resting->s.pos.trType, TR_STATIONARY);
    EXPECT_EQ(resting->nextthink, level.time + 650);
}

TEST_F(ProjectileRules, ExplosionEventFollowsTheAccuracyAndSilentRemovalSendsNone)
{
    // The accuracy picks the size of the explosion event: 1 small, 2 large, 4 the plain one. A
    // value of 3 sends no event, which LastEvent reports as 0, yet the missile still stops being a
    // missile and is marked for removal like the others.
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
    // The direction has length 2 on purpose: a speed of 2500 and not 5000 shows that fire_rocket
    // normalizes it. The time base lies 50 ms back, so the rocket has already covered a frame's
    // flight when it appears.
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
    // The rocket is freed on impact, so what it did can be read only from the separate event
    // entities it leaves: one explosion and one shake, the latter at the wall.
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

// a rocket passes through an explosive brush only while the brush is blowing up; one that
// nothing can hurt (health 0) stops it like a wall
TEST_F(ProjectileRules, ARocketPassesAnExplosiveBrushOnlyWhileItBlowsUp)
{
    // Both brushes have health 0 and take no damage, so those fields cannot tell them apart. The
    // think function is the only difference between the rows and so must be what the rocket goes
    // by.
    const struct
    {
        const char* what;
        void (*think)(gentity_t*);
        bool flies;
    } rows[] = {{"blowing up", BecomeExplosion, true}, {"never hurt", G_BlockThink, false}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        gentity_t* brush = AddEntity(100, "func_explosive", ET_EXPLOSIVE);
        brush->takedamage = kfalse;
        brush->health = 0;
        brush->think = row.think;
        brush->nextthink = level.time + 100;
        vec3_t start = {0, 0, 40}, dir = {1, 0, 0};
        gentity_t* rocket = fire_rocket(player, start, dir);
        // Events of an earlier row may still be in the table, so the test compares with the count
        // before this rocket ran.
        const size_t misses = TempEvents(EV_MISSILE_MISS).size();
        NextFrame();
        const vec3_t face = {100, 0, 40};
        HitNext(100, 0.5f, -1, 0, face);
        G_RunMissile(rocket);
        // The next row fires a new rocket, which must not meet this row's brush face before its
        // own frame begins.
        traceSet = false;
        EXPECT_EQ(rocket->inuse != 0, row.flies);
        EXPECT_EQ(TempEvents(EV_MISSILE_MISS).size(), misses + (row.flies ? 0 : 1));
        if (rocket->inuse)
            G_FreeEntity(rocket);
    }
}

TEST_F(ProjectileRules, ALeadShotMarksTheWallWithItsReflectionOrNothingOnNoImpact)
{
    vec3_t start = {0, 0, 40}, dir = {1, 0, 0};
    const vec3_t wall = {300, 0, 40};
    // straight into a wall facing back along -x: the bullet reflects straight back
    HitNext(ENTITYNUM_WORLD, 0.5f, -1, 0, wall);
    fire_lead(player, start, dir, 20);
    std::vector<gentity_t*> hits = TempEvents(EV_BULLET_HIT_WALL);
    ASSERT_EQ(hits.size(), 1u);
    // The reflection of the flight direction (1, 0, 0) about the normal (-1, 0, 0) is d - 2(d.n)n
    // = 1 - 2 = -1 along x. The event carries it packed into a byte, so the expected direction
    // goes through the same packing.
    vec3_t back = {-1, 0, 0};
    EXPECT_EQ(hits[0]->s.eventParm, DirToByte(back));
    EXPECT_EQ(hits[0]->s.otherEntityNum, player->s.number);

    // a sky or other no-impact face takes the shot without a mark
    HitNext(ENTITYNUM_WORLD, 0.5f, -1, 0, wall, SURF_NOIMPACT_BIT);
    fire_lead(player, start, dir, 20);
    // Still one: that is the mark of the first shot, and the second added nothing.
    EXPECT_EQ(TempEvents(EV_BULLET_HIT_WALL).size(), 1u);
    EXPECT_TRUE(TempEvents(EV_BULLET_HIT_FLESH).empty());
}

// a tracemap over x and y -1024 .. 1024: sky at 1000, ground at 0
class SkyRules : public ProjectileRules
{
  protected:
    // Loads a flat tracemap by hand. The y bounds run from high to low, so the y factor is
    // negative and both axes still give cells from 0 upward: x = 100 maps to (100 + 1024) x 0.125
    // = 140.5, and y = 0 to (0 - 1024) x -0.125 = 128. The ground heights stay 0 from the memset,
    // which the impact warning test relies on.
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
        // The tracemap is global. Zeroing it also clears its loaded flag, so later tests run
        // without a sky.
        memset(&tracemap, 0, sizeof(tracemap));
        ProjectileRules::TearDown();
    }

    // Turns the plain missile into a falling shell at x 0, y 0 and the given height. The
    // trajectory base and the current origin are set together, because the next frame's move runs
    // from the one to a point computed from the other.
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

// Follows the two state fields of a shell: count is 1 while it is hidden above the sky, and count2
// becomes 1 once it has come back. While hidden it is unlinked and its origin stays put, but its
// trajectory goes on, which is why it reappears farther along x.
TEST_F(SkyRules, MortarShellHidesAboveTheSkyAndReappearsBelowIt)
{
    gentity_t* shell = Shell(990, 100, 400);
    NextFrame();
    const vec3_t roof = {5, 0, 1000};
    HitNext(ENTITYNUM_WORLD, 0.5f, 0, -1, roof, SURF_SKY_BIT);
    G_RunMissile(shell);
    EXPECT_EQ(shell->count, 1);
    EXPECT_FALSE(shell->r.linked);
    // From here the path is clear, or the shell would meet the same roof again on its way down.
    traceSet = false;

    // above the sky it stays hidden where it left
    vec3_t left;
    VectorCopy(shell->r.currentOrigin, left);
    int frames = 0;
    // With a gravity of 800 the height 990 + 400t - 400t² drops back under 1000 after about 0.97
    // s, some 20 frames. The bound of 40 ends the loop if the shell stays hidden, and the check
    // after it then fails.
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
    // Starts the shell in the hidden state directly. Only its current origin is moved outside; the
    // trajectory base stays at x 0 without sideways speed, so it is the origin that takes the
    // shell off the map.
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
    // Puts the shell in the state after its return from above the sky, without flying the whole
    // arc.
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

TEST_F(ProjectileRules, PredictionFindsTheFirstHitOrTheFuseAndLeavesTheMissileAsItWas)
{
    const vec3_t velocity = {500, 0, 0};
    gentity_t* m = Missile(PW_GRENADE, EF_BOUNCE | EF_BOUNCE_HALF, velocity);
    // A full copy to compare with at the end. Prediction is called on a live missile, so anything
    // it changed while flying ahead would alter the real flight.
    const gentity_t before = *m;
    vec3_t end;
    // nothing in the way: with bounces the answer is the fuse, the end where the flight got
    EXPECT_EQ(G_PredictMissile(m, 1000, end, ktrue), m->nextthink);
    EXPECT_FLOAT_EQ(end[0], 450);
    // The flight is followed for 900 of the 1000 ms asked for: 500 units a second x 0.9 s gives
    // the 450 above. Without bounces the answer is that time and not the fuse.
    EXPECT_EQ(G_PredictMissile(m, 1000, end, kfalse), level.time + 900);

    const vec3_t wall = {120, 0, 10};
    HitNext(ENTITYNUM_WORLD, 0.4f, -1, 0, wall);
    // A hit in the first step answers with the time that step began, not the moment of contact
    // inside it. The end point is the trace's own.
    EXPECT_EQ(G_PredictMissile(m, 1000, end, kfalse), level.time);
    EXPECT_TRUE(VectorCompare(end, wall));
    EXPECT_EQ(memcmp(&before, m, sizeof(before)), 0);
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
    // Distance along the ground and height are separate limits: 64 units still count, while a
    // height of 45 no longer does. The rows sit just on either side of each.
    for (const auto& row : rows)
    {
        VectorSet(player->r.currentOrigin, row.x, 0, row.z);
        EXPECT_EQ(sEntWillTriggerMine(player, mine), row.triggers ? ktrue : kfalse)
            << row.x << " " << row.z;
    }
    // Only players set a mine off, so the crate is refused.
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
    // Runs the mine once every 50 ms up to, but not including, the given time, and leaves the
    // clock there. A think due exactly at that time is still pending afterwards.
    auto runUntil = [&](int until)
    {
        for (; level.time < until; level.time += 50)
        {
            level.previousTime = level.time - 50;
            G_RunThink(mine);
        }
    };
    const int start = level.time;
    // Time enough for the mine to arm and notice the player on it. It then carries the triggered
    // state, team plus 8, and s.time holds when that happened.
    runUntil(start + 250);
    EXPECT_EQ(mine->s.teamNum, TEAM_AXIS + 8);
    EXPECT_EQ(mine->r.contents, CONTENTS_CORPSE);
    const int triggeredAt = mine->s.time;
    EXPECT_GT(triggeredAt, start);

    runUntil(start + 10000); // he stays on it
    EXPECT_EQ(mine->s.eType, ET_MISSILE);
    EXPECT_EQ(mine->think, LandminePostThink);

    // While the box query finds him the mine keeps waiting, even after 10 s. Emptying the list is
    // what starts the fuse.
    inBox.clear(); // he steps off
    const int off = level.time;
    runUntil(off + 100);
    EXPECT_EQ(mine->think, G_ExplodeMissile);
    const int fuse = mine->nextthink;
    // The mine notices the empty box at its next think, not at once, so the fuse may end up to 100
    // ms later than 300.
    EXPECT_GE(fuse - off, 300);
    EXPECT_LE(fuse - off, 400);
    // Stops just short of the think due at the fuse time, so the mine must still be whole. The
    // next call goes one millisecond further and thereby runs that one think.
    runUntil(fuse);
    EXPECT_EQ(mine->s.eType, ET_MISSILE);
    runUntil(fuse + 1);
    EXPECT_EQ(mine->s.eType, ET_GENERAL);
}

TEST_F(ProjectileRules, OnlyArmedMinesOfTheTeamAreCounted)
{
    // The mines are put into fixed slots from 100 up, so the entity count must reach past them for
    // the search to see them.
    level.num_entities = 200;
    for (int i = 0; i < 10; i++)
        PlaceMine(100 + i, TEAM_AXIS);
    PlaceMine(110, TEAM_AXIS + 4); // placed, not armed
    PlaceMine(111, TEAM_AXIS + 8); // triggered
    PlaceMine(112, TEAM_ALLIES);
    // Thirteen mines lie in the table, twelve of them from this side. The two with 4 and 8 added
    // to the team number do not count.
    EXPECT_EQ(G_CountTeamLandmines(TEAM_AXIS), 10);
    EXPECT_EQ(G_CountTeamLandmines(TEAM_ALLIES), 1);
}

// The callback takes the mine and the viewer and answers whether that viewer gets the mine at all.
// Each step changes one reason at a time: skill 4 of the viewer, the same team, zoomed binoculars,
// a spotted mine, an unarmed mine.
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

    // The skill goes back to 0, so that only the binoculars can reveal the mine. The class, the
    // zoom flag and the carried item are set together; dropping just the zoom flag hides it again.
    enemy->sess.skill[SK_BATTLE_SENSE] = 0;
    enemy->sess.playerType = 4;
    enemy->ps.eFlags |= EFL_ZOOMING;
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
    // Passes run at 0, 50 and so on to 1550 ms. The 31 thinks from 0 to 1500 each sink the mine by
    // 0.5, which takes it from 100 to 84.5, and the one at 1550 hands over to G_FreeEntity.
    for (int t = 0; t < 1600 && mine->inuse; t += 50, level.time += 50)
    {
        if (mine->think == DynaSink && mine->nextthink <= level.time)
            thinks++;
        G_RunThink(mine);
        if (thinks == 1)
        {
            // The first think already makes the mine non-solid, so it does not collide with the
            // ground it sinks into.
            EXPECT_EQ(mine->clipmask | mine->r.contents, 0);
        }
    }
    // 0.5 a think up to the time, then freed 100 ms after the first think past it
    EXPECT_EQ(mine->s.pos.trBase[2], 100 - 0.5f * 31);
    EXPECT_EQ(mine->think, G_FreeEntity);
    // The loop ends at 1600 ms; the free was set at 1550 for 100 ms later, so it is due at 1650.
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
    // The limit is inclusive: 2000 units still answer, 2001 do not.
    VectorSet(near->r.currentOrigin, 2000, 0, 0);
    VectorSet(far->r.currentOrigin, 2001, 0, 0);
    // The return value tells whether at least one satchel went off, so a second call with only the
    // far one left is false.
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
    // The trace stops short in all three cases, so a shortened beam alone is not enough; what it
    // hit must be a player.
    const int hits[] = {ENTITYNUM_WORLD, crate->s.number, kEnemy};
    for (int hit : hits)
    {
        nextTrace.entityNum = hit;
        // A hit swaps the think function, so it is put back for each pass. The delay of 100 ms is
        // the same either way: to the next look along the beam or to the explosion.
        mine->think = G_TripMineThink;
        G_TripMineThink(mine);
        EXPECT_EQ(mine->think == G_ExplodeMissile, hit == kEnemy) << hit;
        EXPECT_EQ(mine->nextthink, level.time + 100);
    }
}

// ---- fire support ----

TEST_F(ProjectileRules, AirstrikeChargeFollowsTeamSizeAndHeavyWeaponRestriction)
{
    // Eight connected clients on one team, because the charge depends on the team's size as well
    // as on the restriction. The rows come to 60000 divided by 2, 6 and 4, and the full 60000 for
    // a restriction of 0 or less.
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
    // At 10 % one strike adds 30000 and support is still there; the second makes 60000 and closes
    // it. With a restriction of 0 a single strike adds the whole 60000 at once.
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
    // Index 0 is the axis side. With five under way the sixth is accepted and counted; at six the
    // next is refused and the count must not move.
    level.numActiveAirstrikes[0] = 5;
    EXPECT_TRUE(weapon_checkAirStrike(marker));
    EXPECT_EQ(level.numActiveAirstrikes[0], 6);
    EXPECT_FALSE(weapon_checkAirStrike(marker));
    EXPECT_EQ(level.numActiveAirstrikes[0], 6);
    g_friendlyFire.integer = 0;
}

// ---- flamethrower ----

class FlameRules : public ProjectileRules
{
  protected:
    // Makes the three players fit to be burned: a running game, connected and linked clients that
    // take damage, and real boxes, since the flame and blast code measures against them. The game
    // state is global and is put back in TearDown.
    void SetUp() override
    {
        ProjectileRules::SetUp();
        g_gamestate.integer = GS_PLAYING;
        for (int n : {kPlayer, kMate, kEnemy})
        {
            gentity_t* e = &g_entities[n];
            e->takedamage = ktrue;
            e->r.linked = ktrue;
            e->client->pers.connected = CON_CONNECTED;
            e->client->ps.viewheight = 40;
            VectorSet(e->r.mins, -18, -18, -24);
            VectorSet(e->r.maxs, 18, 18, 48);
        }
        level.numConnectedClients = 3;
        for (int i = 0; i < 3; i++)
            level.sortedClients[i] = i;
    }
    void TearDown() override
    {
        g_gamestate.integer = 0;
        ProjectileRules::TearDown();
    }

    gentity_t* Chunk(const vec3_t dir)
    {
        // fire_flamechunk alternates through this counter and returns null on every second call.
        // Resetting it makes each call of this helper yield a chunk, even two in a row.
        player->count2 = 0;
        vec3_t start = {0, 0, 40}, d;
        VectorCopy(dir, d);
        return fire_flamechunk(player, start, d);
    }
};

TEST_F(FlameRules, OnlyEveryOtherCallMakesAChunk)
{
    vec3_t start = {0, 0, 40}, dir = {1, 0, 0};
    EXPECT_NE(fire_flamechunk(player, start, dir), nullptr);
    EXPECT_EQ(fire_flamechunk(player, start, dir), nullptr);
    EXPECT_NE(fire_flamechunk(player, start, dir), nullptr);
}

TEST_F(FlameRules, FreeChunkSlowsBy120AFrameAfter50MsAndNeverBelow60)
{
    const vec3_t dir = {1, 0, 0};
    gentity_t* chunk = Chunk(dir);
    EXPECT_EQ(chunk->s.eType, ET_FLAMETHROWER_CHUNK);
    EXPECT_EQ(chunk->r.svFlags, SVF_NOCLIENT);
    // The first frame ends at 50 ms and keeps the launch speed of 1200. Each later one takes 120,
    // so the eleventh would reach 0 from 120; the floor of 60 holds it there, and the twelfth
    // shows that it stays.
    const float expected[] = {1200, 1080, 960, 840, 720, 600, 480, 360, 240, 120, 60, 60};
    for (float speed : expected)
    {
        NextFrame();
        G_RunFlamechunk(chunk);
        EXPECT_FLOAT_EQ(chunk->s.pos.trDelta[0], speed) << level.time - chunk->timestamp;
    }
    // it grew by 10 a frame up to 100: the area box reaches 141 units
    EXPECT_EQ(chunk->speed, 100);
}

TEST_F(FlameRules, WallHitsKeepAnEighthHeadOnAndFiveSixteenthsGrazing)
{
    // Both chunks fly along x at 1200, and only the wall's normal differs. Straight on, the motion
    // is reversed and an eighth is left, 1200 / 8 = 150 backward. Along a surface with its normal
    // pointing up nothing is turned round, and 1200 x 5 / 16 = 375 remains.
    const vec3_t dir = {1, 0, 0};
    gentity_t* headOn = Chunk(dir);
    NextFrame();
    const vec3_t wall = {50, 0, 40};
    HitNext(ENTITYNUM_WORLD, 0.5f, -1, 0, wall);
    G_RunFlamechunk(headOn);
    EXPECT_FLOAT_EQ(headOn->s.pos.trDelta[0], -150);
    EXPECT_TRUE(VectorCompare(headOn->r.currentOrigin, wall));

    gentity_t* grazing = Chunk(dir);
    HitNext(ENTITYNUM_WORLD, 0.5f, 0, 1, wall);
    G_RunFlamechunk(grazing);
    EXPECT_FLOAT_EQ(grazing->s.pos.trDelta[0], 1200 * 5.0f / 16);
}

TEST_F(FlameRules, APlayerTakesFlameDamageOncePerFrame)
{
    gentity_t* enemy = &g_entities[kEnemy];
    const vec3_t dir = {1, 0, 0};
    gentity_t* a = Chunk(dir);
    gentity_t* b = Chunk(dir);
    // The frame number is what limits the damage, so the test sets it by hand: the second chunk
    // burns in frame 7 too and does nothing to health, and frame 8 opens it again.
    level.framenum = 7;
    const int before = enemy->health;
    G_BurnMeGood(a, enemy);
    const int once = enemy->health;
    EXPECT_LT(once, before);
    G_BurnMeGood(b, enemy);
    EXPECT_EQ(enemy->health, once);
    // Two burns at 5 each: the quota grows with each chunk, also with the one that did no damage.
    EXPECT_EQ(enemy->flameQuota, 10);
    EXPECT_EQ(enemy->lastBurnedFrameNumber, 7);
    EXPECT_EQ(enemy->s.onFireEnd, level.time + 2000);
    EXPECT_EQ(enemy->flameBurnEnt, kPlayer);
    level.framenum = 8;
    G_BurnMeGood(a, enemy);
    EXPECT_LT(enemy->health, once);
}

TEST_F(FlameRules, SubmergedOrInvulnerablePlayersArePutOut)
{
    gentity_t* enemy = &g_entities[kEnemy];
    const vec3_t dir = {1, 0, 0};
    gentity_t* chunk = Chunk(dir);
    VectorSet(enemy->r.currentOrigin, 0, 0, 0);
    enemy->flameQuota = 20;
    enemy->waterlevel = 3;
    const int health = enemy->health;
    G_BurnTarget(chunk, enemy, ktrue);
    EXPECT_EQ(enemy->flameQuota, 0);
    // The end of the fire is set one millisecond into the past, so the player counts as no longer
    // burning in this very frame.
    EXPECT_EQ(enemy->s.onFireEnd, level.time - 1);
    EXPECT_EQ(enemy->health, health);

    enemy->waterlevel = 0;
    enemy->flameQuota = 20;
    // A power-up that runs out exactly now still protects, so the limit is inclusive.
    enemy->client->ps.powerups[PW_INVULNERABLE] = level.time;
    G_BurnTarget(chunk, enemy, ktrue);
    EXPECT_EQ(enemy->flameQuota, 0);
    EXPECT_EQ(enemy->health, health);
}

TEST_F(FlameRules, QuotaDecaysAUnitPer400MsBeforeTheNextBurn)
{
    gentity_t* enemy = &g_entities[kEnemy];
    const vec3_t dir = {1, 0, 0};
    gentity_t* chunk = Chunk(dir);
    VectorSet(enemy->r.currentOrigin, 0, 0, 0);
    enemy->flameQuota = 10;
    // 800 ms since the last update are two steps of 400, so 10 falls to 8 before this burn adds
    // its 5, making 13. The time then moves to now, or the same two units would be taken off again
    // at the next burn.
    enemy->flameQuotaTime = level.time - 800;
    G_BurnTarget(chunk, enemy, ktrue);
    EXPECT_EQ(enemy->flameQuota, 10 - 2 + 5);
    EXPECT_EQ(enemy->flameQuotaTime, level.time);
}

TEST_F(FlameRules, APlayerBehindAWallIsSparedButACrateIsNot)
{
    gentity_t* enemy = &g_entities[kEnemy];
    gentity_t* crate = AddEntity(100, "props_crate", ET_GENERAL);
    crate->takedamage = ktrue;
    crate->health = 50;
    const vec3_t dir = {1, 0, 0};
    gentity_t* chunk = Chunk(dir);
    // At full size both the player and the crate, about 30 units away, are within the chunk's
    // reach, so only the wall can make a difference.
    chunk->speed = 100;
    VectorSet(enemy->r.currentOrigin, 30, 0, 0);
    VectorSet(crate->r.currentOrigin, 30, 10, 40);
    const vec3_t wall = {10, 0, 40};
    HitNext(ENTITYNUM_WORLD, 0.2f, -1, 0, wall);
    const int health = enemy->health;
    G_BurnTarget(chunk, enemy, kfalse);
    G_BurnTarget(chunk, crate, kfalse);
    EXPECT_EQ(enemy->health, health);
    EXPECT_EQ(enemy->flameQuota, 0);
    // The same blocked trace answers for both. The crate loses 2 of its 50, the player neither
    // health nor quota.
    EXPECT_EQ(crate->health, 48);
}

// a blast that cannot reach a prop behind a wall still hurts it with a tenth when
// the prop's centre lies nearer than a fifth of the radius (0.2 in single
// precision, the comparison in double: 250 x 0.2 is 50.00000075, 200 x 0.2 is 40.0000006)
TEST_F(FlameRules, APropBehindAWallWithinAFifthOfTheRadiusTakesATenth)
{
    const struct
    {
        int newBox;
        float centre; // along x from the blast
        int health;   // after the blast, from 50
    } rows[] = {
        {1, 50, 42}, // radius 250: 100 x (1 - 50/250) = 80, a tenth 8
        {1, 49, 42}, // 100 x (1 - 49/250) = 80.4, a tenth 8
        {1, 51, 50}, // beyond a fifth: nothing
        {0, 40, 42}, // radius 200: 100 x (1 - 40/200) = 80, a tenth 8
        {0, 41, 50},
    };
    const int savedBox = g_newbbox.integer;
    for (const auto& r : rows)
    {
        g_newbbox.integer = r.newBox;
        gentity_t* crate = AddEntity(100, "props_crate", ET_GENERAL);
        crate->takedamage = ktrue;
        crate->health = 50;
        VectorSet(crate->r.currentOrigin, r.centre, 0, 0);
        VectorSet(crate->r.absmin, r.centre - 10, -10, -10);
        VectorSet(crate->r.absmax, r.centre + 10, 10, 10);
        inBox = {100};
        const vec3_t wall = {5, 0, 0};
        HitNext(ENTITYNUM_WORLD, 0.1f, -1, 0, wall); // every trace stops at the wall
        vec3_t origin = {0, 0, 0};
        G_RadiusDamage(origin, nullptr, player, 100, 200, nullptr, MOD_GRENADE);
        EXPECT_EQ(crate->health, r.health) << r.newBox << " " << r.centre;
    }
    g_newbbox.integer = savedBox;
}

// ---- mounted guns ----

class GunRules : public FlameRules
{
  protected:
    // A gun whose owner is itself has nobody at it; Mount puts the user's number there, and a
    // release writes the gun's own number back. The turn lasts 50 ms and then stops, so an aim set
    // in one think is reached by the next.
    gentity_t* Gun(int eType)
    {
        gentity_t* gun = AddEntity(100, "misc_mg42", eType);
        gun->s.number = 100;
        gun->r.ownerNum = gun->s.number;
        gun->s.apos.trType = TR_LINEAR_STOP;
        gun->s.apos.trDuration = 50;
        gun->timestamp = level.time + 1000;
        gun->varc = 45;
        gun->think = eType == ET_AAGUN ? aagun_think : mg42_think;
        return gun;
    }
    // Does by hand what activating the gun leads to: both sides are marked active, the gun is
    // owned by the user, and he stands 36 units behind it for a gun facing along x.
    void Mount(gentity_t* gun, gentity_t* user)
    {
        gun->active = user->active = ktrue;
        gun->r.ownerNum = user->s.number;
        user->client->ps.stats[STAT_HEALTH] = 100;
        VectorCopy(gun->r.currentOrigin, user->r.currentOrigin);
        user->r.currentOrigin[0] -= 36;
    }
};

TEST_F(GunRules, AGunTurnsTheShortWayToItsUserWithinOneThink)
{
    gentity_t* gun = Gun(ET_MG42_BARREL);
    gun->s.apos.trBase[YAW] = 170;
    Mount(gun, player);
    player->client->ps.viewangles[YAW] = -170;
    mg42_think(gun);
    // From 170 to -170 the short way is 20 degrees across the seam. Covered in 50 ms that is 400
    // degrees a second; the long way round would have been -6800. The angle reached is 190, which
    // normalizes to -170.
    EXPECT_EQ(gun->s.apos.trDelta[YAW], 400);
    vec3_t reached;
    BG_EvaluateTrajectory(&gun->s.apos, level.time + 50, reached, ktrue, 0);
    EXPECT_NEAR(AngleNormalize180(reached[YAW]), -170, 0.01f);
    EXPECT_EQ(player->client->ps.persistant[PERS_HWEAPON_USE], 1);
}

TEST_F(GunRules, TheUserIsKeptBehindTheGunAndReleasedOutOfRange)
{
    gentity_t* gun = Gun(ET_MG42_BARREL);
    VectorSet(gun->r.currentOrigin, 100, 0, 50);
    Mount(gun, player);
    player->r.currentOrigin[1] = 20;
    player->r.currentOrigin[2] = 30;
    mg42_think(gun);
    // 36 units behind the gun at x 100 is 64, and the 20 units he stood to the side are taken out.
    // His height stays his own 30, not the gun's 50.
    EXPECT_EQ(player->client->ps.origin[0], 64);
    EXPECT_EQ(player->client->ps.origin[1], 0);
    EXPECT_EQ(player->client->ps.origin[2], 30);

    // 129 units away along x is beyond the gun's range, so the next think lets him go and clears
    // both active flags and his weapon state.
    VectorSet(player->r.currentOrigin, 100 - 129, 0, 30);
    player->client->ps.weaponTime = 321;
    level.time += 50;
    mg42_think(gun);
    EXPECT_FALSE(gun->active);
    EXPECT_FALSE(player->active);
    EXPECT_EQ(player->client->ps.persistant[PERS_HWEAPON_USE], 0);
    EXPECT_EQ(gun->r.ownerNum, gun->s.number);
    // The gun keeps the weapon time of its last user, less the 50 ms of this think, so leaving the
    // gun does not wipe the wait for the next shot.
    EXPECT_EQ(gun->backupWeaponTime, 321 - 50);
}

TEST_F(GunRules, AFreeGunCoolsFrom1500ToNothingIn2500Ms)
{
    gentity_t* gun = Gun(ET_MG42_BARREL);
    gun->mg42weapHeat = 1500;
    gun->nextthink = level.time;
    int thinks = 0;
    // Each think takes 30 of the heat: 1500 / 30 = 50 thinks, 50 ms apart. The clock jumps to the
    // next due think, so no pass is idle, and the bound of 100 ends the loop if the heat does not
    // fall.
    while (gun->mg42weapHeat > 0 && thinks < 100)
    {
        G_RunThink(gun);
        thinks++;
        level.time = gun->nextthink;
    }
    EXPECT_EQ(thinks, 50);
    EXPECT_EQ(gun->mg42weapHeat, 0);
}

TEST_F(GunRules, AnAAGunCyclesItsFourBarrels)
{
    gentity_t* gun = Gun(ET_AAGUN);
    Mount(gun, player);
    // aagun_fire is given only the player, so the link from him to the gun has to be in place
    // before the shots.
    player->client->ps.viewlocked_entNum = gun->s.number;
    int barrels[5];
    for (int& b : barrels)
    {
        // The barrel index is read before each shot, so the first value is the starting barrel,
        // and the fifth shows the wrap after 3.
        b = gun->s.modelindex2;
        aagun_fire(player);
    }
    const int expected[5] = {0, 1, 2, 3, 0};
    for (int i = 0; i < 5; i++)
        EXPECT_EQ(barrels[i], expected[i]);
    EXPECT_TRUE(player->s.eFlags & 0x400000);
}

TEST_F(GunRules, MountedGunBulletsStopAtTheFirstWallAndNoImpactSurfacesDoNoDamage)
{
    gentity_t* gun = Gun(ET_MG42_BARREL);
    gentity_t* enemy = &g_entities[kEnemy];
    Mount(gun, player);
    vec3_t muzzle = {0, 0, 40}, fwd = {1, 0, 0}, rgt = {0, -1, 0}, upv = {0, 0, 1};
    const int health = enemy->health;

    const vec3_t sky = {500, 0, 40};
    HitNext(ENTITYNUM_WORLD, 0.1f, -1, 0, sky, SURF_NOIMPACT_BIT);
    Fire_Lead_Ext(gun, player, 100, 20, muzzle, fwd, rgt, upv, MOD_MACHINEGUN);
    // Unlike fire_lead, which leaves no mark on a no-impact face, the mounted gun still sends its
    // wall event here; only the damage is left out.
    EXPECT_EQ(TempEvents(EV_MG42BULLET_HIT_WALL).size(), 1u);
    EXPECT_EQ(enemy->health, health);

    const vec3_t body = {200, 0, 40};
    HitNext(kEnemy, 0.05f, -1, 0, body);
    Fire_Lead_Ext(gun, player, 100, 20, muzzle, fwd, rgt, upv, MOD_MACHINEGUN);
    const std::vector<gentity_t*> flesh = TempEvents(EV_MG42BULLET_HIT_FLESH);
    ASSERT_EQ(flesh.size(), 1u);
    // The flesh event names three entities: the victim in eventParm, the gun as the first other
    // entity and the man at it as the second.
    EXPECT_EQ(flesh[0]->s.eventParm, kEnemy);
    EXPECT_EQ(flesh[0]->s.otherEntityNum, gun->s.number);
    EXPECT_EQ(flesh[0]->s.otherEntityNum2, kPlayer);
    EXPECT_LT(enemy->health, health);
}

TEST_F(GunRules, NoNestIsBuiltWhenOnlyKnivesAreAllowed)
{
    gentity_t* map = AddEntity(100, "misc_mg42", ET_GENERAL);
    // The setting is global, so it goes back to 0 straight after the call, before the check can
    // end the test. The spawn function frees the map entity itself.
    g_knifeonly.integer = 1;
    SP_mg42(map);
    g_knifeonly.integer = 0;
    EXPECT_FALSE(map->inuse);
}

// ---- fire support placements ----

class SupportRules : public FlameRules
{
  protected:
    // The player stands 500 units behind the marker along x, which gives the run its direction.
    // The entity count ends just past the marker's slot, so what the strike spawns is found by the
    // scans from there on.
    gentity_t* Marker(int runs)
    {
        gentity_t* marker = AddEntity(100, "grenade", ET_MISSILE);
        marker->s.weapon = PW_SMOKE_MARKER;
        marker->s.teamNum = TEAM_AXIS;
        marker->parent = player;
        marker->count = runs;
        G_SetOrigin(marker, vec3_origin);
        VectorSet(player->r.currentOrigin, -500, 0, 0);
        level.num_entities = 101;
        return marker;
    }
    static std::vector<gentity_t*> Named(const char* classname)
    {
        std::vector<gentity_t*> out;
        for (int i = MAX_CLIENTS; i < level.num_entities; i++)
            if (g_entities[i].inuse && g_entities[i].classname &&
                !strcmp(g_entities[i].classname, classname))
                out.push_back(&g_entities[i]);
        return out;
    }
};

TEST_F(SupportRules, AnAirstrikeDropsTenBombsInALineAcrossTheMarker)
{
    gentity_t* marker = Marker(1);
    weapon_callAirStrike(marker);
    EXPECT_TRUE(marker->active);
    EXPECT_EQ(marker->think, G_ExplodeMissile);
    EXPECT_GT(level.axisBombCounter, 0);
    const std::vector<gentity_t*> bombs = Named("air strike");
    ASSERT_EQ(bombs.size(), 10u);
    // with open sky and no ground under them the bombs keep their run positions
    for (size_t i = 1; i < bombs.size(); i++)
        EXPECT_NEAR(Distance(bombs[i]->r.currentOrigin, bombs[i - 1]->r.currentOrigin), 150, 0.01f);
    // Ten bombs at 150 units span 1350. The sixth lies on the marker itself, so five fall before
    // it in the order of the run and four after.
    EXPECT_NEAR(VectorLength(bombs[5]->r.currentOrigin), 0, 0.01f);
    for (size_t i = 0; i < bombs.size(); i++)
    {
        // The bombs go off one after another, 100 ms apart, from one second on, each up to 50 ms
        // early or late: the last is due at 1900, give or take 50.
        const int due = level.time + 1000 + 100 * (int)i;
        EXPECT_GE(bombs[i]->nextthink, due - 50);
        EXPECT_LE(bombs[i]->nextthink, due + 50);
        EXPECT_EQ(bombs[i]->r.svFlags, SVF_NOCLIENT);
        EXPECT_EQ(bombs[i]->methodOfDeath, MOD_AIRSTRIKE);
        EXPECT_EQ(bombs[i]->damage, 400);
    }
    const std::vector<gentity_t*> messages = TempEvents(EV_AIRSTRIKEMESSAGE);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0]->s.density, 2);
    EXPECT_EQ(messages[0]->r.singleClient, kPlayer);
    EXPECT_EQ(messages[0]->r.svFlags, 0x820);
}

TEST_F(SupportRules, AMarkerUnderARoofAbortsButItsSideStaysCharged)
{
    gentity_t* marker = Marker(2);
    // The strike has already been counted as under way. Giving up takes it off that count again,
    // but the time charged to the side stays, and the caller is told with density 1 instead of the
    // 2 of an accepted strike.
    level.numActiveAirstrikes[0] = 1;
    const vec3_t roof = {0, 0, 200};
    HitNext(ENTITYNUM_WORLD, 0.05f, 0, -1, roof);
    weapon_callAirStrike(marker);
    EXPECT_FALSE(marker->active);
    EXPECT_EQ(level.numActiveAirstrikes[0], 0);
    EXPECT_GT(level.axisBombCounter, 0);
    EXPECT_TRUE(Named("air strike").empty());
    const std::vector<gentity_t*> messages = TempEvents(EV_AIRSTRIKEMESSAGE);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0]->s.density, 1);
}

TEST_F(SupportRules, ArtilleryFiresASpotterAndFourShellsEachWithItsIncomingSound)
{
    player->client->ps.stats[STAT_PLAYER_CLASS] = 3;
    player->client->sess.playerType = 3;
    level.lieutenantChargeTime[0] = 40000;
    // The bar takes 40000 ms to fill, and 50000 have passed, so the player is ready to call.
    player->client->ps.classWeaponTime = level.time - 50000;
    level.num_entities = 100;
    Weapon_Artillery(player);
    const std::vector<gentity_t*> spotter = Named("props_explosion");
    ASSERT_EQ(spotter.size(), 1u);
    EXPECT_EQ(spotter[0]->think, artillerySpotterThink);
    EXPECT_EQ(spotter[0]->nextthink, level.time + 5000);
    EXPECT_EQ(spotter[0]->splashDamage, 90);
    const std::vector<gentity_t*> rest = Named("air strike");
    ASSERT_EQ(rest.size(), 9u); // four shells, and five incoming sounds: the spotter's too
    // The first shell is the spotter, which has another class name; the rest share theirs with the
    // incoming sounds and are told apart by their think function.
    std::vector<gentity_t*> shells = spotter, sounds;
    for (gentity_t* e : rest)
        (e->think == G_AirStrikeExplode ? shells : sounds).push_back(e);
    ASSERT_EQ(shells.size(), 5u);
    ASSERT_EQ(sounds.size(), 5u);
    // each shell's sound comes 600 ms before it, where it lands
    for (gentity_t* shell : shells)
    {
        // Counting matches instead of looking for one catches both a missing sound and two for the
        // same shell. The spotter, due at 5000 ms, has its sound at 4400.
        int matching = 0;
        for (gentity_t* sound : sounds)
            matching += sound->think == artilleryThink &&
                        sound->nextthink == shell->nextthink - 600 &&
                        VectorCompare(sound->r.currentOrigin, shell->r.currentOrigin);
        EXPECT_EQ(matching, 1) << "shell due at " << shell->nextthink;
    }
    EXPECT_EQ(player->client->ps.classWeaponTime, level.time);
    EXPECT_GT(level.axisBombCounter, 0);
    const std::vector<gentity_t*> messages = TempEvents(EV_ARTYMESSAGE);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0]->s.density, 2);
}

TEST_F(SupportRules, AFieldOfficerAimingIntoTheSkyGetsNoMessage)
{
    player->client->ps.stats[STAT_PLAYER_CLASS] = 3;
    level.lieutenantChargeTime[0] = 40000;
    player->client->ps.classWeaponTime = level.time - 50000;
    level.num_entities = 100;
    const vec3_t sky = {3000, 0, 3000};
    HitNext(ENTITYNUM_WORLD, 0.3f, 0, -1, sky, SURF_NOIMPACT_BIT);
    Weapon_Artillery(player);
    EXPECT_TRUE(TempEvents(EV_ARTYMESSAGE).empty());
    // Nothing is charged either, so a call into the sky costs the side no support.
    EXPECT_EQ(level.axisBombCounter, 0);
}

// ---- support tools ----

TEST_F(SupportRules, APackTakesAQuarterOfAFullChargeOrLessWithSkill)
{
    level.medicChargeTime[0] = 40000;
    player->client->ps.classWeaponTime = level.time - 100000; // more than full
    Weapon_Medic(player);
    // The 100000 ms are first cut to a full bar of 40000, then a quarter, 10000, is taken, which
    // leaves 30000. Without the cut the player would still have more than a full bar. With first
    // aid 2 the price is 6000, leaving 34000.
    EXPECT_EQ(player->client->ps.classWeaponTime, level.time - 30000);
    player->client->ps.classWeaponTime = level.time - 100000;
    player->client->sess.skill[SK_FIRST_AID] = 2;
    Weapon_Medic(player);
    EXPECT_EQ(player->client->ps.classWeaponTime, level.time - 34000);
}

// The class-weapon clock wraps like the level clock: a clock at the far end of
// the int range is not a full bar, and a bar filled across the wrap is capped.
TEST_F(SupportRules, TheClassWeaponClockWrapsLikeTheLevelClock)
{
    level.medicChargeTime[0] = 40000;
    // The level time less INT_MIN passes the int range and comes out negative, so the bar is not
    // taken for full or capped; the clock simply moves on by the 10000 of a pack.
    player->client->ps.classWeaponTime = INT_MIN;
    Weapon_Medic(player);
    EXPECT_EQ(player->client->ps.classWeaponTime, INT_MIN + 10000);

    // 101000 ms since the clock, across the wrap: a full bar, then a quarter of it
    level.time = INT_MIN + 1000;
    // 99999 ms up to INT_MAX, one more over the wrap and 1000 after it make the 101000. Capped to
    // 40000 the clock stands at INT_MAX - 38999 = 2147444648, and the pack then adds 10000.
    player->client->ps.classWeaponTime = INT_MAX - 99999;
    Weapon_Medic(player);
    EXPECT_EQ(player->client->ps.classWeaponTime, 2147444648 + 10000);

    // the same for a landmine through the firing dispatch: half a bar
    level.engineerChargeTime[0] = 30000;
    player->client->ps.classWeaponTime = INT_MIN;
    player->s.weapon = 26;
    FireWeapon(player);
    EXPECT_EQ(player->client->ps.classWeaponTime, INT_MIN + 15000);
}

// A mine goes as soon as the movement lets it (a third of the bar above explosives skill 1,
// half below): placing it takes that share, so the bar never drops below empty.
TEST_F(SupportRules, ALandmineTakesTheShareOfTheBarTheMovementWaitedFor)
{
    struct Case
    {
        int skill;
        int elapsed; // of a 30000 ms bar, enough for the movement to let a mine go
        int after;   // classWeaponTime - level.time once the mine is placed
    };
    // Below skill 2 the price is half the bar, 15000, which leaves exactly nothing. From skill 2
    // it is 9900, a little under a third, so 10000 elapsed leave 100, seen as a clock 100 ms
    // behind the level time.
    const Case cases[] = {
        {0, 15000, 0}, {1, 15000, 0}, {2, 10000, -100}, {3, 10000, -100}, {4, 10000, -100}};
    level.engineerChargeTime[0] = 30000;
    player->s.weapon = 26;
    for (const Case& c : cases)
    {
        player->client->sess.skill[SK_EXPLOSIVES_AND_CONSTRUCTION] = c.skill;
        player->client->ps.classWeaponTime = level.time - c.elapsed;
        FireWeapon(player);
        EXPECT_EQ(player->client->ps.classWeaponTime - level.time, c.after) << "skill " << c.skill;
    }
}

TEST_F(SupportRules, ArtilleryReadinessCountsTheClassWeaponClockAcrossTheWrap)
{
    level.lieutenantChargeTime[0] = level.lieutenantChargeTime[1] = 40000;
    level.time = INT_MIN + 1000;
    // 39000 ms up to INT_MAX, one over the wrap and 1000 beyond make 40001, just over the 40000
    // needed. The second value makes 39001 and falls short.
    player->client->ps.classWeaponTime = INT_MAX - 39000; // 40001 ms ago, across the wrap
    EXPECT_TRUE(ReadyToCallArtillery(player));
    player->client->ps.classWeaponTime = INT_MAX - 38000; // 39001 ms ago
    EXPECT_FALSE(ReadyToCallArtillery(player));
}

TEST_F(SupportRules, ASyringeIntoTheAirOrAtAnEnemyGivesTheShotBack)
{
    const int clip = VKR_BG_FindClipForWeapon(WP_MEDIC_SYRINGE);
    // Weapon_Syringe is called directly, so nothing has been taken from the clip beforehand. The
    // refund therefore shows as a rise from 3 to 4, and to 5 after the enemy, although he is down.
    player->client->ps.ammoclip[clip] = 3;
    Weapon_Syringe(player);
    EXPECT_EQ(player->client->ps.ammoclip[clip], 4);
    g_entities[kEnemy].client->ps.pm_type = PM_DEAD;
    const vec3_t body = {30, 0, 0};
    HitNext(kEnemy, 0.5f, -1, 0, body);
    Weapon_Syringe(player);
    EXPECT_EQ(player->client->ps.ammoclip[clip], 5);
}

TEST_F(SupportRules, ATripmineWithNothingAheadIsPlaced64UnitsAheadInMidAir)
{
    VectorSet(player->client->ps.origin, 0, 0, 0);
    player->client->ps.viewheight = 40;
    level.num_entities = 100;
    G_PlaceTripmine(player);
    const std::vector<gentity_t*> mines = Named("tripmine");
    ASSERT_EQ(mines.size(), 1u);
    // The eye is at height 40 looking along x, and the clear trace ends 64 units on. The mine
    // stays there without a surface and arms after 2000 ms.
    EXPECT_EQ(mines[0]->r.currentOrigin[0], 64);
    EXPECT_EQ(mines[0]->r.currentOrigin[2], 40);
    EXPECT_EQ(mines[0]->s.eType, ET_BOMB);
    EXPECT_EQ(mines[0]->think, G_TripMinePrime);
    EXPECT_EQ(mines[0]->nextthink, level.time + 2000);
}

// ---- launchers ----

TEST_F(SupportRules, AnAimedThrowIsSlowerLowerAndBouncesWithHalfItsSpeed)
{
    VectorSet(player->client->ps.origin, 0, 0, 0);
    player->client->ps.viewheight = 40;
    VectorSet(muzzleEffect, 10, 0, 40);
    gentity_t* thrown = weapon_grenadelauncher_fire(player, PW_GRENADE);
    EXPECT_EQ(thrown->s.eFlags, EF_BOUNCE | EF_BOUNCE_HALF);
    EXPECT_NEAR(VectorLength(thrown->s.pos.trDelta), 650, 2);
    EXPECT_GT(thrown->s.pos.trDelta[2], 0); // tilted up
    EXPECT_EQ(thrown->s.pos.trType, TR_GRAVITY_LOW);
    EXPECT_EQ(thrown->nextthink, level.time + 2500); // no cook time: the default fuse

    player->client->ps.stats[STAT_XP] |= AIM_ACTIVE_BIT;
    // The time left on a cooked grenade becomes the fuse and is then cleared, so the next throw
    // does not inherit it and gets the default again.
    player->client->ps.grenadeTimeLeft = 1234;
    gentity_t* aimed = weapon_grenadelauncher_fire(player, PW_GRENADE);
    EXPECT_EQ(aimed->s.eFlags, EF_BOUNCE_HALF);
    EXPECT_NEAR(VectorLength(aimed->s.pos.trDelta), 300, 2);
    EXPECT_LT(aimed->s.pos.trDelta[2], 0); // tilted down
    EXPECT_EQ(aimed->nextthink, level.time + 1234);
    EXPECT_EQ(player->client->ps.grenadeTimeLeft, 0);

    // with the enlarged boxes every throw is a quarter faster and falls harder
    g_newbbox.integer = 1;
    player->client->ps.stats[STAT_XP] = 0;
    gentity_t* enlarged = weapon_grenadelauncher_fire(player, PW_GRENADE);
    g_newbbox.integer = 0;
    EXPECT_NEAR(VectorLength(enlarged->s.pos.trDelta), 812.5f, 2);
    EXPECT_EQ(enlarged->s.pos.trType, TR_LINEAR_PATH);
}

TEST_F(SupportRules, AnAimedThrowHalvesTheBounceOfHandGrenadesOnlyNotOfTheMarker)
{
    VectorSet(player->client->ps.origin, 0, 0, 0);
    player->client->ps.viewheight = 40;
    VectorSet(muzzleEffect, 10, 0, 40);
    player->client->ps.stats[STAT_XP] |= AIM_ACTIVE_BIT;
    // The expected flags are written as numbers here: 0x8000000 is the half bounce, as the grenade
    // of the test above shows.
    const struct
    {
        int weapon;
        int eFlags;
    } rows[] = {
        {PW_FLASHBANG, 0x8000000},
        {PW_GRENADE, 0x8000000},
        {PW_SMOKE_GRENADE, 0x8000000},
        {PW_SMOKE_MARKER, 0x4000000 | 0x8000000}, // the airstrike marker bounces fully
    };
    for (const auto& row : rows)
    {
        gentity_t* thrown = weapon_grenadelauncher_fire(player, row.weapon);
        EXPECT_EQ(thrown->s.eFlags, row.eFlags) << row.weapon;
    }
}

TEST_F(SupportRules, AMortarFiredLevelFliesSixtyDegreesUp)
{
    VectorSet(player->client->ps.origin, 0, 0, 0);
    VectorSet(muzzleEffect, 10, 0, 40);
    gentity_t* shell = weapon_mortar_fire(player, PW_MORTAR);
    EXPECT_STREQ(shell->classname, "mortar_grenade");
    // 3300 x cos 60, where cos 60 in single precision lies just below a half
    EXPECT_NEAR(shell->s.pos.trDelta[0], 1650, 1);
    EXPECT_EQ(shell->s.pos.trDelta[2], 1428); // 1650 x sin 60, truncated
    EXPECT_EQ(shell->damage, 400);
    EXPECT_EQ(shell->s.eFlags, 0);
    // No think is due, so the shell has no fuse.
    EXPECT_EQ(shell->nextthink, 0);
}

TEST_F(SupportRules, AGrenadeThrownAgainstAWallStartsWhereTheEyeTraceIsBlocked)
{
    VectorSet(player->client->ps.origin, 0, 0, 0);
    player->client->ps.viewheight = 40;
    // The muzzle lies at 20, behind a wall the eye trace meets at 5.5. Starting at the muzzle
    // would put the grenade on the far side.
    VectorSet(muzzleEffect, 20, 0, 40);
    const vec3_t wall = {5.5f, 0.25f, 40};
    HitNext(ENTITYNUM_WORLD, 0.3f, -1, 0, wall);
    gentity_t* thrown = weapon_grenadelauncher_fire(player, PW_GRENADE);
    // snapped to whole units toward the eye
    EXPECT_EQ(thrown->s.pos.trBase[0], 5);
    EXPECT_EQ(thrown->s.pos.trBase[1], 0);
    EXPECT_EQ(thrown->s.pos.trBase[2], 40);
}

TEST_F(SupportRules, DynamiteAtAnEnemyObjectivePlaysTheSoundAndScoresThePlanter)
{
    gentity_t* objective = AddEntity(100, "trigger_objective_info", ET_OID_TRIGGER);
    objective->r.contents = CONTENTS_TRIGGER;
    objective->spawnflags = 1; // team 1's objective
    gentity_t* target = AddEntity(101, "func_explosive", ET_EXPLOSIVE);
    target->vkrObjectiveScore = 5;
    objective->target_ent = target;
    level.num_entities = 102;
    // The box query returns the objective's trigger, so the dynamite counts as lying in it
    // wherever it is.
    inBox = {100};
    vec3_t start = {0, 0, 0}, drop = {0, 0, -1};

    // team 1 at its own objective: the team sound event without a sound, nothing else
    gentity_t* own = fire_grenade(player, start, drop, PW_DYNAMITE);
    std::vector<gentity_t*> sounds = TempEvents(EV_GLOBAL_TEAM_SOUND);
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_EQ(sounds[0]->s.teamNum, TEAM_AXIS);
    EXPECT_EQ(sounds[0]->s.eventParm, 0);
    EXPECT_FALSE(level.vkrBombPlanted);
    EXPECT_EQ(own->nextthink, level.time + 45000);
    EXPECT_EQ(own->s.teamNum, TEAM_AXIS);
    // Frees the event of the first planting, so that exactly one is in the table after the second.
    G_FreeEntity(sounds[0]);

    gentity_t* enemy = &g_entities[kEnemy];
    g_gametype.integer = GT_KORV_LMS; // where the objective's score is a kill score
    // The score is compared with its value before the plant: the target's 5 points go to the
    // planter on top of what he had.
    const int score = enemy->client->ps.persistant[PERS_SCORE];
    fire_grenade(enemy, start, drop, PW_DYNAMITE);
    sounds = TempEvents(EV_GLOBAL_TEAM_SOUND);
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_EQ(sounds[0]->s.eventParm,
              G_SoundIndex("sound/multiplayer/allies/a-dynamite_planted.wav"));
    EXPECT_TRUE(level.vkrBombPlanted);
    EXPECT_EQ(enemy->client->ps.persistant[PERS_SCORE], score + 5);
}

TEST_F(SupportRules, ASyringeRevivesAFallenTeamMateWithHalfHealthInPlace)
{
    gentity_t* mate = &g_entities[kMate];
    gclient_t* cl = mate->client;
    cl->ps.pm_type = PM_DEAD;
    cl->ps.stats[STAT_MAX_HEALTH] = 100;
    cl->sess.playerType = 1;
    // An unusual amount, so that a revive which handed out fresh ammunition would be noticed. The
    // x and y of the origin serve the same purpose for a revive at a spawn point.
    cl->ps.ammo[5] = 77;
    VectorSet(cl->ps.origin, 30, 5, 24);
    // On a dead player this flag tells that a team mate killed him; it is off here, so the revive
    // earns its 2 points.
    mate->isProp = kfalse;
    const vec3_t body = {30, 0, 0};
    HitNext(kMate, 0.5f, -1, 0, body);
    g_gametype.integer = 0; // a game type of personal scores
    const int points = player->client->sess.game_points;
    Weapon_Syringe(player);
    traceSet = false;
    EXPECT_NE(cl->ps.pm_type, PM_DEAD);
    EXPECT_EQ(mate->health, 50);
    EXPECT_EQ(cl->ps.ammo[5], 77);
    EXPECT_EQ(cl->ps.origin[0], 30);
    EXPECT_EQ(cl->ps.origin[1], 5);
    // The revived player keeps the number of the one who brought him back in this field.
    EXPECT_EQ(mate->props_frame_state, kPlayer);
    EXPECT_EQ(player->client->sess.game_points, points + 2);
    // the counters hold the half health: a fall of 1 then takes him from it, legs 1 and body
    // 50: 100 x 50 x 99 x 0.0001f = 49.49999
    EXPECT_EQ(cl->ps.holdable[3], 50);
    g_gamestate.integer = GS_PLAYING;
    G_Damage(mate, nullptr, nullptr, nullptr, nullptr, 1, 0, MOD_FALLING);
    EXPECT_EQ(mate->health, 49);
}

TEST_F(SupportRules, ReviveAfterATeamKillScoresNothingAndFirstAid3GivesFullHealth)
{
    gentity_t* mate = &g_entities[kMate];
    mate->client->ps.pm_type = PM_DEAD;
    mate->client->ps.stats[STAT_MAX_HEALTH] = 100;
    mate->isProp = ktrue; // killed by a team mate
    // Skill 3 raises the result from half of the maximum of 100 to all of it, and the flag above
    // stops the points without stopping the revive.
    player->client->sess.skill[SK_FIRST_AID] = 3;
    g_gametype.integer = 0;
    const vec3_t body = {30, 0, 0};
    HitNext(kMate, 0.5f, -1, 0, body);
    Weapon_Syringe(player);
    traceSet = false;
    EXPECT_EQ(mate->health, 100);
    EXPECT_EQ(player->client->sess.game_points, 0);
}

} // namespace
