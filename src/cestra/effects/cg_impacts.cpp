// The impact renderer: knife strikes, bullet impacts by surface material, water splashes and
// the explosions of grenades, charges and large missiles. It reads the client only through
// its context; CG_VKRMissileHitWall builds one from the module's globals for every impact.
#include <climits>
#include <cmath>
#include <cstring>
#include <initializer_list>

#include "bg_weapondefs.h"
#include "cg_impacts.h"
#include "cg_lightgrid.h"
#include "cg_players.h"
#include "cg_weapons.h"

// Turns one impact into particles, a sound and a surface mark. CG_VKRMissileHitWall fills a
// context with pointers to client state, media handles and drawing functions, and passes it to
// VKR_CG_MissileHitWall, which resolves the surface flags and picks the knife, bullet or explosive
// branch by weapon number. The branch spawns its particles at once and records sound and mark in a
// WallResult, which WallRenderer::finish then carries out. The handles live in cg_impactMedia,
// which VKR_CG_RegisterImpactMedia must fill before impacts can show or play them.
cgImpactMedia_t cg_impactMedia;

namespace
{

// Tested on the resolved flags; a hit on such a surface is dropped before any effect.
const unsigned kSkyFlag = 0x4;
const int kWaterContents = 32;
const int kGroundMask = 0x06000081;
// Covers the kWaterContents bit (32 is 0x20) and two more, so the surface search in WallUnderwater
// also stops at those.
const int kLiquidMask = 0x38;

// A media entry may be null, since the context starts zeroed; it then reads as handle 0, which the
// finishing steps take as no sound or no mark.
int WallHandle(const int* handle)
{
    return handle ? *handle : 0;
}

// The material sits in the top eight bits: 0x07000001 gives 7. The unsigned type matters, as the
// shift then fills with zeros and a code above 127 cannot turn negative.
int WallMaterialCode(unsigned flags)
{
    return (int)(flags >> 24);
}

bool WallCodeIn(int code, std::initializer_list<int> codes)
{
    for (int c : codes)
        if (c == code)
            return true;
    return false;
}

// what every branch leaves for the finishing steps
struct WallResult
{
    // Handle of the sound at the impact point; 0 plays nothing.
    int impact = 0;
    // Handle of the distant sound, which finish plays for a viewer inside a distance band; 0 for
    // none.
    int far = 0;
    // How far from the viewer the distant sound is placed, not how far it carries.
    float farRange = 0;
    // Shared by the near and the distant sound. It starts as a distance based volume and explosive
    // may replace it with a fixed one.
    int volume = 0;
    // Shader of the mark; 0 leaves the surface unmarked.
    int mark = 0;
    float radius = 0;
    int life = 0;
    // Chooses between two ways of drawing the mark in finish; a false value does not suppress the
    // mark.
    bool visible = true;
    bool finish = true; // false: the branch ends before any sound or mark
};

class WallRenderer
{
  public:
    // Keeps the caller's pointers without copying, so origin and normal must outlive the renderer
    // and a change to normal_ is seen by the caller. The weapon must already be inside the slot
    // range, because pelletWeapon indexes with it.
    WallRenderer(const vkr_wallRendererContext_t* ctx, int weapon, vec3_t origin, vec3_t normal,
                 unsigned flags, int materialIsType)
        : ctx_(ctx), weapon_(weapon), origin_(origin), normal_(normal), flags_(flags),
          exit_(materialIsType != 0)
    {
    }

    void knife(int materialNumber, WallResult& out);
    void bullet(int effect, WallResult& out);
    void explosive(WallResult& out);
    void finish(const WallResult& res);

  private:
    const vkr_wallRendererContext_t* ctx_;
    int weapon_;
    float* origin_;
    float* normal_;
    // Already resolved flags, not the raw argument, which may have been a material type.
    unsigned flags_;
    // Set for an exit hole: it selects the exit marks and changes the metal sparks.
    bool exit_;

