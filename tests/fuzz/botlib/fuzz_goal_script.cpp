// A goal script (scripts/goals/goal_*.gm) compiled and run as the library loads its script
// goals, then chosen and updated by the bots of a game of the bundled map, under a small
// instruction budget so that a script that never yields is stopped at once.
#include "fuzz_botlib.h"
#include "fuzz_target.h"

KVR_FUZZ_TARGET(goal_script)
{
    fuzzBotlib::ModFiles files = fuzzBotlib::bundledGame();
    files.emplace_back("scripts/goals/goal_fuzz.gm", FuzzText(data, size));
    fuzzBotlib::runGame(files, 8);
    return 0;
}
