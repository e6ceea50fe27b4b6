// The node bot's senses and fighting: noticing enemies, aiming with a skill-dependent
// error, firing, reloading and dodging, death, the "followme" voice request, the event
// scan and `kickbot`.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "g_bot_nodebot.h"
#include "g_local.h"

#define EYE_TRACE_MASK      0x6000081
#define FOLLOW_REQUEST_DIST 600
#define EV_OBITUARY_NUMBER  70
#define EV_GLOBAL_SOUND_NUM 53
#define MOD_SELF_KILL       37
#define BOT_PMF_LIMBO       0x4000

// Milliseconds a bot waits before it turns on whoever hurt it. A skill outside 0 to 3 gets 450,
// the same as skill 1.
static int ReactionDelay(int skill)
{
    static const int delays[4] = {700, 450, 200, 50};
    return skill >= 0 && skill < 4 ? delays[skill] : 450;
}

// Reads the client's view height, so the entity must have a client; callers check that first.
static void Eye(const gentity_t* e, vec3_t eye)
{
    VectorCopy(e->r.currentOrigin, eye);
    eye[2] += (float)e->client->ps.viewheight;
}

// an eye-to-eye line that reaches the target
static bool SeesEye(gentity_t* ent, gentity_t* target)
{
    vec3_t from, to;
    Eye(ent, from);
    Eye(target, to);
    trace_t tr;
    // Without a box the trace is a thin line, and passing the bot's own number keeps it from
    // hitting itself. Anything else struck before the target, another player included, counts as
    // blocking the view.
    trap_Trace(&tr, from, nullptr, nullptr, to, ent->s.number, EYE_TRACE_MASK);
    return tr.entityNum == target->s.number;
}

// Both client pointers are tested before SeesEye, which would otherwise read a view height through
// null.
kboolean VKR_MyVisible(gentity_t* ent, gentity_t* target)
{
    return ent->client && target->client && SeesEye(ent, target) ? ktrue : kfalse;
}

kboolean VKR_MyInfront(gentity_t* ent, gentity_t* target)
{
    // Cosines of the widest angle from the view direction that still counts as in front: 0.174 is
    // about 80 degrees to either side, 0 is 90, and -0.216 is about 102, so higher skill sees
    // slightly behind itself.
    static const float thresholds[4] = {0.174f, 0.0f, -0.087f, -0.216f};
    const int skill = vkrBotInfo[ent->s.number].skill;
    vec3_t forward, dir;
    AngleVectors(ent->s.angles, forward, nullptr, nullptr);
    VectorSubtract(target->r.currentOrigin, ent->r.currentOrigin, dir);
    VectorNormalize(dir);
    return DotProduct(forward, dir) > (skill >= 0 && skill < 4 ? thresholds[skill] : 0.0f) ? ktrue
                                                                                           : kfalse;
}

// The result runs from 0 to 1: the cosine of the angle off the view direction, scaled down beyond
// 1024 units. A target straight ahead gives 1 at 500 units and 0.5 at 2048; one behind gives 0 at
// any range.
double VKR_BotViewProb(gentity_t* ent, gentity_t* target)
{
    vec3_t forward, dir;
    AngleVectors(ent->s.angles, forward, nullptr, nullptr);
    VectorSubtract(target->r.currentOrigin, ent->r.currentOrigin, dir);
    const double d = VectorLength(dir);
    VectorNormalize(dir);
    double c = DotProduct(forward, dir);
    c = c < 0 ? 0 : c;
    return c * 1024.0 / (d > 1024.0 ? d : 1024.0);
}

static bool AttackerIsEnemy(gentity_t* ent, int attacker)
{
    // A value of -1 is what ForgetEnemy and the death handler store for no attacker, so the range
    // test must come before the array is indexed.
    if (attacker < 0 || attacker > 1023 || attacker == ent->s.number || attacker >= MAX_GENTITIES)
    {
        return false;
    }
    gentity_t* other = &g_entities[attacker];
    return other->client && !OnSameTeam(ent, other);
}

static bool Noticeable(gentity_t* ent, gentity_t* e)
{
    if (!e->inuse || !e->client || e == ent || e->health <= 0)
    {
        return false;
    }
    const gclient_t* c = e->client;
    // An opponent is left alone until 7 seconds after its own vkrDamageSpawnTime, and the bot
    // notices nobody in the first second after its own.
    return c->sess.sessionTeam != ent->client->sess.sessionTeam &&
           c->sess.sessionTeam != TEAM_SPECTATOR && !(c->ps.pm_flags & BOT_PMF_LIMBO) &&
           level.time - c->vkrDamageSpawnTime >= 7000 &&
           level.time - ent->client->vkrDamageSpawnTime >= 1000;
}

