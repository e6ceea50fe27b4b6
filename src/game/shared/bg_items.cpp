// Items: the item table and its lookups, the ammunition table and the pickup
// rules. Lookups by weapon number index the 64 definitions only for numbers
// 0..63; 65 and 66 exist as items and in lists but have no definition, no
// ammunition slot and no bit in the carried set.
#include "bg_items.h"
#include "bg_items_local.h"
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
     VKR_ITEM_ITEM_HEALTH_CABINET,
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
     VKR_ITEM_WEAPON_KNIFE,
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
     VKR_ITEM_WEAPON_LUGER,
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
     VKR_ITEM_WEAPON_GLOCK,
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
     VKR_ITEM_WEAPON_DEAGLE,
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
     VKR_ITEM_WEAPON_M590,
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
     VKR_ITEM_WEAPON_M3S90,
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
     VKR_ITEM_WEAPON_G3A4,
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
     VKR_ITEM_WEAPON_MP5SD,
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
     VKR_ITEM_WEAPON_UMP45,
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
     VKR_ITEM_WEAPON_M4,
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
     VKR_ITEM_WEAPON_M16,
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
     VKR_ITEM_WEAPON_AK47,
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
     VKR_ITEM_WEAPON_PSG1,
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
     VKR_ITEM_WEAPON_SR8,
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
     VKR_ITEM_WEAPON_M76,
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
     VKR_ITEM_WEAPON_GENERIC_TH1,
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
     VKR_ITEM_WEAPON_GENERIC_TH2,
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
     VKR_ITEM_WEAPON_GENERIC_TH3,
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
     VKR_ITEM_WEAPON_AKIMBOLUGER,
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
     VKR_ITEM_WEAPON_AKIMBOSILENCEDLUGER,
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
     VKR_ITEM_WEAPON_THOMPSON,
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
     VKR_ITEM_WEAPON_DUMMY,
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
     VKR_ITEM_WEAPON_STEN,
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
     VKR_ITEM_WEAPON_COLT,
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
     VKR_ITEM_WEAPON_AKIMBOCOLT,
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
     VKR_ITEM_WEAPON_AKIMBOSILENCEDCOLT,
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
     VKR_ITEM_WEAPON_MP40,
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
     VKR_ITEM_WEAPON_PANZERFAUST,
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
     VKR_ITEM_WEAPON_GRENADELAUNCHER,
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
     VKR_ITEM_WEAPON_GRENADEPINEAPPLE,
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
     VKR_ITEM_WEAPON_GRENADESMOKE,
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
     VKR_ITEM_WEAPON_SMOKETRAIL,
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
     VKR_ITEM_WEAPON_MEDIC_HEAL,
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
     VKR_ITEM_WEAPON_DYNAMITE,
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
     VKR_ITEM_WEAPON_FLAMETHROWER,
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
     VKR_ITEM_WEAPON_MAPMORTAR,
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
     VKR_ITEM_WEAPON_CLASS_SPECIAL,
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
     VKR_ITEM_WEAPON_ARTY,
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
     VKR_ITEM_WEAPON_MEDIC_SYRINGE,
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
     VKR_ITEM_WEAPON_MEDIC_ADRENALINE,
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
     VKR_ITEM_WEAPON_MAGICAMMO,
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
     VKR_ITEM_WEAPON_MAGICAMMO2,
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
     VKR_ITEM_WEAPON_BINOCULARS,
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
     VKR_ITEM_WEAPON_KAR43,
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
     VKR_ITEM_WEAPON_KAR43_SCOPE,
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
     VKR_ITEM_WEAPON_KAR98RIFLE,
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
     VKR_ITEM_WEAPON_GPG40,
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
     VKR_ITEM_WEAPON_GPG40_ALLIED,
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
     VKR_ITEM_WEAPON_M1CARBINERIFLE,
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
     VKR_ITEM_WEAPON_GARANDRIFLE,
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
     VKR_ITEM_WEAPON_GARANDRIFLESCOPE,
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
     VKR_ITEM_WEAPON_FG42,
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
     VKR_ITEM_WEAPON_FG42SCOPE,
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
     VKR_ITEM_WEAPON_MORTAR,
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
     VKR_ITEM_WEAPON_MORTAR_SET,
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
     VKR_ITEM_WEAPON_LANDMINE,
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
     VKR_ITEM_WEAPON_SATCHEL,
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
     VKR_ITEM_WEAPON_SATCHELDETONATOR,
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
     VKR_ITEM_WEAPON_SMOKEBOMB,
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
     VKR_ITEM_WEAPON_TRIPMINE,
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
     VKR_ITEM_WEAPON_MOBILE_MG42,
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
     VKR_ITEM_WEAPON_MOBILE_MG42_SET,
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
     VKR_ITEM_WEAPON_SILENCER,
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
     VKR_ITEM_WEAPON_SILENCEDCOLT,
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
     VKR_ITEM_WEAPON_MEDIC_HEAL,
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

