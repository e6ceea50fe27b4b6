// The engineer's pliers on explosives in the real module: an engineer holds the
// tool, looks down at a charge in front of him and presses attack frame by frame.
#include <algorithm>
#include <cstring>
#include <fstream>

#include "combat_world.h"

namespace combattest
{
namespace
{

// Each test puts an explosive on the floor of a small built map, stands an engineer over it and
// holds attack until the tool has changed something, then checks the entity, the script counters,
// the console and the messages sent. Charge rewrites a map marker into the explosive, Face
// positions and arms the player, and Step drives client commands and server frames until a watched
// field changes. Charge must come before Face and Step, as it resets the health and timers that
// the step counts start from. The dynamite test with a real plant skips Charge and lets the module
// spawn the entity.
constexpr int kPliers = 21;
constexpr int kDynamite = 15;

// an Axis objective (spawnflag 1) around an explosive brush; free markers to turn into charges
const char* const kToolMap = R"(
{
"classname" "worldspawn"
box ( -2048 -2048 -16 ) ( 2048 2048 0 ) material 1
box ( -2064 -2064 1000 ) ( 2064 2064 1016 ) surface sky
}
{
"classname" "info_player_deathmatch"
"origin" "-400 0 25"
}
{
"classname" "info_player_deathmatch"
"origin" "-400 200 25"
}
{
"classname" "func_explosive"
"targetname" "safe"
"scriptName" "safe"
box ( 560 -16 0 ) ( 592 16 64 )
}
{
"classname" "trigger_objective_info"
"spawnflags" "1"
"scriptName" "obj"
"target" "safe"
"track" "the safe"
box ( 400 -200 0 ) ( 700 200 128 )
}
{
"classname" "info_notnull"
"targetname" "charge"
"origin" "-1000 -1000 0"
}
{
"classname" "info_notnull"
"targetname" "minefield"
"origin" "-1200 -1000 0"
}
{
"classname" "info_notnull"
"targetname" "minefield"
"origin" "-1200 -1000 0"
}
{
"classname" "info_notnull"
"targetname" "minefield"
"origin" "-1200 -1000 0"
}
{
"classname" "info_notnull"
"targetname" "minefield"
"origin" "-1200 -1000 0"
}
{
"classname" "info_notnull"
"targetname" "minefield"
"origin" "-1200 -1000 0"
}
{
"classname" "info_notnull"
"targetname" "minefield"
"origin" "-1200 -1000 0"
}
{
"classname" "info_notnull"
"targetname" "minefield"
"origin" "-1200 -1000 0"
}
{
"classname" "info_notnull"
"targetname" "minefield"
"origin" "-1200 -1000 0"
}
{
"classname" "info_notnull"
"targetname" "minefield"
"origin" "-1200 -1000 0"
}
{
"classname" "info_notnull"
"targetname" "minefield"
"origin" "-1200 -1000 0"
}
)";

// Each event adds one to a counter of the entity it runs on: "defused" to slot 0 of the brush,
// "dynamited" to slot 1 of the objective. The tests read these slots through scriptAccumBuffer to
// prove that the event ran, and how often.
const char* const kToolScript = R"(
safe
{
    defused
    {
        accum 0 inc 1
    }
}
obj
{
    dynamited
    {
        accum 1 inc 1
    }
}
)";

// Holds one player per team on the tool map. The map has a single "charge" marker, so a test works
// on one made-up charge at a time and must turn it back before using it again.
class EngineerTool : public CombatWorld
{
  protected:
    void SetUp() override
    {
        // A fatal failure inside a called function only leaves that function, so the wrapper is
        // what stops SetUp from going on with a half-built world.
        ASSERT_NO_FATAL_FAILURE(CombatWorld::SetUp());
        ASSERT_NO_FATAL_FAILURE(writeMap("kv_tool", kToolMap));
        // The stream is a temporary that closes at the end of this statement, so the script is
        // completely written before the level starts.
        std::ofstream(home + "/maps/kv_tool.script") << kToolScript;
        startLevel("kv_tool");
        server.cvars().set("gamestate", "0", HOST_SET_MODULE);
        // One frame runs after the change, giving the module a turn with the new value before
        // anyone joins.
        server.runFrame();
        axis = Join("Axel", TEAM_AXIS);
        allies = Join("Alma", TEAM_ALLIES);
        ASSERT_GE(axis, 0);
        ASSERT_GE(allies, 0);
    }

