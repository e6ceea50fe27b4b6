// Voice chats: the two team files of lines (sound, text, icon) read at start-up, the
// "vchat", "vtchat" and "vbchat" commands, and playing a chat with its icon and text.
#include "bg_gear.h"
#include "bg_shared_misc.h"
#include "cg_fxlib.h"
#include "cg_events.h"
#include "cg_hud.h"
#include "cg_local.h"
#include "cg_players.h"
#include "cg_syscalls.h"
#include "cg_voicechat.h"
#include "cg_weapons.h"

#include <cstdlib>
#include <cstring>

// Loads both teams' chat lines and turns a chat request into a sound, an icon and a line of text.
// CG_LoadVoiceChats has to run first, because it fills the voiceChatLists that the later lookups
// read. A request, from a command or from CG_VoiceChatLocal, goes through prepareReceived, which
// filters it and picks a random line. The caller then builds the message, and addAndPlay plays it
// at once from slot 0 of cgVoiceChats. The cvars are tested at different stages, so some drop the
// whole chat and others mute only part of it.
extern vmCvar_t cg_noTaunt, cg_teamChatsOnly, cg_noVoiceChats, cg_noVoiceText, cg_voiceSpriteTime;

voiceChatList_t voiceChatLists[MAX_VOICEFILES];
voiceChatBuffer_t cgVoiceChats;

