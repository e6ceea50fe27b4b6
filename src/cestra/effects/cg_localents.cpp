// The local entity pool: 768 client-only effect records on a circular active list (the
// sentinel's prev is the oldest, its next the newest) and a singly linked free list. A full
// pool takes over its oldest record; the per-frame pass is the only place records die of age.
#include <cmath>
#include <climits>
#include <cstring>

#include "cg_effects.h"
#include "cg_fxlib.h"
#include "cg_players.h"

localEntity_t cg_localEntities[MAX_LOCAL_ENTITIES];
// The sentinel is a record outside the pool. Only its two links matter: it is not drawn, aged or
// freed, and it spares the list code any special case for an empty list or an end.
localEntity_t cg_activeLocalEntities;
localEntity_t* cg_freeLocalEntities;
// Number of active records. It rises only when a record leaves the free list, so it stays at 768
// while a full pool recycles its oldest.
int localEntCount;

// the record the pass is running: a spawn from its rule must not take it over
static localEntity_t* cg_passLocalEntity;

// Truncates toward zero and keeps the low eight bits, so values wrap instead of clamping: 300
// gives 44 and -1 gives 255. Anything outside the 16-bit range gives 0.
int CG_ColorByte(kext_t v)
{
    // Written as a negated range test so that NaN, which fails both comparisons, also ends up
    // here.
    if (!(v > -32769 && v < 32768))
        return 0;
    return (int)v & 0xff;
}

int CG_TimeFromReal(kext_t v)
{
    // Converting an out-of-range or NaN value to int is undefined in C++, so those cases are
    // answered with INT_MIN before the cast.
    if (!(v >= -2147483648.0L && v < 2147483648.0L))
        return INT_MIN;
    return (int)v;
}

// Has to run before the first allocation: with zeroed globals the free list is empty and the
// sentinel's prev is null, so there would be no record to hand out.
void CG_InitLocalEntities(void)
{
    std::memset(cg_localEntities, 0, sizeof(cg_localEntities));
    std::memset(&cg_activeLocalEntities, 0, sizeof(cg_activeLocalEntities));
    cg_activeLocalEntities.next = &cg_activeLocalEntities;
    cg_activeLocalEntities.prev = &cg_activeLocalEntities;
    cg_freeLocalEntities = cg_localEntities;
    // Stops one short, so the last record keeps the null next from the clear above, and that null
    // ends the free list.
    for (int i = 0; i < MAX_LOCAL_ENTITIES - 1; i++)
        cg_localEntities[i].next = &cg_localEntities[i + 1];
    localEntCount = 0;
    cg_passLocalEntity = nullptr;
}

// A record is active when both neighbours point back at it; a freed record keeps a stale prev
// whose next has moved on, which also catches a second free.
static void unlinkLocalEntity(localEntity_t* le)
{
    // A record that has not been used since the clear has a null prev, so the null tests must come
    // before the neighbours are followed.
    if (!le->prev || !le->next || le->prev->next != le || le->next->prev != le)
        CG_Error("CG_FreeLocalEntity: not active");
    le->prev->next = le->next;
    le->next->prev = le->prev;
}

void CG_FreeLocalEntity(localEntity_t* le)
{
    unlinkLocalEntity(le);
    localEntCount--;
    // The free list reuses next, so this may only happen after the unlink, which still needs the
    // old value. prev is left alone.
    le->next = cg_freeLocalEntities;
    cg_freeLocalEntities = le;
}

localEntity_t* CG_AllocLocalEntity(void)
{
    localEntity_t* le;
    if (cg_freeLocalEntities)
    {
        le = cg_freeLocalEntities;
        cg_freeLocalEntities = le->next;
        localEntCount++;
    }
    else
    {
        // No free record means all are active. One is unlinked and relinked as the newest, so the
        // count does not change.
        le = cg_activeLocalEntities.prev;
        if (le == cg_passLocalEntity && le->prev != &cg_activeLocalEntities)
            le = le->prev;
        unlinkLocalEntity(le);
    }
    // The caller gets a zeroed record and must fill in its type and times. An endTime left at 0
    // makes the next pass free the record once cg.time is 0 or more.
    std::memset(le, 0, sizeof(*le));
    le->next = cg_activeLocalEntities.next;
    le->prev = &cg_activeLocalEntities;
    cg_activeLocalEntities.next->prev = le;
    cg_activeLocalEntities.next = le;
    return le;
}

