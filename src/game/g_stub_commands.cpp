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
