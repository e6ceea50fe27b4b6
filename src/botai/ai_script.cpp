// Bot script characters: the BOT entries of the map script, binding a bot to its character,
// firing events and running their actions, and the per-bot script log.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "ai_main.h"
#include "ai_names.h"
#include "ai_script.h"
#include "g_script.h"

// Turns the BOT entries of the map script into tables of events and actions, binds each bot to the
// first entry whose name and conditions fit it, and then runs the actions over time. Loading must
// come before binding, and an unbound bot ignores events. A fired event picks the first matching
// block, which is tried at once; if an action has to wait, Bot_ScriptThink continues it on later
// calls. Bots bound to the same entry share its parsed data, while their progress is kept in their
// own script status.
bot_script_global_data_t botCharacterScriptData[MAX_BOT_SCRIPT_CHARACTERS];
// Entries below this count are in use. ParseCharacter raises it before the entry is filled, which
// is harmless because a parse error ends the game through G_Error.
int numScriptCharacters;

// A row's index is the event number stored in the parsed events, and the row with a null name ends
// the table. A null match function means the event's parameters are not compared.
static const bot_script_event_define_t botScriptEvents[] = {
    {"spawn", nullptr},
    {"trigger", Bot_EventMatch_StringEqual},
    {"pain", Bot_EventMatch_IntInRange},
    {"death", nullptr},
    {"activate", Bot_EventMatch_StringEqual},
    {"objective", Bot_EventMatch_StringEqual},
    {"respawn", Bot_EventMatch_StringEqual},
    {"enemysight", Bot_EventMatch_StringEqual},
    {"revived", nullptr},
    {nullptr, nullptr},
};
// These are row indexes of botScriptEvents, counted from 0, so "death" in the fourth row is 3.
// Moving or inserting rows there means changing the numbers here.
enum
{
    BOT_EVENT_SPAWN = 0,
    BOT_EVENT_DEATH = 3,
    BOT_EVENT_REVIVED = 8
};

// ---- tables

int Bot_EventForString(const char* string)
{
    // Names are compared without regard to case, both for events in the script and for those fired
    // by code.
    for (int i = 0; botScriptEvents[i].eventStr; i++)
        if (!K_stricmp(string, botScriptEvents[i].eventStr))
            return i;
    return -1;
}

// The pointer returned leads into the static action table, so parsed items can keep it. Null means
// the name is unknown.
const bot_script_stack_action_t* Bot_ActionForString(const char* string)
{
    for (int i = 0; botScriptActions[i].actionString; i++)
        if (!K_stricmp(string, botScriptActions[i].actionString))
            return &botScriptActions[i];
    return nullptr;
}

int Bot_FindSriptGlobalData(const bot_script_data_t* data)
{
    // Compares the pointer and not the contents, which works because binding hands a bot the very
    // data pointer of its entry.
    for (int i = 0; i < numScriptCharacters; i++)
        if (botCharacterScriptData[i].data == data)
            return i;
    return -1;
}

int Bot_Script_GetCurrentLine(bot_state_t* bs)
{
    // currentItem keeps pointing to the last action after an event is over, so the event index has
    // to be tested as well to answer -1 for an idle bot.
    if (bs->script.status.eventIndex < 0 || !bs->script.status.currentItem)
        return -1;
    return bs->script.status.currentItem->lineNum;
}

// ---- parsing

static int ParseLine(void)
{
    return COM_GetCurrentParseLine() + 1;
}

// Copies a token into level memory. The parser reuses its token buffer, so a name that must
// outlast the next token cannot simply be pointed to.
static char* KeepText(const char* text)
{
    int len = K_strlenInt(text);
    char* kept = (char*)G_Alloc(len + 1);
    memcpy(kept, text, (size_t)len + 1);
    return kept;
}

// where an unquoted token just read began in the text
static const char* TokenStart(const char* after, const char* token, const char* begin)
{
    // The parser stops right behind an unquoted token, so stepping back by its length finds its
    // start: a four-letter word that ends at offset 24 began at 20. The clamp keeps the result
    // inside the text being parsed.
    const char* start = after - strlen(token);
    return start < begin ? begin : start;
}

[[noreturn]] static void ParseEndOfScript(void)
{
    G_Error("Bot_ScriptParse(), Error (line %d): '}' expected, end of script found.\n",
            ParseLine());
}

// the character being parsed, kept whole until it is copied into the level pool
static struct
{
    // Shared working space, filled from the start again for each character. Nothing that outlives
    // the parse may point into it, which is why KeepParsedCharacter moves the parameter texts.
    char stringPool[BOT_SCRIPT_POOL_SIZE];
    int poolOffset;
    bot_script_stack_item_t items[BOT_MAX_SCRIPT_ITEMS];
    int numItems;
    bot_script_event_t events[BOT_MAX_SCRIPT_EVENTS];
    int numEvents;
} parsing;