// --- shared pieces of the rules

static float remainingLife(const localEntity_t* le)
{
    // Runs from 1 at spawn to 0 at endTime provided lifeRate is one over the lifetime: for 1000 ms
    // the rate is 0.001, and 250 ms before the end the result is 0.25.
    return (float)((kext_t)(le->endTime - cg.time) * le->lifeRate);
}

static float gravityScale(const localEntity_t* le)
{
    float g = le->vkrGravity;
    // Zero is what the allocator leaves, so it stands for normal gravity and cannot ask for
    // weightlessness. The g != g test catches NaN.
    return (g == 0 || g != g) ? 1.0f : g;
}

static void evaluatePos(const localEntity_t* le, int atTime, float gravity, vec3_t out)
{
    VKR_BG_EvaluateTrajectory(&le->pos, atTime, out, kfalse, -1, gravity);
}

// the viewer would be inside the sprite: free instead of drawing
static kboolean cullNearView(localEntity_t* le, const refdef_t* view)
{
    // Measures against le->radius, not the scaled refEntity.radius, so the cull distance stays
    // fixed while the sprite grows.
    if (CG_FxDistance(le->refEntity.origin, view->vieworg) < le->radius)
    {
        CG_FreeLocalEntity(le);
        return ktrue;
    }
    return kfalse;
}

static const refdef_t* currentView(void)
{
    return cg.refdef_current ? cg.refdef_current : &cg.refdef;
}

// May free the record, so an adder must call it last and not touch le afterwards.
static void addOrCull(localEntity_t* le, const refdef_t* view)
{
    if (!cullNearView(le, view))
        trap_R_AddRefEntityToScene(&le->refEntity);
}

// a point trace that lets start-in-solid pass (sparks slip through walls that trace badly)
static void stepTrace(localEntity_t* le, const vec3_t newOrigin, trace_t* trace)
{
    CG_Trace(trace, le->refEntity.origin, NULL, NULL, newOrigin, -1, 0x6000081);
    if (trace->startsolid)
    {
        VectorCopy(newOrigin, trace->endpos);
        // A fraction of 1 tells the callers that the move was not blocked, so they neither bounce
        // nor free the record. startsolid itself stays set.
        trace->fraction = 1.0f;
    }
}

static float lifeFraction(const localEntity_t* le, kext_t t)
{
    // Counts up from 0 to 1, the reverse of remainingLife, and ignores lifeRate. endTime must
    // differ from startTime, or this divides by zero.
    return (float)((t - le->startTime) / (kext_t)(le->endTime - le->startTime));
}

// --- adders

static float explosionLightFactor(const localEntity_t* le)
{
    kext_t t = (kext_t)CG_TimeSince(cg.time, le->startTime) / (kext_t)(le->endTime - le->startTime);
    // Full brightness for the first half of the life, then a straight fall to 0: at t = 0.75 the
    // factor is 0.5.
    return t < 0.5L ? 1.0f : (float)(1.0L - (t - 0.5L) * 2);
}

static void addExplosion(localEntity_t* le)
{
    // A negative shader suppresses the model, and the light below is still added.
    if (le->refEntity.customShader >= 0)
        trap_R_AddRefEntityToScene(&le->refEntity);
    float f = explosionLightFactor(le);
    trap_R_AddLightToScene(le->refEntity.origin, 512, f * le->light, le->lightColor[0],
                           le->lightColor[1], le->lightColor[2], 0, 0);
}

