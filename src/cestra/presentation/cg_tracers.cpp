// Tracers, debug trails, sparks and debris of bullet and missile impacts. Each routine spawns
// local entities or particles that the effect passes move and draw; nothing is kept here.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "cg_bullet_replay.h"
#include "cg_effects.h"
#include "cg_impacts.h"
#include "cg_explosions.h"
#include "cg_tracers.h"
#include "cg_lightgrid.h"

// Turns bullet and missile events into short-lived visuals at the moment of the call. Trails,
// sparks, debris and ripples fill a local entity with a start time, an end time and, where it
// flies, a trajectory. Bullet and dirt particles are handed to the particle routines, while a
// tracer goes straight to the scene as a quad and so lasts for one frame. Full missile impacts are
// passed on to CG_VKRMissileHitWall. Random offsets come from the CG_Fx functions.
extern vmCvar_t cg_tracerWidth, cg_railTrailTime;

namespace
{

void lineLocalEntity(const vec3_t start, const vec3_t end, int highlighted)
{
    localEntity_t* le = CG_AllocLocalEntity();
    le->leType = LE_FADE_RGB;
    le->startTime = cg.time;
    // a setting near the int's end holds the end there rather than wrapping before the start
    le->endTime = VKR_HoldToInt((long long)cg.time + CG_TimeFromReal(cg_railTrailTime.value));
    // The rate is the inverse of the life, 500 ms giving 0.002; a life of zero takes rate 0
    // instead of a division by zero.
    int life = le->endTime - le->startTime;
    le->lifeRate = life ? 1.0f / (float)life : 0.0f;
    refEntity_t* re = &le->refEntity;
    re->reType = RT_RAIL_CORE;
    re->customShader = cgs.media.railCoreShader;
    re->shaderTime = (float)cg.time * 0.001f;
    VectorCopy(start, re->origin);
    VectorCopy(end, re->oldorigin);
    // Highlighted lines come out pure green and the others pure red, as red is set to 1 minus
    // green.
    float green = highlighted ? 1.0f : 0.0f;
    le->color[0] = 1 - green;
    le->color[1] = green;
    le->color[2] = 0;
    le->color[3] = 1;
    AxisClear(re->axis);
}

// a spread velocity: speed x (dir + crandom x randScale) per axis
void spreadVelocity(const vec3_t dir, int speed, float randScale, vec3_t velocity)
{
    // Each axis draws its own random number, so the spread bends the direction as well as changing
    // the speed. Speed 100, dir 1, a draw of 0.5 and randScale 0.2 give 110 on that axis.
    for (int i = 0; i < 3; i++)
        velocity[i] = (float)speed * (dir[i] + CG_FxCrandom() * randScale);
}

// origin + dir x (2 + 4 random) per axis
void offsetStart(const vec3_t origin, const vec3_t dir, vec3_t out)
{
    for (int i = 0; i < 3; i++)
        out[i] = origin[i] + dir[i] * (2 + 4 * CG_FxRandom());
}

} // namespace

void CG_BurnMark(const vec3_t origin, float depth)
{
    vec3_t point[1];
    VectorCopy(origin, point[0]);
    vec4_t projection = {0, 0, -1, depth};
    vec4_t color = {1, 1, 1, 1};
    // The last argument of the decal call is a sixteenth of this time, so a mark time of 16000
    // passes 1000.
    int life = cg_markTime.integer;
    trap_R_ProjectDecal(cgExplosionMedia.burnMarkShader, 1, point, projection, color, life,
                        life >> 4);
}

