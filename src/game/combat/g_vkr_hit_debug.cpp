// Hit-detection debugging: samples of the hit volumes the server would test,
// broadcast as events, and log lines of single traces, each under a budget per
// 100-ms window so a busy server cannot flood clients or the console.
#include "g_combat.h"

namespace
{

// Budgets and the times they belong to. debugStart tells which level the counters were cleared
// for, and debugFrame holds the level.time of the last budget check, from which both a new level
// and a new window are detected.
struct hitDebugState_t
{
    int debugNext;
    int debugCursor;
    int debugShotEvents[2];
    int debugLogLines;
    int debugStart;
    int debugFrame;
};

hitDebugState_t hitDebug;

// Restarts the counters when the level's start time changed or its clock went backwards. debugNext
// must go with them: a leftover value from a long level would hold back continuous sampling until
// the new clock caught up.
void HitDebugNewLevel(void)
{
    if (level.startTime == hitDebug.debugStart && level.time >= hitDebug.debugFrame)
        return;
    hitDebug.debugLogLines = 0;
    hitDebug.debugNext = 0;
    hitDebug.debugCursor = 0;
    hitDebug.debugShotEvents[0] = hitDebug.debugShotEvents[1] = 0;
    hitDebug.debugStart = level.startTime;
}

// Windows are fixed slices of level.time, not a span since the last call. With a 100 ms interval,
// going from 199 to 200 opens a new window (1 against 2), while 200 to 299 stays in one.
kboolean HitDebugNewWindow(void)
{
    return level.time / VKR_HIT_DEBUG_INTERVAL != hitDebug.debugFrame / VKR_HIT_DEBUG_INTERVAL
               ? ktrue
               : kfalse;
}

void HitDebugWindow(void)
{
    HitDebugNewLevel();
    if (HitDebugNewWindow())
    {
        hitDebug.debugShotEvents[0] = hitDebug.debugShotEvents[1] = 0;
        hitDebug.debugLogLines = 0;
    }
    // Stored last, because both checks above compare level.time with the previous value.
    hitDebug.debugFrame = level.time;
}

kboolean HitDebugSampled(gentity_t* ent)
{
    if (!ent->inuse || !ent->client || ent->health < 1)
        return kfalse;
    if (ent->client->pers.connected != CON_CONNECTED)
        return kfalse;
    const int team = ent->client->sess.sessionTeam;
    return (team == TEAM_AXIS || team == TEAM_ALLIES) ? ktrue : kfalse;
}

// Sends one event with the three boxes of a player. The policy from the presentation query picks
// their source: pose bounds, or the legacy damage volumes built from the entity. Another policy,
// or failing bounds, sends nothing.
void DebugSample(gentity_t* ent, int layer, int time, int ceiling)
{
    g_vkrPresentationQuery_t query;
    const int policy =
        G_VKRPresentationQuery(ent->s.number, (unsigned)time, (unsigned)ceiling, &query);
    float low[3][3], high[3][3];
    if (policy == G_VKR_PRESENTATION_AFFECTED)
    {
        if (!G_VKRPosePresentationBounds(&query, low, high))
            return;
    }
    else if (policy == G_VKR_PRESENTATION_LEGACY)
    {
        vkrDamageVolume_t volumes[3];
        G_VKRDamageVolumes(ent, volumes, kfalse);
        for (int region = 0; region < 3; region++)
        {
            // The volume's mins and maxs are relative to its origin: origin z 40 with mins -8 and
            // maxs 8 gives world heights 32 to 48.
            VectorAdd(volumes[region].origin, volumes[region].mins, low[region]);
            VectorAdd(volumes[region].origin, volumes[region].maxs, high[region]);
        }
    }
    else
    {
        return;
    }
    gentity_t* te = G_TempEntity(ent->r.currentOrigin, EV_RAILTRAIL);
    // Marks this rail trail event as a hit box. Its six corner vectors ride in unrelated entity
    // state fields, low then high per region, so a receiver must unpack them in the same order.
    te->s.dmgFlags = VKR_HIT_DEBUG_BOX_EVENT;
    te->s.otherEntityNum = ent->s.number;
    te->s.time = level.time;
    te->s.time2 = time;
    te->s.effect1Time = layer;
    te->s.effect2Time = policy;
    VectorCopy(low[0], te->s.pos.trBase);
    VectorCopy(high[0], te->s.origin2);
    VectorCopy(low[1], te->s.angles);
    VectorCopy(high[1], te->s.angles2);
    VectorCopy(low[2], te->s.apos.trBase);
    VectorCopy(high[2], te->s.apos.trDelta);
    te->r.svFlags |= SVF_BROADCAST;
}

void HitDebugRoundRobin(void)
{
    int samples = 0;
    // The cursor moves on before the filter and survives the call: if the batch fills at client 5,
    // the next call starts at client 6. The step bound ends the search after one lap when few
    // players qualify.
    for (int step = 0; step < MAX_CLIENTS && samples < VKR_HIT_DEBUG_BATCH; step++)
    {
        gentity_t* ent = &g_entities[hitDebug.debugCursor];
        hitDebug.debugCursor = (hitDebug.debugCursor + 1) % MAX_CLIENTS;
        if (!HitDebugSampled(ent))
            continue;
        DebugSample(ent, VKR_HIT_DEBUG_CURRENT, level.time, level.time);
        samples++;
    }
}

// the shared budget of log lines; the window's first half is checked by the caller
kboolean HitDebugLogBudget(void)
{
    HitDebugNewLevel();
    if (HitDebugNewWindow())
    {
        // The shot counters are cleared here as well, because storing debugFrame hides the new
        // window from the next HitDebugWindow call, which would keep the old counts. The log count
        // starts at 1 since this call uses a line.
        hitDebug.debugShotEvents[0] = hitDebug.debugShotEvents[1] = 0;
        hitDebug.debugLogLines = 1;
        hitDebug.debugFrame = level.time;
        return ktrue;
    }
    const int n = hitDebug.debugLogLines;
    // Counting goes on past the limit, so the notice is printed at the one call where n equals the
    // limit, and later calls in the window are refused silently.
    hitDebug.debugLogLines = n + 1;
    hitDebug.debugFrame = level.time;
    if (n == VKR_HIT_DEBUG_LOG_LINES)
        G_Printf("VKRHIT log budget exhausted for this 100 ms interval\n");
    return n < VKR_HIT_DEBUG_LOG_LINES ? ktrue : kfalse;
}

// map text in a log line: control characters become '?'
void HitDebugClean(const char* text, char* out, size_t size)
{
    size_t n = 0;
    // Stops one short of size to leave room for the terminator: a 64-byte buffer takes 63
    // characters. size must be at least 1.
    for (; text[n] && n + 1 < size; n++)
    {
        const unsigned char c = (unsigned char)text[n];
        out[n] = (c < 32 || c == 127) ? '?' : (char)c;
    }
    out[n] = 0;
}

} // namespace

