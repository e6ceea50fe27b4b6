// Items, classes and weapon rules. Lookups by weapon number index the 64
// definitions only for numbers 0..63; 65 and 66 exist as items and in lists
// but have no definition, no ammunition slot and no bit in the carried set.
#include <cstring>

#include "bg_gear.h"
#include "bg_items.h"
#include "bg_trajectory.h"
#include "bg_weapondefs.h"
#include "k_math.h"
#include "k_shared.h"

// rows 1..92; row 0 and the last row are empty, the last ends every search
const gitem_t bg_itemlist[BG_ITEM_ROWS] = {
    {nullptr,
     nullptr,
     {nullptr, nullptr, nullptr},
     nullptr,
     nullptr,
     nullptr,
     0,
     IT_BAD,
     0,
     0,
     0,
     "",
     ""},
    {"item_treasure",
     nullptr,
     {nullptr, nullptr, nullptr},
     nullptr,
     nullptr,
     "Treasure Item",
     5,
     IT_TREASURE,
     0,
     0,
     0,
     "",
     ""}, // 1
    {"item_health_small",
     nullptr,
     {nullptr, nullptr, nullptr},
     nullptr,
     nullptr,
     "Small Health",
     5,
     IT_HEALTH,
     0,
     0,
     0,
     "",
     ""}, // 2
    {"item_health",
     nullptr,
     {nullptr, nullptr, nullptr},
     nullptr,
     nullptr,
     "Painkillers",
     20,
     IT_HEALTH,
     0,
     0,
     0,
     "",
     ""}, // 3
    {"ammo_VIP",
     "sound/misc/am_pkup.wav",
     {nullptr, nullptr, nullptr},
     nullptr,
     nullptr,
     "VIP files",
     1,
     IT_AMMO,
     0,
     0,
     0,
     "",
     ""}, // 4
    {"item_health_large",
     nullptr,
     {nullptr, nullptr, nullptr},
     nullptr,
     nullptr,
     "Med Health",
     20,
     IT_HEALTH,
     0,
     0,
     0,
     "",
     ""}, // 5
    {"item_health_cabinet",
     "sound/misc/w_pkup.wav",
     {nullptr, nullptr, nullptr},
     nullptr,
     nullptr,
     "Health",
     0,
     IT_WEAPON,
     0,
     0,
     0,
     "",
     ""}, // 6
    {"item_health_turkey",
     nullptr,
     {nullptr, nullptr, nullptr},
     nullptr,
     nullptr,
     "Hot Meal",
     20,
     IT_HEALTH,
     0,
     0,
     0,
     "",
     ""}, // 7
    {"item_health_breadandmeat",
     nullptr,
     {nullptr, nullptr, nullptr},
     nullptr,
     nullptr,
     "Cold Meal",
     15,
     IT_HEALTH,
     0,
     0,
     0,
     "",
     ""}, // 8
    {"item_health_wall",
     nullptr,
     {nullptr, nullptr, nullptr},
     nullptr,
     nullptr,
     "Health",
     25,
     IT_HEALTH,
     0,
     0,
     0,
     "",
     ""}, // 9
    {"weapon_knife",
     "sound/misc/w_pkup.wav",
     {"models/multiplayer/knife/knife.md3", "models/multiplayer/knife/v_knife.md3", nullptr},
     "icons/iconw_knife_1",
     "icons/ammo2",
     "Knife",
     50,
     IT_WEAPON,
     1,
     1,
     1,
     "",
     ""}, // 10
    {"weapon_luger",
     "sound/misc/w_pkup.wav",
     {nullptr, nullptr, nullptr},
     nullptr,
     nullptr,
     "Luger",
     50,
     IT_WEAPON,
     2,
     2,
     2,
     "",
     ""}, // 11
    {"weapon_glock",
     "sound/misc/w_pkup.wav",
     {nullptr, nullptr, nullptr},
     nullptr,
     nullptr,
     "Glock",
     50,
     IT_WEAPON,
     39,
     39,
     39,
     "",
     ""}, // 12
    {"weapon_deagle",
     "sound/misc/w_pkup.wav",
     {nullptr, nullptr, nullptr},
     nullptr,
     nullptr,
     "Deagle",
     50,
     IT_WEAPON,
     40,
     40,
     40,
     "",
     ""}, // 13
    {"weapon_m590",
     "sound/misc/w_pkup.wav",
     {nullptr, nullptr, nullptr},
     nullptr,
     nullptr,
     "M590C",
     50,
     IT_WEAPON,
     48,
     48,
     48,
     "",
     ""}, // 14
    {"weapon_m3s90",
     "sound/misc/w_pkup.wav",
     {nullptr, nullptr, nullptr},
     nullptr,
     nullptr,
     "M3S90",
     50,
     IT_WEAPON,
     49,
     49,
     49,
     "",
     ""}, // 15
    {"weapon_g3a4",
     "sound/misc/w_pkup.wav",
     {nullptr, nullptr, nullptr},
     nullptr,
     nullptr,
     "G3",
     50,
     IT_WEAPON,
     50,
     50,
     50,
     "",
     ""}, // 16
    {"weapon_mp5sd",
     "sound/misc/w_pkup.wav",
     {nullptr, nullptr, nullptr},
     nullptr,
     nullptr,
     "MP5SD",
     30,
     IT_WEAPON,
     41,
     41,
     41,
     "",
     ""}, // 17
    {"weapon_ump45",
     "sound/misc/w_pkup.wav",
     {nullptr, nullptr, nullptr},
     nullptr,
     nullptr,
     "UMP45",
     25,
     IT_WEAPON,
     42,
     42,
     42,
     "",
     ""}, // 18
    {"weapon_m4",
     "sound/misc/w_pkup.wav",
     {nullptr, nullptr, nullptr},
     nullptr,
     nullptr,
     "M4",
     30,
     IT_WEAPON,
     44,
     44,
     44,
     "",
     ""}, // 19
    {"weapon_m16",
     "sound/misc/w_pkup.wav",
     {nullptr, nullptr, nullptr},
     nullptr,
     nullptr,
     "AKSU-74",
     30,
     IT_WEAPON,
     45,
     45,
     45,
     "",
     ""}, // 20
    {"weapon_ak47",
     "sound/misc/w_pkup.wav",
     {nullptr, nullptr, nullptr},
     nullptr,
     nullptr,
     "AK-47",
     30,
     IT_WEAPON,
     43,
     43,
     43,
     "",
     ""}, // 21
    {"weapon_psg1",
     "sound/misc/w_pkup.wav",
     {nullptr, nullptr, nullptr},
     nullptr,
     nullptr,
     "PSG-1",
     30,
     IT_WEAPON,
     47,
     47,
     47,
     "",
     ""}, // 22
    {"weapon_sr8",
     "sound/misc/w_pkup.wav",
     {nullptr, nullptr, nullptr},
     nullptr,
     nullptr,
     "R93",
     30,
     IT_WEAPON,
     46,
     46,
     46,
     "",
     ""}, // 23
    {"weapon_m76",
     "sound/misc/w_pkup.wav",
     {nullptr, nullptr, nullptr},
     nullptr,
     nullptr,
     "M76",
     50,
     IT_WEAPON,
     51,
     51,
     51,
     "",
     ""}, // 24
    {"weapon_generic_th1",
     "sound/misc/w_pkup.wav",
     {nullptr, nullptr, nullptr},
     nullptr,
     nullptr,
     "GENERIC_TH1",
     30,
     IT_WEAPON,
     5,
     5,
     5,
     "",
     ""}, // 25
    {"weapon_generic_th2",
     "sound/misc/w_pkup.wav",
     {nullptr, nullptr, nullptr},
     nullptr,
     nullptr,
     "GENERIC_TH2",
     30,
     IT_WEAPON,
     6,
     6,
     6,
     "",
     ""}, // 26
    {"weapon_generic_th3",
     "sound/misc/w_pkup.wav",
     {nullptr, nullptr, nullptr},
     nullptr,
     nullptr,
     "GENERIC_TH3",
     30,
     IT_WEAPON,
     13,
     13,
     13,
     "",
     ""}, // 27
    {"weapon_akimboluger",
     "sound/misc/w_pkup.wav",
     {nullptr, nullptr, nullptr},
     nullptr,
     nullptr,
     "Akimbo Luger",
     50,
     IT_WEAPON,
     38,
     2,
     38,
     "",
     ""}, // 28
    {"weapon_akimbosilencedluger",
     "sound/misc/w_pkup.wav",
     {nullptr, nullptr, nullptr},
     nullptr,
     nullptr,
     "Silenced Akimbo Luger",
     50,
     IT_WEAPON,
     54,
     2,
     38,
     "",
     ""}, // 29
    {"weapon_thompson",
     "sound/misc/w_pkup.wav",
     {nullptr, nullptr, nullptr},
     nullptr,
     nullptr,
     "MP5",
     30,
     IT_WEAPON,
     8,
     8,
     8,
     "",
     ""}, // 30
    {"weapon_dummy",
     "sound/misc/w_pkup.wav",
     {nullptr, nullptr, nullptr},
     nullptr,
     nullptr,
     "BLANK",
     0,
     IT_WEAPON,
     34,
     34,
     34,
     "",
     ""}, // 31
    {"weapon_sten",
     "sound/misc/w_pkup.wav",
     {nullptr, nullptr, nullptr},
     nullptr,
     nullptr,
     "MAC 10",
     30,
     IT_WEAPON,
     10,
     10,
     10,
     "",
     ""}, // 32
    {"weapon_colt",
     "sound/misc/w_pkup.wav",
     {nullptr, nullptr, nullptr},
     nullptr,
     nullptr,
     "Colt",
     50,
     IT_WEAPON,
     7,
     7,
     7,
     "",
     ""}, // 33
    {"weapon_akimbocolt",
     "sound/misc/w_pkup.wav",
     {"models/weapons2/colt/colt.md3", "models/weapons2/akimbo_colt/v_akimbo_colt.md3", nullptr},
     "icons/iconw_colt_1",
     nullptr,
     "Akimbo Colt",
     50,
     IT_WEAPON,
     37,
     39,
     37,
     "",
     ""}, // 34
    {"weapon_akimbosilencedcolt",
     "sound/misc/w_pkup.wav",
     {nullptr, nullptr, nullptr},
     nullptr,
     nullptr,
     "Silenced Akimbo Colt",
     50,
     IT_WEAPON,
     53,
     39,
     37,
     "",
     ""}, // 35
    {"weapon_mp40",
     "sound/misc/w_pkup.wav",
     {nullptr, nullptr, nullptr},
     nullptr,
     nullptr,
     "MICRO UZI",
     30,
     IT_WEAPON,
     3,
     3,
     3,
     "",
     ""}, // 36
    {"weapon_panzerfaust",
     "sound/misc/w_pkup.wav",
     {nullptr, nullptr, nullptr},
     nullptr,
     nullptr,
     "Panzerfaust",
     1,
     IT_WEAPON,
     65,
     65,
     65,
     "",
     ""}, // 37
    {"weapon_grenadelauncher",
     "sound/misc/w_pkup.wav",
     {nullptr, nullptr, nullptr},
     nullptr,
     nullptr,
     "Grenade",
     6,
     IT_WEAPON,
     4,
     4,
     4,
     "",
     ""}, // 38
    {"weapon_grenadepineapple",
     "sound/misc/w_pkup.wav",
     {nullptr, nullptr, nullptr},
     nullptr,
     nullptr,
     "Pineapple",
     6,
     IT_WEAPON,
     9,
     9,
     9,
     "",
     ""}, // 39
    {"weapon_grenadesmoke",
     "sound/misc/w_pkup.wav",
     {nullptr, nullptr, nullptr},
     nullptr,
     nullptr,
     "smokeGrenade",
     50,
     IT_WEAPON,
     22,
     22,
     22,
     "",
     ""}, // 40
    {"weapon_smoketrail",
     "sound/misc/w_pkup.wav",
     {nullptr, nullptr, nullptr},
     nullptr,
     nullptr,
     "smokeTrail",
     50,
     IT_WEAPON,
     16,
     16,
     16,
     "",
     ""}, // 41
    {"weapon_medic_heal",
     "sound/misc/w_pkup.wav",
     {nullptr, nullptr, nullptr},
     nullptr,
     nullptr,
     "medicheal",
     50,
     IT_WEAPON,
     19,
     19,
     19,
     "",
     ""}, // 42
    {"weapon_dynamite",
     "sound/misc/w_pkup.wav",
     {nullptr, nullptr, nullptr},
     nullptr,
     nullptr,
     "Dynamite Weapon",
     7,
     IT_WEAPON,
     15,
     15,
     15,
     "models/multiplayer/dynamite/dynamite.md3 models/multiplayer/dynamite/dynamite_3rd.md3",
     ""}, // 43
    {"weapon_flamethrower",
     "sound/misc/w_pkup.wav",
     {nullptr, nullptr, nullptr},
     nullptr,
     nullptr,
     "Flamethrower",
     200,
     IT_WEAPON,
     66,
     66,
     66,
     "",
     ""}, // 44
    {"weapon_mapmortar",
     "sound/misc/w_pkup.wav",
     {nullptr, nullptr, nullptr},
     nullptr,
     nullptr,
     "nopickup(WP_MAPMORTAR)",
     6,
     IT_WEAPON,
     17,
     17,
     17,
     "",
     ""}, // 45
    {"weapon_class_special",
     "sound/misc/w_pkup.wav",
     {nullptr, nullptr, nullptr},
     nullptr,
     nullptr,
     "Special",
     50,
     IT_WEAPON,
     21,
     21,
     21,
     "",
     ""}, // 46
    {"weapon_arty",
     "sound/misc/w_pkup.wav",
     {nullptr, nullptr, nullptr},
     nullptr,
     nullptr,
     "Artillery",
     50,
     IT_WEAPON,
     63,
     63,
     63,
     "",
     ""}, // 47
    {"weapon_medic_syringe",
     "sound/misc/w_pkup.wav",
     {nullptr, nullptr, nullptr},
     nullptr,
     nullptr,
     "Syringe",
     50,
     IT_WEAPON,
     11,
     11,
     11,
     "",
     "sound/misc/vo_revive.wav"}, // 48
    {"weapon_medic_adrenaline",
     "sound/misc/w_pkup.wav",
     {nullptr, nullptr, nullptr},
     nullptr,
     nullptr,
     "Adrenaline Syringe",
     50,
     IT_WEAPON,
     61,
     11,
     11,
     "",
     ""}, // 49
    {"weapon_magicammo",
     "sound/misc/w_pkup.wav",
     {nullptr, nullptr, nullptr},
     nullptr,
     nullptr,
     "Ammo Pack",
     50,
     IT_WEAPON,
     12,
     12,
     12,
     "",
     ""}, // 50
    {"weapon_magicammo2",
     "sound/misc/w_pkup.wav",
     {nullptr, nullptr, nullptr},
     nullptr,
     nullptr,
     "Mega Ammo Pack",
     50,
     IT_WEAPON,
     12,
     12,
     12,
     "",
     ""}, // 51
    {"weapon_binoculars",
     "sound/misc/w_pkup.wav",
     {nullptr, nullptr, nullptr},
     nullptr,
     nullptr,
     "Binoculars",
     50,
     IT_WEAPON,
     20,
     20,
     20,
     "",
     ""}, // 52
    {"weapon_kar43",
     "sound/misc/w_pkup.wav",
     {nullptr, nullptr, nullptr},
     nullptr,
     nullptr,
     "K43 Rifle",
     50,
     IT_WEAPON,
     32,
     32,
     32,
     "",
     ""}, // 53
    {"weapon_kar43_scope",
     "sound/misc/w_pkup.wav",
     {nullptr, nullptr, nullptr},
     nullptr,
     nullptr,
     "K43 Rifle Scope",
     50,
     IT_WEAPON,
     58,
     32,
     32,
     "",
     ""}, // 54
    {"weapon_kar98Rifle",
     "sound/misc/w_pkup.wav",
     {nullptr, nullptr, nullptr},
     nullptr,
     nullptr,
     "K43",
     50,
     IT_WEAPON,
     23,
     23,
     23,
     "",
     ""}, // 55
    {"weapon_gpg40",
     "sound/misc/w_pkup.wav",
     {nullptr, nullptr, nullptr},
     nullptr,
     nullptr,
     "GPG40",
     200,
     IT_WEAPON,
     55,
     55,
     55,
     "",
     ""}, // 56
    {"weapon_gpg40_allied",
     "sound/misc/w_pkup.wav",
     {nullptr, nullptr, nullptr},
     nullptr,
     nullptr,
     "GPG40A",
     200,
     IT_WEAPON,
     56,
     56,
     56,
     "",
     ""}, // 57
    {"weapon_M1CarbineRifle",
     "sound/misc/w_pkup.wav",
     {nullptr, nullptr, nullptr},
     nullptr,
     nullptr,
     "M1 Garand",
     50,
     IT_WEAPON,
     24,
     24,
     24,
     "",
     ""}, // 58
    {"weapon_garandRifle",
     "sound/misc/w_pkup.wav",
     {nullptr, nullptr, nullptr},
     nullptr,
     nullptr,
     "Garand",
     50,
     IT_WEAPON,
     25,
     25,
     25,
     "",
     ""}, // 59
    {"weapon_garandRifleScope",
     "sound/misc/w_pkup.wav",
     {nullptr, nullptr, nullptr},
     nullptr,
     nullptr,
     "M1 Garand Scope",
     50,
     IT_WEAPON,
     57,
     25,
     25,
     "",
     ""}, // 60
    {"weapon_fg42",
     "sound/misc/w_pkup.wav",
     {nullptr, nullptr, nullptr},
     nullptr,
     nullptr,
     "AKSU-74 SD",
     10,
     IT_WEAPON,
     33,
     33,
     33,
     "",
     ""}, // 61
    {"weapon_fg42scope",
     "sound/misc/w_pkup.wav",
     {nullptr, nullptr, nullptr},
     nullptr,
     nullptr,
     "FG42 Scope",
     0,
     IT_WEAPON,
     59,
     33,
     33,
     "",
     ""}, // 62
    {"weapon_mortar",
     "sound/misc/w_pkup.wav",
     {nullptr, nullptr, nullptr},
     nullptr,
     nullptr,
     "Mortar",
     0,
     IT_WEAPON,
     35,
     35,
     35,
     "",
     ""}, // 63
    {"weapon_mortar_set",
     "sound/misc/w_pkup.wav",
     {nullptr, nullptr, nullptr},
     nullptr,
     nullptr,
     "Mounted Mortar",
     0,
     IT_WEAPON,
     60,
     35,
     35,
     "",
     ""}, // 64
    {"weapon_landmine",
     "sound/misc/w_pkup.wav",
     {nullptr, nullptr, nullptr},
     nullptr,
     nullptr,
     "Landmine",
     7,
     IT_WEAPON,
     26,
     26,
     26,
     "",
     ""}, // 65
    {"weapon_satchel",
     "sound/misc/w_pkup.wav",
     {nullptr, nullptr, nullptr},
     nullptr,
     nullptr,
     "Satchel Charge",
     0,
     IT_WEAPON,
     27,
     27,
     27,
     "",
     ""}, // 66
    {"weapon_satchelDetonator",
     "sound/misc/w_pkup.wav",
     {nullptr, nullptr, nullptr},
     nullptr,
     nullptr,
     "Satchel Charge Detonator",
     0,
     IT_WEAPON,
     28,
     28,
     28,
     "",
     ""}, // 67
    {"weapon_smokebomb",
     "sound/misc/w_pkup.wav",
     {nullptr, nullptr, nullptr},
     nullptr,
     nullptr,
     "Smoke Bomb",
     0,
     IT_WEAPON,
     30,
     30,
     30,
     "",
     ""}, // 68
    {"weapon_tripmine",
     "sound/misc/w_pkup.wav",
     {nullptr, nullptr, nullptr},
     nullptr,
     nullptr,
     "Tripmine",
     7,
     IT_WEAPON,
     29,
     29,
     29,
     "",
     ""}, // 69
    {"weapon_mobile_mg42",
     "sound/misc/w_pkup.wav",
     {nullptr, nullptr, nullptr},
     nullptr,
     nullptr,
     "Mobile MG42",
     30,
     IT_WEAPON,
     31,
     31,
     31,
     "",
     ""}, // 70
    {"weapon_mobile_mg42_set",
     "sound/misc/w_pkup.wav",
     {nullptr, nullptr, nullptr},
     nullptr,
     nullptr,
     "Mobile MG42 Bipod",
     30,
     IT_WEAPON,
     62,
     31,
     31,
     "",
     ""}, // 71
    {"weapon_silencer",
     "sound/misc/w_pkup.wav",
     {nullptr, nullptr, nullptr},
     nullptr,
     nullptr,
     "sp5 pistol",
     10,
     IT_WEAPON,
     14,
     2,
     2,
     "",
     ""}, // 72
    {"weapon_silencedcolt",
     "sound/misc/w_pkup.wav",
     {nullptr, nullptr, nullptr},
     nullptr,
     nullptr,
     "Silenced Colt",
     50,
     IT_WEAPON,
     52,
     7,
     7,
     "",
     ""}, // 73
    {"weapon_medic_heal",
     "sound/misc/w_pkup.wav",
     {nullptr, nullptr, nullptr},
     nullptr,
     nullptr,
     "medicheal",
     50,
     IT_WEAPON,
     19,
     19,
     19,
     "",
     ""}, // 74
    {"ammo_syringe",
     "sound/misc/am_pkup.wav",
     {nullptr, nullptr, nullptr},
     nullptr,
     nullptr,
     "syringe",
     1,
     IT_AMMO,
     11,
     11,
     11,
     "",
     ""}, // 75
    {"ammo_smoke_grenade",
     "sound/misc/am_pkup.wav",
     {nullptr, nullptr, nullptr},
     nullptr,
     nullptr,
     "smoke grenade",
     1,
     IT_AMMO,
     30,
     30,
     30,
     "",
     ""}, // 76
    {"ammo_dynamite",
     "sound/misc/am_pkup.wav",
     {nullptr, nullptr, nullptr},
     nullptr,
     nullptr,
     "demolition charge",
     1,
     IT_AMMO,
     0,
     0,
     0,
     "",
     ""}, // 77
    {"ammo_disguise",
     "sound/misc/am_pkup.wav",
     {nullptr, nullptr, nullptr},
     nullptr,
     nullptr,
     "disguise",
     1,
     IT_AMMO,
     -1,
     -1,
     -1,
     "",
     ""}, // 78
    {"ammo_airstrike",
     "sound/misc/am_pkup.wav",
     {nullptr, nullptr, nullptr},
     nullptr,
     nullptr,
     "airstrike canister",
     1,
     IT_AMMO,
     22,
     22,
     22,
     "",
     ""}, // 79
    {"ammo_landmine",
     "sound/misc/am_pkup.wav",
     {nullptr, nullptr, nullptr},
     nullptr,
     nullptr,
     "landmine",
     1,
     IT_AMMO,
     26,
     26,
     26,
     "",
     ""}, // 80
    {"ammo_satchel_charge",
     "sound/misc/am_pkup.wav",
     {nullptr, nullptr, nullptr},
     nullptr,
     nullptr,
     "satchel charge",
     1,
     IT_AMMO,
     27,
     27,
     27,
     "",
     ""}, // 81
    {"ammo_9mm_small",
     "sound/misc/am_pkup.wav",
     {nullptr, nullptr, nullptr},
     nullptr,
     nullptr,
     "9mm Rounds",
     8,
     IT_AMMO,
     2,
     2,
     2,
     "",
     ""}, // 82
    {"ammo_9mm",
     "sound/misc/am_pkup.wav",
     {"models/powerups/ammo/am9mm_m.md3", nullptr, nullptr},
     nullptr,
     nullptr,
     "9mm",
     16,
     IT_AMMO,
     2,
     2,
     2,
     "",
     ""}, // 83
    {"ammo_9mm_large",
     "sound/misc/am_pkup.wav",
     {nullptr, nullptr, nullptr},
     nullptr,
     nullptr,
     "9mm Box",
     24,
     IT_AMMO,
     2,
     2,
     2,
     "",
     ""}, // 84
    {"ammo_45cal_small",
     "sound/misc/am_pkup.wav",
     {nullptr, nullptr, nullptr},
     nullptr,
     nullptr,
     ".45cal Rounds",
     8,
     IT_AMMO,
     7,
     7,
     7,
     "",
     ""}, // 85
    {"ammo_45cal",
     "sound/misc/am_pkup.wav",
     {nullptr, nullptr, nullptr},
     nullptr,
     nullptr,
     ".45cal",
     16,
     IT_AMMO,
     7,
     7,
     7,
     "",
     ""}, // 86
    {"ammo_45cal_large",
     "sound/misc/am_pkup.wav",
     {nullptr, nullptr, nullptr},
     nullptr,
     nullptr,
     ".45cal Box",
     24,
     IT_AMMO,
     7,
     7,
     7,
     "",
     ""}, // 87
    {"ammo_30cal_small",
     "sound/misc/am_pkup.wav",
     {nullptr, nullptr, nullptr},
     nullptr,
     nullptr,
     ".30cal Rounds",
     8,
     IT_AMMO,
     25,
     25,
     25,
     "",
     ""}, // 88
    {"ammo_30cal",
     "sound/misc/am_pkup.wav",
     {nullptr, nullptr, nullptr},
     nullptr,
     nullptr,
     ".30cal",
     16,
     IT_AMMO,
     25,
     25,
     25,
     "",
     ""}, // 89
    {"ammo_30cal_large",
     "sound/misc/am_pkup.wav",
     {nullptr, nullptr, nullptr},
     nullptr,
     nullptr,
     ".30cal Box",
     24,
     IT_AMMO,
     25,
     25,
     25,
     "",
     ""}, // 90
    {"team_CTF_redflag",
     nullptr,
     {nullptr, nullptr, nullptr},
     nullptr,
     nullptr,
     "Objective",
     0,
     IT_TEAM,
     6,
     0,
     0,
     "",
     ""}, // 91
    {"team_CTF_blueflag",
     nullptr,
     {nullptr, nullptr, nullptr},
     nullptr,
     nullptr,
     "Blue Flag",
     0,
     IT_TEAM,
     7,
     0,
     0,
     "",
     ""}, // 92
    {nullptr,
     nullptr,
     {nullptr, nullptr, nullptr},
     nullptr,
     nullptr,
     nullptr,
     0,
     IT_BAD,
     0,
     0,
     0,
     "",
     ""},
};

