// The server's own navigation tests: ground a bot may rely on and whether a
// spawn point is a safe place to stand.
#include "g_vexabot.h"

#include <math.h>

#define NG_BUDGET_SMALL 8000
#define NG_BUDGET_LARGE 2000000
#define NG_MASK         (CONTENTS_SOLID | 0x10000) // solid and player clip
#define NG_MAX_COORD    131072.0f

// Chooses the limit that TraceLimit returns: the small one between NG_BeginBudget and
// NG_EndBudget, the large one inside VKR_NavValidateSpawn.
static kboolean ngTraceBudget;
static int ngTraces;
static float ngWidth;
static float ngOrigin;

typedef ngTraceState_t ngState_t;

// The four statics are saved and restored as one set, so one user of the counter can run inside
// another without disturbing its count or hull.
static ngState_t SaveState(void)
{
    return {ngTraceBudget, ngTraces, ngWidth, ngOrigin};
}

static void RestoreState(const ngState_t& s)
{
    ngTraceBudget = s.budget;
    ngTraces = s.traces;
    ngWidth = s.width;
    ngOrigin = s.origin;
}

static float StandingHeight(void)
{
    return g_newbbox.integer ? 87.0f : 70.0f;
}

// Sets half the hull's width and the height of the entity origin above the feet. StandingHeight
// reads the same cvar, so the three sizes must be changed together.
static void SetHull(void)
{
    ngWidth = g_newbbox.integer ? 16.0f : 14.0f;
    ngOrigin = g_newbbox.integer ? 30.0f : 24.0f;
}

// Returns 0 for something a bot must not rely on, 1 for lasting ground and 2 for a func_explosive,
// which carries a bot for now but may be destroyed. Anything moving or turning is 0.
int VKR_NavGroundKind(int entityNum)
{
    if (entityNum == ENTITYNUM_WORLD)
        return 1;
    if (entityNum < MAX_CLIENTS || entityNum >= level.num_entities)
        return 0;
    gentity_t* ent = &g_entities[entityNum];
    if (!ent->inuse || !ent->r.linked || !ent->r.bmodel || !(ent->r.contents & NG_MASK))
        return 0;
    if (ent->s.pos.trType != TR_STATIONARY || ent->s.apos.trType != TR_STATIONARY ||
        !ent->classname)
        return 0;
    if (!ent->takedamage &&
        (!K_stricmp(ent->classname, "func_static") || !K_stricmp(ent->classname, "func_wall")))
        return 1;
    // A breakable one counts until its health is used up; one that takes no damage stays 2
    // whatever its health says.
    if (!K_stricmp(ent->classname, "func_explosive"))
        return ent->takedamage && ent->health <= 0 ? 0 : 2;
    return 0;
}

static int TraceLimit(void)
{
    return ngTraceBudget ? NG_BUDGET_SMALL : NG_BUDGET_LARGE;
}

// two short capsule traces up and down tell whether the hull fits where it stands
static int FitTest(trace_t* tr, const vec3_t a, const vec3_t mins, const vec3_t maxs)
{
    // Both traces must fit in the budget. With 7999 of 8000 spent a moving trace still runs, but
    // this test returns 0 and leaves tr unwritten.
    if (TraceLimit() - ngTraces < 2)
        return 0;
    vec3_t up = {a[0], a[1], a[2] + 0.01f}, down = {a[0], a[1], a[2] - 0.01f};
    trace_t upper, lower;
    trap_TraceCapsule(&upper, a, mins, maxs, up, ENTITYNUM_NONE, NG_MASK);
    trap_TraceCapsule(&lower, a, mins, maxs, down, ENTITYNUM_NONE, NG_MASK);
    ngTraces += 2;
    kboolean upperBlocked =
        upper.startsolid || upper.allsolid || upper.fraction < 1.0f ? ktrue : kfalse;
    kboolean lowerBlocked =
        lower.startsolid || lower.allsolid || lower.fraction < 1.0f ? ktrue : kfalse;
    *tr = lowerBlocked && !upperBlocked ? lower : upper;
    if (upperBlocked || lowerBlocked)
    {
        // Contact in either direction is turned into a full startsolid result, so callers need to
        // look at the solid flags alone and not at the tiny fraction.
        tr->startsolid = ktrue;
        tr->allsolid = ktrue;
        tr->fraction = 0;
    }
    VectorCopy(a, tr->endpos);
    return 1;
}

// Sweeps the hull with a and b as points at its feet, since the box starts at height 0. Returns 0
// when the budget is spent, and tr must not be read then. The width comes from ngWidth, which has
// to be set beforehand.
int NG_Trace(trace_t* tr, const vec3_t a, const vec3_t b, float height)
{
    if (ngTraces >= TraceLimit())
        return 0;
    vec3_t mins = {-ngWidth, -ngWidth, 0}, maxs = {ngWidth, ngWidth, height};
    // A capsule has to be taller than it is wide. With a half width of 16, a height of 87 exceeds
    // 32 and gives a capsule, while the 0.25 slab of ProbeGround stays a box.
    kboolean capsule = height > 2 * ngWidth ? ktrue : kfalse;
    if (capsule && VectorCompare(a, b))
        return FitTest(tr, a, mins, maxs);
    if (capsule)
        trap_TraceCapsule(tr, a, mins, maxs, b, ENTITYNUM_NONE, NG_MASK);
    else
        trap_Trace(tr, a, mins, maxs, b, ENTITYNUM_NONE, NG_MASK);
    ngTraces++;
    return 1;
}

