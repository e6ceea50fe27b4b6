// The actions of bot script events: each takes the bot and its parameter text and answers
// whether it is complete (false: call it again at the bot's next script run).
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "ai_autonomy.h"
#include "ai_names.h"
#include "ai_script.h"
#include "bg_trajectory.h"
#include "g_bot_clients.h"
#include "g_bot_utils.h"
#include "g_clients.h"
#include "g_script.h"

// A token holds at most 63 characters plus the terminator; NextWord cuts anything longer without
// an error, so two names that differ only after that length would compare equal.
#define BOT_SCRIPT_WORD_CHARS 64
#define BOT_FL_NOTARGET       0x20
#define WP_LOBBED_WEAPON      60

// ---- helpers

[[noreturn]] void Bot_ScriptError(bot_state_t* bs, const char* fmt, ...)
{
    // The message is built completely before G_Error is called, and anything past 511 characters
    // is cut. Callers rely on this function not returning: after a failed check they go straight
    // on to use the pointer or index that the check was guarding.
    char text[512];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(text, sizeof(text), fmt, ap);
    va_end(ap);
    char clean[512];
    // The current line is taken from the bot's script state, so the error points at the action
    // that was running. The printable copy needs its own buffer of the same size as the raw text.
    G_Error("BotScript (line %i): %s", Bot_Script_GetCurrentLine(bs),
            G_SCRIPT_PRINTABLE(text, clean));
}

// the next token of the line, copied (the parser's buffer is reused by nested calls)
static const char* NextWord(const char** text, char* out, int size)
{
    // With kfalse the parser stays on the current line, so a missing word comes back as an empty
    // string rather than as the first word of the next line. Callers test the first character of
    // the result to detect that. The text pointer moves past the token, which lets successive
    // calls walk through the parameters.
    K_strncpyz(out, COM_ParseExt(text, kfalse), size);
    return out;
}

// Declares a real array, not a pointer, so sizeof(name) at the call sites gives the full buffer
// size that NextWord needs.
#define WORD(name) char name[BOT_SCRIPT_WORD_CHARS]

// Clients occupy the first entity slots, so the bot's client number is also its entity number.
static gentity_t* BotEntity(bot_state_t* bs)
{
    return &g_entities[bs->client];
}

// Turns a null name into an empty string, because the result is passed to %s formats and to
// SafeLogName, which dereferences it.
static const char* AiName(bot_state_t* bs)
{
    const char* name = BotEntity(bs)->aiName;
    return name ? name : "";
}

// Only for messages: every team other than TEAM_AXIS is reported as Allies.
static const char* TeamWord(bot_state_t* bs)
{
    return bs->mpTeam == TEAM_AXIS ? "Axis" : "Allies";
}

// skips the rest of the running event; the action itself completes
static kboolean AbortEvent(bot_state_t* bs)
{
    // Moves the stack head to the event's item count, one past its last item: with 5 items
    // numbered 0 to 4 the head becomes 5. If there is no data, or the event index is outside the
    // event array, the head is left alone.
    const bot_script_data_t* data = bs->script.data;
    const int index = bs->script.status.eventIndex;
    if (data && index >= 0 && index < data->numEvents)
        bs->script.status.stackHead = data->events[index].stack.numItems;
    // The conditional actions return this result directly, so an abort counts as a completed
    // action and not as one to be repeated.
    return ktrue;
}

// The range test comes first because the weapon number indexes a bit array. Weapon 0, negative
// results such as -1 and numbers from 64 up therefore count as not owned instead of reading
// outside the array.
static kboolean WeaponOwned(const playerState_t* ps, int weapon)
{
    return weapon > 0 && weapon < 64 && COM_BitCheck(ps->weapons, weapon) ? ktrue : kfalse;
}

// Leaves *on unset when the word is neither "on" nor "off", so a caller must check the return
// value before it reads the flag. Case does not matter.
static kboolean WordIsOnOff(const char* word, kboolean* on)
{
    if (!K_stricmp(word, "on"))
        *on = ktrue;
    else if (!K_stricmp(word, "off"))
        *on = kfalse;
    else
        return kfalse;
    return ktrue;
}

// Tells whether more than `duration` milliseconds have passed since stackChangeTime. The
// comparison is strict: with a change at 10000 and a duration of 500 it is still false at 10500
// and becomes true at 10501. A negative duration is true at once, for 10000 is less than 10000 +
// 1.
static kboolean StartedMoreThanAgo(bot_state_t* bs, int duration)
{
    // wide: a duration from map text may lie anywhere in the int range
    return bs->script.status.stackChangeTime < (long long)level.time - duration ? ktrue : kfalse;
}

// ---- printing

static kboolean Action_Print(bot_state_t* bs, char* params)
{
    // Prints its text, optionally with a leading level. "/3 hello" prints "hello" only if
    // g_scriptDebugLevel is at least 3; "hello" alone has level 0.
    if (!params[0])
        Bot_ScriptError(bs, "print requires some text");
    const char* text = params;
    int printLevel = 0;
    const char* rest = params;
    WORD(first);
    NextWord(&rest, first, sizeof(first));
    // Both characters are checked so that text which merely begins with a slash, such as "/abc",
    // is printed whole and not taken for a level.
    if (first[0] == '/' && isdigit((unsigned char)first[1]))
    {
        printLevel = atoi(first + 1);
        // The parser stops right behind the level token, so the separating spaces are dropped
        // here. The remaining text is used as it stands, not token by token, which keeps its inner
        // spacing.
        while (*rest == ' ')
            rest++;
        text = rest;
    }
    if (g_scriptDebugLevel.integer >= printLevel)
    {
        char cleanName[64], cleanText[MAX_STRING_CHARS];
        // The client pointer may be null, in which case the line is printed with an empty name.
        const gclient_t* client = BotEntity(bs)->client;
        G_Printf("(BotScript) %s-> %s\n",
                 G_SCRIPT_PRINTABLE(client ? client->pers.netname : "", cleanName),
                 G_SCRIPT_PRINTABLE(text, cleanText));
    }
    return ktrue;
}

// ---- counting players

typedef struct
{
    // Carries what CountError needs through the condition parser's untyped ctx pointer: the bot
    // for the line number and the full parameter text to quote.
    bot_state_t* bs;
    const char* params;
} countErrorContext_t;

// Passed to the condition parser as its `fail` callback, which must not return. Each case ends in
// Bot_ScriptError, which never comes back, so the cases need no break.
static void CountError(bot_script_condition_error_t error, const char* word, void* ctx)
{
    const countErrorContext_t* c = (const countErrorContext_t*)ctx;
    switch (error)
    {
    case BSCE_END:
        Bot_ScriptError(c->bs, "unexpected end of command: SetAccumToPlayerCount %s", c->params);
    case BSCE_IDENTIFIER:
        Bot_ScriptError(c->bs, "condition identifier expected, %s found: SetAccumToPlayerCount %s",
                        word, c->params);
    case BSCE_TEAM:
        Bot_ScriptError(c->bs, "unknown team \"%s\": SetAccumToPlayerCount %s", word, c->params);
    case BSCE_CLASS:
        Bot_ScriptError(c->bs, "unknown class \"%s\": SetAccumToPlayerCount %s", word, c->params);
    case BSCE_WEAPON:
        Bot_ScriptError(c->bs, "unknown weapon \"%s\": SetAccumToPlayerCount %s", word, c->params);
    case BSCE_SPAWN:
        Bot_ScriptError(c->bs, "unknown spawn point \"%s\": SetAccumToPlayerCount %s", word,
                        c->params);
    case BSCE_RANGE:
        // The range error leaves the switch and reaches the final call below. That call also
        // covers any value the switch does not name, so the function cannot return.
        break;
    }
    Bot_ScriptError(c->bs, "range expected, not found: SetAccumToPlayerCount %s", c->params);
}