const int bg_numItems = BG_ITEM_ROWS - 1;

static inline bool hasDefinition(int weapon)
{
    return weapon >= 0 && weapon < VKR_WEAPON_CAPACITY;
}

static bool carries(const playerState_t* ps, int weapon)
{
    return hasDefinition(weapon) && COM_BitCheck(ps->weapons, weapon);
}

const gitem_t* BG_FindItemForWeapon(int weapon)
{
    for (int i = 1; bg_itemlist[i].classname; i++)
    {
        if (bg_itemlist[i].giType == IT_WEAPON && bg_itemlist[i].giTag == weapon)
        {
            return &bg_itemlist[i];
        }
    }
    Com_Error(ERR_DROP, "Couldn't find item for weapon %i", weapon);
}

const gitem_t* BG_FindItem(const char* pickupName)
{
    for (int i = 1; bg_itemlist[i].classname; i++)
    {
        if (!K_stricmp(bg_itemlist[i].pickup_name, pickupName))
        {
            return &bg_itemlist[i];
        }
    }
    return nullptr;
}

const gitem_t* BG_FindItemForClassName(const char* className)
{
    for (int i = 1; bg_itemlist[i].classname; i++)
    {
        if (!K_stricmp(bg_itemlist[i].classname, className))
        {
            return &bg_itemlist[i];
        }
    }
    return nullptr;
}

