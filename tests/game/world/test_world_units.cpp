// Movers and map scripts linked in, against a small scripted host: crush damage,
// reversals, bounded searches and walks, script compiling and running rules.
#include <algorithm>
#include <climits>
#include <cmath>
#include <deque>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "g_destructibles.h"
#include "g_items.h"
#include "g_match.h"
#include "g_mover.h"
#include "g_props.h"
#include "g_projectiles.h"
#include "g_script.h"
#include "g_script_entities.h"
#include "game/clients/scripted_world.h"

namespace
{
// One call of the wrapped G_Damage. Target, inflictor and attacker are entity numbers rather than
// pointers, so a record can still be compared after its entity is freed; -1 stands for a null
// inflictor or attacker.
struct DamageCall
{
    int target, inflictor, attacker, damage, dflags, mod;
};
// Filled by the G_Damage wrapper in call order and emptied in SetUp. A test that loops over
// several cases has to clear it itself before it counts again.
std::vector<DamageCall> damageCalls;

// traces answer "stuck in `stuckIn`" while it is set; the box lists `boxList`
struct PushWorld
{
    // -1 means free. Entity 0 is a valid number, so the checks compare with >= 0 rather than for a
    // non-zero value.
    int stuckIn = -1;
    bool allSolid = false;   // a trace stuck in something stays in it all the way
    std::deque<int> answers; // per trace, before `stuckIn`: the entity started in, or -1
    // Returned for each box query whatever box was asked for, so the test alone decides who counts
    // as near the mover.
    std::vector<int> boxList;
    int traces = 0;
    // start, mins, maxs and end of every trace, in order
    std::vector<std::vector<float>> traced;
};
// Shared by the host call and the tests. SetUp replaces it with a fresh PushWorld, which also
// drops the recorded traces and any answers left in the queue.
PushWorld pushWorld;

// Answers traces and box queries from pushWorld and hands other calls on to ScriptedHostCall. The
// arguments arrive as pointer-sized integers and are cast back here to what the call number
// implies.
intptr_t PushHostCall(intptr_t num, const intptr_t* a)
{
    // Both trace kinds get the same scripted answer, and both use up one entry of the queue, so a
    // test can list its answers in trace order without caring which kind the game code picks.
    if (num == G_TRACE || num == G_TRACECAPSULE)
    {
        pushWorld.traces++;
        std::vector<float> shape;
        // Arguments 1 to 4 are start, mins, maxs and end, so the flat record holds them at 0-2,
        // 3-5, 6-8 and 9-11. A null vector is recorded as three zeros, which keeps these positions
        // fixed.
        for (int arg = 1; arg <= 4; arg++)
            for (int i = 0; i < 3; i++)
                shape.push_back(a[arg] ? ((const float*)a[arg])[i] : 0.0f);
        pushWorld.traced.push_back(shape);
        trace_t* tr = (trace_t*)a[0];
        // The result is the caller's own memory. Clearing it first means that fields not set below
        // read as zero instead of what the last trace left there.
        memset(tr, 0, sizeof(*tr));
        // The end position is the requested end even when the answer is "stuck"; only fraction,
        // the two solid flags and the entity number tell the cases apart.
        VectorCopy((const float*)a[4], tr->endpos);
        int in = pushWorld.stuckIn;
        // A queued answer takes precedence over stuckIn, and a queued -1 means free even while
        // stuckIn names an entity. Once the queue is empty, stuckIn answers the remaining traces.
        if (!pushWorld.answers.empty())
        {
            in = pushWorld.answers.front();
            pushWorld.answers.pop_front();
        }
        tr->fraction = in >= 0 ? 0.0f : 1.0f;
        tr->startsolid = in >= 0 ? ktrue : kfalse;
        tr->allsolid = (in >= 0 && pushWorld.allSolid) ? ktrue : kfalse;
        tr->entityNum = in >= 0 ? in : ENTITYNUM_NONE;
        return 0;
    }
    if (num == G_ENTITIES_IN_BOX)
    {
        int* list = (int*)a[2];
        int n = 0;
        // The list stops at the capacity the caller gave in the fourth argument, so a long boxList
        // cannot write past the caller's array.
        for (int e : pushWorld.boxList)
            if (n < (int)a[3])
                list[n++] = e;
        return n;
    }
    return ScriptedHostCall(num, a);
}

// The entry handed to dllEntry. A variadic function cannot see how many arguments it was given, so
// the count comes from gameSyscallTable; a number not listed there reads none, and its arguments
// stay zero.
intptr_t PushSyscall(intptr_t num, ...)
{
    intptr_t args[13] = {0};
    int argCount = 0;
    for (const gameSyscallInfo_t& info : gameSyscallTable)
        if (info.number == num)
            argCount = info.argCount;
    va_list ap;
    va_start(ap, num);
    // The limit of 12 keeps the writes inside the 13 slots. Reading more arguments than were
    // passed would be undefined, which is why argCount bounds the loop too.
    for (int i = 0; i < argCount && i < 12; i++)
        args[i] = va_arg(ap, intptr_t);
    va_end(ap);
    return PushHostCall(num, args);
}
} // namespace

// returns what the real entry returns: the share a bullet keeps (none here)
extern "C" kext_t __wrap__Z8G_DamageP9gentity_sS0_S0_PfS1_iii(gentity_t* targ, gentity_t* inflictor,
                                                              gentity_t* attacker, vec3_t dir,
                                                              vec3_t point, int damage, int dflags,
                                                              int mod)
{
    (void)dir;
    (void)point;
    // The hit is recorded and nothing else: health stays as it was and no die function runs.
    // Repeated hits therefore show up as repeated records, and the effects a test sees come from
    // the caller. The target is read without a null check, unlike the other two.
    damageCalls.push_back({targ->s.number, inflictor ? inflictor->s.number : -1,
                           attacker ? attacker->s.number : -1, damage, dflags, mod});
    return 0;
}

// Entity numbers of the mines whose trigger ran, in order; the wrapper below does not touch the
// mine itself.
std::vector<int> landminesSetOff;
// Origin and angles are held by value, because the caller passes pointers to vectors that may be
// gone when the test looks.
struct Teleport
{
    int entity;
    vec3_t origin, angles;
};
std::vector<Teleport> teleports;

// The __wrap_ prefix is the linker's --wrap convention, followed by the mangled C++ name. C
// linkage keeps that name from being mangled a second time, and a change to the real function's
// parameters changes the name needed here.
extern "C" void __wrap__Z15LandMineTriggerP9gentity_s(gentity_t* trigger)
{
    landminesSetOff.push_back(trigger->s.number);
}

// Stands in for the teleport: the player's own position is left alone, so tests read the
// destination from the record and not from the player.
extern "C" void __wrap__Z14TeleportPlayerP9gentity_sPfS1_(gentity_t* player, vec3_t origin,
                                                          vec3_t angles)
{
    // The vectors start as zeros and are filled afterwards, since an array member cannot be
    // initialised from a pointer parameter.
    Teleport t = {player->s.number, {}, {}};
    VectorCopy(origin, t.origin);
    VectorCopy(angles, t.angles);
    teleports.push_back(t);
}

namespace
{
// Fixture for movers, targets and props. It combines the world that WorldTest builds with the host
// above and adds helpers that put entities into the state their spawning would leave.
class WorldUnits : public WorldTest
{
  protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        // Comes after the base set-up, so that from here on the game code's host calls go through
        // PushSyscall and see pushWorld.
        dllEntry(PushSyscall);
        G_InitMemory();
        // These records are globals that outlive a test, so each one starts by emptying them;
        // otherwise counts such as damageCalls.size() would include earlier tests.
        pushWorld = PushWorld();
        damageCalls.clear();
        landminesSetOff.clear();
        teleports.clear();
        // Makes the current frame 50 ms long. Code that shifts a held mover's clock by the frame
        // length depends on this difference, as the test of the paused match shows.
        level.previousTime = level.time - 50;
        g_scriptDebug.integer = 0;
    }

    // runs a spawn function with the given spawn keys, as the level's spawning does
    template <typename Spawn>
    static void SpawnWithKeys(gentity_t* ent, Spawn spawn,
                              std::initializer_list<std::pair<const char*, const char*>> keys)
    {
        // The flag and the key count are raised just for the spawn call and dropped after it, so
        // code that runs later in the test does not find these keys still waiting.
        level.spawning = ktrue;
        level.numSpawnVars = 0;
        for (const auto& key : keys)
        {
            // The pointers are stored, not the text, so the keys and values must live at least
            // until the spawn function returns. The cast merely drops const to fit the type of the
            // table.
            level.spawnVars[level.numSpawnVars][0] = (char*)key.first;
            level.spawnVars[level.numSpawnVars][1] = (char*)key.second;
            level.numSpawnVars++;
        }
        spawn(ent);
        level.spawning = kfalse;
        level.numSpawnVars = 0;
    }

    // a door moving along x from 0 to 100 in 1000 ms, used at `start`
    gentity_t* Door(int num, const char* classname, int start)
    {
        // pos2 and speed have to be set before InitMover, which works out the duration of the leg
        // from them: 100 units at 100 units per second is 1000 ms. SetMoverState then starts that
        // leg at `start`, which may lie in the past.
        gentity_t* door = AddEntity(num, classname, ET_MOVER);
        VectorSet(door->pos2, 100, 0, 0);
        door->speed = 100;
        door->damage = 5;
        InitMover(door);
        SetMoverState(door, MOVER_1TO2, start);
        return door;
    }

    // a rotating door turning 90 degrees of yaw in 1000 ms
    gentity_t* SwingDoor(int num)
    {
        gentity_t* door = AddEntity(num, "func_door_rotating", ET_MOVER);
        // For a rotating door the speed acts as the turning time, 1000 ms here, not as units per
        // second as in Door.
        door->speed = 1000;
        door->angle = 90;
        door->rotate[YAW] = 1;
        // InitMoverRotate reads spawn keys such as "color", so it runs with the spawning flag up.
        // No keys are supplied here and the door takes its defaults.
        level.spawning = ktrue;
        InitMoverRotate(door);
        level.spawning = kfalse;
        return door;
    }
};

// ---- script movers and targets ----

bool TempEventRaised(int event)
{
    // A temporary entity carries its event number in eType, added to ET_EVENTS. The search begins
    // after the client slots.
    for (int i = MAX_CLIENTS; i < level.num_entities; i++)
        if (g_entities[i].inuse && g_entities[i].s.eType == ET_EVENTS + event)
            return true;
    return false;
}

// Counts the event entities still in use. Nothing in these tests frees them as the clock moves on,
// so a growing count means new events.
int TempEventCount(int event)
{
    int n = 0;
    for (int i = MAX_CLIENTS; i < level.num_entities; i++)
        if (g_entities[i].inuse && g_entities[i].s.eType == ET_EVENTS + event)
            n++;
    return n;
}

TEST_F(WorldUnits, ScriptMoverCrushesAPlayerAndRemovesAGrenadeInItsWay)
{
    gentity_t* mover = AddEntity(80, "script_mover", ET_MOVER);
    // The blocked function is called directly, without a push, so the record shows its damage
    // alone.
    script_mover_blocked(mover, player);
    ASSERT_EQ(damageCalls.size(), 1u);
    EXPECT_EQ(damageCalls[0].target, kPlayer);
    EXPECT_EQ(damageCalls[0].inflictor, 80);
    EXPECT_EQ(damageCalls[0].attacker, 80);
    EXPECT_EQ(damageCalls[0].damage, 9999);
    EXPECT_EQ(damageCalls[0].dflags, 0);
    EXPECT_EQ(damageCalls[0].mod, MOD_CRUSH);

    gentity_t* grenade = AddEntity(90, "grenade", ET_MISSILE);
    script_mover_blocked(mover, grenade);
    EXPECT_FALSE(grenade->inuse);
    EXPECT_TRUE(TempEventRaised(EV_ITEM_POP));
    // Still the one record from the player: the grenade was removed, not damaged.
    EXPECT_EQ(damageCalls.size(), 1u);
}

TEST_F(WorldUnits, MoverThatCannotBeRebornIsFreedWhenItDies)
{
    gentity_t* mover = AddEntity(80, "script_mover", ET_MOVER);
    mover->die = script_mover_die;
    // The mover got no flags or keys, which is the case without rebirth. The call goes through the
    // die pointer, as a fatal hit would.
    mover->die(mover, player, player, 100, MOD_CRUSH);
    EXPECT_FALSE(mover->inuse);
}

TEST_F(WorldUnits, KillTargetWithFlagOneKillsItsActivatorWithoutTargets)
{
    gentity_t* killer = AddEntity(80, "target_kill", ET_GENERAL);
    // The entity has no target name to kill, so whatever damage is recorded must come from the
    // flag and be aimed at the activator.
    killer->spawnflags = 1;
    SP_target_kill(killer);
    killer->use(killer, nullptr, player);
    ASSERT_EQ(damageCalls.size(), 1u);
    EXPECT_EQ(damageCalls[0].target, kPlayer);
    EXPECT_EQ(damageCalls[0].inflictor, -1);
    EXPECT_EQ(damageCalls[0].damage, 100000);
    EXPECT_EQ(damageCalls[0].dflags, 0x20);
    EXPECT_EQ(damageCalls[0].mod, MOD_TELEFRAG);
}

