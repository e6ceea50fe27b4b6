// Named entity statistics the bot library asks for: door groups, use kinds,
// free-climb readiness, objectives, flags and a few player counters.
#include "bg_pmove.h"
#include "bg_pmove_calls.h"
#include "g_vexabot.h"

#include <cstdio>
#include <cstring>

// Answers the bot library's questions about an entity with one integer, chosen by a stat name.
// ND_EntityStat is the way in: it tries three prefixed names that carry arguments, then client
// observations, then the objective bomb, and last a table that pairs names with small functions.
// Those functions share one contract: write the value and return ktrue, or return kfalse so the
// message keeps the result it came with. VkrNavUseKind underlies the door, model and use-target
// answers, so an entity it rejects gets no door or use answer either.
#define DOOR_PARTS_MAX 1024

// ---- doors and use kinds ----

int VkrNavUseKind(const gentity_t* ent)
{
    // Null, unlinked, invisible and under-construction entities have no use kind, which spares the
    // callers below those tests.
    if (!ent || !ent->inuse || !ent->classname || !ent->r.linked ||
        ent->entstate == STATE_INVISIBLE || ent->entstate == STATE_UNDERCONSTRUCTION)
        return 0;
    if (!strcmp(ent->classname, "func_door"))
        return 1;
    if (!strcmp(ent->classname, "func_door_rotating"))
        return 2;
    if (!strcmp(ent->classname, "func_button"))
        return 3;
    if (!strcmp(ent->classname, "func_invisible_user"))
        return 4;
    return 0;
}

// A func_door with spawnflag 1 is refused, while a func_door_rotating with the same bit passes.
static kboolean DoorPart(const gentity_t* e)
{
    const int kind = VkrNavUseKind(e);
    if (kind != 1 && kind != 2)
        return kfalse;
    if (kind == 1 && (e->spawnflags & 1))
        return kfalse;
    switch (e->moverState)
    {
    case MOVER_POS1:
    case MOVER_POS2:
    case MOVER_1TO2:
    case MOVER_2TO1:
    case MOVER_POS1ROTATE:
    case MOVER_POS2ROTATE:
    case MOVER_1TO2ROTATE:
    case MOVER_2TO1ROTATE:
        return ktrue;
    default:
        return kfalse;
    }
}

// Walks a door's team from its master, so it doesn't matter which member is asked about. Stat 1 is
// locked, 2 the team mask, 3 the time until an open part next thinks, 4 spawnflag 32 of a rotating
// master, and any other number the combined state: 0 closed, 1 opening, 2 open, 3 closing. An
// unusable part anywhere in the walk gives -1.
int VkrNavDoorGroupStat(const gentity_t* ent, int stat)
{
    if (!DoorPart(ent))
        return -1;
    // The result doesn't depend on chain order: closing beats closed, closed beats opening, and
    // open survives only if no part says otherwise. Opening, closed and open parts together give
    // 0.
    int state = 2; // open
    int mask = 3;
    int remaining = -1;
    const gentity_t* master = ent->teammaster ? ent->teammaster : ent;
    int parts = 0;
    for (const gentity_t* part = master; part; part = part->teamchain)
    {
        // The count ends the walk if the chain loops back on itself.
        if (++parts > DOOR_PARTS_MAX || !DoorPart(part))
            return -1;
        // One keyed part locks the group. The other stats then answer -1, so only stat 1 tells
        // locked from unusable.
        if (part->key != 0)
            return stat == 1 ? 1 : -1;
        switch (part->moverState)
        {
        case MOVER_POS1:
        case MOVER_POS1ROTATE:
            if (state != 3)
                state = 0;
            break;
        case MOVER_1TO2:
        case MOVER_1TO2ROTATE:
            if (state == 2)
                state = 1;
            break;
        case MOVER_2TO1:
        case MOVER_2TO1ROTATE:
            state = 3;
            break;
        default:
            // DoorPart leaves only the two open states for this case. The earliest think wins: at
            // time 5000, thinks at 7000 and 6500 give 1500, and an overdue one gives 0. With none
            // scheduled the answer stays -1.
            if (part->nextthink >= 1)
            {
                const int left = part->nextthink > level.time ? part->nextthink - level.time : 0;
                if (remaining == -1 || left < remaining)
                    remaining = left;
            }
            break;
        }
        // No team bits means both teams. The masks are intersected, so parts allowing 1 and 3
        // leave 1, and parts allowing 1 and 2 leave 0.
        const int allowed = (part->allowteams & 3) ? (part->allowteams & 3) : 3;
        mask &= allowed;
    }
    switch (stat)
    {
    case 1:
        return 0;
    case 2:
        return mask;
    case 3:
        return remaining;
    case 4:
        return master->classname && !strcmp(master->classname, "func_door_rotating")
                   ? ((master->spawnflags & 32) ? 1 : 0)
                   : 0;
    default:
        return state;
    }
}

