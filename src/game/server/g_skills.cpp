// Skill levels and the score they add up to.
#include "g_local.h"

#include <climits>

void G_SetPlayerScore(gclient_t* client)
{
    int score = 0;
    for (int k = 0; k < SK_NUM_SKILLS; k++)
        score = VKR_TruncateNativeInteger((kext_t)score + (kext_t)client->sess.skillpoints[k]);
    client->ps.persistant[PERS_SCORE] = score;
}

int G_SkillFromPoints(float points)
{
    // a round counter at the end of the int range leaves points no int holds
    const int whole = VKR_HoldFloatToInt(points);
    return whole < INT_MAX ? whole + 1 : whole;
}

void G_SetPlayerSkill(gclient_t* client, int skill)
{
    static const float thresholds[] = {140, 90, 50, 20, 0};
    float points = client->sess.skillpoints[skill];
    for (int i = 0; i < 5; i++)
    {
        if (points >= thresholds[i])
        {
            client->sess.skill[skill] = 4 - i;
            break;
        }
    }
    G_SetPlayerScore(client);
}