kboolean BG_PlayerTouchesItem(const playerState_t* ps, const entityState_t* item, int atTime)
{
    vec3_t origin;
    VKR_BG_EvaluateTrajectory(&item->pos, atTime, origin, kfalse, item->effect2Time, 1.0f);
    for (int i = 0; i < 3; i++)
    {
        if (ps->origin[i] - origin[i] > 36 || ps->origin[i] - origin[i] < -36)
        {
            return kfalse;
        }
    }
    return ktrue;
}

// ---- ammunition table ----

// weapons whose ammunition or clip slot is another weapon's
static const int ammoSlotExceptions[][3] = {
    {14, 2, 2},   {37, 39, 37}, {38, 2, 38},  {52, 7, 7},   {53, 39, 37}, {54, 2, 38},
    {57, 25, 25}, {58, 32, 32}, {59, 33, 33}, {60, 35, 35}, {61, 11, 11}, {62, 31, 31},
};

// 65 and 66 are in the table but own no slot: they read slot 0
static void ammoSlots(int weapon, int* ammo, int* clip)
{
    *ammo = *clip = hasDefinition(weapon) ? weapon : 0;
    for (const auto& row : ammoSlotExceptions)
    {
        if (row[0] == weapon)
        {
            *ammo = row[1];
            *clip = row[2];
        }
    }
}

