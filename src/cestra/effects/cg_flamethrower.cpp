// Flamethrower fire: streams of flame chunks launched from the nozzle, spread over the time
// since the last frame and interpolated between the last and the current nozzle position and
// aim. Each chunk flies alone (friction, growth, point-trace bounces), burns out after about
// two seconds, and is drawn as a turned sprite in the polygon buffers; the nozzle end gets a
// blue core and a fuel trail, each stream a flickering light and looping sounds.
#include <cmath>
#include <cstring>

#include "cg_effects.h"

// Keeps a fixed pool of flame chunks on three kinds of links: the global links put a chunk on the
// free or the active list, the head links join the newest chunk of each stream, and nextFlameChunk
// runs from a chunk to the next older one. CG_FireFlameChunks adds chunks at the head of an
// owner's stream. CG_AddFlameChunks then moves the active chunks, frees dead ones and draws the
// streams, filling centFlameStatus as it goes. CG_UpdateFlamethrowerSounds reads those volumes, so
// it has to run after the drawing pass. CG_InitFlameChunks must come before all of this, as it
// builds the free list and registers the shaders.
flameChunk_t flameChunks[MAX_FLAME_CHUNKS];
centFlameInfo_t centFlameInfo[MAX_GENTITIES];
flameSoundStatus_t centFlameStatus[MAX_GENTITIES];
int numFlameChunksInuse;

static flameChunk_t *freeFlameChunks, *activeFlameChunks, *headFlameChunks;
static qhandle_t flameShaders[45];
static qhandle_t nozzleShaders[8];
static vec3_t flameRight, flameUp;
// roll-free right and up of the view's forward axis, taken once per pass
static vec3_t spriteRight0, spriteUp0;
// Together with nextFlameLight this remembers which owner last claimed a stream light and in which
// client frame; -1 matches no entity.
static int lastFlameOwner = -1;
static int nextFlameLight;

static const float flameSpeed = 1200;
static const float flameChunkGap = 8;
static const int flameLife = 2125;
static const float flameStartMax = 140;
static const float flameMaxSize = 200;
static const int flameBlueLife = 108;
// Shared by the nozzle test and the flight trace, so a spot that counts as solid for one does so
// for the other.
static const int flameMask = 0x060000B9;

// Threads the whole pool onto the free list in array order. The per-owner info is zeroed along
// with it, since its lastFlameChunk pointers would otherwise refer to slots that are free again.
void CG_ClearFlameChunks(void)
{
    std::memset(flameChunks, 0, sizeof(flameChunks));
    std::memset(centFlameInfo, 0, sizeof(centFlameInfo));
    freeFlameChunks = flameChunks;
    for (int i = 0; i < MAX_FLAME_CHUNKS; i++)
    {
        flameChunks[i].nextGlobal = i + 1 < MAX_FLAME_CHUNKS ? &flameChunks[i + 1] : nullptr;
        flameChunks[i].prevGlobal = i > 0 ? &flameChunks[i - 1] : nullptr;
    }
    activeFlameChunks = nullptr;
    headFlameChunks = nullptr;
    numFlameChunksInuse = 0;
}

void CG_InitFlameChunks(void)
{
    CG_ClearFlameChunks();
    char name[64];
    // Shader names count from 1 and the array from 0, so sprite frame 0 is flamethrowerFire1.
    for (int i = 1; i <= 45; i++)
    {
        Com_sprintf(name, sizeof(name), "flamethrowerFire%i", i);
        flameShaders[i - 1] = trap_R_RegisterShader(name);
    }
    for (int i = 1; i <= 8; i++)
    {
        Com_sprintf(name, sizeof(name), "nozzleFlame%i", i);
        nozzleShaders[i - 1] = trap_R_RegisterShader(name);
    }
}

// Also harmless for a chunk that is not on the head list: its links are null and it is not
// headFlameChunks, so nothing changes. CG_FreeFlameChunk relies on this for chunks in the middle
// of a stream.
static void unlinkHead(flameChunk_t* f)
{
    if (f->prevHead)
        f->prevHead->nextHead = f->nextHead;
    else if (headFlameChunks == f)
        headFlameChunks = f->nextHead;
    if (f->nextHead)
        f->nextHead->prevHead = f->prevHead;
    f->nextHead = f->prevHead = nullptr;
}

