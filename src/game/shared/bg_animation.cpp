// Animation scripts: the parser and the playback. Names are resolved to
// indexes and bit sets at parse time; playback only compares integers. A
// parse fault is a drop error with the script's name and line.
#include <cstdlib>
#include <cstring>

#include "bg_animation.h"
#include "k_math.h"

#if !defined(BUILD_MENU)

// Turns an animation script into per-model lists of conditional items, then picks and plays
// animations from them. BG_AnimParseAnimScript tracks modes and braces, passes condition lines to
// BG_ParseConditions and command blocks to BG_ParseCommands, and stores the items in
// animModelInfo. At run time the client's condition values sit in globalScriptData, and
// firstValidItem takes the first item whose conditions hold. The chosen command runs through
// BG_ExecuteCommand, BG_PlayAnim and playPart, which change the player state. Parsing must come
// first, since it sets globalScriptData, without which no condition value is stored or read.
animScriptData_t* globalScriptData;

// ---- name tables (hash -1 until first used) ----

#define ANIM_STRINGS_END                                                                           \
    {                                                                                              \
        nullptr, 0                                                                                 \
    }

// The position in the list is the state's number: BG_AnimParseAnimScript uses it as the first
// index of scriptAnims. Reordering names would file scripts under the wrong state.
static animStringItem_t animStateStr[] = {
    {"RELAXED", -1}, {"QUERY", -1}, {"ALERT", -1}, {"COMBAT", -1}, ANIM_STRINGS_END};

// The position is the movetype number, used to index the scripts and as a bit number in the
// MOVETYPE condition. The placeholder at 0 keeps IDLE at 1, which lets
// BG_AnimScriptCannedAnimation treat 0 as no movetype.
static animStringItem_t animMoveTypesStr[] = {
    {"** UNUSED **", -1},  {"IDLE", -1},         {"IDLECR", -1},          {"WALK", -1},
    {"WALKBK", -1},        {"WALKCR", -1},       {"WALKCRBK", -1},        {"RUN", -1},
    {"RUNBK", -1},         {"SWIM", -1},         {"SWIMBK", -1},          {"STRAFERIGHT", -1},
    {"STRAFELEFT", -1},    {"TURNRIGHT", -1},    {"TURNLEFT", -1},        {"CLIMBUP", -1},
    {"CLIMBDOWN", -1},     {"FALLEN", -1},       {"PRONE", -1},           {"PRONEBK", -1},
    {"IDLEPRONE", -1},     {"FLAILING", -1},     {"SNEAK", -1},           {"AFTERBATTLE", -1},
    {"IDLETURNRIGHT", -1}, {"IDLETURNLEFT", -1}, {"IDLECRTURNRIGHT", -1}, {"IDLECRTURNLEFT", -1},
    ANIM_STRINGS_END};

// Here index 0 is a real event, PAIN, so the parser uses -1 for "no event yet".
static animStringItem_t animEventTypesStr[] = {{"PAIN", -1},
                                               {"DEATH", -1},
                                               {"FIREWEAPON", -1},
                                               {"FIREWEAPON2", -1},
                                               {"JUMP", -1},
                                               {"JUMPBK", -1},
                                               {"LAND", -1},
                                               {"DROPWEAPON", -1},
                                               {"RAISEWEAPON", -1},
                                               {"CLIMBMOUNT", -1},
                                               {"CLIMBDISMOUNT", -1},
                                               {"RELOAD", -1},
                                               {"PICKUPGRENADE", -1},
                                               {"KICKGRENADE", -1},
                                               {"QUERY", -1},
                                               {"INFORM_FRIENDLY_OF_ENEMY", -1},
                                               {"KICK", -1},
                                               {"REVIVE", -1},
                                               {"FIRSTSIGHT", -1},
                                               {"ROLL", -1},
                                               {"FLIP", -1},
                                               {"DIVE", -1},
                                               {"PRONE_TO_CROUCH", -1},
                                               {"BULLETIMPACT", -1},
                                               {"INSPECTSOUND", -1},
                                               {"SECONDLIFE", -1},
                                               {"DO_ALT_WEAPON_MODE", -1},
                                               {"UNDO_ALT_WEAPON_MODE", -1},
                                               {"DO_ALT_WEAPON_MODE_PRONE", -1},
                                               {"UNDO_ALT_WEAPON_MODE_PRONE", -1},
                                               {"FIREWEAPONPRONE", -1},
                                               {"FIREWEAPON2PRONE", -1},
                                               {"RAISEWEAPONPRONE", -1},
                                               {"RELOADPRONE", -1},
                                               {"TALK", -1},
                                               {"NOPOWER", -1},
                                               ANIM_STRINGS_END};

// The placeholder makes LEGS 1, so a bodyPart of 0 in a command can mean an unused part.
static animStringItem_t animBodyPartsStr[] = {
    {"** UNUSED **", -1}, {"LEGS", -1}, {"TORSO", -1}, {"BOTH", -1}, ANIM_STRINGS_END};

static animStringItem_t animParseModesStr[] = {
    {"defines", -1},      {"animations", -1}, {"canned_animations", -1},
    {"statechanges", -1}, {"events", -1},     ANIM_STRINGS_END};

static animStringItem_t animConditionPositionsStr[] = {{"** UNUSED **", -1}, {"BEHIND", -1},
                                                       {"INFRONT", -1},      {"RIGHT", -1},
                                                       {"LEFT", -1},         ANIM_STRINGS_END};
static animStringItem_t animConditionMountedStr[] = {
    {"** UNUSED **", -1}, {"MG42", -1}, ANIM_STRINGS_END};
static animStringItem_t animConditionLeaningStr[] = {
    {"** UNUSED **", -1}, {"RIGHT", -1}, {"LEFT", -1}, ANIM_STRINGS_END};
static animStringItem_t animConditionImpactPointsStr[] = {
    {"** UNUSED **", -1}, {"HEAD", -1},           {"CHEST", -1},         {"GUT", -1},
    {"GROIN", -1},        {"SHOULDER_RIGHT", -1}, {"SHOULDER_LEFT", -1}, {"KNEE_RIGHT", -1},
    {"KNEE_LEFT", -1},    ANIM_STRINGS_END};
static animStringItem_t animEnemyTeamsStr[] = {{"NAZI", -1},   {"ALLIES", -1},  {"MONSTER", -1},
                                               {"SPARE1", -1}, {"SPARE2", -1},  {"SPARE3", -1},
                                               {"SPARE4", -1}, {"NEUTRAL", -1}, ANIM_STRINGS_END};
// The stored value is the position, not the number in the name: a script's "1" is compared as 0
// and "3" as 2.
static animStringItem_t animHealthLevelStr[] = {{"1", -1}, {"2", -1}, {"3", -1}, ANIM_STRINGS_END};
// VKR_AnimUpdatePlayerStateConditions writes 1 and 2 as plain numbers, which are INAIR and VCRASH
// in this list.
static animStringItem_t animFlailTypeStr[] = {
    {"** UNUSED **", -1}, {"INAIR", -1}, {"VCRASH", -1}, {"HCRASH", -1}, ANIM_STRINGS_END};
