// Flashbang and concussion blasts: blind and deaf end times, the white-out and the ringing.
#include <cmath>

#include "cg_fxlib.h"
#include "cg_hud.h"
#include "cg_players.h"

// Turns a blast into two end times on the cg.time clock, then derives the white screen and the
// ringing from whatever is left of them. VKR_CG_FlashBang weighs distance, sight and facing and
// extends the end times held in vkrFlash. VKR_CG_DrawFlashBang and VKR_CG_UpdateFlashRinging read
// those times back, and the latter also stores the deafness that VKR_CG_Deafness returns. The end
// times keep running while the view may not show the effect, so only the remainder appears
// afterwards.
vkrFlashState_t vkrFlash;

static const int flashLmsGametype = 5;
static const int flashDeadFlag = 0x1000;

void VKR_CG_ResetFlash(void)
{
    // End times are absolute, so one kept across a restart of the clock would read as an effect
    // that is still running.
    vkrFlash.blindUntil = 0;
    vkrFlash.blindActive = 0;
    vkrFlash.deafUntil = 0;
    vkrFlash.deafness = 0;
}

float VKR_CG_Deafness(void)
{
    return vkrFlash.deafness;
}

static kboolean reachesTarget(const vec3_t from, const vec3_t target)
{
    static const vec3_t zero = {0, 0, 0};
    trace_t trace;
    // Zero extents make this a plain line test. It reads cg.snap, so callers must have checked
    // that first, as VKR_CG_FlashBang does.
    CG_Trace(&trace, from, zero, zero, target, cg.snap->ps.clientNum, 0x2000001);
    return trace.fraction >= 1.0f;
}

// the view origin, then the view origin moved 15 units either way along each axis
static kboolean flashSeen(const vec3_t target)
{
    if (reachesTarget(cg.refdef.vieworg, target))
        return ktrue;
    for (int axis = 0; axis < 3; axis++)
        for (int sign = -1; sign <= 1; sign += 2)
        {
            vec3_t from;
            VectorCopy(cg.refdef.vieworg, from);
            from[axis] += 15.0f * (float)sign;
            if (reachesTarget(from, target))
                return ktrue;
        }
    return kfalse;
}

// the flare sprite of a flashbang seen ahead: a puff that keeps its radius
static void spawnFlashFlare(const vec3_t origin)
{
    static const vec3_t still = {0, 0, 0};
    CG_SmokePuff(origin, still, 256, 1, 1, 1, 1, 250, cg.time, 0, LEF_PUFF_DONT_SCALE | LEF_FLARE,
                 cg_fxLibMedia.vkrImpactFlare);
}

// the extra strength of a flash looked at: larger the nearer and the more centred it is
static float facingBonus(const vec3_t target, const vec3_t delta, float distance)
{
    vec3_t dir;
    VectorNormalize2(delta, dir);
    double facing = DotProduct(cg.refdef.viewaxis[0], dir);
    double effectiveDistance = distance;
    double fov = cg.refdef.fov_x;
    if (cg.vkrAimActive && fov < 30)
    {
        // Zooming in brings the flash nearer: at a field of view of 20, a blast 900 units away
        // counts as 200.
        effectiveDistance = distance * fov / 90;
        double c = std::cos(fov * M_PI / 180);
        // Rescaled to run from 0 at the edge of the aim cone to 2 at its centre.
        facing = c >= facing ? 0 : 2 * (facing - c) / (1 - c);
    }
    spawnFlashFlare(target);
    // Written as a negated test so that a NaN distance also gives no bonus. The flare is already
    // spawned by then, so distant flashes still show.
    if (!(effectiveDistance < 1000))
        return 0;
    return (float)((1000 - effectiveDistance) * facing * 0.001);
}

static int extendedUntil(int until, double added, double cap)
{
    // Time still running is added to, and an expired time counts as zero. With 7000 ms left, 5000
    // added and a cap of 10000, the new end is 10000 ms from now.
    int remaining = CG_TimeSince(until, cg.time);
    double total = remaining > 0 ? added + remaining : added;
    if (total > cap)
        total = cap;
    return CG_TimeAfter(cg.time, (int)total);
}

