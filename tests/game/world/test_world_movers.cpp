// Movers of a stand-in map driven frame by frame through the real server module:
// doors, a plat, a button, a train on corners, rotating, bobbing and pendulum brushes.
#include <algorithm>
#include <climits>
#include <cmath>

#include "bg_pmove_weapon.h"
#include "g_mover.h"
#include "world_level.h"

namespace
{
// Each path belongs to one phase change of the "slide" door: start of opening, arrival at the top,
// start of closing, shut. soundsSince() is compared with a list holding exactly one of them, so an
// extra sound in the same frame fails the test as surely as a missing one.
const char* const kOpen = "sound/movers/doors/door1_open.wav";
const char* const kEndOpen = "sound/movers/doors/door1_endo.wav";
const char* const kClose = "sound/movers/doors/door1_close.wav";
const char* const kEndClose = "sound/movers/doors/door1_endc.wav";

// Gives each test a freshly started level. Tests then take an entity by name or class, fire its
// use callback and step the server in 50 ms frames, so the expected times are multiples of 50
// after the use.
class WorldMovers : public WorldLevelTest
{
  protected:
    void SetUp() override
    {
        // An ASSERT inside a called helper returns from that helper only. The wrapper makes SetUp
        // stop as well, so start() does not run on a fixture that is only half built.
        ASSERT_NO_FATAL_FAILURE(WorldLevelTest::SetUp());
        ASSERT_NO_FATAL_FAILURE(start());
    }
    // Calls the entity's callback directly, with no other entity and no activator, so no player
    // has to stand near the mover. ent is dereferenced at once: callers check it for null first.
    // The ASSERT leaves only this helper, so the test itself goes on after a missing callback.
    static void use(gentity_t* ent)
    {
        ASSERT_NE(ent->use, nullptr);
        ent->use(ent, nullptr, nullptr);
    }
    // The count runs on for as long as the server lives, so a test remembers it before the use and
    // compares the difference.
    int portalCalls() const { return server.callCount(G_ADJUST_AREA_PORTAL_STATE); }
};

// where a door opening upwards 120 units at 100 u/s, used at `used`, stands at `t`
float SlideHeight(int used, int t)
{
    // A used door starts to move 50 ms after the use. With used = 5000 it leaves at 5050, is up at
    // 6250 after 1200 ms of travel, starts down at 8250 after a wait of 2000 ms and is shut at
    // 9450.
    int opening = used + 50;
    int closing = opening + 1200 + 2000;
    if (t <= opening)
        return 0;
    // 100 u/s is 0.1 unit per millisecond: 650 ms after opening starts the door stands at 65.
    if (t <= opening + 1200)
        return 0.1f * (t - opening);
    if (t <= closing)
        return 120;
    // The same speed downwards from the top: 300 ms after closing starts the door is at 120 - 30 =
    // 90.
    if (t <= closing + 1200)
        return 120 - 0.1f * (t - closing);
    return 0;
}

TEST_F(WorldMovers, SlidingDoorOpensWaitsAndClosesFrameByFrame)
{
    gentity_t* door = named("slide");
    ASSERT_NE(door, nullptr);
    EXPECT_EQ(door->s.eType, ET_MOVER);
    EXPECT_EQ(door->moverState, MOVER_POS1);
    EXPECT_EQ(door->gDuration, 1200);
    EXPECT_FLOAT_EQ(door->pos2[2], 120.0f);
    // Past the first four seconds, in which a door raises no start sound; used earlier, kOpen
    // would be missing below.
    runUntil(5000);
    EXPECT_EQ(door->key, 0) << "named but targeted by nobody";

    // The time, the event sequence and the portal count are taken before the use, as everything
    // below is measured against them.
    int used = server.levelTime();
    int sequence = door->s.eventSequence;
    int portals = portalCalls();
    use(door);
    EXPECT_EQ(door->moverState, MOVER_1TO2);
    EXPECT_EQ(soundsSince(door, sequence), std::vector<std::string>{kOpen});
    EXPECT_EQ(portalCalls(), portals + 1);
    // Moves the mark past kOpen, so that the first frame of the loop is not charged with a sound
    // already checked.
    sequence = door->s.eventSequence;

    // A frame in which the door changes state, counted in ms from the use: 50 + 1200 = 1250 at the
    // top, 2000 ms of waiting make 3250, and 1200 ms down make 4450.
    struct Moment
    {
        int after;
        moverState_t state;
        const char* sound; // raised in that frame, or null
    };
    const Moment moments[] = {
        {1250, MOVER_POS2, kEndOpen},
        {3250, MOVER_2TO1, kClose},
        {4450, MOVER_POS1, kEndClose},
    };
    size_t next = 0;
    // Runs 150 ms beyond the last change at 4450, so the shut door is also checked for staying
    // still and silent.
    while (server.levelTime() < used + 4600)
    {
        frames(1);
        int t = server.levelTime();
        // ASSERT rather than EXPECT: once the door is off its course, each later frame would only
        // repeat the failure.
        ASSERT_NEAR(door->r.currentOrigin[2], SlideHeight(used, t), 0.01f) << "at +" << t - used;
        // next < 3 comes first because moments[next] would be read past its end after the last
        // change. Comparing t for equality works since both the frames and the table go in steps
        // of 50 ms.
        if (next < 3 && t == used + moments[next].after)
        {
            EXPECT_EQ(door->moverState, moments[next].state) << "at +" << t - used;
            EXPECT_EQ(soundsSince(door, sequence), std::vector<std::string>{moments[next].sound});
            sequence = door->s.eventSequence;
            next++;
        }
        else
        {
            // Outside the three listed frames any sound is an error, which also catches one raised
            // a frame early or late.
            EXPECT_TRUE(soundsSince(door, sequence).empty()) << "at +" << t - used;
        }
    }
    // Without this a change whose frame was stepped over would go unnoticed, as the loop would
    // simply never match it.
    EXPECT_EQ(next, 3u);
    EXPECT_EQ(portalCalls(), portals + 2) << "opened on the use, closed at the end";
}

TEST_F(WorldMovers, EarlyUsePlaysNoStartSoundButItsEndSound)
{
    gentity_t* door = named("slide");
    ASSERT_NE(door, nullptr);
    frames(2);
    // Guards the premise of the test: later than 4000 ms the door would be outside the silent
    // period and the missing start sound would mean something else.
    ASSERT_LE(server.levelTime(), 4000);
    int sequence = door->s.eventSequence;
    use(door);
    EXPECT_TRUE(soundsSince(door, sequence).empty());
    EXPECT_EQ(door->s.loopSound, 0);
    // 26 frames are 1300 ms: past the arrival at 50 + 1200 = 1250 ms and well before the door
    // starts back at 3250 ms. The end sound is expected although the level is still in its first
    // four seconds.
    frames(26);
    EXPECT_EQ(door->moverState, MOVER_POS2);
    EXPECT_EQ(soundsSince(door, sequence), std::vector<std::string>{kEndOpen});
}

TEST_F(WorldMovers, UsingAMovingDoorReversesItFromWhereItIs)
{
    gentity_t* door = named("slide");
    runUntil(5000);
    use(door);
    runUntil(server.levelTime() + 650); // 60 units up
    ASSERT_NEAR(door->r.currentOrigin[2], 60.0f, 0.01f);
    int reversed = server.levelTime();
    use(door);
    EXPECT_EQ(door->moverState, MOVER_2TO1);
    frames(1);
    // A reversal has no 50 ms delay, unlike a first use: one frame later the door is already 5
    // units lower.
    EXPECT_NEAR(door->r.currentOrigin[2], 55.0f, 0.01f);
    // The way back takes as long as the way covered, not the full 1200 ms: 60 units at 100 u/s are
    // 600 ms.
    runUntil(reversed + 600);
    EXPECT_EQ(door->moverState, MOVER_POS1) << "back down after the 600 ms it had risen";
    EXPECT_NEAR(door->r.currentOrigin[2], 0.0f, 0.01f);
}

TEST_F(WorldMovers, ToggleDoorStaysOpenUntilUsedAgain)
{
    gentity_t* door = named("toggle");
    ASSERT_NE(door, nullptr);
    EXPECT_EQ(door->gDuration, 1000);
    use(door);
    // The opening takes 50 + 1000 ms, so about four seconds of standing open follow, in which a
    // door that closes by itself after two seconds would have left.
    runUntil(server.levelTime() + 5000);
    EXPECT_EQ(door->moverState, MOVER_POS2);
    EXPECT_NEAR(door->r.currentOrigin[2], 56.0f, 0.01f);

    int used = server.levelTime();
    use(door);
    runUntil(used + 50);
    EXPECT_EQ(door->moverState, MOVER_2TO1) << "closes 50 ms after the use";
    // 50 ms of delay and 1000 ms of travel, the same timing as on the way up.
    runUntil(used + 1050);
    EXPECT_EQ(door->moverState, MOVER_POS1);
    EXPECT_NEAR(door->r.currentOrigin[2], 0.0f, 0.01f);
}

TEST_F(WorldMovers, RotatingDoorTurnsAndReversesFromItsCurrentAngle)
{
    gentity_t* door = named("swing");
    ASSERT_NE(door, nullptr);
    EXPECT_EQ(door->moverState, MOVER_POS1ROTATE);
    EXPECT_FLOAT_EQ(door->rotate[YAW], 1.0f);
    EXPECT_FLOAT_EQ(door->angle, 90.0f);
    EXPECT_TRUE(door->flags & 0x20000) << "toggled unless spawnflag 2";
    runUntil(1000); // past the set-up that puts the team in step again

    int used = server.levelTime();
    use(door);
    for (int i = 1; i <= 11; i++)
    {
        frames(1);
        // 90 degrees in 1000 ms are 0.09 degrees per millisecond, counted from 50 ms after the use
        // and held between 0 and 90. The first frame gives 0, the eleventh 0.09 x (550 - 50) = 45.
        float expected =
            std::fmin(90.0f, std::fmax(0.0f, 0.09f * (server.levelTime() - used - 50)));
        ASSERT_NEAR(door->r.currentAngles[YAW], expected, 0.01f) << "frame " << i;
    }
    ASSERT_NEAR(door->r.currentAngles[YAW], 45.0f, 0.01f);

    int reversed = server.levelTime();
    use(door);
    EXPECT_EQ(door->moverState, MOVER_2TO1ROTATE);
    for (int i = 1; i <= 10; i++)
    {
        frames(1);
        // The reversal acts at once, so no 50 ms are taken off here: each frame turns the door
        // back 4.5 degrees and the tenth brings it from 45 to 0.
        ASSERT_NEAR(door->r.currentAngles[YAW], 45.0f - 0.09f * (server.levelTime() - reversed),
                    0.01f)
            << "frame " << i;
    }
    EXPECT_EQ(door->moverState, MOVER_POS1ROTATE) << "closed after the 500 ms it had opened";
}

TEST_F(WorldMovers, PlatRisesAndReturnsAfterOneSecond)
{
    gentity_t* plat = named("plat");
    ASSERT_NE(plat, nullptr);
    EXPECT_FLOAT_EQ(plat->r.currentOrigin[2], -64.0f);
    EXPECT_FLOAT_EQ(plat->wait, 1000.0f);
    EXPECT_EQ(plat->gDuration, 320);
    int used = server.levelTime();
    use(plat);
    // 320 ms of travel is no multiple of a frame. With the 50 ms delay it ends at 370 ms, which
    // the frame at 400 is the first to see.
    runUntil(used + 400);
    EXPECT_EQ(plat->moverState, MOVER_POS2);
    EXPECT_FLOAT_EQ(plat->r.currentOrigin[2], 0.0f);
    // The one-second wait is tested from both sides: still up at 1350 ms, on its way down one
    // frame later.
    runUntil(used + 1350);
    EXPECT_EQ(plat->moverState, MOVER_POS2);
    runUntil(used + 1400);
    EXPECT_EQ(plat->moverState, MOVER_2TO1);
}

// a door locked by being targeted opens through its button with its own sounds
TEST_F(WorldMovers, ButtonPressedOpensTheLockedDoorItTargets)
{
    gentity_t* button = named("button");
    gentity_t* door = named("locked");
    ASSERT_NE(button, nullptr);
    ASSERT_NE(door, nullptr);
    runUntil(4500); // movers are silent in the first four seconds
    EXPECT_EQ(door->key, -1) << "targeted by a button";
    EXPECT_FLOAT_EQ(button->pos2[0], 4.0f);

    int used = server.levelTime();
    int sequence = door->s.eventSequence;
    use(button);
    // The button travels 4 units in 100 ms after a delay of 50 ms, so 100 ms after the use it is
    // halfway, at 2, and at 150 ms it has arrived.
    runUntil(used + 100);
    EXPECT_EQ(button->moverState, MOVER_1TO2);
    EXPECT_NEAR(button->r.currentOrigin[0], 2.0f, 0.01f);
    runUntil(used + 150);
    EXPECT_EQ(button->moverState, MOVER_POS2);
    EXPECT_NE(door->moverState, MOVER_POS1) << "the button opens it";
    // Only the first sound is fixed, as the door may have raised others by now. The loop then
    // makes sure that none of them is the locked sound: key -1 turns players away but not the
    // button.
    std::vector<std::string> sounds = soundsSince(door, sequence);
    ASSERT_FALSE(sounds.empty());
    EXPECT_EQ(sounds.front(), "sound/movers/doors/door2_open.wav");
    for (const std::string& s : sounds)
        EXPECT_NE(s, "sound/movers/doors/door2_locked.wav");
    runUntil(used + 1150);
    EXPECT_EQ(button->moverState, MOVER_2TO1) << "back after its wait of one second";
}

// a player activating the same door hears it locked and it stays shut
TEST_F(WorldMovers, PlayerAtADoorLockedByItsButtonHearsTheLockedSound)
{
    gentity_t* door = named("locked");
    ASSERT_NE(door, nullptr);
    int n = connect("\\name\\Alpha");
    ASSERT_GE(n, 0);
    enter(n, TEAM_AXIS, 0);
    runUntil(500);
    // stand in front of the door, looking at it along +x
    client(n)->ps.origin[0] = -330;
    client(n)->ps.origin[1] = 0;
    client(n)->ps.origin[2] = 25;
    client(n)->ps.velocity[0] = client(n)->ps.velocity[1] = 0;
    // A command with zero angles and no buttons, followed by a frame, puts the player in place
    // before the activation, which then comes as a command of its own with a later time.
    usercmd_t look = {};
    look.serverTime = server.levelTime();
    server.clientThink(n, look);
    server.runFrame();

    int sequence = door->s.eventSequence;
    usercmd_t use = {};
    use.serverTime = server.levelTime();
    use.buttons = BUTTON_ACTIVATE;
    server.clientThink(n, use);
    // Checked straight after clientThink with no frame in between: the locked sound is raised
    // while the player's command is handled.
    EXPECT_EQ(soundsSince(door, sequence),
              std::vector<std::string>{"sound/movers/doors/door2_locked.wav"});
    // A door that had accepted the use would have left MOVER_POS1 well within these 300 ms.
    runUntil(server.levelTime() + 300);
    EXPECT_EQ(door->moverState, MOVER_POS1);
}

TEST_F(WorldMovers, TrainRunsItsCornersWaitsAndHaltsUntilUsed)
{
    gentity_t* train = named("train");
    ASSERT_NE(train, nullptr);
    frames(4);
    ASSERT_EQ(train->moverState, MOVER_1TO2);
    // Times are counted from the start of the leg as the train itself holds it, so the test does
    // not depend on which frame the train set off in.
    int s = train->s.pos.trTime; // the first leg, c1 to c2 at 100 u/s
    EXPECT_EQ(train->s.pos.trDuration, 2000);

    struct Point
    {
        int after;
        float x, y;
    };
    // 200 units along x take 2000 ms, then the train waits a second at (200, 400). The next 200
    // units along y end at 5000 ms, and the point at 8000 shows that it stays there until used.
    const Point path[] = {
        {500, 50, 400},   {1000, 100, 400}, {2000, 200, 400}, {2500, 200, 400},
        {3000, 200, 400}, {4000, 200, 500}, {5000, 200, 600}, {8000, 200, 600},
    };
    for (const Point& p : path)
    {
        runUntil(s + p.after);
        EXPECT_NEAR(train->r.currentOrigin[0], p.x, 0.01f) << "at +" << p.after;
        EXPECT_NEAR(train->r.currentOrigin[1], p.y, 0.01f) << "at +" << p.after;
        EXPECT_FLOAT_EQ(train->r.currentOrigin[2], 100.0f);
    }

    int used = server.levelTime();
    use(train);
    frames(1);
    EXPECT_NEAR(train->r.currentOrigin[1], 600.0f, 0.01f) << "moves on the frame after the use";
    frames(1);
    // One frame at 100 u/s is 5 units. The leg runs diagonally, so each axis gets 5 / sqrt(2),
    // about 3.54.
    float step = 50 * 0.1f / std::sqrt(2.0f);
    EXPECT_NEAR(train->r.currentOrigin[0], 200.0f - step, 0.01f);
    EXPECT_NEAR(train->r.currentOrigin[1], 600.0f - step, 0.01f);
    EXPECT_EQ(train->s.pos.trTime, used + 50);
    // The leg back from (200, 600) is 200 units on both axes, 282.84 in length, which at 100 u/s
    // is 2828.4 ms with the fraction cut off.
    EXPECT_EQ(train->s.pos.trDuration, 2828);
}

TEST_F(WorldMovers, RotatingBobbingAndPendulumBrushesFollowTheirTimes)
{
    gentity_t* rotating = ofClass("func_rotating");
    gentity_t* bobbing = ofClass("func_bobbing");
    gentity_t* pendulum = ofClass("func_pendulum");
    ASSERT_NE(rotating, nullptr);
    ASSERT_NE(bobbing, nullptr);
    ASSERT_NE(pendulum, nullptr);
    // sqrt(800 / (3 x 128)) / 2 pi per second
    EXPECT_EQ(pendulum->s.apos.trDuration, 4353);
    EXPECT_EQ(bobbing->s.pos.trDuration, 4000);

    // Level time itself is the phase of all three movements. At 1000 ms the bobbing brush is at
    // its top, 132; at 2000 it passes 100 again, and at 3300 the rotating one stands at 0.09 x
    // 3300 = 297 degrees.
    for (int t : {1000, 1550, 2000, 3300})
    {
        runUntil(t);
        double rad = 2 * M_PI * t / 4000.0;
        EXPECT_NEAR(bobbing->r.currentOrigin[2], 100 + 32 * std::sin(rad), 0.01) << t;
        EXPECT_NEAR(std::fmod(rotating->r.currentAngles[YAW], 360.0f), std::fmod(0.09 * t, 360.0),
                    0.01)
            << t;
        EXPECT_NEAR(pendulum->r.currentAngles[ROLL], 30 * std::sin(2 * M_PI * t / 4353.0), 0.01)
            << t;
    }
}

TEST_F(WorldMovers, TouchDoorGetsATriggerWidenedAlongItsThinnestSide)
{
    runUntil(500);
    gentity_t* trigger = ofClass("door_trigger");
    ASSERT_NE(trigger, nullptr);
    ASSERT_NE(trigger->parent, nullptr);
    // The door has no targetname, so nothing else can open it by name; the named doors of the map
    // get no trigger, as the last check shows.
    EXPECT_EQ(trigger->parent->targetname, nullptr);
    EXPECT_EQ(trigger->count, 0) << "x is the thinnest side";
    // the door's linked box reaches one unit beyond its brush
    EXPECT_FLOAT_EQ(trigger->r.mins[0], -321.0f);
    EXPECT_FLOAT_EQ(trigger->r.maxs[0], -63.0f);
    EXPECT_FLOAT_EQ(trigger->r.mins[1], -33.0f);
    EXPECT_FLOAT_EQ(trigger->r.maxs[2], 129.0f);
    EXPECT_EQ(trigger->r.contents, 0x40000000);
    EXPECT_TRUE(trigger->parent->takedamage);
    EXPECT_EQ(ofClass("door_trigger", 1), nullptr) << "only the touch door has one";
}

TEST_F(WorldMovers, SecretDoorSlidesBackThenAsideAndReturnsTheSameWay)
{
    gentity_t* door = named("secret");
    ASSERT_NE(door, nullptr);
    // The first move is 8 units back along x; the second keeps that x and goes 56 units aside, so
    // pos3 holds both offsets.
    EXPECT_FLOAT_EQ(door->pos2[0], 8.0f);
    EXPECT_NEAR(door->pos3[0], 8.0f, 0.001f);
    EXPECT_NEAR(door->pos3[1], 56.0f, 0.001f);
    runUntil(1000);
    EXPECT_EQ(door->key, -1) << "no key given";
    int used = server.levelTime();
    use(door);
    struct Step
    {
        int after;
        moverState_t state;
    } steps[] = {{100, MOVER_1TO2},  {150, MOVER_POS2},  {1150, MOVER_2TO3}, {1250, MOVER_POS3},
                 {3250, MOVER_3TO2}, {3350, MOVER_POS2}, {4350, MOVER_2TO1}, {4450, MOVER_POS1}};
    for (const Step& step : steps)
    {
        runUntil(used + step.after);
        EXPECT_EQ(door->moverState, step.state) << "at +" << step.after;
    }
    EXPECT_NEAR(door->r.currentOrigin[0], 0.0f, 0.001f);
    EXPECT_NEAR(door->r.currentOrigin[1], 0.0f, 0.001f);
}

TEST_F(WorldMovers, HiddenBrushesShowWhenUsed)
{
    gentity_t* wall = named("hidden");
    gentity_t* spinner = named("spinner");
    ASSERT_NE(wall, nullptr);
    ASSERT_NE(spinner, nullptr);
    frames(4);
    EXPECT_FALSE(wall->r.linked);
    EXPECT_FALSE(spinner->r.linked);
    // The wall's use is a toggle that acts at once: linked after the first call and unlinked after
    // the second, with no frame run.
    use(wall);
    EXPECT_TRUE(wall->r.linked);
    use(wall);
    EXPECT_FALSE(wall->r.linked);

    frames(4);
    EXPECT_FLOAT_EQ(spinner->r.currentAngles[YAW], 0.0f) << "still while hidden";
    use(spinner);
    // The angle is read after two frames, as movement needs time to show; it must only be above 0,
    // while the speed is checked exactly through trDelta.
    frames(2);
    EXPECT_TRUE(spinner->r.linked);
    EXPECT_GT(spinner->r.currentAngles[YAW], 0.0f);
    EXPECT_FLOAT_EQ(spinner->s.apos.trDelta[YAW], 180.0f);
}

// a period of 0.1 ms truncates to none
TEST_F(WorldMovers, BobbingBrushWithoutAPeriodStandsStill)
{
    gentity_t* still = named("still");
    ASSERT_NE(still, nullptr);
    // One second of frames, in which a brush that bobbed at all would have left its height.
    frames(20);
    EXPECT_EQ(still->s.pos.trType, TR_STATIONARY);
    EXPECT_FLOAT_EQ(still->r.currentOrigin[2], 100.0f);
}

TEST_F(WorldMovers, DoorKeysOutsideTheirRangeEndTheLevel)
{
    const char* const map = R"(
{
"classname" "worldspawn"
box ( -512 -512 -16 ) ( 512 512 0 )
}
{
"classname" "func_door"
"key" "99"
box ( 0 0 0 ) ( 16 64 128 )
}
)";
    writeMap("kv_badkey", map);
    EXPECT_FALSE(server.startMap("kv_badkey"));
    EXPECT_EQ(server.levelError(), "invalid key number: 99 in func_door_rotating\n");
    // The failed start leaves no level to play, so the fixture's own is started again; this also
    // shows that the server can still start a map after the error.
    start();
}

