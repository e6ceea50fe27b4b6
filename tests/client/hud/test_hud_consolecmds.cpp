// Console words through the host's console-command entry of a running client on the bundled
// map: registration, score requests, crosshair commands, key-bound variables, fire mode,
// fireteam selection, message sending, the automap slide, camera paths and rank icons.
#include "client_fixture.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sys/stat.h>

#include "bg_weapondefs.h"
#include "cg_consolecmds.h"
#include "cg_fireteams.h"
#include "cg_hud.h"
#include "cg_scoreboard.h"
#include "menu_bind_probe.h"

namespace clienttest
{

namespace
{

// Runs console words against a live client and judges them by what the host recorded and by the
// client's own globals. start() must run first in a test that touches cg.snap, since it brings the
// client up and walks frames until snapshots have arrived. The host keeps console text, console
// commands, client commands and a call log, and the helpers read these. Those records grow through
// the whole test, so a check on new output takes a mark or a count beforehand. Server commands
// take effect while frames are walked, console words at once.
class ConsoleWordsTest : public ClientHostTest
{
  protected:
    // ASSERT_ macros return from the function they stand in, so this has to stay a void method. A
    // given serverinfo is appended to the base string and replaces configstring 0 before the
    // client starts, because start-up is when the client first reads it.
    void start(const std::string& serverinfo = "")
    {
        setGameState();
        if (!serverinfo.empty())
            host.setConfigstring(0, "\\mapname\\kv_depot\\sv_maxclients\\8\\g_gametype\\5" +
                                        serverinfo);
        // Logging goes on before the client starts, so that the command and shader registrations
        // made during start-up are in the log for the tests that count them.
        host.setCallLogging(true);
        ASSERT_TRUE(startClient()) << host.errorText();
        for (int i = 0; i < kSnapshotEvery * 2; i++)
            ASSERT_TRUE(walkFrame(0));
    }
    // frames until the snapshot carrying the queued server commands is drawn
    void runServerCommands()
    {
        for (int i = 0; i < kSnapshotEvery * 4; i++)
            ASSERT_TRUE(walkFrame(0));
    }
    // The length of the console text now; consoleSince() cuts from there, so that a message
    // printed during start-up cannot satisfy a later search.
    size_t consoleMark() const { return host.consoleText().size(); }
    std::string consoleSince(size_t mark) const { return host.consoleText().substr(mark); }
    // Counts exact matches over the whole run, not since the last call. A test that sends the same
    // command twice therefore expects 1 and then 2.
    size_t clientCommandCount(const std::string& text) const
    {
        const auto& c = host.clientCommands();
        return (size_t)std::count(c.begin(), c.end(), text);
    }
    // Returns the texts of the logged calls with this number in call order. For a cvar set the
    // text is the name and the value, as in "cg_letterbox 1".
    std::vector<std::string> loggedNames(int number) const
    {
        std::vector<std::string> names;
        for (const HostCallRecord& call : host.callLog())
            if (call.number == number)
                names.push_back(call.text);
        return names;
    }
};

} // namespace

TEST_F(ConsoleWordsTest, StartUpRegistersTheTableWordsThenTheServerWords)
{
    start();
    std::vector<std::string> added = loggedNames(CG_ADDCOMMAND);
    // The 77 table words take indexes 0 to 76 and the 62 server words 77 to 138. Adding a word to
    // either list moves the indexes checked below.
    ASSERT_EQ(added.size(), 77u + 62u);
    EXPECT_EQ(added[0], "+freelook");
    EXPECT_EQ(added[9], "+scores");
    EXPECT_EQ(added[76], "-firemode");
    EXPECT_EQ(added[77], "kill");
    EXPECT_EQ(added[101], "follow"); // listed twice
    EXPECT_EQ(added.back(), "kickbot");
}

TEST_F(ConsoleWordsTest, WordsNeedASnapshotAndUnknownWordsGoBackToTheHost)
{
    // start() is not used here because it walks frames, and the first check needs a client that
    // has no snapshot yet.
    setGameState();
    ASSERT_TRUE(startClient());
    EXPECT_FALSE(host.consoleCommand("+scores"));
    ASSERT_TRUE(walkFrame(0));
    ASSERT_TRUE(walkFrame(0));
    ASSERT_TRUE(walkFrame(0));
    // Upper case is given on purpose: the table is matched without regard to case.
    EXPECT_TRUE(host.consoleCommand("+SCORES"));
    EXPECT_FALSE(host.consoleCommand("nosuchword"));
}

TEST_F(ConsoleWordsTest, SecondScoresWithinTwoSecondsShowsWithoutANewRequest)
{
    start();
    ASSERT_TRUE(host.consoleCommand("+scores"));
    EXPECT_TRUE(cgInput.showScores);
    EXPECT_EQ(clientCommandCount("score"), 1u);
    ASSERT_TRUE(host.consoleCommand("-scores"));
    EXPECT_FALSE(cgInput.showScores);
    EXPECT_EQ(cg_scoreFadeTime, cg.time);
    // No frame is walked between the commands, so cg.time has not moved and this press comes 0 ms
    // after the first. The board shows again, but the count of score requests stays at 1.
    ASSERT_TRUE(host.consoleCommand("+scores"));
    EXPECT_TRUE(cgInput.showScores);
    EXPECT_EQ(clientCommandCount("score"), 1u);
}

TEST_F(ConsoleWordsTest, PinnedScoreboardStaysOnScoresUpAndTogglesOff)
{
    start();
    ASSERT_TRUE(host.consoleCommand("toggleScoreboard"));
    EXPECT_TRUE(cgInput.vkrScoreboardPinned);
    EXPECT_EQ(cgInput.eventHandling, CESTRA_EVENT_SCOREBOARD);
    // Releasing the scores key would normally hide the board; while it is pinned the release
    // leaves showScores set. Only the second toggle clears the pin, the board and the event
    // handling together.
    ASSERT_TRUE(host.consoleCommand("-scores"));
    EXPECT_TRUE(cgInput.showScores);
    ASSERT_TRUE(host.consoleCommand("toggleScoreboard"));
    EXPECT_FALSE(cgInput.vkrScoreboardPinned);
    EXPECT_FALSE(cgInput.showScores);
    EXPECT_EQ(cgInput.eventHandling, CESTRA_EVENT_NONE);
}

TEST_F(ConsoleWordsTest, TeamCommandNeedsAPlayerUnderTheCrosshair)
{
    start();
    cg.crosshairClientNum = 3;
    // A player last seen under the crosshair 5000 ms ago no longer counts as a target, although
    // crosshairClientNum still holds 3.
    cg.crosshairClientTime = cg.time - 5000;
    ASSERT_TRUE(host.consoleCommand("tcmd 5"));
    // Every console command so far is searched, not just the last, so a "gc" followed by some
    // other command would also be caught.
    for (const std::string& c : host.consoleCommands())
        EXPECT_EQ(c.find("gc "), std::string::npos) << c;
    cg.crosshairClientTime = cg.time;
    ASSERT_TRUE(host.consoleCommand("tcmd 12345"));
    // the number is read from its first three characters
    EXPECT_EQ(host.consoleCommands().back(), "gc 3 123");
    // The same crosshair player is used, but this word sends a client command to the server, while
    // tcmd goes through the console command queue.
    ASSERT_TRUE(host.consoleCommand("tell_target hold the door"));
    EXPECT_EQ(host.clientCommands().back(), "tell 3 hold the door");
}

TEST_F(ConsoleWordsTest, VstrNeedsBothNamesAndTheKey)
{
    start();
    size_t mark = consoleMark();
    // With a single name the word prints its usage. With all three arguments the press runs the
    // first name and the release the second, each as a vstr command closed by a semicolon.
    ASSERT_TRUE(host.consoleCommand("+vstr onlydown"));
    EXPECT_NE(consoleSince(mark).find("Usage: +vstr [down_vstr] [up_vstr]"), std::string::npos);
    ASSERT_TRUE(host.consoleCommand("+vstr godown goup 32"));
    EXPECT_EQ(host.consoleCommands().back(), "vstr godown;");
    ASSERT_TRUE(host.consoleCommand("-vstr godown goup 32"));
    EXPECT_EQ(host.consoleCommands().back(), "vstr goup;");
}

TEST_F(ConsoleWordsTest, FiremodeWaitsAfterAWeaponSwitch)
{
    start();
    const int weapon = 8;
    // The weapon gets both fire modes and no bolt, so that it qualifies for the switch whatever
    // the loaded definition says.
    weaponDef[weapon].semiauto = 1;
    weaponDef[weapon].fullauto = 1;
    weaponDef[weapon].bolt = 0;
    cg.snap->ps.weapon = cg.predictedPlayerState.weapon = cg.weaponSelect = weapon;
    cg.snap->ps.weaponstate = cg.predictedPlayerState.weaponstate = WEAPON_READY;
    // Puts the last fire mode change well outside the 750 ms limit, which leaves the weapon switch
    // time as the only thing that can hold back the first press.
    cg.vkrFiremodeTime = cg.time - 5000;

    // A press 1000 ms after the weapon switch is refused and one after 1600 ms is accepted, so the
    // limit lies between these two values.
    cg.weaponSelectTime = cg.time - 1000;
    ASSERT_TRUE(host.consoleCommand("+firemode"));
    EXPECT_EQ(cg.weaponSelect, weapon);

    cg.weaponSelectTime = cg.time - 1600;
    ASSERT_TRUE(host.consoleCommand("+firemode"));
    EXPECT_EQ(cg.weaponSelect, VKR_FIREMODE_WEAPON);
    EXPECT_EQ(cg.vkrFiremodeTime, cg.time);
    // The release comes 0 ms after the press and still restores the weapon: the 750 ms limit does
    // not hold it back. The press that follows falls inside the limit and is ignored.
    ASSERT_TRUE(host.consoleCommand("-firemode"));
    EXPECT_EQ(cg.weaponSelect, weapon);

    // within 750 ms of the last change nothing happens
    ASSERT_TRUE(host.consoleCommand("+firemode"));
    EXPECT_EQ(cg.weaponSelect, weapon);
}

TEST_F(ConsoleWordsTest, SelectBuddyAllSelectsTheThreeMembers)
{
    start();
    cg.clientNum = 0;
    for (int i = 0; i < 3; i++)
    {
        cgs.clientinfo[i].infoValid = ktrue;
        cgs.clientinfo[i].fireteamData = &cg.fireTeams[0];
    }
    cg.fireTeams[0].inuse = ktrue;
    // The sort has to follow the changes to infoValid and fireteamData above, since it builds the
    // member order from them.
    CG_SortClientFireteam();
    // -2 selects all members and -1 clears them all. A plain number flips one member, so 1
    // deselects client 1, which -2 had just selected. Client 3 has no fireteam and stays
    // unselected.
    ASSERT_TRUE(host.consoleCommand("selectbuddy -2"));
    for (int i = 0; i < 3; i++)
        EXPECT_TRUE(cgs.clientinfo[i].selected) << i;
    EXPECT_FALSE(cgs.clientinfo[3].selected);
    ASSERT_TRUE(host.consoleCommand("selectbuddy 1"));
    EXPECT_FALSE(cgs.clientinfo[1].selected);
    ASSERT_TRUE(host.consoleCommand("selectbuddy -1"));
    for (int i = 0; i < 3; i++)
        EXPECT_FALSE(cgs.clientinfo[i].selected) << i;
}

TEST_F(ConsoleWordsTest, MessageSendClearsTheCvarsAndSendsOnlyAText)
{
    start();
    struct Case
    {
        const char* type;
        const char* text;
        const char* sent; // "" for nothing
    } cases[] = {
        {"1", "", ""},
        {"2", "regroup at the depot", "say_team \"regroup at the depot\"\n"},
        {"3", "on me", "say_buddy \"on me\"\n"},
        {"1", "hi \"all\"\n;quit", "say \"hi 'all';quit\"\n"},
    };
    // Types 1, 2 and 3 become say, say_team and say_buddy. In the last case the inner double
    // quotes turn into single ones and the newline is dropped, so the semicolon stays inside the
    // quoted argument and the whole text remains one command.
    for (const Case& c : cases)
    {
        host.cvars().set("cg_messageType", c.type, HOST_SET_CONSOLE);
        host.cvars().set("cg_messageText", c.text, HOST_SET_CONSOLE);
        host.cvars().set("cg_messagePlayer", "someone", HOST_SET_CONSOLE);
        // For an empty text the last command proves nothing, as it may stem from an earlier case.
        // The count taken here shows that none was added.
        size_t before = host.consoleCommands().size();
        ASSERT_TRUE(host.consoleCommand("messageSend"));
        EXPECT_EQ(host.cvars().string("cg_messageType"), "") << c.text;
        EXPECT_EQ(host.cvars().string("cg_messageText"), "") << c.text;
        EXPECT_EQ(host.cvars().string("cg_messagePlayer"), "") << c.text;
        if (!c.sent[0])
            EXPECT_EQ(host.consoleCommands().size(), before);
        else
            EXPECT_EQ(host.consoleCommands().back(), c.sent);
    }
}

TEST_F(ConsoleWordsTest, AutomapReversalContinuesTheSlide)
{
    start();
    // A slide begun 1000 ms ago is long finished, so expanding starts a fresh one at cg.time.
    cgs.autoMapExpandTime = cg.time - 1000;
    ASSERT_TRUE(host.consoleCommand("commandmap"));
    EXPECT_TRUE(cgs.autoMapExpanded);
    EXPECT_EQ(cgs.autoMapExpandTime, cg.time);
    // 100 ms into the slide: the way back starts 150 ms short of its end
    cgs.autoMapExpandTime = cg.time - 100;
    ASSERT_TRUE(host.consoleCommand("-mapexpand"));
    EXPECT_FALSE(cgs.autoMapExpanded);
    // The slide lasts 250 ms. After 100 ms of expanding, the reverse slide is dated 250 - 100 =
    // 150 ms back and so has 100 ms left, which keeps the map from jumping.
    EXPECT_EQ(cgs.autoMapExpandTime, cg.time - 150);
    int before = cgs.autoMapExpandTime;
    // The map is already closing, so a repeated word must leave the time alone; otherwise the
    // slide would start over with each repeat.
    ASSERT_TRUE(host.consoleCommand("-mapexpand"));
    EXPECT_EQ(cgs.autoMapExpandTime, before);
    ASSERT_TRUE(host.consoleCommand("ToggleAutoMap"));
    EXPECT_TRUE(cgs.autoMapOff);
}

TEST_F(ConsoleWordsTest, VoiceChatsOnlyFromALivingTeamPlayer)
{
    start();
    size_t mark = consoleMark();
    cgs.clientinfo[cg.clientNum].team = TEAM_SPECTATOR;
    ASSERT_TRUE(host.consoleCommand("VoiceChat Hi"));
    EXPECT_NE(consoleSince(mark).find("Can't voice chat as a spectator."), std::string::npos);
    cgs.clientinfo[cg.clientNum].team = TEAM_AXIS;
    ASSERT_TRUE(host.consoleCommand("VoiceTeamChat NeedMedic"));
    EXPECT_EQ(host.consoleCommands().back(), "cmd vsay_team NeedMedic\n");
    size_t sent = host.consoleCommands().size();
    // Zero health in the snapshot stops the chat even though the team is valid. The check is that
    // the command count stays the same.
    cg.snap->ps.stats[STAT_HEALTH] = 0;
    ASSERT_TRUE(host.consoleCommand("VoiceChat Hi"));
    EXPECT_EQ(host.consoleCommands().size(), sent);
}

TEST_F(ConsoleWordsTest, StatsDumpAsksAtMostEveryTwoSeconds)
{
    start();
    ASSERT_TRUE(host.consoleCommand("statsdump"));
    // Both words fall on the same cg.time, so the second is refused. dumpStatsTime holds the
    // earliest time for the next request, not the time of the last one.
    ASSERT_TRUE(host.consoleCommand("statsdump"));
    EXPECT_EQ(clientCommandCount("weaponstats"), 1u);
    EXPECT_EQ(cgs.dumpStatsTime, cg.time + 2000);
}

TEST_F(ConsoleWordsTest, SpeakerWordsNeedTheEditorAndTheEditorNeedsCheats)
{
    start();
    // One mark serves both checks: each looks for its own message in everything printed since.
    size_t mark = consoleMark();
    ASSERT_TRUE(host.consoleCommand("dumpSpeaker"));
    EXPECT_NE(consoleSince(mark).find("Speaker Edit mode needs to be activated to dump speakers"),
              std::string::npos);
    ASSERT_TRUE(host.consoleCommand("editSpeakers"));
    EXPECT_NE(consoleSince(mark).find("editSpeakers is cheat protected."), std::string::npos);
    EXPECT_FALSE(cg.editingSpeakers);
}

TEST_F(ConsoleWordsTest, CameraPathsLoadFromTheCamerasFolderOnly)
{
    start();
    size_t mark = consoleMark();
    // No cameras folder exists in the home directory yet, so loading fails. The client must then
    // undo what it began: camera mode off, letterbox back to 0, and the server told with
    // stopCamera.
    host.addServerCommand("startCam intro.camera 1");
    runServerCommands();
    EXPECT_NE(consoleSince(mark).find("Unable to load camera cameras/intro.camera"),
              std::string::npos);
    EXPECT_FALSE(cg.cameraMode);
    EXPECT_EQ(host.cvars().string("cg_letterbox"), "0");
    EXPECT_EQ(clientCommandCount("stopCamera"), 1u);

    // a name that climbs out of the folder is never handed to the host
    host.setCallLogging(true);
    host.clearCallLog();
    host.addServerCommand("startCam ../../profile/secret 0");
    runServerCommands();
    EXPECT_TRUE(loggedNames(CG_LOADCAMERA).empty());
    EXPECT_EQ(clientCommandCount("stopCamera"), 2u);

    mkdir((home + "/cameras").c_str(), 0755);
    std::ofstream(home + "/cameras/intro.camera") << "camera\n";
    host.addServerCommand("startCam intro 0");
    // Queued server commands are handled during the frames, so clearing the log after queueing
    // still catches the load call. The name given without an extension gets .camera added.
    host.clearCallLog();
    runServerCommands();
    // the host starts the loaded path with the letterbox on (it then plays no frames, so
    // the view ends the camera again)
    EXPECT_EQ(loggedNames(CG_LOADCAMERA).back(), "cameras/intro.camera");
    EXPECT_EQ(loggedNames(CG_STARTCAMERA).size(), 1u);
    // The letterbox is checked in the call log because the cvar may already be back at 0: the
    // camera ends again within these same frames.
    std::vector<std::string> sets = loggedNames(CG_CVAR_SET);
    EXPECT_NE(std::find(sets.begin(), sets.end(), "cg_letterbox 1"), sets.end());

    host.addServerCommand("stopCam");
    runServerCommands();
    EXPECT_FALSE(cg.cameraMode);
    EXPECT_EQ(host.cvars().string("cg_letterbox"), "0");
}

TEST_F(ConsoleWordsTest, RankIconsFromTheSecondRankOn)
{
    start();
    std::vector<std::string> noMip = loggedNames(CG_R_REGISTERSHADERNOMIP);
    auto registered = [&](const std::string& name)
    { return std::find(noMip.begin(), noMip.end(), name) != noMip.end(); };
    EXPECT_FALSE(registered("gfx/hud/ranks/rank1"));
    EXPECT_FALSE(registered("models/players/temperate/common/rank1"));
    for (int rank = 2; rank <= 11; rank++)
    {
        EXPECT_TRUE(registered("gfx/hud/ranks/rank" + std::to_string(rank))) << rank;
        EXPECT_TRUE(registered("models/players/temperate/common/rank" + std::to_string(rank)))
            << rank;
    }
    // The table is indexed by rank - 1: index 10 is rank 11 and index 0 is rank 1, whose handle
    // stays 0 because nothing is registered for it.
    EXPECT_NE(rankicons[10][0].shader, 0);
    EXPECT_EQ(rankicons[0][0].shader, 0);
}

TEST_F(ConsoleWordsTest, LogInPasswordsGoToTheServerQuotedAndAreNeverShown)
{
    start();
    struct Case
    {
        const char* cvar;
        const char* password;
        const char* sent; // "" for nothing
    } cases[] = {
        {"auth_rconPassword", "s3cret", "rconAuth \"s3cret\""},
        {"auth_refereePassword", "ref pass", "ref \"ref pass\""},
        // one argument: the separator does not start a second command
        {"auth_rconPassword", "a;quit", "rconAuth \"a;quit\""},
        {"auth_rconPassword", "bad\"pw", ""},
        {"auth_refereePassword", "", ""},
    };
    // Setting the cvar is the whole trigger; the next frame sends the password. A double quote
    // would end the quoted argument early, so such a password is not sent at all.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.password);
        size_t mark = consoleMark();
        size_t commands = host.clientCommands().size();
        size_t consoleWords = host.consoleCommands().size();
        host.cvars().set(c.cvar, c.password, HOST_SET_CONSOLE);
        ASSERT_TRUE(walkFrame(0));
        std::vector<std::string> sent(host.clientCommands().begin() + (long)commands,
                                      host.clientCommands().end());
        if (c.sent[0])
            EXPECT_EQ(sent, std::vector<std::string>{c.sent});
        else
            EXPECT_TRUE(sent.empty());
        // The password has to travel as a client command. The console queue splits at semicolons,
        // so it must not grow here.
        EXPECT_EQ(host.consoleCommands().size(), consoleWords);
        // find() with an empty search text returns 0 and not npos, so this check can run only for
        // a password that has characters.
        if (c.password[0])
        {
            EXPECT_EQ(consoleSince(mark).find(c.password), std::string::npos) << consoleSince(mark);
        }
    }
    // an unusable password is refused with a word on the console
    host.cvars().set("auth_rconPassword", "x\ny", HOST_SET_CONSOLE);
    size_t mark = consoleMark();
    ASSERT_TRUE(walkFrame(0));
    EXPECT_NE(consoleSince(mark).find("auth_rconPassword holds a character"), std::string::npos);
}

