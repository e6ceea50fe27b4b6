// Client think: one user command of one client, and the per-command and
// per-frame operations around it.
#include <climits>
#include <cstdlib>
#include <cstring>

#include "ai_calls.h"
#include "g_clients.h"
#include "g_trigger.h"
#include "k_ext.h"

// Runs one client's commands and the per-frame work around them. ClientThink fetches a command and
// ClientThink_real bounds its time, turns away idle, intermission and spectating clients, and sets
// up and runs Pmove. The result is then copied to the entity, after which events, triggers,
// impacts and button presses are handled in that order, as each step relies on the position or
// flags left by the one before. G_RunClient, P_WorldEffects and P_DamageFeedback work outside the
// command, on state such as pain_debounce_time and airOutTime that the command path shares.
#define BUTTON_ACTIVATE 0x40

static kboolean G_CommandMoves(const usercmd_t* cmd)
{
    return (cmd->forwardmove || cmd->rightmove || cmd->upmove) ? ktrue : kfalse;
}

// Computes in 64 bits and clamps to the int range, so a huge limit cannot wrap into the past:
// 3000000 seconds is 3000000000 ms and gives INT_MAX.
int G_InactivityDeadline(int seconds)
{
    const long long deadline = (long long)level.time + (long long)seconds * 1000;
    if (deadline > INT_MAX)
        return INT_MAX;
    return deadline < INT_MIN ? INT_MIN : (int)deadline;
}

// Returns kfalse only when the client has been dropped, and ClientThink_real must then stop at
// once. A drop takes two stages: a warning near the deadline, then ten more seconds without input.
kboolean ClientInactivityTimer(gclient_t* client)
{
    kboolean spectator = client->sess.sessionTeam == TEAM_SPECTATOR ? ktrue : kfalse;
    int limit = spectator ? g_spectatorInactivity.integer : g_inactivity.integer;
    if (!limit)
    {
        // With no limit set, the deadline keeps moving 60 seconds ahead, so switching a limit on
        // mid-game does not catch a client with an old deadline.
        client->inactivityTime = G_InactivityDeadline(60);
        client->inactivityWarning = kfalse;
        return ktrue;
    }
    const usercmd_t* cmd = &client->pers.cmd;
    if (G_CommandMoves(cmd) || (cmd->wbuttons & 0x31) || (cmd->buttons & BUTTON_ATTACK) ||
        client->ps.pm_type == PM_DEAD)
    {
        client->inactivityWarning = kfalse;
        client->inactivityTime = G_InactivityDeadline(limit);
        return ktrue;
    }
    // The local client is neither warned nor dropped.
    if (client->pers.localClient)
        return ktrue;
    // The warning flag is required as well, so a client is not dropped before it has been told.
    if (level.time > client->inactivityTime && client->inactivityWarning)
    {
        client->inactivityWarning = kfalse;
        client->inactivityTime = G_InactivityDeadline(60);
        trap_DropClient((int)(client - level.clients), "Dropped due to inactivity", 0);
        return kfalse;
    }
    // The subtraction is done in 64 bits, as a deadline near INT_MIN would overflow. With a limit
    // of 120 and the last input at 0, the warning comes after 110000.
    if (!client->inactivityWarning && level.time > (long long)client->inactivityTime - 10000)
    {
        int num = (int)(client - level.clients);
        trap_SendServerCommand(num, "cp \"^310 seconds until inactivity drop!\n\"");
        trap_SendServerCommand(num, "print \"^310 seconds until inactivity drop!\n\"");
        G_Printf("10s inactivity warning issued to: %s\n", client->pers.netname);
        client->inactivityWarning = ktrue;
        // The deadline restarts from the moment of the warning. A warning at 110050 puts it at
        // 120050, so the full ten seconds are given even if the warning came late.
        client->inactivityTime = G_InactivityDeadline(10);
    }
    return ktrue;
}

// whether an ammunition pack would give the client anything (asked with no clips)
kboolean ClientNeedsAmmo(int client)
{
    if (client < 0 || client >= MAX_CLIENTS || !g_entities[client].client)
        return kfalse;
    return AddMagicAmmo(&g_entities[client], 0) ? ktrue : kfalse;
}

// the field officer's charge bar covers an artillery call (a third less with signals 2)
kboolean ReadyToCallArtillery(gentity_t* ent)
{
    gclient_t* client = ent->client;
    // Charge times are indexed 0 and 1 for the two playing teams; another team value falls back to
    // 0 to stay inside the table.
    int team = client->sess.sessionTeam - 1;
    if (team < 0 || team > 1)
        team = 0;
    // the clock wraps like the level clock
    const int elapsed = (int)((uint32_t)level.time - (uint32_t)client->ps.classWeaponTime);
    const int charge = level.lieutenantChargeTime[team];
    // With a charge time of 30000, skill level 2 is ready after 19800 ms instead of 30000.
    if (client->sess.skill[SK_SIGNALS] >= 2)
        return elapsed > 0.66f * charge ? ktrue : kfalse;
    return elapsed > charge ? ktrue : kfalse;
}

void ClientTimerActions(gentity_t* ent, int msec)
{
    gclient_t* client = ent->client;
    // Command lengths are gathered until a full second is reached and the rest is carried over:
    // 900 left plus 200 new runs the loop once and leaves 100. This keeps the rate at one pass per
    // second whatever the command rate.
    client->timeResidual += msec;
    while (client->timeResidual >= 1000)
    {
        client->timeResidual -= 1000;
        // A debugging aid: at level 4 or above the player takes one point of damage each second.
        if (g_debugBullets.integer >= 4)
        {
            vec3_t dir = {1, 0, 0};
            G_Damage(ent, ent, ent, dir, client->ps.origin, 1, 0, MOD_MP40);
        }
        gentity_t* loc = Team_GetLocation(ent);
        // The location entity's health field is what is published here, with 0 when no location is
        // found.
        client->ps.holdable[13] = loc ? loc->health : 0;
    }
}

