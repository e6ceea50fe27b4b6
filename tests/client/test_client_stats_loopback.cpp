// The statistics a player reads, through both modules: the team mate of the loopback's player
// shoots a specops player with the gear's AK-47 and Glock; the client prints the server's "ws"
// text under those names, and the statistics key gets an answer for the player himself while
// he lives and, dead in limbo, for the team mate he follows, with the same figures.
#include "client_fixture.h"

#include <cstdlib>

#include "bg_weapondefs.h"
#include "host_loopback.h"
#include "k_shared.h"

namespace clienttest
{
namespace
{

// a floor and two spots for each side's spawns
const char* const kStatsMap = R"(
{
"classname" "worldspawn"
box ( -2048 -2048 -16 ) ( 2048 2048 0 ) material 1
box ( -2064 -2064 1000 ) ( 2064 2064 1016 ) surface sky
}
{
"classname" "info_player_deathmatch"
"origin" "-400 600 25"
"angle" "0"
}
{
"classname" "info_player_deathmatch"
"origin" "400 600 25"
"angle" "180"
}
{
"classname" "info_player_intermission"
"origin" "0 0 200"
}
)";

std::string withoutColours(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); i++)
    {
        if (text[i] == '^' && i + 1 < text.size())
        {
            i++;
            continue;
        }
        out += text[i];
    }
    return out;
}

class StatsLoopbackTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/kvr_stats_XXXXXX";
        const char* dir = mkdtemp(pattern);
        ASSERT_TRUE(dir);
        home = dir;
        ASSERT_EQ(std::system(("mkdir -p '" + home + "/assets/maps'").c_str()), 0);
        FILE* f = std::fopen((home + "/assets/maps/kv_stats.map").c_str(), "w");
        ASSERT_TRUE(f);
        std::fputs(kStatsMap, f);
        std::fclose(f);
        server.setOutput(quiet, nullptr);
        server.setRoots(KVR_DATA_DIR, home + "/assets", home + "/server");
        client.setOutput(quiet, nullptr);
        client.setRoots(KVR_DATA_DIR, home + "/assets", home + "/client");
        ASSERT_TRUE(server.loadModule(HALVERN_FILE));
        ASSERT_TRUE(client.loadModule(CESTRA_FILE));
        server.executeCommand("set sv_official 0");
        server.executeCommand("set g_gametype 2");
        server.cvars().set("gamestate", "0", HOST_SET_MODULE);
        server.executeCommand("map kv_stats");
        for (int f = 0; f < 3; f++)
            server.runFrame();
        ASSERT_TRUE(server.levelRunning()) << server.levelError();
        std::string error;
        ASSERT_TRUE(loop.connect("\\name\\Shooter\\rate\\25000\\snaps\\20", error)) << error;
        shooter = loop.clientNum();
        server.clientCommand(shooter, "team r");
        // the target first: the sides stay balanced
        target = join("Target", "b");
        mate = join("Mate", "r");
        ASSERT_GE(mate, 0);
        // everybody alive and past the spawn's protection
        for (int i = 0; i < 250; i++)
            ASSERT_TRUE(frame());
        for (int n : {shooter, mate, target})
        {
            const playerState_t* ps = server.playerState(n);
            ASSERT_GT(ps->stats[STAT_HEALTH], 0) << n;
            ASSERT_EQ(ps->pm_type, PM_NORMAL) << n;
            ASSERT_EQ(ps->pm_flags & 0x4000, 0) << n << " in limbo";
            ASSERT_EQ(ps->persistant[PERS_TEAM], n == target ? 2 : 1) << n;
        }
    }
    void TearDown() override
    {
        client.shutdown();
        server.shutdownLevel();
        if (std::system(("rm -rf '" + home + "'").c_str()) != 0)
            ADD_FAILURE() << "could not remove " << home;
    }

    int join(const std::string& name, const char* team)
    {
        std::string refusal;
        int n = server.connectClient("\\name\\" + name, false, refusal);
        if (n < 0)
            return n;
        server.beginClient(n);
        server.clientCommand(n, std::string("team ") + team + " 0 0 0 0 0");
        return n;
    }

    // one client frame; the players of the server alone stand still, or the mate fires
    bool frame(bool mateFires = false)
    {
        for (int n : {mate, target})
        {
            usercmd_t cmd = {};
            cmd.serverTime =
                server.levelTime() > lastTime[n] ? server.levelTime() : lastTime[n] + 1;
            lastTime[n] = cmd.serverTime;
            cmd.buttons = n == mate && mateFires ? BUTTON_ATTACK : 0;
            cmd.weapon = (unsigned char)server.playerState(n)->weapon;
            server.clientThink(n, cmd);
        }
        usercmd_t still = {};
        return loop.frame(kFrameMsec, still);
    }

    void place(int n, float x, float y, float yaw, float pitch)
    {
        playerState_t* ps = server.playerState(n);
        ps->origin[0] = x;
        ps->origin[1] = y;
        ps->origin[2] = 30.125f;
        VectorClear(ps->velocity);
        ps->delta_angles[PITCH] = ANGLE2SHORT(pitch);
        ps->delta_angles[YAW] = ANGLE2SHORT(yaw);
    }

    // the weapon in the mate's hand, aimed; one shot, at the target or beside him
    void shoot(int weapon, bool hit)
    {
        place(target, 0, 0, 180, 0);
        place(mate, -400, 0, hit ? 0.f : 90.f, 3);
        playerState_t* ps = server.playerState(mate);
        COM_BitSet(ps->weapons, weapon);
        ps->weapon = weapon;
        ps->weaponstate = WEAPON_READY;
        ps->weaponTime = 0;
        ps->ammoclip[VKR_BG_FindClipForWeapon(weapon)] = 5;
        ps->ammo[VKR_BG_FindAmmoForWeapon(weapon)] = 50;
        ps->stats[STAT_XP] |= 12;
        ASSERT_TRUE(frame());
        playerState_t* hurt = server.playerState(target);
        for (int r = 2; r <= 4; r++)
            hurt->holdable[r] = 0;
        bool fired = false;
        for (int i = 0; i < 40 && !fired; i++)
        {
            ASSERT_TRUE(frame(true));
            fired = ps->ammoclip[VKR_BG_FindClipForWeapon(weapon)] != 5;
        }
        ASSERT_TRUE(fired) << weapon << " pm_type " << ps->pm_type << " flags " << ps->pm_flags
                           << " weapon " << ps->weapon << " state " << ps->weaponstate << " time "
                           << ps->weaponTime << " gs " << server.cvars().string("gamestate")
                           << " health " << ps->stats[STAT_HEALTH];
        for (int i = 0; i < 20; i++)
            ASSERT_TRUE(frame());
        // the regional counters of the wound; cleared for the next shot
        const int wound = hurt->holdable[2] + hurt->holdable[3] + hurt->holdable[4];
        if (hit)
            EXPECT_GT(wound, 0) << weapon;
        else
            EXPECT_EQ(wound, 0) << weapon;
        for (int r = 2; r <= 4; r++)
            hurt->holdable[r] = 0;
    }

    // the "tws1" pages the server sent the player for that request, in order
    std::string statisticsPages(int request)
    {
        std::string pages;
        const std::string start = "tws1 " + std::to_string(request) + " ";
        for (const std::string& c : server.client(shooter).serverCommands)
            if (c.rfind(start, 0) == 0)
                pages += c + "\n";
        return pages;
    }
    // the client's "wstats" requests for that player
    int requests(int player)
    {
        int n = 0;
        const std::string start = "wstats " + std::to_string(player) + " vkr1 ";
        for (const std::string& c : client.clientCommands())
            n += c.rfind(start, 0) == 0;
        return n;
    }
    // holds the statistics key for 3 s: the client asks again every 2 s until it has its answer
    void holdStatisticsKey()
    {
        EXPECT_TRUE(client.consoleCommand("+wstats"));
        for (int i = 0; i < 190; i++)
            ASSERT_TRUE(frame());
        EXPECT_TRUE(client.consoleCommand("-wstats"));
    }
    // the request number of the client's last "wstats" command for that player, -1 for none
    int lastRequest(int player)
    {
        int found = -1;
        const std::string start = "wstats " + std::to_string(player) + " vkr1 ";
        for (const std::string& c : client.clientCommands())
            if (c.rfind(start, 0) == 0)
                found = std::atoi(c.c_str() + start.size());
        return found;
    }

    std::string home;
    HostServer server;
    HostClientGame client;
    HostLoopback loop{server, client};
    int shooter = -1, mate = -1, target = -1;
    int lastTime[MAX_CLIENTS] = {};
};

