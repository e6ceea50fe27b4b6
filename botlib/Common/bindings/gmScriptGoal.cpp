// The script type "Goal": goal scripts define script goals through it, and a
// running goal's callbacks use it to move, aim, ask for weapons, wait for
// events, set finish criteria, watch and mark map goals.
#include "ScriptGoal.h"

#include "BotMessages.h"
#include "Client.h"
#include "EngineFuncs.h"
#include "IGame.h"
#include "IGameManager.h"
#include "Logger.h"
#include "WeaponSystem.h"

#include "gmBind.h"
#include "gmCall.h"
#include "gmLibHelpers.h"
#include "gmMachine.h"
#include "gmTableObject.h"
#include "gmThread.h"
#include "gmbinder2.h"

#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

// Exposes native script goals to scripts, as methods in the gmScriptGoal struct and as properties
// served by getter and setter functions. A method call looks up the goal behind this, checks its
// arguments, forwards to the goal and answers with a machine code: go on, fail, block, yield or
// kill the thread. Waiting calls block the script thread on signal values until one of them
// arrives. The functions at the end tie goals to their script objects: they register the type,
// wrap a goal, cut an object off from its goal, copy its table and pass script errors on to the
// goal.
struct gmScriptGoal;
typedef gmBind<AiState::ScriptGoal, gmScriptGoal> gmScriptGoalType;

namespace
{
#define GOAL_LOG(...) a_thread->GetMachine()->GetLog().LogEntry(__VA_ARGS__)

// the goal behind this, or a logged script error
#define GOAL_THIS(VAR)                                                                             \
    AiState::ScriptGoal* VAR = gmScriptGoalType::GetThisObject(a_thread);                          \
    if (!VAR)                                                                                      \
    {                                                                                              \
        GOAL_LOG("Script Function on NULL object");                                                \
        return GM_EXCEPTION;                                                                       \
    }

const char* GoalTypeName(gmThread* a_thread, int index)
{
    return a_thread->GetMachine()->GetTypeName(a_thread->ParamType(index));
}

// a script number of seconds as milliseconds, kept in the int range
int GoalSecondsToMs(float seconds)
{
    // Scripts count in seconds, the goal in milliseconds: 1.5 gives 1500. A large number such as
    // 3000000 seconds would be 3000000000 ms, more than a 32-bit int holds, and converting such a
    // float directly is undefined in C++, so the conversion saturates instead.
    return gmFloatToIntSaturate(seconds * 1000.f);
}

// ---- map goal arguments ------------------------------------------------------------------

enum MapGoalArg
{
    // The kinds an argument can be. Callers need them apart because they answer differently: a
    // script object whose goal no longer exists gets another message than a value of the wrong
    // type, and the mark methods let null through.
    MapGoalArgGoal,
    MapGoalArgNull,
    MapGoalArgGone,
    MapGoalArgOther
};

// Sorts an argument into one of the kinds above and puts a shared pointer to the goal in out. The
// pointer holds a goal just when the result is MapGoalArgGoal; out is reset first, so nothing from
// an earlier use stays in it on the other ways out.
MapGoalArg ReadMapGoalArg(gmThread* a_thread, int index, MapGoalPtr& out)
{
    const gmVariable& value = a_thread->Param(index);
    out.reset();
    if (value.IsNull())
        return MapGoalArgNull;
    // m_ClassType is compared with GM_NULL as well, so that MapGoalArgOther is the answer while
    // the MapGoal class has no script type yet. The type is checked before MapGoalOf is asked,
    // which makes a null answer there mean a lost goal and not a wrong type.
    if (gmBind2::ClassBase<MapGoal>::m_ClassType == GM_NULL ||
        value.m_type != gmBind2::ClassBase<MapGoal>::m_ClassType)
        return MapGoalArgOther;
    MapGoal* goal = MapGoalOf(a_thread->GetMachine(), value);
    out = goal ? goal->GetSmartPtr() : MapGoalPtr();
    return out ? MapGoalArgGoal : MapGoalArgGone;
}

void LogExpectingMapGoal(gmThread* a_thread, int index, const char* format)
{
    char text[1024];
    a_thread->Param(index).AsStringWithType(a_thread->GetMachine(), text, sizeof(text));
    GOAL_LOG(format, "MapGoal", text);
}

// the serial number named by a MapGoal object or an int; false after a logged error
bool ReadGoalSerial(gmThread* a_thread, int index, const char* wrongKind, int& serial)
{
    // An int is taken as a serial number at once, without looking up whether a goal has it. A
    // MapGoal object gives its own number. Null is refused with the wrongKind message, as it falls
    // under default, and serial is left alone on failure.
    if (a_thread->Param(index).IsInt())
    {
        serial = a_thread->Param(index).GetInt();
        return true;
    }
    MapGoalPtr goal;
    switch (ReadMapGoalArg(a_thread, index, goal))
    {
    case MapGoalArgGoal:
        serial = goal->GetSerialNum();
        return true;
    case MapGoalArgGone:
        GOAL_LOG("error retrieving %s", "MapGoal");
        return false;
    default:
        LogExpectingMapGoal(a_thread, index, wrongKind);
        return false;
    }
}

// ---- paths -------------------------------------------------------------------------------

// the options of a movement call: radius parameter, calling thread, options table
AiState::MoveOptions ReadMoveOptions(gmThread* a_thread, int radiusIndex)
{
    // Reads two neighbouring arguments: the radius at radiusIndex and the options table right
    // after it. Goto passes 1, as the target comes first, and GotoRandom passes 0. An argument
    // that is missing or of another type is passed over without an error and leaves the default.
    AiState::MoveOptions options;
    const gmVariable& radius = a_thread->Param(radiusIndex);
    if (radius.IsNumber())
        options.Radius = radius.GetFloatSafe();
    options.ThreadId = a_thread->GetId();
    if (gmTableObject* table = a_thread->Param(radiusIndex + 1).GetTableObjectSafe())
        options.FromTable(a_thread->GetMachine(), table);
    return options;
}

// waits for the path result; a request that did not start gives PATH_FAILED
int WaitForPath(gmThread* a_thread, bool started, bool yieldWhenRefused)
{
    const int refused = AiState::ScriptGoal::PATH_FAILED;
    // A request that started makes the thread block on the two path results, and the one signalled
    // later becomes the value of the script's call. -1 means that the thread is now blocked; a
    // lower number means that blocking failed, and the thread is killed.
    if (started)
    {
        const gmVariable values[2] = {
            gmVariable(static_cast<int>(AiState::ScriptGoal::PATH_SUCCESS)), gmVariable(refused)};
        const int result = a_thread->GetMachine()->Sys_Block(a_thread, 2, values, false);
        if (result == -1)
            return GM_SYS_BLOCK;
        if (result < -1)
            return GM_SYS_KILL;
    }
    a_thread->PushInt(refused);
    // Yielding gives up the rest of this run, so a script that calls Goto in a loop until it works
    // can't spin on a refused request without a pause. RouteTo passes false, and its script goes
    // on at once.
    return yieldWhenRefused ? GM_SYS_YIELD : GM_OK;
}

// blocks on event values; a pending one is the result at once
int WaitForEvents(gmThread* a_thread, const std::vector<gmVariable>& values)
{
    // Sys_Block answers with the index of a value already signalled, or with a negative number.
    // Index 1 hands the second value of the list to the script without a wait, -1 suspends the
    // thread and anything lower ends it.
    const int result = a_thread->GetMachine()->Sys_Block(
        a_thread, static_cast<int>(values.size()), values.empty() ? nullptr : values.data(), false);
    if (result >= 0)
    {
        a_thread->Push(values[static_cast<size_t>(result)]);
        return GM_OK;
    }
    return result == -1 ? GM_SYS_BLOCK : GM_SYS_KILL;
}

// ---- selection limits -------------------------------------------------------------------------

bool LimitParamsGiven(gmThread* a_thread)
{
    if (a_thread->GetNumParams() >= 1)
        return true;
    GOAL_LOG("expecting %d param(s)", 1);
    return false;
}

bool LimitIntParam(gmThread* a_thread, int index, int& value)
{
    if (!gmCheckParam(a_thread, index, GM_INT, "int"))
        return false;
    value = a_thread->Param(index).GetInt();
    return true;
}

int Limit32(gmThread* a_thread, BitFlag32& mask, bool allBut)
{
    if (!LimitParamsGiven(a_thread))
        return GM_EXCEPTION;
    // The mask is rebuilt from scratch, so a second call replaces the first one's limit. allBut
    // turns the start value and the direction round: LimitToClass(1, 3) starts at 0 and sets bits
    // to reach 2 | 8 = 10, while LimitToNoClass(2) starts with all bits set and clears one, which
    // gives 0xFFFFFFFB.
    mask.m_Flags = allBut ? static_cast<obint32>(0xFFFFFFFFu) : 0;
    for (int i = 0; i < a_thread->GetNumParams(); ++i)
    {
        int number = 0;
        if (!LimitIntParam(a_thread, i, number))
            return GM_EXCEPTION;
        const obuint32 bit = 1u << (static_cast<obuint32>(number) & 31u);
        obuint32 flags = static_cast<obuint32>(mask.m_Flags);
        flags = allBut ? (flags & ~bit) : (flags | bit);
        mask.m_Flags = static_cast<obint32>(flags);
    }
    return GM_OK;
}

int Limit64(gmThread* a_thread, BitFlag64& mask)
{
    if (!LimitParamsGiven(a_thread))
        return GM_EXCEPTION;
    mask.m_Flags = 0;
    for (int i = 0; i < a_thread->GetNumParams(); ++i)
    {
        int number = 0;
        if (!LimitIntParam(a_thread, i, number))
            return GM_EXCEPTION;
        // The 1 has to be 64 bits wide before the shift, since shifting a 32-bit 1 by 40 would be
        // undefined. Flag 40 then sets bit 40, and the & 63 folds larger numbers back into the
        // mask. As in Limit32, the old limit is gone before the first argument is read.
        mask.m_Flags |= obuint64(1) << (static_cast<obuint32>(number) & 63u);
    }
    return GM_OK;
}
} // namespace

