// Sound scripts (see cg_soundscript.h).
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "cg_players.h"
#include "cg_soundscript.h"

namespace
{

// Must stay a power of two: generateHashValue masks with kHashSize - 1 instead of dividing.
const int kHashSize = 1024;
const int kMaxFileSize = 100000;
const int kMaxScriptFiles = 128; // the listed files and the map's own
const char* const kFileList = "sound/scripts/filelist.txt";
const int kServerSounds = 256; // the server's sound numbers run from 1 to 255

// Heads of the bucket chains, linked through nextHash. They point into soundScripts, so the table
// and the two pool counters have to be reset together.
soundScript_t* hashTable[kHashSize];
soundScript_t soundScripts[MAX_SOUND_SCRIPTS];
soundScriptSound_t soundScriptSounds[MAX_SOUND_SCRIPT_SOUNDS];
int numSoundScripts;
int numSoundScriptSounds;
// Set once the file list has been read. From then on CG_SoundInit keeps the parsed scripts and
// clears just their handles.
bool scriptsLoaded;
// Shared by the file list and the script files, each read over the last, so text needed later must
// be copied out first. The extra byte leaves room for the closing zero.
char scriptText[kMaxFileSize + 1];

// A first-in, first-out queue. Slot 0 holds the script now playing and stays occupied until its
// end time has passed.
soundScript_t* bufferSoundScripts[MAX_BUFFERED_SOUND_SCRIPTS];
int numbufferedSoundScripts;
int bufferedSoundScriptEndTime;

// Ignores case, treats a backslash as a slash and stops at the first dot. For "ab" the sum is 97 *
// 119 + 98 * 120 = 23303, which masks to bucket 775; "AB" and "ab.wav" land there too, so
// findScript still has to compare whole names.
int generateHashValue(const char* name)
{
    long hash = 0;
    for (int i = 0; name[i] != '\0' && name[i] != '.'; i++)
    {
        char letter = (char)std::tolower((unsigned char)name[i]);
        if (letter == '\\')
            letter = '/';
        hash += (long)letter * (i + 119);
    }
    return (int)(hash & (kHashSize - 1));
}

// Chains grow at the head, so when a name was defined twice the definition loaded last is found.
soundScript_t* findScript(const char* name)
{
    for (soundScript_t* s = hashTable[generateHashValue(name)]; s; s = s->nextHash)
        if (!K_stricmp(s->name, name))
            return s;
    return nullptr;
}

// A zero handle means "not registered yet"; the next play of that file registers it again.
void clearHandles(soundScript_t* script)
{
    for (soundScriptSound_t* list = script->soundList; list; list = list->next)
        for (int i = 0; i < list->numsounds; i++)
            list->sounds[i].sfxHandle = 0;
}

// (1 - deafness) x amount, truncated toward zero
int deafened(int amount)
{
    // With a deafness of 0.25, an amount of 127 gives 95.25 and so 95.
    long double v = (1.0L - (long double)VKR_CG_Deafness()) * (long double)amount;
    return (int)v;
}

// reads a file whole into the text buffer; false when it is missing or empty
bool readScriptFile(const char* path)
{
    fileHandle_t f;
    int len = trap_FS_FOpenFile(path, &f, FS_READ);
    // An empty file was still opened and has a handle to close; a negative length means there is
    // none.
    if (len <= 0)
    {
        if (len == 0)
            trap_FS_FCloseFile(f);
        return false;
    }
    // The longest file accepted is 99999 bytes, so the text stays zero-terminated.
    if (len >= kMaxFileSize)
    {
        trap_FS_FCloseFile(f);
        CG_Error("%s is too big, make it smaller (max = %i bytes)\n", path, kMaxFileSize);
    }
    // Clears what a longer, earlier file left behind, which would otherwise be parsed after the
    // end of this one.
    std::memset(scriptText, 0, sizeof(scriptText));
    trap_FS_Read(scriptText, len, f);
    trap_FS_FCloseFile(f);
    return true;
}

// A word that is not in the table leaves the channel as it was, without an error.
void setChannel(soundScript_t* script, const char* token)
{
    static const struct
    {
        const char* word;
        int channel;
    } channels[] = {{"local", 1},  {"announcer", 7}, {"body", 5}, {"voice", 3},
                    {"weapon", 2}, {"item", 4},      {"auto", 0}};
    for (const auto& c : channels)
        if (!K_stricmp(token, c.word))
            script->channel = c.channel;
}

// Consumes one keyword, plus the file name after "sound". Called only between braces, where
// parseSounds has already given the script a sound list.
void scriptKeyword(soundScript_t* script, const char** text)
{
    const char* token = COM_ParseExt(text, ktrue);
    if (!K_stricmp(token, "global"))
        script->attenuation = 0;
    else if (!K_stricmp(token, "streaming"))
        script->streaming = ktrue;
    else if (!K_stricmp(token, "looping"))
        script->looping = ktrue;
    else if (!K_stricmp(token, "sound"))
    {
        soundScriptSound_t* list = script->soundList;
        if (list->numsounds == MAX_SCRIPT_SOUNDS)
            CG_Error("Too many sounds for soundscript %s\n", script->name);
        token = COM_ParseExt(text, ktrue);
        K_strncpyz(list->sounds[list->numsounds].filename, token, MAX_QPATH);
        list->sounds[list->numsounds].sfxHandle = 0;
        list->numsounds++;
        script->numSounds = list->numsounds;
    }
    else
        setChannel(script, token);
}

// Works through name, "{", keywords, "}" in turn. For "door { sound a.wav }", the name fills a
// local script and clears wantName, "{" attaches a list and sets inScript, the keyword adds a.wav,
// and "}" stores the script and sets wantName again.
void parseSounds(const char* filename)
{
    const char* text = scriptText;
    bool inScript = false;
    bool wantName = true;
    soundScript_t script;
    std::memset(&script, 0, sizeof(script));
    while (true)
    {
        const char* save = text;
        const char* token = COM_ParseExt(&text, ktrue);
        if (!token[0])
            break;
        if (inScript && std::strcmp(token, "}") != 0 && std::strcmp(token, "{") != 0)
        {
            // Steps back before the token, because scriptKeyword reads the keyword itself.
            text = save;
            scriptKeyword(&script, &text);
            continue;
        }
        if (!std::strcmp(token, "{"))
        {
            if (inScript)
                CG_Error("no concluding '}' in sound %s, file %s\n", script.name, filename);
            if (wantName)
                CG_Error("'{' found but not expected, after %s, file %s\n", script.name, filename);
            if (numSoundScriptSounds >= MAX_SOUND_SCRIPT_SOUNDS)
                CG_Error("MAX_SOUND_SCRIPT_SOUNDS exceeded.\nReduce number of sound scripts.\n");
            soundScriptSound_t* list = &soundScriptSounds[numSoundScriptSounds++];
            std::memset(list, 0, sizeof(*list));
            // The name cleared soundList and a second "{" in the same script is an error, so next
            // is null here and a script owns one list.
            list->next = script.soundList;
            script.soundList = list;
            inScript = true;
        }
        else if (!std::strcmp(token, "}"))
        {
            if (!inScript)
                CG_Error("'}' unexpected after sound %s, file %s\n", script.name, filename);
            if (numSoundScripts >= MAX_SOUND_SCRIPTS - 1)
                CG_Error("MAX_SOUND_SCRIPTS exceeded.\nReduce number of sound scripts.\n");
            // Copied by value, while the sound list stays shared by pointer. The local copy keeps
            // its name for later error messages.
            soundScript_t* stored = &soundScripts[numSoundScripts++];
            *stored = script;
            int hash = generateHashValue(stored->name);
            stored->nextHash = hashTable[hash];
            hashTable[hash] = stored;
            clearHandles(stored);
            inScript = false;
            wantName = true;
        }
        else
        {
            if (!wantName)
                CG_Error("'%s' unexpected after sound %s, file %s\n", token, script.name, filename);
            std::memset(&script, 0, sizeof(script));
            K_strncpyz(script.name, token, MAX_QPATH);
            script.channel = 0;
            script.attenuation = 1;
            // Nothing is stored between a name and its "}", so this equals the slot the script
            // will take.
            script.index = numSoundScripts;
            wantName = false;
        }
    }
    if (inScript)
        CG_Error("no concluding '}' in sound %s, file %s\n", script.name, filename);
}

// The returned length sets when the queue may move on.
void playBuffered(soundScript_t* script)
{
    bufferedSoundScriptEndTime =
        CG_TimeAfter(cg.time, CG_SoundPickOldestRandomSound(script, nullptr, -1));
}

} // namespace

