// Stand-ins for the client services not built yet (HUD and loading screen,
// configuration strings and server commands, entity presentation and events, scene
// submission, effects, light grid, weapons, menus). Each does nothing visible and answers
// what a client without that service would.
#include <cstdlib>

#include "cg_players.h"

void CG_DrawInformation(kboolean forcerefresh)
{
    (void)forcerefresh;
}

void CG_LoadingString(const char* s)
{
    (void)s;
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

// shell casings of the effects
void CG_MachineGunEjectBrass(centity_t* cent)
{
    (void)cent;
}

void CG_PanzerFaustEjectBrass(centity_t* cent)
{
    (void)cent;
}

void CG_SmokePuff(const vec3_t p, qhandle_t shader, int duration, float velocity, float accel,
                  float maxRoll, float alpha, float size)
{
    (void)p, (void)shader, (void)duration, (void)velocity, (void)accel, (void)maxRoll;
    (void)alpha, (void)size;
}

void CG_CenterPrint(const char* str, int y, int charWidth)
{
    (void)str, (void)y, (void)charWidth;
}

void CG_PriorityCenterPrint(const char* str, int y, int charWidth, int priority)
{
    (void)str, (void)y, (void)charWidth, (void)priority;
}

void CG_AddPMItem(int type, const char* message, qhandle_t shader)
{
    (void)type, (void)message, (void)shader;
}

void CG_ForceTapOut_f(void) {}

void CG_StatsDebugAddText(const char* text)
{
    (void)text;
}

void CG_ParseMapEntityInfo(int axisNumber, int alliedNumber)
{
    (void)axisNumber, (void)alliedNumber;
}

// fireteam, score, statistics, chat, voice-chat and camera words
void CG_ServerCommandElsewhere(const char* word)
{
    (void)word;
}

kboolean CG_Debriefing_ServerCommand(const char* cmd)
{
    (void)cmd;
    return kfalse;
}

void CG_AddEntityEffects(centity_t* cent)
{
    (void)cent;
}

// without the powerup effects a player is drawn as it is
void CG_AddRefEntityWithPowerups(refEntity_t* ent, int powerups, int team, entityState_t* es,
                                 const vec3_t fireRiseDir)
{
    (void)powerups, (void)team, (void)es, (void)fireRiseDir;
    trap_R_AddRefEntityToScene(ent);
}

// without the command map the coordinates stay as the map gives them
void CG_TransformToCommandMapCoord(float* coord_x, float* coord_y)
{
    (void)coord_x, (void)coord_y;
}
