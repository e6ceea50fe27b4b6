// Bot script methods that move the bot, press its buttons, measure space and
// sight, read and steer its targets and memory, and use its weapons.
#include "gmBot.h"

#include "BotMessages.h"
#include "EngineFuncs.h"
#include "FilterSensory.h"
#include "FollowPath.h"
#include "GoalManager.h"
#include "IGame.h"
#include "IGameManager.h"
#include "MapGoal.h"
#include "SensoryMemory.h"
#include "SteeringSystem.h"
#include "TargetingSystem.h"
#include "Weapon.h"
#include "WeaponSystem.h"
#include "gmBotArgs.h"
#include "gmTargetInfo.h"
#include "Path.h"
#include "PathPlannerBase.h"

#include "gmMachine.h"
#include "gmTableObject.h"
#include "gmThread.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace
{
void BotPushVec(gmThread* thread, const Vector3f& v)
{
    thread->PushVector(v.X(), v.Y(), v.Z());
}

void BotPushEntityOrNull(gmThread* thread, GameEntity entity)
{
    if (entity.IsValid())
        thread->PushEntity(entity.AsInt());
    else
        thread->PushNull();
}

// game time plus a span, kept inside the int range
int BotGameTimePlus(int ms)
{
    // The sum is made in long long before it is clamped. At a game time of 2,100,000,000, adding
    // 99,999,000 gives 2,199,999,000, which is above the int limit of 2,147,483,647 and would
    // overflow in plain int arithmetic.
    return Utils::HoldToInt(static_cast<long long>(IGame::GetTime()) + ms);
}

// the buttons named by the parameters first..last-1; false after logging when
// one is not an int
bool BotButtonBits(gmThread* thread, int first, int last, BitFlag64& buttons)
{
    // The upper bound is exclusive, which lets gmfHoldButton leave out its trailing time
    // parameter.
    for (int i = first; i < last; ++i)
    {
        int button = 0;
        if (!gmBotArgs::Int(thread, i, button))
            return false;
        // The mask keeps the bit number within the 64 flags: 64 wraps to 0 and -1 becomes 63. An
        // out-of-range number therefore sets some other button instead of being refused.
        buttons.SetFlag(button & 63);
    }
    return true;
}

// the class parameter of the nearest/all queries: an int or a table of ints
bool BotAddClasses(gmThread* thread, int index, int messageIndex, FilterSensory& filter)
{
    // index selects the parameter to read, while messageIndex appears in the log text alone. The
    // two may differ, as they do for gmfGetNearestAllyOrEnemy.
    const gmVariable& value = thread->Param(index);
    gmMachine* machine = thread->GetMachine();
    // An absent or null parameter succeeds without adding a class to the filter.
    if (value.IsNull())
        return true;
    if (value.IsInt())
    {
        filter.AddClass(value.GetInt());
        return true;
    }
    gmTableObject* table = value.GetTableObjectSafe();
    if (!table)
    {
        machine->GetLog().LogEntry("expecting param %d as int or table, got %s", messageIndex,
                                   machine->GetTypeName(value.m_type));
        return false;
    }
    gmTableIterator it;
    // Table keys are ignored and the values alone matter. A value that is not an int ends the walk
    // with classes already added, which does no harm because the caller then raises an exception
    // and drops its local filter.
    for (gmTableNode* node = table->GetFirst(it); node; node = table->GetNext(it))
    {
        const gmVariable entry = node->GetValue();
        if (!entry.IsInt())
        {
            machine->GetLog().LogEntry("expecting param %d as table of int, got table of %s",
                                       messageIndex, machine->GetTypeName(entry.m_type));
            return false;
        }
        filter.AddClass(entry.GetInt());
    }
    return true;
}

// offers every remembered entity to the filter
void BotQueryRecords(AiState::SensoryMemory* memory, FilterSensory& filter)
{
    if (!memory)
        return;
    // A slot is offered when it holds a valid entity and UpdateRecord accepts it. The validity
    // test comes first, so empty slots are not updated.
    for (int slot = 0; slot < AiState::SensoryMemory::NumRecords; ++slot)
    {
        MemoryRecord& record = memory->GetRecord(slot);
        if (record.m_Entity.IsValid() && memory->UpdateRecord(record))
            filter.Check(slot, record);
    }
    // Runs once after the whole scan, so the filter can finish its work with all candidates seen.
    // Without a memory neither the scan nor this step takes place.
    filter.PostQuery();
}

void BotIgnoreEntity(Client* client, AiState::SensoryMemory* memory, GameEntity entity, int ms)
{
    // The bot's own entity is refused, so a script that passes it does not mark the bot in its own
    // memory.
    if (!memory || !entity.IsValid() || entity == client->GetGameEntity())
        return;
    // The record holds the game time at which ignoring ends, not a span. A later call replaces it,
    // so a shorter time can also cut an earlier one short.
    if (MemoryRecord* record = memory->GetMemoryRecord(entity, true))
        record->m_IgnoreForTargeting = BotGameTimePlus(ms);
}

WeaponPtr BotCarriedWeapon(AiState::WeaponSystem* weapons, int id)
{
    if (!weapons)
        return WeaponPtr();
    // Searches the list from GetWeaponList, not the wider GetAllWeaponList that gmfGetWeapon uses.
    // A null result therefore means that the bot does not carry the weapon, even if the weapon is
    // known.
    for (const WeaponPtr& weapon : weapons->GetWeaponList())
        if (weapon && weapon->GetWeaponID() == id)
            return weapon;
    return WeaponPtr();
}

// a defined mode that needs no ammunition, or any ammunition or clip left
bool BotHasSomeAmmo(const WeaponFireMode& mode)
{
    // Reserve and clip count separately, so an empty reserve with one round in the clip is enough.
    // The ammunition flag is looked at for defined modes alone.
    return (mode.IsDefined() && !mode.CheckFlag(Weapon::RequiresAmmo)) || mode.m_AmmoCurrent > 0 ||
           mode.m_ClipCurrent > 0;
}

// made once and kept rooted in the information, so later calls give the same object
gmUserObject* BotTargetInfoScriptObject(gmMachine* machine, TargetInfo& info)
{
    return info.GetScriptObject(machine);
}

// whether the table option is on: only the int 0 switches it off
bool BotOptionOn(gmMachine* machine, gmTableObject* options, const char* key)
{
    // No options table, a missing key and values of other types leave the option on. Even the
    // float 0.0 does not switch it off.
    if (!options)
        return true;
    const gmVariable value = options->Get(machine, key);
    return !(value.IsInt() && value.GetInt() == 0);
}
} // namespace

