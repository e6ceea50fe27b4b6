// The stand-in host's local player: the keys a player finds bound, and `make run-client`
// played twice, shortened (the stand-in host with the server, bots of the bot library and the
// local client playing the bundled input script): the same command and seeds give the same
// call log and the same pictures, byte for byte.
#include <gtest/gtest.h>

#include "host_client_game.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>

namespace
{
std::string readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Escape and the console key run commands of the engine's own: the stand-in client answers
// them itself, in words, instead of passing them to the server ("unknown cmd togglemenu")
TEST(ClientKeys, TheEnginesOwnKeysAreAnsweredByTheStandInClient)
{
    HostClientGame client;
    for (int key : {27, (int)'`'})
    {
        SCOPED_TRACE(key);
        const std::string command = client.binding(key);
        EXPECT_TRUE(client.engineOnlyCommand(command));
        EXPECT_NE(client.consoleText().find(command + ": the stand-in client"), std::string::npos)
            << client.consoleText();
    }
    EXPECT_FALSE(client.engineOnlyCommand("kill"));
    EXPECT_FALSE(client.engineOnlyCommand("togglemenus"));
}

// one run in a folder of its own; its write folder is <folder>/home, the engine's log path
// (where the bot library finds its options) <folder>
bool runClient(const std::string& folder)
{
    mkdir(folder.c_str(), 0755);
    std::ofstream(folder + "/vexa-bot.cfg") << "[Random]\nSeed = 4660\n";
    std::string command = std::string(HALVERN_HOST_FILE) + " --seconds 9 --writedir '" + folder +
                          "/home' --client --input '" KVR_DATA_DIR "/scripts/client.input'" +
                          " +set sv_official 0 +set g_warmup 0 +set g_gametype 2" +
                          " +set vexabot_enable 1 +set vkr_poseChallengeCounter 4660" +
                          " +set vexabot_path '" VEXABOT_DIR "' +map kv_depot" +
                          " +bot addbot 1 +bot addbot 2 +bot addbot 1 +bot addbot 2 > '" + folder +
                          "/out.txt' 2>&1";
    return std::system(command.c_str()) == 0;
}

// the module asks which keys run a command (for its hints "Press L to ...") and their names
TEST(ClientKeys, APlayerFindsTheDefaultKeysBound)
{
    HostClientGame client;
    struct Case
    {
        const char* command;
        int key;
        const char* name;
    };
    for (const Case& c : {Case{"openlimbomenu", 'l', "l"}, Case{"+attack", 178, "MOUSE1"},
                          Case{"messagemode", 't', "t"}, Case{"messagemode2", 'y', "y"},
                          Case{"messagemode3", 'u', "u"}, Case{"+scores", 9, "TAB"},
                          Case{"weaponbank 6", '6', "6"}, Case{"+moveup", 32, "SPACE"},
                          Case{"toggleobjectivedesc", 149, "F5"}, Case{"nosuch", -1, ""}})
    {
        int first = -2, second = -2;
        const intptr_t keysOf[] = {(intptr_t)c.command, (intptr_t)&first, (intptr_t)&second};
        client.dispatch(CG_KEY_BINDINGTOKEYS, keysOf);
        EXPECT_EQ(first, c.key) << c.command;
        EXPECT_EQ(second, -1) << c.command;
        const intptr_t getKey[] = {(intptr_t)c.command};
        EXPECT_EQ(client.dispatch(CG_KEY_GETKEY, getKey), c.key) << c.command;
        if (c.key < 0)
            continue;
        char text[64] = "?";
        const intptr_t nameOf[] = {c.key, (intptr_t)text, sizeof(text)};
        client.dispatch(CG_KEY_KEYNUMTOSTRINGBUF, nameOf);
        EXPECT_STREQ(text, c.name);
        client.dispatch(CG_KEY_GETBINDINGBUF, nameOf);
        EXPECT_STREQ(text, c.command);
    }
    // a second key for a command, and a key unbound
    client.bindKey('k', "openlimbomenu");
    client.bindKey('l', "");
    int first = -2, second = -2;
    const intptr_t keysOf[] = {(intptr_t) "openlimbomenu", (intptr_t)&first, (intptr_t)&second};
    client.dispatch(CG_KEY_BINDINGTOKEYS, keysOf);
    EXPECT_EQ(first, 'k');
    EXPECT_EQ(second, -1);
}

TEST(ClientRun, TheSameCommandGivesTheSameCallLogAndPictures)
{
    char folder[] = "/tmp/client-repeat-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string root = folder;
    ASSERT_TRUE(runClient(root + "/a")) << readBytes(root + "/a/out.txt");
    ASSERT_TRUE(runClient(root + "/b")) << readBytes(root + "/b/out.txt");
    std::string log = readBytes(root + "/a/home/client-calls.log");
    ASSERT_GT(log.size(), 1000u);
    EXPECT_TRUE(log == readBytes(root + "/b/home/client-calls.log"));
    for (const char* picture : {"deploy-open", "deploy-chosen", "spawned", "client-last"})
    {
        std::string first = readBytes(root + "/a/home/" + picture + ".png");
        EXPECT_FALSE(first.empty()) << picture;
        EXPECT_TRUE(first == readBytes(root + "/b/home/" + picture + ".png")) << picture;
    }
    EXPECT_EQ(std::system(("rm -rf '" + root + "'").c_str()), 0);
}

// The profile the menus left in the write folder (the default profile file and the profile's
// settings file, as the menu host writes them) is the player's in play: its key runs its
// command under its name.
TEST(ClientRun, TheMenusProfileIsPlayed)
{
    char folder[] = "/tmp/client-profile-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string root = folder;
    mkdir((root + "/profiles").c_str(), 0755);
    mkdir((root + "/profiles/rook").c_str(), 0755);
    std::ofstream(root + "/profiles/defaultprofile.dat") << "\"rook\"";
    std::ofstream(root + "/profiles/rook/ndconfig.cfg")
        << "// written by the stand-in host at quit and by writeconfig\nunbindall\n"
           "bind x \"say bound in the menus\"\nseta name \"rook\"\nseta sensitivity \"9\"\n";
    std::ofstream(root + "/play.input")
        << "at 1500: cmd team r\nat 3000: key x down\nat 3050: key x up\n";
    std::string command = std::string(HALVERN_HOST_FILE) + " --seconds 4 --writedir '" + root +
                          "' --client --input '" + root + "/play.input' +set g_warmup 0" +
                          " +map obj_yard > '" + root + "/out.txt' 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << readBytes(root + "/out.txt");
    std::string out = readBytes(root + "/out.txt");
    EXPECT_NE(out.find("profile rook: key bindings and name read from "
                       "profiles/rook/ndconfig.cfg"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("rook: bound in the menus"), std::string::npos) << out;
    EXPECT_EQ(out.find("LocalPlayer"), std::string::npos) << out;
    EXPECT_EQ(std::system(("rm -rf '" + root + "'").c_str()), 0);
}
} // namespace