static void addSpriteExplosion(localEntity_t* le)
{
    // Works on a copy so that the stored refEntity keeps its spawn values and each frame derives
    // from them afresh.
    refEntity_t re = le->refEntity;
    kext_t c = (kext_t)(le->endTime - cg.time) / (kext_t)(le->endTime - le->startTime);
    // c exceeds 1 when startTime still lies ahead of cg.time. The clamp keeps the radius from
    // dropping below 30 and the sprite from moving backwards.
    if (c > 1)
        c = 1;
    re.shaderRGBA[0] = re.shaderRGBA[1] = re.shaderRGBA[2] = 255;
    re.shaderRGBA[3] = (byte)CG_ColorByte(255 * c * KEXT_DECIMAL(33, 100));
    re.reType = RT_SPRITE;
    // The radius grows from 30 to 72 and the alpha falls from 84 to 0. Halfway through, c is 0.5,
    // which gives radius 51 and alpha 42.
    re.radius = (float)(42 * (1 - c) + 30);
    for (int i = 0; i < 3; i++)
        re.origin[i] = (float)(le->pos.trBase[i] + (1 - c) * le->pos.trDelta[i]);
    if (re.customShader >= 0)
        trap_R_AddRefEntityToScene(&re);
    trap_R_AddLightToScene(re.origin, 320, explosionLightFactor(le), le->lightColor[0],
                           le->lightColor[1], le->lightColor[2], 0, 0);
}

void CG_AddFragment(localEntity_t* le)
{
    vkr_fragmentContext_t context = {vkrSmokeNewBBox, le->vkrGravity, VKR_BG_EvaluateTrajectory,
                                     CG_FragmentBounceSound};
    VKR_CG_AddFragment(le, &context);
}

// fade-in fraction while fading in, else the remaining life
static float fadeInOrLife(const localEntity_t* le)
{
    // With startTime 1000 and fadeInTime 1200, time 1050 gives 1 - 150/200 = 0.25. The strict test
    // on startTime also rules out a zero divisor.
    if (le->fadeInTime > le->startTime && cg.time < le->fadeInTime)
        return (float)(1.0L - (kext_t)(le->fadeInTime - cg.time) /
                                  (kext_t)(le->fadeInTime - le->startTime));
    return remainingLife(le);
}

// the radius rules of the scaling sprites; false when no flag chose
static kboolean scaledRadius(localEntity_t* le, float c)
{
    // The first matching flag wins. For a radius of 40 and c going from 1 to 0, this branch grows
    // from 20 to 40 and the next from 1 to 41. The flare and don't-scale branches leave the radius
    // as it is.
    if (le->leFlags & LEF_SCALE_FROM_HALF)
        le->refEntity.radius = (float)((2 - (kext_t)c) * le->radius * 0.5L);
    else if (le->leFlags & LEF_SCALE_FROM_ONE)
        le->refEntity.radius = (float)((1 - (kext_t)c) * le->radius + 1);
    else if (le->leFlags & LEF_FLARE)
        le->refEntity.renderfx = 8;
    else if (!(le->leFlags & LEF_PUFF_DONT_SCALE))
        return kfalse;
    return ktrue;
}

void CG_AddMoveScaleFade(localEntity_t* le)
{
    float c = fadeInOrLife(le);
    if (!(le->leFlags & LEF_NOFADEALPHA))
        le->refEntity.shaderRGBA[3] = (byte)CG_ColorByte(255 * (kext_t)c * le->color[3]);
    if (le->leFlags & LEF_TUMBLE)
        le->refEntity.rotation = (float)(le->angles.trBase[0] + (kext_t)c * le->angles.trDelta[0]);
    // Uses the remaining life instead of c, so the sprite keeps growing from 8 to radius + 8
    // during the fade-in, when c is rising.
    if (!scaledRadius(le, c))
        le->refEntity.radius = (float)((1 - (kext_t)remainingLife(le)) * le->radius + 8);
    evaluatePos(le, cg.time, gravityScale(le), le->refEntity.origin);
    addOrCull(le, currentView());
}

