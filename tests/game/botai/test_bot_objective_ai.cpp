// The built-in bots' battle, movement and engineer nodes and their goal choice, driven node by
// node over the grid navigation of the bot-system double. The default-node choice and the
// charge test of a weapon are replaced (linker wraps) by recording doubles.
#include <algorithm>
#include <string>
#include <vector>

#include "ai_areas.h"
#include "ai_goals.h"
#include "ai_nodes.h"
#include "ai_script.h"
#include "bot_level.h"
#include "g_local.h"
#include "g_bot_utils.h"
#include "g_items.h"

namespace
{

// Both recorders sit at namespace scope because the wrapped functions below are free functions
// with no fixture to reach. They outlive a single test, so SetUp has to reset them.
std::vector<std::string> g_entered; // "default" for each call of the wrapped default-node choice
// Indexed by weapon number. A test sets an entry to true to let a node believe that weapon is
// ready; SetUp puts the whole table back to false.
bool g_charged[MAX_WEAPONS] = {};   // what the wrapped charge test answers

} // namespace

// The names are the linker's __wrap_ prefix followed by the mangled C++ symbol. C linkage keeps
// the compiler from mangling them a second time; a change to either wrapped signature changes its
// symbol, and the name here has to follow.
extern "C"
{
    // The range is tested before the table is read, so a weapon number of -1 or MAX_WEAPONS
    // answers kfalse instead of reading outside g_charged.
    kboolean __wrap__Z16BotWeaponChargedP11bot_state_si(bot_state_t*, int weapon)
    {
        return weapon >= 0 && weapon < MAX_WEAPONS && g_charged[weapon] ? ktrue : kfalse;
    }
    // Records the call and leaves the bot state alone. After a node gives up, bs.ainode therefore
    // still holds its former value, and tests recognise the hand-over by g_entered instead.
    int __wrap__Z14BotDefaultNodeP11bot_state_s(bot_state_t*)
    {
        g_entered.push_back("default");
        return 1;
    }
}

namespace
{

// Shared ground for the tests below: a started level, builders for bots and box-shaped entities,
// and queries on what the bot-system double recorded. Tests call a node or a goal search directly,
// so game time stands still unless they run frames themselves.
class BotObjectiveAiTest : public BotLevelTest
{
  protected:
    // Table tests call TearDown and SetUp again for each row, so whatever must start fresh per row
    // belongs here. The base fixture goes first because StartLevel and the frames build on it.
    void SetUp() override
    {
        BotLevelTest::SetUp();
        g_entered.clear();
        std::fill(std::begin(g_charged), std::end(g_charged), false);
        StartLevel();
        // the bots' entity lists start half a second into the level, goal searches 1.6 s in
        while (level.time < 2000)
            RunFrames(1);
        // Switched on after the warm-up frames. Since a repeated SetUp passes through here too,
        // rows that rebuild the level get the same grid navigation and entity information again.
        botSystem.gridNavigation = true;
        botSystem.entityInfo = true;
    }

    // Makes a bot whose entity, client and bot state agree on team, class and position, because a
    // test calls the nodes without a frame that would bring them into line. Class 2 is the
    // engineer and 0 the soldier in these tests. The returned reference points into botstates, so
    // later changes act on the live bot.
    bot_state_t& Bot(int clientNum, team_t team, int playerType, float x, float y)
    {
        // The client has to exist before its session, health and position can be overwritten
        // below.
        AddBot(clientNum, team == TEAM_AXIS ? "axis" : "allies");
        gentity_t* ent = &g_entities[clientNum];
        ent->client->sess.sessionTeam = team;
        ent->client->sess.playerType = playerType;
        ent->client->ps.stats[STAT_PLAYER_CLASS] = playerType;
        ent->health = 100;
        ClientUserinfoChanged(clientNum); // the team reaches the player's configuration string
        bot_state_t& bs = botstates[clientNum];
        // A copy, taken after team and class were written to the client. Taken earlier, it would
        // leave the bot with the session values from joining.
        bs.sess = ent->client->sess;
        bs.cur_ps.stats[STAT_PLAYER_CLASS] = playerType;
        VectorSet(bs.origin, x, y, 0);
        VectorCopy(bs.origin, ent->r.currentOrigin);
        VectorCopy(bs.origin, ent->client->ps.origin);
        // Derived from the origin set just above, so the two must stay in this order. A position
        // outside the grid, such as x = -100, gives area 0, which the void tests rely on.
        bs.areanum = BotSystemDouble::GridArea(bs.origin);
        bs.tfl = 0x2;
        // Enemy and leader hold client numbers, and 0 is a valid one, so "nobody" has to be -1. A
        // zeroed field would name client 0.
        bs.enemy = -1;
        bs.leader = -1;
        bs.thinktime = 0.05f;
        return bs;
    }

    // Spawns a cube around (x, y, 0) with the given half width. It is not marked as linked; tests
    // whose goal search needs that set r.linked themselves.
    static gentity_t* Box(const char* classname, float x, float y, float half = 16)
    {
        gentity_t* ent = G_Spawn();
        // The pointer is stored, not the text, so the name passed in must outlive the entity. The
        // callers pass string literals.
        ent->classname = const_cast<char*>(classname);
        ent->aiInactive = 0; // active for every team's bots
        VectorSet(ent->r.currentOrigin, x, y, 0);
        VectorSet(ent->r.mins, -half, -half, -half);
        VectorSet(ent->r.maxs, half, half, half);
        // The absolute bounds are worked out by hand because the entity is not linked into the
        // world here. A box at x = 544 with half width 32 spans 512 to 576.
        VectorAdd(ent->r.currentOrigin, ent->r.mins, ent->r.absmin);
        VectorAdd(ent->r.currentOrigin, ent->r.maxs, ent->r.absmax);
        level.initStaticEnts = kfalse; // the bots' per-kind lists are built again
        return ent;
    }

    // Builds a charge as the bot code meets it: a missile entity with the dynamite weapon, its
    // thrower as parent and the current time as spawn time. That spawn time matters, since the
    // dynamite node tells older charges from new ones.
    static gentity_t* Dynamite(gentity_t* owner, float x, float y, int team, bool armed)
    {
        gentity_t* dyn = Box("dynamite", x, y, 4);
        dyn->s.eType = ET_MISSILE;
        dyn->s.weapon = WP_DYNAMITE;
        dyn->parent = owner;
        dyn->spawnTime = level.time;
        // The armed state is carried in the team number: an armed charge holds the plain team, an
        // unarmed one the team plus 4. Tests arm or disarm a charge later by rewriting this one
        // field.
        dyn->s.teamNum = armed ? team : team + 4;
        return dyn;
    }

    // Points the bot's goal at an entity as it stands now. Origin, area and entity number are
    // filled in after the clear; a target moved afterwards would need another call.
    static void Aim(bot_state_t& bs, gentity_t* target)
    {
        BotClearGoal(&bs.target_goal);
        VectorCopy(target->r.currentOrigin, bs.target_goal.origin);
        bs.target_goal.areanum = BotSystemDouble::GridArea(bs.target_goal.origin);
        bs.target_goal.entitynum = target->s.number;
    }