int VKR_BG_FindAmmoForWeapon(int weapon)
{
    int ammo, clip;
    ammoSlots(weapon, &ammo, &clip);
    return ammo;
}

int VKR_BG_FindClipForWeapon(int weapon)
{
    int ammo, clip;
    ammoSlots(weapon, &ammo, &clip);
    return clip;
}

kboolean VKR_BG_IsAkimboWeapon(int weapon)
{
    return (weapon == 37 || weapon == 38 || weapon == 53 || weapon == 54) ? ktrue : kfalse;
}

int VKR_BG_AkimboSidearm(int weapon)
{
    if (weapon == 37 || weapon == 53)
    {
        return 39;
    }
    if (weapon == 38 || weapon == 54)
    {
        return 2;
    }
    return 0;
}

kboolean VKR_BG_AkimboFireSequence(int weapon, int mainClip, int sidearmClip)
{
    if (!VKR_BG_IsAkimboWeapon(weapon) || !mainClip)
    {
        return kfalse;
    }
    return (!sidearmClip || (mainClip & 1) == (sidearmClip & 1)) ? ktrue : kfalse;
}

int BG_FindAmmoForWeapon(int weapon)
{
    return VKR_BG_FindAmmoForWeapon(weapon);
}

int BG_FindClipForWeapon(int weapon)
{
    return VKR_BG_FindClipForWeapon(weapon);
}

kboolean BG_IsAkimboWeapon(int weapon)
{
    return VKR_BG_IsAkimboWeapon(weapon);
}

int BG_AkimboSidearm(int weapon)
{
    return VKR_BG_AkimboSidearm(weapon);
}

kboolean BG_AkimboFireSequence(int weapon, int mainClip, int sidearmClip)
{
    return VKR_BG_AkimboFireSequence(weapon, mainClip, sidearmClip);
}

