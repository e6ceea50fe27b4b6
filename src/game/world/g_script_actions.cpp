// The action table of the map script and the flow actions that steer scripts:
// waiting, triggering other handlers and the accumulators. The other groups of
// actions bring their own rows, bound into the table at level start.
#include <cstdlib>
#include <cstring>

#include "g_script.h"
#include "g_script_entities.h"

#define SCRIPT_NAME_CHARS 64

// a row no group has claimed: finished at once
static kboolean G_ScriptAction_NotBuilt(gentity_t* ent, char* params)
{
    (void)ent;
    (void)params;
    return ktrue;
}

static kboolean G_ScriptAction_Wait(gentity_t* ent, char* params)
{
    const char* p = params;
    char* token = COM_ParseExt(&p, kfalse);
    if (!token[0])
        G_Error("G_Scripting: wait must have a duration\n");

    int since = ent->scriptStatus.scriptStackChangeTime;
    if (!K_stricmp(token, "random"))
    {
        token = COM_ParseExt(&p, kfalse);
        if (!token[0])
            G_Error("G_Scripting: wait random must have a min duration\n");
        int min = atoi(token);
        token = COM_ParseExt(&p, kfalse);
        if (!token[0])
            G_Error("G_Scripting: wait random must have a max duration\n");
        int max = atoi(token);
        if (level.time < since + min)
            return kfalse;
        if (level.time > since + max)
            return ktrue;
        // a window shorter than 50 ms gives no divisor: the wait ends now
        int n = (int)((max - min) * 0.02);
        if (n <= 0)
            return ktrue;
        return (rand() % n) == 0 ? ktrue : kfalse;
    }
    return level.time > since + atoi(token) ? ktrue : kfalse;
}

static kboolean Script_IsBotClient(const gentity_t* ent)
{
    return (ent->client && (ent->r.svFlags & SVF_BOT)) ? ktrue : kfalse;
}

// Raises "trigger" on every entity with the script name (or every scripted one for
// "global"). False when the caller's own handler was replaced by it.
static kboolean Script_TriggerNamed(gentity_t* ent, const char* name, const char* identifier,
                                    kboolean botsTooAndGlobal)
{
    int oldId = ent->scriptStatus.scriptId;
    kboolean global = !K_stricmp(name, "global") ? ktrue : kfalse;
    kboolean reached = kfalse;
    kboolean selfReached = kfalse;
    for (int i = 0; i < level.num_entities; i++)
    {
        gentity_t* target = &g_entities[i];
        if (!target->inuse || !target->scriptName || !target->scriptName[0])
            continue;
        if (!global && K_stricmp(target->scriptName, name))
            continue;
        reached = ktrue;
        if (target == ent)
            selfReached = ktrue;
        if (botsTooAndGlobal && Script_IsBotClient(target))
            Bot_ScriptEvent(i, "trigger", identifier);
        else
            G_Script_ScriptEvent(target, "trigger", identifier);
    }
    if (!reached)
    {
        char clean[SCRIPT_NAME_CHARS];
        G_Printf("G_Scripting: trigger has unknown name: %s\n", G_SCRIPT_PRINTABLE(name, clean));
        return ktrue;
    }
    return (selfReached && ent->scriptStatus.scriptId != oldId) ? kfalse : ktrue;
}

// reads "name identifier" for a trigger; both are required
static void Script_ReadTriggerWords(const char** p, const char* params, char* name,
                                    char* identifier)
{
    K_strncpyz(name, COM_ParseExt(p, kfalse), SCRIPT_NAME_CHARS);
    K_strncpyz(identifier, COM_ParseExt(p, kfalse), SCRIPT_NAME_CHARS);
    char clean[G_MAX_SCRIPT_PARAM_CHARS];
    if (!name[0] || !identifier[0])
        G_Error("G_Scripting: trigger must have a name and an identifier: %s\n",
                G_SCRIPT_PRINTABLE(params, clean));
}

