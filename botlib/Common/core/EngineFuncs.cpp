// Engine query wrappers: one request record on the stack, its preset answer,
// one call, one typed value.
#include "EngineFuncs.h"

#include "BotSubsystems.h"

#include <cstring>

namespace
{
// Fixed text fields always leave the server a terminated text.
template <size_t N> void CopyField(char (&field)[N], const char* text)
{
    // Clearing all N bytes comes first because strncpy stops at N - 1 characters and adds no
    // terminator when the text is that long. With N = 4 and "abcde" the field ends up as "abc"
    // plus a zero byte. A null text leaves the field as an empty string.
    memset(field, 0, N);
    if (text)
        strncpy(field, text, N - 1);
}

// A null bot becomes a default GameEntity, the same target the server-wide questions use, so the
// bot wrappers below need no null check of their own before sending.
GameEntity BotEntity(Client* bot)
{
    return bot ? bot->GetGameEntity() : GameEntity();
}

// Packs the record's address and size with the id and sends it at once. The server writes its
// answer into the same record, so callers fill in the default answer first and read the field
// afterwards. Nothing here checks that T is the record belonging to the id; each wrapper must pair
// them correctly.
template <typename T> obResult Send(int id, T& record, GameEntity target)
{
    return InterfaceFuncs::InterfaceMsg(MessageHelper(id, &record, sizeof(T)), target);
}

// For messages that carry no record: a null pointer with size 0. The result code is then the only
// answer.
obResult SendEmpty(int id, GameEntity target)
{
    return InterfaceFuncs::InterfaceMsg(MessageHelper(id, nullptr, 0), target);
}

// Copies component by component into a plain array, so out must have room for three floats.
void ToFloats(const Vector3f& v, float* out)
{
    out[0] = v.X();
    out[1] = v.Y();
    out[2] = v.Z();
}
} // namespace

