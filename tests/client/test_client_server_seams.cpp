// The server module's messages to a player read by the client module, both real, through
// loopback: what the server sends reaches a row of the client that does what the server meant.
#include "client_fixture.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#include "host_loopback.h"

namespace clienttest
{
namespace
{

// a floor, free-for-all spots, the map script's manager, two objectives and a charge laid in
// the second (the allied depot, the second objective spawned)
const char* const kSeamMap = R"(
{
"classname" "worldspawn"
box ( -2048 -2048 -16 ) ( 2048 2048 0 ) material 1
box ( -2064 -2064 1000 ) ( 2064 2064 1016 ) surface sky
}
{
"classname" "info_player_deathmatch"
"origin" "-400 0 25"
"angle" "0"
}
{
"classname" "info_player_deathmatch"
"origin" "-400 300 25"
"angle" "0"
}
{
"classname" "info_player_intermission"
"origin" "0 0 200"
}
{
"classname" "script_multiplayer"
"scriptname" "game_manager"
"origin" "0 0 300"
}
{
"classname" "trigger_objective_info"
"track" "Terrorist depot"
"scriptname" "axisdepot"
"spawnflags" "1"
box ( -1032 -1032 -32 ) ( -968 -968 32 )
}
{
"classname" "trigger_objective_info"
"track" "Allied depot"
"scriptname" "alliesdepot"
"spawnflags" "2"
box ( 499 -100 0 ) ( 701 100 64 )
}
{
"classname" "misc_dynamite"
"spawnflags" "2"
"origin" "600 0 10"
}
)";

// after the players are in: an announcement with icon 3 and a system message to the
// Terrorists
const char* const kSeamScript = R"(
game_manager
{
	spawn
	{
		wait 1500
		km_announce_icon 3 "The depot is open."
		km_voiceannounce 0 SYS_NeedMedic
	}
}
)";

void writeText(const std::string& path, const char* text)
{
    std::string dir = path.substr(0, path.rfind('/'));
    ASSERT_EQ(std::system(("mkdir -p '" + dir + "'").c_str()), 0);
    std::ofstream(path) << text;
}

// the characters the glyphs of the last frame painted, in order
std::string painted(HostRenderer& renderer)
{
    std::string out;
    for (const HostRenderCall& c : renderer.frameCalls())
    {
        if (c.op != HOST_RENDER_STRETCH_PIC)
            continue;
        std::string name = renderer.shaderName(c.handle);
        size_t us = name.rfind('_');
        if (name.rfind("fonts/", 0) == 0 && us != std::string::npos)
            out += (char)std::atoi(name.c_str() + us + 1);
    }
    return out;
}

// each character twice, as a shadowed text paints it
std::string shadowed(const std::string& text)
{
    std::string out;
    for (char c : text)
        out.append(2, c);
    return out;
}

class ServerSeamTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/kvr_seams_XXXXXX";
        const char* dir = mkdtemp(pattern);
        ASSERT_TRUE(dir);
        home = dir;
        server.setOutput(quiet, nullptr);
        client.setOutput(quiet, nullptr);
        server.setRoots(KVR_DATA_DIR, home + "/assets", home + "/server");
        client.setRoots(KVR_DATA_DIR, home + "/assets", home + "/client");
        ASSERT_TRUE(server.loadModule(HALVERN_FILE));
        ASSERT_TRUE(client.loadModule(CESTRA_FILE));
        server.executeCommand("set sv_official 0");
        server.cvars().set("gamestate", "0", HOST_SET_MODULE);
    }
    void TearDown() override
    {
        client.shutdown();
        server.shutdownLevel();
        if (std::system(("rm -rf '" + home + "'").c_str()) != 0)
            ADD_FAILURE() << "could not remove " << home;
    }

    // the level, its first frames, and the player in; on the seam map (or `mapText` with
    // `scriptText`) when `seamMap`; `team` the team the player joins, none when null
    void start(bool seamMap, const char* team = "r", const char* mapText = kSeamMap,
               const char* scriptText = kSeamScript)
    {
        const char* map = "kv_depot";
        if (seamMap)
        {
            map = "kv_seams";
            for (const char* side : {"/server", "/client"})
            {
                writeText(home + side + "/maps/kv_seams.map", mapText);
                writeText(home + side + "/maps/kv_seams.script", scriptText);
            }
        }
        server.executeCommand(std::string("map ") + map);
        for (int f = 0; f < 3; f++)
            server.runFrame();
        ASSERT_TRUE(server.levelRunning()) << server.levelError();
        std::string error;
        ASSERT_TRUE(loop.connect("\\name\\Player\\rate\\25000\\snaps\\20", error)) << error;
        if (team)
            server.clientCommand(loop.clientNum(), std::string("team ") + team);
    }

    // client frames until the client's console shows the text; false when it never does
    bool framesUntilPrinted(const std::string& text, int most = 200)
    {
        usercmd_t still = {};
        for (int i = 0; i < most; i++)
        {
            if (client.consoleText().find(text) != std::string::npos)
                return true;
            if (!loop.frame(kFrameMsec, still))
                return false;
        }
        return client.consoleText().find(text) != std::string::npos;
    }
    // client frames until a frame paints the text
    bool framesUntilPainted(const std::string& text, int most = 100)
    {
        usercmd_t still = {};
        for (int i = 0; i < most; i++)
        {
            if (!loop.frame(kFrameMsec, still))
                return false;
            if (painted(client.renderer()).find(text) != std::string::npos)
                return true;
        }
        return false;
    }
    void frames(int count)
    {
        usercmd_t still = {};
        for (int i = 0; i < count; i++)
            ASSERT_TRUE(loop.frame(kFrameMsec, still));
    }

    // the text of a file in the client's write folder
    std::string clientFile(const std::string& name)
    {
        std::ifstream in(home + "/client/" + name);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::string home;
    HostServer server;
    HostClientGame client;
    HostLoopback loop{server, client};
};

