// Cheat, camera, suicide, position and spawn-point commands.
#include "g_cmds.h"
#include "g_combat.h"

#include <climits>
#include <cstdlib>
#include <cstring>

// This is 2^18 - 2: bits 1 to 17 are set and bit 0 is clear.
#define ALL_KEYS 262142

// Tells the player why the command is refused, so a caller needs only to return on kfalse.
kboolean CheatsOk(gentity_t* ent)
{
    if (!g_cheats.integer)
    {
        G_SendPrint(ent, "Cheats are not enabled on this server.\n");
        return kfalse;
    }
    if (ent->health <= 0)
    {
        G_SendPrint(ent, "You must be alive to use this command.\n");
        return kfalse;
    }
    return ktrue;
}

// "on" or a non-zero number switches on, "off" or "0" off, anything else toggles
static kboolean G_OnOffArgument(const char* arg, kboolean current)
{
    // A leading number decides: "1", "-3" and "2x" all switch on. An empty argument reaches the
    // last line and toggles, and so does "00", because only the exact text "0" means off.
    if (!K_stricmp(arg, "on") || atoi(arg) != 0)
        return ktrue;
    if (!K_stricmp(arg, "off") || !strcmp(arg, "0"))
        return kfalse;
    return current ? kfalse : ktrue;
}

// Sets or clears one bit of ent->flags by the on/off argument and reports the new state under the
// given name.
static void G_SwitchFlag(gentity_t* ent, int flag, const char* what)
{
    char* arg = ConcatArgs(1);
    if (!CheatsOk(ent))
        return;
    kboolean on = G_OnOffArgument(arg, (ent->flags & flag) ? ktrue : kfalse);
    if (on)
        ent->flags |= flag;
    else
        ent->flags &= ~flag;
    G_SendPrint(ent, va("%s %s\n", what, on ? "ON" : "OFF"));
}

void Cmd_Give_f(gentity_t* ent)
{
    if (!CheatsOk(ent))
        return;
    char item[CMD_LINE_CHARS];
    // The item holds all words from the first on, so "give health 50" yields "health 50". That is
    // why items taking an amount are compared by prefix, while "all", "weapons" and "keys" must
    // match whole. The copy keeps the text apart from the second ConcatArgs call below.
    K_strncpyz(item, ConcatArgs(1), sizeof(item));
    // Kept apart from the value, because an amount of 0 and a missing amount are treated
    // differently.
    kboolean hasAmount = trap_Argc() > 2 ? ktrue : kfalse;
    int amount = atoi(ConcatArgs(2));
    gclient_t* cl = ent->client;

    // With a number, only that skill gets 20 points, and a number outside the skill range gives
    // nothing. Without a number each skill gets 20.
    if (!K_stricmpn(item, "skill", 5))
    {
        if (hasAmount)
        {
            if (amount >= 0 && amount < SK_NUM_SKILLS)
            {
                G_AddSkillPoints(ent, (skillType_t)amount, 20);
                G_DebugAddSkillPoints(ent, (skillType_t)amount, 20, "give skill");
            }
            return;
        }
        for (int i = 0; i < SK_NUM_SKILLS; i++)
        {
            G_AddSkillPoints(ent, (skillType_t)i, 20);
            G_DebugAddSkillPoints(ent, (skillType_t)i, 20, "give skill");
        }
        return;
    }
    if (!K_stricmpn(item, "medal", 5))
    {
        for (int i = 0; i < SK_NUM_SKILLS; i++)
            if (!cl->sess.medals[i])
                cl->sess.medals[i] = 1;
        // Recounts client->medals from the array just changed and publishes the new medal string.
        ClientUserinfoChanged((int)(ent - g_entities));
        return;
    }

    // "all" falls through the health, weapons, ammo and keys steps in turn, while a single item
    // returns after its own step. A new step for "all" must stand before the keys step, which
    // returns.
    kboolean giveAll = !K_stricmp(item, "all") ? ktrue : kfalse;
    if (giveAll || !K_stricmpn(item, "health", 6))
    {
        // The sum is formed in long long, since health plus a very large amount would overflow an
        // int before VKR_HoldToInt receives it.
        if (hasAmount && !giveAll)
            G_SetPlayerHealth(ent, VKR_HoldToInt((long long)ent->health + amount));
        else
            G_SetPlayerHealth(ent, cl->ps.stats[STAT_MAX_HEALTH]);
        if (!giveAll)
            return;
    }
    if (giveAll || !K_stricmp(item, "weapons"))
    {
        // Weapons are held as bits in 32-bit words: weapon 37 is bit 5 of word 1. The shift is
        // unsigned so that bit 31 can be formed too.
        for (int w = 0; w < MAX_WEAPONS; w++)
            if (BG_WeaponInKorvMP(w))
                cl->ps.weapons[w / 32] |= (int)(1u << (w % 32));
        if (!giveAll)
            return;
    }
    if (giveAll || !K_stricmpn(item, "ammo", 4))
    {
        // An amount goes to the weapon in hand only; without one, each held weapon gets 9999. The
        // satchel and its detonator are left out both ways. Under "all" the weapons step has
        // already run, so the weapons it gave are filled as well.
        if (hasAmount && !giveAll)
        {
            int w = cl->ps.weapon;
            if (w != WP_NONE && w != WP_SATCHEL && w != WP_SATCHEL_DET)
                Add_Ammo(ent, w, amount, ktrue);
        }
        else
        {
            for (int w = 1; w < MAX_WEAPONS; w++)
                if ((cl->ps.weapons[w / 32] & (int)(1u << (w % 32))) && w != WP_SATCHEL &&
                    w != WP_SATCHEL_DET)
                    Add_Ammo(ent, w, 9999, ktrue);
        }
        if (!giveAll)
            return;
    }
    if (giveAll || !K_stricmp(item, "keys"))
    {
        cl->ps.stats[STAT_KEYS] = ALL_KEYS;
        return;
    }
    // "allammo 50" does not equal "all", so it passes the steps above and ends here. It needs an
    // amount, and adds it for weapon numbers from 1 up whether or not the player holds them.
    if (!K_stricmpn(item, "allammo", 7) && hasAmount)
        for (int w = 1; w < MAX_WEAPONS; w++)
            Add_Ammo(ent, w, amount, ktrue);
}

