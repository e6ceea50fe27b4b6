// Skill points for kills and team kills, levels, ranks and score, the skill debug
// lines and log, and the end-game awards.
#include "commands_fixture.h"
#include "g_match.h"

#include <cstdio>

namespace
{

// Puts one axis player, Ann, into slot 0 of a running match and lets the tests drive the skill
// functions on her directly. Her points are read and written through Points(), and Gained() builds
// the debug line a gain must send her. The team totals sit in the global level record, so a test
// that compares them exactly has to start from zero.
class SkillPoints : public CommandsTest
{
  protected:
    gentity_t* ann = nullptr;

    // The cvars and the game type come before the player, and the recorded commands and prints are
    // emptied last, so whatever adding Ann sent or printed is not taken for the result of a test.
    void SetUp() override
    {
        CommandsTest::SetUp();
        Cvar("gamestate", "0");
        Cvar("g_debugSkills", "1");
        // points change only outside the round-based game types
        g_gametype.integer = 0;
        ann = AddClient(0, TEAM_AXIS, "Ann");
        memset(level.teamScores, 0, sizeof(level.teamScores));
        memset(level.teamXP, 0, sizeof(level.teamXP));
        host.serverCommands.clear();
        host.printed.clear();
    }
    // Runs even when a test stops early at a failed ASSERT, so a log that was still open does not
    // reach into the next test.
    void TearDown() override { G_DebugCloseSkillLog(); }

    float* Points() { return ann->client->sess.skillpoints; }

