// The client module in the stand-in host with a scripted server: the fixture plays the
// server's part itself, moving the player with the client's copy of the shared movement in
// the same brush world, and hands the client numbered snapshots and user commands.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bg_pmove.h"
#include "cg_public.h"
#include "host_client_game.h"

namespace clienttest
{

const int kStartTime = 10000;
const int kFrameMsec = 16;
// snapshots come every third client frame; the client draws this far behind the newest
const int kSnapshotEvery = 3;
const int kDrawBehind = 48;

// the console text a test does not look at
inline void quiet(void*, const std::string&) {}

class ClientHostTest : public ::testing::Test
{
  protected:
    void SetUp() override;
    void TearDown() override;

    // the game state a server of this version on the bundled map would send
    void setGameState(const std::string& version = "VKR2 1.0.4");
    bool startClient();

    // The player on the depot's west yard, feet on the ground, looking east.
    void spawnPlayer(float x = -700, float y = 0);
    // One client frame: a command walking forward (or standing) goes to the "server",
    // which moves the player at once; every third frame a snapshot is sent.
    bool walkFrame(int forward = 127);
    // a snapshot of the server's player now; returns its number
    int sendSnapshot(int flags = 0, bool dropped = false);

    // the eye as the view places it for a standing player looking straight ahead
    void expectViewFollows(const std::array<float, 3>& lerp, const char* when) const;

    HostClientGame host;
    std::string home;
    HostMapData map;
    playerState_t ps;
    pmoveExt_t pmext;
    int time = kStartTime;
    int frames = 0;
    bool sendSnapshots = true;
    // the other entities every snapshot carries
    std::vector<entityState_t> snapEntities;
};

} // namespace clienttest
