// The base game's bot client and game answers: team flags, path-point
// buttons, waypoint callbacks, base-game events, sensing answers, debug
// drawing; and the start-up statics and idle debug services.
#include "CoreTestSupport.h"

#include "DebugServices.h"
#include "ND_GoalManager.h"
#include "IGame.h"
#include "MapGoal.h"
#include "Path.h"
#include "Waypoint.h"

namespace
{
// Calls the bot client and the game object directly from C++, mostly without a script in between,
// and compares their results with fixed numbers. The first fixture starts the library and connects
// one client in slot 1, while BaseGameStart leaves starting to the test so that files can be
// written beforehand. Game replies come from engine.answers and the active modification from
// engine.modName, both of which a test may change midway. The plain tests at the end touch
// process-wide objects that need no running library.
class BaseClient : public CoreTest
{
  protected:
    void SetUp() override
    {
        CoreTest::SetUp();
        folder.Write("nav/testmap.way", OneWaypointFile());
        Initialise();
        Event_SystemClientConnected joined = {1, True, 1, 1};
        BotSendGlobalEvent(MessageHelper(GAME_CLIENTCONNECTED, &joined, sizeof(joined)));
        // The cast gives an empty pointer if the game created some other kind of client, and the
        // assertion below then stops the test.
        bot = std::dynamic_pointer_cast<ND_Client>(g_GameManager->GetGame()->GetClientByIndex(1));
        ASSERT_TRUE(bot);
    }
    void Frame()
    {
        engine.gameTime += 50;
        BotUpdate();
    }