// a rotating door's speed is its opening time: any number a map holds gives a duration from
// 1 ms to the longest move, with no overflow on the way
TEST_F(WorldMovers, RotatingDoorSpeedsOfAnySizeGiveADurationInRange)
{
    const struct
    {
        const char* speed;
        int duration;
    } cases[] = {
        {"2500.9", 2500}, {"3e38", MOVER_LONGEST_MOVE}, {"-3e38", 1}, {"0", 1000},
        {"-7", 1},        {"1e10", MOVER_LONGEST_MOVE},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.speed);
        // The raw string stops inside the quotes of the speed value, so the text of the case lands
        // between them. A quote lost at either seam would break the map's key and value pairs.
        const std::string map = std::string(R"(
{
"classname" "worldspawn"
box ( -512 -512 -16 ) ( 512 512 0 )
}
{
"classname" "func_door_rotating"
"targetname" "door"
"origin" "0 0 0"
"speed" ")") + c.speed + R"("
box ( 0 -4 0 ) ( 64 4 96 )
}
)";
        ASSERT_NO_FATAL_FAILURE(writeMap("kv_doorspeed", map.c_str()));
        ASSERT_TRUE(server.startMap("kv_doorspeed")) << server.consoleText();
        gentity_t* door = named("door");
        ASSERT_NE(door, nullptr);
        EXPECT_EQ(door->s.apos.trDuration, c.duration);
        EXPECT_EQ(door->gDuration, c.duration);
        EXPECT_EQ(door->gDurationBack, c.duration);
        // Ends this round's level before the same map file is rewritten and started with the next
        // value.
        server.shutdownLevel();
    }
    start();
}

