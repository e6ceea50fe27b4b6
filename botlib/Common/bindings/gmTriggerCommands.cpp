// The trigger, command, configuration and local-player functions of the bot
// script library.
#include "gmBotLibrary.h"
#include "GameTexts.h"

#include "CommandReciever.h"
#include "EngineFuncs.h"
#include "Logger.h"
#include "Options.h"
#include "ScriptManager.h"
#include "ScriptTrust.h"
#include "ScriptTypes.h"
#include "TriggerManager.h"
#include "Utils.h"

#include "gmFunctionObject.h"
#include "gmGCRoot.h"
#include "gmLibHelpers.h"
#include "gmMachine.h"
#include "gmTableObject.h"

#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
// Options file lines are "key = value" under "[section]": a line break or a
// bracket in a name would write lines of its own.
bool ConfigTextAllowed(gmThread* a_thread, const char* section, const char* key,
                       const std::string& value)
{
    // Brackets are barred from the section and key only, so "[a]" is a legal value but not a legal
    // key. gmfConfigSet turns a false into an exception, while gmfConfigGet merely skips the
    // store.
    const bool namesOk = !strpbrk(section, "\r\n[]") && !strpbrk(key, "\r\n[]");
    if (namesOk && value.find_first_of("\r\n") == std::string::npos)
        return true;
    a_thread->GetMachine()->GetLog().LogEntry(
        "config section and key may not hold line breaks or brackets, nor the value line breaks");
    return false;
}

// snprintf cuts text longer than size - 1 characters and still writes the terminator. A value that
// is not a string leaves the field as it was, so the caller must set it beforehand.
void CopyName(char* field, size_t size, const gmVariable& value)
{
    if (value.IsString())
        snprintf(field, size, "%s", value.GetCStringSafe(""));
}

// the option's text as the default's type when it reads whole, else null
bool ReadAsDefaultType(const char* text, const gmVariable& fallback, gmVariable& out)
{
    char* end = nullptr;
    // strtod and strtol set errno on a range error but never clear it, so an old ERANGE would
    // spoil a good number.
    errno = 0;
    if (fallback.IsFloat())
    {
        // decimal only: strtod would also read hexadecimal numbers
        if (strpbrk(text, "xX"))
            return false;
        const double value = strtod(text, &end);
        // The number must use up the whole text: "2.5 m" stops at the space and is refused. The
        // negated comparison also refuses NaN, and 1e39, which a float cannot hold.
        if (end == text || *end || errno == ERANGE || !(std::fabs(value) <= FLT_MAX))
            return false;
        out.SetFloat(static_cast<float>(value));
        return true;
    }
    if (fallback.IsInt())
    {
        const long value = strtol(text, &end, 10);
        // "12" gives 12, while "2.5" stops at the point and is refused. The INT_MIN and INT_MAX
        // tests matter where long is wider than int: there 3000000000 parses without ERANGE but
        // does not fit the cast.
        if (end == text || *end || errno == ERANGE || value < INT_MIN || value > INT_MAX)
            return false;
        out.SetInt(static_cast<int>(value));
        return true;
    }
    return false;
}

// Runs one of the Query functions on the local entity and pushes the vector. On false nothing has
// been pushed, so the caller must push null to give the script its one result. The g_EngineFuncs
// test here also serves the Query functions, which rely on it.
bool LocalPlayerVector(gmThread* a_thread, obResult (*query)(GameEntity, Vector3f&))
{
    if (!g_EngineFuncs)
        return false;
    Vector3f value;
    if (query(g_EngineFuncs->GetLocalGameEntity(), value) != Success)
        return false;
    a_thread->PushVector(value.X(), value.Y(), value.Z());
    return true;
}

// Adapts the engine call to the signature LocalPlayerVector expects. The engine writes three
// floats from the address of X(), so the components of Vector3f must lie next to each other.
obResult QueryPosition(GameEntity entity, Vector3f& out)
{
    return g_EngineFuncs->GetEntityPosition(entity, &out.X());
}
obResult QueryEyePosition(GameEntity entity, Vector3f& out)
{
    return g_EngineFuncs->GetEntityEyePosition(entity, &out.X());
}
obResult QueryFacing(GameEntity entity, Vector3f& out)
{
    // The engine call fills three axes at once; right and up only give it somewhere to write.
    float right[3], up[3];
    return g_EngineFuncs->GetEntityOrientation(entity, &out.X(), right, up);
}