// ---- movement, buttons and paths ---------------------------------------------------------------

int gmBot::gmfSetMoveTo(gmThread* a_thread)
{
    // Gives steering a new target and reports at once whether the bot already stands within the
    // radius. The answer comes from the present position, so a script calls again to learn of a
    // later arrival.
    GM_BOT_THIS(client);
    GM_BOT_CHECK(gmBotArgs::NeedParams(a_thread, 1));
    Vector3f point;
    float radius = 32.f;
    int mode = 0;
    GM_BOT_CHECK(gmBotArgs::Vec3(a_thread, 0, point));
    GM_BOT_CHECK(gmBotArgs::OptionalNumber(a_thread, 1, 32.f, radius));
    GM_BOT_CHECK(gmBotArgs::OptionalInt(a_thread, 2, 0, mode));
    // Mode 1 walks and other values run. A client without steering gets no target, but the
    // distance answer below is still pushed.
    if (AiState::SteeringSystem* steering = AiState::SteeringSystem::Of(client))
        steering->SetTarget(point, radius, mode == 1 ? Client::Walk : Client::Run, false, 1.f);
    // The distance is three-dimensional and the limit is included: with the default radius of 32,
    // a point exactly 32 units away gives 1.
    a_thread->PushInt((client->m_Position - point).Length() <= radius ? 1 : 0);
    return GM_OK;
}

int gmBot::gmfPressButton(gmThread* a_thread)
{
    GM_BOT_THIS(client);
    GM_BOT_CHECK(gmBotArgs::NeedParams(a_thread, 1));
    // The flags are added to those already set, so several calls in a frame combine. No duration
    // is given here; gmfHoldButton is the method that takes one.
    for (int i = 0; i < a_thread->GetNumParams(); ++i)
    {
        int button = 0;
        GM_BOT_CHECK(gmBotArgs::Int(a_thread, i, button));
        client->m_ButtonFlags.SetFlag(button & 63);
    }
    return GM_OK;
}

int gmBot::gmfHoldButton(gmThread* a_thread)
{
    GM_BOT_THIS(client);
    GM_BOT_CHECK(gmBotArgs::NeedParams(a_thread, 2));
    // The last parameter is the time and those before it are buttons. HoldButton(3, 5, 1.5) has
    // last = 2, so it holds buttons 3 and 5 for 1500 milliseconds.
    const int last = a_thread->GetNumParams() - 1;
    BitFlag64 buttons;
    // Buttons are gathered in a local set first, so a wrong parameter later in the list leaves the
    // client's held buttons unchanged.
    GM_BOT_CHECK(BotButtonBits(a_thread, 0, last, buttons));
    const gmVariable& time = a_thread->Param(last);
    if (!time.IsNumber())
    {
        a_thread->GetMachine()->GetLog().LogEntry("expecting param %d as float or int", last);
        return GM_EXCEPTION;
    }
    client->HoldButton(buttons, gmBotArgs::Milliseconds(time.GetFloatSafe()));
    return GM_OK;
}

int gmBot::gmfReleaseButton(gmThread* a_thread)
{
    GM_BOT_THIS(client);
    GM_BOT_CHECK(gmBotArgs::NeedParams(a_thread, 1));
    BitFlag64 buttons;
    GM_BOT_CHECK(BotButtonBits(a_thread, 0, a_thread->GetNumParams(), buttons));
    // Every parameter is a button here, as there is no trailing time. The set is complete before
    // the client is told, so a refused parameter releases nothing.
    client->ReleaseHeldButton(buttons);
    return GM_OK;
}

int gmBot::gmfIsStuck(gmThread* a_thread)
{
    GM_BOT_THIS(client);
    float seconds = 0.5f;
    GM_BOT_CHECK(gmBotArgs::OptionalNumber(a_thread, 0, 0.5f, seconds));
    const bool following = client->m_FollowPath && client->m_FollowPath->IsActive();
    // Stuck time counts as being stuck only while a path is being followed, so a bot that stands
    // still on purpose gives 0. The default 0.5 seconds becomes 500 milliseconds, and reaching
    // exactly that value already gives 1.
    a_thread->PushInt(following && client->m_StuckTime >= gmBotArgs::Milliseconds(seconds) ? 1 : 0);
    return GM_OK;
}

