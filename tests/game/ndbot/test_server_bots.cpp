// The server's own bot clients in the real module: the bots file, `spawnbot` with its
// parameter language and "or" alternatives, `addbot` with the names file, and refusals;
// the bot map markers, their drop to the floor and the cover chains.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "game/host_level_fixture.h"
#include "wps_writer.h"

namespace
{

const char* const kMap = R"(
{
"classname" "worldspawn"
box ( -1024 -1024 -16 ) ( 1024 1024 0 ) material 1
box ( -1040 -1040 1000 ) ( 1040 1040 1016 ) surface sky
}
{
"classname" "info_player_deathmatch"
"origin" "-300 0 25"
}
{
"classname" "info_player_deathmatch"
"origin" "300 200 25"
}
{
"classname" "info_player_intermission"
"origin" "0 0 200"
}
)";

class ServerBots : public HostLevelTest
{
  protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(HostLevelTest::SetUp());
        ASSERT_NO_FATAL_FAILURE(writeMap("kv_bots", kMap));
        loadServerModule();
        server.cvars().set("sv_official", "0", HOST_SET_COMMAND_LINE);
        server.cvars().set("bot_enable", "1", HOST_SET_COMMAND_LINE);
        server.executeCommand("set dedicated 0");
    }
    void TearDown() override
    {
        server.shutdownLevel();
        if (cleanEnd)
        {
            EXPECT_TRUE(server.levelError().empty()) << server.levelError();
        }
        HostLevelTest::TearDown();
    }
    bool cleanEnd = true;
    void writeHomeFile(const std::string& path, const std::string& text)
    {
        const std::string full = home + "/" + path;
        ASSERT_EQ(std::system(("mkdir -p '" + full.substr(0, full.rfind('/')) + "'").c_str()), 0);
        std::ofstream(full) << text;
    }
    void start() { startLevel("kv_bots"); }

    // the connected bot clients: name and team
    std::vector<std::pair<std::string, int>> bots()
    {
        std::vector<std::pair<std::string, int>> out;
        for (int n = 0; n < MAX_CLIENTS; n++)
        {
            gentity_t* e = entity(n);
            if (e->inuse && e->client && e->client->pers.connected == CON_CONNECTED &&
                (e->r.svFlags & SVF_BOT))
                out.push_back({e->client->pers.netname, (int)e->client->sess.sessionTeam});
        }
        return out;
    }
    size_t count(const std::string& text) const
    {
        size_t n = 0;
        for (size_t at = output.find(text); at != std::string::npos; at = output.find(text, at + 1))
            n++;
        return n;
    }
};

TEST_F(ServerBots, SpawnbotAddsTheNamedBotToItsTeam)
{
    start();
    EXPECT_NE(output.find("1 bots parsed"), std::string::npos) << output;
    server.executeCommand("spawnbot /name Hans /team axis");
    server.runFrame();
    const auto list = bots();
    ASSERT_EQ(list.size(), 1u) << output;
    EXPECT_EQ(list[0].first, "[bot]Hans");
    EXPECT_EQ(list[0].second, TEAM_AXIS);
    // the random class is never covert ops
    for (int n = 0; n < MAX_CLIENTS; n++)
    {
        if (entity(n)->inuse && entity(n)->client && (entity(n)->r.svFlags & SVF_BOT))
        {
            EXPECT_LT(client(n)->sess.playerType, 4);
        }
    }
}

