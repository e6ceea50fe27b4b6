// A spotlight: its bright core, the cone of its beam, the lit spot where it meets the world,
// a light there and a corona at the lamp when the viewer looks into it.
#include <cmath>
#include <cstring>

#include "cg_impacts.h"
#include "k_math.h"

namespace
{

const int kSpotMask = 0x6000081;
const int kCoronaMask = (int)0xffed7fff;
// Sizes every array in SpotCone, so CG_Spotlight has to cut its segment count to this before the
// call.
const int kMaxSegments = 19;
const float kReach = 2000;
const float kCoronaAngle = 35;

byte SpotByte(float v)
{
    return (byte)CG_ColorByte((kext_t)v);
}

// The scale applies to the three colour channels alone; alpha must arrive already in byte range,
// which is why callers pass values such as color[3] * 255.
void SpotModulate(polyVert_t* v, const vec4_t color, float scale, float alpha)
{
    v->modulate[0] = SpotByte(color[0] * scale);
    v->modulate[1] = SpotByte(color[1] * scale);
    v->modulate[2] = SpotByte(color[2] * scale);
    v->modulate[3] = SpotByte(alpha);
}

void SpotVert(polyVert_t* v, const vec3_t xyz, float s, float t)
{
    VectorCopy(xyz, v->xyz);
    v->st[0] = s;
    v->st[1] = t;
}

// the beam colour: channels raised by their share of the brightest one
void SpotBeamColor(const vec4_t color, vec3_t beam)
{
    float m = 0;
    for (int i = 0; i < 3; i++)
        if (color[i] > m)
            m = color[i];
    VectorCopy(color, beam);
    // Returning here also keeps the division below away from zero. Otherwise each channel grows by
    // the same factor, 1 + 1/m, so the hue is kept: 0.5, 0.25, 0 has m = 0.5 and becomes 1.5,
    // 0.75, 0.
    if (m == 1 || !(m > 0))
        return; // black needs no raising
    for (int i = 0; i < 3; i++)
        beam[i] = color[i] + color[i] / m;
}

// Draws one flat quad turned to the viewer. The cross product of the directions from the eye to
// both beam ends is perpendicular to the plane they span, so widening along it shows the quad at
// its full width. traceEnd serves just to find that plane; the quad itself ends at range.
void SpotCore(const vec3_t start, const vec3_t lightDir, const vec3_t traceEnd, float range,
              float startWidth, float coreEndRadius, const vec4_t color)
{
    const refdef_t* view = cg.refdef_current ? cg.refdef_current : &cg.refdef;
    vec3_t toStart, toEnd, coreRight, far;
    VectorSubtract(start, view->vieworg, toStart);
    VectorNormalize(toStart);
    VectorSubtract(traceEnd, view->vieworg, toEnd);
    VectorNormalize(toEnd);
    CrossProduct(toStart, toEnd, coreRight);
    VectorNormalize(coreRight);
    VectorMA(start, range, lightDir, far);
    polyVert_t verts[4];
    std::memset(verts, 0, sizeof(verts));
    vec3_t p;
    VectorMA(start, startWidth / 2, coreRight, p);
    SpotVert(&verts[0], p, 0, 0);
    VectorMA(start, -startWidth / 2, coreRight, p);
    SpotVert(&verts[1], p, 0, 0);
    // The far pair runs from minus to plus, opposite to the near pair, so the four vertices go
    // round the outline instead of crossing it.
    VectorMA(far, -0.6f * coreEndRadius, coreRight, p);
    SpotVert(&verts[2], p, 0, 0);
    VectorMA(far, 0.6f * coreEndRadius, coreRight, p);
    SpotVert(&verts[3], p, 0, 0);
    for (int i = 0; i < 4; i++)
        SpotModulate(&verts[i], color, 200, i < 2 ? color[3] * 200 : 0);
    trap_R_AddPolyToScene(cg_impactMedia.spotLightBeamShader, 4, verts);
}

// Builds the cone by turning two offsets from start, one for each end, around the beam axis.
// numSegs must lie between 1 and kMaxSegments: it is a divisor here and an index bound for the
// local arrays.
void SpotCone(const vec3_t start, const vec3_t lightDir, const vec3_t startvec, const vec3_t endvec,
              int numSegs, bool capped, const vec4_t color)
{
    vec3_t starts[kMaxSegments + 1], ends[kMaxSegments + 1];
    // One pair more than there are segments closes the ring: 4 segments give 0, 90, 180, 270 and
    // 360 degrees, and quad i can read pair i + 1 without wrapping.
    for (int i = 0; i <= numSegs; i++)
    {
        vec3_t p;
        const float degrees = (float)i * 360.0f / (float)numSegs;
        RotatePointAroundVector(p, lightDir, startvec, degrees);
        VectorAdd(start, p, starts[i]);
        RotatePointAroundVector(p, lightDir, endvec, degrees);
        VectorAdd(start, p, ends[i]);
    }
    polyVert_t quads[kMaxSegments * 4];
    std::memset(quads, 0, sizeof(quads));
    for (int i = 0; i < numSegs; i++)
    {
        polyVert_t* q = &quads[i * 4];
        SpotVert(&q[0], starts[i], 0, 1);
        SpotVert(&q[1], ends[i], 0, 0);
        SpotVert(&q[2], ends[i + 1], 1, 0);
        SpotVert(&q[3], starts[i + 1], 1, 1);
        // Colour stays even along the beam while alpha drops from the lamp end to zero at the far
        // ring, so the cone has no hard end.
        SpotModulate(&q[0], color, 255, color[3] * 255);
        SpotModulate(&q[1], color, 255, 0);
        SpotModulate(&q[2], color, 255, 0);
        SpotModulate(&q[3], color, 255, color[3] * 255);
    }
    trap_R_AddPolysToScene(cg_impactMedia.spotLightBeamShader, 4, quads, numSegs);
    if (!capped)
        return;
    polyVert_t cap[kMaxSegments];
    std::memset(cap, 0, sizeof(cap));
    // The repeated closing point at 360 degrees is left out, as a polygon closes itself.
    for (int i = 0; i < numSegs; i++)
    {
        SpotVert(&cap[i], starts[i], 0, 0);
        SpotModulate(&cap[i], color, 255, color[3] * 255);
    }
    trap_R_AddPolyToScene(cg_impactMedia.spotLightBeamShader, numSegs, cap);
}

void SpotCorona(const centity_t* cent, const vec3_t start, const vec3_t lightDir, const vec3_t beam)
{
    if (!cg.snap)
        return;
    vec3_t eye, toEye;
    VectorCopy(cg.snap->ps.origin, eye);
    eye[2] += (float)cg.snap->ps.viewheight;
    VectorSubtract(start, eye, toEye);
    const float d = VectorNormalize(toEye);
    float dot = DotProduct(lightDir, toEye);
    dot = dot > 1 ? 1 : dot < -1 ? -1 : dot; // rounding must not leave acos's range
    // lightDir and toEye are opposed when the viewer looks straight into the lamp: dot is -1, acos
    // gives pi and the angle becomes 0. Standing behind the lamp gives 180.
    const float angle = (float)(180 / M_PI * (M_PI - std::acos(dot)));
    float scale = 0;
    kboolean visible = kfalse;
    if (angle <= kCoronaAngle)
    {
        trace_t tr;
        CG_Trace(&tr, start, nullptr, nullptr, eye, -1, kCoronaMask);
        if (tr.fraction == 1)
        {
            // Full strength on the axis, falling to zero at kCoronaAngle, then raised within 512
            // units: 17.5 degrees gives 0.5, and at distance 256 that doubles to 1.
            scale = 1 - angle / kCoronaAngle;
            if (d < 512)
                scale *= 512 / d;
            visible = ktrue;
        }
    }
    // Submitted even when the lamp is off angle or blocked, then with scale 0 and visible set to
    // kfalse.
    trap_R_AddCoronaToScene(start, beam[0], beam[1], beam[2], scale, cent->currentState.number,
                            visible);
}

} // namespace