// Offers defusing to a player of another team than the bomb's who looks at it from close by. The
// results are fields that G_TouchTriggers has just reset, so they hold for the latest call.
static void G_TouchPlantedBomb(gentity_t* ent, gentity_t* hit)
{
    gclient_t* client = ent->client;
    if (hit->s.teamNum == (int)client->sess.sessionTeam)
        return;
    vec3_t forward, eye, dir;
    AngleVectors(client->ps.viewangles, forward, nullptr, nullptr);
    VectorCopy(client->ps.origin, eye);
    eye[2] += client->ps.viewheight;
    VectorSubtract(hit->r.currentOrigin, eye, dir);
    // VectorNormalize returns the length from before it scales the vector, which gives distance
    // and direction in one call.
    float dist = VectorNormalize(dir);
    // 0.707 is the cosine of about 45 degrees, so the bomb must lie within that angle of the view
    // and less than 72 units from the eye.
    if (DotProduct(forward, dir) > 0.707f && dist < 72)
    {
        client->ps.serverCursorHint = HINT_DISARM;
        client->ps.serverCursorHintVal = 0;
        client->vkrDefuseActive = ktrue;
        client->vkrDefuseEntity = (int)(hit - g_entities);
    }
}

// Finds what the client touches and calls the touch functions. The contact fields are rebuilt from
// nothing on each call, so ClientEvents calls it again before it relies on them.
void G_TouchTriggers(gentity_t* ent)
{
    gclient_t* client = ent->client;
    if (!client)
        return;
    client->touchingTOI = nullptr;
    client->vkrDefuseActive = kfalse;
    client->vkrObjectiveContact = 0;
    // Comes after the reset, so a dead client loses its contacts but gains no new ones.
    if (client->ps.stats[STAT_HEALTH] < 1)
        return;

    // A generous box collects the candidates; the player's real box below decides actual contact.
    static const vec3_t range = {40, 40, 52};
    vec3_t mins, maxs;
    VectorSubtract(client->ps.origin, range, mins);
    VectorAdd(client->ps.origin, range, maxs);
    int touch[MAX_GENTITIES];
    int num = trap_EntitiesInBox(mins, maxs, touch, MAX_GENTITIES);

    vec3_t pmins, pmaxs;
    VectorAdd(client->ps.origin, ent->r.mins, pmins);
    VectorAdd(client->ps.origin, ent->r.maxs, pmaxs);

    for (int i = 0; i < num; i++)
    {
        if (touch[i] < 0 || touch[i] >= MAX_GENTITIES)
            continue;
        gentity_t* hit = &g_entities[touch[i]];
        if ((hit->s.eType == ET_MISSILE || hit->s.eType == ET_BOMB) && hit->s.weapon == VKR_WP_DC1)
        {
            G_TouchPlantedBomb(ent, hit);
            continue;
        }
        // An objective counts as reached from the wide box, before the exact contact tests. The
        // player's feet plus 4 units must be below the top of the trigger: feet at 0 and a top at
        // 4 is not enough.
        if ((hit->r.contents & CONTENTS_TRIGGER) && hit->classname &&
            !strcmp(hit->classname, "trigger_objective_info") && (hit->spawnflags & 3) &&
            client->ps.origin[2] + client->ps.mins[2] + 4 < hit->r.maxs[2] + hit->s.pos.trBase[2])
            client->vkrObjectiveContact = 1;

        // Nothing would be called for this pair, so the costlier contact tests are skipped.
        if (!hit->touch && !ent->touch)
            continue;
        if (!(hit->r.contents & CONTENTS_TRIGGER))
            continue;
        if (hit->entstate == STATE_INVISIBLE || hit->entstate == STATE_UNDERCONSTRUCTION)
            continue;
        // Spectators react to teleporters and to no other trigger.
        if (client->sess.sessionTeam == TEAM_SPECTATOR)
        {
            if (hit->s.eType != ET_TELEPORT_TRIGGER || !trap_EntityContact(pmins, pmaxs, hit))
                continue;
        }
        else if (hit->s.eType == ET_ITEM)
        {
            if (!BG_PlayerTouchesItem(&client->ps, &hit->s, level.time))
                continue;
        }
        else if (!trap_EntityContactCapsule(pmins, pmaxs, hit))
        {
            continue;
        }
        trace_t trace;
        memset(&trace, 0, sizeof(trace));
        if (hit->touch)
            hit->touch(hit, ent, &trace);
        // Bots may have a touch function of their own, which is told about the trigger after the
        // trigger has been told about the bot.
        if ((ent->r.svFlags & SVF_BOT) && ent->touch)
            ent->touch(ent, hit, &trace);
    }
}

// True for bots that are not run by the Vexabot interface. Pushing and blocking notices are meant
// for these, as the callers show.
static kboolean G_IsBuiltInBot(const gentity_t* ent)
{
    return (ent->r.svFlags & SVF_BOT) && !Bot_Interface_IsVexabot((int)(ent - g_entities)) ? ktrue
                                                                                           : kfalse;
}

// Shoves other away from ent, with a sideways part so that two bodies do not keep pressing
// head-on. The final speed is limited to the speed before the push, or to 200 if that was slower.
void PushBot(gentity_t* ent, gentity_t* other)
{
    if (!other->client)
        return;
    float* velocity = other->client->ps.velocity;
    kext_t oldspeed = VKR_VectorLengthValue(velocity);
    if (oldspeed < 200)
        oldspeed = 200;

    vec3_t dir, angles, forward, right;
    VectorSubtract(other->r.currentOrigin, ent->r.currentOrigin, dir);
    VectorNormalize(dir);
    vectoangles(dir, angles);
    AngleVectors(angles, forward, right, nullptr);
    // The push stays level, so a height difference does not lift or press down the bot.
    forward[2] = 0;
    right[2] = 0;

    // the sideways push changes direction every two seconds
    float side = G_WrapTime(level.time, ent->s.number * 1000) % 4000 >= 2000 ? -100.0f : 100.0f;
    velocity[0] += forward[0] * 200;
    velocity[1] += forward[1] * 200;
    velocity[0] += right[0] * side;
    velocity[1] += right[1] * side;

    // A bot at rest pushed level gets 200 forward and 100 sideways, about 223.6 in all, and is
    // scaled back to 200. Vertical speed counts in the limit and is scaled too.
    if (VKR_VectorLengthSquaredValue(velocity) > oldspeed * oldspeed)
    {
        kext_t scale = oldspeed / VKR_VectorLengthValue(velocity);
        for (int i = 0; i < 3; i++)
            velocity[i] = (float)(velocity[i] * scale);
    }
}

