// The script class "MapGoal": goal-type scripts define types through it, map
// and goal scripts read and change goals through it.
#include "GoalManager.h"
#include "MapGoal.h"
#include "MapGoalDatabase.h"

#include "Client.h"
#include "ScriptTypes.h"
#include "gmBot.h"

#include "gmMachine.h"
#include "gmSchemaLib.h"
#include "gmTableObject.h"
#include "gmThread.h"
#include "gmbinder2.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace
{
// Puts native map goals within reach of scripts: the registration function at the end publishes
// the class with its methods, fields and callbacks, and the free functions before it serve calls
// whose arguments need checking or converting. Such a call fetches the goal behind the script's
// this, checks its arguments, reads or changes the goal and pushes its result on the thread. GM_OK
// lets the script go on, while GM_EXCEPTION follows a logged message. The argument readers report
// failure as a bool, which their callers turn into GM_EXCEPTION.
typedef gmBind2::Class<MapGoal> MapGoalClass;

// the goal behind this, or a logged script error
#define MAPGOAL_THIS(VAR)                                                                          \
    MapGoal* VAR = MapGoalClass::GetNative(a_thread);                                              \
    if (!VAR)                                                                                      \
    {                                                                                              \
        a_thread->GetMachine()->GetLog().LogEntry("Script Function on NULL MapGoal");              \
        return GM_EXCEPTION;                                                                       \
    }

#define GOAL_ERROR(...) a_thread->GetMachine()->GetLog().LogEntry(__VA_ARGS__)

const char* TypeNameOf(gmThread* a_thread, const gmVariable& value)
{
    return a_thread->GetMachine()->GetTypeName(value.m_type);
}

void GoalAsString(MapGoal* goal, char* buffer, int size)
{
    snprintf(buffer, static_cast<size_t>(size), "MapGoal(%s::%s)", goal->m_GoalType.c_str(),
             goal->m_Name.c_str());
}

// Runs another goal-type script on this same goal, so the base script's settings land in it first
// and the calling script can then change them. The nesting counter lives on the goal because a
// base script may itself call SetBaseGoalType, which re-enters this function for the same object.
int gmfSetBaseGoalType(gmThread* a_thread)
{
    MAPGOAL_THIS(goal);
    GM_CHECK_NUM_PARAMS(1);
    GM_CHECK_STRING_PARAM(file, 0);
    const std::string name = file;
    // a name of the goal-type folder: it may not climb out of it
    if (name.find("..") != std::string::npos)
    {
        GOAL_ERROR("Unable to set base goal type: %s", PrintableText(name.c_str()).c_str());
        return GM_EXCEPTION;
    }
    // A script that names itself as its base, or two that name each other, would otherwise recurse
    // without end. The test is >=, so with the counter at MaxBaseTypeDepth a further level is
    // refused before a file is loaded.
    if (goal->m_BaseTypeDepth >= MapGoal::MaxBaseTypeDepth)
    {
        GOAL_ERROR("Unable to set base goal type: %s (base types nested too deep)",
                   PrintableText(name.c_str()).c_str());
        return GM_EXCEPTION;
    }
    // The counter is raised just for the duration of the load and lowered before the result is
    // looked at, so a failed load leaves the depth as it was. Returning between the two steps
    // would use up a level of the goal for good.
    ++goal->m_BaseTypeDepth;
    const bool ran = goal->LoadFromFile(filePath("scripts/mapgoals/%s", name.c_str()));
    --goal->m_BaseTypeDepth;
    if (!ran)
    {
        GOAL_ERROR("Unable to set base goal type: %s", PrintableText(name.c_str()).c_str());
        return GM_EXCEPTION;
    }
    return GM_OK;
}

// Takes two kinds of limit through one script call: an int goes to m_Range, an AABB object goes to
// SetRangeAABB. Anything else, null and floats included, is logged and ends in GM_EXCEPTION with
// the goal unchanged.
int gmfSetRange(gmThread* a_thread)
{
    MAPGOAL_THIS(goal);
    GM_CHECK_NUM_PARAMS(1);
    const gmVariable& value = a_thread->Param(0);
    if (value.IsInt())
    {
        goal->m_Range = value.GetInt();
        return GM_OK;
    }
    if (AABB* box = gmAABBType::GetNative(value))
    {
        goal->SetRangeAABB(*box);
        return GM_OK;
    }
    GOAL_ERROR("expecting param 0 as int or AABB, got %s", TypeNameOf(a_thread, value));
    return GM_EXCEPTION;
}

// The flag m_HasRangeAABB decides whether there is a box to return. Without it scripts get null
// and must test for that before using the result.
int gmfGetRangeAABB(gmThread* a_thread)
{
    MAPGOAL_THIS(goal);
    if (goal->m_HasRangeAABB)
        gmAABBType::PushObject(a_thread, goal->m_RangeAABB);
    else
        a_thread->PushNull();
    return GM_OK;
}

// Reads a vec3 and an optional second argument that says whether the point is relative. Left out
// or null, the flag stays false; an int counts as true when it is not zero. Both arguments are
// checked before AddUsePoint runs, so a failed call adds no point.
int gmfAddUsePoint(gmThread* a_thread)
{
    MAPGOAL_THIS(goal);
    GM_CHECK_NUM_PARAMS(1);
    if (!gmCheckParam(a_thread, 0, GM_VEC3, "vec3"))
        return GM_EXCEPTION;
    Vector3f point;
    a_thread->Param(0).GetVector(point.X(), point.Y(), point.Z());
    bool relative = false;
    if (a_thread->GetNumParams() > 1)
    {
        const gmVariable& flag = a_thread->Param(1);
        if (flag.IsInt())
            relative = flag.GetInt() != 0;
        else if (!flag.IsNull())
        {
            GOAL_ERROR("expecting param %d as %s, got %s", 1,
                       a_thread->GetMachine()->GetTypeName(GM_INT), TypeNameOf(a_thread, flag));
            return GM_EXCEPTION;
        }
    }
    goal->AddUsePoint(point, relative);
    return GM_OK;
}

// every role number of the arguments, ints or tables of ints; false on a bad one
bool ReadRoles(gmThread* a_thread, obuint32& bits)
{
    // Starts from zero, so the result depends on the arguments of this call alone. On false it may
    // hold the roles read before the bad one, which is why both callers drop it and leave the
    // goal's mask untouched.
    bits = 0;
    for (int i = 0; i < a_thread->GetNumParams(); ++i)
    {
        const gmVariable& value = a_thread->Param(i);
        if (value.IsInt())
        {
            // The & 31 keeps the shift within the 32 bits of the mask, as a shift by 32 or more is
            // undefined in C++. Role 3 gives 8, and 35 wraps round to the same bit. The cast to
            // unsigned makes a negative number wrap too: -1 becomes bit 31.
            bits |= 1u << (static_cast<unsigned>(value.GetInt()) & 31u);
            continue;
        }
        gmTableObject* table = value.GetTableObjectSafe();
        if (!table)
        {
            GOAL_ERROR("expecting param %d as int, got %s", i, TypeNameOf(a_thread, value));
            return false;
        }
        gmTableIterator it;
        // The values of the table count and its keys are ignored, so a table of 1 and 4 adds the
        // bits 2 and 16. An empty table adds nothing and is no error, and a table inside the table
        // is refused.
        for (gmTableNode* node = table->GetFirst(it); node; node = table->GetNext(it))
        {
            const gmVariable role = node->GetValue();
            if (!role.IsInt())
            {
                GOAL_ERROR("expecting param %d as int or table of int, got table of %s", i,
                           TypeNameOf(a_thread, role));
                return false;
            }
            bits |= 1u << (static_cast<unsigned>(role.GetInt()) & 31u);
        }
    }
    return true;
}

// Adds the given roles to the mask and leaves those already there: with mask 2, SetRoles(3) gives
// 2 | 8 = 10. Taking roles away is the job of ClearRoles. The mask changes after the arguments
// have all been read, so a bad one changes nothing.
int gmfSetRoles(gmThread* a_thread)
{
    MAPGOAL_THIS(goal);
    GM_CHECK_NUM_PARAMS(1);
    obuint32 bits = 0;
    if (!ReadRoles(a_thread, bits))
        return GM_EXCEPTION;
    // m_Flags is signed, so the bit work is done on the unsigned type and the result cast back.
    // That keeps role 31, the sign bit, out of signed arithmetic.
    goal->m_RoleMask.m_Flags =
        static_cast<obint32>(static_cast<obuint32>(goal->m_RoleMask.m_Flags) | bits);
    return GM_OK;
}

int gmfClearRoles(gmThread* a_thread)
{
    MAPGOAL_THIS(goal);
    GM_CHECK_NUM_PARAMS(1);
    obuint32 bits = 0;
    if (!ReadRoles(a_thread, bits))
        return GM_EXCEPTION;
    goal->m_RoleMask.m_Flags =
        static_cast<obint32>(static_cast<obuint32>(goal->m_RoleMask.m_Flags) & ~bits);
    return GM_OK;
}

// Answers 1 at the first argument whose role is set, and 0 after the last one without a match.
// Unlike SetRoles and ClearRoles it takes plain ints and no tables. Arguments behind the first
// match are not looked at, so a wrong type there goes unreported.
int gmfHasRole(gmThread* a_thread)
{
    MAPGOAL_THIS(goal);
    GM_CHECK_NUM_PARAMS(1);
    for (int i = 0; i < a_thread->GetNumParams(); ++i)
    {
        GM_CHECK_INT_PARAM(role, i);
        if (goal->m_RoleMask.CheckFlag(static_cast<unsigned>(role) & 31u))
        {
            a_thread->PushInt(1);
            return GM_OK;
        }
    }
    a_thread->PushInt(0);
    return GM_OK;
}

// the entity flag numbers of the arguments as a mask; false on a bad one
bool ReadEntityFlags(gmThread* a_thread, BitFlag64& mask)
{
    // Collects into a local and copies it to mask at the end, so a bad argument leaves the goal's
    // earlier flags as they were. A good call replaces them rather than adding to them. The & 63
    // keeps the number within the 64 bits: 5 sets bit 5, and 69 the same one.
    BitFlag64 flags;
    for (int i = 0; i < a_thread->GetNumParams(); ++i)
    {
        if (!gmCheckParam(a_thread, i, GM_INT, "int"))
            return false;
        flags.SetFlag(static_cast<unsigned>(a_thread->Param(i).GetInt()) & 63u);
    }
    mask = flags;
    return true;
}

int gmfDisableIfEntityFlag(gmThread* a_thread)
{
    MAPGOAL_THIS(goal);
    return ReadEntityFlags(a_thread, goal->m_DisableWithEntityFlag) ? GM_OK : GM_EXCEPTION;
}

int gmfDeleteIfEntityFlag(gmThread* a_thread)
{
    MAPGOAL_THIS(goal);
    return ReadEntityFlags(a_thread, goal->m_DeleteWithEntityFlag) ? GM_OK : GM_EXCEPTION;
}

// Picks its meaning by the number of arguments: two ints are team and class, in that order, and a
// single one must be a bot. A call with no arguments or more than two is logged and fails.
int gmfGetGoalPriority(gmThread* a_thread)
{
    MAPGOAL_THIS(goal);
    if (a_thread->GetNumParams() == 2)
    {
        GM_CHECK_INT_PARAM(team, 0);
        GM_CHECK_INT_PARAM(playerClass, 1);
        a_thread->PushFloat(goal->GetPriorityForClass(team, playerClass));
        return GM_OK;
    }
    if (a_thread->GetNumParams() == 1)
    {
        const gmVariable& value = a_thread->Param(0);
        // Asks for the record rather than the native bot, because the record can outlive the bot.
        // No record means that the argument is of another type, which is an error; a record with a
        // null m_object is a bot that has gone, which is not.
        gmBotType::Record* bot = gmBotType::GetRecord(value);
        if (!bot)
        {
            char buffer[128];
            GOAL_ERROR("expecting param %d as user type %s, got %s", 0, gmBot::GetTypeName(),
                       value.AsStringWithType(a_thread->GetMachine(), buffer, sizeof(buffer)));
            return GM_EXCEPTION;
        }
        // a bot that left answers the goal's default
        a_thread->PushFloat(bot->m_object ? goal->GetPriorityForClient(bot->m_object)
                                          : goal->m_DefaultPriority);
        return GM_OK;
    }
    GOAL_ERROR("expected (int,int), or (bot)");
    return GM_EXCEPTION;
}

// Getter and setter in one for both user limits; category is the index into m_MaxUsers. With one
// argument the limit is stored first, so the value pushed afterwards is the one now in force. The
// result is a machine return code that the two wrappers pass on as it is, errors included.
int MaxUsers(gmThread* a_thread, MapGoal* goal, int category)
{
    if (a_thread->GetNumParams() > 1)
    {
        GOAL_ERROR("Expected 0 or 1 param.");
        return GM_EXCEPTION;
    }
    if (a_thread->GetNumParams() == 1)
    {
        GM_CHECK_INT_PARAM(limit, 0);
        goal->m_MaxUsers[category] = limit;
    }
    a_thread->PushInt(goal->m_MaxUsers[category]);
    return GM_OK;
}

int gmfMaxUsersInProgress(gmThread* a_thread)
{
    MAPGOAL_THIS(goal);
    return MaxUsers(a_thread, goal, MapGoal::TRACK_INPROGRESS);
}

int gmfMaxUsersInUse(gmThread* a_thread)
{
    MAPGOAL_THIS(goal);
    return MaxUsers(a_thread, goal, MapGoal::TRACK_INUSE);
}

int gmfGetEntity(gmThread* a_thread)
{
    MAPGOAL_THIS(goal);
    if (goal->m_Entity.IsValid())
        a_thread->PushEntity(goal->m_Entity.AsInt());
    else
        a_thread->PushNull();
    return GM_OK;
}

// Accepts an entity, whose int form goes straight into the handle, or a plain number, which the
// engine has to turn into a handle. The two numbers are different things: one is the handle as
// GetEntity gives it out, the other an id to look up, so they must not share a branch.
int gmfSetEntity(gmThread* a_thread)
{
    MAPGOAL_THIS(goal);
    GM_CHECK_NUM_PARAMS(1);
    const gmVariable& value = a_thread->Param(0);
    if (value.IsEntity())
        goal->m_Entity.FromInt(value.GetEntity());
    else if (value.IsInt())
        goal->m_Entity = g_EngineFuncs->EntityFromID(value.GetInt());
    else
    {
        GOAL_ERROR("expecting param %d gameentity or int param. got %s", 0,
                   TypeNameOf(a_thread, value));
        return GM_EXCEPTION;
    }
    return GM_OK;
}

int gmfGetOwner(gmThread* a_thread)
{
    MAPGOAL_THIS(goal);
    if (goal->m_CurrentOwner.IsValid())
        a_thread->PushEntity(goal->m_CurrentOwner.AsInt());
    else
        a_thread->PushNull();
    return GM_OK;
}

int gmfCreateGuiFromSchema(gmThread* a_thread)
{
    const gmVariable& value = a_thread->Param(0);
    if (value.m_type != gmSchema::GM_SCHEMA)
    {
        GOAL_ERROR("expecting param %d as user type %d, got %s", 0,
                   static_cast<int>(gmSchema::GM_SCHEMA), TypeNameOf(a_thread, value));
        return GM_EXCEPTION;
    }
    MAPGOAL_THIS(goal);
    (void)goal;
    return GM_OK;
}

int gmfLimitToWeapon(gmThread* a_thread)
{
    MAPGOAL_THIS(goal);
    return goal->m_LimitWeapon.FromScript(a_thread);
}

} // namespace

