// Entity events with the client module linked into the test, in the stand-in host: the ring
// of four events an entity carries across snapshots, event entities, the sounds the events
// start (channels, volumes, deafness), pain-sound throttling, obituaries and the fatal error
// of an unknown event.
#include "client_fixture.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "cg_events.h"
#include "cg_explosions.h"
#include "bg_items.h"
#include "cg_hud.h"
#include "cg_playerstate.h"
#include "cg_effects.h"
#include "cg_items.h"
#include "cg_players.h"
#include "cg_scene.h"

#include <cmath>

// the flash deafness and the popups, as the test sets and sees them
static float g_deafness = 0;
// Popup type and text of each small popup in the order added; SetUp empties it, and the obituary
// tests empty it again before each case so that a case sees its own lines only.
static std::vector<std::pair<int, std::string>> g_smallPopups;
// Text alone of the big popups, since their wrapper drops the type.
static std::vector<std::string> g_bigPopups;

// The linker's --wrap option sends calls of the named function to its __wrap_ twin. The part after
// the prefix is the mangled C++ name, parameter types included, so a change of the function's
// signature needs the same change here or the calls no longer arrive.
extern "C" float __wrap__Z15VKR_CG_Deafnessv(void)
{
    return g_deafness;
}

// With --wrap the __real_ name reaches the client's own function, which the wrapper below needs to
// pass the call on.
extern "C" void __real__Z12CG_AddPMItemiPKci(int type, const char* message, qhandle_t shader);
extern "C" void __wrap__Z12CG_AddPMItemiPKci(int type, const char* message, qhandle_t shader)
{
    // Recorded first and then passed on, so the real kill feed still gets the message. The bullet
    // and big-popup wrappers stop at recording, and their real functions do not run at all.
    g_smallPopups.emplace_back(type, message);
    __real__Z12CG_AddPMItemiPKci(type, message, shader);
}

// the bullet renderer's arguments, as the impact events hand them over
struct BulletCall
{
    // The wrapper fills this by position, so the order of these fields and of its initialiser must
    // change together.
    float end[3], normal[3], start[3];
    int source, flesh, victim, other, damage, predicted;
};
static std::vector<BulletCall> g_bullets;

extern "C" void __wrap__Z12CG_VKRBulletPfiS_iiifiiS_i(vec3_t end, int source, vec3_t normal,
                                                      int flesh, int victim, int other, float water,
                                                      int seed, int damage, vec3_t start,
                                                      int predicted)
{
    (void)water, (void)seed;
    // The vectors are copied element by element because the parameters are only pointers to the
    // caller's arrays. The order is that of BulletCall, not of the parameters: end, normal and
    // start come first here, while start is next to last in the call.
    g_bullets.push_back({{end[0], end[1], end[2]},
                         {normal[0], normal[1], normal[2]},
                         {start[0], start[1], start[2]},
                         source,
                         flesh,
                         victim,
                         other,
                         damage,
                         predicted});
}

extern "C" void __wrap__Z15CG_AddPMItemBigiPKci(int type, const char* message, qhandle_t shader)
{
    (void)type, (void)shader;
    g_bigPopups.emplace_back(message);
}

namespace clienttest
{
namespace
{

// The entity number differs from the client number: start() gives this entity clientNum 1, so its
// name is Bob, while sounds and victims are checked against entity 5.
const int kOther = 5;    // another player's entity, near the local player
const int kEventEnt = 9; // a short-lived event entity
const int kChanWeapon = 2, kChanVoice = 3, kChanBody = 5;

// Fixture that keeps one other player in view and lets a test describe the next snapshot through
// snapEntities. The usual round is to change `other` or add an entity, call run(), and judge the
// sounds that run() returns.
class EventsTest : public ClientHostTest
{
  protected:
    void SetUp() override
    {
        // The base fixture is set up first and the recorders are emptied after it. The client
        // itself is not started here but in start(), so a test can still change config strings
        // between the two, as the objective and obituary tests do.
        ClientHostTest::SetUp();
        g_deafness = 0;
        g_smallPopups.clear();
        g_bigPopups.clear();
        g_bullets.clear();
        setGameState();
        // Sound number i sits at 320 + i, so an event parameter of 5 leads to string 325 and plays
        // s5.wav. The number in the file name thus tells which queued event was heard.
        for (int i = 1; i <= 6; i++)
            host.setConfigstring(320 + i, "sound/fixture/s" + std::to_string(i) + ".wav");
        // Clients 0, 1 and 2. The t values of Me and Ann agree and Bob's differs, which is why the
        // obituary tests get a teammate from client 2 and an enemy from client 1.
        host.setConfigstring(689, "\\n\\Me\\t\\1\\c\\0");
        host.setConfigstring(689 + 1, "\\n\\Bob\\t\\2\\c\\0");
        host.setConfigstring(689 + 2, "\\n\\Ann\\t\\1\\c\\0");
    }

    // Starts the client and brings the other player into view with an empty ring, so that events
    // queued later count as new ones of an entity already seen.
    void start()
    {
        ASSERT_TRUE(startClient()) << host.errorText();
        other = entity(kOther, ET_PLAYER);
        other.clientNum = 1;
        snapEntities = {other};
        run();
    }

    // Builds an entity at rest 40 units along x from where the local player is at this moment. All
    // other fields are zero, so a test sets only what its case needs. The short distance keeps
    // sounds at full volume.
    entityState_t entity(int number, int type) const
    {
        entityState_t es;
        std::memset(&es, 0, sizeof(es));
        es.number = number;
        es.eType = type;
        es.pos.trType = TR_STATIONARY;
        es.pos.trBase[0] = ps.origin[0] + 40;
        es.pos.trBase[1] = ps.origin[1];
        es.pos.trBase[2] = ps.origin[2];
        return es;
    }

    // enough frames for the last snapshot sent to become the current one
    std::vector<HostSoundCall> run(int frameCount = kSnapshotEvery * 3)
    {
        // The host's list of sounds grows over the whole test. Its length is taken before the
        // frames so that only the sounds started during this call are returned, and a call whose
        // result is ignored drops the sounds of a preparation step.
        size_t before = host.sounds().size();
        // Each frame is expected to succeed, so a test that waits for a fatal error walks its
        // frames itself and stops at the first one that fails.
        for (int i = 0; i < frameCount; i++)
            EXPECT_TRUE(walkFrame(0)) << host.errorText();
        return std::vector<HostSoundCall>(host.sounds().begin() + (long)before,
                                          host.sounds().end());
    }

    // the server adds these events to the other player's ring, the last at `sequence` - 1;
    // each goes to the slot of its sequence, overwriting what was there
    void queue(int sequence, std::initializer_list<std::pair<int, int>> events)
    {
        // Sequence of the first event. For queue(17, six events) it is 11, and the events go to
        // slots 3, 0, 1, 2, 3, 0: the fifth and sixth overwrite the first two, leaving 13 to 16.
        int at = sequence - (int)events.size();
        for (const auto& [event, parm] : events)
        {
            // Masking with 3 gives the slot for negative sequences too: -1 lands in slot 3, just
            // before 0.
            other.events[at & 3] = event;
            other.eventParms[at & 3] = parm;
            at++;
        }
        // The count names the next free sequence, one past the last event. Tests append by passing
        // other.eventSequence + n with n events; the slots not written keep their older events, as
        // in a real ring.
        other.eventSequence = sequence;
        snapEntities = {other};
    }

    static std::vector<std::string> names(const std::vector<HostSoundCall>& calls)
    {
        std::vector<std::string> out;
        for (const HostSoundCall& c : calls)
            out.push_back(c.name);
        return out;
    }

