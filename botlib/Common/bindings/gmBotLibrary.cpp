// The bot script library's table, the argument readers its functions share,
// and the functions for bots, teams, messages, logging and script files.
#include "gmBotLibrary.h"
#include "GameTexts.h"

#include "BotSubsystems.h"
#include "CommandReciever.h"
#include "EngineFuncs.h"
#include "IGame.h"
#include "IGameManager.h"
#include "Logger.h"
#include "ScriptManager.h"

#include "gmLibHelpers.h"
#include "gmMachine.h"
#include "gmTableObject.h"

#include <cstdio>
#include <cstring>
#include <stdexcept>

// ---- argument readers ---------------------------------------------------------------------

bool gmBotOptionalEntity(const gmThread* thread, int index, GameEntity& entity)
{
    // A true result says that the argument has an accepted type, not that the entity exists, so a
    // caller that needs a real entity must still test the handle with IsValid. An entity value is
    // taken over as it stands, while an int is looked up through the engine.
    const gmVariable& value = thread->Param(index);
    if (value.IsEntity())
    {
        entity.FromInt(value.GetEntity());
        return true;
    }
    if (value.IsInt())
    {
        // With no engine interface the handle stays a default one and the result is still true,
        // because the argument itself was well formed.
        entity = g_EngineFuncs ? g_EngineFuncs->EntityFromID(value.GetInt()) : GameEntity();
        return true;
    }
    // The handle is reset here, so a caller that ignores the false result does not go on with an
    // entity left over from earlier.
    entity = GameEntity();
    return false;
}

// Turns the quiet refusal of gmBotOptionalEntity into a logged one. Absent and null arguments are
// refused here too, and the number in the message is the zero-based index.
bool gmBotEntityParam(gmThread* thread, int index, GameEntity& entity)
{
    if (gmBotOptionalEntity(thread, index, entity))
        return true;
    gmMachine* machine = thread->GetMachine();
    machine->GetLog().LogEntry("expecting param %d gameentity or int param. got %s", index,
                               machine->GetTypeName(thread->ParamType(index)));
    return false;
}

// The components are written to the output after the type test has passed, so a refused argument
// leaves the caller's vector as it was.
bool gmBotVectorParam(gmThread* thread, int index, Vector3f& vector)
{
    const gmVariable& value = thread->Param(index);
    if (!value.IsVector())
    {
        gmMachine* machine = thread->GetMachine();
        machine->GetLog().LogEntry("expecting param %d as vec3, got %s", index,
                                   machine->GetTypeName(value.m_type));
        return false;
    }
    float x = 0.f, y = 0.f, z = 0.f;
    value.GetVector(x, y, z);
    vector = Vector3f(x, y, z);
    return true;
}

// False means an argument of the wrong type, and the output is then left untouched. Callers turn
// that into GM_EXCEPTION, whereas an absent argument counts as success.
bool gmBotOptionalInt(gmThread* thread, int index, int defaultValue, int& value)
{
    if (!gmCheckOptionalParam(thread, index, GM_INT))
        return false;
    value = thread->ParamInt(index, defaultValue);
    return true;
}

// Scripts see null instead of an entity value for an invalid handle, so they can test the result
// directly.
void gmBotPushEntity(gmThread* thread, GameEntity entity)
{
    if (entity.IsValid())
        thread->PushEntity(entity.AsInt());
    else
        thread->PushNull();
}

std::string gmBotValueText(gmMachine* machine, const gmVariable& value)
{
    // AsString is given this local buffer to write into, so the text is copied into a std::string
    // before the buffer goes out of scope. A null result becomes an empty string.
    char buffer[1024] = {0};
    const char* text = value.AsString(machine, buffer, sizeof(buffer));
    return text ? std::string(text) : std::string();
}

