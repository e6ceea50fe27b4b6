// Snapshot processing: reads the host's snapshots into a double buffer, keeps `snap` (being
// rendered from) and `nextSnap` (being interpolated toward), moves entities to their next
// state when the client's time passes a snapshot, and installs the first snapshot of a level.
#include <cmath>
#include <cstring>

#include "bg_playerstate.h"
#include "bg_trajectory.h"
#include "cg_local.h"
#include "cg_consolecmds.h"
#include "cg_display.h"
#include "cg_hud.h"
#include "cg_overlays.h"

static char prevmap[64];
int cg_fxflags;

// Which of a reset entity's ring events are still to play: one that stayed in view
// (teleported, spawned or revived in place) goes on from the events already played; one
// new to the view plays its newest event while the server still marks it as fresh (a shard
// of a breaking prop, spawned with its event), and none of its older ones. A restarted
// level counts every entity's events from 0 again: all of them are the new level's.
static int eventsAlreadyPlayed(const centity_t* cent, bool inLastSnapshot, bool levelRestarted)
{
    if (levelRestarted)
        return 0;
    if (inLastSnapshot)
        return cent->previousEventSequence;
    const entityState_t* es = &cent->currentState;
    return es->event ? es->eventSequence - 1 : es->eventSequence;
}

static void CG_ResetEntity(centity_t* cent, bool inLastSnapshot, bool levelRestarted)
{
    cent->previousEventSequence = eventsAlreadyPlayed(cent, inLastSnapshot, levelRestarted);
    cent->previousEvent = 0;
    VectorCopy(cent->currentState.origin, cent->lerpOrigin);
    VectorCopy(cent->currentState.angles, cent->lerpAngles);
    cent->headJuncIndex = 0;
    cent->headJuncIndex2 = 0;
    cent->trailTime = cg.snap ? cg.snap->serverTime : cg.time;
    if (cent->currentState.eType == ET_PLAYER)
        CG_ResetPlayerEntity(cent);
    cent->muzzleFlashTime = 0;
    cent->overheatTime = 0;
    cent->miscTime = 0;
    cent->soundTime = 0;
    cent->lastFuseSparkTime = 0;
    cent->highlightTime = 0;
    cent->highlighted = kfalse;
    cent->moving = kfalse;
    cent->akimboFire = kfalse;
    VectorClear(cent->rawOrigin);
    VectorClear(cent->rawAngles);
}

// an entity number from a snapshot, or -1 when it is out of range
static int snapEntityNumber(const entityState_t* es)
{
    return (es->number >= 0 && es->number < MAX_GENTITIES) ? es->number : -1;
}

static int snapEntityCount(const snapshot_t* snap)
{
    int n = snap->numEntities;
    return n < 0 ? 0 : (n > MAX_ENTITIES_IN_SNAPSHOT ? MAX_ENTITIES_IN_SNAPSHOT : n);
}

static centity_t* localEntity(const snapshot_t* snap)
{
    int n = snap->ps.clientNum;
    return (n >= 0 && n < MAX_CLIENTS) ? &cg_entities[n] : &cg_entities[0];
}

static void CG_SetInitialSnapshot(snapshot_t* snap)
{
    cg.snap = snap;
    BG_PlayerStateToEntityState(&snap->ps, &localEntity(snap)->currentState, kfalse);

    CG_BuildSolidList();
    CG_ExecuteNewServerCommands(snap->serverCommandSequence);
    CG_Respawn(kfalse);

    cg.vkrShowObjectiveDesc = 1;
    cg.levelshotFadeStart = cg.time;

    for (int i = 0; i < snapEntityCount(snap); i++)
    {
        entityState_t* state = &snap->entities[i];
        int num = snapEntityNumber(state);
        if (num < 0)
            continue;
        centity_t* cent = &cg_entities[num];
        std::memcpy(&cent->currentState, state, sizeof(entityState_t));
        cent->interpolate = kfalse;
        cent->currentValid = ktrue;
        CG_ResetEntity(cent, false, false);
        CG_CheckEvents(cent);
    }
    cg_fxflags = 0;

    char buff[64];
    trap_Cvar_VariableStringBuffer("r_oldMode", buff, sizeof(buff));
    if (atoi(buff))
        trap_UI_Popup(UIMENU_INGAME);
    else if (cg.demoPlayback)
        cgInput.ccInitial = ktrue;
    else
    {
        // a new map of a campaign opens on the deployment panel
        trap_Cvar_VariableStringBuffer("mapname", buff, sizeof(buff));
        if (K_stricmp(buff, prevmap))
        {
            K_strncpyz(prevmap, buff, sizeof(prevmap));
            if (cgs.campaignInfoLoaded)
                CG_LimboMenu_f();
        }
    }

    if (cgWindows.motdWindow)
    {
        CG_windowFree(cgWindows.motdWindow);
        cgWindows.motdWindow = nullptr;
    }

    // a demo starts in its key mode, with its help when asked for
    if (cg.demoPlayback)
        CG_keyOn_f();
}

