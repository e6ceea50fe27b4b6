// The bot library's exports and entry points.
#include "BotExports.h"

#include "BotSubsystems.h"
#include "CommandReciever.h"
#include "EngineFuncs.h"
#include "Logger.h"
#include "Timer.h"
#include "Utils.h"

#include <cstring>
#include <new>
#include <string>

// Connects the host engine to the bot library. The host passes a function table to
// ExportBotFunctionsFromDLL, which fills it in the current or the legacy layout according to its
// size; later calls arrive through those pointers. Entry points run their work inside Guarded and
// pass it on to the game, goal, trigger or command code. The variants ending in 71 convert older
// structures and ids first, then use the same path as the current ones. BotInitialise has to
// succeed before updates and events have any effect, and BotShutdown ends the session.
IEngineInterface* g_EngineFuncs = nullptr;
// Set during initialisation and null again after BotShutdown; updates and events test it and do
// nothing while it is null.
IGameManager* g_GameManager = nullptr;

// C linkage keeps the names unmangled for lookup by name, and default visibility exports them even
// if the library is built with hidden symbols.
#define VEXABOT_EXPORT extern "C" __attribute__((visibility("default")))

namespace
{
typedef void (*TableSlot)();

// Brings functions of different signatures to one pointer type for storage only. The host has to
// call each slot with the function's real signature.
template <typename F> TableSlot Slot(F function)
{
    return reinterpret_cast<TableSlot>(function);
}

// Copies the table out, replaces the known slots and copies it back, so a slot not assigned here
// keeps the host's value. Positions are a fixed binary layout: each index must keep its function,
// and LEGACY_TABLE_SLOTS has to be at least 12.
void FillLegacyTable(void* table)
{
    // slot 7 is the caller's own
    TableSlot slots[LEGACY_TABLE_SLOTS];
    memcpy(slots, table, sizeof(slots));
    slots[0] = Slot(&BotInitialise71);
    slots[1] = Slot(&BotUpdate);
    slots[2] = Slot(&BotShutdown);
    slots[3] = Slot(&BotConsoleCommand);
    slots[4] = Slot(&BotAddGoal71);
    slots[5] = Slot(&BotSendTrigger);
    slots[6] = Slot(&BotAddBBRecord);
    slots[8] = Slot(&BotSendEvent71);
    slots[9] = Slot(&BotSendGlobalEvent71);
    slots[10] = Slot(&BotUpdateEntity);
    slots[11] = Slot(&BotDeleteMapGoal);
    memcpy(table, slots, sizeof(slots));
}

// An allocation that fails inside the library is reported and survived: no exception may
// unwind into the engine, which is not built to pass one on.
template <typename Body> bool Guarded(const char* entry, Body body)
{
    try
    {
        body();
        return true;
    }
    catch (const std::bad_alloc&)
    {
        LOGCRIT("out of memory in " << entry);
        // Memory can run out during start-up before the engine pointer is set, hence the test; the
        // log line is written either way.
        if (g_EngineFuncs)
            g_EngineFuncs->PrintError(va("Vexa-bot: out of memory in %s", entry).c_str());
        return false;
    }
}

// Null before initialisation, after shutdown and while the manager has no game, so callers test
// the result.
IGame* RunningGame()
{
    return g_GameManager ? g_GameManager->GetGame() : nullptr;
}

// Legacy events carry the older ids and, for a created entity, the older
// category bits; both are rewritten in the caller's record.
void ConvertLegacyEvent(const MessageHelper& message)
{
    // The caller's record is changed despite the const reference, so one record must pass through
    // here only once or its id would be converted twice.
    MessageHelper& msg = const_cast<MessageHelper&>(message);
    msg.m_MessageId = LegacyInterface::ConvertEventId(msg.m_MessageId);
    // Compares the id after conversion, so the current constant is the right one.
    if (msg.m_MessageId != GAME_ENTITYCREATED)
        return;
    if (Event_EntityCreated* created = msg.Get<Event_EntityCreated>())
        created->m_EntityCategory.m_Flags = LegacyInterface::ConvertCategory(
            created->m_EntityCategory.m_Flags, created->m_EntityClass);
}

// Maps the older numeric goal types to current names; 1002 and 1010 both mean plant. For an
// unlisted number the result is null and BotAddGoal71 sets no Type.
const char* GoalTypeName71(int goalType)
{
    switch (goalType)
    {
    case 8:
        return "flag";
    case 11:
        return "flagreturn";
    case 1001:
        return "build";
    case 1002:
    case 1010:
        return "plant";
    case 1003:
        return "defuse";
    case 1004:
        return "revive";
    case 1005:
        return "mover";
    case 1006:
        return "mountmg42";
    case 1015:
        return "healthcab";
    case 1016:
        return "ammocab";
    case 1017:
        return "checkpoint";
    case 1018:
        return "explode";
    default:
        return nullptr;
    }
}

} // namespace

