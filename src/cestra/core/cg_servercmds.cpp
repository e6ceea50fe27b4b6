// Reliable server commands: the fetch loop, the table of command words in the order they
// are tested, the small commands handled here, the map restart and the localisation of
// server texts. Every argument is read through the host's bounded argument buffer; counts
// and client numbers from the server are checked before anything is stored.
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "cg_hud.h"
#include "cg_effects.h"
#include "cg_local.h"
#include "cg_scene.h"
#include "cg_statcmds.h"
#include "cg_voicechat.h"
#include "cg_soundscript.h"
#include "cg_fireteams.h"
#include "cg_players.h"
#include "cg_world.h"
#include "cg_consolecmds.h"
#include "cg_deploy.h"
#include "bg_splines.h"

// Takes reliable server commands in sequence and runs each by its first word.
// CG_ExecuteNewServerCommands fetches them one at a time, CG_ServerCommand looks the word up in a
// table and calls its handler, and a word no handler takes goes to CG_Debriefing_ServerCommand
// before it is reported as unknown. Handlers read the arguments of the current command, so they
// have to finish with them before the next fetch. Many just pass control to another module, while
// others store into cg and cgs, where prompts and offers are kept as a number with an end time.
// CG_MapRestart resets much of that state and then reads the map and its config strings again.
extern vmCvar_t cg_printObjectiveInfo, cg_instanttapout, cg_buildScript, cg_showmiss;

