// Script actions for the players' ears and screens: entity sounds, music
// commands, script speakers, cameras, messages, announcements and the fog.
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "bg_speakers.h"
#include "g_cmds.h"
#include "g_script.h"
#include "g_script_entities.h"

// Turns script action words into entity sounds, server commands, config strings and broadcast
// events. Each action gets the acting entity and its raw parameter text, takes the words off one
// by one and returns true when it is done. Only the camera actions return false, for an entity
// without a client, which keeps the handler on that action. Missing file names, teams, icons and
// texts raise G_Error. Free text and file names placed in a command go through
// G_Script_CommandText first, and the table at the end ties the script names to the functions.
#define SOUND_NAME_CHARS 64

void G_Script_CommandText(const char* text, char* out, int size)
{
    // Control characters, DEL and double quotes are dropped, because a quote inside the text would
    // end a quoted command argument early. Bytes of 128 and above are kept, which is why the text
    // is read as unsigned. The size must be at least 1, and longer text is cut to size - 1
    // characters.
    int n = 0;
    for (const unsigned char* c = (const unsigned char*)text; *c && n < size - 1; c++)
        if (*c >= 32 && *c != 127 && *c != '"')
            out[n++] = (char)*c;
    out[n] = 0;
}

static const char* Sound_Word(const char** p)
{
    // Stays on the current line and yields an empty word at its end. The word lives in the
    // parser's own buffer, so a caller must copy or convert it before asking for the next.
    return COM_ParseExt(p, kfalse);
}

static kboolean Sound_Intermission(void)
{
    return g_gamestate.integer == GS_INTERMISSION ? ktrue : kfalse;
}

// ---- entity sounds ----

static kboolean G_ScriptAction_PlaySound(gentity_t* ent, char* params)
{
    if (!params || !params[0])
        G_Error("G_Scripting: syntax error\n\nplaysound <soundname OR scriptname>\n");
    const char* p = params;
    char sound[SOUND_NAME_CHARS];
    K_strncpyz(sound, Sound_Word(&p), sizeof(sound));
    kboolean looping = kfalse;
    int volume = 255;
    // The options may come in any order, and words that are not known are passed over.
    for (const char* token = Sound_Word(&p); token[0]; token = Sound_Word(&p))
    {
        if (!K_stricmp(token, "looping"))
            looping = ktrue;
        else if (!K_stricmp(token, "volume"))
        {
            volume = atoi(Sound_Word(&p));
            // atoi gives 0 for a missing or non-numeric word, and that falls back to full volume.
            if (!volume)
                volume = 255;
        }
    }
    int index = G_SoundIndex(sound);
    if (looping)
    {
        ent->s.loopSound = index;
        // The volume is sent halved, so 100 becomes 50 and 255 becomes 127.
        ent->s.onFireStart = volume / 2;
    }
    else if (volume != 255)
    {
        // A reduced volume needs the event that goes with onFireStart; at 255 the plain event is
        // used and onFireStart is left alone.
        G_AddEvent(ent, EV_GENERAL_SOUND_VOLUME, index);
        ent->s.onFireStart = volume / 2;
    }
    else
        G_AddEvent(ent, EV_GENERAL_SOUND, index);
    return ktrue;
}

static kboolean G_ScriptAction_StopSound(gentity_t* ent, char* params)
{
    (void)params;
    // This ends only the looping sound; one started through an event is not reached from here.
    ent->s.loopSound = 0;
    return ktrue;
}

static kboolean G_ScriptAction_FadeAllSounds(gentity_t* ent, char* params)
{
    (void)ent;
    if (!params || !params[0])
        G_Error("G_Scripting: usage: FadeAllSounds [up|down] time\n");
    const char* p = params;
    char clean[MAX_TOKEN_CHARS];
    const char* token = Sound_Word(&p);
    kboolean up = !K_stricmp(token, "up") ? ktrue : kfalse;
    // A failed comparison with "up" is not enough to mean "down", so any third word is refused.
    if (!up && K_stricmp(token, "down"))
        G_Error("G_Scripting: FadeAllSounds found '%s' when expecting [up|down]\n",
                G_SCRIPT_PRINTABLE(token, clean));
    token = Sound_Word(&p);
    int time = atoi(token);
    // Zero also stands for a word that is not a number, so both are refused.
    if (!time)
        G_Error("G_Scripting: FadeAllSounds found '%s' when expecting 'time'\n",
                G_SCRIPT_PRINTABLE(token, clean));
    // "down 2000" sends "snd_fade 0.000000 2000 1", and "up 500" sends "snd_fade 1.000000 500 0".
    trap_SendServerCommand(-1, va("snd_fade %f %d %i", up ? 1.0f : 0.0f, time, up ? 0 : 1));
    return ktrue;
}