// Holds the static hooks for gmBind: how to name, make, free and print a goal, and how to register
// its methods and properties. It has no state of its own; the goal a method works on comes from
// the script thread through GOAL_THIS.
struct gmScriptGoal
{
    static const bool HasDebugInfo = false;
    static const char* GetTypeName() { return "Goal"; }

    // Goal(name): a goal of no bot, freed with its script object
    static AiState::ScriptGoal* Constructor(gmThread* a_thread)
    {
        if (a_thread->ParamType(0) != GM_STRING)
            return nullptr;
        return new AiState::ScriptGoal(a_thread->ParamString(0));
    }
    static void Destructor(AiState::ScriptGoal* goal) { delete goal; }
    static void DebugInfo(gmObject*, gmMachine*, gmDebugChildInfoCallback) {}

    static void AsString(AiState::ScriptGoal* goal, char* buffer, int length)
    {
        // A goal without a bot, or whose bot has no name, prints with an empty second part, as in
        // Behavior(Roam, ). The std::string made by HashToString lives until the snprintf call is
        // over, so its c_str stays valid for that time.
        const char* botName = "";
        Client* bot = goal->GetClient();
        if (bot && g_EngineFuncs)
            if (const char* name = g_EngineFuncs->GetEntityName(bot->GetGameEntity()))
                botName = name;
        snprintf(buffer, static_cast<size_t>(length), "Behavior(%s, %s)",
                 Utils::HashToString(goal->GetNameHash()).c_str(), botName);
    }

    // ---- selection limits ----

    static int gmfLimitToClass(gmThread* a_thread)
    {
        GOAL_THIS(goal);
        return Limit32(a_thread, goal->OnlyClass(), false);
    }
    static int gmfLimitToNoClass(gmThread* a_thread)
    {
        GOAL_THIS(goal);
        return Limit32(a_thread, goal->OnlyClass(), true);
    }
    static int gmfLimitToTeam(gmThread* a_thread)
    {
        GOAL_THIS(goal);
        return Limit32(a_thread, goal->OnlyTeam(), false);
    }
    static int gmfLimitToRole(gmThread* a_thread)
    {
        GOAL_THIS(goal);
        return Limit32(a_thread, goal->OnlyRole(), false);
    }
    static int gmfLimitToPowerUp(gmThread* a_thread)
    {
        GOAL_THIS(goal);
        return Limit64(a_thread, goal->OnlyPowerUp());
    }
    static int gmfLimitToNoPowerup(gmThread* a_thread)
    {
        GOAL_THIS(goal);
        return Limit64(a_thread, goal->OnlyNoPowerUp());
    }
    static int gmfLimitToEntityFlag(gmThread* a_thread)
    {
        GOAL_THIS(goal);
        return Limit64(a_thread, goal->OnlyEntFlag());
    }
    static int gmfLimitToNoEntityFlag(gmThread* a_thread)
    {
        GOAL_THIS(goal);
        return Limit64(a_thread, goal->OnlyNoEntFlag());
    }
    static int gmfLimitToWeapon(gmThread* a_thread)
    {
        GOAL_THIS(goal);
        if (!LimitParamsGiven(a_thread))
            return GM_EXCEPTION;
        // The 128 bits lie in two halves. Weapon 10 sets bit 10 of m_Lo, weapon 70 sets bit 70 &
        // 63 = 6 of m_Hi. Assigning a fresh BitFlag128 drops the earlier weapon list, so a call
        // replaces the limit.
        goal->m_OnlyWeapon = BitFlag128();
        for (int i = 0; i < a_thread->GetNumParams(); ++i)
        {
            int id = 0;
            if (!LimitIntParam(a_thread, i, id))
                return GM_EXCEPTION;
            const obuint64 bit = obuint64(1) << (static_cast<obuint32>(id) & 63u);
            if (id >= 0 && id < 64)
                goal->m_OnlyWeapon.m_Lo |= bit;
            else
                goal->m_OnlyWeapon.m_Hi |= bit;
        }
        return GM_OK;
    }
    static int gmfLimitToTargetClass(gmThread* a_thread)
    {
        GOAL_THIS(goal);
        return Limit32(a_thread, goal->m_OnlyTargetClass, false);
    }
    static int gmfLimitToTargetTeam(gmThread* a_thread)
    {
        GOAL_THIS(goal);
        return Limit32(a_thread, goal->m_OnlyTargetTeam, false);
    }
    static int gmfLimitToTargetWeapon(gmThread* a_thread)
    {
        GOAL_THIS(goal);
        return Limit32(a_thread, goal->m_OnlyTargetWeapon, false);
    }
    static int gmfLimitToTargetPowerUp(gmThread* a_thread)
    {
        GOAL_THIS(goal);
        return Limit64(a_thread, goal->m_OnlyTargetPowerUp);
    }
    static int gmfLimitToTargetNoPowerUp(gmThread* a_thread)
    {
        GOAL_THIS(goal);
        return Limit64(a_thread, goal->m_OnlyTargetNoPowerUp);
    }
    static int gmfLimitToTargetEntityFlag(gmThread* a_thread)
    {
        GOAL_THIS(goal);
        return Limit64(a_thread, goal->m_OnlyTargetEntFlag);
    }
    static int gmfLimitToTargetNoEntityFlag(gmThread* a_thread)
    {
        GOAL_THIS(goal);
        return Limit64(a_thread, goal->m_OnlyTargetNoEntFlag);
    }
    static int gmfLimitToNoTarget(gmThread* a_thread)
    {
        GOAL_THIS(goal);
        // Having no target is marked as bit 0 of the target class mask. The flag is added to what
        // the mask holds, whereas LimitToTargetClass rebuilds the same mask, so calling that one
        // afterwards drops this flag unless 0 is among its arguments.
        goal->m_OnlyTargetClass.SetFlag(0);
        return GM_OK;
    }
    // Sets a script function as a condition for the goal, with an optional delay in seconds and an
    // optional flag. The three arguments are checked in turn before anything is changed, so a bad
    // delay is an error even where a null function asks for the condition to be removed.
    static int gmfLimitTo(gmThread* a_thread)
    {
        GOAL_THIS(goal);
        GM_CHECK_NUM_PARAMS(1);
        const gmVariable& function = a_thread->Param(0);
        if (!function.IsNull() && function.m_type != GM_FUNCTION)
        {
            GOAL_LOG("expecting param %d as function, got %s", 0, GoalTypeName(a_thread, 0));
            return GM_EXCEPTION;
        }
        const gmVariable& delay = a_thread->Param(1);
        if (!delay.IsNull() && !delay.IsNumber())
        {
            GOAL_LOG("expecting param %d as %s or %s, got %s", 1, "float", "int",
                     GoalTypeName(a_thread, 1));
            return GM_EXCEPTION;
        }
        const gmVariable& onlyActive = a_thread->Param(2);
        if (!onlyActive.IsNull() && !onlyActive.IsInt())
        {
            GOAL_LOG("expecting param %d as %s, got %s", 2, "int", GoalTypeName(a_thread, 2));
            return GM_EXCEPTION;
        }
        if (function.IsNull())
        {
            goal->ClearLimitTo();
            return GM_OK;
        }
        goal->LimitTo(*a_thread->GetThis(), function.GetFunctionObjectSafe(),
                      delay.IsNumber() ? GoalSecondsToMs(delay.GetFloatSafe()) : 0,
                      onlyActive.IsInt() && onlyActive.GetInt() != 0);
        return GM_OK;
    }