    // Kept between snapshots, so its ring and count carry on from one queue() call to the next
    // within a test.
    entityState_t other;
};

TEST_F(EventsTest, OnlyTheLastFourOfSixQueuedEventsPlayInSequenceOrder)
{
    start();
    // Moves the count to 11 while the slots are still zero, so the client has a known last
    // sequence before the six events arrive together.
    other.eventSequence = 11;
    snapEntities = {other};
    run();
    // sequences 11..16 queued between two snapshots; the ring keeps 13..16
    queue(17, {{EV_GENERAL_SOUND, 1},
               {EV_GENERAL_SOUND, 2},
               {EV_GENERAL_SOUND, 3},
               {EV_GENERAL_SOUND, 4},
               {EV_GENERAL_SOUND, 5},
               {EV_GENERAL_SOUND, 6}});
    std::vector<std::string> played = names(run());
    std::vector<std::string> expected = {"sound/fixture/s3.wav", "sound/fixture/s4.wav",
                                         "sound/fixture/s5.wav", "sound/fixture/s6.wav"};
    EXPECT_EQ(played, expected);
    // The ring still holds the four events in the later snapshots; only the unchanged count tells
    // the client that they are done.
    EXPECT_TRUE(names(run()).empty()) << "events replayed by a later snapshot";
}

TEST_F(EventsTest, SequenceWrappingPast255GoesOnWithoutLoss)
{
    struct Case
    {
        // In the first case the events have sequences 254 to 257 in slots 2, 3, 0, 1, and all four
        // are new. From 2 to 3 only sequence 2 is new, the fourth event. From 255 to 1 sequences
        // 255 and 256 are new, the third and fourth.
        int from, to;
        std::vector<std::string> expected;
    } cases[] = {
        {254,
         2,
         {"sound/fixture/s1.wav", "sound/fixture/s2.wav", "sound/fixture/s3.wav",
          "sound/fixture/s4.wav"}},
        {2, 3, {"sound/fixture/s4.wav"}},
        {255, 1, {"sound/fixture/s3.wav", "sound/fixture/s4.wav"}},
    };
    start();
    for (const Case& c : cases)
    {
        other.eventSequence = c.from;
        snapEntities = {other};
        // Jumping to the starting count may itself play what the case before left in the ring.
        // Those sounds are dropped here, before the measured step.
        run();
        // The full count, 258 for a target of 2, is used to place the events. As 256 is a multiple
        // of 4, sequence 256 and its 8-bit form 0 share slot 0, so the slots stay right when the
        // count is cut down below.
        queue(c.to + (c.to < c.from ? 256 : 0), {{EV_GENERAL_SOUND, 1},
                                                 {EV_GENERAL_SOUND, 2},
                                                 {EV_GENERAL_SOUND, 3},
                                                 {EV_GENERAL_SOUND, 4}});
        other.eventSequence = c.to; // the sequence as the 8-bit field carries it
        snapEntities = {other};
        EXPECT_EQ(names(run()), c.expected) << c.from << " to " << c.to;
    }
}

TEST_F(EventsTest, EntitySequencesAtTheEndsOfTheIntRangeReplayTheLastFour)
{
    start();
    other.eventSequence = -10; // a sequence below the last one seen: taken as wrapped
    snapEntities = {other};
    run();
    // The five sequences run from INT_MAX - 5 to INT_MAX - 1, so the counter inside queue() ends
    // at INT_MAX without overflowing. The fifth event shares slot 2 with the first and replaces
    // it.
    queue(INT_MAX, {{EV_GENERAL_SOUND, 1},
                    {EV_GENERAL_SOUND, 2},
                    {EV_GENERAL_SOUND, 3},
                    {EV_GENERAL_SOUND, 4},
                    {EV_GENERAL_SOUND, 5}});
    std::vector<std::string> expected = {"sound/fixture/s2.wav", "sound/fixture/s3.wav",
                                         "sound/fixture/s4.wav", "sound/fixture/s5.wav"};
    EXPECT_EQ(names(run()), expected);
    // One past INT_MAX on a wrapping count. The empty list leaves the slots as they were, so a
    // sound here would be a replay of one of the four events above.
    queue(INT_MIN, {});
    EXPECT_TRUE(names(run()).empty());
}

TEST_F(EventsTest, ClientFrameCounterWrapsPastTheIntRange)
{
    start();
    // The next frame adds one to the counter, which has to come out as INT_MIN and then go on
    // counting from there.
    cg.clientFrame = INT_MAX;
    run(1);
    EXPECT_EQ(cg.clientFrame, INT_MIN);
    run(1);
    EXPECT_EQ(cg.clientFrame, INT_MIN + 1);

    // a weapon drawn in the frame before the wrap is still current after it
    orientation_t tag;
    centity_t* gunner = &cg_entities[kOther];
    struct Case
    {
        // The first pair is an ordinary step of one frame, the second the same step across the
        // wrap, the third two frames across the wrap.
        int gunFrame, clientFrame;
    } pairs[] = {{5, 6}, {INT_MAX, INT_MIN}, {INT_MAX - 1, INT_MIN}};
    kboolean fresh[3];
    for (int i = 0; i < 3; i++)
    {
        gunner->pe.gunRefEntFrame = pairs[i].gunFrame;
        cg.clientFrame = pairs[i].clientFrame;
        fresh[i] = CG_GetWeaponTag(kOther, "tag_flash", &tag);
    }
    // Compared with the ordinary pair and not with true, so the check is only that the wrap makes
    // no difference, whatever the tag lookup itself gives in this host.
    EXPECT_EQ(fresh[1], fresh[0]);
    EXPECT_FALSE(fresh[2]); // two frames old
}

TEST_F(EventsTest, FrameInterpolationBetweenSnapshotsFarApartIsHalfWay)
{
    start();
    ASSERT_NE(cg.nextSnap, nullptr);
    const int snapTime = cg.snap->serverTime, nextTime = cg.nextSnap->serverTime;
    // The two times lie 4294967275 ms apart, more than an int holds. Time 0 is 2147483638 ms after
    // the first, which is half of the span within the tolerance. A difference taken in int would
    // wrap to a small negative number and put the fraction far outside 0 to 1.
    cg.snap->serverTime = INT_MIN + 10;
    cg.nextSnap->serverTime = INT_MAX - 10;
    const int time = cg.time;
    cg.time = 0;
    CG_AddPacketEntities();
    EXPECT_NEAR(cg.frameInterpolation, 0.5f, 1e-6f);
    // The times belong to the client's live snapshots, so they are put back before anything else
    // runs on them.
    cg.snap->serverTime = snapTime;
    cg.nextSnap->serverTime = nextTime;
    cg.time = time;
}

TEST_F(EventsTest, ObjectiveTriggerNamesItsObjectiveAndIgnoresNumbersOutOfRange)
{
    host.setConfigstring(769 + 2, "the yard gate");
    start();
    // A made-up non-zero handle for inline model 2, the model the trigger entities below name.
    cgs.inlineDrawModel[2] = 8002;
    struct Case
    {
        // The text is looked up at 769 + number. INT_MAX would overflow that sum, INT_MIN gives an
        // index far below zero, and 1024 - 769 makes the sum exactly 1024; none of the three may
        // print.
        int number;
        const char* printed;
    } cases[] = {
        {2, "You are near the yard gate\n"},
        {INT_MAX, ""},
        {INT_MIN, ""},
        {1024 - 769, ""},
    };
    int number = 40; // each case its own entity: the one before leaves the snapshot
    for (const Case& c : cases)
    {
        entityState_t trigger = entity(number++, ET_OID_TRIGGER);
        trigger.solid = 0xffffff;
        trigger.modelindex = 2;
        // Put exactly where the local player stands, not 40 units away, so that he is inside the
        // trigger.
        VectorCopy(ps.origin, trigger.pos.trBase);
        trigger.teamNum = c.number;
        snapEntities = {other};
        // The trigger of the case before leaves the view here, and the print buffer is emptied
        // only afterwards, so a late message of that trigger cannot pass for one of this case.
        run();
        snapEntities = {other, trigger};
        cgMessages.oidPrint[0] = 0;
        run();
        EXPECT_STREQ(cgMessages.oidPrint, c.printed) << c.number;
    }
}

TEST_F(EventsTest, EventEntityPlaysItsEventOnceWhileItStays)
{
    start();
    // An event entity carries its event in its type, as an offset from ET_EVENTS; only the
    // parameter has a field of its own.
    entityState_t ev = entity(kEventEnt, ET_EVENTS + EV_GENERAL_SOUND);
    ev.eventParm = 5;
    snapEntities = {other, ev};
    // Twice the usual run, so the entity is present in several snapshots and a second play would
    // show up as a second call.
    std::vector<HostSoundCall> calls = run(kSnapshotEvery * 6);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].name, "sound/fixture/s5.wav");
    EXPECT_EQ(calls[0].entityNum, kEventEnt);
    EXPECT_EQ(calls[0].channel, kChanVoice);
    EXPECT_EQ(calls[0].volume, 127); // 40 units away: the full amount
}

