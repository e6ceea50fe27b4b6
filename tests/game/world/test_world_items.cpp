// Items in the real module: map items settle on the floor, players pick them up by
// walking over or activating them, health is taken off the damage counters, picked
// items hide until used, and thrown items fall, rest and expire.
#include <cstring>

#include "world_level.h"

namespace
{

// clang-format off
const char* const kItemMap = R"(
{
"classname" "worldspawn"
box ( -2048 -2048 -16 ) ( 2048 2048 0 )
box ( 1500 -2048 -5000 ) ( 1516 2048 300 )
}
{
"classname" "info_player_deathmatch"
"origin" "1000 1000 25"
}
{
"classname" "item_health"
"origin" "200 0 40"
}
{
"classname" "weapon_mp40"
"spawnflags" "1"
"origin" "240 400 77"
"count" "40"
}
{
"classname" "item_health"
"targetname" "spare"
"origin" "200 -400 40"
}
{
"classname" "trigger_multiple"
"target" "spare"
box ( -600 -432 0 ) ( -536 -368 64 )
}
{
"classname" "item_health"
"origin" "1508 600 100"
}
)";
// clang-format on

class WorldItems : public WorldLevelTest
{
  protected:
    // The map is written before the level starts because startLevel loads it by name. The items
    // have only been spawned when this returns, so each test runs the clock on as far as it needs.
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(WorldLevelTest::SetUp());
        ASSERT_NO_FATAL_FAILURE(writeMap("kv_items", kItemMap));
        ASSERT_NO_FATAL_FAILURE(startLevel("kv_items"));
    }

    // Connects a client and enters him in the team. With autoPickup his userinfo also carries a
    // cg_uinfo value, which is what lets him take items by walking over them; without it he has to
    // activate them. The check here is EXPECT_GE because ASSERT macros need a void function, so a
    // refused connection comes back as a negative number and the caller must assert on it before
    // using it as an index.
    int player(team_t team, const char* name, bool autoPickup)
    {
        std::string info = std::string("\\name\\") + name;
        if (autoPickup)
            info += "\\cg_uinfo\\4 0 30";
        int n = connect(info);
        EXPECT_GE(n, 0);
        if (n >= 0)
            enter(n, team, 0);
        return n;
    }

    // stands the player at (x, y) on the floor and runs one command there
    void standAt(int n, float x, float y, int buttons = 0)
    {
        // The frame comes first so that the command below carries a new level time. The player is
        // then placed directly, not moved, so he touches nothing on the way, and his velocity is
        // cleared so that earlier motion cannot carry him off the spot. Pickups and triggers
        // happen inside clientThink, so a test can check their result as soon as this returns.
        server.runFrame();
        client(n)->ps.origin[0] = x;
        client(n)->ps.origin[1] = y;
        client(n)->ps.origin[2] = 25;
        VectorClear(client(n)->ps.velocity);
        usercmd_t cmd = {};
        cmd.serverTime = server.levelTime();
        cmd.buttons = buttons;
        server.clientThink(n, cmd);
    }

    // Sets the three damage counters (head, body, legs) and keeps both copies of health in step
    // with them. Health is the product of what each counter leaves of 100, in whole numbers: 10,
    // 30, 0 gives 90 x 70 x 100 / 10000 = 63. A negative counter raises its factor above 100.
    void setCounters(int n, int head, int body, int legs)
    {
        playerState_t& ps = client(n)->ps;
        ps.holdable[2] = head;
        ps.holdable[3] = body;
        ps.holdable[4] = legs;
        entity(n)->health = ps.stats[STAT_HEALTH] =
            (100 - head) * (100 - body) * (100 - legs) / 10000;
    }

    // A picked map item is not freed but put out of play, and all three signs must hold together:
    // not sent to clients, no contents to touch, and the flag 0x01000000.
    bool hidden(const gentity_t* item) const
    {
        return (item->r.svFlags & SVF_NOCLIENT) && item->r.contents == 0 &&
               (item->flags & 0x01000000);
    }

    // the server's last event for the player: his external event
    int lastEvent(int n) { return client(n)->ps.externalEvent & ~EV_EVENT_BITS; }
};

