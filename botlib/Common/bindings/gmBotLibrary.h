// The global functions of the bot script library and the argument readers they
// share. Every function checks its arguments first; a refused call logs one
// line in the machine's log and returns GM_EXCEPTION.
#pragma once

#include "BotTypes.h"
#include "Utils.h"

#include "gmThread.h"

#include <string>

class gmMachine;

// registers the whole library into the machine's global table
void gmBindBotLib(gmMachine* machine);

// An entity argument: an entity value, or an int entity number turned into a
// handle by the engine. Anything else logs the standard message.
bool gmBotEntityParam(gmThread* thread, int index, GameEntity& entity);
// the same for an argument that may also be absent or null (false then)
bool gmBotOptionalEntity(const gmThread* thread, int index, GameEntity& entity);
// a vector3 argument
bool gmBotVectorParam(gmThread* thread, int index, Vector3f& vector);
// an optional int argument: absent or null gives the default
bool gmBotOptionalInt(gmThread* thread, int index, int defaultValue, int& value);
// pushes the handle, or null when it names no entity
void gmBotPushEntity(gmThread* thread, GameEntity entity);
// the text form of a value as ConfigSet stores it
std::string gmBotValueText(gmMachine* machine, const gmVariable& value);

// the library's functions, by family
#define GM_BOT_FUNCTION(NAME) int NAME(gmThread* a_thread)
// management, messages, logging and script files
GM_BOT_FUNCTION(gmfIgnoreAuthoringVisual);
GM_BOT_FUNCTION(gmfEchoToScreen);
GM_BOT_FUNCTION(gmfError);
GM_BOT_FUNCTION(gmfLog);
GM_BOT_FUNCTION(gmfRunScript);
GM_BOT_FUNCTION(gmfAddBot);
GM_BOT_FUNCTION(gmfKickBot);
GM_BOT_FUNCTION(gmfKickBotFromTeam);
GM_BOT_FUNCTION(gmfMoveBotToAnotherTeam);
GM_BOT_FUNCTION(gmfKickAll);
GM_BOT_FUNCTION(gmfRegisterDefaultProfile);
// map goals
GM_BOT_FUNCTION(gmfGetGoal);
GM_BOT_FUNCTION(gmfGetGoals);
GM_BOT_FUNCTION(gmfSetMapGoalProperties);
GM_BOT_FUNCTION(gmfSetAvailableMapGoals);
GM_BOT_FUNCTION(gmfSetGoalPriority);
GM_BOT_FUNCTION(gmfSetGoalGroup);
GM_BOT_FUNCTION(gmfSetGoalRole);
GM_BOT_FUNCTION(gmfClearGoalRole);
GM_BOT_FUNCTION(gmfCreateMapGoal);
GM_BOT_FUNCTION(gmfAllocGoalSerialNum);
GM_BOT_FUNCTION(gmfDynamicPathsUpdated);
// entities
GM_BOT_FUNCTION(gmfGetEntityName);
GM_BOT_FUNCTION(gmfGetEntFacing);
GM_BOT_FUNCTION(gmfGetEntPosition);
GM_BOT_FUNCTION(gmfGetEntBonePosition);
GM_BOT_FUNCTION(gmfGetEntEyePosition);
GM_BOT_FUNCTION(gmfGetEntVelocity);
GM_BOT_FUNCTION(gmfGetEntRotationMatrix);
GM_BOT_FUNCTION(gmfGetEntFlags);
GM_BOT_FUNCTION(gmfGetEntPowerups);
GM_BOT_FUNCTION(gmfGetEntCategory);
GM_BOT_FUNCTION(gmfGetEntHealthAndArmor);
GM_BOT_FUNCTION(gmfGetEntWorldAABB);
GM_BOT_FUNCTION(gmfGetEntOwner);
GM_BOT_FUNCTION(gmfGetEntTeam);
GM_BOT_FUNCTION(gmfGetEntClass);
GM_BOT_FUNCTION(gmfGetEntEquippedWeapon);
GM_BOT_FUNCTION(gmfEntityIsValid);
GM_BOT_FUNCTION(gmfEntityIsOutside);
GM_BOT_FUNCTION(gmfGetEntityLocalSpace);
GM_BOT_FUNCTION(gmfGetEntityWorldSpace);
GM_BOT_FUNCTION(gmfGetEntityInSphere);
GM_BOT_FUNCTION(gmfGetEntityByName);
GM_BOT_FUNCTION(gmfGetGameEntityFromId);
GM_BOT_FUNCTION(gmfGetGameIdFromEntity);
GM_BOT_FUNCTION(gmfGetEntityStat);
GM_BOT_FUNCTION(gmfCheckEntityBoundsIntersect);
// world and game
GM_BOT_FUNCTION(gmfTraceLine);
GM_BOT_FUNCTION(gmfGroundPoint);
GM_BOT_FUNCTION(gmfGetMapName);
GM_BOT_FUNCTION(gmfGetMapExtents);
GM_BOT_FUNCTION(gmfGetPointContents);
GM_BOT_FUNCTION(gmfGetGameState);
GM_BOT_FUNCTION(gmfGetGameTimeLeft);
GM_BOT_FUNCTION(gmfGetTime);
GM_BOT_FUNCTION(gmfGetGravity);
GM_BOT_FUNCTION(gmfCheatsEnabled);
GM_BOT_FUNCTION(gmfGetGameName);
GM_BOT_FUNCTION(gmfGetModName);
GM_BOT_FUNCTION(gmfGetModVersion);
GM_BOT_FUNCTION(gmfGetWeapon);
GM_BOT_FUNCTION(gmfGetClassNameFromId);
GM_BOT_FUNCTION(gmfGetWeaponIdFromClassId);
GM_BOT_FUNCTION(gmfDistanceBetween);
GM_BOT_FUNCTION(gmfCalcTrajectory);
GM_BOT_FUNCTION(gmfGetTeamStat);
GM_BOT_FUNCTION(gmfGetNearestNonSolid);
// triggers, commands, configuration, the local player
GM_BOT_FUNCTION(gmfOnTrigger);
GM_BOT_FUNCTION(gmfOnTriggerRegion);
GM_BOT_FUNCTION(gmfDeleteTriggerRegion);
GM_BOT_FUNCTION(gmfSendTrigger);
GM_BOT_FUNCTION(gmfExecCommand);
GM_BOT_FUNCTION(gmfServerCommand);
GM_BOT_FUNCTION(gmfServerScriptFunction);
GM_BOT_FUNCTION(gmfExecCommandOnClient);
GM_BOT_FUNCTION(gmfEntityKill);
GM_BOT_FUNCTION(gmfConfigSet);
GM_BOT_FUNCTION(gmfConfigGet);
GM_BOT_FUNCTION(gmfGetLocalEntity);
GM_BOT_FUNCTION(gmfGetLocalPosition);
GM_BOT_FUNCTION(gmfGetLocalGroundPosition);
GM_BOT_FUNCTION(gmfGetLocalEyePosition);
GM_BOT_FUNCTION(gmfGetLocalFacing);
GM_BOT_FUNCTION(gmfGetLocalAABB);
GM_BOT_FUNCTION(gmfGetLocalAimPosition);
GM_BOT_FUNCTION(gmfGetLocalAimNormal);
GM_BOT_FUNCTION(gmfGetLocalCommand);
#undef GM_BOT_FUNCTION