namespace
{
// One row of the command table: the word to look for, how strictly to compare it, and the function
// that reads the remaining arguments.
struct serverCommand_t
{
    const char* word;
    // True compares with case, false ignores it. Either way the whole word has to match, so "cp"
    // does not catch "cpm".
    bool exact;
    // false when the word is not taken in the present state and goes on down the table
    bool (*handle)(void);
};

// server text for the console: control characters other than line ends are dropped
const char* consoleText(const char* text)
{
    // The result lives in one static buffer that the next call overwrites, so it has to be printed
    // or copied straight away. Longer text is cut at 1023 characters.
    static char clean[1024];
    int n = 0;
    // Reading unsigned bytes keeps characters above 127, which would be negative as plain char on
    // many platforms and fail the test for 32.
    for (const unsigned char* c = (const unsigned char*)text; *c && n < (int)sizeof(clean) - 1; c++)
        if ((*c >= 32 && *c != 127) || *c == '\n')
            clean[n++] = (char)*c;
    clean[n] = 0;
    return clean;
}

// a file the server names: a relative path inside the game folder
bool safeFileName(const char* name)
{
    // A leading slash or backslash and a colon rule out absolute and drive paths, and ".." rules
    // out climbing to a parent folder. An empty name is refused as well.
    if (!name[0] || name[0] == '/' || name[0] == '\\' || std::strstr(name, "..") ||
        std::strchr(name, ':'))
        return false;
    for (const unsigned char* c = (const unsigned char*)name; *c; c++)
        if (*c < 32 || *c == 127)
            return false;
    return true;
}

// Text that does not begin with a number gives 0, so a caller cannot tell a malformed argument
// from a real zero.
int argInt(int n)
{
    return std::atoi(CG_Argv(n));
}

// "tinfo": n records of client, location x, location y, health, powerups
bool teamInfo(void)
{
    int n = argInt(1);
    // The word and the count take two arguments and each record five, so two records need exactly
    // 12. A count that disagrees with the length drops the whole command before any record is
    // read.
    if (n < 1 || n > MAX_CLIENTS || trap_Argc() != 5 * n + 2)
    {
        CG_Printf("^3WARNING: team status with a bad count dropped\n");
        return true;
    }
    // All client numbers are checked in a pass of their own, so one bad record leaves every
    // client's data untouched instead of half updated. The second record, for example, starts at
    // argument 7.
    for (int k = 0; k < n; k++)
    {
        int client = argInt(2 + 5 * k);
        if (client < 0 || client >= MAX_CLIENTS)
        {
            CG_Printf("^3WARNING: team status naming client %d dropped\n", client);
            return true;
        }
    }
    for (int k = 0; k < n; k++)
    {
        int first = 2 + 5 * k;
        clientInfo_t* ci = &cgs.clientinfo[argInt(first)];
        ci->location[0] = argInt(first + 1);
        ci->location[1] = argInt(first + 2);
        ci->health = argInt(first + 3);
        ci->powerups = argInt(first + 4);
    }
    return true;
}

// The number of arguments picks the form: text alone, text with a priority, or text with a
// priority and a prefix. The longer forms can also echo the text to the console.
bool centerPrint(void)
{
    int argc = trap_Argc();
    if (argc < 3)
    {
        CG_CenterPrint(CG_LocalizeServerCommand(CG_Argv(1)), 384, 8);
        return true;
    }
    char text[1024];
    int priority = argInt(2);
    // With a prefix the echo depends on the cvar alone; without one it also needs a priority of at
    // least 2.
    if (argc == 4)
    {
        char prefix[256];
        // The prefix is copied out before CG_Argv is called again for the text, so it does not
        // depend on what that call does to the returned string.
        K_strncpyz(prefix, CG_Argv(3), sizeof(prefix));
        Com_sprintf(text, sizeof(text), "%s%s", prefix, CG_TranslateString(CG_Argv(1)));
        if (cg_printObjectiveInfo.integer > 0)
            CG_Printf("[cgnotify]*** ^3INFO: ^5%s\n",
                      consoleText(CG_LocalizeServerCommand(CG_Argv(1))));
    }
    else
    {
        K_strncpyz(text, CG_TranslateString(CG_Argv(1)), sizeof(text));
        if (cg_printObjectiveInfo.integer >= 1 && priority >= 2)
            CG_Printf("[cgnotify]*** ^3INFO: ^5%s\n",
                      consoleText(CG_LocalizeServerCommand(CG_Argv(1))));
    }
    CG_PriorityCenterPrint(text, 384, 8, priority);
    return true;
}

bool popupMessage(void)
{
    CG_AddPMItem(PM_MESSAGE, CG_LocalizeServerCommand(CG_Argv(1)), cgs.media.voiceChatShader);
    return true;
}

// a map script's announcement with one of the popup icons (0 to 7)
bool popupMessageIcon(void)
{
    const int icon = argInt(1);
    // A number outside the icon table falls back to the voice chat icon, so the message still
    // appears.
    const qhandle_t shader =
        icon >= 0 && icon < PM_IMAGE_COUNT ? cgHudMedia.pmImages[icon] : cgs.media.voiceChatShader;
    CG_AddPMItem(PM_MESSAGE, CG_LocalizeServerCommand(CG_Argv(2)), shader);
    return true;
}

// Either taps out at once or opens a menu to ask first, with a separate menu for the last man
// standing game type.
bool tapOutRequest(void)
{
    if (cg_instanttapout.integer)
        CG_ForceTapOut_f();
    else
        trap_UI_Popup(cgs.gametype == GT_KORV_LMS ? UIMENU_KM_TAPOUT_LMS : UIMENU_KM_TAPOUT);
    return true;
}

bool statsDebug(void)
{
    CG_StatsDebugAddText(CG_Argv(1));
    return true;
}

bool configStringChanged(void)
{
    CG_ConfigStringModified();
    return true;
}

bool consolePrint(void)
{
    CG_Printf("[cgnotify]%s", consoleText(CG_LocalizeServerCommand(CG_Argv(1))));
    return true;
}

bool mapEntityInfo(void)
{
    // Both arguments are copied out before being converted together for a single call.
    char first[16], second[16];
    K_strncpyz(first, CG_Argv(1), sizeof(first));
    K_strncpyz(second, CG_Argv(2), sizeof(second));
    CG_ParseMapEntityInfo(std::atoi(first), std::atoi(second));
    return true;
}

// a prompt's client and end time: 20 s, or 10 s for a negative client
void setPrompt(int* client, int* endTime)
{
    *client = argInt(1);
    *endTime = CG_TimeAfter(cg.time, *client < 0 ? 10000 : 20000);
}

// Outside of play the word is declined rather than swallowed: the search goes on and it ends up
// with CG_Debriefing_ServerCommand. This is the one handler in the table that can return false.
bool complaint(void)
{
    if (cgs.gamestate != GS_PLAYING)
        return false;
    setPrompt(&cgs.complaintClient, &cgs.complaintEndTime);
    return true;
}

bool application(void)
{
    setPrompt(&cgs.applicationClient, &cgs.applicationEndTime);
    return true;
}

bool invitation(void)
{
    setPrompt(&cgs.invitationClient, &cgs.invitationEndTime);
    return true;
}

bool proposition(void)
{
    setPrompt(&cgs.propositionClient, &cgs.propositionEndTime);
    // A proposition involves two players; the second is kept beside the one that setPrompt stores
    // and has no end time of its own.
    cgs.propositionClient2 = argInt(2);
    return true;
}

// the automatic fireteam offers: -1 asks, -2 answers a reply; shown for 20 s
void setOffer(int* number, int* endTime)
{
    *number = argInt(1);
    *endTime = CG_TimeAfter(cg.time, 20000);
}

bool autoFireteamPrivate(void)
{
    setOffer(&cgs.autoFireteamNum, &cgs.autoFireteamEndTime);
    return true;
}

bool autoFireteamCreate(void)
{
    setOffer(&cgs.autoFireteamCreateNum, &cgs.autoFireteamCreateEndTime);
    return true;
}

bool autoFireteamJoin(void)
{
    setOffer(&cgs.autoFireteamJoinNum, &cgs.autoFireteamJoinEndTime);
    return true;
}

bool mapRestart(void)
{
    CG_MapRestart();
    return true;
}

bool portalCamera(void)
{
    CG_ParsePortalPos();
    return true;
}

// the spawn point the server chose, -1 for none up to the last of the 32 the map can have
bool spawnPoint(void)
{
    int number = argInt(1);
    if (number < -1 || number > 30)
    {
        CG_Printf("^3WARNING: spawn point %d out of range dropped\n", number);
        return true;
    }
    // Stored one higher than sent, so that none becomes 0: -1 gives 0, 5 gives 6 and 30 gives 31.
    cg.selectedSpawnPoint = number + 1;
    return true;
}

// Brings all sound back to full volume over one second.
bool rockAndRoll(void)
{
    trap_S_FadeAllSound(1.0f, 1000, kfalse);
    return true;
}

bool remapShader(void)
{
    // Any other number of arguments is ignored without a message.
    if (trap_Argc() == 4)
    {
        char oldShader[MAX_QPATH], newShader[MAX_QPATH], offset[16];
        K_strncpyz(oldShader, CG_Argv(1), sizeof(oldShader));
        K_strncpyz(newShader, CG_Argv(2), sizeof(newShader));
        K_strncpyz(offset, CG_Argv(3), sizeof(offset));
        trap_R_RemapShader(oldShader, newShader, offset);
    }
    return true;
}

// the fade-up or fade time of the music words: argument 2 or 1, 0 when empty
int musicTime(int arg)
{
    char text[150];
    K_strncpyz(text, CG_Argv(arg), sizeof(text));
    return text[0] ? std::atoi(text) : 0;
}

bool musicStart(void)
{
    char track[MAX_QPATH];
    K_strncpyz(track, CG_Argv(1), sizeof(track));
    // The same track is passed twice, as opening and as loop. The name was copied first because
    // musicTime reads another argument.
    trap_S_StartBackgroundTrack(track, track, musicTime(2));
    return true;
}

bool musicPlay(void)
{
    char track[MAX_QPATH];
    K_strncpyz(track, CG_Argv(1), sizeof(track));
    trap_S_StartBackgroundTrack(track, "onetimeonly", musicTime(2));
    return true;
}

bool musicStop(void)
{
    trap_S_FadeBackgroundTrack(0.0f, musicTime(1), 0);
    trap_S_StartBackgroundTrack("", "", -2);
    return true;
}

bool musicFade(void)
{
    trap_S_FadeBackgroundTrack((float)std::atof(CG_Argv(1)), argInt(2), 0);
    return true;
}

bool soundFade(void)
{
    trap_S_FadeAllSound((float)std::atof(CG_Argv(1)), argInt(2), argInt(3) ? ktrue : kfalse);
    return true;
}

// The value is a set of icons stored as one number, replaced as a whole by each command.
bool fireteamCommands(void)
{
    char text[1024];
    K_strncpyz(text, CG_Argv(1), sizeof(text));
    cg.botMenuIcons = std::atoi(text);
    return true;
}

bool addToBuild(void)
{
    // The command has an effect only while the build script cvar is on; otherwise it counts as
    // handled and does nothing.
    if (!cg_buildScript.integer)
        return true;
    char name[MAX_QPATH];
    K_strncpyz(name, CG_Argv(1), sizeof(name));
    if (!safeFileName(name))
    {
        CG_Printf("^3WARNING: addToBuild refused a file name outside the game folder\n");
        return true;
    }
    // The file is opened and closed again without reading from it. The handle starts at 0 so that
    // a failed open is not followed by a close.
    fileHandle_t f = 0;
    trap_FS_FOpenFile(name, &f, FS_READ);
    if (f)
        trap_FS_FCloseFile(f);
    return true;
}

bool serverRestarting(void)
{
    // The very high priority lets this notice win over ordinary centre prints.
    CG_PriorityCenterPrint(CG_TranslateString("^3Server Restarting"), 360, 8, 999999);
    // The flag stays up until CG_Respawn clears it when the player starts his next life.
    cg.serverRespawning = ktrue;
    return true;
}

bool scoresFirst(void)
{
    CG_ParseScore(1);
    return true;
}

bool scoresMore(void)
{
    CG_ParseScore(2);
    return true;
}

bool weaponStatsPage(void)
{
    CG_VKRWeaponStatsParse();
    return true;
}

bool fireteamStatus(void)
{
    CG_ParseVKRFireteamInfo();
    return true;
}

// the camera name, and whether it starts from black
kboolean cameraArguments(char* name, int size)
{
    trap_Argv(1, name, size);
    return std::atoi(CG_Argv(2)) ? ktrue : kfalse;
}

bool startCamera(void)
{
    char name[MAX_QPATH];
    kboolean black = cameraArguments(name, sizeof(name));
    CG_StartCamera(name, black);
    return true;
}

bool setInitialCamera(void)
{
    char name[MAX_QPATH];
    kboolean black = cameraArguments(name, sizeof(name));
    CG_SetInitialCamera(name, black);
    return true;
}

bool stopCamera(void)
{
    CG_StopCamera();
    return true;
}

bool textChat(void)
{
    CG_TextChat(false);
    return true;
}

bool teamTextChat(void)
{
    CG_TextChat(true);
    return true;
}

bool voiceChatAll(void)
{
    CG_VoiceChat(CG_VOICE_ALL);
    return true;
}

bool voiceChatTeam(void)
{
    CG_VoiceChat(CG_VOICE_TEAM);
    return true;
}

bool voiceChatBuddy(void)
{
    CG_VoiceChat(CG_VOICE_BUDDY);
    return true;
}

bool voiceChatSystem(void)
{
    CG_SystemVoiceChat();
    return true;
}

bool playerStatsCmd(void)
{
    CG_ParsePlayerStats();
    return true;
}

bool scoresText(void)
{
    CG_scores_cmd();
    return true;
}

bool weaponStatsText(void)
{
    CG_WeaponStatsReply();
    return true;
}

bool weaponStatsWindow(void)
{
    CG_wstatsParse_cmd();
    return true;
}

bool gameStatsPanel(void)
{
    CG_parseWeaponStatsGS_cmd();
    return true;
}

bool accuraciesBest(void)
{
    CG_parseTopShotsStats_cmd(ktrue, CG_printConsoleString);
    return true;
}

bool accuraciesWorst(void)
{
    CG_parseTopShotsStats_cmd(kfalse, CG_printConsoleString);
    return true;
}

bool matchAccuraciesBest(void)
{
    CG_parseBestShotsStats_cmd(ktrue, CG_printConsoleString);
    return true;
}

bool matchAccuraciesWorst(void)
{
    CG_parseBestShotsStats_cmd(kfalse, CG_printConsoleString);
    return true;
}

bool topShotsPanel(void)
{
    CG_topshotsParse_cmd();
    return true;
}

bool commandMapAccuracy(void)
{
    CG_ParseWeaponStats();
    return true;
}

// The table is searched from the top and the first row whose handler accepts the word ends the
// search. A new command needs a handler that returns true once it has dealt with the word, even if
// it rejected the arguments; returning false sends it further down and finally to the unknown
// command message.
const serverCommand_t serverCommands[] = {
    {"tinfo", true, teamInfo},
    {"vkrftinfo", true, fireteamStatus},
    {"sc0", true, scoresFirst},
    {"sc1", true, scoresMore},
    {"WeaponStats", true, playerStatsCmd},
    {"cpm", false, popupMessage},
    {"cpmi", false, popupMessageIcon},
    {"cp", false, centerPrint},
    {"reqforcespawn", false, tapOutRequest},
    {"sdbg", false, statsDebug},
    {"cs", false, configStringChanged},
    {"print", false, consolePrint},
    {"entnfo", false, mapEntityInfo},
    {"chat", false, textChat},
    {"tchat", false, teamTextChat},
    {"vchat", false, voiceChatAll},
    {"vtchat", false, voiceChatTeam},
    {"vbchat", false, voiceChatBuddy},
    {"vschat", false, voiceChatSystem},
    {"complaint", false, complaint},
    {"map_restart", false, mapRestart},
    {"sc", false, scoresText},
    {"ws", false, weaponStatsText},
    {"wws", false, weaponStatsWindow},
    {"tws1", false, weaponStatsPage},
    {"gstats", false, gameStatsPanel},
    {"astats", false, accuraciesBest},
    {"astatsb", false, accuraciesWorst},
    {"bstats", false, matchAccuraciesBest},
    {"bstatsb", false, matchAccuraciesWorst},
    {"wbstats", false, topShotsPanel},
    {"rws", false, commandMapAccuracy},
    {"portalcampos", false, portalCamera},
    {"startCam", false, startCamera},
    {"SetInitialCamera", false, setInitialCamera},
    {"stopCam", false, stopCamera},
    {"setspawnpt", false, spawnPoint},
    {"rockandroll", true, rockAndRoll},
    {"application", false, application},
    {"invitation", false, invitation},
    {"proposition", false, proposition},
    {"aft", false, autoFireteamPrivate},
    {"aftc", false, autoFireteamCreate},
    {"aftj", false, autoFireteamJoin},
    {"remapShader", false, remapShader},
    {"mu_start", false, musicStart},
    {"mu_play", false, musicPlay},
    {"mu_stop", false, musicStop},
    {"mu_fade", false, musicFade},
    {"snd_fade", false, soundFade},
    {"ftCommands", false, fireteamCommands},
    {"addToBuild", false, addToBuild},
    {"spawnserver", false, serverRestarting},
};
} // namespace