namespace
{
// One more than the longest file accepted, since readVoiceFile adds a closing zero: 32767 bytes
// and the zero just fill the buffer. Callers must pass a buffer of this size.
const int kVoiceFileLimit = 32768;
const char* const kDefaultVoiceSprite = "sprites/voiceChat";

// outside text on the console: without its control characters
const char* printable(const char* text)
{
    // One static buffer serves all callers, so the next call overwrites the last result. Text
    // needed for longer must be copied first, as CG_ParseVoiceChats does with an unexpected token.
    static char clean[1024];
    K_StripControlChars(text, clean, sizeof(clean));
    return clean;
}

// the whole file, or a message and false; at most 32767 bytes. The message of a missing
// file takes the file name (the team files' form is red).
bool readVoiceFile(const char* filename, char* buffer, const char* notFound)
{
    fileHandle_t f = 0;
    const int len = trap_FS_FOpenFile(filename, &f, FS_READ);
    if (!f)
    {
        trap_Print(va(notFound, printable(filename)));
        return false;
    }
    if (len >= kVoiceFileLimit)
    {
        trap_Print(va("^1voice chat file too large: %s is %i, max allowed is %i",
                      printable(filename), len, kVoiceFileLimit));
        // The file is already open at this point, so this early exit has to close it too.
        trap_FS_FCloseFile(f);
        return false;
    }
    if (len > 0)
        trap_FS_Read(buffer, len, f);
    // An empty file or a negative length leaves an empty string, which the parsers take as the end
    // of the text.
    buffer[len > 0 ? len : 0] = 0;
    trap_FS_FCloseFile(f);
    return true;
}

bool readGender(const char** p, voiceChatList_t* list, const char* filename)
{
    const char* token = COM_ParseExt(p, ktrue);
    if (!K_stricmp(token, "female"))
        list->gender = GENDER_FEMALE;
    else if (!K_stricmp(token, "male"))
        list->gender = GENDER_MALE;
    else if (!K_stricmp(token, "neuter"))
        list->gender = GENDER_NEUTER;
    else
    {
        trap_Print(va("^1expected gender not found in voice chat file: %s\n", printable(filename)));
        return false;
    }
    return true;
}

// the icon named on the line, else the default; a token that is no icon is given back
qhandle_t readLineIcon(const char** p)
{
    // The position is saved before the token is read so that the read can be undone: a "}" closing
    // the chat must still be there for readChatLines. The icon has to stand on the same line as
    // the text, because this read does not cross a line break.
    COM_BackupParseSession(p);
    const char* token = COM_ParseExt(p, kfalse);
    if (token[0] && std::strcmp(token, "}"))
    {
        const qhandle_t shader = trap_R_RegisterShader(token);
        // A name that fails to register is still used up, and the line gets the default icon.
        return shader ? shader : trap_R_RegisterShader(kDefaultVoiceSprite);
    }
    COM_RestoreParseSession(p);
    return trap_R_RegisterShader(kDefaultVoiceSprite);
}

// one chat's lines up to its brace (or 32 lines); false at the end of the file
bool readChatLines(const char** p, voiceChat_t* chat)
{
    chat->numSounds = 0;
    while (chat->numSounds < MAX_VOICESOUNDS)
    {
        const char* token = COM_ParseExt(p, ktrue);
        if (!token[0])
            return false;
        if (!std::strcmp(token, "}"))
            return true;
        const int line = chat->numSounds;
        chat->sounds[line] = trap_S_RegisterSound(token, kfalse);
        token = COM_ParseExt(p, ktrue);
        if (!token[0])
            return false;
        K_strncpyz(chat->chats[line], token, MAX_CHATSIZE);
        chat->sprite[line] = readLineIcon(p);
        // Counted only once sound, text and icon are all stored, so a line cut short by the end of
        // the file is not picked later.
        chat->numSounds++;
    }
    return true;
}

int voiceChatListForClient(int clientNum)
{
    // Every team other than the axis, spectators included, speaks from list 1.
    return cgs.clientinfo[clientNum].team == TEAM_AXIS ? 0 : 1;
}

const voiceChat_t* findVoiceChat(const voiceChatList_t* list, const char* id)
{
    // Case is ignored, and the first of two chats with the same id wins.
    for (int i = 0; i < list->numVoiceChats; i++)
        if (!K_stricmp(id, list->voiceChats[i].id))
            return &list->voiceChats[i];
    return nullptr;
}

// a random line of the chat named by id in the speaker's list, or false
bool chooseLine(int clientNum, const char* id, sfxHandle_t* sound, qhandle_t* sprite,
                const char** text)
{
    const voiceChat_t* chat = findVoiceChat(&voiceChatLists[voiceChatListForClient(clientNum)], id);
    if (!chat || chat->numSounds <= 0)
        return false;
    int line = (int)((float)(std::rand() & 32767) / 32767.0f * (float)chat->numSounds);
    if (line >= chat->numSounds)
        line = chat->numSounds - 1;
    *sound = chat->sounds[line];
    *sprite = chat->sprite[line];
    *text = chat->chats[line];
    return true;
}

bool isTaunt(const char* id)
{
    static const char* const taunts[] = {"kill_insult", "taunt", "death_insult", "kill_gauntlet",
                                         "praise"};
    for (const char* taunt : taunts)
        if (!std::strcmp(id, taunt))
            return true;
    return false;
}

bool entityInSnapshot(int number)
{
    if (!cg.snap)
        return false;
    for (int i = 0; i < cg.snap->numEntities && i < MAX_ENTITIES_IN_SNAPSHOT; i++)
        if (cg.snap->entities[i].number == number)
            return true;
    return false;
}

bool localPlayerDeafened()
{
    return vkrFlash.deafness > 0;
}

void addAndPlay(const bufferedVoiceChat_t& chat)
{
    // The chat is copied into the slot, so callers can pass a local variable.
    cgVoiceChats.buffer[0] = chat;
    cgVoiceChats.in = 0;
    CG_PlayVoiceChat(&cgVoiceChats.buffer[0]);
}

void prepare(bufferedVoiceChat_t& chat, int clientNum, sfxHandle_t sound, qhandle_t sprite,
             int voiceOnly, const char* id, const vec3_t origin)
{
    std::memset(&chat, 0, sizeof(chat));
    chat.clientNum = clientNum;
    chat.snd = sound;
    chat.sprite = sprite;
    chat.voiceOnly = voiceOnly;
    VectorCopy(origin, chat.origin);
    K_strncpyz(chat.cmd, id, sizeof(chat.cmd));
}
// The common part of a received chat: dropped while deafened, an unknown id or (outside the
// team mode) team chats only; otherwise the chat is prepared and its line text given.
bool prepareReceived(bufferedVoiceChat_t& chat, int mode, int voiceOnly, int* clientNum,
                     const char* id, const vec3_t origin, const char** text)
{
    if (localPlayerDeafened())
        return false;
    // The slot number comes from outside and later indexes cgs.clientinfo and cg_entities, so a
    // bad one becomes 0. It is changed through the pointer because the caller looks up the
    // speaker's name with the same number.
    if (*clientNum < 0 || *clientNum >= MAX_CLIENTS)
        *clientNum = 0;
    cgVoiceChats.currentClient = *clientNum;
    sfxHandle_t sound;
    qhandle_t sprite;
    if (!chooseLine(*clientNum, id, &sound, &sprite, text))
        return false;
    if (mode != CG_VOICE_TEAM && cg_teamChatsOnly.integer)
        return false;
    prepare(chat, *clientNum, sound, sprite, voiceOnly, id, origin);
    return true;
}
} // namespace

