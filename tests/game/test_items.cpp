// Items, classes and the weapon rules.
#include <gtest/gtest.h>

#include <cstring>

#include "bg_gear.h"
#include "bg_items.h"
#include "bg_weapondefs.h"
#include "syscall_recorder.h"

namespace
{
// Fixture shared by these tests. The cases write into the global weaponDef as well as into their
// own player state, so both are cleared before a test starts and a test sets just the fields it
// depends on.
class Items : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        recorder::install();
        // gtest builds a new fixture object for each test but does not zero plain members, so
        // without these calls ps and skill would hold indeterminate values. weaponDef is global
        // and would carry limits and weights over from the test before.
        memset(&ps, 0, sizeof(ps));
        memset(weaponDef, 0, sizeof(weaponDef));
        memset(skill, 0, sizeof(skill));
    }
    playerState_t ps;
    int skill[SK_NUM_SKILLS];
};

TEST_F(Items, ItemTableAndLookups)
{
    EXPECT_EQ(bg_numItems, 93);
    // The row behind the last item must exist and have a null class name. The count of 93
    // therefore covers rows 0 to 92, and index 93 is the end mark rather than an item.
    EXPECT_EQ(bg_itemlist[93].classname, nullptr);
    EXPECT_EQ(BG_FindItem("medicheal"), &bg_itemlist[42]); // first match wins
    EXPECT_EQ(BG_FindItem("MEDICHEAL"), &bg_itemlist[42]);
    EXPECT_EQ(BG_FindItem("nothing"), nullptr);
    // The class name matches without regard to case: the weapon table in the next test finds an
    // item with the spelling "weapon_ak47", and this spelling is found too.
    EXPECT_EQ(BG_FindItemForClassName("weapon_AK47"), &bg_itemlist[21]);
    EXPECT_EQ(BG_FindItemForWeapon(43), &bg_itemlist[21]);
    EXPECT_EQ(BG_FindItemForWeapon(65), &bg_itemlist[37]);
    // A weapon number without an item raises HostError, while an unknown name above just gives a
    // null pointer. Callers of the number lookup cannot probe for existence by testing the result.
    EXPECT_THROW(BG_FindItemForWeapon(64), HostError);
    EXPECT_STREQ(bg_itemlist[10].icon, "icons/iconw_knife_1");
    EXPECT_STREQ(bg_itemlist[83].pickup_sound, "sound/misc/am_pkup.wav");
    // Reserve and clip may live in different slots. This item takes its reserve from slot 39 and
    // loads clip slot 37, so code must not use one index for both arrays.
    EXPECT_EQ(bg_itemlist[34].giAmmoIndex, 39);
    EXPECT_EQ(bg_itemlist[34].giClipIndex, 37);
    EXPECT_EQ(bg_itemlist[78].giTag, -1);
}

