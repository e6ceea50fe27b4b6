// The stand-in server with modules loaded: the real server module runs a level, and a probe
// module exercises the call binding, clients, console, level changes and the error path.
#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "host_call.h"
#include "host_services.h"
#include "host_server.h"
#include "host_test_support.h"

namespace
{
// Shared helpers for the server tests. The server and the home folder come from the base fixture,
// and the tests judge most results from the server's console text, which keeps growing over a
// test, so earlier starts and commands stay visible to later searches.
class HostServerTest : public HostFolderTest
{
  protected:
    // Loads the probe module and starts the level with no clients in it. A failed ASSERT in a
    // helper leaves only the helper, so the calling test goes on after the failure is recorded.
    // Settings that must hold for the level's first start have to be made before this call.
    void startProbe()
    {
        ASSERT_TRUE(server.loadModule(PROBE_MODULE_FILE));
        ASSERT_TRUE(server.startMap("kv_depot")) << server.consoleText();
    }
    // Returns the slot, or a negative number when the module refuses the client; only an accepted
    // client is begun. The address written into the userinfo here is one the host is expected to
    // replace, which ClientsConnectCommandAndThink checks.
    int connect(const std::string& name)
    {
        std::string refusal;
        int n = server.connectClient("\\name\\" + name + "\\ip\\127.0.0.1", false, refusal);
        if (n >= 0)
            server.beginClient(n);
        return n;
    }
    // Searches everything printed so far, not just the output of the last command. A line printed
    // by an earlier step satisfies it too, so a check that a text is absent has to stand before
    // the step that prints it.
    bool consoleHas(const std::string& text) const
    {
        return server.consoleText().find(text) != std::string::npos;
    }
    // Counts over the whole console text, stepping one character past each match. Tests that start
    // several levels therefore compare with a running total rather than with 1 for each start.
    int countOf(const std::string& text) const
    {
        int n = 0;
        const std::string& all = server.consoleText();
        for (size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + 1))
            n++;
        return n;
    }
};

TEST_F(HostServerTest, TheRealServerModuleRunsALevel)
{
    ASSERT_TRUE(server.loadModule(HALVERN_FILE)) << server.consoleText();
    ASSERT_TRUE(server.startMap("kv_depot")) << server.consoleText();
    for (int i = 0; i < 100; i++)
        server.runFrame();
    EXPECT_TRUE(server.levelRunning());
    EXPECT_EQ(server.levelTime(), 100 * 50);
    // The level is shut down before the faults and the call log are read, so the calls the module
    // makes while shutting down are checked as well.
    server.shutdownLevel();
    EXPECT_FALSE(server.levelRunning());
    // The streamed message is evaluated only when the check fails, that is when the list holds at
    // least one fault, so front() is not called on an empty list.
    EXPECT_TRUE(server.faults().empty()) << server.faults().front();
    EXPECT_TRUE(server.levelError().empty()) << server.levelError();
    // every call the module made is one of the host's numbered calls, carried out cleanly
    for (const HostCallRecord& call : server.callLog())
    {
        // The lookup gives null for a number outside the call table, hence the ASSERT before info
        // is dereferenced. The name in the last message then tells which call failed.
        const gameSyscallInfo_t* info = G_SyscallInfo(call.number);
        ASSERT_NE(info, nullptr) << call.number;
        EXPECT_GE(info->argCount, 0) << info->name;
    }
}

// the clock of the host calls counts only while on, and never more than the time that passed
TEST_F(HostServerTest, CallTimingCountsHostTimeWithinTheTimeThatPassed)
{
    ASSERT_TRUE(server.loadModule(HALVERN_FILE)) << server.consoleText();
    ASSERT_TRUE(server.startMap("kv_depot")) << server.consoleText();
    for (int i = 0; i < 10; i++)
        server.runFrame();
    // Ten frames have already made host calls by now, so a zero here shows that nothing is counted
    // while timing is off, rather than that nothing happened.
    EXPECT_EQ(server.hostCallNanos(), 0);
    server.setCallTiming(true);
    // Read after timing is switched on and closed before it is switched off, so this span covers
    // the twenty frames and nothing of the level start.
    const auto before = std::chrono::steady_clock::now();
    for (int i = 0; i < 20; i++)
        server.runFrame();
    const long long passed = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                 std::chrono::steady_clock::now() - before)
                                 .count();
    server.setCallTiming(false);
    const long long host = server.hostCallNanos();
    EXPECT_GT(host, 0);
    // The bound leaves a twentieth of slack between the two measurements: 100 ms passed allows up
    // to 105 ms of host time. Time counted twice, for instance in nested calls, could push the sum
    // over it.
    EXPECT_LE(host, passed + passed / 20);
    // Switching off keeps the total readable. One more frame must leave it exactly as it was,
    // neither growing nor falling back to 0.
    server.runFrame();
    EXPECT_EQ(server.hostCallNanos(), host) << "nothing counted once off";
}

