// The popup event: its text (worked out from a plain record of the fields and three
// callbacks), icon and headquarters sound from the event entity's fields,
// and the article and name of a picked-up item. Client numbers and configuration-string
// indices come from the network and are checked before use; a value out of range gives
// no text.
#include <climits>
#include <cstdio>

#include "bg_items.h"
#include "bg_shared_misc.h"
#include "cg_hud.h"

namespace
{
// Turns a popup event's entity fields into what the player reads, sees and hears. For the text,
// CG_GetPMItemText copies the fields into a plain record and passes it on with three lookup
// callbacks, and eventText picks the sentence by kind. The meaning of a field changes with the
// kind: action is a team in one case and a state in another. A failed lookup travels back as false
// and ends as a null pointer. Icon and sound read the entity directly.
const int kObjectiveNames = 769;   // constructible and objective names, by index
const int kObjectiveStrings = 911; // item and construction messages, by index

// An out-of-range client number counts as a spectator instead of indexing clientinfo.
int eventLocalTeam(void)
{
    int client = cg.clientNum;
    return client >= 0 && client < MAX_CLIENTS ? cgs.clientinfo[client].team : TEAM_SPECTATOR;
}

const char* teamTextFor(int team)
{
    return team == TEAM_AXIS ? "Terrorists" : team == TEAM_ALLIES ? "Specops" : "Spectators";
}

// the configuration string `base + n`, or null when that is no configuration string
const char* indexedConfig(const vkr_popup_text_api_t* api, int base, int n)
{
    // Comparing with INT_MAX - base keeps the sum from overflowing. The table's upper end is left
    // to the callback, as moduleConfig does with MAX_CONFIGSTRINGS. With base 769, n = 3 asks for
    // string 772.
    if (n < 0 || n > INT_MAX - base)
        return nullptr;
    return api->config(base + n);
}

// format must contain exactly one %s. When the lookup fails, out is left untouched.
bool withConfig(const vkr_popup_text_api_t* api, const char* format, int base, int n, char* out,
                int size)
{
    const char* text = indexedConfig(api, base, n);
    if (!text)
        return false;
    Com_sprintf(out, size, format, text);
    return true;
}

bool withName(const vkr_popup_text_api_t* api, const char* format, int client, char* out, int size)
{
    const char* name = api->name(client);
    if (!name)
        return false;
    Com_sprintf(out, size, format, name);
    return true;
}

bool messageText(const vkr_popup_text_t* s, const vkr_popup_text_api_t* api, char* out, int size)
{
    static const char* const messages[] = {"%s^7 has received the bomb^7!",
                                           "%s^7 has dropped the bomb^7!",
                                           "%s^7 has picked up the bomb^7!", "%s^7 is the VIP^7!",
                                           "%s^7 has dropped the VIP's files^7!"};
    // action is the team the message is meant for, and it is compared with the snapshot's team,
    // not with localTeam. density then selects the sentence.
    if (s->action != s->snapshotTeam)
        return false;
    if (s->density < 0 || s->density >= (int)(sizeof(messages) / sizeof(messages[0])))
        return false;
    return withName(api, messages[s->density], s->client, out, size);
}

bool minesText(const vkr_popup_text_t* s, const vkr_popup_text_api_t* api, char* out, int size)
{
    // Here action names the team that is not told of the find, so its own players get no text.
    if (s->localTeam == s->action)
        return false;
    const char* name = api->name(s->client);
    if (!name)
        return false;
    // the name is kept before the location routine may reuse a buffer
    char who[64];
    K_strncpyz(who, name, sizeof(who));
    Com_sprintf(out, size, "Spotted by %s^7 at %s", who, api->location(s->origin));
    return true;
}

bool eventText(const vkr_popup_text_t* s, const vkr_popup_text_api_t* api, char* out, int size)
{
    int action = s->action, n = s->client, density = s->density;
    switch (s->kind)
    {
    case PM_DYNAMITE:
        if (action == 0)
            return withConfig(api, "Planted at %s.", kObjectiveNames, n, out, size);
        if (action == 1)
            return withConfig(api, "Defused at %s.", kObjectiveNames, n, out, size);
        return false;
    case PM_CONSTRUCTION:
        if (action == 0)
            return withConfig(api, "%s has been constructed.", kObjectiveNames, n, out, size);
        // With -1 the configuration string is the whole message, not a name set into a sentence.
        if (action == -1)
            return withConfig(api, "%s", kObjectiveStrings, n, out, size);
        return false;
    case PM_MINES:
        return minesText(s, api, out, size);
    case PM_MESSAGE:
        return messageText(s, api, out, size);
    case PM_OBJECTIVE:
    {
        const char* side = action == TEAM_ALLIES ? "Specops" : "Terrorist";
        const char* what = indexedConfig(api, kObjectiveStrings, n);
        // density is checked before the sentence is chosen, because the choice below treats
        // whatever is not 0 as a return.
        if (!what || (density != 0 && density != 1))
            return false;
        Com_sprintf(out, size, density == 0 ? "%s have stolen %s!" : "%s have returned %s!", side,
                    what);
        return true;
    }
    case PM_DESTRUCTION:
        if (action == 0)
            return withConfig(api, "%s has been damaged.", kObjectiveNames, n, out, size);
        if (action == 1)
            return withConfig(api, "%s has been destroyed.", kObjectiveNames, n, out, size);
        return false;
    case PM_TEAM:
        // density separates leaving (1) from joining (0); the team in action matters only for
        // joining.
        if (density == 1)
            return withName(api, "%s^7 disconnected", n, out, size);
        if (density == 0)
        {
            const char* name = api->name(n);
            if (!name)
                return false;
            Com_sprintf(out, size, "%s^7 has joined the %s^7!", name, teamTextFor(action));
            return true;
        }
        return false;
    default:
        return false;
    }
}

// the module's answers for the text routine
const char* moduleConfig(int index)
{
    // Null is the callbacks' sign for an index out of range, and the text routines answer it by
    // giving no text.
    return index >= 0 && index < MAX_CONFIGSTRINGS ? CG_ConfigString(index) : nullptr;
}

const char* moduleClientName(int client)
{
    return client >= 0 && client < MAX_CLIENTS ? cgs.clientinfo[client].name : nullptr;
}

const char* moduleLocation(const vec3_t origin)
{
    return BG_GetLocationString(origin);
}
} // namespace

