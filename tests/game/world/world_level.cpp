/*
 * Supplies the map text and the fixture steps that the world tests are built from. A test starts a
 * level first, since SetUp only writes the map and loads the module; it then moves time on with
 * runUntil, frames or standAt and reads the outcome back from the entities. Everything goes
 * through the fixture's one `server`, so each step sees the state the previous one left. The
 * entity searches begin at MAX_CLIENTS, which keeps players out of their results.
 */
#include "world_level.h"

#include <cstdlib>
#include <cstring>
#include <fstream>

// clang-format off
const char* const kMoverMap = R"(
{
"classname" "worldspawn"
box ( -2048 -2048 -16 ) ( 2048 2048 0 )
}
{
"classname" "info_player_deathmatch"
"origin" "1000 0 25"
"angle" "0"
}
{
"classname" "func_door"
"targetname" "slide"
"scriptName" "slide"
"angle" "-1"
"speed" "100"
"wait" "2"
"type" "1"
box ( -1000 -32 0 ) ( -984 32 128 )
}
{
"classname" "func_door"
"targetname" "toggle"
"angle" "-1"
"speed" "56"
"spawnflags" "2"
box ( -900 -32 0 ) ( -884 32 64 )
}
{
"classname" "func_door_rotating"
"targetname" "swing"
"origin" "-800 0 0"
"speed" "1000"
"wait" "1"
box ( 0 -4 0 ) ( 64 4 96 )
}
{
"classname" "func_plat"
"targetname" "plat"
"height" "64"
box ( -600 -64 56 ) ( -472 64 64 )
}
{
"classname" "func_button"
"targetname" "button"
"target" "locked"
"angle" "0"
box ( -400 -8 0 ) ( -392 8 16 )
}
{
"classname" "func_door"
"targetname" "locked"
"type" "2"
"angle" "-1"
"speed" "1280"
box ( -300 -32 0 ) ( -284 32 128 )
}
{
"classname" "func_train"
"targetname" "train"
"scriptName" "train"
"target" "c1"
"speed" "100"
box ( -8 -8 -8 ) ( 8 8 8 )
}
{
"classname" "path_corner"
"targetname" "c1"
"target" "c2"
"origin" "0 400 100"
}
{
"classname" "path_corner"
"targetname" "c2"
"target" "c3"
"wait" "1"
"origin" "200 400 100"
}
{
"classname" "path_corner"
"targetname" "c3"
"target" "c1"
"wait" "-1"
"origin" "200 600 100"
}
{
"classname" "func_rotating"
"origin" "0 -400 100"
"spawnflags" "1"
"speed" "90"
box ( -8 -8 -8 ) ( 8 8 8 )
}
{
"classname" "func_bobbing"
"origin" "400 -400 100"
"speed" "4"
"height" "32"
box ( -8 -8 -8 ) ( 8 8 8 )
}
{
"classname" "func_pendulum"
"origin" "600 -400 300"
"speed" "30"
box ( -8 -8 -128 ) ( 8 8 0 )
}
{
"classname" "func_door"
"targetname" "press"
"angle" "-2"
"speed" "56"
"dmg" "5"
box ( 968 -32 100 ) ( 1032 32 164 )
}
{
"classname" "func_door"
"targetname" "crusher"
"angle" "-2"
"speed" "56"
"spawnflags" "4"
box ( 968 -32 100 ) ( 1032 32 164 )
}
{
"classname" "func_door"
"spawnflags" "8"
box ( -200 -32 0 ) ( -184 32 128 )
}
{
"classname" "func_secret"
"targetname" "secret"
"angle" "0"
box ( -100 -32 0 ) ( -84 32 128 )
}
{
"classname" "func_static"
"targetname" "hidden"
"spawnflags" "1"
box ( -8 -808 0 ) ( 8 -792 16 )
}
{
"classname" "func_rotating"
"targetname" "spinner"
"origin" "200 -800 100"
"spawnflags" "3"
"speed" "180"
box ( -8 -8 -8 ) ( 8 8 8 )
}
{
"classname" "func_bobbing"
"targetname" "still"
"origin" "400 -800 100"
"speed" "0.0001"
box ( -8 -8 -8 ) ( 8 8 8 )
}
)";
// clang-format on

void WorldLevelTest::writeFile(const std::string& path, const std::string& text)
{
    // The "/" added here means rfind finds a slash even when `path` is a bare file name.
    std::string full = home + "/" + path;
    std::string dir = full.substr(0, full.rfind('/'));
    ASSERT_EQ(std::system(("mkdir -p '" + dir + "'").c_str()), 0);
    // The stream is a temporary, closed at the end of this statement, so the text is on disk when
    // the function returns.
    std::ofstream(full) << text;
}

