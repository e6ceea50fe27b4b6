// The speaker list and the speaker script reader. Keywords and values are
// compared ignoring case; a fault ends the reading and keeps the speakers
// stored before it.
#include <cstring>

#include "bg_speakers.h"
#include "bg_weapon_anims.h"

#if !defined(BUILD_MENU)

// Keeps a fixed pool of speakers and fills it from a script of speakerDef blocks inside one outer
// pair of braces. BG_LoadSpeakerScript reads the outer frame and hands each block to parseSpeaker,
// which builds a speaker in a local variable and copies it into the pool once the whole block is
// accepted. Loading appends to what is already stored, so a caller wanting a fresh list calls
// BG_ClearScriptSpeakerPool first.
static bg_speaker_t scriptSpeakers[MAX_SCRIPT_SPEAKERS];
// Speakers in use, packed from index 0; slots from this index on hold leftovers and must not be
// read.
static int numScriptSpeakers;

void BG_ClearScriptSpeakerPool(void)
{
    // Resetting the count is enough, since a slot is overwritten whole before it comes into use
    // again.
    numScriptSpeakers = 0;
}

int BG_NumScriptSpeakers(void)
{
    return numScriptSpeakers;
}

// Returns a pointer into the pool, or null for an index out of range. After a deletion the same
// pointer may refer to a different speaker.
bg_speaker_t* BG_GetScriptSpeaker(int index)
{
    if (index < 0 || index >= numScriptSpeakers)
    {
        return nullptr;
    }
    return &scriptSpeakers[index];
}

// Plain pointer subtraction, so the speaker must be an element of the pool; the address of a copy
// gives a meaningless index.
int BG_GetIndexForSpeaker(const bg_speaker_t* speaker)
{
    return (int)(speaker - scriptSpeakers);
}

kboolean BG_SS_StoreSpeaker(const bg_speaker_t* speaker)
{
    if (numScriptSpeakers >= MAX_SCRIPT_SPEAKERS)
    {
        return kfalse;
    }
    scriptSpeakers[numScriptSpeakers++] = *speaker;
    return ktrue;
}

kboolean BG_SS_DeleteSpeaker(int index)
{
    if (index < 0 || index >= numScriptSpeakers)
    {
        return kfalse;
    }
    // Closes the gap and keeps the order: deleting index 1 of 5 moves 3 entries down, so later
    // speakers each lose one from their index. The regions overlap, which memmove allows. For the
    // last entry the size is zero.
    memmove(&scriptSpeakers[index], &scriptSpeakers[index + 1],
            sizeof(bg_speaker_t) * (size_t)(numScriptSpeakers - index - 1));
    numScriptSpeakers--;
    return ktrue;
}

// The result is kfalse in every case, so a parser can report a fault and fail in a single return
// statement.
kboolean BG_SS_ParseError(int handle, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    PC_ReportSourceError(handle, format, args);
    va_end(args);
    return kfalse;
}

static bool is(const pc_token_t* token, const char* word)
{
    return !K_stricmp(token->string, word);
}

// an integer key with its lower and upper limit
static bool parseLimitedInt(int handle, const char* key, int* out, int min, int max, bool* failed)
{
    // Both faults set failed as well as returning false; parseSpeaker ignores the result and
    // watches the flag.
    if (!PC_Int_Parse(handle, out))
    {
        BG_SS_ParseError(handle, "expected %s value", key);
        *failed = true;
        return false;
    }
    // Both limits are allowed values. The number has already been written to out, which does no
    // harm because a failed block is never stored: a volume of 70000 is reported and the speaker
    // dropped.
    if (*out < min || *out > max)
    {
        BG_SS_ParseError(handle, "%s value %i is invalid", key, *out);
        *failed = true;
        return false;
    }
    return true;
}