    // Scans the slots after the clients and gives the first one in use with that targetname, or
    // null. The ten "minefield" markers share a name, so this would only ever reach the first of
    // them.
    gentity_t* Named(const char* name)
    {
        for (int n = MAX_CLIENTS; n < server.numGameEntities(); n++)
        {
            gentity_t* e = entity(n);
            if (e->inuse && e->targetname && !strcmp(e->targetname, name))
                return e;
        }
        return nullptr;
    }
    // Works like Named but by classname. A charge made by Charge is called "testcharge", so a
    // search for "dynamite" does not pick it up.
    gentity_t* Find(const char* classname)
    {
        for (int n = MAX_CLIENTS; n < server.numGameEntities(); n++)
        {
            gentity_t* e = entity(n);
            if (e->inuse && e->classname && !strcmp(e->classname, classname))
                return e;
        }
        return nullptr;
    }

    // the map's marker turned into a resting charge of that kind at (x, y) on the floor
    gentity_t* Charge(int mod, int weapon, int teamNum, float x, float y)
    {
        // Only the classname is changed below, not the targetname, so the same marker is found
        // again when a test loops over several rows.
        gentity_t* e = Named("charge");
        EXPECT_NE(e, nullptr);
        e->s.eType = ET_MISSILE;
        e->classname = (char*)"testcharge";
        e->methodOfDeath = e->splashMethodOfDeath = mod;
        e->s.weapon = weapon;
        // A team number plus 4 stands for a charge not yet armed; arming brings it down to the
        // plain team number, which the loops wait for.
        e->s.teamNum = teamNum;
        // Progress is counted in health, so it starts at nothing here; tests that want a charge
        // one step from done raise it afterwards.
        e->health = 0;
        e->splashRadius = 300;
        e->timestamp = 0;
        VectorSet(e->r.mins, -12, -12, 0);
        VectorSet(e->r.maxs, 12, 12, 20);
        VectorSet(e->r.currentOrigin, x, y, 0);
        // A stationary trajectory stays at its base, so the base has to match the current origin
        // or the two would disagree about where the charge lies.
        VectorCopy(e->r.currentOrigin, e->s.pos.trBase);
        e->s.pos.trType = TR_STATIONARY;
        e->r.contents = 0x4000000; // corpse: the tool's trace sees it
        // With no think function and no think time, a fuse left from an earlier row cannot go off
        // on the reused marker.
        e->think = nullptr;
        e->nextthink = 0;
        e->r.ownerNum = ENTITYNUM_NONE;
        intptr_t args[2] = {(intptr_t)e, -1337};
        server.dispatch(32, args); // linked
        return e;
    }

    // the player with the pliers, looking steeply down at the spot 20 units ahead of him
    void Face(int n, float x, float y)
    {
        Place(n, x - 20, y, 0, 80);
        Arm(n, kPliers, false);
    }

    // attack held until the value changes (one step of the tool), at most `frames` frames
    template <typename T> bool Step(int n, const T* value, int frames = 20)
    {
        const T before = *value;
        for (int i = 0; i < frames; i++)
        {
            Think(n, true);
            if (*value != before)
                return true;
            server.runFrame();
        }
        return false;
    }

    int axis = -1;
    int allies = -1;
};

