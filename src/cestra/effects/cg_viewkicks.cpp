// Kicks of the local view: the rumble of a nearby heavy gun and the decaying camera shake.
#include <cmath>

#include "cg_fxlib.h"

void CG_RumbleEfx(float pitch, float yaw)
{
    if (pitch < 1)
        pitch = 1;
    const float speed = cg.snap ? VectorLength(cg.snap->ps.velocity) : 0;
    const float recoil = powf(CG_FxRandom(), 8) * (0.2f * speed + 10);
    const float pitchKick = (float)(CG_FxRand() % (int)pitch) - pitch / 2;
    // the yaw mostly keeps kicking the way it already goes
    const float r = CG_FxRandom();
    float sign;
    if (cg.kickAVel[1] > 0)
        sign = r < 0.05f ? -1.0f : 1.0f;
    else if (cg.kickAVel[1] < 0)
        sign = r < 0.05f ? 1.0f : -1.0f;
    else
        sign = r < 0.5f ? 1.0f : -1.0f;
    const float yawKick = sign * CG_FxRandom() * yaw / 2;
    cg.kickAVel[0] = pitchKick / 2 * -30;
    cg.kickAVel[1] = yawKick * 30;
    cg.kickAVel[2] = yawKick * -30;
    cg.recoilPitch -= recoil / 2;
}

void CG_ApplyCameraShakeToVec(vec3_t origin)
{
    if (cg.cameraShakeTime < cg.time || !(cg.cameraShakeLength > 0))
        return; // over, or a shake of no length
    const float x = (float)CG_TimeSince(cg.cameraShakeTime, cg.time) / cg.cameraShakeLength;
    const float phase = cg.cameraShakePhase;
    const float s = cg.cameraShakeScale;
    const float pi = (float)M_PI;
    origin[2] += 4 * s * sinf(7 * pi * x + phase) * x;
    origin[1] += 4 * s * sinf(13 * pi * x + phase) * x;
    origin[0] += 4 * s * cosf(17 * pi * x + phase) * x;
}
