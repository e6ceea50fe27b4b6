// Props in the real module: chairs pushed, falling and breaking, boxes settling on
// the floor, the desk lamp's targets, crates, flame barrels and their oil, the
// flipping table and the footlocker's item.
#include <cmath>
#include <cstring>

#include "world_level.h"

namespace
{

// clang-format off
const char* const kPropsMap = R"(
{
"classname" "worldspawn"
box ( -2048 -2048 -16 ) ( 2048 2048 0 )
box ( -200 -300 0 ) ( -190 300 128 )
}
{
"classname" "info_player_deathmatch"
"origin" "1000 1000 25"
}
{
"classname" "props_chair"
"targetname" "chair"
"origin" "0 0 0"
}
{
"classname" "props_chair_side"
"targetname" "walled"
"shard" "2"
"origin" "-176 100 0"
}
{
"classname" "props_chair_chat"
"targetname" "flying"
"origin" "100 -150 0"
"mass" "7"
"count" "3"
}
{
"classname" "props_desklamp"
"targetname" "lamp"
"target" "glass"
"origin" "0 200 0"
}
{
"classname" "func_explosive"
"targetname" "glass"
"health" "1"
box ( 600 600 0 ) ( 616 616 16 )
}
{
"classname" "props_box_32"
"targetname" "box"
"origin" "300 0 100"
}
{
"classname" "props_crate_32"
"targetname" "crate"
"target" "cratemark"
"origin" "-100 -100 0"
}
{
"classname" "func_explosive"
"targetname" "cratemark"
"health" "1"
box ( 700 600 0 ) ( 716 616 16 )
}
{
"classname" "props_flamebarrel"
"targetname" "barrel"
"origin" "400 -400 0"
}
{
"classname" "props_flamebarrel"
"targetname" "oil"
"spawnflags" "6"
"origin" "500 -400 0"
}
{
"classname" "props_footlocker"
"targetname" "locker"
"spawnitem" "Small Health"
"origin" "-400 400 8"
}
{
"classname" "props_radio"
"targetname" "mute"
"origin" "-400 -400 0"
}
)";
// clang-format on

class WorldProps : public WorldLevelTest
{
  protected:
    // The wrappers are needed because a fatal check in a called function returns from that
    // function alone; without them the setup would go on with no level. The last 300 ms let the
    // props' delayed thinks run, among them the box that has to be on the floor when its test
    // looks.
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(WorldLevelTest::SetUp());
        ASSERT_NO_FATAL_FAILURE(writeMap("kv_props", kPropsMap));
        ASSERT_NO_FATAL_FAILURE(startLevel("kv_props"));
        runUntil(server.levelTime() + 300);
    }

    // A refused connection is recorded with EXPECT because a fatal gtest check cannot sit in a
    // function that returns a value. The 100 ms at the end put him in play before a test uses him.
    int player(const char* name)
    {
        int n = connect(std::string("\\name\\") + name);
        EXPECT_GE(n, 0);
        if (n >= 0)
            enter(n, TEAM_AXIS, 0);
        runUntil(server.levelTime() + 100);
        return n;
    }
    // the player's entity at (x, y, z) for a touch, without moving him through the world
    gentity_t* at(int n, float x, float y, float z = 24)
    {
        // Writes r.currentOrigin alone; the playerState origin and the entity's link stay as they
        // were, so hand the result straight to a touch callback with no frame in between.
        gentity_t* e = entity(n);
        VectorSet(e->r.currentOrigin, x, y, z);
        return e;
    }
    int count(const std::vector<std::string>& names, const char* name)
    {
        int k = 0;
        for (const std::string& s : names)
            k += s == name;
        return k;
    }
    // the newest temporary entity raising `event`
    gentity_t* tempEvent(int event)
    {
        // Temporary events carry their number in eType. A later match replaces an earlier one, so
        // the result is the one in the highest slot, or null when none is in use.
        gentity_t* found = nullptr;
        for (int i = MAX_CLIENTS; i < server.numGameEntities(); i++)
        {
            gentity_t* e = entity(i);
            if (e->inuse && e->s.eType == ET_EVENTS + event)
                found = e;
        }
        return found;
    }
    // A temporary entity that has been freed no longer counts, so call this soon after the action
    // under test.
    int countEvent(int event)
    {
        int k = 0;
        for (int i = MAX_CLIENTS; i < server.numGameEntities(); i++)
        {
            gentity_t* e = entity(i);
            if (e->inuse && e->s.eType == ET_EVENTS + event)
                k++;
        }
        return k;
    }
    // Searches the entity's own event ring: s is a running sequence number and the mask, which
    // needs MAX_EVENTS to be a power of two, turns it into a slot; in a ring of 4, sequence 5 sits
    // in slot 1. EV_EVENT_BITS are stripped because they change between repeats of an event.
    // Events older than the ring have been overwritten.
    bool raised(const gentity_t* e, int event, int since)
    {
        for (int s = since; s < e->s.eventSequence; s++)
            if ((e->s.events[s & (MAX_EVENTS - 1)] & ~EV_EVENT_BITS) == event)
                return true;
        return false;
    }
};

