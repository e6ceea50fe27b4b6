// Whether a bot sees an entity: field of vision, potentially visible set, test
// points on the target's box, liquid, fog and smoke clouds. Also the host's
// entry commands for visibility and attack checks.
#include "g_bot_utils.h"

#include "ai_main.h"

#include <cstring>

// Turns a sight question into a figure from 0 to 1. BotEntityVisible works out the middle of the
// target's box, drops it early on angle or PVS, then has PointVisibility rate up to three points
// and keeps the best. A point scores nothing if the trace strikes something else or smoke lies
// across the line, and less the more fog there is. BotVisibleFromPos and BotCheckAttackAtPos first
// place an eye above a given position, then reduce the figure to yes or no.
#define VIS_MASK      0x2000081 // solid, opaque player clip and bodies
#define LIQUID_MASK   0x38
#define FOG_CONTENTS  0x40
#define SMOKE_NOT_YET 16 // a smoke grenade that has not begun to smoke

void BotAI_Trace(bsp_trace_t* bsptrace, vec3_t start, vec3_t mins, vec3_t maxs, vec3_t end,
                 int passent, int contentmask)
{
    trace_t tr;
    trap_Trace(&tr, start, mins, maxs, end, passent, contentmask);
    // Callers pass uninitialised records, so the fields that are not copied below must be cleared
    // here.
    memset(bsptrace, 0, sizeof(*bsptrace));
    bsptrace->allsolid = tr.allsolid;
    bsptrace->startsolid = tr.startsolid;
    bsptrace->fraction = tr.fraction;
    VectorCopy(tr.endpos, bsptrace->endpos);
    VectorCopy(tr.plane.normal, bsptrace->plane.normal);
    bsptrace->plane.dist = tr.plane.dist;
    bsptrace->plane.type = tr.plane.type;
    bsptrace->plane.signbits = tr.plane.signbits;
    bsptrace->surface.value = tr.surfaceFlags;
    bsptrace->ent = tr.entityNum;
}

void BotEntityInfo(int num, aas_entityinfo_t* info)
{
    // a host that knows nothing of the entity leaves a clean record
    memset(info, 0, sizeof(*info));
    trap_AAS_EntityInfo(num, info);
}

// Guards the indexing of g_entities, both for numbers from callers and for the entity a trace
// reports.
static kboolean ValidEntityNum(int num)
{
    return num >= 0 && num < MAX_GENTITIES ? ktrue : kfalse;
}

// Treats each smoking grenade as a sphere that grows with time and answers yes at the first one
// that cuts the segment from `start` to `end`.
kboolean BotEntInvisibleBySmokeBomb(vec3_t start, vec3_t end)
{
    // Within 100 units smoke hides nothing. Squared distances are compared, here and below, to
    // avoid a square root.
    if (VectorDistanceSquared(start, end) < 100.0f * 100.0f)
        return kfalse;
    gentity_t* smoke = nullptr;
    while ((smoke = G_FindSmokeBomb(smoke)) != nullptr)
    {
        // This value is a marker and not a start time; used as a time it would give a radius for a
        // cloud that does not exist yet.
        if (smoke->s.effect1Time == SMOKE_NOT_YET)
            continue;
        vec3_t centre;
        VectorCopy(smoke->s.pos.trBase, centre);
        centre[2] += 32;
        // Times are in milliseconds, so the cloud grows 32 units a second: 160 units after 5000
        // ms, and the cap of 320 after 10000 ms.
        float radius = 0.032f * (float)(level.time - smoke->s.effect1Time);
        if (radius > 320.0f)
            radius = 320.0f;
        // the distance to the segment: a cloud behind either end hides nothing
        if (DistanceFromLineSquared(centre, start, end) < radius * radius)
            return ktrue;
    }
    return kfalse;
}