// Checks the state a level start leaves behind, then steps three frames. The number of frames run
// matters: the appended command needs the first, the probe's falling box the third.
TEST_F(HostServerTest, LevelStartLocatesLinksAndReadsTheEntityText)
{
    startProbe();
    EXPECT_EQ(server.callCount(G_LOCATE_GAME_DATA), 1);
    EXPECT_EQ(server.numGameEntities(), 128);
    entityShared_t* box = server.entityShared(100);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->linked, ktrue);
    EXPECT_EQ(box->linkcount, 1);
    // The linked bounds are wider than the box by one unit: the origin at 250, less 16 for the
    // box's lower half, less 1 of margin, gives 233.
    EXPECT_EQ(box->absmin[2], 250.0f - 16.0f - 1.0f);
    // Three byte-wide fields packed in one integer: 48 from bit 16 up, 16 in bits 8 to 15 and 16
    // in the lowest byte, 3149840 in all.
    EXPECT_EQ(server.entityState(100)->solid, (48 << 16) | (16 << 8) | 16);

    entityShared_t* door = server.entityShared(101);
    EXPECT_EQ(door->bmodel, ktrue);
    EXPECT_EQ(server.entityState(101)->modelindex, 1);
    EXPECT_EQ(door->maxs[2], 112.0f);
    EXPECT_TRUE(server.world().linked(101));

    // the probe counts the entity tokens into configuration string 20
    int braces = 0;
    // One opening brace stands for one entity, which holds as long as no key or value in the map's
    // entity text contains a brace itself.
    for (char c : server.map().entityText)
        braces += c == '{' ? 1 : 0;
    EXPECT_EQ(braces, server.map().numEntities);
    // rfind with position 0 can match only at the very start, so this tests for the prefix. The
    // next check skips its 7 characters to reach the number, which must exceed two per entity
    // because the keys and values are tokens besides the two braces.
    EXPECT_EQ(server.configstring(20).rfind("tokens ", 0), 0u);
    EXPECT_GT(std::atoi(server.configstring(20).c_str() + 7), 2 * braces);

    EXPECT_EQ(server.cvars().string("mapname"), "kv_depot");
    EXPECT_NE(server.configstring(0).find("\\mapname\\kv_depot"), std::string::npos);
    // ASSERT rather than EXPECT, since the next line indexes the first element. The command is
    // queued with the append mode, so its cvar is still empty now and is set only after the frame
    // below.
    ASSERT_EQ(server.queuedConsoleCommands().size(), 1u);
    EXPECT_EQ(server.queuedConsoleCommands()[0].when, EXEC_APPEND);
    EXPECT_EQ(server.cvars().string("probe_appended"), "");
    server.runFrame();
    EXPECT_EQ(server.cvars().string("probe_appended"), "1");
    // With the frame above these make three. The expected rest height is the roof at 176 plus the
    // box's lower half of 16 plus a gap of 0.125, so 192.125.
    server.runFrame();
    server.runFrame();
    // the probe's box, dropped from 250 at the third frame, rests on the warehouse roof
    EXPECT_TRUE(consoleHas("probe: box lands at 192.125 on entity 1022")) << server.consoleText();
}

// the info strings are built again once a frame passes after a change, and only then
TEST_F(HostServerTest, TheServerInfoStringFollowsCvarChanges)
{
    startProbe();
    server.runFrame();
    // The order matters, as each step starts from the cvars the one before left: plain set adds no
    // entry, sets adds it, and a later plain set keeps the flag and changes only the value.
    // Repeating the same value must not lose the entry.
    const struct
    {
        const char* command;
        const char* key;   // the cvar's entry
        const char* shown; // the entry after the next frame, or null for none
    } steps[] = {
        {"set probe_info one", "\\probe_info\\", nullptr}, // no serverinfo flag yet
        {"sets probe_info two", "\\probe_info\\", "\\probe_info\\two"},
        {"set probe_info three", "\\probe_info\\", "\\probe_info\\three"},
        {"set probe_info three", "\\probe_info\\", "\\probe_info\\three"},
        {"set probe_flag on", "\\probe_flag\\", nullptr},
        // only the flag changes
        {"sets probe_flag on", "\\probe_flag\\", "\\probe_flag\\on"},
        {"set sv_hostname probe", "\\sv_hostname\\", "\\sv_hostname\\probe"},
    };
    for (const auto& step : steps)
    {
        server.executeCommand(step.command);
        // The command alone does not rebuild the string; the frame does. Without this call the
        // checks below would read the string from before the change.
        server.runFrame();
        const std::string& info = server.configstring(0);
        EXPECT_EQ(info, server.serverInfo()) << step.command;
        // With an expected entry the whole key and value must be present. Otherwise the key itself
        // must be absent, whatever its value.
        if (step.shown)
            EXPECT_NE(info.find(step.shown), std::string::npos) << step.command << ": " << info;
        else
            EXPECT_EQ(info.find(step.key), std::string::npos) << step.command << ": " << info;
    }
}

TEST_F(HostServerTest, ClientsConnectCommandAndThink)
{
    startProbe();
    // Slots are handed out from 0 upwards, and the rest of the test relies on these two numbers
    // for configuration strings, commands and the drop.
    int a = connect("alpha");
    int b = connect("beta");
    ASSERT_EQ(a, 0);
    ASSERT_EQ(b, 1);
    // the host, not the client, says where a client comes from
    EXPECT_NE(server.configstring(689 + a).find("\\ip\\192.0.2.1"), std::string::npos);
    EXPECT_EQ(server.configstring(689 + a).find("127.0.0.1"), std::string::npos);

    std::string refusal;
    // The probe turns this name away. The reason comes back through refusal, and slot 2, the next
    // one in line, must be free again afterwards.
    EXPECT_EQ(server.connectClient("\\name\\bad", false, refusal), -1);
    EXPECT_EQ(refusal, "You are banned.");
    EXPECT_EQ(server.client(2).state, HOST_CLIENT_FREE);

    // The count the probe reports includes the command word, and a quoted part is one argument:
    // say, hello and the two quoted words make 3.
    server.clientCommand(a, "say hello \"two words\"");
    // This command is answered to its sender and also sent to everyone, so the first client ends
    // with two entries as well. The broadcast is recorded once, not once for each receiver.
    server.clientCommand(b, "all");
    ASSERT_EQ(server.client(a).serverCommands.size(), 2u);
    EXPECT_EQ(server.client(a).serverCommands[0], "print \"say with 3 words\"");
    EXPECT_EQ(server.client(a).serverCommands[1], "cp \"to everyone\"");
    ASSERT_EQ(server.client(b).serverCommands.size(), 2u);
    EXPECT_EQ(server.client(b).serverCommands[0], "print \"all with 1 words\"");
    EXPECT_EQ(server.broadcastCommands().size(), 1u);

    usercmd_t cmd = {};
    cmd.serverTime = 1234;
    // A negative move shows whether the sign survives the trip into the module: carried as an
    // unsigned byte, -100 would arrive as 156. The probe puts the value into the player's x
    // coordinate.
    cmd.forwardmove = -100;
    server.clientThink(b, cmd);
    EXPECT_EQ(server.playerState(b)->commandTime, 1234);
    EXPECT_EQ(server.playerState(b)->origin[0], -100.0f);

    // A later userinfo change goes through the same replacement as the connect: the address the
    // client claims is dropped and the host's own entry for the slot stands first.
    server.clientUserinfoChanged(b, "\\name\\beta2\\ip\\10.9.8.7");
    EXPECT_EQ(server.client(b).userinfo, "\\ip\\192.0.2.2\\name\\beta2");

    server.executeCommand("probe_drop 1");
    EXPECT_EQ(server.client(b).state, HOST_CLIENT_FREE);
    EXPECT_EQ(server.client(b).dropReason, "dropped by probe");
    // Slot 1 has just been vacated and slot 2 was never filled, so the answer of 19 shows that a
    // bot is not simply given the lowest free slot.
    server.executeCommand("probe_bot");
    EXPECT_TRUE(consoleHas("probe: bot slot 19"));
    EXPECT_TRUE(server.client(19).isBot);
    EXPECT_TRUE(server.faults().empty());
}

