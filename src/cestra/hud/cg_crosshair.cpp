// The crosshair step: which reticle the view gets, and every reticle. Aiming goes through the
// weapon (scope reticles, the binocular scale, the mortar's panel of yaw and pitch scales);
// the classic crosshair is for development only. Mortar angles are worked out in extended
// precision and rounded to float for drawing.
#include <cmath>
#include <cstdio>

#include "bg_weapondefs.h"
#include "cg_draw2d.h"
#include "cg_hud_status.h"
#include "cg_lightgrid.h"
#include "cg_weapons.h"

namespace
{
// If one of these bits is set in the snapshot's eFlags, weapons 57 to 59 get the late reticles
// instead of a scope.
const int kEfMountedScopeBits = 0x20 | 0x8000 | 0x400000;
// Tested on the predicted eFlags; it suppresses the mortar panel as well as the developer
// crosshair.
const int kEfNoReticle = 0x100000;
const int kReticlePmfFollow = 0x1000;
const int kMortar = 60;
const int kRunSpeedSquared = 16129; // 127 units/s
// In milliseconds. The fade in drawArtilleryRequests starts at 25000 and is down to an alpha of
// 0.0002 at this age, so a target vanishes without a visible jump.
const int kArtilleryShownMs = 29999;

const vec4_t kReticleBlack = {0, 0, 0, 1};
const vec4_t kDotRed = {0.5f, 0, 0, 0.7f};
const vec4_t kPanelShade = {0, 0, 0, 0.25f};
const vec4_t kScaleWhite = {1, 1, 1, 0.5f};
const vec4_t kLimitYellow = {0.77f, 0.73f, 0.1f, 1};

struct ReticleMedia
{
    qhandle_t binocSimple;
    qhandle_t reticleSimple;
    qhandle_t m76Reticle;
    qhandle_t portalScope;
    qhandle_t crosshair[10];
    qhandle_t mortarTarget;
    qhandle_t mortarTargetArrow;
};
// Static storage, so every handle is zero until CG_RegisterCrosshairGraphics has run;
// picIfRegistered and the explicit handle tests skip such pictures.
ReticleMedia reticleMedia;

// restores the coordinate flag the caller had
struct canvasScope_t
{
    int saved;
    // The old flag is saved before the body overwrites it. Scopes may nest: drawFixedScope
    // switches to 0 inside drawWeaponScope's 1, and the destructors unwind in reverse order.
    explicit canvasScope_t(int flag) : saved(vkr_uiCoordinates) { vkr_uiCoordinates = flag; }
    ~canvasScope_t() { vkr_uiCoordinates = saved; }
};

void blackFill(float x, float y, float w, float h)
{
    CG_FillRect(x, y, w, h, kReticleBlack);
}

void dotFill(float x, float y, float size)
{
    CG_FillRect(x, y, size, size, kDotRed);
}

void picIfRegistered(float x, float y, float w, float h, qhandle_t shader)
{
    if (shader)
        CG_DrawPic(x, y, w, h, shader);
}

// Picks the state whose weapon and aim the view shows: the snapshot's while following a player or
// playing a demo, the predicted one otherwise. It reads cg.snap without a test, so callers rely on
// the check at the top of CG_DrawCrosshair.
const playerState_t* viewedState(void)
{
    if ((cg.snap->ps.pm_flags & kReticlePmfFollow) || cg.demoPlayback)
        return &cg.snap->ps;
    return &cg.predictedPlayerState;
}

// ---- binoculars

void drawBinocularReticle(void)
{
    // The reticle is laid out around x 320. Without wide screen the current flag is passed back
    // in, so the scope changes nothing.
    canvasScope_t canvas(CG_WideScreenEnabled() ? 0 : vkr_uiCoordinates);
    CG_HudViewportMaskMargins(0);
    picIfRegistered(0, 0, 640, 480, reticleMedia.binocSimple);
    blackFill(146, 239, 348, 1);
    // Each row is x, y, width and height. The heights 13, 29 and 55 are all centred on y 240.5, so
    // every tick straddles the horizontal line.
    static const float ticks[7][4] = {{188, 234, 1, 13}, {234, 226, 1, 29}, {274, 234, 1, 13},
                                      {320, 213, 1, 55}, {360, 234, 1, 13}, {406, 226, 1, 29},
                                      {452, 234, 1, 13}};
    for (const auto& t : ticks)
        blackFill(t[0], t[1], t[2], t[3]);
}

// ---- weapon scopes

void crossLines(float x, float y, float length)
{
    // x and y are the centre, so each line starts half its length before it.
    blackFill(x - length / 2, y, length, 1);
    blackFill(x, y - length / 2, 1, length);
}

void scopeLightColour(vec4_t colour)
{
    VKR_CG_LightForParticleSimple(VKR_CG_MapLightGrid(), cg.refdef.vieworg, colour);
    for (int i = 0; i < 3; i++)
    {
        // Brightens the sampled light by the boost and caps each channel at 1. With a boost of
        // 0.5, 0.4 becomes 0.6 while 0.8 would be 1.2 and is cut to 1.
        float c = colour[i] * (1 + cg.vkrScopeLightBoost);
        colour[i] = c > 1 ? 1 : c;
    }
    // The caller's array starts uninitialised, so alpha has to be set here for the picture to be
    // opaque.
    colour[3] = 1;
}

// where the aim point lands on the wide canvas
void portalScopeCentre(const playerState_t* ps, float* x, float* y)
{
    const vec3_t& view = cg.predictedPlayerState.viewangles;
    // holdable[5] and holdable[6] carry pitch and yaw offsets in hundredths of a degree, biased by
    // 2000: 2000 means no offset and 2150 means 1.5 degrees.
    vec3_t aim = {view[PITCH] + (ps->holdable[5] - 2000) * 0.01f,
                  view[YAW] + (ps->holdable[6] - 2000) * 0.01f, view[ROLL]};
    vec3_t fwd, right, up;
    // The forward vector comes from the offset aim, the right and up vectors from the plain view.
    // Their dot products are the sines of the sideways and upward deviation, which become screen
    // offsets in proportion to the angle. With a level view, a 90 degree field and 1.5 degrees of
    // yaw, x moves 852 * 1.5 / 90 = 14.2 units left of 426.
    AngleVectors(aim, fwd, NULL, NULL);
    AngleVectors(view, NULL, right, up);
    double fov = cg.refdef.fov_x * M_PI / 180.0;
    // Written as a negated test so that NaN is caught along with zero and negative values; the
    // division below then uses 90 degrees.
    if (!(fov > 0))
        fov = M_PI / 2;
    // Rounding can push a dot product of unit vectors just past 1, where asin would return NaN and
    // the scope would lose its position.
    auto clampedAsin = [](double v) { return std::asin(v < -1 ? -1 : (v > 1 ? 1 : v)); };
    *x = (float)(426 + 852 * clampedAsin(DotProduct(fwd, right)) / fov);
    *y = (float)(240 - 852 * clampedAsin(DotProduct(fwd, up)) / fov);
}

// Draws the reticle for the type around the moving aim point, then lays the scope picture over it.
// The weapon index must already be in range, which drawWeaponScope checks.
void drawPortalScope(int weapon, int type)
{
    float x, y;
    portalScopeCentre(viewedState(), &x, &y);
    float width = (float)vkr_cg_weapons[weapon].portalScopeWidth;
    if (type == 1)
    {
        // A width below 1 counts as unset. The fallbacks of all three branches match a width of
        // 250: 1.2 * 250 = 300 here, 1.2 * 0.88 * 250 = 264 for type 2, and 250 itself for the
        // plain cross.
        float length = width < 1 ? 300 : 1.2f * width;
        crossLines(x, y, length);
        // Thickens the outer quarter of each arm and leaves the middle half thin. With length 300
        // and x 426 the horizontal bars cover 276 to 351 and 501 to 576.
        blackFill(x - length / 2, y - 1, length / 4, 3);
        blackFill(x + length / 4, y - 1, length / 4, 3);
        blackFill(x - 1, y - length / 2, 3, length / 4);
        blackFill(x - 1, y + length / 4, 3, length / 4);
        dotFill(x, y, 1);
    }
    else if (type == 2)
    {
        if (reticleMedia.m76Reticle)
        {
            float inner = 0.88f * width;
            float length = inner <= 0 ? 264 : 1.2f * inner;
            // The picture is twice as wide as it is high, and the aim point lies close to its top
            // edge: at length 264 it is 132 high and starts about 8.4 units above y.
            CG_DrawPic(x - length / 2, y - 0.0318182f * length, length, length / 2,
                       reticleMedia.m76Reticle);
        }
        dotFill(x - 1, y - 1, 2);
    }
    else
    {
        crossLines(x, y, width < 1 ? 250 : width);
        dotFill(x, y, 1);
    }
    if (reticleMedia.portalScope)
    {
        vec4_t light;
        scopeLightColour(light);
        trap_R_SetColor(light);
        // Centred sideways but not vertically: the picture spans y - 234 to y + 342, so its middle
        // lies 54 units below the aim point.
        CG_DrawPic(x - 288, y - 234, 576, 576, reticleMedia.portalScope);
        // The light tint would otherwise stay set for whatever is drawn next.
        trap_R_SetColor(NULL);
    }
}

// Laid out on the 852 unit canvas that drawWeaponScope has selected, with its centre at 426. The
// two black bars leave a 480 unit square from 186 to 666 for the scope picture.
void drawFixedM76Scope(void)
{
    CG_HudViewportMaskMargins(1);
    picIfRegistered(206, 225, 440, 220, reticleMedia.m76Reticle);
    dotFill(425, 239, 2);
    blackFill(0, 0, 186, 480);
    blackFill(666, 0, 186, 480);
    picIfRegistered(186, 0, 480, 480, reticleMedia.reticleSimple);
}

void drawFixedScope(int type)
{
    // These coordinates are for the 640 unit canvas centred on 320, so the caller's flag of 1 is
    // replaced for the length of this function.
    canvasScope_t canvas(0);
    CG_HudViewportMaskMargins(0);
    if (type == 1)
    {
        // Type 1 has bars 3 units thick reaching 120 units inwards from each edge of the 480 unit
        // square, joined by thin lines across the middle 240 units.
        blackFill(80, 239, 120, 3);
        blackFill(440, 239, 120, 3);
        blackFill(319, 0, 3, 120);
        blackFill(319, 360, 3, 120);
        blackFill(200, 240, 240, 1);
        blackFill(320, 120, 1, 240);
        // Dots 24 units apart on each thin arm, with a wider gap around the centre to keep the aim
        // point clear.
        for (float x : {224, 248, 272, 296, 340, 364, 388, 412})
            blackFill(x, 239, 3, 3);
        for (float y : {144, 168, 192, 216, 263, 287, 311, 335})
            blackFill(319, y, 3, 3);
    }
    else
    {
        blackFill(80, 240, 480, 1);
        blackFill(320, 0, 1, 480);
    }
    dotFill(320, 240, 1);
    blackFill(0, 0, 80, 480);
    blackFill(560, 0, 80, 480);
    picIfRegistered(80, 0, 480, 480, reticleMedia.reticleSimple);
}

void drawWeaponScope(void)
{
    int weapon = viewedState()->weapon;
    // The weapon number indexes weaponDef here and vkr_cg_weapons in drawPortalScope, so an
    // out-of-range value must stop at this point.
    if (weapon < 0 || weapon >= VKR_WEAPON_CAPACITY)
        return;
    int type = weaponDef[weapon].scopeReticleType;
    canvasScope_t canvas(1);
    // The setting chooses between a reticle that follows the aim offset and one fixed at the
    // screen centre; both take the same reticle type.
    if (cg_portalScopes.integer)
        drawPortalScope(weapon, type);
    else if (type == 2)
        drawFixedM76Scope();
    else
        drawFixedScope(type);
}

// ---- classic crosshair

float crosshairSpread(void)
{
    const playerState_t* ps = &cg.predictedPlayerState;
    // With this bit set the crosshair keeps its plain size.
    if (ps->stats[8] & 0x4)
        return 0;
    int weapon = ps->weapon;
    if (weapon < 0 || weapon >= VKR_WEAPON_CAPACITY)
        return 0;
    const int* spread = weaponDef[weapon].handling;
    // Two handling values weight two player stats, and the sum is scaled to a small fraction. A
    // handling value of 1000 with a stat of 100 adds 0.1, which drawClassicCrosshair turns into a
    // crosshair 20 percent larger. The casts to double keep the products from overflowing int.
    return (float)((spread[0] * (double)ps->stats[12] + spread[3] * (double)ps->stats[11]) *
                   0.000001);
}

void drawCentredPic(float size, qhandle_t shader)
{
    // 426 and 240 are the middle of the wide canvas, so the caller must have set the coordinate
    // flag to 1. The settings shift the centre in canvas units, before conversion to screen units.
    float x = cg_crosshairX.integer + 426.0f, y = cg_crosshairY.integer + 240.0f;
    float w = size, h = size;
    CG_AdjustFrom640(&x, &y, &w, &h);
    trap_R_DrawStretchPic(x - w / 2, y - h / 2, w, h, 0, 0, 1, 1, shader);
}

void drawClassicCrosshair(void)
{
    canvasScope_t canvas(1);
    vec4_t colour;
    if (cg_crosshairHealth.integer)
        CG_ColorForHealth(colour);
    else
        Vector4Copy(cg.xhairColor, colour);
    trap_R_SetColor(colour);
    // Values of 10 and above wrap round, so 12 selects picture 2. A negative value would give a
    // negative index, which classicCrosshairAllowed rules out beforehand.
    int index = cg_drawCrosshair.integer % 10;
    float size = cg_crosshairSize.integer * (1 + 2 * crosshairSpread());
    drawCentredPic(size, reticleMedia.crosshair[index]);
    if (cg.crosshairShaderAlt[index])
    {
        // With health colouring on, the health colour set above stays in force for the second
        // picture too. That picture keeps its plain size while the first grows with the spread.
        if (!cg_crosshairHealth.integer)
            trap_R_SetColor(cg.xhairColorAlt);
        drawCentredPic((float)cg_crosshairSize.integer, cg.crosshairShaderAlt[index]);
    }
    trap_R_SetColor(NULL);
}

// ---- the reticle choice

int unscopedForm(int weapon)
{
    // Maps a scoped weapon number to the one switched to when the player moves too fast. The last
    // value stands for 58, since the caller passes just 57 to 59.
    return weapon == 59 ? 33 : (weapon == 57 ? 25 : 32);
}

bool classicCrosshairAllowed(void)
{
    const playerState_t* ps = &cg.snap->ps;
    return cg_drawCrosshair.integer >= 0 && developer.integer && ps->leanf == 0 &&
           ps->serverCursorHint != HINT_EXIT && ps->serverCursorHint != HINT_NOEXIT;
}

// steps after the weapon-specific ones: the mortar panel or the developer crosshair
void drawLateReticles(void)
{
    const playerState_t* predicted = &cg.predictedPlayerState;
    if (predicted->eFlags & kEfNoReticle)
        return;
    // A mortar still being raised does not get the panel and falls through to the developer
    // crosshair test.
    if (predicted->weapon == kMortar && predicted->weaponstate != WEAPON_RAISING)
    {
        VKR_DrawMortarReticle();
        return;
    }
    if (classicCrosshairAllowed())
        drawClassicCrosshair();
}
} // namespace