// Row 0 is counted and the closing empty row is not, so an index below this number reaches a
// filled row or row 0. With rows 0 to 93 in the table this is 93, and the highest filled row is
// 92.
const int bg_numItems = BG_ITEM_ROWS - 1;

// Tells whether the player holds a weapon, with an answer for numbers outside 0..63 as well. The
// definition test has to stay on the left of the `&&`: it stops 65, 66 or a negative number before
// COM_BitCheck turns it into a position in the weapon set.
static bool carries(const playerState_t* ps, int weapon)
{
    return hasDefinition(weapon) && COM_BitCheck(ps->weapons, weapon);
}

// Finds the table row for a weapon number by a linear search and returns a pointer into the
// constant table, so the caller neither frees nor changes it. The caller need not test for null: a
// number without a row ends in an ERR_DROP error and the function does not return. Use it only for
// numbers known to have an item; BG_ValidStatWeapon filters its number first for that reason.
const gitem_t* BG_FindItemForWeapon(int weapon)
{
    // The search starts at 1 because row 0 has a null classname too, and that is the sign that
    // stops the loop; starting at 0 would end it before the first item.
    for (int i = 1; bg_itemlist[i].classname; i++)
    {
        // The type has to match as well as the tag, since other kinds of row use the same field
        // for their own numbers: the "9mm" ammunition row has tag 2 and the two flag rows have 6
        // and 7. Where two weapon rows have one tag, the earlier wins, so the medic_heal tag on
        // rows 42 and 74 gives row 42.
        if (bg_itemlist[i].giType == IT_WEAPON && bg_itemlist[i].giTag == weapon)
        {
            return &bg_itemlist[i];
        }
    }
    // There is no return statement after this call; the function relies on Com_Error with ERR_DROP
    // leaving by another way.
    Com_Error(ERR_DROP, "Couldn't find item for weapon %i", weapon);
}

// Looks an item up by its display name, the text in `pickup_name`, and not by its classname. The
// two can differ widely: "MP5" belongs to weapon_thompson and "MAC 10" to weapon_sten. An unknown
// name gives null without an error, so the result must be tested.
const gitem_t* BG_FindItem(const char* pickupName)
{
    for (int i = 1; bg_itemlist[i].classname; i++)
    {
        // Display names are not unique and the first row wins: "Health" is on rows 6 and 9, so the
        // search returns row 6, the cabinet, and row 9 cannot be reached by this name.
        if (!K_stricmp(bg_itemlist[i].pickup_name, pickupName))
        {
            return &bg_itemlist[i];
        }
    }
    return nullptr;
}