// maxammo, uses, maxclip, defaultStartingAmmo, defaultStartingClip, reloadTime,
// fireDelayTime, nextShotTime, maxHeat, coolRate, mod; the base numbering
const ammotable_t ammoTableMP[VKR_WEAPON_CAPACITY] = {
    {0, 0, 0, 0, 0, 0, 50, 0, 0, 0, 0},                 // 0
    {999, 0, 999, 0, 0, 0, 50, 500, 0, 0, 6},           // 1
    {24, 1, 8, 24, 8, 1500, 50, 150, 0, 0, 7},          // 2
    {90, 1, 30, 30, 30, 2400, 50, 50, 0, 0, 9},         // 3
    {45, 1, 15, 0, 4, 1000, 100, 1600, 0, 0, 18},       // 4
    {4, 1, 1, 0, 4, 1000, 750, 2000, 0, 0, 17},         // 5
    {200, 1, 200, 0, 200, 1000, 50, 50, 0, 0, 19},      // 6
    {24, 1, 8, 24, 8, 1500, 50, 400, 0, 0, 8},          // 7
    {90, 1, 30, 30, 30, 2400, 50, 75, 0, 0, 10},        // 8
    {45, 1, 15, 0, 4, 1000, 100, 1600, 0, 0, 20},       // 9
    {96, 1, 32, 32, 32, 3100, 50, 50, 0, 0, 11},        // 10
    {10, 1, 1, 0, 10, 1500, 50, 1000, 0, 0, 28},        // 11
    {1, 0, 1, 0, 0, 3000, 50, 1000, 0, 0, 29},          // 12
    {1, 0, 1, 0, 1, 3000, 50, 1000, 0, 0, 30},          // 13
    {24, 1, 8, 24, 8, 1500, 50, 400, 0, 0, 14},         // 14
    {1, 0, 10, 0, 0, 1000, 100, 1600, 0, 0, 26},        // 15
    {999, 0, 999, 0, 0, 0, 50, 0, 0, 0, 0},             // 16
    {999, 0, 999, 0, 0, 0, 50, 0, 0, 0, 0},             // 17
    {999, 0, 999, 0, 0, 0, 50, 0, 0, 0, 0},             // 18
    {999, 0, 999, 1, 1, 0, 50, 0, 0, 0, 0},             // 19
    {999, 0, 999, 0, 0, 0, 50, 0, 0, 0, 0},             // 20
    {999, 0, 999, 0, 0, 0, 50, 0, 0, 0, 0},             // 21
    {999, 0, 999, 0, 1, 0, 50, 0, 0, 0, 27},            // 22
    {30, 1, 10, 20, 10, 2500, 50, 400, 0, 0, 42},       // 23
    {24, 1, 8, 16, 8, 1500, 50, 400, 0, 0, 41},         // 24
    {24, 1, 8, 16, 8, 1500, 50, 400, 0, 0, 12},         // 25
    {1, 0, 1, 0, 1, 100, 50, 100, 0, 0, 45},            // 26
    {1, 0, 1, 0, 0, 3000, 50, 2000, 0, 0, 46},          // 27
    {1, 0, 1, 0, 0, 3000, 722, 2000, 0, 0, 0},          // 28
    {6, 1, 1, 0, 0, 2000, 100, 2000, 0, 0, 47},         // 29
    {1, 1, 10, 0, 1, 1000, 100, 1600, 0, 0, 48},        // 30
    {450, 1, 150, 0, 150, 3000, 50, 50, 1500, 300, 49}, // 31
    {30, 1, 10, 20, 10, 2500, 50, 400, 0, 0, 55},       // 32
    {60, 1, 20, 40, 20, 2000, 50, 75, 0, 0, 15},        // 33
    {0, 0, 0, 0, 0, 0, 0, 0, 1500, 300, 0},             // 34
    {15, 1, 1, 0, 0, 0, 750, 1600, 0, 0, 57},           // 35
    {999, 0, 1, 0, 0, 1000, 750, 1600, 0, 0, 0},        // 36
    {48, 1, 8, 48, 8, 2700, 50, 100, 0, 0, 58},         // 37
    {48, 1, 8, 48, 8, 2700, 50, 100, 0, 0, 59},         // 38
    {4, 1, 1, 4, 1, 3000, 50, 150, 0, 0, 43},           // 39
    {4, 1, 1, 4, 1, 3000, 50, 350, 0, 0, 44},           // 40
    {24, 1, 8, 24, 8, 1500, 50, 75, 0, 0, 50},          // 41
    {24, 1, 8, 16, 8, 1500, 50, 100, 0, 0, 51},         // 42
    {30, 1, 10, 20, 10, 2500, 50, 100, 0, 0, 56},       // 43
    {60, 1, 20, 40, 20, 2000, 50, 80, 0, 0, 16},        // 44
    {16, 1, 1, 12, 0, 0, 50, 75, 0, 0, 57},             // 45
    {10, 1, 1, 0, 10, 1500, 50, 500, 0, 0, 28},         // 46
    {48, 1, 8, 48, 8, 2700, 50, 700, 0, 0, 60},         // 47
    {48, 1, 8, 48, 8, 2700, 50, 200, 0, 0, 61},         // 48
    {450, 1, 150, 0, 150, 3000, 50, 350, 0, 0, 49},     // 49
    {0, 1, 0, 0, 0, 0, 50, 120, 0, 0, 0},               // 50
    {0, 1, 0, 0, 0, 0, 50, 700, 0, 0, 0},               // 51
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},                  // 52
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},                  // 53
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},                  // 54
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},                  // 55
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},                  // 56
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},                  // 57
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},                  // 58
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},                  // 59
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},                  // 60
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},                  // 61
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},                  // 62
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},                  // 63
};

// numbers without a definition have no capacity
int BG_MaxAmmoForWeapon(int weapon)
{
    return hasDefinition(weapon) ? weaponDef[weapon].maxammo : 0;
}

int BG_WeaponForMOD(int mod)
{
    for (int i = 0; i < VKR_WEAPON_CAPACITY; i++)
    {
        if (weaponDef[i].mod == mod)
        {
            return i;
        }
    }
    return 0;
}

int BG_DuplicateWeapon(int weapon)
{
    switch (weapon)
    {
    case 9:
        return 4;
    case 56:
        return 55;
    case 57:
        return 25;
    case 58:
        return 32;
    default:
        return weapon;
    }
}

const gitem_t* BG_ValidStatWeapon(int weapon)
{
    switch (weapon)
    {
    case 11:
    case 12:
    case 16:
    case 19:
    case 21:
    case 9:
    case 56:
    case 57:
    case 58:
        return nullptr;
    default:
        break;
    }
    if (!BG_WeaponInKorvMP(weapon))
    {
        return nullptr;
    }
    return BG_FindItemForWeapon(weapon);
}

// ---- pickup rules ----

kboolean BG_CanItemBeGrabbed(const entityState_t* ent, const playerState_t* ps, const int* skill,
                             int teamNum)
{
    if (ent->modelindex < 1 || ent->modelindex > 92)
    {
        Com_Error(ERR_DROP, "BG_CanItemBeGrabbed: index out of range");
    }
    const gitem_t* item = &bg_itemlist[ent->modelindex];
    switch (item->giType)
    {
    case IT_BAD:
        Com_Error(ERR_DROP, "BG_CanItemBeGrabbed: IT_BAD");
    case IT_WEAPON:
        if (ps->stats[STAT_VKR_FLAGS] & (0x100 | 0x400))
        {
            return kfalse;
        }
        if (item->giTag == WP_AMMO)
        {
            playerState_t copy = *ps; // a check with no clips never changes the state
            return BG_AddMagicAmmo(&copy, skill, teamNum, 0);
        }
        return ktrue;
    case IT_AMMO:
        return ent->otherEntityNum2 == ps->persistant[PERS_TEAM] ? ktrue : kfalse;
    case IT_HEALTH:
        return (ps->stats[STAT_HEALTH] < ps->stats[STAT_MAX_HEALTH] &&
                ent->otherEntityNum2 != ps->persistant[PERS_TEAM])
                   ? ktrue
                   : kfalse;
    case IT_HOLDABLE:
    case IT_KEY:
    case IT_TREASURE:
        return ktrue;
    case IT_ARMOR:
        return kfalse;
    case IT_TEAM:
        if (ent->density < 1)
        {
            return kfalse;
        }
        if (ps->persistant[PERS_TEAM] == TEAM_ALLIES)
        {
            return (item->giTag == PW_REDFLAG ||
                    (item->giTag == PW_BLUEFLAG && ent->otherEntityNum2))
                       ? ktrue
                       : kfalse;
        }
        if (ps->persistant[PERS_TEAM] == TEAM_AXIS)
        {
            return (item->giTag == PW_BLUEFLAG ||
                    (item->giTag == PW_REDFLAG && ent->otherEntityNum2))
                       ? ktrue
                       : kfalse;
        }
        return kfalse;
    }
    return kfalse;
}