// Counts the connected clients that satisfy every given condition and stores the number in one of
// the bot's own accumulators. With no conditions it counts all connected clients, bots included.
static kboolean Action_SetAccumToPlayerCount(bot_state_t* bs, char* params)
{
    const char* text = params;
    WORD(index);
    NextWord(&text, index, sizeof(index));
    // A leading digit is required, so "-1" and a missing index are both rejected here, before atoi
    // could turn plain text into a valid 0.
    if (!isdigit((unsigned char)index[0]))
        Bot_ScriptError(bs, "accum buffer index expected, %s found: SetAccumToPlayerCount %s",
                        index, params);
    const int accum = atoi(index);
    if (accum < 0 || accum >= MAX_BOT_ACCUM)
        Bot_ScriptError(bs,
                        "accum buffer index out of range, %s found (range is 0 - %i): "
                        "SetAccumToPlayerCount %s",
                        index, MAX_BOT_ACCUM - 1, params);

    countErrorContext_t ctx = {bs, params};
    bot_script_condition_t conds[BOT_MAX_SCRIPT_CONDITIONS];
    // The conditions are parsed once, before the loop, so a malformed one ends the level even when
    // no player is connected. The context may live on the stack because it is only used during
    // this call.
    const int numConds =
        Bot_ScriptParseConditions(text, conds, BOT_MAX_SCRIPT_CONDITIONS, CountError, &ctx);
    int count = 0;
    for (int i = 0; i < level.maxclients && i < MAX_CLIENTS; i++)
    {
        const gentity_t* ent = &g_entities[i];
        // Clients that are still connecting are left out; only those that reached CON_CONNECTED
        // are tested.
        if (!ent->inuse || !ent->client || ent->client->pers.connected != CON_CONNECTED)
            continue;
        kboolean passes = ktrue;
        // The conditions are joined by "and": the loop stops at the first one that fails. A player
        // who meets two conditions out of three is not counted.
        for (int c = 0; c < numConds && passes; c++)
            passes = Bot_ScriptConditionHolds(&conds[c], ent, ent->client->sess.sessionTeam,
                                              ent->client->sess.playerType);
        count += passes ? 1 : 0;
    }
    // The old value is replaced, not added to, so the action can be repeated to refresh the count.
    bs->script.accumBuffer[accum] = count;
    return ktrue;
}

static kboolean Action_SpawnBot(bot_state_t* bs, char* params)
{
    (void)bs;
    // The whole parameter text goes to G_SpawnBot unparsed, and the action completes whatever
    // comes of it.
    G_SpawnBot(params);
    return ktrue;
}

// ---- triggers

static kboolean Action_Trigger(bot_state_t* bs, char* params);

// fires "trigger" at an entity: a bot's script or the map script
static void TriggerEntity(gentity_t* ent, const char* identifier)
{
    // Entity numbers below MAX_CLIENTS are client slots, which is what Bot_ScriptEvent addresses.
    // Everything else, human players included, gets the event through the map script.
    if ((ent->r.svFlags & SVF_BOT) && ent->s.number < MAX_CLIENTS)
        Bot_ScriptEvent(ent->s.number, "trigger", identifier);
    else
        G_Script_ScriptEvent(ent, "trigger", identifier);
}

// Returns kfalse, so the trigger action stays incomplete and runs again at the next script run. It
// can then succeed once an entity with that name exists; until then the message is printed on each
// try.
static kboolean UnknownTriggerName(const char* prefix, const char* name)
{
    char clean[BOT_SCRIPT_WORD_CHARS];
    G_Printf("%strigger has unknown name: %s\n", prefix, G_SCRIPT_PRINTABLE(name, clean));
    return kfalse;
}

// Sends a "trigger" event to the bot itself, to all entities with a script name ("global"), or to
// those whose script name matches. It must notice when the event changes the script status of the
// very bot that is running it.
static kboolean Action_Trigger(bot_state_t* bs, char* params)
{
    const char* text = params;
    WORD(target);
    WORD(identifier);
    NextWord(&text, target, sizeof(target));
    NextWord(&text, identifier, sizeof(identifier));
    if (!target[0] || !identifier[0])
        G_Error("G_Scripting: trigger must have a name and an identifier\n");

    gentity_t* self = BotEntity(bs);
    // Remembered so that a change of the bot's own script status during the trigger can be seen
    // afterwards. It has to be read before any event is sent.
    const int oldId = bs->script.status.id;
    if (!K_stricmp(target, "self") || (self->scriptName && !K_stricmp(target, self->scriptName)))
    {
        Bot_ScriptEvent(bs->client, "trigger", identifier);
        // If the id changed, the bot's status now belongs to something other than the event this
        // action was part of. Answering kfalse avoids reporting completion against that new
        // status.
        return bs->script.status.id == oldId ? ktrue : kfalse;
    }
    kboolean found = kfalse, hitSelf = kfalse;
    if (!K_stricmp(target, "global"))
    {
        for (int i = 0; i < level.num_entities; i++)
        {
            gentity_t* ent = &g_entities[i];
            // Entities without a script name are passed over, so "found" means that at least one
            // named entity received the event.
            if (!ent->inuse || !ent->scriptName || !ent->scriptName[0])
                continue;
            found = ktrue;
            // Notes whether this bot was among the receivers. The loop still goes on to the
            // remaining entities, and the id is compared only after it.
            hitSelf = ent == self ? ktrue : hitSelf;
            TriggerEntity(ent, identifier);
        }
        if (hitSelf && bs->script.status.id != oldId)
            return kfalse;
        return found ? ktrue : UnknownTriggerName("G_Scripting: ", target);
    }
    // Each search resumes after the previous match, so all entities sharing the name are
    // triggered. The bot itself cannot turn up here under its own script name, since that case was
    // handled above; hence there is no id check.
    for (gentity_t* ent = BotFindEntity(nullptr, offsetof(gentity_t, scriptName), target); ent;
         ent = BotFindEntity(ent, offsetof(gentity_t, scriptName), target))
    {
        found = ktrue;
        TriggerEntity(ent, identifier);
    }
    return found ? ktrue : UnknownTriggerName("G_Scripting: ", target);
}

// ---- accumulators

typedef struct
{
    // Used as the prefix of error messages, so one parser can serve both kinds of accumulator.
    const char* name; // "accum" or "globalAccum"
    // Must point at MAX_BOT_ACCUM integers; AccumCommand checks the index against that size and
    // nothing else.
    int* buffer;
    // When false, "trigger_if_equal" is reported as an unknown command. Only the bot's own
    // accumulators allow it.
    kboolean canTrigger;
} accumTarget_t;

