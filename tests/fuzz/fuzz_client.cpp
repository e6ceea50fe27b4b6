/*
 * Plays the server for the linked client module. host() makes the one client host and binds the
 * module to it, running() starts the module on a set of configuration strings or keeps the one
 * already going, and snapshotFrame sends a snapshot and draws a frame. They share the clock
 * g_time, which running() sets back on a new start and snapshotFrame moves forward. Targets call
 * running() first and queue their commands before the snapshot that is to deliver them.
 */
#include "fuzz_client.h"

#include "bg_public.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

extern "C" void dllEntry(hostSyscall_t syscallptr);
extern "C" intptr_t vmMain(int command, intptr_t arg0, intptr_t arg1, intptr_t arg2, intptr_t arg3,
                           intptr_t arg4, intptr_t arg5, intptr_t arg6, intptr_t arg7,
                           intptr_t arg8, intptr_t arg9, intptr_t arg10, intptr_t arg11);

namespace fuzzClient
{
namespace
{
const int kStartTime = 10000;

void quiet(void*, const std::string&) {}

std::string& writeDir()
{
    static std::string dir;
    return dir;
}

void removeWriteDir()
{
    if (!writeDir().empty())
        (void)!std::system(("rm -rf '" + writeDir() + "'").c_str());
}

bool g_running = false;
std::string g_extra;
int g_time = kStartTime;
} // namespace

HostClientGame& host()
{
    static HostClientGame* client = nullptr;
    if (!client)
    {
        char pattern[] = "/tmp/kvr_fuzzcl_XXXXXX";
        const char* dir = mkdtemp(pattern);
        if (!dir)
        {
            perror("mkdtemp");
            abort();
        }
        writeDir() = dir;
        // The handler deletes the folder named by writeDir(), so the name is stored first; that
        // also builds the static string early enough to outlive the handler.
        atexit(removeWriteDir);
        client = new HostClientGame;
        client->setOutput(quiet, nullptr);
        // a log of every call would grow through the whole run
        client->setCallLogging(false);
        client->setRoots(KVR_DATA_DIR, "", writeDir());
        client->bindLinkedModule(dllEntry, vmMain);
    }
    return *client;
}

void writeFile(const std::string& path, const std::string& text)
{
    host();
    const std::filesystem::path file = std::filesystem::path(writeDir()) / path;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
}

playerState_t standingPlayer()
{
    playerState_t ps;
    memset(&ps, 0, sizeof(ps));
    ps.commandTime = g_time;
    ps.pm_type = PM_NORMAL;
    ps.gravity = 800;
    ps.speed = 320;
    ps.groundEntityNum = ENTITYNUM_WORLD;
    ps.origin[0] = -700;
    ps.origin[1] = 0;
    ps.origin[2] = 24.125f;
    ps.mins[0] = -15;
    ps.mins[1] = -15;
    ps.mins[2] = -24;
    ps.maxs[0] = 15;
    ps.maxs[1] = 15;
    ps.maxs[2] = 48;
    ps.viewheight = 40;
    ps.stats[STAT_HEALTH] = 100;
    ps.persistant[PERS_TEAM] = 1;
    return ps;
}

bool running(const std::string& extra)
{
    HostClientGame& client = host();
    // The running client is kept only if it has raised no error and was started with the same
    // extra lines; otherwise it is shut down and started anew.
    if (g_running && client.errorText().empty() && extra == g_extra)
        return true;
    if (g_running)
        client.shutdown();
    g_running = false;
    g_extra = extra;
    g_time = kStartTime;
    // Empties every string first, so that changes made by earlier inputs do not reach the new
    // start.
    for (int i = 0; i < MAX_CONFIGSTRINGS; i++)
        client.setConfigstring(i, "");
    client.setConfigstring(0, "\\mapname\\kv_depot\\sv_maxclients\\8\\g_gametype\\5");
    client.setConfigstring(10, "VKR2 1.0.4");
    client.setConfigstring(11, std::to_string(kStartTime));
    client.setConfigstring(21, "0");
    std::istringstream lines(extra);
    std::string line;
    while (std::getline(lines, line))
    {
        char* end = nullptr;
        long index = strtol(line.c_str(), &end, 10);
        // "5 abc" and "5abc" both set string 5 to "abc", as just one space after the number is
        // dropped. Lines without a leading number or with an index out of range are skipped. Being
        // applied last, these lines can replace the strings set above.
        if (end != line.c_str() && index >= 0 && index < MAX_CONFIGSTRINGS)
            client.setConfigstring((int)index, *end == ' ' ? end + 1 : end);
    }
    if (!client.init(client.latestSnapshotNumber(), client.serverCommandSequence(), 0))
        return false;
    g_running = true;
    playerState_t ps = standingPlayer();
    return snapshotFrame(ps, nullptr, 0);
}

bool snapshotFrame(const playerState_t& ps, const entityState_t* entities, int count)
{
    HostClientGame& client = host();
    static snapshot_t* snap = new snapshot_t;
    memset(snap, 0, sizeof(*snap));
    // The clock moves before it is used, so the first snapshot after a start has time 10050.
    g_time += 50;
    snap->serverTime = g_time;
    memset(snap->areamask, 0xff, sizeof(snap->areamask));
    snap->ps = ps;
    // Replaces the time in the caller's player state, which may be older or overwritten by fuzz
    // input.
    snap->ps.commandTime = g_time;
    // Marks the commands queued so far as belonging to this snapshot, which is how the client
    // comes to read them in this frame.
    snap->serverCommandSequence = client.serverCommandSequence();
    // With a count of 0 the entities pointer is not touched, so it may be null. Entities beyond
    // the snapshot's limit are dropped.
    for (int i = 0; i < count && i < MAX_ENTITIES_IN_SNAPSHOT; i++)
        snap->entities[snap->numEntities++] = entities[i];
    client.addSnapshot(*snap);
    return client.frame(g_time);
}
} // namespace fuzzClient