void Cmd_God_f(gentity_t* ent)
{
    if (!CheatsOk(ent))
        return;
    char* arg = ConcatArgs(1);
    // Only game type 0 knows "all". Elsewhere the word reaches G_OnOffArgument, matches nothing
    // there and toggles the caller alone.
    if (g_gametype.integer == 0 && !K_stricmp(arg, "all"))
    {
        // The caller's own state is read once before the loop and decides for the whole team. Read
        // inside the loop it could change halfway, when the caller's own flag is switched.
        kboolean had = (ent->flags & FL_GODMODE) ? ktrue : kfalse;
        for (int i = 0; i < level.maxclients; i++)
        {
            gentity_t* other = &g_entities[i];
            if (!OnSameTeam(ent, other))
                continue;
            if (had)
                other->flags &= ~FL_GODMODE;
            else
                other->flags |= FL_GODMODE;
        }
        G_SendPrint(ent, had ? "godmode all OFF\n" : "godmode all ON\n");
        return;
    }
    kboolean on = G_OnOffArgument(arg, (ent->flags & FL_GODMODE) ? ktrue : kfalse);
    if (on)
        ent->flags |= FL_GODMODE;
    else
        ent->flags &= ~FL_GODMODE;
    G_SendPrint(ent, on ? "godmode ON\n" : "godmode OFF\n");
}

void Cmd_Nofatigue_f(gentity_t* ent)
{
    G_SwitchFlag(ent, FL_NOFATIGUE, "nofatigue");
}

void Cmd_Notarget_f(gentity_t* ent)
{
    if (!CheatsOk(ent))
        return;
    // Takes no argument: each call flips the flag.
    ent->flags ^= FL_NOTARGET;
    G_SendPrint(ent, (ent->flags & FL_NOTARGET) ? "notarget ON\n" : "notarget OFF\n");
}

void Cmd_Noclip_f(gentity_t* ent)
{
    char* arg = ConcatArgs(1);
    if (!CheatsOk(ent))
        return;
    ent->client->noclip = G_OnOffArgument(arg, ent->client->noclip);
    G_SendPrint(ent, ent->client->noclip ? "noclip ON\n" : "noclip OFF\n");
}

void Cmd_Kill_f(gentity_t* ent, int meansOfDeath)
{
    gclient_t* cl = ent->client;
    // Spectators, players in limbo, the dead and anyone during a match pause cannot use it.
    if (cl->sess.sessionTeam == TEAM_SPECTATOR || (cl->ps.pm_flags & PMF_LIMBO) ||
        ent->health <= 0 || level.match_pause)
        return;
    // God mode is taken off before the death, so the flag is already gone when player_die runs.
    ent->flags &= ~FL_GODMODE;
    G_SetPlayerHealth(ent, 0); // the three counters at 100
    cl->ps.persistant[PERS_HWEAPON_USE] = 0;
    player_die(ent, ent, ent, g_gamestate.integer == GS_PLAYING ? 100000 : 135, meansOfDeath);
}