TEST_F(EngineerTool, EachStepArmsOwnDynamiteBySkillAndTheLastArmsIt)
{
    // Health has to pass 245 to arm: 35 steps of 7 give 245 and the 36th gives 252, while at 14 a
    // step 17 give 238 and the 18th gives 252.
    struct Row
    {
        int skill;
        int perStep;
        int steps;
    } rows[] = {{0, 7, 36}, {1, 7, 36}, {2, 14, 18}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.skill);
        gentity_t* d = Charge(MOD_DYNAMITE, kDynamite, TEAM_ALLIES + 4, -600, 600);
        d->parent = nullptr;
        client(allies)->sess.skill[SK_EXPLOSIVES_AND_CONSTRUCTION] = row.skill;
        Face(allies, -600, 600);
        int steps = 0;
        // The limit of 60 lies above the longest row, so a charge that never arms ends in a failed
        // count, not an endless loop.
        while (d->s.teamNum != TEAM_ALLIES && steps < 60)
        {
            const int before = d->health;
            ASSERT_TRUE(Step(allies, &d->health)) << "no step after " << steps;
            steps++;
            // The arming step is left out because it sets health to 5 instead of adding to it.
            if (d->s.teamNum != TEAM_ALLIES)
            {
                EXPECT_EQ(d->health - before, row.perStep);
            }
        }
        EXPECT_EQ(steps, row.steps);
        EXPECT_EQ(d->health, 5);
        EXPECT_EQ(d->nextthink - server.levelTime(), 30000) << "the tool's 30 s fuse";
        EXPECT_EQ(d->timestamp - server.levelTime(), 1000);
        EXPECT_EQ(d->parent, entity(allies)) << "an ownerless charge takes the planter";
        const auto sent = SentTo(allies);
        EXPECT_NE(std::find(sent.begin(), sent.end(),
                            "cp \"Dynamite is now armed with a 30 second timer!\" 1"),
                  sent.end());
        // back to a marker for the next row
        d->s.teamNum = 0;
        d->methodOfDeath = 0;
    }
}

TEST_F(EngineerTool, DynamiteArmedAtOwnObjectiveIsRemoved)
{
    gentity_t* d = Charge(MOD_DYNAMITE, kDynamite, TEAM_AXIS + 4, 500, 100);
    const int number = d->s.number;
    Face(axis, 500, 100);
    // Watches the slot's use, not its health: starting from zero health, the charge must be gone
    // within Step's 20 frames.
    ASSERT_TRUE(Step(axis, &d->inuse));
    EXPECT_FALSE(entity(number)->inuse);
    const auto sent = SentTo(axis);
    EXPECT_NE(std::find(sent.begin(), sent.end(),
                        "cp \"You cannot arm dynamite near a friendly objective!\" 1"),
              sent.end());
}

TEST_F(EngineerTool, DynamiteArmedAtTheEnemyObjectiveLogsItsOwnerAndPassesToThePlanter)
{
    const int owner = Join("Ansgar", TEAM_ALLIES);
    ASSERT_GE(owner, 0);
    gentity_t* d = Charge(MOD_DYNAMITE, kDynamite, TEAM_ALLIES + 4, 500, 100);
    d->parent = entity(owner);
    // At 7 a step, 245 becomes 252, so a single step arms the charge.
    d->health = 245;
    Face(allies, 500, 100);
    ASSERT_TRUE(Step(allies, &d->health));
    EXPECT_EQ(d->s.teamNum, TEAM_ALLIES);
    EXPECT_EQ(Find("trigger_objective_info")->scriptAccumBuffer[1], 1)
        << "\"dynamited\" on the objective";
    // The log must name the former owner although the parent has changed by the end. The newline
    // keeps client 1 from matching a line for client 12.
    EXPECT_NE(Console().find("Dynamite_Plant: " + std::to_string(owner) + "\n"), std::string::npos);
    EXPECT_EQ(d->parent, entity(allies)) << "the planter owns it now";
    const auto sent = SentTo(allies);
    EXPECT_EQ(std::find(sent.begin(), sent.end(),
                        "cp \"Dynamite is now armed with a 30 second timer!\" 1"),
              sent.end())
        << "planted, not just armed";
}

