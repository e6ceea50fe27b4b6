// Full-screen effects under and over the HUD (corona glare, scope black-in, fade and
// blackout, burning and hurt tints, the aspect matte) and the body sounds (heartbeat after
// heavy hits, breathing while aiming through a scope). Everything is drawn on the wide
// canvas, overshooting it so that no edge shows.
#include <cmath>
#include <cstdlib>

#include "bg_weapondefs.h"
#include "cg_draw2d.h"
#include "cg_effects.h"

namespace
{
// Paints screen-wide rectangles and starts body sounds, working out their strength from the
// current time and timers held in cg and cgs. The drawing calls at the end open the wide canvas
// and then run the private drawers from back to front. The screen fade is different in that it
// steps a stored alpha towards the target set by CG_Fade. Blackout comes from the snapshot's lock
// bits by way of a cvar, while fire and zoom hold their own start times at the present until the
// effect may begin.
const int kChanLocal = 1;
const int kEfNoBlackIn = 0x20 | 0x8000 | 0x400000;
const int kBlendLimboFlag = 0x4000;
const int kBlendFollowFlag = 0x1000;
const int kStatAimingFlags = 8;
const int kAimingBit = 0x4;
const int kStatAimTime = 14;
const int kFadeMaxStepMs = 500;

void coverFill(const float* colour)
{
    // Reaches five units past the 852 by 640 canvas on each side: x runs from -5 to 857 and y from
    // -85 to 565.
    CG_FillRect(-5, -85, 862, 650, colour);
}

float clamp01(float v)
{
    // The negated comparison sends NaN to 0 instead of letting it through.
    return !(v >= 0) ? 0 : (v > 1 ? 1 : v);
}

void drawCoronaGlare(void)
{
    if (!cg.snap || cg.renderingThirdPerson || cg.vkrCoronaBlendAlpha == 0)
        return;
    vec4_t colour = {cg.vkrCoronaBlendColor[0], cg.vkrCoronaBlendColor[1],
                     cg.vkrCoronaBlendColor[2], clamp01(cg.vkrCoronaBlendAlpha)};
    coverFill(colour);
}

void drawZoomBlackIn(void)
{
    if (!cg.snap)
        return;
    if (cg.snap->ps.eFlags & kEfNoBlackIn)
    {
        // Holding the timer at the present while one of these flags is set gives the black-in its
        // full length once they clear.
        cg.zoomTime = cg.time;
        return;
    }
    if (cg.weaponSelect < 0 || cg.weaponSelect > 63 || weaponDef[cg.weaponSelect].scoped == 0 ||
        cg.renderingThirdPerson)
        return;
    int t = CG_TimeSince(cg.time, cg.zoomTime);
    if (t > 399)
        return;
    // Black falls in a straight line over 400 ms: alpha is 0.75 at t = 100 and 0.0025 at t = 399.
    vec4_t black = {0, 0, 0, 1.0f - 0.0025f * (float)t};
    coverFill(black);
}

// Moves the drawn alpha at a rate of one full unit per fadeDuration, so a change of 0.5 needs half
// that time. Once the end time has passed, the target is taken outright.
void stepFade(void)
{
    static int lastStep;
    if ((long long)cgs.fadeStartTime + cgs.fadeDuration < cg.time)
    {
        cgs.fadeAlphaCurrent = cgs.fadeAlpha;
        return;
    }
    if (cgs.fadeAlphaCurrent == cgs.fadeAlpha)
        return;
    int now = trap_Milliseconds();
    int elapsed = now - lastStep;
    lastStep = now;
    // lastStep is refreshed only during a fade, so the first gap after an idle spell can be huge.
    // Gaps of 500 ms or more are dropped to keep the fade from jumping. In a 1000 ms fade, a 20 ms
    // gap moves alpha by 0.02.
    if (elapsed < 1 || elapsed >= kFadeMaxStepMs || cgs.fadeDuration <= 0)
        return;
    float step = (float)elapsed / (float)cgs.fadeDuration;
    if (cgs.fadeAlphaCurrent < cgs.fadeAlpha)
    {
        cgs.fadeAlphaCurrent += step;
        if (cgs.fadeAlphaCurrent > cgs.fadeAlpha)
            cgs.fadeAlphaCurrent = cgs.fadeAlpha;
    }
    else
    {
        cgs.fadeAlphaCurrent -= step;
        if (cgs.fadeAlphaCurrent < cgs.fadeAlpha)
            cgs.fadeAlphaCurrent = cgs.fadeAlpha;
    }
}

// keeps the menu module's blackout cvar in step with the snapshot's team locks
void syncBlackoutCvar(int locks)
{
    trap_Cvar_Update(&int_ui_blackout);
    if (int_ui_blackout.integer && (locks == 0 || cg.mvTotalClients >= 1))
        trap_Cvar_Set("ui_blackout", "0");
    else if (!int_ui_blackout.integer && cg.mvTotalClients < 1 && locks >= 1)
        trap_Cvar_Set("ui_blackout", va("%d", locks));
    // Read again after a possible set, so that the local copy agrees with the cvar when the next
    // frame tests it.
    trap_Cvar_Update(&int_ui_blackout);
}

void drawFadeAndBlackout(void)
{
    // Taken before the sync below, so a change of locks reaches this flag on the following call.
    bool blackout = !CG_IsSinglePlayer() && int_ui_blackout.integer > 0;
    stepFade();
    int locks = cg.snap ? cg.snap->ps.powerups[PW_BLACKOUT] : 0;
    syncBlackoutCvar(locks);
    if (!(cgs.fadeAlphaCurrent > 0) && !blackout)
        return;
    vec4_t black = {0, 0, 0, blackout ? 1.0f : cgs.fadeAlphaCurrent};
    CG_FillRect(0, -80, 852, 640, black);
    if (!blackout)
        return;
    static const float yellow[4] = {1, 1, 0, 1};
    int y = 90;
    if (locks & 1)
    {
        CG_DrawStringExt(8, y, va("The %s team is speclocked!", "TERRORISTS"), yellow, ktrue,
                         kfalse, 10, 10, 0);
        y = 102;
    }
    if (locks & 2)
        CG_DrawStringExt(8, y, va("The %s team is speclocked!", "SPECOPS"), yellow, ktrue, kfalse,
                         10, 10, 0);
}

bool inLimboOrSpectating(void)
{
    if (!cgInput.showGameView)
        return false;
    bool limbo = cg.snap && (cg.snap->ps.pm_flags & kBlendLimboFlag);
    return limbo || cgs.clientinfo[cg.clientNum].team == TEAM_SPECTATOR;
}

void drawFire(void)
{
    if (cg.renderingThirdPerson || !cg.snap)
        return;
    int onFireStart = cg.snap->ps.onFireStart;
    if (onFireStart == 0)
    {
        cg.v_noFireTime = cg.time;
        return;
    }
    // Full strength until onFireStart, then down to nothing over the next second: 400 ms past it
    // gives 0.6.
    float a = (float)((long long)onFireStart - cg.time + 1000) * 0.001f; // any server time
    if (a <= 0)
    {
        cg.v_noFireTime = cg.time;
        return;
    }
    if (a > 1)
        a = 1;
    // v_noFireTime is the last moment without fire, so this ramps the flames in over their first
    // second and replaces the value above while it runs.
    float fadeIn = (float)CG_TimeSince(cg.time, cg.v_noFireTime) * 0.001f;
    if (fadeIn >= 0 && fadeIn < 1)
        a = fadeIn;
    // Climbs from 0.5 to about 0.92 over ten seconds, drops back, and acts as a ceiling on the
    // strength.
    float flicker = 0.5f + 0.5f * std::sin((float)((cg.time / 10) % 1000) * 0.001f);
    if (flicker < a)
        a = flicker;
    vec4_t colour = {a, a, a, a};
    trap_R_SetColor(colour);
    CG_DrawPic(-5, -5, 862, 490, cgHudMedia.viewFlashFire[(cg.time / 50) % 16]);
    trap_R_SetColor(NULL);
    static const vec3_t still = {0, 0, 0};
    trap_S_AddLoopingSound(cg.snap->ps.origin, still, cg_fxMedia.flameSound, (int)(a * 255), 0);
    trap_S_AddLoopingSound(cg.snap->ps.origin, still, cg_fxLibMedia.flameCrackSound, (int)(a * 255),
                           0);
}

void drawDamageTint(void)
{
    if (!cg.snap || cg.v_dmg_time <= cg.time)
        return;
    // v_dmg_time is the end of the tint, so strength shrinks with the time left, whatever the sign
    // of the pitch. With 250 ms left and a pitch of 4, r is 2 and alpha 0.28 at a cg_bloodFlash of
    // 1. The cap of 5 limits alpha to 0.7.
    float r = std::fabs((float)CG_TimeSince(cg.v_dmg_time, cg.time) * cg.v_dmg_pitch * 0.002f);
    if (r > 5)
        r = 5;
    r *= 0.14f * clamp01(cg_bloodFlash.value);
    vec4_t colour = {0.2f, 0, 0, r};
    coverFill(colour);
}

bool playerCanHearBody(void)
{
    const playerState_t* ps = &cg.predictedPlayerState;
    return !(ps->pm_flags & kBlendFollowFlag) && ps->pm_type != PM_SPECTATOR &&
           ps->pm_type != PM_DEAD;
}

void beatHeart(void)
{
    int remaining = CG_TimeSince(cg.vkrHeartbeatUntil, cg.time);
    if (!playerCanHearBody() || remaining < 1 || !cg.snap || cg.snap->ps.stats[STAT_HEALTH] < 1 ||
        cg.vkrHeartbeatNext >= cg.time)
        return;
    trap_S_StartSound(NULL, cg.clientNum, kChanLocal, cgHudMedia.vkrHeartbeat);
    // Beats come every 600 ms until six seconds remain, then spread out: 800 ms apart with 3000 ms
    // left, nearly 1000 ms at the end.
    int interval = remaining > 6000 ? 600 : 600 + (6000 - remaining) / 15;
    cg.vkrHeartbeatNext = CG_TimeAfter(cg.time, interval);
}

void breatheWhileAiming(void)
{
    const playerState_t* ps = &cg.predictedPlayerState;
    if (!(ps->stats[kStatAimingFlags] & kAimingBit) || ps->weapon < 0 || ps->weapon > 63 ||
        !(weaponDef[ps->weapon].scoped > 0))
        return;
    // The two-second pause outlasts each half-second window below, so a window gives at most one
    // breath.
    if ((long long)cg.vkrAdsBreathTime + 2000 >= cg.time)
        return;
    float s = (float)ps->stats[kStatAimTime] * 0.001f;
    int base;
    if ((s > 0.5f && s < 1.0f) || (s > 5.5f && s < 6.0f))
        base = 0;
    else if ((s > 3.0f && s < 3.5f) || (s > 8.0f && s < 8.5f))
        base = 2;
    else
        return;
    cg.vkrAdsBreathTime = cg.time;
    trap_S_StartSound(NULL, cg.clientNum, kChanLocal, cgHudMedia.vkrBreath[base + (rand() & 1)]);
}
} // namespace