// ZOOMING is bit 0, the bit that VKR_AnimUpdatePlayerStateConditions sets and clears.
static animStringItem_t animGenBitFlagStr[] = {{"ZOOMING", -1}, ANIM_STRINGS_END};
static animStringItem_t animAIStateStr[] = {
    {"RELAXED", -1}, {"QUERY", -1}, {"ALERT", -1}, {"COMBAT", -1}, ANIM_STRINGS_END};

// Says how a condition is stored and compared, and which names its values may take. A null list on
// a plain value means the condition takes no value word in the script.
typedef struct
{
    animScriptConditionTypes_t type;
    animStringItem_t* values;
} animConditionTable_t;

// Must stay in the same order as animConditionsTable: the index found here selects the row there
// and the slot in clientConditions.
static animStringItem_t animConditionsStr[] = {
    {"WEAPONS", -1},        {"ENEMY_POSITION", -1}, {"ENEMY_WEAPON", -1},  {"UNDERWATER", -1},
    {"MOUNTED", -1},        {"MOVETYPE", -1},       {"UNDERHAND", -1},     {"LEANING", -1},
    {"IMPACT_POINT", -1},   {"CROUCHING", -1},      {"STUNNED", -1},       {"FIRING", -1},
    {"SHORT_REACTION", -1}, {"ENEMY_TEAM", -1},     {"PARACHUTE", -1},     {"CHARGING", -1},
    {"SECONDLIFE", -1},     {"HEALTH_LEVEL", -1},   {"FLAILING_TYPE", -1}, {"GEN_BITFLAG", -1},
    {"AISTATE", -1},        ANIM_STRINGS_END};

static const animConditionTable_t animConditionsTable[NUM_ANIM_CONDITIONS] = {
    {ANIM_CONDTYPE_BITFLAGS, weaponStrings},
    {ANIM_CONDTYPE_BITFLAGS, animConditionPositionsStr},
    {ANIM_CONDTYPE_BITFLAGS, weaponStrings},
    {ANIM_CONDTYPE_VALUE, nullptr},
    {ANIM_CONDTYPE_VALUE, animConditionMountedStr},
    {ANIM_CONDTYPE_BITFLAGS, animMoveTypesStr},
    {ANIM_CONDTYPE_VALUE, nullptr},
    {ANIM_CONDTYPE_VALUE, animConditionLeaningStr},
    {ANIM_CONDTYPE_VALUE, animConditionImpactPointsStr},
    {ANIM_CONDTYPE_VALUE, nullptr},
    {ANIM_CONDTYPE_VALUE, nullptr},
    {ANIM_CONDTYPE_VALUE, nullptr},
    {ANIM_CONDTYPE_VALUE, nullptr},
    {ANIM_CONDTYPE_VALUE, animEnemyTeamsStr},
    {ANIM_CONDTYPE_VALUE, nullptr},
    {ANIM_CONDTYPE_VALUE, nullptr},
    {ANIM_CONDTYPE_VALUE, nullptr},
    {ANIM_CONDTYPE_VALUE, animHealthLevelStr},
    {ANIM_CONDTYPE_VALUE, animFlailTypeStr},
    {ANIM_CONDTYPE_BITFLAGS, animGenBitFlagStr},
    {ANIM_CONDTYPE_VALUE, animAIStateStr},
};

// ---- parse state ----

static animStringItem_t defineStr[NUM_ANIM_CONDITIONS][MAX_ANIM_DEFINES];
// Entry n belongs to the name in entry n of defineStr. The two ints form one set of 64 bits.
static int defineBits[NUM_ANIM_CONDITIONS][MAX_ANIM_DEFINES][2];
static int numDefines[NUM_ANIM_CONDITIONS];
static char defineStrings[10000];
// First free byte in defineStrings. The names in defineStr point into that buffer, so clearDefines
// resets both together.
static int defineStringsOffset;
// The movetype, event and mode being parsed are kept outside the parser function because
// parseCommandPart needs them to mark animations. Only one parse can run at a time.
static int parseMovetype;
static int parseEvent;
static int parseMode;
static const char* globalFilename;

// the script's words and file name reach the error without their control bytes
void BG_AnimParseError(const char* msg, ...)
{
    char raw[1024];
    char text[1024];
    va_list args;
    va_start(args, msg);
    K_vsnprintf(raw, sizeof(raw), msg, args);
    va_end(args);
    K_StripControlChars(raw, text, sizeof(text));
    if (globalFilename)
    {
        char filename[1024];
        K_StripControlChars(globalFilename, filename, sizeof(filename));
        // Cleared only after the stripped copy is made and before Com_Error, which does not come
        // back here.
        globalFilename = nullptr; // a new parse starts clean
        Com_Error(ERR_DROP, "%s: (%s, line %i)", text, filename, COM_GetCurrentParseLine() + 1);
    }
    // The text goes in as an argument, not as the format, so a percent sign in a script word is
    // printed as it is.
    Com_Error(ERR_DROP, "%s", text);
}

// Returns the position of a name in a list, or -1 if allowFail is set; otherwise an unknown name
// ends the parse. Case is ignored in the comparison, but it is reached only if BG_StringHashValue
// gives both spellings the same number.
int BG_IndexForString(const char* token, animStringItem_t* strings, kboolean allowFail)
{
    int hash = (int)BG_StringHashValue(token);
    // a condition without names (a plain value) has no list: every name is unknown
    for (int i = 0; strings && strings[i].string; i++)
    {
        // Hashes are filled in on first use and stay in the static lists for later calls. A name
        // whose hash really is -1 would just be computed again.
        if (strings[i].hash == -1)
        {
            strings[i].hash = (int)BG_StringHashValue(strings[i].string);
        }
        // The hash rules out most names cheaply; the string comparison is still needed because two
        // names can share a hash.
        if (strings[i].hash == hash && !K_stricmp(token, strings[i].string))
        {
            return i;
        }
    }
    if (!allowFail)
    {
        BG_AnimParseError("BG_IndexForString: unknown token '%s'", token);
    }
    return -1;
}

// Appends the string and its terminator at the offset and moves the offset past them. The returned
// pointer lies inside the buffer and holds only until the offset is reset.
char* BG_CopyStringIntoBuffer(const char* string, char* buffer, int bufSize, int* offset)
{
    int len = (int)strlen(string);
    // The last byte stays unused: with 10000 bytes and an offset of 9990, a string of 8 letters
    // fits (9999) and one of 9 is refused (10000).
    if (len + *offset + 1 >= bufSize)
    {
        BG_AnimParseError("BG_CopyStringIntoBuffer: out of buffer space");
    }
    char* copy = buffer + *offset;
    memcpy(copy, string, (size_t)len + 1);
    *offset += len + 1;
    return copy;
}

// Sums each byte times its position plus 119. "ab" gives 97 * 119 + 98 * 120 = 23303. Bytes are
// taken as they come, so "A" (7735) and "a" (11543) differ.
long BG_StringHashValue_Lwr(const char* fname)
{
    uint32_t hash = 0;
    for (uint32_t i = 0; fname[i]; i++)
    {
        hash += (unsigned char)fname[i] * (i + 119);
    }
    // Going through a 32-bit signed value gives the same result whether long has 32 or 64 bits.
    return (long)(int32_t)hash;
}

