// The deployment panel's selection rules: which weapons the selected team and class may take,
// how the rating unlocks them, how sidearm and special slot follow the primary, the
// heavy-weapon share, and what the panel selects when it opens.
#include <cmath>
#include <cstdlib>

#include "bg_characters.h"
#include "bg_gear.h"
#include "cg_deploy.h"

// cgs.ccSelectedTeam is an index into this table, not a team_t. CG_LimboPanel_GetTeam maps index
// to team and teamIndex maps back, so both follow the order given here.
const team_t teamOrder[3] = {TEAM_ALLIES, TEAM_AXIS, TEAM_SPECTATOR};

// An index outside 0..2 reads as spectator, for which the lookups below give no weapon. The stored
// index itself is left as it was.
team_t CG_LimboPanel_GetTeam(void)
{
    int index = cgs.ccSelectedTeam;
    if (index < 0 || index > 2)
        index = 2;
    return teamOrder[index];
}

namespace
{
// The lists are read up to this many entries. A shorter list is padded with zeros, and the
// counting loops take the first zero as its end.
const int kClassListSize = 24;
const int kGametypeBodyCount = 7;
const int kWeaponTechKit = 36;
const int kMachinePistolTerrorists = 3; // VKR_WP_SH8
const int kMachinePistolSpecops = 8;    // VKR_WP_TH1
const int kAkimboTerrorists = 38;       // VKR_WP_SHA1
const int kAkimboSpecops = 37;          // VKR_WP_SHA2
const int kAkimboClass4Terrorists = 54; // VKR_WP_SHA3
const int kAkimboClass4Specops = 53;    // VKR_WP_SHA4
const int kPistolClass4Terrorists = 14; // VKR_WP_SH4
const int kPistolClass4Specops = 52;    // VKR_WP_SH3
const int kPistolTerrorists = 2;        // VKR_WP_SH1
const int kPistolSpecops = 7;           // VKR_WP_SH6

// 32-bit addition that wraps instead of overflowing
int addWrapped(int a, int b)
{
    // Unsigned sums wrap by definition, while signed overflow would be undefined: 2147483647 plus
    // 20 gives -2147483629.
    return (int)((unsigned)a + (unsigned)b);
}

// Keeps weapon ids inside the gearDef tables. Id 0 passes this test, so code for which 0 means no
// weapon has to check that separately.
bool validWeapon(int weapon)
{
    return weapon >= 0 && weapon < VKR_WEAPON_CAPACITY;
}

const clientInfo_t& localClient(void)
{
    return cgs.clientinfo[cg.clientNum];
}

// the class ratings travel with the score packets
const vkr_scoreClient_t& localRatings(void)
{
    return cgScores.clients[cg.clientNum];
}

bool spectatorSelected(void)
{
    return CG_LimboPanel_GetTeam() == TEAM_SPECTATOR;
}

// the inputs of the rules as the panel state gives them
struct LoadoutRules
{
    int team;
    int playerClass;
    // Already resolved by ratingFor, so the rules need not know which class the score packet was
    // about.
    int rating;
    int lightSkill;
    int heavySkill;
    int gametype;
};

// A score packet carries the rating for one class and the rating before it. When the chosen class
// falls in the same group as the packet's class the current rating counts, otherwise the previous
// one: with 40 and 25, a class of the same group gets 40 and another gets 25.
int ratingFor(int playerClass, int rating, int previousRating, int scoreClass)
{
    return BG_KorvClassToVKR(playerClass) == BG_KorvClassToVKR(scoreClass) ? rating
                                                                           : previousRating;
}

bool weaponAvailable(const LoadoutRules& r, int weapon)
{
    // This has to come before the table lookups below. Refusing 0 also makes the padding of a list
    // count as unavailable.
    if (!validWeapon(weapon) || !weapon)
        return false;
    int group = BG_KorvClassToVKR(r.playerClass);
    // The rating is raised by 20 here, while CG_LimboPanel_RealWeaponIsDisabled raises it by 1, so
    // a weapon can be listed and still be locked. At rating 10 this call passes 30, but a required
    // 25 is above the 11 used there.
    return BG_WeaponIsAvailable(weapon, gearDef.requiredSkill[weapon][group], gearDef.team[weapon],
                                addWrapped(r.rating, 20), r.team) != kfalse;
}

// the entry whose count among the available ones is `number`; 0 when there is none
int walkList(const LoadoutRules& r, const int* list, int number)
{
    // Unavailable entries take up no number: if the list starts 10, 3, 8 and 3 is unavailable,
    // number 1 gives 8. Zeros are skipped rather than ending the walk, and a negative number
    // matches nothing and gives 0.
    int count = 0;
    for (int i = 0; i < kClassListSize; i++)
    {
        if (!weaponAvailable(r, list[i]))
            continue;
        if (count == number)
            return list[i];
        count++;
    }
    return 0;
}

// Stops at the first zero. The valid numbers for walkList run from 0 to this count minus one.
int countPrimaries(const LoadoutRules& r, const int* list)
{
    int count = 0;
    for (int i = 0; i < kClassListSize && list[i]; i++)
        if (weaponAvailable(r, list[i]))
            count++;
    return count;
}

// primary is a weapon id, not a list number; it narrows the sidearms to those that may go with it.
int countSidearms(const LoadoutRules& r, const int* list, int primary)
{
    int count = 0;
    for (int i = 0; i < kClassListSize && list[i]; i++)
        if (BG_SidearmAvailableForPrimary(list[i], primary) && weaponAvailable(r, list[i]))
            count++;
    return count;
}

// The result is 1 or 2 and never 0, so callers can use the count minus one as the last valid
// number without going below zero.
int countSpecials(const LoadoutRules& r)
{
    bool recon = BG_KorvClassToVKR(r.playerClass) == 1;
    return (r.gametype == kGametypeBodyCount || !recon) ? 1 : 2;
}

// Number 0 follows the primary, so changing the primary can change the special weapon without a
// new choice. Other numbers all give the kit, which is why the callers' numbers need clamping to
// countSpecials.
int specialFor(int number, int primary)
{
    return number == 0 ? BG_GrenadeSelectionForPrimary(primary) : kWeaponTechKit;
}

// the machine pistol and akimbo substitutions of the sidearm numbers; 0 when none applies
int substitutedSidearm(const LoadoutRules& r, int number)
{
    // Teams other than axis take the Specops ids. Spectators do not get this far, because both
    // lookups return 0 for them first.
    bool terrorists = r.team == TEAM_AXIS;
    int light = r.lightSkill, heavy = r.heavySkill;
    // Class 0 with heavy skill 4 or more gains the machine pistol. At light skill 3 or less it is
    // number 1 and nothing else is replaced; at light skill 4 it moves to number 2, and number 1
    // becomes the akimbo pair.
    if (heavy >= 4 && r.playerClass == 0)
    {
        // Tested before the akimbo line, which would otherwise take number 2 as well.
        if (number == (light > 3 ? 2 : 1))
            return terrorists ? kMachinePistolTerrorists : kMachinePistolSpecops;
        if (number >= 1 && light > 3)
            return terrorists ? kAkimboTerrorists : kAkimboSpecops;
        return 0;
    }
    // In the remaining cases light skill 4 turns each number from 1 up into the akimbo pair.
    // Number 0 is not substituted in either branch, so it still comes from the list.
    if (number >= 1 && light > 3)
    {
        if (r.playerClass == 4)
            return terrorists ? kAkimboClass4Terrorists : kAkimboClass4Specops;
        return terrorists ? kAkimboTerrorists : kAkimboSpecops;
    }
    return 0;
}

int defaultPistol(const LoadoutRules& r)
{
    bool terrorists = r.team == TEAM_AXIS;
    if (r.playerClass == 4)
        return terrorists ? kPistolClass4Terrorists : kPistolClass4Specops;
    return terrorists ? kPistolTerrorists : kPistolSpecops;
}

// The order decides the result. A substitution wins over the list: for axis, class 1, light skill
// 4, number 1 gives 38 without looking at the list. The default pistol steps in just for number 0,
// so the first sidearm choice is not empty even when no entry is available.
int sidearmFor(const LoadoutRules& r, const int* list, int number)
{
    int substitute = substitutedSidearm(r, number);
    if (substitute)
        return substitute;
    int weapon = walkList(r, list, number);
    if (!weapon && number == 0)
        return defaultPistol(r);
    return weapon;
}

// Built afresh on each call, so a change of team or class in the panel takes effect at the next
// question. Skills come from the client info and ratings from the score data, two separate
// sources.
LoadoutRules panelRules(void)
{
    const clientInfo_t& ci = localClient();
    const vkr_scoreClient_t& ratings = localRatings();
    LoadoutRules r;
    r.team = CG_LimboPanel_GetTeam();
    r.playerClass = cgs.ccSelectedClass;
    r.rating = ratingFor(r.playerClass, ratings.classRating, ratings.previousClassRating,
                         ratings.playerClass);
    r.lightSkill = ci.skill[SK_LIGHT_WEAPONS];
    r.heavySkill = ci.skill[SK_HEAVY_WEAPONS];
    r.gametype = cgs.gametype;
    return r;
}

// Fills the same struct from the caller's record, so one set of rules serves both. s->team is a
// team value here, not an index into teamOrder.
LoadoutRules recordRules(const vkr_limboLoadout_t* s)
{
    LoadoutRules r;
    r.team = s->team;
    r.playerClass = s->playerClass;
    r.rating = ratingFor(s->playerClass, s->rating, s->previousRating, s->scoreClass);
    r.lightSkill = s->lightSkill;
    r.heavySkill = s->heavySkill;
    r.gametype = s->gametype;
    return r;
}

bool shareDisables(int weapon)
{
    // This total includes the local player, while the count of users below leaves him out.
    int count = CG_LimboPanel_TeamCount(-1);
    int using_ = CG_LimboPanel_TeamCount(weapon);
    // the float share widened to double: 20 players at 55 percent allow 12, not 11
    double limit = std::ceil((double)count * (double)cgs.weaponRestrictions);
    // The weapon is closed once the other users reach the limit. With 5 players and a share of
    // 0.25 the limit is 1.25 rounded up to 2: one other user leaves it open, two close it. A share
    // of 0 gives limit 0 and closes it for everyone.
    return limit <= (double)using_;
}

// the first entry of the class's primary list the share leaves free
int firstEnabledPrimary(const bg_playerclass_t* classInfo)
{
    for (int i = 0; i < kClassListSize; i++)
        if (classInfo->classWeapons[i] && !CG_LimboPanel_WeaponIsDisabled(i))
            return classInfo->classWeapons[i];
    return 0;
}

// The lower bound is applied last, so an empty list gives 0 and not -1. Number 5 of 3 entries
// becomes 2.
int clampNumber(int number, int count)
{
    if (number > count - 1)
        number = count - 1;
    return number < 0 ? 0 : number;
}
} // namespace

