// Glue to the host engine's own bot system: set-up, the host's bot frame, the think frame
// that spreads the built-in AI's thinks over the bots, and shutdown.
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "ai_calls.h"
#include "ai_main.h"
#include "g_bot_clients.h"
#include "g_bot_utils.h"
#include "g_local.h"

// Drives the host's bot library and the built-in AI from the server frame. BotAISetup registers
// the cvars, clears the shared bot states and sets the library up; BotAIStartFrame then begins
// queued bots, steps the library when enough time has gathered, sends it the entities and may call
// BotAIThinkFrame. That one walks the bot states and lets each bot think once its residual time
// reaches the due amount. The clocks and residuals are shared file state, so a full set-up must
// come before the first frame.
vmCvar_t bot_thinktime;
vmCvar_t bot_profile;
vmCvar_t bot_verbose;
vmCvar_t memorydump;
vmCvar_t bot_findgoal;
// registered by the deathmatch AI's map set-up; only refreshed here
vmCvar_t bot_rocketjump;
vmCvar_t bot_grapple;
vmCvar_t bot_fastchat;
vmCvar_t bot_nochat;
vmCvar_t bot_testrchat;

namespace
{

#define BOTLIB_VALUE_LENGTH 144
#define SOLID_BBOX_KIND     2
#define SOLID_BSP_KIND      3

// the frame's own record of time and the last think-time setting seen
struct botFrameClock_t
{
    int lastThinkTime;
    int localTime;
};

botFrameClock_t botFrameClock;
// Kept apart from botFrameClock because the think frame can be skipped; its elapsed time then
// covers the skipped frames as well.
botFrameClock_t thinkFrameClock;
// Milliseconds not yet spent on library frames.
int libraryResidual;
// A slot number; -1 makes the next walk begin at slot 0.
int lastThinkingBot = -1;

void RefreshMemoryDump(void)
{
    trap_Cvar_Update(&memorydump);
    if (!memorydump.integer)
        return;
    char name[] = "memorydump";
    char one[] = "1";
    trap_BotLibVarSet(name, one);
    // Resetting the cvar makes the request count once, not on every frame.
    trap_Cvar_Set("memorydump", "0");
}

void RefreshBotCvars(void)
{
    trap_Cvar_Update(&bot_rocketjump);
    trap_Cvar_Update(&bot_grapple);
    trap_Cvar_Update(&bot_fastchat);
    trap_Cvar_Update(&bot_nochat);
    trap_Cvar_Update(&bot_testrchat);
    trap_Cvar_Update(&bot_thinktime);
}

// Spread the thinks again when the think-time setting changed since `clock` last looked.
void RespreadWhenChanged(botFrameClock_t& clock)
{
    if (bot_thinktime.integer == clock.lastThinkTime)
        return;
    BotScheduleBotThink();
    clock.lastThinkTime = bot_thinktime.integer;
}

// One library variable from a host cvar; `fallback` null leaves an empty cvar unset.
void LibVarFromCvar(const char* libVar, const char* cvar, const char* fallback)
{
    char value[BOTLIB_VALUE_LENGTH];
    trap_Cvar_VariableStringBuffer(cvar, value, sizeof(value));
    if (!value[0])
    {
        if (!fallback)
            return;
        K_strncpyz(value, fallback, sizeof(value));
    }
    trap_BotLibVarSet((char*)libVar, value);
}

// A library variable set to `value` only when the host cvar holds something.
void LibVarWhenCvarSet(const char* libVar, const char* cvar, const char* value)
{
    char text[BOTLIB_VALUE_LENGTH];
    trap_Cvar_VariableStringBuffer(cvar, text, sizeof(text));
    if (!text[0])
        return;
    K_strncpyz(text, value, sizeof(text));
    trap_BotLibVarSet((char*)libVar, text);
}

void EntityStateForHost(const gentity_t* ent, bot_entitystate_t* state)
{
    memset(state, 0, sizeof(*state));
    state->type = ent->s.eType;
    state->flags = ent->s.eFlags;
    VectorCopy(BotGetOrigin(ent->s.number), state->origin);
    // Uses the entity's current angles unless all three are zero, then a client's view angles,
    // then the angles in its entity state.
    if (ent->r.currentAngles[0] || ent->r.currentAngles[1] || ent->r.currentAngles[2])
        VectorCopy(ent->r.currentAngles, state->angles);
    else if (ent->client)
        VectorCopy(ent->client->ps.viewangles, state->angles);
    else
        VectorCopy(ent->s.angles, state->angles);
    VectorCopy(ent->s.origin2, state->old_origin);
    VectorCopy(ent->r.mins, state->mins);
    VectorCopy(ent->r.maxs, state->maxs);
    state->groundent = ent->s.groundEntityNum;
    state->solid = ent->r.bmodel ? SOLID_BSP_KIND : SOLID_BBOX_KIND;
    state->modelindex = ent->s.modelindex;
    state->modelindex2 = ent->s.modelindex2;
    state->frame = ent->s.frame;
    state->powerups = ent->s.powerups;
    state->weapon = ent->s.weapon;
    state->legsAnim = ent->s.legsAnim;
    state->torsoAnim = ent->s.torsoAnim;
}

// Every entity the clients may see goes to the host; hidden ones never do.
void UpdateHostEntities(void)
{
    for (int i = 0; i < level.num_entities && i < MAX_GENTITIES; i++)
    {
        gentity_t* ent = &g_entities[i];
        if (!ent->inuse || !ent->r.linked || (ent->r.svFlags & SVF_NOCLIENT))
            continue;
        bot_entitystate_t state;
        EntityStateForHost(ent, &state);
        trap_BotLibUpdateEntity(i, &state);
    }
    BotAIRegularUpdate();
}

kboolean ClientIsConnected(int client)
{
    const gclient_t* cl = g_entities[client].client;
    return cl && cl->pers.connected == CON_CONNECTED ? ktrue : kfalse;
}

// residual + elapsed + jitter, saturated: the jitter is rand() modulo a quarter of the think
// time, the whole rand() value only when that quarter is 0
int AdvancedResidual(int residual, int elapsed)
{
    // A setting of 50 gives a quarter of 12 and a jitter of 0 to 11, so residual 30 plus 20
    // elapsed becomes 50 to 61. The sum is taken in 64 bits so that it can be capped instead of
    // overflowing.
    int quarter = bot_thinktime.integer / 4;
    int64_t jitter = quarter != 0 ? rand() % quarter : rand();
    int64_t sum = (int64_t)residual + (int64_t)elapsed + jitter;
    if (sum > INT_MAX)
        return INT_MAX;
    if (sum < INT_MIN)
        return INT_MIN;
    return (int)sum;
}

void ThinkOneBot(bot_state_t* bs, int elapsed, int interval, int time)
{
    bs->botthink_residual = AdvancedResidual(bs->botthink_residual, elapsed);
    const float* v = bs->cur_ps.velocity;
    // Below a speed of 10 (squared speed under 100) a bot waits twice as long: with interval 50 it
    // is due at 100.
    int64_t due = v[0] * v[0] + v[1] * v[1] + v[2] * v[2] < 100 ? 2 * (int64_t)interval : interval;
    if (bs->botthink_residual < due)
        return;
    int64_t left = (int64_t)bs->botthink_residual - due;
    // Time beyond the due amount carries over, capped at one interval, so a long stall does not
    // cause a run of catch-up thinks. With interval 50 and due 100, a residual of 120 leaves 20
    // and 400 leaves 50.
    bs->botthink_residual = (int)(left < interval ? left : interval);
    // Tested after the residual is spent, so a slot that is not connected does not save up time.
    if (!ClientIsConnected(bs->client))
        return;
    BotAI(bs->client, (float)interval / 1000);
    BotUpdateInput(bs, time);
    trap_BotUserCommand(bs->client, &bs->lastucmd);
    // Only a bot that really thought moves the starting point of the next walk.
    lastThinkingBot = bs->client;
}

} // namespace