// The upper part of n picks the word and the low five bits the place in it: 37 goes to word 1, bit
// 5. Callers must keep n within 0 to 63. The unsigned shift lets bit 31 be set without signed
// overflow.
static void setBit(int bits[2], int n)
{
    bits[n >> 5] = (int)((unsigned)bits[n >> 5] | (1u << (n & 31)));
}

// Needs nameHash to be made with BG_StringHashValue. There is no return after the error call
// because that call does not come back, so callers get a valid index and need no check.
int BG_AnimationIndexForString(const char* string, animModelInfo_t* animModelInfo)
{
    int hash = (int)BG_StringHashValue(string);
    for (int i = 0; i < animModelInfo->numAnimations; i++)
    {
        const animation_t* anim = animModelInfo->animations[i];
        if (anim->nameHash == hash && !K_stricmp(string, anim->name))
        {
            return i;
        }
    }
    BG_AnimParseError("BG_AnimationIndexForString: unknown index '%s' for animation group '%s'",
                      string, animModelInfo->animationGroup);
}

// Resolves a pending name of a bit list into its bits.
static void resolveBits(const char* name, animStringItem_t* table, int condIndex, int bits[2])
{
    bits[0] = bits[1] = 0;
    if (!K_stricmp(name, "all"))
    {
        bits[0] = bits[1] = -1;
        return;
    }
    // Defines are searched before the built-in names, so a define hides a table name spelled the
    // same. Only those made for this condition count.
    for (int i = 0; i < numDefines[condIndex]; i++)
    {
        if (defineStr[condIndex][i].hash == (int)BG_StringHashValue(name) &&
            !K_stricmp(defineStr[condIndex][i].string, name))
        {
            bits[0] = defineBits[condIndex][i][0];
            bits[1] = defineBits[condIndex][i][1];
            return;
        }
    }
    int index = BG_IndexForString(name, table, kfalse);
    // Two ints hold 64 flags, so a name at position 64 or above adds nothing to the set.
    if (index >= 0 && index < 64)
    {
        setBit(bits, index);
    }
}

// Adds the bits to the result or takes them out. Starting from 136 (bits 3 and 7), minus 8 leaves
// 128.
static void applyBits(int result[2], const int bits[2], bool minus)
{
    for (int i = 0; i < 2; i++)
    {
        result[i] = minus ? (result[i] & ~bits[i]) : (result[i] | bits[i]);
    }
}

// Reads one condition's names up to a comma or the end of the line. "walk AND run," sets bits 3
// and 7, so the first word becomes 8 + 128 = 136. "all MINUS walk" sets all 64 bits and then
// clears bit 3.
static void BG_ParseConditionBits(const char** text_pp, animStringItem_t* table, int condIndex,
                                  int result[2])
{
    // Collects the words of one name, joined by blanks, since a name may have several words and
    // its end shows only at the next separator.
    char pending[64] = "";
    bool minus = false;
    result[0] = result[1] = 0;

    // Applies the collected name with the current sign and empties it. With nothing collected it
    // does nothing, so it may be called at every separator.
    auto flush = [&]()
    {
        if (pending[0])
        {
            int bits[2];
            resolveBits(pending, table, condIndex, bits);
            applyBits(result, bits, minus);
            pending[0] = '\0';
        }
    };

    for (;;)
    {
        const char* token = COM_ParseExt(text_pp, kfalse);
        if (!token[0])
        {
            COM_RestoreParseSession(text_pp); // the caller sees the end of the line
            flush();
            return;
        }
        if (!strcmp(token, ","))
        {
            if (!pending[0])
            {
                BG_AnimParseError("BG_AnimParseAnimScript: unexpected end of condition");
            }
            flush();
            return;
        }
        if (!K_stricmp(token, "AND"))
        {
            if (!pending[0])
            {
                BG_AnimParseError("BG_AnimParseAnimScript: unexpected '%s'", token);
            }
            flush();
            continue;
        }
        if (!K_stricmp(token, "MINUS") || !K_stricmp(token, "NOT"))
        {
            // The name before the word must be applied with the old sign, so the flush comes
            // before the switch.
            flush();
            // The sign stays switched for the rest of this condition: in "all MINUS walk AND run"
            // both names are taken out.
            minus = true;
            continue;
        }
        if (!K_stricmp(token, "none") || !K_stricmp(token, "none,"))
        {
            // "none" stands for bit 0. BG_UpdateConditionValue also sets bit 0 when it converts a
            // value of 0, so the two match.
            int bit0[2] = {1, 0};
            applyBits(result, bit0, false);
            if (token[4] == ',')
            {
                flush();
                return;
            }
            continue;
        }
        char word[MAX_TOKEN_CHARS];
        K_strncpyz(word, token, sizeof(word));
        size_t len = strlen(word);
        // A comma may be its own token or stick to the last word; the separate one is handled
        // above.
        bool ends = len > 0 && word[len - 1] == ',';
        if (ends)
        {
            word[len - 1] = '\0';
        }
        if (pending[0])
        {
            K_strcat(pending, sizeof(pending), " ");
        }
        K_strcat(pending, sizeof(pending), word);
        if (ends)
        {
            flush();
            return;
        }
    }
}

// Reads one line of conditions, all of which must hold for the item to match. With bit conditions
// the comma tells where the next condition starts.
static void BG_ParseConditions(const char** text_pp, animScriptItem_t* scriptItem)
{
    for (;;)
    {
        const char* token = COM_ParseExt(text_pp, kfalse);
        if (!token[0])
        {
            break;
        }
        if (!K_stricmp(token, "default"))
        {
            // Leaves without adding a condition. An item with none matches every client in
            // itemMatches, so items listed after it in the same script are not reached.
            return;
        }
        int conditionIndex = BG_IndexForString(token, animConditionsStr, kfalse);
        int value[2] = {0, 0};
        const animConditionTable_t* cond = &animConditionsTable[conditionIndex];
        if (cond->type == ANIM_CONDTYPE_BITFLAGS)
        {
            // If the line ends inside this call, the line end is put back, and the next read of
            // the loop sees it and stops.
            BG_ParseConditionBits(text_pp, cond->values, conditionIndex, value);
        }
        else if (cond->values)
        {
            token = COM_ParseExt(text_pp, kfalse);
            if (!token[0])
            {
                BG_AnimParseError(
                    "BG_AnimParseAnimScript: expected condition value, found end of line");
            }
            char word[MAX_TOKEN_CHARS];
            K_strncpyz(word, token, sizeof(word));
            size_t len = strlen(word);
            if (len > 0 && word[len - 1] == ',')
            {
                word[len - 1] = '\0';
            }
            value[0] = BG_IndexForString(word, cond->values, kfalse);
        }
        else
        {
            // A condition without a value list is a yes/no test: naming it asks for the value 1.
            value[0] = 1;
        }
        if (scriptItem->numConditions >= NUM_ANIM_CONDITIONS)
        {
            BG_AnimParseError("BG_ParseConditions: exceeded maximum conditions per item (%i)",
                              NUM_ANIM_CONDITIONS);
        }
        animScriptCondition_t* c = &scriptItem->conditions[scriptItem->numConditions++];
        c->index = conditionIndex;
        c->value[0] = value[0];
        c->value[1] = value[1];
    }
    // Reached when the line ended without "default". An empty item would match everything, so it
    // has to be asked for by name.
    if (!scriptItem->numConditions)
    {
        BG_AnimParseError("BG_ParseConditions: no conditions found");
    }
}

