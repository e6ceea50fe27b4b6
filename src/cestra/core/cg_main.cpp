// Client module entry: vmMain's commands, start-up and shutdown, and the core services
// every client file uses (printing, fatal errors, arguments, configuration strings, client
// lookup, generated file names).
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "bg_playerstate.h"
#include "bg_shared_misc.h"
#include "bg_splines.h"
#include "cg_attachments.h"
#include "cg_fireteams.h"
#include "cg_players.h"
#include "cg_hud.h"
#include "cg_overlays.h"
#include "cg_effects.h"
#include "cg_events.h"
#include "cg_soundscript.h"
#include "cg_speakers.h"
#include "cg_media.h"
#include "cg_scene.h"
#include "cg_voicechat.h"
#include "cg_weapons.h"
#include "bg_items.h"
#include "cg_items.h"
#include "cg_lightgrid.h"
#include "cg_consolecmds.h"
#include "cg_core_calls.h"
#include "cg_world.h"
#include "cg_display.h"
#include "ui_client_calls.h"

cg_t cg;
cgs_t cgs;
centity_t cg_entities[MAX_GENTITIES];

#define CG_VERSION      "VKR2 1.0.4"
#define CG_FULL_VERSION "VKR2 1.0.4, ND 2.60"

int CG_CrosshairPlayer(void)
{
    if (cg.time > (long long)cg.crosshairClientTime + 1000)
        return -1;
    return cg.crosshairClientNum;
}

int CG_LastAttacker(void)
{
    if (cg.mvTotalClients >= 1)
    {
        // the active window may change by mouse or swap: read its client each time
        const cg_window_t* w = cgMv.mvCurrentActive;
        return w ? (w->mvInfo & 0xff) : -1;
    }
    if (!cg.attackerTime || !cg.snap)
        return -1;
    return cg.snap->ps.persistant[5];
}

// whether the open fireteam quick menu takes the key; the host then runs no binding
int CG_CheckExecKey(int key)
{
    if (!cg.showFireteamMenu)
        return 0;
    return CG_FireteamCheckExecKey(key, kfalse) ? 1 : 0;
}

// a command the module does not know is fatal; a host whose error call returns gets -1
static intptr_t unknownCommand(int command)
{
    char text[64];
    std::snprintf(text, sizeof(text), "vmMain: unknown command %i", command);
    trap_ErrorCall(text);
    return -1;
}

extern "C" __attribute__((visibility("default"))) intptr_t
vmMain(int command, intptr_t arg0, intptr_t arg1, intptr_t arg2, intptr_t arg3, intptr_t arg4,
       intptr_t arg5, intptr_t arg6, intptr_t arg7, intptr_t arg8, intptr_t arg9, intptr_t arg10,
       intptr_t arg11)
{
    (void)arg3, (void)arg4, (void)arg5, (void)arg6, (void)arg7, (void)arg8, (void)arg9;
    (void)arg10, (void)arg11;
    switch (command)
    {
    case CG_INIT:
        CG_Init((int)arg0, (int)arg1, (int)arg2);
        cgs.initing = kfalse;
        return 0;
    case CG_SHUTDOWN:
        CG_Shutdown();
        return 0;
    case CG_CONSOLE_COMMAND:
        return CG_ConsoleCommand();
    case CG_DRAW_ACTIVE_FRAME:
        VKR_RendererBeginFrame((int)arg0);
        CG_DrawActiveFrame((int)arg0, (stereoFrame_t)arg1, arg2 ? ktrue : kfalse);
        return 0;
    case CG_CROSSHAIR_PLAYER:
        return CG_CrosshairPlayer();
    case CG_LAST_ATTACKER:
        return CG_LastAttacker();
    case CG_KEY_EVENT:
        CG_KeyEvent((int)arg0, arg1 ? ktrue : kfalse);
        return 0;
    case CG_MOUSE_EVENT:
        CG_DisplayContextSetCursor((int)cgs.cursorX, (int)cgs.cursorY);
        CG_MouseEvent((int)arg0, (int)arg1);
        return 0;
    case CG_EVENT_HANDLING:
        CG_EventHandling((int)arg0, ktrue);
        return 0;
    case CG_GET_TAG:
        return CG_GetTag((int)arg0, (const char*)arg1, (orientation_t*)arg2);
    case CG_CHECKEXECKEY:
        return CG_CheckExecKey((int)arg0);
    case CG_WANTSBINDKEYS:
        return CG_WantsBindKeys();
    case CG_MESSAGERECEIVED:
        return -1;
    default:
        return unknownCommand(command);
    }
}

// --- printing and errors