void CG_SoundInit(void)
{
    if (scriptsLoaded)
    {
        for (int i = 0; i < numSoundScriptSounds; i++)
        {
            soundScriptSounds[i].lastPlayed = 0;
            for (soundScriptHandle_t& h : soundScriptSounds[i].sounds)
                h.sfxHandle = 0;
        }
        return;
    }
    CG_Printf("\n.........................\nInitializing Sound Scripts\n");
    // scriptsLoaded stays false here, so the next CG_SoundInit tries the list again.
    if (!readScriptFile(kFileList))
    {
        CG_Printf("^1WARNING: no sound files found (filelist.txt not found in sound/scripts)\n");
        CG_Printf("done.\n");
        return;
    }
    static char names[kMaxScriptFiles][MAX_QPATH];
    int count = 0;
    const char* text = scriptText;
    for (const char* token = COM_ParseExt(&text, ktrue); token[0];
         token = COM_ParseExt(&text, ktrue))
    {
        // One slot is held back for the map's own file, which leaves 127 for the list.
        if (count >= kMaxScriptFiles - 1)
            CG_Error("%s lists too many script files (max = %i)\n", kFileList, kMaxScriptFiles - 1);
        K_strncpyz(names[count++], token, MAX_QPATH);
    }
    // Loaded last, so the map's definitions hide listed ones of the same name.
    int mapFile = count;
    Com_sprintf(names[count++], MAX_QPATH, "%s.sounds", cgs.rawmapname);
    scriptsLoaded = true;

    for (int i = 0; i < count; i++)
    {
        char path[MAX_QPATH];
        Com_sprintf(path, sizeof(path), "sound/scripts/%s", names[i]);
        CG_Printf("...loading '%s'\n", path);
        if (!readScriptFile(path))
        {
            if (i == mapFile)
                continue; // a map need not have its own sounds
            CG_Error("Couldn't load %s", path);
        }
        parseSounds(path);
    }
    CG_Printf("done.\n");
}