TEST_F(ServerBots, TheHostsBotFrameFeedsItEveryEntityClientsMaySee)
{
    start();
    server.setBotNavigationLoaded(true);
    server.executeCommand("spawnbot /name Hans /team axis");
    int bot = -1;
    for (int n = 0; n < MAX_CLIENTS && bot < 0; n++)
        if (entity(n)->inuse && entity(n)->client && (entity(n)->r.svFlags & SVF_BOT))
            bot = n;
    ASSERT_GE(bot, 0) << output;
    for (int i = 0; i < 10; i++)
        server.runFrame();
    const std::vector<int>& fed = server.botEntityUpdates();
    EXPECT_NE(std::find(fed.begin(), fed.end(), bot), fed.end());
    EXPECT_GT(server.callCount(BOTLIB_START_FRAME), 0);
    EXPECT_EQ(server.botLibVar("maxentities"), "1024");

    // hidden from clients: never handed over
    entity(bot)->r.svFlags |= SVF_NOCLIENT;
    const size_t before = fed.size();
    for (int i = 0; i < 10; i++)
        server.runFrame();
    ASSERT_GT(fed.size(), before);
    EXPECT_EQ(std::find(fed.begin() + (long)before, fed.end(), bot), fed.end());
    entity(bot)->r.svFlags &= ~SVF_NOCLIENT;
}

TEST_F(ServerBots, AddbotTakesAFreeNameFromTheNamesFileOrPrintsTheUsage)
{
    start();
    server.executeCommand("addbot ?");
    EXPECT_NE(output.find("Usage: Addbot [skill 1-4] [team (RED/BLUE)] [msec delay]"),
              std::string::npos);
    EXPECT_TRUE(bots().empty());
    server.executeCommand("addbot 3 blue");
    server.executeCommand("addbot 3 blue");
    const auto list = bots();
    ASSERT_EQ(list.size(), 2u) << output;
    const std::string names =
        " Anders Birgit Casimir Dagny Einar Frida Gustav Hedda Ivar Jorunn Knut Liv Magnus "
        "Nanna Olav Petra Ragnar Sigrid Torvald Ulla Viggo Wenche ";
    for (const auto& bot : list)
    {
        ASSERT_EQ(bot.first.rfind("[bot]", 0), 0u);
        EXPECT_NE(names.find(" " + bot.first.substr(5) + " "), std::string::npos) << bot.first;
        EXPECT_EQ(bot.second, TEAM_ALLIES);
    }
    EXPECT_NE(list[0].first, list[1].first);
}

TEST_F(ServerBots, RefusedTextsAddNothingAndSayWhy)
{
    start();
    server.executeCommand("spawnbot /name Hans /foo bar");
    EXPECT_NE(output.find("G_SpawnBot: unknown parameter: /foo\nFor usage info, use \"spawnbot "
                          "/?\"\n"),
              std::string::npos)
        << output;
    // an unknown class ends nothing but this spawn
    server.executeCommand("spawnbot /name Hans /class pilot");
    EXPECT_NE(output.find("unknown player class: pilot"), std::string::npos) << output;
    EXPECT_TRUE(server.levelError().empty());
    EXPECT_TRUE(bots().empty());
    server.executeCommand("spawnbot /?");
    EXPECT_NE(output.find("  /pow [yes/no]\n"), std::string::npos);
    // a last parameter without a value is dropped, the rest spawns
    server.executeCommand("spawnbot /name Olle /team");
    ASSERT_EQ(bots().size(), 1u);
    EXPECT_EQ(bots()[0].first, "[bot]Olle");
}

