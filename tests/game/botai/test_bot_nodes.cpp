// The built-in AI's node machine on a level of the fake host: bots think at 20 Hz and the
// sequence of node names they pass through is compared, with the host calls that matter.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ai_areas.h"
#include "ai_nodes.h"
#include "ai_team.h"
#include "bot_level.h"
#include "g_bot_utils.h"
#include "g_clients.h"

// the test's own answers for two steps of the think driver
static bool specialGoalAvailable = false;

// Each name is `__wrap_` followed by the mangled C++ name, the form the linker's --wrap option
// looks for when it redirects calls to BotDefaultNode and BotFindSpecialGoals. C linkage is needed
// because the names are mangled already and a second mangling would keep them from matching.
extern "C"
{
    // no goal is found: the default node is the stand node
    int __wrap__Z14BotDefaultNodeP11bot_state_s(bot_state_t* bs)
    {
        // A bot that already stands is not entered again, since that would run the entry code of
        // the node a second time in the middle of its stay.
        if (bs->ainode != AINode_MP_Stand)
            AIEnter_MP_Stand(bs);
        return 1;
    }

    // a special goal, when there is one, is the stand node too
    int __wrap__Z19BotFindSpecialGoalsP11bot_state_s(bot_state_t* bs)
    {
        // With 0 the node is left untouched, so the calling node carries on with its own fallback.
        // The other branch changes the node first and then reports success.
        if (!specialGoalAvailable)
            return 0;
        AIEnter_MP_Stand(bs);
        return 1;
    }
}

namespace
{

// Class number given to Bot() as playerType by the sniper fixture.
constexpr int kCovertOps = 4;

// Base fixture of the node tests. Bot() places a bot, a test calls an AIEnter function, and
// Think() then moves the clocks, refreshes the bot's copies and runs the node, noting its name.
// Answer() serves some host calls before the bot-system double sees them. Nothing here carries out
// a recorded move, so a bot stays where the test put it.
class BotNodeTest : public BotLevelTest
{
  protected:
    // Also the source of the navigation clock in Think(). It runs on through all cases of a test,
    // so that clock does not go back when a new case starts.
    int thinks = 0;
    // After n thinks this holds n + 1 names, which the counts in the tests rely on.
    std::vector<std::string> nodes;   // the node at the start, then after every think
    std::vector<float> occupiedSpots; // spots a point trace finds solid: x, y, z
    vec3_t moveDir = {0, 0, 0};       // the last elementary move
    // Speed of the same call that filled moveDir. A later move overwrites both, so a test that
    // wants one think's move must look right after that think.
    float moveSpeed = 0;

    void SetUp() override
    {
        BotLevelTest::SetUp();
        // The flag is a file-level static and outlives the fixture object, so a test that set it
        // would otherwise change the answers in the next one.
        specialGoalAvailable = false;
        botSystem.gridNavigation = true;
        // Answer() goes first, and the double is asked only when it returns false. Calls that
        // Answer() settles itself therefore do not pass through the double's Answer. A number that
        // tests count with CallsSince() must be let through, as the elementary move is.
        host.extraCalls = [this](int number, const intptr_t* a, intptr_t& result)
        { return Answer(number, a, result) || botSystem.Answer(number, a, result); };
        // A fixed seed makes values drawn from rand() the same on each run.
        srand(7);
    }

    // Returns true when `result` is final and false to pass the call on to the bot-system double.
    // The slots in `a` hold integers or pointers according to the call number, so each case casts
    // its own.
    bool Answer(int number, const intptr_t* a, intptr_t& result)
    {
        switch (number)
        {
        // Potential visibility is granted for any pair of points. What a bot can see is then left
        // to the trace and to its own view tests.
        case G_IN_PVS:
            result = 1;
            return true;
        case G_TRACE:
        {
            // The trace reaches its end and hits nothing, wherever it runs: fraction 1, the end
            // position equal to the requested end, and no entity. The level has no walls unless a
            // spot was marked by Occupy().
            trace_t* tr = (trace_t*)a[0];
            const float* start = (const float*)a[1];
            const float* end = (const float*)a[4];
            memset(tr, 0, sizeof(*tr));
            tr->fraction = 1;
            VectorCopy(end, tr->endpos);
            tr->entityNum = ENTITYNUM_NONE;
            // Only a trace whose start and end are both exactly the marked spot is reported solid;
            // one that merely passes through stays clear. The bound is written as i + 2 < size
            // because size() is unsigned and size() - 2 would wrap round on an empty list.
            for (size_t i = 0; i + 2 < occupiedSpots.size(); i += 3)
                if (VectorCompare(start, &occupiedSpots[i]) && VectorCompare(end, start))
                    tr->startsolid = tr->allsolid = ktrue;
            result = 0;
            return true;
        }
        case BOTLIB_AAS_ENTITY_INFO:
        {
            // what the host's navigation knows of an entity: where the module put it
            const gentity_t* ent = &g_entities[(int)a[0]];
            aas_entityinfo_t* info = (aas_entityinfo_t*)a[1];
            memset(info, 0, sizeof(*info));
            // A free entity slot is reported as invalid, but the rest of the record is still
            // filled.
            info->valid = ent->inuse;
            info->number = (int)a[0];
            // The position comes from r.currentOrigin, not s.origin. An entity placed by s.origin
            // alone would be reported at its old position, which is why tests fill both where both
            // matter.
            VectorCopy(ent->r.currentOrigin, info->origin);
            // One player-sized box is used for each entity, whatever its real size.
            VectorSet(info->mins, -15, -15, -24);
            VectorSet(info->maxs, 15, 15, 32);
            result = 0;
            return true;
        }
        case BOTLIB_EA_MOVE:
            VectorCopy((const float*)a[1], moveDir);
            // The speed is a float carried in an integer argument slot, so it has to be unpacked
            // by the double's Float() and not converted as an integer.
            moveSpeed = BotSystemDouble::Float(a[2]);
            return false; // the bot-system double records the call too
        case G_ENTITY_CONTACTCAPSULE:
        {
            const float* mins = (const float*)a[0];
            const float* maxs = (const float*)a[1];
            const gentity_t* ent = (const gentity_t*)a[2];
            result = 1;
            // Plain box overlap: contact holds unless the boxes are apart on some axis. The
            // comparisons are strict, so boxes that only share a face count as touching. Against a
            // trigger from 600 to 700, a box from 605 to 635 touches and one that ends at 315 does
            // not.
            for (int i = 0; i < 3; i++)
                if (mins[i] > ent->r.absmax[i] || maxs[i] < ent->r.absmin[i])
                    result = 0;
            return true;
        }
        default:
            return false;
        }
    }

    // a bot of `team` standing alive at `origin`
    bot_state_t* Bot(int clientNum, team_t team, float x, float y, int playerType = 0)
    {
        // A team other than TEAM_AXIS is added as "allies", while the session below gets the exact
        // value passed in.
        AddBot(clientNum, team == TEAM_AXIS ? "axis" : "allies");
        gentity_t* ent = &g_entities[clientNum];
        ent->client->sess.sessionTeam = team;
        ent->client->sess.playerType = playerType;
        // Health is kept in two places: the nodes get the player-state value through cur_ps, while
        // Think() and the tests read the entity's health. Both start at 100 so that they agree.
        ent->client->ps.stats[STAT_HEALTH] = 100;
        ent->client->ps.stats[STAT_MAX_HEALTH] = 100;
        ent->client->ps.pm_type = PM_NORMAL;
        ent->health = 100;
        // Both origins must match. Refresh() copies ps.origin into the bot state, and entity
        // queries answer from r.currentOrigin. A test that moves only one of them changes only
        // that view of the bot.
        VectorSet(ent->client->ps.origin, x, y, 0);
        VectorSet(ent->r.currentOrigin, x, y, 0);
        VectorSet(ent->client->ps.mins, -15, -15, -24);
        VectorSet(ent->client->ps.maxs, 15, 15, 32);
        // The doubled backslashes are single ones in the string: client 1 gets the key n with the
        // value Bot1, then the key t with the team number.
        host.configstrings[CS_PLAYERS + clientNum] =
            "\\n\\Bot" + std::to_string(clientNum) + "\\t\\" + std::to_string((int)team);
        bot_state_t* bs = &botstates[clientNum];
        bs->sess = ent->client->sess;
        // Gives the bot its origin, area and player state before the first think, because the
        // tests call AIEnter functions on it straight away.
        Refresh(bs);
        return bs;
    }