int BotInitLibrary(void)
{
    // The variables must be in place before trap_BotLibSetup at the end, which is where the
    // library starts.
    LibVarFromCvar("maxclients", "sv_maxclients", "8");
    char maxEntities[BOTLIB_VALUE_LENGTH];
    Com_sprintf(maxEntities, sizeof(maxEntities), "%d", MAX_GENTITIES);
    trap_BotLibVarSet((char*)"maxentities", maxEntities);
    LibVarFromCvar("sv_mapChecksum", "sv_mapChecksum", nullptr);
    LibVarFromCvar("max_aaslinks", "max_aaslinks", nullptr);
    LibVarFromCvar("max_levelitems", "max_levelitems", nullptr);
    LibVarWhenCvarSet("autolaunchbspc", "autolaunchbspc", "1");
    LibVarFromCvar("g_gametype", "g_gametype", "0");
    LibVarFromCvar("bot_developer", "bot_developer", "0");
    LibVarFromCvar("log", "bot_developer", "0");
    LibVarWhenCvarSet("nochat", "bot_nochat", "0");
    LibVarFromCvar("forceclustering", "forceclustering", nullptr);
    LibVarFromCvar("forcereachability", "forcereachability", nullptr);
    LibVarFromCvar("forcewrite", "forcewrite", nullptr);
    LibVarFromCvar("nooptimize", "nooptimize", nullptr);
    LibVarFromCvar("framereachability", "framereachability", "20");
    LibVarFromCvar("bot_reloadcharacters", "bot_reloadcharacters", "0");
    LibVarFromCvar("basedir", "fs_basepath", nullptr);
    LibVarFromCvar("gamedir", "fs_game", nullptr);
    LibVarFromCvar("cddir", "fs_cdpath", nullptr);
    return trap_BotLibSetup();
}