// Fills info for a dropped flag from the goal's TagName and Entity properties. On false the
// trigger is not to be sent, and info holds only its defaults.
bool DroppedFlagTrigger(const MapGoalDef& goaldef, TriggerInfo& info)
{
    info = TriggerInfo(); // names empty, both entities none
    obUserData tag;
    if (!goaldef.Props.GetKeyVal("TagName", tag) || tag.m_DataType != obUserData::dtString ||
        !tag.udata.m_String)
        return false;
    // the tag without its last 8 characters, at most 57 of them
    const int length = static_cast<int>(strnlen(tag.udata.m_String, 65));
    if (length <= 8)
        return false;
    snprintf(info.m_TagName, sizeof(info.m_TagName), "Flag dropped %.*s!", length - 8,
             tag.udata.m_String);
    // The entity is optional: without the property, info keeps no entity and the trigger is still
    // valid.
    obUserData entity;
    if (goaldef.Props.GetKeyVal("Entity", entity))
        info.m_Entity.FromInt(entity.udata.m_Entity);
    strcpy(info.m_Action, "dropped");
    return true;
}

VEXABOT_EXPORT unsigned int VKR2_VexabotBuild()
{
    return VEXABOT_BUILD_MARKER;
}

// The size the host passes selects the layout. A null table or an unknown size gives
// BOT_ERROR_BAD_INTERFACE with nothing written.
VEXABOT_EXPORT evexabot_error ExportBotFunctionsFromDLL(Bot_EngineFuncs_t* funcs, int size)
{
    if (!funcs)
        return BOT_ERROR_BAD_INTERFACE;
    if (size == static_cast<int>(sizeof(Bot_EngineFuncs_t)))
    {
        funcs->pfnInitialize = &BotInitialise;
        funcs->pfnUpdate = &BotUpdate;
        funcs->pfnShutdown = &BotShutdown;
        funcs->pfnConsoleCommand = &BotConsoleCommand;
        funcs->pfnSendTrigger = &BotSendTrigger;
        funcs->pfnAddBlackboardRecord = &BotAddBBRecord;
        funcs->pfnSendEvent = &BotSendEvent;
        funcs->pfnSendGlobalEvent = &BotSendGlobalEvent;
        funcs->pfnAddGoal = &BotAddGoal;
        funcs->pfnDeleteGoal = &BotDeleteMapGoal;
        funcs->pfnUpdateEntity = &BotUpdateEntity;
        return BOT_ERROR_NONE;
    }
    if (size == LEGACY_TABLE_SIZE)
    {
        FillLegacyTable(funcs);
        return BOT_ERROR_NONE;
    }
    return BOT_ERROR_BAD_INTERFACE;
}

// the start-up proper (see BotInitialise)
static evexabot_error Initialise(IEngineInterface* engine, int version)
{
    // Started before the game is created, so the reported time covers the whole creation.
    Timer timer;
    // Assigned before CreateGame so that BotShutdown can reach the manager when creation fails.
    g_GameManager = IGameManager::GetInstance();
    const evexabot_error error = g_GameManager->CreateGame(engine, version);
    if (error != BOT_ERROR_NONE)
    {
        // the server unloads the library without a shutdown call
        BotShutdown();
        // Cleared only after BotShutdown, so the engine pointer is still in place while the
        // manager shuts down.
        g_EngineFuncs = nullptr;
        return error;
    }

    const double seconds = timer.GetElapsedSeconds();
    // The manager may have no game even on success; the version is then printed as an empty text.
    const char* version_text =
        g_GameManager->GetGame() ? g_GameManager->GetGame()->GetVersion() : "";
    EngineFuncs::ConsoleMessage(
        va("Vexa-bot %s initialized in %.2f seconds.", version_text, seconds));
    LOGINFO("Bot Initialized in " << seconds << " seconds.");
    return BOT_ERROR_NONE;
}