    int code() const { return WallMaterialCode(flags_); }
    // The slot points at the weapon's pelletCount, so a nonzero count, even 1, answers true. Slots
    // that the builder did not fill are null and answer false.
    bool pelletWeapon() const
    {
        const int* mode = ctx_->weaponMaterialMode[weapon_];
        return mode && *mode;
    }
    // Type here is the puff numbering of PuffTypeOf, not a surface code. A draw of 0.5 gives alpha
    // 1.125, which the row's own alpha of 0.6 or 0.3 scales down. The call also normalises normal_
    // in place, through VKR_CG_ParticleTest.
    void puff(int type)
    {
        ctx_->particle(origin_, normal_, 0, type, 0.75f + 0.75f * CG_FxRandom());
    }
    void debris(int speed, int duration, int count)
    {
        ctx_->debrisParticles(origin_, normal_, speed, duration, count, 1.0f);
    }
    void sparks(int count) { ctx_->sparks(origin_, normal_, count); }
    void flatSparks(int count) { ctx_->flatSparks(origin_, normal_, count); }
    void materialParticles();
    void soundAndMark(WallResult& out);
};

// Needs two views of the surface: materialNumber is the raw argument from before the conversion,
// while code() reads the converted flags. Flesh is recognised by the raw number and leaves a sound
// without a mark.
void WallRenderer::knife(int materialNumber, WallResult& out)
{
    const vkr_wallMedia_t& m = ctx_->media;
    if (materialNumber == 16)
    {
        // One of the first four knife sounds; the fifth is bound separately as knifeWall.
        out.impact = WallHandle(m.knifeFlesh[CG_FxRand() % 4]);
        return;
    }
    // These codes leave sound and mark at 0, so finish runs but has nothing to do.
    if (WallCodeIn(code(), {7, 8, 9, 10, 13, 21, 29, 30}))
        return;
    out.impact = WallHandle(m.knifeWall);
    out.mark = WallHandle(m.knife);
    out.radius = 1.5f + 0.5f * CG_FxRandom();
    // Overrides the view test made by the caller, so knife marks go through zenraMark whichever
    // way the surface faces.
    out.visible = true;
}

// Effect 2 is a water hit and 0 a plain spark burst; both complete themselves and skip finish.
// Effect 1 adds the particles of the material, and other values go straight to sound and mark.
void WallRenderer::bullet(int effect, WallResult& out)
{
    const vkr_wallMedia_t& m = ctx_->media;
    if (effect == 2)
    {
        // The ripple takes the world's up axis rather than the impact normal, so it lies flat
        // whatever the shot's angle.
        vec3_t up = {0, 0, 1};
        ctx_->ripple(WallHandle(m.waterRipple), origin_, up, 32, 1000);
        ctx_->dirtParticles(origin_, normal_, 190, 900, 5, 0.5f, 80, 16, 0.125f,
                            WallHandle(m.water));
        out.finish = false;
        return;
    }
    if (effect == 0)
    {
        // Between 15 and 21 particles.
        ctx_->bulletParticles(origin_, normal_, 350, 200, 15 + CG_FxRand() % 7, 0.2f);
        out.finish = false;
        return;
    }
    if (effect == 1)
        materialParticles();
    soundAndMark(out);
}

// Tries three groups in turn: loose ground throws a spray and stops, pellet weapons get a reduced
// common effect, and what remains goes to the per-material switch. The order matters, because a
// pellet hit on loose ground must be caught by the first group.
void WallRenderer::materialParticles()
{
    const vkr_wallMedia_t& m = ctx_->media;
    const int c = code();
    if (WallCodeIn(c, {7, 8, 10, 13, 21, 29, 30}))
    {
        // A pellet weapon throws 2 particles per hit where others throw 5.
        const int count = pelletWeapon() ? 2 : 5;
        float a = 0.5f, b = 0.33f;
        // Codes 10, 21 and 29 keep this dirt shader; the other four in the list replace it below.
        int shader = WallHandle(m.dirt);
        if (c == 13)
        {
            shader = WallHandle(m.water);
            a = 0.25f;
            b = 0.2f;
        }
        else if (c == 8)
            shader = WallHandle(m.snow);
        else if (c == 7)
            shader = WallHandle(m.grass);
        else if (c == 30)
            shader = WallHandle(m.mud);
        ctx_->dirtParticles(origin_, normal_, 190, 900, count, a, 40, 8, b, shader);
        return;
    }
    // The listed codes are held back from the shortcut and use the switch below even for pellets,
    // so wood still splinters and code 20 still turns its normal.
    if (pelletWeapon() && !WallCodeIn(c, {5, 6, 9, 12, 16, 18, 20, 23}))
    {
        puff(0);
        debris(20, 350, 4 + CG_FxRand() % 4);
        if (CG_FxRandom() > 0.5f)
            sparks((int)(4 + 4 * CG_FxRandom()));
        // Metal codes add flat sparks here, on top of the glow sparks that half of the hits or so
        // receive.
        if (WallCodeIn(c, {3, 31, 4}))
            flatSparks((int)(10 + 8 * CG_FxRandom()));
        return;
    }
    // Surface codes and puff types are separate numberings. Code 26, for instance, asks for puff
    // 28, which is the wood row, whereas puff 26 is the stone row. Puff 0 is the white default
    // that most cases put underneath the coloured one.
    switch (c)
    {
    case 2:
        puff(0);
        puff(2);
        return;
    case 3:
    case 4:
    case 31:
    {
        puff(0);
        // an exit hole throws no flat sparks and always glows
        bool glow = true;
        if (!exit_)
        {
            flatSparks((int)(10 + 8 * CG_FxRandom()));
            glow = CG_FxRandom() > 0.5f;
        }
        if (glow)
            sparks((int)(4 + 4 * CG_FxRandom()));
        debris(20, 75, 15 + CG_FxRand() % 8);
        return;
    }
    case 5:
    case 6:
        puff(0);
        puff(5);
        // The splinter shader is looked up by name at each hit instead of being held in the media
        // table.
        ctx_->explode(origin_, normal_, 25, 8, 0, 1, ctx_->registerShader("models/debris/wood1"));
        return;
    case 11:
        puff(10);
        ctx_->explode(origin_, normal_, 40, 7, 0, 1, ctx_->registerShader("models/debris/straw1"));
        return;
    case 20:
        // The sparks and debris below fly along the turned normal. soundAndMark clears the mark
        // for this code, so finish does not place one with it.
        VectorInverse(normal_); // the caller's vector stays turned
        flatSparks((int)(6 + 4 * CG_FxRandom()));
        if (CG_FxRandom() > 0.75f)
            sparks((int)(3 + 3 * CG_FxRandom()));
        debris(20, 75, 15 + CG_FxRand() % 8);
        return;
    case 23:
        puff(16);
        return;
    case 24:
        puff(0);
        puff(26);
        return;
    case 25:
        puff(0);
        puff(27);
        return;
    case 26:
        puff(0);
        puff(28);
        return;
    case 27:
    case 28:
    case 1:
    {
        // The remainder is 0 to 4, so some hits ask for no debris at all.
        const int x = CG_FxRand();
        debris(20, 50, x % 5);
        puff(0);
        // Code 28 gives the wood tone, 27 the stone tone and 1 the brick tone.
        puff(c == 28 ? 30 : c == 27 ? 29 : 22);
        return;
    }
    default:
        puff(0);
        // These codes get the white puff alone.
        if (!WallCodeIn(c, {12, 15, 16, 18, 32, 33}))
            debris(20, 50, CG_FxRand() % 5);
        return;
    }
}

// Sets the plain hole and a base radius first, then lets the material override them, so a branch
// has to name only what differs. The sound stays 0 unless a branch picks one.
void WallRenderer::soundAndMark(WallResult& out)
{
    const vkr_wallMedia_t& m = ctx_->media;
    out.mark = WallHandle(m.bulletDefault);
    out.radius = 1 + 0.5f * CG_FxRandom();
    const int c = code();
    if (c == 20)
    {
        out.impact = WallHandle(m.fabricHit[CG_FxRand() % 5]);
        // Code 20 is heard but not marked.
        out.mark = 0;
    }
    else if (WallCodeIn(c, {3, 19, 31}) || c == 4)
    {
        // Code 4 has its own set of sounds but shares the metal marks with 3, 19 and 31.
        out.impact =
            WallHandle(c == 4 ? m.metal2Hit[CG_FxRand() % 5] : m.metalHit[CG_FxRand() % 5]);
        out.mark = WallHandle(exit_ ? m.exitMetal : m.bulletMetal);
    }
    else if (c == 5 || c == 6 || c == 11)
    {
        out.impact = WallHandle(c == 11 ? m.strawHit[CG_FxRand() % 5] : m.woodHit[CG_FxRand() % 5]);
        out.mark = WallHandle(exit_ ? m.exitWood : m.bulletWood);
        // Added to the base: a draw of 0.5 gives 1.25, which becomes 1.65 for wood and 1.85 for
        // code 11.
        out.radius += c == 11 ? 0.6f : 0.4f;
    }
    else if (c == 12)
    {
        out.impact = WallHandle(m.glassHit[CG_FxRand() % 5]);
        out.mark = WallHandle(m.bulletGlass);
    }
    else if (WallCodeIn(c, {7, 8, 10, 13, 15, 16, 18, 22, 23, 29, 30, 32, 33}))
    {
        // soft and silent surfaces keep the plain hole
    }
    else
    {
        // The fallback for codes not named above, such as 1, 2 and 24 to 28: they all sound and
        // mark like stone.
        out.impact = WallHandle(m.stoneHit[CG_FxRand() % 5]);
        out.mark = WallHandle(exit_ ? m.exitStone : m.bulletStone);
        out.radius += 0.6f;
    }
}

// --- explosives

enum WallGroup
{
    // The values index kGroupValues, so the order here and the order of the rows there must stay
    // the same.
    GROUP_NONE,
    GROUP_FLASH,     // flashbang
    GROUP_FLASH_RED, // the second flash grenade
    GROUP_GRENADE,
    GROUP_ARTILLERY,
    GROUP_ROCKET_SMALL,
    GROUP_ROCKET
};

// What sets one explosive group apart from another in numbers; the code that differs between
// groups is in the switches of explosive and WallUnderwater.
struct WallGroupValues
{
    // Distance along the normal from the impact to the point where flashes and the main rocket
    // fireball appear.
    float offset;
    int volume; // 0: the distance volume of the entry
    float farRange;
    float radius;
    int lifeMarkTimes; // 0: 60 s
    // Feed the spray of loose ground. A random part of 0 means a fixed speed.
    int groundSpeed, groundSpeedRandom, groundDuration, groundWidth, groundHeight;
    // Used for bursts under water alone.
    int rippleSize, rippleLife;
};

// One row per WallGroup, in enum order, the first for GROUP_NONE. The fourth, for grenades, reads:
// offset 16, volume 255, distant sound at 400, mark radius 48 kept for three mark times, ground
// spray of speed 400 lasting 2000 and sized 200 by 75, ripple of size 150 lasting 1000.
const WallGroupValues kGroupValues[] = {
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {16, 255, 0, 32, 0, 250, 0, 900, 48, 24, 150, 1000},
    {4, 127, 0, 32, 0, 250, 0, 900, 48, 24, 150, 1000},
    {16, 255, 400, 48, 3, 400, 0, 2000, 200, 75, 150, 1000},
    {0, 255, 400, 128, 3, 400, 200, 3000, 400, 256, 300, 2000},
    {0, 0, 1200, 96, 3, 600, 0, 2000, 275, 125, 150, 1000},
    {24, 127, 800, 128, 3, 400, 200, 3000, 400, 256, 300, 2000},
};

// Also decides whether a weapon explodes at all: a number without a case is drawn neither here nor
// by the dispatcher, unless it is the knife or a bullet weapon. Keep the cases apart from those of
// WallIsBullet, which is asked first.
WallGroup WallGroupOf(int weapon)
{
    switch (weapon)
    {
    case 4:
        return GROUP_FLASH;
    case 30:
        return GROUP_FLASH_RED;
    case 9:
    case 55:
    case 56:
    case 26:
    case 27:
    case 60:
        return GROUP_GRENADE;
    case 15:
    case 29:
        return GROUP_ARTILLERY;
    case 17:
        return GROUP_ROCKET_SMALL;
    case 18:
    case 22:
    case 63:
    case 65:
        return GROUP_ROCKET;
    default:
        return GROUP_NONE;
    }
}

// Goes by weapon rather than by group because the two do not line up: 17 and 65 share their sounds
// but belong to different groups. Volume and distance are left to the caller.
void WallGroupSounds(const vkr_wallMedia_t& m, int weapon, WallResult& out)
{
    switch (weapon)
    {
    case 4:
        out.impact = WallHandle(m.explosive4);
        break;
    case 30:
        out.impact = WallHandle(m.explosive30);
        break;
    case 9:
    case 55:
    case 56:
        out.impact = WallHandle(m.grenade);
        out.far = WallHandle(m.grenadeFar);
        break;
    case 26:
        out.impact = m.satchel;
        out.far = m.satchelFar;
        break;
    case 27:
        out.impact = m.dynamite;
        out.far = m.dynamiteFar;
        break;
    case 15:
    case 29:
        out.impact = WallHandle(m.artillery);
        out.far = WallHandle(m.artilleryFar);
        break;
    case 17:
    case 65:
        out.impact = WallHandle(m.explosion);
        out.far = WallHandle(m.explosionFar);
        break;
    case 18:
    case 63:
        out.impact = m.rocket[CG_FxRand() % 3];
        out.far = m.rocketFar;
        break;
    case 22:
        out.impact = m.mortar[CG_FxRand() % 3];
        out.far = m.mortarFar;
        break;
    default:
        break;
    }
}

// Draws each axis on its own, so the points fill a box around the origin, not a ball. With spread
// 150, a draw of -0.5 moves that axis by -75. The two outputs use separate draws and are
// unrelated.
void WallOffsetByAxis(const vec3_t origin, float spread, float vSpread, vec3_t position, vec3_t v)
{
    for (int i = 0; i < 3; i++)
    {
        position[i] = origin[i] + spread * CG_FxCrandom();
        v[i] = vSpread * CG_FxCrandom();
    }
}

// Three slow smoke clouds, four fast fireballs and a batch of debris. The clouds follow the normal
// of the ground found by explosive, while the debris follows the impact normal; the two differ
// when a shell hits a wall.
void WallArtilleryClouds(const vkr_wallRendererContext_t* ctx, vec3_t origin, vec3_t normal,
                         const vec3_t groundNormal)
{
    vec3_t position, v, velocity;
    for (int n = 0; n < 3; n++)
    {
        WallOffsetByAxis(origin, 150, 0.35f, position, v);
        VectorAdd(groundNormal, v, velocity);
        // The scatter of 0.35 is added before the scaling, so it grows with the speed to as much
        // as 45.5 per axis for a full draw.
        VectorScale(velocity, 130, velocity);
        const int sizeEnd = (int)(400 + 200 * CG_FxRandom());
        const int duration = (int)(6000 + 2000 * CG_FxRandom());
        ctx->particleExplosion("blacksmokeanim", position, velocity, duration, 40, sizeEnd, 0);
    }
    for (int n = 0; n < 4; n++)
    {
        WallOffsetByAxis(origin, 100, 0.65f, position, v);
        VectorAdd(v, groundNormal, v);
        // Each axis gets its own factor, which bends the direction as well as changing the speed.
        for (int i = 0; i < 3; i++)
            v[i] *= 300 + 100 * CG_FxRandom();
        const int sizeEnd = (int)(400 + 200 * CG_FxRandom());
        const int duration = 1000 + CG_FxRand() % 1450;
        // Just the first of the four fireballs asks for a dynamic light.
        ctx->particleExplosion("explode1", position, v, duration, 40, sizeEnd, n == 0);
    }
    const int count = 12 + CG_FxRand() % 12;
    const int duration = 1400 + CG_FxRand() % 2000;
    const int speed = (int)(400 + 200 * CG_FxRandom());
    ctx->debris(origin, normal, speed, duration, count);
}

// Five smoke clouds rise from a point 64 units off the surface, followed by one lit fireball
// closer in.
void WallSmallRocketClouds(const vkr_wallRendererContext_t* ctx, vec3_t origin, vec3_t normal)
{
    vec3_t velocity, position;
    VectorScale(normal, 16, velocity);
    for (int n = 0; n < 5; n++)
    {
        for (int i = 0; i < 3; i++)
            position[i] = origin[i] + 64 * normal[i] + 24 * CG_FxCrandom();
        // The rise adds up over the loop because velocity is not reset: draws of 10 and 30 lift
        // the first cloud by 10 and the second by 40.
        velocity[2] += (float)(CG_FxRand() % 50);
        const int sizeEnd = 250 + CG_FxRand() % 60;
        const int duration = 3500 + CG_FxRand() % 250;
        ctx->particleExplosion("blacksmokeanim", position, velocity, duration, 10, sizeEnd, 0);
    }
    // Both vectors are reused here, so this has to stay after the loop; before it, the clouds
    // would inherit the fireball's velocity.
    VectorMA(origin, 24, normal, position);
    VectorScale(normal, 64, velocity);
    ctx->particleExplosion("explode1", position, velocity, 1000, 20, 300, 1);
}

// One lit fireball at the offset point, four unlit ones scattered around the impact, then debris.
// The first follows the surface normal and the other four the ground normal.
void WallRocketClouds(const vkr_wallRendererContext_t* ctx, vec3_t origin, vec3_t normal,
                      const vec3_t position, const vec3_t groundNormal)
{
    vec3_t velocity, cloud, v;
    VectorScale(normal, 64, velocity);
    ctx->particleExplosion("explode1", position, velocity, 1600, 20,
                           (int)(200 + 400 * CG_FxRandom()), 1);
    for (int n = 0; n < 4; n++)
    {
        WallOffsetByAxis(origin, 50, 0.35f, cloud, v);
        VectorAdd(groundNormal, v, velocity);
        VectorScale(velocity, 300, velocity);
        // End size between 260 and 379.
        ctx->particleExplosion("explode1", cloud, velocity, 1600, 40, 260 + CG_FxRand() % 120, 0);
    }
    const int count = 5 + CG_FxRand() % 5;
    const int duration = 1000 + CG_FxRand() % 2000;
    const int speed = (int)(400 + 200 * CG_FxRandom());
    ctx->debris(origin, normal, speed, duration, count);
}

// Runs for flash grenades on land and under water alike. The red variant differs in the flash puff
// alone: size 32 and orange yellow instead of size 256 and white.
void WallFlashEffects(const vkr_wallRendererContext_t* ctx, vec3_t origin, vec3_t normal,
                      const vec3_t position, bool red)
{
    ctx->particle(origin, normal, 0, 0, 0.75f + 0.75f * CG_FxRandom());
    ctx->sparks(origin, normal, (int)(8 + 8 * CG_FxRandom()));
    ctx->debrisParticles(origin, normal, 60, 500, 24 + CG_FxRand() % 12, 1.0f);
    const vec3_t still = {0, 0, 0};
    const int flash = WallHandle(ctx->media.explosionFlash);
    // The puff starts at the current client time and stays in place for 250 ms.
    if (red)
        ctx->smokePuff(position, still, 32, 1, 0.8f, 0.1f, 1, 250, *ctx->time, 0, 1, flash);
    else
        ctx->smokePuff(position, still, 256, 1, 1, 1, 1, 250, *ctx->time, 0, 1, flash);
}

// Sends smoke outwards in a ring, then adds sparks, two batches of debris and two flashes. The
// ring uses world axes, so it stays level even when the grenade bursts against a wall.
void WallGrenadeEffects(const vkr_wallRendererContext_t* ctx, vec3_t origin, vec3_t normal,
                        const vec3_t position)
{
    static const float dirs[8][3] = {
        {1, 0, 0.2f},          {-1, 0, 0.2f},          {0.71f, 0.71f, 0.2f}, {0.71f, -0.71f, 0.2f},
        {-0.71f, 0.71f, 0.2f}, {-0.71f, -0.71f, 0.2f}, {0, 1, 0.2f},         {0, -1, 0.2f}};
    for (const float* d : dirs)
    {
        // A copy is needed because the particle call normalises its direction in place and the
        // table is constant. Each direction yields two pairs of puffs, so the ring makes 32
        // entities in all.
        vec3_t dir = {d[0], d[1], d[2]};
        ctx->particle(origin, dir, 0, 39, 0.75f + 0.75f * CG_FxRandom());
    }
    ctx->sparks(origin, normal, (int)(8 + 8 * CG_FxRandom()));
    ctx->debrisParticles(origin, normal, 60, 500, 24 + CG_FxRand() % 12, 1.0f);
    ctx->debrisParticles(origin, normal, 40, 100, 16 + CG_FxRand() % 8, 1.0f);
    const vec3_t still = {0, 0, 0};
    const int flash = WallHandle(ctx->media.explosionFlash);
    // Two flashes share the same point and life: a wider orange one and a smaller, nearly white
    // one.
    ctx->smokePuff(position, still, 64, 1, 0.8f, 0.1f, 1, 250, *ctx->time, 0, 1, flash);
    ctx->smokePuff(position, still, 32, 1, 1, 0.9f, 1, 250, *ctx->time, 0, 1, flash);
}

// Takes the material code of the ground, and 0 means no spray. The small rocket is narrower than
// the rest: it reacts to codes 7 and 10 alone and throws dirt for both, where other groups throw
// grass for 7.
int WallGroundShader(const vkr_wallMedia_t& m, WallGroup group, int code)
{
    if (group == GROUP_ROCKET_SMALL)
        return code == 10 || code == 7 ? WallHandle(m.dirt) : 0;
    if (code == 10 || code == 21 || code == 29)
        return WallHandle(m.dirt);
    if (code == 8)
        return WallHandle(m.snow);
    if (code == 7)
        return WallHandle(m.grass);
    if (code == 30)
        return WallHandle(m.mud);
    return 0;
}

// The burst is below the surface but its effects belong on top, so the surface has to be found
// first. Tracing down from 10000 units above, against liquids alone, ends where the water begins.
void WallUnderwater(const vkr_wallRendererContext_t* ctx, WallGroup group, vec3_t origin,
                    vec3_t normal)
{
    const WallGroupValues& g = kGroupValues[group];
    vec3_t above;
    VectorCopy(origin, above);
    above[2] += 10000;
    trace_t tr;
    ctx->boxTrace(&tr, above, origin, nullptr, nullptr, 0, kLiquidMask);
    vec3_t surface;
    // Ripple and splashes use this point and not the origin of the explosion.
    VectorCopy(tr.endpos, surface);
    const int water = WallHandle(ctx->media.water);
    ctx->ripple(WallHandle(ctx->media.waterRipple), surface, normal, g.rippleSize, g.rippleLife);
    switch (group)
    {
    case GROUP_FLASH:
    case GROUP_FLASH_RED:
        ctx->dirtParticles(surface, normal, 250, 900, 15, 0.5f, 64, 32, 0.125f, water);
        break;
    case GROUP_GRENADE:
        ctx->dirtParticles(surface, normal, 400, 900, 15, 0.5f, 256, 128, 0.125f, water);
        break;
    case GROUP_ROCKET_SMALL:
        ctx->dirtParticles(surface, normal, 900, 1800, 15, 0.5f, 350, 128, 0.125f, water);
        break;
    // Artillery and large rockets throw two splashes: a wide, low one of 512 by 128 and a narrow,
    // high one of 128 by 512 that lasts longer.
    default:
        ctx->dirtParticles(surface, normal, (int)(400 + 200 * CG_FxRandom()), 900, 15, 0.5f, 512,
                           128, 0.125f, water);
        ctx->dirtParticles(surface, normal, (int)(400 + 600 * CG_FxRandom()), 1400, 15, 0.5f, 128,
                           512, 0.125f, water);
        break;
    }
}

// Fills the result first, then spawns effects, so that the early return under water still leaves a
// sound and a burn mark for finish. On land the ground spray comes first and the group's own
// clouds follow.
void WallRenderer::explosive(WallResult& out)
{
    const vkr_wallMedia_t& m = ctx_->media;
    const WallGroup group = WallGroupOf(weapon_);
    const WallGroupValues& g = kGroupValues[group];
    WallGroupSounds(m, weapon_, out);
    out.mark = WallHandle(m.burn);
    out.radius = g.radius;
    // three mark times, held to the int range for a very long mark setting
    long long life = (long long)g.lifeMarkTimes * *ctx_->markTime;
    // With a mark setting of 10000 a group of three mark times keeps its mark for 30000 ms. The
    // product is taken in 64 bits because a setting above 715827882 would overflow an int when
    // tripled.
    out.life = !g.lifeMarkTimes ? 60000 : (life > INT_MAX ? INT_MAX : (int)life);
    // The small rocket has 0 here and keeps the distance volume set by the entry.
    if (g.volume)
        out.volume = g.volume;
    out.farRange = g.farRange;
    // Comes before the water test, so it applies to submerged bursts too. A flashbang passes 0 and
    // grenades pass 1 for concussion only; the other groups make no such call.
    if (group == GROUP_FLASH)
        ctx_->concussion(origin_, 0);
    else if (group == GROUP_GRENADE)
        ctx_->concussion(origin_, 1);

    vec3_t position;
    VectorMA(origin_, g.offset, normal_, position);

    const bool flashGroup = group == GROUP_FLASH || group == GROUP_FLASH_RED;
    // The flash groups ask the collision system directly, the others go through CG_PointContents,
    // where the 0 is the entity to skip.
    const int contents =
        flashGroup ? ctx_->cmPointContents(origin_, 0) : ctx_->pointContents(origin_, 0);
    if (contents & kWaterContents)
    {
        WallUnderwater(ctx_, group, origin_, normal_);
        // Replaces the near sound alone; the distant one chosen by WallGroupSounds stays.
        if (group == GROUP_GRENADE)
            out.impact = WallHandle(m.explosionWater);
        if (flashGroup)
            WallFlashEffects(ctx_, origin_, normal_, position, group == GROUP_FLASH_RED);
        // Leaves before the ground trace, so a submerged burst throws no dirt, and groups other
        // than the flashes show just the ripple and splash.
        return;
    }

    vec3_t top, bottom;
    VectorCopy(origin_, top);
    VectorCopy(origin_, bottom);
    // The trace runs from 20 units above the impact to 20 below it, looking for ground next to the
    // burst.
    top[2] += 20;
    bottom[2] -= 20;
    trace_t ground;
    ctx_->boxTrace(&ground, top, bottom, nullptr, nullptr, 0, kGroundMask);
    vec3_t groundNormal;
    VectorCopy(ground.plane.normal, groundNormal);
    // The material comes from this trace and not from the surface that was hit, so a burst on a
    // wall sprays the ground beneath it if that is loose.
    const int shader = WallGroundShader(m, group, WallMaterialCode((unsigned)ground.surfaceFlags));
    if (shader)
    {
        // For artillery a draw of 0.5 gives 400 + 200 * 0.5 = 500.
        const int speed = g.groundSpeedRandom
                              ? (int)((float)g.groundSpeed + g.groundSpeedRandom * CG_FxRandom())
                              : g.groundSpeed;
        ctx_->dirtParticles(origin_, normal_, speed, g.groundDuration, 10, 0.5f,
                            (float)g.groundWidth, (float)g.groundHeight, 0.25f, shader);
    }

    switch (group)
    {
    case GROUP_FLASH:
    case GROUP_FLASH_RED:
        WallFlashEffects(ctx_, origin_, normal_, position, group == GROUP_FLASH_RED);
        break;
    case GROUP_GRENADE:
        WallGrenadeEffects(ctx_, origin_, normal_, position);
        break;
    case GROUP_ARTILLERY:
        WallArtilleryClouds(ctx_, origin_, normal_, groundNormal);
        break;
    case GROUP_ROCKET_SMALL:
        WallSmallRocketClouds(ctx_, origin_, normal_);
        break;
    case GROUP_ROCKET:
        WallRocketClouds(ctx_, origin_, normal_, position, groundNormal);
        break;
    default:
        break;
    }
}

// Carries out what the branch recorded, sounds first. The mark then takes one of three routes: a
// burn is projected straight down, and the others depend on the visible flag.
void WallRenderer::finish(const WallResult& res)
{
    if (res.impact)
        ctx_->sound(origin_, -1, 0, res.impact, res.volume);
    const refdef_t* view = *ctx_->view;
    if (res.far)
    {
        vec3_t delta;
        VectorSubtract(origin_, view->vieworg, delta);
        // Returns the length and leaves delta as a unit vector, which the placement below relies
        // on.
        const float distance = VectorNormalize(delta);
        // Nearer viewers have the impact sound and farther ones hear nothing extra; both limits
        // are exclusive.
        if (distance > 1200 && distance < 8000)
        {
            vec3_t farPoint;
            // Moves the sound close to the viewer but keeps its direction: a grenade 5000 units
            // away is played 400 units away on the same line.
            VectorMA(view->vieworg, res.farRange, delta, farPoint);
            ctx_->soundEx(farPoint, -1, 2, res.far, 16, res.volume);
        }
    }
    if (!res.mark)
        return;
    // Burns are recognised by comparing handles. With forceMarks set they skip the projection and
    // are drawn as ordinary marks.
    if (res.mark == WallHandle(ctx_->media.burn) && !*ctx_->forceMarks)
    {
        vec4_t projection = {0, 0, -1, res.radius};
        vec4_t colour = {1, 1, 1, 1};
        vec3_t points[1];
        VectorCopy(origin_, points[0]);
        // The fade time is a sixteenth of the life: 60000 gives 3750.
        ctx_->projectDecal(res.mark, 1, points, projection, colour, res.life, res.life >> 4);
        return;
    }
    // Turns the mark by up to 20 either way, so that repeated hits do not look alike.
    const float orientation = 20 - 40 * CG_FxRandom();
    if (res.visible)
    {
        ctx_->zenraMark(res.mark, origin_, normal_, orientation, 1, 1, 1, 1, 1, res.radius, 0,
                        res.life);
        return;
    }
    vec3_t projection, markOrigin;
    VectorScale(normal_, -1, projection);
    // The projection starts 16 units off the surface and runs back along the reversed normal.
    VectorMA(origin_, 16, normal_, markOrigin);
    // The fourth value grows with the mark: a radius of 1.5 gives 48.
    vec4_t projection4 = {projection[0], projection[1], projection[2], res.radius * 32};
    ctx_->impactMark(res.mark, markOrigin, projection4, res.radius, orientation, 1, 1, 1, 1,
                     res.life);
}

// The numbers 37 to 47 are accepted as a block in the default case; the rest are listed singly.
bool WallIsBullet(int weapon)
{
    switch (weapon)
    {
    case 2:
    case 3:
    case 7:
    case 8:
    case 10:
    case 14:
    case 23:
    case 24:
    case 25:
    case 31:
    case 32:
    case 33:
    case 51:
    case 52:
    case 53:
    case 54:
    case 57:
    case 58:
    case 59:
    case 62:
        return true;
    default:
        return weapon >= 37 && weapon <= 47;
    }
}

} // namespace