TEST_F(WorldProps, ChairsSetUpFromTheirTable)
{
    gentity_t* chair = named("chair");
    gentity_t* lamp = named("lamp");
    gentity_t* flying = named("flying");
    ASSERT_TRUE(chair && lamp && flying);
    EXPECT_EQ(chair->s.eType, ET_MOVER);
    EXPECT_EQ(chair->s.dmgFlags, HINT_CHAIR);
    EXPECT_EQ(chair->health, 10);
    EXPECT_EQ(chair->duration, 10.0f);
    EXPECT_EQ(chair->wait, 5.0f);
    EXPECT_EQ(chair->count, 0) << "glass";
    EXPECT_FLOAT_EQ(chair->r.maxs[2], 48);
    // wait holds the mass: 5 by default on the plain chair, 7 here from the map's key.
    EXPECT_EQ(flying->wait, 7.0f) << "\"mass\"";
    // the table's material is a default the map's "count" or "shard" replaces
    gentity_t* walled = named("walled");
    ASSERT_NE(walled, nullptr);
    EXPECT_EQ(walled->count, 2) << "\"shard\": metal";
    EXPECT_EQ(flying->count, 3) << "\"count\": rubble";
    EXPECT_EQ(lamp->s.dmgFlags, 0);
    EXPECT_EQ(lamp->wait, 2.0f);
    EXPECT_EQ(lamp->count, 2) << "metal";
    EXPECT_FLOAT_EQ(lamp->r.maxs[2], 14);
    EXPECT_TRUE(chair->takedamage);
}

TEST_F(WorldProps, PushedChairSlidesAndCreaksOnceASecond)
{
    gentity_t* chair = named("chair");
    ASSERT_NE(chair, nullptr);
    const int n = player("Pusher");
    const int sequence = chair->s.eventSequence;
    // The pusher stands at x -40 and the chair at 0, so the push runs along +x with no y part.
    chair->touch(chair, at(n, -40, 0), nullptr);
    EXPECT_EQ(chair->s.pos.trType, TR_LINEAR);
    EXPECT_FLOAT_EQ(chair->s.pos.trDelta[0], 128);
    frames(4);
    EXPECT_GT(chair->r.currentOrigin[0], 5.0f) << "slid away from the pusher";
    // 128 units a second for 0.1 s is 12.8 units, and the limit adds 0.1 for rounding. The slide
    // is over before the four frames are, so the chair is at rest when measured.
    EXPECT_LE(chair->r.currentOrigin[0], 12.9f) << "128 units a second for 100 ms";
    EXPECT_NEAR(chair->r.currentOrigin[1], 0, 0.01);
    chair->touch(chair, at(n, chair->r.currentOrigin[0] - 40, 0), nullptr);
    frames(4);
    EXPECT_EQ(count(soundsSince(chair, sequence), "sound/world/chaircreak.wav"), 1)
        << "two pushes within a second creak once";
}

