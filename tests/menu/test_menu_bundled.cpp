// The bundled menus as `make run-menu` plays them: the real menu module and server module in
// the stand-in hosts, the bundled data and the bundled menu input script, a stand-in server on
// the local network. The pictures are read back and a few of their pixels checked.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "host_cvars.h"
#include "host_local_server.h"
#include "host_menu_run.h"
#include "host_png.h"

namespace
{
// the pictures are 1280 x 960; the menus' 853.333 x 480 fill the width, centred in height
const float kScale = 1.5f;
const float kTop = 120.0f;

std::string readText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class BundledMenus : public ::testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        char folder[] = "/tmp/menu-bundled-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        root_ = folder;
        HostMenuRunSetup setup;
        setup.module = UI_FILE;
        setup.baseDir = DATA_DIR;
        setup.writeDir = root_ + "/home";
        setup.outDir = root_;
        mkdir(setup.writeDir.c_str(), 0755);
        std::string error;
        ASSERT_TRUE(HostParseInputScript("menus.input", readText(DATA_DIR "/ui/menus.input"),
                                         setup.steps, error))
            << error;
        setup.withServer = true;
        setup.server.module = HALVERN_FILE;
        setup.server.baseDir = DATA_DIR;
        setup.server.writeDir = root_ + "/server";
        mkdir(setup.server.writeDir.c_str(), 0755);
        setup.server.map = "obj_yard";
        setup.server.hostName = "Yard Night Shift";
        setup.server.players = {"Ash", "Birch", "Cedar"};
        ran_ = HostRunMenuScript(setup, result_, error);
        error_ = error;
    }

    static void TearDownTestSuite()
    {
        if (!root_.empty() && std::system(("rm -rf '" + root_ + "'").c_str()) != 0)
            ADD_FAILURE() << "left behind: " << root_;
    }

    static HostImage picture(const std::string& name)
    {
        HostImage image;
        std::string error;
        EXPECT_TRUE(HostDecodeImage(readText(root_ + "/" + name + ".png"), image, error))
            << name << ": " << error;
        return image;
    }

    // the pixel under a point of the menus' space
    static const uint8_t* at(const HostImage& image, float x, float y)
    {
        return image.pixel((int)(x * kScale), (int)(kTop + y * kScale));
    }

    // pixels brighter than grey in a rectangle of the menus' space (text on a dark field)
    static int brightPixels(const HostImage& image, float x0, float y0, float x1, float y1)
    {
        int count = 0;
        for (int y = (int)(kTop + y0 * kScale); y < (int)(kTop + y1 * kScale); y++)
            for (int x = (int)(x0 * kScale); x < (int)(x1 * kScale); x++)
                count += image.pixel(x, y)[0] > 200 && image.pixel(x, y)[1] > 200 ? 1 : 0;
        return count;
    }

    static bool gaveCommand(const std::string& command)
    {
        return std::find(result_.commands.begin(), result_.commands.end(), command) !=
               result_.commands.end();
    }

    static std::string root_;
    static HostMenuRunResult result_;
    static bool ran_;
    static std::string error_;
};

std::string BundledMenus::root_;
HostMenuRunResult BundledMenus::result_;
bool BundledMenus::ran_ = false;
std::string BundledMenus::error_;

TEST_F(BundledMenus, EveryScreenIsVisitedCleanlyAndQuitEndsTheRun)
{
    ASSERT_TRUE(ran_) << error_;
    std::vector<std::string> names;
    for (const std::string& path : result_.pictures)
        names.push_back(path.substr(root_.size() + 1));
    EXPECT_EQ(names, (std::vector<std::string>{
                         "menu-main.png", "menu-main-focus.png", "menu-create-server.png",
                         "menu-create-server-set.png", "menu-join-server.png",
                         "menu-join-server-selected.png", "menu-options.png", "menu-profile.png",
                         "menu-campaigns.png", "menu-quit-confirm.png", "menu-back-to-main.png"}));
    EXPECT_TRUE(result_.quit);
    EXPECT_EQ(result_.commands.back(), "quit");
    // every menu file and every word of their scripts was understood
    for (const char* bad :
         {"ERROR", "unknown menu", "unknown UI script", "couldn't parse", "not found", "WARNING"})
        EXPECT_EQ(result_.console.find(bad), std::string::npos) << bad << "\n" << result_.console;
}

