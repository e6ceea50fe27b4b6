// Scripted clients in the stand-in host with the real server module: connect,
// spawn, move, fall, die, limbo, respawn, leave, and sessions across restarts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "g_clients.h"
#include "g_local.h"
#include "game/host_level_fixture.h"

namespace
{
// a floor, a platform to walk off and a ladder in front of the ground spot
const char* const kMap = R"(
{
"classname" "worldspawn"
"spawnflags" "0"
box ( -1024 -1024 -16 ) ( 1024 1024 0 ) material 1
box ( 240 -64 0 ) ( 360 64 256 ) material 1
box ( -210 -128 0 ) ( -202 128 128 ) surface ladder material 2
box ( -1040 -1040 1000 ) ( 1040 1040 1016 ) surface sky
}
{
"classname" "info_player_deathmatch"
"origin" "-300 0 25"
"angle" "0"
}
{
"classname" "info_player_deathmatch"
"origin" "300 0 281"
"angle" "0"
}
{
"classname" "info_player_intermission"
"origin" "0 0 200"
}
)";

// a trigger the map format cannot spawn yet: placed straight into the module's entities
struct TouchLog
{
    int count = 0;
    int lastOther = -1;
};
TouchLog g_touches;

void recordTouch(gentity_t* self, gentity_t* other, trace_t* trace)
{
    (void)self;
    (void)trace;
    g_touches.count++;
    g_touches.lastOther = other->s.number;
}

class ClientsWorld : public HostLevelTest
{
  protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(HostLevelTest::SetUp());
        ASSERT_NO_FATAL_FAILURE(writeMap("kv_clients", kMap));
        ASSERT_NO_FATAL_FAILURE(loadServerModule());
        server.executeCommand("set dedicated 1");
        server.executeCommand("set g_password letmein");
        // in play: warmup holds players still in this game type
        server.cvars().set("gamestate", "0", HOST_SET_MODULE);
        startLevel("kv_clients");
    }
    void TearDown() override
    {
        expectCleanLevelEnd();
        HostLevelTest::TearDown();
    }

    int join(const std::string& name, team_t team, int cls, int weapon)
    {
        int n = connect("\\name\\" + name + "\\password\\letmein");
        if (n >= 0)
            enter(n, team, cls, weapon);
        return n;
    }

    void think(int n, int forward, int up = 0, int angleYaw = 0)
    {
        usercmd_t cmd = {};
        cmd.serverTime = server.levelTime();
        cmd.forwardmove = (signed char)forward;
        cmd.upmove = (signed char)up;
        cmd.angles[1] = angleYaw;
        server.clientThink(n, cmd);
    }

    bool sent(int n, const std::string& text) const
    {
        for (const std::string& c : server.client(n).serverCommands)
            if (c.find(text) != std::string::npos)
                return true;
        return false;
    }
    bool broadcast(const std::string& text) const
    {
        for (const std::string& c : server.broadcastCommands())
            if (c.find(text) != std::string::npos)
                return true;
        return false;
    }
    bool printed(const std::string& text) const
    {
        return server.consoleText().find(text) != std::string::npos;
    }

    // a trigger volume at the foot of the platform
    gentity_t* placeTrigger(int number)
    {
        gentity_t* t = entity(0) + number;
        t->inuse = ktrue;
        t->s.number = number;
        t->classname = const_cast<char*>("trigger_test");
        t->r.contents = CONTENTS_TRIGGER;
        VectorSet(t->r.currentOrigin, 440, 0, 0);
        VectorSet(t->r.mins, -70, -200, 0);
        VectorSet(t->r.maxs, 70, 200, 120);
        t->touch = recordTouch;
        intptr_t args[2] = {(intptr_t)t, -1337};
        server.dispatch(G_LINKENTITY, args);
        g_touches = TouchLog();
        return t;
    }
};

TEST_F(ClientsWorld, SpoofedLoopbackAddressIsNotTrusted)
{
    std::string refusal;
    int n = server.connectClient("\\name\\Mallory\\ip\\localhost\\password\\wrong", false, refusal);
    EXPECT_EQ(n, -1);
    EXPECT_EQ(refusal, "Invalid password");

    n = server.connectClient("\\name\\Mallory\\ip\\localhost\\password\\letmein", false, refusal);
    ASSERT_GE(n, 0) << refusal;
    EXPECT_NE(server.configstring(CS_PLAYERS + n).find("\\ref\\0"), std::string::npos);

    // the address the host itself reports for the local client is trusted
    int local = server.connectClient("\\name\\Host", false, refusal, "localhost");
    ASSERT_GE(local, 0) << refusal;
    EXPECT_NE(server.configstring(CS_PLAYERS + local).find("\\ref\\1"), std::string::npos);
}

