// Class and weapons for library bots, drawn among what the map's gear allows.
#include "g_vexabot.h"

// The classes VKR_VexaSelectLoadout draws from. They must stay the same numbers that
// VKR_VexaClassValid accepts, or a listed class would get no weapons.
static const int vexaClasses[3] = {0, 2, 4};

static kboolean NeverChosen(int weapon)
{
    // These weapon numbers are refused before the gear is looked at, in either slot.
    return weapon == 1 || weapon == 4 || weapon == 9 || weapon == 15 || weapon == 30 ? ktrue
                                                                                     : kfalse;
}

static kboolean OnPlayingTeam(const gclient_t* client)
{
    return client->sess.sessionTeam == TEAM_AXIS || client->sess.sessionTeam == TEAM_ALLIES
               ? ktrue
               : kfalse;
}

int VKR_VexaClassValid(int playerClass)
{
    return playerClass == 0 || playerClass == 2 || playerClass == 4 ? 1 : 0;
}

int VKR_VexaWeaponAvailable(gentity_t* ent, int playerClass, int weapon, int slot, int primary)
{
    // Answers for one weapon in one slot. For slot 1 primary is ignored and callers pass 0; for
    // slot 2 it is the primary the sidearm has to go with.
    if (NeverChosen(weapon))
        return 0;
    if (!ent || !ent->client || !(ent->r.svFlags & SVF_BOT))
        return 0;
    if (!VKR_VexaClassValid(playerClass) || !gearDef.parsed)
        return 0;
    gclient_t* client = ent->client;
    // The range test must come before the lookups below, which use weapon as an index into gearDef
    // and weaponDef.
    if (!OnPlayingTeam(client) || weapon < 1 || weapon > 63)
        return 0;
    if ((slot != 1 && slot != 2) || gearDef.slot[weapon] != slot)
        return 0;
    // With g_knifeonly at 1 every weapon is refused here, which is why VKR_VexaSelectLoadout
    // handles that mode on its own path.
    if (!weaponDef[weapon].parsed || g_knifeonly.integer == 1)
        return 0;
    // The converted class indexes the skill points and the required skills, hence the check for 0
    // to 2.
    int group = BG_KorvClassToVKR(playerClass);
    if (group < 0 || group > 2)
        return 0;
    int skill = G_SkillFromPoints(client->sess.skillpoints[group]);
    if (!BG_WeaponIsAvailable(weapon, gearDef.requiredSkill[weapon][group], gearDef.team[weapon],
                              skill, client->sess.sessionTeam))
        return 0;
    if (slot == 1)
        return G_IsWeaponDisabled(ent, (weapon_t)weapon) ? 0 : 1;
    return primary >= 1 && primary <= 63 && BG_SidearmAvailableForPrimary(weapon, primary) ? 1 : 0;
}

typedef struct
{
    int playerClass;
    int primary;
    int secondary;
} vexaLoadout_t;

// one drawn pair for the class, or false when it allows none
static kboolean ChoosePairForClass(gentity_t* ent, int playerClass, int primary, int secondary,
                                   vexaLoadout_t* out)
{
    // Holds at most one pair per primary, so 63 entries at most.
    vexaLoadout_t pairs[64];
    int numPairs = 0;
    // -1 means any primary; a given number makes the loop run once, for that weapon alone.
    int first = primary == -1 ? 1 : primary;
    int last = primary == -1 ? 63 : primary;
    for (int p = first; p <= last; p++)
    {
        if (!VKR_VexaWeaponAvailable(ent, playerClass, p, 1, 0))
            continue;
        if (secondary == -1)
        {
            int sidearms[64];
            int numSidearms = 0;
            for (int s = 1; s <= 63; s++)
                if (VKR_VexaWeaponAvailable(ent, playerClass, s, 2, p))
                    sidearms[numSidearms++] = s;
            // One sidearm is drawn per primary and the primary afterwards, so a primary with many
            // sidearms is no likelier than one with few. With A allowing one sidearm and B three,
            // A comes up about half the time.
            if (numSidearms)
                pairs[numPairs++] = {playerClass, p, sidearms[rand() % numSidearms]};
        }
        else if (VKR_VexaWeaponAvailable(ent, playerClass, secondary, 2, p))
            pairs[numPairs++] = {playerClass, p, secondary};
    }
    if (!numPairs)
        return kfalse;
    *out = pairs[rand() % numPairs];
    return ktrue;
}

int VKR_VexaSelectLoadout(gentity_t* ent, int playerClass, int primary, int secondary)
{
    // -1 stands for any class, primary or secondary. The session is written only after a choice
    // exists, so a return of 0 leaves the earlier loadout as it was.
    if (!ent || !ent->client || !(ent->r.svFlags & SVF_BOT))
        return 0;
    if (playerClass != -1 && !VKR_VexaClassValid(playerClass))
        return 0;
    if (!OnPlayingTeam(ent->client))
        return 0;

    vexaLoadout_t choices[3];
    int numChoices = 0;
    // Needs both weapons left open. A named weapon in knife-only mode goes the normal way and is
    // refused.
    kboolean knifeOnly =
        g_knifeonly.integer == 1 && primary == -1 && secondary == -1 ? ktrue : kfalse;
    for (int c : vexaClasses)
    {
        if (playerClass != -1 && c != playerClass)
            continue;
        // The knife-only entry carries 0 for both weapons, with just the class left to draw.
        if (knifeOnly)
            choices[numChoices++] = {c, 0, 0};
        else if (ChoosePairForClass(ent, c, primary, secondary, &choices[numChoices]))
            numChoices++;
    }
    // Also keeps the modulo below from dividing by zero.
    if (!numChoices)
        return 0;
    const vexaLoadout_t& chosen = choices[rand() % numChoices];
    clientSession_t& sess = ent->client->sess;
    sess.latchPlayerType = chosen.playerClass;
    sess.latchPlayerWeapon = chosen.primary;
    sess.latchPlayerWeapon2 = chosen.secondary;
    sess.latchPlayerWeapon3 = 0;
    return 1;
}
