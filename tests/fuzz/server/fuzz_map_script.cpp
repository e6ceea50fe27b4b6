// A map script on a small map whose entities carry script names: parsed and compiled at the
// level's start, then its spawn and timed events run over the first seconds.
#include <cstring>

#include "fuzz_server.h"
#include "fuzz_target.h"

namespace
{
const char kMap[] =
    "{\n\"classname\" \"worldspawn\"\n\"mapcoordsmins\" \"-512 512\"\n\"mapcoordsmaxs\" "
    "\"512 -512\"\nbox ( -512 -512 -16 ) ( 512 512 0 ) material 1\n}\n"
    "{\n\"classname\" \"script_multiplayer\"\n\"scriptname\" \"game_manager\"\n}\n"
    "{\n\"classname\" \"func_door\"\n\"scriptname\" \"door\"\n\"targetname\" \"door\"\n"
    "box ( 0 0 0 ) ( 8 64 96 ) material 2\n}\n"
    "{\n\"classname\" \"team_CTF_redspawn\"\n\"origin\" \"-256 0 32\"\n}\n"
    "{\n\"classname\" \"team_CTF_bluespawn\"\n\"origin\" \"256 0 32\"\n}\n";
} // namespace

KVR_FUZZ_TARGET(map_script)
{
    fuzzServer::Input input;
    fuzzServer::endLevel();
    static bool mapWritten = false;
    if (!mapWritten)
    {
        fuzzServer::writeFile("maps/fuzz_script.map", (const uint8_t*)kMap, strlen(kMap));
        mapWritten = true;
    }
    fuzzServer::writeFile("maps/fuzz_script.script", data, size);
    HostServer& server = fuzzServer::host();
    if (server.startMap("fuzz_script", true))
        for (int i = 0; i < 40 && server.levelRunning(); i++)
            server.runFrame();
    fuzzServer::endLevel();
    return 0;
}
