// The action table of the map script and the flow actions that steer scripts:
// waiting, triggering other handlers and the accumulators. The other groups of
// actions bring their own rows, bound into the table at level start.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "ai_calls.h"
#include "g_bot_utils.h"
#include "g_script.h"
#include "g_script_entities.h"

// Steers how a handler goes on and which other handlers it starts. An action gets the running
// entity and its parameter text, reads that text word by word, and returns ktrue when it is
// finished or kfalse to be run again later. Accumulator and cvar commands compare a number and can
// then abort the handler, hold it, or raise a trigger through the same code as the trigger action.
// Words of other groups keep a do-nothing row until G_Script_BindActions fills in their functions,
// so that call has to come before handlers rely on them.
#define SCRIPT_NAME_CHARS 64

// a row no group has claimed: finished at once
static kboolean G_ScriptAction_NotBuilt(gentity_t* ent, char* params)
{
    (void)ent;
    (void)params;
    // Returning ktrue lets a handler pass over a word that has no function; kfalse would keep it
    // waiting at that word.
    return ktrue;
}

// level time + ms, in a range that cannot overflow for any int of the script
static int64_t Script_WaitEnd(int since, const char* ms)
{
    // Both operands are widened before the addition: 2147483000 + 5000 gives 2147488000 here,
    // where an int sum would overflow.
    return (int64_t)since + (int64_t)K_atoi(ms);
}

// Nothing is remembered between calls: each one parses the text again and measures from
// scriptStackChangeTime. With a start of 1000, "wait 500" is unfinished at 1500 and finished at
// 1501, because the comparison is strict.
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
        // min and from have to be taken before token is reused for the max word.
        const int min = K_atoi(token);
        const int64_t from = Script_WaitEnd(since, token);
        token = COM_ParseExt(&p, kfalse);
        if (!token[0])
            G_Error("G_Scripting: wait random must have a max duration\n");
        const int max = K_atoi(token);
        // Before the minimum the answer is kfalse and past the maximum it is ktrue, so chance
        // decides only inside the window. A max below min ends the wait at the min: with "random
        // 2000 1000", the first call at or after 2000 ms is already past the 1000 ms limit.
        if (level.time < from)
            return kfalse;
        if (level.time > Script_WaitEnd(since, token))
            return ktrue;
        // a window shorter than 50 ms gives no divisor: the wait ends now
        const int64_t n = (int64_t)(((int64_t)max - min) * 0.02);
        if (n <= 0)
            return ktrue;
        // For "random 1000 3000" n is 2000 * 0.02 = 40, so each call inside the window has about
        // one chance in 40 of ending the wait. How long it lasts thus depends on how often the
        // action is called.
        return (rand() % n) == 0 ? ktrue : kfalse;
    }
    return level.time > Script_WaitEnd(since, token) ? ktrue : kfalse;
}

static kboolean Script_IsBotClient(const gentity_t* ent)
{
    // The client pointer is tested too, so an entity without a client does not count as a bot,
    // whatever its svFlags hold.
    return (ent->client && (ent->r.svFlags & SVF_BOT)) ? ktrue : kfalse;
}

