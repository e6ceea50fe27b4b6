// The door checks of the bots' route planning over a scripted entity table:
// which use entities open a door, through relays, and whether a bot standing
// somewhere is struck by a door while it opens, with every part put back.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "g_vexabot.h"
#include "sight_host.h"

namespace
{

// Checks the door queries of route planning on a small scripted scene: one door made of two parts,
// and a button that targets it. The tests cover whether a use entity opens the door, whether a
// hull is struck while the door moves, how the text requests for both are parsed, and which entity
// a player's use would reach. Most tests start from the working scene and alter a field or two, so
// the changed answer can be traced to that field. DoorSweep reduces the door to a single part and
// scripts the contact test that a sweep calls for each position.
class Doors : public WorldTest
{
  protected:
    static constexpr int kDoor = 100;
    static constexpr int kPart = 101;
    static constexpr int kButton = 110;

    void SetUp() override
    {
        WorldTest::SetUp();
        // Also clears the contact callback and the contact counter that the sweep tests rely on.
        sight = SightHost();
        dllEntry(SightSyscall);
        level.maxclients = 8;
        level.num_entities = 300;
        Bot_ResetHandles();
        // a two-part sliding door named "gate" with model 5
        gentity_t* a = Door(kDoor, "func_door");
        gentity_t* b = Door(kPart, "func_door");
        // Both parts name the first one as master and hang on its chain, which makes them one
        // door. The checks can then treat a lock or a wrong callback on either part as a matter
        // for the whole group.
        a->teammaster = b->teammaster = a;
        a->teamchain = b;
        // The parts carry different models, and 5 belongs to the master. The checks pass 5 with
        // the door number, so a mismatch such as 6 is refused even though the other part has it.
        a->s.modelindex = 5;
        b->s.modelindex = 6;
        gentity_t* button = AddEntity(kButton, "func_button", ET_MOVER);
        button->r.linked = ktrue;
        button->use = Use_BinaryMover;
        // Entities keep the pointer and not a copy, so names have to be string literals or other
        // text that outlives the test.
        button->target = (char*)"gate";
    }

    // Builds a linked brush part with the shared name "gate", 8 units thick, 64 wide and 96 high.
    // Callers still have to join it to a team.
    static gentity_t* Door(int num, const char* classname)
    {
        gentity_t* d = AddEntity(num, classname, ET_MOVER);
        d->targetname = (char*)"gate";
        d->use = Use_BinaryMover;
        d->r.linked = ktrue;
        d->r.bmodel = ktrue;
        d->r.contents = 1;
        VectorSet(d->r.mins, -4, -32, 0);
        VectorSet(d->r.maxs, 4, 32, 96);
        return d;
    }

    // The spawnflags restrict which team may pass through the relay; 0 leaves it open to both.
    static gentity_t* Relay(int num, const char* name, const char* target, int spawnflags = 0)
    {
        gentity_t* r = AddEntity(num, "target_relay", ET_GENERAL);
        r->targetname = (char*)name;
        r->target = (char*)target;
        r->use = target_relay_use;
        r->spawnflags = spawnflags;
        return r;
    }