kboolean CG_ParseVoiceChats(const char* filename, voiceChatList_t* voiceChatList, int maxVoiceChats)
{
    static char buffer[kVoiceFileLimit];
    if (!readVoiceFile(filename, buffer, "^1voice chat file not found: %s\n"))
        return kfalse;
    // The name is stored before any parsing, so the list keeps it even when the rest fails.
    // CG_HeadModelVoiceChats compares against this name, of which at most 63 characters are kept.
    K_strncpyz(voiceChatList->name, filename, sizeof(voiceChatList->name));
    for (int i = 0; i < MAX_VOICECHATS; i++)
        voiceChatList->voiceChats[i].id[0] = 0;
    const char* p = buffer;
    COM_BeginParseSession(filename);
    // A file without a single token counts as success and leaves numVoiceChats as the caller set
    // it. Otherwise this was only a look ahead, and the text is rewound so that readGender gets
    // the first token.
    if (!COM_ParseExt(&p, ktrue)[0])
        return ktrue;
    p = buffer;
    COM_BeginParseSession(filename);
    if (!readGender(&p, voiceChatList, filename))
        return kfalse;
    voiceChatList->numVoiceChats = 0;
    if (maxVoiceChats > MAX_VOICECHATS)
        maxVoiceChats = MAX_VOICECHATS;
    // Once the list is full the rest of the file is ignored, and the result is still success.
    while (voiceChatList->numVoiceChats < maxVoiceChats)
    {
        voiceChat_t* chat = &voiceChatList->voiceChats[voiceChatList->numVoiceChats];
        const char* token = COM_ParseExt(&p, ktrue);
        if (!token[0])
            return ktrue;
        K_strncpyz(chat->id, token, sizeof(chat->id));
        token = COM_ParseExt(&p, ktrue);
        // An id with nothing after it is not counted, so lookups do not reach it.
        if (!token[0])
            return ktrue;
        if (std::strcmp(token, "{"))
        {
            char found[MAX_TOKEN_CHARS];
            // The copy is needed because printable() is called again for the file name and would
            // overwrite this text.
            K_strncpyz(found, printable(token), sizeof(found));
            trap_Print(
                va("^1expected { found %s in voice chat file: %s\n", found, printable(filename)));
            return kfalse;
        }
        if (!readChatLines(&p, chat))
        {
            // The file ended inside this chat; the lines read in full are kept and the chat is
            // counted.
            voiceChatList->numVoiceChats++;
            return ktrue;
        }
        voiceChatList->numVoiceChats++;
    }
    return ktrue;
}

