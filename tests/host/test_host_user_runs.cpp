// The stand-in hosts run as a user runs them: the menu host, then the client host in the same
// write folder (`make run-menu`, then `make run-client PROFILES=...`), the modern layer's
// switch files in the write folder (`MODERN=1`), an input script longer than the run.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host_keys.h"
#include "host_png.h"
#include "host_test_support.h"
#include "server_process.h"

namespace
{

std::string readText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// the pictures the renderer drew for one snap of the client's call log ("---- <snap> at")
std::string picturesOfSnap(const std::string& log, const std::string& snap)
{
    size_t from = log.find("---- " + snap + " at ");
    if (from == std::string::npos)
        return "";
    size_t to = log.find("\n---- ", from + 1);
    return log.substr(from, to == std::string::npos ? std::string::npos : to - from);
}

// a menu user's script: PROFILE on the main menu, a new profile named rook, created (in use
// and the default from then on)
const char* const kMakeProfile = "at 200: menu-click 200 355\n"
                                 "at 600: menu-click 600 312\n"
                                 "at 650: key r down\nat 660: key r up\n"
                                 "at 670: key o down\nat 680: key o up\n"
                                 "at 690: key o down\nat 700: key o up\n"
                                 "at 710: key k down\nat 720: key k up\n"
                                 "at 730: key enter down\nat 740: key enter up\n"
                                 "at 900: menu-click 500 349\n";

// the player's script: the scores held on Tab, then the deployment panel opened by L
const char* const kTabThenL = "at 1000: key tab down\n"
                              "at 1500: snap scores\n"
                              "at 1600: key tab up\n"
                              "at 2000: key l down\n"
                              "at 2050: key l up\n"
                              "at 2500: snap deploy\n";

class UserRunsTest : public TempHomeTest
{
  protected:
    // the menu host with a script in the write folder `writeDir`; its output
    std::string runMenus(const std::string& writeDir, const std::string& script)
    {
        std::ofstream(home + "/menus.input") << script;
        ServerProcess menus;
        EXPECT_TRUE(
            menus.start({UI_HOST_FILE, "--writedir", writeDir, "--input", home + "/menus.input"}));
        EXPECT_EQ(menus.finish(), 0) << menus.output();
        return menus.output();
    }

    // the client host beside the server on obj_yard for `seconds`; its output
    std::string runClient(const std::string& writeDir, const std::string& script,
                          const std::string& seconds)
    {
        std::ofstream(home + "/play.input") << script;
        ServerProcess client;
        EXPECT_TRUE(
            client.start({HALVERN_HOST_FILE, "--module", HALVERN_FILE, "--basedir", KVR_DATA_DIR,
                          "--writedir", writeDir, "--seconds", seconds, "--client", "--input",
                          home + "/play.input", "+set", "g_warmup", "0", "+map", "obj_yard"}));
        client.closeInput();
        EXPECT_EQ(client.finish(), 0) << client.output();
        return client.output();
    }

