// The base game's bot in its tree: limbo and the wounded state in place of the
// plain dead state, the targeting filter that spares manned allied guns and
// vehicles, the sensing answers the game installs, and whether a bot can snipe.
#include "CoreTestSupport.h"

#include "IGame.h"
#include "ND_FilterClosest.h"
#include "ND_States.h"
#include "SensoryMemory.h"
#include "TargetingSystem.h"
#include "WeaponSystem.h"

#include <algorithm>
#include <climits>
#include <map>

namespace
{
// answers the ammunition of every weapon from a table (none when missing)
class AmmoEngine : public StandInEngine
{
  public:
    // Reports success for every weapon, fire mode and entity. The count check comes before the
    // lookup because operator[] on a missing id would insert an entry. A weapon not in the table
    // reads as 0 rounds, and the maximum is 90 either way.
    obResult GetCurrentAmmo(const GameEntity, int weaponId, FireMode, int& cur, int& max) override
    {
        cur = ammo.count(weaponId) ? ammo[weaponId] : 0;
        max = 90;
        return Success;
    }
    // Weapon id to rounds. Tests change it between frames, and the bot acts on the new number
    // after its next update.
    std::map<int, int> ammo;
};

class BaseBot : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        engine.botPath = folder.library().string();
        engine.logPath = (folder.path / "home").string();
        g_EngineFuncs = &engine;
        folder.Write("nav/testmap.way", OneWaypointFile());
    }

    void TearDown() override
    {
        // The shutdown comes first because the library may still call the engine while it closes.
        // The global pointers are cleared after that, so the next test starts without leftovers.
        BotShutdown();
        ScriptManager::DeleteInstance();
        g_GameManager = nullptr;
        g_EngineFuncs = nullptr;
    }

    // the library started and bot 1 joined
    void Start()
    {
        ASSERT_EQ(BotInitialise(&engine, ND_VERSION_LATEST), BOT_ERROR_NONE);
        Event_SystemClientConnected joined = {1, True, 1, 1};
        // The join event carries client number 1, which is the index asked for in the next line.
        // The cast gives null if the game made a client of another class, so the assertion also
        // checks the class of the bot.
        BotSendGlobalEvent(MessageHelper(GAME_CLIENTCONNECTED, &joined, sizeof(joined)));
        bot = std::dynamic_pointer_cast<ND_Client>(g_GameManager->GetGame()->GetClientByIndex(1));
        ASSERT_TRUE(bot);
    }

    // The clock moves before the update, so the bot sees the time as it was before the call plus
    // 50 ms. Tests that need an exact age at the update add the same 50 to their sums.
    void Frame()
    {
        engine.gameTime += 50;
        BotUpdate();
    }

    // The answer is stored by message id and stays until it is replaced. The bot reacts to it in
    // the next Frame, not at once.
    void SetAlive(bool alive)
    {
        Msg_IsAlive answer = {alive ? True : False};
        engine.answers[GEN_MSG_ISALIVE] = AnswerWith(answer);
    }

    // False for a state that is not in the tree as well as for one that is there but not running.
    // A test that needs to tell the two apart has to look the state up itself.
    bool Active(const char* state)
    {
        State* found = bot->GetStateRoot()->FindState(state);
        return found && found->IsActive();
    }

    // Keeps the order of the tree, so a comparison with a list checks the order of the children as
    // well as their names.
    std::vector<std::string> RootChildren()
    {
        std::vector<std::string> names;
        for (const State* state : bot->GetStateRoot()->GetChildren())
            names.push_back(state->GetName());
        return names;
    }

    // Members are destroyed in reverse order: the bot reference goes first, then the engine, and
    // the folder last.
    LibraryFolder folder;
    AmmoEngine engine;
    std::shared_ptr<ND_Client> bot;
};

// ---- limbo and incapacitated ------------------------------------------------------

TEST_F(BaseBot, LimboAndIncapacitatedTakeThePlaceOfTheDeadState)
{
    Start();
    // The whole list is compared, so an extra child, a missing one or a changed order fails the
    // test.
    EXPECT_EQ(RootChildren(), (std::vector<std::string>{"Limbo", "Incapacitated", "Main"}));
    EXPECT_EQ(bot->GetStateRoot()->FindState("Dead"), nullptr);
}

