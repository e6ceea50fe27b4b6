// Team queries of the built-in AI: team-mate lists, sorts, flags at base, defend spots chosen
// over a grid of navigation areas, and the map's extra bot entities.
#include <string>

#include "ai_areas.h"
#include "ai_team.h"
#include "bot_level.h"

namespace
{

// Checks the team queries of the bot AI on small hand-built scenes: bots are placed on a team,
// entities are spawned with the class names the queries search for, and the chosen client, entity
// or spot is compared with one worked out by hand. Queries over flags, doors and sniper spots use
// lists of static entities, so the tests clear level.initStaticEnts after spawning to have the
// lists built again. Defend and sniper spots also depend on level.time, which the tests move
// forward themselves. The map's bot entity files are supplied through the fake host, whose fatal
// errors arrive as HostError exceptions.
class BotTeamTest : public BotLevelTest
{
  protected:
    // The session team is written directly as well as passed by name to AddBot, so the queries see
    // it whatever joining did. Any team other than TEAM_AXIS is added as allies.
    void TeamBot(int clientNum, team_t team)
    {
        AddBot(clientNum, team == TEAM_AXIS ? "axis" : "allies");
        gentity_t* ent = &g_entities[clientNum];
        ent->client->sess.sessionTeam = team;
        ent->health = 100;
    }
};

TEST_F(BotTeamTest, ATeamMateListStoresNoMoreThanItsSizeButACountWithoutOneCountsAll)
{
    StartLevel();
    for (int c = 1; c <= 6; c++)
        TeamBot(c, TEAM_ALLIES);
    TeamBot(7, TEAM_AXIS);
    // Bots 2 to 6 are the five mates of bot 1, two more than fit. Starting at -1 makes a slot that
    // was never written fail the range check below.
    int list[3] = {-1, -1, -1};
    // The result is capped at the list size as well, so a caller with a short list cannot learn
    // the full number from it.
    EXPECT_EQ(BotNumTeamMates(&botstates[1], list, 3), 3);
    for (int c : list)
        EXPECT_TRUE(c >= 2 && c <= 6) << c;
    EXPECT_EQ(BotNumTeamMates(&botstates[1], nullptr, 0), 5);

    botstates[3].target_goal.entitynum = 99;
    botstates[5].target_goal.entitynum = 99;
    EXPECT_EQ(BotNumTeamMatesWithTarget(&botstates[1], 99, nullptr, 0), 2);
    EXPECT_EQ(BotNumTeamMembers(TEAM_AXIS), 1);
}

// Clients 1, 2 and 3 have squared distances 9, 4 and 9. Only the returned distances are sorted, so
// sorted[0] belongs to client 2 although list[0] is still client 1; the two must not be paired by
// index.
TEST_F(BotTeamTest, SortingByDistanceReturnsTheSquaredDistancesInOrder)
{
    StartLevel();
    for (int c = 1; c <= 3; c++)
        TeamBot(c, TEAM_ALLIES);
    VectorSet(g_entities[1].r.currentOrigin, 3, 0, 0);
    VectorSet(g_entities[2].r.currentOrigin, 0, 2, 0);
    VectorSet(g_entities[3].r.currentOrigin, 0, 0, -3);
    int list[3] = {1, 2, 3};
    vec3_t target = {0, 0, 0};
    const float* sorted = BotSortPlayersByDistance(target, list, 3);
    EXPECT_FLOAT_EQ(sorted[0], 4);
    EXPECT_FLOAT_EQ(sorted[1], 9);
    EXPECT_FLOAT_EQ(sorted[2], 9);
    EXPECT_EQ(list[0], 1) << "the list itself keeps its order";
}

// The answer has three values: -1 when the map has no such flag, 1 when it is visible at base and
// 0 when it is hidden.
TEST_F(BotTeamTest, AFlagIsAtBaseWhileVisibleAndTakenWhileHidden)
{
    StartLevel();
    level.time += 500; // the static entity lists exist from half a second into the level
    gentity_t* unused = nullptr;
    level.initStaticEnts = kfalse;
    EXPECT_EQ(BotFlagAtBase(TEAM_AXIS, &unused), -1);

    gentity_t* flag = G_Spawn();
    char classname[] = "team_CTF_redflag";
    flag->classname = classname;
    // The query above has already built the lists without a flag. Unless they are built again, the
    // new entity would not be found.
    level.initStaticEnts = kfalse;
    gentity_t* found = nullptr;
    EXPECT_EQ(BotFlagAtBase(TEAM_AXIS, &found), 1);
    EXPECT_EQ(found, flag);
    flag->r.svFlags |= SVF_NOCLIENT;
    EXPECT_EQ(BotFlagAtBase(TEAM_AXIS, &found), 0);
    // A number that is not a playing team gives 0, not the -1 of a missing flag.
    EXPECT_EQ(BotFlagAtBase(4, &found), 0);
}

TEST_F(BotTeamTest, ADefendSpotKeepsAwayFromTheOtherDefenderAndIsThrottled)
{
    StartLevel();
    botSystem.gridNavigation = true;
    TeamBot(1, TEAM_ALLIES);
    TeamBot(2, TEAM_ALLIES);
    bot_state_t& bs = botstates[1];
    VectorSet(bs.origin, 544, 100, 0);
    bs.areanum = BotSystemDouble::GridArea(bs.origin);
    bs.tfl = 0x2;

    // the goal: a box around the centre of cell (8, 8); another bot defends it from the east
    gentity_t* target = G_Spawn();
    // The box is centred on (544, 544), and the defender at x = 744 is 200 units east of it, which
    // pushes the best spot to the west.
    VectorSet(target->r.absmin, 528, 528, -16);
    VectorSet(target->r.absmax, 560, 560, 16);
    botstates[2].target_goal.entitynum = target->s.number;
    VectorSet(botstates[2].target_goal.origin, 744, 544, 0);

    bot_goal_t goal = {};
    goal.entitynum = target->s.number;
    VectorSet(goal.origin, 544, 544, 0);
    goal.areanum = BotSystemDouble::GridArea(goal.origin);

    // one defender: range 400; the best cell lies across the goal from the defender, one row
    // off the line (0.5 x 389.3 + 6 x 587.5 beats 0.5 x 384 + 6 x 584 on the line)
    const int travel = BotFindSparseDefendArea(&bs, &goal, kfalse);
    EXPECT_FLOAT_EQ(goal.origin[0], 160);
    EXPECT_FLOAT_EQ(goal.origin[1], 480);
    EXPECT_EQ(goal.areanum, BotSystemDouble::GridArea(goal.origin));
    EXPECT_NE(goal.flags & 0x8, 0);
    // from cell (8, 1) to cell (2, 7): twelve cells
    EXPECT_EQ(travel, 1 + 10 * 12);

    // Only 100 ms after the last search an unforced call is refused with -1, while ktrue as the
    // last argument searches regardless.
    level.time += 100;
    EXPECT_EQ(BotFindSparseDefendArea(&bs, &goal, kfalse), -1);
    EXPECT_GT(BotFindSparseDefendArea(&bs, &goal, ktrue), 0);
}

TEST_F(BotTeamTest, ADefendSpotKeepsAwayFromNoMoreThan128DoorCentres)
{
    // the spot of the test above, (160, 480), with a rotating door centred on it after a number
    // of far doors: the first 128 door centres count, the ones after them do not
    const struct
    {
        int farDoors;
        bool nearDoorCounts;
    } cases[] = {{127, true}, {128, false}};
    // With 127 far doors the near one is the 128th centre and still counts, so the spot moves
    // away. With 128 it is the 129th and is ignored, so the spot stays on the door.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.farDoors);
        // Each case needs a new level without the doors of the previous one. Tearing down before
        // setting up keeps the calls paired with those the test framework makes around the test.
        TearDown();
        SetUp();
        StartLevel();
        level.time += 500; // the static entity lists exist from half a second into the level
        botSystem.gridNavigation = true;
        TeamBot(1, TEAM_ALLIES);
        TeamBot(2, TEAM_ALLIES);
        bot_state_t& bs = botstates[1];
        VectorSet(bs.origin, 544, 100, 0);
        bs.areanum = BotSystemDouble::GridArea(bs.origin);
        bs.tfl = 0x2;
        gentity_t* target = G_Spawn();
        VectorSet(target->r.absmin, 528, 528, -16);
        VectorSet(target->r.absmax, 560, 560, 16);
        botstates[2].target_goal.entitynum = target->s.number;
        VectorSet(botstates[2].target_goal.origin, 744, 544, 0);

        // Entities keep pointers to their class names, so the arrays are static to outlive the
        // loop body.
        static char door[] = "func_door", rotating[] = "func_door_rotating";
        for (int d = 0; d < c.farDoors; d++)
        {
            gentity_t* far = G_Spawn();
            far->classname = door;
            // A box of no size has its centre at the same point, far too distant to influence the
            // choice; these doors only use up places.
            VectorSet(far->r.absmin, -90000, -90000, 0);
            VectorSet(far->r.absmax, -90000, -90000, 0);
        }
        gentity_t* near = G_Spawn();
        near->classname = rotating;
        // The middle of 144 and 176 is 160 and that of 464 and 496 is 480, so the door's centre
        // falls exactly on the preferred spot.
        VectorSet(near->r.absmin, 144, 464, -16);
        VectorSet(near->r.absmax, 176, 496, 16);
        level.initStaticEnts = kfalse;

        bot_goal_t goal = {};
        goal.entitynum = target->s.number;
        VectorSet(goal.origin, 544, 544, 0);
        goal.areanum = BotSystemDouble::GridArea(goal.origin);
        EXPECT_GT(BotFindSparseDefendArea(&bs, &goal, ktrue), 0);
        const bool onTheDoor = goal.origin[0] == 160 && goal.origin[1] == 480;
        EXPECT_EQ(onTheDoor, !c.nearDoorCounts) << goal.origin[0] << " " << goal.origin[1];
    }
}

