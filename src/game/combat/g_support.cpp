// Support tools: thrown health and ammunition packs, the syringe that revives
// a fallen team mate, the revival itself, tripmine placement, and the muzzle
// point and trace the tools share.
#include "g_projectiles.h"

#include <cstring>

#include "bg_animation.h"
#include "bg_items.h"
#include "bg_weapon_anims.h"
#include "g_cmds.h"
#include "g_trigger.h"
#include "g_items.h"

// Starts at the eye, follows the lean, then goes 8 down, 4 along the view and 8 along the view's
// up vector. With a level view the two eights cancel and the point lies 4 units in front of the
// eye; looking up or down, they no longer do.
void CalcMuzzlePointForActivate(gentity_t* ent, vec_t* fwd, vec_t* rgt, vec_t* upv,
                                vec_t* muzzlePoint)
{
    (void)rgt;
    VectorCopy(ent->r.currentOrigin, muzzlePoint);
    muzzlePoint[2] += ent->client ? ent->client->ps.viewheight : 0;
    AddLean(ent, muzzlePoint);
    muzzlePoint[2] -= 8;
    VectorMA(muzzlePoint, 4, fwd, muzzlePoint);
    VectorMA(muzzlePoint, 8, upv, muzzlePoint);
}

void trap_EngineerTrace(trace_t* results, const vec3_t start, const vec3_t mins, const vec3_t maxs,
                        const vec3_t end, int passEntityNum, int contentmask)
{
    // The ignore state holds until it is reset, so the reset must follow the trace directly or
    // later traces would miss players too.
    G_TempTraceIgnorePlayersAndBodies();
    trap_Trace(results, start, mins, maxs, end, passEntityNum, contentmask);
    G_ResetTempTraceIgnoreEnts();
}

// ---- packs ----

static int G_TeamSlot(gentity_t* ent)
{
    // Teams 1 and 2 become slots 0 and 1. Any other team falls back to slot 0, which keeps the
    // charge time lookups within two entries.
    const int team = ent->client->sess.sessionTeam - 1;
    return (team < 0 || team > 1) ? 0 : team;
}

// a full bar is the most that is stored; each pack takes its share of the charge
static void G_SpendPackCharge(gentity_t* ent, int charge, kboolean skilled)
{
    playerState_t* ps = &ent->client->ps;
    // The cap has to come first: the cost is added to classWeaponTime, and a time left far in the
    // past would pay for extra packs.
    G_CapClassWeaponCharge(ps, charge);
    const double share = skilled ? 0.15 : 0.25;
    // Spending moves the time forward. With a charge of 40000 the pack costs 10000, or 6000 for a
    // skilled player.
    ps->classWeaponTime = G_TruncInt(E((double)ps->classWeaponTime + (double)charge * share));
}

// Throws an item ahead of the player and returns it, or null if there is no item or the launch
// fails. The start point comes from the shared muzzleEffect and forward, which are not set here,
// so they must already belong to this player.
static gentity_t* G_ThrowPack(gentity_t* ent, const gitem_t* item)
{
    vec3_t angles, dir, velocity;
    VectorCopy(ent->client->ps.viewangles, angles);
    if (angles[PITCH] < -30)
        angles[PITCH] = -30;
    else if (angles[PITCH] > 30)
        angles[PITCH] = 30;
    AngleVectors(angles, dir, nullptr, nullptr);
    VectorScale(dir, 75, velocity);
    const double crandom = ((double)(rand() & 0x7fff) / 32767.0 - 0.5) * 2.0;
    // Adds 25 to 75 units of upward speed at random. At the steepest allowed upward view, 30
    // degrees, the view gives 37.5 more, so the pack rises at 62.5 to 112.5.
    velocity[2] = (float)((double)velocity[2] + 50.0 + 25.0 * crandom);

    const vec3_t mins = {-18, -18, 0}, maxs = {18, 18, 36};
    vec3_t end, launch;
    VectorMA(muzzleEffect, 48, forward, end);
    trace_t tr;
    trap_EngineerTrace(&tr, ent->client->ps.origin, mins, maxs, end, ent->s.number,
                       MISSILE_CLIPMASK);
    // The pack's box already overlaps something at the player's own origin, so the trace is
    // repeated from 24 units behind him to the same end point.
    if (tr.startsolid)
    {
        vec3_t back, start;
        VectorCopy(forward, back);
        VectorNormalize(back);
        VectorMA(ent->r.currentOrigin, -24, back, start);
        trap_EngineerTrace(&tr, start, mins, maxs, end, ent->s.number, MISSILE_CLIPMASK);
        VectorCopy(tr.endpos, launch);
    }
    else if (tr.fraction < 1.0f)
    {
        VectorCopy(tr.endpos, launch);
        // Rounding goes toward the player, because rounding away from him could put the pack into
        // the surface the trace just hit.
        SnapVectorTowards(launch, ent->client->ps.origin);
    }
    else
    {
        VectorCopy(end, launch);
    }
    if (!item)
        return nullptr;
    gentity_t* pack = LaunchItem(item, launch, velocity, ent->s.number);
    if (!pack)
        return nullptr;
    // Set after LaunchItem, so these values stand over whatever the launch put there.
    pack->parent = ent;
    pack->think = MagicSink;
    pack->nextthink = level.time + 30000;
    return pack;
}

