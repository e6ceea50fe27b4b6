// Cursor hints, mounted-gun tests and entity teams.
#include "scripted_world.h"

namespace
{
// Checks G_CheckForCursorHints against scripted trace results, then the two tests for mounted
// guns, and last how G_FindTeams, G_TeamMaster and G_SetTargetName link and name entities. A hint
// test places entities in fixed slots, queues hits with Hit in the order the traces should meet
// them, and calls Check, which runs the hint code and returns the hint stored in the player state.
// Many tests call Check several times on the same player and entities, so state set for an earlier
// step stays in force until a later step changes it. Team tests place entities, set their team
// keys and then call G_FindTeams once.
constexpr int kDoor = 70;
// Each role has its own slot, so a trigger, its target and a door can exist together in one test.
constexpr int kGun = 71;
constexpr int kItem = 72;
constexpr int kUser = 73;
constexpr int kObjective = 74;
constexpr int kTrigger = 75;

// Fixture for the hint and gun tests. Its helpers build the entities and queue the hits, so a test
// body shows little more than the condition that changes and the hint expected.
class CursorHintTest : public WorldTest
{
  protected:
    // Points into the player's client and is set in SetUp, after the base fixture has provided the
    // player; it is null before that.
    playerState_t* ps = nullptr;

    void SetUp() override
    {
        WorldTest::SetUp();
        ps = &player->client->ps;
    }

    // The slot can be chosen because a test that fills many slots needs its door elsewhere.
    gentity_t* AddDoor(int num = kDoor)
    {
        gentity_t* door = AddEntity(num, "func_door", ET_MOVER);
        door->moverState = MOVER_POS1;
        return door;
    }

    // a gun in front of the player, facing away from it
    gentity_t* AddGun(float height = 0)
    {
        // The gun sits 50 units along x from the origin, and its height is the z value that the
        // mounting rule looks at.
        gentity_t* gun = AddEntity(kGun, "misc_mg42", ET_MG42_BARREL);
        gun->r.currentOrigin[0] = 50;
        gun->r.currentOrigin[2] = height;
        return gun;
    }

    // Gives the entity the first entry of bg_itemlist that has this type and a classname. Entries
    // without a classname are passed over.
    gentity_t* AddItem(itemType_t type)
    {
        gentity_t* e = AddEntity(kItem, "item", ET_ITEM);
        for (const gitem_t& item : bg_itemlist)
            if (item.giType == type && item.classname)
            {
                e->item = &item;
                break;
            }
        return e;
    }

    // Sets the flag and nothing here clears it, so later checks in the same test stay zoomed.
    void Zoom() { ps->eFlags |= EFL_ZOOMING; }

    // a player is seen through ten times; only the eleventh hit on one is judged
    static void HitClient(int num, float x)
    {
        // The hits share one x, so the repeats add next to nothing to the summed distance and x
        // still decides whether the client is in reach.
        for (int i = 0; i < 11; i++)
            Hit(num, x);
    }