// Looks an item up by its classname, the key that also marks the end of the table when it is null.
// An unknown name gives null, unlike BG_FindItemForWeapon, which raises an error.
const gitem_t* BG_FindItemForClassName(const char* className)
{
    for (int i = 1; bg_itemlist[i].classname; i++)
    {
        // weapon_medic_heal stands on rows 42 and 74; the search stops at 42. Rows should keep
        // their order when the table is edited, because it settles such ties and because
        // BG_CanItemBeGrabbed uses the row number as an index.
        if (!K_stricmp(bg_itemlist[i].classname, className))
        {
            return &bg_itemlist[i];
        }
    }
    return nullptr;
}

// Tests contact between a player and an item at a given time. The item's place is worked out from
// its trajectory for `atTime`, so a moving item is tested where it is at that moment, while the
// player's origin is taken as it stands in `ps`.
kboolean BG_PlayerTouchesItem(const playerState_t* ps, const entityState_t* item, int atTime)
{
    vec3_t origin;
    // Only `origin` is used from here on; the item's state is read and left unchanged.
    VKR_BG_EvaluateTrajectory(&item->pos, atTime, origin, kfalse, item->effect2Time, 1.0f);
    for (int i = 0; i < 3; i++)
    {
        // The test is a box and not a sphere: each axis is checked alone, and a distance of
        // exactly 36 still counts. An item 36 units off on all three axes is touched although it
        // is about 62 units away, while one 37 units off on a single axis is not.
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
    // A row holds the weapon, its ammunition slot and its clip slot. The weapon's own number was
    // set as both slots beforehand, so a weapon needs a row only when one of them differs. No
    // weapon appears in two rows, and results are not looked up again, so a new row must name the
    // final slots.
    for (const auto& row : ammoSlotExceptions)
    {
        // Weapon 54 starts as 54 and 54 and leaves with ammunition slot 2 and clip slot 38: it
        // draws on the reserve of weapon 2 and shares the clip of weapon 38. Weapon 5 has no row
        // and keeps 5 and 5.
        if (row[0] == weapon)
        {
            *ammo = row[1];
            *clip = row[2];
        }
    }
}

// Gives the index into the player's `ammo` array, the reserve that is not loaded. Weapons can
// share one slot, so changing the reserve of one changes it for the others: 37, 39 and 53 all use
// slot 39. The result lies in 0..63, and a number without a definition gives 0.
int VKR_BG_FindAmmoForWeapon(int weapon)
{
    int ammo, clip;
    ammoSlots(weapon, &ammo, &clip);
    return ammo;
}

// Gives the index into the player's `ammoclip` array, the loaded rounds. It can differ from the
// ammunition slot: weapon 37 takes its reserve from slot 39 but loads into slot 37. Using one
// function in place of the other goes unnoticed for most weapons and fails for the four akimbo
// ones.
int VKR_BG_FindClipForWeapon(int weapon)
{
    int ammo, clip;
    ammoSlots(weapon, &ammo, &clip);
    return clip;
}

// The four numbers here must match those in VKR_BG_AkimboSidearm and the akimbo rows of
// `ammoSlotExceptions`. A number added in one place only would be filled, fired or stored by
// differing rules, since BG_AddMagicAmmo doubles its rounds on this answer.
kboolean VKR_BG_IsAkimboWeapon(int weapon)
{
    return (weapon == 37 || weapon == 38 || weapon == 53 || weapon == 54) ? ktrue : kfalse;
}

// Names the single pistol behind an akimbo pair. The number equals the pair's ammunition slot in
// `ammoSlotExceptions`, 39 for 37 and 53, and 2 for 38 and 54, so pair and single pistol draw on
// one reserve while the pair's main clip has a slot of its own.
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
    // Zero means that the weapon has no second pistol. It is also a valid array index, so callers
    // should test for it before using the result as a slot.
    return 0;
}

