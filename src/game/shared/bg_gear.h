// Gear files: which weapons a map offers per gametype, who may carry them and
// how, and the map's folders for skins, voices, icons and weapon files.
#pragma once

#include "bg_weapondefs.h"
#include "k_shared.h"

typedef struct
{
    char weaponFile[VKR_WEAPON_CAPACITY][64];
    int startClips[VKR_WEAPON_CAPACITY];
    int team[VKR_WEAPON_CAPACITY];
    int slot[VKR_WEAPON_CAPACITY];
    int requiredSkill[VKR_WEAPON_CAPACITY][3];
    int equivalentWeapon[VKR_WEAPON_CAPACITY];
    char playerSkinGroup[64];
    char playerVoiceGroup[64];
    char playerIconGroup[64];
    char customWeaponGroup[64];
    int mapOverbrightBits;
    int parsed;
} vkr_gearDef_t;

// gear team values: 0 terrorists (TEAM_AXIS), 1 specops (TEAM_ALLIES), 2 both
#define GEAR_TEAM_TERRORISTS 0
#define GEAR_TEAM_SPECOPS    1
#define GEAR_TEAM_BOTH       2

extern vkr_gearDef_t gearDef;

int BG_WeapIDToWeaponNum(const char* id);
// primary, then fallback, then "maps/default.gear"; false when none opens or
// after a reported error
kboolean BG_ParseGearDef(const char* primary, const char* fallback, vkr_gearDef_t* def);
// "custom/<group>/weapons/<name>.specs" with both names cleaned as directory
// names, so map-supplied text cannot leave the game's file tree
void BG_GearWeaponSpecPath(const char* group, const char* name, char* out, int outSize);

// how a weapon's .specs file was found: the group's own, the default folder's after the
// group had none, or neither
typedef enum
{
    GEAR_SPEC_GROUP,
    GEAR_SPEC_DEFAULT,
    GEAR_SPEC_NONE
} gearSpecSource_t;
// parses the weapon's .specs file into `def`, looked up apart from its media: the group's,
// else the default folder's (server and client must read the same file). `groupPath` and
// `defaultPath` (MAX_QPATH each) get the two names
gearSpecSource_t BG_ParseGearWeaponSpec(const char* group, const char* name, vkr_weaponDef_t* def,
                                        char* groupPath, char* defaultPath);