// Tells a built-in bot that a func_explosive is in its way.
void CheckBotImpacts(gentity_t* ent, gentity_t* other)
{
    if (!G_IsBuiltInBot(ent))
        return;
    if (other->classname && !K_stricmp(other->classname, "func_explosive"))
        BotSetBlockEnt((int)(ent - g_entities), (int)(other - g_entities));
}

void ClientImpacts(gentity_t* ent, pmove_t* pm)
{
    for (int i = 0; i < pm->numtouch; i++)
    {
        int j;
        // Pmove may report an entity more than once. The inner loop reaches i only if no earlier
        // entry matches, so for 7, 9, 7 the last is skipped and touch runs once per entity.
        for (j = 0; j < i; j++)
            if (pm->touchents[j] == pm->touchents[i])
                break;
        if (j != i)
            continue;
        if (pm->touchents[i] < 0 || pm->touchents[i] >= MAX_GENTITIES)
            continue;
        gentity_t* other = &g_entities[pm->touchents[i]];
        trace_t trace;
        memset(&trace, 0, sizeof(trace));
        if ((ent->r.svFlags & SVF_BOT) && ent->touch)
            ent->touch(ent, other, &trace);
        // Whoever walks into a built-in bot pushes it out of the way.
        if (ent->client && other->client && G_IsBuiltInBot(other))
            PushBot(ent, other);
        // Here the bot stands on another client, so the roles are swapped and the bot is the one
        // pushed off.
        if ((ent->r.svFlags & SVF_BOT) && ent->s.groundEntityNum == pm->touchents[i] &&
            other->client && !Bot_Interface_IsVexabot((int)(ent - g_entities)))
            PushBot(other, ent);
        CheckBotImpacts(ent, other);
        if (other->touch)
            other->touch(other, ent, &trace);
    }
}

static void G_FallingDamage(gentity_t* ent, int damage)
{
    if (ent->s.eType != ET_PLAYER)
        return;
    // Set before the damage, so P_DamageFeedback does not add an ordinary pain event during the
    // next 200 ms.
    ent->pain_debounce_time = G_WrapTime(level.time, 200);
    G_Damage(ent, nullptr, nullptr, nullptr, nullptr, damage, 0, MOD_FALLING);
}

// Returns the client's current objective, or null if the stored number is out of range or the
// entity there is no longer of type 65. The slot may have been reused since the number was stored.
static gentity_t* G_ObjectiveUseEntity(gclient_t* client)
{
    int num = client->vkrObjectiveEntity;
    if (num < 0 || num >= MAX_GENTITIES)
        return nullptr;
    gentity_t* obj = &g_entities[num];
    return obj->s.eType == 65 ? obj : nullptr;
}

// Acts on the events that Pmove added since oldEventSequence, which the caller must read before
// the move.
void ClientEvents(gentity_t* ent, int oldEventSequence)
{
    gclient_t* client = ent->client;
    int first = oldEventSequence;
    // The events sit in a ring, so older ones have been overwritten. With a ring of 4, an old
    // sequence of 3 and a current one of 10, the loop starts at 6. The index mask below needs the
    // ring size to be a power of two.
    if (first < client->ps.eventSequence - MAX_PS_EVENTS)
        first = client->ps.eventSequence - MAX_PS_EVENTS;
    for (int i = first; i < client->ps.eventSequence; i++)
    {
        int event = client->ps.events[i & (MAX_PS_EVENTS - 1)];
        switch (event)
        {
        case EV_FALL_NDIE:
            G_FallingDamage(ent, 9999);
            break;
        case EV_FALL_DMG_10:
            G_FallingDamage(ent, 10);
            break;
        case EV_FALL_DMG_15:
            G_FallingDamage(ent, 15);
            break;
        case EV_FALL_DMG_25:
            G_FallingDamage(ent, 25);
            break;
        case EV_FALL_DMG_50:
            G_FallingDamage(ent, 50);
            break;
        case EV_VKR_FALL_DMG_75:
            G_FallingDamage(ent, 75);
            break;
        case EV_FIRE_WEAPON:
        case EV_FIRE_WEAPONB:
        case EV_FIRE_WEAPON_LASTSHOT:
            FireWeapon(ent);
            break;
        case EV_FIRE_WEAPON_MG42:
        case EV_FIRE_WEAPON_MOUNTEDMG42:
            // Firing a mounted gun ends the disguise.
            client->ps.powerups[PW_OPS_DISGUISED] = 0;
            if (event == EV_FIRE_WEAPON_MG42)
                mg42_fire(ent);
            else
                mountedmg42_fire(ent);
            // Both kinds of gun count their shots under the mobile MG42, and only while the match
            // is being played.
            if (g_gamestate.integer == GS_PLAYING)
                client->sess.aWeaponStats[BG_WeapStatForWeapon(WP_MOBILE_MG42)].atts++;
            break;
        case EV_FIRE_WEAPON_AAGUN:
            client->ps.powerups[PW_OPS_DISGUISED] = 0;
            aagun_fire(ent);
            break;
        case EV_VKR_PLANT:
            // The move may have carried the player out of the area, so contact is worked out again
            // before the plant is accepted. The cursor hint is read afterwards because this call
            // can change it to HINT_DISARM.
            G_TouchTriggers(ent);
            if (client->vkrObjectiveContact &&
                client->ps.serverCursorHint == HINT_BREAKABLE_DYNAMITE)
            {
                weapon_grenadelauncher_fire(ent, VKR_WP_DC1);
                // The bomb leaves the player's possession only together with the planted one being
                // fired, so a refused plant keeps it.
                client->ps.stats[STAT_XP] &= ~VKRXP_BOMB;
                client->vkrBombPossessionOrder = 0;
            }
            break;
        case EV_VKR_DEFUSE:
            Weapon_Engineer(ent);
            break;
        case EV_VKR_OBJECTIVE_START:
        case EV_VKR_OBJECTIVE_COMPLETE:
        {
            // Contact is refreshed as for planting. Start and complete both need contact, the
            // activate hint and a valid objective.
            G_TouchTriggers(ent);
            gentity_t* obj = G_ObjectiveUseEntity(client);
            if (!client->vkrObjectiveContact || client->ps.serverCursorHint != HINT_ACTIVATE ||
                !obj)
                break;
            if (event == EV_VKR_OBJECTIVE_START)
            {
                G_Script_ScriptEvent(obj, "activated", "");
                break;
            }
            G_Script_ScriptEvent(obj, "completed", "");
            if (client->sess.sessionTeam == TEAM_AXIS)
            {
                G_Script_ScriptEvent(obj, "completed", "terrorists");
                // The low two bits of the parent's spawnflags name the team that completed it, 2
                // for Axis and 1 for Allies, and the other bits are kept. A value of 7 becomes 6
                // for Axis.
                if (obj->parent)
                    obj->parent->spawnflags = (obj->parent->spawnflags & ~3) | 2;
            }
            else if (client->sess.sessionTeam == TEAM_ALLIES)
            {
                G_Script_ScriptEvent(obj, "completed", "specops");
                if (obj->parent)
                    obj->parent->spawnflags = (obj->parent->spawnflags & ~3) | 1;
            }
            G_UseTargets(obj, ent);
            break;
        }
        case EV_VKR_OBJECTIVE_STOP:
        {
            // Stopping needs no contact, since a player who walks out of the area must still be
            // able to end the action.
            gentity_t* obj = G_ObjectiveUseEntity(client);
            if (obj)
                G_Script_ScriptEvent(obj, "stopped", "");
            break;
        }
        default:
            break;
        }
    }
}