void CG_ServerCommand(void)
{
    char word[MAX_TOKEN_CHARS];
    // The word is copied because handlers fetch further arguments, and it is still needed
    // afterwards if none of them takes it.
    K_strncpyz(word, CG_Argv(0), sizeof(word));
    if (!word[0])
        return;
    for (const serverCommand_t& command : serverCommands)
    {
        bool match =
            command.exact ? !std::strcmp(word, command.word) : !K_stricmp(word, command.word);
        if (match && command.handle())
            return;
    }
    if (CG_Debriefing_ServerCommand(word))
        return;
    // The word comes from the server, so it passes through the console filter before it is
    // printed.
    CG_Printf("Unknown client game command: %s\n", consoleText(word));
}

// Catches up with the newest command: at 41 with 43 as the latest, it runs 42 and 43 in that
// order. Nothing happens when it is already up to date.
void CG_ExecuteNewServerCommands(int latestSequence)
{
    while (cgs.serverCommandSequence < latestSequence)
    {
        // The counter moves on before the fetch, so a command that cannot be fetched is passed
        // over and not tried again, and the loop always ends.
        if (trap_GetServerCommand(++cgs.serverCommandSequence))
            CG_ServerCommand();
    }
}

// Results rotate through four static buffers, so a returned string survives three more calls and
// is overwritten by the fourth. That allows several translations in one print, but a string kept
// longer has to be copied.
const char* CG_TranslateString(const char* string)
{
    static char buffers[4][MAX_STRING_CHARS];
    static int next;
    char* out = buffers[next];
    next = (next + 1) & 3;
    // A null string still uses up a turn of the rotation, though the text returned is a constant.
    if (!string)
        return "(null)";
    char in[MAX_STRING_CHARS];
    // The input is cut to the buffer size before it goes to the host, which is given no length for
    // the output.
    K_strncpyz(in, string, sizeof(in));
    out[0] = 0;
    trap_TranslateString(in, out);
    out[MAX_STRING_CHARS - 1] = 0;
    return out;
}

