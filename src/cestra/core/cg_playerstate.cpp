// Player-state transitions: what changed between two states of the local player becomes
// events, damage feedback, pain and heartbeat sounds, the low-ammo warning and the timers
// of firing, ducking, prone and stance.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "bg_items.h"
#include "cg_events.h"
#include "cg_playerstate.h"

namespace
{

// Compares the local player's new state ps with the old state ops and leaves the results in cg as
// timers, damage records, warnings and events. CG_TransitionPlayerState drives the rest: after a
// change of client it copies ps over ops, so the later comparisons see only what is altered
// afterwards, then it runs the firing, damage, respawn, sound, ammo, prone, event and stance steps
// in that order. With cg.mvTotalClients at 1 or more only the sound check runs. Most steps act on
// an edge, a value or flag bit that differs between the two states.
const int kFiringFlag = 0x80;
const int kProneMovingFlag = 0x100000;
const int kZoomingFlag = 0x40000;
const int kProneFlag = 0x80000;
// the shared movement flags' crouched bit (0x4 is the ladder flag)
const int kDuckedFlag = PMF_CROUCHED;
const int kStanceBit = 0x4000;
const int kActionBit = 0x20;
const int kSpectator = 3;

// another client's state: no jump smoothing, no voice sprite of the one followed before
void clientChanged(playerState_t* ps, playerState_t* ops)
{
    // measurePredictionError reads this flag and clears the smoothing error, so the jump from one
    // client's position to another's is not blended as a misprediction.
    cg.thisFrameTeleport = ktrue;
    cg.predictedPlayerEntity.voiceChatSpriteTime = 0;
    if (ps->clientNum >= 0 && ps->clientNum < MAX_CLIENTS)
        cg_entities[ps->clientNum].voiceChatSpriteTime = 0;
    // With both states equal, health, flags, events and stance show no difference in the rest of
    // the transition, so the previous client's values trigger nothing for the new one.
    std::memcpy(ops, ps, sizeof(*ops));
}

float randomSpread(void)
{
    // The remainder runs from 0 to 32767, so the result covers -1 to 1 with both ends included.
    return 2.0f * (float)(std::rand() % 32768) / 32767.0f - 1.0f;
}

float clampUnit(float v)
{
    return v < -1 ? -1 : v > 1 ? 1 : v;
}

void firingTime(const playerState_t* ps)
{
    if (ps->eFlags & kFiringFlag)
    {
        cg.weaponFireTime += cg.frametime;
        cg.lastFiredWeaponTime = 0;
        return;
    }
    // The sum is zeroed just below, so only the first call after the trigger is released can stamp
    // the time. With a frametime of 16, 32 firing frames give 512 and count as a long burst, while
    // 31 give 496 and do not.
    if (cg.weaponFireTime > 500)
        cg.lastFiredWeaponTime = cg.time;
    cg.weaponFireTime = 0;
}

void proneMoving(const playerState_t* ps, const playerState_t* ops)
{
    if (ps->eFlags & kProneMovingFlag)
    {
        // This is a state test, not an edge, so the command goes out on each call while prone
        // movement, zoom and weapon 20 coincide.
        if ((ps->eFlags & kZoomingFlag) && ps->weapon == 20)
            trap_SendConsoleCommand("-zoom\n");
        if (!(ops->eFlags & kProneMovingFlag))
            cg.proneMovingTime = cg.time;
    }
    else if (ops->eFlags & kProneMovingFlag)
        cg.proneMovingTime = CG_TimeSince(0, cg.time);
}

void stanceTimers(const playerState_t* ps, const playerState_t* ops)
{
    // Only a changed view height restarts the duck timer, and spectators never do. The change is
    // signed new minus old, so a drop from 40 to 16 stores -24.
    if (ps->viewheight != ops->viewheight && ps->persistant[PERS_TEAM] != kSpectator)
    {
        cg.duckChange = (float)((long long)ps->viewheight - ops->viewheight); // any heights
        cg.duckTime = cg.time;
    }
    if ((ps->pm_flags ^ ops->pm_flags) & kDuckedFlag)
    {
        if (ps->pm_flags & kDuckedFlag)
            cg.vkrWeaponDuckTime = CG_TimeAfter(cg.time, 50);
        else
        {
            // Here d is negative once the crouch stamp has passed; a stamp still ahead is left
            // alone. With CG_TimeSince as a plain difference, standing up at 1100 after a stamp of
            // 1050 gives d = -50 and stores 150 - 1100 = -950: the negative sign marks rising, and
            // the 150 is a head start because the crouch had only run for 50. Past 200 the full
            // move is used, with -50.
            int d = CG_TimeSince(cg.vkrWeaponDuckTime, cg.time);
            if (d < 0)
                cg.vkrWeaponDuckTime = CG_TimeSince(d < -200 ? -50 : d + 200, cg.time);
        }
    }
    if ((ps->eFlags ^ ops->eFlags) & kProneFlag)
        cg.vkrProneTime = (ps->eFlags & kProneFlag) ? cg.time : CG_TimeSince(0, cg.time);
    if ((ps->stats[8] ^ ops->stats[8]) & kStanceBit)
        cg.vkrStanceTime = (ps->stats[8] & kStanceBit) ? cg.time : CG_TimeSince(0, cg.time);
    if (!cg.vkrAimActive && ((ps->stats[8] ^ ops->stats[8]) & kActionBit))
    {
        // A press stamps a moment 200 ahead. On release d is held to at least -200, so a long hold
        // counts no more than 200, and a release before that moment has passed leaves the stamp
        // unchanged.
        if (ps->stats[8] & kActionBit)
            cg.vkrActionTransitionTime = CG_TimeAfter(cg.time, 200);
        else
        {
            int d = CG_TimeSince(cg.vkrActionTransitionTime, cg.time);
            if (d < 0)
                cg.vkrActionTransitionTime =
                    CG_TimeAfter(CG_TimeSince(d < -200 ? -200 : d, cg.time), 200);
        }
    }
}

} // namespace