// Settles defaults, flags and range checks before any branch runs. The order counts: the
// conversion must precede the sky test, and the range test must precede the renderer, which
// indexes a table by weapon.
void VKR_CG_MissileHitWall(int weapon, int effectType, vec3_t origin, vec3_t normal,
                           vec3_t direction, unsigned surfaceFlags, int forceEffect,
                           int materialIsType, const vkr_wallRendererContext_t* ctx)
{
    (void)direction;
    WallResult res;
    if (!forceEffect && !*ctx->forceMarks)
    {
        const refdef_t* view = *ctx->view;
        // viewaxis[0] is the view's forward axis, so the flag turns false when the normal points
        // back at the viewer or is square to the view, unless the field of view is below 30
        // degrees. With forceEffect or forceMarks the test is skipped and the flag stays true.
        res.visible = DotProduct(view->viewaxis[0], normal) > 0 || view->fov_x < 30;
    }
    // Volume and life are starting values that the explosive branch may replace.
    res.volume = ctx->soundVolume(origin, 127, 1800, 0);
    res.life = *ctx->markTime;
    if (*ctx->portal)
        ctx->print("ZENRA PORTAL: CG_MissileHitWall\n");
    // Kept from before the conversion because the knife compares the raw number with 16.
    const int materialNumber = (int)surfaceFlags;
    unsigned flags = surfaceFlags;
    // For the knife and for exit holes the argument is a material type, not a set of flags, and
    // has to be converted before the bit tests below mean anything.
    if (weapon == 1 || materialIsType)
        flags = (unsigned)ctx->surfaceType((int)surfaceFlags);
    if (flags & kSkyFlag)
        return;
    // Guards the weaponMaterialMode lookup against numbers outside the table.
    if (weapon < 1 || weapon >= VKR_WALL_WEAPON_SLOTS)
        return;

    WallRenderer renderer(ctx, weapon, origin, normal, flags, materialIsType);
    // The first match wins, and a weapon that fits no branch leaves without sound or mark.
    if (weapon == 1)
        renderer.knife(materialNumber, res);
    else if (WallIsBullet(weapon))
        renderer.bullet(effectType, res);
    else if (WallGroupOf(weapon) != GROUP_NONE)
        renderer.explosive(res);
    else
        return;
    if (res.finish)
        renderer.finish(res);
}