// An entity reset in a snapshot (back in view, teleported, spawned or revived in place)
// plays the events that snapshot brought: one that stayed in view goes on from the events
// it played; one new to the view plays its newest event while the server marks it fresh
// (the single event field, cleared 300 ms after), and nothing older.
TEST_F(EventsTest, EventsOfAnEntityResetInASnapshotPlayOnce)
{
    struct Case
    {
        const char* what;
        bool inView;   // in the snapshot before
        bool teleport; // its teleport bit flips
        int sequence;  // its ring's count in the new snapshot
        bool fresh;    // the server still marks its newest event
        int played;
    };
    const Case cases[] = {
        {"revived in view with the revive sound", true, true, 4, false, 1},
        {"teleported in view with two sounds", true, true, 5, false, 2},
        {"new, spawned with its event", false, false, 1, true, 1},
        {"new with two events, the newest fresh", false, false, 2, true, 1},
        {"back in view, its events long past", false, false, 3, false, 0},
    };
    start();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        entityState_t ev = entity(kEventEnt + 1, ET_GENERAL);
        // Every case starts from a count of 3 whose newest event, in slot 2, is sound 1. The
        // events added below are all sound 5, so an old event played by mistake is told apart by
        // its name.
        ev.eventSequence = 3;
        ev.events[2] = EV_GENERAL_SOUND;
        ev.eventParms[2] = 1;
        snapEntities = {other};
        if (c.inView)
            snapEntities.push_back(ev);
        run();
        // An entity in view gets only the sequences from 3 on: a count of 5 fills slots 3 and 0,
        // two new events. One that was not in view has its whole ring rewritten from sequence 0.
        for (int seq = c.inView ? 3 : 0; seq < c.sequence; seq++)
        {
            ev.events[seq & 3] = EV_GENERAL_SOUND;
            ev.eventParms[seq & 3] = 5;
        }
        ev.eventSequence = c.sequence;
        if (c.teleport)
            ev.eFlags ^= 0x4;
        // The low two bits of the newest sequence go into bits 8 and 9 above the event number, so
        // two equal events in a row still give different values. For a count of 2 the newest
        // sequence is 1, and 1 << 8 is added.
        ev.event = c.fresh ? (EV_GENERAL_SOUND | (((c.sequence - 1) & 3) << 8)) : 0;
        snapEntities = {other, ev};
        EXPECT_EQ(names(run()), std::vector<std::string>(c.played, "sound/fixture/s5.wav"));
        // The entity has to be gone before the next case, or a case meant to be new to the view
        // would find it still there.
        snapEntities = {other};
        run();
    }
}

TEST_F(EventsTest, EventOfABrushModelSoundsFromTheModelsMiddle)
{
    start();
    // An offset with a different value on each axis, one of them negative, so swapped axes or a
    // lost sign would show.
    VectorSet(cgs.inlineModelMidpoints[3], 16, -32, 64);
    struct Case
    {
        // Both cases name model 3. Only the solid value of a brush model makes the client add the
        // midpoint; with 0 the sound comes from the plain origin.
        int solid;
        float offset[3];
    } cases[] = {{0xffffff, {16, -32, 64}}, {0, {0, 0, 0}}};
    int number = kEventEnt;
    for (const Case& c : cases)
    {
        // A new number for each case, because an event entity plays once while it stays in view,
        // and the sound position is looked up by entity number.
        entityState_t ev = entity(++number, ET_EVENTS + EV_GENERAL_SOUND);
        ev.eventParm = 1;
        ev.solid = c.solid;
        ev.modelindex = 3;
        snapEntities = {other, ev};
        run();
        std::array<float, 3> at = host.soundPosition(number);
        for (int i = 0; i < 3; i++)
            EXPECT_FLOAT_EQ(at[i], ev.pos.trBase[i] + c.offset[i]) << c.solid << " axis " << i;
    }
    VectorClear(cgs.inlineModelMidpoints[3]);
}

TEST_F(EventsTest, FootstepsAndBouncesOnTheSilentSurfaceMakeNoSound)
{
    start();
    // Parameter 23 is the surface for both events. They are queued together so that a single
    // silent run covers a step and a bounce.
    queue(other.eventSequence + 2, {{EV_FOOTSTEP, 23}, {EV_GRENADE_BOUNCE, 23}});
    EXPECT_TRUE(run().empty());
    // a metal footstep is heard on the body channel
    queue(other.eventSequence + 1, {{EV_FOOTSTEP, 2}});
    std::vector<HostSoundCall> calls = run();
    ASSERT_EQ(calls.size(), 1u);
    // rfind with position 0 looks for the text at the start only, so this is a prefix test. It
    // leaves open which of the numbered footstep files was chosen.
    EXPECT_EQ(calls[0].name.rfind("sound/player/footsteps/metal", 0), 0u) << calls[0].name;
    EXPECT_EQ(calls[0].channel, kChanBody);
    EXPECT_EQ(calls[0].volume, 127);
}

TEST_F(EventsTest, FootstepsWhileThePortalScopeViewRendersOnlyPrint)
{
    start();
    // Set by hand to stand for the scope's own pass over the scene. It has to be cleared again
    // after the run, since it mutes the sounds of whatever follows.
    cg.vkrPortalScopeRendering = ktrue;
    queue(other.eventSequence + 1, {{EV_FOOTSTEP, 2}});
    EXPECT_TRUE(run().empty());
    cg.vkrPortalScopeRendering = kfalse;
    EXPECT_NE(host.consoleText().find("ZENRA PORTAL: CG_StartFootStepSound\n"), std::string::npos);
}

TEST_F(EventsTest, SoundEventsAreNotHeardWhileThePortalScopeViewRenders)
{
    struct Case
    {
        int event, parm;
        // False for events whose normal pass is left unchecked; they are only required to be
        // silent under the scope.
        bool heardOtherwise;
    } cases[] = {
        {EV_GENERAL_SOUND, 1, true}, {EV_GENERAL_SOUND_VOLUME, 2, true},
        {EV_GLOBAL_SOUND, 3, true},  {EV_FX_SOUND, 0, true},
        {EV_WATER_TOUCH, 0, true},   {EV_VKR_FENCE_TOUCH, 0, true},
        {EV_DEATH1, 0, false},       {EV_STOPSTREAMINGSOUND, 0, false},
    };
    start();
    other.onFireStart = 200;
    for (const Case& c : cases)
    {
        // The same event is sent twice, each time under a new sequence, first with the scope and
        // then without. The second pass shows that the silence of the first came from the flag and
        // not from an event that makes no sound anyway.
        for (bool scope : {true, false})
        {
            cg.vkrPortalScopeRendering = scope ? ktrue : kfalse;
            queue(other.eventSequence + 1, {{c.event, c.parm}});
            std::vector<HostSoundCall> calls = run();
            cg.vkrPortalScopeRendering = kfalse;
            if (scope)
            {
                EXPECT_TRUE(calls.empty()) << "event " << c.event;
            }
            else if (c.heardOtherwise)
            {
                EXPECT_FALSE(calls.empty()) << "event " << c.event;
            }
        }
    }
}

TEST_F(EventsTest, MountedGunFarAwayEchoesWithTheEchoOfItsOwnGun)
{
    start();
    const int tank = 30, gunMover = 31;
    // The gun is found in two steps: the player's tagParent gives the tank, and the tank's
    // tankparent gives the mover whose density picks the gun. With density 0 it is the mg42, with
    // 8 the browning.
    cg_entities[kOther].tagParent = tank;
    cg_entities[tank].tankparent = gunMover;
    other.pos.trBase[0] = ps.origin[0] + 1000; // between 512 and 4096 units away
    for (int density : {0, 8})
    {
        cg_entities[gunMover].currentState.density = density;
        queue(other.eventSequence + 1, {{EV_FIRE_WEAPON_MOUNTEDMG42, 0}});
        std::vector<std::string> played = names(run());
        const char* expected = density ? "sound/weapons/browning/browning_echo.wav"
                                       : "sound/weapons/mg42/mg42_echo.wav";
        // Only looked for among the sounds played, because the shot may start others beside its
        // echo.
        EXPECT_NE(std::find(played.begin(), played.end(), expected), played.end()) << density;
    }
    cg_entities[kOther].tagParent = 0;
    cg_entities[tank].tankparent = 0;
    cg_entities[gunMover].currentState.density = 0;
}

TEST_F(EventsTest, MountedGunMannedByTheLocalPlayerFollowsHisPredictedAim)
{
    struct Case
    {
        // A gunner of 0 stands for the local player, and any other value gives the gun to the
        // other player. The aim is followed only when the type, the gunner and the view lock all
        // fit; each of the last three cases breaks just one of these.
        int type, gunner;
        int viewlocked;
        bool followsAim;
    } cases[] = {
        {ET_MG42_BARREL, 0, 1, true},  {ET_AAGUN, 0, 1, true},    {ET_MG42_BARREL, 0, 0, false},
        {ET_MG42_BARREL, 1, 1, false}, {ET_GENERAL, 0, 1, false},
    };
    start();
    for (const Case& c : cases)
    {
        entityState_t gun = entity(12, c.type);
        gun.modelindex = 1;
        gun.pos.trBase[2] += 321; // picked out of the scene by its height
        gun.apos.trType = TR_STATIONARY;
        // Angles that the player's own view does not have, so the two possible results can be told
        // apart.
        VectorSet(gun.apos.trBase, 30, 135, 0);
        gun.otherEntityNum = c.gunner == 0 ? ps.clientNum : kOther;
        ps.viewlocked = c.viewlocked;
        snapEntities = {other, gun};
        run();
        const refEntity_t* drawn = nullptr;
        for (const refEntity_t& re : host.sceneEntities())
            if (re.origin[2] == gun.pos.trBase[2])
                drawn = &re;
        ASSERT_NE(drawn, nullptr) << c.type;
        vec3_t axis[3];
        // Builds the expected axes from either the predicted view or the gun's own angles, and
        // compares all nine numbers, so a roll or a swapped axis would be caught as well.
        AnglesToAxis(c.followsAim ? cg.predictedPlayerState.viewangles : gun.apos.trBase, axis);
        for (int i = 0; i < 3; i++)
            for (int k = 0; k < 3; k++)
                EXPECT_NEAR(drawn->axis[i][k], axis[i][k], 1e-5)
                    << c.type << " " << c.gunner << " " << c.viewlocked;
    }
    ps.viewlocked = 0;
}

