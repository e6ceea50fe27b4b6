// Screen blends and body sounds: the scope black-in, the hurt tint, the aspect matte and the
// heartbeat's slowing beat, drawn on a 640 x 480 screen (0.75 pixels per wide-canvas unit).
#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "bg_items.h"
#include "bg_weapondefs.h"
#include "cg_draw2d.h"
#include "hud_host.h"

namespace hudtest
{
namespace
{

class BlendTest : public HudTest
{
  protected:
    void SetUp() override
    {
        HudTest::SetUp();
        setSnapshot(PM_NORMAL);
        cg.snap->ps.stats[STAT_HEALTH] = 100;
        cg.predictedPlayerState = cg.snap->ps;
        cg.clientNum = 0;
    }
    // the filled rectangles (white picture) with the colour they were drawn in
    struct Fill
    {
        float x, y, w, h, alpha;
    };
    std::vector<Fill> fills()
    {
        std::vector<Fill> out;
        float alpha = 1;
        for (const HostRenderCall& c : drawing())
        {
            if (c.op == HOST_RENDER_SET_COLOR)
                alpha = c.v[3];
            else if (c.op == HOST_RENDER_STRETCH_PIC && shaderName(c.handle) == "white")
                out.push_back({c.v[0], c.v[1], c.v[2], c.v[3], alpha});
        }
        return out;
    }
    int heartbeats()
    {
        int n = 0;
        for (const HostSoundCall& s : host.sounds())
            if (s.sfx == cgHudMedia.vkrHeartbeat)
                n++;
        return n;
    }
};

TEST_F(BlendTest, ScopeComingUpFadesInFromBlackOver400ms)
{
    int scoped = -1;
    for (int w = 63; w >= 1; w--)
        if (BG_IsScopedWeapon(w))
            scoped = w;
    ASSERT_GT(scoped, 0);
    const float keptScope = weaponDef[scoped].scoped;
    weaponDef[scoped].scoped = 4; // the weapon files are not read here
    cg.weaponSelect = scoped;
    struct Case
    {
        int since;
        float alpha; // -1: nothing drawn
    } cases[] = {{0, 1}, {100, 0.75f}, {399, 0.0025f}, {400, -1}};
    for (const Case& c : cases)
    {
        cg.zoomTime = cg.time - c.since;
        clearDrawing();
        CG_DrawUnderHudBlends();
        std::vector<Fill> f = fills();
        if (c.alpha < 0)
        {
            EXPECT_TRUE(f.empty()) << c.since;
            continue;
        }
        ASSERT_EQ(f.size(), 1u) << c.since;
        EXPECT_NEAR(f[0].alpha, c.alpha, 1e-4) << c.since;
        // the cover overshoots the screen: x -5 and y -85 units of the wide canvas
        EXPECT_LT(f[0].x, 0);
        EXPECT_LT(f[0].y, 0);
        EXPECT_GT(f[0].x + f[0].w, 640);
        EXPECT_GT(f[0].y + f[0].h, 480);
    }
    // while mounted or the like the clock follows, so no black-in comes after
    cg.snap->ps.eFlags = 0x8000;
    cg.zoomTime = cg.time - 100;
    clearDrawing();
    CG_DrawUnderHudBlends();
    EXPECT_TRUE(fills().empty());
    EXPECT_EQ(cg.zoomTime, cg.time);
    weaponDef[scoped].scoped = keptScope;
}

TEST_F(BlendTest, HurtTintFollowsBloodFlashClampedToOne)
{
    cg.v_dmg_time = cg.time + 500;
    cg.v_dmg_pitch = 10; // |500 x 10 x 0.002| = 10, capped at 5, x 0.14 = 0.7
    struct Case
    {
        const char* flash;
        float alpha;
    } cases[] = {{"1", 0.7f}, {"2", 0.7f}, {"0.5", 0.35f}, {"0", 0}, {"-1", 0}};
    for (const Case& c : cases)
    {
        setCvar("cg_bloodFlash", c.flash);
        trap_Cvar_Update(&cg_bloodFlash);
        clearDrawing();
        CG_DrawFireAndDamageBlends();
        std::vector<Fill> f = fills();
        ASSERT_EQ(f.size(), 1u) << c.flash;
        EXPECT_NEAR(f[0].alpha, c.alpha, 1e-5) << c.flash;
    }
}

TEST_F(BlendTest, AspectMatteBarsOnlyWhenTheScreenIsNotThePictureShape)
{
    setCvar("cg_wideScreen", "0");
    struct Case
    {
        int width, height;
        const char* mode;
        int bars;
    } cases[] = {{1024, 768, "0", 2},
                 {1920, 1080, "0", 0},
                 {1024, 768, "2", 0},
                 {1680, 1050, "1", 0},
                 {1680, 1050, "0", 2}};
    for (const Case& c : cases)
    {
        setScreen(c.width, c.height);
        setCvar("cg_aspectMode", c.mode);
        clearDrawing();
        CG_DrawAspectMatte();
        EXPECT_EQ((int)fills().size(), c.bars) << c.width << "x" << c.height << " " << c.mode;
    }
}

TEST_F(BlendTest, ABurningPlayerHearsTheFlamesAndTheirCrackle)
{
    cg_fxMedia.flameSound = trap_S_RegisterSound("sound/test/flame.wav", kfalse);
    cg_fxLibMedia.flameCrackSound = trap_S_RegisterSound("sound/test/crack.wav", kfalse);
    ASSERT_NE(cg_fxMedia.flameSound, cg_fxLibMedia.flameCrackSound);
    cg.snap->ps.onFireStart = cg.time + 500;
    cg.v_noFireTime = cg.time - 2000;
    size_t before = host.sounds().size();
    CG_DrawFireAndDamageBlends();
    int flame = -1, crack = -1;
    for (size_t i = before; i < host.sounds().size(); i++)
    {
        if (host.sounds()[i].sfx == cg_fxMedia.flameSound)
            flame = host.sounds()[i].volume;
        if (host.sounds()[i].sfx == cg_fxLibMedia.flameCrackSound)
            crack = host.sounds()[i].volume;
    }
    EXPECT_GT(flame, 0);
    EXPECT_EQ(crack, flame);
    cg.snap->ps.onFireStart = 0;
}

TEST_F(BlendTest, HeartbeatSlowsFrom600msToNearlyASecond)
{
    const int hit = cg.time;
    cg.vkrHeartbeatNext = hit;
    cg.vkrHeartbeatUntil = hit + 7500;
    struct Step
    {
        int at; // ms after the hit
        bool beats;
        int next; // ms after the hit of the next beat
    } steps[] = {
        {1, true, 601},      // more than 6 s left: 600
        {300, false, 601},   // not yet
        {1600, true, 2206},  // 5900 left: 600 + 100 / 15
        {7499, true, 8498},  // 1 left: 600 + 5999 / 15
        {8600, false, 8498}, // over
    };
    for (const Step& s : steps)
    {
        cg.time = hit + s.at;
        int before = heartbeats();
        CG_UpdateBodySounds();
        EXPECT_EQ(heartbeats() - before, s.beats ? 1 : 0) << s.at;
        EXPECT_EQ(cg.vkrHeartbeatNext - hit, s.next) << s.at;
    }
}

// hit 1000 ms before the clock's end, the heartbeat's end lies past the wrap: 7499 ms left
// a millisecond later, so it beats and the next beat is 600 ms on, at INT_MAX - 399
TEST_F(BlendTest, HeartbeatCountsItsTimeLeftAcrossTheClocksWrap)
{
    const int saved = cg.time;
    cg.time = INT_MAX - 999;
    cg.vkrHeartbeatNext = INT_MAX - 1000;
    cg.vkrHeartbeatUntil = INT_MIN + 6499; // INT_MAX - 1000 + 7500
    int before = heartbeats();
    CG_UpdateBodySounds();
    EXPECT_EQ(heartbeats() - before, 1);
    EXPECT_EQ(cg.vkrHeartbeatNext, INT_MAX - 399);
    cg.time = saved;
}

} // namespace
} // namespace hudtest
