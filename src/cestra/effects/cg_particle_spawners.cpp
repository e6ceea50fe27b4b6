// The particle spawners: weather and water areas, flurries, smoke emitters, bullet debris and
// sparks, animated sprites, impact puffs, oil, blood and dust. Each takes records from the
// particle pool and stops quietly when it is full; fields a spawner does not name keep what
// the record held.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "cg_effects.h"

// Fills particle records for the effects and, for a few kinds, changes them later. A spawner takes
// a record with CG_TakeParticle, returns at once on null, then writes absolute times based on
// cg.time, position, motion, a colour code and the type. Small helpers write the part that related
// spawners share and leave the rest to the caller, so the order of writes matters. CG_SnowLink and
// CG_OilSlickRemove walk active_particles and find their records again by type and snum. A zero
// shader handle only prints a warning; the particle is still spawned.
static void warnZeroShader(qhandle_t pshader, const char* text)
{
    if (!pshader)
        CG_Printf("%s", text);
}

// weather and water areas ----------------------------------------------------------------

static void weatherParticle(cparticle_t* p, qhandle_t pshader, const vec3_t origin,
                            const vec3_t origin2, float range, int snum)
{
    // Writes the part common to snow and bubbles. It zeroes the sideways velocity but leaves
    // vel[2], the size and the type alone, so those may be set before the call, while sideways
    // drift has to be added after it.
    p->color = 0;
    p->alpha = 0.4f;
    p->alphavel = 0;
    p->start = origin[2];
    p->end = origin2[2];
    p->pshader = pshader;
    p->time = (float)cg.time;
    p->org[0] = (float)(origin[0] + (double)CG_FxCrandom() * range);
    p->org[1] = (float)(origin[1] + (double)CG_FxCrandom() * range);
    // The spread is the full height between the two origins, applied around the upper or lower
    // origin given first. With start 100, end 20 and a draw of 0.5, the particle begins at 140.
    p->org[2] = (float)(origin[2] + (double)CG_FxCrandom() * (p->start - p->end));
    p->vel[0] = p->vel[1] = 0;
    VectorClear(p->accel);
    p->snum = snum;
    p->link = ktrue;
}

void CG_ParticleSnow(qhandle_t pshader, const vec3_t origin, const vec3_t origin2, int turb,
                     float range, int snum)
{
    warnZeroShader(pshader, "CG_ParticleSnow pshader == ZERO!\n");
    cparticle_t* p = CG_TakeParticle();
    if (!p)
        return;
    p->height = p->width = 1;
    p->type = turb ? P_WEATHER_TURBULENT : P_WEATHER;
    p->vel[2] = turb ? -65.0f : -50.0f;
    weatherParticle(p, pshader, origin, origin2, range, snum);
    // Drift comes after weatherParticle, which would otherwise reset it to zero.
    if (turb)
    {
        p->vel[0] = (float)((double)CG_FxCrandom() * 16);
        p->vel[1] = (float)((double)CG_FxCrandom() * 16);
    }
}

void CG_ParticleBubble(qhandle_t pshader, const vec3_t origin, const vec3_t origin2, int turb,
                       float range, int snum)
{
    warnZeroShader(pshader, "CG_ParticleSnow pshader == ZERO!\n");
    cparticle_t* p = CG_TakeParticle();
    if (!p)
        return;
    float size = (float)(1 + (double)CG_FxCrandom() * 0.5);
    p->height = p->width = size;
    p->type = turb ? P_BUBBLE_TURBULENT : P_BUBBLE;
    // Turbulent bubbles rise at a fixed 65; the others vary around 50, so a draw of 0.5 gives 55.
    p->vel[2] = turb ? 65.0f : (float)(50 + (double)CG_FxCrandom() * 10);
    weatherParticle(p, pshader, origin, origin2, range, snum);
    if (turb)
    {
        p->vel[0] = (float)((double)CG_FxCrandom() * 4);
        p->vel[1] = (float)((double)CG_FxCrandom() * 4);
    }
}

