// The map goal functions of the bot script library: availability, priority,
// group, role and properties of the goals a goal expression selects, and goal
// lookup, creation and serial numbers.
#include "gmBotLibrary.h"

#include "BotSubsystems.h"
#include "GoalManager.h"
#include "IGame.h"
#include "IGameManager.h"
#include "MapGoal.h"
#include "MapGoalDatabase.h"

#include "gmLibHelpers.h"
#include "gmMachine.h"
#include "gmTableObject.h"

#include <cstring>

namespace
{
// The actions passed in this file capture local variables by reference, so they may be used only
// while the iterating call runs and must not be kept afterwards.
typedef std::function<void(MapGoal*)> GoalAction;

// the goals the expression selects get the action; negative when the expression
// is of a wrong type (the message is logged then)
int ForEachGoal(gmThread* a_thread, const gmVariable& expression, const char* function,
                bool ignoreErrors, const GoalAction& action)
{
    // The function name is handed on so that a logged message can say which script call had the
    // wrong expression.
    return GoalManager::GetInstance()->Iterate(a_thread, expression, function, ignoreErrors,
                                               action);
}

// bit n of a 32-bit mask, n taken modulo 32 (negative numbers included)
obuint32 RoleBit(int role)
{
    // Roles 3 and 35 both give 8, and -1 gives the top bit. Shifting an unsigned one keeps bit 31
    // well defined.
    return 1u << (static_cast<obuint32>(role) & 31u);
}

bool ReadRoleMask(gmThread* a_thread, obuint32& mask)
{
    gmMachine* machine = a_thread->GetMachine();
    const gmVariable& role = a_thread->Param(1);
    // The mask is built up from zero and counts only when the function returns true. After a bad
    // table entry it may hold the bits of earlier entries, so callers must return before touching
    // a goal.
    mask = 0;
    if (role.IsInt())
    {
        mask = RoleBit(role.GetInt());
        return true;
    }
    // A value that is not a table gives a null pointer here. An empty table is accepted and leaves
    // the mask at 0, with which setting or clearing roles changes nothing.
    gmTableObject* table = role.GetTableObjectSafe();
    if (!table)
    {
        machine->GetLog().LogEntry("expecting param 1 as int or table, got %s",
                                   machine->GetTypeName(role.m_type));
        return false;
    }
    gmTableIterator it;
    for (gmTableNode* node = table->GetFirst(it); node; node = table->GetNext(it))
    {
        const gmVariable& value = node->GetValue();
        if (!value.IsInt())
        {
            machine->GetLog().LogEntry("expecting param 1 as table of int, got table of %s",
                                       machine->GetTypeName(value.m_type));
            return false;
        }
        // Table keys play no part, and a repeated role has no further effect. A table holding 1
        // and 4 gives 2 | 16 = 18.
        mask |= RoleBit(value.GetInt());
    }
    return true;
}

// a persistent entry is keyed by the expression's text
bool PersistentExpression(gmThread* a_thread, std::string& expression)
{
    if (!gmCheckParam(a_thread, 0, GM_STRING, "string"))
        return false;
    expression = a_thread->ParamString(0);
    return true;
}

void SetTeamAvailability(MapGoal* goal, int team, bool available)
{
    BitFlag32& teams = goal->m_AvailableTeams;
    // Team 0 stands for teams 1 to 4, so the loop runs from 1 to 4. With another number both ends
    // are that number: team 3 changes bit 3 alone.
    for (int t = team == 0 ? 1 : team; t <= (team == 0 ? 4 : team); ++t)
    {
        // teams outside the mask's bits have no bit to change
        if (t < 0 || t > 31)
            continue;
        if (available)
            teams.SetFlag(t);
        else
            teams.ClearFlag(t);
    }
}
} // namespace

int gmfGetGoal(gmThread* a_thread)
{
    GM_CHECK_NUM_PARAMS(1);
    GM_CHECK_STRING_PARAM(name, 0);
    // Names are not required to be unique here: the first match in list order is the answer, and
    // later goals of that name are not reached.
    for (const MapGoalPtr& goal : GoalManager::GetInstance()->GetGoalList())
        if (goal->GetName() == name)
        {
            a_thread->PushUser(goal->GetScriptObject(a_thread->GetMachine()));
            return GM_OK;
        }
    a_thread->PushNull();
    return GM_OK;
}

