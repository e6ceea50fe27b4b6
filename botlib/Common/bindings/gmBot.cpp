// The Bot script type: registration, properties, the shared argument checks
// and the methods about the bot's identity, switches, roles, chat and states.
#include "gmBot.h"

#include "BotMessages.h"
#include "EngineFuncs.h"
#include "GoalManager.h"
#include "MapGoal.h"
#include "ScriptManager.h"
#include "ScriptTrust.h"
#include "ScriptTypes.h"
#include "SensoryMemory.h"
#include "StateMachine.h"
#include "Utils.h"
#include "ValueConversions.h"
#include "WeaponSystem.h"
#include "gmBotArgs.h"
#include "NavTypes.h"

#include "gmMachine.h"
#include "gmTableObject.h"
#include "gmThread.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstring>

// ---- argument checks ----------------------------------------------------------------

namespace gmBotArgs
{
void Log(gmThread* thread, const char* text)
{
    thread->GetMachine()->GetLog().LogEntry("%s", text);
}

static const char* KindName(gmThread* thread, int index)
{
    return thread->GetMachine()->GetTypeName(thread->ParamType(index));
}

Client* ThisBot(gmThread* thread)
{
    Client* client = gmBotType::GetThisObject(thread);
    if (!client)
        Log(thread, "Script Function on NULL object");
    return client;
}

bool NeedParams(gmThread* thread, int count)
{
    if (thread->GetNumParams() >= count)
        return true;
    thread->GetMachine()->GetLog().LogEntry("expecting %d param(s)", count);
    return false;
}

bool Int(gmThread* thread, int index, int& out)
{
    if (thread->ParamType(index) == GM_INT)
    {
        out = thread->Param(index).GetInt();
        return true;
    }
    thread->GetMachine()->GetLog().LogEntry("expecting param %d as int, got %s", index,
                                            KindName(thread, index));
    return false;
}

bool String(gmThread* thread, int index, const char*& out)
{
    if (thread->ParamType(index) == GM_STRING)
    {
        out = thread->Param(index).GetCStringSafe("");
        return true;
    }
    thread->GetMachine()->GetLog().LogEntry("expecting param %d as string, got %s", index,
                                            KindName(thread, index));
    return false;
}

bool Table(gmThread* thread, int index, gmTableObject*& out)
{
    out = thread->Param(index).GetTableObjectSafe();
    if (out)
        return true;
    thread->GetMachine()->GetLog().LogEntry("expecting param %d as table, got %s", index,
                                            KindName(thread, index));
    return false;
}

bool Vec3(gmThread* thread, int index, Vector3f& out)
{
    const gmVariable& value = thread->Param(index);
    if (value.IsVector())
    {
        value.GetVector(out.X(), out.Y(), out.Z());
        return true;
    }
    thread->GetMachine()->GetLog().LogEntry("expecting param %d as vec3, got %s", index,
                                            KindName(thread, index));
    return false;
}

bool OptionalNumber(gmThread* thread, int index, float fallback, float& out)
{
    const gmVariable& value = thread->Param(index);
    if (value.IsNull())
    {
        out = fallback;
        return true;
    }
    if (value.IsNumber())
    {
        out = value.GetFloatSafe();
        return true;
    }
    thread->GetMachine()->GetLog().LogEntry("expecting param %d as %s or %s, got %s", index,
                                            "float", "int", KindName(thread, index));
    return false;
}

bool OptionalInt(gmThread* thread, int index, int fallback, int& out)
{
    if (thread->ParamType(index) == GM_NULL)
    {
        out = fallback;
        return true;
    }
    return Int(thread, index, out);
}

bool OptionalKind(gmThread* thread, int index, gmType kind, const char* kindName)
{
    const gmType given = thread->ParamType(index);
    if (given == GM_NULL || given == kind)
        return true;
    thread->GetMachine()->GetLog().LogEntry("expecting param %d as %s, got %s", index, kindName,
                                            KindName(thread, index));
    return false;
}

bool EntityOf(const gmVariable& value, GameEntity& out)
{
    if (value.IsEntity())
    {
        out = GameEntity(value.GetEntity());
        return true;
    }
    if (value.IsInt())
    {
        out = g_EngineFuncs ? g_EngineFuncs->EntityFromID(value.GetInt()) : GameEntity();
        return true;
    }
    return false;
}

bool Entity(gmThread* thread, int index, GameEntity& out)
{
    if (EntityOf(thread->Param(index), out))
        return true;
    thread->GetMachine()->GetLog().LogEntry("expecting param %d gameentity or int param. got %s",
                                            index, KindName(thread, index));
    return false;
}

int Milliseconds(float seconds)
{
    return gmFloatToIntSaturate(seconds * 1000.f);
}
} // namespace gmBotArgs

