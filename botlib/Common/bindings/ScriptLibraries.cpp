// The start-up registration table, the names list, the number text method and
// the entity comparisons.
#include "ScriptManager.h"
#include "TriggerManager.h"
#include "ScriptTrust.h"
#include "ScriptTypes.h"
#include "gmTargetInfo.h"
#include "gmTimer.h"
#include "gmTriggerInfo.h"

#include "BlackBoard.h"
#include "CommandReciever.h"
#include "BotSubsystems.h"
#include "gmBotLibrary.h"

#include "gmLibHelpers.h"
#include "gmMachine.h"
#include "gmSchemaLib.h"
#include "gmCall.h"
#include "gmStringLib.h"
#include "gmThread.h"

#include <cstdio>

// Supplies the pieces that ScriptManager uses to fill a new script machine: a table of bind
// functions run in order, and a few bindings defined here. These are an indexable list of names
// backed by NameManager, a String method for numbers, and == and != for entities. This type id is
// GM_NULL until gmBindNamesListLib creates the type, so that must run before a names list object
// is allocated. MapDebugPrint goes the other way and calls from native code into a script
// function.
gmType GM_NAMESLIST = GM_NULL;

namespace
{
// ---- names list --------------------------------------------------------------------

int NamesListGetInd(gmThread* a_thread, gmVariable* a_operands)
{
    // Only string keys work: slot 1 holds the key and slot 0 takes the result.
    if (!a_operands[1].IsString())
    {
        a_operands[0].Nullify();
        return GM_EXCEPTION;
    }
    const std::string name = a_operands[1].GetCStringSafe("");
    std::string profile;
    // An empty name is not looked up. Both an empty and an unknown name give an empty string, not
    // null, so scripts must compare with "" to detect a missing name.
    if (!name.empty())
        if (NameReferencePtr reference = NameManager::GetInstance()->FindName(name))
            profile = reference->m_ProfileName;
    a_operands[0].SetString(a_thread->GetMachine()->AllocStringObject(profile.c_str()));
    return GM_OK;
}

// Handles Names[key] = value, with the key in slot 1 and the profile name in slot 2.
int NamesListSetInd(gmThread* a_thread, gmVariable* a_operands)
{
    if (!a_operands[1].IsString())
    {
        a_thread->GetMachine()->GetLog().LogEntry("expected string index");
        return GM_EXCEPTION;
    }
    // A value that is not a string is ignored without an error, so assigning null does not remove
    // a name.
    if (!a_operands[2].IsString())
        return GM_OK;
    const std::string name = a_operands[1].GetCStringSafe("");
    // When AddName refuses the name, the user is told but the script carries on with GM_OK.
    // PrintableText keeps control characters in a script's name out of the console line.
    if (!NameManager::GetInstance()->AddName(name, a_operands[2].GetCStringSafe("")) &&
        g_EngineFuncs)
        g_EngineFuncs->PrintError(
            PrintableText(va("%s : name already registered", name.c_str())).c_str());
    return GM_OK;
}

// Empties the shared NameManager and not a particular object, since a names list object carries no
// data of its own.
int gmfClearNames(gmThread*)
{
    NameManager::GetInstance()->ClearNames();
    return GM_OK;
}

// ---- numbers -----------------------------------------------------------------------

int gmfToString(gmThread* a_thread)
{
    const gmVariable* self = a_thread->GetThis();
    // Large enough for the longest finite float: %f writes up to 39 digits, a point and 6
    // decimals, plus a sign and the final null, 48 bytes in all.
    char text[64];
    // The type of this selects the format: 5 becomes "5" and 2.5 becomes "2.500000".
    if (self->IsInt())
        snprintf(text, sizeof(text), "%d", self->m_value.m_int);
    else if (self->IsFloat())
        snprintf(text, sizeof(text), "%f", static_cast<double>(self->m_value.m_float));
    else if (self->IsString())
    {
        a_thread->Push(*self);
        return GM_OK;
    }
    else
        return GM_EXCEPTION;
    a_thread->PushNewString(text);
    return GM_OK;
}

// ---- entities ----------------------------------------------------------------------

// 1 when equal, 0 when not, -1 when the other operand cannot be compared
int EntityEquals(const gmVariable& a_left, const gmVariable& a_right)
{
    // The entity may be on either side of the operator, so the operands are sorted out first. At
    // least one of them must be an entity.
    const gmVariable& entity = a_left.IsEntity() ? a_left : a_right;
    const gmVariable& other = a_left.IsEntity() ? a_right : a_left;
    if (other.IsNull())
        return 0;
    if (other.IsEntity())
        return entity.GetEntity() == other.GetEntity() ? 1 : 0;
    if (other.IsInt())
    {
        // An integer is taken as an entity id and resolved by the engine, so entity == 5 holds
        // when id 5 currently refers to that entity. The number is not compared with the handle
        // directly.
        const GameEntity fromId =
            g_EngineFuncs ? g_EngineFuncs->EntityFromID(other.m_value.m_int) : GameEntity();
        return fromId.AsInt() == entity.GetEntity() ? 1 : 0;
    }
    return -1;
}

int gmEntityOpEQ2(gmThread*, gmVariable* a_operands)
{
    const int equal = EntityEquals(a_operands[0], a_operands[1]);
    // Operands that cannot be compared raise a script exception instead of counting as unequal.
    if (equal < 0)
        return GM_EXCEPTION;
    a_operands[0].SetInt(equal);
    return GM_OK;
}

int gmEntityOpNEQ2(gmThread*, gmVariable* a_operands)
{
    const int equal = EntityEquals(a_operands[0], a_operands[1]);
    // The -1 must be filtered out before the subtraction, which would otherwise turn it into 2.
    if (equal < 0)
        return GM_EXCEPTION;
    a_operands[0].SetInt(1 - equal);
    return GM_OK;
}

void BindStringLibrary(gmMachine* a_machine)
{
    gmBindStringLib(a_machine);
}

void BindSchemaLibrary(gmMachine* a_machine)
{
    gmSchema::BindLib(a_machine);
}

void BindBlackboard(gmMachine* a_machine)
{
    BlackBoard::Bind(a_machine);
}
} // namespace