// a float the server cannot mean (infinite, undefined) reads as zero
static void CG_FiniteFloats(float* values, int count)
{
    for (int i = 0; i < count; i++)
        if (!std::isfinite(values[i]))
            values[i] = 0;
}

// every float of the snapshot's states finite, so that nothing computed from them is undefined
static void CG_FiniteSnapshot(snapshot_t* snap)
{
    playerState_t* ps = &snap->ps;
    float* vectors[] = {ps->origin, ps->velocity, ps->viewangles, ps->mins, ps->maxs};
    for (float* v : vectors)
        CG_FiniteFloats(v, 3);
    float* scalars[] = {&ps->leanf,           &ps->aimSpreadScaleFloat, &ps->crouchMaxZ,
                        &ps->standViewHeight, &ps->crouchViewHeight,    &ps->deadViewHeight,
                        &ps->runSpeedScale,   &ps->sprintSpeedScale,    &ps->crouchSpeedScale,
                        &ps->friction};
    for (float* f : scalars)
        CG_FiniteFloats(f, 1);
    int count = snap->numEntities < 0                          ? 0
                : snap->numEntities > MAX_ENTITIES_IN_SNAPSHOT ? MAX_ENTITIES_IN_SNAPSHOT
                                                               : snap->numEntities;
    for (int i = 0; i < count; i++)
    {
        entityState_t* es = &snap->entities[i];
        float* entityVectors[] = {es->pos.trBase,   es->pos.trDelta, es->apos.trBase,
                                  es->apos.trDelta, es->origin,      es->origin2,
                                  es->angles,       es->angles2};
        for (float* v : entityVectors)
            CG_FiniteFloats(v, 3);
    }
}

static snapshot_t* CG_ReadNextSnapshot(void)
{
    if (cg.latestSnapshotNum > cgs.processedSnapshotNum + 1000)
        CG_Printf("[skipnotify]WARNING: CG_ReadNextSnapshot: way out of range, %i > %i\n",
                  cg.latestSnapshotNum, cgs.processedSnapshotNum);

    while (cgs.processedSnapshotNum < cg.latestSnapshotNum)
    {
        snapshot_t* dest =
            cg.snap == &cg.activeSnapshots[0] ? &cg.activeSnapshots[1] : &cg.activeSnapshots[0];
        cgs.processedSnapshotNum++;
        if (trap_GetSnapshot(cgs.processedSnapshotNum, dest))
        {
            CG_FiniteSnapshot(dest);
            if (cg.snap && ((dest->snapFlags ^ cg.snap->snapFlags) & SNAPFLAG_SERVERCOUNT))
            {
                cg.damageTime = 0;
                cg.duckTime = -1;
                cg.landTime = -1;
                cg.stepTime = -1;
            }
            CG_AddLagometerSnapshotInfo(dest);
            return dest;
        }
        // dropped: the host no longer has it
        CG_AddLagometerSnapshotInfo(nullptr);
    }
    return nullptr;
}

// the server-count bit flips when the server restarts the level
static bool levelRestarted(const snapshot_t* older, const snapshot_t* newer)
{
    return ((older->snapFlags ^ newer->snapFlags) & SNAPFLAG_SERVERCOUNT) != 0;
}

static void CG_SetNextSnap(snapshot_t* snap)
{
    cg.nextSnap = snap;
    centity_t* local = localEntity(cg.snap);
    BG_PlayerStateToEntityState(&snap->ps, &local->nextState, kfalse);
    local->interpolate = ktrue;

    for (int i = 0; i < snapEntityCount(snap); i++)
    {
        entityState_t* es = &snap->entities[i];
        int num = snapEntityNumber(es);
        if (num < 0)
            continue;
        centity_t* cent = &cg_entities[num];
        std::memcpy(&cent->nextState, es, sizeof(entityState_t));
        // an entity of a restarted level continues none of the last level's
        cent->interpolate = (cent->currentValid && !levelRestarted(cg.snap, snap) &&
                             !((es->eFlags ^ cent->currentState.eFlags) & CG_EF_TELEPORT_BIT))
                                ? ktrue
                                : kfalse;
    }

    cg.nextFrameTeleport =
        (((cg.snap->ps.eFlags ^ snap->ps.eFlags) & CG_EF_TELEPORT_BIT) ||
         cg.snap->ps.clientNum != snap->ps.clientNum || levelRestarted(cg.snap, snap))
            ? ktrue
            : kfalse;

    CG_BuildSolidList();
    if (cg.nextSnap->serverTime < cg.snap->serverTime)
        CG_Error("CG_ProcessSnapshots: Server time went backwards");
}

static void fireRiseDirection(centity_t* cent, int atTime)
{
    vec3_t next, current, d;
    VKR_BG_EvaluateTrajectory(&cent->nextState.pos, atTime, next, kfalse,
                              cent->nextState.effect2Time, 1.0f);
    VKR_BG_EvaluateTrajectory(&cent->currentState.pos, atTime, current, kfalse,
                              cent->currentState.effect2Time, 1.0f);
    VectorSubtract(current, next, d);
    d[2] += 2;
    if (VectorLength(d) < 1)
        VectorSet(d, 0, 0, 1);
    else
        VectorNormalize(d);
    VectorMA(cent->fireRiseDir, 0.3f, d, cent->fireRiseDir);
    if (VectorNormalize(cent->fireRiseDir) <= 0.1f)
        VectorCopy(d, cent->fireRiseDir);
}

