// Every class of both teams spawned by the real server module in the stand-in host, with the
// bundled gear of each game type: its class default weapons and each weapon it may choose
// arrive with the rounds their weapon files and the gear give.
#include <gtest/gtest.h>

#include <string>

#include "g_local.h"
#include "game/host_level_fixture.h"

namespace
{

// the rounds of one weapon: in the clip and in reserve
struct Rounds
{
    int weapon, clip, reserve;
};

// worked out from the characteristic rows of each weapon file's class and calibre and the
// start clips of the bundled gear:
// MAC 10 (MP .45): clip 30, 2 clips, at most 60; AKSU-74 SD and AKSU-74 (CAR 5.45): 30, 3 clips;
// M76 (SR 7.92): 10, 2 clips; MP5/10 (SMG .40): 30, 3 clips; PSG-1 (SR 7.62x51): 10, 2 clips;
// AK-47 (MBR 7.62x39) and MP5SD (SMG 9 mm): 30, 3 clips; M590 (SG 76, loaded round by round,
// clip 6): 4 rounds; Glock (P 9 mm, clip 17): 3 clips held to 45; Beretta (P 9 mm): 15, 3 clips
const Rounds kMac10 = {10, 30, 60}, kAksuSd = {33, 30, 90}, kM76 = {51, 10, 20},
             kMp510 = {8, 30, 90}, kAksu = {45, 30, 90}, kPsg1 = {47, 10, 20}, kAk47 = {43, 30, 90},
             kMp5sd = {41, 30, 90}, kM590 = {48, 6, 4}, kGlock = {39, 17, 45},
             kBeretta = {2, 15, 45};

// the class defaults: engineers and field ops, covert ops and zenra, the others
Rounds classDefault(team_t team, int cls)
{
    bool specops = team == TEAM_ALLIES;
    if (cls == 2 || cls == 3)
        return specops ? kMp510 : kMac10;
    if (cls == 4 || cls == 5)
        return specops ? kPsg1 : kM76;
    return specops ? kAksu : kAksuSd;
}

// the class group that picks the gear's skill column
int classGroup(int cls)
{
    if (cls == 2 || cls == 3)
        return 1;
    return cls == 4 || cls == 5 ? 2 : 0;
}

// the primaries the bundled gear lets a new player choose
struct Choice
{
    Rounds rounds;
    int gametypes; // bit per game type
    int team;      // 0 either
    int groups;    // bit per class group
};
const int kGt2 = 1 << 2, kGt5 = 1 << 5, kGt7 = 1 << 7;
const Choice kChoices[] = {
    {kAk47, kGt2 | kGt5, TEAM_AXIS, 7},
    {kMp5sd, kGt2 | kGt5, TEAM_ALLIES, 7},
    {kM590, kGt2 | kGt5 | kGt7, 0, 1 << 1},
    {kPsg1, kGt2, 0, 1 << 2},
};

class SpawnRounds : public HostLevelTest, public ::testing::WithParamInterface<int>
{
  protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(HostLevelTest::SetUp());
        ASSERT_NO_FATAL_FAILURE(loadServerModule());
        server.cvars().set("gamestate", "0", HOST_SET_MODULE);
        server.executeCommand("set g_gametype " + std::to_string(GetParam()));
        ASSERT_NO_FATAL_FAILURE(startLevel("kv_depot"));
        for (int f = 0; f < 3; f++)
            server.runFrame();
    }

    // a new player of the team and class with the weapons he asks for
    void spawnAndCheck(team_t team, int cls, int primary, int sidearm, const Rounds& wantPrimary,
                       const Rounds& wantSidearm)
    {
        SCOPED_TRACE("team " + std::to_string(team) + " class " + std::to_string(cls) + " asking " +
                     std::to_string(primary) + "/" + std::to_string(sidearm));
        int n = connect("\\name\\Loadout");
        ASSERT_GE(n, 0);
        client(n)->sess.latchPlayerWeapon2 = sidearm;
        enter(n, team, cls, primary);
        const playerState_t* ps = server.playerState(n);
        ASSERT_NE(ps, nullptr);
        EXPECT_EQ(ps->weapon, wantPrimary.weapon);
        for (const Rounds& r : {wantPrimary, wantSidearm})
        {
            ASSERT_TRUE(COM_BitCheck(ps->weapons, r.weapon)) << r.weapon;
            EXPECT_EQ(ps->ammoclip[BG_FindClipForWeapon((weapon_t)r.weapon)], r.clip) << r.weapon;
            EXPECT_EQ(ps->ammo[BG_FindAmmoForWeapon((weapon_t)r.weapon)], r.reserve) << r.weapon;
        }
        server.disconnectClient(n);
    }
};

TEST_P(SpawnRounds, EveryClassDefaultAndChoiceSpawnsWithItsRounds)
{
    const int gametype = GetParam();
    EXPECT_EQ(server.consoleText().find("WARNING: Server failed"), std::string::npos)
        << server.consoleText();
    for (team_t team : {TEAM_AXIS, TEAM_ALLIES})
    {
        const Rounds teamSidearm = team == TEAM_ALLIES ? kBeretta : kGlock;
        for (int cls = 0; cls < NUM_PLAYER_CLASSES; cls++)
        {
            spawnAndCheck(team, cls, 0, 0, classDefault(team, cls), teamSidearm);
            spawnAndCheck(team, cls, 0, kGlock.weapon, classDefault(team, cls), kGlock);
            for (const Choice& c : kChoices)
            {
                if (!(c.gametypes & (1 << gametype)) || (c.team && c.team != team) ||
                    !(c.groups & (1 << classGroup(cls))))
                    continue;
                spawnAndCheck(team, cls, c.rounds.weapon, 0, c.rounds, teamSidearm);
            }
        }
    }
    expectCleanLevelEnd();
}

INSTANTIATE_TEST_SUITE_P(BundledGear, SpawnRounds, ::testing::Values(2, 5, 7));

} // namespace