    // ---- control ----

    static int gmfIsActive(gmThread* a_thread)
    {
        GOAL_THIS(goal);
        a_thread->PushInt(goal->IsActive() ? 1 : 0);
        return GM_OK;
    }
    static int gmfFinished(gmThread* a_thread)
    {
        GOAL_THIS(goal);
        goal->SetFinished();
        // Killing the thread means that script lines after Finished() don't run. The goal has to
        // be marked first, as the script has no later point at which to do it.
        return GM_SYS_KILL;
    }
    // Starts a function as a thread of its own that shares the caller's this, and gives the script
    // its id. ForkThread(f, a, b) runs f(a, b): argument 0 is the function, so copying starts at
    // 1. The script gets 0 if the call could not be set up.
    static int gmfThreadFork(gmThread* a_thread)
    {
        GOAL_THIS(goal);
        GM_CHECK_FUNCTION_PARAM(function, 0);
        gmMachine* machine = a_thread->GetMachine();
        gmCall call;
        if (!call.BeginFunction(machine, function, *a_thread->GetThis(), true))
        {
            a_thread->PushInt(0);
            return GM_OK;
        }
        for (int i = 1; i < a_thread->GetNumParams(); ++i)
            call.AddParam(a_thread->Param(i));
        call.End();
        const int threadId = call.GetThreadId();
        // Recording the id is what lets KillThread find the thread through the goal later. An id
        // of 0 stands for no thread and isn't recorded.
        if (threadId)
            goal->AddForkThreadId(threadId);
        a_thread->PushInt(threadId);
        return GM_OK;
    }
    static int gmfThreadKill(gmThread* a_thread)
    {
        GOAL_THIS(goal);
        GM_CHECK_NUM_PARAMS(1);
        GM_CHECK_INT_PARAM(threadId, 0);
        // A thread that names itself is ended through the return code, because deleting it from
        // inside its own call would pull it away from under the machine. Other ids go to the goal,
        // and the script gets 1 or 0 for whether DeleteForkThread did it.
        if (threadId == a_thread->GetId())
            return GM_SYS_KILL;
        a_thread->PushInt(goal->DeleteForkThread(threadId) ? 1 : 0);
        return GM_OK;
    }
    static int gmfSignal(gmThread* a_thread)
    {
        GOAL_THIS(goal);
        for (int i = 0; i < a_thread->GetNumParams(); ++i)
            goal->InternalSignal(a_thread->Param(i));
        return GM_OK;
    }

    // ---- paths ----

    static int gmfGoto(gmThread* a_thread)
    {
        GOAL_THIS(goal);
        GM_CHECK_NUM_PARAMS(1);
        // Takes a single point or a table of points. The points of a table are copied out first,
        // and a value that isn't a vector fails the call before movement is requested, so the bot
        // isn't sent off on half a list. Either form then waits in WaitForPath, which yields when
        // the request was refused.
        const gmVariable& where = a_thread->Param(0);
        const AiState::MoveOptions options = ReadMoveOptions(a_thread, 1);
        bool started = false;
        if (where.IsVector())
        {
            Vector3f point;
            where.GetVector(point.X(), point.Y(), point.Z());
            started = goal->Goto(point, options);
        }
        else if (gmTableObject* table = where.GetTableObjectSafe())
        {
            std::vector<Vector3f> points;
            gmTableIterator it;
            for (gmTableNode* node = table->GetFirst(it); node; node = table->GetNext(it))
            {
                const gmVariable value = node->GetValue();
                if (!value.IsVector())
                {
                    GOAL_LOG("expecting param 1 as table of vectors, got %s",
                             a_thread->GetMachine()->GetTypeName(value.m_type));
                    return GM_EXCEPTION;
                }
                Vector3f point;
                value.GetVector(point.X(), point.Y(), point.Z());
                points.push_back(point);
            }
            started = goal->Goto(points, options);
        }
        else
        {
            GOAL_LOG("expecting param 1 as vector or table, got %s", GoalTypeName(a_thread, 0));
            return GM_EXCEPTION;
        }
        return WaitForPath(a_thread, started, true);
    }
    // Starts the move and returns 1 or 0 at once for whether it was accepted. A 1 says nothing
    // about arrival; scripts learn that from DidPathSucceed and DidPathFail. Unlike Goto it takes
    // one point and no table.
    static int gmfGotoAsync(gmThread* a_thread)
    {
        GOAL_THIS(goal);
        GM_CHECK_NUM_PARAMS(1);
        if (!a_thread->Param(0).IsVector())
        {
            GOAL_LOG("expecting param %d as vec3, got %s", 0, GoalTypeName(a_thread, 0));
            return GM_EXCEPTION;
        }
        Vector3f point;
        a_thread->Param(0).GetVector(point.X(), point.Y(), point.Z());
        a_thread->PushInt(goal->Goto(point, ReadMoveOptions(a_thread, 1)) ? 1 : 0);
        return GM_OK;
    }
    static int gmfGotoRandom(gmThread* a_thread)
    {
        GOAL_THIS(goal);
        GM_CHECK_NUM_PARAMS(1);
        return WaitForPath(a_thread, goal->GotoRandom(ReadMoveOptions(a_thread, 0)), true);
    }
    static int gmfGotoRandomAsync(gmThread* a_thread)
    {
        GOAL_THIS(goal);
        GM_CHECK_NUM_PARAMS(1);
        a_thread->PushInt(goal->GotoRandom(ReadMoveOptions(a_thread, 0)) ? 1 : 0);
        return GM_OK;
    }
    static int gmfRouteTo(gmThread* a_thread)
    {
        GOAL_THIS(goal);
        MapGoalPtr given;
        if (ReadMapGoalArg(a_thread, 0, given) != MapGoalArgGoal)
        {
            GOAL_LOG("Expected MapGoal as parameter 0, got %s", GoalTypeName(a_thread, 0));
            return GM_EXCEPTION;
        }
        // The goal is looked up again under its name, so the route runs to the goal the manager
        // lists, which need not be the very object the script passed.
        const MapGoalPtr listed = GoalManager::GetInstance()->GetGoal(given->GetName());
        return WaitForPath(a_thread, goal->RouteTo(listed, ReadMoveOptions(a_thread, 1)), false);
    }
    static int gmfStop(gmThread* a_thread)
    {
        GOAL_THIS(goal);
        goal->Stop();
        return GM_OK;
    }
    static int gmfDidPathSucceed(gmThread* a_thread)
    {
        GOAL_THIS(goal);
        a_thread->PushInt(goal->DidPathSucceed() ? 1 : 0);
        return GM_OK;
    }
    static int gmfDidPathFail(gmThread* a_thread)
    {
        GOAL_THIS(goal);
        a_thread->PushInt(goal->DidPathFail() ? 1 : 0);
        return GM_OK;
    }
    // Writes into a table supplied by the script instead of returning a new one, so a script can
    // reuse the same table. Its keys reason, time, waypoint, position and target are overwritten,
    // others stay.
    static int gmfGetPathFailureDetails(gmThread* a_thread)
    {
        GOAL_THIS(goal);
        GM_CHECK_TABLE_PARAM(table, 0);
        gmMachine* machine = a_thread->GetMachine();
        // Setting keys allocates on the script heap, and a collection in the middle could hit
        // objects still in use here. The guard keeps the collector off until the function returns.
        DisableGCInScope gcOff(machine);
        // The order has to follow the numbers of GetFailType, as the value is used as an index.
        // Anything outside 1..3 reads slot 0, so an unknown type reports none instead of reading
        // past the array.
        static const char* const reasons[] = {"none", "no_path", "blocked", "interrupted"};
        const int failed = static_cast<int>(goal->GetFailType());
        table->Set(machine, "reason", reasons[failed >= 1 && failed <= 3 ? failed : 0]);
        const AiState::ScriptGoal::PathFailureDetails& details = goal->GetPathFailureDetails();
        table->Set(machine, "time", gmVariable(static_cast<float>(details.m_Time) / 1000.f));
        table->Set(machine, "waypoint", gmVariable(details.m_Waypoint));
        table->Set(
            machine, "position",
            gmVariable(details.m_Position.X(), details.m_Position.Y(), details.m_Position.Z()));
        table->Set(machine, "target",
                   gmVariable(details.m_Target.X(), details.m_Target.Y(), details.m_Target.Z()));
        return GM_OK;
    }