static char* PoolText(const char* text)
{
    int len = K_strlenInt(text);
    // The terminator is counted too, so a text of four letters needs five free bytes.
    if (parsing.poolOffset + len + 1 > BOT_SCRIPT_POOL_SIZE)
        G_Error("Bot_ScriptParse(), Error (line %d): string pool size exceeded (MAX = %i)\n",
                ParseLine(), BOT_SCRIPT_POOL_SIZE);
    char* kept = parsing.stringPool + parsing.poolOffset;
    memcpy(kept, text, (size_t)len + 1);
    parsing.poolOffset += len + 1;
    return kept;
}

// Joins tokens with single spaces. With requote set, a token that contains a space gets its quotes
// back, so that the tokens hello and big world become hello "big world" and split the same way
// when the action reads them.
static void AppendParam(char* params, const char* token, kboolean requote)
{
    if (params[0])
        K_strcat(params, BOT_MAX_SCRIPT_PARAM_CHARS, " ");
    kboolean quote = requote && strchr(token, ' ') ? ktrue : kfalse;
    if (quote)
        K_strcat(params, BOT_MAX_SCRIPT_PARAM_CHARS, "\"");
    K_strcat(params, BOT_MAX_SCRIPT_PARAM_CHARS, token);
    if (quote)
        K_strcat(params, BOT_MAX_SCRIPT_PARAM_CHARS, "\"");
}

// Reads actions until the closing brace of the event. Names may begin on any line, but an action's
// parameters end with its line.
static void ParseEventActions(const char** text, const char* begin, bot_script_event_t* event)
{
    char clean[MAX_TOKEN_CHARS];
    for (;;)
    {
        char* token = COM_Parse(text);
        // An empty token here means the text ran out before the closing brace.
        if (!token[0])
            ParseEndOfScript();
        if (!strcmp(token, "}"))
            return;
        const bot_script_stack_action_t* action = Bot_ActionForString(token);
        if (!action)
            G_Error("Bot_ScriptParse(), Error (line %d): unknown action: %s.\n", ParseLine(),
                    G_SCRIPT_PRINTABLE(token, clean));
        if (parsing.numItems >= BOT_MAX_SCRIPT_ITEMS)
            G_Error("Bot_ScriptParse(), Error (line %d): script exceeded BOT_MAX_SCRIPT_ITEMS "
                    "(%d)\n",
                    ParseLine(), BOT_MAX_SCRIPT_ITEMS);
        bot_script_stack_item_t* item = &parsing.items[parsing.numItems];
        item->action = action;
        item->lineNum = ParseLine();
        // Has to be done before the parameters are read, since that moves the text on and
        // overwrites the token.
        item->text = TokenStart(*text, token, begin);

        char params[BOT_MAX_SCRIPT_PARAM_CHARS] = "";
        for (token = COM_ParseExt(text, kfalse); token[0]; token = COM_ParseExt(text, kfalse))
            AppendParam(params, token, ktrue);
        // An action without parameters keeps null, which Bot_ScriptRun turns into an empty string
        // for the call.
        item->params = params[0] ? PoolText(params) : nullptr;
        parsing.numItems++;
        // The items of one event lie side by side in the shared array, so a start index and this
        // count are enough to find them.
        event->stack.numItems++;
    }
}

static void ParseEvent(const char** text, const char* begin, const char* name)
{
    char clean[MAX_TOKEN_CHARS];
    int eventNum = Bot_EventForString(name);
    if (eventNum < 0)
        G_Error("Bot_ScriptParse(), Error (line %d): unknown event: %s.\n", ParseLine(),
                G_SCRIPT_PRINTABLE(name, clean));
    if (parsing.numEvents >= BOT_MAX_SCRIPT_EVENTS)
        G_Error("Bot_ScriptParse(), Error (line %d): BOT_MAX_SCRIPT_EVENTS reached (%d)\n",
                ParseLine(), BOT_MAX_SCRIPT_EVENTS);
    bot_script_event_t* event = &parsing.events[parsing.numEvents];
    memset(event, 0, sizeof(*event));
    event->eventNum = eventNum;
    // Taken before any action is parsed, so it is the index the event's first action will receive.
    event->stack.startIndex = parsing.numItems;
    event->lineNum = ParseLine();
    event->text = TokenStart(*text, name, begin);

    char params[BOT_MAX_SCRIPT_PARAM_CHARS] = "";
    // Event parameters run up to the opening brace and may cross lines. They are joined without
    // quotes because they are compared as one text: trigger "open gate" is stored as open gate.
    for (char* token = COM_Parse(text); strcmp(token, "{"); token = COM_Parse(text))
    {
        if (!token[0])
            ParseEndOfScript();
        AppendParam(params, token, kfalse);
    }
    event->params = params[0] ? PoolText(params) : nullptr;
    ParseEventActions(text, begin, event);
    parsing.numEvents++;
}

