// The level frame: clocks, cvar changes, the official package check, every
// entity's run and think, client end of frame, objectives and match rules.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "g_local.h"
#include "g_official.h"

// Advances the server by one frame: the clocks move first, then cvar changes are taken in,
// entities run, clients finish their frame, and the objectives and match rules judge the result.
// G_RunEntity sorts entities by state and type and hands them to missile, item, mover, client or
// think code. Its runthisframe mark lets an attached entity run its parent early without the
// parent running twice. In a pause level.time goes on while level.timeCurrent stands still, so
// times measured against level.time have to be shifted along.
#define SVF_BOT_CLIENT 0x8

static const vec3_t tagConnectedClientOffset = {3.296875f, -2.53125f, 30.953125f};

// Reads the 32 values of the official pak list; false when the file is
// missing or shorter than its fixed layout.
static kboolean G_ReadOfficialValues(double values[OFFICIAL_LINES])
{
    fileHandle_t f = 0;
    int len = trap_FS_FOpenFile(OFFICIAL_FILE, &f, FS_READ);
    if (!f)
        return kfalse;
    // Each value takes a fixed number of characters plus one byte for the line end. Checking the
    // full length first means the reads below cannot run past the end of the file.
    if (len < OFFICIAL_LINES * (OFFICIAL_FIELD_WIDTH + 1))
    {
        trap_FS_FCloseFile(f);
        return kfalse;
    }
    for (int i = 0; i < OFFICIAL_LINES; i++)
    {
        // The extra byte stays zero and ends the string, as the read fills only the field width.
        char field[OFFICIAL_FIELD_WIDTH + 1] = {0};
        char lineEnd;
        trap_FS_Read(field, OFFICIAL_FIELD_WIDTH, f);
        trap_FS_Read(&lineEnd, 1, f);
        values[i] = K_atof(field);
    }
    trap_FS_FCloseFile(f);
    return ktrue;
}

static void G_CheckOfficialPaks(void)
{
    if (sv_official.integer != 1 || level.vkrOfficialChecked)
        return;

    if (trap_Cvar_VariableIntegerValue("sv_pure") == 0)
    {
        G_Printf("Unpure server detected, setting sv_offical to zero.\n");
        trap_Cvar_Set("sv_official", "0");
    }

    char pakNames[MAX_STRING_CHARS];
    trap_Cvar_VariableStringBuffer("sv_pakNames", pakNames, sizeof(pakNames));
    // The pak list may still be empty in early frames. Returning before vkrOfficialChecked is set
    // makes the next frame try again.
    if (!pakNames[0])
        return;
    char paks[MAX_STRING_CHARS];
    trap_Cvar_VariableStringBuffer("sv_paks", paks, sizeof(paks));
    level.vkrOfficialChecked = ktrue;

    double values[OFFICIAL_LINES];
    if (!G_ReadOfficialValues(values))
    {
        G_Printf("^1WARNING: Server failed to load %s\n", OFFICIAL_FILE);
        G_Error("Official file not found or corrupted, can not run official server.\n");
    }
    G_UnmaskOfficialValues(values);

    char expected[MAX_STRING_CHARS];
    G_OfficialPakText(values, expected, sizeof(expected));

    if (K_stricmp(expected, paks))
    {
        G_Printf("Referenced paks: %s\n", pakNames);
        G_Error("Invalid or modified paks referenced, can not run official server.\n");
    }
}