namespace
{
// Kick requests take the same route as typed commands: the first word is the command name and the
// others are its arguments.
void DispatchWords(const StringVector& words)
{
    CommandReciever::DispatchCommand(words);
}

obColor WhiteColor()
{
    obColor white;
    // As a signed integer, -1 has every bit set, which puts each colour channel and the alpha at
    // full value.
    white.m_RGBAi = -1;
    return white;
}

// snprintf cuts the text to size - 1 characters and still ends it with a zero. The "%s" format
// keeps percent signs in a script's text from being read as format codes, and a null text gives an
// empty field.
void CopyText(char* field, size_t size, const char* text)
{
    snprintf(field, size, "%s", text ? text : "");
}

// the last of the 64 client slots holding a bot of the team
ClientPtr LastBotOfTeam(int team)
{
    IGame* game = CurrentGameObject();
    ClientPtr found;
    if (!game)
        return found;
    // The scan runs on after a match, so a later slot replaces an earlier one: with bots of the
    // team in slots 3 and 7, the bot in slot 7 is returned. Empty slots are skipped, and the
    // pointer stays null when the team has no bot.
    for (int slot = 0; slot < IGame::MaxClients; ++slot)
    {
        ClientPtr client = game->GetClientByIndex(slot);
        if (client && client->GetTeam() == team)
            found = client;
    }
    return found;
}

// a table property under its lower-case key, else its capitalised key
gmVariable ReadProperty(gmMachine* machine, gmTableObject* table, const char* lower,
                        const char* upper)
{
    // Null alone leads to the second key. A lower-case entry of the wrong type still wins, so team
    // = "red" hides Team = 2 and the caller then sees a value that is not an int.
    gmVariable value = table->Get(machine, lower);
    return value.IsNull() ? table->Get(machine, upper) : value;
}

// This form does not refuse anything: a missing number or one of the wrong type falls back to a
// random choice, and a missing text becomes empty. The argument form below raises an exception for
// a wrong type instead.
void FillAddBotFromTable(gmMachine* machine, gmTableObject* table, Msg_Addbot& msg)
{
    const gmVariable team = ReadProperty(machine, table, "team", "Team");
    const gmVariable playerClass = ReadProperty(machine, table, "class", "Class");
    // The fallback constants here are the IF_NO variants, while the argument form uses RANDOM_TEAM
    // and RANDOM_CLASS. Keep the two pairs apart when changing either path.
    msg.m_Team = team.IsInt() ? team.GetInt() : RANDOM_TEAM_IF_NO_TEAM;
    msg.m_Class = playerClass.IsInt() ? playerClass.GetInt() : RANDOM_CLASS_IF_NO_CLASS;
    CopyText(msg.m_Name, sizeof(msg.m_Name),
             ReadProperty(machine, table, "name", "Name").GetCStringSafe(""));
    CopyText(msg.m_SpawnPointName, sizeof(msg.m_SpawnPointName),
             ReadProperty(machine, table, "vSpawnPoint", "SpawnPoint").GetCStringSafe(""));
    CopyText(msg.m_Model, sizeof(msg.m_Model),
             ReadProperty(machine, table, "model", "Model").GetCStringSafe(""));
    CopyText(msg.m_Skin, sizeof(msg.m_Skin),
             ReadProperty(machine, table, "skin", "Skin").GetCStringSafe(""));
}

// Reads team, class, name, spawn point, model and skin in that order. On a false return the
// message may be partly filled, so the caller must drop it.
bool FillAddBotFromArguments(gmThread* a_thread, Msg_Addbot& msg)
{
    if (!gmBotOptionalInt(a_thread, 0, RANDOM_TEAM, msg.m_Team) ||
        !gmBotOptionalInt(a_thread, 1, RANDOM_CLASS, msg.m_Class))
        return false;
    // The order of this array is the script's parameter order: entry i is filled from parameter i
    // + 2, so the name comes from parameter 2 and the skin from parameter 5.
    char* const texts[] = {msg.m_Name, msg.m_SpawnPointName, msg.m_Model, msg.m_Skin};
    for (int i = 0; i < 4; ++i)
    {
        if (!gmCheckOptionalParam(a_thread, i + 2, GM_STRING))
            return false;
        CopyText(texts[i], sizeof(msg.m_Name), a_thread->ParamString(i + 2, ""));
    }
    return true;
}
} // namespace

// ---- management, messages, logging, script files ---------------------------------------------

int gmfIgnoreAuthoringVisual(gmThread*)
{
    // Names bound to this function stay callable and accept whatever arguments they are given, so
    // scripts that draw or open debug windows keep running without effect. Nothing is pushed as a
    // result.
    return GM_OK;
}

int gmfEchoToScreen(gmThread* a_thread)
{
    // The time may be an int or a float, and it comes before the text. Both are checked before the
    // engine is touched.
    GM_CHECK_NUM_PARAMS(2);
    float duration = 0.f;
    if (!gmCheckNumberParam(a_thread, 0, duration))
        return GM_EXCEPTION;
    GM_CHECK_STRING_PARAM(text, 1);
    const float origin[3] = {0.f, 0.f, 0.f};
    // The script's number is multiplied by the frame time in seconds: 40 with a delta of 0.05
    // reaches the engine as 2. Without an engine the call still succeeds and prints nothing.
    if (g_EngineFuncs)
        g_EngineFuncs->PrintScreenText(origin, duration * IGame::GetDeltaTimeSecs(), WhiteColor(),
                                       text);
    return GM_OK;
}