// Reads one speaker block behind "speakerDef"; false after a reported fault.
static bool parseSpeaker(int handle)
{
    bg_speaker_t speaker;
    // Keys missing from the block keep zero, apart from the volume and range defaults set next. A
    // key given twice takes its last value.
    memset(&speaker, 0, sizeof(speaker));
    speaker.volume = 127;
    speaker.range = 1250;

    pc_token_t token;
    if (!trap_PC_ReadToken(handle, &token) || !is(&token, "{"))
    {
        return BG_SS_ParseError(handle, "expected '{'");
    }
    bool failed = false;
    // The flag is tested first, so no further token is read after a fault.
    while (!failed && trap_PC_ReadToken(handle, &token) && !is(&token, "}"))
    {
        if (is(&token, "noise"))
        {
            if (!PC_String_ParseNoAlloc(handle, speaker.filename, sizeof(speaker.filename)))
            {
                return BG_SS_ParseError(handle, "expected sound filename");
            }
        }
        else if (is(&token, "origin"))
        {
            if (!PC_Vec_Parse(handle, &speaker.origin))
            {
                return BG_SS_ParseError(handle, "expected origin vector");
            }
        }
        else if (is(&token, "targetname"))
        {
            if (!PC_String_ParseNoAlloc(handle, speaker.targetname, sizeof(speaker.targetname)))
            {
                return BG_SS_ParseError(handle, "expected targetname string");
            }
            // The hash is renewed together with the name, so the two always agree.
            speaker.targetnamehash = (long)BG_StringHashValue(speaker.targetname);
        }
        else if (is(&token, "looped"))
        {
            // The value overwrites the keyword in token, which is fine because the keyword has
            // already been matched.
            if (!trap_PC_ReadToken(handle, &token))
            {
                return BG_SS_ParseError(handle, "expected loop value");
            }
            if (is(&token, "no"))
            {
                // The loop mode also decides whether the speaker starts active; only "on" does.
                speaker.loop = S_LT_NOT_LOOPED;
                speaker.activated = kfalse;
            }
            else if (is(&token, "on"))
            {
                speaker.loop = S_LT_LOOPED_ON;
                speaker.activated = ktrue;
            }
            else if (is(&token, "off"))
            {
                speaker.loop = S_LT_LOOPED_OFF;
                speaker.activated = kfalse;
            }
            else
            {
                return BG_SS_ParseError(handle, "unknown loop value '%s'", token.string);
            }
        }
        else if (is(&token, "broadcast"))
        {
            if (!trap_PC_ReadToken(handle, &token))
            {
                return BG_SS_ParseError(handle, "expected broadcast value");
            }
            if (is(&token, "no"))
            {
                speaker.broadcast = S_BT_LOCAL;
            }
            else if (is(&token, "global"))
            {
                speaker.broadcast = S_BT_GLOBAL;
            }
            else if (is(&token, "nopvs"))
            {
                speaker.broadcast = S_BT_NOPVS;
            }
            else
            {
                return BG_SS_ParseError(handle, "unknown broadcast value '%s'", token.string);
            }
        }
        else if (is(&token, "wait"))
        {
            parseLimitedInt(handle, "wait", &speaker.wait, 0, 2147483647, &failed);
        }
        else if (is(&token, "random"))
        {
            parseLimitedInt(handle, "random", &speaker.random, 0, 2147483647, &failed);
        }
        else if (is(&token, "volume"))
        {
            parseLimitedInt(handle, "volume", &speaker.volume, 0, 65535, &failed);
        }
        else if (is(&token, "range"))
        {
            parseLimitedInt(handle, "range", &speaker.range, 0, 2147483647, &failed);
        }
        else
        {
            return BG_SS_ParseError(handle, "unknown token '%s'", token.string);
        }
    }
    if (failed)
    {
        return false;
    }
    // Fails when the pool is full, which ends the whole script; the speakers already stored stay.
    if (!BG_SS_StoreSpeaker(&speaker))
    {
        return BG_SS_ParseError(handle, "Failed to store speaker");
    }
    return true;
}

kboolean BG_LoadSpeakerScript(const char* filename)
{
    int handle = trap_PC_LoadSource(filename);
    if (!handle)
    {
        return kfalse;
    }
    pc_token_t token;
    if (!trap_PC_ReadToken(handle, &token) || !is(&token, "speakerScript"))
    {
        return BG_SS_ParseError(handle, "expected 'soundScript'");
    }
    if (!trap_PC_ReadToken(handle, &token) || !is(&token, "{"))
    {
        return BG_SS_ParseError(handle, "expected '{'");
    }
    for (;;)
    {
        // The end of the input is accepted like the closing brace, and anything after that brace
        // is not read.
        if (!trap_PC_ReadToken(handle, &token) || is(&token, "}"))
        {
            trap_PC_FreeSource(handle);
            return ktrue;
        }
        if (!is(&token, "speakerDef"))
        {
            return BG_SS_ParseError(handle, "unknown token '%s'", token.string);
        }
        if (!parseSpeaker(handle))
        {
            return kfalse;
        }
    }
}

#endif