// With two bomb carriers the one who took it last loses it.
static void G_RemoveExtraBombCarrier(void)
{
    if (!level.vkrDemolitionTeam || level.vkrBombCarrierCount < 2)
        return;

    gentity_t* latest = nullptr;
    for (int i = 0; i < level.maxclients; i++)
    {
        gentity_t* ent = &g_entities[i];
        // An order number of 0 or less means the client holds no bomb. Higher numbers were handed
        // out later.
        if (!ent->client || ent->client->vkrBombPossessionOrder <= 0)
            continue;
        if (!latest || ent->client->vkrBombPossessionOrder > latest->client->vkrBombPossessionOrder)
            latest = ent;
    }
    if (!latest)
        return;

    // One carrier is removed in each call, so with three of them the second extra one goes in the
    // next frame.
    level.vkrBombCarrierCount--;
    latest->client->ps.stats[STAT_XP] &= ~0x100;
    latest->client->vkrBombPossessionOrder = 0;
    G_Printf("ZENRA DEBUG: removed additional bombcarrier\n");
}

static void G_UpdateSpawnPhase(void)
{
    if (!g_redlimbotime.integer)
        return;
    if (g_gametype.integer != GT_KORV && g_gametype.integer != GT_VKR_BODYCOUNT)
        return;
    if (G_WrapTimeSince(level.timeCurrent, level.startTime) <= level.vkrSpawnPhaseTime + 5000)
        return;
    // The phase clock moves by one limbo time, not to the current time, so a late frame does not
    // shift the rhythm. With the clock at 30000 the next change comes once 35000 ms have passed.
    level.vkrSpawnPhaseTime += g_redlimbotime.integer;
    double r = (double)(rand() & 0x7fff) / (double)0x7fff;
    // r can be exactly 1, and a factor of 3 would then give phase 4. With 2.98 the product is cut
    // to 0, 1 or 2, so the phase is 1 to 3.
    level.vkrSpawnPhase = 1 + (int)(r * 2.98);
}

void G_RunFrame(int levelTime)
{
    level.vkrFrameStartTime = trap_Milliseconds();
    // A queued map restart ends this level, so its remaining frames do nothing.
    if (level.restarted)
        return;

    if (level.match_pause)
    {
        // The delta grows while the match clock stays put. With timeCurrent at 60000 and levelTime
        // at 65000 it is 5000, and after the pause timeCurrent continues from 60000 because that
        // delta is taken off.
        level.timeDelta = G_WrapTimeSince(levelTime, level.timeCurrent);
        // Clients get a start time moved on by the same delta, so the elapsed time they work out
        // stands still too. Sending it only at multiples of 500 ms limits the traffic.
        if ((level.time % 500) == 0)
            trap_SetConfigstring(CS_LEVEL_START_TIME,
                                 va("%i", G_WrapTime(level.startTime, level.timeDelta)));
    }
    else
    {
        level.timeCurrent = G_WrapTimeSince(levelTime, level.timeDelta);
    }

    level.frameTime = trap_Milliseconds();
    level.framenum++;
    level.previousTime = level.time;
    level.time = levelTime;
    int msec = G_WrapTimeSince(level.time, level.previousTime);

    level.axisBombCounter -= msec;
    level.alliedBombCounter -= msec;
    if (level.axisBombCounter < 0)
        level.axisBombCounter = 0;
    if (level.alliedBombCounter < 0)
        level.alliedBombCounter = 0;

    G_UpdateCvars();
    G_CheckOfficialPaks();

    if (bot_enable.integer && level.framenum >= 5)
    {
        VKR_UpdateBotInfo();
        VKR_UpdateNodes();
    }

    // All marks are cleared before anything runs. An entity can run a parent with a higher index,
    // and clearing inside the run loop would let that parent run a second time.
    for (int i = 0; i < level.num_entities; i++)
        g_entities[i].runthisframe = kfalse;
    for (int i = 0; i < level.num_entities; i++)
        G_RunEntity(&g_entities[i], msec);

    // Runs after all entities have moved, so the clients' end of frame works with this frame's
    // final positions.
    for (int i = 0; i < level.numConnectedClients && i < MAX_CLIENTS; i++)
    {
        int clientNum = level.sortedClients[i];
        if (clientNum >= 0 && clientNum < MAX_CLIENTS)
            ClientEndFrame(&g_entities[clientNum]);
    }

    G_VKRAssignObjective(0);
    G_RemoveExtraBombCarrier();
    G_VKRAssignObjective(1);
    G_VKRHitDebugFrame();
    G_UpdateSpawnPhase();

    CheckKorvMP();
    CheckExitRules();
    CheckTeamStatus();
    CheckVote();
    CheckCvars();
    G_UpdateTeamMapData();

    if (level.gameManager)
    {
        // Publishes how many landmines each team may still place, out of 10, in the manager's
        // entity state.
        level.gameManager->s.otherEntityNum = 10 - G_CountTeamLandmines(TEAM_AXIS);
        level.gameManager->s.otherEntityNum2 = 10 - G_CountTeamLandmines(TEAM_ALLIES);
    }
}