void CG_Printf(const char* fmt, ...)
{
    va_list argptr;
    char text[1024];
    va_start(argptr, fmt);
    vsnprintf(text, sizeof(text), fmt, argptr);
    va_end(argptr);
    if (!std::strncmp(text, "[cgnotify]", 10))
    {
        char buf[1024];
        if (cg_drawNotifyText.integer)
        {
            CG_AddToNotify(text + 10);
            Com_sprintf(buf, 1010, "[skipnotify]%s", text + 10);
        }
        else
            K_strncpyz(buf, text + 10, sizeof(buf));
        trap_Print(buf);
        return;
    }
    trap_Print(text);
}

void CG_Error(const char* fmt, ...)
{
    va_list argptr;
    char text[1024];
    va_start(argptr, fmt);
    vsnprintf(text, sizeof(text), fmt, argptr);
    va_end(argptr);
    trap_Error(text);
}

void Com_Error(int level, const char* error, ...)
{
    (void)level;
    va_list argptr;
    char text[1024];
    va_start(argptr, error);
    vsnprintf(text, sizeof(text), error, argptr);
    va_end(argptr);
    CG_Error("%s", text);
}

void Com_Printf(const char* msg, ...)
{
    va_list argptr;
    char text[1024];
    va_start(argptr, msg);
    vsnprintf(text, sizeof(text), msg, argptr);
    va_end(argptr);
    CG_Printf("%s", text);
}

const char* CG_Argv(int arg)
{
    static char buffer[MAX_STRING_CHARS];
    trap_Argv(arg, buffer, sizeof(buffer));
    return buffer;
}

// --- configuration strings

const char* CG_ConfigString(int index)
{
    if (index < 0 || index >= MAX_CONFIGSTRINGS)
        CG_Error("CG_ConfigString: bad index: %i", index);
    int offset = cgs.gameState.stringOffsets[index];
    // an offset outside the text would read past the record: treat it as empty
    if (offset < 0 || offset >= MAX_GAMESTATE_CHARS)
        return "";
    return cgs.gameState.stringData + offset;
}

int CG_ConfigStringCopy(int index, char* buff, int buffsize)
{
    const char* s = CG_ConfigString(index);
    if (buffsize < 1)
        return 0;
    K_strncpyz(buff, s, buffsize);
    return (int)std::strlen(buff);
}

// --- clients and file names

int CG_findClientNum(const char* s)
{
    // an empty text counts as the number 0
    kboolean digits = ktrue;
    for (const char* p = s; *p; p++)
        if (*p < '0' || *p > '9')
            digits = kfalse;
    if (digits)
    {
        int id = std::atoi(s);
        if (id >= 0 && id < cgs.maxclients && id < MAX_CLIENTS && cgs.clientinfo[id].infoValid)
            return id;
    }

    char s2[64], n2[64];
    BG_cleanName(s, s2, sizeof(s2), kfalse);
    for (int id = 0; id < cgs.maxclients && id < MAX_CLIENTS; id++)
    {
        if (!cgs.clientinfo[id].infoValid)
            continue;
        BG_cleanName(cgs.clientinfo[id].name, n2, sizeof(n2), kfalse);
        if (!K_stricmp(s2, n2))
            return id;
    }
    CG_Printf("[cgnotify]%s ^3%s^7 %s.\n", CG_TranslateString("User"), s,
              CG_TranslateString("is not on the server"));
    return -1;
}

// Map name kept to letters, digits, '_' and '-': the server chooses it, and the result
// ends up in file names and console commands.
static void safeMapName(const char* in, char* out, int size)
{
    int n = 0;
    for (; *in && n < size - 1; in++)
    {
        unsigned char c = (unsigned char)*in;
        if (std::isalnum(c) || c == '_' || c == '-')
            out[n++] = (char)c;
    }
    out[n] = 0;
    if (!n)
        K_strncpyz(out, "unknown", size);
}

const char* CG_generateFilename(void)
{
    ktime_t ct;
    std::memset(&ct, 0, sizeof(ct));
    trap_RealTime(&ct);
    char map[MAX_QPATH];
    safeMapName(Info_ValueForKey(CG_ConfigString(0), "mapname"), map, sizeof(map));
    return va("%d-%02d-%02d-%02d%02d%02d-%s%s", 1900 + ct.tm_year, ct.tm_mon + 1, ct.tm_mday,
              ct.tm_hour, ct.tm_min, ct.tm_sec, map, cg.mvTotalClients > 0 ? "-MVD" : "");
}

