// The player status HUD: weapon, ammunition and fire mode in the bottom-right corner, the
// body figure, stamina and stance in the bottom-left, the action progress bar in the centre,
// and the upper-right block with the round timer, frame rate and snapshot line. Everything is
// drawn on the wide canvas; each corner group moves with its corner.
#include <cmath>
#include <cstdio>
#include <initializer_list>

#include "bg_items.h"
#include "bg_weapondefs.h"
#include "cg_draw2d.h"
#include "cg_hud_status.h"

namespace
{
// The ammunition figures and the fire mode stay hidden until more than this many milliseconds have
// passed since the last weapon selection; the icon, the weapon bar and the carrier icons are not
// held back.
const int kWeaponSwitchQuietMs = 500;
// Either bit alone is enough to make VKR_HudAmmoValues report nothing to show.
const int kEfMountedNoAmmo = 0x20 | 0x8000;
const int kStatusEfProne = 0x80000;
const int kStatusPmfDucked = 0x1;
const int kStatusPmfActing = 0x80;
const int kStatusPmfLimbo = 0x4000;
const int kStatWeaponFlags = 8;
const int kShortThrowBit = 0x4;
const int kBombCarrierBit = 0x100;
// Has the same value as kBombCarrierBit but is tested in stats[STAT_VKR_FLAGS], while the bomb bit
// is tested in stats[kStatWeaponFlags]. Swapping the two words would show the wrong icon.
const int kVipBit = 0x100;
const int kHostageBit = 0x400;
const int kQuickActionBit = 0x2;
const int kPersFireMode = 10;
const int kMineCountWeapon = 26;
const float kStatusTextScale = 0.25f;
const float kSmallTextScale = 0.15f;
const float kUpperRightScale = 0.19f;

const vec4_t kStatusWhite = {1, 1, 1, 1};
const vec4_t kBarFill = {0.7f, 0.7f, 0.7f, 0.7f};
const vec4_t kBarBack = {0, 0, 0, 0.3f};
const vec4_t kUpperRightGrey = {0.75f, 0.75f, 0.75f, 1};
// Shared by the clip bars and the stamina bar, so a change here alters how both fill.
const int kBarFlags = BAR_LEFT | BAR_VERT | BAR_BG | BAR_BGSPACING_X0Y0;

// Shader handles filled by CG_RegisterPlayerStatusGraphics and read by the drawing code through
// fixed indices. The order is prone, crouch, stand for moveType; head, body, legs, outline for
// healthMan; bomb, backpack, VIP, hostage for carrierIcons.
struct StatusMedia
{
    qhandle_t ammoFrame;
    qhandle_t staminaFrame;
    qhandle_t sprintIcon;
    qhandle_t moveType[3];
    qhandle_t healthMan[4];
    qhandle_t carrierIcons[4];
};
StatusMedia statusMedia;

// the frame-rate ring of the upper-right block
vkr_frameRateRing_t frameRateRing;

bool isWeaponNumber(int weapon)
{
    return weapon >= 0 && weapon < VKR_WEAPON_CAPACITY;
}

// Slots come from the ammo and clip lookups, so a slot outside the array reads as 0 instead of
// indexing past it.
int slotValue(const int* slots, int slot)
{
    return slot >= 0 && slot < MAX_WEAPONS ? slots[slot] : 0;
}

// Returns 0 for a number outside the weapon table, which callers treat as having no magazine.
int maxClipOf(int weapon)
{
    return isWeaponNumber(weapon) ? weaponDef[weapon].maxclip : 0;
}

bool weaponIn(int weapon, std::initializer_list<int> list)
{
    for (int w : list)
        if (w == weapon)
            return true;
    return false;
}

// The canvas y of the bottom edge, from which the bottom groups measure upwards. With
// cg_wideScreen on, CG_HudAspectMode gives 0 and the result is 480.
float statusBaseY(void)
{
    switch (CG_HudAspectMode())
    {
    case 1:
        return 506.666667f;
    case 2:
        return 560;
    default:
        return 480;
    }
}

float textWidth(const char* text, float scale)
{
    return (float)CG_Text_Width_Ext(text, scale, 0, &cgs.limboFont1);
}

void paintText(float x, float y, float scale, const float* colour, const char* text)
{
    CG_Text_Paint_Ext(x, y, scale, scale, colour, text, 0, 0, ITEM_TEXTSTYLE_SHADOWED,
                      &cgs.limboFont1);
}

// Measures with the same font and scale that paintText uses, so the text ends at the given x: a 40
// unit wide string at 840 starts at 800.
void paintRightAligned(float right, float y, float scale, const float* colour, const char* text)
{
    paintText(right - textWidth(text, scale), y, scale, colour, text);
}

void drawClipBar(float x, float baseY, int clip, int maxClip)
{
    // a weapon without a magazine size shows an empty bar
    float fraction = maxClip > 0 ? (float)clip / (float)maxClip : 0;
    // Fifteen rounds of a 30 round magazine give a fraction of 0.5. The frame goes on after the
    // bar so that the fill cannot cover it.
    CG_FilledBar(x, baseY - 19, 6, 9, kBarFill, NULL, kBarBack, fraction, kBarFlags);
    CG_DrawPic(x, baseY - 19, 6, 9, statusMedia.ammoFrame);
}

// the weapon whose rounds the corner shows: the predicted one for the local player
int ammoWeapon(void)
{
    // While another player is being followed, the snapshot's client differs from cg.clientNum, and
    // the weapon is read from that player's entity. The range check protects the cg_entities
    // index.
    int client = cg.snap->ps.clientNum;
    if (client == cg.clientNum)
        return cg.predictedPlayerEntity.currentState.weapon;
    if (client < 0 || client >= MAX_GENTITIES)
        return 0;
    return cg_entities[client].currentState.weapon;
}

int sideMineCount(void)
{
    if (!cgs.gameManager)
        return 0;
    int client = cg.snap->ps.clientNum;
    // A client number out of range counts as team 0 and so reads the second counter, the one used
    // for every team other than TEAM_AXIS.
    int team = client >= 0 && client < MAX_CLIENTS ? cgs.clientinfo[client].team : 0;
    return team == TEAM_AXIS ? cgs.gameManager->currentState.otherEntityNum
                             : cgs.gameManager->currentState.otherEntityNum2;
}

void drawAmmunition(float baseY, int weapon)
{
    vkr_hudAmmo_t ammo;
    VKR_HudAmmoValues(&cg.snap->ps, weapon, sideMineCount(), &ammo);
    float y = baseY - 10;
    char text[32];
    // With a reserve or a second pistol, the magazine appears as a bar beside "/reserve". With
    // both at -1, the clip value alone is printed as a number.
    if (ammo.reserve >= 0 || ammo.second >= 0)
    {
        std::snprintf(text, sizeof(text), "/%i", ammo.reserve);
        paintRightAligned(840, y, kStatusTextScale, kStatusWhite, text);
        float width = textWidth(text, kStatusTextScale);
        // The text starts at 840 - width and the bar is 6 wide, so starting it at 830 - width
        // leaves a gap of 4. The second pistol's bar sits 8 further left, which leaves 2 between
        // the bars.
        drawClipBar(830 - width, baseY, ammo.clip, maxClipOf(weapon));
        if (ammo.second >= 0)
            drawClipBar(822 - width, baseY, ammo.second, maxClipOf(BG_AkimboSidearm(weapon)));
    }
    else if (ammo.clip >= 0)
    {
        std::snprintf(text, sizeof(text), "%i", ammo.clip);
        paintRightAligned(840, y, kStatusTextScale, kStatusWhite, text);
    }
    // The prompt needs an empty clip, a second pistol that is empty or absent (-1), and at least 1
    // in reserve. As the reserve may be counted in whole magazines, 20 loose rounds for a 30 round
    // magazine count as 0 and give no prompt.
    if (ammo.clip == 0 && ammo.second <= 0 && ammo.reserve >= 1)
    {
        // a 1 Hz pulse, shown over its upper part
        float alpha = (float)((std::sin(2 * M_PI * cg.time / 1000.0) + 1) / 2);
        // Alpha passes 0.7 when the sine is above 0.4, so the word shows for roughly 370 ms of
        // each second.
        if (alpha > 0.7f)
        {
            const vec4_t colour = {1, 1, 1, alpha};
            paintRightAligned(840, baseY - 22, kStatusTextScale, colour, "Reload");
        }
    }
}

void drawFireMode(float baseY)
{
    // The weapon comes from the predicted state, while the mode value below comes from the
    // snapshot.
    int weapon = cg.predictedPlayerState.weapon;
    if (BG_FiremodeWeapon(weapon))
    {
        int mode = cg.snap->ps.persistant[kPersFireMode];
        const char* text;
        int lift;
        // Pump weapons read the mode as a two-way switch, the others as three values with
        // automatic as the fallback. The lift raises the label by up to 4 units, so the modes
        // differ in height as well as in wording.
        if (isWeaponNumber(weapon) && weaponDef[weapon].pump)
        {
            text = mode > 0 ? "Semi" : "Pump";
            lift = mode > 0 ? 0 : 4;
        }
        else
        {
            text = mode == 2 ? "Single" : (mode == 1 ? "Burst" : "Auto");
            lift = mode == 2 ? 0 : (mode == 1 ? 2 : 4);
        }
        paintRightAligned(798, baseY - 10 - lift, kSmallTextScale, kStatusWhite, text);
        return;
    }
    // Reached only for weapons without fire modes, so the two labels never share the spot.
    if ((cg.snap->ps.stats[kStatWeaponFlags] & kShortThrowBit) && weaponIn(weapon, {4, 9, 30}))
        paintRightAligned(798, baseY - 10, kSmallTextScale, kStatusWhite, "Short throw");
}

// The four tests are independent, so several icons can be drawn in one frame. Bomb and flag share
// one rectangle, and VIP and hostage share another; within a pair the later picture lands on top.
void drawCarrierIcons(float baseY)
{
    const playerState_t* ps = &cg.snap->ps;
    if (ps->stats[kStatWeaponFlags] & kBombCarrierBit)
        CG_DrawPic(742, baseY - 42, 36, 36, statusMedia.carrierIcons[0]);
    if (ps->stats[STAT_VKR_FLAGS] & kVipBit)
        CG_DrawPic(737, baseY - 35, 36, 36, statusMedia.carrierIcons[2]);
    if (ps->stats[STAT_VKR_FLAGS] & kHostageBit)
        CG_DrawPic(737, baseY - 35, 36, 36, statusMedia.carrierIcons[3]);
    if (ps->powerups[PW_REDFLAG] || ps->powerups[PW_BLUEFLAG])
        CG_DrawPic(742, baseY - 42, 36, 36, statusMedia.carrierIcons[1]);
}

void drawBottomRight(float baseY)
{
    rectDef_t weaponRect = {770, baseY, 60, 32};
    CG_DrawPlayerWeaponIcon(&weaponRect, ktrue, 2, kStatusWhite);
    CG_DrawPlayerWeaponBar(&weaponRect, ktrue, 2, kStatusWhite);
    // The carrier icons are drawn outside this test because they do not depend on the selected
    // weapon.
    if (CG_TimeSince(cg.time, cg.weaponSelectTime) > kWeaponSwitchQuietMs)
    {
        drawAmmunition(baseY, ammoWeapon());
        drawFireMode(baseY);
    }
    drawCarrierIcons(baseY);
}

void drawBottomLeft(float baseY)
{
    const playerState_t* ps = &cg.snap->ps;
    rectDef_t figure = {24, baseY - 54, 20, 48};
    // Three holdable slots carry the damage of head, body and legs, in the order
    // VKR_DrawPlayerHealthMan expects.
    const int damage[3] = {ps->holdable[2], ps->holdable[3], ps->holdable[4]};
    VKR_DrawPlayerHealthMan(&figure, damage, statusMedia.healthMan, trap_R_SetColor, CG_DrawPic);
    rectDef_t stamina = {12, baseY - 57, 8, 37};
    VKR_DrawStaminaBar(&stamina, cg.pmext.sprintTime, statusMedia.sprintIcon,
                       statusMedia.staminaFrame, trap_R_SetColor, CG_DrawPic, CG_FilledBar);
    trap_R_SetColor(NULL);
    // Prone is tested first, so it wins when the ducked flag is set too. The result indexes
    // moveType directly.
    int stance = (ps->eFlags & kStatusEfProne) ? 0 : ((ps->pm_flags & kStatusPmfDucked) ? 1 : 2);
    CG_DrawPic(47, baseY - 38, 32, 32, statusMedia.moveType[stance]);
}

void drawActionProgress(void)
{
    const playerState_t* ps = &cg.snap->ps;
    // The bar needs both the acting flag and one of three cursor hints; the hint then selects the
    // duration.
    if (!(ps->pm_flags & kStatusPmfActing))
        return;
    int hint = ps->serverCursorHint;
    if (hint != HINT_ACTIVATE && hint != HINT_BREAKABLE_DYNAMITE && hint != HINT_DISARM)
        return;
    bool quick = (ps->stats[STAT_VKR_FLAGS] & kQuickActionBit) != 0;
    int duration = hint == HINT_DISARM ? (quick ? 6000 : 10000) : (quick ? 2000 : 4000);
    // weaponTime is taken as the time remaining: a quick disarm with 1500 left gives (6000 - 1500)
    // / 6000 = 0.75. More time than the duration clamps to an empty bar, and nothing remaining
    // gives 1 or more, which draws no bar.
    float fraction = (float)(duration - ps->weaponTime) / (float)duration;
    if (fraction < 0)
        fraction = 0;
    if (fraction >= 1)
        return;
    trap_R_SetColor(NULL);
    CG_HorizontalPercentBar(376, 310, 100, 10, fraction);
}

// whole minutes and seconds of the time left, the lowest value when out of range
int roundTimeLeftMs(void)
{
    // The operands are converted to kext_t before the arithmetic, and only the result is narrowed.
    // A limit of 10 minutes, a start at 5000 and a time of 65000 leave 540000 ms.
    kext_t left = (kext_t)cgs.timelimit * 60000 - ((kext_t)cg.time - (kext_t)cgs.levelStartTime);
    return VKR_TruncateNativeInteger(left);
}

// Returns the y at which the next line of the block starts, so a hidden timer lets the lines below
// move up by 16 units.
float drawRoundTimer(void)
{
    if (!cg_drawRoundTimer.integer)
        return 152;
    int ms = roundTimeLeftMs();
    // The absolute sine repeats about every 1.57 s, fading the text between invisible and opaque.
    float blink = (float)std::fabs(std::sin(cg.time * 0.002));
    char text[64] = "";
    float alpha = 1;
    // Warmup is checked first, so its label replaces any time value. A time limit of 0 leaves the
    // text empty but still keeps the row.
    if (cgs.gamestate != GS_PLAYING)
    {
        std::snprintf(text, sizeof(text), "^*WARMUP");
        alpha = blink;
    }
    else if (ms < 0 && cgs.timelimit > 0)
    {
        std::snprintf(text, sizeof(text), "^*0:00");
        alpha = blink;
    }
    else if (cgs.timelimit > 0)
    {
        // Tens and units are printed separately to keep the leading zero: 125400 ms becomes 125 s,
        // then 2 minutes and 5 seconds, shown as 2:05.
        int seconds = ms / 1000;
        int minutes = seconds / 60;
        seconds -= minutes * 60;
        std::snprintf(text, sizeof(text), "%s^*%i:%i%i", "", minutes, seconds / 10, seconds % 10);
    }
    const vec4_t colour = {0.75f, 0.75f, 0.75f, alpha};
    paintRightAligned(840, 163, kUpperRightScale, colour, text);
    return 168;
}

float drawFrameRate(float y)
{
    if (!cg_drawFPS.integer)
        return y;
    // This is the ring's only feed and each call counts as one frame, so a second call within a
    // frame would raise the reading.
    int fps = VKR_FrameRateSample(&frameRateRing, trap_Milliseconds());
    if (fps >= 0)
    {
        char text[32];
        std::snprintf(text, sizeof(text), "%i FPS", fps);
        paintRightAligned(840, y + 11, kUpperRightScale, kUpperRightGrey, text);
    }
    // The row is reserved even while the ring is still filling, so the snapshot line does not jump
    // once the number appears.
    return y + 16;
}

void drawSnapshotLine(float y)
{
    // The block can be shown before the first snapshot, so the pointer has to be checked here
    // again.
    if (!cg_drawSnapshot.integer || !cg.snap)
        return;
    char text[96];
    std::snprintf(text, sizeof(text), "time:%i snap:%i cmd:%i", cg.snap->serverTime,
                  cg.latestSnapshotNum, cgs.serverCommandSequence);
    // Right alignment assumes 16 units a character: 30 characters start at 840 - 480 = 360.
    CG_DrawBigString(840 - 16 * CG_DrawStrlen(text), (int)(y + 2), text, 1);
}

bool upperRightShown(void)
{
    if (!cg_drawFireteamOverlay.integer)
        return false;
    // Before the first snapshot the predicted state stands in for it.
    const playerState_t* ps = cg.snap ? &cg.snap->ps : &cg.predictedPlayerState;
    if ((ps->pm_flags & kStatusPmfLimbo) || ps->persistant[PERS_TEAM] == TEAM_SPECTATOR)
        return true;
    // For players in the game the block hides while the automap is expanded and returns 250 ms
    // after autoMapExpandTime. The subtraction is widened so that it cannot overflow an int.
    return !cgs.autoMapExpanded && (long long)cg.time - cgs.autoMapExpandTime >= 250;
}
} // namespace

