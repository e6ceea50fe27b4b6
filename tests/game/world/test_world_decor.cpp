// Decorating props in the real module: decorations that break, animate, hide and
// show; statues that fall and crush; the snow generator; the smoke, dust, spark
// and flame emitters; the sky portal.
#include <cstring>

#include "world_level.h"

namespace
{

// clang-format off
const char* const kDecorMap = R"(
{
"classname" "worldspawn"
box ( -2048 -2048 -16 ) ( 2048 2048 0 )
}
{
"classname" "info_player_deathmatch"
"origin" "1000 1000 25"
}
{
"classname" "props_decoration"
"targetname" "vase"
"model2" "models/mapobjects/vase.md3"
"health" "5"
"spawnflags" "6"
"frames" "8"
"type" "glass"
"count" "4"
"high" "40"
"wide" "20"
"origin" "-300 0 0"
}
{
"classname" "props_decoration"
"targetname" "jar"
"health" "5"
"spawnflags" "2"
"type" "metal"
"count" "3"
"origin" "-300 100 0"
}
{
"classname" "props_decoration"
"targetname" "ghost"
"spawnflags" "1"
"origin" "-300 200 0"
}
{
"classname" "props_decoration"
"targetname" "wreck"
"health" "5"
"spawnflags" "24"
"origin" "-300 300 0"
}
{
"classname" "props_decoration"
"targetname" "dancer"
"health" "5"
"spawnflags" "22"
"frames" "2"
"count" "2"
"origin" "-300 500 0"
}
{
"classname" "props_decoration"
"targetname" "keeper"
"health" "5"
"spawnflags" "30"
"count" "2"
"origin" "-300 600 0"
}
{
"classname" "props_decoration"
"targetname" "fan"
"spawnflags" "36"
"frames" "4"
"loop" "2"
"origin" "-300 400 0"
}
{
"classname" "props_decoration_scale"
"targetname" "giant"
"modelscale" "2"
"origin" "-300 500 0"
}
{
"classname" "props_statue"
"targetname" "statue"
"model2" "models/mapobjects/statue.md3"
"noise" "sound/world/statue_fall.wav"
"spawnflags" "4"
"frames" "20"
"dmg" "20"
"high" "64"
"wide" "32"
"origin" "0 0 0"
}
{
"classname" "props_statue"
"targetname" "heavy"
"model2" "models/mapobjects/statue.md3"
"spawnflags" "6"
"count" "8"
"frames" "20"
"dmg" "20"
"high" "64"
"wide" "32"
"origin" "0 -1200 0"
}
{
"classname" "props_statue"
"targetname" "slow"
"spawnflags" "4"
"frames" "40"
"delay" "1"
"dmg" "20"
"high" "64"
"wide" "32"
"origin" "0 -600 0"
}
// the generator looks for its target as it spawns
{
"classname" "info_notnull"
"targetname" "ground"
"origin" "450 420 0"
}
{
"classname" "props_snowGenerator"
"targetname" "snow"
"target" "ground"
"spawnflags" "2"
"count" "3"
box ( 400 400 200 ) ( 500 440 240 )
}
{
"classname" "props_snowGenerator"
"targetname" "flurry"
"target" "ground"
"spawnflags" "1"
"count" "2"
"duration" "0.3"
box ( 600 400 200 ) ( 640 440 240 )
}
{
"classname" "props_snowGenerator"
"targetname" "lost"
"target" "nowhere"
box ( 800 400 200 ) ( 840 440 240 )
}
{
"classname" "props_smokedust"
"targetname" "smoke"
"health" "5"
"origin" "200 -200 10"
}
{
"classname" "props_dust"
"targetname" "dust"
"target" "ground"
"spawnflags" "1"
"origin" "450 420 100"
}
{
"classname" "props_gunsparks"
"targetname" "sparks"
"target" "ground"
"origin" "450 420 300"
}
{
"classname" "props_flamethrower"
"targetname" "flamer"
"target" "ground"
"origin" "450 420 64"
}
{
"classname" "props_flamethrower"
"targetname" "puff"
"duration" "0.05"
"origin" "200 200 64"
}
{
"classname" "props_skyportal"
"origin" "10 20 30"
}
)";