// every weapon item by its name in the item enumeration: the number, the
// class name and the pickup name of the weapon numbering table
TEST_F(Items, WeaponItemNamesMatchTheirTableRows)
{
    // item holds the enumerator and number the value written out by hand. Comparing the two
    // catches an enumerator that was inserted or moved, which a check against the item table alone
    // could miss if both shifted together.
    struct Row
    {
        int item, number;
        const char* classname;
        const char* pickup;
    };
    // Number 12 stands in two rows, since both ammo packs share it, and 18, 36 and 64 have no row.
    // The pickup text often differs from the class name, for example "MICRO UZI" for weapon_mp40,
    // so neither can be derived from the other.
    const Row rows[] = {
        {VKR_ITEM_WEAPON_KNIFE, 1, "weapon_knife", "Knife"},
        {VKR_ITEM_WEAPON_LUGER, 2, "weapon_luger", "Luger"},
        {VKR_ITEM_WEAPON_MP40, 3, "weapon_mp40", "MICRO UZI"},
        {VKR_ITEM_WEAPON_GRENADELAUNCHER, 4, "weapon_grenadelauncher", "Grenade"},
        {VKR_ITEM_WEAPON_GENERIC_TH1, 5, "weapon_generic_th1", "GENERIC_TH1"},
        {VKR_ITEM_WEAPON_GENERIC_TH2, 6, "weapon_generic_th2", "GENERIC_TH2"},
        {VKR_ITEM_WEAPON_COLT, 7, "weapon_colt", "Colt"},
        {VKR_ITEM_WEAPON_THOMPSON, 8, "weapon_thompson", "MP5"},
        {VKR_ITEM_WEAPON_GRENADEPINEAPPLE, 9, "weapon_grenadepineapple", "Pineapple"},
        {VKR_ITEM_WEAPON_STEN, 10, "weapon_sten", "MAC 10"},
        {VKR_ITEM_WEAPON_MEDIC_SYRINGE, 11, "weapon_medic_syringe", "Syringe"},
        {VKR_ITEM_WEAPON_MAGICAMMO, 12, "weapon_magicammo", "Ammo Pack"},
        {VKR_ITEM_WEAPON_MAGICAMMO2, 12, "weapon_magicammo2", "Mega Ammo Pack"},
        {VKR_ITEM_WEAPON_GENERIC_TH3, 13, "weapon_generic_th3", "GENERIC_TH3"},
        {VKR_ITEM_WEAPON_SILENCER, 14, "weapon_silencer", "sp5 pistol"},
        {VKR_ITEM_WEAPON_DYNAMITE, 15, "weapon_dynamite", "Dynamite Weapon"},
        {VKR_ITEM_WEAPON_SMOKETRAIL, 16, "weapon_smoketrail", "smokeTrail"},
        {VKR_ITEM_WEAPON_MAPMORTAR, 17, "weapon_mapmortar", "nopickup(WP_MAPMORTAR)"},
        {VKR_ITEM_WEAPON_MEDIC_HEAL, 19, "weapon_medic_heal", "medicheal"},
        {VKR_ITEM_WEAPON_BINOCULARS, 20, "weapon_binoculars", "Binoculars"},
        {VKR_ITEM_WEAPON_CLASS_SPECIAL, 21, "weapon_class_special", "Special"},
        {VKR_ITEM_WEAPON_GRENADESMOKE, 22, "weapon_grenadesmoke", "smokeGrenade"},
        {VKR_ITEM_WEAPON_KAR98RIFLE, 23, "weapon_kar98Rifle", "K43"},
        {VKR_ITEM_WEAPON_M1CARBINERIFLE, 24, "weapon_M1CarbineRifle", "M1 Garand"},
        {VKR_ITEM_WEAPON_GARANDRIFLE, 25, "weapon_garandRifle", "Garand"},
        {VKR_ITEM_WEAPON_LANDMINE, 26, "weapon_landmine", "Landmine"},
        {VKR_ITEM_WEAPON_SATCHEL, 27, "weapon_satchel", "Satchel Charge"},
        {VKR_ITEM_WEAPON_SATCHELDETONATOR, 28, "weapon_satchelDetonator",
         "Satchel Charge Detonator"},
        {VKR_ITEM_WEAPON_TRIPMINE, 29, "weapon_tripmine", "Tripmine"},
        {VKR_ITEM_WEAPON_SMOKEBOMB, 30, "weapon_smokebomb", "Smoke Bomb"},
        {VKR_ITEM_WEAPON_MOBILE_MG42, 31, "weapon_mobile_mg42", "Mobile MG42"},
        {VKR_ITEM_WEAPON_KAR43, 32, "weapon_kar43", "K43 Rifle"},
        {VKR_ITEM_WEAPON_FG42, 33, "weapon_fg42", "AKSU-74 SD"},
        {VKR_ITEM_WEAPON_DUMMY, 34, "weapon_dummy", "BLANK"},
        {VKR_ITEM_WEAPON_MORTAR, 35, "weapon_mortar", "Mortar"},
        {VKR_ITEM_WEAPON_AKIMBOCOLT, 37, "weapon_akimbocolt", "Akimbo Colt"},
        {VKR_ITEM_WEAPON_AKIMBOLUGER, 38, "weapon_akimboluger", "Akimbo Luger"},
        {VKR_ITEM_WEAPON_GLOCK, 39, "weapon_glock", "Glock"},
        {VKR_ITEM_WEAPON_DEAGLE, 40, "weapon_deagle", "Deagle"},
        {VKR_ITEM_WEAPON_MP5SD, 41, "weapon_mp5sd", "MP5SD"},
        {VKR_ITEM_WEAPON_UMP45, 42, "weapon_ump45", "UMP45"},
        {VKR_ITEM_WEAPON_AK47, 43, "weapon_ak47", "AK-47"},
        {VKR_ITEM_WEAPON_M4, 44, "weapon_m4", "M4"},
        {VKR_ITEM_WEAPON_M16, 45, "weapon_m16", "AKSU-74"},
        {VKR_ITEM_WEAPON_SR8, 46, "weapon_sr8", "R93"},
        {VKR_ITEM_WEAPON_PSG1, 47, "weapon_psg1", "PSG-1"},
        {VKR_ITEM_WEAPON_M590, 48, "weapon_m590", "M590C"},
        {VKR_ITEM_WEAPON_M3S90, 49, "weapon_m3s90", "M3S90"},
        {VKR_ITEM_WEAPON_G3A4, 50, "weapon_g3a4", "G3"},
        {VKR_ITEM_WEAPON_M76, 51, "weapon_m76", "M76"},
        {VKR_ITEM_WEAPON_SILENCEDCOLT, 52, "weapon_silencedcolt", "Silenced Colt"},
        {VKR_ITEM_WEAPON_AKIMBOSILENCEDCOLT, 53, "weapon_akimbosilencedcolt",
         "Silenced Akimbo Colt"},
        {VKR_ITEM_WEAPON_AKIMBOSILENCEDLUGER, 54, "weapon_akimbosilencedluger",
         "Silenced Akimbo Luger"},
        {VKR_ITEM_WEAPON_GPG40, 55, "weapon_gpg40", "GPG40"},
        {VKR_ITEM_WEAPON_GPG40_ALLIED, 56, "weapon_gpg40_allied", "GPG40A"},
        {VKR_ITEM_WEAPON_GARANDRIFLESCOPE, 57, "weapon_garandRifleScope", "M1 Garand Scope"},
        {VKR_ITEM_WEAPON_KAR43_SCOPE, 58, "weapon_kar43_scope", "K43 Rifle Scope"},
        {VKR_ITEM_WEAPON_FG42SCOPE, 59, "weapon_fg42scope", "FG42 Scope"},
        {VKR_ITEM_WEAPON_MORTAR_SET, 60, "weapon_mortar_set", "Mounted Mortar"},
        {VKR_ITEM_WEAPON_MEDIC_ADRENALINE, 61, "weapon_medic_adrenaline", "Adrenaline Syringe"},
        {VKR_ITEM_WEAPON_MOBILE_MG42_SET, 62, "weapon_mobile_mg42_set", "Mobile MG42 Bipod"},
        {VKR_ITEM_WEAPON_ARTY, 63, "weapon_arty", "Artillery"},
        {VKR_ITEM_WEAPON_PANZERFAUST, 65, "weapon_panzerfaust", "Panzerfaust"},
        {VKR_ITEM_WEAPON_FLAMETHROWER, 66, "weapon_flamethrower", "Flamethrower"},
    };
    EXPECT_EQ(VKR_ITEM_ITEM_HEALTH_CABINET, 0);
    for (const Row& r : rows)
    {
        EXPECT_EQ(r.item, r.number) << r.classname;
        // The search goes by class name because a number is not unique: a search for number 12
        // would reach only the first of its two rows.
        const gitem_t* item = BG_FindItemForClassName(r.classname);
        // This has to be ASSERT rather than EXPECT, because the following checks dereference item
        // and a null pointer would crash the whole test program.
        ASSERT_NE(item, nullptr) << r.classname;
        EXPECT_EQ(item->giType, IT_WEAPON) << r.classname;
        EXPECT_EQ(item->giTag, r.item) << r.classname;
        EXPECT_STREQ(item->pickup_name, r.pickup) << r.classname;
    }
    // the weapon lookup finds the first row of a number: the ammunition pack
    EXPECT_STREQ(BG_FindItemForWeapon(VKR_ITEM_WEAPON_MAGICAMMO2)->classname, "weapon_magicammo");
    EXPECT_STREQ(BG_FindItemForWeapon(VKR_ITEM_WEAPON_MORTAR_SET)->classname, "weapon_mortar_set");
}