// ---- command texts --------------------------------------------------------------------

std::string CommandSafeText(const std::string& text, size_t maxLength)
{
    std::string safe;
    for (unsigned char c : text)
    {
        if (safe.size() >= maxLength)
            break;
        if (c < 0x20 || c == 0x7f || c == '"')
            continue;
        safe += static_cast<char>(c);
    }
    return safe;
}

bool IsAllowedBotCommand(const char* command)
{
    if (!command)
        return false;
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(command); *c; ++c)
        if (*c < 0x20 || *c == 0x7f || *c == ';')
            return false;
    return true;
}

// ---- the type ---------------------------------------------------------------------------

AiState::SensoryMemory* gmBot::MemoryOf(Client* client)
{
    return dynamic_cast<AiState::SensoryMemory*>(client->m_SensoryMemory);
}

namespace
{
AiState::SensoryMemory* BotMemoryOf(Client* client)
{
    return gmBot::MemoryOf(client);
}

// seconds written by a script, stored as milliseconds, never below 0
bool BotWrittenMilliseconds(const gmVariable& value, int& ms)
{
    if (!value.IsNumber())
        return false;
    ms = std::max(0, gmBotArgs::Milliseconds(value.GetFloatSafe()));
    return true;
}

bool BotGetName(Client* client, gmThread* thread, gmVariable* operands)
{
    const char* name = g_EngineFuncs->GetEntityName(client->GetGameEntity());
    operands[0].SetString(thread->GetMachine()->AllocStringObject(name ? name : ""));
    return true;
}

bool BotSetName(Client* client, gmThread*, gmVariable* operands)
{
    if (const char* name = operands[1].GetCStringSafe(nullptr))
        InterfaceFuncs::ChangeName(client, name);
    return true;
}

bool BotGetMemorySpan(Client* client, gmThread*, gmVariable* operands)
{
    AiState::SensoryMemory* memory = BotMemoryOf(client);
    if (!memory)
        return false;
    operands[0].SetFloat(static_cast<float>(memory->GetMemorySpan()) / 1000.f);
    return true;
}

bool BotSetMemorySpan(Client* client, gmThread*, gmVariable* operands)
{
    AiState::SensoryMemory* memory = BotMemoryOf(client);
    if (!memory)
        return true;
    int ms = 0;
    if (!BotWrittenMilliseconds(operands[1], ms))
        return false;
    memory->SetMemorySpan(ms);
    return true;
}

bool BotGetAimPersistance(Client* client, gmThread*, gmVariable* operands)
{
    AiState::WeaponSystem* weapons = client->GetWeaponSystem();
    if (!weapons)
        return false;
    operands[0].SetFloat(static_cast<float>(weapons->m_AimPersistance) / 1000.f);
    return true;
}

bool BotSetAimPersistance(Client* client, gmThread*, gmVariable* operands)
{
    AiState::WeaponSystem* weapons = client->GetWeaponSystem();
    int ms = 0;
    if (!weapons || !BotWrittenMilliseconds(operands[1], ms))
        return false;
    weapons->m_AimPersistance = ms;
    return true;
}

bool BotGetReactionTime(Client* client, gmThread*, gmVariable* operands)
{
    AiState::WeaponSystem* weapons = client->GetWeaponSystem();
    if (!weapons)
        return false;
    operands[0].SetFloat(static_cast<float>(weapons->m_ReactionTimeInMS) / 1000.f);
    return true;
}

bool BotSetReactionTime(Client* client, gmThread*, gmVariable* operands)
{
    AiState::WeaponSystem* weapons = client->GetWeaponSystem();
    int ms = 0;
    if (!weapons || !BotWrittenMilliseconds(operands[1], ms))
        return false;
    weapons->m_ReactionTimeInMS = ms;
    return true;
}

bool BotGetHealth(Client* client, gmThread*, gmVariable* operands)
{
    operands[0].SetInt(client->m_HealthArmor.m_CurrentHealth);
    return true;
}

bool BotGetMaxHealth(Client* client, gmThread*, gmVariable* operands)
{
    operands[0].SetInt(client->m_HealthArmor.m_MaxHealth);
    return true;
}

bool BotGetArmor(Client* client, gmThread*, gmVariable* operands)
{
    operands[0].SetInt(client->m_HealthArmor.m_CurrentArmor);
    return true;
}

bool BotGetMaxArmor(Client* client, gmThread*, gmVariable* operands)
{
    operands[0].SetInt(client->m_HealthArmor.m_MaxArmor);
    return true;
}

// the map goal of exactly that name, or none
MapGoalPtr BotGoalNamed(const char* name)
{
    for (const MapGoalPtr& goal : GoalManager::GetInstance()->GetGoalList())
        if (goal && goal->GetName() == name)
            return goal;
    return MapGoalPtr();
}

// every parameter from `first` on as a bit number (& mask); false after
// logging when one is not an int
bool BotIntBits(gmThread* thread, int first, int mask, uint64_t& bits)
{
    bits = 0;
    for (int i = first; i < thread->GetNumParams(); ++i)
    {
        int number = 0;
        if (!gmBotArgs::Int(thread, i, number))
            return false;
        bits |= uint64_t(1) << (number & mask);
    }
    return true;
}

void BotCopyText(char* field, size_t size, const char* text)
{
    memset(field, 0, size);
    if (text)
        strncpy(field, text, size - 1);
}

State* BotStateNamed(Client* client, const char* name)
{
    State* root = client->GetStateRoot();
    return root ? root->FindStateRecurse(Utils::MakeHash32(name, false)) : nullptr;
}
} // namespace