    // Counts one kind of bot-library call since the log was last cleared. Tests that expect an
    // exact number for a single think clear botSystem.calls first.
    size_t Actions(int number) const { return botSystem.Count(number); }
    // Looks through the whole selection history, not just the last choice. A weapon picked in an
    // earlier think still counts until selectedWeapons is cleared.
    bool Selected(int weapon) const
    {
        const auto& w = botSystem.selectedWeapons;
        return std::find(w.begin(), w.end(), weapon) != w.end();
    }
};

// Walks one engineer through the node's whole course: enter, wait for a steady stance, throw, arm
// the charge with pliers, leave. Each stage continues from the state the one before left behind.
TEST_F(BotObjectiveAiTest, AnEngineerThrowsDynamiteOnlyStandingStillAndThenArmsItWithPliers)
{
    bot_state_t& bs = Bot(1, TEAM_ALLIES, 2, 540, 544);
    gentity_t* target = Box("func_explosive", 544, 544, 32);
    Aim(bs, target);
    AIEnter_MP_DynamiteTarget(&bs);
    EXPECT_STREQ(bs.ainodeText, "AINode_MP_DynamiteTarget");
    // The entry time is kept here. No frame runs in this test, so the charge created further down
    // has the same time as its spawn time and counts as thrown since entry; the next test covers
    // an older one.
    EXPECT_EQ(bs.toggleHidingTime, level.time);
    g_charged[WP_DYNAMITE] = true;
    bs.cur_ps.weapon = WP_DYNAMITE;
    // Half a degree from the wanted pitch of 70, so inside the tolerance of 2. Movement is then
    // the one thing left to hold back the throw in the first loop.
    bs.viewangles[PITCH] = 70.5f;

    // still moving: crouches and looks down, but does not throw
    VectorSet(bs.velocity, 10, 0, 0);
    // A throw comes on about half of the thinks, so one think without an attack would prove
    // little. Sixteen in a row would happen by chance about once in 65536 runs if the bot were
    // free to throw.
    for (int think = 0; think < 16; think++)
        ASSERT_EQ(AINode_MP_DynamiteTarget(&bs), ktrue);
    EXPECT_EQ(Actions(BOTLIB_EA_ATTACK), 0u);
    EXPECT_GT(Actions(BOTLIB_EA_CROUCH), 0u);
    EXPECT_FLOAT_EQ(bs.ideal_viewangles[PITCH], 70);
    EXPECT_EQ(bs.weaponnum, WP_DYNAMITE);
    EXPECT_EQ(target->lastHintCheckTime, level.time + 2000);

    // standing with the pitch within 2 of 70 and the throw timer at 0: throws (on about half
    // of the thinks)
    VectorClear(bs.velocity);
    // Stops at the first attack. The limit of 40 keeps a node that does not throw from looping for
    // ever, while an unlucky run of 40 quiet thinks is practically out of the question.
    for (int think = 0; think < 40 && !Actions(BOTLIB_EA_ATTACK); think++)
        ASSERT_EQ(AINode_MP_DynamiteTarget(&bs), ktrue);
    EXPECT_GT(Actions(BOTLIB_EA_ATTACK), 0u);

    // the thrown charge lies near: the bot takes the pliers and arms it
    gentity_t* dyn = Dynamite(&g_entities[1], 552, 544, TEAM_ALLIES, false);
    // Drops the throwing attacks from the log, so the count of 1 below belongs to the pliers
    // alone.
    botSystem.calls.clear();
    // The weapon in hand is set directly, as nothing in this test carries out the weapon change
    // that the node asks for.
    bs.cur_ps.weapon = WP_PLIERS;
    EXPECT_EQ(AINode_MP_DynamiteTarget(&bs), ktrue);
    EXPECT_TRUE(Selected(WP_PLIERS));
    EXPECT_EQ(Actions(BOTLIB_EA_ATTACK), 1u);
    EXPECT_TRUE(bs.flags & 0x40);
    // The goal has moved from the target at x = 544 to the charge at x = 552, and it lies 24 units
    // above the charge's own height of 0.
    EXPECT_FLOAT_EQ(bs.target_goal.origin[0], 552);
    EXPECT_FLOAT_EQ(bs.target_goal.origin[2], 24);

    // armed: the bot leaves the node
    dyn->s.teamNum = TEAM_ALLIES;
    EXPECT_EQ(AINode_MP_DynamiteTarget(&bs), kfalse);
    // Two exits are accepted: the bot stands 12 units from an armed charge, so it may go straight
    // to avoiding it, or it may fall back to the default choice.
    EXPECT_TRUE(bs.ainode == AINode_MP_AvoidDanger ||
                (!g_entered.empty() && g_entered.back() == "default"));
}

// Same positions as in the test before, but the charge is older than the node entry. An engineer
// sent to a target must bring a new charge instead of taking an earlier one for its own.
TEST_F(BotObjectiveAiTest, ADynamiteNodeEnteredLaterIgnoresDynamiteThrownBefore)
{
    bot_state_t& bs = Bot(1, TEAM_ALLIES, 2, 540, 544);
    gentity_t* target = Box("func_explosive", 544, 544, 32);
    Dynamite(&g_entities[1], 552, 544, TEAM_ALLIES, true);
    // Moves level.time past the charge's spawn time before the node is entered. Without these
    // frames both times would be equal and the charge would count as thrown since entry.
    RunFrames(2);
    Aim(bs, target);
    AIEnter_MP_DynamiteTarget(&bs);
    g_charged[WP_DYNAMITE] = true;
    EXPECT_EQ(AINode_MP_DynamiteTarget(&bs), ktrue);
    EXPECT_FALSE(bs.flags & 0x40);
    // Asking for dynamite rather than pliers shows that the node is still at the throwing stage,
    // even though a charge lies 8 units from the target.
    EXPECT_TRUE(Selected(WP_DYNAMITE));
    EXPECT_TRUE(g_entered.empty());
    EXPECT_EQ(bs.ainode, AINode_MP_DynamiteTarget);
}

TEST_F(BotObjectiveAiTest, OnlyEngineersStayInTheDynamiteNodeAndANearerEngineerTakesTheTarget)
{
    bot_state_t& soldier = Bot(1, TEAM_ALLIES, 0, 540, 544);
    gentity_t* target = Box("func_explosive", 544, 544, 32);
    Aim(soldier, target);
    // The node is called without its enter function, as the class test must turn a soldier away by
    // itself.
    EXPECT_EQ(AINode_MP_DynamiteTarget(&soldier), kfalse);
    EXPECT_EQ(g_entered, std::vector<std::string>{"default"});

    // two engineers on one target: the farther one gives way and marks the target
    bot_state_t& far = Bot(2, TEAM_ALLIES, 2, 700, 544);
    // This engineer is 16 units from the target and the other 156. They share team, class and
    // goal, so the distance is what decides between them.
    bot_state_t& near = Bot(3, TEAM_ALLIES, 2, 560, 544);
    Aim(far, target);
    Aim(near, target);
    AIEnter_MP_DynamiteTarget(&far);
    AIEnter_MP_DynamiteTarget(&near);
    // Removes the soldier's entry, so the list below speaks for the two engineers alone.
    g_entered.clear();
    EXPECT_EQ(AINode_MP_DynamiteTarget(&near), ktrue);
    EXPECT_TRUE(g_entered.empty());
    EXPECT_EQ(AINode_MP_DynamiteTarget(&far), kfalse);
    EXPECT_EQ(g_entered, std::vector<std::string>{"default"});
    // The mark lies 5 seconds ahead, against the 2 seconds seen while an engineer is at work on
    // the target.
    EXPECT_EQ(target->lastHintCheckTime, level.time + 5000);
}

// an engineer at a construction site builds with the pliers once a quarter of its charge time
// (30 s here: 7.5 s) has passed since it last used its charge; before that it crouches, looks
// level and fights
TEST_F(BotObjectiveAiTest,
       AnEngineerAtTheSiteBuildsOnlyWithAQuarterOfItsChargeElseCrouchesAndFights)
{
    struct Case
    {
        int sinceCharge; // ms since the class weapon was last used
        bool builds;
    };
    // The middle rows sit on both sides of the limit: 30000 / 4 = 7500, so 7499 ms is one too few
    // and 7500 is just enough.
    const Case cases[] = {{0, false}, {7499, false}, {7500, true}, {30000, true}};
    bot_state_t& bs = Bot(1, TEAM_ALLIES, 2, 540, 544);
    gentity_t* site = Box("trigger_objective_info", 544, 544, 32);
    site->s.eType = ET_OID_TRIGGER;
    gentity_t* bridge = Box("func_constructible", 600, 544, 32);
    bridge->s.eType = ET_CONSTRUCTIBLE;
    bridge->constructibleStats.duration = 5000;
    bridge->constructibleStats.chargebarreq = 1;
    // The goal names the site, while the thing to be built hangs on it through target_ent. The
    // node needs both, and the client must be touching the site as well.
    site->target_ent = bridge;
    g_entities[1].client->touchingTOI = site;
    // Charge times are stored per team from index 0, and team numbers start at 1, hence the
    // subtraction.
    level.engineerChargeTime[TEAM_ALLIES - 1] = 30000;
    // One bot and one site serve all rows, so the loop sets the goal, the node, the weapon, the
    // pitch and the logs again before each think.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.sinceCharge << " ms since the last charge");
        Aim(bs, site);
        AIEnter_MP_ConstructibleTarget(&bs);
        // Placed relative to the current time, so the result may be negative this early in a
        // level. The elapsed time is what the rows vary.
        bs.cur_ps.classWeaponTime = level.time - c.sinceCharge;
        // The player state exists twice, in the bot and in the client. Both get the same time so
        // that it does not matter which of them is read.
        g_entities[1].client->ps.classWeaponTime = bs.cur_ps.classWeaponTime;
        bs.cur_ps.weapon = WP_PLIERS;
        // Neither of the two expected results, 70 for building and 0 for fighting, so a node that
        // left the pitch untouched would fail in both kinds of row.
        bs.ideal_viewangles[PITCH] = 30;
        // Both logs are emptied because the counts below are exact, and a pliers selection from an
        // earlier row would otherwise still be found.
        botSystem.calls.clear();
        botSystem.selectedWeapons.clear();
        EXPECT_EQ(AINode_MP_ConstructibleTarget(&bs), ktrue);
        EXPECT_EQ(bs.ainode, AINode_MP_ConstructibleTarget);
        EXPECT_EQ(Actions(BOTLIB_EA_CROUCH), c.builds ? 0u : 1u);
        EXPECT_FLOAT_EQ(bs.ideal_viewangles[PITCH], c.builds ? 70 : 0);
        EXPECT_EQ(Selected(WP_PLIERS), c.builds);
        EXPECT_EQ(Actions(BOTLIB_EA_ATTACK), c.builds ? 1u : 0u);
        EXPECT_EQ((bs.flags & 0x40) != 0, c.builds);
    }
}

