// The bridge to the bot library vexabot_nd: loader, entity handles, the engine
// interface the library calls and the server's bookkeeping of library bots.
#pragma once

#include "bg_gear.h"
#include "bg_weapondefs.h"
#include "g_clients.h"
#include "g_cmds.h"
#include "g_local.h"

#include "Common/core/EngineInterface.h"

// ---- loader ----
#define VEXABOT_VERSION 17
#define VEXABOT_BUILD   0x564B5200u
#define BOT_NUM_ERRORS  7
#define VEXABOT_FIXPATH 512
#define OB_VA_BUFFERS   3
#define OB_VA_LENGTH    1024

extern Bot_EngineFuncs_t g_BotFunctions;
extern IEngineInterface* g_InterfaceFunctions;

// the table is handed over by its own size: eleven pointers on every ABI
static_assert(sizeof(Bot_EngineFuncs_t) == 11 * sizeof(void*), "eleven table slots");

int Vexabot_LoadLibrary(int version, const char* lib, const char* path);
void Vexabot_FreeLibrary(void);
kboolean IsVexabotLoaded(void);
const char* Vexabot_GetLibraryPath(void);
const char* Vexabot_ErrorString(int code);
const char* Vexabot_FixPath(const char* path);
// The format is the first argument here, so the compiler can check the values that follow against
// it.
const char* OB_VA(const char* fmt, ...) PRINTF_LIKE(1, 2);
void Vexabot_strncpy(char* dest, const char* src, int count);
void Vexabot_Load_PrintMsg(const char* msg);
void Vexabot_Load_PrintErr(const char* msg);

// ---- key/value lists: typed access that checks the stored type ----
bool KV_SetFloat(KeyVals& kv, const char* key, float value);
// `v` decays to a bare pointer, so the 3 is not enforced; the caller must supply three floats.
bool KV_SetVector(KeyVals& kv, const char* key, const float v[3]);
// The getters return whether the typed read succeeded and pass the value through `out`. Test the
// result before using `out`, as a key may be absent or hold another type.
bool KV_GetInt(const KeyVals& kv, const char* key, int& out);
bool KV_GetFloat(const KeyVals& kv, const char* key, float& out);
bool KV_GetEntity(const KeyVals& kv, const char* key, GameEntity& out);
bool KV_GetVector(const KeyVals& kv, const char* key, float out[3]);
// Hands back a pointer, not a copy of the text, so the caller gets no storage of its own.
bool KV_GetString(const KeyVals& kv, const char* key, const char*& out);

// ---- entity handles ----
#define BOT_HANDLE_NONE 0xffff

GameEntity HandleFromEntity(gentity_t* ent);
// The reverse of HandleFromEntity. Library calls carry handles while game code works on entity
// pointers, so these two mark the crossing.
gentity_t* EntityFromHandle(GameEntity handle);
gentity_t* INDEXENT(int num);
// Goes from pointer to number, INDEXENT from number to pointer. These are plain entity numbers and
// not interchangeable with a GameEntity handle.
int ENTINDEX(const gentity_t* ent);
kboolean IsBot(const gentity_t* ent);
void Bot_ResetHandles(void);
void Bot_MarkEntitiesNew(void);
void Bot_AnnounceNewEntities(void);
void Bot_Event_EntityCreated(gentity_t* ent);
int Bot_HandleSerial(int index);
kboolean Bot_IsSmokeCached(const gentity_t* ent);
// the grenades of the smoke cache (may repeat or be stale); returns their count
#define BOT_SMOKE_CACHE_SIZE 32
// `out` must have room for `maxCount` pointers; an array of BOT_SMOKE_CACHE_SIZE fits the cache.
// Since entries can be stale or repeated, check each one before relying on it.
int Bot_CachedSmokes(gentity_t** out, int maxCount);
// The library has its own numbering for teams, weapons and classes. Both sides use plain ints, so
// a value passed across unconverted compiles without complaint.
int Bot_TeamGameToBot(int team);
int Bot_WeaponGameToBot(int weapon);
int Bot_PlayerClassGameToBot(int playerClass);
// The way back needs the bot as well as the number, so the answer can depend on who holds the
// weapon.
int _weaponBotToGame(int botWeapon, const gentity_t* bot);
int _GetEntityTeam(gentity_t* ent);
const char* _GetEntityName(gentity_t* ent);
void GetEntityCenter(gentity_t* ent, vec3_t out);

