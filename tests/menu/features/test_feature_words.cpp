// Menu script words of the module: the exact command texts, the safe forms of names placed
// into commands, and the profile file operations.
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "feature_fixture.h"

namespace
{
// Adds player, file and folder helpers to the fixture. The tests pass their script words to
// start(), set cvars or uiInfo, click() a word by the same text and then compare the command text,
// cvars or files that result.
class WordTest : public FeatureTest
{
  protected:
    // the players of the connected server; the selected one is the first
    void setPlayers(const std::vector<std::string>& names)
    {
        // The client limit is set to the number of names, so two names give "\sv_maxclients\2".
        host.setConfigString(0, "\\sv_maxclients\\" + std::to_string(names.size()) +
                                    "\\timelimit\\15");
        // Player i goes into config string 689 + i, and the strings differ only in the name. The
        // name is inserted raw, so a backslash in it would split the info string into other keys.
        for (size_t i = 0; i < names.size(); i++)
            host.setConfigString(689 + (int)i, "\\n\\" + names[i] + "\\t\\1\\mu\\0\\ref\\0");
        // A failed ASSERT in a helper leaves only the helper, not the test that called it. It also
        // needs a void return type, which is why this helper returns nothing.
        ASSERT_TRUE(host.runGuarded([] { UI_BuildPlayerList(); })) << host.lastError();
        uiInfo.playerIndex = 0;
    }
    // Reads a file; "write" is the folder below home in which it lies. A missing file gives an
    // empty string, just as an empty file does, so use exists() where the difference matters.
    std::string writeFile(const std::string& path)
    {
        std::ifstream in(home + "/write/" + path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // stat() succeeds for folders as well as files, so a test can also ask for a whole profile
    // folder such as "profiles/Ace".
    bool exists(const std::string& path)
    {
        struct stat st;
        return stat((home + "/write/" + path).c_str(), &st) == 0;
    }
    // Creates the parent folders first, because ofstream does not make them. "victim.txt" has no
    // folder of its own, so the last '/' found is the one after "write". The path stands in single
    // quotes for the shell and must not hold an apostrophe. The stream closes on return, so the
    // text is on disk before the next click.
    void putWriteFile(const std::string& path, const std::string& text)
    {
        std::string full = home + "/write/" + path;
        std::string folder = full.substr(0, full.rfind('/'));
        ASSERT_EQ(std::system(("mkdir -p '" + folder + "'").c_str()), 0);
        std::ofstream out(full, std::ios::binary);
        out << text;
    }
};

// A script word and the full command it must send, line feed included. The two can differ:
// "refMakeAllied" sends "putallies".
struct PlayerWordCase
{
    const char* word;
    const char* expected;
};

// Sends one hostile name through eight words. The quote, the ';' and the line break are dropped
// and the rest is kept, so Evil"; quit, line feed, rcon x becomes Evil quitrcon x inside one pair
// of quotes.
TEST_F(WordTest, PlayerWordsQuoteTheNameSafely)
{
    const std::vector<PlayerWordCase> cases = {
        {"voteKick", "callvote kick \"Evil quitrcon x\"\n"},
        {"voteMute", "callvote mute \"Evil quitrcon x\"\n"},
        {"refKick", "ref kick \"Evil quitrcon x\"\n"},
        {"rconBan", "rcon ban \"Evil quitrcon x\"\n"},
        {"rconMakeReferee", "rcon makeReferee \"Evil quitrcon x\"\n"},
        {"refMakeAllied", "ref putallies \"Evil quitrcon x\"\n"},
        {"ignorePlayer", "ignore \"Evil quitrcon x\"\n"},
        {"unIgnorePlayer", "unignore \"Evil quitrcon x\"\n"},
    };
    // start() takes the whole list at once, so the words are gathered before the menu is opened.
    std::vector<std::string> words;
    for (const PlayerWordCase& c : cases)
        words.push_back(c.word);
    start(words);
    // a quote, a ';' and a line break in the name cannot end the argument
    setPlayers({"Evil\"; quit\nrcon x"});
    for (const PlayerWordCase& c : cases)
    {
        SCOPED_TRACE(c.word);
        // The count is taken anew for each word, so a word that sends nothing, or two commands,
        // fails under its own name.
        size_t before = host.commands().size();
        click(c.word);
        ASSERT_EQ(host.commands().size(), before + 1);
        // EXEC_APPEND queues the text at the end of the command buffer instead of running it at
        // once.
        EXPECT_EQ(host.commands().back().when, EXEC_APPEND);
        EXPECT_EQ(host.commands().back().text, c.expected);
    }
}

TEST_F(WordTest, PlayerWordsNeedASelectedPlayer)
{
    start({"voteKick", "refWarning"});
    setPlayers({"Ann"});
    // With one player the only valid index is 0, so 1 is just past the end, and both words must
    // stay silent.
    uiInfo.playerIndex = 1;
    click("voteKick");
    click("refWarning");
    EXPECT_TRUE(host.commandBuffer().empty());
}

TEST_F(WordTest, RefWarningQuotesNameAndReason)
{
    start({"refWarning", "refWarmup"});
    setPlayers({"Ann"});
    // The typed reason and warmup time are cleaned like a name: spam"; kill becomes "spam kill"
    // and 30;quit becomes "30quit", each still one quoted argument.
    setCvar("ui_warnreason", "spam\"; kill");
    setCvar("ui_warmup", "30;quit");
    click("refWarning");
    click("refWarmup");
    EXPECT_EQ(host.commandBuffer(), "ref warn \"Ann\" \"spam kill\"\nref warmup \"30quit\"\n");
}

TEST_F(WordTest, StartServerCommandAndUserLimits)
{
    start({"StartServer"});
    loadMaps();
    // the fixture's first map is kv_depot (time limit 20, axis 30, allied 20)
    setCvar("ui_netGameType", "5");
    setCvar("ui_currentNetMap", "0");
    setCvar("ui_mapIndex", "0");
    // 5 is out of range for the dedicated setting and must arrive as 2.
    setCvar("ui_dedicated", "5");
    // The user limits are compared with the map's own values. The time limit of 20 equals the
    // map's 20, so g_userTimelimit becomes 0. The axis time of 10 differs from 30 and is passed
    // on, while the allied 0 stays 0.
    setCvar("ui_userTimelimit", "20");
    setCvar("ui_userAxisRespawnTime", "10");
    setCvar("ui_userAlliedRespawnTime", "0");
    click("StartServer");
    EXPECT_EQ(host.commandBuffer(), "wait ; wait ; map kv_depot\n");
    EXPECT_EQ(cvar("dedicated"), "2");
    EXPECT_EQ(cvar("g_gametype"), "5");
    EXPECT_EQ(cvar("g_userTimelimit"), "0");
    EXPECT_EQ(cvar("g_userAxisRespawnTime"), "10");
    EXPECT_EQ(cvar("g_userAlliedRespawnTime"), "0");
    EXPECT_EQ(cvar("ui_connecting"), "1");
}

TEST_F(WordTest, StartServerRefusesAMapNameThatAddsACommand)
{
    // The load name itself carries the ";quit", as a downloaded map description could.
    writeGameFile("scripts/zz_evil.mapinfo", "{\n map \"kv_x;quit\"\n longname \"Evil\"\n}\n");
    start({"StartServer", "voteMap", "rconMap", "refMap"});
    loadMaps();
    // The position of the new map in the list is not fixed, so it is looked up by load name. The
    // start value -1 makes the ASSERT below stop the test if the map was not loaded.
    int evil = -1;
    for (int i = 0; i < uiInfo.mapCount; i++)
        if (std::string(uiInfo.mapList[i].mapLoadName) == "kv_x;quit")
            evil = i;
    ASSERT_GE(evil, 0);
    setCvar("ui_netGameType", "5");
    setCvar("ui_currentNetMap", std::to_string(evil));
    click("StartServer");
    reopen();
    click("voteMap");
    click("rconMap");
    click("refMap");
    // One search over the whole buffer covers all four words, since it keeps the commands of the
    // earlier clicks.
    EXPECT_EQ(host.commandBuffer().find("quit"), std::string::npos) << host.commandBuffer();
}

// any save name goes out as the player typed it, unless it would end the command line
TEST_F(WordTest, SavegameNamesOnlyRefuseWhatEndsTheCommand)
{
    // Unlike player names, a bad save name is refused as a whole and not cleaned, because a
    // changed name would mean another file. The first three names are sent unchanged; the five
    // with ';', a quote, a line break or a control byte add nothing.
    start({"Savegame"});
    // The literal is split after \x9c because 'b' is a hex digit: written in one piece, the escape
    // would run on into "bung". The expected text below is split for the same reason.
    for (const char* name : {"save(2)", "d'Artagnan",
                             "\xc3\x9c"
                             "bung",
                             "a;quit", "a\"b", "a\nquit", "a\rquit", "a\x01"})
    {
        setCvar("ui_savegame", name);
        reopen();
        click("Savegame");
    }
    EXPECT_EQ(host.commandBuffer(), "savegame save(2)\nsavegame d'Artagnan\nsavegame \xc3\x9c"
                                    "bung\n");
}

TEST_F(WordTest, MapWordsNameTheNetMapOrCampaign)
{
    start({"voteMap", "refMap", "rconMap"});
    loadMaps();
    // The same index 0 is used for both lists. Game type 5 makes the words name the map kv_depot,
    // and game type 4 makes refMap name the campaign coast.
    setCvar("ui_currentNetMap", "0");
    setCvar("ui_netGameType", "5");
    click("voteMap");
    click("rconMap");
    setCvar("ui_netGameType", "4");
    click("refMap");
    EXPECT_EQ(host.commandBuffer(),
              "callvote map kv_depot\nrcon map kv_depot\nref campaign coast\n");
}

TEST_F(WordTest, JoinServerConnectsToTheSelectedServer)
{
    start({"RefreshServers", "JoinServer", "JoinDirectServer"});
    click("RefreshServers");
    // The frame gives the refresh time to fill the server list before a row is clicked.
    frame(200);
    // With rows eight units high, y = 1 * 8 + 4 = 12 is the middle of the second row, whose server
    // has the address expected below.
    clickAt(50, 1 * 8 + 4);
    size_t before = host.commands().size();
    click("JoinServer");
    // Joining may send more than one command, so the test asks only for growth and compares the
    // last one.
    ASSERT_GT(host.commands().size(), before);
    EXPECT_EQ(host.commands().back().text, "connect 10.0.0.2:27960\n");
    // The trailing space belongs to the expected value.
    EXPECT_EQ(cvar("cg_thirdPerson"), "0 ");
    // An address with a ';' is refused outright, so the command count must not move; the plain
    // address and port after it go through.
    setCvar("ui_connectToIPAddress", "1.2.3.4;quit");
    before = host.commands().size();
    reopen();
    click("JoinDirectServer");
    EXPECT_EQ(host.commands().size(), before);
    setCvar("ui_connectToIPAddress", "1.2.3.4:27961");
    reopen();
    click("JoinDirectServer");
    ASSERT_GT(host.commands().size(), before);
    EXPECT_EQ(host.commands().back().text, "connect 1.2.3.4:27961\n");
}

TEST_F(WordTest, RedirectOnlyConnectsToAnAddress)
{
    start({"redirect"});
    // The error message doubles as the redirect address. A line break in it would start a second
    // command, so nothing is sent.
    setCvar("com_errorMessage", "5.6.7.8:27960\nquit");
    click("redirect");
    EXPECT_TRUE(host.commandBuffer().empty());
    // The message is emptied even when the address is refused, so a bad redirect cannot be tried
    // again with the old text.
    EXPECT_EQ(cvar("com_errorMessage"), "");
    setCvar("com_errorMessage", "5.6.7.8:27960");
    click("redirect");
    EXPECT_EQ(host.commandBuffer(), "connect 5.6.7.8:27960\n");
}

TEST_F(WordTest, OrdersAcceptOneConversionOnly)
{
    // The order text is used as a format. One %i or %s is filled in, while two conversions or a %n
    // refuse the order, as there is no matching argument for them.
    start({"orders \"vsay_buddy %i\"", "orders \"say %s %s\"", "orders \"say %n\"",
           "voiceOrdersTeam \"vsay_team Attack\""});
    setPlayers({"Ann", "Bob"});
    // Index 1 is a single player, and %i is replaced by that number: "vsay_buddy 1".
    setCvar("cg_selectedPlayer", "1");
    click("orders \"vsay_buddy %i\"");
    reopen();
    click("orders \"say %s %s\"");
    reopen();
    click("orders \"say %n\"");
    reopen();
    EXPECT_EQ(host.commandBuffer(), "vsay_buddy 1\n");
    // the whole team is selected: one order each
    setCvar("cg_selectedPlayer", "2");
    click("voiceOrdersTeam \"vsay_team Attack\"");
    // The buffer keeps the earlier order, so the team word adds just the one line "vsay_team
    // Attack".
    EXPECT_EQ(host.commandBuffer(), "vsay_buddy 1\nvsay_team Attack\n");
}

// an order without a conversion is sent as it stands
TEST_F(WordTest, OrdersWithoutAConversionAreSentAsWritten)
{
    start({"voiceOrders \"vsay_team FTAttack\"", "orders \"vsay_team FTFallBack\""});
    setPlayers({"Ann", "Bob"});
    // Index 0 selects a single player, and with no conversion to fill, the selection leaves no
    // trace in the text.
    setCvar("cg_selectedPlayer", "0");
    click("voiceOrders \"vsay_team FTAttack\"");
    reopen();
    click("orders \"vsay_team FTFallBack\"");
    EXPECT_EQ(host.commandBuffer(), "vsay_team FTAttack\nvsay_team FTFallBack\n");
}

// With two players, index 2 stands for the whole team, and %s gives one command per player. The
// player whose name matches the cvar "name" is left out, so "Me" leaves only Bob.
TEST_F(WordTest, OrdersToTheWholeTeamLeaveOutTheLocalPlayer)
{
    start({"orders \"vsay_team %s\""});
    struct Case
    {
        const char* ownName;
        const char* expected;
    } cases[] = {
        {"Me", "vsay_team Bob\n"},
        // the list holds cleaned names
        {"^1M^7e", "vsay_team Bob\n"},
        {"Other", "vsay_team Me\nvsay_team Bob\n"},
    };
    for (const Case& c : cases)
    {
        // "^1M^7e" must be stripped of its colour codes to "Me" before it is compared. "Other"
        // matches nobody, so both players get the order.
        setCvar("name", c.ownName);
        setPlayers({"Me", "Bob"});
        setCvar("cg_selectedPlayer", "2");
        // The buffer grows over the cases, so only the part after this length belongs to the
        // current one.
        size_t before = host.commandBuffer().size();
        reopen();
        click("orders \"vsay_team %s\"");
        EXPECT_EQ(host.commandBuffer().substr(before), c.expected) << c.ownName;
    }
}

TEST_F(WordTest, VoteAndReferenceWords)
{
    start({"voteGame", "refGame", "voteTimelimit", "voteWarmupDamage", "voteInitToggles",
           "clientCheckVote", "addBot"});
    // voteInitToggles reads these server strings into the ui_vote cvars, which the vote words then
    // send. It has to be clicked before them: the 25 from config string 0 comes back as "callvote
    // timelimit 25.000000".
    host.setConfigString(32, "12");
    host.setConfigString(0, "\\timelimit\\25");
    click("voteInitToggles");
    EXPECT_EQ(cvar("ui_voteWarmupDamage"), "3");
    EXPECT_EQ(cvar("ui_voteTimelimit"), "25");
    setCvar("ui_voteGameType", "3");
    click("voteGame");
    click("refGame");
    click("voteTimelimit");
    click("voteWarmupDamage");
    EXPECT_EQ(host.commandBuffer(), "callvote gametype 3\nref gametype 3\n"
                                    "callvote timelimit 25.000000\ncallvote warmupdamage 3\n");
    // 131071 is 2^17 - 1, so the lowest 17 bits are all set and voting counts as off. 131070
    // clears just the lowest bit, and one clear bit is enough to turn cg_ui_novote back to 0.
    setCvar("cg_ui_voteFlags", "131071");
    click("clientCheckVote");
    EXPECT_EQ(cvar("cg_ui_novote"), "1");
    setCvar("cg_ui_voteFlags", "131070");
    click("clientCheckVote");
    EXPECT_EQ(cvar("cg_ui_novote"), "0");
}

// the bot comes from the character list, which this module never fills: the name is empty
TEST_F(WordTest, AddBotNamesTheCharacterSkillAndTeam)
{
    start({"addBot"});
    struct Case
    {
        int botIndex, skillIndex;
        kboolean redBlue;
        const char* expected;
    };
    // The skill is sent one higher than its index, so 0 gives 1 and 2 gives 3, and redBlue picks
    // Red or Blue. The two spaces after "addbot" surround the empty name.
    const Case cases[] = {
        {0, 0, kfalse, "addbot  1 Red\n"},
        {1, 2, ktrue, "addbot  3 Blue\n"},
    };
    for (const Case& c : cases)
    {
        uiInfo.botIndex = c.botIndex;
        uiInfo.skillIndex = c.skillIndex;
        uiInfo.redBlue = c.redBlue;
        size_t before = host.commandBuffer().size();
        click("addBot");
        EXPECT_EQ(host.commandBuffer().substr(before), c.expected);
    }
}

TEST_F(WordTest, UnknownWordPrintsOneWarning)
{
    start({"noSuchWord"});
    click("noSuchWord");
    // An unknown word must be reported once and must not reach the command buffer.
    EXPECT_EQ(countOf("^3WARNING: unknown UI script noSuchWord\n"), 1);
    EXPECT_TRUE(host.commandBuffer().empty());
}

TEST_F(WordTest, SystemCvarsApplyWithoutRateUsesSafeNetSettings)
{
    start({"systemCvarsApply"});
    // Without a rate the other two network choices are not used either: 100 packets and a
    // duplication of 5 give way to 30 and 1, next to a rate of 5000. Settings outside the network,
    // such as r_picmip, are still copied.
    setCvar("ui_rate", "");
    setCvar("ui_cl_maxpackets", "100");
    setCvar("ui_cl_packetdup", "5");
    setCvar("ui_r_picmip", "2");
    click("systemCvarsApply");
    EXPECT_EQ(cvar("rate"), "5000");
    EXPECT_EQ(cvar("cl_maxpackets"), "30");
    EXPECT_EQ(cvar("cl_packetdup"), "1");
    EXPECT_EQ(cvar("r_picmip"), "2");
    // The ui_ copy is emptied once its value has been applied.
    EXPECT_EQ(cvar("ui_r_picmip"), "");
}

TEST_F(WordTest, ProfileCreateRenameAndDelete)
{
    start({"createProfile", "renameProfile", "deleteProfile", "setDefaultProfile"});
    // The colour code is kept in profile.dat and in the cvar "name", but the folder and the
    // default profile use the cleaned name "Ace".
    setCvar("ui_profile", "^1Ace");
    click("createProfile");
    EXPECT_EQ(writeFile("profiles/Ace/profile.dat"), "\"^1Ace\"");
    EXPECT_EQ(cvar("name"), "^1Ace");
    click("setDefaultProfile");
    EXPECT_EQ(writeFile("profiles/defaultprofile.dat"), "\"Ace\"");
    EXPECT_EQ(cvar("cl_defaultProfile"), "Ace");

    putWriteFile("profiles/Ace/ndconfig.cfg", "bind x jump\n");
    putWriteFile("profiles/Ace/servercache.dat", "ACE");
    // The current profile is set to another name, so the test can tell whether files come from the
    // renamed profile or from the current one.
    setCvar("cl_profile", "Other");
    setCvar("ui_profile_renameto", "Bee");
    click("renameProfile");
    EXPECT_EQ(writeFile("profiles/Bee/profile.dat"), "\"Bee\"");
    EXPECT_EQ(writeFile("profiles/Bee/ndconfig.cfg"), "bind x jump\n");
    // the renamed profile's own server cache, not the current profile's
    EXPECT_EQ(writeFile("profiles/Bee/servercache.dat"), "ACE");
    EXPECT_FALSE(exists("profiles/Ace"));
    // Ace was the default, so the default cvar and its file must follow the rename; otherwise they
    // would name a folder that is gone.
    EXPECT_EQ(cvar("cl_defaultProfile"), "Bee");
    EXPECT_EQ(writeFile("profiles/defaultprofile.dat"), "\"Bee\"");
    // The selection moves to the new name, and the deleteProfile click below relies on this to act
    // on Bee.
    EXPECT_EQ(cvar("ui_profile"), "Bee");
    EXPECT_EQ(cvar("ui_profile_renameto"), "");

    // the default profile goes: the current one becomes the default
    click("deleteProfile");
    EXPECT_FALSE(exists("profiles/Bee"));
    EXPECT_EQ(cvar("cl_defaultProfile"), "Other");
}

TEST_F(WordTest, ProfileNamesStayInsideTheProfilesFolder)
{
    start({"createProfile", "deleteProfile", "renameProfile"});
    putWriteFile("profiles/Keep/profile.dat", "\"Keep\"");
    // This file lies beside the profiles folder, where "profiles/a/../../victim.txt" would lead.
    putWriteFile("victim.txt", "x");
    // "^1.." becomes ".." only after its colour code is removed, so the check has to look at the
    // cleaned name. The empty name would mean the profiles folder itself.
    for (const char* name : {"..", "../", "^1..", "", "a/../../victim.txt"})
    {
        SCOPED_TRACE(name);
        setCvar("ui_profile", name);
        click("deleteProfile");
        click("createProfile");
        EXPECT_TRUE(exists("profiles/Keep/profile.dat"));
        EXPECT_TRUE(exists("victim.txt"));
    }
    // a rename onto an existing profile leaves it alone
    putWriteFile("profiles/Mine/profile.dat", "\"Mine\"");
    setCvar("ui_profile", "Mine");
    setCvar("ui_profile_renameto", "Keep");
    click("renameProfile");
    // The content is compared, not just the presence of the file, because an overwritten Keep
    // would still exist.
    EXPECT_EQ(writeFile("profiles/Keep/profile.dat"), "\"Keep\"");
    EXPECT_TRUE(exists("profiles/Mine/profile.dat"));
}

// Only a profile that exists is put in use or made the default: a name that is empty,
// unusable or names no profile (a refused CREATE) leaves both as they were
TEST_F(WordTest, OnlyAnExistingProfileIsUsedOrMadeTheDefault)
{
    start({"applyProfile", "setDefaultProfile"});
    // Cur is both the profile in use and the default, so a change to either one shows.
    putWriteFile("profiles/Cur/profile.dat", "\"Cur\"");
    putWriteFile("profiles/defaultprofile.dat", "\"Cur\"");
    setCvar("cl_profile", "Cur");
    setCvar("cl_defaultProfile", "Cur");
    // "^1" is empty once the colour code is removed, and "Nobody" is a well-formed name without a
    // profile behind it.
    for (const char* name : {"", "^1", "..", "a/", "Nobody"})
    {
        SCOPED_TRACE(name);
        setCvar("ui_profile", name);
        click("applyProfile");
        click("setDefaultProfile");
        EXPECT_EQ(cvar("cl_profile"), "Cur");
        EXPECT_EQ(cvar("cl_defaultProfile"), "Cur");
        EXPECT_EQ(writeFile("profiles/defaultprofile.dat"), "\"Cur\"");
    }
    putWriteFile("profiles/Two/profile.dat", "\"^2Two\"");
    // The coloured name finds the folder "Two", and the cleaned form is what both cvars and the
    // default file receive.
    setCvar("ui_profile", "^2Two");
    click("applyProfile");
    click("setDefaultProfile");
    EXPECT_EQ(cvar("cl_profile"), "Two");
    EXPECT_EQ(cvar("cl_defaultProfile"), "Two");
    EXPECT_EQ(writeFile("profiles/defaultprofile.dat"), "\"Two\"");
}

TEST_F(WordTest, DeletingTheCurrentProfileChangesNothing)
{
    start({"deleteProfile"});
    putWriteFile("profiles/Cur/profile.dat", "\"Cur\"");
    setCvar("cl_profile", "Cur");
    // The name differs from the current profile only in case. On a file system that ignores case
    // both mean the same folder, so the comparison has to ignore case too.
    setCvar("ui_profile", "cur");
    click("deleteProfile");
    EXPECT_TRUE(exists("profiles/Cur/profile.dat"));
}

// a link without a scheme, as server admins write them, is a web page
// "serversort_N" compares with the browser's sort key, which the sort words set
TEST_F(WordTest, SortTestsFollowTheSortWords)
{
    // Builds a script that sets r<key> to 1 if the browser sorts by that key and to 2 if not.
    // start() and click() need the same text, so both take it from here.
    const auto sortTest = [](int key)
    {
        return "conditionalscript serversort_" + std::to_string(key) + " 2 ( \"setcvar r" +
               std::to_string(key) + " 1\" ) ( \"setcvar r" + std::to_string(key) + " 2\" )";
    };
    start({"ServerSortDown 2", "ServerSort 6", sortTest(0), sortTest(2), sortTest(4), sortTest(6)});
    struct Step
    {
        const char* word; // null: the browser as it starts
        const char* r0;
        const char* r2;
        const char* r4;
        const char* r6;
    };
    // The steps build on each other. The browser starts with key 0, and after each sort word just
    // one of the four results may be 1.
    const Step steps[] = {
        {nullptr, "1", "2", "2", "2"},
        {"ServerSortDown 2", "2", "1", "2", "2"},
        {"ServerSort 6", "2", "2", "2", "1"},
        {"ServerSort 6", "2", "2", "2", "1"}, // the same key again turns the direction only
    };
    for (const Step& s : steps)
    {
        SCOPED_TRACE(s.word ? s.word : "start");
        if (s.word)
            click(s.word);
        // Each test writes its cvar in either case, so no result of the step before can remain.
        for (int key : {0, 2, 4, 6})
            click(sortTest(key));
        EXPECT_EQ(cvar("r0"), s.r0);
        EXPECT_EQ(cvar("r2"), s.r2);
        EXPECT_EQ(cvar("r4"), s.r4);
        EXPECT_EQ(cvar("r6"), s.r6);
    }
}

// "ValidReplaySelected" asks the replay list: a selection inside the loaded replays
TEST_F(WordTest, ReplayTestFollowsTheReplayList)
{
    const std::string replayTest =
        "conditionalscript ValidReplaySelected 2 ( \"setcvar r 1\" ) ( \"setcvar r 2\" )";
    // The protocol is set before start(), and its number 84 matches the .dm_84 ending of the
    // replay files below.
    host.cvars().set("protocol", "84", HOST_SET_COMMAND_LINE);
    start({"LoadDemos", replayTest});
    writeGameFile("demos/match.dm_84", "x");
    writeGameFile("demos/final.dm_84", "x");
    struct Step
    {
        const char* what;
        bool load;
        // -100 is the marker because -1 is itself one of the selections under test.
        int select; // -100: leave the selection
        const char* ran;
    };
    // The steps share one list: it is empty at first, then holds two replays, so 0 and 1 are valid
    // while 2 and -1 are not.
    const Step steps[] = {
        {"no replays loaded", false, -100, "2"},
        {"two replays, the first selected", true, -100, "1"},
        {"the second selected", false, 1, "1"},
        {"past the last", false, 2, "2"},
        {"before the first", false, -1, "2"},
    };
    for (const Step& s : steps)
    {
        SCOPED_TRACE(s.what);
        if (s.load)
            click("LoadDemos");
        if (s.select != -100)
        {
            ASSERT_TRUE(host.runGuarded([&] { UI_FeederSelection(10.0f, s.select); }));
        }
        // Emptied first, so a script that runs neither branch cannot pass on the result of the
        // step before.
        setCvar("r", "");
        click(replayTest);
        EXPECT_EQ(cvar("r"), s.ran);
    }
}

TEST_F(WordTest, OpenUrlOnlyOpensWebLinks)
{
    start({"openServerURL", "validate_openURL"});
    for (const char* url : {"file:///etc/passwd", "javascript:x", "JavaScript:x", "mailto:a@b",
                            "ftp://a", "http://a b", "www.a\x01", "", "https://example.org/x",
                            "www.example.org", "example.org:8080/news"})
    {
        setCvar("ui_URL", url);
        reopen();
        click("openServerURL");
        click("validate_openURL");
    }
    // Both words are clicked for each link, yet each accepted link may be opened only once.
    EXPECT_EQ(host.lan().openedUrls(),
              (std::vector<std::string>{"https://example.org/x", "http://www.example.org",
                                        "http://example.org:8080/news"}));
}
} // namespace

namespace
{
// Adds nothing to the fixture; it gives the test below a suite name of its own.
class SkirmishWordTest : public FeatureTest
{
};

TEST_F(SkirmishWordTest, UpdateSPMenuStepsTheGameTypeForwardAndBack)
{
    start({"updateSPMenu"});
    loadMaps();
    setCvar("ui_gameType", "3");
    // The map position starts at 2, so the 0 expected in ui_mapIndex has to come from the word.
    setCvar("ui_currentMap", "2");
    frame(300);
    click("updateSPMenu");
    // single-player map lists are empty outside campaign mode: position 0
    EXPECT_EQ(cvar("ui_mapIndex"), "0");
    // forwards 3 -> 4, backwards 4 -> 3
    EXPECT_EQ(cvar("ui_gameType"), "3");
    EXPECT_EQ(cvar("ui_K3Model"), "0");
}
} // namespace