    // the modern layer's switch files, as `MODERN=1` writes them
    void writeSwitchFiles(const std::string& writeDir)
    {
        ASSERT_EQ(std::system(("mkdir -p '" + writeDir + "/vkr2_ui/backgrounds'").c_str()), 0);
        std::ofstream(writeDir + "/vkr2_ui/runtime.cfg") << "VKR2_MODERN_UI 1\n";
        std::ofstream(writeDir + "/vkr2_ui/backgrounds/runtime.cfg") << "VKR2_BACKGROUNDS 1\n";
    }
};

// A profile made in the menus keeps every key the player had: its settings file binds each
// default key, and the client that plays it finds Tab and L where they were.
TEST_F(UserRunsTest, AProfileMadeInTheMenusKeepsEveryKey)
{
    const std::string writeDir = home + "/ui-home";
    runMenus(writeDir, kMakeProfile);
    ASSERT_EQ(readText(writeDir + "/profiles/defaultprofile.dat"), "\"rook\"");
    const std::string saved = readText(writeDir + "/profiles/rook/ndconfig.cfg");
    for (const auto& b : HostDefaultBindings())
        EXPECT_NE(saved.find("\nbind " + HostBindKeyName(b.first) + " \"" + b.second + "\"\n"),
                  std::string::npos)
            << HostBindKeyName(b.first) << " " << b.second << "\n"
            << saved;

    const std::string out = runClient(writeDir, kTabThenL, "3");
    EXPECT_NE(out.find("profile rook: key bindings and name read from"), std::string::npos) << out;
    const std::string log = readText(writeDir + "/client-calls.log");
    // the scoreboard's flags, the deployment panel's back
    EXPECT_NE(picturesOfSnap(log, "scores").find("(gfx/flags/world_flags)"), std::string::npos);
    EXPECT_NE(picturesOfSnap(log, "deploy").find("(gfx/limbo/limbo_back)"), std::string::npos);
}

// With the switch files in the write folder the client draws its modern scoreboard and
// deployment panel (in the modern layer's fonts) and the menus their modern focus (a light
// edge over the focused choice instead of the amber wash alone); without them, the classic
// screens.
TEST_F(UserRunsTest, TheSwitchFilesDrawTheModernScreens)
{
    const std::string kModernFont = "(fonts/vkr2_ui/";
    const char* const kFocus = "at 200: key down down\nat 250: key down up\n"
                               "at 300: key down down\nat 350: key down up\n"
                               "at 500: snap focus\n";
    struct Case
    {
        const char* folder;
        bool modern;
    };
    for (const Case& c : {Case{"classic", false}, Case{"modern", true}})
    {
        SCOPED_TRACE(c.folder);
        const std::string writeDir = home + "/" + c.folder;
        if (c.modern)
            writeSwitchFiles(writeDir);
        runClient(writeDir, kTabThenL, "3");
        const std::string log = readText(writeDir + "/client-calls.log");
        for (const char* snap : {"scores", "deploy"})
        {
            const std::string pictures = picturesOfSnap(log, snap);
            ASSERT_FALSE(pictures.empty()) << snap;
            EXPECT_EQ(pictures.find(kModernFont) != std::string::npos, c.modern) << snap;
        }
        EXPECT_EQ(picturesOfSnap(log, "scores").find("(gfx/flags/world_flags)") !=
                      std::string::npos,
                  !c.modern);

        runMenus(writeDir, kFocus);
        HostImage focus;
        std::string error;
        ASSERT_TRUE(HostDecodeImage(readText(writeDir + "/focus.png"), focus, error)) << error;
        ASSERT_EQ(focus.width, 1280);
        ASSERT_EQ(focus.height, 960);
        // the top edge of HOST GAME's focus (the menus' 200, 221 in the 1280 x 960 picture)
        const uint8_t* edge = focus.pixel(300, 452);
        EXPECT_EQ(edge[0] > 240 && edge[1] > 240 && edge[2] > 240, c.modern)
            << (int)edge[0] << " " << (int)edge[1] << " " << (int)edge[2];
    }
}

// Steps of an input script that the run ends before are said at the start, with their lines.
TEST_F(UserRunsTest, StepsPastTheRunsEndAreSaidAtTheStart)
{
    const std::string out = runClient(home + "/late",
                                      "at 500: cmd say in time\n"
                                      "// the run lasts 1 s\n"
                                      "at 50000: cmd say too late\n",
                                      "1");
    EXPECT_NE(out.find("play.input, line 3: at 50000 ms is past the run's end (steps up to "),
              std::string::npos)
        << out;
    EXPECT_LT(out.find("past the run's end"), out.find("in time"));
    EXPECT_EQ(out.find("too late"), std::string::npos);
    EXPECT_EQ(out.find("line 1: at 500 ms is past"), std::string::npos);
}

} // namespace