// ---- bridge ----
void Bot_SetVexabotMark(int client, kboolean marked);
// `payload` is untyped, so nothing checks it against `id`. `size` has to be the byte size of the
// structure that is really passed.
void Bot_SendGlobalEvent(int id, void* payload, int size);
void Bot_SendEvent(int client, int id, void* payload, int size);
int Bot_ClientCount(void);

// ---- engine interface ----
IEngineInterface* NDInterface_Create(void);
// a bot's input as its user command; exposed for tests through UpdateBotInput
void NDInterface_BuildUserCommand(gentity_t* bot, const ClientInput& input, usercmd_t* cmd);

// ---- loadouts ----
int VKR_VexaClassValid(int playerClass);
int VKR_VexaWeaponAvailable(gentity_t* ent, int playerClass, int weapon, int slot, int primary);
int VKR_VexaSelectLoadout(gentity_t* ent, int playerClass, int primary, int secondary);

// ---- navigation ground and spawn checks ----
typedef struct
{
    kboolean budget;
    int traces;
    float width;
    float origin;
} ngTraceState_t;
// Returns the earlier state by value for the caller to keep. Hand that same value to NG_EndBudget
// on every way out, innermost first when budgets nest, or the outer caller's figures are lost.
ngTraceState_t NG_BeginBudget(void);
void NG_EndBudget(const ngTraceState_t& saved);
kboolean NG_SpendTrace(void);
int VKR_NavGroundKind(int entityNum);
// `origin` is read only, while `feet` and `traces` are not const and can be written, so pass real
// storage for them.
const char* VKR_NavValidateSpawn(const vec3_t origin, vec3_t feet, int* traces);
int NG_Trace(trace_t* tr, const vec3_t a, const vec3_t b, float height);
int NG_Hurt(const vec3_t feet, float height);

// a user info whose cl_guid uses the prefix reserved for library bots
kboolean Bot_ReservedGuid(const char* userinfo);

// ---- engine interface: traces and entity queries ----
int ND_BotContents(int game);
int ND_BotSurface(int game);
// This mask goes from the library's bits to the game's, the opposite way to ND_BotContents and
// ND_BotSurface. All three are int to int, so a mix-up shows only in wrong trace results.
int ND_GameTraceMask(int mask);
// Unlike BotEntInvisibleBySmokeBomb, which answers yes or no, this returns an entity.
gentity_t* Bot_EntInvisibleBySmokeBomb(const vec3_t start, const vec3_t end);
// a broken gun, a tank and a gun bots may take (the flag checks of the classification)
kboolean Simple_EmplacedGunIsRepairable(const gentity_t* ent);
kboolean Simple_TankIsMountable(const gentity_t* ent);
kboolean Simple_EmplacedGunIsMountable(const gentity_t* ent);
// `start` and `end` are bare pointers and must each refer to three floats. The answer goes into
// `result`; the return value is a separate status.
obResult ND_TraceLine(obTraceResult& result, const float* start, const float* end, const AABB* box,
                      int mask, int user, obBool usePvs);