// the aim mask argument: an int, absent or null giving the flood-fill mask
bool AimMask(gmThread* a_thread, int& mask)
{
    return gmBotOptionalInt(a_thread, 0, TR_MASK_FLOODFILL, mask);
}
} // namespace

// ---- triggers ------------------------------------------------------------------------------

int gmfOnTrigger(gmThread* a_thread)
{
    GM_CHECK_NUM_PARAMS(2);
    GM_CHECK_STRING_PARAM(tagName, 0);
    GM_CHECK_FUNCTION_PARAM(function, 1);
    // The gmGCRoot keeps the function object from being collected while the manager holds it, even
    // if no script variable refers to it any more.
    TriggerManager::GetInstance()->SetScriptCallback(
        tagName, gmGCRoot<gmFunctionObject>(function, a_thread->GetMachine()));
    if (g_Logger.IsEnabled(LOG_INFO))
    {
        const char* debugName = function->GetDebugName();
        const std::string line = std::string("Trigger Callback: ") + (debugName ? debugName : "") +
                                 " : For Function: " + tagName + " Set.";
        g_Logger.LogTex(LOG_INFO, PrintableText(line.c_str()).c_str());
    }
    return GM_OK;
}

// The two argument forms are told apart by type. An AABB without a table fails the first test and,
// not being a vector, the second as well, so it ends in the exception.
int gmfOnTriggerRegion(gmThread* a_thread)
{
    gmMachine* machine = a_thread->GetMachine();
    int serial = 0;
    const AABB* box = gmAABBType::GetNative(a_thread->Param(0));
    if (box && a_thread->ParamTable(1))
        serial = TriggerManager::GetInstance()->AddTrigger(*box, machine, a_thread->ParamTable(1));
    else if (a_thread->Param(0).IsVector() && a_thread->Param(1).IsNumber() &&
             a_thread->ParamTable(2))
    {
        float x = 0.f, y = 0.f, z = 0.f;
        a_thread->Param(0).GetVector(x, y, z);
        serial = TriggerManager::GetInstance()->AddTrigger(
            Vector3f(x, y, z), a_thread->Param(1).GetFloatSafe(), machine, a_thread->ParamTable(2));
    }
    else
    {
        machine->GetLog().LogEntry("Expected (AABB,table) or (Vector3,#,table)");
        return GM_EXCEPTION;
    }
    // The serial is the handle gmfDeleteTriggerRegion accepts; zero or less means no trigger and
    // becomes null.
    if (serial > 0)
        a_thread->PushInt(serial);
    else
        a_thread->PushNull();
    return GM_OK;
}

int gmfDeleteTriggerRegion(gmThread* a_thread)
{
    GM_CHECK_NUM_PARAMS(1);
    const gmVariable& which = a_thread->Param(0);
    if (which.IsInt())
        TriggerManager::GetInstance()->DeleteTrigger(which.GetInt());
    else if (which.IsString())
        TriggerManager::GetInstance()->DeleteTrigger(std::string(which.GetCStringSafe("")));
    else
    {
        a_thread->GetMachine()->GetLog().LogEntry("Expected string(name) or int(serial#)");
        return GM_EXCEPTION;
    }
    return GM_OK;
}

int gmfSendTrigger(gmThread* a_thread)
{
    GM_CHECK_TABLE_PARAM(table, 0);
    gmMachine* machine = a_thread->GetMachine();
    TriggerInfo info;
    // Both names start empty because CopyName leaves a field alone when the table entry is missing
    // or not a string. The test before HandleTrigger relies on that.
    info.m_TagName[0] = info.m_Action[0] = '\0';
    info.m_Entity = GameEntity();
    info.m_Activator = GameEntity();
    const gmVariable entity = table->Get(machine, "Entity");
    if (entity.IsEntity())
        info.m_Entity.FromInt(entity.GetEntity());
    const gmVariable activator = table->Get(machine, "Activator");
    if (activator.IsEntity())
        info.m_Activator.FromInt(activator.GetEntity());
    CopyName(info.m_TagName, sizeof(info.m_TagName), table->Get(machine, "TagName"));
    CopyName(info.m_Action, sizeof(info.m_Action), table->Get(machine, "Action"));
    // Both names are required. If one is missing the trigger is only logged and the call still
    // returns GM_OK, so the script runs on. Entity and Activator are optional and stay default
    // handles.
    if (info.m_TagName[0] && info.m_Action[0])
        TriggerManager::GetInstance()->HandleTrigger(info);
    else
        machine->GetLog().LogEntry("No TagName or Action defined!");
    return GM_OK;
}