TEST_F(WorldItems, MapItemSettlesOnTheFloorAfterItsFirstThink)
{
    // Looked up before any time has run, so that the state ahead of the first think can be seen;
    // running the clock before this check would break it.
    gentity_t* health = ofClass("item_health");
    ASSERT_NE(health, nullptr);
    EXPECT_EQ(health->s.eType, 0) << "nothing until the think 200 ms after spawning";
    runUntil(300);
    EXPECT_EQ(health->s.eType, ET_ITEM);
    EXPECT_GE(health->r.currentOrigin[2], 0.0f) << "dropped from z 40 to the floor";
    EXPECT_LT(health->r.currentOrigin[2], 0.5f);
    EXPECT_EQ(health->s.groundEntityNum, ENTITYNUM_WORLD);
    EXPECT_EQ(health->r.contents, 0x40000100);
    EXPECT_EQ(health->s.density, -1) << "no world models";

    // This weapon has spawn flag 1 and keeps its map height of 77, where the health pack above
    // fell to the floor.
    gentity_t* suspended = ofClass("weapon_mp40");
    ASSERT_NE(suspended, nullptr);
    EXPECT_FLOAT_EQ(suspended->r.currentOrigin[2], 77.0f);
    EXPECT_FLOAT_EQ(suspended->r.mins[2], -10.0f);

    // The index counts from 0 in ofClass, and the map has three health items: the open one, the
    // targeted one and the one at x 1508 inside the wall from x 1500 to 1516. With the last one
    // freed, index 2 finds nothing.
    EXPECT_EQ(ofClass("item_health", 2), nullptr) << "the item inside a wall is freed";
    EXPECT_TRUE(printed("FinishSpawningItem: item_health startsolid at (1508 600 100)\n"))
        << server.consoleText();
}

TEST_F(WorldItems, HealthTakesItsQuantityOffTheCountersInProportion)
{
    int n = player(TEAM_AXIS, "Alpha", true);
    ASSERT_GE(n, 0);
    runUntil(500);
    gentity_t* health = ofClass("item_health");
    ASSERT_NE(health, nullptr);
    // 20 off 10 + 30 + 0: head 10 - trunc(200/40) = 5, body 30 - trunc(600/40) = 15
    setCounters(n, 10, 30, 0);
    // The counters must be set before this call, since its single command already makes the
    // pickup.
    standAt(n, 200, 0);
    EXPECT_EQ(client(n)->ps.holdable[2], 5);
    EXPECT_EQ(client(n)->ps.holdable[3], 15);
    EXPECT_EQ(client(n)->ps.holdable[4], 0);
    // 95 x 85 x 100 x 0.000100001 = 80.75076...
    EXPECT_EQ(entity(n)->health, 80);
    EXPECT_EQ(client(n)->ps.stats[STAT_HEALTH], 80);
    EXPECT_EQ(lastEvent(n), EV_ITEM_PICKUP);
    EXPECT_TRUE(hidden(health));
    char line[64];
    snprintf(line, sizeof(line), "Item: %d item_health\n", n);
    EXPECT_TRUE(printed(line)) << server.consoleText();
}

TEST_F(WorldItems, HealthClearingEveryCounterGivesFullHealth)
{
    int n = player(TEAM_AXIS, "Alpha", true);
    ASSERT_GE(n, 0);
    runUntil(500);
    // The counters add up to 20, just the pack's quantity, so each share equals its counter: 12 -
    // trunc(240/20) = 0 and 8 - trunc(160/20) = 0.
    setCounters(n, 0, 12, 8);
    standAt(n, 200, 0);
    EXPECT_EQ(client(n)->ps.holdable[3], 0);
    EXPECT_EQ(client(n)->ps.holdable[4], 0);
    EXPECT_EQ(entity(n)->health, 100);
}