TEST_F(BotObjectiveAiTest, TheDisarmNodeUsesPliersOnArmedEnemyDynamiteAndDropsUnarmedCharges)
{
    // The engineer stands 12 units from the charge and gets the pliers in hand below, so a single
    // think is enough to start disarming.
    bot_state_t& bs = Bot(1, TEAM_ALLIES, 2, 540, 544);
    gentity_t* dyn = Dynamite(&g_entities[0], 552, 544, TEAM_AXIS, true);
    Aim(bs, dyn);
    AIEnter_MP_DisarmDynamite(&bs);
    EXPECT_STREQ(bs.ainodeText, "AINode_MP_DisarmDynamite");

    bs.cur_ps.weapon = WP_PLIERS;
    EXPECT_EQ(AINode_MP_DisarmDynamite(&bs), ktrue);
    EXPECT_EQ(Actions(BOTLIB_EA_CROUCH), 1u);
    EXPECT_TRUE(Selected(WP_PLIERS));
    EXPECT_EQ(Actions(BOTLIB_EA_ATTACK), 1u);
    // While work goes on the charge is marked 1 second ahead; once it is given up as disarmed the
    // mark jumps to 5 seconds.
    EXPECT_EQ(dyn->missionLevel, level.time + 1000);

    // disarmed (no longer armed): dropped, and special goals are looked for again at once
    dyn->s.teamNum = TEAM_AXIS + 4;
    // Set to a future time so that the reset to 0 can be seen. Leaving the wait in place would
    // keep the bot from looking for a new special goal for 2 seconds.
    bs.ignore_specialgoal_time = level.time + 2000;
    EXPECT_EQ(AINode_MP_DisarmDynamite(&bs), kfalse);
    EXPECT_EQ(dyn->missionLevel, level.time + 5000);
    EXPECT_EQ(bs.ignore_specialgoal_time, 0);
    EXPECT_EQ(g_entered, std::vector<std::string>{"default"});

    // a goal that is not dynamite at all is dropped too
    gentity_t* crate = Box("misc_crate", 552, 544);
    // The crate stands exactly where the dynamite did, so distance cannot be the reason for
    // dropping it; the kind of entity is.
    Aim(bs, crate);
    bs.ignore_specialgoal_time = level.time + 2000;
    EXPECT_EQ(AINode_MP_DisarmDynamite(&bs), kfalse);
    EXPECT_EQ(bs.ignore_specialgoal_time, 0);
}

TEST_F(BotObjectiveAiTest, EngineerGoalsNamingNoEntityAreDropped)
{
    bot_state_t& bs = Bot(1, TEAM_ALLIES, 2, 540, 544);
    // One number below the entity table, the first one past its end and one further on. The nodes
    // have to reject these before using them as an index.
    for (int entity : {-1, MAX_GENTITIES, MAX_GENTITIES + 3})
    {
        SCOPED_TRACE(entity);
        g_entered.clear();
        BotClearGoal(&bs.target_goal);
        bs.target_goal.entitynum = entity;
        // A valid position close to the bot, so the entity number is what makes the goal unusable.
        VectorSet(bs.target_goal.origin, 544, 544, 0);
        bs.ignore_specialgoal_time = level.time + 2000;
        EXPECT_EQ(AINode_MP_DisarmDynamite(&bs), kfalse);
        EXPECT_EQ(bs.ignore_specialgoal_time, 0);
        EXPECT_EQ(AINode_MP_ConstructibleTarget(&bs), kfalse);
        // Two entries, one from each node, as the list was cleared at the top of this pass.
        EXPECT_EQ(g_entered, (std::vector<std::string>{"default", "default"}));
    }
}

// One charge, two answers by class: the engineer goes to disarm it and the soldier to defend the
// spot. The objective, its wall and the charge must fit together before the check reports
// anything.
TEST_F(BotObjectiveAiTest, ArmedEnemyDynamiteAtAnObjectiveIsDisarmedByEngineersAndGuardedByOthers)
{
    bot_state_t& engineer = Bot(1, TEAM_ALLIES, 2, 300, 300);
    bot_state_t& soldier = Bot(2, TEAM_ALLIES, 0, 320, 300);
    // an objective whose wall the axis can blow up
    gentity_t* objective = Box("trigger_objective_info", 600, 300, 32);
    // The search for objectives is fed by hand here: the trigger is marked as linked, and trigger
    // and wall point at each other through target_ent and parent.
    objective->r.linked = ktrue;
    gentity_t* wall = Box("func_explosive", 600, 300, 32);
    wall->s.eType = ET_EXPLOSIVE;
    wall->spawnflags = 0x40;
    wall->parent = objective;
    objective->target_ent = wall;
    gentity_t* own = Dynamite(&g_entities[2], 590, 300, TEAM_ALLIES, true);

    // the team's own dynamite: the engineer has nothing to disarm
    EXPECT_EQ(BotMP_CheckEmergencyGoals(&engineer), 0);
    EXPECT_TRUE(g_entered.empty());

    // Turns the team's own charge into an ordinary entity, so that it is no longer a dynamite
    // missile and the enemy charge at the same place is judged alone.
    own->s.eType = ET_GENERAL;
    gentity_t* dyn = Dynamite(&g_entities[0], 590, 300, TEAM_AXIS, true);
    // The check runs at most once in 300 ms and no time passes here. Without this reset the second
    // call would return 0 whatever lies at the objective.
    engineer.last_checkemergencytargets = 0;
    EXPECT_EQ(BotMP_CheckEmergencyGoals(&engineer), 1);
    EXPECT_STREQ(engineer.ainodeText, "AINode_MP_DisarmDynamite");
    EXPECT_EQ(engineer.target_goal.entitynum, dyn->s.number);
    EXPECT_EQ(dyn->missionLevel, level.time + 5000);

    // This is the soldier's first check, so there is no throttle to clear for it.
    EXPECT_EQ(BotMP_CheckEmergencyGoals(&soldier), 1);
    EXPECT_EQ(soldier.ainode, AINode_MP_DefendTarget);
    EXPECT_EQ(soldier.target_goal.entitynum, dyn->s.number);

    // the engineer already disarming it is not sent again
    engineer.last_checkemergencytargets = 0;
    // A throttled check would return 0 as well. Because the throttle was cleared above, this 0
    // comes from the engineer already being on that charge.
    EXPECT_EQ(BotMP_CheckEmergencyGoals(&engineer), 0);
}

// an engineer's reach for enemy dynamite is the autonomy range of an urgent goal: 700 units
// widen to 700 * 1.5 + 512 = 1562
TEST_F(BotObjectiveAiTest, AnEngineerDisarmsDynamiteWithinTheUrgentAutonomyRange)
{
    const int savedGametype = g_gametype.integer;
    // Distances from the anchor are (at + 300) * 1.414: about 636, 1273, 1556 and 1838. The third
    // is just within 1562 and the last is beyond it.
    const struct
    {
        float at; // the dynamite lies at (at, at), the anchor at (-300, -300)
        bool disarms;
    } cases[] = {{150, true}, {600, true}, {800, true}, {1000, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "dynamite at " << c.at);
        // Each row gets a new level, as objectives and charges from the row before would still be
        // candidates otherwise.
        TearDown();
        SetUp();
        g_gametype.integer = 0;
        bot_state_t& engineer = Bot(1, TEAM_ALLIES, 2, 100, 100);
        engineer.movementAutonomy = -1;
        engineer.script.movementAutonomy = 1;
        // The anchor is kept apart from the bot at (100, 100). From the bot itself the last charge
        // would be about 1273 units away and within reach, so that row also shows that the range
        // is measured from the anchor.
        VectorSet(engineer.script.movementAutonomyPos, -300, -300, 0);
        gentity_t* objective = Box("trigger_objective_info", c.at + 10, c.at, 32);
        objective->r.linked = ktrue;
        gentity_t* wall = Box("func_explosive", c.at + 10, c.at, 32);
        wall->s.eType = ET_EXPLOSIVE;
        wall->spawnflags = 0x40;
        wall->parent = objective;
        objective->target_ent = wall;
        Dynamite(&g_entities[0], c.at, c.at, TEAM_AXIS, true);

        EXPECT_EQ(BotMP_CheckEmergencyGoals(&engineer), c.disarms ? 1 : 0);
        EXPECT_EQ(engineer.ainode == AINode_MP_DisarmDynamite, c.disarms);
        // Put back in every pass, before the next TearDown. The checks above are EXPECTs, which do
        // not leave the loop, so this line is reached after a failure too.
        g_gametype.integer = savedGametype;
    }
}

TEST_F(BotObjectiveAiTest, ADroppedFlagInReachBecomesATouchEmergencyOnceAndIsNotRepeated)
{
    g_gametype.integer = 4;
    bot_state_t& bs = Bot(1, TEAM_ALLIES, 0, 300, 300);
    gentity_t* flag = Box("team_CTF_redflag", 420, 300);
    flag->flags |= FL_DROPPED_ITEM;
    // Another client's number, so the rule for a flag the bot dropped itself, tested next, does
    // not apply.
    flag->r.ownerNum = 5;

    EXPECT_EQ(BotMP_CheckEmergencyGoals(&bs), 1);
    EXPECT_EQ(bs.ainode, AINode_MP_TouchTarget);
    EXPECT_EQ(bs.target_goal.entitynum, flag->s.number);
    EXPECT_EQ(bs.target_goal.flags, 4);
    bs.flags |= BFL_NODE_SCRATCH; // entering the node again would clear it
    EXPECT_EQ(bs.ignore_specialgoal_time, level.time + 2000) << "goal choice waits 2 s";

    // within 300 ms the check does not run again; later, touching it already is not new
    EXPECT_EQ(BotMP_CheckEmergencyGoals(&bs), 0);
    // Clears the 300 ms throttle, so the 0 that follows is the answer of a check that really ran.
    bs.last_checkemergencytargets = 0;
    EXPECT_EQ(BotMP_CheckEmergencyGoals(&bs), 0);
    EXPECT_EQ(bs.ainode, AINode_MP_TouchTarget);
    EXPECT_TRUE(bs.flags & BFL_NODE_SCRATCH) << "the node was not entered again";
}

