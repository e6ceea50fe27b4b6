// Activation: what pressing the activate button on something means.
#include <cstring>

#include "g_clients.h"

// A press of the activate button becomes an action on whatever lies in front of the player.
// Cmd_Activate_f first lets a seated player leave a gun; otherwise it traces ahead and hands the
// hit to Do_Activate_f, and a refusal leads to a second trace with one more mask bit.
// Cmd_Activate2_f follows the same two-trace pattern for taking a corpse's uniform. Mounting moves
// weapon time and heat from the gun into the player state and leaving moves them back, so both
// sides must be kept in step.
#define MASK_ACTIVATE       0x06000081
// The retry masks add the bit 0x40000000 to the first mask, so the second trace can stop on more
// kinds of contents than the first.
#define MASK_ACTIVATE_RETRY 0x46000081
#define MASK_UNIFORM        0x06000001
#define MASK_UNIFORM_RETRY  0x46000001

// Accepts a hit on an ordinary entity only: the entity number must be from 0 to just below
// ENTITYNUM_WORLD, which lets callers index g_entities with it. A fraction of 1 means the trace
// met nothing.
static kboolean G_UsableHit(const trace_t* tr)
{
    return (tr->fraction < 1.0f && tr->entityNum != ENTITYNUM_WORLD && tr->entityNum >= 0 &&
            tr->entityNum < ENTITYNUM_WORLD && !(tr->surfaceFlags & SURF_NOIMPACT_BIT))
               ? ktrue
               : kfalse;
}

// A line trace without a box, 96 units long, that skips the player itself. Fractions are measured
// on this length, so the door limit of 0.4 in Do_Activate_f is 38.4 units.
static void G_ActivateTrace(gentity_t* ent, const vec3_t start, const vec3_t forward, int mask,
                            trace_t* tr)
{
    vec3_t end;
    VectorMA(start, 96, forward, end);
    trap_Trace(tr, start, nullptr, nullptr, end, (int)(ent - g_entities), mask);
}

// the player takes over the gun's weapon time and heat, keeping its own time
static void G_TakeGunWeapon(gentity_t* ent, gentity_t* gun)
{
    playerState_t* ps = &ent->client->ps;
    // Must come before the gun's time overwrites the player's; both leave functions restore the
    // player's own time from this backup.
    ent->backupWeaponTime = ps->weaponTime;
    ps->weaponTime = gun->backupWeaponTime;
    ps->weapHeat[WP_DUMMY_MG42] = gun->mg42weapHeat;
}

// The caller has checked that nextTrain is set, since it becomes the tag parent that carries the
// player. The two tankLink pointers refer to each other and G_LeaveTank clears them together.
static void G_MountTank(gentity_t* ent, gentity_t* gun)
{
    G_Script_ScriptEvent(gun, "mg42", "mount");
    ent->tagParent = gun->nextTrain;
    K_strncpyz(ent->tagName, "tag_player", sizeof(ent->tagName));
    G_TakeGunWeapon(ent, gun);
    gun->tankLink = ent;
    ent->tankLink = gun;
    G_ProcessTagConnect(ent, ktrue);
}

static void G_MountEmplacedGun(gentity_t* ent, gentity_t* gun)
{
    gclient_t* client = ent->client;
    vec3_t forward;
    AngleVectors(gun->s.angles, forward, nullptr, nullptr);
    // where the player goes back to when leaving: behind the gun, at its own height
    VectorMA(gun->r.currentOrigin, -36, forward, ent->TargetAngles);
    // On the player, TargetAngles holds this position and not angles. G_LeaveEmplacedGun moves the
    // player there if the place it stands in is solid.
    ent->TargetAngles[2] = ent->r.currentOrigin[2];

    VectorClear(client->ps.velocity);
    VectorClear(ent->s.pos.trDelta);
    gun->active = ktrue;
    // With this set, the next activation leaves the gun instead of looking for something to use.
    ent->active = ktrue;
    // G_LeaveEmplacedGun finds the gun again by this owner number.
    gun->r.ownerNum = ent->s.number;
    gun->s.otherEntityNum = ent->s.number;
    VectorCopy(gun->s.angles, gun->TargetAngles);

    client->pmext.harc = gun->harc;
    client->pmext.varc = gun->varc;
    // The centre of the arc is kept in the half-open circle around zero, so a gun yaw of 270
    // becomes -90.
    for (int i = 0; i < 3; i++)
        client->pmext.centerangles[i] = AngleNormalize180(gun->s.angles[i]);

    G_TakeGunWeapon(ent, gun);
    G_UseTargets(gun, ent);
}