// Returns the script's index plus one, the number CG_SoundPlayIndexedScript takes, so 0 can mean
// "not found". Nothing is registered here: old handles are dropped and playing fetches new ones.
// Streaming scripts play by file name and need no handle.
int CG_SoundScriptPrecache(const char* name)
{
    if (!name || !name[0])
        return 0;
    soundScript_t* script = findScript(name);
    if (!script)
        return 0;
    if (!script->streaming)
        clearHandles(script);
    return script->index + 1;
}

// The choice is purely random and lastPlayed is not consulted, so a file can repeat. Returns what
// the sound system reports for the sound, which playBuffered uses as its duration.
int CG_SoundPickOldestRandomSound(soundScript_t* sound, vec3_t org, int entnum)
{
    soundScriptSound_t* list = sound->soundList;
    if (!list)
        CG_Error("Unable to locate a valid sound for soundScript: %s\n", sound->name);
    if (list->numsounds <= 0)
        return 0; // a script without sounds has nothing to play
    soundScriptHandle_t& pick = list->sounds[std::rand() % list->numsounds];
    if (sound->streaming)
        return trap_S_StartStreamingSound(pick.filename, sound->looping ? pick.filename : nullptr,
                                          entnum, sound->channel, deafened(sound->attenuation));
    // Registered on first play, then reused until the handles are cleared.
    if (!pick.sfxHandle)
        pick.sfxHandle = trap_S_RegisterSound(pick.filename, kfalse);
    trap_S_StartSoundVControl(org, entnum, sound->channel, pick.sfxHandle, deafened(127));
    return trap_S_GetSoundLength(pick.sfxHandle);
}