TEST_F(HostServerTest, ServerCommandLogStaysBoundedAndReadersNeitherSkipNorRepeat)
{
    startProbe();
    int a = connect("alpha");
    ASSERT_EQ(a, 0);
    // Builds the reply the probe sends for command number i. Each numbered command yields exactly
    // one reply, so position in the log and number in the text can be compared directly.
    auto sent = [](int i) { return "print \"c" + std::to_string(i) + " with 1 words\""; };

    for (int i = 0; i < 100; i++)
        server.clientCommand(a, "c" + std::to_string(i));
    // A hundred commands are still below the bound, so the reader must get all of them. This also
    // leaves its position at 100 for the overflow that follows.
    server.executeCommand("probe_drain 0");
    EXPECT_TRUE(consoleHas("probe: took 100, last " + sent(99) + "\n"));

    // far more than the log keeps: the front is trimmed, the count of trimmed commands kept
    for (int i = 100; i < 1000; i++)
        server.clientCommand(a, "c" + std::to_string(i));
    // A reference into the server's own record, not a copy: the checks after later commands see
    // the log as it is then.
    const HostClient& c = server.client(a);
    EXPECT_LE(c.serverCommands.size(), 256u);
    // The rule of the trimmed log: commands removed plus commands kept equals commands sent. The
    // removed count is thus the number of the oldest one kept; with 256 kept, 744 are gone and the
    // front is c744.
    EXPECT_EQ(c.serverCommandsTrimmed + c.serverCommands.size(), 1000u);
    EXPECT_EQ(c.serverCommands.front(), sent((int)c.serverCommandsTrimmed));
    EXPECT_EQ(c.serverCommands.back(), sent(999));

    // the reader lost what was trimmed unread, and takes the rest from the oldest kept on
    server.executeCommand("probe_drain 0");
    EXPECT_TRUE(consoleHas("probe: took " + std::to_string(c.serverCommands.size()) + ", last " +
                           sent(999) + "\n"))
        << server.consoleText();
    // One more command after a full drain must give exactly one. A reader position tied to the
    // place in the list rather than to the running number would skip or repeat here once the front
    // moves.
    server.clientCommand(a, "c1000");
    server.executeCommand("probe_drain 0");
    EXPECT_TRUE(consoleHas("probe: took 1, last " + sent(1000) + "\n"));
    EXPECT_TRUE(server.faults().empty());
}

TEST_F(HostServerTest, RestartsAndMapChangesKeepCvarsAndClients)
{
    startProbe();
    // The module raises this cvar at each start, so it counts level starts. It only works as a
    // counter because cvars outlive both a restart and a map change.
    EXPECT_EQ(server.cvars().integer("probe_starts"), 1);
    int a = connect("alpha");
    server.executeCommand("set g_kept 42");
    server.executeCommand("map_restart");
    EXPECT_TRUE(consoleHas("probe: shutdown for restart"));
    EXPECT_TRUE(consoleHas("probe: restart"));
    EXPECT_EQ(server.cvars().integer("probe_starts"), 2);
    EXPECT_EQ(server.client(a).state, HOST_CLIENT_ACTIVE);
    server.executeCommand("map kv_depot");
    EXPECT_EQ(server.cvars().integer("probe_starts"), 3);
    EXPECT_EQ(server.cvars().integer("g_kept"), 42);
    EXPECT_EQ(server.client(a).state, HOST_CLIENT_ACTIVE);
    // The argument is a delay in seconds. At 50 ms a frame the 20 frames below make up the one
    // second of waiting, and the 21st carries the restart out.
    server.executeCommand("map_restart 1");
    // Read after the command on purpose: a restart carried out at once would already be in this
    // number, and the rise by one expected at the 21st frame would then not come.
    int before = server.cvars().integer("probe_starts");
    for (int i = 0; i < 20; i++)
        server.runFrame();
    EXPECT_EQ(server.cvars().integer("probe_starts"), before) << "a delayed restart waits";
    server.runFrame();
    EXPECT_EQ(server.cvars().integer("probe_starts"), before + 1);
    server.disconnectClient(a);
    EXPECT_EQ(server.client(a).state, HOST_CLIENT_FREE);
    // Failure is found before the running level is given up: the message appears and the level
    // goes on. The name with a path in it is refused earlier still, as no map name at all.
    server.executeCommand("map no_such_map");
    EXPECT_TRUE(consoleHas("map: cannot find maps/no_such_map.map"));
    EXPECT_TRUE(server.levelRunning()) << "a missing map leaves the level running";
    server.executeCommand("map ../secret");
    EXPECT_TRUE(consoleHas("is not a map name"));
}