static kboolean G_ScriptAction_Trigger(gentity_t* ent, char* params)
{
    const char* p = params;
    char name[SCRIPT_NAME_CHARS], identifier[SCRIPT_NAME_CHARS];
    Script_ReadTriggerWords(&p, params ? params : "", name, identifier);

    if (!K_stricmp(name, "self"))
    {
        int oldId = ent->scriptStatus.scriptId;
        G_Script_ScriptEvent(ent, "trigger", identifier);
        return ent->scriptStatus.scriptId == oldId ? ktrue : kfalse;
    }
    if (!K_stricmp(name, "player"))
    {
        for (int i = 0; i < level.maxclients && i < MAX_CLIENTS; i++)
            if (level.clients[i].pers.connected == CON_CONNECTED)
                G_Script_ScriptEvent(&g_entities[i], "trigger", identifier);
        return ktrue;
    }
    if (!K_stricmp(name, "activator"))
    {
        gentity_t* activator = ent->activator;
        if (activator && Script_IsBotClient(activator) && activator->health > 0)
            Bot_ScriptEvent(activator->s.number, "trigger", identifier);
        return ktrue;
    }
    return Script_TriggerNamed(ent, name, identifier, ktrue);
}

typedef struct
{
    int* value;
    kboolean entityBuffers; // "set_to_dynamitecount" exists only for these
} scriptAccum_t;

// armed dynamites at a target: none while the explosives are not in the game
static int Script_ArmedDynamiteAt(gentity_t* target)
{
    (void)target;
    return 0;
}

static int Script_AccumValueWord(const char** p, const char* command)
{
    char* token = COM_ParseExt(p, kfalse);
    if (!token[0])
        G_Error("Scripting: accum %s requires a parameter\n", command);
    return atoi(token);
}

static unsigned Script_Bit(int n)
{
    return 1u << ((unsigned)n % 32u);
}

static kboolean Script_AccumCommand(gentity_t* ent, scriptAccum_t accum, const char** p,
                                    const char* params)
{
    char command[MAX_TOKEN_CHARS];
    K_strncpyz(command, COM_ParseExt(p, kfalse), sizeof(command));
    if (!command[0])
        G_Error("G_Scripting: accum without a command\n");
    char cleanCommand[MAX_TOKEN_CHARS];
    G_SCRIPT_PRINTABLE(command, cleanCommand);
    int* v = accum.value;

    if (!K_stricmp(command, "set_to_dynamitecount") && accum.entityBuffers)
    {
        char* name = COM_ParseExt(p, kfalse);
        if (!name[0])
            G_Error("Scripting: accum %s requires a parameter\n", cleanCommand);
        gentity_t* target = G_FindByTargetname(nullptr, name);
        if (!target)
            G_Error("Scripting: accum %s could not find target\n", cleanCommand);
        *v = Script_ArmedDynamiteAt(target);
        return ktrue;
    }

    static const char* const known[] = {"inc",
                                        "abort_if_less_than",
                                        "abort_if_greater_than",
                                        "abort_if_not_equal",
                                        "abort_if_not_equals",
                                        "abort_if_equal",
                                        "bitset",
                                        "bitreset",
                                        "abort_if_bitset",
                                        "abort_if_not_bitset",
                                        "set",
                                        "random",
                                        "trigger_if_equal",
                                        "wait_while_equal"};
    kboolean isKnown = kfalse;
    for (const char* k : known)
        if (!K_stricmp(command, k))
            isKnown = ktrue;
    char clean[G_MAX_SCRIPT_PARAM_CHARS];
    if (!isKnown)
        G_Error("Scripting: accum %s: unknown command\n", G_SCRIPT_PRINTABLE(params, clean));

    int n = Script_AccumValueWord(p, cleanCommand);
    kboolean abort = kfalse;
    if (!K_stricmp(command, "inc"))
        *v = (int)((unsigned)*v + (unsigned)n);
    else if (!K_stricmp(command, "abort_if_less_than"))
        abort = *v < n ? ktrue : kfalse;
    else if (!K_stricmp(command, "abort_if_greater_than"))
        abort = *v > n ? ktrue : kfalse;
    else if (!K_stricmp(command, "abort_if_not_equal") ||
             !K_stricmp(command, "abort_if_not_equals"))
        abort = *v != n ? ktrue : kfalse;
    else if (!K_stricmp(command, "abort_if_equal"))
        abort = *v == n ? ktrue : kfalse;
    else if (!K_stricmp(command, "bitset"))
        *v = (int)((unsigned)*v | Script_Bit(n));
    else if (!K_stricmp(command, "bitreset"))
        *v = (int)((unsigned)*v & ~Script_Bit(n));
    else if (!K_stricmp(command, "abort_if_bitset"))
        abort = ((unsigned)*v & Script_Bit(n)) ? ktrue : kfalse;
    else if (!K_stricmp(command, "abort_if_not_bitset"))
        abort = ((unsigned)*v & Script_Bit(n)) ? kfalse : ktrue;
    else if (!K_stricmp(command, "set"))
        *v = n;
    else if (!K_stricmp(command, "random"))
        *v = n ? rand() % n : 0; // "random 0" has nothing to divide by
    else if (!K_stricmp(command, "wait_while_equal"))
        return *v == n ? kfalse : ktrue;
    else if (!K_stricmp(command, "trigger_if_equal"))
    {
        if (*v != n)
            return ktrue;
        char name[SCRIPT_NAME_CHARS], identifier[SCRIPT_NAME_CHARS];
        Script_ReadTriggerWords(p, params, name, identifier);
        return Script_TriggerNamed(ent, name, identifier, kfalse);
    }

    if (abort)
        G_Script_AbortHandler(ent);
    return ktrue;
}