// the entity a kill skips stops thinking like the others but stays in the world
TEST_F(WorldUnits, KillSkipsItsActivatorButStopsItsThink)
{
    gentity_t* skipped = AddEntity(81, "func_static", ET_GENERAL);
    gentity_t* other = AddEntity(82, "func_static", ET_GENERAL);
    for (gentity_t* e : {skipped, other})
    {
        e->targetname = (char*)"victims";
        e->targetnamehash = BG_StringHashValue("victims");
        e->nextthink = level.time + 5000;
    }
    // The second argument is the entity to skip, the third the killer. Both entities bear the
    // name, so the difference between them below comes from the skip alone.
    G_KillEnts("victims", skipped, nullptr, MOD_UNKNOWN);
    EXPECT_EQ(skipped->nextthink, 0);
    EXPECT_TRUE(skipped->inuse);
    EXPECT_EQ(skipped->think, nullptr) << "not scheduled to be freed";
    // The cast gives G_FreeEntity the type of the think pointer, so the two can be compared.
    EXPECT_EQ(other->think, (void (*)(gentity_t*))G_FreeEntity);
}

TEST_F(WorldUnits, KilledEntitiesAreDamagedOrFreedByTheirKind)
{
    gentity_t* mover = AddEntity(80, "script_mover", ET_MOVER);
    mover->targetname = (char*)"victims";
    mover->targetnamehash = BG_StringHashValue("victims");
    // The script mover dies through damage, a record of 100000 with the killer as attacker. The
    // other entity gets no damage and is scheduled to be freed instead, one FRAMETIME later.
    mover->die = script_mover_die;
    gentity_t* other = AddEntity(81, "target_position", ET_GENERAL);
    other->targetname = (char*)"victims";
    other->targetnamehash = BG_StringHashValue("victims");
    other->nextthink = level.time + 5000;
    gentity_t* killer = AddEntity(82, "target_kill", ET_GENERAL);

    G_KillEnts("victims", nullptr, killer, MOD_UNKNOWN);
    ASSERT_EQ(damageCalls.size(), 1u);
    EXPECT_EQ(damageCalls[0].target, 80);
    EXPECT_EQ(damageCalls[0].attacker, 82);
    EXPECT_EQ(damageCalls[0].damage, 100000);
    EXPECT_EQ(other->nextthink, level.time + FRAMETIME) << "freed 100 ms later";
    // With its use function gone, the entity can no longer be triggered in the time before it is
    // freed.
    EXPECT_EQ(other->use, nullptr);
}

TEST_F(WorldUnits, DelayFiresBetweenWaitMinusAndPlusRandom)
{
    gentity_t* delay = AddEntity(80, "target_delay", ET_GENERAL);
    level.spawning = ktrue;
    SP_target_delay(delay);
    level.spawning = kfalse;
    EXPECT_FLOAT_EQ(delay->wait, 1.0f) << "the default";
    // Set after the spawn function, which fills in the default, so that the window is 2 s plus or
    // minus 1 s: 1000 to 3000 ms.
    delay->wait = 2;
    delay->random = 1;
    int earliest = 1 << 30, latest = 0;
    // With an even spread, the chance that 200 draws all miss the lowest or the highest quarter of
    // the window is 0.75 to the power of 200, about 1e-25, so the two spread checks do not fail by
    // bad luck.
    for (int i = 0; i < 200; i++)
    {
        delay->use(delay, nullptr, player);
        int after = delay->nextthink - level.time;
        earliest = std::min(earliest, after);
        latest = std::max(latest, after);
    }
    EXPECT_GE(earliest, 1000);
    EXPECT_LE(latest, 3000);
    EXPECT_LT(earliest, 1500) << "spread over the window";
    EXPECT_GT(latest, 2500);
    EXPECT_EQ(delay->activator, player);
}

// a delay whose milliseconds leave the int range reads as the smallest int, as every float
// read as an int does: the delay never fires
TEST_F(WorldUnits, ADelayBeyondTheIntRangeNeverFires)
{
    gentity_t* delay = AddEntity(80, "target_delay", ET_GENERAL);
    level.spawning = ktrue;
    SP_target_delay(delay);
    level.spawning = kfalse;
    // The wait is in seconds: 3e9 becomes 3e12 ms, far past 2147483647, and 1e30 is further out
    // still.
    for (float wait : {3e9f, 1e30f})
    {
        delay->wait = wait;
        delay->random = 0;
        delay->use(delay, nullptr, player);
        // The sum stays inside the int range for a clock of zero or more, and it lies far below
        // zero.
        EXPECT_EQ(delay->nextthink, level.time + INT_MIN) << wait;
    }
}

// map numbers past the int range are truncated as every float outside it is: to the lowest int
TEST_F(WorldUnits, RumbleNumbersPastTheIntRangeTakeTheLowestInt)
{
    gentity_t* rumble = AddEntity(80, "target_rumble", ET_GENERAL);
    // The ramps are given in seconds, so "3e6" is 3e9 ms and leaves the range, while a rampdown of
    // "1" becomes 1000. A large negative number ends at the same lowest int as a large positive
    // one.
    SpawnWithKeys(rumble, SP_target_rumble,
                  {{"pitch", "3e9"}, {"yaw", "-1e30"}, {"rampup", "3e6"}, {"rampdown", "1"}});
    EXPECT_EQ(rumble->start_size, INT_MIN);
    EXPECT_EQ(rumble->end_size, INT_MIN);
    // delay is a float, and INT_MIN is minus two to the 31st, which a float holds exactly, so an
    // exact comparison is sound.
    EXPECT_EQ(rumble->delay, (float)INT_MIN);
    EXPECT_EQ(rumble->random, 1000.0f);
}

TEST_F(WorldUnits, RumbleSendsEventsDuringItsRampsAndStopsAfterItsDuration)
{
    gentity_t* rumble = AddEntity(80, "target_rumble", ET_GENERAL);
    level.spawning = ktrue;
    SP_target_rumble(rumble);
    level.spawning = kfalse;
    rumble->duration = 3000;
    rumble->spawnflags = 1;
    rumble->use(rumble, nullptr, nullptr);
    int started = level.time;
    int lastEvents = 0, lastEventTime = 0, stoppedAt = 0;
    // The clock is moved by hand in 50 ms frames and the think runs only when it is due. The bound
    // of 4000 ms makes a rumble that never stops fail the checks below instead of looping for
    // ever.
    for (int t = 0; t < 4000 && !stoppedAt; t += 50)
    {
        level.time = started + 50 + t;
        if (rumble->nextthink && rumble->nextthink <= level.time)
            rumble->think(rumble);
        int n = TempEventCount(EV_RUMBLE_EFX);
        // The count grows only if this frame's think raised an event, so lastEventTime ends as the
        // time of the last one.
        if (n > lastEvents)
            lastEventTime = level.time;
        lastEvents = n;
        if (!rumble->nextthink)
            stoppedAt = level.time;
    }
    int firstThink = started + 50;
    // Thinks at 0, 50 and so on up to 1950 ms fall inside the 2000 ms of ramps; the one at 2000 is
    // already outside.
    EXPECT_EQ(lastEventTime, firstThink + 1950) << "events for the two seconds of ramps";
    // At exactly 3000 ms the duration is not yet exceeded, so the stop comes with the next 50 ms
    // frame.
    EXPECT_EQ(stoppedAt, firstThink + 3050) << "stops once its three seconds are over";
}

// Keeps the name and its hash in step, which a test must do itself for an entity it builds by
// hand. The pointer is stored, so the name has to live as long as the entity is used.
void Name(gentity_t* ent, const char* targetname)
{
    ent->targetname = (char*)targetname;
    ent->targetnamehash = BG_StringHashValue(targetname);
}

TEST_F(WorldUnits, RelayLockedByALockRefusesAPlayerWithItsNoiseAndFiresForAScript)
{
    gentity_t* lock = AddEntity(80, "target_lock", ET_GENERAL);
    lock->target = (char*)"relay1";
    // The value the lock hands to its target: after the lock is used, the relay's own key is -1,
    // which is its locked state.
    lock->key = -1;
    SP_target_lock(lock);
    gentity_t* relay = AddEntity(81, "target_relay", ET_GENERAL);
    Name(relay, "relay1");
    relay->target = (char*)"counter1";
    level.spawning = ktrue;
    SP_target_relay(relay);
    level.spawning = kfalse;
    gentity_t* counter = AddEntity(82, "target_counter", ET_GENERAL);
    Name(counter, "counter1");
    // The counter serves as a probe: each time the relay fires, the count drops by one, so 5 means
    // not fired and 4 means fired once.
    counter->count = 5;
    SP_target_counter(counter);

    lock->use(lock, nullptr, nullptr);
    EXPECT_EQ(relay->key, -1);
    relay->use(relay, nullptr, player);
    EXPECT_EQ(counter->count, 5) << "refused for the player";
    // soundPos3 is the index of the refusal noise, and the host's configstring for that index
    // shows which file was registered.
    EXPECT_EQ(world.configstrings[CS_SOUNDS + relay->soundPos3],
              "sound/movers/doors/default_door_locked.wav");
    // The key is still -1 here. What differs from the refused call is the activator, a player
    // before and null now.
    relay->use(relay, nullptr, nullptr);
    EXPECT_EQ(counter->count, 4) << "a script still fires it";
}

TEST_F(WorldUnits, FogTargetWritesTheFogString)
{
    gentity_t* fog = AddEntity(80, "target_fog", ET_GENERAL);
    level.spawning = ktrue;
    SP_target_fog(fog);
    level.spawning = kfalse;
    fog->s.density = 1500;
    fog->s.time = 2000;
    VectorSet(fog->dl_color, 0.5f, 0.25f, 1.0f);
    // Using the target writes the string at once from the current fields, so the values set above
    // replace whatever the spawn function had left in them.
    fog->use(fog, nullptr, nullptr);
    // The density is the second number, the colour the fourth to sixth, and the time in
    // milliseconds the seventh.
    EXPECT_EQ(world.configstrings[CS_GLOBALFOGVARS],
              "1.000000 1500.000000 1.000000 0.500000 0.250000 1.000000 2000 0");
}

// the map's fog numbers truncate as every map float does; the time's milliseconds are the
// read seconds times 1000 without a rounding of their own (0.7 s reads 0.69999999 s)
TEST_F(WorldUnits, FogNumbersTruncateWithoutRoundingAndPastTheIntRangeTakeTheLowestInt)
{
    // 0.7 read as a float is slightly less, so times 1000 it is 699.99999 and truncates to 699;
    // 2.3 likewise gives 2299. Negative input ends as 0, whereas 3e9 keeps INT_MIN, so the floor
    // at 0 cannot be applied to the converted number.
    const struct
    {
        const char* distance;
        const char* time;
        int density;
        int msec;
    } cases[] = {
        {"1500.9", "0.7", 1500, 699},     {"0", "2.3", 0, 2299},
        {"3e9", "3e6", INT_MIN, INT_MIN}, {"-1e30", "-1", 0, 0},
        {"1e30", "0.5", INT_MIN, 500},
    };
    for (const auto& c : cases)
    {
        gentity_t* fog = AddEntity(80, "target_fog", ET_GENERAL);
        // Slot 80 is used again for each row. Without this, a row that expects 0 could be reading
        // a value from the row before.
        fog->s.density = fog->s.time = 0;
        SpawnWithKeys(fog, SP_target_fog, {{"distance", c.distance}, {"time", c.time}});
        EXPECT_EQ(fog->s.density, c.density) << c.distance;
        EXPECT_EQ(fog->s.time, c.msec) << c.time;
    }
}

// a flame emitter's random pause of up to 1e9 ms late in the level: the next flame's time is
// held to the int range, never wrapped
TEST_F(WorldUnits, FlameEmitterPauseLateInTheLevelIsHeldToTheIntRange)
{
    // A fixed seed makes the drawn pauses the same on each run, so the count of held pauses at the
    // end does not vary.
    srand(3);
    // Only 1000 ms are left before the int range ends, while the pause may last up to 999,999,000
    // ms, so most draws would carry a plain sum past the end.
    level.time = INT_MAX - 1000;
    level.previousTime = level.time - 50;
    gentity_t* flamer = AddEntity(80, "props_flamethrower", ET_GENERAL);
    flamer->random = 999999; // pauses up to 999,999,000 ms
    flamer->duration = 1000000;
    SpawnWithKeys(flamer, SP_props_flamethrower, {});
    int held = 0;
    for (int i = 0; i < 8; i++)
    {
        // Each use toggles the emitter. The second use at the end of the round leaves it off, so
        // that this one switches it on every time.
        flamer->use(flamer, nullptr, nullptr); // on
        ASSERT_NE(flamer->think, nullptr);
        EXPECT_GE(flamer->timestamp, level.time);
        held += flamer->timestamp == INT_MAX;
        flamer->think(flamer);
        EXPECT_GE(flamer->timestamp, level.time);
        // The next think comes 50 ms after the flame's time, and that sum is held at INT_MAX too.
        // The comparison is written so that the test itself never computes an overflowing sum.
        EXPECT_EQ(flamer->nextthink,
                  flamer->timestamp > INT_MAX - 50 ? INT_MAX : flamer->timestamp + 50);
        held += flamer->timestamp == INT_MAX;
        flamer->use(flamer, nullptr, nullptr); // off
    }
    EXPECT_GT(held, 0) << "some pauses reach past the int range";
}