// Raises "trigger" on every entity with the script name (or, for the trigger action,
// every scripted one for "global"). False when the caller's own handler was replaced.
static kboolean Script_TriggerNamed(gentity_t* ent, const char* name, const char* identifier,
                                    kboolean botsTooAndGlobal)
{
    // Kept to find out afterwards whether an event raised below has started another handler on the
    // caller.
    int oldId = ent->scriptStatus.scriptId;
    kboolean global = (botsTooAndGlobal && !K_stricmp(name, "global")) ? ktrue : kfalse;
    kboolean reached = kfalse;
    kboolean selfReached = kfalse;
    // The events run inside this loop and may free or spawn entities, so num_entities and inuse
    // are read afresh on each pass.
    for (int i = 0; i < level.num_entities; i++)
    {
        gentity_t* target = &g_entities[i];
        if (!target->inuse || !target->scriptName || !target->scriptName[0])
            continue;
        // Names compare without regard to case. "global" skips this test and so takes in the
        // caller as well, if it has a script name.
        if (!global && K_stricmp(target->scriptName, name))
            continue;
        reached = ktrue;
        if (target == ent)
            selfReached = ktrue;
        // The trigger action reaches bots through Bot_ScriptEvent, by entity number. With kfalse
        // passed, bots get the event in the same way as other entities.
        if (botsTooAndGlobal && Script_IsBotClient(target))
            Bot_ScriptEvent(i, "trigger", identifier);
        else
            G_Script_ScriptEvent(target, "trigger", identifier);
    }
    // A name nobody bears is reported but counts as finished, so the handler goes on instead of
    // trying again on each call.
    if (!reached)
    {
        char clean[SCRIPT_NAME_CHARS];
        G_Printf("G_Scripting: trigger has unknown name: %s\n", G_SCRIPT_PRINTABLE(name, clean));
        return ktrue;
    }
    // kfalse needs both signs: the caller was among the targets and its scriptId has changed. It
    // keeps the old trigger from being counted as a finished action of the new handler.
    return (selfReached && ent->scriptStatus.scriptId != oldId) ? kfalse : ktrue;
}

// reads "name identifier" for a trigger; both are required
static void Script_ReadTriggerWords(const char** p, const char* params, char* name,
                                    char* identifier)
{
    // Both words are copied, since the second parse may reuse the memory of the first token. At
    // most 63 characters of each are kept, so a longer name is compared cut short.
    K_strncpyz(name, COM_ParseExt(p, kfalse), SCRIPT_NAME_CHARS);
    K_strncpyz(identifier, COM_ParseExt(p, kfalse), SCRIPT_NAME_CHARS);
    // G_SCRIPT_PRINTABLE takes the length with sizeof, so this has to be an array and not a
    // pointer.
    char clean[G_MAX_SCRIPT_PARAM_CHARS];
    if (!name[0] || !identifier[0])
        G_Error("G_Scripting: trigger must have a name and an identifier: %s\n",
                G_SCRIPT_PRINTABLE(params, clean));
}

// "self", "player" and "activator" are keywords and are tried before script names, so an entity
// that bears one of them as its script name is not found by it here. Other names, "global"
// included, go to Script_TriggerNamed.
static kboolean G_ScriptAction_Trigger(gentity_t* ent, char* params)
{
    const char* p = params;
    char name[SCRIPT_NAME_CHARS], identifier[SCRIPT_NAME_CHARS];
    Script_ReadTriggerWords(&p, params ? params : "", name, identifier);

    if (!K_stricmp(name, "self"))
    {
        // Same test as in Script_TriggerNamed: a changed id means that the event put another
        // handler in place of the one that holds this action.
        int oldId = ent->scriptStatus.scriptId;
        G_Script_ScriptEvent(ent, "trigger", identifier);
        return ent->scriptStatus.scriptId == oldId ? ktrue : kfalse;
    }
    if (!K_stricmp(name, "player"))
    {
        // Clients occupy the first entity slots, so i serves as the index into both level.clients
        // and g_entities. Slots that are not fully connected are passed over.
        for (int i = 0; i < level.maxclients && i < MAX_CLIENTS; i++)
            if (level.clients[i].pers.connected == CON_CONNECTED)
                G_Script_ScriptEvent(&g_entities[i], "trigger", identifier);
        return ktrue;
    }
    if (!K_stricmp(name, "activator"))
    {
        gentity_t* activator = ent->activator;
        // Only a living bot is told. With a human activator, a dead one or none at all, the action
        // is finished without raising anything.
        if (activator && Script_IsBotClient(activator) && activator->health > 0)
            Bot_ScriptEvent(activator->s.number, "trigger", identifier);
        return ktrue;
    }
    return Script_TriggerNamed(ent, name, identifier, ktrue);
}

// Lets one command interpreter work on the buffers of an entity and of the level alike.
typedef struct
{
    // Points into the owner's own array, so a write through it is already the stored result and
    // nothing has to be copied back.
    int* value;
    kboolean entityBuffers; // "set_to_dynamitecount" exists only for these
} scriptAccum_t;

