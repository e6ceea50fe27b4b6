// Trails: strips of quads through chains of junctions (newest first) that fade and narrow
// from start to end values; owners hold a trail by the handle (index + 1) of its head and
// the same usedby. Also the per-frame missile trails (rocket smoke, dynamite corona).
#include <climits>
#include <cmath>
#include <cstring>

#include "cg_effects.h"
#include "k_math.h"

// The fixed pool behind all trails. nextGlobal and prevGlobal place a junction in either the free
// or the active list, nextHead and prevHead link the newest junctions of the trails, and nextJunc
// leads from a junction to the next older one of its own trail.
trailJunc_t trailJuncs[MAX_TRAILJUNCS];
static trailJunc_t *freeTrails, *activeTrails, *headTrails;
// Counts junctions, not trails.
int numTrailsInuse;
// Until the first CG_ClearTrails the free list is null, so adding a junction fails and returns 0;
// CG_AddTrails does that first clear if nobody has.
static kboolean initTrails = kfalse;
// View axes refreshed by CG_AddTrails before drawing; the spark flare reads them to face the
// viewer.
static vec3_t trailRight, trailUp;

#define MAX_TRAIL_SEGMENTS 512
static polyVert_t trailVerts[MAX_TRAIL_SEGMENTS * 4];
// Room for the split form of every quad: four triangles of three vertices each.
static polyVert_t trailTriVerts[MAX_TRAIL_SEGMENTS * 4 * 3];

// Puts the whole pool on the free list. Handles still held by owners stay harmless to pass in,
// since the zeroed inuse makes headFor treat them as ended trails.
void CG_ClearTrails(void)
{
    std::memset(trailJuncs, 0, sizeof(trailJuncs));
    freeTrails = trailJuncs;
    for (int i = 0; i < MAX_TRAILJUNCS; i++)
    {
        trailJuncs[i].nextGlobal = i + 1 < MAX_TRAILJUNCS ? &trailJuncs[i + 1] : nullptr;
        trailJuncs[i].prevGlobal = i > 0 ? &trailJuncs[i - 1] : nullptr;
    }
    activeTrails = nullptr;
    headTrails = nullptr;
    numTrailsInuse = 0;
    initTrails = ktrue;
}

static kboolean inPool(const trailJunc_t* j)
{
    return j >= trailJuncs && j < trailJuncs + MAX_TRAILJUNCS ? ktrue : kfalse;
}

// Moves a junction from the free to the active list and makes it the newest of its trail. Null
// comes back when the pool is empty or the game is paused. The drawing fields keep whatever the
// slot held before, so the caller must fill in those its trail type uses.
static trailJunc_t* spawnTrailJunc(trailJunc_t* head)
{
    if (!freeTrails || cg_paused.integer)
        return nullptr;
    trailJunc_t* j = freeTrails;
    freeTrails = j->nextGlobal;
    if (freeTrails)
        freeTrails->prevGlobal = nullptr;

    j->nextGlobal = activeTrails;
    if (activeTrails)
        activeTrails->prevGlobal = j;
    activeTrails = j;
    j->prevGlobal = nullptr;
    j->inuse = ktrue;
    j->freed = kfalse;

    if (head)
    {
        // The old head leaves the head list because the new junction now leads to it through
        // nextJunc; if both stayed listed, the older part would be drawn twice.
        if (head->prevHead)
            head->prevHead->nextHead = head->nextHead;
        else
            headTrails = head->nextHead;
        if (head->nextHead)
            head->nextHead->prevHead = head->prevHead;
        head->nextHead = head->prevHead = nullptr;
    }
    j->nextHead = headTrails;
    if (headTrails)
        headTrails->prevHead = j;
    headTrails = j;
    j->prevHead = nullptr;
    j->nextJunc = head;
    numTrailsInuse++;
    return j;
}

