// Player state to entity state. Event counters wrap: their arithmetic is done
// on unsigned values so a wrap is never undefined.
#include "bg_playerstate.h"

#include "k_math.h"

// Copies a player state into an entity state, either for interpolated movement or for a short
// linear extrapolation. Both converters fill the position and view trajectories themselves, then
// call commonFields, which handles flags, events and powerups and ends in BG_VKRPlayerStateFields.
// The player state changes on the way: heavy-weapon flags, the disguise and the event counters are
// written back, so a second conversion does not add the same queued events to the ring again.
int BG_WeapToWeaponOnBack(int weapon)
{
    return weapon;
}

int BG_WeaponOnBackToWeap(int weapon)
{
    return weapon;
}

static inline int wrapAdd(int a, int b)
{
    return (int)((unsigned)a + (unsigned)b);
}

// The mask needs MAX_PS_EVENTS to be a power of two. Once the ring is full, a new event replaces
// the oldest.
void BG_AddPredictableEventToPlayerstate(int newEvent, int eventParm, playerState_t* ps)
{
    int slot = ps->eventSequence & (MAX_PS_EVENTS - 1);
    ps->events[slot] = newEvent;
    ps->eventParms[slot] = eventParm;
    ps->eventSequence = wrapAdd(ps->eventSequence, 1);
}

// the integer part; -2147483648 outside the 32-bit range
static float snapCoordinate(float v)
{
    return (float)VKR_TruncateNativeInteger((kext_t)v);
}

static void snapVector(vec3_t v)
{
    v[0] = snapCoordinate(v[0]);
    v[1] = snapCoordinate(v[1]);
    v[2] = snapCoordinate(v[2]);
}

// Everything but the position trajectory and the movement direction.
static void commonFields(playerState_t* ps, entityState_t* s)
{
    if (ps->pm_type == PM_INTERMISSION || ps->pm_type == PM_SPECTATOR ||
        ps->stats[STAT_HEALTH] <= -175)
    {
        s->eType = ET_INVISIBLE;
    }
    else
    {
        s->eType = ET_PLAYER;
    }
    s->number = ps->clientNum;

    s->legsAnim = ps->legsAnim;
    s->torsoAnim = ps->torsoAnim;
    s->clientNum = ps->clientNum;

    // heavy-weapon flags, written back into the player state too
    if (ps->eFlags & EFL_TAG_CONNECTED)
    {
        ps->eFlags &= ~(EFL_MG42_ACTIVE | EFL_AAGUN_ACTIVE);
    }
    else
    {
        ps->eFlags &= ~(EFL_MG42_ACTIVE | EFL_AAGUN_ACTIVE);
        if (ps->persistant[PERS_HWEAPON_USE] == 2)
        {
            ps->eFlags |= EFL_AAGUN_ACTIVE;
            // Clearing the disguise here, before the powerup bits are gathered below, also removes
            // it from the entity state in this same call.
            ps->powerups[PW_OPS_DISGUISED] = 0;
        }
        else if (ps->persistant[PERS_HWEAPON_USE] == 1)
        {
            ps->eFlags |= EFL_MG42_ACTIVE;
            ps->powerups[PW_OPS_DISGUISED] = 0;
        }
    }
    // The entity's dead flag follows from health alone; an EFL_DEAD left in the player state is
    // not passed on.
    s->eFlags = ps->eFlags & ~EFL_DEAD;
    if (ps->stats[STAT_HEALTH] <= 0)
    {
        s->eFlags |= EFL_DEAD;
    }

    // the single event
    if (ps->externalEvent)
    {
        // An external event takes the single slot, and a queued one waits, because
        // entityEventSequence does not advance in this branch.
        s->event = ps->externalEvent;
        s->eventParm = ps->externalEventParm;
    }
    else if (ps->entityEventSequence < ps->eventSequence)
    {
        int oldest = wrapAdd(ps->eventSequence, -MAX_PS_EVENTS);
        if (ps->entityEventSequence < oldest)
        {
            // Anything further back has been overwritten in the ring, so it is skipped.
            ps->entityEventSequence = oldest;
        }
        int slot = ps->entityEventSequence & (MAX_PS_EVENTS - 1);
        // The slot number above the low eight bits gives the same event another value in the next
        // slot: event 5 is 5 in slot 0 and 261 in slot 1.
        s->event = ps->events[slot] | (slot << 8);
        s->eventParm = ps->eventParms[slot];
        ps->entityEventSequence = wrapAdd(ps->entityEventSequence, 1);
    }

    // the event ring; of a longer run only the last MAX_EVENTS events stay in it, so the run
    // starts there (a sequence far ahead would otherwise take billions of steps)
    int first = ps->oldEventSequence;
    // Widened before subtracting, so counters far apart cannot overflow the difference.
    long long count = (long long)ps->eventSequence - first;
    if (count > MAX_EVENTS)
    {
        int skip = (int)(count - MAX_EVENTS);
        first = ps->eventSequence - MAX_EVENTS;
        // The entity's counter also moves over the dropped events and ends where a full copy
        // would: for a run three longer than MAX_EVENTS it gains 3 here and MAX_EVENTS in the
        // loop.
        s->eventSequence = wrapAdd(s->eventSequence, skip);
    }
    for (int seq = first; seq < ps->eventSequence; seq++)
    {
        int from = seq & (MAX_PS_EVENTS - 1);
        int to = s->eventSequence & (MAX_EVENTS - 1);
        s->events[to] = ps->events[from];
        s->eventParms[to] = ps->eventParms[from];
        s->eventSequence = wrapAdd(s->eventSequence, 1);
    }
    ps->oldEventSequence = ps->eventSequence;

    s->weapon = ps->weapon;
    s->groundEntityNum = ps->groundEntityNum;
    s->powerups = 0;
    for (int i = 0; i < MAX_POWERUPS; i++)
    {
        if (ps->powerups[i])
        {
            s->powerups |= 1 << i;
        }
    }
    s->nextWeapon = ps->nextWeapon;
    s->teamNum = ps->teamNum;
    s->aiState = ps->aiState;

    BG_VKRPlayerStateFields(ps, s);
}