// Builds a strip that faces the camera. The line is its long axis and cg_tracerWidth the offset to
// either side, so the strip is twice that wide.
void CG_DrawTracer(const vec3_t start, const vec3_t finish)
{
    vec3_t line;
    VectorSubtract(finish, start, line);
    const float* left = cg.refdef.viewaxis[1];
    const float* up = cg.refdef.viewaxis[2];
    float alongUp = DotProduct(line, up), alongLeft = DotProduct(line, left);
    vec3_t side;
    // Swapping the line's two view-plane parts and negating one gives a vector at right angles to
    // the line on screen. A line running 3 left and 4 up gives 4 left and 3 down, and 3 x 4 - 4 x
    // 3 is 0.
    for (int i = 0; i < 3; i++)
        side[i] = left[i] * alongUp - up[i] * alongLeft;
    VectorNormalize(side);
    float w = cg_tracerWidth.value;

    polyVert_t verts[4];
    std::memset(verts, 0, sizeof(verts));
    static const float st[4][2] = {{1, 1}, {1, 0}, {0, 0}, {0, 1}};
    // The first two corners lie at finish and the last two at start; the signs run +, -, -, + so
    // that the four go round the outline instead of crossing in the middle.
    static const float sign[4] = {1, -1, -1, 1};
    for (int v = 0; v < 4; v++)
    {
        const float* base = v < 2 ? finish : start;
        VectorMA(base, sign[v] * w, side, verts[v].xyz);
        verts[v].st[0] = st[v][0];
        verts[v].st[1] = st[v][1];
        for (int c = 0; c < 4; c++)
            verts[v].modulate[c] = 255;
    }
    trap_R_AddPolyToScene(cg_fxMedia.tracerShader, 4, verts);
}

void CG_Tracer(const vec3_t source, const vec3_t dest, int sparks)
{
    vec3_t dir;
    VectorSubtract(dest, source, dir);
    float len = VectorNormalize(dir);
    // Lines under 100 units get no tracer unless sparks is set.
    if (!sparks && len < 100)
        return;
    // The visible piece begins at a random point and ends cg_tracerLength further on, cut at the
    // hit. With len 1000 and a draw of 0.5 it begins at 520; a length of 600 would reach 1120 and
    // is held at 1000.
    float begin = 50 + (len - 60) * CG_FxRandom();
    float end = begin + cg_tracerLength.value;
    if (end > len)
        end = len;
    vec3_t start, finish;
    VectorMA(source, begin, dir, start);
    VectorMA(source, end, dir, finish);
    CG_DrawTracer(start, finish);
}

void CG_RailTrail2(clientInfo_t* ci, const vec3_t start, const vec3_t end, int highlighted)
{
    (void)ci;
    lineLocalEntity(start, end, highlighted);
}

// Type 0 is one line; any other type reads start and end as opposite corners of an axis-aligned
// box, and each edge becomes a local entity of its own.
void CG_RailTrail(clientInfo_t* ci, const vec3_t start, const vec3_t end, int type, int highlighted)
{
    if (!type)
    {
        CG_RailTrail2(ci, start, end, highlighted);
        return;
    }
    // the twelve edges of the box between the two corners
    const float* c[2] = {start, end};
    for (int a = 0; a < 3; a++)
    {
        int b = (a + 1) % 3, d = (a + 2) % 3;
        // Edges along axis a run from start to end on a, while the two bits of i pick the corner
        // that supplies b and d. For a 0 and i 2 the edge runs along x, with y from start and z
        // from end.
        for (int i = 0; i < 4; i++)
        {
            vec3_t p, q;
            p[a] = c[0][a];
            q[a] = c[1][a];
            p[b] = q[b] = c[i & 1][b];
            p[d] = q[d] = c[(i >> 1) & 1][d];
            CG_RailTrail2(ci, p, q, highlighted);
        }
    }
}

void CG_VKRAddLocalBulletSparks(const vec3_t origin, const vec3_t dir, int speed, int duration,
                                int count, float randScale)
{
    for (int n = 0; n < count; n++)
    {
        localEntity_t* le = CG_AllocLocalEntity();
        le->leType = LE_SPARK;
        le->startTime = cg.time;
        // Takes off up to half the duration at random, so the sparks do not vanish together: 200
        // ms with a draw of 0.5 leaves 150.
        le->endTime = (int)((double)cg.time + duration - (double)CG_FxRandom() * 0.5 * duration);
        le->lastTrailTime = cg.time;
        le->pos.trType = TR_GRAVITY_LOW;
        le->pos.trTime = cg.time;
        for (int i = 0; i < 3; i++)
        {
            le->pos.trBase[i] = (float)(origin[i] + dir[i] * (2.0 + 4.0 * CG_FxRandom()));
            le->pos.trDelta[i] =
                (float)((double)speed * (dir[i] + (double)CG_FxCrandom() * randScale));
        }
        // The drawn origin starts at the trajectory base, so this has to follow the loop that
        // fills it.
        VectorCopy(le->pos.trBase, le->refEntity.origin);
        le->bounceFactor = 0.9f;
        le->refEntity.customShader = cgExplosionMedia.bulletParticleTrailShader;
    }
}