int gmfError(gmThread* a_thread)
{
    GM_CHECK_NUM_PARAMS(1);
    GM_CHECK_STRING_PARAM(text, 0);
    // The filtered copy made by PrintableText is a temporary that lives until the end of this full
    // statement, long enough for the pointer handed to the engine.
    if (g_EngineFuncs)
        g_EngineFuncs->PrintError(PrintableText(text).c_str());
    return GM_OK;
}

int gmfLog(gmThread* a_thread)
{
    GM_CHECK_NUM_PARAMS(1);
    GM_CHECK_STRING_PARAM(text, 0);
    int choice = 0;
    if (!gmBotOptionalInt(a_thread, 1, 0, choice))
        return GM_EXCEPTION;
    static const uint32_t levels[] = {LOG_INFO, LOG_WARN, LOG_ERR};
    // Levels 0, 1 and 2 pick info, warning and error. Both bounds are tested before the array is
    // read, so -1 and 3 alike are logged as critical instead of indexing outside it.
    const uint32_t level = choice >= 0 && choice < 3 ? levels[choice] : LOG_CRIT;
    g_Logger.LogTex(level, PrintableText(text).c_str());
    return GM_OK;
}

// Runs a script file with the caller's own `this`, so the file acts on the same object as the
// calling thread. The script gets 1 or 0 as the result.
int gmfRunScript(gmThread* a_thread)
{
    GM_CHECK_NUM_PARAMS(1);
    GM_CHECK_STRING_PARAM(name, 0);
    bool ran = false;
    try
    {
        int threadId = 0;
        ran = ScriptManager::GetInstance()->ExecuteFile(filePath("%s", name), threadId,
                                                        a_thread->GetThis());
    }
    catch (const std::exception&)
    {
        // A standard exception is stopped here and reported as 0, the same answer as a file that
        // did not run, so it does not unwind through the script machine.
        ran = false;
    }
    a_thread->PushInt(ran ? 1 : 0);
    return GM_OK;
}

int gmfAddBot(gmThread* a_thread)
{
    Msg_Addbot msg;
    // The message is cleared before either reader fills it, so fields that neither of them writes
    // are zero when the game receives it.
    memset(&msg, 0, sizeof(msg));
    // A table as the first argument selects the named form, and further arguments are then
    // ignored. Without one the arguments are read by position, where even the first may be absent.
    if (gmTableObject* table = a_thread->ParamTable(0))
        FillAddBotFromTable(a_thread->GetMachine(), table, msg);
    else if (!FillAddBotFromArguments(a_thread, msg))
        return GM_EXCEPTION;
    // With no game running the request is dropped and the call still returns GM_OK, so a script
    // cannot tell from it whether a bot was added.
    if (IGame* game = CurrentGameObject())
        game->AddBot(msg, true);
    return GM_OK;
}

int gmfKickBot(gmThread* a_thread)
{
    GM_CHECK_NUM_PARAMS(1);
    const gmVariable& who = a_thread->Param(0);
    std::string text;
    // An int is written as decimal text, so KickBot(5) and KickBot("5") dispatch the same words.
    if (who.IsInt())
        text = std::to_string(who.GetInt());
    else if (who.IsString())
        text = who.GetCStringSafe("");
    DispatchWords({"kickbot", text});
    return GM_OK;
}

int gmfKickBotFromTeam(gmThread* a_thread)
{
    GM_CHECK_NUM_PARAMS(1);
    GM_CHECK_INT_PARAM(team, 0);
    // Removes at most one bot per call, the one in the highest slot. It is named by its game id,
    // so bots that share a name cannot be confused, and a team without bots sends no command.
    if (ClientPtr bot = LastBotOfTeam(team))
        DispatchWords({"kickbot", std::to_string(bot->GetGameID())});
    return GM_OK;
}

int gmfMoveBotToAnotherTeam(gmThread* a_thread)
{
    GM_CHECK_NUM_PARAMS(2);
    GM_CHECK_INT_PARAM(from, 0);
    GM_CHECK_INT_PARAM(to, 1);
    // Picks the bot by the same highest-slot rule as KickBotFromTeam, so repeated calls move a
    // team's bots one at a time.
    if (ClientPtr bot = LastBotOfTeam(from))
        bot->ChangeTeam(to);
    return GM_OK;
}

int gmfKickAll(gmThread*)
{
    DispatchWords({"kickall"});
    return GM_OK;
}

