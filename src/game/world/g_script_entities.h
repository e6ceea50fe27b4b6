// Script movers and script entities, the action rows of each group of script
// actions, target entities and alarm boxes.
#pragma once

#include "g_local.h"

// configuration strings written by map scripts beside the shared ones
#define CS_MULTI_OBJECTIVE 15
#define CS_MUSIC_QUEUE     27
#define CS_SCRIPT_FOG      33

typedef struct
{
    const char* word;
    kboolean (*fn)(gentity_t* ent, char* params);
} scriptActionRow_t;

// rows of the action groups, each ended by a null word
extern const scriptActionRow_t g_scriptMoveActions[];
extern const scriptActionRow_t g_scriptSoundActions[];
extern const scriptActionRow_t g_scriptMatchActions[];
extern const scriptActionRow_t g_scriptEntityActions[];
extern const scriptActionRow_t g_scriptAnimActions[];

// ---- script movers ----
void script_mover_spawn(gentity_t* ent);
void script_mover_use(gentity_t* ent, gentity_t* other, gentity_t* activator);
void script_mover_die(gentity_t* self, gentity_t* inflictor, gentity_t* attacker, int damage,
                      int mod);
void script_mover_blocked(gentity_t* ent, gentity_t* other);
void script_mover_aas_blocking(gentity_t* ent);
void script_mover_set_blocking(gentity_t* ent);
void script_model_med_spawn(gentity_t* ent);
void script_model_med_use(gentity_t* ent, gentity_t* other, gentity_t* activator);
void script_linkentity(gentity_t* ent);

// ---- targets ----
void G_KillEnts(const char* target, gentity_t* ignore, gentity_t* killer, meansOfDeath_t mod);

// server-command text from a map: without quotes and control characters
void G_Script_CommandText(const char* text, char* out, int size);

// ---- the neighbours in the world these entities call, and the flag return ----
void Fire_Lead_Ext(gentity_t* gun, gentity_t* user, float spread, int damage, vec3_t muzzle,
                   vec3_t forward, vec3_t right, vec3_t up, int mod);
void Touch_Item(gentity_t* ent, gentity_t* other, trace_t* trace);
void propExplosion(gentity_t* ent);
void Team_ReturnFlag(gentity_t* ent);