// Spawns a whole area from one config string. The tokens are read in a fixed order: type, three
// coordinates of each origin, particle count, turbulence flag and snum. An empty string returns
// kfalse; a parsed one returns ktrue even when the count is zero or the pool runs out.
kboolean CG_NewParticleArea(int num)
{
    const char* str = CG_ConfigString(num);
    if (!str[0])
        return kfalse;
    const char* cursor = str;
    int type = std::atoi(COM_Parse(&cursor));
    vec3_t origin, origin2;
    for (int i = 0; i < 3; i++)
        origin[i] = (float)std::atof(COM_Parse(&cursor));
    for (int i = 0; i < 3; i++)
        origin2[i] = (float)std::atof(COM_Parse(&cursor));
    int numparticles = std::atoi(COM_Parse(&cursor));
    int turb = std::atoi(COM_Parse(&cursor));
    int snum = std::atoi(COM_Parse(&cursor));

    static const int ranges[] = {256, 128, 64, 32, 8, 16, 32, 64};
    // The type picks both the kind and the horizontal spread: 0 to 3 are snow, from 256 down to
    // 32, and 4 to 7 are bubbles, from 8 up to 64. Type 5, for example, spawns bubbles with a
    // spread of 16. A type outside the table gets 0, which puts its particles in one vertical
    // column.
    int range = type >= 0 && type < 8 ? ranges[type] : 0;
    for (int i = 0; i < numparticles; i++)
    {
        if (type <= 3)
            CG_ParticleSnow(cg_fxMedia.snowShader, origin, origin2, turb, (float)range, snum);
        else
            CG_ParticleBubble(cg_fxMedia.waterBubbleShader, origin, origin2, turb, (float)range,
                              snum);
    }
    return ktrue;
}

// Switches the link flag of snow whose snum equals the entity's frame. The type test matters
// because bubbles carry an snum too, and theirs must stay as it is.
void CG_SnowLink(centity_t* cent, kboolean particleOn)
{
    int id = cent->currentState.frame;
    for (cparticle_t* p = active_particles; p; p = p->next)
        if ((p->type == P_WEATHER || p->type == P_WEATHER_TURBULENT) && p->snum == id)
            p->link = particleOn;
}

void CG_ParticleSnowFlurry(qhandle_t pshader, centity_t* cent)
{
    warnZeroShader(pshader, "CG_ParticleSnowFlurry pshader == ZERO!\n");
    cparticle_t* p = CG_TakeParticle();
    if (!p)
        return;
    // The entity's fields serve as emitter settings: time and time2 are offsets from now for the
    // end and the start of the fade, and angles holds a velocity rather than angles.
    const entityState_t* s = &cent->currentState;
    p->color = 0;
    p->alpha = 0.9f;
    p->alphavel = 0;
    p->start = s->origin2[0];
    p->end = s->origin2[1];
    p->endtime = (float)((double)cg.time + s->time);
    p->startfade = (float)((double)cg.time + s->time2);
    p->pshader = pshader;
    // The remainders 91 to 99 pass, 9 out of 100, and give a large, faint flake of size 32 instead
    // of a small one of size 1.
    if (CG_FxRand() % 100 >= 91)
    {
        p->alpha = 0.1f;
        p->height = p->width = 32;
    }
    else
        p->height = p->width = 1;
    p->time = (float)cg.time;
    p->type = P_WEATHER_FLURRY;
    VectorCopy(s->origin, p->org);
    // Only the sideways components are scaled by 32; the vertical one is used directly, less 10.
    // With angles (1, 0, 0) and draws of zero the velocity is (32, 0, -10).
    p->vel[0] = (float)(s->angles[0] * 32 + (double)CG_FxCrandom() * 16);
    p->vel[1] = (float)(s->angles[1] * 32 + (double)CG_FxCrandom() * 16);
    p->vel[2] = s->angles[2] - 10;
    p->accel[0] = (float)((double)CG_FxCrandom() * 16);
    p->accel[1] = (float)((double)CG_FxCrandom() * 16);
    p->accel[2] = 0;
}

// smoke emitters -------------------------------------------------------------------------

static qhandle_t puffShader(void)
{
    // Remainders 1 to 4 select their own entry, while 0 and 5 both select entry 5. That entry
    // therefore covers two of the six remainders, and entry 0 is not used.
    int r = CG_FxRand() % 6;
    return r >= 1 && r <= 4 ? cg_fxMedia.smokePuffShaderb[r] : cg_fxMedia.smokePuffShaderb[5];
}

