// The player preview's record and operations (owner draw 202).
#pragma once

#include "ui_local.h"

// Valid slots in the animation table run from 0 to 129, so code that fills it has to stop at this
// count.
#define PREVIEW_MAX_ANIMS 130

typedef struct
{
    char mdxFileName[64];
    char name[64];
    int firstFrame;
    int numFrames;
    int loopFrames;
    int frameLerp;
    int initialLerp;
    int moveSpeed;
    int animBlend;
    int duration;
    int nameHash;
    // The two values are separate bits, so an entry that is both climbing and firing holds 3; test
    // with a mask rather than for equality.
    int flags; // 1 climbing, 2 firing
    int movetype;
} animation_t;

// the swing state of one body part
typedef struct
{
    float yawAngle;
    kboolean yawing;
    float pitchAngle;
    kboolean pitching;
} previewSwing_t;

typedef struct
{
    qhandle_t legsModel, torsoModel, headModel, weaponModel, barrelModel, flashModel;
    qhandle_t backpackModel, helmetModel;
    qhandle_t legsSkin, torsoSkin, headSkin;
    previewSwing_t legs, torso;
    // Stored inline rather than by pointer: with 4-byte ints one entry takes 172 bytes, so the
    // table adds 22360 bytes to each playerInfo_t.
    animation_t animations[PREVIEW_MAX_ANIMS];
    int numAnimations;
    vec3_t flashDlightColor;
    int muzzleFlashTime;
    vec3_t viewAngles;
    vec3_t moveAngles;
    int currentWeapon, weapon, lastWeapon, pendingWeapon, weaponTimer, realWeapon;
    int legsAnim, torsoAnim, pendingLegsAnim, pendingTorsoAnim;
    int legsAnimationTimer, torsoAnimationTimer;
    kboolean chat, newModel;
    kboolean barrelSpinning;
    float barrelAngle;
    int barrelTime;
    int gender; // male 0, female 1, neuter 2
    int footsteps;
    vec3_t headOffset;
    int version;
    kboolean isSkeletal;
} playerInfo_t;

void UI_PlayerInfo_SetModel(playerInfo_t* pi, const char* model);
void UI_PlayerInfo_SetInfo(playerInfo_t* pi, int legsAnim, int torsoAnim, const vec3_t viewAngles,
                           const vec3_t moveAngles, int weaponNumber, kboolean chat);
void UI_DrawPlayer(float x, float y, float w, float h, playerInfo_t* pi, int time);
// Angle and swinging flag go in by address so that a swing can carry over from one call to the
// next; keep a separate pair for each axis of each body part, as previewSwing_t does.
void UI_SwingAngles(float destination, float swingTolerance, float clampTolerance, float speed,
                    float* angle, kboolean* swinging);
float UI_MachinegunSpinAngle(playerInfo_t* pi);
// the muzzle light's intensity for a random draw
float UI_PreviewFlashIntensity(int draw);