// The trace comes first because its hit shortens range, and range sets the length and end radius
// of both core and cone. These two are drawn in the plain colour, while the raised beam colour
// goes to the impact mark and the corona. A segment count of zero or less drops the cone but keeps
// the rest.
void CG_Spotlight(centity_t* cent, const vec4_t color, const vec3_t realstart,
                  const vec3_t lightDir, int segs, float range, int startWidth, float coneAngle,
                  int flags)
{
    (void)flags;
    vec3_t beam;
    SpotBeamColor(color, beam);

    vec3_t traceEnd;
    VectorMA(realstart, kReach, lightDir, traceEnd);
    trace_t tr;
    CG_Trace(&tr, realstart, nullptr, nullptr, traceEnd, -1, kSpotMask);
    float hitDist = 0;
    if (tr.fraction < 1)
    {
        // A fraction of 0.25 is a hit at 500 units. A range of 800 is cut to 500, but a range of
        // 300 stays, and the mark is then scaled up to the hit distance.
        hitDist = kReach * tr.fraction;
        if (hitDist <= range)
            range = hitDist;
    }
    const int numSegs = segs < kMaxSegments ? segs : kMaxSegments;

    vec3_t start;
    // The trace ran from realstart; the beam and corona use this copy, which moves 14 units
    // forward when a lamp model is drawn.
    VectorCopy(realstart, start);
    const int model = cent->currentState.modelindex;
    if (model > 0 && model < 256)
    {
        refEntity_t re;
        std::memset(&re, 0, sizeof(re));
        re.hModel = cgs.gameModels[model];
        VectorCopy(cent->lerpOrigin, re.origin);
        VectorCopy(cent->lerpOrigin, re.oldorigin);
        vec3_t angles;
        vectoangles(lightDir, angles);
        AnglesToAxis(angles, re.axis);
        trap_R_AddRefEntityToScene(&re);
        std::memcpy(&cent->refEnt, &re, sizeof(re));
        VectorMA(start, 14, lightDir, start);
    }

    vec3_t perp, right, startvec, conevec, endvec, reach;
    PerpendicularVector(perp, lightDir);
    CrossProduct(lightDir, perp, right);
    VectorScale(right, (float)startWidth, startvec);
    // Tilting the axis by coneAngle gives the slant of the cone's side. The end radius is the
    // distance from the axis point at range to the end of that side: with startWidth 0, range 100
    // and 60 degrees it is 100.
    RotatePointAroundVector(conevec, perp, lightDir, -coneAngle);
    VectorMA(startvec, range, conevec, endvec);
    VectorScale(lightDir, range, reach);
    VectorSubtract(reach, endvec, reach);
    const float coreEndRadius = VectorLength(reach);

    SpotCore(start, lightDir, traceEnd, range, (float)startWidth, coreEndRadius, color);
    if (numSegs > 0)
        SpotCone(start, lightDir, startvec, endvec, numSegs, startWidth != 0, color);

    float lightRadius = 0;
    // hitDist stays 0 when the trace met nothing, so no mark is made; the range test guards the
    // division below.
    if (hitDist != 0 && range > 0)
    {
        // Carries the radius on in proportion to the hit: range 300, hit at 500 and end radius 60
        // give 100.
        const float R = hitDist / range * coreEndRadius;
        vec4_t projection = {lightDir[0], lightDir[1], lightDir[2], 2 * R};
        CG_ImpactMark(cg_impactMedia.spotLightShader, tr.endpos, projection, R, beam[0], beam[1],
                      beam[2], 1, 1, -1);
        lightRadius = 2 * R;
    }
    // Without a mark the radius passed here is still 0.
    trap_R_AddLightToScene(tr.endpos, lightRadius, 0.3f, 1, 1, 1, 0, 0);
    SpotCorona(cent, start, lightDir, beam);
}