// phases and corner waits of any size a map holds (1e39, infinite as a float, reads as 0):
// a swing keeps the fraction of its phase, and a wait longer than the level's clock holds
// the train as long as the level runs
TEST_F(WorldMovers, HugePhasesAndCornerWaitsGiveTimesInRange)
{
    const struct
    {
        const char* value;
        int bobStart;   // period 4000 ms x the phase
        int swingStart; // period 4353 ms x the phase
        int hold;       // 0: the train comes back at once, 1: it waits, 2: it waits for ever
    } cases[] = {
        {"0.25", 1000, 1088, 0}, {"2.5", 10000, 10882, 1}, {"1e30", 0, 0, 2},
        {"-1e30", 0, 0, 0},      {"3e38", 0, 0, 2},        {"1e39", 0, 0, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.value);
        const std::string map = std::string(R"(
{
"classname" "worldspawn"
box ( -512 -512 -16 ) ( 512 512 0 )
}
{
"classname" "func_bobbing"
"targetname" "bob"
"origin" "0 0 100"
"phase" ")") + c.value + R"("
box ( -8 -8 -8 ) ( 8 8 8 )
}
{
"classname" "func_pendulum"
"targetname" "swing"
"origin" "0 100 300"
"phase" ")" + c.value + R"("
box ( -8 -8 -128 ) ( 8 8 0 )
}
{
"classname" "func_train"
"targetname" "train"
"target" "c1"
"speed" "1000"
box ( -8 -8 -8 ) ( 8 8 8 )
}
{
"classname" "path_corner"
"targetname" "c1"
"target" "c2"
"origin" "0 300 100"
}
{
"classname" "path_corner"
"targetname" "c2"
"target" "c1"
"wait" ")" + c.value + R"("
"origin" "100 300 100"
}
)";
        ASSERT_NO_FATAL_FAILURE(writeMap("kv_huge", map.c_str()));
        ASSERT_TRUE(server.startMap("kv_huge")) << server.consoleText();
        gentity_t* bob = named("bob");
        gentity_t* swing = named("swing");
        gentity_t* train = named("train");
        ASSERT_NE(bob, nullptr);
        ASSERT_NE(swing, nullptr);
        ASSERT_NE(train, nullptr);
        EXPECT_EQ(bob->s.pos.trDuration, 4000);
        EXPECT_EQ(bob->s.pos.trTime, c.bobStart);
        EXPECT_EQ(swing->s.apos.trDuration, 4353);
        EXPECT_EQ(swing->s.apos.trTime, c.swingStart);

        // 100 units at 1000 u/s a leg: a train that does not hold comes back to c1
        float nearest = 100;
        // The first seven frames are left out because the train sets off from c1 at x = 0, which
        // would look like a return. 20 frames make one second, against 100 ms for a leg.
        for (int i = 0; i < 20; i++)
        {
            server.runFrame();
            if (i > 6)
                nearest = std::min(nearest, train->r.currentOrigin[0]);
        }
        if (c.hold)
        {
            // nearest starts at 100, the x of c2, and can only fall, so it is still 100 only if
            // the train was at c2 in each frame looked at.
            EXPECT_FLOAT_EQ(nearest, 100.0f);
            if (c.hold == 2)
                EXPECT_EQ(train->nextthink, INT_MAX);
            else
                EXPECT_LT(train->nextthink, server.levelTime() + 2500);
        }
        else
        {
            EXPECT_LT(nearest, 50.0f);
        }
        server.shutdownLevel();
    }
    start();
}

