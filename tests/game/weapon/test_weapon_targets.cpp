// The environment and location targets spawned from a map's entity text in
// the fake host.
#include <gtest/gtest.h>

#include <string>

#include "g_local.h"
#include "server_fixture.h"

namespace
{

// Every test's entity text begins with this block. It ends in a newline, so further entity blocks
// can be appended to it directly.
const char* const kWorld = R"({
"classname" "worldspawn"
}
{
"classname" "script_multiplayer"
"scriptname" "game_manager"
}
)";

// One target_location block. The name goes between quotes as it stands, so it must not contain a
// quote itself.
std::string Location(const std::string& name)
{
    return "{\n\"classname\" \"target_location\"\n\"origin\" \"0 0 0\"\n\"message\" \"" + name +
           "\"\n}\n";
}

// The lowest-numbered entity in use of that class, compared without regard to case, or nullptr.
// Slots not in use are passed over, and a null classname is ruled out before the comparison.
gentity_t* FindClass(const char* classname)
{
    for (int i = 0; i < level.num_entities; i++)
    {
        if (g_entities[i].inuse && g_entities[i].classname &&
            !K_stricmp(g_entities[i].classname, classname))
        {
            return &g_entities[i];
        }
    }
    return nullptr;
}

TEST_F(ServerTest, AnIndoorEnvironmentSendsItsSoundsAndEyeAdaptation)
{
    host.SetEntityText(std::string(kWorld) + R"({
"classname" "target_environment"
"origin" "8 8 8"
"ambient" "sound/env/hall"
"eyeadaptation" "0.5"
"volume" "0"
"spawnflags" "2"
}
)");
    StartLevel();
    gentity_t* env = FindClass("target_environment");
    ASSERT_NE(env, nullptr);
    EXPECT_EQ(env->s.eType, ET_ENVIRONMENT);
    // The entity state carries sound indexes, which lead to the names through CS_SOUNDS. The
    // single ambient key gives two sounds, with _1.wav and _2.wav added to its value.
    EXPECT_EQ(host.Configstring(CS_SOUNDS + env->s.onFireEnd), "sound/env/hall_1.wav");
    EXPECT_EQ(host.Configstring(CS_SOUNDS + env->s.modelindex2), "sound/env/hall_2.wav");
    // Without a reverb key the second pair of sounds is built from the name NOSOUND.
    EXPECT_EQ(host.Configstring(CS_SOUNDS + env->s.otherEntityNum), "NOSOUND_1.wav");
    EXPECT_EQ(host.Configstring(CS_SOUNDS + env->s.effect3Time), "NOSOUND_2.wav");
    // The adaptation is sent as a whole number: 0.5 * 255 = 127.5 becomes 127. The outdoor test
    // has -0.5 as -127, 1 as 255 and 0.25 (63.75) as 63.
    EXPECT_EQ(env->s.effect2Time, 127);
    EXPECT_EQ(env->s.onFireStart, 255); // a volume of 0 is sent as 255
    EXPECT_EQ(env->s.density, 1);
    // No count key is given here, so this is the default; the outdoor test's count of 3 arrives
    // unchanged.
    EXPECT_EQ(env->s.dmgFlags, 256);
    EXPECT_FALSE(env->r.svFlags & SVF_BROADCAST);
    EXPECT_TRUE(env->r.linked);
}

TEST_F(ServerTest, AnOutdoorEnvironmentGoesToEveryClient)
{
    host.SetEntityText(std::string(kWorld) + R"({
"classname" "target_environment"
"ambient" "wind"
"reverb" "open"
"eyeadaptation_outdoor" "-0.5"
"eyeadaptation_default" "1"
"eyeadaptation_sun" "0.25"
"volume" "90"
"count" "3"
"spawnflags" "1"
}
)");
    StartLevel();
    gentity_t* env = FindClass("target_environment");
    ASSERT_NE(env, nullptr);
    EXPECT_TRUE(env->r.svFlags & SVF_BROADCAST);
    EXPECT_EQ(env->s.otherEntityNum2, 1);
    EXPECT_EQ(env->s.frame, -127);
    EXPECT_EQ(env->s.effect2Time, 255);
    EXPECT_EQ(env->s.nextWeapon, 63);
    EXPECT_EQ(env->s.onFireStart, 90);
    EXPECT_EQ(env->s.dmgFlags, 3);
    EXPECT_EQ(host.Configstring(CS_SOUNDS + env->s.otherEntityNum), "open_1.wav");
}

TEST_F(ServerTest, AnEnvironmentWithoutAmbientEndsTheLevel)
{
    host.SetEntityText(std::string(kWorld) +
                       "{\n\"classname\" \"target_environment\"\n\"origin\" \"1 2 3\"\n}\n");
    // The init call is made directly, since the error is expected while the entities are still
    // spawning.
    std::string error = ExpectFatal([] { CallVm(GAME_INIT, kStartTime, 1234, 0); });
    EXPECT_NE(error.find("target_environment without an ambient key at (1 2 3)"), std::string::npos)
        << error;
}

TEST_F(ServerTest, LocationsArePublishedAfter200MsInReverseOrder)
{
    host.SetEntityText(std::string(kWorld) + Location("Gate") + Location("Yard") +
                       Location("Roof"));
    StartLevel();
    // Nothing is published while the level starts; the strings appear only once frames have run.
    EXPECT_EQ(host.Configstring(943), "");
    RunFrames(4);
    EXPECT_EQ(host.Configstring(943), "unknown");
    // The names follow "unknown" in the order of the entity text: the n-th location is at 943 + n.
    EXPECT_EQ(host.Configstring(944), "Gate");
    EXPECT_EQ(host.Configstring(945), "Yard");
    EXPECT_EQ(host.Configstring(946), "Roof");
    ASSERT_NE(level.locationHead, nullptr);
    // The list runs the other way, newest first. The head's health is its place in the strings:
    // Roof has 3, and 943 + 3 = 946.
    EXPECT_STREQ(level.locationHead->message, "Roof");
    EXPECT_EQ(level.locationHead->health, 3);
    EXPECT_STREQ(level.locationHead->nextTrain->message, "Yard");
    EXPECT_STREQ(level.locationHead->nextTrain->nextTrain->message, "Gate");
    EXPECT_EQ(level.locationHead->nextTrain->nextTrain->nextTrain, nullptr);
}

TEST_F(ServerTest, EightyLocationsFitAndOneMoreEndsTheLevel)
{
    std::string text = kWorld;
    for (int i = 1; i <= 80; i++)
        text += Location("L" + std::to_string(i));
    host.SetEntityText(text);
    StartLevel();
    RunFrames(4);
    EXPECT_EQ(host.Configstring(943 + 80), "L80");

    // The second level needs a host without the first one's state, and the module is given its
    // syscall again before it starts.
    host.Reset();
    dllEntry(FakeSyscall);
    host.SetEntityText(text + Location("L81"));
    StartLevel();
    // All 81 locations spawn without an error. The limit is met when they are published, so one
    // frame 250 ms on, past the 200 ms delay, has to raise it.
    std::string error = ExpectFatal([] { CallVm(GAME_RUN_FRAME, level.time + 250); });
    EXPECT_NE(error.find("Too many target_location entities"), std::string::npos) << error;
}

} // namespace