// A map of its own because the portal in the large map sets no fog keys. This one sets two,
// fogcolor and fogfar, and also a scale ratio.
const char* const kFoggySkyMap = R"(
{
"classname" "worldspawn"
box ( -2048 -2048 -16 ) ( 2048 2048 0 )
}
{
"classname" "props_skyportal"
"origin" "1 2 3"
"scaleratio" "8"
"fogcolor" "1 0.5 0"
"fogfar" "800"
}
)";
// clang-format on

class WorldDecor : public WorldLevelTest
{
  protected:
    // one 50 ms step of the level
    void tick() { runUntil(server.levelTime() + 50); }
    // The 200 ms after the start let entities finish work they put off at spawn, such as looking
    // up and aiming at their targets.
    void load(const char* name, const char* text)
    {
        ASSERT_NO_FATAL_FAILURE(writeMap(name, text));
        ASSERT_NO_FATAL_FAILURE(startLevel(name));
        runUntil(server.levelTime() + 200);
    }
    // the temporary entities raising `event` in the current frame
    std::vector<gentity_t*> freshEvents(int event)
    {
        std::vector<gentity_t*> found;
        // Slots below MAX_CLIENTS belong to players, so the search begins after them.
        for (int i = MAX_CLIENTS; i < server.numGameEntities(); i++)
        {
            gentity_t* e = entity(i);
            // An event entity stays in use for a while after its frame. Comparing eventTime with
            // the level time drops the older ones, so this has to be called before the level moves
            // on.
            if (e->inuse && e->s.eType == ET_EVENTS + event && e->eventTime == server.levelTime())
                found.push_back(e);
        }
        return found;
    }
    // Counts how often `event` was raised on the entity itself since its eventSequence was
    // `since`. The events sit in a ring of MAX_EVENTS slots and the sequence only counts up, so
    // the mask finds the slot.
    int raisedCount(const gentity_t* e, int event, int since)
    {
        int k = 0;
        for (int s = since; s < e->s.eventSequence; s++)
            k += (e->s.events[s & (MAX_EVENTS - 1)] & ~EV_EVENT_BITS) == event;
        return k;
    }
    // the shard entity the prop threw, if any
    gentity_t* shard()
    {
        for (int i = MAX_CLIENTS; i < server.numGameEntities(); i++)
        {
            gentity_t* e = entity(i);
            // An entity in use may have no classname, and strcmp must not be given a null pointer.
            if (e->inuse && e->classname && !strcmp(e->classname, "shard"))
                return e;
        }
        return nullptr;
    }
    int shards()
    {
        int n = 0;
        for (int i = MAX_CLIENTS; i < server.numGameEntities(); i++)
        {
            gentity_t* e = entity(i);
            // The whole condition is worth 0 or 1 and is added to the count.
            n += e->inuse && e->classname && !strcmp(e->classname, "shard");
        }
        return n;
    }
    // a player standing at (x, y) on the floor, linked there
    int playerAt(float x, float y)
    {
        int n = connect("\\name\\Statuary");
        EXPECT_GE(n, 0);
        // A failed connection is passed on as a negative number, which the calling test checks
        // before it uses the player.
        if (n < 0)
            return n;
        enter(n, TEAM_AXIS, 0);
        runUntil(server.levelTime() + 100);
        client(n)->ps.origin[0] = x;
        client(n)->ps.origin[1] = y;
        client(n)->ps.origin[2] = 25;
        VectorClear(client(n)->ps.velocity);
        // The empty command makes the module run a move for the player, which carries the position
        // written above over to the entity and links it.
        usercmd_t cmd = {};
        cmd.serverTime = server.levelTime();
        server.clientThink(n, cmd);
        return n;
    }
};

