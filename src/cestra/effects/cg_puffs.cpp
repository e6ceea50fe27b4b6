// Smoke puffs, underwater bubble trails and the wind-blown smoke trails of missiles and
// primed landmines.
#include "cg_fxlib.h"
#include "cg_weapons.h"

// Lays chains of short-lived sprites along a path. CG_PyroSmokeTrail works out which time steps
// have passed since the entity's trailTime and has smokeTrailPuff place one puff for each, where
// the trajectory was at that step, drifting with CG_GetWindVector. The puffs are made by
// CG_SmokePuff, which fills a local entity and returns it so that a caller can adjust it.
// CG_BubbleTrail works between two fixed points instead and fills its entities itself. An entity's
// trailTime and miscTime carry the trail's state from frame to frame, so they must persist between
// calls.
#define SMOKE_CHAN_WEAPON 2

// the puffs' own rotation seed, kept across calls
static int smokePuffSeed = 146;

localEntity_t* CG_SmokePuff(const vec3_t origin, const vec3_t velocity, float radius, float red,
                            float green, float blue, float alpha, float duration, int startTime,
                            int fadeInTime, int flags, qhandle_t shader)
{
    localEntity_t* le = CG_AllocLocalEntity();
    le->leFlags = flags;
    le->radius = radius;
    le->refEntity.radius = radius;
    le->refEntity.rotation = 360 * K_random(&smokePuffSeed);
    le->refEntity.shaderTime = (float)startTime * 0.001f;
    le->leType = LE_MOVE_SCALE_FADE;
    le->startTime = startTime;
    // Added as unsigned so that a sum past the end of the int clock wraps instead of being
    // undefined.
    le->endTime = (int)((unsigned)startTime + (unsigned)(int)duration);
    le->fadeInTime = fadeInTime;
    // The life rate covers only the time after the fade-in: start 1000, duration 500 and
    // fadeInTime 1200 end at 1500 with a rate of 1/300.
    int fadeFrom = fadeInTime > startTime ? fadeInTime : startTime;
    le->lifeRate = 1.0f / (float)(int)((unsigned)le->endTime - (unsigned)fadeFrom);
    Vector4Set(le->color, red, green, blue, alpha);
    le->pos.trType = TR_LINEAR;
    le->pos.trTime = startTime;
    VectorCopy(origin, le->pos.trBase);
    VectorCopy(velocity, le->pos.trDelta);
    VectorCopy(origin, le->refEntity.origin);
    le->refEntity.customShader = shader;
    // This hardware gets plain white and a shader of its own; the caller's shader is ignored,
    // though its colour stays in le->color.
    if (cgs.glconfig.hardwareType == GLHW_RAGEPRO)
    {
        le->refEntity.shaderRGBA[0] = le->refEntity.shaderRGBA[1] = 255;
        le->refEntity.shaderRGBA[2] = 255;
        le->refEntity.customShader = cg_fxLibMedia.smokePuffRageProShader;
    }
    else
    {
        le->refEntity.shaderRGBA[0] = (byte)(int)(red * 255);
        le->refEntity.shaderRGBA[1] = (byte)(int)(green * 255);
        le->refEntity.shaderRGBA[2] = (byte)(int)(blue * 255);
    }
    le->refEntity.shaderRGBA[3] = 255;
    le->refEntity.reType = RT_SPRITE;
    return le;
}

void CG_BubbleTrail(const vec3_t start, const vec3_t end, float size, float spacing)
{
    // The whole-number step is the divisor of the remainder below, so it must not be 0. A spacing
    // of 0.5 truncates to 0 and also gives no trail.
    int step = (int)spacing;
    if (step <= 0)
        return; // no spacing, no trail
    vec3_t move, direction;
    VectorCopy(start, move);
    VectorSubtract(end, start, direction);
    float length = VectorNormalize(direction);
    // A random offset shorter than one step. With length 100, spacing 32 and index 10, bubbles sit
    // at 10, 42 and 74, and 106 ends the loop.
    int index = CG_FxRand() % step;
    VectorMA(move, (float)index, direction, move);
    // From here on direction is one whole step long, no longer a unit vector.
    VectorScale(direction, spacing, direction);
    while ((float)index < length)
    {
        localEntity_t* le = CG_AllocLocalEntity();
        le->leType = LE_MOVE_SCALE_FADE;
        le->leFlags = LEF_PUFF_DONT_SCALE;
        le->startTime = cg.time;
        le->endTime = CG_TimeFromReal((kext_t)cg.time + 1000 + CG_FxRandom() * (kext_t)250);
        le->lifeRate = 1.0f / (float)(le->endTime - le->startTime);
        refEntity_t* re = &le->refEntity;
        re->shaderTime = (float)cg.time * 0.001f;
        re->reType = RT_SPRITE;
        re->rotation = 0;
        re->radius = size;
        re->customShader = cg_fxMedia.waterBubbleShader;
        re->shaderRGBA[0] = re->shaderRGBA[1] = re->shaderRGBA[2] = re->shaderRGBA[3] = 255;
        le->color[3] = 1;
        le->pos.trType = TR_LINEAR;
        le->pos.trTime = cg.time;
        VectorCopy(move, le->pos.trBase);
        le->pos.trDelta[0] = CG_FxCrandom() * 3;
        le->pos.trDelta[1] = CG_FxCrandom() * 3;
        le->pos.trDelta[2] = CG_FxCrandom() * 5 + 20;
        VectorAdd(move, direction, move);
        index = (int)((float)index + spacing);
    }
}