// ---- the mortar panel

namespace
{
const kext_t kYawStepScale = 13107.2;   // 65536 steps per 5 degrees
const kext_t kPitchStepScale = 26214.4; // 65536 steps per 2.5 degrees

// Brings an angle into 0 up to but not including 360. Using floor rather than truncation makes
// negatives work: -90 gives 270.
kext_t norm360(kext_t angle)
{
    return angle - 360 * kext_floor(angle / 360);
}

// The result is above -180 and at most 180: 270 becomes -90 while 180 stays as it is.
kext_t norm180(kext_t angle)
{
    kext_t a = norm360(angle);
    return a > 180 ? a - 360 : a;
}

// The signed shortest turn from a2 to a1, correct across the wrap: 10 minus 350 gives 20, not
// -340.
kext_t angleDifference(kext_t a1, kext_t a2)
{
    return norm180(a1 - a2);
}

// the angle's remainder within one tick step, through 16 bits of fixed point
kext_t stepRemainder(kext_t angle, kext_t scale)
{
    kext_t product = angle * scale;
    // Converting an out-of-range value to int is undefined, so such a product gives no remainder;
    // the negated test catches NaN as well.
    if (!(product >= -2147483648.0 && product < 2147483648.0))
        return 0;
    // Masking the low 16 bits keeps the part within one step, and for negatives it counts up from
    // the step below. On the yaw scale 7 degrees gives 91750, masked to 26214, which is about 2
    // degrees; -1 degree gives about 4.
    return (kext_t)((int)product & 0xFFFF) / scale;
}

void paintScaleLabel(float x, float y, int value, bool centreOnY)
{
    char text[16];
    std::snprintf(text, sizeof(text), "%i", value);
    float width = (float)CG_Text_Width_Ext(text, 0.15f, 0, &cgs.limboFont1);
    if (centreOnY)
        y += CG_Text_Height_Ext(text, 0.15f, 0, &cgs.limboFont1) / 2.0f;
    // Half the width is cut to a whole unit before the label is moved left, so x is its middle.
    CG_Text_Paint_Ext(x - (float)(int)(width / 2), y, 0.15f, 0.15f, kScaleWhite, text, 0, 0, 0,
                      &cgs.limboFont1);
}

void drawMortarPanel(void)
{
    CG_FillRect(136, 236, 154, 38, kPanelShade);
    CG_FillRect(290, 160, 60, 208, kPanelShade);
    CG_FillRect(350, 236, 154, 38, kPanelShade);
    CG_FillRect(140, 264, 150, 1, kScaleWhite);
    CG_FillRect(350, 264, 150, 1, kScaleWhite);
}

// Folds the running label number back into 0 to 359: -190 gives 350, 0 gives 180 and 190 gives 10.
int yawLabelValue(int u)
{
    if (u >= -180 && u < 180)
        return u + 180;
    return u >= 180 ? u - 180 : u + 540;
}

void drawYawScale(kext_t heading)
{
    // Ticks are 10 units and 5 degrees apart, hence 2 units per degree. The offset slides the
    // whole row by the part of a step already turned.
    kext_t offset = 2 * stepRemainder(heading, kYawStepScale);
    kext_t turned = norm360(heading - 90);
    int base = 15 * (int)(turned / 15);
    // One tick in three is labelled, every 15 degrees, and this picks which. For heading 97,
    // turned is 7, base 0, the phase 1 and the offset about 4, so tick 1 lands at x 486 with label
    // 180: 83 degrees right of the centre at 320.
    int labelPhase = ((int)kext_floor(turned) % 15) / 5;
    int labels = 0;
    for (int i = 0; i < 36; i++)
    {
        float p = (float)(i * 10 + offset);
        float x = 500 - p;
        bool label = i % 3 == labelPhase;
        // Since x is 500 - p, this range is x 290 to 350, the middle box of the panel.
        if (p >= 150 && p <= 210)
        {
            labels += label ? 1 : 0; // hidden by the centre box but still counted
            continue;
        }
        if (!label)
        {
            CG_FillRect(x, 256, 1, 8, kScaleWhite);
            continue;
        }
        paintScaleLabel(x, 244, yawLabelValue(base - 15 * labels), false);
        labels++;
        CG_FillRect(x, 248, 1, 16, kScaleWhite);
    }
}

void yawMark(float x, const float* colour)
{
    CG_FillRect(x, 252, 2, 18, colour);
}

void pitchMarks(float y, const float* colour)
{
    CG_FillRect(293, y, 6, 2, colour);
    CG_FillRect(342, y, 6, 2, colour);
}

// alpha of the last shot's marks, or negative when they are not shown
float lastShotAlpha(void)
{
    if (cg.lastFiredWeapon != kMortar || cg.mortarImpactTime < -1)
        return -1;
    // Marks stay at full strength for 5 seconds after the shot and then fade over 3 more; at 6500
    // ms t is 1500 and alpha is 0.5.
    int t = CG_TimeSince(cg.time, cg.predictedPlayerEntity.muzzleFlashTime) - 5000;
    if (t > 2999)
        return -1;
    return t >= 1 ? 1 - t / 3000.0f : 1;
}

kext_t requestYaw(const vec3_t target)
{
    kext_t dx = (kext_t)target[0] - cg.predictedPlayerEntity.lerpOrigin[0];
    kext_t dy = (kext_t)target[1] - cg.predictedPlayerEntity.lerpOrigin[1];
    if (dx == 0 && dy == 0)
        return 0;
    if (dx == 0)
        return dy > 0 ? 90 : 270;
    kext_t yaw = kext_atan2(dy, dx) * 180 / (kext_t)M_PI;
    // atan2 gives -180 to 180, so negatives are lifted into 0 to 360: a target at dx -1, dy -1
    // gives -135 and so 225.
    return yaw < 0 ? yaw + 360 : yaw;
}

// Draws each recent request at its bearing on the yaw scale, or as an arrow at the side if it lies
// outside the mortar's 90 degree arc. left is the bearing where that arc begins.
void drawArtilleryRequests(kext_t heading, kext_t left)
{
    bool leftArrow = false, rightArrow = false;
    for (int i = 0; i < MAX_CLIENTS; i++)
    {
        int age = CG_TimeSince(cg.time, cg.artilleryRequestTime[i]);
        if (age > kArtilleryShownMs)
            continue;
        // Turns the counterclockwise world yaw into a clockwise bearing like heading, so a request
        // at yaw 0 has bearing 90.
        kext_t r = norm360(360 - (requestYaw(cg.artilleryRequestPos[i]) - 90));
        float alpha = age <= 25000 ? 1 : 1 - 0.0002f * (age - 25000);
        kext_t d = angleDifference(r, left);
        if (d < 0 || d > 90)
        {
            // A reference to the flag for that side, so however many requests lie beyond it, one
            // arrow at most is drawn there.
            bool& drawn = d < 0 ? leftArrow : rightArrow;
            if (!drawn && reticleMedia.mortarTargetArrow)
            {
                trap_R_SetColor(NULL);
                if (d < 0)
                    CG_DrawPic(138, 265, 8, 8, reticleMedia.mortarTargetArrow);
                else
                    CG_DrawPic(494, 265, -8, 8, reticleMedia.mortarTargetArrow);
            }
            drawn = true;
            continue;
        }
        if (!reticleMedia.mortarTarget)
            continue;
        const vec4_t colour = {1, 1, 1, alpha};
        trap_R_SetColor(colour);
        // The scale has 2 units per degree and the picture is 16 wide, so a bearing 20 degrees
        // right of the heading gives 320 + 40 - 8 = 352.
        CG_DrawPic((float)(320 - 2 * angleDifference(heading, r) - 8), 256, 16, 16,
                   reticleMedia.mortarTarget);
        trap_R_SetColor(NULL);
    }
}

int pitchLabelValue(int v)
{
    return v > 179 ? v - 180 : (v < -179 ? v + 360 : v);
}

// The strip shows 50 degrees at 4 units per degree, with the current elevation at y 264 and 25
// degrees above it at y 164. For pitch 47 the offset is about 8 and base is 70, so the label 70
// sits at y 172 and 60 follows at y 212.
void drawPitchScale(kext_t pitch)
{
    kext_t offset = 4 * stepRemainder(pitch, kPitchStepScale);
    int base = 10 * (int)kext_floor((pitch + 25) / 10);
    kext_t tenths = (pitch + 25) * 10;
    int labelPhase = -1; // no label row when the phase cannot be formed
    if (tenths >= -2147483648.0 && tenths < 2147483648.0)
        labelPhase = ((int)tenths % 100) / 25;
    int labels = 0;
    for (int i = 0; i < 20; i++)
    {
        float y = (float)(i * 10 + offset + 164);
        if ((i & 3) != labelPhase)
        {
            CG_FillRect(296, y, 8, 1, kScaleWhite);
            CG_FillRect(337, y, 8, 1, kScaleWhite);
            continue;
        }
        paintScaleLabel(320, y, pitchLabelValue(base - 10 * labels), true);
        labels++;
        CG_FillRect(296, y, 12, 1, kScaleWhite);
        CG_FillRect(332, y, 12, 1, kScaleWhite);
    }
}

void drawElevationLimits(kext_t pitch)
{
    kext_t mounted = norm180(360 - ((kext_t)cg.pmext.mountedWeaponAngles[PITCH] - 60));
    // The barrel may rise 30 degrees above the mounted elevation and sink 20 below it. With
    // mounted 60 and pitch 70 the upper mark is 80 units up at y 184, and the lower one, 120 units
    // away, is not drawn.
    kext_t upper = mounted + 30, lower = mounted - 20;
    // A pitch already past the limit counts as distance zero, which holds the mark at the centre;
    // without that, norm360 would turn a small negative into nearly 360.
    kext_t up = 4 * norm360(upper - pitch > 0 ? upper - pitch : 0);
    if (up < 100)
        pitchMarks((float)(264 - up), kLimitYellow);
    kext_t down = 4 * norm360(pitch - lower > 0 ? pitch - lower : 0);
    if (down < 100)
        pitchMarks((float)(264 + down), kLimitYellow);
}

void drawLastShotElevation(kext_t pitch, float alpha)
{
    const vec4_t shotRed = {0.77f, 0.1f, 0.1f, alpha};
    kext_t shot = norm180(360 - ((kext_t)cg.mortarFireAngles[PITCH] - 60));
    // A shot fired higher than the current elevation gets a negative offset and so appears above
    // the centre: 10 degrees higher is y 224.
    kext_t offset = shot > pitch ? -4 * norm360(shot - pitch) : 4 * norm360(pitch - shot);
    if (offset > -100 && offset < 100)
        pitchMarks((float)(264 + offset), shotRed);
}
} // namespace

