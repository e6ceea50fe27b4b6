// Tracers, debug trails, sparks, bullet debris, dirt puffs, debris chunks, water ripples and
// the missile impacts handed to the impact renderer.
#pragma once

#include "cg_local.h"

// Declares the calls that spawn tracers, trails, particles, debris and impacts; where a routine
// takes dir it is not normalized, so its length scales the offsets and velocities made from it.
void CG_Tracer(const vec3_t source, const vec3_t dest, int sparks);
// Type 0 gives one line, another value the outline of the box spanned by start and end.
void CG_RailTrail(clientInfo_t* ci, const vec3_t start, const vec3_t end, int type,
                  int highlighted);
void CG_RailTrail2(clientInfo_t* ci, const vec3_t start, const vec3_t end, int highlighted);
void CG_VKRAddLocalBulletSparks(const vec3_t origin, const vec3_t dir, int speed, int duration, int count,
                                float randScale);
// The duration has no effect on these particles.
void CG_AddBulletParticles(const vec3_t origin, const vec3_t dir, int speed, int duration, int count,
                           float randScale);
void CG_ZenraAddBulletParticles(const vec3_t origin, const vec3_t dir, int speed, int duration, int count,
                                float randScale);
// Shows one puff more than count, the extra one rising straight up.
void CG_AddDirtBulletParticles(const vec3_t origin, const vec3_t dir, int speed, int duration, int count,
                               qhandle_t shader, float randScale, float width, float height,
                               float alpha);
void CG_AddDebris(const vec3_t origin, const vec3_t dir, int speed, int duration, int count);
void CG_WaterRipple(qhandle_t shader, const vec3_t location, const vec3_t dir, int size, int lifetime);
void CG_MissileHitWall(int weapon, int effect, vec3_t origin, vec3_t dir, int surfaceFlags);
void CG_MissileHitWallSmall(int weapon, int clientNum, vec3_t origin, vec3_t dir);
void CG_MissileHitPlayer(centity_t* cent, int weapon, vec3_t origin, vec3_t dir, int entityNum);
// a burn decal straight down, for the mark time
void CG_BurnMark(const vec3_t origin, float depth);
// Changes v in place; to is just read.
void SnapVectorTowards(vec3_t v, const vec3_t to);