evexabot_error BotInitialise(IEngineInterface* engine, int version)
{
    // Starts as a failure: if memory runs out, Initialise never returns a value and the host still
    // gets an error.
    evexabot_error error = BOT_ERROR_CANTINITBOT;
    Guarded("BotInitialise", [&] { error = Initialise(engine, version); });
    return error;
}

evexabot_error BotInitialise71(IEngineInterface71* engine, int version)
{
    // Static so that the wrapper outlives this call, as the game keeps working through the engine
    // interface. A later initialisation reuses it with the new base.
    static IEngineInterface71wrapper interface71wrapper;
    interface71wrapper.base = engine;
    return BotInitialise(&interface71wrapper, version);
}

void BotUpdate()
{
    Guarded("BotUpdate",
            [&]
            {
                if (g_GameManager)
                    g_GameManager->UpdateGame();
            });
}

// Also serves as the clean-up after a failed start. The manager shuts down before its instance is
// deleted, and the logger stops last, so both steps can still log.
void BotShutdown()
{
    Guarded("BotShutdown",
            [&]
            {
                if (g_GameManager)
                    g_GameManager->Shutdown();
                IGameManager::DeleteInstance();
                // stray calls before the next initialisation find no manager instead of a freed one
                g_GameManager = nullptr;
                g_Logger.Stop();
            });
}

void BotConsoleCommand(const Arguments& args)
{
    Guarded("BotConsoleCommand",
            [&]
            {
                StringVector words;
                // The count comes from the host and is limited to 0..MaxArgs before it indexes the
                // array.
                const int count = args.m_NumArgs < 0 ? 0
                                  : args.m_NumArgs > Arguments::MaxArgs
                                      ? static_cast<int>(Arguments::MaxArgs)
                                      : args.m_NumArgs;
                for (int i = 0; i < count; ++i)
                {
                    // Reads at most MaxArgLength characters, so an argument that fills its buffer
                    // without a terminator is still bounded.
                    std::string word(args.m_Args[i],
                                     strnlen(args.m_Args[i], Arguments::MaxArgLength));
                    if (i == 0)
                    {
                        // Only the very first word is lowered. "BOT AddBot Foo" loses its prefix
                        // and becomes "AddBot", "Foo", while "AddBot Foo" becomes "addbot", "Foo".
                        word = Utils::StringToLower(word);
                        if (word == "bot" || word == "vxbot")
                            continue;
                    }
                    words.push_back(word);
                }
                // An empty command, or the prefix alone, is answered with the help.
                if (words.empty())
                    words.push_back("help");
                CommandReciever::DispatchCommand(words);
            });
}

void BotSendTrigger(const TriggerInfo& triggerInfo)
{
    Guarded("BotSendTrigger",
            [&]
            {
                // the names are read as terminated texts
                TriggerInfo info = triggerInfo;
                // The last byte of each name is overwritten in the local copy, so the host's const
                // record stays as it was and a full buffer loses its final character.
                info.m_TagName[sizeof(info.m_TagName) - 1] = 0;
                info.m_Action[sizeof(info.m_Action) - 1] = 0;
                TriggerManager::GetInstance()->HandleTrigger(info);
            });
}

void BotAddBBRecord(BlackBoard_Key, int, int, obUserData*) {}

void BotSendEvent(int dest, const MessageHelper& message)
{
    Guarded("BotSendEvent",
            [&]
            {
                if (IGame* game = RunningGame())
                    game->DispatchEvent(dest, message);
            });
}