TEST_F(BaseBot, LeavingLimboIsASpawn)
{
    // The flag constant is a bit number, so a 64-bit one is shifted by it. It is set before the
    // start so that the very first frame finds the bot in limbo.
    engine.flagBits = obint64(1) << ND_ENT_FLAG_INLIMBO;
    Start();
    SetAlive(false);
    Frame();
    EXPECT_TRUE(Active("Limbo"));
    EXPECT_FALSE(Active("Main"));

    MapGoal previous("previous");
    // A goal and times that a spawn must overwrite. If they already held the expected values, the
    // checks at the end would pass without any reset.
    bot->m_PreviousGoal = &previous;
    // revived long before, so it does not lie wounded after spawning
    engine.gameTime += 10000;
    bot->m_RevivedTime = 100;
    bot->m_SpawnTime = 0;
    engine.flagBits = 0;
    SetAlive(true);
    Frame();
    EXPECT_FALSE(Active("Limbo"));
    EXPECT_TRUE(Active("Main"));
    EXPECT_EQ(bot->m_SpawnTime, IGame::GetTime());
    // -9999 is the mark for a bot that was not revived. It lies more than 2.4 s before any clock
    // time from zero on, so a fresh spawn is not taken for a revival.
    EXPECT_EQ(bot->m_RevivedTime, -9999);
    EXPECT_EQ(bot->m_PreviousGoal, nullptr);
}

TEST_F(BaseBot, ARevivedBotStaysDownForTwoPointFourSeconds)
{
    Start();
    SetAlive(true);
    Frame();
    ASSERT_TRUE(Active("Main"));

    // revived 2 s before the next frame
    bot->m_RevivedTime = engine.gameTime + 50 - 2000;
    // Frame adds 50 ms before the update, and the 50 in the revival time makes up for it. The bot
    // sees an age of exactly 2000 ms, which is inside the 2400 ms it stays down.
    Frame();
    EXPECT_TRUE(Active("Incapacitated"));
    EXPECT_EQ(bot->GetMoveVector(), Vector3f::ZERO);

    // Exactly 2400 ms old at the update. The limit itself already counts as up again, so the bot
    // is down for ages below 2400.
    bot->m_RevivedTime = engine.gameTime + 50 - 2400;
    Frame();
    EXPECT_FALSE(Active("Incapacitated"));
    EXPECT_TRUE(Active("Main"));
}

// One row of the table: the answers the wounded bot gets and whether it then asks the game for
// limbo.
struct LimboCase
{
    const char* name;
    // Milliseconds until the next reinforcement. The rows use 999, which counts as close, and
    // 5000, which does not.
    int reinforceMs;
    bool medicNear;
    // Moves the clock 60000 ms on after the bot went down. With the 50 ms of the next frame the
    // wait is 60050 ms, just past the minute.
    bool waitedAMinute;
    bool goesToLimbo;
};

TEST_F(BaseBot, AWoundedBotGivesUpOnlyWhenNoMedicCanComeBeforeTheReinforcement)
{
    // The rows spell out one rule: the reinforcement must be close, and in addition either no
    // medic is near or the bot has waited more than a minute. The last row shows that a long wait
    // alone is not enough.
    static const LimboCase cases[] = {
        {"reinforcement far off", 5000, false, false, false},
        {"reinforcement close, no medic", 999, false, false, true},
        {"reinforcement close, medic near", 999, true, false, false},
        {"reinforcement close, medic near too long", 999, true, true, true},
        {"waited long but reinforcement far off", 5000, false, true, false},
    };
    Start();
    SetAlive(false);
    for (const LimboCase& c : cases)
    {
        // back to life and down again: the wait starts anew
        SetAlive(true);
        Frame();
        SetAlive(false);
        // The answers of the row before are still stored. Without this far reinforcement an old
        // 999 could send the bot to limbo in the very frame it goes down, before the row has set
        // its own answers.
        ND_ReinforceTime far = {5000};
        engine.answers[ND_MSG_REINFORCETIME] = AnswerWith(far);
        Frame();
        ASSERT_TRUE(Active("Incapacitated")) << c.name;

        if (c.waitedAMinute)
            engine.gameTime += 60000;
        ND_ReinforceTime reinforce = {c.reinforceMs};
        engine.answers[ND_MSG_REINFORCETIME] = AnswerWith(reinforce);
        ND_MedicNear medic = {c.medicNear ? True : False};
        engine.answers[ND_MSG_ISMEDICNEAR] = AnswerWith(medic);
        // Drops what was sent while the bot went down, so the count below covers a single frame.
        engine.sent.clear();
        Frame();
        EXPECT_EQ(engine.SentWithId(ND_MSG_GOTOLIMBO).size(), c.goesToLimbo ? 1u : 0u) << c.name;
    }
}