static kboolean G_IsProjectileType(int eType)
{
    switch (eType)
    {
    case ET_MISSILE:
    case ET_FLAMEBARREL:
    case ET_FP_PARTS:
    case ET_FIRE_COLUMN:
    case ET_FIRE_COLUMN_SMOKE:
    case ET_RAMJET:
    case ET_EXPLO_PART:
        return ktrue;
    default:
        return kfalse;
    }
}

// Gives units per second: 2 units in 50 ms make 40. The product is formed in the wider type and
// rounded to float once at the end. msec must not be 0.
float G_InstantVelocityAxisExtended(float current, float old, int msec)
{
    kext_t moved = (kext_t)current - (kext_t)old;
    return (float)(moved * (kext_t)1000 / (kext_t)msec);
}

// An axis that did not move (the same bits, finite) gives +0 the extended way too: x - x is
// +0 for every finite x, and +0 times 1000 over a positive msec stays +0. Most entities
// stand still.
float G_InstantVelocityAxis(float current, float old, int msec)
{
    // The bits are compared because == treats -0 and +0 as equal, although -0 minus +0 is -0 and
    // not +0. Infinities are kept out because their difference is NaN.
    if (memcmp(&current, &old, sizeof(float)) == 0 && std::isfinite(current) && msec > 0)
        return 0.0f;
    return G_InstantVelocityAxisExtended(current, old, msec);
}

// The velocity an entity moved with this frame. Two frames at one level time
// measure nothing: the last measured velocity stays.
static void G_MeasureInstantVelocity(gentity_t* ent, int msec)
{
    if (msec <= 0)
        return;
    for (int i = 0; i < 3; i++)
        ent->instantVelocity[i] =
            G_InstantVelocityAxis(ent->r.currentOrigin[i], ent->oldOrigin[i], msec);
}

static void G_RunTagChild(gentity_t* ent, int msec)
{
    G_RunEntity(ent->tagParent, msec);
    // The parent is tested again because running it may have detached this entity. Clients stop
    // here and keep their own view angles.
    if (!ent->tagParent || !G_PositionEntityOnTag(ent, ent->tagParent, ent->tagName) || ent->client)
        return;

    BG_EvaluateTrajectory(&ent->s.apos, level.time, ent->r.currentAngles, ktrue,
                          ent->s.effect2Time);
    // With density at zero the angles are relative to the parent and turn with it; otherwise they
    // stand as evaluated.
    if (!ent->s.density)
        VectorAdd(ent->r.currentAngles, ent->tagParent->r.currentAngles, ent->r.currentAngles);
}