// A clock given on a command line starts at most where the clocks start afresh, and says so;
// anything but a whole number from 0 up is refused
TEST(HostClockStart, IsHeldToTheLimitWithALine)
{
    // One argument text and what is expected of it. The start value is compared only when the text
    // is taken.
    struct Case
    {
        const char* text;
        bool taken;
        int start;
        // Whether a line is to be given out. It is expected only when the value had to be lowered,
        // so the limit itself passes silently and one more does not.
        bool noted;
    };
    // The large values catch conversions that are too narrow: 4294967296 would become 0 in 32
    // bits, and the 23-digit number does not fit 64 bits either. Both must end at the limit.
    // Signs, leading blanks, trailing letters and an empty text are refused.
    const Case cases[] = {
        {"0", true, 0, false},
        {"1879045192", true, 1879045192, false},
        {"1879048192", true, kHostClockLimit, false},
        {"1879048193", true, kHostClockLimit, true},
        {"2147483647", true, kHostClockLimit, true},
        {"4294967296", true, kHostClockLimit, true},
        {"99999999999999999999999", true, kHostClockLimit, true},
        {"-1", false, 0, false},
        {"", false, 0, false},
        {"+5", false, 0, false},
        {" 5", false, 0, false},
        {"5ms", false, 0, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        // A value outside every expected result, so a call that reports success without writing
        // the start is noticed.
        int start = -7;
        std::string note;
        EXPECT_EQ(HostClockStartArg(c.text, "--clock", start, note), c.taken);
        if (c.taken)
        {
            EXPECT_EQ(start, c.start);
        }
        EXPECT_EQ(!note.empty(), c.noted) << note;
    }
    int start = 0;
    std::string note;
    HostClockStartArg("2147480647", "--clock", start, note);
    EXPECT_EQ(note, "--clock 2147480647 is past 1879048192 ms, where the clocks start afresh "
                    "before their 32-bit wrap: it starts at 1879048192");
}

// Neither clock comes near the 32-bit wrap: the frame after the level clock passed the limit
// starts the level afresh as a map change does, the clocks at 0 and the clients back in it,
// said in one line; the run's own time goes on
TEST_F(HostServerTest, TheLevelStartsAfreshBeforeTheLevelClockWraps)
{
    // Both clocks are set before the level starts. The level clock begins 1000 ms short of the
    // limit while the host clock is kept far from it, so only the level clock can cause the fresh
    // start. The 40 frames cover 2000 ms, enough to cross.
    server.setClockStart(kHostClockLimit - 1000);
    server.setHostClockStart(0);
    startProbe();
    int a = connect("alpha");
    // The run's own time is the distance of the level clock from its start value. When the level
    // clock falls back to 0, the start value has to move back with it, or the difference checked
    // in the loop would drop.
    int runTime = HostClockSince(server.levelTime(), server.clockStart());
    for (int i = 0; i < 40; i++)
    {
        server.runFrame();
        // Compared as unsigned, so a clock that had wrapped to a negative number counts as very
        // large and fails. One frame of 50 ms past the limit is allowed, because the limit is
        // acted on in the following frame.
        ASSERT_LE((unsigned)server.levelTime(), (unsigned)kHostClockLimit + 50u);
        int now = HostClockSince(server.levelTime(), server.clockStart());
        EXPECT_GE(now, runTime + 50) << "frame " << i;
        runTime = now;
    }
    EXPECT_EQ(countOf("starts afresh"), 1) << server.consoleText();
    EXPECT_TRUE(consoleHas("The level clock has passed 1879048192 ms: kv_depot starts afresh "
                           "with the clocks at 0, before they wrap at 32 bits\n"));
    EXPECT_TRUE(consoleHas("probe: level time 0\n"));
    EXPECT_EQ(server.cvars().integer("probe_starts"), 2);
    EXPECT_LT(server.levelTime(), 2000);
    EXPECT_EQ(server.client(a).state, HOST_CLIENT_ACTIVE);
    // The call takes no arguments, but dispatch is handed a full-size array, so an all-zero one is
    // passed.
    intptr_t args[HOST_CALL_MAX_ARGS] = {};
    const int hostNow = (int)server.dispatch(G_MILLISECONDS, args);
    EXPECT_FALSE(HostClockPastLimit(hostNow)) << hostNow << " went back with the level clock";
}

TEST_F(HostServerTest, TheLevelStartsAfreshBeforeTheHostClockWraps)
{
    startProbe();
    int a = connect("alpha");
    server.runFrame();
    // Set while the level is running, so the next frame is the one that finds the host clock past
    // the limit. The level clock is still near its beginning and cannot be the cause.
    server.setHostClockStart(kHostClockLimit + 1);
    server.runFrame();
    EXPECT_EQ(countOf("starts afresh"), 1);
    EXPECT_TRUE(consoleHas("The host's millisecond clock has passed 1879048192 ms: kv_depot "
                           "starts afresh"));
    EXPECT_EQ(server.cvars().integer("probe_starts"), 2);
    EXPECT_EQ(server.levelTime(), 350) << "three settling frames and this one";
    intptr_t args[HOST_CALL_MAX_ARGS] = {};
    EXPECT_FALSE(HostClockPastLimit((int)server.dispatch(G_MILLISECONDS, args)));
    EXPECT_EQ(server.client(a).state, HOST_CLIENT_ACTIVE);
}

// a level started with a clock past the limit (or past the wrap) starts with the clocks at 0
TEST_F(HostServerTest, ALevelStartedPastTheLimitStartsItsClocksAtZero)
{
    startProbe();
    int n = 0;
    // The two negative values stand for clocks already past the 32-bit wrap. Read as unsigned they
    // lie above the limit, so they need the same treatment as the two positive ones.
    for (int start : {kHostClockLimit + 1, INT_MAX, INT_MIN, -1})
    {
        SCOPED_TRACE(start);
        server.setClockStart(start);
        server.executeCommand("map kv_depot");
        // Raises the expected total with each round, since the console still holds the lines of
        // the rounds before. The level time line is one ahead because startProbe printed it too.
        EXPECT_EQ(countOf("starts afresh"), ++n);
        EXPECT_EQ(countOf("probe: level time 0\n"), n + 1) << "the first start's and this";
        EXPECT_EQ(server.levelTime(), 300) << "three settling frames";
    }
    // at the limit, not past it: the level starts there, and its first frame starts it afresh
    server.setClockStart(kHostClockLimit);
    server.setHostClockStart(0);
    server.executeCommand("map kv_depot");
    EXPECT_EQ(countOf("starts afresh"), n);
    EXPECT_TRUE(consoleHas("probe: level time 1879048192\n"));
    server.runFrame();
    EXPECT_EQ(countOf("starts afresh"), n + 1);
    EXPECT_EQ(server.levelTime(), 350);
}

// a level whose map cannot be read again ends with an error before its clocks wrap
TEST_F(HostServerTest, ALevelThatCannotStartAfreshEnds)
{
    // The test works on its own copy of the map, because it deletes the file later and must not
    // touch the shared data folder.
    const std::string base = home + "/base";
    ASSERT_EQ(std::system(("mkdir -p '" + base +
                           "/maps' && cp '" KVR_DATA_DIR "/maps/kv_depot.map' '" + base + "/maps/'")
                              .c_str()),
              0);
    server.setRoots(base, "", home + "/write");
    startProbe();
    // Removed only once the level is running: the loaded level needs no file to go on, but
    // starting it afresh does.
    ASSERT_EQ(std::remove((base + "/maps/kv_depot.map").c_str()), 0);
    // 10 ms short of the limit, so the first frame of 50 ms passes it by 40 with the level still
    // running. The second frame finds it passed, cannot read the map again and ends the level.
    server.setClockStart(kHostClockLimit - 10);
    server.setHostClockStart(0);
    server.runFrame();
    EXPECT_TRUE(server.levelRunning());
    server.runFrame();
    EXPECT_FALSE(server.levelRunning());
    EXPECT_TRUE(consoleHas("map: cannot find maps/kv_depot.map"));
    EXPECT_EQ(server.levelError(), "the level could not start afresh before its clocks wrap");
    // A frame after the level has ended must not report the error a second time.
    server.runFrame();
    EXPECT_EQ(countOf("server error"), 1);
}

// the real module: its players keep their teams through the fresh start, as through a map
// change, and play goes on without a fault
TEST_F(HostServerTest, TheRealModuleKeepsItsPlayersTeamsThroughTheFreshStart)
{
    // Index of the team within a player's persistant values, as this test reads it before and
    // after the fresh start.
    const int kPersTeam = 3;
    server.setClockStart(kHostClockLimit - 1500);
    server.setHostClockStart(0);
    ASSERT_TRUE(server.loadModule(HALVERN_FILE)) << server.consoleText();
    ASSERT_TRUE(server.startMap("kv_depot", true)) << server.consoleText();
    const int red = connect("Red");
    const int blue = connect("Blue");
    ASSERT_GE(red, 0);
    ASSERT_GE(blue, 0);
    server.clientCommand(red, "team r");
    server.clientCommand(blue, "team b");
    server.runFrame();
    const int redTeam = server.playerState(red)->persistant[kPersTeam];
    const int blueTeam = server.playerState(blue)->persistant[kPersTeam];
    // Keeps the later comparison meaningful: if both players were in the same team, or in none,
    // equal values afterwards would also fit a start that lost the teams.
    EXPECT_NE(redTeam, blueTeam);
    // 2000 ms in all, against the 1500 ms left before the limit, so the fresh start falls inside
    // this loop and the level time afterwards is below 2000.
    for (int i = 0; i < 40; i++)
        server.runFrame();
    EXPECT_EQ(countOf("starts afresh"), 1) << server.consoleText();
    EXPECT_LT(server.levelTime(), 2000);
    for (int n : {red, blue})
        EXPECT_EQ(server.client(n).state, HOST_CLIENT_ACTIVE);
    EXPECT_EQ(server.playerState(red)->persistant[kPersTeam], redTeam);
    EXPECT_EQ(server.playerState(blue)->persistant[kPersTeam], blueTeam);
    expectCleanLevelEnd();
}

// Every level start hands the module a new seed derived from the run's seed, so rounds and
// levels do not replay; the same run seed gives the same seeds again, and the first start
// gets the run seed itself.
TEST_F(HostServerTest, EachLevelStartGetsANewSeedFromTheRunSeed)
{
    // Gathers the seeds of all starts so far, in order, by rereading the whole console text. A
    // caller interested in one run has to drop the older ones itself.
    auto seeds = [&]()
    {
        std::vector<int> found;
        const std::string text = server.consoleText();
        const std::string key = "probe: seed ";
        for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + 1))
            found.push_back(std::atoi(text.c_str() + at + key.size()));
        return found;
    };
    // Five level starts: the first one, three restarts and one map change. The ASSERT ends only
    // this lambda, so the callers check the number of seeds again.
    auto run = [&]()
    {
        ASSERT_TRUE(server.startMap("kv_depot")) << server.consoleText();
        for (const char* command : {"map_restart", "map_restart", "map kv_depot", "map_restart"})
            server.executeCommand(command);
    };
    ASSERT_TRUE(server.loadModule(PROBE_MODULE_FILE));
    run();
    const std::vector<int> byDefault = seeds();
    ASSERT_EQ(byDefault.size(), 5u) << server.consoleText();
    EXPECT_EQ(byDefault[0], 0x1234);
    // Compares each pair once, ten pairs for five starts, so a seed that comes back after a few
    // starts is found as well as an immediate repeat.
    for (size_t i = 0; i < byDefault.size(); i++)
        for (size_t j = i + 1; j < byDefault.size(); j++)
            EXPECT_NE(byDefault[i], byDefault[j]) << "starts " << i << " and " << j;

    for (int runSeed : {0x1234, 7})
    {
        // Setting the seed also begins the sequence anew, although the server has started levels
        // before. Otherwise the second run with 0x1234 could not match the first.
        server.setRandomSeed(runSeed);
        const size_t before = seeds().size();
        run();
        std::vector<int> again = seeds();
        // Leaves only the five seeds of this run; the console still holds those of the runs
        // before.
        again.erase(again.begin(), again.begin() + (long)before);
        ASSERT_EQ(again.size(), 5u);
        EXPECT_EQ(again[0], runSeed);
        if (runSeed == 0x1234)
            EXPECT_EQ(again, byDefault) << "the same run seed replays the same seeds";
        else
            for (size_t i = 1; i < again.size(); i++)
                EXPECT_NE(again[i], byDefault[i]) << "start " << i;
    }
}