int gmBot::gmfResetStuckTime(gmThread* a_thread)
{
    GM_BOT_THIS(client);
    client->ResetStuckTime();
    return GM_OK;
}

// Fills the caller's table instead of returning a value. The same keys are written on each
// successful call, with zeros where there is no path, so a reused table does not keep values from
// an earlier path.
int gmBot::gmfGetPathState(gmThread* a_thread)
{
    GM_BOT_THIS(client);
    gmTableObject* table = nullptr;
    GM_BOT_CHECK(gmBotArgs::Table(a_thread, 0, table));
    gmMachine* machine = a_thread->GetMachine();
    // The cast gives null both for a missing state and for one of another type, and the following
    // lines treat either case as having no path.
    AiState::FollowPath* follower = dynamic_cast<AiState::FollowPath*>(client->m_FollowPath);
    const Path* path = follower && follower->IsActive() ? follower->GetFollowedPath() : nullptr;
    Path::PathPoint point;
    const bool active = path && path->GetNumPts() > 0;
    // point has meaning only when this is true, so each read of its fields below is guarded by
    // hasPoint.
    const bool hasPoint = active && path->GetCurrentPt(point);
    AiState::SteeringSystem* steering = AiState::SteeringSystem::Of(client);
    // Without steering the target reads as the zero vector, which a script cannot tell from a real
    // target at the origin.
    const Vector3f target = steering ? steering->GetTarget() : Vector3f::ZERO;
    const Vector3f& move = client->m_MoveVector;
    table->Set(machine, "active", gmVariable(active ? 1 : 0));
    // This reports the state of the match, not of the path, and can be 1 while active is 0.
    table->Set(machine, "playing",
               gmVariable(InterfaceFuncs::GetGameState() == GAME_STATE_PLAYING ? 1 : 0));
    table->Set(machine, "waypoint", gmVariable(hasPoint ? point.m_NavId : 0));
    table->Set(machine, "climb", gmVariable(hasPoint && (point.m_NavFlags & F_NAV_CLIMB) ? 1 : 0));
    table->Set(machine, "crouch",
               gmVariable(hasPoint && (point.m_NavFlags & F_NAV_CROUCH) ? 1 : 0));
    table->Set(machine, "target", gmVariable(target.X(), target.Y(), target.Z()));
    table->Set(machine, "movement", gmVariable(move.X(), move.Y(), move.Z()));
    return GM_OK;
}

int gmBot::gmfGetNearestDestination(gmThread* a_thread)
{
    GM_BOT_THIS(client);
    GM_BOT_CHECK(gmBotArgs::NeedParams(a_thread, 1));
    gmTableObject* table = nullptr;
    GM_BOT_CHECK(gmBotArgs::Table(a_thread, 0, table));
    gmMachine* machine = a_thread->GetMachine();
    std::vector<Destination> destinations;
    // Runs parallel to destinations: both get one entry per table node, so the planner's index
    // also finds the script's key. Skipping an entry in one and not in the other would return the
    // wrong key.
    std::vector<gmVariable> keys;
    gmTableIterator it;
    for (gmTableNode* node = table->GetFirst(it); node; node = table->GetNext(it))
    {
        const gmVariable value = node->GetValue();
        if (!value.IsVector())
        {
            machine->GetLog().LogEntry("expecting param 1 as table of vectors, got %s",
                                       machine->GetTypeName(value.m_type));
            return GM_EXCEPTION;
        }
        Vector3f point;
        value.GetVector(point.X(), point.Y(), point.Z());
        destinations.push_back(Destination(point, 0.f));
        keys.push_back(node->GetKey());
    }
    PathPlannerBase* planner = IGameManager::GetInstance()->GetNavSystem();
    // An empty table is a valid request with no answer, so it gives null instead of an exception.
    // The planner is not asked in that case.
    if (!planner || destinations.empty())
    {
        a_thread->PushNull();
        return GM_OK;
    }
    const NavFlags team = static_cast<NavFlags>(client->GetTeamFlag());
    // The script receives the key of the reached destination, not its position. If the walk stored
    // keys "a", "b" and "c" and the planner returns 1, the result is "b".
    const int index = planner->PlanPathToNearest(client, client->m_Position, destinations, team);
    // The index is used only after the planner reports a goal and the value lies within the stored
    // keys. Otherwise the script gets null.
    if (planner->FoundGoal() && index >= 0 && index < static_cast<int>(keys.size()))
        a_thread->Push(keys[static_cast<size_t>(index)]);
    else
        a_thread->PushNull();
    return GM_OK;
}

// ---- space and sight
// ---------------------------------------------------------------------------------

int gmBot::gmfToLocalSpace(gmThread* a_thread)
{
    GM_BOT_THIS(client);
    GM_BOT_CHECK(gmBotArgs::NeedParams(a_thread, 1));
    Vector3f point;
    GM_BOT_CHECK(gmBotArgs::Vec3(a_thread, 0, point));
    // Takes a world point, and gmfToWorldSpace takes an offset from the bot back the other way.
    BotPushVec(a_thread, client->ToLocalSpace(point));
    return GM_OK;
}