// Frees a junction together with everything older. For a chain A, B, C, freeing A cuts its link,
// recurses into B and then C, and the slots join the free list in the order C, B, A.
static void freeTrailJunc(trailJunc_t* junc)
{
    // the whole older part goes first
    trailJunc_t* older = junc->nextJunc;
    if (older && (older->inuse || !older->freed))
    {
        // Cut before recursing, so the link cannot outlive the slot it names.
        junc->nextJunc = nullptr;
        if (inPool(older))
        {
            // A link back to this junction would make the recursion return here before it is
            // marked freed.
            if (older->nextJunc == junc)
                older->nextJunc = nullptr;
            freeTrailJunc(older);
        }
    }
    // A second free would put the slot on the free list twice and lower the count twice.
    if (junc->freed)
        return;
    // A junction without a predecessor moves the list start just when it really is the first
    // entry. The head list below uses the same test, which matters there because older junctions
    // sit in no head list and have null links too.
    if (junc->prevGlobal)
        junc->prevGlobal->nextGlobal = junc->nextGlobal;
    else if (activeTrails == junc)
        activeTrails = junc->nextGlobal;
    if (junc->nextGlobal)
        junc->nextGlobal->prevGlobal = junc->prevGlobal;

    if (junc->prevHead)
        junc->prevHead->nextHead = junc->nextHead;
    else if (headTrails == junc)
        headTrails = junc->nextHead;
    if (junc->nextHead)
        junc->nextHead->prevHead = junc->prevHead;
    junc->nextHead = junc->prevHead = nullptr;

    junc->inuse = kfalse;
    junc->freed = ktrue;
    // The free list reuses nextGlobal, so the junction must be out of the active list before this
    // point.
    junc->nextGlobal = freeTrails;
    junc->prevGlobal = nullptr;
    if (freeTrails)
        freeTrails->prevGlobal = junc;
    freeTrails = junc;
    numTrailsInuse--;
}

// t must not be null. Left alone in its chain it yields no strip, since drawing needs two
// junctions, but it remains the head and the owner's handle can still extend it.
void CG_KillTrail(trailJunc_t* t)
{
    // everything behind t goes as freeing would take it; t itself stays
    trailJunc_t* older = t->nextJunc;
    if (!older || !(older->inuse || !older->freed))
        return;
    t->nextJunc = nullptr;
    if (!inPool(older))
        return;
    if (older->nextJunc == t)
        older->nextJunc = nullptr;
    freeTrailJunc(older);
}

// the trail's head for this owner, or null when a new trail starts
static trailJunc_t* headFor(int headJuncIndex, const void* usedby)
{
    if (!headJuncIndex)
        return nullptr;
    // Callers check the range first. The slot may have expired or passed to another owner since
    // the handle was given out, so both inuse and usedby must agree; usedby is compared, not
    // dereferenced.
    trailJunc_t* head = &trailJuncs[headJuncIndex - 1];
    return head->inuse && head->usedby == usedby ? head : nullptr;
}

// Adds the newest point of a trail and returns the new handle, which the owner passes in next
// time. Zero means no junction was added, and passing zero on starts a fresh trail.
int CG_AddTrailJunc(int headJuncIndex, const void* usedby, qhandle_t shader, int spawnTime,
                    int sType, const vec3_t pos, int trailLife, float alphaStart, float alphaEnd,
                    float startWidth, float endWidth, int flags, const vec3_t colorStart,
                    const vec3_t colorEnd, float sRatio, float animSpeed)
{
    if (headJuncIndex < 0 || headJuncIndex > MAX_TRAILJUNCS)
        return 0;
    trailJunc_t* head = headFor(headJuncIndex, usedby);
    trailJunc_t* j = spawnTrailJunc(head);
    if (!j)
        return 0;
    j->usedby = usedby;
    j->shader = shader;
    j->sType = sType;
    VectorCopy(pos, j->pos);
    j->flags = flags;
    j->spawnTime = spawnTime;
    // held at the clock's end rather than wrapped past it
    j->endTime = VKR_HoldToInt((long long)spawnTime + trailLife);
    VectorCopy(colorStart, j->colorStart);
    VectorCopy(colorEnd, j->colorEnd);
    // Clamped here, unlike in CG_AddSparkJunc, which stores doubled values.
    j->alphaStart = alphaStart < 0 ? 0 : alphaStart > 1 ? 1 : alphaStart;
    j->alphaEnd = alphaEnd < 0 ? 0 : alphaEnd > 1 ? 1 : alphaEnd;
    j->widthStart = startWidth;
    j->widthEnd = endWidth;
    if (sType == STYPE_REPEAT)
    {
        // Texture position grows with the distance travelled, so the pattern stays fixed to the
        // path: 64 units with sRatio 2 and endWidth 16 add 2 repeats. A new trail takes its offset
        // from the clock within the second: 250 ms, animSpeed 1 and sRatio 2 give 0.375. Both
        // divisors must be nonzero for this type.
        if (head)
            j->sTex = (float)(head->sTex +
                              (kext_t)CG_FxDistance(head->pos, pos) / ((kext_t)sRatio * endWidth));
        else
            j->sTex = (float)((1 - (kext_t)(cg.time % 1000) / 1000) * animSpeed / sRatio);
    }
    return (int)(j - trailJuncs) + 1;
}

