// The popup event: its text, icon and headquarters sound from the event entity's fields,
// and the article and name of a picked-up item. Client numbers and configuration-string
// indices come from the network and are checked before use; a value out of range gives
// no text.
#include <cstdio>

#include "bg_items.h"
#include "bg_shared_misc.h"
#include "cg_hud.h"

namespace
{
const int kObjectiveNames = 769;   // constructible and objective names, by index
const int kObjectiveStrings = 911; // item and construction messages, by index

// the configuration string `base + n`, or null when that is no configuration string
const char* indexedConfig(int base, int n)
{
    if (n < 0 || n >= MAX_CONFIGSTRINGS - base)
        return nullptr;
    return CG_ConfigString(base + n);
}

const char* clientName(int client)
{
    if (client < 0 || client >= MAX_CLIENTS)
        return nullptr;
    return cgs.clientinfo[client].name;
}

int eventLocalTeam(void)
{
    int client = cg.clientNum;
    return client >= 0 && client < MAX_CLIENTS ? cgs.clientinfo[client].team : TEAM_SPECTATOR;
}

const char* withConfig(const char* format, int base, int n)
{
    const char* text = indexedConfig(base, n);
    return text ? va(format, text) : nullptr;
}

const char* withName(const char* format, int client)
{
    const char* name = clientName(client);
    return name ? va(format, name) : nullptr;
}

const char* teamTextFor(int team)
{
    return team == TEAM_AXIS ? "Terrorists" : team == TEAM_ALLIES ? "Specops" : "Spectators";
}
} // namespace

const char* CG_GetPMItemText(centity_t* cent)
{
    if (!cent)
        return nullptr;
    const entityState_t* es = &cent->currentState;
    int action = es->effect2Time, n = es->effect3Time, density = es->density;
    switch (es->effect1Time)
    {
    case PM_DYNAMITE:
        if (action == 0)
            return withConfig("Planted at %s.", kObjectiveNames, n);
        if (action == 1)
            return withConfig("Defused at %s.", kObjectiveNames, n);
        return nullptr;
    case PM_CONSTRUCTION:
        if (action == 0)
            return withConfig("%s has been constructed.", kObjectiveNames, n);
        if (action == -1)
            return indexedConfig(kObjectiveStrings, n);
        return nullptr;
    case PM_MINES:
    {
        if (eventLocalTeam() == action)
            return nullptr;
        const char* name = clientName(n);
        if (!name)
            return nullptr;
        char who[64];
        K_strncpyz(who, name, sizeof(who));
        return va("Spotted by %s^7 at %s", who, BG_GetLocationString(es->origin));
    }
    case PM_MESSAGE:
    {
        static const char* const messages[] = {
            "%s^7 has received the bomb^7!", "%s^7 has dropped the bomb^7!",
            "%s^7 has picked up the bomb^7!", "%s^7 is the VIP^7!",
            "%s^7 has dropped the VIP's files^7!"};
        if (!cg.snap || action != cg.snap->ps.persistant[PERS_TEAM])
            return nullptr;
        if (density < 0 || density >= (int)(sizeof(messages) / sizeof(messages[0])))
            return nullptr;
        return withName(messages[density], n);
    }
    case PM_OBJECTIVE:
    {
        const char* side = action == TEAM_ALLIES ? "Specops" : "Terrorist";
        const char* what = indexedConfig(kObjectiveStrings, n);
        if (!what || (density != 0 && density != 1))
            return nullptr;
        return va(density == 0 ? "%s have stolen %s!" : "%s have returned %s!", side, what);
    }
    case PM_DESTRUCTION:
        if (action == 0)
            return withConfig("%s has been damaged.", kObjectiveNames, n);
        if (action == 1)
            return withConfig("%s has been destroyed.", kObjectiveNames, n);
        return nullptr;
    case PM_TEAM:
        if (density == 1)
            return withName("%s^7 disconnected", n);
        if (density == 0)
        {
            const char* name = clientName(n);
            return name ? va("%s^7 has joined the %s^7!", name, teamTextFor(action)) : nullptr;
        }
        return nullptr;
    default:
        return nullptr;
    }
}

qhandle_t CG_GetPMItemIcon(centity_t* cent)
{
    if (!cent)
        return 0;
    const entityState_t* es = &cent->currentState;
    switch (es->effect1Time)
    {
    case PM_MINES:
        return es->effect2Time == TEAM_AXIS ? cgHudMedia.pmImageAlliesMine
                                            : cgHudMedia.pmImageAxisMine;
    case PM_CONSTRUCTION:
        return es->density == 1 ? cgHudMedia.pmImageAxisConstruct
                                : cgHudMedia.pmImageAlliesConstruct;
    default:
        if (es->effect1Time < 0 || es->effect1Time >= PM_IMAGE_COUNT)
            return 0;
        return cgHudMedia.pmImages[es->effect1Time];
    }
}

void CG_PlayPMItemSound(centity_t* cent)
{
    if (!cent)
        return;
    const entityState_t* es = &cent->currentState;
    const char* sound = nullptr;
    bool axis = es->effect2Time == TEAM_AXIS;
    switch (es->effect1Time)
    {
    case PM_OBJECTIVE:
        if (es->density == 1)
            sound = axis ? "axis_hq_objective_secure" : "allies_hq_objective_secure";
        else if (es->density == 0)
            sound = axis ? "axis_hq_objective_taken" : "allies_hq_objective_taken";
        break;
    case PM_MINES:
        if (eventLocalTeam() != es->effect2Time)
            sound = axis ? "allies_hq_mines_spotted" : "axis_hq_mines_spotted";
        break;
    case PM_DYNAMITE:
    {
        bool axisTeam = es->teamNum == TEAM_AXIS;
        if (es->effect2Time == 1)
            sound = axisTeam ? "axis_hq_dynamite_defused" : "allies_hq_dynamite_defused";
        else if (es->effect2Time == 0)
            sound = axisTeam ? "axis_hq_dynamite_planted" : "allies_hq_dynamite_planted";
        break;
    }
    default:
        break;
    }
    if (sound)
        CG_SoundPlaySoundScript(sound, nullptr, -1, ktrue);
}

const char* CG_PickupItemText(int item)
{
    if (item < 0 || item >= bg_numItems)
        return "";
    const gitem_t* it = &bg_itemlist[item];
    const char* name = it->pickup_name ? it->pickup_name : "";
    if (it->giType == IT_TEAM)
        return "an Objective";
    if (it->giType == IT_HEALTH)
        return it->world_model[2] ? va("a %s", name) : va("%s", name);
    return va((name[0] == 'a' || name[0] == 'A') ? "an %s" : "a %s", name);
}
