// What the bot library asks of the world, over a scripted entity table: trace
// masks and answers, smoke blocking, capsule checks, entity bounds, owners,
// ammunition, identities and the library's prints.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "g_vexabot.h"
#include "sight_host.h"

namespace
{

// Checks the ND_ queries directly, with no library loaded, over g_entities and a host whose
// answers each test scripts. SetUp puts the sight host behind the game's system calls and resets
// the handles; a test then places entities, sets up a hit with Hit or a field of sight, calls a
// query and compares the answer. The counters world.traces and sight.capsuleCalls show whether a
// query reached the host or was settled before it. Both add up within a test, so a test that
// counts twice clears them in between.
class EngineQueries : public WorldTest
{
  protected:
    // The base fixture goes first and dllEntry after it, so that SightSyscall is the handler left
    // in force. The global sight is replaced by a fresh one, otherwise a field such as inPvs or
    // normalZ set by one test would reach the next.
    void SetUp() override
    {
        WorldTest::SetUp();
        sight = SightHost();
        dllEntry(SightSyscall);
        level.maxclients = 8;
        level.num_entities = 300;
        Bot_ResetHandles();
    }

    static GameEntity Handle(int num) { return HandleFromEntity(&g_entities[num]); }

    // Puts a smoke bomb in slot num whose smoke began startedAgo milliseconds before level.time.
    // The created event enters it in the smoke cache, so the order of calls to this helper is the
    // order of the cache, whatever the slot numbers are.
    static gentity_t* Smoke(int num, float x, float y, int startedAgo)
    {
        gentity_t* e = AddEntity(num, "smoke_bomb", ET_MISSILE);
        e->s.weapon = WP_SMOKE_BOMB;
        VectorSet(e->s.pos.trBase, x, y, -32);
        e->s.effect1Time = level.time - startedAgo;
        Bot_Event_EntityCreated(e); // the library is not loaded: only cached
        return e;
    }

