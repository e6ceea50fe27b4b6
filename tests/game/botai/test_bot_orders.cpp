// Class choice for a team of built-in bots on a map with something to blow up, and team orders
// given in chat through a stand-in of the host's chat matcher.
#include <cstring>
#include <string>
#include <vector>

#include "combat_arena.h"

namespace
{

// Checks which class a team's bots ask for and how a bot reacts to orders given in chat. This
// fixture sets up an objective, fills a team and assigns classes, then asks the class code what
// bot 1 should be; the driver tests reuse it to run a whole bot think. The chat tests instead
// register an expected match for a line of text, pass that text to the bot and read its goals,
// patrol points and replies. Some timers and the waypoint pool are shared between bots, so several
// tests set the clock or count the pool themselves.
class BotClassChoiceTest : public CombatArenaTest
{
  protected:
    // The objective's classname points here, so the text lives in the fixture and outlasts the
    // call to DynamiteTarget().
    char toiClass[32] = "trigger_objective_info";

    // an objective whose target the axis must blow up
    void DynamiteTarget()
    {
        // The objective and its wall refer to each other through target_ent and parent. Both are
        // complete before the static entity cache is built at the end.
        gentity_t* toi = G_Spawn();
        toi->classname = toiClass;
        toi->r.linked = ktrue;
        gentity_t* wall = G_Spawn();
        wall->s.eType = ET_EXPLOSIVE;
        wall->spawnflags = 0x40;
        wall->parent = toi;
        wall->aiInactive = 0; // active for both teams
        toi->target_ent = wall;
        BotBuildStaticEntityCache();
    }

    void Team(int size)
    {
        // Clients start at 1, which is the bot under test, and stand 100 units apart.
        for (int c = 1; c <= size; c++)
            Fighter(c, TEAM_AXIS, 100.0f * c, 0);
    }