// moves the parsed character into the level pool, with its texts moved along
static void KeepParsedCharacter(bot_script_data_t* bsd)
{
    // A character without events keeps its zeroed data. A bot can still be bound to it, but no
    // event will match.
    if (!parsing.numEvents)
        return;
    // An allocation of at least one byte keeps the request valid when no event or action has
    // parameters.
    char* pool = (char*)G_Alloc(parsing.poolOffset > 0 ? parsing.poolOffset : 1);
    memcpy(pool, parsing.stringPool, (size_t)parsing.poolOffset);
    // Keeps each text at the same offset in the new pool: one that began 12 bytes into the working
    // pool begins 12 bytes into the copy. Null stays null.
    auto moved = [&](char* text) { return text ? pool + (text - parsing.stringPool) : nullptr; };

    bsd->items = (bot_script_stack_item_t*)G_Alloc((int)sizeof(bot_script_stack_item_t) *
                                                   (parsing.numItems > 0 ? parsing.numItems : 1));
    for (int i = 0; i < parsing.numItems; i++)
    {
        bsd->items[i] = parsing.items[i];
        // The struct copy still holds a pointer into the working pool, which the next character
        // would overwrite. The text field is left as it is because it points into the map script
        // itself, which must therefore stay in memory.
        bsd->items[i].params = moved(parsing.items[i].params);
    }
    bsd->events = (bot_script_event_t*)G_Alloc((int)sizeof(bot_script_event_t) * parsing.numEvents);
    for (int i = 0; i < parsing.numEvents; i++)
    {
        bsd->events[i] = parsing.events[i];
        bsd->events[i].params = moved(parsing.events[i].params);
    }
    bsd->stringPool = pool;
    bsd->numItems = parsing.numItems;
    bsd->numEvents = parsing.numEvents;
}

// Parses one character's braced block, leaving the text just behind it. ParseEvent consumes the
// braces of the events, so at this level the first closing brace ends the character.
void Bot_ScriptParse(bot_script_data_t* bsd, const char** text)
{
    const char* begin = *text;
    // Resetting the three counters is enough to empty the working space; old contents beyond them
    // are never read.
    parsing.poolOffset = 0;
    parsing.numItems = 0;
    parsing.numEvents = 0;
    char clean[MAX_TOKEN_CHARS];
    int braceLevel = 0;
    for (;;)
    {
        char* token = COM_Parse(text);
        if (!token[0])
            break;
        if (token[0] == '{' && !token[1])
        {
            if (braceLevel != 0)
                G_Error("Bot_ScriptParse(), Error (line %d): '%s' found, event name expected\n",
                        ParseLine(), token);
            braceLevel = 1;
            continue;
        }
        if (token[0] == '}' && !token[1])
        {
            if (braceLevel == 1)
                break;
            if (braceLevel <= 0)
                G_Error("Bot_ScriptParse(), Error (line %d): '%s' found, name expected\n",
                        ParseLine(), token);
            braceLevel--;
            continue;
        }
        // Any other word is an event name, and that is accepted only inside the character's own
        // braces.
        if (braceLevel != 1)
            G_Error("Bot_ScriptParse(), Error (line %d): '%s' found, '{' expected\n", ParseLine(),
                    G_SCRIPT_PRINTABLE(token, clean));
        ParseEvent(text, begin, token);
    }
    KeepParsedCharacter(bsd);
}

// Reads the name and the conditions from the rest of the BOT line, then the block of events below
// it.
static void ParseCharacter(const char** text)
{
    char clean[MAX_TOKEN_CHARS];
    if (numScriptCharacters >= MAX_BOT_SCRIPT_CHARACTERS)
        G_Error("Bot_ScriptParse(), Error (line %d): MAX_BOT_SCRIPT_CHARACTERS exceeded (%i), too "
                "many bot script characters\n",
                ParseLine(), MAX_BOT_SCRIPT_CHARACTERS);
    bot_script_global_data_t* character = &botCharacterScriptData[numScriptCharacters++];
    // Kept for messages, because the conditions are not checked until a bot is bound and the
    // parser's own line is long past by then.
    character->lineNum = ParseLine();

    char* token = COM_ParseExt(text, kfalse);
    if (!token[0])
        G_Error("Bot_ScriptParse(), Error (line %d): name expected, end of line found.\n",
                ParseLine());
    if ((token[0] == '{' || token[0] == '}') && !token[1])
        G_Error("Bot_ScriptParse(), Error (line %d): name expected, '%s' found.\n", ParseLine(),
                token);
    character->name = KeepText(token);

    char params[BOT_MAX_SCRIPT_COND_CHARS] = "";
    for (token = COM_ParseExt(text, kfalse); token[0]; token = COM_ParseExt(text, kfalse))
    {
        // Counts the joining space before adding the word: 10 characters already stored and a word
        // of 5 make 16. The limit leaves one byte for the terminator.
        int len = K_strlenInt(params) + (params[0] ? 1 : 0) + K_strlenInt(token);
        if (len > BOT_MAX_SCRIPT_COND_CHARS - 1)
            G_Error("Bot_ScriptParse(), Error (line %d): parameters exceed maximum size\n",
                    ParseLine());
        if (params[0])
            K_strcat(params, sizeof(params), " ");
        K_strcat(params, sizeof(params), token);
    }
    (void)clean;
    // The conditions stay as text and are read when a bot looks for its character. An entry
    // without any stores an empty string, not null.
    character->params = KeepText(params);
    character->data = (bot_script_data_t*)G_Alloc((int)sizeof(bot_script_data_t));
    // Zeroed first because the parse writes nothing here when the character has no events.
    memset(character->data, 0, sizeof(bot_script_data_t));
    Bot_ScriptParse(character->data, text);
}