TEST_F(BundledMenus, TheMenusDriveTheHost)
{
    ASSERT_TRUE(ran_) << error_;
    EXPECT_TRUE(gaveCommand("localservers"));
    EXPECT_TRUE(gaveCommand("listcampaigns"));
    EXPECT_TRUE(gaveCommand("map obj_yard"));
    EXPECT_TRUE(gaveCommand("connect 127.0.0.1:27960"));
    // START gave the stand-in server the create-server form: name, players, game type
    EXPECT_NE(result_.serverInfo.find("\\hostname\\yard two\\"), std::string::npos)
        << result_.serverInfo;
    EXPECT_NE(result_.serverInfo.find("\\sv_maxclients\\12\\"), std::string::npos);
    EXPECT_NE(result_.serverInfo.find("\\gametype\\2\\"), std::string::npos);
    // the profile screen made a profile in the write folder
    EXPECT_EQ(readText(root_ + "/home/profiles/rook/profile.dat"), "\"rook\"");
}

TEST_F(BundledMenus, KeyboardFocusWashesTheFocusedChoice)
{
    ASSERT_TRUE(ran_) << error_;
    HostImage before = picture("menu-main");
    HostImage focused = picture("menu-main-focus");
    // two presses of the down arrow: HOST GAME has the focus, PLAY ONLINE not
    const uint8_t* host = at(focused, 330, 245);
    EXPECT_GT(host[0], 90);
    EXPECT_GT(host[0], host[2] + 40); // amber
    EXPECT_LT(at(focused, 330, 205)[0], 40);
    EXPECT_LT(at(before, 330, 245)[0], 40);
}

TEST_F(BundledMenus, TheServerListShowsTheStandInServer)
{
    ASSERT_TRUE(ran_) << error_;
    HostImage list = picture("menu-join-server");
    // a row of text in each column of the first row, nothing in the second
    EXPECT_GT(brightPixels(list, 62, 188, 356, 208), 40);  // server name
    EXPECT_GT(brightPixels(list, 362, 188, 486, 208), 20); // map
    EXPECT_GT(brightPixels(list, 492, 188, 566, 208), 10); // players
    EXPECT_GT(brightPixels(list, 572, 188, 646, 208), 10); // game type
    EXPECT_EQ(brightPixels(list, 240, 210, 740, 360), 0);  // right of the cursor
    // searched again by REFRESH: still the one row, not listed twice
    HostImage again = picture("menu-join-server-selected");
    EXPECT_GT(brightPixels(again, 362, 188, 486, 208), 20);
    EXPECT_EQ(brightPixels(again, 240, 210, 740, 360), 0);
}

TEST_F(BundledMenus, TheSliderThumbMovesToTheClick)
{
    ASSERT_TRUE(ran_) << error_;
    HostImage options = picture("menu-options");
    // the bar starts at x 200 and spans 96 for 1..30: the click at 255 put the thumb there;
    // the default 5 had it at 213
    EXPECT_GT(at(options, 255, 203.5f)[0], 150);
    EXPECT_LT(at(options, 213, 203.5f)[0], 40);
}
// The stand-in server takes map names into a console line: a name that would add a command
// is refused and the running map goes on.
TEST(StandInServer, RefusesAMapNameThatWouldAddACommand)
{
    char folder[] = "/tmp/menu-standin-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    {
        HostLocalServer server;
        HostLocalServerSetup setup;
        setup.module = HALVERN_FILE;
        setup.baseDir = DATA_DIR;
        setup.writeDir = folder;
        setup.map = "obj_yard";
        setup.hostName = "Yard";
        std::string error;
        ASSERT_TRUE(server.start(setup, error)) << error;
        HostCvars menuCvars;
        for (const char* name : {"obj_yard;quit", "obj_yard quit", "../maps/obj_yard", ""})
        {
            EXPECT_FALSE(server.startMap(name, menuCvars, error)) << name;
            EXPECT_TRUE(server.running()) << name;
        }
        EXPECT_NE(server.lanEntry().info.find("\\mapname\\obj_yard\\"), std::string::npos);
    }
    EXPECT_EQ(std::system(("rm -rf '" + std::string(folder) + "'").c_str()), 0);
}
} // namespace
