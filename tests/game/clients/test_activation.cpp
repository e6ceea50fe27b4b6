// Activation: mounting guns, doors, buttons and the second trace.
#include <cmath>

#include "scripted_world.h"

namespace
{
// Checks activation at two levels: Do_Activate_f is called for one given target, while
// Cmd_Activate_f runs the whole path from trace to use, or from a mounted gun back to the ground.
// Usable entities get RecordUse, which keeps its arguments in three pointers that
// ActivationTest::SetUp clears. Trace answers must be queued before the command, in the order it
// will ask for them. TankExitTest starts with the player already mounted. These entity numbers lie
// above the three clients and below the level's 128 entities.
constexpr int kGun = 70;
constexpr int kTank = 71;
constexpr int kTankParent = 72;
constexpr int kDoor = 73;
constexpr int kButton = 74;
constexpr int kLocker = 75;
constexpr int kRelay = 76;

gentity_t* lastUsed;
gentity_t* lastOther;
gentity_t* lastActivator;

// Holds just the latest call, so it shows who was used last but not how often.
void RecordUse(gentity_t* self, gentity_t* other, gentity_t* activator)
{
    lastUsed = self;
    lastOther = other;
    lastActivator = activator;
}

class ActivationTest : public WorldTest
{
  protected:
    playerState_t* ps = nullptr;

    void SetUp() override
    {
        // The base fixture has to run first, since it creates the player that ps points into.
        WorldTest::SetUp();
        ps = &player->client->ps;
        lastUsed = nullptr;
        lastOther = nullptr;
        lastActivator = nullptr;
    }

    // a gun 50 units ahead facing away from the player
    gentity_t* AddGun()
    {
        gentity_t* gun = AddEntity(kGun, "misc_mg42", ET_MG42_BARREL);
        gun->r.currentOrigin[0] = 50;
        gun->r.currentOrigin[2] = 10;
        // The same direction as -10, which lets a test tell an angle kept as given from one
        // brought into the range around zero.
        gun->s.angles[YAW] = 350;
        gun->harc = 45;
        gun->varc = 20;
        // Time and heat differ from the player's own values, so a test can see which side each
        // number came from after the exchange.
        gun->backupWeaponTime = 120;
        gun->mg42weapHeat = 700;
        return gun;
    }

