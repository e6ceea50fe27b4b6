/*
 * Plays out small fights on a running server and hands the resulting events to the tests. A test
 * starts a map, joins players, places and arms them, then fires and looks through the returned
 * events. Player actions go through Think, which sends one user command and keeps a clock for each
 * client in lag_ and lastTime_. StartMap clears those clocks, so it has to come before any Join.
 */
#include "combat_world.h"

#include "bg_items.h"
#include "bg_weapondefs.h"

#include <cstring>

namespace combattest
{

void CombatWorld::SetUp()
{
    ASSERT_NO_FATAL_FAILURE(HostLevelTest::SetUp());
    ASSERT_NO_FATAL_FAILURE(loadServerModule());
    server.cvars().set("sv_official", "0", HOST_SET_COMMAND_LINE);
    server.executeCommand("set dedicated 1");
}

void CombatWorld::TearDown()
{
    server.shutdownLevel();
    // Read after the shutdown, so that an error raised while the level closes fails the test too.
    EXPECT_TRUE(server.levelError().empty()) << server.levelError();
    HostLevelTest::TearDown();
}

void CombatWorld::StartOfficialMap(const char* gametype)
{
    server.cvars().set("sv_official", "1", HOST_SET_CONSOLE);
    server.cvars().set("sv_pure", "1", HOST_SET_CONSOLE);
    ASSERT_NO_FATAL_FAILURE(StartMap("", gametype, "obj_village"));
    // Checked again once the map runs, because starting a level could have changed the values set
    // above.
    ASSERT_EQ(server.cvars().integer("sv_official"), 1) << Console();
    ASSERT_EQ(server.cvars().integer("g_friendlyFire"), 1) << Console();
}

void CombatWorld::StartMap(const std::string& extraBrushes, const char* gametype,
                           const char* mapName)
{
    // players kept from an earlier map would come back on its spawn spots: start empty
    for (int i = 0; i < MAX_CLIENTS; i++)
    {
        server.disconnectClient(i);
        lag_[i] = lastTime_[i] = 0;
    }
    std::string text = kCombatMap;
    const std::string marker = "surface sky\n";
    // The extra brushes go in directly behind the marker line, so kCombatMap has to contain it.
    text.insert(text.find(marker) + marker.size(), extraBrushes);
    ASSERT_NO_FATAL_FAILURE(writeMap(mapName, text.c_str()));
    server.executeCommand(std::string("set g_gametype ") + gametype);
    startLevel(mapName);
    ASSERT_EQ(server.cvars().integer("g_gametype"), atoi(gametype)) << Console();
    // in play: damage is refused in warmup
    server.cvars().set("gamestate", "0", HOST_SET_MODULE);
    server.runFrame();
}

// Returns the client number, or a negative one if the connection was refused; callers have to
// check it before using it as an index. Parking spots are spaced by client number, so no two
// players share one.
int CombatWorld::Join(const std::string& name, team_t team)
{
    int n = connect("\\name\\" + name);
    if (n >= 0)
        enter(n, team, 0);
    server.runFrame();
    // which spawn spot a player gets is chance: move him off it at once, so no later
    // Place puts someone inside him, and let him land
    if (n >= 0)
        Place(n, kParkX, kParkY0 + kParkSpacing * n);
    return n;
}

// Only x and y are set: the player keeps his height, so the target has to have its floor at about
// the level he stands on. Think sends zero view angles, so the delta angles alone decide where he
// looks.
void CombatWorld::Place(int n, float x, float y, float yaw, float pitch)
{
    playerState_t* ps = &client(n)->ps;
    ps->origin[0] = x;
    ps->origin[1] = y;
    VectorClear(ps->velocity);
    ps->delta_angles[PITCH] = ANGLE2SHORT(pitch);
    ps->delta_angles[YAW] = ANGLE2SHORT(yaw);
    ps->delta_angles[ROLL] = 0;
    // A command has to run before the check below, since it is the movement code that updates
    // groundEntityNum.
    Think(n, false);
    // a spot inside another player, or a player still falling, would move the shot
    EXPECT_NE(ps->groundEntityNum, ENTITYNUM_NONE)
        << "player " << n << " is not standing at " << x << " " << y << ", z " << ps->origin[2];
}

void CombatWorld::Arm(int n, int weapon, bool aimed)
{
    playerState_t* ps = &client(n)->ps;
    COM_BitSet(ps->weapons, weapon);
    ps->weapon = weapon;
    entity(n)->s.weapon = weapon;
    ps->weaponstate = WEAPON_READY;
    ps->weaponTime = 0;
    ps->ammoclip[VKR_BG_FindClipForWeapon(weapon)] = 5;
    ps->ammo[VKR_BG_FindAmmoForWeapon(weapon)] = 50;
    // Bits 4 and 8 are set or cleared together, and the other bits of this stat are kept.
    ps->stats[STAT_XP] &= ~12;
    if (aimed)
        ps->stats[STAT_XP] |= 12;
    ps->holdable[0] = ps->holdable[1] = 0;
}

void CombatWorld::Think(int n, bool attack)
{
    int t = server.levelTime() - lag_[n];
    // Command times must keep rising even when a client thinks twice in one frame: with the level
    // at 1000 and the last command at 1000, this one gets 1001.
    if (t <= lastTime_[n])
        t = lastTime_[n] + 1;
    lastTime_[n] = t;
    usercmd_t cmd = {};
    cmd.serverTime = t;
    cmd.buttons = attack ? BUTTON_ATTACK : 0;
    // Names the weapon already in hand, so the command does not ask for a change.
    cmd.weapon = (byte)client(n)->ps.weapon;
    server.clientThink(n, cmd);
}

// An event entity carries its number as an offset above ET_EVENTS. The states are copied, so the
// list stays valid when later frames reuse the entities.
std::vector<SeenEvent> CombatWorld::Events() const
{
    std::vector<SeenEvent> out;
    for (int i = 0; i < server.numGameEntities(); i++)
    {
        const entityState_t* s = server.entityState(i);
        const entityShared_t* r = server.entityShared(i);
        if (s->eType > ET_EVENTS)
            out.push_back({s->eType - ET_EVENTS, i, *s, r->svFlags, r->singleClient});
    }
    return out;
}

int CombatWorld::Count(const std::vector<SeenEvent>& events, int event) const
{
    int c = 0;
    for (const SeenEvent& e : events)
        c += e.event == event;
    return c;
}

// Holds the trigger until the clip count changes, running a frame between tries so that weapon
// delays can pass. Weapon 1 counts as fired on the first try without a look at the clip. Events
// are collected before the trigger is released, as that is another command and could add its own.
std::vector<SeenEvent> CombatWorld::Fire(int n)
{
    for (int tries = 0; tries < 40; tries++)
    {
        if (tries)
            server.runFrame();
        const int before = client(n)->ps.ammoclip[VKR_BG_FindClipForWeapon(client(n)->ps.weapon)];
        Think(n, true);
        const int after = client(n)->ps.ammoclip[VKR_BG_FindClipForWeapon(client(n)->ps.weapon)];
        if (after != before || client(n)->ps.weapon == 1)
        {
            std::vector<SeenEvent> events = Events();
            Think(n, false);
            return events;
        }
    }
    ADD_FAILURE() << "the weapon never fired";
    return {};
}

void CombatWorld::WaitOutSpawnProtection()
{
    for (int i = 0; i < 62; i++)
        server.runFrame();
}

void CombatWorld::ClearCounters(int n)
{
    for (int r = 2; r <= 4; r++)
        client(n)->ps.holdable[r] = 0;
}

} // namespace combattest

namespace combattest
{
vkr_weaponDef_t BundledWeapon(const char* weapClass, const char* calibre, float scoped,
                              int suppressed)
{
    vkr_weaponDef_t def;
    // Zeroed first so that fields not set here have a known value when BG_InitializeWeaponDef
    // works on the definition in place.
    memset(&def, 0, sizeof(def));
    K_strncpyz(def.weapClass, weapClass, sizeof(def.weapClass));
    K_strncpyz(def.caliberClass, calibre, sizeof(def.caliberClass));
    def.scoped = scoped;
    def.suppressed = suppressed;
    def.subsonic = suppressed;
    BG_InitializeWeaponDef(&def);
    return def;
}
} // namespace combattest