// ---- the rules over a plain record

int VKR_LimboWeaponCount(const vkr_limboLoadout_t* s, int slot)
{
    // These lists are repeated in VKR_LimboWeaponForNumber and must stay the same in both, or a
    // count would no longer fit the numbers it is meant to bound. The initialisers are shorter
    // than 24 entries and the rest are zeros that end the count.
    static const int primaries[kClassListSize] = {10, 3,  8,  45, 41, 33, 42, 5,  44, 43, 50,
                                                  24, 48, 49, 47, 51, 46, 23, 32, 25, 6,  13};
    static const int sidearms[kClassListSize] = {2, 39, 52, 14, 40, 7, 38, 37, 54, 53};
    LoadoutRules r = recordRules(s);
    switch (slot)
    {
    case LIMBO_SLOT_SPECIAL:
        return countSpecials(r);
    case LIMBO_SLOT_PRIMARY:
        return countPrimaries(r, primaries);
    default:
        return countSidearms(r, sidearms, s->primary);
    }
}

int VKR_LimboWeaponForNumber(const vkr_limboLoadout_t* s, int number, int slot)
{
    static const int primaries[kClassListSize] = {10, 3,  8,  45, 41, 33, 42, 5,  44, 43, 50,
                                                  24, 48, 49, 47, 51, 46, 23, 32, 25, 6,  13};
    static const int sidearms[kClassListSize] = {2, 39, 52, 14, 40, 7, 38, 37, 54, 53};
    // Without the test for negative numbers, specialFor would answer -1 with the kit, since it
    // treats everything except 0 that way.
    if (number < 0 || s->team == TEAM_SPECTATOR)
        return 0;
    LoadoutRules r = recordRules(s);
    switch (slot)
    {
    case LIMBO_SLOT_PRIMARY:
        return walkList(r, primaries, number);
    case LIMBO_SLOT_SPECIAL:
        return specialFor(number, s->primary);
    default:
        return sidearmFor(r, sidearms, number);
    }
}