TEST_F(BotObjectiveAiTest, AFlagTheBotDroppedItselfWaitsForItsIgnoreTime)
{
    g_gametype.integer = 4;
    bot_state_t& bs = Bot(1, TEAM_ALLIES, 0, 300, 300);
    gentity_t* flag = Box("team_CTF_redflag", 420, 300);
    flag->flags |= FL_DROPPED_ITEM;
    // The bot is client 1, so it counts as the one who dropped the flag, and botIgnoreTime on the
    // flag comes into force.
    flag->r.ownerNum = 1;
    flag->botIgnoreTime = level.time + 5000;
    // A recognisable value that has already passed, since SetUp brings the level to 2000 ms or
    // later. It does not hold back anything, but shows whether the check restores what it found.
    bs.ignore_specialgoal_time = 1234;

    EXPECT_EQ(BotMP_CheckEmergencyGoals(&bs), 0);
    EXPECT_EQ(bs.ainode, nullptr);
    EXPECT_EQ(bs.ignore_specialgoal_time, 1234) << "no emergency: the old wait is back";

    // One millisecond in the past is enough for the wait to be over; the flag itself has not
    // changed otherwise.
    flag->botIgnoreTime = level.time - 1;
    bs.last_checkemergencytargets = 0;
    EXPECT_EQ(BotMP_CheckEmergencyGoals(&bs), 1);
    EXPECT_EQ(bs.ainode, AINode_MP_TouchTarget);
}

TEST_F(BotObjectiveAiTest, AnAttackerRushesTheEnemyFlagWhenItIsNearEnoughInViewOrOut)
{
    // in view the travel time is halved less 300 (raised to 1); out of view it is taken as it
    // is; either way at most 699 is near enough
    struct Row
    {
        // In view, 1999 gives 1999 / 2 - 300 = 699 in whole numbers and is near enough, while 2000
        // gives 700 and is not. A time of 1 would turn negative and is raised to 1. The time 1398
        // stands in both groups: 399 in view, but 1398 out of view.
        int travelTime;
        bool inView;
        bool rushes;
    } rows[] = {{1, true, true},      {1398, true, true},  {1999, true, true},
                {2000, true, false},  {699, false, true},  {700, false, false},
                {1000, false, false}, {1398, false, false}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(std::to_string(row.travelTime) + (row.inView ? " in view" : " out of view"));
        TearDown();
        SetUp();
        level.captureFlagMode = 1;
        level.attackingTeam = TEAM_ALLIES;
        bot_state_t& bs = Bot(1, TEAM_ALLIES, 0, 300, 300);
        gentity_t* flag = Box("team_CTF_redflag", 800, 300);
        // The double looks travel times up by area, so the time is filed under the grid area in
        // which the flag lies.
        botSystem.travelTimeToArea[BotSystemDouble::GridArea(flag->r.currentOrigin)] =
            row.travelTime;
        // One switch for every line-of-sight question in this row, not for the flag alone.
        botSystem.inView = row.inView;

        EXPECT_EQ(BotMP_CheckEmergencyGoals(&bs), row.rushes ? 1 : 0);
        if (row.rushes)
        {
            EXPECT_EQ(bs.ainode, AINode_MP_TouchTarget);
            EXPECT_EQ(bs.target_goal.entitynum, flag->s.number);
            EXPECT_EQ(bs.target_goal.flags, 4);
        }
        else
        {
            EXPECT_EQ(bs.ainode, nullptr);
        }
    }
}

TEST_F(BotObjectiveAiTest, ANearCheckpointInViewThatIsNotOursIsTouchedAsAnEmergency)
{
    struct Row
    {
        const char* what;
        // Goes into the checkpoint's count field, which holds the owning team; -1 stands for
        // nobody.
        int owner;
        // The bot is at (10, 10). The point (900, 100) is about 895 units away, and (1000, 900) is
        // sqrt(990 * 990 + 890 * 890), about 1331.
        float x, y;
        bool inView;
        bool touched;
    } rows[] = {
        {"the enemy's, in view", TEAM_AXIS, 900, 100, true, true},
        {"nobody's, in view", -1, 900, 100, true, true},
        {"the enemy's, out of view", TEAM_AXIS, 900, 100, false, false},
        {"our own, in view", TEAM_ALLIES, 900, 100, true, false},
        {"the enemy's, 1331 units away", TEAM_AXIS, 1000, 900, true, false},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        TearDown();
        SetUp();
        bot_state_t& bs = Bot(1, TEAM_ALLIES, 0, 10, 10);
        gentity_t* checkpoint = Box("team_KORV_checkpoint", row.x, row.y);
        checkpoint->count = row.owner;
        botSystem.inView = row.inView;

        EXPECT_EQ(BotMP_CheckEmergencyGoals(&bs), row.touched ? 1 : 0);
        if (!row.touched)
        {
            EXPECT_EQ(bs.ainode, nullptr);
            continue;
        }
        EXPECT_EQ(bs.ainode, AINode_MP_TouchTarget);
        EXPECT_EQ(bs.target_goal.entitynum, checkpoint->s.number);
        EXPECT_EQ(bs.target_goal.flags, 4);
        // With the throttle cleared, the second check runs in full and finds that the bot already
        // pursues this checkpoint.
        bs.last_checkemergencytargets = 0;
        EXPECT_EQ(BotMP_CheckEmergencyGoals(&bs), 0) << "already touching it";
    }
}

TEST_F(BotObjectiveAiTest, AnArtilleryShellInViewIsADangerOutTo1050Units)
{
    struct Row
    {
        const char* what;
        // Measured along x from the bot, which makes the distance between the two origins exactly
        // this value and lets the rows test the limit to the unit.
        float dist;
        bool inView;
        bool scopeLooksAway; // the bot holds a scoped rifle and looks the other way
        bool danger;
    } rows[] = {
        {"1000 units away in view", 1000, true, false, true},
        {"1050 units away in view", 1050, true, false, true},
        {"1051 units away in view", 1051, true, false, false},
        {"1000 units away out of view", 1000, false, false, false},
        {"in view behind a scoped bot", 1000, true, true, false},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        TearDown();
        SetUp();
        bot_state_t& bs = Bot(1, TEAM_ALLIES, 0, 10, 10);
        gentity_t* shell = Box("air strike", 10 + row.dist, 10, 4);
        shell->s.eType = ET_MISSILE;
        shell->methodOfDeath = MOD_ARTY;
        // An arbitrary mark. The bot should copy it next to the entity number, as the same entity
        // slot can later hold something else.
        shell->spawnCount = 7;
        botSystem.inView = row.inView;
        if (row.scopeLooksAway)
        {
            bs.cur_ps.weapon = 57;
            // The shell lies towards positive x and yaw 180 faces negative x, so it is directly
            // behind the bot although the line of sight is open.
            bs.viewangles[YAW] = 180;
        }
        // the goal lies at the shell, so it is near enough to the goal
        bot_goal_t goal = {};
        VectorCopy(shell->r.currentOrigin, goal.origin);

        EXPECT_EQ(BotDangerousGoal(&bs, &goal), row.danger ? ktrue : kfalse);
        // Stamped whether or not a danger was found, so a negative answer is throttled like a
        // positive one.
        EXPECT_GE(bs.last_dangerousgoal, level.time + 300);
        if (!row.danger)
            continue;
        EXPECT_EQ(bs.avoid_goal.entitynum, shell->s.number);
        EXPECT_EQ(bs.avoid_goal.number, 550);
        EXPECT_EQ(bs.avoid_goal.goalEndTime, level.time + 15000);
        EXPECT_EQ(bs.avoid_spawnCount, 7);
        EXPECT_FLOAT_EQ(bs.avoid_goal.origin[0], 10 + row.dist);
        // The shell still lies there, so kfalse from a throttled call does not mean that the place
        // is free of danger.
        EXPECT_EQ(BotDangerousGoal(&bs, &goal), kfalse) << "not again within 300 ms";
    }
}

TEST_F(BotObjectiveAiTest, ABotOutsideTheNavigationAreasIsSentToFindAWayBack)
{
    bot_state_t& bs = Bot(1, TEAM_ALLIES, 0, -100, 300);
    // Guards the premise: a grid that covered this position would make the check below pass or
    // fail for another reason.
    ASSERT_EQ(bs.areanum, 0);
    EXPECT_EQ(BotMP_CheckEmergencyGoals(&bs), 1);
    EXPECT_STREQ(bs.ainodeText, "AINode_MP_NavigateFromVoid");
    bs.last_checkemergencytargets = 0;
    EXPECT_EQ(BotMP_CheckEmergencyGoals(&bs), 0) << "already there";
}

// The three fields of a candidate that the tests compare, cut down so that expected lists can be
// written as plain rows.
struct ListedGoal
{
    botgoalFindType_t type;
    int defaultPriority;
    int priority;
};

