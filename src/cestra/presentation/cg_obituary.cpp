// Obituaries: the kill-feed line and the big messages for killer and victim.
#include <cstdio>
#include <cstring>

#include "cg_events.h"
#include "cg_hud.h"
#include "cg_players.h"

// Turns a death event into text: a kill-feed line, a big message for the local killer and a big
// message for the local victim. CG_Obituary reads victim, attacker, means of death and weapon from
// the event. Deaths with a fixed wording mostly end early; the others are put together from two
// coloured names and a weapon tag. Feed lines and the killer's message need messageMode, which
// depends on the game type, while the local victim's message is also built without it.
// cg_killerName outlives the call.
char cg_killerName[36];

namespace
{

const int kGameKorv = 2;
const int kGameLms = 5;
const int kGameBodycount = 7;
// messageText and suicideText switch on this beside the other MOD_ values, so it must differ from
// each of their cases or the switches will not compile.
const int kRoeViolation = MOD_NUM_MODS;
const int kWorld = 1022;

// a name cut to 29 characters behind the colour of its team
void colouredName(const clientInfo_t& ci, char* out, int size)
{
    // The cut keeps the result inside the callers' 32-byte buffers: two colour characters, 29 of
    // the name and the terminator make exactly 32.
    char cut[30];
    K_strncpyz(cut, ci.name, sizeof(cut));
    char colour = ci.team == 1 ? '1' : ci.team == 2 ? '4' : '7';
    std::snprintf(out, (size_t)size, "^%c%s", colour, cut);
}

const char* messageText(int mod)
{
    switch (mod)
    {
    case MOD_WATER:
        return "drowned";
    case MOD_SLIME:
        return "died by toxic materials";
    case MOD_LAVA:
        return "was incinerated";
    case MOD_CRUSH:
        return "was crushed";
    case MOD_TELEFRAG:
    case MOD_TARGET_LASER:
    case MOD_TRIGGER_HURT:
        return "was killed";
    case MOD_FALLING:
        return "fell to his death";
    case MOD_SUICIDE:
        return "committed suicide";
    case MOD_CRUSH_CONSTRUCTIONDEATH_NOATTACKER:
        return "got buried under a pile of rubble";
    case kRoeViolation:
        return "^2violated ROE";
    default:
        return nullptr;
    }
}

const char* suicideText(int mod)
{
    switch (mod)
    {
    case MOD_PANZERFAUST:
        return "vaporized himself";
    case MOD_GRENADE_LAUNCHER:
        return "dove on his own grenade";
    case MOD_DYNAMITE:
        return "dynamited himself to pieces";
    case MOD_AIRSTRIKE:
        return "obliterated himself";
    case MOD_ARTY:
        return "fired-for-effect on himself";
    case MOD_EXPLOSIVE:
        return "died in his own explosion";
    case kRoeViolation:
        return "^2violated ROE";
    default:
        return "killed himself";
    }
}

// Grenades and dynamite are told by the means of death, whatever the weapon number says. A number
// outside 1 to 63 gives an empty string, so the caller can always print the result.
void weaponText(int mod, int weapon, char* out, int size)
{
    if (mod == MOD_GRENADE_LAUNCHER || mod == MOD_GRENADE_PINEAPPLE)
        std::snprintf(out, (size_t)size, "(GRENADE)");
    else if (mod == MOD_DYNAMITE)
        std::snprintf(out, (size_t)size, "(C4)");
    else if (weapon >= 1 && weapon < 64)
        std::snprintf(out, (size_t)size, "(%s)", CG_WeaponDeployShortName(weapon));
    else
        out[0] = 0;
}

qhandle_t deathIcon(void)
{
    return cgHudMedia.pmImages[3];
}

} // namespace

void CG_Obituary(entityState_t* ent)
{
    int target = ent->otherEntityNum;
    int attacker = ent->otherEntityNum2;
    int mod = ent->eventParm;
    int local = cg.snap ? cg.snap->ps.clientNum : 0;

    if (target < 0 || target >= MAX_CLIENTS)
        CG_Error("CG_Obituary: target out of range");
    // Folding every non-client attacker into kWorld lets the later tests against kWorld guard each
    // use of attacker as an index into clientinfo.
    if (attacker < 0 || attacker >= MAX_CLIENTS)
        attacker = kWorld;
    if (cgs.gametype == kGameLms && cgs.vkrKillMessage == 0 && target != local)
        return;

    const clientInfo_t& victim = cgs.clientinfo[target];
    char targetName[32];
    colouredName(victim, targetName, sizeof(targetName));
    bool suicide = attacker == target;
    bool messageMode = cgs.gametype == kGameKorv || cgs.gametype == kGameBodycount ||
                       (cgs.gametype == kGameLms && cgs.vkrKillMessage >= 1);

    if (messageMode)
    {
        const char* text = messageText(mod);
        if (suicide)
        {
            if (mod == MOD_SWITCHTEAM)
                return;
            // This replaces what messageText found: a client who drowns as his own attacker reads
            // "killed himself", not "drowned".
            text = suicideText(mod);
        }
        // A fixed wording for somebody else ends the call here, and suicideText always supplies
        // one. The local player gets in only for kRoeViolation and then goes on to his big message
        // as well.
        if (text && (target != local || mod == kRoeViolation))
        {
            CG_AddPMItem(PM_DEATH, va("%s %s.", targetName, text), deathIcon());
            if (target != local)
                return;
        }
        if (attacker == local && target != local)
        {
            const char* opening;
            if (victim.team != cgs.clientinfo[local].team)
                opening = "You killed";
            else
                opening =
                    mod == MOD_SWAP_PLACES ? "You swapped places with" : "You killed TEAMMATE";
            CG_AddPMItemBig(3, va("%s %s", CG_TranslateString(opening), targetName), deathIcon());
        }
    }

    char attackerName[32];
    if (attacker != kWorld)
    {
        colouredName(cgs.clientinfo[attacker], attackerName, sizeof(attackerName));
        // Kept without the colour prefix. A death with no client behind it leaves the earlier name
        // in place.
        if (target == local)
            K_strncpyz(cg_killerName, cgs.clientinfo[attacker].name, sizeof(cg_killerName));
    }
    else
        std::snprintf(attackerName, sizeof(attackerName), "^7noname");
    char weapon[80];
    weaponText(mod, ent->modelindex2, weapon, sizeof(weapon));
    // Testing kWorld first matters, because 1022 must not index clientinfo. A suicide also counts
    // as a team kill here, but it is handled before the flag is used for its wording.
    bool teamKill = attacker != kWorld && cgs.clientinfo[attacker].team == victim.team;

    if (messageMode && attacker != kWorld && target != local)
    {
        if (!teamKill)
            CG_AddPMItem(PM_DEATH, va("%s %s %s %s", targetName, "<<<", attackerName, weapon),
                         deathIcon());
        else
            CG_AddPMItem(PM_DEATH,
                         va("%s %s %s %s", targetName, "was killed by TEAMMATE", attackerName, ""),
                         deathIcon());
    }
    // only the local player's own death gets the big message
    if (target != local)
        return;
    if (mod == kRoeViolation)
        CG_AddPMItemBig(3, "^2You violated ROE", deathIcon());
    else if (attacker == kWorld || suicide)
        CG_AddPMItemBig(3, "You killed yourself", deathIcon());
    else
        CG_AddPMItemBig(3,
                        va("%s %s %s",
                           teamKill ? "You were killed by TEAMMATE" : "You were killed by",
                           attackerName, weapon),
                        deathIcon());
}