// ---- the panel's rules

int CG_LimboPanel_GetClass(void)
{
    return cgs.ccSelectedClass;
}

bg_playerclass_t* CG_LimboPanel_GetPlayerClass(void)
{
    return BG_GetPlayerClassInfo(CG_LimboPanel_GetTeam(), cgs.ccSelectedClass);
}

bg_character_t* CG_LimboPanel_GetCharacter(void)
{
    return BG_GetCharacter(CG_LimboPanel_GetTeam(), cgs.ccSelectedClass);
}

// group is the result of BG_KorvClassToVKR, not a player class. The choice between the two ratings
// is the same as in ratingFor.
int CG_LimboPanel_RatingForGroup(int group)
{
    const vkr_scoreClient_t& ratings = localRatings();
    return group == BG_KorvClassToVKR(ratings.playerClass) ? ratings.classRating
                                                           : ratings.previousClassRating;
}

kboolean CG_IsHeavyWeapon(int weap)
{
    return VKR_BG_IsHeavyWeapon(weap);
}

// With -1 this is the team's size, starting at 1 for the local player, whom the loop skips. With a
// weapon id it counts the others alone, so a player's own heavy weapon does not use up the share
// he is tested against.
int CG_LimboPanel_TeamCount(int weap)
{
    team_t team = CG_LimboPanel_GetTeam();
    int count = weap == -1 ? 1 : 0;
    for (int j = 0; j < MAX_CLIENTS; j++)
    {
        const clientInfo_t& ci = cgs.clientinfo[j];
        if (j == cg.clientNum || !ci.infoValid || ci.team != team)
            continue;
        // A player who holds the weapon and has it latched too counts once, and one who is about
        // to switch to it counts already.
        if (weap == -1 || ci.weapon == weap || ci.latchedweapon == weap)
            count++;
    }
    return count;
}

