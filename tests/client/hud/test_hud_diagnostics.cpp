// The diagnostic displays: lagometer columns from known samples, the skill-debug ring, the
// recording line, and the hit-box view's samples, polygons and legend.
#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "cg_items.h"
#include "cg_overlays.h"
#include "hud_trace.h"

namespace hudtest
{
namespace
{

// Checks the diagnostic displays by feeding them known samples and reading back the renderer's
// recorded calls. Lagometer samples go into rings, and the columns drawn from them are collected
// as the records below, each with the colour in force and its left edge, top and height in pixels.
// The debug text and the recording line are read back as glyph text. Hit-box events pass through
// CG_VKRHitDebugEvent into per-layer, per-client slots; CG_VKRHitDebugDraw then expires and counts
// them, and CG_VKRHitDebugOverlay writes its legend from those counts, so it has to run after the
// draw. The rings and slots are globals, which the fixture empties before a test.
struct Column
{
    float r, g, b;
    float x, y, h;
};

// Starts with empty rings and a remote server, since the lagometer draws nothing on a listen
// server. Its set() also updates the module's copies, so a switch takes effect at once.
class DiagnosticsTest : public HudTest
{
  protected:
    void SetUp() override
    {
        HudTest::SetUp();
        std::memset(&lagometer, 0, sizeof(lagometer));
        CG_InitStatsDebug();
        CG_VKRHitDebugReset();
        cgs.localServer = 0;
    }
    void set(const char* name, const char* value)
    {
        host.cvars().set(name, value, HOST_SET_MODULE);
        CG_UpdateCvars();
    }
    // the one-pixel columns of the white picture, each with the colour it was drawn in
    std::vector<Column> columns()
    {
        std::vector<Column> out;
        // A colour set in the renderer holds until the next one, so the calls are walked in order
        // and the current colour is copied into each column found. White is the colour before any
        // is set.
        float r = 1, g = 1, b = 1;
        for (const HostRenderCall& c : drawing())
        {
            if (c.op == HOST_RENDER_SET_COLOR)
            {
                r = c.v[0];
                g = c.v[1];
                b = c.v[2];
            }
            else if (c.op == HOST_RENDER_STRETCH_PIC && c.handle == cgs.media.whiteShader &&
                     c.v[2] == 1.0f)
                out.push_back({r, g, b, c.v[0], c.v[1], c.v[3]});
        }
        return out;
    }
    // the graph's rectangle in pixels
    void graph(float* x, float* y, float* w, float* h)
    {
        *x = 804, *y = 280, *w = 48, *h = 48;
        // The graph's x of 804 lies beyond the 640-wide virtual screen, so the conversion is made
        // with this mode switched on, then off again before anything else is drawn.
        vkr_uiCoordinates = 1;
        CG_AdjustFrom640(x, y, w, h);
        vkr_uiCoordinates = 0;
    }
    // A frame sample is cg.time minus the newest snapshot's time: positive when the frame has run
    // past the snapshot, negative when it still lies before it.
    void frameSample(int offset)
    {
        cg.latestSnapshotTime = cg.time - offset;
        CG_AddLagometerFrameInfo();
    }
    void snapshotSample(int ping, int flags)
    {
        snapshot_t snap;
        std::memset(&snap, 0, sizeof(snap));
        snap.ping = ping;
        snap.snapFlags = flags;
        CG_AddLagometerSnapshotInfo(&snap);
    }
};

TEST_F(DiagnosticsTest, AKeyModelTurnsItsItemsWorldModelInTheRectangle)
{
    cg_items[5].models[0] = 77;
    // a quarter turn of the slow sine: 30 degrees of yaw
    cg.time = 3142;
    size_t before = host.sceneEntities().size();
    CG_DrawKeyModel(5, 10, 20, 64, 64, 0);
    ASSERT_EQ(host.sceneEntities().size(), before + 1);
    const refEntity_t& drawn = host.sceneEntities().back();
    EXPECT_EQ(drawn.hModel, 77);
    EXPECT_EQ(drawn.renderfx, 16);
    // 3142 / 2000 is about pi / 2, where the sine is 1 and the swing at its widest, 30 degrees.
    // The yaw is recovered from the x and y parts of the model's forward axis.
    EXPECT_NEAR(std::atan2(drawn.axis[0][1], drawn.axis[0][0]) * 180 / M_PI, 30, 0.01);
    // an item number outside the table draws nothing
    CG_DrawKeyModel(-1, 10, 20, 64, 64, 0);
    // MAX_ITEMS is the first index past the table, so -1 and this one test both ends.
    CG_DrawKeyModel(MAX_ITEMS, 10, 20, 64, 64, 0);
    EXPECT_EQ(host.sceneEntities().size(), before + 1);
    cg_items[5].models[0] = 0;
}

TEST_F(DiagnosticsTest, FrameSamplesRiseYellowAboveTheMidLineAndFallBlueBelowIt)
{
    set("cg_lagometer", "1");
    frameSample(-30); // the frame lies before the newest snapshot
    frameSample(450); // past it by more than the band holds
    clearDrawing();
    CG_DrawLagometer();
    float ax, ay, aw, ah;
    graph(&ax, &ay, &aw, &ah);
    // The frame band fills a third of the height on each side of the middle line, and 300 ms fill
    // a third. The sample of 450 is therefore held at the full range, and -30 gives a tenth of it.
    float range = ah / 3, mid = ay + ah / 3;
    std::vector<Column> got = columns();
    ASSERT_GE(got.size(), 2u);
    // the newest sample is the rightmost column, clamped to the band
    EXPECT_FLOAT_EQ(got[0].x, ax + aw);
    EXPECT_EQ((got[0].r == 1 && got[0].g == 1 && got[0].b == 0), true);
    EXPECT_NEAR(got[0].h, range, 0.001f);
    EXPECT_NEAR(got[0].y, mid - range, 0.001f);
    EXPECT_FLOAT_EQ(got[1].x, ax + aw - 1);
    EXPECT_EQ((got[1].r == 0 && got[1].g == 0 && got[1].b == 1), true);
    EXPECT_NEAR(got[1].h, range * 30 / 300, 0.001f);
    EXPECT_NEAR(got[1].y, mid, 0.001f);
}

TEST_F(DiagnosticsTest, SnapshotColumnsShowLossDelayAndPing)
{
    set("cg_lagometer", "1");
    snapshotSample(450, 0);               // green, half the band
    snapshotSample(90, 1);                // rate-delayed: yellow
    snapshotSample(0, 0);                 // nothing
    CG_AddLagometerSnapshotInfo(nullptr); // lost: red, the whole band
    clearDrawing();
    CG_DrawLagometer();
    float ax, ay, aw, ah;
    graph(&ax, &ay, &aw, &ah);
    // Snapshot columns use the lower half, with a ping of 900 filling it: 450 gives half the band
    // and 90 a tenth.
    float range = ah / 2;
    std::vector<Column> snaps;
    for (const Column& c : columns())
        if (c.y + c.h >= ay + ah - 0.01f) // the snapshot band stands on the bottom edge
            snaps.push_back(c);
    // Columns come newest first from the right edge, the reverse of the order in which the samples
    // were added: the lost one, then 90, then 450. The ping of 0 draws no column but still takes
    // up its pixel.
    ASSERT_GE(snaps.size(), 3u);
    EXPECT_FLOAT_EQ(snaps[0].x, ax + aw);
    EXPECT_EQ((snaps[0].r == 1 && snaps[0].g == 0 && snaps[0].b == 0), true);
    EXPECT_NEAR(snaps[0].h, range, 0.001f);
    // the zero ping leaves its column empty
    EXPECT_FLOAT_EQ(snaps[1].x, ax + aw - 2);
    EXPECT_EQ((snaps[1].r == 1 && snaps[1].g == 1 && snaps[1].b == 0), true);
    EXPECT_NEAR(snaps[1].h, range * 90 / 900, 0.001f);
    EXPECT_FLOAT_EQ(snaps[2].x, ax + aw - 3);
    EXPECT_EQ((snaps[2].r == 0 && snaps[2].g == 1 && snaps[2].b == 0), true);
    EXPECT_NEAR(snaps[2].h, range * 450 / 900, 0.001f);
}

TEST_F(DiagnosticsTest, TheGraphIsOffByDefaultAndOnAListenServer)
{
    // A sample is stored first, so that the empty drawing is due to the switch and not to an empty
    // ring.
    frameSample(100);
    clearDrawing();
    CG_DrawLagometer();
    EXPECT_TRUE(drawing().empty());
    set("cg_lagometer", "1");
    cgs.localServer = 1;
    CG_DrawLagometer();
    EXPECT_TRUE(drawing().empty());
}

TEST_F(DiagnosticsTest, TheRingsKeepTheNewest128Samples)
{
    for (int i = 0; i < 130; i++)
        frameSample(i);
    // The counter runs on past the ring's size and the slot is its remainder by 128: samples 128
    // and 129 land in slots 0 and 1, while slot 2 still holds sample 2.
    EXPECT_EQ(lagometer.frameCount, 130);
    EXPECT_EQ(lagometer.frameSamples[0], 128);
    EXPECT_EQ(lagometer.frameSamples[1], 129);
    EXPECT_EQ(lagometer.frameSamples[2], 2);
}

TEST_F(DiagnosticsTest, DebugLinesFadeAfterFiveSecondsAndTheSeventhReplacesTheFirst)
{
    set("cg_debugSkills", "1");
    // Seven lines go into six slots, so line0 is overwritten, and the text is drawn with the
    // newest first.
    for (int i = 0; i < 7; i++)
        CG_StatsDebugAddText(va("line%d", i));
    EXPECT_NE(host.consoleText().find("line6\n"), std::string::npos);
    cg.time += 6000;
    clearDrawing();
    CG_DrawStatsDebug();
    std::string text = GlyphText(drawing(), host.renderer());
    EXPECT_EQ(text, "line6line5line4line3line2line1");
    // At 6000 ms a line is 1000 ms into a fade of 4000, so its alpha is 1 - 1000 / 4000 = 0.75.
    // The grey backing has half of that, 0.375. Another 3000 ms bring the age to 9000, where the
    // fade is complete and nothing is drawn.
    bool faded = false, back = false;
    for (const HostRenderCall& c : drawing())
        if (c.op == HOST_RENDER_SET_COLOR)
        {
            faded |= c.v[0] == 1 && std::fabs(c.v[3] - 0.75f) < 1e-6f;
            back |= c.v[0] == 0.5f && std::fabs(c.v[3] - 0.375f) < 1e-6f;
        }
    EXPECT_TRUE(faded);
    EXPECT_TRUE(back);
    cg.time += 3000;
    clearDrawing();
    CG_DrawStatsDebug();
    EXPECT_EQ(GlyphText(drawing(), host.renderer()), "");
}

TEST_F(DiagnosticsTest, DebugLinesNeedTheSwitchAndReachTheConsoleWithoutControls)
{
    CG_StatsDebugAddText("ignored");
    EXPECT_EQ(host.consoleText().find("ignored"), std::string::npos);
    set("cg_debugSkills", "1");
    // Both the line feed and the escape character are dropped from the text, and the line feed
    // found after "ab" is the one added to end the line.
    CG_StatsDebugAddText("a\nb\x1b");
    EXPECT_NE(host.consoleText().find("ab\n"), std::string::npos);
}

TEST_F(DiagnosticsTest, TheRecordingLineNamesWhatIsRecorded)
{
    set("cg_recording_showstatusline", "1");
    set("cl_waverecording", "1");
    set("cl_wavefilename", "take");
    set("cl_waveoffset", "4096");
    clearDrawing();
    CG_DrawDemoRecording();
    // The offset is shown in units of 1024, so 4096 reads 4k.
    EXPECT_EQ(GlyphText(drawing(), host.renderer()), "RECORDING audio take: 4k ");
    set("cg_recording_statusline", "0");
    clearDrawing();
    CG_DrawDemoRecording();
    // A cg_recording_statusline of 0 hides the line even though the other switch and the recording
    // are still on.
    EXPECT_TRUE(drawing().empty());
}

// ---- hit-box view

entityState_t boxEvent(int client, int layer, int kind, int time)
{
    entityState_t es;
    std::memset(&es, 0, sizeof(es));
    es.dmgFlags = VKR_HIT_DEBUG_BOX_EVENT;
    es.otherEntityNum = client;
    es.effect1Time = layer;
    es.effect2Time = kind;
    es.time = time;
    es.time2 = (int)((unsigned)time - 50u); // a source time a little earlier, wrapping
    // The event reuses six vectors of the entity state as the low and high corners of three boxes.
    // Region 0 runs from 0 to 8, region 1 from 10 to 18 and region 2 from 20 to 28 on all axes,
    // which is valid until a test changes something.
    float* lows[3] = {es.pos.trBase, es.angles, es.apos.trBase};
    float* highs[3] = {es.origin2, es.angles2, es.apos.trDelta};
    for (int region = 0; region < 3; region++)
        for (int axis = 0; axis < 3; axis++)
        {
            lows[region][axis] = (float)(10 * region);
            highs[region][axis] = (float)(10 * region + 8);
        }
    return es;
}

// Adds a snapshot in which the local player is client 0, so a sample for client 0 is the player's
// own, and an unrotated view.
class HitDebugTest : public DiagnosticsTest
{
  protected:
    void SetUp() override
    {
        DiagnosticsTest::SetUp();
        setSnapshot(PM_NORMAL);
        cg.snap->ps.clientNum = 0;
        AxisClear(cg.refdef.viewaxis);
    }
    // A single call may carry several polygons, so their counts are summed instead of the calls;
    // the total does not depend on how the edges are batched.
    int polygons()
    {
        int n = 0;
        for (const HostRenderCall& c : drawing())
            if (c.op == HOST_RENDER_ADD_POLY)
                n += c.ints[1];
        return n;
    }
};

TEST_F(HitDebugTest, ValidSamplesAreKeptAndInvalidOnesSwallowed)
{
    struct
    {
        const char* name;
        entityState_t es;
        bool kept;
    } cases[] = {
        {"sound", boxEvent(5, 0, 0, cg.time), true},
        {"client 70", boxEvent(70, 0, 0, cg.time), false},
        {"layer 3", boxEvent(5, 3, 0, cg.time), false},
        {"kind 2", boxEvent(5, 0, 2, cg.time), false},
        {"from the future", boxEvent(5, 1, 0, cg.time + 201), false},
        {"too old", boxEvent(5, 1, 0, cg.time - 1101), false},
        // times at the ends of the int range are judged without wrapping
        {"oldest time", boxEvent(5, 1, 0, INT_MIN), false},
        {"latest time", boxEvent(5, 1, 0, INT_MAX), false},
    };
    for (auto& c : cases)
    {
        CG_VKRHitDebugReset();
        // The return value says that the event was a box event, not that it was stored. Refused
        // samples give 1 as well, and only the event without the box flag, at the end, gives 0.
        EXPECT_EQ(CG_VKRHitDebugEvent(&c.es), 1) << c.name;
        // A refused layer or client may lie outside the sample table, so the lookup falls back to
        // a slot inside it. After the reset that slot is empty unless the event was wrongly stored
        // there.
        int layer = c.es.effect1Time < 3 ? c.es.effect1Time : 0;
        int client = c.es.otherEntityNum < 64 ? c.es.otherEntityNum : 5;
        EXPECT_EQ(cgHitDebug.samples[layer][client].valid != 0, c.kept) << c.name;
    }
    entityState_t rail = boxEvent(5, 0, 0, cg.time);
    rail.dmgFlags = 0;
    EXPECT_EQ(CG_VKRHitDebugEvent(&rail), 0);
}

TEST_F(HitDebugTest, BoxesMustBeFiniteOrderedAndShorterThan1024)
{
    // Only one axis of the first box is changed, so a single bad extent must reject the whole
    // sample. The length has to stay below 1024, and a high end under the low one fails.
    // Comparisons with NaN are false, so an order check alone could let it pass.
    struct
    {
        float low, high;
        bool kept;
    } cases[] = {
        {0, 1023.9f, true}, {0, 1024, false}, {5, 4, false}, {-INFINITY, 0, false}, {0, NAN, false},
    };
    for (const auto& c : cases)
    {
        CG_VKRHitDebugReset();
        entityState_t es = boxEvent(2, 0, 0, cg.time);
        es.pos.trBase[1] = c.low;
        es.origin2[1] = c.high;
        CG_VKRHitDebugEvent(&es);
        EXPECT_EQ(cgHitDebug.samples[0][2].valid != 0, c.kept) << c.low << ".." << c.high;
    }
}

TEST_F(HitDebugTest, ANinthShotSampleDropsTheOldestOfItsLayer)
{
    for (int client = 1; client <= 8; client++)
    {
        // The times rise with the client number, from 99 ms ago for client 1 to 92 ms ago for
        // client 8, which makes client 1 the oldest of a full shot layer when the ninth arrives.
        entityState_t es = boxEvent(client, VKR_HIT_DEBUG_SHOT, 0, cg.time - 100 + client);
        CG_VKRHitDebugEvent(&es);
        entityState_t current = boxEvent(client, VKR_HIT_DEBUG_CURRENT, 0, cg.time);
        CG_VKRHitDebugEvent(&current);
    }
    entityState_t ninth = boxEvent(9, VKR_HIT_DEBUG_SHOT, 0, cg.time);
    CG_VKRHitDebugEvent(&ninth);
    EXPECT_FALSE(cgHitDebug.samples[VKR_HIT_DEBUG_SHOT][1].valid);
    EXPECT_TRUE(cgHitDebug.samples[VKR_HIT_DEBUG_SHOT][2].valid);
    EXPECT_TRUE(cgHitDebug.samples[VKR_HIT_DEBUG_SHOT][9].valid);
    // the current layer never makes room
    entityState_t tenth = boxEvent(10, VKR_HIT_DEBUG_CURRENT, 0, cg.time);
    CG_VKRHitDebugEvent(&tenth);
    for (int client : {1, 2, 3, 4, 5, 6, 7, 8, 10})
        EXPECT_TRUE(cgHitDebug.samples[VKR_HIT_DEBUG_CURRENT][client].valid) << client;
}

TEST_F(HitDebugTest, EachVisibleSampleOutlinesThreeBoxesOfTwelveEdges)
{
    // Client 0 is the local player, so this sample is hidden until the third-person view is
    // switched on below.
    entityState_t own = boxEvent(0, 0, 0, cg.time - 300);
    entityState_t other = boxEvent(4, 1, 1, cg.time - 500);
    CG_VKRHitDebugEvent(&own);
    CG_VKRHitDebugEvent(&other);
    clearDrawing();
    CG_VKRHitDebugDraw();
    // the own sample is not drawn in first person
    EXPECT_EQ(polygons(), 36);
    // Only drawn samples are counted: one, of the mesh kind. The age is that of the oldest one
    // drawn, so adding the own sample of 300 ms leaves it at 500 while the polygons double to 2 x
    // 3 x 12 = 72.
    EXPECT_EQ(cgHitDebug.visible, 1);
    EXPECT_EQ(cgHitDebug.meshes, 1);
    EXPECT_EQ(cgHitDebug.age, 500);
    cg.renderingThirdPerson = ktrue;
    clearDrawing();
    CG_VKRHitDebugDraw();
    EXPECT_EQ(polygons(), 72);
    EXPECT_EQ(cgHitDebug.age, 500);
}

TEST_F(HitDebugTest, TheLegendHasAThirdLineOnlyForMeshBounds)
{
    entityState_t solid = boxEvent(4, 0, 0, cg.time);
    CG_VKRHitDebugEvent(&solid);
    // This draw fills in the count and the age for the legend; its own calls are then cleared, so
    // the text searched is the overlay's alone.
    CG_VKRHitDebugDraw();
    clearDrawing();
    CG_VKRHitDebugOverlay();
    std::string text = GlyphText(drawing(), host.renderer());
    EXPECT_NE(text.find(Shadowed("Hitboxes: 1 samples; max age 0 ms")), std::string::npos);
    EXPECT_EQ(text.find(Shadowed("Affected pose")), std::string::npos);
    entityState_t mesh = boxEvent(6, 0, 1, cg.time);
    CG_VKRHitDebugEvent(&mesh);
    CG_VKRHitDebugDraw();
    clearDrawing();
    CG_VKRHitDebugOverlay();
    text = GlyphText(drawing(), host.renderer());
    EXPECT_NE(text.find(Shadowed("Affected pose: triangle BOUNDS")), std::string::npos);
}

TEST_F(HitDebugTest, SamplesExpireAndATimeJumpBackEmptiesEveryLayer)
{
    entityState_t es = boxEvent(4, 0, 0, cg.time);
    CG_VKRHitDebugEvent(&es);
    // Gives the next draw an earlier time to compare with. When cg.time then falls by 10 ms, the
    // samples belong to a timeline that was left, and they are dropped although none is old.
    CG_VKRHitDebugDraw();
    cg.time -= 10;
    CG_VKRHitDebugDraw();
    EXPECT_FALSE(cgHitDebug.samples[0][4].valid);
    es = boxEvent(4, 0, 0, cg.time);
    CG_VKRHitDebugEvent(&es);
    // One millisecond past the 1100 ms a sample may live, so the next draw removes it and counts
    // nothing visible.
    cg.time += 1101;
    CG_VKRHitDebugDraw();
    EXPECT_FALSE(cgHitDebug.samples[0][4].valid);
    EXPECT_EQ(cgHitDebug.visible, 0);
}

} // namespace
} // namespace hudtest