// Adds a candidate map and a sorted view of the goal list to the objective fixture, so that list
// building and sorting are tested without entering a node.
class BotGoalListTest : public BotObjectiveAiTest
{
  protected:
    // Builds the candidate list and orders it with the comparison function of the bot's class.
    // Goals of equal rank may come out in either order, as qsort is not stable, so expected rows
    // must differ in default or goal priority.
    std::vector<ListedGoal> SortedGoals(bot_state_t& bs)
    {
        botgoalFind_t goals[MAX_BOT_FIND_GOALS];
        const int n = BotMP_FindGoal_BuildGoalList(&bs, goals, MAX_BOT_FIND_GOALS);
        // Indexed by player class 0 to 4. Classes 0, 1 and 3 share the standard order; 2 and 4
        // have their own.
        int (*sorts[])(const void*,
                       const void*) = {BotMP_FindGoals_Sort_Standard, BotMP_FindGoals_Sort_Standard,
                                       BotMP_FindGoals_Sort_Engineer, BotMP_FindGoals_Sort_Standard,
                                       BotMP_FindGoals_Sort_CovertOps};
        // A class outside the table stays unsorted and keeps the order in which the list was
        // built. The test with class 5 depends on that.
        if (bs.sess.playerType >= 0 && bs.sess.playerType <= 4)
            qsort(goals, (size_t)n, sizeof(goals[0]), sorts[bs.sess.playerType]);
        std::vector<ListedGoal> out;
        for (int i = 0; i < n; i++)
            out.push_back({goals[i].type, goals[i].defaultPriority, goals[i].priority});
        return out;
    }

    // Seven entities, of which four can become candidates for an allied engineer: two triggers,
    // the attractor and the first mine area. The other three each break a single condition, so a
    // wrongly listed one points to the rule that failed.
    void Map()
    {
        gentity_t* low = Box("trigger_multiple", 200, 200);
        low->r.linked = ktrue;
        // The low priority is spawned before the high one, so a sorted list has to turn the two
        // around.
        low->goalPriority[TEAM_ALLIES - 1] = 1;
        gentity_t* high = Box("trigger_multiple", 300, 200);
        high->r.linked = ktrue;
        high->goalPriority[TEAM_ALLIES - 1] = 5;
        gentity_t* waiting = Box("trigger_multiple", 400, 200);
        waiting->r.linked = ktrue;
        // The trigger will not act for another 1001 ms, which is what keeps it off the list.
        waiting->nextthink = level.time + 1001;
        Box("bot_attractor", 500, 200);
        gentity_t* mines = Box("bot_landmine_area", 600, 200);
        mines->count = 2;
        gentity_t* full = Box("bot_landmine_area", 700, 200);
        full->count = 2;
        // As many mines laid as the area calls for, 2 of 2, so there is nothing left to do.
        full->count2 = 2;
        gentity_t* theirs = Box("bot_landmine_area", 800, 200);
        theirs->count = 2;
        theirs->spawnflags = 1; // for team 1 only
    }
};

TEST_F(BotGoalListTest, EachClassSortsItsCandidatesByItsOwnTableThenByGoalPriority)
{
    Map();
    // For class 5 no comparison applies, so the triggers stay in spawn order, priority 1 before 5,
    // and the default priority is -1. The mine area shows up for class 2 alone.
    struct Case
    {
        int playerType;
        std::vector<ListedGoal> expected;
    };
    const Case cases[] = {
        {0, {{BFG_TRIGGER, 2, 5}, {BFG_TRIGGER, 2, 1}, {BFG_ATTRACTOR, 1, 0}}},
        {1, {{BFG_TRIGGER, 2, 5}, {BFG_TRIGGER, 2, 1}, {BFG_ATTRACTOR, 1, 0}}},
        {2, {{BFG_MINE, 4, 0}, {BFG_TRIGGER, 3, 5}, {BFG_TRIGGER, 3, 1}, {BFG_ATTRACTOR, 2, 0}}},
        {4, {{BFG_TRIGGER, 3, 5}, {BFG_TRIGGER, 3, 1}, {BFG_ATTRACTOR, 2, 0}}},
        {5, {{BFG_TRIGGER, -1, 1}, {BFG_TRIGGER, -1, 5}, {BFG_ATTRACTOR, -1, 0}}},
    };
    // A new client for each class, 1 to 5. The earlier bots stay in the level while the later ones
    // are tested.
    int client = 1;
    for (const Case& c : cases)
    {
        bot_state_t& bs = Bot(client++, TEAM_ALLIES, c.playerType, 100, 100);
        const std::vector<ListedGoal> got = SortedGoals(bs);
        // Ends the test on a length mismatch, because the loop below indexes both lists with the
        // same counter.
        ASSERT_EQ(got.size(), c.expected.size()) << "class " << c.playerType;
        for (size_t i = 0; i < got.size(); i++)
        {
            EXPECT_EQ(got[i].type, c.expected[i].type) << "class " << c.playerType << " #" << i;
            EXPECT_EQ(got[i].defaultPriority, c.expected[i].defaultPriority)
                << "class " << c.playerType << " #" << i;
            EXPECT_EQ(got[i].priority, c.expected[i].priority)
                << "class " << c.playerType << " #" << i;
        }
    }
}

TEST_F(BotGoalListTest, AListWithoutRoomOrWithoutCandidatesIsEmpty)
{
    bot_state_t& bs = Bot(1, TEAM_ALLIES, 2, 100, 100);
    botgoalFind_t goals[2];
    // With no room the function has to return before it writes. The next line has room for two but
    // an empty level, which also gives 0.
    EXPECT_EQ(BotMP_FindGoal_BuildGoalList(&bs, goals, 0), 0);
    EXPECT_EQ(BotMP_FindGoal_BuildGoalList(&bs, goals, 2), 0);
    Map();
    // The map offers an engineer four candidates, so this count shows the limit being kept and not
    // the number of goals there are.
    EXPECT_EQ(BotMP_FindGoal_BuildGoalList(&bs, goals, 2), 2) << "stops at the room it has";
    // Mine goals belong to class 2, while -1 means that a goal type is bound to no class. The last
    // check uses the number just past the final goal type, which must not be looked up in a table.
    EXPECT_EQ(BotMP_FindGoal_ClassForGoalType(BFG_MINE), 2);
    EXPECT_EQ(BotMP_FindGoal_ClassForGoalType(BFG_FOLLOW_LEADER), -1);
    EXPECT_EQ(BotMP_FindGoal_ClassForGoalType(BFG_NUMBOTGOALTYPES), -1);
}

TEST_F(BotGoalListTest, ATeamWithTenLandminesListsNoLandmineAreas)
{
    bot_state_t& bs = Bot(1, TEAM_ALLIES, 2, 100, 100);
    // The area asks for two mines and has none, so the team's total is the one thing that can keep
    // it off the list.
    Box("bot_landmine_area", 600, 200)->count = 2;
    for (int armed : {9, 10})
    {
        SCOPED_TRACE(testing::Message() << armed << " armed mines");
        // Starts from the mines already there: the first pass adds nine, the second a single one.
        // The counter also sets the y position, so the mines are 40 units apart and do not
        // coincide.
        for (int i = G_CountTeamLandmines(TEAM_ALLIES); i < armed; i++)
        {
            gentity_t* mine = Box("landmine", 900, 100.0f + 40 * i, 4);
            mine->s.eType = ET_MISSILE;
            mine->methodOfDeath = MOD_LANDMINE;
            mine->s.teamNum = TEAM_ALLIES;
        }
        // Confirms that the game counts these hand-made entities as the team's mines before
        // anything is concluded from the list.
        ASSERT_EQ(G_CountTeamLandmines(TEAM_ALLIES), armed);
        bool listed = false;
        for (const ListedGoal& g : SortedGoals(bs))
            listed = listed || g.type == BFG_MINE;
        EXPECT_EQ(listed, armed <= 9);
    }
}

// a construction needs the class weapon half recharged: 15 s of a 30 s charge time
TEST_F(BotObjectiveAiTest, AConstructionCandidateNeedsTheClassWeaponHalfRecharged)
{
    bot_state_t& bs = Bot(1, TEAM_ALLIES, 2, 100, 100);
    gentity_t* site = Box("trigger_objective_info", 288, 288, 32);
    site->s.eType = ET_OID_TRIGGER;
    level.engineerChargeTime[TEAM_ALLIES - 1] = 30000;
    const struct
    {
        int sinceCharge;
        botMPpg_t result;
    } cases[] = {{0, BPG_FAILED}, {14999, BPG_FAILED}, {15000, BPG_NEWGOAL}, {30000, BPG_NEWGOAL}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.sinceCharge << " ms since the last charge");
        bs.cur_ps.classWeaponTime = level.time - c.sinceCharge;
        // Made anew for each case, since a failed candidate is marked to be ignored and would
        // carry that mark into the next row.
        botgoalFind_t bg = {site, BFG_CONSTRUCT, kfalse, 0, 5, 0};
        bot_goal_t goal = {};
        EXPECT_EQ(BotMP_FindGoal_ProcessGoal(&bs, &bg, &goal), c.result);
        EXPECT_EQ(bg.ignore, c.result == BPG_FAILED ? ktrue : kfalse);
    }
}