int ND_GetPointContents(const float* pos);
// The queries below share one pattern: the status is returned and the value written through the
// argument. Check the status before using the value.
obResult ND_GetEntityPosition(const GameEntity ent, float* pos);
obResult ND_GetEntityEyePosition(const GameEntity ent, float* pos);
obResult ND_GetEntityOrientation(const GameEntity ent, float* fwd, float* right, float* up);
obResult ND_GetEntityVelocity(const GameEntity ent, float* velocity);
obResult ND_GetEntityLocalAABB(const GameEntity ent, AABB& aabb);
// A box in world coordinates moves with the entity; the local one above is relative to it. Do not
// add the position to this one again.
obResult ND_GetEntityWorldAABB(const GameEntity ent, AABB& aabb);
// Needs room for 15 floats in all: three for the centre, three for each of the three axes and one
// extent per axis.
obResult ND_GetEntityWorldOBB(const GameEntity ent, float* center, float* axis0, float* axis1,
                              float* axis2, float* extents);
obResult ND_GetEntityGroundEntity(const GameEntity ent, GameEntity& moveent);
GameEntity ND_GetEntityOwner(const GameEntity ent);
obResult ND_GetCurrentWeaponClip(const GameEntity ent, int& curclip, int& maxclip);
obResult ND_GetCurrentAmmo(const GameEntity ent, int weaponId, int& cur, int& max);
GameEntity ND_EntityFromID(int gameId);
GameEntity ND_EntityByName(const char* name);
int ND_IDFromEntity(const GameEntity ent);
// A kept handle can outlast its entity, so ask this before using one stored earlier.
bool ND_DoesEntityStillExist(const GameEntity& hndl);
// Returns no status, unlike the entity queries above, so a caller cannot learn of a failure from
// it.
void ND_GetMapExtents(AABB& aabb);
const char* ND_GetLogPath(void);
void ND_PrintError(const char* msg);
void ND_PrintMessage(const char* msg);

// ---- flags, doors and objectives ----
int VkrFlagCarrier(const gentity_t* flag);

// ---- engine interface: entity classification ----
int ND_GetEntityClass(const GameEntity ent);
// the player manning a mounted gun: its owner, active, with a client and the mount mark; or null
gentity_t* ND_GunGunner(const gentity_t* gun);
obResult ND_GetEntityCategory(const GameEntity ent, BitFlag32& category);
// Flags need 64 bits where the category takes 32; forcing them into the smaller type would drop
// the upper half.
obResult ND_GetEntityFlags(const GameEntity ent, BitFlag64& flags);
// Passing the last hit as `start` continues a search, so one call gives one entity and a loop
// gives them all.
GameEntity ND_FindEntityInSphere(const float* pos, float radius, GameEntity start, int classId);
void ND_GetPlayerInfo(obPlayerInfo& info);

// ---- engine interface: messages ----
obResult ND_SendMessage(const MessageHelper& msg, const GameEntity ent);
int ND_BotCursorHint(int hint);
kboolean ND_BotCvarAllowed(const char* name);
// A separate question from ND_BotCvarAllowed; a yes from one must not be taken as a yes from the
// other.
kboolean ND_BotCvarReadable(const char* name);
// `stat` is passed by non-const reference, so the message itself carries the answer back.
void ND_EntityStat(Msg_EntityStat& stat, gentity_t* ent);
// Gives two answers: the state as the return value and the owner through the pointer.
int VkrReadFlagState(const gentity_t* flag, int* owner);
int VkrNavUseKind(const gentity_t* ent);
int VkrNavDoorGroupStat(const gentity_t* ent, int stat);
int VkrNavFreeClimbBlockers(const gentity_t* ent, int isLibraryBot);
int VkrObjectiveOperation(const gentity_t* trigger);

// ---- map goals ----
void Bot_Util_AddGoal(const char* type, gentity_t* ent, int team, const char* tag,
                      const char* extraKey, const obUserData_t* extraValue);
extern kboolean g_GoalSubmitReady;
void ND_GetGoals(void);
void Bot_Util_CheckForGoalEntity(GameEntity handle);
// Both arguments have the same type, so swapping old and new compiles; the old entity comes first.
void UpdateGoalEntity(gentity_t* oldEnt, gentity_t* newEnt);
void DeleteMapGoal(const char* name);
void Bot_AddDynamiteGoal(gentity_t* ent, int team, const char* tag);
void Bot_AddFallenTeammateGoals(gentity_t* ent, int team);

