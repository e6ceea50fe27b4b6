// Stand-ins for the client services not built yet (HUD and loading screen,
// configuration strings and server commands, entity presentation and events, scene
// submission, effects, light grid, weapons, menus). Each does nothing visible and answers
// what a client without that service would.
#include <cstdlib>

#include "cg_automap.h"
#include "cg_bullet_replay.h"
#include "cg_draw2d.h"
#include "cg_effects.h"
#include "cg_hud_status.h"
#include "cg_overlays.h"
#include "cg_players.h"

kboolean CG_EntOnFire(centity_t* cent)
{
    (void)cent;
    return kfalse;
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

kboolean CG_HudWidescreen(void)
{
    return kfalse;
}

void CG_SmokePuff(const vec3_t p, qhandle_t shader, int duration, float velocity, float accel,
                  float maxRoll, float alpha, float size)
{
    (void)p, (void)shader, (void)duration, (void)velocity, (void)accel, (void)maxRoll;
    (void)alpha, (void)size;
}

void CG_ForceTapOut_f(void) {}

// fireteam, score, statistics, chat, voice-chat and camera words
void CG_ServerCommandElsewhere(const char* word)
{
    (void)word;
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

// without the effect library's tag lookup no tag is found
int CG_GetOriginForTag(centity_t* cent, refEntity_t* parent, const char* tagName, int startIndex,
                       vec3_t org, vec3_t axis[3])
{
    (void)cent, (void)parent, (void)tagName, (void)startIndex, (void)org, (void)axis;
    return -1;
}

// --- panels the input modes route to, and what the HUD asks of them

void CG_SpeakerEditor_KeyHandling(int key, kboolean down)
{
    (void)key, (void)down;
}

void CG_SpeakerEditorMouseMove_Handling(int x, int y)
{
    (void)x, (void)y;
}

// without the scoreboard there is nothing pinned to close but the mode itself
void CG_ClosePinnedScoreboard(void)
{
    CG_EventHandling(0, kfalse);
}

void CG_ScoresUp_f(void) {}

// without the weapon media a weapon has no short name
const char* CG_WeaponDeployShortName(int weapon)
{
    (void)weapon;
    return "";
}

void CG_DrawTracer(const vec3_t start, const vec3_t finish)
{
    (void)start, (void)finish;
}

// without the quick-message popup General opens nothing
void CG_QuickFireteamMessage_f(void) {}

// without the client core's console commands the deployment menu and quick chat open nothing
void CG_LimboMenu_f(void) {}

void CG_QuickMessage_f(void) {}

// without the client core's key modes demo key mode is left by the input routing alone
void CG_keyOff_f(void) {}

// without the debris spawners a breaking fragment leaves no pieces
void CG_Explodef(vec3_t origin, vec3_t dir, int mass, int type, qhandle_t sound, int forceLowGrav,
                 qhandle_t shader)
{
    (void)origin, (void)dir, (void)mass, (void)type, (void)sound, (void)forceLowGrav, (void)shader;
}

// --- what the intermission runs: no debriefing, statistics dump or screenshot yet

void CG_dumpStats_f(void) {}

void CG_autoScreenShot_f(void) {}
// --- HUD blocks the overlay frame calls whose services are not built yet: each draws
// nothing

void CG_SpeakerEditorDraw(void) {}

// no score requests to keep up without the console's scores command
void CG_ScoresDown_f(void) {}

// without the weapon bar no carried weapon is listed
void CG_DrawPlayerWeaponBar(rectDef_t* rect, kboolean drawHighlighted, int align,
                            const vec4_t refcolor)
{
    (void)rect, (void)drawHighlighted, (void)align, (void)refcolor;
}

// --- markers of the compass and mortar services, not built yet: nothing is drawn

// without the bullet and impact renderers a replayed shot draws nothing
void CG_VKRBullet(vec3_t end, int source, vec3_t normal, int flesh, int victim, int other,
                  float water, int seed, int damage, vec3_t start, int predicted)
{
    (void)end, (void)source, (void)normal, (void)flesh, (void)victim, (void)other, (void)water;
    (void)seed, (void)damage, (void)start, (void)predicted;
}

void CG_VKRMissileHitWall(int weapon, int effect, vec3_t origin, vec3_t normal, vec3_t direction,
                          unsigned flags, int forceEffect, int materialIsType)
{
    (void)weapon, (void)effect, (void)origin, (void)normal, (void)direction, (void)flags;
    (void)forceEffect, (void)materialIsType;
}