// --- the builder

namespace
{

int WallSurfaceType(int material)
{
    return BG_SurfaceType2Flag(material);
}

// The arguments change places: CG_SoundVolume wants linear straight after the origin.
int WallSoundVolume(const vec3_t origin, float amount, float range, int linear)
{
    return CG_SoundVolume(origin, linear, amount, range);
}

// Passed through a fixed format so that a percent sign in the text is not read as a conversion.
void WallPrint(const char* text)
{
    CG_Printf("%s", text);
}

void WallBulletSparks(vec3_t origin, vec3_t dir, int speed, int duration, int count,
                      float randScale)
{
    CG_VKRAddLocalBulletSparks(origin, dir, speed, duration, count, randScale);
}

// Reorders the arguments: the shader comes last in the context's signature but follows the count
// in CG_AddDirtBulletParticles.
void WallDirt(vec3_t origin, vec3_t dir, int speed, int duration, int count, float randScale,
              float width, float height, float alpha, int shader)
{
    CG_AddDirtBulletParticles(origin, dir, speed, duration, count, shader, randScale, width, height,
                              alpha);
}

// Builds the small media struct anew on each call, so the puffs use the handles registered at that
// moment.
void WallParticle(vec3_t origin, vec3_t dir, int count, int type, float alpha)
{
    const vkr_impactParticleMedia_t media = {cg_fxMedia.bloodTrailShader,
                                             cg_impactMedia.vkrImpactSmokePuff3,
                                             cg_impactMedia.vkrImpactSmokePuff4};
    VKR_CG_ParticleTest(origin, dir, count, type, alpha, &media);
}

void WallExplode(vec3_t origin, vec3_t dir, int mass, int type, int sound, int forceLowGrav,
                 int shader)
{
    CG_Explodef(origin, dir, mass, type, sound, forceLowGrav, shader);
}

void WallDebrisParticles(vec3_t origin, vec3_t dir, int speed, int duration, int count,
                         float randScale)
{
    CG_ZenraAddBulletParticles(origin, dir, speed, duration, count, randScale);
}

void WallFlash(const vec3_t origin, int concussionOnly)
{
    VKR_CG_FlashBang(origin, concussionOnly);
}

int WallPointContents(const vec3_t point, int passEntity)
{
    return CG_PointContents(point, passEntity);
}

void WallExplosion(const char* animation, const vec3_t origin, const vec3_t velocity, int duration,
                   int sizeStart, int sizeEnd, int dlight)
{
    CG_ParticleExplosion(animation, origin, velocity, duration, sizeStart, sizeEnd, dlight);
}

void WallDebris(vec3_t origin, vec3_t dir, int speed, int duration, int count)
{
    CG_AddDebris(origin, dir, speed, duration, count);
}

void WallRipple(int shader, vec3_t point, vec3_t dir, int size, int lifetime)
{
    CG_WaterRipple(shader, point, dir, size, lifetime);
}

void WallMark(qhandle_t shader, const vec3_t origin, const vec3_t dir, float orientation, float red,
              float green, float blue, float alpha, int alphaFade, float radius, int temporary,
              int duration)
{
    CG_ZenraImpactMark(shader, origin, dir, orientation, red, green, blue, alpha, alphaFade, radius,
                       temporary, duration);
}

void WallImpactSound(vec3_t origin, int entity, int channel, int sound, int volume)
{
    trap_S_StartSoundVControl(origin, entity, channel, sound, volume);
}

void WallFarSound(vec3_t origin, int entity, int channel, int sound, int flags, int volume)
{
    trap_S_StartSoundExVControl(origin, entity, channel, sound, flags, volume);
}

void WallProjectDecal(int shader, int count, vec3_t* points, vec4_t projection, vec4_t colour,
                      int life, int fade)
{
    trap_R_ProjectDecal(shader, count, points, projection, colour, life, fade);
}

// Stores addresses, not values, so handles registered after the binding are seen as well. This
// works because cg_impactMedia is a global and outlives the context.
void WallBindMedia(vkr_wallMedia_t* m)
{
    const cgImpactMedia_t& im = cg_impactMedia;
    m->explosionFlash = &im.vkrImpactFlare;
    m->waterRipple = &im.wakeMarkShaderAnim;
    m->bulletDefault = &im.bulletMarkShader;
    m->bulletMetal = &im.bulletMarkShaderMetal;
    m->bulletWood = &im.bulletMarkShaderWood;
    m->bulletGlass = &im.bulletMarkShaderGlass;
    m->burn = &im.burnMarkShader;
    m->bulletStone = &im.vkrBulletStoneMark;
    m->knife = &im.vkrKnifeMark;
    m->exitStone = &im.vkrBulletStoneExit;
    m->exitMetal = &im.vkrBulletMetalExit;
    m->exitWood = &im.vkrBulletWoodExit;
    m->dirt = &im.dirtParticle1Shader;
    // The field names on the right do not match their content, so go by the shaders loaded at
    // registration: vkrImpactSnow holds the water splash, vkrImpactSand the snow, vkrImpactGravel
    // the grass and vkrImpactSoil the mud.
    m->water = &im.vkrImpactSnow;
    m->snow = &im.vkrImpactSand;
    m->grass = &im.vkrImpactGravel;
    m->mud = &im.vkrImpactSoil;
    m->explosion = &im.sfx_rockexp;
    m->explosionFar = &im.sfx_rockexpDist;
    m->explosionWater = &im.sfx_rockexpWater;
    // Index 0 is the grenade sound, 1 the flashbang and 2 the flare, following the name table at
    // registration.
    m->grenade = &im.vkrGrenadeBoost[0];
    m->grenadeFar = &im.sfx_grenexpDist;
    m->explosive4 = &im.vkrGrenadeBoost[1];
    m->explosive30 = &im.vkrGrenadeBoost[2];
    for (int i = 0; i < 5; i++)
    {
        m->fabricHit[i] = &im.vkrBulletFence[i];
        m->metal2Hit[i] = &im.vkrBulletTin[i];
        m->strawHit[i] = &im.vkrBulletFoliage[i];
        m->metalHit[i] = &im.sfx_bullet_metalhit[i];
        m->woodHit[i] = &im.sfx_bullet_woodhit[i];
        m->glassHit[i] = &im.sfx_bullet_glasshit[i];
        m->stoneHit[i] = &im.sfx_bullet_stonehit[i];
    }
    // Artillery uses the pair of sounds loaded from the dynamite files.
    m->artillery = &im.sfx_dynamiteexp;
    m->artilleryFar = &im.sfx_dynamiteexpDist;
    for (int i = 0; i < 4; i++)
        m->knifeFlesh[i] = &im.sfx_knifehit[i];
    // The fifth entry is the wall sound, which is why knife draws its flesh sound from four.
    m->knifeWall = &im.sfx_knifehit[4];
}

} // namespace