// Once out is known to be usable, a false result leaves it an empty string, so a caller that
// ignores the result still holds a valid text.
kboolean VKR_GetPMItemText(const vkr_popup_text_t* s, const vkr_popup_text_api_t* api, char* out,
                           int size)
{
    if (!out || size <= 0)
        return kfalse;
    out[0] = '\0';
    if (!s || !api || !api->config || !api->name || !api->location)
        return kfalse;
    if (eventText(s, api, out, size))
        return ktrue;
    out[0] = '\0';
    return kfalse;
}

const char* CG_GetPMItemText(centity_t* cent)
{
    if (!cent)
        return nullptr;
    const entityState_t* es = &cent->currentState;
    // the message kind reads the snapshot's team: without a snapshot it has no text
    if (es->effect1Time == PM_MESSAGE && !cg.snap)
        return nullptr;
    vkr_popup_text_t s;
    s.kind = es->effect1Time;
    s.action = es->effect2Time;
    s.client = es->effect3Time;
    s.density = es->density;
    s.localTeam = eventLocalTeam();
    s.snapshotTeam = cg.snap ? cg.snap->ps.persistant[PERS_TEAM] : TEAM_FREE;
    VectorCopy(es->origin, s.origin);
    static const vkr_popup_text_api_t api = {moduleConfig, moduleClientName, moduleLocation};
    // The returned pointer refers to this one buffer, so the next call overwrites the text; a
    // caller that keeps it longer must copy it.
    static char text[MAX_STRING_CHARS];
    return VKR_GetPMItemText(&s, &api, text, sizeof(text)) ? text : nullptr;
}

qhandle_t CG_GetPMItemIcon(centity_t* cent)
{
    if (!cent)
        return 0;
    const entityState_t* es = &cent->currentState;
    switch (es->effect1Time)
    {
    case PM_MINES:
        // The inversion matches minesText: effect2Time is the team that is not told, so Axis there
        // selects the Allied image for the players who are.
        return es->effect2Time == TEAM_AXIS ? cgHudMedia.pmImageAlliesMine
                                            : cgHudMedia.pmImageAxisMine;
    case PM_CONSTRUCTION:
        return es->density == 1 ? cgHudMedia.pmImageAxisConstruct
                                : cgHudMedia.pmImageAlliesConstruct;
    default:
        // The kind comes from the event and indexes pmImages directly, so both ends are checked; 0
        // stands for no icon.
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
        // The same condition as in minesText, so sound and text reach the same players. The script
        // is that of the side opposite effect2Time.
        if (eventLocalTeam() != es->effect2Time)
            sound = axis ? "allies_hq_mines_spotted" : "axis_hq_mines_spotted";
        break;
    case PM_DYNAMITE:
    {
        // For dynamite effect2Time holds the action, 1 for defused and 0 for planted, so the side
        // has to come from teamNum and the axis flag above does not apply.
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
    // An unlisted kind, density or action leaves sound null and plays nothing.
    if (sound)
        CG_SoundPlaySoundScript(sound, nullptr, -1, ktrue);
}

// Apart from the fixed strings, the result lives in the shared storage of va, so it should be used
// or copied before further va calls replace it.
const char* CG_PickupItemText(int item)
{
    if (item < 0 || item >= bg_numItems)
        return "";
    const gitem_t* it = &bg_itemlist[item];
    const char* name = it->pickup_name ? it->pickup_name : "";
    if (it->giType == IT_TEAM)
        return "an Objective";
    // A health item with a third world model takes the article; one without it is given by name
    // alone.
    if (it->giType == IT_HEALTH)
        return it->world_model[2] ? va("a %s", name) : va("%s", name);
    // The article depends on the first letter being an a in either case: "Ammo" gives "an Ammo",
    // while "Knife" gives "a Knife".
    return va((name[0] == 'a' || name[0] == 'A') ? "an %s" : "a %s", name);
}