// Has to run before the status is drawn, since the drawing code reads these handles without
// checking them. The order of each path table must match the indices used there.
void CG_RegisterPlayerStatusGraphics(void)
{
    statusMedia.ammoFrame = trap_R_RegisterShaderNoMip("gfx/2d/ammoframe.tga");
    statusMedia.staminaFrame = trap_R_RegisterShaderNoMip("gfx/2d/staminaframe.tga");
    statusMedia.sprintIcon = trap_R_RegisterShaderNoMip("gfx/hud/ic_stamina");
    static const char* const moveTypes[3] = {"gfx/2d/hudMovetypeProne", "gfx/2d/hudMovetypeCrouch",
                                             "gfx/2d/hudMovetypeStand"};
    static const char* const healthMan[4] = {"gfx/2d/hudManHead", "gfx/2d/hudManBody",
                                             "gfx/2d/hudManLegs", "gfx/2d/hudMan"};
    static const char* const carriers[4] = {"sprites/bombcarrier.tga",
                                            "sprites/backpackcarrier.tga", "sprites/VIP.tga",
                                            "sprites/hostage.tga"};
    for (int i = 0; i < 3; i++)
        statusMedia.moveType[i] = trap_R_RegisterShaderNoMip(moveTypes[i]);
    for (int i = 0; i < 4; i++)
    {
        statusMedia.healthMan[i] = trap_R_RegisterShaderNoMip(healthMan[i]);
        statusMedia.carrierIcons[i] = trap_R_RegisterShaderNoMip(carriers[i]);
    }
}