// Reads one body part of a command; false when the token is no body part.
static bool parseCommandPart(const char** input, animScriptCommand_t* command, int part,
                             animModelInfo_t* animModelInfo, kboolean allowLineBreaks,
                             bool* endOfText, bool* closed)
{
    const char* token = COM_ParseExt(input, allowLineBreaks);
    *endOfText = *closed = false;
    if (!token[0])
    {
        if (!allowLineBreaks)
        {
            COM_RestoreParseSession(input); // the end of the line is the caller's
        }
        *endOfText = true;
        return false;
    }
    if (!strcmp(token, "}"))
    {
        // Put back so that BG_AnimParseAnimScript reads the brace itself and lowers its indent
        // level.
        COM_RestoreParseSession(input);
        *closed = true;
        return false;
    }
    int bodyPart = BG_IndexForString(token, animBodyPartsStr, ktrue);
    // Catches -1 for an unknown word and 0 for the placeholder name. The word goes back so the
    // caller can read it as a parameter such as "sound"; bodyPart stays 0 and playback skips this
    // part.
    if (bodyPart <= 0)
    {
        COM_RestoreParseSession(input);
        command->animIndex[part] = -1;
        return false;
    }
    command->bodyPart[part] = (short)bodyPart;
    token = COM_ParseExt(input, kfalse);
    if (!token[0])
    {
        BG_AnimParseError("BG_ParseCommands: expected animation");
    }
    int index = BG_AnimationIndexForString(token, animModelInfo);
    animation_t* anim = animModelInfo->animations[index];
    command->animIndex[part] = (short)index;
    // Durations are kept as short, so 40000 becomes 32767 instead of wrapping to a negative
    // number.
    command->animDuration[part] = ClampShort(anim->duration);
    // Notes on the animation itself which movetypes use it, one bit each: WALK is 3 and gives 8.
    // Parts for the torso alone are left out.
    if (parseMode == PARSEMODE_ANIMATION && bodyPart != ANIM_BP_TORSO)
    {
        anim->movetype |= 1 << parseMovetype;
    }
    if (parseMode == PARSEMODE_EVENTS &&
        (parseEvent == ANIM_ET_FIREWEAPON || parseEvent == ANIM_ET_FIREWEAPONPRONE))
    {
        // This changes the model's shared animation record, so it also applies wherever else the
        // animation is used.
        anim->flags |= ANIMFL_FIRINGANIM;
        anim->initialLerp = 40;
    }
    // A duration is optional. Another word, or the end of the line, is put back for the caller.
    token = COM_ParseExt(input, kfalse);
    if (token[0] && !K_stricmp(token, "duration"))
    {
        token = COM_ParseExt(input, kfalse);
        if (!token[0])
        {
            BG_AnimParseError("BG_ParseCommands: expected duration value");
        }
        command->animDuration[part] = ClampShort(K_atoi(token));
    }
    else
    {
        COM_RestoreParseSession(input);
    }
    return true;
}

// Reads commands, one per line, until the closing brace, which it leaves for the main parser. The
// commands of an item are alternatives, of which playback runs one.
static void BG_ParseCommands(const char** input, animScriptItem_t* scriptItem,
                             animModelInfo_t* animModelInfo, animScriptData_t* scriptData)
{
    for (;;)
    {
        // read into a spare record: the slots are full only when another command follows
        animScriptCommand_t next;
        memset(&next, 0, sizeof(next));
        bool endOfText, closed;
        // Line breaks are allowed here only, so that blank lines between commands are skipped. A
        // line that starts with "sound" has no body part but still makes a command that just plays
        // a sound.
        bool first = parseCommandPart(input, &next, 0, animModelInfo, ktrue, &endOfText, &closed);
        if (endOfText || closed)
        {
            return; // no command begun
        }
        if (scriptItem->numCommands >= MAX_ANIMSCRIPT_ANIMCOMMANDS)
        {
            BG_AnimParseError("BG_ParseCommands: exceeded maximum number of animations (%i)",
                              MAX_ANIMSCRIPT_ANIMCOMMANDS);
        }
        animScriptCommand_t* command = &scriptItem->commands[scriptItem->numCommands++];
        *command = next;
        // A second part makes sense only if the first did not already cover the whole body. It
        // must stand on the same line, or the next command would be taken for it.
        if (first && command->bodyPart[0] != ANIM_BP_BOTH)
        {
            parseCommandPart(input, command, 1, animModelInfo, kfalse, &endOfText, &closed);
            if (closed)
            {
                // The brace has been put back already, so the parameter loop must not run.
                return;
            }
        }
        // parameters up to the end of the line
        for (;;)
        {
            const char* token = COM_ParseExt(input, kfalse);
            if (!token[0])
            {
                break;
            }
            if (!strcmp(token, "}"))
            {
                COM_RestoreParseSession(input);
                return;
            }
            if (K_stricmp(token, "sound"))
            {
                BG_AnimParseError("BG_ParseCommands: unknown parameter '%s'", token);
            }
            token = COM_ParseExt(input, kfalse);
            if (!token[0])
            {
                BG_AnimParseError("BG_ParseCommands: expected sound");
            }
            if (strstr(token, ".wav"))
            {
                BG_AnimParseError("BG_ParseCommands: wav files not supported, only sound scripts");
            }
            // Without a sound callback the index is 0, which BG_ExecuteCommand takes as no sound.
            command->soundIndex =
                (short)(scriptData && scriptData->soundIndex ? scriptData->soundIndex(token) : 0);
        }
    }
}

// Steps back over a line's first token, which must be an unquoted word.
static void stepBackToLineStart(const char** text_p, const char* token)
{
    size_t len = strlen(token);
    // Relies on the parse position being right behind the token. After a quoted word it is behind
    // the quote, so the comparison fails and the parse stops.
    const char* start = *text_p ? *text_p - len : nullptr;
    if (!start || strncmp(start, token, len))
    {
        BG_AnimParseError("BG_AnimParseAnimScript: internal error");
    }
    *text_p = start;
}

static void clearDefines(void)
{
    // Clearing the names also drops their pointers into defineStrings, whose space is handed out
    // again from offset 0.
    memset(defineStr, 0, sizeof(defineStr));
    memset(defineBits, 0, sizeof(defineBits));
    memset(numDefines, 0, sizeof(numDefines));
    defineStringsOffset = 0;
}

