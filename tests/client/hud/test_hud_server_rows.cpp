// Every command word the server module sends, in the server's own form, read by the real
// client module: each word of the client's dispatch has a row, and the rows that show or
// play something do.
#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include <strings.h>

#include "client_fixture.h"

namespace clienttest
{
namespace
{

class ServerRowsTest : public ClientHostTest
{
  protected:
    void SetUp() override
    {
        ClientHostTest::SetUp();
        setGameState();
        ASSERT_TRUE(startClient()) << host.errorText();
        sendSnapshot();
        ASSERT_TRUE(walkFrame(0));
    }
    // the command runs when a snapshot that carries its number is reached
    bool command(const std::string& text)
    {
        host.addServerCommand(text);
        for (int i = 0; i < kSnapshotEvery * 2; i++)
            if (!walkFrame(0))
                return false;
        return true;
    }
    // the characters the glyphs of the last frame painted, shadowed ones once
    std::string painted()
    {
        std::string out;
        for (const HostRenderCall& c : host.renderer().frameCalls())
        {
            if (c.op != HOST_RENDER_STRETCH_PIC)
                continue;
            std::string name = host.renderer().shaderName(c.handle);
            size_t us = name.rfind('_');
            if (name.rfind("fonts/", 0) == 0 && us != std::string::npos)
                out += (char)std::atoi(name.c_str() + us + 1);
        }
        return out;
    }
    bool shows(const std::string& text)
    {
        std::string twice;
        for (char c : text)
            twice.append(2, c);
        const std::string seen = painted();
        return seen.find(text) != std::string::npos || seen.find(twice) != std::string::npos;
    }
};

enum Effect
{
    NONE,    // taken, nothing a test can see
    CONSOLE, // the text reaches the console
    PAINTED, // the text is on the screen
    CALL     // the host call of that number is made
};

TEST_F(ServerRowsTest, EveryWordTheServerSendsHasARow)
{
    struct Row
    {
        const char* line;
        Effect effect;
        std::string text;
        int call;
    } rows[] = {
        {"print \"[lof]Printed [lon]words\n\"", CONSOLE, "Printed words", 0},
        {"cpm \"Popup words\n\"", CONSOLE, "Popup words", 0},
        {"cpmi 2 \"Icon words\"", CONSOLE, "Icon words", 0},
        {"chat \"Anna^7: words for all\" 1 0", CONSOLE, "words for all", 0},
        {"tchat \"[lof]^1Anna^7: team words\" 1 1", CONSOLE, "team words", 0},
        {"vchat 0 1 49 Contact", CONSOLE, "Contact!", 0},
        {"vtchat 0 1 49 TakingFire 10 20 30", CONSOLE, "Taking fire!", 0},
        {"vbchat 0 1 49 EnemyDown 10 20 30", CONSOLE, "Enemy down!", 0},
        {"vschat 0 0 3 SYS_NeedMedic 0 0 0", CONSOLE, "We need a medic!", 0},
        {"sc \"\n^7Score words\n\"", CONSOLE, "\n^7Score words\n", 0},
        {"sc \"\n\n\" 0", NONE, "", 0},
        {"cp \"Centre words\n\"", PAINTED, "Centre words", 0},
        // the questions, each over the ones before it
        {"aftj -1", PAINTED, "Join a Fireteam?", 0},
        {"aftc -1", PAINTED, "Create a Fireteam?", 0},
        {"aft -1", PAINTED, "Make Fireteam private?", 0},
        {"invitation 1", PAINTED, "invitation to join their fireteam?", 0},
        {"proposition 1 2", PAINTED, "proposition to invite", 0},
        {"application 1", PAINTED, "application to join your fireteam?", 0},
        {"complaint 1", NONE, "", 0},
        {"invitation -1", NONE, "", 0},
        {"application -1", NONE, "", 0},
        {"proposition -1", NONE, "", 0},
        {"aft -2", NONE, "", 0},
        {"aftc -2", NONE, "", 0},
        {"aftj -2", NONE, "", 0},
        {"mu_start sound/music/works_intro 500", CALL, "", CG_S_STARTBACKGROUNDTRACK},
        {"mu_play sound/music/works_loop 200", CALL, "", CG_S_STARTBACKGROUNDTRACK},
        {"mu_stop 500", CALL, "", CG_S_STARTBACKGROUNDTRACK},
        {"mu_fade 0.500000 1000", NONE, "", 0},
        {"snd_fade 1.000000 500 0", CALL, "", CG_S_FADEALLSOUNDS},
        {"remapshader textures/a textures/b 1.0", CALL, "", CG_R_REMAP_SHADER},
        {"tinfo 1 1 0 0 100 0", NONE, "", 0},
        {"vkrftinfo 0 1 0 100 0 0 0 0 0", NONE, "", 0},
        {"entnfo 0 0", NONE, "", 0},
        {"sdbg \"debug words\"", NONE, "", 0},
        {"ws 0 0 0 0 0 0 0", NONE, "", 0},
        {"wws 0 0 0 0 0 0 0", NONE, "", 0},
        {"gstats 0 0 0 0 0 0 0", NONE, "", 0},
        {"rws 10 5", NONE, "", 0},
        {"astats 0", NONE, "", 0},
        {"bstats 0", NONE, "", 0},
        {"imwa", NONE, "", 0},
        {"impkd", NONE, "", 0},
        {"imws 0", NONE, "", 0},
        {"tws1 0 0 0 0 0 0 0 0", NONE, "", 0},
        {"portalcampos 0 1 2 3 0 90 0 5", NONE, "", 0},
        {"startCam cameras/none.camera 0", NONE, "", 0},
        {"SetInitialCamera cameras/none.camera 0", NONE, "", 0},
        {"stopCam", NONE, "", 0},
        {"reqforcespawn", NONE, "", 0},
        {"addToBuild sound/none.wav", NONE, "", 0},
        {"setspawnpt 1", NONE, "", 0},
        {"sc0 0 0", NONE, "", 0},
        {"sc1 0", NONE, "", 0},
        {"WeaponStats 0 0", NONE, "", 0},
        {"astatsb 0", NONE, "", 0},
        {"bstatsb 0", NONE, "", 0},
        {"wbstats", NONE, "", 0},
        {"ftCommands 0", NONE, "", 0},
        {"rockandroll", CALL, "", CG_S_FADEALLSOUNDS},
        {"cs 0", NONE, "", 0},
        // the host's words: a new level's state, then a restarting server
        {"map_restart", NONE, "", 0},
        {"spawnserver", PAINTED, "Server Restarting", 0},
    };
    // every word of the client's dispatch has a row: the dictionary of server commands names
    // them all (CI holds it to the dispatch)
    std::ifstream dictionary(KVR_FUZZ_DIR "/client/servercmd.dict");
    ASSERT_TRUE(dictionary.good());
    int words = 0;
    for (std::string entry; std::getline(dictionary, entry);)
    {
        if (entry.size() < 3 || entry[0] != '"')
            continue;
        const std::string word = entry.substr(1, entry.size() - 2);
        words++;
        auto startsRow = [&word](const Row& r)
        {
            const size_t n = word.size();
            return !strncasecmp(r.line, word.c_str(), n) && (r.line[n] == ' ' || !r.line[n]);
        };
        const bool found = std::any_of(std::begin(rows), std::end(rows), startsRow);
        EXPECT_TRUE(found) << "no row for \"" << word << "\"";
    }
    EXPECT_GT(words, 0);
    for (const Row& r : rows)
    {
        const size_t printed = host.consoleText().size();
        const int calls = r.call ? host.callCount(r.call) : 0;
        ASSERT_TRUE(command(r.line)) << r.line;
        const std::string now = host.consoleText().substr(printed);
        EXPECT_EQ(now.find("Unknown client game command"), std::string::npos) << r.line << now;
        if (r.effect == CONSOLE)
        {
            EXPECT_NE(now.find(r.text), std::string::npos) << r.line << " printed " << now;
        }
        else if (r.effect == PAINTED)
        {
            EXPECT_TRUE(shows(r.text)) << r.line << " painted " << painted();
        }
        else if (r.effect == CALL)
        {
            EXPECT_GT(host.callCount(r.call), calls) << r.line;
        }
    }
}

} // namespace
} // namespace clienttest
