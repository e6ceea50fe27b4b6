/*
 * Drives Pmove one scripted command at a time and records what comes out. Spawn resets the player
 * and the records; Command then advances the clock, builds a fresh movement record, makes the
 * rig's world the active one, runs the move, and collects the new events before adding a dump
 * line. Saw and the golden comparison work on what has gathered since the last Spawn.
 */
#include <gtest/gtest.h>

#include "move_rig.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "g_public.h"
#include "player_setup.h"
#include "rig_support.h"

namespace movetest
{

MoveRig::MoveRig(BrushWorld* world) : world_(world)
{
    movetest::InstallSnapHost();
    // the reviewed dumps were made in the default game type 5
    movetest::SetModuleSettings(5, 76);
    std::memset(&ps, 0, sizeof(ps));
    std::memset(&pmext, 0, sizeof(pmext));
    std::memset(&pmv, 0, sizeof(pmv));
    std::memset(skill, 0, sizeof(skill));
}

void MoveRig::Spawn(float x, float y, float z, float yaw)
{
    // This clears both records, so it must run before the origin and angles are set. The rig's
    // clock is not rewound; the player takes its current time, so the next command spans exactly
    // its own msec.
    SetUpDefaultPlayer(ps, pmext, time);
    VectorSet(ps.origin, x, y, z);
    ps.viewangles[YAW] = yaw;
    events_.clear();
    // A test that needs the dumps of several spawns must copy each one before spawning again.
    dump_.clear();
}

std::vector<int> MoveRig::Command(const MoveInput& in, int msec)
{
    time += msec;
    // Fields the move filled in, such as the water level, can be read only until the next command.
    std::memset(&pmv, 0, sizeof(pmv));
    pmv.ps = &ps;
    pmv.pmext = &pmext;
    pmv.cmd.serverTime = time;
    pmv.cmd.buttons = (byte)in.buttons;
    pmv.cmd.wbuttons = (byte)in.wbuttons;
    pmv.cmd.weapon = (byte)ps.weapon;
    pmv.cmd.angles[PITCH] = ANGLE2SHORT(in.pitch);
    pmv.cmd.angles[YAW] = ANGLE2SHORT(in.yaw);
    pmv.cmd.forwardmove = (signed char)in.forward;
    pmv.cmd.rightmove = (signed char)in.right;
    pmv.cmd.upmove = (signed char)in.up;
    pmv.cmd.doubleTap = (byte)in.doubleTap;
    pmv.tracemask = PLAYER_MASK;
    pmv.skill = skill;
    pmv.trace = WorldTrace;
    pmv.pointcontents = WorldPointContents;
    pmv.gametype = 5;
    pmv.debugLevel = debugLevel;

    // The trace callbacks carry no world argument, so this is set for each command, which lets
    // rigs with different worlds take turns.
    SetActiveWorld(world_);
    const int before = ps.eventSequence;
    Pmove(&pmv);

    std::vector<int> produced;
    for (int seq = before; seq != ps.eventSequence; seq++)
    {
        // With a ring of 4, going from sequence 10 to 16 skips 10 and 11 and reports 12 to 15.
        if (ps.eventSequence - seq > MAX_PS_EVENTS)
        {
            continue; // overwritten in the ring
        }
        // The mask picks the right slot only while the ring size is a power of two.
        const int slot = seq & (MAX_PS_EVENTS - 1);
        produced.push_back(ps.events[slot]);
        events_.push_back(std::to_string(ps.events[slot]) + ":" +
                          std::to_string(ps.eventParms[slot]));
    }
    DumpLine(produced);
    return produced;
}

void MoveRig::Repeat(const MoveInput& in, int count, int msec)
{
    for (int i = 0; i < count; i++)
    {
        Command(in, msec);
    }
}

bool MoveRig::Saw(int event) const
{
    // The colon ends the number, so looking for event 1 does not match "145:0".
    const std::string prefix = std::to_string(event) + ":";
    for (const std::string& e : events_)
    {
        if (e.compare(0, prefix.size(), prefix) == 0)
        {
            return true;
        }
    }
    return false;
}

void MoveRig::DumpLine(const std::vector<int>& events)
{
    char line[512];
    // Nine significant digits are enough to tell any two different finite floats apart, so even a
    // last-bit change shows in the dump.
    std::snprintf(line, sizeof line,
                  "t=%d o=%.9g,%.9g,%.9g v=%.9g,%.9g,%.9g a=%.9g,%.9g d=%d,%d g=%d f=%x pt=%d "
                  "e=%x vh=%d lean=%.9g fl=%d,%d st=%d ev=",
                  ps.commandTime, ps.origin[0], ps.origin[1], ps.origin[2], ps.velocity[0],
                  ps.velocity[1], ps.velocity[2], ps.viewangles[0], ps.viewangles[1],
                  ps.delta_angles[0], ps.delta_angles[1], ps.groundEntityNum, ps.pm_flags,
                  ps.pm_time, ps.eFlags, ps.viewheight, ps.leanf, ps.holdable[14], ps.holdable[15],
                  pmext.sprintTime);
    dump_ += line;
    for (size_t i = 0; i < events.size(); i++)
    {
        dump_ += (i ? "," : "") + std::to_string(events[i]);
    }
    dump_ += "\n";
}

::testing::AssertionResult MatchesGolden(const std::string& name, const std::string& dump)
{
    return movetest::MatchesGoldenFile(MOVE_GOLDEN_DIR, name, dump);
}

} // namespace movetest
