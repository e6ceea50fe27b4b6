// Lag compensation: the other players go back to where the shooter saw them for
// one shot and return afterwards. Two rings per client: markers from movement
// commands (bullets) and positions from frame ends (historical traces).
#include "g_combat.h"

#include <cstdlib>

// Fills a ring slot or the backup marker from the present state. The two times differ in use: time
// is what the rewind searches by, serverTime tells G_StoreClientPosition which frame the slot
// belongs to.
static void G_CaptureMarker(gentity_t* ent, clientMarker_t* m, int time, int serverTime)
{
    gclient_t* client = ent->client;
    VectorCopy(ent->r.mins, m->mins);
    VectorCopy(ent->r.maxs, m->maxs);
    VectorCopy(ent->r.currentOrigin, m->origin);
    VectorCopy(ent->r.currentAngles, m->angles);
    VectorCopy(client->ps.viewangles, m->viewangles);
    m->pm_flags = client->ps.pm_flags;
    m->weaponFlags = client->ps.stats[STAT_XP];
    m->eFlags = client->ps.eFlags;
    m->lean = client->ps.leanf;
    m->weapon = client->ps.weapon;
    m->time = time;
    m->serverTime = serverTime;
}

// Counterpart of G_CaptureMarker, used both to go back and to return. Only selected bits of the
// flag words are replaced, so changes made to the other bits during the shot survive. Lean and
// weapon go to vkrRewind and leave the player state as it is.
static void G_ApplyClientMarker(gentity_t* ent, const clientMarker_t* m)
{
    gclient_t* client = ent->client;
    VectorCopy(m->mins, ent->r.mins);
    VectorCopy(m->maxs, ent->r.maxs);
    VectorCopy(m->origin, ent->r.currentOrigin);
    VectorCopy(m->angles, ent->r.currentAngles);
    VectorCopy(m->viewangles, client->ps.viewangles);
    client->ps.pm_flags = (client->ps.pm_flags & ~1) | (m->pm_flags & 1);
    client->ps.stats[STAT_XP] =
        (client->ps.stats[STAT_XP] & ~VKRXP_MOVE_ANIM) | (m->weaponFlags & VKRXP_MOVE_ANIM);
    client->ps.eFlags = (client->ps.eFlags & ~0x180000) | (m->eFlags & 0x180000);
    client->vkrRewind.lean = m->lean;
    client->vkrRewind.weapon = m->weapon;
    // Remembers the height set here, so that G_UnTimeShiftClient can tell whether something else
    // changed it during the shot.
    client->vkrRewind.traceMaxZ = ent->r.maxs[2];
}

void G_StoreClientPosition(gentity_t* ent)
{
    gclient_t* client = ent->client;
    if (!client)
        return;
    clientMarker_t* m = &client->clientMarkers[client->topMarker];
    // One slot serves one server frame. The first command of a new frame closes the last slot at
    // previousTime and moves on; later commands of that frame overwrite the same slot.
    if (m->serverTime < level.time)
    {
        m->time = level.previousTime;
        client->topMarker = client->topMarker >= NUM_CLIENT_MARKERS - 1 ? 0 : client->topMarker + 1;
        m = &client->clientMarkers[client->topMarker];
    }
    int time;
    if (ent->r.svFlags & SVF_BOT)
    {
        time = level.time;
    }
    else
    {
        // Places the command inside the frame by the real time passed since it began, held above
        // previousTime and at most level.time. With 1000 and 1050, 20 ms gives 1020, 70 ms gives
        // 1050, and 0 ms gives 1001.
        const int t =
            G_WrapTime(level.previousTime, G_WrapTimeSince(trap_Milliseconds(), level.frameTime));
        if (t > level.time)
            time = level.time;
        else if (t > level.previousTime)
            time = t;
        else
            time = G_WrapTime(level.previousTime, 1);
    }
    G_CaptureMarker(ent, m, time, level.time);
    G_VKRPoseCapture(ent);
}

// Fills the whole ring with the present placement, so that a later rewind cannot reach a place
// held before the reset. The newest marker sits in the last slot and lower slots go back 50 ms
// each: at 5000 the last two hold 5000 and 4950.
void G_ResetMarkers(gentity_t* ent)
{
    gclient_t* client = ent->client;
    if (!client)
        return;
    client->topMarker = NUM_CLIENT_MARKERS - 1;
    for (int k = 0; k < NUM_CLIENT_MARKERS; k++)
    {
        const int t = G_WrapTime(level.time, -50 * k);
        G_CaptureMarker(ent, &client->clientMarkers[NUM_CLIENT_MARKERS - 1 - k], t, t);
    }
    G_VKRPoseResetHistory(ent);
}

