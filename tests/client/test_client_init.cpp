// Client start-up in the stand-in host: the version check, the order of the registration
// calls, event pumping only while starting, and the cvars the start-up sets.
#include "client_fixture.h"

#include <algorithm>

namespace clienttest
{
namespace
{

// index of the first logged call with this number (and text, when given), or -1
int firstCall(const HostClientGame& host, int number, const std::string& text = "")
{
    const auto& log = host.callLog();
    // Text must match in full, not by prefix; an empty text accepts the first call with that
    // number.
    for (size_t i = 0; i < log.size(); i++)
        if (log[i].number == number && (text.empty() || log[i].text == text))
            return (int)i;
    return -1;
}

// Passing the log's size at some moment as the start counts only the calls made after it; a start
// at the end of the log gives 0.
int countCalls(const HostClientGame& host, int number, size_t from = 0)
{
    int n = 0;
    const auto& log = host.callLog();
    for (size_t i = from; i < log.size(); i++)
        n += log[i].number == number;
    return n;
}

// The pump test relies on this list being complete: a registering call missing here would not be
// checked itself, and its pump would make the pump total larger than the registration total.
bool isRegistration(int number)
{
    return number == CG_R_REGISTERMODEL || number == CG_R_REGISTERSKIN ||
           number == CG_R_REGISTERSHADER || number == CG_R_REGISTERSHADERNOMIP ||
           number == CG_R_REGISTERFONT || number == CG_CM_LOADMAP || number == CG_R_LOADWORLDMAP ||
           number == CG_S_REGISTERSOUND;
}

TEST_F(ClientHostTest, VersionMismatchIsFatalWithBothVersions)
{
    setGameState("VKR2 1.0.3");
    EXPECT_FALSE(startClient());
    // The client's own version stands before the slash and the one from the game state after it,
    // so swapped arguments would fail here.
    EXPECT_EQ(host.errorText(), "Client/Server game mismatch: 'VKR2 1.0.4/VKR2 1.0.3'");
    // nothing after the check ran: no collision map was asked for
    EXPECT_EQ(firstCall(host, CG_CM_LOADMAP), -1);
}

TEST_F(ClientHostTest, StartupRegistersInOrderAndSetsTheVersionCvar)
{
    setGameState();
    ASSERT_TRUE(startClient()) << host.errorText();
    // The streamed part runs only when the check fails, so front() is not reached on an empty
    // list.
    EXPECT_TRUE(host.faults().empty()) << host.faults().front();

    // the character sets come first, then the collision map, the sounds and the world
    int bigchars = firstCall(host, CG_R_REGISTERSHADER, "gfx/2d/bigchars2");
    int white = firstCall(host, CG_R_REGISTERSHADER, "white");
    int font = firstCall(host, CG_R_REGISTERSHADERNOMIP, "menu/art/font1_prop.tga");
    int cmap = firstCall(host, CG_CM_LOADMAP, "maps/kv_depot.bsp");
    int firstSound = firstCall(host, CG_S_REGISTERSOUND);
    // the voice chats' sounds come first, then the media's
    int firstMediaSound = firstSound;
    // This steps over every call that is not a sound registration as well as the chat sounds. If
    // no other sound follows, the index stops at the log's size, which the ASSERT_LT below catches
    // before the log is indexed.
    while (firstMediaSound >= 0 && firstMediaSound < (int)host.callLog().size() &&
           (host.callLog()[(size_t)firstMediaSound].number != CG_S_REGISTERSOUND ||
            host.callLog()[(size_t)firstMediaSound].text.rfind("sound/chat/", 0) == 0))
        firstMediaSound++;
    int world = firstCall(host, CG_R_LOADWORLDMAP, "maps/kv_depot.bsp");
    int inlineModel = firstCall(host, CG_R_REGISTERMODEL, "*1");
    // A call that was not made has index -1, which would pass as the smaller side of the next
    // comparison. Checking the first index is enough, because each later one has to be greater
    // than an index already known to be real.
    ASSERT_GE(bigchars, 0);
    EXPECT_LT(bigchars, white);
    EXPECT_LT(white, font);
    EXPECT_LT(font, cmap);
    EXPECT_LT(cmap, firstSound);
    ASSERT_LT(firstMediaSound, (int)host.callLog().size());
    EXPECT_EQ(host.callLog()[(size_t)firstMediaSound].text, "sound/weapons/misc/fire_dry.wav");
    EXPECT_LT(firstMediaSound, world);
    EXPECT_LT(world, inlineModel);
    // A cvar that was not registered fails here too, since -1 is not greater than the font's
    // index.
    EXPECT_EQ(firstCall(host, CG_CVAR_REGISTER, "cg_errordecay") > font, true);

    EXPECT_EQ(host.cvars().string("cg_ndVersion"), "VKR2 1.0.4, ND 2.60");
    EXPECT_EQ(host.cvars().string("cg_uinfo"), "13 0 30"); // autoReload, autoactivate, items
}

TEST_F(ClientHostTest, StartupNamesEachStageInOrderAndLoadsEveryMediaFamily)
{
    setGameState();
    ASSERT_TRUE(startClient()) << host.errorText();
    std::vector<std::string> stages;
    // The prefix is 11 characters long and one closing character is dropped as well: "LOADING...
    // sounds" with its closing character is 18 long, so 18 - 12 = 6 characters are kept from
    // position 11, giving "sounds".
    for (const auto& call : host.callLog())
        if (call.number == CG_PRINT && call.text.rfind("LOADING... ", 0) == 0)
            stages.push_back(call.text.substr(11, call.text.size() - 12));
    const std::vector<std::string> expected = {
        "collision map", "sounds",     "graphics",           "maps/kv_depot.bsp",
        "entities",      "game media", " - textures",        " - models",
        " - weapons",    " - items",   " - inline models",   " - server models",
        " - particles",  " - classes", " - game media done", "flamechunks",
        "clients"};
    // Comparing the whole list makes a missing, repeated, extra or reordered stage fail.
    EXPECT_EQ(stages, expected);

    // one name of each family the level loads, by the call that loads it
    const struct
    {
        int number;
        const char* name;
    } media[] = {
        {CG_R_REGISTERSHADER, "sprites/shield"},
        {CG_R_REGISTERSHADER, "viewFadeBlack"},
        {CG_R_REGISTERSHADER, "soil_splash"},
        {CG_R_REGISTERSHADERNOMIP, "sprites/waypoint_regroup"},
        {CG_R_REGISTERSHADERNOMIP, "gfx/2d/numbers/slash"},
        {CG_R_REGISTERSHADERNOMIP, "gfx/limbo/medals06"},
        {CG_R_REGISTERSHADERNOMIP, "gfx/limbo/filter_back_off"},
        {CG_R_REGISTERSHADERNOMIP, "ui/assets2/stamp_failed"},
        {CG_R_REGISTERSHADERNOMIP, "gfx/limbo/cm_bo_allied"},
        {CG_R_REGISTERMODEL, "models/multiplayer/flagpole/flag_waypoint.md3"},
        {CG_R_REGISTERSHADERNOMIP, "gfx/hud/ic_health"},
        {CG_R_REGISTERSKIN, "models/players/hud/damagedskins/blood04.skin"},
        {CG_R_REGISTERSHADERNOMIP, "custom/default/gfx/icons/flag_specops"},
    };
    // Number and name must match in the same call, so a picture registered through the other
    // shader call counts as missing. The order of these calls is not checked here.
    for (const auto& m : media)
        EXPECT_GE(firstCall(host, m.number, m.name), 0) << m.name;
}

TEST_F(ClientHostTest, EventLoopIsPumpedBeforeEveryRegistrationOnlyWhileStarting)
{
    setGameState();
    ASSERT_TRUE(startClient());
    const auto& log = host.callLog();
    int registrations = 0;
    for (size_t i = 0; i < log.size(); i++)
    {
        if (!isRegistration(log[i].number))
            continue;
        registrations++;
        // This has to be an ASSERT, because the next line reads the entry before i and index 0 has
        // none.
        ASSERT_GT(i, 0u);
        EXPECT_EQ(log[i - 1].number, CG_PUMPEVENTLOOP) << "before " << log[i].text;
    }
    // Without a lower bound the loop above would also pass on a log with hardly any registrations
    // in it.
    EXPECT_GT(registrations, 300);
    // Each registration was shown to have its own pump directly before it, so equal totals leave
    // no pump anywhere else in start-up.
    EXPECT_EQ(countCalls(host, CG_PUMPEVENTLOOP), registrations);

    // The log is held by reference and keeps growing, so its size is copied now to mark where
    // start-up ended.
    size_t afterInit = log.size();
    sendSnapshot();
    for (int i = 0; i < 5; i++)
        ASSERT_TRUE(walkFrame());
    EXPECT_EQ(countCalls(host, CG_PUMPEVENTLOOP, afterInit), 0);
    EXPECT_EQ(countCalls(host, CG_UPDATESCREEN, afterInit), 0);
}

TEST_F(ClientHostTest, ErrorDecayIsHeldWithinItsRangeAtTheFirstUpdate)
{
    // The range is 0 to 500 with both ends allowed: 900 comes down to 500, -5 goes up to 0, and
    // 100 and 500 stay as they are.
    struct Case
    {
        const char* set;
        const char* expect;
    } cases[] = {{"900", "500"}, {"-5", "0"}, {"100", "100"}, {"500", "500"}};
    for (const Case& c : cases)
    {
        HostClientGame fresh;
        fresh.setOutput(quiet, nullptr);
        fresh.setRoots(KVR_DATA_DIR, "", home);
        ASSERT_TRUE(fresh.loadModule(CESTRA_FILE));
        fresh.setConfigstring(0, "\\mapname\\kv_depot\\sv_maxclients\\8\\g_gametype\\5");
        // Without the matching version, init would end in the mismatch error before the cvar could
        // be tested.
        fresh.setConfigstring(10, "VKR2 1.0.4");
        // The value goes in before init, so start-up meets a cvar that already exists.
        fresh.cvars().registerVar("cg_errordecay", c.set, 0);
        ASSERT_TRUE(fresh.init(0, 0, 0));
        fresh.frame(kStartTime); // no snapshot yet: the cvar update still runs
        // The cvar's own text is read, so the limited value must have been written back and not
        // just used inside the module.
        EXPECT_EQ(fresh.cvars().string("cg_errordecay"), c.expect) << c.set;
        fresh.shutdown();
    }
}

TEST_F(ClientHostTest, MusicOfTheLevelStartsWithItsIntroAndLoop)
{
    setGameState();
    // The string has to be in place before start-up, and it replaces whatever the game state put
    // there.
    host.setConfigstring(2, "sound/music/intro.wav sound/music/loop.wav");
    ASSERT_TRUE(startClient()) << host.errorText();
    int tracks = 0;
    for (const HostSoundCall& s : host.sounds())
        if (s.number == CG_S_STARTBACKGROUNDTRACK)
        {
            tracks++;
            EXPECT_EQ(s.name, "sound/music/intro.wav sound/music/loop.wav");
            EXPECT_EQ(s.volume, 0); // no fade-up
        }
    // The checks in the loop pass when no track was started at all; this count rules that out, and
    // a second start as well.
    EXPECT_EQ(tracks, 1);
}

TEST_F(ClientHostTest, LogInSecretsGoOnlyIntoTheirLogInCommands)
{
    setGameState();
    ASSERT_TRUE(startClient());
    sendSnapshot();
    host.cvars().set("auth_rconPassword", "hunter2", HOST_SET_MODULE);
    host.cvars().set("auth_refereePassword", "refpass", HOST_SET_MODULE);
    for (int i = 0; i < 3; i++)
        ASSERT_TRUE(walkFrame());
    // Console commands and client commands are kept in separate lists; a password may appear only
    // in the second.
    for (const std::string& text : host.consoleCommands())
    {
        EXPECT_EQ(text.find("hunter2"), std::string::npos) << text;
        EXPECT_EQ(text.find("refpass"), std::string::npos) << text;
    }
    // The exact list also shows that three frames send each log-in once, rcon before referee, and
    // nothing besides.
    EXPECT_EQ(host.clientCommands(),
              (std::vector<std::string>{"rconAuth \"hunter2\"", "ref \"refpass\""}));
    EXPECT_EQ(host.consoleText().find("hunter2"), std::string::npos);
    EXPECT_EQ(host.consoleText().find("refpass"), std::string::npos);
}

TEST_F(ClientHostTest, UnknownCommandIsFatalAndMessageReceivedAnswersMinusOne)
{
    setGameState();
    ASSERT_TRUE(startClient());
    // This comes before the unknown command, which leaves the host with a fatal error.
    EXPECT_EQ(host.callModule(CG_MESSAGERECEIVED), -1);
    // The return value is not looked at; the error text has to name the number that was passed.
    host.callModule(13);
    EXPECT_EQ(host.errorText(), "vmMain: unknown command 13");
}

} // namespace
} // namespace clienttest