TEST_F(HostServerTest, MapRestartMovesTheGameStateAsAskedOrByTheStateItLeaves)
{
    startProbe();
    // The game state before the restart, the command, and the state expected after it. By the
    // cases below 0 is play, 1 a countdown, 2 warmup and 3 an intermission; the second command
    // argument is the state asked for.
    struct Case
    {
        int before;
        const char* command;
        int after;
    };
    // without a state: a countdown's end starts play, an intermission's end the next warmup;
    // a reset is a warmup, and play after an intermission has its warmup first
    const Case cases[] = {
        {1, "map_restart", 0},     {3, "map_restart", 2},      {0, "map_restart", 0},
        {0, "map_restart 0 2", 2}, {1, "map_restart 0 5", 2},  {3, "map_restart 0 0", 2},
        {2, "map_restart 0 0", 0}, {0, "map_restart 0 99", 0}, {2, "map_restart 0 -1", 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.command);
        server.cvars().set("gamestate", std::to_string(c.before), HOST_SET_MODULE);
        server.executeCommand(c.command);
        EXPECT_EQ(server.cvars().integer("gamestate"), c.after);
    }
    // a delayed restart keeps the state it was asked for
    server.cvars().set("gamestate", "0", HOST_SET_MODULE);
    // A second of delay takes 20 frames of waiting and one to act, hence 21. The state asked for
    // must be remembered over all of them: the restart without one would leave 0 here.
    server.executeCommand("map_restart 1 2");
    for (int i = 0; i < 21; i++)
        server.runFrame();
    EXPECT_EQ(server.cvars().integer("gamestate"), 2);
}