// The order of the tests matters: an item or physics object is run as an item even if a later test
// would fit it as well. The velocity is measured last, from where the chosen function left the
// entity.
static void G_RunByType(gentity_t* ent, int msec)
{
    int number = ent->s.number;

    if (ent->s.eType == ET_ITEM)
    {
        G_RunItem(ent);
    }
    else if (ent->s.eType == ET_FLAMETHROWER_CHUNK)
    {
        G_RunFlamechunk(ent);
    }
    else if (ent->physicsObject)
    {
        G_RunItem(ent);
    }
    else if (ent->s.eType == ET_PROP || ent->s.eType == ET_MOVER)
    {
        G_RunMover(ent);
    }
    else if (number >= MAX_CLIENTS)
    {
        if (ent->s.eType == ET_PORTAL && G_smvRunCamera(ent))
            return;
        if ((ent->s.eType == ET_HEALER || ent->s.eType == ET_SUPPLIER) && ent->target_ent)
        {
            ent->target_ent->s.onFireStart = ent->health;
            ent->target_ent->s.onFireEnd = ent->count;
        }
        G_RunThink(ent);
    }
    else if (!(ent->r.svFlags & SVF_BOT_CLIENT) || Bot_Interface_IsVexabot(number))
    {
        G_RunClient(ent);
    }
    else
    {
        VKR_Botthink(ent);
    }
    G_MeasureInstantVelocity(ent, msec);
}

// Runs one entity at most once a frame. Attachments are followed first, then expired events are
// cleared, and hidden or waiting entities drop out before the type decides who moves it.
void G_RunEntity(gentity_t* ent, int msec)
{
    if (ent->runthisframe)
        return;
    // Set before the parent is run, so entities attached to each other in a circle do not recurse
    // without end.
    ent->runthisframe = ktrue;
    if (!ent->inuse)
        return;

    if (ent->tagParent)
        G_RunTagChild(ent, msec);
    else if (ent->s.eFlags & EFL_PATH_LINKED)
        G_TagLinkEntity(ent, msec);

    // Taken after the tag movement above, so the measured velocity covers only what the entity's
    // own run function does.
    VectorCopy(ent->r.currentOrigin, ent->oldOrigin);

    if (ent->s.number > level.maxclients)
    {
        if (ent->flags & FL_NODRAW)
            ent->s.eFlags |= EFL_NODRAW;
        else
            ent->s.eFlags &= ~EFL_NODRAW;
    }

    // An event stays visible for 300 ms and is then cleared. Temporary entities are freed at that
    // moment, and others may ask to be unlinked once.
    if (G_WrapTimeSince(level.time, ent->eventTime) > 300)
    {
        ent->s.event = 0;
        if (ent->client)
            ent->client->ps.externalEvent = 0;
        if (ent->freeAfterEvent)
        {
            G_FreeEntity(ent);
            return;
        }
        if (ent->unlinkAfterEvent)
        {
            ent->unlinkAfterEvent = kfalse;
            trap_UnlinkEntity(ent);
        }
    }
    if (ent->freeAfterEvent)
        return;

    if ((ent->entstate == STATE_INVISIBLE || ent->entstate == STATE_UNDERCONSTRUCTION) &&
        ent->s.eType != ET_CONSTRUCTIBLE)
    {
        // Hidden entities do not move or think, but their scripts go on, so a script can still
        // bring them back.
        if (ent->s.number >= MAX_CLIENTS)
            G_Script_ScriptRun(ent);
        return;
    }

    if (!ent->r.linked && ent->neverFree)
        return;

    if (G_IsProjectileType(ent->s.eType))
    {
        if (!level.match_pause)
        {
            G_RunMissile(ent);
        }
        else
        {
            // Moving the start time by the frame length keeps the missile where it is: one
            // launched 400 ms ago remains at 400 ms of its path. The think call still runs, for
            // its script and its shifted think time.
            int shift = G_WrapTimeSince(level.time, level.previousTime);
            ent->s.pos.trTime = G_WrapTime(ent->s.pos.trTime, shift);
            if (ent->methodOfDeath == MOD_DYNAMITE)
                ent->s.effect1Time = G_WrapTime(ent->s.effect1Time, shift);
            G_RunThink(ent);
        }
        return;
    }

    G_RunByType(ent, msec);
}

