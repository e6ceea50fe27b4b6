// Rain and snow: the worldspawn "atmosphere" string sets up a pool of up to 4000 drops kept
// around the viewer, blown by a wind that cycles calm, transition, gust, transition. Drops
// fall only where the trace map shows open sky and are drawn as triangles in the polygon
// buffers.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "bg_tracemap.h"
#include "cg_effects.h"

// Keeps a fixed pool of drops in cg_atmFx and moves, replaces and draws them each frame.
// CG_EffectParse must run first, with the trace map already loaded: it resets this state, reads
// the wind and drop settings, selects the rain or snow functions and starts the wind schedule.
// CG_AddAtmosphericEffects then works out the current wind and goes through the pool. A live drop
// is moved and drawn, and a dead one is placed anew under open sky when its waiting time allows.
// Both kinds share the placing, clipping and triangle code.
cg_atmosphericEffect_t cg_atmFx;

// times and counts from map text are kept inside this range before use
static const double maxParsedValue = 100000000.0;

// The tests are written in the negative so that a value that is not a number fails the first one
// and gives the lower limit. Converting a double outside the int range is undefined, so the limit
// has to come before the cast: 1000000 seconds, or 1e9 ms, becomes 1e8.
static int clampedInt(double v)
{
    if (!(v > -maxParsedValue))
        return (int)-maxParsedValue;
    if (!(v < maxParsedValue))
        return (int)maxParsedValue;
    return (int)v;
}

static int randomBetween(int lo, int hi)
{
    // Equal bounds must not reach the remainder, which would divide by zero. The upper bound
    // itself is not drawn when the bounds differ.
    return hi == lo ? lo : lo + CG_FxRand() % (hi - lo);
}

// Plans one wind cycle as four times, each counted from the one before, so the order of the
// assignments matters. Calm lasts until baseEndTime, the wind rises until gustStartTime, blows
// fully until gustEndTime and is calm again at baseStartTime.
void CG_EffectGust(void)
{
    cg_atmFx.baseEndTime =
        CG_TimeAfter(cg.time, randomBetween(cg_atmFx.baseMinTime, cg_atmFx.baseMaxTime));
    cg_atmFx.gustStartTime = CG_TimeAfter(
        cg_atmFx.baseEndTime, randomBetween(cg_atmFx.changeMinTime, cg_atmFx.changeMaxTime));
    cg_atmFx.gustEndTime = CG_TimeAfter(cg_atmFx.gustStartTime,
                                        randomBetween(cg_atmFx.gustMinTime, cg_atmFx.gustMaxTime));
    cg_atmFx.baseStartTime = CG_TimeAfter(
        cg_atmFx.gustEndTime, randomBetween(cg_atmFx.changeMinTime, cg_atmFx.changeMaxTime));
}

// --- rain and snow operations

static kboolean checkVisible(cg_atmosphericParticle_t* particle, kboolean rain)
{
    if (particle->active == ACT_NOT)
        return kfalse;
    // The drop is moved here as well as tested, so this must run just once a frame for each drop.
    // The step is the time since the last drawn frame: at 800 units a second, 16 ms move a drop
    // 12.8 units.
    float dt = CG_TimeSince(cg.time, cg_atmFx.lastRainTime) * 0.001f;
    VectorMA(particle->pos, dt, particle->delta, particle->pos);
    float ground = BG_GetSkyGroundHeightAtPoint(particle->pos);
    // A rain streak reaches up from its position, so it lives on until its whole height is below
    // ground: with height 150 and ground at 0 it ends below -150. Until then clipToGround shortens
    // it. A snowflake ends as soon as its position is below ground.
    float bottom = rain ? particle->pos[2] + particle->height : particle->pos[2];
    const float* view = cg.refdef_current->vieworg;
    float dx = particle->pos[0] - view[0], dy = particle->pos[1] - view[1];
    // The second test drops particles more than 1000 units from the viewer, measured flat, so the
    // pool follows a moving viewer.
    if (bottom < ground || dx * dx + dy * dy > 1000000)
    {
        particle->active = ACT_NOT;
        return kfalse;
    }
    return ktrue;
}

static kboolean CG_RainParticleCheckVisible(cg_atmosphericParticle_t* particle)
{
    return checkVisible(particle, ktrue);
}