int gmBot::gmfToWorldSpace(gmThread* a_thread)
{
    GM_BOT_THIS(client);
    GM_BOT_CHECK(gmBotArgs::NeedParams(a_thread, 1));
    Vector3f offset;
    GM_BOT_CHECK(gmBotArgs::Vec3(a_thread, 0, offset));
    BotPushVec(a_thread, client->ToWorldSpace(offset));
    return GM_OK;
}

// Measures to a vector, a map goal or an entity, tried in that order. A value that is none of
// these is logged and raises an exception.
int gmBot::gmfDistanceTo(gmThread* a_thread)
{
    GM_BOT_THIS(client);
    GM_BOT_CHECK(gmBotArgs::NeedParams(a_thread, 1));
    GM_BOT_CHECK(gmBotArgs::OptionalKind(a_thread, 1, GM_INT, "int"));
    const gmVariable& target = a_thread->Param(0);
    Vector3f point;
    GameEntity entity;
    if (target.IsVector())
        target.GetVector(point.X(), point.Y(), point.Z());
    else if (MapGoal* goal = MapGoalOf(a_thread->GetMachine(), target))
        point = goal->GetPosition();
    else if (gmBotArgs::EntityOf(target, entity))
    {
        // An entity can have the right type and still have no position. That case is refused,
        // because point would otherwise hold no meaningful place to measure to.
        if (!EngineFuncs::EntityPosition(entity, point))
        {
            gmBotArgs::Log(a_thread, "Invalid Entity Provided!");
            return GM_EXCEPTION;
        }
    }
    else
    {
        a_thread->GetMachine()->GetLog().LogEntry(
            "expecting param %d gameentity or int param. got %s", 0,
            a_thread->GetMachine()->GetTypeName(target.m_type));
        return GM_EXCEPTION;
    }
    const bool fromFeet = a_thread->ParamType(1) == GM_INT && a_thread->Param(1).GetInt() != 0;
    // The eye is the default origin, and a non-zero second parameter selects the position instead.
    // For a point 80 units away at foot level and eyes 60 units above the feet, the results are
    // 100 and 80.
    const Vector3f from = fromFeet ? client->m_Position : client->GetEyePosition();
    a_thread->PushFloat((point - from).Length());
    return GM_OK;
}

int gmBot::gmfInFieldOfView(gmThread* a_thread)
{
    GM_BOT_THIS(client);
    GM_BOT_CHECK(gmBotArgs::NeedParams(a_thread, 1));
    Vector3f point;
    float fov = client->m_FieldOfView;
    GM_BOT_CHECK(gmBotArgs::Vec3(a_thread, 0, point));
    GM_BOT_CHECK(gmBotArgs::OptionalNumber(a_thread, 1, client->m_FieldOfView, fov));
    // Height is left out: the test uses the X and Y parts alone, so a point far above or below can
    // still be in view.
    const float dx = point.X() - client->m_Position.X();
    const float dy = point.Y() - client->m_Position.Y();
    const float fx = client->m_FacingVector.X(), fy = client->m_FacingVector.Y();
    const float lengths = std::sqrt(dx * dx + dy * dy) * std::sqrt(fx * fx + fy * fy);
    // Compares the dot product with the product of the lengths times the cosine of half the angle,
    // which avoids a division. Facing (1, 0) with a field of 90 degrees, a point at (100, 50)
    // gives 100 against about 79 and is in view, while (100, 150) gives 100 against about 127 and
    // is not. A point straight above the bot gives 0 against 0 and counts as in view.
    const bool inView = dx * fx + dy * fy >= lengths * std::cos(fov * Wm5::Mathf::PI / 180.f / 2.f);
    a_thread->PushInt(inView ? 1 : 0);
    return GM_OK;
}

int gmBot::gmfHasLineOfSightTo(gmThread* a_thread)
{
    GM_BOT_THIS(client);
    GM_BOT_CHECK(gmBotArgs::NeedParams(a_thread, 1));
    Vector3f point;
    GM_BOT_CHECK(gmBotArgs::Vec3(a_thread, 0, point));
    GameEntity entity;
    // The entity is optional, and null leaves the default handle. A value that is present must be
    // an entity or an int, or the call is refused.
    if (!a_thread->Param(1).IsNull())
        GM_BOT_CHECK(gmBotArgs::Entity(a_thread, 1, entity));
    // Smoke is part of the mask along with what stops a shot, so the trace tests for both.
    const int mask = TR_MASK_SHOT | TR_MASK_SMOKEBOMB;
    a_thread->PushInt(client->HasLineOfSightTo(point, entity, mask) ? 1 : 0);
    return GM_OK;
}

int gmBot::gmfGetIsAllied(gmThread* a_thread)
{
    GM_BOT_THIS(client);
    GM_BOT_CHECK(gmBotArgs::NeedParams(a_thread, 1));
    GameEntity entity;
    GM_BOT_CHECK(gmBotArgs::Entity(a_thread, 0, entity));
    // An int can pass the argument check and still name no entity, so the handle is tested again
    // before the alliance is asked for.
    if (!entity.IsValid())
    {
        gmBotArgs::Log(a_thread, "Invalid GameId or GameEntity");
        return GM_EXCEPTION;
    }
    a_thread->PushInt(InterfaceFuncs::IsAllied(client->m_GameEntity, entity) ? 1 : 0);
    return GM_OK;
}

// ---- targets and memory
// ----------------------------------------------------------------------------