    // what the think driver hands the nodes each think
    static void Refresh(bot_state_t* bs)
    {
        gentity_t* ent = &g_entities[bs->client];
        // The whole player state is copied, so a change a test makes in client->ps reaches the
        // node at the next think, and a change made in cur_ps would be lost.
        bs->cur_ps = ent->client->ps;
        VectorCopy(ent->client->ps.origin, bs->origin);
        // The eye is put at the origin with no view height. Directions worked out from the eye to
        // a target at the same z are therefore exactly level, which the angle checks count on.
        VectorCopy(bs->origin, bs->eye);
        // Must follow the origin, since the area is computed from it.
        bs->areanum = BotSystemDouble::GridArea(bs->origin);
        bs->sess = ent->client->sess;
        bs->thinktime = 0.05f;
    }

    // one think at 20 Hz: the clocks move on 50 ms, the current node runs
    void Think(bot_state_t* bs, bool levelClock = true)
    {
        // The first call also notes the node the test entered by hand. A null name is stored as an
        // empty string, which differs from the text "NULL" that a node may leave behind.
        if (nodes.empty())
            nodes.push_back(bs->ainodeText ? bs->ainodeText : "");
        thinks++;
        // Passing false leaves level.time to the test and lets only the navigation clock run.
        if (levelClock)
            level.time += 50;
        // Computed from the think count and not added up, so rounding errors do not build up over
        // hundreds of thinks. It starts at 0.05 s and is independent of the value of level.time.
        botSystem.navigationTime = (float)(thinks * 0.05);
        Refresh(bs);
        // A node that ended without choosing a successor leaves ainode null. The default node is
        // picked here, at the start of the next think, and not in the think that ended the old
        // one.
        if (!bs->ainode)
            BotDefaultNode(bs);
        BotRunAINodes(bs);
        // Taken after the nodes have run, so the next think compares the health with the value at
        // the end of this one. Damage a test deals between two thinks is then seen as one loss.
        bs->lasthealth = g_entities[bs->client].health;
        nodes.push_back(bs->ainodeText ? bs->ainodeText : "");
    }

    // the means of death announced for a victim, -1 for none
    static int ObituaryOf(int victim)
    {
        // The search starts behind the client slots, where event entities are spawned, and returns
        // the first match.
        for (int i = MAX_CLIENTS; i < level.num_entities; i++)
        {
            const gentity_t* e = &g_entities[i];
            // A temporary event entity carries its event number added to ET_EVENTS in eType. The
            // victim is in otherEntityNum and the means of death in eventParm.
            if (e->inuse && e->s.eType == ET_EVENTS + EV_OBITUARY && e->s.otherEntityNum == victim)
                return e->s.eventParm;
        }
        return -1;
    }

    // Copies the three coordinates, so moving the entity afterwards does not move the occupied
    // spot.
    void Occupy(const vec3_t spot) { occupiedSpots.insert(occupiedSpots.end(), spot, spot + 3); }

    // the node names with repeats folded
    std::vector<std::string> Sequence() const
    {
        std::vector<std::string> out;
        // Only neighbouring repeats are folded. A bot that leaves a node and comes back shows that
        // node twice.
        for (const std::string& n : nodes)
            if (out.empty() || out.back() != n)
                out.push_back(n);
        return out;
    }

    // `mark` is the size of the call list at an earlier moment, so only later calls are counted.
    // Take it after the AIEnter call to leave out whatever the entry did.
    size_t CallsSince(size_t mark, int number) const
    {
        size_t n = 0;
        for (size_t i = mark; i < botSystem.calls.size(); i++)
            n += botSystem.calls[i] == number;
        return n;
    }
};

TEST_F(BotNodeTest, AStandingBotKillsItselfOnlyAfterTwentySecondsThenWaitsToRespawn)
{
    StartLevel();
    bot_state_t* bs = Bot(1, TEAM_ALLIES, 100, 100);
    AIEnter_MP_Stand(bs);
    // 400 thinks of 50 ms are exactly 20,000 ms and the limit must be exceeded, so the suicide
    // falls in think 401, at 20,050 ms.
    for (int i = 0; i < 400; i++)
        Think(bs);
    EXPECT_EQ(g_entities[1].health, 100) << "standing exactly 20 s is still allowed";
    Think(bs);
    EXPECT_LE(g_entities[1].health, 0) << "the first think past 20 s is a suicide";
    EXPECT_EQ(ObituaryOf(1), MOD_SUICIDE);
    // The suicide itself leaves the bot in the stand node. Only the following think finds it dead
    // and changes to the respawn node, hence 402 stand entries and then one of respawn.
    Think(bs);
    const std::vector<std::string> expected = {"AINode_MP_Stand", "AINode_MP_Respawn"};
    EXPECT_EQ(Sequence(), expected);
    EXPECT_EQ(std::count(nodes.begin(), nodes.end(), "AINode_MP_Stand"), 402)
        << "the entry and 401 thinks";
}

TEST_F(BotNodeTest, TheStandDebugLineIsPrintedOnEveryThinkOfTheStandNode)
{
    StartLevel();
    bot_state_t* bs = Bot(1, TEAM_ALLIES, 100, 100);
    AIEnter_MP_Stand(bs);
    EXPECT_FALSE(host.Printed("ZENRA")) << "entering prints nothing";
    // 40 thinks are two seconds, well short of the 20 seconds after which standing ends.
    for (int i = 0; i < 40; i++)
        Think(bs);
    size_t lines = 0;
    // Counts the occurrences in all printed text. The search string includes the line end, so a
    // line that goes on after this text is not counted.
    for (size_t at = host.printed.find("ZENRA DEBUG: AINODEMP\n"); at != std::string::npos;
         at = host.printed.find("ZENRA DEBUG: AINODEMP\n", at + 1))
        lines++;
    ASSERT_EQ(std::count(nodes.begin(), nodes.end(), "AINode_MP_Stand"), 41) << "it stood";
    EXPECT_EQ(lines, 40u) << "one line for each think of the stand node";
}

// One wave setting with the moment at which the bot is dead. Both times are in milliseconds.
struct RespawnCase
{
    // Written to g_redlimbotime, the setting that matters here because the bot is on the axis
    // side.
    int limboPeriod;
    // Stays fixed during the whole case, since the thinks run with the level clock stopped.
    int levelTime;
    bool jumps; // the respawn comes too late for this wave
};

class BotRespawnTest : public BotNodeTest, public ::testing::WithParamInterface<RespawnCase>
{
};

TEST_P(BotRespawnTest, TheRespawnIsAskedForAfterOneToTwoSecondsAndJumpsWhenOffTheWave)
{
    const RespawnCase c = GetParam();
    // Set before the level starts so that the value is already in place during the start.
    host.SetCvar("g_redlimbotime", std::to_string(c.limboPeriod));
    StartLevel();
    bot_state_t* bs = Bot(1, TEAM_AXIS, 100, 100);
    g_entities[1].health = 0;
    g_entities[1].client->ps.pm_type = PM_DEAD;
    level.time = c.levelTime;
    AIEnter_MP_Respawn(bs);
    const size_t mark = botSystem.calls.size();
    int asked = 0;
    // The cap of 60 thinks ends the loop if no respawn is ever asked for; the upper bound below
    // then fails instead of the test hanging.
    while (!CallsSince(mark, BOTLIB_EA_RESPAWN) && asked < 60)
    {
        // Only the navigation clock advances. The wait is measured on it, while the position in
        // the wave stays at c.levelTime.
        Think(bs, false);
        asked++;
    }
    // The count includes the think that made the request. Think 20 is at 1.00 s and think 40 at
    // 2.00 s, so the allowed range of 21 to 41 means strictly past one second and at the latest on
    // the first think past two.
    EXPECT_GT(asked, 20) << "not before one second";
    EXPECT_LE(asked, 41) << "not after two seconds";
    EXPECT_EQ(CallsSince(mark, BOTLIB_EA_JUMP) > 0, c.jumps);

    // Health and movement type are both restored, as both were changed to make the bot dead; the
    // next think then leaves the respawn node.
    g_entities[1].health = 100;
    g_entities[1].client->ps.pm_type = PM_NORMAL;
    Think(bs, false);
    const std::vector<std::string> expected = {"AINode_MP_Respawn", "AINode_MP_Stand"};
    EXPECT_EQ(Sequence(), expected);
}

// With a period of 30,000 ms, level time 28,000 leaves 2,000 ms of the wave, which covers the
// longest wait, while 29,500 leaves 500 ms, less than the shortest. A period of 0 leaves no wave
// to wait for, so both of its cases jump.
INSTANTIATE_TEST_SUITE_P(Waves, BotRespawnTest,
                         ::testing::Values(RespawnCase{0, 1000, true}, RespawnCase{0, 0, true},
                                           RespawnCase{30000, 1000, false},
                                           RespawnCase{30000, 28000, false},
                                           RespawnCase{30000, 29500, true}));

// Sets up a gun and the marker a gunner stands on. The two refer to each other through melee, so
// the nodes can get from the goal entity to the gun and back.
class BotGunTest : public BotNodeTest
{
  protected:
    gentity_t* marker = nullptr;
    gentity_t* gun = nullptr;