TEST_F(StatsLoopbackTest, ThePlayerReadsHisWeaponsUnderTheGearsNamesInLifeAndHisMatesInLimbo)
{
    // AK-47 (43): hit, miss, miss: 1 hit in 3 shots, 33.3 %; Glock (39): hit, miss: 50.0 %
    ASSERT_NO_FATAL_FAILURE(shoot(VKR_WP_TH8, true));
    ASSERT_NO_FATAL_FAILURE(shoot(VKR_WP_TH8, false));
    ASSERT_NO_FATAL_FAILURE(shoot(VKR_WP_TH8, false));
    ASSERT_NO_FATAL_FAILURE(shoot(VKR_WP_SH2, true));
    ASSERT_NO_FATAL_FAILURE(shoot(VKR_WP_SH2, false));

    // "weaponstats" of the mate: the server's text, printed by the client under the gear's names
    const size_t printed = client.consoleText().size();
    server.clientCommand(shooter, "weaponstats " + std::to_string(mate));
    for (int i = 0; i < 20; i++)
        ASSERT_TRUE(frame());
    const std::string text = withoutColours(client.consoleText().substr(printed));
    EXPECT_NE(text.find("Glock 17 :  50.0    1/2        0      0         0\n"), std::string::npos)
        << text;
    EXPECT_NE(text.find("AK-47    :  33.3    1/3        0      0         0\n"), std::string::npos)
        << text;
    EXPECT_EQ(text.find("Garand"), std::string::npos) << text;
    EXPECT_EQ(text.find("Colt"), std::string::npos) << text;

    // the statistics key while alive: one request for his own (he fired nothing), answered
    // with one page without rows, so the client does not ask again
    ASSERT_NO_FATAL_FAILURE(holdStatisticsKey());
    EXPECT_EQ(requests(shooter), 1);
    const int own = lastRequest(shooter);
    EXPECT_EQ(statisticsPages(own).rfind(
                  "tws1 " + std::to_string(own) + " " + std::to_string(shooter) + " 0 0 ", 0),
              0u)
        << statisticsPages(own);

    // dead, in limbo following his mate: the key asks for the mate, and the server answers
    server.clientCommand(shooter, "kill");
    bool limbo = false;
    for (int i = 0; i < 300 && !limbo; i++)
    {
        ASSERT_TRUE(frame());
        limbo = (server.playerState(shooter)->pm_flags & 0x4000) != 0;
    }
    ASSERT_TRUE(limbo);
    for (int i = 0; i < 10; i++) // the view follows the mate
        ASSERT_TRUE(frame());
    ASSERT_NO_FATAL_FAILURE(holdStatisticsKey());
    EXPECT_EQ(requests(mate), 1);
    // by weapon number: weapon, shots, hits, kills, deaths, head shots; the figures of "ws"
    const std::string matePages = statisticsPages(lastRequest(mate));
    EXPECT_NE(matePages.find(" 39 2 1 0 0 0 43 3 1 0 0 0\n"), std::string::npos) << matePages;
}

} // namespace
} // namespace clienttest
