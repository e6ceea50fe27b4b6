// Finding, reading and compiling the map script: one block of event handlers per
// scripted entity, each handler a list of actions with their parameter text.
#include <cstring>

#include "g_script.h"

// Turns the map's script text into per-entity handler tables in two stages. G_Script_ScriptLoad
// prepares the word hashes, picks a file and keeps its whole text in level.scriptEntity;
// G_Script_ScriptParse then scans that text from the top for one entity and copies the handlers of
// its block into the entity. Loading has to come first, since parsing needs both the text and the
// hashes. A missing file just leaves entities without handlers, while malformed script text ends
// in G_Error. Parsing works in static buffers, so two parses must not overlap.
static vmCvar_t g_scriptMapName;

// Null text is treated as empty. The caller's buffer is returned so that the call can stand inside
// a message's argument list.
const char* G_Script_Printable(const char* text, char* buffer, int size)
{
    K_StripControlChars(text ? text : "", buffer, size);
    return buffer;
}

// The tables and the lookups must hash through this same function, or no word would be found.
static int Script_WordHash(const char* word)
{
    return (int)BG_StringHashValue_Lwr(word);
}

void G_Script_EventStringInit(void)
{
    // The action table is bound before it is walked. Both tables end at an entry with a null name.
    G_Script_BindActions();
    for (int i = 0; gScriptEvents[i].eventStr; i++)
        gScriptEvents[i].hash = Script_WordHash(gScriptEvents[i].eventStr);
    for (int i = 0; gScriptActions[i].actionString; i++)
        gScriptActions[i].hash = Script_WordHash(gScriptActions[i].actionString);
}

int G_Script_EventForString(const char* string)
{
    int hash = Script_WordHash(string);
    // The hash is a quick filter and K_stricmp decides, since different words can share a hash.
    // The index returned is what a handler stores as eventNum; -1 means unknown.
    for (int i = 0; gScriptEvents[i].eventStr; i++)
        if (gScriptEvents[i].hash == hash && !K_stricmp(string, gScriptEvents[i].eventStr))
            return i;
    return -1;
}

// Returns a pointer into the table itself, which compiled handlers keep, so it must not be freed.
g_script_stack_action_t* G_Script_ActionForString(const char* string)
{
    int hash = Script_WordHash(string);
    for (int i = 0; gScriptActions[i].actionString; i++)
        if (gScriptActions[i].hash == hash && !K_stricmp(string, gScriptActions[i].actionString))
            return &gScriptActions[i];
    return nullptr;
}

int G_Script_OpenMapScript(const char* directory, const char* map, const char* suffix,
                           char* filename, fileHandle_t* file)
{
    *file = 0;
    // The slash and ".script" add 8 characters and the terminator one more: parts of 55 characters
    // give 64 bytes, exactly MAX_QPATH. At 56 the name would be cut.
    if (strlen(directory) + strlen(map) + strlen(suffix) >= 56)
    {
        G_Printf("Map script path too long: %s/%s%s.script\n", directory, map, suffix);
        return -1;
    }
    Com_sprintf(filename, MAX_QPATH, "%s/%s%s.script", directory, map, suffix);
    int len = trap_FS_FOpenFile(filename, file, FS_READ);
    // A failed open may still have left a handle, which is closed here. On success the handle
    // stays open and the caller has to close it, even when the length is 0.
    if (len < 0 && *file)
        trap_FS_FCloseFile(*file);
    if (len < 0 || !*file)
    {
        *file = 0;
        return -1;
    }
    return len;
}

// A name of a folder or file below the game folder: not empty, not absolute,
// without "..", ":" or "\".
static kboolean Script_IsCleanRelativePath(const char* path)
{
    // The ".." test looks anywhere in the text, so "a..b" is refused as well as "../a", while
    // "scripts/maps" passes.
    return (path[0] && path[0] != '/' && !strstr(path, "..") && !strchr(path, ':') &&
            !strchr(path, '\\'))
               ? ktrue
               : kfalse;
}

// the folder cvar without its trailing slashes; false when it is not usable
static kboolean Script_FolderFromCvar(char* folder, int size)
{
    trap_Cvar_VariableStringBuffer("g_mapScriptDirectory", folder, size);
    // An unset cvar is the normal case and gives no message. A value of only slashes becomes empty
    // below and is then reported as invalid.
    if (!folder[0])
        return kfalse;
    int len = K_strlenInt(folder);
    while (len > 0 && folder[len - 1] == '/')
        folder[--len] = '\0';
    if (!Script_IsCleanRelativePath(folder))
    {
        G_Printf("Invalid g_mapScriptDirectory; using maps/. Use a relative game-directory "
                 "path.\n");
        return kfalse;
    }
    return ktrue;
}