// Returns a handle under the same contract as CG_AddTrailJunc. The colour follows alpha: 1 gives
// 1, 1, 0.8 and 0 gives 1, 0.8, 0.4, so a spark turns more orange as it fades.
int CG_AddSparkJunc(int headJuncIndex, const void* usedby, qhandle_t shader, const vec3_t pos,
                    int trailLife, float alphaStart, float alphaEnd, float startWidth,
                    float endWidth)
{
    if (headJuncIndex < 0 || headJuncIndex > MAX_TRAILJUNCS)
        return 0;
    trailJunc_t* j = spawnTrailJunc(headFor(headJuncIndex, usedby));
    if (!j)
        return 0;
    j->usedby = usedby;
    j->shader = shader;
    j->sType = STYPE_STRETCH;
    VectorCopy(pos, j->pos);
    // Exempts sparks from the fading of wide strips near the viewer.
    j->flags = TJFL_NOCULL;
    j->spawnTime = cg.time;
    j->endTime = VKR_HoldToInt((long long)cg.time + trailLife);
    VectorSet(j->colorStart, 1.0f, 0.8f + 0.2f * alphaStart, 0.4f + 0.4f * alphaStart);
    VectorSet(j->colorEnd, 1.0f, 0.8f + 0.2f * alphaEnd, 0.4f + 0.4f * alphaEnd);
    // Doubled past 1 on purpose of the later clamp in CG_AddTrails: from 1 to 0 it is stored as 2
    // to 0, so the spark stays fully opaque for the first half of its life.
    j->alphaStart = alphaStart * 2;
    j->alphaEnd = alphaEnd * 2;
    j->widthStart = startWidth;
    j->widthEnd = endWidth;
    return (int)(j - trailJuncs) + 1;
}

// Smoke goes from light grey to black while its alpha runs down to zero; handles work as in
// CG_AddTrailJunc.
int CG_AddSmokeJunc(int headJuncIndex, const void* usedby, qhandle_t shader, const vec3_t pos,
                    int trailLife, float alpha, float startWidth, float endWidth)
{
    if (headJuncIndex < 0 || headJuncIndex > MAX_TRAILJUNCS)
        return 0;
    trailJunc_t* head = headFor(headJuncIndex, usedby);
    trailJunc_t* j = spawnTrailJunc(head);
    if (!j)
        return 0;
    j->usedby = usedby;
    j->shader = shader;
    j->sType = STYPE_REPEAT;
    VectorCopy(pos, j->pos);
    // Makes the drawing code zero the alpha on the leading edge of the first quad, so the strip
    // does not start with a hard edge at its source.
    j->flags = TJFL_FADEIN;
    j->spawnTime = cg.time;
    j->endTime = VKR_HoldToInt((long long)cg.time + trailLife);
    j->alphaStart = alpha;
    j->alphaEnd = 0;
    VectorSet(j->colorStart, 0.7f, 0.7f, 0.7f);
    VectorClear(j->colorEnd);
    j->widthStart = startWidth;
    j->widthEnd = endWidth;
    // One texture repeat per four end widths: 128 units at endWidth 32 add 1. endWidth must be
    // nonzero.
    if (head)
        j->sTex = (float)(head->sTex + (kext_t)CG_FxDistance(head->pos, pos) * 0.25L / endWidth);
    else
    {
        // the first junction of a smoke trail is invisible
        j->sTex = 0;
        j->alphaStart = j->alphaEnd = 0;
    }
    return (int)(j - trailJuncs) + 1;
}