// Only a missing word is an error. A word that is not a number passes as 0, which is what atoi
// yields for it.
static int Script_AccumValueWord(const char** p, const char* command)
{
    char* token = COM_ParseExt(p, kfalse);
    if (!token[0])
        G_Error("Scripting: accum %s requires a parameter\n", command);
    return atoi(token);
}

// The modulo keeps the shift within 0 to 31, as shifting a 32-bit value by more is undefined. Bit
// 33 becomes bit 1, and -1 turns into 4294967295 as unsigned, which gives bit 31.
static unsigned Script_Bit(int n)
{
    return 1u << ((unsigned)n % 32u);
}

// Expects p to stand just behind the buffer index. The command is checked first, then its value is
// read, and only then is the buffer changed or compared. Most comparisons only set abort, which is
// acted on once at the end; wait_while_equal and trigger_if_equal have a result of their own and
// return directly.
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

    // Handled ahead of the list because its parameter is a targetname and not a number. For a
    // level buffer the test fails, and the word ends up refused as an unknown command.
    if (!K_stricmp(command, "set_to_dynamitecount") && accum.entityBuffers)
    {
        char* name = COM_ParseExt(p, kfalse);
        if (!name[0])
            G_Error("Scripting: accum %s requires a parameter\n", cleanCommand);
        gentity_t* target = G_FindByTargetname(nullptr, name);
        if (!target)
            G_Error("Scripting: accum %s could not find target\n", cleanCommand);
        *v = BotGetTargetDynamite(nullptr, 0, target);
        return ktrue;
    }

    // A command has to stand both here and in the chain below. One added only here would be
    // accepted and do nothing; one added only below would be refused.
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

    // Read only once the command is known, so a misspelt command is reported as such and not as a
    // missing parameter.
    int n = Script_AccumValueWord(p, cleanCommand);
    // inc adds through unsigned so that the sum wraps instead of overflowing an int: 2147483647
    // plus 1 becomes -2147483648. A negative value subtracts, so "inc -1" turns 5 into 4. "random
    // 5" stores a number from 0 to 4.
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
        // p now stands behind the compared value, so the next two words are the name and the
        // identifier. "2 trigger_if_equal 3 door open" raises the trigger "open" on the entities
        // named door if buffer 2 holds 3. As kfalse is passed on, "global" is an ordinary name
        // here.
        if (*v != n)
            return ktrue;
        char name[SCRIPT_NAME_CHARS], identifier[SCRIPT_NAME_CHARS];
        Script_ReadTriggerWords(p, params, name, identifier);
        return Script_TriggerNamed(ent, name, identifier, kfalse);
    }

    // The action still counts as finished after an abort; what ends the handler is its head, moved
    // past the last action.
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
    // A word that is not a number reads as 0 and so picks buffer 0. Both callers index their array
    // with the result straight away, so the range test has to stay in here.
    int index = atoi(token);
    if (index < 0 || index >= count)
        G_Error("G_Scripting: accum buffer is outside range (0 - %i)\n", count);
    return index;
}

// Ten buffers, 0 to 9, held in the entity: the same index in another entity's script means another
// value.
static kboolean G_ScriptAction_Accum(gentity_t* ent, char* params)
{
    const char* p = params;
    // The count has to fit the length of scriptAccumBuffer, because the index is not tested again.
    int index = Script_AccumIndex(&p, 10);
    scriptAccum_t accum = {&ent->scriptAccumBuffer[index], ktrue};
    return Script_AccumCommand(ent, accum, &p, params ? params : "");
}

// Eight buffers, 0 to 7, held in level, so scripts of different entities can hand values to each
// other through them.
static kboolean G_ScriptAction_GlobalAccum(gentity_t* ent, char* params)
{
    const char* p = params;
    int index = Script_AccumIndex(&p, 8);
    scriptAccum_t accum = {&level.globalAccumBuffer[index], kfalse};
    return Script_AccumCommand(ent, accum, &p, params ? params : "");
}