void gmBot::registerProperties()
{
    gmBotType::BindProperty("Name", BotGetName, BotSetName);
    gmBotType::BindProperty("MemorySpan", BotGetMemorySpan, BotSetMemorySpan);
    gmBotType::BindProperty("AimPersistance", BotGetAimPersistance, BotSetAimPersistance);
    gmBotType::BindProperty("ReactionTime", BotGetReactionTime, BotSetReactionTime);
    gmBotType::BindAutoProperty("Team", &Client::m_Team);
    gmBotType::BindAutoProperty("FieldOfView", &Client::m_FieldOfView);
    gmBotType::BindAutoProperty("MaxViewDistance", &Client::m_MaxViewDistance);
    gmBotType::BindAutoProperty("MaxTurnSpeed", &Client::m_MaxTurnSpeed);
    gmBotType::BindAutoProperty("AimStiffness", &Client::m_AimStiffness);
    gmBotType::BindAutoProperty("AimDamping", &Client::m_AimDamping);
    gmBotType::BindAutoProperty("AimTolerance", &Client::m_AimTolerance);
    gmBotType::BindProperty("Health", BotGetHealth, nullptr);
    gmBotType::BindProperty("MaxHealth", BotGetMaxHealth, nullptr);
    gmBotType::BindProperty("Armor", BotGetArmor, nullptr);
    gmBotType::BindProperty("MaxArmor", BotGetMaxArmor, nullptr);
}