// Lets code elsewhere get from a script value to the native goal. It gives null both when the
// value is no bound MapGoal and when the script object no longer has a goal behind it, so callers
// must check. The pointer is a plain one: code that keeps the goal should take GetSmartPtr, as the
// script goal binding does.
MapGoal* MapGoalOf(gmMachine* machine, const gmVariable& value)
{
    gmBind2::BoundObject<MapGoal>* bound = MapGoalClass::GetBound(machine, value);
    return bound ? bound->m_NativeObj : nullptr;
}

// Publishes the class on one machine. Names given to func are methods, names given to var are
// fields that scripts can read and write, and var_readonly bars writing, as for SerialNum. The
// names made with var_bitfield all lie in m_DefaultDrawFlags, one bit for one name, so scripts
// switch them separately while the goal holds a single field.
void BindMapGoalScriptType(gmMachine* machine)
{
    // Serial numbers start afresh with the new machine. This comes before the class is bound, and
    // so before its scripts can make goals that take a number.
    MapGoal::ResetSerialNumbers();
    // Publishes the native goal-state constant as InternalGoalState.FlagState, so that a script
    // can assign it to GoalStateFunction by name instead of writing its number.
    gmBind2::Global(machine, "InternalGoalState").var(MapGoal::GoalStateFlagState, "FlagState");

    MapGoalClass("MapGoal", machine, true)
        .asString(GoalAsString)
        .func(&MapGoal::IsAvailable, "IsAvailable", "Is goal available for a given team.")
        .func(&MapGoal::SetAvailable, "SetAvailable", "Set goal available for a given team.")
        .func(&MapGoal::IsAvailableInitial, "IsAvailableInitial",
              "Is goal available for team initially.")
        .func(&MapGoal::SetAvailableInitial, "SetAvailableInitial",
              "Set goal available for team initially.")
        .func(&MapGoal::GetGoalState, "GetGoalState")
        .func(&MapGoal::GetGoalType, "GetGoalType")
        .func(&MapGoal::GetTagName, "GetTagName")
        .func(&MapGoal::GetName, "GetName", "Get the full name of the goal.")
        .func(&MapGoal::GetGroupName, "GetGroupName",
              "Get the current group this goal is assigned to.")
        .func(&MapGoal::SetGroupName, "SetGroupName",
              "Set the current group this goal is assigned to.")
        .func(gmfSetBaseGoalType, "SetBaseGoalType",
              "Clones a base goal type. Should be done first thing in goal script.")
        .func(&MapGoal::GetPosition_Script, "GetPosition", "Get Goal Position")
        .func(&MapGoal::SetPosition_Script, "SetPosition", "Set Goal Position")
        .func(&MapGoal::GetFacing_Script, "GetFacing", "Get Goal Facing")
        .func(&MapGoal::SetFacing_Script, "SetFacing", "Set Goal Position")
        .func(&MapGoal::GetDisabled, "IsDisabled", "Get whether the goal is currently disabled.")
        .func(&MapGoal::SetDisabled, "DisableGoal", "Set whether the goal is currently disabled.")
        .func(&MapGoal::GetRange, "GetRange", "Get current range limit for the goal")
        .func(gmfSetRange, "SetRange", "Set the current range limit for the goal")
        .func(gmfGetRangeAABB, "GetRangeAABB", "Get current AABB range limit for the goal")
        .func(&MapGoal::GetBoundsCenter_Script, "GetCenterBounds",
              "Get the center of the bounding box.")
        .func(&MapGoal::GetRadius, "GetRadius", "Get the Goal Radius")
        .func(&MapGoal::SetRadius, "SetRadius", "Set the Goal Radius")
        .func(gmfAddUsePoint, "AddUsePoint", "Adds a 'use' point to the goal.")
        .func(&MapGoal::GetWorldUsePoint_Script, "GetUsePoint",
              "Gets a use point in world space, by index.")
        .func(&MapGoal::GetNumUsePoints, "GetNumUsePoint",
              "Gets the number of use points currently defined.")
        .func(&MapGoal::ClearUsePoints, "ClearUsePoints", "Clears all use points for this goal.")
        .func(gmfSetRoles, "SetRoles", "Sets the roles that are allowed to use this goal.")
        .func(gmfClearRoles, "ClearRoles", "Removes the given roles from this goal.")
        .func(gmfHasRole, "HasRole",
              "Return true if the goal has any of the roles provided as params.")
        .func(gmfDisableIfEntityFlag, "DisableIfEntityFlag",
              "Sets one or more entity flags that will cause the goal to be disabled.")
        .func(gmfDeleteIfEntityFlag, "DeleteIfEntityFlag",
              "Sets one or more entity flags that will cause the goal to be deleted.")
        .func(&MapGoal::SetPriorityForClass, "SetGoalPriority",
              "Sets the priority for a given class/team.")
        .func(gmfGetGoalPriority, "GetGoalPriority", "Gets the priority for a given class/team.")
        .func(&MapGoal::ResetGoalPriorities, "ResetGoalPriorities",
              "Clears all the current priorities.")
        .func(&MapGoal::SetDeleteMe, "SetRemoveFlag", "Mark the goal for deletion.")
        .var(&MapGoal::m_DefaultRenderRadius, "DefaultRenderRadius",
             "Radius in which debug options will be displayed.")
        .var(&MapGoal::m_RenderHeight, "DefaultRenderHeight",
             "Goal height offset where rendering will take place.")
        .var_bitfield(&MapGoal::m_DefaultDrawFlags, MapGoal::DrawName, "RenderDefaultName",
                      "Draw the name of the goal.")
        .var_bitfield(&MapGoal::m_DefaultDrawFlags, MapGoal::DrawGroup, "RenderDefaultGroup",
                      "Draw the group of the goal.")
        .var_bitfield(&MapGoal::m_DefaultDrawFlags, MapGoal::DrawRole, "RenderDefaultRole",
                      "Draw the roles for the goal.")
        .var_bitfield(&MapGoal::m_DefaultDrawFlags, MapGoal::DrawBounds, "RenderDefaultBounds",
                      "Draw the bounds of the goal.")
        .var_bitfield(&MapGoal::m_DefaultDrawFlags, MapGoal::DrawRadius, "RenderDefaultRadius",
                      "Draw the radius of the goal.")
        .var_bitfield(&MapGoal::m_DefaultDrawFlags, MapGoal::DrawInitialAvail,
                      "RenderDefaultInitialAvailability",
                      "Draw the initial availability of the goal.")
        .var_bitfield(&MapGoal::m_DefaultDrawFlags, MapGoal::DrawCurrentAvail,
                      "RenderDefaultCurrentAvailability",
                      "Draw the current availability of the goal.")
        .var_bitfield(&MapGoal::m_DefaultDrawFlags, MapGoal::DrawCenterBounds,
                      "RenderDefaultAtCenterBounds",
                      "Draw debug options using the center of the bounding box.")
        .var_bitfield(&MapGoal::m_DefaultDrawFlags, MapGoal::DrawRandomUsePoint,
                      "RenderRandomUsePoint",
                      "Draw whether or not the goal randomly selects a usepoint.")
        .var_bitfield(&MapGoal::m_DefaultDrawFlags, MapGoal::DrawRangeLimit, "RenderRangeLimit",
                      "Draw the goals current range limit if greater than 0.")
        .func(gmfMaxUsersInProgress, "MaxUsers_InProgress",
              "Set the max number of 'inprogress' users that can use the goal")
        .func(gmfMaxUsersInUse, "MaxUsers_InUse",
              "Set the max number of 'inuse' users that can use the goal")
        .func(gmfGetEntity, "GetEntity", "Get the entity of the goal, if any.")
        .func(gmfSetEntity, "SetEntity", "Set the entity of the goal.")
        .func(gmfGetOwner, "GetOwner", "Gets the entity owner of the goal, if any.")
        .func(gmfCreateGuiFromSchema, "CreateGuiFromSchema",
              "Create Gui elements for schema properties.")
        .func(&MapGoal::AddRoute_Script, "AddRoute", "Adds a route for this goal.")
        .func(gmfLimitToWeapon, "LimitToWeapon",
              "Adds a list of weapons that are required from any user of the goal.")
        .var(&MapGoal::m_Version, "Version", "int", "Gets the goal version.")
        .var(&MapGoal::m_GoalState, "GoalState", "int", "Gets the goal state")
        .var(&MapGoal::m_GoalStateFunction, "GoalStateFunction", "enum InternalGoalState")
        .var(&MapGoal::m_InitNewFunc, "InitNewGoal", "Callback",
             "Called on goal creation to initialize any internal variables.")
        .var(&MapGoal::m_UpgradeFunc, "UpgradeVersion", "Callback",
             "Called to upgrade the goal to the latest used version.")
        .var(&MapGoal::m_RenderFunc, "Render", "Callback",
             "Called when draw_goals is enabled for this goal. Used to render itself.")
        .var(&MapGoal::m_UpdateFunc, "Update", "Callback",
             "Called every frame to update the state of the goal if needed.")
        .var(&MapGoal::m_SerializeFunc, "SaveToTable", "Callback",
             "Called when the goals are saved to a file. Allows the goal to serialize "
             "persistent information.")
        .var(&MapGoal::m_SetPropertyFunc, "SetProperty", "Callback",
             "Called on bot goal_setproperty x y, where x is a property name and y is a value "
             "or keyword.")
        .var(&MapGoal::m_HelpFunc, "Help", "Callback",
             "Called on bot goal_help to print requirements and available properties for the "
             "goal.")
        .var(&MapGoal::m_HudDisplay, "HudDisplay", "Callback",
             "Called when goal is highlighted to create gui elements for debug visualization.")
        .var(&MapGoal::m_ExtraDebugText, "ExtraDebugText", "string",
             "Additional debug text to render in RenderDefault function.")
        .var(&MapGoal::m_Radius, "Radius", "float", "Radius of the goal.")
        .var(&MapGoal::m_MinRadius, "MinRadius", "float", "Minimum allowed radius of the goal.")
        .var(&MapGoal::m_GoalType, "GoalType", "string", "Type of goal.")
        .var(&MapGoal::m_DefaultPriority, "DefaultPriority", "float",
             "Default priority of the goal, if no class/team specific priorities.")
        .var(&MapGoal::m_RolePriorityBonus, "RolePriorityBonus", "float",
             "Role priority bonus of the goal, for users matching role.")
        .var_readonly(&MapGoal::m_SerialNum, "SerialNum", "int readonly",
                      "Auto generated unique serial number of the goal.")
        .var(&MapGoal::m_DeleteMe, "MarkForRemoval", "bool", "Mark the goal for deletion.")
        .var(&MapGoal::m_DynamicPosition, "DynamicPosition", "bool",
             "Goal should update its position from its entity.")
        .var(&MapGoal::m_DynamicOrientation, "DynamicOrientation", "bool",
             "Goal should update its orientation from its entity.")
        .var(&MapGoal::m_RemoveWithEntity, "RemoveWithEntity", "bool",
             "Goal should be removed if its entity is removed.")
        .var(&MapGoal::m_InUse, "InUse", "bool", "Goal is inuse and should not be chosen.")
        .var(&MapGoal::m_DisableForControllingTeam, "DisableForControllingTeam", "bool",
             "Goal will be made unavailable for the team which controls it(GetOwner)")
        .var(&MapGoal::m_DontSave, "DontSave", "bool",
             "Dont save this goal into the map goal script.")
        .var(&MapGoal::m_RenderGoal, "RenderGoal", "bool", "Enable rendering for this goal.")
        .var(&MapGoal::m_RenderRoutes, "RenderRoutes", "bool",
             "Enable rendering of the routes for this goal.")
        .var(&MapGoal::m_CreateOnLoad, "CreateOnLoad", "bool",
             "False to not create the goal at load time, but keep the data around for when "
             "created by the interface.");
}