// health set above full (the body counter below 0), then a head wound: the pack heals the
// wound only, 20 off the head's 70; 50 x 250 x 100 x 0.000100001 = 125.0 is capped at full,
// and the counters follow the cap
TEST_F(WorldItems, HealthHealsOnlyWoundsAndTheCountersFollowTheCap)
{
    int n = player(TEAM_AXIS, "Alpha", true);
    ASSERT_GE(n, 0);
    runUntil(500);
    setCounters(n, 70, -150, 0);
    // 30 x 250 x 100 / 10000 = 75. Health has to start below full here, because a player at full
    // health is refused the pack.
    ASSERT_EQ(entity(n)->health, 75);
    standAt(n, 200, 0);
    EXPECT_EQ(entity(n)->health, 100);
    EXPECT_EQ(client(n)->ps.stats[STAT_HEALTH], 100);
    EXPECT_EQ(client(n)->ps.holdable[2], 0);
    EXPECT_EQ(client(n)->ps.holdable[3], 0);
    EXPECT_EQ(client(n)->ps.holdable[4], 0);
}

TEST_F(WorldItems, NothingIsTakenWithoutTheAutoPickupPreferenceOrAtFullHealth)
{
    int walker = player(TEAM_AXIS, "Walker", false);
    int full = player(TEAM_ALLIES, "Full", true);
    ASSERT_GE(walker, 0);
    ASSERT_GE(full, 0);
    runUntil(500);
    gentity_t* health = ofClass("item_health");
    ASSERT_NE(health, nullptr);
    // The walker is wounded, so full health cannot be the reason he is refused; the missing
    // preference is.
    setCounters(walker, 0, 30, 0);
    standAt(walker, 200, 0);
    EXPECT_FALSE(hidden(health));
    EXPECT_EQ(client(walker)->ps.holdable[3], 30);
    // He is moved away from the pack so that only the second player stands at it for the next
    // check.
    standAt(walker, 1000, 1000);

    // Makes sure the second refusal is tested at full health, as this player does have the pickup
    // preference.
    ASSERT_EQ(entity(full)->health, client(full)->ps.stats[STAT_MAX_HEALTH]);
    standAt(full, 200, 0);
    EXPECT_FALSE(hidden(health));
    EXPECT_FALSE(health->active) << "cleared by the refused attempt";
}