// the stored weapon class is the key's one less, the smallest int staying the smallest, for
// constructibles and explosive brushes alike
TEST_F(WorldUnits, ConstructibleWeaponClassAtTheEndsOfTheIntRange)
{
    // There is no int below INT_MIN, so subtracting one would overflow; this is why it stays as it
    // is. The other end needs no such care and simply becomes INT_MAX - 1.
    const struct
    {
        const char* key;
        int stored;
    } rows[] = {{"3", 2}, {"-2147483648", INT_MIN}, {"2147483647", INT_MAX - 1}};
    for (const auto& row : rows)
    {
        gentity_t* bridge = AddEntity(71, "func_constructible", 0);
        bridge->spawnflags = 4;
        SpawnWithKeys(bridge, SP_func_constructible, {{"constructible_weaponclass", row.key}});
        EXPECT_EQ(bridge->constructibleStats.weaponclass, row.stored) << row.key;
        gentity_t* depot = AddEntity(72, "func_explosive", 0);
        SpawnWithKeys(depot, SP_func_explosive, {{"constructible_weaponclass", row.key}});
        EXPECT_EQ(depot->constructibleStats.weaponclass, row.stored) << row.key;
    }
}

TEST_F(WorldUnits, BlockedDoorCrushesThePlayerAndPassesTheSamePointBackwards)
{
    gentity_t* door = Door(80, "func_door", level.time - 300);
    // The door left 300 ms ago, but one 50 ms frame did not count, so it has travelled for 250 ms
    // and stands at x = 25.
    door->s.pos.trTime += 50; // the frame the team was held
    int heldStart = door->s.pos.trTime;

    Blocked_Door(door, player);

    ASSERT_EQ(damageCalls.size(), 1u);
    EXPECT_EQ(damageCalls[0].target, kPlayer);
    EXPECT_EQ(damageCalls[0].inflictor, 80);
    EXPECT_EQ(damageCalls[0].attacker, 80);
    EXPECT_EQ(damageCalls[0].damage, 5);
    EXPECT_EQ(damageCalls[0].dflags, 0);
    EXPECT_EQ(damageCalls[0].mod, MOD_CRUSH);
    EXPECT_EQ(door->moverState, MOVER_2TO1);
    // With heldStart at time - 250 this is time - 750: the way back counts as begun 750 ms ago, so
    // 750 of its 1000 ms are behind it and the door is again at 25. The reversal shows no jump.
    EXPECT_EQ(door->s.pos.trTime, 2 * level.time - heldStart - 1000);
    // it went out 250 ms and is back 250 ms later
    EXPECT_NEAR(door->r.currentOrigin[0], 25.0f, 0.01f);
    EXPECT_EQ(door->s.pos.trTime + door->s.pos.trDuration, level.time + 250);
}

TEST_F(WorldUnits, CrusherDealsItsDamageEveryBlockAndKeepsGoing)
{
    gentity_t* door = Door(80, "func_door", level.time - 300);
    // Flag 4 makes the door a crusher. The same block that reversed the door in the test before
    // now deals damage and leaves the direction alone, so three blocks give three records.
    door->spawnflags = 4;
    for (int i = 0; i < 3; i++)
        Blocked_Door(door, player);
    EXPECT_EQ(damageCalls.size(), 3u);
    EXPECT_EQ(door->moverState, MOVER_1TO2);
}

TEST_F(WorldUnits, BlockingItemPopsAwayWithoutReversingTheDoor)
{
    gentity_t* door = Door(80, "func_door", level.time - 300);
    gentity_t* item = AddEntity(90, "weapon_thing", ET_ITEM);
    Blocked_Door(door, item);
    EXPECT_FALSE(item->inuse);
    // The item is taken out of the way, which leaves nothing to hurt and no reason to reverse.
    EXPECT_TRUE(damageCalls.empty());
    EXPECT_EQ(door->moverState, MOVER_1TO2);
    bool popped = false;
    for (int i = MAX_CLIENTS; i < level.num_entities; i++)
        if (g_entities[i].inuse && g_entities[i].s.eType == ET_EVENTS + EV_ITEM_POP)
            popped = true;
    EXPECT_TRUE(popped);
}

TEST_F(WorldUnits, RotatingDoorReversedAtSixtyDegreesClosesFromThere)
{
    gentity_t* door = SwingDoor(81);
    SetMoverState(door, MOVER_1TO2ROTATE, level.time - 667);
    // No frame has run, so the angles the door has reached are worked out by hand: 667 of 1000 ms
    // times 90 degrees is 60.03.
    BG_EvaluateTrajectory(&door->s.apos, level.time, door->r.currentAngles, ktrue, 0);
    ASSERT_NEAR(door->r.currentAngles[YAW], 60.0f, 0.05f);

    // A null blocker is allowed: the door reverses without dealing damage.
    Blocked_DoorRotate(door, nullptr);

    EXPECT_EQ(door->moverState, MOVER_2TO1ROTATE);
    vec3_t now;
    BG_EvaluateTrajectory(&door->s.apos, level.time, now, ktrue, 0);
    EXPECT_NEAR(now[YAW], 60.0f, 0.05f);
    // The way back takes as long as the way out took so far, 667 ms, because both directions last
    // 1000 ms.
    EXPECT_EQ(door->s.apos.trTime + door->s.apos.trDuration - level.time, 667)
        << "two thirds of the closing time";
}

TEST_F(WorldUnits, RotatingDoorFinishesADeadPlayerBeforeItsOwnDamage)
{
    gentity_t* door = SwingDoor(81);
    door->damage = 3;
    SetMoverState(door, MOVER_1TO2ROTATE, level.time - 500);
    // Health 0 means dead but still in the way. Such a player first gets a blow of 99999, and then
    // the door's own damage of 3 as a second record.
    player->health = 0;
    Blocked_DoorRotate(door, player);
    ASSERT_EQ(damageCalls.size(), 2u);
    EXPECT_EQ(damageCalls[0].damage, 99999);
    EXPECT_EQ(damageCalls[1].damage, 3);
    EXPECT_EQ(damageCalls[1].mod, MOD_CRUSH);
}

TEST_F(WorldUnits, SineMoverCrushesWhatItCannotPushAndMovesOn)
{
    gentity_t* bob = AddEntity(82, "func_bobbing", ET_MOVER);
    // The trajectory type is what matters here: a sine mover follows the clock and is not held
    // back, whereas the door in the next test is.
    bob->s.pos.trType = TR_SINE;
    pushWorld.boxList = {kPlayer};
    // Each trace reports the player inside the mover, both at his new place and at his old one, so
    // no attempt to push or unstick him can succeed.
    pushWorld.stuckIn = 82;
    player->r.maxs[0] = 4; // too thin for the unstick search
    player->s.groundEntityNum = 82;
    vec3_t move = {0, 0, 2}, amove = {0, 0, 0};
    // Set to a non-null value first, so the check below proves that the push clears it when
    // nothing blocks.
    gentity_t* obstacle = player;
    EXPECT_TRUE(G_MoverPush(bob, move, amove, &obstacle));
    EXPECT_EQ(obstacle, nullptr);
    ASSERT_EQ(damageCalls.size(), 1u);
    EXPECT_EQ(damageCalls[0].damage, 99999);
    EXPECT_EQ(damageCalls[0].mod, MOD_CRUSH);
    EXPECT_FLOAT_EQ(bob->r.currentOrigin[2], 2.0f);
}

TEST_F(WorldUnits, LinearMoverIsHeldByWhatItCannotPush)
{
    gentity_t* door = AddEntity(83, "func_door", ET_MOVER);
    pushWorld.boxList = {kPlayer};
    pushWorld.stuckIn = 83;
    player->r.maxs[0] = 4;
    player->s.groundEntityNum = 83;
    VectorSet(player->client->ps.origin, 10, 0, 0);
    // The position exists twice, in the player state and in the trajectory base. They have to
    // agree at the start, since a push moves both and a failed one restores both.
    VectorCopy(player->client->ps.origin, player->s.pos.trBase);
    vec3_t move = {0, 0, 2}, amove = {0, 0, 0};
    gentity_t* obstacle = nullptr;
    EXPECT_FALSE(G_MoverPush(door, move, amove, &obstacle));
    EXPECT_EQ(obstacle, player);
    EXPECT_TRUE(damageCalls.empty());
    // The player was moved along by 2 for the attempt; 0 shows that the attempt was undone.
    EXPECT_FLOAT_EQ(player->client->ps.origin[2], 0.0f) << "put back where it was";
}

TEST_F(WorldUnits, UnstickSearchOfAWideEntityIsBounded)
{
    gentity_t* door = AddEntity(84, "func_door", ET_MOVER);
    gentity_t* crate = AddEntity(91, "crate", ET_GENERAL);
    crate->physicsObject = ktrue;
    // An unstick search that grew with the size of the box would run very long on one 4096 units
    // wide.
    VectorSet(crate->r.maxs, 4096, 4096, 4096);
    crate->s.groundEntityNum = 84;
    pushWorld.boxList = {91};
    // Never answering "free" forces the search through each of its positions, so the trace count
    // below is its worst case.
    pushWorld.stuckIn = 84;
    vec3_t move = {0, 0, 2}, amove = {0, 0, 0};
    gentity_t* obstacle = nullptr;
    EXPECT_FALSE(G_MoverPush(door, move, amove, &obstacle));
    EXPECT_EQ(obstacle, crate);
    EXPECT_LT(pushWorld.traces, 600);
}

TEST_F(WorldUnits, RiderIsCarriedEvenOutsideTheDestinationBox)
{
    gentity_t* lift = AddEntity(83, "func_plat", ET_MOVER);
    pushWorld.boxList = {kPlayer};
    player->s.groundEntityNum = 83;
    // At x = 500 he is far from where the lift goes. He is carried because his ground entity is
    // the lift, not because of his position.
    VectorSet(player->client->ps.origin, 500, 0, 30);
    VectorCopy(player->client->ps.origin, player->s.pos.trBase);
    vec3_t move = {0, 0, 8}, amove = {0, 0, 0};
    gentity_t* obstacle = nullptr;
    EXPECT_TRUE(G_MoverPush(lift, move, amove, &obstacle));
    // The rise of 8 on top of a height of 30. The player state and the current origin must both
    // move, or the next trace would start from the old place.
    EXPECT_FLOAT_EQ(player->client->ps.origin[2], 38.0f);
    EXPECT_FLOAT_EQ(player->r.currentOrigin[2], 38.0f);
    EXPECT_EQ(player->s.groundEntityNum, 83) << "still standing on it";
}

TEST_F(WorldUnits, LowerOfTwoStackedPlayersPushesTheUpperOne)
{
    gentity_t* lift = AddEntity(83, "func_plat", ET_MOVER);
    gentity_t* upper = &g_entities[kMate];
    // Only the lower player is listed. The upper one can be reached only through the trace that
    // finds the lower one stuck in him.
    pushWorld.boxList = {kPlayer};
    player->s.groundEntityNum = 83;
    pushWorld.answers = {kMate, -1}; // the lower one starts in the upper, who is free when moved
    vec3_t move = {0, 0, 8}, amove = {0, 0, 0};
    gentity_t* obstacle = nullptr;
    EXPECT_TRUE(G_MoverPush(lift, move, amove, &obstacle));
    EXPECT_FLOAT_EQ(player->client->ps.origin[2], 8.0f);
    EXPECT_FLOAT_EQ(upper->client->ps.origin[2], 8.0f);
}

// the upper player cannot go up nor stay, the lower one can stay: each goes back
// to where he stood, not the lower one into the upper one's place
TEST_F(WorldUnits, FailedPushOfTwoStackedPlayersPutsEachBackInHisOwnPlace)
{
    static const int trTypes[] = {TR_SINE, TR_LINEAR};
    for (int trType : trTypes)
    {
        SCOPED_TRACE(trType);
        // Starts the second round without traces or answers left from the first. The records of
        // damage are cleared for the same reason.
        pushWorld = PushWorld();
        damageCalls.clear();
        gentity_t* bob = AddEntity(82, "func_bobbing", ET_MOVER);
        bob->s.pos.trType = (trType_t)trType;
        gentity_t* upper = &g_entities[kMate];
        player->r.maxs[0] = upper->r.maxs[0] = 4; // too thin for the unstick search
        player->s.groundEntityNum = 82;
        VectorSet(player->client->ps.origin, 0, 0, 0);
        VectorCopy(player->client->ps.origin, player->s.pos.trBase);
        VectorSet(upper->client->ps.origin, 0, 0, 72);
        VectorCopy(upper->client->ps.origin, upper->s.pos.trBase);
        pushWorld.boxList = {kPlayer};
        // lower moved: in the upper; upper moved: in the ceiling (90); upper back: in
        // the lower; lower back: free
        pushWorld.answers = {kMate, 90, kPlayer, -1};
        vec3_t move = {0, 0, 2}, amove = {0, 0, 0};
        gentity_t* obstacle = nullptr;
        // The push succeeds although nobody moved: the lower player is free where he stood, so he
        // does not hold the mover, and this is true of the sine and the linear type alike.
        EXPECT_TRUE(G_MoverPush(bob, move, amove, &obstacle));
        // An empty queue shows that at least four traces ran, so the retreat of both players
        // really was tried.
        EXPECT_TRUE(pushWorld.answers.empty());
        EXPECT_FLOAT_EQ(player->client->ps.origin[2], 0.0f);
        EXPECT_FLOAT_EQ(player->s.pos.trBase[2], 0.0f);
        // 72 is the upper player's own height. Had he been given the saved place of the lower one,
        // he would stand at 0.
        EXPECT_FLOAT_EQ(upper->client->ps.origin[2], 72.0f);
        EXPECT_TRUE(damageCalls.empty()) << "nobody stuck, nobody crushed";
    }
}

