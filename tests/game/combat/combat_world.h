// The real server module in the stand-in host on a world of boxes with material
// surfaces: a shooter and targets driven by user commands, the events, counters,
// scores and log lines their shots leave.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "g_clients.h"
#include "bg_weapondefs.h"
#include "g_combat.h"
#include "game/host_level_fixture.h"

namespace combattest
{

// material bytes of the map's surfaces (top byte of the surface flags)
enum
{
    MAT_WOOD = 3,     // resistance 200, thickness scale 32
    MAT_CONCRETE = 2, // resistance 1000: heavy calibres only
    MAT_STEEL = 7     // resistance 9999: never pierced
};

// a floor; the shooter's spawn at x -400 looking along +x; room ahead for targets and walls
inline const char* const kCombatMap = R"(
{
"classname" "worldspawn"
"spawnflags" "0"
box ( -2048 -2048 -16 ) ( 2048 2048 0 ) material 1
box ( -2064 -2064 1000 ) ( 2064 2064 1016 ) surface sky
}
{
"classname" "info_player_deathmatch"
"origin" "-400 0 25"
"angle" "0"
}
{
"classname" "info_player_deathmatch"
"origin" "-400 200 25"
"angle" "0"
}
{
"classname" "info_player_intermission"
"origin" "0 0 200"
}
)";

struct SeenEvent
{
    int event;
    int entity; // the event entity's number
    entityState_t s;
    int svFlags;
    int singleClient;
};

class CombatWorld : public HostLevelTest
{
  protected:
    // where Join leaves player n: kParkX, kParkY0 + kParkSpacing x n
    static constexpr float kParkX = 1500;
    static constexpr float kParkY0 = -1600;
    static constexpr float kParkSpacing = 100;

    void SetUp() override;
    void TearDown() override;

    // writes the map with extra world brushes (lines of the map format) and starts it
    void StartMap(const std::string& extraBrushes = "", const char* gametype = "2",
                  const char* mapName = "kv_combat");
    // an official server (friendly fire on) on the map under an official name
    void StartOfficialMap(const char* gametype);
    // enters the team, then stands on the floor at a spot of his own far from the spawns
    int Join(const std::string& name, team_t team);
    // puts a player at a free spot, view along the angles, standing still on the floor
    void Place(int n, float x, float y, float yaw = 180, float pitch = 0);
    // the weapon in hand, loaded and ready; aimed holds the aim
    void Arm(int n, int weapon, bool aimed);
    // one command of the player, stamped lag milliseconds behind the level; attack fires
    void Think(int n, bool attack);
    // fires once (attack until the weapon acts, a frame between tries); that command's events
    std::vector<SeenEvent> Fire(int n);
    // after spawn protection, with both players standing at their spots
    void WaitOutSpawnProtection();
    // the events present in the module's entities now
    std::vector<SeenEvent> Events() const;
    int Count(const std::vector<SeenEvent>& events, int event) const;
    std::string Console() const { return server.consoleText(); }
    int Health(int n) { return entity(n)->health; }
    int Counter(int n, int region) { return client(n)->ps.holdable[2 + region]; }
    void ClearCounters(int n);
    std::vector<std::string> SentTo(int n) const { return server.client(n).serverCommands; }

    int lag_[MAX_CLIENTS] = {};
    int lastTime_[MAX_CLIENTS] = {};
};

} // namespace combattest

namespace combattest
{
// the definition the module derives for one of the bundled weapon files
vkr_weaponDef_t BundledWeapon(const char* weapClass, const char* calibre, float scoped = 0,
                              int suppressed = 0);
} // namespace combattest