TEST_F(Items, AmmunitionSlotsAndAkimbo)
{
    // Variants can share the slots of another weapon: 14 uses the reserve of 2, and 53 uses the
    // clip of 37. Weapon 43 has a reserve slot of its own.
    EXPECT_EQ(BG_FindAmmoForWeapon(14), 2);
    EXPECT_EQ(BG_FindClipForWeapon(53), 37);
    EXPECT_EQ(BG_FindAmmoForWeapon(43), 43);
    // Number 64 gives slot 0 here, although BG_FindItemForWeapon raises an error for the same
    // number.
    EXPECT_EQ(BG_FindAmmoForWeapon(64), 0);
    // 65 and 66 own no slot of the 64
    EXPECT_EQ(BG_FindAmmoForWeapon(65), 0);
    EXPECT_EQ(BG_FindClipForWeapon(66), 0);
    // With rounds in both clips the answer changes as they are used: 4 and 4 gives true, 5 and 4
    // gives false. If the first count is 0 the answer is false, and if the second is 0 it is true,
    // so an empty side never gets the turn.
    EXPECT_TRUE(BG_AkimboFireSequence(37, 4, 4));
    EXPECT_FALSE(BG_AkimboFireSequence(37, 5, 4));
    EXPECT_FALSE(BG_AkimboFireSequence(37, 0, 4));
    EXPECT_TRUE(BG_AkimboFireSequence(37, 3, 0));
    // Weapon 2 is not an akimbo weapon, so the answer is false even with the counts that gave true
    // for weapon 37.
    EXPECT_FALSE(BG_AkimboFireSequence(2, 3, 0));
    // The pair leads back to its single pistol: 53 to 39 and 54 to 2. A weapon that is not a pair
    // gives 0.
    EXPECT_EQ(BG_AkimboSidearm(53), 39);
    EXPECT_EQ(BG_AkimboSidearm(54), 2);
    EXPECT_EQ(BG_AkimboSidearm(7), 0);
    EXPECT_EQ(BG_MaxAmmoForWeapon(65), 0);
    EXPECT_EQ(BG_MaxAmmoForWeapon(-1), 0);
}