// Takes a slot from the free list and makes it the newest chunk of a stream. The given head, if
// there is one, leaves the head list and hangs behind the new chunk; null starts a separate
// stream. With an empty pool it returns null before any link is touched. Flight data is left to
// fillChunk.
static flameChunk_t* CG_SpawnFlameChunk(flameChunk_t* head)
{
    flameChunk_t* f = freeFlameChunks;
    if (!f)
        return nullptr;
    freeFlameChunks = f->nextGlobal;
    if (freeFlameChunks)
        freeFlameChunks->prevGlobal = nullptr;
    f->nextGlobal = activeFlameChunks;
    if (activeFlameChunks)
        activeFlameChunks->prevGlobal = f;
    activeFlameChunks = f;
    f->prevGlobal = nullptr;
    f->inuse = ktrue;
    f->dead = kfalse;
    if (head)
        unlinkHead(head);
    f->nextHead = headFlameChunks;
    if (headFlameChunks)
        headFlameChunks->prevHead = f;
    headFlameChunks = f;
    f->prevHead = nullptr;
    f->nextFlameChunk = head;
    numFlameChunksInuse++;
    return f;
}

// Frees the chunk together with everything older in its stream. It does not clear a newer chunk's
// nextFlameChunk or the owner's lastFlameChunk, so callers must cut those first.
static void CG_FreeFlameChunk(flameChunk_t* f)
{
    // the older part of the stream goes first (iteratively: a stream can be long)
    while (f->nextFlameChunk)
    {
        flameChunk_t* older = f->nextFlameChunk;
        // The older chunk is cut out before it is freed, so the recursive call finds nothing
        // behind it and goes one level deep. With A, B, C, freeing A releases B, then C, then A
        // itself.
        f->nextFlameChunk = older->nextFlameChunk;
        older->nextFlameChunk = nullptr;
        CG_FreeFlameChunk(older);
    }
    // A slot that is already free must not enter the free list a second time, or two spawns could
    // hand out the same chunk.
    if (!f->inuse)
        return;
    if (f->prevGlobal)
        f->prevGlobal->nextGlobal = f->nextGlobal;
    else if (activeFlameChunks == f)
        activeFlameChunks = f->nextGlobal;
    if (f->nextGlobal)
        f->nextGlobal->prevGlobal = f->prevGlobal;
    unlinkHead(f);
    f->inuse = kfalse;
    f->dead = kfalse;
    f->nextGlobal = freeFlameChunks;
    f->prevGlobal = nullptr;
    if (freeFlameChunks)
        freeFlameChunks->prevGlobal = f;
    freeFlameChunks = f;
    numFlameChunksInuse--;
}

// Straight-line position at the given time, measured from the last base point: 1200 units per
// second over 50 ms gives 60 units along velDir.
static void CG_FlameCalcOrg(const flameChunk_t* f, int time, vec3_t out)
{
    VectorMA(f->baseOrg, f->velSpeed * (float)(time - f->baseOrgTime) / 1000.0f, f->velDir, out);
}

// A backLerp of 1 gives the old value and 0 the new one.
static void CG_FlameLerpVec(const vec3_t oldV, const vec3_t newV, float backLerp, vec3_t out)
{
    for (int i = 0; i < 3; i++)
        out[i] = newV[i] * (1 - backLerp) + oldV[i] * backLerp;
}

static void fillChunk(flameChunk_t* f, centity_t* cent, int t, const vec3_t org, const vec3_t fwd,
                      float s, int firing, kboolean continued)
{
    // Half of the speed scale acts on speed and lifetime. Scale 1 gives h = 1, 1200 units per
    // second, 2125 ms and a largest size of 140. Scale 2 gives h = 1.5, 1800 units per second,
    // 1416 ms, and 280 capped to 200. The scale must be above zero, because the launch spacing and
    // the ignition time divide by it.
    double h = 0.5 + 0.5 * s;
    // The start time may lie before cg.time for chunks launched between frames; the move pass then
    // flies them forward from baseOrgTime.
    f->timeStart = f->baseOrgTime = t;
    f->timeEnd = (int)(t + flameLife / h);
    f->size = s;
    f->sizeMax = flameStartMax * s < flameMaxSize ? flameStartMax * s : flameMaxSize;
    f->sizeRand = 0;
    VectorCopy(org, f->baseOrg);
    VectorCopy(fwd, f->velDir);
    VectorCopy(fwd, f->startVelDir);
    VectorCopy(fwd, f->parentFwd);
    double speed = flameSpeed * h;
    // Later chunks of an ignition stream fly 4.5 times as fast but live for 10 ms, as set in
    // blueLife below.
    if (continued && !firing)
        speed *= 4.5;
    f->velSpeed = (float)speed;
    f->rollAngle = (float)((double)CG_FxCrandom() * 179);
    f->ignitionOnly = firing ? kfalse : ktrue;
    if (firing)
        f->blueLife = flameBlueLife;
    else
        f->blueLife = continued ? 10 : (int)(0.3 * flameBlueLife / s);
    f->gravity = 0;
    f->speedScale = s;
    f->lastFriction = cg.time;
    f->lastFrictionTake = cg.time;
    f->ownerCent = cent->currentState.number;
    VectorCopy(org, f->org);
}