kboolean CG_IsSinglePlayer(void)
{
    return (cg_gameType.integer == 0 || cgs.gametype == 1) ? ktrue : kfalse;
}

// --- start-up and shutdown

static void registerCharacterSets(void)
{
    cgs.media.charsetShader = trap_R_RegisterShader("gfx/2d/bigchars2");
    cgs.media.menucharsetShader = trap_R_RegisterShader("gfx/2d/bigchars2");
    cgs.media.whiteShader = trap_R_RegisterShader("white");
    cgs.media.charsetProp = trap_R_RegisterShaderNoMip("menu/art/font1_prop.tga");
    cgs.media.charsetPropGlow = trap_R_RegisterShaderNoMip("menu/art/font1_prop_glo.tga");
    cgs.media.charsetPropB = trap_R_RegisterShaderNoMip("menu/art/font2_prop.tga");
}

// An animation script's sound is an event of the movement: the server adds it to the player
// state's ring, so a predicted command adds it to the predicted ring in the same slot, with
// the server's number of the script. Every replay of the command holds it there and the ring
// plays it once. Only a sound the server numbered goes in: the server's ring has no other.
static void predictAnimationScriptSound(int soundIndex, const vec3_t org, int clientNum)
{
    (void)org;
    playerState_t* ps = &cg.predictedPlayerState;
    if (!cg.predictingCommand || ps->clientNum != clientNum)
        return;
    int serverIndex = CG_SoundScriptServerIndex(soundIndex);
    if (serverIndex)
        BG_AddPredictableEventToPlayerstate(EV_GENERAL_SOUND, serverIndex, ps);
}

// the sound callbacks of the animation scripts: a "sound" command names a sound script
static void installAnimationSoundCallbacks(void)
{
    cgs.animScriptData.soundIndex = CG_SoundScriptPrecache;
    cgs.animScriptData.playSound = predictAnimationScriptSound;
}

// the class characters, then the map's characters: configuration strings 674 on, up to the
// first empty one
void CG_RegisterCharacters(void)
{
    std::memset(&cgs.animScriptData, 0, sizeof(cgs.animScriptData));
    installAnimationSoundCallbacks();
    globalScriptData = &cgs.animScriptData;
    BG_InitWeaponStrings();
    BG_ClearAnimationPool();
    BG_ClearCharacterPool();
    std::memset(axisClassCharacters, 0, sizeof(axisClassCharacters));
    std::memset(alliedClassCharacters, 0, sizeof(alliedClassCharacters));
    CG_RegisterPlayerClasses();
    for (int i = 1; i < MAX_CHARACTERS; i++)
    {
        const char* name = CG_ConfigString(CS_CHARACTERS + i);
        if (!name[0])
            break;
        bg_character_t* character = BG_FindCharacter(name);
        if (!character)
        {
            character = BG_FindFreeCharacter(name);
            if (!character || !CG_RegisterCharacter(name, character))
                CG_Error("ERROR: CG_RegisterGraphics: failed to load character file '%s'\n", name);
        }
        cgs.gameCharacters[i] = character;
    }
}

