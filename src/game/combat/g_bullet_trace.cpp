// The penetrating bullet: one segment finds what it meets (world, a player's
// presented mesh or his three boxes), deals damage and goes on through walls and
// bodies while it has energy and budget.
#include "g_combat.h"

#include <cstring>

namespace
{

// The values from 1 down to -1 are matched against the answers of G_VKRPresentationQuery.
// POLICY_UNASKED is a local mark for no answer yet and must stay apart from them.
enum
{
    POLICY_UNASKED = -2,
    POLICY_REJECT = -1,
    POLICY_BOXES = 0,
    POLICY_MESH = 1
};

// Accepts living clients of the two playing teams; anyone else is passed over by the mesh and box
// tests.
kboolean BulletTargetCandidate(gentity_t* e)
{
    if (!e->inuse || !e->client || e->health < 1)
        return kfalse;
    const int team = e->client->sess.sessionTeam;
    return (team == TEAM_AXIS || team == TEAM_ALLIES) ? ktrue : kfalse;
}

void LogLegacy(int target, int region, const vkrBulletTraceContext_t* context, gentity_t* e,
               const vec3_t low, const vec3_t high, double fraction, float world,
               const char* reason)
{
    if (!G_VKRHitDebugTarget(e->s.number) || !G_VKRHitDebugLogAllowed())
        return;
    G_Printf("VKRHIT legacy target=%d region=%d query=%u rewind=%d low=(%.9g %.9g %.9g) "
             "high=(%.9g %.9g %.9g) fraction=%.9g world=%.9g reason=%s\n",
             target, region, context->shotTime, e->client->vkrRewind.active ? 1 : 0, (double)low[0],
             (double)low[1], (double)low[2], (double)high[0], (double)high[1], (double)high[2],
             fraction, (double)world, reason);
}

void LogMesh(gentity_t* source, gentity_t* e, const vkrBulletTraceContext_t* context,
             const g_vkrPresentationQuery_t* query, const g_vkrPoseTraceResult_t* trace, int state,
             float world, double nearest)
{
    if (!G_VKRHitDebugTarget(e->s.number) || !G_VKRHitDebugLogAllowed())
        return;
    // The reasons repeat the tests of G_VKRTraceBullet, the cast to float included. Call this
    // before nearest is updated, or the printed limit and reason are wrong.
    const char* reason = "contact";
    if (state == 0)
        reason = "unavailable-geometry";
    else if (state == 1)
        reason = "no-triangle-before-cover";
    else if (!(world > (float)trace->surface.fraction))
        reason = "world-first-or-float-tie";
    else if (!(trace->surface.fraction < nearest))
        reason = "nearer-target-first";
    G_Printf("VKRHIT mesh shooter=%d target=%d query=%u ceiling=%u source=%u state=%d region=%d "
             "fraction=%.17g world=%.9g limit=%.17g surfaces=%u triangles=%u triangle=%u "
             "hitmask=%u reason=%s\n",
             source->s.number, e->s.number, context->shotTime, context->receiptCeiling,
             query->sourceTime, state, trace->surface.region, trace->surface.fraction,
             (double)world, nearest, trace->surface.surfacesTested, trace->surface.trianglesTested,
             trace->surface.triangle, trace->surface.hitMask, reason);
}

// the three boxes of one player against the segment; true when one is nearest now
kboolean TestBoxes(gentity_t* e, const vec3_t start, const vec3_t end,
                   const vkrBulletTraceContext_t* context, float world, double* nearest)
{
    vkrDamageVolume_t volumes[3];
    G_VKRDamageVolumes(e, volumes, kfalse);
    kboolean chosen = kfalse;
    for (int region = 0; region < 3; region++)
    {
        const vkrDamageVolume_t* v = &volumes[region];
        const double f = G_VKRSlabFraction(start, end, v->origin, v->mins, v->maxs);
        vec3_t low, high;
        VectorAdd(v->origin, v->mins, low);
        VectorAdd(v->origin, v->maxs, high);
        const char* reason = "contact";
        if (f >= 1)
            reason = "ray-outside-region";
        else if (!(f < (double)world))
            reason = "world-first";
        else if (!(f < *nearest))
            reason = "nearer-target-first";
        LogLegacy(e->s.number, region, context, e, low, high, f < 1 ? f : 1, world, reason);
        // The world needs no test of its own here, as nearest starts at its fraction. The strict
        // comparison leaves ties to what was found first, be it world, player or region.
        if (f < 1 && f < *nearest)
        {
            *nearest = f;
            chosen = ktrue;
        }
    }
    return chosen;
}

} // namespace