// Collects the reasons against a free climb as bits, so 0 means ready. In the air with sprintTime
// 2000 gives 2 + 256 = 258. An entity without a client gives 1, the same bit as a dead one.
int VkrNavFreeClimbBlockers(const gentity_t* ent, int isLibraryBot)
{
    if (!ent || !ent->client)
        return 1;
    const playerState_t& ps = ent->client->ps;
    int blockers = 0;
    if (ent->health <= 0)
        blockers |= 1;
    if (ps.groundEntityNum == ENTITYNUM_NONE || ps.groundEntityNum < MAX_CLIENTS)
        blockers |= 2;
    if (ps.pm_flags & 0x207)
        blockers |= 4;
    if (ps.eFlags & 0x180000)
        blockers |= 8;
    if (ps.stats[STAT_XP] & 0x1000)
        blockers |= 16;
    // This flag is waived only if the server marks the entity as a bot and the caller also says
    // the library runs it.
    if ((ps.stats[STAT_VKR_FLAGS] & 0x800) && !((ent->r.svFlags & SVF_BOT) && isLibraryBot))
        blockers |= 32;
    if (ps.weaponstate == 9 || ps.weaponstate == 10 || ps.weaponstate == 11)
        blockers |= 64;
    // A pm_time of exactly 500 still passes, and flag 0x40 switches the timer test off.
    if (!(ps.stats[STAT_VKR_FLAGS] & 0x40) && ps.pm_time > 500)
        blockers |= 128;
    if (ent->client->pmext.sprintTime < 2500)
        blockers |= 256;
    return blockers;
}

// the forward speed a full forward command would give the actor now
int VkrNavDoorForwardSpeed(gentity_t* actor, int crouched, int walking)
{
    if (!actor || !actor->inuse || !actor->client || actor->health <= 0)
        return -1;
    const playerState_t* ps = &actor->client->ps;
    vkr_moveScale_t scale = vkr_moveScale_t();
    scale.forward = 127;
    scale.commandButtons = walking ? 16 : 0;
    scale.moveButtons = walking ? 16 : 0;
    // An actor already ducked is measured as ducked even when the caller passes crouched 0.
    scale.ducked = (crouched || (ps->pm_flags & 1)) ? 1 : 0;
    scale.speed = ps->speed;
    scale.sprintTime = actor->client->pmext.sprintTime;
    scale.tactical = (ps->stats[STAT_XP] & 4) ? 1 : 0;
    scale.lean = ps->leanf;
    scale.runScale = ps->runSpeedScale;
    scale.sprintScale = ps->sprintSpeedScale;
    scale.crouchScale = ps->crouchSpeedScale;
    scale.weaponWeight =
        ps->weapon >= 0 && ps->weapon <= 63 ? BG_PM_WeaponLoadoutWeight(ps->weapon) : 0;
    scale.carriedWeight = ps->holdable[9];
    scale.gametype = g_gametype.integer;
    scale.movespeed = g_movespeed.integer;
    const float speed = 127.0f * VKR_PM_CmdScale(&scale);
    // A scale of 1.5 gives 190.5 and so 190. Zero, negative values and 1000 or more become -1,
    // while a speed between 0 and 1 truncates to 0.
    return speed > 0 && speed < 1000 ? (int)speed : -1;
}

// ---- what a use would act on ----

static kboolean Moving(const gentity_t* e)
{
    return e->s.pos.trType != TR_STATIONARY || e->s.apos.trType != TR_STATIONARY ? ktrue : kfalse;
}

