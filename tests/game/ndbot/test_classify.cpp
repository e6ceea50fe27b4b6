// What an entity is to the bot library: class, categories and flags per kind of
// entity, the sphere search and the player list.
#include <gtest/gtest.h>

#include "g_vexabot.h"
#include "sight_host.h"

namespace
{

// Checks how the bot library's entity queries sort entities that are placed by hand in the game's
// entity table. A test adds or changes entities, turns their numbers into handles through the
// static helpers, and compares the class, category, flags or team that comes back. The entity
// table, the level data and the g_VexaBotFlags option are globals shared between tests, so the
// set-up gives them known values first. Some tests run a table of independent cases. Others change
// one entity step by step, so a later expectation there relies on what the earlier lines left
// behind.
class Classify : public WorldTest
{
  protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        // Assigning a new SightHost puts the scripted host back to its defaults, so nothing an
        // earlier test changed in it carries over.
        sight = SightHost();
        dllEntry(SightSyscall);
        level.maxclients = 8;
        // The tests place entities from number 100 up to 130, so the count has to lie above that
        // for a walk over the table to reach them.
        level.num_entities = 300;
        g_VexaBotFlags.integer = 0;
        Bot_ResetHandles();
    }
    void TearDown() override
    {
        // Two of the tests end with the option still set, to 16 and to 4, so it is cleared here
        // for whatever test runs next.
        g_VexaBotFlags.integer = 0;
        WorldTest::TearDown();
    }

    static GameEntity Handle(int num) { return HandleFromEntity(&g_entities[num]); }
    static int ClassOf(int num) { return ND_GetEntityClass(Handle(num)); }
    // Folds the result code and the bits into one number: -1 means the query did not return
    // Success, while 0 means it succeeded without setting a bit. Tables can then state both
    // outcomes in one column. The code itself goes to result when the caller passes a pointer.
    static int CategoryOf(int num, obResult* result = nullptr)
    {
        BitFlag32 cat;
        obResult r = ND_GetEntityCategory(Handle(num), cat);
        if (result)
            *result = r;
        return r == Success ? cat.m_Flags : -1;
    }
    // Drops the result code and returns just the bits. They start from a default BitFlag64, so a
    // query that sets nothing gives that default value.
    static obint64 FlagsOf(int num)
    {
        BitFlag64 flags;
        ND_GetEntityFlags(Handle(num), flags);
        return flags.m_Flags;
    }
    // Takes bit numbers, not masks: Bits({1, 3}) is 2 | 8 = 10, and an empty list gives 0.
    static int Bits(std::initializer_list<int> bits)
    {
        int v = 0;
        for (int b : bits)
            v |= 1 << b;
        return v;
    }
    // The 64-bit twin of Bits. The 1 is widened before the shift, because shifting a plain int by
    // 32 or more is undefined and flag numbers may go beyond bit 31.
    static obint64 Flags(std::initializer_list<int> bits)
    {
        obint64 v = 0;
        for (int b : bits)
            v |= obint64(1) << b;
        return v;
    }

    // Gives the entity 100 health so that it counts as alive or intact by default. Tests about
    // dead or destroyed things lower the value themselves.
    static gentity_t* Entity(int num, const char* classname, int eType)
    {
        gentity_t* e = AddEntity(num, classname, eType);
        e->health = 100;
        return e;
    }
};