TEST_F(HostServerTest, AnErrorCallUnwindsAndEndsTheLevel)
{
    startProbe();
    // Puts a client into slot 0, so that finding the slot free after the error shows the client
    // was removed with the level.
    connect("alpha");
    server.executeCommand("probe_error");
    EXPECT_EQ(server.levelError(), "probe failure on purpose");
    EXPECT_FALSE(server.levelRunning());
    EXPECT_TRUE(consoleHas("server error: probe failure on purpose"));
    // The probe prints this line right after its error call. Its absence shows that the call did
    // not return into the module and that the rest of the command was skipped.
    EXPECT_FALSE(consoleHas("came back from the error call"));
    // The line break belongs to the search: it tells the plain shutdown from the one for a
    // restart, whose line goes on after the same words.
    EXPECT_TRUE(consoleHas("probe: shutdown\n"));
    EXPECT_EQ(server.client(0).state, HOST_CLIENT_FREE);
    // the host goes on: a new level starts
    ASSERT_TRUE(server.startMap("kv_depot"));
    EXPECT_TRUE(server.levelError().empty());
}

TEST_F(HostServerTest, AWrongArgumentCountIsAFaultNamingTheCall)
{
    startProbe();
    server.executeCommand("probe_badcall");
    // The size is asserted because the first entry is read next. In contrast to an error call, a
    // fault leaves the level running and merely skips the call.
    ASSERT_EQ(server.faults().size(), 1u);
    EXPECT_NE(server.faults()[0].find("call 5 (G_CVAR_SET): wrong argument count"),
              std::string::npos)
        << server.faults()[0];
    EXPECT_EQ(server.cvars().find("probe_bad"), nullptr) << "the call was not carried out";
    EXPECT_TRUE(server.levelRunning());
}

TEST_F(HostServerTest, SystemCallChecksNumbersAndTerminators)
{
    // Ends the variable argument list, which is how the host can tell how many arguments were
    // given. Each argument is cast to intptr_t, since a variadic call does not convert a pointer
    // or a plain int to that width by itself.
    const intptr_t T = G_SYSCALL_TERMINATOR;
    HostServer::systemCall(G_CVAR_SET, (intptr_t) "direct", (intptr_t) "7", T);
    EXPECT_EQ(server.cvars().integer("direct"), 7);
    EXPECT_EQ(HostServer::systemCall(G_CVAR_VARIABLE_INTEGER_VALUE, (intptr_t) "direct", T), 7);
    EXPECT_TRUE(server.faults().empty());
    // An unknown number and a bot call that is not accepted both answer 0 and record a fault each,
    // so callers cannot tell them from a real 0 by the result alone.
    EXPECT_EQ(HostServer::systemCall(9999, T), 0);
    EXPECT_EQ(HostServer::systemCall(BOTLIB_AAS_ENTITY_VISIBLE, T), 0);
    ASSERT_EQ(server.faults().size(), 2u);
    EXPECT_NE(server.faults()[0].find("call 9999 is not a call"), std::string::npos);
    // A known call with one argument too many: it takes none, so this adds the third fault.
    HostServer::systemCall(G_ARGC, (intptr_t)3, T);
    ASSERT_EQ(server.faults().size(), 3u);
    EXPECT_NE(server.faults()[2].find("call 9 (G_ARGC)"), std::string::npos);
    // bot calls answer 0 until the bot system exists
    EXPECT_EQ(HostServer::systemCall(BOTLIB_SETUP, T), 0);
    EXPECT_EQ(HostServer::systemCall(BOTLIB_START_FRAME, HostFloatResult(1.5f), T), 0);
    EXPECT_EQ(server.callCount(BOTLIB_START_FRAME), 1);
    // an error call outside any module call has nothing to unwind and still ends the level
    HostServer::systemCall(G_ERROR, (intptr_t) "outside", T);
    EXPECT_EQ(server.levelError(), "outside");
}

TEST(HostFloats, TravelAsTheirBitPatterns)
{
    // The integer carries the bits of the float, not its value: 1.0 is 0x3F800000, which is
    // 1065353216. For -1.0 the top bit is set as well, and the 32-bit pattern reads as a negative
    // integer.
    EXPECT_EQ(HostFloatResult(1.0f), 1065353216);
    EXPECT_EQ(HostFloatResult(-1.0f), -1082130432);
    EXPECT_EQ(HostArgFloat(1065353216), 1.0f);
    EXPECT_EQ(HostArgFloat(-1082130432), -1.0f);
    // 0.1 has no exact binary form, so exact equality here shows that the round trip moves bits
    // and rounds nothing.
    EXPECT_EQ(HostArgFloat(HostFloatResult(0.1f)), 0.1f);
}

