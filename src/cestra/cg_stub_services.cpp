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
#include "cg_impact_particles.h"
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

void CG_DrawTracer(const vec3_t start, const vec3_t finish)
{
    (void)start, (void)finish;
}

// without the debris spawners a breaking fragment leaves no pieces
void CG_Explodef(vec3_t origin, vec3_t dir, int mass, int type, qhandle_t sound, int forceLowGrav,
                 qhandle_t shader)
{
    (void)origin, (void)dir, (void)mass, (void)type, (void)sound, (void)forceLowGrav, (void)shader;
}

// --- what the intermission runs: no debriefing, statistics dump or screenshot yet

// --- HUD blocks the overlay frame calls whose services are not built yet: each draws
// nothing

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

// without the impact particle generator a muzzle blast raises no smoke
void VKR_CG_ParticleTest(vec3_t origin, vec3_t direction, int count, int type, float alpha,
                         const vkr_impactParticleMedia_t* media)
{
    (void)origin, (void)direction, (void)count, (void)type, (void)alpha, (void)media;
}

// --- weapon cycling of the selection service, not built yet: the selection stays
void CG_NextWeapon_f(void) {}

void CG_PrevWeapon_f(void) {}

void CG_AltWeapon_f(void) {}

void CG_PrevWeaponInBank_f(void) {}
