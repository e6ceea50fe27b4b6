/*
 * Records selected calls in the global serviceCalls and passes them on with unchanged arguments.
 * The command-map functions work differently: while fakeCommandMap is false they forward to the
 * real ones, and once AddCommandMapEntry has set it they work on fakeLists instead. The switch
 * then stays on until ResetServiceCalls clears the records, the flag and both lists, so a test has
 * to reset before it relies on either.
 */
#include "service_calls.h"

#include <gtest/gtest.h>

#include "g_local.h"

ServiceCalls serviceCalls;

// the test's command-map lists
struct mapEntityData_s
{
    int entNum;
    int singleClient; // -1: the team-wide entry
    bool active;
};

struct mapEntityData_Team_s
{
    mapEntityData_s entries[32];
};

// Indexed directly by team, so callers of the two helpers below must pass 0 or 1, the same values
// for which the wrapped G_TeamMapDataList returns a list.
static mapEntityData_Team_s fakeLists[2];

void ResetServiceCalls()
{
    serviceCalls = ServiceCalls();
    for (mapEntityData_Team_s& list : fakeLists)
        for (mapEntityData_s& e : list.entries)
            e = mapEntityData_s{0, -1, false};
}

// Takes the first inactive slot, so a freed slot is used again before later ones. A 33rd active
// entry fails the test without stopping it, and the entry is dropped.
void AddCommandMapEntry(int team, int entNum, int singleClient)
{
    serviceCalls.fakeCommandMap = true;
    for (mapEntityData_s& e : fakeLists[team].entries)
        if (!e.active)
        {
            e = mapEntityData_s{entNum, singleClient, true};
            return;
        }
    ADD_FAILURE() << "command-map list full";
}

// Pairs come in slot order, which may differ from the order of adding: add A, B and C, free B, add
// D, and the result is A, D, C.
std::vector<std::pair<int, int>> CommandMapEntries(int team)
{
    std::vector<std::pair<int, int>> out;
    for (const mapEntityData_s& e : fakeLists[team].entries)
        if (e.active)
            out.emplace_back(e.entNum, e.singleClient);
    return out;
}

