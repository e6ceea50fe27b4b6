// Objective records the bots read: plants bound to their objective, defuses,
// flag captures, and the one bomb an objective holds.
#include <gtest/gtest.h>

#include <cstring>

#include "g_vexabot.h"
#include "sight_host.h"

namespace
{

// Each test sets up a small level, reports events through the Bot_Event functions and reads the
// result back through Stat, the way a bot would ask for it. SetUp links trigger 100 to the
// explosive wall 101, and the tests add dynamite from 150 up. In the answers for
// vkr_objective_bomb, a number from 0 up is the bomb's entity, -1 means there is none, and -2
// means a bomb is there but cannot be tied to the objective for certain.
class ObjectiveRecords : public WorldTest
{
  protected:
    static constexpr int kTrigger = 100;
    static constexpr int kTarget = 101;

    void SetUp() override
    {
        WorldTest::SetUp();
        sight = SightHost();
        dllEntry(SightSyscall);
        level.maxclients = 8;
        level.num_entities = 300;
        // With this gametype the bomb is answered from the recorded plants. Tests that set 3 or 5
        // get other rules.
        g_gametype.integer = 2;
        Bot_ResetHandles();
        // The tests compare exact counts, so records kept from an earlier test in the same process
        // would break them.
        VKR_ClearObjectiveRecords();
        gentity_t* toi = AddEntity(kTrigger, "trigger_objective_info", ET_OID_TRIGGER);
        toi->spawnflags = 1;
        gentity_t* wall = AddEntity(kTarget, "func_explosive", ET_EXPLOSIVE);
        wall->constructibleStats.weaponclass = 2;
        // This link is how the trigger leads to the wall, whose weaponclass helps decide whether a
        // plant may bind.
        toi->target_ent = wall;
    }

    // Makes a dynamite that counts as armed. The effect time is the current level time, so set
    // level.time first if it matters.
    static gentity_t* Dynamite(int num)
    {
        gentity_t* d = AddEntity(num, "dynamite", ET_MISSILE);
        d->s.weapon = 15;
        d->methodOfDeath = 26;
        d->health = 5;
        d->s.teamNum = 2;
        d->s.effect1Time = level.time;
        return d;
    }

