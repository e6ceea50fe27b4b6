// A bomb round on one map in the real module: players walk through triggers and
// pools, teleport, get hurt, pick up and activate items, carry, throw and take the
// bomb and the VIP's files, and a thrown bomb rides a lift until a wall holds it
// back and it falls to the floor. The objectives' strings are read as clients do.
#include <algorithm>
#include <climits>
#include <cstring>

#include "world_level.h"

namespace
{

// The lift is 512 units long and slides 504 along +x; the wall above it (z 20 up)
// lets the lift pass underneath but stops what rides on it.
// clang-format off
const char* const kRoundMap = R"(
{
"classname" "worldspawn"
box ( -2048 -2048 -16 ) ( 2048 2048 0 )
box ( 1470 -1800 20 ) ( 1486 -1400 200 )
}
{
"classname" "info_player_deathmatch"
"origin" "1000 1000 25"
}
{
"classname" "info_player_deathmatch"
"origin" "1000 1300 25"
}
{
"classname" "script_multiplayer"
"origin" "0 0 0"
}
{
"classname" "item_health"
"origin" "200 0 16"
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
"origin" "200 1200 16"
}
{
"classname" "trigger_once"
"target" "spare"
box ( -200 1168 0 ) ( -136 1232 64 )
}
{
"classname" "trigger_multiple"
"target" "gate"
"spawnflags" "1"
box ( -200 768 0 ) ( -136 832 64 )
}
{
"classname" "func_door"
"targetname" "gate"
"angle" "-1"
"speed" "100"
"wait" "-1"
box ( -1500 768 0 ) ( -1484 832 128 )
}
{
"classname" "trigger_hurt"
"spawnflags" "8"
"dmg" "10"
box ( 400 -32 0 ) ( 464 32 64 )
}
{
"classname" "trigger_heal"
"targetname" "pool"
"healtotal" "30"
box ( 600 -32 0 ) ( 664 32 64 )
}
{
"classname" "trigger_teleport"
"target" "dest"
box ( -600 -32 0 ) ( -536 32 64 )
}
{
"classname" "misc_teleporter_dest"
"targetname" "dest"
"origin" "-1000 -1000 24"
"angle" "90"
}
{
"classname" "trigger_objective_info"
"track" "Plant the bomb at the radar"
"shortname" "Radar"
"objnumber" "1"
"spawnflags" "2"
"target" "radar"
box ( -264 -464 0 ) ( -136 -336 128 )
}
{
"classname" "func_obj_touch"
"targetname" "radar"
"target" "vault"
"spawnflags" "16"
box ( -232 -432 0 ) ( -168 -368 64 )
}
{
"classname" "func_door"
"targetname" "vault"
"angle" "-1"
"speed" "100"
"wait" "-1"
box ( -1500 -432 0 ) ( -1484 -368 128 )
}
{
"classname" "trigger_objective_info"
"track" "Escort the VIP to the exit"
"spawnflags" "1"
"target" "exit"
"origin" "900 -400 0"
box ( -64 -64 0 ) ( 64 64 128 )
}
{
"classname" "func_obj_use"
"targetname" "exit"
"spawnflags" "32"
box ( 868 -432 0 ) ( 932 -368 64 )
}
{
"classname" "func_door"
"targetname" "lift"
"angle" "0"
"speed" "400"
"wait" "-1"
box ( 1200 -1728 0 ) ( 1712 -1472 16 )
}
{
"classname" "trigger_multiple"
"target" "lift"
box ( 1000 -1032 0 ) ( 1064 -968 64 )
}
)";
// clang-format on

const char* const kRoundScript = R"(
game_manager
{
	spawn
	{
		km_set_demolition_team 0
		km_set_vip_team 1
	}
}
)";

// Fields are filled by position in the order subtype, team, client. Subtypes the tests expect: 1
// for the bomb dropped, 2 for the bomb taken, 3 for the VIP's files taken and 4 for the files
// dropped.
struct Popup
{
    int subtype, team, client;
    bool operator==(const Popup& o) const
    {
        return subtype == o.subtype && team == o.team && client == o.client;
    }
};

// Lets gtest print a mismatch as numbers; without it a Popup would show as raw bytes.
std::ostream& operator<<(std::ostream& os, const Popup& p)
{
    return os << "{" << p.subtype << ", " << p.team << ", " << p.client << "}";
}