void CG_CheckLocalSounds(playerState_t* ps, playerState_t* ops)
{
    // the server's numbers are compared in 64 bits: any of them may be at the ends of an int
    long long health = ps->stats[STAT_HEALTH];
    // A loss of one point stays silent: 100 to 99 does nothing, 100 to 98 plays pain. A dead
    // player, with health at 0 or below, makes no pain sound.
    if (health > 0 && health < (long long)ops->stats[STAT_HEALTH] - 1)
    {
        CG_PainEvent(&cg.predictedPlayerEntity, (int)health, kfalse);
        cg.painTime = cg.time;
    }
    if (health > 0 && ((long long)ps->holdable[2] - ops->holdable[2] > 60 ||
                       (long long)ps->holdable[3] - ops->holdable[3] > 30 ||
                       (long long)ps->holdable[4] - ops->holdable[4] > 30))
    {
        cg.vkrHeartbeatNext = cg.time;
        cg.vkrHeartbeatUntil = CG_TimeAfter(cg.time, 7500);
    }
}

// Sets the warning to 0 for enough ammo, 1 for low and 2 for none. With no weapon bits set it
// returns early and the earlier warning stands.
void CG_CheckAmmo(void)
{
    const playerState_t& ps = cg.snap->ps;
    if (!ps.weapons[0] && !ps.weapons[1])
        return;
    long long total = 0; // a thousand times a count from the server may pass an int
    for (int weapon = 0; weapon < 64; weapon++)
    {
        if (!(ps.weapons[weapon / 32] & (1 << (weapon % 32))))
            continue;
        int ammo = BG_FindAmmoForWeapon(weapon);
        if (ammo < 0 || ammo >= MAX_WEAPONS)
            continue;
        // Each round weighs 1000, so five rounds over all carried weapons pass 4999 and clear the
        // warning. Weapons that map to the same ammo index each add that count.
        total += 1000LL * ps.ammo[ammo];
        if (total > 4999)
        {
            cg.lowAmmoWarning = 0;
            return;
        }
    }
    cg.lowAmmoWarning = total == 0 ? 2 : 1;
}

void CG_DamageFeedback(int yawByte, int pitchByte, int damage)
{
    cg.attackerTime = cg.time;
    int health = cg.snap->ps.stats[STAT_HEALTH];
    // The kick weakens with health: damage 20 at health 100 gives 20 * 0.4 = 8. Health below 40
    // takes the full factor, which also keeps zero and negative health out of the division; the
    // result is then held between 5 and 10.
    float kick = (float)damage * (health < 40 ? 1.0f : 40.0f / (float)health);
    kick = kick < 5 ? 5 : kick > 10 ? 10 : kick;

    viewDamage_t* vd = nullptr;
    int index = 0;
    for (; index < MAX_VIEW_DAMAGE; index++)
        if ((long long)cg.viewDamage[index].damageTime + cg.viewDamage[index].damageDuration <
            cg.time) // a hit near the clock's end still holds its record
        {
            vd = &cg.viewDamage[index];
            break;
        }
    if (!vd)
        return; // every record still shows a hit

    // Both bytes at 255 mean a hit without direction: it is centred and only pitches the view.
    if (yawByte == 255 && pitchByte == 255)
    {
        vd->damageX = 0;
        vd->damageY = 0;
        cg.v_dmg_roll = 0;
        cg.v_dmg_pitch = -kick;
    }
    else
    {
        vec3_t angles = {(float)pitchByte / 255.0f * 360, (float)yawByte / 255.0f * 360, 0};
        vec3_t dir;
        AngleVectors(angles, dir, nullptr, nullptr);
        VectorSubtract(vec3_origin, dir, dir);
        float front = DotProduct(dir, cg.refdef.viewaxis[0]);
        float left = DotProduct(dir, cg.refdef.viewaxis[1]);
        float up = DotProduct(dir, cg.refdef.viewaxis[2]);
        float dist = std::sqrt(front * front + left * left);
        if (dist < 0.1f)
            dist = 0.1f;
        cg.v_dmg_roll = kick * left;
        cg.v_dmg_pitch = -kick * front;
        // The floor keeps the division positive for hits from the side or behind. With front -0.8
        // and left 0.5, -0.5 / 0.1 gives -5, which clampUnit brings to the edge at -1.
        if (front <= 0.1f)
            front = 0.1f;
        vd->damageX = -left / front + 0.3f * randomSpread();
        vd->damageY = up / dist + 0.3f * randomSpread();
    }
    vd->damageX = clampUnit(vd->damageX);
    vd->damageY = clampUnit(vd->damageY);
    vd->damageValue = kick;
    cg.v_dmg_time = VKR_HoldToInt((long long)cg.time + 500);
    vd->damageTime = cg.snap->serverTime;
    float duration = kick * 50;
    // A kick of 5 to 10 lasts 250 to 500; a centred mark stays three times as long, 750 to 1500.
    if (vd->damageX == 0 && vd->damageY == 0)
        duration *= 3;
    vd->damageDuration = VKR_HoldFloatToInt(duration);
    cg.damageIndex = index;
    cg.damageTime = cg.snap->serverTime;
}