// the distance a sight line runs through fog
static float FogDistance(const vec3_t eye, const vec3_t point, const bsp_trace_t& sight,
                         int eyeContents, int pointContents, int viewer)
{
    bsp_trace_t fog;
    if ((eyeContents & 1) && (pointContents & FOG_CONTENTS))
        return VectorDistance(eye, sight.endpos);
    if (eyeContents & 1)
    {
        BotAI_Trace(&fog, (float*)point, nullptr, nullptr, (float*)eye, viewer, FOG_CONTENTS);
        return VectorDistance(fog.endpos, eye);
    }
    if (pointContents & FOG_CONTENTS)
    {
        // The trace stops where the line enters the fog, so what is left up to the point is the
        // foggy part. With the point 500 units away and the fog starting at 300, that gives 200.
        BotAI_Trace(&fog, (float*)eye, nullptr, nullptr, (float*)point, viewer, FOG_CONTENTS);
        return VectorDistance(fog.endpos, point);
    }
    return 0.0f;
}

static kboolean StruckExpected(const bsp_trace_t& tr, int expected, const gentity_t* target)
{
    // A trace that got at least 99% of the way counts as clear, whatever it struck. Short of that,
    // it must have hit the expected entity, since a test point can lie inside the target's own
    // body.
    if (tr.fraction >= 0.99f || tr.ent == expected)
        return ktrue;
    // parts of a vehicle count as the vehicle
    if ((target->s.eFlags & 0x8000) && target->tagParent && ValidEntityNum(tr.ent) &&
        g_entities[tr.ent].nextTrain == target->tagParent)
        return ktrue;
    return kfalse;
}

// Rates one point: 0 when the line is blocked or smoked over, otherwise 1 reduced by fog.
static float PointVisibility(int viewer, vec3_t eye, int ent, vec3_t point)
{
    const int eyeContents = trap_PointContents(eye, viewer);
    const int pointContents = trap_PointContents(point, ent);
    const kboolean eyeWet = (eyeContents & LIQUID_MASK) ? ktrue : kfalse;
    const kboolean pointWet = (pointContents & LIQUID_MASK) ? ktrue : kfalse;
    // Liquid can stop the trace only when exactly one end is in it. With both ends wet or both dry
    // it is left out of the mask.
    const int mask = eyeWet != pointWet ? VIS_MASK | LIQUID_MASK : VIS_MASK;

    bsp_trace_t tr;
    int expected = ent;
    if (eyeWet && !pointWet)
    {
        // from the surface side the water's face is seen first
        BotAI_Trace(&tr, point, nullptr, nullptr, eye, ent, mask);
        // The trace now runs towards the eye, so the body it may rightly strike at its end is the
        // viewer's.
        expected = viewer;
    }
    else
        BotAI_Trace(&tr, eye, nullptr, nullptr, point, viewer, mask);

    if (!StruckExpected(tr, expected, &g_entities[ent]))
        return 0.0f;
    // The trace mask covers solids and bodies, not clouds, so smoke needs its own test.
    if (BotEntInvisibleBySmokeBomb(eye, point))
        return 0.0f;
    const float f = FogDistance(eye, point, tr, eyeContents, pointContents, viewer);
    // Up to about 31 units of fog cost nothing, as the divisor never drops below 1, which also
    // prevents a division by zero. 50 units give 2.5 and a result of 0.4; 100 units give 10 and
    // 0.1.
    const float squared = f * f * 0.001f;
    return 1.0f / (squared > 1.0f ? squared : 1.0f);
}

// Entities without a client and the dead carry nothing; the client test must come first because
// `ps` is read through it.
static kboolean CarriesFlag(const gentity_t* target)
{
    if (!target->client || target->health <= 0)
        return kfalse;
    const playerState_t& ps = target->client->ps;
    return (ps.powerups[PW_REDFLAG] || ps.powerups[PW_BLUEFLAG]) ? ktrue : kfalse;
}

// a sniping built-in bot looks at one point of a far target
static kboolean ViewerSnipesFar(int viewer, const vec3_t eye, const vec3_t middle)
{
    // `viewer` may be any entity number, so it is checked against the smaller botstates range
    // before it is used as an index.
    if (viewer < 0 || viewer >= MAX_BOTSTATES || !botstates[viewer].inuse)
        return kfalse;
    if (!BotCanSnipe(&g_entities[viewer], ktrue))
        return kfalse;
    return DistanceSquared(eye, middle) > 1024.0f * 1024.0f ? ktrue : kfalse;
}