gentity_t* WorldLevelTest::named(const char* targetname)
{
    for (int n = MAX_CLIENTS; n < server.numGameEntities(); n++)
    {
        gentity_t* e = entity(n);
        if (e->inuse && e->targetname && !strcmp(e->targetname, targetname))
            return e;
    }
    return nullptr;
}

// `skip` drops only on a live entity of the class, because it is tested last in the condition: 0
// gives the first match in entity order, 1 the second, and nullptr comes back when there are too
// few.
gentity_t* WorldLevelTest::ofClass(const char* classname, int skip)
{
    for (int n = MAX_CLIENTS; n < server.numGameEntities(); n++)
    {
        gentity_t* e = entity(n);
        if (e->inuse && e->classname && !strcmp(e->classname, classname) && skip-- == 0)
            return e;
    }
    return nullptr;
}

// Fields not set here keep what the map gave the entity, so named() still finds it by the same
// name afterwards. Null when the level has no such entity.
gentity_t* WorldLevelTest::missileAt(const char* targetname, int mod, float x, float y, float z)
{
    gentity_t* e = named(targetname);
    if (!e)
        return nullptr;
    e->s.eType = ET_MISSILE;
    e->methodOfDeath = mod;
    e->s.teamNum = TEAM_AXIS;        // armed
    e->r.ownerNum = ENTITYNUM_WORLD; // as thrown: an owner the trace passes, not the stages
    e->clipmask = 0;
    VectorSet(e->r.mins, -4, -4, 0);
    VectorSet(e->r.maxs, 4, 4, 8);
    VectorSet(e->r.currentOrigin, x, y, z);
    // The trajectory's start and the networked origin have to agree with currentOrigin, or the
    // missile would be in different places for different readers.
    VectorCopy(e->r.currentOrigin, e->s.pos.trBase);
    VectorCopy(e->r.currentOrigin, e->s.origin);
    intptr_t args[2] = {(intptr_t)e, -1337};
    // Linking comes last because it works from the box and origin set above.
    server.dispatch(32, args); // linked
    return e;
}

int WorldLevelTest::eventsAt(int event, const vec3_t point)
{
    int count = 0;
    for (int n = MAX_CLIENTS; n < server.numGameEntities(); n++)
    {
        gentity_t* e = entity(n);
        // The point must match exactly, with no tolerance, so pass the very coordinates the event
        // was raised at.
        if (e->inuse && e->freeAfterEvent && e->s.eType == ET_EVENTS + event &&
            VectorCompare(e->s.pos.trBase, point))
            count++;
    }
    return count;
}

void WorldLevelTest::runUntil(int time)
{
    // Ends on the first frame at or past `time`, runs none if that time has gone by, and gives up
    // when the level stops, so a caller can't assume the time was reached.
    while (server.levelTime() < time && server.levelRunning())
        server.runFrame();
}

void WorldLevelTest::frames(int n)
{
    for (int i = 0; i < n && server.levelRunning(); i++)
        server.runFrame();
}

std::vector<std::string> WorldLevelTest::soundsSince(const gentity_t* ent, int sequence)
{
    std::vector<std::string> names;
    for (int s = sequence; s < ent->s.eventSequence; s++)
    {
        // The events sit in a ring, so the running sequence number is masked down to a slot. Take
        // `sequence` shortly before the action: once more than MAX_EVENTS have followed, the
        // oldest are overwritten.
        int slot = s & (MAX_EVENTS - 1);
        // The masked bits vary between repeats of one event and are not part of its number.
        if ((ent->s.events[slot] & ~EV_EVENT_BITS) == EV_GENERAL_SOUND)
            names.push_back(server.configstring(CS_SOUNDS + ent->s.eventParms[slot]));
    }
    return names;
}

int WorldLevelTest::player(team_t team, const char* name)
{
    int n = connect(std::string("\\name\\") + name + "\\cg_uinfo\\4 0 30");
    // EXPECT rather than ASSERT, which can't be used in a function that returns a value; callers
    // check for -1 themselves.
    EXPECT_GE(n, 0);
    if (n >= 0)
        enter(n, team, 0);
    return n;
}

void WorldLevelTest::standAt(int n, float x, float y, int buttons)
{
    // The frame runs before the move, so the command below carries a newer time than the last one
    // and the player is placed just before it is handled. Velocity is cleared, so what a caller
    // reads afterwards came from this command. No frame follows it.
    server.runFrame();
    client(n)->ps.origin[0] = x;
    client(n)->ps.origin[1] = y;
    client(n)->ps.origin[2] = 25;
    VectorClear(client(n)->ps.velocity);
    usercmd_t cmd = {};
    cmd.serverTime = server.levelTime();
    cmd.buttons = buttons;
    server.clientThink(n, cmd);
}
