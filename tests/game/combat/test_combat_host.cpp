// Shots in the stand-in host with the real server module: rifle, scoped sniper
// rifle, shotgun and knife against players and walls of set materials; the
// events, regional counters, health, log lines, obituaries, scores and weapon
// statistics they leave, and a lagged shooter against a moving target.
#include "combat_world.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

using namespace combattest;

namespace
{

const int kAk47 = VKR_WP_TH8;  // "MBR" 762x39: damage 47, range 200 m, energy 2352
const int kPsg1 = VKR_WP_TH13; // "SR" 762x51, scoped: damage 54, range 400 m
const int kM590 = VKR_WP_TH11; // "SG" 76: damage 160, nine pellets of 17
const int kKnife = VKR_WP_K1;

// a wall across the line of fire, from x0 to x1
std::string Wall(float x0, float x1, int material)
{
    char text[160];
    snprintf(text, sizeof(text), "box ( %g -200 0 ) ( %g 200 300 ) material %d\n", x0, x1,
             material);
    return text;
}

class Shots : public CombatWorld
{
  protected:
    int shooter = -1;
    int target = -1;

    // a shooter at x -400 and an enemy at the origin facing him, past spawn protection
    void Duel(const std::string& brushes = "", const char* gametype = "2")
    {
        ASSERT_NO_FATAL_FAILURE(StartMap(brushes, gametype));
        shooter = Join("Shooter", TEAM_AXIS);
        target = Join("Target", TEAM_ALLIES);
        ASSERT_GE(target, 0);
        WaitOutSpawnProtection();
        Place(shooter, -400, 0, 0);
        Place(target, 0, 0, 180);
    }

