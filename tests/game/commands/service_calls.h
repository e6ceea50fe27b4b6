// Calls of the server core into services of subsystems that are still stand-ins,
// seen from the tests: the linker sends those calls through the recorders in
// service_calls.cpp (--wrap), which note them and then run the stand-in, or, for
// the command-map lists, a small list of the test's own.
#pragma once

#include <string>
#include <utility>
#include <vector>

struct MatchInfoDump
{
    unsigned type;
    int levelTime;
};

// the skill points a team-kill complaint takes: the kill's means of death, hit region and splash
struct SkillLoss
{
    int teamKiller;
    int mod;
    int region;
    int splash;
};

struct ServiceCalls
{
    std::vector<MatchInfoDump> matchInfoDumps;
    std::vector<std::string>
        managerEvents; // the parameters of "trigger" events of the game manager
    std::vector<int> botAIShutdowns;
    bool fakeCommandMap = false;
    std::vector<SkillLoss> skillLosses;
};

extern ServiceCalls serviceCalls;

void ResetServiceCalls();
// one command-map entry of an entity: for the whole team, or for one viewer
void AddCommandMapEntry(int team, int entNum, int singleClient);
// the active entries of a team's list as (entity, viewer or -1)
std::vector<std::pair<int, int>> CommandMapEntries(int team);