TEST_F(Classify, ClassPerKindOfEntity)
{
    // The rows show which field decides. For ET_GENERAL it is the classname; ET_MG42_BARREL
    // ignores the name, as the row called "anything" shows. Missiles go mainly by weapon number,
    // so "grenade" is a grenade with weapon 4 but a smoke marker with 22. With weapon 1 the name
    // counts again: "air strike" has a class and "knife" has none. An expected 0 means no class.
    struct Case
    {
        const char* classname;
        int eType;
        int weapon;
        int expected;
    } cases[] = {
        {"func_button", ET_GENERAL, 0, ENT_CLASS_GENERIC_BUTTON},
        {"func_invisible_user", ET_GENERAL, 0, ENT_CLASS_GENERIC_BUTTON},
        {"misc_mg42", ET_GENERAL, 0, ND_CLASSEX_MG42MOUNT},
        {"anything", ET_MG42_BARREL, 0, ND_CLASSEX_MG42MOUNT},
        {"props_chair_side", ET_GENERAL, 0, ND_CLASSEX_BROKENCHAIR},
        {"team_CTF_redspawn", ET_GENERAL, 0, ENT_CLASS_GENERIC_PLAYERSTART},
        {"misc_model", ET_GENERAL, 0, 0},
        {"item_health_large", ET_ITEM, 0, ENT_CLASS_GENERIC_HEALTH},
        {"weapon_magicammo2", ET_ITEM, 0, ENT_CLASS_GENERIC_AMMO},
        {"item_treasure", ET_ITEM, 0, ND_CLASSEX_TREASURE},
        {"grenade", ET_MISSILE, 4, ND_CLASSEX_GRENADE},
        {"grenade", ET_MISSILE, 9, ND_CLASSEX_GRENADE},
        {"rocket", ET_MISSILE, 5, ND_CLASSEX_ROCKET},
        {"air strike", ET_MISSILE, 13, ND_CLASSEX_ARTY},
        {"dynamite", ET_MISSILE, 15, ND_CLASSEX_DYNAMITE},
        {"grenade", ET_MISSILE, 22, ND_CLASSEX_SMOKEMARKER},
        {"landmine", ET_MISSILE, 26, ND_CLASSEX_MINE},
        {"satchel_charge", ET_MISSILE, 27, ND_CLASSEX_SATCHEL},
        {"smoke_bomb", ET_MISSILE, 30, ND_CLASSEX_SMOKEBOMB},
        {"gpg40_grenade", ET_MISSILE, 39, ND_CLASSEX_GPG40_GRENADE},
        {"m7_grenade", ET_MISSILE, 40, ND_CLASSEX_M7_GRENADE},
        {"mortar_grenade", ET_MISSILE, 45, ND_CLASSEX_MORTAR},
        {"air strike", ET_MISSILE, 1, ND_CLASSEX_AIRSTRIKE},
        {"knife", ET_MISSILE, 1, 0},
        {"trigger_objective_info", ET_OID_TRIGGER, 0, ENT_CLASS_GENERIC_GOAL},
        {"flamechunk", ET_FLAMETHROWER_CHUNK, 0, ND_CLASSEX_FLAMECHUNK},
        {"corpse", ET_CORPSE, 0, ND_CLASSEX_CORPSE},
        {"misc_cabinet_health", ET_HEALER, 0, ND_CLASSEX_HEALTHCABINET},
        {"misc_cabinet_supply", ET_SUPPLIER, 0, ND_CLASSEX_AMMOCABINET},
        {"func_explosive", ET_EXPLOSIVE, 0, ND_CLASSEX_BREAKABLE},
        {"func_door", ET_MOVER, 0, 0},
    };
    // A new number per case, 100 to 130 for the 31 rows, keeps fields set for one row from
    // reaching the next.
    int num = 100;
    for (const Case& c : cases)
    {
        gentity_t* e = Entity(num, c.classname, c.eType);
        e->s.weapon = c.weapon;
        EXPECT_EQ(ClassOf(num), c.expected) << c.classname << " " << c.weapon;
        num++;
    }
}

TEST_F(Classify, MinesAndDynamiteBelongToTheirOwnersTeamArmedOrNot)
{
    // team number mod 4: armed, unarmed (+4) and triggered (+8) alike
    const struct
    {
        int weapon;
        int teamNum;
        int team;
    } cases[] = {
        {WP_LANDMINE, TEAM_AXIS, ND_TEAM_AXIS},
        {WP_LANDMINE, TEAM_ALLIES + 4, ND_TEAM_ALLIES},
        {WP_LANDMINE, TEAM_AXIS + 8, ND_TEAM_AXIS},
        {WP_LANDMINE, TEAM_ALLIES + 12, ND_TEAM_ALLIES},
        {WP_DYNAMITE, TEAM_AXIS + 4, ND_TEAM_AXIS},
        {WP_DYNAMITE, TEAM_ALLIES, ND_TEAM_ALLIES},
        // any other missile keeps its plain team number
        {WP_GRENADE_LAUNCHER, TEAM_AXIS + 4, ND_TEAM_NONE},
    };
    for (const auto& c : cases)
    {
        // The same slot is used again for each row, which works because both fields that differ
        // between rows are written afresh. The classname stays "landmine" even for the dynamite
        // and grenade rows, so the weapon number alone selects the rule: TEAM_ALLIES + 12 on a
        // mine reduces to the allies, while TEAM_AXIS + 4 on a grenade matches no team.
        gentity_t* e = Entity(100, "landmine", ET_MISSILE);
        e->s.weapon = c.weapon;
        e->s.teamNum = c.teamNum;
        EXPECT_EQ(_GetEntityTeam(e), c.team) << c.weapon << " " << c.teamNum;
    }
}