// Two ways lead to an enemy. An attacker is taken once the reaction delay has passed, without any
// test of sight; otherwise the nearest visible opponent that wins its random draw is chosen. On
// kfalse ent->enemy is left as it was.
kboolean VKR_LocateEnemy(gentity_t* ent)
{
    vkrBotInfo_t* b = &vkrBotInfo[ent->s.number];
    const int attacker = ent->client->ps.persistant[PERS_ATTACKER];
    if (AttackerIsEnemy(ent, attacker))
    {
        // With skill 1 the delay is 450, so nine calls only count up and the tenth, at 9 * 50 =
        // 450, takes the attacker. While counting, control falls through to the scan below, which
        // may find an enemy sooner.
        if (b->reactionCount * 50 >= ReactionDelay(b->skill))
        {
            ent->enemy = &g_entities[attacker];
            b->reactionCount = 0;
            return ktrue;
        }
        b->reactionCount++;
    }
    gentity_t* best = nullptr;
    float bestDistance = 0;
    const int max = level.maxclients < MAX_CLIENTS ? level.maxclients : MAX_CLIENTS;
    for (int i = 0; i < max; i++)
    {
        gentity_t* e = &g_entities[i];
        if (!Noticeable(ent, e) || !SeesEye(ent, e))
        {
            continue;
        }
        // The chance applies to each call, so it builds up over time. With g_botvar at 1, a target
        // straight ahead within 1024 units has p = 0.1, and one at 2048 has 0.05.
        double p = g_botvar.value * VKR_BotViewProb(ent, e) * 0.1;
        // The present enemy passes any draw up to 1 and so is not lost to chance, but one with p
        // at 0, for example behind the bot, gets no such help.
        if (p != 0 && ent->enemy == e)
        {
            p = 1.1;
        }
        // no chance is never: a draw of exactly 0 must not beat it
        const double r = VKR_BotRandom();
        if (p <= 0 || !(r <= p))
        {
            continue;
        }
        const float d = Distance(ent->r.currentOrigin, e->r.currentOrigin);
        if (!best || d < bestDistance)
        {
            best = e;
            bestDistance = d;
        }
    }
    if (!best)
    {
        return kfalse;
    }
    ent->enemy = best;
    return ktrue;
}

// Turns the bot by writing ent->s.angles directly. The aim point starts from the enemy's origin,
// not its eyes, and is drawn anew on each call, so the error jitters from call to call.
void VKR_FaceEnemy(gentity_t* ent)
{
    gentity_t* enemy = ent->enemy;
    if (!enemy || !enemy->client)
    {
        return;
    }
    vec3_t aim;
    VectorCopy(enemy->r.currentOrigin, aim);
    // The two cases exclude each other: an enemy with both flags set is lowered by 56, not by 80.
    if (enemy->s.eFlags & 0x80000)
    {
        aim[2] -= 56;
    }
    else if (enemy->client->ps.pm_flags & 1)
    {
        aim[2] -= 24;
    }
    static const float horizontal[3] = {30, 30, 12}, vertical[3] = {30, 15, 4};
    const int skill = vkrBotInfo[ent->s.number].skill;
    // The error is in world units, so it matters less with distance. For skill 0 a draw of 0.75
    // shifts an axis by (1.5 - 1) * 30 = 15 units. Skill 3 has no table entry and aims exactly.
    if (skill >= 0 && skill <= 2)
    {
        aim[0] += (2 * VKR_BotRandom() - 1) * horizontal[skill];
        aim[1] += (2 * VKR_BotRandom() - 1) * horizontal[skill];
        aim[2] += (2 * VKR_BotRandom() - 1) * vertical[skill];
    }
    vec3_t dir;
    VectorSubtract(aim, ent->r.currentOrigin, dir);
    vectoangles(dir, ent->s.angles);
    // Or-ed in so that the other bits of this stat survive.
    ent->client->ps.stats[STAT_XP] |= vkrAimActive;
}

void VKR_AttackEnemy(gentity_t* ent, usercmd_t* cmd)
{
    vkrBotInfo_t* b = &vkrBotInfo[ent->s.number];
    // The enemy is in sight again, so the search timer is cleared; the next loss of sight then
    // starts a full four seconds.
    b->attackStartTime = 0;
    b->dodgeDirection = 0;
    b->reactionCount = 0;
    VKR_FaceEnemy(ent);
    const playerState_t* ps = &ent->client->ps;
    // An empty clip asks for a reload in place of the shot; one command never carries both.
    if (ps->ammoclip[BG_FindClipForWeapon(ps->weapon)] < 1)
    {
        cmd->wbuttons |= 8; // reload
    }
    else
    {
        cmd->buttons |= BUTTON_ATTACK;
    }
}