// Handles "set", a condition, a name, "=" and a bit list, such as "set movetype moving = walk AND
// run". The name then stands for those bits in later lines.
static void parseDefine(const char** text_p)
{
    const char* token = COM_ParseExt(text_p, kfalse);
    if (!token[0])
    {
        BG_AnimParseError("BG_AnimParseAnimScript: expected condition type string");
    }
    int defineType = BG_IndexForString(token, animConditionsStr, kfalse);
    token = COM_ParseExt(text_p, kfalse);
    if (!token[0])
    {
        BG_AnimParseError("BG_AnimParseAnimScript: expected condition define string");
    }
    int n = numDefines[defineType];
    if (n >= MAX_ANIM_DEFINES)
    {
        BG_AnimParseError("BG_AnimParseAnimScript: exceeded maximum defines per condition (%i)",
                          MAX_ANIM_DEFINES);
    }
    char* name =
        BG_CopyStringIntoBuffer(token, defineStrings, sizeof(defineStrings), &defineStringsOffset);
    defineStr[defineType][n].string = name;
    defineStr[defineType][n].hash = (int)BG_StringHashValue(name);

    token = COM_ParseExt(text_p, kfalse);
    if (!token[0])
    {
        BG_AnimParseError("BG_AnimParseAnimScript: expected '=', found end of line");
    }
    if (strcmp(token, "="))
    {
        BG_AnimParseError("BG_AnimParseAnimScript: expected '=', found '%s'", token);
    }
    BG_ParseConditionBits(text_p, animConditionsTable[defineType].values, defineType,
                          defineBits[defineType][n]);
    // Counted only after its bits are read, so a define can use earlier defines but not itself.
    numDefines[defineType]++;

    // weapon defines also serve the enemy's weapon
    memcpy(defineStr[ANIM_COND_ENEMY_WEAPON], defineStr[ANIM_COND_WEAPON], sizeof(defineStr[0]));
    // Names, bits and count have to be copied together. Each define made replaces the whole enemy
    // weapon row with the weapon row.
    memcpy(defineBits[ANIM_COND_ENEMY_WEAPON], defineBits[ANIM_COND_WEAPON], sizeof(defineBits[0]));
    numDefines[ANIM_COND_ENEMY_WEAPON] = numDefines[ANIM_COND_WEAPON];
}

// Reads the whole script with a small state machine. In the animation modes level 0 holds states,
// 1 movetypes, 2 condition lines and 3 commands; in events mode level 0 holds events, 1 condition
// lines and 2 commands. Items are stored in animModelInfo and the scripts point at them there, so
// that record must keep its address while they are used.
void BG_AnimParseAnimScript(animModelInfo_t* animModelInfo, animScriptData_t* scriptData,
                            const char* filename, char* input)
{
    COM_BeginParseSession("BG_AnimParseAnimScript");
    // Defines belong to one script; those of the model parsed before must not be found here.
    clearDefines();
    globalFilename = filename;
    globalScriptData = scriptData;
    parseMode = PARSEMODE_DEFINES;
    parseMovetype = 0;
    parseEvent = -1;

    int indentLevel = 0;
    // One entry per level, holding what was named there, or -1 if nothing is waiting for a block.
    // An opening brace is accepted only after a name.
    int indexes[4] = {-1, -1, -1, -1};
    animScript_t* currentScript = nullptr;
    animScriptItem_t* currentItem = nullptr;
    const char* text_p = input;

    for (;;)
    {
        const char* token = COM_Parse(&text_p);
        if (!token[0])
        {
            // Running out of text with a block open means a brace is missing; at level 0 it is the
            // normal end.
            if (indentLevel)
            {
                BG_AnimParseError("BG_AnimParseAnimScript: unexpected end of file: %s", filename);
            }
            break;
        }

        // Mode words are looked for before anything else, so they cannot serve as names inside a
        // block. They are accepted only at level 0.
        int newMode = BG_IndexForString(token, animParseModesStr, ktrue);
        if (newMode >= 0)
        {
            if (indentLevel)
            {
                BG_AnimParseError("BG_AnimParseAnimScript: unexpected '%s'", token);
            }
            currentItem = nullptr;
            parseMode = newMode;
            parseMovetype = 0;
            parseEvent = -1;
            continue;
        }
        // Before the first mode word the parser is already in this mode. Words other than "set"
        // are passed over.
        if (parseMode == PARSEMODE_DEFINES)
        {
            if (!K_stricmp(token, "set"))
            {
                parseDefine(&text_p);
            }
            continue;
        }
        if (parseMode == PARSEMODE_STATECHANGES)
        {
            // This section is skipped word by word, braces included, so the indent level stays 0
            // and the next mode word is still accepted.
            continue;
        }

        const bool events = parseMode == PARSEMODE_EVENTS;
        // Events have no enclosing state block, so their conditions and commands sit one level
        // higher up.
        const int conditionLevel = events ? 1 : 2;
        const int commandLevel = conditionLevel + 1;

        if (!strcmp(token, "{"))
        {
            if (indentLevel >= commandLevel || indexes[indentLevel] < 0)
            {
                BG_AnimParseError("BG_AnimParseAnimScript: unexpected '%s'", token);
            }
            indentLevel++;
            // The new level starts with nothing named, so two opening braces in a row are an
            // error.
            indexes[indentLevel] = -1;
            continue;
        }
        if (!strcmp(token, "}"))
        {
            if (!indentLevel)
            {
                BG_AnimParseError("BG_AnimParseAnimScript: unexpected '%s'", token);
            }
            if (indentLevel == conditionLevel)
            {
                currentItem = nullptr;
            }
            indentLevel--;
            // The name that owned the closed block is used up; a second block needs a new name
            // first.
            indexes[indentLevel] = -1;
            if (indentLevel == conditionLevel - 1)
            {
                currentScript = nullptr;
            }
            continue;
        }

        if (!events && indentLevel == 0)
        {
            if (K_stricmp(token, "state"))
            {
                BG_AnimParseError("BG_AnimParseAnimScript: expected 'state'");
            }
            token = COM_ParseExt(&text_p, kfalse);
            if (!token[0])
            {
                BG_AnimParseError("BG_AnimParseAnimScript: expected state type");
            }
            // In canned mode the state word must be there and valid too, but scriptCannedAnims is
            // indexed by movetype alone.
            indexes[0] = BG_IndexForString(token, animStateStr, kfalse);
            token = COM_Parse(&text_p);
            if (strcmp(token, "{"))
            {
                BG_AnimParseError("BG_AnimParseAnimScript: expected '{'");
            }
            // The brace was read here, so the level is raised here and not by the brace branch
            // above.
            indentLevel = 1;
            indexes[1] = -1;
            continue;
        }
        // True where a movetype or event name is due: level 1 in the animation modes, level 0 in
        // events.
        if (indentLevel == conditionLevel - 1 && indexes[indentLevel] < 0)
        {
            if (events)
            {
                parseEvent = BG_IndexForString(token, animEventTypesStr, kfalse);
                indexes[0] = parseEvent;
                currentScript = &animModelInfo->scriptEvents[parseEvent];
            }
            else
            {
                parseMovetype = BG_IndexForString(token, animMoveTypesStr, kfalse);
                indexes[1] = parseMovetype;
                currentScript = parseMode == PARSEMODE_ANIMATION
                                    ? &animModelInfo->scriptAnims[indexes[0]][parseMovetype]
                                    : &animModelInfo->scriptCannedAnims[parseMovetype];
            }
            // A later block for the same name replaces the earlier one. The earlier items keep
            // their places in scriptItems and still count towards its limit.
            memset(currentScript, 0, sizeof(*currentScript));
            continue;
        }
        if (indentLevel == conditionLevel && currentScript)
        {
            // The first word of the line is already read, but BG_ParseConditions must see it to
            // know the condition.
            stepBackToLineStart(&text_p, token);
            animScriptItem_t item;
            memset(&item, 0, sizeof(item));
            BG_ParseConditions(&text_p, &item);
            if (currentScript->numItems >= MAX_ANIMSCRIPT_ITEMS)
            {
                BG_AnimParseError("BG_AnimParseAnimScript: exceeded maximum items per script (%i)",
                                  MAX_ANIMSCRIPT_ITEMS);
            }
            if (animModelInfo->numScriptItems >= MAX_ANIMSCRIPT_ITEMS_PER_MODEL)
            {
                BG_AnimParseError("BG_AnimParseAnimScript: exceeded maximum global items (%i)",
                                  MAX_ANIMSCRIPT_ITEMS_PER_MODEL);
            }
            currentItem = &animModelInfo->scriptItems[animModelInfo->numScriptItems++];
            *currentItem = item;
            currentScript->items[currentScript->numItems++] = currentItem;
            // Any value from 0 up lets the following brace open the command block of this item.
            indexes[indentLevel] = currentScript->numItems - 1;
            continue;
        }
        if (indentLevel == commandLevel && currentItem)
        {
            stepBackToLineStart(&text_p, token);
            BG_ParseCommands(&text_p, currentItem, animModelInfo, scriptData);
            continue;
        }
        BG_AnimParseError("BG_AnimParseAnimScript: unexpected '%s'", token);
    }
    // Errors raised later, during playback, then carry no file name or line from this parse.
    globalFilename = nullptr;
}

