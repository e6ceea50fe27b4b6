// Map goal data: a goal-type script (scripts/mapgoals/mapgoal_*.gm) read into the goal-type
// database, with goals of its type in the map's goal file (saved values upgraded by its
// callbacks), created and updated in a game of the bundled map.
#include "fuzz_botlib.h"
#include "fuzz_target.h"

namespace
{
// the bundled goals and two of the type "fuzz", one saved by an older version of the type
const char* const kGoalFile =
    "global _MG =\n"
    "{\n"
    "  Version = 1,\n"
    "  ATTACK_east_yard = { GoalType = \"attack\", Position = Vector3(896, 0, 25), Radius = 96,\n"
    "                       TeamAvailability = 2 },\n"
    "  ATTACK_west_yard = { GoalType = \"attack\", Position = Vector3(-896, 0, 25), Radius = 96,\n"
    "                       TeamAvailability = 4 },\n"
    "  FUZZ_yard = { GoalType = \"fuzz\", Position = Vector3(0, 0, 25), Radius = 64,\n"
    "                Version = 0, Note = \"old\" },\n"
    "  FUZZ_gate = { GoalType = \"fuzz\", Position = Vector3(200, 40, 25), Radius = 32,\n"
    "                TeamAvailability = 6, Roles = { \"ATTACKER\" } },\n"
    "};\n";
} // namespace

KVR_FUZZ_TARGET(goal_types)
{
    fuzzBotlib::ModFiles files = fuzzBotlib::bundledGame();
    for (auto& file : files)
        if (file.first == "nav/kv_depot_goals.gm")
            file.second = kGoalFile;
    files.emplace_back("scripts/mapgoals/mapgoal_fuzz.gm", FuzzText(data, size));
    fuzzBotlib::runGame(files, 6);
    return 0;
}