// A map script name chosen through g_scriptName (which script text can set) is held
// to the folder rule too, so that it cannot reach outside the script folder.
static kboolean Script_MapName(char* map, int size)
{
    trap_Cvar_VariableStringBuffer("g_scriptName", map, size);
    if (map[0])
    {
        // A slash is refused here, although a folder may contain one, because the name must be a
        // single path element.
        if (!strchr(map, '/') && Script_IsCleanRelativePath(map))
            return ktrue;
        char clean[MAX_QPATH];
        // The rejected value can come from script text, so control characters are removed before
        // it is printed.
        K_StripControlChars(map, clean, sizeof(clean));
        G_Printf("Invalid g_scriptName \"%s\"; using the map's own script.\n", clean);
    }
    // The same buffer is filled again with the running map's name. If that fails the test too, the
    // result is false and no script is opened.
    trap_Cvar_Register(&g_scriptMapName, "mapname", "", CVAR_SERVERINFO | CVAR_ROM);
    trap_Cvar_VariableStringBuffer("mapname", map, size);
    return (!strchr(map, '/') && Script_IsCleanRelativePath(map)) ? ktrue : kfalse;
}

// opens map+suffix in the folder, then map alone; `emptyIsMissing` skips empty files
static int Script_OpenCandidates(const char* folder, const char* map, const char* suffix,
                                 kboolean emptyIsMissing, char* filename, fileHandle_t* file)
{
    const char* suffixes[2] = {suffix, ""};
    // With map "base" and suffix "_gt5" this tries base_gt5.script and then base.script; an empty
    // suffix needs only one pass.
    for (int i = 0; i < (suffix[0] ? 2 : 1); i++)
    {
        int len = G_Script_OpenMapScript(folder, map, suffixes[i], filename, file);
        // An empty file was opened successfully, so its handle must be closed before the next
        // candidate overwrites it. Without emptyIsMissing an empty file counts as found and ends
        // the search.
        if (len == 0 && emptyIsMissing)
        {
            trap_FS_FCloseFile(*file);
            *file = 0;
            len = -1;
        }
        if (len >= 0)
            return len;
    }
    return -1;
}

void G_Script_ScriptLoad(void)
{
    trap_Cvar_Register(&g_scriptDebug, "g_scriptDebug", "0", 0);
    G_Script_EventStringInit();
    G_Script_ResetRunState();
    // Cleared before the early return below, so a map without a script leaves G_Script_ScriptParse
    // nothing to read instead of an older text.
    level.scriptEntity = nullptr;

    char map[MAX_QPATH];
    kboolean mapUsable = Script_MapName(map, sizeof(map));

    char suffix[16] = "";
    int gametype = trap_Cvar_VariableIntegerValue("g_gametype");
    if (gametype == GT_KORV || gametype == GT_KORV_LMS || gametype == GT_VKR_BODYCOUNT)
        Com_sprintf(suffix, sizeof(suffix), "_gt%i", gametype);

    char filename[MAX_QPATH];
    fileHandle_t file = 0;
    int len = -1;
    if (mapUsable)
    {
        char folder[256];
        if (Script_FolderFromCvar(folder, sizeof(folder)))
            len = Script_OpenCandidates(folder, map, suffix, ktrue, filename, &file);
        // The maps folder is the fallback for a missing or invalid folder cvar and for a folder
        // with no usable file. Empty files are accepted here, so an empty suffixed script hides
        // the plain one.
        if (len < 0)
            len = Script_OpenCandidates("maps", map, suffix, kfalse, filename, &file);
    }
    // The chosen name counts for one load only. It is cleared even when nothing was opened, so the
    // next load uses the map's own script unless the cvar is set again.
    trap_Cvar_Set("g_scriptName", "");
    if (len < 0)
        return;

    G_Printf("Loading map script: %s\n", filename);
    // One byte more than the file, because the read fills only len bytes and the tokenizer needs a
    // terminated string.
    level.scriptEntity = (char*)G_Alloc(len + 1);
    trap_FS_Read(level.scriptEntity, len, file);
    level.scriptEntity[len] = '\0';
    trap_FS_FCloseFile(file);
}

// appends a token with a blank before it; a token holding a blank is quoted again
static void Script_AppendParam(char* params, int size, const char* token)
{
    // Starting from `a`, the token `b c` gives `a "b c"`. The quotes keep the token in one piece
    // when the parameters are split again.
    if (params[0])
        K_strcat(params, size, " ");
    if (strchr(token, ' '))
    {
        K_strcat(params, size, "\"");
        K_strcat(params, size, token);
        K_strcat(params, size, "\"");
    }
    else
    {
        K_strcat(params, size, token);
    }
}