// the attacker is on team 1, the victim on team 2; the red flag stands at the origin
TEST_F(WorldUnits, KillBonusesForTheCarrierTheHomeFlagAndHeldCheckpoints)
{
    // Each row fires at most one bonus, so the points tell which rule applied: 10 for the carrier,
    // 5 for the home flag and 3 for the checkpoint.
    static const struct
    {
        const char* name;
        bool carrier;
        float victimX;   // along x, the attacker 1000 units further out
        bool checkpoint; // a checkpoint of team 1 beside the victim
        int fragcarrier, basedefense, points;
    } rows[] = {
        {"carrier of the attacker's flag", true, 3000, false, 1, 0, 10},
        {"beside the attacker's flag", false, 300, false, 0, 1, 5},
        {"far from it, beside a held checkpoint", false, 3000, true, 0, 0, 3},
        {"far from everything", false, 3000, false, 0, 0, 0},
    };
    level.maxclients = 8;
    level.clients = g_clients; // the points are ranked
    g_gamestate.integer = GS_PLAYING;
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        pushWorld = PushWorld();
        pushWorld.stuckIn = 90;       // no clear line from the flag
        gentity_t* attacker = player; // team 1
        gentity_t* victim = &g_entities[kEnemy];
        // The counters would otherwise add up from row to row. The points are cleared just below
        // for the same reason.
        memset(&attacker->client->pers.teamState, 0, sizeof(attacker->client->pers.teamState));
        attacker->client->sess.game_points = 0;
        // A non-zero mark on the team mate, so that the check below can see it being reset when
        // the carrier dies.
        g_entities[kMate].client->pers.teamState.lasthurtcarrier = 5;
        victim->client->ps.powerups[PW_REDFLAG] = row.carrier ? 0x7fffffff : 0;
        VectorSet(victim->r.currentOrigin, row.victimX, 0, 0);
        // Keeps the attacker 1000 units or more from the flag and from the checkpoint, so a bonus
        // for nearness can come only from the victim's position.
        VectorSet(attacker->r.currentOrigin, row.victimX + 1000, 0, 0);
        gentity_t* flag = AddEntity(100, "team_CTF_redflag", ET_ITEM);
        VectorClear(flag->r.currentOrigin);
        // Both kinds of row put an entity into slot 101. Another class name keeps the search for
        // checkpoints from finding it, while its place and fields stay the same.
        gentity_t* cp =
            AddEntity(101, row.checkpoint ? "team_KORV_checkpoint" : "info_notnull", 18);
        cp->s.frame = 3;
        // The checkpoint counts as held by the attacker's team; the search needs a holder to
        // compare with the attacker.
        cp->count = TEAM_AXIS;
        VectorSet(cp->r.currentOrigin, row.victimX, 300, 0);

        Team_FragBonuses(victim, attacker, attacker);
        EXPECT_EQ(attacker->client->pers.teamState.fragcarrier, row.fragcarrier);
        EXPECT_EQ(attacker->client->pers.teamState.basedefense, row.basedefense);
        EXPECT_EQ(attacker->client->sess.game_points, row.points);
        if (row.carrier)
        {
            // The field is a float, so the clock is converted the same way before the exact
            // comparison.
            EXPECT_EQ(attacker->client->pers.teamState.lastfraggedcarrier, (float)level.time);
            EXPECT_EQ(g_entities[kMate].client->pers.teamState.lasthurtcarrier, 0);
        }
    }
    // Victim and attacker are the same player. The last row left his points at 0, so an award
    // would be visible.
    Team_FragBonuses(player, player, player); // a suicide earns nothing
    EXPECT_EQ(player->client->sess.game_points, 0);
}

TEST_F(WorldUnits, StopOnContactPusherIsBlockedByWhatItTouchesButCarriesRiders)
{
    gentity_t* train = AddEntity(83, "func_train", ET_MOVER);
    // With this flag the train must not shove what it touches: the push fails and names the player
    // as the obstacle.
    train->s.eFlags |= EFL_STOP_ON_CONTACT;
    // The box of the train encloses that of the player, so the test on boxes says they touch and
    // the queued trace then confirms it.
    VectorSet(train->r.absmin, -100, -100, -100);
    VectorSet(train->r.absmax, 100, 100, 100);
    VectorSet(player->r.absmin, -10, -10, -10);
    VectorSet(player->r.absmax, 10, 10, 10);
    pushWorld.boxList = {kPlayer};
    pushWorld.answers = {83}; // beside it: stuck in it at its new place
    vec3_t move = {0, 0, 8}, amove = {0, 0, 0};
    gentity_t* obstacle = nullptr;
    EXPECT_FALSE(G_MoverPush(train, move, amove, &obstacle));
    EXPECT_EQ(obstacle, player);
    EXPECT_FLOAT_EQ(player->client->ps.origin[2], 0.0f) << "not pushed";

    // Now he rides on the train. The queue is empty and stuckIn is -1, so the traces say free and
    // he is carried by the full 8 units.
    player->s.groundEntityNum = 83;
    EXPECT_TRUE(G_MoverPush(train, move, amove, &obstacle));
    EXPECT_FLOAT_EQ(player->client->ps.origin[2], 8.0f);
}

TEST_F(WorldUnits, LandmineInTheWayGoesOffInsteadOfBeingPushed)
{
    gentity_t* door = AddEntity(83, "func_door", ET_MOVER);
    gentity_t* mine = AddEntity(92, "landmine", ET_MISSILE);
    mine->methodOfDeath = MOD_LANDMINE;
    // Team 1 makes this mine armed. Only an armed mine in the way goes off, which is why the
    // second one, on 5, must be missing from the list below.
    mine->s.teamNum = 1;
    mine->s.groundEntityNum = ENTITYNUM_WORLD;
    gentity_t* placed = AddEntity(93, "landmine", ET_MISSILE);
    placed->methodOfDeath = MOD_LANDMINE;
    placed->s.teamNum = 5; // placed, not armed
    pushWorld.boxList = {92, 93};
    vec3_t move = {0, 0, 8}, amove = {0, 0, 0};
    gentity_t* obstacle = nullptr;
    // Neither mine holds up the door, whether it goes off or not.
    EXPECT_TRUE(G_MoverPush(door, move, amove, &obstacle));
    EXPECT_EQ(landminesSetOff, std::vector<int>{92});
    EXPECT_FLOAT_EQ(mine->s.pos.trBase[2], 0.0f);
}

TEST_F(WorldUnits, PausedMatchHoldsOnlyThePositionClock)
{
    gentity_t* door = SwingDoor(81);
    SetMoverState(door, MOVER_1TO2ROTATE, level.time - 100);
    // The swinging door normally moves only its angles. Giving the position a running trajectory
    // as well lets one call show that the two clocks are treated differently.
    door->s.pos.trType = TR_LINEAR_STOP;
    door->s.pos.trTime = level.time - 100;
    level.match_pause = 1;
    G_RunMover(door);
    level.match_pause = 0;
    // One frame of 50 ms was added to the start, from time - 100 to time - 50, so the move stands
    // still during the pause; the angle clock below keeps its start.
    EXPECT_EQ(door->s.pos.trTime, level.time - 50);
    EXPECT_EQ(door->s.apos.trTime, level.time - 100);
    // No trace means that nothing was pushed or tested while the match was paused.
    EXPECT_EQ(pushWorld.traces, 0);
}

TEST_F(WorldUnits, RotatingDoorOpensAwayFromTheUserInItsWay)
{
    // The user stands 50 units to one side of the door's plane, and the sign of the angle is the
    // one that swings the leaf to the other side.
    struct Row
    {
        float userY;
        float angle;
    } rows[] = {{50, -90}, {-50, 90}};
    for (const Row& row : rows)
    {
        gentity_t* door = SwingDoor(81);
        // The door is 64 wide, 8 thick and 96 high, and the user stands level with its middle, so
        // only the sign of his y decides the direction.
        VectorSet(door->r.absmin, 0, -4, 0);
        VectorSet(door->r.absmax, 64, 4, 96);
        VectorSet(player->r.currentOrigin, 32, row.userY, 48);
        door->use(door, player, player);
        EXPECT_EQ(door->moverState, MOVER_1TO2ROTATE) << row.userY;
        EXPECT_FLOAT_EQ(door->angle, row.angle) << row.userY;
        // The sign must reach the trajectory too: angle alone would leave the door turning the old
        // way.
        EXPECT_EQ(door->s.apos.trDelta[YAW] < 0, row.angle < 0) << row.userY;
    }
}

TEST_F(WorldUnits, DoorRulesForKeysTeamsAndLockpicks)
{
    // The player is on team 1. Key 0 is open to him and -1 is locked; allowteams 1 admits his team
    // and 2 does not; key 17 refuses him in game types 0 and 1 but not in GT_KORV_LMS.
    struct Row
    {
        int key;
        int allowteams;
        int gametype;
        bool opens;
    } rows[] = {
        {0, 0, GT_KORV_LMS, true},  {-1, 0, GT_KORV_LMS, false}, {0, 2, GT_KORV_LMS, false},
        {0, 1, GT_KORV_LMS, true},  {17, 0, 0, false},           {17, 0, 1, false},
        {17, 0, GT_KORV_LMS, true},
    };
    for (const Row& row : rows)
    {
        gentity_t* door = AddEntity(80, "func_door", ET_MOVER);
        VectorSet(door->pos2, 0, 0, 100);
        InitMover(door);
        door->key = row.key;
        door->allowteams = row.allowteams;
        // An arbitrary sound index that serves as a marker: finding 7 as the parameter of the new
        // event proves that the refusal noise was played.
        door->soundPos3 = 7;
        g_gametype.integer = row.gametype;
        // Taken before the attempt. Events are kept in a ring, and the old sequence masked with
        // MAX_EVENTS - 1 is the slot that the next event is written to; the mask works because the
        // size is a power of two.
        int sequence = door->s.eventSequence;
        G_TryDoor(door, player, player);
        EXPECT_EQ(door->moverState == MOVER_1TO2, row.opens) << row.key << " " << row.allowteams;
        EXPECT_EQ(door->active, row.opens ? ktrue : kfalse);
        bool locked = door->s.eventSequence > sequence &&
                      door->s.events[sequence & (MAX_EVENTS - 1)] == EV_GENERAL_SOUND &&
                      door->s.eventParms[sequence & (MAX_EVENTS - 1)] == 7;
        EXPECT_EQ(locked, !row.opens) << row.key << " " << row.allowteams;
        // Wipes the door before the slot is used again, so that its state, key and events do not
        // leak into the next row. The number is lost with it and has to be put back, as it must
        // match the slot.
        memset(door, 0, sizeof(*door));
        door->s.number = 80;
    }
}

TEST_F(WorldUnits, SpectatorPassesThroughAClosedTouchDoor)
{
    gentity_t* door = AddEntity(80, "func_door", ET_MOVER);
    door->spawnflags = 8;
    level.spawning = ktrue;
    SP_func_door(door);
    level.spawning = kfalse;
    VectorSet(door->r.absmin, -16, -64, 0);
    VectorSet(door->r.absmax, 16, 64, 128);
    // The door needs two thinks before its trigger exists: the first prepares and chooses the next
    // think function, and the second creates the trigger.
    door->think(door); // keys and the choice of trigger
    ASSERT_NE(door->think, nullptr);
    door->think(door); // the trigger itself
    gentity_t* trigger = nullptr;
    // The trigger has no fixed slot, so it is found by its parent, the door.
    for (int i = MAX_CLIENTS; i < level.num_entities; i++)
        if (g_entities[i].inuse && g_entities[i].parent == door)
            trigger = &g_entities[i];
    ASSERT_NE(trigger, nullptr);
    // The axis along which the door is thinnest: it measures 32 along x and 128 along y and z, so
    // passing through means moving along x, axis 0.
    EXPECT_EQ(trigger->count, 0);
    // Set by hand, 120 units beyond the door on both sides along x.
    VectorSet(trigger->r.absmin, -136, -64, 0);
    VectorSet(trigger->r.absmax, 136, 64, 128);

    player->client->sess.sessionTeam = TEAM_SPECTATOR;
    VectorSet(player->s.origin, 100, 10, 20);
    trigger->touch(trigger, player, nullptr);
    ASSERT_EQ(teleports.size(), 1u);
    // He comes from x = 100, so the far side is the low one: -136 minus 10 is -146. On the other
    // two axes he is put at the middle of the trigger, 0 and 64.
    EXPECT_FLOAT_EQ(teleports[0].origin[0], -146.0f) << "10 units past the far side";
    EXPECT_FLOAT_EQ(teleports[0].origin[1], 0.0f);
    EXPECT_FLOAT_EQ(teleports[0].origin[2], 64.0f);
    EXPECT_EQ(door->moverState, MOVER_POS1);

    player->client->sess.sessionTeam = TEAM_AXIS;
    trigger->touch(trigger, player, nullptr);
    EXPECT_EQ(door->moverState, MOVER_1TO2) << "a player opens it";
    EXPECT_EQ(teleports.size(), 1u);
}