void Weapon_Medic(gentity_t* ent)
{
    G_SpendPackCharge(ent, level.medicChargeTime[G_TeamSlot(ent)],
                      ent->client->sess.skill[SK_FIRST_AID] >= 2 ? ktrue : kfalse);
    G_ThrowPack(ent, BG_FindItemForClassName("item_health"));
}

void Weapon_MagicAmmo(gentity_t* ent)
{
    // One skill check decides three things: the smaller charge share, the bigger pack and a count
    // of 2 instead of 1.
    const kboolean signals = ent->client->sess.skill[SK_SIGNALS] >= 1 ? ktrue : kfalse;
    G_SpendPackCharge(ent, level.lieutenantChargeTime[G_TeamSlot(ent)], signals);
    gentity_t* pack = G_ThrowPack(ent, BG_FindItem(signals ? "Mega Ammo Pack" : "Ammo Pack"));
    if (pack)
        pack->count = pack->s.density = signals ? 2 : 1;
}

void MagicSink(gentity_t* self)
{
    // With no clipmask and no contents the pack no longer collides and can sink through the floor.
    self->clipmask = 0;
    self->r.contents = 0;
    self->s.pos.trType = TR_LINEAR;
    // Base and time must both be renewed, or the linear path would start from the old throw and
    // the pack would jump. At 5 units a second it sinks 20 units in the 4 seconds before it is
    // freed.
    VectorCopy(self->r.currentOrigin, self->s.pos.trBase);
    self->s.pos.trTime = level.time;
    VectorSet(self->s.pos.trDelta, 0, 0, -5);
    self->think = G_FreeEntity;
    self->nextthink = level.time + 4000;
}

// ---- revival ----

// a name for a centre print: no quotes or control characters to break the command
static void G_PrintableName(const char* in, char* out, int size)
{
    int n = 0;
    // Stops one short of size to leave room for the closing zero, so size must be at least 1. The
    // cast keeps bytes above 127, which a signed char would make negative and drop.
    for (; *in && n < size - 1; in++)
        if ((unsigned char)*in >= 32 && *in != '"' && *in != 127)
            out[n++] = *in;
    out[n] = 0;
}

// The spawn's settling think drops the player from 9 units up for as long as his last command
// leads the level's time, and the revive then puts him back where he lay: that drop is undone
// with what it left, its speed and its events (a landing's footstep in some phases only).
static void G_UndoSettlingDrop(gentity_t* ent, const playerState_t* before,
                               const entityState_t* beforeState)
{
    playerState_t* ps = &ent->client->ps;
    G_KeepEventRing(ent, before);
    // The speed is cleared rather than restored, so a revived player starts at rest.
    VectorClear(ps->velocity);
    ent->s.event = beforeState->event;
    ent->s.eventParm = beforeState->eventParm;
    ent->s.eventSequence = beforeState->eventSequence;
    memcpy(ent->s.events, beforeState->events, sizeof(ent->s.events));
    memcpy(ent->s.eventParms, beforeState->eventParms, sizeof(ent->s.eventParms));
}

