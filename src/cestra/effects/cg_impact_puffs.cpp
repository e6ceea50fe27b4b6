// Impact and muzzle smoke: one to three pairs of tumbling, growing puffs whose count, size,
// colour, speed, life and fall depend on the surface (or blast) type, lit by the map.
#include "cg_impacts.h"
#include "cg_lightgrid.h"

namespace
{

// Turns a particle type number into a row of fixed values and spawns smoke entities from it.
// VKR_CG_ParticleTest samples the light at the origin, gets the row from PuffTypeOf, tints the
// row's colour with that light and creates the puffs one step after another along the direction.
// PuffMotion then sets the movement fields on each entity that CG_SmokePuff returns. The rows are
// constants, so a change to one alters all the type numbers mapped to it.
struct PuffType
{
    float color[3];
    int count;
    bool second;
    float size, life, lifeFactor, speedFactor, fall;
    int trType;
    bool smoke4; // else the third smoke shader
    float alpha;
};

const int kTrTypeDust = 15;

const PuffType kStone = {{0.6f, 0.6f, 0.6f}, 2, true, 8, 200, 3, 1, 0.5f, kTrTypeDust, true, 0.6f};
const PuffType kWood = {{0.75f, 0.6f, 0.45f}, 2, true, 8, 200, 3, 1, 0.5f, kTrTypeDust, true, 0.6f};
const PuffType kStraw = {{0.9f, 0.75f, 0.45f}, 3,    true, 12, 200, 7, 2, 0.5f,
                         kTrTypeDust,          true, 0.6f};
const PuffType kBrick = {{0.75f, 0.48f, 0.42f}, 2,    true, 8, 200, 3, 1, 0.5f,
                         kTrTypeDust,           true, 0.6f};
const PuffType kPlaster = {{0.99f, 0.99f, 0.99f}, 2,    true, 8, 200, 3, 1, 0.5f,
                           kTrTypeDust,           true, 0.6f};
const PuffType kBloodLight = {{0.5f, 0, 0}, 2, true, 8, 200, 3, 1, 0.3f, kTrTypeDust, true, 0.6f};
const PuffType kBloodMedium = {{0.5f, 0, 0}, 3,     true,        12,   200, 3.5f,
                               1.5f,         0.35f, kTrTypeDust, true, 0.6f};
const PuffType kBloodHeavy = {{0.5f, 0, 0}, 3, true, 12, 200, 4, 2, 0.4f, kTrTypeDust, true, 0.6f};
const PuffType kMuzzleThird = {{1, 1, 1}, 2, true, 8, 375, 1, 1, 1, TR_DECCELERATE, false, 0.3f};
const PuffType kMuzzleOwnHeavy = {{1, 1, 1}, 2, true,           24,    500, 1,
                                  1,         1, TR_DECCELERATE, false, 0.3f};
const PuffType kMuzzleThirdHeavy = {{1, 1, 1}, 2, true,           16,    450, 1,
                                    1,         1, TR_DECCELERATE, false, 0.3f};
const PuffType kMuzzleOwn = {{1, 1, 1}, 1, false, 14, 500, 1, 1, 1, TR_DECCELERATE, false, 0.3f};

// The count matters for type 16 alone: 0 or less gives the light row, 1 or 2 the medium one, 3 and
// up the heavy one. Numbers without a case, 0 among them, fall to kMuzzleThird.
const PuffType& PuffTypeOf(int type, int count)
{
    switch (type)
    {
    case 2:
    case 26:
    case 29:
        return kStone;
    case 5:
    case 23:
    case 28:
    case 30:
        return kWood;
    case 10:
        return kStraw;
    case 22:
        return kBrick;
    case 27:
        return kPlaster;
    case 16:
        return count <= 0 ? kBloodLight : count <= 2 ? kBloodMedium : kBloodHeavy;
    case 39:
        return kMuzzleOwnHeavy;
    case 40:
        return kMuzzleThirdHeavy;
    case 41:
        return kMuzzleOwn;
    default:
        return kMuzzleThird;
    }
}

// Runs after CG_SmokePuff so that these values replace the ones the puff was created with. Later
// steps fall harder and last longer: for kStone, step 1 gives gravity 0.5 * 1.5 = 0.75 and
// duration 300, step 2 gives 1.0 and 400.
void PuffMotion(localEntity_t* le, const PuffType& t, float step)
{
    le->pos.trType = (trType_t)t.trType;
    le->leType = LE_MOVE_SCALE_FADE;
    le->vkrGravity = t.fall * (1 + step * 0.5f);
    le->pos.trTime = cg.time;
    le->pos.trDuration = (int)(t.life * (1 + step * 0.5f));
}

} // namespace

void VKR_CG_ParticleTest(vec3_t origin, vec3_t direction, int count, int type, float alpha,
                         const vkr_impactParticleMedia_t* media)
{
    vec3_t light;
    VKR_CG_LightForParticleSimple(VKR_CG_MapLightGrid(), origin, light);
    const float b = CG_FxRandom();
    const PuffType& t = PuffTypeOf(type, count);
    const qhandle_t shader = t.smoke4 ? media->smoke4 : media->smoke3;
    VectorNormalize(direction); // the caller's vector becomes a unit vector
    // Drawn once per call, so all its puffs share one speed; a draw of 0.5 gives 34 before the
    // type's factor.
    const float speed = (b * 16 + 26) * t.speedFactor;
    const float red = t.color[0] * light[0];
    const float green = t.color[1] * light[1];
    const float blue = t.color[2] * light[2];
    const float puffAlpha = alpha * t.alpha;

    for (int i = 0; i < t.count; i++)
    {
        vec3_t velocity, position;
        for (int k = 0; k < 3; k++)
            velocity[k] = direction[k] + CG_FxCrandom() * 0.25f;
        // Scaled back to unit length, so the jitter bends the heading but leaves the speed alone.
        VectorNormalize(velocity);
        VectorScale(velocity, speed, velocity);
        VectorMA(origin, t.size * (float)(i + 1), direction, position);
        const float growth = 1 + (float)(i + 2) * 0.33333334f;
        const float size = t.size * growth;
        // First pass of kStone with a draw of 0.5: growth 1.667, size 13.3, life 3 * (333.3 + 120)
        // = 1360.
        const float life = t.lifeFactor * (t.life * growth + t.life * 1.2f * CG_FxRandom());
        const float step = (float)(i + 1);

        localEntity_t* first =
            CG_SmokePuff(position, velocity, size, red, green, blue, puffAlpha, life, cg.time, 0,
                         LEF_TUMBLE | LEF_SCALE_FROM_HALF, shader);
        first->angles.trBase[0] = CG_FxRandom() * 360;
        first->angles.trDelta[0] = CG_FxCrandom() * 90;
        PuffMotion(first, t, step);
        // Leaves the whole call, not just this pass; the one row without a second puff has a count
        // of 1.
        if (!t.second)
            return;
        // The partner starts at the same place and velocity, but is smaller, lives half as long
        // and does not tumble.
        localEntity_t* second =
            CG_SmokePuff(position, velocity, size * 0.6666667f, red, green, blue, puffAlpha,
                         life * 0.5f, cg.time, 0, LEF_SCALE_FROM_HALF, shader);
        PuffMotion(second, t, step);
    }
}
