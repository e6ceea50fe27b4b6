// The effect library in the recording host's box world (a floor under z = 0 and a wall whose
// face is the plane x = 140): fragments that fall, bounce, sound, mark and break; the volume
// rule of world sounds; flashbang blindness, deafness, white-out and ringing.
#include <climits>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "bg_weapondefs.h"
#include "cg_fxlib.h"
#include "cg_players.h"
#include "cg_weapons.h"
#include "effects_host.h"

namespace
{

// The value fixedRand hands out for each draw, so a test decides random picks in advance. Picks
// that take a remainder follow from it: with 4, entry 4 % 3 = 1 of a bank of three and entry 4 % 4
// = 0 of a bank of four. SetUp puts it back to 0.
int g_fixedRand = 0;
int fixedRand(void)
{
    return g_fixedRand;
}

// One recorded call of the wrapped CG_Explodef, reduced to the arguments the tests compare; type,
// sound and the gravity switch are dropped.
struct Burst
{
    float origin[3];
    float dir[3];
    int mass;
    int shader;
};
// Lives at file scope because the wrapper is a free function and can't reach the fixture. Entries
// pile up over frames until SetUp clears them.
std::vector<Burst> g_bursts;

} // namespace

// the debris burst of a breaking fragment, recorded
extern "C" void __wrap__Z11CG_ExplodefPfS_iiiii(vec3_t origin, vec3_t dir, int mass, int type,
                                                qhandle_t sound, int forceLowGrav, qhandle_t shader)
{
    (void)type, (void)sound, (void)forceLowGrav;
    // The vectors are copied element by element because they arrive as pointers into the caller's
    // storage. The real function is not called from here, so a breaking fragment adds no debris to
    // the local entity list and localEntCount can be expected to fall to 0.
    g_bursts.push_back({{origin[0], origin[1], origin[2]}, {dir[0], dir[1], dir[2]}, mass, shader});
}

namespace
{

// Base fixture of the effect tests. gtest builds a new object per test, so host and snap start
// anew, while cg, cgs, the cvars and the media table are globals that carry values from one test
// to the next unless SetUp sets them.
class FxLibTest : public ::testing::Test
{
  protected:
    FxHost host;
    snapshot_t snap;

    void SetUp() override
    {
        // Clearing comes first: it also nulls the pointers inside cg and sets cg.time to 0, so
        // refdef_current, snap and the clock have to be set after it.
        std::memset(&cg, 0, sizeof(cg));
        std::memset(&cgs, 0, sizeof(cgs));
        std::memset(&snap, 0, sizeof(snap));
        g_fixedRand = 0;
        g_bursts.clear();
        CG_SetEffectRandom(fixedRand);
        vkrSmokeNewBBox = 0;
        cg_blood.integer = 1;
        cg_bloodTime.integer = 120;
        cg_markTime.integer = 20000;
        cg.refdef_current = &cg.refdef;
        cg.snap = &snap;
        cgs.screenXScale = cgs.screenYScale = 1;
        cgs.gamestate = GS_PLAYING;
        // A living player is the default, since the flash overlay and the ringing are skipped at
        // health 0.
        cg.predictedPlayerState.stats[STAT_HEALTH] = 100;
        // The eye stands 64 units above the floor and looks along +y, which puts the wall at x =
        // 140 on the viewer's right.
        lookFrom(0, 0, 64, 0, 1);
        setTime(1000);
        CG_InitEffects();
        fillSoundBanks();
    }
    // The random source is a global setting that would outlive the test, so the fixed one is taken
    // out again.
    void TearDown() override { CG_SetEffectRandom(nullptr); }

    // distinct handles per bank entry: brass 100 + 10 bank + i, rubble 200 + i, glass 300 + i,
    // casing 1000 + 100 bank + 10 set + i
    static void fillSoundBanks()
    {
        // The number ranges must not overlap, or a test could not tell from a handle which bank
        // was picked. Brass stays below the rubble's 200 as long as there are at most ten brass
        // banks; a casing handle such as 1110 reads back as bank 1, set 1, entry 0.
        cgFxLibMedia_t& m = cg_fxLibMedia;
        for (int b = 0; b < BRASSSOUND_MAX; b++)
            for (int i = 0; i < 3; i++)
                m.sfx_brassSound[b][i] = 100 + 10 * b + i;
        for (int i = 0; i < 3; i++)
        {
            m.sfx_rubbleBounce[i] = 200 + i;
            m.vkrGlassFallSounds[i] = 300 + i;
        }
        for (int b = 0; b < 5; b++)
            for (int s = 0; s < 2; s++)
                for (int i = 0; i < 4; i++)
                    m.vkrCasingSounds[b][s][i] = 1000 + 100 * b + 10 * s + i;
        for (int i = 0; i < 5; i++)
            m.bloodDotShaders[i] = 50 + i;
        m.vkrImpactFlare = 77;
        m.vkrDeafBeep = 78;
    }