    // Turns the null that NG_DoorRelay returns for a working chain into an empty string, so ""
    // means the door opens and any other text is the reason it does not.
    static std::string Reason(int use, int* team = nullptr)
    {
        const char* word = NG_DoorRelay(use, kDoor, team);
        return word ? word : "";
    }
};

TEST_F(Doors, ButtonOpensTheDoorItTargets)
{
    EXPECT_EQ(VKR_NavDoorUseMatches(kButton, kDoor, 5), 1);
    g_entities[kButton].allowteams = 0; // no restriction
    EXPECT_EQ(VKR_NavDoorUseMatches(kButton, kDoor, 5), 1);
    // another model, a key, or a part that is no binary mover: never
    EXPECT_EQ(VKR_NavDoorUseMatches(kButton, kDoor, 6), 0);
    // The key sits on the second part and not on the one asked about, which shows that the whole
    // team of parts is examined.
    g_entities[kPart].key = 2;
    EXPECT_EQ(VKR_NavDoorUseMatches(kButton, kDoor, 5), 0);
    g_entities[kPart].key = 0;
    g_entities[kPart].use = nullptr;
    EXPECT_EQ(VKR_NavDoorUseMatches(kButton, kDoor, 5), 0);
}

TEST_F(Doors, DoorPartUsedDirectlyUnlessFlagged)
{
    // A door part can be its own use entity, with no button between. Spawnflag 0x80 on the part
    // withdraws that.
    EXPECT_EQ(VKR_NavDoorUseMatches(kPart, kDoor, 5), 1);
    g_entities[kPart].spawnflags = 0x80;
    EXPECT_EQ(VKR_NavDoorUseMatches(kPart, kDoor, 5), 0);
}

TEST_F(Doors, UseChainReasonWords)
{
    // Each row changes the working scene in its own way and names the reason expected. The lambdas
    // capture nothing, which is what allows them to be stored as plain function pointers.
    struct Case
    {
        const char* name;
        void (*arrange)(gentity_t* button);
        const char* reason;
    } cases[] = {
        {"direct", [](gentity_t*) {}, ""},
        {"no target", [](gentity_t* b) { b->target = nullptr; }, "button_has_no_target"},
        {"damageable", [](gentity_t* b) { b->takedamage = ktrue; }, "unusable_button"},
        {"unlinked", [](gentity_t* b) { b->r.linked = kfalse; }, "unusable_button"},
        {"class", [](gentity_t* b) { b->classname = (char*)"func_static"; },
         "unsupported_use_class"},
        {"callback", [](gentity_t* b) { b->use = target_relay_use; }, "unknown_button_callback"},
        {"scripted", [](gentity_t* b) { b->scriptName = (char*)"lever"; },
         "scripted_button_requires_review"},
        {"disabled user",
         [](gentity_t* b)
         {
             b->classname = (char*)"func_invisible_user";
             b->use = use_invisible_user;
             b->spawnflags = 1;
         },
         "button_disabled"},
        {"missing", [](gentity_t* b) { b->target = (char*)"nowhere"; },
         "ambiguous_or_missing_button_target"},
        {"two targets",
         [](gentity_t*)
         {
             // The two door parts already share the name "gate" without being ambiguous, as they
             // are one team. A lamp with the same name is a second, unrelated target.
             gentity_t* lamp = AddEntity(150, "light", ET_GENERAL);
             lamp->targetname = (char*)"gate";
         },
         "ambiguous_or_missing_button_target"},
        {"other action",
         [](gentity_t* b)
         {
             b->target = (char*)"boom";
             AddEntity(150, "func_explosive", ET_EXPLOSIVE)->targetname = (char*)"boom";
         },
         "unsupported_relay_action"},
        {"relay",
         [](gentity_t* b)
         {
             b->target = (char*)"r1";
             Relay(150, "r1", "gate");
         },
         ""},
        {"relay both teams flags",
         [](gentity_t* b)
         {
             b->target = (char*)"r1";
             // Flag 1 limits the relay to one team and flag 2 to the other, so 3 leaves nobody.
             Relay(150, "r1", "gate", 3);
         },
         "relay_team_disallows_all"},
        {"relay against button team",
         [](gentity_t* b)
         {
             b->target = (char*)"r1";
             // The masks are intersected along the chain: 1 from the button and 2 from the relay
             // share no bit, so no team is left, although either one alone would let a team
             // through.
             b->allowteams = 1;
             Relay(150, "r1", "gate", 2);
         },
         "relay_team_disallows_all"},
        {"scripted relay",
         [](gentity_t* b)
         {
             b->target = (char*)"r1";
             Relay(150, "r1", "gate")->scriptName = (char*)"s";
         },
         "unsupported_relay_action"},
        {"cycle",
         [](gentity_t* b)
         {
             b->target = (char*)"r1";
             // The two relays point at each other, so without a check for relays already visited
             // the walk would never reach a door or an end.
             Relay(150, "r1", "r2");
             Relay(151, "r2", "r1");
         },
         "relay_cycle"},
        {"eight relays",
         [](gentity_t* b)
         {
             b->target = (char*)"r0";
             static const char* names[] = {"r0", "r1", "r2", "r3", "r4", "r5", "r6", "r7", "gate"};
             // Relay i is named names[i] and targets names[i + 1], so this chain passes through
             // eight relays, r0 to r7, before the door. The next row has seven and is accepted,
             // which puts the limit between the two.
             for (int i = 0; i < 8; i++)
                 Relay(150 + i, names[i], names[i + 1]);
         },
         "relay_depth_budget"},
        {"seven relays",
         [](gentity_t* b)
         {
             b->target = (char*)"r0";
             static const char* names[] = {"r0", "r1", "r2", "r3", "r4", "r5", "r6", "gate"};
             for (int i = 0; i < 7; i++)
                 Relay(150 + i, names[i], names[i + 1]);
         },
         ""},
    };
    for (const Case& c : cases)
    {
        // Rebuilds the scene before each row, since the one before may have changed the button or
        // added relays and lamps.
        SetUp();
        c.arrange(&g_entities[kButton]);
        EXPECT_EQ(Reason(kButton), c.reason) << c.name;
        // The yes-or-no check has to agree with the reason: an empty text goes with 1, any other
        // with 0.
        EXPECT_EQ(VKR_NavDoorUseMatches(kButton, kDoor, 5), c.reason[0] ? 0 : 1) << c.name;
    }
    // No entity was placed at number 10, so it is refused before a chain is followed.
    EXPECT_EQ(Reason(10), "unknown_use_entity");
}

TEST_F(Doors, TeamMaskFollowsButtonAndRelays)
{
    g_entities[kButton].allowteams = 2;
    int team = 0;
    EXPECT_EQ(Reason(kButton, &team), "");
    EXPECT_EQ(team, 2);
    // With the button open to both teams (0) the mask comes from the relay alone, 1 here. In the
    // first half it came from the button, which targets the door directly.
    g_entities[kButton].target = (char*)"r1";
    g_entities[kButton].allowteams = 0;
    Relay(150, "r1", "gate", 1);
    EXPECT_EQ(Reason(kButton, &team), "");
    EXPECT_EQ(team, 1);
}

// ---- sweeps ----

class DoorSweep : public Doors
{
  protected:
    void SetUp() override
    {
        Doors::SetUp();
        // one sliding part travelling 100 units along +x
        g_entities[kDoor].teamchain = nullptr;
        // Taking the second part out of the chain and out of use leaves one moving part, so
        // contact calls can be counted per position.
        g_entities[kPart].inuse = kfalse;
        VectorSet(g_entities[kDoor].pos1, 0, 0, 0);
        VectorSet(g_entities[kDoor].pos2, 100, 0, 0);
    }