// Sets up a move that ignores entities, so spectators pass through players and doors but not
// through the map. Fields not set here stay zero from the memset.
static void G_FillSpectatorMove(pmove_t* pm, gentity_t* ent, usercmd_t* ucmd)
{
    gclient_t* client = ent->client;
    memset(pm, 0, sizeof(*pm));
    pm->ps = &client->ps;
    pm->pmext = &client->pmext;
    pm->character = client->pers.character;
    pm->cmd = *ucmd;
    pm->skill = client->sess.skill;
    pm->tracemask = MASK_DEADSOLID;
    pm->trace = trap_TraceCapsuleNoEnts;
    pm->pointcontents = trap_PointContents;
    pm->vkrBotFreeClimb = kfalse;
}

// Handles spectators and players in limbo. Those who fly freely are moved here, while followers
// skip the move; after that, button presses choose whom to follow.
void SpectatorThink(gentity_t* ent, usercmd_t* ucmd)
{
    gclient_t* client = ent->client;
    int ident = client->ps.identifyClient;
    if (ident >= 0 && ident < MAX_CLIENTS)
    {
        // Health is shown for team mates and for disguised players, with negative values reported
        // as 0.
        gentity_t* other = &g_entities[ident];
        if (other->inuse && other->client &&
            (other->client->sess.sessionTeam == client->sess.sessionTeam ||
             other->client->ps.powerups[PW_OPS_DISGUISED]))
            client->ps.identifyClientHealth = other->health > 0 ? other->health : 0;
    }

    if (client->sess.spectatorState != SPECTATOR_FOLLOW)
    {
        client->ps.pm_type = PM_SPECTATOR;
        client->ps.speed = client->ps.sprintExertTime ? 2400 : 800;
        // The pause is tested before noclip, so a player in limbo stays frozen in a paused match
        // even with noclip on.
        if (G_IsInLimbo(client) && level.match_pause)
            client->ps.pm_type = PM_FREEZE;
        else if (client->noclip)
            client->ps.pm_type = PM_NOCLIP;
        pmove_t pm;
        G_FillSpectatorMove(&pm, ent, ucmd);
        G_VKRPoseBeginCommand(ent);
        Pmove(&pm);
        G_VKRPoseEndCommand(ent);
        if (client->latched_buttons & BUTTON_ACTIVATE)
            Cmd_Activate_f(ent);
        VectorCopy(client->ps.origin, ent->s.origin);
        G_TouchTriggers(ent);
        // Unlinked after the move and the triggers, so a spectator takes up no space in the world.
        trap_UnlinkEntity(ent);
    }
    if (ent->flags & FL_NOFATIGUE)
        client->pmext.sprintTime = 20000;

    // The old buttons must be saved first; the press tests below compare the two to act once per
    // press and not for as long as a button is held.
    client->oldbuttons = client->buttons;
    client->buttons = ucmd->buttons;
    client->oldwbuttons = client->wbuttons;
    client->wbuttons = ucmd->wbuttons;

    if (client->pers.mvCount > 0)
        return;
    kboolean attackPressed =
        (client->buttons & BUTTON_ATTACK) && !(client->oldbuttons & BUTTON_ATTACK);
    kboolean activatePressed =
        (client->buttons & BUTTON_ACTIVATE) && !(client->oldbuttons & BUTTON_ACTIVATE);
    if (attackPressed)
    {
        Cmd_FollowCycle_f(ent, 1);
    }
    else if (client->sess.sessionTeam == TEAM_SPECTATOR)
    {
        // Leaving follow mode for free flight needs permission to follow both teams, as a free
        // camera can see either side.
        if (client->sess.spectatorState == SPECTATOR_FOLLOW &&
            (activatePressed || ucmd->upmove >= 1) && G_allowFollow(ent, TEAM_AXIS) &&
            G_allowFollow(ent, TEAM_ALLIES))
            StopFollowing(ent);
    }
    else if (activatePressed)
    {
        // This branch is reached by a player in limbo on a playing team, who may take the place of
        // the bot being watched.
        int followed = client->sess.spectatorClient;
        if (followed >= 0 && followed < MAX_CLIENTS && g_entities[followed].client &&
            (g_entities[followed].r.svFlags & SVF_BOT))
            Cmd_SwapPlacesWithBot_f(ent, followed);
    }
}