// Parses "<index> <command> <value>" and applies it to one accumulator. The abort commands do not
// change the buffer: they end the running event through AbortEvent if their test holds and
// otherwise complete. So "0 abort_if_less_than 3" skips the rest of the event while accumulator 0
// holds 2, and lets it continue at 3.
static kboolean AccumCommand(bot_state_t* bs, const accumTarget_t* target, char* params)
{
    const char* text = params;
    WORD(index);
    WORD(command);
    WORD(value);
    if (!NextWord(&text, index, sizeof(index))[0])
        Bot_ScriptError(bs, "%s: without a buffer index", target->name);
    const int i = atoi(index);
    if (i < 0 || i >= MAX_BOT_ACCUM)
        Bot_ScriptError(bs, "%s: buffer is outside range (0 - %i)", target->name, MAX_BOT_ACCUM);
    if (!NextWord(&text, command, sizeof(command))[0])
        Bot_ScriptError(bs, "%s: without a command", target->name);

    // A command has to appear both in this list and in the chain of comparisons below. The list
    // lets an unknown command be reported before the missing value is looked at.
    static const char* const commands[] = {"inc",
                                           "abort_if_less_than",
                                           "abort_if_greater_than",
                                           "abort_if_not_equal",
                                           "abort_if_not_equals",
                                           "abort_if_equal",
                                           "bitset",
                                           "bitclear",
                                           "abort_if_bitset",
                                           "abort_if_not_bitset",
                                           "set_to",
                                           "set",
                                           "random",
                                           "trigger_if_equal"};
    kboolean known = kfalse;
    for (const char* c : commands)
        if (!K_stricmp(command, c))
            known = ktrue;
    if (!target->canTrigger && !K_stricmp(command, "trigger_if_equal"))
        known = kfalse;
    if (!known)
        Bot_ScriptError(bs, "%s: %s: unknown command", target->name, params);
    if (!NextWord(&text, value, sizeof(value))[0])
    {
        if (!K_stricmp(command, "inc"))
            Bot_ScriptError(bs, "%s:: %s requires a parameter", target->name, command);
        Bot_ScriptError(bs, "%s: %s requires a parameter", target->name, command);
    }
    // Text that is not a number becomes 0.
    const int v = atoi(value);
    int* accum = &target->buffer[i];
    // The mask keeps the shift between 0 and 31, since shifting a 32-bit value further is
    // undefined. A value of 5 gives 0x20, and 33 wraps round to bit 1.
    const unsigned bit = 1u << ((unsigned)v & 31u);

    if (!K_stricmp(command, "inc"))
        *accum = (int)((unsigned)*accum + (unsigned)v);
    else if (!K_stricmp(command, "abort_if_less_than"))
        return *accum < v ? AbortEvent(bs) : ktrue;
    else if (!K_stricmp(command, "abort_if_greater_than"))
        return *accum > v ? AbortEvent(bs) : ktrue;
    else if (!K_stricmp(command, "abort_if_not_equal") ||
             !K_stricmp(command, "abort_if_not_equals"))
        return *accum != v ? AbortEvent(bs) : ktrue;
    else if (!K_stricmp(command, "abort_if_equal"))
        return *accum == v ? AbortEvent(bs) : ktrue;
    else if (!K_stricmp(command, "bitset"))
        *accum = (int)((unsigned)*accum | bit);
    else if (!K_stricmp(command, "bitclear"))
        *accum = (int)((unsigned)*accum & ~bit);
    else if (!K_stricmp(command, "abort_if_bitset"))
        return ((unsigned)*accum & bit) ? AbortEvent(bs) : ktrue;
    else if (!K_stricmp(command, "abort_if_not_bitset"))
        return ((unsigned)*accum & bit) ? ktrue : AbortEvent(bs);
    else if (!K_stricmp(command, "set_to") || !K_stricmp(command, "set"))
        *accum = v;
    else if (!K_stricmp(command, "random"))
        *accum = v ? rand() % v : rand();
    else if (!K_stricmp(command, "trigger_if_equal") && *accum == v)
    {
        // Action_Trigger takes modifiable text, while `text` is a const pointer into the
        // parameters, so the remainder is copied. For "0 trigger_if_equal 3 door open" it receives
        // "door open", and its answer becomes the answer of this action. When the values differ,
        // the chain ends and the action simply completes.
        char rest[BOT_MAX_SCRIPT_PARAM_CHARS];
        K_strncpyz(rest, text, sizeof(rest));
        return Action_Trigger(bs, rest);
    }
    return ktrue;
}

static kboolean Action_Accum(bot_state_t* bs, char* params)
{
    // Bot accumulators belong to one bot's script, so other bots do not see changes made here.
    const accumTarget_t target = {"accum", bs->script.accumBuffer, ktrue};
    return AccumCommand(bs, &target, params);
}

static kboolean Action_GlobalAccum(bot_state_t* bs, char* params)
{
    // This buffer lives in the level state and is shared by all bots, so one script can set a
    // value that another one tests.
    const accumTarget_t target = {"globalAccum", level.globalAccumBuffer, kfalse};
    return AccumCommand(bs, &target, params);
}

static kboolean Action_PrintAccum(bot_state_t* bs, char* params)
{
    const char* text = params;
    WORD(index);
    if (!NextWord(&text, index, sizeof(index))[0])
        G_Error("Bot_ScriptAction_PrintAccum: syntax: PrintAccum <accumNumber>\n");
    const int i = atoi(index);
    if (i < 0 || i >= MAX_BOT_ACCUM)
        G_Error("Bot_ScriptAction_PrintAccum: buffer is outside range (0 - %i)", MAX_BOT_ACCUM);
    char clean[64];
    const char* name = BotEntity(bs)->scriptName;
    G_Printf("(BotScript)  %s: Accum[%i] = %d\n", G_SCRIPT_PRINTABLE(name ? name : "", clean), i,
             bs->script.accumBuffer[i]);
    return ktrue;
}

static kboolean Action_PrintGlobalAccum(bot_state_t* bs, char* params)
{
    (void)bs;
    const char* text = params;
    WORD(index);
    if (!NextWord(&text, index, sizeof(index))[0])
        G_Error("Bot_ScriptAction_PrintGlobalAccum: syntax: PrintGlobalAccum "
                "<globalAccumNumber>\n");
    const int i = atoi(index);
    if (i < 0 || i >= MAX_BOT_ACCUM)
        G_Error("PrintGlobalAccum: buffer is outside range (0 - %i)", MAX_BOT_ACCUM);
    G_Printf("(BotScript) GlobalAccum[%i] = %d\n", i, level.globalAccumBuffer[i]);
    return ktrue;
}

// ---- timing and movement

static kboolean Action_Wait(bot_state_t* bs, char* params)
{
    if (!params[0])
        Bot_ScriptError(bs, "Wait requires a duration.");
    const int duration = atoi(params);
    // atoi yields 0 for text that is not a number, so "0" and a misspelled duration are both
    // refused. A negative number gets through and completes at once.
    if (!duration)
        Bot_ScriptError(bs, "Wait has invalid duration.");
    return StartedMoreThanAgo(bs, duration);
}

