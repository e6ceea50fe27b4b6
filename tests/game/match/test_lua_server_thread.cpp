// Lua modules run on the server's thread, each callback under its own limits: level changes
// and round restarts drop nobody, a config reaches the host whole, every veto is asked beside
// slow honest modules, a client's commands past a few a frame are refused, a level's edge has
// one time however many modules there are, and a FIFO in luadata/ is refused instead of waited
// on.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sqlite3.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include "match_host_fixture.h"
#include "vkr_lua.h"

namespace
{
// a database an outside tool (a backup, say) holds locked
class OutsideLock
{
  public:
    explicit OutsideLock(const std::string& path)
    {
        // the module may be writing to it a moment ago
        if (sqlite3_open(path.c_str(), &db) == SQLITE_OK && sqlite3_busy_timeout(db, 10000) == 0)
            held = sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    ~OutsideLock()
    {
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    bool held = false;

  private:
    sqlite3* db = nullptr;
};

// the number written right after the first occurrence of the label, -1 without one
int Counted(const std::string& text, const std::string& label)
{
    size_t at = text.find(label);
    return at == std::string::npos ? -1 : atoi(text.c_str() + at + label.size());
}

size_t Occurrences(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        n++;
    return n;
}

class LuaServerThread : public MatchHostTest
{
  public:
    // a lock a case holds on a module's database
    std::unique_ptr<OutsideLock> lock;
    using MatchHostTest::console;
    using MatchHostTest::frames;
    using MatchHostTest::output;
    using MatchHostTest::printedSince;
    using MatchHostTest::server;

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(MatchHostTest::SetUp());
        ASSERT_EQ(std::system(("mkdir -p '" + home + "/mod/luadata'").c_str()), 0);
        server.setRoots(KVR_DATA_DIR, home, home + "/mod");
    }
    void modules(std::initializer_list<const char*> names, const std::string& list)
    {
        for (const char* name : names)
        {
            std::ifstream in(std::string(LUA_FIXTURE_DIR) + "/" + name, std::ios::binary);
            ASSERT_TRUE(in.good()) << name;
            std::ofstream(home + "/" + name, std::ios::binary) << in.rdbuf();
        }
        server.cvars().set("lua_modules", list, HOST_SET_CONSOLE);
    }
    // a player who connects and enters a team; -1 and the refusal when refused
    int connect(const std::string& name, std::string& refusal)
    {
        int n = server.connectClient("\\name\\" + name, false, refusal);
        if (n < 0)
            return n;
        server.beginClient(n);
        server.clientCommand(n, "team r 0 0 0 0 0");
        return n;
    }
    std::string luaData() const { return home + "/mod/luadata/"; }
    // the players still in the game
    int inGame() const
    {
        int n = 0;
        for (int i = 0; i < MAX_CLIENTS; i++)
            n += server.client(i).state != HOST_CLIENT_FREE ? 1 : 0;
        return n;
    }
};

// a map change and ten round restarts of game type 5 (the restart its round end runs) with
// sixteen players, beside a module doing about ten milliseconds of work a connection, a
// connection log in SQLite (once held locked by a backup) and a chat filter: every player
// connects again each time, and a lua_restart reports every one of them to the modules
TEST_F(LuaServerThread, LevelChangesAndRoundRestartsDropNobody)
{
    modules({"slow.lua", "connlog.lua", "mute.lua"}, "slow.lua connlog.lua mute.lua");
    defaultDeadline();
    server.cvars().set("g_gametype", "5", HOST_SET_CONSOLE);
    start();
    const int players = 16;
    std::string refusal;
    for (int i = 0; i < players; i++)
        ASSERT_EQ(connect("P" + std::to_string(i), refusal), i) << refusal;
    frames(2);
    size_t at = output.size();
    console("map kv_admin");
    frames(2);
    EXPECT_EQ(inGame(), players) << printedSince(at);
    for (int round = 0; round < 10; round++)
    {
        console("map_restart 0");
        frames(2);
        EXPECT_EQ(inGame(), players) << "round " << round << printedSince(at);
    }
    // and while a backup holds the connection log's database
    {
        OutsideLock lock(luaData() + "connlog.dat");
        ASSERT_TRUE(lock.held);
        console("map_restart 0");
        frames(2);
        EXPECT_EQ(inGame(), players) << printedSince(at);
    }
    console("lua_restart");
    frames(1);
    console("slow_count");
    std::string out = printedSince(at);
    EXPECT_FALSE(contains(out, "refused after the level change")) << out;
    EXPECT_FALSE(contains(out, "module disabled")) << out;
    EXPECT_TRUE(contains(out, "slow asked restore=16\n")) << out;
}

// one hostile module beside an honest one, with twenty players, one of them sending chat lines at
// the cap: the hostile module is stopped or refused, the honest one is never disabled and sees
// every chat line, and the level goes on
struct HostileCase
{
    const char* name;
    const char* hostile;
    // what the hostile module does once the players are in
    std::function<void(class LuaServerThread&)> act;
    const char* disabledFor; // the hostile module's disable message, or null when it stays active
    std::function<void(class LuaServerThread&, const std::string&)> check;
};

TEST_F(LuaServerThread, HostileModulesBesideAnHonestOneWithTwentyPlayers)
{
    const int players = 20;
    const HostileCase cases[] = {
        {"commands it queued and answers itself", "queue_self.lua",
         [](LuaServerThread& t)
         {
             t.console("qs_go");
             t.server.executeBuffer();
         },
         "callbacks ran past their time of 400 ms in one server frame", nullptr},
        {"a locked database in every callback", "lock_every.lua",
         [](LuaServerThread& t)
         {
             t.lock = std::make_unique<OutsideLock>(t.luaData() + "lockevery.dat");
             ASSERT_TRUE(t.lock->held);
         },
         nullptr,
         [](LuaServerThread& t, const std::string&)
         {
             size_t at = t.output.size();
             t.console("lock_count");
             EXPECT_GT(Counted(t.printedSince(at), "lock_every locked="), 160);
             t.lock.reset();
         }},
        {"a loop of calls that raise callbacks in the other modules", "nested_loop.lua",
         [](LuaServerThread& t) { t.console("nest_go"); }, "ran past its CPU time",
         [](LuaServerThread&, const std::string& out)
         {
             // each of the honest module's calls is its own, but the loop that raised them ran
             // within one callback's time
             EXPECT_LT(Counted(out, "userinfo="), 20000) << out;
         }},
        {"a sound board past the sound table", "soundboard.lua",
         [](LuaServerThread& t) { t.console("play_all"); },
         "G_AdminSound: the server's 255 sounds are all registered", nullptr},
        {"a team shuffle at every level start", "shuffler.lua",
         [](LuaServerThread& t)
         {
             t.console("map_restart 0");
             t.frames(2);
         },
         nullptr,
         [](LuaServerThread&, const std::string& out)
         {
             EXPECT_TRUE(contains(out, "shuffler sent: false ")) << out;
             EXPECT_TRUE(contains(out, "once a level")) << out;
         }},
    };
    defaultDeadline();
    for (const HostileCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        modules({c.hostile, "table_honest.lua"}, std::string(c.hostile) + " table_honest.lua");
        start();
        std::string refusal;
        for (int i = 0; i < players; i++)
            ASSERT_EQ(connect("P" + std::to_string(i), refusal), i) << refusal;
        frames(2);
        size_t at = output.size();
        c.act(*this);
        frames(1);
        // the chat spammer at the cap: eight lines in one frame
        size_t seen = mark(0);
        for (int i = 0; i < LUA_CLIENT_FRAME_COMMANDS; i++)
            server.clientCommand(0, "say spam " + std::to_string(i));
        frames(1);
        console("honest_count");
        std::string out = printedSince(at);
        EXPECT_TRUE(server.levelError().empty()) << server.levelError();
        EXPECT_EQ(inGame(), players) << out.substr(0, 3000);
        for (int i = 0; i < players; i++)
            server.disconnectClient(i);
        EXPECT_FALSE(contains(received(0, seen), "refused")) << received(0, seen);
        EXPECT_EQ(Counted(out, "honest saw chat="), LUA_CLIENT_FRAME_COMMANDS * players)
            << out.substr(0, 3000);
        EXPECT_FALSE(contains(out, "[table_honest.lua]")) << out.substr(0, 3000);
        std::string hostileLine = "Lua [" + std::string(c.hostile) + "]";
        if (c.disabledFor)
        {
            EXPECT_TRUE(contains(out, hostileLine)) << out.substr(0, 3000);
            EXPECT_TRUE(contains(out, c.disabledFor)) << out.substr(0, 3000);
        }
        else
            EXPECT_FALSE(contains(out, hostileLine)) << out.substr(0, 3000);
        if (c.check)
            c.check(*this, out);
    }
}

// a level error inside a module's call ends the level, and only the level: the Lua host calls
// the module beside it at the shutdown, and in the next levels chat lines and damage reach the
// modules again (a level error each time, four times over)
TEST_F(LuaServerThread, ALevelErrorInsideAModulesCallLeavesTheLuaHostWhole)
{
    modules({"level_error.lua", "table_honest.lua"}, "level_error.lua table_honest.lua");
    for (int round = 0; round < 4; round++)
    {
        SCOPED_TRACE(round);
        start();
        ASSERT_EQ(join("Admin", "r"), 0);
        ASSERT_EQ(join("Victim", "b"), 1);
        frames(3);
        server.cvars().set("gamestate", "0", HOST_SET_MODULE);
        frames(2);
        ASSERT_GT(entity(1)->health, 0);
        size_t at = output.size();
        console("fill_gib");
        std::string out = printedSince(at);
        EXPECT_TRUE(contains(out, "level_error filled ")) << out;
        EXPECT_FALSE(contains(out, "level_error survived")) << out;
        EXPECT_FALSE(server.levelError().empty());
        EXPECT_EQ(inGame(), 0);
    }
    start();
    ASSERT_EQ(join("Talker", "r"), 0);
    ASSERT_EQ(join("Listener", "b"), 1);
    frames(2);
    size_t seen = mark(1);
    size_t at = output.size();
    server.clientCommand(0, "say still here");
    console("honest_count");
    EXPECT_TRUE(contains(received(1, seen), "still here")) << received(1, seen);
    EXPECT_EQ(Counted(printedSince(at), "honest saw chat="), 2) << printedSince(at);
}

// modules are told of a connection, a disconnection and a spawn when it happens: bots added by
// the console are not reported gone, a late joiner waiting dead in limbo is not reported spawned,
// and a player dropped with a ban stays out for its length while one dropped without comes back
TEST_F(LuaServerThread, ModulesAreToldOnlyWhatHappens)
{
    modules({"roster.lua"}, "roster.lua");
    server.cvars().set("dedicated", "0", HOST_SET_HOST);
    server.cvars().set("bot_enable", "1", HOST_SET_CONSOLE);
    start();
    ASSERT_EQ(join("Alpha", "r", "198.51.100.1"), 0);
    ASSERT_EQ(join("Bravo", "b", "198.51.100.2"), 1);
    console("addbot 3 r");
    console("addbot 3 b");
    frames(2);
    size_t at = output.size();
    // a spawn as a spectator at his entry, one in his team
    console("roster 0");
    EXPECT_TRUE(contains(printedSince(at), "roster present=4 gone=0 spawns=2\n"))
        << printedSince(at);
    EXPECT_EQ(entity(0)->health, 150);
    // a second and more after the level's start: the joiner waits dead for the next wave
    frames(40);
    const int late = join("Late", "r", "198.51.100.3");
    ASSERT_EQ(late, 2);
    at = output.size();
    // his spawn as a spectator at his entry only
    console("roster 2");
    EXPECT_TRUE(contains(printedSince(at), "roster present=5 gone=0 spawns=1\n"))
        << printedSince(at);
    EXPECT_LE(entity(late)->health, 0);
    console("ban 2 600");
    console("ban 1 0");
    frames(1);
    std::string refusal;
    EXPECT_LT(server.connectClient("\\name\\Late", false, refusal, "198.51.100.3"), 0);
    EXPECT_TRUE(contains(refusal, "banned")) << refusal;
    EXPECT_GE(server.connectClient("\\name\\Bravo", false, refusal, "198.51.100.2"), 0) << refusal;
}

// a bot that may not come back after a level change is refused before the modules are asked:
// they are told of no connection that does not happen
TEST_F(LuaServerThread, ABotRefusedAtALevelChangeIsNotReportedConnected)
{
    modules({"roster.lua"}, "roster.lua");
    start();
    ASSERT_EQ(join("Alpha", "r", "198.51.100.1"), 0);
    std::string refusal;
    const int once = server.connectClient("\\name\\Once\\respawn\\NO", true, refusal);
    ASSERT_GE(once, 0) << refusal;
    server.beginClient(once);
    frames(2);
    size_t at = output.size();
    console("map_restart 0");
    frames(2);
    console("roster 0");
    const std::string out = printedSince(at);
    EXPECT_TRUE(contains(out, "BotConnectFailed (no respawn)")) << out;
    EXPECT_TRUE(contains(out, "roster present=1 gone=0")) << out;
}

// a server.cfg of ten timelimit lines beside modules that answer console commands slowly:
// every line reaches the host, which sets the cvar to the last value
TEST_F(LuaServerThread, AConfigOfTenLinesReachesTheHostWhole)
{
    modules({"slow.lua", "connlog.lua", "mute.lua"}, "slow.lua connlog.lua mute.lua");
    defaultDeadline();
    start();
    frames(1);
    std::ofstream config(home + "/limits.cfg");
    for (int i = 101; i <= 110; i++)
        config << "timelimit " << i << "\n";
    config.close();
    size_t at = output.size();
    console("exec limits.cfg");
    server.executeBuffer();
    frames(1);
    std::string out = printedSince(at);
    EXPECT_EQ(server.cvars().string("timelimit"), "110") << out;
    EXPECT_FALSE(contains(out, "Unknown command")) << out;
    console("slow_count");
    EXPECT_TRUE(contains(printedSince(at), "console=10")) << printedSince(at);
}

// every veto is asked in one busy frame beside a slow honest module and an honest audit module
// waiting on its locked database: the banned player is refused by the ban, the taken command
// never reaches the server, the muted player's lines reach nobody, and the shielded player
// alone survives an administrator's slaying
TEST_F(LuaServerThread, EveryVetoIsAskedBesideSlowHonestModules)
{
    modules({"slow.lua", "audit.lua", "admin.lua", "vetoer.lua"},
            "slow.lua audit.lua admin.lua vetoer.lua");
    defaultDeadline();
    start();
    std::string refusal;
    const char* names[] = {"Admin", "Muted", "Shielded", "Pacifist", "Shooter", "Victim"};
    for (int i = 0; i < 6; i++)
        ASSERT_EQ(join(names[i], i % 2 ? "b" : "r"), i);
    frames(3);
    server.cvars().set("gamestate", "0", HOST_SET_MODULE);
    frames(40);
    OutsideLock lock(luaData() + "audit.dat");
    ASSERT_TRUE(lock.held);
    size_t seen[6];
    for (int i = 0; i < 6; i++)
        seen[i] = mark(i);
    size_t at = output.size();
    for (int attempt = 0; attempt < 3; attempt++)
    {
        std::string why;
        EXPECT_LT(server.connectClient("\\name\\Banned", false, why), 0);
        EXPECT_EQ(why, "You are banned from this server");
    }
    server.clientCommand(0, "secret");
    for (int i = 0; i < 3; i++)
        server.clientCommand(1, "say secret line " + std::to_string(i));
    server.clientCommand(0, "say hello there");
    // two players hold the trigger for a few frames, after a few frames of holding it not
    auto think = [&](int n, int buttons)
    {
        usercmd_t cmd = {};
        cmd.serverTime = server.levelTime();
        cmd.buttons = (byte)buttons;
        cmd.weapon = (byte)server.playerState(n)->weapon;
        server.clientThink(n, cmd);
    };
    auto rounds = [&](int n)
    {
        const playerState_t* ps = server.playerState(n);
        return ps->ammo[BG_FindAmmoForWeapon(ps->weapon)] +
               ps->ammoclip[BG_FindClipForWeapon(ps->weapon)];
    };
    // until both have spawned with their weapons
    for (int f = 0; f < 600 && (rounds(3) <= 0 || rounds(4) <= 0); f++)
    {
        think(3, 0);
        think(4, 0);
        frames(1);
    }
    for (int f = 0; f < 5; f++)
    {
        think(3, 0);
        think(4, 0);
        frames(1);
    }
    ASSERT_GT(rounds(3), 0);
    const int pacifistRounds = rounds(3), shooterRounds = rounds(4);
    for (int f = 0; f < 10; f++)
    {
        think(3, BUTTON_ATTACK);
        think(4, BUTTON_ATTACK);
        frames(1);
    }
    EXPECT_LT(rounds(3), pacifistRounds);
    EXPECT_LT(rounds(4), shooterRounds);
    console("slay_all");
    console("vetoer_count");
    console("slow_count");
    std::string out = printedSince(at);
    EXPECT_TRUE(contains(received(0, seen[0]), "vetoer took secret")) << received(0, seen[0]);
    EXPECT_FALSE(contains(received(0, seen[0]), "unknown cmd")) << received(0, seen[0]);
    for (int n = 0; n < 6; n++)
    {
        EXPECT_FALSE(contains(received(n, seen[n]), "secret line")) << n << received(n, seen[n]);
        EXPECT_TRUE(contains(received(n, seen[n]), "hello there")) << n << received(n, seen[n]);
    }
    EXPECT_GT(entity(2)->health, 0);
    for (int n : {1, 3, 4, 5})
        EXPECT_LE(entity(n)->health, 0) << n;
    EXPECT_TRUE(contains(out, "admin slew 5\n")) << out;
    // each slaying was asked about, the shielded player's refused; each shot of both was asked
    // about by both modules (the pacifist's refused)
    EXPECT_TRUE(contains(out, "vetoer asked damage=5 ")) << out;
    const int shots = Counted(out, "vetoer asked damage=5 fire=");
    EXPECT_GE(shots, 2) << out;
    const size_t slowLine = out.find("slow asked ");
    ASSERT_NE(slowLine, std::string::npos) << out;
    EXPECT_EQ(Counted(out.substr(slowLine), " fire="), shots) << out;
    EXPECT_FALSE(contains(out, "module disabled")) << out;
    EXPECT_FALSE(contains(out, "busy")) << out;
}

// a client sending more than eight commands in one frame: the ninth on are refused with a line
// to him alone and never run later; the next frame he is answered again
TEST_F(LuaServerThread, CommandsPastEightAFrameAreRefusedNotHeld)
{
    modules({"ranking.lua"}, "ranking.lua");
    start();
    std::string refusal;
    const int flooder = connect("Flooder", refusal);
    const int other = connect("Other", refusal);
    ASSERT_EQ(other, 1) << refusal;
    frames(2);
    size_t seen = mark(flooder), seenOther = mark(other);
    size_t at = output.size();
    for (int i = 0; i < 12; i++)
        server.clientCommand(flooder, "!top");
    std::string got = received(flooder, seen);
    EXPECT_EQ(Occurrences(got, "top 20000100000"), 8u) << got;
    EXPECT_EQ(Occurrences(got, "Lua: !top refused: more than 8 commands in one server frame; "
                               "send it again"),
              4u)
        << got;
    frames(5);
    EXPECT_EQ(Occurrences(received(flooder, seen), "top 20000100000"), 8u);
    EXPECT_EQ(received(other, seenOther).find("refused"), std::string::npos);
    EXPECT_FALSE(contains(printedSince(at), "module disabled")) << printedSince(at);
    seen = mark(flooder);
    server.clientCommand(flooder, "!top");
    EXPECT_TRUE(contains(received(flooder, seen), "top 20000100000")) << received(flooder, seen);
}

// a module that queues commands for itself every frame, each waiting on its locked database,
// gets "database is locked" within its callback's time: its neighbour runs every frame, and
// neither is disabled
TEST_F(LuaServerThread, AHogNeverStarvesItsNeighbour)
{
    modules({"hog.lua", "neighbour.lua"}, "hog.lua neighbour.lua");
    defaultDeadline();
    start();
    frames(1);
    OutsideLock lock(luaData() + "hog.dat");
    ASSERT_TRUE(lock.held);
    server.executeBuffer();
    frames(1);
    size_t at = output.size();
    const int played = 4;
    for (int i = 0; i < played; i++)
    {
        server.executeBuffer();
        frames(1);
    }
    std::string out = printedSince(at);
    EXPECT_EQ(Occurrences(out, "neighbour frame\n"), (size_t)played) << out.substr(0, 3000);
    EXPECT_FALSE(contains(out, "module disabled")) << out.substr(0, 3000);
}

// sixteen modules with databases, loaded again: each of them ends and starts within its part of
// the level edge's one time (the fixture's long callback time makes the parts far longer than
// the work), none is refused for want of time
TEST_F(LuaServerThread, SixteenModulesAreEachAskedAtALevelEdge)
{
    std::string list;
    for (int i = 0; i < LUA_NUM_VM; i++)
        list += "edge.lua ";
    modules({"edge.lua"}, list);
    start();
    size_t at = output.size();
    console("lua_restart");
    frames(1);
    std::string out = printedSince(at);
    EXPECT_EQ(Occurrences(out, "edge shutdown: 1"), (size_t)LUA_NUM_VM) << out;
    EXPECT_EQ(Occurrences(out, "edge init: 1"), (size_t)LUA_NUM_VM) << out;
    EXPECT_EQ(Occurrences(out, "Lua: loaded edge.lua (edge)\n"), (size_t)LUA_NUM_VM) << out;
    EXPECT_FALSE(contains(out, "module disabled")) << out;
}

// the level edge's accounting on a clock the test keeps: however many modules, and however long
// each step takes of what it is given, the steps together stay within the one time, and each
// module's step gets an even part at least
TEST(LuaLevelEdge, StepsShareOneTimeWhateverTheirNumber)
{
    const long long total = 1500LL * 1000000;
    const long long stepMax = total;
    for (int modules : {1, 2, 15, 16})
        for (double use : {0.0, 0.5, 1.0, 1.5})
        {
            vkrLuaEdge edge = {};
            const int steps = 2 * modules; // each module's end and its start
            VKR_LuaEdgeOpen(&edge, total, steps);
            long long clock = 0;
            for (int s = 0; s < steps; s++)
            {
                long long window = VKR_LuaEdgeStep(&edge, stepMax);
                EXPECT_GE(window, total / steps) << modules << " " << use << " " << s;
                // a step ends at its window at the latest: it is stopped there
                long long took = (long long)(window * use);
                took = took > window ? window : took;
                clock += took;
                VKR_LuaEdgeCharge(&edge, took);
                EXPECT_LE(clock, total);
            }
            EXPECT_LE(total - VKR_LuaEdgeLeftNs(&edge), total);
        }
}

// opens FIFOs a module finds in luadata/: a test helper lets a blocked open go on, so a server
// that would wait does not hang the test
class FifoRelease
{
  public:
    explicit FifoRelease(std::vector<std::string> paths) : paths_(std::move(paths))
    {
        thread_ = std::thread(
            [this]
            {
                for (int i = 0; i < 600 && !stop_; i++)
                {
                    usleep(50 * 1000);
                    if (i < 40)
                        continue;
                    for (const std::string& p : paths_)
                    {
                        int fd = open(p.c_str(), O_RDWR | O_NONBLOCK);
                        if (fd >= 0)
                            close(fd);
                    }
                }
            });
    }
    ~FifoRelease()
    {
        stop_ = true;
        thread_.join();
    }