// The duration is ignored; the particle call gets 300 plus a remainder under 300 instead.
void CG_AddBulletParticles(const vec3_t origin, const vec3_t dir, int speed, int duration,
                           int count, float randScale)
{
    (void)duration;
    for (int n = 0; n < count; n++)
    {
        vec3_t start, velocity;
        offsetStart(origin, dir, start);
        spreadVelocity(dir, speed, randScale, velocity);
        CG_VKRParticleBulletDebris(start, velocity, 300 + CG_FxRand() % 300);
    }
}

// Differs from CG_AddBulletParticles in starting the particles at the exact origin and in
// spreading them by a normalized random direction.
void CG_ZenraAddBulletParticles(const vec3_t origin, const vec3_t dir, int speed, int duration,
                                int count, float randScale)
{
    for (int n = 0; n < count; n++)
    {
        vec3_t velocity = {CG_FxCrandom(), CG_FxCrandom(), CG_FxCrandom()};
        VectorNormalize(velocity);
        for (int i = 0; i < 3; i++)
            velocity[i] = (randScale * velocity[i] + dir[i]) * speed * (2 + CG_FxRandom());
        // Runs from half the duration to all of it: 400 ms with a draw of 0.5 gives 300.
        CG_ParticleBulletDebris(origin, velocity, (int)((1 + CG_FxRandom()) * duration / 2));
    }
}

// Lights the dirt once from the light grid at origin and uses that colour for all the puffs. One
// puff rises straight up whatever dir is, and count more follow dir, so a count of 0 still shows
// one.
void CG_AddDirtBulletParticles(const vec3_t origin, const vec3_t dir, int speed, int duration,
                               int count, qhandle_t shader, float randScale, float width,
                               float height, float alpha)
{
    vec3_t color;
    VKR_CG_LightForParticleSimple(VKR_CG_MapLightGrid(), origin, color);
    vec3_t up = {0, 0, (float)speed};
    CG_ParticleDirtBulletDebris_Core(origin, up, duration, width, height, alpha, color, shader);
    // half a duration below one ms leaves no random extension
    int spread = duration / 2;
    for (int n = 0; n < count; n++)
    {
        // The sideways parts may go either way and are scaled by dir; the vertical part keeps the
        // sign of dir and takes no randScale. With a dir of 0, 0, 1 the puffs move straight up,
        // each at its own speed.
        vec3_t velocity = {CG_FxCrandom() * dir[0] * speed * randScale,
                           CG_FxCrandom() * dir[1] * speed * randScale,
                           CG_FxRandom() * dir[2] * speed};
        int life = duration + (spread > 0 ? CG_FxRand() % spread : 0);
        CG_ParticleDirtBulletDebris_Core(origin, velocity, life, width, height, alpha, color,
                                         shader);
    }
}