void Bot_ScriptParseAllCharacters(void)
{
    if (!level.scriptEntity)
        return;
    COM_BeginParseSession("Bot_ScriptParse");
    numScriptCharacters = 0;
    memset(botCharacterScriptData, 0, sizeof(botCharacterScriptData));
    // The parser moves this local pointer only, so level.scriptEntity still marks the start of the
    // script.
    const char* text = level.scriptEntity;
    char clean[MAX_TOKEN_CHARS];
    for (;;)
    {
        char* token = COM_Parse(&text);
        if (!token[0])
            return;
        if ((token[0] == '{' || token[0] == '}') && !token[1])
            G_Error("Bot_ScriptParse(), Error (line %d): entry identifier expected, '%s' found.\n",
                    ParseLine(), token);
        // Entries for other kinds of objects are passed over whole: first the rest of the line
        // with their name, then their block with all nested braces.
        if (K_stricmp(token, "BOT"))
        {
            SkipRestOfLine(&text);
            SkipBracedSection(&text);
            continue;
        }
        (void)clean;
        ParseCharacter(&text);
    }
}

void Bot_ScriptLoad(void)
{
    // Cleared here as well because the parse returns before its own reset when the map has no
    // script, and entries of an earlier load would remain.
    numScriptCharacters = 0;
    memset(botCharacterScriptData, 0, sizeof(botCharacterScriptData));
    Bot_ScriptParseAllCharacters();
}

// ---- conditions

static kboolean MissingValue(const char* token)
{
    // A slash begins the next condition, so meeting one where a value belongs means the value was
    // left out.
    return !token[0] || token[0] == '/' ? ktrue : kfalse;
}

// Reads one or more weapon names joined by "or" and sets a bit for each. The fail callback must
// not return, because the lines after it use the very value that was rejected; BindingFail meets
// this by ending in G_Error.
static void ParseWeaponList(const char** text, bot_script_condition_t* cond,
                            void (*fail)(bot_script_condition_error_t, const char*, void*),
                            void* ctx)
{
    for (;;)
    {
        char* token = COM_ParseExt(text, kfalse);
        if (MissingValue(token))
            fail(BSCE_END, "/weapon", ctx);
        const gitem_t* item = BG_FindItem(token);
        // Tag 0 is refused along with unknown names, so bit 0 is never set.
        if (!item || !item->giTag)
            fail(BSCE_WEAPON, token, ctx);
        // weapons past the bit set are never owned
        if (item->giTag > 0 && item->giTag < 64)
            cond->weapons |= 1ull << item->giTag;
        // Looking for "or" means reading one token too far. The position is saved so that a
        // following condition, or the end of the line, can be read again by the caller.
        const char* before = *text;
        token = COM_ParseExt(text, kfalse);
        if (K_stricmp(token, "or"))
        {
            *text = before; // read again as the next condition
            return;
        }
    }
}

// Delivers one condition for each call and moves the text past it, returning 0 at the end. Taking
// them singly lets Bot_ScriptInitBot stop at the first that fails, and out is written only when 1
// is returned.
int Bot_ScriptNextCondition(const char** text, bot_script_condition_t* out,
                            void (*fail)(bot_script_condition_error_t, const char*, void*),
                            void* ctx)
{
    for (char* token = COM_ParseExt(text, kfalse); token[0]; token = COM_ParseExt(text, kfalse))
    {
        if (token[0] != '/')
            fail(BSCE_IDENTIFIER, token, ctx);
        // Cleared for each condition, so weapon bits or a range from an earlier one cannot carry
        // over.
        bot_script_condition_t cond = {};
        if (!K_stricmp(token, "/team"))
        {
            token = COM_ParseExt(text, kfalse);
            if (MissingValue(token))
                fail(BSCE_END, "/team", ctx);
            if (!K_stricmp(token, "axis"))
                cond.value = TEAM_AXIS;
            else if (!K_stricmp(token, "allies"))
                cond.value = TEAM_ALLIES;
            else
                fail(BSCE_TEAM, token, ctx);
            cond.kind = BSC_TEAM;
        }
        else if (!K_stricmp(token, "/class"))
        {
            token = COM_ParseExt(text, kfalse);
            if (MissingValue(token))
                fail(BSCE_END, "/class", ctx);
            cond.value = Team_ClassForString(token);
            if (cond.value < 0)
                fail(BSCE_CLASS, token, ctx);
            cond.kind = BSC_CLASS;
        }
        else if (!K_stricmp(token, "/weapon"))
        {
            cond.kind = BSC_WEAPON;
            ParseWeaponList(text, &cond, fail, ctx);
        }
        else if (!K_stricmp(token, "/within_range"))
        {
            token = COM_ParseExt(text, kfalse);
            if (MissingValue(token))
                fail(BSCE_END, "/within_range", ctx);
            // The search starts from the beginning of the entity list, so the first entity with
            // this name is used.
            gentity_t* spot = G_FindByTargetname(nullptr, token);
            if (!spot)
                fail(BSCE_SPAWN, token, ctx);
            token = COM_ParseExt(text, kfalse);
            if (MissingValue(token))
                fail(BSCE_RANGE, "", ctx);
            // The position is copied when the condition is read, so the test does not follow the
            // entity if it moves afterwards.
            VectorCopy(spot->s.origin, cond.origin);
            cond.range = (float)atof(token);
            cond.kind = BSC_WITHIN_RANGE;
        }
        else
        {
            continue; // other conditions are not ours
        }
        *out = cond;
        return 1;
    }
    return 0;
}