// Returns ktrue when the entity took the press, even if nothing changed, as with an item without a
// touch function. kfalse lets Cmd_Activate_f try its wider trace. The checks run by entity type,
// then mountable guns, then class name, which is why a null classname is refused at the start.
kboolean Do_Activate_f(gentity_t* ent, gentity_t* traceEnt, float fraction)
{
    gclient_t* client = ent->client;
    if (traceEnt->entstate == STATE_INVISIBLE || traceEnt->entstate == STATE_UNDERCONSTRUCTION ||
        !traceEnt->classname)
        return kfalse;
    // Clears what an earlier press left; the door and func_invisible_user branches set the bit
    // again while button bit 16 is held.
    traceEnt->flags &= ~64;
    kboolean spectator = client->sess.sessionTeam == TEAM_SPECTATOR ? ktrue : kfalse;
    if (traceEnt->s.eType == ET_ITEM)
    {
        if (spectator)
            return kfalse;
        if (traceEnt->touch)
        {
            if (client->pers.autoActivate == 0)
                client->pers.autoActivate = 2;
            traceEnt->active = ktrue;
            // No real contact took place, so touch receives a zeroed trace.
            trace_t tr;
            memset(&tr, 0, sizeof(tr));
            traceEnt->touch(traceEnt, ent, &tr);
        }
        return ktrue;
    }
    if (traceEnt->s.eType == ET_ALARMBOX)
    {
        if (spectator)
            return kfalse;
        // the player is the user (the switch sounds), still without an activator
        if (traceEnt->use)
            G_UseEntity(traceEnt, ent, nullptr);
        return ktrue;
    }
    if (traceEnt->s.eType == ET_MOVER && G_TankIsMountable(traceEnt, ent))
    {
        // a gun without a parent to ride on cannot be mounted
        if (traceEnt->nextTrain)
        {
            G_MountTank(ent, traceEnt);
            return ktrue;
        }
        G_Printf("Do_Activate_f: mounted gun %i has no parent\n", traceEnt->s.number);
    }
    if (G_EmplacedGunIsMountable(traceEnt, ent))
    {
        G_MountEmplacedGun(ent, traceEnt);
        return ktrue;
    }
    const char* cls = traceEnt->classname;
    // Doors need the player within 38.4 units of the hit. One with spawnflag 1 matches none of the
    // names below and ends in kfalse.
    if (fraction <= 0.4f && !(traceEnt->spawnflags & 1) &&
        (!strcmp(cls, "func_door") || !strcmp(cls, "func_door_rotating")))
    {
        if (client->pers.cmd.buttons & 16)
            traceEnt->flags |= 64;
        else if (client->pers.cmd.buttons & 32)
            traceEnt->flags |= 262144;
        G_TryDoor(traceEnt, ent, ent);
        return ktrue;
    }
    if (!strcmp(cls, "team_KORV_checkpoint"))
    {
        if (traceEnt->count != (int)client->sess.sessionTeam)
            traceEnt->health++;
        return ktrue;
    }
    if (!strcmp(cls, "func_button"))
    {
        // A button that is moving or still marked active refuses the press, which leaves the wider
        // trace free to find something behind it.
        if (traceEnt->s.pos.trType != TR_STATIONARY || traceEnt->s.apos.trType != TR_STATIONARY ||
            traceEnt->active)
            return kfalse;
        Use_BinaryMover(traceEnt, ent, ent);
        traceEnt->active = ktrue;
        return ktrue;
    }
    if (!strcmp(cls, "func_invisible_user"))
    {
        if (client->pers.cmd.buttons & 16)
            traceEnt->flags |= 64;
        G_UseEntity(traceEnt, ent, ent);
        return ktrue;
    }
    if (!strcmp(cls, "props_footlocker"))
    {
        G_UseEntity(traceEnt, ent, ent);
        return ktrue;
    }
    return kfalse;
}