// ---- conditions ----

static int* conditionOf(int client, int condition)
{
    // Null covers a missing script record as well as bad numbers, so callers can treat both as "no
    // value". The pointer leads to the two ints of the client's slot.
    if (!globalScriptData || client < 0 || client >= MAX_CLIENTS || condition < 0 ||
        condition >= NUM_ANIM_CONDITIONS)
    {
        return nullptr;
    }
    return globalScriptData->clientConditions[client][condition];
}

// Replaces a client's value. With conversion, a bit condition becomes a set with just that one
// bit: 37 gives word 0 = 0 and word 1 = 32. A value outside 0 to 63 empties the set, which then
// matches nothing.
void BG_UpdateConditionValue(int client, int condition, int value, kboolean checkConversion)
{
    int* c = conditionOf(client, condition);
    if (!c)
    {
        return;
    }
    if (checkConversion && animConditionsTable[condition].type == ANIM_CONDTYPE_BITFLAGS)
    {
        c[0] = c[1] = 0;
        if (value >= 0 && value < 64)
        {
            setBit(c, value);
        }
        return;
    }
    // For a bit condition without conversion this writes the first word only and leaves the second
    // as it was.
    c[0] = value;
}

int BG_GetConditionValue(int client, int condition, kboolean checkConversion)
{
    int* c = conditionOf(client, condition);
    if (!c)
    {
        return 0;
    }
    if (animConditionsTable[condition].type == ANIM_CONDTYPE_BITFLAGS)
    {
        if (!checkConversion)
        {
            return c[0];
        }
        // Returns the lowest bit that is set: a first word of 136 gives 3. A result of 0 can mean
        // bit 0 or an empty set.
        for (int i = 0; i < 64; i++)
        {
            if (((unsigned)c[i >> 5] >> (i & 31)) & 1u)
            {
                return i;
            }
        }
        return 0;
    }
    return c[0];
}

kboolean BG_GetConditionBitFlag(int client, int condition, int bitNumber)
{
    // The type is looked up only for a condition in range. A wrong type is a programming error and
    // stops the game, while a bad client or bit number just reads as false.
    if (condition >= 0 && condition < NUM_ANIM_CONDITIONS &&
        animConditionsTable[condition].type != ANIM_CONDTYPE_BITFLAGS)
    {
        Com_Error(ERR_DROP,
                  "BG_GetConditionBitFlag: animation condition %i is not a bitflag condition",
                  condition);
    }
    int* c = conditionOf(client, condition);
    if (!c || bitNumber < 0 || bitNumber >= 64)
    {
        return kfalse;
    }
    return (((unsigned)c[bitNumber >> 5] >> (bitNumber & 31)) & 1u) ? ktrue : kfalse;
}

void BG_SetConditionBitFlag(int client, int condition, int bitNumber)
{
    int* c = conditionOf(client, condition);
    if (c && bitNumber >= 0 && bitNumber < 64)
    {
        setBit(c, bitNumber);
    }
}

void BG_ClearConditionBitFlag(int client, int condition, int bitNumber)
{
    int* c = conditionOf(client, condition);
    if (c && bitNumber >= 0 && bitNumber < 64)
    {
        c[bitNumber >> 5] = (int)((unsigned)c[bitNumber >> 5] & ~(1u << (bitNumber & 31)));
    }
}

void VKR_AnimUpdatePlayerStateConditions(playerState_t* ps, int buttons)
{
    int client = ps->clientNum;
    if (ps->eFlags & EFL_ZOOMING)
    {
        // While zooming, the scripts see binoculars in place of the weapon in hand, so lines for
        // that weapon match.
        BG_UpdateConditionValue(client, ANIM_COND_WEAPON, WP_BINOCULARS, ktrue);
        BG_SetConditionBitFlag(client, ANIM_COND_GEN_BITFLAG, 0);
    }
    else
    {
        BG_UpdateConditionValue(client, ANIM_COND_WEAPON, ps->weapon, ktrue);
        // Changes one bit only, so other general flags of the client are kept.
        BG_ClearConditionBitFlag(client, ANIM_COND_GEN_BITFLAG, 0);
    }

    int mounted = 0;
    if (ps->eFlags & (EFL_MG42_ACTIVE | EFL_TAG_CONNECTED))
    {
        mounted = 1;
    }
    else if (ps->eFlags & EFL_AAGUN_ACTIVE)
    {
        mounted = MOUNTED_AAGUN;
    }
    BG_UpdateConditionValue(client, ANIM_COND_MOUNTED, mounted, ktrue);
    // Pitch is positive when looking down, so this is 1 for a player aiming below the horizon.
    BG_UpdateConditionValue(client, ANIM_COND_UNDERHAND, ps->viewangles[0] > 0 ? 1 : 0, ktrue);

    if ((float)ps->viewheight == ps->crouchViewHeight)
    {
        ps->eFlags |= 0x10;
    }
    else
    {
        ps->eFlags &= ~0x10;
    }
    BG_UpdateConditionValue(client, ANIM_COND_FIRING, buttons & 1, ktrue);

    if (ps->pm_flags & 0x800)
    {
        if (ps->groundEntityNum == ENTITYNUM_NONE)
        {
            BG_UpdateConditionValue(client, ANIM_COND_FLAILING_TYPE, 1, ktrue);
            // Set on every call while in the air, so the time cannot run out before landing.
            ps->pm_time = 750;
        }
        else if (BG_GetConditionValue(client, ANIM_COND_FLAILING_TYPE, kfalse) != 2)
        {
            BG_UpdateConditionValue(client, ANIM_COND_FLAILING_TYPE, 2, ktrue);
            ps->pm_time = 750;
        }
    }
    // The value 2 is INFRONT in the position list; 0 sets bit 0, which a script matches with
    // "none".
    BG_UpdateConditionValue(client, ANIM_COND_ENEMY_POSITION, (ps->stats[STAT_XP] & 0x4) ? 2 : 0,
                            ktrue);
}

