// Items, player classes and the weapon rules that server and client share:
// the item table and its lookups, pickup rules, the ammunition pack, the seven
// classes per team, weapon lists, statistics slots, surface materials and
// footsteps, gametype limits, official maps, skill and rank names. Each
// section names the source file that defines it; the rest is in bg_items.cpp.
#pragma once

#include "bg_public.h"

typedef struct gitem_s
{
    const char* classname;
    const char* pickup_sound;
    const char* world_model[3];
    const char* icon;
    const char* ammoicon;
    const char* pickup_name;
    int quantity;
    itemType_t giType;
    int giTag;
    int giAmmoIndex;
    int giClipIndex;
    const char* precaches;
    const char* sounds;
} gitem_t;

#define BG_ITEM_ROWS 94
extern const gitem_t bg_itemlist[BG_ITEM_ROWS];
extern const int bg_numItems;

const gitem_t* BG_FindItemForWeapon(int weapon);
const gitem_t* BG_FindItem(const char* pickupName);
const gitem_t* BG_FindItemForClassName(const char* className);
kboolean BG_PlayerTouchesItem(const playerState_t* ps, const entityState_t* item, int atTime);
kboolean BG_CanItemBeGrabbed(const entityState_t* ent, const playerState_t* ps, const int* skill,
                             int teamNum);
kboolean BG_AddMagicAmmo(playerState_t* ps, const int* skill, int teamNum, int numOfClips);

// ---- ammunition table (the weapon's ammunition and clip slots) ----

int VKR_BG_FindAmmoForWeapon(int weapon);
int VKR_BG_FindClipForWeapon(int weapon);
kboolean VKR_BG_IsAkimboWeapon(int weapon);
int VKR_BG_AkimboSidearm(int weapon);
kboolean VKR_BG_AkimboFireSequence(int weapon, int mainClip, int sidearmClip);
int BG_FindAmmoForWeapon(int weapon);
int BG_FindClipForWeapon(int weapon);

// the weapon banks of selection and the weapon bar: a bank's weapons stand first, its
// first 0 ends it
#define MAX_WEAPS_IN_BANK 22
#define MAX_WEAP_BANKS    10
extern const int weapBanksMultiPlayer[MAX_WEAP_BANKS][MAX_WEAPS_IN_BANK];
kboolean BG_IsAkimboWeapon(int weapon);
int BG_AkimboSidearm(int weapon);
kboolean BG_AkimboFireSequence(int weapon, int mainClip, int sidearmClip);

typedef struct
{
    int maxammo, uses, maxclip, defaultStartingAmmo, defaultStartingClip, reloadTime, fireDelayTime,
        nextShotTime, maxHeat, coolRate, mod;
} ammotable_t;

extern const ammotable_t ammoTableMP[VKR_WEAPON_CAPACITY];

int BG_MaxAmmoForWeapon(int weapon);
int BG_WeaponForMOD(int mod);
int BG_DuplicateWeapon(int weapon);
const gitem_t* BG_ValidStatWeapon(int weapon);

// ---- classes: bg_classes.cpp ----

#define NUM_PLAYER_CLASSES 7

typedef struct
{
    int classNum;
    const char* characterFile;
    const char* iconName;
    const char* iconArrow;
    int classWeapons[24];
    int classWeapons2[24];
    qhandle_t icon;
    qhandle_t arrow;
} bg_playerclass_t;

extern bg_playerclass_t bg_allies_playerclasses[NUM_PLAYER_CLASSES];
extern bg_playerclass_t bg_axis_playerclasses[NUM_PLAYER_CLASSES];

bg_playerclass_t* BG_GetPlayerClassInfo(int team, int cls);
bg_playerclass_t* BG_PlayerClassForPlayerState(const playerState_t* ps);
kboolean BG_ClassHasWeapon(const bg_playerclass_t* classInfo, int weapon);
kboolean BG_WeaponIsPrimaryForClassAndTeam(int classnum, int team, int weapon);
const char* BG_ClassnameForNumber(int classNum);
const char* BG_ClassLetterForNumber(int classNum);
int BG_ClassSkillForClass(int classnum);
int BG_KorvClassToVKR(int classnum);
// the built-in bots' class weapons; gametype is the running gametype
kboolean BG_CanUseWeapon(int classNum, int teamNum, int weapon, int gametype);
int BG_DefaultWeaponForClass(int team, int cls);

// ---- weapon rules and lists: bg_weapon_rules.cpp ----

extern const int reloadableWeapons[];
extern const int bg_heavyWeapons[6];
int BG_WeaponInKorvMP(int weapon);
int VKR_BG_WeaponInKorvMP(int weapon);
kboolean VKR_BG_IsHeavyWeapon(int weapon);
kboolean BG_isLightWeaponSupportingFastReload(int weapon);
kboolean BG_IsScopedWeapon(int weapon);
int BG_CheckUTWeapon(int weapon);
kboolean BG_WeaponIsAvailable(int weapon, int requiredSkill, int weaponTeam, int playerSkill,
                              int playerTeam);
kboolean BG_FiremodeWeapon(int weapon);
kboolean BG_SidearmAvailableForPrimary(int sidearm, int primary);
int BG_GrenadeSelectionForPrimary(int primary);
// the share of the engineer's charge a landmine waits for and takes: the movement and the
// server read the same rule, so a mine the movement lets go never leaves the bar below empty
float BG_LandmineChargeFraction(int explosivesSkill);

typedef struct
{
    kboolean fHasHeadShots;
    const char* pszCode;
    const char* pszName;
} weap_ws_t;

extern const weap_ws_t aWeaponInfo[WS_MAX];
int BG_WeapStatForWeapon(int weapon);
// the one weapon of the loaded gear counted in a weapon-statistics slot; 0 for none or several
int BG_GearWeaponForWeapStat(int stat);

// ---- gametypes, maps, surfaces: bg_surfaces.cpp ----

#define NUM_GAMETYPES 8
typedef struct
{
    int maxClients;
} vkr_gametypeDef_t;

extern vkr_gametypeDef_t bg_gametypeDefs[NUM_GAMETYPES];
void BG_InitializeGametypeDef(void);
kboolean BG_MapIsOfficial(const char* mapname);
int BG_SurfaceType2Flag(int material);
int BG_SurfaceFlag2Type(int surfaceFlags);
int BG_FootstepForSurface(int surfaceFlags);
int VKR_BG_FootstepForSurface(int surfaceFlags);

// ---- skills, ranks, fireteams: bg_ranks.cpp ----

#define NUM_SKILL_LEVELS 5
#define NUM_RANKS        11
extern const int skillLevels[NUM_SKILL_LEVELS];
extern const char* const skillNames[SK_NUM_SKILLS];
extern const char* const skillNamesLine1[SK_NUM_SKILLS];
extern const char* const skillNamesLine2[SK_NUM_SKILLS];
extern const char* const rankNames_Axis[NUM_RANKS];
extern const char* const rankNames_Allies[NUM_RANKS];
extern const char* const miniRankNames_Axis[NUM_RANKS];
extern const char* const miniRankNames_Allies[NUM_RANKS];
extern const char* const rankSoundNames_Axis[NUM_RANKS];
extern const char* const rankSoundNames_Allies[NUM_RANKS];
extern const char* const bg_fireteamNames[6];
extern const int aReinfSeeds[8];
// the highest level whose threshold the points reach
int BG_SkillLevelForPoints(int points);