// entry fraction of the segment into a box, 1 for a miss
double G_VKRSlabFraction(const vec3_t start, const vec3_t end, const vec3_t origin,
                         const vec3_t mins, const vec3_t maxs)
{
    // Starting from 0 and 1 clips the answer to the segment: a start inside the box gives 0, and a
    // box touched just at the end gives 1, the same as a miss.
    double enter = 0, exit = 1;
    for (int i = 0; i < 3; i++)
    {
        const double low = (double)origin[i] + mins[i];
        const double high = (double)origin[i] + maxs[i];
        if (low > high)
            return 1;
        const double d = (double)end[i] - start[i];
        if (d != d || start[i] != start[i])
            return 1;
        if (d == 0)
        {
            // The segment runs parallel to this slab: outside it there is no hit, inside it the
            // axis sets no limit. Going on would divide by zero.
            if (start[i] < low || start[i] > high)
                return 1;
            continue;
        }
        const double t1 = (low - start[i]) / d;
        const double t2 = (high - start[i]) / d;
        // The box is hit while the latest entry comes no later than the earliest exit. On a path
        // from 0 to 100, a box at 40 to 60 gives 0.4 and 0.6; entering another axis at 0.7 makes
        // it a miss.
        enter = std::max(enter, std::min(t1, t2));
        exit = std::min(exit, std::max(t1, t2));
        if (enter > exit)
            return 1;
    }
    return enter;
}