void CG_Init(int serverMessageNum, int serverCommandSequence, int clientNum)
{
    std::memset(&cgs, 0, sizeof(cgs));
    std::memset(&cg, 0, sizeof(cg));
    std::memset(cg_entities, 0, sizeof(cg_entities));
    CG_ClearWeaponMedia();
    CG_ForgetFXSounds();
    // the modern layer keeps its theme between levels when the host keeps the module loaded
    VKR_ModernUIReset();

    cgs.initing = ktrue;
    for (int i = 0; i < MAX_CLIENTS; i++)
        cg.artilleryRequestTime[i] = -99999;

    cgs.ccZoomFactor = 1.0f;
    cg.refdef_current = &cg.refdef;
    trap_GetGlconfig(&cgs.glconfig);
    cgs.screenXScale = (float)(cgs.glconfig.vidWidth / 640.0);
    cgs.screenYScale = (float)(cgs.glconfig.vidHeight / 480.0);
    CG_HudViewportInit();
    CG_InitDisplayContext();
    CG_AssetCache();

    installAnimationSoundCallbacks();
    cgs.processedSnapshotNum = serverMessageNum;
    cgs.serverCommandSequence = serverCommandSequence;
    cg.clientNum = clientNum;
    cgs.ccCurrentCamObjective = -2;
    cgs.ccRequestedObjective = -1;

    registerCharacterSets();
    VKR_CG_InitLightSine();
    CG_RegisterCvars();
    CG_InitConsoleCommands();
    CG_HudInit();
    CG_VKRPresentationInit();

    trap_GetGameState(&cgs.gameState);
    cg.warmupCount = -1;
    CG_ParseServerinfo();
    CG_ParseKorvinfo();
    cgs.campaignInfoLoaded = kfalse;
    if (cgs.gametype == 2 || cgs.gametype == 3 || cgs.gametype == 5 || cgs.gametype == 7)
        CG_LocateArena();
    else if (cgs.gametype == 4)
        CG_LocateCampaign();

    const char* s = CG_ConfigString(10);
    if (std::strcmp(s, CG_VERSION))
        CG_Error("Client/Server game mismatch: '%s/%s'", CG_VERSION, s);
    trap_Cvar_Set("cg_ndVersion", CG_FULL_VERSION);

    cgs.levelStartTime = std::atoi(CG_ConfigString(11));
    cgs.intermissionStartTime = std::atoi(CG_ConfigString(36));
    cgs.smokeWindDir = 2.0f * ((float)(std::rand() & 0x7fff) / 32767.0f - 0.5f);

    CG_LoadingString("collision map");
    trap_CM_LoadMap(cgs.mapname);
    // the client loads no menu files; the framework's string pool is still set up here
    CG_MenuStringsInit();
    CG_LoadGearDef();

    cg.loading = ktrue;
    CG_LoadingString("sounds");
    CG_LoadVoiceChats();
    CG_SoundInit();
    CG_LoadScriptSpeakers();
    CG_RegisterSounds();
    CG_LoadingString("graphics");
    CG_RegisterGraphics();
    CG_LoadingString("flamechunks");
    CG_InitEffects();
    CG_LoadingString("clients");
    for (int i = 0; i < MAX_CLIENTS; i++)
        if (CG_ConfigString(CS_PLAYERS + i)[0])
            CG_NewClientInfo(i);
    cg.loading = kfalse;
    // the paths read with the map's entities join up now that all of them are known
    BG_BuildSplinePaths();

    cg.infoScreenText[0] = 0;
    CG_StartMusic();
    cg.lightstylesInited = kfalse;
    CG_LoadingString("");

    trap_S_ClearLoopingSounds();
    trap_S_ClearSounds(kfalse);

    CG_ParseSkyBox();
    CG_ParseTagConnects();
    CG_ParseSpawns();
    CG_ParseOIDInfos();
    CG_VKRFireteamReset();
    CG_ParseFireteams();
    CG_SetupCabinets();
    CG_ShaderStateChanged();
    CG_SetConfigValues();
    CG_ChargeTimesChanged();
    cg.filtercams = std::atoi(CG_ConfigString(39)) ? ktrue : kfalse;

    if (!CG_IsSinglePlayer())
        trap_S_FadeAllSound(1.0f, 0, kfalse);
    cgs.dumpStatsFile = 0;
    cgs.dumpStatsTime = 0;
}

void CG_Shutdown(void)
{
    CG_EventHandlingShutdown();
    if (cg.demoPlayback)
        trap_Cvar_Set("timescale", "1");
}

// Dynamic-light styles from configuration strings 806 to 820: entity, style, offset, sound,
// attenuation. Entity numbers outside the entity table are ignored.
void CG_SetupDlightstyles(void)
{
    cg.lightstylesInited = ktrue;
    for (int i = 1; i < 16; i++)
    {
        const char* str = CG_ConfigString(805 + i);
        if (!str[0])
            break;
        char style[64];
        int entnum = 0, offset = 0, sound = 0, atten = 0;
        const char* p = str;
        char* token = COM_Parse(&p);
        entnum = std::atoi(token);
        token = COM_Parse(&p);
        K_strncpyz(style, token, sizeof(style));
        offset = std::atoi(COM_Parse(&p));
        sound = std::atoi(COM_Parse(&p));
        atten = std::atoi(COM_Parse(&p));
        if (entnum < 0 || entnum >= MAX_GENTITIES)
            continue;
        centity_t* cent = &cg_entities[entnum];
        K_strncpyz(cent->dl_stylestring, style, sizeof(cent->dl_stylestring));
        cent->dl_frame = offset;
        cent->dl_oldframe = offset > 0 ? offset - 1 : (int)std::strlen(cent->dl_stylestring);
        cent->dl_sound = sound;
        cent->dl_atten = atten;
        for (char* c = cent->dl_stylestring; *c; c++)
        {
            // a server's attenuation may be any int: the sum is taken wide
            long long v = (long long)(unsigned char)*c + atten;
            *c = (char)(v < 'a' ? 'a' : (v > 'z' ? 'z' : v));
        }
        cent->dl_backlerp = 0;
        cent->dl_time = cg.time;
    }
}