static void addScaleFadeRGB(localEntity_t* le)
{
    float c = fadeInOrLife(le);
    for (int i = 0; i < 4; i++)
        le->refEntity.shaderRGBA[i] = (byte)CG_ColorByte(255 * (kext_t)c * le->color[i]);
    if (le->leFlags & LEF_TUMBLE)
        le->refEntity.rotation = (float)(le->angles.trBase[0] + (kext_t)c * le->angles.trDelta[0]);
    if (!scaledRadius(le, c))
        le->refEntity.radius = (float)((1 - (kext_t)c) * le->radius + 8);
    evaluatePos(le, cg.time, gravityScale(le), le->refEntity.origin);
    // Culls against the main refdef, not the current view that CG_AddMoveScaleFade uses.
    addOrCull(le, &cg.refdef);
}

static void addFallScaleFade(localEntity_t* le)
{
    kext_t c = remainingLife(le);
    le->refEntity.shaderRGBA[3] = (byte)CG_ColorByte(255 * c * le->color[3]);
    // trDelta[2] is the whole drop over the life, not a speed: with 40 and a quarter of the life
    // left, the sprite is 30 below its base. Only z is written, so the spawner must already have
    // set x and y in refEntity.origin.
    le->refEntity.origin[2] = (float)(le->pos.trBase[2] - (1 - c) * le->pos.trDelta[2]);
    le->refEntity.radius = (float)((1 - c) * le->radius + 16);
    addOrCull(le, currentView());
}

// Neither moves nor culls, so refEntity must be placed completely at spawn.
void CG_AddFadeRGB(localEntity_t* le)
{
    kext_t k = (kext_t)remainingLife(le) * 255;
    for (int i = 0; i < 4; i++)
        le->refEntity.shaderRGBA[i] = (byte)CG_ColorByte(k * le->color[i]);
    trap_R_AddRefEntityToScene(&le->refEntity);
}

static void addScaleFade(localEntity_t* le)
{
    kext_t c = remainingLife(le);
    le->refEntity.shaderRGBA[3] = (byte)CG_ColorByte(255 * c * le->color[3]);
    if (!(le->leFlags & LEF_PUFF_DONT_SCALE))
        le->refEntity.radius = (float)((1 - c) * le->radius + 8);
    addOrCull(le, currentView());
}

void CG_AddSparkElements(localEntity_t* le)
{
    vec3_t newOrigin;
    trace_t trace;
    evaluatePos(le, cg.time, 1.0f, newOrigin);
    stepTrace(le, newOrigin, &trace);
    VectorCopy(trace.endpos, le->refEntity.origin);
    float lifeFrac = lifeFraction(le, cg.time);
    // The width grows from 0 to 3 over the life, or to 6 for sparks that live longer than 400 ms.
    float w = (float)(lifeFrac * 2.0L * 1.5L);
    if (le->endTime - le->startTime > 400)
        w *= 2;
    le->headJuncIndex = CG_AddSparkJunc(le->headJuncIndex, le, le->refEntity.customShader,
                                        le->refEntity.origin, 200, 1 - lifeFrac, 0, w, w);
    // Freed only after the trail point at the impact has been added, since that call still needs
    // the record.
    if (trace.fraction < 1)
        CG_FreeLocalEntity(le);
}

