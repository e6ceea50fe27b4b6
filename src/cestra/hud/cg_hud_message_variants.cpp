// The limbo, follow and objective texts of the HUD drawn from a plain record and a record of
// callbacks, so they can be drawn and checked without the host. They show the same texts as
// the frame's own blocks, at the fixed positions.
#include "cg_hud.h"

namespace
{
const float kVariantWhite[4] = {1, 1, 1, 1};
const int kVariantObjectiveLineChars = 56;
const int kVariantLmsGametype = 5;

// the wave count comes from the reinforcement callback, the penalty lives from the followed
// team's limbo time
const char* variantDeploymentLine(const vkr_hud_messages_t* s, const vkr_hud_messages_api_t* api)
{
    int limbo = s->followTeam == TEAM_AXIS ? s->redTime : s->blueTime;
    if (s->respawns != 0)
        return va(api->translate("Deploying in %d seconds"), api->reinforceTime());
    if (s->penalty < 0)
        return api->translate("No more deployments this round");
    return va(api->translate("Bonus Life! Deploying in %d seconds"),
              VKR_HoldToInt((long long)s->penalty * (limbo / 1000) + api->reinforceTime()));
}
} // namespace

void VKR_DrawLimboMessage(const vkr_hud_messages_t* s, const vkr_hud_messages_api_t* api)
{
    if (!s || !api)
        return;
    if (s->health > 0 || (s->pmFlags & CG_PMF_LIMBO) || s->localTeam == TEAM_SPECTATOR ||
        !s->descriptive || s->gameType == kVariantLmsGametype)
        return;
    if (s->gameType == 2 || s->gameType == 7)
    {
        api->paint(8, 154, 0.2f, kVariantWhite,
                   va(api->translate("Press %s to open Deploment Menu"),
                      api->keyBinding("openlimbomenu")));
        api->paint(8, 168, 0.2f, kVariantWhite,
                   va(api->translate("Press %s to go into reinforcement queue"),
                      api->keyBinding("+moveup")));
        return;
    }
    const char* line = s->respawns == 0 ? api->translate("No more reinforcements this round.")
                                        : va(api->translate("Reinforcements deploy in %d seconds."),
                                             api->reinforceTime());
    api->smallText(8, 118, line, kVariantWhite);
}

kboolean VKR_DrawFollow(const vkr_hud_messages_t* s, const vkr_hud_messages_api_t* api)
{
    if (!s || !api)
        return kfalse;
    if (api->viewing && api->viewing())
        return ktrue;
    if (!(s->pmFlags & CG_PMF_FOLLOW))
        return kfalse;
    const char* name = s->name ? s->name : "";
    if (s->pmFlags & CG_PMF_LIMBO)
    {
        // the last-man-standing rounds have no deployment wave, yet the follow line stays
        if (s->gameType != kVariantLmsGametype)
            api->paint(8, 118, 0.25f, kVariantWhite, variantDeploymentLine(s, api));
        if (s->client != s->localClient)
            api->paint(8, 136, 0.25f, kVariantWhite,
                       va("(%s %s)", api->translate("Following"), name));
        return ktrue;
    }
    api->paint(8, 118, 0.25f, kVariantWhite, api->translate("Following"));
    api->paint(84, 118, 0.25f, kVariantWhite, name);
    return ktrue;
}

kboolean VKR_DrawObjectiveInfo(const vkr_hud_messages_t* s, const vkr_hud_messages_api_t* api)
{
    if (!s || !api || !s->objectiveTime || !s->objective)
        return kfalse;
    const float* fade = api->fade(s->objectiveTime, 250);
    if (!fade)
        return kfalse;
    int y = 410 - 8 * s->objectiveLines;
    for (const char* start = s->objective; *start;)
    {
        char line[kVariantObjectiveLineChars + 1];
        int n = 0;
        while (start[n] && start[n] != '\n' && n < kVariantObjectiveLineChars)
        {
            line[n] = start[n];
            n++;
        }
        line[n] = 0;
        int width = api->width(line, 0.2f);
        api->paint((float)(426 - width / 2), (float)y, 0.2f, fade, line);
        y += (int)(s->objectiveCharWidth * 1.5f);
        start += n;
        if (*start == '\n')
            start++;
    }
    api->setColor(nullptr);
    return ktrue;
}