// All conditions of the item must hold. An item without conditions matches even when no script
// data is set, because the loop does not run.
static bool itemMatches(int client, const animScriptItem_t* item)
{
    for (int i = 0; i < item->numConditions; i++)
    {
        const animScriptCondition_t* cond = &item->conditions[i];
        int* c = conditionOf(client, cond->index);
        if (!c)
        {
            return false;
        }
        if (animConditionsTable[cond->index].type == ANIM_CONDTYPE_BITFLAGS)
        {
            // One shared bit is enough: a script set of 136 (walk or run) matches a client set of
            // 8 (walk).
            if (!(c[0] & cond->value[0]) && !(c[1] & cond->value[1]))
            {
                return false;
            }
        }
        else if (c[0] != cond->value[0])
        {
            return false;
        }
    }
    return true;
}

// The order in the script decides, so narrower lines have to stand before wider ones and "default"
// last.
static animScriptItem_t* firstValidItem(int client, const animScript_t* script)
{
    for (int i = 0; i < script->numItems; i++)
    {
        if (itemMatches(client, script->items[i]))
        {
            return script->items[i];
        }
    }
    return nullptr;
}

// ---- playback ----

void BG_ClearAnimTimer(playerState_t* ps, animBodyPart_t bodyPart)
{
    if (bodyPart == ANIM_BP_LEGS)
    {
        ps->legsTimer = 0;
    }
    else if (bodyPart == ANIM_BP_TORSO)
    {
        ps->torsoTimer = 0;
    }
    else
    {
        ps->legsTimer = ps->torsoTimer = 0;
    }
}

// one body part; true when a new animation was assigned
static bool playPart(playerState_t* ps, animModelInfo_t* model, int animNum, int duration,
                     bool legs, kboolean setTimer, kboolean isContinue, kboolean force)
{
    // Working through pointers lets the same rules serve legs and torso.
    int* anim = legs ? &ps->legsAnim : &ps->torsoAnim;
    int* timer = legs ? &ps->legsTimer : &ps->torsoTimer;
    // Without force, an animation with 50 or more left on its timer is not interrupted.
    // BG_PlayAnim adds 50 to a length, so a timed animation is free to change once its own length
    // has passed.
    if (!force && *timer >= 50)
    {
        return false;
    }
    // The toggle bit is masked off because it is not part of the number. It flips with every new
    // assignment, so starting the same animation again still changes the stored value.
    if (isContinue && (*anim & ~ANIM_TOGGLEBIT) == animNum)
    {
        // A looping animation that goes on has its time renewed; one that plays once keeps running
        // down.
        if (setTimer && model->animations[animNum]->loopFrames)
        {
            *timer = duration;
        }
        return false;
    }
    // the listener gets the numbers as the player state holds them, toggle bit included
    const int previous = *anim;
    *anim = ((*anim & ANIM_TOGGLEBIT) ^ ANIM_TOGGLEBIT) | animNum;
    if (setTimer)
    {
        *timer = duration;
    }
    if (globalScriptData && globalScriptData->animationAssigned)
    {
        globalScriptData->animationAssigned(ps, model, legs ? ANIM_BP_LEGS : ANIM_BP_TORSO,
                                            previous, *anim);
    }
    return true;
}

// Plays one animation on the legs, the torso or both. The result speaks for the legs: it is the
// duration if they took the animation, otherwise -1, even if the torso changed. A forceDuration of
// 0 means the animation's own length plus 50, so 800 gives 850.
int BG_PlayAnim(playerState_t* ps, animModelInfo_t* animModelInfo, int animNum,
                animBodyPart_t bodyPart, int forceDuration, kboolean setTimer, kboolean isContinue,
                kboolean force)
{
    if (animNum < 0 || animNum >= animModelInfo->numAnimations)
    {
        return -1;
    }
    // a file's duration may be any int: the sum is held to the int range
    int duration =
        forceDuration ? forceDuration
                      : VKR_HoldToInt((long long)animModelInfo->animations[animNum]->duration + 50);
    bool legsSet = false;
    if (bodyPart == ANIM_BP_LEGS || bodyPart == ANIM_BP_BOTH)
    {
        legsSet = playPart(ps, animModelInfo, animNum, duration, true, setTimer, isContinue, force);
        if (bodyPart == ANIM_BP_LEGS)
        {
            return legsSet ? duration : -1;
        }
    }
    if (bodyPart == ANIM_BP_TORSO || bodyPart == ANIM_BP_BOTH)
    {
        playPart(ps, animModelInfo, animNum, duration, false, setTimer, isContinue, force);
        return legsSet ? duration : -1;
    }
    return -1;
}

int BG_PlayAnimName(playerState_t* ps, animModelInfo_t* animModelInfo, const char* animName,
                    animBodyPart_t bodyPart, kboolean setTimer, kboolean isContinue, kboolean force)
{
    return BG_PlayAnim(ps, animModelInfo, BG_AnimationIndexForString(animName, animModelInfo),
                       bodyPart, 0, setTimer, isContinue, force);
}

// Plays the parts of one command and then its sound, which does not depend on whether an animation
// was taken. The result is -1 unless a legs or whole-body part was started.
int BG_ExecuteCommand(playerState_t* ps, animModelInfo_t* animModelInfo,
                      const animScriptCommand_t* scriptCommand, kboolean setTimer,
                      kboolean isContinue, kboolean force)
{
    bool legsSet = false;
    int duration = -1;
    for (int part = 0; part < 2; part++)
    {
        int bodyPart = scriptCommand->bodyPart[part];
        if (!bodyPart)
        {
            continue;
        }
        // Overwritten by each used part, so with two parts the returned time is that of the
        // second.
        duration = scriptCommand->animDuration[part] + 50;
        int r = BG_PlayAnim(ps, animModelInfo, scriptCommand->animIndex[part],
                            (animBodyPart_t)bodyPart, duration, setTimer, isContinue, force);
        if ((bodyPart == ANIM_BP_LEGS || bodyPart == ANIM_BP_BOTH) && r >= 0)
        {
            legsSet = true;
        }
    }
    if (scriptCommand->soundIndex && globalScriptData && globalScriptData->playSound)
    {
        globalScriptData->playSound(scriptCommand->soundIndex, ps->origin, ps->clientNum);
    }
    return legsSet ? duration : -1;
}

