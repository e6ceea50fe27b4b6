// Stand-ins for the client services not built yet (HUD and loading screen,
// configuration strings and server commands, entity presentation and events, scene
// submission, effects, light grid, weapons, menus). Each does nothing visible and answers
// what a client without that service would. The server information reader keeps only the
// keys the core needs until the configuration-string service replaces it.
#include <cstdlib>

#include "cg_local.h"

void CG_DrawInformation(kboolean forcerefresh)
{
    (void)forcerefresh;
}

void CG_LoadingString(const char* s)
{
    (void)s;
}

void CG_ParseServerinfo(void)
{
    const char* info = CG_ConfigString(0);
    cgs.gametype = std::atoi(Info_ValueForKey(info, "g_gametype"));
    cgs.maxclients = std::atoi(Info_ValueForKey(info, "sv_maxclients"));
    K_strncpyz(cgs.rawmapname, Info_ValueForKey(info, "mapname"), sizeof(cgs.rawmapname));
    Com_sprintf(cgs.mapname, sizeof(cgs.mapname), "maps/%s.bsp", cgs.rawmapname);
}

void CG_ExecuteNewServerCommands(int latestSequence)
{
    // nothing reads server commands yet: take them from the host so its window moves on
    while (cgs.serverCommandSequence < latestSequence)
        trap_GetServerCommand(++cgs.serverCommandSequence);
}

void CG_TransitionPlayerState(playerState_t* ps, playerState_t* ops)
{
    (void)ps;
    (void)ops;
}

void CG_CheckEvents(centity_t* cent)
{
    (void)cent;
}

kboolean CG_EntOnFire(centity_t* cent)
{
    (void)cent;
    return kfalse;
}

void CG_ResetPlayerEntity(centity_t* cent)
{
    (void)cent;
}

void CG_AddPacketEntities(void) {}

// the scene as the view computed it; the sky portal, scope picture and 2D overlay are not
// drawn yet
void CG_DrawActive(stereoFrame_t stereoView)
{
    (void)stereoView;
    trap_R_RenderScene(&cg.refdef);
}

void CG_AdjustPositionForMover(const vec3_t in, int moverNum, int fromTime, int toTime, vec3_t out,
                               vec3_t outDeltaAngles)
{
    (void)moverNum;
    (void)fromTime;
    (void)toTime;
    VectorCopy(in, out);
    VectorClear(outDeltaAngles);
}

void CG_EventHandling(int type, kboolean fForced)
{
    (void)type;
    (void)fForced;
}

void CG_ObjectivePrint(const char* str, int charWidth)
{
    (void)str;
    (void)charWidth;
}

kboolean CG_HudWidescreen(void)
{
    return kfalse;
}

void CG_Fade(int r, int g, int b, int a, int time, int duration)
{
    (void)r, (void)g, (void)b, (void)a, (void)time, (void)duration;
}

void CG_FinishWeaponChange(int lastweap, int newweap)
{
    (void)lastweap;
    (void)newweap;
}

kboolean CG_DrawMultiview(void)
{
    return kfalse;
}

float VKR_CG_Deafness(void)
{
    return 0;
}

void VKR_CG_LightForPointDirected(const vec3_t point, const vec3_t normal, vec3_t light)
{
    (void)point;
    (void)normal;
    VectorClear(light);
}

kboolean CG_CalcMuzzlePoint(int entityNum, vec3_t muzzle)
{
    (void)entityNum;
    VectorClear(muzzle);
    return kfalse;
}

void CG_SmokePuff(const vec3_t p, qhandle_t shader, int duration, float velocity, float accel,
                  float maxRoll, float alpha, float size)
{
    (void)p, (void)shader, (void)duration, (void)velocity, (void)accel, (void)maxRoll;
    (void)alpha, (void)size;
}