class WorldRound : public WorldLevelTest
{
  protected:
    // Both files must exist before the level starts, because the map and its script are loaded
    // then. No time is run here: tests that need players connect them first, so that they are
    // present when the round gives out the bomb and the VIP role.
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(WorldLevelTest::SetUp());
        ASSERT_NO_FATAL_FAILURE(writeMap("kv_round", kRoundMap));
        ASSERT_NO_FATAL_FAILURE(writeFile("maps/kv_round_gt5.script", kRoundScript));
        ASSERT_NO_FATAL_FAILURE(startLevel("kv_round"));
    }

    int player(team_t team, const char* name)
    {
        // cg_uinfo bit 4: pick up on touch
        int n = connect(std::string("\\name\\") + name + "\\cg_uinfo\\4 0 30");
        EXPECT_GE(n, 0);
        if (n >= 0)
            enter(n, team, 0);
        return n;
    }

    // stands the player at a point, looking along `yaw`, and runs one command there
    void standAt(int n, float x, float y, float z = 25, int buttons = 0, float yaw = 0)
    {
        // The origin is written directly, so nothing between the old place and the new one is
        // crossed. A frame runs first to move the level time on, giving the command a newer
        // serverTime. Triggers are touched and items taken within clientThink, so a test can check
        // the result as soon as this returns.
        server.runFrame();
        client(n)->ps.origin[0] = x;
        client(n)->ps.origin[1] = y;
        client(n)->ps.origin[2] = z;
        VectorClear(client(n)->ps.velocity);
        usercmd_t cmd = {};
        cmd.serverTime = server.levelTime();
        cmd.buttons = buttons;
        // The game adds delta_angles to the angles of a command, so they are taken off here. For
        // yaw 90, which is 16384 as a short, and a delta of 4096, the command sends 12288 and the
        // sum is 16384 again.
        cmd.angles[YAW] = ANGLE2SHORT(yaw) - client(n)->ps.delta_angles[YAW];
        server.clientThink(n, cmd);
    }

    // the popup messages raised in this frame
    std::vector<Popup> popups()
    {
        std::vector<Popup> seen;
        // Event entities can outlive the frame that raised them, so eventTime is compared with the
        // level time to leave older popups out. Read the result before the next standAt, which
        // runs a frame.
        for (int e = MAX_CLIENTS; e < server.numGameEntities(); e++)
        {
            const gentity_t* p = entity(e);
            if (p->inuse && p->s.eType == ET_EVENTS + EV_POPUPMESSAGE &&
                p->s.effect1Time == PM_MESSAGE && p->eventTime == server.levelTime())
                seen.push_back({p->s.density, p->s.effect2Time, p->s.effect3Time});
        }
        return seen;
    }

    // Bomb and VIP are bits in the player's stats, the same mask in two different stat slots.
    bool carriesBomb(int n) { return client(n)->ps.stats[STAT_XP] & 0x100; }
    bool isVip(int n) { return client(n)->ps.stats[STAT_VKR_FLAGS] & 0x100; }
    bool hidden(const gentity_t* item) const
    {
        // Both halves are needed: the item is not sent to clients, and it has no contents, so it
        // cannot be touched.
        return (item->r.svFlags & SVF_NOCLIENT) && item->r.contents == 0;
    }
    bool logged(int n, const char* classname) const
    {
        // The closing newline keeps item_health apart from a longer class name such as
        // item_health_small.
        return printed("Item: " + std::to_string(n) + " " + classname + "\n");
    }
};