// reads the buffer index of an accumulator action within 0 .. count - 1
static int Script_AccumIndex(const char** p, int count)
{
    char* token = COM_ParseExt(p, kfalse);
    if (!token[0])
        G_Error("G_Scripting: accum without a buffer index\n");
    int index = atoi(token);
    if (index < 0 || index >= count)
        G_Error("G_Scripting: accum buffer is outside range (0 - %i)\n", count);
    return index;
}

static kboolean G_ScriptAction_Accum(gentity_t* ent, char* params)
{
    const char* p = params;
    int index = Script_AccumIndex(&p, 10);
    scriptAccum_t accum = {&ent->scriptAccumBuffer[index], ktrue};
    return Script_AccumCommand(ent, accum, &p, params ? params : "");
}

static kboolean G_ScriptAction_GlobalAccum(gentity_t* ent, char* params)
{
    const char* p = params;
    int index = Script_AccumIndex(&p, 8);
    scriptAccum_t accum = {&level.globalAccumBuffer[index], kfalse};
    return Script_AccumCommand(ent, accum, &p, params ? params : "");
}

// cvars a map may not change: read-only, init, latched and cheat-protected ones
static kboolean Script_CvarIsProtected(const char* name)
{
    const int protectedFlags = 16 | 32 | 64 | 512;
    if (!K_stricmp(name, "sv_cheats")) // the host keeps it read-only
        return ktrue;
    for (int i = 0; i < gameCvarTableSize; i++)
        if (gameCvarTable[i].cvarName && !K_stricmp(gameCvarTable[i].cvarName, name))
            return (gameCvarTable[i].cvarFlags & protectedFlags) ? ktrue : kfalse;
    return kfalse;
}