void gmBot::registerFunctions(gmMachine* machine)
{
    static const gmFunctionEntry methods[] = {
        {"GetGameId", gmfGetGameId, nullptr},
        {"GetGameEntity", gmfGetGameEntity, nullptr},
        {"GetTeam", gmfGetTeam, nullptr},
        {"GetClass", gmfGetClassId, nullptr},
        {"GetPosition", gmfGetPosition, nullptr},
        {"GetEyePosition", gmfGetEyePosition, nullptr},
        {"GetFacing", gmfGetFacing, nullptr},
        {"GetVelocity", gmfGetVelocity, nullptr},
        {"GetHealthPercent", gmfGetHealthPercent, nullptr},
        {"GetSkills", gmfGetSkills, nullptr},
        {"GetStat", gmfGetStat, nullptr},
        {"CanSnipe", gmfCanSnipe, nullptr},
        {"HasPowerUp", gmfHasPowerUp, nullptr},
        {"HasEntityFlag", gmfHasEntityFlagAll, nullptr},
        {"HasAnyEntityFlag", gmfHasEntityFlagAny, nullptr},
        {"IsCarryingFlag", gmfIsCarryingFlag, nullptr},
        {"CanGrabItem", gmfCanGrabItem, nullptr},
        {"ChangeTeam", gmfChangeTeam, nullptr},
        {"ChangeClass", gmfChangeClass, nullptr},
        {"ExecCommand", gmfExecCommand, nullptr},
        {"ReloadProfile", gmfReloadProfile, nullptr},
        {"Enable", gmfEnable, nullptr},
        {"EnableShooting", gmfSetEnableShooting, nullptr},
        {"GoGetAmmo", gmfSetGoal_GetAmmo, nullptr},
        {"GoGetArmor", gmfSetGoal_GetArmor, nullptr},
        {"GoGetHealth", gmfSetGoal_GetHealth, nullptr},
        {"SetRoles", gmfSetRoles, nullptr},
        {"ClearRoles", gmfClearRoles, nullptr},
        {"HasRole", gmfHasRole, nullptr},
        {"Say", gmfSay, nullptr},
        {"SayTeam", gmfSayTeam, nullptr},
        {"SayVoice", gmfSayVoice, nullptr},
        {"PlaySound", gmfPlaySound, nullptr},
        {"StopSound", gmfStopSound, nullptr},
        {"ScriptEvent", gmfScriptEvent, nullptr},
        {"ScriptMessage", gmfScriptMessage, nullptr},
        {"AddScriptGoal", gmfAddScriptGoal, nullptr},
        {"FindState", gmfFindState, nullptr},
        {"RemoveState", gmfRemoveState, nullptr},
        {"SetStateEnabled", gmfSetStateEnabled, nullptr},
        {"GetHighLevelGoalName", gmfGetHighLevelGoalName, nullptr},
        {"GetMapGoalName", gmfGetMapGoalName, nullptr},
        {"MoveTowards", gmfSetMoveTo, nullptr},
        {"PressButton", gmfPressButton, nullptr},
        {"HoldButton", gmfHoldButton, nullptr},
        {"ReleaseButton", gmfReleaseButton, nullptr},
        {"IsStuck", gmfIsStuck, nullptr},
        {"ResetStuckTime", gmfResetStuckTime, nullptr},
        {"GetPathState", gmfGetPathState, nullptr},
        {"GetNearestDestination", gmfGetNearestDestination, nullptr},
        {"ToLocalSpace", gmfToLocalSpace, nullptr},
        {"ToWorldSpace", gmfToWorldSpace, nullptr},
        {"DistanceTo", gmfDistanceTo, nullptr},
        {"InFieldOfView", gmfInFieldOfView, nullptr},
        {"HasLineOfSightTo", gmfHasLineOfSightTo, nullptr},
        {"IsAllied", gmfGetIsAllied, nullptr},
        {"GetTarget", gmfGetTarget, nullptr},
        {"GetLastTarget", gmfGetLastTarget, nullptr},
        {"HasTarget", gmfHasTarget, nullptr},
        {"ForceTarget", gmfForceTarget, nullptr},
        {"GetTargetInfo", gmfGetTargetInfo, nullptr},
        {"IgnoreTarget", gmfIgnoreTarget, nullptr},
        {"GetNearest", gmfGetNearest, nullptr},
        {"GetNearestAlly", gmfGetNearestAlly, nullptr},
        {"GetNearestEnemy", gmfGetNearestEnemy, nullptr},
        {"GetAllType", gmfGetAllType, nullptr},
        {"GetAllAlly", gmfGetAllAlly, nullptr},
        {"GetAllEnemy", gmfGetAllEnemy, nullptr},
        {"FireWeapon", gmfFireWeapon, nullptr},
        {"GetCurrentWeapon", gmfGetCurrentWeapon, nullptr},
        {"GetCurrentAmmo", gmfGetAmmo, nullptr},
        {"GetWeapon", gmfGetWeapon, nullptr},
        {"GetBestWeapon", gmfGetBestWeapon, nullptr},
        {"GetRandomWeapon", gmfGetRandomWeapon, nullptr},
        {"HasWeapon", gmfHasWeapon, nullptr},
        {"HasAmmo", gmfHasAmmo, nullptr},
        {"HasAnyWeapon", gmfHasAnyWeapon, nullptr},
        {"GetMostDesiredAmmo", gmfGetMostDesiredAmmo, nullptr},
        {"IsWeaponCharged", gmfIsWeaponCharged, nullptr},
    };
    machine->RegisterTypeLibrary(gmBotType::m_gmType, methods,
                                 static_cast<int>(sizeof(methods) / sizeof(methods[0])));
}

void gmBot::AsString(Client* client, char* buffer, int length)
{
    gmBotType::AddressText(client, buffer, length);
}

void gmBot::DebugInfo(gmObject* object, gmMachine*, gmDebugChildInfoCallback callback)
{
    gmUserObject* user = static_cast<gmUserObject*>(object);
    Client* client = gmBotType::GetNative(gmVariable(user));
    if (!client || !callback || !g_EngineFuncs)
        return;
    const char* name = g_EngineFuncs->GetEntityName(client->GetGameEntity());
    callback("Name", name ? name : "", "string", 0);
}

// ---- identity and body --------------------------------------------------------------------

int gmBot::gmfGetGameId(gmThread* a_thread)
{
    GM_BOT_THIS(client);
    a_thread->PushInt(client->m_GameID);
    return GM_OK;
}

int gmBot::gmfGetGameEntity(gmThread* a_thread)
{
    GM_BOT_THIS(client);
    a_thread->PushEntity(client->m_GameEntity.AsInt());
    return GM_OK;
}

int gmBot::gmfGetTeam(gmThread* a_thread)
{
    GM_BOT_THIS(client);
    a_thread->PushInt(client->m_Team);
    return GM_OK;
}

int gmBot::gmfGetClassId(gmThread* a_thread)
{
    GM_BOT_THIS(client);
    a_thread->PushInt(client->m_Class);
    return GM_OK;
}