TEST_F(WorldRound, ObjectiveStringsNameBothObjectivesAndTheirPlaces)
{
    EXPECT_EQ(server.configstring(769), "Plant the bomb at the radar");
    // The second objective has no objnumber on the map and still gets the string after the first.
    EXPECT_EQ(server.configstring(770), "Escort the VIP to the exit");
    gentity_t* radar = ofClass("trigger_objective_info");
    gentity_t* escort = ofClass("trigger_objective_info", 1);
    ASSERT_NE(radar, nullptr);
    ASSERT_NE(escort, nullptr);
    // The x, y and z published are the centre of the brush: -264 to -136 gives -200, -464 to -336
    // gives -400 and 0 to 128 gives 64. The s value is the spawnflags, and n appears because this
    // objective has a shortname; the second one has none and its string leaves n out.
    EXPECT_EQ(server.configstring(787),
              "\\e\\" + std::to_string(radar->s.number) +
                  "\\o\\0\\cix\\0\\cia\\0\\s\\2\\n\\Radar\\x\\-200\\y\\-400\\z\\64");
    // a brush with an origin publishes the origin
    EXPECT_EQ(server.configstring(788), "\\e\\" + std::to_string(escort->s.number) +
                                            "\\o\\0\\cix\\0\\cia\\0\\s\\1\\x\\900\\y\\-400\\z\\0");

    runUntil(500);
    gentity_t* exitBrush = named("exit");
    ASSERT_NE(exitBrush, nullptr);
    EXPECT_EQ(exitBrush->s.eType, 65);
    // The objective's target names the exit brush, and that makes the objective its parent. The
    // link is checked after some time has run, not straight after the start.
    EXPECT_EQ(exitBrush->parent, escort);
    int indicators = 0;
    for (int e = MAX_CLIENTS; e < server.numGameEntities(); e++)
        if (entity(e)->inuse && entity(e)->classname &&
            !strcmp(entity(e)->classname, "explosive_indicator"))
            indicators++;
    EXPECT_EQ(indicators, 2);
}

TEST_F(WorldRound, PlayersWalkThroughTriggersPoolsHurtAndTeleport)
{
    int alpha = player(TEAM_AXIS, "Alpha");
    int bravo = player(TEAM_ALLIES, "Bravo");
    ASSERT_GE(alpha, 0);
    ASSERT_GE(bravo, 0);
    runUntil(500);
    gentity_t* gate = named("gate");
    gentity_t* spare = named("spare");
    ASSERT_NE(gate, nullptr);
    ASSERT_NE(spare, nullptr);

    // the gate trigger lets only terrorists through its filter
    standAt(bravo, -168, 800);
    EXPECT_EQ(gate->moverState, MOVER_POS1);
    // Bravo is moved out before Alpha goes to the same point, so the team is the difference
    // between the two tries.
    standAt(bravo, 1000, 1300);
    standAt(alpha, -168, 800);
    EXPECT_EQ(gate->moverState, MOVER_1TO2);

    // the once trigger brings the hidden health pack out
    EXPECT_EQ(spare->r.contents, 0);
    standAt(alpha, -168, 1200);
    EXPECT_EQ(spare->r.contents, 0x40000000);
    EXPECT_TRUE(spare->r.linked);

    // hurt, then healed by the pool, then the pack takes its 20 off the counters
    int max = client(alpha)->ps.stats[STAT_MAX_HEALTH];
    standAt(alpha, 432, 0);
    int hurt = entity(alpha)->health;
    EXPECT_LT(hurt, max);
    // Out of the hurt volume first, so that no further damage mixes with the healing.
    standAt(alpha, 1000, 1000);
    gentity_t* pool = named("pool");
    ASSERT_NE(pool, nullptr);
    // The pool's health is what it has left to give, filled from healtotal, 30.
    int before = pool->health;
    standAt(alpha, 632, 0);
    EXPECT_LT(pool->health, before) << "the pool handed out health";
    EXPECT_GT(entity(alpha)->health, hurt);
    runUntil(server.levelTime() + 10100);
    EXPECT_EQ(pool->health, 30) << "refilled ten seconds after the hand-out";

    // the teleporter: one unit above the destination, facing its angle
    int bit = client(bravo)->ps.eFlags & 0x4;
    standAt(bravo, -568, 0);
    EXPECT_FLOAT_EQ(client(bravo)->ps.origin[0], -1000.0f);
    EXPECT_FLOAT_EQ(client(bravo)->ps.origin[1], -1000.0f);
    EXPECT_FLOAT_EQ(client(bravo)->ps.origin[2], 25.0f);
    EXPECT_NEAR(client(bravo)->ps.viewangles[YAW], 90.0f, 0.01f);
    EXPECT_NE(client(bravo)->ps.eFlags & 0x4, bit) << "the teleport bit toggles";
}