static char* Script_KeepText(const char* text)
{
    // No text is stored as a null pointer, not as an empty string, so readers of params must allow
    // for null. Other text is copied because the compile buffer is reused for the next action.
    if (!text[0])
        return nullptr;
    int len = K_strlenInt(text);
    char* kept = (char*)G_Alloc(len + 1);
    memcpy(kept, text, (size_t)len + 1);
    return kept;
}

// the text being compiled: the bound when looking back over a word the tokenizer dropped
static const char* scriptParseText;

// The tokenizer hands an unquoted word of MAX_TOKEN_CHARS or more over as no token,
// leaving the text just behind it: the empty token was such a word when a run of
// that many non-blank bytes ends where the text now stands.
static kboolean Script_DroppedLongWord(const char* at)
{
    // A non-blank byte at this position means the text does not stand behind a finished word. The
    // signed cast makes bytes above 127 negative, so they count as blanks in both tests.
    if (!at || !scriptParseText || (signed char)*at > ' ')
        return kfalse;
    int run = 0;
    // The start of the text is checked before p[-1] is read, and the count stops at
    // MAX_TOKEN_CHARS, which bounds the scan however long the word is.
    for (const char* p = at;
         p > scriptParseText && (signed char)p[-1] > ' ' && run < MAX_TOKEN_CHARS; p--)
        run++;
    return run >= MAX_TOKEN_CHARS ? ktrue : kfalse;
}

// the next token; one of MAX_TOKEN_CHARS characters or more ends compiling with its line,
// since the tokenizer would cut it or read it as the end of the text or of the line
static char* Script_Token(const char** pScript, kboolean allowLineBreaks)
{
    // An empty token means the end of the text when line breaks are allowed, and otherwise also
    // the end of the line. The token sits in the tokenizer's own buffer and is overwritten by the
    // next call.
    char* token = COM_ParseExt(pScript, allowLineBreaks);
    if (K_strlenInt(token) >= MAX_TOKEN_CHARS || (!token[0] && Script_DroppedLongWord(*pScript)))
        G_Error("G_Script_ScriptParse(), Error (line %d): token of %d characters or more.\n",
                COM_GetCurrentParseLine(), MAX_TOKEN_CHARS);
    return token;
}

[[noreturn]] static void Script_EndOfText(void)
{
    G_Error("G_Script_ScriptParse(), Error (line %d): '}' expected, end of script found.\n",
            COM_GetCurrentParseLine());
}

void G_Script_ParseSpawnbot(const char** ppScript, char* params, int paramsize)
{
    kboolean characterNext = kfalse;
    for (char* token = Script_Token(ppScript, kfalse); token[0];
         token = Script_Token(ppScript, kfalse))
    {
        // The flag was set by the token before, so in `/character x` the first turn only notes the
        // keyword and the second registers x. A character that is already known is not registered
        // again.
        if (characterNext)
        {
            G_CharacterIndex(token);
            if (!BG_FindCharacter(token))
            {
                bg_character_t* character = BG_FindFreeCharacter(token);
                if (character)
                    K_strncpyz(character->characterFile, token, sizeof(character->characterFile));
                if (!character || !G_RegisterCharacter(token, character))
                    G_Error("ERROR: G_Script_ParseSpawnbot: failed to load character file '%s'\n",
                            token);
            }
        }
        // Set after the check above so that it applies to the following token. Keyword and file
        // name are both kept in params as well.
        characterNext = !K_stricmp(token, "/character") ? ktrue : kfalse;
        Script_AppendParam(params, paramsize, token);
    }
}

// the media an action names are announced while it is compiled
static void Script_RegisterActionMedia(const char* action, int tokenNum, const char* token,
                                       int buildScript)
{
    // The returned indices are not needed; the calls are made for their registration. tokenNum
    // counts from 0, so remapshader registers its first two words and the others only their first.
    if (tokenNum == 0 && !strcmp(action, "playsound"))
        G_SoundIndex(token);
    if (tokenNum == 0 && !strcmp(action, "changemodel"))
        G_ModelIndex(token);
    // Client number -1 addresses all clients; this is sent only while com_buildScript is set.
    if (tokenNum == 0 && buildScript && token[0] &&
        (!strcmp(action, "mu_start") || !strcmp(action, "mu_play") || !strcmp(action, "mu_queue") ||
         !strcmp(action, "startcam")))
    {
        char clean[MAX_TOKEN_CHARS];
        trap_SendServerCommand(-1, va("addToBuild %s\n", G_SCRIPT_PRINTABLE(token, clean)));
    }
    if (tokenNum <= 1 && !strcmp(action, "remapshader"))
        G_ShaderIndex(token);
}