// Runs again at each script run until the bot arrives. Each call looks up the marker and sets the
// movement request anew, because the frame flags are cleared at every run.
static kboolean Action_MoveToMarker(bot_state_t* bs, char* params)
{
    // While scripted movement is overridden the action counts as done, so the event moves on.
    // Action_FollowLeader does the opposite and stays pending.
    if (bs->overrideMovementScripts)
        return ktrue;
    if (bs->movementFailedBadly)
    {
        // The failure is consumed here: the flag is cleared so that it ends only this move and not
        // the next MoveToMarker as well.
        bs->movementFailedBadly = kfalse;
        return ktrue;
    }
    const char* text = params;
    WORD(name);
    if (!NextWord(&text, name, sizeof(name))[0])
        Bot_ScriptError(bs, "MoveToMarker requires a targetname.");
    g_serverEntity_t* marker = FindServerEntity(nullptr, offsetof(g_serverEntity_t, name), name);
    if (!marker)
        Bot_ScriptError(bs, "MoveToMarker has unknown targetname: \"%s\"", name);

    // Target, movement type and flags are filled in before the options are read, so the defaults
    // hold unless an option replaces them. Without a radius option, arrival means closer than 24
    // units.
    bs->script.frameFlags |= BSFFL_MOVETOTARGET;
    bs->script.moveType = BSMT_DEFAULT;
    bs->script.entityNum = marker->number;
    float radius = 24;
    gclient_t* client = BotEntity(bs)->client;
    WORD(option);
    while (NextWord(&text, option, sizeof(option))[0])
    {
        if (!K_stricmp(option, "/WALKING"))
            bs->script.moveType = BSMT_WALKING;
        else if (!K_stricmp(option, "/CROUCHING"))
            bs->script.moveType = BSMT_CROUCHING;
        else if (!K_stricmp(option, "/DIRECT"))
            bs->script.frameFlags |= BSFFL_DIRECTMOVE;
        else if (!K_stricmp(option, "radius"))
        {
            WORD(value);
            if (!NextWord(&text, value, sizeof(value))[0])
                Bot_ScriptError(bs, "MoveToMarker with radius has no value");
            radius = (float)atof(value);
        }
        else if (!K_stricmp(option, "instant") && client)
        {
            // Keeps the current view angles and completes at once. Options written after "instant"
            // are not read.
            TeleportPlayer(BotEntity(bs), marker->origin, client->ps.viewangles);
            return ktrue;
        }
    }
    if (!client)
        return kfalse;
    // Compares squared distances, which saves a square root. The test is strict, so a radius of 0
    // can never be met by it.
    if (DistanceSquared(client->ps.origin, marker->origin) < radius * radius)
        return ktrue;
    vec3_t toMarker;
    VectorSubtract(marker->origin, client->ps.origin, toMarker);
    // Catches a bot that ran past the marker without entering the radius. After half a second, if
    // it is within 48 units and the dot product shows it moving away, the move counts as done.
    // With the marker 30 units behind it and a speed of 200 the product is -6000, so the action
    // completes instead of making the bot circle.
    if (level.time - bs->script.status.stackChangeTime > 500 && VectorLength(toMarker) < 48 &&
        DotProduct(client->ps.velocity, toMarker) < 0)
        return ktrue;
    return kfalse;
}

// Keeps the bot following the named entity until the duration has run out or the leader is dead.
// The request is renewed at each run, like that of MoveToMarker.
static kboolean Action_FollowLeader(bot_state_t* bs, char* params)
{
    if (bs->overrideMovementScripts)
        return kfalse;
    const char* text = params;
    WORD(name);
    if (!NextWord(&text, name, sizeof(name))[0])
        Bot_ScriptError(bs, "FollowLeader requires a name.");
    gentity_t* leader = BotFindEntityForName(name);
    if (!leader)
    {
        // An unknown name is an error only at the very time the action started. If the leader
        // disappears later, the action ends normally and the event continues.
        if (bs->script.status.stackChangeTime < level.time)
            return ktrue;
        Bot_ScriptError(bs, "FollowLeader has unknown name: \"%s\"", name);
    }
    if (leader->health <= 0)
        return ktrue;
    WORD(duration);
    if (!NextWord(&text, duration, sizeof(duration))[0])
        Bot_ScriptError(bs, "FollowLeader requires a duration");
    // With INT_MAX as duration the time test stays false for any start time from 0 up, so
    // "forever" ends only through the other exits, such as the leader's death.
    const int length = !K_stricmp(duration, "forever") ? INT_MAX : atoi(duration);

    bs->script.frameFlags |= BSFFL_FOLLOW_LEADER;
    bs->script.moveType = BSMT_DEFAULT;
    WORD(option);
    while (NextWord(&text, option, sizeof(option))[0])
    {
        if (!K_stricmp(option, "/WALKING"))
            bs->script.moveType = BSMT_WALKING;
        else if (!K_stricmp(option, "/CROUCHING"))
            bs->script.moveType = BSMT_CROUCHING;
    }
    bs->script.entityNum = leader->s.number;
    return StartedMoreThanAgo(bs, length);
}

static kboolean Action_AbortIfWarmup(bot_state_t* bs, char* params)
{
    (void)params;
    // Any warmup time other than zero counts as warmup and skips the rest of the event.
    return level.warmupTime ? AbortEvent(bs) : ktrue;
}

// ---- logging

// the log name keeps only letters, digits, '_' and '-' of the bot's name
static void SafeLogName(const char* name, char* out, int size)
{
    // The result becomes part of a file name, so path separators, dots, spaces and brackets are
    // dropped: "Bob [x]/1" becomes "Bobx1". One byte stays reserved for the terminator, and a name
    // without any allowed character gives an empty string.
    int n = 0;
    for (; *name && n < size - 1; name++)
    {
        const unsigned char c = (unsigned char)*name;
        if (isalnum(c) || c == '_' || c == '-')
            out[n++] = (char)c;
    }
    out[n] = '\0';
}

static kboolean Action_Logging(bot_state_t* bs, char* params)
{
    if (!params[0])
        Bot_ScriptError(bs, "Logging requires an ON/OFF");
    if (!K_stricmp(params, "on"))
    {
        // Logging that is already on is left alone; opening again would overwrite the stored
        // handle and leave the earlier file open.
        if (bs->script.flags & BSFL_LOGGING)
            return ktrue;
        bs->script.flags |= BSFL_LOGGING;
        char name[64], safeName[64];
        SafeLogName(AiName(bs), safeName, sizeof(safeName));
        const time_t now = time(nullptr);
        struct tm local = {};
        localtime_r(&now, &local);
        // tm_year counts from 1900 and tm_mon from 0, hence the two corrections. %2i pads with a
        // space, so March appears as " 3" in the name. The client number keeps bots with the same
        // cleaned name apart.
        Com_sprintf(name, sizeof(name), "BotLog_%s_[%i]_[%4i_%2i_%2i]_[%2i_%2i_%2i].txt", safeName,
                    bs->client, local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                    local.tm_hour, local.tm_min, local.tm_sec);
        if (trap_FS_FOpenFile(name, &bs->script.logFile, FS_APPEND) < 0)
            Bot_ScriptError(bs, "Cannot open file for logging: %s", name);
        return ktrue;
    }
    if (!K_stricmp(params, "off"))
    {
        if (bs->script.flags & BSFL_LOGGING)
        {
            bs->script.flags &= ~BSFL_LOGGING;
            // A handle of 0 means no file is open. It is reset after closing so that a later use
            // cannot reach the closed file.
            if (bs->script.logFile)
                trap_FS_FCloseFile(bs->script.logFile);
            bs->script.logFile = 0;
        }
        return ktrue;
    }
    Bot_ScriptError(bs, "Logging has unknown parameter (%s), expected ON/OFF", params);
}

// ---- attributes and senses

static kboolean Action_SetAttribute(bot_state_t* bs, char* params)
{
    const char* text = params;
    WORD(name);
    WORD(value);
    if (!NextWord(&text, name, sizeof(name))[0])
        Bot_ScriptError(bs, "attribute string required");
    // The position in this array is the index into bs->attribs, so the order must stay in step
    // with the code that reads the attributes.
    static const char* const attributes[BOT_MAX_ATTRIBUTES] = {
        "BOT_REACTION_TIME", "BOT_AIM_ACCURACY", "BOT_WIMP_FACTOR"};
    int attribute = -1;
    for (int i = 0; i < BOT_MAX_ATTRIBUTES; i++)
        if (!K_stricmp(name, attributes[i]))
            attribute = i;
    if (attribute < 0)
        Bot_ScriptError(bs, "SetAttribute: Invalid attribute %s.", name);
    if (!NextWord(&text, value, sizeof(value))[0])
        Bot_ScriptError(bs, "attribute value required");
    bs->attribs[attribute] = (float)atof(value);
    return ktrue;
}

static kboolean Action_SetFieldOfView(bot_state_t* bs, char* params)
{
    // The text goes straight to atof, so a word that is not a number sets 0 and raises no error;
    // only missing text is refused.
    if (!params[0])
        Bot_ScriptError(bs, "SetFieldOfView requires a FOV value");
    bs->scriptedFieldOfView = (float)atof(params);
    return ktrue;
}