    // an activation trace answer: the fraction of the 96-unit reach
    static void HitAt(int entityNum, float fraction, bool startsolid = false)
    {
        // A fraction of 0.5 puts the hit at x = 48. With startsolid set, the trace reports that it
        // began inside something.
        world.hits.push_back({entityNum, 96 * fraction, fraction, 0, 0, startsolid});
    }
};

TEST_F(ActivationTest, MountingAnEmplacedGun)
{
    gentity_t* gun = AddGun();
    // A writable array because target is not const; it stays alive through the activation that
    // reads it.
    char relayName[] = "gunrelay";
    gun->target = relayName;
    gentity_t* relay = AddEntity(kRelay, "target_relay", ET_GENERAL);
    G_SetTargetName(relay, relayName);
    relay->use = RecordUse;
    ps->weaponTime = 300;
    // The speed is held in the player state and in the entity's trajectory. Mounting has to stop
    // both.
    ps->velocity[0] = 200;
    player->s.pos.trDelta[0] = 200;

    EXPECT_TRUE(Do_Activate_f(player, gun, 0.5f));

    EXPECT_TRUE(player->active);
    EXPECT_TRUE(gun->active);
    EXPECT_EQ(gun->r.ownerNum, kPlayer);
    EXPECT_EQ(gun->s.otherEntityNum, kPlayer);
    EXPECT_EQ(ps->velocity[0], 0);
    EXPECT_EQ(player->s.pos.trDelta[0], 0);
    EXPECT_FLOAT_EQ(gun->TargetAngles[YAW], 350);
    EXPECT_FLOAT_EQ(player->client->pmext.harc, 45);
    EXPECT_FLOAT_EQ(player->client->pmext.varc, 20);
    EXPECT_NEAR(player->client->pmext.centerangles[YAW], -10, 0.01);
    // 36 units back along the gun's forward, at the player's own height
    EXPECT_NEAR(player->TargetAngles[0], 50 - 36 * cosf((350 * 3.14159265f / 180)), 1e-3);
    EXPECT_NEAR(player->TargetAngles[1], -36 * sinf((350 * 3.14159265f / 180)), 1e-3);
    EXPECT_FLOAT_EQ(player->TargetAngles[2], 0);
    // The times are exchanged: the player's 300 is put aside and the gun's 120 takes its place, to
    // be undone on leaving.
    EXPECT_EQ(player->backupWeaponTime, 300);
    EXPECT_EQ(ps->weaponTime, 120);
    EXPECT_EQ(ps->weapHeat[WP_DUMMY_MG42], 700);
    EXPECT_EQ(lastUsed, relay);
    EXPECT_EQ(lastActivator, player);
}

TEST_F(ActivationTest, LeavingTheGunFromInsideAWallGoesBackToTheSavedPosition)
{
    gentity_t* gun = AddGun();
    ps->weaponTime = 300;
    ASSERT_TRUE(Do_Activate_f(player, gun, 0.5f));
    // the gun's own think marks the player as using it
    ps->persistant[PERS_HWEAPON_USE] = 1;
    ps->eFlags |= EFL_MG42_ACTIVE;
    // Unlike the 120 and 700 taken over at mounting, so the checks below show that the current
    // values go back to the gun, not the old ones.
    ps->weaponTime = 80;
    ps->weapHeat[WP_DUMMY_MG42] = 900;
    vec3_t saved;
    VectorCopy(player->TargetAngles, saved);
    // Far from the saved place, so that a return to it cannot be mistaken for staying put.
    ps->origin[0] = 500;
    player->r.currentOrigin[0] = 500;
    HitAt(ENTITYNUM_WORLD, 0, true);

    Cmd_Activate_f(player);

    // One trace tests where the player stands. Leaving the gun ends the activation, so no search
    // for a target ahead follows.
    ASSERT_EQ(world.traces.size(), 1u);
    EXPECT_EQ(world.traces[0].mask, 0x02010001);
    EXPECT_TRUE(VectorCompare(ps->origin, saved));
    EXPECT_TRUE(VectorCompare(player->r.currentOrigin, saved));
    EXPECT_EQ(player->r.contents, CONTENTS_CORPSE);
    EXPECT_FALSE(ps->eFlags & EFL_MG42_ACTIVE);
    EXPECT_EQ(ps->persistant[PERS_HWEAPON_USE], 0);
    EXPECT_FALSE(player->active);
    EXPECT_EQ(gun->mg42weapHeat, 900);
    EXPECT_EQ(gun->backupWeaponTime, 80);
    // The player's own time from before mounting comes back, not the 80 that now belongs to the
    // gun.
    EXPECT_EQ(ps->weaponTime, 300);
}

TEST_F(ActivationTest, LeavingTheGunInTheOpenStaysPut)
{
    gentity_t* gun = AddGun();
    ASSERT_TRUE(Do_Activate_f(player, gun, 0.5f));
    ps->persistant[PERS_HWEAPON_USE] = 1;
    ps->origin[0] = 20;
    // No hit is queued, so the trace is a miss that did not start in solid, and the player keeps
    // his present position instead of the saved one.
    Cmd_Activate_f(player);
    EXPECT_FLOAT_EQ(ps->origin[0], 20);
    EXPECT_FALSE(player->active);
}

TEST_F(ActivationTest, MountingATankGun)
{
    gentity_t* tank = AddEntity(kTank, "script_mover", ET_MOVER);
    tank->spawnflags = 128;
    tank->health = 100;
    tank->backupWeaponTime = 50;
    tank->mg42weapHeat = 400;
    gentity_t* body = AddEntity(kTankParent, "script_mover", ET_MOVER);
    // The player is tied to this body, not to the gun he activates; without it mounting is
    // refused.
    tank->nextTrain = body;
    ps->weaponTime = 200;

    EXPECT_TRUE(Do_Activate_f(player, tank, 0.5f));

    EXPECT_EQ(player->tagParent, body);
    EXPECT_STREQ(player->tagName, "tag_player");
    // The link runs both ways and both ends must agree: the player's end leads to the gun on
    // leaving, the gun's end shows that it is taken.
    EXPECT_EQ(player->tankLink, tank);
    EXPECT_EQ(tank->tankLink, player);
    EXPECT_EQ(player->backupWeaponTime, 200);
    EXPECT_EQ(ps->weaponTime, 50);
    EXPECT_EQ(ps->weapHeat[WP_DUMMY_MG42], 400);
    EXPECT_TRUE(ps->eFlags & EFL_TAG_CONNECTED);
    // The string holds client number, entity number of the body and tag name, here "0 72
    // tag_player".
    EXPECT_EQ(world.configstrings[CS_TAGCONNECTS + 1],
              std::to_string(kPlayer) + " " + std::to_string(kTankParent) + " tag_player");

    EXPECT_FALSE(G_TankIsMountable(tank, &g_entities[kMate])) << "occupied";
}

class TankExitTest : public ActivationTest
{
  protected:
    gentity_t* tank = nullptr;
    gentity_t* body = nullptr;