    // Traces along x at height 0 with y held fixed, so for a cloud placed at y 0 the argument y is
    // how far the line passes beside its centre.
    static obResult Trace(obTraceResult& r, float y, float fromX, float toX, int mask,
                          int user = -1)
    {
        vec3_t start = {fromX, y, 0};
        vec3_t end = {toX, y, 0};
        return ND_TraceLine(r, start, end, nullptr, mask, user, False);
    }
};

// Each row gives a library mask and the game contents it must become. TR_MASK_ALL wins over the
// bits beside it and gives -1. Bits with no counterpart add nothing, so slime with grate gives 0.
// Read with the contents table in the next test, 0x38 for water is 8 + 16 + 32: lava, slime and
// water together.
TEST_F(EngineQueries, MaskTranslationTable)
{
    struct Case
    {
        int bot;
        int game;
    } cases[] = {
        {TR_MASK_ALL | TR_MASK_SOLID, -1},
        {TR_MASK_SOLID, 1},
        {TR_MASK_SOLID | TR_MASK_PLAYER, 0x2010001},
        {TR_MASK_SHOT, 0x6000001},
        {TR_MASK_OPAQUE, 9},
        {TR_MASK_WATER, 0x38},
        {TR_MASK_SLIME | TR_MASK_GRATE, 0},
        {TR_MASK_PLAYERCLIP, 0x10000},
        {TR_MASK_FLOODFILL | TR_MASK_PLAYERCLIP, 0x10001},
        {TR_MASK_FLOODFILLENT, 0x10001},
        {TR_MASK_VISIBLE, 9},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ND_GameTraceMask(c.bot), c.game) << c.bot;
}

// The way back, from game bits to library bits. Each bit is translated by itself, so 1 | 32 comes
// out as solid and water, and bits the library has no name for are dropped: 0x2000000 | 0x100
// gives 0, as does surface 16 | 4.
TEST_F(EngineQueries, ContentsAndSurfaceTables)
{
    struct Case
    {
        int game;
        int bot;
    } contents[] = {
        {1, CONT_SOLID},
        {32, CONT_WATER},
        {16, CONT_SLIME},
        {64, CONT_FOG},
        {0x4000, CONT_MOVER},
        {0x40000000, CONT_TRIGGER},
        {8, CONT_LAVA},
        {0x40000, CONT_TELEPORTER},
        {0x10000, CONT_PLYRCLIP},
        {0x2000000 | 0x100, 0},
        {1 | 32, CONT_SOLID | CONT_WATER},
    };
    for (const Case& c : contents)
        EXPECT_EQ(ND_BotContents(c.game), c.bot) << c.game;
    EXPECT_EQ(ND_BotSurface(2), SURFACE_SLICK);
    EXPECT_EQ(ND_BotSurface(8), SURFACE_LADDER);
    EXPECT_EQ(ND_BotSurface(16 | 4), 0);
}

TEST_F(EngineQueries, OutOfViewAnswersWithoutTouchingTheOtherFields)
{
    sight.inPvs = false;
    obTraceResult r;
    // The result is filled with odd values first, so that a field the query leaves alone can be
    // told from one it writes. Only the fraction and the hit entity are written on OutOfPVS; a
    // caller must look at the return code before reading the normal, the end position or
    // m_StartSolid.
    r.m_Fraction = 0.5f;
    VectorSet(r.m_Normal, 7, 8, 9);
    VectorSet(r.m_Endpos, 1, 2, 3);
    r.m_StartSolid = 42;
    vec3_t start = {0, 0, 0}, end = {500, 0, 0};
    EXPECT_EQ(ND_TraceLine(r, start, end, nullptr, TR_MASK_SOLID, 0, True), OutOfPVS);
    EXPECT_EQ(r.m_Fraction, 0.0f);
    EXPECT_EQ(r.m_HitEntity.AsInt(), GameEntity(BOT_HANDLE_NONE).AsInt());
    EXPECT_EQ(r.m_Normal[2], 9.0f);
    EXPECT_EQ(r.m_Endpos[0], 1.0f);
    EXPECT_EQ(r.m_StartSolid, 42);
    EXPECT_TRUE(world.traces.empty());
    // without the flag the visible set is not asked
    EXPECT_EQ(ND_TraceLine(r, start, end, nullptr, TR_MASK_SOLID, 0, False), Success);
    EXPECT_EQ(r.m_Fraction, 1.0f);
}

TEST_F(EngineQueries, SmokeOfFiveSecondsBlocksAt150ButNotAt170)
{
    // The cloud stands at x 500 on y 0 and the traces run from 0 to 1000, so at this age its reach
    // to the side lies somewhere between 150 and 170.
    gentity_t* smoke = Smoke(200, 500, 0, 5000);
    const int mask = TR_MASK_SOLID | TR_MASK_SMOKEBOMB;
    obTraceResult r;
    EXPECT_EQ(Trace(r, 150, 0, 1000, mask), Success);
    EXPECT_EQ(r.m_Fraction, 0.0f);
    EXPECT_EQ(r.m_HitEntity.AsInt(), Handle(200).AsInt());
    // A blocking cloud is the whole answer: the fraction is 0, the hit entity is the smoke bomb,
    // and the host is not asked for a trace.
    EXPECT_TRUE(world.traces.empty());

    EXPECT_EQ(Trace(r, 170, 0, 1000, mask), Success);
    EXPECT_EQ(r.m_Fraction, 1.0f);
    EXPECT_EQ(world.traces.size(), 1u);

    // short segments and traces without the smoke bit see through
    EXPECT_EQ(Trace(r, 0, 480, 530, mask), Success);
    // This segment is 50 units long and runs straight through the centre at 500, so only its
    // length can have let it through.
    EXPECT_EQ(r.m_Fraction, 1.0f);
    EXPECT_EQ(Trace(r, 0, 0, 1000, TR_MASK_SOLID), Success);
    EXPECT_EQ(r.m_Fraction, 1.0f);
    // The smoke bit is still set in this mask; TR_MASK_ALL beside it turns the smoke check off.
    EXPECT_EQ(Trace(r, 0, 0, 1000, mask | TR_MASK_ALL), Success);
    EXPECT_EQ(r.m_Fraction, 1.0f);

    // a freed slot taken by something else is no smoke
    smoke->inuse = kfalse;
    // The slot is cleared by hand with no deleted event, so the query has to look at the entity
    // itself and not rely on the cache entry alone.
    EXPECT_EQ(Trace(r, 0, 0, 1000, mask), Success);
    EXPECT_EQ(r.m_Fraction, 1.0f);
}

TEST_F(EngineQueries, OfTwoCloudsOnTheLineTheFirstInTheCacheBlocks)
{
    // thrown in the opposite order of their numbers; a stale entry sits first in the cache
    gentity_t* stale = Smoke(310, 500, 0, 5000);
    // Slot 240 is entered before 220. A search by slot number would answer 220; the expected
    // answer is 240, the earlier entry.
    Smoke(240, 300, 0, 5000);
    Smoke(220, 700, 0, 5000);
    // Taking the weapon away after the event makes the first cache entry stale. It must be passed
    // over without ending the search.
    stale->s.weapon = WP_NONE;
    obTraceResult r;
    EXPECT_EQ(Trace(r, 0, 0, 1000, TR_MASK_SOLID | TR_MASK_SMOKEBOMB), Success);
    EXPECT_EQ(r.m_Fraction, 0.0f);
    EXPECT_EQ(r.m_HitEntity.AsInt(), Handle(240).AsInt());
    // a cloud off the line does not count, however early in the cache
    G_FreeEntity(&g_entities[240]);
    // This cloud lies 900 units to the side. It has the lowest slot number of the three, yet the
    // answer is 220, which stands on the line at x 700.
    Smoke(210, 500, 900, 5000);
    EXPECT_EQ(Trace(r, 0, 0, 1000, TR_MASK_SOLID | TR_MASK_SMOKEBOMB), Success);
    EXPECT_EQ(r.m_HitEntity.AsInt(), Handle(220).AsInt());
}

// the answers bit for bit, as the math functions give them for the angles of the moment
TEST_F(EngineQueries, OrientationAndCentreFollowTheAnglesOfTheMoment)
{
    gentity_t* crane = AddEntity(120, "func_static", ET_MOVER);
    gentity_t* gate = AddEntity(121, "func_static", ET_MOVER);
    VectorSet(crane->r.currentOrigin, 100, 200, 0);
    VectorSet(crane->r.mins, 0, -8, 0);
    VectorSet(crane->r.maxs, 64, 8, 32);
    VectorSet(gate->r.currentOrigin, -50, 0, 10);
    VectorSet(gate->r.mins, -4, 0, -4);
    VectorSet(gate->r.maxs, 4, 96, 4);
    // The enemy is a client, so it takes the other branch below: its orientation comes from the
    // view angles, its box from the entity angles.
    gentity_t* enemy = &g_entities[kEnemy];
    // the same angles asked twice, back to zero, a negative zero, both entities in turn
    const float angles[][3] = {{0, 90, 0},    {0, 90, 0},    {10, 45, 5}, {0, 0, 0},
                               {0, -0.0f, 0}, {-30, 270, 0}, {0, 90, 0}};
    // Results are compared with memcmp, so an answer kept from an earlier round may be reused only
    // for the very same angles. Negative zero equals zero in a float comparison but can give
    // vectors that differ in the sign bit, which this comparison would notice.
    for (const auto& a : angles)
    {
        VectorCopy(a, crane->r.currentAngles);
        // The gate gets the two angles swapped, and the enemy's view and body are turned 1 and 2
        // degrees further than the crane. An answer kept for one entity and given to another would
        // therefore show up in most rounds.
        VectorSet(gate->r.currentAngles, a[1], a[0], 0);
        VectorSet(enemy->client->ps.viewangles, a[0], a[1] + 1, a[2]);
        VectorSet(enemy->r.currentAngles, 0, a[1] + 2, 0);
        for (gentity_t* e : {crane, gate, enemy})
        {
            SCOPED_TRACE(testing::Message() << ENTINDEX(e) << ": " << a[0] << " " << a[1]);
            const float* view = e->client ? e->client->ps.viewangles : e->r.currentAngles;
            vec3_t fwd, right, up, wantFwd, wantRight, wantUp;
            ASSERT_EQ(ND_GetEntityOrientation(HandleFromEntity(e), fwd, right, up), Success);
            AngleVectors(view, wantFwd, wantRight, wantUp);
            EXPECT_EQ(memcmp(fwd, wantFwd, sizeof(vec3_t)), 0);
            EXPECT_EQ(memcmp(right, wantRight, sizeof(vec3_t)), 0);
            EXPECT_EQ(memcmp(up, wantUp, sizeof(vec3_t)), 0);
            if (e->client)
            {
                // a player's box turns with its entity angles, its orientation with its view:
                // asked in turn, each answer stays that of its own angles
                vec3_t centre, axis[3], axis0, axis1, axis2, extents;
                AnglesToAxis(e->r.currentAngles, axis);
                ASSERT_EQ(
                    ND_GetEntityWorldOBB(HandleFromEntity(e), centre, axis0, axis1, axis2, extents),
                    Success);
                EXPECT_EQ(memcmp(axis0, axis[0], sizeof(vec3_t)), 0);
                // The second axis is checked against AnglesToAxis, not AngleVectors: the first
                // points left, the second right, so the two differ in sign.
                EXPECT_EQ(memcmp(axis1, axis[1], sizeof(vec3_t)), 0);
                ASSERT_EQ(ND_GetEntityOrientation(HandleFromEntity(e), fwd, right, up), Success);
                EXPECT_EQ(memcmp(fwd, wantFwd, sizeof(vec3_t)), 0);
                EXPECT_EQ(memcmp(up, wantUp, sizeof(vec3_t)), 0);
                continue;
            }
            vec3_t centre, axis[3], want, size;
            ASSERT_EQ(ND_GetEntityPosition(HandleFromEntity(e), centre), Success);
            AnglesToAxis(e->r.currentAngles, axis);
            // The wanted centre is the middle of the local box, carried along the turned axes from
            // the origin. The additions go through axes 0, 1 and 2 in that order; float rounding
            // depends on the order, so a change here or in the query can break the bitwise
            // comparison.
            VectorAdd(e->r.mins, e->r.maxs, size);
            VectorScale(size, 0.5f, size);
            VectorCopy(e->r.currentOrigin, want);
            for (int i = 0; i < 3; i++)
                VectorMA(want, size[i], axis[i], want);
            EXPECT_EQ(memcmp(centre, want, sizeof(vec3_t)), 0);
            vec3_t obbCentre, axis0, axis1, axis2, extents;
            ASSERT_EQ(
                ND_GetEntityWorldOBB(HandleFromEntity(e), obbCentre, axis0, axis1, axis2, extents),
                Success);
            EXPECT_EQ(memcmp(axis1, axis[1], sizeof(vec3_t)), 0);
        }
    }
    // worked by hand: turned 90 degrees, the crane's arm reaches along +y
    VectorSet(crane->r.currentAngles, 0, 90, 0);
    vec3_t centre;
    ND_GetEntityPosition(HandleFromEntity(crane), centre);
    // The middle of the crane's box is (32, 0, 16). At yaw 90 its forward axis is +y, so 32 is
    // added to y: 200 + 32 = 232, while x stays 100 and z becomes 16.
    EXPECT_NEAR(centre[0], 100, 1e-3);
    EXPECT_NEAR(centre[1], 232, 1e-3);
    EXPECT_NEAR(centre[2], 16, 1e-3);
}

TEST_F(EngineQueries, SkipNumberOutsideTheTableBecomesNone)
{
    struct Case
    {
        int user;
        int pass;
    } cases[] = {{-1, ENTITYNUM_NONE},
                 {5000, ENTITYNUM_NONE},
                 {INT32_MIN, ENTITYNUM_NONE},
                 {7, 7},
                 {1023, 1023}};
    for (const Case& c : cases)
    {
        // Without this the first record would still be that of the row before, and each row reads
        // traces[0].
        world.traces.clear();
        obTraceResult r;
        Trace(r, 0, 0, 100, TR_MASK_SOLID, c.user);
        ASSERT_EQ(world.traces.size(), 1u);
        EXPECT_EQ(world.traces[0].passEntityNum, c.pass) << c.user;
    }
}

TEST_F(EngineQueries, HitEntityIsAHandleAndWorldIsNone)
{
    AddEntity(100, "func_door", ET_MOVER);
    obTraceResult r;
    // The hit reports contents 1 and surface flag 2, which the tables above turn into CONT_SOLID
    // and SURFACE_SLICK.
    Hit(100, 50, 1, 2);
    Trace(r, 0, 0, 100, TR_MASK_SOLID);
    EXPECT_EQ(r.m_HitEntity.AsInt(), Handle(100).AsInt());
    EXPECT_EQ(r.m_Contents, CONT_SOLID);
    EXPECT_EQ(r.m_Surface, SURFACE_SLICK);
    Hit(ENTITYNUM_WORLD, 50);
    Trace(r, 0, 0, 100, TR_MASK_SOLID);
    // Hitting the world and hitting nothing look the same in m_HitEntity. A caller has to tell
    // them apart by m_Fraction.
    EXPECT_EQ(r.m_HitEntity.AsInt(), GameEntity(BOT_HANDLE_NONE).AsInt());
}

TEST_F(EngineQueries, NonFiniteCapsuleIsStuckWithoutAHostCall)
{
    const float bad[] = {NAN, INFINITY, -INFINITY};
    for (float v : bad)
    {
        for (int field = 0; field < 4; field++)
        {
            vec3_t start = {0, 0, 0}, end = {0, 0, -100};
            AABB box = {{-16, -16, -24}, {16, 16, 48}};
            // The pointers let the inner loop spoil one vector at a time, in its y component. The
            // vectors and the box are declared inside the loop, so every pass starts from good
            // values and has exactly one bad number.
            float* target[] = {start, end, box.m_Mins, box.m_Maxs};
            target[field][1] = v;
            obTraceResult r;
            EXPECT_EQ(
                ND_TraceLine(r, start, end, &box, TR_MASK_SOLID | TR_MASK_NAVCAPSULE, 0, False),
                Success);
            EXPECT_EQ(r.m_StartSolid, 1);
            EXPECT_EQ(r.m_Fraction, 0.0f);
        }
    }
    // a box turned inside out is as bad
    vec3_t start = {0, 0, 0}, end = {0, 0, -100};
    // The x bounds are swapped, 16 to -16. All numbers are finite, so this is caught by the order
    // of the bounds.
    AABB inverted = {{16, -16, -24}, {-16, 16, 48}};
    obTraceResult r;
    ND_TraceLine(r, start, end, &inverted, TR_MASK_NAVCAPSULE, 0, False);
    EXPECT_EQ(r.m_StartSolid, 1);
    // Covers all the calls above, 3 values times 4 vectors plus the inverted box: 13 queries and
    // not one request to the host.
    EXPECT_EQ(sight.capsuleCalls, 0);
    EXPECT_TRUE(world.traces.empty());
}

// With start equal to end there is no path to sweep, so the query tests the place with a small
// move up and one down. The nudges do not show in the answer: the end position stays at the height
// asked for, 30, whether the place is free or blocked.
TEST_F(EngineQueries, StationaryCapsuleIsNudgedUpThenDown)
{
    vec3_t at = {10, 20, 30};
    AABB box = {{-16, -16, -24}, {16, 16, 48}};
    obTraceResult r;
    ND_TraceLine(r, at, at, &box, TR_MASK_NAVCAPSULE | TR_MASK_SOLID, 0, False);
    EXPECT_EQ(sight.capsuleCalls, 2);
    EXPECT_EQ(r.m_StartSolid, 0);
    EXPECT_FLOAT_EQ(r.m_Endpos[2], 30);
    ASSERT_EQ(world.traces.size(), 2u);

    // blocked going up: stuck where it stands, the downward nudge is not made
    sight.capsuleCalls = 0;
    Hit(ENTITYNUM_WORLD, 10);
    ND_TraceLine(r, at, at, &box, TR_MASK_NAVCAPSULE | TR_MASK_SOLID, 0, False);
    EXPECT_EQ(sight.capsuleCalls, 1);
    EXPECT_EQ(r.m_StartSolid, 1);
    EXPECT_EQ(r.m_Fraction, 0.0f);
    EXPECT_FLOAT_EQ(r.m_Endpos[2], 30);
}

TEST_F(EngineQueries, DownwardCapsuleIgnoresASlopeThatIsNoGround)
{
    gentity_t* crate = AddEntity(100, "misc_crate", ET_GENERAL); // no brush: no ground
    (void)crate;
    vec3_t start = {0, 0, 100}, end = {0, 0, -100};
    AABB box = {{-16, -16, -24}, {16, 16, 48}};
    // A z normal of 0.8 counts as flat enough to stand on, and the crate is no ground, so the hit
    // is reported as a full miss: fraction 1, no entity, end at -100. At 0.5 the face is steep and
    // the hit is kept.
    sight.normalZ = 0.8f;
    Hit(100, 0);
    obTraceResult r;
    ND_TraceLine(r, start, end, &box, TR_MASK_NAVCAPSULE | TR_MASK_SOLID, 0, False);
    EXPECT_EQ(r.m_Fraction, 1.0f);
    EXPECT_EQ(r.m_HitEntity.AsInt(), GameEntity(BOT_HANDLE_NONE).AsInt());
    EXPECT_FLOAT_EQ(r.m_Endpos[2], -100);

    // the world is ground: the hit stands
    Hit(ENTITYNUM_WORLD, 0);
    ND_TraceLine(r, start, end, &box, TR_MASK_NAVCAPSULE | TR_MASK_SOLID, 0, False);
    EXPECT_LT(r.m_Fraction, 1.0f);
    // a steep face of the same crate stands too
    sight.normalZ = 0.5f;
    Hit(100, 0);
    ND_TraceLine(r, start, end, &box, TR_MASK_NAVCAPSULE | TR_MASK_SOLID, 0, False);
    EXPECT_LT(r.m_Fraction, 1.0f);
}

// ---- entity state ----

TEST_F(EngineQueries, AmmunitionOfAWeaponNotCarriedIsZeroAndSuccess)
{
    // Starting from -1 shows that the zeros are written by the query. A client without the weapon
    // gets Success with zeros, while an entity that is no client gets InvalidEntity.
    int cur = -1, max = -1;
    EXPECT_EQ(ND_GetCurrentAmmo(Handle(kPlayer), 12345, cur, max), Success);
    EXPECT_EQ(cur, 0);
    EXPECT_EQ(max, 0);
    AddEntity(100, "misc_crate", ET_GENERAL);
    EXPECT_EQ(ND_GetCurrentAmmo(Handle(100), 1, cur, max), InvalidEntity);
    EXPECT_EQ(ND_GetCurrentWeaponClip(Handle(100), cur, max), InvalidEntity);
}

TEST_F(EngineQueries, WorldBoxesOfClientsAndGuns)
{
    gentity_t* mate = &g_entities[kMate];
    VectorSet(mate->r.absmin, -15, -15, -24);
    VectorSet(mate->r.absmax, 15, 15, 32);
    AABB box;
    ASSERT_EQ(ND_GetEntityWorldAABB(Handle(kMate), box), Success);
    // A client's world box is reported 2 units higher than its absolute bounds: -24 becomes -22
    // and 32 becomes 34.
    EXPECT_FLOAT_EQ(box.m_Mins[2], -22);
    EXPECT_FLOAT_EQ(box.m_Maxs[2], 34);

    gentity_t* gun = AddEntity(100, "misc_mg42", ET_MG42_BARREL);
    VectorSet(gun->r.currentOrigin, 100, 0, 40);
    ASSERT_EQ(ND_GetEntityWorldAABB(Handle(100), box), Success);
    // The gun has no bounds of its own here. The fixed local box is moved to the origin: 100 - 8 =
    // 92 for the low x, 40 + 48 = 88 for the top.
    EXPECT_FLOAT_EQ(box.m_Mins[0], 92);
    EXPECT_FLOAT_EQ(box.m_Maxs[2], 88);
    ASSERT_EQ(ND_GetEntityLocalAABB(Handle(100), box), Success);
    EXPECT_FLOAT_EQ(box.m_Mins[0], -8);
    EXPECT_FLOAT_EQ(box.m_Maxs[2], 48);
}

TEST_F(EngineQueries, GunOwnerIsItsGunnerWhileHeMans)
{
    gentity_t* gun = AddEntity(100, "misc_mg42", ET_MG42_BARREL);
    // The owner number alone names nobody. The gunner must also carry the 0x20 flag and have
    // active set, and the steps below add these one at a time.
    gun->r.ownerNum = kMate;
    EXPECT_EQ(ND_GetEntityOwner(Handle(100)).AsInt(), GameEntity(BOT_HANDLE_NONE).AsInt());
    g_entities[kMate].s.eFlags |= 0x20;
    EXPECT_EQ(ND_GetEntityOwner(Handle(100)).AsInt(), GameEntity(BOT_HANDLE_NONE).AsInt())
        << "marked but not using the gun";
    g_entities[kMate].active = ktrue;
    EXPECT_EQ(ND_GetEntityOwner(Handle(100)).AsInt(), Handle(kMate).AsInt());
    // other plain entities have no owner; a missile names its own
    gentity_t* crate = AddEntity(101, "misc_crate", ET_GENERAL);
    crate->r.ownerNum = kMate;
    EXPECT_EQ(ND_GetEntityOwner(Handle(101)).AsInt(), GameEntity(BOT_HANDLE_NONE).AsInt());
    gentity_t* rocket = AddEntity(102, "rocket", ET_MISSILE);
    rocket->r.ownerNum = kEnemy;
    EXPECT_EQ(ND_GetEntityOwner(Handle(102)).AsInt(), Handle(kEnemy).AsInt());
}

TEST_F(EngineQueries, FlagOwnerIsItsLivingCarrier)
{
    g_maxclients.integer = 8;
    gentity_t* flag = AddEntity(100, "team_CTF_redflag", ET_ITEM);
    EXPECT_EQ(ND_GetEntityOwner(Handle(100)).AsInt(), GameEntity(BOT_HANDLE_NONE).AsInt());
    // The client is tied to the flag by the number of its base entity, 100, and also holds the
    // matching powerup.
    g_entities[kEnemy].client->flagParent = 100;
    g_entities[kEnemy].client->ps.powerups[PW_REDFLAG] = 1;
    EXPECT_EQ(ND_GetEntityOwner(Handle(100)).AsInt(), Handle(kEnemy).AsInt());
    // a dropped flag names its base
    gentity_t* dropped = AddEntity(120, "team_CTF_redflag", ET_ITEM);
    dropped->flags |= 0x1000;
    // The dropped flag sits in slot 120, a number no client refers to. The search goes through
    // otherEntityNum to base 100 and finds the enemy there.
    dropped->s.otherEntityNum = 100;
    EXPECT_EQ(VkrFlagCarrier(dropped), kEnemy);
    // Flag number and powerup stay set, so health alone ends the carrying.
    g_entities[kEnemy].health = 0;
    EXPECT_EQ(VkrFlagCarrier(flag), -1);
    (void)flag;
}

TEST_F(EngineQueries, IdentitiesAndHandleChecks)
{
    EXPECT_EQ(ND_IDFromEntity(ND_EntityFromID(ENTITYNUM_WORLD)), ENTITYNUM_WORLD);
    EXPECT_EQ(ND_EntityFromID(150).AsInt(), GameEntity(BOT_HANDLE_NONE).AsInt());
    EXPECT_EQ(ND_EntityFromID(-3).AsInt(), GameEntity(BOT_HANDLE_NONE).AsInt());
    EXPECT_EQ(ND_IDFromEntity(ND_EntityFromID(kMate)), kMate);
    // A handle holds the slot number in its low 16 bits and a serial above them. The world exists
    // whatever the serial says, here 77; for other entities an old serial makes the handle
    // invalid, as the last lines show.
    EXPECT_TRUE(ND_DoesEntityStillExist(GameEntity((obint32)((77 << 16) | ENTITYNUM_WORLD))));
    EXPECT_FALSE(ND_DoesEntityStillExist(GameEntity((obint32)0x8001)));
    EXPECT_FALSE(ND_DoesEntityStillExist(GameEntity((obint32)2000)));
    GameEntity mate = Handle(kMate);
    EXPECT_TRUE(ND_DoesEntityStillExist(mate));
    Bot_Event_EntityDeleted(&g_entities[kMate]); // the slot's serial moves on
    EXPECT_FALSE(ND_DoesEntityStillExist(mate));
}

TEST_F(EngineQueries, MapExtentsAreOrderedPerAxis)
{
    AABB box;
    ND_GetMapExtents(box);
    EXPECT_EQ(box.m_Maxs[2], 0.0f);
    level.mapcoordsValid = ktrue;
    // The x pair is given the wrong way round and the y pair the right way, so x must be swapped
    // and y left alone. Height is not part of the map coordinates and is set to 65535 either way.
    level.mapcoordsMins[0] = 500;
    level.mapcoordsMins[1] = -300;
    level.mapcoordsMaxs[0] = -200;
    level.mapcoordsMaxs[1] = 800;
    ND_GetMapExtents(box);
    EXPECT_EQ(box.m_Mins[0], -200.0f);
    EXPECT_EQ(box.m_Maxs[0], 500.0f);
    EXPECT_EQ(box.m_Mins[1], -300.0f);
    EXPECT_EQ(box.m_Maxs[1], 800.0f);
    EXPECT_EQ(box.m_Mins[2], -65535.0f);
    EXPECT_EQ(box.m_Maxs[2], 65535.0f);
}

TEST_F(EngineQueries, LibraryPrintsAreBoundedWithTabsExpanded)
{
    ND_PrintMessage(std::string(2000, 'a').c_str());
    // 1020 characters are kept from the 2000. The colour code in front and the newline at the end
    // are added on top.
    EXPECT_EQ(world.printed, "^2" + std::string(1020, 'a') + "\n");

    world.printed.clear();
    std::string tabbed = std::string(1019, 'b') + "\tccc";
    ND_PrintMessage(tabbed.c_str());
    // After 1019 characters the tab still fits as one and becomes four spaces, giving 1023; the
    // text behind it is dropped. A tab at the limit can therefore exceed it by three.
    EXPECT_EQ(world.printed, "^2" + std::string(1019, 'b') + "    \n");

    world.printed.clear();
    ND_PrintError("bad\x1b[2Jthing\r\nend");
    // The escape, return and newline characters are removed and the printable rest stays, so
    // "thing" and "end" run together. The query adds its own newline, and errors get ^1 where
    // messages get ^2.
    EXPECT_EQ(world.printed, "^1bad[2Jthingend\n");
    world.printed.clear();
    ND_PrintMessage(nullptr);
    EXPECT_EQ(world.printed, "");
}

} // namespace