TEST_F(BotTeamTest, ABotEntityFileBelow8192BytesSpawnsItsEntities)
{
    host.SetCvar("mapname", "testmap");
    std::string text = "{\n\"classname\" \"info_notnull\"\n\"targetname\" \"botspot\"\n}\n";
    // Blanks pad the file to exactly 8191 bytes, the largest size accepted, without adding
    // anything to parse. The single space appended later makes it 8192, which is fatal.
    text += std::string(8191 - text.size(), ' ');
    host.files["maps/testmap.botents"] = text;
    StartLevel();
    BotSpawnSpecialEntities();
    EXPECT_NE(G_Find(nullptr, offsetof(gentity_t, targetname), "botspot"), nullptr);
    EXPECT_TRUE(host.Printed("Enable spawning!\n"));

    host.files["maps/testmap.botents"] = text + " ";
    // The fake host throws on a fatal error, so reaching the line after the call means that the
    // file was accepted.
    try
    {
        BotSpawnSpecialEntities();
        ADD_FAILURE() << "no fatal error";
    }
    catch (const HostError& e)
    {
        EXPECT_STREQ(e.what(), "BotSpawnSpecialEntities: (maps/testmap.botents) file is too big");
    }
}

// Giving out a spot stamps its missionLevel with the current time, and a stamp less than 60000 ms
// old rules the spot out. A bot that already targets the spot is exempt, so it does not lose its
// own place.
TEST_F(BotTeamTest, ASniperSpotGivenOutWithinAMinuteIsPassedOverUnlessItIsTheTarget)
{
    StartLevel();
    level.time += 500; // the static entity lists exist from half a second into the level
    botSystem.gridNavigation = true;
    TeamBot(1, TEAM_ALLIES);
    bot_state_t& bs = botstates[1];
    VectorSet(bs.origin, 32, 32, 0);
    bs.areanum = BotSystemDouble::GridArea(bs.origin);
    char classname[] = "bot_sniper_spot";
    gentity_t* near = G_Spawn();
    near->classname = classname;
    // This spot is 64 units from the bot and the other about 803, so the near one wins whenever
    // both are free.
    VectorSet(near->r.currentOrigin, 96, 32, 0);
    gentity_t* far = G_Spawn();
    far->classname = classname;
    VectorSet(far->r.currentOrigin, 600, 600, 0);
    near->aiInactive = far->aiInactive = 0; // active for both teams
    level.initStaticEnts = kfalse;

    EXPECT_EQ(BotBestSniperSpot(&bs), near->s.number);
    EXPECT_EQ(near->missionLevel, level.time);
    level.time += 59000;
    EXPECT_EQ(BotBestSniperSpot(&bs), far->s.number) << "the near one was given out 59 s ago";
    bs.target_goal.entitynum = near->s.number;
    EXPECT_EQ(BotBestSniperSpot(&bs), near->s.number) << "the bot's own target";
    // Without a target the exemption no longer applies, so the age of the stamp decides. A full
    // 60000 ms after the previous call, even a stamp renewed by that call has run out.
    bs.target_goal.entitynum = -1;
    level.time += 60000;
    EXPECT_EQ(BotBestSniperSpot(&bs), near->s.number);
}