TEST_F(WorldRound, PickupsRaiseEventsAndLogLines)
{
    int alpha = player(TEAM_AXIS, "Alpha");
    ASSERT_GE(alpha, 0);
    runUntil(1500);
    gentity_t* health = ofClass("item_health");
    gentity_t* gun = ofClass("weapon_mp40");
    ASSERT_NE(health, nullptr);
    ASSERT_NE(gun, nullptr);

    client(alpha)->ps.holdable[3] = 40;
    // Both copies of the health are set alike. The pack then takes 20 off the counter, 40 to 20,
    // and adds 20 to the health, 60 to 80.
    entity(alpha)->health = client(alpha)->ps.stats[STAT_HEALTH] = 60;
    standAt(alpha, 200, 0);
    EXPECT_EQ(client(alpha)->ps.holdable[3], 20);
    EXPECT_EQ(entity(alpha)->health, 80);
    EXPECT_TRUE(hidden(health));
    EXPECT_TRUE(logged(alpha, "item_health"));

    // The gun is 40 units ahead along +x, where yaw 0 looks. The first command puts him there with
    // the button up and the second presses it.
    standAt(alpha, 200, 400);
    standAt(alpha, 200, 400, 25, BUTTON_ACTIVATE);
    EXPECT_TRUE(COM_BitCheck(client(alpha)->ps.weapons, gun->item->giTag));
    EXPECT_TRUE(hidden(gun));
    EXPECT_TRUE(logged(alpha, "weapon_mp40"));
    EXPECT_EQ(client(alpha)->ps.externalEvent & ~EV_EVENT_BITS, EV_ITEM_PICKUP);
}

