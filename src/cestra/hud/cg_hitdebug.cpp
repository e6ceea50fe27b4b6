// A developer view of the server's hit detection: box samples sent as marked rail-trail
// events are kept per layer and client, outlined in the 3D scene for about a second, and
// named in a short legend at the top left.
#include <cmath>
#include <cstring>

#include "cg_overlays.h"

cg_hitDebug_t cgHitDebug;

// How far, in ms, a sample may lie ahead of the client's clock. The size limit below is per axis
// and exclusive, and the half width makes each outline 0.32 world units thick.
#define HIT_DEBUG_FUTURE   200
#define HIT_DEBUG_MAX_SIZE 1024.0f
#define HIT_DEBUG_HALF     0.16f

namespace
{
// Indexed by layer, then region in the order head, torso, legs, as RGBA bytes. The colour names in
// the legend text repeat this table, so the two must change together.
const byte edgeColors[VKR_HIT_DEBUG_LAYERS][3][4] = {
    {{255, 70, 70, 230}, {255, 210, 50, 230}, {40, 210, 255, 230}},
    {{255, 90, 220, 220}, {190, 80, 255, 220}, {100, 100, 255, 220}},
    {{255, 255, 255, 220}, {80, 255, 100, 220}, {80, 200, 180, 220}},
};

// a box is sound when every axis is finite, ordered and shorter than the limit
bool soundCorners(const float* low, const float* high)
{
    for (int axis = 0; axis < 3; axis++)
    {
        // The tests are written as negated comparisons because NaN fails every comparison and is
        // thus rejected too. The bounds are the largest finite float, which keeps infinities out.
        if (!(low[axis] >= -3.4028235e38f) || !(high[axis] <= 3.4028235e38f))
            return false;
        // A flat axis, low equal to high, passes; a length of exactly 1024 does not.
        if (!(low[axis] <= high[axis]) || !(high[axis] - low[axis] < HIT_DEBUG_MAX_SIZE))
            return false;
    }
    return true;
}

// the oldest valid sample of a layer is dropped once the layer holds a full batch
void makeRoom(int layer)
{
    int count = 0;
    hitDebugSample_t* oldest = nullptr;
    for (hitDebugSample_t& sample : cgHitDebug.samples[layer])
    {
        if (!sample.valid)
            continue;
        count++;
        // The strict comparison keeps the lowest client number when several samples share the
        // oldest time.
        if (!oldest || sample.received < oldest->received)
            oldest = &sample;
    }
    if (count >= VKR_HIT_DEBUG_BATCH && oldest)
        oldest->valid = 0;
}

// Draws a line as a thin quad that faces the viewer. The edge is projected onto the view's left
// and up axes, and side is the perpendicular to that projection: an edge running straight up the
// screen gets a side along left.
void addEdge(const vec3_t start, const vec3_t end, const byte* color)
{
    const float* left = cg.refdef.viewaxis[1];
    const float* up = cg.refdef.viewaxis[2];
    vec3_t d, side;
    VectorSubtract(end, start, d);
    float dUp = DotProduct(d, up);
    float dLeft = DotProduct(d, left);
    for (int i = 0; i < 3; i++)
        side[i] = left[i] * dUp - up[i] * dLeft;
    // An edge pointing straight along the view has no projection, so side comes out zero and left
    // is used in its place.
    if (VectorNormalize(side) == 0)
        VectorCopy(left, side);

    polyVert_t verts[4];
    // The corners go round the quad: both at the end, then both at the start in reverse, so that
    // the outline does not cross itself.
    const float* ends[4] = {end, end, start, start};
    const float signs[4] = {1, -1, -1, 1};
    const float st[4][2] = {{0, 1}, {0, 0}, {1, 0}, {1, 1}};
    for (int i = 0; i < 4; i++)
    {
        VectorMA(ends[i], signs[i] * HIT_DEBUG_HALF, side, verts[i].xyz);
        verts[i].st[0] = st[i][0];
        verts[i].st[1] = st[i][1];
        std::memcpy(verts[i].modulate, color, 4);
    }
    trap_R_AddPolyToScene(cgs.media.whiteShader, 4, verts);
}

void outlineBox(const vec3_t low, const vec3_t high, const byte* color)
{
    const float* corner[2] = {low, high};
    // Four edges for each of the three axes; the low two bits of edge choose the corner on the
    // other two. Edge 6 runs along y (6 / 4 = 1) with a = 0 and b = 1, so at low x and high z.
    for (int edge = 0; edge < 12; edge++)
    {
        int along = edge / 4; // 0 x, 1 y, 2 z
        int a = edge & 1;
        int b = (edge >> 1) & 1;
        vec3_t start, end;
        // the two other axes, in order, take bits 0 and 1
        int other1 = along == 0 ? 1 : 0;
        int other2 = along == 2 ? 1 : 2;
        start[along] = low[along];
        end[along] = high[along];
        start[other1] = end[other1] = corner[a][other1];
        start[other2] = end[other2] = corner[b][other2];
        addEdge(start, end, color);
    }
}

void legendLine(float y, const char* text)
{
    static const vec4_t white = {1, 1, 1, 0.95f};
    float scale = 0.14f;
    int width = CG_Text_Width_Ext(text, scale, 0, &cgs.limboFont2);
    // Long lines shrink in proportion instead of being cut: a width of 450 gives a scale of 0.112.
    if (width > 360)
        scale = 0.14f * 360.0f / (float)width;
    CG_Text_Paint_Ext(8, y, scale, scale, white, text, 0, 0, ITEM_TEXTSTYLE_SHADOWED,
                      &cgs.limboFont2);
}
} // namespace