class WorldBlocking : public WorldMovers
{
  protected:
    // Returns the client number, or a negative one if the connection was refused; that client is
    // not entered, and each test asserts on the number before using it.
    int joinUnderTheDoors()
    {
        int n = connect("\\name\\Blocker");
        if (n >= 0)
            enter(n, TEAM_AXIS, 0, 0);
        return n;
    }
};

TEST_F(WorldBlocking, BlockedDoorReversesAndClosesAfterItsOwnTravelTime)
{
    int n = joinUnderTheDoors();
    ASSERT_GE(n, 0);
    ASSERT_TRUE(entity(n)->r.linked);
    gentity_t* door = named("press");
    ASSERT_NE(door, nullptr);
    runUntil(5000);
    int used = server.levelTime();
    use(door);

    int blockedAt = 0;
    float lastZ = 0;
    // lastZ is read before the frame runs, so after the loop it holds the height from just before
    // the blocked move. The 1500 ms limit ends the loop if nothing blocks the door.
    while (!blockedAt && server.levelTime() < used + 1500)
    {
        lastZ = door->r.currentOrigin[2];
        frames(1);
        if (door->moverState == MOVER_2TO1)
            blockedAt = server.levelTime();
    }
    ASSERT_GT(blockedAt, 0) << "the player under the door blocks it";
    EXPECT_FLOAT_EQ(door->r.currentOrigin[2], lastZ) << "the team keeps its place that frame";
    EXPECT_LT(lastZ, 0.0f);

    // it had come down for blockedAt - (used + 100) ms; it goes back up as long
    int closedAt = 2 * blockedAt - used - 100;
    runUntil(closedAt - 50);
    EXPECT_EQ(door->moverState, MOVER_2TO1);
    runUntil(closedAt);
    EXPECT_EQ(door->moverState, MOVER_POS1);
    EXPECT_FLOAT_EQ(door->r.currentOrigin[2], 0.0f);
}