void VKR_HudAmmoValues(const playerState_t* ps, int weapon, int sideCount, vkr_hudAmmo_t* out)
{
    // Set before any early return, so a mounted player or a weapon without ammunition leaves all
    // three values hidden.
    out->reserve = -1;
    out->clip = -1;
    out->second = -1;
    if (ps->eFlags & kEfMountedNoAmmo)
        return;
    if (weaponIn(weapon, {0, 1, 12, 15, 19, 20, 21, 22, 27, 28}))
        return;
    int reserve = slotValue(ps->ammo, BG_FindAmmoForWeapon(weapon));
    int maxClip = maxClipOf(weapon);
    // Turns reserve rounds into whole magazines: 95 rounds at 30 each give 3. Weapons that load
    // single rounds, or hold fewer than 2, keep the round count. A maxClip of 2 or more also
    // proves that the weapon number is valid before weaponDef is read.
    if (maxClip >= 2 && !weaponDef[weapon].singleReload)
        reserve /= maxClip;
    int clip = slotValue(ps->ammoclip, BG_FindClipForWeapon(weapon));
    if (BG_IsAkimboWeapon(weapon))
        out->second = slotValue(ps->ammoclip, BG_AkimboSidearm(weapon));
    if (weapon == kMineCountWeapon)
        clip = sideCount;
    // These weapons show one total, so the reserve is added to the clip here and then hidden
    // below.
    if (weaponIn(weapon, {35, 60, 65}))
        clip += reserve;
    out->clip = clip;
    // grenades, mines, the mortar and the heavy weapons show a count only
    out->reserve = weaponIn(weapon, {4, 9, 11, 26, 30, 35, 60, 61, 65, 66}) ? -1 : reserve;
}

