// Coronas: glowing flares at lights of the map and the sun's flare, with their light cones,
// the glare the sun leaves on the view, lens ghosts and the dust that drifts in the light.
#include <cmath>
#include <cstring>

#include "bg_weapondefs.h"
#include "cg_coronas.h"
#include "cg_players.h"

namespace
{

// Serves both as the length of the sky traces and as the sun's distance from the eye; the sun's
// point is rebuilt from the view origin, so walking never brings it nearer.
const float kSunDistance = 16384;
const int kHiddenLimit = 499; // ms a hidden corona still fades out
const int kMaxDustMotes = 32; // the server's bound; another server may send any count

// Anything outside 1 to 3 falls back to entry 0, so numbers from the server cannot index past four
// entries.
int tableIndex(int value)
{
    return (value >= 1 && value <= 3) ? value : 0;
}

// Used on divisors: distances shorter than the reference length count as 1, which avoids dividing
// by zero and caps the falloff at full strength.
float atLeastOne(float v)
{
    return v > 1 ? v : 1;
}

byte colorByte(float c)
{
    // colours above full (a bright spark intensity) saturate instead of wrapping round
    float v = c * 255;
    return (byte)(v <= 0 ? 0 : v >= 255 ? 255 : (int)v);
}

struct CoronaView
{
    vec3_t origin, forward, right, up;
};

// Takes the view being drawn when one is set, otherwise the main one, so that flares face the
// right camera.
CoronaView coronaView(void)
{
    CoronaView v;
    const refdef_t* rd = cg.refdef_current ? cg.refdef_current : &cg.refdef;
    VectorCopy(rd->vieworg, v.origin);
    VectorCopy(rd->viewaxis[0], v.forward);
    VectorScale(rd->viewaxis[1], -1, v.right); // the axis points left
    VectorCopy(rd->viewaxis[2], v.up);
    return v;
}

// five rays toward the sun: the more of them reach the sky, the more of the sun is seen
bool sunSeen(centity_t* cent, const CoronaView& view)
{
    vec3_t angles;
    vectoangles(cg.vkrSunDirection, angles);
    const float offsets[5][2] = {{0, 0}, {1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    int sky = 0;
    for (const float* o : offsets)
    {
        vec3_t turned = {angles[PITCH] + o[0], angles[YAW] + o[1], 0}, dir, end;
        AngleVectors(turned, dir, nullptr, nullptr);
        VectorMA(view.origin, kSunDistance, dir, end);
        trace_t tr;
        CG_Trace(&tr, view.origin, nullptr, nullptr, end, -1, CG_MASK_SOLID);
        // A ray that hits nothing does not count; it must end on a sky surface.
        if (tr.fraction < 1 && (tr.surfaceFlags & CG_SURF_SKY))
            sky++;
    }
    // With no ray on the sky s is 2/7, about 0.29, and the sun counts as hidden; a single ray
    // gives 3/7, about 0.43, which is enough to pass 0.3. The stored visibility moves one eleventh
    // of the way to s on each call, so the brightness glides instead of jumping.
    float s = (float)(2 + sky) / 7.0f;
    cent->vkrCoronaVisibility = (cent->vkrCoronaVisibility + 0.1f * s) / 1.1f;
    return s > 0.3f;
}

void lightCone(const entityState_t* es, const vec3_t point, const CoronaView& view,
               const vec3_t color, float nearScale, float c)
{
    // the server's shader table holds 32 entries; other numbers take the cone table
    const int shaderCount = (int)(sizeof(cgs.gameShaders) / sizeof(cgs.gameShaders[0]));
    qhandle_t shader = (es->modelindex > 0 && es->modelindex < shaderCount)
                           ? cgs.gameShaders[es->modelindex]
                           : cgs.media.vkrCoronaCone[tableIndex(es->effect1Time)];
    float radius = (float)es->effect2Time;
    // The quad is twice this height and hangs mostly below the light: a frame of 64 and a radius
    // of 32 give 32, so it runs from 4 above the point to 60 below.
    float height = (float)es->frame / 64.0f * radius;
    vec3_t top, bottom, tint;
    VectorCopy(point, top);
    VectorCopy(point, bottom);
    top[2] += height * 0.125f;
    bottom[2] -= height * 1.875f;
    VectorScale(color, nearScale * (c < 1 ? c : 1) * cg.vkrSparkIntensity * 0.5f, tint);
    CG_VKRCoronaQuad(shader, top, bottom, view.right, radius, tint);
}

void ghost(const CoronaView& view, const vec3_t dir, float radius, qhandle_t shader,
           const vec3_t color, float b, const float scale[3])
{
    refEntity_t ent;
    std::memset(&ent, 0, sizeof(ent));
    ent.reType = RT_SPRITE;
    VectorMA(view.origin, 8, dir, ent.origin);
    VectorCopy(ent.origin, ent.oldorigin);
    ent.radius = radius;
    ent.customShader = shader;
    for (int i = 0; i < 3; i++)
        ent.shaderRGBA[i] = colorByte(color[i] * b * scale[i] / 255.0f);
    ent.shaderRGBA[3] = 255;
    trap_R_AddRefEntityToScene(&ent);
}

void lensGhosts(const CoronaView& view, const vec3_t n, const vec3_t color, int density)
{
    // Ghosts start when the light is within about 13 degrees of the view's centre. A density of
    // 255 makes the factor 16, so b reaches at most about 0.4.
    float b = (DotProduct(view.forward, n) - 0.975f) * (float)density * 0.0627451f;
    if (b <= 0)
        return;
    vec3_t first, mirror, third;
    VectorAdd(view.forward, n, first);
    VectorNormalize(first);
    // Reflects the first direction about the view axis, which lines the ghosts up through the
    // centre of the screen. For a light 8 degrees off centre they sit at 4 degrees on its side,
    // then 4 and 2 degrees on the opposite side.
    float along = 2 * DotProduct(first, view.forward);
    for (int i = 0; i < 3; i++)
        mirror[i] = along * view.forward[i] - first[i];
    VectorAdd(mirror, view.forward, third);
    VectorNormalize(third);
    const float scale1[3] = {178.5f, 102, 255}, scale2[3] = {255, 127.5f, 204},
                scale3[3] = {204, 255, 127.5f};
    ghost(view, first, 0.5f, cgs.media.vkrLensFlare[0], color, b, scale1);
    ghost(view, mirror, 0.7f, cgs.media.vkrLensFlare[1], color, b, scale2);
    ghost(view, third, 0.35f, cgs.media.vkrLensFlare[1], color, b, scale3);
}

// The range test on the weapon number must stay ahead of the weaponDef lookup, as it guards the
// index.
bool aimingThroughScope(int style)
{
    int weapon = cg.predictedPlayerState.weapon;
    return cg.vkrAimActive && cg.vkrAimComplete && !cg.renderingThirdPerson && style != 1 &&
           weapon >= 0 && weapon < 64 && weaponDef[weapon].scoped > 0;
}

void dustMotes(const entityState_t* es, const vec3_t point, const CoronaView& view,
               const vec3_t color)
{
    float phase = (float)cg.time * 0.002f * (float)M_PI;
    int seed = es->number;
    float drift = 5 * K_crandom(&seed);
    const int count = es->modelindex2 < kMaxDustMotes ? es->modelindex2 : kMaxDustMotes;
    for (int i = 0; i < count; i++)
    {
        float r[4];
        for (int k = 0; k < 4; k++)
        {
            // Reseeding before each draw ties the values to the entity, the mote and k alone. Each
            // mote thus keeps its own path from frame to frame with nothing stored, and only the
            // time in phase moves it.
            seed = es->number + i + 1 + k;
            r[k] = K_crandom(&seed);
        }
        float a = r[0], b = r[1], c = r[2], d = r[3], fi = (float)i;
        vec3_t mote;
        mote[0] =
            point[0] +
            std::sin((d * 0.5f + 1) * phase * 0.25f + 1.4925f * fi + 3.978f + drift) * (b * 8 + 13);
        mote[1] =
            point[1] +
            std::sin((b * 0.5f + 1) * phase * 0.25f + 1.374f - 1.1236f * fi + drift) * (a * 8 + 13);
        mote[2] =
            point[2] - (fi + 8) +
            std::sin((a * 0.5f + 1) * phase * 0.25f + 7.457f + 0.9009f * fi + drift) * (c * 8 + 13);
        float size = 0.6f + 0.1f * b;
        vec3_t top, bottom;
        VectorMA(mote, size, view.up, top);
        VectorMA(mote, -size, view.up, bottom);
        CG_VKRCoronaQuad(cgs.media.vkrLensFlare[1], top, bottom, view.right, size, color);
    }
}

// the sun's direction once per start, from its altitude and bearing
void placeSun(const entityState_t* es, const CoronaView& view, vec3_t point)
{
    // The flag marks the direction as already computed; later frames reuse it, and a changed
    // altitude or bearing has no effect while it is set. Pitch is negated because negative pitch
    // points up.
    if (!cg.vkrEyeFlareFrame)
    {
        vec3_t angles = {(float)-es->eventParm, (float)es->frame, 0};
        AngleVectors(angles, cg.vkrSunDirection, nullptr, nullptr);
        cg.vkrEyeFlareFrame = ktrue;
    }
    VectorMA(view.origin, kSunDistance, cg.vkrSunDirection, point);
    // Cleared before the sun's visibility is known, so an early return in CG_Corona leaves no
    // glare from the previous frame.
    cg.vkrCoronaBlendAlpha = 0;
}

} // namespace

// The corners run round the quad in the same order as the texture coordinates. Alpha is fixed at
// 255, so callers dim a quad through its colour.
void CG_VKRCoronaQuad(qhandle_t shader, const vec3_t top, const vec3_t bottom, const vec3_t right,
                      float radius, const vec3_t color)
{
    polyVert_t verts[4];
    std::memset(verts, 0, sizeof(verts));
    VectorMA(top, radius, right, verts[0].xyz);
    VectorMA(top, -radius, right, verts[1].xyz);
    VectorMA(bottom, -radius, right, verts[2].xyz);
    VectorMA(bottom, radius, right, verts[3].xyz);
    const float st[4][2] = {{1, 0}, {0, 0}, {0, 1}, {1, 1}};
    for (int i = 0; i < 4; i++)
    {
        verts[i].st[0] = st[i][0];
        verts[i].st[1] = st[i][1];
        for (int k = 0; k < 3; k++)
            verts[i].modulate[k] = colorByte(color[k]);
        verts[i].modulate[3] = 255;
    }
    trap_R_AddPolyToScene(shader, 4, verts);
}

// Works out direction and distance, draws a lamp's cone, tests visibility, then derives size, fade
// and tint for the flare, and ends with ghosts and dust. The order matters: placeSun sets the
// direction that sunSeen traces along, and the cone comes before the trace, so it shows even when
// the lamp itself is hidden.
void CG_Corona(centity_t* cent)
{
    const entityState_t* es = &cent->currentState;
    if (es->clientNum == 2)
        return;
    const bool sun = es->clientNum == 1;
    const int style = es->otherEntityNum2;
    const CoronaView view = coronaView();
    // Red is the lowest byte: 0x0080FF unpacks to red 1, green about 0.5 and blue 0.
    vec3_t color = {(float)(es->dl_intensity & 255) / 255.0f,
                    (float)((es->dl_intensity >> 8) & 255) / 255.0f,
                    (float)((es->dl_intensity >> 16) & 255) / 255.0f};

    vec3_t point;
    if (sun)
        placeSun(es, view, point);
    else
        VectorCopy(cent->lerpOrigin, point);
    vec3_t n;
    VectorSubtract(point, view.origin, n);
    float d = VectorNormalize(n);
    // The sun does not fade with distance, so a distance of 1 keeps nearScale at 1. For a lamp it
    // is full within 512 units and half at 1024.
    if (sun)
        d = 1;
    float dot = DotProduct(n, view.forward);
    float nearScale = 1.0f / atLeastOne(d / 512);

    float vertical = 1;
    bool visible;
    if (sun)
    {
        if (dot < 0)
            return;
        visible = sunSeen(cent, view);
    }
    else
    {
        if (dot >= 0.1f)
        {
            // Positive only when the light is above the eye. With a cone, or with dmgFlags set,
            // the flare is brightest from straight below and absent from level or above; other
            // lamps go back to 1 and shine every way.
            vertical = n[2] > 0 ? n[2] : 0;
            if (es->effect2Time)
            {
                // The cone is strongest seen from the side and vanishes when the line to the light
                // is within roughly 22 degrees of vertical.
                float c = 1 - 1.082f * std::fabs(n[2]);
                if (c > 0)
                    lightCone(es, point, view, color, nearScale, c);
            }
            else if (!es->dmgFlags)
                vertical = 1;
        }
        if (dot <= 0.4f || vertical == 0)
            return;
        trace_t tr;
        CG_Trace(&tr, view.origin, nullptr, nullptr, point, -1, CG_MASK_SOLID);
        visible = tr.fraction >= 1;
    }
    if (visible)
        cent->vkrCoronaLastVisible = cg.time;
    int hiddenFor = CG_TimeSince(cg.time, cent->vkrCoronaLastVisible);
    if (hiddenFor > kHiddenLimit)
    {
        // Holding miscTime at the present while hidden makes the next appearance fade in from
        // zero. A shorter interruption leaves it alone, so the flare returns at full strength.
        cent->miscTime = cg.time;
        return;
    }

    qhandle_t flare = cgs.media.vkrCoronaFlare[tableIndex(style)];
    float scale = (float)es->density / 255.0f;
    float size;
    if (sun)
        size = scale * 6;
    else
    {
        float g = 7 / atLeastOne(d / 16);
        // Styles 1 and 2 shrink fully with distance, while the others keep at least half of the
        // base size. The term g adds 7 within 16 units and 1 at 112.
        size = scale * (((style == 1 || style == 2) ? nearScale : 0.5f * nearScale + 0.5f) + g);
        if (d < 256 && dot > 0.4f)
        {
            // Extra growth close up, full from 16 units inward: at 136 units h is 0.5, which adds
            // 1.75 when looking straight at the light.
            float h = (256 - d) / 240;
            h = h < 1 ? h : 1;
            size += 7 * h * h * (dot - 0.4f) * 1.6667f;
        }
    }
    float fade;
    // Fades out over half a second, so 250 ms after it was last visible half is left; kHiddenLimit
    // stops it before the value could turn negative.
    if (!visible)
        fade = 1 - 0.002f * (float)hiddenFor;
    else
    {
        int shown = CG_TimeSince(cg.time, cent->miscTime);
        fade = shown < 50 ? 0.02f * (float)shown : 1;
    }
    float strength = fade * (sun ? 1 : nearScale) * (vertical < 1 ? vertical : 1) *
                     (sun ? cent->vkrCoronaVisibility : cg.vkrSparkIntensity);
    vec3_t tint;
    VectorScale(color, strength, tint);

    if (sun)
    {
        // Zero until the view is within about 37 degrees of the sun, rising to 1 when looking
        // straight at it. With a glareScale of 10 the flare is then three times its size.
        float k = 5 * (dot - 0.8f);
        k = k > 0 ? k * k : 0;
        float glareScale = (float)es->effect3Time;
        size *= k + 1 + 0.1f * k * k * glareScale;
        if (glareScale != 0)
        {
            float glare = fade * glareScale * cent->vkrCoronaVisibility * k / 255.0f;
            if (glare > 0)
            {
                VectorCopy(tint, cg.vkrCoronaBlendColor);
                cg.vkrCoronaBlendAlpha = glare < 1 ? glare : 1;
            }
        }
    }

    // the glare a bright light leaves in the eye, summed over the frame
    if (cg.vkrEyeSampleTime != cg.clientFrame)
    {
        // The first corona to get this far in a client frame restarts the sum, and later ones add
        // to it.
        cg.vkrEyeSampleTime = cg.clientFrame;
        cg.vkrEyeFlare = 0;
    }
    // Beyond 96 units a lamp's share drops with distance, and squaring sharpens this: at 192 units
    // it is a quarter.
    float eyeDot = (!sun && d > 96) ? dot * 96 / d : dot;
    if (eyeDot > 0)
        cg.vkrEyeFlare += eyeDot * eyeDot * (tint[0] + tint[1] + tint[2]) * size / 3;

    vec3_t centre, top, bottom;
    // Drawn 8 units from the eye toward the light, not at the light itself, so size alone sets how
    // large it looks.
    VectorMA(view.origin, 8, n, centre);
    VectorMA(centre, size, view.up, bottom);
    VectorMA(bottom, -2 * size, view.up, top);
    CG_VKRCoronaQuad(flare, top, bottom, view.right, size, tint);

    if (visible && (sun || aimingThroughScope(style)))
    {
        vec3_t ghostColor;
        VectorScale(color, sun ? cent->vkrCoronaVisibility : 1, ghostColor);
        lensGhosts(view, n, ghostColor, es->density);
    }
    // Reached only while the lamp is visible or still fading out; the motes take the lamp's plain
    // colour, not the faded tint.
    if (!sun && es->modelindex2 > 0)
        dustMotes(es, point, view, color);
}