int gmBot::gmfGetTarget(gmThread* a_thread)
{
    GM_BOT_THIS(client);
    AiState::TargetingSystem* targeting = AiState::TargetingSystem::Of(client);
    // A client without targeting and one with no valid target look the same to the script: both
    // give null.
    BotPushEntityOrNull(a_thread, targeting ? targeting->GetCurrentTarget() : GameEntity());
    return GM_OK;
}

int gmBot::gmfGetLastTarget(gmThread* a_thread)
{
    GM_BOT_THIS(client);
    AiState::TargetingSystem* targeting = AiState::TargetingSystem::Of(client);
    BotPushEntityOrNull(a_thread, targeting ? targeting->GetLastTarget() : GameEntity());
    return GM_OK;
}

int gmBot::gmfHasTarget(gmThread* a_thread)
{
    GM_BOT_THIS(client);
    AiState::TargetingSystem* targeting = AiState::TargetingSystem::Of(client);
    a_thread->PushInt(targeting && targeting->HasTarget() ? 1 : 0);
    return GM_OK;
}

int gmBot::gmfForceTarget(gmThread* a_thread)
{
    GM_BOT_THIS(client);
    GM_BOT_CHECK(gmBotArgs::NeedParams(a_thread, 1));
    GameEntity entity;
    GM_BOT_CHECK(gmBotArgs::Entity(a_thread, 0, entity));
    AiState::TargetingSystem* targeting = AiState::TargetingSystem::Of(client);
    // An invalid handle is ignored without an exception, so this method cannot be used to clear
    // the target.
    if (targeting && entity.IsValid())
        targeting->ForceTarget(entity);
    return GM_OK;
}

int gmBot::gmfGetTargetInfo(gmThread* a_thread)
{
    GM_BOT_THIS(client);
    GM_BOT_CHECK(gmBotArgs::NeedParams(a_thread, 1));
    GameEntity entity;
    GM_BOT_CHECK(gmBotArgs::Entity(a_thread, 0, entity));
    AiState::SensoryMemory* memory = MemoryOf(client);
    // The lookup runs only with a memory and a valid entity. If it yields no record, the script
    // gets null.
    MemoryRecord* record =
        memory && entity.IsValid() ? memory->GetMemoryRecord(entity, false) : nullptr;
    gmUserObject* object =
        record ? BotTargetInfoScriptObject(a_thread->GetMachine(), record->m_TargetInfo) : nullptr;
    if (object)
        a_thread->PushUser(object);
    else
        a_thread->PushNull();
    return GM_OK;
}

// Accepts an entity, an entity number, or a goal expression given as a string or table. Strings
// and tables are taken first and passed to the goal manager, so one call can ignore the entities
// of several goals.
int gmBot::gmfIgnoreTarget(gmThread* a_thread)
{
    GM_BOT_THIS(client);
    GM_BOT_CHECK(gmBotArgs::NeedParams(a_thread, 1));
    float seconds = 99999.f;
    // The default of 99999 seconds is 99,999,000 milliseconds, almost 28 hours, and still fits an
    // int. BotGameTimePlus handles the sum with the game time.
    GM_BOT_CHECK(gmBotArgs::OptionalNumber(a_thread, 1, 99999.f, seconds));
    const int ms = gmBotArgs::Milliseconds(seconds);
    AiState::SensoryMemory* memory = MemoryOf(client);
    const gmVariable& target = a_thread->Param(0);
    if (target.IsString() || target.GetTableObjectSafe())
    {
        const int result = GoalManager::GetInstance()->Iterate(
            a_thread, target, "IgnoreTarget", false,
            [&](MapGoal* goal)
            {
                // Goals without an entity are passed over, since the ignore time is stored in an
                // entity's memory record.
                if (goal->GetEntity().IsValid())
                    BotIgnoreEntity(client, memory, goal->GetEntity(), ms);
            });
        // A negative result marks a refused expression. Zero matching goals is not an error.
        return result < 0 ? GM_EXCEPTION : GM_OK;
    }
    GameEntity entity;
    if (!gmBotArgs::EntityOf(target, entity))
    {
        a_thread->GetMachine()->GetLog().LogEntry(
            "expecting param 0 gameentity or int or string or table of strings. got %s",
            a_thread->GetMachine()->GetTypeName(target.m_type));
        return GM_EXCEPTION;
    }
    BotIgnoreEntity(client, memory, entity, ms);
    return GM_OK;
}

// Shared by the three nearest queries, which differ in the query type alone. Arguments are read
// first, then the filter is set up, and the memory scan comes last, since the filter must know its
// category and classes before records are offered.
int gmBot::gmfGetNearestAllyOrEnemy(gmThread* a_thread, int queryType)
{
    GM_BOT_THIS(client);
    GM_BOT_CHECK(gmBotArgs::NeedParams(a_thread, 1));
    int category = 0;
    GM_BOT_CHECK(gmBotArgs::Int(a_thread, 0, category));
    FilterClosest filter(client, static_cast<AiState::SensoryMemory::Type>(queryType));
    // The mask limits the category to 0 through 31, so 32 wraps to 0.
    filter.AddCategory(category & 31);
    // The class list is parameter 1, but the log text calls it 2.
    GM_BOT_CHECK(BotAddClasses(a_thread, 1, 2, filter));
    BotQueryRecords(MemoryOf(client), filter);
    BotPushEntityOrNull(a_thread, filter.GetBestEntity());
    return GM_OK;
}