static int clampedAdd(int value, long long add, int limit)
{
    long long v = (long long)value + add;
    return v > limit ? limit : (int)v;
}

static int maxGrenadesForClass(int cls, const int* skill)
{
    switch (cls)
    {
    case 0:
        return 4;
    case 1:
        return skill[SK_FIRST_AID] >= 1 ? 2 : 1;
    case 2:
        return 8;
    case 3:
        return skill[SK_SIGNALS] >= 1 ? 2 : 1;
    case 4:
        return 2;
    default:
        return 0;
    }
}

kboolean BG_AddMagicAmmo(playerState_t* ps, const int* skill, int teamNum, int numOfClips)
{
    bool gave = false;

    int grenade = teamNum == TEAM_AXIS ? 4 : (teamNum == TEAM_ALLIES ? 9 : 0);
    int maxGrenades = maxGrenadesForClass(ps->stats[STAT_PLAYER_CLASS], skill);
    int* grenades = &ps->ammoclip[BG_FindClipForWeapon(grenade)];
    if (*grenades < maxGrenades)
    {
        if (!numOfClips)
        {
            return ktrue;
        }
        *grenades = clampedAdd(*grenades, numOfClips, maxGrenades);
        COM_BitSet(ps->weapons, grenade);
        gave = true;
    }

    if (carries(ps, WP_MEDIC_SYRINGE))
    {
        int maxSyringes = skill[SK_FIRST_AID] > 1 ? 12 : 10;
        int* syringes = &ps->ammoclip[BG_FindClipForWeapon(WP_MEDIC_SYRINGE)];
        if (*syringes < maxSyringes)
        {
            if (!numOfClips)
            {
                return ktrue;
            }
            *syringes = clampedAdd(*syringes, numOfClips, maxSyringes);
            gave = true;
        }
    }

    // 65 and 66 are never carried: they have no bit in the set
    for (int i = 0; reloadableWeapons[i] >= 0; i++)
    {
        int weapon = reloadableWeapons[i];
        if (!carries(ps, weapon))
        {
            continue;
        }
        int limit = weaponDef[weapon].maxammo;
        int* reserve = &ps->ammo[BG_FindAmmoForWeapon(weapon)];
        if (*reserve >= limit)
        {
            continue;
        }
        if (!numOfClips)
        {
            return ktrue;
        }
        long long add = (long long)numOfClips * weaponDef[weapon].maxclip;
        if (BG_IsAkimboWeapon(weapon))
        {
            add *= 2;
        }
        *reserve = clampedAdd(*reserve, add, limit);
        gave = true;
    }
    return gave ? ktrue : kfalse;
}

// ---- classes ----

#define CLASS_PRIMARIES                                                                            \
    {                                                                                              \
        10, 3, 8, 45, 41, 33, 42, 5, 44, 43, 50, 24, 48, 49, 47, 51, 46, 23, 32, 25, 6, 13         \
    }
#define CLASS_SIDEARMS                                                                             \
    {                                                                                              \
        2, 39, 52, 14, 40, 7, 38, 37, 54, 53                                                       \
    }
#define PLAYER_CLASS(num, team, name, icon, color)                                                 \
    {                                                                                              \
        num, "characters/temperate/" team "/" name ".char", "ui/assets/mp_" icon "_" color ".tga", \
            "ui/assets/mp_arrow_" color ".tga", CLASS_PRIMARIES, CLASS_SIDEARMS, 0, 0              \
    }

bg_playerclass_t bg_allies_playerclasses[NUM_PLAYER_CLASSES] = {
    PLAYER_CLASS(0, "allied", "soldier", "gun", "blue"),
    PLAYER_CLASS(1, "allied", "medic", "health", "blue"),
    PLAYER_CLASS(2, "allied", "engineer", "wrench", "blue"),
    PLAYER_CLASS(3, "allied", "fieldops", "ammo", "blue"),
    PLAYER_CLASS(4, "allied", "cvops", "spy", "blue"),
    PLAYER_CLASS(5, "allied", "zenra", "spy", "blue"),
    PLAYER_CLASS(6, "allied", "vip", "spy", "blue"),
};

bg_playerclass_t bg_axis_playerclasses[NUM_PLAYER_CLASSES] = {
    PLAYER_CLASS(0, "axis", "soldier", "gun", "red"),
    PLAYER_CLASS(1, "axis", "medic", "health", "red"),
    PLAYER_CLASS(2, "axis", "engineer", "wrench", "red"),
    PLAYER_CLASS(3, "axis", "fieldops", "ammo", "red"),
    PLAYER_CLASS(4, "axis", "cvops", "spy", "red"),
    PLAYER_CLASS(5, "axis", "zenra", "spy", "red"),
    PLAYER_CLASS(5, "axis", "vip", "spy", "red"), // the axis VIP row holds class number 5
};

bg_playerclass_t* BG_GetPlayerClassInfo(int team, int cls)
{
    if (cls < 0 || cls >= NUM_PLAYER_CLASSES)
    {
        cls = 0;
    }
    return team == TEAM_ALLIES ? &bg_allies_playerclasses[cls] : &bg_axis_playerclasses[cls];
}

bg_playerclass_t* BG_PlayerClassForPlayerState(const playerState_t* ps)
{
    return BG_GetPlayerClassInfo(ps->persistant[PERS_TEAM], ps->stats[STAT_PLAYER_CLASS]);
}

kboolean BG_ClassHasWeapon(const bg_playerclass_t* classInfo, int weapon)
{
    if (!weapon)
    {
        return kfalse;
    }
    for (int i = 0; i < 24; i++)
    {
        if (classInfo->classWeapons[i] == weapon)
        {
            return ktrue;
        }
    }
    return kfalse;
}

kboolean BG_WeaponIsPrimaryForClassAndTeam(int classnum, int team, int weapon)
{
    if (team != TEAM_AXIS && team != TEAM_ALLIES)
    {
        return kfalse;
    }
    return BG_ClassHasWeapon(BG_GetPlayerClassInfo(team, classnum), weapon);
}

const char* BG_ClassnameForNumber(int classNum)
{
    static const char* const names[NUM_PLAYER_CLASSES] = {
        "Soldier", "Medic", "Engineer", "Field Ops", "Covert Ops", "Zenra", "Vip"};
    return classNum >= 0 && classNum < NUM_PLAYER_CLASSES ? names[classNum] : "^1ERROR";
}

const char* BG_ClassLetterForNumber(int classNum)
{
    static const char* const letters[5] = {"S", "M", "E", "F", "C"};
    return classNum >= 0 && classNum < 5 ? letters[classNum] : "^1E";
}

int BG_ClassSkillForClass(int classnum)
{
    static const int skills[NUM_PLAYER_CLASSES] = {SK_HEAVY_WEAPONS,
                                                   SK_FIRST_AID,
                                                   SK_EXPLOSIVES_AND_CONSTRUCTION,
                                                   SK_SIGNALS,
                                                   SK_MILITARY_INTELLIGENCE_AND_SCOPED_WEAPONS,
                                                   0,
                                                   0};
    return classnum >= 0 && classnum < NUM_PLAYER_CLASSES ? skills[classnum] : 0;
}