// Segments between "[lon]" and "[lof]" markers are translated while translation is on;
// it starts on.
const char* CG_LocalizeServerCommand(const char* text)
{
    // The next call overwrites this buffer, so callers use or copy the text at once. A null input
    // gives an empty string.
    static char result[1024];
    result[0] = 0;
    bool translate = true;
    const char* p = text ? text : "";
    for (;;)
    {
        const char* on = std::strstr(p, "[lon]");
        const char* off = std::strstr(p, "[lof]");
        // The nearer of the two markers ends the current segment. For "[lof]Bob [lon]joined" the
        // segments are an empty one, "Bob " taken as it stands, and "joined" translated.
        const char* marker = on;
        if (!marker || (off && off < marker))
            marker = off;
        size_t length = marker ? (size_t)(marker - p) : std::strlen(p);
        char segment[1024];
        // An overlong segment is cut to the buffer, and the search still resumes after the marker,
        // so later segments are not lost to this cut.
        if (length >= sizeof(segment))
            length = sizeof(segment) - 1;
        std::memcpy(segment, p, length);
        segment[length] = 0;
        K_strcat(result, sizeof(result), translate ? CG_TranslateString(segment) : segment);
        if (!marker)
            break;
        // The marker just found decides how the following segment is treated, not the one added
        // above.
        translate = (marker == on);
        // Both markers are five characters long, so one step serves for either.
        p = marker + 5;
    }
    return result;
}