    // Asks one named statistic about an entity. The handler writes its answer into the same struct
    // that was sent, so the result is read from there after the call.
    static int Stat(const char* name, int about)
    {
        Msg_EntityStat s;
        memset(s.m_StatName, 0, sizeof(s.m_StatName));
        K_strncpyz(s.m_StatName, name, sizeof(s.m_StatName));
        // No handler answer used here is -99, so getting it back means the question was left
        // unanswered.
        s.m_Result.udata.m_Int = -99;
        ND_SendMessage(MessageHelper(GEN_MSG_ENTITYSTAT, &s, sizeof(s)),
                       HandleFromEntity(&g_entities[about]));
        return s.m_Result.udata.m_Int;
    }
};

TEST_F(ObjectiveRecords, PlantBindsTheBombAndDefuseReleasesIt)
{
    Dynamite(150);
    Bot_Event_VKRObjectiveAction(kMate, 150, 1, kTrigger);
    EXPECT_EQ(Stat("vkr_objective_bomb", kTrigger), 150);
    EXPECT_EQ(Stat("vkr_bomb_plant_count", kMate), 1);
    EXPECT_EQ(Stat("vkr_last_plant_bomb", kMate), 150);
    EXPECT_EQ(Stat("vkr_last_plant_objective", kMate), kTrigger);

    // Action 2 is the defuse. The objective is given as -1, so the binding has to be found from
    // bomb number 150.
    Bot_Event_VKRObjectiveAction(kEnemy, 150, 2, -1);
    EXPECT_EQ(Stat("vkr_bomb_defuse_count", kEnemy), 1);
    // still armed but no longer bound: the binding is not sound
    EXPECT_EQ(Stat("vkr_objective_bomb", kTrigger), -2);
    g_entities[150].inuse = kfalse;
    EXPECT_EQ(Stat("vkr_objective_bomb", kTrigger), -1);
}

TEST_F(ObjectiveRecords, TwoBombsOnOneObjectiveAreAmbiguous)
{
    Dynamite(150);
    Dynamite(151);
    Bot_Event_VKRObjectiveAction(kMate, 150, 1, kTrigger);
    Bot_Event_VKRObjectiveAction(kMate, 151, 1, kTrigger);
    // Neither bomb may win by being first or last. The planter is still credited with both.
    EXPECT_EQ(Stat("vkr_objective_bomb", kTrigger), -2);
    EXPECT_EQ(Stat("vkr_bomb_plant_count", kMate), 2);
}

TEST_F(ObjectiveRecords, ReusedBombSlotSpoilsEveryAnswer)
{
    Dynamite(150);
    Bot_Event_VKRObjectiveAction(kMate, 150, 1, kTrigger);
    Bot_Event_EntityDeleted(&g_entities[150]); // freed and taken again
    // Same number, same fields and same level time as the first bomb: only the deletion event
    // above tells the two apart.
    Dynamite(150);
    EXPECT_EQ(Stat("vkr_objective_bomb", kTrigger), -2);
}

TEST_F(ObjectiveRecords, PlantAtAnIneligibleObjectiveCountsWithoutBinding)
{
    g_gametype.integer = 5;
    g_entities[kTarget].constructibleStats.weaponclass = 1;
    Dynamite(150);
    Bot_Event_VKRObjectiveAction(kMate, 150, 1, kTrigger);
    EXPECT_EQ(Stat("vkr_bomb_plant_count", kMate), 1);
    // Both conditions are restored before asking, so the -2 shows that the plant itself left no
    // binding, not that the question was refused.
    g_gametype.integer = 2;
    g_entities[kTarget].constructibleStats.weaponclass = 2;
    EXPECT_EQ(Stat("vkr_objective_bomb", kTrigger), -2);
}

TEST_F(ObjectiveRecords, FlagCapturesAreRecordedForValidNumbersOnly)
{
    level.time = 5000;
    Bot_Event_VKRFlagCapture(kMate, 120, 121);
    Bot_Event_VKRFlagCapture(kMate, 5, 121);    // trigger in the client slots
    Bot_Event_VKRFlagCapture(kMate, 120, 2000); // flag outside the table
    Bot_Event_VKRFlagCapture(70, 120, 121);     // no client
    // Only the first of the four calls passes. The parent checked below also shows that the
    // refused 2000 did not overwrite 121.
    EXPECT_EQ(Stat("vkr_flag_capture_count", kMate), 1);
    EXPECT_EQ(Stat("vkr_last_flag_capture_time", kMate), 5000);
    EXPECT_EQ(Stat("vkr_last_flag_capture_parent", kMate), 121);
    // the records are the server's own: a level start clears them
    Bot_Interface_InitHandles();
    EXPECT_EQ(Stat("vkr_flag_capture_count", kMate), 0);
}

// both flag triggers report a delivery: the carrier, the trigger and the flag's home
TEST_F(ObjectiveRecords, FlagTriggersReportDeliveries)
{
    static const struct
    {
        void (*spawn)(gentity_t*);
        int spawnflags;
    } triggers[] = {
        {SP_trigger_flagonly, 1},
        {SP_trigger_flagonly, 1 | 4},
        {SP_trigger_flagonly_multiple, 1},
        {SP_trigger_flagonly_multiple, 1 | 4},
    };
    level.time = 7000;
    level.clients = g_clients; // the deliveries are scored
    AddEntity(121, "team_CTF_redflag", ET_ITEM);
    // The records are not cleared between rows, so the count runs on from 1 to 4.
    int expected = 0;
    for (const auto& row : triggers)
    {
        gentity_t* trigger = AddEntity(120, "trigger_flagonly", 0);
        trigger->spawnflags = row.spawnflags;
        level.spawning = ktrue;
        row.spawn(trigger);
        level.spawning = kfalse;
        gclient_t* carrier = g_entities[kMate].client;
        // Each row starts without the flag, whatever the previous row's delivery left in the
        // carrier's powerups.
        carrier->ps.powerups[PW_REDFLAG] = 0;
        trigger->touch(trigger, &g_entities[kMate], nullptr); // no flag: nothing
        EXPECT_EQ(Stat("vkr_flag_capture_count", kMate), expected);
        carrier->ps.powerups[PW_REDFLAG] = 0x7fffffff;
        // The delivery takes the flag's home from the carrier, so this number must come back as
        // the parent.
        carrier->flagParent = 121;
        trigger->touch(trigger, &g_entities[kMate], nullptr);
        EXPECT_EQ(Stat("vkr_flag_capture_count", kMate), ++expected) << row.spawnflags;
        EXPECT_EQ(Stat("vkr_last_flag_capture_trigger", kMate), 120);
        EXPECT_EQ(Stat("vkr_last_flag_capture_parent", kMate), 121);
        EXPECT_EQ(Stat("vkr_last_flag_capture_time", kMate), 7000);
        // Blanks the slot so that the next spawn function inherits no flags or touch handler. The
        // entity number is wiped with the rest and has to be put back.
        memset(trigger, 0, sizeof(*trigger));
        trigger->s.number = 120;
    }
}

} // namespace