TEST_F(ClientsWorld, UserinfoLogsHideThePasswordAndShortenTheGuid)
{
    std::string refusal;
    int n = server.connectClient(
        "\\name\\Al\x01pha\\password\\letmein\\cl_guid\\0123456789ABCDEF0123456789ABCDEF", false,
        refusal);
    ASSERT_GE(n, 0) << refusal;
    EXPECT_TRUE(printed("Userinfo: "));
    EXPECT_FALSE(printed("letmein"));
    EXPECT_FALSE(printed("0123456789ABCDEF0123456789ABCDEF"));
    EXPECT_TRUE(printed("01234567*"));
    // the control byte never reaches the configuration string or the chat
    EXPECT_EQ(server.configstring(CS_PLAYERS + n).rfind("n\\Alpha\\t\\3\\", 0), 0u)
        << server.configstring(CS_PLAYERS + n);
    EXPECT_TRUE(broadcast("cpm \"Alpha^7 connected\n\""));
    EXPECT_TRUE(printed("ClientConnect: " + std::to_string(n)));
}

TEST_F(ClientsWorld, TwoClientsSpawnMoveFallDieAndComeBack)
{
    int a = join("Alpha", TEAM_AXIS, 2, 0);
    int b = join("Bravo", TEAM_ALLIES, 1, 0);
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    EXPECT_TRUE(broadcast("print \"[lof]Alpha^7 [lon]entered the game\n\""));
    EXPECT_NE(server.configstring(CS_PLAYERS + a).find("\\t\\1\\c\\2\\"), std::string::npos)
        << server.configstring(CS_PLAYERS + a);
    EXPECT_NE(server.configstring(CS_PLAYERS + b).find("\\t\\2\\c\\1\\"), std::string::npos);

    for (int n : {a, b})
    {
        EXPECT_EQ(server.entityState(n)->eType, ET_PLAYER);
        EXPECT_EQ(server.playerState(n)->stats[STAT_HEALTH], 100);
        EXPECT_EQ(entity(n)->health, 100);
        EXPECT_TRUE(entity(n)->r.linked);
        // knife and the team sidearm at least
        EXPECT_TRUE(COM_BitCheck(server.playerState(n)->weapons, VKR_WP_K1));
    }
    EXPECT_TRUE(COM_BitCheck(server.playerState(a)->weapons, VKR_WP_SH2));
    EXPECT_TRUE(COM_BitCheck(server.playerState(b)->weapons, VKR_WP_SH1));

    // the one on the platform walks off it and lands
    int high = server.playerState(a)->origin[2] > 200 ? a : b;
    int low = high == a ? b : a;
    ASSERT_GT(server.playerState(high)->origin[2], 200.0f);
    ASSERT_LT(server.playerState(low)->origin[2], 100.0f);
    placeTrigger(MAX_GENTITIES - 8);
    bool fell = false;
    for (int i = 0; i < 80; i++)
    {
        think(high, 127);
        think(low, 0);
        const playerState_t* ps = server.playerState(high);
        for (int e = 0; e < MAX_PS_EVENTS; e++)
            if (ps->events[e] >= EV_FALL_SHORT && ps->events[e] <= EV_FALL_DMG_50)
                fell = true;
        server.runFrame();
        // entity state follows the player state each frame
        EXPECT_EQ(server.entityState(high)->pos.trBase[0], server.playerState(high)->origin[0]);
    }
    EXPECT_TRUE(fell);
    EXPECT_LT(server.playerState(high)->origin[2], 100.0f);
    EXPECT_GT(server.playerState(high)->origin[0], 360.0f);
    // landing in the volume touched it
    EXPECT_GT(g_touches.count, 0);
    EXPECT_EQ(g_touches.lastOther, high);

    // the ground spot faces a ladder: the hint shows it
    think(low, 0);
    const playerState_t* lps = server.playerState(low);
    EXPECT_EQ(lps->serverCursorHint, HINT_LADDER)
        << lps->origin[0] << " " << lps->origin[1] << " " << lps->origin[2] << " view "
        << lps->viewangles[0] << " " << lps->viewangles[1] << " h " << lps->viewheight;
    server.runFrame();

    // death as the damage path would leave it; jumping asks for a forced spawn (game type 5)
    entity(low)->health = 0;
    server.playerState(low)->stats[STAT_HEALTH] = 0;
    think(low, 0, 127);
    EXPECT_TRUE(sent(low, "reqforcespawn"));
    int spawns = server.playerState(low)->persistant[PERS_SPAWN_COUNT];
    // once the death timer runs out the player goes to limbo leaving a corpse; in play in
    // this game type it waits there while the other team still stands
    for (int i = 0; i < 40 && !(client(low)->ps.pm_flags & 0x4000); i++)
    {
        server.runFrame();
        think(low, 0);
    }
    EXPECT_TRUE(client(low)->ps.pm_flags & 0x4000);
    EXPECT_EQ(server.playerState(low)->persistant[PERS_SPAWN_COUNT], spawns);
    int corpses = 0;
    for (int e = MAX_CLIENTS; e < server.numGameEntities(); e++)
        if (server.entityState(e)->eType == ET_CORPSE && server.entityShared(e)->linked)
            corpses++;
    EXPECT_EQ(corpses, 1);

    // out of play it comes back at once
    server.cvars().set("gamestate", std::to_string(GS_WARMUP), HOST_SET_MODULE);
    for (int i = 0; i < 40 && server.playerState(low)->persistant[PERS_SPAWN_COUNT] == spawns; i++)
    {
        server.runFrame();
        think(low, 0);
    }
    EXPECT_EQ(server.playerState(low)->persistant[PERS_SPAWN_COUNT], spawns + 1);
    EXPECT_EQ(entity(low)->health, 100);
    EXPECT_FALSE(client(low)->ps.pm_flags & 0x4000);

    server.disconnectClient(a);
    EXPECT_EQ(server.configstring(CS_PLAYERS + a), "");
    EXPECT_TRUE(printed("ClientDisconnect: " + std::to_string(a)));
    EXPECT_FALSE(entity(a)->inuse);
    server.runFrame();
}