TEST_F(WorldProps, ChairIsNotPushedFromAboveOrIntoAWall)
{
    gentity_t* chair = named("chair");
    gentity_t* walled = named("walled");
    ASSERT_TRUE(chair && walled);
    const int n = player("Pusher");
    // z 26 is above the 24 that at() uses for a player beside the chair. A refused push leaves the
    // trajectory stationary, which shows without running a frame.
    chair->touch(chair, at(n, -10, 0, 26), nullptr);
    EXPECT_EQ(chair->s.pos.trType, TR_STATIONARY) << "standing on it";

    const int sequence = walled->s.eventSequence;
    const float x = walled->r.currentOrigin[0];
    // From x -140 the push points toward -x, where the wall's face at -190 is 14 units from the
    // chair's origin at -176.
    walled->touch(walled, at(n, -140, 100), nullptr);
    frames(4);
    EXPECT_FLOAT_EQ(walled->r.currentOrigin[0], x) << "the wall is in the way";
    EXPECT_TRUE(soundsSince(walled, sequence).empty()) << "no creak without a push";
}

TEST_F(WorldProps, OnlyTheSideChairsRegisterTheThrowAndLandingSounds)
{
    bool thud = false;
    bool grunt = false;
    for (int i = 0; i < MAX_SOUNDS; i++)
    {
        // A sound's index depends on the order of registration, so the whole range is scanned and
        // |= keeps a hit once found.
        const std::string name = server.configstring(CS_SOUNDS + i);
        thud |= name == "sound/props/chair/chairthud.wav";
        grunt |= name == "sound/props/throw/chairthudgrunt.wav";
    }
    EXPECT_TRUE(thud && grunt) << "a side chair and a chat chair are on this map";
}