TEST_F(EventsTest, SmokePufferStampsItsTrailTimeEveryFrameAndPuffsByItsInterval)
{
    start();
    entityState_t smoker = entity(13, ET_SMOKER);
    smoker.constantLight = 1000000; // no puff within the test
    snapEntities = {other, smoker};
    run();
    // The trail time is stamped even while no puff is due. The time of the last puff is kept apart
    // in highlightTime, which stays 0 until the interval allows a puff.
    EXPECT_EQ(cg_entities[13].lastTrailTime, cg.time);
    EXPECT_EQ(cg_entities[13].highlightTime, 0);
    smoker.constantLight = 0; // a puff on every frame
    snapEntities = {other, smoker};
    run();
    EXPECT_EQ(cg_entities[13].lastTrailTime, cg.time);
    EXPECT_EQ(cg_entities[13].highlightTime, cg.time);
}

TEST_F(EventsTest, PainSoundsWithinHalfASecondOfTheLastArePassedOver)
{
    start();
    struct Step
    {
        // The pain at 600 ms is only 200 ms after the one at 400 and is still heard. A pain that
        // was passed over therefore does not restart the wait, which counts from the last one
        // heard.
        int after; // ms after the first pain
        bool heard;
    } steps[] = {{0, true}, {400, false}, {600, true}};
    int first = -1;
    for (const Step& s : steps)
    {
        // Walks up to kDrawBehind before the wanted moment, because the client shows a snapshot
        // that much later than it is sent.
        while (first >= 0 && time < first + s.after - kDrawBehind)
            run(1);
        queue(other.eventSequence + 1, {{EV_PAIN, 40}});
        std::vector<HostSoundCall> calls = run();
        // run() has already walked three snapshots' worth of frames, so their length is taken off
        // again to get the time at which the first pain was queued.
        if (first < 0)
            first = time - kSnapshotEvery * 3 * kFrameMsec;
        int voices = 0;
        // Other sounds may play in the same frames, so only voice sounds of this entity are
        // counted.
        for (const HostSoundCall& c : calls)
            voices += c.channel == kChanVoice && c.entityNum == kOther;
        EXPECT_EQ(voices, s.heard ? 1 : 0) << s.after << " ms after the first";
    }
}

TEST_F(EventsTest, FlashDeafnessScalesEventVolumesDownToSilence)
{
    struct Case
    {
        // The volume is 255 * (1 - deafness) cut to a whole number: 0.5 gives 127.5 and so 127.
        float deafness;
        int volume; // of the breaking-wood sound, amount 255
    } cases[] = {{0, 255}, {0.5f, 127}, {1, 0}};
    start();
    for (const Case& c : cases)
    {
        g_deafness = c.deafness;
        queue(other.eventSequence + 1, {{EV_FX_SOUND, 0}});
        std::vector<HostSoundCall> calls = run();
        // At full deafness no sound call is made at all, which is more than a call with volume 0,
        // so there is no entry to examine.
        if (c.volume == 0)
        {
            EXPECT_TRUE(calls.empty()) << c.deafness;
            continue;
        }
        ASSERT_EQ(calls.size(), 1u) << c.deafness;
        EXPECT_EQ(calls[0].name, "sound/world/boardbreak.wav");
        EXPECT_EQ(calls[0].channel, kChanVoice);
        EXPECT_EQ(calls[0].volume, c.volume) << c.deafness;
    }
}

TEST_F(EventsTest, EmptyClickIsHeardOnTheWeaponChannelExceptForThrownAndPlacedWeapons)
{
    start();
    // The weapon is changed on the entity itself and goes out with the snapshot that carries the
    // event.
    other.weapon = 15; // dynamite
    queue(other.eventSequence + 1, {{EV_EMPTYCLIP, 0}});
    EXPECT_TRUE(run().empty());
    other.weapon = 8;
    queue(other.eventSequence + 1, {{EV_EMPTYCLIP, 0}});
    // the held weapon's ready loop plays beside it, on no channel
    std::vector<HostSoundCall> calls;
    for (const HostSoundCall& c : run())
        if (c.name.find("/ready.wav") == std::string::npos)
            calls.push_back(c);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].name, "sound/weapons/misc/fire_dry.wav");
    EXPECT_EQ(calls[0].channel, kChanWeapon);
}

// from a fuzzed snapshot: the player's event sequences at the ends of the int range
TEST_F(EventsTest, PlayerEventSequencesAtTheEndsOfTheIntRangeTakeWhatIsNew)
{
    start();
    const struct
    {
        // Counts how far cg.eventSequence moves. In the first case the last four sequences before
        // INT_MIN + 2 would begin below the int range, yet exactly the two new ones must be taken.
        int from, to, taken;
    } cases[] = {
        {INT_MIN, INT_MIN + 2, 2},
        {INT_MIN + 1, INT_MIN, 0}, // backwards, the slots unchanged: nothing new
        {INT_MAX - 1, INT_MAX, 1},
        {5, 6, 1},
    };
    for (const auto& c : cases)
    {
        playerState_t before, after;
        std::memset(&before, 0, sizeof(before));
        before.clientNum = 0;
        before.eventSequence = c.from;
        // A full copy, so all event slots of the two states agree and only the difference of the
        // counts can make an event new.
        after = before;
        after.eventSequence = c.to;
        const int taken = cg.eventSequence;
        CG_CheckPlayerstateEvents(&after, &before);
        EXPECT_EQ(cg.eventSequence - taken, c.taken) << c.from << " -> " << c.to;
    }
}

TEST_F(EventsTest, UnknownEventNumbersEndTheClientWithAFatalError)
{
    for (int event : {17, 149})
    {
        SCOPED_TRACE(event);
        // A fatal error leaves the client unusable, so each number gets a fresh host and client.
        // The first round does this too, which does no harm and keeps the loop uniform.
        TearDown();
        SetUp();
        start();
        entityState_t ev = entity(kEventEnt, ET_EVENTS + event);
        snapEntities = {other, ev};
        bool alive = true;
        for (int i = 0; i < kSnapshotEvery * 3 && alive; i++)
            alive = walkFrame(0);
        EXPECT_FALSE(alive);
        EXPECT_EQ(host.errorText(), "Unknown event: " + std::to_string(event));
    }
}

// --- events that draw

TEST_F(EventsTest, BulletHitsReachTheBulletRendererWithTheirVictims)
{
    start();
    entityState_t wall = entity(kEventEnt, ET_EVENTS + EV_BULLET_HIT_WALL);
    const vec3_t up = {0, 0, 1};
    // For a wall hit the parameter is a surface direction packed into a byte, hence the tolerance
    // on the normal below. For a flesh hit the same field is the victim's entity number.
    wall.eventParm = DirToByte(up);
    wall.otherEntityNum = 1; // the shooter
    wall.otherEntityNum2 = 7;
    // Arrives at the renderer as the damage, while origin2 arrives as the start of the shot and
    // otherEntityNum as its source.
    wall.modelindex2 = 35;
    VectorSet(wall.origin2, 1, 2, 3);
    entityState_t flesh = entity(kEventEnt + 1, ET_EVENTS + EV_BULLET_HIT_FLESH);
    flesh.eventParm = kOther; // the victim
    flesh.otherEntityNum = 1;
    snapEntities = {other, wall, flesh};
    run();
    // Both entities stay in view for the whole run, so a count of two also shows that neither
    // event fired again. The wall comes first, as in the snapshot.
    ASSERT_EQ(g_bullets.size(), 2u);
    const BulletCall& w = g_bullets[0];
    EXPECT_EQ(w.flesh, 0);
    EXPECT_EQ(w.victim, 1022); // the world
    EXPECT_EQ(w.source, 1);
    EXPECT_EQ(w.other, 7);
    EXPECT_EQ(w.damage, 35);
    EXPECT_EQ(w.predicted, 0);
    EXPECT_NEAR(w.normal[2], 1, 1e-5);
    EXPECT_FLOAT_EQ(w.start[2], 3);
    EXPECT_FLOAT_EQ(w.end[0], wall.pos.trBase[0]);
    const BulletCall& f = g_bullets[1];
    EXPECT_EQ(f.flesh, 1);
    EXPECT_EQ(f.victim, kOther);
    EXPECT_EQ(f.predicted, 1);
    EXPECT_FLOAT_EQ(f.normal[2], 0);
}

