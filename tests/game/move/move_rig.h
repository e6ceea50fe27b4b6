// A player and its movement record in a brush world, driven by scripted user
// commands. Each command's resulting state and events go into a text dump that
// the tests compare with reviewed golden files.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bg_pmove.h"
#include "brush_world.h"

// the server's and the client's copy run the same tests under their own names
#if defined(BUILD_SERVER)
#define MOVE_SUITE(name) Server##name
#else
#define MOVE_SUITE(name) Client##name
#endif

namespace movetest
{

// feet an epsilon above a floor at z 0
const float kStandZ = 24.125f;

#define PLAYER_MASK (CONTENTS_SOLID | 0x10000 | CONTENTS_BODY)

struct MoveInput
{
    int forward = 0, right = 0, up = 0;
    int buttons = 0, wbuttons = 0;
    float pitch = 0, yaw = 0;
    int doubleTap = 0;
};

class MoveRig
{
  public:
    explicit MoveRig(BrushWorld* world);

    void Spawn(float x, float y, float z, float yaw);
    // one command of msec milliseconds; returns the events it produced
    std::vector<int> Command(const MoveInput& in, int msec = 16);
    // the same command repeated count times
    void Repeat(const MoveInput& in, int count, int msec = 16);
    // every event so far, in order, as "number:parameter"
    const std::vector<std::string>& Events() const { return events_; }
    bool Saw(int event) const;
    const std::string& Dump() const { return dump_; }

    playerState_t ps;
    pmoveExt_t pmext;
    pmove_t pmv;
    int skill[SK_NUM_SKILLS];
    int time = 100000;
    int debugLevel = 0; // the movement's debug lines

  private:
    void DumpLine(const std::vector<int>& events);
    BrushWorld* world_;
    std::vector<std::string> events_;
    std::string dump_;
};

// compares the dump with tests/game/move/golden/<name>.txt; KVR_UPDATE_GOLDEN=1 rewrites it
::testing::AssertionResult MatchesGolden(const std::string& name, const std::string& dump);

// full speed forward, facing yaw
inline MoveInput Forward(float yaw = 0)
{
    MoveInput in;
    in.forward = 127;
    in.yaw = yaw;
    return in;
}

} // namespace movetest
