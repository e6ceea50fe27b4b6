// Time to the next reinforcement wave.
#include "cg_commandmap.h"
#include "hud_host.h"

extern vmCvar_t cg_redlimbotime, cg_bluelimbotime;
float CG_CalculateReinfTime_Float(kboolean menu);

namespace hudtest
{
namespace
{

// Fixes a 20 s interval for Axis, 30 s for Allies and a level start at 1000 ms, so a case needs
// just a clock and a team. The time left is the interval minus the remainder of (time - start +
// offset) by the interval, read in seconds plus one.
class ReinforcementTest : public HudTest
{
  protected:
    void SetUp() override
    {
        HudTest::SetUp();
        setSnapshot(PM_NORMAL);
        cg.clientNum = 0;
        cg_redlimbotime.integer = 20000;
        cg_bluelimbotime.integer = 30000;
        cgs.levelStartTime = 1000;
    }
};

TEST_F(ReinforcementTest, WaveTimeBySide)
{
    // The snapshot's team counts before the client record's. A spectator with the panel open takes
    // the side picked there, 0 for specops and 1 for terrorists. Before the level start the
    // remainder is negative: at time 0 it is -1000, so 21 s are left, read as 22.
    struct
    {
        const char* name;
        int snapTeam, clientTeam, selectedTeam;
        kboolean menu;
        int time;
        float seconds;
    } cases[] = {
        // 20 s waves, 7.7 s into the level: 12.3 s left, read as 13.3
        {"terrorists", TEAM_AXIS, TEAM_AXIS, 0, kfalse, 8700, 13.3f},
        {"specops", TEAM_ALLIES, TEAM_ALLIES, 0, kfalse, 8700, 23.3f},
        {"spectator picked specops in the panel", TEAM_SPECTATOR, TEAM_SPECTATOR, 0, ktrue, 8700,
         23.3f},
        {"spectator picked terrorists in the panel", TEAM_SPECTATOR, TEAM_SPECTATOR, 1, ktrue, 8700,
         13.3f},
        {"followed player's team counts", TEAM_AXIS, TEAM_SPECTATOR, 0, kfalse, 8700, 13.3f},
        {"before the level start", TEAM_AXIS, TEAM_AXIS, 0, kfalse, 0, 22.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        cg.snap->ps.persistant[PERS_TEAM] = c.snapTeam;
        cgs.clientinfo[0].team = c.clientTeam;
        cgs.ccSelectedTeam = c.selectedTeam;
        cg.time = c.time;
        EXPECT_NEAR(CG_CalculateReinfTime_Float(c.menu), c.seconds, 1e-4);
        EXPECT_EQ(CG_CalculateReinfTime(c.menu), (int)c.seconds);
    }
}

TEST_F(ReinforcementTest, OffsetShiftsTheWave)
{
    cg.snap->ps.persistant[PERS_TEAM] = TEAM_AXIS;
    // 7.7 s plus 5 s is 12.7 s into the 20 s wave: 7.3 s left, read as 8.3.
    cgs.aReinfOffset[TEAM_AXIS] = 5000;
    cg.time = 8700;
    EXPECT_NEAR(CG_CalculateReinfTime_Float(kfalse), 8.3f, 1e-4);
}

TEST_F(ReinforcementTest, SideWithoutIntervalReadsZero)
{
    cg.snap->ps.persistant[PERS_TEAM] = TEAM_AXIS;
    // Zero cannot serve as a divisor and a negative interval gives no wave, so both read 0.
    cg_redlimbotime.integer = 0;
    EXPECT_EQ(CG_CalculateReinfTime_Float(kfalse), 0.0f);
    cg_redlimbotime.integer = -5;
    EXPECT_EQ(CG_CalculateReinfTime(kfalse), 0);
}

TEST_F(ReinforcementTest, TheLongestIntervalBeforeTheLevelStartDoesNotOverflow)
{
    cg.snap->ps.persistant[PERS_TEAM] = TEAM_AXIS;
    cg_redlimbotime.integer = 2147483647;
    cg.time = 0; // 1000 ms before the level start: the wave is 2147483647 + 1000 ms away
    // The distance, 2147484647 ms, is more than a 32-bit int holds.
    EXPECT_FLOAT_EQ(CG_CalculateReinfTime_Float(kfalse), 2147484647.0f * 0.001f + 1);
    EXPECT_EQ(CG_CalculateReinfTime(kfalse), 2147485);
}

} // namespace
} // namespace hudtest