void G_VKRHitDebugFrame(void)
{
    HitDebugWindow();
    if (!(g_debugBullets.integer & VKR_HIT_DEBUG_CONTINUOUS))
    {
        // Lets sampling start at once when the bit is set again.
        hitDebug.debugNext = 0;
        return;
    }
    if (level.time < hitDebug.debugNext)
        return;
    hitDebug.debugNext = level.time + VKR_HIT_DEBUG_INTERVAL;
    const int only = g_debugBulletsClient.integer;
    if (only < 0)
    {
        HitDebugRoundRobin();
    }
    else if (only < MAX_CLIENTS && HitDebugSampled(&g_entities[only]))
    {
        DebugSample(&g_entities[only], VKR_HIT_DEBUG_CURRENT, level.time, level.time);
    }
}

void G_VKRHitDebugShot(gentity_t* shooter, int layer)
{
    if (layer == VKR_HIT_DEBUG_HISTORY && !(g_antilag.integer & VKR_ANTILAG_REWOUND))
        return;
    if (layer == VKR_HIT_DEBUG_SHOT && !(g_antilag.integer & VKR_ANTILAG_CURRENT))
        return;
    if (layer != VKR_HIT_DEBUG_HISTORY && layer != VKR_HIT_DEBUG_SHOT)
        return;
    HitDebugWindow();
    int time = level.time;
    int ceiling = level.time;
    // The history layer shows the time the shot asked for, taken from the shooter's rewind; with
    // no active shot query it falls back to the present.
    if (layer == VKR_HIT_DEBUG_HISTORY && shooter && shooter->client &&
        shooter->client->vkrRewind.shotQueryActive)
    {
        time = shooter->client->vkrRewind.requestedTime;
        ceiling = shooter->client->vkrRewind.receiptCeiling;
    }
    // The count outlives this call, so several shots in one window share a layer's batch.
    int* count = &hitDebug.debugShotEvents[layer - 1];
    for (int i = 0; i < MAX_CLIENTS && *count < VKR_HIT_DEBUG_BATCH; i++)
    {
        gentity_t* ent = &g_entities[i];
        if (ent == shooter || !HitDebugSampled(ent) || !G_VKRHitDebugTarget(i))
            continue;
        DebugSample(ent, layer, time, ceiling);
        (*count)++;
    }
}

kboolean G_VKRHitDebugTarget(int clientNum)
{
    const int only = g_debugBulletsClient.integer;
    return (only < 0 || only == clientNum) ? ktrue : kfalse;
}

// Asking takes a line from the budget, so call it once per line to be printed.
kboolean G_VKRHitDebugLogAllowed(void)
{
    if (!(g_debugBullets.integer & VKR_HIT_DEBUG_LOG))
        return kfalse;
    return HitDebugLogBudget();
}

void G_VKRHitDebugTrace(const char* stage, int shooter, int target, int region,
                        const trace_t* trace, const vec3_t start, const vec3_t end)
{
    const int only = g_debugBulletsClient.integer;
    // The filters come before the budget, so a trace they drop costs no line. A negative target
    // passes the client filter.
    if (target >= 0 && only >= 0 && target != only)
        return;
    if (!(g_debugBullets.integer & VKR_HIT_DEBUG_LOG) || !trace || !start || !end)
        return;
    if (!HitDebugLogBudget())
        return;
    char blockerClass[64] = "none";
    if (trace->entityNum >= 0 && trace->entityNum <= 1023 && trace->entityNum < MAX_GENTITIES &&
        g_entities[trace->entityNum].classname)
        HitDebugClean(g_entities[trace->entityNum].classname, blockerClass, sizeof(blockerClass));
    G_Printf("VKRHIT %s frame=%d shooter=%d target=%d region=%d blocker=%d class=%s "
             "contents=0x%x surface=0x%x fraction=%.9g startsolid=%d allsolid=%d "
             "start=(%.9g %.9g %.9g) end=(%.9g %.9g %.9g) hit=(%.9g %.9g %.9g)\n",
             stage ? stage : "", level.time, shooter, target, region, trace->entityNum,
             blockerClass, (unsigned)trace->contents, (unsigned)trace->surfaceFlags,
             (double)trace->fraction, trace->startsolid ? 1 : 0, trace->allsolid ? 1 : 0,
             (double)start[0], (double)start[1], (double)start[2], (double)end[0], (double)end[1],
             (double)end[2], (double)trace->endpos[0], (double)trace->endpos[1],
             (double)trace->endpos[2]);
}