    // the player at (100, 50, 10) on a tank gun that faces +y
    void SetUp() override
    {
        // Mounts through the real activation, so the links and put-aside times are the module's
        // own. If the assertion fails, the test body is not run.
        ActivationTest::SetUp();
        tank = AddEntity(kTank, "script_mover", ET_MOVER);
        tank->spawnflags = 128;
        tank->health = 100;
        tank->s.angles[YAW] = 90;
        body = AddEntity(kTankParent, "script_mover", ET_MOVER);
        tank->nextTrain = body;
        ps->weaponTime = 200;
        ASSERT_TRUE(Do_Activate_f(player, tank, 0.5f));
        // Set after mounting, so these are the values the exit finds, whatever mounting wrote
        // before.
        VectorSet(ps->origin, 100, 50, 10);
        ps->velocity[0] = 30;
        ps->weaponTime = 70;
        ps->weapHeat[WP_DUMMY_MG42] = 650;
    }

    void ExpectMounted()
    {
        EXPECT_EQ(player->tankLink, tank);
        EXPECT_EQ(tank->tankLink, player);
        EXPECT_EQ(player->tagParent, body);
        EXPECT_TRUE(ps->eFlags & EFL_TAG_CONNECTED);
    }
};

// the places tried, in order: left and right of the gun, then behind and ahead
TEST_F(TankExitTest, ActivationLeavesTheGunAtTheFirstFreePlace)
{
    // The first place is inside a wall. The script is then empty, so the second trace is a miss
    // and that place counts as free.
    world.hits.push_back({ENTITYNUM_WORLD, 0, 0, 0, 0, true});

    Cmd_Activate_f(player);

    ASSERT_EQ(world.traces.size(), 2u);
    // With yaw 90 the gun faces +y, so left is -x: 100 - 128 = -28, and right is 100 + 128 = 228.
    // Y and z stay the player's.
    const float expected[2][3] = {{-28, 50, 10}, {228, 50, 10}};
    for (int i = 0; i < 2; i++)
    {
        const TraceCall& t = world.traces[i];
        for (int k = 0; k < 3; k++)
            EXPECT_NEAR(t.start[k], expected[i][k], 1e-3) << "place " << i << " axis " << k;
        // The trace skips no entity, and the full player box is used, so a place must fit the
        // whole body.
        EXPECT_EQ(t.passEntityNum, ENTITYNUM_NONE);
        EXPECT_EQ(t.mask, CONTENTS_SOLID);
        EXPECT_TRUE(VectorCompare(t.mins, playerMins));
        EXPECT_TRUE(VectorCompare(t.maxs, playerMaxs));
    }
    EXPECT_EQ(ps->velocity[0], 0);
    // Both ends have to be cleared. A link left on the gun would keep it occupied for the next
    // player, which the last check rules out.
    EXPECT_EQ(player->tankLink, nullptr);
    EXPECT_EQ(tank->tankLink, nullptr);
    EXPECT_EQ(player->tagParent, nullptr);
    EXPECT_STREQ(player->tagName, "");
    EXPECT_FALSE(ps->eFlags & EFL_TAG_CONNECTED);
    // The flag is kept in the player state and in the entity state, and both copies must drop it.
    EXPECT_FALSE(player->s.eFlags & EFL_TAG_CONNECTED);
    EXPECT_EQ(tank->s.powerups, -1);
    // the gun keeps its heat and time; the player gets back its own time
    EXPECT_EQ(tank->mg42weapHeat, 650);
    EXPECT_EQ(tank->backupWeaponTime, 70);
    EXPECT_EQ(ps->weaponTime, 200);
    EXPECT_TRUE(G_TankIsMountable(tank, &g_entities[kMate]));
}

TEST_F(TankExitTest, WallsOnAllFourSidesKeepThePlayerOnTheGun)
{
    for (int i = 0; i < 4; i++)
        world.hits.push_back({ENTITYNUM_WORLD, 0, 0, 0, 0, true});

    Cmd_Activate_f(player);

    ASSERT_EQ(world.traces.size(), 4u);
    // Behind and ahead lie 224 units away instead of 128: y = -174 and y = 274.
    EXPECT_NEAR(world.traces[2].start[1], 50 - 224, 1e-3);
    EXPECT_NEAR(world.traces[3].start[1], 50 + 224, 1e-3);
    ExpectMounted();
    // Speed and time are untouched, so a failed exit must not change anything before a free place
    // has been found.
    EXPECT_EQ(ps->velocity[0], 30);
    EXPECT_EQ(ps->weaponTime, 70);
}

TEST_F(TankExitTest, UnmountWithoutPlacingTriesNoPlace)
{
    G_LeaveTank(player, kfalse);
    EXPECT_TRUE(world.traces.empty());
    EXPECT_EQ(player->tankLink, nullptr);
    EXPECT_EQ(tank->tankLink, nullptr);
    EXPECT_FALSE(ps->eFlags & EFL_TAG_CONNECTED);

    // a player on no gun: nothing at all
    ps->weaponTime = 5;
    // The first call removed the link, so this one must stop before the weapon times are
    // exchanged; otherwise 5 would be replaced by the time put aside earlier.
    G_LeaveTank(player, ktrue);
    EXPECT_TRUE(world.traces.empty());
    EXPECT_EQ(ps->weaponTime, 5);
}

// a level that forbids leaving: the activation goes on to what is ahead
TEST_F(TankExitTest, ForbiddenExitActivatesWhatIsAhead)
{
    level.disableTankExit = ktrue;
    gentity_t* locker = AddEntity(kLocker, "props_footlocker", ET_GENERAL);
    locker->use = RecordUse;
    HitAt(kLocker, 0.5f);

    Cmd_Activate_f(player);

    // The single trace is the search for a target. An attempt to leave would have traced the
    // places around the gun first.
    ASSERT_EQ(world.traces.size(), 1u);
    EXPECT_EQ(world.traces[0].mask, 0x06000081);
    EXPECT_EQ(lastUsed, locker);
    ExpectMounted();
}

TEST_F(ActivationTest, TankGunWithoutAParentIsNotMounted)
{
    gentity_t* tank = AddEntity(kTank, "script_mover", ET_MOVER);
    tank->spawnflags = 128;
    tank->health = 100;
    // The refusal comes before any linking, so neither side is left half mounted.
    EXPECT_FALSE(Do_Activate_f(player, tank, 0.5f));
    EXPECT_EQ(player->tankLink, nullptr);
    EXPECT_EQ(tank->tankLink, nullptr);
}

TEST_F(ActivationTest, DoorsOpenOnlyWithinFourTenthsOfTheReach)
{
    gentity_t* door = AddEntity(kDoor, "func_door", ET_MOVER);
    door->flags = 64;
    // About 0.52 of the reach, while the limit of 0.4 is 38.4 of 96 units. The refused attempt
    // still clears the mark.
    EXPECT_FALSE(Do_Activate_f(player, door, 50.0f / 96));
    EXPECT_FALSE(door->flags & 64) << "the door's mark is cleared first";
    player->client->pers.cmd.buttons = 16;
    EXPECT_TRUE(Do_Activate_f(player, door, 0.4f));
    EXPECT_TRUE(door->flags & 64);
    door->spawnflags = 1;
    // Well within reach, so the refusal is due to the spawnflag alone.
    EXPECT_FALSE(Do_Activate_f(player, door, 0.1f));
}

TEST_F(ActivationTest, MovingButtonLetsTheActivationGoOnToTheSecondTrace)
{
    gentity_t* button = AddEntity(kButton, "func_button", ET_MOVER);
    button->s.pos.trType = TR_LINEAR;
    gentity_t* locker = AddEntity(kLocker, "props_footlocker", ET_GENERAL);
    locker->use = RecordUse;
    // The button answers the first trace and refuses because it moves; the locker answers the
    // second, which uses a different mask.
    HitAt(kButton, 0.3f);
    HitAt(kLocker, 0.5f);

    Cmd_Activate_f(player);

    ASSERT_EQ(world.traces.size(), 2u);
    EXPECT_EQ(world.traces[0].mask, 0x06000081);
    EXPECT_EQ(world.traces[1].mask, 0x46000081);
    EXPECT_EQ(lastUsed, locker);
    EXPECT_FALSE(button->active);

    // The same button at rest accepts, which shows that the movement was the reason for the
    // refusal. Once active, it refuses again.
    button->s.pos.trType = TR_STATIONARY;
    EXPECT_TRUE(Do_Activate_f(player, button, 0.3f));
    EXPECT_TRUE(button->active);
    EXPECT_FALSE(Do_Activate_f(player, button, 0.3f)) << "already active";
}

// the player switches the box himself (so its switch sounds), with no activator
TEST_F(ActivationTest, APlayerUsesAnAlarmBoxAsItsUser)
{
    gentity_t* box = AddEntity(kDoor, "alarm_box", ET_ALARMBOX);
    box->use = RecordUse;
    EXPECT_TRUE(Do_Activate_f(player, box, 0.1f));
    EXPECT_EQ(lastUsed, box);
    EXPECT_EQ(lastOther, player);
    EXPECT_EQ(lastActivator, nullptr);
}

TEST_F(ActivationTest, HiddenTargetsDeadPlayersAndSpectatorsDoNothing)
{
    gentity_t* locker = AddEntity(kLocker, "props_footlocker", ET_GENERAL);
    locker->use = RecordUse;
    locker->entstate = STATE_INVISIBLE;
    EXPECT_FALSE(Do_Activate_f(player, locker, 0.1f));
    locker->entstate = STATE_UNDERCONSTRUCTION;
    EXPECT_FALSE(Do_Activate_f(player, locker, 0.1f));
    // An inactive state does not block use, unlike the two states before it.
    locker->entstate = STATE_INACTIVE;
    EXPECT_TRUE(Do_Activate_f(player, locker, 0.1f));

    player->health = 0;
    HitAt(kLocker, 0.1f);
    Cmd_Activate_f(player);
    // The queued hit is still unused: a dead player is turned away before the trace.
    EXPECT_TRUE(world.traces.empty());

    player->health = 100;
    player->client->sess.sessionTeam = TEAM_SPECTATOR;
    gentity_t* box = AddEntity(kDoor, "alarm_box", ET_ALARMBOX);
    box->use = RecordUse;
    // The locker's successful use above left its pointer here, which would hide whether the box
    // was used.
    lastUsed = nullptr;
    EXPECT_FALSE(Do_Activate_f(player, box, 0.1f));
    EXPECT_EQ(lastUsed, nullptr);
}
} // namespace