int BG_KorvClassToVKR(int classnum)
{
    if (classnum == 2 || classnum == 3)
    {
        return 1;
    }
    return (classnum == 4 || classnum == 5) ? 2 : 0;
}

static bool defaultWeaponRule(int weapon)
{
    return weapon >= 0 && (weapon <= 2 || weapon == 7);
}

// a weapon of one side: 3 and 23 for the axis, 8 and 24 for the allies
static bool sideWeapon(int weapon, int team, int axisWeapon, int alliedWeapon)
{
    return (weapon == axisWeapon && team == TEAM_AXIS) ||
           (weapon == alliedWeapon && team == TEAM_ALLIES);
}

kboolean BG_CanUseWeapon(int classNum, int teamNum, int weapon, int gametype)
{
    bool allied = teamNum == TEAM_ALLIES;
    switch (classNum)
    {
    case 0:
        switch (weapon)
        {
        case 7:
        case 10:
        case 31:
        case 33:
        case 35:
        case 60:
        case 62:
        case 65:
        case 66:
            return ktrue;
        default:
            return (defaultWeaponRule(weapon) && weapon != 7) || sideWeapon(weapon, teamNum, 3, 8)
                       ? ktrue
                       : kfalse;
        }
    case 1:
        if (weapon == 11 || weapon == 19)
        {
            return ktrue;
        }
        if (allied && gametype < 2)
        {
            return defaultWeaponRule(weapon) ? ktrue : kfalse;
        }
        return defaultWeaponRule(weapon) || sideWeapon(weapon, teamNum, 3, 8) ? ktrue : kfalse;
    case 2:
        if (weapon == 15 || weapon == 21 || weapon == 26)
        {
            return ktrue;
        }
        if (sideWeapon(weapon, teamNum, 3, 8) || sideWeapon(weapon, teamNum, 23, 24))
        {
            return ktrue;
        }
        [[fallthrough]];
    case 3:
        if (allied && gametype < 2)
        {
            return defaultWeaponRule(weapon) ? ktrue : kfalse;
        }
        return defaultWeaponRule(weapon) || weapon == 10 || sideWeapon(weapon, teamNum, 3, 8)
                   ? ktrue
                   : kfalse;
    case 4:
        switch (weapon)
        {
        case 10:
        case 12:
        case 27:
        case 30:
        case 33:
            return ktrue;
        default:
            return defaultWeaponRule(weapon) || sideWeapon(weapon, teamNum, 32, 25) ? ktrue
                                                                                    : kfalse;
        }
    default:
        return defaultWeaponRule(weapon) ? ktrue : kfalse;
    }
}

int BG_DefaultWeaponForClass(int team, int cls)
{
    bool allied = team == TEAM_ALLIES;
    if (cls == 2 || cls == 3)
    {
        return allied ? 8 : 10;
    }
    if (cls == 4 || cls == 5)
    {
        return allied ? 47 : 51;
    }
    return allied ? 45 : 33;
}

// ---- weapon rules and lists ----

const int reloadableWeapons[] = {3,  8,  10, 25, 65, 66, 23, 24, 33, 32, 31, 7,
                                 2,  35, 37, 38, 56, 55, 53, 54, 39, 40, 51, 47,
                                 46, 44, 45, 43, 42, 41, 5,  6,  13, -1};

const int bg_heavyWeapons[6] = {6, 31, 49, 5, 35, 45};

int VKR_BG_WeaponInKorvMP(int weapon)
{
    if ((weapon >= 1 && weapon <= 10) || (weapon >= 37 && weapon <= 54))
    {
        return 1;
    }
    switch (weapon)
    {
    case 13:
    case 14:
    case 15:
    case 23:
    case 24:
    case 25:
    case 30:
    case 32:
    case 33:
        return 1;
    default:
        return 0;
    }
}

int BG_WeaponInKorvMP(int weapon)
{
    return VKR_BG_WeaponInKorvMP(weapon);
}

kboolean VKR_BG_IsHeavyWeapon(int weapon)
{
    switch (weapon)
    {
    case 31:
    case 35:
    case 60:
    case 62:
    case 65:
    case 66:
        return ktrue;
    default:
        return kfalse;
    }
}

kboolean BG_isLightWeaponSupportingFastReload(int weapon)
{
    switch (weapon)
    {
    case 2:
    case 3:
    case 7:
    case 8:
    case 10:
    case 14:
    case 33:
    case 52:
        return ktrue;
    default:
        return kfalse;
    }
}

kboolean BG_IsScopedWeapon(int weapon)
{
    return (weapon >= 57 && weapon <= 59) ? ktrue : kfalse;
}

int BG_CheckUTWeapon(int weapon)
{
    if ((weapon >= 1 && weapon <= 10) || (weapon >= 39 && weapon <= 52))
    {
        return 1;
    }
    switch (weapon)
    {
    case 13:
    case 14:
    case 23:
    case 24:
    case 25:
    case 30:
    case 32:
    case 33:
        return 1;
    default:
        return 0;
    }
}

kboolean BG_WeaponIsAvailable(int weapon, int requiredSkill, int weaponTeam, int playerSkill,
                              int playerTeam)
{
    if (!BG_WeaponInKorvMP(weapon) || weapon > 54)
    {
        return kfalse;
    }
    if ((weaponTeam == 0 || weaponTeam == 1) && playerTeam != weaponTeam + TEAM_AXIS)
    {
        return kfalse;
    }
    return (requiredSkill && gearDef.weaponFile[weapon][0] && requiredSkill <= playerSkill)
               ? ktrue
               : kfalse;
}

kboolean BG_FiremodeWeapon(int weapon)
{
    if (!hasDefinition(weapon))
    {
        return kfalse;
    }
    const vkr_weaponDef_t* def = &weaponDef[weapon];
    if (def->bolt)
    {
        return kfalse;
    }
    if (def->semiauto)
    {
        return (def->fullauto || def->burst > 1 || def->pump) ? ktrue : kfalse;
    }
    return (def->fullauto && def->burst > 1) ? ktrue : kfalse;
}

static int loadoutWeightOf(int weapon)
{
    return hasDefinition(weapon) ? weaponDef[weapon].loadoutWeight : 0;
}

kboolean BG_SidearmAvailableForPrimary(int sidearm, int primary)
{
    if (loadoutWeightOf(sidearm) <= 0)
    {
        return ktrue;
    }
    return loadoutWeightOf(primary) < 4 ? ktrue : kfalse;
}

int BG_GrenadeSelectionForPrimary(int primary)
{
    int weight = loadoutWeightOf(primary);
    if (weight < 4)
    {
        return 21;
    }
    return weight == 4 ? 20 : 19;
}

const weap_ws_t aWeaponInfo[WS_MAX] = {
    {kfalse, "KNIF", "Knife"},     {ktrue, "LUGR", "Luger"},      {ktrue, "COLT", "Colt"},
    {ktrue, "MP40", "MP-40"},      {ktrue, "TMPS", "Thompson"},   {ktrue, "STEN", "Sten"},
    {ktrue, "FG42", "FG-42"},      {ktrue, "PNZR", "Panzer"},     {ktrue, "FLAM", "F.Thrower"},
    {kfalse, "GRND", "Grenade"},   {kfalse, "MRTR", "Mortar"},    {kfalse, "DYNA", "Dynamite"},
    {kfalse, "ARST", "Airstrike"}, {kfalse, "ARTY", "Artillery"}, {kfalse, "SRNG", "Syringe"},
    {kfalse, "SMOK", "SmokeScrn"}, {kfalse, "STCH", "Satchel"},   {kfalse, "GRLN", "G.Launchr"},
    {kfalse, "LNMN", "Landmine"},  {ktrue, "MG42", "MG-42 Gun"},  {ktrue, "GARN", "Garand"},
    {ktrue, "K-43", "K43 Rifle"},
};