    // the viewer at a point, looking along (fx, fy) in the horizontal plane
    void lookFrom(float x, float y, float z, float fx, float fy)
    {
        // The direction is used as given, so (fx, fy) must have length 1. The second axis is the
        // forward turned 90 degrees to the left: looking along (0, 1) gives (-1, 0).
        VectorSet(cg.refdef.vieworg, x, y, z);
        VectorSet(cg.refdef.viewaxis[0], fx, fy, 0);
        VectorSet(cg.refdef.viewaxis[1], -fy, fx, 0);
        VectorSet(cg.refdef.viewaxis[2], 0, 0, 1);
        cg.refdef.fov_x = 90;
    }
    // Moves the clock and derives the frame length from the step, so cg.time has to hold the
    // previous time when this is called. Passing the present time again gives a frame of 0 ms.
    void setTime(int time)
    {
        cg.frametime = time - cg.time;
        cg.time = time;
    }
    // One client frame of effects. The host's lists are emptied before the effects are added, so
    // afterwards they hold what this frame alone produced; tests that count over several frames
    // add up the sizes themselves.
    void frame(int time)
    {
        setTime(time);
        host.clearScene();
        CG_AddEffectsToScene();
    }
    // Gives the floor, brush 0 of the world, a surface material. The number sits in the top eight
    // bits of the flags and replaces the other flags; values up to 127 fit without reaching the
    // sign bit.
    void setFloorMaterial(int material)
    {
        for (HostPlane& p : host.world.brushes()[0].planes)
            p.surfaceFlags = material << 24;
    }
    // Takes a fragment from the library's own pool and lets it fall from a point, starting now.
    // The drawn origin gets the same point as the trajectory, so the two agree before the first
    // frame. With 20 seconds to live it outlasts the loops here; speed, marks and flags are left
    // to the test.
    static localEntity_t* fragmentAt(float x, float y, float z, int bounceSound)
    {
        localEntity_t* le = CG_AllocLocalEntity();
        le->leType = LE_FRAGMENT;
        le->startTime = cg.time;
        le->endTime = cg.time + 20000;
        le->pos.trType = TR_GRAVITY;
        le->pos.trTime = cg.time;
        VectorSet(le->pos.trBase, x, y, z);
        VectorCopy(le->pos.trBase, le->refEntity.origin);
        le->bounceFactor = 0.3f;
        le->leBounceSoundType = bounceSound;
        le->refEntity.hModel = 9;
        return le;
    }
    // A hand-made hit on a level surface, for calling the bounce rules without tracing. The
    // default point (20, 0, 0) is about 67 units from the eye at height 64, inside the 80 units
    // where a sound with range 800 keeps its full volume.
    static trace_t hitOn(int material, float x = 20, float y = 0, float z = 0)
    {
        trace_t tr;
        std::memset(&tr, 0, sizeof(tr));
        tr.fraction = 0.5f;
        VectorSet(tr.endpos, x, y, z);
        VectorSet(tr.plane.normal, 0, 0, 1);
        tr.surfaceFlags = material << 24;
        return tr;
    }
};

// --- the volume rule

TEST_F(FxLibTest, SoundVolumeFallsWithDistanceFromTheListener)
{
    // Results for volume 127 and range 800, truncated to whole numbers. Attenuation is the share
    // taken away: 81.28 x (1 - 0.5) = 40.64 gives 40, and 81.28 x (1 - 1.5) is negative and held
    // at 0. The distance variant scales the distance by 0.8, so 125 counts as 100.
    struct Case
    {
        float distance;
        int linear, distanceVariant;
        float attenuation;
        int expected;
    } cases[] = {
        {100, 0, 0, 0, 81},    // (80 / 100)^2 x 127
        {50, 0, 0, 0, 127},    // nearer than 0.1 range counts as 0.1 range
        {1000, 0, 0, 0, 0},    // 0.81 truncated
        {100, 1, 0, 0, 10},    // 8 / 100 x 127
        {125, 0, 1, 0, 81},    // counts as 100
        {100, 0, 0, 0.5f, 40}, // 81.28 halved
        {100, 0, 0, 1.5f, 0},  // negative becomes 0
    };
    for (const Case& c : cases)
    {
        vkr_fragmentSoundContext_t context;
        std::memset(&context, 0, sizeof(context));
        context.distanceVariant = c.distanceVariant;
        context.attenuation = c.attenuation;
        // An offset from the listener, not a point in the world: as a point, the eye height of 64
        // would turn the first row's 100 units into 118.7 and its volume into 57.
        const vec3_t at = {c.distance, 0, 0};
        EXPECT_EQ(VKR_CG_SoundVolume(at, 127, 800, c.linear, &context), c.expected)
            << "distance " << c.distance << " linear " << c.linear;
    }
}

// --- bounce sounds

TEST_F(FxLibTest, BounceSoundBankFollowsTypeAndMaterial)
{
    g_fixedRand = 4; // entry 1 of three, entry 0 of four
    // The type after the call is half of the rule: a bounce that picks a sound sets it to
    // LEBS_NONE so that later bounces are quiet, while a silent surface leaves it alone. Casing
    // types are plain numbers that select a casing bank, 8 being bank 1.
    struct Case
    {
        int type, material, soundEnvironment;
        int expectedSfx; // 0: silent
        int typeAfter;
    } cases[] = {
        {LEBS_BRASS, 3, 0, 100 + 10 * BRASSSOUND_METAL + 1, LEBS_NONE},
        {LEBS_BRASS, 5, 0, 100 + 10 * BRASSSOUND_WOOD + 1, LEBS_NONE},
        {LEBS_BRASS, 0, 0, 100 + 10 * BRASSSOUND_STONE + 1, LEBS_NONE},
        {LEBS_BRASS, 7, 0, 0, LEBS_BRASS}, // silent surface: kept for a later bounce
        {LEBS_ROCK, 7, 0, 201, LEBS_NONE}, // rubble sounds on any surface
        {LEBS_BONE, 0, 0, 301, LEBS_NONE},
        {8, 0, 0, 1100, LEBS_NONE}, // casing bank 1, first set
        {8, 0, 2, 1110, LEBS_NONE}, // second set in sound environment 2
        {11, 32, 0, 0, 11},
        {LEBS_BLOOD, 0, 0, 0, LEBS_BLOOD}, // no sound of its own
    };
    for (const Case& c : cases)
    {
        // The rules are called directly, with no frame in between to empty the list, so each case
        // clears it.
        host.sounds.clear();
        cg.vkrSoundEnvironment = c.soundEnvironment;
        localEntity_t le;
        std::memset(&le, 0, sizeof(le));
        le.leBounceSoundType = c.type;
        trace_t tr = hitOn(c.material);
        CG_FragmentBounceSound(&le, &tr);
        if (c.expectedSfx)
        {
            ASSERT_EQ(host.sounds.size(), 1u) << "type " << c.type << " material " << c.material;
            EXPECT_EQ(host.sounds[0].sfx, c.expectedSfx);
            // The sound is placed in the world and belongs to no entity.
            EXPECT_EQ(host.sounds[0].entity, -1);
            EXPECT_EQ(host.sounds[0].volume, 127); // within 80 units of the listener
        }
        else
            EXPECT_TRUE(host.sounds.empty()) << "type " << c.type << " material " << c.material;
        EXPECT_EQ(le.leBounceSoundType, c.typeAfter) << "type " << c.type;
    }
}

// Unlike a silent material, distance does not save the sound for later. About 5000 units away the
// volume truncates to 0, yet the type is already cleared, so the second bounce right beside the
// listener stays quiet too.
TEST_F(FxLibTest, AnInaudibleFirstBounceUsesUpTheSound)
{
    localEntity_t le;
    std::memset(&le, 0, sizeof(le));
    le.leBounceSoundType = LEBS_BRASS;
    trace_t far = hitOn(0, 0, 5000, 0);
    CG_FragmentBounceSound(&le, &far);
    EXPECT_EQ(le.leBounceSoundType, LEBS_NONE);
    trace_t near = hitOn(0);
    CG_FragmentBounceSound(&le, &near);
    EXPECT_TRUE(host.sounds.empty());
}

// The scope picture is an extra pass over the same scene. The rule must leave before it touches
// the type, or that pass would use up the sound the main view should play.
TEST_F(FxLibTest, NoBounceSoundWhileTheScopePictureIsDrawn)
{
    localEntity_t le;
    std::memset(&le, 0, sizeof(le));
    le.leBounceSoundType = LEBS_BRASS;
    trace_t tr = hitOn(0);
    cg.vkrPortalScopeRendering = ktrue;
    CG_FragmentBounceSound(&le, &tr);
    EXPECT_TRUE(host.sounds.empty());
    EXPECT_EQ(le.leBounceSoundType, LEBS_BRASS);
}

// --- the per-frame rule in the box world

TEST_F(FxLibTest, AFallingCasingSettlesOnTheFloorAndSoundsOnce)
{
    localEntity_t* le = fragmentAt(40, 0, 30, LEBS_BRASS);
    int soundCount = 0;
    // The loop runs well past the landing, so a second sound from a later small bounce or from
    // resting on the floor would show up in the count.
    for (int t = 1050; t <= 4000; t += 50)
    {
        frame(t);
        soundCount += (int)host.sounds.size();
        if (!host.sounds.empty())
        {
            EXPECT_EQ(host.sounds[0].sfx, 100 + 10 * BRASSSOUND_STONE);
        }
    }
    EXPECT_EQ(soundCount, 1);
    EXPECT_EQ(le->pos.trType, TR_STATIONARY);
    EXPECT_NEAR(le->refEntity.origin[2], 0, 1.0f); // on the floor, less the trace's margin
    ASSERT_EQ(host.entities.size(), 1u);           // still drawn while resting
}

// Follows the kept sound type through a whole flight: the landing on material 7 makes no sound and
// leaves LEBS_BRASS in place, so the next landing, on stone, can still use it.
TEST_F(FxLibTest, ACasingFirstLandingOnASilentFloorSoundsOnItsNextBounceOnStone)
{
    setFloorMaterial(7);
    localEntity_t* le = fragmentAt(40, 0, 30, LEBS_BRASS);
    for (int t = 1050; t <= 1500 && le->pos.trType != TR_STATIONARY; t += 50)
    {
        frame(t);
        EXPECT_TRUE(host.sounds.empty());
    }
    setFloorMaterial(0);
    // A relaunch needs the type, the start time and the speed together, because the position is
    // computed from the time since trTime. With the old start time the casing would jump ahead
    // instead of rising from where it lies.
    le->pos.trType = TR_GRAVITY; // knocked up again
    le->pos.trTime = cg.time;
    VectorSet(le->pos.trDelta, 0, 0, 200);
    int soundCount = 0;
    for (int t = cg.time + 50; t <= 4000; t += 50)
    {
        frame(t);
        soundCount += (int)host.sounds.size();
    }
    EXPECT_EQ(soundCount, 1);
}

TEST_F(FxLibTest, TheFlamesOfABurningFragmentRiseAgainstItsFlight)
{
    struct Case
    {
        const char* what;
        int trType;
        float vx;
        bool backwards; // the flames lean against the motion
    } cases[] = {{"resting", TR_STATIONARY, 0, false}, {"flying forward", TR_GRAVITY, 300, true}};
    cg_fxLibMedia.onFireShader = 501;
    cg_fxLibMedia.onFireShader2 = 502;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Drops the previous case's fragment, which would still be burning and would double the
        // number of flame passes.
        CG_InitLocalEntities();
        localEntity_t* le = fragmentAt(40, 0, 60, LEBS_NONE);
        le->pos.trType = c.trType;
        VectorSet(le->pos.trDelta, c.vx, 0, 0);
        // The burning window has to contain the frame's time: it opens 10 ms before now and the
        // frame is drawn 50 ms after.
        le->onFireStart = cg.time - 10;
        le->onFireEnd = cg.time + 5000;
        frame(cg.time + 50);
        int passes = 0;
        for (const refEntity_t& re : host.entities)
        {
            if (re.customShader != cg_fxLibMedia.onFireShader &&
                re.customShader != cg_fxLibMedia.onFireShader2)
                continue;
            passes++;
            // Both flame passes need a direction of length 1. At rest it points straight up; in
            // flight along +x it gains a negative x part but still rises.
            EXPECT_NEAR(VectorLength(re.fireRiseDir), 1, 1e-4);
            if (c.backwards)
            {
                EXPECT_LT(re.fireRiseDir[0], 0);
                EXPECT_GT(re.fireRiseDir[2], 0);
            }
            else
            {
                EXPECT_FLOAT_EQ(re.fireRiseDir[2], 1);
            }
        }
        EXPECT_EQ(passes, 2);
    }
}