static void BotPushVector3(gmThread* thread, const Vector3f& v)
{
    thread->PushVector(v.X(), v.Y(), v.Z());
}

int gmBot::gmfGetPosition(gmThread* a_thread)
{
    GM_BOT_THIS(client);
    BotPushVector3(a_thread, client->m_Position);
    return GM_OK;
}

int gmBot::gmfGetEyePosition(gmThread* a_thread)
{
    GM_BOT_THIS(client);
    BotPushVector3(a_thread, client->GetEyePosition());
    return GM_OK;
}

int gmBot::gmfGetFacing(gmThread* a_thread)
{
    GM_BOT_THIS(client);
    BotPushVector3(a_thread, client->m_FacingVector);
    return GM_OK;
}

int gmBot::gmfGetVelocity(gmThread* a_thread)
{
    GM_BOT_THIS(client);
    BotPushVector3(a_thread, client->m_Velocity);
    return GM_OK;
}

int gmBot::gmfGetHealthPercent(gmThread* a_thread)
{
    GM_BOT_THIS(client);
    const Msg_HealthArmor& health = client->m_HealthArmor;
    a_thread->PushFloat(health.m_MaxHealth > 0 ? static_cast<float>(health.m_CurrentHealth) /
                                                     static_cast<float>(health.m_MaxHealth)
                                               : 1.f);
    return GM_OK;
}

int gmBot::gmfGetSkills(gmThread* a_thread)
{
    GM_BOT_THIS(client);
    GM_BOT_CHECK(gmBotArgs::NeedParams(a_thread, 1));
    gmTableObject* table = nullptr;
    GM_BOT_CHECK(gmBotArgs::Table(a_thread, 0, table));
    a_thread->PushInt(client->GetSkills(a_thread->GetMachine(), table) != 0.f ? 1 : 0);
    return GM_OK;
}

int gmBot::gmfGetStat(gmThread* a_thread)
{
    GM_BOT_THIS(client);
    const char* name = nullptr;
    GM_BOT_CHECK(gmBotArgs::String(a_thread, 0, name));
    const obUserData result = InterfaceFuncs::GetEntityStat(client->m_GameEntity, name);
    const gmVariable value = Utils::UserDataToGmVar(a_thread->GetMachine(), result);
    a_thread->Push(value);
    return GM_OK;
}

int gmBot::gmfCanSnipe(gmThread* a_thread)
{
    GM_BOT_THIS(client);
    a_thread->PushInt(client->CanBotSnipe() ? 1 : 0);
    return GM_OK;
}

int gmBot::gmfHasPowerUp(gmThread* a_thread)
{
    GM_BOT_THIS(client);
    GM_BOT_CHECK(gmBotArgs::NeedParams(a_thread, 1));
    uint64_t bits = 0;
    GM_BOT_CHECK(BotIntBits(a_thread, 0, 63, bits));
    a_thread->PushInt((static_cast<uint64_t>(client->m_EntityPowerUps.m_Flags) & bits) ? 1 : 0);
    return GM_OK;
}

int gmBot::gmfHasEntityFlagAll(gmThread* a_thread)
{
    GM_BOT_THIS(client);
    GM_BOT_CHECK(gmBotArgs::NeedParams(a_thread, 1));
    uint64_t bits = 0;
    GM_BOT_CHECK(BotIntBits(a_thread, 0, 63, bits));
    a_thread->PushInt((static_cast<uint64_t>(client->m_EntityFlags.m_Flags) & bits) == bits ? 1
                                                                                            : 0);
    return GM_OK;
}

int gmBot::gmfHasEntityFlagAny(gmThread* a_thread)
{
    GM_BOT_THIS(client);
    GM_BOT_CHECK(gmBotArgs::NeedParams(a_thread, 1));
    uint64_t bits = 0;
    GM_BOT_CHECK(BotIntBits(a_thread, 0, 63, bits));
    a_thread->PushInt((static_cast<uint64_t>(client->m_EntityFlags.m_Flags) & bits) ? 1 : 0);
    return GM_OK;
}

int gmBot::gmfIsCarryingFlag(gmThread* a_thread)
{
    GM_BOT_THIS(client);
    GM_BOT_CHECK(gmBotArgs::OptionalKind(a_thread, 0, GM_STRING, "string"));
    MapGoalPtr goal;
    if (const char* name = a_thread->Param(0).GetCStringSafe(nullptr))
    {
        goal = BotGoalNamed(name);
        if (!goal)
            MapDebugPrint(a_thread, va("IsCarryingFlag: goal %s not found", name));
    }
    a_thread->PushInt(client->DoesBotHaveFlag(goal) ? 1 : 0);
    return GM_OK;
}