// In the last minute of the int clock a bot never revived is not held down, and a wounded bot
// with a medic near keeps waiting instead of giving up at once.
TEST_F(BaseBot, LateInTheIntClockTheWoundedStateKeepsItsTimes)
{
    Start();
    SetAlive(true);
    bot->m_RevivedTime = -9999;
    // After the frame the clock reads 2147480697, which is 2950 ms short of the largest int. The
    // age of the revival, clock plus 9999, would be 2147490696 and no longer fits an int. A plain
    // signed subtraction could turn negative and look like less than 2400.
    engine.gameTime = 2147480697 - 50;
    Frame();
    EXPECT_TRUE(Active("Main"));
    EXPECT_FALSE(Active("Incapacitated"));

    SetAlive(false);
    ND_ReinforceTime reinforce = {999};
    engine.answers[ND_MSG_REINFORCETIME] = AnswerWith(reinforce);
    ND_MedicNear medic = {True};
    engine.answers[ND_MSG_ISMEDICNEAR] = AnswerWith(medic);
    engine.sent.clear();
    // Twenty frames are 1000 ms, so the clock ends at 2147481697 and does not wrap here. An end of
    // waiting worked out as the start plus 60000 would already overflow, look long past and make
    // the bot give up.
    for (int i = 0; i < 20; ++i)
        Frame();
    EXPECT_TRUE(Active("Incapacitated"));
    EXPECT_TRUE(engine.SentWithId(ND_MSG_GOTOLIMBO).empty());
}

// the game clock wraps after 24.8 days: a wounded bot that went down just before the end of
// the int range still gives up its minute of waiting for a medic after the wrap
TEST_F(BaseBot, AWoundedBotsWaitThatStartsBeforeTheClockWrapsEndsAfterIt)
{
    // Gives the clock value the given number of milliseconds after INT_MAX. The sum is made in
    // unsigned because signed overflow is undefined. For 1 it yields INT_MIN, for -100 a time
    // still before the wrap.
    const auto wrapped = [](int ms) { return (int)((unsigned)INT_MAX + (unsigned)ms); };
    Start();
    bot->m_RevivedTime = -9999;
    engine.gameTime = wrapped(-100);
    SetAlive(false);
    ND_ReinforceTime reinforce = {999};
    engine.answers[ND_MSG_REINFORCETIME] = AnswerWith(reinforce);
    ND_MedicNear medic = {True};
    engine.answers[ND_MSG_ISMEDICNEAR] = AnswerWith(medic);
    // The bot goes down at INT_MAX - 50, as the frame adds 50 to the -100 set above. The minute is
    // counted from that moment.
    Frame();
    ASSERT_TRUE(Active("Incapacitated"));
    engine.sent.clear();
    // The update runs at INT_MAX + 59950, which is exactly 60000 ms after going down. The full
    // minute still counts as waiting.
    engine.gameTime = wrapped(59900); // one minute down
    Frame();
    EXPECT_TRUE(engine.SentWithId(ND_MSG_GOTOLIMBO).empty());
    // One millisecond more, 60001 ms down, and the bot gives up. The limit is therefore passed,
    // not just reached.
    engine.gameTime = wrapped(59901);
    Frame();
    EXPECT_EQ(engine.SentWithId(ND_MSG_GOTOLIMBO).size(), 1u);
}

