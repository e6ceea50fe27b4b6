// The particle pool: 8192 small textured polygons on a closed-form path (org + vel t +
// accel t^2), redrawn from scratch every view. Spawners push at the head of the active list,
// so it runs from newest to oldest; a full pool drops the new particle.
#include <cmath>
#include <cstring>

#include "cg_effects.h"

// Each particle record sits on one of two singly linked lists, free or active, both threaded
// through its next field. CG_TakeParticle moves a record to the active list for its caller to fill
// in. Once per view CG_AddParticles sets the shared view axes, returns dead records to the free
// list, works out where each survivor is and passes it to a builder chosen by type. A builder
// fills three or four vertices and returns that count, or 0 for nothing to draw. Some builders
// also write to the particle, such as its roll, path start or shader, so building does more than
// draw.
cparticle_t particles[MAX_PARTICLES];
cparticle_t *active_particles, *free_particles;
// The number of records linked into the free list; it must not exceed MAX_PARTICLES, since
// CG_ClearParticles indexes the array by it.
int cl_numparticles = MAX_PARTICLES;
kboolean initparticles = kfalse;
// Indexed by animation, then by frame counted from 0. The second size must hold the largest entry
// of shaderAnimCounts, now 45.
qhandle_t shaderAnims[8][64];

static const char* const shaderAnimNames[] = {"explode1", "blacksmokeanim", "twiltb2",
                                              "blacksmokeanimc"};
// In the order of shaderAnimNames. Entries from numShaderAnims on are zero, and no lookup here
// reaches them.
const int shaderAnimCounts[8] = {23, 23, 45, 23};
static const float shaderAnimSTRatio[8] = {1.0f, 1.0f, 1.0f, 1.0f};
static const int numShaderAnims = 4;

// Set by CG_AddParticles and read by the builders, so they hold good only during its walk.
static vec3_t vforward, vright, vup;
static vec3_t rforward;
// right and up of the pitch and yaw of vforward and of rforward with no roll, taken once per
// view: a turned quad rolls these instead of building its angles again
static vec3_t viewRight0, viewUp0, smokeRight0, smokeUp0;

#define SQRT2_F 1.41421353816986083984375

float cg_vkrSparkIntensity = 1.0f;

void CG_ClearParticles(void)
{
    // This also drops particles still in flight: a pointer kept from an earlier CG_TakeParticle
    // now refers to a free record.
    std::memset(particles, 0, sizeof(particles));
    free_particles = &particles[0];
    active_particles = nullptr;
    for (int i = 0; i < cl_numparticles; i++)
        particles[i].next = i + 1 < cl_numparticles ? &particles[i + 1] : nullptr;
    // Shader names count from 1 and the table from 0: animation 0, frame 1 registers "explode11"
    // into shaderAnims[0][0], and frame 23 goes into [0][22].
    for (int i = 0; i < numShaderAnims; i++)
        for (int j = 1; j <= shaderAnimCounts[i]; j++)
            shaderAnims[i][j - 1] = trap_R_RegisterShader(va("%s%i", shaderAnimNames[i], j));
    initparticles = ktrue;
}

// Returns null when the free list is empty, so callers must test the result. Apart from the two
// fields set here and the type, color and alpha cleared by freeParticle, the record still holds
// its last owner's values; the caller must fill in every field that its type reads.
cparticle_t* CG_TakeParticle(void)
{
    cparticle_t* p = free_particles;
    if (!p)
        return nullptr;
    free_particles = p->next;
    // buildSmoke takes an end that lies in the future as a running fade-in, so a value left by the
    // last owner must not survive.
    p->vkrFadeInEnd = 0;
    p->next = active_particles;
    active_particles = p;
    return p;
}

float CG_ParticleAnimRatio(int anim)
{
    return anim >= 0 && anim < numShaderAnims ? shaderAnimSTRatio[anim] : 1.0f;
}