namespace EngineFuncs
{
// Vector3f keeps its three components side by side, so the address of X() serves the engine as a
// float[3]. The other position and velocity queries rely on the same layout. g_EngineFuncs is used
// unchecked here, so it must be set before these queries run.
bool EntityPosition(const GameEntity ent, Vector3f& pos)
{
    return g_EngineFuncs->GetEntityPosition(ent, &pos.X()) == Success;
}

bool EntityEyePosition(const GameEntity ent, Vector3f& pos)
{
    return g_EngineFuncs->GetEntityEyePosition(ent, &pos.X()) == Success;
}

bool EntityBonePosition(const GameEntity ent, int boneid, Vector3f& pos)
{
    return g_EngineFuncs->GetEntityBonePosition(ent, boneid, &pos.X()) == Success;
}

// Each pointer must lead to room for three floats; the engine gets them as they are.
bool EntityOrientation(const GameEntity ent, float* fwd, float* right, float* up)
{
    return g_EngineFuncs->GetEntityOrientation(ent, fwd, right, up) == Success;
}

// Collects the three axes in local arrays first, so mat is written only after the engine reports
// Success and keeps its old content on failure.
bool EntityOrientation(const GameEntity ent, Matrix3f& mat)
{
    float fwd[3] = {0.f, 0.f, 0.f}, right[3] = {0.f, 0.f, 0.f}, up[3] = {0.f, 0.f, 0.f};
    if (g_EngineFuncs->GetEntityOrientation(ent, fwd, right, up) != Success)
        return false;
    // columns are forward, right, up
    for (int i = 0; i < 3; ++i)
    {
        // The first index is the row, so each pass fills one row with the same component of all
        // three axes. A forward of (1, 0, 0) puts 1 in mat[0][0] and 0 in mat[1][0] and mat[2][0].
        mat[i][0] = fwd[i];
        mat[i][1] = right[i];
        mat[i][2] = up[i];
    }
    return true;
}

bool EntityVelocity(const GameEntity ent, Vector3f& vel)
{
    return g_EngineFuncs->GetEntityVelocity(ent, &vel.X()) == Success;
}

bool EntityLocalAABB(const GameEntity ent, AABB& bounds)
{
    return g_EngineFuncs->GetEntityLocalAABB(ent, bounds) == Success;
}

bool EntityWorldAABB(const GameEntity ent, AABB& bounds)
{
    return g_EngineFuncs->GetEntityWorldAABB(ent, bounds) == Success;
}

// The box is filled in place: its centre, three axes and the Extent array are handed over as
// separate float pointers. On failure, do not rely on the contents of bounds.
bool EntityWorldOBB(const GameEntity ent, Box3f& bounds)
{
    return g_EngineFuncs->GetEntityWorldOBB(ent, &bounds.Center.X(), &bounds.Axis[0].X(),
                                            &bounds.Axis[1].X(), &bounds.Axis[2].X(),
                                            bounds.Extent) == Success;
}

bool EntityGroundEntity(const GameEntity ent, GameEntity& moveent)
{
    return g_EngineFuncs->GetEntityGroundEntity(ent, moveent) == Success;
}

GameEntity EntityOwner(const GameEntity ent)
{
    return g_EngineFuncs->GetEntityOwner(ent);
}

// Copies the name into a std::string, so the caller does not depend on how long the engine's
// pointer stays valid. Without a name the default is used, and if that is null too the result is
// empty.
std::string EntityName(const GameEntity ent, const char* defaultName)
{
    const char* name = g_EngineFuncs->GetEntityName(ent);
    if (!name)
        name = defaultName;
    return name ? std::string(name) : std::string();
}

bool TraceLine(obTraceResult& tr, const Vector3f& start, const Vector3f& end, const AABB* aabb,
               int mask, int user, obBool usepvs)
{
    // The end point starts out equal to the start point, so a trace that writes nothing back reads
    // as not having moved. The other fields of tr keep whatever the caller put there.
    ToFloats(start, tr.m_Endpos);
    float from[3], to[3];
    ToFloats(start, from);
    ToFloats(end, to);
    return g_EngineFuncs->TraceLine(tr, from, to, aabb, mask, user, usepvs) == Success;
}

bool IsInPvs(const Vector3f& source, const Vector3f& target)
{
    float from[3], to[3];
    ToFloats(source, from);
    ToFloats(target, to);
    return g_EngineFuncs->IsInPVS(from, to) == True;
}

// Looks for ground by tracing straight down. The offset raises only the start; the end is measured
// from pos itself. With pos.Z() = 100 and offset = 40 the line runs from 140 down to -1948.
bool GroundPosition(const Vector3f& pos, Vector3f& outPosition, Vector3f& outNormal, float offset)
{
    const float start[3] = {pos.X(), pos.Y(), pos.Z() + offset};
    const float end[3] = {pos.X(), pos.Y(), pos.Z() - 2048.f};
    obTraceResult tr = obTraceResult();
    tr.m_Endpos[0] = start[0];
    tr.m_Endpos[1] = start[1];
    tr.m_Endpos[2] = start[2];
    tr.m_HitEntity.Reset();
    g_EngineFuncs->TraceLine(tr, start, end, nullptr, TR_MASK_FLOODFILL, -1, False);
    // A fraction of 1 means the line reached its end without hitting anything. The function then
    // returns false and leaves both outputs untouched.
    if (tr.m_Fraction >= 1.f)
        return false;
    outPosition = Vector3f(tr.m_Endpos[0], tr.m_Endpos[1], tr.m_Endpos[2]);
    outNormal = Vector3f(tr.m_Normal[0], tr.m_Normal[1], tr.m_Normal[2]);
    return true;
}

// Does nothing while no engine is connected, so it can be called before g_EngineFuncs is set.
void ConsoleMessage(const char* text)
{
    if (g_EngineFuncs)
        g_EngineFuncs->PrintMessage(text);
}

void ConsoleError(const char* text)
{
    if (g_EngineFuncs)
        g_EngineFuncs->PrintError(text);
}

void FlushAsyncMessages() {}

void ThreadAddMessage(const std::string&) {}

void ThreadAddError(const std::string&) {}
} // namespace EngineFuncs