void G_RunThink(gentity_t* ent)
{
    // a pause moves pending thinks on, wrapping as the host clock does: a think time of never
    // (the largest time) wraps to one at or below zero, which never thinks either
    if (level.match_pause && ent->s.number >= g_maxclients.integer && ent->nextthink > level.time &&
        !(ent->classname && strstr(ent->classname, "DPRINTF_")))
        ent->nextthink =
            G_WrapTime(ent->nextthink, G_WrapTimeSince(level.time, level.previousTime));

    if (ent->s.number >= MAX_CLIENTS)
        G_Script_ScriptRun(ent);

    int thinktime = ent->nextthink;
    if (thinktime <= 0 || thinktime > level.time)
        return;

    // Cleared before the call, so the think function can set the time of its next run and not have
    // it overwritten.
    ent->nextthink = 0;
    if (!ent->think)
        G_Error("NULL ent->think");
    ent->think(ent);
}

kboolean G_PositionEntityOnTag(gentity_t* ent, gentity_t* parent, char* tagName)
{
    vec3_t axis[3];
    AnglesToAxis(parent->r.currentAngles, axis);
    vec3_t origin;
    VectorCopy(parent->r.currentOrigin, origin);
    // If the tag is not found the entity is left at the parent's origin and the result is kfalse,
    // which tells G_RunTagChild to leave the angles alone.
    VectorCopy(origin, ent->r.currentOrigin);

    orientation_t tag;
    if (!trap_GetTag(-1, parent->tagNumber, tagName, &tag))
        return kfalse;

    // The tag offset is given in the parent's own axes, so it is added along each turned axis in
    // turn.
    for (int i = 0; i < 3; i++)
        VectorMA(origin, tag.origin[i], axis[i], origin);

    if (ent->client && (ent->s.eFlags & EFL_TAG_CONNECTED))
        VectorAdd(origin, tagConnectedClientOffset, origin);

    G_SetOrigin(ent, origin);
    // Relinking is needed only when the position differs from the last frame's, so attached
    // entities at rest cost nothing here.
    if (ent->r.linked && !ent->client && !VectorCompare(ent->r.currentOrigin, ent->oldOrigin))
        trap_LinkEntity(ent);
    return ktrue;
}

// Places an entity at a point on the path and turns it along the path. The point is then moved on
// by the look-ahead, and its new place is kept in backorigin, where the next entity of a chain
// takes its own position.
void G_TagFollowPoint(gentity_t* ent, vec3_t point, vec3_t origin, vec3_t angles)
{
    VectorCopy(point, origin);
    float lookAhead = ent->s.angles2[0];
    if (lookAhead != 0.0f)
        BG_LinearPathOrigin2(&ent->backspline, &ent->backdelta, point, ent->back, lookAhead);
    VectorCopy(point, ent->backorigin);

    if (lookAhead != 0.0f)
    {
        vec3_t dir;
        if (lookAhead < 0)
            VectorSubtract(point, origin, dir);
        else
            VectorSubtract(origin, point, dir);
        vectoangles(dir, angles);
    }
    ent->moving = ktrue;
}

// the point at fraction 0..1 along the 16 straight segments of a spline
static void G_SplineSegmentPoint(const splinePath_t* spline, float fraction, vec3_t point)
{
    // The whole part picks the segment and the rest is the share of its length: 0.53 * 16 = 8.48
    // means segment 8, 48 percent along.
    kext_t scaled = (kext_t)fraction * (kext_t)MAX_SPLINE_SEGMENTS;
    int k = VKR_TruncateNativeInteger(scaled);
    // A fraction of 1 gives index 16, one past the last segment, so the end point of the last one
    // is used.
    if (k >= MAX_SPLINE_SEGMENTS)
    {
        const splineSegment_t* last = &spline->segments[MAX_SPLINE_SEGMENTS - 1];
        for (int i = 0; i < 3; i++)
            point[i] =
                (float)((kext_t)last->start[i] + (kext_t)last->v_norm[i] * (kext_t)last->length);
        return;
    }
    if (k < 0)
        k = 0;
    const splineSegment_t* seg = &spline->segments[k];
    kext_t along = (scaled - (kext_t)k) * (kext_t)seg->length;
    for (int i = 0; i < 3; i++)
        point[i] = (float)((kext_t)seg->start[i] + (kext_t)seg->v_norm[i] * along);
}

