// Who carries a capture flag.
#include "g_vexabot.h"

#include <cstring>

// Finds who carries a capture flag and what state the flag is in. FlagPowerup recognises a flag
// item and gives its power-up, VkrFlagCarrier searches the living players for one who holds that
// power-up from the same base flag, and VkrReadFlagState combines this with the availability of
// the flag and its dropped copies. Nothing is stored, so the answers follow the live entities.
#define FLAG_DROPPED_ITEM 0x1000 // entity flag of an item dropped in the field
#define PMF_IN_LIMBO      0x4000

// the power-up a carrier of this flag runs, or 0 for no flag item
static int FlagPowerup(const gentity_t* flag)
{
    if (!flag->inuse || flag->s.eType != ET_ITEM || !flag->classname)
        return 0;
    if (!strcmp(flag->classname, "team_CTF_redflag"))
        return PW_REDFLAG;
    if (!strcmp(flag->classname, "team_CTF_blueflag"))
        return PW_BLUEFLAG;
    return 0;
}

int VkrFlagCarrier(const gentity_t* flag)
{
    if (!flag)
        return -1;
    const int powerup = FlagPowerup(flag);
    if (!powerup)
        return -1;
    // Players remember the base flag in flagParent, so a dropped copy is traced back to it first.
    // Base flag 300 searches for 300, and a copy whose otherEntityNum is 300 does the same.
    const int base = (flag->flags & FLAG_DROPPED_ITEM) ? flag->s.otherEntityNum : ENTINDEX(flag);
    if (base < MAX_CLIENTS || base >= MAX_GENTITIES || base >= level.num_entities)
        return -1;
    int limit = g_maxclients.integer;
    if (limit > MAX_CLIENTS)
        limit = MAX_CLIENTS;
    for (int i = 0; i < limit; i++)
    {
        const gentity_t* e = &g_entities[i];
        if (!e->inuse || !e->client || e->health <= 0)
            continue;
        if (e->client->ps.pm_flags & PMF_IN_LIMBO)
            continue;
        // Both tests are needed: the power-up alone could come from another flag of the same
        // colour.
        if (e->client->flagParent == base && e->client->ps.powerups[powerup])
            return i;
    }
    return -1;
}

static kboolean FlagAvailable(const gentity_t* flag)
{
    if (!flag->inuse || flag->s.density < 1 || (flag->flags & 0x1000000) ||
        (flag->r.svFlags & SVF_NOCLIENT) || !(flag->r.contents & CONTENTS_TRIGGER))
        return kfalse;
    const int state = flag->entstate;
    return state == STATE_INVISIBLE || state == STATE_UNDERCONSTRUCTION || state == 4 || state == 5
               ? kfalse
               : ktrue;
}

int VkrReadFlagState(const gentity_t* flag, int* owner)
{
    // Set before the early returns, so the caller reads -1 unless the flag is carried. owner
    // itself may be null.
    if (owner)
        *owner = -1;
    if (!flag || !FlagPowerup(flag))
        return S_FLAG_NOT_A_FLAG;
    const int carrier = VkrFlagCarrier(flag);
    if (carrier >= 0)
    {
        if (owner)
            *owner = carrier;
        return S_FLAG_CARRIED;
    }
    const kboolean dropped = (flag->flags & FLAG_DROPPED_ITEM) ? ktrue : kfalse;
    if (FlagAvailable(flag))
        return dropped ? S_FLAG_DROPPED : S_FLAG_AT_BASE;
    if (dropped)
        return S_FLAG_UNAVAILABLE;
    const int self = ENTINDEX(flag);
    // The base flag is not available and has no carrier, so look for a copy in the field that
    // points back to it. If 300 is hidden and an available copy 412 has otherEntityNum 300, the
    // answer for 300 is S_FLAG_DROPPED.
    for (int i = MAX_CLIENTS; i < level.num_entities && i < MAX_GENTITIES; i++)
    {
        const gentity_t* e = &g_entities[i];
        if ((e->flags & FLAG_DROPPED_ITEM) && FlagPowerup(e) == FlagPowerup(flag) &&
            e->s.otherEntityNum == self && FlagAvailable(e))
            return S_FLAG_DROPPED;
    }
    return S_FLAG_UNAVAILABLE;
}