int gmBot::gmfGetNearest(gmThread* a_thread)
{
    return gmfGetNearestAllyOrEnemy(a_thread, AiState::SensoryMemory::EntAny);
}

int gmBot::gmfGetNearestAlly(gmThread* a_thread)
{
    return gmfGetNearestAllyOrEnemy(a_thread, AiState::SensoryMemory::EntAlly);
}

int gmBot::gmfGetNearestEnemy(gmThread* a_thread)
{
    return gmfGetNearestAllyOrEnemy(a_thread, AiState::SensoryMemory::EntEnemy);
}

// Shared by the three list queries. Unlike the nearest queries, the class must be a single int and
// cannot be left out. The matches go into the caller's table and their number is the return value.
int gmBot::gmfGetAllAllyOrEnemy(gmThread* a_thread, int queryType)
{
    GM_BOT_THIS(client);
    GM_BOT_CHECK(gmBotArgs::NeedParams(a_thread, 3));
    int category = 0, entityClass = 0;
    gmTableObject* table = nullptr;
    GM_BOT_CHECK(gmBotArgs::Int(a_thread, 0, category));
    GM_BOT_CHECK(gmBotArgs::Int(a_thread, 1, entityClass));
    GM_BOT_CHECK(gmBotArgs::Table(a_thread, 2, table));
    // The filter fills this list with handles, so it must outlive the filter's use, and the
    // records are looked up again below.
    MemoryRecords found;
    FilterAllType filter(client, static_cast<AiState::SensoryMemory::Type>(queryType), found);
    filter.AddClass(entityClass);
    filter.AddCategory(category & 31);
    AiState::SensoryMemory* memory = MemoryOf(client);
    BotQueryRecords(memory, filter);
    gmMachine* machine = a_thread->GetMachine();
    // Collection is held off for the rest of the method, while the table is emptied and refilled.
    DisableGCInScope gcOff(machine);
    // Old entries are removed even when nothing was found, so a reused table holds this query's
    // results alone. A refused argument has returned before this point and leaves the table as it
    // was.
    table->RemoveAndDeleteAll(machine);
    int count = 0;
    for (const RecordHandle& handle : found)
        if (MemoryRecord* record = memory ? memory->GetMemoryRecord(handle) : nullptr)
            table->Set(machine, count++, gmVariable::Entity(record->m_Entity.AsInt()));
    a_thread->PushInt(count);
    return GM_OK;
}

int gmBot::gmfGetAllType(gmThread* a_thread)
{
    return gmfGetAllAllyOrEnemy(a_thread, AiState::SensoryMemory::EntAny);
}

int gmBot::gmfGetAllAlly(gmThread* a_thread)
{
    return gmfGetAllAllyOrEnemy(a_thread, AiState::SensoryMemory::EntAlly);
}

int gmBot::gmfGetAllEnemy(gmThread* a_thread)
{
    return gmfGetAllAllyOrEnemy(a_thread, AiState::SensoryMemory::EntEnemy);
}

// ---- weapons
// -------------------------------------------------------------------------------------------

int gmBot::gmfFireWeapon(gmThread* a_thread)
{
    GM_BOT_THIS(client);
    AiState::WeaponSystem* weapons = client->GetWeaponSystem();
    // A bot without a weapon system or a current weapon does nothing here, and the script is not
    // told.
    if (weapons && weapons->GetCurrentWeapon())
        weapons->GetCurrentWeapon()->Shoot(Primary);
    return GM_OK;
}

int gmBot::gmfGetCurrentWeapon(gmThread* a_thread)
{
    GM_BOT_THIS(client);
    AiState::WeaponSystem* weapons = client->GetWeaponSystem();
    const WeaponPtr current = weapons ? weapons->GetCurrentWeapon() : WeaponPtr();
    // No weapon gives -1, while gmfGetBestWeapon gives 0 without a weapon system and
    // gmfGetRandomWeapon gives null. Scripts must test for the right one.
    a_thread->PushInt(current ? current->GetWeaponID() : -1);
    return GM_OK;
}

int gmBot::gmfGetAmmo(gmThread* a_thread)
{
    GM_BOT_THIS(client);
    if (a_thread->GetNumParams() > 3)
    {
        gmBotArgs::Log(a_thread, "Expected 0-2(int firemode, int weaponId) parameters");
        return GM_EXCEPTION;
    }
    GM_BOT_CHECK(gmBotArgs::NeedParams(a_thread, 1));
    gmTableObject* table = nullptr;
    int modeNumber = 0, weaponId = 0;
    GM_BOT_CHECK(gmBotArgs::Table(a_thread, 0, table));
    GM_BOT_CHECK(gmBotArgs::OptionalInt(a_thread, 1, 0, modeNumber));
    GM_BOT_CHECK(gmBotArgs::OptionalInt(a_thread, 2, 0, weaponId));
    AiState::WeaponSystem* weapons = client->GetWeaponSystem();
    const FireMode mode = Weapon::GetFireMode(modeNumber);
    // The choice depends on whether the parameter is null, not on the number: leaving it out means
    // the weapon in hand, while an explicit 0 looks for a carried weapon with id 0.
    const WeaponPtr weapon = a_thread->Param(2).IsNull()
                                 ? (weapons ? weapons->GetCurrentWeapon() : WeaponPtr())
                                 : BotCarriedWeapon(weapons, weaponId);
    // A result of 0 leaves the table untouched, so a script must check it before reading the
    // fields.
    if (mode == InvalidFireMode || !weapon)
    {
        a_thread->PushInt(0);
        return GM_OK;
    }
    // The counts are brought up to date before they are copied, because the table receives plain
    // numbers that do not follow later changes.
    weapon->UpdateAmmo(mode);
    const WeaponFireMode& fire = weapon->GetFireMode(mode);
    gmMachine* machine = a_thread->GetMachine();
    table->Set(machine, "CurrentAmmo", gmVariable(fire.m_AmmoCurrent));
    table->Set(machine, "MaxAmmo", gmVariable(fire.m_AmmoMax));
    table->Set(machine, "CurrentClip", gmVariable(fire.m_ClipCurrent));
    table->Set(machine, "MaxClip", gmVariable(fire.m_ClipMax));
    a_thread->PushInt(1);
    return GM_OK;
}