TEST_F(WorldUnits, ProneLegsAreStuckInWallsButNotInOtherPlayers)
{
    player->client->ps.eFlags |= EFL_PRONE;
    // Body and legs follow different rules. The legs may overlap another player, but not the world
    // or another entity, while the body may not be in a player either. The rows with fewer answers
    // end early, because the first hit that counts ends the test.
    struct Row
    {
        std::deque<int> answers; // body, legs down, legs up
        int stuckIn;
    } rows[] = {
        {{-1, -1, -1}, -1},
        {{-1, kMate, kMate}, -1},
        {{-1, ENTITYNUM_WORLD}, ENTITYNUM_WORLD},
        {{-1, -1, ENTITYNUM_WORLD}, ENTITYNUM_WORLD},
        {{-1, kMate, 90}, 90},
        {{kEnemy}, kEnemy},
    };
    for (const Row& row : rows)
    {
        pushWorld.answers = row.answers;
        gentity_t* in = G_TestEntityPosition(player);
        EXPECT_EQ(in ? in->s.number : -1, row.stuckIn) << row.answers.size();
        // Shows that the expected traces took place: an entry left over would mean that the test
        // of the legs was skipped.
        EXPECT_TRUE(pushWorld.answers.empty());
    }
}

// a prone player's legs are traced down from 24 above, behind him along his view, then up
// again; with g_newbbox the box is 25 % larger and its centre 40 behind instead of 32
TEST_F(WorldUnits, ProneLegsBoxAndOffsetFollowTheNewBoxSetting)
{
    player->client->ps.eFlags |= EFL_PRONE;
    VectorSet(player->client->ps.origin, 100, 50, 10);
    // Facing +y, so "behind" is a smaller y and the offset shows up in a single coordinate.
    VectorSet(player->client->ps.viewangles, 0, 90, 0); // facing +y
    struct Row
    {
        int newbbox;
        float behind, scale;
    } rows[] = {{0, 32, 1.0f}, {1, 40, 1.25f}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.newbbox);
        // A shared setting: it has to be put back to 0 after the loop, or later tests would trace
        // the larger box.
        g_newbbox.integer = row.newbbox;
        pushWorld.traced.clear();
        EXPECT_EQ(G_TestEntityPosition(player), nullptr);
        ASSERT_EQ(pushWorld.traced.size(), 3u) << "body, legs down, legs up";
        const std::vector<float>& down = pushWorld.traced[1];
        const std::vector<float>& up = pushWorld.traced[2];
        EXPECT_NEAR(down[0], 100.0f, 0.001f);
        // the flat forward is normalised the fast way (within 0.2 %)
        EXPECT_NEAR(50.0f - down[1], row.behind, row.behind * 0.002f);
        // 24 units above the feet at 10.
        EXPECT_FLOAT_EQ(down[2], 34.0f);
        EXPECT_FLOAT_EQ(down[3], -13.5f * row.scale);
        // The box lies between -24 and -14.4 relative to the traced point, and with the larger box
        // between -30 and -18.
        EXPECT_FLOAT_EQ(down[5], -24.0f * row.scale);
        EXPECT_FLOAT_EQ(down[8], -14.4f * row.scale);
        // Start 34 less 45.6 gives -11.6. The mix of float and double repeats the precision in
        // which the end is worked out, since the comparison is a close one.
        EXPECT_FLOAT_EQ(down[11], (float)(34.0 - (double)21.6f - 24.0)) << "end 45.6 lower";
        EXPECT_FLOAT_EQ(up[2], down[11]) << "from the end of the first";
        // The second trace rises by 21.6 from -11.6 and so ends at 10, the height of the feet.
        EXPECT_FLOAT_EQ(up[11], down[11] + 21.6f);
    }
    g_newbbox.integer = 0;
}

TEST_F(WorldUnits, RotatingTrainOnAPathLoopingPastItsStartStaysWhereItIs)
{
    gentity_t* train = AddEntity(85, "func_train_rotating", ET_MOVER);
    const char* names[] = {"r1", "r2", "r3"};
    // The path runs r1, r2, r3 and back to r2, so following it from r1 never returns to r1. A
    // set-up that waits for the first corner to come round again would not end.
    const char* targets[] = {"r2", "r3", "r2"};
    for (int i = 0; i < 3; i++)
    {
        gentity_t* c = AddEntity(86 + i, "path_corner", ET_GENERAL);
        c->targetname = (char*)names[i];
        c->targetnamehash = BG_StringHashValue(names[i]);
        c->target = (char*)targets[i];
        VectorSet(c->s.origin, 100.0f * i, 0, 0);
    }
    train->target = (char*)"r1";
    train->speed = 100;
    InitMover(train);

    Think_SetupTrainTargets_rotating(train);

    // The train is left in a valid resting state and the mistake in the map is reported, instead
    // of the level failing.
    EXPECT_EQ(train->s.pos.trType, TR_STATIONARY);
    EXPECT_EQ(train->moverState, MOVER_POS1);
    EXPECT_NE(world.printed.find("does not lead back to its first corner"), std::string::npos);

    // closing the loop on the first corner starts it: 90 degrees of yaw over 4 s
    g_entities[88].target = (char*)"r1";
    g_entities[86].rotate[0] = 90;
    g_entities[86].duration = 4;
    // The first set-up already linked some corners. Clearing the links makes the second one build
    // the path anew from the changed targets.
    for (int i = 86; i < 89; i++)
        g_entities[i].nextTrain = nullptr;
    Think_SetupTrainTargets_rotating(train);
    EXPECT_EQ(train->moverState, MOVER_1TO2);
    // The corner's duration of 4 s decides, not the speed: 100 units at speed 100 would take 1000
    // ms. The turn rate follows from it, 90 degrees / 4 s = 22.5 per second.
    EXPECT_EQ(train->s.pos.trDuration, 4000);
    EXPECT_FLOAT_EQ(train->s.apos.trDelta[YAW], 22.5f);
}

// a corner of wait -1 halts a plain train until it is used; a rotating train goes on
TEST_F(WorldUnits, HaltingCornerHoldsAPlainTrainButNotARotatingOne)
{
    struct Row
    {
        const char* classname;
        void (*reached)(gentity_t*);
        bool goesOn;
    } rows[] = {
        {"func_train", Reached_Train, false},
        {"func_train_rotating", Reached_Train_rotating, true},
    };
    for (const Row& row : rows)
    {
        gentity_t* train = AddEntity(85, row.classname, ET_MOVER);
        gentity_t* a = AddEntity(86, "path_corner", ET_GENERAL);
        gentity_t* b = AddEntity(87, "path_corner", ET_GENERAL);
        // Two corners that point at each other form the shortest possible loop, so the next corner
        // tells plainly whether the train went on.
        a->nextTrain = b;
        b->nextTrain = a;
        b->wait = -1;
        b->count = 1; // as its spawn function leaves a corner of wait -1
        VectorSet(b->s.origin, 100, 0, 0);
        train->nextTrain = a;
        train->speed = 100;
        InitMover(train);

        level.time = 1000;
        // The first call puts the train at a and sends it to b; only the second call deals with
        // the wait at b.
        row.reached(train); // the start, at a
        ASSERT_EQ(train->nextTrain, b) << row.classname;
        level.time = 2000;
        row.reached(train); // arriving at b
        // A halted train keeps b as its next corner, and one that goes on already points at a.
        EXPECT_EQ(train->nextTrain, row.goesOn ? a : b) << row.classname;
        // The mark on the corner must survive, or the train would stop there only the first time.
        EXPECT_EQ(b->count, 1) << row.classname;
        if (row.goesOn)
        {
            EXPECT_LE(train->nextthink, level.time) << "a wait of -1 has passed already";
        }
    }
}

// the fatal texts of debris records, word for word
TEST_F(WorldUnits, DebrisRecordsRefuseBadSetUpsWithTheirTexts)
{
    // Runs a call and returns the text of its fatal error, or an empty string if there was none.
    // In the tests such an error arrives as a std::runtime_error.
    auto error = [](void (*call)()) -> std::string
    {
        try
        {
            call();
        }
        catch (const std::runtime_error& e)
        {
            return e.what();
        }
        return "";
    };
    // Static, because a lambda without captures can still use it; one with captures would not
    // convert to the plain function pointer that `error` takes.
    static gentity_t* debris;
    debris = AddEntity(90, "func_debris", ET_GENERAL);
    debris->model = (char*)"*3";
    debris->targetname = (char*)"rubble";
    EXPECT_EQ(error([] { SP_func_debris(debris); }), "ERROR: func_debris with no target");
    debris->target = (char*)"spot";
    debris->targetname = (char*)"";
    EXPECT_EQ(error([] { SP_func_debris(debris); }), "ERROR: func_debris with no targetname");

    level.numDebrisChunks = 1;
    // No entity bears this name, so the record has nothing to aim at when the links are made, and
    // the refusal uses the same text as a missing key.
    K_strncpyz(level.debrisChunks[0].target, "nowhere", sizeof(level.debrisChunks[0].target));
    EXPECT_EQ(error([] { G_LinkDebris(); }), "ERROR: func_debris with no target");
    // The table counts as full, so asking for one more record must stop before anything is written
    // past its end.
    level.numDebrisChunks = MAX_DEBRISCHUNKS;
    EXPECT_EQ(error([] { G_AllocDebrisChunk(); }), "ERROR: MAX_DEBRISCHUNKS(256) hit.");
    // The count lives in the shared level state, and 256 would make later code read records that
    // nobody filled.
    level.numDebrisChunks = 0;
}

// a built constructible that already has its objective gives its indicator no parent,
// but the indicator still carries the objective's team
TEST_F(WorldUnits, IndicatorOfAConstructibleWithAParentCarriesTheParentsTeam)
{
    gentity_t* objective = AddEntity(70, "trigger_objective_info", ET_OID_TRIGGER);
    objective->s.teamNum = 2;
    gentity_t* bridge = AddEntity(71, "func_constructible", 0);
    bridge->spawnflags = 1 | 4;
    bridge->model = (char*)"*3";
    bridge->targetname = (char*)"bridge";
    bridge->parent = objective;
    level.spawning = ktrue;
    SP_func_constructible(bridge);
    level.spawning = kfalse;
    ASSERT_NE(bridge->think, nullptr);
    // The indicator is made by the first think, not by the spawn function, so the search below
    // finds nothing before this call.
    bridge->think(bridge);
    gentity_t* indicator = nullptr;
    for (int i = MAX_CLIENTS; i < level.num_entities; i++)
        if (g_entities[i].inuse && g_entities[i].classname &&
            !strcmp(g_entities[i].classname, "explosive_indicator"))
            indicator = &g_entities[i];
    ASSERT_NE(indicator, nullptr);
    // Without a parent the link back to the bridge is the owner number, 71, checked below.
    EXPECT_EQ(indicator->parent, nullptr);
    EXPECT_EQ(bridge->parent, objective);
    EXPECT_EQ(indicator->s.modelindex2, 2);
    EXPECT_EQ(indicator->r.ownerNum, 71);
}

// a prop's light: colour bytes and the intensity held to 0..255
TEST_F(WorldUnits, PropLightBytesStayWithinAByte)
{
    gentity_t* radio = AddEntity(86, "props_radio", ET_GENERAL);
    SpawnWithKeys(radio, InitProp, {{"color", "-1 0.5 2"}, {"light", "2000"}});
    // Unsigned on both sides: a top byte of 255 sets the sign bit, which would make the int
    // negative.
    EXPECT_EQ((unsigned)radio->s.constantLight, 0u | 127u << 8 | 255u << 16 | 255u << 24)
        << "red -255 is 0, green 127, blue 510 is 255, light 2000 x 0.25 is 255";
}

// a prop that is no chair (a flame barrel that fell) takes one animation step,
// sliding away from what broke it, and then keeps its frame and place
TEST_F(WorldUnits, NonChairPropTakesOneBreakStepAndStays)
{
    gentity_t* barrel = AddEntity(91, "props_flamebarrel", ET_GENERAL);
    barrel->s.frame = 3;
    // The barrel slides away from its enemy. That player stands at the origin and the barrel at x
    // = 100, so away is +x.
    barrel->enemy = player;
    barrel->delay = 40;
    VectorSet(barrel->r.currentOrigin, 100, 0, 0);
    VectorSet(player->r.currentOrigin, 0, 0, 0);
    barrel->think = Props_Chair_Animate;
    Props_Chair_Animate(barrel);
    EXPECT_EQ(barrel->s.frame, 4);
    EXPECT_FLOAT_EQ(barrel->r.currentOrigin[0], 110.0f) << "40 x 0.25 along yaw 0";
    // Both the think function and its time are cleared, so the step cannot repeat.
    EXPECT_EQ(barrel->think, nullptr);
    EXPECT_EQ(barrel->nextthink, 0);
}

// a pool as large as an int regenerates up to its total without overflowing
TEST_F(WorldUnits, HealPoolNearTheIntRangeRegeneratesToItsTotal)
{
    gentity_t* heal = AddEntity(87, "trigger_heal", ET_GENERAL);
    SpawnWithKeys(heal, SP_trigger_heal, {{"healtotal", "2147483647"}, {"healrate", "20"}});
    ASSERT_NE(heal->think, nullptr);
    EXPECT_EQ(heal->nextthink, level.time + 10000);
    // Five below the total, with a rate of 20: a plain sum would leave the int range before it
    // could be compared with the total. Far from the limit, as below, the full 20 are added.
    heal->health = 2147483647 - 5;
    heal->think(heal);
    EXPECT_EQ(heal->health, 2147483647);
    heal->health = 100;
    heal->think(heal);
    EXPECT_EQ(heal->health, 120);
}