// spawnflags 1 and 2 together: an objective of both teams, and so the enemy's of either
TEST_F(EngineerTool, DynamiteArmedAtAnObjectiveOfBothTeamsIsPlantedByEitherTeam)
{
    gentity_t* objective = Find("trigger_objective_info");
    ASSERT_NE(objective, nullptr);
    objective->spawnflags = 3;
    const struct
    {
        int* engineer;
        int team;
        // The objective is not reset between rows, so the count runs on from 1 to 2.
        int dynamited; // the objective's "dynamited" count after this row
    } rows[] = {{&axis, TEAM_AXIS, 1}, {&allies, TEAM_ALLIES, 2}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.team);
        gentity_t* d = Charge(MOD_DYNAMITE, kDynamite, row.team + 4, 500, 100);
        d->parent = nullptr;
        d->health = 245;
        Face(*row.engineer, 500, 100);
        ASSERT_TRUE(Step(*row.engineer, &d->health));
        ASSERT_TRUE(d->inuse) << "not taken for a friendly objective";
        EXPECT_EQ(d->s.teamNum, row.team) << "armed";
        EXPECT_EQ(objective->scriptAccumBuffer[1], row.dynamited) << "\"dynamited\"";
        EXPECT_EQ(d->parent, entity(*row.engineer)) << "the planter owns it";
        const auto sent = SentTo(*row.engineer);
        EXPECT_EQ(std::find(sent.begin(), sent.end(),
                            "cp \"You cannot arm dynamite near a friendly objective!\" 1"),
                  sent.end());
        // Clears the spot for the next engineer, who is placed at the same point; the team number
        // in the sum gives each one a separate place to wait.
        Place(*row.engineer, 1500, 1500 - 200 * row.team, 0, 0);
        d->s.teamNum = 0; // back to a marker for the next row
        d->methodOfDeath = 0;
        d->think = nullptr;
        d->nextthink = 0;
    }
}

TEST_F(EngineerTool, PlacedDynamiteAtTheEnemyObjectiveIsDefusedByItsOwnersAfterASecond)
{
    // Alma (allies) plants at the Axis objective: armed at once
    Place(allies, 500, 100, 0, 0);
    Arm(allies, kDynamite, false);
    gentity_t* d = nullptr;
    // Attack is held until the module has spawned the dynamite itself, for at most 20 frames.
    for (int i = 0; i < 20 && !d; i++)
    {
        Think(allies, true);
        d = Find("dynamite");
        server.runFrame();
    }
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->s.teamNum, TEAM_ALLIES) << "placed armed";
    Place(allies, 1500, 1500, 0, 0);
    for (int i = 0; i < 10; i++)
        server.runFrame(); // comes to rest

    // Read only after the charge has settled, since the engineer must look at where it ended up,
    // not where it was dropped.
    const float x = d->r.currentOrigin[0];
    const float y = d->r.currentOrigin[1];
    Face(axis, x, y);
    // The frames already run may have used up the first second, so the refusal is checked only if
    // some of it is left.
    if (server.levelTime() < d->timestamp)
    {
        Think(axis, true);
        EXPECT_EQ(d->health, 5) << "not in the first second";
    }
    while (server.levelTime() < d->timestamp)
        server.runFrame();
    // One change is enough here: the first step that counts takes health from 5 straight to 255.
    ASSERT_TRUE(Step(axis, &d->health));
    EXPECT_EQ(d->health, 255);
    EXPECT_EQ(Named("safe")->scriptAccumBuffer[0], 1) << "\"defused\" on the brush";
    const int number = d->s.number;
    server.runFrame();
    server.runFrame();
    server.runFrame();
    // The slot may have been given to another entity by now, so being in use does not by itself
    // mean that the dynamite is still there.
    EXPECT_FALSE(entity(number)->inuse && entity(number)->methodOfDeath == MOD_DYNAMITE);
}

TEST_F(EngineerTool, SatchelChargeTakesEightyFourStepsToDisarm)
{
    gentity_t* s = Charge(MOD_SATCHEL, 27, TEAM_AXIS, -600, -600);
    Face(allies, -600, -600);
    int steps = 0;
    // 83 steps of 3 give 249, still below 250, and the 84th gives 252; the module then leaves
    // health at 255.
    while (s->health < 250 && steps < 100)
    {
        ASSERT_TRUE(Step(allies, &s->health));
        steps++;
    }
    EXPECT_EQ(steps, 84) << "3 a step";
    EXPECT_EQ(s->health, 255);
    EXPECT_EQ(s->nextthink - server.levelTime(), 100) << "freed shortly after";
}

