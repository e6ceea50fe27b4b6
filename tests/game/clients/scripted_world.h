// A tiny host for the server module's world rules: traces answer from a script
// of hits (a miss once the script is used up), prints and configuration strings
// are kept, fatal errors throw. The fixture clears the entity array and puts
// one player at the origin looking along +x.
#pragma once

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstring>
#include <deque>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "g_clients.h"

// Answers the module's system calls from memory. WorldTest::SetUp hands ScriptedSyscall to
// dllEntry; a call then arrives there with variable arguments, is unpacked by the count in
// gameSyscallTable and goes on to ScriptedHostCall. Answers and records meet in the global world:
// a test queues hits before the action and reads traces, commands or drops after it. SetUp
// replaces that object, so hits must be queued after it has run.
extern "C" void dllEntry(intptr_t (*syscallptr)(intptr_t, ...));

struct ScriptedHit
{
    int entityNum;
    float x; // the hit point along +x
    float fraction;
    int contents;
    int surfaceFlags;
    bool startsolid;
};

struct TraceCall
{
    int passEntityNum;
    int mask;
    float startX;
    vec3_t start;
    vec3_t mins; // zero for a line
    vec3_t maxs;
};

struct ScriptedWorld
{
    std::deque<ScriptedHit> hits;
    std::vector<TraceCall> traces;
    std::map<int, std::string> configstrings;
    std::string printed;
    std::string commands;                             // console commands sent, in order
    std::vector<std::pair<int, std::string>> dropped; // client and reason
};

inline ScriptedWorld world;

// Arguments are raw integers in the order the module passed them; each case casts them back to
// pointers or numbers. A call without a case returns 0 and leaves no record.
inline intptr_t ScriptedHostCall(intptr_t num, const intptr_t* a)
{
    switch (num)
    {
    case G_PRINT:
        world.printed += (const char*)a[0];
        return 0;
    case G_SEND_CONSOLE_COMMAND:
        world.commands += (const char*)a[1];
        return 0;
    case G_DROP_CLIENT:
        world.dropped.push_back({(int)a[0], (const char*)a[1]});
        return 0;
    case G_ERROR:
        // Throwing leaves the module at once, so code after a fatal error does not run on.
        throw std::runtime_error((const char*)a[0]);
    case G_TRACE:
    {
        trace_t* tr = (trace_t*)a[0];
        const float* start = (const float*)a[1];
        const float* end = (const float*)a[4];
        TraceCall call = {(int)a[5], (int)a[6], start[0], {}, {}, {}};
        VectorCopy(start, call.start);
        // Null bounds keep the zeros set above, so a line trace and a trace with a zero box are
        // recorded alike.
        if (a[2])
            VectorCopy((const float*)a[2], call.mins);
        if (a[3])
            VectorCopy((const float*)a[3], call.maxs);
        world.traces.push_back(call);
        // Fields the script does not set must read as zero, not as what the caller's memory held.
        memset(tr, 0, sizeof(*tr));
        if (world.hits.empty())
        {
            tr->fraction = 1.0f;
            tr->entityNum = ENTITYNUM_NONE;
            VectorCopy(end, tr->endpos);
            return 0;
        }
        // Hits are used up strictly in order. The ray, mask and skipped entity of the call do not
        // influence which one comes back.
        ScriptedHit hit = world.hits.front();
        world.hits.pop_front();
        tr->entityNum = hit.entityNum;
        tr->fraction = hit.fraction;
        tr->contents = hit.contents;
        tr->surfaceFlags = hit.surfaceFlags;
        tr->startsolid = hit.startsolid ? ktrue : kfalse;
        // Y and z stay those of the start, so the end point fits only rays along x. The fraction
        // is not checked against it.
        VectorCopy(start, tr->endpos);
        tr->endpos[0] = hit.x;
        return 0;
    }
    case G_SET_CONFIGSTRING:
        world.configstrings[(int)a[0]] = (const char*)a[1];
        return 0;
    case G_GET_CONFIGSTRING:
    {
        char* buffer = (char*)a[1];
        int size = (int)a[2];
        // Looking up with find keeps an unset index out of the map while the module gets an empty
        // string.
        auto it = world.configstrings.find((int)a[0]);
        K_strncpyz(buffer, it == world.configstrings.end() ? "" : it->second.c_str(), size);
        return 0;
    }
    case G_LINKENTITY:
        ((gentity_t*)a[0])->r.linked = ktrue;
        return 0;
    case G_UNLINKENTITY:
        ((gentity_t*)a[0])->r.linked = kfalse;
        return 0;
    default:
        return 0;
    }
}

inline intptr_t ScriptedSyscall(intptr_t num, ...)
{
    intptr_t args[13] = {0};
    int argCount = 0;
    // Reading more variable arguments than were passed is undefined, so the table's count limits
    // the loop below. A number not in the table reads none and passes zeros.
    for (const gameSyscallInfo_t& info : gameSyscallTable)
        if (info.number == num)
            argCount = info.argCount;
    va_list ap;
    va_start(ap, num);
    for (int i = 0; i < argCount && i < 12; i++)
        args[i] = va_arg(ap, intptr_t);
    va_end(ap);
    return ScriptedHostCall(num, args);
}

class WorldTest : public ::testing::Test
{
  protected:
    static constexpr int kPlayer = 0;
    static constexpr int kMate = 1;
    static constexpr int kEnemy = 2;

    gentity_t* player = nullptr;

    void SetUp() override
    {
        world = ScriptedWorld();
        dllEntry(ScriptedSyscall);
        memset(g_entities, 0, sizeof(g_entities));
        memset(g_clients, 0, sizeof(g_clients));
        memset(&level, 0, sizeof(level));
        // Well above zero, so times left at zero by the clearing count as past.
        level.time = 100000;
        level.num_entities = 128;
        g_gametype.integer = GT_KORV_STOPWATCH;
        for (int i = 0; i < MAX_GENTITIES; i++)
        {
            // Zero would be a real value here: an owner of 0 names the player.
            g_entities[i].s.number = i;
            g_entities[i].r.ownerNum = ENTITYNUM_NONE;
            g_entities[i].targetnamehash = -1;
        }
        player = AddClient(kPlayer, TEAM_AXIS);
        AddClient(kMate, TEAM_AXIS);
        AddClient(kEnemy, TEAM_ALLIES);
    }

    void TearDown() override { g_gametype.integer = 0; }

    static gentity_t* AddClient(int num, team_t team)
    {
        gentity_t* e = &g_entities[num];
        e->inuse = ktrue;
        e->classname = (char*)"player";
        e->client = &g_clients[num];
        e->client->ps.clientNum = num;
        e->client->sess.sessionTeam = team;
        e->health = 100;
        e->s.eType = ET_PLAYER;
        return e;
    }

    // Keeps the classname pointer without copying the text, so pass a literal or something that
    // outlives the test.
    static gentity_t* AddEntity(int num, const char* classname, int eType)
    {
        gentity_t* e = &g_entities[num];
        e->inuse = ktrue;
        e->classname = (char*)classname;
        e->s.eType = eType;
        return e;
    }

    // a hit x units along the view; only a miss has fraction 1
    static void Hit(int entityNum, float x, int contents = 0, int surfaceFlags = 0)
    {
        // For example, x = 4096 gives 0.25. Keep x below 16384, or the hit reads as a miss.
        world.hits.push_back({entityNum, x, x / 16384.0f, contents, surfaceFlags, false});
    }
};