// ---- targeting filter ------------------------------------------------------------------

class BaseFilter : public BaseBot
{
  protected:
    // Starts the library and runs one frame with the bot alive before each filter test. The filter
    // is a separate one made for the test, not the one the bot's targeting system holds.
    void SetUp() override
    {
        BaseBot::SetUp();
        Start();
        SetAlive(true);
        Frame();
        filter = std::make_shared<ND_FilterClosest>(bot.get(), AiState::SensoryMemory::EntEnemy);
    }

    // The stored answer names no entity, so one setting holds for whichever gunner or rider the
    // filter asks about.
    void Allied(bool allied)
    {
        Msg_IsAllied answer = {GameEntity(), allied ? True : False};
        engine.answers[GEN_MSG_ISALLIED] = AnswerWith(answer);
    }

    // Builds a record by hand without putting it into the bot's sensory memory. It lies at the
    // bot's own position, so distance plays no part unless a test moves it.
    MemoryRecord Record(int entityIndex, int entityClass)
    {
        MemoryRecord record;
        record.m_Entity = GameEntity(static_cast<obint16>(entityIndex), 1);
        record.m_TargetInfo.m_EntityClass = entityClass;
        record.m_TargetInfo.m_LastPosition = bot->GetPosition();
        return record;
    }

    std::shared_ptr<ND_FilterClosest> filter;
};

TEST_F(BaseFilter, EveryBotTargetsThroughTheBaseGameFilter)
{
    AiState::TargetingSystem* targeting = AiState::TargetingSystem::Of(bot.get());
    ASSERT_TRUE(targeting);
    // Looks at the filter the game installed itself. The cast gives null for another filter class,
    // so this fails if a plain one is left in place.
    EXPECT_NE(dynamic_cast<ND_FilterClosest*>(targeting->GetTargetingFilter().get()), nullptr);
}

TEST_F(BaseFilter, AMountedGunIsATargetOnlyWithAnEnemyGunnerNotIgnored)
{
    const MemoryRecord gun = Record(60, ND_CLASSEX_MG42MOUNT);
    // No answer about the gun has been stored yet, and the filter takes that as an empty gun.
    EXPECT_FALSE(filter->CheckEx(gun)) << "nobody on the gun";

    const GameEntity gunner(5, 1);
    ND_MG42MountedPlayer mounted = {gun.m_Entity, gunner};
    engine.answers[ND_MSG_ISGUNMOUNTED] = AnswerWith(mounted);
    Allied(true);
    EXPECT_FALSE(filter->CheckEx(gun)) << "an ally on the gun";
    Allied(false);
    EXPECT_TRUE(filter->CheckEx(gun)) << "an enemy the bot has no memory of";

    // The gunner had no record until now, so one is asked for here to have somewhere to put an
    // ignore time. The pointer leads to the bot's own memory, and changes to it reach the filter
    // directly.
    MemoryRecord* remembered = AiState::SensoryMemory::Of(bot.get())->GetMemoryRecord(gunner, true);
    ASSERT_TRUE(remembered);
    remembered->m_IgnoreForTargeting = IGame::GetTime() + 1000;
    EXPECT_FALSE(filter->CheckEx(gun)) << "an enemy the bot is told to ignore";
    // An ignore time equal to the current time is already over. The gunner is skipped just while
    // the time lies ahead.
    remembered->m_IgnoreForTargeting = IGame::GetTime();
    EXPECT_TRUE(filter->CheckEx(gun)) << "the ignore time is over";
}

TEST_F(BaseFilter, BreakablesCountOnlyWithinTheBotsReach)
{
    MemoryRecord breakable = Record(61, ND_CLASSEX_BREAKABLE);
    // 99 units away, but the reach of a new bot does not cover it. With a reach of 100 the same
    // record passes, and at 101 units it fails again.
    breakable.m_TargetInfo.m_LastPosition = bot->GetPosition() + Vector3f(0.f, 99.f, 0.f);
    EXPECT_FALSE(filter->CheckEx(breakable)) << "no reach at first";
    bot->m_BreakableTargetDistance = 100.f;
    EXPECT_TRUE(filter->CheckEx(breakable));
    breakable.m_TargetInfo.m_LastPosition = bot->GetPosition() + Vector3f(0.f, 101.f, 0.f);
    EXPECT_FALSE(filter->CheckEx(breakable));
}