static void CG_TransitionSnapshot(void)
{
    if (!cg.snap)
        CG_Error("CG_TransitionSnapshot: NULL cg.snap");
    if (!cg.nextSnap)
        CG_Error("CG_TransitionSnapshot: NULL cg.nextSnap");

    CG_ExecuteNewServerCommands(cg.nextSnap->serverCommandSequence);
    if (!cg.snap || !cg.nextSnap)
        return; // a map restart cleared them

    // the entities of the old snapshot, whose events a reset carries on from
    static bool inLastSnapshot[MAX_GENTITIES];
    for (int i = 0; i < snapEntityCount(cg.snap); i++)
    {
        int num = snapEntityNumber(&cg.snap->entities[i]);
        if (num >= 0)
        {
            inLastSnapshot[num] = cg_entities[num].currentValid;
            cg_entities[num].currentValid = kfalse;
        }
    }

    snapshot_t* oldFrame = cg.snap;
    cg.snap = cg.nextSnap;
    const bool restarted = levelRestarted(oldFrame, cg.snap);
    if (cg.snap->ps.clientNum == cg.clientNum)
    {
        if (cg.xp < cg.snap->ps.stats[6])
            cg.xpChangeTime = cg.time;
        cg.xp = cg.snap->ps.stats[6];
    }
    centity_t* local = localEntity(cg.snap);
    BG_PlayerStateToEntityState(&cg.snap->ps, &local->currentState, kfalse);
    local->interpolate = kfalse;

    for (int i = 0; i < snapEntityCount(cg.snap); i++)
    {
        int num = snapEntityNumber(&cg.snap->entities[i]);
        if (num < 0)
            continue;
        centity_t* cent = &cg_entities[num];
        if (CG_EntOnFire(cent))
            fireRiseDirection(cent, cg.snap->serverTime);
        std::memcpy(&cent->currentState, &cent->nextState, sizeof(entityState_t));
        cent->currentValid = ktrue;
        if (!cent->interpolate)
            CG_ResetEntity(cent, inLastSnapshot[num], restarted);
        cent->interpolate = kfalse;
        CG_CheckEvents(cent);
        if (cg.mvTotalClients >= 1 && CG_mvMergedClientLocate(num))
            CG_mvUpdateClientInfo(num);
    }
    for (int i = 0; i < snapEntityCount(oldFrame); i++)
    {
        int num = snapEntityNumber(&oldFrame->entities[i]);
        if (num >= 0)
            inLastSnapshot[num] = false;
    }
    if (cg.mvTotalClients >= 1)
        CG_mvTransitionPlayerState(&cg.snap->ps);

    cg.nextSnap = nullptr;

    if ((oldFrame->ps.eFlags ^ cg.snap->ps.eFlags) & CG_EF_TELEPORT_BIT)
        cg.thisFrameTeleport = ktrue;

    if (cg.demoPlayback || (cg.snap->ps.pm_flags & CG_PMF_FOLLOW) || cg_nopredict.integer)
        CG_TransitionPlayerState(&cg.snap->ps, &oldFrame->ps);
}

void CG_ProcessSnapshots(void)
{
    int n;
    trap_GetCurrentSnapshotNumber(&n, &cg.latestSnapshotTime);
    if (n != cg.latestSnapshotNum)
    {
        if (n < cg.latestSnapshotNum)
            CG_Error("CG_ProcessSnapshots: n < cg.latestSnapshotNum");
        cg.latestSnapshotNum = n;
    }

    while (!cg.snap)
    {
        snapshot_t* snap = CG_ReadNextSnapshot();
        if (!snap)
            return;
        if (!(snap->snapFlags & SNAPFLAG_NOT_ACTIVE))
            CG_SetInitialSnapshot(snap);
    }

    for (;;)
    {
        if (!cg.nextSnap)
        {
            snapshot_t* snap = CG_ReadNextSnapshot();
            if (!snap)
                break;
            CG_SetNextSnap(snap);
        }
        if (cg.time >= cg.snap->serverTime && cg.time < cg.nextSnap->serverTime)
            break;
        CG_TransitionSnapshot();
        if (!cg.snap)
            return; // a map restart: the next frame starts from a new initial snapshot
    }

    if (!cg.snap)
        CG_Error("CG_ProcessSnapshots: cg.snap == NULL");
    if (cg.time < cg.snap->serverTime)
    {
        cg.time = cg.snap->serverTime;
        CG_DisplayContextSetRealTime(cg.time);
    }
    if (cg.nextSnap && cg.nextSnap->serverTime <= cg.time)
        CG_Error("CG_ProcessSnapshots: cg.nextSnap->serverTime <= cg.time");
}