void CG_LoadVoiceChats(void)
{
    const int before = trap_MemoryRemaining();
    // Both counts are cleared first, because a missing, empty or genderless file returns before
    // the parser sets its count, and chats from an earlier load would still be found.
    voiceChatLists[0].numVoiceChats = 0;
    voiceChatLists[1].numVoiceChats = 0;
    char group[64];
    // The group name is cleaned in a copy, which leaves the gear's own setting as it was.
    K_strncpyz(group, gearDef.playerVoiceGroup, sizeof(group));
    K_CleanDirName(group);
    CG_ParseVoiceChats(va("custom/%s/voice/km_terror_chat.voice", group), &voiceChatLists[0],
                       MAX_VOICECHATS);
    CG_ParseVoiceChats(va("custom/%s/voice/km_specops_chat.voice", group), &voiceChatLists[1],
                       MAX_VOICECHATS);
    CG_Printf("voice chat memory size = %d\n", before - trap_MemoryRemaining());
}

int CG_HeadModelVoiceChats(const char* filename)
{
    static char buffer[kVoiceFileLimit];
    if (!readVoiceFile(filename, buffer, "voice chat file not found: %s\n"))
        return -1;
    const char* p = buffer;
    COM_BeginParseSession(filename);
    const char* token = COM_ParseExt(&p, ktrue);
    if (!token[0])
        return -1;
    // The first token of the file has to equal the stored name of a loaded list. It is not empty
    // here, so slots that were never filled, with empty names, cannot match.
    for (int i = 0; i < MAX_VOICEFILES; i++)
        if (!K_stricmp(token, voiceChatLists[i].name))
            return i;
    return -1;
}

void CG_PlayVoiceChat(bufferedVoiceChat_t* vchat)
{
    // This setting mutes everything: without the sound there is no icon and no text either.
    if (!cg_noVoiceChats.integer)
    {
        const int client = vchat->clientNum;
        if (vchat->voiceOnly)
        {
            // A voice-only chat is played from the speaker's position, so it needs a real speaker
            // who is the local player or is in the snapshot. The test for -1 comes first because
            // the number indexes cg_entities.
            if (client != -1 && (client == cg.clientNum || entityInSnapshot(client)))
                trap_S_StartSoundVControl(
                    nullptr, client, CG_CHAN_VOICE, vchat->snd,
                    CG_SoundVolume(cg_entities[client].lerpOrigin, 0, 127, 1200));
        }
        else
        {
            trap_S_StartLocalSound(vchat->snd, CG_CHAN_VOICE);
            if (client != -1)
            {
                // The local player's icon goes on the predicted entity instead of the cg_entities
                // slot.
                centity_t* cent =
                    client == cg.clientNum ? &cg.predictedPlayerEntity : &cg_entities[client];
                cent->voiceChatSprite = vchat->sprite;
                cent->voiceChatSpriteTime = CG_TimeAfter(cg.time, cg_voiceSpriteTime.integer / 2);
                if (client != cg.clientNum)
                    VectorCopy(vchat->origin, cent->lerpOrigin);
            }
        }
        if (!vchat->voiceOnly && !cg_noVoiceText.integer)
        {
            CG_AddToTeamChat(vchat->message, client);
            // a line nobody speaks (a team's system message) is printed as it stands
            CG_Printf(client == -1 ? "[skipnotify]%s\n" : "[skipnotify]: %s\n",
                      printable(vchat->message));
        }
    }
    cgVoiceChats.buffer[cgVoiceChats.out].snd = 0;
}

void CG_PlayBufferedVoiceChats(void)
{
    voiceChatBuffer_t& q = cgVoiceChats;
    if (q.time < cg.time && q.out != q.in && q.buffer[q.out].snd)
    {
        CG_PlayVoiceChat(&q.buffer[q.out]);
        q.out = (q.out + 1) % MAX_VOICECHATBUFFER;
        q.time = CG_TimeAfter(cg.time, 1000);
    }
}