// Finds the nearest thing on the segment in two stages: the world first, then the players against
// that fraction. Some players are unlinked for the world trace. After a mesh hit
// context->selection holds what the damage call needs.
void G_VKRTraceBullet(trace_t* result, gentity_t* source, const vec3_t start, const vec3_t end,
                      vkrBulletTraceContext_t* context)
{
    // The context serves several segments, so a selection from the last one has to go.
    context->hasSelection = kfalse;
    int policy[MAX_CLIENTS];
    g_vkrPresentationQuery_t queries[MAX_CLIENTS];
    kboolean unlinked[MAX_CLIENTS] = {};
    for (int i = 0; i < MAX_CLIENTS; i++)
    {
        policy[i] = POLICY_UNASKED;
        gentity_t* e = &g_entities[i];
        // Players not linked are left alone, so the relinking below restores just what was taken
        // out.
        if (e == source || !e->r.linked || !(e->r.contents & CONTENTS_CORPSE))
            continue;
        if (context->hit[i])
        {
            unlinked[i] = ktrue;
        }
        else if (BulletTargetCandidate(e))
        {
            memset(&queries[i], 0, sizeof(queries[i]));
            policy[i] =
                G_VKRPresentationQuery(i, context->shotTime, context->receiptCeiling, &queries[i]);
            // A player with the box policy stays linked; an already hit, mesh or rejected one must
            // not stop the world trace.
            unlinked[i] = policy[i] != POLICY_BOXES ? ktrue : kfalse;
        }
        if (unlinked[i])
            trap_UnlinkEntity(e);
    }
    trace_t world;
    trap_Trace(&world, start, nullptr, nullptr, end, source->s.number, CONTENTS_BULLET_WORLD);
    G_VKRHitDebugTrace("world", source->s.number, -1, -1, &world, start, end);
    // Relink before the player loop, which skips whoever is not linked.
    for (int i = 0; i < MAX_CLIENTS; i++)
        if (unlinked[i])
            trap_LinkEntity(&g_entities[i]);

    // The world fraction is the first limit, so a player behind cover loses.
    double nearest = world.fraction;
    gentity_t* target = nullptr;
    for (int i = 0; i < MAX_CLIENTS; i++)
    {
        gentity_t* e = &g_entities[i];
        if (context->hit[i] || e == source || !e->client || !e->inuse || !e->r.linked)
            continue;
        if (!(e->r.contents & (CONTENTS_BODY_BIT | CONTENTS_CORPSE)))
            continue;
        if (!BulletTargetCandidate(e))
            continue;
        // This player was left linked above, so he is left to the world trace.
        if (policy[i] == POLICY_BOXES && !(e->r.contents & CONTENTS_BODY_BIT))
            continue;
        // Players without corpse contents were not asked in the first loop; the others reuse their
        // answer.
        if (policy[i] == POLICY_UNASKED)
        {
            memset(&queries[i], 0, sizeof(queries[i]));
            policy[i] =
                G_VKRPresentationQuery(i, context->shotTime, context->receiptCeiling, &queries[i]);
        }
        if (policy[i] == POLICY_MESH)
        {
            g_vkrPoseTraceResult_t trace;
            memset(&trace, 0, sizeof(trace));
            const int state = G_VKRPosePresentationTrace(&queries[i], start, end, &trace, nearest);
            // The hit is narrowed to float to compare it with the world's float fraction, and a
            // tie goes to the world.
            if (state == G_VKR_POSE_TRACE_HIT && trace.surface.fraction < nearest &&
                world.fraction > (float)trace.surface.fraction)
            {
                context->hasSelection = ktrue;
                g_vkrBulletDamageSelection_t* sel = &context->selection;
                sel->query = queries[i];
                sel->trace = trace;
                VectorCopy(start, sel->start);
                VectorCopy(end, sel->end);
                sel->maxFraction = trace.key.maxFraction;
                LogMesh(source, e, context, &queries[i], &trace, state, world.fraction, nearest);
                nearest = trace.surface.fraction;
                target = e;
            }
            else
            {
                LogMesh(source, e, context, &queries[i], &trace, state, world.fraction, nearest);
            }
        }
        else if (policy[i] == POLICY_BOXES)
        {
            if (TestBoxes(e, start, end, context, world.fraction, &nearest))
            {
                // A nearer box takes over, so a mesh selection from a farther player must go, or
                // damage would be dealt with the wrong triangle.
                context->hasSelection = kfalse;
                target = e;
            }
        }
        else if (G_VKRHitDebugTarget(e->s.number) && G_VKRHitDebugLogAllowed())
        {
            G_Printf("VKRHIT reject shooter=%d target=%d query=%u ceiling=%u "
                     "reason=UNKNOWN-presentation-history\n",
                     source->s.number, i, context->shotTime, context->receiptCeiling);
        }
    }

    if (!target)
    {
        *result = world;
        return;
    }
    memset(result, 0, sizeof(*result));
    result->entityNum = target->s.number;
    if (context->hasSelection)
    {
        result->fraction = (float)nearest;
        VectorCopy(context->selection.trace.surface.point, result->endpos);
        VectorCopy(context->selection.trace.surface.normal, result->plane.normal);
    }
    else
    {
        vec3_t delta;
        VectorSubtract(end, start, delta);
        const double length = VectorLength(delta);
        double f = nearest;
        // Box hits stop 0.125 units short of the box: fraction 0.5 on 1000 units becomes 0.499875.
        // The test on length avoids a division by zero.
        if (length > 0)
        {
            f = nearest - 0.125 / length;
            if (f < 0)
                f = 0;
        }
        result->fraction = (float)f;
        VectorMA(start, result->fraction, delta, result->endpos);
    }
    if (G_VKRHitDebugTarget(target->s.number) && G_VKRHitDebugLogAllowed())
        G_Printf("VKRHIT select target=%d geometry=%s fraction=%.17g query=%u ceiling=%u\n",
                 target->s.number, context->hasSelection ? "triangles" : "legacy-AABB", nearest,
                 context->shotTime, context->receiptCeiling);
}

// Rounds tr->endpos toward the attacker for each hit, leaky or not, so whoever needs the exact
// point must copy it first, as G_VKRBulletFireExtended does for damagePoint.
void EmitterCheck(gentity_t* ent, gentity_t* attacker, trace_t* tr)
{
    vec3_t point;
    VectorCopy(tr->endpos, point);
    SnapVectorTowards(tr->endpos, attacker->s.origin);
    if (ent && ent->classname && !K_stricmp(ent->classname, "func_leaky"))
    {
        gentity_t* tent = G_TempEntity(point, EV_EMITTER);
        VectorCopy(point, tent->s.origin);
        tent->s.time = 1234;
        tent->s.density = 9876;
        VectorCopy(tr->plane.normal, tent->s.origin2);
    }
}