TEST_F(BaseFilter, AHeavyVehicleRiddenByAnAllyIsNoTarget)
{
    MemoryRecord tank = Record(62, ND_CLASSEX_VEHICLE_HVY);
    Allied(true);
    EXPECT_TRUE(filter->CheckEx(tank)) << "no one rides a vehicle not flagged as mounted";

    // The mounted flag on the vehicle makes the filter look for a rider. Before it is set, the
    // allied answer has no effect, because there is nobody to ask about.
    tank.m_TargetInfo.m_EntityFlags.SetFlag(ND_ENT_FLAG_MOUNTED);
    // every player of the stand-in stands on the vehicle and rides it
    tank.m_TargetInfo.m_LastPosition =
        Vector3f(engine.position[0], engine.position[1], engine.position[2]);
    engine.flagBits = obint64(1) << ND_ENT_FLAG_MNT_TANK;
    EXPECT_FALSE(filter->CheckEx(tank));
    // The clock has not moved, so the rider found above may still be remembered. The verdict
    // changes all the same, which shows that the alliance is asked anew on each check.
    Allied(false);
    EXPECT_TRUE(filter->CheckEx(tank));
}

TEST_F(BaseFilter, TheRiderOfAVehicleIsLookedUpOnceASecond)
{
    MemoryRecord tank = Record(63, ND_CLASSEX_VEHICLE_HVY);
    tank.m_TargetInfo.m_EntityFlags.SetFlag(ND_ENT_FLAG_MOUNTED);
    tank.m_TargetInfo.m_LastPosition =
        Vector3f(engine.position[0], engine.position[1], engine.position[2]);
    engine.flagBits = obint64(1) << ND_ENT_FLAG_MNT_TANK;
    // Counts the flag queries sent to the engine. An unchanged count means the players were not
    // scanned again.
    const auto flagQueries = [this]
    { return std::count(engine.calls.begin(), engine.calls.end(), "GetEntityFlags"); };

    engine.calls.clear();
    const GameEntity rider = ND_FilterClosest::GetMountedPlayerOnTank(tank);
    // Index 0 with serial 0 is a real player here and not the mark for nobody, so callers test the
    // result with IsValid.
    EXPECT_EQ(rider, GameEntity(0, 0)) << "the first player in the scan";
    const auto afterFirst = flagQueries();
    EXPECT_GT(afterFirst, 0);
    // With the rider flag gone a new scan would find nobody. Getting the same rider again
    // therefore proves that the earlier result was kept.
    engine.flagBits = 0;
    EXPECT_EQ(ND_FilterClosest::GetMountedPlayerOnTank(tank), rider) << "kept for a second";
    EXPECT_EQ(flagQueries(), afterFirst);

    // With the 50 ms of the frame the lookup is 1050 ms old. The frame is needed because the
    // library takes the engine's time in its update.
    engine.gameTime += 1000;
    Frame();
    EXPECT_FALSE(ND_FilterClosest::GetMountedPlayerOnTank(tank).IsValid())
        << "a second later the players are asked again";
}

TEST_F(BaseFilter, InTheLastSecondOfTheIntClockTheRiderIsStillKept)
{
    MemoryRecord tank = Record(64, ND_CLASSEX_VEHICLE_HVY);
    tank.m_TargetInfo.m_EntityFlags.SetFlag(ND_ENT_FLAG_MOUNTED);
    tank.m_TargetInfo.m_LastPosition =
        Vector3f(engine.position[0], engine.position[1], engine.position[2]);
    engine.flagBits = obint64(1) << ND_ENT_FLAG_MNT_TANK;
    // The clock is set directly, without a frame. A lookup time plus 1000 would overflow from here
    // and look long past, so the rider would be searched again at once. At 400 ms the result must
    // still hold.
    IGame::m_GameMsec = 2147483647 - 500;
    const GameEntity rider = ND_FilterClosest::GetMountedPlayerOnTank(tank);
    ASSERT_TRUE(rider.IsValid());
    engine.flagBits = 0;
    IGame::m_GameMsec += 400;
    EXPECT_EQ(ND_FilterClosest::GetMountedPlayerOnTank(tank), rider);
}