// Takes a position in the class's primary list, not a weapon id. Positions outside the list and
// weapons that are not heavy count as free; the rating plays no part here.
kboolean CG_LimboPanel_WeaponIsDisabled(int index)
{
    if (index < 0 || index >= kClassListSize)
        return kfalse;
    int weapon = CG_LimboPanel_GetPlayerClass()->classWeapons[index];
    if (!CG_IsHeavyWeapon(weapon))
        return kfalse;
    return shareDisables(weapon) ? ktrue : kfalse;
}

// Takes a weapon id and checks the rating as well as the share. For spectators and ids out of
// range the answer is disabled.
kboolean CG_LimboPanel_RealWeaponIsDisabled(int weap)
{
    if (spectatorSelected() || !validWeapon(weap))
        return ktrue;
    LoadoutRules r = panelRules();
    int group = BG_KorvClassToVKR(r.playerClass);
    // One point of leeway: at rating 10 a required 11 is open and a required 12 is locked.
    if (addWrapped(r.rating, 1) < gearDef.requiredSkill[weap][group])
        return ktrue;
    if (!CG_IsHeavyWeapon(weap))
        return kfalse;
    return shareDisables(weap) ? ktrue : kfalse;
}

// number is a position and the result a weapon id, with 0 for none. ignoreDisabled matters for the
// primary slot alone, where it skips the share test.
int CG_LimboPanel_GetWeaponForNumber(int number, int slot, kboolean ignoreDisabled)
{
    if (spectatorSelected())
        return 0;
    LoadoutRules r = panelRules();
    bg_playerclass_t* classInfo = CG_LimboPanel_GetPlayerClass();
    switch (slot)
    {
    case LIMBO_SLOT_PRIMARY:
        if (!ignoreDisabled && CG_LimboPanel_WeaponIsDisabled(number))
        {
            // a disabled first entry falls back to the first free one instead of ending
            // the session
            return number == 0 ? firstEnabledPrimary(classInfo) : classInfo->classWeapons[0];
        }
        return walkList(r, classInfo->classWeapons, number);
    case LIMBO_SLOT_SPECIAL:
        // Calls itself to turn the chosen primary number into an id. This goes one level deep,
        // because the primary case makes no such call.
        return specialFor(number, CG_LimboPanel_GetWeaponForNumber(cgs.ccSelectedWeapon,
                                                                   LIMBO_SLOT_PRIMARY, kfalse));
    default:
        return sidearmFor(r, classInfo->classWeapons2, number);
    }
}