TEST_F(Classify, SimpleGunAndTankChecks)
{
    gentity_t* gun = Entity(100, "misc_mg42", ET_GENERAL);
    EXPECT_FALSE(Simple_EmplacedGunIsRepairable(gun));
    // A non-zero frame marks the gun as broken, and there is nothing to repair before that.
    gun->s.frame = 1;
    EXPECT_TRUE(Simple_EmplacedGunIsRepairable(gun));
    gentity_t* other = Entity(101, "misc_aagun", ET_GENERAL);
    // Same broken frame under another classname, so the refusal can come from the name alone.
    other->s.frame = 1;
    EXPECT_FALSE(Simple_EmplacedGunIsRepairable(other));
    EXPECT_TRUE(Simple_EmplacedGunIsMountable(gun));
    // Value 4 of the option forbids mounting guns. The tank rows below use value 2 for the same
    // purpose, so the two can be switched separately.
    g_VexaBotFlags.integer = 4;
    EXPECT_FALSE(Simple_EmplacedGunIsMountable(gun));
    g_VexaBotFlags.integer = 0;

    gentity_t* tank = Entity(102, "script_mover", ET_MOVER);
    // This is the accepted starting point: spawnflags 128, some health, no option and entry
    // allowed. Each row below departs from it in one respect, so a refusal points at that
    // condition.
    tank->spawnflags = 128;
    tank->health = 10;
    EXPECT_TRUE(Simple_TankIsMountable(tank));
    const struct
    {
        int spawnflags, health, flags;
        kboolean entryDisabled;
    } refused[] = {
        {0, 10, 0, kfalse}, {128, 0, 0, kfalse}, {128, 10, 2, kfalse}, {128, 10, 0, ktrue}};
    for (const auto& c : refused)
    {
        tank->spawnflags = c.spawnflags;
        tank->health = c.health;
        g_VexaBotFlags.integer = c.flags;
        level.disableTankEnter = c.entryDisabled;
        EXPECT_FALSE(Simple_TankIsMountable(tank))
            << c.spawnflags << " " << c.health << " " << c.flags << " " << c.entryDisabled;
    }
    // Entry is a level-wide setting that the last row turned off, and the fixture's own set-up and
    // tear-down do not write it, so it is put back here.
    level.disableTankEnter = kfalse;
}

TEST_F(Classify, MoversExplosivesAndPlayersByTheirState)
{
    gentity_t* tank = Entity(100, "script_mover", ET_MOVER);
    // For a script_mover the count separates a vehicle that can be damaged from one that cannot: 0
    // gives the no-damage class and 5 the ordinary one.
    tank->count = 0;
    EXPECT_EQ(ClassOf(100), ND_CLASSEX_VEHICLE_NODAMAGE);
    tank->count = 5;
    EXPECT_EQ(ClassOf(100), ND_CLASSEX_VEHICLE);
    // The count is still 5, so spawnflag 4 takes precedence over the ordinary vehicle class.
    tank->spawnflags = 4;
    EXPECT_EQ(ClassOf(100), ND_CLASSEX_VEHICLE_HVY);

    gentity_t* chair = Entity(101, "props_chair", ET_MOVER);
    EXPECT_EQ(ClassOf(101), 0);
    // A chair that moves has a class only once it can take damage. Its type and name are the same
    // in both checks.
    chair->takedamage = ktrue;
    EXPECT_EQ(ClassOf(101), ND_CLASSEX_BREAKABLE);

    gentity_t* wall = Entity(102, "func_explosive", ET_EXPLOSIVE);
    wall->constructibleStats.weaponclass = 1; // dynamite only
    EXPECT_EQ(ClassOf(102), 0);
    // Clearing the weapon class first leaves spawnflag 32 as the sole reason for the second 0.
    wall->constructibleStats.weaponclass = 0;
    wall->spawnflags = 32;
    EXPECT_EQ(ClassOf(102), 0);

    // the latched class counts before the respawn
    gclient_t* c = g_entities[kMate].client;
    c->sess.playerType = 1;
    c->sess.latchPlayerType = 2;
    EXPECT_EQ(ClassOf(kMate), ND_CLASS_ENGINEER);
    // The latched class is still 2 here, so being a spectator outranks any chosen class.
    c->sess.sessionTeam = TEAM_SPECTATOR;
    EXPECT_EQ(ClassOf(kMate), ENT_CLASS_GENERIC_SPECTATOR);
    // Back on a playing team, so that the invisible state alone accounts for the spectator class
    // in the last check.
    c->sess.sessionTeam = TEAM_AXIS;
    g_entities[kMate].entstate = STATE_INVISIBLE;
    EXPECT_EQ(ClassOf(kMate), ENT_CLASS_GENERIC_SPECTATOR);
}