TEST_F(HostServerTest, ConsoleBufferWaitVstrAndCommandLine)
{
    const char* argv[] = {"+set",        "g_x",  "5",       "+echo",
                          "hello there", "+set", "nextmap", "echo next map"};
    // A plus sign opens each command, and an argument with a blank in it stays one argument. The
    // set commands take effect at once, as the cvar is read before the buffer runs, while the echo
    // waits for executeBuffer.
    server.commandLine(8, argv);
    EXPECT_EQ(server.cvars().integer("g_x"), 5);
    server.executeBuffer();
    EXPECT_TRUE(consoleHas("hello there\n"));
    // The wait holds back the remainder of the buffer, not just one command: the first echo
    // appears now, the second neither now nor in the next frame but in the one after.
    server.appendCommand("echo first; wait 2; echo second");
    server.executeBuffer();
    EXPECT_TRUE(consoleHas("first\n"));
    EXPECT_FALSE(consoleHas("second\n"));
    server.runFrame();
    EXPECT_FALSE(consoleHas("second\n"));
    server.runFrame();
    EXPECT_TRUE(consoleHas("second\n"));
    // vstr feeds the cvar's text back as commands, so the buffer is run once more before the
    // output is looked for.
    server.executeCommand("vstr nextmap");
    server.executeBuffer();
    EXPECT_TRUE(consoleHas("next map\n"));
    server.executeCommand("g_x");
    EXPECT_TRUE(consoleHas("\"g_x\" is:\"5^7\""));
    server.executeCommand("no_such_command");
    EXPECT_TRUE(consoleHas("Unknown command \"no_such_command\""));
    server.executeCommand("set");
    EXPECT_TRUE(consoleHas("usage: set <variable> <value>"));
    // The cvar's text calls itself, so the buffer would never run empty. The limit on commands in
    // one run is what makes executeBuffer return.
    server.appendCommand("set loop \"vstr loop\"; vstr loop");
    server.executeBuffer();
    EXPECT_TRUE(consoleHas("more than 10000 commands"));
}

TEST_F(HostServerTest, ScriptParserThroughTheCalls)
{
    const intptr_t T = G_SYSCALL_TERMINATOR;
    // Loading gives a positive handle, and 0 means failure, as for the path with two dots at the
    // end. The first token read is a brace although the file opens with a comment, so comments are
    // skipped.
    intptr_t h = HostServer::systemCall(BOTLIB_PC_LOAD_SOURCE, (intptr_t) "maps/kv_depot.map", T);
    ASSERT_GT(h, 0);
    pc_token_t tok;
    ASSERT_EQ(HostServer::systemCall(BOTLIB_PC_READ_TOKEN, h, (intptr_t)&tok, T), 1);
    EXPECT_EQ(tok.type, TT_PUNCTUATION);
    EXPECT_STREQ(tok.string, "{");
    ASSERT_EQ(HostServer::systemCall(BOTLIB_PC_READ_TOKEN, h, (intptr_t)&tok, T), 1);
    EXPECT_EQ(tok.type, TT_STRING);
    EXPECT_STREQ(tok.string, "classname");
    // Puts the last token back, so the next read delivers the same one again rather than the one
    // after it.
    EXPECT_EQ(HostServer::systemCall(BOTLIB_PC_UNREAD_TOKEN, h, T), 1);
    ASSERT_EQ(HostServer::systemCall(BOTLIB_PC_READ_TOKEN, h, (intptr_t)&tok, T), 1);
    EXPECT_STREQ(tok.string, "classname");
    char file[MAX_QPATH];
    int line = 0;
    ASSERT_EQ(HostServer::systemCall(BOTLIB_PC_SOURCE_FILE_AND_LINE, h, (intptr_t)file,
                                     (intptr_t)&line, T),
              1);
    EXPECT_STREQ(file, "maps/kv_depot.map");
    EXPECT_EQ(line, tok.line);
    EXPECT_EQ(HostServer::systemCall(BOTLIB_PC_FREE_SOURCE, h, T), 1);
    // A freed handle is refused with 0 instead of reading on, so the token buffer must not be
    // relied on after such an answer.
    EXPECT_EQ(HostServer::systemCall(BOTLIB_PC_READ_TOKEN, h, (intptr_t)&tok, T), 0);
    EXPECT_EQ(HostServer::systemCall(BOTLIB_PC_LOAD_SOURCE, (intptr_t) "../x.specs", T), 0);
}

TEST_F(HostServerTest, FilesThroughTheCallsStayInTheirRoots)
{
    const intptr_t T = G_SYSCALL_TERMINATOR;
    // Starts at -1 to show that a refused open also writes the handle, to 0. The length returned
    // is -1 then, whereas a new file opened for appending returns 0, so the two results must be
    // read together.
    fileHandle_t f = -1;
    EXPECT_EQ(HostServer::systemCall(G_FS_FOPEN_FILE, (intptr_t) "../escape.txt", (intptr_t)&f,
                                     (intptr_t)FS_WRITE, T),
              -1);
    EXPECT_EQ(f, 0);
    EXPECT_TRUE(consoleHas("refused path \"../escape.txt\": '..' in path"));
    EXPECT_EQ(HostServer::systemCall(G_FS_FOPEN_FILE, (intptr_t) "log.txt", (intptr_t)&f,
                                     (intptr_t)FS_APPEND, T),
              0);
    ASSERT_GT(f, 0);
    EXPECT_EQ(HostServer::systemCall(G_FS_WRITE, (intptr_t) "abc", (intptr_t)3, (intptr_t)f, T), 3);
    // Closed before the stream below opens the same file, so that the text written is on disk and
    // not still in a buffer.
    HostServer::systemCall(G_FS_FCLOSE_FILE, (intptr_t)f, T);
    std::ifstream in(home + "/log.txt");
    std::string text;
    in >> text;
    EXPECT_EQ(text, "abc");
    int len = (int)HostServer::systemCall(G_FS_FOPEN_FILE, (intptr_t) "maps/kv_depot.map",
                                          (intptr_t)&f, (intptr_t)FS_READ, T);
    EXPECT_GT(len, 100);
    // One byte longer than what is read and filled with zeros, so the two characters end as a
    // proper string: the read adds no terminator.
    char head[3] = {};
    HostServer::systemCall(G_FS_READ, (intptr_t)head, (intptr_t)2, (intptr_t)f, T);
    EXPECT_STREQ(head, "//");
    HostServer::systemCall(G_FS_FCLOSE_FILE, (intptr_t)f, T);
    char list[256];
    EXPECT_EQ(HostServer::systemCall(G_FS_GETFILELIST, (intptr_t) "maps", (intptr_t) ".map",
                                     (intptr_t)list, (intptr_t)sizeof(list), T),
              3);
    EXPECT_STREQ(list, "kv_depot.map");
    // The names lie one behind the other, each with its own terminator, and the call returns how
    // many there are. Stepping over the text and one more byte reaches the next name.
    const char* second = list + strlen(list) + 1;
    EXPECT_STREQ(second, "obj_works.map");
    EXPECT_STREQ(second + strlen(second) + 1, "obj_yard.map");
}
} // namespace