// Decides from the two clip counts alone whose turn it is, with no stored state, so the same
// counts give the same answer wherever it is asked. ktrue stands for the main clip. kfalse stands
// for the sidearm's clip, but also for a weapon that is not akimbo, so it does not prove that the
// sidearm has rounds.
kboolean VKR_BG_AkimboFireSequence(int weapon, int mainClip, int sidearmClip)
{
    // An empty main clip is settled first. Without this test, counts of 0 and 2 would have equal
    // parity and choose the main clip, which has nothing to fire.
    if (!VKR_BG_IsAkimboWeapon(weapon) || !mainClip)
    {
        return kfalse;
    }
    // Equal parity picks the main clip and unequal parity the sidearm's, which makes the shots
    // alternate. From 8 and 8 the main clip fires, 7 and 8 gives the sidearm, and 7 and 7 the main
    // clip again. Once the sidearm's clip is empty parity no longer counts and the main clip fires
    // until it is empty.
    return (!sidearmClip || (mainClip & 1) == (sidearmClip & 1)) ? ktrue : kfalse;
}

// This function and the four after it pass their arguments on unchanged, so either name gives the
// same answer. Changes to slots or akimbo rules belong in the VKR_BG_ functions, where both sets
// of callers see them.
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
    // The definition test guards the array index, so 65, 66 and negative numbers give 0. The
    // figure comes from `weaponDef` and not from `ammoTableMP` above, and it is the weapon's own
    // limit, even when its reserve is kept in another weapon's slot.
    return hasDefinition(weapon) ? weaponDef[weapon].maxammo : 0;
}

// Turns a `mod` number back into a weapon by searching the definitions. The result 0 is ambiguous:
// it is returned when nothing matches and also when definition 0 itself has the number.
int BG_WeaponForMOD(int mod)
{
    for (int i = 0; i < VKR_WEAPON_CAPACITY; i++)
    {
        // Several definitions may hold the same number, and the lowest weapon wins. With values
        // like those in `ammoTableMP`, where 28 is on rows 11 and 46, a `mod` of 28 gives 11 and
        // never 46.
        if (weaponDef[i].mod == mod)
        {
            return i;
        }
    }
    return 0;
}

