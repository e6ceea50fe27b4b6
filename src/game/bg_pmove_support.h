// The shared enumerations and math routines that the movement uses, declared
// here until the shared definitions header and math library take them over.
// Values are the ones every module exchanges through the host.
#pragma once

#include "host_records.h"
#include "k_ext.h"

// movement types
enum
{
    PM_NORMAL = 0,
    PM_NOCLIP = 1,
    PM_SPECTATOR = 2,
    PM_DEAD = 3,
    PM_FREEZE = 4,
    PM_INTERMISSION = 5
};

// weapon states
enum
{
    WEAPON_READY = 0,
    WEAPON_RAISING = 1,
    WEAPON_RAISING_TORELOAD = 2,
    WEAPON_DROPPING = 3,
    WEAPON_DROPPING_TORELOAD = 4,
    WEAPON_READYING = 5,
    WEAPON_RELAXING = 6,
    WEAPON_FIRING = 7,
    WEAPON_FIRINGALT = 8,
    WEAPON_RELOADING = 9,
    WEAPON_VKR_RELOAD_START = 10,
    WEAPON_VKR_RELOAD_END = 11,
    WEAPON_VKR_CYCLE = 12
};

// stat slots
enum
{
    STAT_HEALTH = 0,
    STAT_KEYS = 1,
    STAT_DEAD_YAW = 2,
    STAT_CLIENTS_READY = 3,
    STAT_MAX_HEALTH = 4,
    STAT_PLAYER_CLASS = 5,
    STAT_XP = 8,
    STAT_VKR_FLAGS = 9
};

// aim-state word flags (stats[STAT_XP])
enum
{
    vkrAimActive = 0x4,
    vkrAimRequested = 0x8,
    vkrAimBlocked = 0x1000,
    vkrSprintLatched = 0x4000
};

#define PERS_HWEAPON_USE 12
#define PW_NOFATIGUE     5
#define PW_ADRENALINE    12
#define SK_BATTLE_SENSE  0

// entity flags
#define EFL_DEAD             0x00000001
#define EFL_MG42_ACTIVE      0x00000020
#define EFL_FIRING           0x00000080
#define EFL_MATERIAL13       0x00000100
#define EFL_TALKING          0x00000200
#define EFL_TAG_CONNECTED    0x00008000
#define EFL_MOVE_ANIM        0x00010000
#define EFL_ZOOMING          0x00040000
#define EFL_PRONE            0x00080000
#define EFL_PRONE_MOVING     0x00100000
#define EFL_AAGUN_ACTIVE     0x00400000
#define EFL_PRONE_TRANSITION 0x00800000

// events the movement adds
enum
{
    EV_NONE = 0,
    EV_FOOTSTEP = 1,
    EV_FOOTSPLASH = 9,
    EV_SWIM = 11,
    EV_STEP_4 = 12,
    EV_STEP_8 = 13,
    EV_STEP_12 = 14,
    EV_STEP_16 = 15,
    EV_FALL_SHORT = 16,
    EV_FALL_NDIE = 19,
    EV_FALL_DMG_10 = 20,
    EV_FALL_DMG_15 = 21,
    EV_FALL_DMG_25 = 22,
    EV_FALL_DMG_50 = 23,
    EV_JUMP = 24,
    EV_WATER_TOUCH = 25,
    EV_WATER_LEAVE = 26,
    EV_WATER_UNDER = 27,
    EV_WATER_CLEAR = 28,
    EV_VKR_TOGGLE_AIMING = 135,
    EV_VKR_FALL_DMG_75 = 142,
    EV_VKR_FENCE_TOUCH = 147
};

// weapon numbers the movement names
#define WP_SATCHEL          27
#define WP_SATCHEL_DET      28
#define WP_MOBILE_MG42      31
#define WP_MORTAR           35
#define WP_DYNAMITE         15
#define WP_MORTAR_SET       60
#define WP_MOBILE_MG42_SET  62

// animation movement types and events
enum
{
    ANIM_MT_IDLE = 1,
    ANIM_MT_CLIMBUP = 15,
    ANIM_MT_CLIMBDOWN = 16
};
enum
{
    ANIM_ET_JUMP = 4,
    ANIM_ET_JUMPBK = 5,
    ANIM_ET_LAND = 6,
    ANIM_ET_CLIMB_MOUNT = 9,
    ANIM_ET_CLIMB_DISMOUNT = 10
};
#define ANIM_COND_UNDERWATER 3

// double-tap dodge directions
enum
{
    DT_NONE = 0,
    DT_MOVELEFT = 1,
    DT_MOVERIGHT = 2
};

// ---- math (extended precision where the name ends in Value) ----
#ifndef M_PI
#define M_PI 3.14159265358979323846
#endif
#define PITCH 0
#define YAW   1
#define ROLL  2

int VKR_TruncateNativeInteger(kext_t value);
float K_random(int* seed);
void CrossProduct(const vec3_t v1, const vec3_t v2, vec3_t cross);
kext_t VKR_VectorLengthValue(const vec3_t v);
kext_t VKR_VectorNormalizeValue(vec3_t v);
float VectorNormalize(vec3_t v);
float VectorNormalize2(const vec3_t v, vec3_t out);
float AngleNormalize360(float angle);
float AngleNormalize180(float angle);
float AngleDelta(float angle1, float angle2);
void AngleVectors(const vec3_t angles, vec3_t forward, vec3_t right, vec3_t up);
void vectoangles(const vec3_t value1, vec3_t angles);