TEST_F(BaseFilter, ARiderLookedUpBeforeTheClockWrapsIsLookedUpAgainASecondLater)
{
    const auto wrapped = [](int ms) { return (int)((unsigned)INT_MAX + (unsigned)ms); };
    MemoryRecord tank = Record(62, ND_CLASSEX_VEHICLE_HVY);
    tank.m_TargetInfo.m_EntityFlags.SetFlag(ND_ENT_FLAG_MOUNTED);
    tank.m_TargetInfo.m_LastPosition =
        Vector3f(engine.position[0], engine.position[1], engine.position[2]);
    engine.flagBits = obint64(1) << ND_ENT_FLAG_MNT_TANK;
    IGame::m_GameMsec = wrapped(-500);
    ASSERT_TRUE(ND_FilterClosest::GetMountedPlayerOnTank(tank).IsValid());
    engine.flagBits = 0;
    // The lookup was 500 ms before INT_MAX and this is 499 ms after it, so it is 999 ms old and
    // kept. At 500 the age is 1000, and the flag cleared above leads to no rider.
    IGame::m_GameMsec = wrapped(499);
    EXPECT_TRUE(ND_FilterClosest::GetMountedPlayerOnTank(tank).IsValid()) << "kept for a second";
    IGame::m_GameMsec = wrapped(500);
    EXPECT_FALSE(ND_FilterClosest::GetMountedPlayerOnTank(tank).IsValid());
}

// ---- the game's sensing answers in place --------------------------------------------------

TEST_F(BaseBot, TheGameInstallsItsSensingAnswers)
{
    Start();
    using AiState::SensoryMemory;
    // The pointers are checked before use, since a call through a null one would end the whole
    // test program instead of failing this test.
    ASSERT_TRUE(SensoryMemory::m_pfnGetTraceOffset && SensoryMemory::m_pfnGetAimOffset &&
                SensoryMemory::m_pfnGetVisDistance && SensoryMemory::m_pfnCanSensoreEntity);
    BitFlag64 standing;
    EXPECT_FLOAT_EQ(SensoryMemory::m_pfnGetTraceOffset(1, standing), 48.f);
    EXPECT_FLOAT_EQ(SensoryMemory::m_pfnGetAimOffset(1, standing), 40.f);

    TargetInfo ammo;
    ammo.m_EntityClass = ENT_CLASS_GENERIC_AMMO;
    float distance = 0.f;
    SensoryMemory::m_pfnGetVisDistance(distance, ammo, bot.get());
    EXPECT_FLOAT_EQ(distance, 2000.f);
    TargetInfo breakable;
    breakable.m_EntityClass = ND_CLASSEX_BREAKABLE;
    // The sight distance for breakables comes from the same bot field that the targeting filter
    // uses as its reach. The variable still holds 2000 from the ammo, so 300 shows that it was
    // written again.
    bot->m_BreakableTargetDistance = 300.f;
    SensoryMemory::m_pfnGetVisDistance(distance, breakable, bot.get());
    EXPECT_FLOAT_EQ(distance, 300.f);

    EntityInstance smoke;
    smoke.m_EntityClass = 11;
    smoke.m_EntityCategory.SetFlag(ENT_CAT_PROJECTILE);
    EXPECT_FALSE(SensoryMemory::m_pfnCanSensoreEntity(smoke));
}

TEST_F(BaseBot, TheBaseGamePutsTheSetDownGunBackOnItsCarriedForm)
{
    // Has to be set before the start, when the game picks the set of functions it installs for the
    // mod.
    engine.modName = "ndmain";
    Start();
    ASSERT_TRUE(AiState::WeaponSystem::m_pfnReleaseWeapon);
    int weapon = ND_WP_MOBILE_MG42_SET;
    // The function changes the id in place. The set-down gun becomes the carried one, while the
    // rifle below passes through unchanged.
    AiState::WeaponSystem::m_pfnReleaseWeapon(weapon);
    EXPECT_EQ(weapon, ND_WP_MOBILE_MG42);
    weapon = ND_WP_K43;
    AiState::WeaponSystem::m_pfnReleaseWeapon(weapon);
    EXPECT_EQ(weapon, ND_WP_K43);
}