    // Turns the door into a rotating one that swings 90 degrees about the vertical axis. Tests may
    // call it again to change just the spawnflags.
    static gentity_t* Swing(int spawnflags = 0)
    {
        gentity_t* d = &g_entities[kDoor];
        d->classname = (char*)"func_door_rotating";
        d->angle = 90;
        VectorSet(d->rotate, 0, 1, 0);
        d->spawnflags = spawnflags;
        VectorSet(d->r.currentOrigin, 0, 0, 0);
        return d;
    }

    // the swinging leaf strikes a hull on the side it turns to beyond 45 degrees
    static bool SwingContact(const float* mins, const float* maxs, const gentity_t* part)
    {
        const float yaw = part->r.currentAngles[1];
        // Positive yaw strikes hulls wholly on the +x side and negative yaw those on the -x side,
        // both within 64 units of the hinge. A hull across x = 0 is not struck by either.
        if (yaw > 45 && maxs[1] > 0 && mins[1] < 64 && maxs[0] > -64 && mins[0] < 64)
            return mins[0] > 0;
        if (yaw < -45 && maxs[1] > 0 && mins[1] < 64 && maxs[0] > -64 && mins[0] < 64)
            return maxs[0] < 0;
        return false;
    }
};

TEST_F(DoorSweep, SlidingDoorIsSampledEveryFourUnits)
{
    const vec3_t feet = {0, 300, 0};
    EXPECT_EQ(VKR_NavDoorSweepSafe(kDoor, feet, 15, 60, 2), 1);
    // The 100 units of travel in steps of 4 make 25 steps, and counting both ends gives 26
    // positions with one contact test each.
    EXPECT_EQ(sight.contactCalls, 26);
}

TEST_F(DoorSweep, RotatingDoorIsSampledEveryTwoDegreesBothWays)
{
    Swing();
    const vec3_t feet = {0, 300, 0};
    EXPECT_EQ(VKR_NavDoorSweepSafe(kDoor, feet, 15, 60, 2), 1);
    // 90 degrees in steps of 2 make 45 steps, or 46 positions with both ends. The door may open
    // either way, so it is tested twice: 92.
    EXPECT_EQ(sight.contactCalls, 92);
    // The counter adds up over calls, so it is cleared to count the one-way sweep by itself.
    sight.contactCalls = 0;
    Swing(32); // opens one way only
    EXPECT_EQ(VKR_NavDoorSweepSafe(kDoor, feet, 15, 60, 2), 1);
    EXPECT_EQ(sight.contactCalls, 46);
}

TEST_F(DoorSweep, HullInTheSwingOnEitherSideIsUnsafe)
{
    sight.contact = SwingContact;
    Swing();
    const vec3_t front = {30, 30, 0};
    const vec3_t back = {-30, 30, 0};
    const vec3_t away = {0, 500, 0};
    // The hull at x = 30 stays clear of x = 0 and is hit once the yaw passes 45. The one at x =
    // -30 needs a yaw below -45, so this pair shows that both directions are swept. The hull at y
    // = 500 is beyond the leaf's reach.
    EXPECT_EQ(VKR_NavDoorSweepSafe(kDoor, front, 15, 60, 2), 0);
    EXPECT_EQ(VKR_NavDoorSweepSafe(kDoor, back, 15, 60, 2), 0);
    EXPECT_EQ(VKR_NavDoorSweepSafe(kDoor, away, 15, 60, 2), 1);
    Swing(32);
    // With spawnflag 32 the negative swing is left out, so the same spot that was struck a moment
    // ago is now clear.
    EXPECT_EQ(VKR_NavDoorSweepSafe(kDoor, back, 15, 60, 2), 1);
}

TEST_F(DoorSweep, EveryPartIsBackAfterTheSweep)
{
    // two parts again, one of them struck half way
    gentity_t* a = &g_entities[kDoor];
    gentity_t* b = &g_entities[kPart];
    b->inuse = ktrue;
    a->teamchain = b;
    VectorSet(b->pos1, 0, 64, 0);
    VectorSet(b->pos2, 0, 164, 0);
    // The origin lies away from pos1, and the second part gets an odd angle and flag as well, so a
    // sweep that put parts back to their closed position instead of their former state would fail.
    VectorSet(a->r.currentOrigin, 1, 2, 3);
    VectorSet(b->r.currentOrigin, 0, 64, 0);
    VectorSet(b->r.currentAngles, 0, 15, 0);
    b->r.svFlags = 0x40;
    const entityShared_t beforeA = a->r, beforeB = b->r;
    // The second part moves from y = 64 to 164, so at 4 units a step it first passes 110 at y =
    // 112, after twelve steps. The sweep therefore ends early, and the restore has to work from
    // the middle of the travel too.
    sight.contact = [](const float*, const float*, const gentity_t* part)
    { return part->r.currentOrigin[1] > 110; };
    const vec3_t feet = {0, 0, 0};
    EXPECT_EQ(VKR_NavDoorSweepSafe(kDoor, feet, 15, 60, 2), 0);
    EXPECT_EQ(memcmp(&a->r, &beforeA, sizeof(beforeA)), 0);
    EXPECT_EQ(memcmp(&b->r, &beforeB, sizeof(beforeB)), 0);
    EXPECT_TRUE(a->r.linked);
}

TEST_F(DoorSweep, BadHullsAreRefusedWithoutAnyTest)
{
    const vec3_t feet = {0, 300, 0};
    const vec3_t far = {0, 2000000, 0};
    // The first four calls change the accepted numbers 15, 60 and 2, the fifth moves the feet far
    // out of range, and the sixth names a button instead of a door.
    EXPECT_EQ(VKR_NavDoorSweepSafe(kDoor, feet, 40, 100, 2), 0);
    EXPECT_EQ(VKR_NavDoorSweepSafe(kDoor, feet, 15, 29, 2), 0);
    EXPECT_EQ(VKR_NavDoorSweepSafe(kDoor, feet, 15, 60, 20), 0);
    // NaN compares false with everything, so a plain "greater than the limit" test would let it
    // through; the range check must refuse it as well.
    EXPECT_EQ(VKR_NavDoorSweepSafe(kDoor, feet, NAN, 60, 2), 0);
    EXPECT_EQ(VKR_NavDoorSweepSafe(kDoor, far, 15, 60, 2), 0);
    EXPECT_EQ(VKR_NavDoorSweepSafe(kButton, feet, 15, 60, 2), 0);
    // A zero count shows that the refusal comes before any part is moved, and not from a contact
    // found on the way.
    EXPECT_EQ(sight.contactCalls, 0);
}

TEST_F(DoorSweep, StatisticTextsAreParsedWhole)
{
    // Sends the text the way a real request arrives and returns the answer. The -99 set beforehand
    // cannot be mistaken for a reply of 0 or 1, so a request that nobody answers shows up. A
    // negative number for about sends the handle made from a null entity.
    auto stat = [](const char* text, int about)
    {
        Msg_EntityStat s;
        memset(s.m_StatName, 0, sizeof(s.m_StatName));
        K_strncpyz(s.m_StatName, text, sizeof(s.m_StatName));
        s.m_Result.udata.m_Int = -99;
        ND_SendMessage(MessageHelper(GEN_MSG_ENTITYSTAT, &s, sizeof(s)),
                       HandleFromEntity(about >= 0 ? &g_entities[about] : nullptr));
        return s.m_Result.udata.m_Int;
    };
    EXPECT_EQ(stat("vkr_door_sweep:100:5:0,300,0:15:60", kPlayer), 1);
    // One stray character after the last number is enough to turn an accepted request into a
    // refusal.
    EXPECT_EQ(stat("vkr_door_sweep:100:5:0,300,0:15:60x", kPlayer), 0);
    // The model number must match the door as well, here 6 against the door's 5.
    EXPECT_EQ(stat("vkr_door_sweep:100:6:0,300,0:15:60", kPlayer), 0);
    EXPECT_EQ(stat("vkr_door_sweep:100:5:0,300:15:60", kPlayer), 0);
    // In this request the entity the message is about is the use entity, while the text names the
    // door and its model.
    EXPECT_EQ(stat("vkr_use_door:100:5", kButton), 1);
    EXPECT_EQ(stat("vkr_use_door:100:6", kButton), 0);
    // malformed texts, text after the two values and no use entity all answer 0
    EXPECT_EQ(stat("vkr_use_door:100:5 ", kButton), 0);
    EXPECT_EQ(stat("vkr_use_door:100", kButton), 0);
    EXPECT_EQ(stat("vkr_use_door:100:5", -1), 0);
}

} // namespace