// Both fragments start paused. The one 10 units up has nothing close beneath it and starts to
// fall, while the one 3 units up still finds the floor and stays paused, so the downward probe
// reaches somewhere between these heights.
TEST_F(FxLibTest, ARestingFragmentFallsOnceNothingIsBelowIt)
{
    localEntity_t* high = fragmentAt(40, 0, 10, LEBS_NONE);
    high->pos.trType = TR_GRAVITY_PAUSED;
    localEntity_t* low = fragmentAt(60, 0, 3, LEBS_NONE);
    low->pos.trType = TR_GRAVITY_PAUSED;
    frame(1050);
    EXPECT_EQ(high->pos.trType, TR_GRAVITY);
    EXPECT_EQ(low->pos.trType, TR_GRAVITY_PAUSED);
}

TEST_F(FxLibTest, ABreakingFragmentOfScale08BurstsWithScale07AndMass34)
{
    localEntity_t* le = fragmentAt(40, 0, 30, LEBS_NONE);
    le->sizeScale = 0.8f;
    le->breakCount = 1;
    le->leFlags = LEF_TUMBLE_SLOW;
    // Stops at the first burst, because the recording is not emptied between frames.
    for (int t = 1050; t <= 2000 && g_bursts.empty(); t += 50)
        frame(t);
    ASSERT_EQ(g_bursts.size(), 1u);
    EXPECT_EQ(g_bursts[0].mass, 34);
    // 0.7 x 4 units up (the reflected direction) from the floor point
    EXPECT_NEAR(g_bursts[0].origin[0], 40, 0.01f);
    // 0.7 x 4 = 2.8 units above the contact point; the upper bound leaves 0.2 units for the gap
    // that the trace keeps from the floor.
    EXPECT_GT(g_bursts[0].origin[2], 2.8f);
    EXPECT_LT(g_bursts[0].origin[2], 3.0f);
    EXPECT_EQ(localEntCount, 0); // the fragment is gone
}

// The scale runs from 0.875 down to 0.75 over the last 500 ms before onFireEnd, which serves here
// as the end of the shrinking: 0.75 + 0.125 x (time left / 500). With 250 ms left that is 0.8125.
// At the end the flag is dropped, so the size then stays as it is.
TEST_F(FxLibTest, AFirstPersonCasingShrinksTo075OnALargeBoxServer)
{
    vkrSmokeNewBBox = 1;
    localEntity_t* le = fragmentAt(40, 0, 300, LEBS_NONE);
    le->leFlags = LEF_FIRST_PERSON_SCALE;
    le->onFireEnd = cg.time + 500;
    frame(1000);
    EXPECT_FLOAT_EQ(le->sizeScale, 0.875f);
    frame(1250);
    EXPECT_FLOAT_EQ(le->sizeScale, 0.8125f);
    frame(1500);
    EXPECT_FLOAT_EQ(le->sizeScale, 0.75f);
    EXPECT_EQ(le->leFlags & LEF_FIRST_PERSON_SCALE, 0);
}

// Marks share one timer, passed in as lastMark. A refused mark must not move it: the marks tried
// at 1050 and 1099 fail, yet 1100 succeeds because it is counted from 1000. The fragment's mark
// type is cleared either way, so a refused fragment doesn't try again at its next bounce.
TEST_F(FxLibTest, BloodMarksAreAtLeast100MsApartAndEachFragmentTriesOnce)
{
    int lastMark = 0;
    struct Case
    {
        int time;
        bool decal;
    } cases[] = {{1000, true}, {1050, false}, {1099, false}, {1100, true}, {1300, true}};
    for (const Case& c : cases)
    {
        setTime(c.time);
        host.decals.clear();
        localEntity_t le;
        std::memset(&le, 0, sizeof(le));
        le.leMarkType = LEMT_BLOOD;
        trace_t tr = hitOn(0);
        VKR_CG_FragmentBounceMark(&le, &tr, &lastMark);
        EXPECT_EQ(host.decals.size(), c.decal ? 1u : 0u) << "at " << c.time;
        EXPECT_EQ(le.leMarkType, LEMT_NONE);
    }
    EXPECT_EQ(lastMark, 1300);
}

TEST_F(FxLibTest, ABloodMarkIsOneProjectedDotForTheBloodTime)
{
    g_fixedRand = 7;
    int lastMark = 0;
    localEntity_t le;
    std::memset(&le, 0, sizeof(le));
    le.leMarkType = LEMT_BLOOD;
    trace_t tr = hitOn(0);
    VKR_CG_FragmentBounceMark(&le, &tr, &lastMark);
    ASSERT_EQ(host.decals.size(), 1u);
    EXPECT_EQ(host.decals[0].shader, 52); // 7 % 5
    // A single point means the dot is handed over as a projection rather than as a clipped
    // polygon.
    EXPECT_EQ(host.decals[0].numPoints, 1);
    // 120 seconds in milliseconds; the fade is a sixteenth of that, 120000 / 16 = 7500.
    EXPECT_EQ(host.decals[0].lifeTime, 120000);
    EXPECT_EQ(host.decals[0].fadeTime, 7500);

    // a blood time of more seconds than an int holds milliseconds lasts as long as it can
    cg_bloodTime.integer = 3000000;
    // The first call cleared the mark type, so it is armed again, and the clock moves on by more
    // than the 100 ms that must lie between marks. The 3,000,000,000 ms asked for exceed an int
    // and are held at INT_MAX.
    le.leMarkType = LEMT_BLOOD;
    cg.time += 1000;
    VKR_CG_FragmentBounceMark(&le, &tr, &lastMark);
    ASSERT_EQ(host.decals.size(), 2u);
    EXPECT_EQ(host.decals[1].lifeTime, INT_MAX);
    EXPECT_EQ(host.decals[1].fadeTime, INT_MAX >> 4);
}