int gmfGetGoals(gmThread* a_thread)
{
    GM_CHECK_NUM_PARAMS(1);
    return GetMapGoals(a_thread, nullptr);
}

int gmfSetMapGoalProperties(gmThread* a_thread)
{
    GM_CHECK_NUM_PARAMS(2);
    GM_CHECK_TABLE_PARAM(properties, 1);
    gmMachine* machine = a_thread->GetMachine();
    // The same table is applied to each selected goal. Nothing is pushed on success, so the script
    // sees null as the result and learns of trouble only through the exception.
    const int count =
        ForEachGoal(a_thread, a_thread->Param(0), "SetMapGoalProperties", false,
                    [&](MapGoal* goal) { goal->FromScriptTable(machine, properties, false); });
    return count < 0 ? GM_EXCEPTION : GM_OK;
}

int gmfSetAvailableMapGoals(gmThread* a_thread)
{
    GM_CHECK_NUM_PARAMS(2);
    GM_CHECK_INT_PARAM(team, 0);
    GM_CHECK_INT_PARAM(available, 1);
    const GoalAction action = [&](MapGoal* goal)
    { SetTeamAvailability(goal, team, available != 0); };
    int count = 0;
    // With exactly two arguments there is no expression to read, so Param(2) must not be touched.
    // The cast on the null pointer picks the overload of Iterate that takes text.
    if (a_thread->GetNumParams() == 2)
        count = GoalManager::GetInstance()->Iterate(static_cast<const char*>(nullptr), action);
    else
        count = ForEachGoal(a_thread, a_thread->Param(2), "SetAvailableMapGoals",
                            a_thread->ParamInt(3, 0) != 0, action);
    // Only a negative count is an error. Zero means that no goal was selected and is returned to
    // the script like any other count.
    if (count < 0)
        return GM_EXCEPTION;
    a_thread->PushInt(count);
    return GM_OK;
}

int gmfSetGoalPriority(gmThread* a_thread)
{
    GM_CHECK_NUM_PARAMS(2);
    float priority = 0.f;
    if (!gmCheckNumberParam(a_thread, 1, priority))
        return GM_EXCEPTION;
    // Left-out arguments become 0, so a call with just an expression and a priority passes team 0
    // and class 0 and stores nothing persistent.
    int team = 0, playerClass = 0, persistent = 0;
    if (!gmBotOptionalInt(a_thread, 2, 0, team) || !gmBotOptionalInt(a_thread, 3, 0, playerClass) ||
        !gmBotOptionalInt(a_thread, 4, 0, persistent))
        return GM_EXCEPTION;
    const int count =
        ForEachGoal(a_thread, a_thread->Param(0), "SetGoalPriority", persistent != 0,
                    [&](MapGoal* goal) { goal->SetPriorityForClass(team, playerClass, priority); });
    if (count < 0)
        return GM_EXCEPTION;
    if (persistent)
    {
        std::string expression;
        if (!PersistentExpression(a_thread, expression))
            return GM_EXCEPTION;
        // The entry is stored once per call under the expression, not once per goal, and also when
        // the expression selected no goal at all.
        MapGoal::SetPersistentPriorityForClass(expression, team, playerClass, priority);
    }
    return GM_OK;
}

int gmfSetGoalGroup(gmThread* a_thread)
{
    GM_CHECK_NUM_PARAMS(2);
    GM_CHECK_STRING_PARAM(group, 1);
    // The name is copied once, and the action uses this copy for each goal instead of the pointer
    // into the script's string.
    const std::string name = group;
    const int count = ForEachGoal(a_thread, a_thread->Param(0), "SetGoalGroup", false,
                                  [&](MapGoal* goal) { goal->SetGroupName(name); });
    return count < 0 ? GM_EXCEPTION : GM_OK;
}

