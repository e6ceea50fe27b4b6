// The driver's time slicing and command clean-up, and the small rules of the
// speed, friction, stamina, clip and touch code, each on a prepared step.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include "move_rig.h"

using namespace movetest;

namespace
{

class MoveUnitBase : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        world.AddBox(-2048, -2048, -16, 2048, 2048, 0, CONTENTS_SOLID);
        rig.Spawn(0, 0, kStandZ, 0);
        // One idle command runs first, so every test starts from a state that a whole command has
        // already updated.
        rig.Command(MoveInput());
    }

    // a prepared step for calling single rules
    void PrepareStep(const usercmd_t& cmd, float frametime)
    {
        // Wiping pmv also drops its pointers and callbacks, so everything the rules use has to be
        // filled in again below.
        std::memset(&rig.pmv, 0, sizeof(rig.pmv));
        rig.pmv.ps = &rig.ps;
        rig.pmv.pmext = &rig.pmext;
        rig.pmv.cmd = cmd;
        rig.pmv.skill = rig.skill;
        rig.pmv.trace = WorldTrace;
        rig.pmv.pointcontents = WorldPointContents;
        rig.pmv.tracemask = PLAYER_MASK;
        SetActiveWorld(&world);
        pm = &rig.pmv;
        // This clears pml.walking too, so a test that needs it must set it after this call.
        std::memset(&pml, 0, sizeof(pml));
        pml.frametime = frametime;
        pml.msec = (int)(frametime * 1000);
    }

    // Declared before rig, which takes its address: members are built in this order and destroyed
    // in reverse.
    BrushWorld world;
    MoveRig rig{&world};
};

typedef MoveUnitBase MOVE_SUITE(MoveUnit);

// serverTime stays 0, so the result suits direct rule calls; a test that hands it to Pmove sets
// the time itself.
usercmd_t Cmd(int forward, int right, int up, int buttons = 0)
{
    usercmd_t c;
    std::memset(&c, 0, sizeof(c));
    c.forwardmove = (signed char)forward;
    c.rightmove = (signed char)right;
    c.upmove = (signed char)up;
    c.buttons = (byte)buttons;
    return c;
}

TEST_F(MOVE_SUITE(MoveUnit), ACommandFarAheadMovesOneSecondInFiftyMillisecondSteps)
{
    const int steps = c_pmove;
    MoveInput in;
    rig.Command(in, 5000);
    // 20 steps of 50 ms cover 1000 of the 5000 ms. The other 4000 are skipped, yet commandTime
    // still ends at the command's time.
    EXPECT_EQ(c_pmove - steps, 20);
    EXPECT_EQ(rig.ps.commandTime, rig.time);

    rig.ps.pm_flags = 0;
    const int fixed = c_pmove;
    usercmd_t cmd = Cmd(0, 0, 0);
    cmd.serverTime = rig.time + 100;
    rig.pmv.cmd = cmd;
    rig.pmv.pmove_fixed = 1;
    rig.pmv.pmove_msec = 8;
    Pmove(&rig.pmv);
    // 12 x 8 = 96, and the remaining 4 ms get a short step of their own, so no time is left over.
    EXPECT_EQ(c_pmove - fixed, 13); // twelve of 8 ms and one of 4
    EXPECT_EQ(rig.ps.commandTime, rig.time + 100);
}

TEST_F(MOVE_SUITE(MoveUnit), AnOlderCommandChangesNothing)
{
    const playerState_t before = rig.ps;
    rig.pmv.cmd.serverTime = rig.ps.commandTime - 10;
    // A full forward push, so that running the command by mistake would show up in the state.
    rig.pmv.cmd.forwardmove = 127;
    Pmove(&rig.pmv);
    EXPECT_EQ(std::memcmp(&before, &rig.ps, sizeof(before)), 0);
}

TEST_F(MOVE_SUITE(MoveUnit), TheFrameCounterWrapsAt64)
{
    // the count goes up by one in 32 bits, wrapping at the int range, and keeps its low 6 bits
    const struct
    {
        int before;
        int after;
    } cases[] = {{63, 0}, {5, 6}, {INT_MAX, 0}, {INT_MIN, 1}, {-1, 0}};
    // INT_MAX + 1 wraps to INT_MIN, whose low 6 bits are 0; INT_MIN + 1 leaves 1.
    for (const auto& c : cases)
    {
        rig.ps.pmove_framecount = c.before;
        rig.Command(MoveInput());
        EXPECT_EQ(rig.ps.pmove_framecount, c.after) << c.before;
    }
}

