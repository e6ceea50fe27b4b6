// Queries about the local player, and the texts of team, class and role masks
// read from the script tables "TEAM" and "Role" and from the game.
#pragma once

#include "BotTypes.h"
#include "Utils.h"

#include <cstdint>
#include <string>

namespace Utils
{
GameEntity GetLocalEntity();
int GetLocalGameId();
bool GetLocalPosition(Vector3f& out);
bool GetLocalEyePosition(Vector3f& out);
bool GetLocalFacing(Vector3f& out);
bool GetLocalAABB(AABB& out);
// the floor below the local player's eye
bool GetLocalGroundPosition(Vector3f& out, Vector3f* normal, int mask);
bool GetLocalGroundPosition(Vector3f& out, int mask);
// the point the local player looks at
bool GetLocalAimPoint(Vector3f& out, Vector3f* normal, int mask, int* contents, int* surface);
// the first point from start toward end, in 32-unit steps, that is not in solid
bool GetNearestNonSolid(Vector3f& out, const Vector3f& start, const Vector3f& end, int mask);

bool TeamExists(int team);
bool ClassExists(int playerClass);
const char* FindClassName(int playerClass);
// "All Teams", "None", or the team names each followed by a blank
std::string GetTeamString(int32_t mask);
std::string GetClassString(int32_t mask);
std::string BuildRoleName(int32_t mask);
int32_t GetRoleMask(const std::string& name);
} // namespace Utils