// One frame in milliseconds. A server frame rate outside 1..1000 (0, negative or
// too fast for a whole millisecond) would give no spacing or a reversed ring:
// those fall back to the default 20 frames a second.
int G_VKRPositionSpacing(void)
{
    char text[32];
    trap_Cvar_VariableStringBuffer("sv_fps", text, sizeof(text));
    // Text that is not a number reads as 0 and so takes the default below.
    const int fps = atoi(text);
    if (fps < 1 || fps > 1000)
        return 50;
    // Whole division drops the rest: 30 frames a second give 33 ms.
    return 1000 / fps;
}

// Does for the frame position ring what G_ResetMarkers does for the markers. At 5000 with a
// spacing of 50, slot 9 holds 5000 and slot 0 holds 4550, all with the same box and origin.
void G_VKRResetFrameMarkers(gentity_t* ent)
{
    gclient_t* client = ent->client;
    if (!client)
        return;
    const int spacing = G_VKRPositionSpacing();
    client->vkrPositionHistoryIndex = 9;
    kext_t time = E(level.time);
    for (int i = 9; i >= 0; i--)
    {
        vkrFramePosition_t* p = &client->vkrPositionHistory[i];
        VectorCopy(ent->r.mins, p->mins);
        VectorCopy(ent->r.maxs, p->maxs);
        VectorCopy(ent->r.currentOrigin, p->origin);
        p->time = G_TruncInt(time);
        time -= E(spacing);
    }
}

// Blends along the shorter way round by moving the newer angle one turn when the two lie more than
// 180 apart. Newer 350 and older 10 become -10 and 10, so half way is 0 and not 180. Fraction 1
// gives the newer angle.
void G_LerpClientAngles(const vec3_t newer, const vec3_t older, vec3_t out, kext_t fraction)
{
    for (int i = 0; i < 3; i++)
    {
        float e = newer[i];
        const kext_t d = E(newer[i]) - E(older[i]);
        if (d > 180)
            e = e - 360.0f;
        else if (d < -180)
            e = e + 360.0f;
        out[i] = (float)(fraction * E(e) + ((kext_t)1 - fraction) * E(older[i]));
    }
}

void G_TimeShiftClient(gentity_t* ent, int time)
{
    gclient_t* client = ent->client;
    vkrRewind_t* rewind = &client->vkrRewind;
    // The backup is taken on the first shift only. A second shift before the return would
    // otherwise save the rewound place as the real one.
    if (!rewind->active)
    {
        G_CaptureMarker(ent, &client->backupMarker, level.time, level.time);
        rewind->active = ktrue;
        rewind->boundsScaled = kfalse;
        rewind->receiptCeiling = level.time;
        rewind->svFlags = ent->r.svFlags;
        rewind->lean = client->ps.leanf;
        rewind->weapon = client->ps.weapon;
        rewind->traceMaxZ = ent->r.maxs[2];
    }
    const int requested = time < level.time ? time : level.time;
    rewind->requestedTime = requested;
    // The newest marker is already old enough, so the player stays put. The rewind remains active,
    // and G_UnTimeShiftClient still has to end it.
    if (client->clientMarkers[client->topMarker].time <= requested)
        return;
    int j = client->topMarker;
    int i;
    // Walks back through the ring with j as the newer and i as the older neighbour, until i is at
    // or before the requested time.
    for (;;)
    {
        i = j == 0 ? NUM_CLIENT_MARKERS - 1 : j - 1;
        // The walk has come full circle, so j is the oldest marker. A request from before the ring
        // is held to it, without extrapolating.
        if (i == client->topMarker)
        {
            G_ApplyClientMarker(ent, &client->clientMarkers[j]);
            return;
        }
        if (client->clientMarkers[i].time <= requested)
            break;
        j = i;
    }
    const clientMarker_t* older = &client->clientMarkers[i];
    const clientMarker_t* newer = &client->clientMarkers[j];
    // The box, flags and weapon come whole from the older marker; only origin, angles and lean are
    // blended afterwards, so this has to run first.
    G_ApplyClientMarker(ent, older);
    const int span = newer->time - older->time;
    if (span < 1)
        return;
    // The search leaves the older time at or before the request and the newer one after it, so the
    // fraction is at least 0 and below 1. Markers at 1000 and 1050 with a request for 1020 give
    // 0.4, and an x going from 10 to 20 becomes 14.
    const kext_t fraction = E(requested - older->time) / E(span);
    for (int k = 0; k < 3; k++)
        ent->r.currentOrigin[k] =
            (float)(fraction * E(newer->origin[k]) + ((kext_t)1 - fraction) * E(older->origin[k]));
    G_LerpClientAngles(newer->angles, older->angles, ent->r.currentAngles, fraction);
    G_LerpClientAngles(newer->viewangles, older->viewangles, client->ps.viewangles, fraction);
    rewind->lean = (float)(((kext_t)1 - fraction) * E(older->lean) + fraction * E(newer->lean));
}