void VKR_DrawPlayerHealthMan(const rectDef_t* r, const int damage[3], const qhandle_t shaders[4],
                             vkr_hudColorFn_t color, vkr_hudPicFn_t pic)
{
    static const vec4_t black = {0, 0, 0, 1};
    static const vec4_t red = {1, 0, 0, 1}, orange = {1, 0.5f, 0, 1}, yellow = {1, 0.9f, 0, 1};
    static const vec4_t outlineWarn = {0.9f, 0.9f, 0, 1};
    bool badlyHurt = false;
    for (int k = 0; k < 3; k++)
    {
        // A black copy shifted by one unit acts as a shadow and must come before the tinted part.
        color(black);
        pic(r->x + 1, r->y + 1, r->w, r->h, shaders[k]);
        color(NULL);
        int d = damage[k];
        // Damage of 24 stays white, 25 turns yellow, 50 orange and 75 red.
        color(d > 74 ? red : (d >= 50 ? orange : (d >= 25 ? yellow : kStatusWhite)));
        pic(r->x, r->y, r->w, r->h, shaders[k]);
        color(NULL);
        // One part at 90 or more is enough to turn the whole outline yellow.
        if (d >= 90)
            badlyHurt = true;
    }
    color(badlyHurt ? outlineWarn : kStatusWhite);
    pic(r->x, r->y, r->w, r->h, shaders[3]);
    color(NULL);
}