// a Lua module that refuses bots: each refused add gives its client slot back, so a server of
// four slots with one player still takes three more players after three refusals
TEST_F(ServerBots, ABotAModuleRefusesGivesItsSlotBack)
{
    writeHomeFile("norobots.lua", "nd.RegisterModname(\"norobots\")\n"
                                  "function nd_ClientConnect(clientNum, firstTime, isBot)\n"
                                  "    if isBot == 1 then return \"no robots\" end\n"
                                  "end\n");
    server.cvars().set("lua_modules", "norobots.lua", HOST_SET_CONSOLE);
    server.cvars().set("lua_callbackMsec", "5000", HOST_SET_CONSOLE);
    server.cvars().set("sv_maxclients", "4", HOST_SET_COMMAND_LINE);
    start();
    std::string refusal;
    ASSERT_EQ(server.connectClient("\\name\\First", false, refusal), 0) << refusal;
    for (const char* add : {"addbot 3 blue", "spawnbot /name Hans /team axis", "addbot"})
    {
        SCOPED_TRACE(add);
        const size_t from = output.size();
        server.executeCommand(add);
        EXPECT_NE(output.find("Unable to add bot: no robots", from), std::string::npos)
            << output.substr(from);
        for (int n = 1; n < 4; n++)
        {
            EXPECT_EQ(server.client(n).state, HOST_CLIENT_FREE) << n;
            EXPECT_FALSE(entity(n)->inuse) << n;
            EXPECT_FALSE(entity(n)->r.svFlags & SVF_BOT) << n;
        }
    }
    EXPECT_TRUE(bots().empty());
    for (const char* name : {"Second", "Third", "Fourth"})
        EXPECT_GE(server.connectClient(std::string("\\name\\") + name, false, refusal), 1)
            << name << ": " << refusal;
}

TEST_F(ServerBots, AlternativesAreKeptByTheirShrinkingChances)
{
    // without the "korvbot" block every add names the bot it was asked for, and stops there
    writeHomeFile("scripts/bots.txt", "{\nname other\naifile x\n}\n");
    start();
    srand(20261214);
    for (int i = 0; i < 400; i++)
        server.executeCommand("spawnbot /name A or B");
    for (int i = 0; i < 400; i++)
        server.executeCommand("spawnbot /name C or D or E");
    EXPECT_EQ(count("Bot 'A' not defined") + count("Bot 'B' not defined"), 400u);
    // halves for two alternatives; a third replaces the kept one a quarter of the time
    EXPECT_NEAR((double)count("Bot 'B' not defined"), 200, 45);
    EXPECT_NEAR((double)count("Bot 'E' not defined"), 100, 35);
    EXPECT_TRUE(bots().empty());
}

TEST_F(ServerBots, AnOverlongNamesFileGivesAMessageAndANumberedName)
{
    writeHomeFile("botfiles/botnames.txt", std::string(9000, 'x'));
    start();
    server.executeCommand("addbot");
    EXPECT_NE(output.find("botfiles/botnames.txt is too big (max = 8192)"), std::string::npos);
    EXPECT_TRUE(server.levelError().empty());
    const auto list = bots();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].first.rfind("[bot]korvbot_", 0), 0u) << list[0].first;
}

TEST_F(ServerBots, AMissingBotsFileLeavesEveryAddUndefined)
{
    server.cvars().set("g_botsFile", "scripts/none.txt", HOST_SET_COMMAND_LINE);
    start();
    EXPECT_NE(output.find("^1file not found: scripts/none.txt"), std::string::npos) << output;
    server.executeCommand("spawnbot /name Hans");
    EXPECT_NE(output.find("^1Error: Bot 'Hans' not defined"), std::string::npos);
    EXPECT_TRUE(bots().empty());
}

} // namespace

namespace
{

// markers over a floor at height 0, one cover sequence around the second spawn spot
const char* const kMarkerMap = R"(
{
"classname" "worldspawn"
box ( -1024 -1024 -16 ) ( 1024 1024 0 ) material 1
box ( -1040 -1040 1000 ) ( 1040 1040 1016 ) surface sky
}
{
"classname" "info_player_deathmatch"
"origin" "-300 0 25"
}
{
"classname" "info_player_deathmatch"
"origin" "300 200 25"
}
{
"classname" "bot_sniper_spot"
"origin" "100 100 200"
}
{
"classname" "bot_sniper_spot"
"origin" "-100 100 200"
"spawnflags" "1"
}
{
"classname" "bot_landmine_area"
box ( 400 400 0 ) ( 500 500 64 )
}
{
"classname" "bot_landminespot_spot"
"origin" "0 -300 40"
}
{
"classname" "bot_seek_cover_spot"
"targetname" "cover"
"origin" "600 0 40"
}
{
"classname" "bot_seek_cover_sequence"
"target" "cover"
box ( -1000 -1000 0 ) ( 1000 1000 64 )
}
)";