// Ids are converted before dispatch because the game code works with the current ones. The global
// variant does the same.
void BotSendEvent71(int dest, const MessageHelper& message)
{
    ConvertLegacyEvent(message);
    BotSendEvent(dest, message);
}

void BotSendGlobalEvent(const MessageHelper& message)
{
    Guarded("BotSendGlobalEvent",
            [&]
            {
                if (IGame* game = RunningGame())
                    game->DispatchGlobalEvent(message);
            });
}

void BotSendGlobalEvent71(const MessageHelper& message)
{
    ConvertLegacyEvent(message);
    BotSendGlobalEvent(message);
}

// Adds a map goal in up to three steps: announce its entity, register the goal, and for a dropped
// flag fire a trigger. The order matters, since the event goes out before the goal exists and the
// trigger depends on the goal having been accepted.
void BotAddGoal(const MapGoalDef& goaldef)
{
    Guarded("BotAddGoal",
            [&]
            {
                obUserData entity;
                // The event is skipped for goals without an entity and for handles with bit 0x8000
                // set; the goal itself is added in either case.
                if (goaldef.Props.GetKeyVal("Entity", entity) && !(entity.udata.m_Entity & 0x8000))
                {
                    Event_EntityCreated created;
                    created.m_Entity.FromInt(entity.udata.m_Entity);
                    // The flags are a bit mask and ENT_CAT_INTERNAL is a bit position, hence the
                    // shift.
                    created.m_EntityCategory.m_Flags = 1 << ENT_CAT_INTERNAL;
                    created.m_EntityClass = ENT_CLASS_GENERIC_GOAL;
                    BotSendGlobalEvent(
                        MessageHelper(GAME_ENTITYCREATED, &created, sizeof(created)));
                }

                MapGoalPtr goal = GoalManager::GetInstance()->AddGoal(goaldef);
                TriggerInfo info;
                // AddGoal may return an empty pointer, so that is tested first. DroppedFlagTrigger
                // runs last because it is what fills info.
                if (goal && goal->GetGoalTypeHash() == Utils::MakeHash32("flagreturn") &&
                    DroppedFlagTrigger(goaldef, info))
                    TriggerManager::GetInstance()->HandleTrigger(info);
            });
}

// Rebuilds the older fixed structure as a property set and hands it to BotAddGoal. That call has
// its own guard, so running out of memory there is reported under its name and this function
// continues.
void BotAddGoal71(const MapGoalDef71& goaldef)
{
    Guarded("BotAddGoal71",
            [&]
            {
                MapGoalDef def;
                if (const char* type = GoalTypeName71(goaldef.m_GoalType))
                    def.Props.SetString("Type", type);
                def.Props.SetEntity("Entity", goaldef.m_Entity);
                def.Props.SetInt("Team", goaldef.m_Team);
                // The tag is a fixed array that may lack a terminator, so its length is bounded by
                // the array size before copying.
                const std::string tag(goaldef.m_TagName,
                                      strnlen(goaldef.m_TagName, sizeof(goaldef.m_TagName)));
                def.Props.SetString("TagName", tag.c_str());
                def.Props.SetInt("InterfaceGoal", 1);
                BotAddGoal(def);
                // One older type stands for two goals: 1006 is added first as mountmg42, then
                // again as repairmg42 with the entity, team and tag unchanged.
                if (goaldef.m_GoalType == 1006)
                {
                    def.Props.SetString("Type", "repairmg42");
                    BotAddGoal(def);
                }
            });
}

void BotDeleteMapGoal(const char* goalname)
{
    Guarded("BotDeleteMapGoal",
            [&]
            {
                // A null name is ignored instead of being passed on as a search text.
                if (goalname)
                    GoalManager::GetInstance()->RemoveGoalByName(goalname);
            });
}

// Hands both handles to the goal manager, old one first; swapping them would reverse the update.
void BotUpdateEntity(GameEntity oldent, GameEntity newent)
{
    Guarded("BotUpdateEntity",
            [&] { GoalManager::GetInstance()->UpdateGoalEntity(oldent, newent); });
}

void Vexabot_Load_PrintErr(const char*) {}

void Vexabot_Load_PrintMsg(const char*) {}