void CG_GetWindVector(vec3_t direction)
{
    direction[0] = CG_FxRandom() * 0.25f;
    // Only y carries the configured wind; x and z are drawn anew on each call, so every puff
    // drifts a little differently.
    direction[1] = cgs.smokeWindDir;
    direction[2] = CG_FxRandom();
    VectorNormalize(direction);
}

#define SMOKE_TRAIL_STEP 30
// the longest life of a trail puff: after a long pause, older steps would be gone already
#define SMOKE_TRAIL_PUFF_LIFE (2800 - 1 + 4800)

// landmines smoke for one second after priming; false: no smoke this frame
static kboolean landmineSmokes(centity_t* ent, kboolean* tint)
{
    int team = ent->currentState.teamNum;
    if (team <= 7)
    {
        ent->miscTime = 0;
        return kfalse;
    }
    // A miscTime of 0 means the second has not begun. Setting it starts the window and limits the
    // sound to one play, and a teamNum of 7 or less resets it. trailTime moves along so that the
    // trail begins now and not at an old time.
    if (team <= 11 && ent->miscTime == 0)
    {
        ent->miscTime = ent->trailTime = cg.time;
        trap_S_StartSound(NULL, ent->currentState.number, SMOKE_CHAN_WEAPON,
                          cg_fxLibMedia.minePrimedSound);
    }
    if (CG_TimeSince(cg.time, ent->miscTime) > 1000)
        return kfalse;
    *tint = ent->currentState.otherEntityNum2 == 0;
    return ktrue;
}

static void smokeTrailPuff(const centity_t* ent, int stepTime, kboolean landmine, kboolean tint)
{
    vec3_t p;
    // Evaluated at the step's own time and not the current one, so puffs stay evenly spaced in
    // time at any frame rate.
    BG_EvaluateTrajectory(&ent->currentState.pos, stepTime, p, kfalse,
                          ent->currentState.effect2Time);
    (void)CG_FxRand();
    // Shifts the puff sideways by density units. The roll turns one degree per millisecond, a full
    // circle in 360, and puffs laid in one frame share its angle.
    if (ent->currentState.density)
    {
        vec3_t angles, right;
        VectorSet(angles, ent->currentState.apos.trBase[0], ent->currentState.apos.trBase[1],
                  ent->currentState.apos.trBase[2] + (float)(cg.time % 360));
        AngleVectors(angles, NULL, right, NULL);
        VectorMA(p, (float)ent->currentState.density, right, p);
    }
    p[0] += CG_FxCrandom() * 5;
    p[1] += CG_FxCrandom() * 5;
    float r = CG_FxRandom();
    vec3_t velocity;
    CG_GetWindVector(velocity);
    VectorScale(velocity, landmine ? 45.0f : 65.0f, velocity);
    // One draw sets both brightness and size, so larger puffs are paler: r 0.5 gives g 0.75 and
    // radius 80.
    float g = 0.5f + 0.5f * r;
    float radius = 25 + 110 * r;
    float duration = (float)(CG_FxRand() % 2800 + 4800);
    if (tint)
        CG_SmokePuff(p, velocity, radius, g, g, 1, 0.5f, duration, stepTime, 0, 0,
                     cg_fxMedia.smokePuffShader);
    else
        CG_SmokePuff(p, velocity, radius, 1, g, g, 0.5f, duration, stepTime, 0, 0,
                     cg_fxMedia.smokePuffShader);
}

void CG_PyroSmokeTrail(centity_t* ent, const weaponInfo_t* wi)
{
    (void)wi;
    kboolean landmine = ent->currentState.weapon == WP_LANDMINE;
    // For landmines, landmineSmokes reads teamNum as the priming state and replaces this tint.
    kboolean tint = ent->currentState.teamNum == TEAM_ALLIES;
    if (landmine && !landmineSmokes(ent, &tint))
        return;
    // counted wide: the last step may lie past the end of the int clock
    long long firstStep =
        SMOKE_TRAIL_STEP * (((long long)ent->trailTime + SMOKE_TRAIL_STEP) / SMOKE_TRAIL_STEP);
    // firstStep is the first multiple of 30 after the old trailTime. With trailTime 100 and now
    // 185, puffs fall on 120, 150 and 180; the next frame starts at 210, so no step is repeated or
    // lost.
    ent->trailTime = cg.time;
    if (firstStep > cg.time)
        return;
    long long earliest = (long long)cg.time - SMOKE_TRAIL_PUFF_LIFE;
    // Skips whole steps only, so the times stay multiples of 30: firstStep 0 at time 10000 has an
    // earliest of 2401 and moves to 2430.
    if (firstStep < earliest)
        firstStep +=
            SMOKE_TRAIL_STEP * ((earliest - firstStep + SMOKE_TRAIL_STEP - 1) / SMOKE_TRAIL_STEP);
    for (long long s = firstStep; s <= cg.time; s += SMOKE_TRAIL_STEP)
        smokeTrailPuff(ent, (int)s, landmine, tint);
}
