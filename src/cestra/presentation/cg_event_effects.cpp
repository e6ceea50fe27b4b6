// The entity events that draw: bullet and missile impacts, explosions and fragments, sparks,
// smoke, oil and snow, camera shake, debug lines, HUD messages and the sounds that go with
// them. The switch in cg_events.cpp hands every event it does not play itself to here.
#include <cstdlib>

#include "cg_bullet_replay.h"
#include "cg_effects.h"
#include "cg_events.h"
#include "cg_explosions.h"
#include "cg_hud.h"
#include "cg_impacts.h"
#include "cg_tracers.h"
#include "cg_overlays.h"
#include "cg_scene.h"
#include "cg_soundscript.h"
#include "cg_weapons.h"

// Turns an entity event into drawing calls and sounds. CG_EffectEvent decodes a direction from
// eventParm and offers the event to impactEvent, then worldEvent, then the list of events that
// just print a name; the first to claim it ends the search, and the returned bool says whether it
// was recognised. The helpers unpack entity state fields whose meaning changes with the event, so
// a field must be read according to the event at hand. Several skip their work while
// cg.vkrPortalScopeRendering is set, yet the event still counts as handled.
extern vmCvar_t cg_debugEvents, cg_predictBullets;

namespace
{

// Given to CG_VKRBullet as the victim when the bullet struck a wall and no entity number applies.
const int kBulletWorldVictim = 1022;

void debugLine(const char* text)
{
    // The text is passed as an argument to a fixed format, so a percent sign in it would print as
    // it stands.
    if (cg_debugEvents.integer)
        CG_Printf("%s", text);
}

// Compares with the player state of the current snapshot, so while following someone this is the
// followed player. Without a snapshot the answer is false.
bool localShooter(int entityNum)
{
    return cg.snap && entityNum == cg.snap->ps.clientNum;
}

// For a flesh hit eventParm is the number of the entity struck, not a direction byte, so the
// decoded dir has no meaning there and a zero vector is passed. For a wall hit dir is the real
// direction and the victim is kBulletWorldVictim.
void bulletHit(centity_t* cent, bool flesh, vec3_t dir)
{
    entityState_t* es = &cent->currentState;
    vec3_t zero = {0, 0, 0};
    CG_VKRBullet(es->pos.trBase, es->otherEntityNum, flesh ? zero : dir, flesh ? 1 : 0,
                 flesh ? es->eventParm : kBulletWorldVictim, es->otherEntityNum2, 0, 0,
                 es->modelindex2, es->origin2, flesh ? 1 : 0);
}

// Adds the mortar effect after the ordinary impact, for weapon 60 alone. The third argument is -1
// when legsAnim is set and 3 otherwise, which keeps it apart from the 0 to 2 that EV_MORTAR_IMPACT
// picks at random.
void mortarShell(centity_t* cent, vec3_t position)
{
    if (cent->currentState.weapon == 60)
        CG_MortarImpact(cent, position, cent->currentState.legsAnim ? -1 : 3, ktrue);
}

void missileMiss(centity_t* cent, vec3_t position, vec3_t dir)
{
    const entityState_t* es = &cent->currentState;
    unsigned flags = 0;
    int force = 0;
    // Only weapon 1 carries surface flags in otherEntityNum2 and a force marker in modelindex2;
    // for other weapons those fields are not read and zeros are passed.
    if (es->weapon == 1)
    {
        flags = (unsigned)es->otherEntityNum2;
        force = es->modelindex2 == 1;
    }
    CG_VKRMissileHitWall(es->weapon, 0, position, dir, dir, flags, force, 0);
    mortarShell(cent, position);
}

// Weapons 63 and 22 keep their own impact and the rest are drawn as 18, so weapon 60, for example,
// becomes 18.
void largeMiss(centity_t* cent, vec3_t position, vec3_t dir)
{
    int weapon = cent->currentState.weapon;
    if (weapon != 63 && weapon != 22)
        weapon = 18;
    CG_VKRMissileHitWall(weapon, 0, position, dir, dir, 0, 0, 0);
}

void piercedWall(centity_t* cent, vec3_t dir)
{
    entityState_t* es = &cent->currentState;
    // Both conditions are needed: other players' shots, and one's own with prediction turned off,
    // have not been drawn yet and must be drawn from this event.
    if (localShooter(es->otherEntityNum) && cg_predictBullets.integer > 0)
        return; // the shot was drawn when it was predicted
    CG_VKRMissileHitWall(3, 1, es->pos.trBase, dir, dir, (unsigned)es->otherEntityNum2, 0, 1);
}

void railTrail(centity_t* cent)
{
    entityState_t* es = &cent->currentState;
    // This test comes first because a debug sample arrives as the same event and must not also
    // leave a trail.
    if (CG_VKRHitDebugEvent(es))
        return; // a hit-box sample of the server's hit detection
    int client = es->otherEntityNum2;
    // A client number outside the table gives a null clientInfo_t, so the array is not read out of
    // bounds; the trail is still requested.
    clientInfo_t* ci = (client >= 0 && client < MAX_CLIENTS) ? &cgs.clientinfo[client] : nullptr;
    CG_RailTrail(ci, es->origin2, es->pos.trBase, es->dmgFlags, es->effect3Time);
}

void gibPlayer(centity_t* cent, vec3_t dir)
{
    if (cg.vkrPortalScopeRendering)
        return;
    // A volume of 0 skips only the sound; the body is still broken up below.
    int volume = CG_EventGlobalSoundVolume();
    if (volume)
        trap_S_StartSoundVControl(cent->currentState.pos.trBase, -1, CG_CHAN_AUTO,
                                  trap_S_RegisterSound("sound/player/gib.wav", kfalse), volume);
    CG_GibPlayer(cent, cent->lerpOrigin, dir);
}

qhandle_t smokeShader(const centity_t* cent)
{
    return cent->currentState.density == 3 ? cg_fxMedia.smokePuffShaderdirty
                                           : cg_fxMedia.smokePuffShader;
}

// Draws a random number of sparks, from one up to density less one, or tracers if electric. A
// density of 5 gives n from 0 to 4 and, as 0 is raised to 1, a count of 1 to 4.
void sparks(centity_t* cent, bool electric)
{
    entityState_t* es = &cent->currentState;
    // A zero density is changed to 1 in the entity state itself, because the remainder below would
    // otherwise divide by zero.
    if (!es->density)
        es->density = 1;
    // any other negative density takes the remainder too: 0 up to its size less one
    int n = es->density == -1 ? 0 : CG_FxRand() % es->density;
    int count = n > 1 ? n : 1;
    for (int i = 0; i < count; i++)
    {
        if (!electric)
        {
            CG_ParticleSparks(es->origin, es->angles, es->frame, es->angles2[0], es->angles2[1],
                              es->angles2[2]);
            continue;
        }
        vec3_t dest;
        // Each axis is shifted by -16 to 15 units, so the tracers scatter in a small box around
        // the origin.
        for (int k = 0; k < 3; k++)
            dest[k] = es->origin[k] + (float)(CG_FxRand() % 32 - 16);
        CG_Tracer(es->origin, dest, 1);
    }
}

void emitter(centity_t* cent)
{
    const entityState_t* es = &cent->currentState;
    localEntity_t* le = CG_AllocLocalEntity();
    le->leType = LE_EMITTER;
    le->startTime = cg.time;
    // The lifetime of 20000 ms appears again in lifeRate as its inverse; change both together or
    // the fade will not match the end time.
    le->endTime = CG_TimeAfter(cg.time, 20000);
    le->lifeRate = 1.0f / 20000;
    le->pos.trType = TR_STATIONARY;
    VectorCopy(es->origin, le->pos.trBase);
    // origin2 travels in the base of the angles trajectory, as pos already holds the emitter's
    // place.
    VectorCopy(es->origin2, le->angles.trBase);
    le->ownerNum = 0;
}

// Shakes the view more strongly the closer the player is. onFireStart carries the range: at
// distance 250 with range 1000 the strength is 0.75, and at the edge it falls to 0.
void shake(centity_t* cent)
{
    if (cg.vkrPortalScopeRendering || !cg.snap)
        return;
    float range = (float)cent->currentState.onFireStart;
    float d = Distance(cg.snap->ps.origin, cent->lerpOrigin);
    // Printed before the range test, so debug output also shows shakes too far away to be felt.
    debugLine("EV_SHAKE\n");
    // Rejecting a range of zero or less also protects the division that follows.
    if (d > range || range <= 0)
        return;
    float strength = 1 - d / range;
    CG_StartShakeCamera(strength < 1 ? strength : 1);
}

void popupMessageEvent(centity_t* cent)
{
    const char* text = CG_GetPMItemText(cent);
    // Without a text no popup line is added, but the sound below is still requested.
    if (text)
        CG_AddPMItem(cent->currentState.effect1Time, text, CG_GetPMItemIcon(cent));
    CG_PlayPMItemSound(cent);
}

// Returns 0 when there is no snapshot yet, which hqMessage treats like the allied side, since only
// team 1 selects the axis voice.
int messageTeam(void)
{
    return cg.snap ? cgs.clientinfo[cg.snap->ps.clientNum].team : 0;
}

// the headquarters' answer to an artillery or airstrike request, by the local player's side
void hqMessage(centity_t* cent, const char* kind)
{
    const entityState_t* es = &cent->currentState;
    const char* side = messageTeam() == 1 ? "axis" : "allies";
    // Builds the last part of the script name from density: 0 is denied, 1 is an abort, 2 adds
    // nothing. Team 1 with kind ffe and density 1 gives axis_hq_ffe_abort.
    const char* outcome = es->density == 2 ? "" : es->density == 1 ? "_abort" : "_denied";
    // Other densities would have been given the denied ending above, so they are dropped before
    // anything plays.
    if (es->density < 0 || es->density > 2)
        return;
    // The last argument is the inverse of effect1Time: a nonzero value passes kfalse.
    CG_SoundPlaySoundScript(va("%s_hq_%s%s", side, kind, outcome), nullptr, -1,
                            es->effect1Time ? kfalse : ktrue);
}

void alertSpeaker(centity_t* cent)
{
    const entityState_t* es = &cent->currentState;
    // otherEntityNum2 is the command, 2 for on and 1 for off; any other value toggles the speaker
    // named by otherEntityNum.
    if (es->otherEntityNum2 == 2)
        CG_SetActiveOnScriptSpeaker(es->otherEntityNum);
    else if (es->otherEntityNum2 == 1)
        CG_UnsetActiveOnScriptSpeaker(es->otherEntityNum);
    else
        CG_ToggleActiveOnScriptSpeaker(es->otherEntityNum);
}

void medicCall(centity_t* cent, int volume)
{
    int number = cent->currentState.number;
    // A number that is not a client slot counts as team 0, which has no sound file, so the call
    // stays silent.
    int team = (number >= 0 && number < MAX_CLIENTS) ? cgs.clientinfo[number].team : 0;
    const char* name = team == 2   ? "sound/chat/allies/medic.wav"
                       : team == 1 ? "sound/chat/axis/medic.wav"
                                   : nullptr;
    if (name && volume)
        trap_S_StartSoundVControl(nullptr, number, CG_CHAN_VOICE,
                                  trap_S_RegisterSound(name, kfalse), volume);
}

// impacts, explosions and fragments; false when the event is not one of them
bool impactEvent(centity_t* cent, int event, vec3_t position, vec3_t dir)
{
    entityState_t* es = &cent->currentState;
    // Each case returns true even if its helper drew nothing, so the event is not offered to
    // worldEvent as well.
    switch (event)
    {
    case EV_BULLET_HIT_FLESH:
        debugLine("EV_BULLET_HIT_FLESH\n");
        bulletHit(cent, true, dir);
        return true;
    case EV_BULLET_HIT_WALL:
        debugLine("EV_BULLET_HIT_WALL\n");
        bulletHit(cent, false, dir);
        return true;
    case EV_MISSILE_HIT:
        debugLine("EV_MISSILE_HIT\n");
        // The struck entity's number comes from otherEntityNum, and a mortar shell gets its extra
        // effect afterwards.
        CG_MissileHitPlayer(cent, es->weapon, position, dir, es->otherEntityNum);
        mortarShell(cent, position);
        return true;
    case EV_MISSILE_MISS:
        debugLine("EV_MISSILE_MISS\n");
        missileMiss(cent, position, dir);
        return true;
    case EV_MISSILE_MISS_SMALL:
        debugLine("EV_MISSILE_MISS\n");
        CG_MissileHitWallSmall(es->weapon, 0, position, dir);
        return true;
    case EV_MISSILE_MISS_LARGE:
        debugLine("EV_MISSILE_MISS_LARGE\n");
        largeMiss(cent, position, dir);
        return true;
    case EV_VKR_BULLET_PIERCED_WALL:
        debugLine("EV_BULLET_PIERCED_WALL\n");
        piercedWall(cent, dir);
        return true;
    case EV_RAILTRAIL:
        railTrail(cent);
        return true;
    case EV_MORTAR_IMPACT:
        debugLine("EV_MORTAR_IMPACT\n");
        // The remainder picks one of three variants, 0 to 2, and kfalse marks this as different
        // from the call in mortarShell.
        CG_MortarImpact(cent, position, CG_FxRand() % 3, kfalse);
        return true;
    case EV_MORTAR_MISS:
        debugLine("EV_MORTAR_MISS\n");
        CG_MortarMiss(cent, position);
        return true;
    case EV_MORTAREFX:
        debugLine("EV_MORTAREFX\n");
        CG_MortarEFX(cent);
        return true;
    case EV_GIB_PLAYER:
        debugLine("EV_GIB_PLAYER\n");
        gibPlayer(cent, dir);
        return true;
    case EV_EXPLODE:
        debugLine("EV_EXPLODE\n");
        CG_Explode(cent, position, dir, 0);
        return true;
    case EV_RUBBLE:
        debugLine("EV_RUBBLE\n");
        CG_Rubble(cent, position, dir, 0);
        return true;
    case EV_EFFECT:
        debugLine("EV_EFFECT\n");
        CG_Effect(cent, position, dir);
        return true;
    case EV_SHARD:
        debugLine("EV_SHARD\n");
        CG_Shard(cent, position, dir);
        return true;
    case EV_JUNK:
    {
        // Throws three to five pieces: the base of 3 plus a remainder of 0 to 2.
        int count = 3 + CG_FxRand() % 3;
        for (int i = 0; i < count; i++)
            CG_ShardJunk(cent, position, dir);
        return true;
    }
    case EV_DEBRIS:
        // Debris takes its vector from origin2, not from the direction decoded out of eventParm.
        CG_Debris(cent, position, es->origin2);
        return true;
    default:
        return false;
    }
}

// particles, world effects and messages; false when the event is not one of them
bool worldEvent(centity_t* cent, int event, int volume)
{
    entityState_t* es = &cent->currentState;
    // Unlike impactEvent, these cases get neither the position nor the decoded direction; they
    // take what they need from the entity state.
    switch (event)
    {
    case EV_SMOKE:
        debugLine("EV_SMOKE\n");
        CG_ParticleSmoke(smokeShader(cent), cent);
        return true;
    case EV_SPARKS:
    case EV_SPARKS_ELECTRIC:
        // Both events share one helper, and the comparison tells it whether to draw tracers in
        // place of particles.
        sparks(cent, event == EV_SPARKS_ELECTRIC);
        return true;
    case EV_EMITTER:
        emitter(cent);
        return true;
    case EV_OILPARTICLES:
        CG_Particle_OilParticle(cg_fxMedia.oilParticle, es->origin, es->origin2, es->time,
                                es->density);
        return true;
    case EV_OILSLICK:
        CG_Particle_OilSlick(cg_fxMedia.oilSlick, cent);
        return true;
    case EV_OILSLICKREMOVE:
        CG_OilSlickRemove(cent);
        return true;
    case EV_MG42EFX:
        CG_MG42EFX(cent);
        return true;
    case EV_SNOW_ON:
    case EV_SNOW_OFF:
        CG_SnowLink(cent, event == EV_SNOW_ON ? ktrue : kfalse);
        return true;
    case EV_SNOWFLURRY:
        CG_ParticleSnowFlurry(cg_fxMedia.snowShader, cent);
        return true;
    case EV_CONCUSSIVE:
        CG_Concussive(cent);
        return true;
    case EV_DUST:
        CG_ParticleDust(cent, es->origin, es->angles);
        return true;
    case EV_RUMBLE_EFX:
        CG_RumbleEfx(es->angles[0], es->angles[1]);
        return true;
    case EV_GUNSPARKS:
        // The third component of angles2 is a number stored as a float, so it is brought into int
        // range before being passed on.
        CG_AddBulletParticles(es->origin, es->angles, VKR_HoldFloatToInt(es->angles2[2]), 800,
                              es->density, 1.0f);
        return true;
    case EV_FLAMETHROWER_EFFECT:
        // The direction of the flame is taken from the base of the apos trajectory, not from an
        // angle field.
        CG_FireFlameChunks(cent, es->origin, es->apos.trBase, 0.6f, 2);
        return true;
    case EV_SHAKE:
        shake(cent);
        return true;
    case EV_DEBUG_LINE:
        debugLine("EV_DEBUG_LINE\n");
        CG_Beam(cent);
        return true;
    case EV_DISGUISE_SOUND:
        // Played on the entity's own weapon channel, with no fixed origin, so the sound follows
        // the entity; the decay sound below has a fixed place and no entity.
        if (!cg.vkrPortalScopeRendering)
            trap_S_StartSound(nullptr, es->number, CG_CHAN_WEAPON,
                              trap_S_RegisterSound("sound/misc/uniform_pickup.wav", kfalse));
        return true;
    case EV_BUILDDECAYED_SOUND:
        if (!cg.vkrPortalScopeRendering)
            trap_S_StartSound(cent->lerpOrigin, -1, CG_CHAN_AUTO,
                              trap_S_RegisterSound("sound/misc/build_decayed.wav", kfalse));
        return true;
    case EV_ALERT_SPEAKER:
        debugLine("EV_ALERT_SPEAKER\n");
        alertSpeaker(cent);
        return true;
    case EV_POPUPMESSAGE:
        popupMessageEvent(cent);
        return true;
    case EV_ARTYMESSAGE:
        hqMessage(cent, "ffe");
        return true;
    case EV_AIRSTRIKEMESSAGE:
        hqMessage(cent, "airstrike");
        return true;
    case EV_MEDIC_CALL:
        // The volume is the one handed to CG_EffectEvent by its caller; zero mutes the call.
        medicCall(cent, volume);
        return true;
    default:
        return false;
    }
}

// events that only print their names in debug mode
const char* quietEventName(int event)
{
    // Some printed names differ from the constants, for example EV_VKR_PLANT prints
    // EV_FIRE_WEAPON_DYNAMITE, so search the debug output for the string and not for the enum
    // name.
    switch (event)
    {
    case EV_LOSE_HAT:
        return "EV_LOSE_HAT\n";
    case EV_VENOM:
        return "EV_VENOM\n";
    case EV_MG42BULLET_HIT_FLESH:
        return "EV_MG42BULLET_HIT_FLESH\n";
    case EV_MG42BULLET_HIT_WALL:
        return "EV_MG42BULLET_HIT_WALL\n";
    case EV_VKR_PLANT:
        return "EV_FIRE_WEAPON_DYNAMITE\n";
    case EV_VKR_DEFUSE:
        return "EV_FIRE_WEAPON_DISARM\n";
    case EV_VKR_OBJECTIVE_START:
        return "EV_FIRE_WEAPON_ACTIVATE\n";
    case EV_VKR_OBJECTIVE_STOP:
        return "EV_FIRE_WEAPON_ACTIVATE_STOPPED\n";
    case EV_VKR_OBJECTIVE_COMPLETE:
        return "EV_FIRE_WEAPON_ACTIVATE_COMPLETE\n";
    case EV_MG42_FIXED:
        return "EV_MG42_FIXED\n";
    default:
        return nullptr;
    }
}

} // namespace

// Entry point for drawing events. True means the event was recognised, even if nothing was shown;
// false tells the caller that nobody here knows it.
bool CG_EffectEvent(centity_t* cent, int event, vec3_t position, int volume)
{
    vec3_t dir;
    // Decoded before the event is known, so dir is only meaningful for events that store a
    // direction byte in eventParm.
    ByteToDir(cent->currentState.eventParm, dir);
    // The order matters little for the result, as the two switches share no event, but worldEvent
    // runs only if impactEvent declined.
    if (impactEvent(cent, event, position, dir) || worldEvent(cent, event, volume))
        return true;
    const char* quiet = quietEventName(event);
    if (quiet)
    {
        // The event is claimed whether or not debugging is on; only the printing depends on
        // cg_debugEvents.
        debugLine(quiet);
        return true;
    }
    // item respawns, teleports and book popups draw nothing
    return event == EV_ITEM_RESPAWN || event == EV_ITEM_POP || event == EV_PLAYER_TELEPORT_IN ||
           event == EV_PLAYER_TELEPORT_OUT || event == EV_POPUP || event == EV_POPUPBOOK ||
           event == EV_GIVEPAGE;
}