namespace
{
// a received voice chat whose colour is the character `colour`; a speakerless chat (a team
// system message) uses its slot only to pick the voice list and shows its text alone
void receiveVoiceChat(int mode, int colour, bool speakerless)
{
    const int voiceOnly = std::atoi(CG_Argv(1));
    int clientNum = std::atoi(CG_Argv(2));
    char id[MAX_CHATSIZE];
    K_strncpyz(id, CG_Argv(4), sizeof(id));
    vec3_t origin = {0, 0, 0};
    char location[1024] = "";
    // A chat to everybody carries no position or place name, so arguments 5 to 8 are read for the
    // other modes only.
    if (mode != CG_VOICE_ALL)
    {
        for (int i = 0; i < 3; i++)
            origin[i] = (float)std::atoi(CG_Argv(5 + i));
        K_strncpyz(location, CG_Argv(8), sizeof(location));
    }
    // Only chats received by command pass this filter; CG_VoiceChatLocal does not apply it.
    if (cg_noTaunt.integer && isTaunt(id))
        return;
    bufferedVoiceChat_t chat;
    const char* text;
    if (!prepareReceived(chat, mode, voiceOnly, &clientNum, id, origin, &text))
        return;
    const char* name = cgs.clientinfo[clientNum].name;
    const char* said = CG_TranslateString(text);
    // With colour code 51, the character '3', and the place Bunker, a team line reads "^3name^2
    // [Bunker]:^7 text". Without a place the bracketed part is left out.
    if (speakerless)
    {
        chat.clientNum = -1; // no icon over anybody's head
        Com_sprintf(chat.message, sizeof(chat.message), "%c%c%s", '^', colour, said);
    }
    else if (mode == CG_VOICE_ALL)
        Com_sprintf(chat.message, sizeof(chat.message), "%s: %c%c%s", name, '^', '7', said);
    else if (location[0])
        Com_sprintf(chat.message, sizeof(chat.message), "%c%c%s%c%c [%s]:%c%c %s", '^', colour,
                    name, '^', '2', location, '^', '7', said);
    else
        Com_sprintf(chat.message, sizeof(chat.message), "%c%c%s:%c%c %s", '^', colour, name, '^',
                    '7', said);
    addAndPlay(chat);
}
} // namespace

void CG_VoiceChat(int mode)
{
    // the speaker's team colour travels as the character's code
    receiveVoiceChat(mode, std::atoi(CG_Argv(3)), false);
}

void CG_SystemVoiceChat(void)
{
    // a team's system message: the colour travels as its digit, and the slot is the
    // receiver's own
    const int digit = std::atoi(CG_Argv(3));
    // Digit 3 becomes the character '3', code 51; a number outside 0..9 falls back to '7'.
    receiveVoiceChat(CG_VOICE_TEAM, digit >= 0 && digit <= 9 ? '0' + digit : '7', true);
}

void CG_VoiceChatLocal(int mode, kboolean voiceOnly, int clientNum, int color, const char* cmd,
                       vec3_t origin)
{
    bufferedVoiceChat_t chat;
    const char* text;
    // On false, chat and text may be unset, so nothing below may run. On true, clientNum is a
    // valid index.
    if (!prepareReceived(chat, mode, voiceOnly, &clientNum, cmd, origin, &text))
        return;
    const char* name = cgs.clientinfo[clientNum].name;
    const char* said = CG_TranslateString(text);
    const char* where = BG_GetLocationString(origin);
    // A blank stands in for an unknown place, so the brackets in the message are not left empty.
    if (!where || !where[0])
        where = " ";
    if (mode == CG_VOICE_TEAM)
        Com_sprintf(chat.message, sizeof(chat.message), "(%s)%c%c(%s): %c%c%s", name, '^', '3',
                    where, '^', color, said);
    else if (mode == CG_VOICE_BUDDY)
        Com_sprintf(chat.message, sizeof(chat.message), "<%s>%c%c<%s>: %c%c%s", name, '^', '3',
                    where, '^', color, said);
    else
        Com_sprintf(chat.message, sizeof(chat.message), "%s%c%c: %c%c%s", name, '^', '3', '^',
                    color, said);
    addAndPlay(chat);
}