static void setSize(cparticle_t* p, float from, float to)
{
    p->height = p->width = from;
    p->endheight = p->endwidth = to;
}

// Builds one smoke particle from the emitter entity. density chooses the style twice: the first
// switch sets size, colour and shader, the second the velocity. They cannot be swapped, because
// the default velocity depends on the height set by the first.
void CG_ParticleSmoke(qhandle_t pshader, centity_t* cent)
{
    warnZeroShader(pshader, "CG_ParticleSmoke == ZERO!\n");
    cparticle_t* p = CG_TakeParticle();
    if (!p)
        return;
    const entityState_t* s = &cent->currentState;
    p->time = (float)cg.time;
    p->endtime = (float)((double)cg.time + s->time);
    p->startfade = (float)((double)cg.time + s->time2);
    p->vkrFadeInEnd = (float)((double)cg.time + s->effect3Time);
    p->color = 0;
    p->alpha = 1.0f;
    p->alphavel = 0;
    p->start = s->origin[2];
    p->end = s->origin2[2];
    p->pshader = pshader;
    p->rotate = ktrue;
    switch (s->density)
    {
    case 1:
        p->rotate = kfalse;
        setSize(p, 8, 32);
        break;
    case 2:
        setSize(p, 4, 8);
        break;
    case 3:
    {
        p->rotate = kfalse;
        // One draw serves both sizes, so the particle always grows by exactly 40: a draw of 0.5
        // gives 44 growing to 84.
        float c = CG_FxCrandom();
        setSize(p, (float)(40 + (double)c * 8), (float)(80 + (double)c * 8));
        break;
    }
    case 4:
        setSize(p, s->angles2[0], s->angles2[1]);
        p->color = 4;
        break;
    case 5:
        setSize(p, s->angles2[0], s->angles2[1]);
        p->color = 1;
        p->alpha = 0.75f;
        break;
    case 6:
        setSize(p, s->angles2[0], s->angles2[1]);
        p->color = 7;
        // The colour is packed one byte per channel with the first channel lowest. An effect1Time
        // of 0x0000ff gives (1, 0, 0). otherEntityNum carries the alpha in the same 0 to 255
        // scale.
        for (int i = 0; i < 3; i++)
            p->vkrColor[i] = (float)((s->effect1Time >> (8 * i)) & 0xff) / 255.0f;
        p->alpha = (float)s->otherEntityNum / 255.0f;
        p->pshader = puffShader();
        break;
    default:
        setSize(p, s->angles2[0], s->angles2[1]);
        // Without a modelindex2 the shader passed in is replaced by a random puff; otherwise it is
        // kept, along with colour code 0.
        if (!s->modelindex2)
        {
            p->color = 8;
            p->pshader = puffShader();
        }
        break;
    }
    p->type = P_SMOKE;
    VectorCopy(cent->lerpOrigin, p->org);
    VectorClear(p->accel);
    switch (s->density)
    {
    case 1:
    case 2:
        VectorSet(p->vel, 0, 0, 5);
        break;
    case 3:
        // Here origin2 supplies a sideways direction in its first two components, while its third
        // was already used as the end height.
        p->vel[0] = (float)(s->origin2[0] * 128 + (double)CG_FxCrandom() * 64);
        p->vel[1] = (float)(s->origin2[1] * 128 + (double)CG_FxCrandom() * 64);
        p->vel[2] = (float)(15 + (double)CG_FxCrandom() * 16);
        break;
    case 5:
        p->vel[0] = (float)(s->origin2[0] * 32 + (double)CG_FxCrandom() * 16);
        p->vel[1] = (float)(s->origin2[1] * 32 + (double)CG_FxCrandom() * 16);
        p->vel[2] = (float)(4 + (double)CG_FxCrandom() * 2);
        break;
    default:
        // Styles 4 and 6 come here as well. The sideways jitter grows with the particle: at height
        // 32 a draw of 0.5 adds 8.
        p->vel[0] = (float)(s->origin2[0] + (double)CG_FxCrandom() * p->height * 0.5);
        p->vel[1] = (float)(s->origin2[1] + (double)CG_FxCrandom() * p->height * 0.5);
        p->vel[2] = s->angles2[2];
        break;
    }
    // Applied last, so that it reverses the vertical speed whichever style set it.
    if (s->frame == 1)
        p->vel[2] = -p->vel[2];
    // A draw of 0.5 gives a roll of 5, and one of -0.5 gives 3.
    p->roll = VKR_TruncateNativeInteger(4 + 2 * (kext_t)CG_FxCrandom());
}