void G_DebugRail(const vec3_t from, const vec3_t to, int dmgFlags, int owner)
{
    gentity_t* tent = G_TempEntity(from, EV_RAILTRAIL);
    VectorCopy(to, tent->s.origin2);
    tent->s.dmgFlags = dmgFlags;
    tent->s.otherEntityNum2 = owner;
}

// Sends the passed player an event meant for himself alone. A free path of 48 scaled units or less
// behind the point gives none.
static void G_NearMiss(gentity_t* target, const vec3_t point, const vec3_t end, float clearLength)
{
    if (!(clearLength > 48 * G_BoxScale()) || !target->client)
        return;
    vec3_t eye, dir, probe;
    VectorCopy(target->client->ps.origin, eye);
    eye[2] += target->client->ps.viewheight;
    VectorSubtract(end, point, dir);
    VectorNormalize(dir);
    VectorMA(point, 32, dir, probe);
    // The event sits at the hit point or 32 units further on, whichever is nearer to his eye;
    // origin2 holds the unit direction from the eye to it.
    const float* at = Distance(point, eye) < Distance(probe, eye) ? point : probe;
    gentity_t* tent = G_TempEntity(at, EV_VKR_BULLET_NEAR_MISS);
    VectorSubtract(at, eye, tent->s.origin2);
    VectorNormalize(tent->s.origin2);
    tent->s.eventParm = target->s.number;
    tent->r.svFlags = SVF_SINGLECLIENT;
    tent->r.singleClient = target->s.number;
}

static kboolean G_ExplosiveBrush(gentity_t* ent)
{
    return ent->s.eType == ET_EXPLOSIVE ? ktrue : kfalse;
}

static void G_BulletHitsExplosive(gentity_t* traceEnt, gentity_t* attacker,
                                  const vkr_weaponDef_t* def, int damage, int distance,
                                  vec3_t entry)
{
    const int dmg = G_VKRBulletExplosiveDamage(def, damage, distance, G_BoxScale());
    G_Damage(traceEnt, attacker, attacker, forward, entry, dmg, 0,
             G_WeaponDefinition(attacker->s.weapon)->mod);
}

// The last few impact normals and their bytes: bullets strike the same few brush faces over
// and over, and the byte depends on the normal alone (compared bit for bit).
#define IMPACT_BYTE_MEMO 8

typedef struct
{
    vec3_t normal;
    int byte;
    kboolean valid;
} impactByteMemo_t;

// A ring shared by all bullets: a ninth new normal overwrites the oldest entry. valid starts out
// false, so an all-zero normal cannot match an unused slot.
static impactByteMemo_t s_ImpactBytes[IMPACT_BYTE_MEMO];
static int s_ImpactByteNext;

int G_ImpactDirByte(const vec3_t normal)
{
    // Bitwise comparison treats 0 and -0 as different, which costs an extra slot but gives no
    // wrong byte.
    for (const impactByteMemo_t& memo : s_ImpactBytes)
        if (memo.valid && memcmp(memo.normal, normal, sizeof(vec3_t)) == 0)
            return memo.byte;
    impactByteMemo_t& memo = s_ImpactBytes[s_ImpactByteNext];
    s_ImpactByteNext = (s_ImpactByteNext + 1) % IMPACT_BYTE_MEMO;
    VectorCopy(normal, memo.normal);
    memo.byte = DirToByte(normal);
    memo.valid = ktrue;
    return memo.byte;
}