TEST_F(Classify, CategoriesPerKindOfEntity)
{
    // A 0 and a -1 differ here: func_invisible_user is a known entity that has no bits in this
    // state, whereas misc_model is refused with InvalidEntity. The mine is something to avoid and
    // an obstacle but no projectile, and the smoke bomb is a projectile that need not be avoided.
    struct Case
    {
        const char* classname;
        int eType;
        int weapon;
        int expected; // -1: no category
    } cases[] = {
        {"func_button", ET_GENERAL, 0, Bits({ENT_CAT_TRIGGER, ENT_CAT_STATIC})},
        {"func_invisible_user", ET_GENERAL, 0, 0},
        {"misc_mg42", ET_GENERAL, 0, Bits({ENT_CAT_SHOOTABLE, ENT_CAT_MOUNTEDWEAPON})},
        {"info_player_deathmatch", ET_GENERAL, 0, Bits({ENT_CAT_INTERNAL})},
        {"misc_model", ET_GENERAL, 0, -1},
        {"barrel", ET_MG42_BARREL, 0, Bits({ENT_CAT_SHOOTABLE, ENT_CAT_MOUNTEDWEAPON})},
        {"rocket", ET_MISSILE, 5, Bits({ENT_CAT_PROJECTILE, ENT_CAT_AVOID})},
        {"air strike", ET_MISSILE, 1, Bits({ENT_CAT_PROJECTILE, ENT_CAT_AVOID})},
        {"landmine", ET_MISSILE, 26, Bits({ENT_CAT_AVOID, ENT_CAT_OBSTACLE, ND_ENT_CAT_MINE})},
        {"smoke_bomb", ET_MISSILE, 30, Bits({ENT_CAT_PROJECTILE})},
        {"knife", ET_MISSILE, 1, -1},
        {"flamechunk", ET_FLAMETHROWER_CHUNK, 0, Bits({ENT_CAT_PROJECTILE, ENT_CAT_AVOID})},
        {"corpse", ET_CORPSE, 0, Bits({ENT_CAT_MISC})},
        {"func_explosive", ET_EXPLOSIVE, 0, Bits({ENT_CAT_SHOOTABLE, ENT_CAT_OBSTACLE})},
        {"misc_cabinet_health", ET_HEALER, 0, Bits({ENT_CAT_PICKUP, ENT_CAT_OBSTACLE})},
        {"misc_cabinet_supply", ET_SUPPLIER, 0, Bits({ENT_CAT_PICKUP, ENT_CAT_OBSTACLE})},
        {"trigger_objective_info", ET_OID_TRIGGER, 0, -1},
        {"item_health", ET_ITEM, 0, -1}, // not pickable: no item contents
    };
    int num = 100;
    for (const Case& c : cases)
    {
        gentity_t* e = Entity(num, c.classname, c.eType);
        e->s.weapon = c.weapon;
        obResult r;
        // This call also fills r, which the next line reads, so the two expectations have to stay
        // in this order.
        EXPECT_EQ(CategoryOf(num, &r), c.expected) << c.classname;
        EXPECT_EQ(r, c.expected < 0 ? InvalidEntity : Success) << c.classname;
        num++;
    }
}