// Moves in fixed 50 ms steps, however long the frame is: from lastTrailTime 1000 to cg.time 1120
// it runs 1050 and 1100 and leaves the rest to the next frame. lastTrailTime must be set at spawn,
// or the steps would start near time 0.
void CG_AddDebrisElements(localEntity_t* le)
{
    // the steps count wide: the last one before the clock's end would wrap an int
    for (long long step = (long long)le->lastTrailTime + 50; step < cg.time; step += 50)
    {
        const int t = (int)step; // before the clock, so inside the int range
        vec3_t newOrigin;
        trace_t trace;
        evaluatePos(le, t, 1.0f, newOrigin);
        stepTrace(le, newOrigin, &trace);
        VectorCopy(trace.endpos, le->refEntity.origin);
        if (le->effectFlags & 1)
        {
            // g falls from 1 to 0.5 over the life, taking the 2000 below down to 1000 and the 60
            // down to 30. A blocked step passes 0 in place of g.
            kext_t g = 0.5L + 0.5L * (1 - (kext_t)lifeFraction(le, t));
            le->headJuncIndex2 = CG_AddSmokeJunc(
                le->headJuncIndex2, le, cg_fxMedia.smokeTrailShader, le->refEntity.origin,
                (int)(2000 * g), trace.fraction == 1 ? (float)g : 0.0f, 1, (float)(int)(60 * g));
        }
        if (trace.fraction < 1)
        {
            CG_ReflectVelocity(le, &trace);
            if ((float)VKR_VectorLengthSquaredValue(le->pos.trDelta) < 1)
            {
                CG_FreeLocalEntity(le);
                return;
            }
            // CG_ReflectVelocity restarts the path at cg.time, but the remaining steps lie before
            // that, so the start is moved back to this step.
            le->pos.trTime = t;
        }
        le->lastTrailTime = t;
    }
}

// Follows several bounces within one frame. Each pass flies toward cg.time, and the loop ends when
// a move is not blocked, the frame is used up, or five passes are done, which bounds the traces in
// a tight corner.
void CG_AddBloodElements(localEntity_t* le)
{
    static const int maxPasses = 5;
    kext_t time = CG_TimeSince(cg.time, cg.frametime); // the frame's start, on the wrapping clock
    for (int pass = 0; pass < maxPasses; pass++)
    {
        vec3_t newOrigin;
        trace_t trace;
        evaluatePos(le, cg.time, 1.0f, newOrigin);
        stepTrace(le, newOrigin, &trace);
        VectorCopy(trace.endpos, le->refEntity.origin);
        // Advances by the part of the frame flown: with cg.time 1000, frametime 50 and fraction
        // 0.4, time goes from 950 to 970. The path then restarts at 970, and the next pass flies
        // the remaining 30 ms.
        time += (kext_t)cg.frametime * trace.fraction;
        float lifeFrac = lifeFraction(le, cg.time);
        le->headJuncIndex =
            CG_AddTrailJunc(le->headJuncIndex, le, cg_fxMedia.bloodTrailShader, cg.time,
                            STYPE_STRETCH, le->refEntity.origin, 200, 1 - lifeFrac, 1 - lifeFrac, 3,
                            5, TJFL_NOCULL, le->color, le->color, 0, 0);
        if (trace.fraction < 1)
        {
            CG_ReflectVelocity(le, &trace);
            le->pos.trTime = CG_TimeFromReal(time);
        }
        if (!(trace.fraction < 1) || time >= cg.time)
            break;
    }
}

void CG_AddFuseSparkElements(localEntity_t* le)
{
    static const vec3_t white = {1, 1, 1};
    long long time = le->lastTrailTime;
    while (time < cg.time)
    {
        const int now = (int)time; // before the clock, so inside the int range
        evaluatePos(le, now, 1.0f, le->refEntity.origin);
        float lifeFrac = lifeFraction(le, now);
        // Half the spark's age at this step, so a point laid 400 ms after spawn is given 200.
        int life = (int)((kext_t)lifeFrac * (le->endTime - le->startTime) * 0.5L);
        le->headJuncIndex =
            CG_AddTrailJunc(le->headJuncIndex, le, cg_fxMedia.sparkParticleShader, now,
                            STYPE_STRETCH, le->refEntity.origin, life, 1, 0, 1 - lifeFrac,
                            1 - lifeFrac, TJFL_SPARKHEADFLARE, white, white, 0, 0);
        time += 10;
        // Can end up a few milliseconds past cg.time. The next frame starts from there, so no step
        // is laid twice.
        le->lastTrailTime = VKR_HoldToInt(time);
    }
}

void CG_AddMovingTracer(localEntity_t* le)
{
    vec3_t start, end, dir;
    evaluatePos(le, cg.time, 1.0f, start);
    VectorNormalize2(le->pos.trDelta, dir);
    // The evaluated position is the tail, and the tracer reaches ahead of it along the launch
    // direction.
    VectorMA(start, cg_tracerLength.value, dir, end);
    CG_DrawTracer(start, end);
}