static kboolean Action_SetHearingRange(bot_state_t* bs, char* params)
{
    if (!params[0])
        Bot_ScriptError(bs, "SetHearingRange requires a range value");
    bs->scriptedHearingRange = (float)atof(params);
    return ktrue;
}

// a single number for a field; a missing one ends the level with `syntax`
static void SetRangeField(char* params, float* field, const char* syntax)
{
    // Takes the address of the field, which lets the range actions share one parser and one kind
    // of error. Only a missing value is refused; other text is converted by atof.
    const char* text = params;
    WORD(value);
    if (!NextWord(&text, value, sizeof(value))[0])
        G_Error("%s", syntax);
    *field = (float)atof(value);
}

static kboolean Action_SetVisionRange(bot_state_t* bs, char* params)
{
    SetRangeField(params, &bs->visionRange,
                  "Bot_ScriptAction_SetVisionRange: syntax: SetVisionRange <range>\n");
    return ktrue;
}

static kboolean Action_SetFarSeeingRange(bot_state_t* bs, char* params)
{
    SetRangeField(params, &bs->farSeeingRange,
                  "Bot_ScriptAction_SetFarSeeingRange: syntax: SetFarSeeingRange <range>\n");
    return ktrue;
}

static kboolean Action_SetCloseHearingRange(bot_state_t* bs, char* params)
{
    SetRangeField(params, &bs->closeHearingRange,
                  "Bot_ScriptAction_SetCloseHearingRange: syntax: SetCloseHearingRange "
                  "<range>\n");
    return ktrue;
}

static kboolean Action_SetFireRate(bot_state_t* bs, char* params)
{
    const char* text = params;
    WORD(value);
    NextWord(&text, value, sizeof(value));
    const float rate = (float)atof(value);
    // Both ends, 0 and 1, are accepted. The empty check is needed besides the range check because
    // an empty string converts to 0, which would pass as a valid rate.
    if (!value[0] || rate < 0 || rate > 1)
        G_Error("Bot_ScriptAction_SetFireRate: syntax: SetFireRate <0-1>\n");
    bs->fireRate = rate;
    return ktrue;
}

static kboolean Action_SetFireCycleTime(bot_state_t* bs, char* params)
{
    const char* text = params;
    WORD(low);
    WORD(high);
    NextWord(&text, low, sizeof(low));
    NextWord(&text, high, sizeof(high));
    // Requires both values to start with a digit, which refuses negative numbers as well as
    // missing ones.
    if (!isdigit((unsigned char)low[0]) || !isdigit((unsigned char)high[0]))
        G_Error("Bot_ScriptAction_SetFireCycleTime: syntax: SetFireCycleTime <minimum time in "
                "msec> <maximum time in msec>\n");
    bs->minFireRateCycleTime = atoi(low);
    bs->maxFireRateCycleTime = atoi(high);
    return ktrue;
}

// Completes at once and ignores its parameters. The table uses it for ResetScript and
// SetSpeedCoefficient.
static kboolean Action_NoOp(bot_state_t* bs, char* params)
{
    (void)bs;
    (void)params;
    return ktrue;
}

// ---- MG42, weapons and class

static kboolean Action_MountMG42(bot_state_t* bs, char* params)
{
    if (!params[0])
        Bot_ScriptError(bs, "MountMG42 requires a targetname");
    gentity_t* gun = nullptr;
    // Walks the MG42 entities until one has the wanted target name. If the loop runs out, `gun` is
    // null, and that is what the check below relies on.
    while ((gun = BotFindNextStaticEntity(gun, BOTSTATICENTITY_MG42)) != nullptr)
        if (gun->targetname && !K_stricmp(gun->targetname, params))
            break;
    if (!gun)
        Bot_ScriptError(bs, "MountMG42: targetname \"%s\" not found", params);
    if (!gun->melee)
        Bot_ScriptError(bs, "MountMG42: (internal error) mg42 (\"%s\") has invalid mg42_spot",
                        params);
    // Only records the order and completes immediately, without waiting for the bot to reach the
    // gun. The number stored is that of the entity in gun->melee, not of the gun itself, which is
    // why a null there has to be refused first.
    bs->script.flags |= BSFL_MOUNT_MG42;
    bs->script.mg42entnum = gun->melee->s.number;
    return ktrue;
}

// Resolves a name for the bot's present class and team. It answers -1 without a client too, so
// callers that reject -1 may use the client pointer afterwards.
static int ScriptWeapon(bot_state_t* bs, const char* name)
{
    const gclient_t* client = BotEntity(bs)->client;
    if (!client)
        return -1;
    return Bot_GetWeaponForClassAndTeam(client->sess.playerType, client->sess.sessionTeam, name);
}

// Reads the whole userinfo string, changes one key and writes it back, so the other keys are kept.
static void SetUserinfoKey(int clientNum, const char* key, const char* value)
{
    char userinfo[MAX_INFO_STRING];
    trap_GetUserinfo(clientNum, userinfo, sizeof(userinfo));
    Info_SetValueForKey(userinfo, key, value);
    trap_SetUserinfo(clientNum, userinfo);
}

static kboolean Action_SetWeapon(bot_state_t* bs, char* params)
{
    if (!params[0])
        Bot_ScriptError(bs, "SetWeapon requires a weapon name");
    const int weapon = ScriptWeapon(bs, params);
    if (weapon == -1)
        Bot_ScriptError(bs, "Bot %s on team %s cannot use weapon %s\n", AiName(bs), TeamWord(bs),
                        params);
    gentity_t* ent = BotEntity(bs);
    gclient_t* client = ent->client;
    // A weapon other than 0 is announced to the bot's team mates; 0 means no weapon and is
    // recorded in the userinfo instead.
    if (weapon)
    {
        for (int i = 0; i < level.numConnectedClients && i < MAX_CLIENTS; i++)
        {
            const int other = level.sortedClients[i];
            // The sorted list is checked entry by entry: slots out of range, entities not in use
            // or without a client, and players of other teams are skipped before a command is
            // sent.
            if (other < 0 || other >= MAX_CLIENTS || !g_entities[other].inuse ||
                !g_entities[other].client ||
                (int)g_entities[other].client->sess.sessionTeam != bs->mpTeam)
                continue;
            trap_SendServerCommand(other, va("nwp %i 0", bs->client));
        }
    }
    else
    {
        SetUserinfoKey(bs->client, "pWeapon", "NONE");
        ClientUserinfoChanged(bs->client);
        bs->weaponnum = 0;
    }
    client->sess.playerWeapon = weapon;
    client->ps.weapon = weapon;
    ent->s.weapon = weapon;
    // Called after the session weapon has been stored. The lines below then set the owned bit and
    // the current weapon once more, so the chosen weapon is held whatever this call did to the
    // player state.
    SetKorvSpawnWeapons(client);
    if (weapon > 0 && weapon < 64)
    {
        COM_BitSet(client->ps.weapons, weapon);
        client->ps.weapon = weapon;
    }
    return ktrue;
}

static kboolean Action_SetClass(bot_state_t* bs, char* params)
{
    if (!params[0])
        Bot_ScriptError(bs, "SetClass requires a class name");
    // Two words, "lieutenant" and "fieldops", map to the same class number, and "ANY" is stored as
    // -1. The choice is written only to the "pClass" key of the userinfo; the session's class is
    // not touched here.
    static const struct
    {
        const char* word;
        int cls;
    } classes[] = {{"ANY", -1},       {"soldier", 0},  {"medic", 1},    {"engineer", 2},
                   {"lieutenant", 3}, {"fieldops", 3}, {"covertops", 4}};
    for (const auto& c : classes)
    {
        if (!K_stricmp(params, c.word))
        {
            SetUserinfoKey(bs->client, "pClass", va("%i", c.cls));
            return ktrue;
        }
    }
    Bot_ScriptError(bs, "unknown class \"%s\"", params);
}