int NG_Hurt(const vec3_t feet, float height)
{
    vec3_t mins = {feet[0] - ngWidth, feet[1] - ngWidth, feet[2]};
    vec3_t maxs = {feet[0] + ngWidth, feet[1] + ngWidth, feet[2] + height};
    int list[MAX_GENTITIES];
    int count = trap_EntitiesInBox(mins, maxs, list, MAX_GENTITIES);
    for (int i = 0; i < count; i++)
    {
        if (list[i] < 0 || list[i] >= MAX_GENTITIES)
            continue;
        gentity_t* ent = &g_entities[list[i]];
        if (ent->inuse && ent->classname && !K_stricmp(ent->classname, "trigger_hurt"))
            return 1;
    }
    return 0;
}

static kboolean ValidCoordinates(const vec3_t v)
{
    // The comparison is written negated so that a NaN, which fails every comparison, is refused
    // along with values that are too large.
    for (int i = 0; i < 3; i++)
        if (!(fabsf(v[i]) <= NG_MAX_COORD))
            return kfalse;
    return ktrue;
}

// Drops a thin slab from 18 above the feet to 18.5 below them. Returns null and moves feet onto
// the ground found, or returns the reason and leaves feet alone.
static const char* ProbeGround(vec3_t feet)
{
    vec3_t start = {feet[0], feet[1], feet[2] + 18.0f}, end = {feet[0], feet[1], feet[2] - 18.5f};
    trace_t tr;
    if (!NG_Trace(&tr, start, end, 0.25f))
        return "trace_budget";
    if (tr.allsolid || tr.startsolid)
        return "blocked_clearance";
    if (tr.fraction >= 1.0f)
        return "gap_or_drop";
    if (!VKR_NavGroundKind(tr.entityNum))
        return "dynamic_ground";
    if (tr.plane.normal[2] < 0.7f)
        return "steep_ground";
    // Slick ground is refused only where it slopes; on a level slick floor a bot does not slide
    // off.
    if (tr.plane.normal[2] < 0.9999f && (tr.surfaceFlags & SURF_SLICK))
        return "slippery_ground";
    VectorCopy(tr.endpos, feet);
    // The small lift keeps the fit test that follows, which nudges the hull down by 0.01, from
    // touching the floor it stands on.
    feet[2] += 0.125f;
    return nullptr;
}

static const char* CheckSpawnAt(const vec3_t origin, vec3_t feet)
{
    VectorCopy(origin, feet);
    feet[2] -= ngOrigin;
    // Kept because ProbeGround moves feet. With an origin at 100 and an offset of 24 the expected
    // floor is 76; ground found at 70 puts the feet near 70.125, more than 1 away, and the spawn
    // is refused at the end.
    float selectedFloor = feet[2];
    if (const char* reason = ProbeGround(feet))
        return reason;
    trace_t fit;
    if (!NG_Trace(&fit, feet, feet, StandingHeight()))
        return "trace_budget";
    if (fit.startsolid || fit.allsolid)
        return "blocked_clearance";
    int contents = trap_PointContents(feet, ENTITYNUM_NONE);
    if (contents & (CONTENTS_LAVA | CONTENTS_SLIME))
        return "water_or_hazard";
    // Shallow water is accepted: the spawn fails only if the point at waist height is in liquid as
    // well.
    if (contents & CONTENTS_WATER)
    {
        vec3_t waist = {feet[0], feet[1], feet[2] + (g_newbbox.integer ? 41.0f : 33.0f)};
        if (trap_PointContents(waist, ENTITYNUM_NONE) &
            (CONTENTS_WATER | CONTENTS_SLIME | CONTENTS_LAVA))
            return "water_or_hazard";
    }
    if (NG_Hurt(feet, StandingHeight()))
        return "hurt_trigger";
    if (fabsf(feet[2] - selectedFloor) > 1.0f)
        return "spawn_not_on_selected_floor";
    return nullptr;
}

const char* VKR_NavValidateSpawn(const vec3_t origin, vec3_t feet, int* traces)
{
    // This return comes before anything is written, so feet and traces keep the caller's values.
    // On later failures both are filled in, feet with the last position reached.
    if (!origin || !ValidCoordinates(origin))
        return "invalid_coordinates";
    ngState_t saved = SaveState();
    ngTraces = 0;
    ngTraceBudget = kfalse;
    SetHull();
    vec3_t found;
    const char* reason = CheckSpawnAt(origin, found);
    if (feet)
        VectorCopy(found, feet);
    if (traces)
        *traces = ngTraces;
    RestoreState(saved);
    return reason;
}

// a door sweep counts its contact tests against the small budget
ngTraceState_t NG_BeginBudget(void)
{
    ngTraceState_t saved = SaveState();
    ngTraces = 0;
    ngTraceBudget = ktrue;
    return saved;
}

void NG_EndBudget(const ngTraceState_t& saved)
{
    RestoreState(saved);
}

// Charges one trace that the caller makes itself. On kfalse nothing is counted and the caller
// should give up its test.
kboolean NG_SpendTrace(void)
{
    if (ngTraces >= TraceLimit())
        return kfalse;
    ngTraces++;
    return ktrue;
}