void CG_DrawUnderHudBlends(void)
{
    wideCanvas_t wide;
    drawCoronaGlare();
    drawZoomBlackIn();
    // Last of the three, so that black also covers the glare and the scope effect.
    drawFadeAndBlackout();
}

void CG_DrawFireAndDamageBlends(void)
{
    if (inLimboOrSpectating())
        return;
    wideCanvas_t wide;
    drawFire();
    drawDamageTint();
}

void CG_DrawAspectMatte(void)
{
    if (!cg.snap || CG_WideScreenEnabled())
        return;
    int mode = CG_HudAspectMode();
    long long w = cgs.glconfig.vidWidth, h = cgs.glconfig.vidHeight;
    if (mode == 2 && 3 * w >= 4 * h)
        return;
    // Cross-multiplied in long long, which compares the ratios exactly, without rounding or
    // overflow.
    if (9 * w == 16 * h || (mode >= 1 && 10 * w == 16 * h))
        return;
    float picture = mode == 1 ? 533.3333f : (mode == 2 ? 640.0f : 480.0f);
    // Each bar fills the space beside the picture plus 35 units of overshoot. In mode 0 that is 80
    // + 35 = 115, so the top bar spans -115 to 0 and the lower one starts at 480.
    float bar = (640 - picture) / 2 + 35;
    static const float black[4] = {0, 0, 0, 1};
    wideCanvas_t wide;
    CG_FillRect(-5, -115, 862, bar, black);
    CG_FillRect(-5, (picture + 480) / 2, 862, bar, black);
}

void CG_UpdateBodySounds(void)
{
    beatHeart();
    breatheWhileAiming();
}