// Undoes G_MountEmplacedGun for the player. Without PERS_HWEAPON_USE there is no weapon state to
// hand back, so just the active mark is dropped.
static void G_LeaveEmplacedGun(gentity_t* ent)
{
    gclient_t* client = ent->client;
    if (client->ps.persistant[PERS_HWEAPON_USE])
    {
        trace_t tr;
        // Start and end are the same point, so this asks whether the player's box is stuck where
        // it stands now.
        trap_Trace(&tr, client->ps.origin, ent->r.mins, ent->r.maxs, client->ps.origin,
                   (int)(ent - g_entities), MASK_PLAYERSOLID);
        if (tr.startsolid)
        {
            VectorCopy(ent->TargetAngles, client->ps.origin);
            VectorCopy(ent->TargetAngles, ent->r.currentOrigin);
            ent->r.contents = CONTENTS_CORPSE;
        }
        client->ps.eFlags &= ~(EFL_MG42_ACTIVE | EFL_AAGUN_ACTIVE);
        client->ps.persistant[PERS_HWEAPON_USE] = 0;
        ent->active = kfalse;
        // Client slots fill the start of g_entities, so the search for the gun begins after them.
        for (int i = MAX_CLIENTS; i < level.num_entities; i++)
        {
            gentity_t* gun = &g_entities[i];
            if (gun->inuse && gun->s.eType == ET_MG42_BARREL &&
                gun->r.ownerNum == (int)(ent - g_entities))
            {
                // Heat and time return to the gun while the player state still holds the gun's
                // values; the player's own time is restored after the loop, whether or not a gun
                // was found.
                gun->mg42weapHeat = client->ps.weapHeat[WP_DUMMY_MG42];
                gun->backupWeaponTime = client->ps.weaponTime;
                break;
            }
        }
        client->ps.weaponTime = ent->backupWeaponTime;
        return;
    }
    ent->active = kfalse;
}

// Beside the tank gun: left, right, behind, then ahead of the player along the
// gun's axes; false when every place starts in solid.
static kboolean G_PlaceBesideTank(gentity_t* ent, gentity_t* gun)
{
    static const struct
    {
        int axis;
        float distance;
    } places[] = {{1, 128}, {1, -128}, {0, -224}, {0, 224}};
    gclient_t* client = ent->client;
    vec3_t axis[3];
    AnglesToAxis(gun->s.angles, axis);
    for (const auto& place : places)
    {
        vec3_t point;
        VectorMA(client->ps.origin, place.distance, axis[place.axis], point);
        trace_t tr;
        // Tests the player's box at the candidate point against solid contents, with no entity
        // left out. The first free place in the table wins.
        trap_Trace(&tr, point, playerMins, playerMaxs, point, ENTITYNUM_NONE, CONTENTS_SOLID);
        if (tr.startsolid)
            continue;
        VectorClear(client->ps.velocity);
        TeleportPlayer(ent, point, client->ps.viewangles);
        return ktrue;
    }
    return kfalse;
}

// With position set, a player who has no free place around the tank stays mounted and nothing is
// changed. Without it, the link is dropped where the player is.
void G_LeaveTank(gentity_t* ent, kboolean position)
{
    gentity_t* gun = ent->tankLink;
    gclient_t* client = ent->client;
    if (!gun || !client)
        return;
    if (position && !G_PlaceBesideTank(ent, gun))
        return;

    // the gun keeps its heat and weapon time for whoever mounts it next
    gun->mg42weapHeat = client->ps.weapHeat[WP_DUMMY_MG42];
    // Must precede the next line, which replaces the gun's time in the player state with the
    // player's own.
    gun->backupWeaponTime = client->ps.weaponTime;
    client->ps.weaponTime = ent->backupWeaponTime;
    G_Script_ScriptEvent(gun, "mg42", "unmount");
    ent->tagParent = nullptr;
    ent->tagName[0] = 0;
    ent->s.eFlags &= ~EFL_TAG_CONNECTED;
    client->ps.eFlags &= ~EFL_TAG_CONNECTED;
    gun->s.powerups = -1;
    gun->tankLink = nullptr;
    ent->tankLink = nullptr;
}

void Cmd_Activate_f(gentity_t* ent)
{
    gclient_t* client = ent->client;
    if (!client || ent->health < 1 || ent->s.weapon == 60 || ent->s.weapon == 62)
        return;
    if (ent->active)
    {
        G_LeaveEmplacedGun(ent);
        return;
    }
    // a level that forbids leaving a tank gun lets the activation look ahead instead
    if ((client->ps.eFlags & EFL_TAG_CONNECTED) && (ent->s.eFlags & EFL_TAG_CONNECTED) &&
        !level.disableTankExit)
    {
        G_LeaveTank(ent, ktrue);
        return;
    }

    vec3_t forward, right, start;
    AngleVectors(client->ps.viewangles, forward, right, nullptr);
    VectorCopy(client->ps.origin, start);
    start[2] += client->ps.viewheight;
    // A leaning player looks from the side, so the start point moves along the right axis by the
    // lean.
    if (client->ps.leanf != 0)
        VectorMA(start, client->ps.leanf, right, start);

    trace_t tr;
    // Records whether the narrow mask gave the hit. If the wide mask already did, a refusal ends
    // the press, as the same trace would find the same entity.
    kboolean firstUsed = ktrue;
    G_ActivateTrace(ent, start, forward, MASK_ACTIVATE, &tr);
    if (!G_UsableHit(&tr))
    {
        firstUsed = kfalse;
        G_ActivateTrace(ent, start, forward, MASK_ACTIVATE_RETRY, &tr);
        if (!G_UsableHit(&tr))
            return;
    }
    if (Do_Activate_f(ent, &g_entities[tr.entityNum], tr.fraction) || !firstUsed)
        return;
    G_ActivateTrace(ent, start, forward, MASK_ACTIVATE_RETRY, &tr);
    if (G_UsableHit(&tr))
        Do_Activate_f(ent, &g_entities[tr.entityNum], tr.fraction);
}