int gmBot::gmfGetWeapon(gmThread* a_thread)
{
    GM_BOT_THIS(client);
    GM_BOT_CHECK(gmBotArgs::NeedParams(a_thread, 1));
    int id = 0;
    GM_BOT_CHECK(gmBotArgs::Int(a_thread, 0, id));
    AiState::WeaponSystem* weapons = client->GetWeaponSystem();
    gmUserObject* object = nullptr;
    // Looks through the full weapon list, so a script can get the object of a weapon that the bot
    // does not carry at the moment.
    if (weapons)
        for (const WeaponPtr& weapon : weapons->GetAllWeaponList())
            if (weapon && weapon->GetWeaponID() == id)
            {
                object = weapon->GetScriptObject(a_thread->GetMachine());
                break;
            }
    if (object)
        a_thread->PushUser(object);
    else
        a_thread->PushNull();
    return GM_OK;
}

int gmBot::gmfGetBestWeapon(gmThread* a_thread)
{
    GM_BOT_THIS(client);
    GameEntity target;
    // The result is ignored on purpose: without a usable entity the target stays a default handle
    // and the choice is made without a particular opponent.
    gmBotArgs::EntityOf(a_thread->Param(0), target);
    AiState::WeaponSystem* weapons = client->GetWeaponSystem();
    a_thread->PushInt(weapons ? weapons->SelectBestWeapon(target) : 0);
    return GM_OK;
}

int gmBot::gmfGetRandomWeapon(gmThread* a_thread)
{
    GM_BOT_THIS(client);
    AiState::WeaponSystem* weapons = client->GetWeaponSystem();
    std::vector<int> ids;
    if (weapons)
        for (const WeaponPtr& weapon : weapons->GetWeaponList())
            if (weapon && ids.size() < 64)
                ids.push_back(weapon->GetWeaponID());
    // The empty test also keeps the remainder from dividing by zero. With ids 3, 5 and 8 and a
    // random number of 7, 7 % 3 is 1 and weapon 5 is picked.
    const int picked = ids.empty() ? 0 : ids[static_cast<size_t>(rand()) % ids.size()];
    if (picked)
        a_thread->PushInt(picked);
    else
        a_thread->PushNull();
    return GM_OK;
}

int gmBot::gmfHasWeapon(gmThread* a_thread)
{
    GM_BOT_THIS(client);
    GM_BOT_CHECK(gmBotArgs::NeedParams(a_thread, 1));
    int id = 0;
    GM_BOT_CHECK(gmBotArgs::Int(a_thread, 0, id));
    // The answer covers possession alone; ammunition is a matter for gmfHasAmmo or
    // gmfHasAnyWeapon.
    a_thread->PushInt(BotCarriedWeapon(client->GetWeaponSystem(), id) ? 1 : 0);
    return GM_OK;
}

int gmBot::gmfHasAmmo(gmThread* a_thread)
{
    GM_BOT_THIS(client);
    if (a_thread->GetNumParams() >= 3)
    {
        gmBotArgs::Log(a_thread, "Expected 0 or 1 or 2 parameters");
        return GM_EXCEPTION;
    }
    int id = 0, amount = 0;
    GM_BOT_CHECK(gmBotArgs::OptionalInt(a_thread, 0, 0, id));
    GM_BOT_CHECK(gmBotArgs::OptionalKind(a_thread, 1, GM_INT, "int"));
    amount = a_thread->Param(1).GetIntSafe(0);
    AiState::WeaponSystem* weapons = client->GetWeaponSystem();
    // As in gmfGetAmmo, a null id means the weapon in hand. The amount may be given with either
    // choice.
    const WeaponPtr weapon = a_thread->Param(0).IsNull()
                                 ? (weapons ? weapons->GetCurrentWeapon() : WeaponPtr())
                                 : BotCarriedWeapon(weapons, id);
    bool has = false;
    if (weapon && weapon->GetFireMode(Primary).IsDefined())
    {
        const WeaponFireMode& fire = weapon->GetFireMode(Primary);
        // A weapon that needs no ammunition passes whatever amount was asked for.
        if (!fire.CheckFlag(Weapon::RequiresAmmo))
            has = true;
        else if (amount > 0)
            has = fire.m_AmmoCurrent >= amount || fire.m_ClipCurrent >= amount;
        else
            has = fire.m_AmmoCurrent > 0 || fire.m_ClipCurrent > 0;
    }
    a_thread->PushInt(has ? 1 : 0);
    return GM_OK;
}