// a broken gun is repaired from a travel time of at most 499, none at all included
TEST_F(BotObjectiveAiTest, ARepairCandidateNeedsATravelTimeOfAtMost499)
{
    bot_state_t& bs = Bot(1, TEAM_ALLIES, 2, 100, 100);
    gentity_t* body = Box("misc_mg42base", 288, 288);
    body->s.eType = ET_MG42_BARREL; // its goal is at its origin, whatever the travel time
    bot_goal_t probe = {};
    // Asks the bot code itself for the goal, to learn which area it uses. The travel times below
    // have to be filed under exactly that area.
    ASSERT_TRUE(BotGoalForEntity(&bs, body->s.number, &probe, 0));
    // A time of 0 passes here, unlike in the leader test further down, where 0 makes the bot give
    // its leader up.
    const struct
    {
        int travelTime;
        botMPpg_t result;
    } cases[] = {{0, BPG_NEWGOAL}, {499, BPG_NEWGOAL}, {500, BPG_FAILED}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "travel time " << c.travelTime);
        botSystem.travelTimeToArea[probe.areanum] = c.travelTime;
        botgoalFind_t bg = {body, BFG_MG42_REPAIR, kfalse, 0, 4, 0};
        bot_goal_t goal = {};
        EXPECT_EQ(BotMP_FindGoal_ProcessGoal(&bs, &bg, &goal), c.result);
        EXPECT_EQ(bg.ignore, c.result == BPG_FAILED ? ktrue : kfalse);
    }
}

// a leader is followed from a travel time of 1 to 1000; otherwise the bot drops its leader
TEST_F(BotObjectiveAiTest, TheOrderedSearchFollowsALeaderUpToATravelTimeOf1000)
{
    // Selects the ordered search inside BotMP_FindGoal. It is set once before the loop, so the
    // rows rely on the value outlasting TearDown and SetUp.
    host.SetCvar("bot_findgoal", "1");
    const struct
    {
        int travelTime;
        bool follows;
    } cases[] = {{0, false}, {1, true}, {1000, true}, {1001, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "travel time " << c.travelTime);
        TearDown();
        SetUp();
        Bot(2, TEAM_ALLIES, 0, 600, 600);
        bot_state_t& bs = Bot(1, TEAM_ALLIES, 1, 100, 100);
        // Following by order takes three matching pieces: the leader, the same client as the
        // script's entity, and the frame flag.
        bs.leader = 2; // ordered by its script to follow client 2
        bs.script.entityNum = 2;
        bs.script.frameFlags |= BSFFL_FOLLOW_LEADER;
        bot_goal_t probe = {};
        // The leader's area is found first, then given the row's travel time. The times 0 and 1001
        // lie just outside the accepted range on either end.
        ASSERT_TRUE(BotGoalForEntity(&bs, 2, &probe, 0));
        botSystem.travelTimeToArea[probe.areanum] = c.travelTime;

        EXPECT_EQ(BotMP_FindGoal(&bs), c.follows ? 1 : 0);
        // A leader out of reach is forgotten, not merely skipped for this search, so the field
        // goes back to -1.
        EXPECT_EQ(bs.leader, c.follows ? 2 : -1);
        if (c.follows)
        {
            EXPECT_EQ(bs.ainode, AINode_MP_DefendTarget);
            EXPECT_EQ(bs.target_goal.entitynum, 2);
        }
    }
}

// a broken gun is repaired from a travel time below 500, below 100 while the bot already has a
// weaker goal (here its leader) to fall back on
TEST_F(BotObjectiveAiTest, TheOrderedSearchRepairsANearerGunWhileItHasAFallback)
{
    host.SetCvar("bot_findgoal", "1");
    // The leader rows test the limit at 99 and 100, the others at 499 and 500. The same time of
    // 100 that fails beside a fallback would be accepted without one.
    const struct
    {
        bool leader;
        int travelTime;
        bool repairs;
    } cases[] = {{true, 99, true}, {true, 100, false}, {false, 499, true}, {false, 500, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << (c.leader ? "with" : "without") << " a leader, travel " << c.travelTime);
        TearDown();
        SetUp();
        Bot(2, TEAM_ALLIES, 0, 800, 800);
        bot_state_t& bs = Bot(1, TEAM_ALLIES, 2, 100, 100);
        if (c.leader)
        {
            bs.leader = 2;
            bs.script.entityNum = 2;
            bs.script.frameFlags |= BSFFL_FOLLOW_LEADER;
        }
        gentity_t* gun = Box("misc_mg42", 600, 100);
        gun->health = 0;
        gentity_t* body = Box("bot_mg42_spot", 560, 100);
        body->aiTeam = TEAM_ALLIES;
        // The gun leads to its spot through this field, and the repair goal names the spot, not
        // the gun. A gun with health 0 counts as broken.
        gun->melee = body;
        bot_goal_t probe = {};
        ASSERT_TRUE(BotGoalForEntity(&bs, body->s.number, &probe, 0));
        // Concerns the spot's area alone; the leader at (800, 800) keeps the double's usual travel
        // time.
        botSystem.travelTimeToArea[probe.areanum] = c.travelTime;

        // A search that rejects the gun still succeeds when there is a leader to follow. It
        // returns 0 in the one row that has neither.
        EXPECT_EQ(BotMP_FindGoal(&bs), c.repairs || c.leader ? 1 : 0);
        if (c.repairs)
        {
            EXPECT_EQ(bs.ainode, AINode_MP_FixMG42);
            EXPECT_EQ(bs.target_goal.entitynum, body->s.number);
        }
        else if (c.leader)
        {
            EXPECT_EQ(bs.ainode, AINode_MP_DefendTarget);
            EXPECT_EQ(bs.target_goal.entitynum, 2);
        }
    }
}

// a flag carrier heads for the capture zone at the centre of the area nearest the zone's
// centre; it stands when that area centre is the zone's own centre, and without any zone it
// goes on like an attacker without a flag
TEST_F(BotObjectiveAiTest, TheOrderedSearchTakesACarriedFlagToTheCentreOfTheCaptureZonesArea)
{
    host.SetCvar("bot_findgoal", "1");
    const int savedGametype = g_gametype.integer;
    // OFF_CENTRE shifts the zone 8 units along x, which stays inside the same 64-unit cell (320 to
    // 384). The area is the same in both cases, but its centre no longer matches the zone's.
    enum Zone
    {
        NONE,
        CENTRED,
        OFF_CENTRE
    };
    for (Zone zone : {NONE, CENTRED, OFF_CENTRE})
    {
        SCOPED_TRACE(zone);
        TearDown();
        SetUp();
        g_gametype.integer = 4;
        level.captureFlagMode = 1;
        level.attackingTeam = TEAM_ALLIES;
        bot_state_t& bs = Bot(1, TEAM_ALLIES, 1, 100, 100);
        // Carrying is expressed by this powerup. The flag entity further away stays in the level,
        // as the goal to fall back on when no zone exists.
        g_entities[1].client->ps.powerups[PW_REDFLAG] = 1;
        gentity_t* flag = Box("team_CTF_redflag", 800, 300);
        gentity_t* trigger = nullptr;
        if (zone != NONE) // the area of cell (5, 5) has its centre at (352, 352)
            trigger = Box("trigger_flagonly", zone == CENTRED ? 352 : 360, 352);

        const int result = BotMP_FindGoal(&bs);
        // Restored before the checks, because the centred case leaves the pass early with
        // continue.
        g_gametype.integer = savedGametype;
        // Already being at the right spot is not reported as a new goal: the result is 0 although
        // the node changes to standing.
        if (zone == CENTRED)
        {
            EXPECT_EQ(result, 0);
            EXPECT_EQ(bs.ainode, AINode_MP_Stand);
            continue;
        }
        EXPECT_EQ(result, 1);
        EXPECT_EQ(bs.ainode, AINode_MP_TouchTarget);
        EXPECT_EQ(bs.target_goal.entitynum, (trigger ? trigger : flag)->s.number);
        if (trigger)
        {
            // Areas are numbered from 1, row by row with 16 columns, so column 5 in row 5 is 1 + 5
            // + 80 = 86. Number 0 is left for positions outside the grid.
            EXPECT_EQ(bs.target_goal.areanum, 1 + 5 + 16 * 5);
            EXPECT_FLOAT_EQ(bs.target_goal.origin[0], 352);
            EXPECT_FLOAT_EQ(bs.target_goal.origin[1], 352);
        }
    }
}

TEST_F(BotObjectiveAiTest, TheOrderedSearchScoresAHeldCheckpointByClientNumberAndTravelTime)
{
    host.SetCvar("bot_findgoal", "1");
    // client 3 at travel time 50 scores 100 * 3 + 2 * 50 + 200 = 600: it beats a touch goal
    // of 601 but not one of 600
    for (int enemyTime : {601, 600})
    {
        SCOPED_TRACE(enemyTime);
        TearDown();
        SetUp();
        // A second team mate on the same spot. The bot under test is client 3, which makes its
        // client-number share of the score 300.
        Bot(2, TEAM_ALLIES, 0, 100, 100);
        bot_state_t& bs = Bot(3, TEAM_ALLIES, 0, 100, 100);
        gentity_t* theirs = Box("team_KORV_checkpoint", 800, 800);
        theirs->count = TEAM_AXIS;
        gentity_t* ours = Box("team_KORV_checkpoint", 288, 288);
        ours->count = TEAM_ALLIES;
        botSystem.travelTimeToArea[BotSystemDouble::GridArea(theirs->r.currentOrigin)] = enemyTime;
        botSystem.travelTimeToArea[BotSystemDouble::GridArea(ours->r.currentOrigin)] = 50;

        EXPECT_EQ(BotMP_FindGoal(&bs), 1);
        // 601 loses to the score of 600, so the bot defends. At 600 the two are equal and the
        // touch goal keeps its place.
        if (enemyTime == 601)
        {
            EXPECT_EQ(bs.ainode, AINode_MP_DefendTarget);
            EXPECT_EQ(bs.target_goal.entitynum, ours->s.number);
        }
        else
        {
            EXPECT_EQ(bs.ainode, AINode_MP_TouchTarget);
            EXPECT_EQ(bs.target_goal.entitynum, theirs->s.number);
        }
        // The throttle is deliberately not cleared here, in contrast to the tests that reset
        // last_findspecialgoals.
        EXPECT_EQ(BotMP_FindGoal(&bs), 0) << "throttled";
    }
}