TEST_F(Items, VipCannotGrabWeaponsOrAmmoPacks)
{
    entityState_t ent;
    memset(&ent, 0, sizeof(ent));
    // modelindex is the index into bg_itemlist, not a weapon number. Row 21 is the item of weapon
    // 43.
    ent.modelindex = 21;
    EXPECT_TRUE(BG_CanItemBeGrabbed(&ent, &ps, skill, TEAM_AXIS));
    // The flag bit 0x100 is the only change between this pair of calls, so it alone turns the
    // grant into a refusal.
    ps.stats[STAT_VKR_FLAGS] = 0x100;
    EXPECT_FALSE(BG_CanItemBeGrabbed(&ent, &ps, skill, TEAM_AXIS));
    ent.modelindex = 50;
    EXPECT_FALSE(BG_CanItemBeGrabbed(&ent, &ps, skill, TEAM_AXIS));
    ent.modelindex = 0;
    // The flag is still set, yet an index outside the items raises an error instead of returning
    // false. Both ends are tried: 0, and 93, which is the end mark of the table.
    EXPECT_THROW(BG_CanItemBeGrabbed(&ent, &ps, skill, TEAM_AXIS), HostError);
    ent.modelindex = 93;
    EXPECT_THROW(BG_CanItemBeGrabbed(&ent, &ps, skill, TEAM_AXIS), HostError);
}