// Extends the owner's current stream or starts a new one. When continuing, it fills the time since
// the newest chunk with evenly spaced launches, blending origin and aim from the previous call to
// this one. The origin and angles stored at the end are the starting point of the next call's
// blend.
void CG_FireFlameChunks(centity_t* cent, const vec3_t origin, const vec3_t angles, float speedScale,
                        int firing)
{
    int owner = cent->currentState.number;
    if (owner < 0 || owner >= MAX_GENTITIES)
        return;
    centFlameInfo_t* info = &centFlameInfo[owner];
    float s = speedScale;
    vec3_t thisFwd;
    AngleVectors(angles, thisFwd, NULL, NULL);

    // the firing value is compared as given (the effect event passes 2)
    kboolean continuing = info->lastClientFrame == cent->currentState.frame &&
                          info->lastFlameChunk && info->lastFiring == firing;
    info->lastFiring = firing;

    if (continuing)
    {
        vec3_t lastFwd;
        AngleVectors(info->lastAngles, lastFwd, NULL, NULL);
        // Worked case at scale 1 while firing, 16 ms after the last chunk: timeInc is 6.67 ms and
        // fracInc 0.417. Chunks start at +6 ms with backLerp 0.583, at +13 ms with 0.167, and then
        // at +16 ms with 0. Without firing the spacing is halved.
        double timeInc = (firing ? 1000.0 : 500.0) * flameChunkGap / (flameSpeed * s);
        double fracInc = timeInc / (double)CG_TimeSince(cg.time, info->lastFlameChunk->timeStart);
        double ft = info->lastFlameChunk->timeStart + timeInc;
        double backLerp = 1;
        int launched = 0;
        int t;
        while ((t = (int)ft) <= cg.time)
        {
            backLerp -= fracInc;
            vec3_t org, fwd;
            CG_FlameLerpVec(info->lastOrigin, origin, (float)backLerp, org);
            trace_t trace;
            // A trace of no length, which just asks whether the launch point lies inside something
            // solid.
            CG_Trace(&trace, org, NULL, NULL, org, owner, flameMask);
            if (trace.startsolid)
                return;
            flameChunk_t* f = CG_SpawnFlameChunk(info->lastFlameChunk);
            if (!f)
            {
                // With the pool empty, the newest chunk's start is moved to now, so the next call
                // does not try to make up the whole gap at once.
                info->lastFlameChunk->timeStart = cg.time;
                return;
            }
            CG_FlameLerpVec(lastFwd, thisFwd, (float)backLerp, fwd);
            CG_FxNormalize(fwd);
            fillChunk(f, cent, t, org, fwd, s, firing, ktrue);
            info->lastFlameChunk = f;
            if (++launched == FLAME_CHUNKS_PER_CALL)
            {
                // The cap on launches was reached. Moving the start time to now drops the
                // remaining backlog, while baseOrgTime keeps the true launch time for the flight.
                f->timeStart = cg.time;
                break;
            }
            double next = ft + timeInc;
            // The next regular step would pass the current time, so one more chunk is placed at
            // cg.time. Setting backLerp to fracInc makes the subtraction at the top of the loop
            // give exactly 0, the present nozzle position.
            if (cg.time < (int)next && t < cg.time)
            {
                // the last chunk of the frame sits exactly at the nozzle now
                ft = cg.time;
                backLerp = fracInc;
            }
            else
                ft = next;
        }
    }
    else
    {
        // A broken stream is not linked to the new chunk. It stays on the head list as its own
        // stream and burns out there.
        flameChunk_t* f = CG_SpawnFlameChunk(nullptr);
        if (!f)
            return;
        fillChunk(f, cent, cg.time, origin, thisFwd, s, firing, kfalse);
        info->lastFlameChunk = f;
    }
    VectorCopy(angles, info->lastAngles);
    VectorCopy(origin, info->lastOrigin);
    info->lastClientFrame = cent->currentState.frame;
}

// --- motion

static void applyFriction(flameChunk_t* f)
{
    // Friction is taken in steps of more than 50 ms. A chunk at speed 1 or less is left alone, so
    // one that was stopped is not lifted to the minimum of 60 below.
    if (!(f->velSpeed > 1 && f->lastFrictionTake < (long long)cg.time - 50))
        return;
    // Speed drops by 2400 units per second for each second: after 60 ms, 1200 becomes 1056.
    float change = (float)CG_TimeSince(cg.time, f->lastFrictionTake) / -1000.0f * 2400;
    if (f->velSpeed || change)
    {
        f->velSpeed += change;
        if (f->velSpeed < 60)
            f->velSpeed = 60;
    }
    f->lastFrictionTake = cg.time;
}