TEST_F(EventsTest, ExplosionEventThrowsTheFragmentsOfItsMassAndMaterial)
{
    start();
    // Empties the pool, so the count at the end is made up of this explosion's pieces alone.
    CG_InitLocalEntities();
    entityState_t ev = entity(kEventEnt, ET_EVENTS + EV_EXPLODE);
    ev.density = 100; // mass
    // The numbers are the fragments per size class for a mass of 100; together they make the 29
    // expected below.
    ev.frame = 0;     // wood: 10, 10, 6, 2, 1, 0
    ev.dl_intensity = -1;
    snapEntities = {other, ev};
    run(kSnapshotEvery * 2);
    EXPECT_EQ(localEntCount, 29);
}

TEST_F(EventsTest, BurstBeyondTheLocalEntityPoolKeepsItsLastFragments)
{
    start();
    // The counts below tell the classes apart by model handle, which works only if the two handles
    // differ.
    ASSERT_NE(cgExplosionMedia.debRock[1], cgExplosionMedia.debRock[2]);
    struct Case
    {
        int mass;
        // The six classes make 1369 pieces in the order given. The last 768 are the 120 of class
        // 5, the 394 of class 4, together 514, and 768 - 514 = 254 of the 810 of class 3.
        int rock1, rock2; // fragments left of the class 3 model and of the class 4 and 5 model
    } cases[] = {
        // stone 30000: 20, 15, 10, 810, 394, 120; the pool keeps the last 768
        {30000, 254, 514},
        // the largest mass: the last 768 are all of class 5
        {INT_MAX, 0, MAX_LOCAL_ENTITIES},
    };
    for (const Case& c : cases)
    {
        CG_InitLocalEntities();
        vec3_t origin = {0, 0, 64}, dir = {0, 0, 1};
        CG_Explodef(origin, dir, c.mass, 5, 0, 0, 0);
        EXPECT_EQ(localEntCount, MAX_LOCAL_ENTITIES) << c.mass;
        int rock1 = 0, rock2 = 0;
        for (const localEntity_t& le : cg_localEntities)
        {
            rock1 += le.refEntity.hModel == cgExplosionMedia.debRock[1];
            rock2 += le.refEntity.hModel == cgExplosionMedia.debRock[2];
            // A huge mass must not drive the speed of a fragment to infinity or to a value that is
            // not a number.
            EXPECT_TRUE(std::isfinite(le.pos.trDelta[2]));
        }
        EXPECT_EQ(rock1, c.rock1) << c.mass;
        EXPECT_EQ(rock2, c.rock2) << c.mass;
    }
}

// a server's shard count beyond the pool spawns only the shards the pool keeps, however many
TEST_F(EventsTest, ShardsBeyondTheLocalEntityPoolSpawnOnlyThoseThePoolKeeps)
{
    start();
    for (int count : {MAX_LOCAL_ENTITIES + 5, INT_MAX})
    {
        CG_InitLocalEntities();
        centity_t cent = {};
        // Here frame is the number of shards and density the material. The explosion event uses
        // the same two fields the other way: density for the mass and frame for the material.
        cent.currentState.frame = count;
        cent.currentState.density = 1; // glass
        vec3_t origin = {0, 0, 64}, dir = {0, 0, 1};
        CG_Shard(&cent, origin, dir);
        EXPECT_EQ(localEntCount, MAX_LOCAL_ENTITIES) << count;
        // The pool is full, so every record has to hold a shard; one with another model would be a
        // record that was never filled.
        for (const localEntity_t& le : cg_localEntities)
            EXPECT_TRUE(le.refEntity.hModel == cgExplosionMedia.shardGlass1 ||
                        le.refEntity.hModel == cgExplosionMedia.shardGlass2);
    }
}

TEST_F(EventsTest, BreakSoundOfAnExplosionIsOneOfItsMaterialsRow)
{
    start();
    entityState_t ev = entity(kEventEnt, ET_EVENTS + EV_EXPLODE);
    ev.density = 10;
    ev.frame = 1; // glass: three sounds
    snapEntities = {other, ev};
    std::vector<HostSoundCall> calls = run(kSnapshotEvery * 2);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].name.rfind("sound/world/glassbreak", 0), 0u) << calls[0].name;
    // The break sound belongs to a place and not to an entity, so it is reported with -1 instead
    // of the event entity's number.
    EXPECT_EQ(calls[0].entityNum, -1);
}

TEST_F(EventsTest, MoverCarriesWhatStandsOnItByItsMoveAndTurn)
{
    start();
    const int mover = 40;
    centity_t* m = &cg_entities[mover];
    std::memset(&m->currentState, 0, sizeof(m->currentState));
    m->currentState.eType = ET_MOVER;
    m->currentState.pos.trType = TR_LINEAR;
    m->currentState.pos.trTime = 0;
    VectorSet(m->currentState.pos.trDelta, 100, 0, 0); // 100 units a second along x
    VectorClear(m->lerpOrigin);
    vec3_t in = {10, 20, 30}, out, deltaAngles;
    // The mover is at x 100 at time 1000 and at x 150 at time 1500. The rider gets the difference
    // of 50, so 10 becomes 60, and his other coordinates stay.
    CG_AdjustPositionForMover(in, mover, 1000, 1500, out, deltaAngles);
    EXPECT_NEAR(out[0], 60, 1e-4);
    EXPECT_NEAR(out[1], 20, 1e-4);
    EXPECT_NEAR(deltaAngles[1], 0, 1e-6);

    // a quarter turn about the mover's origin swings the local player's offset around it
    m->currentState.pos.trType = TR_STATIONARY;
    // From here on the mover only turns. Its position is made stationary first, so no part of the
    // result can come from the earlier slide.
    m->currentState.apos.trType = TR_LINEAR;
    m->currentState.apos.trTime = 0;
    VectorSet(m->currentState.apos.trDelta, 0, 90, 0); // yaw 90 degrees a second
    VectorCopy(cg.snap->ps.origin, m->lerpOrigin);
    m->lerpOrigin[0] -= 10; // the player stands 10 units along +x from the mover's origin
    vec3_t standing;
    VectorCopy(cg.snap->ps.origin, standing);
    CG_AdjustPositionForMover(standing, mover, 0, 1000, out, deltaAngles);
    EXPECT_NEAR(deltaAngles[1], 90, 1e-4);
    EXPECT_NEAR(out[0], standing[0] - 10, 1e-3); // carried round to +y of the origin
    EXPECT_NEAR(out[1], standing[1] + 10, 1e-3);

    // not a mover, or a number outside the movers: left where it is
    for (int number : {0, 1022, -1, mover + 1})
    {
        // Entity 0 is in range but not a mover, and the other numbers are outside or empty. The
        // null pointer shows that a caller with no use for the angles may leave them out.
        CG_AdjustPositionForMover(in, number, 0, 1000, out, nullptr);
        EXPECT_FLOAT_EQ(out[0], in[0]) << number;
    }
    // The record belongs to the client's entity array and is cleared so that no mover is left
    // behind at this number.
    std::memset(&m->currentState, 0, sizeof(m->currentState));
}

TEST_F(EventsTest, TurningMoverTurnsTheViewOfAProneOrMountedPlayerOnly)
{
    start();
    const int mover = 40;
    entityState_t turning = entity(mover, ET_MOVER);
    turning.apos.trType = TR_LINEAR;
    turning.apos.trDelta[1] = 90; // yaw 90 degrees a second
    snapEntities = {other, turning};
    // a frozen player keeps the mover as his ground through the replayed commands
    ps.pm_type = PM_FREEZE;
    // Snapshots are sent by the loop below instead, because each must go out right after the
    // ground entity was set.
    sendSnapshots = false;
    struct Case
    {
        // The first two cases swap the two weapons: only a weapon that is selected on the client
        // turns the view, not one that stands in the state alone. The prone flag turns it with any
        // weapon.
        int selected; // the weapon selected on the client
        int carried;  // the weapon of the predicted state
        int eFlags;
        bool turns;
    } cases[] = {
        {60, 3, 0, true},
        {3, 60, 0, false}, // the state's weapon is not the selected one
        {3, 3, CG_EF_PRONE, true},
        {3, 3, 0, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.selected << " " << c.carried << " " << c.eFlags);
        ps.weapon = c.carried;
        ps.eFlags = c.eFlags;
        bool turned = false;
        for (int i = 0; i < kSnapshotEvery * 4; i++)
        {
            // True on the last frame before a snapshot is due, which keeps the usual spacing
            // between snapshots although the fixture no longer sends them.
            if (frames % kSnapshotEvery == kSnapshotEvery - 1)
            {
                ps.groundEntityNum = mover;
                sendSnapshot();
            }
            // Set again before each frame, so the prediction in that frame sees the case's weapon
            // even if the client chose another in between.
            cg.weaponSelect = c.selected;
            ASSERT_TRUE(walkFrame(0)) << host.errorText();
            // The first two intervals are left out, because the client may still be working with
            // snapshots of the case before.
            if (i >= kSnapshotEvery * 2)
                turned |= cg.predictedPlayerState.delta_angles[1] != cg.snap->ps.delta_angles[1];
        }
        EXPECT_EQ(turned, c.turns);
    }
}