// bullet debris and sparks ---------------------------------------------------------------

static cparticle_t* debrisParticle(qhandle_t shader, const vec3_t org, int duration)
{
    // Writes the part shared by debris and sparks, with the fade starting halfway through the
    // life: a duration of 501 fades from 250. Velocity, accel[2], colour, alpha and size are not
    // written here, so each caller must set them or the record keeps its old values.
    cparticle_t* p = CG_TakeParticle();
    if (!p)
        return nullptr;
    p->time = (float)cg.time;
    p->endtime = (float)((double)cg.time + duration);
    p->startfade = (float)((double)cg.time + duration / 2);
    p->pshader = shader;
    p->type = P_SMOKE;
    p->rotate = kfalse;
    p->alphavel = 0;
    VectorCopy(org, p->org);
    p->accel[0] = p->accel[1] = 0;
    return p;
}

void CG_VKRParticleBulletDebris(const vec3_t org, const vec3_t vel, int duration)
{
    cparticle_t* p = debrisParticle(cg_fxMedia.tracerShader, org, duration);
    if (!p)
        return;
    p->color = 3;
    p->alpha = 1.0f;
    setSize(p, 0.5f, 0.5f);
    // The extra 20 downward is added to the starting speed, on top of the steady pull in accel[2].
    VectorSet(p->vel, vel[0], vel[1], vel[2] - 20);
    p->accel[2] = -60;
}

void CG_ParticleBulletDebris(const vec3_t org, const vec3_t vel, int duration)
{
    cparticle_t* p = debrisParticle(cg_fxMedia.vkrGlowSparkShader, org, duration);
    if (!p)
        return;
    p->color = 6;
    p->alpha = 1.0f;
    setSize(p, 0.5f, 0.5f);
    VectorCopy(vel, p->vel);
    p->accel[2] = -133;
}

void CG_ParticleDirtBulletDebris(const vec3_t org, const vec3_t vel, int duration)
{
    // The shader is drawn before a particle is requested, so a random number is used up even when
    // the pool is full.
    qhandle_t shader = cg_fxMedia.dirtParticleShader[CG_FxRand() % 3];
    cparticle_t* p = debrisParticle(shader, org, duration);
    if (!p)
        return;
    p->color = 3;
    p->alpha = 1.0f;
    setSize(p, 1.2f, 4.5f);
    VectorSet(p->vel, vel[0], vel[1], vel[2] - 20);
    p->accel[2] = -330;
}

void CG_ParticleDirtBulletDebris_Core(const vec3_t org, const vec3_t vel, int duration, float width,
                                      float height, float alpha, const vec3_t color,
                                      qhandle_t shader)
{
    cparticle_t* p = debrisParticle(shader, org, duration);
    if (!p)
        return;
    // Code 7 goes together with an explicit vkrColor, as it does for smoke of density 6.
    p->color = 7;
    VectorCopy(color, p->vkrColor);
    p->alpha = alpha;
    p->height = p->endheight = width;
    p->width = p->endwidth = height;
    VectorCopy(vel, p->vel);
    p->accel[2] = -330;
}

void VKR_CG_ParticleDirtBulletDebris(const vec3_t org, const vec3_t vel, int duration, float width,
                                     float height, float alpha, const vec3_t color,
                                     qhandle_t shader)
{
    CG_ParticleDirtBulletDebris_Core(org, vel, duration, width, height, alpha, color, shader);
}