TEST_F(Items, TeamItems)
{
    entityState_t ent;
    memset(&ent, 0, sizeof(ent));
    ent.modelindex = 91; // the objective
    ps.persistant[PERS_TEAM] = TEAM_ALLIES;
    // The objective needs a density above 0 before a player can take it; with team and item
    // unchanged, setting it to 1 is enough for the Allied player.
    EXPECT_FALSE(BG_CanItemBeGrabbed(&ent, &ps, skill, TEAM_ALLIES)); // density 0
    ent.density = 1;
    EXPECT_TRUE(BG_CanItemBeGrabbed(&ent, &ps, skill, TEAM_ALLIES));
    ps.persistant[PERS_TEAM] = TEAM_AXIS;
    // For the Axis player density is not enough. The same objective is refused while
    // otherEntityNum2 is 0 and granted once it is 1.
    EXPECT_FALSE(BG_CanItemBeGrabbed(&ent, &ps, skill, TEAM_AXIS));
    ent.otherEntityNum2 = 1;
    EXPECT_TRUE(BG_CanItemBeGrabbed(&ent, &ps, skill, TEAM_AXIS));
    ps.persistant[PERS_TEAM] = TEAM_SPECTATOR;
    // Density and otherEntityNum2 still hold the values that let the Axis player take the
    // objective, so the refusal comes from the spectator team alone.
    EXPECT_FALSE(BG_CanItemBeGrabbed(&ent, &ps, skill, TEAM_SPECTATOR));

    ent.modelindex = 3; // health
    ps.persistant[PERS_TEAM] = TEAM_AXIS;
    // Health 50 of 100 leaves room for healing, so the refusal below cannot come from a full
    // health bar. For this item otherEntityNum2 is compared as a team: the opposing value is
    // accepted and the player's own is refused.
    ps.stats[STAT_HEALTH] = 50;
    ps.stats[STAT_MAX_HEALTH] = 100;
    ent.otherEntityNum2 = TEAM_ALLIES;
    EXPECT_TRUE(BG_CanItemBeGrabbed(&ent, &ps, skill, TEAM_AXIS));
    ent.otherEntityNum2 = TEAM_AXIS;
    EXPECT_FALSE(BG_CanItemBeGrabbed(&ent, &ps, skill, TEAM_AXIS));
}