// --- items and missiles

TEST_F(EventsTest, ItemIndexOutsideTheItemListIsFatal)
{
    start();
    entityState_t item = entity(kEventEnt, ET_ITEM);
    // One past the last valid index, the smallest number that has to be refused.
    item.modelindex = bg_numItems;
    snapEntities = {other, item};
    bool alive = true;
    for (int i = 0; i < kSnapshotEvery * 3 && alive; i++)
        alive = walkFrame(0);
    EXPECT_FALSE(alive);
    EXPECT_EQ(host.errorText(), "Bad item index " + std::to_string(bg_numItems) + " on entity");
}

TEST_F(EventsTest, SpinningItemTurnsWithTheSlowClock)
{
    start();
    // A handle that serves only to find the item again among everything drawn in the scene.
    cgs.gameModels[5] = 77;
    entityState_t item = entity(kEventEnt, ET_ITEM);
    item.modelindex = 4; // an ammunition item
    item.modelindex2 = 5;
    item.eFlags = 0x100;
    snapEntities = {other, item};
    run();
    const refEntity_t* drawn = nullptr;
    for (const refEntity_t& re : host.sceneEntities())
        if (re.hModel == 77)
            drawn = &re;
    ASSERT_NE(drawn, nullptr);
    EXPECT_EQ(drawn->renderfx & 1, 1);
    // one turn per 4096 ms, divided by 4095
    float yaw = (float)(cg.time % 4096) * 360.0f / 4095.0f * (float)M_PI / 180.0f;
    EXPECT_NEAR(drawn->axis[0][0], std::cos(yaw), 1e-4);
    EXPECT_NEAR(drawn->axis[0][1], std::sin(yaw), 1e-4);
    EXPECT_NEAR(drawn->axis[0][2], 0, 1e-4);
}

TEST_F(EventsTest, MissileOfAWeaponBeyondTheTableIsDrawnAsWeaponZero)
{
    start();
    centity_t* cent = &cg_entities[kEventEnt];
    std::memset(cent, 0, sizeof(*cent));
    cent->currentState = entity(kEventEnt, ET_MISSILE);
    // The function corrects the number in the entity's own record, so the test can read the result
    // there after the call.
    cent->currentState.weapon = 70;
    VKR_CG_Missile(cent);
    EXPECT_EQ(cent->currentState.weapon, 0);

    // an artillery request of the local player's side marks where it was made
    cent->currentState.weapon = 63;
    cent->currentState.otherEntityNum2 = 1;
    cent->currentState.clientNum = 2;
    // Taken from the snapshot, because the mark is set only for a request of the local player's
    // side. The place and the time are stored under the requesting client's number, here 2.
    cent->currentState.teamNum = cg.snap->ps.persistant[PERS_TEAM];
    VectorSet(cent->lerpOrigin, 5, 6, 7);
    VKR_CG_Missile(cent);
    EXPECT_EQ(cg.artilleryRequestTime[2], cg.time);
    EXPECT_FLOAT_EQ(cg.artilleryRequestPos[2][1], 6);
    std::memset(cent, 0, sizeof(*cent));
}

TEST_F(EventsTest, BurningLastsTwoSecondsForTheLocalPlayerAndItsOwnSpanForOthers)
{
    start();
    centity_t* own = &cg_entities[cg.snap->ps.clientNum];
    centity_t* cent = &cg_entities[kOther];
    struct Case
    {
        // Offsets from the current time. For the local player the end is ignored: he burns at 1999
        // ms and no longer at 2000, and not before a start that lies ahead. For others the time
        // must be after the start and before the end, so a span that begins or ends right now does
        // not count.
        int start, end;
        bool local;
        bool burning;
    } cases[] = {
        {-1000, 0, true, true},  {-1999, 0, true, true},   {-2000, 0, true, false},
        {1, 0, true, false},     {-100, 100, false, true}, {-100, 0, false, false},
        {0, 1000, false, false},
    };
    for (const Case& c : cases)
    {
        if (c.local)
            cg.predictedPlayerState.onFireStart = cg.time + c.start;
        else
        {
            cent->currentState.onFireStart = cg.time + c.start;
            cent->currentState.onFireEnd = cg.time + c.end;
        }
        EXPECT_EQ(CG_EntOnFire(c.local ? own : cent) != 0, c.burning) << c.start << " " << c.end;
    }
    cg.predictedPlayerState.onFireStart = 0;
}

TEST_F(EventsTest, LightStyleStepsTenTimesASecondAndRestartsAfterAPause)
{
    start();
    centity_t* cent = &cg_entities[kEventEnt];
    std::memset(cent, 0, sizeof(*cent));
    // Three letters, so the frame numbers run from 0 to 2 and then start again.
    K_strncpyz(cent->dl_stylestring, "amz", sizeof(cent->dl_stylestring));
    cent->currentState.constantLight = 0xff;
    cent->dl_oldframe = 2;
    cent->dl_frame = 1;
    // One past the longest gap of 200 ms that is still stepped through.
    cent->dl_time = cg.time - 201; // undrawn too long: back to the first letter
    CG_AddLightstyle(cent);
    EXPECT_EQ(cent->dl_oldframe, 0);
    EXPECT_EQ(cent->dl_frame, 0);
    EXPECT_FLOAT_EQ(cent->dl_backlerp, 0);

    // At 100 ms a step, 150 ms are one whole step and half of the next. From frame 0 that gives 1
    // as the old frame, 2 as the one being approached and a blend of one half.
    cent->dl_time = cg.time - 150; // one and a half steps
    CG_AddLightstyle(cent);
    EXPECT_EQ(cent->dl_oldframe, 1);
    EXPECT_EQ(cent->dl_frame, 2);
    EXPECT_FLOAT_EQ(cent->dl_backlerp, 0.5f);
    cent->dl_time = cg.time - 150; // two steps more: 3 and 4 wrap to 0 and 1
    CG_AddLightstyle(cent);
    EXPECT_EQ(cent->dl_oldframe, 0);
    EXPECT_EQ(cent->dl_frame, 1);
    std::memset(cent, 0, sizeof(*cent));
}

// --- the local player's state moving on

TEST_F(EventsTest, PredictedEventsFireOncePerSequenceAndOnlyTheLastFour)
{
    start();
    struct Case
    {
        // With six events added the first two are overwritten before the client sees them, so four
        // are heard.
        int added;
        int heard;
    } cases[] = {{1, 1}, {4, 4}, {6, 4}};
    for (const Case& c : cases)
    {
        for (int i = 0; i < c.added; i++)
        {
            // Filled in the same way as queue() does for an entity: the slot comes from the count,
            // and the count goes up only after the slot is written.
            ps.events[ps.eventSequence & 3] = EV_WATER_TOUCH;
            ps.eventParms[ps.eventSequence & 3] = 0;
            ps.eventSequence++;
        }
        int heard = 0;
        // Runs for four snapshots, during which the client predicts the same events repeatedly;
        // each may be heard just once. Counting by name leaves out any other sound.
        for (const HostSoundCall& call : run(kSnapshotEvery * 4))
            heard += call.name == "sound/player/water_in.wav";
        EXPECT_EQ(heard, c.heard) << c.added << " events added";
    }
}

TEST_F(EventsTest, OverheatPutsTheLocalWeaponIntoItsOwnIdleWithTheToggleFlipped)
{
    start();
    struct Case
    {
        int weapon, idle;
    } cases[] = {{3, WEAP_IDLE1}, {60, WEAP_IDLE2}, {28, WEAP_IDLE2}, {55, WEAP_IDLE2}};
    centity_t* self = &cg_entities[cg.snap->ps.clientNum];
    for (const Case& c : cases)
    {
        cg.snap->ps.weapon = c.weapon;
        // Read before the event, since the event flips it. The toggle bit makes a repeat of the
        // same animation differ from the one before, so that it starts again.
        int toggle = cg.predictedPlayerState.weapAnim & ANIM_TOGGLEBIT;
        self->currentState.number = cg.snap->ps.clientNum;
        self->currentState.event = EV_WEAP_OVERHEAT;
        self->currentState.weapon = c.weapon;
        // Called directly with the event placed in the entity's current state, so no snapshot is
        // needed and the weapon can be set in all places beforehand.
        CG_EntityEvent(self, self->lerpOrigin);
        EXPECT_EQ(cg.predictedPlayerState.weapAnim, c.idle | (toggle ^ ANIM_TOGGLEBIT)) << c.weapon;
        EXPECT_EQ(self->overheatTime, cg.time);
    }
}

