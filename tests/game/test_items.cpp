// Items, classes and the weapon rules.
#include <gtest/gtest.h>

#include <cstring>

#include "bg_gear.h"
#include "bg_items.h"
#include "bg_weapondefs.h"
#include "syscall_recorder.h"

namespace
{
class Items : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        recorder::install();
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
    EXPECT_EQ(bg_itemlist[93].classname, nullptr);
    EXPECT_EQ(BG_FindItem("medicheal"), &bg_itemlist[42]); // first match wins
    EXPECT_EQ(BG_FindItem("MEDICHEAL"), &bg_itemlist[42]);
    EXPECT_EQ(BG_FindItem("nothing"), nullptr);
    EXPECT_EQ(BG_FindItemForClassName("weapon_AK47"), &bg_itemlist[21]);
    EXPECT_EQ(BG_FindItemForWeapon(43), &bg_itemlist[21]);
    EXPECT_EQ(BG_FindItemForWeapon(65), &bg_itemlist[37]);
    EXPECT_THROW(BG_FindItemForWeapon(64), HostError);
    EXPECT_STREQ(bg_itemlist[10].icon, "icons/iconw_knife_1");
    EXPECT_STREQ(bg_itemlist[83].pickup_sound, "sound/misc/am_pkup.wav");
    EXPECT_EQ(bg_itemlist[34].giAmmoIndex, 39);
    EXPECT_EQ(bg_itemlist[34].giClipIndex, 37);
    EXPECT_EQ(bg_itemlist[78].giTag, -1);
}

TEST_F(Items, AmmunitionSlotsAndAkimbo)
{
    EXPECT_EQ(BG_FindAmmoForWeapon(14), 2);
    EXPECT_EQ(BG_FindClipForWeapon(53), 37);
    EXPECT_EQ(BG_FindAmmoForWeapon(43), 43);
    EXPECT_EQ(BG_FindAmmoForWeapon(64), 0);
    // 65 and 66 own no slot of the 64
    EXPECT_EQ(BG_FindAmmoForWeapon(65), 0);
    EXPECT_EQ(BG_FindClipForWeapon(66), 0);
    EXPECT_TRUE(BG_AkimboFireSequence(37, 4, 4));
    EXPECT_FALSE(BG_AkimboFireSequence(37, 5, 4));
    EXPECT_FALSE(BG_AkimboFireSequence(37, 0, 4));
    EXPECT_TRUE(BG_AkimboFireSequence(37, 3, 0));
    EXPECT_FALSE(BG_AkimboFireSequence(2, 3, 0));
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
    ent.modelindex = 21;
    EXPECT_TRUE(BG_CanItemBeGrabbed(&ent, &ps, skill, TEAM_AXIS));
    ps.stats[STAT_VKR_FLAGS] = 0x100;
    EXPECT_FALSE(BG_CanItemBeGrabbed(&ent, &ps, skill, TEAM_AXIS));
    ent.modelindex = 50;
    EXPECT_FALSE(BG_CanItemBeGrabbed(&ent, &ps, skill, TEAM_AXIS));
    ent.modelindex = 0;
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
    EXPECT_FALSE(BG_CanItemBeGrabbed(&ent, &ps, skill, TEAM_ALLIES)); // density 0
    ent.density = 1;
    EXPECT_TRUE(BG_CanItemBeGrabbed(&ent, &ps, skill, TEAM_ALLIES));
    ps.persistant[PERS_TEAM] = TEAM_AXIS;
    EXPECT_FALSE(BG_CanItemBeGrabbed(&ent, &ps, skill, TEAM_AXIS));
    ent.otherEntityNum2 = 1;
    EXPECT_TRUE(BG_CanItemBeGrabbed(&ent, &ps, skill, TEAM_AXIS));
    ps.persistant[PERS_TEAM] = TEAM_SPECTATOR;
    EXPECT_FALSE(BG_CanItemBeGrabbed(&ent, &ps, skill, TEAM_SPECTATOR));

    ent.modelindex = 3; // health
    ps.persistant[PERS_TEAM] = TEAM_AXIS;
    ps.stats[STAT_HEALTH] = 50;
    ps.stats[STAT_MAX_HEALTH] = 100;
    ent.otherEntityNum2 = TEAM_ALLIES;
    EXPECT_TRUE(BG_CanItemBeGrabbed(&ent, &ps, skill, TEAM_AXIS));
    ent.otherEntityNum2 = TEAM_AXIS;
    EXPECT_FALSE(BG_CanItemBeGrabbed(&ent, &ps, skill, TEAM_AXIS));
}

TEST_F(Items, MagicAmmo)
{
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

    EXPECT_TRUE(BG_AddMagicAmmo(&ps, skill, TEAM_AXIS, 0));
    EXPECT_EQ(memcmp(&before, &ps, sizeof(ps)), 0); // no clips: never changes the state

    EXPECT_TRUE(BG_AddMagicAmmo(&ps, skill, TEAM_AXIS, 1));
    EXPECT_EQ(ps.ammo[39], 26); // akimbo: twice the clip
    EXPECT_EQ(ps.ammo[43], 90); // limited to maxammo
    EXPECT_EQ(ps.ammoclip[4], 4);

    ps.ammo[39] = 96;
    EXPECT_FALSE(BG_AddMagicAmmo(&ps, skill, TEAM_AXIS, 0));

    // grenades and syringes
    ps.ammoclip[4] = 0;
    ps.stats[STAT_PLAYER_CLASS] = 1;
    COM_BitSet(ps.weapons, 11);
    skill[SK_FIRST_AID] = 2;
    EXPECT_TRUE(BG_AddMagicAmmo(&ps, skill, TEAM_AXIS, 5));
    EXPECT_EQ(ps.ammoclip[4], 2);
    EXPECT_EQ(ps.ammoclip[11], 5);
    EXPECT_TRUE(COM_BitCheck(ps.weapons, 4));
    BG_AddMagicAmmo(&ps, skill, TEAM_AXIS, 50);
    EXPECT_EQ(ps.ammoclip[11], 12);
}