TEST_F(WorldDecor, BreakableDecorationShattersThenAnimatesToItsLastFrame)
{
    load("kv_decor", kDecorMap);
    gentity_t* vase = named("vase");
    ASSERT_NE(vase, nullptr);
    EXPECT_EQ(vase->s.eType, ET_MOVER);
    // The "type" key becomes a number: glass is 0 and metal, in the next test, is 2. The shard
    // entity later carries the same number as its density.
    EXPECT_EQ(vase->key, 0) << "glass";
    EXPECT_TRUE(vase->takedamage);
    // "high" 40 is the full height above the origin, while "wide" 20 is split evenly to both
    // sides, giving -10 to 10.
    EXPECT_FLOAT_EQ(vase->r.maxs[2], 40);
    EXPECT_FLOAT_EQ(vase->r.mins[0], -10);
    EXPECT_FLOAT_EQ(vase->r.mins[2], 0);
    EXPECT_NE(vase->s.modelindex, 0);

    const int number = vase->s.number;
    // The die function is called directly, so the test depends neither on a weapon nor on the 5
    // points of health.
    vase->die(vase, vase, vase, 10, MOD_GRENADE);
    EXPECT_EQ(vase->r.contents, 0);
    EXPECT_EQ(vase->s.eType, ET_GENERAL);
    EXPECT_FALSE(vase->takedamage);
    gentity_t* glass = shard();
    ASSERT_NE(glass, nullptr);
    // One entity stands for all the shards: their number travels in s.frame and their material in
    // s.density.
    EXPECT_EQ(glass->s.frame, 4) << "count shards";
    EXPECT_EQ(glass->s.density, 0) << "of glass";
    // Twenty steps of 50 ms are well beyond the eight frames of the animation, so it must have
    // come to rest.
    runUntil(server.levelTime() + 20 * 50);
    ASSERT_TRUE(entity(number)->inuse) << "the wreck stays";
    EXPECT_EQ(vase->s.frame, 8);
    EXPECT_EQ(vase->nextthink, 0) << "the animation ended";
}

TEST_F(WorldDecor, DecorationWithOnlyTheShardFlagDisappears)
{
    load("kv_decor", kDecorMap);
    gentity_t* jar = named("jar");
    ASSERT_NE(jar, nullptr);
    EXPECT_EQ(jar->key, 2) << "metal";
    EXPECT_FLOAT_EQ(jar->r.maxs[2], 4) << "default height";
    EXPECT_FLOAT_EQ(jar->r.maxs[0], 2) << "default half width";
    // The slot number is noted first, since the prop is expected to be freed by its own die
    // function.
    const int number = jar->s.number;
    jar->die(jar, jar, jar, 10, MOD_GRENADE);
    // Flag 2 alone throws shards. Without flag 4, which the vase also has, there is no animation
    // to play and nothing is left standing.
    EXPECT_FALSE(entity(number)->inuse);
    gentity_t* metal = shard();
    ASSERT_NE(metal, nullptr);
    EXPECT_EQ(metal->s.density, 2);
    EXPECT_EQ(metal->s.frame, 3);
}

TEST_F(WorldDecor, HiddenDecorationShowsAndHidesWithEachUse)
{
    load("kv_decor", kDecorMap);
    gentity_t* ghost = named("ghost");
    ASSERT_NE(ghost, nullptr);
    // Spawn flag 1 keeps the prop out of the world at the start; not being linked is what hides
    // it.
    EXPECT_FALSE(ghost->r.linked);
    ASSERT_NE(ghost->use, nullptr);
    ghost->use(ghost, nullptr, nullptr);
    EXPECT_TRUE(ghost->r.linked);
    // The flag bit is not just a start setting. Each use flips it along with the link state, so it
    // tells whether the prop is hidden at the moment.
    EXPECT_EQ(ghost->spawnflags & 1, 0);
    ghost->use(ghost, nullptr, nullptr);
    EXPECT_FALSE(ghost->r.linked);
    EXPECT_EQ(ghost->spawnflags & 1, 1);
}

TEST_F(WorldDecor, TouchDestroysOnceAndTheSolidFlagKeepsTheWreckSolid)
{
    load("kv_decor", kDecorMap);
    gentity_t* wreck = named("wreck");
    ASSERT_NE(wreck, nullptr);
    ASSERT_NE(wreck->touch, nullptr);
    const int number = wreck->s.number;
    // The prop serves as its own toucher and there is no trace; the touch must cope with a null
    // one.
    wreck->touch(wreck, wreck, nullptr);
    EXPECT_FALSE(entity(number)->inuse) << "no animation flag: freed";

    // a solid wreck that animates throws its shards once, however often it is touched
    gentity_t* keeper = named("keeper");
    ASSERT_NE(keeper, nullptr);
    keeper->touch(keeper, keeper, nullptr);
    // The keeper's 30 is 2 + 4 + 8 + 16. Flag 4 keeps it in the level to animate, and 8 leaves it
    // solid where the vase with 6 lost its contents.
    EXPECT_EQ(keeper->r.contents, CONTENTS_SOLID);
    EXPECT_EQ(shards(), 1);
    // Whether the first touch removed the handler or left it in place does not matter here; what
    // counts is that a second touch adds no shards.
    if (keeper->touch)
        keeper->touch(keeper, keeper, nullptr);
    EXPECT_EQ(shards(), 1);
}