// the use target a trace struck: its number, -1 to stop looking, -2 to look on
static int UseTargetOf(gentity_t* hit, gentity_t* actor, float fraction)
{
    const int kind = VkrNavUseKind(hit);
    const kboolean tankMover = hit->s.eType == ET_MOVER && (hit->spawnflags & 128) ? ktrue : kfalse;
    if (kind && G_AllowTeamsAllowed(hit, actor) && !tankMover)
    {
        // The trace is 96 units long, so 0.4 limits doors to 38.4 units from the eye, while
        // buttons and invisible users count over its full length. Stat 1 must be exactly 0, which
        // rules out both locked and unusable groups.
        if ((kind == 1 || kind == 2) && fraction <= 0.4f && !(hit->spawnflags & 1) &&
            !Moving(hit) && !hit->active && VkrNavDoorGroupStat(hit, 1) == 0)
            return ENTINDEX(hit);
        if (kind == 3 && !Moving(hit) && !hit->active)
            return ENTINDEX(hit);
        // An invisible user counts only without a script name, with its timestamp in the past and
        // with a use function set.
        if (kind == 4 && !(hit->spawnflags & 1) && !(hit->scriptName && hit->scriptName[0]) &&
            hit->timestamp < level.time && hit->use)
            return ENTINDEX(hit);
    }
    // Hits of these types end the search, so the caller doesn't try its second mask.
    if (hit->s.eType == ET_ITEM || hit->s.eType == ET_ALARMBOX || tankMover)
        return -1;
    static const char* const blockers[] = {"team_KORV_checkpoint", "props_footlocker", "misc_mg42",
                                           "misc_aagun"};
    for (const char* name : blockers)
        if (hit->classname && !strcmp(hit->classname, name))
            return -1;
    return -2;
}

// Gives the number of the entity a use would act on, or -1. It traces from the eye along the view
// and lets UseTargetOf judge what was hit.
int VkrNavUseIdentity(gentity_t* actor)
{
    if (!actor || !actor->inuse || !actor->client || actor->health <= 0 || actor->active)
        return -1;
    const gclient_t* c = actor->client;
    if (actor->s.weapon == 60 || actor->s.weapon == 62 || c->sess.sessionTeam == TEAM_SPECTATOR ||
        ((c->ps.eFlags & 0x8000) && (actor->s.eFlags & 0x8000)))
        return -1;
    vec3_t eye, forward, right, end;
    AngleVectors(c->ps.viewangles, forward, right, nullptr);
    VectorCopy(c->ps.origin, eye);
    // Height and lean are added before the end point is derived, so the ray keeps its direction
    // and its 96 units from the leaned eye.
    eye[2] += c->ps.viewheight;
    VectorMA(eye, c->ps.leanf, right, eye);
    VectorMA(eye, 96, forward, end);
    // The second mask is the first plus 0x40000000. It is tried only when the first trace gave no
    // entity or one to look past.
    static const int masks[] = {0x6000081, 0x46000081};
    for (int mask : masks)
    {
        trace_t tr;
        trap_Trace(&tr, eye, nullptr, nullptr, end, ENTINDEX(actor), mask);
        // The world and the no-hit number are filtered out here, before the number indexes
        // g_entities.
        if ((tr.surfaceFlags & 16) || tr.entityNum < 0 || tr.entityNum >= ENTITYNUM_WORLD)
            continue;
        const int answer = UseTargetOf(&g_entities[tr.entityNum], actor, tr.fraction);
        if (answer != -2)
            return answer;
    }
    return -1;
}

// ---- objectives ----

int VkrObjectiveOperation(const gentity_t* trigger)
{
    // An objective needs one of the two low spawnflags and a target still in use; otherwise there
    // is no operation, 0.
    if (!trigger || !trigger->inuse || trigger->s.eType != ET_OID_TRIGGER ||
        !(trigger->spawnflags & 3) || !trigger->target_ent || !trigger->target_ent->inuse)
        return 0;
    const gentity_t* target = trigger->target_ent;
    const int gametype = g_gametype.integer;
    if (gametype == 2 && target->s.eType == 65)
        return 1;
    if ((gametype == 2 || gametype == 5) && target->s.eType == ET_EXPLOSIVE &&
        target->constructibleStats.weaponclass == 2)
        return 2;
    return 0;
}

// ---- the statistics ----

typedef kboolean (*statFunc_t)(gentity_t* e, int* value);