static kboolean CG_SnowParticleCheckVisible(cg_atmosphericParticle_t* particle)
{
    return checkVisible(particle, kfalse);
}

// a place under open sky around the viewer; false when there is none
static kboolean placeDrop(cg_atmosphericParticle_t* particle)
{
    const float* view = cg.refdef_current->vieworg;
    double angle = CG_FxRandom() * 2 * M_PI;
    // The square root spreads the drops nearly evenly over the area; a plain random distance would
    // crowd them near the viewer.
    double distance = 20 + 1000 * std::sqrt((double)CG_FxRandom());
    particle->pos[0] = (float)(view[0] + std::sin(angle) * distance);
    particle->pos[1] = (float)(view[1] + std::cos(angle) * distance);
    float sky = BG_GetSkyHeightAtPoint(particle->pos);
    if (sky == TRACEMAP_NO_SKY)
        return kfalse;
    float ground = BG_GetSkyGroundHeightAtPoint(particle->pos);
    if (ground >= sky)
        return kfalse;
    particle->pos[2] = ground + CG_FxRandom() * (sky - ground);
    // An offset of 0 means no ceiling. With an offset of 200 and the eye at 100, a drop picked at
    // 900 is brought down to 300, and it is refused if that is under the ground.
    if (cg_atmFx.baseHeightOffset > 0 && particle->pos[2] - view[2] > cg_atmFx.baseHeightOffset)
    {
        particle->pos[2] = view[2] + cg_atmFx.baseHeightOffset;
        if (particle->pos[2] < ground)
            return kfalse;
    }
    return ktrue;
}

static kboolean CG_RainParticleGenerate(cg_atmosphericParticle_t* particle, vec3_t currvec,
                                        float currweight)
{
    if (!placeDrop(particle))
        return kfalse;
    int n = cg_atmFx.numDrops;
    // Last frame's count is held against a limit that sinks over each ten seconds. With 300 drops
    // it is 3150 at the start, 300 after 9500 ms and about 150 at the end, so only the last half
    // second holds back new rain.
    if (cg_atmFx.oldDropsActive > n * 0.5 + n * 0.001 * (10000 - (cg.time % 10000)))
        return kfalse;
    particle->active = ACT_FALLING;
    // a dark streak: 0.6..51.6 a channel
    for (int i = 0; i < 3; i++)
        particle->colour[i] = 0.6f + 0.2f * CG_FxRandom() * 255;
    // A drop takes the wind of the moment it is made and keeps it; a later gust shows only in
    // newer drops.
    VectorCopy(currvec, particle->delta);
    particle->delta[2] += CG_FxCrandom() * 100;
    VectorCopy(particle->delta, particle->deltaNormalized);
    VectorNormalizeFast(particle->deltaNormalized);
    particle->effectshader = &cg_atmFx.effectshaders[0];
    particle->height = 150 + CG_FxCrandom() * 100;
    // This is half the streak's width, since rendering goes this far to both sides: the default
    // calm weight 0.7 gives 0.525.
    particle->weight = currweight * 0.75f;
    return ktrue;
}

static kboolean CG_SnowParticleGenerate(cg_atmosphericParticle_t* particle, vec3_t currvec,
                                        float currweight)
{
    (void)currweight;
    if (!placeDrop(particle))
        return kfalse;
    particle->active = ACT_FALLING;
    VectorCopy(currvec, particle->delta);
    particle->delta[2] += CG_FxCrandom() * 25;
    VectorCopy(particle->delta, particle->deltaNormalized);
    VectorNormalizeFast(particle->deltaNormalized);
    particle->effectshader = &cg_atmFx.effectshaders[0];
    particle->height = 1 + 2 * CG_FxRandom();
    // A flake's width follows its own size, not the wind's weight: heights of 1 to 3 give 0.5 to
    // 1.5.
    particle->weight = particle->height / 2;
    return ktrue;
}

// the streak's lower end clipped to the ground; false when nothing is left above it
static kboolean clipToGround(const cg_atmosphericParticle_t* particle, vec3_t start, float* len)
{
    *len = particle->height;
    float ground = BG_GetSkyGroundHeightAtPoint(start);
    // Here d is zero or negative, so the length shrinks and the start moves back along the fall,
    // up towards the ground. A streak of 150 that is 50 below ground and falls straight keeps 100,
    // with its upper end in place.
    if (start[2] <= ground)
    {
        float d = start[2] - ground;
        *len = particle->height + d;
        VectorMA(start, d, particle->deltaNormalized, start);
    }
    return *len > 0 ? ktrue : kfalse;
}