void VKR_DrawStaminaBar(const rectDef_t* r, int sprintTime, qhandle_t icon, qhandle_t frame,
                        vkr_hudColorFn_t color, vkr_hudPicFn_t pic, vkr_hudBarFn_t bar)
{
    // a full reserve is 20 s
    float fraction = (float)(sprintTime * 0.00005);
    // The icon is a square as wide as the bar, placed 4 units below the rectangle. No colour is
    // set before it, so it takes the caller's current one; drawBottomLeft relies on the body
    // figure having reset it.
    pic(r->x, r->y + r->h + 4, r->w, r->w, icon);
    float barY = r->y + 0.1f * r->h;
    float barH = 0.84f * r->h;
    bar(r->x, barY, r->w, barH, kBarFill, NULL, kBarBack, fraction, kBarFlags);
    color(NULL);
    pic(r->x, barY, r->w, barH, frame);
}

int VKR_FrameRateSample(vkr_frameRateRing_t* ring, int now)
{
    // the host's clock is a wrapping counter
    ring->samples[ring->index] = (int)((unsigned)now - (unsigned)ring->previous);
    ring->previous = now;
    ring->index = (ring->index + 1) % VKR_FPS_FRAMES;
    if (ring->count < VKR_FPS_FRAMES)
        ring->count++;
    // The first three calls on a zeroed ring return -1; the fourth fills it, and from then on each
    // call overwrites the oldest sample.
    if (ring->count < VKR_FPS_FRAMES)
        return -1;
    long long total = 0;
    for (int i = 0; i < VKR_FPS_FRAMES; i++)
        total += ring->samples[i];
    // Four calls within one millisecond add up to 0, which would divide by zero below; the floor
    // of 1 caps the result at 4000.
    if (total < 1)
        total = 1;
    // Four frames times 1000 ms: samples of 16, 17, 16 and 17 add up to 66 and give 60. The 4000
    // has to change together with VKR_FPS_FRAMES.
    return (int)(4000 / total);
}

void CG_DrawPlayerStatus(void)
{
    if (!cg.snap)
        return;
    wideCanvas_t wide;
    float baseY = statusBaseY();
    // Only moves the anchor and does not open a scope. The corners therefore follow the screen
    // only if the caller has begun a HUD viewport.
    CG_HudViewportAnchor(1, 1);
    drawBottomRight(baseY);
    CG_HudViewportAnchor(0, 1);
    drawBottomLeft(baseY);
    CG_HudViewportAnchor(0.5f, 0.5f);
    drawActionProgress();
}

void CG_DrawUpperRight(void)
{
    if (!upperRightShown())
        return;
    wideCanvas_t wide;
    // Each step hands its successor the next free y, so the order of the calls is the order of the
    // rows.
    float y = drawRoundTimer();
    y = drawFrameRate(y);
    drawSnapshotLine(y);
}