// Returns the first listed weapon that passes the tests. A results table changes the work: the
// loop then goes through the whole list and marks each passing id with 1. Entries already in that
// table are not removed.
int gmBot::gmfHasAnyWeapon(gmThread* a_thread)
{
    GM_BOT_THIS(client);
    GM_BOT_CHECK(gmBotArgs::NeedParams(a_thread, 1));
    gmTableObject* ids = nullptr;
    GM_BOT_CHECK(gmBotArgs::Table(a_thread, 0, ids));
    GM_BOT_CHECK(gmBotArgs::OptionalKind(a_thread, 1, GM_TABLE, "table"));
    GM_BOT_CHECK(gmBotArgs::OptionalKind(a_thread, 2, GM_TABLE, "table"));
    gmMachine* machine = a_thread->GetMachine();
    gmTableObject* options = a_thread->Param(1).GetTableObjectSafe();
    gmTableObject* results = a_thread->Param(2).GetTableObjectSafe();
    const bool checkAmmo = BotOptionOn(machine, options, "CheckAmmo");
    const bool checkCharged = BotOptionOn(machine, options, "CheckCharged");
    AiState::WeaponSystem* weapons = client->GetWeaponSystem();
    int first = 0;
    gmTableIterator it;
    // The walk follows the table's own iteration order, which need not be the order written in the
    // script. Without a weapon system it does not start, and the result is 0.
    for (gmTableNode* node = weapons ? ids->GetFirst(it) : nullptr; node; node = ids->GetNext(it))
    {
        const gmVariable value = node->GetValue();
        const WeaponPtr weapon =
            value.IsInt() ? BotCarriedWeapon(weapons, value.GetInt()) : nullptr;
        // Values that are not ints and weapons that are not carried are skipped without a message,
        // unlike the class tables, where a wrong type is refused.
        if (!weapon)
            continue;
        const WeaponFireMode& fire = weapon->GetFireMode(Primary);
        const bool ammo = !checkAmmo || BotHasSomeAmmo(fire);
        const bool charged =
            !checkCharged || InterfaceFuncs::IsWeaponCharged(client, value.GetInt(), Primary);
        if (!ammo || !charged)
            continue;
        if (!first)
            first = value.GetInt();
        // Without a results table one match answers the question, so the search ends here.
        if (!results)
            break;
        results->Set(machine, value.GetInt(), gmVariable(1));
    }
    a_thread->PushInt(first);
    return GM_OK;
}

int gmBot::gmfGetMostDesiredAmmo(gmThread* a_thread)
{
    GM_BOT_THIS(client);
    GM_BOT_CHECK(gmBotArgs::NeedParams(a_thread, 1));
    gmTableObject* table = nullptr;
    GM_BOT_CHECK(gmBotArgs::Table(a_thread, 0, table));
    // Starting at zero with a strict comparison means that a weapon with no need for ammunition
    // cannot win, and on a tie the earlier weapon stays. When nothing is low, the table gets
    // desire 0, type 0 and amount 1.
    float bestDesire = 0.f;
    int bestId = 0, bestAmount = 1;
    if (AiState::WeaponSystem* weapons = client->GetWeaponSystem())
        for (const WeaponPtr& weapon : weapons->GetWeaponList())
        {
            if (!weapon)
                continue;
            // Refreshes the counts first, since the low-ammunition test below depends on them.
            weapon->UpdateAmmo(Primary);
            const WeaponFireMode& fire = weapon->GetFireMode(Primary);
            if (!fire.IsDefined())
                continue;
            // Being exactly at the threshold already counts as low.
            const float desire =
                fire.m_AmmoCurrent <= fire.m_LowAmmoThreshold ? fire.m_LowAmmoPriority : 0.f;
            if (desire > bestDesire)
            {
                bestDesire = desire;
                bestId = weapon->GetWeaponID();
                // The target is at least one more than the threshold, the first count that is no
                // longer low: a threshold of 10 with a configured amount of 5 gives 11. The
                // addition is done in long long, so a threshold at the int limit does not
                // overflow.
                bestAmount =
                    std::max(Utils::HoldToInt(static_cast<long long>(fire.m_LowAmmoThreshold) + 1),
                             fire.m_LowAmmoGetAmmoAmount);
            }
        }
    gmMachine* machine = a_thread->GetMachine();
    table->Set(machine, "Desire", gmVariable(bestDesire));
    table->Set(machine, "AmmoType", gmVariable(bestId));
    table->Set(machine, "GetAmmo", gmVariable(bestAmount));
    return GM_OK;
}

int gmBot::gmfIsWeaponCharged(gmThread* a_thread)
{
    GM_BOT_THIS(client);
    GM_BOT_CHECK(gmBotArgs::NeedParams(a_thread, 1));
    int id = 0, modeNumber = 0;
    GM_BOT_CHECK(gmBotArgs::Int(a_thread, 0, id));
    GM_BOT_CHECK(gmBotArgs::OptionalInt(a_thread, 1, 0, modeNumber));
    // The id is handed on without checking that the bot carries the weapon, whereas
    // gmfHasAnyWeapon makes that check before it asks about the charge.
    a_thread->PushInt(
        InterfaceFuncs::IsWeaponCharged(client, id, Weapon::GetFireMode(modeNumber)) ? 1 : 0);
    return GM_OK;
}