int BotAISetup(int restart)
{
    trap_Cvar_Register(&bot_verbose, "bot_verbose", "0", 0);
    trap_Cvar_Register(&bot_thinktime, "bot_thinktime", "50", 0);
    trap_Cvar_Register(&bot_profile, "bot_profile", "0", 0);
    trap_Cvar_Register(&memorydump, "memorydump", "0", 0);
    trap_Cvar_Register(&bot_findgoal, "bot_findgoal", "0", 0);
    // A restart keeps the bot states, clocks and library as they are; the clearing below is for a
    // fresh start.
    if (restart)
        return ktrue;

    memset(botstates, 0, sizeof(botstates));
    // the count follows the records it counts
    ai_numbots = 0;
    botFrameClock = botFrameClock_t();
    thinkFrameClock = botFrameClock_t();
    libraryResidual = 0;
    lastThinkingBot = -1;
    return BotInitLibrary();
}

int BotAIShutdown(int restart)
{
    if (!restart)
    {
        trap_BotLibShutdown();
        return ktrue;
    }
    // On a restart only the bot clients are shut down and the library stays up, matching
    // BotAISetup, which does not set it up again then.
    for (int i = 0; i < level.numConnectedClients && i < MAX_CLIENTS; i++)
    {
        int client = level.sortedClients[i];
        if (client >= 0 && client < MAX_BOTSTATES && botstates[client].inuse)
            BotAIShutdownClient(client);
    }
    return ktrue;
}

void BotAIThinkFrame(int time)
{
    if (bot_profile.integer == 1)
        trap_Milliseconds();
    RefreshBotCvars();
    trap_Cvar_Update(&bot_profile);
    trap_AAS_SetCurrentWorld(0);
    RefreshMemoryDump();
    botTime_EmergencyGoals = 0;
    botTime_FindGoals = 0;
    botTime_FindEnemy = 0;

    RespreadWhenChanged(thinkFrameClock);
    int elapsed = time - thinkFrameClock.localTime;
    // Never below the think-time setting, and longer when more time has passed: with a setting of
    // 50, 20 ms elapsed gives 50 and 120 gives 120.
    int interval = elapsed > bot_thinktime.integer ? elapsed : bot_thinktime.integer;
    thinkFrameClock.localTime = time;

    // start after the bot that thought last, so no slot is always served first
    const int start = lastThinkingBot;
    // Visits each slot once: after slot 5 the walk starts at 6 and ends with 5. It works from a
    // copy because ThinkOneBot changes lastThinkingBot on the way.
    for (int n = 1; n <= MAX_BOTSTATES; n++)
    {
        int slot = (start + n) % MAX_BOTSTATES;
        if (slot < 0)
            slot += MAX_BOTSTATES;
        if (botstates[slot].inuse)
            ThinkOneBot(&botstates[slot], elapsed, interval, time);
    }
}

int BotAIStartFrame(int time)
{
    // Runs on every call, ahead of the test below that can end the frame early.
    G_CheckBotSpawn();

    RefreshBotCvars();
    trap_AAS_SetCurrentWorld(0);
    RefreshMemoryDump();

    RespreadWhenChanged(botFrameClock);
    int elapsed = time - botFrameClock.localTime;
    libraryResidual += elapsed;
    int interval = elapsed > bot_thinktime.integer ? elapsed : bot_thinktime.integer;
    botFrameClock.localTime = time;

    BotCountLandMines();

    // With frames of 20 ms and an interval of 50 the residual goes 20, 40, 60; the third frame
    // steps the library and keeps 10.
    if (libraryResidual >= interval)
    {
        libraryResidual -= interval;
        trap_BotLibStartFrame((float)time / 1000);
        trap_AAS_SetCurrentWorld(0);
        // Leaving here also skips the think frame.
        if (!trap_AAS_Initialized())
            return kfalse;
        UpdateHostEntities();
    }

    // Thinks run here on a dedicated server with bots enabled, or when lastClientBotThink is more
    // than 200 ms old.
    if ((bot_enable.integer && g_dedicated.integer) || level.lastClientBotThink < level.time - 200)
        BotAIThinkFrame(time);
    return ktrue;
}
