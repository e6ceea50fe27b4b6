// The bundled menus as `make run-menu` plays them: the real menu module and server module in
// the stand-in hosts, the bundled data and the bundled menu input script, a stand-in server on
// the local network. The pictures are read back and a few of their pixels checked.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "host_cvars.h"
#include "host_local_server.h"
#include "host_menu.h"
#include "host_menu_run.h"
#include "host_keys.h"
#include "host_menu_settings.h"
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
        setup.describedServers = HostDescribedLanServers();
        ran_ = HostRunMenuScript(setup, result_, error);
        error_ = error;
        // the next start in the same write folder: the main menu, then the options
        setup.withServer = false;
        ASSERT_TRUE(HostParseInputScript("again.input",
                                         "at 200: snap again-main\n"
                                         "at 300: menu-click 200 315\n"
                                         "at 700: snap again-options\n",
                                         setup.steps, error))
            << error;
        againRan_ = HostRunMenuScript(setup, again_, error);
        error_ += error;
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
    static HostMenuRunResult again_;
    static bool againRan_;
    static std::string error_;
};

std::string BundledMenus::root_;
HostMenuRunResult BundledMenus::result_;
bool BundledMenus::ran_ = false;
HostMenuRunResult BundledMenus::again_;
bool BundledMenus::againRan_ = false;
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
                         "menu-join-server-by-players.png", "menu-join-server-selected.png",
                         "menu-options.png", "menu-profile.png", "menu-campaigns.png",
                         "menu-quit-confirm.png", "menu-quit-left.png", "menu-back-to-main.png"}));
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

