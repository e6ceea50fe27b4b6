// The node machine of the built-in bots: each node is an enter function that makes it current
// and a body that runs one think of it (ktrue: the think is done; kfalse: run the new node).
#pragma once

#include "ai_combat.h"
#include "ai_main.h"

// ---- base nodes, support, spot and defend/touch nodes

void BotMP_MoveToGoal(bot_state_t* bs, bot_moveresult_t* result, int movestate, bot_goal_t* goal,
                      int travelflags);
long double BotDistanceSquaredValue(const vec_t* first, const vec_t* second);

void AIEnter_MP_Intermission(bot_state_t* bs);
void AIEnter_MP_Observer(bot_state_t* bs);
void AIEnter_MP_Respawn(bot_state_t* bs);
void AIEnter_MP_Stand(bot_state_t* bs);
int AINode_MP_Stand(bot_state_t* bs);
void AIEnter_MP_Seek_NBG(bot_state_t* bs);
void AIEnter_MP_AvoidDanger(bot_state_t* bs);
void AIEnter_MP_Battle_Fight(bot_state_t* bs);
void AIEnter_MP_MoveToAutonomyRange(bot_state_t* bs);

void AIEnter_MP_GiveAmmo(bot_state_t* bs);
int AINode_MP_GiveAmmo(bot_state_t* bs);
void AIEnter_MP_MedicGiveHealth(bot_state_t* bs);
int AINode_MP_MedicGiveHealth(bot_state_t* bs);
void AIEnter_MP_MedicRevive(bot_state_t* bs);
int AINode_MP_MedicRevive(bot_state_t* bs);
void AIEnter_MP_PanzerTarget(bot_state_t* bs);
void AIEnter_MP_AttackTarget(bot_state_t* bs);
int AINode_MP_AttackTarget(bot_state_t* bs);
void AIEnter_MP_FixMG42(bot_state_t* bs);
int AINode_MP_FixMG42(bot_state_t* bs);
void AIEnter_MP_Battle_MobileMG42(bot_state_t* bs);

void AIEnter_MP_MG42Mount(bot_state_t* bs);
int AINode_MP_MG42Mount(bot_state_t* bs);
int AINode_MP_MG42Scan(bot_state_t* bs);
void AIEnter_MP_ScanForLandmines(bot_state_t* bs);
int AINode_MP_ScanForLandmines(bot_state_t* bs);
void AIEnter_MP_SniperSpot(bot_state_t* bs);
int AINode_MP_SniperSpot(bot_state_t* bs);

void AIEnter_MP_DefendTarget(bot_state_t* bs);
int AINode_MP_DefendTarget(bot_state_t* bs);
void AIEnter_MP_TouchTarget(bot_state_t* bs);
int AINode_MP_TouchTarget(bot_state_t* bs);

// ---- battle, movement and engineer nodes

// the host's movement prediction result (host layout)
typedef struct aas_clientmove_s
{
    vec3_t endpos;
    int endarea;
    vec3_t velocity;
    int presencetype;
    int stopevent;
    int endcontents;
    float time;
    int frames;
} aas_clientmove_t;

// stop events of the movement prediction read by the void node
#define SE_ENTERWATER    32
#define SE_ENTERSLIME    64
#define SE_HITGROUNDAREA 1024
#define SE_VOID_STOPS    5216

void AIEnter_MP_Battle_Chase(bot_state_t* bs);
int AINode_MP_Battle_Chase(bot_state_t* bs);
int AINode_MP_Battle_Fight(bot_state_t* bs);
void AIEnter_MP_Battle_Retreat(bot_state_t* bs);
int AINode_MP_Battle_Retreat(bot_state_t* bs);

void AIEnter_MP_Script_MoveToMarker(bot_state_t* bs);
int AINode_MP_Script_MoveToMarker(bot_state_t* bs);
int AINode_MP_MoveToAutonomyRange(bot_state_t* bs);
void AIEnter_MP_NavigateFromVoid(bot_state_t* bs);
int AINode_MP_NavigateFromVoid(bot_state_t* bs);

void AIEnter_MP_DynamiteTarget(bot_state_t* bs);
int AINode_MP_DynamiteTarget(bot_state_t* bs);
void AIEnter_MP_SatchelChargeTarget(bot_state_t* bs);
int AINode_MP_SatchelChargeTarget(bot_state_t* bs);
void AIEnter_MP_ConstructibleTarget(bot_state_t* bs);
int AINode_MP_ConstructibleTarget(bot_state_t* bs);
void AIEnter_MP_PlantMine(bot_state_t* bs);
int AINode_MP_PlantMine(bot_state_t* bs);
void AIEnter_MP_DisarmDynamite(bot_state_t* bs);
int AINode_MP_DisarmDynamite(bot_state_t* bs);