TEST_F(BotObjectiveAiTest, OfTwoHeldCheckpointsTheOrderedSearchDefendsTheOneWithTheLowerScore)
{
    host.SetCvar("bot_findgoal", "1");
    // client 3 scores 100 * 3 + 2 * travel time + 200; the second checkpoint replaces the first
    // only with a lower score
    const struct
    {
        int firstTime, secondTime;
        bool second;
    } cases[] = {
        {50, 100, false}, // 600 against 700
        {100, 50, true},  // 700 against 600
        {80, 80, false},  // 660 against 660: the first stays
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.firstTime << " then " << c.secondTime);
        TearDown();
        SetUp();
        Bot(2, TEAM_ALLIES, 0, 100, 100);
        bot_state_t& bs = Bot(3, TEAM_ALLIES, 0, 100, 100);
        // Spawned before the other one and so met first by the search, which is what lets the tied
        // row tell which of two equal scores is kept.
        gentity_t* first = Box("team_KORV_checkpoint", 288, 288);
        gentity_t* second = Box("team_KORV_checkpoint", 800, 288);
        first->count = TEAM_ALLIES;
        second->count = TEAM_ALLIES;
        botSystem.travelTimeToArea[BotSystemDouble::GridArea(first->r.currentOrigin)] = c.firstTime;
        botSystem.travelTimeToArea[BotSystemDouble::GridArea(second->r.currentOrigin)] =
            c.secondTime;

        EXPECT_EQ(BotMP_FindGoal(&bs), 1);
        EXPECT_EQ(bs.ainode, AINode_MP_DefendTarget);
        EXPECT_EQ(bs.target_goal.entitynum, (c.second ? second : first)->s.number);
    }
}

TEST_F(BotObjectiveAiTest, AQuickEnemyCheckpointIsTouchedAtOnce)
{
    Bot(2, TEAM_ALLIES, 0, 100, 100);
    bot_state_t& bs = Bot(3, TEAM_ALLIES, 0, 100, 100);
    gentity_t* theirs = Box("team_KORV_checkpoint", 288, 288);
    theirs->count = TEAM_AXIS;
    EXPECT_EQ(BotMP_FindGoal(&bs), 1);
    EXPECT_EQ(bs.ainode, AINode_MP_TouchTarget);
    EXPECT_EQ(bs.target_goal.flags, 4);
    // Clears the search throttle, so the 0 below has to come from recognising the current goal.
    bs.last_findspecialgoals = 0;
    EXPECT_EQ(BotMP_FindGoal(&bs), 0) << "already touching it";
}

// the ordered search sends an engineer to the objective's own site, not to where the
// construction stands
TEST_F(BotObjectiveAiTest, TheOrderedSearchSendsAnEngineerToTheSiteOfAnUrgentConstruction)
{
    host.SetCvar("bot_findgoal", "1");
    bot_state_t& bs = Bot(1, TEAM_ALLIES, 2, 100, 100);
    gentity_t* site = Box("trigger_objective_info", 288, 288, 32);
    site->s.eType = ET_OID_TRIGGER;
    site->goalPriority[TEAM_ALLIES - 1] = 9; // urgent
    gentity_t* bridge = Box("func_constructible", 800, 800, 32);
    bridge->s.eType = ET_CONSTRUCTIBLE;
    // The site owns the construction through this link. The two stand far apart here, so a goal
    // taken from the wrong one is noticed.
    site->target_ent = bridge;
    bot_goal_t atSite = {}, atBridge = {};
    ASSERT_TRUE(BotGetReachableEntityArea(&bs, site->s.number, &atSite));
    ASSERT_TRUE(BotGetReachableEntityArea(&bs, bridge->s.number, &atBridge));
    // Without two different areas the area check further down would hold for either target and
    // prove nothing.
    ASSERT_NE(atSite.areanum, atBridge.areanum);

    EXPECT_EQ(BotMP_FindGoal(&bs), 1);
    EXPECT_EQ(bs.ainode, AINode_MP_ConstructibleTarget);
    EXPECT_EQ(bs.target_goal.entitynum, site->s.number);
    EXPECT_EQ(bs.target_goal.areanum, atSite.areanum);
    bs.last_findspecialgoals = 0;
    EXPECT_EQ(BotMP_FindGoal(&bs), 0) << "already building it";
}

TEST_F(BotObjectiveAiTest, AChaseEndsWhenTheChaserReachesTheEnemysLastArea)
{
    bot_state_t& bs = Bot(1, TEAM_ALLIES, 0, 300, 300);
    Bot(2, TEAM_AXIS, 0, 900, 900);
    bs.enemy = 2;
    bs.weaponnum = WP_MP40;
    VectorSet(bs.lastenemyorigin, 320, 300, 0);
    // The enemy's last area is simply declared to be the bot's own, so the chase has arrived
    // before its first think.
    bs.lastenemyareanum = bs.areanum;
    botSystem.navigationTime = 30;
    AIEnter_MP_Battle_Chase(&bs);
    EXPECT_STREQ(bs.ainodeText, "AINode_MP_Battle_Chase");
    EXPECT_EQ(bs.altenemy, -1);
    bs.ignore_specialgoal_time = level.time + 2000;

    // Ending takes two thinks. The first notices the arrival and sets the chase time to 0 but
    // stays in the node; the second finds the time run out and leaves.
    EXPECT_EQ(AINode_MP_Battle_Chase(&bs), ktrue);
    EXPECT_EQ(bs.chase_time, 0) << "in the last known area";
    EXPECT_TRUE(g_entered.empty());
    EXPECT_EQ(AINode_MP_Battle_Chase(&bs), kfalse);
    EXPECT_EQ(g_entered, std::vector<std::string>{"default"});
    EXPECT_EQ(bs.ignore_specialgoal_time, 0);
}

TEST_F(BotObjectiveAiTest, AChaseGoesOnTowardsAFartherLastAreaAndEndsTenSecondsLater)
{
    bot_state_t& bs = Bot(1, TEAM_ALLIES, 0, 300, 300);
    Bot(2, TEAM_AXIS, 0, 900, 900);
    bs.enemy = 2;
    bs.weaponnum = WP_MP40;
    VectorSet(bs.lastenemyorigin, 700, 300, 0);
    bs.lastenemyareanum = BotSystemDouble::GridArea(bs.lastenemyorigin);
    // Navigation time is in seconds, unlike level.time in milliseconds. The chase starts at 30, so
    // it may last until 40.
    botSystem.navigationTime = 30;
    AIEnter_MP_Battle_Chase(&bs);
    // Counted before the think, so that exactly one movement request can be credited to it.
    const size_t movesBefore = Actions(BOTLIB_AI_MOVE_TO_GOAL);
    EXPECT_EQ(AINode_MP_Battle_Chase(&bs), ktrue);
    EXPECT_EQ(Actions(BOTLIB_AI_MOVE_TO_GOAL), movesBefore + 1);
    // Exactly ten seconds after entry still belongs to the chase; half a second more ends it.
    botSystem.navigationTime = 40; // still within ten seconds
    EXPECT_EQ(AINode_MP_Battle_Chase(&bs), ktrue);
    botSystem.navigationTime = 40.5f;
    EXPECT_EQ(AINode_MP_Battle_Chase(&bs), kfalse);
    EXPECT_EQ(g_entered, std::vector<std::string>{"default"});
}

TEST_F(BotObjectiveAiTest, TheFirstCheckedGoalIsTakenEvenWhenCrowdedButLaterOnesMustNotBe)
{
    // two attractors, the first listed one with the higher goal priority; three team mates
    // closer to one of them
    for (bool secondCrowded : {true, false})
    {
        SCOPED_TRACE(secondCrowded);
        TearDown();
        SetUp();
        bot_state_t& bs = Bot(1, TEAM_ALLIES, 0, 100, 100);
        gentity_t* first = Box("bot_attractor", 300, 100);
        // The second attractor keeps priority 0, so the first is the better goal on paper in both
        // passes. Crowding is what can change the choice.
        first->goalPriority[TEAM_ALLIES - 1] = 5;
        gentity_t* second = Box("bot_attractor", 100, 300);
        for (int mate = 2; mate <= 7; mate++)
        {
            bot_state_t& other = Bot(mate, TEAM_ALLIES, 0, 700, 700);
            // Mates 2 to 4 go for the first attractor and 5 to 7 for the second. In the pass
            // without a crowd the latter three exist but pursue nothing.
            const bool onFirst = mate <= 4;
            if (!onFirst && !secondCrowded)
                continue;
            other.target_goal.entitynum = onFirst ? first->s.number : second->s.number;
            other.inventory[204] = 1; // a travel time shorter than the bot's own
        }
        EXPECT_EQ(BotMP_FindGoal_New(&bs), 1);
        EXPECT_EQ(bs.ainode, AINode_MP_DefendTarget);
        // If both are crowded the search falls back to the first goal it checked. If the second is
        // free, it wins in spite of its lower priority.
        EXPECT_EQ(bs.target_goal.entitynum, secondCrowded ? first->s.number : second->s.number);
    }
}