static void sideways(const vec3_t dir, const vec3_t a, const vec3_t b, vec3_t line)
{
    // a x (dir . b) - b x (dir . a)
    float da = DotProduct(dir, a), db = DotProduct(dir, b);
    // This gives a direction at right angles to the fall and within the plane of a and b. With the
    // view's up and left axes the triangle's width turns towards the viewer: a drop falling
    // straight down, seen level, gets the left axis itself.
    for (int i = 0; i < 3; i++)
        line[i] = a[i] * db - b[i] * da;
    CG_FxNormalize(line);
}

static void setDropVert(polyVert_t* v, const vec3_t xyz, float s, float t, const byte rgba[4])
{
    VectorCopy(xyz, v->xyz);
    v->st[0] = s;
    v->st[1] = t;
    std::memcpy(v->modulate, rgba, 4);
}

static void CG_RainParticleRender(cg_atmosphericParticle_t* particle)
{
    if (particle->active == ACT_NOT || CG_CullPoint(particle->pos))
        return;
    const refdef_t* view = cg.refdef_current;
    vec3_t start, finish, line;
    float len;
    VectorCopy(particle->pos, start);
    if (!clipToGround(particle, start, &len))
        return;
    VectorMA(start, -len, particle->deltaNormalized, finish);
    sideways(particle->deltaNormalized, view->viewaxis[2], view->viewaxis[1], line);
    float d2 = VectorDistanceSquared(particle->pos, view->vieworg);
    // Streaks closer than 128 units (16384 squared) fade so they do not fill the view. At 64 units
    // the factor is 0.25 + 0.75 * 0.25 = 0.4375, giving an alpha of 43 at the tip and 87 at the
    // base.
    float fade = d2 < 16384 ? 0.25f + 0.75f * d2 / 16384 : 1;

    polyVert_t verts[3];
    byte rgba[4] = {(byte)(int)particle->colour[0], (byte)(int)particle->colour[1],
                    (byte)(int)particle->colour[2], (byte)(int)(fade * 100)};
    setDropVert(&verts[0], finish, 0.5f, 0, rgba);
    rgba[3] = (byte)(int)(fade * 200);
    vec3_t p;
    VectorMA(start, -particle->weight, line, p);
    setDropVert(&verts[1], p, 0, 1, rgba);
    VectorMA(start, particle->weight, line, p);
    setDropVert(&verts[2], p, 1, 1, rgba);
    CG_AddPolyToPool(*particle->effectshader, verts);
    cg_atmFx.dropsRendered++;
}

static void CG_SnowParticleRender(cg_atmosphericParticle_t* particle)
{
    if (particle->active == ACT_NOT || CG_CullPoint(particle->pos))
        return;
    const refdef_t* view = cg.refdef_current;
    // The sway depends on the position, so a flake swings as it sinks. Only the drawn point is
    // shifted, not particle->pos, so the swing does not build up from frame to frame. A flake
    // falling straight down has a lean of 2 and swings up to 48 units on each axis.
    float sway1 = std::sin(particle->pos[2] * particle->weight / 64);
    float sway2 = std::cos((particle->pos[1] + particle->pos[2]) * particle->weight / 64);
    float lean = 1 - particle->deltaNormalized[2];
    vec3_t start = {particle->pos[0] + lean * sway1 * 24, particle->pos[1] + lean * sway2 * 24,
                    particle->pos[2]};
    float len;
    if (!clipToGround(particle, start, &len))
        return;
    vec3_t finish, line, p;
    VectorMA(start, -len, particle->deltaNormalized, finish);
    sideways(particle->deltaNormalized, view->viewaxis[1], view->viewaxis[2], line);
    static const byte white[4] = {255, 255, 255, 255};
    polyVert_t verts[3];
    VectorMA(finish, -particle->weight, line, p);
    setDropVert(&verts[0], p, 0, 0, white);
    VectorMA(start, -particle->weight, line, p);
    setDropVert(&verts[1], p, 0, 1, white);
    VectorMA(start, particle->weight, line, p);
    setDropVert(&verts[2], p, 1, 1, white);
    CG_AddPolyToPool(*particle->effectshader, verts);
    cg_atmFx.dropsRendered++;
}