static kboolean HasClient(const gentity_t* e)
{
    return e && e->client ? ktrue : kfalse;
}

static kboolean ClientSlot(const gentity_t* e)
{
    return HasClient(e) && ENTINDEX(e) < MAX_CLIENTS ? ktrue : kfalse;
}

// Builds a stat that reads one client field. The expression is evaluated after the client check,
// so it may dereference e->client.
#define CLIENT_STAT(fn, expr)                                                                      \
    static kboolean fn(gentity_t* e, int* v)                                                       \
    {                                                                                              \
        if (!HasClient(e))                                                                         \
            return kfalse;                                                                         \
        *v = (expr);                                                                               \
        return ktrue;                                                                              \
    }

static kboolean StatClimbReady(gentity_t* e, int* v)
{
    const int library = e && Bot_Interface_IsVexabot(ENTINDEX(e)) ? 1 : 0;
    *v = e && VkrNavFreeClimbBlockers(e, library) == 0 ? 1 : 0;
    return ktrue;
}

static kboolean StatClimbBlockers(gentity_t* e, int* v)
{
    *v = e ? VkrNavFreeClimbBlockers(e, Bot_Interface_IsVexabot(ENTINDEX(e)) ? 1 : 0) : 1;
    return ktrue;
}

CLIENT_STAT(StatPmFlags, e->client->ps.pm_flags)
CLIENT_STAT(StatTcFlags, e->client->ps.stats[STAT_VKR_FLAGS])
CLIENT_STAT(StatWFlags, e->client->ps.stats[STAT_XP])
CLIENT_STAT(StatWState, e->client->ps.weaponstate)
CLIENT_STAT(StatGround, e->client->ps.groundEntityNum)
CLIENT_STAT(StatStamina, e->client->pmext.sprintTime)
CLIENT_STAT(StatKills, e->client->sess.kills)
CLIENT_STAT(StatDeaths, e->client->sess.deaths)
CLIENT_STAT(StatXp, e->client->ps.stats[STAT_XP])
CLIENT_STAT(StatBombCarrier, (e->client->ps.stats[STAT_XP] & 0x100) ? 1 : 0)
CLIENT_STAT(StatCursorHint, e->client->ps.serverCursorHint)
CLIENT_STAT(StatObjectiveContact, e->client->vkrObjectiveContact ? 1 : 0)

static kboolean StatUseIdentity(gentity_t* e, int* v)
{
    *v = VkrNavUseIdentity(e);
    return ktrue;
}

// The modelindex is read only for a nonzero use kind, which also covers null. DoorSweepStat
// compares the same field with the model in its arguments.
static kboolean StatNavModel(gentity_t* e, int* v)
{
    *v = VkrNavUseKind(e) ? e->s.modelindex : -1;
    return ktrue;
}

static kboolean StatUseKind(gentity_t* e, int* v)
{
    *v = VkrNavUseKind(e);
    return ktrue;
}

// Failure travels as -1 inside the value, not as kfalse. Stat 0 lands in the default branch of
// VkrNavDoorGroupStat, the combined state.
#define DOOR_STAT(fn, n)                                                                           \
    static kboolean fn(gentity_t* e, int* v)                                                       \
    {                                                                                              \
        *v = VkrNavDoorGroupStat(e, n);                                                            \
        return ktrue;                                                                              \
    }
DOOR_STAT(StatDoorState, 0)
DOOR_STAT(StatDoorLocked, 1)
DOOR_STAT(StatDoorTeam, 2)
DOOR_STAT(StatDoorRemaining, 3)
DOOR_STAT(StatDoorForce, 4)

static kboolean StatGametype(gentity_t* e, int* v)
{
    if (!e)
        return kfalse;
    *v = g_gametype.integer;
    return ktrue;
}

static kboolean StatBombPlanted(gentity_t* e, int* v)
{
    if (!e)
        return kfalse;
    *v = level.vkrBombPlanted ? 1 : 0;
    return ktrue;
}

static kboolean StatObjectiveOperation(gentity_t* e, int* v)
{
    *v = VkrObjectiveOperation(e);
    return ktrue;
}

static kboolean StatObjectiveOwner(gentity_t* e, int* v)
{
    if (!e || e->s.eType != ET_OID_TRIGGER)
        return kfalse;
    *v = e->spawnflags & 3;
    return ktrue;
}