class BotMarkers : public ServerBots
{
  protected:
    std::vector<gentity_t*> ofType(int type)
    {
        std::vector<gentity_t*> out;
        for (int n = MAX_CLIENTS; n < server.numGameEntities(); n++)
        {
            if (entity(n)->inuse && entity(n)->s.eType == type)
                out.push_back(entity(n));
        }
        return out;
    }
};

TEST_F(BotMarkers, HintsDropToTheFloorUnlessFlaggedAndCoverSequencesMarkTheirToucher)
{
    ASSERT_NO_FATAL_FAILURE(writeMap("kv_markers", kMarkerMap));
    startLevel("kv_markers");
    const auto snipers = ofType(ET_SNIPER_HINT);
    ASSERT_EQ(snipers.size(), 2u);
    for (gentity_t* spot : snipers)
    {
        // the shrunk player box rests on the floor: its origin 23 units up
        const float expected = (spot->spawnflags & 1) ? 200.0f : 23.0f;
        EXPECT_NEAR(spot->r.currentOrigin[2], expected, 0.2f) << spot->s.origin[0];
        EXPECT_EQ(spot->r.svFlags & 1, 1);
    }
    const auto areas = ofType(ET_LANDMINE_HINT);
    ASSERT_EQ(areas.size(), 1u);
    EXPECT_EQ(areas[0]->count, 2);
    EXPECT_EQ(areas[0]->r.contents, 0);
    // a landmine spot without a target is gone at once
    EXPECT_TRUE(ofType(ET_LANDMINESPOT_HINT).empty());

    // after 500 ms the sequence knows its spot; a player inside it is marked
    int n = -1;
    std::string refusal;
    n = server.connectClient("\\name\\Walker", false, refusal);
    ASSERT_GE(n, 0) << refusal;
    enter(n, TEAM_AXIS, 0);
    for (int i = 0; i < 20; i++)
    {
        usercmd_t cmd = {};
        cmd.serverTime = server.levelTime();
        server.clientThink(n, cmd);
        server.runFrame();
    }
    ASSERT_NE(entity(n)->teamchain, nullptr);
    EXPECT_STREQ(entity(n)->teamchain->classname, "bot_seek_cover_sequence");
}

TEST_F(BotMarkers, ACoverSpotTargetingAnotherClassEndsTheLevelWithItsText)
{
    std::string map = kMarkerMap;
    map += "{\n\"classname\" \"bot_seek_cover_spot\"\n\"targetname\" \"bad\"\n\"target\" "
           "\"axiscover\"\n\"origin\" \"0 600 40\"\n}\n"
           "{\n\"classname\" \"bot_axis_seek_cover_spot\"\n\"targetname\" \"axiscover\"\n"
           "\"origin\" \"0 700 40\"\n}\n";
    ASSERT_NO_FATAL_FAILURE(writeMap("kv_badcover", map.c_str()));
    cleanEnd = false;
    server.startMap("kv_badcover");
    EXPECT_NE(server.levelError().find("bot_seek_cover_spot at (0 600 "), std::string::npos)
        << server.levelError();
    EXPECT_NE(server.levelError().find("is targetting a bot_axis_seek_cover_spot"),
              std::string::npos);
}

} // namespace

namespace
{

// one spawn spot at the west end of a waypoint chain whose east end is the axis capture node
const char* const kRouteMap = R"(
{
"classname" "worldspawn"
box ( -1024 -1024 -16 ) ( 1024 1024 0 ) material 1
box ( -1040 -1040 1000 ) ( 1040 1040 1016 ) surface sky
}
{
"classname" "info_player_deathmatch"
"origin" "-300 0 25"
"angle" "0"
}
)";

