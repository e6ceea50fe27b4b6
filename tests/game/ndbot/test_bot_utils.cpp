// The shared bot utilities over a scripted entity table: name lookups, origins,
// the field-of-vision test, class-weapon charge, static lists, missile finders
// and the constructible predicates.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "ai_main.h"
#include "g_bot_utils.h"
#include "k_ext.h"
#include "game/clients/scripted_world.h"

namespace
{

// Fixture that puts names and entities into the scripted world before a lookup runs. Tests of pure
// angle arithmetic use plain TEST instead, as they need no world.
class BotUtils : public WorldTest
{
  protected:
    void SetUp() override
    {
        // The base set-up has to come first, so that nothing it does to the level can overwrite
        // the client limit set next.
        WorldTest::SetUp();
        level.maxclients = 8;
    }

    static void SetName(int client, const char* name)
    {
        // The doubled backslashes are literal separators, not a newline and a tab: the name Bob is
        // stored as \n\Bob\t\1, key n holding the name and key t the value 1.
        world.configstrings[CS_PLAYERS + client] = std::string("\\n\\") + name + "\\t\\1";
    }
};

TEST_F(BotUtils, ClientNameCleansColoursAndBoundsTheCopy)
{
    SetName(3, "^1Red^7Baron");
    char name[64];
    EXPECT_STREQ(ClientName(3, name, sizeof(name)), "RedBaron");
    // Four bytes hold three characters and the terminator, so the colour code uses up two of the
    // three.
    char small[4];
    // copied first, then cleaned: "^1R" leaves "R"
    EXPECT_STREQ(ClientName(3, small, sizeof(small)), "R");
}

TEST_F(BotUtils, ClientNameOutOfRangePrintsErrorAndPlaceholder)
{
    for (int client : {64, -1, 1000})
    {
        // Without clearing, the message printed for the previous client would satisfy the search
        // below even if this call printed nothing.
        world.printed.clear();
        char name[64];
        EXPECT_STREQ(ClientName(client, name, sizeof(name)), "[client out of range]");
        EXPECT_NE(world.printed.find("ClientName: client out of range\n"), std::string::npos);
    }
}

TEST_F(BotUtils, ClientFromNameMatchesCleanedNameIgnoringCase)
{
    SetName(kMate, "^2Sarge");
    SetName(5, "sarge"); // not in use
    EXPECT_EQ(ClientFromName("SARGE"), kMate);
    // Part of a name is no match here, unlike in FindClientByName below, which accepts one.
    EXPECT_EQ(ClientFromName("Sar"), -1);
    EXPECT_EQ(ClientFromName("nobody"), -1);
}

TEST_F(BotUtils, StristrEdgeCases)
{
    const char* text = "Hello World";
    EXPECT_EQ(stristr(text, "WORLD"), text + 6);
    EXPECT_EQ(stristr(text, ""), text);
    EXPECT_EQ(stristr("", "a"), nullptr);
    // An empty search string matches at the start of a text, but an empty text gives null whatever
    // is searched for, so callers cannot count on a non-null result.
    EXPECT_EQ(stristr("", ""), nullptr);
    EXPECT_EQ(stristr(text, "worlds"), nullptr);
    // The first a matches but the second is not a b, so the search has to start again one
    // character on, not after the characters already compared.
    const char* aab = "aab";
    EXPECT_EQ(stristr(aab, "AB"), aab + 1);
}

TEST_F(BotUtils, FindClientByNamePrefersExactOverContained)
{
    SetName(kPlayer, "BigBob");
    SetName(kMate, "Bob");
    // The lookup walks this sorted list, so the test fills in both the count and the slots by
    // hand. BigBob comes first on purpose: it contains bob, and returning the first hit would miss
    // the exact name behind it.
    level.numConnectedClients = 2;
    level.sortedClients[0] = kPlayer;
    level.sortedClients[1] = kMate;
    EXPECT_EQ(FindClientByName("bob"), kMate);
    EXPECT_EQ(FindClientByName("big"), kPlayer);
    EXPECT_EQ(FindClientByName("nobody"), -1);
    level.sortedClients[1] = 500; // a bad slot is skipped
    // With the exact match no longer listed, the name that merely contains bob is the answer.
    EXPECT_EQ(FindClientByName("bob"), kPlayer);
}

TEST(InFieldOfVisionTable, WrapsAroundAngles)
{
    struct Row
    {
        // The field of view is split evenly about the view direction: with 90 degrees, 44 to
        // either side is seen and 46 is not. From 350 to 10 the turn is 20, not 340.
        float viewYaw, fov, targetYaw;
        bool seen;
    } rows[] = {
        {350, 90, 10, true}, {10, 90, 350, true}, {0, 90, 44, true},   {0, 90, 46, false},
        {0, 90, -44, true},  {0, 90, 180, false}, {180, 360, 0, true}, {720, 10, 4, true},
    };
    for (const Row& r : rows)
    {
        vec3_t view = {0, r.viewYaw, 0};
        vec3_t target = {0, r.targetYaw, 0};
        EXPECT_EQ(InFieldOfVision(view, r.fov, target) != kfalse, r.seen)
            << r.viewYaw << " " << r.fov << " " << r.targetYaw;
        // The call writes the target angles back in the range from 0 up to 360, so -44 returns as
        // about 316. Callers that still need the original angles must keep a copy.
        EXPECT_GE(target[1], 0.0f);
        EXPECT_LT(target[1], 360.0f);
    }
    vec3_t view = {0, 0, 0};
    vec3_t target = {60, 0, 0}; // pitch is checked as well
    EXPECT_FALSE(InFieldOfVision(view, 90, target));
}

TEST_F(BotUtils, BotGetOriginThreeCasesAndNineSlots)
{
    VectorSet(player->client->ps.origin, 1, 2, 3);
    gentity_t* item = AddEntity(20, "item", ET_ITEM);
    VectorSet(item->s.origin, 7, 8, 9);
    gentity_t* door = AddEntity(21, "func_door", ET_MOVER);
    // Deliberately different from the middle of the box, which is (5, 10, 15), so that reading the
    // wrong source for a door shows up.
    VectorSet(door->r.currentOrigin, 50, 50, 50);
    VectorSet(door->r.absmin, 0, 0, 0);
    VectorSet(door->r.absmax, 10, 20, 30);

    float* first = BotGetOrigin(kPlayer);
    EXPECT_EQ(first[0], 1);
    EXPECT_EQ(first[2], 3);
    // The item's current origin has not been set yet, so the answer comes from s.origin; once it
    // is set below, the current origin wins.
    float* spawn = BotGetOrigin(20);
    EXPECT_EQ(spawn[1], 8);
    VectorSet(item->r.currentOrigin, 4, 0, 0);
    EXPECT_EQ(BotGetOrigin(20)[0], 4);
    float* centre = BotGetOrigin(21);
    EXPECT_EQ(centre[0], 5);
    EXPECT_EQ(centre[1], 10);
    EXPECT_EQ(centre[2], 15);

    // the first result survives the next eight calls and is reused by the ninth
    for (int i = 0; i < 5; i++)
        BotGetOrigin(21);
    // Three calls above and five in the loop make eight since the first, so its slot is still
    // untouched. The next call wraps round to that slot and overwrites it, which is why a returned
    // pointer must not be kept for long.
    EXPECT_EQ(first[0], 1);
    EXPECT_EQ(BotGetOrigin(21), first);
}

TEST_F(BotUtils, StaticListsBuiltFromHalfASecond)
{
    // Added in descending order, so that finding 30 before 40 proves the list follows entity
    // numbers and not the order of creation.
    AddEntity(40, "misc_mg42", ET_MG42_BARREL);
    AddEntity(30, "misc_mg42", ET_MG42_BARREL);
    AddEntity(35, "func_door", ET_MOVER);
    level.time = 499;
    for (int kind = 0; kind < NUM_BOTSTATICENTITY; kind++)
        EXPECT_EQ(BotFindNextStaticEntity(nullptr, kind), nullptr);
    // A lookup that comes too early must not mark the lists as built, or they would stay empty for
    // later calls.
    EXPECT_FALSE(level.initStaticEnts);

    level.time = 500;
    gentity_t* gun = BotFindNextStaticEntity(nullptr, BOTSTATICENTITY_MG42);
    EXPECT_TRUE(level.initStaticEnts);
    ASSERT_EQ(gun, &g_entities[30]);
    EXPECT_EQ(BotFindNextStaticEntity(gun, BOTSTATICENTITY_MG42), &g_entities[40]);
    EXPECT_EQ(BotFindNextStaticEntity(&g_entities[40], BOTSTATICENTITY_MG42), nullptr);
    EXPECT_EQ(BotFindNextStaticEntity(nullptr, BOTSTATICENTITY_FUNC_DOOR), &g_entities[35]);
    EXPECT_EQ(BotFindNextStaticEntity(nullptr, BOTSTATICENTITY_BOT_ATTRACTOR), nullptr);
    EXPECT_EQ(BotFindNextStaticEntity(nullptr, NUM_BOTSTATICENTITY), nullptr);
    EXPECT_EQ(BotFindNextStaticEntity(nullptr, -1), nullptr);
}

TEST_F(BotUtils, StaticListsWaitForHalfASecondOfTheLevelsOwnTime)
{
    // a later level starts at a server time far from zero
    AddEntity(40, "misc_mg42", ET_MG42_BARREL);
    level.startTime = 300000;
    // Only 499 ms into this level, although the raw server time is far past 500; comparing
    // level.time alone would build the lists too early.
    level.time = 300499;
    EXPECT_EQ(BotFindNextStaticEntity(nullptr, BOTSTATICENTITY_MG42), nullptr);
    EXPECT_FALSE(level.initStaticEnts);
    level.time = 300500;
    EXPECT_EQ(BotFindNextStaticEntity(nullptr, BOTSTATICENTITY_MG42), &g_entities[40]);
}

TEST_F(BotUtils, PrintTypesAndTheVerboseMessage)
{
    const struct
    {
        // Type 1 prints only when the verbose setting is exactly 1, so 2 is silent as well. Types
        // 2 to 4 print even at 0, and an unknown type replaces the message with a notice.
        int type;
        int verbose;
        const char* printed;
    } cases[] = {
        {1, 0, ""},
        {1, 1, "seen 7\n"},
        {1, 2, ""},
        {2, 0, "^3Warning: seen 7\n"},
        {3, 0, "^1Error: seen 7\n"},
        {4, 0, "^1Fatal: seen 7\n"},
        {9, 0, "unknown print type\n"},
    };
    for (const auto& c : cases)
    {
        world.printed.clear();
        bot_verbose.integer = c.verbose;
        BotAI_Print(c.type, "seen %d\n", 7);
        EXPECT_EQ(world.printed, c.printed) << c.type << " " << c.verbose;
    }
    bot_verbose.integer = 0;
}

TEST_F(BotUtils, MissileFindersWalkInEntityOrder)
{
    AddEntity(50, "dynamite", ET_MISSILE)->s.weapon = 15;
    AddEntity(51, "landmine", ET_MISSILE)->s.weapon = 26;
    AddEntity(52, "dynamite", ET_MISSILE)->s.weapon = 15;
    AddEntity(53, "smoke", ET_MISSILE)->s.weapon = 30;
    AddEntity(54, "satchel", ET_MISSILE)->s.weapon = 27;
    // Has the weapon number of the dynamite but is no missile, so the search that continues after
    // 52 has to pass over it.
    AddEntity(55, "item", ET_ITEM)->s.weapon = 15;
    AddEntity(200, "dynamite", ET_MISSILE)->s.weapon = 15; // beyond the entity count

    EXPECT_EQ(G_FindDynamite(nullptr), &g_entities[50]);
    EXPECT_EQ(G_FindDynamite(&g_entities[50]), &g_entities[52]);
    EXPECT_EQ(G_FindDynamite(&g_entities[52]), nullptr);
    EXPECT_EQ(G_FindLandmine(nullptr), &g_entities[51]);
    EXPECT_EQ(G_FindSmokeBomb(nullptr), &g_entities[53]);
    EXPECT_EQ(G_FindSatchels(nullptr), &g_entities[54]);
    // Starting from the last slot of the table leaves nothing to visit, and the walk must end
    // there without reading beyond the array.
    EXPECT_EQ(G_FindMissile(&g_entities[MAX_GENTITIES - 1], 15), nullptr);
}

TEST_F(BotUtils, ConstructiblePredicates)
{
    struct Row
    {
        float progress, built;
        int stages, stage;
        // A finished stage counts as partly built and can be destroyed, but not while progress on
        // the next is above zero: stage 1 of 3 is destroyable at progress 0 and not at 0.5. The
        // built flag alone makes all four true.
        bool full, partly, begun, destroyable;
    } rows[] = {
        {0, 0, 0, 0, false, false, false, false}, {0.5f, 0, 0, 0, false, false, true, false},
        {0, 0, 3, 1, false, true, true, true},    {0.5f, 0, 3, 1, false, true, true, false},
        {0, 1, 0, 0, true, true, true, true},     {0, 0, 3, 0, false, false, false, false},
    };
    for (const Row& r : rows)
    {
        // Every row reuses slot 60, so all four fields the predicates depend on are written again
        // each time.
        gentity_t* c = AddEntity(60, "func_constructible", ET_CONSTRUCTIBLE);
        c->s.angles2[0] = r.progress;
        c->s.angles2[1] = r.built;
        c->count2 = r.stages;
        c->grenadeFired = r.stage;
        EXPECT_EQ(G_ConstructionIsFullyBuilt(c) != kfalse, r.full);
        EXPECT_EQ(G_ConstructionIsPartlyBuilt(c) != kfalse, r.partly);
        EXPECT_EQ(G_ConstructionBegun(c) != kfalse, r.begun);
        EXPECT_EQ(G_ConstructionIsDestroyable(c) != kfalse, r.destroyable);
    }
}

TEST_F(BotUtils, ConstructionForTeamUsesSpawnFlagAlternatives)
{
    gentity_t* toi = AddEntity(70, "trigger_objective_info", ET_OID_TRIGGER);
    gentity_t* axisBuild = AddEntity(71, "func_constructible", ET_CONSTRUCTIBLE);
    gentity_t* alliedBuild = AddEntity(72, "func_constructible", ET_CONSTRUCTIBLE);
    // The two alternatives point at each other, so either one can be reached from the single
    // target of the objective.
    axisBuild->chain = alliedBuild;
    alliedBuild->chain = axisBuild;
    toi->target_ent = axisBuild;

    // With 4 the target belongs to team 1 and team 2 gets the chained one; 8 swaps them.
    axisBuild->spawnflags = 4;
    EXPECT_EQ(G_ConstructionForTeam(toi, 1), axisBuild);
    EXPECT_EQ(G_ConstructionForTeam(toi, 2), alliedBuild);
    EXPECT_EQ(G_IsConstructible(TEAM_AXIS, toi), axisBuild);
    EXPECT_EQ(G_IsConstructible(TEAM_ALLIES, toi), alliedBuild);

    axisBuild->spawnflags = 8;
    EXPECT_EQ(G_ConstructionForTeam(toi, 1), alliedBuild);
    EXPECT_EQ(G_ConstructionForTeam(toi, 2), axisBuild);

    axisBuild->spawnflags = 0;
    EXPECT_EQ(G_ConstructionForTeam(toi, 2), axisBuild);

    // the other side's alternative begun or built blocks it
    alliedBuild->s.angles2[0] = 0.2f;
    EXPECT_EQ(G_IsConstructible(TEAM_AXIS, toi), nullptr);
    // Put back to zero so the next null cannot come from this one; what is built then is the
    // objective's direct target.
    alliedBuild->s.angles2[0] = 0;
    axisBuild->s.angles2[1] = 1;
    EXPECT_EQ(G_IsConstructible(TEAM_AXIS, toi), nullptr);

    // no constructible, no target, or not an objective trigger
    axisBuild->s.eType = ET_GENERAL;
    EXPECT_EQ(G_ConstructionForTeam(toi, 1), nullptr);
    toi->target_ent = nullptr;
    EXPECT_EQ(G_ConstructionForTeam(toi, 1), nullptr);
    EXPECT_EQ(G_IsConstructible(TEAM_AXIS, toi), nullptr);
    EXPECT_EQ(G_IsConstructible(TEAM_AXIS, alliedBuild), nullptr);
    EXPECT_EQ(G_ConstructionForTeam(nullptr, 1), nullptr);
}

TEST_F(BotUtils, WeaponChargedTable)
{
    // Index 0 serves team 1. Each class has a different time, so a weapon that used the wrong
    // class's time would miss its expected wait.
    level.soldierChargeTime[0] = 20000;
    level.medicChargeTime[0] = 40000;
    level.engineerChargeTime[0] = 30000;
    level.lieutenantChargeTime[0] = 10000;
    level.covertopsChargeTime[0] = 50000;
    struct Row
    {
        // The wait is a share of the class's charge time, which skill can lower: weapon 15 needs
        // the full 30000 ms at level 2 and 66 percent of it, 19800 ms, at level 3.
        int weapon, skill, skillLevel, needed; // needed: elapsed ms, -1 never, 0 always
    } rows[] = {
        {12, SK_SIGNALS, 0, 2500},
        {12, SK_SIGNALS, 1, 1500},
        {15, SK_EXPLOSIVES_AND_CONSTRUCTION, 2, 30000},
        {15, SK_EXPLOSIVES_AND_CONSTRUCTION, 3, 19800},
        {19, SK_FIRST_AID, 1, 10000},
        {19, SK_FIRST_AID, 2, 6000},
        {22, SK_SIGNALS, 1, 10000},
        {22, SK_SIGNALS, 2, 6600},
        {26, SK_EXPLOSIVES_AND_CONSTRUCTION, 1, 15000},
        {26, SK_EXPLOSIVES_AND_CONSTRUCTION, 2, 9900},
        {27, SK_MILITARY_INTELLIGENCE_AND_SCOPED_WEAPONS, 2, 33000},
        {30, SK_MILITARY_INTELLIGENCE_AND_SCOPED_WEAPONS, 0, 50000},
        {55, SK_BATTLE_SENSE, 0, 15000},
        {56, SK_BATTLE_SENSE, 0, 15000},
        {60, SK_HEAVY_WEAPONS, 0, 10000},
        {60, SK_HEAVY_WEAPONS, 1, 6600},
        {61, SK_BATTLE_SENSE, 0, 40000},
        {65, SK_HEAVY_WEAPONS, 0, 20000},
        {65, SK_HEAVY_WEAPONS, 1, 13200},
        {20, SK_BATTLE_SENSE, 0, -1},
        {3, SK_BATTLE_SENSE, 0, 0},
    };
    playerState_t ps = {};
    for (const Row& r : rows)
    {
        int skills[SK_NUM_SKILLS] = {};
        skills[r.skill] = r.skillLevel;
        if (r.needed < 0)
        {
            // Far longer than the longest charge time, so a refusal cannot be due to waiting too
            // little.
            ps.classWeaponTime = level.time - 1000000;
            EXPECT_FALSE(G_WeaponCharged(&ps, 1, r.weapon, skills)) << r.weapon;
            continue;
        }
        ps.classWeaponTime = level.time - r.needed - 1; // float products may round up
        EXPECT_TRUE(G_WeaponCharged(&ps, 1, r.weapon, skills)) << r.weapon << " " << r.skillLevel;
        if (r.needed > 0)
        {
            // The same weapon 100 ms short of its wait must be refused: for 2500 ms, 2501 elapsed
            // passes and 2400 does not.
            ps.classWeaponTime = level.time - r.needed + 100;
            EXPECT_FALSE(G_WeaponCharged(&ps, 1, r.weapon, skills))
                << r.weapon << " " << r.skillLevel;
        }
    }
    // the mortar never charges while set up (entity flag 0x80000)
    int skills[SK_NUM_SKILLS] = {};
    ps.classWeaponTime = level.time - 1000000;
    ps.eFlags = 0x80000;
    EXPECT_FALSE(G_WeaponCharged(&ps, 1, 65, skills));
}

// outside the two playing teams there are no charge times: a weapon that
// waits for a charge is not charged, the others answer as for any team
TEST_F(BotUtils, WeaponChargedOutsideThePlayingTeams)
{
    playerState_t ps = {};
    ps.classWeaponTime = level.time - 1000000;
    int skills[SK_NUM_SKILLS] = {};
    // Teams 0 and -1 would give a negative index into the charge times, and 3 and 64 lie above the
    // two playing teams.
    for (int team : {0, 3, -1, 64})
    {
        SCOPED_TRACE(team);
        EXPECT_TRUE(G_WeaponCharged(&ps, team, 3, skills));
        EXPECT_TRUE(G_WeaponCharged(&ps, team, 2, skills));
        EXPECT_FALSE(G_WeaponCharged(&ps, team, 20, skills));
        for (int weapon : {12, 15, 19, 22, 26, 27, 30, 55, 56, 60, 61, 65})
            EXPECT_FALSE(G_WeaponCharged(&ps, team, weapon, skills)) << weapon;
    }
}

TEST(AngleDifferenceTable, BringsIntoHalfTurn)
{
    // First minus second, brought into the half turn: 10 - 350 is -340, and adding 360 gives 20.
    EXPECT_FLOAT_EQ(AngleDifference(10, 350), 20);
    EXPECT_FLOAT_EQ(AngleDifference(350, 10), -20);
    EXPECT_FLOAT_EQ(AngleDifference(90, 30), 60);
}

// the difference is taken in binary128 before 360 comes off: 134218240 - 2^-40 - 360 lies
// just below 134217880, halfway between the floats 134217872 and 134217888, so it rounds
// down; the 64-bit mantissa of x87 would drop the 2^-40 and round the tie to even, up, as
// the double steps of 32-bit ARM (no binary128 there) do
TEST(AngleDifferenceTable, TakesTheDifferenceInBinary128)
{
    // Floats of this size are 16 apart, so the two expected values are neighbours. EXPECT_FLOAT_EQ
    // would accept either one, hence the exact comparison below.
    const float expected = KEXT_BINARY128 ? 134217872.0f : 134217888.0f;
    EXPECT_EQ(VKR_BotAngleDifferenceValue(134218240.0f, std::ldexp(1.0f, -40)), expected);
    EXPECT_EQ(AngleDifference(134218240.0f, std::ldexp(1.0f, -40)), expected);
}

} // namespace
