// The map's sound scripts (sound/scripts/<map>.sounds) read afresh by a running client on a
// "map_restart" from the server, then every script played by its index and the first word of
// each line played by name, queued as announcements, over the next frame.
#include <sstream>
#include <string>

#include "cg_soundscript.h"
#include "fuzz_client.h"
#include "fuzz_target.h"

KVR_FUZZ_TARGET(soundscript)
{
    if (!fuzzClient::running())
        return 0;
    static bool listed = false;
    if (!listed)
    {
        // no listed files: the map's own file is the only one read
        fuzzClient::writeFile("sound/scripts/filelist.txt", "\n");
        listed = true;
    }
    const std::string text = FuzzText(data, size);
    fuzzClient::writeFile("sound/scripts/kv_depot.sounds", text);
    CG_SoundResetScripts();
    HostClientGame& client = fuzzClient::host();
    client.addServerCommand("map_restart");
    if (!fuzzClient::snapshotFrame(fuzzClient::standingPlayer(), nullptr, 0))
        return 0;
    vec3_t origin = {-700, 0, 24};
    for (int index = 1; index <= MAX_SOUND_SCRIPTS; ++index)
        CG_SoundPlayIndexedScript(index, origin, 0);
    for (const std::string& line : FuzzLines(data, size))
    {
        std::istringstream words(line);
        std::string name;
        if (words >> name)
            CG_SoundPlaySoundScript(name.c_str(), nullptr, -1, ktrue);
    }
    fuzzClient::snapshotFrame(fuzzClient::standingPlayer(), nullptr, 0);
    return 0;
}