void CG_ParticleSparks(const vec3_t org, const vec3_t vel, int duration, float x, float y,
                       float speed)
{
    cparticle_t* p = debrisParticle(cg_fxMedia.tracerShader, org, duration);
    if (!p)
        return;
    p->color = 3;
    p->alpha = 0.4f;
    setSize(p, 0.5f, 0.5f);
    // Jitters the copied position, so the call to debrisParticle has to come first.
    p->org[0] = (float)(p->org[0] + (double)CG_FxCrandom() * x);
    p->org[1] = (float)(p->org[1] + (double)CG_FxCrandom() * y);
    p->vel[0] = (float)(vel[0] + (double)CG_FxCrandom() * 4);
    p->vel[1] = (float)(vel[1] + (double)CG_FxCrandom() * 4);
    // speed scales only the added upward part, not the velocity passed in. With speed 2 and a draw
    // of 0.5 the spark gains 50.
    p->vel[2] = (float)(vel[2] + (20 + (double)CG_FxCrandom() * 10) * speed);
    p->accel[0] = (float)((double)CG_FxCrandom() * 4);
    p->accel[1] = (float)((double)CG_FxCrandom() * 4);
    p->accel[2] = 0;
}

// animated sprites -----------------------------------------------------------------------

void CG_ParticleExplosion(const char* animStr, const vec3_t origin, const vec3_t vel, int duration,
                          int sizeStart, int sizeEnd, kboolean dlight)
{
    static const char* const names[] = {"explode1", "blacksmokeanim", "twiltb2", "blacksmokeanimc"};
    // The name is matched without regard to case, and its index becomes shaderAnim and the
    // argument of CG_ParticleAnimRatio. The order of the names is therefore part of the contract
    // with the animation data; an unknown name is an error.
    int anim = -1;
    for (int i = 0; i < 4 && anim < 0; i++)
        if (!K_stricmp(animStr, names[i]))
            anim = i;
    if (anim < 0)
        CG_Error("CG_ParticleExplosion: unknown animation string: %s\n", animStr);
    cparticle_t* p = CG_TakeParticle();
    if (!p)
        return;
    p->time = (float)cg.time;
    p->alpha = 1.0f;
    p->alphavel = 0;
    // a negative duration asks for no roll; the length is taken wide (any int may come)
    long long length = duration;
    // A duration of -500 gives a particle that lasts 500 with no roll. Negating the wide copy also
    // works for the lowest int, whose positive value does not fit an int.
    if (duration < 0)
    {
        p->roll = 0;
        length = -length;
    }
    else
        p->roll = (int)((double)CG_FxCrandom() * 179);
    p->shaderAnim = anim;
    float ratio = CG_ParticleAnimRatio(anim);
    p->width = (float)sizeStart;
    p->height = sizeStart * ratio;
    p->endheight = (float)sizeEnd;
    p->endwidth = sizeEnd * ratio;
    p->type = dlight ? P_DLIGHT_ANIM : P_ANIM;
    p->endtime = (float)((double)cg.time + (double)length);
    VectorCopy(origin, p->org);
    VectorCopy(vel, p->vel);
    VectorClear(p->accel);
}

void CG_AddParticleShrapnel(localEntity_t* le)
{
    (void)le;
}

// impact puffs ---------------------------------------------------------------------------

void CG_ParticleImpactSmokePuffExtended(qhandle_t pshader, const vec3_t origin, int lifetime,
                                        int vel, int acc, int maxroll, float alpha, float size)
{
    // The roll is drawn from a range that is open at the top: a maxroll of 30 gives -30 to 29.
    warnZeroShader(pshader, "CG_ParticleImpactSmokePuff pshader == ZERO!\n");
    cparticle_t* p = CG_TakeParticle();
    if (!p)
        return;
    p->alpha = alpha;
    p->alphavel = 0;
    p->time = (float)cg.time;
    p->pshader = pshader;
    // a roll range of 0 would divide by zero: the puff does not roll then
    p->roll = maxroll > 0 ? CG_FxRand() % (2 * maxroll) - maxroll : 0;
    p->endtime = (float)((double)cg.time + lifetime);
    // The fade starts a fixed 100 after the spawn, whatever lifetime was asked for.
    p->startfade = (float)((double)cg.time + 100);
    // Width and height use separate draws, so the puff need not be square; both then double over
    // its life. With size 8, a draw of 0.5 gives 10, ending at 20.
    p->width = (float)((1 + (double)CG_FxRandom() * 0.5) * size);
    p->height = (float)((1 + (double)CG_FxRandom() * 0.5) * size);
    p->endheight = p->height * 2;
    p->endwidth = p->width * 2;
    p->type = P_SMOKE_IMPACT;
    VectorCopy(origin, p->org);
    VectorSet(p->vel, 0, 0, (float)vel);
    VectorSet(p->accel, 0, 0, (float)acc);
    p->rotate = ktrue;
}