  private:
    std::vector<std::string> paths_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

TEST_F(LuaServerThread, AFifoInLuadataIsRefusedNotWaitedOn)
{
    signal(SIGPIPE, SIG_IGN);
    modules({"pipe.lua"}, "pipe.lua");
    start();
    ASSERT_EQ(mkfifo((luaData() + "pipe.txt").c_str(), 0600), 0);
    ASSERT_EQ(mkfifo((luaData() + "pipew.txt").c_str(), 0600), 0);
    FifoRelease release({luaData() + "pipe.txt", luaData() + "pipew.txt"});
    size_t at = output.size();
    console("pipe_read");
    console("pipe_write");
    std::string out = printedSince(at);
    EXPECT_TRUE(contains(out, "pipe read: false ")) << out;
    EXPECT_TRUE(contains(out, "luadata/pipe.txt is not a regular file")) << out;
    EXPECT_TRUE(contains(out, "pipe write: false ")) << out;
    ASSERT_TRUE(contains(out, "luadata/pipew.txt is not a regular file")) << out;
    ASSERT_EQ(mkfifo((luaData() + "pipe.dat").c_str(), 0600), 0);
    console("pipe_db");
    out = printedSince(at);
    EXPECT_TRUE(contains(out, "pipe db: false ")) << out;
    EXPECT_TRUE(contains(out, "LuaSQL: not a regular file")) << out;
    EXPECT_FALSE(contains(out, "module disabled")) << out;
}

// luadata/ holds at most so many files: a module makes one more up to there, no more
TEST_F(LuaServerThread, LuadataHasAFileCountQuota)
{
    modules({"pipe.lua"}, "pipe.lua");
    start();
    for (int i = 0; i < LUA_DATA_FILES - 1; i++)
        std::ofstream(luaData() + "old" + std::to_string(i) + ".txt") << "x";
    size_t at = output.size();
    console("pipe_many");
    std::string out = printedSince(at);
    EXPECT_TRUE(contains(out, "pipe new1: true ")) << out;
    EXPECT_FALSE(contains(out, "pipe new1: true 0")) << out;
    EXPECT_TRUE(contains(out, "pipe new2: false ")) << out;
    EXPECT_TRUE(contains(out, "luadata/ holds 1024 files, the most the modules may make")) << out;
    EXPECT_FALSE(std::ifstream(luaData() + "new2.txt").good());
}

// a stop found inside a library function names the module's line that called it
TEST_F(LuaServerThread, ACpuTimeStopNamesTheModulesFileAndLine)
{
    modules({"spin_c.lua"}, "spin_c.lua");
    start();
    console("fill");
    server.cvars().set("lua_callbackMsec", "5", HOST_SET_CONSOLE);
    size_t at = output.size();
    console("sort");
    std::string out = printedSince(at);
    EXPECT_TRUE(contains(out, "Lua [spin_c.lua] nd_ConsoleCommand: [string \"spin_c.lua\"]:1"))
        << out;
    EXPECT_TRUE(contains(out, "; module disabled\n")) << out;
}
} // namespace