void CG_AddPolyToPool(qhandle_t shader, const polyVert_t* verts)
{
    polyBuffer_t* pb = CG_PB_FindFreePolyBuffer(shader, 3, 3);
    // With no buffer free the triangle is left out without a message.
    if (!pb)
        return;
    // The indices count from the start of the shared buffer, so the old vertex count is added:
    // with 6 vertices stored, the new triangle uses 6, 7 and 8. Both totals are raised only after
    // the copy.
    int n = pb->numVerts;
    for (int i = 0; i < 3; i++)
    {
        VectorCopy(verts[i].xyz, pb->xyz[n + i]);
        pb->xyz[n + i][3] = 0;
        pb->st[n + i][0] = verts[i].st[0];
        pb->st[n + i][1] = verts[i].st[1];
        std::memcpy(pb->color[n + i], verts[i].modulate, 4);
        pb->indicies[pb->numIndicies + i] = n + i;
    }
    pb->numVerts += 3;
    pb->numIndicies += 3;
}

// --- the "atmosphere" string

enum
{
    ATM_NONE,
    ATM_RAIN,
    ATM_SNOW
};

// A single number fills both values: "5 10" gives 5 and 10, "5" gives 5 and 5.
static void readPair(const char* value, float* a, float* b)
{
    *a = *b = (float)std::atof(value);
    const char* space = std::strchr(value, ' ');
    if (space)
        *b = (float)std::atof(space + 1);
}

static void setDefaults(void)
{
    cg_atmFx.baseMinTime = 5000;
    cg_atmFx.baseMaxTime = 10000;
    cg_atmFx.changeMinTime = cg_atmFx.changeMaxTime = 1000;
    cg_atmFx.gustMinTime = 0;
    cg_atmFx.gustMaxTime = 2000;
    // The downward speed is left at 0 here; CG_EffectParse sets it once the kind is known.
    VectorSet(cg_atmFx.baseVec, 0, 0, 0);
    VectorSet(cg_atmFx.gustVec, 100, 100, 0);
    cg_atmFx.baseWeight = 0.7f;
    cg_atmFx.gustWeight = 1.5f;
    cg_atmFx.baseDrops = cg_atmFx.gustDrops = 300;
    cg_atmFx.baseHeightOffset = 0;
}

static kboolean parseKind(const char* value, int* kind)
{
    if (!K_stricmp(value, "RAIN"))
        *kind = ATM_RAIN;
    else if (!K_stricmp(value, "SNOW"))
        *kind = ATM_SNOW;
    else
    {
        CG_Printf("Only effect type 'rain' and 'snow' are supported.\n");
        return kfalse;
    }
    return ktrue;
}

// The times B, C and G are given in seconds and stored in milliseconds, so "B=5 10" gives a calm
// of 5000 to 10000. H takes the second number of a pair. Keys are compared as they stand, so a
// space after a comma makes the key unknown.
static void parseItem(const char* key, const char* value, float* height)
{
    float a, b;
    readPair(value, &a, &b);
    if (!K_stricmp(key, "B"))
    {
        cg_atmFx.baseMinTime = clampedInt(a * 1000.0);
        cg_atmFx.baseMaxTime = clampedInt(b * 1000.0);
    }
    else if (!K_stricmp(key, "C"))
    {
        cg_atmFx.changeMinTime = clampedInt(a * 1000.0);
        cg_atmFx.changeMaxTime = clampedInt(b * 1000.0);
    }
    else if (!K_stricmp(key, "G"))
    {
        cg_atmFx.gustMinTime = clampedInt(a * 1000.0);
        cg_atmFx.gustMaxTime = clampedInt(b * 1000.0);
    }
    else if (!K_stricmp(key, "BV"))
    {
        cg_atmFx.baseVec[0] = a;
        cg_atmFx.baseVec[1] = b;
    }
    else if (!K_stricmp(key, "GV"))
    {
        cg_atmFx.gustVec[0] = a;
        cg_atmFx.gustVec[1] = b;
    }
    else if (!K_stricmp(key, "W"))
    {
        cg_atmFx.baseWeight = a;
        cg_atmFx.gustWeight = b;
    }
    else if (!K_stricmp(key, "D"))
    {
        cg_atmFx.baseDrops = clampedInt(a);
        cg_atmFx.gustDrops = clampedInt(b);
    }
    else if (!K_stricmp(key, "H"))
        *height = b;
    else
    {
        // the key is map text: no control characters reach the console
        char shown[128];
        int n = 0;
        for (const char* c = key; *c && n < (int)sizeof(shown) - 1; c++)
            if ((unsigned char)*c >= 0x20 && *c != 0x7f)
                shown[n++] = *c;
        shown[n] = 0;
        CG_Printf("Unknown effect key '%s'.\n", shown);
    }
}

