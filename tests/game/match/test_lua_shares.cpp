// The modules' shares of the server's wait, with honest modules as operators run them: what a
// client floods never lets a vetoed event through or disables a module, a module that waits
// every frame does not starve its neighbours, a level's edge has one wait however many modules
// there are, and a FIFO in luadata/ is refused instead of waited on.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sqlite3.h>

#include <atomic>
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

size_t Occurrences(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        n++;
    return n;
}

class LuaShares : public MatchHostTest
{
  protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(MatchHostTest::SetUp());
        ASSERT_EQ(std::system(("mkdir -p '" + home + "/mod/luadata'").c_str()), 0);
        server.setRoots(KVR_DATA_DIR, home, home + "/mod");
    }
    void TearDown() override
    {
        endAbandonedLuaThreads();
        MatchHostTest::TearDown();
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
};

// with the audit module waiting on its locked database for every command, one client's flood
// in the same frame lets neither a banned player in nor a muted player's line out; held lines
// of others arrive in later frames, and the flood's overflow is told to the flooder only
TEST_F(LuaShares, AClientsFloodNeverLetsAVetoedEventThrough)
{
    modules({"audit.lua", "ban.lua", "mute.lua"}, "audit.lua ban.lua mute.lua");
    defaultDeadline();
    start();
    std::string refusal;
    const int flooder = connect("Flooder", refusal);
    const int muted = connect("Muted", refusal);
    const int listener = connect("Listener", refusal);
    ASSERT_EQ(listener, 2) << refusal;
    frames(3);
    OutsideLock lock(luaData() + "audit.dat");
    ASSERT_TRUE(lock.held);
    frames(1);
    size_t seen[3] = {mark(0), mark(1), mark(2)};
    size_t at = output.size();
    for (int i = 0; i < 20; i++)
        server.clientCommand(flooder, "score");
    for (int i = 0; i < 8; i++)
        server.clientCommand(muted, "say secret " + std::to_string(i));
    server.clientCommand(listener, "say hello there");
    // the banned player is refused whenever he tries, by the ban or as busy, and never gets in
    bool bannedAnswer = false;
    for (int attempt = 0; attempt < 30; attempt++)
    {
        std::string why;
        int n = server.connectClient("\\name\\Banned", false, why);
        ASSERT_LT(n, 0) << "attempt " << attempt;
        EXPECT_TRUE(why == "You are banned from this server" || why == "server busy, try again")
            << why;
        bannedAnswer |= why == "You are banned from this server";
        frames(1);
    }
    EXPECT_TRUE(bannedAnswer);
    for (int n = 0; n < 3; n++)
        EXPECT_FALSE(contains(received(n, seen[n]), "secret")) << n << received(n, seen[n]);
    // held while the listener's share was spent, sent in a later frame
    EXPECT_TRUE(contains(received(listener, seen[2]), "hello there")) << received(2, seen[2]);
    EXPECT_TRUE(contains(received(flooder, seen[0]),
                         "Lua: score dropped: too many commands wait for the modules"))
        << received(0, seen[0]);
    EXPECT_FALSE(contains(received(muted, seen[1]), "dropped")) << received(1, seen[1]);
    EXPECT_FALSE(contains(received(listener, seen[2]), "dropped")) << received(2, seen[2]);
    EXPECT_FALSE(contains(printedSince(at), "module disabled")) << printedSince(at);
}

