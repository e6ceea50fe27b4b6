// The per-bot default attribute file: named records of senses, aim and autonomy that a bot
// whose script name matches takes over at set-up.
#include "ai_main.h"

#include <cstdlib>
#include <cstring>

#include "g_local.h"

// Loads the attribute records once and copies matching ones into bots. BotSetUpCharacter starts
// it: ParseBotDefaultAttributes reads the file into defaultsText, ParseDefaultsText splits it into
// keys and values, and ReadDefaultValue stores each value in the record being filled. The records
// stay in g_botDefaultValues for later bots, which then skip the load. The keys here must follow
// the order of the e_ constants, since a position in this table is used directly as a case in
// ReadDefaultValue.
const char* const g_botDefaultKeys[MAX_BOT_DEFAULT_KEYS] = {
    "BOT",
    "BOT_REACTION_TIME",
    "BOT_AIM_ACCURACY",
    "BOT_WIMP_FACTOR",
    "SETSPEEDCOEFFICIENT",
    "SETFIRERATE",
    "SETFIRECYCLETIME",
    "SETFIELDOFVIEW",
    "SETHEARINGRANGE",
    "SETCLOSEHEARINGRANGE",
    "SETVISIONRANGE",
    "SETFARSEEINGRANGE",
    "SETMOVEMENTAUTONOMY",
    "SETWEAPONAUTONOMY",
};

// Entries below g_botDefaultValueCount are finished; the entry at that index is the one being
// filled, and it counts only after CloseDefaultRecord moves the count on.
BotDefaultAttributes_t g_botDefaultValues[MAX_BOT_DEFAULT_VALUES];
int g_botDefaultValueCount;
// Stays 0 when the file could not be read, so the next bot's set-up tries again.
int g_loadedDefaultBotAttributes;

namespace
{

#define MAX_DEFAULTS_FILE_LENGTH 49999
// a record with the name and all 13 value keys
#define COMPLETE_DEFAULTS_FIELDS MAX_BOT_DEFAULT_KEYS

char defaultsText[MAX_DEFAULTS_FILE_LENGTH + 1];

int AutonomyForWord(const char* word)
{
    if (!K_stricmp(word, "low"))
        return 0;
    if (!K_stricmp(word, "medium"))
        return 1;
    if (!K_stricmp(word, "high"))
        return 2;
    return -1;
}

int DefaultKeyForToken(const char* token)
{
    for (int key = 0; key < MAX_BOT_DEFAULT_KEYS; key++)
        if (!K_stricmp(token, g_botDefaultKeys[key]))
            return key;
    return -1;
}

// Reads the value tokens of `key` into `rec` (null: the values are read and dropped).
void ReadDefaultValue(int key, const char** text, BotDefaultAttributes_t* rec)
{
    // Values outside a record still have to be taken from the text, or ParseDefaultsText would
    // read them as keys; they land in this local and are lost.
    BotDefaultAttributes_t dropped;
    if (!rec)
        rec = &dropped;
    const char* token = COM_ParseExt(text, ktrue);
    switch (key)
    {
    case e_BOT_REACTION_TIME:
        rec->m_reactionTime = (float)atof(token);
        break;
    case e_BOT_AIM_ACCURACY:
        rec->m_aimAccuracy = (float)atof(token);
        break;
    case e_BOT_WIMP_FACTOR:
        rec->m_wimpFactor = (float)atof(token);
        break;
    case e_SETSPEEDCOEFFICIENT:
        rec->m_speedCoefficient = (float)atof(token);
        break;
    case e_SETFIRERATE:
        rec->m_fireRate = (float)atof(token);
        break;
    case e_SETFIRECYCLETIME:
        rec->m_minFireRateCycleTime = atoi(token);
        rec->m_maxFireRateCycleTime = atoi(COM_ParseExt(text, ktrue));
        break;
    case e_SETFIELDOFVIEW:
        rec->m_scriptedFieldOfView = (float)atof(token);
        break;
    case e_SETHEARINGRANGE:
        rec->m_scriptedHearingRange = (float)atof(token);
        break;
    case e_SETCLOSEHEARINGRANGE:
        rec->m_closeHearingRange = (float)atof(token);
        break;
    case e_SETVISIONRANGE:
        rec->m_visionRange = (float)atof(token);
        break;
    case e_SETFARSEEINGRANGE:
        rec->m_farSeeingRange = (float)atof(token);
        break;
    case e_SETMOVEMENTAUTONOMY:
        rec->m_movementAutonomy = AutonomyForWord(token);
        break;
    case e_SETWEAPONAUTONOMY:
        rec->m_weaponAutonomy = AutonomyForWord(token);
        break;
    default:
        break;
    }
}

// An incomplete record is reported but kept. The name is the first field, so a record with 12
// values arrives with 13 fields, one below a complete one.
void CloseDefaultRecord(const char* fileName, int fields)
{
    if (fields < COMPLETE_DEFAULTS_FIELDS)
    {
        // the name comes from the file: no control characters reach the console
        char name[sizeof(g_botDefaultValues[0].m_botName)];
        K_StripControlChars(g_botDefaultValues[g_botDefaultValueCount].m_botName, name,
                            sizeof(name));
        G_Printf("File %s has bot %s without enough fields\n", fileName, name);
    }
    g_botDefaultValueCount++;
}

// Reads the whole file into defaultsText; false when there is nothing to parse.
bool ReadDefaultsFile(const char* fileName)
{
    fileHandle_t f = 0;
    int len = trap_FS_FOpenFile(fileName, &f, FS_READ);
    if (len < 1)
    {
        // An empty file can be open although its length is 0, so the handle decides whether there
        // is something to close.
        if (f)
            trap_FS_FCloseFile(f);
        return false;
    }
    if (len >= MAX_DEFAULTS_FILE_LENGTH)
    {
        G_Printf("File %s too long\n", fileName);
        trap_FS_FCloseFile(f);
        return false;
    }
    trap_FS_Read(defaultsText, len, f);
    defaultsText[len] = 0;
    trap_FS_FCloseFile(f);
    return true;
}

// Reads keys until the text ends, DONE appears or the table is full. A record is closed by the
// next BOT or by DONE, so the last one in the file needs DONE after it to be counted. Tokens that
// match no key are passed over.
void ParseDefaultsText(const char* fileName)
{
    const char* text = defaultsText;
    int fields = 0; // 0: no record open
    for (;;)
    {
        const char* token = COM_ParseExt(&text, ktrue);
        if (!token[0])
            break;
        if (!K_stricmp(token, "DONE"))
        {
            if (fields)
                CloseDefaultRecord(fileName, fields);
            break;
        }
        const int key = DefaultKeyForToken(token);
        if (key == e_BOT_NAME)
        {
            if (fields)
                CloseDefaultRecord(fileName, fields);
            fields = 0;
            // Tested after the previous record is closed, because that raises the count; a full
            // table has no entry left at this index to write to.
            if (g_botDefaultValueCount >= MAX_BOT_DEFAULT_VALUES)
            {
                G_Printf("File %s has more than %d bots; the rest are ignored\n", fileName,
                         MAX_BOT_DEFAULT_VALUES);
                break;
            }
            BotDefaultAttributes_t* rec = &g_botDefaultValues[g_botDefaultValueCount];
            // Keys that the record leaves out read as 0 later, which for autonomy is the same as
            // low.
            memset(rec, 0, sizeof(*rec));
            K_strncpyz(rec->m_botName, COM_ParseExt(&text, ktrue), sizeof(rec->m_botName));
            fields = 1;
        }
        else if (key > e_BOT_NAME)
        {
            ReadDefaultValue(key, &text,
                             fields ? &g_botDefaultValues[g_botDefaultValueCount] : nullptr);
            if (fields)
                fields++;
        }
    }
}

} // namespace

