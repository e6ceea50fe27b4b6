// The impact particle generator: smoke and dust puffs of an impact or a muzzle blast by
// particle type.
#pragma once

#include "cg_local.h"

typedef struct
{
    qhandle_t blood;
    qhandle_t smoke3;
    qhandle_t smoke4;
} vkr_impactParticleMedia_t;

// `direction` is normalised in place
void VKR_CG_ParticleTest(vec3_t origin, vec3_t direction, int count, int type, float alpha,
                         const vkr_impactParticleMedia_t* media);