TEST_F(BaseBot, TheModificationKeepsTheIdOfAReleasedWeapon)
{
    Start();
    // The function is installed in the modification too, but it leaves the id alone.
    ASSERT_TRUE(AiState::WeaponSystem::m_pfnReleaseWeapon);
    int weapon = ND_WP_MOBILE_MG42_SET;
    AiState::WeaponSystem::m_pfnReleaseWeapon(weapon);
    EXPECT_EQ(weapon, ND_WP_MOBILE_MG42_SET);
}

// ---- sniping ---------------------------------------------------------------------------------

class Sniping : public BaseBot
{
  protected:
    // Writes a minimal weapon script. For id 47 in the vkr folder the path is
    // scripts/weapons/vkr/weapon_47.gm. Ammunition is marked as required, so that the rounds in
    // the engine's table decide whether the weapon counts as loaded.
    void WriteWeapon(const std::string& folderName, const char* name, int id)
    {
        folder.Write(folderName + "/weapon_" + std::to_string(id) + ".gm",
                     std::string("this.Name = \"") + name + "\";\n" +
                         "this.WeaponId = " + std::to_string(id) +
                         ";\n"
                         "this.PrimaryFire.RequiresAmmo = true;\n"
                         "this.PrimaryFire.WeaponType = \"instant\";\n");
    }
    void Give(int weaponId)
    {
        Event_AddWeapon added = {weaponId};
        BotSendEvent(1, MessageHelper(MESSAGE_ADDWEAPON, &added, sizeof(added)));
    }
    // a frame for the weapon system to read the ammunition
    void Refresh()
    {
        SetAlive(true);
        Frame();
    }
};

TEST_F(Sniping, TheBaseGameSnipesWithAnyLoadedScopedRifle)
{
    engine.modName = "ndmain";
    WriteWeapon("scripts/weapons", "K43_SCOPE", ND_WP_K43_SCOPE);
    WriteWeapon("scripts/weapons", "K43", ND_WP_K43);
    Start();
    EXPECT_FALSE(bot->CanBotSnipe()) << "no weapons";

    Give(ND_WP_K43);
    // The plain rifle is loaded on purpose, so the refusal can come from the missing scope alone.
    engine.ammo[ND_WP_K43] = 30;
    Refresh();
    EXPECT_FALSE(bot->CanBotSnipe()) << "the rifle without its scope";

    Give(ND_WP_K43_SCOPE);
    // The scoped rifle has no entry in the ammunition table, which reads as 0 rounds.
    Refresh();
    EXPECT_FALSE(bot->CanBotSnipe()) << "the scoped rifle without rounds";
    engine.ammo[ND_WP_K43_SCOPE] = 5;
    Refresh();
    EXPECT_TRUE(bot->CanBotSnipe());
}

TEST_F(Sniping, TheModificationSnipesOnlyWithItsFirstSniperWeapon)
{
    const int psg1 = 47, m76 = 51;
    WriteWeapon("scripts/weapons/vkr", "PSG1", psg1);
    WriteWeapon("scripts/weapons/vkr", "M76", m76);
    Start();
    Give(m76);
    // With only the second choice in hand, that one decides, and its 10 rounds are enough.
    engine.ammo[m76] = 10;
    Refresh();
    EXPECT_TRUE(bot->CanBotSnipe());

    // the preferred weapon decides, loaded or not
    Give(psg1);
    // The M76 still has its 10 rounds, yet the empty PSG1 now decides and the answer is no. The
    // bot does not fall back on the loaded rifle.
    Refresh();
    EXPECT_FALSE(bot->CanBotSnipe());
    engine.ammo[psg1] = 10;
    Refresh();
    EXPECT_TRUE(bot->CanBotSnipe());
}
} // namespace