// Moves an entity linked behind another one. It follows either a parent that is itself linked,
// continuing from that one's back point, or a parent on a spline path; with any other parent it
// stands still.
void G_TagLinkEntity(gentity_t* ent, int msec)
{
    if (ent->linkTagTime >= level.time)
        return;

    int parentNum = ent->s.torsoAnim;
    if (parentNum < 0 || parentNum >= MAX_GENTITIES)
        return;
    gentity_t* parent = &g_entities[parentNum];
    // The parent must have moved first, otherwise the entity would trail one frame behind.
    G_RunEntity(parent, msec);

    vec3_t keptAngles;
    VectorCopy(ent->r.currentAngles, keptAngles);

    kboolean moving = kfalse;
    vec3_t origin, angles;
    VectorCopy(ent->r.currentOrigin, origin);
    VectorCopy(keptAngles, angles);

    if (parent->s.eFlags & EFL_PATH_LINKED)
    {
        if (parent->moving)
        {
            ent->back = parent->back;
            ent->backdelta = parent->backdelta;
            ent->backspline = parent->backspline;
            vec3_t point;
            VectorCopy(parent->backorigin, point);
            G_TagFollowPoint(ent, point, origin, angles);
            moving = ktrue;
        }
    }
    else if (parent->s.pos.trType == VKR_TAG_LINEAR_PATH)
    {
        ent->backspline = BG_GetSplineData(parent->s.effect2Time, &ent->back);
        if (!ent->backspline)
            return;

        float fraction = 0;
        // A zero duration would divide by zero and leaves the fraction at 0. Times before the
        // start or after the end are held to 0 and 1.
        if (parent->s.pos.trDuration != 0)
        {
            fraction = (float)((kext_t)G_WrapTimeSince(level.time, parent->s.pos.trTime) /
                               (kext_t)parent->s.pos.trDuration);
            if (fraction < 0)
                fraction = 0;
            else if (fraction > 1)
                fraction = 1;
        }
        // On the way back the path is run from its end, so a quarter of the time means a fraction
        // of 0.75.
        if (ent->back)
            fraction = 1 - fraction;
        ent->backdelta = fraction;

        vec3_t point;
        G_SplineSegmentPoint(ent->backspline, fraction, point);
        if (parent->s.apos.trBase[0] != 0.0f)
            BG_LinearPathOrigin2(&ent->backspline, &ent->backdelta, point, ent->back,
                                 parent->s.apos.trBase[0]);
        G_TagFollowPoint(ent, point, origin, angles);
        moving = ktrue;
    }

    if (moving)
    {
        vec3_t move, amove;
        VectorSubtract(origin, ent->r.currentOrigin, move);
        VectorSubtract(angles, keptAngles, amove);
        gentity_t* obstacle = nullptr;
        // The move is made as a push by the differences, so things in the way are handled. If it
        // is blocked, the script code is told what stands there.
        if (!G_MoverPush(ent, move, amove, &obstacle))
            script_mover_blocked(ent, obstacle);
        VectorCopy(origin, ent->s.pos.trBase);
        VectorCopy(angles, ent->s.apos.trBase);
    }
    else
    {
        ent->moving = kfalse;
        // The whole trajectory is cleared before the base is filled in, so no old speed or
        // duration is left and the entity is seen at rest where it stands.
        memset(&ent->s.pos, 0, sizeof(ent->s.pos));
        memset(&ent->s.apos, 0, sizeof(ent->s.apos));
        ent->s.pos.trType = TR_STATIONARY;
        ent->s.apos.trType = TR_STATIONARY;
        VectorCopy(ent->r.currentOrigin, ent->s.pos.trBase);
        VectorCopy(keptAngles, ent->s.apos.trBase);
    }

    ent->linkTagTime = level.time;
}