// ---- commands ------------------------------------------------------------------------------

int gmfExecCommand(gmThread* a_thread)
{
    GM_CHECK_NUM_PARAMS(1);
    GM_CHECK_STRING_PARAM(text, 0);
    StringVector words;
    Utils::Tokenize(text, " ", words);
    CommandReciever::DispatchCommand(words);
    return GM_OK;
}

// The server runs the text on its console at once: one command a call, and
// none from scripts that came with a map pack (the server keeps its own list of
// the words a bot script may use).
int gmfServerCommand(gmThread* a_thread)
{
    GM_CHECK_NUM_PARAMS(1);
    GM_CHECK_STRING_PARAM(text, 0);
    // A semicolon or line break could end one console command and begin another, so "x;y" is
    // refused whole and not cut. The script is not stopped and gets no result that tells it of the
    // refusal.
    if (!ScriptConsoleAccessAllowed(a_thread) || strpbrk(text, ";\r\n"))
    {
        LOGWARN("Server command refused: " << PrintableText(text));
        return GM_OK;
    }
    InterfaceFuncs::ServerCommand(text);
    return GM_OK;
}

int gmfServerScriptFunction(gmThread* a_thread)
{
    GM_CHECK_STRING_PARAM(entityName, 0);
    GM_CHECK_STRING_PARAM(functionName, 1);
    const char* params[3] = {"", "", ""};
    // The three optional texts sit at script positions 2 to 4. An omitted one becomes an empty
    // string, and a wrong type raises the exception before anything is sent.
    for (int i = 0; i < 3; ++i)
    {
        if (!gmCheckOptionalParam(a_thread, i + 2, GM_STRING))
            return GM_EXCEPTION;
        params[i] = a_thread->ParamString(i + 2, "");
    }
    // Scripts give the entity name first, but ScriptEvent takes the function name first.
    InterfaceFuncs::ScriptEvent(functionName, entityName, params[0], params[1], params[2]);
    return GM_OK;
}

int gmfExecCommandOnClient(gmThread* a_thread)
{
    GM_CHECK_NUM_PARAMS(2);
    GameEntity entity;
    if (!gmBotEntityParam(a_thread, 0, entity))
        return GM_EXCEPTION;
    GM_CHECK_STRING_PARAM(command, 1);
    // An invalid entity or a missing engine interface makes the call do nothing and still succeed.
    if (entity.IsValid() && g_EngineFuncs)
        g_EngineFuncs->BotCommand(g_EngineFuncs->IDFromEntity(entity), command);
    return GM_OK;
}

int gmfEntityKill(gmThread* a_thread)
{
    GM_CHECK_NUM_PARAMS(1);
    GameEntity entity;
    if (!gmBotEntityParam(a_thread, 0, entity))
        return GM_EXCEPTION;
    a_thread->PushInt(InterfaceFuncs::EntityKill(entity) ? 1 : 0);
    return GM_OK;
}

// ---- configuration -------------------------------------------------------------------------

int gmfConfigSet(gmThread* a_thread)
{
    GM_CHECK_NUM_PARAMS(3);
    GM_CHECK_STRING_PARAM(section, 0);
    GM_CHECK_STRING_PARAM(key, 1);
    // An existing value is replaced unless the script passes 0 as the fourth parameter.
    int overwrite = 1;
    if (!gmBotOptionalInt(a_thread, 3, 1, overwrite))
        return GM_EXCEPTION;
    const std::string value = gmBotValueText(a_thread->GetMachine(), a_thread->Param(2));
    if (!ConfigTextAllowed(a_thread, section, key, value))
        return GM_EXCEPTION;
    Options::SetValue(section, key, value.c_str(), overwrite != 0);
    return GM_OK;
}