    // Returns a bot on the marker that already counts as being on the gun, with the marker as its
    // goal. No node is entered yet, so each test picks mount or scan itself.
    bot_state_t* GunnerOnSpot()
    {
        StartLevel();
        gun = G_Spawn();
        gun->aiInactive = 0; // open to bots of both teams
        gun->health = 100;
        gun->harc = 45;
        gun->varc = 20;
        VectorSet(gun->r.currentOrigin, 200, 240, 40);
        marker = G_Spawn();
        marker->melee = gun;
        gun->melee = marker;
        VectorSet(marker->r.currentOrigin, 200, 200, 0);
        bot_state_t* bs = Bot(1, TEAM_ALLIES, 200, 200);
        // The flag sits on the entity state, not in ps.eFlags. The test for a gunner who still has
        // to walk clears it again.
        g_entities[1].s.eFlags |= EFL_MG42_ACTIVE;
        // Clearing comes first because it would wipe the fields set next. Entity number, origin
        // and area must describe the same place.
        BotClearGoal(&bs->target_goal);
        bs->target_goal.entitynum = marker->s.number;
        VectorCopy(marker->r.currentOrigin, bs->target_goal.origin);
        bs->target_goal.areanum = BotSystemDouble::GridArea(bs->target_goal.origin);
        return bs;
    }
};

TEST_F(BotGunTest, AGunnerMountsThenScansAndLeavesOnlyAfterLosingMoreThanFortyHealth)
{
    bot_state_t* bs = GunnerOnSpot();
    AIEnter_MP_MG42Mount(bs);
    // One think passes through two nodes: mount finds the bot on the gun and hands over to scan,
    // which completes the think.
    Think(bs);
    EXPECT_STREQ(bs->ainodeText, "AINode_MP_MG42Scan") << "mounted at the spot: scan at once";
    EXPECT_EQ(bs->flags & BFL_MG42_MANNED, 0) << "a completed scan think clears the bit";
    Think(bs);

    // 100 falls to 60, compared with the lasthealth that the previous Think() stored. A loss of
    // exactly 40 is not yet too much.
    g_entities[1].health -= 40;
    Think(bs);
    EXPECT_STREQ(bs->ainodeText, "AINode_MP_MG42Scan") << "40 lost between two thinks: stays";

    // 60 falls to 19, a loss of 41 within one think interval. The bot must stay alive here, or it
    // would leave the gun for another reason.
    g_entities[1].health -= 41;
    Think(bs);
    EXPECT_EQ(marker->botIgnoreTime, level.time + 5000) << "others keep off the gun a while";
    Think(bs);
    // "NULL" is a text set as the node name when the node is dropped. The stand node appears one
    // think later, when Think() finds no node and asks for the default one.
    const std::vector<std::string> expected = {"AINode_MP_MG42Mount", "AINode_MP_MG42Scan", "NULL",
                                               "AINode_MP_Stand"};
    EXPECT_EQ(Sequence(), expected) << "no node, then the default node at the next think";
}

TEST_F(BotGunTest, AGunnerAwayFromTheSpotWalksThereWithoutScanning)
{
    bot_state_t* bs = GunnerOnSpot();
    g_entities[1].s.eFlags &= ~EFL_MG42_ACTIVE;
    // About 566 units from the marker. Only ps.origin is changed; the Refresh() inside Think()
    // carries it into the bot state before the node runs.
    VectorSet(g_entities[1].client->ps.origin, 600, 600, 0);
    AIEnter_MP_MG42Mount(bs);
    const size_t mark = botSystem.calls.size();
    Think(bs);
    EXPECT_STREQ(bs->ainodeText, "AINode_MP_MG42Mount");
    EXPECT_EQ(CallsSince(mark, BOTLIB_AI_MOVE_TO_GOAL), 1u);
    EXPECT_EQ(marker->botIgnoreTime, level.time + 5000) << "others keep off while it walks";
}

class BotSniperTest : public BotNodeTest
{
  protected:
    gentity_t* marker = nullptr;