    // Writes only the session's class. The bot's own mpClass is separate, and a test that depends
    // on it sets it directly.
    void Plays(int clientNum, int cls) { g_entities[clientNum].client->sess.playerType = cls; }
};

// The classes build up from step to step. After client 7 the team has one engineer, two soldiers
// and one each of medic, field ops and covert ops, so an engineer is the only thing left to
// suggest.
TEST_F(BotClassChoiceTest, AnEightPlayerTeamWithATargetWantsThreeEngineersAndOneOfEachOther)
{
    StartLevel();
    DynamiteTarget();
    Team(8);
    // past the opening, so only the counts decide
    level.time = level.startTime + 30000;
    bot_state_t* bs = &botstates[1];
    // the other seven fill the classes one after another
    struct Step
    {
        int client;
        int cls;
        int suggested; // for bot 1 once `client` plays `cls`
    } steps[] = {
        {2, BOT_CLASS_ENGINEER, BOT_CLASS_SOLDIER},   // 1 of 3 engineers, no soldier yet
        {3, BOT_CLASS_SOLDIER, BOT_CLASS_MEDIC},      // the emptiest class first
        {4, BOT_CLASS_SOLDIER, BOT_CLASS_MEDIC},      // soldiers full
        {5, BOT_CLASS_MEDIC, BOT_CLASS_FIELDOPS},     // one medic is enough
        {6, BOT_CLASS_FIELDOPS, BOT_CLASS_COVERTOPS}, // one field ops is enough
        {7, BOT_CLASS_COVERTOPS, BOT_CLASS_ENGINEER}, // only engineers are missing
        {8, BOT_CLASS_ENGINEER, BOT_CLASS_ENGINEER},  // 2 of 3
    };
    // A value beyond the class numbers used here keeps clients 2 to 8 out of the counts until
    // their step gives them a class.
    for (int c = 2; c <= 8; c++)
        Plays(c, BOT_CLASS_COVERTOPS + 10); // no class yet
    for (const Step& s : steps)
    {
        Plays(s.client, s.cls);
        level.time += 50;
        EXPECT_EQ(BotSuggestClass(bs, TEAM_AXIS), s.suggested) << "after client " << s.client;
    }
}

// One case of two medics and one casualty, differing only in where the second medic stands and how
// far it says it has to go.
struct ReviveRow
{
    const char* what;
    float otherMedicX; // the other medic heading for the casualty, on the row y = 32
    int otherMedicTravel;
    kboolean revives;
};

// Cells are 64 units wide, so x = 32 is cell 0, the casualty at 288 is cell 4, and the colleague
// is in cell 8 or cell 6. Four cells cost 4 * 10 + 1 = 41 and two cost 21. At 41 against 41 the
// medic still goes; only 21 against 41 makes it leave the casualty alone.
TEST_F(BotClassChoiceTest, AMedicLeavesACasualtyOnlyToAColleagueStrictlyNearerByTravelTime)
{
    // grid cells of 64 units, 10 per cell: the casualty lies 4 cells (41) from the medic
    const ReviveRow rows[] = {
        {"the colleague is as far", 544, 41, ktrue},
        {"the colleague is nearer", 416, 21, kfalse},
    };
    for (const ReviveRow& row : rows)
    {
        SCOPED_TRACE(row.what);
        // Each row starts from a fresh level, so the dead client and the colleague's goal do not
        // carry over.
        FreshLevel();
        botSystem.gridNavigation = true;
        bot_state_t* medic = Fighter(1, TEAM_AXIS, 32, 32);
        bot_state_t* colleague = Fighter(2, TEAM_AXIS, row.otherMedicX, 32);
        Fighter(3, TEAM_AXIS, 288, 32);
        for (int c = 1; c <= 2; c++)
        {
            Plays(c, BOT_CLASS_MEDIC);
            Give(c, WP_MEDIC_SYRINGE);
            Sync(&botstates[c]);
            // The area is worked out from the bot state's origin, after Sync has run for that bot.
            botstates[c].areanum = BotSystemDouble::GridArea(botstates[c].origin);
        }
        botstates[3].areanum = BotSystemDouble::GridArea(botstates[3].origin);
        // The casualty needs both zero health and the dead movement type.
        g_entities[3].health = 0;
        g_entities[3].client->ps.pm_type = PM_DEAD;
        colleague->target_goal.entitynum = 3;
        // the colleague's own count of its travel time to its goal, as its last think left it
        colleague->inventory[204] = row.otherMedicTravel;

        bot_goal_t goal = {};
        // The goal starts zeroed, so entity 0 afterwards shows that a declined revive filled
        // nothing in.
        EXPECT_EQ(BotClass_MedicCheckRevives(medic, 1000, &goal, kfalse), row.revives);
        EXPECT_EQ(goal.entitynum, row.revives ? 3 : 0);
    }
}

// Seven soldiers and no engineer would call for engineers if a target existed. Without one the
// suggestion goes to medic instead.
TEST_F(BotClassChoiceTest, WithoutATargetNoEngineerIsWanted)
{
    StartLevel();
    Team(8);
    level.time = level.startTime + 30000;
    for (int c = 2; c <= 8; c++)
        Plays(c, BOT_CLASS_SOLDIER);
    // soldiers are over-filled; medics come first of the rest
    EXPECT_EQ(BotSuggestClass(&botstates[1], TEAM_AXIS), BOT_CLASS_MEDIC);
}

// The clock is left where StartLevel put it, unlike in the count tests, which first move 30
// seconds on.
TEST_F(BotClassChoiceTest, EarlyInTheLevelATeamWithoutEngineersGetsOne)
{
    StartLevel();
    DynamiteTarget();
    Team(4);
    for (int c = 2; c <= 4; c++)
        Plays(c, BOT_CLASS_MEDIC);
    EXPECT_EQ(BotSuggestClass(&botstates[1], TEAM_AXIS), BOT_CLASS_ENGINEER);
}

// The second question comes 5000 ms after the first and is turned down. The third comes 10001 ms
// after the first but only 5001 ms after the second, so it also proves that a refused question
// does not restart the wait.
TEST_F(BotClassChoiceTest, TheNeedForAnEngineerIsAskedOnceInTenSeconds)
{
    StartLevel();
    DynamiteTarget();
    Team(2);
    Plays(2, BOT_CLASS_MEDIC);
    // well clear of the checks other levels made
    level.time = level.startTime + 200000;
    EXPECT_TRUE(BotCheckNeedEngineer(&botstates[1], TEAM_AXIS));
    level.time += 5000;
    EXPECT_FALSE(BotCheckNeedEngineer(&botstates[1], TEAM_AXIS));
    level.time += 5001;
    EXPECT_TRUE(BotCheckNeedEngineer(&botstates[1], TEAM_AXIS));
}

// Fixture for chat orders. The matches table stands in for the host's matcher and is keyed by a
// context number and the text, so every phrase the bot has to take apart, including names, times
// and key areas, must be registered before Say() is called.
class BotChatOrderTest : public CombatArenaTest
{
  protected:
    bot_state_t* bot = nullptr;