// ---- music ----

// the file word of a music action, cut to 64 characters and clean for a command
static kboolean Music_File(const char** p, char* file)
{
    char word[SOUND_NAME_CHARS];
    K_strncpyz(word, Sound_Word(p), sizeof(word));
    G_Script_CommandText(word, file, SOUND_NAME_CHARS);
    // An empty word is reported to the caller, so that each action can raise its own syntax
    // message.
    return word[0] ? ktrue : kfalse;
}

static kboolean G_ScriptAction_MusicStart(gentity_t* ent, char* params)
{
    (void)ent;
    const char* p = params;
    char file[SOUND_NAME_CHARS];
    if (!Music_File(&p, file))
        G_Error("G_Scripting: syntax: mu_start <musicfile> <fadeuptime>");
    // A missing time reads as 0.
    int fadeup = atoi(Sound_Word(&p));
    trap_SendServerCommand(-1, va("mu_start %s %d", file, fadeup));
    return ktrue;
}

static kboolean G_ScriptAction_MusicPlay(gentity_t* ent, char* params)
{
    (void)ent;
    const char* p = params;
    char file[SOUND_NAME_CHARS];
    if (!Music_File(&p, file))
        G_Error("G_Scripting: syntax: mu_play <musicfile> [fadeup time]");
    trap_SendServerCommand(-1, va("mu_play %s %d", file, 0));
    return ktrue;
}

static kboolean G_ScriptAction_MusicStop(gentity_t* ent, char* params)
{
    (void)ent;
    const char* p = params;
    trap_SendServerCommand(-1, va("mu_stop %i\n", atoi(Sound_Word(&p))));
    return ktrue;
}

static kboolean G_ScriptAction_MusicQueue(gentity_t* ent, char* params)
{
    (void)ent;
    const char* p = params;
    char file[SOUND_NAME_CHARS];
    if (!Music_File(&p, file))
        G_Error("G_Scripting: syntax: mu_queue <musicfile>");
    // A config string, unlike a command, also reaches clients that connect later.
    trap_SetConfigstring(CS_MUSIC_QUEUE, file);
    return ktrue;
}

static kboolean G_ScriptAction_MusicFade(gentity_t* ent, char* params)
{
    (void)ent;
    const char* p = params;
    char volumeWord[MAX_TOKEN_CHARS];
    // Copied because reading the time reuses the parser's buffer, while the volume word is still
    // tested below.
    K_strncpyz(volumeWord, Sound_Word(&p), sizeof(volumeWord));
    float volume = (float)K_atof(volumeWord);
    const char* time = Sound_Word(&p);
    // Testing the first character of the time rejects a missing or negative one, which atoi would
    // let through. The cast is needed because isdigit is undefined for negative char values.
    if (!volumeWord[0] || volume < 0.0f || volume >= 1.0f || !isdigit((unsigned char)time[0]))
        G_Error("G_Scripting: syntax: mu_fade <target volume 0.0-1.0> <fadeout time>");
    trap_SendServerCommand(-1, va("mu_fade %f %i\n", volume, atoi(time)));
    return ktrue;
}

// ---- speakers ----

static kboolean Speaker_Alert(const char* params, int mode, const char* missing)
{
    // The caller's message goes through "%s" so that it is not read as a format string.
    if (!params || !params[0])
        G_Error("%s", missing);
    long hash = BG_StringHashValue(params);
    // The loop does not stop at the first match, so speakers that share a name all get the event.
    // Finding none is not an error.
    for (int i = 0; i < BG_NumScriptSpeakers(); i++)
    {
        bg_speaker_t* speaker = BG_GetScriptSpeaker(i);
        if (speaker->targetnamehash != hash && K_stricmp(speaker->targetname, params))
            continue;
        gentity_t* tent = G_TempEntity(speaker->origin, EV_ALERT_SPEAKER);
        // The event sits at the speaker, and broadcasting sends it to clients that cannot see that
        // place too.
        tent->r.svFlags = SVF_BROADCAST;
        // The speaker is named by its index, so the receiving side must number the script speakers
        // in the same order.
        tent->s.otherEntityNum = i;
        // The three actions below pass 0 to toggle, 1 to disable and 2 to enable.
        tent->s.otherEntityNum2 = mode;
    }
    return ktrue;
}

static kboolean G_ScriptAction_ToggleSpeaker(gentity_t* ent, char* params)
{
    (void)ent;
    return Speaker_Alert(params, 0, "G_Scripting: togglespeaker without targetname\n");
}

