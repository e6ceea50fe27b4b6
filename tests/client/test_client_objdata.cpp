// The map's objective description file: which file start-up opens for the game type, and
// how a bad line ends the reading with its message.
#include "client_fixture.h"

#include <cstring>
#include <fstream>
#include <sys/stat.h>

namespace clienttest
{
namespace
{

// the character and gear files are read through the same parser; only the objective
// description files count here
bool isMapFile(const std::string& name)
{
    // The extension is 8 characters long. The size check comes first because size() - 8 would wrap
    // round on a shorter name such as "maps/a", and compare() throws when its start lies past the
    // end.
    return name.rfind("maps/", 0) == 0 && name.size() > 8 &&
           name.compare(name.size() - 8, 8, ".objdata") == 0;
}

class ObjectiveDataTest : public ClientHostTest
{
  protected:
    void writeMapFile(const std::string& name, const std::string& text)
    {
        mkdir((home + "/maps").c_str(), 0755);
        std::ofstream(home + "/maps/" + name) << text;
    }
    // These are requests to open, in order, not successes: a file that does not exist is listed
    // too, which is how the fallback from one name to the next becomes visible.
    std::vector<std::string> sourcesOpened() const
    {
        std::vector<std::string> names;
        for (const HostCallRecord& call : host.callLog())
            if (call.number == CG_PC_LOAD_SOURCE && isMapFile(call.text))
                names.push_back(call.text);
        return names;
    }
};

TEST_F(ObjectiveDataTest, GameTypeFileFirstThenThePlainOne)
{
    struct Case
    {
        const char* gametype;
        bool gameTypeFile;
        std::vector<std::string> opened;
    } cases[] = {
        {"5", true, {"maps/kv_depot_gt5.objdata"}},
        {"5", false, {"maps/kv_depot_gt5.objdata", "maps/kv_depot.objdata"}},
        {"3", true, {"maps/kv_depot.objdata"}}, // game type 3 has no file of its own
    };
    for (const Case& c : cases)
    {
        HostClientGame fresh;
        fresh.setOutput(quiet, nullptr);
        // Each case gets its own folder (case5f, case5n, case3f), so a file written for one cannot
        // be found by another.
        std::string dir = home + "/case" + c.gametype + (c.gameTypeFile ? "f" : "n");
        mkdir(dir.c_str(), 0755);
        mkdir((dir + "/maps").c_str(), 0755);
        // For game type 3 this writes kv_depot_gt3.objdata, a file that is there to be found but
        // must not be asked for.
        if (c.gameTypeFile)
            std::ofstream(dir + "/maps/kv_depot_gt" + c.gametype + ".objdata")
                << "km_mapdescription axis \"Hold the depot\"\n";
        fresh.setRoots(KVR_DATA_DIR, "", dir);
        ASSERT_TRUE(fresh.loadModule(CESTRA_FILE));
        // the mirror takes the server's game type at start-up
        fresh.setConfigstring(
            0, std::string("\\mapname\\KV_Depot\\sv_maxclients\\8\\g_gametype\\") + c.gametype);
        fresh.setConfigstring(10, "VKR2 1.0.4");
        fresh.cvars().registerVar("g_gametype", c.gametype, 0);
        ASSERT_TRUE(fresh.init(0, 0, 0)) << fresh.errorText();
        std::vector<std::string> opened;
        for (const HostCallRecord& call : fresh.callLog())
            if (call.number == CG_PC_LOAD_SOURCE && isMapFile(call.text))
                opened.push_back(call.text);
        // The map was named KV_Depot above, so the expected names also show that it is put in
        // lower case before the path is built.
        EXPECT_EQ(opened, c.opened) << "game type " << c.gametype;
        fresh.shutdown();
    }
}

TEST_F(ObjectiveDataTest, BadLinesEndTheReadingWithTheirMessage)
{
    // Only the first text has a second line, and that line is bad as well: if reading went on
    // after the number 9, it would print a second message.
    struct Case
    {
        const char* text;
        const char* message;
    } cases[] = {
        {"km_objective_axis_desc 9 \"too far\"\nkm_mapdescription\n",
         "^1ERROR: bad objdata line : invalid objective number\n"},
        {"km_objective_allied_desc 2",
         "^1ERROR: bad objdata line :  description parameter required\n"},
        {"km_objective_axis_desc", "^1ERROR: bad objdata line : number parameter required\n"},
        {"km_mapdescription", "^1ERROR: bad objdata line : team parameter required\n"},
        {"km_mapdescription allied",
         "^1ERROR: bad objdata line : description parameter required\n"},
    };
    for (const Case& c : cases)
    {
        HostClientGame fresh;
        fresh.setOutput(quiet, nullptr);
        // The pointer difference gives the case's index, which works only because c is a reference
        // into the array and not a copy.
        std::string dir = home + "/bad" + std::to_string(&c - cases);
        mkdir(dir.c_str(), 0755);
        mkdir((dir + "/maps").c_str(), 0755);
        // Only the plain file is written although the game type is 5, so the text is reached
        // through the fallback from the game type's file.
        std::ofstream(dir + "/maps/kv_depot.objdata") << c.text;
        fresh.setRoots(KVR_DATA_DIR, "", dir);
        ASSERT_TRUE(fresh.loadModule(CESTRA_FILE));
        fresh.setConfigstring(0, "\\mapname\\kv_depot\\sv_maxclients\\8\\g_gametype\\5");
        fresh.setConfigstring(10, "VKR2 1.0.4");
        // A bad description file is reported on the console but does not stop start-up.
        ASSERT_TRUE(fresh.init(0, 0, 0)) << fresh.errorText();
        const std::string& console = fresh.consoleText();
        size_t at = console.find(c.message);
        EXPECT_NE(at, std::string::npos) << c.text;
        // only the first error: the reading ended there
        EXPECT_EQ(console.find("bad objdata line", at + std::strlen(c.message)), std::string::npos)
            << c.text;
        fresh.shutdown();
    }
}

TEST_F(ObjectiveDataTest, MapNameThatIsNoPlainNameOpensNoFile)
{
    setGameState();
    // Used as it stands, this name would give "maps/...objdata" or "maps/.._gt5.objdata". Both
    // pass isMapFile, so an empty list means that neither was requested, not that they were
    // filtered out.
    host.setConfigstring(0, "\\mapname\\..\\sv_maxclients\\8\\g_gametype\\5");
    ASSERT_TRUE(startClient()) << host.errorText();
    EXPECT_TRUE(sourcesOpened().empty());
}

} // namespace
} // namespace clienttest