// The same 100 ms rule seen through whole frames: both fragments start 2 units above the floor and
// land at about the same moment, so the second one finds the shared timer still running and loses
// its mark.
TEST_F(FxLibTest, TwoBloodFragmentsLandingTogetherLeaveOneDecal)
{
    for (int i = 0; i < 2; i++)
    {
        localEntity_t* le = fragmentAt(40 + 20 * (float)i, 0, 2, LEBS_NONE);
        le->leMarkType = LEMT_BLOOD;
        le->bounceFactor = 0.1f;
    }
    int decals = 0;
    for (int t = 1050; t <= 1500; t += 50)
    {
        frame(t);
        decals += (int)host.decals.size();
    }
    EXPECT_EQ(decals, 1);
}

// A headJuncIndex of 0 means that no trail has been started. The switch is read per frame, so a
// fragment already in flight begins its trail once blood is turned on.
TEST_F(FxLibTest, BloodTrailNeedsBloodSwitchedOn)
{
    localEntity_t* le = fragmentAt(40, 0, 300, LEBS_BLOOD);
    VectorSet(le->pos.trDelta, 300, 0, 0);
    cg_blood.integer = 0;
    frame(1050);
    EXPECT_EQ(le->headJuncIndex, 0);
    cg_blood.integer = 1;
    frame(1100);
    EXPECT_NE(le->headJuncIndex, 0);
}

// --- flashbangs

struct FlashCase
{
    const char* name;
    float x, y;   // the blast, at eye height (the target is 2 units higher)
    float fx, fy; // the view's forward
    bool aim;
    // While aiming, a narrow view shortens the distance used for the facing bonus by fov / 90 and
    // doubles the facing. For the row at 800 units with a fov of 20: 800 x 20 / 90 = 177.8, then
    // (1000 - 177.8) x 2 / 1000 = 1.644, times 5000 ms = 8222. The blast strength still uses the
    // true distance, which is why it adds nothing there.
    float fov;
    // At 400 units straight ahead the strength is 2 x 100 / 500 = 0.4 and the facing bonus 0.6,
    // together 5000 ms of blindness. Hearing gives 16000 x (-100 / 300 + 0.4) = 1066 ms.
    int blind, deaf; // ms from now
    // A flare depends on the blast being in view and not on its effect: at 1200 units it appears
    // without blinding, while behind the viewer or behind the wall there is none.
    bool flare;
};

// worked out by hand: strength min(1, 2 (500 - d) / 500), 5000 ms per unit; hearing
// 16000 min(1, (300 - d) / 300 + strength); facing bonus (1000 - d) x facing / 1000
const FlashCase flashCases[] = {
    {"near ahead", 0, 100, 0, 1, false, 90, 9500, 16000, true},
    {"near behind", 0, -100, 0, 1, false, 90, 5000, 16000, false},
    {"mid ahead", 0, 400, 0, 1, false, 90, 5000, 1066, true},
    {"far ahead", 0, 800, 0, 1, false, 90, 1000, 0, true},
    {"far ahead aimed", 0, 800, 0, 1, true, 20, 8222, 0, true},      // facing counts 2
    {"far aside aimed", -400, 692.82f, 0, 1, true, 20, 0, 0, true},  // 30 degrees off
    {"far ahead aimed wide", 0, 800, 0, 1, true, 60, 1000, 0, true}, // no narrowing
    {"behind the wall", 300, 0, 1, 0, false, 90, 0, 0, false},
    {"beyond facing range", 0, 1200, 0, 1, false, 90, 0, 0, true},
};

TEST_F(FxLibTest, FlashBlindAndDeafTimesByDistanceFacingAndAim)
{
    for (const FlashCase& c : flashCases)
    {
        // Flash times add up from blast to blast and flares stay in the list, so both are reset to
        // let a row show a single blast.
        VKR_CG_ResetFlash();
        CG_InitLocalEntities();
        lookFrom(0, 0, 64, c.fx, c.fy);
        cg.vkrAimActive = c.aim;
        cg.refdef.fov_x = c.fov;
        const vec3_t at = {c.x, c.y, 62};
        VKR_CG_FlashBang(at, 0);
        // One millisecond of slack, since the times come from float arithmetic cut to whole
        // numbers.
        EXPECT_NEAR(vkrFlash.blindUntil - cg.time, c.blind, 1) << c.name;
        EXPECT_NEAR(vkrFlash.deafUntil - cg.time, c.deaf, 1) << c.name;
        EXPECT_EQ(localEntCount, c.flare ? 1 : 0) << c.name;
        // Without an entry, next would be the list head itself, so the flare is read just when
        // there is exactly one.
        if (c.flare && localEntCount == 1)
        {
            localEntity_t* flare = cg_activeLocalEntities.next;
            EXPECT_EQ(flare->leFlags, LEF_PUFF_DONT_SCALE | LEF_FLARE);
            EXPECT_EQ(flare->radius, 256);
            EXPECT_EQ(flare->endTime - flare->startTime, 250);
            EXPECT_EQ(flare->refEntity.customShader, 77);
        }
    }
}

// At 98 units ahead a blast is worth 5000 x (1 + 0.902) = 9510 ms of blindness. One second later
// 8510 ms are left, and the second blast would make 18020, which is held at 10000. Deafness would
// reach 31000 ms and is held at 16000.
TEST_F(FxLibTest, FlashTimesAddUpToTheirCaps)
{
    const vec3_t at = {0, 98, 62};
    VKR_CG_FlashBang(at, 0);
    setTime(2000);
    VKR_CG_FlashBang(at, 0);
    EXPECT_EQ(vkrFlash.blindUntil, 2000 + 10000);
    EXPECT_EQ(vkrFlash.deafUntil, 2000 + 16000);
    EXPECT_EQ(vkrFlash.blindActive, 1);
}

TEST_F(FxLibTest, AConcussionBlastNeverBlindsAndCutsDeafnessTo8s)
{
    const vec3_t near = {0, 98, 62};
    VKR_CG_FlashBang(near, 0);
    int blindBefore = vkrFlash.blindUntil;
    // Removes the first blast's flare, so the count below speaks for the concussion blast alone.
    CG_InitLocalEntities();
    const vec3_t far = {0, 1900, 62};
    VKR_CG_FlashBang(far, 1);
    // The 16000 ms left by the flashbang are cut to 8000: a concussion can shorten deafness that
    // is already running, even from 1900 units away.
    EXPECT_EQ(vkrFlash.deafUntil, cg.time + 8000);
    EXPECT_EQ(vkrFlash.blindUntil, blindBefore);
    EXPECT_EQ(localEntCount, 0); // no flare
    VKR_CG_FlashBang(near, 1);
    EXPECT_EQ(vkrFlash.blindUntil, blindBefore);
}