// --- drawing

static void setTrailVert(polyVert_t* v, const vec3_t xyz, float s, float t, const vec3_t color,
                         float alpha)
{
    VectorCopy(xyz, v->xyz);
    v->st[0] = s;
    v->st[1] = t;
    // Truncates rather than rounds, so 0.7 becomes 178. Inputs must stay within 0 to 1 to fit a
    // byte; CG_AddTrails clamps alpha but not the colour.
    for (int i = 0; i < 3; i++)
        v->modulate[i] = (byte)(int)(color[i] * 255);
    v->modulate[3] = (byte)(int)(alpha * 255);
}

static void addSparkHeadFlare(const trailJunc_t* head)
{
    polyBuffer_t* pb = CG_PB_FindFreePolyBuffer(cg_fxMedia.sparkFlareShader, 4, 6);
    if (!pb)
        return;
    // Half the side of the flare, so a head of width 2 gets a square 8 units across.
    float w2 = 2 * head->width;
    static const float signs[4][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
    static const float st[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    int n = pb->numVerts;
    for (int i = 0; i < 4; i++)
    {
        vec3_t p;
        VectorMA(head->pos, signs[i][0] * w2, trailUp, p);
        VectorMA(p, signs[i][1] * w2, trailRight, p);
        VectorCopy(p, pb->xyz[n + i]);
        pb->xyz[n + i][3] = 0;
        pb->st[n + i][0] = st[i][0];
        pb->st[n + i][1] = st[i][1];
        pb->color[n + i][0] = pb->color[n + i][1] = pb->color[n + i][2] = 255;
        pb->color[n + i][3] = (byte)(int)(head->alpha * 255);
    }
    static const int order[6] = {0, 1, 2, 2, 3, 0};
    // The buffer may already hold other quads, so indices are offset by the vertex count found on
    // entry.
    for (int i = 0; i < 6; i++)
        pb->indicies[pb->numIndicies + i] = n + order[i];
    // Counts are raised last, because the writes above use the old ones as their base.
    pb->numVerts += 4;
    pb->numIndicies += 6;
}

// walks the chain from the head: the junction count (0 when it cannot be drawn) and the length
static int countTrail(trailJunc_t* trail, float* totalLength)
{
    // Besides counting, this prunes the chain, so it must run before the quads are built.
    int count = 0;
    *totalLength = 0;
    for (trailJunc_t* j = trail; j; j = j->nextJunc)
    {
        count++;
        trailJunc_t* k = j->nextJunc;
        if (!k)
            break;
        // The slot behind the link was already returned to the pool and could be handed to another
        // trail, so the chain is cut here.
        if (j->inuse && k->freed)
        {
            j->nextJunc = nullptr;
            break;
        }
        if (!j->inuse && !k->inuse)
        {
            // two expired junctions in a row: everything after the first goes
            if (k->nextJunc == j)
                k->nextJunc = nullptr;
            // The first expired junction is kept because the last live one still needs a partner
            // for its quad; CG_AddTrails has set it to its end values, so the strip runs out
            // fully. The link is cleared before the rest is freed.
            j->nextJunc = nullptr;
            freeTrailJunc(k);
            break;
        }
        *totalLength += CG_FxDistance(j->pos, k->pos);
    }
    return count;
}

// the nearest point of the segment line to the view origin, and its distance
static float viewLineDistance(const vec3_t a, const vec3_t b, const vec3_t viewOrg, vec3_t nearest)
{
    CG_FxProjectOntoLine(viewOrg, a, b, nearest);
    return CG_FxDistance(nearest, viewOrg);
}

// Sends the quads built in trailVerts, using the head's shader and flags for the whole strip. With
// TJFL_NOPOLYMERGE each polygon gets its own call instead of one batch.
static void submitTrail(const trailJunc_t* head, int numQuads)
{
    if (head->flags & TJFL_FIXDISTORT)
    {
        int n = 0;
        for (int q = 0; q < numQuads; q++)
        {
            const polyVert_t* quad = &trailVerts[q * 4];
            polyVert_t mid;
            std::memset(&mid, 0, sizeof(mid));
            // Summed as int because four bytes can reach 1020, too much for the byte they are
            // averaged back into.
            int color[4] = {0, 0, 0, 0};
            for (int i = 0; i < 4; i++)
            {
                for (int c = 0; c < 3; c++)
                    mid.xyz[c] += quad[i].xyz[c] * 0.25f;
                mid.st[0] += quad[i].st[0] * 0.25f;
                mid.st[1] += quad[i].st[1] * 0.25f;
                for (int c = 0; c < 4; c++)
                    color[c] += quad[i].modulate[c];
            }
            for (int c = 0; c < 4; c++)
                mid.modulate[c] = (byte)(color[c] / 4);
            // Four triangles fan round the centre: corners 0-1, 1-2, 2-3 and 3-0, each with mid
            // between them. A quad with unequal ends is then not split along a single diagonal,
            // which would skew its texture.
            for (int i = 0; i < 4; i++)
            {
                trailTriVerts[n++] = quad[i];
                trailTriVerts[n++] = mid;
                trailTriVerts[n++] = quad[(i + 1) % 4];
            }
        }
        if (head->flags & TJFL_NOPOLYMERGE)
            for (int t = 0; t < n / 3; t++)
                trap_R_AddPolyToScene(head->shader, 3, &trailTriVerts[t * 3]);
        else if (n)
            trap_R_AddPolysToScene(head->shader, 3, trailTriVerts, n / 3);
        return;
    }
    if (head->flags & TJFL_NOPOLYMERGE)
        for (int q = 0; q < numQuads; q++)
            trap_R_AddPolyToScene(head->shader, 4, &trailVerts[q * 4]);
    else if (numQuads)
        trap_R_AddPolysToScene(head->shader, 4, trailVerts, numQuads);
}

// Draws one chain as a strip of quads, one for each pair of neighbouring junctions. The first call
// passes 0 for numJuncs and takes the count from countTrail. Relies on the alpha, width and colour
// that CG_AddTrails has just computed.
static void CG_AddTrailToScene(trailJunc_t* trail, int iteration, int numJuncs)
{
    if (trail->flags & TJFL_SPARKHEADFLARE)
        addSparkHeadFlare(trail);

    float totalLength = 0;
    int count = countTrail(trail, &totalLength);
    if (!numJuncs)
        numJuncs = count;
    if (numJuncs < 2 || count < 2)
        return;

    const refdef_t* view = cg.refdef_current ? cg.refdef_current : &cg.refdef;
    float s = trail->sType == STYPE_STRETCH  ? 0.05f
              : trail->sType == STYPE_REPEAT ? trail->sTex
                                             : 0;
    int numQuads = 0;
    // Stops at the capacity of trailVerts, so the oldest part of an overlong trail is dropped.
    for (trailJunc_t* j = trail; j && j->nextJunc && numQuads < MAX_TRAIL_SEGMENTS; j = j->nextJunc)
    {
        trailJunc_t* k = j->nextJunc;
        vec3_t up, nearest;
        CG_FxPerpendicularViewVector(view->vieworg, j->pos, k->pos, up);
        float d = viewLineDistance(j->pos, k->pos, view->vieworg, nearest);
        if ((j->flags & TJFL_CROSSOVER) && iteration >= 1)
        {
            vec3_t toView;
            VectorSubtract(view->vieworg, nearest, toView);
            CG_FxNormalize(toView);
            // The second and third crossover passes lean the strip to either side of the first.
            // Normalizing again keeps the junction width exact.
            VectorMA(up, iteration == 1 ? 0.3f : -0.3f, toView, up);
            CG_FxNormalize(up);
        }
        else if (!(j->flags & TJFL_NOCULL) && (j->widthEnd > 4 || k->widthEnd > 4) && d < 256)
        {
            // wide strips fade out near the viewer
            float fade = d < 64 ? 0 : (d - 64) / 256;
            // Caps alpha and does not raise it: distance 160 allows 0.375, and anything under 64
            // hides the strip. The value is written to the junction itself, so the next segment
            // sees it too, but CG_AddTrails computes alpha anew on each call and nothing builds
            // up.
            if (j->alpha > fade)
                j->alpha = fade;
            if (k->alpha > fade)
                k->alpha = fade;
        }
        polyVert_t* q = &trailVerts[numQuads * 4];
        vec3_t p;
        // Corners 0 and 1 lie at the newer junction, 2 and 3 at the older one, with 1 and 2 on the
        // same side.
        VectorMA(j->pos, j->width / 2, up, p);
        setTrailVert(&q[0], p, s, 1, j->color, j->alpha);
        VectorMA(j->pos, -j->width / 2, up, p);
        setTrailVert(&q[1], p, s, 0, j->color, j->alpha);
        if (trail->sType == STYPE_REPEAT)
            s = k->sTex;
        else if (totalLength > 0)
        {
            // Stretched trails spread one texture over the whole length. Starting at 0.05, two
            // equal segments give 0.55 and then 1.05, held to 1.
            s += CG_FxDistance(j->pos, k->pos) / totalLength;
            if (s > 1)
                s = 1;
        }
        VectorMA(k->pos, -k->width / 2, up, p);
        setTrailVert(&q[2], p, s, 0, k->color, k->alpha);
        VectorMA(k->pos, k->width / 2, up, p);
        setTrailVert(&q[3], p, s, 1, k->color, k->alpha);

        if (numQuads > 0)
        {
            // consecutive quads share their edge
            polyVert_t* prev = &trailVerts[(numQuads - 1) * 4];
            for (int c = 0; c < 3; c++)
            {
                // Each segment has its own up vector, so two quads place their common junction's
                // corners differently. Corners 0 and 1 of this quad meet 3 and 2 of the previous
                // one, and both take the average, which closes the gap at bends.
                float m0 = (q[0].xyz[c] + prev[3].xyz[c]) * 0.5f;
                float m1 = (q[1].xyz[c] + prev[2].xyz[c]) * 0.5f;
                q[0].xyz[c] = prev[3].xyz[c] = m0;
                q[1].xyz[c] = prev[2].xyz[c] = m1;
            }
        }
        else if (trail->flags & TJFL_FADEIN)
            q[0].modulate[3] = q[1].modulate[3] = 0;
        numQuads++;
    }
    // Must come before the next pass, which builds its quads in the same static arrays.
    submitTrail(trail, numQuads);

    // Crossover trails get three passes, 0 to 2.
    if ((trail->flags & TJFL_CROSSOVER) && iteration < 2)
        CG_AddTrailToScene(trail, iteration + 1, numJuncs);
}

// Runs in two stages: first every active junction gets its present alpha, width and colour, then
// each trail is drawn from its head. The order matters because a quad reads two junctions, and
// both must be up to date.
void CG_AddTrails(void)
{
    if (!initTrails)
        CG_ClearTrails();
    const refdef_t* view = cg.refdef_current ? cg.refdef_current : &cg.refdef;
    VectorCopy(view->viewaxis[1], trailRight);
    VectorCopy(view->viewaxis[2], trailUp);

    for (trailJunc_t* j = activeTrails; j; j = j->nextGlobal)
    {
        // double, not the wide type: this runs for every junction of every view
        double f = (double)((long long)cg.time - j->spawnTime) /
                   (double)((long long)j->endTime - j->spawnTime);
        // Written as a negated test so that a life of zero also counts as expired: at its spawn
        // time the division is 0/0, and comparing NaN with 1 is false.
        if (!(f < 1))
        {
            // Expired is not yet freed: the slot stays in the active list and its chain until
            // countTrail or the loop below gives it back.
            j->inuse = kfalse;
            j->alpha = j->alphaEnd;
            j->width = j->widthEnd;
            VectorCopy(j->colorEnd, j->color);
        }
        else
        {
            // Linear from start to end: 0.8 to 0 at a quarter of the life gives 0.6.
            j->alpha = (float)(j->alphaStart + (j->alphaEnd - j->alphaStart) * f);
            j->width = (float)(j->widthStart + (j->widthEnd - j->widthStart) * f);
            for (int i = 0; i < 3; i++)
                j->color[i] = (float)(j->colorStart[i] + (j->colorEnd[i] - j->colorStart[i]) * f);
        }
        // Needed for sparks, whose stored alpha may reach 2.
        if (j->alpha < 0)
            j->alpha = 0;
        else if (j->alpha > 1)
            j->alpha = 1;
    }

    trailJunc_t* next;
    for (trailJunc_t* head = headTrails; head; head = next)
    {
        // Read ahead, since freeTrailJunc clears the link.
        next = head->nextHead;
        if (!head->inuse)
        {
            // a head's chain holds no other head, so the next head stays valid
            freeTrailJunc(head);
            continue;
        }
        CG_AddTrailToScene(head, 0, 0);
    }
}

// --- missile trails

// steps of one frame at most back to the last trail time; a stale time would spawn thousands
static const int maxTrailSteps = 200;

// Emits puffs at fixed time steps along the path flown since the last call, so their spacing does
// not depend on the frame rate. ent->trailTime carries the time reached from one call to the next.
void CG_RocketTrail(centity_t* ent, const void* wi)
{
    (void)wi;
    const entityState_t* es = &ent->currentState;
    // Milliseconds between puffs; a larger step means a thinner trail.
    int step = es->eType == ET_FP_PARTS ? 50 : es->eType == ET_FLAMEBARREL ? 30 : 10;
    vec3_t origin, lastPos;
    BG_EvaluateTrajectory(&es->pos, cg.time, origin, kfalse, es->effect2Time);
    int contents = CG_PointContents(origin, -1);
    if (es->eType != ET_RAMJET && es->pos.trType == TR_STATIONARY)
    {
        // Keeps the clock current while at rest, so that a later start does not fill in the whole
        // pause.
        ent->trailTime = cg.time;
        return;
    }
    BG_EvaluateTrajectory(&es->pos, ent->trailTime, lastPos, kfalse, es->effect2Time);
    int lastContents = CG_PointContents(lastPos, -1);
    // Saved before trailTime moves on; the first step is computed from it.
    int startTime = ent->trailTime;
    ent->trailTime = cg.time;
    if (contents & 0x38)
    {
        if ((contents & lastContents) & 0x20)
            CG_BubbleTrail(lastPos, origin, 3, 8);
        return;
    }
    // the steps are counted wide: the last one may lie past the end of the int clock
    long long t = (((long long)startTime + step) / step) * step;
    // t starts at the first multiple of step after startTime, 1010 for 1003 with step 10, so no
    // instant is emitted twice. If that lies too far back it is moved up: at time 10005 with step
    // 10 it restarts at 8000.
    if ((long long)cg.time - t > (long long)step * maxTrailSteps)
        t = (((long long)cg.time - (long long)step * maxTrailSteps) / step) * step;
    static const vec3_t still = {0, 0, 0};
    for (; t <= cg.time; t += step)
    {
        BG_EvaluateTrajectory(&es->pos, (int)t, lastPos, kfalse, es->effect2Time);
        float r = (float)(CG_FxRand() & 0x7fff) * (1.0f / 32767);
        // The cases below add their own particles and may clear this; other entity types just get
        // the black smoke.
        kboolean blackSmoke = ktrue;
        switch (es->eType)
        {
        case ET_FLAMEBARREL:
        case ET_FP_PARTS:
            if (CG_FxRand() % 100 >= 51)
                CG_ParticleExplosion("twiltb2", lastPos, still, (int)(r * 400.0) + 100, 5,
                                     (int)(r * 10.0) + 7, kfalse);
            break;
        case ET_FIRE_COLUMN:
        case ET_FIRE_COLUMN_SMOKE:
        {
            // density is the radius of a swirl: the roll angle advances one degree per
            // millisecond, a full turn every 360, and the puff is pushed out along the rotated
            // right vector.
            if (es->density)
            {
                vec3_t angles, right;
                VectorCopy(es->apos.trBase, angles);
                angles[2] += cg.time % 360;
                AngleVectors(angles, NULL, right, NULL);
                VectorMA(lastPos, (float)es->density, right, lastPos);
            }
            // the server's angles, truncated; the sums are held to the int range
            int u = VKR_TruncateNativeInteger(es->angles[0]);
            int v = VKR_TruncateNativeInteger(es->angles[1]);
            int w = VKR_TruncateNativeInteger(es->angles[2]);
            // The truncated angles serve as particle parameters here, not as directions. A
            // component that truncates to zero falls back to 100, 5 or 7.
            CG_ParticleExplosion("twiltb2", lastPos, still,
                                 VKR_HoldToInt((long long)(r * 400.0) + (u ? u : 100)), v ? v : 5,
                                 VKR_HoldToInt((long long)(r * 10.0) + (w ? w : 7)), kfalse);
            blackSmoke = es->eType == ET_FIRE_COLUMN_SMOKE && CG_FxRand() % 100 >= 51;
            break;
        }
        case ET_RAMJET:
            // Replaces the point computed for this step, so all puffs of one frame start at the
            // drawn position. This type also passes the stationary check above.
            VectorCopy(ent->lerpOrigin, lastPos);
            CG_ParticleExplosion("twiltb2", lastPos, still, (int)(r * 100.0) + 100, 5,
                                 (int)(r * 10.0) + 5, kfalse);
            CG_ParticleExplosion("blacksmokeanim", lastPos, still, 400 + (int)(r * 750.0), 12,
                                 24 + (int)(r * 30.0), kfalse);
            blackSmoke = kfalse; // its own smoke only
            break;
        default:
            break;
        }
        if (blackSmoke)
            CG_ParticleExplosion("blacksmokeanim", lastPos, still, 800 + (int)(r * 1500.0), 5,
                                 12 + (int)(r * 30.0), kfalse);
    }
}

// Shows a blinking red corona just above the entity, but only when it lies towards the view
// direction and nothing blocks the line to it.
void VKR_CG_DynamiteTrail(centity_t* ent, const void* wi)
{
    (void)wi;
    const entityState_t* es = &ent->currentState;
    vec3_t org, dir;
    BG_EvaluateTrajectory(&es->pos, cg.time, org, kfalse, -1);
    org[2] = (float)(org[2] + 6.0L);
    VectorSubtract(org, cg.refdef.vieworg, dir);
    CG_FxNormalize(dir);
    kext_t facing = (kext_t)cg.refdef.viewaxis[0][0] * dir[0] +
                    (kext_t)cg.refdef.viewaxis[0][1] * dir[1] +
                    (kext_t)cg.refdef.viewaxis[0][2] * dir[2];
    // Both vectors have unit length, so 0.5 is the cosine of 60 degrees; anything further off the
    // view axis is skipped before the trace is spent on it.
    if (facing < 0.5L)
        return;
    trace_t trace;
    CG_Trace(&trace, cg.refdef.vieworg, NULL, NULL, org, es->number, 0x02000001);
    if (trace.fraction < 1 || es->teamNum > 3)
        return;
    // times of the server are taken apart in 64 bits: any of them may be at an int's end
    long long phase;
    if (es->effect3Time)
    {
        // Time left until effect3Time sets the blink rate: over 20 seconds it runs at half speed,
        // over 5 at normal speed, below that at double. With 30000 ms left, phase is 15000.
        long long rem = (long long)es->effect3Time - cg.time;
        phase = rem > 20000 ? rem / 2 : rem > 5000 ? rem : 2 * rem;
    }
    else
    {
        // Without effect3Time the same three rates follow from the time since effect1Time,
        // changing after 40 and 55 seconds.
        long long e = (long long)cg.time - es->effect1Time;
        phase = e <= 39999 ? e / 2 : e <= 54999 ? e : 2 * e;
    }
    // Lit for the first 100 of every 1000 units of phase. At half speed that is a 200 ms flash
    // every 2 seconds, at double speed 50 ms every half second. The dark part still submits the
    // corona, with visible off.
    trap_R_AddCoronaToScene(org, 1, 0, 0, 0.2f, es->number, phase % 1000 < 100 ? ktrue : kfalse);
}

// Draws nothing and leaves the entity as it is, trailTime included; the signature matches the
// other missile trails.
void VKR_CG_GrenadeTrail(centity_t* ent, const void* wi)
{
    (void)ent;
    (void)wi;
}