// Overwrites next without unlinking p from the active list. The caller must have saved next
// beforehand and must leave p out of the list it rebuilds.
static void freeParticle(cparticle_t* p)
{
    p->next = free_particles;
    free_particles = p;
    p->type = 0;
    p->color = 0;
    p->alpha = 0;
}

static void setVert(polyVert_t* v, const vec3_t xyz, float s, float t, const byte rgba[4])
{
    VectorCopy(xyz, v->xyz);
    v->st[0] = s;
    v->st[1] = t;
    std::memcpy(v->modulate, rgba, 4);
}

// quad order A: (-up -right), (-up +right), (+up +right), (+up -right)
static void quadA(polyVert_t* v, const vec3_t org, const vec3_t up, const vec3_t right, float h,
                  float w, const byte rgba[4])
{
    // Each pair holds the steps along up and right. h and w are half sizes, so h 4 and w 4 give a
    // quad 8 units on a side. Here s grows along up and t along right.
    static const float sign[4][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
    static const float st[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    for (int i = 0; i < 4; i++)
    {
        vec3_t p;
        VectorMA(org, sign[i][0] * h, up, p);
        VectorMA(p, sign[i][1] * w, right, p);
        setVert(&v[i], p, st[i][0], st[i][1], rgba);
    }
}

// quad order B: (-up -right), (+up -right), (+up +right), (-up +right)
static void quadB(polyVert_t* v, const vec3_t org, const vec3_t up, const vec3_t right, float h,
                  float w, const byte rgba[4])
{
    // The same corners as in quadA but walked the other way round with unchanged texture
    // coordinates, so s now grows along right and t along up.
    static const float sign[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    static const float st[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    for (int i = 0; i < 4; i++)
    {
        vec3_t p;
        VectorMA(org, sign[i][0] * h, up, p);
        VectorMA(p, sign[i][1] * w, right, p);
        setVert(&v[i], p, st[i][0], st[i][1], rgba);
    }
}

// Three corners of the quad, with (-up +right) left out. The alpha must lie within 0 to 1, as the
// cast to byte does not clamp it.
static void weatherTriangle(polyVert_t* v, const vec3_t org, float h, float w, float alpha)
{
    byte rgba[4] = {255, 255, 255, (byte)(int)(alpha * 255)};
    vec3_t p;
    VectorMA(org, -h, vup, p);
    VectorMA(p, -w, vright, p);
    setVert(&v[0], p, 1, 0, rgba);
    VectorMA(org, h, vup, p);
    VectorMA(p, -w, vright, p);
    setVert(&v[1], p, 0, 0, rgba);
    VectorMA(org, h, vup, p);
    VectorMA(p, w, vright, p);
    setVert(&v[2], p, 0, 1, rgba);
}

// Without a snapshot the distance counts as 0. That passes the far limits of weather, bubbles and
// impact smoke, but buildAnim then takes the viewer to be inside the sprite and draws nothing.
static float viewerDistanceSquared(const vec3_t org)
{
    if (!cg.snap)
        return 0;
    return VectorDistanceSquared(cg.snap->ps.origin, org);
}

// The ratio is not clamped: past 1 the result runs on beyond the end value, which is why
// buildFlatScaleUp cuts its sizes itself.
static float interpolate(float from, float to, float ratio)
{
    return from + (to - from) * ratio;
}

// colour of a smoke particle before fading
static void smokeColor(const cparticle_t* p, const vec3_t org, float rgb[3])
{
    // Indexed by the particle's color. The rows for 4, 6 and 7 are replaced below, and buildSmoke
    // replaces the one for 3 while a fade runs.
    static const float fixed[9][3] = {{1, 1, 1}, {0.42f, 0.33f, 0.19f}, {0.22f, 0, 0}, {1, 1, 1},
                                      {1, 1, 1}, {0.40f, 0.28f, 0.23f}, {1, 1, 1},     {1, 1, 1},
                                      {0, 0, 0}};
    int mode = p->color >= 0 && p->color <= 8 ? p->color : 0;
    VectorCopy(fixed[mode], rgb);
    if (mode == 4)
    {
        // Grey that darkens with distance: 0.5 up to 2048 units, then 0.25 at 4096. The test for 0
        // avoids a division by zero at the viewer's own position.
        float d = std::sqrt(viewerDistanceSquared(org));
        float g = d > 0 ? 1024.0f / d : 0.5f;
        if (g > 0.5f)
            g = 0.5f;
        rgb[0] = rgb[1] = rgb[2] = g;
    }
    else if (mode == 6)
        rgb[0] = rgb[1] = rgb[2] = cg_vkrSparkIntensity;
    else if (mode == 7)
        VectorCopy(p->vkrColor, rgb);
}

// builds the smoke quad; false when nothing is to be drawn
static int buildSmoke(cparticle_t* p, const vec3_t org, polyVert_t* verts)
{
    float now = (float)cg.time;
    float rgb[3];
    smokeColor(p, org, rgb);
    float ratio = (now - p->time) / (p->endtime - p->time);
    float alpha = p->alpha;
    if (p->vkrFadeInEnd > now)
    {
        // f climbs from 0 at time to 1 at vkrFadeInEnd. With time 1000, vkrFadeInEnd 1200 and now
        // 1050 it is 1 - 150/200 = 0.25, so alpha is a quarter and the grey of color 3 is 0.0625.
        // A running fade-in takes precedence over the fade-out.
        float f = 1 - (p->vkrFadeInEnd - now) / (p->vkrFadeInEnd - p->time);
        if (p->color == 3)
            rgb[0] = rgb[1] = rgb[2] = f * f;
        alpha = f * p->alpha;
    }
    else if (now > p->startfade)
    {
        // f falls from 1 at startfade to 0 at endtime. With color 6 and intensity 1, an f of 0.25
        // gives red 0.5, green 0.25 and blue 0.0625, so the particle reddens as it dies.
        float f = 1 - (now - p->startfade) / (p->endtime - p->startfade);
        if (p->color == 3)
            rgb[0] = rgb[1] = rgb[2] = f * f;
        else if (p->color == 6)
        {
            // The square root needs a value that is not negative.
            float c = f < 0 ? 0 : f;
            float s = cg_vkrSparkIntensity;
            rgb[0] = std::sqrt(c) * s;
            rgb[1] = c * s;
            rgb[2] = c * c * s;
        }
        alpha = f * p->alpha;
    }
    if (cgs.glconfig.hardwareType == GLHW_RAGEPRO)
        alpha = 1;
    if (alpha > 1)
        alpha = 1;

    // Added once per build, so the turn advances with views drawn and not with elapsed time.
    p->accumroll += p->roll;
    vec3_t up, right;
    float h = p->height, w = p->width;
    if (p->rotate)
    {
        // Only rotating smoke moves towards its end size; the rest keeps its starting height and
        // width. An accumroll of 20 becomes a roll of 2.
        CG_FxRollAxes(smokeRight0, smokeUp0, (double)p->accumroll * 0.1, right, up);
        h = interpolate(p->height, p->endheight, ratio);
        w = interpolate(p->width, p->endwidth, ratio);
    }
    else
    {
        VectorCopy(vup, up);
        VectorCopy(vright, right);
    }
    byte rgba[4] = {(byte)(int)(rgb[0] * 255), (byte)(int)(rgb[1] * 255), (byte)(int)(rgb[2] * 255),
                    (byte)(int)(alpha * 255)};
    quadA(verts, org, up, right, h, w, rgba);
    return 4;
}

static int buildAnim(cparticle_t* p, const vec3_t org, polyVert_t* verts)
{
    float now = (float)cg.time;
    float ratio = (now - p->time) / (p->endtime - p->time);
    // Staying just under 1 keeps the frame index inside the table: 0.9999 * 23 rounds down to 22,
    // the last frame, while a ratio of 1 would give 23.
    if (ratio >= 1)
        ratio = 0.9999f;
    else if (!(ratio >= 0)) // negative, or no life at all (0 / 0): the first frame
        ratio = 0.0001f;
    float w = interpolate(p->width, p->endwidth, ratio);
    float h = interpolate(p->height, p->endheight, ratio);
    // Added before the distance test, so the light stays when the sprite itself is skipped. It
    // dims from 1.25 to almost 0 over the life.
    if (p->type == P_DLIGHT_ANIM)
        trap_R_AddLightToScene(org, 320, (1 - ratio) * 1.25f, 1.0f, 0.95f, 0.85f, 0, 0);
    // Skips a sprite that would surround the viewer: a width of 90 gives a reach of 60 units.
    float reach = w / 1.5f;
    if (viewerDistanceSquared(org) < reach * reach)
        return 0;
    int anim = p->shaderAnim >= 0 && p->shaderAnim < numShaderAnims ? p->shaderAnim : 0;
    int frame = (int)std::floor(ratio * shaderAnimCounts[anim]);
    // CG_AddParticleToScene reads pshader after the builder returns, so the frame has to be stored
    // in the particle.
    p->pshader = shaderAnims[anim][frame];
    vec3_t up, right;
    VectorCopy(vup, up);
    VectorCopy(vright, right);
    if (p->roll)
        CG_FxRollAxes(viewRight0, viewUp0, p->roll, right, up);
    static const byte white[4] = {255, 255, 255, 255};
    quadB(verts, org, up, right, h, w, white);
    return 4;
}

static int buildSprite(cparticle_t* p, const vec3_t org, polyVert_t* verts)
{
    float now = (float)cg.time;
    // A one-frame sprite made at the current time has a ratio of 0 despite its negative endtime,
    // and so gets its starting size.
    float ratio = (now - p->time) / (p->endtime - p->time);
    float w = interpolate(p->width, p->endwidth, ratio);
    float h = interpolate(p->height, p->endheight, ratio);
    vec3_t up, right;
    VectorCopy(vup, up);
    VectorCopy(vright, right);
    if (p->roll)
        CG_FxRollAxes(viewRight0, viewUp0, p->roll, right, up);
    static const byte white[4] = {255, 255, 255, 255};
    quadB(verts, org, up, right, h, w, white);
    return 4;
}

static int buildFlatScaleUp(cparticle_t* p, const vec3_t org, polyVert_t* verts)
{
    float now = (float)cg.time;
    float ratio = (now - p->time) / (p->endtime - p->time);
    float h = interpolate(p->height, p->endheight, ratio);
    float w = interpolate(p->width, p->endwidth, ratio);
    // expiresByEndTime does not list this type, so the particle can outlive endtime with a ratio
    // above 1; the cut holds it at its end size.
    if (h > p->endheight)
        h = p->endheight;
    if (w > p->endwidth)
        w = p->endwidth;
    // roll is in degrees. The factor of root 2 makes h and w half sides: at roll 45 with h and w
    // 10, H and W both come to 10 and the corners lie at plus and minus 10.
    double a = p->roll * M_PI / 180;
    float H = (float)(h * std::sin(a) * SQRT2_F);
    float W = (float)(w * std::cos(a) * SQRT2_F);
    byte g = p->color == 2 ? 255 : 127;
    byte rgba[4] = {g, g, g, 255};
    const float corners[4][2] = {{-H, -W}, {-W, H}, {H, W}, {W, -H}};
    static const float st[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    for (int i = 0; i < 4; i++)
    {
        vec3_t pt = {org[0] + corners[i][0], org[1] + corners[i][1], org[2]};
        setVert(&verts[i], pt, st[i][0], st[i][1], rgba);
    }
    return 4;
}

static int buildFlat(cparticle_t* p, const vec3_t org, polyVert_t* verts)
{
    float h = p->height, w = p->width;
    // Corners are offsets in world x and y at one height, so the quad lies level whatever the
    // view.
    const float corners[4][2] = {{-h, -w}, {-h, w}, {h, w}, {h, -w}};
    static const float st[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    static const byte white[4] = {255, 255, 255, 255};
    for (int i = 0; i < 4; i++)
    {
        vec3_t pt = {org[0] + corners[i][0], org[1] + corners[i][1], org[2]};
        setVert(&verts[i], pt, st[i][0], st[i][1], white);
    }
    return 4;
}

// A flake below the bottom of its area goes up by whole heights of the area until it is no
// longer below it, in one step: a far fall or a thin area must not take a long loop, and an
// area whose top is not above its bottom (a bad area string) has no height to wrap by, so
// its flakes start again at its top.
static float wrappedHeight(float z, float start, float end)
{
    float height = start - end;
    if (!(height > 0))
        return start;
    // With start 100, end 0 and z -250 this is ceil(2.5) = 3 turns, which gives a height of 50.
    double turns = std::ceil(((double)end - z) / height);
    float wrapped = (float)(z + turns * height);
    if (turns == 1)
        wrapped = z + height; // the usual single wrap, as a float sum
    // Rounding can leave the sum just under the bottom, where the flake would wrap again at once.
    return wrapped < end ? end : wrapped;
}

static int buildWeather(cparticle_t* p, const vec3_t org, polyVert_t* verts)
{
    // Flurries neither wrap nor depend on link, and they keep their own alpha; endtime or a spent
    // alpha ends them.
    if (p->type != P_WEATHER_FLURRY)
    {
        if (org[2] < p->end)
        {
            // Time and org move together so that the path starts again from the new place. With
            // the old pair the next view would find the flake below the bottom again. This view
            // still uses the org passed in.
            p->time = (float)cg.time;
            VectorCopy(org, p->org);
            p->org[2] = wrappedHeight(p->org[2], p->start, p->end);
            if (p->type == P_WEATHER_TURBULENT)
            {
                p->vel[0] = CG_FxCrandom() * 16;
                p->vel[1] = CG_FxCrandom() * 16;
            }
        }
        // An unlinked flake goes on falling and wrapping, but is not drawn.
        if (!p->link)
            return 0;
        p->alpha = 1;
    }
    if (viewerDistanceSquared(org) > 1024 * 1024)
        return 0;
    weatherTriangle(verts, org, p->height, p->width, p->alpha);
    return 3;
}

static int buildBubble(cparticle_t* p, const vec3_t org, polyVert_t* verts)
{
    // The reverse of weather: a bubble that rises above end starts again near start, keeping its x
    // and y.
    if (org[2] > p->end)
    {
        p->time = (float)cg.time;
        VectorCopy(org, p->org);
        p->org[2] = p->start + CG_FxCrandom() * 4;
        if (p->type == P_BUBBLE_TURBULENT)
        {
            p->vel[0] = CG_FxCrandom() * 4;
            p->vel[1] = CG_FxCrandom() * 4;
        }
    }
    if (!p->link)
        return 0;
    p->alpha = 1;
    if (viewerDistanceSquared(org) > 1024 * 1024)
        return 0;
    byte rgba[4] = {255, 255, 255, (byte)(int)(p->alpha * 255)};
    quadA(verts, org, vup, vright, p->height, p->width, rgba);
    return 4;
}

static int buildBleed(cparticle_t* p, const vec3_t org, polyVert_t* verts)
{
    vec3_t up, right;
    VectorCopy(vup, up);
    VectorCopy(vright, right);
    if (p->roll)
        CG_FxRollAxes(viewRight0, viewUp0, p->roll, right, up);
    byte alpha = cgs.glconfig.hardwareType == GLHW_RAGEPRO ? 255 : (byte)(int)(p->alpha * 255);
    byte rgba[4] = {111, 19, 9, alpha};
    quadA(verts, org, up, right, p->height, p->width, rgba);
    return 4;
}

static void CG_AddParticleToScene(cparticle_t* p, const vec3_t org)
{
    polyVert_t verts[4];
    int n = 0;
    switch (p->type)
    {
    case P_WEATHER:
    case P_WEATHER_TURBULENT:
    case P_WEATHER_FLURRY:
        n = buildWeather(p, org, verts);
        break;
    case P_BUBBLE:
    case P_BUBBLE_TURBULENT:
        n = buildBubble(p, org, verts);
        break;
    case P_FLAT:
        n = buildFlat(p, org, verts);
        break;
    case P_FLAT_SCALEUP:
        n = buildFlatScaleUp(p, org, verts);
        break;
    case P_ANIM:
    case P_DLIGHT_ANIM:
        n = buildAnim(p, org, verts);
        break;
    case P_SPRITE:
        n = buildSprite(p, org, verts);
        break;
    case P_BLEED:
        n = buildBleed(p, org, verts);
        break;
    case P_SMOKE_IMPACT:
        // Of the two smoke types only this one has a distance limit; beyond it the roll does not
        // advance either.
        if (viewerDistanceSquared(org) > 1024 * 1024)
            break;
        n = buildSmoke(p, org, verts);
        break;
    case P_SMOKE:
        n = buildSmoke(p, org, verts);
        break;
    default:
        break;
    }
    // Tested after the builder has run, so wrapping, rolling and dynamic lights go on with
    // cg_korvparticles off.
    if (!n || !cg_korvparticles.integer || !p->pshader)
        return;
    trap_R_AddPolyToScene(p->pshader, n, verts);
}

// Types not listed live until their alpha runs out: one with alpha 1 and alphavel 0 stays until
// the pool is cleared.
static kboolean expiresByEndTime(int type)
{
    switch (type)
    {
    case P_SMOKE:
    case P_ANIM:
    case P_DLIGHT_ANIM:
    case P_BLEED:
    case P_SMOKE_IMPACT:
    case P_FLAT_SCALEUP_FADE:
    case P_WEATHER_FLURRY:
        return ktrue;
    default:
        return kfalse;
    }
}

void CG_AddParticles(void)
{
    if (!initparticles)
        CG_ClearParticles();
    const refdef_t* view = cg.refdef_current ? cg.refdef_current : &cg.refdef;
    VectorCopy(view->viewaxis[0], vforward);
    VectorCopy(view->viewaxis[1], vright);
    VectorCopy(view->viewaxis[2], vup);
    vec3_t angles;
    vectoangles(vforward, angles);
    angles[2] = 0;
    AngleVectors(angles, rforward, viewRight0, viewUp0);
    CG_FxRollFreeAxes(rforward, smokeRight0, smokeUp0);

    float now = (float)cg.time;
    cparticle_t* active = nullptr;
    cparticle_t* tail = nullptr;
    cparticle_t* next;
    for (cparticle_t* p = active_particles; p; p = next)
    {
        // Read first, because both freeParticle and the relinking below overwrite next.
        next = p->next;
        float t = (now - p->time) * 0.001f;
        // Alpha 1 with alphavel -0.5 ends after two seconds. The sum is only tested and never
        // stored, so builders see the alpha the particle was given.
        if (p->alpha + t * p->alphavel <= 0 || (expiresByEndTime(p->type) && p->endtime < now))
        {
            freeParticle(p);
            continue;
        }
        if (p->type == P_SPRITE && p->endtime < 0)
        {
            // a one-frame sprite: drawn where it was made, then gone
            CG_AddParticleToScene(p, p->org);
            freeParticle(p);
            continue;
        }
        // Survivors are appended at the tail, which keeps the list's order, and the null cuts each
        // from the old chain so that the last one ends the new list.
        p->next = nullptr;
        if (tail)
            tail->next = p;
        else
            active = p;
        tail = p;
        vec3_t org;
        // Acceleration counts in full, not by half: org 100, vel 40 and accel -10 give 100 + 80 -
        // 40 = 140 after two seconds.
        for (int i = 0; i < 3; i++)
            org[i] = p->org[i] + p->vel[i] * t + p->accel[i] * t * t;
        CG_AddParticleToScene(p, org);
    }
    // Replaces the head outright, so a particle taken during the walk would end up on neither
    // list.
    active_particles = active;
}