    // ---- aiming and weapons ----

    // a request's priority is one of the scale's, Zero to Override
    static bool RequestPriorityInRange(gmThread* a_thread, int priority)
    {
        // The number comes straight from a script and is cast to ePriority later, so the range has
        // to be checked before that cast. Both ends are allowed.
        if (priority >= Priority::Zero && priority <= Priority::Override)
            return true;
        GOAL_LOG("priority %d is outside %d..%d", priority, static_cast<int>(Priority::Zero),
                 static_cast<int>(Priority::Override));
        return false;
    }

    static int gmfAddAimRequest(gmThread* a_thread)
    {
        GOAL_THIS(goal);
        GM_CHECK_INT_PARAM(priority, 0);
        if (!RequestPriorityInRange(a_thread, priority))
            return GM_EXCEPTION;
        if (!gmCheckOptionalParam(a_thread, 1, GM_STRING) ||
            !gmCheckOptionalParam(a_thread, 2, GM_VEC3))
            return GM_EXCEPTION;
        // A missing aim type means a world position, and a missing vector means ZERO. The text is
        // compared without regard to case, so Facing works as well as facing; an unknown word is
        // an error and does not fall back to the default.
        AiState::Aimer::AimType type = AiState::Aimer::WorldPosition;
        if (const char* text = a_thread->Param(1).GetCStringSafe(nullptr))
        {
            if (Utils::StringCompareNoCase(text, "position") == 0)
                type = AiState::Aimer::WorldPosition;
            else if (Utils::StringCompareNoCase(text, "facing") == 0)
                type = AiState::Aimer::WorldFacing;
            else if (Utils::StringCompareNoCase(text, "movedirection") == 0)
                type = AiState::Aimer::MoveDirection;
            else
            {
                GOAL_LOG("Invalid Aim Type");
                return GM_EXCEPTION;
            }
        }
        Vector3f vector = Vector3f::ZERO;
        if (a_thread->Param(2).IsVector())
            a_thread->Param(2).GetVector(vector.X(), vector.Y(), vector.Z());
        if (!goal->AddScriptAimRequest(static_cast<Priority::ePriority>(priority), type, vector))
        {
            GOAL_LOG("Unable to add aim request. Too many!");
            return GM_EXCEPTION;
        }
        return GM_OK;
    }
    static int gmfReleaseAimRequest(gmThread* a_thread)
    {
        GOAL_THIS(goal);
        if (AiState::Aimer* aimer = goal->BotAimer())
            aimer->ReleaseAimRequest(goal->GetNameHash());
        return GM_OK;
    }
    static AiState::WeaponSystem* WeaponsOf(AiState::ScriptGoal* goal)
    {
        // Null covers both a goal that has no bot and a bot without a weapon system. Adding or
        // updating a request treats it as a failure, releasing one as nothing to do.
        return goal->GetClient() ? goal->GetClient()->GetWeaponSystem() : nullptr;
    }
    static int gmfAddWeaponRequest(gmThread* a_thread)
    {
        GOAL_THIS(goal);
        GM_CHECK_NUM_PARAMS(1);
        int priority = Priority::High;
        int weaponId = 0;
        // The meaning of the first argument depends on the count: AddWeaponRequest(7) asks for
        // weapon 7 at priority High, while a call with two arguments puts the priority first. The
        // macros declare a local, hence the copies into the outer variables.
        if (a_thread->GetNumParams() >= 2)
        {
            GM_CHECK_INT_PARAM(given, 0);
            GM_CHECK_INT_PARAM(id, 1);
            priority = given;
            weaponId = id;
        }
        else
        {
            GM_CHECK_INT_PARAM(id, 0);
            weaponId = id;
        }
        if (!RequestPriorityInRange(a_thread, priority))
            return GM_EXCEPTION;
        AiState::WeaponSystem* weapons = WeaponsOf(goal);
        // The request is filed under the goal's name hash. UpdateWeaponRequest and
        // ReleaseWeaponRequest look for it by the same key, so an update needs a request made
        // earlier and raises an exception without one.
        if (!weapons || !weapons->AddWeaponRequest(static_cast<Priority::ePriority>(priority),
                                                   goal->GetNameHash(), weaponId))
        {
            GOAL_LOG("Unable to add weapon request. Too many!");
            return GM_EXCEPTION;
        }
        return GM_OK;
    }
    static int gmfReleaseWeaponRequest(gmThread* a_thread)
    {
        GOAL_THIS(goal);
        if (AiState::WeaponSystem* weapons = WeaponsOf(goal))
            weapons->ReleaseWeaponRequest(goal->GetNameHash());
        return GM_OK;
    }
    static int gmfUpdateWeaponRequest(gmThread* a_thread)
    {
        GOAL_THIS(goal);
        GM_CHECK_NUM_PARAMS(1);
        GM_CHECK_INT_PARAM(weaponId, 0);
        AiState::WeaponSystem* weapons = WeaponsOf(goal);
        if (!weapons || !weapons->UpdateWeaponRequest(goal->GetNameHash(), weaponId))
        {
            GOAL_LOG("Unable to update weapon request. Not Found!");
            return GM_EXCEPTION;
        }
        return GM_OK;
    }

    // ---- waiting for events ----

    static int gmfBlockForWeaponChange(gmThread* a_thread)
    {
        GOAL_THIS(goal);
        GM_CHECK_INT_PARAM(weaponId, 0);
        const gmVariable value(EventSignalValue(ACTION_WEAPON_CHANGE, weaponId));
        AiState::WeaponSystem* weapons = WeaponsOf(goal);
        const int current = weapons ? weapons->GetCurrentWeaponID() : 0;
        // If the weapon is already in hand no change to it is coming, and a thread that blocked
        // would wait for an event that may not arrive. The script gets at once the same value that
        // the event would have brought. 0 isn't accepted as a match, since it also stands for
        // having no weapon system.
        if (current != 0 && current == weaponId)
        {
            a_thread->Push(value);
            return GM_OK;
        }
        return WaitForEvents(a_thread, {value});
    }
    static int gmfBlockForWeaponFire(gmThread* a_thread)
    {
        GOAL_THIS(goal);
        GM_CHECK_INT_PARAM(weaponId, 0);
        return WaitForEvents(a_thread,
                             {gmVariable(EventSignalValue(ACTION_WEAPON_FIRE, weaponId))});
    }
    static int gmfBlockForVoiceMacro(gmThread* a_thread)
    {
        GOAL_THIS(goal);
        std::vector<gmVariable> values;
        for (int i = 0; i < a_thread->GetNumParams(); ++i)
        {
            GM_CHECK_INT_PARAM(macroId, i);
            values.push_back(gmVariable(EventSignalValue(PERCEPT_HEAR_VOICEMACRO, macroId)));
        }
        if (values.empty())
            a_thread->GetMachine()->Sys_RemoveSignals(a_thread);
        return WaitForEvents(a_thread, values);
    }