namespace
{

// Gives the trigger a box, so that distances from its centre to a bomb can be checked.
class ObjectiveStats : public ObjectiveRecords
{
  protected:
    void SetUp() override
    {
        ObjectiveRecords::SetUp();
        gentity_t* toi = &g_entities[kTrigger];
        VectorSet(toi->r.absmin, 0, 0, 0);
        VectorSet(toi->r.absmax, 200, 200, 100); // centre (100, 100, 50)
    }
    static void Place(int bomb, float x, float y, float z)
    {
        VectorSet(g_entities[bomb].r.currentOrigin, x, y, z);
    }
};

TEST_F(ObjectiveStats, OutsideTheBoundBombTypeTheNearestArmedDynamiteWithin512Answers)
{
    // No plant is reported in this test: with gametype 3 the answer rests on distance and the
    // planted flag alone.
    g_gametype.integer = 3;
    Dynamite(150);
    Place(150, 100, 100 + 400, 50); // 400 away
    Dynamite(151);
    Place(151, 100 + 300, 100, 50); // 300 away
    Dynamite(152);
    Place(152, 100, 100, 50 + 600); // beyond reach
    level.vkrBombPlanted = kfalse;
    // Three dynamites exist, but without the planted flag none of them is considered.
    EXPECT_EQ(Stat("vkr_objective_bomb", kTrigger), -1);
    level.vkrBombPlanted = ktrue;
    EXPECT_EQ(Stat("vkr_objective_bomb", kTrigger), 151);
    g_entities[151].inuse = kfalse;
    EXPECT_EQ(Stat("vkr_objective_bomb", kTrigger), 150);
    // The limit is strict, and 152 is 600 away, so no candidate remains.
    Place(150, 100, 100 + 512, 50); // exactly 512: not below
    EXPECT_EQ(Stat("vkr_objective_bomb", kTrigger), -1);
    // not an objective trigger: the record is left as it was
    EXPECT_EQ(Stat("vkr_objective_bomb", kTarget), -99);
}

TEST_F(ObjectiveStats, BombPlantedAndObjectiveContactRead0Or1)
{
    level.vkrBombPlanted = ktrue;
    EXPECT_EQ(Stat("vkr_bomb_planted", kMate), 1);
    level.vkrBombPlanted = kfalse;
    // The flag belongs to the level, so asking about the trigger works as well as asking about a
    // client.
    EXPECT_EQ(Stat("vkr_bomb_planted", kTrigger), 0);
    // Any nonzero contact value such as 3 must be reported as 1, not passed through.
    g_entities[kMate].client->vkrObjectiveContact = 3;
    EXPECT_EQ(Stat("vkr_objective_contact", kMate), 1);
    g_entities[kMate].client->vkrObjectiveContact = 0;
    EXPECT_EQ(Stat("vkr_objective_contact", kMate), 0);
    // no client record: untouched
    EXPECT_EQ(Stat("vkr_objective_contact", kTrigger), -99);
}

} // namespace
