// A navigation goal file (nav/<map>_goals.gm) loaded by the goal manager at the start of a
// game of the bundled map, its goals then chosen and followed by the bundled goal script.
#include "fuzz_botlib.h"
#include "fuzz_target.h"

KVR_FUZZ_TARGET(goal_file)
{
    fuzzBotlib::ModFiles files = fuzzBotlib::bundledGame();
    for (auto& file : files)
        if (file.first == "nav/kv_depot_goals.gm")
            file.second = FuzzText(data, size);
    fuzzBotlib::runGame(files, 6);
    return 0;
}
