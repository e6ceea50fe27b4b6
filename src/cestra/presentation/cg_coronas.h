// Coronas and the sun's flare.
#pragma once

#include "cg_local.h"

void CG_Corona(centity_t* cent);
void CG_VKRCoronaQuad(qhandle_t shader, const vec3_t top, const vec3_t bottom, const vec3_t right,
                      float radius, const vec3_t color);
