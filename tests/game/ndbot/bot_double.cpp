// A stand-in bot library: the build marker, the table export (unless built
// without it) and entry points that record every call.
#include "bot_double.h"

// Every entry point defined here appends a call to one file-wide state, which tests read through
// the exported BotDoubleStateOf. The server first calls the table export, which checks the table's
// size and fills in the functions. Initialize then keeps the engine pointer, through which tests
// call back into the server, and Shutdown clears it. Built with DOUBLE_NO_TABLE, only the marker
// and the state export remain, and the record stays empty.
#define DOUBLE_EXPORT extern "C" __attribute__((visibility("default")))

#ifndef DOUBLE_MARKER
#define DOUBLE_MARKER 0x564B5200u
#endif

namespace
{
// Lives in the library's own image, so pointers into it are dead after an unload and a freshly
// loaded copy starts with no calls.
BotDoubleState state;
} // namespace

#ifndef DOUBLE_NO_TABLE
namespace
{
void Record(const char* name, int id, int value = 0, const std::string& text = std::string())
{
    state.calls.push_back({name, id, value, text});
}

evexabot_error Initialize(IEngineInterface* engine, int version)
{
    state.engine = engine;
    Record("Initialize", version);
    return BOT_ERROR_NONE;
}

void Update()
{
    Record("Update", 0);
}

void Shutdown()
{
    Record("Shutdown", 0);
    state.engine = nullptr;
}

void ConsoleCommand(const Arguments& args)
{
    std::string words;
    // Bounded by MaxArgs as well, so a larger count cannot read past the array; the recorded id is
    // still the count as passed.
    for (int i = 0; i < args.m_NumArgs && i < Arguments::MaxArgs; i++)
        words += (i ? " " : "") + std::string(args.m_Args[i]);
    Record("ConsoleCommand", args.m_NumArgs, 0, words);
}

void SendTrigger(const TriggerInfo& info)
{
    Record("SendTrigger", 0, 0, std::string(info.m_TagName) + "|" + info.m_Action);
}

void AddBlackboardRecord(BlackBoard_Key, int, int, obUserData*)
{
    Record("AddBlackboardRecord", 0);
}

// Gives 0 for other events, and also when Get returns no data for the two entity events.
int EntityOf(const MessageHelper& message)
{
    if (message.m_MessageId == GAME_ENTITYCREATED)
        if (Event_EntityCreated* created = message.Get<Event_EntityCreated>())
            return created->m_Entity.AsInt();
    if (message.m_MessageId == GAME_ENTITYDELETED)
        if (Event_EntityDeleted* deleted = message.Get<Event_EntityDeleted>())
            return deleted->m_Entity.AsInt();
    return 0;
}

void SendEvent(int dest, const MessageHelper& message)
{
    // Here the value is the destination, while SendGlobalEvent stores an entity handle in the same
    // field.
    Record("SendEvent", message.m_MessageId, dest);
}

void SendGlobalEvent(const MessageHelper& message)
{
    Record("SendGlobalEvent", message.m_MessageId, EntityOf(message));
}

// "type|team|tag|extra=value" of a goal, with its entity handle
void AddGoal(const MapGoalDef& goal)
{
    const KeyVals& props = goal.Props;
    obUserData v;
    // The type is checked before the string is read, because v.udata holds one of several kinds of
    // value.
    std::string text =
        props.GetKeyVal("Type", v) && v.m_DataType == obUserData::dtString ? v.udata.m_String : "?";
    text += "|" + std::to_string(props.GetKeyVal("Team", v) ? v.udata.m_Int : -1);
    text += "|";
    if (props.GetKeyVal("TagName", v) && v.m_DataType == obUserData::dtString)
        text += v.udata.m_String;
    // Optional keys are added in this order and only when present: type "flag", team 2, no tag and
    // Mobile 1 give "flag|2||Mobile=1".
    for (const char* key : {"Mobile", "ExplosiveType", "HealRate", "AmmoRate"})
        if (props.GetKeyVal(key, v))
            text += std::string("|") + key + "=" + std::to_string(v.udata.m_Int);
    const int entity = props.GetKeyVal("Entity", v) ? v.udata.m_Entity : 0;
    Record("AddGoal", 0, entity, text);
}

void DeleteGoal(const char* name)
{
    // A null name gets a visible text, since building a std::string from null is undefined.
    Record("DeleteGoal", 0, 0, name ? name : "<null>");
}

// the old handle as the value, the new one as the text
void UpdateEntity(GameEntity oldEnt, GameEntity newEnt)
{
    Record("UpdateEntity", 0, oldEnt.AsInt(), std::to_string(newEnt.AsInt()));
}
} // namespace

DOUBLE_EXPORT int ExportBotFunctionsFromDLL(Bot_EngineFuncs_t* funcs, int size)
{
    // Recorded before the check, so that a refused call shows up too, with the size that was
    // offered.
    Record("ExportBotFunctionsFromDLL", size);
    // On a mismatch the caller's table is left untouched.
    if (!funcs || size != (int)sizeof(Bot_EngineFuncs_t))
        return BOT_ERROR_BAD_INTERFACE;
    funcs->pfnInitialize = Initialize;
    funcs->pfnUpdate = Update;
    funcs->pfnShutdown = Shutdown;
    funcs->pfnConsoleCommand = ConsoleCommand;
    funcs->pfnSendTrigger = SendTrigger;
    funcs->pfnAddBlackboardRecord = AddBlackboardRecord;
    funcs->pfnSendEvent = SendEvent;
    funcs->pfnSendGlobalEvent = SendGlobalEvent;
    funcs->pfnAddGoal = AddGoal;
    funcs->pfnDeleteGoal = DeleteGoal;
    funcs->pfnUpdateEntity = UpdateEntity;
    return BOT_ERROR_NONE;
}
#endif

DOUBLE_EXPORT unsigned int VKR2_VexabotBuild()
{
    return DOUBLE_MARKER;
}

// Tests find this by its plain name with dlsym, hence the C linkage; the pointer is to the live
// state, not a copy.
DOUBLE_EXPORT BotDoubleState* BotDoubleStateOf()
{
    return &state;
}
