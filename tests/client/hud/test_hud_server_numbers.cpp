// Numbers of a hostile or broken server at the ends of an int: the low-ammo warning, the pain
// and heartbeat checks of the player-state transition and the experience sum of "ws".
#include <climits>
#include <cstring>
#include <string>

#include "bg_items.h"
#include "cg_local.h"
#include "cg_playerstate.h"
#include "cg_statcmds.h"
#include "hud_host.h"

namespace hudtest
{
namespace
{

// The tests put extreme integers straight into the client's snapshot, player states or server
// commands, call one client function and compare the single field or console text it leaves.
// Fields that carry over between rows are reset first, so a row can't pass on its predecessor's
// result. Each test walks a table whose ordinary rows fix the thresholds and whose extreme rows
// would give another answer if the arithmetic wrapped.
const int kAk47 = 43;

class ServerNumbersTest : public HudTest
{
  protected:
    void SetUp() override
    {
        HudTest::SetUp();
        setSnapshot(PM_NORMAL);
        cg.clientNum = 0;
    }
};

TEST_F(ServerNumbersTest, LowAmmoWarningCountsAThousandPerRoundWithoutOverflow)
{
    const int ammo = BG_FindAmmoForWeapon(kAk47);
    ASSERT_GE(ammo, 0);
    // The warning ends between 4 and 5 rounds. At a thousand per round 2147483 rounds make
    // 2147483000, which still fits an int, while 2147484 make 2147484000, which does not.
    struct Case
    {
        int count;
        int warning; // 0 none, 1 low, 2 empty
    } cases[] = {{0, 2},       {1, 1},       {4, 1},       {5, 0},
                 {2147483, 0}, {2147484, 0}, {INT_MAX, 0}, {INT_MIN, 1}};
    for (const Case& c : cases)
    {
        std::memset(&cg.snap->ps, 0, sizeof(cg.snap->ps));
        // Weapons are held as bits in 32-bit words: 43 is bit 11 of word 1.
        cg.snap->ps.weapons[kAk47 / 32] = 1 << (kAk47 % 32);
        cg.snap->ps.ammo[ammo] = c.count;
        // No row expects -1, so a check that returns without setting the warning fails.
        cg.lowAmmoWarning = -1;
        CG_CheckAmmo();
        EXPECT_EQ(cg.lowAmmoWarning, c.warning) << c.count;
    }
}

TEST_F(ServerNumbersTest, PainAndHeartbeatCompareHealthAndBreathWithoutOverflow)
{
    // Wrapped differences would reverse some rows: INT_MIN - 50 becomes 2147483598, a huge loss of
    // health, and INT_MIN - 1 becomes INT_MAX, a rise in breath.
    struct Case
    {
        int health, oldHealth;
        int breath, oldBreath; // holdable[2]
        bool pain, heartbeat;
    } cases[] = {
        {50, 100, 0, 0, true, false},
        {99, 100, 0, 0, false, false}, // one point is no pain
        {50, INT_MIN, 0, 0, false, false},
        {50, INT_MAX, 0, 0, true, false},
        {INT_MAX, INT_MIN, 0, 0, false, false},
        {100, 100, 61, 0, false, true},
        {100, 100, INT_MAX, -1, false, true},
        {100, 100, INT_MIN, 1, false, false},
        {100, 100, INT_MAX, INT_MIN, false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message()
                     << c.health << " " << c.oldHealth << " " << c.breath << " " << c.oldBreath);
        playerState_t ps, ops;
        std::memset(&ps, 0, sizeof(ps));
        std::memset(&ops, 0, sizeof(ops));
        ps.stats[STAT_HEALTH] = c.health;
        ops.stats[STAT_HEALTH] = c.oldHealth;
        ps.holdable[2] = c.breath;
        ops.holdable[2] = c.oldBreath;
        cg.painTime = 0;
        cg.vkrHeartbeatUntil = 0;
        CG_CheckLocalSounds(&ps, &ops);
        EXPECT_EQ(cg.painTime == cg.time, c.pain);
        EXPECT_EQ(cg.vkrHeartbeatUntil == cg.time + 7500, c.heartbeat);
    }
}

TEST_F(ServerNumbersTest, SkillPointSumOfWsIsHeldToAnInt)
{
    std::memset(&cgStats, 0, sizeof(cgStats));
    cgs.gametype = 2;
    K_strncpyz(cgs.clientinfo[3].name, "P3", sizeof(cgs.clientinfo[3].name));
    cgs.clientinfo[3].team = TEAM_AXIS;
    struct Case
    {
        const char* command;
        const char* xp;
    } cases[] = {
        {"ws 3 0 0 0 0 0 3 2147483647 2147483647", "(2147483647 XP)"},
        {"ws 3 0 0 0 0 0 3 -2147483648 -2147483648", "(-2147483648 XP)"},
        {"ws 3 0 0 0 0 0 3 2147483647 -2147483648", "(-1 XP)"},
        {"ws 3 0 0 0 0 0 3 20 30", "(50 XP)"},
    };
    for (const Case& c : cases)
    {
        // The search starts at the old end of the console, so text printed by an earlier row can't
        // match.
        size_t before = host.consoleText().size();
        serverCommand(c.command);
        EXPECT_NE(host.consoleText().find(c.xp, before), std::string::npos) << c.command;
    }
}

} // namespace
} // namespace hudtest