kboolean ReviveEntity(gentity_t* ent, gentity_t* traceEnt)
{
    gclient_t* client = traceEnt->client;
    playerState_t* ps = &client->ps;
    // ClientSpawn sets the player up afresh, so everything he should keep is copied out before it
    // and written back after it. A new field that must survive a revival needs both halves.
    int ammo[MAX_WEAPONS], ammoclip[MAX_WEAPONS], weapons[MAX_WEAPONS / (sizeof(int) * 8)];
    memcpy(ammo, ps->ammo, sizeof(ammo));
    memcpy(ammoclip, ps->ammoclip, sizeof(ammoclip));
    memcpy(weapons, ps->weapons, sizeof(weapons));
    const int keptFlag = ps->eFlags & 0x1000;
    const int weapon = ps->weapon;
    const int weaponstate = ps->weaponstate;
    const int classWeaponTime = ps->classWeaponTime;
    const int maxHealth = ps->stats[STAT_MAX_HEALTH];
    vec3_t origin;
    VectorCopy(ps->origin, origin);
    // Whole copies taken before the spawn, because G_UndoSettlingDrop needs the event state from
    // before it.
    const playerState_t before = *ps;
    const entityState_t beforeState = traceEnt->s;

    ClientSpawn(traceEnt, ktrue, kfalse);
    G_UndoSettlingDrop(traceEnt, &before, &beforeState);

    ps->stats[STAT_PLAYER_CLASS] = client->sess.playerType;
    memcpy(ps->ammo, ammo, sizeof(ammo));
    memcpy(ps->ammoclip, ammoclip, sizeof(ammoclip));
    memcpy(ps->weapons, weapons, sizeof(weapons));
    if (keptFlag)
        ps->eFlags |= 0x1000;
    ps->weapon = weapon;
    ps->weaponstate = weaponstate;
    // Flips bit 0x200 against its current value, so that clients take the idle animation as a new
    // one even when its number is unchanged.
    ps->weapAnim = ((ps->weapAnim & 0x200) ^ 0x200) | PM_IdleAnimForWeapon(weapon);
    ps->classWeaponTime = classWeaponTime;

    // Whole-number division: a maximum of 125 gives 62 when the reviver's first aid skill is below
    // 3.
    const int health =
        (ent->client && ent->client->sess.skill[SK_FIRST_AID] >= 3) ? maxHealth : maxHealth / 2;
    G_SetPlayerHealth(traceEnt, health);
    // The place is kept in three copies, which must agree or the player would be shown and moved
    // from different points.
    VectorCopy(origin, traceEnt->s.origin);
    VectorCopy(origin, traceEnt->r.currentOrigin);
    VectorCopy(origin, ps->origin);
    trace_t tr;
    // A trace from the origin to itself asks only whether the player's box fits where he lay.
    trap_Trace(&tr, origin, traceEnt->r.mins, traceEnt->r.maxs, origin, traceEnt->s.number,
               0x2010001);
    if (tr.allsolid)
        ps->pm_flags |= 0x01;
    traceEnt->r.contents = CONTENTS_CORPSE;

    if (ent->client)
    {
        const char* rank = ent->client->sess.sessionTeam == TEAM_ALLIES
                               ? rankNames_Allies[ent->client->sess.rank % NUM_RANKS]
                               : rankNames_Axis[ent->client->sess.rank % NUM_RANKS];
        // As large as the source name, so filtering never cuts it short.
        char name[sizeof(ent->client->pers.netname)];
        G_PrintableName(ent->client->pers.netname, name, sizeof(name));
        trap_SendServerCommand(
            traceEnt->s.number,
            va("cp \"You have been revived by [lof]%s[lon] [lof]%s!\n\"", rank, name));
    }
    traceEnt->props_frame_state = ent->s.number;

    G_AddEvent(traceEnt, EV_GENERAL_SOUND, G_SoundIndex("sound/misc/vo_revive.wav"));
    animModelInfo_t* model =
        client->pers.character ? client->pers.character->animModelInfo : nullptr;
    // Below 1 the revive animation plays and pm_time is set to 2100 ms. Otherwise a jump animation
    // plays and no timer is set. Without a model the animation is skipped, but the timer still
    // applies.
    if (g_fastres.integer < 1)
    {
        if (model)
            BG_AnimScriptEvent(ps, model, ANIM_ET_REVIVE, kfalse, ktrue);
        ps->pm_flags |= 0x8000;
        ps->pm_time = 2100;
    }
    else if (model)
    {
        BG_AnimScriptEvent(ps, model, ANIM_ET_JUMP, kfalse, kfalse);
    }
    // Called last, so the script sees the restored weapons, health and position.
    VKR_LuaSpawn(traceEnt->s.number, ktrue, kfalse);
    return ktrue;
}