float BotEntityVisible(int viewer, vec3_t eye, vec3_t viewangles, float fov, int ent,
                       vec3_t entorigin)
{
    // Only `eye` must be non-null; `viewangles` and `entorigin` may be null and are tested where
    // they are used.
    if (!ValidEntityNum(viewer) || !ValidEntityNum(ent) || !eye)
        return 0.0f;
    gentity_t* target = &g_entities[ent];

    aas_entityinfo_t info;
    BotEntityInfo(ent, &info);
    vec3_t middle;
    // The box centre is the mean of its corners: `mins` z of -24 and `maxs` z of 48 give 12, so an
    // origin at z 100 puts the middle at 112. A given `entorigin` replaces the reported origin,
    // which lets a caller ask about another place.
    VectorAdd(info.mins, info.maxs, middle);
    VectorScale(middle, 0.5f, middle);
    VectorAdd(middle, entorigin ? entorigin : info.origin, middle);
    if (target->s.eFlags & 0x20)
        middle[2] += 16;

    // The angle test and the PVS test need no trace, so they come before the costly part.
    if (fov < 360.0f && viewangles)
    {
        vec3_t dir, angles;
        VectorSubtract(middle, eye, dir);
        vectoangles(dir, angles);
        if (!InFieldOfVision(viewangles, fov, angles))
            return 0.0f;
    }
    if (!trap_InPVS(eye, middle))
        return 0.0f;
    // From here a living flag carrier is fully visible. No trace, smoke or fog test is made, but
    // the field of vision and PVS tests above still apply.
    if (g_gametype.integer > 1 && CarriesFlag(target))
        return 1.0f;

    // The middle is tried first, then a point lowered by `mins` z and one raised by `maxs` z, so a
    // target partly behind cover can still be found.
    vec3_t points[3];
    VectorCopy(middle, points[0]);
    VectorCopy(middle, points[1]);
    points[1][2] += info.mins[2];
    VectorCopy(middle, points[2]);
    points[2][2] += info.maxs[2];
    const int count = ViewerSnipesFar(viewer, eye, middle) ? 1 : 3;

    float best = 0.0f;
    // A figure of 0.95 or more ends the loop, as another point could add little for the cost of
    // more traces.
    for (int i = 0; i < count && best < 0.95f; i++)
    {
        const float vis = PointVisibility(viewer, eye, ent, points[i]);
        if (vis > best)
            best = vis;
    }
    return best;
}

// the eye of a client standing at a point
static kboolean EyeAt(const vec3_t origin, int client, vec3_t eye)
{
    // The client is required because the eye height comes from its player state.
    if (!origin || client < 0 || client >= MAX_CLIENTS || !g_entities[client].client)
        return kfalse;
    VectorCopy(origin, eye);
    // This is the client's present view height, so a position is judged with the stance it has
    // now.
    eye[2] += g_entities[client].client->ps.viewheight;
    return ktrue;
}

kboolean BotVisibleFromPos(vec3_t srcorigin, int srcnum, vec3_t destorigin, int destent,
                           kboolean dummy)
{
    (void)dummy;
    vec3_t eye;
    if (!EyeAt(srcorigin, srcnum, eye) || !ValidEntityNum(destent))
        return kfalse;
    // Zero angles are only a filler: a `fov` of 360 makes BotEntityVisible skip the angle test.
    vec3_t angles = {0, 0, 0};
    return BotEntityVisible(srcnum, eye, angles, 360, destent, destorigin) > 0 ? ktrue : kfalse;
}

kboolean BotCheckAttackAtPos(int entnum, int enemy, vec3_t pos, kboolean ducking,
                             kboolean allowHitWorld)
{
    (void)ducking;
    (void)allowHitWorld;
    vec3_t eye;
    if (!EyeAt(pos, entnum, eye) || !ValidEntityNum(enemy))
        return kfalse;
    vec3_t angles = {0, 0, 0};
    // The enemy is judged where it stands now and only the shooter's position is supposed. Any
    // figure above 0 counts, even one thinned by fog.
    return BotEntityVisible(entnum, eye, angles, 360, enemy, BotGetOrigin(enemy)) > 0 ? ktrue
                                                                                      : kfalse;
}