TEST_F(BotTeamTest, AnOrderToItselfGoesToTheBotsOwnConsoleAfterItsName)
{
    StartLevel();
    TeamBot(1, TEAM_ALLIES);
    // The name carries a colour code to show that it is stripped before being put in front of the
    // message.
    host.configstrings[CS_PLAYERS + 1] = "n\\^1Sarge\\t\\2";
    botSystem.chatMessage = "defend the base";
    BotSayTeamOrder(&botstates[1], 1);
    ASSERT_EQ(botSystem.consoleMessages.size(), 1u);
    EXPECT_EQ(botSystem.consoleMessages[0], "(Sarge): defend the base");
    BotSayTeamOrder(&botstates[1], 2);
    EXPECT_EQ(botSystem.consoleMessages.size(), 1u) << "orders to others are never sent";
}

struct BotEntityFileRow
{
    const char* text;
    const char* fatal;
};

// Braces are compared as whole tokens: "{x" does not open an entity, and "}x" does not close one
// but is read as a key with the value "y", so the file then ends inside the entity. In the third
// row the closing brace turns up where the value of classname was due.
TEST_F(BotTeamTest, MalformedBotEntityFilesAreFatal)
{
    host.SetCvar("mapname", "testmap");
    StartLevel();
    const BotEntityFileRow rows[] = {
        {"\"classname\" \"x\"\n",
         "BotSpawnSpecialEntities: (maps/testmap.botents) found classname when expecting {"},
        {"{\n\"classname\" \"x\"\n",
         "BotSpawnSpecialEntities: (maps/testmap.botents) EOF without closing brace"},
        {"{\n\"classname\"\n}\n",
         "BotSpawnSpecialEntities: (maps/testmap.botents) closing brace without data"},
        {"{x\n}\n", "BotSpawnSpecialEntities: (maps/testmap.botents) found {x when expecting {"},
        {"{\n}x \"y\"\n",
         "BotSpawnSpecialEntities: (maps/testmap.botents) EOF without closing brace"},
    };
    for (const BotEntityFileRow& row : rows)
    {
        SCOPED_TRACE(row.text);
        host.files["maps/testmap.botents"] = row.text;
        try
        {
            BotSpawnSpecialEntities();
            ADD_FAILURE() << "no fatal error";
        }
        catch (const HostError& e)
        {
            EXPECT_STREQ(e.what(), row.fatal);
        }
    }
}

} // namespace