// a smoker's fields, and its colour packed as red + 256 x green + 65536 x blue
TEST_F(WorldUnits, SmokerSetsItsFieldsAndPacksItsColour)
{
    struct Row
    {
        float color[3];
        int spawnflags;
        float duration, speed;
        int packed, density, time;
    };
    // First row: red 1 is 255, green -1 is -255 and blue 0.5 is 127, so the parts are added with
    // their signs and not limited to a byte. In the last row 0.2 x 255 gives 51.
    const Row rows[] = {
        {{1, -1, 0.5f}, 0, 0, 0, 255 - 256 * 255 + 65536 * 127, 6, 5000},
        {{0, 0, 0}, 1, 6000, 0, 0, 0, 6100}, // black; speed raised to duration + 100
        {{0.2f, 0, 0}, 2 | 1, 0, 7000, 51, 4, 7000},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.spawnflags);
        gentity_t* smoker = AddEntity(88, "target_smoke", ET_GENERAL);
        // The network fields are what is checked, so they start from zero for each row; the number
        // is wiped with them and has to be restored.
        memset(&smoker->s, 0, sizeof(smoker->s));
        smoker->s.number = 88;
        VectorCopy(row.color, smoker->dl_color);
        smoker->spawnflags = row.spawnflags;
        smoker->duration = row.duration;
        smoker->speed = row.speed;
        // With no delay given, the smoker falls back on the 100 ms checked below.
        smoker->delay = 0;
        level.spawning = ktrue;
        SP_target_smoke(smoker);
        level.spawning = kfalse;
        EXPECT_EQ(smoker->s.eType, ET_SMOKER);
        EXPECT_EQ(smoker->s.effect1Time, row.packed);
        EXPECT_EQ(smoker->s.density, row.density);
        EXPECT_EQ(smoker->s.time, row.time);
        EXPECT_EQ(smoker->s.constantLight, 100) << "100 ms between puffs";
        EXPECT_FLOAT_EQ(smoker->s.angles2[0], 24);
        EXPECT_FLOAT_EQ(smoker->s.angles2[1], 96);
        EXPECT_FLOAT_EQ(smoker->s.angles2[2], 50);
        EXPECT_EQ(smoker->s.otherEntityNum, 255) << "alpha 1";
        EXPECT_EQ(smoker->s.effect3Time, 250);
    }
}

// times no int holds: the network fields take the lowest int, as any float outside the range
// does, and the puffs wait until the end of the clock's range in their direction
TEST_F(WorldUnits, SmokerTimesPastTheIntRangeTakeItsEnds)
{
    gentity_t* smoker = AddEntity(88, "target_smoke", ET_GENERAL);
    memset(&smoker->s, 0, sizeof(smoker->s));
    smoker->s.number = 88;
    // At this size adding 100 changes nothing, as a float cannot hold the difference, so speed and
    // duration + 100 compare as equal.
    smoker->duration = -3e38f;
    smoker->speed = -3e38f; // not below duration + 100: kept
    smoker->delay = -3e38f;
    level.spawning = ktrue;
    SP_target_smoke(smoker);
    level.spawning = kfalse;
    EXPECT_EQ(smoker->s.time, INT_MIN);
    EXPECT_EQ(smoker->s.time2, INT_MIN);
    EXPECT_EQ(smoker->s.constantLight, INT_MIN);
    ASSERT_NE(smoker->think, nullptr);
    smoker->think(smoker); // the first think points it and starts the puffs
    // The clock is treated differently from the network fields: it stops at the nearer end of the
    // range. So the huge positive delay below gives INT_MAX, where a converted field would hold
    // the lowest int.
    EXPECT_EQ(smoker->nextthink, INT_MIN);
    smoker->delay = 3e38f;
    smoker->think(smoker);
    EXPECT_EQ(smoker->nextthink, INT_MAX);
}

// rubble comes only from the debris records the map filled, never from unused ones
TEST_F(WorldUnits, SpawnRubbleUsesOnlyTheFilledDebrisRecords)
{
    kboolean (*spawnRubble)(gentity_t*, char*) = nullptr;
    // The action is looked up in the script table by its word, as a script would reach it. A null
    // word ends the table.
    for (const scriptActionRow_t* row = g_scriptEntityActions; row->word; row++)
        if (!strcmp(row->word, "spawnrubble"))
            spawnRubble = row->fn;
    ASSERT_NE(spawnRubble, nullptr);
    // Only the first two records count as filled; those behind them have empty names, which an
    // empty search must not match.
    level.numDebrisChunks = 2;
    K_strncpyz(level.debrisChunks[0].targetname, "gate", 32);
    K_strncpyz(level.debrisChunks[1].targetname, "wall", 32);
    level.debrisChunks[1].model = 7;
    VectorSet(level.debrisChunks[1].velocity, 0, 0, 800);
    gentity_t* script = AddEntity(89, "script_mover", ET_MOVER);
    // The action takes a writable char pointer, so the names are arrays and not string literals.
    char empty[] = "";
    EXPECT_TRUE(spawnRubble(script, empty));
    EXPECT_EQ(TempEventCount(EV_DEBRIS), 0) << "an empty name names no chunk";
    char wall[] = "WALL";
    // Upper case still finds the record "wall", so the comparison ignores case. One matching
    // record gives one event.
    EXPECT_TRUE(spawnRubble(script, wall));
    EXPECT_EQ(TempEventCount(EV_DEBRIS), 1);
}

// a leg's speed is the distance times 1000 over the duration, in that order
TEST_F(WorldUnits, LinearLegSpeedIsDistanceTimesAThousandOverItsDuration)
{
    gentity_t* door = AddEntity(84, "func_door", ET_MOVER);
    VectorSet(door->pos2, 3, 0, 0);
    VectorSet(door->pos3, 3, 0, 0.3f);
    door->gDuration = door->gDurationBack = 57;
    SetMoverState(door, MOVER_1TO2, level.time);
    // Compared exactly on purpose: the two orders of calculating can differ in the last bit of the
    // float, and a tolerance would hide that.
    EXPECT_EQ(door->s.pos.trDelta[0], 52.6315804f) << "3000 / 57, not 3 x (1000 / 57)";
    SetMoverState(door, MOVER_2TO1, level.time);
    EXPECT_EQ(door->s.pos.trDelta[0], -52.6315804f);
    // Only the duration of the way out changes here; the way back keeps its 57.
    door->gDuration = 99;
    SetMoverState(door, MOVER_1TO2, level.time);
    EXPECT_EQ(door->s.pos.trDelta[0], 30.3030300f) << "3000 / 99";
}

// a door blocked late in a long level still reverses through the point it reached
TEST_F(WorldUnits, BlockedDoorReversesLateInALongLevel)
{
    // Twice this clock is 2400000000, more than an int holds, so the reversal must not go through
    // that sum as an int. The result, time - 700, fits easily.
    level.time = 1200000000;
    level.previousTime = level.time - 50;
    gentity_t* door = Door(80, "func_door", level.time - 300);
    Blocked_Door(door, nullptr);
    EXPECT_EQ(door->moverState, MOVER_2TO1);
    EXPECT_EQ(door->s.pos.trTime, level.time - 700) << "2 x time - (time - 300) - 1000";
}

// a rotating door's light: colour bytes capped at 255, a negative colour is dark
TEST_F(WorldUnits, RotatingDoorLightBytesStayWithinAByte)
{
    gentity_t* door = AddEntity(85, "func_door_rotating", ET_MOVER);
    door->speed = 1000;
    door->angle = 90;
    door->rotate[YAW] = 1;
    SpawnWithKeys(door, InitMoverRotate, {{"color", "-1 0.5 2"}});
    // No "light" key is given, so the intensity is the default of 100 and the top byte 25.
    EXPECT_EQ(door->s.constantLight, 0 | 127 << 8 | 255 << 16 | 25 << 24)
        << "red -255 is 0, green 127.5 is 127, blue 510 is 255, light 100 / 4";
}

// a prone rider's view turns with the mover: the turn as an unsigned 16-bit angle is
// added to the whole delta yaw, which keeps its sign and wraps at the int range
TEST_F(WorldUnits, ProneRiderTurnsByTheMoversYawAddedAsAnUnsignedShortAngle)
{
    struct Row
    {
        int delta;
        float yaw;
        int expected;
    };
    // -1 degree is -182 units, or 65354 as an unsigned 16-bit value, so the stored angle grows by
    // almost a full turn and still points the same way. In the wrapping row, 1820 is added 100
    // below the top: 101 steps reach INT_MIN and 1719 remain.
    const Row rows[] = {
        {-5000, 10.0f, -5000 + 1820},                      // 10 * 65536 / 360 = 1820.44
        {-5000, -1.0f, -5000 + 65536 - 182},               // -182 as unsigned 16 bits
        {100, 0.0f, 100},                                  // no turn, no change
        {2147483647 - 100, 10.0f, -2147483647 - 1 + 1719}, // wraps
        {100, 1.0e30f, 100},                               // past the int range: INT_MIN, 0
        {100, -INFINITY, 100},
        {100, NAN, 100},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.delta);
        gentity_t* lift = Door(80, "func_door", level.time);
        player->client->ps.eFlags |= EFL_PRONE;
        // Keeps the unstick search out of it. With no move and free traces, the turn of the view
        // is the only change.
        player->r.maxs[0] = 4;
        player->s.groundEntityNum = 80;
        player->client->ps.delta_angles[YAW] = row.delta;
        vec3_t move = {0, 0, 0}, amove = {0, row.yaw, 0};
        EXPECT_TRUE(G_TryPushingEntity(player, lift, move, amove));
        EXPECT_EQ(player->client->ps.delta_angles[YAW], row.expected);
    }
}

// the charge a construction step costs is worked out in binary128: here charge 687192704 over
// duration 1073741824 (x 0.01f = 10737418) times chargebarreq 0x800019 x 2^-29 is
// 1 - 51584 / (5368709 x 2^30), which the 64-bit mantissa of x87 would round up to a whole
// millisecond once added to a clock of 2^30 or more; truncated it is the clock itself
TEST_F(WorldUnits, AConstructionStepCostsItsChargeWorkedOutInBinary128)
{
    level.time = 1100000000;
    player->client->sess.sessionTeam = TEAM_AXIS;
    player->client->ps.classWeaponTime = level.time;
    // The charge times are stored by team from index 0, while the team numbers start at 1.
    level.engineerChargeTime[TEAM_AXIS - 1] = 687192704;
    gentity_t* bridge = AddEntity(80, "func_constructible", ET_CONSTRUCTIBLE);
    bridge->constructibleStats.duration = 1073741824;
    // 8388633 fits into the 24 bits of a float's mantissa and the scaling is by a power of two, so
    // the value is exact and the cost below really is the one worked out above.
    bridge->constructibleStats.chargebarreq = std::ldexp(8388633.0f, -29);
    g_debugConstruct.integer = 0;
    EXPECT_TRUE(ReadyToConstruct(player, bridge, ktrue));
    // The cost is a hair less than one millisecond. Truncated, it leaves the clock unchanged;
    // rounded up on the way, it would read 1100000001.
    EXPECT_EQ(player->client->ps.classWeaponTime, 1100000000);
}

// an entity pushed by a mover it does not stand on loses its ground: -1, so it may fall
TEST_F(WorldUnits, PushedEntityOffItsGroundHasNoGround)
{
    gentity_t* lift = Door(80, "func_door", level.time);
    gentity_t* crate = AddEntity(90, "crate", ET_ITEM);
    // A ground other than the lift, 80, so the crate counts as pushed from the side and not as a
    // rider.
    crate->s.groundEntityNum = 5;
    vec3_t move = {8, 0, 0}, amove = {0, 0, 0};
    EXPECT_TRUE(G_TryPushingEntity(crate, lift, move, amove));
    EXPECT_EQ(crate->s.groundEntityNum, -1);
}

// a map item hidden until used knows its model stages as a shown one does
TEST_F(WorldUnits, HiddenItemsCountTheirModelStagesToo)
{
    // The name decides: without one the item is shown at once, and with one it stays hidden until
    // it is used, which shows in its contents of 0.
    const char* names[] = {nullptr, "hidden"};
    for (const char* name : names)
    {
        gentity_t* item = AddEntity(90, "item_health", ET_GENERAL);
        item->item = BG_FindItemForClassName("item_health");
        ASSERT_NE(item->item, nullptr);
        item->spawnflags = 1; // suspended: no floor trace
        item->targetname = (char*)name;
        // Cleared because both rows use slot 90; a leftover -1 would let the second row pass
        // without being counted.
        item->s.density = 0;
        FinishSpawningItem(item);
        EXPECT_EQ(item->s.density, -1) << "no world models: stages minus one";
        EXPECT_EQ(item->r.contents, name ? 0 : ITEM_CONTENTS);
    }
}