// Extends the time until which the client counts as active. In GT_KORV_LMS a bomb carrier or VIP
// must give input to gain 20 more seconds; in other cases each command grants 60.
static void G_ObjectiveActivity(gclient_t* client)
{
    const usercmd_t* cmd = &client->pers.cmd;
    if (g_gametype.integer == GT_KORV_LMS &&
        ((client->ps.stats[STAT_XP] & VKRXP_BOMB) || (client->ps.stats[STAT_VKR_FLAGS] & VKRF_VIP)))
    {
        if (G_CommandMoves(cmd) || (cmd->wbuttons & 0x31) || (cmd->buttons & BUTTON_ATTACK) ||
            client->ps.pm_type == PM_DEAD || client->ps.stats[11] >= 1)
            client->vkrObjectiveActivityUntil = G_WrapTime(level.time, 20000);
        return;
    }
    client->vkrObjectiveActivityUntil = G_WrapTime(level.time, 60000);
}

// Picks the movement type by priority: frozen, noclip, dead, normal. ucmd points at the client's
// stored command, so clearing it here also clears what Pmove and the button tracking read later.
static void G_SetMovementType(gentity_t* ent, usercmd_t* ucmd)
{
    gclient_t* client = ent->client;
    if (level.match_pause || (client->ps.eFlags & EFL_FROZEN))
    {
        ucmd->buttons = 0;
        ucmd->wbuttons = 0;
        ucmd->forwardmove = ucmd->rightmove = ucmd->upmove = 0;
        ucmd->doubleTap = 0;
        // A pause keeps the velocity so that movement carries on afterwards, while a frozen player
        // is stopped for good.
        if (!level.match_pause)
            VectorClear(client->ps.velocity);
        client->ps.pm_type = PM_FREEZE;
    }
    else if (client->noclip)
    {
        client->ps.pm_type = PM_NOCLIP;
    }
    else if (client->ps.stats[STAT_HEALTH] <= 0)
    {
        client->ps.pm_type = PM_DEAD;
    }
    else
    {
        client->ps.pm_type = PM_NORMAL;
    }
}

// The server variable counts only in developer mode; otherwise gravity is 800, or 1000 with the
// new bounding box.
int G_PlayerGravity(void)
{
    int gravity = g_developer.integer ? VKR_TruncateNativeInteger((kext_t)g_gravity.value) : 800;
    if (g_newbbox.integer)
        gravity = VKR_TruncateNativeInteger((kext_t)gravity * (kext_t)1.25);
    return gravity;
}

static void G_SetSpeedAndGravity(gclient_t* client)
{
    client->ps.speed = 320;
    if (g_developer.integer)
        client->ps.speed = VKR_TruncateNativeInteger((kext_t)g_speed.value);
    // Speed grows by the same factor as gravity, so 320 becomes 400.
    if (g_newbbox.integer)
        client->ps.speed = VKR_TruncateNativeInteger((kext_t)client->ps.speed * (kext_t)1.25);
    client->ps.gravity = G_PlayerGravity();
    // speedScale is a percentage: 50 turns 400 into 200. Zero means no scaling, not standing
    // still.
    if (client->speedScale)
        client->ps.speed = VKR_TruncateNativeInteger((kext_t)client->ps.speed *
                                                     (kext_t)client->speedScale * (kext_t)0.01);
}

// Pays a bonus for the fighting recorded in combatState, at most once in 45 seconds. While the
// player is dead neither the state nor the time is touched, so the record waits for the next life.
static void G_BattleSenseBonus(gentity_t* ent)
{
    gclient_t* client = ent->client;
    if (client->ps.pm_type == PM_DEAD ||
        G_WrapTimeSince(level.timeCurrent, client->pers.lastBattleSenseBonusTime) <= 45000)
        return;
    int cs = client->combatState;
    if (cs)
    {
        // Both bits of a pair must be set, and the best pair is tested first: 0xE earns 8 points,
        // 0x6 earns 5 and 0x4 alone earns 2.
        if ((cs & 0xC) == 0xC)
        {
            G_AddSkillPoints(ent, SK_BATTLE_SENSE, 8.f);
            G_DebugAddSkillPoints(ent, SK_BATTLE_SENSE, 8.f, "combatstate super-hot");
        }
        else if ((cs & 0x6) == 0x6)
        {
            G_AddSkillPoints(ent, SK_BATTLE_SENSE, 5.f);
            G_DebugAddSkillPoints(ent, SK_BATTLE_SENSE, 5.f, "combatstate hot");
        }
        else
        {
            G_AddSkillPoints(ent, SK_BATTLE_SENSE, 2.f);
            G_DebugAddSkillPoints(ent, SK_BATTLE_SENSE, 2.f, "combatstate warm");
        }
    }
    // Cleared even when no bonus was due, so each period starts with a fresh record.
    client->combatState = 0;
    client->pers.lastBattleSenseBonusTime = level.timeCurrent;
}

// Decides when a dead player leaves the body. Nothing happens before respawnTime or once the
// player is in limbo.
static void G_DeadThink(gentity_t* ent, const usercmd_t* ucmd)
{
    gclient_t* client = ent->client;
    if (level.timeCurrent <= client->respawnTime || G_IsInLimbo(client))
        return;
    if (ucmd->upmove >= 1)
    {
        // With limited respawns or in GT_KORV_LMS the client is asked through reqforcespawn;
        // otherwise the jump key sends the player to limbo directly.
        if (g_gametype.integer == GT_KORV_LMS || client->ps.persistant[PERS_RESPAWNS_LEFT] >= 0)
            trap_SendServerCommand((int)(ent - g_entities), "reqforcespawn");
        else
            limbo(ent, ent->health > GIB_HEALTH ? ktrue : kfalse);
    }
    // both sides wide: a limit of more than 2147483 s is longer than any level
    if (g_forcerespawn.integer > 0 && (long long)level.timeCurrent - client->respawnTime >
                                          (long long)g_forcerespawn.integer * 1000)
    {
        limbo(ent, ent->health > GIB_HEALTH ? ktrue : kfalse);
        return;
    }
    // A body at or below GIB_HEALTH goes to limbo without waiting for a key.
    if (ent->health <= GIB_HEALTH)
        limbo(ent, kfalse);
}

// the map's team key of two entities: both without one, or the same text
static kboolean G_SameTeamKey(const gentity_t* a, const gentity_t* b)
{
    // strcmp needs two strings. If either key is missing, the pointers are equal only when both
    // are null.
    if (!a->team || !b->team)
        return a->team == b->team ? ktrue : kfalse;
    return strcmp(a->team, b->team) ? kfalse : ktrue;
}