int gmBot::gmfCanGrabItem(gmThread* a_thread)
{
    GM_BOT_THIS(client);
    GM_BOT_CHECK(gmBotArgs::NeedParams(a_thread, 1));
    if (const char* name = a_thread->Param(0).GetCStringSafe(nullptr))
    {
        MapGoalPtr goal = BotGoalNamed(name);
        if (!goal)
        {
            MapDebugPrint(a_thread, va("CanGrabItem: goal %s not found", name));
            a_thread->PushInt(0);
            return GM_OK;
        }
        a_thread->PushInt(client->IsFlagGrabbable(goal) ? 1 : 0);
        return GM_OK;
    }
    GameEntity entity;
    GM_BOT_CHECK(gmBotArgs::Entity(a_thread, 0, entity));
    a_thread->PushInt(client->IsItemGrabbable(entity) ? 1 : 0);
    return GM_OK;
}

// ---- control switches and requests ----------------------------------------------------------

int gmBot::gmfChangeTeam(gmThread* a_thread)
{
    GM_BOT_THIS(client);
    GM_BOT_CHECK(gmBotArgs::NeedParams(a_thread, 1));
    int team = 0;
    GM_BOT_CHECK(gmBotArgs::Int(a_thread, 0, team));
    client->ChangeTeam(team);
    return GM_OK;
}

int gmBot::gmfChangeClass(gmThread* a_thread)
{
    GM_BOT_THIS(client);
    GM_BOT_CHECK(gmBotArgs::NeedParams(a_thread, 1));
    int playerClass = 0;
    GM_BOT_CHECK(gmBotArgs::Int(a_thread, 0, playerClass));
    client->ChangeClass(playerClass);
    return GM_OK;
}

int gmBot::gmfExecCommand(gmThread* a_thread)
{
    GM_BOT_THIS(client);
    GM_BOT_CHECK(gmBotArgs::NeedParams(a_thread, 1));
    const char* command = nullptr;
    GM_BOT_CHECK(gmBotArgs::String(a_thread, 0, command));
    if (!IsAllowedBotCommand(command) || !ScriptConsoleAccessAllowed(a_thread))
    {
        gmBotArgs::Log(a_thread, "ExecCommand: command refused");
        return GM_OK;
    }
    client->GameCommand(command);
    return GM_OK;
}

int gmBot::gmfReloadProfile(gmThread* a_thread)
{
    GM_BOT_THIS(client);
    client->LoadProfile(Client::PROFILE_CUSTOM);
    return GM_OK;
}

int gmBot::gmfEnable(gmThread* a_thread)
{
    GM_BOT_THIS(client);
    GM_BOT_CHECK(gmBotArgs::NeedParams(a_thread, 1));
    int enable = 0;
    GM_BOT_CHECK(gmBotArgs::Int(a_thread, 0, enable));
    client->SetUserFlag(Client::FL_DISABLED, enable == 0);
    return GM_OK;
}

int gmBot::gmfSetEnableShooting(gmThread* a_thread)
{
    GM_BOT_THIS(client);
    GM_BOT_CHECK(gmBotArgs::NeedParams(a_thread, 1));
    int enable = 0;
    GM_BOT_CHECK(gmBotArgs::Int(a_thread, 0, enable));
    client->SetUserFlag(Client::FL_SHOOTINGDISABLED, enable == 0);
    return GM_OK;
}

int gmBot::gmfSetGoal_GetAmmo(gmThread* a_thread)
{
    GM_BOT_THIS(client);
    (void)client;
    GM_BOT_CHECK(gmBotArgs::NeedParams(a_thread, 1));
    return GM_OK;
}

int gmBot::gmfSetGoal_GetArmor(gmThread* a_thread)
{
    GM_BOT_THIS(client);
    (void)client;
    return GM_OK;
}

int gmBot::gmfSetGoal_GetHealth(gmThread* a_thread)
{
    GM_BOT_THIS(client);
    (void)client;
    return GM_OK;
}

// ---- roles ------------------------------------------------------------------------------------

int gmBot::gmfSetRoles(gmThread* a_thread)
{
    GM_BOT_THIS(client);
    GM_BOT_CHECK(gmBotArgs::NeedParams(a_thread, 1));
    uint64_t bits = 0;
    GM_BOT_CHECK(BotIntBits(a_thread, 0, 31, bits));
    client->m_RoleMask.m_Flags = static_cast<obint32>(
        static_cast<uint32_t>(client->m_RoleMask.m_Flags) | static_cast<uint32_t>(bits));
    return GM_OK;
}

