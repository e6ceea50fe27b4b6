// Typed questions to the server: each turns into one engine-interface call or
// one message, with the answer that stands when the server does not answer.
#pragma once

#include "EngineInterface.h"

#include <Wm5Box3.h>
#include <Wm5Matrix3.h>
#include <Wm5Vector3.h>

#include <string>

// A forward declaration is enough because the functions here take Client only by pointer; code
// that calls its methods needs the full class.
class Client;
// Short names for the Wild Magic types, placed in the global namespace, so every file that
// includes this header sees them.
typedef Wm5::Vector3f Vector3f;
typedef Wm5::Matrix3f Matrix3f;
typedef Wm5::Box3f Box3f;

namespace EngineFuncs
{
// For the bool queries in this group, true means the engine returned Success. Use the output only
// then.
bool EntityPosition(const GameEntity ent, Vector3f& pos);
bool EntityEyePosition(const GameEntity ent, Vector3f& pos);
bool EntityBonePosition(const GameEntity ent, int boneid, Vector3f& pos);
// Raw form of the query: the caller supplies three arrays of three floats each.
bool EntityOrientation(const GameEntity ent, float* fwd, float* right, float* up);
bool EntityOrientation(const GameEntity ent, Matrix3f& mat);
bool EntityVelocity(const GameEntity ent, Vector3f& vel);
bool EntityLocalAABB(const GameEntity ent, AABB& bounds);
bool EntityWorldAABB(const GameEntity ent, AABB& bounds);
bool EntityWorldOBB(const GameEntity ent, Box3f& bounds);
bool EntityGroundEntity(const GameEntity ent, GameEntity& moveent);
GameEntity EntityOwner(const GameEntity ent);
std::string EntityName(const GameEntity ent, const char* defaultName = nullptr);
// The result says whether the engine call succeeded; read tr for what was hit. aabb is passed on
// as a pointer and is null for a plain line, as GroundPosition does.
bool TraceLine(obTraceResult& tr, const Vector3f& start, const Vector3f& end, const AABB* aabb,
               int mask, int user, obBool usepvs);
// True only if the engine answers exactly True.
bool IsInPvs(const Vector3f& source, const Vector3f& target);
// A positive offset starts the search above pos, which helps when pos lies on or slightly inside
// the ground. The search ends 2048 units below pos.
bool GroundPosition(const Vector3f& pos, Vector3f& outPosition, Vector3f& outNormal,
                    float offset = 0.f);
void ConsoleMessage(const char* text);
void ConsoleError(const char* text);
void FlushAsyncMessages();
void ThreadAddMessage(const std::string& text);
void ThreadAddError(const std::string& text);
} // namespace EngineFuncs