void VKR_CG_FlashBang(const vec3_t origin, int concussionOnly)
{
    if (!cg.snap)
        return;
    if (cgs.gametype == flashLmsGametype && cg.snap->ps.powerups[PW_INVULNERABLE] > 0)
        return;
    vec3_t target, delta;
    VectorCopy(origin, target);
    target[2] += 2;
    VectorSubtract(target, cg.refdef.vieworg, delta);
    float distance = VectorLength(delta);
    double scale = vkrSmokeNewBBox ? 1.25 : 1.0;
    double deafCap = concussionOnly ? 8000 : 16000;
    double strength = 0, blind = 0, hearing = 0;
    if (distance < 500 * scale)
    {
        if (flashSeen(target))
        {
            // Full strength holds up to half the range, then falls linearly: at scale 1, 250 units
            // gives 1 and 400 units gives 0.4, or 2000 ms of blindness.
            strength = 2 * (500 * scale - distance) / (500 * scale);
            if (strength > 1)
                strength = 1;
            blind = strength * 5000;
        }
        // negative beyond the full-deafness range when barely seen: shortens a running deafness
        double near = (300 * scale - distance) / (300 * scale) + strength;
        // Hearing needs no line of sight: a hidden flashbang 150 units away at scale 1 gives 0.5,
        // or 8000 ms.
        hearing = deafCap * (near < 1 ? near : 1);
    }
    // Only the sign of the product matters, so delta need not be normalised. This bonus lies
    // outside the range test above and can blind from farther away.
    if (!concussionOnly && DotProduct(cg.refdef.viewaxis[0], delta) > 0 &&
        reachesTarget(cg.refdef.vieworg, target))
    {
        double term = facingBonus(target, delta, distance);
        strength += term;
        blind += term * 5000;
    }
    vkrFlash.deafUntil = extendedUntil(vkrFlash.deafUntil, hearing, deafCap);
    if (concussionOnly)
        return;
    vkrFlash.blindUntil = extendedUntil(vkrFlash.blindUntil, blind, 10000);
    if (strength > 0)
    {
        vkrFlash.blindActive = (int)(strength + vkrFlash.blindActive);
        if (vkrFlash.blindActive >= 2)
            vkrFlash.blindActive = 1;
    }
    else if (vkrFlash.blindActive >= 2)
        vkrFlash.blindActive = 1;
}

// a living, playing first-person view
static kboolean flashShown(void)
{
    const playerState_t& ps = cg.predictedPlayerState;
    return cg.snap && !cg.renderingThirdPerson && cgs.gamestate == GS_PLAYING &&
           ps.pm_type != PM_SPECTATOR && !(ps.pm_flags & flashDeadFlag) &&
           ps.stats[STAT_HEALTH] >= 1;
}

void VKR_CG_DrawFlashBang(void)
{
    if (!flashShown())
        return;
    int remaining = CG_TimeSince(vkrFlash.blindUntil, cg.time);
    if (remaining < 1)
        return;
    // Solid white until 3000 ms remain, then a linear fade: 1500 ms gives an alpha of 0.5.
    float color[4] = {1, 1, 1, (float)(remaining < 3000 ? remaining : 3000) / 3000.0f};
    CG_FillRect(-5, -85, 862, 650, color);
}

void VKR_CG_UpdateFlashRinging(void)
{
    // Cleared first, so each early return below leaves hearing normal.
    vkrFlash.deafness = 0;
    if (!flashShown())
        return;
    int remaining = CG_TimeSince(vkrFlash.deafUntil, cg.time);
    if (remaining < 1)
        return;
    int volume = 255;
    if (remaining > 6000)
        vkrFlash.deafness = 1;
    else
    {
        float x = (float)remaining / 6000.0f;
        // The fourth root keeps deafness high while the ringing drops quickly: with 1500 ms left,
        // deafness is about 0.71 but the volume only 15.
        vkrFlash.deafness = std::sqrt(std::sqrt(x));
        volume = (int)(x * x * 255);
    }
    static const vec3_t still = {0, 0, 0};
    trap_S_AddLoopingSound(cg.refdef.vieworg, still, cg_fxLibMedia.vkrDeafBeep, volume, 0);
}