TEST_F(WorldItems, NewWeaponIsTakenOnlyByActivationAndThrowsThePrimary)
{
    int n = player(TEAM_AXIS, "Alpha", true);
    ASSERT_GE(n, 0);
    runUntil(1500); // a second past the level start: no weapon taken within the last second
    gentity_t* gun = ofClass("weapon_mp40");
    ASSERT_NE(gun, nullptr);
    int weapon = gun->item->giTag;
    ASSERT_FALSE(COM_BitCheck(client(n)->ps.weapons, weapon));
    // A copy of the weapon bits, 32 to an int, taken before the swap. Afterwards the primary's bit
    // is cleared, and only this copy can show that the player had owned it.
    int before[MAX_WEAPONS / 32];
    memcpy(before, client(n)->ps.weapons, sizeof(before));

    standAt(n, 240, 400); // walks through it: a new weapon needs activation
    EXPECT_FALSE(hidden(gun));
    EXPECT_FALSE(COM_BitCheck(client(n)->ps.weapons, weapon));

    standAt(n, 200, 400); // facing +x, the suspended gun 40 units ahead at the eye (z 77)
    // Taken before the activation. The later comparison allows an equal count, since a thrown
    // weapon may go into a slot that was already counted.
    int entities = server.numGameEntities();
    standAt(n, 200, 400, BUTTON_ACTIVATE);
    ASSERT_TRUE(COM_BitCheck(client(n)->ps.weapons, weapon)) << server.consoleText();
    EXPECT_TRUE(hidden(gun));
    // No frame has run since the command, so the time of taking the weapon equals the current
    // level time exactly.
    EXPECT_EQ(client(n)->dropWeaponTime, server.levelTime());
    EXPECT_EQ(client(n)->ps.ammo[BG_FindClipForWeapon(weapon)], 40) << "the item's count";
    // the thrown primary, when the class had one, lies in a new slot
    gentity_t* thrown = nullptr;
    // Starts past the client slots. The flag 0x1000 marks dropped items and so tells the thrown
    // weapon from the items placed by the map.
    for (int e = MAX_CLIENTS; e < server.numGameEntities(); e++)
        if (entity(e)->inuse && entity(e)->s.eType == ET_ITEM && (entity(e)->flags & 0x1000))
            thrown = entity(e);
    ASSERT_NE(thrown, nullptr) << "the class starts with a primary weapon";
    int primary = thrown->item->giTag;
    EXPECT_TRUE(COM_BitCheck(before, primary));
    EXPECT_FALSE(COM_BitCheck(client(n)->ps.weapons, primary));
    EXPECT_GE(server.numGameEntities(), entities);
    EXPECT_EQ(thrown->s.otherEntityNum, n);
    EXPECT_EQ(thrown->s.otherEntityNum2, 1);
    EXPECT_EQ(thrown->s.pos.trType, TR_GRAVITY);
    EXPECT_EQ(thrown->nextthink, 2147483647) << "a thrown weapon never expires in game type 5";
    runUntil(server.levelTime() + 2000);
    EXPECT_EQ(thrown->s.pos.trType, TR_STATIONARY) << "rests at its first floor contact";
    EXPECT_EQ(thrown->s.groundEntityNum, ENTITYNUM_WORLD);
    EXPECT_FLOAT_EQ(thrown->r.currentOrigin[2], 1.0f) << "raised by one and snapped";

    // taking it straight back: refused within a second of the last new weapon
    client(n)->dropWeaponTime = server.levelTime() - 500;
    // Calls the touch function by hand with the item active and the button held, as for a player
    // activating it. dropWeaponTime was moved to 500 ms ago because the two seconds of falling and
    // resting had already outlasted the one-second limit.
    thrown->active = ktrue;
    client(n)->pers.cmd.buttons = BUTTON_ACTIVATE;
    thrown->touch(thrown, entity(n), nullptr);
    EXPECT_FALSE(COM_BitCheck(client(n)->ps.weapons, primary));
}

TEST_F(WorldItems, TargetedItemStaysHiddenUntilUsedAndThenAppears)
{
    int n = player(TEAM_AXIS, "Alpha", true);
    ASSERT_GE(n, 0);
    runUntil(500);
    gentity_t* spare = named("spare");
    ASSERT_NE(spare, nullptr);
    EXPECT_EQ(spare->r.contents, 0);
    EXPECT_TRUE(spare->flags & 0x01000000);
    EXPECT_FALSE(spare->r.linked);
    // Events go into a ring of MAX_EVENTS slots. The number read before the use, masked to the
    // ring size, is the slot in which the next event lands, so it must be saved before the trigger
    // is touched.
    int sequence = spare->s.eventSequence;
    // The middle of the trigger box that targets the spare pack.
    standAt(n, -568, -400);
    EXPECT_TRUE(spare->r.linked);
    // The item used into view has 0x40000000 without the 0x100 that the settled pack has in the
    // first test.
    EXPECT_EQ(spare->r.contents, 0x40000000);
    EXPECT_FALSE(spare->flags & 0x01000000);
    ASSERT_EQ(spare->s.eventSequence, sequence + 1);
    EXPECT_EQ(spare->s.events[sequence & (MAX_EVENTS - 1)] & ~EV_EVENT_BITS, EV_ITEM_RESPAWN);
}

// the same map in game type 2: thrown weapons expire
class WorldItemsObjective : public WorldItems
{
  protected:
    void SetUp() override
    {
        // Calls the base SetUp and not that of WorldItems, which would start the level at once.
        // The game type has to be set between the two steps, before startLevel.
        ASSERT_NO_FATAL_FAILURE(WorldLevelTest::SetUp());
        ASSERT_NO_FATAL_FAILURE(writeMap("kv_items", kItemMap));
        server.executeCommand("set g_gametype 2");
        ASSERT_NO_FATAL_FAILURE(startLevel("kv_items"));
    }
};