TEST_F(Items, Classes)
{
    EXPECT_EQ(BG_GetPlayerClassInfo(TEAM_SPECTATOR, 3), &bg_axis_playerclasses[3]);
    EXPECT_EQ(BG_GetPlayerClassInfo(TEAM_ALLIES, 9), &bg_allies_playerclasses[0]);
    EXPECT_EQ(bg_axis_playerclasses[6].classNum, 5);
    EXPECT_STREQ(bg_allies_playerclasses[4].characterFile,
                 "characters/temperate/allied/cvops.char");
    EXPECT_STREQ(bg_axis_playerclasses[2].iconName, "ui/assets/mp_wrench_red.tga");
    EXPECT_TRUE(BG_WeaponIsPrimaryForClassAndTeam(1, TEAM_AXIS, 43));
    EXPECT_FALSE(BG_WeaponIsPrimaryForClassAndTeam(1, TEAM_AXIS, 39)); // a sidearm
    EXPECT_FALSE(BG_WeaponIsPrimaryForClassAndTeam(1, TEAM_SPECTATOR, 43));
    EXPECT_FALSE(BG_ClassHasWeapon(&bg_axis_playerclasses[0], 0));
    EXPECT_STREQ(BG_ClassnameForNumber(3), "Field Ops");
    EXPECT_STREQ(BG_ClassnameForNumber(7), "^1ERROR");
    EXPECT_STREQ(BG_ClassLetterForNumber(4), "C");
    EXPECT_STREQ(BG_ClassLetterForNumber(5), "^1E");
    EXPECT_EQ(BG_ClassSkillForClass(0), SK_HEAVY_WEAPONS);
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
    BG_InitializeGametypeDef();
    EXPECT_EQ(bg_gametypeDefs[5].maxClients, 20);
    EXPECT_EQ(bg_gametypeDefs[0].maxClients, 0);
    EXPECT_EQ(BG_SkillLevelForPoints(89), 2);
    EXPECT_EQ(BG_SkillLevelForPoints(140), 4);
}

TEST_F(Items, AvailabilityAndFireModes)
{
    K_strncpyz(gearDef.weaponFile[43], "ak47", 64);
    EXPECT_TRUE(BG_WeaponIsAvailable(43, 1, 2, 1, TEAM_ALLIES)); // both sides
    EXPECT_FALSE(BG_WeaponIsAvailable(43, 1, 0, 1, TEAM_ALLIES));
    EXPECT_TRUE(BG_WeaponIsAvailable(43, 1, 0, 1, TEAM_AXIS));
    EXPECT_FALSE(BG_WeaponIsAvailable(43, 0, 2, 5, TEAM_AXIS)); // skill 0: never
    EXPECT_FALSE(BG_WeaponIsAvailable(43, 3, 2, 2, TEAM_AXIS));
    EXPECT_FALSE(BG_WeaponIsAvailable(41, 1, 2, 1, TEAM_AXIS)); // not in the gear
    EXPECT_FALSE(BG_WeaponIsAvailable(57, 1, 2, 1, TEAM_AXIS));

    weaponDef[41].semiauto = 1;
    weaponDef[41].burst = 3;
    EXPECT_TRUE(BG_FiremodeWeapon(41));
    weaponDef[41].bolt = 1;
    EXPECT_FALSE(BG_FiremodeWeapon(41));
    weaponDef[43].fullauto = 1;
    EXPECT_FALSE(BG_FiremodeWeapon(43));
    EXPECT_FALSE(BG_FiremodeWeapon(66));

    weaponDef[47].loadoutWeight = 5;
    weaponDef[39].loadoutWeight = 1;
    EXPECT_FALSE(BG_SidearmAvailableForPrimary(39, 47));
    EXPECT_TRUE(BG_SidearmAvailableForPrimary(2, 47));
    EXPECT_EQ(BG_GrenadeSelectionForPrimary(47), 19);
    weaponDef[47].loadoutWeight = 4;
    EXPECT_EQ(BG_GrenadeSelectionForPrimary(47), 20);
    EXPECT_EQ(BG_GrenadeSelectionForPrimary(3), 21);
}

TEST_F(Items, SurfacesAndFootsteps)
{
    EXPECT_EQ(BG_SurfaceFlag2Type(0x10), 0);
    EXPECT_EQ(BG_SurfaceFlag2Type(0), 1);
    EXPECT_EQ(BG_SurfaceFlag2Type(35 << 24), 0);
    for (int m = 2; m <= 36; m++)
    {
        if (m == 15)
        {
            continue; // shares byte 0 with material 1
        }
        EXPECT_EQ(BG_SurfaceFlag2Type(BG_SurfaceType2Flag(m)), m) << m;
    }
    EXPECT_EQ(BG_FootstepForSurface(0x2000 | 0x40), 23);
    EXPECT_EQ(BG_FootstepForSurface(0x40), 5);
    EXPECT_EQ(BG_FootstepForSurface(BG_SurfaceType2Flag(3)), 1);
    EXPECT_EQ(BG_FootstepForSurface(BG_SurfaceType2Flag(7)), 10);
    EXPECT_EQ(BG_FootstepForSurface(0), 0);
}

TEST_F(Items, BotClassWeapons)
{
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