    // Queue the hits first: they are what the traces of this one call will find.
    int Check()
    {
        G_CheckForCursorHints(player);
        return ps->serverCursorHint;
    }
};

TEST_F(CursorHintTest, DistanceIsTheSumOfSquaredSegmentsPastSeeThroughEntities)
{
    // Straight ahead, 100^2 = 10000 exceeds 96^2 = 9216. With the mate at 60 in between, the
    // segments add up to about 3600 + 1600 = 5200, so the same door comes into reach.
    AddDoor();
    Hit(kDoor, 100);
    EXPECT_EQ(Check(), HINT_NONE) << "a door 100 units away is out of reach";

    Hit(kMate, 60);
    Hit(kDoor, 100);
    EXPECT_EQ(Check(), HINT_DOOR) << "60^2 + 40^2 is within 96^2";
    // The traces of both checks are counted: one for the first, two for the second. Index 2 is
    // therefore the trace that goes on behind the mate, passing over him and starting 0.1 beyond
    // the hit.
    ASSERT_EQ(world.traces.size(), 3u);
    EXPECT_EQ(world.traces[2].passEntityNum, kMate);
    EXPECT_NEAR(world.traces[2].startX, 60.1f, 1e-3);
    EXPECT_EQ(world.traces[2].mask, 0x46000081);
}

TEST_F(CursorHintTest, TenEntitiesAreSeenThroughAndTheEleventhIsJudged)
{
    // The corpses take slots 80 to 90, so the door goes to 100.
    AddDoor(100);
    ps->stats[STAT_PLAYER_CLASS] = 4;
    for (int i = 0; i < 11; i++)
    {
        gentity_t* corpse = AddEntity(80 + i, "corpse", ET_CORPSE);
        corpse->s.modelindex = TEAM_ALLIES;
        corpse->timestamp = 1000;
        corpse->nextthink = 11000;
        corpse->watertype = 300;
    }

    // Ten corpses use up the see-through allowance and the eleventh trace lands on the door.
    for (int i = 0; i < 10; i++)
        Hit(80 + i, 1 + i);
    Hit(100, 20);
    EXPECT_EQ(Check(), HINT_DOOR);

    // Clearing the record lets the count below cover the second check alone. Now the eleventh hit
    // is a corpse, which is judged, and the door queued behind it is never traced: 11 traces, not
    // 12.
    world.traces.clear();
    for (int i = 0; i < 11; i++)
        Hit(80 + i, 1 + i);
    Hit(100, 20);
    EXPECT_EQ(Check(), HINT_UNIFORM);
    EXPECT_EQ(ps->serverCursorHintVal, 255);
    EXPECT_EQ(world.traces.size(), 11u);
}

TEST_F(CursorHintTest, AMissBehindASeeThroughEntityEndsTheCheck)
{
    AddDoor();
    // A stale hint is stored first, so the test proves that a miss resets it. The mate is the one
    // queued hit and the trace behind him finds nothing.
    ps->serverCursorHint = HINT_DOOR;
    Hit(kMate, 30);
    EXPECT_EQ(Check(), HINT_NONE);
}

TEST_F(CursorHintTest, ZoomedOnlyLongRangeHintsCountAndTheWorldKeepsItsReach)
{
    Zoom();
    AddDoor();
    // At 50 units this door would give a hint without the zoom, so it is the zoom that removes it.
    Hit(kDoor, 50);
    EXPECT_EQ(Check(), HINT_NONE);

    AddItem(IT_TREASURE);
    Hit(kItem, 8000);
    EXPECT_EQ(Check(), HINT_TREASURE);
    // The zoomed reach ends somewhere between 8000 and 8300 units.
    Hit(kItem, 8300);
    EXPECT_EQ(Check(), HINT_NONE);

    // World surfaces do not gain the long reach: a ladder at 90 still shows and one at 150 does
    // not.
    Hit(ENTITYNUM_WORLD, 90, 0, SURF_LADDER);
    EXPECT_EQ(Check(), HINT_LADDER);
    Hit(ENTITYNUM_WORLD, 150, 0, SURF_LADDER);
    EXPECT_EQ(Check(), HINT_NONE);

    ps->stats[STAT_PLAYER_CLASS] = 1;
    g_clients[kMate].ps.pm_type = PM_DEAD;
    HitClient(kMate, 40);
    EXPECT_EQ(Check(), HINT_REVIVE) << "clients follow their own rules when zoomed";
}

// One row of player state and surface. The test writes every input on each pass, so no row depends
// on the one before.
struct WorldCase
{
    int contents;
    int surfaceFlags;
    int vkrFlags;
    int pmFlags;
    int breather;
    int expected;
};

TEST_F(CursorHintTest, WorldSurfaces)
{
    // The rows fix the precedence: water wins over a ladder unless the breather is on, and a
    // player already on a ladder gets neither the ladder nor the ledge hint.
    const WorldCase cases[] = {
        {CONTENTS_WATER, SURF_LADDER, 0, 0, 0, HINT_WATER},
        {CONTENTS_WATER, SURF_LADDER, 0, 0, 1, HINT_LADDER}, // a breather ignores water
        {0, SURF_LADDER, 0, PMF_ON_LADDER, 0, HINT_NONE},
        {0, 0, VKRF_LEDGE_IN_REACH, 0, 0, HINT_BAD_USER},
        {0, 0, VKRF_LEDGE_IN_REACH, PMF_ON_LADDER, 0, HINT_NONE},
    };
    for (const WorldCase& c : cases)
    {
        ps->stats[STAT_VKR_FLAGS] = c.vkrFlags;
        ps->pm_flags = c.pmFlags;
        ps->powerups[PW_BREATHER] = c.breather;
        Hit(ENTITYNUM_WORLD, 80, c.contents, c.surfaceFlags);
        EXPECT_EQ(Check(), c.expected) << c.contents << " " << c.surfaceFlags << " " << c.vkrFlags;
    }
}

TEST_F(CursorHintTest, BrokenGunShowsItsHealthToEngineersOnly)
{
    gentity_t* gun = AddGun();
    // A frame other than 0 marks the gun as broken. Its health of 400 is expected back as 255, so
    // the hint value is not the raw health.
    gun->s.frame = 1;
    gun->health = 400;
    ps->stats[STAT_PLAYER_CLASS] = 2;
    Hit(kGun, 50);
    EXPECT_EQ(Check(), HINT_BUILD);
    EXPECT_EQ(ps->serverCursorHintVal, 255);

    ps->stats[STAT_PLAYER_CLASS] = 0;
    Hit(kGun, 50);
    EXPECT_EQ(Check(), HINT_FORCENONE);
    Hit(kGun, 900);
    EXPECT_EQ(Check(), HINT_FORCENONE) << "stored whatever the distance";

    // With the frame back at 0 the same gun, player and distance give the mounting hint instead.
    gun->s.frame = 0;
    Hit(kGun, 50);
    EXPECT_EQ(Check(), HINT_MG42);
}

TEST_F(CursorHintTest, HealthPackOnlyForTheDead)
{
    AddItem(IT_HEALTH);
    Hit(kItem, 50);
    EXPECT_EQ(Check(), HINT_NONE);
    player->health = 0;
    Hit(kItem, 50);
    EXPECT_EQ(Check(), HINT_HEALTH);
}

TEST_F(CursorHintTest, WeaponItemsThePlayerHoldsAndAmmunitionPacks)
{
    gentity_t* e = AddItem(IT_WEAPON);
    const int weapon = 3;
    e->item = BG_FindItemForWeapon(weapon);
    ASSERT_NE(e->item, nullptr);
    // Holding the weapon already does not suppress the hint. Reach is the usual 96 units: 90
    // shows, 100 does not.
    COM_BitSet(ps->weapons, weapon);
    Hit(kItem, 90);
    EXPECT_EQ(Check(), HINT_WEAPON);
    Hit(kItem, 100);
    EXPECT_EQ(Check(), HINT_NONE);

    e->item = BG_FindItemForWeapon(WP_AMMO);
    ASSERT_NE(e->item, nullptr);
    Hit(kItem, 90);
    EXPECT_EQ(Check(), HINT_WEAPON);
}

// An invisible user has three outcomes: a fixed hint of 50 when it has no target, the target's
// hint when it has one, and its own hint from dmgFlags, which wins over the target.
TEST_F(CursorHintTest, InvisibleUserHintsAndTargets)
{
    gentity_t* user = AddEntity(kUser, "func_invisible_user", ET_GENERAL);
    Hit(kUser, 500);
    EXPECT_EQ(Check(), 50) << "no target";

    user->target = (char*)"door1";
    gentity_t* door = AddDoor();
    G_SetTargetName(door, (char*)"door1");
    Hit(kUser, 50);
    EXPECT_EQ(Check(), HINT_DOOR) << "the target is examined instead";

    user->s.dmgFlags = HINT_BUTTON;
    Hit(kUser, 90);
    EXPECT_EQ(Check(), HINT_BUTTON);
    Zoom();
    Hit(kUser, 90);
    EXPECT_EQ(Check(), HINT_BUTTON) << "its own hint ignores the zoom";
}

TEST_F(CursorHintTest, HiddenEntitiesAndAiDoorsGiveNothing)
{
    gentity_t* door = AddDoor();
    door->entstate = STATE_UNDERCONSTRUCTION;
    Hit(kDoor, 50);
    EXPECT_EQ(Check(), HINT_NONE);
    AddEntity(kUser, "trigger_aidoor", ET_GENERAL);
    Hit(kUser, 10);
    EXPECT_EQ(Check(), HINT_NONE) << "not the gun rule's forced empty hint";
}

TEST_F(CursorHintTest, ObjectiveUseNeedsContactAndTeam)
{
    gentity_t* trigger = AddEntity(kTrigger, "trigger_objective_info", ET_OID_TRIGGER);
    trigger->spawnflags = 1; // axis
    gentity_t* obj = AddEntity(kObjective, "func_obj_use", 65);
    // The team rule is read from the parent trigger's spawn flags, not from the object's own.
    obj->parent = trigger;

    Hit(kObjective, 30);
    EXPECT_EQ(Check(), HINT_FORCENONE) << "no objective contact";

    // Contact stays set from here on, so the refusals further down come from the object's flags or
    // the team. A granted use also records the object's number in the client.
    player->client->vkrObjectiveContact = 1;
    Hit(kObjective, 30);
    EXPECT_EQ(Check(), HINT_ACTIVATE);
    EXPECT_EQ(player->client->vkrObjectiveEntity, kObjective);

    obj->entstate = STATE_LOCKED;
    Hit(kObjective, 30);
    EXPECT_EQ(Check(), 49);

    obj->entstate = STATE_DEFAULT;
    obj->spawnflags = 8; // bomb carriers only
    Hit(kObjective, 30);
    EXPECT_EQ(Check(), HINT_FORCENONE);

    // The object's flag is cleared along with the team change, so the refusal can come only from
    // the trigger's axis flag.
    player->client->sess.sessionTeam = TEAM_ALLIES;
    obj->spawnflags = 0;
    Hit(kObjective, 30);
    EXPECT_EQ(Check(), HINT_FORCENONE);
}

TEST_F(CursorHintTest, ClientHints)
{
    HitClient(kMate, 40);
    EXPECT_EQ(Check(), HINT_NONE) << "a living mate";
    // Reviving takes a dead mate, a player of class 1 and a short reach: 40 units is enough and 50
    // is not. A mate in limbo no longer counts, even at 40.
    g_clients[kMate].ps.pm_type = PM_DEAD;
    ps->stats[STAT_PLAYER_CLASS] = 1;
    HitClient(kMate, 40);
    EXPECT_EQ(Check(), HINT_REVIVE);
    HitClient(kMate, 50);
    EXPECT_EQ(Check(), HINT_NONE) << "out of reach";
    g_clients[kMate].ps.pm_flags = PMF_LIMBO;
    HitClient(kMate, 40);
    EXPECT_EQ(Check(), HINT_NONE);

    HitClient(kEnemy, 500);
    EXPECT_EQ(Check(), HINT_NONE);
    // The civilian flag alone turns the same enemy at 500 units from no hint into the neutral one.
    g_clients[kEnemy].isCivilian = ktrue;
    HitClient(kEnemy, 500);
    EXPECT_EQ(Check(), HINT_PLYR_NEUTRAL);
    g_entities[kEnemy].client = nullptr;
    HitClient(kEnemy, 500);
    EXPECT_EQ(Check(), HINT_NONE) << "a client slot without a client";
}

TEST_F(CursorHintTest, EarlyExits)
{
    ps->serverCursorHint = HINT_DOOR;
    player->client->vkrDefuseActive = ktrue;
    EXPECT_EQ(Check(), HINT_DOOR) << "defusing leaves the hint alone";
    EXPECT_TRUE(world.traces.empty());
    player->client->vkrDefuseActive = kfalse;

    // No hit is queued for the mine; its hint comes from landmineSpotted. A sighting 400 ms old
    // still counts and one 500 ms old has lapsed. The hint value is the mine's watertype.
    gentity_t* mine = AddEntity(90, "landmine", ET_MISSILE);
    mine->watertype = 7;
    ps->stats[STAT_PLAYER_CLASS] = 4;
    player->client->landmineSpotted = mine;
    player->client->landmineSpottedTime = level.time - 400;
    EXPECT_EQ(Check(), HINT_LANDMINE);
    EXPECT_EQ(ps->serverCursorHintVal, 7);
    player->client->landmineSpottedTime = level.time - 500;
    EXPECT_EQ(Check(), HINT_NONE);
}

TEST_F(CursorHintTest, MissilesOfTheOtherTeamAreDisarmed)
{
    // The player is on the axis team, so an allied charge can be disarmed at 40 units but not at
    // 60, and one of his own team gives nothing.
    gentity_t* bomb = AddEntity(90, "dynamite", ET_MISSILE);
    bomb->s.teamNum = TEAM_ALLIES;
    Hit(90, 40);
    EXPECT_EQ(Check(), HINT_DISARM);
    Hit(90, 60);
    EXPECT_EQ(Check(), HINT_NONE);
    bomb->s.teamNum = TEAM_AXIS;
    Hit(90, 40);
    EXPECT_EQ(Check(), HINT_NONE);
}

// One planting attempt: who tries, which team the trigger names, whether the bomb is carried, and
// the state of the target and the round.
struct PlantCase
{
    int team;
    // The flag names the defending side: axis may plant where it is 2 and is refused where it is
    // 1, and allies may plant where it is 1.
    int triggerFlags;
    int xp;
    int entstate;
    kboolean planted;
    int gametype;
    int expected;
};

TEST_F(CursorHintTest, DynamiteObjectiveForTheBombCarrierOfAnAllowedTeam)
{
    const int bomb = VKRXP_BOMB;
    // In GT_KORV_STOPWATCH the carrier needs the bomb and none may be planted yet. The GT_KORV row
    // has no bomb and one already planted, yet still gets the hint, so neither rule applies there.
    const PlantCase cases[] = {
        {TEAM_AXIS, 2, bomb, STATE_DEFAULT, kfalse, GT_KORV_STOPWATCH, HINT_BREAKABLE_DYNAMITE},
        {TEAM_AXIS, 2, bomb, STATE_LOCKED, kfalse, GT_KORV_STOPWATCH, 49},
        {TEAM_AXIS, 1, bomb, STATE_DEFAULT, kfalse, GT_KORV_STOPWATCH, HINT_FORCENONE},
        {TEAM_ALLIES, 1, bomb, STATE_DEFAULT, kfalse, GT_KORV_STOPWATCH, HINT_BREAKABLE_DYNAMITE},
        {TEAM_AXIS, 2, 0, STATE_DEFAULT, kfalse, GT_KORV_STOPWATCH, HINT_FORCENONE},
        {TEAM_AXIS, 2, bomb, STATE_DEFAULT, ktrue, GT_KORV_STOPWATCH, HINT_FORCENONE},
        {TEAM_AXIS, 2, 0, STATE_DEFAULT, ktrue, GT_KORV, HINT_BREAKABLE_DYNAMITE},
        {TEAM_AXIS, 2, bomb, STATE_DYNAMITED, kfalse, GT_KORV_STOPWATCH, HINT_FORCENONE},
    };
    gentity_t* trigger = AddEntity(kTrigger, "trigger_objective_info", ET_OID_TRIGGER);
    gentity_t* target = AddEntity(kObjective, "func_explosive", ET_EXPLOSIVE);
    target->parent = trigger;
    target->constructibleStats.weaponclass = 2;
    player->client->vkrObjectiveContact = 1;
    for (const PlantCase& c : cases)
    {
        player->client->sess.sessionTeam = (team_t)c.team;
        trigger->spawnflags = c.triggerFlags;
        ps->stats[STAT_XP] = c.xp;
        target->entstate = (entState_t)c.entstate;
        level.vkrBombPlanted = c.planted;
        g_gametype.integer = c.gametype;
        Hit(kObjective, 30);
        EXPECT_EQ(Check(), c.expected) << c.team << " " << c.triggerFlags << " " << c.entstate;
    }
    Hit(kObjective, 60);
    EXPECT_EQ(Check(), HINT_FORCENONE) << "out of reach keeps the forced empty hint";
}

TEST_F(CursorHintTest, ExplosivesByWeaponClass)
{
    // This target has no parent trigger, so the weapon class picks the hint. Classes 1 and 3 are
    // shown at 120 units, beyond the 96 used for doors.
    gentity_t* target = AddEntity(kObjective, "func_explosive", ET_EXPLOSIVE);
    target->health = 70;
    target->constructibleStats.weaponclass = 0;
    Hit(kObjective, 60);
    EXPECT_EQ(Check(), HINT_BREAKABLE);
    EXPECT_EQ(ps->serverCursorHintVal, 70);
    target->constructibleStats.weaponclass = 1;
    Hit(kObjective, 120);
    EXPECT_EQ(Check(), HINT_SATCHELCHARGE);
    target->constructibleStats.weaponclass = 3;
    target->health = 0;
    Hit(kObjective, 60);
    EXPECT_EQ(Check(), HINT_FORCENONE);
    // With health 0 the target gives the forced empty hint until spawn flag 0x20 is set, which
    // yields the tank hint despite the health.
    target->spawnflags = 0x20;
    Hit(kObjective, 120);
    EXPECT_EQ(Check(), HINT_TANK);
}

// Height is the gun's z, frame its damage state and grenade the player's grenadeTimeLeft.
struct MountCase
{
    float height;
    int frame;
    int grenade;
    bool expected;
};

TEST_F(CursorHintTest, GunMountableOnlyNearThePlayersHeight)
{
    // The height window includes 0 and 39 but excludes -1 and 40. A broken gun or a grenade in
    // hand refuses even at a good height.
    const MountCase cases[] = {
        {0, 0, 0, true},   {39, 0, 0, true}, {40, 0, 0, false},
        {-1, 0, 0, false}, {0, 1, 0, false}, {0, 0, 500, false},
    };
    for (const MountCase& c : cases)
    {
        gentity_t* gun = AddGun(c.height);
        gun->s.frame = c.frame;
        ps->grenadeTimeLeft = c.grenade;
        EXPECT_EQ(G_EmplacedGunIsMountable(gun, player), c.expected ? ktrue : kfalse) << c.height;
    }
    // The last row left a grenade time of 500, which would refuse the gun by itself and hide the
    // angle rule tested next.
    ps->grenadeTimeLeft = 0;
    gentity_t* gun = AddGun();
    gun->s.angles[YAW] = 180;
    EXPECT_FALSE(G_EmplacedGunIsMountable(gun, player)) << "the player stands in front";
    gun->s.angles[YAW] = 0;
    // The upper-case name is accepted, so gun class names are compared without regard to case.
    gun->classname = (char*)"MISC_AAGUN";
    EXPECT_TRUE(G_EmplacedGunIsMountable(gun, player));
    ps->persistant[PERS_HWEAPON_USE] = 1;
    EXPECT_FALSE(G_EmplacedGunIsMountable(gun, player));
}

TEST_F(CursorHintTest, GunRepairableOnlyWhenBroken)
{
    gentity_t* gun = AddGun(200);
    EXPECT_FALSE(G_EmplacedGunIsRepairable(gun, player));
    gun->s.frame = 2;
    EXPECT_TRUE(G_EmplacedGunIsRepairable(gun, player)) << "height does not matter";
    // The frame is still 2, so the refusal comes from the class name alone.
    gun->classname = (char*)"misc_flak";
    EXPECT_FALSE(G_EmplacedGunIsRepairable(gun, player));
}

class TeamTest : public WorldTest
{
};

TEST_F(TeamTest, MembersChainAfterTheirMasterAndNamesMoveToIt)
{
    gentity_t* master = AddEntity(70, "func_door", ET_MOVER);
    gentity_t* door = AddEntity(71, "func_door", ET_MOVER);
    gentity_t* rotating = AddEntity(72, "func_door_rotating", ET_MOVER);
    gentity_t* lone = AddEntity(73, "func_tramcar", ET_MOVER);
    gentity_t* car = AddEntity(74, "func_tramcar", ET_MOVER);
    gentity_t* trailer = AddEntity(75, "func_tramcar", ET_MOVER);
    gentity_t* single = AddEntity(76, "func_door", ET_MOVER);
    gentity_t* other = AddEntity(77, "func_door", ET_MOVER);
    // The separate buffer with the same text shows that team keys match by content, not by
    // pointer.
    char t1[] = "t1", t1b[] = "t1", t2[] = "t2", t3[] = "t3", T1[] = "T1";
    char a[] = "a", b[] = "b", c[] = "c";
    master->team = t1;
    door->team = t1b;
    rotating->team = t1;
    lone->team = t2;
    car->team = t2;
    car->spawnflags = 8;
    trailer->team = t2;
    single->team = t3;
    other->team = T1; // team keys compare exactly
    G_SetTargetName(master, a);
    G_SetTargetName(door, b);
    G_SetTargetName(rotating, c);
    // Linked on purpose: joining a team as a member must unlink the entity.
    trailer->r.linked = ktrue;

    G_FindTeams();

    // Counted are t1 with 3 entities, t2 with 2, and t3 and T1 with 1 each. The tramcar without
    // flag 8 belongs to none of them.
    EXPECT_EQ(world.printed, "4 teams with 7 entities\n");
    // A new member goes in directly behind the master, so the chain runs in reverse order of
    // discovery: 70, 72, 71.
    EXPECT_EQ(master->teamchain, rotating);
    EXPECT_EQ(rotating->teamchain, door);
    EXPECT_EQ(door->teamchain, nullptr);
    EXPECT_EQ(door->teammaster, master);
    EXPECT_EQ(rotating->teammaster, master);
    EXPECT_EQ(master->teammaster, nullptr) << "only a leading tramcar names itself";
    EXPECT_TRUE(door->flags & 0x400);
    // Each member's name overwrites the master's, so a gives way to b and then to c. The plain
    // door loses its name and its hash becomes -1.
    EXPECT_STREQ(master->targetname, "c");
    EXPECT_EQ(master->targetnamehash, BG_StringHashValue("c"));
    EXPECT_EQ(door->targetname, nullptr);
    EXPECT_EQ(door->targetnamehash, -1);
    EXPECT_STREQ(rotating->targetname, "c") << "a rotating door keeps its name";

    EXPECT_EQ(lone->teammaster, nullptr) << "a tramcar leads only with spawn flag 8";
    EXPECT_EQ(lone->teamchain, nullptr);
    EXPECT_EQ(car->teammaster, car);
    EXPECT_EQ(car->teamchain, trailer);
    EXPECT_FALSE(trailer->r.linked);
    EXPECT_EQ(other->teammaster, nullptr);
    EXPECT_EQ(single->teammaster, nullptr);
}

// what an item's respawn picks its chain from: every member, the head
// included, answers with the head; an entity outside any team with none
TEST_F(TeamTest, EveryMemberFindsTheHeadOfItsChainAsMaster)
{
    gentity_t* head = AddEntity(70, "weapon_thompson", ET_ITEM);
    gentity_t* second = AddEntity(71, "weapon_mp40", ET_ITEM);
    gentity_t* car = AddEntity(72, "func_tramcar", ET_MOVER);
    gentity_t* loner = AddEntity(73, "weapon_mp40", ET_ITEM);
    char t1[] = "guns", t2[] = "cars";
    head->team = t1;
    second->team = t1;
    // Nobody shares this key, yet the car names itself master because of flag 8. An ordinary
    // entity alone in its team gets no master.
    car->team = t2;
    car->spawnflags = 8;

    G_FindTeams();

    // The head's own field stays null, so code that needs the head must ask G_TeamMaster instead
    // of reading teammaster.
    EXPECT_EQ(head->teammaster, nullptr);
    EXPECT_EQ(G_TeamMaster(head), head);
    EXPECT_EQ(G_TeamMaster(second), head);
    EXPECT_EQ(G_TeamMaster(car), car);
    EXPECT_EQ(G_TeamMaster(loner), nullptr);
}

TEST_F(TeamTest, EmptyTargetNameKeepsThePointer)
{
    gentity_t* e = AddEntity(70, "func_door", ET_MOVER);
    char name[] = "gate", empty[] = "";
    G_SetTargetName(e, name);
    EXPECT_EQ(e->targetnamehash, BG_StringHashValue("gate"));
    // An empty name resets the hash but leaves the old pointer, so a non-null targetname does not
    // prove that the entity still has a valid hash.
    G_SetTargetName(e, empty);
    EXPECT_EQ(e->targetname, name);
    EXPECT_EQ(e->targetnamehash, -1);
}
} // namespace