void G_RevivePlayer(gentity_t* ent, gentity_t* reviver)
{
    if (ent && ent->client && reviver)
        ReviveEntity(reviver, ent);
}

// Overwrites the shared muzzleTrace with the user's own trace start before looking for a patient
// 48 units ahead.
void Weapon_Syringe(gentity_t* ent)
{
    vec3_t fwd, rgt, upv, end;
    AngleVectors(ent->client->ps.viewangles, fwd, rgt, upv);
    CalcMuzzlePointForActivate(ent, fwd, rgt, upv, muzzleTrace);
    VectorMA(muzzleTrace, 48, fwd, end);
    trace_t tr;
    trap_Trace(&tr, muzzleTrace, nullptr, nullptr, end, ent->s.number, MISSILE_CLIPMASK);
    // When the start lies inside something, often a body at the user's feet, a shorter trace of 8
    // units is tried.
    if (tr.startsolid)
    {
        VectorMA(muzzleTrace, 8, fwd, end);
        trap_Trace(&tr, muzzleTrace, nullptr, nullptr, end, ent->s.number, MISSILE_CLIPMASK);
    }

    // Client entities take up the first MAX_CLIENTS slots, so a higher number is the world or an
    // object.
    gentity_t* target =
        tr.fraction < 1.0f && tr.entityNum < MAX_CLIENTS ? &g_entities[tr.entityNum] : nullptr;
    if (!target || !target->client || target->client->ps.pm_type != PM_DEAD ||
        target->client->sess.sessionTeam != ent->client->sess.sessionTeam)
    {
        ent->client->ps.ammoclip[VKR_BG_FindClipForWeapon(WP_MEDIC_SYRINGE)]++;
        return;
    }
    // Read before the revival, since the respawn may reset it. When it is set, the revival earns
    // neither score nor skill points, though the hit and the log line still count.
    const kboolean teamKilled = target->isProp;
    ReviveEntity(ent, target);
    if (g_gamestate.integer == GS_PLAYING)
        ent->client->sess.aWeaponStats[WS_SYRINGE].hits++;
    G_LogPrintf("Medic_Revive: %d %d\n", ent->s.number, target->s.number);
    if (!teamKilled)
    {
        AddScore(ent, 2);
        G_AddSkillPoints(ent, SK_FIRST_AID, 4.0f);
        G_DebugAddSkillPoints(ent, SK_FIRST_AID, 4.0f, "reviving a player");
    }
    if (g_gametype.integer == GT_KORV_LMS)
        CalculateRanks();
}

// ---- tripmine ----

void G_PlaceTripmine(gentity_t* ent)
{
    vec3_t eye, dir, end;
    VectorCopy(ent->client->ps.origin, eye);
    eye[2] += ent->client->ps.viewheight;
    AngleVectors(ent->client->ps.viewangles, dir, nullptr, nullptr);
    VectorMA(eye, 64, dir, end);
    trace_t tr;
    // Looks for a surface up to 64 units from the eye, along the view.
    trap_Trace(&tr, eye, nullptr, nullptr, end, ent->s.number, MISSILE_CLIPMASK);

    gentity_t* mine = G_Spawn();
    mine->classname = (char*)"tripmine";
    mine->r.svFlags = SVF_BROADCAST;
    mine->s.weapon = PW_TRIPMINE;
    mine->s.eType = ET_BOMB;
    mine->splashDamage = 300;
    mine->splashRadius = 300;
    mine->methodOfDeath = mine->splashMethodOfDeath = MOD_TRIPMINE;
    mine->parent = ent;
    VectorSet(mine->r.mins, -12, -12, 0);
    VectorSet(mine->r.maxs, 12, 12, 20);
    mine->r.contents = CONTENTS_CORPSE;
    mine->think = G_TripMinePrime;
    mine->nextthink = level.time + 2000;
    vec3_t origin;
    // One unit off the surface along its normal, so the mine doesn't start inside the wall. The
    // normal is also kept in origin2, as the mine's angles are zero and don't tell which way it
    // faces.
    VectorAdd(tr.endpos, tr.plane.normal, origin);
    G_SetOrigin(mine, origin);
    G_SetAngle(mine, vec3_origin);
    VectorCopy(tr.plane.normal, mine->s.origin2);
    // Linking comes last because it works out the world bounds from the origin and box set above.
    trap_LinkEntity(mine);
}