// cvars a map may not change: read-only, init and cheat-protected ones (latched ones are
// the map's to change, for the next level)
kboolean G_Script_CvarIsProtected(const char* name)
{
    const int protectedFlags = 16 | 64 | 512;
    if (!K_stricmp(name, "sv_cheats")) // the host keeps it read-only
        return ktrue;
    // The first row with this name decides. A cvar that is not in the game's own table counts as
    // unprotected.
    for (int i = 0; i < gameCvarTableSize; i++)
        if (gameCvarTable[i].cvarName && !K_stricmp(gameCvarTable[i].cvarName, name))
            return (gameCvarTable[i].cvarFlags & protectedFlags) ? ktrue : kfalse;
    return kfalse;
}

// Follows the pattern of Script_AccumCommand, with the integer value of a cvar in place of a
// buffer: check the command, read its value, then compare or act.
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
    // Read once, so the comparison and the new value of inc both start from the same number.
    int v = trap_Cvar_VariableIntegerValue(name);

    kboolean abort = kfalse;
    if (!K_stricmp(command, "inc"))
    {
        char cleanName[MAX_QPATH];
        // A protected cvar is reported and left alone without stopping the script; the action
        // still ends as finished.
        if (G_Script_CvarIsProtected(name))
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
        // As with accumulators, the name and the identifier follow the compared value, and a value
        // that differs finishes the action without a trigger.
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

// The word is the key by which G_Script_BindActions finds the row; the hash starts at 0.
#define SCRIPT_ROW(word, fn)                                                                       \
    {                                                                                              \
        word, fn, 0                                                                                \
    }
// a row whose function a group of actions binds at level start
#define SCRIPT_BOUND(word)                                                                         \
    {                                                                                              \
        word, G_ScriptAction_NotBuilt, 0                                                           \
    }

// clang-format off
g_script_stack_action_t gScriptActions[] = {
    SCRIPT_BOUND("km_camo"), SCRIPT_BOUND("km_set_demolition_team"),
    SCRIPT_BOUND("km_set_vip_team"), SCRIPT_BOUND("km_set_hostage_team"),
    SCRIPT_BOUND("km_set_round_fraglimit"), SCRIPT_BOUND("km_set_round_AAbasetime"),
    SCRIPT_BOUND("km_addscore"), SCRIPT_BOUND("score"), SCRIPT_BOUND("gotomarker"),
    SCRIPT_BOUND("playsound"), SCRIPT_BOUND("playanim"),
    SCRIPT_ROW("wait", G_ScriptAction_Wait), SCRIPT_ROW("trigger", G_ScriptAction_Trigger),
    SCRIPT_BOUND("alertentity"), SCRIPT_BOUND("togglespeaker"), SCRIPT_BOUND("disablespeaker"),
    SCRIPT_BOUND("enablespeaker"), SCRIPT_ROW("accum", G_ScriptAction_Accum),
    SCRIPT_ROW("globalaccum", G_ScriptAction_GlobalAccum), SCRIPT_BOUND("print"),
    SCRIPT_BOUND("faceangles"), SCRIPT_BOUND("resetscript"), SCRIPT_BOUND("attachtotag"),
    SCRIPT_BOUND("halt"), SCRIPT_BOUND("stopsound"), SCRIPT_BOUND("entityscriptname"),
    SCRIPT_BOUND("aiscriptname"), SCRIPT_BOUND("vkr_dmspawns"), SCRIPT_BOUND("vkr_dmspawn"),
    SCRIPT_BOUND("km_axis_respawntime"), SCRIPT_BOUND("km_allied_respawntime"),
    SCRIPT_BOUND("km_number_of_objectives"), SCRIPT_BOUND("km_setwinner"),
    SCRIPT_BOUND("km_set_defending_team"), SCRIPT_BOUND("km_announce"),
    SCRIPT_BOUND("km_teamvoiceannounce"), SCRIPT_BOUND("km_addteamvoiceannounce"),
    SCRIPT_BOUND("km_removeteamvoiceannounce"), SCRIPT_BOUND("km_announce_icon"),
    SCRIPT_BOUND("km_endround"), SCRIPT_BOUND("km_endwait"), SCRIPT_BOUND("km_set_round_timelimit"),
    SCRIPT_BOUND("km_voiceannounce"), SCRIPT_BOUND("km_objective_status"),
    SCRIPT_BOUND("km_set_main_objective"), SCRIPT_BOUND("remove"), SCRIPT_BOUND("setstate"),
    SCRIPT_BOUND("followspline"), SCRIPT_BOUND("followpath"), SCRIPT_BOUND("abortmove"),
    SCRIPT_BOUND("setspeed"), SCRIPT_BOUND("setrotation"), SCRIPT_BOUND("stoprotation"),
    SCRIPT_BOUND("startanimation"), SCRIPT_BOUND("attatchtotrain"),
    SCRIPT_BOUND("freezeanimation"), SCRIPT_BOUND("unfreezeanimation"),
    SCRIPT_BOUND("remapshader"), SCRIPT_BOUND("remapshaderflush"), SCRIPT_BOUND("changemodel"),
    SCRIPT_BOUND("setchargetimefactor"), SCRIPT_BOUND("setdamagable"), SCRIPT_BOUND("startcam"),
    SCRIPT_BOUND("SetInitialCamera"), SCRIPT_BOUND("stopcam"), SCRIPT_BOUND("repairmg42"),
    SCRIPT_BOUND("sethqstatus"), SCRIPT_BOUND("printaccum"), SCRIPT_BOUND("printglobalaccum"),
    SCRIPT_BOUND("removebot"), SCRIPT_BOUND("botgebugging"), SCRIPT_BOUND("spawnbot"),
    SCRIPT_ROW("cvar", G_ScriptAction_Cvar), SCRIPT_BOUND("abortifwarmup"), SCRIPT_BOUND("abortifnotsingleplayer"),
    SCRIPT_BOUND("mu_start"), SCRIPT_BOUND("mu_play"), SCRIPT_BOUND("mu_stop"),
    SCRIPT_BOUND("mu_queue"), SCRIPT_BOUND("mu_fade"), SCRIPT_BOUND("setdebuglevel"),
    SCRIPT_BOUND("setposition"), SCRIPT_BOUND("setautospawn"),
    SCRIPT_BOUND("setmodelfrombrushmodel"), SCRIPT_BOUND("fadeallsounds"),
    SCRIPT_BOUND("setbotgoalstate"), SCRIPT_BOUND("setbotgoalpriority"),
    SCRIPT_BOUND("setaasstate"), SCRIPT_BOUND("construct"), SCRIPT_BOUND("spawnrubble"),
    SCRIPT_BOUND("setglobalfog"), SCRIPT_BOUND("allowtankexit"), SCRIPT_BOUND("allowtankenter"),
    SCRIPT_BOUND("settankammo"), SCRIPT_BOUND("addtankammo"), SCRIPT_BOUND("kill"),
    SCRIPT_BOUND("disablemessage"), SCRIPT_BOUND("set"), SCRIPT_BOUND("constructible_class"),
    SCRIPT_BOUND("constructible_chargebarreq"), SCRIPT_BOUND("constructible_constructxpbonus"),
    SCRIPT_BOUND("constructible_destructxpbonus"), SCRIPT_BOUND("constructible_health"),
    SCRIPT_BOUND("constructible_weaponclass"), SCRIPT_BOUND("constructible_duration"),
    {nullptr, nullptr, 0},
};
// clang-format on

// puts each group's functions into the rows of their words
void G_Script_BindActions(void)
{
    // The groups are applied in this order, so if two of them carry the same word, the later one
    // stays. Each has to end in a null word, which is what stops the loop over its rows.
    static const scriptActionRow_t* const groups[] = {g_scriptMoveActions, g_scriptSoundActions,
                                                      g_scriptMatchActions, g_scriptEntityActions,
                                                      g_scriptAnimActions};
    // A group word that gScriptActions lacks is dropped without a message, so a new action needs a
    // row in the table above as well as one in its group. A row that already holds a function is
    // overwritten if a group names its word. Running this again gives the same table.
    for (const scriptActionRow_t* group : groups)
        for (const scriptActionRow_t* row = group; row->word; row++)
            for (int i = 0; gScriptActions[i].actionString; i++)
                if (!K_stricmp(gScriptActions[i].actionString, row->word))
                    gScriptActions[i].actionFunc = row->fn;
}