static kboolean Action_SetActiveWeapon(bot_state_t* bs, char* params)
{
    if (!params[0])
        Bot_ScriptError(bs, "SetActiveWeapon requires a weapon name");
    const int weapon = ScriptWeapon(bs, params);
    if (weapon == -1)
        Bot_ScriptError(bs, "Bot %s on team %s cannot use weapon %s\n", AiName(bs), TeamWord(bs),
                        params);
    // The client can be used without a check because ScriptWeapon would have answered -1 without
    // one. Weapon 0 also ends up here, since WeaponOwned refuses it.
    if (!WeaponOwned(&BotEntity(bs)->client->ps, weapon))
        Bot_ScriptError(bs, "Bot %s on team %s doesn't have weapon %s\n", AiName(bs), TeamWord(bs),
                        params);
    // Unlike SetWeapon this gives the bot nothing: it records a weapon already owned as the
    // commanded and current one and asks for the switch.
    bs->commandedWeapon = weapon;
    bs->weaponnum = weapon;
    trap_EA_SelectWeapon(bs->client, weapon);
    return ktrue;
}

// weapons whose ammunition count is their clip
static kboolean AmmoInClip(int weapon)
{
    static const int clipWeapons[] = {4, 9, 11, 12, 15, 19, 26, 35, 60, 66};
    for (int w : clipWeapons)
        if (w == weapon)
            return ktrue;
    return kfalse;
}

static kboolean Action_SetAmmoAmount(bot_state_t* bs, char* params)
{
    const char* text = params;
    WORD(name);
    WORD(amount);
    NextWord(&text, name, sizeof(name));
    NextWord(&text, amount, sizeof(amount));
    if (!name[0] || !amount[0])
        Bot_ScriptError(bs, "Bot_ScriptAction_SetAmmoAmmount: syntax: SetAmmoAmount <weaponname> "
                            "<number>");
    const int weapon = ScriptWeapon(bs, name);
    if (weapon == -1)
        Bot_ScriptError(bs, "Bot %s on team %s cannot use weapon %s\n", AiName(bs), TeamWord(bs),
                        name);
    playerState_t* ps = &BotEntity(bs)->client->ps;
    if (!WeaponOwned(ps, weapon))
        Bot_ScriptError(bs, "Bot_ScriptAction_SetAmmoAmount: Bot %s does not have weapon %s",
                        AiName(bs), name);
    const int ammo = BG_FindAmmoForWeapon(weapon);
    const int slots = (int)(sizeof(ps->ammo) / sizeof(ps->ammo[0]));
    // A weapon without a valid ammunition slot is not an error: the action completes and changes
    // nothing. The check protects both arrays written below.
    if (ammo < 0 || ammo >= slots)
        return ktrue;
    // The same slot index is used for either array; only the kind of weapon decides which one is
    // written. The amount replaces the old count and is not limited to a maximum here.
    if (AmmoInClip(weapon))
        ps->ammoclip[ammo] = atoi(amount);
    else
        ps->ammo[ammo] = atoi(amount);
    return ktrue;
}

// ---- autonomy and stance

static kboolean Action_SetMovementAutonomy(bot_state_t* bs, char* params)
{
    if (!params[0])
        Bot_ScriptError(bs, "SetMovementAutonomy requires a parameter");
    // This local variable hides the global `level` in this function, so level.time and the like
    // cannot be used here.
    const int level = BotMovementAutonomyForString(params);
    if (level < 0)
        Bot_ScriptError(bs, "SetMovementAutonomy: unknown parameter \"%s\"", params);
    // Sets both the script's value and the one in force, so the change takes effect at once.
    bs->script.movementAutonomy = level;
    bs->movementAutonomy = level;
    const gclient_t* client = BotEntity(bs)->client;
    // The bot's position is taken as the new centre only while it has no leader, which a negative
    // leader number expresses.
    if (bs->leader < 0 && client)
    {
        VectorCopy(client->ps.origin, bs->script.movementAutonomyPos);
        VectorCopy(client->ps.origin, bs->movementAutonomyPos);
    }
    return ktrue;
}

// Handles "<operand> <level>". The level word is required and checked for every operand, "unforce"
// included, although that one does not use it.
static kboolean Action_MovementAutonomy(bot_state_t* bs, char* params)
{
    if (!params[0])
        Bot_ScriptError(bs, "MovementAutonomy requires a parameter");
    const char* text = params;
    WORD(operand);
    WORD(word);
    if (!NextWord(&text, operand, sizeof(operand))[0])
        Bot_ScriptError(bs, "MovementAutonomy requires an operand");
    if (!NextWord(&text, word, sizeof(word))[0])
        Bot_ScriptError(bs, "MovementAutonomy requires a level");
    const int level = BotMovementAutonomyForString(word);
    if (level < 0)
        Bot_ScriptError(bs, "SetMovementAutonomy: unknown movementAutonomy \"%s\"", params);
    const gclient_t* client = BotEntity(bs)->client;
    if (!K_stricmp(operand, "set") || !K_stricmp(operand, "force"))
    {
        // Writes only the script's value and position, whereas SetMovementAutonomy also changes
        // the values in force. "force" additionally drops the leader and sets a flag that stays
        // until "unforce" clears it.
        bs->script.movementAutonomy = level;
        if (client)
            VectorCopy(client->ps.origin, bs->script.movementAutonomyPos);
        if (!K_stricmp(operand, "force"))
        {
            bs->leader = -1;
            bs->script.flags |= BSFL_FORCE_AUTONOMY;
        }
    }
    else if (!K_stricmp(operand, "unforce"))
        bs->script.flags &= ~BSFL_FORCE_AUTONOMY;
    else if (!K_stricmp(operand, "abort_if_less_than") && bs->movementAutonomy < level)
        return AbortEvent(bs);
    else if (!K_stricmp(operand, "abort_if_greater_than") && bs->movementAutonomy > level)
        return AbortEvent(bs);
    return ktrue;
}

// BSA_NOVALUE is the answer for an unknown word, so it can never be set from a script.
static kboolean Action_SetScriptAutonomy(bot_state_t* bs, char* params)
{
    if (!params[0])
        Bot_ScriptError(bs, "SetScriptAutonomy requires a parameter");
    const int value = BotScriptAutonomyForString(params);
    if (value == BSA_NOVALUE)
        Bot_ScriptError(bs, "SetScriptAutonomy: unknown parameter \"%s\"", params);
    bs->scriptAutonomy = (scriptAutonomy_t)value;
    return ktrue;
}

static kboolean Action_NoTarget(bot_state_t* bs, char* params)
{
    kboolean on;
    if (!params[0] || !WordIsOnOff(params, &on))
        Bot_ScriptError(bs, "notarget requires ON or OFF as parameter");
    gentity_t* ent = BotEntity(bs);
    // Changes a single bit of the entity's flags and leaves the others as they are.
    if (on)
        ent->flags |= BOT_FL_NOTARGET;
    else
        ent->flags &= ~BOT_FL_NOTARGET;
    return ktrue;
}

// Shared by SetCrouch and SetProne. The bits are kept in script.flags, not in frameFlags, so the
// stance lasts beyond this run until it is switched off. Crouch and prone are separate bits;
// setting one does not clear the other.
static void SetStanceFlag(bot_state_t* bs, char* params, int flag, const char* syntax)
{
    const char* text = params;
    WORD(word);
    kboolean on;
    if (!WordIsOnOff(NextWord(&text, word, sizeof(word)), &on))
        G_Error("%s", syntax);
    if (on)
        bs->script.flags |= flag;
    else
        bs->script.flags &= ~flag;
}