    // Puts an axis bot exactly on the marker and enters the sniper node. `scoped` decides whether
    // it owns weapon 58, the one the first test expects to be selected.
    bot_state_t* SniperAtMarker(bool scoped)
    {
        StartLevel();
        marker = G_Spawn();
        marker->aiInactive = 0; // open to bots of both teams
        VectorSet(marker->s.origin, 300, 300, 0);
        VectorCopy(marker->s.origin, marker->r.currentOrigin);
        bot_state_t* bs = Bot(1, TEAM_AXIS, 300, 300, kCovertOps);
        if (scoped)
        {
            COM_BitSet(g_entities[1].client->ps.weapons, 58);
            // Bot() copied the player state before the weapon was added. Without a second copy,
            // the entry code below would see a bot without it.
            Refresh(bs);
        }
        BotClearGoal(&bs->target_goal);
        bs->target_goal.entitynum = marker->s.number;
        VectorCopy(marker->s.origin, bs->target_goal.origin);
        bs->target_goal.areanum = BotSystemDouble::GridArea(marker->s.origin);
        AIEnter_MP_SniperSpot(bs);
        return bs;
    }
};

TEST_F(BotSniperTest, AFreeMarkerIsHeldWithTheScopedWeapon)
{
    bot_state_t* bs = SniperAtMarker(true);
    // A special goal is on offer, so staying at the marker shows that a free spot is held in spite
    // of it.
    specialGoalAvailable = true;
    const size_t mark = botSystem.calls.size();
    Think(bs);
    EXPECT_STREQ(bs->ainodeText, "AINode_MP_SniperSpot");
    EXPECT_EQ(bs->weaponnum, 58);
    EXPECT_EQ(marker->missionLevel, level.time) << "the stay is stamped on the marker";
    EXPECT_NE(bs->flags & BFL_SNIPING, 0);
    EXPECT_EQ(CallsSince(mark, BOTLIB_AI_MOVE_TO_GOAL), 0u) << "already on the spot";
}

TEST_F(BotSniperTest, AnOccupiedMarkerIsLeftForASpecialGoalButKeptWithoutOne)
{
    bot_state_t* bs = SniperAtMarker(true);
    // Makes a point trace at the marker start in solid, which is how the node sees the spot as
    // taken.
    Occupy(marker->s.origin);
    Think(bs);
    EXPECT_STREQ(bs->ainodeText, "AINode_MP_SniperSpot") << "nothing else to do: stays";

    specialGoalAvailable = true;
    Think(bs);
    EXPECT_STREQ(bs->ainodeText, "AINode_MP_Stand");
    const std::vector<std::string> expected = {"AINode_MP_SniperSpot", "AINode_MP_Stand"};
    EXPECT_EQ(Sequence(), expected);
}

TEST_F(BotSniperTest, WithoutAScopedWeaponTheBotGoesToItsDefaultNodeWithoutMoving)
{
    bot_state_t* bs = SniperAtMarker(false);
    // The bot is put far from the marker so that a walk would be needed. On the spot, the absence
    // of move calls would prove nothing.
    VectorSet(g_entities[1].client->ps.origin, 700, 700, 0);
    const size_t mark = botSystem.calls.size();
    Think(bs);
    EXPECT_STREQ(bs->ainodeText, "AINode_MP_Stand");
    EXPECT_EQ(CallsSince(mark, BOTLIB_AI_MOVE_TO_GOAL), 0u);
}

// Distances on either side of the 42-unit limit. Both players stand at z 0 and differ only in x,
// so the value is the full distance.
struct ReviveCase
{
    float distance;
    bool atTheBody;
};

class BotReviveTest : public BotNodeTest, public ::testing::WithParamInterface<ReviveCase>
{
};

TEST_P(BotReviveTest, AMedicUsesTheSyringeWithinFortyTwoUnitsAndWalksFarther)
{
    const ReviveCase c = GetParam();
    StartLevel();
    bot_state_t* medic = Bot(1, TEAM_ALLIES, 400, 400, BOT_CLASS_MEDIC);
    Bot(2, TEAM_ALLIES, 400 + c.distance, 400);
    gentity_t* fallen = &g_entities[2];
    fallen->health = 0;
    fallen->client->ps.pm_type = PM_DEAD;
    // The syringe is already in hand, so a single think can show the attack without a weapon
    // change first.
    g_entities[1].client->ps.weapon = WP_MEDIC_SYRINGE;
    BotClearGoal(&medic->target_goal);
    medic->target_goal.entitynum = 2;
    AIEnter_MP_MedicRevive(medic);

    const size_t mark = botSystem.calls.size();
    Think(medic);
    EXPECT_STREQ(medic->ainodeText, "AINode_MP_MedicRevive");
    EXPECT_EQ(CallsSince(mark, BOTLIB_EA_CROUCH), c.atTheBody ? 1u : 0u);
    EXPECT_EQ(CallsSince(mark, BOTLIB_EA_ATTACK), c.atTheBody ? 1u : 0u);
    EXPECT_EQ(CallsSince(mark, BOTLIB_AI_MOVE_TO_GOAL), c.atTheBody ? 0u : 1u);
    EXPECT_EQ(medic->weaponnum, WP_MEDIC_SYRINGE) << "the body is near: syringe out early";
    // The stamp that keeps others off the body is longer at the body, 1,500 ms, than on the way to
    // it, 500 ms, and is renewed while the node runs.
    EXPECT_EQ(fallen->botIgnoreHealthTime, level.time + (c.atTheBody ? 1500 : 500));
}

INSTANTIATE_TEST_SUITE_P(Distances, BotReviveTest,
                         ::testing::Values(ReviveCase{41, true}, ReviveCase{43, false}));

// the syringe comes out early only for a travel time of 199 or less: 200 is not near
TEST_F(BotNodeTest, AMedicTakesTheSyringeEarlyBelowATravelTimeOf200)
{
    const int times[] = {199, 200, 201};
    StartLevel();
    bot_state_t* medic = Bot(1, TEAM_ALLIES, 400, 400, BOT_CLASS_MEDIC);
    for (int travel : times)
    {
        SCOPED_TRACE(travel);
        Bot(2, TEAM_ALLIES, 600, 400);
        gentity_t* fallen = &g_entities[2];
        fallen->health = 0;
        fallen->client->ps.pm_type = PM_DEAD;
        // The stamp and the selected weapon are reset in each pass, or the result for 199 would
        // still be there when 200 and 201 are checked.
        fallen->botIgnoreHealthTime = 0;
        const float at[3] = {600, 400, 0};
        // The double looks travel times up by area, so the key must be the grid area of the spot
        // where the fallen player lies. Its distance of 200 units keeps the medic out of syringe
        // range in all three passes.
        botSystem.travelTimeToArea[BotSystemDouble::GridArea(at)] = travel;
        medic->weaponnum = 0;
        BotClearGoal(&medic->target_goal);
        medic->target_goal.entitynum = 2;
        AIEnter_MP_MedicRevive(medic);
        Think(medic);
        EXPECT_STREQ(medic->ainodeText, "AINode_MP_MedicRevive");
        EXPECT_EQ(fallen->botIgnoreHealthTime, travel <= 199 ? level.time + 500 : 0);
        if (travel <= 199)
        {
            EXPECT_EQ(medic->weaponnum, WP_MEDIC_SYRINGE);
        }
    }
}

TEST_F(BotNodeTest, AReviveEndsWhenTheFallenHasGoneToLimbo)
{
    StartLevel();
    bot_state_t* medic = Bot(1, TEAM_ALLIES, 400, 400, BOT_CLASS_MEDIC);
    Bot(2, TEAM_ALLIES, 500, 400);
    g_entities[2].health = 0;
    g_entities[2].client->ps.pm_type = PM_DEAD;
    // Dead alone still means a body to revive; the limbo flag on top of it is what ends the node.
    g_entities[2].client->ps.pm_flags |= PMF_LIMBO;
    BotClearGoal(&medic->target_goal);
    medic->target_goal.entitynum = 2;
    // Set to a future time so that the zero checked below can only come from the node clearing it.
    medic->ignore_specialgoal_time = level.time + 9000;
    AIEnter_MP_MedicRevive(medic);
    Think(medic);
    EXPECT_STREQ(medic->ainodeText, "AINode_MP_Stand");
    EXPECT_EQ(medic->ignore_specialgoal_time, 0);
}

// a medic within 72 units of a receiver who needs nothing more is thanked, from the health and
// the revive node alike; 72 units still counts as within
TEST_F(BotNodeTest, AMedicWithin72UnitsOfAHealthyReceiverIsThanked)
{
    struct Case
    {
        bool revive;
        float distance;
        bool thanked;
    };
    // The same three distances for each node. 400 + 72 is exact in floating point, so the middle
    // case really tests the limit itself.
    const Case cases[] = {{false, 71, true}, {false, 72, true}, {false, 73, false},
                          {true, 71, true},  {true, 72, true},  {true, 73, false}};
    StartLevel();
    bot_state_t* medic = Bot(1, TEAM_ALLIES, 400, 400, BOT_CLASS_MEDIC);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << (c.revive ? "revive " : "health ") << c.distance);
        // Adding client 2 again moves it to the new distance with full health, so it needs nothing
        // from the medic.
        Bot(2, TEAM_ALLIES, 400 + c.distance, 400);
        BotClearGoal(&medic->target_goal);
        medic->target_goal.entitynum = 2;
        // -1 and 0 mean nobody was thanked. Without the reset, the 73-unit case would still show
        // the thanks of the case before it.
        medic->last_helped_client = -1;
        medic->last_helped_time = 0;
        if (c.revive)
            AIEnter_MP_MedicRevive(medic);
        else
            AIEnter_MP_MedicGiveHealth(medic);
        Think(medic);
        EXPECT_EQ(medic->last_helped_client, c.thanked ? 2 : -1);
        EXPECT_EQ(medic->last_helped_time, c.thanked ? level.time : 0);
    }
}