void Cmd_Where_f(gentity_t* ent)
{
    G_SendPrint(ent, va("%s\n", vtos(ent->s.origin)));
}

// Words first.. of the command as numbers, read the same under any locale.
static void G_ArgFloats(int first, float* out, int count)
{
    char buffer[MAX_TOKEN_CHARS];
    for (int i = 0; i < count; i++)
    {
        // The argument count is not checked here; callers compare trap_Argc before they ask for
        // words.
        trap_Argv(first + i, buffer, sizeof(buffer));
        out[i] = (float)K_atof(buffer);
    }
}

void Cmd_SetViewpos_f(gentity_t* ent)
{
    // The cheat setting is tested directly and not through CheatsOk, so being alive is no
    // condition here.
    if (!g_cheats.integer)
    {
        G_SendPrint(ent, "Cheats are not enabled on this server.\n");
        return;
    }
    if (trap_Argc() != 5)
    {
        G_SendPrint(ent, "usage: setviewpos x y z yaw\n");
        return;
    }
    // Pitch and roll stay zero, as only the yaw is taken from the command.
    vec3_t origin, angles = {0, 0, 0};
    G_ArgFloats(1, origin, 3);
    G_ArgFloats(4, &angles[YAW], 1);
    TeleportPlayer(ent, origin, angles);
}

void Cmd_StartCamera_f(gentity_t* ent)
{
    gclient_t* cl = ent->client;
    // A second start replaces the earlier camera. Without this the old entity would stay in the
    // level with nothing pointing to it.
    if (cl->cameraPortal)
        G_FreeEntity(cl->cameraPortal);
    gentity_t* camera = G_Spawn();
    camera->s.eType = ET_CAMERA;
    camera->s.apos.trType = TR_STATIONARY;
    camera->s.apos.trTime = 0;
    camera->s.apos.trDuration = 0;
    VectorClear(camera->s.angles);
    VectorClear(camera->s.apos.trDelta);
    G_SetOrigin(camera, cl->ps.origin);
    // The camera's view position is kept in origin2. It starts at the player and is then moved by
    // Cmd_SetCameraOrigin_f.
    VectorCopy(cl->ps.origin, camera->s.origin2);
    camera->s.frame = 0;
    // The entity is sent to this one player only, the one named in singleClient.
    camera->r.svFlags |= SVF_CAMERA_ENT | SVF_SINGLECLIENT;
    camera->r.singleClient = (int)(ent - g_entities);
    cl->cameraPortal = camera;
    // The frozen flag is kept in both the entity state and the player state, so Cmd_StopCamera_f
    // has to clear both.
    ent->s.eFlags |= EFL_FROZEN;
    cl->ps.eFlags |= EFL_FROZEN;
    VectorCopy(cl->ps.origin, cl->cameraOrigin);
}

void Cmd_StopCamera_f(gentity_t* ent)
{
    gclient_t* cl = ent->client;
    if (!cl->cameraPortal || !(ent->s.eFlags & EFL_FROZEN))
        return;
    G_FreeEntity(cl->cameraPortal);
    // The other camera commands take a non-null pointer for a live camera, so it must not outlive
    // the entity.
    cl->cameraPortal = nullptr;
    ent->s.eFlags &= ~EFL_FROZEN;
    cl->ps.eFlags &= ~EFL_FROZEN;
}

// The client sends its map-script camera's position every frame: only a player a camera
// was started for moves one.
void Cmd_SetCameraOrigin_f(gentity_t* ent)
{
    gclient_t* cl = ent->client;
    if (trap_Argc() != 4 || !cl->cameraPortal)
        return;
    vec3_t origin;
    G_ArgFloats(1, origin, 3);
    VectorCopy(origin, cl->cameraPortal->s.origin2);
    trap_LinkEntity(cl->cameraPortal);
}

void Cmd_InterruptCamera_f(gentity_t* ent)
{
    (void)ent;
    if (g_gametype.integer != 0 && g_gametype.integer != 1)
        return;
    // ClientConnect gives the name "player" to the human in single player. If no such entity is
    // found, the command does nothing.
    gentity_t* player = BotFindEntityForName("player");
    if (player)
        G_Script_ScriptEvent(player, "trigger", "cameraInterrupt");
}