    // ---- criteria, watches, blackboard, marks ----

    static int gmfAddFinishCriteria(gmThread* a_thread)
    {
        GOAL_THIS(goal);
        GM_CHECK_NUM_PARAMS(2);
        IGame* game = CurrentGameObject();
        // The game object reads the criteria from the thread's own arguments, so their form is the
        // game's affair. Its message in errors becomes the log line; without a game the call fails
        // with an empty one.
        CheckCriteria criteria;
        StringStr errors;
        if (!game || !game->CreateCriteria(a_thread, criteria, errors))
        {
            GOAL_LOG("%s", errors.str().c_str());
            return GM_EXCEPTION;
        }
        a_thread->PushInt(goal->AddFinishCriteria(criteria) ? 1 : 0);
        return GM_OK;
    }
    static int gmfClearFinishCriteria(gmThread* a_thread)
    {
        GOAL_THIS(goal);
        if (!gmCheckOptionalParam(a_thread, 0, GM_INT))
            return GM_EXCEPTION;
        goal->ClearFinishCriteria(a_thread->ParamInt(0, 0) != 0);
        return GM_OK;
    }
    static int gmfQueryMapGoals(gmThread* a_thread)
    {
        GOAL_THIS(goal);
        return GetMapGoals(a_thread, goal->GetClient());
    }
    static int gmfWatchForMapGoalsInRadius(gmThread* a_thread)
    {
        GOAL_THIS(goal);
        GM_CHECK_NUM_PARAMS(2);
        GameEntity centre;
        const gmVariable& entity = a_thread->Param(0);
        // Entities are converted directly and ints are looked up by the engine, so an int needs
        // the engine pointer to be set. Without it an int runs into the same error as a wrong
        // type.
        if (entity.m_type == GM_ENTITY)
            centre.FromInt(entity.GetEntity());
        else if (entity.IsInt() && g_EngineFuncs)
            centre = g_EngineFuncs->EntityFromID(entity.GetInt());
        else
        {
            GOAL_LOG("expecting param %d gameentity or int param. got %s", 0,
                     GoalTypeName(a_thread, 0));
            return GM_EXCEPTION;
        }
        float radius = 0.f;
        if (!gmCheckNumberParam(a_thread, 1, radius))
            return GM_EXCEPTION;
        if (!gmCheckOptionalParam(a_thread, 2, GM_STRING) ||
            !gmCheckOptionalParam(a_thread, 3, GM_TABLE))
            return GM_EXCEPTION;
        // The query is put together in steps, first the bot, then the expression, then the table.
        // Errors are read from m_Error, so a single check after the last step covers them, and it
        // has to stay ahead of handing the query to the goal.
        GoalManager::Query query(0, nullptr);
        query.Bot(goal->GetClient());
        query.Expression(a_thread->Param(2).GetCStringSafe(""));
        if (gmTableObject* params = a_thread->Param(3).GetTableObjectSafe())
            query.FromTable(a_thread->GetMachine(), params);
        if (query.m_Error != GoalManager::Query::QueryOk)
        {
            GOAL_LOG("%s", query.QueryErrorString());
            return GM_EXCEPTION;
        }
        goal->WatchForMapGoalsInRadius(query, centre, radius);
        a_thread->PushInt(1);
        return GM_OK;
    }
    static int gmfClearWatchForMapGoalsInRadius(gmThread* a_thread)
    {
        GOAL_THIS(goal);
        goal->ClearWatchForMapGoalsInRadius();
        return GM_OK;
    }
    static int gmfWatchForEntityCategory(gmThread* a_thread)
    {
        GOAL_THIS(goal);
        GM_CHECK_NUM_PARAMS(1);
        GM_CHECK_TABLE_PARAM(table, 0);
        gmMachine* machine = a_thread->GetMachine();
        // Radius must be a number or the call fails. The other two keys are optional: without
        // Category the mask stays as it was made, and without RequireLOS the trace value is 0.
        const gmVariable radius = table->Get(machine, "Radius");
        if (!radius.IsNumber())
        {
            GOAL_LOG("Expected Radius");
            return GM_EXCEPTION;
        }
        BitFlag32 category;
        const gmVariable categories = table->Get(machine, "Category");
        // One category may be given as an int, several as a table whose values count and whose
        // keys don't. The & 31 keeps the flag within 32 bits: 5 stays 5 and 33 becomes 1.
        if (categories.IsInt())
            category.SetFlag(categories.GetInt() & 31);
        else if (gmTableObject* list = categories.GetTableObjectSafe())
        {
            gmTableIterator it;
            for (gmTableNode* node = list->GetFirst(it); node; node = list->GetNext(it))
            {
                const gmVariable value = node->GetValue();
                if (!value.IsInt())
                {
                    char text[256];
                    value.AsStringWithType(machine, text, sizeof(text));
                    GOAL_LOG("expected int, got %s", text);
                    return GM_EXCEPTION;
                }
                category.SetFlag(value.GetInt() & 31);
            }
        }
        const gmVariable los = table->Get(machine, "RequireLOS");
        const int trace = los.IsInt()     ? los.GetInt()
                          : los.IsFloat() ? gmFloatToIntSaturate(los.GetFloat())
                                          : 0;
        goal->WatchForEntityCategory(radius.GetFloatSafe(), category, trace);
        return GM_OK;
    }
    static int gmfDelayGetPriority(gmThread* a_thread)
    {
        GOAL_THIS(goal);
        float seconds = 0.f;
        if (!gmCheckNumberParam(a_thread, 0, seconds))
            return GM_EXCEPTION;
        goal->DelayGetPriority(GoalSecondsToMs(seconds));
        return GM_OK;
    }
    static int gmfBlackboardDelay(gmThread* a_thread)
    {
        GOAL_THIS(goal);
        GM_CHECK_NUM_PARAMS(1);
        float seconds = 0.f;
        if (!gmCheckNumberParam(a_thread, 0, seconds))
            return GM_EXCEPTION;
        int serial = 0;
        // With the time alone the delay goes on the goal's own map goal, which must then be set. A
        // second argument picks another one, as a MapGoal or as a serial number.
        if (a_thread->GetNumParams() < 2)
        {
            if (!goal->GetMapGoal())
            {
                GOAL_LOG("this.MapGoal is null");
                return GM_EXCEPTION;
            }
            serial = goal->GetMapGoal()->GetSerialNum();
        }
        else if (!ReadGoalSerial(a_thread, 1, "expecting %s or int, got %s", serial))
            return GM_EXCEPTION;
        // The seconds are passed on as they are, unlike in DelayGetPriority, which converts to
        // milliseconds first.
        goal->BlackboardDelay(seconds, serial);
        return GM_OK;
    }
    static int gmfBlackboardIsDelayed(gmThread* a_thread)
    {
        GOAL_THIS(goal);
        GM_CHECK_NUM_PARAMS(1);
        int serial = 0;
        if (!ReadGoalSerial(a_thread, 0, "expecting %s, got %s", serial))
            return GM_EXCEPTION;
        a_thread->PushInt(goal->BlackboardIsDelayed(serial) ? 1 : 0);
        return GM_OK;
    }

    // A pointer to member lets one routine drive MarkInProgress and MarkInUse, which share this
    // signature.
    typedef bool (AiState::ScriptGoal::*MarkOperation)(MapGoalPtr);