static kboolean G_ScriptAction_DisableSpeaker(gentity_t* ent, char* params)
{
    (void)ent;
    return Speaker_Alert(params, 1, "G_Scripting: disablespeaker without targetname\n");
}

static kboolean G_ScriptAction_EnableSpeaker(gentity_t* ent, char* params)
{
    (void)ent;
    return Speaker_Alert(params, 2, "G_Scripting: enablespeaker without targetname\n");
}

// ---- cameras ----

static void Camera_Read(const char* params, const char* action, char* file, int* black)
{
    const char* p = params;
    char word[256];
    K_strncpyz(word, Sound_Word(&p), sizeof(word));
    if (!word[0])
        G_Error("%s: filename parameter required\n", action);
    // The size is fixed here, so a caller's buffer must hold 256 characters.
    G_Script_CommandText(word, file, 256);
    const char* token = Sound_Word(&p);
    // The word must be present even when its value is 0; only then is it converted.
    if (!token[0])
        G_Error("%s: black parameter required\n", action);
    *black = atoi(token);
}

static kboolean G_ScriptAction_StartCam(gentity_t* ent, char* params)
{
    if (!ent->client)
        return kfalse;
    char file[256];
    int black;
    // Parsed before the camera starts, so that a parameter error comes before any change to the
    // player.
    Camera_Read(params, "G_ScriptAction_StartCam", file, &black);
    Cmd_StartCamera_f(ent);
    // The entity number serves as the client number, which holds because the entity was checked to
    // be a client.
    trap_SendServerCommand(ent->s.number, va("startCam %s %d", file, black));
    return ktrue;
}

static kboolean G_ScriptAction_SetInitialCamera(gentity_t* ent, char* params)
{
    if (!ent->client)
        return kfalse;
    char file[256];
    int black;
    Camera_Read(params, "G_ScriptAction_SetInitialCamera", file, &black);
    // Only the client is told here; Cmd_StartCamera_f is not run as it is in
    // G_ScriptAction_StartCam.
    trap_SendServerCommand(ent->s.number, va("SetInitialCamera %s %d", file, black));
    return ktrue;
}

static kboolean G_ScriptAction_StopCam(gentity_t* ent, char* params)
{
    (void)params;
    if (!ent->client)
        return kfalse;
    trap_SendServerCommand(ent->s.number, "stopCam");
    return ktrue;
}

// ---- messages ----

static kboolean G_ScriptAction_Print(gentity_t* ent, char* params)
{
    if (!params || !params[0])
        G_Error("G_Scripting: print requires some text\n");
    const char* text = params;
    // This local hides the global level inside the function.
    int level = 0;
    if (params[0] == '/')
    {
        const char* p = params;
        const char* word = Sound_Word(&p);
        // "/2 door opened" has the level 2 and prints "door opened". The slash is known to be
        // there, so word + 1 is at worst an empty string, which reads as 0.
        level = atoi(word + 1);
        while (*p == ' ' || *p == '\t')
            p++;
        text = p;
    }
    // the live value: a "setdebuglevel" earlier in the same handler counts at once
    if (trap_Cvar_VariableIntegerValue("g_scriptDebugLevel") >= level)
    {
        // Both cleaned texts are used in one call, so each needs its own buffer.
        char cleanName[MAX_QPATH], clean[G_MAX_SCRIPT_PARAM_CHARS];
        G_Printf("(G_Script) %s-> %s\n",
                 G_SCRIPT_PRINTABLE(ent->scriptName ? ent->scriptName : "", cleanName),
                 G_SCRIPT_PRINTABLE(text, clean));
    }
    return ktrue;
}

static kboolean G_ScriptAction_SetDebugLevel(gentity_t* ent, char* params)
{
    (void)ent;
    if (!params || !params[0])
        G_Error("G_ScriptAction_SetDebugLevel: requires integer level\n");
    const char* p = params;
    // Stored by cvar name, the same way G_ScriptAction_Print reads it. A word that is not a number
    // sets 0.
    trap_Cvar_Set("g_scriptDebugLevel", va("%i", atoi(Sound_Word(&p))));
    return ktrue;
}