// Rebuilds the context on the stack for each impact. It holds mostly addresses, so the renderer
// reads current values through it, and it must not be kept after the call.
void CG_VKRMissileHitWall(int weapon, int effect, vec3_t origin, vec3_t normal, vec3_t direction,
                          unsigned flags, int forceEffect, int materialIsType)
{
    vkr_wallRendererContext_t ctx;
    // Clears the table first, so that an entry not assigned below reads as null or 0 instead of
    // stack leftovers.
    std::memset(&ctx, 0, sizeof(ctx));
    ctx.view = &cg.refdef_current;
    ctx.time = &cg.time;
    ctx.markTime = &cg_markTime.integer;
    ctx.portal = &cg.vkrPortalScopeRendering;
    // While the skybox flag is set, marks skip both the view test and the downward burn
    // projection.
    ctx.forceMarks = &cg.skyboxEnabled;
    // Bounded by both sizes, so neither weaponDef nor the slot table is overrun if the two differ;
    // slots past the weapon table stay null.
    for (int i = 0; i < VKR_WEAPON_CAPACITY && i < VKR_WALL_WEAPON_SLOTS; i++)
        ctx.weaponMaterialMode[i] = &weaponDef[i].pelletCount;
    WallBindMedia(&ctx.media);
    // Some functions are bound directly, others through the adapters above, which fit the argument
    // order or types to the context's signatures.
    ctx.surfaceType = WallSurfaceType;
    ctx.soundVolume = WallSoundVolume;
    ctx.print = WallPrint;
    ctx.bulletParticles = WallBulletSparks;
    ctx.dirtParticles = WallDirt;
    ctx.particle = WallParticle;
    ctx.flatSparks = CG_FlatSparks;
    ctx.sparks = CG_GlowSparks;
    ctx.explode = WallExplode;
    ctx.debrisParticles = WallDebrisParticles;
    ctx.concussion = WallFlash;
    ctx.smokePuff = CG_SmokePuff;
    ctx.pointContents = WallPointContents;
    ctx.cmPointContents = trap_CM_PointContents;
    ctx.boxTrace = trap_CM_BoxTrace;
    ctx.particleExplosion = WallExplosion;
    ctx.debris = WallDebris;
    ctx.ripple = WallRipple;
    ctx.zenraMark = WallMark;
    ctx.impactMark = CG_ImpactMark;
    ctx.registerShader = trap_R_RegisterShader;
    ctx.sound = WallImpactSound;
    ctx.soundEx = WallFarSound;
    ctx.projectDecal = WallProjectDecal;
    VKR_CG_MissileHitWall(weapon, effect, origin, normal, direction, flags, forceEffect,
                          materialIsType, &ctx);
}

