// Who carries a capture flag.
#include "g_vexabot.h"

#include <cstring>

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
        if (e->client->flagParent == base && e->client->ps.powerups[powerup])
            return i;
    }
    return -1;
}