TEST_F(EngineerTool, OwnLandmineArmsInTwentyOneStepsAndTheEnemyDefusesItForAMine)
{
    gentity_t* m = Charge(MOD_LANDMINE, 26, TEAM_AXIS + 4, -600, 300);
    Face(axis, -600, 300);
    int steps = 0;
    // 20 steps of 12 give 240 and the 21st gives 252, which arms the mine and puts its health back
    // to 0, so the defusing below also counts from zero.
    while (m->s.teamNum != TEAM_AXIS && steps < 40)
    {
        ASSERT_TRUE(Step(axis, &m->health));
        steps++;
    }
    EXPECT_EQ(steps, 21) << "12 a step";
    EXPECT_EQ(m->health, 0);
    EXPECT_EQ(m->r.contents, 0);
    EXPECT_EQ(m->nextthink - server.levelTime(), 2000);
    EXPECT_EQ(m->s.modelindex2, 0);

    // the enemy, once its second has passed: 3 a step
    Place(axis, 1500, 1500, 0, 0);
    Face(allies, -600, 300);
    while (server.levelTime() < m->timestamp)
        server.runFrame();
    // trodden on: a triggered mine shows itself to traces
    m->think = nullptr;
    // Dropping the think that arming had set for 2000 ms later keeps the mine as the test sets it
    // up.
    m->nextthink = 0;
    m->s.teamNum = TEAM_AXIS + 8;
    // Arming left the contents at 0, so they are put back for the tool's trace to find the mine.
    m->r.contents = 0x4000000;
    Think(allies, false); // one short command: a long one would fire twice
    const int number = m->s.number;
    steps = 0;
    // The last step frees the mine, so the loop also asks whether the slot still holds one.
    while (entity(number)->inuse && entity(number)->methodOfDeath == MOD_LANDMINE && steps < 100)
    {
        ASSERT_TRUE(Step(allies, &m->health)) << steps;
        steps++;
        if (!m->inuse)
            break;
    }
    EXPECT_EQ(steps, 84);
    EXPECT_FALSE(m->inuse);
    const auto sent = SentTo(allies);
    EXPECT_NE(std::find(sent.begin(), sent.end(), "cp \"Landmine defused...\" 1"), sent.end());
}

// A team at its mine limit: the tool hands the mine back with its ammunition and a share of
// the charge bar. At skill 3 the share is 0.33: 50000 - 30000 x 0.33 = 40100.
TEST_F(EngineerTool, AMineOverTheTeamLimitGivesBackAThirdOfTheChargeAtSkillThree)
{
    int placed = 0;
    for (int n = MAX_CLIENTS; n < server.numGameEntities(); n++)
    {
        gentity_t* e = entity(n);
        if (e->inuse && e->targetname && !strcmp(e->targetname, "minefield"))
        {
            // The markers stay where they are and get only a type, a means of death and a team,
            // which is enough for them to count towards the limit.
            e->s.eType = ET_MISSILE;
            e->methodOfDeath = MOD_LANDMINE;
            e->s.teamNum = TEAM_AXIS; // armed
            placed++;
        }
    }
    ASSERT_EQ(placed, 10);
    gentity_t* m = Charge(MOD_LANDMINE, 26, TEAM_AXIS + 4, -600, 300);
    client(axis)->sess.skill[SK_EXPLOSIVES_AND_CONSTRUCTION] = 3;
    Face(axis, -600, 300);
    // Set after Face, just before the tool is used, so that the refund is worked out from exactly
    // 50000.
    client(axis)->ps.classWeaponTime = 50000;
    ASSERT_TRUE(Step(axis, &m->inuse));
    EXPECT_EQ(client(axis)->ps.classWeaponTime, 40100);
    const auto sent = SentTo(axis);
    EXPECT_NE(
        std::find(sent.begin(), sent.end(), "cp \"Your team has too many landmines placed...\" 1"),
        sent.end());
}

} // namespace
} // namespace combattest