    static const SeenEvent* First(const std::vector<SeenEvent>& events, int event)
    {
        for (const SeenEvent& e : events)
            if (e.event == event)
                return &e;
        return nullptr;
    }
    int Score(int n) { return client(n)->ps.persistant[PERS_SCORE]; }
    bool Logged(const std::string& line) const { return Console().find(line) != std::string::npos; }
};

// ---- rifle ----

TEST_F(Shots, RifleHeadShotKillsWithFleshEventObituaryKillLineAndScores)
{
    ASSERT_NO_FATAL_FAILURE(Duel());
    Arm(shooter, kAk47, true);
    const std::vector<SeenEvent> events = Fire(shooter);

    // 385 units to the face: 47 x 1.35 / (1 + 385 / 9842.5) = 61, twice for the head
    EXPECT_EQ(Counter(target, HR_HEAD), 122);
    EXPECT_EQ(Counter(target, HR_BODY), 0);
    EXPECT_EQ(Health(target), -1);
    EXPECT_EQ(client(target)->ps.pm_type, PM_DEAD);

    const SeenEvent* flesh = First(events, EV_BULLET_HIT_FLESH);
    ASSERT_NE(flesh, nullptr);
    EXPECT_EQ(flesh->s.eventParm, target);
    EXPECT_EQ(flesh->s.otherEntityNum, shooter);
    EXPECT_EQ(flesh->s.modelindex2, 122); // the damage, where the client reads it
    const SeenEvent* obituary = First(events, EV_OBITUARY);
    ASSERT_NE(obituary, nullptr);
    EXPECT_EQ(obituary->s.eventParm, MOD_MP40);
    EXPECT_EQ(obituary->s.otherEntityNum, target);
    EXPECT_EQ(obituary->s.otherEntityNum2, shooter);
    EXPECT_EQ(obituary->s.modelindex2, kAk47);
    EXPECT_TRUE(obituary->svFlags & 0x20); // to everyone

    char line[128];
    snprintf(line, sizeof(line), "Kill: %d %d %d: Shooter killed Target by MOD_MP40 (ak47)",
             shooter, target, MOD_MP40);
    EXPECT_TRUE(Logged(line)) << Console();
    EXPECT_EQ(Score(shooter), 1);
    EXPECT_EQ(Score(target), -1);
}

// Both stand on the floor at z 30.125 (box -30..57). The target's boxes, standing and
// not aiming: body 48.875..77.625, legs 0.125..48.875, front faces at x -15. The muzzle
// is the eye (z 82.125) less 8, then 4 along and 8 up the view: at pitch p it sits at
// x -400 + 4 cos p + 8 sin p, z 74.125 - 4 sin p + 8 cos p. The aimed scatter and
// sway move the hit by about a unit, so each shot aims well inside one box.
TEST_F(Shots, BodyShotRaisesTheBodyCounterAndHealthFollowsFromIt)
{
    ASSERT_NO_FATAL_FAILURE(Duel());
    // 3 down: muzzle x -395.59 z 81.90, 380.59 on to x -15 drops it 19.95 to z 61.96,
    // 13 above the legs (5 down would meet the face at z 48.79, on the legs' edge)
    Place(shooter, -400, 0, 0, 3);
    Arm(shooter, kAk47, true);
    const std::vector<SeenEvent> events = Fire(shooter);

    // 381.1 units along the shot: 47 x 1.35 / (1 + 381.1 / 9842.5) = 61.08, all to the body
    const int body = Counter(target, HR_BODY);
    EXPECT_EQ(body, 61);
    EXPECT_EQ(Counter(target, HR_HEAD), 0);
    EXPECT_EQ(Counter(target, HR_LEGS), 0);
    // 100 x 39 x 100 x 0.0001f = 38.999999: a whole multiple of 10000 loses one
    EXPECT_EQ(Health(target), 38);
    EXPECT_EQ(client(target)->ps.stats[STAT_HEALTH], 38);
    EXPECT_EQ(Count(events, EV_BULLET_HIT_FLESH), 1);
    EXPECT_EQ(Count(events, EV_OBITUARY), 0);
}

// With bit 2 of g_debugBullets the three-box path draws the target's box and the
// 64-unit ray from where the bullet reached him, then each box struck and the ray to
// the hit; the penetrating trace adds the target's box of its own.
TEST_F(Shots, DebugBitTwoDrawsTheBoxesAndRaysOfTheThreeBoxPath)
{
    ASSERT_NO_FATAL_FAILURE(Duel());
    server.cvars().set("g_debugBullets", "2", HOST_SET_COMMAND_LINE);
    server.runFrame();             // the module reads its cvars each frame
    Place(shooter, -400, 0, 0, 3); // the body shot above: the body box alone is struck
    Arm(shooter, kAk47, true);
    const std::vector<SeenEvent> events = Fire(shooter);
    ASSERT_EQ(Counter(target, HR_BODY), 61);

    int boxes = 0, rays = 0, reach = 0;
    for (const SeenEvent& e : events)
    {
        if (e.event != EV_RAILTRAIL)
            continue;
        EXPECT_EQ(e.s.otherEntityNum2, shooter);
        if (e.s.dmgFlags == 1)
            boxes++;
        else if (e.s.dmgFlags == 0)
        {
            rays++;
            // an event's origin is snapped to whole units
            reach += std::fabs(Distance(e.s.origin, e.s.origin2) - 64) < 2;
        }
    }
    EXPECT_EQ(boxes, 3) << "the trace's, the target's and the body box";
    EXPECT_EQ(rays, 2) << "the 64-unit ray and the ray to the hit";
    EXPECT_EQ(reach, 1);
}

TEST_F(Shots, LegShotRaisesTheLegsCounterByHalfTheDamage)
{
    ASSERT_NO_FATAL_FAILURE(Duel());
    // 8 down: muzzle x -394.93 z 81.49, 379.93 on to x -15 drops it 53.40 to z 28.10,
    // 20 below the body
    Place(shooter, -400, 0, 0, 8);
    Arm(shooter, kAk47, true);
    Fire(shooter);

    // 383.7 units along the shot: 47 x 1.35 / (1 + 383.7 / 9842.5) = 61.07, halved: 30
    EXPECT_EQ(Counter(target, HR_LEGS), 30);
    EXPECT_EQ(Counter(target, HR_HEAD), 0);
    EXPECT_EQ(Counter(target, HR_BODY), 0);
    // 100 x 100 x 70 x 0.0001f, just below 70
    EXPECT_EQ(Health(target), 69);
}

// ---- walls ----

TEST_F(Shots, WoodIsPiercedAtACostSteelIsNot)
{
    struct
    {
        int material;
        int pierced;
        int bodyCounter;
    } rows[] = {
        // in at -208, out at -199 (rounded toward the shooter): 2352 - 200 x (9/32 + 1)
        // = 2095.75 left, damage 47 x 2095.75 / 2352 = 41, 53 at the target
        {MAT_WOOD, 1, 53},
        {MAT_STEEL, 0, 0},
        {MAT_CONCRETE, 0, 0}, // a standard calibre does not go through concrete
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE(r.material);
        ASSERT_NO_FATAL_FAILURE(Duel(Wall(-208, -200, r.material)));
        Place(shooter, -400, 0, 0, 3);
        Arm(shooter, kAk47, true);
        const std::vector<SeenEvent> events = Fire(shooter);
        const SeenEvent* wall = First(events, EV_BULLET_HIT_WALL);
        ASSERT_NE(wall, nullptr);
        EXPECT_EQ(wall->s.pos.trBase[0], -208.0f);
        EXPECT_EQ(wall->s.otherEntityNum2, BG_SurfaceFlag2Type(r.material << 24));
        EXPECT_EQ(Count(events, EV_VKR_BULLET_PIERCED_WALL), r.pierced);
        EXPECT_EQ(Counter(target, HR_BODY), r.bodyCounter);
        server.shutdownLevel();
    }
}

TEST_F(Shots, ABulletPiercesAtMostFourWalls)
{
    std::string walls;
    for (int i = 0; i < 5; i++)
        walls += Wall(-300 + 40 * i, -298 + 40 * i, MAT_WOOD);
    ASSERT_NO_FATAL_FAILURE(Duel(walls));
    Arm(shooter, kAk47, true);
    const std::vector<SeenEvent> events = Fire(shooter);
    EXPECT_EQ(Count(events, EV_VKR_BULLET_PIERCED_WALL), 4);
    EXPECT_EQ(Count(events, EV_BULLET_HIT_WALL), 5);
    EXPECT_EQ(Counter(target, HR_HEAD), 0); // stopped at the fifth wall
}

TEST_F(Shots, ABulletStopsInTheFourthBodyAndNeverHitsTheShooter)
{
    ASSERT_NO_FATAL_FAILURE(StartMap());
    shooter = Join("Shooter", TEAM_AXIS);
    int row[5];
    for (int i = 0; i < 5; i++)
        row[i] = Join("Row" + std::to_string(i), TEAM_ALLIES);
    WaitOutSpawnProtection();
    Place(shooter, -400, 0, 0);
    for (int i = 0; i < 5; i++)
        Place(row[i], 100.0f * i, 0, 180);
    Arm(shooter, kAk47, true);
    const std::vector<SeenEvent> events = Fire(shooter);
    EXPECT_EQ(Count(events, EV_BULLET_HIT_FLESH), 4);
    for (int i = 0; i < 4; i++)
        EXPECT_GT(Counter(row[i], HR_HEAD), 0) << i;
    EXPECT_EQ(Counter(row[4], HR_HEAD), 0);
    EXPECT_EQ(Counter(shooter, HR_HEAD) + Counter(shooter, HR_BODY) + Counter(shooter, HR_LEGS), 0);
}

// ---- sniper rifle ----

TEST_F(Shots, ScopedSniperAimedGoesOnTheLineAndHitsHarder)
{
    ASSERT_NO_FATAL_FAILURE(Duel());
    Arm(shooter, kPsg1, true);
    Fire(shooter);
    // 54 x 1.5 = 81 aimed; 385 units to the face, where the close-range ramp keeps 0.802
    // and 1.35 comes on top: 81 / (1 + 385 / 19685) x 0.802 x 1.35 = 86, twice for the head
    EXPECT_EQ(Counter(target, HR_HEAD), 172);
}

struct CloseShot
{
    bool aimed;
    int damage;
};

class CloseSniperShot : public Shots, public ::testing::WithParamInterface<CloseShot>
{
};

TEST_P(CloseSniperShot, AimedIsHalvedAtCloseRangeFromTheHipIsNot)
{
    ASSERT_NO_FATAL_FAILURE(Duel());
    Place(target, -366, 0, 180); // close, boxes 2 apart: the hip scatter stays within a few units
    Place(shooter, -400, 0, 0, 20);
    Arm(shooter, kPsg1, GetParam().aimed);
    const std::vector<SeenEvent> events = Fire(shooter);
    EXPECT_EQ(Count(events, EV_BULLET_HIT_FLESH), 1);
    EXPECT_EQ(Counter(target, HR_BODY), GetParam().damage);
}

INSTANTIATE_TEST_SUITE_P(Stances, CloseSniperShot,
                         ::testing::Values(CloseShot{true, 54},    // 81 halved: 40.5 x 1.35
                                           CloseShot{false, 72})); // 54 x 1.35, no window

// ---- shotgun ----

TEST_F(Shots, AShotgunSendsOneEventAndPelletsRaiseNoWallEvents)
{
    ASSERT_NO_FATAL_FAILURE(Duel(Wall(200, 208, MAT_WOOD)));
    Place(shooter, -400, 0, 0, 5);
    Arm(shooter, kM590, true);
    const std::vector<SeenEvent> events = Fire(shooter);
    const SeenEvent* shot = First(events, EV_VKR_SHOTGUN);
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(Count(events, EV_VKR_SHOTGUN), 1);
    EXPECT_EQ(shot->s.eventParm, client(shooter)->ps.stats[7] & 0xff);
    EXPECT_EQ(shot->s.otherEntityNum, shooter);
    EXPECT_EQ(Count(events, EV_BULLET_HIT_WALL), 0);
    EXPECT_EQ(Count(events, EV_VKR_BULLET_PIERCED_WALL), 0);
    // each pellet stops in the first body: 17 per pellet, 20 with falloff at 396 units
    const int total =
        Counter(target, HR_HEAD) + Counter(target, HR_BODY) + Counter(target, HR_LEGS);
    EXPECT_GT(total, 0);
    EXPECT_EQ(Count(events, EV_BULLET_HIT_FLESH) > 0, true);
}

TEST_F(Shots, PelletsPierceOneWallAndStopInTheFirstBody)
{
    struct
    {
        int walls;
        bool reaches;
    } rows[] = {{1, true}, {2, false}};
    for (const auto& r : rows)
    {
        SCOPED_TRACE(r.walls);
        std::string walls;
        for (int i = 0; i < r.walls; i++)
            walls += Wall(-300 + 40 * i, -296 + 40 * i, MAT_WOOD);
        ASSERT_NO_FATAL_FAILURE(Duel(walls));
        int behind = Join("Behind", TEAM_ALLIES);
        WaitOutSpawnProtection();
        Place(target, 0, 0, 180);
        Place(behind, 100, 0, 180);
        Place(shooter, -400, 0, 0, 3);
        Arm(shooter, kM590, true);
        Fire(shooter);
        const int front =
            Counter(target, HR_HEAD) + Counter(target, HR_BODY) + Counter(target, HR_LEGS);
        EXPECT_EQ(front > 0, r.reaches);
        EXPECT_EQ(Counter(behind, HR_HEAD) + Counter(behind, HR_BODY) + Counter(behind, HR_LEGS),
                  0);
        server.shutdownLevel();
    }
}

// ---- knife and scores by game type ----

class KnifeScores : public Shots, public ::testing::WithParamInterface<const char*>
{
};

TEST_P(KnifeScores, EnemyKillCountsOneTeamKillCostsThree)
{
    // team mates hurt each other only with friendly fire on
    ASSERT_NO_FATAL_FAILURE(StartOfficialMap(GetParam()));
    shooter = Join("Shooter", TEAM_AXIS);
    target = Join("Target", TEAM_ALLIES);
    int mate = Join("Mate", TEAM_AXIS);
    // a second enemy keeps the round of game type 5 going after the first kill
    int other = Join("Other", TEAM_ALLIES);
    WaitOutSpawnProtection();
    Place(other, 1000, 1000, 0);
    Place(shooter, -40, 0, 0);
    Place(target, 0, 0, 0); // his back to the knife
    Place(mate, 0, 300, 0);
    Arm(shooter, kKnife, false);
    const std::vector<SeenEvent> events = Fire(shooter);
    EXPECT_EQ(Count(events, EV_MISSILE_HIT), 1);
    // from behind: 100 + 0..4 to the legs (and half to the body): past 99
    EXPECT_GE(Counter(target, HR_LEGS), 100);
    EXPECT_EQ(Health(target), -1);
    char line[128];
    snprintf(line, sizeof(line), "Kill: %d %d %d: Shooter killed Target by MOD_KNIFE (knife)",
             shooter, target, MOD_KNIFE);
    EXPECT_TRUE(Logged(line)) << Console();
    EXPECT_EQ(Score(shooter), 1);
    EXPECT_EQ(Score(target), -1);
    EXPECT_EQ(client(shooter)->sess.game_points, 1);

    Place(shooter, 0, 260, 90);
    Place(mate, 0, 300, 90);
    for (int i = 0; i < 10; i++)
        server.runFrame();
    Arm(shooter, kKnife, false);
    Fire(shooter);
    EXPECT_LT(Health(mate), 1);
    EXPECT_EQ(Score(shooter), 1 - 3);
    EXPECT_EQ(Score(mate), 0);
}

INSTANTIATE_TEST_SUITE_P(GameTypes, KnifeScores, ::testing::Values("2", "5", "7"));

// the killing blow names no hit region: the kill points count a plain kill
TEST_F(Shots, ABulletKillIsWorthAPlainKillsPoints)
{
    server.cvars().set("g_debugSkills", "1", HOST_SET_CONSOLE);
    ASSERT_NO_FATAL_FAILURE(Duel());
    Arm(shooter, kAk47, true);
    Fire(shooter);
    server.cvars().set("g_debugSkills", "0", HOST_SET_CONSOLE);
    ASSERT_EQ(Health(target), -1);
    EXPECT_EQ(entity(target)->sound1to2, 4);
    std::vector<std::string> lines;
    for (const std::string& sent : SentTo(shooter))
        if (sent.rfind("sdbg", 0) == 0)
            lines.push_back(sent);
    // no points change in the round games, the line still goes out
    EXPECT_EQ(lines, std::vector<std::string>{"sdbg \"^5(SK:  0 XP:   0.00) Light Weapons: You "
                                              "gained 3.00XP, reason: kill.\"\n"});
}

// ---- friendly fire ----

TEST_F(Shots, WithFriendlyFireOffTeamMatesCannotHurtEachOther)
{
    // a server that is not official keeps friendly fire off whatever it is set to
    server.cvars().set("g_friendlyFire", "1", HOST_SET_CONSOLE);
    ASSERT_NO_FATAL_FAILURE(StartMap("", "5"));
    shooter = Join("Shooter", TEAM_AXIS);
    int mate = Join("Mate", TEAM_AXIS);
    target = Join("Target", TEAM_ALLIES);
    WaitOutSpawnProtection();
    EXPECT_EQ(server.cvars().integer("g_friendlyFire"), 0);
    EXPECT_EQ(std::stoi(server.configstring(CS_SERVERTOGGLES)) & 2, 0);
    Place(target, 1000, 1000, 0);
    Place(shooter, -40, 0, 0);
    Place(mate, 0, 0, 0); // his back to the knife
    Arm(shooter, kKnife, false);
    const std::vector<SeenEvent> events = Fire(shooter);
    EXPECT_EQ(Count(events, EV_MISSILE_HIT), 1); // the blade reached him
    EXPECT_EQ(Health(mate), 100);
    EXPECT_EQ(Counter(mate, HR_HEAD) + Counter(mate, HR_BODY) + Counter(mate, HR_LEGS), 0);
    EXPECT_EQ(Score(shooter), 0);
    EXPECT_EQ(client(shooter)->sess.team_damage, 0);
    EXPECT_FALSE(Logged("killed Mate")) << Console();
    for (const std::string& sent : SentTo(mate))
        EXPECT_EQ(sent.rfind("complaint", 0), std::string::npos) << sent;

    // the same blade still hurts an enemy
    Place(mate, 0, 300, 0);
    Place(target, 0, 0, 0);
    for (int i = 0; i < 10; i++)
        server.runFrame();
    Arm(shooter, kKnife, false);
    Fire(shooter);
    EXPECT_LT(Health(target), 1);
}

TEST_F(Shots, ATeamKillWithFriendlyFireOnBringsAComplaintThatCostsTheKiller)
{
    ASSERT_NO_FATAL_FAILURE(StartOfficialMap("5"));
    shooter = Join("Shooter", TEAM_AXIS);
    int mate = Join("Mate", TEAM_AXIS);
    target = Join("Target", TEAM_ALLIES);
    WaitOutSpawnProtection();
    Place(target, 1000, 1000, 0);
    Place(shooter, -40, 0, 0);
    Place(mate, 0, 0, 0);
    Arm(shooter, kKnife, false);
    Fire(shooter);
    EXPECT_LT(Health(mate), 1);
    EXPECT_EQ(Score(shooter), -3);
    const std::vector<std::string> toMate = SentTo(mate);
    EXPECT_NE(std::find(toMate.begin(), toMate.end(), "complaint " + std::to_string(shooter)),
              toMate.end());
    // the killing blow kept what the complaint takes the points for
    EXPECT_EQ(entity(mate)->sound2to1, MOD_KNIFE);
    EXPECT_EQ(entity(mate)->sound1to2, 4);
    EXPECT_EQ(entity(mate)->sound2to3, 0);
    server.clientCommand(mate, "vote yes");
    const std::vector<std::string> toShooter = SentTo(shooter);
    ASSERT_FALSE(toShooter.empty());
    EXPECT_EQ(toShooter.back(),
              "cpm \"^1Warning^7: Complaint filed against you by Mate^* You have Lost XP.\n\"");
    EXPECT_EQ(client(shooter)->pers.complaints, 1);
    EXPECT_EQ(SentTo(mate).back(), "complaint -1");
}

// ---- spawn protection ----

TEST_F(Shots, SpawnProtectionRefusesEnemiesAndTurnsAMatesShotBackInLastManStanding)
{
    ASSERT_NO_FATAL_FAILURE(StartMap("", "5"));
    shooter = Join("Shooter", TEAM_AXIS);
    target = Join("Target", TEAM_ALLIES);
    int mate = Join("Mate", TEAM_AXIS);
    Place(shooter, -400, 0, 0);
    Place(target, 0, 0, 180);
    Place(mate, 0, 300, 180);
    for (int i = 0; i < 5; i++)
        server.runFrame();
    // the shooter's own protection does not shield the others from him
    Arm(shooter, kAk47, true);
    Fire(shooter);
    EXPECT_EQ(Counter(target, HR_HEAD), 0);
    EXPECT_GT(Health(target), 0);

    Place(shooter, -400, 300, 0);
    Arm(shooter, kAk47, true);
    const std::vector<SeenEvent> events = Fire(shooter);
    EXPECT_EQ(Counter(mate, HR_HEAD), 0);
    EXPECT_LT(Health(shooter), 1); // the shot came back with 1000
    EXPECT_EQ(Score(shooter), -3);
    const SeenEvent* obituary = First(events, EV_OBITUARY);
    ASSERT_NE(obituary, nullptr);
    EXPECT_EQ(obituary->s.eventParm, MOD_NUM_MODS);
}

// ---- lag compensation ----

class LaggedShooter : public Shots, public ::testing::WithParamInterface<bool>
{
};

TEST_P(LaggedShooter, HitsTheTargetWhereItWasAtHisCommandTime)
{
    const bool antilag = GetParam();
    ASSERT_NO_FATAL_FAILURE(StartMap());
    server.executeCommand(antilag ? "set g_antilag 1" : "set g_antilag 0");
    shooter = Join("Shooter", TEAM_AXIS);
    target = Join("Target", TEAM_ALLIES);
    lag_[shooter] = 100;
    WaitOutSpawnProtection();
    Place(shooter, -400, 0, 0);
    // the target steps 40 units a frame along +y
    for (int step = 0; step <= 5; step++)
    {
        server.runFrame();
        Place(target, 0, 40.0f * step, 180);
        Think(shooter, false);
    }
    // 100 ms ago, at the shooter's command time, he stood at y 120; now at y 200
    const float seenY = 120;
    Place(shooter, -400, 0, (float)(atan2(seenY, 400.0) * 180 / M_PI), 5);
    Arm(shooter, kAk47, true);
    const std::vector<SeenEvent> events = Fire(shooter);
    const int taken =
        Counter(target, HR_HEAD) + Counter(target, HR_BODY) + Counter(target, HR_LEGS);
    if (antilag)
    {
        EXPECT_GT(taken, 0);
        const SeenEvent* flesh = First(events, EV_BULLET_HIT_FLESH);
        ASSERT_NE(flesh, nullptr);
        EXPECT_NEAR(flesh->s.pos.trBase[1], 120, 16); // at the rewound place
    }
    else
    {
        EXPECT_EQ(taken, 0);
        EXPECT_EQ(Count(events, EV_BULLET_HIT_FLESH), 0);
    }
    EXPECT_EQ(client(target)->ps.origin[1], 200.0f); // restored after the shot
}

INSTANTIATE_TEST_SUITE_P(Antilag, LaggedShooter, ::testing::Bool());

// ---- weapon statistics ----

TEST_F(Shots, WeaponStatisticsPageAfterAKill)
{
    ASSERT_NO_FATAL_FAILURE(Duel());
    Arm(shooter, kAk47, true);
    Fire(shooter);
    server.clientCommand(shooter, "wstats 0 vkr1 7");
    server.clientCommand(shooter, "wstats 0 vkr1 8"); // within 500 ms: ignored
    server.clientCommand(shooter, "wstats 1 vkr1 9"); // another player, not spectating: ignored
    std::vector<std::string> pages;
    for (const std::string& c : SentTo(shooter))
        if (c.compare(0, 5, "tws1 ") == 0)
            pages.push_back(c);
    ASSERT_EQ(pages.size(), 1u);
    // sequence, client, offset, total, rounds, damage given/received, team damage;
    // then weapon, attacks, hits, kills, deaths, head shots
    char row[64];
    snprintf(row, sizeof(row), " %d 1 1 1 0 1", kAk47);
    EXPECT_EQ(pages[0].compare(0, 13, "tws1 7 0 0 1 "), 0) << pages[0];
    EXPECT_NE(pages[0].find(row), std::string::npos) << pages[0];
}

// ---- gibbing ----

// a gibbed body's pieces fly away from a killing player; a world or administrative gib gives
// them no direction, however the victim was moving
TEST_F(Shots, GibsFlyFromAKillingPlayerAndWithoutDirectionFromTheWorld)
{
    ASSERT_NO_FATAL_FAILURE(Duel());
    const vec3_t fromShooter = {1, 0, 0}; // the shooter stands at -400 on the same line
    const vec3_t none = {0, 0, 0};
    const vec3_t alongMovement = {0, 1, 0};
    const struct
    {
        const char* killer;
        bool byPlayer;
        const float* dir;
    } cases[] = {{"the shooter", true, fromShooter}, {"the world", false, none}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.killer);
        gentity_t* victim = entity(target);
        gentity_t* killer = c.byPlayer ? entity(shooter) : entity(ENTITYNUM_WORLD);
        victim->client->ps.pm_type = PM_NORMAL;
        VectorSet(victim->s.pos.trDelta, 0, 300, 0); // running across the line of fire
        victim->health = -999;
        victim->client->ps.stats[STAT_HEALTH] = -999;
        // the gib reaches the others through the victim's entity
        const int before = victim->s.eventSequence;
        victim->die(victim, killer, killer, 10000, MOD_UNKNOWN);
        int parm = -1;
        for (int seq = before; seq < victim->s.eventSequence; seq++)
            if (victim->s.events[seq & (MAX_EVENTS - 1)] == EV_GIB_PLAYER)
                parm = victim->s.eventParms[seq & (MAX_EVENTS - 1)];
        EXPECT_EQ(parm, DirToByte(c.dir));
        EXPECT_NE(parm, DirToByte(alongMovement)) << "not along the victim's own movement";
        EXPECT_EQ(victim->s.eType, ET_INVISIBLE);
        server.runFrame();
    }
}

} // namespace