class BotEscortTest : public BotNodeTest
{
  protected:
    // a flag carrier at (500, 500) and escorts at the given x, all defending him
    bot_state_t* Escorts(const std::vector<float>& others, float own)
    {
        // Written before and after StartLevel(), so the value holds during the start and also in
        // the test, whatever the start does to it.
        g_gametype.integer = 4;
        StartLevel();
        g_gametype.integer = 4;
        Bot(1, TEAM_ALLIES, 500, 500);
        // Holding the flag powerup is what makes client 1 a carrier.
        g_entities[1].client->ps.powerups[PW_REDFLAG] = 1;
        int client = 2;
        for (float x : others)
        {
            bot_state_t* mate = Bot(client, TEAM_ALLIES, x, 500);
            // The other escorts are never run. They matter only through their position and through
            // a goal entity that names the carrier.
            mate->target_goal.entitynum = 1;
            client++;
        }
        bot_state_t* bs = Bot(client, TEAM_ALLIES, own, 500);
        BotClearGoal(&bs->target_goal);
        bs->target_goal.entitynum = 1;
        // Starts 20 units off the carrier's real position of 500, so a test can tell whether the
        // goal was moved to him.
        VectorSet(bs->target_goal.origin, 480, 500, 0);
        bs->target_goal.areanum = BotSystemDouble::GridArea(bs->target_goal.origin);
        VectorSet(bs->defendgoal_origin, 480, 500, 0);
        bs->ignore_specialgoal_time = level.time + 9000;
        AIEnter_MP_DefendTarget(bs);
        return bs;
    }
};

TEST_F(BotEscortTest, TheFarthestOfMoreThanThreeEscortsLeavesTheCarrier)
{
    // The others are 100, 80, 60 and 40 units from the carrier and this bot is 200 away, so it is
    // the one to go.
    bot_state_t* bs = Escorts({400, 420, 440, 460}, 300);
    Think(bs);
    EXPECT_STREQ(bs->ainodeText, "AINode_MP_Stand");
    EXPECT_EQ(bs->ignore_specialgoal_time, 0);
    EXPECT_EQ(bs->leader, -1);
}

TEST_F(BotEscortTest, ANearerEscortStaysAndTheGoalFollowsTheCarrier)
{
    // The same four others, but this bot is only 30 units away. The number of escorts alone does
    // not send a bot off; it must also be the farthest.
    bot_state_t* bs = Escorts({400, 420, 440, 460}, 470);
    Think(bs);
    EXPECT_STREQ(bs->ainodeText, "AINode_MP_DefendTarget");
    EXPECT_FLOAT_EQ(bs->target_goal.origin[0], 500);
    EXPECT_FLOAT_EQ(bs->defendgoal_origin[0], 500);
    // In this node the goal's number field holds a level time, less than 100 ms ahead after the
    // goal was moved.
    EXPECT_GE(bs->target_goal.number, level.time);
    EXPECT_LT(bs->target_goal.number, level.time + 100);
}

TEST_F(BotEscortTest, ThreeEscortsAreNotTooManyEvenForTheFarthest)
{
    // The bot is again the farthest, but with three others instead of four the limit is not
    // passed.
    bot_state_t* bs = Escorts({400, 420, 440}, 300);
    Think(bs);
    EXPECT_STREQ(bs->ainodeText, "AINode_MP_DefendTarget");
}

// a defender holding near its goal with nobody about watches along its aim target, level; with
// the aim target at its own origin there is no direction and the view is left as it was
TEST_F(BotNodeTest, AHoldingDefenderWatchesAlongItsAimTargetLevelOrLeavesTheViewWithoutOne)
{
    struct Case
    {
        float aim[3]; // the aim target, from the bot's origin
        float yaw, pitch;
    };
    const Case cases[] = {
        {{0, 0, 0}, 45, 30},   // no direction: nothing changes
        {{100, 0, 0}, 0, 0},   // along it, level
        {{0, 100, 10}, 90, 0}, // along it, level
        {{10, 0, 100}, 45, 0}, // steeply up: the yaw stays, the pitch is levelled
    };
    StartLevel();
    bot_state_t* bs = Bot(1, TEAM_ALLIES, 400, 400);
    gentity_t* post = G_Spawn();
    post->s.eType = ET_GENERAL;
    VectorSet(post->r.currentOrigin, 450, 400, 0);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << "aim " << c.aim[0] << " " << c.aim[1] << " " << c.aim[2]);
        BotClearGoal(&bs->target_goal);
        bs->target_goal.entitynum = post->s.number;
        VectorCopy(post->r.currentOrigin, bs->target_goal.origin);
        bs->target_goal.areanum = BotSystemDouble::GridArea(bs->target_goal.origin);
        AIEnter_MP_DefendTarget(bs);
        bs->viewtype = 0;
        // Far beyond the 200 ms that the four thinks take, so no change of view falls due and the
        // angles come from the aim target alone.
        bs->viewchangetime = level.time + 100000;
        VectorAdd(bs->origin, c.aim, bs->aimtarget);
        // Pitch 30 and yaw 45 are start values that show which angle was left alone: the steep
        // case keeps 45 but loses 30, and the case without a direction keeps both.
        VectorSet(bs->ideal_viewangles, 30, 45, 0);
        Think(bs);
        EXPECT_STREQ(bs->ainodeText, "AINode_MP_DefendTarget");
        EXPECT_TRUE(bs->flags & BFL_NODE_SCRATCH) << "holds its spot";
        EXPECT_NEAR(bs->ideal_viewangles[YAW], c.yaw, 0.01);
        EXPECT_NEAR(bs->ideal_viewangles[PITCH], c.pitch, 0.01);
    }
}

class BotTouchTest : public BotNodeTest
{
  protected:
    gentity_t* trigger = nullptr;

    // The bot stands on the diagonal at (x, x), so the trigger's centre at (650, 650) is always at
    // yaw 45, whatever x is.
    bot_state_t* Toucher(float x)
    {
        StartLevel();
        trigger = G_Spawn();
        trigger->s.eType = ET_TRIGGER_MULTIPLE;
        trigger->aiInactive = 0; // open to bots of both teams
        trigger->r.linked = ktrue;
        trigger->nextthink = 0;
        // The bounds are written by hand because the contact test in Answer() reads absmin and
        // absmax directly.
        VectorSet(trigger->r.absmin, 600, 600, -32);
        VectorSet(trigger->r.absmax, 700, 700, 64);
        VectorSet(trigger->r.currentOrigin, 650, 650, 0);
        bot_state_t* bs = Bot(1, TEAM_ALLIES, x, x);
        BotClearGoal(&bs->target_goal);
        bs->target_goal.entitynum = trigger->s.number;
        VectorSet(bs->target_goal.origin, 650, 650, 0);
        bs->target_goal.areanum = BotSystemDouble::GridArea(bs->target_goal.origin);
        AIEnter_MP_TouchTarget(bs);
        return bs;
    }
};

TEST_F(BotTouchTest, ABotInsideTheTriggerDoesNotMoveButLooksAtIt)
{
    bot_state_t* bs = Toucher(620);
    const size_t mark = botSystem.calls.size();
    // Several thinks, so that a bot that starts to walk after a moment would be caught too.
    for (int i = 0; i < 20; i++)
        Think(bs);
    EXPECT_STREQ(bs->ainodeText, "AINode_MP_TouchTarget");
    EXPECT_EQ(CallsSince(mark, BOTLIB_AI_MOVE_TO_GOAL), 0u);
    EXPECT_EQ(CallsSince(mark, BOTLIB_EA_MOVE), 0u);
    EXPECT_NEAR(bs->ideal_viewangles[YAW], 45, 0.01) << "it looks at the trigger";
}

TEST_F(BotTouchTest, ABotOutsideTheTriggerWalksIn)
{
    bot_state_t* bs = Toucher(300);
    const size_t mark = botSystem.calls.size();
    Think(bs);
    EXPECT_STREQ(bs->ainodeText, "AINode_MP_TouchTarget");
    EXPECT_EQ(CallsSince(mark, BOTLIB_AI_MOVE_TO_GOAL), 1u);
}