// a prop thrown by a player breaks on what it moves through only when the whole move is
// in solid, not when it merely starts touching something
TEST_F(WorldUnits, ThrownPropBreaksOnlyWhenItsMoveIsAllInSolid)
{
    // Static, so that the lambda below needs no capture and converts to the plain function pointer
    // that `die` is.
    static int deaths;
    deaths = 0;
    struct Row
    {
        bool allSolid;
        int deaths;
    } rows[] = {{false, 0}, {true, 1}};
    for (const Row& row : rows)
    {
        deaths = 0;
        gentity_t* prop = AddEntity(90, "props_chair", ET_ITEM);
        prop->isProp = ktrue;
        prop->takedamage = ktrue;
        // The owner is the player who threw it, which is what makes this a thrown prop.
        prop->r.ownerNum = kPlayer;
        prop->die = [](gentity_t*, gentity_t*, gentity_t*, int, int) { deaths++; };
        AddEntity(91, "func_static", ET_MOVER);
        // Both rows start inside the same entity. Only allsolid differs, so it alone decides
        // whether the prop breaks.
        pushWorld.stuckIn = 91;
        pushWorld.allSolid = row.allSolid;
        vec3_t end = {0, 0, 0};
        G_RunItemProp(prop, end);
        EXPECT_EQ(deaths, row.deaths) << row.allSolid;
        // A broken prop takes no more damage, so it cannot die a second time.
        EXPECT_EQ(prop->takedamage, row.deaths ? kfalse : ktrue) << row.allSolid;
    }
    pushWorld.stuckIn = -1;
    pushWorld.allSolid = false;
}

// a gun whose user walks off takes his heat in that think, then cools by 30
TEST_F(WorldUnits, GunLetGoTakesItsUsersHeatFirst)
{
    gentity_t* gun = AddEntity(95, "misc_mg42", ET_MG42_BARREL);
    gun->r.ownerNum = kPlayer;
    gun->s.otherEntityNum = kPlayer;
    player->active = kfalse; // dismounted
    player->client->ps.weapHeat[WP_DUMMY_MG42] = 1600;
    // A single think does both steps: it takes over the heat of 1600 from the user and then cools
    // it, leaving 1570. In the other order the gun would lose the cooling or miss the heat.
    mg42_think(gun);
    EXPECT_EQ(gun->mg42weapHeat, 1570);
    // Both bits of the mask have to be set, hence the comparison with the whole mask.
    EXPECT_EQ(gun->s.eFlags & 0x2800, 0x2800) << "overheat smoke";
    // A gun that nobody holds is its own owner, so the number is that of the gun.
    EXPECT_EQ(gun->r.ownerNum, 95) << "free again";
}

// a shooter's spread is the sine of its "random" degrees; 0 or not a number means 1 degree
TEST_F(WorldUnits, ShooterSpreadIsTheSineOfItsRandomDegrees)
{
    struct Row
    {
        // The field holds degrees before the spawn call and their sine afterwards, so the spawn
        // function must run only once on a shooter. The sine of 1 degree is 0.017452406, and the
        // sign is kept.
        float random;
        float spread;
    } rows[] = {
        {0, 0.017452406f},
        {NAN, 0.017452406f},
        {30, 0.5f},
        {-30, -0.5f},
    };
    for (const Row& row : rows)
    {
        gentity_t* shooter = AddEntity(95, "shooter_grenade", ET_GENERAL);
        shooter->random = row.random;
        SP_shooter_grenade(shooter);
        EXPECT_NEAR(shooter->random, row.spread, 1e-6) << row.random;
    }
}

TEST_F(WorldUnits, TrainLegBetweenTwoCornersAtOnePlaceStaysFinite)
{
    gentity_t* train = AddEntity(85, "func_train", ET_MOVER);
    gentity_t* a = AddEntity(86, "path_corner", ET_GENERAL);
    gentity_t* b = AddEntity(87, "path_corner", ET_GENERAL);
    // Neither corner is given a place of its own, so both stand at the same one and the leg has
    // length 0 and duration 0.
    a->nextTrain = b;
    b->nextTrain = a;
    train->nextTrain = a;
    train->speed = 100;
    InitMover(train);
    Reached_Train(train);
    EXPECT_EQ(train->moverState, MOVER_1TO2);
    EXPECT_EQ(train->s.pos.trDuration, 0);
    // Dividing the distance by a duration of 0 would give NaN or infinity here, and the position
    // of the train would never recover from it.
    for (int i = 0; i < 3; i++)
        EXPECT_TRUE(std::isfinite(train->s.pos.trDelta[i]));
}

// ---- map scripts ----

class WorldScriptUnits : public WorldUnits
{
  protected:
    // The entity that owns the scripts compiled below. Its script name "thing" selects the block
    // that belongs to it.
    gentity_t* ent = nullptr;

    void SetUp() override
    {
        WorldUnits::SetUp();
        G_Script_EventStringInit();
        G_Script_ResetRunState();
        ent = AddEntity(100, "script_thing", ET_GENERAL);
        ent->scriptName = (char*)"thing";
        // -1 means that no handler is running; 0 would claim that the first one is.
        ent->scriptStatus.scriptEventIndex = -1;
    }

    // Compiles the text for `ent`. The parser reads through level.scriptEntity, which points into
    // the member string, so that string must not change while the parser runs.
    void Compile(const std::string& text)
    {
        script = text;
        level.scriptEntity = &script[0];
        G_Script_ScriptParse(ent);
    }
    // the fatal message compiling gives, or "" when it compiles
    std::string CompileError(const std::string& text)
    {
        try
        {
            // Only std::runtime_error, the form of a fatal game error, is turned into text;
            // another exception would fail the test.
            Compile(text);
        }
        catch (const std::runtime_error& e)
        {
            return e.what();
        }
        return "";
    }

    // Held as a member because the level keeps a pointer into it after Compile has returned.
    std::string script;
};

// One action to a line, so that the line number in an error also tells how many actions were read.
std::string Actions(int n)
{
    std::string text;
    for (int i = 0; i < n; i++)
        text += "\t\twait 1\n";
    return text;
}

// Each event has its own name and an empty body, so the limit on events is reached without
// touching the limit on actions.
std::string Events(int n)
{
    std::string text;
    for (int i = 0; i < n; i++)
        text += "\ttrigger e" + std::to_string(i) + " { }\n";
    return text;
}

TEST_F(WorldScriptUnits, ParseErrorsAreFatalWithTheirExactTexts)
{
    // Line numbers count from 0: "bogus" on the fifth line is reported as 4. `Wait` is refused for
    // its capital, whereas the event `Spawn` is accepted. The limits are tried on both sides: 195
    // actions pass and 196 do not, 196 events pass and 197 do not. An unknown event past the limit
    // is reported as unknown, so the name is checked first.
    struct Row
    {
        std::string text;
        std::string error;
    } rows[] = {
        {"thing\n{\n\tspawn\n\t{\n\t\tbogus 1\n\t}\n}\n",
         "G_Script_ScriptParse(), Error (line 4): unknown action: bogus.\n"},
        {"thing { Spawn { Wait 5 } }",
         "G_Script_ScriptParse(), Error (line 0): unknown action: Wait.\n"},
        {"thing { flying { } }",
         "G_Script_ScriptParse(), Error (line 0): unknown event: flying.\n"},
        {"{ thing }", "G_Script_ScriptParse(), Error (line 0): '{' found, NAME expected.\n"},
        {"other { }\n}", "G_Script_ScriptParse(), Error (line 1): '}' found, but not expected.\n"},
        {"thing { spawn { wait 5 }\n",
         "G_Script_ScriptParse(), Error (line 1): '}' expected, end of script found.\n"},
        {"other { spawn { wait 5 ",
         "G_Script_ScriptParse(), Error (line 0): '}' expected, end of script found.\n"},
        {"thing { spawn {\n" + Actions(196) + "} }",
         "G_Script_ScriptParse(): script exceeded G_MAX_SCRIPT_STACK_ITEMS (196), line 197\n"},
        {"thing {\n" + Events(197) + "}",
         "G_Script_ScriptParse(), Error (line 197): G_MAX_SCRIPT_STACK_ITEMS reached (196)\n"},
        {"thing { spawn {\n" + Actions(195) + "} }", ""},
        {"thing {\n" + Events(196) + "}", ""},
        {"thing {\n" + Events(196) + "\tflying { }\n}",
         "G_Script_ScriptParse(), Error (line 197): unknown event: flying.\n"},
        {"bot thing\n{ spawn { anything at all { } } }\nentity bot x\n{ y }\nTHING { Spawn {\n"
         "SetInitialCamera a\n} }",
         ""},
    };
    for (const Row& row : rows)
    {
        // Makes each row compile from scratch, since all of them share this entity.
        ent->scriptEvents = nullptr;
        ent->numScriptEvents = 0;
        EXPECT_EQ(CompileError(row.text), row.error) << row.text.substr(0, 60);
    }
    // The last row compiled one event: the two bot blocks were skipped, and `THING` matched the
    // name "thing" in spite of its case.
    EXPECT_EQ(ent->numScriptEvents, 1);
}

// odd bytes, cut quotes, long tokens and deep braces: compiled or refused, never a fault
TEST_F(WorldScriptUnits, MalformedScriptsCompileOrFailCleanly)
{
    // The text with a zero byte is built with its length, because a string made from the bare
    // literal would end at that byte.
    std::vector<std::string> texts = {
        "thing { spawn {\n wait \"5",
        "thing { spawn \"{ } }",
        "thing { trigger " + std::string(3000, 'x') + " {\n wait " + std::string(3000, '9') +
            "\n} }",
        "thing { spawn {\n print " + std::string(5000, 'a') + "\n} }",
        "other " + std::string(500, '{') + std::string(499, '}'),
        "thing { spawn {\n set nobrace\n} }\n}",
        std::string("thing { spawn {\n wait 1\x00 more\n} }", 30),
        "/* thing { spawn { bogus } } ",
        "thing { spawn {\n trigger\n} }",
    };
    // The test brings its own generator with a fixed seed, so the noise is the same on every run
    // and a failing text can be found again.
    unsigned seed = 12345;
    for (int n = 0; n < 40; n++)
    {
        std::string noise = "thing { spawn {\n";
        for (int i = 0; i < 200; i++)
        {
            seed = seed * 69069u + 1u;
            // The result lies between 1 and 255. A zero is left out because it would end the text
            // early and the rest would go unread.
            noise += (char)(1 + (seed >> 16) % 255);
        }
        texts.push_back(noise);
    }
    for (const std::string& text : texts)
    {
        ent->scriptEvents = nullptr;
        ent->numScriptEvents = 0;
        std::string error = CompileError(text);
        // A refusal is fine as long as the parser itself worded it; rfind with position 0 checks
        // just the beginning of the message.
        EXPECT_TRUE(error.empty() || error.rfind("G_Script_ScriptParse", 0) == 0) << error;
        if (!error.empty() || !ent->scriptEvents)
            continue;
        for (int i = 0; i < ent->numScriptEvents; i++)
        {
            // Strictly less, in line with the limit above: 195 actions is the most that compiles.
            EXPECT_LT(ent->scriptEvents[i].stack.numItems, G_MAX_SCRIPT_STACK_ITEMS);
        }
    }
}

TEST_F(WorldScriptUnits, ParametersKeepTheirQuotesAndOnlyTheFirstBlockCounts)
{
    Compile(R"(thing
{
    trigger open
    sesame {
        print "hello world" now
        wait 5
    }
}
thing { spawn {
    wait 9
} }
)");
    ASSERT_EQ(ent->numScriptEvents, 1);
    g_script_event_t* event = &ent->scriptEvents[0];
    // The two words stood on different lines and are joined by one space, so the line break is not
    // kept.
    EXPECT_STREQ(event->params, "open sesame");
    ASSERT_EQ(event->stack.numItems, 2);
    // The quotes stay in the stored parameter, so the action can still tell where the quoted text
    // ends when it runs.
    EXPECT_STREQ(event->stack.items[0].params, "\"hello world\" now");
    EXPECT_STREQ(event->stack.items[1].params, "5");
}

TEST_F(WorldScriptUnits, PainHandlersRunWhenTheHitCrossesTheirHealth)
{
    Compile(R"(thing {
    pain 50 {
        accum 0 set 50
    }
    pain 20 {
        accum 0 set 20
    }
})");
    struct Row
    {
        const char* hit;
        int ran;
    } rows[] = {{"10 60", 50}, {"49 50", 50}, {"50 60", 0}, {"10 49", 20}};
    // Each hit reads "new health, old health". A handler runs if the old value is at least its
    // number and the new one is below it: "49 50" crosses 50, while "50 60" does not. "10 60"
    // crosses both 50 and 20, and only the first handler in the script runs.
    for (const Row& row : rows)
    {
        // Cleared for each row, so that 0 can mean that no handler ran.
        ent->scriptAccumBuffer[0] = 0;
        G_Script_ScriptEvent(ent, "pain", row.hit);
        EXPECT_EQ(ent->scriptAccumBuffer[0], row.ran) << row.hit;
    }
}

