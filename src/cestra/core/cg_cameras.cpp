// Camera paths the host plays (slot 0 is the module's own, started by server commands), and
// the rank icons of the HUD and the uniforms.
#include <cctype>
#include <cstdio>
#include <cstring>

#include "cg_consolecmds.h"
#include "cg_hud.h"
#include "cg_overlays.h"

// Loads, starts and stops camera paths, and holds the rank icon table whose shader handles
// CG_LoadRankIcons fills in. Starting a camera checks the name, loads the path into slot 0 and
// only then switches on camera mode and the letterbox; a failure at either step goes through one
// routine that switches them off again. An initial camera can be stored by name and started once
// later. Slots from 1 up are handed out and returned separately, with cameraInuse as their record.
rankicon_t rankicons[NUM_RANKS][2] = {
    {{0, "gfx/hud/ranks/rank1", 128, 128}, {0, "models/players/temperate/common/rank1", 128, 128}},
    {{0, "gfx/hud/ranks/rank2", 128, 128}, {0, "models/players/temperate/common/rank2", 128, 128}},
    {{0, "gfx/hud/ranks/rank3", 128, 128}, {0, "models/players/temperate/common/rank3", 128, 128}},
    {{0, "gfx/hud/ranks/rank4", 128, 128}, {0, "models/players/temperate/common/rank4", 128, 128}},
    {{0, "gfx/hud/ranks/rank5", 128, 128}, {0, "models/players/temperate/common/rank5", 128, 128}},
    {{0, "gfx/hud/ranks/rank6", 128, 128}, {0, "models/players/temperate/common/rank6", 128, 128}},
    {{0, "gfx/hud/ranks/rank7", 128, 128}, {0, "models/players/temperate/common/rank7", 128, 128}},
    {{0, "gfx/hud/ranks/rank8", 128, 128}, {0, "models/players/temperate/common/rank8", 128, 128}},
    {{0, "gfx/hud/ranks/rank9", 128, 128}, {0, "models/players/temperate/common/rank9", 128, 128}},
    {{0, "gfx/hud/ranks/rank10", 128, 128},
     {0, "models/players/temperate/common/rank10", 128, 128}},
    {{0, "gfx/hud/ranks/rank11", 128, 128},
     {0, "models/players/temperate/common/rank11", 128, 128}},
};

namespace
{
kboolean cameraInuse[MAX_CAMERAS];
// An empty string means that no initial camera is pending.
char g_initialCamera[256];
int g_initialCameraStartBlack;

// Camera names come from the server: letters, digits, '_', '-' and inner '/' only, so the
// path stays below "cameras/".
bool cameraNameAllowed(const char* name)
{
    if (!name[0] || name[0] == '/')
        return false;
    // The cast is needed because isalnum is undefined for negative char values. "intro/cam1"
    // passes; "../x" fails at its first dot.
    for (const char* c = name; *c; c++)
        if (!std::isalnum((unsigned char)*c) && *c != '_' && *c != '-' && *c != '/')
            return false;
    return true;
}

void fadeToBlackAtOnce(void)
{
    CG_Fade(0, 0, 0, 255, 0, 0);
}

void cameraFailed(const char* path)
{
    // Undoes what a running camera may have set and sends the same stopCamera command as a normal
    // stop. The fade goes to alpha 0, so the screen is not left black.
    cg.cameraMode = kfalse;
    trap_SendClientCommand("stopCamera");
    trap_stopCamera(0);
    CG_Fade(0, 0, 0, 0, 0, 0);
    trap_Cvar_Set("cg_letterbox", "0");
    CG_Printf("Unable to load camera %s\n", path);
}
} // namespace

int CG_LoadCamera(const char* name)
{
    // Slot 0 is never handed out. A slot is marked only after its load succeeds, so a path that
    // fails is tried in every free slot before -1 is returned.
    for (int i = 1; i < MAX_CAMERAS; i++)
    {
        if (cameraInuse[i])
            continue;
        if (trap_loadCamera(i, name))
        {
            cameraInuse[i] = ktrue;
            return i;
        }
    }
    return -1;
}

void CG_FreeCamera(int camNum)
{
    // Only releases the mark and makes no call to the host. The -1 of a failed load is ignored.
    if (camNum >= 0 && camNum < MAX_CAMERAS)
        cameraInuse[camNum] = kfalse;
}

void CG_SetInitialCamera(const char* name, kboolean startBlack)
{
    K_strncpyz(g_initialCamera, name, sizeof(g_initialCamera));
    g_initialCameraStartBlack = startBlack;
}

void CG_StartInitialCamera(void)
{
    if (!g_initialCamera[0])
        return;
    char name[256];
    // The request is copied and cleared before the start, so it is used up even if the camera
    // fails to load.
    K_strncpyz(name, g_initialCamera, sizeof(name));
    g_initialCamera[0] = 0;
    CG_StartCamera(name, g_initialCameraStartBlack ? ktrue : kfalse);
}

void CG_StartCamera(const char* name, kboolean startBlack)
{
    char base[MAX_QPATH];
    // The name check refuses dots, so the extension has to go first: "intro" and "intro.camera"
    // both become "cameras/intro.camera".
    COM_StripExtension(name, base, sizeof(base));
    // Prefix and extension add 15 characters, so 16 extra bytes hold the longest base name.
    char path[MAX_QPATH + 16];
    if (!cameraNameAllowed(base))
    {
        char shown[MAX_QPATH];
        CG_PrintableText(base, shown, sizeof(shown));
        cameraFailed(shown);
        return;
    }
    std::snprintf(path, sizeof(path), "cameras/%s.camera", base);
    if (!trap_loadCamera(0, path))
    {
        cameraFailed(path);
        return;
    }
    cg.cameraMode = ktrue;
    if (startBlack)
        fadeToBlackAtOnce();
    trap_Cvar_Set("cg_letterbox", "1");
    trap_startCamera(0, cg.time);
}

void CG_StopCamera(void)
{
    cg.cameraMode = kfalse;
    trap_SendClientCommand("stopCamera");
    trap_stopCamera(0);
    trap_Cvar_Set("cg_letterbox", "0");
    // Black comes first and the clearing is scheduled after it, 500 later and over 2000; in the
    // reverse order the black would replace the clearing.
    fadeToBlackAtOnce();
    CG_Fade(0, 0, 0, 0, CG_TimeAfter(cg.time, 500), 2000);
}

// rank 1 has no icon
void CG_LoadRankIcons(void)
{
    // Row 0 keeps the shader handle 0 it has in the table.
    for (int i = 1; i < NUM_RANKS; i++)
        for (int kind = 0; kind < 2; kind++)
            rankicons[i][kind].shader = trap_R_RegisterShaderNoMip(rankicons[i][kind].iconname);
}