// walking straight at a goal 40 units above it, the bot looks at the goal itself (up), not at
// the level look point used for the view target and the roam point
TEST_F(BotTouchTest, ADirectMoveLooksAtTheGoalItselfNotAtTheLevelLookPoint)
{
    bot_state_t* bs = Toucher(200); // farther than 512 from the trigger: no look at it
    // Only the goal is raised, after the node was entered; the trigger stays at z 0. The two
    // possible look points then differ in pitch.
    bs->target_goal.origin[2] = 40;
    botSystem.predictMovement = [](const float*, void* out)
    {
        ((aas_clientmove_t*)out)->stopevent = 1024; // the straight walk arrives
        return 1;
    };
    Think(bs);
    EXPECT_STREQ(bs->ainodeText, "AINode_MP_TouchTarget");
    // 40 up over a flat distance of 450 * sqrt(2)
    const double pitch = atan2(40.0, 450.0 * sqrt(2.0)) * 180.0 / M_PI;
    // Looking up is a negative pitch in this engine, and angles may come back in the range 0 to
    // 360. The expected angle is about 3.6 degrees, so 356.4 and -3.6 must compare as equal.
    EXPECT_NEAR(AngleNormalize180(bs->ideal_viewangles[PITCH]), -pitch, 0.01);
    EXPECT_NEAR(bs->ideal_viewangles[YAW], 45, 0.01);
}

TEST_F(BotTouchTest, ATriggerThatDoesNotThinkSoonIsLeft)
{
    bot_state_t* bs = Toucher(300);
    // The trigger's next think is five seconds off, where the other tests leave it at 0.
    trigger->nextthink = level.time + 5000;
    Think(bs);
    EXPECT_STREQ(bs->ainodeText, "AINode_MP_Stand");
}

struct GunCase
{
    float x, y; // the enemy; the gun at (200, 240) points along +y, arcs 45 and 20 degrees
    bool fromTheGun;
};

class BotGunArcTest : public BotGunTest, public ::testing::WithParamInterface<GunCase>
{
};

TEST_P(BotGunArcTest, AnEnemyInsideTheArcsAndFarIsShotFromTheGunOthersAreFought)
{
    const GunCase c = GetParam();
    bot_state_t* bs = GunnerOnSpot();
    // Yaw 90 turns the gun towards +y. The enemy at (900, 260) is 700 to the side and 20 ahead,
    // about 88 degrees off and far outside the arc of 45.
    VectorSet(gun->s.angles, 0, 90, 0);
    Bot(2, TEAM_AXIS, c.x, c.y);
    AIEnter_MP_MG42Scan(bs);
    // Set after the node was entered, so that the entry code cannot replace it.
    bs->enemy = 2;
    vec3_t dir;
    VectorSubtract(g_entities[2].r.currentOrigin, bs->origin, dir);
    // The bot already looks straight at the enemy, so a shot that is not fired is down to the arcs
    // or the distance and not to the aim.
    vectoangles(dir, bs->viewangles);
    const size_t mark = botSystem.calls.size();
    // the scan body alone: the fight node it hands over to would run its own tests next
    level.time += 50;
    Refresh(bs);
    // The node function returns true when it completed the think and false when it handed over to
    // another node that should run in the same think.
    EXPECT_EQ(AINode_MP_MG42Scan(bs), c.fromTheGun ? ktrue : kfalse);
    EXPECT_EQ(CallsSince(mark, BOTLIB_EA_ATTACK), c.fromTheGun ? 1u : 0u);
    EXPECT_STREQ(bs->ainodeText, c.fromTheGun ? "AINode_MP_MG42Scan" : "AINode_MP_Battle_Fight");
    EXPECT_EQ((bs->flags & BFL_MG42_MANNED) != 0, !c.fromTheGun)
        << "the bit stays set for the driver to dismount";
}

INSTANTIATE_TEST_SUITE_P(Enemies, BotGunArcTest,
                         ::testing::Values(GunCase{200, 900, true},    // 700 away, in the arcs
                                           GunCase{200, 600, false},   // 400 away: too near
                                           GunCase{900, 260, false})); // outside the yaw arc

// the portable gun: the bot turns first while the yaw is more than 5 degrees off (either
// way), then goes prone; once prone it stays down whatever the turn
// a field ops bot hands out ammunition within 72 units and only then stamps the ignore time;
// within 100 units the receiver already waits; the hand-out ends 8 seconds after it began
TEST_F(BotNodeTest, AFieldOpsHandsOutAmmoWithin72UnitsUntilTheDeadline)
{
    struct Case
    {
        float distance;
        bool handsOut;
        bool receiverWaits;
    };
    const Case cases[] = {
        {72, true, true}, {73, false, true}, {100, false, true}, {101, false, false}};
    StartLevel();
    bot_state_t* ops = Bot(1, TEAM_ALLIES, 400, 400, BOT_CLASS_FIELDOPS);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.distance);
        Bot(2, TEAM_ALLIES, 400 + c.distance, 400);
        gentity_t* receiver = &g_entities[2];
        // A weapon with both clip and reserve empty makes the receiver need ammunition. The
        // assertion below checks this first, since the node would otherwise end for lack of a
        // need.
        COM_BitSet(receiver->client->ps.weapons, WP_THOMPSON);
        receiver->client->ps.ammoclip[BG_FindClipForWeapon(WP_THOMPSON)] = 0;
        receiver->client->ps.ammo[BG_FindAmmoForWeapon(WP_THOMPSON)] = 0;
        ASSERT_TRUE(ClientNeedsAmmo(2));
        receiver->awaitingHelpTime = 0;
        receiver->botIgnoreAmmoTime = 0;
        BotClearGoal(&ops->target_goal);
        ops->target_goal.entitynum = 2;
        AIEnter_MP_GiveAmmo(ops);
        Think(ops);
        EXPECT_STREQ(ops->ainodeText, "AINode_MP_GiveAmmo");
        EXPECT_EQ(receiver->awaitingHelpTime, c.receiverWaits ? level.time + 1500 : 0);
        EXPECT_EQ(receiver->botIgnoreAmmoTime, c.handsOut ? level.time + 1000 : 0);
        // The ammunition node keeps its deadline in give_health_time, set 8 seconds ahead when the
        // hand-out begins and still 0 while the bot is only walking up.
        EXPECT_EQ(ops->give_health_time, c.handsOut ? level.time + 8000 : 0);
        if (c.handsOut)
        {
            EXPECT_EQ(ops->weaponnum, WP_AMMO);
            // the deadline passes while the receiver still needs ammunition
            ops->give_health_time = level.time;
            Think(ops);
            EXPECT_STREQ(ops->ainodeText, "AINode_MP_Stand");
        }
    }
}