    // bot 1 and its team mate 2, who gives the orders; an enemy 3
    void Squad()
    {
        StartLevel();
        // the map set-up links the waypoint pool
        BotSetupDeathmatchAI();
        bot = Fighter(1, TEAM_ALLIES, 0, 0);
        Fighter(2, TEAM_ALLIES, 100, 0);
        Fighter(3, TEAM_AXIS, 900, 0);
        bot_goal_t flag = {};
        VectorSet(flag.origin, 500, 500, 0);
        flag.areanum = 7;
        flag.number = 4;
        levelItems["Flag"] = flag;
        // the order is for everybody
        matches[{32, "everyone"}] = {101, 0, {}};
    }

    // Slots 0 and 2 are always overwritten with the speaker and the addressee. A test that wants
    // another speaker changes vars[0] on the returned match.
    ArenaMatch Order(int type, std::map<int, std::string> vars, int subtype = 0x2)
    {
        vars[0] = "Bot2";
        vars[2] = "everyone";
        return {type, subtype, vars};
    }

    // Registers the match under the context used for whole messages, then hands over a copy,
    // because BotMatchMessage takes a writable buffer. The result is 1 for matched text and 0
    // otherwise; it does not tell whether the order was obeyed.
    int Say(const std::string& text, const ArenaMatch& m)
    {
        matches[{0x106, text}] = m;
        std::string line = text;
        return BotMatchMessage(bot, &line[0]);
    }
};

TEST_F(BotChatOrderTest, ADefendOrderLastsFourMinutesOrItsOwnTime)
{
    Squad();
    const float now = trap_AAS_Time();
    ASSERT_EQ(Say("defend the flag", Order(5, {{5, "Flag"}})), 1);
    EXPECT_EQ(bot->ltgtype, LTG_DEFENDKEYAREA);
    EXPECT_EQ(bot->teamgoal.areanum, 7);
    EXPECT_FLOAT_EQ(bot->teamgoal_time, now + 240);

    // The time phrase is matched on its own under context 8, and its slot 6 holds the number: 5
    // minutes * 60 = 300 seconds, in place of the default 240.
    matches[{8, "5 minutes"}] = {105, 0, {{6, "5"}}};
    Say("defend the flag for 5 minutes", Order(5, {{5, "Flag"}, {6, "5 minutes"}}, 0x2 | 0x10));
    EXPECT_FLOAT_EQ(bot->teamgoal_time, now + 300);
}

// No level item is called Bridge, so the lookup fails and the bot keeps having no long-term goal.
TEST_F(BotChatOrderTest, AnOrderForAnUnknownKeyAreaChangesNothing)
{
    Squad();
    Say("defend the bridge", Order(5, {{5, "Bridge"}}));
    EXPECT_EQ(bot->ltgtype, LTG_NONE);
}

TEST_F(BotChatOrderTest, AKillOrderNamesAnEnemyAndNeverATeamMate)
{
    Squad();
    Say("kill Bot2", Order(25, {{4, "Bot2"}}));
    EXPECT_EQ(bot->ltgtype, LTG_NONE) << "a team mate is no enemy";
    // The lower-case spelling still finds client 3, so player names in a kill order are compared
    // without regard to case.
    Say("kill bot3", Order(25, {{4, "bot3"}}));
    EXPECT_EQ(bot->ltgtype, LTG_KILL);
    EXPECT_EQ(bot->teamgoal.entitynum, 3);
}

TEST_F(BotChatOrderTest, AnOrderFromAnEnemyIsIgnored)
{
    Squad();
    ArenaMatch order = Order(25, {{4, "Bot3"}});
    // Order() put Bot2 in as speaker, so it is replaced afterwards.
    order.vars[0] = "Bot3";
    Say("kill yourself", order);
    EXPECT_EQ(bot->ltgtype, LTG_NONE);
}

TEST_F(BotChatOrderTest, APatrolWithASingleKeyAreaIsRefused)
{
    Squad();
    // Subtype 0 marks this as the last part of the list, which leaves a single point.
    matches[{64, "the flag"}] = {0, 0, {{5, "Flag"}}};
    Say("patrol the flag", Order(22, {{5, "the flag"}}));
    EXPECT_EQ(bot->ltgtype, LTG_NONE);
    EXPECT_EQ(teamSayings, std::vector<std::string>{"I need more key points to patrol\n"});
    EXPECT_EQ(bot->patrolpoints, nullptr);
}

// The key area list is taken apart piece by piece: slot 5 names Flag, the 0x100 bit says more
// follows, and slot 6 holds the remaining text, which is matched again and yields Gate. The points
// keep that order, and the round starts at the first one.
TEST_F(BotChatOrderTest, APatrolOverTwoKeyAreasBecomesTheBotsRound)
{
    Squad();
    bot_goal_t gate = {};
    gate.areanum = 9;
    levelItems["Gate"] = gate;
    // the first part says more follow
    matches[{64, "the flag and the gate"}] = {0, 0x100, {{5, "Flag"}, {6, "the gate"}}};
    matches[{64, "the gate"}] = {0, 0, {{5, "Gate"}}};
    const float now = trap_AAS_Time();
    Say("patrol", Order(22, {{5, "the flag and the gate"}}));
    EXPECT_EQ(bot->ltgtype, LTG_PATROL);
    // A patrol lasts ten minutes, 600 seconds.
    EXPECT_FLOAT_EQ(bot->teamgoal_time, now + 600);
    ASSERT_NE(bot->patrolpoints, nullptr);
    EXPECT_STREQ(bot->patrolpoints->name, "Flag");
    ASSERT_NE(bot->patrolpoints->next, nullptr);
    EXPECT_STREQ(bot->patrolpoints->next->name, "Gate");
    EXPECT_EQ(bot->curpatrolpoint, bot->patrolpoints);
}

// how many waypoints the shared pool still holds
int FreeWaypoints()
{
    // The pool has no counter to read, so this takes waypoints until none is left, counts them and
    // gives them all back. Callers find the pool as full as before.
    std::vector<bot_waypoint_t*> taken;
    vec3_t origin = {0, 0, 0};
    for (bot_waypoint_t* wp; (wp = BotCreateWayPoint("count", origin, 1)) != nullptr;)
        taken.push_back(wp);
    for (bot_waypoint_t* wp : taken)
    {
        // BotFreeWaypoints follows the next links, so each point is cut loose to be freed once and
        // by itself.
        wp->next = nullptr;
        BotFreeWaypoints(wp);
    }
    return (int)taken.size();
}

// A new patrol order drops the old round even when the order itself is refused. The pool count
// proves that the two points went back and were not merely unlinked from the bot.
TEST_F(BotChatOrderTest, ARefusedPatrolReturnsTheOldRoundsPointsToThePool)
{
    Squad();
    bot_goal_t gate = {};
    gate.areanum = 9;
    levelItems["Gate"] = gate;
    matches[{64, "the flag and the gate"}] = {0, 0x100, {{5, "Flag"}, {6, "the gate"}}};
    matches[{64, "the gate"}] = {0, 0, {{5, "Gate"}}};
    matches[{64, "the flag"}] = {0, 0, {{5, "Flag"}}};
    const ArenaMatch round = Order(22, {{5, "the flag and the gate"}});
    const ArenaMatch single = Order(22, {{5, "the flag"}});
    ASSERT_EQ(FreeWaypoints(), MAX_BOT_WAYPOINTS);

    Say("patrol", round);
    ASSERT_NE(bot->patrolpoints, nullptr);
    EXPECT_EQ(FreeWaypoints(), MAX_BOT_WAYPOINTS - 2);
    Say("patrol the flag", single);
    EXPECT_EQ(bot->patrolpoints, nullptr);
    EXPECT_EQ(bot->curpatrolpoint, nullptr);
    EXPECT_EQ(FreeWaypoints(), MAX_BOT_WAYPOINTS);

    // rounds given and refused again and again never use the pool up
    host.printed.clear();
    // Each accepted round takes two points, so losing them on every pass would cost 140 waypoints
    // by the end.
    for (int i = 0; i < 70; i++)
    {
        Say("patrol", round);
        Say("patrol the flag", single);
    }
    // Cleared so that the patrol goal checked below can only come from the order that follows.
    bot->ltgtype = LTG_NONE;
    Say("patrol", round);
    EXPECT_EQ(bot->ltgtype, LTG_PATROL);
    EXPECT_FALSE(host.Printed("Out of waypoints"));
}

TEST_F(BotChatOrderTest, ACheckPointIsPutFirstReplacesOneOfItsNameAndNeedsAnArea)
{
    Squad();
    // The area of a check point is looked up from its coordinates, so the grid has to be on.
    botSystem.gridNavigation = true;
    // Slot 5 carries the coordinates as text and slot 6 the name of the check point.
    const ArenaMatch bridge = Order(21, {{5, "300 200 0"}, {6, "bridge"}});
    Say("bridge is at 300 200 0", bridge);
    ASSERT_NE(bot->checkpoints, nullptr);
    EXPECT_STREQ(bot->checkpoints->name, "bridge");
    EXPECT_FLOAT_EQ(bot->checkpoints->goal.origin[2], 0.5f) << "raised half a unit";
    // The area is that of the raised position, not of the coordinates as spoken.
    const float raised[3] = {300, 200, 0.5f};
    EXPECT_EQ(bot->checkpoints->goal.areanum, BotSystemDouble::GridArea(raised));

    Say("gate is at 100 100 0", Order(21, {{5, "100 100 0"}, {6, "gate"}}));
    // The second bridge goes to the head of the list and the first is removed, leaving bridge then
    // gate. Two waypoints in use confirm that the replaced one was freed.
    Say("bridge is at 500 200 0", Order(21, {{5, "500 200 0"}, {6, "bridge"}}));
    ASSERT_NE(bot->checkpoints, nullptr);
    EXPECT_STREQ(bot->checkpoints->name, "bridge");
    EXPECT_FLOAT_EQ(bot->checkpoints->goal.origin[0], 500);
    ASSERT_NE(bot->checkpoints->next, nullptr);
    EXPECT_STREQ(bot->checkpoints->next->name, "gate");
    EXPECT_EQ(bot->checkpoints->next->next, nullptr) << "the old bridge is gone";
    EXPECT_EQ(FreeWaypoints(), MAX_BOT_WAYPOINTS - 2);

    // a point walled off from every area is refused
    botSystem.wall = true;
    botSystem.wallX = -1500;
    // The point lies beyond the wall at x = -1500. The refusal must leave the existing list and
    // its head untouched.
    Say("void is at -3000 -3000 0", Order(21, {{5, "-3000 -3000 0"}, {6, "void"}}));
    EXPECT_EQ(BotFindWayPoint(bot->checkpoints, "void"), nullptr);
    EXPECT_STREQ(bot->checkpoints->name, "bridge");
    botSystem.wall = false;
}

// A lead order without a name means the speaker, client 2; the 0x800 bit says that slot 4 names
// someone. The three outcomes differ in lead_teamgoal.entitynum: the client led, -1 when that
// player has no reachable area, or the preset 77 when no such team mate is found.
TEST_F(BotChatOrderTest, ALeadOrderFollowsTheSpeakerOrANamedTeamMateInAReachableArea)
{
    struct Row
    {
        const char* what;
        int subtype;
        const char* named;
        float x, y; // where the one to lead stands
        int led;    // -1: nobody, the bot asks where he is; 77: untouched, it asks who he is
    } rows[] = {
        {"the speaker", 0x2, "", 100, 0, 2},
        {"a named team mate", 0x2 | 0x800, "Bot4", 300, 300, 4},
        {"the speaker walled off from every area", 0x2, "", -3000, -3000, -1},
        {"a named enemy", 0x2 | 0x800, "Bot3", 300, 300, 77},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        // The host is reset and the arena installed again for each row, so replies, matches and
        // goals of the row before cannot decide this one. Squad() has to come after it.
        host.Reset();
        dllEntry(FakeSyscall);
        InstallArena();
        host.SetCvar("bot_enable", "1");
        Squad();
        botSystem.gridNavigation = true;
        // Only the row with negative coordinates needs the wall.
        botSystem.wall = row.x < 0;
        botSystem.wallX = -1500;
        Fighter(4, TEAM_ALLIES, 300, 300);
        // The client number is the digit after "Bot", so "Bot4" gives 4. This works for one-digit
        // clients only.
        const int leadClient = row.named[0] ? row.named[3] - '0' : 2;
        // Places the one to lead at the row's position. Client 3 has to stay on the enemy team for
        // the last row to mean anything.
        Fighter(leadClient, leadClient == 3 ? TEAM_AXIS : TEAM_ALLIES, row.x, row.y);
        const float now = trap_AAS_Time();
        bot->lead_time = 0;
        // A marker no client here uses, so an untouched goal can be told from one that was set to
        // -1.
        bot->lead_teamgoal.entitynum = 77;

        Say("lead the way", Order(23, {{4, row.named}}, row.subtype));
        EXPECT_EQ(bot->lead_teamgoal.entitynum, row.led);
        if (row.led < 0 || row.led == 77)
        {
            EXPECT_EQ(bot->lead_time, 0);
            continue;
        }
        const float at[3] = {row.x, row.y, 0};
        EXPECT_EQ(bot->lead_teamgoal.areanum, BotSystemDouble::GridArea(at));
        EXPECT_FLOAT_EQ(bot->lead_teamgoal.origin[0], row.x);
        // The goal is a box reaching 8 units to each side of the player's origin.
        EXPECT_FLOAT_EQ(bot->lead_teamgoal.mins[0], -8);
        EXPECT_FLOAT_EQ(bot->lead_teamgoal.maxs[2], 8);
        EXPECT_FLOAT_EQ(bot->lead_time, now + 600);
    }
    botSystem.wall = false;
}

TEST_F(BotChatOrderTest, LevelItemGoalsFromIndexZeroOnAreAllWalked)
{
    Squad();
    // the host numbers goals from 0: a goal at index 0 is a goal
    indexedItems["Quad Damage"] = {0, 3};
    avoidRemovals.clear();
    BotDontAvoid(bot, "Quad Damage");
    EXPECT_EQ(avoidRemovals, (std::vector<int>{100, 103}));
    indexedItems["Armor"] = {0};
    bot_goal_t goal = {};
    // The indexed item lies at the world's origin, so the distance to it is the length of the
    // bot's own position.
    EXPECT_FLOAT_EQ(BotNearestVisibleItem(bot, (char*)"Armor", &goal), VectorLength(bot->origin));
    EXPECT_EQ(goal.number, 100);
}

// The bot stands at x = 0 and the armor at x = 300, so the distance is 300. The value 999999 means
// that nothing was found, whether the item does not exist or the wall at x = 150 hides it.
TEST_F(BotChatOrderTest, WhereAreYouLooksForTheNearestItemInViewOfTheEye)
{
    Squad();
    bot_goal_t armor = {};
    VectorSet(armor.origin, 300, 0, 0);
    levelItems["Armor"] = armor;
    bot_goal_t goal = {};
    EXPECT_FLOAT_EQ(BotNearestVisibleItem(bot, (char*)"Armor", &goal), 300);
    EXPECT_FLOAT_EQ(goal.origin[0], 300);
    EXPECT_FLOAT_EQ(BotNearestVisibleItem(bot, (char*)"Red Flag", &goal), 999999) << "no such item";
    EXPECT_EQ(Say("where are you", Order(26, {})), 1);

    // a wall between the eye and the item hides it
    botSystem.wall = true;
    botSystem.wallX = 150;
    goal = {};
    EXPECT_FLOAT_EQ(BotNearestVisibleItem(bot, (char*)"Armor", &goal), 999999);
    EXPECT_FLOAT_EQ(goal.origin[0], 0) << "the goal is left alone";
    EXPECT_EQ(Say("where are you now", Order(26, {})), 1);
    botSystem.wall = false;
}

// Whether text matches depends only on its being registered. Type 99 is registered, so it counts
// as matched although no order belongs to it, while "hello" is not and gives 0.
TEST_F(BotChatOrderTest, FormationOrdersAreAnsweredAndOnlyUnmatchedTextIsRefused)
{
    Squad();
    Say("form a wedge", Order(15, {}));
    EXPECT_EQ(teamSayings, std::vector<std::string>{
                               "the part of my brain to create formations has been damaged"});
    EXPECT_EQ(Say("sing", Order(99, {})), 1) << "an unknown type still matched";
    std::string unmatched = "hello";
    EXPECT_EQ(BotMatchMessage(bot, &unmatched[0]), 0);
}

TEST_F(BotChatOrderTest, ATeamLeaderAnswersWhoLeads)
{
    Squad();
    // The speaker becomes the leader, so Bot1 is put in as speaker to make the bot its own leader.
    ArenaMatch lead = Order(8, {}, 0x80);
    lead.vars[0] = "Bot1";
    Say("I will lead", lead);
    EXPECT_STREQ(bot->teamleader, "Bot1");
    Say("who leads", Order(10, {}));
    EXPECT_EQ(teamSayings, std::vector<std::string>{"I'm the team leader\n"});
    ArenaMatch stop = Order(9, {}, 0x80);
    stop.vars[0] = "Bot1";
    Say("I quit leading", stop);
    EXPECT_STREQ(bot->teamleader, "");
}

// the leader's name is compared exactly: a name that differs in case is someone else
TEST_F(BotChatOrderTest, TheLeaderNameMatchesOnlyWithTheSameCase)
{
    Squad();
    ArenaMatch lead = Order(8, {}, 0x80);
    lead.vars[0] = "bot1";
    Say("I will lead", lead);
    EXPECT_STREQ(bot->teamleader, "bot1");
    Say("who leads", Order(10, {}));
    // The name was stored as spoken, but the bot does not recognise itself in it and stays silent.
    EXPECT_TRUE(teamSayings.empty()) << "Bot1 is not bot1";
    ArenaMatch stop = Order(9, {}, 0x80);
    stop.vars[0] = "Bot1";
    Say("I quit leading", stop);
    EXPECT_STREQ(bot->teamleader, "bot1") << "Bot1 stopping does not end bot1's leadership";
}

// A dismissal clears the bot's goal only if it is addressed, so ltgtype shows the outcome. Type
// 103 is a single name in slot 4; type 102 is a list with a name in slot 4 and the remaining text
// in slot 6, which is matched in turn. A missing name addresses the bot when it stands alone but
// is passed over in a list.
TEST_F(BotChatOrderTest, TheAddresseeNamesTheBotOrItsSubTeam)
{
    struct Row
    {
        const char* what;
        const char* to;
        bool addressed;
    } rows[] = {
        {"its name in other letters", "bot1", true},
        {"its sub-team", "red", true},
        {"another name", "smith", false},
        {"an empty name occurs in every name", "nameless", true},
        {"a list with an empty name goes on to the rest", "list of none", false},
        {"a list naming it", "list of bot1", true},
    };
    Squad();
    std::strcpy(bot->subteam, "Red");
    matches[{32, "bot1"}] = {103, 0, {{4, "BOT1"}}};
    matches[{32, "red"}] = {103, 0, {{4, "red"}}};
    matches[{32, "smith"}] = {103, 0, {{4, "Smith"}}};
    matches[{32, "nameless"}] = {103, 0, {}};
    matches[{32, "list of none"}] = {102, 0, {{6, "smith"}}};
    matches[{32, "list of bot1"}] = {102, 0, {{4, "Bot1"}, {6, "smith"}}};
    for (const Row& row : rows)
    {
        // Set again for every row, since a row that addresses the bot clears it.
        bot->ltgtype = LTG_KILL;
        ArenaMatch dismiss = Order(19, {});
        dismiss.vars[2] = row.to;
        Say("dismissed", dismiss);
        EXPECT_EQ(bot->ltgtype, row.addressed ? LTG_NONE : LTG_KILL) << row.what;
    }
}

// The match is zeroed apart from the speaker, so it names no addressee. All twenty calls must
// agree, so an answer that was true only some of the time would fail.
TEST_F(BotChatOrderTest, AnOrderWithoutAddresseeReachesEveryBotWhenItIsAlone)
{
    StartLevel();
    bot = Fighter(1, TEAM_ALLIES, 0, 0);
    Fighter(3, TEAM_AXIS, 900, 0);
    bot_match_t match = {};
    char speaker[] = "Bot1";
    match.variables[0].ptr = speaker;
    for (int i = 0; i < 20; i++)
        EXPECT_TRUE(BotAddressedToBot(bot, &match));
}

} // namespace