static void G_EnlargeRewoundBox(gentity_t* ent)
{
    vkrRewind_t* rewind = &ent->client->vkrRewind;
    // Scaling multiplies the box in place, so a second pass in the same rewind would enlarge it
    // again.
    if (rewind->boundsScaled)
        return;
    rewind->boundsScaled = ktrue;
    const kboolean prone = (ent->client->ps.eFlags & EF_PRONE_BIT) ? ktrue : kfalse;
    const float across = prone ? 2.5f : 1.5f;
    const float height = prone ? 0.5f : 1.25f;
    ent->r.svFlags |= prone ? SVF_ENLARGED_PRONE : SVF_ENLARGED_BOX;
    for (int i = 0; i < 2; i++)
    {
        ent->r.mins[i] *= across;
        ent->r.maxs[i] *= across;
    }
    // Only the top is scaled and mins[2] stays, so the height changes from a fixed bottom. A prone
    // box gets wider but half as high.
    ent->r.maxs[2] *= height;
    // Has to follow the scaling. With the old value, the return of a player who died would take
    // the scaled height for one set by the death and keep it.
    rewind->traceMaxZ = ent->r.maxs[2];
}

// Moves the other living players to the shooter's command time, capped at level.time.
// G_UnTimeShiftAllClients must follow once the shot is traced, since until then the entities hold
// rewound places and perhaps scaled boxes.
void G_TimeShiftAllClients(gentity_t* ent, kboolean scaleBounds)
{
    const int time = ent->client->pers.cmd.serverTime < level.time
                         ? ent->client->pers.cmd.serverTime
                         : level.time;
    ent->client->vkrRewind.shotQueryActive = ktrue;
    ent->client->vkrRewind.requestedTime = time;
    ent->client->vkrRewind.receiptCeiling = level.time;
    for (int i = 0; i < MAX_CLIENTS; i++)
    {
        gentity_t* e = &g_entities[i];
        if (!e->client || e->client->vkrRewind.active || !e->inuse || e == ent)
            continue;
        if (e->client->sess.sessionTeam > TEAM_ALLIES || e->health < 1)
            continue;
        G_TimeShiftClient(e, time);
        if (scaleBounds)
            G_EnlargeRewoundBox(e);
        // G_TimeShiftClient does not link, so the world learns of the new place and box here,
        // after the scaling.
        trap_LinkEntity(e);
    }
    G_VKRHitDebugShot(ent, 1);
}

void G_UnTimeShiftClient(gentity_t* ent)
{
    gclient_t* client = ent->client;
    vkrRewind_t* rewind = &client->vkrRewind;
    if (!rewind->active)
        return;
    // A player who died during the shot gets back only place and box; the flags and view angles
    // are left as they now stand.
    if (ent->health <= 0 || client->ps.pm_type == PM_DEAD || (client->ps.pm_flags & PMF_LIMBO))
    {
        // a death during the shot set its own body height; keep it
        const clientMarker_t* m = &client->backupMarker;
        VectorCopy(m->origin, ent->r.currentOrigin);
        VectorCopy(m->angles, ent->r.currentAngles);
        VectorCopy(m->mins, ent->r.mins);
        ent->r.maxs[0] = m->maxs[0];
        ent->r.maxs[1] = m->maxs[1];
        // An exact comparison works because traceMaxZ was copied from this very field. Any
        // difference means the height was set anew during the shot.
        if (ent->r.maxs[2] == rewind->traceMaxZ)
            ent->r.maxs[2] = m->maxs[2];
    }
    else
    {
        G_ApplyClientMarker(ent, &client->backupMarker);
    }
    const int scaledFlags = SVF_ENLARGED_BOX | SVF_ENLARGED_PRONE;
    // Puts back just the two box flags from the saved value, so other server flags changed during
    // the shot are kept.
    ent->r.svFlags = (ent->r.svFlags & ~scaledFlags) | (rewind->svFlags & scaledFlags);
    rewind->active = kfalse;
    rewind->boundsScaled = kfalse;
    client->backupMarker.serverTime = 0;
}