// the rocket is fired when the signed yaw and pitch differences, ideal less current, are
// below 0.5 degrees: a large negative difference fires too; without ammunition the bot gives up
TEST_F(BotNodeTest, APanzerTargetFiresOnSignedAngleDifferencesBelowHalfADegree)
{
    struct Case
    {
        float yawDiff, pitchDiff;
        bool fires;
    };
    const Case cases[] = {{0.4f, 0.f, true},  {0.5f, 0.f, false},    {0.f, 0.6f, false},
                          {-0.6f, 0.f, true}, {-100.f, -30.f, true}, {0.f, -45.f, true}};
    StartLevel();
    bot_state_t* bs = Bot(1, TEAM_AXIS, 300, 300);
    gclient_t* client = g_entities[1].client;
    client->ps.weapon = VKR_LEGACY_PANZER_WEAPON;
    client->ps.ammoclip[BG_FindClipForWeapon(VKR_LEGACY_PANZER_WEAPON)] = 1;
    // The last use lies a million milliseconds back, so the weapon's charge time is over in each
    // case.
    client->ps.classWeaponTime = level.time - 1000000;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.yawDiff << " " << c.pitchDiff);
        BotClearGoal(&bs->target_goal);
        VectorSet(bs->target_goal.origin, 800, 300, 0); // straight ahead: yaw 0, pitch 0
        AIEnter_MP_PanzerTarget(bs);
        // The ideal angles are 0, so ideal less current equals the wanted difference when the
        // current angle is its negative: a view of -0.4 gives 0 - (-0.4) = 0.4.
        bs->viewangles[YAW] = -c.yawDiff;
        bs->viewangles[PITCH] = -c.pitchDiff;
        const size_t mark = botSystem.calls.size();
        Think(bs);
        EXPECT_STREQ(bs->ainodeText, "AINode_MP_PanzerTarget");
        EXPECT_NEAR(bs->ideal_viewangles[YAW], 0.f, 1e-4f);
        EXPECT_NEAR(bs->ideal_viewangles[PITCH], 0.f, 1e-4f);
        // The attack is only recorded and uses up no rocket, so the one in the clip serves all
        // cases and is removed by hand for the last step.
        EXPECT_EQ(CallsSince(mark, BOTLIB_EA_ATTACK), c.fires ? 1u : 0u);
    }
    client->ps.ammoclip[BG_FindClipForWeapon(VKR_LEGACY_PANZER_WEAPON)] = 0;
    bs->ignore_specialgoal_time = level.time + 9000;
    AIEnter_MP_PanzerTarget(bs);
    Think(bs);
    EXPECT_STREQ(bs->ainodeText, "AINode_MP_Stand");
    EXPECT_EQ(bs->enemy, -1);
    EXPECT_EQ(bs->ignore_specialgoal_time, 0);
}

// the repairer is at the gun when within 16 units, a height difference below 100 units not
// counted; there it works with the pliers, and other bots keep away for 5 seconds; a gun
// whose body takes damage again is repaired: the node ends
TEST_F(BotNodeTest, TheGunRepairerIgnoresHeightBelow100UnitsAtTheGun)
{
    struct Case
    {
        float dx, dz;
        bool atTheGun;
    };
    // At (6, 99) the full distance would be about 99, but with the height left out it is 6 and
    // within reach. At a height of 100 it counts again, and at 20 units flat the bot is too far.
    const Case cases[] = {
        {0, 0, true}, {6, 99, true}, {0, -99, true}, {0, 100, false}, {20, 0, false}};
    StartLevel();
    gentity_t* gun = G_Spawn();
    gentity_t* body = G_Spawn();
    VectorSet(gun->s.origin, 300, 300, 0);
    VectorCopy(gun->s.origin, gun->r.currentOrigin);
    VectorSet(body->r.currentOrigin, 300, 300, 20);
    // A body that takes no damage stands for a broken gun, which is what gives the engineer
    // something to repair.
    body->takedamage = kfalse;
    gun->melee = body;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.dx << " " << c.dz);
        bot_state_t* bs = Bot(1, TEAM_ALLIES, 300 + c.dx, 300, BOT_CLASS_ENGINEER);
        // Bot() always places at z 0, so the height is written afterwards, into both origins.
        g_entities[1].client->ps.origin[2] = c.dz;
        g_entities[1].r.currentOrigin[2] = c.dz;
        BotClearGoal(&bs->target_goal);
        bs->target_goal.entitynum = gun->s.number;
        VectorCopy(gun->s.origin, bs->target_goal.origin);
        bs->target_goal.areanum = BotSystemDouble::GridArea(gun->s.origin);
        AIEnter_MP_FixMG42(bs);
        const size_t mark = botSystem.calls.size();
        Think(bs);
        EXPECT_STREQ(bs->ainodeText, "AINode_MP_FixMG42");
        EXPECT_EQ(gun->botIgnoreTime, level.time + 5000);
        EXPECT_EQ(CallsSince(mark, BOTLIB_EA_ATTACK), c.atTheGun ? 1u : 0u);
        EXPECT_EQ(CallsSince(mark, BOTLIB_AI_MOVE_TO_GOAL), c.atTheGun ? 0u : 1u);
        if (c.atTheGun)
        {
            EXPECT_EQ(bs->weaponnum, WP_PLIERS);
        }
    }
    body->takedamage = ktrue;
    // The bot is still in the repair node, 20 units from the gun after the last case. The node
    // ends there too, with no successor, and clears the ignore time so that others may use the gun
    // at once.
    bot_state_t* bs = &botstates[1];
    Think(bs);
    EXPECT_EQ(bs->ainode, nullptr);
    EXPECT_EQ(gun->botIgnoreTime, 0);
}

// at the gun, an enemy whose death time has expired is forgotten (enemy and death time
// cleared, the think complete) while the time its position was last seen stays: only the
// look step on the way to the gun forgets that time too
TEST_F(BotNodeTest, AnExpiredEnemyAtTheGunKeepsItsLastSeenPositionTime)
{
    struct Case
    {
        float dx;
        float positionTimeAfter;
    };
    // At 0 the bot is at the gun and the time stays 7.5; at 48 it is beyond the 16 units and still
    // walking, so the time is cleared.
    const Case cases[] = {{0, 7.5f}, {48, 0.f}};
    StartLevel();
    gentity_t* gun = G_Spawn();
    gentity_t* body = G_Spawn();
    VectorSet(gun->s.origin, 300, 300, 0);
    VectorCopy(gun->s.origin, gun->r.currentOrigin);
    VectorSet(body->r.currentOrigin, 300, 300, 20);
    body->takedamage = kfalse;
    gun->melee = body;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.dx);
        bot_state_t* bs = Bot(1, TEAM_ALLIES, 300 + c.dx, 300, BOT_CLASS_ENGINEER);
        BotClearGoal(&bs->target_goal);
        bs->target_goal.entitynum = gun->s.number;
        VectorCopy(gun->s.origin, bs->target_goal.origin);
        bs->target_goal.areanum = BotSystemDouble::GridArea(gun->s.origin);
        AIEnter_MP_FixMG42(bs);
        // the enemy search of this think keeps enemy 2, dead for a second already
        bs->enemy = 2;
        // Think() adds 50 ms before the node runs, so this equals the level time of that think.
        // The enemy search then takes its result as already found and returns enemy 2.
        bs->last_findenemy = level.time + 50;
        bs->last_findenemy_enemy = 2;
        // The navigation clock is at 0.05 s in the first think, so a death at -1 is just over a
        // second old.
        bs->enemydeath_time = -1.f;
        bs->enemyposition_time = 7.5f;
        const size_t mark = botSystem.calls.size();
        Think(bs);
        EXPECT_STREQ(bs->ainodeText, "AINode_MP_FixMG42");
        EXPECT_EQ(bs->enemy, -1);
        EXPECT_EQ(bs->enemydeath_time, 0.f);
        EXPECT_EQ(bs->enemyposition_time, c.positionTimeAfter);
        EXPECT_EQ(CallsSince(mark, BOTLIB_EA_ATTACK), 0u);
    }
}