// after a level whose side chairs registered the landing sound, a level with only an office
// chair: that chair registers the creak alone, so its landing sound is none (0), not the
// number the sound had on the level before
TEST_F(WorldProps, TheNextLevelsChairLandsWithNoSoundWhereItRegisteredNone)
{
    // SetUp has already run kv_props, so this is the second level in the same server. Without that
    // first level a sound number carried over could not show.
    ASSERT_NO_FATAL_FAILURE(writeMap("kv_office", R"(
{
"classname" "worldspawn"
box ( -2048 -2048 -16 ) ( 2048 2048 0 )
}
{
"classname" "info_player_deathmatch"
"origin" "1000 1000 25"
}
{
"classname" "props_chair"
"targetname" "office"
"origin" "0 0 0"
}
)"));
    ASSERT_NO_FATAL_FAILURE(startLevel("kv_office"));
    runUntil(server.levelTime() + 300);
    gentity_t* chair = named("office");
    ASSERT_NE(chair, nullptr);
    // dropped from above, as after a throw
    chair->r.currentOrigin[2] = 60;
    // The trajectory base is raised together with currentOrigin: a mover's position is worked out
    // from its trajectory, so a base left at 0 would disagree with the raised origin.
    chair->s.pos.trBase[2] = 60;
    chair->s.groundEntityNum = -1;
    chair->r.ownerNum = chair->s.number;
    const int sequence = chair->s.eventSequence;
    runUntil(server.levelTime() + 2000);
    std::vector<int> sounds;
    for (int s = sequence; s < chair->s.eventSequence; s++)
    {
        const int slot = s & (MAX_EVENTS - 1);
        if ((chair->s.events[slot] & ~EV_EVENT_BITS) == EV_GENERAL_SOUND)
            sounds.push_back(chair->s.eventParms[slot]);
    }
    // The braces make a vector with one element of value 0, not an empty one. Raw sound numbers
    // are compared because 0 has no sound name to look for.
    EXPECT_EQ(sounds, std::vector<int>{0}) << "one landing";
    EXPECT_EQ(chair->s.eType, ET_MOVER) << "landed whole";
}

TEST_F(WorldProps, FallingChairHurtsThePlayerBelowAndBreaks)
{
    gentity_t* chair = named("flying");
    ASSERT_NE(chair, nullptr);
    const int n = player("Below");
    // the player stands at the chair's spot; the chair is lifted above his head
    server.runFrame();
    // Player movement works from the playerState origin, so the place is set there and one client
    // command then carries it over to the entity. The frame run just before gives that command a
    // newer serverTime.
    client(n)->ps.origin[0] = 100;
    client(n)->ps.origin[1] = -150;
    client(n)->ps.origin[2] = 25;
    VectorClear(client(n)->ps.velocity);
    usercmd_t cmd = {};
    cmd.serverTime = server.levelTime();
    server.clientThink(n, cmd);
    const int health = entity(n)->health;
    chair->r.currentOrigin[2] = 120;
    chair->s.pos.trBase[2] = 120;
    chair->s.groundEntityNum = -1;
    // owned by itself, as after a first landing: its own traces skip it, not the player
    chair->r.ownerNum = chair->s.number;
    runUntil(server.levelTime() + 2000);
    EXPECT_LT(entity(n)->health, health) << "hit for 5";
    EXPECT_EQ(client(n)->lasthurt_mod, MOD_CRUSH);
    EXPECT_FALSE(chair->takedamage);
    EXPECT_GT(chair->s.frame, 0) << "breaking";
    // delay keeps the damage given to die: DeadChairBreaksAnimatesFiresAndFades passes 40 and
    // reads 40 back, so 10 here is the damage with which the landing broke the chair.
    EXPECT_EQ(chair->delay, 10.0f);
}

// The wreck goes through three stages: not solid from the moment of death, then frames up to 27,
// then a two-second fade before it is freed.
TEST_F(WorldProps, DeadChairBreaksAnimatesFiresAndFades)
{
    gentity_t* chair = named("chair");
    ASSERT_NE(chair, nullptr);
    const int number = chair->s.number;
    chair->die(chair, chair, chair, 40, MOD_GRENADE);
    EXPECT_EQ(chair->s.eType, ET_GENERAL);
    EXPECT_EQ(chair->r.contents, 0);
    EXPECT_EQ(chair->delay, 40.0f);
    EXPECT_EQ(chair->health, 10) << "back to its spawn health";
    gentity_t* shard = tempEvent(EV_SHARD);
    (void)shard;
    bool shards = false;
    // Looks through the event rings of the entities past the client slots, from sequence 0;
    // s.frame of the one that raised EV_SHARD carries the number of shards.
    for (int i = MAX_CLIENTS; i < server.numGameEntities(); i++)
        shards |= entity(i)->inuse && raised(entity(i), EV_SHARD, 0) && entity(i)->s.frame == 5;
    EXPECT_TRUE(shards) << "5 glass shards";
    EXPECT_TRUE(raised(chair, EV_FX_SOUND, 0));
    // 27 frames of 50 ms make 1350 ms, plus 200 ms of slack.
    runUntil(server.levelTime() + 27 * 50 + 200);
    EXPECT_EQ(chair->s.frame, 27);
    EXPECT_EQ(chair->s.time2 - chair->s.time, 2000);
    runUntil(chair->s.time2 + 100);
    // A freed slot may already hold a new entity, so the check is that it does not still hold this
    // wreck at its last frame, not merely that it is free.
    EXPECT_FALSE(entity(number)->inuse && entity(number)->s.frame == 27);
}

// A func_explosive stops taking damage when it is used, which is how the test sees that the target
// fired. The lamp's target is cleared in the same touch, so a later touch has nothing left to use.
TEST_F(WorldProps, DeskLampFiresItsTargetsOnItsFirstTouchOnly)
{
    gentity_t* lamp = named("lamp");
    gentity_t* glass = named("glass");
    ASSERT_TRUE(lamp && glass);
    const int n = player("Reader");
    lamp->touch(lamp, at(n, 0, 170), nullptr);
    EXPECT_EQ(lamp->target, nullptr);
    EXPECT_FALSE(glass->takedamage) << "the target was used";
}

TEST_F(WorldProps, DropToFloorGoesOneUnitFirstThenSettles)
{
    gentity_t* box = named("box");
    ASSERT_NE(box, nullptr);
    // spawned at 100 with its think 100 ms later; the first step went at most one unit
    EXPECT_LT(box->r.currentOrigin[2], 100.0f);
    // The floor's top is z 0 and the box rests with its origin 16 above it; the tolerance covers
    // the small gap that traces keep from a surface.
    EXPECT_NEAR(box->r.currentOrigin[2], 16.0f, 0.25f) << "settled on the floor by now";
}

TEST_F(WorldProps, CrateIsPushedThreeUnitsAndShattersIntoWoodThenFades)
{
    gentity_t* crate = named("crate");
    gentity_t* mark = named("cratemark");
    ASSERT_TRUE(crate && mark);
    EXPECT_EQ(crate->health, 20);
    EXPECT_EQ(crate->count, 1);
    EXPECT_EQ(crate->wait, 10.0f);
    const int n = player("Mover");
    const float x = crate->r.currentOrigin[0];
    // The pusher is 40 units back along x at the crate's own y, so the three units go into x: -100
    // becomes -97. The crate moves inside the touch call, which is why no frame is run before the
    // check.
    crate->touch(crate, at(n, x - 40, -100), nullptr);
    EXPECT_NEAR(crate->r.currentOrigin[0], x + 3, 0.01) << "like the 64 crate";
    // With the crate's origin at z 0, 42 is just over the limit of 41, so x stays at -97.
    crate->touch(crate, at(n, x - 40, -100, 42), nullptr);
    EXPECT_NEAR(crate->r.currentOrigin[0], x + 3, 0.01) << "not from above origin + 41";

    const int number = crate->s.number;
    crate->die(crate, entity(n), entity(n), 30, MOD_GRENADE);
    EXPECT_EQ(crate->r.contents, 0);
    EXPECT_EQ(crate->touch, nullptr);
    // 17 frames of 50 ms take 850 ms, with 100 ms to spare; the fade that follows is covered by
    // the 2100 ms below.
    runUntil(server.levelTime() + 17 * 50 + 100);
    EXPECT_EQ(crate->s.frame, 17);
    EXPECT_FALSE(mark->takedamage) << "targets used at the last frame";
    runUntil(server.levelTime() + 2100);
    EXPECT_FALSE(entity(number)->inuse && entity(number)->s.frame == 17);
}

TEST_F(WorldProps, BoxesAndCratesArePushedByAnyToucher)
{
    const struct
    {
        const char* name;
        float dist;
    } pushed[] = {{"box", 5}, {"crate", 3}};
    gentity_t* chair = named("chair");
    ASSERT_NE(chair, nullptr);
    for (const auto& row : pushed)
    {
        gentity_t* prop = named(row.name);
        ASSERT_NE(prop, nullptr) << row.name;
        vec3_t before;
        VectorCopy(prop->r.currentOrigin, before);
        prop->touch(prop, chair, nullptr);
        const float dx = prop->r.currentOrigin[0] - before[0];
        const float dy = prop->r.currentOrigin[1] - before[1];
        // The length is measured in the plane because the direction depends on where the two
        // stand: the box at (300, 0) moves along x, while the crate at (-100, -100) is pushed
        // diagonally, about 2.12 units on each axis for its 3.
        EXPECT_NEAR(sqrtf(dx * dx + dy * dy), row.dist, 0.01) << row.name << " pushed by a chair";
    }
}

TEST_F(WorldProps, FlameBarrelExplodesForAHundredWhateverItsHealth)
{
    gentity_t* barrel = named("barrel");
    ASSERT_NE(barrel, nullptr);
    EXPECT_EQ(barrel->count, 2);
    // Health is forced to 0 before die, so a splash of 100 cannot have been taken from it.
    barrel->health = 0;
    barrel->die(barrel, barrel, barrel, 20, MOD_GRENADE);
    gentity_t* bang = ofClass("props_explosion");
    ASSERT_NE(bang, nullptr);
    EXPECT_EQ(bang->splashDamage, 100);
    EXPECT_EQ(bang->splashRadius, 150);
    EXPECT_EQ(bang->methodOfDeath, MOD_GRENADE);
    // No frame has run since die, so the difference is the exact delay before the blast.
    EXPECT_EQ(bang->nextthink - server.levelTime(), 100);
    EXPECT_NE(ofClass("flamebarrel"), nullptr) << "a burning barrel is thrown";
    EXPECT_EQ(barrel->s.eType, ET_GENERAL);
    EXPECT_FALSE(barrel->takedamage);
    EXPECT_EQ(barrel->health, 20);
}

TEST_F(WorldProps, OilBarrelLeaksOnceCountsEveryPainAndItsSlickIsRemovedAfterDeath)
{
    gentity_t* oil = named("oil");
    ASSERT_NE(oil, nullptr);
    vec3_t point = {0, 0, 0};
    // The first pain starts the leak and sets flag 8; the map gives 6, which is 2 + 4, so that bit
    // was clear before. Later pains add to count2 without a second slick.
    for (int i = 0; i < 3; i++)
        oil->pain(oil, oil, 1, point);
    EXPECT_EQ(oil->count2, 3);
    EXPECT_EQ(countEvent(EV_OILSLICK), 1) << "leaks once";
    gentity_t* slick = tempEvent(EV_OILSLICK);
    ASSERT_NE(slick, nullptr);
    // The slick and its removal both carry the barrel's number, which is what ties the two events
    // together.
    EXPECT_EQ(slick->s.density, oil->s.number);
    EXPECT_FLOAT_EQ(slick->s.angles2[2], 10000);
    EXPECT_TRUE(oil->spawnflags & 8);

    oil->die(oil, oil, oil, 20, MOD_GRENADE);
    EXPECT_EQ(ofClass("flamebarrel"), nullptr) << "flag 2: no burning barrel";
    // The slick outlasts the barrel's death: this helper waits about a second before it sends the
    // removal. Its number is kept so that its slot can be checked afterwards.
    gentity_t* remover = ofClass("oilslick_remover");
    ASSERT_NE(remover, nullptr);
    const int number = remover->s.number;
    runUntil(server.levelTime() + 1100);
    gentity_t* removal = tempEvent(EV_OILSLICKREMOVE);
    ASSERT_NE(removal, nullptr);
    EXPECT_EQ(removal->s.density, oil->s.number);
    EXPECT_FALSE(entity(number)->inuse && entity(number)->classname &&
                 !strcmp(entity(number)->classname, "oilslick_remover"))
        << "the helper goes once it has sent the removal";
}

TEST_F(WorldProps, FootlockerRattlesASecondAfterTheLastHitAndDropsItsItem)
{
    gentity_t* locker = named("locker");
    ASSERT_NE(locker, nullptr);
    EXPECT_EQ(locker->s.eType, ET_TRAP);
    EXPECT_FLOAT_EQ(locker->r.currentOrigin[2], 0) << "lowered by 8";
    EXPECT_EQ(locker->count2, 11);
    locker->use(locker, locker, locker);
    EXPECT_EQ(locker->s.frame, 1);
    runUntil(server.levelTime() + 500);
    vec3_t point = {0, 0, 0};
    locker->s.frame = 5; // a hit in the rattle does not restart the frame
    // The hit comes 500 ms after use and starts the second afresh. At hit + 900 the locker is 1400
    // ms past its use, so a rattle timed from the use would already have ended. delay is 1 while
    // it rattles and 0 afterwards.
    locker->pain(locker, locker, 1, point);
    EXPECT_EQ(locker->s.frame, 5);
    const int hit = server.levelTime();
    runUntil(hit + 900);
    EXPECT_EQ(locker->delay, 1.0f) << "still rattling";
    runUntil(hit + 1100);
    EXPECT_EQ(locker->s.frame, 0);
    EXPECT_EQ(locker->delay, 0.0f);

    locker->die(locker, locker, locker, 5, MOD_GRENADE);
    EXPECT_EQ(locker->s.frame, 2);
    EXPECT_FLOAT_EQ(locker->r.maxs[2], 11);
    EXPECT_NE(ofClass("item_health_small"), nullptr)
        << "the item is dropped" << server.consoleText();
}

// The map gives this radio neither a brush nor a model2 key. The message was printed while SetUp
// started the level; the entity stays in place but has no die callback.
TEST_F(WorldProps, RadioWithoutAModelSaysSoAndStaysInert)
{
    EXPECT_TRUE(printed("^1props_radio with NULL model\n"));
    gentity_t* radio = named("mute");
    ASSERT_NE(radio, nullptr);
    EXPECT_FALSE(radio->takedamage);
    EXPECT_EQ(radio->die, nullptr);
}

// brush props, each showing a hidden item through its targets
// clang-format off
const char* const kBrushPropsMap = R"(
{
"classname" "worldspawn"
box ( -2048 -2048 -16 ) ( 2048 2048 0 )
}
{
"classname" "info_player_deathmatch"
"origin" "1000 1000 25"
}
{
"classname" "props_bench"
"targetname" "bench"
"target" "shown_bench"
box ( -800 -32 0 ) ( -700 32 32 )
}
{
"classname" "props_crate_32x64"
"targetname" "crate"
"target" "shown_crate"
box ( -600 -32 0 ) ( -568 32 32 )
}
{
"classname" "props_58x112tablew"
"targetname" "table"
"target" "shown_table"
box ( -400 -32 0 ) ( -342 80 32 )
}
{
"classname" "props_locker_tall"
"targetname" "locker"
"target" "shown_locker"
"model2" "models/furniture/locker.md3"
box ( -200 -32 0 ) ( -168 32 96 )
}
{
"classname" "props_radio"
"targetname" "radio"
"target" "shown_radio"
"model2" "models/furniture/radio.md3"
box ( 0 -16 0 ) ( 16 16 16 )
}
{ "classname" "item_health" "targetname" "shown_bench" "origin" "-750 300 16" }
{ "classname" "item_health" "targetname" "shown_crate" "origin" "-580 300 16" }
{ "classname" "item_health" "targetname" "shown_table" "origin" "-370 300 16" }
{ "classname" "item_health" "targetname" "shown_locker" "origin" "-180 300 16" }
{ "classname" "item_health" "targetname" "shown_radio" "origin" "0 300 16" }
)";
// clang-format on