void CG_ParticleImpactSmokePuff(qhandle_t pshader, const vec3_t origin)
{
    CG_ParticleImpactSmokePuffExtended(pshader, origin, 500, 20, 20, 30, 0.25f, 8);
}

// oil ------------------------------------------------------------------------------------

void CG_Particle_OilParticle(qhandle_t pshader, const vec3_t origin, const vec3_t dir, int ptime,
                             int snum)
{
    float t0 = (float)cg.time;
    warnZeroShader(pshader, "CG_Particle_OilParticle == ZERO!\n");
    cparticle_t* p = CG_TakeParticle();
    if (!p)
        return;
    p->time = (float)cg.time;
    p->alpha = 0.5f;
    p->alphavel = 0;
    p->pshader = pshader;
    p->type = P_SMOKE;
    setSize(p, 2, 1);
    // The fade start and the end are the same moment, 2000 from now.
    p->endtime = p->startfade = (float)((double)cg.time + 2000);
    VectorCopy(origin, p->org);
    // This equals 16 * ptime / (t0 + ptime). With the clock at 3000 and a ptime of 1000, the ratio
    // is 0.25 and the speed 4.
    float speed = (1 - t0 / (t0 + ptime)) * 16;
    VectorScale(dir, speed, p->vel);
    VectorSet(p->accel, 0, 0, -20);
    p->rotate = kfalse;
    p->snum = snum;
    p->color = 2;
    p->roll = CG_FxRand() % 179;
}

void CG_Particle_OilSlick(qhandle_t pshader, centity_t* cent)
{
    warnZeroShader(pshader, "CG_Particle_OilSlick == ZERO!\n");
    cparticle_t* p = CG_TakeParticle();
    if (!p)
        return;
    const entityState_t* s = &cent->currentState;
    p->time = (float)cg.time;
    p->alpha = 0.75f;
    p->alphavel = 0;
    p->pshader = pshader;
    // angles2[2] is the slick's lifetime, with 0 standing for the default of 60000.
    p->endtime = p->startfade = (float)(cg.time + (s->angles2[2] != 0 ? s->angles2[2] : 60000.0f));
    // The default size applies only when both values are zero; if just one is zero, the pair is
    // used as given.
    if (s->angles2[0] || s->angles2[1])
        setSize(p, s->angles2[0], s->angles2[1]);
    else
        setSize(p, 8, 16);
    p->type = P_FLAT_SCALEUP;
    // This is the key by which CG_OilSlickRemove finds the slick again.
    p->snum = s->density;
    VectorCopy(s->origin, p->org);
    // Lifts the slick off its origin by a varying amount, so slicks at one spot tend to lie at
    // different heights. A draw of -0.5 puts it 0.3 above.
    p->org[2] = (float)(p->org[2] + 0.55 + (double)CG_FxCrandom() * 0.5);
    VectorClear(p->vel);
    VectorClear(p->accel);
    p->rotate = kfalse;
    p->roll = CG_FxRand() % 179;
}

// Starts a short fade on the slicks whose snum matches the entity's density. An id of 0 prints a
// message but the search still runs, matching slicks spawned with density 0. Nothing is unlinked
// here.
void CG_OilSlickRemove(centity_t* cent)
{
    int id = cent->currentState.density;
    if (!id)
        CG_Printf("CG_OilSlickRevove NULL id\n");
    for (cparticle_t* p = active_particles; p; p = p->next)
        if (p->type == P_FLAT_SCALEUP && p->snum == id)
        {
            // The new type no longer matches the test above, so calling this again does not
            // restart the 100 countdown.
            p->type = P_FLAT_SCALEUP_FADE;
            p->endtime = p->startfade = (float)((double)cg.time + 100);
        }
}

// blood and dust -------------------------------------------------------------------------