    // one routine for both marks
    static int gmfMarkTracker(gmThread* a_thread, MarkOperation mark)
    {
        GOAL_THIS(goal);
        // Without an argument the goal's own map goal is marked, and a refusal ends the goal: it
        // is set finished and the thread killed. A script therefore needs no test after
        // MarkInUse(), as its next line runs just when the mark was made.
        if (a_thread->GetNumParams() == 0)
        {
            if ((goal->*mark)(goal->GetMapGoal()))
            {
                a_thread->PushInt(1);
                return GM_OK;
            }
            goal->SetFinished();
            return GM_SYS_KILL;
        }
        MapGoalPtr given;
        switch (ReadMapGoalArg(a_thread, 0, given))
        {
        case MapGoalArgGone:
            GOAL_LOG("error retrieving %s", "MapGoal");
            return GM_EXCEPTION;
        case MapGoalArgOther:
            LogExpectingMapGoal(a_thread, 0, "expecting %s, got %s");
            return GM_EXCEPTION;
        default:
            break;
        }
        // With an argument a refusal is a plain 0 and the script decides what to do. Null gets
        // here as well, since ReadMapGoalArg reports it as a kind of its own, and is passed to the
        // mark as an empty pointer.
        a_thread->PushInt((goal->*mark)(given) ? 1 : 0);
        return GM_OK;
    }
    static int gmfMarkInProgress(gmThread* a_thread)
    {
        return gmfMarkTracker(a_thread, &AiState::ScriptGoal::MarkInProgress);
    }
    static int gmfMarkInUse(gmThread* a_thread)
    {
        return gmfMarkTracker(a_thread, &AiState::ScriptGoal::MarkInUse);
    }

    static void registerFunctions(gmMachine* a_machine);
    static void registerProperties();
};

// ---- properties -------------------------------------------------------------------------------

namespace
{
typedef AiState::ScriptGoal Goal;

// Property functions put the result in operand 0 and, when writing, find the new value in operand
// 1. Despite its name this pushes nothing on the thread: it makes a script string and stores it in
// operand 0.
void GoalPushText(gmThread* a_thread, gmVariable* a_operands, const std::string& text)
{
    a_operands[0].SetString(a_thread->GetMachine()->AllocStringObject(text.c_str()));
}

// Setters use this to skip values of the wrong type: value is left alone on false, the goal isn't
// changed, and the setter still returns true. A script that assigns a string to Disable thus gets
// no error from here.
bool GoalIntWritten(const gmVariable* a_operands, int& value)
{
    if (!a_operands[1].IsInt())
        return false;
    value = a_operands[1].GetInt();
    return true;
}

bool GoalGetName(Goal* goal, gmThread* a_thread, gmVariable* a_operands)
{
    GoalPushText(a_thread, a_operands, Utils::HashToString(goal->GetNameHash()));
    return true;
}
bool GoalSetName(Goal* goal, gmThread*, gmVariable* a_operands)
{
    if (const char* text = a_operands[1].GetCStringSafe(nullptr))
    {
        goal->SetName(text);
        goal->SetFollowUserName(std::string(text));
    }
    return true;
}

bool GoalGetParent(Goal* goal, gmThread* a_thread, gmVariable* a_operands)
{
    GoalPushText(a_thread, a_operands, goal->GetParentName());
    return true;
}
bool GoalSetParent(Goal* goal, gmThread*, gmVariable* a_operands)
{
    if (const char* text = a_operands[1].GetCStringSafe(nullptr))
        goal->SetParentName(text);
    return true;
}
bool GoalGetInsertBefore(Goal* goal, gmThread* a_thread, gmVariable* a_operands)
{
    GoalPushText(a_thread, a_operands, goal->GetInsertBeforeName());
    return true;
}
bool GoalSetInsertBefore(Goal* goal, gmThread*, gmVariable* a_operands)
{
    if (const char* text = a_operands[1].GetCStringSafe(nullptr))
        goal->SetInsertBeforeName(text);
    return true;
}
bool GoalGetInsertAfter(Goal* goal, gmThread* a_thread, gmVariable* a_operands)
{
    GoalPushText(a_thread, a_operands, goal->GetInsertAfterName());
    return true;
}
bool GoalSetInsertAfter(Goal* goal, gmThread*, gmVariable* a_operands)
{
    if (const char* text = a_operands[1].GetCStringSafe(nullptr))
        goal->SetInsertAfterName(text);
    return true;
}

bool GoalGetDisable(Goal* goal, gmThread*, gmVariable* a_operands)
{
    a_operands[0].SetInt(goal->IsUserDisabled() ? 1 : 0);
    return true;
}
bool GoalSetDisable(Goal* goal, gmThread*, gmVariable* a_operands)
{
    int value = 0;
    // The property is the reverse of the switch behind it: writing 1 to Disable calls
    // SetEnable(false), and writing 0 enables.
    if (GoalIntWritten(a_operands, value))
        goal->SetEnable(value == 0);
    return true;
}
bool GoalGetAutoAdd(Goal* goal, gmThread*, gmVariable* a_operands)
{
    // The state flag says don't and the property says do, so both directions invert: writing 0 to
    // AutoAdd sets State_DontAutoAdd, and a set flag reads as 0.
    a_operands[0].SetInt(goal->CheckStateFlag(State::State_DontAutoAdd) ? 0 : 1);
    return true;
}
bool GoalSetAutoAdd(Goal* goal, gmThread*, gmVariable* a_operands)
{
    int value = 0;
    if (GoalIntWritten(a_operands, value))
        goal->SetStateFlag(State::State_DontAutoAdd, value == 0);
    return true;
}

// The callback id is a template argument, so one body serves the callback properties and each of
// them gets a plain function pointer to register.
template <Goal::FunctionCallback CB>
bool GoalGetCallbackProperty(Goal* goal, gmThread*, gmVariable* a_operands)
{
    gmFunctionObject* function = goal->GetCallback(CB);
    if (function)
        a_operands[0].SetFunction(function);
    else
        a_operands[0].Nullify();
    return true;
}
template <Goal::FunctionCallback CB>
bool GoalSetCallbackProperty(Goal* goal, gmThread* a_thread, gmVariable* a_operands)
{
    // Only a function is taken. Writing null does nothing, so a callback can be replaced through
    // its property but not removed.
    if (gmFunctionObject* function = a_operands[1].GetFunctionObjectSafe())
        goal->SetCallback(CB, function, a_thread->GetMachine());
    return true;
}

bool GoalGetAimVector(Goal* goal, gmThread*, gmVariable* a_operands)
{
    const Vector3f& v = goal->GetAimVector();
    a_operands[0].SetVector(v.X(), v.Y(), v.Z());
    return true;
}
bool GoalSetAimVector(Goal* goal, gmThread*, gmVariable* a_operands)
{
    if (a_operands[1].IsVector())
    {
        Vector3f v;
        a_operands[1].GetVector(v.X(), v.Y(), v.Z());
        goal->SetAimVector(v);
    }
    return true;
}
bool GoalGetAimWeaponId(Goal* goal, gmThread*, gmVariable* a_operands)
{
    a_operands[0].SetInt(goal->GetAimWeaponId());
    return true;
}
bool GoalSetAimWeaponId(Goal* goal, gmThread*, gmVariable* a_operands)
{
    int value = 0;
    if (GoalIntWritten(a_operands, value))
        goal->SetAimWeaponId(value);
    return true;
}
bool GoalGetPriorityDelay(Goal* goal, gmThread*, gmVariable* a_operands)
{
    a_operands[0].SetFloat(static_cast<float>(goal->GetGetPriorityDelay()) / 1000.f);
    return true;
}
// The goal counts this delay in milliseconds and scripts see seconds: writing 0.25 passes on 250,
// and 250 reads as 0.25. Ints and floats are both taken.
bool GoalSetPriorityDelay(Goal* goal, gmThread*, gmVariable* a_operands)
{
    if (a_operands[1].IsNumber())
        goal->SetGetPriorityDelay(GoalSecondsToMs(a_operands[1].GetFloatSafe()));
    return true;
}

template <bool Goal::*Flag> bool GoalGetSwitch(Goal* goal, gmThread*, gmVariable* a_operands)
{
    a_operands[0].SetInt(goal->*Flag ? 1 : 0);
    return true;
}
template <bool Goal::*Flag> bool GoalSetSwitch(Goal* goal, gmThread*, gmVariable* a_operands)
{
    int value = 0;
    if (GoalIntWritten(a_operands, value))
        goal->*Flag = value != 0;
    return true;
}
bool GoalGetAlwaysEvents(Goal* goal, gmThread*, gmVariable* a_operands)
{
    a_operands[0].SetInt(goal->CheckStateFlag(State::State_AlwaysRecieveEvents) ? 1 : 0);
    return true;
}
bool GoalSetAlwaysEvents(Goal* goal, gmThread*, gmVariable* a_operands)
{
    int value = 0;
    if (GoalIntWritten(a_operands, value))
        goal->SetStateFlag(State::State_AlwaysRecieveEvents, value != 0);
    return true;
}

// Nullify matters because operand 0 still holds what was in the slot before; without it a missing
// table would leave that behind as the result.
void GoalTableOrNull(gmVariable& out, gmTableObject* table)
{
    if (table)
        out.SetTable(table);
    else
        out.Nullify();
}
bool GoalGetEvents(Goal* goal, gmThread*, gmVariable* a_operands)
{
    GoalTableOrNull(a_operands[0], goal->GetEventTable());
    return true;
}
bool GoalSetEvents(Goal* goal, gmThread* a_thread, gmVariable* a_operands)
{
    if (gmTableObject* table = a_operands[1].GetTableObjectSafe())
        goal->SetEventTable(table, a_thread->GetMachine());
    return true;
}
bool GoalGetCommands(Goal* goal, gmThread*, gmVariable* a_operands)
{
    GoalTableOrNull(a_operands[0], goal->GetCommandTable());
    return true;
}
bool GoalSetCommands(Goal* goal, gmThread* a_thread, gmVariable* a_operands)
{
    if (gmTableObject* table = a_operands[1].GetTableObjectSafe())
        goal->SetCommandTable(table, a_thread->GetMachine());
    return true;
}
bool GoalGetDebugText(Goal* goal, gmThread*, gmVariable* a_operands)
{
    if (gmStringObject* text = goal->GetDebugStringObject())
        a_operands[0].SetString(text);
    else
        a_operands[0].Nullify();
    return true;
}
bool GoalSetDebugText(Goal* goal, gmThread* a_thread, gmVariable* a_operands)
{
    if (a_operands[1].m_type == GM_STRING)
        goal->SetDebugString(a_operands[1].GetStringObjectSafe(), a_thread->GetMachine());
    return true;
}
bool GoalGetDebug(Goal*, gmThread*, gmVariable* a_operands)
{
    a_operands[0].SetInt(0);
    return true;
}
bool GoalSetDebug(Goal*, gmThread*, gmVariable*)
{
    return true;
}
bool GoalGetBot(Goal* goal, gmThread*, gmVariable* a_operands)
{
    gmUserObject* bot = goal->GetClient() ? goal->GetClient()->GetScriptObject() : nullptr;
    if (bot)
        a_operands[0].SetUser(bot);
    else
        a_operands[0].Nullify();
    return true;
}
bool GoalGetMapGoalProperty(Goal* goal, gmThread* a_thread, gmVariable* a_operands)
{
    gmUserObject* object =
        goal->GetMapGoal() ? goal->GetMapGoal()->GetScriptObject(a_thread->GetMachine()) : nullptr;
    if (object)
        a_operands[0].SetUser(object);
    else
        a_operands[0].Nullify();
    return true;
}
bool GoalSetMapGoalProperty(Goal* goal, gmThread* a_thread, gmVariable* a_operands)
{
    const gmVariable& value = a_operands[1];
    // Null clears the goal, and an object whose goal is gone clears it as well. A value of another
    // type returns early, before the trackers are touched.
    if (value.IsNull())
        goal->SetMapGoal(MapGoalPtr());
    else if (value.m_type == gmBind2::ClassBase<MapGoal>::m_ClassType && value.m_type != GM_NULL)
    {
        MapGoal* given = MapGoalOf(a_thread->GetMachine(), value);
        goal->SetMapGoal(given ? given->GetSmartPtr() : MapGoalPtr());
    }
    else
        return true;
    // The trackers belong to the map goal held before, so they are reset once a new one is set.
    // This happens even if the same goal is written again, and the script then has to mark it
    // anew.
    goal->GetTrackers().Reset();
    return true;
}
bool GoalGetPriorityProperty(Goal* goal, gmThread*, gmVariable* a_operands)
{
    a_operands[0].SetFloat(goal->GetScriptPriority());
    return true;
}
bool GoalSetPriorityProperty(Goal* goal, gmThread*, gmVariable* a_operands)
{
    if (a_operands[1].IsNumber())
        goal->SetScriptPriority(a_operands[1].GetFloatSafe());
    return true;
}
} // namespace