class WorldBrushProps : public WorldLevelTest
{
  protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(WorldLevelTest::SetUp());
        ASSERT_NO_FATAL_FAILURE(writeMap("kv_brush_props", kBrushPropsMap));
        ASSERT_NO_FATAL_FAILURE(startLevel("kv_brush_props"));
        runUntil(500);
    }
};

// Runs the props one after another in one level. A separate hidden item per prop keeps the results
// apart: it appears when that prop fires its target, which tells a firing at death from one at the
// end of the animation.
TEST_F(WorldBrushProps, DeathAnimationsEndInAWreckThatFiresItsTargets)
{
    static const struct
    {
        const char* name;
        int health;
        int lastFrame;     // -1: freed at its death
        bool shownAtDeath; // targets used as it dies, not at the end of the animation
        bool nonSolidWreck;
    } rows[] = {
        {"bench", 10, 28, false, true},  {"crate", 10, 17, false, true},
        {"table", 10, 16, false, true},  {"locker", 100, 30, true, false},
        {"radio", 100, -1, true, false},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        gentity_t* prop = named(row.name);
        gentity_t* item = named((std::string("shown_") + row.name).c_str());
        ASSERT_NE(prop, nullptr);
        ASSERT_NE(item, nullptr);
        auto shown = [&] { return item->r.linked && item->r.contents != 0; };
        EXPECT_EQ(prop->health, row.health);
        EXPECT_TRUE(prop->takedamage);
        ASSERT_FALSE(shown());
        const int number = prop->s.number;
        prop->die(prop, prop, prop, row.health, MOD_GRENADE);
        EXPECT_EQ(shown(), row.shownAtDeath);
        if (row.lastFrame < 0)
        {
            EXPECT_FALSE(entity(number)->inuse);
            // The radio is freed inside die, so its fields mean nothing from here on.
            continue;
        }
        // 100 ms to start, then a frame every 50 ms
        runUntil(server.levelTime() + 100 + 50 * row.lastFrame + 200);
        // For the bench the wait is 100 + 50 * 28 + 200 = 1700 ms, the last 200 being slack in
        // which the frame must not run past 28.
        EXPECT_EQ(prop->s.frame, row.lastFrame);
        EXPECT_TRUE(shown());
        EXPECT_FALSE(prop->takedamage);
        if (row.nonSolidWreck)
        {
            EXPECT_EQ(prop->r.contents, 0);
            EXPECT_EQ(prop->clipmask, 0);
        }
        EXPECT_EQ(prop->nextthink, 0) << "the animation has stopped";
    }
}

