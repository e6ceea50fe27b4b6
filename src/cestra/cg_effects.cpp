// The effects' shared pieces: their media, their random source, clearing every pool at
// start-up and map restart, and the per-view order of the effect passes.
#include <cstdlib>

#include "cg_effects.h"

// Holds what the effect modules share: one table of shader and sound handles, one replaceable
// random source, and the entry points that reset and draw the pools. CG_InitEffects registers the
// media and clears the pools, and has to run before CG_AddEffectsToScene draws from them. The
// random helpers all draw through fxRand, so replacing it steers every caller.
cgEffectMedia_t cg_fxMedia;

static int platformRand(void)
{
    return std::rand();
}

static cgFxRandFn_t fxRand = platformRand;

void CG_SetEffectRandom(cgFxRandFn_t fn)
{
    // Passing null restores the platform source, so fxRand is never null when CG_FxRand calls it.
    fxRand = fn ? fn : platformRand;
}

int CG_FxRand(void)
{
    return fxRand();
}

float CG_FxRandom(void)
{
    // The mask keeps 15 bits, 0 to 32767, so the result runs from 0 to 1 with both ends included,
    // even if a replaced source returns negative numbers.
    return (float)(CG_FxRand() & 0x7fff) / 32767.0f;
}

float CG_FxCrandom(void)
{
    // Maps 0 to -1, 0.5 to 0 and 1 to 1.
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
    // Counts from 1 to match the shader names, so element 0 is not set here; the dirt shaders
    // below fill elements 0 to 2 from names ending in 1 to 3.
    for (int i = 1; i <= 5; i++)
        m->smokePuffShaderb[i] = trap_R_RegisterShader(va("smokePuffblack%i", i));
    m->tracerShader = trap_R_RegisterShader("gfx/misc/tracer");
    m->vkrGlowSparkShader = trap_R_RegisterShader("sprites/glowspark.tga");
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
    CG_InitLocalEntities();
    CG_InitMarkPolys();
    CG_ClearParticles();
    CG_ClearTrails();
    CG_InitFlameChunks();
    CG_PB_ClearPolyBuffers();
}

void CG_AddEffectsToScene(void)
{
    CG_AddMarks();
    CG_AddParticles();
    CG_AddLocalEntities();
    CG_AddAtmosphericEffects();
    CG_AddFlameChunks();
    CG_AddTrails();
}