TEST_F(Items, MagicAmmo)
{
    // Weapon 37 draws on reserve slot 39, but its limit is set in its own definition.
    // weaponDef[39] stays zero here, so a limit taken from the slot number would stop the refill
    // at once.
    weaponDef[37].maxammo = 96;
    weaponDef[37].maxclip = 8;
    weaponDef[43].maxammo = 90;
    weaponDef[43].maxclip = 30;
    COM_BitSet(ps.weapons, 37);
    COM_BitSet(ps.weapons, 43);
    ps.stats[STAT_PLAYER_CLASS] = 0;
    ps.ammoclip[4] = 4; // grenades full
    ps.ammo[39] = 10;
    ps.ammo[43] = 85;
    playerState_t before = ps;

    // A clip count of 0 only asks whether anything could be added. The answer is true because slot
    // 39 holds 10 of 96 and slot 43 holds 85 of 90.
    EXPECT_TRUE(BG_AddMagicAmmo(&ps, skill, TEAM_AXIS, 0));
    EXPECT_EQ(memcmp(&before, &ps, sizeof(ps)), 0); // no clips: never changes the state

    EXPECT_TRUE(BG_AddMagicAmmo(&ps, skill, TEAM_AXIS, 1));
    // The pair loads two clips of 8, so one clip adds 16 and 10 becomes 26. Slot 43 would reach 85
    // + 30 = 115 and is cut to 90.
    EXPECT_EQ(ps.ammo[39], 26); // akimbo: twice the clip
    EXPECT_EQ(ps.ammo[43], 90); // limited to maxammo
    EXPECT_EQ(ps.ammoclip[4], 4);

    ps.ammo[39] = 96;
    // Slot 39 is now at 96, slot 43 at 90 and the grenades at 4, so nothing is left to fill and
    // the query answers false.
    EXPECT_FALSE(BG_AddMagicAmmo(&ps, skill, TEAM_AXIS, 0));

    // grenades and syringes
    ps.ammoclip[4] = 0;
    ps.stats[STAT_PLAYER_CLASS] = 1;
    COM_BitSet(ps.weapons, 11);
    skill[SK_FIRST_AID] = 2;
    EXPECT_TRUE(BG_AddMagicAmmo(&ps, skill, TEAM_AXIS, 5));
    // Five clips are asked for, but class 1 gets only 2 grenades, while the syringes take all 5.
    // The call also sets the weapon bit for 4, which this test never set itself.
    EXPECT_EQ(ps.ammoclip[4], 2);
    EXPECT_EQ(ps.ammoclip[11], 5);
    EXPECT_TRUE(COM_BitCheck(ps.weapons, 4));
    BG_AddMagicAmmo(&ps, skill, TEAM_AXIS, 50);
    // From 5 syringes a request for 50 stops at 12, the limit for this class with first aid skill
    // 2.
    EXPECT_EQ(ps.ammoclip[11], 12);
}

TEST_F(Items, Classes)
{
    // A team that is neither side falls back to the Axis table, and a class number out of range
    // falls back to row 0, so the lookup gives a usable row in both cases.
    EXPECT_EQ(BG_GetPlayerClassInfo(TEAM_SPECTATOR, 3), &bg_axis_playerclasses[3]);
    EXPECT_EQ(BG_GetPlayerClassInfo(TEAM_ALLIES, 9), &bg_allies_playerclasses[0]);
    // Row number and classNum can differ: row 6 carries class 5. Code that holds a row must read
    // classNum instead of reusing the index.
    EXPECT_EQ(bg_axis_playerclasses[6].classNum, 5);
    EXPECT_STREQ(bg_allies_playerclasses[4].characterFile,
                 "characters/temperate/allied/cvops.char");
    EXPECT_STREQ(bg_axis_playerclasses[2].iconName, "ui/assets/mp_wrench_red.tga");
    EXPECT_TRUE(BG_WeaponIsPrimaryForClassAndTeam(1, TEAM_AXIS, 43));
    EXPECT_FALSE(BG_WeaponIsPrimaryForClassAndTeam(1, TEAM_AXIS, 39)); // a sidearm
    // The fallback to the Axis table seen above does not apply here: weapon 43 is a primary weapon
    // of Axis class 1, yet a spectator is refused.
    EXPECT_FALSE(BG_WeaponIsPrimaryForClassAndTeam(1, TEAM_SPECTATOR, 43));
    EXPECT_FALSE(BG_ClassHasWeapon(&bg_axis_playerclasses[0], 0));
    EXPECT_STREQ(BG_ClassnameForNumber(3), "Field Ops");
    EXPECT_STREQ(BG_ClassnameForNumber(7), "^1ERROR");
    EXPECT_STREQ(BG_ClassLetterForNumber(4), "C");
    EXPECT_STREQ(BG_ClassLetterForNumber(5), "^1E");
    EXPECT_EQ(BG_ClassSkillForClass(0), SK_HEAVY_WEAPONS);
    // The mapping is not one to one by position: 3 becomes 1, 5 becomes 2 and 6 becomes 0.
    EXPECT_EQ(BG_KorvClassToVKR(3), 1);
    EXPECT_EQ(BG_KorvClassToVKR(5), 2);
    EXPECT_EQ(BG_KorvClassToVKR(6), 0);
    EXPECT_EQ(BG_DefaultWeaponForClass(TEAM_ALLIES, 2), 8);
    EXPECT_EQ(BG_DefaultWeaponForClass(TEAM_AXIS, 4), 51);
    EXPECT_EQ(BG_DefaultWeaponForClass(TEAM_AXIS, 0), 33);
}