// The value 4 reports a target that is absent or no longer in use; otherwise the target's entstate
// is passed on.
static kboolean StatObjectiveState(gentity_t* e, int* v)
{
    if (!e || e->s.eType != ET_OID_TRIGGER)
        return kfalse;
    *v = e->target_ent && e->target_ent->inuse ? (int)e->target_ent->entstate : 4;
    return ktrue;
}

static kboolean StatBombTeam(gentity_t* e, int* v)
{
    if (!e)
        return kfalse;
    *v = e->s.weapon == 15 ? e->s.teamNum : 0;
    return ktrue;
}

// Reads the client without a test, so callers must check ClientSlot first.
static kboolean CarriesFlagNow(const gentity_t* e)
{
    return e->client->ps.powerups[PW_REDFLAG] || e->client->ps.powerups[PW_BLUEFLAG] ? ktrue
                                                                                     : kfalse;
}

// flagParent is passed on only while a flag powerup is held, so a leftover value doesn't show.
static kboolean StatCarriedFlag(gentity_t* e, int* v)
{
    if (!ClientSlot(e))
        return kfalse;
    *v = CarriesFlagNow(e) ? e->client->flagParent : -1;
    return ktrue;
}

static kboolean StatCarriedFlagTag(gentity_t* e, int* v)
{
    if (!ClientSlot(e))
        return kfalse;
    const playerState_t& ps = e->client->ps;
    *v = ps.powerups[PW_REDFLAG] ? PW_REDFLAG : ps.powerups[PW_BLUEFLAG] ? PW_BLUEFLAG : 0;
    return ktrue;
}

static kboolean StatFlagCaptures(gentity_t* e, int* v)
{
    if (!e || !e->classname ||
        (strcmp(e->classname, "team_CTF_redflag") && strcmp(e->classname, "team_CTF_blueflag")))
        return kfalse;
    *v = e->s.density;
    return ktrue;
}

// Searched from the top for an exact match. A function listed here must accept a null entity,
// since ND_EntityStat passes ent on untested.
static const struct
{
    const char* name;
    statFunc_t func;
} entityStats[] = {
    {"vkr_free_climb_ready", StatClimbReady},
    {"vkr_free_climb_blockers", StatClimbBlockers},
    {"vkr_free_climb_pmflags", StatPmFlags},
    {"vkr_free_climb_tcflags", StatTcFlags},
    {"vkr_free_climb_wflags", StatWFlags},
    {"vkr_free_climb_wstate", StatWState},
    {"vkr_free_climb_ground", StatGround},
    {"vkr_free_climb_stamina", StatStamina},
    {"vkr_use_identity", StatUseIdentity},
    {"vkr_nav_model", StatNavModel},
    {"vkr_nav_use_kind", StatUseKind},
    {"vkr_door_state", StatDoorState},
    {"vkr_door_locked", StatDoorLocked},
    {"vkr_door_team", StatDoorTeam},
    {"vkr_door_open_remaining", StatDoorRemaining},
    {"vkr_door_force", StatDoorForce},
    {"kills", StatKills},
    {"deaths", StatDeaths},
    {"xp", StatXp},
    {"vkr_gametype", StatGametype},
    {"vkr_bomb_planted", StatBombPlanted},
    {"vkr_bomb_carrier", StatBombCarrier},
    {"vkr_cursor_hint", StatCursorHint},
    {"vkr_objective_contact", StatObjectiveContact},
    {"vkr_objective_operation", StatObjectiveOperation},
    {"vkr_objective_owner", StatObjectiveOwner},
    {"vkr_objective_state", StatObjectiveState},
    {"vkr_bomb_team", StatBombTeam},
    {"vkr_carried_flag", StatCarriedFlag},
    {"vkr_carried_flag_tag", StatCarriedFlagTag},
    {"vkr_flag_captures", StatFlagCaptures},
};

static void SetIntResult(Msg_EntityStat& stat, int value)
{
    stat.m_Result.m_DataType = obUserData::dtInt;
    stat.m_Result.udata.m_Int = value;
}

