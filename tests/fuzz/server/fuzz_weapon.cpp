// A weapon file through the shared reader, as the server loads a weapon's specs.
#include <cstring>

#include "bg_weapondefs.h"
#include "fuzz_server.h"
#include "fuzz_target.h"

KVR_FUZZ_TARGET(weapon)
{
    fuzzServer::Input input;
    static const char* const path = "custom/fuzz/weapons/fuzz.specs";
    fuzzServer::writeFile(path, data, size);
    static vkr_weaponDef_t def;
    memset(&def, 0, sizeof(def));
    fuzzServer::run([] { BG_ParseWeaponDef(path, &def); });
    return 0;
}
