/*
 * Connects the client module's host calls to the HostClientGame of the running test and sets up
 * the module's global state for it. The module takes a plain function pointer, so the current host
 * is kept in a file-level pointer that SetUp sets and TearDown clears. Calls pass through
 * hudSyscall, which answers the clock itself, turns a fatal error into an exception and sends the
 * others to the host's dispatcher.
 */
#include "hud_host.h"

#include <cstdarg>
#include <cstring>

#include "host_call.h"
#include "host_client_calls.h"

extern "C" void dllEntry(intptr_t (*syscallptr)(intptr_t num, ...));

namespace hudtest
{

int g_hostMsec = 0;

namespace
{
HostClientGame* g_host = nullptr;

void quietOutput(void*, const std::string&) {}

intptr_t hudSyscall(intptr_t number, ...)
{
    const cgSyscallInfo_t* info = CG_SyscallInfo((int)number);
    // Without a current host, or for a number with no usable entry in the call table, the module
    // gets 0.
    if (!g_host || !info || info->argCount < 0)
        return 0;
    // Zeroed so that an argument not filled in below reads as 0.
    intptr_t args[HOST_CALL_MAX_ARGS] = {0};
    va_list ap;
    va_start(ap, number);
    HostReadCallArgs(ap, info->argCount, CG_SYSCALL_TERMINATOR, args);
    // Closed before the throw below, which would otherwise leave the list open.
    va_end(ap);
    if (number == CG_MILLISECONDS)
        return g_hostMsec;
    // a fatal error never returns to the module: it unwinds to the test
    if (number == CG_ERROR)
        throw HudFatal{args[0] ? (const char*)args[0] : ""};
    return g_host->dispatch((int)number, args);
}
} // namespace

// The order matters: the host pointer comes first, then dllEntry, because the trap calls need
// both. The globals outlive a test, so they are cleared before the screen, media and client values
// are written into them.
void HudTest::SetUp()
{
    g_host = &host;
    g_hostMsec = 100000;
    host.setOutput(quietOutput, nullptr);
    // the HUD's tests start from a host without key bindings (not a player's defaults)
    while (!host.bindings().empty())
        host.bindKey(host.bindings().begin()->first, "");
    dllEntry(hudSyscall);
    std::memset(&cg, 0, sizeof(cg));
    std::memset(&cgs, 0, sizeof(cgs));
    std::memset(&cgInput, 0, sizeof(cgInput));
    std::memset(&cgMessages, 0, sizeof(cgMessages));
    std::memset(&cgScores, 0, sizeof(cgScores));
    std::memset(vkr_scoreExtended, 0, sizeof(vkr_scoreExtended));
    std::memset(&cgWindows, 0, sizeof(cgWindows));
    vkr_uiCoordinates = 0;
    cg.time = 50000;
    setScreen(640, 480);
    CG_HudViewportInit();
    CG_HudViewportEnd();
    CG_HudViewportAnchor(0.5f, 0.5f);
    CG_RegisterCvars();
    CG_HudInit();
    cgs.media.whiteShader = trap_R_RegisterShader("white");
    cgs.media.charsetShader = trap_R_RegisterShader("gfx/2d/bigchars2");
    cgs.media.menucharsetShader = cgs.media.charsetShader;
    trap_R_RegisterFont("ariblk", 27, &cgs.limboFont1);
    trap_R_RegisterFont("courbd", 30, &cgs.limboFont2);
    CG_RegisterHudGraphics();
    for (int i = 0; i < MAX_CLIENTS; i++)
        cgs.clientinfo[i].team = TEAM_SPECTATOR;
    // Drops whatever the setup recorded, so a test sees only its own drawing.
    clearDrawing();
}

void HudTest::TearDown()
{
    // The host is a member of the fixture and dies with it, so the pointer must not outlast the
    // test.
    g_host = nullptr;
}

void HudTest::setScreen(int width, int height)
{
    host.setScreenSize(width, height);
    trap_GetGlconfig(&cgs.glconfig);
    // The scales are relative to a 640 x 480 canvas: a 1280 x 960 screen gives 2 and 2.
    cgs.screenXScale = (float)(cgs.glconfig.vidWidth / 640.0);
    cgs.screenYScale = (float)(cgs.glconfig.vidHeight / 480.0);
}

void HudTest::serverCommand(const std::string& text)
{
    host.addServerCommand(text);
    // The sequence is read after the command is added, so the new command is included.
    CG_ExecuteNewServerCommands(host.serverCommandSequence());
}

void HudTest::setCvar(const char* name, const char* value)
{
    trap_Cvar_Set(name, value);
    CG_HudViewportUpdate();
    // Setting the cvar changes the host's value, while the module reads its own vmCvar_t copies.
    // This loop refreshes just these three.
    for (vmCvar_t* cvar : {&cg_centertime, &cf_wstats, &cg_aspectMode})
        trap_Cvar_Update(cvar);
}

// Clears the whole snapshot, so fields such as the team must be set after this call.
void HudTest::setSnapshot(int pmType)
{
    cg.snap = &cg.activeSnapshots[0];
    std::memset(cg.snap, 0, sizeof(*cg.snap));
    cg.snap->ps.pm_type = pmType;
    cg.snap->ps.persistant[PERS_RESPAWNS_LEFT] = -1;
    cg.predictedPlayerState.pm_type = pmType;
}

std::vector<HostRenderCall> HudTest::drawing()
{
    return host.renderer().calls();
}

int HudTest::catcher() const
{
    return trap_Key_GetCatcher();
}

} // namespace hudtest