class NodeBots : public ServerBots
{
  protected:
    // nodes every 100 units from x -300 to 600; the last one captures for the axis
    void writeRoute(const std::string& map)
    {
        std::vector<WpsNode> nodes;
        for (int i = 0; i < 10; i++)
        {
            WpsNode n{i, {-300.0f + 100.0f * (float)i, 0, 25}, i == 9 ? 0x0080 : 0, {}};
            if (i + 1 < 10)
                n.links.push_back({i + 1, 0});
            nodes.push_back(n);
        }
        writeHomeFile("botroutes/" + map + ".wps", Wps().file(nodes));
    }
    int spawnCarrier(const std::string& map)
    {
        startLevel(map);
        // in play: warmup holds everybody still
        server.cvars().set("gamestate", "0", HOST_SET_MODULE);
        server.executeCommand("spawnbot /name Hans /team axis");
        for (int n = 0; n < MAX_CLIENTS; n++)
        {
            if (entity(n)->inuse && entity(n)->client && (entity(n)->r.svFlags & SVF_BOT))
            {
                // carrying the enemy's objective
                client(n)->ps.powerups[PW_BLUEFLAG] = 1;
                return n;
            }
        }
        return -1;
    }
};

TEST_F(NodeBots, ACarrierWalksItsRouteToTheCaptureNodeOnItsOwnCommands)
{
    writeMap("kv_route", kRouteMap);
    writeRoute("kv_route");
    const int bot = spawnCarrier("kv_route");
    ASSERT_GE(bot, 0) << output;
    float bestX = -1000;
    for (int i = 0; i < 400 && bestX < 570; i++)
    {
        server.runFrame();
        client(bot)->ps.powerups[PW_BLUEFLAG] = 1;
        bestX = std::max(bestX, client(bot)->ps.origin[0]);
    }
    EXPECT_GT(bestX, 570.0f) << "the carrier got to x " << bestX;
    EXPECT_GT(entity(bot)->health, 0);
    EXPECT_NEAR(client(bot)->ps.origin[1], 0, 24);
}

TEST_F(NodeBots, ACarrierHeldAtAWallKillsItselfAfterSixSeconds)
{
    std::string map = kRouteMap;
    map.insert(map.find("surface sky\n") + 12, "box ( 100 -1024 0 ) ( 116 1024 300 ) material 1\n");
    writeMap("kv_wall", map.c_str());
    writeRoute("kv_wall");
    const int bot = spawnCarrier("kv_wall");
    ASSERT_GE(bot, 0) << output;
    int diedAt = -1;
    for (int i = 0; i < 400 && diedAt < 0; i++)
    {
        server.runFrame();
        if (entity(bot)->health <= 0)
            diedAt = server.levelTime();
        else
            client(bot)->ps.powerups[PW_BLUEFLAG] = 1;
        EXPECT_LT(client(bot)->ps.origin[0], 100.0f);
    }
    ASSERT_GT(diedAt, 0) << "the blocked carrier never gave up";
    // it had moved up to the wall within the first seconds: six more without progress
    EXPECT_GE(diedAt, 7500);
}

TEST_F(NodeBots, KickbotKicksMatchingBotsBySlot)
{
    startLevel("kv_bots");
    server.cvars().set("gamestate", "0", HOST_SET_MODULE);
    server.executeCommand("spawnbot /name Hans");
    server.executeCommand("spawnbot /name Greta");
    ASSERT_EQ(bots().size(), 2u);
    server.executeCommand("kickbot hans");
    server.runFrame();
    server.runFrame();
    bool kicked = false;
    for (const std::string& c : server.executedCommands())
        kicked = kicked || c.rfind("clientkick ", 0) == 0;
    EXPECT_TRUE(kicked);
    ASSERT_EQ(bots().size(), 1u) << output;
    EXPECT_EQ(bots()[0].first, "[bot]Greta");
    server.executeCommand("kickbot nobody");
    EXPECT_NE(output.find("No bots found with that name."), std::string::npos);
}