// Walks the items; returns the kind, ATM_NONE for an empty string, -1 after an error.
static int parseItems(const char* effectstr, float* height)
{
    // The splitting below writes zeros over commas and equals signs, so it works on a copy. Only
    // the first 127 characters of the string take part.
    char text[128];
    K_strncpyz(text, effectstr, sizeof(text));
    int kind = ATM_NONE;
    kboolean first = ktrue;
    char* cursor = text;
    while (*cursor)
    {
        char* item = cursor;
        char* comma = std::strchr(cursor, ',');
        if (comma)
        {
            *comma = 0;
            cursor = comma + 1;
        }
        else
            cursor += std::strlen(cursor);
        char* equals = std::strchr(item, '=');
        // An item without "=" is skipped and does not count as the first one.
        if (!equals)
            continue;
        *equals = 0;
        const char* key = item;
        const char* value = equals + 1;
        if (first)
        {
            first = kfalse;
            // The kind has to come first and is accepted only there; a later T reaches parseItem
            // and is reported as unknown.
            if (K_stricmp(key, "T"))
            {
                CG_Printf("Atmospheric effect must start with a type.\n");
                return -1;
            }
            if (!parseKind(value, &kind))
                return -1;
            continue;
        }
        parseItem(key, value, height);
    }
    return kind;
}

void CG_EffectParse(const char* effectstr)
{
    // Everything from an earlier effect is wiped, drops included, so the defaults have to be set
    // after this.
    std::memset(&cg_atmFx, 0, sizeof(cg_atmFx));
    setDefaults();
    float height = 0;
    int kind = parseItems(effectstr ? effectstr : "", &height);
    if (kind < 0)
    {
        cg_atmFx.numDrops = 0;
        return;
    }
    // The drops need sky and ground heights, so without a trace map there is no weather. Both -1
    // here and 0 after an error stop CG_AddAtmosphericEffects at its first test.
    if (kind == ATM_NONE || !tracemap.loaded)
    {
        cg_atmFx.numDrops = -1;
        return;
    }
    float fall = kind == ATM_RAIN ? -800.0f : -80.0f;
    cg_atmFx.baseVec[2] = cg_atmFx.gustVec[2] = fall;
    // The pool takes the larger of the two counts: "D=200 600" gives 600, and 5000 is cut to 4000.
    int drops = cg_atmFx.baseDrops > cg_atmFx.gustDrops ? cg_atmFx.baseDrops : cg_atmFx.gustDrops;
    cg_atmFx.numDrops = drops > MAX_ATMOSPHERIC_PARTICLES ? MAX_ATMOSPHERIC_PARTICLES : drops;
    cg_atmFx.baseHeightOffset = height > 0 ? clampedInt(height) : 0;
    cg_atmFx.numEffectShaders = 1;
    if (kind == ATM_RAIN)
    {
        cg_atmFx.effectshaders[0] = trap_R_RegisterShader("gfx/misc/raindrop");
        if (!cg_atmFx.effectshaders[0])
        {
            cg_atmFx.effectshaders[0] = -1;
            // Without its shader, rain is switched off through this count, which is tested each
            // frame.
            cg_atmFx.numEffectShaders = 0;
        }
        cg_atmFx.ParticleCheckVisible = CG_RainParticleCheckVisible;
        cg_atmFx.ParticleGenerate = CG_RainParticleGenerate;
        cg_atmFx.ParticleRender = CG_RainParticleRender;
    }
    else
    {
        cg_atmFx.effectshaders[0] = trap_R_RegisterShader("gfx/misc/snow");
        cg_atmFx.ParticleCheckVisible = CG_SnowParticleCheckVisible;
        cg_atmFx.ParticleGenerate = CG_SnowParticleGenerate;
        cg_atmFx.ParticleRender = CG_SnowParticleRender;
    }
    // The first drops start 1000 to 1999 ms from now, spread out so that they do not all appear in
    // one frame.
    for (int i = 0; i < cg_atmFx.numDrops; i++)
        cg_atmFx.particles[i].nextDropTime = CG_TimeAfter(cg.time, 1000 + CG_FxRand() % 1000);
    CG_EffectGust();
}