TEST_F(Items, WeaponLists)
{
    EXPECT_EQ(BG_WeapStatForWeapon(0), 22);
    EXPECT_EQ(BG_WeapStatForWeapon(54), WS_LUGER);
    EXPECT_EQ(BG_WeapStatForWeapon(66), WS_FLAMETHROWER);
    EXPECT_STREQ(aWeaponInfo[WS_K43].pszName, "K43 Rifle");
    // A scoped variant leads back to its base weapon, here 57 to 25, and a weapon without such a
    // partner is returned unchanged.
    EXPECT_EQ(BG_DuplicateWeapon(57), 25);
    EXPECT_EQ(BG_DuplicateWeapon(43), 43);
    EXPECT_EQ(BG_WeaponInKorvMP(55), 0);
    EXPECT_EQ(BG_WeaponInKorvMP(54), 1);
    EXPECT_TRUE(VKR_BG_IsHeavyWeapon(65));
    EXPECT_TRUE(BG_IsScopedWeapon(58));
    EXPECT_EQ(BG_CheckUTWeapon(52), 1);
    EXPECT_EQ(BG_CheckUTWeapon(53), 0);
    EXPECT_TRUE(BG_MapIsOfficial("OBJ_DELTA"));
    EXPECT_FALSE(BG_MapIsOfficial("obj_other"));
    // The definitions are filled at run time, so this call has to come before the limits are read.
    BG_InitializeGametypeDef();
    EXPECT_EQ(bg_gametypeDefs[5].maxClients, 20);
    EXPECT_EQ(bg_gametypeDefs[0].maxClients, 0);
    EXPECT_EQ(BG_SkillLevelForPoints(89), 2);
    EXPECT_EQ(BG_SkillLevelForPoints(140), 4);
}

TEST_F(Items, AvailabilityAndFireModes)
{
    // A weapon counts as part of the gear when its file name is set. Only slot 43 is filled in
    // here, which is why 41 and 57 are refused below although the other arguments would allow
    // them.
    K_strncpyz(gearDef.weaponFile[43], "ak47", 64);
    EXPECT_TRUE(BG_WeaponIsAvailable(43, 1, 2, 1, TEAM_ALLIES)); // both sides
    // The third argument picks the side: 2 admits both teams, while 0 admits Axis and refuses
    // Allies.
    EXPECT_FALSE(BG_WeaponIsAvailable(43, 1, 0, 1, TEAM_ALLIES));
    EXPECT_TRUE(BG_WeaponIsAvailable(43, 1, 0, 1, TEAM_AXIS));
    EXPECT_FALSE(BG_WeaponIsAvailable(43, 0, 2, 5, TEAM_AXIS)); // skill 0: never
    // The second argument is the level required and the fourth the level held, so 3 against 2 is
    // refused.
    EXPECT_FALSE(BG_WeaponIsAvailable(43, 3, 2, 2, TEAM_AXIS));
    EXPECT_FALSE(BG_WeaponIsAvailable(41, 1, 2, 1, TEAM_AXIS)); // not in the gear
    EXPECT_FALSE(BG_WeaponIsAvailable(57, 1, 2, 1, TEAM_AXIS));

    weaponDef[41].semiauto = 1;
    weaponDef[41].burst = 3;
    // Semi-automatic and burst make two modes to switch between. Setting bolt overrides both,
    // although they stay set, and weapon 43 with full automatic alone has nothing to switch to.
    EXPECT_TRUE(BG_FiremodeWeapon(41));
    weaponDef[41].bolt = 1;
    EXPECT_FALSE(BG_FiremodeWeapon(41));
    weaponDef[43].fullauto = 1;
    EXPECT_FALSE(BG_FiremodeWeapon(43));
    EXPECT_FALSE(BG_FiremodeWeapon(66));

    weaponDef[47].loadoutWeight = 5;
    weaponDef[39].loadoutWeight = 1;
    // The weights are added: 5 + 1 is too heavy, while weapon 2, whose weight is still 0, fits
    // beside the same primary.
    EXPECT_FALSE(BG_SidearmAvailableForPrimary(39, 47));
    EXPECT_TRUE(BG_SidearmAvailableForPrimary(2, 47));
    // The lighter the primary, the higher the result: weight 5 gives 19, weight 4 gives 20, and
    // weapon 3 with weight 0 gives 21.
    EXPECT_EQ(BG_GrenadeSelectionForPrimary(47), 19);
    weaponDef[47].loadoutWeight = 4;
    EXPECT_EQ(BG_GrenadeSelectionForPrimary(47), 20);
    EXPECT_EQ(BG_GrenadeSelectionForPrimary(3), 21);
}