TEST_F(BotObjectiveAiTest, AGoalAlreadyPursuedIsNotEnteredAgain)
{
    bot_state_t& bs = Bot(1, TEAM_ALLIES, 0, 100, 100);
    gentity_t* attractor = Box("bot_attractor", 300, 100);
    EXPECT_EQ(BotMP_FindGoal_New(&bs), 1);
    ASSERT_EQ(bs.target_goal.entitynum, attractor->s.number);
    const botAINode_t entered = bs.ainode;
    ASSERT_NE(entered, nullptr);
    bs.flags |= BFL_NODE_SCRATCH; // entering the node again would clear it
    // Without this the second search would be throttled, and its 0 would say nothing about the
    // goal already pursued.
    bs.last_findspecialgoals = 0;
    EXPECT_EQ(BotMP_FindGoal_New(&bs), 0);
    EXPECT_EQ(bs.ainode, entered);
    EXPECT_TRUE(bs.flags & BFL_NODE_SCRATCH) << "the node was not entered again";

    // nor is anything searched while special goals are to be ignored
    bs.last_findspecialgoals = 0;
    // The bot now pursues nothing and the throttle is cleared, so the wait of one millisecond is
    // the remaining reason for finding no goal.
    bs.ainode = nullptr;
    bs.ignore_specialgoal_time = level.time + 1;
    EXPECT_EQ(BotMP_FindGoal_New(&bs), 0);
}

TEST_F(BotObjectiveAiTest, AFighterWithTheKnifeLeavesTheFightForItsDefaultNode)
{
    bot_state_t& bs = Bot(1, TEAM_ALLIES, 0, 300, 300);
    Bot(2, TEAM_AXIS, 0, 320, 300);
    bs.enemy = 2;
    bs.weaponnum = WP_KNIFE;
    bs.ignore_specialgoal_time = level.time + 2000;
    // The return value differs between the two exits: leaving because of the knife still answers
    // ktrue, while a missing enemy answers kfalse. Both go to the default choice.
    EXPECT_EQ(AINode_MP_Battle_Fight(&bs), ktrue);
    EXPECT_EQ(g_entered, std::vector<std::string>{"default"});
    EXPECT_EQ(bs.ignore_specialgoal_time, 0);

    // without an enemy the fight ends at once
    g_entered.clear();
    bs.enemy = -1;
    EXPECT_EQ(AINode_MP_Battle_Fight(&bs), kfalse);
    EXPECT_EQ(g_entered, std::vector<std::string>{"default"});
}

TEST_F(BotObjectiveAiTest, ARetreatingBotKeepsFiringForFourSecondsAfterItLastSawItsEnemy)
{
    bot_state_t& bs = Bot(1, TEAM_ALLIES, 0, 300, 300);
    Bot(2, TEAM_AXIS, 0, 900, 900);
    bs.enemy = 2;
    botSystem.navigationTime = 50;
    // Last seen 3.5 seconds before the navigation time of 50. At 50.6 it is 4.1 seconds, just over
    // the limit of four.
    bs.enemyvisible_time = 46.5f;
    AIEnter_MP_Battle_Retreat(&bs);
    EXPECT_STREQ(bs.ainodeText, "AINode_MP_Battle_Retreat");
    EXPECT_EQ(AINode_MP_Battle_Retreat(&bs), ktrue);
    EXPECT_TRUE(g_entered.empty());
    EXPECT_EQ(Actions(BOTLIB_AI_MOVE_TO_GOAL), 0u) << "no walking";
    botSystem.navigationTime = 50.6f;
    EXPECT_EQ(AINode_MP_Battle_Retreat(&bs), kfalse);
    EXPECT_EQ(g_entered, std::vector<std::string>{"default"});
}

TEST_F(BotObjectiveAiTest, ABotBackWithinHalfItsAutonomyRangeStandsForTwentySeconds)
{
    bot_state_t& bs = Bot(1, TEAM_ALLIES, 0, 300, 300);
    botSystem.navigationTime = 12;
    BotClearGoal(&bs.target_goal);
    // Ten units from the bot, so well inside half of its range.
    VectorSet(bs.target_goal.origin, 310, 300, 0);
    bs.ignore_specialgoal_time = level.time + 2000;
    EXPECT_EQ(AINode_MP_MoveToAutonomyRange(&bs), kfalse);
    EXPECT_STREQ(bs.ainodeText, "AINode_MP_Stand");
    EXPECT_EQ(bs.ainode, AINode_MP_Stand);
    // 12 + 20 = 32: the standing node's end time is kept in respawn_time, in seconds of navigation
    // time.
    EXPECT_FLOAT_EQ(bs.respawn_time, 32);
    EXPECT_EQ(bs.ignore_specialgoal_time, 0);
}

TEST_F(BotObjectiveAiTest, AScriptBotLeavesWhenItsMarkerIsGoneAndWaitsAtItOtherwise)
{
    bot_state_t& bs = Bot(1, TEAM_ALLIES, 0, 300, 300);
    BotClearGoal(&bs.target_goal);
    // Past the end of the entity table, so the node must notice that before looking the marker up.
    // The goal is 5 units away, so distance is not what ends the walk.
    bs.target_goal.entitynum = MAX_GENTITIES + 7; // no such server entity
    VectorSet(bs.target_goal.origin, 305, 300, 0);
    AIEnter_MP_Script_MoveToMarker(&bs);
    EXPECT_STREQ(bs.ainodeText, "AINode_MP_Script_MoveToMarker");
    bs.ignore_specialgoal_time = level.time + 2000;
    EXPECT_EQ(AINode_MP_Script_MoveToMarker(&bs), kfalse);
    EXPECT_EQ(bs.ignore_specialgoal_time, 0);
    EXPECT_EQ(g_entered, std::vector<std::string>{"default"});
}

TEST_F(BotObjectiveAiTest, TheVoidNodeWalksADirectionThatLandsInANavigationArea)
{
    bot_state_t& bs = Bot(1, TEAM_ALLIES, 0, -100, 300);
    ASSERT_EQ(bs.areanum, 0);
    // only directions towards positive x land in an area
    botSystem.predictMovement = [](const float* velocity, void* out)
    {
        // The double passes the result as an untyped pointer, so the replacement has to cast it to
        // the navigation system's own structure before filling it in.
        aas_clientmove_t* move = (aas_clientmove_t*)out;
        // Reports a landing for directions with an x share above 0.5 and a plain stop for the
        // rest. The bot's position is repeated as constants because the lambda captures nothing.
        move->stopevent = velocity[0] > 0.5f ? SE_HITGROUNDAREA : 0;
        VectorSet(move->endpos, -100 + 50 * velocity[0], 300, 0);
        return 1;
    };
    AIEnter_MP_NavigateFromVoid(&bs);
    EXPECT_STREQ(bs.ainodeText, "AINode_MP_NavigateFromVoid");
    bool found = false;
    // A think may try directions that do not land, so the node gets up to 20 of them. The loop
    // ends once the flag shows that a direction was found.
    for (int think = 0; think < 20 && !found; think++)
    {
        EXPECT_EQ(AINode_MP_NavigateFromVoid(&bs), ktrue);
        found = bs.flags & 0x40;
    }
    ASSERT_TRUE(found);
    // In this node the field holds the chosen walking direction. An x share above 0.5 matches the
    // condition under which the prediction above reports a landing.
    EXPECT_GT(bs.lastLeaderPosition[0], 0.5f);
    // The chosen direction is kept for 200 ms before it is due for another look.
    EXPECT_EQ(bs.last_SparseDefense, level.time + 200);
    EXPECT_GT(Actions(BOTLIB_EA_MOVE), 0u);
    EXPECT_GT(Actions(BOTLIB_EA_VIEW), 0u);

    // standing in an area again: the node hands over
    bs.areanum = 5;
    // Any area number other than 0 tells the node that the bot is back on the grid.
    EXPECT_EQ(AINode_MP_NavigateFromVoid(&bs), kfalse);
    EXPECT_EQ(g_entered, std::vector<std::string>{"default"});
}

TEST_F(BotObjectiveAiTest, AVoidBotWithoutALandingWalksTowardsTheNearestStop)
{
    bot_state_t& bs = Bot(1, TEAM_ALLIES, 0, -100, 300);
    botSystem.predictMovement = [](const float* velocity, void* out)
    {
        aas_clientmove_t* move = (aas_clientmove_t*)out;
        // No direction lands, so the node has to go by the distance of the stop instead.
        move->stopevent = 0;
        // the stop lies nearest for directions towards negative y
        VectorSet(move->endpos, -100, 300 + 200 + 100 * velocity[1], 0);
        return 1;
    };
    AIEnter_MP_NavigateFromVoid(&bs);
    EXPECT_EQ(AINode_MP_NavigateFromVoid(&bs), ktrue);
    // The flag stays clear because no landing was found, yet a direction is still held for 200 ms
    // and one move is issued, so the bot does not stand still.
    EXPECT_FALSE(bs.flags & 0x40);
    EXPECT_EQ(bs.last_SparseDefense, level.time + 200);
    EXPECT_LE(bs.lastLeaderPosition[1], 1.0f);
    EXPECT_EQ(Actions(BOTLIB_EA_MOVE), 1u);
}

} // namespace
