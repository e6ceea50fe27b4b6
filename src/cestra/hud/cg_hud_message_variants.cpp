// The limbo, follow and objective texts of the HUD drawn from a plain record and a record of
// callbacks, so they can be drawn and checked without the host. They show the same texts as
// the frame's own blocks, at the fixed positions.
#include "cg_hud.h"

namespace
{
const float kVariantWhite[4] = {1, 1, 1, 1};
const int kVariantObjectiveLineChars = 56;
const int kVariantLmsGametype = 5;
} // namespace

void VKR_DrawLimboMessage(const vkr_hud_messages_t* s, const vkr_hud_messages_api_t* api)
{
    if (!s || !api)
        return;
    if (s->health > 0 || (s->pmFlags & CG_PMF_LIMBO) || s->localTeam == TEAM_SPECTATOR ||
        !s->descriptiveText || s->gametype == kVariantLmsGametype)
        return;
    if (s->gametype == 2 || s->gametype == 7)
    {
        api->paint(8, 154, 0.2f, kVariantWhite,
                   va(api->translate("Press %s to open Deploment Menu"),
                      api->keyBinding("openlimbomenu")));
        api->paint(8, 168, 0.2f, kVariantWhite,
                   va(api->translate("Press %s to go into reinforcement queue"),
                      api->keyBinding("+moveup")));
        return;
    }
    const char* line =
        s->respawnsLeft == 0
            ? api->translate("No more reinforcements this round.")
            : va(api->translate("Reinforcements deploy in %d seconds."), api->reinforceTime());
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
    const char* name = s->viewedName ? s->viewedName : "";
    if (s->pmFlags & CG_PMF_LIMBO)
    {
        if (s->gametype == kVariantLmsGametype)
            return ktrue;
        const char* line;
        if (s->respawnsLeft != 0)
            line = va(api->translate("Deploying in %d seconds"), s->deploySeconds);
        else if (s->respawnsPenalty < 0)
            line = api->translate("No more deployments this round");
        else
            line = va(api->translate("Bonus Life! Deploying in %d seconds"),
                      s->respawnsPenalty * s->limboSeconds + api->reinforceTime());
        api->paint(8, 118, 0.25f, kVariantWhite, line);
        if (s->viewedClient != s->localClient)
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
    if (!s || !api || !s->oidPrintTime || !s->oidPrint)
        return kfalse;
    const float* fade = api->fade(s->oidPrintTime, 250);
    if (!fade)
        return kfalse;
    int y = 410 - 8 * s->oidPrintLines;
    for (const char* start = s->oidPrint; *start;)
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
        y += (int)(s->oidPrintCharWidth * 1.5f);
        start += n;
        if (*start == '\n')
            start++;
    }
    api->setColor(nullptr);
    return ktrue;
}