void CG_AddDebris(const vec3_t origin, const vec3_t dir, int speed, int duration, int count)
{
    for (int n = 0; n < count; n++)
    {
        localEntity_t* le = CG_AllocLocalEntity();
        le->leType = LE_DEBRIS;
        le->startTime = cg.time;
        // The life varies by up to 80 percent either way: a duration of 1400 gives between 280 and
        // 2520 ms.
        le->endTime = CG_TimeAfter(cg.time, duration + (int)(0.8f * CG_FxCrandom() * duration));
        le->lastTrailTime = cg.time;
        vec3_t unit = {dir[0] + 0.9f * CG_FxCrandom(), dir[1] + 0.9f * CG_FxCrandom(), 0};
        // On a steep dir the vertical part follows it, taking 0.2 to 1 of it, so chunks drop from
        // a ceiling and rise from a floor. Near a wall it is an upward push of up to 0.6.
        unit[2] = (dir[2] > 0.5f || dir[2] < -0.5f) ? (0.2f + 0.8f * CG_FxRandom()) * dir[2]
                                                    : 0.6f * CG_FxRandom();
        for (int i = 0; i < 3; i++)
            le->pos.trDelta[i] = unit[i] * speed * (1 + 0.5f * CG_FxCrandom());
        le->pos.trType = TR_GRAVITY_LOW;
        le->pos.trTime = cg.time;
        // the flight starts a little way along
        float ahead = (10 + 40 * CG_FxRandom()) * 0.001f;
        // ahead is in seconds, 0.01 to 0.05, so 300 units per second moves the base 3 to 15 units.
        // trDelta has to be set before this.
        VectorMA(origin, ahead, le->pos.trDelta, le->pos.trBase);
        VectorCopy(le->pos.trBase, le->refEntity.origin);
        le->bounceFactor = 0.5f;
        le->effectWidth = 5 + 5 * CG_FxRandom();
        le->effectFlags |= 1;
    }
}

void CG_WaterRipple(qhandle_t shader, const vec3_t location, const vec3_t dir, int size,
                    int lifetime)
{
    (void)dir;
    localEntity_t* le = CG_AllocLocalEntity();
    le->leType = LE_SCALE_FADE;
    le->leFlags = LEF_PUFF_DONT_SCALE;
    le->startTime = cg.time;
    le->endTime = CG_TimeAfter(cg.time, lifetime);
    // A lifetime of zero takes rate 0 rather than dividing by it.
    le->lifeRate = lifetime ? 1.0f / (float)lifetime : 0.0f;
    le->radius = (float)size;
    le->color[0] = le->color[1] = le->color[2] = le->color[3] = 1;
    refEntity_t* re = &le->refEntity;
    re->reType = RT_SPLASH;
    re->customShader = shader;
    re->radius = (float)size;
    re->shaderTime = (float)cg.time * 0.001f;
    VectorCopy(location, re->origin);
    VectorCopy(location, le->pos.trBase);
    AxisClear(re->axis);
}

void CG_MissileHitWall(int weapon, int effect, vec3_t origin, vec3_t dir, int surfaceFlags)
{
    CG_VKRMissileHitWall(weapon, effect, origin, dir, dir, (unsigned)surfaceFlags, 0, 0);
}

// Weapon and client are ignored. The explosion sprite starts 16 units along dir and drifts on the
// same way, while debris, sound and mark use origin itself.
void CG_MissileHitWallSmall(int weapon, int clientNum, vec3_t origin, vec3_t dir)
{
    (void)weapon, (void)clientNum;
    vec3_t sprOrg, sprVel;
    VectorMA(origin, 16, dir, sprOrg);
    VectorScale(dir, 64, sprVel);
    CG_ParticleExplosion("explode1", sprOrg, sprVel, 600, 6, 50, ktrue);
    CG_AddDebris(origin, dir, 280, 1400, 7 + CG_FxRand() % 2);
    if (cgExplosionMedia.sfx_rockexp)
        trap_S_StartSound(origin, -1, 0, cgExplosionMedia.sfx_rockexp);
    CG_BurnMark(origin, 80);
}

// Bleeds for any weapon, but adds an impact just for weapons 1, 4 and 65, with surface flags 16
// for weapon 1 and 0 for the other two.
void CG_MissileHitPlayer(centity_t* cent, int weapon, vec3_t origin, vec3_t dir, int entityNum)
{
    (void)cent;
    CG_Bleed(origin, entityNum, nullptr);
    if (weapon == 1)
        CG_VKRMissileHitWall(weapon, 0, origin, dir, dir, 16, 0, 0);
    else if (weapon == 4 || weapon == 65)
        CG_VKRMissileHitWall(weapon, 0, origin, dir, dir, 0, 0, 0);
}

// Rounds each axis toward to: 10.4 becomes 11 for a to of 20 and 10 for a to of 3. An axis that
// equals to is rounded down.
void SnapVectorTowards(vec3_t v, const vec3_t to)
{
    for (int i = 0; i < 3; i++)
        v[i] = to[i] > v[i] ? std::ceil(v[i]) : std::floor(v[i]);
}
