// The scripted server of the client tests (see client_fixture.h).
#include "client_fixture.h"

#include <cstdlib>
#include <cstring>

#include "cg_movement_settings.h"
#include "host_world.h"

#ifdef KVR_CLIENT_LINKED
// the module's entry points, linked into the test program
extern "C" void dllEntry(hostSyscall_t syscallptr);
extern "C" intptr_t vmMain(int command, intptr_t arg0, intptr_t arg1, intptr_t arg2, intptr_t arg3,
                           intptr_t arg4, intptr_t arg5, intptr_t arg6, intptr_t arg7,
                           intptr_t arg8, intptr_t arg9, intptr_t arg10, intptr_t arg11);
#endif

namespace clienttest
{

namespace
{
// The trace callbacks handed to Pmove are plain functions with no object argument, so they reach
// the fixture's map through this pointer. SetUp fills it once the map is parsed and TearDown
// clears it; walkFrame needs it set.
HostMapData* g_traceMap = nullptr;

void serverTrace(trace_t* results, const vec3_t start, const vec3_t mins, const vec3_t maxs,
                 const vec3_t end, int, int mask)
{
    static const float zero[3] = {0, 0, 0};
    HostTraceResult tr;
    g_traceMap->world.traceModel(0, zero, start, end, mins, maxs, mask, tr);
    // The end point is worked out here from the fraction: a move from 0 to 100 with fraction 0.25
    // ends at 25.
    for (int i = 0; i < 3; i++)
        tr.endpos[i] = start[i] + tr.fraction * (end[i] - start[i]);
    // A box that begins inside a brush counts as touching the world even if its fraction is still
    // 1.
    if (tr.fraction < 1.0f || tr.startsolid)
        tr.entityNum = ENTITYNUM_WORLD;
    HostFillTrace(results, tr);
}

int serverContents(const vec3_t point, int)
{
    static const float zero[3] = {0, 0, 0};
    return g_traceMap->world.pointContents(0, zero, point);
}

std::string makeTempDir()
{
    // mkdtemp writes the chosen name over the X characters, so this has to be a writable array. On
    // failure the empty result stops SetUp at its assertion.
    char pattern[] = "/tmp/kvr_client_XXXXXX";
    const char* dir = mkdtemp(pattern);
    return dir ? dir : "";
}
} // namespace

void ClientHostTest::SetUp()
{
    home = makeTempDir();
    ASSERT_FALSE(home.empty());
    host.setOutput(quiet, nullptr);
    // The roots come before the map is read, because that read goes through the host's files.
    host.setRoots(KVR_DATA_DIR, "", home);
#ifdef KVR_CLIENT_LINKED
    host.bindLinkedModule(dllEntry, vmMain);
#else
    ASSERT_TRUE(host.loadModule(CESTRA_FILE));
#endif
    std::string text, error;
    ASSERT_TRUE(host.files().readAll("maps/kv_depot.map", text));
    ASSERT_TRUE(HostParseMap("maps/kv_depot.map", text, map, error)) << error;
    g_traceMap = &map;
    spawnPlayer();
}

void ClientHostTest::TearDown()
{
    host.shutdown();
    g_traceMap = nullptr;
    if (std::system(("rm -rf '" + home + "'").c_str()) != 0)
        ADD_FAILURE() << "could not remove " << home;
}

void ClientHostTest::setGameState(const std::string& version)
{
    host.setConfigstring(0, "\\mapname\\kv_depot\\sv_maxclients\\8\\g_gametype\\5");
    // the scripted server moves the player under the same game type the client is told
    cg_gameType.integer = 5;
    host.setConfigstring(10, version);
    // This is the same 10000 at which the fixture's own clock starts.
    host.setConfigstring(11, std::to_string(kStartTime));
    host.setConfigstring(21, "0");
}

bool ClientHostTest::startClient()
{
    // The client starts from the newest snapshot number and command sequence the host holds at
    // this moment.
    return host.init(host.latestSnapshotNumber(), host.serverCommandSequence(), 0);
}

void ClientHostTest::spawnPlayer(float x, float y)
{
    std::memset(&ps, 0, sizeof(ps));
    std::memset(&pmext, 0, sizeof(pmext));
    // Movement runs from commandTime up to the command's time, so starting at the current clock
    // makes the first walkFrame a 16 ms step.
    ps.commandTime = time;
    ps.pm_type = PM_NORMAL;
    ps.gravity = 800;
    ps.speed = 320;
    ps.groundEntityNum = ENTITYNUM_WORLD;
    // With the box bottom at -24, this height leaves the feet at 0.125.
    VectorSet(ps.origin, x, y, 24.125f);
    VectorSet(ps.mins, -15, -15, -24);
    VectorSet(ps.maxs, 15, 15, 48);
    ps.crouchMaxZ = 24;
    ps.standViewHeight = 40;
    ps.crouchViewHeight = 16;
    ps.deadViewHeight = -16;
    ps.runSpeedScale = 0.8f;
    ps.sprintSpeedScale = 1.1f;
    ps.crouchSpeedScale = 0.25f;
    ps.viewheight = 40;
    ps.stats[STAT_HEALTH] = 100;
    ps.persistant[PERS_TEAM] = 1;
    ps.holdable[5] = ps.holdable[6] = 2000;
    // a spawned player's extension, as the client also starts it
    pmext.sprintTime = 20000;
    pmext.bAutoReload = ktrue;
}

int ClientHostTest::sendSnapshot(int flags, bool dropped)
{
    snapshot_t snap;
    std::memset(&snap, 0, sizeof(snap));
    // The stamp is the time the player state has been run to, which keeps the two consistent.
    snap.serverTime = ps.commandTime;
    snap.snapFlags = flags;
    std::memset(snap.areamask, 0xff, sizeof(snap.areamask));
    snap.ps = ps;
    snap.serverCommandSequence = host.serverCommandSequence();
    // Entities beyond the snapshot's limit are silently left out.
    for (const entityState_t& es : snapEntities)
        if (snap.numEntities < MAX_ENTITIES_IN_SNAPSHOT)
            snap.entities[snap.numEntities++] = es;
    return host.addSnapshot(snap, dropped);
}

bool ClientHostTest::walkFrame(int forward)
{
    time += kFrameMsec;
    // Counting comes before the test below, so the first automatic snapshot falls on frame 3. With
    // the clock then at 10048, the client draws time 10000.
    frames++;
    usercmd_t cmd;
    std::memset(&cmd, 0, sizeof(cmd));
    cmd.serverTime = time;
    cmd.forwardmove = (signed char)forward;
    int number = host.addUserCmd(cmd);

    // the server runs the command as it arrives
    pmove_t pm;
    std::memset(&pm, 0, sizeof(pm));
    // Pmove writes its results through these pointers, so position and timers carry over to the
    // next frame.
    pm.ps = &ps;
    pm.pmext = &pmext;
    // The command is read back from the host by number, so the server moves by the stored copy.
    pm.cmd = *host.userCmd(number);
    // Without an earlier command, oldcmd stays zeroed.
    if (const usercmd_t* old = host.userCmd(number - 1))
        pm.oldcmd = *old;
    pm.tracemask = CONTENTS_SOLID | 0x10000 | CONTENTS_BODY;
    pm.trace = serverTrace;
    pm.pointcontents = serverContents;
    pm.gametype = 5;
    int skill[7] = {0, 0, 0, 0, 0, 0, 0};
    pm.skill = skill;
    Pmove(&pm);

    // The snapshot goes out before the frame is drawn, so the client can already use it in this
    // frame.
    if (sendSnapshots && frames % kSnapshotEvery == 0)
        sendSnapshot();
    return host.frame(time - kDrawBehind);
}

// For a player at -700, 0, 24.125 the eye is expected near -696, 0, 64.125. Height gets the wider
// tolerance of 2 units.
void ClientHostTest::expectViewFollows(const std::array<float, 3>& lerp, const char* when) const
{
    // eye: 40 up, the neck pivot 4 ahead; bob and run tilt move it by well under a unit
    EXPECT_NEAR(lerp[0], ps.origin[0] + 4, 0.3f) << when;
    EXPECT_NEAR(lerp[1], ps.origin[1], 0.3f) << when;
    EXPECT_NEAR(lerp[2], ps.origin[2] + 40, 2.0f) << when;
}

} // namespace clienttest