kboolean ValidBloodPool(const vec3_t start)
{
    // Checks that a flat square of 16 by 16 around start lies on level ground. The upward normal
    // gives a right and up pair that spans the horizontal plane. Each corner is traced from half a
    // unit above start to half a unit below, and one failing corner rejects the place.
    static const vec3_t normal = {0, 0, 1};
    vec3_t angles, right, up, center;
    vectoangles(normal, angles);
    AngleVectors(angles, NULL, right, up);
    VectorMA(start, 0.5f, normal, center);
    static const float signs[4][2] = {{1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
    for (int i = 0; i < 4; i++)
    {
        vec3_t corner, end;
        VectorMA(center, signs[i][0] * 8, right, corner);
        VectorMA(corner, signs[i][1] * 8, up, corner);
        VectorSubtract(corner, normal, end);
        trace_t trace;
        CG_Trace(&trace, corner, NULL, NULL, end, -1, 1);
        // A corner fails when it hits an entity numbered below the world, begins inside something
        // solid, or reaches the end without a hit, as it does over a ledge.
        if (!(trace.entityNum > ENTITYNUM_WORLD - 1) || trace.startsolid || !(trace.fraction < 1))
            return kfalse;
    }
    return ktrue;
}

// one puff per step along the line, at least one; never more than the pool holds
static int cloudCount(float length, float step)
{
    // A length of 100 with step 32 gives 3.125 and so 4 puffs; a length of 0 gives 1. The negated
    // test also sends a NaN to 1, and the limit is compared as a double, before the cast, so a
    // huge length cannot overflow the int.
    double steps = std::ceil((double)length / step);
    if (!(steps > 1))
        return 1;
    return steps < MAX_PARTICLES ? (int)steps : MAX_PARTICLES;
}

static cparticle_t* bloodDustParticle(qhandle_t shader)
{
    // Writes the part shared by blood and dust, with the fade starting at once. Alpha, end time,
    // size, position, velocity and colour are left to the caller.
    cparticle_t* p = CG_TakeParticle();
    if (!p)
        return nullptr;
    p->time = (float)cg.time;
    p->startfade = (float)cg.time;
    p->pshader = shader;
    p->type = P_SMOKE;
    p->rotate = kfalse;
    p->alphavel = 0;
    VectorClear(p->accel);
    p->roll = CG_FxRand() % 179;
    return p;
}

void CG_ParticleBloodCloud(centity_t* cent, const vec3_t origin, const vec3_t dir)
{
    // Only the length of dir is used, to set the number of puffs: 100 with density 0 gives 7. Each
    // of them starts at origin, and the loop ends early if the pool runs out.
    float length = VectorLength(dir);
    float step = cent->currentState.density ? 32.0f : 16.0f;
    int count = cloudCount(length, step);
    for (int k = 0; k < count; k++)
    {
        cparticle_t* p = bloodDustParticle(cg_fxMedia.smokePuffShader);
        if (!p)
            return;
        p->alpha = 0.75f;
        p->endtime = (float)((double)cg.time + 350 + (double)CG_FxCrandom() * 100);
        setSize(p, step, step);
        VectorCopy(origin, p->org);
        VectorSet(p->vel, 0, 0, -1);
        p->color = 2;
    }
}

void CG_ParticleBloodCloudZombie(centity_t* cent, const vec3_t origin, const vec3_t dir)
{
    float length = VectorLength(dir);
    // Much finer steps than in CG_ParticleBloodCloud, so the same length gives more puffs: 100
    // with density 0 gives 25.
    float step = cent->currentState.density ? 10.0f : 4.0f;
    int count = cloudCount(length, step);
    for (int k = 0; k < count; k++)
    {
        cparticle_t* p = bloodDustParticle(cg_fxMedia.bloodCloudShader);
        if (!p)
            return;
        p->alpha = 0.2f;
        float start = cent->currentState.density ? 32.0f : 16.0f;
        float end = cent->currentState.density ? 96.0f : 64.0f;
        // A zero-length dir still yields one puff, in a smaller and shorter form: with density 0
        // it grows from 3.2 to 16 and lives around 750, instead of 16 to 64 and around 3500.
        if (length == 0)
        {
            p->endtime = (float)((double)cg.time + 750 + (double)CG_FxCrandom() * 500);
            setSize(p, start * 0.2f, 16);
        }
        else
        {
            p->endtime = (float)((double)cg.time + 3500 + (double)CG_FxCrandom() * 2000);
            setSize(p, start, end);
        }
        VectorCopy(origin, p->org);
        p->vel[0] = (float)((double)CG_FxCrandom() * 6);
        p->vel[1] = (float)((double)CG_FxCrandom() * 6);
        p->vel[2] = (float)((double)CG_FxRandom() * 6);
        p->color = 5;
    }
}

void CG_ParticleDust(centity_t* cent, const vec3_t origin, vec3_t dir)
{
    // Reverses the caller's own vector, which stays reversed on return, including the early return
    // below. The dust is then laid out along this reversed direction.
    VectorNegate(dir, dir);
    float length = VectorLength(dir);
    // a direction from the server that is not a finite vector makes no dust
    if (!std::isfinite(length))
        return;
    vec3_t angles, forward;
    vectoangles(dir, angles);
    AngleVectors(angles, forward, NULL, NULL);
    int density = cent->currentState.density;
    float step = density ? 32.0f : 16.0f;
    int count = cloudCount(length, step);
    for (int k = 0; k < count; k++)
    {
        cparticle_t* p = bloodDustParticle(cg_fxMedia.bloodCloudShader);
        if (!p)
            return;
        p->alpha = 0.75f;
        float start = density ? 32.0f : 16.0f;
        float end = density ? 96.0f : 64.0f;
        if (length == 0)
        {
            p->endtime = (float)((double)cg.time + 750 + (double)CG_FxCrandom() * 500);
            setSize(p, start * 0.2f, 16);
        }
        else
        {
            p->endtime = (float)((double)cg.time + 4500 + (double)CG_FxCrandom() * 3500);
            setSize(p, start, end);
        }
        // The first puff lies one full step from origin, and the last may pass the end of the
        // line: a length of 40 with step 16 places puffs at 16, 32 and 48.
        VectorMA(origin, step * (k + 1), forward, p->org);
        p->vel[0] = (float)((double)CG_FxCrandom() * 6);
        p->vel[1] = (float)((double)CG_FxCrandom() * 6);
        p->vel[2] = (float)((double)CG_FxRandom() * 20);
        p->color = density ? 4 : 1;
    }
}

void CG_Particle_Bleed(qhandle_t pshader, const vec3_t start, const vec3_t dir, int fleshEntityNum,
                       int duration)
{
    (void)dir;
    warnZeroShader(pshader, "CG_Particle_Bleed pshader == ZERO!\n");
    cparticle_t* p = CG_TakeParticle();
    if (!p)
        return;
    p->time = (float)cg.time;
    p->alpha = 0.75f;
    p->alphavel = 0;
    p->pshader = pshader;
    p->endtime = (float)((double)cg.time + duration);
    // A nonzero fleshEntityNum starts the fade at once and also selects the other colour code
    // below; zero delays the fade by 100.
    p->startfade = (float)((double)cg.time + (fleshEntityNum ? 0 : 100));
    p->height = p->width = 4;
    // The particle ends at a size of 4, 5 or 6, so it may grow slightly or not at all.
    p->endheight = p->endwidth = (float)(4 + CG_FxRand() % 3);
    p->type = P_SMOKE;
    VectorCopy(start, p->org);
    VectorSet(p->vel, 0, 0, -20);
    VectorClear(p->accel);
    p->rotate = kfalse;
    p->roll = CG_FxRand() % 179;
    p->color = fleshEntityNum ? 1 : 2;
}

void CG_ParticleMisc(qhandle_t pshader, const vec3_t origin, int size, int duration, float alpha)
{
    (void)alpha;
    warnZeroShader(pshader, "CG_ParticleImpactSmokePuff pshader == ZERO!\n");
    cparticle_t* p = CG_TakeParticle();
    if (!p)
        return;
    p->time = (float)cg.time;
    p->alpha = 1.0f;
    p->alphavel = 0;
    p->roll = CG_FxRand() % 179;
    p->pshader = pshader;
    // Only a positive duration is made relative to now. Zero or a negative value is stored
    // unchanged, so endtime then holds the raw number and not a moment on the clock.
    p->endtime = duration > 0 ? (float)((double)cg.time + duration) : (float)duration;
    setSize(p, (float)size, (float)size);
    p->type = P_SPRITE;
    p->startfade = (float)cg.time;
    VectorCopy(origin, p->org);
    VectorClear(p->vel);
    VectorClear(p->accel);
    p->rotate = kfalse;
}
