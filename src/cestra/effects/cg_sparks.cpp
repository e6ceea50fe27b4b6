// Impact sparks: flat streaks that shoot out of the hit point and stretch, and glowing specks
// that fly under low gravity, bounce and cool from white to red.
#include <cmath>

#include "cg_fxlib.h"

// Makes sparks as local entities and later turns each into a quad. VKR_CG_FlatSparks and
// VKR_CG_GlowSparks only store the starting state: times, colour, and either a far point or a
// trajectory. VKR_CG_AddFlatSpark and VKR_CG_AddGlowSpark read it back, take the brightness from
// sparkFade and draw through sparkQuad. A flat spark leaves its two stored points alone and
// derives its motion from its age. A glow spark keeps its last position in refEntity.origin and
// traces from there to the next, so its origin is state and not just a drawing position.
static float sparkRandom(void)
{
    return CG_FxRandom();
}

static float sparkCrandom(void)
{
    return CG_FxCrandom();
}

static void randomUnitVector(vec3_t v)
{
    for (int i = 0; i < 3; i++)
        v[i] = sparkCrandom();
    VectorNormalize(v);
}

// bright white-yellow, dimmed by the map's exposure; alpha stays 0 as the pool left it
static void sparkColor(localEntity_t* le)
{
    // A draw of 0.5 at intensity 1 gives c 0.75, and a second draw of 0.5 gives blue 0.5625, so
    // the tint leans to yellow.
    float c = (sparkRandom() + 1) * cg.vkrSparkIntensity * 0.5f;
    le->color[0] = c;
    le->color[1] = c;
    le->color[2] = (sparkRandom() + 1) * c * 0.5f;
}

void VKR_CG_FlatSparks(const vec3_t origin, const vec3_t direction, int count, float intensity,
                       qhandle_t shader)
{
    (void)intensity, (void)shader; // the colour and shader are the module's own
    for (int n = 0; n < count; n++)
    {
        localEntity_t* le = CG_AllocLocalEntity();
        le->leType = LE_VKR_FLAT_SPARK;
        le->startTime = cg.time;
        le->endTime = (int)((unsigned)cg.time + (unsigned)(int)((sparkRandom() + 1) * 100 * 0.5f));
        // A draw of 0.5 gives a life of 75 ms, with the fade over the last 50. The shortest life
        // is 50 ms, which fades from the start.
        le->fadeInTime = (int)((unsigned)le->endTime - 50u);
        sparkColor(le);
        VectorCopy(origin, le->refEntity.origin);
        vec3_t v;
        randomUnitVector(v);
        if (DotProduct(v, direction) < 0)
            VectorInverse(v); // leaves the surface
        // oldorigin is the far point the streak heads for, not an earlier position. Each axis has
        // its own draw; 0.5 scales that axis by about 10.7 units.
        for (int i = 0; i < 3; i++)
            le->refEntity.oldorigin[i] =
                origin[i] + v[i] * (2 * sparkRandom() + 1) * 16 * 0.33333334f;
        le->refEntity.radius = 1;
        le->refEntity.customShader = cg_fxLibMedia.vkrFlatSparkShader;
    }
}

void VKR_CG_GlowSparks(const vec3_t origin, const vec3_t direction, int count, float intensity,
                       qhandle_t shader)
{
    (void)intensity, (void)shader;
    for (int n = 0; n < count; n++)
    {
        localEntity_t* le = CG_AllocLocalEntity();
        le->leType = LE_VKR_GLOW_SPARK;
        le->leFlags = LEF_SPARK_COOLING;
        le->startTime = cg.time;
        int life = (int)((sparkRandom() + 1) * 2000 * 0.5f);
        le->endTime = (int)((unsigned)cg.time + (unsigned)life);
        // A draw of 0.5 gives a life of 1500 ms, of which the last 1000 are spent cooling.
        le->fadeInTime = (int)((unsigned)le->endTime - 1000u);
        sparkColor(le);
        le->pos.trType = TR_GRAVITY_LOW;
        // Starting up to 15 ms in the past spreads the sparks of one burst along their paths from
        // the first frame.
        le->pos.trTime = (int)((unsigned)cg.time - (unsigned)(CG_FxRand() & 15));
        le->bounceFactor = 0.3f + 0.2f * sparkRandom();
        VectorCopy(origin, le->refEntity.origin);
        VectorCopy(origin, le->pos.trBase);
        vec3_t v;
        randomUnitVector(v);
        // Adding the surface direction leans the spark outwards, where the flat sparks are flipped
        // to the outer side instead.
        VectorAdd(v, direction, v);
        for (int i = 0; i < 3; i++)
            le->pos.trDelta[i] = v[i] * (sparkRandom() + 2) * 20;
        le->refEntity.radius = 0.5f;
        le->refEntity.customShader = cg_fxMedia.vkrGlowSparkShader;
    }
}

void CG_FlatSparks(const vec3_t origin, const vec3_t direction, int count)
{
    VKR_CG_FlatSparks(origin, direction, count, cg.vkrSparkIntensity,
                      cg_fxLibMedia.vkrFlatSparkShader);
}

void CG_GlowSparks(const vec3_t origin, const vec3_t direction, int count)
{
    VKR_CG_GlowSparks(origin, direction, count, cg.vkrSparkIntensity,
                      cg_fxMedia.vkrGlowSparkShader);
}