// Folds a weapon that is counted together with another into that other one; the rest come back
// unchanged. The four numbers folded here are among those BG_ValidStatWeapon refuses, so a number
// has to pass through here first if it is to be looked up there.
int BG_DuplicateWeapon(int weapon)
{
    switch (weapon)
    {
    // Being folded here says nothing about ammunition. 57 and 58 also share slots with 25 and 32
    // in `ammoSlotExceptions`, but 9 and 56 have no row there and keep their own.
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

// Returns the item of a weapon that gets an entry of its own, or null for one that does not. Null
// is an ordinary answer here, so a loop over weapon numbers can use this function directly and
// skip the nulls.
const gitem_t* BG_ValidStatWeapon(int weapon)
{
    switch (weapon)
    {
    case 11:
    case 12:
    case 16:
    case 19:
    case 21:
    // From here to 58 are the numbers that BG_DuplicateWeapon folds into another weapon. Letting
    // them through would give the same weapon two entries, for example 57 beside 25. The two lists
    // have to change together.
    case 9:
    case 56:
    case 57:
    case 58:
        return nullptr;
    default:
        break;
    }
    // This filter must come before the item lookup, because BG_FindItemForWeapon raises an error
    // for a number without an item. It follows that each weapon accepted here and not refused
    // above needs a weapon row in `bg_itemlist`.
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
    // The entity's `modelindex` is used as a row number of `bg_itemlist`. The limits are the first
    // and last filled rows, which keeps out empty rows 0 and 93. They are written as plain
    // numbers, so 92 has to move along when rows are added.
    if (ent->modelindex < 1 || ent->modelindex > 92)
    {
        Com_Error(ERR_DROP, "BG_CanItemBeGrabbed: index out of range");
    }
    const gitem_t* item = &bg_itemlist[ent->modelindex];
    switch (item->giType)
    {
    // There is no `break` after the error, and none is needed as long as Com_Error does not
    // return; otherwise control would run on into the weapon case.
    case IT_BAD:
        Com_Error(ERR_DROP, "BG_CanItemBeGrabbed: IT_BAD");
    case IT_WEAPON:
        // Either bit is enough to refuse, and the test stands before the ammunition pack check, so
        // a player with one of them set can take neither weapons nor packs.
        if (ps->stats[STAT_VKR_FLAGS] & (0x100 | 0x400))
        {
            return kfalse;
        }
        if (item->giTag == WP_AMMO)
        {
            playerState_t copy = *ps; // a check with no clips never changes the state
            // With 0 clips the call only asks whether there is room for anything, so a pack stays
            // on the ground for a player who is full. The copy is needed because `ps` is const and
            // BG_AddMagicAmmo takes a pointer it may write through.
            return BG_AddMagicAmmo(&copy, skill, teamNum, 0);
        }
        // Other weapons are allowed without a look at what the player already carries. A limit on
        // the number or kind of weapons has to be applied by the caller.
        return ktrue;
    case IT_AMMO:
        // For this type `otherEntityNum2` is compared with the player's team, and only an equal
        // value lets the item be taken.
        return ent->otherEntityNum2 == ps->persistant[PERS_TEAM] ? ktrue : kfalse;
    case IT_HEALTH:
        // Health uses the same field the other way round: an equal team number refuses the item.
        // The player must also be below the maximum, so 99 of 100 may take it and 100 of 100 may
        // not.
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
        // A `density` below 1 refuses the objective to both teams, before the team rules are
        // looked at.
        if (ent->density < 1)
        {
            return kfalse;
        }
        if (ps->persistant[PERS_TEAM] == TEAM_ALLIES)
        {
            // An allied player may take the red flag at any time, but the blue one only while
            // `otherEntityNum2` is not zero. Here the field is used as a yes or no value and not
            // as a team number as in the ammunition and health cases.
            return (item->giTag == PW_REDFLAG ||
                    (item->giTag == PW_BLUEFLAG && ent->otherEntityNum2))
                       ? ktrue
                       : kfalse;
        }
        if (ps->persistant[PERS_TEAM] == TEAM_AXIS)
        {
            // The mirror image of the allied rule: blue at any time, red only with
            // `otherEntityNum2` set. A change to one of the two rules normally needs the same
            // change in the other.
            return (item->giTag == PW_BLUEFLAG ||
                    (item->giTag == PW_REDFLAG && ent->otherEntityNum2))
                       ? ktrue
                       : kfalse;
        }
        // Players on neither of the two teams cannot take an objective.
        return kfalse;
    }
    // Reached only when `giType` is none of the listed kinds; such an item cannot be picked up.
    return kfalse;
}

// Adds to a count and stops at `limit`. The sum is formed in 64 bits because the amount can be a
// product of clips and clip size that no longer fits an int: 45 plus 60 with a limit of 90 gives
// 90. There is no lower bound, so the callers must pass an amount that is not negative.
static int clampedAdd(int value, long long add, int limit)
{
    long long v = (long long)value + add;
    return v > limit ? limit : (int)v;
}

// Gives the most grenades a class may hold, which is a ceiling and not the number handed out.
// Classes 1 and 3 go from 1 to 2 with the first level of their skill. An unknown class gives 0,
// and since a count of 0 is not below 0, BG_AddMagicAmmo then adds no grenades.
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

// Works in two modes. With `numOfClips` at 0 it is a question: it returns ktrue at the first thing
// that has room and writes nothing. With a positive number it goes through grenades, syringes and
// reserves, fills each up to its limit, and returns ktrue if at least one rose. `skill` must reach
// far enough to be indexed by SK_FIRST_AID and SK_SIGNALS.
kboolean BG_AddMagicAmmo(playerState_t* ps, const int* skill, int teamNum, int numOfClips)
{
    bool gave = false;

    // The kind of grenade follows `teamNum`, which is passed in and not compared with the team
    // stored in `ps`, so the caller has to keep the two in agreement.
    int grenade = teamNum == TEAM_AXIS ? 4 : (teamNum == TEAM_ALLIES ? 9 : 0);
    int maxGrenades = maxGrenadesForClass(ps->stats[STAT_PLAYER_CLASS], skill);
    // Grenades are counted in the clip array and have no part in the reserve loop's arithmetic; 4
    // and 9 each use the slot of their own number.
    int* grenades = &ps->ammoclip[BG_FindClipForWeapon(grenade)];
    if (*grenades < maxGrenades)
    {
        // The question mode has to leave before the first write. BG_CanItemBeGrabbed counts on
        // this, and each of the three stages repeats the test for the same reason.
        if (!numOfClips)
        {
            return ktrue;
        }
        *grenades = clampedAdd(*grenades, numOfClips, maxGrenades);
        // The bit is set because grenades are given even to a player who does not carry the weapon
        // at that moment; without it the new count would belong to a weapon missing from the set.
        // A player of class 0 with 3 grenades who gets 2 clips ends with 4, the class limit.
        COM_BitSet(ps->weapons, grenade);
        gave = true;
    }

    // Syringes are only topped up for a player who already has the weapon, so no bit is set here,
    // in contrast to the grenades above.
    if (carries(ps, WP_MEDIC_SYRINGE))
    {
        // The higher limit needs a skill above 1, that is level 2, whereas the same skill raises
        // the grenade limit of class 1 already at level 1.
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
        // A negative number closes the `reloadableWeapons` list and is never used as a weapon. A
        // list without it would be read past its end.
        int weapon = reloadableWeapons[i];
        if (!carries(ps, weapon))
        {
            continue;
        }
        // The limit belongs to the weapon while the reserve belongs to the slot. If two carried
        // weapons in the list share a slot, the slot is visited once for each, with that weapon's
        // own limit and clip size.
        int limit = weaponDef[weapon].maxammo;
        int* reserve = &ps->ammo[BG_FindAmmoForWeapon(weapon)];
        // A reserve above the limit is left as it is and not cut down, which matters for shared
        // slots: another weapon with a higher limit may have filled it further.
        if (*reserve >= limit)
        {
            continue;
        }
        if (!numOfClips)
        {
            return ktrue;
        }
        // A clip is worth the weapon's own `maxclip`: 2 clips of 30 rounds make 60. One factor is
        // widened before the multiplication, since widening the finished product would come too
        // late to prevent an int overflow.
        long long add = (long long)numOfClips * weaponDef[weapon].maxclip;
        if (BG_IsAkimboWeapon(weapon))
        {
            // An akimbo weapon loads two pistols, so a clip counts for both: 2 clips at a
            // `maxclip` of 8 give 32 rounds and not 16.
            add *= 2;
        }
        *reserve = clampedAdd(*reserve, add, limit);
        gave = true;
    }
    // In question mode this line is reached only when nothing had room, so the answer is then
    // kfalse. In giving mode kfalse means that the player was full and nothing changed.
    return gave ? ktrue : kfalse;
}

// Each row is a bank and each number a weapon. Places without a value are filled with 0, so 0
// marks an empty place and banks 0 and 9 hold no weapon. Apart from 0 no number occurs twice,
// which lets a search find one bank and place for a weapon. Bank 1 lists 22 weapons, so
// MAX_WEAPS_IN_BANK cannot be smaller than that.
const int weapBanksMultiPlayer[MAX_WEAP_BANKS][MAX_WEAPS_IN_BANK] = {
    {0},
    {8, 41, 42, 48, 43, 44, 45, 33, 46, 47, 49, 50, 51, 5, 6, 13, 24, 23, 25, 32, 3, 10},
    {2, 7, 37, 38, 53, 54, 39, 40, 14, 52},
    {1},
    {9},
    {4},
    {30},
    {26, 61},
    {20},
    {0},
};