void VKR_DrawMortarReticle(void)
{
    drawMortarPanel();
    // Converts the yaw to a clockwise bearing, so yaw 0 gives 90 and yaw 90 gives 360. The mounted
    // and fired angles below are turned the same way so that they can be compared.
    kext_t heading = 360 - norm360((kext_t)cg.predictedPlayerState.viewangles[YAW] - 90);
    drawYawScale(heading);

    kext_t mounted = 360 - ((kext_t)cg.pmext.mountedWeaponAngles[YAW] - 90);
    kext_t left = norm360(mounted - 45), right = norm360(mounted + 45);
    // The limits lie 45 degrees either side of the mounted bearing. Facing straight along it puts
    // the marks at x 230 and 410.
    yawMark((float)(320 - 2 * norm360(heading - left)), kLimitYellow);
    yawMark((float)(320 + 2 * norm360(right - heading)), kLimitYellow);

    // Read once and used for both the yaw and the elevation mark of the last shot, so they fade
    // together.
    float shotAlpha = lastShotAlpha();
    if (shotAlpha >= 0)
    {
        const vec4_t shotRed = {0.77f, 0.1f, 0.1f, shotAlpha};
        kext_t fired = norm360(360 - ((kext_t)cg.mortarFireAngles[YAW] - 90));
        yawMark((float)(320 - 2 * angleDifference(heading, fired)), shotRed);
    }
    drawArtilleryRequests(heading, left);

    CG_FillRect(295, 164, 1, 200, kScaleWhite);
    CG_FillRect(345, 164, 1, 200, kScaleWhite);
    // Looking up is a negative pitch in the view angles, so subtracting makes elevation grow
    // upwards: -10 gives 70, and a level view gives 60.
    kext_t pitch = norm180(360 - ((kext_t)cg.predictedPlayerState.viewangles[PITCH] - 60));
    drawPitchScale(pitch);
    drawElevationLimits(pitch);
    if (shotAlpha >= 0)
        drawLastShotElevation(pitch, shotAlpha);
}

