// A map file of the stand-in host whose entity text the module spawns: every entity's fields
// through the spawn-field readers, then the first frames of the level.
#include "fuzz_server.h"
#include "fuzz_target.h"

KVR_FUZZ_TARGET(entities)
{
    fuzzServer::Input input;
    fuzzServer::endLevel();
    fuzzServer::writeFile("maps/fuzz_entities.map", data, size);
    HostServer& server = fuzzServer::host();
    if (server.startMap("fuzz_entities", true))
        for (int i = 0; i < 3 && server.levelRunning(); i++)
            server.runFrame();
    fuzzServer::endLevel();
    return 0;
}