// a use plays the animation to its end, which ends damage-taking; a touch still destroys
TEST_F(WorldDecor, TouchDestroysADecorationItsUseHasAnimated)
{
    load("kv_decor", kDecorMap);
    gentity_t* dancer = named("dancer");
    ASSERT_NE(dancer, nullptr);
    dancer->use(dancer, nullptr, nullptr);
    // Ten steps for an animation of two frames, so it has surely ended.
    runUntil(server.levelTime() + 10 * 50);
    ASSERT_EQ(dancer->s.frame, 2);
    // Makes sure that the touch below meets a prop that no longer takes damage, so destruction by
    // touch cannot depend on that flag.
    ASSERT_FALSE(dancer->takedamage);
    ASSERT_NE(dancer->touch, nullptr);
    dancer->touch(dancer, dancer, nullptr);
    EXPECT_EQ(dancer->r.contents, 0);
    EXPECT_EQ(dancer->s.eType, ET_GENERAL);
    EXPECT_EQ(shards(), 1);
}

TEST_F(WorldDecor, LoopingDecorationReturnsToItsLoopFrame)
{
    load("kv_decor", kDecorMap);
    gentity_t* fan = named("fan");
    ASSERT_NE(fan, nullptr);
    // The "loop" key, the frame to go back to, is kept in props_frame_state, and the last frame
    // from "frames" in count2.
    EXPECT_EQ(fan->props_frame_state, 2);
    EXPECT_EQ(fan->count2, 4);
    fan->use(fan, nullptr, nullptr);
    std::vector<int> seen;
    for (int i = 0; i < 8; i++)
    {
        tick();
        seen.push_back(fan->s.frame);
    }
    // Frame 0 is left at once and not seen again: after frame 4 the fan goes back to 2. Eight
    // steps show the wrap twice, at the fifth and at the eighth.
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 4, 2, 3, 4, 2}));
}

TEST_F(WorldDecor, ScaledDecorationIsAGameModelWithItsScale)
{
    load("kv_decor", kDecorMap);
    gentity_t* giant = named("giant");
    ASSERT_NE(giant, nullptr);
    EXPECT_EQ(giant->s.eType, ET_GAMEMODEL);
    // A single "modelscale" is spread over the axes in angles2.
    EXPECT_FLOAT_EQ(giant->s.angles2[0], 2);
    EXPECT_FLOAT_EQ(giant->s.angles2[2], 2);
    EXPECT_TRUE(giant->r.linked);
}