TEST_F(MOVE_SUITE(MoveUnit), FastMovesDropTheWalkButton)
{
    MoveInput in;
    in.forward = 100;
    in.buttons = BUTTON_WALKING;
    rig.Command(in);
    // The clean-up edits the command held in pmv, so the result is read there and not from the
    // input.
    EXPECT_FALSE(rig.pmv.cmd.buttons & BUTTON_WALKING);

    in.forward = 60;
    rig.Command(in);
    EXPECT_TRUE(rig.pmv.cmd.buttons & BUTTON_WALKING);
}

TEST_F(MOVE_SUITE(MoveUnit), TalkingPlayersDoNotMoveOrLean)
{
    MoveInput in;
    in.forward = 127;
    in.buttons = BUTTON_TALK | BUTTON_ATTACK;
    in.wbuttons = WBUTTON_LEANRIGHT;
    rig.Repeat(in, 10);
    EXPECT_TRUE(rig.ps.eFlags & EFL_TALKING);
    EXPECT_FALSE(rig.ps.eFlags & EFL_FIRING);
    EXPECT_EQ(rig.ps.origin[0], 0.0f);
    EXPECT_EQ(rig.ps.leanf, 0.0f);

    rig.Command(MoveInput());
    EXPECT_FALSE(rig.ps.eFlags & EFL_TALKING);
}

TEST_F(MOVE_SUITE(MoveUnit), ThePitchIsHeldNearStraightUpAndDown)
{
    MoveInput in;
    in.pitch = 110; // 20024 units
    rig.Command(in);
    // The view is the command angle plus the delta, so the delta absorbs the excess: 16000 - 20024
    // = -4024. 16000 units are 87.89 degrees.
    EXPECT_EQ(rig.ps.delta_angles[PITCH], 16000 - ANGLE2SHORT(110));
    EXPECT_NEAR(rig.ps.viewangles[PITCH], 87.89f, 0.01);
}

TEST_F(MOVE_SUITE(MoveUnit), SpeedScaleRules)
{
    PrepareStep(Cmd(0, 0, 0), 0.016f);
    EXPECT_EQ(PM_CmdScale(&rig.pmv.cmd), 0);

    // forward and right at once: about 0.89 of the run speed
    usercmd_t both = Cmd(127, 127, 0);
    // Scale times the length of the move vector gives the wished speed; here the length is 127 x
    // sqrt(2), about 179.6.
    const kext_t total = kext_sqrt((kext_t)(127 * 127 * 2));
    double wished = (double)(PM_CmdScale(&both) * total);
    EXPECT_NEAR(wished, 320 * 0.8 * 0.89, 320 * 0.8 * 0.01);

    usercmd_t c = Cmd(127, 0, 0);
    const double run = (double)PM_CmdScale(&c) * 127;
    c = Cmd(-127, 0, 0);
    const double back = (double)PM_CmdScale(&c) * 127;
    c = Cmd(-127, 0, 0, BUTTON_SPRINT);
    const double backSprint = (double)PM_CmdScale(&c) * 127;
    EXPECT_NEAR(back, run / 1.875, 1e-3);
    // 369.6 / 2.5 = 147.84: sprinting backward has its own divisor, not the 1.875 of a backward
    // run.
    EXPECT_NEAR(backSprint, 320 * 1.1 * 1.05 / 2.5, 1e-3);

    // The aim flag is one bit in a shared stat, hence the OR. It stays set in rig.ps, so this case
    // comes last.
    rig.ps.stats[STAT_XP] |= vkrAimActive;
    c = Cmd(127, 0, 0);
    const double aimed = (double)PM_CmdScale(&c) * 127;
    EXPECT_NEAR(aimed, run * 0.55, 1e-3);
}

TEST_F(MOVE_SUITE(MoveUnit), TheBotCopyOfTheSpeedRuleAgreesWithTheStep)
{
    vkr_moveScale_t s;
    std::memset(&s, 0, sizeof(s));
    s.forward = 127;
    s.right = -64;
    s.speed = 320;
    s.sprintTime = 20000;
    s.gametype = 5;
    s.runScale = 0.8f;
    s.sprintScale = 1.1f;
    s.crouchScale = 0.25f;
    PrepareStep(Cmd(127, -64, 0), 0.016f);
    // The rule exists twice, so a change to one must be made in the other. The inputs above have
    // to match the rig's own values for the comparison to hold.
    EXPECT_NEAR(VKR_PM_CmdScale(&s), (double)PM_CmdScale(&rig.pmv.cmd), 1e-5);
}

