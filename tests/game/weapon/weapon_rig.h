// A player standing on a floor with a weapon in hand, driven by user commands
// through Pmove. Each command's weapon state goes into a text dump that the
// tests compare with reviewed golden files.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "bg_pmove_weapon.h"
#include "brush_world.h"

#if defined(BUILD_SERVER)
#define WEAPON_SUITE(name) Server##name
#else
#define WEAPON_SUITE(name) Client##name
#endif

namespace weapontest
{

struct WeaponInput
{
    int buttons = 0;
    int wbuttons = 0;
    int weapon = -1; // -1: the weapon in hand
    int forward = 0;
    int right = 0;
    int up = 0;
    int doubleTap = 0;
    float yaw = 0;
};

typedef std::pair<int, int> Event; // number, parameter

class WeaponRig
{
  public:
    WeaponRig();

    // gives the weapon with a clip and a reserve and puts it in hand
    void Hold(int weapon, int clip, int reserve);
    void Give(int weapon);
    // one command of msec milliseconds; the events it produced
    std::vector<Event> Command(const WeaponInput& in, int msec = 50);
    // the command repeated; every event produced
    std::vector<Event> Repeat(const WeaponInput& in, int count, int msec = 50);
    int Count(int event) const;
    const std::string& Dump() const { return dump_; }

    int Clip(int weapon) const { return ps.ammoclip[VKR_BG_FindClipForWeapon(weapon)]; }
    int Reserve(int weapon) const { return ps.ammo[VKR_BG_FindAmmoForWeapon(weapon)]; }

    playerState_t ps;
    pmoveExt_t pmext;
    pmove_t pmv;
    int skill[SK_NUM_SKILLS];
    int time = 100000;
    int fixedMsec = 0; // non-zero: every step of Pmove is this long

  private:
    movetest::BrushWorld world_;
    usercmd_t oldcmd_;
    std::vector<Event> events_;
    std::string dump_;
};

// one command with the attack button held
inline WeaponInput Attack()
{
    WeaponInput in;
    in.buttons = BUTTON_ATTACK;
    return in;
}

// weapon definitions of the tests (written into weaponDef)
void SetUpWeaponDefinitions();

// compares the dump with tests/game/weapon/golden/<name>.txt; KVR_UPDATE_GOLDEN=1 rewrites it
::testing::AssertionResult MatchesGolden(const std::string& name, const std::string& dump);

} // namespace weapontest