void BG_PlayerStateToEntityState(playerState_t* ps, entityState_t* s, kboolean snap)
{
    s->pos.trType = TR_INTERPOLATE;
    VectorCopy(ps->origin, s->pos.trBase);
    s->apos.trType = TR_INTERPOLATE;
    VectorCopy(ps->viewangles, s->apos.trBase);
    if (snap)
    {
        snapVector(s->pos.trBase);
        snapVector(s->apos.trBase);
    }
    // Values above 128 stand for negative ones: 200 becomes -56, while 128 stays.
    s->angles2[YAW] = (float)(ps->movementDir > 128 ? ps->movementDir - 256 : ps->movementDir);
    commonFields(ps, s);
}

// The position runs on from time along the velocity for at most 50 milliseconds, then stops, while
// the view is still interpolated. Snapping cuts the base position and view angles to whole numbers
// but leaves the velocity exact.
void BG_PlayerStateToEntityStateExtraPolate(playerState_t* ps, entityState_t* s, int time,
                                            kboolean snap)
{
    s->pos.trType = TR_LINEAR_STOP;
    VectorCopy(ps->origin, s->pos.trBase);
    VectorCopy(ps->velocity, s->pos.trDelta);
    s->pos.trTime = time;
    s->pos.trDuration = 50;
    s->apos.trType = TR_INTERPOLATE;
    VectorCopy(ps->viewangles, s->apos.trBase);
    if (snap)
    {
        snapVector(s->pos.trBase);
        snapVector(s->apos.trBase);
    }
    s->angles2[YAW] = (float)ps->movementDir;
    commonFields(ps, s);
}

// hundredths of a degree plus 8000; 0 means none
static float freelookOffset(int slot)
{
    // 8150 gives 1.5 degrees and 7000 gives -10, so a slot can hold negative angles while 0 stays
    // free for none.
    return slot ? (float)(((double)slot - 8000) * 0.01) : 0.0f;
}

// a damage counter as level 0, 1 or 2
static int damageLevel(int counter)
{
    if (counter >= 67)
    {
        return 2;
    }
    return counter >= 34 ? 1 : 0;
}

void BG_VKRPlayerStateFields(const playerState_t* ps, entityState_t* s)
{
    s->angles2[ROLL] = ps->leanf;
    s->angles[PITCH] = freelookOffset(ps->holdable[VKR_HOLD_FREELOOK_PITCH]);
    s->angles[YAW] = freelookOffset(ps->holdable[VKR_HOLD_FREELOOK_YAW]);

    int bits = 0;
    if (ps->pm_flags & 0x1)
    {
        bits |= VKR_ES_CROUCHED;
    }
    if (ps->eFlags & EFL_PRONE)
    {
        bits |= VKR_ES_PRONE;
    }
    if (ps->stats[STAT_XP] & 0x20)
    {
        bits |= VKR_ES_MOVE_ANIM;
    }
    if (ps->stats[STAT_XP] & 0x100)
    {
        bits |= VKR_ES_BOMB;
    }
    if (ps->stats[STAT_VKR_FLAGS] & 0x100)
    {
        bits |= VKR_ES_VIP;
    }
    if (ps->stats[STAT_VKR_FLAGS] & 0x400)
    {
        bits |= VKR_ES_HOSTAGE;
    }
    if (ps->pm_flags & 0x4)
    {
        bits |= VKR_ES_ON_LADDER;
    }
    s->effect1Time = bits;

    // the weapon on the back shows only while another one is held
    s->effect2Time = 0;
    // With flag 0x100 or 0x400 set, the ones reported above as VIP and hostage, no back weapon is
    // shown at all.
    if (!(ps->stats[STAT_VKR_FLAGS] & (0x100 | 0x400)) &&
        ps->weapon != BG_WeaponOnBackToWeap(ps->holdable[VKR_HOLD_WEAPON_ON_BACK]))
    {
        s->effect2Time = ps->holdable[VKR_HOLD_WEAPON_ON_BACK];
    }

    s->effect3Time = ps->stats[VKR_STAT_CARRIED_STATE] & 0xff;

    static const int levelBits[3][3] = {{0, 0x2, 0x4}, {0, 0x8, 0x10}, {0, 0x20, 0x40}};
    // Each body part owns two bits, so the levels join without clashing: head counter 70, body 40
    // and legs 0 give 0x4 | 0x8 = 0xC.
    s->modelindex2 = levelBits[0][damageLevel(ps->holdable[VKR_HOLD_DAMAGE_HEAD])] |
                     levelBits[1][damageLevel(ps->holdable[VKR_HOLD_DAMAGE_BODY])] |
                     levelBits[2][damageLevel(ps->holdable[VKR_HOLD_DAMAGE_LEGS])];
}