// The arguments are the objective in 1, the position in 2 to 4, the angles in 5 to 7 and the
// entity in 8. Positions and angles are read as whole numbers, so 12.7 would arrive as 12.
void CG_ParsePortalPos(void)
{
    cgs.ccCurrentCamObjective = argInt(1);
    cgs.ccPortalEnt = argInt(8);
    for (int i = 0; i < 3; i++)
    {
        cgs.ccPortalPos[i] = (float)argInt(2 + i);
        cgs.ccPortalAngles[i] = (float)argInt(5 + i);
    }
}

void CG_ParseScreenFade(void)
{
    const char* p = CG_ConfigString(CS_SCREENFADE);
    // an alpha no float holds (inf, nan, 1e39) reads as zero: it would never fade away
    double alpha = std::atof(COM_Parse(&p));
    cgs.fadeAlpha = std::fabs(alpha) <= FLT_MAX ? (float)alpha : 0.0f;
    cgs.fadeStartTime = std::atoi(COM_Parse(&p));
    cgs.fadeDuration = std::atoi(COM_Parse(&p));
    // A fade that is already over, as when joining late, jumps straight to its final alpha: start
    // 5000 and length 1000 are finished at time 7000. The sum is made in 64 bits so that large
    // values from the server cannot overflow.
    if ((long long)cgs.fadeStartTime + cgs.fadeDuration < cg.time)
        cgs.fadeAlphaCurrent = cgs.fadeAlpha;
}