TEST_F(WorldDecor, TouchedStatueFallsAndCrushesThePlayerInFrontEverySixthStep)
{
    load("kv_decor", kDecorMap);
    gentity_t* statue = named("statue");
    ASSERT_NE(statue, nullptr);
    EXPECT_EQ(statue->damage, 20);
    EXPECT_EQ(statue->s.eType, ET_MOVER);
    // Without angles the statue faces along +x and reaches 16 units from its middle, so a player
    // at x 40 stands in front of it and not inside it.
    const int n = playerAt(40, 0);
    ASSERT_GE(n, 0);
    // owned by itself, so that its traces see the players the host would skip
    statue->r.ownerNum = statue->s.number;
    const int health = entity(n)->health;
    // The starting point for counting the statue's own events, so sounds from before the fall are
    // left out.
    const int sequence = statue->s.eventSequence;

    statue->touch(statue, entity(n), nullptr);
    const int fell = server.levelTime();
    EXPECT_EQ(statue->timestamp, fell);
    EXPECT_EQ(raisedCount(statue, EV_GENERAL_SOUND, sequence), 1);
    EXPECT_EQ(soundsSince(statue, sequence),
              (std::vector<std::string>{"sound/world/statue_fall.wav"}));
    EXPECT_FALSE(statue->takedamage);
    // The second touch comes in the same frame and must neither restart the fall nor repeat the
    // sound.
    statue->touch(statue, entity(n), nullptr);
    EXPECT_EQ(raisedCount(statue, EV_GENERAL_SOUND, sequence), 1) << "falls only once";

    // The fall advances one frame in 50 ms: 250 ms is frame 5, just before the blow, and 300 ms is
    // frame 6, on which it lands.
    runUntil(fell + 250);
    EXPECT_EQ(statue->s.frame, 5);
    EXPECT_EQ(entity(n)->health, health) << "not before the sixth step";
    runUntil(fell + 300);
    EXPECT_EQ(statue->s.frame, 6);
    EXPECT_LT(entity(n)->health, health);
    EXPECT_EQ(client(n)->lasthurt_mod, MOD_CRUSH);
    EXPECT_FLOAT_EQ(client(n)->ps.velocity[0], 128) << "shoved along the statue's forward";
    EXPECT_EQ(client(n)->ps.pm_time, 200);
    EXPECT_TRUE(client(n)->ps.pm_flags & 0x40);
    // 20 frames of 50 ms take a second, and the extra 100 ms show that the last frame is held and
    // no further think is due.
    runUntil(fell + 20 * 50 + 100);
    EXPECT_EQ(statue->s.frame, 20);
    EXPECT_EQ(statue->nextthink, 0);
}

// the shard count is spent at the fall: eight shards crush as none do
TEST_F(WorldDecor, StatueWithManyShardsCrushesOnItsSixthStepToo)
{
    load("kv_decor", kDecorMap);
    gentity_t* heavy = named("heavy");
    ASSERT_NE(heavy, nullptr);
    // The count is really set before the fall. If it were not used up by the shards, it would
    // shift the step on which the statue crushes.
    EXPECT_EQ(heavy->count, 8);
    const int n = playerAt(40, -1200);
    ASSERT_GE(n, 0);
    heavy->r.ownerNum = heavy->s.number;
    const int health = entity(n)->health;
    // This statue is brought down by its die function instead of a touch; both ways have to lead
    // to the same timing.
    heavy->die(heavy, heavy, heavy, 10, MOD_GRENADE);
    const int fell = server.levelTime();
    runUntil(fell + 250);
    EXPECT_EQ(entity(n)->health, health);
    runUntil(fell + 300);
    EXPECT_LT(entity(n)->health, health);
    EXPECT_EQ(client(n)->lasthurt_mod, MOD_CRUSH);
}

TEST_F(WorldDecor, StatueDoesNotCrushBeforeItsDelay)
{
    load("kv_decor", kDecorMap);
    gentity_t* slow = named("slow");
    ASSERT_NE(slow, nullptr);
    const int n = playerAt(40, -600);
    ASSERT_GE(n, 0);
    slow->r.ownerNum = slow->s.number;
    const int health = entity(n)->health;
    slow->die(slow, slow, slow, 10, MOD_GRENADE);
    const int fell = server.levelTime();
    runUntil(fell + 1000);
    EXPECT_EQ(entity(n)->health, health) << "the delay is a second";
    // During the fall count numbers the steps towards the crushing one, and it stays at 0 as long
    // as the delay lasts.
    EXPECT_EQ(slow->count, 0);
    // 400 ms past the delay are eight steps, enough for the sixth. The 40 frames of this statue
    // take 2000 ms, so it is still falling then.
    runUntil(fell + 1400);
    EXPECT_LT(entity(n)->health, health);
}