// unseen at 450 units: hearing 16000 x (300 - 450) / 300 = -8000 ms
TEST_F(FxLibTest, AnUnseenBlastOutsideTheFullDeafnessRangeShortensDeafness)
{
    const vec3_t near = {0, 98, 62};
    VKR_CG_FlashBang(near, 0);
    ASSERT_EQ(vkrFlash.deafUntil, cg.time + 16000);
    setTime(2000);
    lookFrom(0, 0, 64, 0, 1);
    const vec3_t hidden = {450, 0, 62}; // behind the wall
    VKR_CG_FlashBang(hidden, 0);
    // After one second 15000 ms are left, and the hidden blast takes away 8000.
    EXPECT_EQ(vkrFlash.deafUntil, 2000 + 15000 - 8000);
    VKR_CG_FlashBang(hidden, 0); // 7000 left: cancelled
    // With 7000 ms left the same blast moves the end 1000 ms into the past. The end time itself is
    // not held at the present, so the ringing update has to treat a past end as no deafness.
    EXPECT_EQ(vkrFlash.deafUntil, 2000 - 1000);
    VKR_CG_UpdateFlashRinging();
    EXPECT_EQ(vkrFlash.deafness, 0.0f);
}

TEST_F(FxLibTest, NothingHappensToAnInvulnerableLastManStanding)
{
    // Both conditions are needed for this case, the game type and the powerup. The powerup is read
    // from the snapshot's player state; the predicted state is left without it.
    cgs.gametype = 5;
    snap.ps.powerups[PW_INVULNERABLE] = 1;
    const vec3_t at = {0, 98, 62};
    VKR_CG_FlashBang(at, 0);
    EXPECT_EQ(vkrFlash.blindUntil, 0);
    EXPECT_EQ(vkrFlash.deafUntil, 0);
}

TEST_F(FxLibTest, WhiteOutFadesOverTheLastThreeSeconds)
{
    // Opacity is the time left divided by 3000 ms, so 1500 ms give 0.5, and it is held at 1 for
    // anything longer, such as the 8000 ms below. The rectangle overshoots the 640 x 480 screen on
    // all four sides.
    vkrFlash.blindUntil = cg.time + 1500;
    VKR_CG_DrawFlashBang();
    ASSERT_EQ(host.fills.size(), 1u);
    EXPECT_FLOAT_EQ(host.fills[0].color[3], 0.5f);
    EXPECT_FLOAT_EQ(host.fills[0].x, -5);
    EXPECT_FLOAT_EQ(host.fills[0].y, -85);
    EXPECT_FLOAT_EQ(host.fills[0].w, 862);
    EXPECT_FLOAT_EQ(host.fills[0].h, 650);
    host.fills.clear();
    vkrFlash.blindUntil = cg.time + 8000;
    VKR_CG_DrawFlashBang();
    ASSERT_EQ(host.fills.size(), 1u);
    EXPECT_FLOAT_EQ(host.fills[0].color[3], 1.0f);
}

// Both values follow the share of 6000 ms still left, held at 1. For 4500 ms that is 0.75: the
// ringing is its square, 255 x 0.5625 = 143, and the deafness its fourth root, 0.9306. The ringing
// therefore dies down early while hearing comes back late.
TEST_F(FxLibTest, RingingVolumeAndDeafnessFollowTheTimeLeft)
{
    vkrFlash.deafUntil = cg.time + 4500;
    VKR_CG_UpdateFlashRinging();
    ASSERT_EQ(host.loops.size(), 1u);
    EXPECT_EQ(host.loops[0].sfx, 78);
    EXPECT_EQ(host.loops[0].volume, 143);
    EXPECT_NEAR(vkrFlash.deafness, 0.9306f, 0.0001f);
    EXPECT_NEAR(VKR_CG_Deafness(), 0.9306f, 0.0001f);
    host.clearScene();
    vkrFlash.deafUntil = cg.time + 7000;
    VKR_CG_UpdateFlashRinging();
    ASSERT_EQ(host.loops.size(), 1u);
    EXPECT_EQ(host.loops[0].volume, 255);
    EXPECT_EQ(vkrFlash.deafness, 1.0f);
}

TEST_F(FxLibTest, ADeadOrThirdPersonViewShowsNoFlashAndHearsNormally)
{
    vkrFlash.blindUntil = cg.time + 5000;
    vkrFlash.deafUntil = cg.time + 5000;
    // Set to a value other than 0 so that the reset for a dead player can be seen.
    vkrFlash.deafness = 0.5f;
    cg.predictedPlayerState.stats[STAT_HEALTH] = 0;
    VKR_CG_DrawFlashBang();
    VKR_CG_UpdateFlashRinging();
    EXPECT_TRUE(host.fills.empty());
    EXPECT_TRUE(host.loops.empty());
    EXPECT_EQ(vkrFlash.deafness, 0.0f);
    cg.predictedPlayerState.stats[STAT_HEALTH] = 100;
    cg.renderingThirdPerson = ktrue;
    VKR_CG_DrawFlashBang();
    EXPECT_TRUE(host.fills.empty());
    EXPECT_EQ(vkrFlash.blindUntil, cg.time + 5000); // the end times keep running
}

TEST_F(FxLibTest, DeafnessLowersWorldSoundVolumes)
{
    const vec3_t near = {0, 20, 64};
    int before = CG_SoundVolume(near, 0, 127, 800);
    vkrFlash.deafUntil = cg.time + 7000;
    // The volume rule works from the stored deafness, and this update is what turns the end time
    // into it. Setting deafUntil alone would leave the volume as it was.
    VKR_CG_UpdateFlashRinging();
    EXPECT_EQ(before, 127);
    EXPECT_EQ(CG_SoundVolume(near, 0, 127, 800), 0);
}

// --- shell casings

class BrassTest : public FxLibTest
{
  protected:
    centity_t* shooter = &cg_entities[3];

    void SetUp() override
    {
        FxLibTest::SetUp();
        // The entity table is global, so it is cleared before the shooter is filled in. Zero view
        // angles result from this too, which makes the shooter look along +x.
        std::memset(cg_entities, 0, sizeof(cg_entities));
        cg_brassTime.integer = 2500;
        g_fixedRand = 16383; // random 0.5, crandom almost 0
        cgFxLibMedia_t& m = cg_fxLibMedia;
        m.smallgunBrassModel = 61;
        m.machinegunBrassModel = 62;
        m.shotgunBrassModel = 63;
        m.panzerfaustBrassModel = 64;
        shooter->currentState.number = 3;
        // Differs from the snapshot's client number 0, so the shooter is another player unless a
        // test changes it.
        shooter->currentState.clientNum = 3;
        shooter->currentState.weapon = 10;
        VectorSet(shooter->lerpOrigin, 40, 0, 40);
        VectorSet(ejectBrassCasingOrigin, 40, 0, 40);
        snap.ps.clientNum = 0;
    }
    void TearDown() override
    {
        // The weapon table is global and eject writes to it, so the category is taken back for the
        // tests that follow.
        weaponDef[10].weaponCategory = 0;
        FxLibTest::TearDown();
    }
    // a pool of water filling x 400..600 up to z = 100
    void addWater()
    {
        const float mins[3] = {400, -200, 0}, maxs[3] = {600, 200, 100};
        // The brush goes to the end of the array, which keeps the floor at index 0, and the
        // model's brush count has to grow with it, or traces against the model would not reach the
        // pool.
        host.world.brushes().push_back(HostBoxBrush(mins, maxs, 0x20));
        host.world.models()[0].numBrushes++;
    }
    // Sets the category of weapon 10, the shooter's weapon, and ejects one casing. The result is
    // null where no casing is made.
    localEntity_t* eject(int category, bool local = false)
    {
        weaponDef[10].weaponCategory = category;
        return VKR_CG_AddEjectBrass(nullptr, shooter, nullptr, local, ktrue);
    }
};