namespace
{
TEST_F(HostServerTest, CollisionCallsFillTheModuleRecords)
{
    startProbe();
    const intptr_t T = G_SYSCALL_TERMINATOR;
    trace_t tr;
    vec3_t across = {-100, 0, 250}, beyond = {100, 0, 250};
    // The moving box is 16 wide. Its leading face meets the side of entity 100 at x = -16, so the
    // centre stops 8 before that and 0.125 short of contact, at -24.125.
    vec3_t mins = {-8, -8, -8}, maxs = {8, 8, 8};
    // entity 100 (the probe's box around 0 0 250) is hit unless the world alone is asked
    HostServer::systemCall(G_TRACE, (intptr_t)&tr, (intptr_t)across, (intptr_t)mins, (intptr_t)maxs,
                           (intptr_t)beyond, (intptr_t)5, (intptr_t)1, T);
    EXPECT_EQ(tr.entityNum, 100);
    EXPECT_NEAR(tr.endpos[0], -24.125f, 1e-3);
    // One bit for each negative part of the plane's normal: the side that was hit faces towards
    // -x, so bit 0 alone is set.
    EXPECT_EQ(tr.plane.signbits, 1);
    HostServer::systemCall(G_TRACE, (intptr_t)&tr, (intptr_t)across, (intptr_t)mins, (intptr_t)maxs,
                           (intptr_t)beyond, (intptr_t)-2, (intptr_t)1, T);
    EXPECT_EQ(tr.entityNum, ENTITYNUM_NONE);
    EXPECT_EQ(tr.fraction, 1.0f);
    // from inside the box down onto the roof: started in solid, stopped by the world
    vec3_t start = {0, 0, 250}, end = {0, 0, 100};
    HostServer::systemCall(G_TRACECAPSULE, (intptr_t)&tr, (intptr_t)start, (intptr_t)mins,
                           (intptr_t)maxs, (intptr_t)end, (intptr_t)7, (intptr_t)1, T);
    EXPECT_EQ(tr.startsolid, ktrue);
    EXPECT_EQ(tr.entityNum, ENTITYNUM_WORLD);
    EXPECT_NEAR(tr.endpos[2], 176.0f + 8.0f + 0.125f, 1e-3); // the warehouse roof
    EXPECT_EQ(tr.plane.type, 2);
    EXPECT_EQ(tr.plane.signbits, 0);
    EXPECT_EQ((unsigned)tr.surfaceFlags >> 24, 2u); // the roof is metal

    vec3_t water = {0, 400, 10};
    EXPECT_EQ(HostServer::systemCall(G_POINT_CONTENTS, (intptr_t)water, (intptr_t)-1, T) & 0x20,
              0x20);
    int list[16];
    vec3_t lo = {-20, -20, 200}, hi = {20, 20, 300};
    ASSERT_EQ(HostServer::systemCall(G_ENTITIES_IN_BOX, (intptr_t)lo, (intptr_t)hi, (intptr_t)list,
                                     (intptr_t)16, T),
              1);
    EXPECT_EQ(list[0], 100);
    // The contact, unlink and link calls below take the address of an entity. The address of its
    // state serves, since the state lies at the entity's beginning.
    entityState_t* box = server.entityState(100); // an entity starts with its state
    EXPECT_EQ(
        HostServer::systemCall(G_ENTITY_CONTACT, (intptr_t)lo, (intptr_t)hi, (intptr_t)box, T),
        ktrue);
    HostServer::systemCall(G_UNLINKENTITY, (intptr_t)box, T);
    EXPECT_EQ(server.entityShared(100)->linked, kfalse);
    EXPECT_EQ(HostServer::systemCall(G_ENTITIES_IN_BOX, (intptr_t)lo, (intptr_t)hi, (intptr_t)list,
                                     (intptr_t)16, T),
              0);
    // An address outside the module's entity array. The host has to notice this from the address
    // alone and record a fault instead of treating the variable as an entity.
    int outside = 0;
    HostServer::systemCall(G_LINKENTITY, (intptr_t)&outside, T);
    ASSERT_EQ(server.faults().size(), 1u);
    EXPECT_NE(server.faults()[0].find("not inside the located entity array"), std::string::npos);

    // Rounds to the nearest whole number, and a half goes to the even one: 2.5 becomes 2, while
    // cutting off the fraction would turn -2.6 into -2 instead of -3.
    vec3_t v = {1.4f, -2.6f, 2.5f};
    HostServer::systemCall(G_SNAPVECTOR, (intptr_t)v, T);
    EXPECT_EQ(v[0], 1.0f);
    EXPECT_EQ(v[1], -3.0f);
    EXPECT_EQ(v[2], 2.0f);
    EXPECT_EQ(HostServer::systemCall(G_IN_PVS, (intptr_t)start, (intptr_t)water, T), ktrue);
}

// the module hides an entity from its traces by clearing its link flag alone (no unlink) and
// shows it again by setting the flag back
TEST_F(HostServerTest, TracesSkipAnEntityWhoseLinkFlagTheModuleCleared)
{
    startProbe();
    const intptr_t T = G_SYSCALL_TERMINATOR;
    trace_t tr;
    vec3_t across = {-100, 0, 250}, beyond = {100, 0, 250};
    vec3_t mins = {-8, -8, -8}, maxs = {8, 8, 8};
    auto traceAcross = [&]
    {
        HostServer::systemCall(G_TRACE, (intptr_t)&tr, (intptr_t)across, (intptr_t)mins,
                               (intptr_t)maxs, (intptr_t)beyond, (intptr_t)5, (intptr_t)1, T);
    };
    entityShared_t* box = server.entityShared(100);
    // Only the flag changes and the server is not told, so each trace has to look at the flag in
    // the module's record rather than rely on the server's own list of linked entities.
    box->linked = kfalse;
    traceAcross();
    EXPECT_EQ(tr.entityNum, ENTITYNUM_NONE);
    EXPECT_EQ(tr.fraction, 1.0f);
    // Setting the flag back is enough, with no new link call. The hit lands at the same -24.125,
    // so the entity's place in the world was kept while it was hidden.
    box->linked = ktrue;
    traceAcross();
    EXPECT_EQ(tr.entityNum, 100);
    EXPECT_NEAR(tr.endpos[0], -24.125f, 1e-3);
}
} // namespace