static kboolean G_ScriptAction_Cvar(gentity_t* ent, char* params)
{
    const char* p = params;
    char name[MAX_QPATH], command[MAX_TOKEN_CHARS];
    K_strncpyz(name, COM_ParseExt(&p, kfalse), sizeof(name));
    if (!name[0])
        G_Error("G_Scripting: cvar without a cvar name\n");
    K_strncpyz(command, COM_ParseExt(&p, kfalse), sizeof(command));
    if (!command[0])
        G_Error("G_Scripting: cvar without a command\n");
    char cleanCommand[MAX_TOKEN_CHARS];
    G_SCRIPT_PRINTABLE(command, cleanCommand);

    static const char* const known[] = {"inc",
                                        "abort_if_less_than",
                                        "abort_if_greater_than",
                                        "abort_if_not_equal",
                                        "abort_if_not_equals",
                                        "abort_if_equal",
                                        "abort_if_equals",
                                        "bitset",
                                        "bitreset",
                                        "abort_if_bitset",
                                        "abort_if_not_bitset",
                                        "set",
                                        "random",
                                        "trigger_if_equal",
                                        "wait_while_equal"};
    kboolean isKnown = kfalse;
    for (const char* k : known)
        if (!K_stricmp(command, k))
            isKnown = ktrue;
    char clean[G_MAX_SCRIPT_PARAM_CHARS];
    if (!isKnown)
        G_Error("G_Scripting: cvar %s: unknown command\n", G_SCRIPT_PRINTABLE(params, clean));
    char* token = COM_ParseExt(&p, kfalse);
    if (!token[0])
        G_Error("G_Scripting: cvar %s requires a parameter\n", cleanCommand);
    int n = atoi(token);
    int v = trap_Cvar_VariableIntegerValue(name);

    kboolean abort = kfalse;
    if (!K_stricmp(command, "inc"))
    {
        char cleanName[MAX_QPATH];
        if (Script_CvarIsProtected(name))
            G_Printf("G_Scripting: cvar %s is protected; not changed\n",
                     G_SCRIPT_PRINTABLE(name, cleanName));
        else
            trap_Cvar_Set(name, va("%i", (int)((unsigned)v + 1u)));
    }
    else if (!K_stricmp(command, "abort_if_less_than"))
        abort = v < n ? ktrue : kfalse;
    else if (!K_stricmp(command, "abort_if_greater_than"))
        abort = v > n ? ktrue : kfalse;
    else if (!K_stricmp(command, "abort_if_not_equal") ||
             !K_stricmp(command, "abort_if_not_equals"))
        abort = v != n ? ktrue : kfalse;
    else if (!K_stricmp(command, "abort_if_equal") || !K_stricmp(command, "abort_if_equals"))
        abort = v == n ? ktrue : kfalse;
    else if (!K_stricmp(command, "abort_if_bitset"))
        abort = ((unsigned)v & Script_Bit(n)) ? ktrue : kfalse;
    else if (!K_stricmp(command, "abort_if_not_bitset"))
        abort = ((unsigned)v & Script_Bit(n)) ? kfalse : ktrue;
    else if (!K_stricmp(command, "wait_while_equal"))
        return v == n ? kfalse : ktrue;
    else if (!K_stricmp(command, "trigger_if_equal"))
    {
        if (v != n)
            return ktrue;
        char tname[SCRIPT_NAME_CHARS], identifier[SCRIPT_NAME_CHARS];
        Script_ReadTriggerWords(&p, params, tname, identifier);
        return Script_TriggerNamed(ent, tname, identifier, kfalse);
    }
    // "set", "bitset", "bitreset" and "random" leave the cvar as it is
    if (abort)
        G_Script_AbortHandler(ent);
    return ktrue;
}

#define SCRIPT_ROW(word, fn)                                                                       \
    {                                                                                              \
        word, fn, 0                                                                                \
    }
#define SCRIPT_LATER(word)                                                                         \
    {                                                                                              \
        word, G_ScriptAction_NotBuilt, 0                                                           \
    }