int gmBot::gmfClearRoles(gmThread* a_thread)
{
    GM_BOT_THIS(client);
    GM_BOT_CHECK(gmBotArgs::NeedParams(a_thread, 1));
    uint64_t bits = 0;
    GM_BOT_CHECK(BotIntBits(a_thread, 0, 31, bits));
    const bool wasInfiltrator = client->m_RoleMask.CheckFlag(ROLE_INFILTRATOR);
    const bool alive = !client->m_EntityFlags.CheckFlag(ENT_FLAG_DEAD);
    const bool leavesDisguise = wasInfiltrator && alive && ((bits >> ROLE_INFILTRATOR) & 1u);
    client->m_RoleMask.m_Flags = static_cast<obint32>(
        static_cast<uint32_t>(client->m_RoleMask.m_Flags) & ~static_cast<uint32_t>(bits));
    if (leavesDisguise)
    {
        // the bot's paths through disguise-only links no longer hold
        Event_DynamicPathsChanged changed = {0xffff, 0, F_NAV_INFILTRATOR | F_ND_NAV_DISGUISE};
        Utils::AddHashedString("FollowPath");
        client->ProcessEventImpl(
            MessageHelper(MESSAGE_DYNAMIC_PATHS_CHANGED, &changed, sizeof(changed)),
            Utils::MakeHash32("FollowPath"));
    }
    return GM_OK;
}

int gmBot::gmfHasRole(gmThread* a_thread)
{
    GM_BOT_THIS(client);
    uint64_t bits = 0;
    GM_BOT_CHECK(BotIntBits(a_thread, 0, 31, bits));
    const uint32_t mask = static_cast<uint32_t>(client->m_RoleMask.m_Flags);
    const bool has = a_thread->GetNumParams() > 0 ? (mask & bits) != 0 : mask != 0;
    a_thread->PushInt(has ? 1 : 0);
    return GM_OK;
}

// ---- chat, sounds and script events ------------------------------------------------------------

int gmBot::SayWith(gmThread* a_thread, const char* command)
{
    GM_BOT_THIS(client);
    if (a_thread->GetNumParams() < 1)
    {
        gmBotArgs::Log(a_thread, "Expected 1+ parameters");
        return GM_EXCEPTION;
    }
    const size_t messageSize = 2048;
    std::string message;
    for (int i = 0; i < a_thread->GetNumParams(); ++i)
    {
        char scratch[512] = {0};
        const char* text = a_thread->Param(i).AsString(a_thread->GetMachine(), scratch,
                                                       static_cast<int>(sizeof(scratch)));
        if (text && strlen(text) < messageSize - message.size())
            message += text;
    }
    // the whole command, closing quote included, fits the command buffer
    const size_t room = 1023 - strlen(command) - 3;
    const std::string safe = CommandSafeText(message, room);
    client->GameCommand(va("%s \"%s\"", command, safe.c_str()));
    return GM_OK;
}

int gmBot::gmfSay(gmThread* a_thread)
{
    return SayWith(a_thread, "say");
}

int gmBot::gmfSayTeam(gmThread* a_thread)
{
    return SayWith(a_thread, "say_team");
}

int gmBot::gmfSayVoice(gmThread* a_thread)
{
    GM_BOT_THIS(client);
    GM_BOT_CHECK(gmBotArgs::NeedParams(a_thread, 1));
    int macro = 0;
    GM_BOT_CHECK(gmBotArgs::Int(a_thread, 0, macro));
    client->SendVoiceMacro(macro);
    return GM_OK;
}

int gmBot::gmfPlaySound(gmThread* a_thread)
{
    GM_BOT_THIS(client);
    const char* sound = nullptr;
    GM_BOT_CHECK(gmBotArgs::String(a_thread, 0, sound));
    InterfaceFuncs::PlaySound(client, sound);
    return GM_OK;
}

int gmBot::gmfStopSound(gmThread* a_thread)
{
    GM_BOT_THIS(client);
    const char* sound = nullptr;
    GM_BOT_CHECK(gmBotArgs::String(a_thread, 0, sound));
    InterfaceFuncs::StopSound(client, sound);
    return GM_OK;
}

int gmBot::gmfScriptEvent(gmThread* a_thread)
{
    GM_BOT_THIS(client);
    const char* name = nullptr;
    GM_BOT_CHECK(gmBotArgs::String(a_thread, 0, name));
    for (int i = 1; i <= 3; ++i)
        GM_BOT_CHECK(gmBotArgs::OptionalKind(a_thread, i, GM_STRING, "string"));
    Event_ScriptMessage event;
    BotCopyText(event.m_MessageName, sizeof(event.m_MessageName), name);
    BotCopyText(event.m_MessageData1, sizeof(event.m_MessageData1),
                a_thread->Param(1).GetCStringSafe(""));
    BotCopyText(event.m_MessageData2, sizeof(event.m_MessageData2),
                a_thread->Param(2).GetCStringSafe(""));
    BotCopyText(event.m_MessageData3, sizeof(event.m_MessageData3),
                a_thread->Param(3).GetCStringSafe(""));
    client->ProcessEventImpl(MessageHelper(MESSAGE_SCRIPTMSG, &event, sizeof(event)), 0);
    return GM_OK;
}