void gmScriptGoal::registerFunctions(gmMachine* a_machine)
{
    // Script names and functions don't match throughout: ForkThread, KillThread and QueryGoals
    // lead to gmfThreadFork, gmfThreadKill and gmfQueryMapGoals. Scripts depend on the first
    // column, so the strings have to stay as they are.
    static const gmFunctionEntry methods[] = {
        {"LimitToClass", gmfLimitToClass, nullptr},
        {"LimitToNoClass", gmfLimitToNoClass, nullptr},
        {"LimitToTeam", gmfLimitToTeam, nullptr},
        {"LimitToRole", gmfLimitToRole, nullptr},
        {"LimitToPowerUp", gmfLimitToPowerUp, nullptr},
        {"LimitToNoPowerup", gmfLimitToNoPowerup, nullptr},
        {"LimitToEntityFlag", gmfLimitToEntityFlag, nullptr},
        {"LimitToNoEntityFlag", gmfLimitToNoEntityFlag, nullptr},
        {"LimitToWeapon", gmfLimitToWeapon, nullptr},
        {"LimitToTargetClass", gmfLimitToTargetClass, nullptr},
        {"LimitToTargetTeam", gmfLimitToTargetTeam, nullptr},
        {"LimitToTargetWeapon", gmfLimitToTargetWeapon, nullptr},
        {"LimitToTargetPowerUp", gmfLimitToTargetPowerUp, nullptr},
        {"LimitToTargetNoPowerUp", gmfLimitToTargetNoPowerUp, nullptr},
        {"LimitToTargetEntityFlag", gmfLimitToTargetEntityFlag, nullptr},
        {"LimitToTargetNoEntityFlag", gmfLimitToTargetNoEntityFlag, nullptr},
        {"LimitToNoTarget", gmfLimitToNoTarget, nullptr},
        {"LimitTo", gmfLimitTo, nullptr},
        {"IsActive", gmfIsActive, nullptr},
        {"Finished", gmfFinished, nullptr},
        {"ForkThread", gmfThreadFork, nullptr},
        {"KillThread", gmfThreadKill, nullptr},
        {"Signal", gmfSignal, nullptr},
        {"Goto", gmfGoto, nullptr},
        {"GotoAsync", gmfGotoAsync, nullptr},
        {"GotoRandom", gmfGotoRandom, nullptr},
        {"GotoRandomAsync", gmfGotoRandomAsync, nullptr},
        {"RouteTo", gmfRouteTo, nullptr},
        {"Stop", gmfStop, nullptr},
        {"DidPathSucceed", gmfDidPathSucceed, nullptr},
        {"DidPathFail", gmfDidPathFail, nullptr},
        {"GetPathFailureDetails", gmfGetPathFailureDetails, nullptr},
        {"AddAimRequest", gmfAddAimRequest, nullptr},
        {"ReleaseAimRequest", gmfReleaseAimRequest, nullptr},
        {"AddWeaponRequest", gmfAddWeaponRequest, nullptr},
        {"ReleaseWeaponRequest", gmfReleaseWeaponRequest, nullptr},
        {"UpdateWeaponRequest", gmfUpdateWeaponRequest, nullptr},
        {"BlockForWeaponChange", gmfBlockForWeaponChange, nullptr},
        {"BlockForWeaponFire", gmfBlockForWeaponFire, nullptr},
        {"BlockForVoiceMacro", gmfBlockForVoiceMacro, nullptr},
        {"AddFinishCriteria", gmfAddFinishCriteria, nullptr},
        {"ClearFinishCriteria", gmfClearFinishCriteria, nullptr},
        {"QueryGoals", gmfQueryMapGoals, nullptr},
        {"WatchForMapGoalsInRadius", gmfWatchForMapGoalsInRadius, nullptr},
        {"ClearWatchForMapGoalsInRadius", gmfClearWatchForMapGoalsInRadius, nullptr},
        {"WatchForEntityCategory", gmfWatchForEntityCategory, nullptr},
        {"DelayGetPriority", gmfDelayGetPriority, nullptr},
        {"BlackboardDelay", gmfBlackboardDelay, nullptr},
        {"BlackboardIsDelayed", gmfBlackboardIsDelayed, nullptr},
        {"MarkInProgress", gmfMarkInProgress, nullptr},
        {"MarkInUse", gmfMarkInUse, nullptr},
    };
    a_machine->RegisterTypeLibrary(gmScriptGoalType::m_gmType, methods,
                                   static_cast<int>(sizeof(methods) / sizeof(methods[0])));
}