// The first number chooses between returning to the map's own fog and changing to a new one. Only
// the second case carries a colour and depth, so the rest is not read when restoring.
void CG_ParseGlobalFog(void)
{
    const char* p = CG_ConfigString(CS_GLOBALFOGVARS);
    int restore = std::atoi(COM_Parse(&p));
    int duration = std::atoi(COM_Parse(&p));
    if (restore)
    {
        trap_R_SetGlobalFog(ktrue, duration, 0, 0, 0, 0);
        return;
    }
    float r = (float)std::atof(COM_Parse(&p));
    float g = (float)std::atof(COM_Parse(&p));
    float b = (float)std::atof(COM_Parse(&p));
    float depth = (float)std::atof(COM_Parse(&p));
    trap_R_SetGlobalFog(kfalse, duration, r, g, b, depth);
}

// Starts the level over without loading the client again. The order matters: old requests,
// prompts, view state and table counts are cleared first, then the entity text is read, and what
// depends on it comes after.
void CG_MapRestart(void)
{
    // the HUD's part: hit-debug samples, weapon-statistics request, extended scores, popups
    CG_HudMapRestart();
    CG_wStatsUp_f();
    CG_VKRFireteamInvalidate();
    cgs.statsRequestTime = 0;
    CG_VKRPresentationRestart();
    cgs.scoresRequestTime = 0;
    // the rows the scoreboard draws wait for the next score packet
    cgScores.numScores = 0;
    cgs.numScores = 0;
    for (int i = 0; i < MAX_CLIENTS; i++)
    {
        // Each client is given health 1 and no powerups as a placeholder until the next "tinfo"
        // brings real values.
        cgs.clientinfo[i].health = 1;
        cgs.clientinfo[i].powerups = 0;
    }
    if (cg_showmiss.integer)
        CG_Printf("CG_MapRestart\n");

    CG_ClearBufferedSoundScripts();
    cg.centerPrintTime = 0;
    std::memset(cg.lastWeapSelInBank, 0, sizeof(cg.lastWeapSelInBank));
    cg.cursorHintFade = 0;
    cgs.complaintClient = -1;
    cgs.complaintEndTime = 0;
    CG_LimboPanel_RequestObjective();

    cg.zoomedBinoc = kfalse;
    cg.zoomedScope = 0;
    cg.zoomTime = 0;
    cg.zoomval = 0;
    // Much of this aiming and eye state is also cleared by CG_Respawn; a new field of this kind
    // usually belongs in both places.
    cg.vkrAimRequested = cg.vkrAimActive = cg.vkrAimComplete = kfalse;
    cg.vkrScopeLightBoost = 1.0f;
    cg.vkrTacticalScale = 0;
    cg.vkrEyeSmooth = 0;
    cg.vkrCoronaBlendAlpha = 0;
    // Zero end times drop open prompts and offers. Their client and fireteam numbers stay behind,
    // so code that shows them has to go by the time.
    cgs.invitationEndTime = cgs.applicationEndTime = cgs.propositionEndTime = 0;
    cgs.autoFireteamEndTime = cgs.autoFireteamCreateEndTime = cgs.autoFireteamJoinEndTime = 0;
    trap_R_SetFog(FOG_CMD_SWITCHFOG, FOG_MAP, 20, 0, 0, 0, 0);

    // Clearing the extension also sets the sprint time to 0; CG_Respawn is what fills it to 20000.
    std::memset(&cg.pmext, 0, sizeof(cg.pmext));
    cg.pmext.bAutoReload = cg_autoReload.integer > 0 ? ktrue : kfalse;
    // the paths and texts are read again: start their tables empty
    numSplinePaths = 0;
    numPathCorners = 0;
    cg.numOIDtriggers2 = 0;
    cgs.fadeStartTime = 0;
    cgs.fadeAlpha = 0;
    trap_Cvar_Set("cg_letterbox", "0");

    CG_ParseKorvinfo();
    CG_ParseEntitiesFromString();
    CG_LoadObjectiveData();
    cg.editingSpeakers = kfalse;
    // Runs after the entity text has been read, since the counts of paths and corners were set to
    // zero above and have to be filled again first.
    BG_BuildSplinePaths();
    CG_RestartEffects();
    CG_SoundInit();

    cg.intermissionStarted = 0;
    cg.lightstylesInited = kfalse;
    cg.timelimitWarnings = 0;
    // Leaves a mark for later code that a restart has taken place.
    cg.mapRestart = ktrue;
    cgs.voteTime = 0;
    cgs.dumpStatsTime = 0;

    CG_StartMusic();
    trap_S_ClearLoopingSounds();
    trap_S_ClearSounds(kfalse);
    trap_R_ClearDecals();

    cg.latchAutoActions = kfalse;
    cg_fxflags = 0;
    cg.v_dmg_time = 0;
    cg.v_noFireTime = 0;

    cg.filtercams = std::atoi(CG_ConfigString(39)) ? ktrue : kfalse;
    CG_ChargeTimesChanged();
    CG_ParseFireteams();
    CG_ParseOIDInfos();
    CG_ParseSpawns();
    // Applies the config strings that are filled in; an entity whose string is now empty keeps the
    // connection it had.
    CG_ParseTagConnects();
    trap_Cvar_Set("cg_thirdPerson", "0");
    // Comes after the entity text is read so that lighting and ground height are worked out for
    // the models and sprites now in the lists.
    CG_SetupZenraLighting();
}