const char* const kUnknown = "Unknown client game command";

// two spots in front of a trigger that uses, once, a speaker sounding on whoever set it off
// (spawn flag 8) and one sounding on itself, each at its own volume
const char* const kSpeakerMap = R"(
{
"classname" "worldspawn"
box ( -2048 -2048 -16 ) ( 2048 2048 0 ) material 1
box ( -2064 -2064 1000 ) ( 2064 2064 1016 ) surface sky
}
{
"classname" "info_player_deathmatch"
"origin" "-400 0 25"
"angle" "0"
}
{
"classname" "info_player_deathmatch"
"origin" "-400 300 25"
"angle" "0"
}
{
"classname" "info_player_intermission"
"origin" "0 0 200"
}
{
"classname" "script_multiplayer"
"scriptname" "game_manager"
"origin" "0 0 300"
}
{
"classname" "trigger_once"
"target" "alarm"
box ( -250 -80 0 ) ( -150 380 80 )
}
{
"classname" "target_speaker"
"targetname" "alarm"
"noise" "sound/world/siren.wav"
"volume" "100"
"spawnflags" "8"
"origin" "400 0 64"
}
{
"classname" "target_speaker"
"targetname" "alarm"
"noise" "sound/world/bell.wav"
"volume" "200"
"origin" "-300 150 64"
}
)";

// The score table the server sends for a statistics dump: every row, the totals and the
// closing line reach the file, and the console shows the table's lines as the server broke them.
TEST_F(ServerSeamTest, StatisticsDumpHoldsTheWholeScoreTable)
{
    ASSERT_NO_FATAL_FAILURE(start(false));
    ASSERT_NO_FATAL_FAILURE(frames(30));
    ASSERT_TRUE(client.consoleCommand("statsdump"));
    ASSERT_TRUE(framesUntilPrinted("Stats recorded to")) << client.consoleText();
    const std::string& console = client.consoleText();
    const std::string said = "Stats recorded to: ^7";
    const size_t at = console.find(said) + said.size();
    const std::string dump = clientFile(console.substr(at, console.find('\n', at) - at));
    EXPECT_NE(dump.find("TEAM   Player          Kll Dth Sui TK Eff  AA DG    DR   TD  Score\n---"),
              std::string::npos)
        << dump << client.consoleText();
    EXPECT_NE(dump.find("Terrorists Player         "), std::string::npos) << dump;
    EXPECT_NE(dump.find("Terrorists Totals         "), std::string::npos) << dump;
    EXPECT_NE(dump.find("\n\n\nStats recorded: "), std::string::npos) << dump;
    // the header's line break inside the server's line, kept on the console
    EXPECT_NE(client.consoleText().find("^3Score\n^7-----"), std::string::npos)
        << client.consoleText();
    EXPECT_EQ(client.consoleText().find(kUnknown), std::string::npos);
}