// Warns a player about mines nearby if the team's model index on the game manager is set.
static void G_MineReport(gentity_t* ent)
{
    gclient_t* client = ent->client;
    gentity_t* gm = level.gameManager;
    if (!gm || G_WrapTimeSince(level.timeCurrent, client->pers.lastHQMineReportTime) <= 20000)
        return;
    team_t team = client->sess.sessionTeam;
    if (!((team == TEAM_AXIS && gm->s.modelindex) || (team == TEAM_ALLIES && gm->s.modelindex2)))
        return;
    if (G_SweepForLandmines(ent->r.currentOrigin, 256, team))
    {
        // The time is stored only after a report, so the 20 second wait follows a warning and an
        // empty sweep is repeated with the next command.
        client->pers.lastHQMineReportTime = level.timeCurrent;
        trap_SendServerCommand((int)(ent - g_entities),
                               "cp \"Mines have been reported in this area.\" 1");
    }
}

void ClientThink_real(gentity_t* ent)
{
    gclient_t* client = ent->client;
    if (client->pers.connected != CON_CONNECTED)
        return;
    usercmd_t* ucmd = &client->pers.cmd;

    // The gun's parent can turn, so the centre of the player's view arc follows its angles with
    // each command.
    if ((ent->s.eFlags & EFL_TAG_CONNECTED) && ent->tagParent)
    {
        client->pmext.centerangles[YAW] = ent->tagParent->r.currentAngles[YAW];
        client->pmext.centerangles[PITCH] = ent->tagParent->r.currentAngles[PITCH];
    }
    client->ps.identifyClient = ucmd->identClient;

    // The command time is held between 1000 ms behind and 200 ms ahead of the level clock, so at
    // 50000 it lies from 49000 to 50200. The sums are done in 64 bits to avoid overflow.
    if ((long long)ucmd->serverTime > (long long)level.time + 200)
        ucmd->serverTime = level.time + 200;
    if ((long long)ucmd->serverTime < (long long)level.time - 1000)
        ucmd->serverTime = level.time - 1000;

    int msec = G_WrapTimeSince(ucmd->serverTime, client->ps.commandTime);
    // A command no newer than the last one has nothing to move. Followers go on, since their
    // player state does not advance with their own commands.
    if (msec <= 0 && client->sess.spectatorState != SPECTATOR_FOLLOW)
        return;
    // Limits how much time one command can add in ClientTimerActions after a gap.
    if (msec > 200)
        msec = 200;

    if (pmove_fixed.integer || client->pers.pmoveFixed)
    {
        int step = pmove_msec.integer > 0 ? pmove_msec.integer : 8;
        // Rounds the time up to a multiple of the step: with 8, 1001 becomes 1008 and 1000 stays.
        ucmd->serverTime =
            (int)(uint32_t)((((long long)ucmd->serverTime + step - 1) / step) * step);
    }

    if (client->wantsscore)
    {
        G_SendScore(ent);
        client->wantsscore = kfalse;
    }
    // Nobody moves during intermission, but the buttons are still tracked so that presses can be
    // told from held buttons.
    if (level.intermissiontime)
    {
        client->ps.eFlags &= ~(EFL_FIRING | EFL_TALKING);
        client->oldbuttons = client->buttons;
        client->buttons = ucmd->buttons;
        client->oldwbuttons = client->wbuttons;
        client->wbuttons = ucmd->wbuttons;
        return;
    }
    if (!ClientInactivityTimer(client))
        return;
    G_ObjectiveActivity(client);
    client->sess.vkrSessionValues[0] = client->ps.persistant[10];

    // Map information goes to human players about every two seconds.
    if (!(ent->r.svFlags & SVF_BOT) &&
        G_WrapTimeSince(level.time, client->pers.lastCCPulseTime) > 2000)
    {
        G_SendMapEntityInfo(ent);
        client->pers.lastCCPulseTime = level.time;
    }
    if (!(ucmd->flags & 0x01) || G_CommandMoves(ucmd) || ucmd->wbuttons || ucmd->doubleTap)
        ent->r.svFlags &= ~0x18000;

    if (client->sess.sessionTeam == TEAM_SPECTATOR || G_IsInLimbo(client))
    {
        SpectatorThink(ent, ucmd);
        return;
    }

    G_SetMovementType(ent, ucmd);
    // In these three modes players are marked as held still until the warmup is over; the flag is
    // cleared by the first command after it.
    kboolean heldStill =
        (g_gametype.integer == GT_KORV || g_gametype.integer == GT_KORV_LMS ||
         g_gametype.integer == GT_VKR_BODYCOUNT) &&
        (g_gamestate.integer == GS_WARMUP_COUNTDOWN || g_gamestate.integer == GS_WARMUP);
    if (heldStill)
        client->ps.stats[STAT_VKR_FLAGS] |= VKRF_HELD_STILL;
    else
        client->ps.stats[STAT_VKR_FLAGS] &= ~VKRF_HELD_STILL;
    client->ps.aiState = 3;
    G_SetSpeedAndGravity(client);

    // Must be read before Pmove, as it marks where this command's new events begin.
    int oldEventSequence = client->ps.eventSequence;
    client->currentAimSpreadScale = (float)client->ps.aimSpreadScale / 255.0f;

    pmove_t pm;
    memset(&pm, 0, sizeof(pm));
    pm.ps = &client->ps;
    pm.pmext = &client->pmext;
    pm.character = client->pers.character;
    // The request lasts for one command: it is read here and cleared at once, so the bot has to
    // ask again each time.
    pm.vkrBotFreeClimb =
        ((ent->r.svFlags & SVF_BOT) && client->vkrNavFreeClimbRequested) ? ktrue : kfalse;
    client->vkrNavFreeClimbRequested = kfalse;
    // Copied after G_SetMovementType, so a paused or frozen player moves with an empty command.
    pm.cmd = *ucmd;
    pm.oldcmd = client->pers.oldcmd;
    pm.trace = trap_TraceCapsule;
    if (client->ps.pm_type == PM_DEAD)
    {
        pm.tracemask = MASK_DEADSOLID;
        client->ps.eFlags |= EFL_DEAD;
    }
    else if (client->ps.pm_type == PM_SPECTATOR)
    {
        pm.trace = trap_TraceCapsuleNoEnts;
        pm.tracemask = 0;
    }
    else
    {
        pm.tracemask = MASK_PLAYERSOLID;
    }
    pm.pointcontents = trap_PointContents;
    pm.debugLevel = g_debugMove.integer;
    pm.pmove_fixed = pmove_fixed.integer | client->pers.pmoveFixed;
    pm.pmove_msec = pmove_msec.integer;

    vec3_t oldOrigin;
    VectorCopy(client->ps.origin, oldOrigin);
    pm.gametype = g_gametype.integer;
    team_t team = client->sess.sessionTeam;
    // The charge tables have entries for the two playing teams only; for other teams the values
    // stay zero.
    if (team == TEAM_AXIS || team == TEAM_ALLIES)
    {
        pm.ltChargeTime = level.lieutenantChargeTime[team - 1];
        pm.soldierChargeTime = level.soldierChargeTime[team - 1];
        pm.engineerChargeTime = level.engineerChargeTime[team - 1];
        pm.medicChargeTime = level.medicChargeTime[team - 1];
        pm.covertopsChargeTime = level.covertopsChargeTime[team - 1];
    }
    pm.skill = client->sess.skill;
    client->ps.holdable[12] = VKR_TruncateNativeInteger(kext_widen(client->sess.skillpoints[0]));
    client->pmext.airleft = G_WrapTimeSince(client->airOutTime, level.time);

    G_BattleSenseBonus(ent);
    pm.leadership = kfalse;
    // No weapon change in the first second of a life. The movement holds it too, read from the
    // spawn protection so that the client predicts it; a fast revive's shorter protection
    // tells it nothing, so the server holds every spawn's first second itself.
    if (G_WrapTimeSince(level.time, client->pers.lastSpawnTime) <= 999)
        pm.cmd.weapon = (byte)client->ps.weapon;

    // The pose calls enclose the move, here and in SpectatorThink, and predictedMove is set for
    // exactly the length of Pmove.
    G_VKRPoseBeginCommand(ent);
    client->predictedMove = ktrue;
    Pmove(&pm);
    client->predictedMove = kfalse;
    G_VKRPoseEndCommand(ent);

    // Fractions are cut toward zero: 2.9 becomes 2 and -2.9 becomes -2.
    for (int i = 0; i < 3; i++)
        ent->s.pos.trDelta[i] =
            (float)VKR_TruncateNativeInteger(kext_widen(client->ps.velocity[i]));

    // Hints are looked up at most about every 100 ms, and not for built-in bots.
    if ((!(ent->r.svFlags & SVF_BOT) || Bot_Interface_IsVexabot((int)(ent - g_entities))) &&
        ent->lastHintCheckTime < level.time)
    {
        G_CheckForCursorHints(ent);
        ent->lastHintCheckTime = G_WrapTime(level.time, 100);
    }

    ent->s.animMovetype = client->ps.pm_flags & PMF_CROUCHED;
    if (client->ps.eventSequence != oldEventSequence)
    {
        ent->eventTime = level.time;
        ent->r.eventTime = level.time;
    }
    if (g_smoothClients.integer)
        BG_PlayerStateToEntityStateExtraPolate(&client->ps, &ent->s, level.time, kfalse);
    else
        BG_PlayerStateToEntityState(&client->ps, &ent->s, kfalse);
    if (!(client->ps.eFlags & EFL_FIRING))
        client->fireHeld = kfalse;

    // The box and position must be in place before the events, the link and the trigger search use
    // them.
    VectorCopy(ent->s.pos.trBase, ent->r.currentOrigin);
    VectorCopy(pm.mins, ent->r.mins);
    VectorCopy(pm.maxs, ent->r.maxs);
    ent->watertype = pm.watertype;
    ent->waterlevel = pm.waterlevel;

    // Events made during a pause are not caught up later, because the next command starts from the
    // sequence number reached by then.
    if (!level.match_pause)
        ClientEvents(ent, oldEventSequence);

    trap_LinkEntity(ent);
    if (!client->noclip)
        G_TouchTriggers(ent);
    // Triggers may have moved the player, as a teleporter does, so the position is taken again
    // from the player state before impacts are handled.
    VectorCopy(client->ps.origin, ent->r.currentOrigin);
    G_StoreClientPosition(ent);

    ClientImpacts(ent, &pm);
    if (client->ps.eventSequence != oldEventSequence)
        ent->eventTime = level.time;

    client->oldbuttons = client->buttons;
    client->buttons = ucmd->buttons;
    // Keeps the buttons that went down with this command: old 0x01 and new 0x41 give 0x40.
    // Activation therefore fires once per press, unlike the held check in G_RunClient.
    client->latched_buttons = client->buttons & ~client->oldbuttons;
    client->oldwbuttons = client->wbuttons;
    client->wbuttons = ucmd->wbuttons;
    client->latched_wbuttons = client->wbuttons & ~client->oldwbuttons;
    if (client->latched_buttons & BUTTON_ACTIVATE)
        Cmd_Activate_f(ent);

    if (ent->flags & FL_NOFATIGUE)
        client->pmext.sprintTime = 20000;

    int ident = client->ps.identifyClient;
    // The number comes from the client's command, so it is range checked before use. Unless the
    // map team keys match, the client is told that nobody is identified.
    gentity_t* identified = ident >= 0 && ident < MAX_CLIENTS ? &g_entities[ident] : nullptr;
    if (identified && identified->client && G_SameTeamKey(identified, ent))
    {
        client->ps.identifyClientHealth = identified->health;
    }
    else
    {
        client->ps.identifyClient = -1;
        client->ps.identifyClientHealth = 0;
    }

    // The dead take their own path and skip the mine report and the timers.
    if (client->ps.stats[STAT_HEALTH] <= 0)
    {
        G_DeadThink(ent, ucmd);
        return;
    }
    G_MineReport(ent);
    if (!level.match_pause)
        ClientTimerActions(ent, msec);
}

