// Weapon definitions: the record of one weapon, the reader of its ".specs"
// file and the derivation of everything else from the class and calibre
// through the characteristic table. Server and client derive the same values.
#pragma once

#include "k_shared.h"

#define WEAPON_HANDLING_VALUES 9

typedef struct
{
    int startClips;
    char weapClass[64];
    char caliberClass[64];
    int characteristic;
    int maxammo;
    int uses;
    int maxclip;
    int startingAmmo;
    int startingClip;
    int reloadTime;
    int fireDelayTime;
    int nextShotTime;
    int maxHeat;
    int coolRate;
    int handling[WEAPON_HANDLING_VALUES];
    int loadoutWeight;
    int mod;
    int damage;
    int range;
    int penetration;
    int pelletCount;
    int semiauto;
    int fullauto;
    int burst;
    int pump;
    int bolt;
    int singleReload;
    float scoped;
    int scopeReticleType;
    int useScopeReticleShader;
    int nightVision;
    int longWaveIR;
    int suppressed;
    int subsonic;
    float jamPercentage;
    int noTacMode;
    int grenadeTimer;
    int pumpCycleTime;
    int boltCycleTime;
    int weaponCategory;
    int unaimAfterShot;
    int aimFov;
    int muzzleFlashKind;
    int usesKorvAnim;
    int usesPistolAnimMod;
    int usesRecoilAnimMod;
    int sniperRules;
    int parsed;
} vkr_weaponDef_t;

#define WEAP_CHAR_ROWS    30
#define WEAP_CHAR_COLUMNS 28

extern vkr_weaponDef_t weaponDef[VKR_WEAPON_CAPACITY];
extern const int weapCharTable[WEAP_CHAR_ROWS][WEAP_CHAR_COLUMNS];

kboolean BG_ParseWeaponDef(const char* filename, vkr_weaponDef_t* def);
int BG_InitializeWeaponDef(vkr_weaponDef_t* def);
// prints "^1ERROR: file, line n: message" and frees the source
void VKR_PWF_ParseError(int handle, const char* format, ...) PRINTF_LIKE(2, 3);