static kboolean G_ScriptAction_Announce(gentity_t* ent, char* params)
{
    // Returning true drops the message and lets the handler go on, where false would hold it on
    // this action.
    if (Sound_Intermission())
        return ktrue;
    const char* p = params;
    char text[MAX_STRING_CHARS];
    // COM_Parse takes a quoted sentence as one word and, unlike Sound_Word, may cross a line break
    // to find it.
    K_strncpyz(text, COM_Parse(&p), sizeof(text));
    if (!text[0])
        G_Error("G_ScriptAction_Announce: statement parameter required\n");
    char clean[MAX_STRING_CHARS];
    G_Script_CommandText(text, clean, sizeof(clean));
    // The cleaned text holds no quotes of its own, so the pair added here keeps it a single
    // argument.
    trap_SendServerCommand(-1, va("cpm \"%s\"", clean));
    // Bots do not read the client command, so the same text is passed to them as a trigger.
    Bot_Util_SendTrigger(ent, nullptr, clean, "announce");
    return ktrue;
}

static kboolean G_ScriptAction_Announce_Icon(gentity_t* ent, char* params)
{
    (void)ent;
    if (Sound_Intermission())
        return ktrue;
    const char* p = params;
    const char* token = COM_Parse(&p);
    if (!token[0])
        G_Error("G_ScriptAction_Announce_Icon: icon index parameter required\n");
    // Converted before the text is parsed, since both words come from the same parser buffer. A
    // word that is not a number gives icon 0.
    int icon = atoi(token);
    if (icon < 0 || icon > 7)
        G_Error("G_ScriptAction_Announce_Icon: icon index parameter out of range %i\n", icon);
    char text[MAX_STRING_CHARS];
    K_strncpyz(text, COM_Parse(&p), sizeof(text));
    if (!text[0])
        G_Error("G_ScriptAction_Announce_Icon: statement parameter required\n");
    char clean[MAX_STRING_CHARS];
    G_Script_CommandText(text, clean, sizeof(clean));
    trap_SendServerCommand(-1, va("cpmi %i \"%s\"", icon, clean));
    return ktrue;
}

static kboolean G_ScriptAction_VoiceAnnounce(gentity_t* ent, char* params)
{
    (void)ent;
    if (Sound_Intermission())
        return ktrue;
    const char* p = params;
    const char* token = COM_Parse(&p);
    if (!token[0])
        G_Error("G_ScriptAction_VoiceAnnounce: team parameter required\n");
    int team = atoi(token);
    // Team numbers other than 0 and 1 are refused here, while TeamVoice_Read takes any non-zero
    // number as 1.
    if (team != 0 && team != 1)
        G_Error("G_ScriptAction_VoiceAnnounce: Invalid team number\n");
    token = COM_Parse(&p);
    if (!token[0])
        G_Error("G_ScriptAction_VoiceAnnounce: system message parameter required\n");
    int message = G_GetSysMessageNumber(token);
    // The lookup reports an unknown name as -1, which must not be sent on as a message number.
    if (message == -1)
        G_Error("G_ScriptAction_VoiceAnnounce: invalid system message\n");
    // Script team 0 is Axis and 1 is Allies, the same order the team voice actions use.
    G_SendSystemMessage(message, team == 0 ? TEAM_AXIS : TEAM_ALLIES);
    return ktrue;
}

// the team word and the sound of the team voice actions
static void TeamVoice_Read(const char* params, const char* action, int* list, int* index)
{
    const char* p = params;
    const char* token = COM_Parse(&p);
    if (!token[0])
        G_Error("%s: team parameter required\n", action);
    *list = atoi(token) ? 1 : 0;
    char sound[MAX_QPATH];
    // The copy lets the name outlive the parser's buffer, and an empty one is refused before a
    // sound index is asked for.
    K_strncpyz(sound, COM_Parse(&p), sizeof(sound));
    if (!sound[0])
        G_Error("%s: sound parameter required\n", action);
    *index = G_SoundIndex(sound);
}

static kboolean G_ScriptAction_TeamVoiceAnnounce(gentity_t* ent, char* params)
{
    (void)ent;
    // Outside play, which includes warmup as well as intermission, the action counts as done and
    // its parameters are not even checked.
    if (g_gamestate.integer != GS_PLAYING)
        return ktrue;
    int list, index;
    TeamVoice_Read(params, "G_ScriptAction_TeamVoiceAnnounce", &list, &index);
    gentity_t* tent = G_TempEntity(vec3_origin, EV_GLOBAL_TEAM_SOUND);
    // The event is placed at the world origin, so without the broadcast flag only clients near
    // that point would get it.
    tent->r.svFlags = SVF_BROADCAST;
    tent->s.teamNum = list ? TEAM_ALLIES : TEAM_AXIS;
    tent->s.eventParm = index;
    return ktrue;
}