namespace
{
TEST_F(Doors, DoorSpeedRequestIsParsedWhole)
{
    playerState_t& ps = player->client->ps;
    // The speed and its scales are set here so that the two gaits compared below come out
    // different.
    ps.speed = 320;
    ps.runSpeedScale = 0.8f;
    ps.sprintSpeedScale = 1.1f;
    ps.crouchSpeedScale = 0.25f;
    auto speed = [](const char* text, int about)
    {
        Msg_EntityStat s;
        memset(s.m_StatName, 0, sizeof(s.m_StatName));
        K_strncpyz(s.m_StatName, text, sizeof(s.m_StatName));
        // A refusal answers -1 here, unlike the 0 of the door requests, so the starting value has
        // to differ from that too.
        s.m_Result.udata.m_Int = -99;
        ND_SendMessage(MessageHelper(GEN_MSG_ENTITYSTAT, &s, sizeof(s)),
                       HandleFromEntity(&g_entities[about]));
        return s.m_Result.udata.m_Int;
    };
    const int run = speed("vkr_door_speed:0:0", kPlayer);
    EXPECT_GT(run, 0);
    EXPECT_LT(run, 1000);
    // Only the order of the two speeds and a broad range are checked, so the exact formula can
    // change without breaking this test.
    EXPECT_LT(speed("vkr_door_speed:1:0", kPlayer), run);
    EXPECT_EQ(speed("vkr_door_speed:0:0 ", kPlayer), -1);
    // The first number accepts 0 and 1; 2 is refused rather than brought into range.
    EXPECT_EQ(speed("vkr_door_speed:2:0", kPlayer), -1);
    EXPECT_EQ(speed("vkr_door_speed:0", kPlayer), -1);
    // The request text is the valid one from the start, so the player's death alone causes the
    // refusal.
    player->health = 0;
    EXPECT_EQ(speed("vkr_door_speed:0:0", kPlayer), -1);
}
} // namespace