// Entry point for a new command. The previous one is saved before it is overwritten, since Pmove
// receives both.
void ClientThink(int clientNum)
{
    gentity_t* ent = &g_entities[clientNum];
    gclient_t* client = &level.clients[clientNum];
    ent->client = client;
    client->pers.oldcmd = client->pers.cmd;
    trap_GetUsercmd(clientNum, &client->pers.cmd);
    client->lastCmdTime = level.time;
    ClientThink_real(ent);

    // On a listen server the built-in bots think at the pace of the local client's commands.
    if (bot_enable.integer && !g_dedicated.integer && clientNum == 0 && !g_VexaBotEnable.integer)
    {
        BotAIThinkFrame(client->pers.cmd.serverTime);
        level.lastClientBotThink = level.time;
    }
}

void G_RunClient(gentity_t* ent)
{
    if (!ent->client)
        return;
    // Tests the held button and not the press, so taking a uniform makes progress in each frame.
    if (ent->client->pers.cmd.buttons & BUTTON_ACTIVATE)
        Cmd_Activate2_f(ent);
    if (ent->health <= 0 && G_IsInLimbo(ent->client) && ent->r.linked)
        trap_UnlinkEntity(ent);
}

// ---- per-frame effects, called from the end of the frame ----

void P_WorldEffects(gentity_t* ent)
{
    gclient_t* client = ent->client;
    // Flying with noclip refills the air, so that switching it off under water does not start with
    // drowning.
    if (client->noclip)
    {
        client->airOutTime = G_WrapTime(level.time, 12000);
        return;
    }
    if (ent->waterlevel == 3)
    {
        if (client->airOutTime < level.time)
        {
            if (client->ps.powerups[PW_BREATHER])
            {
                // The overdue time is negative and is taken off the breather, while the air
                // deadline moves as far ahead. At 10000 with a deadline of 9950 it is -50: a
                // breather of 5000 drops to 4950 and the deadline becomes 10050.
                int overdue = G_WrapTimeSince(client->airOutTime, level.time);
                client->ps.powerups[PW_BREATHER] =
                    G_WrapTime(client->ps.powerups[PW_BREATHER], overdue);
                client->airOutTime = G_WrapTimeSince(level.time, overdue);
            }
            else
            {
                // The next choke comes one second later, counted from the old deadline.
                client->airOutTime = G_WrapTime(client->airOutTime, 1000);
                if (ent->health > 0)
                {
                    // Damage grows by 2 per choke from the value 2 set at the surface: 4, 6 and so
                    // on up to 14, then 15.
                    ent->damage += 2;
                    if (ent->damage > 15)
                        ent->damage = 15;
                    if (ent->damage >= ent->health)
                        G_Sound(ent, G_SoundIndex("*drown.wav"));
                    else
                        G_Sound(ent, G_SoundIndex((rand() & 1) ? "sound/player/gurp1.wav"
                                                               : "sound/player/gurp2.wav"));
                    // Keeps P_DamageFeedback from playing a pain event on top of the drowning
                    // sound.
                    ent->pain_debounce_time = G_WrapTime(level.time, 200);
                    G_Damage(ent, nullptr, nullptr, nullptr, nullptr, ent->damage, 0, MOD_WATER);
                }
            }
        }
    }
    else
    {
        client->airOutTime = G_WrapTime(level.time, 12000);
        ent->damage = 2;
    }
    // Lava hurts more the deeper the player stands, 30 at level 1 and 90 at level 3. The pain time
    // spaces out the damage.
    if (ent->waterlevel > 0 && (ent->watertype & CONTENTS_LAVA) && ent->health > 0 &&
        ent->pain_debounce_time <= level.time)
        G_Damage(ent, nullptr, nullptr, nullptr, nullptr, 30 * ent->waterlevel, 0, MOD_LAVA);

    // Burning costs 5 health at intervals of at least 399 ms until onFireEnd has passed. Damage
    // without a valid burner entity has no attacker.
    if (ent->s.onFireEnd && G_WrapTimeSince(level.time, client->lastBurnTime) >= 399)
    {
        client->lastBurnTime = level.time;
        if (ent->s.onFireEnd > level.time && ent->health > 0)
        {
            gentity_t* attacker = ent->flameBurnEnt >= 0 && ent->flameBurnEnt < MAX_GENTITIES
                                      ? &g_entities[ent->flameBurnEnt]
                                      : nullptr;
            G_Damage(ent, attacker, attacker, nullptr, nullptr, 5, 8, MOD_FLAMETHROWER);
        }
    }
}