// number is a slot here, not a position in a list.
int CG_LimboPanel_WeaponCount_ForSlot(int number)
{
    LoadoutRules r = panelRules();
    bg_playerclass_t* classInfo = CG_LimboPanel_GetPlayerClass();
    switch (number)
    {
    case LIMBO_SLOT_SPECIAL:
        return countSpecials(r);
    case LIMBO_SLOT_PRIMARY:
        return countPrimaries(r, classInfo->classWeapons);
    default:
    {
        // The sidearm count depends on the primary as it resolves after the share fallback, so
        // teammates' heavy weapons can change it.
        int primary =
            CG_LimboPanel_GetWeaponForNumber(cgs.ccSelectedWeapon, LIMBO_SLOT_PRIMARY, kfalse);
        return countSidearms(r, classInfo->classWeapons2, primary);
    }
    }
}

int CG_LimboPanel_WeaponCount(void)
{
    return CG_LimboPanel_WeaponCount_ForSlot(cgs.ccSelectedWeaponNumber);
}

int CG_LimboPanel_GetSelectedWeaponForSlot(int index)
{
    int number = index == LIMBO_SLOT_SPECIAL   ? cgs.ccSelectedWeapon3
                 : index == LIMBO_SLOT_PRIMARY ? cgs.ccSelectedWeapon
                                               : cgs.ccSelectedWeapon2;
    return CG_LimboPanel_GetWeaponForNumber(number, index, kfalse);
}

// Not a pure getter: a primary the share has closed since it was chosen is reset to 0 in cgs
// before it is returned.
int CG_LimboPanel_GetSelectedWeaponNum(void)
{
    switch (cgs.ccSelectedWeaponNumber)
    {
    case LIMBO_SLOT_PRIMARY:
        if (CG_LimboPanel_WeaponIsDisabled(cgs.ccSelectedWeapon))
            cgs.ccSelectedWeapon = 0;
        return cgs.ccSelectedWeapon;
    case LIMBO_SLOT_SPECIAL:
        return cgs.ccSelectedWeapon3;
    default:
        return cgs.ccSelectedWeapon2;
    }
}

int CG_LimboPanel_GetSelectedWeapon(void)
{
    // Must come first, since it may reset the primary number that the lookup below depends on.
    int number = CG_LimboPanel_GetSelectedWeaponNum();
    return CG_LimboPanel_GetWeaponForNumber(number, cgs.ccSelectedWeaponNumber, kfalse);
}

int CG_LimboPanel_GetSelectedWeaponStat(void)
{
    return BG_WeapStatForWeapon(CG_LimboPanel_GetSelectedWeapon());
}

// A closed primary is ignored and the old choice stays. The number is not checked against the
// slot's count here, and the stats are requested whether or not the choice changed.
void CG_LimboPanel_SetSelectedWeaponNum(int number)
{
    switch (cgs.ccSelectedWeaponNumber)
    {
    case LIMBO_SLOT_PRIMARY:
        if (!CG_LimboPanel_WeaponIsDisabled(number))
            cgs.ccSelectedWeapon = number;
        break;
    case LIMBO_SLOT_SPECIAL:
        cgs.ccSelectedWeapon3 = number;
        break;
    default:
        cgs.ccSelectedWeapon2 = number;
        break;
    }
    CG_LimboPanel_RequestWeaponStats();
}

// Index 0 writes the primary and other values write the sidearm. There is no share test and no
// stats request, unlike in the function above.
void CG_LimboPanel_SetSelectedWeaponNumForSlot(int index, int number)
{
    if (index)
        cgs.ccSelectedWeapon2 = number;
    else
        cgs.ccSelectedWeapon = number;
}

int CG_LimboPanel_GetMaxObjectives(void)
{
    if (spectatorSelected())
        return 0;
    // atoi gives 0 for text without a leading number, so a missing or empty value means no
    // objectives.
    return std::atoi(Info_ValueForKey(CG_ConfigString(13), "numobjectives"));
}