// Returns 0 only for an event that is not a hit box sample. A marked event gives 1 even when it is
// discarded, so 1 means recognised, not stored.
int CG_VKRHitDebugEvent(const entityState_t* event)
{
    if (event->dmgFlags != VKR_HIT_DEBUG_BOX_EVENT)
        return 0;
    int client = event->otherEntityNum;
    int layer = event->effect1Time;
    int kind = event->effect2Time;
    int time = event->time;
    if (client < 0 || client >= MAX_CLIENTS || layer < 0 || layer >= VKR_HIT_DEBUG_LAYERS ||
        kind < 0 || kind > 1)
        return 1;
    long long ahead = (long long)time - cg.time; // any server time, without wrapping
    if (ahead > HIT_DEBUG_FUTURE || -ahead > VKR_HIT_DEBUG_LIFETIME)
        return 1;
    // The event's position and angle fields carry box corners here: low and high for head, torso
    // and legs in that order.
    const float* low[3] = {event->pos.trBase, event->angles, event->apos.trBase};
    const float* high[3] = {event->origin2, event->angles2, event->apos.trDelta};
    // All three regions are checked before the slot is touched, so one bad box leaves the previous
    // sample whole.
    for (int region = 0; region < 3; region++)
        if (!soundCorners(low[region], high[region]))
            return 1;

    hitDebugSample_t* slot = &cgHitDebug.samples[layer][client];
    // A late event must not replace a newer sample; one with the same time does.
    if (slot->valid && time < slot->received)
        return 1;
    // The current layer may hold a sample for each client. Other layers are limited to a batch,
    // and refilling a valid slot does not raise their count, so room is made only for an empty
    // one.
    if (layer != VKR_HIT_DEBUG_CURRENT && !slot->valid)
        makeRoom(layer);

    slot->valid = 1;
    slot->received = time;
    slot->sourceTime = event->time2;
    slot->kind = kind;
    for (int region = 0; region < 3; region++)
    {
        VectorCopy(low[region], slot->low[region]);
        VectorCopy(high[region], slot->high[region]);
    }
    return 1;
}

// Expires old samples, outlines the rest and rebuilds the totals that CG_VKRHitDebugOverlay
// prints, so it has to run before the overlay in a frame.
void CG_VKRHitDebugDraw(void)
{
    cgHitDebug.age = 0;
    cgHitDebug.meshes = 0;
    cgHitDebug.visible = 0;
    // The clock has gone backwards, so the stored times belong to another timeline and every
    // sample is dropped.
    if (cg.time < cgHitDebug.drawTime)
        for (auto& layer : cgHitDebug.samples)
            for (hitDebugSample_t& sample : layer)
                sample.valid = 0;
    cgHitDebug.drawTime = cg.time;

    for (int layer = 0; layer < VKR_HIT_DEBUG_LAYERS; layer++)
    {
        for (int client = 0; client < MAX_CLIENTS; client++)
        {
            hitDebugSample_t* sample = &cgHitDebug.samples[layer][client];
            if (!sample->valid)
                continue;
            int age = CG_TimeSince(cg.time, sample->received);
            if (age < -HIT_DEBUG_FUTURE || age > VKR_HIT_DEBUG_LIFETIME)
            {
                sample->valid = 0;
                continue;
            }
            // The player's own boxes would surround the first-person camera. The sample stays
            // valid and shows once the view is third person.
            if (cg.snap && client == cg.snap->ps.clientNum && !cg.renderingThirdPerson)
                continue;
            cgHitDebug.visible++;
            // kind is 0 or 1, checked on arrival, so the sum counts the samples of kind 1.
            cgHitDebug.meshes += sample->kind;
            if (age > cgHitDebug.age)
                cgHitDebug.age = age;
            for (int region = 0; region < 3; region++)
                outlineBox(sample->low[region], sample->high[region], edgeColors[layer][region]);
        }
    }
}

void CG_VKRHitDebugOverlay(void)
{
    if (!cgHitDebug.visible)
        return;
    CG_HudViewportBegin(0, 0);
    char line[160];
    Com_sprintf(line, sizeof(line), "Hitboxes: %d samples; max age %d ms | ^1head ^3torso ^5legs",
                cgHitDebug.visible, cgHitDebug.age);
    legendLine(80, line);
    legendLine(91, "Rewind: magenta/purple/blue | Shot: white/green/teal");
    if (cgHitDebug.meshes)
        legendLine(102, "Affected pose: triangle BOUNDS, not solid damage boxes");
    CG_HudViewportEnd();
}

void CG_VKRHitDebugReset(void)
{
    std::memset(cgHitDebug.samples, 0, sizeof(cgHitDebug.samples));
    // With the draw time at 0, a new match whose clock starts low is not taken for a clock running
    // backwards.
    cgHitDebug.drawTime = 0;
}