static void Script_ReadActionParams(const char** pScript, const g_script_stack_action_t* action,
                                    char* params, int buildScript)
{
    params[0] = '\0';
    // The comparison is with the table's spelling, not the script's, so the case used in the
    // script does not matter here.
    if (!strcmp(action->actionString, "set"))
    {
        char* token = Script_Token(pScript, ktrue);
        char clean[MAX_TOKEN_CHARS];
        if (token[0] != '{')
            COM_ParseError("'{' expected, found: %s.\n", G_SCRIPT_PRINTABLE(token, clean));
        // The only form that may run over several lines: `{ a "b c" }` is stored as `a "b c"`,
        // without the braces. If the text ends early the loop stops, and the handler's next read
        // reports it.
        for (token = Script_Token(pScript, ktrue); token[0] && token[0] != '}';
             token = Script_Token(pScript, ktrue))
            Script_AppendParam(params, G_MAX_SCRIPT_PARAM_CHARS, token);
        return;
    }
    if (!strcmp(action->actionString, "spawnbot"))
    {
        G_Script_ParseSpawnbot(pScript, params, G_MAX_SCRIPT_PARAM_CHARS);
        return;
    }
    int tokenNum = 0;
    // Other actions own the rest of their line, so the loop ends at the line break.
    for (char* token = Script_Token(pScript, kfalse); token[0];
         token = Script_Token(pScript, kfalse), tokenNum++)
    {
        Script_RegisterActionMedia(action->actionString, tokenNum, token, buildScript);
        Script_AppendParam(params, G_MAX_SCRIPT_PARAM_CHARS, token);
    }
}

// one handler: the event word was read; parameters up to "{", then actions to "}"
static void Script_ParseHandler(const char** pScript, const char* word, g_script_event_t* events,
                                int numEvents, int buildScript)
{
    char lowered[MAX_TOKEN_CHARS];
    // Copied before any further token is read, since word may point into the tokenizer's buffer.
    // The lowered copy also serves the error message.
    K_strncpyz(lowered, word, sizeof(lowered));
    K_strlwr(lowered);
    int eventNum = G_Script_EventForString(lowered);
    char clean[MAX_TOKEN_CHARS];
    if (eventNum < 0)
        G_Error("G_Script_ScriptParse(), Error (line %d): unknown event: %s.\n",
                COM_GetCurrentParseLine(), G_SCRIPT_PRINTABLE(lowered, clean));
    // Checked before the slot is used, so numEvents is a valid index below.
    if (numEvents >= G_MAX_SCRIPT_STACK_ITEMS)
        G_Error("G_Script_ScriptParse(), Error (line %d): G_MAX_SCRIPT_STACK_ITEMS reached "
                "(%d)\n",
                COM_GetCurrentParseLine(), G_MAX_SCRIPT_STACK_ITEMS);
    g_script_event_t* event = &events[numEvents];
    event->eventNum = eventNum;

    static char params[G_MAX_SCRIPT_PARAM_CHARS];
    params[0] = '\0';
    // For `trigger start {` the event is trigger and params becomes `start`. Words are joined with
    // blanks here without quoting them again.
    for (char* token = Script_Token(pScript, ktrue); token[0] != '{';
         token = Script_Token(pScript, ktrue))
    {
        if (!token[0])
            Script_EndOfText();
        if (params[0])
            K_strcat(params, sizeof(params), " ");
        K_strcat(params, sizeof(params), token);
    }
    event->params = Script_KeepText(params);

    for (char* token = Script_Token(pScript, ktrue); token[0] != '}';
         token = Script_Token(pScript, ktrue))
    {
        if (!token[0])
            Script_EndOfText();
        g_script_stack_action_t* action = G_Script_ActionForString(token);
        if (!action)
            G_Error("G_Script_ScriptParse(), Error (line %d): unknown action: %s.\n",
                    COM_GetCurrentParseLine(), G_SCRIPT_PRINTABLE(token, clean));
        Script_ReadActionParams(pScript, action, params, buildScript);

        g_script_stack_t* stack = &event->stack;
        stack->items[stack->numItems].action = action;
        stack->items[stack->numItems].params = Script_KeepText(params);
        stack->numItems++;
        // The check follows the increment, so the slot just written was in range, but a handler
        // that fills the last slot already stops: the usable maximum is one less than the
        // constant.
        if (stack->numItems >= G_MAX_SCRIPT_STACK_ITEMS)
            G_Error("G_Script_ScriptParse(): script exceeded G_MAX_SCRIPT_STACK_ITEMS (%d), line "
                    "%d\n",
                    G_MAX_SCRIPT_STACK_ITEMS, COM_GetCurrentParseLine());
    }
}