// --- the frame

static void currentWind(vec3_t currvec, float* currweight)
{
    int t = cg.time;
    float f;
    if (t < cg_atmFx.baseEndTime)
        f = 0;
    else if (t < cg_atmFx.gustStartTime)
        f = (float)(t - cg_atmFx.baseEndTime) /
            (float)(cg_atmFx.gustStartTime - cg_atmFx.baseEndTime);
    else if (t < cg_atmFx.gustEndTime)
        f = 1;
    else
    {
        // The rising branch above cannot divide by zero, since the time lies between its two ends,
        // but this last one is also reached when its span is zero or negative.
        int span = cg_atmFx.baseStartTime - cg_atmFx.gustEndTime;
        // a transition of no length ends at the base values
        f = span > 0 ? 1 - (float)(t - cg_atmFx.gustEndTime) / (float)span : 0;
    }
    // A quarter of the way into the rise, f is 0.25: with the defaults the sideways wind is 25 on
    // each axis and the weight 0.7 + 0.8 * 0.25 = 0.9.
    for (int i = 0; i < 3; i++)
        currvec[i] = cg_atmFx.baseVec[i] + (cg_atmFx.gustVec[i] - cg_atmFx.baseVec[i]) * f;
    *currweight = cg_atmFx.baseWeight + (cg_atmFx.gustWeight - cg_atmFx.baseWeight) * f;
    // The next cycle is planned after this frame's wind is worked out, so the new times first
    // count in the next frame.
    if (t >= cg_atmFx.gustEndTime && t >= cg_atmFx.baseStartTime)
        CG_EffectGust();
}

void CG_AddAtmosphericEffects(void)
{
    if (cg_atmFx.numDrops <= 0 || !cg_atmFx.numEffectShaders)
        return;
    // the setting only switches the weather off in developer mode
    if (cg_atmosphericEffects.integer <= 0 && developer.integer)
        return;
    // The drop functions read the view through this pointer without testing it, so it must be set
    // before the loop.
    if (!cg.refdef_current)
        cg.refdef_current = &cg.refdef;
    vec3_t currvec;
    float currweight;
    currentWind(currvec, &currweight);

    // Last frame's total is saved before the counters are cleared, because the rain generator
    // compares it with its limit.
    cg_atmFx.oldDropsActive = cg_atmFx.dropsActive;
    cg_atmFx.dropsActive = cg_atmFx.dropsSkipped = cg_atmFx.dropsRendered = 0;
    cg_atmFx.dropsCreated = 0;
    const float* forward = cg.refdef_current->viewaxis[0];
    VectorSet(cg_atmFx.viewDir, forward[0], forward[1], 0);

    for (int i = 0; i < cg_atmFx.numDrops; i++)
    {
        cg_atmosphericParticle_t* particle = &cg_atmFx.particles[i];
        if (cg_atmFx.ParticleCheckVisible(particle))
        {
            cg_atmFx.ParticleRender(particle);
            cg_atmFx.dropsActive++;
            continue;
        }
        // Waiting times set here are at most 2000 ms ahead, so a longer one means the clock has
        // jumped, and the drop is due at once. A clock that ran backwards is caught the same way
        // by lastRainTime.
        int wait = CG_TimeSince(particle->nextDropTime, cg.time);
        if (cg.time < cg_atmFx.lastRainTime || wait <= 0 || wait > 2000)
        {
            // Success leaves nextDropTime alone, so a drop that later lands can be replaced in the
            // same frame. A failed try waits a second, which spares the trace map lookups where
            // there is no open sky.
            if (cg_atmFx.ParticleGenerate(particle, currvec, currweight))
            {
                cg_atmFx.dropsCreated++;
                cg_atmFx.ParticleRender(particle);
                cg_atmFx.dropsActive++;
            }
            else
                particle->nextDropTime = CG_TimeAfter(cg.time, 1000);
        }
    }
    // Set after the loop, because checkVisible measures each drop's step from the previous value.
    cg_atmFx.lastRainTime = cg.time;
}