// clang-format off
const char* const kFlipMap = R"(
{
"classname" "worldspawn"
box ( -2048 -2048 -16 ) ( 2048 2048 0 )
}
{
"classname" "info_player_deathmatch"
"origin" "1000 1000 25"
}
{
"classname" "props_flippy_table"
"targetname" "flip"
"spawnflags" "4"
"origin" "0 0 16"
box ( -32 -32 0 ) ( 32 32 32 )
}
{
"classname" "props_flippy_table"
"targetname" "lazy"
"origin" "0 600 16"
box ( -32 568 0 ) ( 32 632 32 )
}
)";
// clang-format on

class WorldFlippingTable : public WorldLevelTest
{
  protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(WorldLevelTest::SetUp());
        ASSERT_NO_FATAL_FAILURE(writeMap("kv_flip", kFlipMap));
        ASSERT_NO_FATAL_FAILURE(startLevel("kv_flip"));
        runUntil(500);
    }
};

TEST_F(WorldFlippingTable, UsedFromBehindTheTableTurnsNinetyDegreesOnce)
{
    EXPECT_TRUE(printed("you forgot to select the X or Y Axis\n")) << "the table without an axis";
    gentity_t* table = named("flip");
    ASSERT_NE(table, nullptr);
    EXPECT_FLOAT_EQ(table->speed, 500);
    EXPECT_FLOAT_EQ(table->rotate[2], 1) << "flag 4";
    EXPECT_EQ(table->health, 100);
    ASSERT_NE(table->use, nullptr);
    int n = player(TEAM_AXIS, "Flipper");
    ASSERT_GE(n, 0);
    standAt(n, -300, 0); // behind: the table faces +x
    table->use(table, entity(n), entity(n));
    // use is cleared within the call itself, before the turn has run, so a second use cannot
    // restart it midway.
    EXPECT_EQ(table->use, nullptr) << "a table flips once";
    runUntil(server.levelTime() + 2000);
    // fabs accepts a turn to either side; yaw must stay 0, as the table tips about one axis.
    EXPECT_NEAR(std::fabs(table->r.currentAngles[ROLL]), 90.0f, 0.01f);
    EXPECT_FLOAT_EQ(table->r.currentAngles[YAW], 0);
}

} // namespace
