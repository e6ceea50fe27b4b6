// The seven player classes per team and the weapons each class may use.
#include "bg_items.h"
#include "k_shared.h"

// Answers questions about a player class from its number and team. Table lookups send a class
// outside 0 to 6 to row 0 and every team but the allies to the axis table, so they always return a
// row. Which weapons a class may have is decided in two separate ways: by the lists in the tables,
// and by the switch in BG_CanUseWeapon, which also looks at the game type. Neither consults the
// other, so a change to a weapon may be needed in both.
#define CLASS_PRIMARIES                                                                            \
    {                                                                                              \
        10, 3, 8, 45, 41, 33, 42, 5, 44, 43, 50, 24, 48, 49, 47, 51, 46, 23, 32, 25, 6, 13         \
    }
#define CLASS_SIDEARMS                                                                             \
    {                                                                                              \
        2, 39, 52, 14, 40, 7, 38, 37, 54, 53                                                       \
    }
// Adjacent string literals are joined at compile time, so the arguments must be literals. Row 1 of
// the allies becomes "characters/temperate/allied/medic.char", "ui/assets/mp_health_blue.tga" and
// "ui/assets/mp_arrow_blue.tga".
#define PLAYER_CLASS(num, team, name, icon, color)                                                 \
    {                                                                                              \
        num, "characters/temperate/" team "/" name ".char", "ui/assets/mp_" icon "_" color ".tga", \
            "ui/assets/mp_arrow_" color ".tga", CLASS_PRIMARIES, CLASS_SIDEARMS, 0, 0              \
    }

// Lookups use the class number as the row index, so the order of the rows matters and not just the
// number stored in them.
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

// The pointer leads into the shared, writable table, so a change made through it is seen by all
// later callers.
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
    // Slots that the initialiser leaves unfilled hold 0, so without this test weapon 0 would count
    // as one the class has.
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

// The team is tested first because BG_GetPlayerClassInfo would answer for any other team with the
// axis row.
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

// Only classes 0 to 4 have a letter; 5 and 6 get the same text as a number out of range.
const char* BG_ClassLetterForNumber(int classNum)
{
    static const char* const letters[5] = {"S", "M", "E", "F", "C"};
    return classNum >= 0 && classNum < 5 ? letters[classNum] : "^1E";
}

// Classes 5 and 6 and numbers out of range all give 0, so a caller cannot tell these cases apart
// by the result.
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

// Folds the classes into three groups: 2 and 3 give 1, 4 and 5 give 2, and everything else,
// including numbers out of range, gives 0.
int BG_KorvClassToVKR(int classnum)
{
    if (classnum == 2 || classnum == 3)
    {
        return 1;
    }
    return (classnum == 4 || classnum == 5) ? 2 : 0;
}

// Accepts 0, 1, 2 and 7. Weapon 0 passes here, unlike in BG_ClassHasWeapon.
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

// Each class first accepts its own weapons, then falls back on defaultWeaponRule and the weapons
// of its side. The order of the tests matters, because some accept a weapon before the game type
// is looked at.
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
        // Comes before the game type test, so both teams keep these two weapons in every game
        // type.
        if (weapon == 11 || weapon == 19)
        {
            return ktrue;
        }
        // Below game type 2 the allies lose their side weapon: weapon 8 is refused in game type 1
        // and accepted in 2. The axis keeps weapon 3 in both.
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
        // Accepted before the fall-through, so an allied class 2 keeps weapons 8 and 24 below game
        // type 2, where class 3 is refused them.
        if (sideWeapon(weapon, teamNum, 3, 8) || sideWeapon(weapon, teamNum, 23, 24))
        {
            return ktrue;
        }
        // Weapons not settled above go on to the rule of class 3, which is how class 2 also gets
        // weapon 10, for the allies only from game type 2 on.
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
    // Classes 5 and 6 end up here, as does any number out of range.
    default:
        return defaultWeaponRule(weapon) ? ktrue : kfalse;
    }
}

// Uses the same class groups as BG_KorvClassToVKR. An allied class 3 gets 8, an axis class 5 gets
// 51, and classes 0, 1, 6 or out of range get 45 or 33. Any team but the allies counts as axis.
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