int gmfRegisterDefaultProfile(gmThread* a_thread)
{
    GM_CHECK_NUM_PARAMS(2);
    GM_CHECK_INT_PARAM(playerClass, 0);
    GM_CHECK_STRING_PARAM(profile, 1);
    // The profile is stored under the class number in the shared name manager, not on a bot, so no
    // client has to exist yet.
    NameManager::GetInstance()->SetProfileForClass(playerClass, profile);
    return GM_OK;
}

// ---- the table --------------------------------------------------------------------------------

namespace
{
// Maps script names to functions. Several names may share one function: RunScript and ExecScript
// are the same, as are GetEntityName and GetEntName. Renaming a key breaks the scripts that call
// it, even though the C++ still builds.
const gmFunctionEntry s_botLib[] = {
    {"EnableDebugWindow", gmfIgnoreAuthoringVisual, nullptr},
    {"DumpConsoleToFile", gmfIgnoreAuthoringVisual, nullptr},
    {"EchoToScreen", gmfEchoToScreen, nullptr},
    {"Error", gmfError, nullptr},
    {"Log", gmfLog, nullptr},
    {"RunScript", gmfRunScript, nullptr},
    {"ExecScript", gmfRunScript, nullptr},
    {"AddBot", gmfAddBot, nullptr},
    {"KickBot", gmfKickBot, nullptr},
    {"KickBotFromTeam", gmfKickBotFromTeam, nullptr},
    {"MoveBotToAnotherTeam", gmfMoveBotToAnotherTeam, nullptr},
    {"KickAll", gmfKickAll, nullptr},
    {"RegisterDefaultProfile", gmfRegisterDefaultProfile, nullptr},
    {"OnTrigger", gmfOnTrigger, nullptr},
    {"GetGoal", gmfGetGoal, nullptr},
    {"GetGoals", gmfGetGoals, nullptr},
    {"SetMapGoalProperties", gmfSetMapGoalProperties, nullptr},
    {"SetAvailableMapGoals", gmfSetAvailableMapGoals, nullptr},
    {"SetGoalPriority", gmfSetGoalPriority, nullptr},
    {"SetGoalGroup", gmfSetGoalGroup, nullptr},
    {"SetGoalRole", gmfSetGoalRole, nullptr},
    {"ClearGoalRole", gmfClearGoalRole, nullptr},
    {"CreateMapGoal", gmfCreateMapGoal, nullptr},
    {"GetGameEntityFromId", gmfGetGameEntityFromId, nullptr},
    {"GetGameIdFromEntity", gmfGetGameIdFromEntity, nullptr},
    {"TraceLine", gmfTraceLine, nullptr},
    {"GroundPoint", gmfGroundPoint, nullptr},
    {"DrawDebugLine", gmfIgnoreAuthoringVisual, nullptr},
    {"DrawDebugAABB", gmfIgnoreAuthoringVisual, nullptr},
    {"DrawLine", gmfIgnoreAuthoringVisual, nullptr},
    {"DrawArrow", gmfIgnoreAuthoringVisual, nullptr},
    {"DrawAABB", gmfIgnoreAuthoringVisual, nullptr},
    {"DrawRadius", gmfIgnoreAuthoringVisual, nullptr},
    {"DrawText3d", gmfIgnoreAuthoringVisual, nullptr},
    {"DrawTrajectory", gmfIgnoreAuthoringVisual, nullptr},
    {"TransformAndDrawLineList", gmfIgnoreAuthoringVisual, nullptr},
    {"DrawEntityAABB", gmfIgnoreAuthoringVisual, nullptr},
    {"DrawEntityOBB", gmfIgnoreAuthoringVisual, nullptr},
    {"CheckEntityBoundsIntersect", gmfCheckEntityBoundsIntersect, nullptr},
    {"GetMapName", gmfGetMapName, nullptr},
    {"GetMapExtents", gmfGetMapExtents, nullptr},
    {"GetPointContents", gmfGetPointContents, nullptr},
    {"GetGameState", gmfGetGameState, nullptr},
    {"GetGameTimeLeft", gmfGetGameTimeLeft, nullptr},
    {"GetTime", gmfGetTime, nullptr},
    {"ExecCommand", gmfExecCommand, nullptr},
    {"EntityKill", gmfEntityKill, nullptr},
    {"OnTriggerRegion", gmfOnTriggerRegion, nullptr},
    {"DeleteTriggerRegion", gmfDeleteTriggerRegion, nullptr},
    {"SendTrigger", gmfSendTrigger, nullptr},
    {"ConfigSet", gmfConfigSet, nullptr},
    {"ConfigGet", gmfConfigGet, nullptr},
    {"GetWeapon", gmfGetWeapon, nullptr},
    {"GetEntityName", gmfGetEntityName, nullptr},
    {"GetEntName", gmfGetEntityName, nullptr},
    {"GetEntFacing", gmfGetEntFacing, nullptr},
    {"GetEntPosition", gmfGetEntPosition, nullptr},
    {"GetEntBonePosition", gmfGetEntBonePosition, nullptr},
    {"GetEntEyePosition", gmfGetEntEyePosition, nullptr},
    {"GetEntVelocity", gmfGetEntVelocity, nullptr},
    {"GetEntRotationMatrix", gmfGetEntRotationMatrix, nullptr},
    {"GetEntFlags", gmfGetEntFlags, nullptr},
    {"GetEntPowerups", gmfGetEntPowerups, nullptr},
    {"GetEntHealthAndArmor", gmfGetEntHealthAndArmor, nullptr},
    {"GetEntWorldAABB", gmfGetEntWorldAABB, nullptr},
    {"GetEntOwner", gmfGetEntOwner, nullptr},
    {"GetEntTeam", gmfGetEntTeam, nullptr},
    {"GetEntClass", gmfGetEntClass, nullptr},
    {"GetEntCategory", gmfGetEntCategory, nullptr},
    {"GetEntEquippedWeapon", gmfGetEntEquippedWeapon, nullptr},
    {"EntityIsValid", gmfEntityIsValid, nullptr},
    {"EntityIsOutside", gmfEntityIsOutside, nullptr},
    {"GetClassNameFromId", gmfGetClassNameFromId, nullptr},
    {"GetWeaponIdFromClassId", gmfGetWeaponIdFromClassId, nullptr},
    {"DistanceBetween", gmfDistanceBetween, nullptr},
    {"CalcTrajectory", gmfCalcTrajectory, nullptr},
    {"GetEntityLocalSpace", gmfGetEntityLocalSpace, nullptr},
    {"GetEntityWorldSpace", gmfGetEntityWorldSpace, nullptr},
    {"GetEntityInSphere", gmfGetEntityInSphere, nullptr},
    {"GetEntityByName", gmfGetEntityByName, nullptr},
    {"ExecCommandOnClient", gmfExecCommandOnClient, nullptr},
    {"GetEntityStat", gmfGetEntityStat, nullptr},
    {"GetTeamStat", gmfGetTeamStat, nullptr},
    {"GetGravity", gmfGetGravity, nullptr},
    {"CheatsEnabled", gmfCheatsEnabled, nullptr},
    {"ServerCommand", gmfServerCommand, nullptr},
    {"ServerScriptFunction", gmfServerScriptFunction, nullptr},
    {"GetGameName", gmfGetGameName, nullptr},
    {"GetModName", gmfGetModName, nullptr},
    {"GetModVersion", gmfGetModVersion, nullptr},
    {"ShowPaths", gmfIgnoreAuthoringVisual, nullptr},
    {"GetLocalEntity", gmfGetLocalEntity, nullptr},
    {"GetLocalPosition", gmfGetLocalPosition, nullptr},
    {"GetLocalGroundPosition", gmfGetLocalGroundPosition, nullptr},
    {"GetLocalEyePosition", gmfGetLocalEyePosition, nullptr},
    {"GetLocalFacing", gmfGetLocalFacing, nullptr},
    {"GetLocalAABB", gmfGetLocalAABB, nullptr},
    {"GetLocalAimPosition", gmfGetLocalAimPosition, nullptr},
    {"GetLocalAimNormal", gmfGetLocalAimNormal, nullptr},
    {"GetNearestNonSolid", gmfGetNearestNonSolid, nullptr},
    {"GetLocalCommand", gmfGetLocalCommand, nullptr},
    {"AllocGoalSerialNum", gmfAllocGoalSerialNum, nullptr},
    {"DynamicPathsUpdated", gmfDynamicPathsUpdated, nullptr},
};
// Adding or dropping a row without changing this number stops the build. It checks the row count
// alone, so a repeated or misspelt name still passes.
static_assert(sizeof(s_botLib) / sizeof(s_botLib[0]) == 103, "one row per library name");
} // namespace

// The row count is taken from the array itself, so registration follows the table when rows
// change.
void gmBindBotLib(gmMachine* machine)
{
    machine->RegisterLibrary(s_botLib, static_cast<int>(sizeof(s_botLib) / sizeof(s_botLib[0])));
}
