// A map's speaker script through the shared reader, as a level start loads it.
#include "bg_speakers.h"
#include "fuzz_server.h"
#include "fuzz_target.h"

KVR_FUZZ_TARGET(speaker)
{
    fuzzServer::Input input;
    static const char* const path = "sound/maps/fuzz.sps";
    fuzzServer::writeFile(path, data, size);
    fuzzServer::run(
        []
        {
            BG_ClearScriptSpeakerPool();
            BG_LoadSpeakerScript(path);
            BG_ClearScriptSpeakerPool();
        });
    return 0;
}