namespace InterfaceFuncs
{
// Lowest-level entry for messages without a typed wrapper. The default entity addresses no
// particular player. The data behind msg must stay alive until the call returns.
obResult InterfaceMsg(const MessageWrapper& msg, GameEntity ent = GameEntity());

// generic messages
int Addbot(Msg_Addbot& addbot);
void Kickbot(Msg_Kickbot& kickbot);
// These yes/no answers do not reveal whether the server replied; a missing answer looks like an
// ordinary one.
bool IsAlive(const GameEntity ent);
bool IsReloading(const GameEntity ent);
bool IsReadyToFire(const GameEntity ent);
// The order matters for the message: ent1 is the one asked, ent2 the one asked about.
bool IsAllied(const GameEntity ent1, const GameEntity ent2);
bool IsOutSide(const Vector3f& pos);
void ChangeName(Client* bot, const char* newname);
WeaponStatus GetEquippedWeapon(const GameEntity ent);
WeaponStatus GetMountedWeapon(Client* bot);
bool GetWeaponLimits(Client* bot, int weapon, WeaponLimits& limits);
// Here out is sent as it is, without a preset, so initialise it before the call if it will be read
// after a false result.
bool GetHealthAndArmor(const GameEntity ent, Msg_HealthArmor& out);
bool GetMaxSpeed(const GameEntity ent, Msg_PlayerMaxSpeed& out);
bool GetFlagState(const GameEntity ent, FlagState& state, GameEntity& owner);
int GetControllingTeam(const GameEntity ent);
// Two overloads share this name: without an argument it asks the server, with a state it only
// returns text.
GameState GetGameState();
const char* GetGameState(GameState state);
float GetGameTimeLeft();
obUserData GetEntityStat(const GameEntity ent, const char* statname);
obUserData GetTeamStat(int team, const char* statname);
bool IsWeaponCharged(Client* bot, int weapon, FireMode mode);
bool IsEntWeaponCharged(const GameEntity ent, int weapon);
// Returns the heat as a share of the maximum.
float WeaponHeat(Client* bot, FireMode mode, float& current, float& max);
bool EntityKill(const GameEntity ent);
bool ServerCommand(const char* cmd);
bool PlaySound(Client* bot, const char* sound);
bool StopSound(Client* bot, const char* sound);
// Pass null for parameters that are not needed; a null func returns false without sending.
bool ScriptEvent(const char* func, const char* entname, const char* p1, const char* p2,
                 const char* p3);
bool GotoWaypoint(const char* param, const Vector3f& pos);
// vi is sent with its current content and filled in place. The bot is not used to address the
// message.
bool GetVehicleInfo(Client* bot, VehicleInfo& vi);
bool IsMoverAt(const Vector3f& pos1, const Vector3f& pos2);
bool GetEntityFlags(const GameEntity ent, BitFlag64& flags);
bool GetEntityPowerUps(const GameEntity ent, BitFlag64& flags);
bool GetEntityCategory(const GameEntity ent, BitFlag32& category);
int GetEntityTeam(const GameEntity ent);
int GetEntityClass(const GameEntity ent);

// base-game messages
bool GoToLimbo(Client* bot);
bool IsMedicNear(Client* bot);
// Returns obBool instead of bool, but always exactly True or False.
obBool IsWaitingForMedic(const GameEntity ent);
float GetReinforceTime(Client* bot);
int GetGunHealth(Client* bot, const GameEntity gun);
void GetMountedGunHeat(Client* bot, const GameEntity gun, int& cur, int& max);
GameEntity GetMountedPlayerOnMG42(Client* bot, const GameEntity gun);
bool IsMountableGunRepairable(Client* bot, const GameEntity gun);
bool GetMg42Properties(Client* bot, ND_MG42Info& data);
bool IsWeaponOverheated(Client* bot, ND_Weapon weapon);
bool SelectPrimaryWeapon(Client* bot, ND_Weapon weapon);
bool SelectSecondaryWeapon(Client* bot, ND_Weapon weapon);
void GetCurrentCursorHint(Client* bot, int& type, int& val);
// Either a bot or its entity can be given; both send the same message.
void ChangeSpawnPoint(Client* bot, int spawnpoint);
void ChangeSpawnPoint(const GameEntity ent, int spawnpoint);
bool HasFlag(Client* bot);
ConstructableState GetConstructableState(Client* bot, const GameEntity constructable);
ConstructableState IsDestroyable(Client* bot, const GameEntity ent);
ExplosiveState GetExplosiveState(Client* bot, const GameEntity dynamite);
bool ItemCanBeGrabbed(Client* bot, const GameEntity ent);
void NumTeamMines(Client* bot, int& current, int& max);
// data is passed on unchanged, so clear it first if old values would mislead.
bool GetCabinetData(const GameEntity ent, ND_CabinetData& data);
// Create, disband and leave send no data, so false means only that the result was not Success.
bool FireTeamCreate(Client* bot);
bool FireTeamDisband(Client* bot);
bool FireTeamLeave(Client* bot);
bool FireTeamApply(Client* bot, int fireteamnum);
bool FireTeamInvite(Client* bot, const GameEntity target);
bool FireTeamWarn(Client* bot, const GameEntity target);
bool FireTeamKick(Client* bot, const GameEntity target);
bool FireTeamPropose(Client* bot, const GameEntity target);
bool FireTeamGetInfo(Client* bot, ND_FireTeamInfo& data);
int GetGameType();
// Takes non-const pointers, so string literals need a writable copy first.
bool SetCvar(char* cvar, char* value);
int GetCvar(const char* cvar);
void DisableBotPush(Client* bot, int push);
} // namespace InterfaceFuncs