static kboolean Action_SetCrouch(bot_state_t* bs, char* params)
{
    SetStanceFlag(bs, params, BSFL_CROUCH,
                  "Bot_ScriptAction_SetCrouch: syntax: SetCrouch <On/Off>\n");
    return ktrue;
}

static kboolean Action_SetProne(bot_state_t* bs, char* params)
{
    SetStanceFlag(bs, params, BSFL_PRONE, "Bot_ScriptAction_SetProne: syntax: SetProne <On/Off>\n");
    return ktrue;
}

static kboolean Action_SetCivilian(bot_state_t* bs, char* params)
{
    const char* text = params;
    WORD(word);
    NextWord(&text, word, sizeof(word));
    gclient_t* client = BotEntity(bs)->client;
    // K_stricmp answers 0 for a match, so the condition is true only when the word is neither
    // "yes" nor "no". A missing word is refused the same way.
    if (K_stricmp(word, "yes") && K_stricmp(word, "no"))
        Bot_ScriptError(bs, "Bot_ScriptAction_SetCivilian: syntax: SetCivilian <Yes/No>");
    if (client)
        client->isCivilian = !K_stricmp(word, "yes") ? ktrue : kfalse;
    return ktrue;
}

// ---- cvars

static kboolean CvarTriggerIfEqual(bot_state_t* bs, const char** text)
{
    // Continues reading from the caller's text pointer, behind the compared value. Here "self" and
    // "global" have no special meaning: both words are looked up as ordinary script names.
    WORD(target);
    WORD(identifier);
    NextWord(text, target, sizeof(target));
    NextWord(text, identifier, sizeof(identifier));
    if (!target[0] || !identifier[0])
        Bot_ScriptError(bs, "trigger must have a name and an identifier\n");
    gentity_t* self = BotEntity(bs);
    // This variant sends its events through the map script even to bots, so it watches the
    // entity's own script id and not the bot script's id that Action_Trigger compares.
    const int oldScriptId = self->scriptStatus.scriptId;
    kboolean found = kfalse, hitSelf = kfalse;
    for (gentity_t* ent = BotFindEntity(nullptr, offsetof(gentity_t, scriptName), target); ent;
         ent = BotFindEntity(ent, offsetof(gentity_t, scriptName), target))
    {
        found = ktrue;
        hitSelf = ent == self ? ktrue : hitSelf;
        G_Script_ScriptEvent(ent, "trigger", identifier);
    }
    // If the bot's entity received the event and its map script id changed, the action reports
    // itself incomplete.
    if (hitSelf && self->scriptStatus.scriptId != oldScriptId)
        return kfalse;
    return found ? ktrue : UnknownTriggerName("", target);
}

static kboolean Action_Cvar(bot_state_t* bs, char* params)
{
    const char* text = params;
    WORD(name);
    WORD(command);
    WORD(value);
    if (!NextWord(&text, name, sizeof(name))[0])
        Bot_ScriptError(bs, "cvar without a cvar name\n");
    // Read once per call, before the command is known, and as an integer. All comparisons below
    // use this value; a waiting command sees a fresh one because the whole action runs again.
    const int current = trap_Cvar_VariableIntegerValue(name);
    if (!NextWord(&text, command, sizeof(command))[0])
        Bot_ScriptError(bs, "cvar without a command\n");
    static const char* const commands[] = {"inc",
                                           "abort_if_less_than",
                                           "abort_if_greater_than",
                                           "abort_if_not_equal",
                                           "abort_if_not_equals",
                                           "abort_if_equal",
                                           "abort_if_bitset",
                                           "abort_if_not_bitset",
                                           "bitset",
                                           "bitreset",
                                           "set",
                                           "random",
                                           "trigger_if_equal",
                                           "wait_while_equal"};
    kboolean known = kfalse;
    for (const char* c : commands)
        if (!K_stricmp(command, c))
            known = ktrue;
    if (!known)
        Bot_ScriptError(bs, "cvar %s: unknown command\n", params);
    if (!NextWord(&text, value, sizeof(value))[0])
        Bot_ScriptError(bs, "cvar %s requires a parameter\n", command);
    const int v = atoi(value);
    // As with the accumulators, the bit number is reduced to 0 to 31 to keep the shift defined.
    const unsigned bit = 1u << ((unsigned)v & 31u);

    if (!K_stricmp(command, "inc"))
    {
        // the map script's own rule: only protected cvars are left alone
        if (!G_Script_CvarIsProtected(name))
            trap_Cvar_Set(name, va("%i", (int)((unsigned)current + 1u)));
        else
        {
            char clean[BOT_SCRIPT_WORD_CHARS];
            G_Printf("^3BotScript: cvar %s is protected; not changed\n",
                     G_SCRIPT_PRINTABLE(name, clean));
        }
    }
    else if (!K_stricmp(command, "abort_if_less_than"))
        return current < v ? AbortEvent(bs) : ktrue;
    else if (!K_stricmp(command, "abort_if_greater_than"))
        return current > v ? AbortEvent(bs) : ktrue;
    else if (!K_stricmp(command, "abort_if_not_equal") ||
             !K_stricmp(command, "abort_if_not_equals"))
        return current != v ? AbortEvent(bs) : ktrue;
    else if (!K_stricmp(command, "abort_if_equal"))
        return current == v ? AbortEvent(bs) : ktrue;
    else if (!K_stricmp(command, "abort_if_bitset"))
        return ((unsigned)current & bit) ? AbortEvent(bs) : ktrue;
    else if (!K_stricmp(command, "abort_if_not_bitset"))
        return ((unsigned)current & bit) ? ktrue : AbortEvent(bs);
    else if (!K_stricmp(command, "trigger_if_equal"))
        return current == v ? CvarTriggerIfEqual(bs, &text) : ktrue;
    else if (!K_stricmp(command, "wait_while_equal"))
        return current == v ? kfalse : ktrue;
    return ktrue;
}

static kboolean Action_BotDebugging(bot_state_t* bs, char* params)
{
    (void)bs;
    const char* text = params;
    WORD(word);
    kboolean on;
    if (!WordIsOnOff(NextWord(&text, word, sizeof(word)), &on))
        G_Error("Bot_ScriptAction_BotDebugging: syntax: BotDebugging <ON/OFF>\n");
    // This is a server-wide cvar, so the switch affects all bots and not just the one whose script
    // ran it.
    trap_Cvar_Set("bot_debug", on ? "1" : "0");
    return ktrue;
}

// ---- sounds, speed and announcements

static kboolean Action_PlaySoundAtPlayer(bot_state_t* bs, char* params)
{
    if (!params[0])
        Bot_ScriptError(bs, "PlaySound requires a soundname");
    // Without an entity of that name the sound is skipped silently and the action still completes.
    // The whole parameter text is the sound name.
    gentity_t* player = BotFindEntityForName("player");
    if (player)
        G_AddEvent(player, EV_GENERAL_SOUND, G_SoundIndex(params));
    return ktrue;
}

static kboolean Action_SetSpeed(bot_state_t* bs, char* params)
{
    const char* text = params;
    WORD(x);
    WORD(y);
    WORD(z);
    NextWord(&text, x, sizeof(x));
    NextWord(&text, y, sizeof(y));
    NextWord(&text, z, sizeof(z));
    if (!x[0] || !y[0] || !z[0])
        G_Error("G_Scripting: syntax: setspeed <x> <y> <z>\n");
    gclient_t* client = BotEntity(bs)->client;
    if (client)
    {
        // The values are added to the present velocity rather than replacing it: with 100 on an
        // axis, a parameter of 50 gives 150. atoi drops fractions, so "12.7" adds 12.
        client->ps.velocity[0] += (float)atoi(x);
        client->ps.velocity[1] += (float)atoi(y);
        client->ps.velocity[2] += (float)atoi(z);
    }
    return ktrue;
}

