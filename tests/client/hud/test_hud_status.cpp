// The player status HUD and the upper-right block: the ammunition shown per weapon class, the
// clip bar, reload cue and fire mode, the body figure's colours, the stamina bar, the action
// progress bar, the round timer and the frame-rate ring.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bg_items.h"
#include "bg_weapondefs.h"
#include "cg_hud_status.h"
#include "hud_host.h"

namespace hudtest
{
namespace
{

// Sets up player state by hand, runs the status drawing and reads the result back from recorded
// render calls. The StatusTest fixture puts a weapon in the player's hands, then turns glyph
// pictures into a string and white fills into sizes, so tests can compare text and bar lengths.
// UpperRightTest reuses this for the timer block. The body figure and stamina bar take their
// drawing functions as arguments, so those tests pass recorders that write into file-level
// variables, which must be cleared before each run. The ammunition values and the frame-rate ring
// are checked by direct calls.
const int kRifle = 3;
const int kShotgun = 5;
const int kGrenade = 4;

// Tests here change the global weapon table, so the fixture copies it before a test and puts it
// back afterwards; otherwise one test's clip sizes would leak into the next.
class StatusTest : public HudTest
{
  protected:
    void SetUp() override
    {
        HudTest::SetUp();
        std::memcpy(savedDefs, weaponDef, sizeof(savedDefs));
        setSnapshot(PM_NORMAL);
        cg.clientNum = 0;
        cg.snap->ps.clientNum = 0;
        // A switch a full second ago lies beyond the time during which the ammunition text is held
        // back, so tests see it unless they set a later switch.
        cg.weaponSelectTime = cg.time - 1000;
        holdWeapon(kRifle, 30);
    }
    void TearDown() override
    {
        std::memcpy(weaponDef, savedDefs, sizeof(savedDefs));
        HudTest::TearDown();
    }
    // Writes the weapon into the predicted entity, the predicted state and the snapshot together,
    // so the drawing code finds the same weapon whichever of them it reads.
    void holdWeapon(int weapon, int maxClip)
    {
        weaponDef[weapon].maxclip = maxClip;
        cg.predictedPlayerEntity.currentState.weapon = weapon;
        cg.predictedPlayerState.weapon = weapon;
        cg.snap->ps.weapon = weapon;
    }
    // Reserve and clip are indexed through the lookup functions, not by weapon number, because a
    // weapon's rounds may be stored under another index.
    void setRounds(int weapon, int reserve, int clip)
    {
        cg.snap->ps.ammo[BG_FindAmmoForWeapon(weapon)] = reserve;
        cg.snap->ps.ammoclip[BG_FindClipForWeapon(weapon)] = clip;
    }
    std::string statusText()
    {
        clearDrawing();
        CG_DrawPlayerStatus();
        return paintedText();
    }
    // Rebuilds the drawn text from the names of the glyph shaders, whose last underscore is
    // followed by the character code: a name ending in _82 gives 'R'. Glyphs painted in black are
    // left out whatever their alpha, since the shadow pass would otherwise double the letters.
    std::string paintedText()
    {
        std::string out;
        bool shadow = false;
        for (const HostRenderCall& c : drawing())
        {
            // The colour holds until the next colour call, so this flag covers the run of pictures
            // that follows.
            if (c.op == HOST_RENDER_SET_COLOR)
                shadow = c.v[0] == 0 && c.v[1] == 0 && c.v[2] == 0;
            if (c.op != HOST_RENDER_STRETCH_PIC || shadow)
                continue;
            std::string name = shaderName(c.handle);
            size_t us = name.rfind('_');
            if (name.rfind("fonts/", 0) == 0 && us != std::string::npos)
                out += (char)std::atoi(name.c_str() + us + 1);
        }
        return out;
    }
    // heights (or widths) of the white fills drawn in the given colour, in order
    std::vector<float> fillsIn(const float* rgba, int sizeIndex)
    {
        std::vector<float> out;
        // White is assumed until the first colour call.
        float colour[4] = {1, 1, 1, 1};
        for (const HostRenderCall& c : drawing())
        {
            if (c.op == HOST_RENDER_SET_COLOR)
                std::memcpy(colour, c.v, sizeof(colour));
            if (c.op != HOST_RENDER_STRETCH_PIC || c.handle != cgs.media.whiteShader)
                continue;
            bool same = true;
            for (int i = 0; i < 4; i++)
                same = same && std::fabs(colour[i] - rgba[i]) < 1e-4f;
            // Index 2 of a picture call is its width and index 3 its height.
            if (same)
                out.push_back(c.v[sizeIndex]);
        }
        return out;
    }
    vkr_weaponDef_t savedDefs[VKR_WEAPON_CAPACITY];
};

TEST_F(StatusTest, AmmunitionShownByWeaponClass)
{
    struct Case
    {
        const char* what;
        int weapon, maxClip, singleReload, reserveRounds, clip, eFlags, sideCount;
        // The order is reserve, clip, second, and -1 means that the value is not shown. The
        // rifle's 95 rounds at 30 a clip make 3 magazines, the odd 5 being dropped; the mortar's 4
        // and 1 add up to 5; the mines take the side count of 7 over the player's own numbers.
        vkr_hudAmmo_t want;
    } cases[] = {
        {"rifle counts magazines", kRifle, 30, 0, 95, 10, 0, 0, {3, 10, -1}},
        {"shell by shell counts rounds", kShotgun, 8, 1, 24, 2, 0, 0, {24, 2, -1}},
        {"grenades show a count", kGrenade, 1, 0, 3, 1, 0, 0, {-1, 1, -1}},
        {"knife shows nothing", 1, 0, 0, 0, 0, 0, 0, {-1, -1, -1}},
        {"mounted gun hides values", kRifle, 30, 0, 90, 30, 0x20, 0, {-1, -1, -1}},
        {"mines count for the side", 26, 1, 0, 5, 1, 0, 7, {-1, 7, -1}},
        {"mortar adds its reserve", 60, 0, 0, 4, 1, 0, 0, {-1, 5, -1}},
        {"weapon past the table", 70, 0, 0, 0, 0, 0, 0, {0, 0, -1}},
    };
    for (const Case& c : cases)
    {
        playerState_t ps;
        std::memset(&ps, 0, sizeof(ps));
        // Weapon 70 has no entry in the table, so writing its definition would go past the end of
        // the array.
        if (c.weapon < VKR_WEAPON_CAPACITY)
        {
            weaponDef[c.weapon].maxclip = c.maxClip;
            weaponDef[c.weapon].singleReload = c.singleReload;
        }
        ps.eFlags = c.eFlags;
        ps.ammo[BG_FindAmmoForWeapon(c.weapon)] = c.reserveRounds;
        ps.ammoclip[BG_FindClipForWeapon(c.weapon)] = c.clip;
        vkr_hudAmmo_t got;
        VKR_HudAmmoValues(&ps, c.weapon, c.sideCount, &got);
        EXPECT_EQ(got.reserve, c.want.reserve) << c.what;
        EXPECT_EQ(got.clip, c.want.clip) << c.what;
        EXPECT_EQ(got.second, c.want.second) << c.what;
    }
}

// The two pistols have separate clips, so the values 6 and 4 differ to show which one lands in
// which field.
TEST_F(StatusTest, AkimboPistolsShowTheSidearmClipAsSecond)
{
    playerState_t ps;
    std::memset(&ps, 0, sizeof(ps));
    weaponDef[37].maxclip = 8;
    ps.ammoclip[BG_FindClipForWeapon(37)] = 6;
    ps.ammoclip[BG_FindClipForWeapon(BG_AkimboSidearm(37))] = 4;
    vkr_hudAmmo_t got;
    VKR_HudAmmoValues(&ps, 37, 0, &got);
    EXPECT_EQ(got.clip, 6);
    EXPECT_EQ(got.second, 4);
}

TEST_F(StatusTest, RifleShowsMagazinesAndAThirdFullClipBar)
{
    setRounds(kRifle, 90, 10);
    EXPECT_NE(statusText().find("/3"), std::string::npos);
    // The clip and stamina bars share these two colours, so they are told apart by drawing order,
    // the clip first. Dividing the fill by its background cancels the screen scale: 10 rounds of
    // 30 give one third.
    const float fill[4] = {0.7f, 0.7f, 0.7f, 0.7f};
    const float back[4] = {0, 0, 0, 0.3f};
    std::vector<float> bars = fillsIn(fill, 3), backs = fillsIn(back, 3);
    ASSERT_EQ(bars.size(), 2u); // the clip and the stamina bar
    ASSERT_EQ(backs.size(), 2u);
    EXPECT_NEAR(bars[0] / backs[0], 1.0f / 3, 1e-3f);
}

TEST_F(StatusTest, NoAmmunitionOrFireModeTextRightAfterASwitch)
{
    // The weapon gets both fire modes and counts as parsed, so that the missing "Auto" comes from
    // the recent switch and not from a weapon without modes.
    weaponDef[kRifle].semiauto = 1;
    weaponDef[kRifle].fullauto = 1;
    weaponDef[kRifle].parsed = 1;
    setRounds(kRifle, 90, 10);
    cg.weaponSelectTime = cg.time - 400;
    std::string quiet = statusText();
    EXPECT_EQ(quiet.find("/3"), std::string::npos) << quiet;
    EXPECT_EQ(quiet.find("Auto"), std::string::npos) << quiet;
    cg.weaponSelectTime = cg.time - 501;
    std::string shown = statusText();
    EXPECT_NE(shown.find("/3"), std::string::npos) << shown;
}

// The cue needs an empty clip, a reserve and the bright half of the pulse. The last check goes
// back to the bright moment with no reserve, so the pulse cannot be what hides the text.
TEST_F(StatusTest, ReloadPulsesOnlyWithReserveLeft)
{
    setRounds(kRifle, 60, 0);
    cg.time = 100250; // top of the 1 Hz pulse
    EXPECT_NE(statusText().find("Reload"), std::string::npos);
    cg.time = 100750; // bottom of it
    EXPECT_EQ(statusText().find("Reload"), std::string::npos);
    setRounds(kRifle, 0, 0);
    cg.time = 100250;
    EXPECT_EQ(statusText().find("Reload"), std::string::npos);
}

TEST_F(StatusTest, ShortThrowShowsWithGrenadesOnly)
{
    holdWeapon(kGrenade, 1);
    setRounds(kGrenade, 0, 2);
    // This bit stays set when the rifle is taken up below, so there it is the weapon that keeps
    // the text away.
    cg.snap->ps.stats[8] = 0x4;
    std::string text = statusText();
    EXPECT_NE(text.find("Short throw"), std::string::npos) << text;
    EXPECT_NE(text.find("2"), std::string::npos) << text;
    holdWeapon(kRifle, 30);
    EXPECT_EQ(statusText().find("Short throw"), std::string::npos);
}

// A picture together with the colour in force when it was drawn, since the colour arrives in a
// separate earlier call.
struct PicCall
{
    float colour[4];
    qhandle_t shader;
};
// The recorders are passed as plain functions and cannot carry state of their own, so they share
// these variables.
std::vector<PicCall> g_pics;
float g_colour[4];

// A null colour is recorded as white.
void recordColour(const float* rgba)
{
    static const float white[4] = {1, 1, 1, 1};
    std::memcpy(g_colour, rgba ? rgba : white, sizeof(g_colour));
}

void recordPic(float, float, float, float, qhandle_t shader)
{
    PicCall call;
    std::memcpy(call.colour, g_colour, sizeof(call.colour));
    call.shader = shader;
    g_pics.push_back(call);
}

// Each colour band is checked at both ends: red from 75, orange from 50, yellow from 25 and white
// below. The seven pictures are a shadow and a region for head, body and legs, followed by the
// outline, which puts the body at index 3 and its shadow at index 2.
TEST(HealthManTest, RegionColoursFollowTheDamageLevels)
{
    struct Case
    {
        int damage;
        float r, g, b;
    } cases[] = {{75, 1, 0, 0},    {74, 1, 0.5f, 0}, {50, 1, 0.5f, 0}, {49, 1, 0.9f, 0},
                 {25, 1, 0.9f, 0}, {24, 1, 1, 1},    {0, 1, 1, 1}};
    // Distinct numbers let a test tell which part was drawn: 12 is the body and 14 the outline.
    const qhandle_t shaders[4] = {11, 12, 13, 14};
    const rectDef_t r = {24, 426, 20, 48};
    for (const Case& c : cases)
    {
        g_pics.clear();
        const int damage[3] = {0, c.damage, 0};
        VKR_DrawPlayerHealthMan(&r, damage, shaders, recordColour, recordPic);
        ASSERT_EQ(g_pics.size(), 7u);
        const PicCall& body = g_pics[3]; // shadow and region of the head, shadow of the body
        EXPECT_EQ(body.shader, 12);
        EXPECT_EQ(body.colour[0], c.r) << c.damage;
        EXPECT_EQ(body.colour[1], c.g) << c.damage;
        EXPECT_EQ(body.colour[2], c.b) << c.damage;
        EXPECT_EQ(g_pics[2].colour[0], 0) << "shadow";
    }
}

// Damage to the legs alone is enough to change the outline. At 89 it is still white, though the
// region itself is long past its own red limit of 75.
TEST(HealthManTest, OutlineTurnsYellowAtNinety)
{
    const qhandle_t shaders[4] = {11, 12, 13, 14};
    const rectDef_t r = {24, 426, 20, 48};
    for (int legs : {89, 90})
    {
        g_pics.clear();
        const int damage[3] = {0, 0, legs};
        VKR_DrawPlayerHealthMan(&r, damage, shaders, recordColour, recordPic);
        const PicCall& outline = g_pics.back();
        EXPECT_EQ(outline.shader, 14);
        EXPECT_EQ(outline.colour[2], legs >= 90 ? 0 : 1) << legs;
        EXPECT_FLOAT_EQ(outline.colour[0], legs >= 90 ? 0.9f : 1) << legs;
    }
}

float g_barFraction;
// Keeps the fill fraction and checks the flags on the spot. It adds nothing to g_pics, so the
// stamina test counts two pictures, the icon and the frame.
void recordBar(float, float, float, float, const float*, const float*, const float*, float frac,
               int flags)
{
    g_barFraction = frac;
    EXPECT_EQ(flags, 0x55);
}

TEST(StaminaBarTest, FullReserveIsTwentySeconds)
{
    const rectDef_t r = {12, 423, 8, 37};
    for (int ms : {0, 10000, 20000})
    {
        g_pics.clear();
        VKR_DrawStaminaBar(&r, ms, 21, 22, recordColour, recordPic, recordBar);
        EXPECT_FLOAT_EQ(g_barFraction, ms / 20000.0f);
        ASSERT_EQ(g_pics.size(), 2u);
        EXPECT_EQ(g_pics[0].shader, 21); // the icon under the bar, then the frame over it
        EXPECT_EQ(g_pics[1].shader, 22);
    }
}

TEST_F(StatusTest, ActionProgressFillsByTheTimeSpent)
{
    struct Case
    {
        // The weapon time is what remains of the action. Activating takes 4000 ms, so 1000 left
        // gives 1 - 1000/4000 = 0.75, and the quick flag halves it to 2000, giving 0.5. Disarming
        // takes 10000 ms, or 6000 when quick. A remainder of 9000 on a 4000 ms action stops at 0
        // instead of going negative.
        int hint, quick, weaponTime;
        float fraction; // negative: no bar
    } cases[] = {
        {HINT_ACTIVATE, 0, 1000, 0.75f},
        {HINT_ACTIVATE, 1, 1000, 0.5f},
        {HINT_DISARM, 0, 2500, 0.75f},
        {HINT_DISARM, 1, 3000, 0.5f},
        {HINT_BREAKABLE_DYNAMITE, 0, 0, -1},
        {HINT_ACTIVATE, 0, 9000, 0},
        {13, 0, 1000, -1},
    };
    const float fill[4] = {1, 1, 1, 0.3f};
    const float back[4] = {0.5f, 0.5f, 0.5f, 0.3f};
    for (const Case& c : cases)
    {
        // This flag is set for the rows without a bar too, so their missing bar comes from the
        // other values of the row.
        cg.snap->ps.pm_flags = 0x80;
        cg.snap->ps.serverCursorHint = c.hint;
        cg.snap->ps.stats[STAT_VKR_FLAGS] = c.quick ? 0x2 : 0;
        cg.snap->ps.weaponTime = c.weaponTime;
        // Called for the drawing it records; the returned text is not needed here.
        statusText();
        std::vector<float> bars = fillsIn(fill, 2), backs = fillsIn(back, 2);
        if (c.fraction < 0)
        {
            EXPECT_TRUE(backs.empty()) << c.hint;
            continue;
        }
        ASSERT_EQ(backs.size(), 1u) << c.hint;
        // A fraction of 0 still draws its fill with no width, so one fill is expected even in the
        // 9000 ms row.
        ASSERT_EQ(bars.size(), 1u) << c.hint;
        // the background is inset by 2 units a side
        EXPECT_NEAR(bars[0] / backs[0], 0.96f * c.fraction, 1e-3f) << c.hint;
    }
}

class UpperRightTest : public StatusTest
{
  protected:
    std::string upperRight()
    {
        clearDrawing();
        CG_DrawUpperRight();
        return paintedText();
    }
};

TEST_F(UpperRightTest, RoundTimerShowsTheTimeLeft)
{
    cgs.gamestate = GS_PLAYING;
    cgs.timelimit = 10;
    // Ten minutes are 600000 ms; less 65000 that leaves 535000 ms, or 8 minutes 55 seconds.
    cgs.levelStartTime = cg.time - 65000; // 8:55 left
    EXPECT_NE(upperRight().find("8:55"), std::string::npos);
    cgs.levelStartTime = cg.time - 700000;
    // The expired timer's alpha is the absolute sine of this angle, about 0.49 here; near 0 the
    // text would be too faint to rely on.
    cg.time = 100785; // sin(0.002 t) well away from 0
    EXPECT_NE(upperRight().find("0:00"), std::string::npos);
    cgs.timelimit = 0;
    EXPECT_EQ(upperRight(), "");
    cgs.gamestate = 1;
    EXPECT_NE(upperRight().find("WARMUP"), std::string::npos);
}

TEST_F(UpperRightTest, RoundTimerPastTheIntRangeBlinksZero)
{
    cgs.gamestate = GS_PLAYING;
    cgs.timelimit = 10;
    // 600000 - (2e9 + 2e9) lies below the int range: the lowest int, time up
    cg.time = 2000000000;
    cgs.levelStartTime = -2000000000;
    std::string text = upperRight();
    EXPECT_NE(text.find("0:00"), std::string::npos) << text;
    // Wrapped to 32 bits, the difference of -3999400000 would become 295567296 ms, which is 4926
    // minutes.
    EXPECT_EQ(text.find("4926"), std::string::npos) << text;
    float blink = (float)std::fabs(std::sin(cg.time * 0.002));
    bool blinking = false;
    // The red value 0.75 picks out the timer's colour, and its alpha must follow the same sine as
    // computed above.
    for (const HostRenderCall& c : drawing())
        if (c.op == HOST_RENDER_SET_COLOR && c.v[0] == 0.75f)
            blinking = std::fabs(c.v[3] - blink) < 1e-4f;
    EXPECT_TRUE(blinking);
    // the same gap the other way round is past the top of the range: the lowest int as well
    cg.time = -2000000000;
    cgs.levelStartTime = 2000000000;
    // The closing time moves along with the clock, so that the block is not hidden as if the
    // automap had just closed.
    cgs.autoMapExpandTime = cg.time - 1000;
    text = upperRight();
    EXPECT_NE(text.find("0:00"), std::string::npos) << text;
    // a large but representable gap still counts down; the automap was closed at a time far
    // from now, which must not overflow either
    cg.time = 2000000000;
    cgs.levelStartTime = 2000000000 - 65000;
    EXPECT_NE(upperRight().find("8:55"), std::string::npos);
}

TEST_F(UpperRightTest, HiddenWhileTheAutomapIsExpandedUnlessInLimbo)
{
    cgs.gamestate = 1;
    cg.time = 100785;
    cgs.autoMapExpanded = ktrue;
    EXPECT_EQ(upperRight(), "");
    cg.snap->ps.pm_flags = 0x4000;
    EXPECT_NE(upperRight().find("WARMUP"), std::string::npos);
    cg.snap->ps.pm_flags = 0;
    cgs.autoMapExpanded = kfalse;
    cgs.autoMapExpandTime = cg.time - 100;
    EXPECT_EQ(upperRight(), "");
    // The block stays away for a short while after the automap closes: still hidden at 100 ms,
    // back at 250 ms.
    cgs.autoMapExpandTime = cg.time - 250;
    EXPECT_NE(upperRight().find("WARMUP"), std::string::npos);
    setCvar("cg_drawFireteamOverlay", "0");
    // The client reads its own copy of the cvar, which has to be refreshed after the change.
    trap_Cvar_Update(&cg_drawFireteamOverlay);
    EXPECT_EQ(upperRight(), "");
}

TEST(FrameRateRingTest, TheHostClockWrapsWithoutFault)
{
    vkr_frameRateRing_t ring;
    std::memset(&ring, 0, sizeof(ring));
    const int top = 2147483647;
    EXPECT_EQ(VKR_FrameRateSample(&ring, top - 20), -1);
    EXPECT_EQ(VKR_FrameRateSample(&ring, top - 10), -1);
    EXPECT_EQ(VKR_FrameRateSample(&ring, top), -1);
    // 10 ms later the clock has wrapped; the first sample is still the time since 0
    EXPECT_EQ(VKR_FrameRateSample(&ring, -top - 1 + 9), 0);
    // The first sample, the long time since 0, has now left the ring, so four steps of 10 ms
    // remain. The wrapped values still count as 10 ms steps because -top - 1 comes one millisecond
    // after top.
    EXPECT_EQ(VKR_FrameRateSample(&ring, -top - 1 + 19), 4000 / 40);
}

TEST(FrameRateRingTest, NothingForThreeCallsThenTheLastFour)
{
    vkr_frameRateRing_t ring;
    std::memset(&ring, 0, sizeof(ring));
    EXPECT_EQ(VKR_FrameRateSample(&ring, 1000), -1);
    EXPECT_EQ(VKR_FrameRateSample(&ring, 1010), -1);
    EXPECT_EQ(VKR_FrameRateSample(&ring, 1020), -1);
    // the first sample is the whole time since 0: 1000 + 10 + 10 + 20
    EXPECT_EQ(VKR_FrameRateSample(&ring, 1040), 4000 / 1040);
    // The ring now holds 10, 10, 20 and 20. Each further call at 1060 adds a step of 0 and drops
    // the oldest, so the total falls to 50, 40, 20 and finally 0.
    EXPECT_EQ(VKR_FrameRateSample(&ring, 1060), 4000 / 60);
    EXPECT_EQ(VKR_FrameRateSample(&ring, 1060), 4000 / 50);
    EXPECT_EQ(VKR_FrameRateSample(&ring, 1060), 4000 / 40);
    EXPECT_EQ(VKR_FrameRateSample(&ring, 1060), 4000 / 20);
    EXPECT_EQ(VKR_FrameRateSample(&ring, 1060), 4000); // total raised to 1
}

} // namespace
} // namespace hudtest