// Adds one step of progress on taking a uniform, or completes it. G_RunClient gets here in each
// frame while the button is held, and progress is kept on the corpse in watertype: from 0, 50
// calls reach 250 and the next one takes the uniform.
kboolean Do_Activate2_f(gentity_t* ent, gentity_t* traceEnt)
{
    gclient_t* client = ent->client;
    if (client->sess.playerType != 4 || ent->health <= 0 || client->ps.powerups[PW_OPS_DISGUISED] ||
        client->ps.powerups[PW_REDFLAG] || client->ps.powerups[PW_BLUEFLAG])
        return kfalse;
    // A taken corpse has 4 added to its modelindex below, so index 2 becomes 6 and this test
    // refuses it from then on.
    if (traceEnt->s.eType != ET_CORPSE || traceEnt->s.modelindex > 3 ||
        traceEnt->s.modelindex == (int)client->sess.sessionTeam)
        return kfalse;
    if (traceEnt->watertype < 250)
    {
        traceEnt->watertype += 5;
        return ktrue;
    }
    // Time in milliseconds, counted from the corpse's timestamp and not from now, until its next
    // think.
    int keep = 10000;
    if (g_gametype.integer == GT_SINGLE_PLAYER)
        keep = traceEnt->s.modelindex == TEAM_AXIS ? 20000 : 30000;
    traceEnt->nextthink = traceEnt->timestamp + keep;
    client->ps.powerups[PW_OPS_DISGUISED] = 1;
    // On a corpse, onFireEnd carries three class bits. A value of 5 stores 1, 0 and 4 in the three
    // powerups.
    client->ps.powerups[PW_OPS_CLASS_1] = traceEnt->s.onFireEnd & 1;
    client->ps.powerups[PW_OPS_CLASS_2] = traceEnt->s.onFireEnd & 2;
    client->ps.powerups[PW_OPS_CLASS_3] = traceEnt->s.onFireEnd & 4;
    traceEnt->activator = ent;
    traceEnt->s.time2 = 1;
    traceEnt->s.modelindex += 4;
    G_AddEvent(ent, EV_DISGUISE_SOUND, 0);
    G_AddSkillPoints(ent, SK_MILITARY_INTELLIGENCE_AND_SCOPED_WEAPONS, 5.f);
    G_DebugAddSkillPoints(ent, SK_MILITARY_INTELLIGENCE_AND_SCOPED_WEAPONS, 5.f,
                          "stealing uniform");
    // The corpse's client slot may be empty by now; the disguise then has no name and rank 0.
    int owner = traceEnt->s.clientNum;
    if (owner >= 0 && owner < MAX_CLIENTS && g_entities[owner].client)
    {
        K_strncpyz(client->disguiseNetname, g_entities[owner].client->pers.netname,
                   sizeof(client->disguiseNetname));
        client->disguiseRank = g_entities[owner].client->sess.rank;
    }
    else
    {
        client->disguiseNetname[0] = 0;
        client->disguiseRank = 0;
    }
    // Called after the disguise name and rank are in place, so the refresh works with the new
    // values.
    ClientUserinfoChanged((int)(ent - g_entities));
    return ktrue;
}

void Cmd_Activate2_f(gentity_t* ent)
{
    gclient_t* client = ent->client;
    if (!client || client->sess.playerType != 4)
        return;
    vec3_t forward, right, up, start;
    AngleVectors(client->ps.viewangles, forward, right, up);
    CalcMuzzlePointForActivate(ent, forward, right, up, start);
    trace_t tr;
    kboolean firstUsed = ktrue;
    G_ActivateTrace(ent, start, forward, MASK_UNIFORM, &tr);
    if (!G_UsableHit(&tr))
    {
        firstUsed = kfalse;
        G_ActivateTrace(ent, start, forward, MASK_UNIFORM_RETRY, &tr);
        if (!G_UsableHit(&tr))
            return;
    }
    if (Do_Activate2_f(ent, &g_entities[tr.entityNum]) || !firstUsed)
        return;
    G_ActivateTrace(ent, start, forward, MASK_UNIFORM_RETRY, &tr);
    if (G_UsableHit(&tr))
        Do_Activate2_f(ent, &g_entities[tr.entityNum]);
}