// a delay of more seconds than an int holds as milliseconds: the statue falls but never crushes
TEST_F(WorldDecor, StatueWithADelayPastTheIntRangeNeverCrushes)
{
    load("kv_decor", kDecorMap);
    gentity_t* slow = named("slow");
    ASSERT_NE(slow, nullptr);
    // In milliseconds this is 3,000,000,000, above the largest int of 2,147,483,647. The value
    // must be set before the statue dies, as the fall is what uses it.
    slow->delay = 3000000; // the map's "delay" "3000000"
    const int n = playerAt(40, -600);
    ASSERT_GE(n, 0);
    slow->r.ownerNum = slow->s.number;
    const int health = entity(n)->health;
    slow->die(slow, slow, slow, 10, MOD_GRENADE);
    const int fell = server.levelTime();
    // By this time the statue with a delay of one second has already struck, as the test before
    // shows.
    runUntil(fell + 1400);
    // It is past the sixth frame, so the player was spared by the delay and not because the statue
    // stood still.
    EXPECT_GT(slow->s.frame, 6) << "it falls";
    EXPECT_EQ(entity(n)->health, health);
    EXPECT_EQ(slow->count, 0);
}

TEST_F(WorldDecor, ContinuousSnowBurstsEveryTenthOfASecondUntilUsed)
{
    load("kv_decor", kDecorMap);
    gentity_t* snow = named("snow");
    ASSERT_NE(snow, nullptr);
    // The middle of the generator's box: (400 + 500) / 2 = 450 across and (200 + 240) / 2 = 220 in
    // height.
    EXPECT_FLOAT_EQ(snow->pos1[0], 450);
    EXPECT_FLOAT_EQ(snow->pos1[2], 220);
    // The generator itself is not sent to clients; they only see the flake events it raises.
    EXPECT_TRUE(snow->r.svFlags & SVF_NOCLIENT);
    int bursts = 0;
    for (int i = 0; i < 4; i++)
    {
        tick();
        std::vector<gentity_t*> flakes;
        // The other generator snows at the same time from x 600 to 640, so 550 separates its
        // flakes from these.
        for (gentity_t* f : freshEvents(EV_SNOWFLURRY))
            if (f->s.pos.trBase[0] < 550)
                flakes.push_back(f);
        if (flakes.empty())
            continue;
        bursts++;
        for (gentity_t* f : flakes)
        {
            // Flakes start anywhere inside the box, here checked with one unit to spare on each
            // side.
            EXPECT_GE(f->s.pos.trBase[0], 399.0f);
            EXPECT_LE(f->s.pos.trBase[0], 501.0f);
            EXPECT_GE(f->s.pos.trBase[2], 199.0f);
            EXPECT_LE(f->s.pos.trBase[2], 241.0f);
            EXPECT_EQ(f->s.time, 2000);
            EXPECT_EQ(f->s.time2, 1000);
            // from the brush entity's origin (the world's) to the target at (450 420 0)
            EXPECT_NEAR(f->s.angles[0], 0.7311, 0.001);
            // The direction is level and of length one: (450, 420) has a length of about 615.5, so
            // x is 450 / 615.5 = 0.7311 and y is 420 / 615.5 = 0.6823.
            EXPECT_NEAR(f->s.angles[1], 0.6823, 0.001);
            EXPECT_FLOAT_EQ(f->s.angles[2], 0);
        }
    }
    EXPECT_EQ(bursts, 2) << "one burst every second step";

    snow->use(snow, nullptr, nullptr);
    int after = 0;
    // Six steps make 300 ms, time for three bursts had the generator stayed on.
    for (int i = 0; i < 6; i++)
    {
        tick();
        for (gentity_t* f : freshEvents(EV_SNOWFLURRY))
            after += f->s.pos.trBase[0] < 550; // the other generators snow on
    }
    EXPECT_EQ(after, 0) << "switched off";
}

TEST_F(WorldDecor, SnowBurstHasItsCountOfFlakes)
{
    load("kv_decor", kDecorMap);
    gentity_t* snow = named("snow");
    ASSERT_NE(snow, nullptr);
    for (int i = 0; i < 3; i++)
    {
        tick();
        size_t flakes = 0;
        for (gentity_t* f : freshEvents(EV_SNOWFLURRY))
            flakes += f->s.pos.trBase[0] < 550;
        // Steps between two bursts are empty, so 0 is as right as 3; anything else would be an
        // incomplete burst.
        EXPECT_TRUE(flakes == 0 || flakes == 3) << flakes;
    }
}