static kboolean G_ScriptAction_AddTeamVoiceAnnounce(gentity_t* ent, char* params)
{
    (void)ent;
    if (g_gamestate.integer != GS_PLAYING)
        return ktrue;
    int list, index;
    TeamVoice_Read(params, "G_ScriptAction_AddTeamVoiceAnnounce", &list, &index);
    commanderTeamChat_t* sounds = level.commanderSounds[list];
    // Looks through the whole list for a duplicate before filling a slot, because removals leave
    // gaps and a free slot may come before an existing entry.
    for (int i = 0; i < 16; i++)
        if (sounds[i].index == index + 1)
            return ktrue;
    // The index is stored plus one so that 0 can mark a free slot: sound 7 is kept as 8. With all
    // 16 slots taken the sound is dropped and the script carries on.
    for (int i = 0; i < 16; i++)
        if (!sounds[i].index)
        {
            sounds[i].index = index + 1;
            break;
        }
    return ktrue;
}

static kboolean G_ScriptAction_RemoveTeamVoiceAnnounce(gentity_t* ent, char* params)
{
    (void)ent;
    int list, index;
    // There is no game state check here, so a sound can be taken off the list outside play too.
    TeamVoice_Read(params, "G_ScriptAction_RemoveTeamVoiceAnnounce", &list, &index);
    commanderTeamChat_t* sounds = level.commanderSounds[list];
    for (int i = 0; i < 16; i++)
        if (sounds[i].index == index + 1)
            sounds[i].index = 0;
    return ktrue;
}

// ---- fog ----

static kboolean G_ScriptAction_SetGlobalFog(gentity_t* ent, char* params)
{
    (void)ent;
    const char* p = params;
    const char* token = COM_ParseExt(&p, kfalse);
    if (!token[0])
        G_Error("G_Scripting: setglobalfog must have a restore value\n");
    int restore = atoi(token);
    token = COM_ParseExt(&p, kfalse);
    if (!token[0])
        G_Error("G_Scripting: setglobalfog must have a duration value\n");
    int duration = atoi(token);
    // When restoring, the colour and depth are neither needed nor read: "1 2000" becomes "1 2000 0
    // 0 0 0".
    if (restore)
    {
        trap_SetConfigstring(CS_SCRIPT_FOG, va("1 %i 0 0 0 0", duration));
        return ktrue;
    }
    vec3_t color;
    // The colour is written as three numbers in parentheses, and parsing moves p past them to the
    // depth.
    Parse1DMatrix(&p, 3, color);
    token = COM_ParseExt(&p, kfalse);
    if (!token[0])
        G_Error("G_Scripting: setglobalfog without restore flag must have a depth for opaque "
                "value\n");
    float depth = (float)K_atof(token);
    // "0 5000 ( 0.5 0.5 0.5 ) 4000" becomes "0 5000 0.500000 0.500000 0.500000 4000.000000". Being
    // a config string, the fog also reaches clients that join later.
    trap_SetConfigstring(CS_SCRIPT_FOG,
                         va("0 %i %f %f %f %f", duration, color[0], color[1], color[2], depth));
    return ktrue;
}

// The row of null pointers marks the end, so new actions must be added above it.
const scriptActionRow_t g_scriptSoundActions[] = {
    {"playsound", G_ScriptAction_PlaySound},
    {"stopsound", G_ScriptAction_StopSound},
    {"fadeallsounds", G_ScriptAction_FadeAllSounds},
    {"mu_start", G_ScriptAction_MusicStart},
    {"mu_play", G_ScriptAction_MusicPlay},
    {"mu_stop", G_ScriptAction_MusicStop},
    {"mu_queue", G_ScriptAction_MusicQueue},
    {"mu_fade", G_ScriptAction_MusicFade},
    {"togglespeaker", G_ScriptAction_ToggleSpeaker},
    {"disablespeaker", G_ScriptAction_DisableSpeaker},
    {"enablespeaker", G_ScriptAction_EnableSpeaker},
    {"startcam", G_ScriptAction_StartCam},
    {"SetInitialCamera", G_ScriptAction_SetInitialCamera},
    {"stopcam", G_ScriptAction_StopCam},
    {"print", G_ScriptAction_Print},
    {"setdebuglevel", G_ScriptAction_SetDebugLevel},
    {"km_announce", G_ScriptAction_Announce},
    {"km_announce_icon", G_ScriptAction_Announce_Icon},
    {"km_voiceannounce", G_ScriptAction_VoiceAnnounce},
    {"km_teamvoiceannounce", G_ScriptAction_TeamVoiceAnnounce},
    {"km_addteamvoiceannounce", G_ScriptAction_AddTeamVoiceAnnounce},
    {"km_removeteamvoiceannounce", G_ScriptAction_RemoveTeamVoiceAnnounce},
    {"setglobalfog", G_ScriptAction_SetGlobalFog},
    {nullptr, nullptr},
};