// Unbuffered, the result is that of the sound started. Buffered, it is 1 for any known script,
// even when the full queue drops it, and org and entnum are not used.
int CG_SoundPlaySoundScript(const char* name, vec3_t org, int entnum, kboolean buffer)
{
    if (!name || !name[0])
        return 0;
    soundScript_t* script = findScript(name);
    if (!script)
    {
        CG_Printf("^3WARNING: CG_SoundPlaySoundScript: cannot find sound script '%s'\n", name);
        return 0;
    }
    if (!buffer)
        return CG_SoundPickOldestRandomSound(script, org, entnum);
    if (numbufferedSoundScripts < MAX_BUFFERED_SOUND_SCRIPTS)
    {
        bufferSoundScripts[numbufferedSoundScripts++] = script;
        // Starts at once if the queue was empty; otherwise CG_UpdateBufferedSoundScripts gets to
        // it.
        if (numbufferedSoundScripts == 1)
            playBuffered(script);
    }
    return 1;
}

int CG_SoundPlayIndexedScript(int index, vec3_t org, int entnum)
{
    if (index < 1 || index > numSoundScripts)
        return 0;
    return CG_SoundPickOldestRandomSound(&soundScripts[index - 1], org, entnum);
}

// Takes the same one-based index as CG_SoundPlayIndexedScript and matches by name, because the
// server numbers its sounds separately.
int CG_SoundScriptServerIndex(int index)
{
    if (index < 1 || index > numSoundScripts)
        return 0;
    const char* name = soundScripts[index - 1].name;
    for (int i = 1; i < kServerSounds; i++)
    {
        const char* registered = CG_ConfigString(CS_SOUNDS + i);
        if (!registered[0])
            return 0; // the server's list ends at its first empty string
        if (!K_stricmp(registered, name))
            return i;
    }
    return 0;
}

void CG_UpdateBufferedSoundScripts(void)
{
    // An end time of 5000 still blocks at 5000 and lets the queue advance from 5001.
    if (!numbufferedSoundScripts || bufferedSoundScriptEndTime >= cg.time)
        return;
    // Slot 0 has finished; the rest move down to keep their order.
    for (int i = 1; i < numbufferedSoundScripts; i++)
        bufferSoundScripts[i - 1] = bufferSoundScripts[i];
    numbufferedSoundScripts--;
    if (numbufferedSoundScripts)
        playBuffered(bufferSoundScripts[0]);
}

kboolean CG_SoundScriptKnown(const char* name)
{
    return (name && name[0] && findScript(name)) ? ktrue : kfalse;
}

void CG_ClearBufferedSoundScripts(void)
{
    // A sound already started is not stopped, but the next buffered script no longer waits for it.
    numbufferedSoundScripts = 0;
}

// Pool entries need no wiping, since parseSounds overwrites each slot as it takes it. Indexes
// handed out earlier lose their meaning, as a reload may number the scripts differently.
void CG_SoundResetScripts(void)
{
    std::memset(hashTable, 0, sizeof(hashTable));
    numSoundScripts = 0;
    numSoundScriptSounds = 0;
    numbufferedSoundScripts = 0;
    bufferedSoundScriptEndTime = 0;
    scriptsLoaded = false;
}
