// Impact marks and polygon buffers. Marks are textures projected onto the world: the host
// clips the projected quad into fragments, which are drawn once (temporary) or kept in a pool
// of 256 that fade over the second half of their life; a full pool frees the whole oldest
// impact. Polygon buffers batch the small polygons of one shader into one host call per frame.
#include <cstring>

#include "cg_effects.h"

// Turns impacts into textured polygons and keeps the lasting ones in a fixed array threaded on two
// lists: free records chained singly through nextMark, live ones in a ring around
// cg_activeMarkPolys, newest first. CG_InitMarkPolys has to build both lists before a mark is
// allocated. CG_ZenraImpactMark clips, textures and stores fragments, which CG_AddMarks later
// draws, fades and frees; CG_ImpactMark bypasses the lists and hands its quad to the renderer.
// Separately, CG_PB_FindFreePolyBuffer reserves batch buffers, CG_PB_RenderPolyBuffers submits
// them and CG_PB_ClearPolyBuffers releases them.
markPoly_t cg_markPolys[MAX_MARK_POLYS];
markPoly_t cg_activeMarkPolys;
markPoly_t* cg_freeMarkPolys;
polyBuffer_t cg_polyBuffers[MAX_PB_BUFFERS];
int cg_polyBuffersInuse[MAX_PB_BUFFERS];

void CG_InitMarkPolys(void)
{
    std::memset(cg_markPolys, 0, sizeof(cg_markPolys));
    std::memset(&cg_activeMarkPolys, 0, sizeof(cg_activeMarkPolys));
    // An empty ring's head points at itself, so linking and unlinking need no null checks. The
    // last free record keeps the null nextMark from the memset, which ends the free list.
    cg_activeMarkPolys.nextMark = &cg_activeMarkPolys;
    cg_activeMarkPolys.prevMark = &cg_activeMarkPolys;
    cg_freeMarkPolys = cg_markPolys;
    for (int i = 0; i < MAX_MARK_POLYS - 1; i++)
        cg_markPolys[i].nextMark = &cg_markPolys[i + 1];
}

void CG_FreeMarkPoly(markPoly_t* le)
{
    // Both neighbours must point back at the record. One freed twice fails here, because its old
    // neighbours were joined past it.
    if (!le->prevMark || !le->nextMark || le->prevMark->nextMark != le ||
        le->nextMark->prevMark != le)
        CG_Error("CG_FreeLocalEntity: not active");
    le->prevMark->nextMark = le->nextMark;
    le->nextMark->prevMark = le->prevMark;
    le->nextMark = cg_freeMarkPolys;
    cg_freeMarkPolys = le;
}

// Returns a zeroed record linked at the head of the ring, so the tail stays the oldest. endTime
// has no effect. A full pool is relieved by equal time, so separate impacts stored at the same
// cg.time go together.
markPoly_t* CG_AllocMark(int endTime)
{
    (void)endTime;
    if (!cg_freeMarkPolys)
    {
        // every fragment of the oldest impact goes together
        int time = cg_activeMarkPolys.prevMark->time;
        while (cg_activeMarkPolys.prevMark != &cg_activeMarkPolys &&
               cg_activeMarkPolys.prevMark->time == time)
            CG_FreeMarkPoly(cg_activeMarkPolys.prevMark);
    }
    markPoly_t* le = cg_freeMarkPolys;
    cg_freeMarkPolys = le->nextMark;
    std::memset(le, 0, sizeof(*le));
    le->nextMark = cg_activeMarkPolys.nextMark;
    le->prevMark = &cg_activeMarkPolys;
    cg_activeMarkPolys.nextMark->prevMark = le;
    cg_activeMarkPolys.nextMark = le;
    return le;
}

// Turns axis[1] about the normal axis[0] to get axis[2]. When the normal is within about 45
// degrees of vertical the base turn is 90; on steeper surfaces the quarter turn that points
// axis[2] downward is searched for, so orientation is measured from there.
void CG_LinuxMarkRotateAxes(vec3_t axis[3], float orientation)
{
    float base = 90;
    if (!(std::fabs(axis[0][2]) >= 0.707f))
    {
        static const float trials[] = {90, 270, 0};
        // 180 is the untested remainder, used when no trial brings z to -0.7 or below. If 90 gives
        // z = 1, then 270 gives -1 and is taken.
        base = 180;
        for (float trial : trials)
        {
            RotatePointAroundVector(axis[2], axis[0], axis[1], trial);
            if (axis[2][2] <= -0.7f)
            {
                base = trial;
                break;
            }
        }
    }
    RotatePointAroundVector(axis[2], axis[0], axis[1], base + orientation);
}

static void markAxes(const vec3_t dir, float orientation, vec3_t axis[3])
{
    VectorNormalize2(dir, axis[0]);
    PerpendicularVector(axis[1], axis[0]);
    CG_LinuxMarkRotateAxes(axis, orientation);
    // The perpendicular in axis[1] was only a seed for the rotation; it is rebuilt here to be
    // square to the rotated axis[2].
    CrossProduct(axis[0], axis[2], axis[1]);
}

