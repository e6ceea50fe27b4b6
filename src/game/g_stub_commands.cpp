// Stand-ins for client commands and match flow (ranks, exit rules, votes,
// objectives, map experience, campaigns) and for weapon and gear loading until
// they land.
#include "g_local.h"

g_campaignInfo_t g_campaigns[MAX_CAMPAIGNS];

void ClientCommand(int clientNum)
{
    (void)clientNum;
}

void CheckExitRules(void) {}
void CheckKorvMP(void) {}
void CheckVote(void) {}

void G_VKRAssignObjective(int which)
{
    (void)which;
}

void tarsk_clearmapxp(void) {}
void tarsk_getmapxp(void) {}
void G_ParseCampaigns(void) {}

kboolean G_MapIsValidCampaignStartMap(void)
{
    return ktrue;
}

void G_LoadGearDef(void) {}
void G_LoadWeaponDef(void) {}

// ---- called by clients in the world ----

void CalculateRanks(void)
{
    // only the connected-client list the level frame walks, in slot order; the
    // ranking itself lands with the match flow
    level.numConnectedClients = 0;
    for (int i = 0; i < level.maxclients && i < MAX_CLIENTS; i++)
        if (level.clients[i].pers.connected != CON_DISCONNECTED)
            level.sortedClients[level.numConnectedClients++] = i;
}

void G_LeaveTank(gentity_t* ent, kboolean position)
{
    (void)ent;
    (void)position;
}

void StopFollowing(gentity_t* ent)
{
    (void)ent;
}

void Cmd_FollowCycle_f(gentity_t* ent, int dir)
{
    (void)ent;
    (void)dir;
}

void Cmd_SwapPlacesWithBot_f(gentity_t* ent, int botNum)
{
    (void)ent;
    (void)botNum;
}

kboolean G_IsWeaponDisabled(gentity_t* ent, weapon_t weapon)
{
    (void)ent;
    (void)weapon;
    return kfalse;
}

void G_UpdateSpawnCounts(void)
{
}

void FindIntermissionPoint(void)
{
}

void MoveClientToIntermission(gentity_t* ent)
{
    (void)ent;
}

void G_SendScore(gentity_t* ent)
{
    (void)ent;
}