namespace
{
TEST_F(Doors, UseIdentityNamesWhatAUseWouldActOn)
{
    Hit(kButton, 30);
    EXPECT_EQ(VkrNavUseIdentity(player), kButton);
    // A usable button is settled by the first trace, with no second look. The assertion stops the
    // test here if the list is empty, before its first entry is read.
    ASSERT_EQ(world.traces.size(), 1u);
    EXPECT_EQ(world.traces[0].mask, 0x6000081);
    // The player is passed to the trace as the entity to ignore, so the look does not stop at his
    // own body.
    EXPECT_EQ(world.traces[0].passEntityNum, kPlayer);

    Hit(kDoor, 20);
    EXPECT_EQ(VkrNavUseIdentity(player), kDoor);
    g_entities[kPart].key = 4; // a locked part locks the group
    // Two hits are queued because a locked door does not settle the look: the trigger pass runs as
    // well and has to meet the same door.
    Hit(kDoor, 20);
    Hit(kDoor, 20);
    EXPECT_EQ(VkrNavUseIdentity(player), -1);
    g_entities[kPart].key = 0;

    // something of no interest: the trigger pass looks again
    world.traces.clear();
    AddEntity(150, "misc_model", ET_GENERAL);
    Hit(150, 10);
    // The hits are used up in order, so the first trace meets the model and the second the button
    // behind it.
    Hit(kButton, 30);
    EXPECT_EQ(VkrNavUseIdentity(player), kButton);
    ASSERT_EQ(world.traces.size(), 2u);
    // This mask is the first one with 0x40000000 added, which lets the second pass meet triggers.
    EXPECT_EQ(world.traces[1].mask, 0x46000081);

    // an item in the way ends the look at once
    world.traces.clear();
    AddEntity(151, "item_health", ET_ITEM);
    Hit(151, 10);
    EXPECT_EQ(VkrNavUseIdentity(player), -1);
    // A count of one is what separates an item from the uninteresting model above, where a second
    // trace followed.
    EXPECT_EQ(world.traces.size(), 1u);

    // a mounted gunner or a dead player uses nothing
    world.traces.clear();
    player->active = ktrue;
    EXPECT_EQ(VkrNavUseIdentity(player), -1);
    // Cleared so that the zero health is the only reason left for the next refusal.
    player->active = kfalse;
    player->health = 0;
    EXPECT_EQ(VkrNavUseIdentity(player), -1);
    // Both refusals come before a trace is made, so asking on behalf of such a player costs no
    // look into the world.
    EXPECT_TRUE(world.traces.empty());
}
} // namespace
