// Props: the machinery furniture and clutter share (set-up, dropping to the
// floor, sliding, shards, break sounds, the small explosion) and their callbacks.
#pragma once

#include "g_local.h"

#define PROPS_SOLID_MASK 1
#define PROPS_SHOT_MASK  0x6000081 // solid, missile clip, bodies and corpses

void InitProp(gentity_t* ent);
void Props_ConstantLight(gentity_t* ent);
void DropToFloor(gentity_t* ent);
void DropToFloorG(gentity_t* ent);
void moveit(gentity_t* ent, float yaw, float dist);
void Spawn_Shard(gentity_t* ent, gentity_t* inflictor, int quantity, int type);
void Prop_Break_Sound(gentity_t* ent);
void propExplosion(gentity_t* ent);
void Props_Chair_Skyboxtouch(gentity_t* ent);
float Props_Crandom(void);
// the yaw of the way from one entity to another
float Props_YawFromTo(const gentity_t* from, const gentity_t* to);

void Props_Chair_Think(gentity_t* self);
void Props_Chair_Touch(gentity_t* self, gentity_t* other, trace_t* trace);
void Props_Chair_Die(gentity_t* ent, gentity_t* inflictor, gentity_t* attacker, int damage,
                     int mod);
void Props_Chair_Animate(gentity_t* ent);
void Just_Got_Thrown(gentity_t* self);
// the burning barrel a flame barrel throws when it dies
gentity_t* fire_flamebarrel(gentity_t* self, vec3_t start, vec3_t dir);