TEST_F(Classify, CategoriesFollowState)
{
    gentity_t* tank = Entity(100, "script_mover", ET_MOVER);
    // A non-zero modelindex2 together with health makes the mover a shootable vehicle. Once both
    // are 0 a few lines down, it is a plain mover that still blocks the way.
    tank->s.modelindex2 = 3;
    EXPECT_EQ(CategoryOf(100),
              Bits({ENT_CAT_VEHICLE, ENT_CAT_OBSTACLE, ENT_CAT_STATIC, ENT_CAT_SHOOTABLE}));
    tank->s.modelindex2 = 0;
    tank->health = 0;
    EXPECT_EQ(CategoryOf(100), Bits({ENT_CAT_MOVER, ENT_CAT_OBSTACLE, ENT_CAT_STATIC}));

    gentity_t* user = Entity(101, "func_invisible_user", ET_GENERAL);
    // With this value the invisible user gains the trigger and static bits that it lacks in the
    // table of the previous test.
    user->s.dmgFlags = 17;
    EXPECT_EQ(CategoryOf(101), Bits({ENT_CAT_TRIGGER, ENT_CAT_STATIC}));

    gentity_t* gun = Entity(102, "misc_mg42", ET_GENERAL);
    // An unfinished gun is still a valid entity, so the query succeeds with an empty set and does
    // not answer InvalidEntity.
    gun->entstate = STATE_UNDERCONSTRUCTION;
    EXPECT_EQ(CategoryOf(102), 0);

    gentity_t* health = Entity(103, "item_health", ET_ITEM);
    // The item table row without these contents gives -1, so an item counts as a pickup only while
    // it has them.
    health->r.contents = 256;
    EXPECT_EQ(CategoryOf(103), Bits({ENT_CAT_PICKUP, ENT_CAT_PICKUP_HEALTH}));

    EXPECT_EQ(CategoryOf(kMate), Bits({ENT_CAT_PLAYER, ENT_CAT_SHOOTABLE}));
    // This powerup takes away the shootable bit and leaves the player bit.
    g_entities[kMate].client->ps.powerups[1] = 1;
    EXPECT_EQ(CategoryOf(kMate), Bits({ENT_CAT_PLAYER}));
    // At -175 health the body is no longer a player to the library and gets the category that the
    // table gives a corpse. The powerup is still set but no longer matters.
    g_entities[kMate].health = -175;
    EXPECT_EQ(CategoryOf(kMate), Bits({ENT_CAT_MISC}));
    g_entities[kEnemy].client->sess.sessionTeam = TEAM_SPECTATOR;
    EXPECT_EQ(CategoryOf(kEnemy), -1);

    // bits already in the set stay
    BitFlag32 cat(1 << 30);
    // The query adds its bits to the set it is given, so a caller that wants just the entity's own
    // bits must start with an empty one.
    ND_GetEntityCategory(Handle(kPlayer), cat);
    EXPECT_EQ(cat.m_Flags, (1 << 30) | Bits({ENT_CAT_PLAYER, ENT_CAT_SHOOTABLE}));
}

TEST_F(Classify, DeadPlayerFlagsByHealthAndGibbingOption)
{
    gentity_t* mate = &g_entities[kMate];
    mate->r.svFlags |= SVF_BOT;
    mate->r.linked = ktrue;
    mate->client->ps.groundEntityNum = ENTITYNUM_NONE;
    // Masking with these three flags keeps others, such as those for being a bot, out of the
    // comparison, so the rows describe death alone.
    const obint64 watched = Flags({ENT_FLAG_DEAD, ENT_FLAG_DISABLED, ENT_FLAG_PRONED});
    // At -100 the option decides: with 16 the player is merely prone, without it he is dead. At
    // -200 the option makes no difference and he is dead and disabled. At 50 none of the three is
    // set, even with the option on.
    struct Case
    {
        int health;
        int option;
        obint64 expected;
    } cases[] = {
        {-100, 16, Flags({ENT_FLAG_PRONED})},
        {-100, 0, Flags({ENT_FLAG_DEAD})},
        {-200, 0, Flags({ENT_FLAG_DEAD, ENT_FLAG_DISABLED})},
        {-200, 16, Flags({ENT_FLAG_DEAD, ENT_FLAG_DISABLED})},
        {50, 16, 0},
    };
    for (const Case& c : cases)
    {
        mate->health = c.health;
        g_VexaBotFlags.integer = c.option;
        EXPECT_EQ(FlagsOf(kMate) & watched, c.expected) << c.health << " " << c.option;
    }
}