int gmfConfigGet(gmThread* a_thread)
{
    GM_CHECK_NUM_PARAMS(2);
    GM_CHECK_STRING_PARAM(section, 0);
    GM_CHECK_STRING_PARAM(key, 1);
    const gmVariable fallback = a_thread->Param(2);
    if (const char* text = Options::GetRawValue(section, key))
    {
        gmVariable typed;
        // The default's type decides how stored text comes back: with a default of 5 the text "10"
        // gives the int 10, but "ten" gives a string. A default that is not a number gets the text
        // as it is.
        if (ReadAsDefaultType(text, fallback, typed))
            a_thread->Push(typed);
        else
            a_thread->PushNewString(text);
        return GM_OK;
    }
    // Without a default there is nothing to store, so the options stay untouched.
    if (fallback.IsNull())
    {
        a_thread->PushNull();
        return GM_OK;
    }
    // a default that cannot be stored is still the answer
    const std::string value = gmBotValueText(a_thread->GetMachine(), fallback);
    // Reading a missing option thus also writes it, provided the names and text pass the check.
    if (ConfigTextAllowed(a_thread, section, key, value))
        Options::SetValue(section, key, value.c_str(), true);
    // Pushes the default itself and not its stored text, so the script gets it in its own type.
    a_thread->Push(fallback);
    return GM_OK;
}

// ---- the local player ------------------------------------------------------------------------

int gmfGetLocalEntity(gmThread* a_thread)
{
    gmBotPushEntity(a_thread, g_EngineFuncs ? g_EngineFuncs->GetLocalGameEntity() : GameEntity());
    return GM_OK;
}

int gmfGetLocalPosition(gmThread* a_thread)
{
    if (!LocalPlayerVector(a_thread, QueryPosition))
        a_thread->PushNull();
    return GM_OK;
}

int gmfGetLocalEyePosition(gmThread* a_thread)
{
    if (!LocalPlayerVector(a_thread, QueryEyePosition))
        a_thread->PushNull();
    return GM_OK;
}

int gmfGetLocalFacing(gmThread* a_thread)
{
    if (!LocalPlayerVector(a_thread, QueryFacing))
        a_thread->PushNull();
    return GM_OK;
}

int gmfGetLocalAABB(gmThread* a_thread)
{
    AABB box;
    // The null test must stay first, since the other operand calls through the pointer.
    if (g_EngineFuncs &&
        g_EngineFuncs->GetEntityWorldAABB(g_EngineFuncs->GetLocalGameEntity(), box) == Success)
        gmAABBType::PushObject(a_thread, box);
    else
        a_thread->PushNull();
    return GM_OK;
}

int gmfGetLocalGroundPosition(gmThread* a_thread)
{
    Vector3f point;
    if (Utils::GetLocalGroundPosition(point, nullptr, TR_MASK_FLOODFILL))
        a_thread->PushVector(point.X(), point.Y(), point.Z());
    else
        a_thread->PushNull();
    return GM_OK;
}

int gmfGetLocalAimPosition(gmThread* a_thread)
{
    int mask = 0;
    if (!AimMask(a_thread, mask))
        return GM_EXCEPTION;
    Vector3f point;
    if (Utils::GetLocalAimPoint(point, nullptr, mask, nullptr, nullptr))
        a_thread->PushVector(point.X(), point.Y(), point.Z());
    else
        a_thread->PushNull();
    return GM_OK;
}

int gmfGetLocalAimNormal(gmThread* a_thread)
{
    int mask = 0;
    if (!AimMask(a_thread, mask))
        return GM_EXCEPTION;
    // The helper needs a point to fill even though only the normal is pushed.
    Vector3f point, normal;
    if (Utils::GetLocalAimPoint(point, &normal, mask, nullptr, nullptr))
        a_thread->PushVector(normal.X(), normal.Y(), normal.Z());
    else
        a_thread->PushNull();
    return GM_OK;
}

int gmfGetLocalCommand(gmThread* a_thread)
{
    const int id = a_thread->GetId();
    // Only the two threads recorded in CommandReciever see the command text. The id != 0 test
    // keeps a thread with id 0 from matching a field that holds 0.
    if (id != 0 && (id == CommandReciever::m_ConsoleCommandThreadId ||
                    id == CommandReciever::m_MapDebugPrintThreadId))
        a_thread->PushNewString(CommandReciever::m_ConsoleCommand.c_str());
    else
        a_thread->PushNull();
    return GM_OK;
}