// The stored attacker has to go along with the enemy, or VKR_LocateEnemy could pick the same one
// again without seeing it.
static void ForgetEnemy(gentity_t* ent, int* state)
{
    ent->enemy = nullptr;
    ent->client->ps.persistant[PERS_ATTACKER] = -1;
    *state = BOTSTATE_IDLE;
}

// Fires while the enemy is visible. Once sight is lost the bot keeps facing the enemy's position
// and sidesteps for up to four seconds, then gives up and goes idle. A missing or dead enemy ends
// the attack at once.
void VKR_HandleAttackState(gentity_t* ent, int* state, usercmd_t* cmd)
{
    vkrBotInfo_t* b = &vkrBotInfo[ent->s.number];
    gentity_t* enemy = ent->enemy;
    if (!enemy || !enemy->client || enemy->health <= 0)
    {
        ForgetEnemy(ent, state);
        return;
    }
    if (SeesEye(ent, enemy))
    {
        VKR_AttackEnemy(ent, cmd);
        return;
    }
    // The first call without sight only starts the timer, picks a side at random and turns; the
    // sidestep begins with the next call.
    if (!b->attackStartTime)
    {
        b->attackStartTime = level.time;
        b->dodgeDirection = VKR_BotRandom() > 0.5f ? BOTDIR_LEFT : BOTDIR_RIGHT;
        VKR_FaceEnemy(ent);
        return;
    }
    // Sight lost at 10000 means searching up to 13999; the call at 14000 or later falls through
    // and drops the enemy.
    if (level.time - b->attackStartTime < 4000)
    {
        VKR_FaceEnemy(ent);
        // Players and doors count as obstacles here too, since only BOTMOVE_FREE allows the step.
        // A blocked call just swaps sides and does not strafe; the other side is tested on the
        // next call.
        if (VKR_CanMove(ent, b->dodgeDirection) == BOTMOVE_FREE)
        {
            cmd->rightmove = b->dodgeDirection == BOTDIR_RIGHT ? 127 : -127;
        }
        else
        {
            b->dodgeDirection = b->dodgeDirection == BOTDIR_LEFT ? BOTDIR_RIGHT : BOTDIR_LEFT;
        }
        // Negative upmove crouches on the ground but swims downward in deeper water, hence the
        // limit on waterlevel.
        if (ent->waterlevel <= 1)
        {
            cmd->upmove = -127;
        }
        return;
    }
    b->attackStartTime = 0;
    b->dodgeDirection = 0;
    ForgetEnemy(ent, state);
}

// Drops enemy, follow, give and revive targets, route and timers so that none of them carries over
// into the next life. Skill, mode, node numbers and the seen event times are kept.
void VKR_HandleDeathState(gentity_t* ent, int* state)
{
    vkrBotInfo_t* b = &vkrBotInfo[ent->s.number];
    gclient_t* client = ent->client;
    client->buttons = 0;
    client->wbuttons = 0;
    *state = BOTSTATE_DEAD;
    ent->enemy = nullptr;
    client->ps.persistant[PERS_ATTACKER] = -1;
    // Client 0 is a real player, so these fields need ENTITYNUM_NONE rather than 0 to mean nobody.
    b->followClient = b->giveTarget = b->reviveTarget = ENTITYNUM_NONE;
    b->dodgeDirection = 0;
    b->giveStep = b->reactionCount = b->giveSubstep = 0;
    b->routeCount = 0;
    b->linkFlags = 0;
    b->followTime = b->attackStartTime = b->wanderUntil = b->stallTime = b->nearNodeReached = 0;
    // Only the yaw is kept; pitch and roll are levelled in both the entity and the player state.
    ent->s.angles[PITCH] = ent->s.angles[ROLL] = 0;
    VectorSet(client->ps.viewangles, 0, ent->s.angles[YAW], 0);
}

// ---- server commands

static void FollowRequest(gentity_t* ent, int* state, const char* args)
{
    int mode = 0, speaker = 0, color = 0;
    char word[1024];
    // All four fields must be present or the request is ignored. The width 1023 leaves room for
    // the terminator in word, and speaker is checked before it indexes g_entities.
    if (sscanf(args, "%d %d %d %1023s", &mode, &speaker, &color, word) != 4 || speaker > 1023 ||
        speaker < 0 || speaker >= MAX_GENTITIES || K_stricmp(word, "followme"))
    {
        return;
    }
    // Fighting, giving, reviving or an earlier follow takes precedence, and a bot does not follow
    // its own call.
    if (*state == BOTSTATE_ATTACK || *state == BOTSTATE_FOLLOW || *state == BOTSTATE_GIVE ||
        *state == BOTSTATE_REVIVE || speaker == ent->s.number)
    {
        return;
    }
    // The limit itself is refused: a speaker 599 units away is followed, one at 600 is not.
    if (Distance(ent->r.currentOrigin, g_entities[speaker].r.currentOrigin) >= FOLLOW_REQUEST_DIST)
    {
        return;
    }
    vkrBotInfo_t* b = &vkrBotInfo[ent->s.number];
    b->followClient = (int16_t)speaker;
    b->followTime = level.time;
    *state = BOTSTATE_FOLLOW;
}