TEST_F(BrassTest, CasingModelSpeedBounceAndSoundBankByCategory)
{
    struct Case
    {
        int category;
        int bounceSound, model;
        // Speeds along the view axes. A negative left throws the casing to the shooter's right, as
        // all five rows do.
        float forward, left, up, bounceFactor;
    } cases[] = {
        {1, 8, 61, -30, -40, 150, 0.4f}, {3, 9, 62, 60, -160, 60, 0.4f},
        {4, 7, 63, 50, -90, 60, 0.3f},   {5, 10, 62, 50, -70, 50, 0.4f},
        {6, 8, 61, 40, -80, 50, 0.4f},
    };
    for (const Case& c : cases)
    {
        localEntity_t* le = eject(c.category);
        ASSERT_NE(le, nullptr) << "category " << c.category;
        EXPECT_EQ(le->leType, LE_FRAGMENT);
        EXPECT_EQ(le->leBounceSoundType, c.bounceSound) << "category " << c.category;
        EXPECT_EQ(le->refEntity.hModel, c.model) << "category " << c.category;
        EXPECT_FLOAT_EQ(le->bounceFactor, c.bounceFactor);
        // looking along +x: forward is x, left is y
        EXPECT_NEAR(le->pos.trDelta[0], c.forward, 0.01f) << "category " << c.category;
        EXPECT_NEAR(le->pos.trDelta[1], c.left, 0.01f);
        EXPECT_NEAR(le->pos.trDelta[2], c.up, 0.01f);
        EXPECT_EQ(le->leFlags, LEF_TUMBLE);
        EXPECT_FLOAT_EQ(le->sizeScale, 0.6f);
        EXPECT_EQ(le->endTime, cg.time + 2500 + 312); // 625 x 0.49998
        EXPECT_FLOAT_EQ(le->angles.trBase[0], 90);
    }
}

TEST_F(BrassTest, WeaponsWithoutCartridgesOrOutsideTheTableEjectNothing)
{
    EXPECT_EQ(eject(0), nullptr);
    // A weapon number past the table's end has to be refused before it is used as an index.
    shooter->currentState.weapon = 65;
    EXPECT_EQ(VKR_CG_AddEjectBrass(nullptr, shooter, nullptr, kfalse, ktrue), nullptr);
    EXPECT_EQ(localEntCount, 0);
}

TEST_F(BrassTest, ACasingUnderWaterFliesAndBouncesAtATenth)
{
    addWater();
    // Just the casing's starting point is moved into the pool; the shooter stays on dry ground.
    // The water check therefore goes by where the casing starts. In air this category has an
    // upward speed of 150 and a bounce of 0.4.
    VectorSet(ejectBrassCasingOrigin, 500, 0, 50);
    localEntity_t* le = eject(1);
    ASSERT_NE(le, nullptr);
    EXPECT_NEAR(le->pos.trDelta[2], 15, 0.01f);
    EXPECT_NEAR(le->bounceFactor, 0.04f, 1e-6f);
}

TEST_F(BrassTest, TheLocalPlayersCasingStartsAtTheViewWeaponAndShrinks)
{
    VectorSet(ejectBrassCasingOrigin, 12, 3, 50);
    VectorSet(snap.ps.velocity, 100, 0, 0);
    localEntity_t* le = eject(1, true);
    ASSERT_NE(le, nullptr);
    EXPECT_FLOAT_EQ(le->pos.trBase[0], 12);
    EXPECT_FLOAT_EQ(le->pos.trBase[1], 3);
    EXPECT_FLOAT_EQ(le->pos.trBase[2], 50);
    EXPECT_NEAR(le->pos.trDelta[0], -30 + 100, 0.01f); // the player's own motion carries it
    EXPECT_EQ(le->leFlags, LEF_TUMBLE | LEF_FIRST_PERSON_SCALE);
    // Ends the shrinking of a first-person casing after half a second; the field is shared with
    // burning fragments.
    EXPECT_EQ(le->onFireEnd, cg.time + 500);
}

TEST_F(BrassTest, ASubmachineGunCasingLandsWithItsOwnCasingSound)
{
    localEntity_t* le = eject(3);
    ASSERT_NE(le, nullptr);
    // Starts the flight at the present time, so the landing does not depend on the start time
    // chosen at ejection.
    le->pos.trTime = cg.time;
    int soundCount = 0, sfx = 0;
    for (int t = 1050; t <= 3000; t += 50)
    {
        frame(t);
        soundCount += (int)host.sounds.size();
        if (!host.sounds.empty())
            sfx = host.sounds[0].sfx;
    }
    EXPECT_EQ(soundCount, 1);
    // bank 2, first set, entry 16383 % 4
    EXPECT_EQ(sfx, 1000 + 100 * 2 + 3);
}

// A brass time of 0 stops casings before one is allocated. The tube is made all the same, but its
// life is a multiple of the brass time and so comes out as 0.
TEST_F(BrassTest, NoBrassTimeSuppressesCasingsButNotTheLauncherTube)
{
    cg_brassTime.integer = 0;
    EXPECT_EQ(eject(1), nullptr);
    CG_MachineGunEjectBrass(shooter);
    EXPECT_EQ(localEntCount, 0);
    CG_PanzerFaustEjectBrass(shooter);
    ASSERT_EQ(localEntCount, 1);
    localEntity_t* tube = cg_activeLocalEntities.next;
    EXPECT_EQ(tube->endTime, cg.time); // dies in the next pass
    EXPECT_EQ(tube->leFlags, LEF_TUMBLE | LEF_SMOKING);
    EXPECT_FLOAT_EQ(tube->sizeScale, 3);
    EXPECT_EQ(tube->refEntity.hModel, 64);
    EXPECT_NEAR(tube->pos.trDelta[1], -200, 0.01f); // thrown to the right
}

// a brass time near the end of the int range keeps casings and the tube to the clock's end
TEST_F(BrassTest, LongBrassTimesHoldTheEndAtTheIntRange)
{
    cg.time = 1000;
    // Adding the present time of 1000 alone would already pass INT_MAX, so the sum has to be held
    // rather than wrap to a negative end time, which would remove the casing at once.
    cg_brassTime.integer = INT_MAX - 10;
    localEntity_t* casing = eject(1);
    ASSERT_NE(casing, nullptr);
    EXPECT_EQ(casing->endTime, INT_MAX);
    // 300000000 ms plus the clock fits an int easily; it is the tube's multiple of the brass time
    // that leaves the range.
    cg_brassTime.integer = 300000000;
    CG_PanzerFaustEjectBrass(shooter);
    localEntity_t* tube = cg_activeLocalEntities.next;
    EXPECT_EQ(tube->refEntity.hModel, 64);
    EXPECT_EQ(tube->endTime, INT_MAX);
    // an ordinary setting: 1000 + 2500 + 625 x 0.5
    cg_brassTime.integer = 2500;
    EXPECT_EQ(eject(1)->endTime, 1000 + 2500 + 312);
}