void G_UnTimeShiftAllClients(gentity_t* ent)
{
    for (int i = 0; i < MAX_CLIENTS; i++)
    {
        gentity_t* e = &g_entities[i];
        // Tests the active mark but neither health nor team, so a player killed by the shot is
        // returned as well.
        if (!e->client || e == ent || !e->client->vkrRewind.active)
            continue;
        G_UnTimeShiftClient(e);
        if (e->inuse)
            trap_LinkEntity(e);
    }
    ent->client->vkrRewind.shotQueryActive = kfalse;
}

// ---- position history and historical traces ----

static kboolean G_PositionRewindable(gentity_t* e, gentity_t* ent)
{
    // Admits linked, living players of the two teams in normal movement, and leaves out the
    // shooter. The rewind and the building of body parts share this test.
    if (!e->inuse || !e->client || e == ent || !e->r.linked || e->health < 1)
        return kfalse;
    const int team = e->client->sess.sessionTeam;
    if (team != TEAM_AXIS && team != TEAM_ALLIES)
        return kfalse;
    return (!(e->client->ps.pm_flags & PMF_LIMBO) && e->client->ps.pm_type == PM_NORMAL) ? ktrue
                                                                                         : kfalse;
}

static void G_RewindPosition(gentity_t* e, int t)
{
    gclient_t* client = e->client;
    const int top = client->vkrPositionHistoryIndex;
    if (client->vkrPositionHistory[top].time <= t)
        return;
    // The backup is stamped with the frame time, so a second rewind in the same frame keeps the
    // first, real position.
    if (client->vkrPositionBackup.time != level.time)
    {
        VectorCopy(e->r.currentOrigin, client->vkrPositionBackup.origin);
        VectorCopy(e->r.mins, client->vkrPositionBackup.mins);
        VectorCopy(e->r.maxs, client->vkrPositionBackup.maxs);
        client->vkrPositionBackup.time = level.time;
    }
    int j = top, i;
    for (;;)
    {
        i = j == 0 ? 9 : j - 1;
        if (i == top)
        {
            const vkrFramePosition_t* oldest = &client->vkrPositionHistory[j];
            VectorCopy(oldest->origin, e->r.currentOrigin);
            VectorCopy(oldest->mins, e->r.mins);
            VectorCopy(oldest->maxs, e->r.maxs);
            trap_LinkEntity(e);
            return;
        }
        if (client->vkrPositionHistory[i].time <= t)
            break;
        j = i;
    }
    const vkrFramePosition_t* older = &client->vkrPositionHistory[i];
    const vkrFramePosition_t* newer = &client->vkrPositionHistory[j];
    // The search ends with the older time at or before t and the newer one after it, so the
    // divisor is positive. Unlike the marker rewind, the box is blended along with the origin.
    const float fraction = (float)(E(t - older->time) / E(newer->time - older->time));
    LerpPosition(older->origin, newer->origin, fraction, e->r.currentOrigin);
    LerpPosition(older->mins, newer->mins, fraction, e->r.mins);
    LerpPosition(older->maxs, newer->maxs, fraction, e->r.maxs);
    trap_LinkEntity(e);
}

// With forward set, players go back to the given time; without it, they return from the backup and
// the time argument is ignored.
void G_AdjustClientPositions(gentity_t* ent, int time, kboolean forward)
{
    for (int n = 0; n < level.numConnectedClients; n++)
    {
        gentity_t* e = &g_entities[level.sortedClients[n]];
        if (!G_PositionRewindable(e, ent))
            continue;
        if (forward)
        {
            G_RewindPosition(e, time < level.time ? time : level.time);
        }
        else if (e->client->vkrPositionBackup.time == level.time)
        {
            VectorCopy(e->client->vkrPositionBackup.origin, e->r.currentOrigin);
            VectorCopy(e->client->vkrPositionBackup.mins, e->r.mins);
            VectorCopy(e->client->vkrPositionBackup.maxs, e->r.maxs);
            // Clearing the stamp makes a repeated return do nothing and lets the next rewind in
            // this frame take a fresh backup.
            e->client->vkrPositionBackup.time = 0;
            trap_LinkEntity(e);
        }
    }
}