// clang-format off
g_script_stack_action_t gScriptActions[] = {
    SCRIPT_LATER("km_camo"), SCRIPT_LATER("km_set_demolition_team"),
    SCRIPT_LATER("km_set_vip_team"), SCRIPT_LATER("km_set_hostage_team"),
    SCRIPT_LATER("km_set_round_fraglimit"), SCRIPT_LATER("km_set_round_AAbasetime"),
    SCRIPT_LATER("km_addscore"), SCRIPT_LATER("score"), SCRIPT_LATER("gotomarker"),
    SCRIPT_LATER("playsound"), SCRIPT_LATER("playanim"),
    SCRIPT_ROW("wait", G_ScriptAction_Wait), SCRIPT_ROW("trigger", G_ScriptAction_Trigger),
    SCRIPT_LATER("alertentity"), SCRIPT_LATER("togglespeaker"), SCRIPT_LATER("disablespeaker"),
    SCRIPT_LATER("enablespeaker"), SCRIPT_ROW("accum", G_ScriptAction_Accum),
    SCRIPT_ROW("globalaccum", G_ScriptAction_GlobalAccum), SCRIPT_LATER("print"),
    SCRIPT_LATER("faceangles"), SCRIPT_LATER("resetscript"), SCRIPT_LATER("attachtotag"),
    SCRIPT_LATER("halt"), SCRIPT_LATER("stopsound"), SCRIPT_LATER("entityscriptname"),
    SCRIPT_LATER("aiscriptname"), SCRIPT_LATER("vkr_dmspawns"), SCRIPT_LATER("vkr_dmspawn"),
    SCRIPT_LATER("km_axis_respawntime"), SCRIPT_LATER("km_allied_respawntime"),
    SCRIPT_LATER("km_number_of_objectives"), SCRIPT_LATER("km_setwinner"),
    SCRIPT_LATER("km_set_defending_team"), SCRIPT_LATER("km_announce"),
    SCRIPT_LATER("km_teamvoiceannounce"), SCRIPT_LATER("km_addteamvoiceannounce"),
    SCRIPT_LATER("km_removeteamvoiceannounce"), SCRIPT_LATER("km_announce_icon"),
    SCRIPT_LATER("km_endround"), SCRIPT_LATER("km_endwait"), SCRIPT_LATER("km_set_round_timelimit"),
    SCRIPT_LATER("km_voiceannounce"), SCRIPT_LATER("km_objective_status"),
    SCRIPT_LATER("km_set_main_objective"), SCRIPT_LATER("remove"), SCRIPT_LATER("setstate"),
    SCRIPT_LATER("followspline"), SCRIPT_LATER("followpath"), SCRIPT_LATER("abortmove"),
    SCRIPT_LATER("setspeed"), SCRIPT_LATER("setrotation"), SCRIPT_LATER("stoprotation"),
    SCRIPT_LATER("startanimation"), SCRIPT_LATER("attatchtotrain"),
    SCRIPT_LATER("freezeanimation"), SCRIPT_LATER("unfreezeanimation"),
    SCRIPT_LATER("remapshader"), SCRIPT_LATER("remapshaderflush"), SCRIPT_LATER("changemodel"),
    SCRIPT_LATER("setchargetimefactor"), SCRIPT_LATER("setdamagable"), SCRIPT_LATER("startcam"),
    SCRIPT_LATER("SetInitialCamera"), SCRIPT_LATER("stopcam"), SCRIPT_LATER("repairmg42"),
    SCRIPT_LATER("sethqstatus"), SCRIPT_LATER("printaccum"), SCRIPT_LATER("printglobalaccum"),
    SCRIPT_LATER("removebot"), SCRIPT_LATER("botgebugging"), SCRIPT_LATER("spawnbot"),
    SCRIPT_ROW("cvar", G_ScriptAction_Cvar), SCRIPT_LATER("abortifwarmup"), SCRIPT_LATER("abortifnotsingleplayer"),
    SCRIPT_LATER("mu_start"), SCRIPT_LATER("mu_play"), SCRIPT_LATER("mu_stop"),
    SCRIPT_LATER("mu_queue"), SCRIPT_LATER("mu_fade"), SCRIPT_LATER("setdebuglevel"),
    SCRIPT_LATER("setposition"), SCRIPT_LATER("setautospawn"),
    SCRIPT_LATER("setmodelfrombrushmodel"), SCRIPT_LATER("fadeallsounds"),
    SCRIPT_LATER("setbotgoalstate"), SCRIPT_LATER("setbotgoalpriority"),
    SCRIPT_LATER("setaasstate"), SCRIPT_LATER("construct"), SCRIPT_LATER("spawnrubble"),
    SCRIPT_LATER("setglobalfog"), SCRIPT_LATER("allowtankexit"), SCRIPT_LATER("allowtankenter"),
    SCRIPT_LATER("settankammo"), SCRIPT_LATER("addtankammo"), SCRIPT_LATER("kill"),
    SCRIPT_LATER("disablemessage"), SCRIPT_LATER("set"), SCRIPT_LATER("constructible_class"),
    SCRIPT_LATER("constructible_chargebarreq"), SCRIPT_LATER("constructible_constructxpbonus"),
    SCRIPT_LATER("constructible_destructxpbonus"), SCRIPT_LATER("constructible_health"),
    SCRIPT_LATER("constructible_weaponclass"), SCRIPT_LATER("constructible_duration"),
    {nullptr, nullptr, 0},
};
// clang-format on

// puts each group's functions into the rows of their words
void G_Script_BindActions(void)
{
    static const scriptActionRow_t* const groups[] = {g_scriptMoveActions, g_scriptSoundActions,
                                                      g_scriptMatchActions, g_scriptEntityActions,
                                                      g_scriptAnimActions};
    for (const scriptActionRow_t* group : groups)
        for (const scriptActionRow_t* row = group; row->word; row++)
            for (int i = 0; gScriptActions[i].actionString; i++)
                if (!K_stricmp(gScriptActions[i].actionString, row->word))
                    gScriptActions[i].actionFunc = row->fn;
}
