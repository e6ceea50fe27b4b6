// Explosive brushes, explosion and effect targets, debris, damage parents,
// constructibles, stage brush models and invisible users.
#pragma once

#include "g_local.h"

#define NUM_HINT_STRINGS 51

extern const char* const hintStrings[NUM_HINT_STRINGS];

// index of the last cursor hint name matching `name` (any case), or `fallback`
int G_CursorHintIndex(const char* name, int fallback);

// a float field stored as an int the way the network fields take it
int G_TruncateToInt(float value);
// the last objective trigger whose target names the constructible
gentity_t* Constructible_LastObjective(gentity_t* ent);
// a new explosive indicator of the constructible, its parent `parent`, placed on the tag of
// that parent (else of the constructible's) or at the integer centre of the constructible's box
gentity_t* G_SpawnConstructibleIndicator(gentity_t* c, gentity_t* parent, int markerTeam);
// one entity stuck in a new stage: players and corpses are crushed with `mod`, a dropped
// objective item goes back, a landmine leaves both command maps (and the world when
// `removeLandmine`), anything else is removed with an item pop
void G_ConstructibleClearBlocker(gentity_t* check, gentity_t* constructible, gentity_t* attacker,
                                 int mod, kboolean removeLandmine);

void SP_func_explosive(gentity_t* ent);
void SP_target_explosion(gentity_t* ent);
void SP_target_effect(gentity_t* ent);
void SP_func_debris(gentity_t* ent);
void SP_func_constructible(gentity_t* ent);
void SP_func_brushmodel(gentity_t* ent);
void SP_func_invisible_user(gentity_t* ent);

extern g_constructible_stats_t g_constructible_classes[3];

void G_BlockThink(gentity_t* ent);
void BecomeExplosion(gentity_t* self);
void func_explosive_explode(gentity_t* self, gentity_t* inflictor, gentity_t* attacker, int damage,
                            int mod);
void func_constructible_explode(gentity_t* self, gentity_t* inflictor, gentity_t* attacker,
                                int damage, int mod);
void func_constructible_underconstructionthink(gentity_t* ent);
void InitExplosive(gentity_t* ent);
void InitConstructible(gentity_t* ent);
void ThrowDebris(gentity_t* self, char* modelname, float speed, vec3_t origin);
debrisChunk_t* G_AllocDebrisChunk(void);

// the engineer's tool (combat/g_engineer.cpp)
kboolean G_VKRAdvanceConstruction(int duration, float* progress);
void G_VKRConstructionSnap(vec3_t snapPosition);
void G_VKRConstructionSoundCenter(const vec3_t centerMins, const vec3_t centerMaxs,
                                  vec3_t centerResult);
void G_VKRConstructionUpdateCenter(const vec3_t markerMins, const vec3_t markerMaxs,
                                   vec3_t markerPosition);
kboolean ReadyToConstruct(gentity_t* ent, gentity_t* constructible, kboolean updateState);
void HandleEntsThatBlockConstructible(gentity_t* constructor, gentity_t* constructible,
                                      kboolean handleBlockingEnts, kboolean warnBlockingPlayers);
kboolean G_LandmineTriggered(gentity_t* ent);
kboolean G_LandmineArmed(gentity_t* ent);
kboolean G_LandmineUnarmed(gentity_t* ent);
team_t G_LandmineTeam(gentity_t* ent);
kboolean G_LandmineSpotted(gentity_t* ent);
// the tool on the explosive in front of the player (dynamite, satchel, landmine)
void Engineer_ToolOnExplosive(gentity_t* ent);