void G_AttachBodyParts(gentity_t* ent)
{
    for (int n = 0; n < level.numConnectedClients; n++)
    {
        gentity_t* e = &g_entities[level.sortedClients[n]];
        if (!e->client)
            continue;
        if (G_PositionRewindable(e, ent))
        {
            e->client->tempHead = G_BuildHead(e);
            e->client->tempLeg = G_BuildLeg(e);
        }
        else
        {
            // Null tells G_DettachBodyParts that there is nothing to release for this client.
            e->client->tempHead = nullptr;
            e->client->tempLeg = nullptr;
        }
    }
}

void G_DettachBodyParts(void)
{
    for (int n = 0; n < level.numConnectedClients; n++)
    {
        gclient_t* client = g_entities[level.sortedClients[n]].client;
        if (!client)
            continue;
        if (client->tempHead)
            G_ReleaseScratchEntity(client->tempHead);
        if (client->tempLeg)
            G_ReleaseScratchEntity(client->tempLeg);
        client->tempHead = client->tempLeg = nullptr;
    }
}

// Maps a head or leg entity to the number of the player it belongs to; anything else, or a part
// without a parent, keeps its own number.
int G_SwitchBodyPartEntity(gentity_t* ent)
{
    if ((ent->s.eType == ET_TEMPHEAD || ent->s.eType == ET_TEMPLEGS) && ent->parent)
        return ent->parent->s.number;
    return ent->s.number;
}

void G_Trace(gentity_t* ent, trace_t* results, const vec3_t start, const vec3_t mins,
             const vec3_t maxs, const vec3_t end, int passEntityNum, int contentmask)
{
    G_AttachBodyParts(ent);
    trap_Trace(results, start, mins, maxs, end, passEntityNum, contentmask);
    // The range test guards the array access below. The lookup must also come before the parts are
    // released, because it reads the type and parent of the entity that was hit.
    if (results->entityNum >= 0 && results->entityNum < MAX_GENTITIES)
    {
        gentity_t* hit = &g_entities[results->entityNum];
        if ((hit->s.eType == ET_TEMPHEAD || hit->s.eType == ET_TEMPLEGS) && hit->parent)
        {
            results->entityNum = hit->parent->s.number;
            vec3_t dir;
            VectorSubtract(end, start, dir);
            VectorNormalizeFast(dir);
            // Pulls the end point back one unit along the line after a part was hit: a trace along
            // x that stopped at 40 reports 39.
            VectorMA(results->endpos, -1, dir, results->endpos);
        }
    }
    G_DettachBodyParts();
}

void G_HistoricalTrace(gentity_t* ent, trace_t* results, const vec3_t start, const vec3_t mins,
                       const vec3_t maxs, const vec3_t end, int passEntityNum, int contentmask)
{
    // Bit 0 of g_antilag turns the rewind on. The answer is kept so that the move and the return
    // around the trace both happen or both do not.
    const kboolean rewind = ((g_antilag.integer & 1) && ent->client) ? ktrue : kfalse;
    if (rewind)
        G_AdjustClientPositions(ent, ent->client->pers.cmd.serverTime, ktrue);
    G_Trace(ent, results, start, mins, maxs, end, passEntityNum, contentmask);
    if (rewind)
        G_AdjustClientPositions(ent, 0, kfalse);
}

// Rewinds once for several traces, which may then call G_Trace directly; G_HistoricalTraceEnd must
// close the pair. The g_antilag setting is not consulted here. An entity without a client asks for
// the present time.
void G_HistoricalTraceBegin(gentity_t* ent)
{
    G_AdjustClientPositions(ent, ent->client ? ent->client->pers.cmd.serverTime : level.time,
                            ktrue);
}

void G_HistoricalTraceEnd(gentity_t* ent)
{
    G_AdjustClientPositions(ent, 0, kfalse);
}