// ---- game events ----
void ReTransmitWeapons(const gentity_t* bot);
void Bot_Event_ResetWeapons(int clientNum);
void Bot_Event_AddWeapon(int clientNum, int weaponId);
void Bot_Event_RemoveWeapon(int clientNum, int weaponId);
// `who` is a number here, while the heal, revive and ammo events take the other party as an entity
// pointer.
void Bot_Event_Spectated(int client, int who);
void Bot_Event_Healed(int client, gentity_t* whoDoneIt);
void Bot_Event_Revived(int client, gentity_t* whoDoneIt);
void Bot_Event_ReceivedAmmo(int client, gentity_t* whoDoneIt);
void Bot_Event_PreTriggerMine(int client, gentity_t* mine);
void Bot_Event_PostTriggerMine(int client, gentity_t* mine);
// `position` is really a pointer to the caller's floats and is not const, so a const vector cannot
// be passed without a copy.
void Bot_Event_MortarImpact(int client, vec3_t position);
void Bot_Event_ChatMessage(int to, gentity_t* source, int type, const char* message);
void Bot_Event_VoiceMacro(int client, gentity_t* source, int type, const char* macro);
void Bot_Event_Sound(gentity_t* source, int soundType, const char* name);
void Bot_Event_FireTeamDestroyed(int clientNum);
void Bot_Event_FireTeam_Proposal(int client, int proposed);
void Bot_Event_FireTeam_Warn(int client, int warned);
int Bot_Util_AllowPush(int weaponId);
int Bot_Util_CheckForSuicide(gentity_t* ent);
void Bot_Event_TakeDamage(int client, gentity_t* inflictor);
void Bot_Event_Death(int client, gentity_t* killer, const char* meansOfDeathName);
// The mirror of Bot_Event_Death: there `client` is the one who died and the entity is the killer,
// here `client` is the killer and the entity is the victim.
void Bot_Event_KilledSomeone(int client, gentity_t* victim, const char* meansOfDeathName);
// Expects the library's weapon number, so a game weapon goes through Bot_WeaponGameToBot first.
void Bot_Event_FireWeapon(int clientNum, int botWeapon, gentity_t* projectile);

// ---- navigation door checks ----
#define NG_DOOR_PARTS 32
// Keeps the shared state of a door's parts. Entry i of `number` and entry i of `saved` belong to
// the same part, and `count` must not exceed NG_DOOR_PARTS. It holds 32 full entityShared_t
// records, so pass it by pointer.
typedef struct
{
    int master;
    int count;
    int number[NG_DOOR_PARTS];
    entityShared_t saved[NG_DOOR_PARTS];
} ngDoorPose;
int NG_DoorMaster(int number);
// `team` is an output beside the returned text, so the caller provides the int.
const char* NG_DoorRelay(int useNumber, int doorNumber, int* team);
int VKR_NavDoorUseMatches(int useNumber, int doorNumber, int model);
int NG_DoorSweepFootClear(ngDoorPose* pose, const vec3_t feet, float width, float height,
                          float tolerance);
// Takes a door number where NG_DoorSweepFootClear takes a pose, so the caller does not have to
// hold one. The foot position, size and tolerance are the same in both.
int VKR_NavDoorSweepSafe(int number, const vec3_t feet, float width, float height, float tolerance);

// ---- objective records ----
void VKR_ClearObjectiveRecords(void);
kboolean VkrArmedDynamite(const gentity_t* e);
int VkrNearestPlantedBomb(const gentity_t* objective);
int VkrExactObjectiveBomb(const gentity_t* objective);
// The field is chosen by its name as text, so a misspelling is not caught when compiling. Check
// the result before reading `value`.
kboolean VkrObservation(int client, const char* field, int* value);
int VkrNavDoorForwardSpeed(gentity_t* actor, int crouched, int walking);
int VkrNavUseIdentity(gentity_t* actor);