// A number outside 0..15 becomes 0, not the nearest limit: 16 and -1 both give 0.
static int G_ClampSpawnIndex(int spawn)
{
    return (spawn > 15 || spawn < 0) ? 0 : spawn;
}

void SetPlayerSpawn(gentity_t* ent, int spawn, kboolean update)
{
    ent->client->sess.spawnObjectiveIndex = G_ClampSpawnIndex(spawn);
    if (update)
        G_UpdateSpawnCounts();
}

// Shows one limbo camera to the player: origin2 takes its exact position, while the command
// carries position and angles as whole numbers. The number sent is val - 1, and a camera without a
// target entity sends -1 as its target.
void G_VKRSendPortalCamera(gentity_t* ent, int i, int val)
{
    if (i < 0 || i >= level.numLimboCams || i >= MAX_LIMBO_CAMS)
        return;
    const limbo_cam_t* cam = &level.limboCams[i];
    VectorCopy(cam->origin, ent->s.origin2);
    ent->r.svFlags |= SVF_PORTAL_VIEW;
    trap_SendServerCommand(
        (int)(ent - g_entities),
        va("portalcampos %i %i %i %i %i %i %i %i", val - 1,
           VKR_TruncateNativeInteger(cam->origin[0]), VKR_TruncateNativeInteger(cam->origin[1]),
           VKR_TruncateNativeInteger(cam->origin[2]), VKR_TruncateNativeInteger(cam->angles[0]),
           VKR_TruncateNativeInteger(cam->angles[1]), VKR_TruncateNativeInteger(cam->angles[2]),
           cam->hasEnt ? cam->targetEnt : -1));
}

void Cmd_SetSpawnPoint_f(gentity_t* ent)
{
    if (trap_Argc() != 2)
        return;
    char arg[MAX_TOKEN_CHARS];
    trap_Argv(1, arg, sizeof(arg));
    int val = atoi(arg);
    // Only the stored spawn choice is clamped. The camera search below uses the number as typed,
    // so 20 stores 0 but looks for camera 20.
    if (ent->client)
        SetPlayerSpawn(ent, val, ktrue);
    for (int i = 0; i < level.numLimboCams && i < MAX_LIMBO_CAMS; i++)
    {
        const limbo_cam_t* cam = &level.limboCams[i];
        if (!cam->hasEnt || cam->targetEnt < 0 || cam->targetEnt >= MAX_GENTITIES)
            continue;
        // The target's count is offset by CS_MULTI_SPAWNTARGETS - 1: a count of
        // CS_MULTI_SPAWNTARGETS + 2 belongs to spawn point 3. The first match ends the search.
        if (g_entities[cam->targetEnt].count - (CS_MULTI_SPAWNTARGETS - 1) != val)
            continue;
        G_VKRSendPortalCamera(ent, i, val);
        break;
    }
}

void Cmd_SelectedObjective_f(gentity_t* ent)
{
    if (!ent || !ent->client || trap_Argc() != 2)
        return;
    char arg[16];
    trap_Argv(1, arg, sizeof(arg));
    // objective numbers are small: one past the largest int shows none
    const int number = K_atoi(arg);
    if (number == INT_MAX)
        return;
    // Cameras number their objectives from 1 and the command from 0: "2" looks for info 3, and the
    // sender subtracts the one again.
    int val = number + 1;
    int best = -1;
    kext_t bestDist = 0;
    for (int i = 0; i < level.numLimboCams && i < MAX_LIMBO_CAMS; i++)
    {
        const limbo_cam_t* cam = &level.limboCams[i];
        if (cam->spawn || cam->info != val)
            continue;
        if (cam->hasEnt && cam->targetEnt >= 0 && cam->targetEnt < MAX_GENTITIES)
        {
            vec3_t diff;
            VectorSubtract(cam->origin, g_entities[cam->targetEnt].r.currentOrigin, diff);
            // Among cameras with a target entity, the one nearest to its target wins. Squared
            // lengths order the same way as lengths, so no root is needed.
            kext_t dist = VKR_VectorLengthSquaredValue(diff);
            if (best < 0 || dist < bestDist)
            {
                best = i;
                bestDist = dist;
            }
            continue;
        }
        // A camera without a usable target has no distance to compare, so it is sent at once and
        // ends the search.
        G_VKRSendPortalCamera(ent, i, val);
        break;
    }
    if (best >= 0)
        G_VKRSendPortalCamera(ent, best, val);
}
