// A weapon script (scripts/weapons/vkr/weapon_*.gm) compiled and run by the weapon database
// as the library starts, then carried and chosen by the bots of a game of the bundled map.
#include "fuzz_botlib.h"
#include "fuzz_target.h"

KVR_FUZZ_TARGET(weapon_script)
{
    fuzzBotlib::ModFiles files = fuzzBotlib::bundledGame();
    files.emplace_back("scripts/weapons/vkr/weapon_fuzz.gm", FuzzText(data, size));
    fuzzBotlib::runGame(files, 6);
    return 0;
}