namespace
{

// Adds nothing to the class choice fixture; it groups the tests that run BotDeathmatchAI instead
// of asking the class functions directly.
class BotDriverTest : public BotClassChoiceTest
{
};

// The team of two has a target but no engineer, so the soldier has to change. Both cases latch the
// engineer class for the next spawn; a living bot also kills itself to get there, while a dead one
// just stays dead.
TEST_F(BotDriverTest, ALivingBotBecomesAnEngineerByDyingAndADeadOneOnlyChangesItsClass)
{
    for (bool alive : {true, false})
    {
        FreshLevel();
        DynamiteTarget();
        Team(2);
        Plays(1, BOT_CLASS_SOLDIER);
        Plays(2, BOT_CLASS_MEDIC);
        level.time = level.startTime + 300000;
        bot_state_t* bs = &botstates[1];
        gentity_t* ent = &g_entities[1];
        if (!alive)
        {
            ent->health = 0;
            ent->client->ps.pm_type = PM_DEAD;
        }
        // Comes after the death is set up, so that the bot state reflects it before the think.
        Sync(bs);
        bs->setupcount = 0;
        BotDeathmatchAI(bs, 0.05f);
        // the suicide sends a living bot to limbo, where the observer node starts its record
        // afresh; the latched class is what it comes back with
        if (alive)
            EXPECT_STREQ(bs->ainodeText, "AINode_MP_Observer");
        else
            EXPECT_EQ(bs->mpClass, BOT_CLASS_ENGINEER);
        EXPECT_EQ(ent->client->sess.latchPlayerType, BOT_CLASS_ENGINEER) << alive;
        if (alive)
            EXPECT_LE(ent->health, 0) << "it killed itself to respawn";
        else
            EXPECT_EQ(ent->client->ps.pm_type, PM_DEAD);
    }
}

// The counterpart of the test above: client 2 already is an engineer, so bot 1 neither changes its
// class nor kills itself.
TEST_F(BotDriverTest, ABotWithATeamEngineerKeepsItsClass)
{
    StartLevel();
    DynamiteTarget();
    Team(2);
    Plays(1, BOT_CLASS_SOLDIER);
    Plays(2, BOT_CLASS_ENGINEER);
    level.time = level.startTime + 300000;
    bot_state_t* bs = &botstates[1];
    Sync(bs);
    bs->setupcount = 0;
    // Set by hand so that the check after the think compares with a known class.
    bs->mpClass = BOT_CLASS_SOLDIER;
    BotDeathmatchAI(bs, 0.05f);
    EXPECT_EQ(bs->mpClass, BOT_CLASS_SOLDIER);
    EXPECT_GT(g_entities[1].health, 0);
}

} // namespace
