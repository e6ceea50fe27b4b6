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
#include "cg_impacts.h"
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

// without the small impact spawners of the entity presentation an impact throws no sparks,
// debris, dirt or ripples
void CG_VKRAddLocalBulletSparks(const vec3_t origin, const vec3_t dir, int speed, int duration,
                                int count, float randScale)
{
    (void)origin, (void)dir, (void)speed, (void)duration, (void)count, (void)randScale;
}

void CG_ZenraAddBulletParticles(const vec3_t origin, const vec3_t dir, int speed, int duration,
                                int count, float randScale)
{
    (void)origin, (void)dir, (void)speed, (void)duration, (void)count, (void)randScale;
}

void CG_AddDirtBulletParticles(const vec3_t origin, const vec3_t dir, int speed, int duration,
                               int count, qhandle_t shader, float randScale, float width,
                               float height, float alpha)
{
    (void)origin, (void)dir, (void)speed, (void)duration, (void)count, (void)shader;
    (void)randScale, (void)width, (void)height, (void)alpha;
}

void CG_AddDebris(const vec3_t origin, const vec3_t dir, int speed, int duration, int count)
{
    (void)origin, (void)dir, (void)speed, (void)duration, (void)count;
}

void CG_WaterRipple(qhandle_t shader, const vec3_t loc, const vec3_t dir, int size, int lifetime)
{
    (void)shader, (void)loc, (void)dir, (void)size, (void)lifetime;
}

// without the player's pose there are no bleed points: both are left as they were
void CG_GetBleedOrigin(vec3_t head_origin, vec3_t body_origin, int fleshEntityNum)
{
    (void)head_origin, (void)body_origin, (void)fleshEntityNum;
}