static void grow(flameChunk_t* f)
{
    if (!(f->size < f->sizeMax))
        return;
    // Rates are in size units per millisecond. In the blue phase it is 140 / 2125, about 0.066;
    // afterwards it is fast enough to cover sizeMax in 0.3 of flameLife, about 0.22 for a size of
    // 140.
    float rate = CG_TimeSince(cg.time, f->timeStart) < f->blueLife ? flameStartMax / flameLife
                                                                   : f->sizeMax / flameLife / 0.3f;
    // Uses the time since baseOrgTime, so growth has to run before the flight loop moves that time
    // up to now.
    f->size += rate * (float)CG_TimeSince(cg.time, f->baseOrgTime);
    if (f->size > f->sizeMax)
        f->size = f->sizeMax;
    f->sizeRate = rate;
}

// the normal to bounce off, or false when the flight goes on unhindered
static kboolean bounceNormal(const flameChunk_t* f, const trace_t* trace, vec3_t normal)
{
    if (trace->fraction < 1)
    {
        VectorCopy(trace->plane.normal, normal);
        return ktrue;
    }
    // Without a hit, a chunk of another owner that comes within 32 units of the viewing player's
    // origin is still turned back, as if it had struck a wall facing it.
    if (!cg.snap || f->ownerCent == cg.snap->ps.clientNum || (cg.snap->ps.eFlags & 1))
        return kfalse;
    if (CG_FxDistance(f->baseOrg, cg.snap->ps.origin) >= 32)
        return kfalse;
    VectorNegate(f->velDir, normal);
    return ktrue;
}

// Flies the chunk up to the current time, in several legs if it bounces. Each leg ends at the
// trace's end point, and the time left over is spent on the reflected path.
static void CG_MoveFlameChunk(flameChunk_t* f)
{
    applyFriction(f);
    grow(f);
    while (f->velSpeed > 1 && f->baseOrgTime != cg.time)
    {
        vec3_t end;
        CG_FlameCalcOrg(f, cg.time, end);
        trace_t trace;
        CG_Trace(&trace, f->baseOrg, NULL, NULL, end, f->ownerCent, flameMask);
        // A chunk that starts in solid is just marked; its slot is released later, when the stream
        // is walked.
        if (trace.startsolid)
        {
            f->velSpeed = 0;
            f->dead = ktrue;
            break;
        }
        if (trace.surfaceFlags & 0x10)
            break;
        VectorCopy(trace.endpos, f->baseOrg);
        // Charges the leg for the time it used: a hit at fraction 0.25 with 40 ms to go uses 10 ms
        // and leaves 30 ms for the next leg.
        f->baseOrgTime += (int)(trace.fraction * (float)CG_TimeSince(cg.time, f->baseOrgTime));
        vec3_t normal;
        if (!bounceNormal(f, &trace, normal))
            break;
        float d = DotProduct(f->velDir, normal);
        // Mirrors the direction at the surface by taking away twice its part along the normal.
        VectorMA(f->velDir, -2 * d, normal, f->velDir);
        CG_FxNormalize(f->velDir);
        VectorCopy(f->velDir, f->parentFwd);
        // Head-on (d = -1) keeps an eighth of the speed, a grazing hit (d near 0) about 0.31. The
        // factor never exceeds one half, so repeated bounces soon bring the speed to 1 or less and
        // end the loop.
        f->velSpeed = (float)(f->velSpeed * 0.5 * (0.25 + 0.75 * ((double)d + 1) * 0.5));
    }
    CG_FlameCalcOrg(f, cg.time, f->org);
    // A stopped chunk skips the loop, so its base time is brought up here; otherwise growth would
    // count the same milliseconds again in the next frame.
    f->baseOrgTime = cg.time;
}

// --- drawing