// What the map script, the team messages and the fireteam code send reaches rows of the client
// that show it: the announcement with its icon, the system message as a team voice line, the
// charge's popup naming its objective, and the automatic fireteam offer on the vote lines.
TEST_F(ServerSeamTest, ScriptTeamAndFireteamMessagesAreShown)
{
    server.cvars().set("g_autoFireteams", "1", HOST_SET_CONSOLE);
    ASSERT_NO_FATAL_FAILURE(start(true));
    EXPECT_TRUE(framesUntilPrinted("Planted at Allied depot.")) << client.consoleText();
    EXPECT_TRUE(framesUntilPrinted("The depot is open.")) << client.consoleText();
    EXPECT_TRUE(framesUntilPrinted("We need a medic!")) << client.consoleText();
    // the system message carries the receiver's own slot only to pick his team's voice
    // list: nobody speaks it, so neither a name nor a colon stands before the line
    EXPECT_NE(client.consoleText().find("[skipnotify]^3We need a medic!\n"), std::string::npos)
        << client.consoleText();
    EXPECT_EQ(client.consoleText().find(": ^3We need a medic!"), std::string::npos);
    EXPECT_EQ(client.consoleText().find("Player:^7 We need a medic!"), std::string::npos);

    server.clientCommand(loop.clientNum(), "fireteam create");
    EXPECT_TRUE(framesUntilPainted(shadowed("Make Fireteam private?")))
        << painted(client.renderer());
    EXPECT_EQ(client.consoleText().find(kUnknown), std::string::npos) << client.consoleText();
}

// What the client's tell_target and tell_attacker send: a line to the player in that slot only.
TEST_F(ServerSeamTest, TellReachesThePlayerInTheSlot)
{
    ASSERT_NO_FATAL_FAILURE(start(false, nullptr)); // both watch: spectators hear spectators
    std::string refusal;
    const int other = server.connectClient("\\name\\Other", false, refusal);
    ASSERT_GE(other, 0) << refusal;
    server.beginClient(other);
    const int third = server.connectClient("\\name\\Third", false, refusal);
    ASSERT_GE(third, 0) << refusal;
    server.beginClient(third);
    const size_t thirdHeard = server.client(third).serverCommands.size();
    server.clientCommand(other, "tell " + std::to_string(loop.clientNum()) + " quiet words");
    EXPECT_TRUE(framesUntilPrinted("quiet words")) << client.consoleText();
    for (size_t i = thirdHeard; i < server.client(third).serverCommands.size(); i++)
        EXPECT_EQ(server.client(third).serverCommands[i].find("quiet words"), std::string::npos);
    // a slot nobody holds, or a name, is refused
    for (const char* bad : {"tell 40 lost words", "tell Player lost words"})
    {
        const size_t before = server.client(other).serverCommands.size();
        server.clientCommand(other, bad);
        ASSERT_GT(server.client(other).serverCommands.size(), before) << bad;
        EXPECT_EQ(server.client(other).serverCommands.back().find("Bad client slot"), 7u)
            << server.client(other).serverCommands.back();
    }
    ASSERT_NO_FATAL_FAILURE(frames(6));
    EXPECT_EQ(client.consoleText().find("lost words"), std::string::npos);
}

// A speaker used by a trigger sounds once at the volume it keeps (its "volume" key), whether
// it sounds on the player who set it off or on itself: the player's own entity carries no
// volume of the speaker's.
TEST_F(ServerSeamTest, TriggeredSpeakersSoundOnceAtTheirOwnVolume)
{
    ASSERT_NO_FATAL_FAILURE(start(true, "r", kSpeakerMap));
    ASSERT_NO_FATAL_FAILURE(frames(30));
    usercmd_t walk = {};
    walk.forwardmove = 127; // ahead into the trigger
    for (int i = 0; i < 60; i++)
        ASSERT_TRUE(loop.frame(kFrameMsec, walk)) << client.errorText();
    ASSERT_NO_FATAL_FAILURE(frames(20));
    const struct
    {
        const char* name;
        int volume;
    } rows[] = {{"sound/world/siren.wav", 100}, {"sound/world/bell.wav", 200}};
    for (const auto& row : rows)
    {
        std::vector<int> volumes;
        for (const HostSoundCall& call : client.sounds())
            if (call.sfx && client.soundName(call.sfx) == row.name)
                volumes.push_back(call.volume);
        EXPECT_EQ(volumes, std::vector<int>{row.volume}) << row.name;
    }
}

// a rocket shooter the map script fires once, toward a mark short of a wall; its "random" of
// 180 degrees has a sine of 0: no spread
const char* const kRocketMap = R"(
{
"classname" "worldspawn"
box ( -2048 -2048 -16 ) ( 2048 2048 0 ) material 1
box ( -2064 -2064 1000 ) ( 2064 2064 1016 ) surface sky
box ( 900 400 0 ) ( 932 800 200 ) material 1
}
{
"classname" "info_player_deathmatch"
"origin" "-400 0 25"
"angle" "0"
}
{
"classname" "info_player_intermission"
"origin" "0 0 200"
}
{
"classname" "script_multiplayer"
"scriptname" "game_manager"
"origin" "0 0 300"
}
{
"classname" "shooter_rocket"
"targetname" "rocket"
"target" "rocket_aim"
"random" "180"
"origin" "0 600 64"
}
{
"classname" "info_notnull"
"targetname" "rocket_aim"
"origin" "500 600 64"
}
)";