TEST_F(BrassTest, TheLocalPlayersMountedGunTakesTheMountedPath)
{
    shooter->currentState.clientNum = 0; // the local player
    shooter->currentState.eFlags = 0x20;
    CG_MachineGunEjectBrass(shooter);
    ASSERT_EQ(localEntCount, 1);
    localEntity_t* le = cg_activeLocalEntities.next;
    EXPECT_EQ(le->refEntity.hModel, 62);
    // Offsets from the shooter's origin (40, 0, 40) for a view along +x: 25 forward, 4 to the
    // right and 28 up. The casing place of the view weapon is not used on this path.
    EXPECT_FLOAT_EQ(le->pos.trBase[0], 40 + 25);
    EXPECT_FLOAT_EQ(le->pos.trBase[1], -4);
    EXPECT_FLOAT_EQ(le->pos.trBase[2], 40 + 28);
    EXPECT_FLOAT_EQ(le->angles.trBase[0], 90);
    EXPECT_EQ(le->leBounceSoundType, LEBS_BRASS);
}

TEST_F(BrassTest, TheLocalPlayersHandheldShotUsesTheViewWeaponsCasingPlace)
{
    shooter->currentState.clientNum = 0;
    VectorSet(ejectBrassCasingOrigin, 7, 8, 9);
    CG_MachineGunEjectBrass(shooter);
    ASSERT_EQ(localEntCount, 1);
    localEntity_t* le = cg_activeLocalEntities.next;
    EXPECT_FLOAT_EQ(le->pos.trBase[0], 7);
    EXPECT_FLOAT_EQ(le->pos.trBase[2], 9);
    EXPECT_EQ(le->refEntity.hModel, 61);
    // 16383 & 31 is 31, so the start angle is 91 and can be told from the fixed 90 of a mounted
    // gun.
    EXPECT_FLOAT_EQ(le->angles.trBase[0], 60 + (16383 & 31));
}

TEST_F(BrassTest, CasingsOverLiquidMakeNoSound)
{
    addWater();
    // The shooter is 10 units above the pool's surface at z = 100, and the point 24 units lower, z
    // = 86, lies inside it.
    VectorSet(shooter->lerpOrigin, 500, 0, 110); // 24 units down is water
    CG_MachineGunEjectBrass(shooter);
    ASSERT_EQ(localEntCount, 1);
    EXPECT_EQ(cg_activeLocalEntities.next->leBounceSoundType, LEBS_NONE);
}

// --- impact sparks

class SparkTest : public FxLibTest
{
  protected:
    void SetUp() override
    {
        FxLibTest::SetUp();
        // The three nearly zero draws are equal and negative, so the normalised random direction
        // is (-1, -1, -1) / sqrt(3). It points into a floor with its normal up and is therefore
        // reversed.
        g_fixedRand = 16383; // random 0.5, crandom almost 0 (a slightly negative unit vector)
        cg.vkrSparkIntensity = 1;
        cg_fxLibMedia.vkrFlatSparkShader = 81;
    }
    // the quad of the one spark polygon drawn this frame
    const FxPoly& onlyQuad()
    {
        // These are EXPECT checks because the ASSERT macros need a function returning void. The
        // caller must have drawn a spark in the latest frame, and the reference is good until the
        // next one empties the scene.
        EXPECT_EQ(host.polys.size(), 1u);
        EXPECT_EQ(host.polys[0].vertsPerPoly, 4);
        return host.polys[0];
    }
};

TEST_F(SparkTest, AFlatSparkLeavesTheSurfaceAndStretchesWithTheRootOfItsAge)
{
    const vec3_t origin = {40, 0, 0}, up = {0, 0, 1};
    CG_FlatSparks(origin, up, 1);
    ASSERT_EQ(localEntCount, 1);
    localEntity_t* le = cg_activeLocalEntities.next;
    EXPECT_EQ(le->leType, LE_VKR_FLAT_SPARK);
    EXPECT_EQ(le->endTime, cg.time + 74);
    EXPECT_EQ(le->fadeInTime, le->endTime - 50);
    EXPECT_NEAR(le->color[0], 0.75f, 0.001f);
    EXPECT_NEAR(le->color[2], 0.5625f, 0.001f);
    EXPECT_EQ(le->color[3], 0);
    // the reversed (-1, -1, -1) direction, 32 / 3 units long
    float far = 16 * 2 * 0.33333334f / std::sqrt(3.0f);
    EXPECT_NEAR(le->refEntity.oldorigin[0], 40 + far, 0.01f);
    EXPECT_NEAR(le->refEntity.oldorigin[2], far, 0.01f);

    // The fade covers the last 50 ms of 74, so it is already under way here with 37 ms left, a
    // factor of 0.74.
    frame(1000 + 37); // half its life: s = sqrt(0.5)
    const FxPoly& quad = onlyQuad();
    EXPECT_EQ(quad.shader, 81);
    float s = std::sqrt(0.5f);
    // Vertices 2 and 3 are the head of the streak, 0 and 1 its tail. The mean of a pair lies on
    // the centre line, so the width does not matter. With far = 6.158 the head is at 7.43 and the
    // tail at 2.18.
    float headZ = (quad.verts[2].xyz[2] + quad.verts[3].xyz[2]) / 2;
    float tailZ = (quad.verts[0].xyz[2] + quad.verts[1].xyz[2]) / 2;
    EXPECT_NEAR(headZ, far * (s + 0.5f), 0.01f);
    EXPECT_NEAR(tailZ, far * s * 0.5f, 0.01f);
    EXPECT_EQ(quad.verts[0].st[0], 1);
    EXPECT_EQ(quad.verts[2].st[1], 0);
    EXPECT_EQ(quad.verts[0].modulate[0], 141); // fading for 13 of 50 ms: 255 x 0.74 x 0.75
}

TEST_F(SparkTest, AGlowSparkCoolsFromWhiteToRedWhileFading)
{
    const vec3_t origin = {40, 0, 200}, up = {0, 0, 1};
    CG_GlowSparks(origin, up, 1);
    ASSERT_EQ(localEntCount, 1);
    localEntity_t* le = cg_activeLocalEntities.next;
    EXPECT_EQ(le->leType, LE_VKR_GLOW_SPARK);
    EXPECT_EQ(le->endTime, cg.time + 1499);
    EXPECT_EQ(le->fadeInTime, le->endTime - 1000);
    EXPECT_EQ(le->pos.trType, TR_GRAVITY_LOW);
    // The spark's own random tint is replaced by white, so the colours read below show the cooling
    // curve alone.
    le->color[0] = le->color[1] = le->color[2] = 1;
    frame(le->fadeInTime + 750); // fade 0.25
    const FxPoly& quad = onlyQuad();
    EXPECT_EQ(quad.verts[0].modulate[0], 127); // sqrt: 0.5
    EXPECT_EQ(quad.verts[0].modulate[1], 63);  // 0.25
    EXPECT_EQ(quad.verts[0].modulate[2], 15);  // squared: 0.0625
}

TEST_F(SparkTest, AGlowSparkBouncesOffTheFloorAndStaysAboveIt)
{
    const vec3_t origin = {40, 0, 4}, down = {0, 0, -1};
    CG_GlowSparks(origin, down, 1);
    localEntity_t* le = cg_activeLocalEntities.next;
    bool bounced = false;
    // Ends before the spark's last moment, because the pointer is good just as long as the spark
    // is in the active list.
    for (int t = 1020; t < le->endTime; t += 20)
    {
        frame(t);
        EXPECT_GE(le->refEntity.origin[2], 0);
        // Either an upward speed or coming to rest counts, since a slow spark may settle at its
        // first contact.
        bounced = bounced || le->pos.trDelta[2] > 0 || le->pos.trType == TR_STATIONARY;
    }
    EXPECT_TRUE(bounced);
}

// --- puffs, bubbles and smoke trails

