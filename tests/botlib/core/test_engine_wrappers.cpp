// The engine query wrappers: the value each returns when the server does not
// know the message and when it answers, the requests they send, and the
// engine-operation wrappers.
#include "CoreTestSupport.h"
#include "Criteria.h"

#include "EngineFuncs.h"

#include <functional>
#include <sstream>

namespace
{
// a bot whose weapon numbers differ from the server's by 100
class ConvertingBot : public ND_Client
{
  public:
    // The entity is set by hand, as no server connects this bot; requests made for the bot are
    // expected to carry it as their target.
    ConvertingBot() { m_GameEntity = GameEntity(3, 7); }
    int ConvertWeaponIdToMod(int weaponId) override { return weaponId + 100; }
};

// a game whose weapon numbers differ from the server's by 1000
class ConvertingGame : public ND_Game
{
  public:
    // The offset differs from the bot's 100, so a result tells which conversion was used, and
    // whether it was used twice.
    int ConvertWeaponId(int weaponId) override { return weaponId + 1000; }
};

// The three entities differ in both numbers, so a wrapper that mixes up target and argument cannot
// pass.
const GameEntity kTarget(12, 3);
const GameEntity kOther(13, 4);
const GameEntity kGun(20, 1);

// Default stream formatting drops trailing zeros, so 320.f becomes "320" and 12.5f stays "12.5",
// the way the tables below spell them.
std::string Text(float value)
{
    std::ostringstream out;
    out << value;
    return out.str();
}

// Several outputs are folded into one string so that a case can compare a return value and its out
// parameters together. The values become a braced list of strings, so at least one is needed: an
// empty list has no type to loop over.
template <typename... Values> std::string Join(Values... values)
{
    std::ostringstream out;
    bool first = true;
    for (const std::string& value : {std::string(values)...})
    {
        out << (first ? "" : " ") << value;
        first = false;
    }
    return out.str();
}

// Booleans are written as digits to match the expected strings in the tables.
std::string B(bool value)
{
    return value ? "1" : "0";
}

std::string I(int value)
{
    return std::to_string(value);
}

// One wrapper call and its two outcomes. The id serves both to place the answer in the engine and
// to check which message was sent. The answer is a function, so its record is built when the test
// runs and not with the table. The call gets a client even where the wrapper needs none, which
// gives all cases one signature.
struct WrapperCase
{
    const char* name;
    int id;
    std::function<MessageAnswer()> answer;
    std::function<std::string(Client*)> call;
    std::string whenUnknown;
    std::string whenAnswered;
};

// GoogleTest prints a parameter through this operator when a case fails; without it the output
// would be the bytes of the struct instead of the wrapper's name.
std::ostream& operator<<(std::ostream& out, const WrapperCase& c)
{
    return out << c.name;
}

class WrapperTest : public CoreTest
{
  protected:
    void SetUp() override
    {
        // The converting game is put in place before the base SetUp runs. Wrappers that convert
        // weapon numbers through the game then get the offset of 1000.
        IGameManager::GetInstance()->m_Game = std::make_shared<ConvertingGame>();
        CoreTest::SetUp(); // a new manager starts without an engine
    }
    void TearDown() override
    {
        // The manager is a singleton, so it is deleted here to keep the converting game from
        // reaching tests that expect an ordinary one.
        IGameManager::DeleteInstance();
        CoreTest::TearDown();
    }
    ConvertingBot bot;
};

class WrapperValues : public WrapperTest, public ::testing::WithParamInterface<WrapperCase>
{
};

// No answer is stored for the message, so the result shows what the wrapper put in before it
// asked. The id check makes sure that the default did not come from skipping the request.
TEST_P(WrapperValues, PresetStandsWhenTheServerDoesNotKnowTheMessage)
{
    EXPECT_EQ(GetParam().call(&bot), GetParam().whenUnknown);
    ASSERT_FALSE(engine.sent.empty());
    EXPECT_EQ(engine.sent.back().id, GetParam().id);
}

TEST_P(WrapperValues, AnswerOfTheServerIsReturned)
{
    // The answer is stored before the call, because the wrapper asks and reads the record within
    // that one call.
    engine.answers[GetParam().id] = GetParam().answer();
    EXPECT_EQ(GetParam().call(&bot), GetParam().whenAnswered);
}

// The unknown and answered results differ in nearly every row, so a wrapper that ignores the
// server fails. GetEquippedWeapon converts through the game even without an answer: 0 becomes 1000
// and 5 becomes 1005. GetMountedWeapon returns 127 as sent. The refused GetControllingTeam row has
// a 2 in its answer but an error as its result, and the wrapper must return 0.
std::vector<WrapperCase> GenericCases()
{
    using namespace InterfaceFuncs;
    return {
        {"IsAlive", GEN_MSG_ISALIVE, [] { return AnswerWith(Msg_IsAlive{True}); },
         [](Client*) { return B(IsAlive(kTarget)); }, "0", "1"},
        {"IsReloading", GEN_MSG_ISRELOADING, [] { return AnswerWith(Msg_Reloading{True}); },
         [](Client*) { return B(IsReloading(kTarget)); }, "0", "1"},
        {"IsReadyToFire", GEN_MSG_ISREADYTOFIRE, [] { return AnswerWith(Msg_ReadyToFire{True}); },
         [](Client*) { return B(IsReadyToFire(kTarget)); }, "0", "1"},
        {"IsAllied", GEN_MSG_ISALLIED,
         [] {
             // Two entities count as allied until the server denies it, so this answer has to be
             // False to be told apart from the preset.
             return AnswerWith(Msg_IsAllied{kOther, False});
         },
         [](Client*) { return B(IsAllied(kTarget, kOther)); }, "1", "0"},
        {"IsOutSide", GEN_MSG_ISOUTSIDE,
         [] {
             return AnswerWith(Msg_IsOutside{{0.f, 0.f, 0.f}, True});
         },
         [](Client*) { return B(IsOutSide(Vector3f(1.f, 2.f, 3.f))); }, "0", "1"},
        {"GetEquippedWeapon", GEN_MSG_GETEQUIPPEDWEAPON, [] { return AnswerWith(WeaponStatus{5}); },
         [](Client*) { return I(GetEquippedWeapon(kTarget).m_WeaponId); }, "1000", "1005"},
        {"GetMountedWeapon", GEN_MSG_GETMOUNTEDWEAPON, [] { return AnswerWith(WeaponStatus{127}); },
         [](Client* b) { return I(GetMountedWeapon(b).m_WeaponId); }, "0", "127"},
        {"GetWeaponLimits", GEN_MSG_GETWEAPONLIMITS,
         []
         {
             // The yaw range is -45 to 45 and the last value marks the weapon as limited, which
             // gives "1 1 45": success, limited, largest yaw.
             WeaponLimits limits = {{1.f, 0.f, 0.f}, -45.f, 45.f, -10.f, 20.f, 127, True};
             return AnswerWith(limits);
         },
         [](Client* b)
         {
             // The record starts zeroed, so the zeros of the unknown case mean that nothing was
             // filled in.
             WeaponLimits limits = WeaponLimits();
             const bool ok = GetWeaponLimits(b, 127, limits);
             return Join(B(ok), I(limits.m_Limited), Text(limits.m_MaxYaw));
         },
         "1 0 0", "1 1 45"},
        {"GetHealthAndArmor", GEN_MSG_GETHEALTHARMOR,
         [] {
             // The four numbers differ, so reading the wrong field shows: health 80 is the first
             // and maximum armour 50 the last.
             return AnswerWith(Msg_HealthArmor{80, 100, 5, 50});
         },
         [](Client*)
         {
             // The -1 values survive when the server does not know the message, so the caller's
             // record is left alone on failure and the return value has to be checked.
             Msg_HealthArmor out = {-1, -1, -1, -1};
             const bool ok = GetHealthAndArmor(kTarget, out);
             return Join(B(ok), I(out.m_CurrentHealth), I(out.m_MaxArmor));
         },
         "0 -1 -1", "1 80 50"},
        {"GetMaxSpeed", GEN_MSG_GETMAXSPEED, [] { return AnswerWith(Msg_PlayerMaxSpeed{320.f}); },
         [](Client*)
         {
             // As with health, a failed call leaves the caller's -1 in place.
             Msg_PlayerMaxSpeed out = {-1.f};
             const bool ok = GetMaxSpeed(kTarget, out);
             return Join(B(ok), Text(out.m_MaxSpeed));
         },
         "0 -1", "1 320"},
        {"GetFlagState", GEN_MSG_GETFLAGSTATE,
         [] {
             return AnswerWith(Msg_FlagState{S_FLAG_CARRIED, GameEntity(4, 0)});
         },
         [](Client*)
         {
             // Both outputs start with values the answer does not contain. On failure they are
             // unchanged, state 5 and owner index 1; on success they become 3 and 4.
             FlagState state = S_FLAG_UNKNOWN;
             GameEntity owner(1, 1);
             const bool ok = GetFlagState(kTarget, state, owner);
             return Join(B(ok), I(state), I(owner.GetIndex()));
         },
         "0 5 1", "1 3 4"},
        {"GetControllingTeam", GEN_MSG_GETCONTROLLINGTEAM,
         [] { return AnswerWith(ControllingTeam{2}); },
         [](Client*) { return I(GetControllingTeam(kTarget)); }, "0", "2"},
        {"GetControllingTeam refused", GEN_MSG_GETCONTROLLINGTEAM,
         [] { return AnswerWith(ControllingTeam{2}, InvalidEntity); },
         [](Client*) { return I(GetControllingTeam(kTarget)); }, "0", "0"},
        {"GetGameState", GEN_MSG_GAMESTATE,
         [] {
             // The state and the time left come from one message: this row reads the state,
             // printed as 5, and the next row reads 12.5 from the same record.
             return AnswerWith(Msg_GameState{GAME_STATE_PLAYING, 12.5f});
         },
         [](Client*) { return I(GetGameState()); }, "0", "5"},
        {"GetGameTimeLeft", GEN_MSG_GAMESTATE,
         [] {
             return AnswerWith(Msg_GameState{GAME_STATE_PLAYING, 12.5f});
         },
         [](Client*) { return Text(GetGameTimeLeft()); }, "0", "12.5"},
        {"GetEntityStat", GEN_MSG_ENTITYSTAT,
         []
         {
             // The result is a tagged value, so type and content are set together; the type is
             // printed as 3 in front of the 42.
             Msg_EntityStat stat;
             stat.m_Result.m_DataType = obUserData::dtInt;
             stat.m_Result.udata.m_Int = 42;
             return AnswerWith(stat);
         },
         [](Client*)
         {
             const obUserData result = GetEntityStat(kTarget, "kills");
             // The union member is read only when the type says it is an int. An unknown message
             // leaves type 0, shown as "0 -".
             return Join(I(result.m_DataType),
                         result.m_DataType == obUserData::dtInt ? I(result.udata.m_Int) : "-");
         },
         "0 -", "3 42"},
        {"GetTeamStat", GEN_MSG_TEAMSTAT,
         []
         {
             Msg_TeamStat stat;
             stat.m_Result.m_DataType = obUserData::dtFloat;
             stat.m_Result.udata.m_Float = 1.5f;
             return AnswerWith(stat);
         },
         [](Client*)
         {
             // A null statistic name is accepted: the request is still sent and the answer still
             // read.
             const obUserData result = GetTeamStat(1, nullptr);
             return Join(I(result.m_DataType), result.m_DataType == obUserData::dtFloat
                                                   ? Text(result.udata.m_Float)
                                                   : "-");
         },
         "0 -", "4 1.5"},
        {"IsWeaponCharged", GEN_MSG_WPCHARGED,
         [] {
             // The record carries two flags at its end. The first is True and the second False,
             // and the result is 1, so the first is enough for the weapon to count as charged.
             return AnswerWith(WeaponCharged{8, Secondary, True, False});
         },
         [](Client* b) { return B(IsWeaponCharged(b, 8, Secondary)); }, "0", "1"},
        {"IsEntWeaponCharged", GEN_MSG_WPCHARGED,
         [] {
             return AnswerWith(WeaponCharged{8, Primary, True, False});
         },
         [](Client*) { return B(IsEntWeaponCharged(kTarget, 8)); }, "0", "1"},
        {"WeaponHeat", GEN_MSG_WPHEATLEVEL,
         [] {
             // The ratio is current heat over maximum: 750 / 1500 = 0.5.
             return AnswerWith(WeaponHeatLevel{Primary, 750.f, 1500.f});
         },
         [](Client* b)
         {
             // Both outputs start at -1 and come back as 0 when the server does not know the
             // message, so here the wrapper does overwrite them on failure.
             float current = -1.f, max = -1.f;
             const float ratio = WeaponHeat(b, Primary, current, max);
             return Join(Text(ratio), Text(current), Text(max));
         },
         "0 0 0", "0.5 750 1500"},
        {"WeaponHeat without maximum", GEN_MSG_WPHEATLEVEL,
         [] {
             // With a maximum of 0 there is nothing to divide by: the ratio is 0, while the
             // current heat of 5 is still handed over.
             return AnswerWith(WeaponHeatLevel{Primary, 5.f, 0.f});
         },
         [](Client* b)
         {
             float current = -1.f, max = -1.f;
             const float ratio = WeaponHeat(b, Primary, current, max);
             return Join(Text(ratio), Text(current), Text(max));
         },
         "0 0 0", "0 5 0"},
        {"EntityKill", GEN_MSG_ENTITYKILL, [] { return AnswerWith(Msg_KillEntity{kTarget}); },
         [](Client*) { return B(EntityKill(kTarget)); }, "0", "1"},
        {"ServerCommand", GEN_MSG_SERVERCOMMAND, [] { return MessageAnswer(); },
         [](Client*) { return B(ServerCommand("map oasis")); }, "0", "1"},
        {"PlaySound", GEN_MSG_PLAYSOUND, [] { return MessageAnswer(); },
         [](Client* b) { return B(PlaySound(b, "alarm")); }, "0", "1"},
        {"StopSound", GEN_MSG_STOPSOUND, [] { return MessageAnswer(); },
         [](Client* b) { return B(StopSound(b, "alarm")); }, "0", "1"},
        {"ScriptEvent", GEN_MSG_SCRIPTEVENT, [] { return MessageAnswer(); },
         [](Client*) { return B(ScriptEvent("open", "door", nullptr, "b", nullptr)); }, "0", "1"},
        {"GotoWaypoint", GEN_MSG_GOTOWAYPOINT, [] { return MessageAnswer(); },
         [](Client*) { return B(GotoWaypoint("spawn", Vector3f(1.f, 2.f, 3.f))); }, "0", "1"},
        {"GetVehicleInfo", GEN_MSG_VEHICLEINFO, [] { return MessageAnswer(); },
         [](Client* b)
         {
             // The answer has no record, so this row covers just the return value, not the
             // contents of info.
             VehicleInfo info = VehicleInfo();
             return B(GetVehicleInfo(b, info));
         },
         "0", "1"},
        {"IsMoverAt", GEN_MSG_MOVERAT,
         []
         {
             // An entity in the answer means that a mover was found; the positions are not looked
             // at.
             Msg_MoverAt at = {{0.f, 0.f, 0.f}, {0.f, 0.f, 0.f}, GameEntity(8, 0)};
             return AnswerWith(at);
         },
         [](Client*) { return B(IsMoverAt(Vector3f(0.f, 0.f, 0.f), Vector3f(0.f, 0.f, -64.f))); },
         "0", "1"},
        {"IsMoverAt with nothing there", GEN_MSG_MOVERAT,
         []
         {
             // The server did answer, but with a default entity, so the result is the same 0 as
             // when it does not know the message.
             Msg_MoverAt at = {{0.f, 0.f, 0.f}, {0.f, 0.f, 0.f}, GameEntity()};
             return AnswerWith(at);
         },
         [](Client*) { return B(IsMoverAt(Vector3f(0.f, 0.f, 0.f), Vector3f(0.f, 0.f, -64.f))); },
         "0", "0"},
    };
}

// These messages belong to the base game. GetReinforceTime divides the server's number by 1000, so
// 12500 becomes 12.5. IsWaitingForMedic turns the third value, Invalid, into 0, the same as no.
// The rows with an empty MessageAnswer test nothing but success, since their wrappers return just
// that.
std::vector<WrapperCase> BaseGameCases()
{
    using namespace InterfaceFuncs;
    return {
        {"GoToLimbo", ND_MSG_GOTOLIMBO, [] { return AnswerWith(ND_GoLimbo{True}); },
         [](Client* b) { return B(GoToLimbo(b)); }, "0", "1"},
        {"IsMedicNear", ND_MSG_ISMEDICNEAR, [] { return AnswerWith(ND_MedicNear{True}); },
         [](Client* b) { return B(IsMedicNear(b)); }, "0", "1"},
        {"IsWaitingForMedic", ND_MSG_ISWAITINGFORMEDIC,
         [] { return AnswerWith(ND_WaitingForMedic{True}); },
         [](Client*) { return I(IsWaitingForMedic(kTarget)); }, "0", "1"},
        {"IsWaitingForMedic unsure", ND_MSG_ISWAITINGFORMEDIC,
         [] { return AnswerWith(ND_WaitingForMedic{Invalid}); },
         [](Client*) { return I(IsWaitingForMedic(kTarget)); }, "0", "0"},
        {"GetReinforceTime", ND_MSG_REINFORCETIME,
         [] { return AnswerWith(ND_ReinforceTime{12500}); },
         [](Client* b) { return Text(GetReinforceTime(b)); }, "0", "12.5"},
        {"GetGunHealth", ND_MSG_GETGUNHEALTH,
         [] {
             return AnswerWith(ND_MG42Health{kGun, 250});
         },
         [](Client* b) { return I(GetGunHealth(b, kGun)); }, "0", "250"},
        {"GetMountedGunHeat", ND_MSG_GETGUNHEAT,
         [] {
             return AnswerWith(ND_WeaponHeatLevel{kGun, 10, 1500});
         },
         [](Client* b)
         {
             // The -7 values are replaced by 0 even when there is no answer, so a caller cannot
             // tell an unknown message from a cold gun.
             int cur = -7, max = -7;
             GetMountedGunHeat(b, kGun, cur, max);
             return Join(I(cur), I(max));
         },
         "0 0", "10 1500"},
        {"GetMountedPlayerOnMG42", ND_MSG_ISGUNMOUNTED,
         [] {
             // The player is recognised by its index. Without an answer the default entity comes
             // back, whose index is -1.
             return AnswerWith(ND_MG42MountedPlayer{kGun, GameEntity(2, 0)});
         },
         [](Client* b) { return I(GetMountedPlayerOnMG42(b, kGun).GetIndex()); }, "-1", "2"},
        {"IsMountableGunRepairable", ND_MSG_ISGUNREPAIRABLE,
         [] {
             return AnswerWith(ND_MG42MountedRepairable{kGun, True});
         },
         [](Client* b) { return B(IsMountableGunRepairable(b, kGun)); }, "0", "1"},
        {"GetMg42Properties", ND_MSG_MOUNTEDMG42INFO,
         [] {
             return AnswerWith(ND_MG42Info{{0.f, 1.f, 0.f}, -90.f, 90.f, -20.f, 30.f});
         },
         [](Client* b)
         {
             // The record is filled with nines to show that this wrapper clears it: the unknown
             // case prints zeros, unlike GetHealthAndArmor, which leaves the caller's values.
             ND_MG42Info info = {{9.f, 9.f, 9.f}, 9.f, 9.f, 9.f, 9.f};
             const bool ok = GetMg42Properties(b, info);
             return Join(B(ok), Text(info.m_CenterFacing[0]), Text(info.m_MaxHorizontalArc));
         },
         "0 0 0", "1 0 90"},
        {"IsWeaponOverheated", ND_MSG_WPOVERHEATED,
         [] {
             return AnswerWith(ND_WeaponOverheated{ND_WP_MOBILE_MG42, True});
         },
         [](Client* b) { return B(IsWeaponOverheated(b, ND_WP_MOBILE_MG42)); }, "0", "1"},
        {"SelectPrimaryWeapon", ND_MSG_PICKWEAPON,
         [] {
             // The returned value is the success flag of the record; which weapon number was sent
             // is checked in a separate test further down.
             return AnswerWith(ND_SelectWeapon{ND_WP_MP40, True});
         },
         [](Client* b) { return B(SelectPrimaryWeapon(b, ND_WP_MP40)); }, "0", "1"},
        {"SelectSecondaryWeapon", ND_MSG_PICKWEAPON2,
         [] {
             return AnswerWith(ND_SelectWeapon{ND_WP_LUGER, True});
         },
         [](Client* b) { return B(SelectSecondaryWeapon(b, ND_WP_LUGER)); }, "0", "1"},
        {"GetCurrentCursorHint", ND_MSG_GETHINT,
         [] {
             return AnswerWith(ND_CursorHint{3, 7});
         },
         [](Client* b)
         {
             // Both outputs are reset to 0 without an answer, so the -1 values do not survive
             // either way.
             int type = -1, value = -1;
             GetCurrentCursorHint(b, type, value);
             return Join(I(type), I(value));
         },
         "0 0", "3 7"},
        {"HasFlag", ND_MSG_GHASFLAG, [] { return AnswerWith(ND_HasFlag{True}); },
         [](Client* b) { return B(HasFlag(b)); }, "0", "1"},
        {"GetConstructableState", ND_MSG_GCONSTRUCTABLE,
         [] {
             // CONST_BUILT is 0, which is why the preset has to be -1: a preset of 0 would read as
             // built.
             return AnswerWith(ND_ConstructionState{kTarget, CONST_BUILT});
         },
         [](Client* b) { return I(GetConstructableState(b, kTarget)); }, "-1", "0"},
        {"IsDestroyable", ND_MSG_GDYNDESTROYABLE,
         [] {
             return AnswerWith(ND_Destroyable{kTarget, CONST_DESTROYABLE});
         },
         [](Client* b) { return I(IsDestroyable(b, kTarget)); }, "-1", "1"},
        {"GetExplosiveState", ND_MSG_GEXPLOSIVESTATE,
         [] {
             // XPLO_ARMED is 0 as well, so here too only -1 can stand for no answer.
             return AnswerWith(ND_ExplosiveState{kTarget, XPLO_ARMED});
         },
         [](Client* b) { return I(GetExplosiveState(b, kTarget)); }, "-1", "0"},
        {"ItemCanBeGrabbed", ND_MSG_GCANBEGRABBED,
         [] {
             return AnswerWith(ND_CanBeGrabbed{kTarget, True});
         },
         [](Client* b) { return B(ItemCanBeGrabbed(b, kTarget)); }, "0", "1"},
        {"NumTeamMines", ND_MSG_GNUMTEAMMINES,
         [] {
             return AnswerWith(ND_TeamMines{3, 10});
         },
         [](Client* b)
         {
             // Both counts fall back to 0, not to the -1 they start with.
             int current = -1, max = -1;
             NumTeamMines(b, current, max);
             return Join(I(current), I(max));
         },
         "0 0", "3 10"},
        {"GetCabinetData", ND_MSG_CABINETDATA,
         [] {
             return AnswerWith(ND_CabinetData{40, 100, 5});
         },
         [](Client*)
         {
             // The caller's -1 stays when the call fails, so the amount means something only if
             // the return value is true.
             ND_CabinetData data = {-1, -1, -1};
             const bool ok = GetCabinetData(kTarget, data);
             return Join(B(ok), I(data.m_CurrentAmount));
         },
         "0 -1", "1 40"},
        {"FireTeamCreate", ND_MSG_FIRETEAM_CREATE, [] { return MessageAnswer(); },
         [](Client* b) { return B(FireTeamCreate(b)); }, "0", "1"},
        {"FireTeamDisband", ND_MSG_FIRETEAM_DISBAND, [] { return MessageAnswer(); },
         [](Client* b) { return B(FireTeamDisband(b)); }, "0", "1"},
        {"FireTeamLeave", ND_MSG_FIRETEAM_LEAVE, [] { return MessageAnswer(); },
         [](Client* b) { return B(FireTeamLeave(b)); }, "0", "1"},
        {"FireTeamApply", ND_MSG_FIRETEAM_APPLY, [] { return MessageAnswer(); },
         [](Client* b) { return B(FireTeamApply(b, 2)); }, "0", "1"},
        {"FireTeamInvite", ND_MSG_FIRETEAM_INVITE, [] { return MessageAnswer(); },
         [](Client* b) { return B(FireTeamInvite(b, kTarget)); }, "0", "1"},
        {"FireTeamWarn", ND_MSG_FIRETEAM_WARN, [] { return MessageAnswer(); },
         [](Client* b) { return B(FireTeamWarn(b, kTarget)); }, "0", "1"},
        {"FireTeamKick", ND_MSG_FIRETEAM_KICK, [] { return MessageAnswer(); },
         [](Client* b) { return B(FireTeamKick(b, kTarget)); }, "0", "1"},
        {"FireTeamPropose", ND_MSG_FIRETEAM_PROPOSE, [] { return MessageAnswer(); },
         [](Client* b) { return B(FireTeamPropose(b, kTarget)); }, "0", "1"},
        {"FireTeamGetInfo", ND_MSG_FIRETEAM_INFO, [] { return MessageAnswer(); },
         [](Client* b)
         {
             ND_FireTeamInfo info = ND_FireTeamInfo();
             return B(FireTeamGetInfo(b, info));
         },
         "0", "1"},
        {"GetGameType", ND_MSG_GETGAMETYPE, [] { return AnswerWith(ND_GameType{5}); },
         [](Client*) { return I(GetGameType()); }, "0", "5"},
        {"GetCvar", ND_MSG_GETCVAR,
         []
         {
             // The value travels back in the record that carried the question; the name pointer is
             // not needed in the answer.
             ND_CvarGet get = {nullptr, 77};
             return AnswerWith(get);
         },
         [](Client*) { return I(GetCvar("dedicated")); }, "0", "77"},
    };
}

// Both tables run through the same two tests, once without an answer and once with it. The split
// gives each table its own prefix in the test names.
INSTANTIATE_TEST_SUITE_P(Generic, WrapperValues, ::testing::ValuesIn(GenericCases()));
INSTANTIATE_TEST_SUITE_P(BaseGame, WrapperValues, ::testing::ValuesIn(BaseGameCases()));

TEST(GameStateNames, NameEveryStateAndInvalidOtherwise)
{
    // The named states are not contiguous: 6 and 7 lie between "Playing" and "Paused" and have no
    // name. The values -1 and 9 check both outer ends, where a plain lookup by index would leave
    // its array.
    const std::pair<int, const char*> cases[] = {
        {0, "Invalid"}, {1, "Intermission"},      {2, "Waiting for Players"},
        {3, "Warm-up"}, {4, "Warm-up Countdown"}, {5, "Playing"},
        {6, "Invalid"}, {7, "Invalid"},           {8, "Paused"},
        {9, "Invalid"}, {-1, "Invalid"}};
    for (const std::pair<int, const char*>& c : cases)
        EXPECT_STREQ(InterfaceFuncs::GetGameState(static_cast<GameState>(c.first)), c.second)
            << c.first;
}

TEST_F(WrapperTest, RequestsCarryTheirInputsAndTargets)
{
    InterfaceFuncs::IsAllied(kTarget, kOther);
    InterfaceFuncs::IsOutSide(Vector3f(1.f, 2.f, 3.f));
    InterfaceFuncs::GotoWaypoint("spawn", Vector3f(4.f, 5.f, 6.f));
    InterfaceFuncs::IsDestroyable(nullptr, kTarget);
    InterfaceFuncs::IsDestroyable(&bot, kTarget);
    ASSERT_EQ(engine.sent.size(), 5u);

    const Msg_IsAllied allied = engine.sent[0].As<Msg_IsAllied>();
    EXPECT_EQ(engine.sent[0].target, kTarget);
    EXPECT_EQ(allied.m_TargetEntity, kOther);
    // The request already carries the preset. This is why IsAllied returns true when the server
    // leaves the record as it is.
    EXPECT_EQ(allied.m_IsAllied, True);

    // A question about a position concerns no entity, so the target is the default one.
    EXPECT_EQ(engine.sent[1].target, GameEntity());
    EXPECT_EQ(engine.sent[1].As<Msg_IsOutside>().m_Position[2], 3.f);

    EXPECT_EQ(engine.sent[2].target, GameEntity(0, 0)); // the local entity
    EXPECT_STREQ(engine.sent[2].As<Msg_GotoWaypoint>().m_WaypointName, "spawn");

    // A null client is allowed and gives the default entity as target; with a client, its own
    // entity is the target. The object asked about travels in the record in both cases.
    EXPECT_EQ(engine.sent[3].target, GameEntity());
    EXPECT_EQ(engine.sent[4].target, bot.GetGameEntity());
}

TEST_F(WrapperTest, AnEquippedWeaponCriterionComparesTheIdConvertedOnce)
{
    engine.answers[GEN_MSG_GETEQUIPPEDWEAPON] = AnswerWith(WeaponStatus{5});
    // the game's conversion adds 1000: the server's 5 is the bot's 1005
    const struct
    {
        int operand;
        bool holds;
    } cases[] = {{1005, true}, {2005, false}, {5, false}};
    // 5 + 1000 = 1005 must match. 2005 would match if the number were converted twice and 5 if it
    // were not converted at all, so the two failing operands stand for those mistakes.
    for (const auto& c : cases)
    {
        CheckCriteria crit;
        crit.m_Criteria = CheckCriteria::ON_ENTITY_WEAPON;
        crit.m_Subject.m_DataType = obUserData::dtEntity;
        crit.m_Subject.udata.m_Entity = kTarget.AsInt();
        crit.m_Operand[0].m_DataType = obUserData::dtInt;
        crit.m_Operand[0].udata.m_Int = c.operand;
        EXPECT_EQ(crit.Check(&bot), c.holds) << c.operand;
    }
}

TEST_F(WrapperTest, PrimaryWeaponIsConvertedForTheServerSecondaryIsNot)
{
    InterfaceFuncs::SelectPrimaryWeapon(&bot, ND_WP_MP40);
    InterfaceFuncs::SelectSecondaryWeapon(&bot, ND_WP_LUGER);
    ASSERT_EQ(engine.sent.size(), 2u);
    // The primary weapon goes through the bot's conversion and arrives 100 higher, while the
    // secondary arrives as given. A caller therefore must not convert the primary weapon
    // beforehand.
    EXPECT_EQ(engine.sent[0].As<ND_SelectWeapon>().m_Selection, ND_WP_MP40 + 100);
    EXPECT_EQ(engine.sent[1].As<ND_SelectWeapon>().m_Selection, ND_WP_LUGER);
}

// A null text ends these calls before a message is built. The return values differ: ScriptEvent
// reports false and GetCvar 0, but SetCvar returns true although nothing was set, so its result
// does not prove a change. In ScriptEvent it is the first text that counts; the table above passes
// null for later ones and succeeds.
TEST_F(WrapperTest, NullTextsSendNothing)
{
    InterfaceFuncs::ChangeName(&bot, nullptr);
    EXPECT_FALSE(InterfaceFuncs::ScriptEvent(nullptr, "door", "a", "b", "c"));
    EXPECT_EQ(InterfaceFuncs::GetCvar(nullptr), 0);
    char name[] = "g_speed";
    EXPECT_TRUE(InterfaceFuncs::SetCvar(name, nullptr));
    EXPECT_TRUE(InterfaceFuncs::SetCvar(nullptr, name));
    EXPECT_TRUE(engine.sent.empty());
}

TEST_F(WrapperTest, CvarRecordsHaveTheBaseGameSizes)
{
    char name[] = "g_speed";
    char value[] = "320";
    EXPECT_TRUE(InterfaceFuncs::SetCvar(name, value));
    InterfaceFuncs::GetCvar("g_speed");
    ASSERT_EQ(engine.sent.size(), 2u);
    // The record is two pointers and nothing else, 16 bytes where a pointer has 8.
    EXPECT_EQ(engine.sent[0].blockSize, 2 * sizeof(void*));
    // The size is pointer plus int without padding at the end. With 8-byte pointers that is 12,
    // where a struct with ordinary alignment would take 16, so the layout must stay as it is.
    EXPECT_EQ(engine.sent[1].blockSize, sizeof(void*) + sizeof(int));
}

// Creating a fire team needs no data beyond the target, so the size is 0 and there are no bytes to
// read.
TEST_F(WrapperTest, FireTeamCommandsWithoutRecordSendNoPayload)
{
    InterfaceFuncs::FireTeamCreate(&bot);
    ASSERT_EQ(engine.sent.size(), 1u);
    EXPECT_EQ(engine.sent[0].blockSize, 0u);
    EXPECT_TRUE(engine.sent[0].payload.empty());
}

// texts filling their field still reach the server terminated
struct FieldCase
{
    const char* name;
    std::function<void(const std::string&)> send;
    // Size of the text field in bytes, including the place for the terminator.
    size_t field;
};

TEST_F(WrapperTest, LongTextsAreCutAndTerminatedInTheirFields)
{
    const FieldCase cases[] = {
        {"ChangeName",
         [this](const std::string& t) { InterfaceFuncs::ChangeName(&bot, t.c_str()); }, 64},
        {"ServerCommand", [](const std::string& t) { InterfaceFuncs::ServerCommand(t.c_str()); },
         256},
        {"PlaySound", [this](const std::string& t) { InterfaceFuncs::PlaySound(&bot, t.c_str()); },
         128},
        {"StopSound", [this](const std::string& t) { InterfaceFuncs::StopSound(&bot, t.c_str()); },
         128},
        {"ScriptEvent",
         [](const std::string& t) { InterfaceFuncs::ScriptEvent(t.c_str(), "", "", "", ""); }, 64},
        {"GotoWaypoint",
         [](const std::string& t) { InterfaceFuncs::GotoWaypoint(t.c_str(), Vector3f(0, 0, 0)); },
         64},
        {"GetEntityStat",
         [](const std::string& t) { InterfaceFuncs::GetEntityStat(kTarget, t.c_str()); }, 64},
    };
    for (const FieldCase& c : cases)
    {
        // Earlier requests are dropped so that the one at index 0 belongs to this case.
        engine.sent.clear();
        // Ten characters more than the field holds. For a field of 64, 74 letters go in, byte 63
        // must be 0 and byte 62 still a letter: 63 characters are kept, neither more nor fewer.
        const std::string text(c.field + 10, 'a');
        c.send(text);
        ASSERT_EQ(engine.sent.size(), 1u) << c.name;
        const std::vector<unsigned char>& payload = engine.sent[0].payload;
        // the text field is the record's first field
        ASSERT_GE(payload.size(), c.field) << c.name;
        EXPECT_EQ(payload[c.field - 1], 0) << c.name;
        EXPECT_EQ(payload[c.field - 2], 'a') << c.name;
    }
}

TEST_F(WrapperTest, TeamStatNameIsTerminated)
{
    InterfaceFuncs::GetTeamStat(2, std::string(100, 's').c_str());
    ASSERT_EQ(engine.sent.size(), 1u);
    const Msg_TeamStat stat = engine.sent[0].As<Msg_TeamStat>();
    EXPECT_EQ(stat.m_Team, 2);
    // The search is limited to the field, so a missing terminator would give the field's full size
    // instead of reading past it. Of the 100 characters 63 remain.
    EXPECT_EQ(strnlen(stat.m_StatName, sizeof(stat.m_StatName)), 63u);
}

TEST_F(WrapperTest, OrientationMatrixHasForwardRightUpAsColumns)
{
    // The nines make any element that the wrapper does not write stand out.
    Matrix3f matrix(9.f, 9.f, 9.f, 9.f, 9.f, 9.f, 9.f, 9.f, 9.f);
    // Forward is turned to the y axis and right to the x axis, so the matrix is not the identity.
    // Exchanged columns, or vectors stored as rows with up out of place, would no longer go
    // unnoticed.
    engine.forward[0] = 0.f;
    engine.forward[1] = 1.f;
    engine.right[0] = 1.f;
    engine.right[1] = 0.f;
    ASSERT_TRUE(EngineFuncs::EntityOrientation(kTarget, matrix));
    EXPECT_EQ(matrix.GetColumn(0), Vector3f(0.f, 1.f, 0.f));
    EXPECT_EQ(matrix.GetColumn(1), Vector3f(1.f, 0.f, 0.f));
    EXPECT_EQ(matrix.GetColumn(2), Vector3f(0.f, 0.f, 1.f));

    // Results are looked up by the name of the engine function. When the engine refuses, the
    // wrapper returns false and the matrix keeps its nines.
    engine.results["GetEntityOrientation"] = InvalidEntity;
    Matrix3f untouched(9.f, 9.f, 9.f, 9.f, 9.f, 9.f, 9.f, 9.f, 9.f);
    EXPECT_FALSE(EngineFuncs::EntityOrientation(kTarget, untouched));
    EXPECT_EQ(untouched[1][1], 9.f);
}

TEST_F(WrapperTest, GroundPositionTracesFromAboveToFarBelow)
{
    // A fraction below 1 means that the trace hit something, and its end position and normal are
    // what the wrapper hands back.
    engine.traceAnswer.m_Fraction = 0.25f;
    engine.traceAnswer.m_Endpos[2] = -40.f;
    engine.traceAnswer.m_Normal[2] = 1.f;
    Vector3f position, normal;
    ASSERT_TRUE(EngineFuncs::GroundPosition(Vector3f(10.f, 20.f, 30.f), position, normal, 16.f));
    ASSERT_EQ(engine.traces.size(), 1u);
    const TraceCall& trace = engine.traces[0];
    // The start is raised by the offset, 30 + 16 = 46. The end is measured from the original
    // height, 30 - 2048 = -2018, so the offset does not shift it.
    EXPECT_EQ(trace.start[2], 46.f);
    EXPECT_EQ(trace.end[2], 30.f - 2048.f);
    EXPECT_EQ(trace.end[0], 10.f);
    EXPECT_EQ(trace.mask, TR_MASK_FLOODFILL);
    // The trace names no entity to ignore, does not use visibility data and has no box, so it is a
    // plain line.
    EXPECT_EQ(trace.user, -1);
    EXPECT_EQ(trace.usePvs, False);
    EXPECT_FALSE(trace.hasBox);
    EXPECT_EQ(position.Z(), -40.f);
    EXPECT_EQ(normal.Z(), 1.f);
}

TEST_F(WrapperTest, GroundPositionWithNothingBelowLeavesTheOutputs)
{
    // A fraction of 1 means the trace ran to its end without a hit. The wrapper returns false and
    // leaves the sevens and eights, so callers must check the result before using the outputs.
    engine.traceAnswer.m_Fraction = 1.f;
    Vector3f position(7.f, 7.f, 7.f), normal(8.f, 8.f, 8.f);
    EXPECT_FALSE(EngineFuncs::GroundPosition(Vector3f(0.f, 0.f, 0.f), position, normal, 16.f));
    EXPECT_EQ(position, Vector3f(7.f, 7.f, 7.f));
    EXPECT_EQ(normal, Vector3f(8.f, 8.f, 8.f));
}

TEST_F(WrapperTest, TraceLineStartsTheResultAtTheStart)
{
    // With this result the engine reports no usable trace. The end position still equals the
    // start, 1 and 3 in the checked axes, so a caller that ignores the return value sees a trace
    // that went nowhere.
    engine.results["TraceLine"] = OutOfPVS;
    obTraceResult result = obTraceResult();
    EXPECT_FALSE(EngineFuncs::TraceLine(result, Vector3f(1.f, 2.f, 3.f), Vector3f(4.f, 5.f, 6.f),
                                        nullptr, TR_MASK_SHOT, 4, True));
    EXPECT_EQ(result.m_Endpos[0], 1.f);
    EXPECT_EQ(result.m_Endpos[2], 3.f);
    EXPECT_EQ(engine.traces[0].mask, TR_MASK_SHOT);
    EXPECT_EQ(engine.traces[0].usePvs, True);
}

// The engine has no name at first. A null default must give an empty string, a real default is
// returned as it is, and a name from the engine wins over both.
TEST_F(WrapperTest, EntityNameFallsBackToTheDefaultThenEmpty)
{
    EXPECT_EQ(EngineFuncs::EntityName(kTarget, nullptr), "");
    EXPECT_EQ(EngineFuncs::EntityName(kTarget, "unnamed"), "unnamed");
    engine.entityName = "Sarge";
    EXPECT_EQ(EngineFuncs::EntityName(kTarget, "unnamed"), "Sarge");
}

TEST_F(WrapperTest, FlagWrappersClearTheFlagsFirst)
{
    engine.flagBits = 0x4;
    // The old bit 0x100 has to disappear: if the engine's 0x4 were merely added to it, the result
    // would be 0x104.
    BitFlag64 flags(0x100);
    EXPECT_TRUE(InterfaceFuncs::GetEntityFlags(kTarget, flags));
    EXPECT_EQ(flags.m_Flags, 0x4);

    // The engine sets no power-up bits here, so the 0 comes from the clearing alone.
    BitFlag64 powerups(0x100);
    EXPECT_TRUE(InterfaceFuncs::GetEntityPowerUps(kTarget, powerups));
    EXPECT_EQ(powerups.m_Flags, 0);

    // The clearing happens before the engine is asked, so it holds on failure too: neither the
    // caller's 0x80 nor the engine's 0x1 is left. A caller that wants to keep its old flags must
    // save them first.
    engine.categoryBits = 0x1;
    engine.results["GetEntityCategory"] = InvalidEntity;
    BitFlag32 category(0x80);
    EXPECT_FALSE(InterfaceFuncs::GetEntityCategory(kTarget, category));
    EXPECT_EQ(category.m_Flags, 0);
}

TEST_F(WrapperTest, EntityQueriesReportTheEngineResult)
{
    Vector3f position;
    EXPECT_TRUE(EngineFuncs::EntityPosition(kTarget, position));
    EXPECT_EQ(position, Vector3f(1.f, 2.f, 3.f));
    // The position queried before stays in the variable; only the return value shows that the
    // second call failed.
    engine.results["GetEntityPosition"] = InvalidEntity;
    EXPECT_FALSE(EngineFuncs::EntityPosition(kTarget, position));

    AABB box = AABB();
    EXPECT_TRUE(EngineFuncs::EntityWorldAABB(kTarget, box));
    EXPECT_EQ(box.m_Maxs[2], 48.f);
    GameEntity ground;
    EXPECT_TRUE(EngineFuncs::EntityGroundEntity(kTarget, ground));
    EXPECT_EQ(ground, GameEntity(7, 1));
    // The owner comes back as the return value itself, with no separate sign of failure, unlike
    // the ground entity above.
    EXPECT_EQ(EngineFuncs::EntityOwner(kTarget), GameEntity(7, 1));
}

// Both lists are compared whole, so a text that went to the wrong print, or to both, would be
// noticed.
TEST_F(WrapperTest, ConsoleTextsGoToTheEnginePrints)
{
    EngineFuncs::ConsoleMessage("hello");
    EngineFuncs::ConsoleError("oops");
    EXPECT_EQ(engine.messages, (Lines{"hello"}));
    EXPECT_EQ(engine.errors, (Lines{"oops"}));
}
} // namespace