// 1 until the fade starts, then down to 0 at the end
static float sparkFade(localEntity_t* le)
{
    // Up to and including fadeInTime there is no fade. With fadeInTime 1000, endTime 1050 and now
    // 1025 the result is 0.5. The spawners set endTime after fadeInTime, which keeps the divisor
    // above zero, and the final clamp covers a frame later than endTime.
    if (!(cg.time > le->fadeInTime))
        return 1;
    le->lifeRate = 1.0f / (float)(le->endTime - le->fadeInTime);
    float fade = 1 - (float)(int)((unsigned)cg.time - (unsigned)le->fadeInTime) * le->lifeRate;
    return fade < 0 ? 0 : fade;
}

static void sparkQuad(polyVert_t* verts, const localEntity_t* le, float fade, kboolean glow)
{
    static const float st[4][2] = {{1, 1}, {0, 1}, {0, 0}, {1, 0}};
    float red = fade, blue = fade;
    if (glow && (le->leFlags & LEF_SPARK_COOLING) && cg.time > le->fadeInTime)
    {
        // At fade 0.25 red is 0.5, green 0.25 and blue 0.0625.
        red = std::sqrt(fade); // red lasts, blue goes first
        blue = fade * fade;
    }
    byte rgba[4] = {(byte)CG_ColorByte((kext_t)255 * red * le->color[0]),
                    (byte)CG_ColorByte((kext_t)255 * fade * le->color[1]),
                    (byte)CG_ColorByte((kext_t)255 * blue * le->color[2]),
                    (byte)CG_ColorByte((kext_t)255 * fade * le->color[3])};
    for (int k = 0; k < 4; k++)
    {
        verts[k].st[0] = st[k][0];
        verts[k].st[1] = st[k][1];
        for (int c = 0; c < 4; c++)
            verts[k].modulate[c] = rgba[c];
    }
    trap_R_AddPolyToScene(le->refEntity.customShader, 4, verts);
}

void VKR_CG_AddFlatSpark(localEntity_t* le)
{
    float fade = sparkFade(le);
    // The root of the share of life used up, so the streak starts fast and slows. Tail and head
    // lie at s/2 and s + 1/2 of the way to the far point: 0 to 0.5 at birth, 0.25 to 1 at a
    // quarter of the life, 0.5 to 1.5 at the end. The length thus doubles.
    float s = std::sqrt((float)(int)((unsigned)cg.time - (unsigned)le->startTime) /
                        (float)(int)((unsigned)le->endTime - (unsigned)le->startTime));
    const float* base = le->refEntity.origin;
    vec3_t d, tail, head;
    VectorSubtract(le->refEntity.oldorigin, base, d);
    VectorMA(base, s * 0.5f, d, tail);
    VectorMA(base, s + 0.5f, d, head);
    // the width lies across the line of sight
    vec3_t toBase, toFar, u;
    VectorSubtract(base, cg.refdef.vieworg, toBase);
    VectorSubtract(le->refEntity.oldorigin, cg.refdef.vieworg, toFar);
    VectorNormalize(toBase);
    VectorNormalize(toFar);
    // Perpendicular to the sight lines to both ends, so the streak's flat side faces the viewer.
    CrossProduct(toBase, toFar, u);
    VectorNormalize(u);
    float w = le->refEntity.radius;
    polyVert_t verts[4];
    VectorMA(tail, w, u, verts[0].xyz);
    VectorMA(tail, -w, u, verts[1].xyz);
    VectorMA(head, -w, u, verts[2].xyz);
    VectorMA(head, w, u, verts[3].xyz);
    sparkQuad(verts, le, fade, kfalse);
}

void VKR_CG_AddGlowSpark(localEntity_t* le)
{
    // A spark with a stationary trajectory skips the move and the trace and is only drawn.
    if (le->pos.trType != TR_STATIONARY)
    {
        vec3_t newOrigin;
        VKR_BG_EvaluateTrajectory(&le->pos, cg.time, newOrigin, kfalse, -1, 1.0f);
        trace_t trace;
        // Traces from the last stored position, so a fast spark cannot pass through a thin wall
        // between two frames.
        CG_Trace(&trace, le->refEntity.origin, NULL, NULL, newOrigin, -1, 1);
        if (trace.fraction == 1.0f)
            VectorCopy(newOrigin, le->refEntity.origin);
        else if ((unsigned)trap_CM_PointContents(trace.endpos, 0) & 0x80000000u)
        {
            // The entity goes back to its pool here, so it must not be faded or drawn afterwards.
            CG_FreeLocalEntity(le);
            return;
        }
        else
            CG_ReflectVelocity(le, &trace);
    }
    float fade = sparkFade(le);
    float r = le->refEntity.radius;
    const float* left = cg.refdef.viewaxis[1];
    const float* up = cg.refdef.viewaxis[2];
    vec3_t top;
    // The quad stands on the origin instead of being centred on it: a radius of 0.5 gives a square
    // of 1 unit rising from the contact point, which keeps a resting spark from sinking into the
    // floor.
    VectorMA(le->refEntity.origin, 2 * r, up, top);
    polyVert_t verts[4];
    VectorMA(le->refEntity.origin, r, left, verts[0].xyz);
    VectorMA(le->refEntity.origin, -r, left, verts[1].xyz);
    VectorMA(top, -r, left, verts[2].xyz);
    VectorMA(top, r, left, verts[3].xyz);
    sparkQuad(verts, le, fade, ktrue);
}