void CG_RegisterCrosshairGraphics(void)
{
    reticleMedia.binocSimple = trap_R_RegisterShader("gfx/misc/binocsimple");
    reticleMedia.reticleSimple = trap_R_RegisterShader("gfx/misc/reticlesimple");
    reticleMedia.m76Reticle = trap_R_RegisterShader("gfx/misc/m76_reticle");
    reticleMedia.portalScope = trap_R_RegisterShader("gfx/misc/portalscope");
    for (int i = 0; i < 10; i++)
    {
        // The ten pictures end in the letters a to j. va returns a shared buffer, which is fine
        // because each name is used before the next call.
        reticleMedia.crosshair[i] = trap_R_RegisterShader(va("gfx/2d/crosshair%c", 'a' + i));
        cg.crosshairShaderAlt[i] = trap_R_RegisterShader(va("gfx/2d/crosshair%c_alt", 'a' + i));
    }
    reticleMedia.mortarTarget = trap_R_RegisterShaderNoMip("gfx/limbo/mort_target");
    reticleMedia.mortarTargetArrow = trap_R_RegisterShaderNoMip("gfx/limbo/mort_targetarrow");
}

// Picks at most one reticle path per frame. Binoculars take precedence over every weapon, then
// come weapons 57 to 59, no weapon, other scoped weapons, and finally the late reticles.
void CG_DrawCrosshair(void)
{
    if (!cg.snap || cg.renderingThirdPerson)
        return;
    if (cg.zoomedBinoc)
    {
        drawBinocularReticle();
        return;
    }
    const playerState_t* snapPs = &cg.snap->ps;
    int weapon = viewedState()->weapon;
    if (weapon >= 57 && weapon <= 59)
    {
        if (!(snapPs->eFlags & kEfMountedScopeBits))
        {
            // Moving faster than the limit starts the change to the unscoped weapon, yet the scope
            // is still drawn in this frame.
            if (VectorLengthSquared(snapPs->velocity) > kRunSpeedSquared)
                CG_FinishWeaponChange(weapon, unscopedForm(weapon));
            if (!(cg.mvTotalClients > 0 && snapPs->stats[STAT_HEALTH] < 1))
                drawWeaponScope();
            return;
        }
        drawLateReticles();
        return;
    }
    // With no weapon in hand only a spectator goes on to the late reticles.
    if (weapon == 0)
    {
        if (snapPs->persistant[PERS_TEAM] == TEAM_SPECTATOR)
            drawLateReticles();
        return;
    }
    if (weapon > 0 && weapon < VKR_WEAPON_CAPACITY && weaponDef[weapon].scoped > 1.0f)
    {
        // A scoped weapon shows nothing until aiming is complete and unblocked; the return keeps
        // the developer crosshair from filling in meanwhile.
        if (cg.vkrAimActive && cg.vkrAimComplete && !cg.vkrScopeBlocked)
            drawWeaponScope();
        return;
    }
    drawLateReticles();
}