// A fragment's point count, made usable, or 0 when the fragment is dropped. hostST is set
// when the host gave texture coordinates.
static int fragmentPoints(markFragment_t* mf, kboolean firstAnswer, kboolean* hostST)
{
    *hostST = kfalse;
    int n = mf->numPoints;
    if (n > MAX_VERTS_ON_POLY)
        n = MAX_VERTS_ON_POLY;
    else if (firstAnswer && n < 0)
    {
        // Tested before the sign change so that the negation cannot overflow. On a first answer -4
        // becomes 4 points with host coordinates; on a retry it falls to the n < 3 test and is
        // dropped.
        if (n < -MAX_VERTS_ON_POLY)
            return 0;
        n = -n;
        mf->numPoints = n;
        if (n < 3)
            return 0;
        *hostST = ktrue;
    }
    else if (n < 3)
        return 0;
    if (mf->firstPoint < 0 || mf->firstPoint > MAX_MARK_POINTS - n)
        return 0;
    return n;
}

void CG_ZenraImpactMark(qhandle_t markShader, const vec3_t origin, const vec3_t dir,
                        float orientation, float red, float green, float blue, float alpha,
                        kboolean alphaFade, float radius, kboolean temporary, int duration)
{
    if (!cg_markTime.integer)
        return;
    if (!(radius > 0))
        CG_Error("CG_ImpactMark called with <= 0 radius");

    vec3_t axis[3];
    markAxes(dir, orientation, axis);
    // Maps an offset of one radius to half a texture: with radius 8 the scale is 0.0625, so
    // offsets of -8 and 8 land on 0 and 1.
    float texCoordScale = (float)(0.5L / radius);
    float depth = temporary ? 4.5f : (float)(radius * 0.25L + 2);
    vec3_t projection;
    VectorScale(dir, depth, projection);

    vec3_t corners[4];
    static const float signs[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 3; j++)
            corners[i][j] =
                origin[j] + signs[i][0] * radius * axis[1][j] + signs[i][1] * radius * axis[2][j];
    // Any negative duration takes its life from the setting; -2 also negates the fragment limit
    // passed to the host.
    int life = duration >= 0 ? duration : cg_markTime.integer;

    static float points[MAX_MARK_POINTS][5];
    static markFragment_t fragments[MAX_MARK_FRAGMENTS];
    int maxFragments = duration == -2 ? -MAX_MARK_FRAGMENTS : MAX_MARK_FRAGMENTS;
    // the first argument carries the orientation: there are always four corners
    int count =
        trap_CM_MarkFragments(VKR_HoldFloatToInt(orientation), (const vec3_t*)corners, projection,
                              MAX_MARK_POINTS, points[0], maxFragments, fragments);
    // Negative point counts are accepted only from the first call, so this is settled before the
    // retry. The retry, for lasting marks alone, projects the opposite way.
    kboolean firstAnswer = (count || temporary) ? ktrue : kfalse;
    if (!count && !temporary)
    {
        VectorScale(dir, -20, projection);
        count =
            trap_CM_MarkFragments(VKR_HoldFloatToInt(orientation), (const vec3_t*)corners,
                                  projection, MAX_MARK_POINTS, points[0], maxFragments, fragments);
    }
    // The unsigned comparison rejects a negative count as well as one beyond the array.
    if ((unsigned)count > MAX_MARK_FRAGMENTS)
        return;

    byte colors[4] = {(byte)CG_ColorByte(red * 255.0L), (byte)CG_ColorByte(green * 255.0L),
                      (byte)CG_ColorByte(blue * 255.0L), (byte)CG_ColorByte(alpha * 255.0L)};
    for (int f = 0; f < count; f++)
    {
        kboolean hostST;
        int n = fragmentPoints(&fragments[f], firstAnswer, &hostST);
        if (!n)
            continue;
        polyVert_t verts[MAX_VERTS_ON_POLY];
        for (int k = 0; k < n; k++)
        {
            const float* p = points[fragments[f].firstPoint + k];
            polyVert_t* v = &verts[k];
            VectorCopy(p, v->xyz);
            if (hostST)
            {
                // Host coordinates are read in reverse order in both cases; the flag only chooses
                // their sign.
                kboolean swap = !(dir[0] > 0) && dir[1] >= 0;
                v->st[0] = swap ? p[4] : -p[4];
                v->st[1] = swap ? p[3] : -p[3];
            }
            else
            {
                vec3_t delta;
                VectorSubtract(v->xyz, origin, delta);
                v->st[0] = 0.5f + DotProduct(delta, axis[1]) * texCoordScale;
                v->st[1] = 0.5f + DotProduct(delta, axis[2]) * texCoordScale;
            }
            std::memcpy(v->modulate, colors, 4);
        }
        if (temporary)
        {
            trap_R_AddPolyToScene(markShader, n, verts);
            continue;
        }
        markPoly_t* mark = CG_AllocMark((int)((unsigned)cg.time + (unsigned)life));
        mark->time = cg.time;
        mark->markShader = markShader;
        mark->alphaFade = alphaFade;
        mark->color[0] = red;
        mark->color[1] = green;
        mark->color[2] = blue;
        mark->color[3] = alpha;
        mark->poly.numVerts = n;
        mark->duration = life;
        std::memcpy(mark->verts, verts, n * sizeof(verts[0]));
    }
}