// Runs one segment, then calls itself for the rest of the path with the same end, seed and
// context. Each further call lowers one of three budgets, which bounds the depth: passes when
// damage reports 1 or NaN, bodies after a harmed player, walls after a pierced one. ktrue comes
// back just when maxDistance is exceeded; later segments get maxDistance 0, so that can happen on
// the first alone.
kboolean G_VKRBulletFireExtended(gentity_t* source, gentity_t* attacker, vec3_t start, vec3_t end,
                                 float spread, int damage, int penetration, int maxDistance,
                                 int totalDistance, int wallsRemaining, int bodiesRemaining,
                                 int passesRemaining, int seed, kboolean suppressWallEvents,
                                 vkrBulletTraceContext_t* context)
{
    (void)spread;
    trace_t tr;
    G_VKRTraceBullet(&tr, source, start, end, context);
    // The fraction is turned into units for a segment of 8192: with a limit of 1024, anything past
    // fraction 0.125 is dropped.
    if (maxDistance && tr.fraction * 8192 > maxDistance)
        return ktrue;
    if (g_debugBullets.integer & 1)
        G_DebugRail(start, tr.endpos, 0, attacker->s.number);

    // Damage is dealt at the point before rounding; the impact events and the next segment use the
    // rounded one.
    vec3_t damagePoint;
    VectorCopy(tr.endpos, damagePoint);
    gentity_t* traceEnt = &g_entities[tr.entityNum];
    EmitterCheck(traceEnt, attacker, &tr);
    SnapVectorTowards(tr.endpos, start);
    // The length of earlier segments is added, so falloff counts the path so far: 1000 units after
    // an earlier 500 give 1500.
    const int distance =
        G_TruncInt(VKR_DistanceSquaredValue(start, tr.endpos) > 0
                       ? kext_sqrt(VKR_DistanceSquaredValue(start, tr.endpos)) + E(totalDistance)
                       : E(totalDistance));

    const kboolean clientHit = (traceEnt->takedamage && traceEnt->client) ? ktrue : kfalse;
    if ((clientHit && g_debugBullets.integer > 0 && (g_debugBullets.integer & 2)) ||
        (!clientHit && g_debugBullets.integer < -1))
    {
        vec3_t low, high;
        VectorAdd(traceEnt->r.currentOrigin, traceEnt->r.mins, low);
        VectorAdd(traceEnt->r.currentOrigin, traceEnt->r.maxs, high);
        G_DebugRail(low, high, 1, attacker->s.number);
    }

    if (clientHit)
    {
        // Set before the damage, so later segments of this bullet skip him.
        if (traceEnt->s.number <= 63)
            context->hit[traceEnt->s.number] = ktrue;
        vec3_t dir;
        VectorSubtract(end, start, dir);
        VectorNormalize(dir);
        const vkr_weaponDef_t* def =
            G_WeaponDefinition(attacker->client ? attacker->client->ps.weapon : attacker->s.weapon);
        // Falloff goes into dmg alone; damage is passed on without it, so a second target is not
        // charged twice for the same distance.
        const int dmg = VKR_BulletClientDamage(def, damage, distance, g_newbbox.integer);
        const int mod = G_WeaponDefinition(attacker->s.weapon)->mod;
        const vkr_damageResult_t result =
            context->hasSelection
                ? G_VKRPresentationDamage(traceEnt, attacker, attacker, dir, damagePoint, dmg, 0,
                                          mod, &context->selection)
                : G_Damage(traceEnt, attacker, attacker, dir, damagePoint, dmg, 0, mod);
        if (G_VKRHitDebugTarget(traceEnt->s.number) && G_VKRHitDebugLogAllowed())
            G_Printf("VKRHIT damage shooter=%d target=%d result=%.9g applied=%d health=%d\n",
                     attacker->s.number, traceEnt->s.number, (double)result,
                     traceEnt->client->vkrLastAppliedDamage, traceEnt->health);
        const float asFloat = (float)result;
        // A result of 1 or NaN lets the bullet go through with damage and energy unchanged. The
        // player becomes the source, so the next trace ignores him, and one of the passes is used.
        if (result == 1 || asFloat != asFloat)
        {
            trace_t clear;
            // Measures how much free path lies behind him, which decides on the near miss event.
            trap_Trace(&clear, tr.endpos, nullptr, nullptr, end, traceEnt->s.number,
                       CONTENTS_BULLET_CLEAR);
            G_NearMiss(traceEnt, tr.endpos, end, Distance(tr.endpos, clear.endpos));
            if (passesRemaining - 1 < 1)
                return kfalse;
            return G_VKRBulletFireExtended(traceEnt, attacker, tr.endpos, end, 0, damage,
                                           penetration, 0, distance, wallsRemaining,
                                           bodiesRemaining, passesRemaining - 1, seed,
                                           suppressWallEvents, context);
        }
        if (traceEnt->client->vkrLastAppliedDamage >= 6)
        {
            gentity_t* tent = G_TempEntity(tr.endpos, EV_BULLET_HIT_FLESH);
            tent->s.eventParm = traceEnt->s.number;
            VectorCopy(start, tent->s.origin2);
            tent->s.otherEntityNum = attacker->s.number;
            tent->s.modelindex2 =
                traceEnt->client->vkrLastAppliedDamage; // the damage the client shows
        }
        // Shotgun pellets come with suppressWallEvents set, so they leave this mark as it was.
        if (attacker->client && !OnSameTeam(traceEnt, attacker) && !suppressWallEvents)
            traceEnt->client->vkrRadarHitTime = level.time;
        if (asFloat == 0)
            return kfalse;
        int newEnergy, newDamage;
        if (!G_VKRBodyLoss(def, result, penetration, damage, &newEnergy, &newDamage))
            return kfalse;
        // The budget is lowered before the test: with 4 bodies left three can be passed, and a
        // pellet with 1 stops in the first.
        if (bodiesRemaining - 1 < 1)
            return kfalse;
        return G_VKRBulletFireExtended(traceEnt, attacker, tr.endpos, end, 0, newDamage, newEnergy,
                                       0, distance, wallsRemaining, bodiesRemaining - 1,
                                       passesRemaining, seed, suppressWallEvents, context);
    }

    // a wall: the world, movers, props, explosive brushes
    const int type = BG_SurfaceFlag2Type(tr.surfaceFlags);
    if (!suppressWallEvents)
    {
        gentity_t* tent = G_TempEntity(tr.endpos, EV_BULLET_HIT_WALL);
        VectorCopy(start, tent->s.origin2);
        tent->s.eventParm = G_ImpactDirByte(tr.plane.normal);
        tent->s.otherEntityNum2 = type;
        tent->s.otherEntityNum = attacker->s.number;
    }
    // An attacker without a client cannot pierce, as the weapon below is read from the player
    // state.
    if (wallsRemaining < 1 || !attacker->client)
        return kfalse;
    const vkr_weaponDef_t* def = G_WeaponDefinition(attacker->client->ps.weapon);
    vec3_t entry;
    VectorCopy(tr.endpos, entry);
    trace_t exitTrace;
    // A material that refuses the bullet gets the same -1 as a wall without an exit.
    const int exit =
        VKR_BulletMayPierce(def, tr.surfaceFlags)
            ? G_VKRWallExitSearch(&tr, start, end, source->s.number, trap_Trace, &exitTrace)
            : -1;
    if (exit < 0)
    {
        if (G_ExplosiveBrush(traceEnt))
            G_BulletHitsExplosive(traceEnt, attacker, def, damage, distance, entry);
        return kfalse;
    }
    // The brush is damaged whether or not the bullet finds a way out, so this stands before the
    // check for 0.
    if (G_ExplosiveBrush(traceEnt))
        G_BulletHitsExplosive(traceEnt, attacker, def, damage, distance, entry);
    if (exit == 0)
        return kfalse;
    int newEnergy, newDamage;
    kext_t retained;
    const kext_t thickness = kext_sqrt(VKR_DistanceSquaredValue(entry, exitTrace.endpos));
    if (!G_VKRWallLoss(def, tr.surfaceFlags, exitTrace.surfaceFlags, thickness, penetration, damage,
                       &newEnergy, &newDamage, &retained))
        return kfalse;
    if (!suppressWallEvents)
    {
        gentity_t* tent = G_TempEntity(exitTrace.endpos, EV_VKR_BULLET_PIERCED_WALL);
        tent->s.eventParm = G_ImpactDirByte(exitTrace.plane.normal);
        tent->s.otherEntityNum2 = BG_SurfaceFlag2Type(exitTrace.surfaceFlags);
        tent->s.otherEntityNum = attacker->s.number;
    }
    // Uses the share of energy kept and the wall count before it drops, and moves the shared end
    // for the segments that follow. start must still be this segment's start, as it gives the
    // direction.
    VKR_BulletDeflect(start, end, (float)retained, (unsigned)seed, wallsRemaining);
    // source stays the same, so he is still ignored behind the wall. distance ends at the entry
    // face: the way through the wall is not added.
    return G_VKRBulletFireExtended(source, attacker, exitTrace.endpos, end, 0, newDamage, newEnergy,
                                   0, distance, wallsRemaining - 1, bodiesRemaining,
                                   passesRemaining, seed, suppressWallEvents, context);
}
