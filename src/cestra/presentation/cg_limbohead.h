// The animated heads of the HUD and of every body, and the menu-style player model of the
// deployment screen with its animation queue.
#pragma once

#include "bg_characters.h"
#include "cg_local.h"
#include "cg_weapons.h"

// Holds the menu player's state and declares the calls that animate heads and that player.
// CG_MenuPendingAnimation fills the queue in playerInfo_t, CG_MenuCheckPendingAnimation moves its
// front entry into legs and torso, and CG_DrawPlayer_Limbo steps and renders them.
#define MAX_HD_ANIMATIONS           16
#define MAX_PENDING_MENU_ANIMATIONS 4

typedef struct
{
    // In cg.time milliseconds; an entry with 0 is never started.
    int pendingAnimationTime;
    const char* pendingTorsoAnim;
    const char* pendingLegsAnim;
} pendingAnimation_t;

typedef struct
{
    lerpFrame_t legs;
    // Also carries the torso pitch swing from frame to frame.
    lerpFrame_t torso;
    lerpFrame_t headAnim;
    // Places the whole model, but only when drawn with animatedHead.
    vec3_t headOrigin;
    // Only pitch and roll are used; the yaw is fixed at 180.
    vec3_t viewAngles;
    vec3_t moveAngles;
    pendingAnimation_t pendingAnimations[MAX_PENDING_MENU_ANIMATIONS];
    // Entries 0 up to this count are valid, oldest first.
    int numPendingAnimations;
    float y;
    float z;
    // Together with classNum selects the character to draw.
    int teamNum;
    int classNum;
} playerInfo_t;

void CG_RunHudHeadLerpFrame(bg_character_t* ch, lerpFrame_t* lf, int newAnimation,
                            float speedScale);
void CG_HudHeadAnimation(bg_character_t* ch, lerpFrame_t* lf, int* oldframe, int* frame,
                         float* backlerp, int animation);
void CG_SetHudHeadLerpFrameAnimation(bg_character_t* ch, lerpFrame_t* lf, int newAnimation);
void CG_ClearHudHeadLerpFrame(bg_character_t* ch, lerpFrame_t* lf, int animationNumber);

const weaponType_t* KM_FindWeaponTypeForWeapon(int weapon);
void KM_RegisterWeaponTypeShaders(void);

int CG_GetSelectedWeapon(void);
animation_t* CG_GetLimboAnimation(playerInfo_t* pi, const char* name);
void CG_MenuSetAnimation(playerInfo_t* pi, const char* legsAnim, const char* torsoAnim,
                         kboolean force, kboolean clearpending);
void CG_MenuPendingAnimation(playerInfo_t* pi, const char* legsAnim, const char* torsoAnim,
                             int delay);
void CG_MenuCheckPendingAnimation(playerInfo_t* pi);
void CG_PlayerAngles_Limbo(playerInfo_t* pi, vec3_t legs[3], vec3_t torso[3], vec3_t head[3]);
void CG_DrawPlayer_Limbo(float x, float y, float w, float h, playerInfo_t* pi, int time,
                         clientInfo_t* ci, kboolean animatedHead);