class PuffTest : public FxLibTest
{
  protected:
    centity_t* mine = &cg_entities[5];
    void SetUp() override
    {
        FxLibTest::SetUp();
        std::memset(cg_entities, 0, sizeof(cg_entities));
        g_fixedRand = 16383; // random 0.5, crandom almost 0
        mine->currentState.number = 5;
        mine->currentState.pos.trType = TR_STATIONARY;
        VectorSet(mine->currentState.pos.trBase, 40, 0, 8);
        cg_fxLibMedia.minePrimedSound = 91;
    }
    // The active list is a ring around a head element, so the walk ends on returning to the head.
    // New entries go in behind head.next, which makes head.prev the oldest.
    static int countLocal(leType_t type)
    {
        int n = 0;
        for (localEntity_t* le = cg_activeLocalEntities.next; le != &cg_activeLocalEntities;
             le = le->next)
            n += le->leType == type;
        return n;
    }
};

TEST_F(PuffTest, ASmokePuffFadesFromTheEndOfItsFadeIn)
{
    const vec3_t at = {1, 2, 3}, vel = {0, 0, 10};
    // Start and duration are both 1000, so the puff ends at 2000. The fade-in ends at 1200, and
    // the fade rate covers the remaining 800 ms rather than the whole life.
    localEntity_t* le = CG_SmokePuff(at, vel, 20, 1, 0.5f, 0.25f, 0.8f, 1000, 1000, 1200, 0x40, 33);
    EXPECT_EQ(le->leType, LE_MOVE_SCALE_FADE);
    EXPECT_EQ(le->endTime, 2000);
    EXPECT_FLOAT_EQ(le->lifeRate, 1.0f / 800);
    EXPECT_EQ(le->pos.trType, TR_LINEAR);
    EXPECT_FLOAT_EQ(le->pos.trDelta[2], 10);
    EXPECT_EQ(le->refEntity.shaderRGBA[0], 255);
    EXPECT_EQ(le->refEntity.shaderRGBA[1], 127);
    EXPECT_EQ(le->refEntity.shaderRGBA[2], 63);
    // The opacity of 0.8 is kept in the float colour, while the byte starts at full.
    EXPECT_EQ(le->refEntity.shaderRGBA[3], 255);
    EXPECT_EQ(le->refEntity.customShader, 33);
    EXPECT_EQ(le->refEntity.reType, RT_SPRITE);
    EXPECT_FLOAT_EQ(le->color[3], 0.8f);
}

TEST_F(PuffTest, ABubbleTrailSpacesBubblesAlongTheLineAndNeedsASpacing)
{
    const vec3_t start = {0, 0, 10}, end = {100, 0, 10};
    // A spacing of 0 must return before the loop: the walk would never advance, and the random
    // first offset is a remainder by the spacing.
    CG_BubbleTrail(start, end, 2, 0);
    EXPECT_EQ(localEntCount, 0);
    CG_BubbleTrail(start, end, 2, 10);
    ASSERT_EQ(localEntCount, 10); // from 3 (16383 % 10) to 93
    localEntity_t* first = cg_activeLocalEntities.prev;
    EXPECT_FLOAT_EQ(first->pos.trBase[0], 3);
    EXPECT_EQ(first->leFlags, LEF_PUFF_DONT_SCALE);
    EXPECT_NEAR(first->pos.trDelta[2], 20, 0.01f); // rises
}

TEST_F(PuffTest, TheWindBlowsAlongTheMapsSideAndUp)
{
    cgs.smokeWindDir = 0.5f;
    vec3_t wind;
    CG_GetWindVector(wind);
    // The sideways part is a quarter of a random draw, the y part is the map's wind direction of
    // 0.5, and the upward part is a full draw. The sum is then normalised, so the wind's length is
    // always 1 here.
    float x = 0.25f * 0.49998474f, z = 0.49998474f;
    float len = std::sqrt(x * x + 0.25f + z * z);
    EXPECT_NEAR(wind[0], x / len, 1e-5f);
    EXPECT_NEAR(wind[1], 0.5f / len, 1e-5f);
    EXPECT_NEAR(wind[2], z / len, 1e-5f);
}

TEST_F(PuffTest, AMissileSmokeTrailPuffsEvery30MsTintedByTeam)
{
    mine->currentState.weapon = 10;
    mine->currentState.teamNum = TEAM_ALLIES;
    mine->trailTime = 900;
    CG_PyroSmokeTrail(mine, nullptr);
    ASSERT_EQ(localEntCount, 3); // at 930, 960, 990
    // The trail time moves up to the present, so the next frame goes on after the steps already
    // emitted.
    EXPECT_EQ(mine->trailTime, 1000);
    localEntity_t* oldest = cg_activeLocalEntities.prev;
    EXPECT_EQ(oldest->startTime, 930);
    EXPECT_FLOAT_EQ(oldest->color[2], 1); // allied smoke is bluish
    EXPECT_LT(oldest->color[0], 1);
    EXPECT_FLOAT_EQ(oldest->color[3], 0.5f);
    // 16383 % 2800 = 2383, so this puff lives 7183 ms.
    EXPECT_EQ(oldest->endTime - oldest->startTime, 16383 % 2800 + 4800);
}

TEST_F(PuffTest, ALongFrameEmitsEveryStepItsPuffsCouldStillBeSeenFrom)
{
    mine->currentState.weapon = 10;
    mine->trailTime = 0;
    CG_PyroSmokeTrail(mine, nullptr);
    EXPECT_EQ(localEntCount, 33); // 30, 60 .. 990
    EXPECT_EQ(cg_activeLocalEntities.prev->startTime, 30);

    // 100 s on: a puff lives 7599 ms at most, so steps 92430 .. 99990
    CG_InitLocalEntities();
    mine->trailTime = 1000;
    setTime(100000);
    CG_PyroSmokeTrail(mine, nullptr);
    // Steps fall on multiples of 30. Going back 7599 ms from 100000 gives 92401, and the next
    // multiple is 92430; from there to 99990 there are 253 steps. Older steps are skipped, as
    // their puffs would already have ended.
    EXPECT_EQ(localEntCount, 253);
    EXPECT_EQ(cg_activeLocalEntities.prev->startTime, 92430);
    EXPECT_EQ(cg_activeLocalEntities.next->startTime, 99990);
}

TEST_F(PuffTest, ALandmineSmokesForOneSecondAfterPriming)
{
    mine->currentState.weapon = WP_LANDMINE;
    mine->currentState.teamNum = 5; // not primed
    mine->miscTime = 777;
    CG_PyroSmokeTrail(mine, nullptr);
    // An unprimed mine clears its stored time. The 0 marks that the priming sound has not been
    // played yet, so a leftover such as 777 must not survive.
    EXPECT_EQ(mine->miscTime, 0);
    EXPECT_EQ(localEntCount, 0);
    mine->currentState.teamNum = 9; // primed
    CG_PyroSmokeTrail(mine, nullptr);
    ASSERT_EQ(host.sounds.size(), 1u);
    EXPECT_EQ(host.sounds[0].sfx, 91);
    // The moment of priming is kept; it both prevents a second sound and starts the one second of
    // smoke.
    EXPECT_EQ(mine->miscTime, 1000);
    setTime(1500);
    CG_PyroSmokeTrail(mine, nullptr);
    EXPECT_GT(countLocal(LE_MOVE_SCALE_FADE), 0);
    EXPECT_EQ(host.sounds.size(), 1u); // primed once
    int puffs = localEntCount;
    // 1100 ms after priming the second is over. No frame is run in this test, so old puffs are not
    // removed and an unchanged count means that none were added.
    setTime(2100);
    CG_PyroSmokeTrail(mine, nullptr);
    EXPECT_EQ(localEntCount, puffs);
}

} // namespace