// Conditions beyond max are still read, and errors in them reported, but they are not stored. The
// result never exceeds max.
int Bot_ScriptParseConditions(const char* conditions, bot_script_condition_t* out, int max,
                              void (*fail)(bot_script_condition_error_t, const char*, void*),
                              void* ctx)
{
    int count = 0;
    const char* text = conditions;
    bot_script_condition_t cond;
    while (Bot_ScriptNextCondition(&text, &cond, fail, ctx))
        if (count < max)
            out[count++] = cond;
    return count;
}

// Checks a single condition; the caller combines them. The weapon and range tests read
// player->client, which must not be null.
kboolean Bot_ScriptConditionHolds(const bot_script_condition_t* cond, const gentity_t* player,
                                  int team, int playerClass)
{
    switch (cond->kind)
    {
    case BSC_TEAM:
        return team == cond->value ? ktrue : kfalse;
    case BSC_CLASS:
        return playerClass == cond->value ? ktrue : kfalse;
    case BSC_WEAPON:
        // Owning any one of the listed weapons is enough. Bit 0 is skipped because the parser
        // never sets it.
        for (int w = 1; w < 64; w++)
            if ((cond->weapons & (1ull << w)) && COM_BitCheck(player->client->ps.weapons, w))
                return ktrue;
        return kfalse;
    case BSC_WITHIN_RANGE:
        // Both sides are squared, so a range of 100 is compared as 10000, and a player exactly at
        // the limit still qualifies.
        return DistanceSquared(player->client->ps.origin, cond->origin) <= cond->range * cond->range
                   ? ktrue
                   : kfalse;
    }
    return kfalse;
}

// ---- binding

[[noreturn]] static void BindingError(bot_script_condition_error_t error, const char* word,
                                      void* ctx)
{
    // The context is the line number of the character's BOT entry, passed by Bot_ScriptInitBot.
    int line = *(const int*)ctx;
    char clean[MAX_TOKEN_CHARS];
    const char* shown = G_SCRIPT_PRINTABLE(word, clean);
    switch (error)
    {
    case BSCE_END:
        G_Error("BotScript, line %i: unexpected end of %s parameter", line, shown);
    case BSCE_IDENTIFIER:
        G_Error("BotScript, line %i: condition identifier expected, '%s' found\n", line, shown);
    case BSCE_TEAM:
        G_Error("BotScript, line %i: unknown team \"%s\"", line, shown);
    case BSCE_CLASS:
        G_Error("BotScript, line %i: unknown class \"%s\"", line, shown);
    case BSCE_WEAPON:
        G_Error("BotScript, line %i: unknown weapon \"%s\"", line, shown);
    case BSCE_SPAWN:
        G_Error("BotScript, line %i: unknown spawn point \"%s\"", line, shown);
    case BSCE_RANGE:
        // Leaves the switch for the message below it. Any value without a case ends there as well,
        // so the function cannot return.
        break;
    }
    G_Error("BotScript, line %i: range expected, not found", line);
}

static void BindingFail(bot_script_condition_error_t error, const char* word, void* ctx)
{
    BindingError(error, word, ctx);
}

// Binds a bot to its character and returns true if it has one, also when it was bound before. A
// bot that finds no match can try again later, for instance after its team or class has changed.
kboolean Bot_ScriptInitBot(int entnum)
{
    if (entnum < 0 || entnum >= MAX_BOTSTATES)
        return kfalse;
    bot_state_t* bs = &botstates[entnum];
    if (!bs->inuse)
        return kfalse;
    if (bs->script.data)
        return ktrue;
    // Index 0 is a real event, so an idle status has to be marked with -1.
    bs->script.status.eventIndex = -1;

    char userinfo[MAX_INFO_STRING];
    trap_GetUserinfo(entnum, userinfo, sizeof(userinfo));
    const char* scriptName = Info_ValueForKey(userinfo, "scriptName");
    if (!scriptName[0])
        return kfalse;

    gentity_t* ent = &g_entities[entnum];
    // The conditions read the player state, so a bot without client data cannot be tested yet.
    if (!ent->client)
        return kfalse;
    for (int i = 0; i < numScriptCharacters; i++)
    {
        bot_script_global_data_t* character = &botCharacterScriptData[i];
        // Several entries may carry the same name and differ in their conditions. The first in
        // script order that fits wins, so an entry without conditions hides later ones of that
        // name.
        if (K_stricmp(character->name, scriptName))
            continue;
        // each condition is tested as it is read: the first that fails ends this character
        const char* text = character->params;
        bot_script_condition_t cond;
        // Starts as true, so an entry with no conditions fits every bot that has its name.
        kboolean holds = ktrue;
        while (holds && Bot_ScriptNextCondition(&text, &cond, BindingFail, &character->lineNum))
            holds = Bot_ScriptConditionHolds(&cond, ent, bs->mpTeam, bs->mpClass);
        if (holds)
        {
            bs->script.data = character->data;
            return ktrue;
        }
    }
    return kfalse;
}