// the host asks whether a menu of the framework waits for a key to bind: yes from the press
// on a bind item until a key is taken or escape gives up
TEST_F(ConsoleWordsTest, HostLearnsWhenAMenuWaitsForAKeyToBind)
{
    const int enter = 13, escape = 27;
    start();
    mkdir((home + "/ui").c_str(), 0755);
    std::ofstream(home + "/ui/keys.menu")
        << "{\n menuDef\n {\n  name \"keys\"\n  rect 0 0 640 480\n  visible 1\n"
           "  itemDef { name \"fire\" type 13 rect 10 10 300 20 text \"Fire\" cvar "
           "\"+attack\" visible 1 }\n }\n}\n";
    ASSERT_TRUE(MenuProbeLoadMenus("ui/keys.menu"));
    MenuProbeOpen("keys");
    ASSERT_TRUE(MenuProbePointAt("keys", "fire"));
    // Pointing at the item is not enough; the waiting starts with the press.
    EXPECT_EQ(host.callModule(CG_WANTSBINDKEYS), 0);
    struct Step
    {
        int key;
        int waits;
    } steps[] = {{enter, 1}, {'k', 0}, {enter, 1}, {escape, 0}};
    // Enter starts the wait twice, once ended by the key that gets bound and once by escape. Both
    // endings must clear the flag, or the host would go on treating keys as bindings.
    for (const Step& step : steps)
    {
        MenuProbePress(step.key);
        EXPECT_EQ(host.callModule(CG_WANTSBINDKEYS), step.waits) << step.key;
    }
    EXPECT_TRUE(host.faults().empty());
}

} // namespace clienttest