// switched on at spawn it snows until used; switched on by a use, for its duration
TEST_F(WorldDecor, SnowSwitchedOnAtSpawnFallsUntilUsedAndAUseSnowsForItsDuration)
{
    load("kv_decor", kDecorMap);
    gentity_t* flurry = named("flurry");
    ASSERT_NE(flurry, nullptr);
    // The map gives the duration in seconds, 0.3, and the entity keeps it in milliseconds.
    EXPECT_FLOAT_EQ(flurry->duration, 300);
    runUntil(server.levelTime() + 1000);
    EXPECT_EQ(flurry->spawnflags & 1, 1) << "still snowing long past its duration";
    EXPECT_NE(flurry->nextthink, 0);
    flurry->use(flurry, nullptr, nullptr);
    EXPECT_EQ(flurry->spawnflags & 1, 0) << "a use switches it off";
    // Leaves time for a think that was still pending at the use, after which none may be
    // scheduled.
    runUntil(server.levelTime() + 300);
    EXPECT_EQ(flurry->nextthink, 0);
    flurry->use(flurry, nullptr, nullptr);
    EXPECT_EQ(flurry->spawnflags & 1, 1);
    int flakes = 0;
    // Twelve steps are 600 ms, twice the duration, so a generator that failed to stop would raise
    // more than the six flakes.
    for (int i = 0; i < 12; i++)
    {
        tick();
        // The range keeps only flakes from this generator's box at 600 to 640 and leaves out the
        // other one at 400 to 500.
        for (gentity_t* f : freshEvents(EV_SNOWFLURRY))
            flakes += f->s.pos.trBase[0] > 550 && f->s.pos.trBase[0] < 700;
    }
    EXPECT_EQ(flakes, 6) << "bursts 100, 200 and 300 ms after the use, two flakes each";
    EXPECT_EQ(flurry->spawnflags & 1, 0) << "stopped after its duration";
    EXPECT_EQ(flurry->nextthink, 0);
}

TEST_F(WorldDecor, SnowGeneratorWithoutItsTargetSaysSoAndStaysInert)
{
    load("kv_decor", kDecorMap);
    // The position in the message is the middle of the box, from (800 400 200) to (840 440 240).
    EXPECT_TRUE(printed("error snowGenerator at loc (820 420 220) does cant find target nowhere\n"))
        << server.consoleText();
    gentity_t* lost = named("lost");
    ASSERT_NE(lost, nullptr);
    // With no use function and no think there is no way left to start it, so it cannot aim at a
    // missing target.
    EXPECT_EQ(lost->use, nullptr);
    EXPECT_EQ(lost->nextthink, 0);
    EXPECT_FALSE(lost->r.linked) << "its brushes block no one";
}

TEST_F(WorldDecor, SmokeDustPuffsItsCountForward)
{
    load("kv_decor", kDecorMap);
    gentity_t* smoke = named("smoke");
    ASSERT_NE(smoke, nullptr);
    EXPECT_EQ(smoke->s.eType, ET_GENERAL);
    smoke->use(smoke, nullptr, nullptr);
    // The use raises its events at once, so they are collected without a step in between; after
    // one they would no longer count as fresh.
    std::vector<gentity_t*> puffs = freshEvents(EV_SMOKE);
    // One puff for each of the 5 points of "health", which serves as the count here.
    ASSERT_EQ(puffs.size(), 5u);
    EXPECT_EQ(puffs[0]->s.time, 1000);
    EXPECT_EQ(puffs[0]->s.time2, 750);
    EXPECT_EQ(puffs[0]->s.density, 3);
    // The prop has no angles, so forward is +x.
    EXPECT_FLOAT_EQ(puffs[0]->s.origin2[0], 1);
    EXPECT_FLOAT_EQ(puffs[0]->s.pos.trBase[0], 200);
}

