// The client game core linked into the test and bound to the stand-in host: every host call
// of the HUD services goes through the host's own dispatcher (renderer recorder, cvars,
// server commands, key catcher, client commands), with the host clock under the test's
// control. The frame and game-state records are filled directly.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cg_hud.h"
#include "host_client_game.h"

namespace hudtest
{

// the module's fatal error, thrown out of the host call
struct HudFatal
{
    std::string message;
};

// the fatal error an action raises, or "" when it returns
template <typename Action> std::string FatalOf(Action action)
{
    try
    {
        action();
    }
    catch (const HudFatal& fatal)
    {
        return fatal.message;
    }
    return "";
}

class HudTest : public ::testing::Test
{
  protected:
    void SetUp() override;
    void TearDown() override;

    // screen size as the host reports it; the core's scales follow
    void setScreen(int width, int height);
    // a reliable server command, run through the core's dispatcher
    void serverCommand(const std::string& text);
    void setCvar(const char* name, const char* value);
    // a snapshot of the local player (client 0) with the given movement type
    void setSnapshot(int pmType = PM_NORMAL);
    // the 2D calls recorded since the last clearDrawing
    std::vector<HostRenderCall> drawing();
    void clearDrawing() { host.renderer().clearCalls(); }
    std::string shaderName(int handle) { return host.renderer().shaderName(handle); }
    int catcher() const;

    HostClientGame host;
};

// the host clock the HUD services read (ms)
extern int g_hostMsec;

} // namespace hudtest