// skips another entity's handler: tokens until a "}" brings the depth back to 0
static void Script_SkipHandler(const char** pScript)
{
    int depth = 0;
    for (;;)
    {
        char* token = Script_Token(pScript, ktrue);
        if (!token[0])
            Script_EndOfText();
        // The event word is already consumed. In `{ set { a b } }` the depth goes 1, 2, 1, 0, so
        // the inner brace of a set action does not end the handler early.
        if (token[0] == '{')
            depth++;
        else if (token[0] == '}' && --depth == 0)
            return;
    }
}

// The word at a name position: "entity" is an optional leading word and "bot"
// starts a block of the bot AI, skipped with the rest of its line. Returns the
// next token to treat as a name, or the word itself when it is a name.
static const char* Script_NameWord(const char** pScript, const char* token)
{
    // Loops because a skipped bot block can be followed by another bot block or by `entity`.
    // `entity guard` yields `guard`; an empty token at the end of the text is returned for the
    // caller to handle.
    for (;;)
    {
        if (!K_stricmp(token, "bot"))
        {
            SkipRestOfLine(pScript);
            SkipBracedSection(pScript);
            token = Script_Token(pScript, ktrue);
        }
        else if (!K_stricmp(token, "entity"))
        {
            token = Script_Token(pScript, ktrue);
        }
        else
        {
            return token;
        }
    }
}

void G_Script_ScriptParse(gentity_t* ent)
{
    if (!ent->scriptName || !level.scriptEntity)
        return;

    int buildScript = trap_Cvar_VariableIntegerValue("com_buildScript");
    const char* pScript = level.scriptEntity;
    scriptParseText = level.scriptEntity;
    COM_BeginParseSession("G_Script_ScriptParse");

    static g_script_event_t events[G_MAX_SCRIPT_STACK_ITEMS];
    // The array is static and still holds the previous entity's handlers. Script_ParseHandler
    // appends at numItems, so these counts have to start at 0.
    memset(events, 0, sizeof(events));
    int numEvents = 0;
    kboolean wantName = ktrue;
    kboolean inOwnBlock = kfalse;

    // wantName is true between blocks and false inside one. For `guard { spawn { ... } }` the name
    // clears it, the first brace is passed over, `spawn` goes to a handler function that consumes
    // its own braces, and the last brace closes the block.
    for (;;)
    {
        const char* token = Script_Token(&pScript, ktrue);
        if (wantName && (!K_stricmp(token, "bot") || !K_stricmp(token, "entity")))
            token = Script_NameWord(&pScript, token);

        if (!token[0])
        {
            // The text may end only between blocks; inside one a closing brace is missing.
            if (!wantName)
                Script_EndOfText();
            break;
        }
        if (token[0] == '{')
        {
            if (wantName)
                G_Error("G_Script_ScriptParse(), Error (line %d): '{' found, NAME expected.\n",
                        COM_GetCurrentParseLine());
            continue;
        }
        if (token[0] == '}')
        {
            // Scanning stops at the end of the entity's own block, so a second block with the same
            // name is not read, nor are errors after it noticed.
            if (inOwnBlock)
                break;
            if (wantName)
                G_Error("G_Script_ScriptParse(), Error (line %d): '}' found, but not expected.\n",
                        COM_GetCurrentParseLine());
            wantName = ktrue;
            continue;
        }
        if (wantName)
        {
            if (!K_stricmp(token, ent->scriptName))
            {
                inOwnBlock = ktrue;
                numEvents = 0;
            }
            wantName = kfalse;
            continue;
        }
        if (!inOwnBlock)
        {
            // The token is the event word of another entity's handler, which is skipped unchecked,
            // so unknown events and actions are reported only when the owning entity is parsed.
            Script_SkipHandler(&pScript);
            continue;
        }
        Script_ParseHandler(&pScript, token, events, numEvents, buildScript);
        numEvents++;
    }

    if (numEvents > 0)
    {
        // Only the used entries are kept. The copy is shallow, which works because the params
        // strings have their own allocations; with no handlers the entity's fields stay untouched.
        ent->scriptEvents = (g_script_event_t*)G_Alloc((int)sizeof(g_script_event_t) * numEvents);
        memcpy(ent->scriptEvents, events, sizeof(g_script_event_t) * (size_t)numEvents);
        ent->numScriptEvents = numEvents;
    }
}