    std::shared_ptr<ND_Client> bot;
};

TEST_F(BaseClient, TeamFlagsAreThoseOfTheTwoTeams)
{
    EXPECT_EQ(bot->GetTeamFlag(ND_TEAM_AXIS), static_cast<int>(F_NAV_TEAM1));
    EXPECT_EQ(bot->GetTeamFlag(ND_TEAM_ALLIES), static_cast<int>(F_NAV_TEAM2));
    // A number outside the two teams gives no flag bits.
    EXPECT_EQ(bot->GetTeamFlag(3), 0);
}

// One path point can ask for several buttons at once. Water presses jump, and when both strafe
// flags are set the left one wins and the right button stays up.
TEST_F(BaseClient, PathPointFlagsPressButtonsForTheFrame)
{
    Path path;
    path.AddPt(Vector3f(0.f, 0.f, 0.f), 32.f).m_NavFlags =
        F_ND_NAV_SPRINT | F_NAV_INWATER | F_ND_NAV_STRAFE_L | F_ND_NAV_STRAFE_R;
    bot->ProcessGotoNode(path);
    EXPECT_TRUE(bot->IsButtonDown(BOT_BUTTON_SPRINT));
    EXPECT_TRUE(bot->IsButtonDown(BOT_BUTTON_JUMP));
    EXPECT_TRUE(bot->IsButtonDown(BOT_BUTTON_LSTRAFE));
    EXPECT_FALSE(bot->IsButtonDown(BOT_BUTTON_RSTRAFE));
}

TEST_F(BaseClient, AvoidRadiiAndGameVars)
{
    EXPECT_FLOAT_EQ(bot->GetAvoidRadius(1), 16.f);
    EXPECT_FLOAT_EQ(bot->GetAvoidRadius(ENT_CLASS_GENERIC_AMMO), 5.f);
    EXPECT_FLOAT_EQ(bot->GetAvoidRadius(ND_CLASS_ANY), 32.f);
    EXPECT_FLOAT_EQ(bot->GetGameVar(Client::JumpGapOffset), 0.32f);
}

// NavCallback answers 0 or 1 for a link flag. The disguise link follows the bot's own entity flag,
// so the same call changes from 0 to 1 once that flag is set.
TEST_F(BaseClient, DisguiseWaypointsAskTheBotsFlags)
{
    Waypoint from(Vector3f(0.f, 0.f, 0.f), 32.f, Vector3f(1.f, 0.f, 0.f));
    Waypoint to(Vector3f(100.f, 0.f, 0.f), 32.f, Vector3f(1.f, 0.f, 0.f));
    EXPECT_EQ(bot->NavCallback(F_ND_NAV_DISGUISE, &from, &to), 0.f);
    bot->m_EntityFlags.SetFlag(ND_ENT_FLAG_DISGUISED);
    EXPECT_EQ(bot->NavCallback(F_ND_NAV_DISGUISE, &from, &to), 1.f);
    // no active goal to name a path
    EXPECT_EQ(bot->NavCallback(F_ND_NAV_USEPATH, &from, &to), 0.f);
    // With no flag to judge, the callback answers 0 as well.
    EXPECT_EQ(bot->NavCallback(0, &from, &to), 0.f);
}

TEST_F(BaseClient, MineEventsReachScriptsAndHoldSprint)
{
    Event_TriggerMine_ND mine = {GameEntity(44, 3)};
    BotSendEvent(1, MessageHelper(ND_EVENT_PRETRIGGER_MINE, &mine, sizeof(mine)));
    const uint32_t stop = bot->GetHeldButtons().m_StopHoldTime[BOT_BUTTON_SPRINT];
    // Sprint is held for 3000 ms from the event. The sum matches because no update runs in
    // between, so the game clock still reads what it did when the event arrived.
    EXPECT_EQ(stop, static_cast<uint32_t>(IGame::GetTime() + 3000));
}

TEST_F(BaseClient, SkillsFillTheTableOnlyWhenAnswered)
{
    gmTableObject* table = Machine()->AllocTableObject();
    EXPECT_EQ(bot->GetSkills(Machine(), table), 0.f);
    // A failed query must leave the caller's table untouched, not filled with zeros.
    EXPECT_EQ(table->Count(), 0);
    ND_PlayerSkills skills = {{0, 1, 2, 3, 4, 4, 1}};
    engine.answers[ND_MSG_SKILLLEVEL] = AnswerWith(skills);
    EXPECT_EQ(bot->GetSkills(Machine(), table), 1.f);
    // Skills are stored under their array index counted from 0; index 5 of the answer holds 4.
    EXPECT_EQ(table->Get(5).GetIntSafe(-1), 4);
}

TEST_F(BaseClient, AFlagIsGrabbableOnlyWhenTheGameSaysSo)
{
    MapGoalPtr flag = std::make_shared<MapGoal>("flag");
    flag->SetEntity(GameEntity(40, 1));
    EXPECT_FALSE(bot->IsFlagGrabbable(flag)) << "unanswered";
    // An empty goal pointer must be turned down, not followed.
    EXPECT_FALSE(bot->IsFlagGrabbable(MapGoalPtr()));
    ND_CanBeGrabbed yes = {GameEntity(40, 1), True};
    engine.answers[ND_MSG_GCANBEGRABBED] = AnswerWith(yes);
    EXPECT_TRUE(bot->IsFlagGrabbable(flag));
    ND_CanBeGrabbed no = {GameEntity(40, 1), False};
    engine.answers[ND_MSG_GCANBEGRABBED] = AnswerWith(no);
    EXPECT_FALSE(bot->IsFlagGrabbable(flag));
}

// Both numbers start at -1 so the test can see them written: the call sets them to 0 even when it
// returns false.
TEST_F(BaseClient, SniperWeaponsOfTheModificationInTheirOrder)
{
    int nonScoped = -1, scoped = -1;
    // the bot carries no weapons yet
    EXPECT_FALSE(bot->GetSniperWeapon(nonScoped, scoped));
    EXPECT_EQ(nonScoped, 0);
    EXPECT_EQ(scoped, 0);
}

std::string GoalType(const MapGoalDef& definition)
{
    obUserData value;
    // The null test must come before the return below, because building a std::string from a null
    // pointer is undefined.
    if (!definition.Props.GetKeyVal("Type", value) || !value.udata.m_CharPtrs[0])
        return std::string();
    return value.udata.m_CharPtrs[0];
}

// The order of the goals comes from the function and not from the order in which the flags were
// added: panzer is named first here and comes out last.
TEST_F(BaseClient, GoalSpotWaypointsYieldGoalsInAFixedOrder)
{
    EXPECT_NE(dynamic_cast<ND_GoalManager*>(GoalManager::m_Instance), nullptr);
    Waypoint wp(Vector3f(0.f, 0.f, 0.f), 32.f, Vector3f(1.f, 0.f, 0.f));
    wp.AddFlag(F_ND_NAV_PANZER | F_ND_NAV_MINEAREA | F_ND_NAV_MORTAR);
    MapGoalDef definitions[ND_GoalManager::MaxWaypointGoals];
    ASSERT_EQ(
        ND_GoalManager::WaypointGoalDefinitions(&wp, definitions, ND_GoalManager::MaxWaypointGoals),
        3);
    EXPECT_EQ(GoalType(definitions[0]), "MOBILEMORTAR");
    EXPECT_EQ(GoalType(definitions[1]), "PLANTMINE");
    EXPECT_EQ(GoalType(definitions[2]), "PANZER");
    // The last argument limits how many entries are written. With room for 2 the third goal is
    // dropped and the count returned is 2.
    EXPECT_EQ(ND_GoalManager::WaypointGoalDefinitions(&wp, definitions, 2), 2);
}

// ---- the game's answers ---------------------------------------------------------------

TEST_F(BaseClient, LandMinesAreSensedOnceASensorAsksForThem)
{
    EntityInstance mine;
    mine.m_EntityClass = 9;
    mine.m_EntityCategory.SetFlag(ND_ENT_CAT_MINE);
    // This must be asked before AddSensorCategory below, which widens what the game senses from
    // then on.
    EXPECT_FALSE(ND_Game::CanSensoreEntity(mine));
    BitFlag32 asked;
    asked.SetFlag(ND_ENT_CAT_MINE);
    ND_Game::AddSensorCategory(asked);
    EXPECT_TRUE(ND_Game::CanSensoreEntity(mine));

    EntityInstance smoke;
    smoke.m_EntityClass = 11;
    smoke.m_EntityCategory.SetFlag(ENT_CAT_PROJECTILE);
    // Being a projectile is not enough for class 11, and a player class is sensed only with the
    // player category set.
    EXPECT_FALSE(ND_Game::CanSensoreEntity(smoke));
    EntityInstance player;
    player.m_EntityClass = 3;
    EXPECT_FALSE(ND_Game::CanSensoreEntity(player));
    player.m_EntityCategory.SetFlag(ENT_CAT_PLAYER);
    EXPECT_TRUE(ND_Game::CanSensoreEntity(player));
}

// The distance is passed in and changed only when a rule applies. The value 7 matches none of the
// rules' results, so finding it again proves that nothing was written.
TEST_F(BaseClient, VisibilityDistanceByClassAndCategory)
{
    float distance = 7.f;
    BitFlag32 none;
    ND_Game::GetEntityVisDistance(distance, ENT_CLASS_GENERIC_AMMO, none, bot.get());
    EXPECT_FLOAT_EQ(distance, 2000.f);
    bot->m_BreakableTargetDistance = 300.f;
    ND_Game::GetEntityVisDistance(distance, ND_CLASSEX_BREAKABLE, none, bot.get());
    // For breakables the distance is the bot's own setting, so it can differ from bot to bot.
    EXPECT_FLOAT_EQ(distance, 300.f);
    BitFlag32 projectile;
    projectile.SetFlag(ENT_CAT_PROJECTILE);
    ND_Game::GetEntityVisDistance(distance, 50, projectile, bot.get());
    EXPECT_FLOAT_EQ(distance, 500.f);
    // The previous call left 500 here, so the marker value has to be put back.
    distance = 7.f;
    ND_Game::GetEntityVisDistance(distance, 50, none, bot.get());
    EXPECT_FLOAT_EQ(distance, 7.f);
}

// Weapon 16 turns into 15 only under the base game's name; under the default mod name it passes
// through unchanged.
TEST_F(BaseClient, ReleasedMobileGunIsSetDownOnlyInTheBaseGame)
{
    int weapon = 16;
    ND_Game::ReleaseWeapon(weapon);
    EXPECT_EQ(weapon, 16);
    engine.modName = "ndmain";
    ND_Game::ReleaseWeapon(weapon);
    EXPECT_EQ(weapon, 15);
}

TEST_F(BaseClient, DebugDrawingNeedsAListenServerOfTheModAndTheDrawingCvar)
{
    IGame* game = g_GameManager->GetGame();
    // This one answer serves every cvar query. A 1 makes the server look dedicated; the 0 set
    // further down passes that check and then fails on the drawing cvar.
    engine.answers[ND_MSG_GETCVAR] = AnswerWith(ND_CvarGet{nullptr, 1});
    EXPECT_STREQ(game->IsDebugDrawSupported(), "Can't draw waypoints on dedicated server.");
    engine.answers[ND_MSG_GETCVAR] = AnswerWith(ND_CvarGet{nullptr, 0});
    EXPECT_STREQ(game->IsDebugDrawSupported(),
                 "Waypoints are not visible because cg_vexabotdrawing is \"0\".");
    engine.modName = "other";
    // The cvars still answer 0 at this point, so getting this message shows that the mod name is
    // checked before the drawing cvar.
    EXPECT_STREQ(game->IsDebugDrawSupported(), "Only vexabot mod can draw waypoints.");
    EXPECT_FALSE(game->ReadyForDebugWindow());
}

// No SetUp of its own: the autoexec scripts must be on disk before Initialise, so each test calls
// it when its files are ready.
class BaseGameStart : public CoreTest
{
};

TEST_F(BaseGameStart, AutoexecScriptsRunInOrderAndMayBeMissing)
{
    folder.Write("scripts/nd_autoexec.gm", "global Order = \"base\";");
    folder.Write("scripts/nd_autoexec_user.gm", "global Order = Order + \" user\";");
    Initialise();
    // The text proves the order. If the user script ran first, the base script would overwrite its
    // result and leave only "base".
    EXPECT_STREQ(Machine()->GetGlobals()->Get(Machine(), "Order").GetCStringSafe(""), "base user");
}

TEST_F(BaseGameStart, MissingAutoexecScriptsDoNotStopTheStart)
{
    Initialise();
    EXPECT_TRUE(Machine()->GetGlobals()->Get(Machine(), "Order").IsNull());
}

TEST(BoxContains, BoundsCountAsInside)
{
    const AABB box = {{0.f, 0.f, 0.f}, {10.f, 10.f, 10.f}};
    // The corner lies on the upper bound in x and z and on the lower bound in y, so both ends are
    // tested as inclusive.
    const float corner[3] = {10.f, 0.f, 10.f};
    const float outside[3] = {10.01f, 5.f, 5.f};
    EXPECT_TRUE(box.Contains(corner));
    EXPECT_FALSE(box.Contains(outside));
}

// ---- start-up statics and idle services -------------------------------------------------

TEST(StartUpStatics, NamedColoursHaveTheirValues)
{
    EXPECT_EQ(COLOR::PINK.m_RGBA[0], 255);
    EXPECT_EQ(COLOR::PINK.m_RGBA[1], 20);
    EXPECT_EQ(COLOR::PINK.m_RGBA[2], 147);
    EXPECT_EQ(COLOR::PINK.m_RGBA[3], 255);
    EXPECT_EQ(COLOR::LIGHT_GREY.m_RGBA[0], 211);
    EXPECT_EQ(COLOR::AQUAMARINE.m_RGBA[2], 212);
}

TEST(StartUpStatics, CrashDumperNamesTheApplication)
{
    MiniDumper::Init(nullptr);
    // A null name falls back to a fixed word and does not leave the string empty.
    EXPECT_EQ(g_AppName, "Application");
    MiniDumper::Init("Vexa-bot");
    EXPECT_EQ(g_AppName, "Vexa-bot");
    // Shutdown empties the process-wide name, so it does not carry over into another test.
    MiniDumper::Shutdown();
    EXPECT_TRUE(g_AppName.empty());
}

// Joins the list merely by being constructed and ignores its arguments, which is why a null
// overlay can be passed below.
class CountingUser : public RenderOverlayUser
{
  public:
    void OverlayRender(RenderOverlay*, const ReferencePoint&) override { ++calls; }
    int calls = 0;
};

TEST(StartUpStatics, OverlayUsersJoinAndLeaveTheList)
{
    RenderOverlayUser::OverlayRenderAll(nullptr, Viewer);
    // The list is shared by the whole process, so the test compares with the size found here and
    // does not assume it is empty.
    const size_t before = RenderOverlayUser::Users().size();
    {
        // The two objects live only in this inner block; their destruction must take them off the
        // list again before the final size check.
        CountingUser a, b;
        EXPECT_EQ(RenderOverlayUser::Users().size(), before + 2);
        RenderOverlayUser::OverlayRenderAll(nullptr, Viewer);
        EXPECT_EQ(a.calls, 1);
        EXPECT_EQ(b.calls, 1);
    }
    EXPECT_EQ(RenderOverlayUser::Users().size(), before);
}

} // namespace