// The linker puts its prefixes before the mangled C++ symbol, so these names are spelled out in
// full and extern "C" keeps them from being mangled again. The mangled part encodes the parameter
// types: if a wrapped function's signature changes, its name here has to change with it.
extern "C"
{
    void __real__Z21G_LoseKillSkillPointsP9gentity_s14meansOfDeath_tii(gentity_t* tker,
                                                                       meansOfDeath_t mod, int hr,
                                                                       kboolean splash);
    void __wrap__Z21G_LoseKillSkillPointsP9gentity_s14meansOfDeath_tii(gentity_t* tker,
                                                                       meansOfDeath_t mod, int hr,
                                                                       kboolean splash)
    {
        // The team killer is noted as an entity number, worked out from its place in g_entities,
        // or as -1 when the pointer is null.
        serviceCalls.skillLosses.push_back(
            SkillLoss{tker ? (int)(tker - g_entities) : -1, (int)mod, hr, (int)splash});
        __real__Z21G_LoseKillSkillPointsP9gentity_s14meansOfDeath_tii(tker, mod, hr, splash);
    }

    void __real__Z15G_matchInfoDumpj(unsigned type);
    void __wrap__Z15G_matchInfoDumpj(unsigned type)
    {
        serviceCalls.matchInfoDumps.push_back(MatchInfoDump{type, level.time});
        __real__Z15G_matchInfoDumpj(type);
    }

    void __real__Z20G_Script_ScriptEventP9gentity_sPKcS2_(gentity_t* ent, const char* name,
                                                          const char* params);
    void __wrap__Z20G_Script_ScriptEventP9gentity_sPKcS2_(gentity_t* ent, const char* name,
                                                          const char* params)
    {
        // Testing ent first matters when there is no game manager: a null entity would otherwise
        // equal the null gameManager and be recorded. Other entities and events are passed on
        // unrecorded.
        if (ent && ent == level.gameManager && !strcmp(name, "trigger"))
            serviceCalls.managerEvents.push_back(params ? params : "");
        __real__Z20G_Script_ScriptEventP9gentity_sPKcS2_(ent, name, params);
    }

    void __real__Z19BotAIShutdownClienti(int client);
    void __wrap__Z19BotAIShutdownClienti(int client)
    {
        serviceCalls.botAIShutdowns.push_back(client);
        __real__Z19BotAIShutdownClienti(client);
    }

    mapEntityData_Team_t* __real__Z17G_TeamMapDataListi(int team);
    mapEntityData_Team_t* __wrap__Z17G_TeamMapDataListi(int team)
    {
        if (!serviceCalls.fakeCommandMap)
            return __real__Z17G_TeamMapDataListi(team);
        return team == 0 || team == 1 ? &fakeLists[team] : nullptr;
    }

    mapEntityData_t*
    __real__Z19G_FindMapEntityDataP20mapEntityData_Team_si(mapEntityData_Team_t* list, int entNum);
    mapEntityData_t*
    __wrap__Z19G_FindMapEntityDataP20mapEntityData_Team_si(mapEntityData_Team_t* list, int entNum)
    {
        if (!serviceCalls.fakeCommandMap)
            return __real__Z19G_FindMapEntityDataP20mapEntityData_Team_si(list, entNum);
        // Matches only the team-wide entry; one meant for a single viewer is skipped even when its
        // entity number fits.
        for (mapEntityData_s& e : list->entries)
            if (e.active && e.entNum == entNum && e.singleClient < 0)
                return &e;
        return nullptr;
    }

    mapEntityData_t*
    __real__Z31G_FindMapEntityDataSingleClientP20mapEntityData_Team_sP15mapEntityData_sii(
        mapEntityData_Team_t* list, mapEntityData_t* start, int entNum, int clientNum);
    mapEntityData_t*
    __wrap__Z31G_FindMapEntityDataSingleClientP20mapEntityData_Team_sP15mapEntityData_sii(
        mapEntityData_Team_t* list, mapEntityData_t* start, int entNum, int clientNum)
    {
        if (!serviceCalls.fakeCommandMap)
            return __real__Z31G_FindMapEntityDataSingleClientP20mapEntityData_Team_sP15mapEntityData_sii(
                list, start, entNum, clientNum);
        // The search resumes after start, so a caller walks through the matches by passing back
        // the last result. With entity 70 in slot 2 for viewer 3 and in slot 5 for viewer 4,
        // clientNum -1 finds slot 2, then slot 5, then null; clientNum 4 finds slot 5 at once.
        mapEntityData_s* e = start ? start + 1 : list->entries;
        for (; e < list->entries + 32; e++)
            if (e->active && e->entNum == entNum && e->singleClient >= 0 &&
                (clientNum == -1 || e->singleClient == clientNum))
                return e;
        return nullptr;
    }

    void __real__Z19G_FreeMapEntityDataP20mapEntityData_Team_sP15mapEntityData_s(
        mapEntityData_Team_t* list, mapEntityData_t* mEnt);
    void __wrap__Z19G_FreeMapEntityDataP20mapEntityData_Team_sP15mapEntityData_s(
        mapEntityData_Team_t* list, mapEntityData_t* mEnt)
    {
        if (!serviceCalls.fakeCommandMap)
        {
            __real__Z19G_FreeMapEntityDataP20mapEntityData_Team_sP15mapEntityData_s(list, mEnt);
            return;
        }
        if (!mEnt->active)
            ADD_FAILURE() << "G_FreeMapEntityData: not active";
        // Only the flag changes and nothing moves, so a freed entry can still serve as start for
        // the next search.
        mEnt->active = false;
    }
}
