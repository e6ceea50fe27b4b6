/*
 * Drives the shared player movement with hand-made commands and records what the weapon code does.
 * The constructor builds a world with one floor and a player standing on it, Hold puts a weapon in
 * hand, and Command runs one Pmove. Player state, extension state, the previous command and the
 * clock persist between commands, so a test is a sequence in which order matters. Each command
 * adds one line to the dump and its events to the rig's list. The weapon table, the module
 * settings and the active world lie outside the rig and are shared by all rigs in the process.
 */
#include "weapon_rig.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "g_public.h"
#include "player_setup.h"
#include "rig_support.h"
#include "k_shared.h"

namespace weapontest
{

// Clears the whole table first, so a weapon not set below has zero in every field, parsed
// included, and no test sees values left by another.
void SetUpWeaponDefinitions()
{
    std::memset(weaponDef, 0, sizeof(vkr_weaponDef_t) * VKR_WEAPON_CAPACITY);
    // Fills in common values and returns a reference into the table, so the lines after each call
    // override single fields. A field that is not overridden keeps the rifle's value: the pistol
    // still has a reserve of 90 and a reload of 2500.
    auto rifle = [](int w) -> vkr_weaponDef_t&
    {
        vkr_weaponDef_t& d = weaponDef[w];
        d.uses = 1;
        d.maxclip = 30;
        d.maxammo = 90;
        d.reloadTime = 2500;
        d.nextShotTime = 100;
        d.handling[4] = 1000;
        d.handling[5] = 800;
        d.handling[6] = 150;
        d.handling[7] = 200;
        d.handling[8] = 100;
        d.parsed = 1;
        return d;
    };
    // automatic with single shots and bursts of 3
    vkr_weaponDef_t& ak = rifle(43);
    ak.semiauto = 1;
    ak.fullauto = 1;
    ak.burst = 3;
    // bursts of 3 and single shots only
    vkr_weaponDef_t& mp5 = rifle(41);
    mp5.semiauto = 1;
    mp5.burst = 3;
    // automatic and single shots
    vkr_weaponDef_t& m4 = rifle(44);
    m4.semiauto = 1;
    m4.fullauto = 1;
    m4.burst = 1;
    // a pistol: one shot a pull
    vkr_weaponDef_t& glock = rifle(39);
    glock.semiauto = 1;
    glock.maxclip = 8;
    glock.nextShotTime = 150;
    // a pump shotgun loading single rounds: opening 500, a round 400, closing 300
    vkr_weaponDef_t& m590 = rifle(48);
    m590.pump = 1;
    m590.singleReload = 1;
    m590.maxclip = 8;
    m590.reloadTime = 500;
    m590.maxHeat = 400;
    m590.coolRate = 300;
    m590.pumpCycleTime = 300;
    m590.nextShotTime = 200;
    // a bolt-action rifle
    vkr_weaponDef_t& sr8 = rifle(46);
    sr8.bolt = 1;
    sr8.maxclip = 5;
    sr8.reloadTime = 2000;
    sr8.coolRate = 400;
    sr8.boltCycleTime = 800;
    sr8.nextShotTime = 100;
    sr8.scoped = 1.0f;
    // akimbo pistols sharing the glock's reserve
    vkr_weaponDef_t& akimbo = rifle(37);
    akimbo.semiauto = 1;
    akimbo.maxclip = 8;
    akimbo.nextShotTime = 100;
    // hand grenade and dynamite
    vkr_weaponDef_t& grenade = rifle(4);
    grenade.maxclip = 4;
    grenade.grenadeTimer = 4000;
    grenade.fireDelayTime = 100;
    grenade.nextShotTime = 1600;
    vkr_weaponDef_t& dynamite = rifle(15);
    dynamite.maxclip = 1;
    dynamite.grenadeTimer = 30000;
    dynamite.fireDelayTime = 100;
    dynamite.nextShotTime = 1600;
    // a scoped rifle without a clip size of its own, and its plain rifle
    vkr_weaponDef_t& garand = rifle(25);
    garand.semiauto = 1;
    garand.maxclip = 8;
    vkr_weaponDef_t& scope = rifle(57);
    scope.semiauto = 1;
    scope.maxclip = 0;
    scope.scoped = 1.0f;
}

// The plain C structs have no initial values of their own, so they are cleared here by hand before
// the player is set up.
WeaponRig::WeaponRig()
{
    movetest::InstallSnapHost();
    // the reviewed dumps were made in the default game type 5
    movetest::SetModuleSettings(5, 76);
    SetUpWeaponDefinitions();
    // The top of the box is at z 0, which makes it the floor.
    world_.AddBox(-2048, -2048, -16, 2048, 2048, 0, CONTENTS_SOLID);
    std::memset(&pmv, 0, sizeof(pmv));
    std::memset(&oldcmd_, 0, sizeof(oldcmd_));
    std::memset(skill, 0, sizeof(skill));
    movetest::SetUpDefaultPlayer(ps, pmext, time);
    // The previous command starts at the same time as the rig, so the first command is msec later
    // and not 100 seconds.
    oldcmd_.serverTime = time;
    // standing on the floor from the start
    VectorSet(ps.origin, 0, 0, 24.125f);
    ps.groundEntityNum = ENTITYNUM_WORLD;
    ps.stats[7] = 4242;
    ps.persistant[PERS_TEAM] = 1;
    pmext.bAutoReload = ktrue;
}

// Sets only the ownership bit; the weapon in hand and the ammunition stay as they are.
void WeaponRig::Give(int weapon)
{
    COM_BitSet(ps.weapons, weapon);
}

// Clip and reserve are stored under looked-up indexes, which weapons can share. Holding a second
// weapon with the same reserve index therefore overwrites the first one's reserve. The state is
// set to ready at once, without a raise.
void WeaponRig::Hold(int weapon, int clip, int reserve)
{
    Give(weapon);
    ps.weapon = weapon;
    ps.weaponstate = WEAPON_READY;
    ps.ammoclip[VKR_BG_FindClipForWeapon(weapon)] = clip;
    ps.ammo[VKR_BG_FindAmmoForWeapon(weapon)] = reserve;
}

// Advances the clock, builds a fresh pmove_t from the input, runs it, then collects the new events
// and writes the dump line from the state after the move.
std::vector<Event> WeaponRig::Command(const WeaponInput& in, int msec)
{
    time += msec;
    // Nothing in pmv carries over from the last command; what must last is in ps, pmext and
    // oldcmd_.
    std::memset(&pmv, 0, sizeof(pmv));
    pmv.ps = &ps;
    pmv.pmext = &pmext;
    pmv.cmd.serverTime = time;
    pmv.cmd.buttons = (byte)in.buttons;
    pmv.cmd.wbuttons = (byte)in.wbuttons;
    // Sending the weapon already in hand asks for no change.
    pmv.cmd.weapon = (byte)(in.weapon < 0 ? ps.weapon : in.weapon);
    pmv.cmd.angles[YAW] = ANGLE2SHORT(in.yaw);
    pmv.cmd.forwardmove = (signed char)in.forward;
    pmv.cmd.rightmove = (signed char)in.right;
    pmv.cmd.upmove = (signed char)in.up;
    pmv.cmd.doubleTap = (byte)in.doubleTap;
    pmv.oldcmd = oldcmd_;
    pmv.tracemask = CONTENTS_SOLID | 0x10000 | CONTENTS_BODY;
    pmv.skill = skill;
    pmv.trace = movetest::WorldTrace;
    pmv.pointcontents = movetest::WorldPointContents;
    // The same game type as in the constructor's module settings; the two have to change together.
    pmv.gametype = 5;
    pmv.pmove_fixed = fixedMsec ? 1 : 0;
    pmv.pmove_msec = fixedMsec;

    // The trace callbacks take no world argument, so this rig's world has to be made active before
    // each move, as another rig may have run in between.
    movetest::SetActiveWorld(&world_);
    const int before = ps.eventSequence;
    Pmove(&pmv);
    // Taken after Pmove, so changes the move made to the command are kept, while the time is set
    // back to the one sent.
    oldcmd_ = pmv.cmd;
    oldcmd_.serverTime = time;

    std::vector<Event> produced;
    for (int seq = before; seq != ps.eventSequence; seq++)
    {
        // Only the last MAX_PS_EVENTS events are still in the ring. If a command made two more
        // than that, the first two are skipped and appear neither in the result nor in the dump.
        if (ps.eventSequence - seq > MAX_PS_EVENTS)
        {
            continue; // overwritten in the ring
        }
        // The mask picks the slot of a sequence number, which needs a ring size that is a power of
        // two.
        const int slot = seq & (MAX_PS_EVENTS - 1);
        produced.emplace_back(ps.events[slot], ps.eventParms[slot]);
        events_.emplace_back(ps.events[slot], ps.eventParms[slot]);
    }

    char line[512];
    std::string ev;
    for (const Event& e : produced)
    {
        ev += std::to_string(e.first) + ":" + std::to_string(e.second) + " ";
    }
    // Read after the move, so when a command changes the weapon, the clip and reserve shown are
    // those of the new one.
    const int w = ps.weapon;
    // Nine significant digits tell any two floats apart, so even the smallest change in the spread
    // shows in the dump. A changed format changes every golden file.
    std::snprintf(line, sizeof(line),
                  "t=%d w=%d ws=%d wt=%d wd=%d clip=%d res=%d gt=%d fm=%d b=%d s=%d,%d,%d,%d,%d "
                  "d=%d,%d h=%d,%d,%d,%d asf=%.9g xp=%x vf=%x pf=%x e=%x ev=%s\n",
                  time, w, ps.weaponstate, ps.weaponTime, ps.weaponDelay,
                  ps.ammoclip[VKR_BG_FindClipForWeapon(w)], ps.ammo[VKR_BG_FindAmmoForWeapon(w)],
                  ps.grenadeTimeLeft, ps.persistant[PERS_VKR_FIREMODE], ps.holdable[11],
                  ps.stats[10], ps.stats[11], ps.stats[12], ps.stats[13], ps.stats[14],
                  ps.delta_angles[0], ps.delta_angles[1], ps.holdable[0], ps.holdable[1],
                  ps.holdable[5], ps.holdable[6], (double)ps.aimSpreadScaleFloat, ps.stats[STAT_XP],
                  ps.stats[STAT_VKR_FLAGS], ps.pm_flags, ps.eFlags, ev.c_str());
    dump_ += line;
    return produced;
}

// The clock moves with each command: ten commands of 50 ms cover 500 ms. A count of 0 runs nothing
// and returns an empty list.
std::vector<Event> WeaponRig::Repeat(const WeaponInput& in, int count, int msec)
{
    std::vector<Event> all;
    for (int i = 0; i < count; i++)
    {
        std::vector<Event> e = Command(in, msec);
        all.insert(all.end(), e.begin(), e.end());
    }
    return all;
}

// Counts over all commands since the rig was made, not only the last one.
int WeaponRig::Count(int event) const
{
    int n = 0;
    for (const Event& e : events_)
    {
        n += e.first == event;
    }
    return n;
}

::testing::AssertionResult MatchesGolden(const std::string& name, const std::string& dump)
{
    return movetest::MatchesGoldenFile(WEAPON_GOLDEN_DIR, name, dump);
}

} // namespace weapontest
