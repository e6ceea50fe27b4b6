// The weapon system of bots in frames: the weapon wanted and the one in hand,
// requests, mounted guns, attacking the current target with bursts, cooked
// grenades and thrown knives, and reloading weapons out of hand.
#include "WeaponTestSupport.h"

#include "Criteria.h"
#include "DebugServices.h"
#include "FilterSensory.h"
#include "GoalManager.h"
#include "MapGoal.h"
#include "ScriptManager.h"
#include "SensoryMemory.h"
#include "TargetingSystem.h"

namespace
{
// The tests play the game's part: they set the ammunition, the equipped weapon and the target, run
// frames, and then read what the bot asked for and which buttons it pressed.
class WeaponSystemTest : public WeaponWorldTest
{
  protected:
    // a bot carrying the given weapons, each with a full clip and spare rounds
    TestBot ArmedBot(int gameId, std::initializer_list<int> weapons, int inHand)
    {
        TestBot bot = AddBot(gameId);
        // Returned without weapons so that the caller can assert on the client. A fatal assertion
        // cannot be used here, because it needs a function that returns void.
        if (!bot.client)
            return bot;
        WeaponEngine::BotWorld& world = engine.world[Index(bot)];
        for (int id : weapons)
        {
            // The first number is the rounds and the third the clip. Tests that need other counts
            // overwrite the entry afterwards.
            world.ammo[id] = {60, 90, 30, 30};
            GiveWeapon(bot, id);
        }
        world.equipped = inHand;
        return bot;
    }
    // A frame stands for 50 ms of game time, and the time sums in the tests below rest on that.
    void Frames(int count)
    {
        for (int i = 0; i < count; ++i)
            Frame();
    }
    // Targets are kept per bot id, so several bots can have different ones. Clearing the map takes
    // them away from all bots at once.
    void Aim(const TestBot& bot, const WeaponTarget& target) { FakeTargets::Of()[bot.id] = target; }
};

TEST_F(WeaponSystemTest, TheIdleChoiceIsAskedForAndTheEquippedWeaponTakenInHand)
{
    TestBot bot = ArmedBot(1, {Pistol, Rifle}, Pistol);
    ASSERT_TRUE(bot.client);
    EXPECT_TRUE(bot.weapons->HasWeapon(Rifle));
    EXPECT_FALSE(bot.weapons->HasWeapon(Grenade));
    Frames(2);
    EXPECT_EQ(bot.weapons->GetDefaultWeaponID(), Rifle);
    // The input carries the weapon the bot wants, while GetCurrentWeaponID follows the one the
    // game reports as equipped. The two differ until the game makes the change, which the test
    // does further down by setting equipped.
    EXPECT_EQ(LastInput(bot).m_CurrentWeapon, Rifle);
    EXPECT_EQ(bot.weapons->GetCurrentWeaponID(), Pistol);
    // The debug text names the wanted weapon, the spectator text both.
    EXPECT_EQ(bot.weapons->GetDebugString(), "WeaponSystem : RIFLE");
    std::ostringstream spectate;
    bot.weapons->GetSpectateMessage(spectate);
    EXPECT_EQ(spectate.str(), "Weapon: PISTOL  Desired: RIFLE");
    engine.world[Index(bot)].equipped = Rifle;
    Frame();
    EXPECT_EQ(bot.weapons->GetCurrentWeaponID(), Rifle);
}

TEST_F(WeaponSystemTest, RequestsWinByPriorityThenByTheirFirstSlot)
{
    TestBot bot = ArmedBot(1, {Pistol, Rifle}, Rifle);
    ASSERT_TRUE(bot.client);
    Frame();
    AiState::WeaponSystem& weapons = *bot.weapons;
    const uint32_t a = Utils::MakeHash32("RequestA"), b = Utils::MakeHash32("RequestB");
    // Both requests have the same priority, so the slot decides, and a gets the earlier one by
    // asking first.
    ASSERT_TRUE(weapons.AddWeaponRequest(Priority::Medium, a, Pistol));
    // The bot does not carry a grenade. The request is stored all the same and is followed once it
    // is the best one left.
    ASSERT_TRUE(weapons.AddWeaponRequest(Priority::Medium, b, Grenade));
    Frame();
    EXPECT_EQ(LastInput(bot).m_CurrentWeapon, Pistol);
    EXPECT_EQ(weapons.GetCurrentRequestOwner(), a);
    // a second request of the same owner keeps its slot
    ASSERT_TRUE(weapons.AddWeaponRequest(Priority::Medium, a, Knife));
    Frame();
    EXPECT_EQ(LastInput(bot).m_CurrentWeapon, Knife);
    // Releasing a leaves b as the highest request, and releasing b brings back the weapon system's
    // own choice, the rifle.
    weapons.ReleaseWeaponRequest(a);
    Frame();
    EXPECT_EQ(LastInput(bot).m_CurrentWeapon, Grenade);
    weapons.ReleaseWeaponRequest(b);
    Frame();
    EXPECT_EQ(LastInput(bot).m_CurrentWeapon, Rifle);
    // all eight slots taken by others: refused
    for (int i = 0; i < 7; ++i)
        ASSERT_TRUE(weapons.AddWeaponRequest(Priority::Low, 100 + i, Pistol));
    // Seven requests were just added, and the weapon system's own idle request holds the eighth
    // slot, so a new owner finds no room.
    EXPECT_FALSE(weapons.AddWeaponRequest(Priority::Low, 200, Pistol));
}

TEST_F(WeaponSystemTest, RightAfterARevivalOnlyRequestsAboveIdleChangeTheWeapon)
{
    TestBot bot = ArmedBot(1, {Pistol, Rifle}, Rifle);
    ASSERT_TRUE(bot.client);
    Frame();
    ASSERT_EQ(LastInput(bot).m_CurrentWeapon, Rifle);
    // Puts the revival at the present moment, so the frames below fall into the time after it.
    bot.client->m_RevivedTime = engine.gameTime;
    // the base game keeps a revived bot down a while; here it acts at once
    bot.client->GetStateRoot()->FindState("Incapacitated")->SetEnable(false);
    const uint32_t owner = Utils::MakeHash32("Idler");
    // Takes the weapon system's own idle request away, so that it does not compete with the one
    // added next at the same priority.
    bot.weapons->ReleaseWeaponRequest(bot.weapons->GetNameHash());
    bot.weapons->AddWeaponRequest(Priority::Idle, owner, Pistol);
    Frame();
    EXPECT_EQ(LastInput(bot).m_CurrentWeapon, Rifle);
    // The same owner and weapon as before; the higher priority alone makes the difference.
    bot.weapons->AddWeaponRequest(Priority::Low, owner, Pistol);
    Frame();
    EXPECT_EQ(LastInput(bot).m_CurrentWeapon, Pistol);
    // Back to idle priority with a new weapon. After 60 frames, 60 * 50 ms = 3 s, the time after
    // the revival is over and an idle request counts again.
    bot.weapons->AddWeaponRequest(Priority::Idle, owner, Knife);
    Frames(60);
    EXPECT_EQ(LastInput(bot).m_CurrentWeapon, Knife);
}

TEST_F(WeaponSystemTest, AMountedGunOverridesEveryRequest)
{
    TestBot bot = ArmedBot(1, {Rifle}, Rifle);
    ASSERT_TRUE(bot.client);
    // The highest bid the test can make for the rifle, to show that a mounted gun is not weighed
    // against requests.
    bot.weapons->AddWeaponRequest(Priority::Override, Utils::MakeHash32("Urgent"), Rifle);
    // The grenade's id merely stands for some gun. The bot does not carry it, so a mounted gun
    // need not be in the inventory.
    engine.world[Index(bot)].mounted = Grenade;
    Frame();
    EXPECT_EQ(LastInput(bot).m_CurrentWeapon, Grenade);
    EXPECT_TRUE(bot.client->CheckUserFlag(Client::FL_USINGMOUNTEDWEAPON));
    EXPECT_EQ(bot.weapons->GetCurrentWeaponID(), Grenade);
    // A mounted id of 0 means no gun, and the next frame clears the flag.
    engine.world[Index(bot)].mounted = 0;
    Frame();
    EXPECT_FALSE(bot.client->CheckUserFlag(Client::FL_USINGMOUNTEDWEAPON));
}

TEST_F(WeaponSystemTest, TheRiflePausesAfterEachBurstOfFive)
{
    TestBot bot = ArmedBot(1, {Rifle}, Rifle);
    ASSERT_TRUE(bot.client);
    Frame();
    Aim(bot, TargetAhead(500.f));
    std::vector<int> attackFrames;
    for (int frame = 0; frame < 30; ++frame)
    {
        Frame();
        if (Pressed(bot, BOT_BUTTON_ATTACK1))
        {
            attackFrames.push_back(frame);
            // The press is reported back as a shot, so the bot learns of a round fired for each
            // frame in which it attacked.
            WeaponFired(bot, Rifle);
        }
    }
    // Six presses are needed because the checks below read up to index 5.
    ASSERT_GE(attackFrames.size(), 6u);
    // five shots on consecutive frames, then 500 ms without a shot
    for (int i = 1; i < 5; ++i)
        EXPECT_EQ(attackFrames[i], attackFrames[0] + i);
    // The distance of 10 frames is 10 * 50 ms = 500 ms from the last shot of one burst to the
    // first of the next.
    EXPECT_EQ(attackFrames[5], attackFrames[4] + 10);
    // During the pause as well as the burst the aim belongs to the attack state, at a priority
    // just above low.
    AiState::Aimer::AimRequest* best = bot.aimer->GetHighestAimRequest(false);
    ASSERT_TRUE(best);
    EXPECT_EQ(best->m_Owner, Utils::MakeHash32("AttackTarget"));
    EXPECT_EQ(best->m_Priority, Priority::LowMed);
}

TEST_F(WeaponSystemTest, NoShotBeforeTheReactionTimeOrWithoutReadiness)
{
    TestBot bot = ArmedBot(1, {Rifle}, Rifle);
    ASSERT_TRUE(bot.client);
    bot.weapons->m_ReactionTimeInMS = 1000;
    Frame();
    WeaponTarget target = TargetAhead(500.f);
    // The 50 makes up for the frame that passes before the target is first looked at. The age is
    // 900 ms in that frame, 950 in the second and 1000 in the third, which meets the reaction time
    // exactly.
    target.m_TimeBecameVisible = engine.gameTime + 50 - 900;
    Aim(bot, target);
    const uint32_t attack = Utils::MakeHash32("AttackTarget");
    // seen for 900 and 950 ms: no aim request yet
    Frames(2);
    EXPECT_NE(bot.aimer->GetHighestAimRequest(false)->m_Owner, attack);
    // seen for 1000 ms: claimed; the aimer turns and shoots on the next frame
    Frame();
    EXPECT_EQ(bot.aimer->GetHighestAimRequest(false)->m_Owner, attack);
    Frame();
    EXPECT_TRUE(Pressed(bot, BOT_BUTTON_ATTACK1));
    // The target is still visible and aimed at, so the missing press comes from the weapon not
    // being ready.
    engine.world[Index(bot)].ready = false;
    Frame();
    EXPECT_FALSE(Pressed(bot, BOT_BUTTON_ATTACK1));
    // the target gone: the attack state lets go of its aim request
    FakeTargets::Of().clear();
    Frame();
    EXPECT_NE(bot.aimer->GetHighestAimRequest(false)->m_Owner, Utils::MakeHash32("AttackTarget"));
}

TEST_F(WeaponSystemTest, ALimitedGunDrawsItsCentreAndBothYawLimitsFromTheEye)
{
    TestBot bot = ArmedBot(1, {Rifle}, Rifle);
    ASSERT_TRUE(bot.client);
    // The state is found by the hash of its name anywhere in the tree, and null would mean that it
    // was renamed or removed.
    State* attack = bot.client->GetStateRoot()->FindStateRecurse(Utils::MakeHash32("AttackTarget"));
    ASSERT_TRUE(attack);
    // The lines come from the state's debug drawing, which this flag switches on.
    attack->SetStateFlag(State::State_DebugDraw, true);
    // a gun facing +x that turns 30 degrees one way and 60 the other
    WeaponLimits limits = {{2.f, 0.f, 0.f}, -30.f, 60.f, -20.f, 20.f, Rifle, True};
    // The fake engine answers the message of this kind with the structure, so changed limits have
    // to be put in again.
    engine.answers[GEN_MSG_GETWEAPONLIMITS] = AnswerWith(limits);
    Aim(bot, TargetAhead(500.f));
    // The facing has length 2, yet the centre line must end at 1 + 64 = 65 and not at 1 + 128 =
    // 129, so the direction is normalised before it is scaled.
    Frames(3);
    // Drops the lines of the earlier frames, so that exactly one frame's lines are counted.
    engine.drawings.clear();
    Frame();

    // from the eye at (1,2,3), 64 units each: cos 30 = 0.8660254, sin 30 = 0.5
    const struct
    {
        // The order is centre, minimum yaw, maximum yaw. The minimum of -30 ends at about (56.4,
        // 34, 3), on the +y side, and the maximum of 60 at about (33, -53.4, 3), so a positive yaw
        // turns towards -y.
        float end[3];
        obint32 color;
    } expected[] = {
        {{65.f, 2.f, 3.f}, COLOR::ORANGE.m_RGBAi},
        {{1.f + 64.f * 0.8660254f, 2.f + 32.f, 3.f}, COLOR::RED.m_RGBAi},
        {{1.f + 32.f, 2.f - 64.f * 0.8660254f, 3.f}, COLOR::RED.m_RGBAi},
    };
    // Asserted before the loop, which indexes three drawings.
    ASSERT_EQ(engine.drawings.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
    {
        const DebugDrawing& line = engine.drawings[i];
        EXPECT_EQ(line.kind, DebugDrawing::Line);
        EXPECT_FLOAT_EQ(line.start[0], 1.f);
        EXPECT_FLOAT_EQ(line.start[1], 2.f);
        EXPECT_FLOAT_EQ(line.start[2], 3.f);
        // The ends come from sines and cosines in float, so they are compared with a tolerance.
        for (int axis = 0; axis < 3; ++axis)
            EXPECT_NEAR(line.end[axis], expected[i].end[axis], 1e-3f) << i;
        EXPECT_EQ(line.color, expected[i].color) << i;
        EXPECT_FLOAT_EQ(line.duration, 0.1f);
    }
    // The search gives a plain State. The cast reaches the method of the attack state and gives
    // null if the name belongs to another type.
    auto* attackTarget = dynamic_cast<AiState::AttackTarget*>(attack);
    ASSERT_TRUE(attackTarget);
    EXPECT_FALSE(attackTarget->TargetExceedsWeaponLimits()) << "straight ahead is within reach";

    // the target now lies 10 degrees outside the yaw range
    limits.m_MinYaw = 10.f;
    engine.answers[GEN_MSG_GETWEAPONLIMITS] = AnswerWith(limits);
    // The limits are asked for again during a frame, so the new range of 10 to 60 counts after
    // this one, with the target still at yaw 0.
    Frame();
    EXPECT_TRUE(attackTarget->TargetExceedsWeaponLimits());

    // a gun without limits draws nothing
    limits.m_Limited = False;
    engine.answers[GEN_MSG_GETWEAPONLIMITS] = AnswerWith(limits);
    // This first frame takes in the new answer. Its drawings are thrown away, and the second frame
    // has to stay empty.
    Frame();
    engine.drawings.clear();
    Frame();
    EXPECT_TRUE(engine.drawings.empty());
}

TEST_F(WeaponSystemTest, AWeaponStillBeingSwitchedInDoesNotShoot)
{
    TestBot bot = ArmedBot(1, {Rifle, Pistol}, Pistol);
    ASSERT_TRUE(bot.client);
    engine.world[Index(bot)].ammo[Pistol] = {60, 90, 30, 30};
    Aim(bot, TargetAhead(500.f));
    // The pistol in hand is loaded and a target is in sight, so nothing but the pending change to
    // the rifle holds the shot back.
    Frames(3);
    EXPECT_EQ(LastInput(bot).m_CurrentWeapon, Rifle);
    EXPECT_FALSE(Pressed(bot, BOT_BUTTON_ATTACK1));
    // The game finishes the change here, and the bot may shoot after it.
    engine.world[Index(bot)].equipped = Rifle;
    Frames(2);
    EXPECT_TRUE(Pressed(bot, BOT_BUTTON_ATTACK1));
}

TEST_F(WeaponSystemTest, AGrenadeIsCookedUntilItWouldBurstAtTheTarget)
{
    TestBot bot = ArmedBot(1, {Grenade}, Grenade);
    ASSERT_TRUE(bot.client);
    // Three grenades and no clip, so the throw depends on the rounds alone.
    engine.world[Index(bot)].ammo[Grenade] = {3, 3, 0, 0};
    Frame();
    Aim(bot, TargetAhead(1500.f));
    std::vector<bool> held;
    // Forty frames are 2 s, enough for the second of cooking and the release.
    for (int frame = 0; frame < 40; ++frame)
    {
        Frame();
        held.push_back(Pressed(bot, BOT_BUTTON_ATTACK1));
    }
    // Looks at the first unbroken run of presses, so a second grenade begun later does not disturb
    // the measurement.
    const auto firstHeld = std::find(held.begin(), held.end(), true);
    ASSERT_NE(firstHeld, held.end());
    const auto released = std::find(firstHeld, held.end(), false);
    // Without a release the search returns the end, and the length of the window would be taken
    // for the cooking time.
    ASSERT_NE(released, held.end());
    // fuse 4 s, speed 500: a 1500-unit throw needs 3 s of fuse, so the grenade
    // leaves in the first frame after it has cooked for 1 s
    EXPECT_EQ((released - firstHeld) * 50, 1000);
}

TEST_F(WeaponSystemTest, TheKnifeIsThrownByCommand)
{
    TestBot bot = ArmedBot(1, {Knife}, Knife);
    ASSERT_TRUE(bot.client);
    engine.world[Index(bot)].ammo[Knife] = {3, 3, 1, 1};
    Frame();
    Aim(bot, TargetAhead(400.f));
    // Leaves just the commands given after the target appeared.
    engine.commands.clear();
    // Collected over all five frames, as a press in any of them would be wrong.
    bool buttonSeen = false;
    for (int frame = 0; frame < 5; ++frame)
    {
        Frame();
        buttonSeen = buttonSeen || Pressed(bot, BOT_BUTTON_THROWKNIFE);
    }
    EXPECT_FALSE(buttonSeen);
    ASSERT_FALSE(engine.commands.empty());
    // The 1 is the game id given to ArmedBot, which shows that the command was sent for this bot.
    EXPECT_EQ(engine.commands[0], std::make_pair(1, std::string("throwknife")));
}

TEST_F(WeaponSystemTest, AWeaponWithAPartClipIsReloadedWhenNothingIsInSight)
{
    TestBot bot = ArmedBot(1, {Rifle}, Rifle);
    ASSERT_TRUE(bot.client);
    // A clip of 10 out of 30, with 60 rounds to fill it from.
    engine.world[Index(bot)].ammo[Rifle] = {60, 90, 10, 30};
    Frames(3);
    // The reloading state has its own weapon request, and it outranks the weapon system's idle
    // one.
    EXPECT_EQ(bot.weapons->GetCurrentRequestOwner(), Utils::MakeHash32("ReloadOther"));
    EXPECT_TRUE(Pressed(bot, BOT_BUTTON_RELOAD));
    // a target takes over: no reloading
    Aim(bot, TargetAhead(500.f));
    Frame();
    EXPECT_FALSE(Pressed(bot, BOT_BUTTON_RELOAD));
    FakeTargets::Of().clear();
    // The target is gone again, so this time the full clip is the reason for not reloading.
    engine.world[Index(bot)].ammo[Rifle] = {60, 90, 30, 30};
    Frames(3);
    EXPECT_FALSE(Pressed(bot, BOT_BUTTON_RELOAD));
    // With nothing to reload the request is released, and the weapon system's own one is the
    // current one again.
    EXPECT_EQ(bot.weapons->GetCurrentRequestOwner(), bot.weapons->GetNameHash());
}

// a high-level choice whose goal is the given one
class GoalHolder : public StateChild
{
  public:
    explicit GoalHolder(const MapGoalPtr& goal) : StateChild("GoalHolder"), goal(goal) {}
    // The goal is read through this override, so a test can swap the member while the bot is
    // running.
    MapGoalPtr GetMapGoalPtr() const override { return goal; }
    MapGoalPtr goal;
};

TEST_F(WeaponSystemTest, NoReloadWithinFiveHundredUnitsOfAPlantGoal)
{
    TestBot bot = ArmedBot(1, {Rifle}, Rifle);
    ASSERT_TRUE(bot.client);
    MapGoalPtr goal = std::make_shared<MapGoal>("plant");
    // the bot's high level works on the goal
    State* high = bot.client->GetStateRoot()->FindStateRecurse(Utils::MakeHash32("HighLevel"));
    ASSERT_TRUE(high);
    // The pointer is kept after the state joins the tree, because the goal is exchanged through it
    // at the end.
    GoalHolder* holder = new GoalHolder(goal);
    high->AppendState(holder);
    // The state joins after the bot's tree was built, so the root and the client have to be set
    // for it by hand.
    bot.client->GetStateRoot()->FixRoot();
    holder->SetClient(bot.client.get());
    // The high level does not run in these tests unless it is enabled, and the goal would not be
    // found.
    high->SetEnable(true);
    engine.world[Index(bot)].ammo[Rifle] = {60, 90, 10, 30};
    const Vector3f position = bot.client->GetPosition();
    // One unit to either side of the limit: 499 holds the reload back and 501 allows it.
    goal->SetPosition(position + Vector3f(499.f, 0.f, 0.f));
    Frames(3);
    EXPECT_FALSE(Pressed(bot, BOT_BUTTON_RELOAD));
    goal->SetPosition(position + Vector3f(501.f, 0.f, 0.f));
    Frames(2);
    EXPECT_TRUE(Pressed(bot, BOT_BUTTON_RELOAD));
    // another kind of goal close by does not hold the reload back
    MapGoalPtr camp = std::make_shared<MapGoal>("camp");
    // At distance 0, well inside the limit, so the kind of goal is what makes the difference.
    camp->SetPosition(position);
    holder->goal = camp;
    Frame();
    EXPECT_TRUE(Pressed(bot, BOT_BUTTON_RELOAD));
}

TEST_F(WeaponSystemTest, MostDesiredAmmoGoesToTheLowestWeaponBelowItsThreshold)
{
    TestBot bot = ArmedBot(1, {Rifle, Pistol}, Rifle);
    ASSERT_TRUE(bot.client);
    for (int id : {Rifle, Pistol})
    {
        WeaponFireMode& fire = bot.weapons->GetWeapon(id)->GetFireMode(Primary);
        fire.m_LowAmmoThreshold = 20;
        fire.m_LowAmmoGetAmmoAmount = 5;
        // The pistol gets the higher priority, so it would win if its rounds were below the
        // threshold as well.
        fire.m_LowAmmoPriority = id == Rifle ? 0.4f : 0.7f;
    }
    // The pistol's 25 are above the threshold of 20 and drop it from the choice, while the rifle's
    // 15 are below. The rifle's 0.4 is returned despite the pistol's 0.7.
    engine.world[Index(bot)].ammo[Pistol] = {25, 90, 0, 0};
    engine.world[Index(bot)].ammo[Rifle] = {15, 90, 0, 0};
    Frame();
    int weaponId = -1, getAmmo = -1;
    EXPECT_FLOAT_EQ(bot.weapons->GetMostDesiredAmmo(weaponId, getAmmo), 0.4f);
    EXPECT_EQ(weaponId, Rifle);
    // One more than the threshold, 20 + 1, and not the smaller amount of 5 set above.
    EXPECT_EQ(getAmmo, 21);
    engine.world[Index(bot)].ammo[Rifle] = {50, 90, 0, 0};
    Frame();
    // With both weapons above their threshold the desire is 0. The two outputs are still written,
    // as 0 and 1, so the values of the first call do not linger.
    EXPECT_EQ(bot.weapons->GetMostDesiredAmmo(weaponId, getAmmo), 0.f);
    EXPECT_EQ(weaponId, 0);
    EXPECT_EQ(getAmmo, 1);
}

TEST_F(WeaponSystemTest, FourBotsEachActWithTheirOwnWeapon)
{
    TestBot rifleman = ArmedBot(1, {Rifle}, Rifle);
    TestBot thrower = ArmedBot(2, {Knife}, Knife);
    TestBot idle = ArmedBot(3, {Rifle, Pistol}, Pistol);
    TestBot gunner = ArmedBot(4, {Rifle}, Rifle);
    ASSERT_TRUE(rifleman.client && thrower.client && idle.client && gunner.client);
    engine.world[Index(thrower)].ammo[Knife] = {3, 3, 1, 1};
    // The gunner sits at a mounted gun, which should change the weapon for this bot and not for
    // the rifleman, who carries the same rifle.
    engine.world[Index(gunner)].mounted = Pistol;
    Frame();
    Aim(rifleman, TargetAhead(300.f));
    Aim(thrower, TargetAhead(300.f, 51));
    engine.commands.clear();
    Frames(2);
    EXPECT_TRUE(Pressed(rifleman, BOT_BUTTON_ATTACK1));
    // The thrower has a target too, but the knife goes out as a command and not as a button.
    EXPECT_FALSE(Pressed(thrower, BOT_BUTTON_ATTACK1));
    EXPECT_FALSE(Pressed(idle, BOT_BUTTON_ATTACK1));
    EXPECT_EQ(LastInput(idle).m_CurrentWeapon, Rifle);
    EXPECT_EQ(LastInput(gunner).m_CurrentWeapon, Pistol);
    // An empty list would let the loop below pass without a check. The loop then makes sure that
    // no command came from a bot other than number 2.
    ASSERT_FALSE(engine.commands.empty());
    for (const auto& command : engine.commands)
        EXPECT_EQ(command, std::make_pair(2, std::string("throwknife")));
}

TEST_F(WeaponSystemTest, InventoryChangesKeepTheMaskInStep)
{
    TestBot bot = ArmedBot(1, {Rifle, Knife}, Rifle);
    ASSERT_TRUE(bot.client);
    Frame();
    AiState::WeaponSystem& weapons = *bot.weapons;
    EXPECT_TRUE(weapons.GetWeaponMask().CheckFlag(Knife));
    // the same id again, even as another object, changes nothing
    weapons.AddWeapon(
        std::make_shared<Weapon>(bot.client.get(), *g_WeaponDatabase.GetWeapon(Knife)));
    EXPECT_EQ(weapons.GetWeaponList().size(), 2u);
    Event_RemoveWeapon removed = {Rifle};
    // The event is handled during the call, so the checks need no frame.
    BotSendEvent(1, MessageHelper(MESSAGE_REMOVEWEAPON, &removed, sizeof(removed)));
    EXPECT_FALSE(weapons.HasWeapon(Rifle));
    EXPECT_FALSE(weapons.GetWeaponMask().CheckFlag(Rifle));
    // The removed rifle was the weapon in hand, and losing it leaves no current weapon.
    EXPECT_EQ(weapons.GetCurrentWeaponID(), 0);
    // refreshing a weapon not carried replaces its copy but does not add it
    const WeaponPtr oldGrenade = weapons.GetWeapon(Grenade, false);
    weapons.RefreshWeapon(Grenade);
    EXPECT_NE(weapons.GetWeapon(Grenade, false), oldGrenade);
    EXPECT_FALSE(weapons.HasWeapon(Grenade));
    // Refreshing keeps what is carried: the knife stays, and the grenade still does not join the
    // list.
    weapons.RefreshAllWeapons();
    EXPECT_TRUE(weapons.HasWeapon(Knife));
    EXPECT_EQ(weapons.GetWeaponList().size(), 1u);
    BotSendEvent(1, MessageHelper(MESSAGE_RESETWEAPONS));
    EXPECT_TRUE(weapons.GetWeaponList().empty());
    EXPECT_FALSE(weapons.GetWeaponMask().AnyFlagSet());
    // With an empty inventory the pick is 0 instead of an id.
    EXPECT_EQ(weapons.SelectRandomWeapon(), 0);
}

TEST_F(WeaponSystemTest, ARandomPickStaysAmongMoreThanSixtyFourCarriedWeapons)
{
    // Gives 228 - 100 = 128 weapons, well over 64. They are registered as prototypes first, before
    // the bot takes them up by id.
    for (int id = 100; id < 228; ++id)
    {
        WeaponPtr weapon = std::make_shared<Weapon>(nullptr);
        weapon->m_WeaponID = id;
        weapon->SetWeaponName(("GUN" + std::to_string(id)).c_str());
        g_WeaponDatabase.RegisterWeapon(id, weapon);
    }
    TestBot bot = AddBot(1);
    ASSERT_TRUE(bot.client);
    // Adds the weapons directly to the inventory, without the game reporting them.
    for (int id = 100; id < 228; ++id)
        bot.weapons->AddWeaponToInventory(id);
    ASSERT_EQ(bot.weapons->GetWeaponList().size(), 128u);
    // The pick is random, so it is repeated; 500 draws are about four for each of the 128 weapons.
    for (int draw = 0; draw < 500; ++draw)
    {
        const int picked = bot.weapons->SelectRandomWeapon();
        ASSERT_TRUE(bot.weapons->HasWeapon(picked)) << picked;
    }
}

TEST_F(WeaponSystemTest, TheHasAmmoCriterionCountsTheNamedWeaponNotTheOneInHand)
{
    TestBot bot = ArmedBot(1, {Rifle, Grenade}, Rifle);
    ASSERT_TRUE(bot.client);
    struct Case
    {
        // An amount of 0 asks for any ammunition at all, so 0 rounds fail it, while a larger
        // amount is met from equality on: 2 of 2 holds, 2 of 3 does not. A weapon not carried
        // fails even with 5 rounds noted for it.
        const char* name;
        int weapon;
        int ammo;
        int amount;
        bool negated;
        bool holds;
    } cases[] = {
        {"no grenade left, a loaded rifle in hand", Grenade, 0, 0, false, false},
        {"no grenade left, negated", Grenade, 0, 0, true, true},
        {"two grenades, any asked", Grenade, 2, 0, false, true},
        {"two grenades, three asked", Grenade, 2, 3, false, false},
        {"two grenades, two asked", Grenade, 2, 2, false, true},
        {"a weapon not carried", Knife, 5, 0, false, false},
        {"a weapon not carried, negated", Knife, 5, 0, true, true},
    };
    for (const Case& c : cases)
    {
        // The clip is 0, so the rounds alone decide. In the grenade rows the rifle in hand keeps
        // its 60 rounds, and the first row would come out true if that weapon were counted.
        engine.world[Index(bot)].ammo[c.weapon] = {c.ammo, 3, 0, 0};
        Frame();
        // Built anew for each row, so nothing carries over from the row before.
        CheckCriteria crit;
        crit.m_Criteria = CheckCriteria::ON_ENTITY_WEAPONHASAMMO;
        // The type has to be set along with the number, since the operand can hold other kinds of
        // data.
        crit.m_Operand[0].m_DataType = obUserData::dtInt;
        crit.m_Operand[0].udata.m_Int = c.weapon;
        crit.m_Operand[1].m_DataType = obUserData::dtInt;
        crit.m_Operand[1].udata.m_Int = c.amount;
        crit.m_Negated = c.negated;
        EXPECT_EQ(crit.Check(bot.client.get()), c.holds) << c.name;
    }
}

TEST_F(WeaponSystemTest, AGoalLimitedToAWeaponTakesOnlyBotsThatCanFireIt)
{
    TestBot bot = ArmedBot(1, {Rifle, Grenade}, Rifle);
    ASSERT_TRUE(bot.client);
    Client* client = bot.client.get();
    MapGoalPtr goal = std::make_shared<MapGoal>("defend");
    // Starts from an empty mask each time, so the limits of successive calls do not add up.
    auto limitTo = [&goal](std::initializer_list<int> ids)
    {
        goal->m_LimitWeapon.mFlags = BitFlag128();
        for (int id : ids)
            goal->m_LimitWeapon.mFlags.SetFlag(id);
    };
    // The goal must be open to the bot's team and have a priority for its class, so that the
    // weapon limit is the one thing left to decide the match.
    goal->SetAvailable(client->GetTeam(), true);
    goal->SetPriorityForClass(client->GetTeam(), client->GetClass(), 1.f);
    GoalManager::Query query(0, client);
    query.NoFilters();
    // Checks the starting point: without a limit the goal matches, so a refusal below is due to
    // the mask.
    ASSERT_TRUE(query.CheckForMatch(goal)) << "no limit";
    limitTo({Grenade});
    engine.world[Index(bot)].ammo[Grenade] = {0, 3, 0, 0};
    // Changed rounds are seen after a frame. A changed mask works at once, which is why the last
    // two limits need none.
    Frame();
    EXPECT_FALSE(query.CheckForMatch(goal)) << "carried but empty";
    engine.world[Index(bot)].ammo[Grenade] = {1, 3, 0, 0};
    Frame();
    EXPECT_TRUE(query.CheckForMatch(goal)) << "one grenade left";
    limitTo({Knife, Pistol});
    EXPECT_FALSE(query.CheckForMatch(goal)) << "none of them carried";
    // One usable weapon out of the mask is enough; the missing knife does no harm.
    limitTo({Knife, Rifle});
    EXPECT_TRUE(query.CheckForMatch(goal)) << "one of them carried and loaded";
}

// a state of the bot's own whose limits are asked directly
class LimitedState : public StateChild
{
  public:
    LimitedState() : StateChild("limited") {}
};

TEST_F(WeaponSystemTest, AStateLimitedToWeaponsOrTargetsNamesItsReason)
{
    TestBot bot = ArmedBot(1, {Rifle, Grenade}, Rifle);
    ASSERT_TRUE(bot.client);
    engine.world[Index(bot)].ammo[Grenade] = {0, 3, 0, 0};
    Frame();
    // Stands outside the bot's state tree and gets the client by hand, which is all that the
    // limits need.
    LimitedState state;
    state.SetClient(bot.client.get());
    struct Case
    {
        const char* name;
        // The reason tells a carried weapon without rounds from one that is not carried. A loaded
        // weapon later in the list outweighs an empty one, and id 100 lies in the upper half of
        // the mask, at bit 100 - 64 = 36.
        std::initializer_list<int> weapons;
        State::noSelectReason_t reason;
    };
    const Case cases[] = {
        {"loaded rifle", {Rifle}, State::NoSelectReasonNone},
        {"empty grenade", {Grenade}, State::NoSelectReason_OnlyWeaponNoAmmo},
        {"empty grenade, then the loaded rifle", {Grenade, Rifle}, State::NoSelectReasonNone},
        {"knife not carried", {Knife}, State::NoSelectReason_OnlyWeapon},
        {"id 100 not carried", {100}, State::NoSelectReason_OnlyWeapon},
    };
    for (const Case& c : cases)
    {
        BitFlag128 mask;
        for (int id : c.weapons)
            mask.SetFlag(id);
        // Replaces the mask of the row before. Otherwise the loaded rifle of the third row would
        // still let the knife row pass.
        state.LimitToWeapon(mask);
        EXPECT_EQ(state.CanBeSelected(), c.reason) << c.name;
    }
    // Lifts the weapon limit, so the reasons below can come from the target limits alone.
    state.LimitToWeapon(BitFlag128());
    // the bot sees nobody: a target limit wants a target, bit 0 wants none
    ASSERT_FALSE(AiState::TargetingSystem::Of(bot.client.get())->HasTarget());
    BitFlag32 targetClass;
    targetClass.SetFlag(1);
    state.LimitToTargetClass(targetClass);
    EXPECT_EQ(state.CanBeSelected(), State::NoSelectReason_OnlyTarget);
    // The class limit is lifted before the team limit is set, as both give the same reason and
    // could not be told apart.
    state.LimitToTargetClass(BitFlag32());
    BitFlag32 targetTeam;
    targetTeam.SetFlag(2);
    state.LimitToTargetTeam(targetTeam);
    EXPECT_EQ(state.CanBeSelected(), State::NoSelectReason_OnlyTarget);
    BitFlag32 noTarget;
    noTarget.SetFlag(0);
    state.LimitToTargetClass(noTarget);
    EXPECT_EQ(state.CanBeSelected(), State::NoSelectReasonNone);
}

TEST_F(WeaponSystemTest, TheDesirabilityCallbackGetsTheTargetsInfoObject)
{
    TestBot bot = ArmedBot(1, {Rifle}, Rifle);
    ASSERT_TRUE(bot.client);
    gmMachine* machine = ScriptManager::GetInstance()->GetMachine();
    // The bot's own copy and not the prototype, since this is the one asked when the bot considers
    // shooting.
    WeaponPtr rifle = bot.weapons->GetWeapon(Rifle);
    ASSERT_TRUE(rifle);
    machine->GetGlobals()->Set(machine, "w", gmVariable(rifle->GetScriptObject(machine)));
    // The callback keeps its second argument in a global, where the test can fetch it. The
    // declaration is repeated inside the function because a plain assignment there would make a
    // local.
    ASSERT_EQ(machine->ExecuteString("global seen = null;"
                                     "w.PrimaryFire.CalculateDesirability = function(bot, t) {"
                                     " global seen = t; return 0.5; };"),
              0);
    MemoryRecord record;
    record.Reset(GameEntity(50, 1));
    record.m_TargetInfo.m_EntityClass = 1;
    // The 0.5 returned by the callback counts as being able to shoot.
    EXPECT_TRUE(WeaponSystemCanShoot(bot.client.get(), record));
    gmVariable seen = machine->GetGlobals()->Get(machine, "seen");
    // Comes before the comparison, so that two null pointers cannot pass as equal.
    ASSERT_NE(seen.GetUserObjectSafe(), nullptr);
    // The same object and not one with equal contents: the script sees the record's own target
    // information.
    EXPECT_EQ(seen.GetUserObjectSafe(), record.m_TargetInfo.GetScriptObject(machine));
}

TEST_F(WeaponSystemTest, ASpectatedBotWithTheDebugViewShowsGoalTargetAndWeapon)
{
    TestBot bot = ArmedBot(1, {Pistol, Rifle}, Pistol);
    ASSERT_TRUE(bot.client);
    Frames(2);
    Event_Spectated spectated = {3};
    auto spectate = [&]
    {
        // Empties the list first, so the drawings counted belong to this one event.
        engine.drawings.clear();
        BotSendEvent(bot.id, MessageHelper(MESSAGE_SPECTATED, &spectated, sizeof(spectated)));
    };
    spectate();
    EXPECT_TRUE(engine.drawings.empty()) << "only with the debug flag";
    bot.client->m_DebugFlags.SetFlag(Client::BOT_DEBUG_FPINFO);
    spectate();
    ASSERT_EQ(engine.drawings.size(), 1u);
    const DebugDrawing& shown = engine.drawings[0];
    EXPECT_EQ(shown.kind, DebugDrawing::Text);
    // no goal runs under the disabled high level, nobody is seen
    EXPECT_EQ(shown.text, "No Goal\nNo Target\nWeapon: PISTOL  Desired: RIFLE");
    // Two frame lengths, 2 * 0.05 = 0.1 s.
    EXPECT_FLOAT_EQ(shown.duration, 2.f * IGame::GetDeltaTimeSecs());
    EXPECT_EQ(shown.start[0], 0.f);
}
} // namespace