// A match of node bots added as an operator adds them, on each bundled map with the waypoint
// file it comes with: once the match is on, the bots walk the map and kill enemies.
class NodeBotMatch : public ServerBots, public ::testing::WithParamInterface<const char*>
{
  protected:
    static constexpr int kPerTeam = 3;
    static constexpr int kPlayMs = 25000;
    // how far a bot must walk in the match to count as one that moves
    static constexpr float kWalked = 400.f;

    void startPlaying(const std::string& map)
    {
        server.cvars().set("g_warmup", "0", HOST_SET_CONSOLE);
        server.cvars().set("g_log", "server.log", HOST_SET_CONSOLE);
        startLevel(map);
        // the team spawns register in their spawn targets in the level's first frames
        for (int f = 0; f < 3; f++)
            server.runFrame();
        for (int i = 0; i < kPerTeam; i++)
        {
            server.executeCommand("addbot 3 r");
            server.executeCommand("addbot 3 b");
        }
        for (int ms = 0; ms < 30000 && !playing(); ms += server.frameMsec())
            server.runFrame();
        ASSERT_TRUE(playing()) << output;
        ASSERT_EQ(bots().size(), 2u * kPerTeam) << output;
    }
    bool playing() { return server.cvars().integer("gamestate") == GS_PLAYING; }
    bool isBot(int n)
    {
        return entity(n)->inuse && entity(n)->client && (entity(n)->r.svFlags & SVF_BOT);
    }

    // per client slot, the distance walked while alive over the given time
    std::vector<float> walk(int ms)
    {
        std::vector<float> walked(MAX_CLIENTS, 0.f);
        vec3_t before[MAX_CLIENTS];
        for (int end = server.levelTime() + ms; server.levelTime() < end;)
        {
            for (int n = 0; n < MAX_CLIENTS; n++)
                if (isBot(n))
                    VectorCopy(client(n)->ps.origin, before[n]);
            server.runFrame();
            for (int n = 0; n < MAX_CLIENTS; n++)
            {
                // a respawn or a new round puts the bot back at a spawn: not walked
                const float step = isBot(n) ? Distance(before[n], client(n)->ps.origin) : 0.f;
                if (isBot(n) && entity(n)->health > 0 && step < 64.f)
                    walked[n] += step;
            }
        }
        return walked;
    }

    // kills in the server log whose killer and victim are two different client slots
    int killsOfOthers()
    {
        std::ifstream in(home + "/server.log");
        std::string line;
        int kills = 0;
        while (std::getline(in, line))
        {
            int killer = -1, victim = -1;
            const size_t at = line.find("Kill: ");
            if (at != std::string::npos &&
                std::sscanf(line.c_str() + at, "Kill: %d %d", &killer, &victim) == 2 &&
                killer >= 0 && killer < MAX_CLIENTS && victim != killer)
                kills++;
        }
        return kills;
    }
};

TEST_P(NodeBotMatch, BotsWalkAndFight)
{
    ASSERT_NO_FATAL_FAILURE(startPlaying(GetParam()));
    EXPECT_EQ(output.find("Couldn't load waypoints"), std::string::npos);
    const std::vector<float> walked = walk(kPlayMs);
    int walkers = 0;
    for (int n = 0; n < MAX_CLIENTS; n++)
        if (walked[n] >= kWalked)
            walkers++;
    // a bot shot early waits for its side's next wave: most, not all, walk
    EXPECT_GE(walkers, 2 * kPerTeam - 2) << output;
    EXPECT_GE(killsOfOthers(), 1) << output;
}

INSTANTIATE_TEST_SUITE_P(BundledMaps, NodeBotMatch, ::testing::Values("kv_depot", "obj_yard"));

} // namespace