TEST_F(Items, SurfacesAndFootsteps)
{
    // Without flags the type is 1, so the 0 here shows that flag 0x10 takes precedence over the
    // material. The material sits in the top byte of the flags, and byte 35 matches none, which
    // also gives 0.
    EXPECT_EQ(BG_SurfaceFlag2Type(0x10), 0);
    EXPECT_EQ(BG_SurfaceFlag2Type(0), 1);
    EXPECT_EQ(BG_SurfaceFlag2Type(35 << 24), 0);
    for (int m = 2; m <= 36; m++)
    {
        if (m == 15)
        {
            continue; // shares byte 0 with material 1
        }
        // Encoding and decoding must return the same material. Material 15 cannot pass, since its
        // flag value is 0 and decodes to 1.
        EXPECT_EQ(BG_SurfaceFlag2Type(BG_SurfaceType2Flag(m)), m) << m;
    }
    // Flag 0x40 alone gives 5, so 0x2000 wins when both are set. Reversing the two checks would
    // give 5 here as well.
    EXPECT_EQ(BG_FootstepForSurface(0x2000 | 0x40), 23);
    EXPECT_EQ(BG_FootstepForSurface(0x40), 5);
    EXPECT_EQ(BG_FootstepForSurface(BG_SurfaceType2Flag(3)), 1);
    EXPECT_EQ(BG_FootstepForSurface(BG_SurfaceType2Flag(7)), 10);
    EXPECT_EQ(BG_FootstepForSurface(0), 0);
}

TEST_F(Items, BotClassWeapons)
{
    // The arguments are class, team, weapon and game type. The same class and weapon can be right
    // for one team only, as with weapon 3 here and weapon 25 for class 4 below.
    EXPECT_TRUE(BG_CanUseWeapon(0, TEAM_AXIS, 3, 5));
    EXPECT_FALSE(BG_CanUseWeapon(0, TEAM_ALLIES, 3, 5));
    EXPECT_TRUE(BG_CanUseWeapon(1, TEAM_ALLIES, 11, 0));
    EXPECT_FALSE(BG_CanUseWeapon(1, TEAM_ALLIES, 8, 0)); // default rule below gametype 2
    EXPECT_TRUE(BG_CanUseWeapon(1, TEAM_ALLIES, 8, 5));
    EXPECT_TRUE(BG_CanUseWeapon(2, TEAM_AXIS, 23, 5));
    EXPECT_TRUE(BG_CanUseWeapon(2, TEAM_AXIS, 10, 5)); // the field ops rule
    EXPECT_TRUE(BG_CanUseWeapon(4, TEAM_ALLIES, 25, 5));
    EXPECT_FALSE(BG_CanUseWeapon(4, TEAM_AXIS, 25, 5));
    EXPECT_FALSE(BG_CanUseWeapon(6, TEAM_AXIS, 10, 5));
}
} // namespace