TEST_F(BundledMenus, TheServerListShowsTheLocalNetworkSortedByPlayers)
{
    ASSERT_TRUE(ran_) << error_;
    HostImage list = picture("menu-join-server");
    // a row of text in each column of the first row; four rows, nothing below them
    EXPECT_GT(brightPixels(list, 62, 188, 356, 208), 40);  // server name
    EXPECT_GT(brightPixels(list, 362, 188, 486, 208), 20); // map
    EXPECT_GT(brightPixels(list, 492, 188, 566, 208), 10); // players
    EXPECT_GT(brightPixels(list, 572, 188, 646, 208), 10); // game type
    for (int row = 1; row < 4; row++)
        EXPECT_GT(brightPixels(list, 362, 188 + 22 * row, 486, 208 + 22 * row), 20) << row;
    EXPECT_EQ(brightPixels(list, 240, 280, 740, 360), 0);
    // first by name: Cold Start (1 player), Depot Regulars (2), Harbour Practice (0), the
    // stand-in server "yard two" (3); sorted by players: fewest first, then, clicked again,
    // most first. The name column's text left of the cursor tells the rows apart (the first
    // row, selected, is drawn differently and left out)
    HostImage fewest = picture("menu-join-server-by-players");
    HostImage most = picture("menu-join-server-selected");
    auto name = [&](const HostImage& image, int row)
    { return brightPixels(image, 62, 188 + 22 * row, 190, 208 + 22 * row); };
    EXPECT_NE(name(list, 1), name(list, 2));
    EXPECT_NE(name(list, 2), name(list, 3));
    EXPECT_EQ(name(fewest, 2), name(list, 1)); // Depot Regulars
    EXPECT_EQ(name(fewest, 3), name(list, 3)); // yard two
    EXPECT_EQ(name(most, 1), name(list, 1));
    EXPECT_EQ(name(most, 2), name(fewest, 1)); // Cold Start
    EXPECT_EQ(name(most, 3), name(list, 2));   // Harbour Practice
    // searched again by REFRESH: still four rows, none listed twice
    EXPECT_EQ(brightPixels(most, 240, 280, 740, 360), 0);
    EXPECT_NE(result_.console.find("4 servers listed in browser with 6 players."),
              std::string::npos)
        << result_.console;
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
TEST_F(BundledMenus, TheQuitWindowOpensWithNoFocused)
{
    ASSERT_TRUE(ran_) << error_;
    HostImage quit = picture("menu-quit-confirm");
    // the window at 226 170; NO at 220 85 and YES at 60 85, 120 x 30 each
    const uint8_t* no = at(quit, 455, 258);
    EXPECT_GT(no[0], 90);
    EXPECT_GT(no[0], no[2] + 40); // amber
    EXPECT_LT(at(quit, 295, 258)[0], 60);
    // the left arrow moves the focus to YES, as the main menu's hint promises
    HostImage left = picture("menu-quit-left");
    EXPECT_GT(at(left, 295, 258)[0], 90);
    EXPECT_GT(at(left, 295, 258)[0], at(left, 295, 258)[2] + 40);
    EXPECT_LT(at(left, 455, 258)[0], 60);
}

// What the menus changed in one run is there at the next start: the settings file of the
// profile in use, named by the default profile file, read back.
TEST_F(BundledMenus, TheNextStartKeepsTheSettingsAndTheProfile)
{
    ASSERT_TRUE(ran_) << error_;
    ASSERT_TRUE(againRan_) << error_;
    EXPECT_EQ(readText(root_ + "/home/profiles/defaultprofile.dat"), "\"rook\"");
    std::string saved = readText(root_ + "/home/profiles/rook/ndconfig.cfg");
    EXPECT_NE(saved.find("seta name \"rook\"\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("bind g \"+reload\"\n"), std::string::npos) << saved;
    struct Kept
    {
        const char* name;
        const char* before; // the engine's default
    };
    for (const Kept& k : {Kept{"name", "Player"}, Kept{"sensitivity", "5"}, Kept{"m_filter", "0"},
                          Kept{"com_maxfps", "85"}, Kept{"cl_profile", ""}})
    {
        EXPECT_NE(result_.cvars[k.name], k.before) << k.name;
        EXPECT_EQ(again_.cvars[k.name], result_.cvars[k.name]) << k.name;
    }
    EXPECT_EQ(again_.cvars["name"], "rook");
    EXPECT_EQ(again_.cvars["m_filter"], "1");
    EXPECT_EQ(again_.cvars["com_maxfps"], "125");
    EXPECT_EQ(again_.bindings['g'], "+reload");
    EXPECT_EQ(again_.bindings['r'], "+reload");
    // the main menu shows the profile in use (empty at the first start), the options the
    // slider where the click put it
    EXPECT_EQ(brightPixels(picture("menu-main"), 420, 250, 780, 274), 0);
    EXPECT_GT(brightPixels(picture("again-main"), 420, 250, 780, 274), 20);
    HostImage options = picture("again-options");
    EXPECT_GT(at(options, 255, 203.5f)[0], 150);
    EXPECT_LT(at(options, 213, 203.5f)[0], 40);
}

// A menu input script that types a word into the field under a point, as a player does:
// click, end, clear, the letters, Enter.
std::string typeInto(int& at, int x, int y, const std::string& word)
{
    std::string script = "at " + std::to_string(at) + ": menu-click " + std::to_string(x) + " " +
                         std::to_string(y) + "\n";
    std::vector<std::string> keys = {"end"};
    keys.insert(keys.end(), 12, "backspace");
    for (char c : word)
        keys.push_back(std::string(1, c));
    keys.push_back("enter");
    for (const std::string& key : keys)
    {
        script += "at " + std::to_string(at += 10) + ": key " + key + " down\n";
        script += "at " + std::to_string(at += 10) + ": key " + key + " up\n";
    }
    at += 100;
    return script;
}

std::string clickAt(int& at, int x, int y)
{
    std::string step = "at " + std::to_string(at) + ": menu-click " + std::to_string(x) + " " +
                       std::to_string(y) + "\n";
    at += 200;
    return step;
}

// The profile menu: profiles made, one chosen as the one in use, one renamed, one deleted (the
// one in use is kept); the name the player typed stays his name.
TEST(BundledProfileMenu, ProfilesAreMadeChosenRenamedAndDeleted)
{
    char folder[] = "/tmp/menu-profiles-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string home = folder;
    // the name field at 600 312, CREATE at 500 349, USE at 680 349, DELETE at 500 387, the
    // rename field at 200 312, RENAME at 140 349; the list's rows from 171, 22 apart
    int at = 300;
    std::string script = "at 200: cmd set name Vale\n";
    // each step a statement of its own: the script's times grow in order
    auto click = [&](int x, int y) { script += clickAt(at, x, y); };
    auto type = [&](int x, int y, const char* word) { script += typeInto(at, x, y, word); };
    click(200, 355);
    for (const char* profile : {"alpha", "beta", "omega"})
    {
        type(600, 312, profile);
        click(500, 349);
    }
    click(500, 171); // alpha in use
    click(680, 349);
    click(500, 193); // beta renamed gamma
    type(200, 312, "gamma");
    click(140, 349);
    click(500, 215); // omega deleted
    click(500, 387);
    click(500, 171); // alpha, in use, kept
    click(500, 387);
    script += "at " + std::to_string(at) + ": snap profiles\n";
    HostMenuRunSetup setup;
    setup.module = UI_FILE;
    setup.baseDir = DATA_DIR;
    setup.writeDir = home;
    setup.outDir = home;
    std::string error;
    ASSERT_TRUE(HostParseInputScript("profiles.input", script, setup.steps, error)) << error;
    HostMenuRunResult result;
    ASSERT_TRUE(HostRunMenuScript(setup, result, error)) << error;
    EXPECT_EQ(result.cvars["name"], "Vale");
    EXPECT_EQ(result.cvars["cl_profile"], "alpha");
    EXPECT_EQ(readText(home + "/profiles/defaultprofile.dat"), "\"alpha\"");
    EXPECT_EQ(readText(home + "/profiles/alpha/profile.dat"), "\"alpha\"");
    EXPECT_EQ(readText(home + "/profiles/gamma/profile.dat"), "\"gamma\"");
    struct stat info;
    EXPECT_NE(stat((home + "/profiles/beta").c_str(), &info), 0);
    EXPECT_NE(stat((home + "/profiles/omega").c_str(), &info), 0);
    EXPECT_EQ(result.console.find("WARNING"), std::string::npos) << result.console;
    EXPECT_EQ(std::system(("rm -rf '" + home + "'").c_str()), 0);
}

// A profile chosen where the file naming the profile in use is a FIFO and the profile's settings
// file a folder: the run ends, nothing is written into the FIFO (a reader holds its other end,
// or the write would wait for one for good), and no temporary settings file is left behind.
TEST(BundledProfileMenu, AFifoOrAFolderInPlaceOfAProfileFileIsLeftAlone)
{
    char folder[] = "/tmp/menu-fifo-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string home = folder;
    mkdir((home + "/profiles").c_str(), 0755);
    mkdir((home + "/profiles/alpha").c_str(), 0755);
    mkdir((home + "/profiles/alpha/ndconfig.cfg").c_str(), 0755);
    const std::string fifo = home + "/profiles/defaultprofile.dat";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    int at = 300;
    std::string script = "at 200: cmd set name Vale\n";
    script += clickAt(at, 200, 355);
    script += typeInto(at, 600, 312, "alpha");
    script += clickAt(at, 500, 349); // CREATE
    script += clickAt(at, 500, 171); // alpha
    script += clickAt(at, 680, 349); // USE
    HostMenuRunSetup setup;
    setup.module = UI_FILE;
    setup.baseDir = DATA_DIR;
    setup.writeDir = home;
    setup.outDir = home;
    std::string error;
    ASSERT_TRUE(HostParseInputScript("fifo.input", script, setup.steps, error)) << error;
    HostMenuRunResult result;
    EXPECT_TRUE(HostRunMenuScript(setup, result, error)) << error;
    EXPECT_EQ(result.cvars["cl_profile"], "alpha");
    char byte;
    EXPECT_LE(read(reader, &byte, 1), 0);
    close(reader);
    struct stat info;
    EXPECT_EQ(lstat(fifo.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    EXPECT_NE(stat((home + "/profiles/alpha/ndconfig.cfg.tmp").c_str(), &info), 0);
    EXPECT_EQ(std::system(("rm -rf '" + home + "'").c_str()), 0);
}

// The menus start with the default profile where the file naming the profile in use is not a
// regular file, and say which file was refused and why, its path shown without the control
// characters of the write folder's name.
TEST(BundledProfileMenu, AProfileFileThatIsNoRegularFileIsRefusedWithItsReason)
{
    const struct
    {
        const char* kind;
        int (*make)(const char* path);
    } cases[] = {
        {"fifo", [](const char* path) { return mkfifo(path, 0644); }},
        {"folder", [](const char* path) { return mkdir(path, 0755); }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.kind);
        char folder[] = "/tmp/menu\033refused-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        const std::string home = folder;
        mkdir((home + "/profiles").c_str(), 0755);
        ASSERT_EQ(c.make((home + "/profiles/defaultprofile.dat").c_str()), 0);
        HostMenuRunSetup setup;
        setup.module = UI_FILE;
        setup.baseDir = DATA_DIR;
        setup.writeDir = home;
        setup.outDir = home;
        std::string error;
        ASSERT_TRUE(HostParseInputScript("refused.input", "at 200: cmd set name Vale\n",
                                         setup.steps, error))
            << error;
        HostMenuRunResult result;
        EXPECT_TRUE(HostRunMenuScript(setup, result, error)) << error;
        std::string shown = home;
        std::replace(shown.begin(), shown.end(), '\033', '?');
        EXPECT_NE(result.console.find("^3\"" + shown +
                                      "/profiles/defaultprofile.dat\" is not a regular file\n"),
                  std::string::npos)
            << result.console;
        EXPECT_EQ(result.console.find('\033'), std::string::npos);
        EXPECT_EQ(result.cvars["cl_profile"], "");
        EXPECT_EQ(std::system(("rm -rf '" + home + "'").c_str()), 0);
    }
}

// The quit window keeps the mouse while it is open: the QUIT button behind it is neither
// washed by the cursor over it nor chosen by a click on it.
TEST(BundledQuitWindow, TheMenuBehindGetsNoMouse)
{
    char folder[] = "/tmp/menu-modal-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string home = folder;
    HostMenuRunSetup setup;
    setup.module = UI_FILE;
    setup.baseDir = DATA_DIR;
    setup.writeDir = home;
    setup.outDir = home;
    std::string error;
    ASSERT_TRUE(HostParseInputScript("modal.input",
                                     "at 200: key escape down\nat 250: key escape up\n"
                                     "at 500: mouse -10000 -10000\nat 510: mouse 200 425\n"
                                     "at 700: snap over-quit\nat 800: menu-click 200 425\n"
                                     "at 1000: snap clicked-quit\n",
                                     setup.steps, error))
        << error;
    HostMenuRunResult result;
    ASSERT_TRUE(HostRunMenuScript(setup, result, error)) << error;
    for (const char* name : {"over-quit", "clicked-quit"})
    {
        HostImage image;
        ASSERT_TRUE(HostDecodeImage(readText(home + "/" + name + ".png"), image, error)) << error;
        // beside the QUIT label (menu point 300 425): the dark list, no amber wash
        const uint8_t* beside = image.pixel((int)(300 * kScale), (int)(kTop + 425 * kScale));
        EXPECT_LT(beside[0], 60) << name;
        // the window is still open: NO keeps its amber focus
        const uint8_t* no = image.pixel((int)(455 * kScale), (int)(kTop + 258 * kScale));
        EXPECT_GT(no[0], no[2] + 40) << name;
    }
    EXPECT_FALSE(result.quit);
    EXPECT_EQ(std::system(("rm -rf '" + home + "'").c_str()), 0);
}

// A menu run of the bundled menus in a fresh write folder; the folder is removed at the end
struct BundledRun
{
    std::string home;
    HostMenuRunResult result;
    bool ok = false;
    std::string error;

    explicit BundledRun(const std::string& script, bool withServer = false)
    {
        char folder[] = "/tmp/menu-run-XXXXXX";
        if (!mkdtemp(folder))
            return;
        home = folder;
        HostMenuRunSetup setup;
        setup.module = UI_FILE;
        setup.baseDir = DATA_DIR;
        setup.writeDir = home;
        setup.outDir = home;
        if (withServer)
        {
            setup.withServer = true;
            setup.server.module = HALVERN_FILE;
            setup.server.baseDir = DATA_DIR;
            setup.server.writeDir = home + "/server";
            mkdir(setup.server.writeDir.c_str(), 0755);
            setup.server.map = "obj_yard";
            setup.server.hostName = "Yard";
            setup.describedServers = HostDescribedLanServers();
        }
        if (!HostParseInputScript("run.input", script, setup.steps, error))
            return;
        ok = HostRunMenuScript(setup, result, error);
    }
    ~BundledRun()
    {
        if (!home.empty() && std::system(("rm -rf '" + home + "'").c_str()) != 0)
            ADD_FAILURE() << "left behind: " << home;
    }
    HostImage picture(const std::string& name) const
    {
        HostImage image;
        std::string problem;
        EXPECT_TRUE(HostDecodeImage(readText(home + "/" + name + ".png"), image, problem))
            << name << ": " << problem;
        return image;
    }
    bool gave(const std::string& prefix) const
    {
        for (const std::string& command : result.commands)
            if (command.rfind(prefix, 0) == 0)
                return true;
        return false;
    }
};

// the amber frame of the error windows (176 150, 500 x 200), at the middle of its top edge
bool errorWindowShown(const HostImage& image)
{
    const uint8_t* edge = image.pixel((int)(426 * kScale), (int)(kTop + 151 * kScale));
    return edge[0] > 180 && edge[2] < 110;
}

// QUIT, then YES in the quit window
const char* const kQuitSteps = "at 2000: menu-click 200 425\n"
                               "at 2300: menu-click 300 270\n";

// A connection the host refused brings the main menu with the window its message asks for;
// the window shows, OK closes it, and the main menu answers again: QUIT quits
TEST(BundledErrorWindows, ARefusedConnectionIsShownAndTheMainMenuStaysUsable)
{
    struct Case
    {
        const char* message; // the host's message for the refused connection
        const char* left;    // com_errorMessage while the window is open
    } cases[] = {
        {"Server is for low pings only", "Server is for low pings only"},
        {"Invalid password", "Invalid password"},
        {"ND://192.0.2.7:27960", "192.0.2.7:27960"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.message);
        BundledRun run(std::string("at 200: cmd set ui_autoredirect 0\n"
                                   "at 300: cmd set com_errorMessage \"") +
                       c.message +
                       "\"\n"
                       "at 400: cmd connect 192.0.2.1:27960\n"
                       "at 700: snap refused\n"
                       "at 800: menu-click 426 320\n" // OK
                       "at 1000: snap answered\n" +
                       kQuitSteps);
        ASSERT_TRUE(run.ok) << run.error;
        EXPECT_TRUE(errorWindowShown(run.picture("refused")));
        EXPECT_FALSE(errorWindowShown(run.picture("answered")));
        EXPECT_EQ(run.result.cvars["com_errorMessage"], "");
        EXPECT_TRUE(run.result.quit) << run.result.console;
        EXPECT_EQ(run.result.console.find("no menu named"), std::string::npos)
            << run.result.console;
    }
}

// A listen server the create-server page refuses to start shows why; the page answers again
TEST(BundledErrorWindows, AGameTheCreateServerPageCannotStartIsShown)
{
    BundledRun run("at 200: cmd set sv_punkbuster 1\n"
                   "at 210: cmd set cl_punkbuster 0\n"
                   "at 300: menu-click 200 235\n"
                   "at 700: menu-click 480 425\n"
                   "at 900: snap refused\n"
                   "at 1000: key enter down\nat 1050: key enter up\n"
                   "at 1200: snap answered\n"
                   "at 1300: menu-click 680 425\n" // BACK to the main menu
                   "at 1600: snap back\n" +
                   std::string(kQuitSteps));
    ASSERT_TRUE(run.ok) << run.error;
    EXPECT_TRUE(errorWindowShown(run.picture("refused")));
    EXPECT_FALSE(errorWindowShown(run.picture("answered")));
    EXPECT_FALSE(run.gave("map "));
    EXPECT_TRUE(run.result.quit) << run.result.console;
    EXPECT_EQ(run.result.console.find("no menu named"), std::string::npos) << run.result.console;
}

// The create-server page's first offer, started as it is, is a server the browser lists
TEST(BundledCreateServer, TheDefaultsMakeAServerTheBrowserLists)
{
    BundledRun run("at 200: menu-click 200 235\n"
                   "at 600: menu-click 480 425\n"
                   "at 1000: menu-click 200 195\n"
                   "at 1600: snap list\n",
                   true);
    ASSERT_TRUE(run.ok) << run.error;
    EXPECT_TRUE(run.gave("map obj_")) << run.result.console;
    EXPECT_NE(run.result.serverInfo.find("\\mapname\\obj_"), std::string::npos)
        << run.result.serverInfo;
    // the stand-in server and the three described ones
    EXPECT_NE(run.result.console.find("4 servers listed in browser"), std::string::npos)
        << run.result.console;
}

// The campaigns page lists the campaigns and describes them, but starts none
TEST(BundledCampaigns, ThePageStartsNoGame)
{
    BundledRun run("at 200: menu-click 200 275\n"
                   "at 600: menu-click 200 171\n"
                   "at 800: menu-click 480 425\n"
                   "at 1200: snap campaigns\n",
                   true);
    ASSERT_TRUE(run.ok) << run.error;
    EXPECT_TRUE(run.gave("listcampaigns"));
    EXPECT_FALSE(run.gave("map ")) << run.result.console;
    EXPECT_EQ(run.result.serverInfo.find("\\gametype\\4\\"), std::string::npos);
}

// The profile chosen with USE brings its own name and keys; the profile left keeps what was
// changed under it, and a CREATE without a usable name changes neither the profile in use nor
// the default
TEST(BundledProfileMenu, TheChosenProfileBringsItsNameAndKeys)
{
    int at = 300;
    std::string script = "at 200: cmd set name Vale\n";
    auto click = [&](int x, int y) { script += clickAt(at, x, y); };
    auto type = [&](int x, int y, const char* word) { script += typeInto(at, x, y, word); };
    auto console = [&](const char* line)
    { script += "at " + std::to_string(at += 20) + ": cmd " + line + "\n"; };
    click(200, 355);
    type(600, 312, "alpha");
    click(500, 349);
    console("set name Ash");
    console("bind h +reload");
    type(600, 312, "beta");
    click(500, 349);
    console("set name Birch");
    console("bind h +attack");
    click(500, 171); // alpha in use again
    click(680, 349);
    type(600, 312, ""); // CREATE without a name
    click(500, 349);
    BundledRun run(script);
    ASSERT_TRUE(run.ok) << run.error;
    EXPECT_EQ(run.result.cvars["cl_profile"], "alpha");
    EXPECT_EQ(run.result.cvars["cl_defaultProfile"], "alpha");
    EXPECT_EQ(run.result.cvars["name"], "Ash");
    EXPECT_EQ(run.result.bindings['h'], "+reload");
    EXPECT_EQ(readText(run.home + "/profiles/defaultprofile.dat"), "\"alpha\"");
    const std::string alpha = readText(run.home + "/profiles/alpha/ndconfig.cfg");
    const std::string beta = readText(run.home + "/profiles/beta/ndconfig.cfg");
    EXPECT_NE(alpha.find("seta name \"Ash\"\n"), std::string::npos) << alpha;
    EXPECT_NE(alpha.find("bind h \"+reload\"\n"), std::string::npos) << alpha;
    EXPECT_NE(beta.find("seta name \"Birch\"\n"), std::string::npos) << beta;
    EXPECT_NE(beta.find("bind h \"+attack\"\n"), std::string::npos) << beta;
    // the settings made before the first profile stay in the file of no profile
    EXPECT_NE(readText(run.home + "/ndconfig.cfg").find("seta name \"Vale\"\n"), std::string::npos);
}

// Settings files from the write folder are outside input: bad lines are told and skipped,
// a profile name that leaves its folder is not used.
// The create-server page's name field starts with the name the server host gives a server
// started without one (its dedicated tests hold that side), not a placeholder
TEST(MenuSettings, TheServerNameStartsAsTheServersOwn)
{
    HostMenu host;
    HostMenuEngineDefaults(host);
    EXPECT_EQ(host.cvars().string("sv_hostname"), "halvern stand-in");
}

TEST(MenuSettings, BadSettingsFilesAreSurvived)
{
    char folder[] = "/tmp/menu-settings-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string home = folder;
    mkdir((home + "/profiles").c_str(), 0755);
    {
        std::ofstream(home + "/profiles/defaultprofile.dat") << "\"../outside\"";
        std::ofstream(home + "/ndconfig.cfg")
            << "bind nosuchkey \"+attack\"\nbind F3 \"vote yes\"\nseta ui_kept \"a\x01b\"\n"
               "unbind w\nexec other.cfg\nseta\n";
        HostMenu host;
        host.setRoots(DATA_DIR, "", home);
        HostMenuEngineDefaults(host);
        std::vector<std::string> notRun = HostMenuLoadSettings(host);
        EXPECT_EQ(host.cvars().string("cl_profile"), "");
        EXPECT_EQ(HostMenuSettingsPath(host), "ndconfig.cfg");
        EXPECT_EQ(notRun, (std::vector<std::string>{"exec other.cfg", "seta"}));
        EXPECT_NE(host.consoleText().find("\"nosuchkey\" isn't a valid key"), std::string::npos);
        EXPECT_EQ(host.bindings().at(147), "vote yes");
        EXPECT_EQ(host.bindings().count('w'), 0u);
        // written back without the control character
        ASSERT_TRUE(HostMenuWriteSettings(host, HostMenuSettingsPath(host)));
        std::string saved = readText(home + "/ndconfig.cfg");
        EXPECT_NE(saved.find("seta ui_kept \"a"), std::string::npos) << saved;
        EXPECT_EQ(saved.find('\x01'), std::string::npos);
        EXPECT_NE(saved.find("bind F3 \"vote yes\"\n"), std::string::npos) << saved;
        EXPECT_FALSE(HostMenuWriteSettings(host, "../escape.cfg"));
    }
    // every key's name names that key again
    for (int key = 1; key < 256; key++)
    {
        if (key < 'A' || key > 'Z')
        {
            EXPECT_EQ(HostBindKeyNumber(HostBindKeyName(key)), key) << HostBindKeyName(key);
        }
    }
    EXPECT_EQ(HostBindKeyNumber("G"), 'g');
    for (const char* bad : {"", "F13", "0x", "0x100", "\x01", "nosuchkey"})
        EXPECT_EQ(HostBindKeyNumber(bad), -1) << bad;
    EXPECT_EQ(std::system(("rm -rf '" + home + "'").c_str()), 0);
}

// The stand-in server on the local network is named after the map it plays.
TEST(StandInServer, IsNamedAfterItsMap)
{
    struct Row
    {
        const char* map;
        const char* name;
    } rows[] = {{"obj_yard", "Yard Night Shift"},
                {"obj_works", "Works Night Shift"},
                {"kv_depot", "Depot Night Shift"},
                {"harbour", "Harbour Night Shift"},
                {"obj_", "Stand-in Night Shift"}};
    for (const Row& row : rows)
        EXPECT_EQ(HostLanServerName(row.map), row.name) << row.map;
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

namespace
{
// the text a frame painted, glyph by glyph (the stand-in's glyphs are pictures named
// "fonts/<font>_<size>_<character>")
std::string paintedText(HostMenu& host)
{
    std::string text;
    for (const HostRenderCall& call : host.renderer().frameCalls())
    {
        std::string name = host.renderer().shaderName(call.handle);
        if (call.op == HOST_RENDER_STRETCH_PIC && name.compare(0, 6, "fonts/") == 0)
            text += (char)std::atoi(name.substr(name.rfind('_') + 1).c_str());
    }
    return text;
}
} // namespace

// Every menu a host opens in a game by its number is bundled in the menu lists of each game
// type: opened, it paints its window (its title among the text).
TEST(BundledInGameMenus, EachMenuTheHostOpensByNumberIsPainted)
{
    struct Case
    {
        int menu;
        const char* title;
    };
    const Case cases[] = {
        {UIMENU_INGAME, "GAME MENU"},
        {UIMENU_TEAM, "TEAM"},
        {UIMENU_KM_QUICKMESSAGE, "QUICK MESSAGE"},
        {UIMENU_KM_QUICKMESSAGEALT, "QUICK MESSAGE"},
        {UIMENU_KM_FTQUICKMESSAGE, "FIRETEAM MESSAGE"},
        {UIMENU_KM_FTQUICKMESSAGEALT, "FIRETEAM MESSAGE"},
        {UIMENU_KM_TAPOUT, "TAP OUT?"},
        {UIMENU_KM_TAPOUT_LMS, "TAP OUT?"},
        {UIMENU_INGAME_MESSAGEMODE, "Say:"},
    };
    char folder[] = "/tmp/menu-ingame-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    for (const char* gametype : {"2", "5", "7"})
    {
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string("game type ") + gametype + ", menu " + std::to_string(c.menu));
            HostMenu host;
            host.setRoots(DATA_DIR, "", folder);
            HostMenuEngineDefaults(host);
            host.cvars().set("g_gametype", gametype, HOST_SET_CONSOLE);
            host.cvars().set("cg_messageType", "1", HOST_SET_CONSOLE);
            host.setConnState(CA_ACTIVE);
            ASSERT_TRUE(host.loadModule(UI_FILE)) << host.consoleText();
            host.setMilliseconds(1000);
            host.callModule(UI_INIT);
            host.callModule(UI_SET_ACTIVE_MENU, c.menu);
            host.renderer().beginFrame();
            host.callModule(UI_REFRESH, 1016);
            EXPECT_NE(paintedText(host).find(c.title), std::string::npos) << paintedText(host);
        }
    }
    EXPECT_EQ(std::system(("rm -rf '" + std::string(folder) + "'").c_str()), 0);
}

// A menu of the write folder whose opening gives "ui_load", which opens it again: the stand-in
// host runs a look's first 1000 command texts, drops the rest and the run goes on to its end.
TEST(MenuCommandLoop, AMenuThatGivesItsCommandWheneverItOpensEndsTheLook)
{
    char folder[] = "/tmp/menu-loop-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string home = folder;
    mkdir((home + "/ui").c_str(), 0755);
    for (const char* list : {"menus", "menus_gt2", "menus_gt5", "menus_gt7"})
        std::ofstream(home + "/ui/" + list + ".txt") << "loadmenu { \"ui/again.menu\" }\n";
    std::ofstream(home + "/ui/again.menu")
        << "menuDef { name \"main_opener\" rect 0 0 0 0 visible 0 "
           "onOpen { close main_opener ; open main } }\n"
           "menuDef { name \"main\" rect 0 0 640 480 visible 0 onOpen { exec \"ui_load\" } }\n";
    HostMenuRunSetup setup;
    setup.module = UI_FILE;
    setup.baseDir = DATA_DIR;
    setup.writeDir = home;
    setup.outDir = home;
    std::string error;
    ASSERT_TRUE(
        HostParseInputScript("loop.input", "at 100: cmd set name Vale\n", setup.steps, error))
        << error;
    HostMenuRunResult result;
    testing::internal::CaptureStdout();
    bool ran = HostRunMenuScript(setup, result, error);
    std::string said = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(ran) << error;
    // the opening at the start gives the first; each one run gives the next: the first look
    // runs 1000 and drops the 1001st, and none is given after
    EXPECT_EQ(std::count(result.commands.begin(), result.commands.end(), "ui_load"), 1000);
    EXPECT_NE(said.find("ui-host: more than 1000 command texts at once"), std::string::npos)
        << said.substr(0, 400);
    EXPECT_EQ(result.cvars["name"], "Vale");
    EXPECT_EQ(std::system(("rm -rf '" + home + "'").c_str()), 0);
}
