// A map's gear file through the shared reader (no fallback: the fuzzed file is the only one).
#include <cstring>

#include "bg_gear.h"
#include "fuzz_server.h"
#include "fuzz_target.h"

KVR_FUZZ_TARGET(gear)
{
    fuzzServer::Input input;
    static const char* const path = "maps/fuzz.gear";
    fuzzServer::writeFile(path, data, size);
    static vkr_gearDef_t def;
    memset(&def, 0, sizeof(def));
    fuzzServer::run([] { BG_ParseGearDef(path, path, &def); });
    return 0;
}