// ---- events

kboolean Bot_EventMatch_StringEqual(bot_script_event_t* event, const char* eventParm)
{
    // An event written without a parameter in the script answers every firing of that kind.
    if (!event->params || !event->params[0])
        return ktrue;
    return eventParm && !K_stricmp(event->params, eventParm) ? ktrue : kfalse;
}

// The event passes two numbers, low then high, and the script gives one threshold. It matches when
// the threshold is above low and not above high: with "40 75", a script value of 75 or 50 matches
// but 40 does not. A following "10 40" then matches 40, so neighbouring ranges never share a
// threshold.
kboolean Bot_EventMatch_IntInRange(bot_script_event_t* event, const char* eventParm)
{
    if (!eventParm)
        return kfalse;
    const char* text = eventParm;
    // Each token is turned into a number at once, since the next parser call reuses the same
    // buffer.
    int low = atoi(COM_ParseExt(&text, kfalse));
    int high = atoi(COM_ParseExt(&text, kfalse));
    int value = event->params ? atoi(event->params) : 0;
    return low < value && value <= high ? ktrue : kfalse;
}

static kboolean EventMatches(bot_script_event_t* event, int eventNum, const char* params)
{
    if (event->eventNum != eventNum)
        return kfalse;
    // These events match by kind alone, whatever parameters the script or the caller gives.
    if (eventNum == BOT_EVENT_SPAWN || eventNum == BOT_EVENT_DEATH || eventNum == BOT_EVENT_REVIVED)
        return ktrue;
    if (!event->params || !event->params[0] || !botScriptEvents[eventNum].eventMatch)
        return ktrue;
    return botScriptEvents[eventNum].eventMatch(event, params);
}

static void PrintScriptEvent(int entityNum, const char* eventStr, const char* params)
{
    // Three separate buffers are needed because all three texts appear in a single print call.
    char cleanEvent[MAX_TOKEN_CHARS], cleanParams[MAX_STRING_CHARS], cleanName[MAX_TOKEN_CHARS];
    const char* name = g_entities[entityNum].scriptName;
    const char* shownEvent = G_SCRIPT_PRINTABLE(eventStr, cleanEvent);
    const char* shownParams = G_SCRIPT_PRINTABLE(params ? params : "", cleanParams);
    if (name && name[0])
        G_Printf("%i : (%s) GScript event: %s %s\n", level.time,
                 G_SCRIPT_PRINTABLE(name, cleanName), shownEvent, shownParams);
    else
        G_Printf("%i : (n/a) GScript event: %s %s\n", level.time, shownEvent, shownParams);
}

// Starts the first event block that matches, in script order; later blocks that would match too
// are not run. A bot that is not in use or has no character is ignored, while a number outside the
// client range is an error.
void Bot_ScriptEvent(int entityNum, const char* eventStr, const char* params)
{
    if (entityNum < 0 || entityNum >= MAX_CLIENTS)
        G_Error("Bot_ScriptEvent: entityNum out of range (%i)", entityNum);
    bot_state_t* bs = &botstates[entityNum];
    if (!bs->inuse || !bs->script.data)
        return;
    int eventNum = Bot_EventForString(eventStr);
    // Printed before the unknown name is rejected, so a misspelt event still shows in the debug
    // output.
    if (g_scriptDebug.integer)
        PrintScriptEvent(entityNum, eventStr, params);
    if (eventNum < 0)
    {
        if (g_cheats.integer)
        {
            char clean[MAX_TOKEN_CHARS];
            G_Printf("devmode-> Bot_ScriptEvent(), unknown event: %s\n",
                     G_SCRIPT_PRINTABLE(eventStr, clean));
        }
        return;
    }
    bot_script_data_t* data = bs->script.data;
    for (int i = 0; i < data->numEvents; i++)
    {
        if (EventMatches(&data->events[i], eventNum, params))
        {
            Bot_ScriptChange(bs, i);
            return;
        }
    }
}

// Like Bot_ScriptEvent, but with any pause lifted while the event is handled. The earlier pause
// time is written back at the end, over whatever the event's actions left there, and a number out
// of range is ignored instead of being an error.
void Bot_ForceScriptEvent(int entityNum, const char* eventStr, const char* params)
{
    if (entityNum < 0 || entityNum >= MAX_CLIENTS)
        return;
    bot_state_t* bs = &botstates[entityNum];
    if (!bs->inuse || !bs->script.data)
        return;
    int oldPauseTime = bs->script.pauseTime;
    bs->script.pauseTime = 0;
    Bot_ScriptEvent(entityNum, eventStr, params);
    bs->script.pauseTime = oldPauseTime;
}

void Bot_TeamScriptEvent(int team, const char* eventStr, const char* params)
{
    for (int i = 0; i < level.numConnectedClients && i < MAX_CLIENTS; i++)
    {
        int client = level.sortedClients[i];
        // Bad numbers are passed over here because Bot_ScriptEvent would end the game on them.
        if (client < 0 || client >= MAX_CLIENTS || !botstates[client].inuse)
            continue;
        if (!g_entities[client].client || (int)g_entities[client].client->sess.sessionTeam != team)
            continue;
        Bot_ScriptEvent(client, eventStr, params);
    }
}