TEST_F(WorldScriptUnits, TriggerParametersMatchIgnoringCaseAndBareHandlersTakeAny)
{
    Compile(R"(thing {
    trigger open {
        accum 0 inc 1
    }
    trigger {
        accum 1 inc 1
    }
    trigger open {
        accum 2 inc 1
    }
})");
    // Handlers are tried in script order and the first match wins: "OPEN" takes the first one and
    // never gets to the bare one. "shut" and the null parameter match only the bare one, hence its
    // count of 2.
    G_Script_ScriptEvent(ent, "trigger", "OPEN");
    G_Script_ScriptEvent(ent, "trigger", "shut");
    G_Script_ScriptEvent(ent, "trigger", nullptr);
    EXPECT_EQ(ent->scriptAccumBuffer[0], 1);
    EXPECT_EQ(ent->scriptAccumBuffer[1], 2);
    EXPECT_EQ(ent->scriptAccumBuffer[2], 0) << "a second handler for the same parameter never runs";

    G_Script_ScriptEvent(ent, "nonsense", nullptr);
    // An unknown event is ignored silently at first; it is reported only with g_cheats set, as the
    // second call shows.
    EXPECT_EQ(world.printed.find("unknown event"), std::string::npos);
    g_cheats.integer = 1;
    G_Script_ScriptEvent(ent, "nonsense", nullptr);
    // Put back before the check, since the setting is shared with the tests that follow.
    g_cheats.integer = 0;
    EXPECT_NE(world.printed.find("devmode-> G_Script_GetEventIndex(), unknown event: nonsense\n"),
              std::string::npos);
}

TEST_F(WorldScriptUnits, WaitingHandlerSurvivesAnEventThatFinishesAtOnce)
{
    Compile(R"(thing {
    trigger a {
        wait 5000
        accum 0 set 1
    }
    trigger b {
        accum 1 set 1
    }
    trigger c {
        wait 100
        accum 2 set 1
    }
})");
    int start = level.time;
    G_Script_ScriptEvent(ent, "trigger", "a");
    // Handler b interrupts a while a is waiting. As b ends within the same call, the wait of a is
    // taken up again afterwards.
    G_Script_ScriptEvent(ent, "trigger", "b");
    EXPECT_EQ(ent->scriptAccumBuffer[1], 1);
    level.time = start + 5000;
    G_Script_ScriptRun(ent);
    // At exactly 5000 ms the wait is not over yet. It ends with the next frame, 50 ms later.
    EXPECT_EQ(ent->scriptAccumBuffer[0], 0);
    level.time = start + 5050;
    G_Script_ScriptRun(ent);
    EXPECT_EQ(ent->scriptAccumBuffer[0], 1) << "finished at the planned time";

    // a handler that waits itself abandons the one that waited
    ent->scriptAccumBuffer[0] = 0;
    G_Script_ScriptEvent(ent, "trigger", "a");
    G_Script_ScriptEvent(ent, "trigger", "c");
    // 120 frames of 50 ms are 6000 ms, more than the 5000 that a would wait, so its slot staying 0
    // means it was dropped and not merely late.
    for (int t = 1; t <= 120; t++)
    {
        level.time += 50;
        G_Script_ScriptRun(ent);
    }
    EXPECT_EQ(ent->scriptAccumBuffer[0], 0);
    EXPECT_EQ(ent->scriptAccumBuffer[2], 1);
}

TEST_F(WorldScriptUnits, EventsThatTriggerThemselvesStopAtTheNestingLimit)
{
    Compile("thing { trigger loop {\n trigger self loop\n } }");
    try
    {
        G_Script_ScriptEvent(ent, "trigger", "loop");
        // Reached only if the call returns normally. The limit turns endless recursion into an
        // error that names the event and the entity.
        ADD_FAILURE() << "no error";
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_STREQ(e.what(), "G_Scripting: events nested deeper than 64 (event 0 on thing)\n");
    }
}

TEST_F(WorldScriptUnits, AccumulatorCommandsAndTheirFatalTexts)
{
    Compile(R"(thing {
    trigger t {
        accum 3 set 5
        accum 3 inc -2
        accum 4 bitset 33
        accum 4 bitset 0
        accum 4 bitreset 1
        globalaccum 7 set 4
        accum 0 abort_if_not_equal 1
        accum 5 set 1
    }
    trigger r {
        accum 6 random 0
    }
})");
    G_Script_ScriptEvent(ent, "trigger", "t");
    // 5 - 2. In the next slot, bit 33 wraps to bit 1 and gives 2, bit 0 makes it 3, and clearing
    // bit 1 leaves 1.
    EXPECT_EQ(ent->scriptAccumBuffer[3], 3);
    EXPECT_EQ(ent->scriptAccumBuffer[4], 1) << "bit numbers wrap at 32";
    EXPECT_EQ(level.globalAccumBuffer[7], 4);
    // Slot 0 is still 0 and the script demands 1, so the handler ends before its last line; the
    // index of -1 below shows that it is finished and not waiting.
    EXPECT_EQ(ent->scriptAccumBuffer[5], 0) << "aborted before it";
    EXPECT_EQ(ent->scriptStatus.scriptEventIndex, -1);
    G_Script_ScriptEvent(ent, "trigger", "r");
    EXPECT_EQ(ent->scriptAccumBuffer[6], 0) << "random 0 has nothing to draw from";

    // These lines compile without complaint, as the parser checks only the action word; the
    // mistakes in the parameters come out when the action runs.
    struct Row
    {
        const char* action;
        const char* error;
    } rows[] = {
        {"accum", "G_Scripting: accum without a buffer index\n"},
        {"accum -1 set 1", "G_Scripting: accum buffer is outside range (0 - 10)\n"},
        {"globalaccum 8 set 1", "G_Scripting: accum buffer is outside range (0 - 8)\n"},
        {"accum 1", "G_Scripting: accum without a command\n"},
        {"accum 1 set", "Scripting: accum set requires a parameter\n"},
        {"accum 1 fly 2", "Scripting: accum 1 fly 2: unknown command\n"},
        {"globalaccum 1 set_to_dynamitecount x",
         "Scripting: accum 1 set_to_dynamitecount x: unknown command\n"},
        {"wait", "G_Scripting: wait must have a duration\n"},
        {"wait random 5", "G_Scripting: wait random must have a max duration\n"},
        {"trigger thing", "G_Scripting: trigger must have a name and an identifier: thing\n"},
    };
    for (const Row& row : rows)
    {
        ent->scriptEvents = nullptr;
        // An error leaves the handler in the middle of its run, so the running state is reset
        // before the next row starts.
        G_Script_ResetRunState();
        Compile(std::string("thing { spawn {\n") + row.action + "\n} }");
        std::string error;
        try
        {
            G_Script_ScriptEvent(ent, "spawn", "");
        }
        catch (const std::runtime_error& e)
        {
            error = e.what();
        }
        EXPECT_EQ(error, row.error) << row.action;
    }
}

// "trigger_if_equal" reaches the entities of the name it gives, "global" being a name
// like any other there; "set_to_dynamitecount" counts the armed dynamite at its target
TEST_F(WorldScriptUnits, AccumulatorTriggersByNameAndCountsArmedDynamite)
{
    gentity_t* other = AddEntity(101, "script_thing", ET_GENERAL);
    other->scriptName = (char*)"other";
    other->scriptStatus.scriptEventIndex = -1;
    gentity_t* global = AddEntity(102, "script_thing", ET_GENERAL);
    global->scriptName = (char*)"global";
    global->scriptStatus.scriptEventIndex = -1;
    script = "other { trigger go {\n accum 1 inc 1\n } }\n"
             "global { trigger go {\n accum 1 inc 10\n } }\n";
    // Both blocks are in one text, and each call picks the block with the name of its entity. This
    // has to happen before Compile replaces the text.
    level.scriptEntity = &script[0];
    G_Script_ScriptParse(other);
    G_Script_ScriptParse(global);

    gentity_t* parent = AddEntity(103, "func_explosive", ET_GENERAL);
    VectorSet(parent->r.absmin, -10, -10, -10);
    VectorSet(parent->r.absmax, 10, 10, 10);
    gentity_t* target = AddEntity(104, "trigger_objective_info", ET_EXPLOSIVE);
    // The count is taken over the box of the target's parent, -10 to 10, and not over the target's
    // own.
    target->parent = parent;
    target->targetname = (char*)"bridge";
    target->targetnamehash = BG_StringHashValue("bridge");
    // Along x the first two sticks overlap the box and the third, starting at 20, does not. With
    // one stick of each team inside, the count of 2 shows that the team makes no difference.
    const float corners[3][2] = {{5, 15}, {8, 12}, {20, 30}}; // the last one is apart
    const int teams[3] = {1, 2, 1};
    for (int i = 0; i < 3; i++)
    {
        gentity_t* dynamite = AddEntity(105 + i, "dynamite", ET_MISSILE);
        dynamite->s.weapon = 15;
        dynamite->s.teamNum = teams[i];
        VectorSet(dynamite->r.absmin, corners[i][0], 0, 0);
        VectorSet(dynamite->r.absmax, corners[i][1], 1, 1);
    }
    gentity_t* unarmed = AddEntity(108, "dynamite", ET_MISSILE);
    unarmed->s.weapon = 15;
    // A stick on team 5 is not armed and must be left out of the count.
    unarmed->s.teamNum = 5;

    Compile(R"(thing { spawn {
        accum 0 set 2
        accum 0 trigger_if_equal 2 global go
        globalaccum 0 set 2
        globalaccum 0 trigger_if_equal 2 other go
        accum 2 set_to_dynamitecount bridge
    } })");
    G_Script_ScriptEvent(ent, "spawn", "");
    // Slot 1 is raised by a different amount in each handler, so 10 and 1 show that each command
    // reached the entity it named, and reached it once.
    EXPECT_EQ(global->scriptAccumBuffer[1], 10);
    EXPECT_EQ(other->scriptAccumBuffer[1], 1);
    EXPECT_EQ(ent->scriptAccumBuffer[2], 2);
}

TEST_F(WorldScriptUnits, ScriptTextReachesTheConsoleWithoutControlCharacters)
{
    // The byte 1 in the trigger name has to match when the event is looked up, so it stays in the
    // compiled data and is removed only on the way to the console.
    Compile("thing { trigger \"go\x01\" {\n print \"a\x1b[2Jb\"\n } }");
    g_scriptDebug.integer = 1;
    G_Script_ScriptEvent(ent, "trigger", "go\x01");
    g_scriptDebug.integer = 0;
    EXPECT_NE(world.printed.find("GScript event: trigger go\n"), std::string::npos)
        << world.printed;
    EXPECT_NE(world.printed.find("GScript command: print a[2Jb\n"), std::string::npos);
    // Bytes from 0x80 up can be negative as plain char, so they are compared as unsigned; the
    // newline is the one control character let through.
    for (char c : world.printed)
        EXPECT_TRUE(c == '\n' || (unsigned char)c >= 0x20) << (int)c;
}

TEST_F(WorldScriptUnits, SetWithoutItsBraceIsReportedAndStillReadToTheBrace)
{
    // The literal is split because a hex escape takes as many hex digits as follow: in one piece,
    // the b of "brace" would become part of it.
    Compile("thing { spawn {\n set \"no\x01"
            "brace\"\n a b }\n wait 5\n} }");
    EXPECT_NE(
        world.printed.find("ERROR: G_Script_ScriptParse, line 1: '{' expected, found: nobrace.\n"),
        std::string::npos)
        << world.printed;
    ASSERT_EQ(ent->numScriptEvents, 1);
    // The missing brace costs nothing but the report: `set` still takes everything up to the
    // closing brace as its parameter, and the `wait` after it is read as its own action.
    ASSERT_EQ(ent->scriptEvents[0].stack.numItems, 2);
    EXPECT_STREQ(ent->scriptEvents[0].stack.items[0].params, "a b");
    EXPECT_STREQ(ent->scriptEvents[0].stack.items[1].params, "5");
}

TEST_F(WorldScriptUnits, ShortRandomWaitEndsWithoutDividingByZero)
{
    Compile("thing { spawn {\n wait random 10 20\n accum 0 set 1\n} }");
    int start = level.time;
    G_Script_ScriptEvent(ent, "spawn", "");
    EXPECT_EQ(ent->scriptAccumBuffer[0], 0);
    // 15 ms lies between the bounds of 10 and 20, a window much shorter than one 50 ms frame.
    level.time = start + 15;
    G_Script_ScriptRun(ent);
    EXPECT_EQ(ent->scriptAccumBuffer[0], 1);
}

TEST_F(WorldScriptUnits, ScriptPathOfFiftySixCharactersIsRefused)
{
    char filename[MAX_QPATH];
    // Starts with a value that is not 0, so the check shows that a refusal resets the handle.
    fileHandle_t file = 1;
    // 47 letters plus "maps" and "_gt5" make 55. The slash and ".script" add 8 more, so that path
    // has 63 characters, or 64 with its terminating zero; one letter more would need 65.
    std::string map55(55 - 4 - 4, 'm'), map56(56 - 4 - 4, 'm');
    EXPECT_EQ(G_Script_OpenMapScript("maps", map56.c_str(), "_gt5", filename, &file), -1);
    EXPECT_EQ(file, 0);
    EXPECT_NE(world.printed.find("Map script path too long: maps/" + map56 + "_gt5.script\n"),
              std::string::npos);
    // Forgets the first refusal, so that the search below can only find a new one.
    world.printed.clear();
    G_Script_OpenMapScript("maps", map55.c_str(), "_gt5", filename, &file);
    EXPECT_EQ(world.printed.find("too long"), std::string::npos);
    EXPECT_EQ(std::string(filename), "maps/" + map55 + "_gt5.script");
}
} // namespace