const char* const kRocketScript = R"(
game_manager
{
	spawn
	{
		wait 1500
		alertentity rocket
	}
}
)";

// what the server sent of the rocket shooter and its rocket
struct RocketSeen
{
    int shooter = -1;
    bool fireEvent = false;
    int shooterWeapon = -1;
    entityState_t rocket = {};
    int rocketSnapTime = 0; // the server time of the snapshot that first held it
    bool rocketSeen = false;
    entityState_t blast = {};
    bool blastSeen = false;
};

void seeRocket(void* ctx, snapshot_t& snap)
{
    RocketSeen& seen = *static_cast<RocketSeen*>(ctx);
    for (int i = 0; i < snap.numEntities; i++)
    {
        const entityState_t& es = snap.entities[i];
        const bool atShooter = es.origin[0] == 0 && es.origin[1] == 600 && es.origin[2] == 64;
        if (es.eType == ET_GENERAL && atShooter)
        {
            seen.shooter = es.number;
            seen.shooterWeapon = es.weapon;
            for (int e = 0; e < MAX_EVENTS; e++)
                if ((es.events[e] & ~0x300) == EV_FIRE_WEAPON)
                    seen.fireEvent = true;
        }
        if (es.eType == ET_MISSILE && !seen.rocketSeen)
        {
            seen.rocket = es;
            seen.rocketSnapTime = snap.serverTime;
            seen.rocketSeen = true;
        }
        if (es.eType == ET_EVENTS + EV_MISSILE_MISS && !seen.blastSeen)
        {
            seen.blast = es;
            seen.blastSeen = true;
        }
    }
}

// A rocket shooter the map script fires: the shooter's shot and its rocket, weapon 65 both,
// reach the client, which draws the rocket in flight and its blast at the wall and plays on.
TEST_F(ServerSeamTest, ScriptedRocketShooterFiresWithoutEndingTheClientsGame)
{
    RocketSeen seen;
    HostLoopbackFilter filter;
    filter.snapshot = seeRocket;
    filter.ctx = &seen;
    loop.setFilter(filter);
    ASSERT_NO_FATAL_FAILURE(start(true, "r", kRocketMap, kRocketScript));

    usercmd_t still = {};
    bool alive = true;
    for (int i = 0; i < 200 && alive && !seen.rocketSeen; i++)
        alive = loop.frame(kFrameMsec, still);
    ASSERT_TRUE(alive) << client.errorText();
    ASSERT_TRUE(seen.rocketSeen);
    // worked by hand: the shooter's weapon, straight at its mark at 2500 units a second from
    // its own origin, started 50 ms before the frame it was fired in
    EXPECT_EQ(seen.shooterWeapon, 65);
    EXPECT_EQ(seen.rocket.weapon, 65);
    EXPECT_EQ(seen.rocket.pos.trType, TR_LINEAR);
    EXPECT_EQ(seen.rocket.pos.trBase[0], 0);
    EXPECT_EQ(seen.rocket.pos.trBase[1], 600);
    EXPECT_EQ(seen.rocket.pos.trBase[2], 64);
    EXPECT_EQ(seen.rocket.pos.trDelta[0], 2500);
    EXPECT_EQ(seen.rocket.pos.trDelta[1], 0);
    EXPECT_EQ(seen.rocket.pos.trDelta[2], 0);
    EXPECT_EQ(seen.rocket.pos.trTime, seen.rocketSnapTime - 50);
    const int rocket = seen.rocket.number;

    // the client draws the rocket on its line while it flies (its sound goes with it), then
    // the blast at the wall's face 900 units on, 0.36 s later (the trace stops a little short
    // of the face and the event's origin is truncated: 899)
    bool drawnInFlight = false;
    for (int i = 0; i < 60 && alive; i++)
    {
        alive = loop.frame(kFrameMsec, still);
        const std::array<float, 3> at = client.soundPosition(rocket);
        drawnInFlight |= at[0] > 0 && at[0] < 900 && at[1] == 600 && at[2] == 64;
    }
    ASSERT_TRUE(alive) << client.errorText();
    EXPECT_TRUE(seen.fireEvent);
    EXPECT_TRUE(drawnInFlight);
    ASSERT_TRUE(seen.blastSeen);
    EXPECT_EQ(seen.blast.weapon, 65);
    EXPECT_EQ(seen.blast.pos.trBase[0], 899);
    EXPECT_EQ(seen.blast.pos.trBase[1], 600);
    EXPECT_EQ(seen.blast.pos.trBase[2], 64);
    EXPECT_TRUE(client.errorText().empty()) << client.errorText();
}

} // namespace
} // namespace clienttest