TEST_F(Classify, LivingClientFlags)
{
    gentity_t* p = player;
    playerState_t& ps = p->client->ps;
    ps.groundEntityNum = ENTITYNUM_WORLD;
    // Several conditions are switched on at once and the result is compared for equality, so a
    // missing flag and an unexpected extra one both fail.
    ps.pm_flags = 1 | 4 | 0x4000;
    ps.eFlags = 0x80000;
    ps.weaponstate = WEAPON_RELOADING;
    ps.powerups[8] = 1;
    ps.powerups[PW_REDFLAG] = 1;
    ps.weapon = 43;
    p->waterlevel = 1;
    // The entity state has its own eFlags, separate from the player state's value set above, and
    // both feed the result.
    p->s.eFlags = 0x20;
    const obint64 f = FlagsOf(kPlayer);
    EXPECT_EQ(f, Flags({ENT_FLAG_HUMANCONTROLLED, ENT_FLAG_INWATER, ND_ENT_FLAG_MOUNTED,
                        ND_ENT_FLAG_MNT_MG42, ENT_FLAG_ONLADDER, ENT_FLAG_PRONED, ENT_FLAG_CROUCHED,
                        ENT_FLAG_ONGROUND, ENT_FLAG_RELOADING, ND_ENT_FLAG_DISGUISED,
                        ND_ENT_FLAG_CARRYINGGOAL, ND_ENT_FLAG_INLIMBO, ENT_FLAG_ZOOMING,
                        ENT_FLAG_VISTEST}));
    // Level 3 replaces the in-water flag with the underwater one, so the two do not appear
    // together. The bot mark likewise removes the human-controlled flag.
    p->waterlevel = 3;
    p->r.svFlags |= SVF_BOT;
    const obint64 g = FlagsOf(kPlayer);
    EXPECT_TRUE(g & Flags({ENT_FLAG_UNDERWATER}));
    EXPECT_FALSE(g & Flags({ENT_FLAG_INWATER, ENT_FLAG_HUMANCONTROLLED}));
}

TEST_F(Classify, FlagsOfGunsConstructiblesCabinetsAndItems)
{
    gentity_t* gun = Entity(100, "misc_mg42", ET_GENERAL);
    // The owner number links the gun to its gunner, whose own fields then decide whether the gun
    // counts as mounted.
    gun->r.ownerNum = kMate;
    g_entities[kMate].s.eFlags = 0x20;
    // the gunner's mark alone does not man the gun: he must be using it
    EXPECT_EQ(FlagsOf(100), Flags({ENT_FLAG_VISTEST, ND_ENT_FLAG_ISMOUNTABLE}));
    g_entities[kMate].active = ktrue;
    EXPECT_EQ(FlagsOf(100),
              Flags({ENT_FLAG_VISTEST, ND_ENT_FLAG_ISMOUNTABLE, ND_ENT_FLAG_MOUNTED}));
    // Breaking the gun adds the dead flag, and the mountable flag goes. The mounted flag stays,
    // since it follows the gunner, who is still active.
    gun->s.frame = 1; // broken
    g_VexaBotFlags.integer = 4;
    EXPECT_EQ(FlagsOf(100), Flags({ENT_FLAG_VISTEST, ENT_FLAG_DEAD, ND_ENT_FLAG_MOUNTED}));

    gentity_t* site = Entity(101, "func_constructible", ET_CONSTRUCTIBLE);
    EXPECT_TRUE(FlagsOf(101) & Flags({ENT_FLAG_DEAD}));
    // A construction site reads as dead until this angle component is set, which is how its built
    // state reaches the flags.
    site->s.angles2[1] = 1;
    EXPECT_FALSE(FlagsOf(101) & Flags({ENT_FLAG_DEAD}));

    gentity_t* cabinet = Entity(102, "misc_cabinet_health", ET_HEALER);
    cabinet->entstate = STATE_INVISIBLE;
    EXPECT_EQ(FlagsOf(102), Flags({ENT_FLAG_DISABLED}));

    gentity_t* item = Entity(103, "item_health", ET_ITEM);
    // Zero contents mark the item as disabled, as for one that cannot be picked up at the moment,
    // yet the visibility test flag stays.
    EXPECT_EQ(FlagsOf(103), Flags({ENT_FLAG_VISTEST, ENT_FLAG_DISABLED}));
    item->r.contents = 256;
    EXPECT_EQ(FlagsOf(103), Flags({ENT_FLAG_VISTEST}));

    // an invalid handle changes nothing and succeeds
    BitFlag64 flags(5);
    EXPECT_EQ(ND_GetEntityFlags(GameEntity(BOT_HANDLE_NONE), flags), Success);
    EXPECT_EQ(flags.m_Flags, 5);
}