void CG_AddEmitter(localEntity_t* le)
{
    // breakCount serves as the time of the next particle. It is 0 after allocation, so emission
    // can start at once, and a long frame still yields one particle with no catching up.
    if (cg.time < le->breakCount)
        return;
    vec3_t dir;
    VectorScale(le->angles.trBase, 30, dir);
    CG_Particle_OilParticle(cg_fxMedia.oilParticle, le->pos.trBase, dir, 15000, le->ownerNum);
    le->breakCount = CG_TimeAfter(cg.time, 50);
}

static void gravityFadeOrigin(localEntity_t* le, kext_t c)
{
    for (int i = 0; i < 3; i++)
        le->refEntity.origin[i] = (float)(le->pos.trBase[i] + (1 - c) * le->pos.trDelta[i]);
    kext_t age = CG_TimeSince(cg.time, le->startTime);
    // Adds a quadratic drop to the linear drift: with vkrGravity 1 it is 100 units after 500 ms
    // and 400 after 1000. The field is used raw, so 0 means no drop here, unlike in gravityScale.
    le->refEntity.origin[2] += (float)(age * age * le->vkrGravity * -KEXT_DECIMAL(4, 10000));
    if (le->leFlags & LEF_TUMBLE)
        le->refEntity.rotation = (float)(le->angles.trBase[0] + c * le->angles.trDelta[0]);
}

void CG_AddMoveGravityFade(localEntity_t* le)
{
    kext_t c = remainingLife(le);
    // fadeInTime marks where the fade-out begins, and until then the spawn alpha stands. With 1500
    // and an endTime of 2000, time 1750 gives half of the colour's alpha. The divisor is positive
    // because the pass runs adders only before endTime.
    if (le->fadeInTime < cg.time)
        le->refEntity.shaderRGBA[3] =
            (byte)CG_ColorByte(255 * (kext_t)le->color[3] * (le->endTime - cg.time) /
                               (kext_t)(le->endTime - le->fadeInTime));
    gravityFadeOrigin(le, c);
    addOrCull(le, &cg.refdef);
}

static void addGravityFadeRGB(localEntity_t* le)
{
    kext_t c = remainingLife(le);
    // Same timing as in CG_AddMoveGravityFade, but all four channels fade, not just the alpha.
    if (cg.time > le->fadeInTime)
    {
        kext_t k = 255 * (kext_t)(le->endTime - cg.time) / (kext_t)(le->endTime - le->fadeInTime);
        for (int i = 0; i < 4; i++)
            le->refEntity.shaderRGBA[i] = (byte)CG_ColorByte(k * le->color[i]);
    }
    gravityFadeOrigin(le, c);
    addOrCull(le, &cg.refdef);
}

static void addShrinkWiden(localEntity_t* le)
{
    float c = fadeInOrLife(le);
    CG_Printf("here we are reType %i\n", le->refEntity.reType);
    if ((le->leFlags & LEF_FACE_VIEW) && le->refEntity.reType == RT_MODEL && c > 0)
    {
        kext_t k = 1 - (kext_t)c;
        // Shrinks slowly at first and faster toward the end: c = 0.5 still gives 0.75. The axes
        // are rebuilt from the view angles just above, so the scaling does not build up from frame
        // to frame.
        float s = (float)(1 - k * k);
        const float* viewAngles = cg.predictedPlayerState.viewangles;
        CG_Printf("here we are oriented, pitch %f\n", viewAngles[0]);
        vec3_t angles = {viewAngles[0] * 0.33f, viewAngles[1], viewAngles[2]};
        AnglesToAxis(angles, le->refEntity.axis);
        VectorScale(le->refEntity.axis[2], s * le->radius, le->refEntity.axis[2]);
    }
    addOrCull(le, currentView());
}

typedef void (*leAdder_t)(localEntity_t* le);

static void addNothing(localEntity_t* le)
{
    (void)le;
}