void gmBindNamesListLib(gmMachine* a_machine)
{
    GM_NAMESLIST = a_machine->CreateUserType("namelist");
    a_machine->RegisterTypeOperator(GM_NAMESLIST, O_GETIND, nullptr, NamesListGetInd);
    a_machine->RegisterTypeOperator(GM_NAMESLIST, O_SETIND, nullptr, NamesListSetInd);
    // No callbacks are needed for collection: the objects are created with a null user pointer,
    // and the names live in NameManager.
    a_machine->RegisterUserCallbacks(GM_NAMESLIST, nullptr, nullptr, nullptr, nullptr);
    static const gmFunctionEntry methods[] = {{"Clear", gmfClearNames, nullptr}};
    a_machine->RegisterTypeLibrary(GM_NAMESLIST, methods, 1);
}

void gmBindMathLibrary(gmMachine* a_machine)
{
    gmBindMathFunctions(a_machine);
    static const gmFunctionEntry numberLib[] = {{"String", gmfToString, nullptr}};
    // Integers and floats share one method table, because gmfToString checks the type of this
    // itself.
    a_machine->RegisterTypeLibrary(GM_INT, numberLib, 1);
    a_machine->RegisterTypeLibrary(GM_FLOAT, numberLib, 1);
}

void BindEntityStackCustom(gmMachine* a_machine)
{
    a_machine->RegisterTypeOperator(GM_ENTITY, O_EQ, nullptr, gmEntityOpEQ2);
    a_machine->RegisterTypeOperator(GM_ENTITY, O_NEQ, nullptr, gmEntityOpNEQ2);
}

namespace
{
// the scripts' own debug printer, Util.MapDebugPrint(message, 2), when they define it
int CallMapDebugPrint(const char* a_message)
{
    ScriptManager* manager = ScriptManager::GetInstance();
    gmMachine* machine = manager ? manager->GetMachine() : nullptr;
    gmCall call;
    // Stops quietly with 0 when the scripts define no such function. Parameters may be added only
    // after the call has begun successfully.
    if (!machine || !a_message || !call.BeginTableFunction(machine, "MapDebugPrint", "Util"))
        return 0;
    call.AddParamString(a_message);
    call.AddParamInt(2);
    call.End();
    return call.GetThreadId();
}
} // namespace

void MapDebugPrint(const char* a_message)
{
    CallMapDebugPrint(a_message);
}

void MapDebugPrint(gmThread* a_thread, const char* a_message)
{
    // The print runs first because its thread id is needed below; the id is 0 when nothing was
    // called.
    const int printThread = CallMapDebugPrint(a_message);
    // a console command's output follows it into the print
    if (a_thread && a_thread->GetId() == CommandReciever::m_ConsoleCommandThreadId)
        CommandReciever::m_MapDebugPrintThreadId = printThread;
}

// ScriptManager::Init runs these from top to bottom and logs the second field after each one; a
// null there means no log line. Reordering rows changes the binding order, and the names list row
// has to be here because the Names global is created right after the table is done.
const ScriptBinding g_ScriptBindings[] = {
    {BindTrustAwareDoString, nullptr},
    {gmBindSystemLib, "+ System Library Bound."},
    {gmBindMathLibrary, "+ Math Library Bound."},
    {BindStringLibrary, "+ String Library Bound."},
    {gmBindBotLib, "+ Bot System Library Bound."},
    {BindBlackboard, "+ Blackboard Library Bound."},
    {gmBindNamesListLib, nullptr},
    {BindBotScriptType, "+ Bot Library Bound."},
    {gmBindTargetInfoType, "+ TargetInfo Library Bound."},
    {BindTriggerInfo, "+ TriggerInfo Library Bound."},
    {gmBindTimerType, "+ Timer Library Bound."},
    {gmBindAABBType, "+ AABB Library Bound."},
    {gmBindMatrix3Type, "+ Matrix3 Library Bound."},
    {BindGoalScriptType, "+ Script Goal Library Bound."},
    {gmBindUtilityLib, "+ Utility Library Bound."},
    {BindSchemaLibrary, "+ Schema Library Bound."},
    {BindEntityStackCustom, nullptr},
    {BindMapGoalScriptType, "+ MapGoal Library Bound."},
    {Weapon::Bind, "+ Weapon Library Bound."},
};
// Derived from the table, so rows can be added or removed without touching a count.
const int g_NumScriptBindings =
    static_cast<int>(sizeof(g_ScriptBindings) / sizeof(g_ScriptBindings[0]));
