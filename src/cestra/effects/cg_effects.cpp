// The effects' shared pieces: their media, their random source, clearing every pool at
// start-up and map restart, and the per-view order of the effect passes.
#include <cmath>
#include <cstdlib>

#include "cg_effects.h"
#include "cg_impacts.h"
#include "cg_fxlib.h"

// Holds what the effect passes share: registered media, one replaceable random source, the
// start-up and restart sequences, and the drawing order of a view. CG_InitEffects registers the
// media before it empties the pools, while CG_RestartEffects only clears and registers nothing of
// its own. The geometry helpers at the end work in double and narrow to float when they store a
// result.
cgEffectMedia_t cg_fxMedia;

static int platformRand(void)
{
    return std::rand();
}

static cgFxRandFn_t fxRand = platformRand;

void CG_SetEffectRandom(cgFxRandFn_t fn)
{
    // Passing null puts the platform's source back.
    fxRand = fn ? fn : platformRand;
}

int CG_FxRand(void)
{
    return fxRand();
}

float CG_FxRandom(void)
{
    // Only the low 15 bits count, so the result does not depend on the platform's RAND_MAX being
    // larger; both 0 and 1 can come up.
    return (float)(CG_FxRand() & 0x7fff) / 32767.0f;
}

float CG_FxCrandom(void)
{
    return 2.0f * (CG_FxRandom() - 0.5f);
}

void CG_RegisterEffectMedia(void)
{
    cgEffectMedia_t* m = &cg_fxMedia;
    m->smokeTrailShader = trap_R_RegisterShader("smokeTrail");
    m->bloodTrailShader = trap_R_RegisterShader("bloodTrail");
    m->sparkParticleShader = trap_R_RegisterShader("sparkParticle");
    m->sparkFlareShader = trap_R_RegisterShader("sparkFlareParticle");
    m->oilParticle = trap_R_RegisterShader("oilParticle");
    m->oilSlick = trap_R_RegisterShader("oilSlick");
    m->snowShader = trap_R_RegisterShader("snow_tri");
    m->waterBubbleShader = trap_R_RegisterShader("waterBubble");
    m->smokePuffShader = trap_R_RegisterShader("smokePuff");
    m->smokePuffShaderdirty = trap_R_RegisterShader("smokePuffdirty");
    // Slots match the number in the shader name, so slot 0 is never filled.
    for (int i = 1; i <= 5; i++)
        m->smokePuffShaderb[i] = trap_R_RegisterShader(va("smokePuffblack%i", i));
    m->tracerShader = trap_R_RegisterShader("gfx/misc/tracer");
    m->vkrGlowSparkShader = trap_R_RegisterShader("sprites/glowspark.tga");
    // Here the slots start at 0 while the names start at 1: slot 2 holds dirt_splash3.
    for (int i = 0; i < 3; i++)
        m->dirtParticleShader[i] = trap_R_RegisterShader(va("dirt_splash%i", i + 1));
    m->bloodCloudShader = trap_R_RegisterShader("bloodCloud");
    m->flamethrowerFireStream = trap_R_RegisterShader("flamethrowerFireStream");
    m->flameSound = trap_S_RegisterSound("sound/weapons/flamethrower/flame_burn.wav", kfalse);
    m->flameBlowSound = trap_S_RegisterSound("sound/weapons/flamethrower/flame_pilot.wav", kfalse);
    m->flameStreamSound = trap_S_RegisterSound("sound/weapons/flamethrower/flame_fire.wav", kfalse);
}

void CG_InitEffects(void)
{
    CG_RegisterEffectMedia();
    VKR_CG_RegisterFxLibMedia();
    VKR_CG_RegisterImpactMedia();
    VKR_CG_RegisterSmokeMedia();
    InitSmokeSprites();
    VKR_CG_ResetFlash();
    CG_ResetFragmentMarks();
    CG_InitLocalEntities();
    CG_InitMarkPolys();
    CG_ClearParticles();
    CG_ClearTrails();
    CG_InitFlameChunks();
    CG_PB_ClearPolyBuffers();
}

void CG_RestartEffects(void)
{
    CG_InitLocalEntities();
    CG_InitMarkPolys();
    CG_ClearParticles();
    CG_ClearFlameChunks();
    InitSmokeSprites();
}

void CG_AddEffectsToScene(void)
{
    CG_AddMarks();
    CG_AddParticles();
    CG_AddLocalEntities();
    CG_AddSmokeSprites();
    CG_AddAtmosphericEffects();
    CG_AddFlameChunks();
    CG_AddTrails();
}

void CG_FxRollAxes(const vec3_t right0, const vec3_t up0, double rollDegrees, vec3_t right,
                   vec3_t up)
{
    double r = rollDegrees * (M_PI / 180);
    double c = std::cos(r), s = std::sin(r);
    for (int i = 0; i < 3; i++)
    {
        // At 90 degrees `right` becomes -up0 and `up` becomes right0. `right` is written first, so
        // the outputs must not share storage with the inputs.
        right[i] = (float)(c * right0[i] - s * up0[i]);
        up[i] = (float)(c * up0[i] + s * right0[i]);
    }
}

void CG_FxRollFreeAxes(const vec3_t forward, vec3_t right, vec3_t up)
{
    vec3_t angles;
    vectoangles(forward, angles);
    angles[2] = 0;
    AngleVectors(angles, NULL, right, up);
}

static void unitDouble(const vec3_t from, const vec3_t to, double out[3])
{
    double len = 0;
    for (int i = 0; i < 3; i++)
    {
        out[i] = (double)to[i] - from[i];
        len += out[i] * out[i];
    }
    len = std::sqrt(len);
    // Two equal points leave the direction at zero instead of dividing by zero.
    if (len > 0)
        for (int i = 0; i < 3; i++)
            out[i] /= len;
}

void CG_FxProjectOntoLine(const vec3_t point, const vec3_t start, const vec3_t end, vec3_t out)
{
    double dir[3];
    unitDouble(start, end, dir);
    double d = 0;
    // The distance along the line is not clamped: for a line from 0 to 10 on x, the point (12, 5,
    // 0) lands on (12, 0, 0). When start equals end, the result is start.
    for (int i = 0; i < 3; i++)
        d += ((double)point[i] - start[i]) * dir[i];
    for (int i = 0; i < 3; i++)
        out[i] = (float)(start[i] + dir[i] * d);
}

void CG_FxPerpendicularViewVector(const vec3_t point, const vec3_t p1, const vec3_t p2, vec3_t up)
{
    double v1[3], v2[3];
    unitDouble(p1, point, v1);
    unitDouble(p2, point, v2);
    // The cross product of the two directions is perpendicular to both; if the three points lie on
    // one line it vanishes, and the result below is zero.
    double c[3] = {v1[1] * v2[2] - v1[2] * v2[1], v1[2] * v2[0] - v1[0] * v2[2],
                   v1[0] * v2[1] - v1[1] * v2[0]};
    double len = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
    for (int i = 0; i < 3; i++)
        up[i] = (float)(len > 0 ? c[i] / len : 0);
}

float CG_FxDistance(const vec3_t a, const vec3_t b)
{
    double d[3] = {(double)a[0] - b[0], (double)a[1] - b[1], (double)a[2] - b[2]};
    return (float)std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
}

float CG_FxNormalize(vec3_t v)
{
    double len = std::sqrt((double)v[0] * v[0] + (double)v[1] * v[1] + (double)v[2] * v[2]);
    if (len > 0)
        for (int i = 0; i < 3; i++)
            v[i] = (float)(v[i] / len);
    // The length returned is the one from before the vector was scaled.
    return (float)len;
}