static const char* EventLine(bot_state_t* bs, int eventIndex)
{
    // The result lies in the static buffer of Bot_LineText and lasts until its next call. The
    // index must belong to a real event, so callers test for -1 first.
    return Bot_LineText(bs->script.data->events[eventIndex].text);
}

// Makes an event current and runs it at once. If it finishes in that run, the interrupted event
// resumes where it stood; if it has to wait, the old event is given up. For example, event 2 at
// its fourth action returns to that action after event 5 completes immediately.
void Bot_ScriptChange(bot_state_t* bs, int newScriptNum)
{
    bot_script_status_t* status = &bs->script.status;
    // These four values are all that is needed to go back to the interrupted event, and must be
    // saved before the status is overwritten.
    const int oldStackHead = status->stackHead;
    const int oldChangeTime = status->stackChangeTime;
    const int oldEventIndex = status->eventIndex;
    const int oldId = status->id;

    status->stackHead = 0;
    status->stackChangeTime = level.time;
    status->eventIndex = newScriptNum;
    // A new id tells a Bot_ScriptRun further up the call stack, whose action caused this change,
    // that the status now belongs to another event.
    status->id++;
    bs->script.callIndex++;
    bs->script.flags |= BSFL_FIRST_CALL;

    Bot_ScriptLog_Entry(bs, kfalse, EventLine(bs, newScriptNum), "** NEW EVENT **\r\n");

    // Forced, so a pause does not hold back the first run. True means that nothing of the new
    // event is left to do.
    if (Bot_ScriptRun(bs, ktrue))
    {
        status->stackHead = oldStackHead;
        status->stackChangeTime = oldChangeTime;
        status->eventIndex = oldEventIndex;
        // With the old id back, an outer Bot_ScriptRun sees no change and carries on with its own
        // event.
        status->id = oldId;
        // The resumed action has already begun, so it must not be treated as called for the first
        // time again.
        bs->script.flags &= ~BSFL_FIRST_CALL;
        if (oldEventIndex >= 0)
            Bot_ScriptLog_Entry(bs, kfalse, EventLine(bs, oldEventIndex), "**RESUMED**\r\n");
    }
    else if (oldEventIndex >= 0 && oldEventIndex != newScriptNum)
    {
        Bot_ScriptLog_Entry(bs, kfalse, EventLine(bs, oldEventIndex), "**TERMINATED**\r\n");
    }
}

static void SendDebugLine(bot_state_t* bs, const bot_script_stack_item_t* item)
{
    char cleanParams[MAX_STRING_CHARS];
    trap_SendServerCommand(0,
                           va("botdebugprint %i \"Line: %i %s %s\"", bs->client, item->lineNum,
                              item->action->actionString,
                              G_SCRIPT_PRINTABLE(item->params ? item->params : "", cleanParams)));
}

// Runs the current event's actions in order until one has to wait or the list ends. False means
// the event is still busy or was replaced; true means there is nothing to wait for, including no
// data, no event or a pause. Bot_ScriptChange relies on this to choose between resuming and
// dropping the old event.
kboolean Bot_ScriptRun(bot_state_t* bs, kboolean force)
{
    if (!bs->script.data)
        return ktrue;
    bs->script.frameFlags = 0;
    bot_script_status_t* status = &bs->script.status;
    if (status->eventIndex < 0)
        return ktrue;
    if (status->eventIndex >= bs->script.data->numEvents)
    {
        status->eventIndex = -1;
        return ktrue;
    }
    // The pause lasts through the stored time itself and ends once level time has passed it. The
    // event stays current, so it continues from the same action.
    if (!force && bs->script.pauseTime >= level.time)
        return ktrue;
    const bot_script_event_t* event = &bs->script.data->events[status->eventIndex];
    // An event with no actions is over at once, which lets Bot_ScriptChange resume the interrupted
    // one.
    if (!event->stack.numItems)
    {
        status->eventIndex = -1;
        return ktrue;
    }
    // Actions that complete at once are all run in the same call, without a frame between them.
    while (status->stackHead < event->stack.numItems)
    {
        bot_script_stack_item_t* item =
            &bs->script.data->items[event->stack.startIndex + status->stackHead];
        // Set before the log and the action, because both the log entry and
        // Bot_ScriptGetCurrentLine find the line through it.
        status->currentItem = item;
        // An action that waits is called many times but logged only on its first call.
        if (bs->script.flags & BSFL_FIRST_CALL)
            Bot_ScriptLog_Entry(bs, ktrue, Bot_LineText(event->text), "%s", "");
        if (G_IsSinglePlayerGame() && trap_Cvar_VariableIntegerValue("bot_debug"))
            SendDebugLine(bs, item);
        // Remembered because the action may itself fire an event and so change the status.
        const int id = status->id;
        // False means the action is not done. stackHead stays put, so the same action is called
        // again next time, now without the first-call flag.
        if (!item->action->actionFunc(bs, item->params ? item->params : (char*)""))
        {
            bs->script.flags &= ~BSFL_FIRST_CALL;
            return kfalse;
        }
        // The action started another event that is still current, so advancing stackHead would
        // skip an action of that new event.
        if (status->id != id)
            return kfalse;
        status->stackHead++;
        // The flag and the time below belong to the next action: it starts fresh, and the time
        // marks its beginning.
        bs->script.flags |= BSFL_FIRST_CALL;
        status->stackChangeTime = level.time;
    }
    Bot_ScriptLog_Entry(bs, kfalse, Bot_LineText(event->text), "** FINISHED **");
    status->eventIndex = -1;
    return ktrue;
}