TEST_F(Classify, SphereSearchByClass)
{
    for (int i = 0; i < 3; i++)
    {
        gentity_t* mine = Entity(100 + i, "landmine", ET_MISSILE);
        // The mines lie at x = 0, 100 and 200, so the radius of 150 used below takes in the first
        // two and leaves out the third.
        VectorSet(mine->r.currentOrigin, 100.0f * (float)i, 0, 0);
    }
    vec3_t at = {0, 0, 0};
    EXPECT_EQ(ND_FindEntityInSphere(at, 150, GameEntity(BOT_HANDLE_NONE), 9).AsInt(),
              Handle(100).AsInt());
    // The handle passed in is where the search resumes, not a candidate: starting from 100 yields
    // 101, and starting from 101 finds nothing because 102 is 200 away. Callers step through
    // matches this way until no handle comes back.
    EXPECT_EQ(ND_FindEntityInSphere(at, 150, Handle(100), 9).AsInt(), Handle(101).AsInt());
    EXPECT_EQ(ND_FindEntityInSphere(at, 150, Handle(101), 9).AsInt(),
              GameEntity(BOT_HANDLE_NONE).AsInt());
    // exactly at the radius is outside
    EXPECT_EQ(ND_FindEntityInSphere(at, 100, Handle(100), 9).AsInt(),
              GameEntity(BOT_HANDLE_NONE).AsInt());
    // The radius of a million covers the mines and would hide no match by distance, so an empty
    // answer here is down to the class number, including negative and far too large ones.
    for (int classId : {0, 15, 16, 18, 29, -1, 1000})
        EXPECT_EQ(ND_FindEntityInSphere(at, 1e6f, GameEntity(BOT_HANDLE_NONE), classId).AsInt(),
                  GameEntity(BOT_HANDLE_NONE).AsInt())
            << classId;

    // players: class 1 finds the axis, 2 the allies
    EXPECT_EQ(ND_FindEntityInSphere(at, 10, GameEntity(BOT_HANDLE_NONE), 2).AsInt(),
              Handle(kEnemy).AsInt());
    EXPECT_EQ(ND_FindEntityInSphere(at, 10, GameEntity(BOT_HANDLE_NONE), 1).AsInt(),
              Handle(kPlayer).AsInt());
}

TEST_F(Classify, PlayerListOfConnectedClients)
{
    g_maxclients.integer = 8;
    for (int i : {kPlayer, kMate, kEnemy})
        g_entities[i].client->pers.connected = CON_CONNECTED;
    g_entities[kMate].r.svFlags |= SVF_BOT;
    g_entities[kMate].client->sess.latchPlayerType = 2;
    obPlayerInfo info;
    memset(&info, 0, sizeof(info));
    // Slot 5 lies below the limit of 8, so the value 99 shows that the query skips the slot
    // instead of clearing it. It has to be set after the memset.
    info.m_Players[5].m_Team = 99; // not a client: left as it was
    ND_GetPlayerInfo(info);
    EXPECT_EQ(info.m_AvailableTeams, 6);
    EXPECT_EQ(info.m_MaxPlayers, 8);
    EXPECT_EQ(info.m_Players[kMate].m_Controller, Bot);
    // The class comes from the latched type 2, as in the class query for players.
    EXPECT_EQ(info.m_Players[kMate].m_Class, ND_CLASS_ENGINEER);
    EXPECT_EQ(info.m_Players[kMate].m_Team, ND_TEAM_AXIS);
    // This client never received the bot mark, and that alone makes it human.
    EXPECT_EQ(info.m_Players[kEnemy].m_Controller, Human);
    EXPECT_EQ(info.m_Players[kEnemy].m_Team, ND_TEAM_ALLIES);
    EXPECT_EQ(info.m_Players[5].m_Team, 99);
}

} // namespace