namespace InterfaceFuncs
{
// Send and SendEmpty both pass through here, so this one null check covers their callers. Without
// an engine the result is not Success and the record stays unwritten, which leaves the preset
// answer standing.
obResult InterfaceMsg(const MessageWrapper& msg, GameEntity ent)
{
    if (!g_EngineFuncs)
        return UnknownMessageType;
    return g_EngineFuncs->InterfaceSendMessage(msg, ent);
}

// Uses the engine's own AddBot entry instead of InterfaceMsg, so there is no null check and
// g_EngineFuncs must be set. The caller's record is passed by address, not copied here. Kickbot
// works the same way through RemoveBot.
int Addbot(Msg_Addbot& addbot)
{
    return g_EngineFuncs->AddBot(MessageHelper(GEN_MSG_ADDBOT, &addbot, sizeof(addbot)));
}

void Kickbot(Msg_Kickbot& kickbot)
{
    g_EngineFuncs->RemoveBot(MessageHelper(GEN_MSG_KICKBOT, &kickbot, sizeof(kickbot)));
}

// The result code is ignored on purpose of the preset: an unanswered question leaves False in the
// record, so the entity counts as not alive. The other yes/no wrappers that ignore the code follow
// this pattern with their own preset.
bool IsAlive(const GameEntity ent)
{
    Msg_IsAlive data = {False};
    Send(GEN_MSG_ISALIVE, data, ent);
    return data.m_IsAlive == True;
}

bool IsReloading(const GameEntity ent)
{
    Msg_Reloading data = {False};
    Send(GEN_MSG_ISRELOADING, data, ent);
    return data.m_Reloading == True;
}

bool IsReadyToFire(const GameEntity ent)
{
    Msg_ReadyToFire data = {False};
    Send(GEN_MSG_ISREADYTOFIRE, data, ent);
    return data.m_Ready == True;
}

// Unlike the other yes/no questions the preset is True, so two entities count as allied unless the
// server says otherwise. The question goes to ent1 and ent2 travels in the record.
bool IsAllied(const GameEntity ent1, const GameEntity ent2)
{
    Msg_IsAllied data = {ent2, True};
    Send(GEN_MSG_ISALLIED, data, ent1);
    return data.m_IsAllied == True;
}

bool IsOutSide(const Vector3f& pos)
{
    Msg_IsOutside data = {{pos.X(), pos.Y(), pos.Z()}, False};
    Send(GEN_MSG_ISOUTSIDE, data, GameEntity());
    return data.m_IsOutside == True;
}

// A null name sends nothing, whereas passing it on would send an empty name. A name longer than
// the field is cut by CopyField.
void ChangeName(Client* bot, const char* newname)
{
    if (!newname)
        return;
    Msg_ChangeName data;
    CopyField(data.m_NewName, newname);
    Send(GEN_MSG_CHANGENAME, data, BotEntity(bot));
}

// The server's weapon id is translated through the current game object before it is returned. If
// there is no game object, the id comes back exactly as the server gave it.
WeaponStatus GetEquippedWeapon(const GameEntity ent)
{
    WeaponStatus data = {0};
    Send(GEN_MSG_GETEQUIPPEDWEAPON, data, ent);
    // asking makes no manager: a new one would drop the engine
    if (IGame* game = CurrentGameObject())
        data.m_WeaponId = game->ConvertWeaponId(data.m_WeaponId);
    return data;
}

// The id is returned untranslated, so do not compare it directly with one from GetEquippedWeapon.
WeaponStatus GetMountedWeapon(Client* bot)
{
    WeaponStatus data = {0};
    Send(GEN_MSG_GETMOUNTEDWEAPON, data, BotEntity(bot));
    return data;
}

bool GetWeaponLimits(Client* bot, int weapon, WeaponLimits& limits)
{
    // The record carries both question and answer, so the weapon id must be set before sending.
    limits.m_WeaponId = weapon;
    Send(GEN_MSG_GETWEAPONLIMITS, limits, BotEntity(bot));
    return true;
}

bool GetHealthAndArmor(const GameEntity ent, Msg_HealthArmor& out)
{
    return Send(GEN_MSG_GETHEALTHARMOR, out, ent) == Success;
}

bool GetMaxSpeed(const GameEntity ent, Msg_PlayerMaxSpeed& out)
{
    return Send(GEN_MSG_GETMAXSPEED, out, ent) == Success;
}

// Works on a local record and copies it out only on Success, so state and owner keep the caller's
// values when the function returns false.
bool GetFlagState(const GameEntity ent, FlagState& state, GameEntity& owner)
{
    Msg_FlagState data = {S_FLAG_NOT_A_FLAG, GameEntity()};
    if (Send(GEN_MSG_GETFLAGSTATE, data, ent) != Success)
        return false;
    state = data.m_FlagState;
    owner = data.m_Owner;
    return true;
}

// Returns 0 both when the message fails and when the server itself reports 0; callers cannot tell
// the two apart.
int GetControllingTeam(const GameEntity ent)
{
    ControllingTeam data = {0};
    return Send(GEN_MSG_GETCONTROLLINGTEAM, data, ent) == Success ? data.m_ControllingTeam : 0;
}

// Stays at GAME_STATE_INVALID when there is no answer. GetGameTimeLeft sends the same message and
// reads the other field, so asking for both costs two messages.
GameState GetGameState()
{
    Msg_GameState data = {GAME_STATE_INVALID, 0.f};
    Send(GEN_MSG_GAMESTATE, data, GameEntity());
    return data.m_GameState;
}

// Turns a state into display text without asking the server. The strings are literals, so the
// pointer stays valid and must not be freed. Unlisted values fall into "Invalid".
const char* GetGameState(GameState state)
{
    switch (state)
    {
    case GAME_STATE_INTERMISSION:
        return "Intermission";
    case GAME_STATE_WAITINGFORPLAYERS:
        return "Waiting for Players";
    case GAME_STATE_WARMUP:
        return "Warm-up";
    case GAME_STATE_WARMUP_COUNTDOWN:
        return "Warm-up Countdown";
    case GAME_STATE_PLAYING:
        return "Playing";
    case GAME_STATE_PAUSED:
        return "Paused";
    default:
        return "Invalid";
    }
}

float GetGameTimeLeft()
{
    Msg_GameState data = {GAME_STATE_INVALID, 0.f};
    Send(GEN_MSG_GAMESTATE, data, GameEntity());
    return data.m_TimeLeft;
}

obUserData GetEntityStat(const GameEntity ent, const char* statname)
{
    Msg_EntityStat data;
    CopyField(data.m_StatName, statname);
    Send(GEN_MSG_ENTITYSTAT, data, ent);
    return data.m_Result;
}

// The team number travels in the record, since a team has no entity to address. GetEntityStat
// names its subject through the target entity instead.
obUserData GetTeamStat(int team, const char* statname)
{
    Msg_TeamStat data;
    data.m_Team = team;
    CopyField(data.m_StatName, statname);
    Send(GEN_MSG_TEAMSTAT, data, GameEntity());
    return data.m_Result;
}

bool IsWeaponCharged(Client* bot, int weapon, FireMode mode)
{
    WeaponCharged data = {weapon, mode, False, False};
    Send(GEN_MSG_WPCHARGED, data, BotEntity(bot));
    return data.m_IsCharged == True;
}

// Asks the same question as IsWeaponCharged, but about an entity and with the fire mode fixed to
// Primary.
bool IsEntWeaponCharged(const GameEntity ent, int weapon)
{
    WeaponCharged data = {weapon, Primary, False, False};
    Send(GEN_MSG_WPCHARGED, data, ent);
    return data.m_IsCharged == True;
}

// Gives the raw values through current and max and returns their ratio: 50 of 200 gives 0.25. A
// maximum of 0, which is also the preset, returns 0 instead of dividing by zero.
float WeaponHeat(Client* bot, FireMode mode, float& current, float& max)
{
    WeaponHeatLevel data = {mode, 0.f, 0.f};
    Send(GEN_MSG_WPHEATLEVEL, data, BotEntity(bot));
    current = data.m_CurrentHeat;
    max = data.m_MaxHeat;
    return data.m_MaxHeat != 0.f ? data.m_CurrentHeat / data.m_MaxHeat : 0.f;
}

// The entity to kill is inside the record; the message itself is addressed to the default entity.
bool EntityKill(const GameEntity ent)
{
    Msg_KillEntity data = {ent};
    return Send(GEN_MSG_ENTITYKILL, data, GameEntity()) == Success;
}

// The command is copied into a fixed field, so text beyond its length is cut before it reaches the
// server.
bool ServerCommand(const char* cmd)
{
    Msg_ServerCommand data;
    CopyField(data.m_Command, cmd);
    return Send(GEN_MSG_SERVERCOMMAND, data, GameEntity()) == Success;
}

bool PlaySound(Client* bot, const char* sound)
{
    Event_PlaySound data;
    CopyField(data.m_SoundName, sound);
    return Send(GEN_MSG_PLAYSOUND, data, BotEntity(bot)) == Success;
}

bool StopSound(Client* bot, const char* sound)
{
    Event_StopSound data;
    CopyField(data.m_SoundName, sound);
    return Send(GEN_MSG_STOPSOUND, data, BotEntity(bot)) == Success;
}

// Only the function name is required. The entity name and the parameters may be null, and
// CopyField then sends them as empty text.
bool ScriptEvent(const char* func, const char* entname, const char* p1, const char* p2,
                 const char* p3)
{
    if (!func)
        return false;
    Event_ScriptEvent data;
    CopyField(data.m_FunctionName, func);
    CopyField(data.m_EntityName, entname);
    CopyField(data.m_Param1, p1);
    CopyField(data.m_Param2, p2);
    CopyField(data.m_Param3, p3);
    return Send(GEN_MSG_SCRIPTEVENT, data, GameEntity()) == Success;
}

// Addressed to the local game entity, which is fetched from the engine while the arguments are
// built. g_EngineFuncs must therefore be set before the call.
bool GotoWaypoint(const char* param, const Vector3f& pos)
{
    Msg_GotoWaypoint data;
    CopyField(data.m_WaypointName, param);
    ToFloats(pos, data.m_Origin);
    return Send(GEN_MSG_GOTOWAYPOINT, data, g_EngineFuncs->GetLocalGameEntity()) == Success;
}

bool GetVehicleInfo(Client*, VehicleInfo& vi)
{
    return Send(GEN_MSG_VEHICLEINFO, vi, GameEntity()) == Success;
}

bool IsMoverAt(const Vector3f& pos1, const Vector3f& pos2)
{
    Msg_MoverAt data;
    ToFloats(pos1, data.m_Position);
    ToFloats(pos2, data.m_Under);
    // Emptied before sending, so a valid entity afterwards can only have come from the server.
    // Both that and a Success result are needed for true.
    data.m_Entity.Reset();
    return Send(GEN_MSG_MOVERAT, data, GameEntity()) == Success && data.m_Entity.IsValid();
}

// Cleared first so that bits from an earlier query cannot survive a failed call. The power-up and
// category queries below do the same.
bool GetEntityFlags(const GameEntity ent, BitFlag64& flags)
{
    flags.ClearAll();
    return g_EngineFuncs->GetEntityFlags(ent, flags) == Success;
}

bool GetEntityPowerUps(const GameEntity ent, BitFlag64& flags)
{
    flags.ClearAll();
    return g_EngineFuncs->GetEntityPowerups(ent, flags) == Success;
}

bool GetEntityCategory(const GameEntity ent, BitFlag32& category)
{
    category.ClearAll();
    return g_EngineFuncs->GetEntityCategory(ent, category) == Success;
}

// Passes the engine's value straight through; there is no preset answer and no failure flag here.
int GetEntityTeam(const GameEntity ent)
{
    return g_EngineFuncs->GetEntityTeam(ent);
}

int GetEntityClass(const GameEntity ent)
{
    return g_EngineFuncs->GetEntityClass(ent);
}

bool GoToLimbo(Client* bot)
{
    ND_GoLimbo data = {False};
    Send(ND_MSG_GOTOLIMBO, data, BotEntity(bot));
    return data.m_GoLimbo == True;
}

bool IsMedicNear(Client* bot)
{
    ND_MedicNear data = {False};
    Send(ND_MSG_ISMEDICNEAR, data, BotEntity(bot));
    return data.m_MedicNear == True;
}

obBool IsWaitingForMedic(const GameEntity ent)
{
    ND_WaitingForMedic data = {False};
    Send(ND_MSG_ISWAITINGFORMEDIC, data, ent);
    return data.m_WaitingForMedic == True ? True : False;
}

// Scales the server's number down by a thousand. Dividing by 1000.0 rather than 1000 keeps the
// fraction: 12500 gives 12.5.
float GetReinforceTime(Client* bot)
{
    ND_ReinforceTime data = {0};
    Send(ND_MSG_REINFORCETIME, data, BotEntity(bot));
    return static_cast<float>(data.m_ReinforceTime / 1000.0);
}

int GetGunHealth(Client* bot, const GameEntity gun)
{
    ND_MG42Health data = {gun, 0};
    Send(ND_MSG_GETGUNHEALTH, data, BotEntity(bot));
    return data.m_Health;
}

// Both outputs are always written and become 0 when the server does not answer, so check max
// before dividing by it.
void GetMountedGunHeat(Client* bot, const GameEntity gun, int& cur, int& max)
{
    ND_WeaponHeatLevel data = {gun, 0, 0};
    Send(ND_MSG_GETGUNHEAT, data, BotEntity(bot));
    cur = data.m_Current;
    max = data.m_Max;
}

GameEntity GetMountedPlayerOnMG42(Client* bot, const GameEntity gun)
{
    ND_MG42MountedPlayer data = {gun, GameEntity()};
    Send(ND_MSG_ISGUNMOUNTED, data, BotEntity(bot));
    return data.m_MountedEntity;
}

bool IsMountableGunRepairable(Client* bot, const GameEntity gun)
{
    ND_MG42MountedRepairable data = {gun, False};
    Send(ND_MSG_ISGUNREPAIRABLE, data, BotEntity(bot));
    return data.m_Repairable == True;
}

// Zeroes the caller's record before asking, so old content is lost even when the call fails. The
// memset requires ND_MG42Info to stay plain data.
bool GetMg42Properties(Client* bot, ND_MG42Info& data)
{
    memset(&data, 0, sizeof(data));
    return Send(ND_MSG_MOUNTEDMG42INFO, data, BotEntity(bot)) == Success;
}

bool IsWeaponOverheated(Client* bot, ND_Weapon weapon)
{
    ND_WeaponOverheated data = {weapon, False};
    Send(ND_MSG_WPOVERHEATED, data, BotEntity(bot));
    return data.m_IsOverheated == True;
}

bool SelectPrimaryWeapon(Client* bot, ND_Weapon weapon)
{
    // The bot translates the weapon id to the mod's own numbering before it is sent. Without a bot
    // the id goes out unchanged.
    const ND_Weapon selection =
        bot ? static_cast<ND_Weapon>(bot->ConvertWeaponIdToMod(weapon)) : weapon;
    ND_SelectWeapon data = {selection, False};
    Send(ND_MSG_PICKWEAPON, data, BotEntity(bot));
    return data.m_Good == True;
}

bool SelectSecondaryWeapon(Client* bot, ND_Weapon weapon)
{
    ND_SelectWeapon data = {weapon, False};
    Send(ND_MSG_PICKWEAPON2, data, BotEntity(bot));
    return data.m_Good == True;
}

void GetCurrentCursorHint(Client* bot, int& type, int& val)
{
    ND_CursorHint data = {0, 0};
    Send(ND_MSG_GETHINT, data, BotEntity(bot));
    type = data.m_Type;
    val = data.m_Value;
}

// Forwards to the entity overload below; BotEntity returns a GameEntity, so this does not call
// itself.
void ChangeSpawnPoint(Client* bot, int spawnpoint)
{
    ChangeSpawnPoint(BotEntity(bot), spawnpoint);
}

void ChangeSpawnPoint(const GameEntity ent, int spawnpoint)
{
    ND_SpawnPoint data = {spawnpoint};
    Send(ND_MSG_CHANGESPAWNPOINT, data, ent);
}

bool HasFlag(Client* bot)
{
    ND_HasFlag data = {False};
    Send(ND_MSG_GHASFLAG, data, BotEntity(bot));
    return data.m_HasFlag == True;
}

// CONST_INVALID is what the caller sees when the server gives no answer, so treat it as unknown
// too. IsDestroyable returns the same enum, not a bool.
ConstructableState GetConstructableState(Client* bot, const GameEntity constructable)
{
    ND_ConstructionState data = {constructable, CONST_INVALID};
    Send(ND_MSG_GCONSTRUCTABLE, data, BotEntity(bot));
    return data.m_State;
}

ConstructableState IsDestroyable(Client* bot, const GameEntity ent)
{
    ND_Destroyable data = {ent, CONST_INVALID};
    Send(ND_MSG_GDYNDESTROYABLE, data, BotEntity(bot));
    return data.m_State;
}

ExplosiveState GetExplosiveState(Client* bot, const GameEntity dynamite)
{
    ND_ExplosiveState data = {dynamite, XPLO_INVALID};
    Send(ND_MSG_GEXPLOSIVESTATE, data, BotEntity(bot));
    return data.m_State;
}

bool ItemCanBeGrabbed(Client* bot, const GameEntity ent)
{
    ND_CanBeGrabbed data = {ent, False};
    Send(ND_MSG_GCANBEGRABBED, data, BotEntity(bot));
    return data.m_CanBeGrabbed == True;
}

void NumTeamMines(Client* bot, int& current, int& max)
{
    ND_TeamMines data = {0, 0};
    Send(ND_MSG_GNUMTEAMMINES, data, BotEntity(bot));
    current = data.m_Current;
    max = data.m_Max;
}

bool GetCabinetData(const GameEntity ent, ND_CabinetData& data)
{
    return Send(ND_MSG_CABINETDATA, data, ent) == Success;
}

bool FireTeamCreate(Client* bot)
{
    return SendEmpty(ND_MSG_FIRETEAM_CREATE, BotEntity(bot)) == Success;
}

bool FireTeamDisband(Client* bot)
{
    return SendEmpty(ND_MSG_FIRETEAM_DISBAND, BotEntity(bot)) == Success;
}

bool FireTeamLeave(Client* bot)
{
    return SendEmpty(ND_MSG_FIRETEAM_LEAVE, BotEntity(bot)) == Success;
}

bool FireTeamApply(Client* bot, int fireteamnum)
{
    ND_FireTeamApply data = {fireteamnum};
    return Send(ND_MSG_FIRETEAM_APPLY, data, BotEntity(bot)) == Success;
}

// Shared by the four fire team actions that name another player: the id picks the action, target
// goes in the record, and the bot is the sender addressed.
static bool FireTeamTarget(int id, Client* bot, const GameEntity target)
{
    ND_FireTeam data = {target};
    return Send(id, data, BotEntity(bot)) == Success;
}

bool FireTeamInvite(Client* bot, const GameEntity target)
{
    return FireTeamTarget(ND_MSG_FIRETEAM_INVITE, bot, target);
}

bool FireTeamWarn(Client* bot, const GameEntity target)
{
    return FireTeamTarget(ND_MSG_FIRETEAM_WARN, bot, target);
}

bool FireTeamKick(Client* bot, const GameEntity target)
{
    return FireTeamTarget(ND_MSG_FIRETEAM_KICK, bot, target);
}

bool FireTeamPropose(Client* bot, const GameEntity target)
{
    return FireTeamTarget(ND_MSG_FIRETEAM_PROPOSE, bot, target);
}

bool FireTeamGetInfo(Client* bot, ND_FireTeamInfo& data)
{
    return Send(ND_MSG_FIRETEAM_INFO, data, BotEntity(bot)) == Success;
}

int GetGameType()
{
    ND_GameType data = {0};
    Send(ND_MSG_GETGAMETYPE, data, GameEntity());
    return data.m_GameType;
}

bool SetCvar(char* cvar, char* value)
{
    // Both pointers must be set or no message goes out. The record is built from the caller's
    // pointers rather than through CopyField, so the strings must stay alive during the call.
    if (cvar && value)
    {
        ND_CvarSet data = {cvar, value};
        Send(ND_MSG_SETCVAR, data, GameEntity());
    }
    return true;
}

// Returns 0 for a null name and for an unanswered question, so a result of 0 does not prove that
// the cvar exists.
int GetCvar(const char* cvar)
{
    if (!cvar)
        return 0;
    ND_CvarGet data = {cvar, 0};
    Send(ND_MSG_GETCVAR, data, GameEntity());
    return data.m_Value;
}

void DisableBotPush(Client* bot, int push)
{
    ND_DisableBotPush data = {push};
    Send(ND_MSG_DISABLEBOTPUSH, data, BotEntity(bot));
}
} // namespace InterfaceFuncs