// Drains the bot's queue of server commands. Only vtchat has an effect; the others are read and
// dropped.
void VKR_BotParseServerCommand(gentity_t* ent, int* state)
{
    char text[1024];
    while (trap_BotGetServerCommand(ent->s.number, text, sizeof(text)))
    {
        text[sizeof(text) - 1] = '\0';
        char* args = strchr(text, ' ');
        // Cuts the text at the first space, leaving the command name in text and the rest in args.
        if (args)
        {
            *args++ = '\0';
            K_CleanStr(args);
        }
        if (!strcmp(text, "vtchat"))
        {
            // Without this a follow request could overwrite the state of a dead bot. Commands
            // behind this one are left for a later call.
            if (ent->client->ps.pm_type == PM_DEAD)
            {
                return;
            }
            FollowRequest(ent, state, args ? args : "");
        }
    }
}

// ---- events

static int EventNumber(const gentity_t* e)
{
    // Temporary event entities carry the number in their type: ET_EVENTS + 70 gives 70. Others
    // hold it in s.event, where the bits 0x300 only tell repeats apart, so 0x146 and 0x46 both
    // give 70.
    const int event = e->s.eType < ET_EVENTS + 1 ? e->s.event : e->s.eType - ET_EVENTS;
    return event & ~0x300;
}

void VKR_BotHandleEvents(gentity_t* ent, gentity_t* other)
{
    vkrBotInfo_t* b = &vkrBotInfo[ent->s.number];
    // The number indexes lastEventTime, so it is checked against the array size first.
    const int n = other->s.number;
    if (n < 0 || n >= MAX_GENTITIES || b->lastEventTime[n] == other->eventTime)
    {
        return;
    }
    b->lastEventTime[n] = other->eventTime;
    // obituaries of self-kills and dynamite announcements are noticed, not acted on
    (void)EventNumber(other);
}

void VKR_BotEvents(gentity_t* ent)
{
    for (int i = 0; i < level.num_entities && i < MAX_GENTITIES; i++)
    {
        if (g_entities[i].inuse)
        {
            VKR_BotHandleEvents(ent, &g_entities[i]);
        }
    }
}

// ---- kicking

int VKR_ClientNumberFromNameMatch(const char* name, int* matches)
{
    char wanted[32];
    K_strncpyz(wanted, name, sizeof(wanted));
    K_CleanStr(wanted);
    K_strlwr(wanted);
    int count = 0;
    for (int i = 0; i < level.maxclients && i < MAX_CLIENTS; i++)
    {
        const gclient_t* cl = &level.clients[i];
        if (cl->pers.connected != CON_CONNECTED)
        {
            continue;
        }
        char own[64];
        K_strncpyz(own, cl->pers.netname, sizeof(own));
        K_CleanStr(own);
        K_strlwr(own);
        if (strstr(own, wanted))
        {
            matches[count++] = i;
        }
    }
    return count;
}

void VKR_SvcmdKickBot(void)
{
    // The count includes the command itself, so a name with spaces has to be quoted.
    if (trap_Argc() != 2)
    {
        G_Printf("Usage:  kickbot <name>\n");
        return;
    }
    char name[MAX_TOKEN_CHARS];
    trap_Argv(1, name, sizeof(name));
    int matches[MAX_CLIENTS];
    const int count = VKR_ClientNumberFromNameMatch(name, matches);
    if (!count)
    {
        G_Printf("No bots found with that name.\n");
        return;
    }
    for (int i = 0; i < count; i++)
    {
        // The name search also returns human players; this test keeps them from being kicked.
        if (g_entities[matches[i]].r.svFlags & SVF_BOT)
        {
            VKR_ClearBotInfo(matches[i]);
            // Appended to the console buffer, so the kick runs after this loop, when the bot's
            // record has already been cleared.
            trap_SendConsoleCommand(EXEC_APPEND, va("clientkick %d\n", matches[i]));
            // bots added here were never counted up: the count stays at 0 or above
            vkrNumBots = vkrNumBots > 0 ? vkrNumBots - 1 : 0;
        }
    }
}