TEST_F(ClientsWorld, MapRestartKeepsTeamClassAndWeapons)
{
    int a = join("Alpha", TEAM_ALLIES, 3, 0);
    ASSERT_GE(a, 0);
    client(a)->sess.latchPlayerWeapon2 = VKR_WP_SH1;
    server.runFrame();
    ASSERT_TRUE(server.restartMap());
    const std::string session = server.cvars().string("session" + std::to_string(a));
    EXPECT_EQ(session.rfind("2 ", 0), 0u) << session;
    const clientSession_t& s = client(a)->sess;
    EXPECT_EQ(s.sessionTeam, TEAM_ALLIES);
    EXPECT_EQ(s.playerType, 3);
    EXPECT_EQ(s.latchPlayerType, 3);
    EXPECT_EQ(s.playerWeapon2, VKR_WP_SH1);
    EXPECT_EQ(client(a)->pers.connected, CON_CONNECTED);
    EXPECT_EQ(entity(a)->health, 100);
}

TEST_F(ClientsWorld, DisabledLatchedWeaponFallsBackToTheClassTable)
{
    // no share of heavy weapons: the latched machine gun is refused at the spawn
    server.cvars().set("g_heavyWeaponRestriction", "0", HOST_SET_MODULE);
    server.runFrame();
    int a = join("Alpha", TEAM_AXIS, 0, 31);
    ASSERT_GE(a, 0);
    const int fallback = BG_GetPlayerClassInfo(TEAM_AXIS, 0)->classWeapons[0];
    EXPECT_EQ(client(a)->sess.latchPlayerWeapon, fallback);
    EXPECT_FALSE(COM_BitCheck(server.playerState(a)->weapons, 31));
    EXPECT_NE(server.configstring(CS_PLAYERS + a).find("\\lw\\" + std::to_string(fallback)),
              std::string::npos)
        << server.configstring(CS_PLAYERS + a);
}

TEST_F(ClientsWorld, SessionValuesOutOfRangeAreNotUsedAsIndexes)
{
    int a = join("Alpha", TEAM_AXIS, 2, 0);
    ASSERT_GE(a, 0);
    server.shutdownLevel();
    server.cvars().set("session" + std::to_string(a),
                       "77 0 9 5000 -4 900 2 0 99 -1 0 0 0 0 123456 0 0 12 0 0 0 0 0 0 0 0 0 0 0 "
                       "0 0 0 0",
                       HOST_SET_MODULE);
    ASSERT_TRUE(server.startMap("kv_clients"));
    const clientSession_t& s = client(a)->sess;
    EXPECT_EQ(s.sessionTeam, TEAM_SPECTATOR);
    EXPECT_EQ(s.spectatorState, SPECTATOR_FREE);
    EXPECT_EQ(s.spectatorClient, 0);
    EXPECT_EQ(s.playerType, 0);
    // a spectator's spawn replaces the weapon with its team's first class weapon
    EXPECT_GE(s.playerWeapon, 0);
    EXPECT_LT(s.playerWeapon, MAX_WEAPONS);
    EXPECT_EQ(s.latchPlayerType, 0);
    EXPECT_EQ(s.vkrSessionValues[1], 0);
    EXPECT_EQ(s.coach_team, 0);
    for (int i = 0; i < 5; i++)
        server.runFrame();
}
} // namespace