TEST_F(WorldDecor, DustBlowsFromItsTargetAndGunsparksAimAway)
{
    load("kv_decor", kDecorMap);
    gentity_t* dust = named("dust");
    gentity_t* sparks = named("sparks");
    ASSERT_TRUE(dust && sparks);
    dust->use(dust, nullptr, nullptr);
    std::vector<gentity_t*> clouds = freshEvents(EV_DUST);
    ASSERT_EQ(clouds.size(), 1u);
    // The dust stands at height 100 right above its target at 0, so the plain difference is (0 0
    // 100).
    EXPECT_FLOAT_EQ(clouds[0]->s.angles[2], 100) << "emitter minus target, not normalised";
    EXPECT_EQ(clouds[0]->s.density, 1);

    ASSERT_NE(sparks->use, nullptr) << "installed by its first aim";
    // Defaults, since the map sets neither key. They return in the event below, health as its
    // density and speed in angles2[2].
    EXPECT_EQ(sparks->health, 4);
    EXPECT_FLOAT_EQ(sparks->speed, 20);
    sparks->use(sparks, nullptr, nullptr);
    std::vector<gentity_t*> sprays = freshEvents(EV_GUNSPARKS);
    ASSERT_EQ(sprays.size(), 1u);
    // 300 units lie between the emitter and its target, but only the direction is kept.
    EXPECT_FLOAT_EQ(sprays[0]->s.angles[2], 1) << "unit vector away from the target";
    EXPECT_EQ(sprays[0]->s.density, 4);
    EXPECT_FLOAT_EQ(sprays[0]->s.angles2[2], 20);
}

TEST_F(WorldDecor, FlamethrowerFiresEveryFiftyMillisecondsFromUseToUse)
{
    load("kv_decor", kDecorMap);
    gentity_t* flamer = named("flamer");
    ASSERT_NE(flamer, nullptr);
    EXPECT_TRUE(flamer->r.linked);
    vec3_t forward;
    // The angles are turned back into a direction, since the target lies straight below and the
    // yaw does not matter for it.
    AngleVectors(flamer->s.angles, forward, nullptr, nullptr);
    EXPECT_NEAR(forward[2], -1, 0.001) << "aimed down at its target";
    EXPECT_NEAR(flamer->s.apos.trBase[PITCH], flamer->s.angles[PITCH], 0.001);
    EXPECT_FLOAT_EQ(flamer->accuracy, 1);
    const int sequence = flamer->s.eventSequence;
    flamer->use(flamer, nullptr, nullptr);
    tick();
    EXPECT_NE(ofClass("flamechunk"), nullptr) << "a flame is launched";
    runUntil(server.levelTime() + 250);
    // One step and then 250 ms are 300 ms in all, which gives six flames 50 ms apart.
    EXPECT_EQ(raisedCount(flamer, EV_FLAMETHROWER_EFFECT, sequence), 6);
    flamer->use(flamer, nullptr, nullptr);
    // Taken after the second use, so any later event of whatever kind would show up as a
    // difference.
    const int stopped = flamer->s.eventSequence;
    runUntil(server.levelTime() + 200);
    EXPECT_EQ(flamer->s.eventSequence, stopped) << "the second use turns it off";
}

TEST_F(WorldDecor, ShortFlamethrowerFiresOncePerUse)
{
    load("kv_decor", kDecorMap);
    gentity_t* puff = named("puff");
    ASSERT_NE(puff, nullptr);
    EXPECT_FLOAT_EQ(puff->duration, 50);
    // The second round shows that the flame has switched itself off: were it still on, this use
    // would only stop it and raise nothing.
    for (int use = 0; use < 2; use++)
    {
        const int sequence = puff->s.eventSequence;
        puff->use(puff, nullptr, nullptr);
        // 300 ms would be enough for six flames, while the duration of 50 ms covers a single step.
        runUntil(server.levelTime() + 300);
        EXPECT_EQ(raisedCount(puff, EV_FLAMETHROWER_EFFECT, sequence), 1) << "use " << use;
    }
}

TEST_F(WorldDecor, SkyPortalWithoutFogPublishesTheDefaults)
{
    load("kv_decor", kDecorMap);
    // In order: the origin, the scale ratio with its default of 25, a rotation, the number of fog
    // keys set, the fog colour, and the near and far distances with a default of 300 for far.
    EXPECT_EQ(server.configstring(19), "10.00 20.00 30.00 25.0 0.0 0 0.00 0.00 0.00 0 300");
}

TEST_F(WorldDecor, SkyPortalCountsItsFogKeys)
{
    load("kv_foggy", kFoggySkyMap);
    // The count is 2, for fogcolor and fogfar. The scale ratio replaces the 25 but is not a fog
    // key, and the near distance keeps its 0.
    EXPECT_EQ(server.configstring(19), "1.00 2.00 3.00 8.0 0.0 2 1.00 0.50 0.00 0 800");
}

} // namespace