void CG_ImpactMark(qhandle_t markShader, const vec3_t origin, const vec4_t projection, float radius,
                   float orientation, float r, float g, float b, float a, int lifeTime)
{
    if (!lifeTime)
        return;
    vec3_t axis[3];
    markAxes(projection, orientation, axis);
    vec3_t pushed;
    VectorSubtract(origin, axis[0], pushed);
    vec3_t points[4];
    static const float signs[4][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 3; j++)
            points[i][j] =
                pushed[j] + signs[i][0] * radius * axis[1][j] + signs[i][1] * radius * axis[2][j];
    // the fourth component is the decal's depth
    vec4_t proj = {projection[0], projection[1], projection[2], projection[3]};
    vec4_t color = {r, g, b, a};
    // The last argument is a sixteenth of the lifetime: 1600 gives 100.
    trap_R_ProjectDecal(markShader, 4, points, proj, color, lifeTime, lifeTime >> 4);
}

void CG_AddMarks(void)
{
    // While the setting is zero, stored marks are neither drawn nor freed.
    if (!cg_markTime.integer || cg_activeMarkPolys.nextMark == &cg_activeMarkPolys)
        return;
    markPoly_t* mp = cg_activeMarkPolys.nextMark;
    while (mp != &cg_activeMarkPolys)
    {
        // Saved first, because freeing a mark reuses its nextMark for the free list.
        markPoly_t* next = mp->nextMark;
        // any mark time the setting allows: the end is worked out wide
        long long end = (long long)mp->time + mp->duration;
        if (end < cg.time)
        {
            CG_FreeMarkPoly(mp);
            mp = next;
            continue;
        }
        long long t = end - cg.time;
        double half = (double)(float)mp->duration * 0.5;
        // t is not negative here, so half is above zero inside and the division is defined, even
        // for a duration of 0. With a duration of 10000 and 2500 left, fade is 127.
        if (half > t)
        {
            int fade = (int)(t * 255 / half);
            for (int j = 0; j < mp->poly.numVerts; j++)
            {
                if (mp->alphaFade)
                    mp->verts[j].modulate[3] = (byte)fade;
                else
                    for (int c = 0; c < 3; c++)
                        mp->verts[j].modulate[c] = (byte)(int)(mp->color[c] * fade);
            }
        }
        trap_R_AddPolyToScene(mp->markShader, mp->poly.numVerts, mp->verts);
        mp = next;
    }
}

// Prefers a buffer this shader already uses with room left, then claims an unused one and resets
// its counts. The second pass does not compare the request with the capacity, so it must fit an
// empty buffer. Null means all are taken. The counts are not advanced here.
polyBuffer_t* CG_PB_FindFreePolyBuffer(qhandle_t shader, int numVerts, int numIndicies)
{
    for (int i = 0; i < MAX_PB_BUFFERS; i++)
    {
        polyBuffer_t* pb = &cg_polyBuffers[i];
        if (!cg_polyBuffersInuse[i] || pb->shader != shader)
            continue;
        if (pb->numIndicies + numIndicies > MAX_PB_INDICIES - 1 ||
            pb->numVerts + numVerts > MAX_PB_VERTS - 1)
            continue;
        cg_polyBuffersInuse[i] = ktrue;
        return pb;
    }
    for (int i = 0; i < MAX_PB_BUFFERS; i++)
    {
        if (cg_polyBuffersInuse[i])
            continue;
        polyBuffer_t* pb = &cg_polyBuffers[i];
        cg_polyBuffersInuse[i] = ktrue;
        pb->numVerts = 0;
        pb->numIndicies = 0;
        pb->shader = shader;
        return pb;
    }
    return nullptr;
}

// Resets only the flags, since counts are zeroed when a buffer is claimed. Rendering leaves the
// flags set, so without this call later polygons join buffers already submitted.
void CG_PB_ClearPolyBuffers(void)
{
    std::memset(cg_polyBuffersInuse, 0, sizeof(cg_polyBuffersInuse));
}

void CG_PB_RenderPolyBuffers(void)
{
    for (int i = 0; i < MAX_PB_BUFFERS; i++)
        if (cg_polyBuffersInuse[i])
            trap_R_AddPolyBufferToScene(&cg_polyBuffers[i]);
}