static kboolean Action_Announce(bot_state_t* bs, char* params)
{
    (void)bs;
    const char* text = params;
    // Sized for a full statement instead of the usual short word. A statement of several words
    // must be quoted in the script, for only one token is read.
    char statement[MAX_STRING_CHARS];
    if (!NextWord(&text, statement, sizeof(statement))[0])
        G_Error("Bot_ScriptAction_Announce: statement parameter required\n");
    // During intermission the announcement is dropped and not delayed, since the action completes.
    if (level.intermissiontime)
        return ktrue;
    char clean[MAX_STRING_CHARS];
    trap_SendServerCommand(-1, va("cp \"%s\" 2", G_SCRIPT_PRINTABLE(statement, clean)));
    return ktrue;
}

// ---- firing

// the lobbed weapon flies to the target in one arc
static void PrepareLob(bot_state_t* bs, gentity_t* bot, const vec3_t target)
{
    // With no gravity, or a negative one, there is no arc to compute and the division below would
    // fail, so gDelta keeps its old value.
    const float gravity = g_gravity.value;
    if (gravity <= 0)
        return;
    // From v = sqrt(2 * g * h) with a peak height h of 3072 units. At a gravity of 800 the upward
    // speed is about 2217.
    const float up = sqrtf(gravity * 6144.0f);
    // Time to rise and fall back to the starting height, about 5.54 seconds at a gravity of 800. A
    // target 1000 units away along x then needs about 180 units per second on that axis. The
    // target's height is not taken into account.
    const float flight = 2.0f * up / gravity;
    const float* from = bot->client->ps.origin;
    bot->gDelta[0] = (target[0] - from[0]) / flight;
    bot->gDelta[1] = (target[1] - from[1]) / flight;
    bot->gDelta[2] = up;
    (void)bs;
}

// Compares pitch and yaw only; roll does not matter for aiming.
static kboolean AimedAt(const playerState_t* ps, const vec3_t ideal, kboolean moving)
{
    // The difference is cut to whole degrees before the comparison, so a tolerance of 0 still
    // accepts anything below one degree. A moving target gets up to 25 whole degrees, since the
    // bot's view trails behind it.
    const int tolerance = moving ? 25 : 0;
    for (int axis = 0; axis < 2; axis++)
    {
        const float diff = VKR_BotAngleDifferenceValue(ps->viewangles[axis], ideal[axis]);
        // A value that is not finite counts as not aimed, because converting it to int would be
        // undefined.
        if (!std::isfinite(diff) || abs((int)diff) > tolerance)
            return kfalse;
    }
    return ktrue;
}

// Turns the bot towards a target and fires once the view is on it. While the bot is still turning
// the action answers kfalse, so each run recomputes the aim from the target's current position.
static kboolean Action_FireAtTarget(bot_state_t* bs, char* params)
{
    const char* text = params;
    WORD(name);
    if (!NextWord(&text, name, sizeof(name))[0])
        Bot_ScriptError(bs, "AI Scripting: fireattarget without a targetname\n");
    // A bot or player name takes precedence; the map's target names are searched only when none
    // matches.
    gentity_t* target = BotFindEntityForName(name);
    if (!target)
        target = G_FindByTargetname(nullptr, name);
    if (!target)
        Bot_ScriptError(bs, "AI Scripting: fireattarget cannot find targetname/aiName \"%s\"\n",
                        name);
    gentity_t* bot = BotEntity(bs);
    if (!bot->client)
        return ktrue;
    const playerState_t* ps = &bot->client->ps;

    vec3_t position, eye, dir;
    // Evaluates where the target is at the present time, so one that moves along a trajectory is
    // followed correctly.
    BG_EvaluateTrajectory(&target->s.pos, level.time, position, kfalse, target->s.effect2Time);
    VectorCopy(ps->origin, eye);
    // The direction is taken from the eyes, not from the origin, so crouching changes the angle as
    // well.
    eye[2] += (float)ps->viewheight;
    VectorSubtract(position, eye, dir);
    VectorNormalize(dir);
    vectoangles(dir, bs->ideal_viewangles);

    // The lobbed weapon does not wait for the view to line up, because PrepareLob derives its
    // launch speed from the positions alone.
    if (bs->weaponnum == WP_LOBBED_WEAPON)
        PrepareLob(bs, bot, position);
    else if (!AimedAt(ps, bs->ideal_viewangles, VectorLength(target->s.pos.trDelta) > 0))
        return kfalse;

    trap_EA_Attack(bs->client);
    bs->flags |= BFL_ATTACKED;

    WORD(duration);
    // Without a duration the first shot completes the action.
    if (!NextWord(&text, duration, sizeof(duration))[0])
        return ktrue;
    // Never completes by itself, so the attack is repeated at every run in which the bot is on
    // target.
    if (!K_stricmp(duration, "forever"))
        return kfalse;
    // The time counts from the start of the action and not from the first shot, so the time spent
    // turning is included.
    return StartedMoreThanAgo(bs, atoi(duration));
}

// ---- the table, in the order scripts know it

const bot_script_stack_action_t botScriptActions[] = {
    {"print", Action_Print},
    {"SetAccumToPlayerCount", Action_SetAccumToPlayerCount},
    {"SpawnBot", Action_SpawnBot},
    {"Accum", Action_Accum},
    {"GlobalAccum", Action_GlobalAccum},
    {"Wait", Action_Wait},
    {"MoveToMarker", Action_MoveToMarker},
    {"Trigger", Action_Trigger},
    {"Logging", Action_Logging},
    {"AbortIfWarmup", Action_AbortIfWarmup},
    {"SetAttribute", Action_SetAttribute},
    {"MountMG42", Action_MountMG42},
    {"SetWeapon", Action_SetWeapon},
    {"SetClass", Action_SetClass},
    {"SetMovementAutonomy", Action_SetMovementAutonomy},
    {"FollowLeader", Action_FollowLeader},
    {"Cvar", Action_Cvar},
    {"MovementAutonomy", Action_MovementAutonomy},
    {"NoTarget", Action_NoTarget},
    {"ResetScript", Action_NoOp},
    {"SetFieldOfView", Action_SetFieldOfView},
    {"SetHearingRange", Action_SetHearingRange},
    {"PlaySoundAtPlayer", Action_PlaySoundAtPlayer},
    {"SetCrouch", Action_SetCrouch},
    {"SetProne", Action_SetProne},
    {"PrintAccum", Action_PrintAccum},
    {"PrintGlobalAccum", Action_PrintGlobalAccum},
    {"setspeed", Action_SetSpeed},
    {"BotDebugging", Action_BotDebugging},
    {"SetVisionRange", Action_SetVisionRange},
    {"SetFarSeeingRange", Action_SetFarSeeingRange},
    {"SetCloseHearingRange", Action_SetCloseHearingRange},
    {"SetSpeedCoefficient", Action_NoOp},
    {"SetFireRate", Action_SetFireRate},
    {"SetFireCycleTime", Action_SetFireCycleTime},
    {"SetActiveWeapon", Action_SetActiveWeapon},
    {"wm_announce", Action_Announce},
    {"FireAtTarget", Action_FireAtTarget},
    {"SetScriptAutonomy", Action_SetScriptAutonomy},
    {"SetAmmoAmount", Action_SetAmmoAmount},
    {"SetCivilian", Action_SetCivilian},
    {nullptr, nullptr},
};