int gmfSetGoalRole(gmThread* a_thread)
{
    GM_CHECK_NUM_PARAMS(2);
    obuint32 mask = 0;
    // The roles are read completely before the iteration starts, so a bad entry in the table
    // raises the error with no goal changed.
    if (!ReadRoleMask(a_thread, mask))
        return GM_EXCEPTION;
    int persistent = 0;
    if (!gmBotOptionalInt(a_thread, 2, 0, persistent))
        return GM_EXCEPTION;
    const int count = ForEachGoal(a_thread, a_thread->Param(0), "SetGoalRole", persistent != 0,
                                  [&](MapGoal* goal)
                                  {
                                      // The new bits are added to those the goal already has:
                                      // flags of 2 and a mask of 16 give 18. The work is done in
                                      // unsigned because role 31 uses the sign bit of the stored
                                      // integer.
                                      goal->m_RoleMask.m_Flags = static_cast<obint32>(
                                          static_cast<obuint32>(goal->m_RoleMask.m_Flags) | mask);
                                  });
    if (count < 0)
        return GM_EXCEPTION;
    if (persistent)
    {
        std::string expression;
        if (!PersistentExpression(a_thread, expression))
            return GM_EXCEPTION;
        // What is stored is the mask of this call alone, without the roles the goals had before.
        MapGoal::SetPersistentRole(expression, BitFlag32(static_cast<obint32>(mask)));
    }
    return GM_OK;
}

int gmfClearGoalRole(gmThread* a_thread)
{
    GM_CHECK_NUM_PARAMS(2);
    obuint32 mask = 0;
    if (!ReadRoleMask(a_thread, mask))
        return GM_EXCEPTION;
    const int count = ForEachGoal(a_thread, a_thread->Param(0), "ClearGoalRole", false,
                                  [&](MapGoal* goal)
                                  {
                                      // Just the named bits are removed: flags of 18 and a mask of
                                      // 2 leave 16. This changes the goals selected now; an entry
                                      // stored by gmfSetGoalRole as persistent is not altered
                                      // here.
                                      goal->m_RoleMask.m_Flags = static_cast<obint32>(
                                          static_cast<obuint32>(goal->m_RoleMask.m_Flags) & ~mask);
                                  });
    return count < 0 ? GM_EXCEPTION : GM_OK;
}

int gmfCreateMapGoal(gmThread* a_thread)
{
    GM_CHECK_NUM_PARAMS(1);
    GM_CHECK_STRING_PARAM(type, 0);
    gmUserObject* object = g_MapGoalDatabase.CreateMapGoalType(type);
    // A type for which no goal could be created gives the script null and no exception, so the
    // script has to test the result.
    if (object)
        a_thread->PushUser(object);
    else
        a_thread->PushNull();
    return GM_OK;
}

int gmfAllocGoalSerialNum(gmThread* a_thread)
{
    a_thread->PushInt(MapGoal::GetMapGoalSerial());
    return GM_OK;
}

int gmfDynamicPathsUpdated(gmThread* a_thread)
{
    // Each argument adds one team bit, so teams 1 and 2 give 6. Without arguments the event goes
    // out with a mask of 0.
    obuint32 mask = 0;
    for (int i = 0; i < a_thread->GetNumParams(); ++i)
    {
        GM_CHECK_INT_PARAM(team, i);
        mask |= RoleBit(team);
    }
    // The arguments are checked before this point, so a wrong type raises an error even when no
    // game is running. Having no game is not an error, as there is nobody to tell.
    IGame* game = CurrentGameObject();
    if (!game)
        return GM_OK;
    Event_DynamicPathsChanged event;
    // The event is passed on as raw memory with its size, so it is cleared to give any bytes not
    // assigned below a defined value.
    memset(&event, 0, sizeof(event));
    event.m_TeamMask = static_cast<int>(mask);
    // Slots without a client are skipped. The message points at the local event, so a receiver
    // that needs the data after this function returns must copy it.
    for (int slot = 0; slot < IGame::MaxClients; ++slot)
        if (game->GetClientByIndex(slot))
            game->DispatchEvent(
                slot, MessageHelper(MESSAGE_DYNAMIC_PATHS_CHANGED, &event, sizeof(event)));
    return GM_OK;
}