void ParseBotDefaultAttributes(const char* fileName)
{
    if (g_loadedDefaultBotAttributes || !fileName)
        return;
    if (!ReadDefaultsFile(fileName))
        return;
    ParseDefaultsText(fileName);
    g_loadedDefaultBotAttributes = 1;
}

// Copies without looking at which keys were given: a record without SETVISIONRANGE, for example,
// sets visionRange to 0 instead of leaving the bot's own value.
void BotSetCharacterAttributes(bot_state_t* bs, BotDefaultAttributes_t* defaults)
{
    bs->attribs[BOT_REACTION_TIME] = defaults->m_reactionTime;
    bs->attribs[BOT_AIM_ACCURACY] = defaults->m_aimAccuracy;
    bs->attribs[BOT_WIMP_FACTOR] = defaults->m_wimpFactor;
    bs->speedCoefficient = defaults->m_speedCoefficient;
    bs->fireRate = defaults->m_fireRate;
    bs->minFireRateCycleTime = defaults->m_minFireRateCycleTime;
    bs->maxFireRateCycleTime = defaults->m_maxFireRateCycleTime;
    bs->scriptedFieldOfView = defaults->m_scriptedFieldOfView;
    bs->scriptedHearingRange = defaults->m_scriptedHearingRange;
    bs->closeHearingRange = defaults->m_closeHearingRange;
    bs->visionRange = defaults->m_visionRange;
    bs->farSeeingRange = defaults->m_farSeeingRange;
    bs->movementAutonomy = defaults->m_movementAutonomy;
    bs->script.movementAutonomy = defaults->m_movementAutonomy;
}

void BotSetUpCharacter(bot_state_t* bs)
{
    ParseBotDefaultAttributes("botfiles\\botAttributes.bot");
    const char* name = g_entities[bs->client].scriptName;
    if (!name)
        return;
    // There is no break on a match: with two records of the same name the later one is applied
    // last and wins. Without a match the bot keeps what it had.
    for (int i = 0; i < g_botDefaultValueCount && i < MAX_BOT_DEFAULT_VALUES; i++)
        if (!K_stricmp(g_botDefaultValues[i].m_botName, name))
            BotSetCharacterAttributes(bs, &g_botDefaultValues[i]);
}