// Turns the damage gathered since the last call into one signal for the client's view, then clears
// the totals for the next frame.
void P_DamageFeedback(gentity_t* player)
{
    gclient_t* client = player->client;
    if (client->ps.pm_type == PM_DEAD || !client->damage_blood)
        return;
    int count = client->damage_blood > 127 ? 127 : client->damage_blood;
    if (client->damage_fromWorld)
    {
        // 255 for both angles stands for damage from the world, which has no direction.
        client->ps.damagePitch = 255;
        client->ps.damageYaw = 255;
        client->damage_fromWorld = kfalse;
    }
    else
    {
        vec3_t angles;
        vectoangles(client->damage_from, angles);
        // A full circle is mapped onto 256 steps, so 90 degrees gives 64.
        client->ps.damagePitch =
            VKR_TruncateNativeInteger((kext_t)angles[PITCH] / (kext_t)360.0 * 256);
        client->ps.damageYaw = VKR_TruncateNativeInteger((kext_t)angles[YAW] / (kext_t)360.0 * 256);
    }
    // Pain events come at most once in 700 ms, so rapid hits do not pile up sounds; god mode has
    // none.
    if (level.time > player->pain_debounce_time && !(player->flags & FL_GODMODE) &&
        !(player->s.powerups & 1))
    {
        player->pain_debounce_time = G_WrapTime(level.time, 700);
        G_AddEvent(player, EV_PAIN, player->health);
    }
    // The counter changes with each report, so two hits of equal strength and direction can still
    // be told apart.
    client->ps.damageEvent++;
    client->ps.damageCount = count;
    client->damage_blood = 0;
    client->damage_knockback = 0;
}

void G_SetClientSound(gentity_t* ent)
{
    ent->s.loopSound = 0;
}