// "vkr_door_sweep:<door>:<model>:<x>,<y>,<z>:<width>:<height>", nothing after it
static int DoorSweepStat(const char* args)
{
    int number, model, used = -1;
    float x, y, z, width, height;
    // sscanf doesn't count %n, so a full parse returns 7 and stores the characters read in used.
    // That stays -1 if parsing stops early, and args[used] is the terminator only when no text
    // follows.
    if (sscanf(args, "%d:%d:%f,%f,%f:%f:%f%n", &number, &model, &x, &y, &z, &width, &height,
               &used) != 7 ||
        used < 0 || args[used])
        return 0;
    // Client slots are refused, and the number is bounded before it indexes g_entities. The model
    // must match too, so a slot now holding another model gives 0.
    if (number < MAX_CLIENTS || number >= level.num_entities || number >= MAX_GENTITIES ||
        !g_entities[number].inuse || g_entities[number].s.modelindex != model)
        return 0;
    const vec3_t feet = {x, y, z};
    return VKR_NavDoorSweepSafe(number, feet, width, height, 2.0f);
}

// "vkr_door_speed:<crouched>:<walking>", each 0 or 1
static int DoorSpeedStat(const char* args, gentity_t* ent)
{
    int crouched, walking, used = -1;
    // "0:1" asks for standing and walking, while "0:2" and "0:1x" give -1. VkrNavDoorForwardSpeed
    // catches a null entity.
    if (sscanf(args, "%d:%d%n", &crouched, &walking, &used) != 2 || used < 0 || args[used] ||
        (crouched != 0 && crouched != 1) || (walking != 0 && walking != 1))
        return -1;
    return VkrNavDoorForwardSpeed(ent, crouched, walking);
}

// "vkr_use_door:<door>:<model>" asked about the use entity; 0 for anything else
static int UseDoorStat(const char* args, gentity_t* ent)
{
    int door, model, used = -1;
    if (sscanf(args, "%d:%d%n", &door, &model, &used) != 2 || used < 0 || args[used] || !ent)
        return 0;
    return VKR_NavDoorUseMatches(ENTINDEX(ent), door, model);
}

// Fills in the result for the stat the message names. An unknown name leaves the result as it
// came.
void ND_EntityStat(Msg_EntityStat& stat, gentity_t* ent)
{
    // the name from the library may fill its field without a terminator
    char name[sizeof(stat.m_StatName) + 1];
    memcpy(name, stat.m_StatName, sizeof(stat.m_StatName));
    name[sizeof(stat.m_StatName)] = '\0';
    static const char sweep[] = "vkr_door_sweep:";
    static const char useDoor[] = "vkr_use_door:";
    static const char doorSpeed[] = "vkr_door_speed:";
    // sizeof counts the prefix's terminator, so one is taken off for the comparison and to reach
    // the first argument. Names with arguments can't match the table's exact comparison, so they
    // are handled first.
    if (!strncmp(name, doorSpeed, sizeof(doorSpeed) - 1))
    {
        SetIntResult(stat, DoorSpeedStat(name + sizeof(doorSpeed) - 1, ent));
        return;
    }
    if (!strncmp(name, sweep, sizeof(sweep) - 1))
    {
        SetIntResult(stat, DoorSweepStat(name + sizeof(sweep) - 1));
        return;
    }
    if (!strncmp(name, useDoor, sizeof(useDoor) - 1))
    {
        SetIntResult(stat, UseDoorStat(name + sizeof(useDoor) - 1, ent));
        return;
    }
    int observed = 0;
    // Observations come before the table, so VkrObservation answers a name known to both.
    if (ent && ENTINDEX(ent) < MAX_CLIENTS && ent->client &&
        VkrObservation(ENTINDEX(ent), name, &observed))
    {
        SetIntResult(stat, observed);
        return;
    }
    // For an entity of another type this name falls through to the table, which doesn't list it,
    // so no result is set.
    if (!strcmp(name, "vkr_objective_bomb") && ent && ent->s.eType == ET_OID_TRIGGER)
    {
        SetIntResult(stat, g_gametype.integer == 2 ? VkrExactObjectiveBomb(ent)
                                                   : VkrNearestPlantedBomb(ent));
        return;
    }
    for (const auto& s : entityStats)
    {
        if (strcmp(name, s.name))
            continue;
        int value = 0;
        if (s.func(ent, &value))
        {
            stat.m_Result.m_DataType = obUserData::dtInt;
            stat.m_Result.udata.m_Int = value;
        }
        return;
    }
}