// the yaw delta kept for the restore is a float: one the int range cannot hold again comes back
// as the lowest int
TEST_F(WorldBlocking, BlockedPushRestoresTheYawDeltaFromItsFloatCopy)
{
    int n = joinUnderTheDoors();
    ASSERT_GE(n, 0);
    gentity_t* door = named("press");
    ASSERT_NE(door, nullptr);
    runUntil(5000);
    client(n)->ps.delta_angles[YAW] = 2147483647; // stored as 2147483648.0f
    use(door);
    const int used = server.levelTime();
    // Bounded like the loop above; the ASSERT after it tells a real block from a loop that ran out
    // of time.
    while (door->moverState != MOVER_2TO1 && server.levelTime() < used + 1500)
        frames(1);
    ASSERT_EQ(door->moverState, MOVER_2TO1) << "the player under the door blocks it";
    // Written as a subtraction because 2147483648 does not fit an int, so the lowest int has no
    // plain literal of that type.
    EXPECT_EQ(client(n)->ps.delta_angles[YAW], -2147483647 - 1);
}

TEST_F(WorldBlocking, CrusherStaysBlockedOnThePlayer)
{
    int n = joinUnderTheDoors();
    ASSERT_GE(n, 0);
    gentity_t* door = named("crusher");
    ASSERT_NE(door, nullptr);
    runUntil(5000);
    use(door);
    runUntil(server.levelTime() + 1500);
    // A height strictly between 0 and -56 shows that the crusher stopped on its way, neither
    // before leaving nor at the end of its travel.
    float held = door->r.currentOrigin[2];
    EXPECT_LT(held, 0.0f);
    EXPECT_GT(held, -56.0f);
    for (int i = 0; i < 10; i++)
    {
        frames(1);
        // The state alone would not do: a crusher still moving down is in MOVER_1TO2 too, so the
        // height has to stay the same as well. Unlike the press door it does not turn back.
        EXPECT_EQ(door->moverState, MOVER_1TO2);
        EXPECT_FLOAT_EQ(door->r.currentOrigin[2], held);
    }
}
} // namespace