void gmScriptGoal::registerProperties()
{
    typedef gmScriptGoalType T;
    T::BindProperty("Name", GoalGetName, GoalSetName);
    T::BindProperty("Parent", GoalGetParent, GoalSetParent);
    T::BindProperty("InsertBefore", GoalGetInsertBefore, GoalSetInsertBefore);
    T::BindProperty("InsertAfter", GoalGetInsertAfter, GoalSetInsertAfter);
    T::BindProperty("Disable", GoalGetDisable, GoalSetDisable);
    T::BindProperty("AutoAdd", GoalGetAutoAdd, GoalSetAutoAdd);
    T::BindProperty("Initialize", GoalGetCallbackProperty<Goal::ON_INIT>,
                    GoalSetCallbackProperty<Goal::ON_INIT>);
    T::BindProperty("OnSpawn", GoalGetCallbackProperty<Goal::ON_SPAWN>,
                    GoalSetCallbackProperty<Goal::ON_SPAWN>);
    T::BindProperty("GetPriority", GoalGetCallbackProperty<Goal::ON_GETPRIORITY>,
                    GoalSetCallbackProperty<Goal::ON_GETPRIORITY>);
    T::BindProperty("Enter", GoalGetCallbackProperty<Goal::ON_ENTER>,
                    GoalSetCallbackProperty<Goal::ON_ENTER>);
    T::BindProperty("Exit", GoalGetCallbackProperty<Goal::ON_EXIT>,
                    GoalSetCallbackProperty<Goal::ON_EXIT>);
    T::BindProperty("Update", GoalGetCallbackProperty<Goal::ON_UPDATE>,
                    GoalSetCallbackProperty<Goal::ON_UPDATE>);
    T::BindProperty("OnPathThrough", GoalGetCallbackProperty<Goal::ON_PATH_THROUGH>,
                    GoalSetCallbackProperty<Goal::ON_PATH_THROUGH>);
    T::BindProperty("AimVector", GoalGetAimVector, GoalSetAimVector);
    T::BindProperty("AimWeaponId", GoalGetAimWeaponId, GoalSetAimWeaponId);
    T::BindProperty("GetPriorityDelay", GoalGetPriorityDelay, GoalSetPriorityDelay);
    // These pairs need the same member in getter and setter. The compiler accepts two different
    // ones, and the property would then read one switch and write another.
    T::BindProperty("AutoReleaseAim", GoalGetSwitch<&Goal::m_AutoReleaseAim>,
                    GoalSetSwitch<&Goal::m_AutoReleaseAim>);
    T::BindProperty("AutoReleaseWeapon", GoalGetSwitch<&Goal::m_AutoReleaseWpn>,
                    GoalSetSwitch<&Goal::m_AutoReleaseWpn>);
    T::BindProperty("AutoReleaseTrackers", GoalGetSwitch<&Goal::m_AutoReleaseTracker>,
                    GoalSetSwitch<&Goal::m_AutoReleaseTracker>);
    T::BindProperty("AutoFinishOnUnAvailable", GoalGetSwitch<&Goal::m_AutoFinishOnUnavailable>,
                    GoalSetSwitch<&Goal::m_AutoFinishOnUnavailable>);
    T::BindProperty("AutoFinishOnNoProgressSlots",
                    GoalGetSwitch<&Goal::m_AutoFinishOnNoProgressSlots>,
                    GoalSetSwitch<&Goal::m_AutoFinishOnNoProgressSlots>);
    T::BindProperty("AutoFinishOnNoUseSlots", GoalGetSwitch<&Goal::m_AutoFinishOnNoUseSlots>,
                    GoalSetSwitch<&Goal::m_AutoFinishOnNoUseSlots>);
    T::BindProperty("SkipGetPriorityWhenActive", GoalGetSwitch<&Goal::m_SkipGetPriorityWhenActive>,
                    GoalSetSwitch<&Goal::m_SkipGetPriorityWhenActive>);
    T::BindProperty("AlwaysRecieveEvents", GoalGetAlwaysEvents, GoalSetAlwaysEvents);
    T::BindProperty("Events", GoalGetEvents, GoalSetEvents);
    T::BindProperty("Commands", GoalGetCommands, GoalSetCommands);
    T::BindProperty("DebugString", GoalGetDebugText, GoalSetDebugText);
    T::BindProperty("Debug", GoalGetDebug, GoalSetDebug);
    // Bot has no setter: scripts can read which bot the goal belongs to but not assign one.
    T::BindProperty("Bot", GoalGetBot, nullptr);
    T::BindProperty("MapGoal", GoalGetMapGoalProperty, GoalSetMapGoalProperty);
    T::BindProperty("Priority", GoalGetPriorityProperty, GoalSetPriorityProperty);
}

// ---- the goal's script object
// ---------------------------------------------------------------------

void BindGoalScriptType(gmMachine* machine)
{
    gmScriptGoalType::Initialise(machine, true);
}

gmUserObject* WrapScriptGoal(gmMachine* machine, AiState::ScriptGoal* goal)
{
    return gmScriptGoalType::WrapObject(machine, goal);
}

void ClearScriptGoalObject(gmUserObject* object)
{
    // Leaves the script object alive but cuts it off from the goal. Scripts may still hold it, and
    // a method called on it then finds null in GOAL_THIS, logs an error and raises an exception
    // instead of using a freed goal. A null object is accepted and does nothing.
    gmScriptGoalType::Record* record =
        object ? gmScriptGoalType::GetRecord(gmVariable(object)) : nullptr;
    if (record)
        record->m_object = nullptr;
}

void CopyScriptGoalTable(gmMachine* machine, gmUserObject* from, gmUserObject* to)
{
    // The copy gets a table of its own, so fields set on one goal later don't show on the other.
    // What the target's table held before is replaced. With no table at the source the target is
    // left as it was.
    gmScriptGoalType::Record* source = gmScriptGoalType::GetRecord(gmVariable(from));
    gmScriptGoalType::Record* target = gmScriptGoalType::GetRecord(gmVariable(to));
    if (!source || !target || !source->m_table)
        return;
    // Duplicate allocates a table that nothing refers to until it is stored in the record, so the
    // collector is kept off over these two steps.
    DisableGCInScope gcOff(machine);
    target->m_table = source->m_table->Duplicate(machine);
}

AiState::ScriptGoal* ScriptGoalOf(gmMachine*, const gmVariable& value)
{
    return gmScriptGoalType::GetNative(value);
}

void NotifyScriptGoalException(gmMachine* machine, const gmThread& thread)
{
    // Finds the goal that a failed thread belongs to, from the nearest clue outward: the this of
    // the function running, the this of the thread, and at last the one of the family's root
    // thread. That covers a helper called on some other object as well as threads started from a
    // goal's own thread. The first goal found is told, once.
    AiState::ScriptGoal* goal = ScriptGoalOf(machine, *thread.GetThis());
    if (!goal)
        goal = ScriptGoalOf(machine, thread.GetThreadThis());
    const gmThread* root = machine->GetFamilyRoot(&thread);
    if (!goal && root)
        goal = ScriptGoalOf(machine, root->GetThreadThis());
    if (goal)
        goal->OnException();
}