TEST_F(EventsTest, LosingHealthPlaysThePainSoundOfTheNewHealth)
{
    start();
    ps.stats[STAT_HEALTH] = 100;
    run();
    ps.stats[STAT_HEALTH] = 60;
    std::vector<HostSoundCall> calls = run();
    int voices = 0;
    for (const HostSoundCall& c : calls)
        voices += c.channel == kChanVoice;
    EXPECT_EQ(voices, 1);
    // Both clocks are set by the same pain, so the view and the body of the local player agree on
    // when it happened.
    EXPECT_EQ(cg.painTime, cg.predictedPlayerEntity.pe.painTime);
    // a loss of one point is no pain
    ps.stats[STAT_HEALTH] = 59;
    voices = 0;
    for (const HostSoundCall& c : run(kSnapshotEvery * 12))
        voices += c.channel == kChanVoice;
    EXPECT_EQ(voices, 0);
}

TEST_F(EventsTest, DamageKickIsScaledByHealthAndLimitedToFiveToTen)
{
    struct Case
    {
        // The first two cases are held down to 10, the third is raised to 5, and 8 damage at a
        // health of 40 passes through unchanged.
        int damage, health;
        float kick;
    } cases[] = {{30, 80, 10}, {30, 20, 10}, {2, 100, 5}, {8, 40, 8}};
    start();
    for (const Case& c : cases)
    {
        // Empties all records, so a hit of the case before cannot take part in the choice of the
        // record.
        std::memset(cg.viewDamage, 0, sizeof(cg.viewDamage));
        cg.snap->ps.stats[STAT_HEALTH] = c.health;
        // 255 for both angles stands for a hit without direction, such as a kick of 10 that shows
        // for 1500 ms.
        CG_DamageFeedback(255, 255, c.damage);
        const viewDamage_t& vd = cg.viewDamage[cg.damageIndex];
        EXPECT_FLOAT_EQ(vd.damageValue, c.kick) << c.damage << " at " << c.health;
        EXPECT_FLOAT_EQ(cg.v_dmg_pitch, -c.kick);
        // without a direction the hit shows three times as long
        EXPECT_EQ(vd.damageDuration, (int)(c.kick * 150));
    }
}

TEST_F(EventsTest, NinthHitWhileEightAreShowingOnlyMarksTheAttacker)
{
    start();
    std::memset(cg.viewDamage, 0, sizeof(cg.viewDamage));
    cg.snap->ps.stats[STAT_HEALTH] = 100;
    // No time passes between these hits, so none has run out and each takes the next record.
    for (int i = 0; i < MAX_VIEW_DAMAGE; i++)
    {
        CG_DamageFeedback(64, 0, 20);
        EXPECT_EQ(cg.damageIndex, i);
    }
    viewDamage_t before[MAX_VIEW_DAMAGE];
    std::memcpy(before, cg.viewDamage, sizeof(before));
    // Moves the clock on so that the attacker's time can only come from the ninth hit. A hit shows
    // for at least 5 * 50 = 250 ms, so after 5 ms all eight are still showing.
    cg.time += 5;
    CG_DamageFeedback(64, 0, 20);
    EXPECT_EQ(cg.attackerTime, cg.time);
    // Compared byte by byte, so even a small change to a record in use would be noticed.
    EXPECT_EQ(std::memcmp(before, cg.viewDamage, sizeof(before)), 0);
    EXPECT_EQ(cg.damageIndex, MAX_VIEW_DAMAGE - 1);
}

TEST_F(EventsTest, TheFirstSnapshotFreesAMessageOfTheDayWindow)
{
    // Calls startClient() and not start(), because start() already runs frames and the window has
    // to exist before the first snapshot arrives.
    ASSERT_TRUE(startClient()) << host.errorText();
    cg_window_t* motd = CG_windowAlloc(0, 0);
    ASSERT_NE(motd, nullptr);
    cgWindows.motdWindow = motd;
    run();
    EXPECT_EQ(cgWindows.motdWindow, nullptr);
    // Checked through the test's own pointer: the window must be given back to the pool as well as
    // forgotten by the client.
    EXPECT_FALSE(motd->inuse);
}

TEST_F(EventsTest, SecondHitNearTheClockEndTakesTheNextRecord)
{
    start();
    std::memset(cg.viewDamage, 0, sizeof(cg.viewDamage));
    cg.snap->ps.stats[STAT_HEALTH] = 100;
    const int savedTime = cg.time, savedServerTime = cg.snap->serverTime;
    // The kick of 10 would end at INT_MAX + 1400, so the end is held at INT_MAX.
    cg.time = cg.snap->serverTime = INT_MAX - 100;
    CG_DamageFeedback(255, 255, 30); // 10 kick, shown 1500 ms
    EXPECT_EQ(cg.damageIndex, 0);
    EXPECT_EQ(cg.v_dmg_time, INT_MAX);
    // The first hit is still showing. If its end had wrapped to a negative time it would look long
    // past, and the second hit would take record 0 again.
    cg.time += 50;
    CG_DamageFeedback(255, 255, 30);
    EXPECT_EQ(cg.damageIndex, 1);
    cg.time = savedTime;
    cg.snap->serverTime = savedServerTime;
    std::memset(cg.viewDamage, 0, sizeof(cg.viewDamage));
    cg.v_dmg_time = 0;
}

TEST_F(EventsTest, OwnFlamesStartedNearTheClockEndFadeInFromTheirStart)
{
    start();
    const int own = cg.snap->ps.clientNum;
    const int savedTime = cg.time;
    cg.time = INT_MAX - 50;
    // The flames are 50 ms old, but both the end of the fade-in and the end of the burning lie
    // past INT_MAX. The age therefore has to be taken as a difference from the start.
    cg.predictedPlayerState.onFireStart = INT_MAX - 100;
    entityState_t es = cg_entities[own].currentState;
    es.number = own;
    refEntity_t re;
    std::memset(&re, 0, sizeof(re));
    size_t before = host.sceneEntities().size();
    CG_AddRefEntityWithPowerups(&re, 0, 0, &es, nullptr);
    // the model and its two flame passes; 50 of the 1500 ms of the fade-in: alpha 8
    ASSERT_EQ(host.sceneEntities().size(), before + 3);
    // 255 * 50 / 1500 is 8.5, cut to 8. The last entity added is a flame pass.
    EXPECT_EQ(host.sceneEntities().back().shaderRGBA[3], 8);
    cg.time = savedTime;
    cg.predictedPlayerState.onFireStart = 0;
}

TEST_F(EventsTest, EyeAdaptationStepsByTheFrameAcrossTheClockWrap)
{
    start();
    const float savedEye = cg_dynamicEye.value, savedScale = cg.vkrEyeScale;
    const int savedTime = cg.time;
    cg_dynamicEye.value = 1;
    cg.vkrEyeScale = 1;
    cg.vkrEyeLinear = 0.5f;
    // With no samples of any kind there is no light to adapt to, so the level can only fall at its
    // fixed rate.
    cg.vkrEyeSurfaceSamples = 0;
    cg.vkrEyeSkySamples = 0;
    cg.vkrEyeFlare = 0;
    cg.vkrEyeTime = INT_MAX - 10;
    // INT_MAX - 10 plus 16 wraps to INT_MIN + 5. In 16 ms the level falls by 0.002, from 0.5 to
    // 0.498.
    cg.time = INT_MIN + 5; // 16 ms later on the wrapping level clock
    CG_DrawScreenFade();
    // nothing lit: the linear level falls 0.000125 a millisecond
    EXPECT_NEAR(cg.vkrEyeLinear, 0.5f - 0.000125f * 16, 1e-6f);
    EXPECT_EQ(cg.vkrEyeTime, INT_MIN + 5);
    cg.time = savedTime;
    cg_dynamicEye.value = savedEye;
    cg.vkrEyeScale = savedScale;
}

// a strength that is not a number is not above 0: no sprite
TEST_F(EventsTest, EyeAdaptationOfAStrengthThatIsNotANumberAddsNoSprite)
{
    start();
    const float savedEye = cg_dynamicEye.value, savedScale = cg.vkrEyeScale;
    // Any comparison with a value that is not a number is false. A check for "0 or less" would let
    // it through, whereas a check for "above 0" stops it.
    cg_dynamicEye.value = NAN;
    cg.vkrEyeScale = 1;
    const size_t before = host.sceneEntities().size();
    CG_DrawScreenFade();
    EXPECT_EQ(host.sceneEntities().size(), before);
    cg_dynamicEye.value = savedEye;
    cg.vkrEyeScale = savedScale;
}