void Bot_ScriptThink(void)
{
    for (int i = 0; i < level.maxclients && i < MAX_BOTSTATES; i++)
    {
        bot_state_t* bs = &botstates[i];
        // Dead bots keep their script position, and it goes on from there once they live again.
        if (bs->inuse && !BotIsDead(bs))
            Bot_ScriptRun(bs, kfalse);
    }
}

// ---- logging

char* Bot_LineText(const char* text)
{
    // One buffer serves all calls, so a result must be used or copied before the next call.
    static char line[BOT_MAX_SCRIPT_LINE_CHARS];
    line[0] = '\0';
    if (!text)
        return line;
    const char* end = strchr(text, '\n');
    // A null text, an empty line or a last line without a line break all give an empty string.
    if (!end || end == text)
        return line;
    int len = (int)(end - text);
    // Checked before the copy, and strict enough that the terminator always fits.
    if (len >= BOT_MAX_SCRIPT_LINE_CHARS - 1)
        G_Error("Bot_LineText: max line length exceed (%i)", BOT_MAX_SCRIPT_LINE_CHARS);
    // a CRLF line ends in its carriage return; an LF line keeps its last character
    if (text[len - 1] == '\r')
        len--;
    memcpy(line, text, (size_t)len);
    line[len] = '\0';
    return line;
}

static void LogWrite(fileHandle_t file, const char* text)
{
    char clean[MAX_STRING_CHARS];
    const char* shown = G_SCRIPT_PRINTABLE(text, clean);
    trap_FS_Write(shown, K_strlenInt(shown), file);
}

static void LogItemTokens(bot_state_t* bs)
{
    const bot_script_stack_item_t* item = bs->script.status.currentItem;
    char line[BOT_MAX_SCRIPT_LINE_CHARS];
    // Copied because the tokens are read from it one by one, and the shared buffer could be
    // refilled meanwhile.
    K_strncpyz(line, Bot_LineText(item->text), sizeof(line));
    trap_FS_Write(va("(line %i:", item->lineNum), K_strlenInt(va("(line %i:", item->lineNum)),
                  bs->script.logFile);
    const char* text = line;
    // Writing the tokens one by one drops indentation and repeated blanks, so each gets a single
    // space in front.
    for (char* token = COM_ParseExt(&text, kfalse); token[0]; token = COM_ParseExt(&text, kfalse))
    {
        trap_FS_Write(" ", 1, bs->script.logFile);
        LogWrite(bs->script.logFile, token);
    }
    trap_FS_Write(") ", 2, bs->script.logFile);
}

// Writes one line: the time, the source text padded to a column, optionally the current action,
// and then the formatted message. Without an open log file it does nothing, so callers need not
// test for one.
void Bot_ScriptLog_Entry(bot_state_t* bs, kboolean showDetails, const char* preText,
                         const char* fmt, ...)
{
    if (!bs->script.logFile)
        return;
    const fileHandle_t file = bs->script.logFile;
    // The text lies in a buffer that va uses again, so it is written out before the next va call.
    const char* stamp = va("(%i) ", level.time);
    trap_FS_Write(stamp, K_strlenInt(stamp), file);

    char cleanPre[MAX_STRING_CHARS];
    const char* shownPre = G_SCRIPT_PRINTABLE(preText ? preText : "", cleanPre);
    const int len = K_strlenInt(shownPre);
    // preText often points into the buffer of Bot_LineText, which LogItemTokens fills anew, so it
    // has to be written before the details.
    trap_FS_Write(shownPre, len, file);
    char column[40];
    memset(column, ' ', sizeof(column));
    // Lines up what follows at column 40: a text of 12 characters gets 28 spaces. Longer texts are
    // written in full without padding.
    if (len < 40)
        trap_FS_Write(column, 40 - len, file);

    // The details need a current event as well as an item, since the item pointer stays set after
    // an event has ended.
    if (showDetails && bs->script.status.eventIndex >= 0 && bs->script.status.currentItem &&
        bs->script.status.currentItem->lineNum >= 0)
        LogItemTokens(bs);

    if (fmt)
    {
        char text[1024];
        va_list ap;
        va_start(ap, fmt);
        // A message longer than the buffer is cut at 1023 characters, and the text stays
        // terminated.
        vsnprintf(text, sizeof(text), fmt, ap);
        va_end(ap);
        // formats are ours; what they carry from the map script was cleaned by the caller
        trap_FS_Write(text, K_strlenInt(text), file);
    }
    trap_FS_Write("\r\n", 2, file);
}