// The primary is clamped first because the sidearm count is worked out from the primary it
// resolves to.
void CG_LimboPanel_ClampSelection(void)
{
    cgs.ccSelectedWeapon =
        clampNumber(cgs.ccSelectedWeapon, CG_LimboPanel_WeaponCount_ForSlot(LIMBO_SLOT_PRIMARY));
    cgs.ccSelectedWeapon2 =
        clampNumber(cgs.ccSelectedWeapon2, CG_LimboPanel_WeaponCount_ForSlot(LIMBO_SLOT_SIDEARM));
    int specials = CG_LimboPanel_WeaponCount_ForSlot(LIMBO_SLOT_SPECIAL);
    // specials is at least 1, so the result stays at 0 or above.
    if (cgs.ccSelectedWeapon3 >= specials)
        cgs.ccSelectedWeapon3 = specials - 1;
}

// ---- opening

namespace
{
// the number of the player's latched primary among the available entries; the old number
// when the list holds 24 entries and none matches
void selectLatchedPrimary(void)
{
    const bg_playerclass_t* classInfo = CG_LimboPanel_GetPlayerClass();
    LoadoutRules r = panelRules();
    int latched = localClient().latchedweapon;
    int count = 0;
    for (int i = 0; i < kClassListSize; i++)
    {
        int weapon = classInfo->classWeapons[i];
        // The first zero ends the list: the latched weapon was not found, so the first choice is
        // selected.
        if (!weapon)
        {
            cgs.ccSelectedWeapon = 0;
            return;
        }
        if (!weaponAvailable(r, weapon))
            continue;
        // A latched weapon that is locked by now is passed over, and the search runs on to the end
        // of the list.
        if (!CG_LimboPanel_RealWeaponIsDisabled(weapon) && weapon == latched)
        {
            cgs.ccSelectedWeapon = count;
            return;
        }
        // Listed but locked weapons are counted too, because walkList counts them; otherwise the
        // number would point at another weapon.
        count++;
    }
}

// A team that is not in the table becomes 2, the spectator index.
int teamIndex(int team)
{
    for (int i = 0; i < 3; i++)
        if (teamOrder[i] == team)
            return i;
    return 2;
}
} // namespace

void CG_LimboPanel_Setup(void)
{
    cgInput.limboLoadoutModified = kfalse;
    char name[MAX_TOKEN_CHARS];
    trap_Cvar_VariableStringBuffer("name", name, sizeof(name));
    trap_Cvar_Set("limboname", name);

    if (cgs.ccLayers)
        cgs.ccSelectedLayer =
            CG_CurLayerForZ(VKR_HoldFloatToInt(cg.predictedPlayerEntity.lerpOrigin[2]));

    // Once limboLoadoutSelected is set, reopening the panel keeps the team, class and weapon
    // numbers that were there.
    if (!cgInput.limboLoadoutSelected)
    {
        selectLatchedPrimary();
        // Counted after the primary is set, since the primary narrows the sidearms.
        int sidearms = CG_LimboPanel_WeaponCount_ForSlot(LIMBO_SLOT_SIDEARM);
        cgs.ccSelectedWeapon2 = clampNumber(cgs.ccSelectedWeapon2, sidearms);
        int specials = CG_LimboPanel_WeaponCount_ForSlot(LIMBO_SLOT_SPECIAL);
        if (cgs.ccSelectedWeapon3 >= specials)
            cgs.ccSelectedWeapon3 = specials - 1;
        const clientInfo_t& ci = localClient();
        cgs.ccSelectedTeam = teamIndex(ci.team);
        // A spectator keeps the class selected before, so it is still there when he picks a team.
        if (ci.team != TEAM_SPECTATOR)
            cgs.ccSelectedClass = ci.cls;
    }

    CG_LimboPanel_RequestWeaponStats();
    if (spectatorSelected())
    {
        cgs.ccSelectedObjective = 0;
        cgs.ccRequestedObjective = 0;
    }
    else
    {
        cgs.ccSelectedObjective = CG_LimboPanel_GetMaxObjectives();
    }
    CG_LimboPanel_RequestObjective();

    // The panel opens on the primary slot, and a primary closed by the share is replaced by the
    // first choice.
    cgs.ccSelectedWeaponNumber = LIMBO_SLOT_PRIMARY;
    if (CG_LimboPanel_WeaponIsDisabled(cgs.ccSelectedWeapon))
        cgs.ccSelectedWeapon = 0;
}