    // The colour digit follows from the skill's index: light weapons is index 4, so '1' + 4 gives
    // ^5. A headshot worth 5 points from nothing reads "^5(SK:  0 XP:   5.00) Light Weapons: You
    // gained 5.00XP, reason: headshot kill."; the widths in the format pad the level to two
    // characters and the total to six.
    static std::string Gained(int skill, int level, float xp, float points, const char* reason)
    {
        char text[256];
        snprintf(text, sizeof(text),
                 "sdbg \"^%c(SK: %2i XP: %6.2f) %s: You gained %.2fXP, reason: %s.\"\n",
                 '1' + skill, level, xp, skillNames[skill], points, reason);
        return text;
    }
};

// One kill and the gain it must bring. A row with skill -1 expects no points and no message, so
// its reason is null and must not reach Gained(), which prints it as a string.
struct KillRow
{
    int mod;
    int region;
    int splash;
    int skill; // -1: no points
    float points;
    const char* reason;
};

// the regions as the kill points number them
const int kHead = 0, kArms = 1, kBody = 2, kLegs = 3, kNoRegion = 4;

// Every row runs from zeroed points and totals, so the sums have to equal that one kill's points.
// The region matters for the hand-held guns, where the head brings 5 instead of 3, and splash
// picks between two reasons for the panzerfaust and the mortar.
TEST_F(SkillPoints, KillsGiveThePointsOfTheirMeansOfDeathAndRegion)
{
    const KillRow rows[] = {
        {MOD_MACHINEGUN, kNoRegion, 0, SK_HEAVY_WEAPONS, 3, "emplaced machinegun kill"},
        {MOD_BROWNING, kNoRegion, 0, SK_HEAVY_WEAPONS, 3, "emplaced machinegun kill"},
        {MOD_MG42, kNoRegion, 0, SK_HEAVY_WEAPONS, 3, "emplaced machinegun kill"},
        {MOD_KNIFE, kHead, 0, SK_LIGHT_WEAPONS, 3, "knife kill"},
        {MOD_MP40, kHead, 0, SK_LIGHT_WEAPONS, 5, "headshot kill"},
        {MOD_LUGER, kArms, 0, SK_LIGHT_WEAPONS, 3, "armshot kill"},
        {MOD_THOMPSON, kBody, 0, SK_LIGHT_WEAPONS, 3, "bodyshot kill"},
        {MOD_AKIMBO_SILENCEDLUGER, kLegs, 0, SK_LIGHT_WEAPONS, 3, "legshot kill"},
        {MOD_GARAND, kNoRegion, 0, SK_LIGHT_WEAPONS, 3, "kill"},
        {MOD_K43_SCOPE, kHead, 0, SK_MILITARY_INTELLIGENCE_AND_SCOPED_WEAPONS, 5, "headshot kill"},
        {MOD_FG42SCOPE, kArms, 0, SK_MILITARY_INTELLIGENCE_AND_SCOPED_WEAPONS, 3, "armshot kill"},
        {MOD_GARAND_SCOPE, kNoRegion, 0, SK_MILITARY_INTELLIGENCE_AND_SCOPED_WEAPONS, 3, "kill"},
        {MOD_PANZERFAUST, kNoRegion, 1, SK_HEAVY_WEAPONS, 3, "panzerfaust splash damage kill"},
        {MOD_PANZERFAUST, kNoRegion, 0, SK_HEAVY_WEAPONS, 3, "panzerfaust direct hit kill"},
        {MOD_GRENADE_LAUNCHER, kNoRegion, 1, SK_LIGHT_WEAPONS, 3, "hand grenade kill"},
        {MOD_GRENADE_PINEAPPLE, kNoRegion, 1, SK_LIGHT_WEAPONS, 3, "hand grenade kill"},
        {MOD_SMOKEGRENADE, kNoRegion, 0, SK_LIGHT_WEAPONS, 3, "hand grenade kill"},
        {MOD_FLAMETHROWER, kNoRegion, 0, SK_HEAVY_WEAPONS, 3, "flamethrower kill"},
        {MOD_DYNAMITE, kNoRegion, 1, SK_EXPLOSIVES_AND_CONSTRUCTION, 4,
         "dynamite or landmine kill"},
        {MOD_LANDMINE, kNoRegion, 1, SK_EXPLOSIVES_AND_CONSTRUCTION, 4,
         "dynamite or landmine kill"},
        {MOD_AIRSTRIKE, kNoRegion, 1, SK_SIGNALS, 3, "airstrike kill"},
        {MOD_ARTY, kNoRegion, 1, SK_SIGNALS, 4, "artillery kill"},
        {MOD_GPG40, kNoRegion, 1, SK_EXPLOSIVES_AND_CONSTRUCTION, 3, "rifle grenade kill"},
        {MOD_M7, kNoRegion, 0, SK_EXPLOSIVES_AND_CONSTRUCTION, 3, "rifle grenade kill"},
        {MOD_SATCHEL, kNoRegion, 1, SK_MILITARY_INTELLIGENCE_AND_SCOPED_WEAPONS, 5,
         "satchel charge kill"},
        {MOD_MOBILE_MG42, kBody, 0, SK_HEAVY_WEAPONS, 3, "mobile mg42 kill"},
        {MOD_MORTAR, kNoRegion, 1, SK_HEAVY_WEAPONS, 3, "mortar splash damage kill"},
        {MOD_MORTAR, kNoRegion, 0, SK_HEAVY_WEAPONS, 3, "mortar direct hit kill"},
        {MOD_GRENADE, kNoRegion, 1, -1, 0, nullptr},
        {MOD_FALLING, kNoRegion, 0, -1, 0, nullptr},
        {MOD_SUICIDE, kNoRegion, 0, -1, 0, nullptr},
    };
    for (const KillRow& r : rows)
    {
        SCOPED_TRACE(testing::Message() << "means of death " << r.mod << " region " << r.region
                                        << " splash " << r.splash);
        // Without this reset the light weapons rows would add up: 3 + 5 + 3 + 3 + 3 + 3 reaches 20
        // at the garand, which is level 1, and an extra "raised" line would break the comparison.
        // The size is taken from the array member because Points() is a plain pointer, whose
        // sizeof would cover just a float or two.
        memset(Points(), 0, sizeof(ann->client->sess.skillpoints));
        memset(level.teamScores, 0, sizeof(level.teamScores));
        memset(level.teamXP, 0, sizeof(level.teamXP));
        host.serverCommands.clear();
        G_AddKillSkillPoints(ann, r.mod, r.region, r.splash);
        // Looks at all skills, not just the expected one, so points that land in a second skill
        // fail as well.
        for (int s = 0; s < SK_NUM_SKILLS; s++)
            EXPECT_EQ(Points()[s], s == r.skill ? r.points : 0.f) << "skill " << s;
        EXPECT_EQ(level.teamScores[TEAM_AXIS], (int)r.points);
        if (r.skill < 0)
        {
            EXPECT_TRUE(CommandsTo(0).empty());
            continue;
        }
        // teamXP is indexed by skill first and then by side, with axis in column 0, whereas
        // teamScores is indexed by the TEAM_ number itself.
        EXPECT_EQ(level.teamXP[r.skill][0], r.points);
        EXPECT_EQ(CommandsTo(0),
                  std::vector<std::string>{Gained(r.skill, 0, r.points, r.points, r.reason)});
    }
}

// The weapon decides the skill here as it does for kills, but the loss is a flat 3 points,
// whatever the weapon.
TEST_F(SkillPoints, ATeamKillCostsThreePointsOfTheWeaponsSkill)
{
    const struct
    {
        int skill; // -1: nothing lost
        std::vector<int> mods;
    } rows[] = {
        {SK_EXPLOSIVES_AND_CONSTRUCTION, {MOD_DYNAMITE, MOD_GPG40, MOD_M7, MOD_LANDMINE}},
        {SK_SIGNALS, {MOD_AIRSTRIKE, MOD_ARTY}},
        {SK_LIGHT_WEAPONS,
         {MOD_KNIFE, MOD_MP40, MOD_SILENCER, MOD_AKIMBO_COLT, MOD_GRENADE_LAUNCHER,
          MOD_GRENADE_PINEAPPLE, MOD_SMOKEGRENADE}},
        {SK_HEAVY_WEAPONS,
         {MOD_MACHINEGUN, MOD_BROWNING, MOD_MG42, MOD_PANZERFAUST, MOD_FLAMETHROWER,
          MOD_MOBILE_MG42, MOD_MORTAR}},
        {SK_MILITARY_INTELLIGENCE_AND_SCOPED_WEAPONS,
         {MOD_FG42SCOPE, MOD_GARAND_SCOPE, MOD_K43_SCOPE, MOD_SATCHEL}},
        {-1, {MOD_GRENADE, MOD_FALLING, MOD_UNKNOWN}},
    };
    for (const auto& r : rows)
        for (int mod : r.mods)
        {
            SCOPED_TRACE(testing::Message() << "means of death " << mod);
            for (int s = 0; s < SK_NUM_SKILLS; s++)
            {
                // 30 points at level 1 lie between the thresholds 20 and 50, so a loss of 3 ends
                // at 27 and is not stopped by the floor of the level.
                Points()[s] = 30;
                ann->client->sess.skill[s] = 1;
            }
            host.printed.clear();
            // A head hit with the MP-40 earns 5 points as a kill, yet here it still costs 3: the
            // region does not change the loss.
            G_LoseKillSkillPoints(ann, (meansOfDeath_t)mod, kHead, ktrue);
            for (int s = 0; s < SK_NUM_SKILLS; s++)
                EXPECT_EQ(Points()[s], s == r.skill ? 27.f : 30.f) << "skill " << s;
            if (r.skill >= 0)
            {
                EXPECT_TRUE(
                    host.Printed(std::string("Ann just lost 3.000000 skill points for skill ") +
                                 skillNames[r.skill] + "\n"));
            }
        }
}

// The steps build on each other: the team score and the player's score at the end include the
// points given in the earlier steps.
TEST_F(SkillPoints, LevelsAtTheirThresholdsAndALevelNeverDrops)
{
    Points()[SK_LIGHT_WEAPONS] = 19.5f;
    G_AddSkillPoints(ann, SK_LIGHT_WEAPONS, 0.5f);
    EXPECT_EQ(ann->client->sess.skill[SK_LIGHT_WEAPONS], 1);
    EXPECT_EQ(LastCommandTo(0), "sdbg \"^5(SK:  1 XP:  20.00) Light Weapons: You raised your "
                                "skill level to 1.\"\n");
    // 20 + 120 = 140 takes the skill from level 1 to level 4 in a single call, so the levels in
    // between need no calls of their own.
    G_AddSkillPoints(ann, SK_LIGHT_WEAPONS, 120.f);
    EXPECT_EQ(ann->client->sess.skill[SK_LIGHT_WEAPONS], 4);
    EXPECT_EQ(level.teamScores[TEAM_AXIS], 120); // 0.5 truncates to nothing

    // 55 points at level 2 less 10: back to the level's 50, 5 lost
    Points()[SK_HEAVY_WEAPONS] = 55;
    ann->client->sess.skill[SK_HEAVY_WEAPONS] = 2;
    // 55 - 10 would be 45, below the 50 that level 2 starts at, so the points stop at 50 and the
    // level stays.
    G_LoseSkillPoints(ann, SK_HEAVY_WEAPONS, 10);
    EXPECT_EQ(Points()[SK_HEAVY_WEAPONS], 50.f);
    EXPECT_EQ(ann->client->sess.skill[SK_HEAVY_WEAPONS], 2);
    EXPECT_TRUE(host.Printed("Ann just lost 5.000000 skill points for skill Heavy Weapons\n"));
    // The team is charged with the 5 points really lost, not the 10 asked for: 120 - 5 = 115.
    EXPECT_EQ(level.teamScores[TEAM_AXIS], 115);
    EXPECT_EQ(level.teamXP[SK_HEAVY_WEAPONS][0], -5.f);
    // the score was taken before the points went back: 140 + 45
    EXPECT_EQ(ann->client->ps.persistant[PERS_SCORE], 185);

    // below 0 the level stays what it was
    G_LoseSkillPoints(ann, SK_SIGNALS, 3);
    // Level 0 has no floor, so the points go below zero.
    EXPECT_EQ(Points()[SK_SIGNALS], -3.f);
    EXPECT_EQ(ann->client->sess.skill[SK_SIGNALS], 0);
}

TEST_F(SkillPoints, TheScoreTruncatesAfterEachSkill)
{
    // The running total is cut to a whole number after each addition: 1.5 becomes 1, 2.5 becomes
    // 2, 3.5 becomes 3 and 3.9 becomes 3. Cutting the plain sum of 5.4 once at the end would give
    // 5.
    const float points[SK_NUM_SKILLS] = {1.5f, 1.5f, 1.5f, 0, 0, 0, 0.9f};
    memcpy(Points(), points, sizeof(points));
    G_SetPlayerScore(ann->client);
    EXPECT_EQ(ann->client->ps.persistant[PERS_SCORE], 3); // 1, 2, 3, then 3.9
}

TEST_F(SkillPoints, ARankRisesOnlyWithTheHighestLevel)
{
    gclient_t* cl = ann->client;
    Points()[SK_BATTLE_SENSE] = 50;
    cl->sess.skill[SK_BATTLE_SENSE] = 2;
    Points()[SK_LIGHT_WEAPONS] = 49;
    cl->sess.skill[SK_LIGHT_WEAPONS] = 1;
    // 49 + 1 = 50 reaches level 2, but battle sense is there already, so this skill does not
    // become the single highest and the rank stays 0.
    G_AddSkillPoints(ann, SK_LIGHT_WEAPONS, 1); // level 2, as high as battle sense
    EXPECT_EQ(cl->sess.skill[SK_LIGHT_WEAPONS], 2);
    EXPECT_EQ(cl->sess.rank, 0);
    // 50 + 40 = 90 reaches level 3, above battle sense at 2, and that moves the rank up.
    G_AddSkillPoints(ann, SK_LIGHT_WEAPONS, 40); // level 3, the highest
    EXPECT_EQ(cl->sess.rank, 1);

    // from rank 4 on: 3 plus the skills above level 3
    cl->sess.rank = 4;
    Points()[SK_BATTLE_SENSE] = 140;
    cl->sess.skill[SK_BATTLE_SENSE] = 4;
    Points()[SK_SIGNALS] = 139;
    cl->sess.skill[SK_SIGNALS] = 3;
    // 139 + 1 = 140 lifts signals to level 4 beside battle sense. Two skills are now above level
    // 3, so the rank is 3 + 2 = 5; light weapons at level 3 does not count.
    G_AddSkillPoints(ann, SK_SIGNALS, 1);
    EXPECT_EQ(cl->sess.rank, 5);
}

// Gains and losses obey the same gate, so every row tries both: 30 + 2 = 32, then 32 - 5 = 27
// where points may change, and 30 throughout where they may not.
TEST_F(SkillPoints, PointsChangeOnlyInPlayForTeamPlayersOutsideRoundGames)
{
    const struct
    {
        const char* what;
        int gametype;
        const char* gamestate;
        team_t team;
        bool changes;
    } rows[] = {
        {"in play", 0, "0", TEAM_AXIS, true},
        {"allies in a campaign", 4, "0", TEAM_ALLIES, true},
        {"warmup", 0, "2", TEAM_AXIS, false},
        {"spectator", 0, "0", TEAM_SPECTATOR, false},
        {"objective game", 2, "0", TEAM_AXIS, false},
        {"last man standing", 5, "0", TEAM_AXIS, false},
        {"game type 6", 6, "0", TEAM_AXIS, false},
        {"body count", 7, "0", TEAM_AXIS, false},
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE(r.what);
        Cvar("gamestate", r.gamestate);
        g_gametype.integer = r.gametype;
        // Adding slot 0 again puts Ann on the row's team. The points are set afterwards, so they
        // start at 30 whatever the previous row left.
        AddClient(0, r.team, "Ann");
        Points()[SK_SIGNALS] = 30;
        G_AddSkillPoints(ann, SK_SIGNALS, 2);
        EXPECT_EQ(Points()[SK_SIGNALS], r.changes ? 32.f : 30.f);
        G_LoseSkillPoints(ann, SK_SIGNALS, 5);
        EXPECT_EQ(Points()[SK_SIGNALS], r.changes ? 27.f : 30.f);
    }
}

TEST_F(SkillPoints, TheSkillLogHoldsTheLinesWithTheTime)
{
    host.SetCvar("mapname", "oasis");
    // Answers the real-time call with a fixed clock, so the file name and the line prefixes are
    // predictable. Returning false for other numbers tells the host that this function has not
    // handled the call.
    host.extraCalls = [](int number, const intptr_t* args, intptr_t& result)
    {
        if (number != G_REAL_TIME)
            return false;
        ktime_t* t = (ktime_t*)args[0];
        memset(t, 0, sizeof(*t));
        // Years count from 1900 and months from 0, as in the C library's struct tm: 126 is 2026
        // and month 11 is December, written as 12 in the file name.
        t->tm_year = 126;
        t->tm_mon = 11;
        t->tm_mday = 16;
        t->tm_hour = 1;
        t->tm_min = 2;
        t->tm_sec = 3;
        result = 0;
        return true;
    };
    const std::string name = "skills-2026-12-16-010203-oasis.log";

    // at 1 only the player hears of it
    G_DebugOpenSkillLog();
    EXPECT_EQ(host.files.count(name), 0u);

    Cvar("g_debugSkills", "2");
    g_gametype.integer = 0;
    G_DebugOpenSkillLog();
    ASSERT_EQ(host.files.count(name), 1u);
    // 17 + 5 = 22 crosses the threshold of 20, so one kill writes two lines, and the new level is
    // logged before the gain that caused it.
    Points()[SK_LIGHT_WEAPONS] = 17;
    G_AddKillSkillPoints(ann, MOD_MP40, kHead, 0);
    G_DebugCloseSkillLog();
    EXPECT_EQ(host.files[name],
              "01:02:03 : Logfile opened.\n"
              "01:02:03 : ^5(SK:  1 XP:  22.00) Light Weapons: Ann raised in skill level to 1.\n"
              "01:02:03 : ^5(SK:  1 XP:  22.00) Light Weapons: Ann gained 5.00XP, reason: "
              "headshot kill.\n"
              "01:02:03 : Logfile closed.\n");
    // closed: later lines go nowhere
    G_AddKillSkillPoints(ann, MOD_MP40, kHead, 0);
    // The second kill brings the total to 22 + 5 = 27, so "27.00" would show up if the closed log
    // were still written.
    EXPECT_EQ(host.files[name].find("27.00"), std::string::npos);
}

using Awards = SkillPoints;

// the fourteen ";name; team " entries of the award string
std::vector<std::string> AwardEntries(const std::string& text)
{
    // Cuts the string at its separators: in ";Ann; 1 " the second semicolon is at 4, 4 + 2 is
    // where the team number begins, and the next space, at 7, ends the entry. A name may hold
    // spaces but no semicolon, and the last entry needs its closing space too.
    std::vector<std::string> out;
    size_t at = 0;
    while (at < text.size())
    {
        size_t name = text.find(';', at);
        size_t end = text.find(' ', text.find(';', name + 1) + 2);
        out.push_back(text.substr(name, end - name + 1));
        at = end + 1;
    }
    return out;
}

// The position in the string tells which award an entry is for, so a missing winner still fills
// its place with ";; -1 ". The number after a name is the winner's team, 1 for axis and 2 for
// allies.
TEST_F(Awards, EachAwardGoesToTheFirstWithTheGreatestValue)
{
    level.time = 100000;
    gentity_t* ent[5] = {ann, AddClient(1, TEAM_ALLIES, "Bob"), AddClient(2, TEAM_AXIS, "Cat"),
                         AddClient(3, TEAM_SPECTATOR, "Spec"), AddClient(4, TEAM_ALLIES, "Dan")};
    gclient_t* c[5];
    for (int i = 0; i < 5; i++)
        c[i] = ent[i]->client;
    // kills: Ann and Bob tie, Ann comes first; the spectator never counts
    c[0]->sess.kills = 5, c[1]->sess.kills = 5, c[2]->sess.kills = 2, c[3]->sess.kills = 99;
    // Bob and Cat tie at 30, and Bob gets the score award because his slot comes first.
    c[0]->ps.persistant[PERS_SCORE] = 10, c[1]->ps.persistant[PERS_SCORE] = 30;
    c[2]->ps.persistant[PERS_SCORE] = 30, c[4]->ps.persistant[PERS_SCORE] = 20;
    // rank: Bob and Cat tie, Cat has more medals
    c[0]->sess.rank = 2, c[1]->sess.rank = 3, c[2]->sess.rank = 3;
    c[1]->medals = 1, c[2]->medals = 2;
    // battle sense gained: Ann 25 of 25; engineering: Bob 15, below 20 points
    c[0]->sess.skillpoints[0] = 25;
    // What counts is the gain since the start values: Bob has 30 points but gained 30 - 10 = 20,
    // less than Ann's 25.
    c[1]->sess.skillpoints[0] = 30, c[1]->sess.startskillpoints[0] = 10;
    c[1]->sess.skillpoints[1] = 15;
    // accuracy: Ann 50 %, Bob 75 %
    c[0]->sess.aWeaponStats[3].atts = 10, c[0]->sess.aWeaponStats[3].hits = 5;
    c[1]->sess.aWeaponStats[3].atts = 4, c[1]->sess.aWeaponStats[3].hits = 3;
    c[2]->sess.team_kills = 5, c[0]->sess.team_kills = 4;
    // newbie: Dan's 20 points in his first second beat everybody's rate
    for (int i = 0; i < 4; i++)
        c[i]->pers.enterTime = 0;
    // Dan has played 100000 - 99000 = 1000 ms, so his 20 points in one second beat the 30 that Bob
    // and Cat made in a hundred.
    c[4]->pers.enterTime = 99000;
    G_BuildEndgameStats();
    const std::vector<std::string> expected = {
        ";Ann; 1 ", ";Bob; 2 ", ";Cat; 1 ", ";Cat; 1 ", ";Ann; 1 ", ";; -1 ",   ";; -1 ",
        ";; -1 ",   ";; -1 ",   ";; -1 ",   ";; -1 ",   ";Bob; 2 ", ";Cat; 1 ", ";Dan; 2 "};
    EXPECT_EQ(AwardEntries(host.Configstring(37)), expected) << host.Configstring(37);
    EXPECT_FALSE(c[3]->hasaward);

    // four team kills name nobody; a newbie with a medal gets nothing
    c[2]->sess.team_kills = 4;
    // Cat's count now equals Ann's 4, and five team kills are needed before that award names a
    // player. Dan's rate is unchanged; the medal alone shuts him out.
    c[4]->medals = 1;
    G_BuildEndgameStats();
    const std::vector<std::string> entries = AwardEntries(host.Configstring(37));
    // Stops the test before entries 12 and 13 are read from a list that might be shorter.
    ASSERT_EQ(entries.size(), 14u);
    EXPECT_EQ(entries[12], ";; -1 ");
    EXPECT_EQ(entries[13], ";; -1 ");
}

TEST_F(Awards, WithNobodyOnATeamEveryEntryIsEmpty)
{
    AddClient(0, TEAM_SPECTATOR, "Ann");
    G_BuildEndgameStats();
    std::string all;
    for (int i = 0; i < 14; i++)
        all += ";; -1 ";
    EXPECT_EQ(host.Configstring(37), all);
}

} // namespace