TEST_F(MOVE_SUITE(MoveUnit), FrictionStopsASlowPlayerButKeepsTheFall)
{
    PrepareStep(Cmd(0, 0, 0), 0.016f);
    pml.walking = ktrue;
    // The horizontal speed is 0.5, which is cut to zero, while the fall of 50 is left untouched.
    VectorSet(rig.ps.velocity, 0.3f, 0.4f, -50);
    PM_Friction();
    EXPECT_EQ(rig.ps.velocity[0], 0.0f);
    EXPECT_EQ(rig.ps.velocity[1], 0.0f);
    EXPECT_EQ(rig.ps.velocity[2], -50.0f);

    // a spectator below 3 with little friction left stops completely
    rig.ps.pm_type = PM_SPECTATOR;
    pml.walking = kfalse;
    // Length about 1.73; here the vertical part is cleared as well.
    VectorSet(rig.ps.velocity, 1, 1, 1);
    PM_Friction();
    EXPECT_EQ(rig.ps.velocity[2], 0.0f);
}

TEST_F(MOVE_SUITE(MoveUnit), SprintDrainAndRecoveryRates)
{
    // loadout weight 5 with a light weapon: 2500 + 1000 x 0.33, half of it a second
    PrepareStep(Cmd(127, 0, 0, BUTTON_SPRINT), 0.05f);
    rig.ps.holdable[9] = 5;
    rig.pmext.sprintTime = 20000;
    PM_Sprint();
    // The drain is 70.75, leaving 19929.25.
    EXPECT_EQ(rig.pmext.sprintTime, 19929); // 20000 - 2830 x 0.5 x 0.05, truncated
    EXPECT_EQ(rig.ps.sprintExertTime, 1);

    // resting above 5000 with battle sense 2: 2400 a second
    PrepareStep(Cmd(0, 0, 0), 0.05f);
    // Set after PrepareStep but still seen, because pmv.skill refers to this same storage.
    rig.skill[SK_BATTLE_SENSE] = 2;
    rig.pmext.sprintTime = 6000;
    PM_Sprint();
    EXPECT_EQ(rig.pmext.sprintTime, 6120);
    EXPECT_EQ(rig.ps.sprintExertTime, 0);
}

TEST_F(MOVE_SUITE(MoveUnit), ClipVelocityLeavesATouchOfSpeedAwayFromTheWall)
{
    PrepareStep(Cmd(0, 0, 0), 0.016f);
    vec3_t v = {100, 50, 0};
    const vec3_t n = {-1, 0, 0};
    // Input and output are the same vector, so clipping in place must work. The dot product -100
    // grows to -100.1 with OVERCLIP, and 100 - 100.1 leaves -0.1.
    PM_ClipVelocity(v, n, v, OVERCLIP);
    EXPECT_NEAR(v[0], -0.1f, 1e-5);
    EXPECT_EQ(v[1], 50.0f);
    EXPECT_EQ(v[2], 0.0f);
}

TEST_F(MOVE_SUITE(MoveUnit), TouchListSkipsTheWorldDuplicatesAndOverflow)
{
    PrepareStep(Cmd(0, 0, 0), 0.016f);
    PM_AddTouchEnt(ENTITYNUM_WORLD);
    PM_AddTouchEnt(5);
    PM_AddTouchEnt(5);
    EXPECT_EQ(rig.pmv.numtouch, 1);
    for (int i = 100; i < 140; i++)
    {
        PM_AddTouchEnt(i);
    }
    EXPECT_EQ(rig.pmv.numtouch, MAXTOUCH);
    // Entity 5 holds slot 0 and 100 slot 1, so 130 lands in slot 31, the last one; 131 to 139 are
    // dropped.
    EXPECT_EQ(rig.pmv.touchents[MAXTOUCH - 1], 130);
}

TEST_F(MOVE_SUITE(MoveUnit), StrafingSetsTheMovementDirection)
{
    MoveInput in;
    in.right = 127;
    rig.Repeat(in, 20);
    // The sign is opposite to rightmove: strafing right gives a negative direction.
    EXPECT_EQ(rig.ps.movementDir, -75);
    in.right = -127;
    rig.Repeat(in, 40);
    EXPECT_EQ(rig.ps.movementDir, 75);
}

TEST_F(MOVE_SUITE(MoveUnit), SpectatorsFlyAndNoclipPassesWalls)
{
    world.AddBox(50, -512, 0, 60, 512, 512, CONTENTS_SOLID);
    MoveInput in;
    in.forward = 127;
    in.up = 127;
    rig.ps.pm_type = PM_SPECTATOR;
    rig.Repeat(in, 30);
    EXPECT_GT(rig.ps.origin[2], kStandZ + 20);
    EXPECT_LT(rig.ps.origin[0], 50);

    // The position carries over, so noclip starts on the near side of the wall that held the
    // spectator.
    rig.ps.pm_type = PM_NOCLIP;
    rig.Repeat(in, 60);
    EXPECT_GT(rig.ps.origin[0], 60);
}

} // namespace