static void CG_AddFlameSpriteToScene(flameChunk_t* f, float lifeFrac, float alpha)
{
    if (alpha < 0)
        return;
    float radius = f->size * 0.5f;
    if (radius < 6)
        radius = 6;
    if (CG_CullPointAndRadius(f->org, radius))
        return;
    // Life picks one of 45 frames: 0.5 gives frame 22, and 1 would give 45 and is held at 44.
    int index = (int)std::floor(lifeFrac * 45);
    index = index < 0 ? 0 : index > 44 ? 44 : index;
    const refdef_t* view = cg.refdef_current ? cg.refdef_current : &cg.refdef;
    vec3_t lineEnd, projected, v;
    VectorMA(view->vieworg, 1024, view->viewaxis[0], lineEnd);
    CG_FxProjectOntoLine(f->org, view->vieworg, lineEnd, projected);
    VectorSubtract(projected, view->vieworg, v);
    if (VectorLength(v) == 0 || DotProduct(v, view->viewaxis[0]) < 0)
        return;
    polyBuffer_t* pb = CG_PB_FindFreePolyBuffer(flameShaders[index], 4, 6);
    if (!pb)
        return;

    vec3_t rr, ru;
    CG_FxRollAxes(spriteRight0, spriteUp0, f->rollAngle, rr, ru);
    float sr = radius / 1.481f;
    vec3_t p;
    VectorMA(f->org, -sr, ru, p);
    VectorMA(p, -radius, rr, p);
    // The steps add up, so p walks round the quad from corner to corner. It is 2 * radius long on
    // one axis and shorter by the factor 1.481 on the other.
    const float steps[4][2] = {{0, 0}, {2 * sr, 0}, {0, 2 * radius}, {-2 * sr, 0}};
    static const float st[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    byte c = (byte)(int)(alpha * 255);
    int n = pb->numVerts;
    for (int i = 0; i < 4; i++)
    {
        VectorMA(p, steps[i][0], ru, p);
        VectorMA(p, steps[i][1], rr, p);
        VectorCopy(p, pb->xyz[n + i]);
        pb->xyz[n + i][3] = 0;
        pb->st[n + i][0] = st[i][0];
        pb->st[n + i][1] = st[i][1];
        pb->color[n + i][0] = pb->color[n + i][1] = pb->color[n + i][2] = pb->color[n + i][3] = c;
    }
    static const int order[6] = {0, 1, 2, 2, 3, 0};
    for (int i = 0; i < 6; i++)
        pb->indicies[pb->numIndicies + i] = n + order[i];
    pb->numVerts += 4;
    pb->numIndicies += 6;
}

// Folds the older neighbour f2 into f1. The survivor takes over f2's flight, size and times but
// keeps its own org, roll and blueLife until the next move.
static void CG_MergeFlameChunks(flameChunk_t* f1, flameChunk_t* f2)
{
    if (f1->nextFlameChunk != f2)
        CG_Error("CG_MergeFlameChunks: f2 doesn't follow f1, cannot merge\n");
    f1->nextFlameChunk = f2->nextFlameChunk;
    // Must be cleared before the free below, which would otherwise release the rest of the stream
    // too.
    f2->nextFlameChunk = nullptr;
    VectorCopy(f2->velDir, f1->velDir);
    VectorCopy(f2->baseOrg, f1->baseOrg);
    f1->baseOrgTime = f2->baseOrgTime;
    f1->velSpeed = f2->velSpeed;
    f1->sizeMax = f2->sizeMax;
    f1->size = f2->size;
    f1->timeStart = f2->timeStart;
    f1->timeEnd = f2->timeEnd;
    CG_FreeFlameChunk(f2);
}

// Absorbs older chunks for as long as the next one is close, similar in size and age, and flying
// nearly the same way. The allowed distance grows with life and size: at lifeFrac 0.5 and size 100
// it is 19.25 units.
static void mergeForward(flameChunk_t* f)
{
    for (flameChunk_t* g = f->nextFlameChunk; g; g = f->nextFlameChunk)
    {
        float reach = (f->lifeFrac * 0.9f + 0.1f) * f->size * 0.35f;
        if (!(CG_FxDistance(f->org, g->org) < reach && std::fabs(f->size - g->size) < 40 &&
              std::abs(f->timeStart - g->timeStart) < 100 &&
              DotProduct(f->velDir, g->velDir) > 0.99f))
            break;
        CG_MergeFlameChunks(f, g);
    }
}

// State carried along one stream while it is drawn, from the newest chunk to the oldest.
typedef struct
{
    flameChunk_t* lastBlueChunk;
    int blueTrailHead;
    int fuelTrailHead;
    float lastFuelAlpha;
} flameStreamRun_t;

static kboolean blueFlag(const flameChunk_t* f, const flameChunk_t* head,
                         const flameStreamRun_t* run)
{
    // Both ends of the stream qualify, and so does any chunk while none has been recorded. Others
    // must lie at least half their size from the last one and not behind it along their own
    // flight, which keeps the trail from folding back.
    if (!f->nextFlameChunk || f == head || !run->lastBlueChunk)
        return ktrue;
    vec3_t v;
    VectorSubtract(f->org, run->lastBlueChunk->org, v);
    return VectorLength(v) >= f->size * 0.5f && DotProduct(v, f->velDir) >= 0 ? ktrue : kfalse;
}

static float fuelAlpha(const flameChunk_t* f, float lived)
{
    if (!f->nextFlameChunk)
        return 0;
    // For a blueLife of 108 the fuel fades in until about 28 ms, stays full until about 133 ms and
    // is gone at about 140 ms.
    float T = lived / 1.3f, B = (float)f->blueLife;
    float a;
    if (T < 0.2f * B)
        a = T / (0.2f * B);
    else if (T < 0.95f * B)
        a = 1;
    else
        a = (T - 0.95f * B) / (-0.05f * B) + 1;
    return a > 0 ? a : 0;
}

// the blue zone near the nozzle; returns whether the chunk may merge
static kboolean addBlueZone(flameChunk_t* f, const flameChunk_t* head, float lived,
                            flameStreamRun_t* run, flameSoundStatus_t* status)
{
    static const vec3_t white = {1, 1, 1};
    kboolean blue = blueFlag(f, head, run);
    if (!f->ignitionOnly)
    {
        // Twenty burning chunks in this zone bring the stream sound to full volume.
        status->streamVolume += 0.05f;
        if (status->streamVolume > 1)
            status->streamVolume = 1;
    }
    if (!blue)
        return ktrue;
    if (lived * 3 < f->blueLife)
    {
        int n = cg.time / 50;
        // Adding n / 2 makes the frames advance unevenly, 0, 1, 3, 4, 6, 7, with a change every 50
        // ms.
        qhandle_t shader = nozzleShaders[(n + n / 2) % 8];
        float width = f->ignitionOnly ? f->size * 2 : f->size;
        run->blueTrailHead =
            CG_AddTrailJunc(run->blueTrailHead, NULL, shader, cg.time, STYPE_STRETCH, f->org, 1, 1,
                            1, width, 200, TJFL_NOCULL | TJFL_FIXDISTORT, white, white, 1, 5);
        if (f->ignitionOnly)
        {
            run->lastBlueChunk = f;
            return ktrue;
        }
    }
    kboolean mayMerge = ktrue;
    if (!f->ignitionOnly)
    {
        float a = fuelAlpha(f, lived);
        // Looking at the previous alpha too lets one junction with alpha 0 through, so the trail
        // ends faded out.
        if (a > 0 || run->lastFuelAlpha > 0)
        {
            vec3_t color = {a, a, a};
            float width = f->size * 0.5f < f->sizeMax * 0.25f ? f->size * 0.5f : f->sizeMax * 0.25f;
            run->fuelTrailHead = CG_AddTrailJunc(
                run->fuelTrailHead, NULL, cg_fxMedia.flamethrowerFireStream, cg.time, STYPE_REPEAT,
                f->org, 1, a, a, width, 200, TJFL_CROSSOVER | TJFL_NOCULL | TJFL_FIXDISTORT, color,
                color, 0.5f, 1.5f);
            run->lastFuelAlpha = a;
            // A chunk used as a fuel junction does not absorb those behind it, so they can become
            // junctions in turn.
            mayMerge = kfalse;
        }
    }
    // The pointer stays valid during the walk, since merging and cutting free chunks further down
    // the stream, not ones already passed.
    run->lastBlueChunk = f;
    return mayMerge;
}

static void addStreamLight(const flameChunk_t* head, int owner, kboolean isClientFlame,
                           const vec3_t lightOrg, float lightWeight, float totalSize)
{
    // One burning stream per owner claims the light for a client frame. Ignition streams do not
    // claim it, so they cannot block a burning one.
    if (lastFlameOwner == owner && nextFlameLight == cg.clientFrame)
        return;
    if (!head->ignitionOnly)
    {
        lastFlameOwner = owner;
        nextFlameLight = cg.clientFrame;
    }
    if (!(lightWeight > 0))
        return;
    // The clamp gives a base intensity from 0.4 to 2.5; the flicker then varies it by up to a
    // fifth, and the result is capped at 2.
    float size = totalSize < 80 ? 80 : totalSize > 500 ? 500 : totalSize;
    float intensity =
        (float)((1 + 0.2 * std::sin(cg.time / 50.0) * std::cos(cg.time / 43.0)) * size * 0.005);
    if (intensity > 2)
        intensity = 2;
    vec3_t origin;
    VectorScale(lightOrg, 1.0f / lightWeight, origin);
    if (head->ignitionOnly)
        trap_R_AddLightToScene(origin, 80, intensity, 0.2f, 0.21f, 0.5f, 0, 0);
    else if (isClientFlame || (cg.snap && owner == cg.snap->ps.clientNum))
        trap_R_AddLightToScene(origin, 320, intensity, 1.0f, 0.603922f, 0.207843f, 0, 0);
}

// Walks one stream from newest to oldest, drawing it and summing up its light and sound. The blue
// zone is kept to the stream the owner is still attached to.
static void CG_AddFlameToScene(flameChunk_t* head)
{
    int owner = head->ownerCent;
    centFlameInfo_t* info = &centFlameInfo[owner];
    flameSoundStatus_t* status = &centFlameStatus[owner];
    kboolean isClientFlame = info->lastFlameChunk == head ? ktrue : kfalse;
    kboolean firing = (cg_entities[owner].currentState.eFlags & 0x80) ? ktrue : kfalse;
    // While the owner fires, ages count from the newest chunk's start, so the head has age 0.
    // Otherwise they count from now, and the blue zone ages away.
    int headTime = isClientFlame && firing ? head->timeStart : cg.time;
    const refdef_t* view = cg.refdef_current ? cg.refdef_current : &cg.refdef;

    flameStreamRun_t run = {nullptr, 0, 0, 1};
    vec3_t lightOrg = {0, 0, 0};
    float lightWeight = 0, totalSize = 0;
    flameChunk_t* prev = nullptr;
    for (flameChunk_t* f = head; f; prev = f, f = f->nextFlameChunk)
    {
        // Cutting at a dead chunk releases everything older with it. The link is cleared first so
        // this stream does not point into the free list.
        if (f->nextFlameChunk && f->nextFlameChunk->dead)
        {
            flameChunk_t* dead = f->nextFlameChunk;
            f->nextFlameChunk = nullptr;
            CG_FreeFlameChunk(dead);
        }
        float vdist = CG_FxDistance(view->vieworg, f->org);
        if (prev && status->blowVolume < 1)
        {
            float b = DotProduct(prev->startVelDir, f->startVelDir);
            if (b < 1 && vdist < 1024)
            {
                // Sweeping the nozzle makes the blow sound louder: a difference of 0.001 in the
                // dot product already adds 0.5 close to the viewer, falling to nothing at 1024
                // units.
                status->blowVolume += (1 - b) * 500 * (1 - vdist / 1024);
                if (status->blowVolume > 1)
                    status->blowVolume = 1;
            }
        }
        float lived = (float)(headTime - f->timeStart);
        kboolean mayMerge = ktrue;
        if (!f->ignitionOnly && f->velSpeed < 1)
            CG_AddFlameSpriteToScene(f, f->lifeFrac, 1);
        else if (isClientFlame && lived * 0.5f < f->blueLife)
            mayMerge = addBlueZone(f, head, lived, &run, status);

        if (!f->ignitionOnly && lived > 0.2f * f->blueLife)
        {
            if (mayMerge)
                mergeForward(f);
            float lifeFrac = (lived - 0.2f * f->blueLife) / (flameLife - 0.2f * f->blueLife);
            // Full opacity holds until lifeFrac is about 0.29, then fades to 0 at 1. Chunks that
            // outlive flameLife, as at low speed scales, get a negative alpha, which the sprite
            // code rejects.
            float alpha = (1 - lifeFrac) * 1.4f;
            CG_AddFlameSpriteToScene(f, lifeFrac, alpha > 1 ? 1 : alpha);
        }
        float w = f->size / 20;
        lightWeight += w;
        // Sums positions weighted by size, so large chunks pull the light towards them;
        // addStreamLight divides by the total weight.
        VectorMA(lightOrg, w, f->org, lightOrg);
        totalSize += f->size;
    }
    addStreamLight(head, owner, isClientFlame, lightOrg, lightWeight, totalSize);
}

// Runs in two passes. The first moves chunks and marks the burnt-out ones without freeing, so the
// active list stays intact while it is walked; the second frees or draws stream by stream.
void CG_AddFlameChunks(void)
{
    const refdef_t* view = cg.refdef_current ? cg.refdef_current : &cg.refdef;
    VectorCopy(view->viewaxis[1], flameRight);
    VectorCopy(view->viewaxis[2], flameUp);
    CG_FxRollFreeAxes(view->viewaxis[0], spriteRight0, spriteUp0);
    std::memset(centFlameStatus, 0, sizeof(centFlameStatus));

    for (flameChunk_t* f = activeFlameChunks; f; f = f->nextGlobal)
    {
        if (f->dead)
            continue;
        if (cg.time > f->timeEnd ||
            (f->ignitionOnly && CG_TimeSince(cg.time, f->timeStart) > f->blueLife))
        {
            f->dead = ktrue;
            continue;
        }
        CG_MoveFlameChunk(f);
        f->lifeFrac =
            (float)CG_TimeSince(cg.time, f->timeStart) / (float)(f->timeEnd - f->timeStart);
    }

    flameChunk_t* next;
    for (flameChunk_t* head = headFlameChunks; head; head = next)
    {
        // Saved first, because freeing the head clears its links. The following head belongs to
        // another stream and is not freed with it.
        next = head->nextHead;
        centFlameInfo_t* info = &centFlameInfo[head->ownerCent];
        if (head->dead)
        {
            if (info->lastFlameChunk == head)
            {
                // Dropping the owner's pointer makes the next launch start a new stream instead of
                // linking to a freed slot.
                info->lastFlameChunk = nullptr;
                info->lastClientFrame = 0;
            }
            CG_FreeFlameChunk(head);
            continue;
        }
        // Leftover ignition streams that the owner no longer feeds are not drawn; they stay listed
        // until they expire.
        if (head->ignitionOnly && info->lastFlameChunk != head)
            continue;
        CG_AddFlameToScene(head);
    }
}

void CG_UpdateFlamethrowerSounds(void)
{
    static const vec3_t still = {0, 0, 0};
    for (flameChunk_t* head = headFlameChunks; head; head = head->nextHead)
    {
        int owner = head->ownerCent;
        centFlameInfo_t* info = &centFlameInfo[owner];
        const flameSoundStatus_t* status = &centFlameStatus[owner];
        // An owner may have several streams, but the blow and stream sounds are added once per
        // time step, at the first head found.
        if (info->lastSoundUpdate != cg.time)
        {
            float blow = status->blowVolume * 255;
            trap_S_AddLoopingSound(head->org, still, cg_fxMedia.flameBlowSound,
                                   (int)(blow > 30 ? blow : 30), 0);
            if (status->streamVolume != 0)
                trap_S_AddLoopingSound(head->org, still, cg_fxMedia.flameStreamSound,
                                       (int)(status->streamVolume * 255), 0);
            info->lastSoundUpdate = cg.time;
        }
        for (flameChunk_t* f = head; f; f = f->nextFlameChunk)
            if (f->blueLife + 100 < CG_TimeSince(cg.time, f->timeStart))
                trap_S_AddLoopingSound(f->org, still, cg_fxMedia.flameSound,
                                       (int)(f->size / 200 * 0.2f * 255), 0);
    }
}

void CG_FlameDamage(int owner, const vec3_t org, float radius)
{
    (void)owner;
    (void)org;
    (void)radius;
}

// Writes a shader script with one block per animation frame. With the compressed option a block
// names two images, one from the _lg directory for mapcomp and one for mapnocomp.
void CG_GenerateShaders(const char* filename, const char* shaderName, const char* dir,
                        int numFrames, const char* srcBlend, const char* dstBlend,
                        const char* extras, kboolean compressedVersionAvailable, kboolean nomipmap)
{
    fileHandle_t f;
    trap_FS_FOpenFile(filename, &f, FS_WRITE);
    char buffer[512];
    for (int i = 0; i < numFrames; i++)
    {
        // Image files count from 0 with three digits and shader names from 1, so i = 12 pairs name
        // 13 with spr012.
        int d0 = i / 100, d1 = (i % 100) / 10, d2 = i % 10;
        if (compressedVersionAvailable)
            Com_sprintf(buffer, sizeof(buffer),
                        "%s%i\n{\n\tnofog%s\n\tallowCompress\n\tcull none\n\t{\n\t\tmapcomp "
                        "sprites/%s_lg/spr%i%i%i.tga\n\t\tmapnocomp "
                        "sprites/%s/spr%i%i%i.tga\n\t\tblendFunc %s %s\n%s\t}\n}\n",
                        shaderName, i + 1, nomipmap ? "\n\tnomipmaps" : "", dir, d0, d1, d2, dir,
                        d0, d1, d2, srcBlend, dstBlend, extras);
        else
            Com_sprintf(buffer, sizeof(buffer),
                        "%s%i\n{\n\tnofog%s\n\tallowCompress\n\tcull none\n\t{\n\t\tmap "
                        "sprites/%s/spr%i%i%i.tga\n\t\tblendFunc %s %s\n%s\t}\n}\n",
                        shaderName, i + 1, nomipmap ? "\n\tnomipmap" : "", dir, d0, d1, d2,
                        srcBlend, dstBlend, extras);
        trap_FS_Write(buffer, K_strlenInt(buffer), f);
    }
    trap_FS_FCloseFile(f);
}