// Indexed by leType, so the order must match the enum's values. Slot 0 does nothing, which lets a
// record with a zeroed type age out undrawn.
static const leAdder_t leAdders[] = {
    addNothing,           addExplosion,          addSpriteExplosion,
    CG_AddFragment,       CG_AddMoveScaleFade,   addFallScaleFade,
    CG_AddFadeRGB,        addScaleFade,          CG_AddSparkElements,
    CG_AddDebrisElements, CG_AddBloodElements,   CG_AddFuseSparkElements,
    CG_AddMovingTracer,   CG_AddEmitter,         VKR_CG_AddFlatSpark,
    VKR_CG_AddGlowSpark,  CG_AddMoveGravityFade, addGravityFadeRGB,
    addScaleFadeRGB,      addShrinkWiden,
};

// Walks from oldest to newest. While free records remain, one spawned by a rule goes in at the
// newest end and is reached in this same pass, unless its spawner was itself the newest.
void CG_AddLocalEntities(void)
{
    localEntity_t* sentinel = &cg_activeLocalEntities;
    localEntity_t* le = sentinel->prev;
    while (le != sentinel)
    {
        // the next one to visit is one step younger; the current one may be freed
        localEntity_t* next = le->prev;
        // Expiry is tested before the rule runs, so the adders can count on endTime lying ahead of
        // cg.time.
        if (cg.time >= le->endTime)
            CG_FreeLocalEntity(le);
        else
        {
            // The unsigned cast turns a negative type into a huge number, so one comparison covers
            // both ends of the table.
            if ((unsigned)le->leType >= sizeof(leAdders) / sizeof(leAdders[0]))
                CG_Error("Bad leType: %i", (int)le->leType);
            cg_passLocalEntity = le;
            leAdders[le->leType](le);
            cg_passLocalEntity = nullptr;
        }
        le = next;
    }
}

void CG_ReflectVelocity(localEntity_t* le, trace_t* trace)
{
    vec3_t velocity;
    // truncated wide, then on the wrapping clock: a hit just past INT_MAX lies after INT_MIN
    const long long hit = (long long)((kext_t)CG_TimeSince(cg.time, cg.frametime) +
                                      (kext_t)cg.frametime * trace->fraction);
    int hitTime = (int)(unsigned)hit;
    // Takes the speed at the moment of impact, not at the frame's end, so gravity from after the
    // hit does not enter the bounce.
    VKR_BG_EvaluateTrajectoryDelta(&le->pos, hitTime, velocity, 1.0f);
    float dot = DotProduct(velocity, trace->plane.normal);
    // Mirrors the velocity about the plane and scales all of it: (100, 0, -200) on a level floor
    // with bounceFactor 0.5 becomes (50, 0, 100).
    for (int i = 0; i < 3; i++)
        le->pos.trDelta[i] =
            (float)(((kext_t)velocity[i] - 2 * (kext_t)dot * trace->plane.normal[i]) *
                    le->bounceFactor);
    VectorCopy(trace->endpos, le->pos.trBase);
    // Restarts the path at the frame's end. Callers that still have part of the frame to fly
    // overwrite this after the call.
    le->pos.trTime = cg.time;

    if (le->leMarkType == LEMT_BLOOD && trace->startsolid)
        return;
    kboolean rest = trace->allsolid;
    if (!rest && trace->plane.normal[2] > 0)
    {
        float vz = le->pos.trDelta[2];
        // On a surface facing upward, a bounce that leaves less than 40 of upward speed comes to
        // rest: landing at 70 with bounceFactor 0.5 leaves 35, so it stops.
        rest = (vz < 40 || vz < -cg.frametime * vz) ? ktrue : kfalse;
    }
    // A fragment lying on an entity numbered below the world is paused instead of made stationary.
    // Everything else that rests becomes stationary.
    if (rest)
        le->pos.trType = (le->leType == LE_FRAGMENT && trace->entityNum < ENTITYNUM_WORLD)
                             ? TR_GRAVITY_PAUSED
                             : TR_STATIONARY;
}