int BG_WeapStatForWeapon(int weapon)
{
    static const int aWeapID[][2] = {
        {1, WS_KNIFE},
        {2, WS_LUGER},
        {14, WS_LUGER},
        {38, WS_LUGER},
        {54, WS_LUGER},
        {7, WS_COLT},
        {37, WS_COLT},
        {52, WS_COLT},
        {53, WS_COLT},
        {3, WS_MP40},
        {8, WS_THOMPSON},
        {10, WS_STEN},
        {33, WS_FG42},
        {59, WS_FG42},
        {65, WS_PANZERFAUST},
        {66, WS_FLAMETHROWER},
        {4, WS_GRENADE},
        {9, WS_GRENADE},
        {17, WS_MORTAR},
        {35, WS_MORTAR},
        {60, WS_MORTAR},
        {15, WS_DYNAMITE},
        {22, WS_AIRSTRIKE},
        {16, WS_ARTILLERY},
        {63, WS_ARTILLERY},
        {11, WS_SYRINGE},
        {30, WS_SMOKE},
        {28, WS_SATCHEL},
        {55, WS_GRENADELAUNCHER},
        {56, WS_GRENADELAUNCHER},
        {26, WS_LANDMINE},
        {29, WS_LANDMINE},
        {31, WS_MG42},
        {34, WS_MG42},
        {62, WS_MG42},
        {24, WS_GARAND},
        {25, WS_GARAND},
        {57, WS_GARAND},
        {23, WS_K43},
        {32, WS_K43},
        {58, WS_K43},
    };
    for (const auto& row : aWeapID)
    {
        if (row[0] == weapon)
        {
            return row[1];
        }
    }
    return WS_MAX;
}

// ---- gametypes, maps, surfaces ----

vkr_gametypeDef_t bg_gametypeDefs[NUM_GAMETYPES];

void BG_InitializeGametypeDef(void)
{
    memset(bg_gametypeDefs, 0, sizeof(bg_gametypeDefs));
    bg_gametypeDefs[2].maxClients = 36;
    bg_gametypeDefs[5].maxClients = 20;
    bg_gametypeDefs[7].maxClients = 36;
}

kboolean BG_MapIsOfficial(const char* mapname)
{
    static const char* const official[] = {"obj_stadtrand", "obj_delta",   "obj_railhouse",
                                           "dev_izuzedara", "obj_village", "obj_snow",
                                           "obj_hideout"};
    for (const char* name : official)
    {
        if (!K_stricmp(mapname, name))
        {
            return ktrue;
        }
    }
    return kfalse;
}

int BG_SurfaceType2Flag(int material)
{
    static const int bytes[37] = {0,  0,  2,  3,  4,  5,  7,  8,  9,  10, 11, 12, 13,
                                  15, 16, 0,  23, 18, 19, 20, 21, 22, 1,  6,  14, 17,
                                  24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34};
    if (material < 0 || material > 36)
    {
        return 0;
    }
    return (int)((unsigned)bytes[material] << 24);
}

int BG_SurfaceFlag2Type(int surfaceFlags)
{
    static const int materials[35] = {1,  22, 2,  3,  4,  5,  23, 6,  7,  8,  9,  10,
                                      11, 12, 24, 13, 14, 25, 17, 18, 19, 20, 21, 16,
                                      26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36};
    unsigned b = (unsigned)surfaceFlags >> 24;
    if (b > 34)
    {
        return 0;
    }
    if ((surfaceFlags & (0x4 | 0x10)) && b == 0)
    {
        return 0;
    }
    return materials[b];
}

int VKR_BG_FootstepForSurface(int surfaceFlags)
{
    static const int steps[33] = {1,  1,  2, 4, 10, 0, 3, 0, 0, 7, 0, 8, 0,  0, 0, 6, 11,
                                  12, 13, 0, 0, 0,  0, 0, 0, 0, 0, 0, 4, 10, 1, 8, 8};
    if (surfaceFlags & 0x2000)
    {
        return 23;
    }
    if (surfaceFlags & 0x40)
    {
        return 5;
    }
    int m = BG_SurfaceFlag2Type(surfaceFlags);
    return (m >= 3 && m <= 35) ? steps[m - 3] : 0;
}

int BG_FootstepForSurface(int surfaceFlags)
{
    return VKR_BG_FootstepForSurface(surfaceFlags);
}

// ---- skills, ranks, fireteams ----

const int skillLevels[NUM_SKILL_LEVELS] = {0, 20, 50, 90, 140};

int BG_SkillLevelForPoints(int points)
{
    int level = 0;
    for (int i = 0; i < NUM_SKILL_LEVELS; i++)
    {
        if (points >= skillLevels[i])
        {
            level = i;
        }
    }
    return level;
}

const char* const skillNames[SK_NUM_SKILLS] = {"Battle Sense", "Engineering",   "First Aid",
                                               "Signals",      "Light Weapons", "Heavy Weapons",
                                               "Covert Ops"};
const char* const skillNamesLine1[SK_NUM_SKILLS] = {"Battle", "Engineering", "First", "Signals",
                                                    "Light",  "Heavy",       "Covert"};
const char* const skillNamesLine2[SK_NUM_SKILLS] = {"Sense",   "",        "Aid", "",
                                                    "Weapons", "Weapons", "Ops"};
const char* const rankNames_Axis[NUM_RANKS] = {
    "Schutze", "Oberschutze", "Gefreiter",    "Feldwebel",       "Leutnant", "Hauptmann",
    "Major",   "Oberst",      "Generalmajor", "Generalleutnant", "General"};
const char* const rankNames_Allies[NUM_RANKS] = {"Private",
                                                 "Private 1st Class",
                                                 "Corporal",
                                                 "Sergeant",
                                                 "Lieutenant",
                                                 "Captain",
                                                 "Major",
                                                 "Colonel",
                                                 "Brigadier General",
                                                 "Lieutenant General",
                                                 "General"};
const char* const miniRankNames_Axis[NUM_RANKS] = {"Stz", "Otz", "Gfr", "Fwb", "Ltn", "Hpt",
                                                   "Mjr", "Obs", "BGn", "LtG", "Gen"};
const char* const miniRankNames_Allies[NUM_RANKS] = {"Pvt", "PFC", "Cpl", "Sgt", "Lt", "Cpt",
                                                     "Maj", "Cnl", "GMj", "GLt", "Gen"};
const char* const rankSoundNames_Axis[NUM_RANKS] = {"",
                                                    "axis_hq_promo_private",
                                                    "axis_hq_promo_corporal",
                                                    "axis_hq_promo_sergeant",
                                                    "axis_hq_promo_lieutenant",
                                                    "axis_hq_promo_captain",
                                                    "axis_hq_promo_major",
                                                    "axis_hq_promo_colonel",
                                                    "axis_hq_promo_general_major",
                                                    "axis_hq_promo_general_lieutenant",
                                                    "axis_hq_promo_general"};
const char* const rankSoundNames_Allies[NUM_RANKS] = {"",
                                                      "allies_hq_promo_private",
                                                      "allies_hq_promo_corporal",
                                                      "allies_hq_promo_sergeant",
                                                      "allies_hq_promo_lieutenant",
                                                      "allies_hq_promo_captain",
                                                      "allies_hq_promo_major",
                                                      "allies_hq_promo_colonel",
                                                      "allies_hq_promo_general_brigadier",
                                                      "allies_hq_promo_general_lieutenant",
                                                      "allies_hq_promo_general"};
const char* const bg_fireteamNames[6] = {"Alpha", "Bravo", "Charlie", "Delta", "Echo", "Foxtrot"};

// the same in every module; the match code encodes reinforcement times with them
const int aReinfSeeds[8] = {0x2f5a17c3, 0x5e0b9d21, 0x13c7e84f, 0x6a91d05b,
                            0x0d4f3ae7, 0x47b2c619, 0x7c18e2d5, 0x31e6a70f};