// The normal stands in for the direction, which the renderer ignores. The two zeros mean no forced
// effect and that flags are real surface flags, not a material type.
void VKR_CG_GrenadeImpact(int weapon, int effect, vec3_t origin, vec3_t normal, unsigned flags)
{
    CG_VKRMissileHitWall(weapon, effect, origin, normal, normal, flags, 0, 0);
}

// --- media

void VKR_CG_RegisterImpactMedia(void)
{
    cgImpactMedia_t& m = cg_impactMedia;
    // Has to run before the first impact is drawn: until then the handles are 0, and impacts leave
    // neither sound nor mark.
    m.vkrImpactFlare = trap_R_RegisterShader("flareShader");
    m.wakeMarkShaderAnim = trap_R_RegisterShaderNoMip("wakeAnim");
    m.bulletMarkShader = trap_R_RegisterShaderNoMip("gfx/damage/bullet_mrk");
    m.bulletMarkShaderMetal = trap_R_RegisterShader("gfx/damage/metal_mrk");
    m.bulletMarkShaderWood = trap_R_RegisterShader("gfx/damage/wood_mrk");
    m.bulletMarkShaderGlass = trap_R_RegisterShader("gfx/damage/glass_mrk");
    m.burnMarkShader = trap_R_RegisterShader("gfx/damage/burn_med_mrk");
    m.vkrBulletStoneMark = trap_R_RegisterShader("gfx/damage/stone_mrk");
    m.vkrKnifeMark = trap_R_RegisterShader("gfx/damage/knife_mrk");
    m.vkrBulletStoneExit = trap_R_RegisterShader("gfx/damage/stone_exit_mrk");
    m.vkrBulletMetalExit = trap_R_RegisterShader("gfx/damage/metal_exit_mrk");
    m.vkrBulletWoodExit = trap_R_RegisterShader("gfx/damage/wood_exit_mrk");
    m.dirtParticle1Shader = trap_R_RegisterShader("dirt_splash");
    m.vkrImpactSnow = trap_R_RegisterShader("impact/water_splash");
    m.vkrImpactSand = trap_R_RegisterShader("impact/snow_splash");
    m.vkrImpactGravel = trap_R_RegisterShader("impact/grass_splash");
    m.vkrImpactSoil = trap_R_RegisterShader("impact/mud_splash");
    m.vkrImpactSmokePuff3 = trap_R_RegisterShader("impact/smokepuff3");
    m.vkrImpactSmokePuff4 = trap_R_RegisterShader("impact/smokepuff4");
    m.sfx_rockexp = trap_S_RegisterSound("sound/weapons/rocket/rocket_expl.wav", kfalse);
    m.sfx_rockexpDist = trap_S_RegisterSound("sound/weapons/rocket/rocket_expl_far.wav", kfalse);
    m.sfx_rockexpWater = trap_S_RegisterSound("sound/weapons/grenade/gren_expl_water.wav", kfalse);
    m.sfx_grenexpDist = trap_S_RegisterSound("sound/weapons/grenade/gren_expl_far.wav", kfalse);
    m.sfx_dynamiteexp = trap_S_RegisterSound("sound/weapons/dynamite/dynamite_expl.wav", kfalse);
    m.sfx_dynamiteexpDist =
        trap_S_RegisterSound("sound/weapons/dynamite/dynamite_expl_far.wav", kfalse);
    // The order is fixed by WallBindMedia, which reads these slots by index.
    static const char* const boosts[3] = {"grenade", "flashbang", "flare"};
    for (int i = 0; i < 3; i++)
        m.vkrGrenadeBoost[i] =
            trap_S_RegisterSound(va("sound/weapons/grenade/%s_expl.wav", boosts[i]), kfalse);
    for (int i = 0; i < 5; i++)
    {
        // File names count from 1 while the arrays count from 0, so slot 0 holds fence1 and slot 4
        // holds fence5. The renderer draws indexes up to 4, so all five slots are needed.
        const int n = i + 1;
        m.vkrBulletFence[i] = trap_S_RegisterSound(va("sound/impact/fence%i.wav", n), kfalse);
        m.vkrBulletTin[i] = trap_S_RegisterSound(va("sound/impact/tin%i.wav", n), kfalse);
        m.vkrBulletFoliage[i] = trap_S_RegisterSound(va("sound/impact/foliage%i.wav", n), kfalse);
        m.sfx_bullet_metalhit[i] = trap_S_RegisterSound(va("sound/impact/metal%i.wav", n), kfalse);
        m.sfx_bullet_woodhit[i] = trap_S_RegisterSound(va("sound/impact/wood%i.wav", n), kfalse);
        m.sfx_bullet_glasshit[i] = trap_S_RegisterSound(va("sound/impact/glass%i.wav", n), kfalse);
        m.sfx_bullet_stonehit[i] = trap_S_RegisterSound(va("sound/impact/stone%i.wav", n), kfalse);
        m.sfx_bullet_waterhit[i] = trap_S_RegisterSound(va("sound/impact/water%i.wav", n), kfalse);
        m.sfx_bullet_fleshhit[i] = trap_S_RegisterSound(va("sound/impact/flesh%i.wav", n), kfalse);
    }
    // Four flesh sounds fill slots 0 to 3, and the wall sound goes into slot 4 after the loop.
    for (int i = 0; i < 4; i++)
        m.sfx_knifehit[i] =
            trap_S_RegisterSound(va("sound/weapons/knife/knife_hit%i.wav", i + 1), kfalse);
    m.sfx_knifehit[4] = trap_S_RegisterSound("sound/weapons/knife/knife_wall.wav", kfalse);
    m.spotLightShader = trap_R_RegisterShader("spotLight");
    m.spotLightBeamShader = trap_R_RegisterShader("lightBeam");
}