TEST_F(WorldRound, ThrownBombRidesTheLiftFallsOffAndOnlyOneCarrierTakesIt)
{
    int alpha = player(TEAM_AXIS, "Alpha");
    int charlie = player(TEAM_AXIS, "Charlie");
    int bravo = player(TEAM_ALLIES, "Bravo");
    ASSERT_GE(alpha, 0);
    ASSERT_GE(charlie, 0);
    ASSERT_GE(bravo, 0);
    runUntil(3100); // the round hands the bomb to a terrorist
    // Either terrorist may be given the bomb, so the roles are read from the state.
    int carrier = carriesBomb(alpha) ? alpha : charlie;
    int mate = carrier == alpha ? charlie : alpha;
    ASSERT_TRUE(carriesBomb(carrier));
    ASSERT_FALSE(carriesBomb(mate));
    EXPECT_FALSE(carriesBomb(bravo));

    // the carrier stands on the lift looking along +x +45 degrees and drops the bomb
    standAt(carrier, 1300, -1600, 40, 0, 45);
    server.clientCommand(carrier, "dropbomb");
    EXPECT_FALSE(carriesBomb(carrier));
    EXPECT_EQ(popups(), (std::vector<Popup>{{1, TEAM_AXIS, carrier}}));
    gentity_t* bomb = ofClass("ammo_dynamite");
    ASSERT_NE(bomb, nullptr);
    EXPECT_EQ(bomb->s.otherEntityNum, 253);
    EXPECT_EQ(bomb->s.effect3Time, 253);
    EXPECT_EQ(bomb->s.otherEntityNum2, TEAM_AXIS) << "only its team may take it";
    EXPECT_EQ(bomb->r.svFlags, SVF_BROADCAST);
    EXPECT_EQ(bomb->nextthink, INT_MAX) << "never expires";
    server.clientCommand(carrier, "dropbomb");
    EXPECT_EQ(ofClass("ammo_dynamite", 1), nullptr) << "no second bomb from a second drop";

    standAt(carrier, 1000, 1000);
    runUntil(server.levelTime() + 1000);
    gentity_t* lift = named("lift");
    ASSERT_NE(lift, nullptr);
    ASSERT_EQ(bomb->s.groundEntityNum, lift->s.number) << "rests on the lift";
    // The bomb's origin rests one unit above its support: 17 on the lift, whose top is 16, and 1
    // on the floor at 0.
    EXPECT_NEAR(bomb->r.currentOrigin[2], 17.0f, 0.01f);
    float restX = bomb->r.currentOrigin[0];
    // The bomb reaches 10 units to each side. Its front must still be short of the wall at 1470,
    // or the ride would prove nothing.
    EXPECT_LT(restX + 10, 1470.0f);

    // a terrorist steps on the lift's trigger; the bomb rides, meets the wall, falls
    standAt(mate, 1032, -1000);
    EXPECT_EQ(lift->moverState, MOVER_1TO2);
    standAt(mate, 1000, 1300);
    server.runFrame();
    server.runFrame();
    EXPECT_GT(bomb->r.currentOrigin[0], restX) << "carried along";
    // 504 units at 400 a second take 1.26 s, so 2500 ms cover the ride and the fall. The lift then
    // spans x 1704 to 2216 and has slid from under the bomb, which the wall held back at 1460 or
    // less.
    runUntil(server.levelTime() + 2500);
    EXPECT_EQ(lift->moverState, MOVER_POS2);
    EXPECT_EQ(bomb->s.groundEntityNum, ENTITYNUM_WORLD) << "fell off onto the floor";
    EXPECT_NEAR(bomb->r.currentOrigin[2], 1.0f, 0.01f);
    // held back by the wall within the lift's last step (20 units a frame)
    EXPECT_LE(bomb->r.currentOrigin[0] + 10, 1470.0f);
    EXPECT_GT(bomb->r.currentOrigin[0] + 10, 1450.0f);
    float bx = bomb->r.currentOrigin[0], by = bomb->r.currentOrigin[1];

    // a specops cannot take the terrorists' bomb
    standAt(bravo, bx, by, 25, BUTTON_ACTIVATE);
    EXPECT_FALSE(carriesBomb(bravo));
    EXPECT_FALSE(hidden(bomb));
    standAt(bravo, 1000, 1300);

    // a stale second bomb beside it, as a lost drop would leave one
    int stale = -1;
    // Looks from the top for a slot that has been free for more than a second, so that one in use
    // or freed a moment ago is not overwritten.
    for (int e = server.numGameEntities() - 1; e > MAX_CLIENTS && stale < 0; e--)
        if (!entity(e)->inuse && entity(e)->freetime < server.levelTime() - 1000)
            stale = e;
    ASSERT_GT(stale, 0);
    *entity(stale) = *bomb;
    // The struct copy brought the first bomb's entity number along; it has to be the slot's own
    // before linking, or the copy would pass for the first bomb.
    entity(stale)->s.number = stale;
    entity(stale)->s.pos.trBase[1] += 200;
    entity(stale)->r.currentOrigin[1] += 200;
    intptr_t link[2] = {(intptr_t)entity(stale), -1337};
    // Linking enters the copy into the world at its shifted place, so that a player there can find
    // it.
    server.dispatch(G_LINKENTITY, link);

    // the team mate takes the bomb and becomes the carrier
    standAt(mate, bx, by, 25, BUTTON_ACTIVATE);
    ASSERT_TRUE(carriesBomb(mate));
    EXPECT_EQ(popups(), (std::vector<Popup>{{2, TEAM_AXIS, mate}}));
    EXPECT_EQ(client(mate)->vkrBombPossessionOrder, 1) << "the drop took the count back";
    EXPECT_TRUE(logged(mate, "ammo_dynamite"));
    EXPECT_TRUE(hidden(bomb));

    // the former carrier finds the stale bomb: there is only ever one carrier, and the
    // stale copy is used up, so no second bomb stays in play
    standAt(carrier, bx, by + 200, 25, BUTTON_ACTIVATE);
    EXPECT_FALSE(carriesBomb(carrier));
    EXPECT_TRUE(carriesBomb(mate));
    EXPECT_EQ(client(mate)->vkrBombPossessionOrder, 1);
    EXPECT_TRUE(hidden(entity(stale)));
    // standAt has run a new frame, so the mate's popup from before is out of date; an empty list
    // means that no bomb changed hands here.
    EXPECT_TRUE(popups().empty());
    frames(2);
    EXPECT_FALSE(entity(stale)->inuse) << "a thrown copy is freed once taken";
}

TEST_F(WorldRound, BombCarrierAtTheRadarOpensTheVault)
{
    int alpha = player(TEAM_AXIS, "Alpha");
    ASSERT_GE(alpha, 0);
    runUntil(3100);
    ASSERT_TRUE(carriesBomb(alpha));
    gentity_t* vault = named("vault");
    ASSERT_NE(vault, nullptr);
    server.clientCommand(alpha, "dropbomb");
    standAt(alpha, -200, -400);
    // The same spot is tried twice, without and then with the bomb, so that carrying it is what
    // makes the difference.
    EXPECT_EQ(vault->moverState, MOVER_POS1) << "flag 16: only the bomb carrier";
    standAt(alpha, 1000, 1000);
    gentity_t* bomb = ofClass("ammo_dynamite");
    ASSERT_NE(bomb, nullptr);
    runUntil(server.levelTime() + 1000);
    standAt(alpha, bomb->r.currentOrigin[0], bomb->r.currentOrigin[1], 25, BUTTON_ACTIVATE);
    ASSERT_TRUE(carriesBomb(alpha));
    standAt(alpha, -200, -400);
    EXPECT_EQ(vault->moverState, MOVER_1TO2);
}