TEST_F(WorldItemsObjective, ThrownWeaponIsFreedAfterThirtySeconds)
{
    int n = player(TEAM_AXIS, "Alpha", true);
    ASSERT_GE(n, 0);
    runUntil(1500);
    standAt(n, 200, 400);
    standAt(n, 200, 400, BUTTON_ACTIVATE);
    gentity_t* thrown = nullptr;
    for (int e = MAX_CLIENTS; e < server.numGameEntities(); e++)
        if (entity(e)->inuse && entity(e)->s.eType == ET_ITEM && (entity(e)->flags & 0x1000))
            thrown = entity(e);
    ASSERT_NE(thrown, nullptr);
    EXPECT_EQ(thrown->nextthink, server.levelTime() + 30000);
    // The slot may be given to another entity once the weapon is freed, so the number and the
    // spawn count are kept: the weapon is gone when the slot is free or its spawn count differs.
    int number = thrown->s.number;
    int spawnCount = thrown->spawnCount;
    // The two waits check both sides of the expiry: 29 900 ms after the throw it is still there,
    // and at about 30 100 ms it is gone.
    runUntil(server.levelTime() + 29900);
    EXPECT_TRUE(entity(number)->inuse);
    runUntil(server.levelTime() + 200);
    EXPECT_FALSE(entity(number)->inuse && entity(number)->spawnCount == spawnCount);
}

// two map items in one team, shown by a trigger that uses them by name
// clang-format off
const char* const kItemTeamMap = R"(
{
"classname" "worldspawn"
box ( -2048 -2048 -16 ) ( 2048 2048 0 )
}
{
"classname" "info_player_deathmatch"
"origin" "1000 1000 25"
}
{
"classname" "item_health_small"
"team" "pair"
"targetname" "pair"
"origin" "200 0 40"
}
{
"classname" "item_health_small"
"team" "pair"
"origin" "300 0 40"
}
{
"classname" "trigger_multiple"
"target" "pair"
box ( -600 -32 0 ) ( -536 32 64 )
}
)";
// clang-format on

class WorldItemTeam : public WorldItems
{
  protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(WorldLevelTest::SetUp());
        ASSERT_NO_FATAL_FAILURE(writeMap("kv_item_team", kItemTeamMap));
        // A fixed seed, set before the level starts, makes the draw between the team's members the
        // same on each run.
        server.setRandomSeed(3);
        ASSERT_NO_FATAL_FAILURE(startLevel("kv_item_team"));
    }
};

TEST_F(WorldItemTeam, UsingATeamOfItemsShowsOneOfItsMembers)
{
    int n = player(TEAM_AXIS, "Alpha", true);
    ASSERT_GE(n, 0);
    runUntil(500);
    gentity_t* head = ofClass("item_health_small");
    // Index 1 is the second item of the class. It has no target name of its own, so the trigger
    // reaches it only through its team.
    gentity_t* mate = ofClass("item_health_small", 1);
    ASSERT_NE(head, nullptr);
    ASSERT_NE(mate, nullptr);
    EXPECT_EQ(head->teammaster, nullptr) << "an item heading a team does not name itself";
    EXPECT_EQ(mate->teammaster, head);
    auto shown = [](const gentity_t* e) { return e->r.linked && e->r.contents != 0; };
    EXPECT_FALSE(shown(head));
    EXPECT_FALSE(shown(mate));
    standAt(n, -568, 0);
    // Stops with the server's error text if using the team brought the level down, before the
    // entities are read again.
    ASSERT_TRUE(server.levelRunning()) << server.levelError();
    // Unequal results mean one is shown and the other is not. Which one depends on the draw, so
    // the test does not name it.
    EXPECT_NE(shown(head), shown(mate)) << "exactly one of the two appears";
}

} // namespace