void CG_CheckPlayerstateEvents(playerState_t* ps, playerState_t* ops)
{
    // the toggle bits tell a repeated event apart; its time, one the server cleared and raised
    // again between two snapshots this client saw
    bool newExternal =
        ps->externalEvent != ops->externalEvent || ps->externalEventTime != ops->externalEventTime;
    if (ps->externalEvent && newExternal && ps->clientNum >= 0 && ps->clientNum < MAX_CLIENTS)
    {
        centity_t* cent = &cg_entities[ps->clientNum];
        cent->currentState.event = ps->externalEvent;
        cent->currentState.eventParm = ps->externalEventParm;
        CG_EntityEvent(cent, cent->lerpOrigin);
    }
    centity_t* cent = &cg.predictedPlayerEntity;
    // sequences come from the server: counted wide so none at the ends of the range overflows
    const long long sequence = ps->eventSequence, oldSequence = ops->eventSequence;
    for (long long i = sequence - MAX_PS_EVENTS; i < sequence; i++)
    {
        int slot = (int)(i & (MAX_PS_EVENTS - 1));
        // Fresh events are those from the old sequence on; an older one is raised again only if
        // its slot now holds a different event. With 4 slots and sequences going from 10 to 12,
        // events 10 and 11 are fresh, while 8 and 9 are checked for replacement.
        bool fresh = i >= oldSequence;
        bool replaced = i > oldSequence - MAX_PS_EVENTS && ps->events[slot] != ops->events[slot];
        if (!fresh && !replaced)
            continue;
        cent->currentState.event = ps->events[slot];
        cent->currentState.eventParm = ps->eventParms[slot];
        CG_EntityEvent(cent, cent->lerpOrigin);
        cg.predictableEvents[i & 15] = cent->currentState.event;
        cg.eventSequence++;
    }
}

void CG_TransitionPlayerState(playerState_t* ps, playerState_t* ops)
{
    if (cg.mvTotalClients >= 1)
    {
        if (ps->clientNum != ops->clientNum)
            clientChanged(ps, ops);
        CG_CheckLocalSounds(ps, ops);
        return;
    }
    if (ps->clientNum != ops->clientNum)
    {
        clientChanged(ps, ops);
        // The copy made the spawn counts equal; lowering the old one makes the test below call
        // CG_Respawn when the view returns to the player's own client. The revive counts still
        // match, so it is passed kfalse.
        if (ps->clientNum == cg.clientNum)
            ops->persistant[PERS_SPAWN_COUNT]--;
    }
    firingTime(ps);
    if (ps->damageEvent != ops->damageEvent && ps->damageCount)
        CG_DamageFeedback(ps->damageYaw, ps->damagePitch, ps->damageCount);
    if (ps->persistant[PERS_SPAWN_COUNT] != ops->persistant[PERS_SPAWN_COUNT])
        CG_Respawn(ps->persistant[PERS_REVIVE_COUNT] != ops->persistant[PERS_REVIVE_COUNT]
                       ? ktrue
                       : kfalse);
    if (cg.mapRestart)
    {
        CG_Respawn(kfalse);
        cg.mapRestart = kfalse;
    }
    if (cg.snap->ps.pm_type != PM_INTERMISSION && ps->persistant[PERS_TEAM] != kSpectator)
        CG_CheckLocalSounds(ps, ops);
    CG_CheckAmmo();
    proneMoving(ps, ops);
    // Getting up from prone with weapon 62 selected forces the change to the state's nextWeapon.
    if ((ops->eFlags & kProneFlag) && !(ps->eFlags & kProneFlag) && cg.weaponSelect == 62)
        CG_FinishWeaponChange(62, ps->nextWeapon);
    CG_CheckPlayerstateEvents(ps, ops);
    stanceTimers(ps, ops);
}