TEST_F(WorldRound, CarrierWhoDiesThrowsTheBombOnceAndHisPrimaryWeapon)
{
    int alpha = player(TEAM_AXIS, "Alpha");
    ASSERT_GE(alpha, 0);
    runUntil(3100);
    ASSERT_TRUE(carriesBomb(alpha));
    // nearly spent body counter: the hurt volume kills him
    client(alpha)->ps.holdable[3] = 95;
    standAt(alpha, 432, 0);
    ASSERT_LE(entity(alpha)->health, 0) << server.consoleText();
    EXPECT_FALSE(carriesBomb(alpha));
    std::vector<Popup> seen = popups();
    // Counted instead of comparing the whole list, so that other popups raised by the death in the
    // same frame do not matter.
    EXPECT_EQ(std::count(seen.begin(), seen.end(), Popup{1, TEAM_AXIS, alpha}), 1);
    ASSERT_NE(ofClass("ammo_dynamite"), nullptr);
    EXPECT_EQ(ofClass("ammo_dynamite", 1), nullptr) << "thrown once";
    gentity_t* weapon = nullptr;
    // The 0x1000 flag marks a thrown item; without that test the map's own weapon_mp40 would match
    // as well.
    for (int e = MAX_CLIENTS; e < server.numGameEntities(); e++)
        if (entity(e)->inuse && entity(e)->s.eType == ET_ITEM && entity(e)->item &&
            entity(e)->item->giType == IT_WEAPON && (entity(e)->flags & 0x1000))
            weapon = entity(e);
    ASSERT_NE(weapon, nullptr) << "the primary weapon is thrown at death";
    EXPECT_EQ(weapon->s.otherEntityNum, alpha);
    EXPECT_FALSE(COM_BitCheck(client(alpha)->ps.weapons, weapon->item->giTag));
    EXPECT_EQ(weapon->nextthink, INT_MAX) << "game type 5 keeps thrown weapons";
}

TEST_F(WorldRound, VipWhoLeavesDropsTheFilesAndATeamMateBecomesTheVip)
{
    int bravo = player(TEAM_ALLIES, "Bravo");
    int delta = player(TEAM_ALLIES, "Delta");
    ASSERT_GE(bravo, 0);
    ASSERT_GE(delta, 0);
    runUntil(3100);
    // Two bools that differ mean that exactly one of the two is the VIP.
    ASSERT_NE(isVip(bravo), isVip(delta)) << "one VIP";
    int vip = isVip(bravo) ? bravo : delta;
    int mate = vip == bravo ? delta : bravo;

    // Open floor away from the triggers and the wall, so that the files land where the mate can
    // reach them.
    standAt(vip, 0, 1600);
    server.disconnectClient(vip);
    EXPECT_EQ(popups(), (std::vector<Popup>{{4, TEAM_ALLIES, vip}}));
    gentity_t* files = ofClass("ammo_VIP");
    ASSERT_NE(files, nullptr);
    EXPECT_EQ(files->s.otherEntityNum, 254);
    EXPECT_EQ(files->s.effect3Time, 254);
    EXPECT_EQ(files->s.otherEntityNum2, TEAM_ALLIES);
    EXPECT_EQ(files->s.effect2Time, 1) << "the drop count, plus one";

    // Gives the files a second to land before their position is read.
    runUntil(server.levelTime() + 1000);
    standAt(mate, files->r.currentOrigin[0], files->r.currentOrigin[1], 25, BUTTON_ACTIVATE);
    EXPECT_TRUE(isVip(mate));
    EXPECT_EQ(popups(), (std::vector<Popup>{{3, TEAM_ALLIES, mate}}));
    EXPECT_TRUE(logged(mate, "ammo_VIP"));
}

} // namespace