// a damageable mover in view is shot at when the signed angle differences are below 0.5
// degrees, a large negative one included
TEST_F(BotNodeTest, AnAttackTargetIsShotOnSignedAngleDifferencesBelowHalfADegree)
{
    struct Case
    {
        float yawDiff;
        bool fires;
    };
    const Case cases[] = {{0.4f, true}, {0.5f, false}, {-0.6f, true}, {-120.f, true}};
    StartLevel();
    gentity_t* mover = G_Spawn();
    mover->s.eType = ET_MOVER;
    mover->aiInactive = 0;
    mover->health = 100;
    VectorSet(mover->r.currentOrigin, 500, 300, 0);
    VectorCopy(mover->r.currentOrigin, mover->s.origin);
    bot_state_t* bs = Bot(1, TEAM_AXIS, 300, 300);
    gclient_t* client = g_entities[1].client;
    const int weapon = 3;
    COM_BitSet(client->ps.weapons, weapon);
    client->ps.weapon = weapon;
    client->ps.ammoclip[BG_FindClipForWeapon(weapon)] = 30;
    client->ps.ammo[BG_FindAmmoForWeapon(weapon)] = 90;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.yawDiff);
        BotClearGoal(&bs->target_goal);
        bs->target_goal.entitynum = mover->s.number;
        VectorCopy(mover->r.currentOrigin, bs->target_goal.origin);
        AIEnter_MP_AttackTarget(bs);
        EXPECT_EQ(bs->enemy, mover->s.number);
        // The mover is straight ahead at yaw 0, so the current yaw is again the negative of the
        // wanted difference.
        bs->viewangles[YAW] = -c.yawDiff;
        bs->viewangles[PITCH] = 0;
        const size_t mark = botSystem.calls.size();
        Think(bs);
        EXPECT_STREQ(bs->ainodeText, "AINode_MP_AttackTarget");
        EXPECT_EQ(bs->weaponnum, weapon);
        EXPECT_EQ(CallsSince(mark, BOTLIB_EA_ATTACK), c.fires ? 1u : 0u);
    }
    // destroyed: no longer a target
    mover->health = 0;
    Think(bs);
    EXPECT_STREQ(bs->ainodeText, "AINode_MP_Stand");
    EXPECT_EQ(bs->enemy, -1);
}

TEST_F(BotNodeTest, TheMobileGunnerTurnsBeforeGoingProneOnlyBeyondFiveDegrees)
{
    struct Case
    {
        float yawOff;
        bool prone; // already lying
        bool goesProne;
    };
    // Exactly 5 degrees still goes prone, in either direction, and 5.5 does not. The size of the
    // difference counts here, so -170 means turning first. The last case is already prone and
    // stays down although it is 30 degrees off.
    const Case cases[] = {{4.f, false, true},   {5.f, false, true},    {-5.f, false, true},
                          {5.5f, false, false}, {-5.5f, false, false}, {-170.f, false, false},
                          {30.f, true, true}};
    StartLevel();
    bot_state_t* bs = Bot(1, TEAM_AXIS, 300, 300);
    gclient_t* client = g_entities[1].client;
    COM_BitSet(client->ps.weapons, WP_MOBILE_MG42);
    client->ps.ammoclip[BG_FindClipForWeapon(WP_MOBILE_MG42)] = 150;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.yawOff << (c.prone ? " prone" : ""));
        client->ps.eFlags = c.prone ? EFL_PRONE : 0;
        bs->enemy = -1;
        AIEnter_MP_Battle_MobileMG42(bs);
        // Both angles are set after the entry so that it cannot overwrite them. 10 and 5 are exact
        // as floats, so the limit is met precisely.
        bs->viewangles[YAW] = 10.f;
        bs->ideal_viewangles[YAW] = 10.f + c.yawOff;
        const size_t mark = botSystem.calls.size();
        Think(bs);
        EXPECT_STREQ(bs->ainodeText, "AINode_MP_Battle_MobileMG42");
        EXPECT_EQ(CallsSince(mark, BOTLIB_EA_PRONE), c.goesProne ? 1u : 0u);
        // The time is stamped in each case, also while the bot is still turning.
        EXPECT_EQ(bs->mobileMG42ProneTime, level.time);
    }
}

TEST_F(BotNodeTest, TheLandmineSweepTurnsUpThenDownThenUpAndLeavesAfterThreePoints)
{
    StartLevel();
    gentity_t* marker = G_Spawn();
    marker->aiInactive = 0;
    VectorSet(marker->s.origin, 300, 300, 0);
    VectorSet(marker->s.origin2, 300, 700, 0);
    bot_state_t* bs = Bot(1, TEAM_ALLIES, 300, 300);
    BotClearGoal(&bs->target_goal);
    bs->target_goal.entitynum = marker->s.number;
    VectorCopy(marker->s.origin, bs->target_goal.origin);
    bs->target_goal.areanum = BotSystemDouble::GridArea(marker->s.origin);
    AIEnter_MP_ScanForLandmines(bs);

    int turns[3] = {0, 0, 0}; // net one-degree steps of the sweep after each point
    // The cap of 4,000 thinks, 200 seconds, only stops a sweep that would not end; the node
    // normally leaves by itself.
    for (int i = 0; i < 4000 && bs->ainode == AINode_MP_ScanForLandmines; i++)
    {
        const float yaw = bs->ideal_viewangles[YAW];
        const int before = bs->altenemy;
        const int point = bs->target_goal.number;
        Think(bs);
        // altenemy counts the sweep steps still to go, so a drop by exactly one marks a think that
        // turned the view. The point index is read before the think because the node may advance
        // it, and it starts at 1. Rounding removes the small float error of each one-degree step.
        if (bs->ainode == AINode_MP_ScanForLandmines && before > 0 && bs->altenemy == before - 1)
            turns[point - 1] += (int)lroundf(bs->ideal_viewangles[YAW] - yaw);
    }
    EXPECT_STREQ(bs->ainodeText, "AINode_MP_Stand");
    EXPECT_EQ(bs->weaponnum, WP_BINOCULARS);
    EXPECT_EQ(marker->missionLevel, level.time) << "the end of the stay is stamped";
    // 2 tan(225 / L) radians in whole degrees, L the distance from the eye to each point:
    // 625 (43), 458.9 (61) and 285.0 (115)
    EXPECT_EQ(turns[0], 43);
    EXPECT_EQ(turns[1], -61) << "the point index is already 2 during the second sweep";
    EXPECT_EQ(turns[2], 115);
}

TEST_F(BotNodeTest, WithNoSafeAreaTheBotMovesAlongTheDangerLineAndSwitchesStrafeEverySecond)
{
    StartLevel();
    bot_state_t* bs = Bot(1, TEAM_ALLIES, 100, 100);
    gentity_t* dynamite = G_Spawn();
    dynamite->s.eType = ET_MISSILE;
    dynamite->s.weapon = WP_DYNAMITE;
    VectorSet(dynamite->r.currentOrigin, 100, 300, 0);
    BotClearGoal(&bs->avoid_goal);
    bs->avoid_goal.entitynum = dynamite->s.number;
    bs->avoid_goal.number = 300;
    VectorCopy(dynamite->r.currentOrigin, bs->avoid_goal.origin);
    // The spawn count tells this dynamite from a later entity in the same slot. It must match
    // here, or the danger would count as gone at the first think.
    bs->avoid_spawnCount = dynamite->spawnCount;
    // A multiple of 2,000, so the 40 thinks run from 4,050 to 6,000: 19 to the left, 20 to the
    // right from 5,000 on, and one to the left again at 6,000. Both changes of side are covered.
    level.time = 4000;
    AIEnter_MP_AvoidDanger(bs);
    EXPECT_NE(bs->flags & BFL_NODE_SCRATCH, 0) << "the host found no safe area";

    for (int i = 0; i < 40; i++)
    {
        const size_t mark = botSystem.calls.size();
        Think(bs);
        const bool left = level.time % 2000 < 1000;
        EXPECT_EQ(CallsSince(mark, BOTLIB_EA_MOVE_LEFT), left ? 1u : 0u) << level.time;
        EXPECT_EQ(CallsSince(mark, BOTLIB_EA_MOVE_RIGHT), left ? 0u : 1u) << level.time;
        EXPECT_FLOAT_EQ(moveSpeed, 400);
        EXPECT_NEAR(moveDir[1], 1, 1e-6) << "along the line to the danger";
    }
    EXPECT_STREQ(bs->ainodeText, "AINode_MP_AvoidDanger");

    // Imitates the slot being freed and used again: the entity is still there and still looks like
    // dynamite, but its count no longer matches the stored one.
    dynamite->spawnCount++;
    Think(bs);
    EXPECT_STREQ(bs->ainodeText, "AINode_MP_Stand") << "a reused entity is no danger";
}

} // namespace