// the blob's alpha is 255 times the setting held to 0..1; a setting that is not a number gives 0
TEST_F(EventsTest, DamageBlobAlphaIsTheBlendSettingHeldToOneByte)
{
    start();
    const float savedBlend = cg_bloodDamageBlend.value;
    const int savedTime = cg.time;
    const struct
    {
        // 0.5 gives 127.5, cut to 127. The setting has to be limited before it becomes an integer,
        // because converting a float that does not fit is undefined in C++.
        float blend;
        int alpha;
    } cases[] = {{0.5f, 127}, {2.0f, 255}, {-1.0f, 0}, {NAN, 0}, {INFINITY, 255}};
    for (const auto& c : cases)
    {
        std::memset(cg.viewDamage, 0, sizeof(cg.viewDamage));
        viewDamage_t* vd = &cg.viewDamage[0];
        vd->damageValue = 10;
        // The hit is 100 ms into its 500, so it is showing and exactly one blob is drawn whatever
        // the alpha.
        vd->damageTime = cg.time - 100;
        vd->damageDuration = 500;
        vd->damageX = 1;
        cg_bloodDamageBlend.value = c.blend;
        const size_t before = host.sceneEntities().size();
        CG_DamageBlendBlob();
        ASSERT_EQ(host.sceneEntities().size(), before + 1) << c.blend;
        EXPECT_EQ(host.sceneEntities().back().shaderRGBA[3], c.alpha) << c.blend;
    }
    std::memset(cg.viewDamage, 0, sizeof(cg.viewDamage));
    cg_bloodDamageBlend.value = savedBlend;
    cg.time = savedTime;
}

TEST_F(EventsTest, LowAmmoWarningFromTheAmmunitionOfTheWeaponsHeld)
{
    const int weapon = 8;
    const int ammo = BG_FindAmmoForWeapon(weapon);
    // The result is used as an index into the ammo array below, so a negative one must end the
    // test here.
    ASSERT_GE(ammo, 0);
    struct Case
    {
        // Five rounds give no warning, four the first level and an empty weapon the second.
        int count, warning;
    } cases[] = {{5, 0}, {4, 1}, {0, 2}};
    start();
    for (const Case& c : cases)
    {
        std::memset(cg.snap->ps.weapons, 0, sizeof(cg.snap->ps.weapons));
        std::memset(cg.snap->ps.ammo, 0, sizeof(cg.snap->ps.ammo));
        // Weapons held are one bit each in an array of 32-bit words: weapon 8 is bit 8 of word 0.
        cg.snap->ps.weapons[weapon / 32] = 1 << (weapon % 32);
        cg.snap->ps.ammo[ammo] = c.count;
        // A value that none of the cases expects, so a warning left unwritten would be noticed.
        cg.lowAmmoWarning = -1;
        CG_CheckAmmo();
        EXPECT_EQ(cg.lowAmmoWarning, c.warning) << c.count << " rounds";
    }
    // holding nothing leaves the warning as it was
    std::memset(cg.snap->ps.weapons, 0, sizeof(cg.snap->ps.weapons));
    cg.lowAmmoWarning = 7;
    CG_CheckAmmo();
    EXPECT_EQ(cg.lowAmmoWarning, 7);
}

// --- obituaries

class ObituaryTest : public EventsTest
{
  protected:
    void startWith(int gametype, int killMessage)
    {
        // The game type and the kill-message setting are part of the server info, which has to be
        // in place before the client starts.
        host.setConfigstring(0, "\\mapname\\kv_depot\\sv_maxclients\\8\\g_gametype\\" +
                                    std::to_string(gametype) + "\\g_killmessage\\" +
                                    std::to_string(killMessage));
        start();
    }
    void obituary(int victim, int attacker, int mod, int weapon = 0)
    {
        // A new entity number for each obituary makes it a new event, even when two in a row are
        // otherwise equal.
        entityState_t ev = entity(kEventEnt + serial++, ET_EVENTS + EV_OBITUARY);
        ev.otherEntityNum = victim;
        ev.otherEntityNum2 = attacker;
        ev.eventParm = mod;
        ev.modelindex2 = weapon;
        snapEntities = {other, ev};
        run();
        // The event entity leaves the view before the function returns, so it is not carried into
        // the next case.
        snapEntities = {other};
        run();
    }
    std::vector<std::string> small() const
    {
        std::vector<std::string> out;
        for (const auto& p : g_smallPopups)
        {
            // Checked for every recorded line, so a popup of another type fails the test even if
            // its text is right.
            EXPECT_EQ(p.first, PM_DEATH);
            out.push_back(p.second);
        }
        return out;
    }
    int serial = 0;
};

TEST_F(ObituaryTest, LastManStandingWithoutKillMessagesShowsOnlyTheLocalPlayersDeath)
{
    startWith(5, 0);
    obituary(1, 2, MOD_FALLING);
    // Here the local player is the killer, and in this mode even that shows nothing.
    obituary(1, 0, MOD_THOMPSON, 8);
    EXPECT_TRUE(g_smallPopups.empty());
    EXPECT_TRUE(g_bigPopups.empty());
    // the killer's name lasts while the scoreboard is up; a faded board clears it
    cgInput.showScores = ktrue;
    obituary(0, 1, MOD_THOMPSON, 0);
    EXPECT_TRUE(g_smallPopups.empty());
    ASSERT_EQ(g_bigPopups.size(), 1u);
    // The space at the end is where a weapon name would follow; weapon 0 has none to give.
    EXPECT_EQ(g_bigPopups[0], "You were killed by ^4Bob ");
    EXPECT_STREQ(cg_killerName, "Bob");
    cgInput.showScores = kfalse;
}

TEST_F(ObituaryTest, MessageModeTextsByMeansOfDeath)
{
    struct Case
    {
        // In the small lines the victim stands before the arrows and the killer after them. The
        // colour follows the team, ^4 for Bob and ^1 for Me and Ann. Client 0 is the local player,
        // so the cases with 0 as killer or victim are the ones that bring a big message.
        int victim, attacker, mod, weapon;
        std::vector<std::string> small, big;
    } cases[] = {
        // a team switch shows nothing
        {1, 1, MOD_SWITCHTEAM, 0, {}, {}},
        {1, 1, MOD_GRENADE_LAUNCHER, 0, {"^4Bob dove on his own grenade."}, {}},
        {1, 1022, MOD_WATER, 0, {"^4Bob drowned."}, {}},
        // a grenade is named whatever the weapon number; weapon 64 is not named
        {1, 2, MOD_GRENADE_PINEAPPLE, 8, {"^4Bob <<< ^1Ann (GRENADE)"}, {}},
        {1, 2, MOD_THOMPSON, 64, {"^4Bob <<< ^1Ann "}, {}},
        // a team kill does not name the weapon
        {2,
         0,
         MOD_THOMPSON,
         8,
         {"^1Ann was killed by TEAMMATE ^1Me "},
         {"You killed TEAMMATE ^1Ann"}},
        {1, 0, MOD_THOMPSON, 0, {"^4Bob <<< ^1Me "}, {"You killed ^4Bob"}},
        // the local player drowning: no kill-feed line, the big message only
        {0, 1022, MOD_WATER, 0, {}, {"You killed yourself"}},
        {0, 0, MOD_NUM_MODS, 0, {"^1Me ^2violated ROE."}, {"^2You violated ROE"}},
        {0, 2, MOD_THOMPSON, 0, {}, {"You were killed by TEAMMATE ^1Ann "}},
    };
    startWith(2, 0);
    for (const Case& c : cases)
    {
        // Emptied for each case, so the lists compared below hold exactly what one obituary
        // produced, and an empty list proves that it showed nothing.
        g_smallPopups.clear();
        g_bigPopups.clear();
        obituary(c.victim, c.attacker, c.mod, c.weapon);
        EXPECT_EQ(small(), c.small) << c.victim << " by " << c.attacker << " mod " << c.mod;
        EXPECT_EQ(g_bigPopups, c.big) << c.victim << " by " << c.attacker << " mod " << c.mod;
    }
}

TEST_F(ObituaryTest, VictimOutOfRangeIsFatal)
{
    startWith(2, 0);
    entityState_t ev = entity(kEventEnt, ET_EVENTS + EV_OBITUARY);
    // Must be refused before it is used to look up a name, which is why the client ends with an
    // error instead of printing a line.
    ev.otherEntityNum = 64;
    snapEntities = {other, ev};
    bool alive = true;
    for (int i = 0; i < kSnapshotEvery * 3 && alive; i++)
        alive = walkFrame(0);
    EXPECT_FALSE(alive);
    EXPECT_EQ(host.errorText(), "CG_Obituary: target out of range");
}

} // namespace
} // namespace clienttest