// Plays the movement animation for the current state. Returns -1 if there is nothing to play, 1 if
// the legs took a new animation and 0 if they kept the old one.
int BG_AnimScriptAnimation(playerState_t* ps, animModelInfo_t* animModelInfo, int movetype,
                           kboolean isContinue)
{
    // a player without a character has no script
    if (!animModelInfo)
    {
        return -1;
    }
    // A dead player keeps the death animation, except for the movetypes of lying fallen and
    // flailing.
    if ((ps->eFlags & EFL_DEAD) && movetype != ANIM_MT_FALLEN && movetype != ANIM_MT_FLAILING)
    {
        return -1;
    }
    if (ps->aiState < 0 || ps->aiState >= MAX_AISTATES || movetype < 0 ||
        movetype >= NUM_ANIM_MOVETYPES)
    {
        return -1;
    }
    animScriptItem_t* item = nullptr;
    // A state without a matching item falls through to the next higher one: RELAXED tries QUERY,
    // ALERT and then COMBAT, but never goes back down.
    for (int state = ps->aiState; state < MAX_AISTATES && !item; state++)
    {
        item = firstValidItem(ps->clientNum, &animModelInfo->scriptAnims[state][movetype]);
    }
    if (!item || item->numCommands <= 0)
    {
        return -1;
    }
    // Stored after the choice, so movetype conditions tested above saw the earlier value.
    // BG_AnimScriptCannedAnimation reads it back.
    BG_UpdateConditionValue(ps->clientNum, ANIM_COND_MOVETYPE, movetype, ktrue);
    // each client keeps the same variant
    int client = ps->clientNum < 0 ? 0 : ps->clientNum;
    const animScriptCommand_t* command = &item->commands[client % item->numCommands];
    // The timer is not set, so the next movement can replace this animation at once, while a
    // running event animation with its timer set still holds it off.
    return BG_ExecuteCommand(ps, animModelInfo, command, kfalse, isContinue, kfalse) != -1 ? 1 : 0;
}

int BG_AnimScriptCannedAnimation(playerState_t* ps, animModelInfo_t* animModelInfo)
{
    if (ps->eFlags & EFL_DEAD)
    {
        return -1;
    }
    // Uses the movetype last stored by BG_AnimScriptAnimation. A result of 0, also given for an
    // invalid client, means there is nothing to go by.
    int movetype = BG_GetConditionValue(ps->clientNum, ANIM_COND_MOVETYPE, ktrue);
    if (movetype <= 0 || movetype >= NUM_ANIM_MOVETYPES)
    {
        return -1;
    }
    animScriptItem_t* item =
        firstValidItem(ps->clientNum, &animModelInfo->scriptCannedAnims[movetype]);
    if (!item || item->numCommands <= 0)
    {
        return -1;
    }
    const animScriptCommand_t* command = &item->commands[rand() % item->numCommands];
    return BG_ExecuteCommand(ps, animModelInfo, command, ktrue, kfalse, kfalse);
}

// Plays the reaction to an event. Unlike movement it sets the timers, so the animation is held
// against later unforced ones until less than 50 is left.
int BG_AnimScriptEvent(playerState_t* ps, animModelInfo_t* animModelInfo, int event,
                       kboolean isContinue, kboolean force)
{
    if (!animModelInfo || event < 0 || event >= NUM_ANIM_EVENTS)
    {
        return -1;
    }
    if ((ps->eFlags & EFL_DEAD) && event != ANIM_ET_DEATH)
    {
        return -1;
    }
    animScriptItem_t* item = firstValidItem(ps->clientNum, &animModelInfo->scriptEvents[event]);
    if (!item || item->numCommands <= 0)
    {
        return -1;
    }
    // predicted on the client too: draw from a copy of the player's shot seed, not rand()
    int seed = ps->stats[7];
    unsigned draw = (unsigned)K_rand(&seed);
    // The unsigned remainder keeps the index in range even for a negative draw: with 3 commands, a
    // draw of 7 takes command 1.
    const animScriptCommand_t* command = &item->commands[draw % (unsigned)item->numCommands];
    return BG_ExecuteCommand(ps, animModelInfo, command, ktrue, isContinue, force);
}

// Looks up the movement animation without playing it or touching the player. State fallback and
// variant choice are the same as in BG_AnimScriptAnimation, so equal conditions give the same
// command.
int BG_GetAnimScriptAnimation(int client, animModelInfo_t* animModelInfo, int aistate, int movetype)
{
    if (aistate < 0 || aistate >= MAX_AISTATES || movetype < 0 || movetype >= NUM_ANIM_MOVETYPES)
    {
        return -1;
    }
    animScriptItem_t* item = nullptr;
    for (int state = aistate; state < MAX_AISTATES && !item; state++)
    {
        item = firstValidItem(client, &animModelInfo->scriptAnims[state][movetype]);
    }
    if (!item || item->numCommands <= 0)
    {
        return -1;
    }
    const animScriptCommand_t* command =
        &item->commands[(client < 0 ? 0 : client) % item->numCommands];
    // Only the first part is reported; a command that just plays a sound has none and gives -1.
    return command->bodyPart[0] ? command->animIndex[0] : -1;
}

int BG_GetAnimScriptEvent(playerState_t* ps, scriptAnimEventTypes_t event)
{
    bg_character_t* character = BG_GetCharacterForPlayerstate(ps);
    animModelInfo_t* model = character ? character->animModelInfo : nullptr;
    if (!model || event < 0 || event >= NUM_ANIM_EVENTS)
    {
        return -1;
    }
    if ((ps->eFlags & EFL_DEAD) && event != ANIM_ET_DEATH)
    {
        return -1;
    }
    animScriptItem_t* item = firstValidItem(ps->clientNum, &model->scriptEvents[event]);
    if (!item || item->numCommands <= 0)
    {
        return -1;
    }
    // This draw is separate from the seeded one in BG_AnimScriptEvent, so with several commands
    // the two may choose differently.
    const animScriptCommand_t* command = &item->commands[rand() % item->numCommands];
    return command->bodyPart[0] ? command->animIndex[0] : -1;
}

// Like BG_AnimationIndexForString but gives the record, which still belongs to the model. An
// unknown name is a drop error, so the result needs no null check.
animation_t* BG_AnimationForString(const char* string, animModelInfo_t* animModelInfo)
{
    int hash = (int)BG_StringHashValue(string);
    for (int i = 0; i < animModelInfo->numAnimations; i++)
    {
        animation_t* anim = animModelInfo->animations[i];
        if (anim->nameHash == hash && !K_stricmp(string, anim->name))
        {
            return anim;
        }
    }
    Com_Error(ERR_DROP, "BG_AnimationForString: unknown animation '%s' for animation group '%s'",
              string, animModelInfo->animationGroup);
}

const char* BG_GetAnimString(animModelInfo_t* animModelInfo, int anim)
{
    // The error call does not return, so the array is not read with a bad index.
    if (anim < 0 || anim >= animModelInfo->numAnimations)
    {
        BG_AnimParseError("BG_GetAnimString: anim index is out of range");
    }
    return animModelInfo->animations[anim]->name;
}

animation_t* BG_GetAnimationForIndex(animModelInfo_t* animModelInfo, int index)
{
    if (index < 0 || index >= animModelInfo->numAnimations)
    {
        Com_Error(ERR_DROP, "BG_GetAnimationForIndex: index out of bounds");
    }
    return animModelInfo->animations[index];
}

#endif