// a ranking query of fixed size sent many times in one frame: the commands wait for the next
// frames or are dropped with a line to their sender, and the module is never disabled; the
// callback's CPU time and wait stay far above one query's, its frame's below a few of them
TEST_F(LuaShares, AClientsFloodNeverDisablesAModule)
{
    modules({"ranking.lua", "watcher.lua"}, "ranking.lua watcher.lua");
    server.cvars().set("lua_callbackMsec", "2000", HOST_SET_CONSOLE);
    server.cvars().set("lua_frameMsec", "20", HOST_SET_CONSOLE);
    start();
    std::string refusal;
    const int flooder = connect("Flooder", refusal);
    const int other = connect("Other", refusal);
    ASSERT_EQ(other, 1) << refusal;
    frames(2);
    size_t seen = mark(flooder), seenOther = mark(other);
    size_t at = output.size();
    const int sent = 16;
    for (int i = 0; i < sent; i++)
        server.clientCommand(flooder, "!top");
    frames(sent + 5);
    std::string got = received(flooder, seen);
    size_t answered = Occurrences(got, "top 20000100000");
    size_t dropped = Occurrences(got, "Lua: !top dropped: too many commands wait for the modules");
    EXPECT_EQ(answered + dropped, (size_t)sent) << got;
    EXPECT_GE(answered, (size_t)LUA_CLIENT_QUEUE) << got;
    EXPECT_EQ(received(other, seenOther).find("dropped"), std::string::npos);
    EXPECT_FALSE(contains(printedSince(at), "module disabled")) << printedSince(at);
    // and it still answers
    seen = mark(flooder);
    server.clientCommand(flooder, "!top");
    frames(2);
    EXPECT_TRUE(contains(received(flooder, seen), "top 20000100000")) << received(flooder, seen);
}

// a module that queues commands for itself every frame, each waiting on its locked database,
// waits itself: its neighbour runs every frame, and neither is disabled
TEST_F(LuaShares, AHogNeverStarvesItsNeighbour)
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
    const int played = 20;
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
// the level edge's one wait (the fixture's long CPU time makes the parts far longer than the
// work), none is refused for want of time
TEST_F(LuaShares, SixteenModulesAreEachAskedAtALevelEdge)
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
// each step takes of what it is given, the steps together stay within the one wait, and each
// module's step gets an even part at least
TEST(LuaLevelEdge, StepsShareOneWaitWhateverTheirNumber)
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
                // a step ends at its window at the latest: the server stops waiting there
                long long took = (long long)(window * use);
                took = took > window ? window : took;
                clock += took;
                VKR_LuaEdgeCharge(&edge, took);
                EXPECT_LE(clock, total);
            }
            EXPECT_LE(total - VKR_LuaEdgeLeftNs(&edge), total);
        }
}

// the shares of a frame: what clients can spend, each and together, leaves the modules' own
TEST(LuaFrameShares, ClientsSpendTheirPartOnly)
{
    const long long wait = 300LL * 1000000;
    VKR_LuaNewClientFrame();
    EXPECT_EQ(VKR_LuaClientLeftNs(0, wait), wait / LUA_CLIENT_PART);
    VKR_LuaChargeClient(0, wait);
    EXPECT_LE(VKR_LuaClientLeftNs(0, wait), 0);
    // all clients together stop at their part
    for (int c = 1; c < MAX_CLIENTS; c++)
        VKR_LuaChargeClient(c, wait / LUA_CLIENT_PART / 2);
    EXPECT_LE(VKR_LuaClientLeftNs(MAX_CLIENTS - 1, wait), 0);
    // the modules' shares are what is left, evenly
    EXPECT_EQ(VKR_LuaModuleShareNs(wait, 3) * 3, wait - wait / LUA_CLIENTS_PART);
    VKR_LuaNewClientFrame();
    EXPECT_EQ(VKR_LuaClientLeftNs(5, wait), wait / LUA_CLIENT_PART);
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

TEST_F(LuaShares, AFifoInLuadataIsRefusedNotWaitedOn)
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
TEST_F(LuaShares, LuadataHasAFileCountQuota)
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
TEST_F(LuaShares, ACpuTimeStopNamesTheModulesFileAndLine)
{
    modules({"spin_c.lua"}, "spin_c.lua");
    start();
    console("fill");
    // the CPU time of a callback far below the wall time the server waits on it
    server.cvars().set("lua_callbackMsec", "5", HOST_SET_CONSOLE);
    server.cvars().set("lua_waitFactor", "20", HOST_SET_CONSOLE);
    size_t at = output.size();
    console("sort");
    std::string out = printedSince(at);
    EXPECT_TRUE(contains(out, "Lua [spin_c.lua] nd_ConsoleCommand: [string \"spin_c.lua\"]:1"))
        << out;
    EXPECT_TRUE(contains(out, "; module disabled\n")) << out;
}
} // namespace