int gmBot::gmfScriptMessage(gmThread* a_thread)
{
    GM_BOT_THIS(client);
    (void)client;
    return GM_OK;
}

// ---- behaviour states
// ----------------------------------------------------------------------------

int gmBot::gmfAddScriptGoal(gmThread* a_thread)
{
    GM_BOT_THIS(client);
    const char* name = nullptr;
    GM_BOT_CHECK(gmBotArgs::String(a_thread, 0, name));
    a_thread->PushInt(client->AddScriptGoal(name) ? 1 : 0);
    return GM_OK;
}

int gmBot::gmfFindState(gmThread* a_thread)
{
    GM_BOT_THIS(client);
    const char* name = nullptr;
    GM_BOT_CHECK(gmBotArgs::String(a_thread, 0, name));
    a_thread->PushInt(BotStateNamed(client, name) ? 1 : 0);
    return GM_OK;
}

int gmBot::gmfRemoveState(gmThread* a_thread)
{
    GM_BOT_THIS(client);
    const char* name = nullptr;
    GM_BOT_CHECK(gmBotArgs::String(a_thread, 0, name));
    State* found = BotStateNamed(client, name);
    // the bot keeps pointers to some states: they and the states above them stay
    if (found && client->HoldsState(found))
    {
        a_thread->GetMachine()->GetLog().LogEntry("RemoveState: the bot keeps state %s",
                                                  PrintableText(found->GetName().c_str()).c_str());
        return GM_OK;
    }
    if (State* root = client->GetStateRoot())
        delete root->RemoveState(name);
    return GM_OK;
}

int gmBot::gmfSetStateEnabled(gmThread* a_thread)
{
    GM_BOT_THIS(client);
    const char* name = nullptr;
    int enable = 0;
    GM_BOT_CHECK(gmBotArgs::String(a_thread, 0, name));
    GM_BOT_CHECK(gmBotArgs::Int(a_thread, 1, enable));
    State* state = BotStateNamed(client, name);
    if (!state)
    {
        a_thread->GetMachine()->GetLog().LogEntry("State: %s not found.", name);
        return GM_EXCEPTION;
    }
    state->SetStateFlag(State::State_UserDisabled, enable == 0);
    return GM_OK;
}

int gmBot::gmfGetHighLevelGoalName(gmThread* a_thread)
{
    GM_BOT_THIS(client);
    State* active = client->m_HighLevel ? client->m_HighLevel->GetActiveState() : nullptr;
    if (!active)
    {
        a_thread->PushNull();
        return GM_OK;
    }
    a_thread->PushNewString(Utils::HashToString(active->GetNameHash()).c_str());
    return GM_OK;
}

int gmBot::gmfGetMapGoalName(gmThread* a_thread)
{
    GM_BOT_THIS(client);
    State* active = client->m_HighLevel ? client->m_HighLevel->GetActiveState() : nullptr;
    MapGoalPtr goal = active ? active->GetMapGoalPtr() : MapGoalPtr();
    if (!goal)
    {
        a_thread->PushNull();
        return GM_OK;
    }
    a_thread->PushNewString(goal->GetName().c_str());
    return GM_OK;
}

// ---- the bot objects
// -------------------------------------------------------------------------------

void BindBotScriptType(gmMachine* machine)
{
    gmBotType::Initialise(machine, true);
}

gmUserObject* WrapBotObject(gmMachine* machine, Client* client)
{
    gmUserObject* object = gmBotType::WrapObject(machine, client);
    if (object)
        machine->AddCPPOwnedGMObject(object);
    return object;
}

gmTableObject* BotObjectTable(gmMachine*, gmUserObject* botObject)
{
    gmBotType::Record* record = botObject ? gmBotType::GetRecord(gmVariable(botObject)) : nullptr;
    return record ? record->m_table : nullptr;
}

void ClearBotObject(gmUserObject* botObject)
{
    ScriptManager* scripts = ScriptManager::m_Instance;
    gmMachine* machine = scripts ? scripts->CurrentMachine() : nullptr;
    if (!machine || !botObject)
        return;
    machine->RemoveCPPOwnedGMObject(botObject);
    if (gmBotType::Record* record = gmBotType::GetRecord(gmVariable(botObject)))
        record->m_object = nullptr;
}
