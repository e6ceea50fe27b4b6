// The per-think driver of a built-in bot, its entity events and inventory, and the hooks the
// live game calls on bot clients: blocked, intermission, team change, kill, pain, death,
// prisoner of war and weapon pickup.
#include "ai_combat.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include "ai_names.h"
#include "ai_goals.h"
#include "ai_nodes.h"
#include "ai_script.h"
#include "ai_voicechat.h"
#include "g_clients.h"
#include "g_cmds.h"

// Runs one think of a bot from start to end and records what the game reports in between.
// BotDeathmatchAI drives the think: it brings the bot's record up to date from the player state
// and snapshot events, settles class and weapon, makes sure an AI node is set, then runs the nodes
// and after them the script. The hooks come from outside the think; they find the bot's entry in
// botstates by client number, leave times, counts or flags there, or ask for voice chats.
int gametype;
int max_bspmodelindex;
// One pair for all bots: whichever bot last handled a teleport-in event in BotCheckEvents set
// these.
vec3_t lastteleport_origin;
float lastteleport_time;
char nodeswitch[MAX_NODESWITCHES + 1][144];
int numnodeswitches;

namespace
{
constexpr int kTeleportBit = 4;
constexpr kboolean kVoiceOnly = (kboolean)2;

int RandomMs(int range)
{
    return rand() % range;
}

bool OutsideTeamGames()
{
    return g_gametype.integer != 0 && g_gametype.integer != 1;
}

// An entry is returned whether or not a bot is using it; hooks that need a running bot test inuse
// themselves.
bot_state_t* RecordOf(int client)
{
    if (client < 0 || client >= MAX_BOTSTATES)
        return nullptr;
    return &botstates[client];
}

// a defended flag or checkpoint within reach of the bot
bool DefendingObjectiveNearby(bot_state_t* bs)
{
    const int num = bs->defendgoal.entitynum;
    // Numbers below MAX_CLIENTS are players, not objectives, which also rules out a goal cleared
    // to entity 0.
    if (num < MAX_CLIENTS || num >= MAX_GENTITIES)
        return false;
    const gentity_t* ent = &g_entities[num];
    if (!ent->inuse || !ent->classname)
        return false;
    static const char* const kinds[] = {"team_CTF_redflag", "team_CTF_blueflag", "trigger_flagonly",
                                        "team_KORV_checkpoint"};
    bool known = false;
    for (const char* kind : kinds)
        known = known || !K_stricmp(ent->classname, kind);
    if (!known)
        return false;
    // Both sides are squared to spare the root: 1048576 is 1024 * 1024, so the bot counts as near
    // up to 1024 units away.
    return VectorDistanceSquared(bs->origin, bs->defendgoal.origin) <= 1048576.0f;
}

float HealthRatio(const bot_state_t* bs)
{
    const gentity_t* ent = &g_entities[bs->client];
    // Without a client or a maximum the ratio is 0, which keeps the division defined and reads as
    // badly hurt in BotCheckVoiceChats.
    const int maxHealth = ent->client ? ent->client->ps.stats[STAT_MAX_HEALTH] : 0;
    return maxHealth > 0 ? (float)ent->health / (float)maxHealth : 0.0f;
}

int TimedGoalFinder(bot_state_t* bs)
{
    trap_Cvar_Update(&bot_findgoal);
    const int started = trap_Milliseconds();
    const int found = bot_findgoal.integer ? BotMP_FindGoal(bs) : BotMP_FindGoal_New(bs);
    if (bot_profile.integer == 1)
        botTime_FindGoals += trap_Milliseconds() - started;
    return found;
}
} // namespace

int BotSetupDeathmatchAI(void)
{
    gametype = trap_Cvar_VariableIntegerValue("g_gametype");
    trap_Cvar_Register(&bot_rocketjump, "bot_rocketjump", "0", 0);
    trap_Cvar_Register(&bot_grapple, "bot_grapple", "0", 0);
    trap_Cvar_Register(&bot_fastchat, "bot_fastchat", "0", 0);
    trap_Cvar_Register(&bot_nochat, "bot_nochat", "1", CVAR_ROM);
    trap_Cvar_Register(&bot_testrchat, "bot_testrchat", "0", 0);
    max_bspmodelindex = 0;
    for (int ent = trap_AAS_NextBSPEntity(0); ent; ent = trap_AAS_NextBSPEntity(ent))
    {
        char model[128] = "";
        if (!trap_AAS_ValueForBSPEpairKey(ent, (char*)"model", model, sizeof(model)))
            continue;
        // Inline brush models are named by an asterisk and a number, so "*12" raises the maximum
        // to 12 if it was lower.
        if (model[0] == '*')
        {
            const int index = atoi(model + 1);
            if (index > max_bspmodelindex)
                max_bspmodelindex = index;
        }
    }
    BotInitWaypoints();
    return 0;
}

int BotShutdownDeathmatchAI(void)
{
    return 0;
}

void BotCheckAir(bot_state_t* bs)
{
    (void)bs;
}

void BotCheckAlert(bot_state_t* bs)
{
    (void)bs;
}

void BotBattleUseItems(bot_state_t* bs)
{
    (void)bs;
}

void BotMapScripts(bot_state_t* bs)
{
    (void)bs;
}

int BotEntityToActivate(int entitynum)
{
    (void)entitynum;
    return 0;
}

int BotBattleNewNode(bot_state_t* bs)
{
    (void)bs;
    return 0;
}

void BotResetNodeSwitches(void)
{
    numnodeswitches = 0;
}

void BotDumpNodeSwitches(bot_state_t* bs)
{
    char name[36];
    ClientName(bs->client, name, sizeof(name));
    for (int i = 0; i < numnodeswitches && i <= MAX_NODESWITCHES; i++)
        BotAI_Print(1, "%s", nodeswitch[i]);
}

void BotDeathmatchAIFirstCalled(bot_state_t* bs)
{
    // BotDeathmatchAI calls this only while the count is above 0. A count of 3 returns on two
    // thinks and does the work on the third, which leaves 0 and ends the calls.
    if (--bs->setupcount > 0)
        return;
    char gender[144];
    trap_Characteristic_String(bs->character, CHARACTERISTIC_GENDER, gender, sizeof(gender));
    char userinfo[MAX_INFO_STRING];
    trap_GetUserinfo(bs->client, userinfo, sizeof(userinfo));
    trap_SetUserinfo(bs->client, userinfo);
    const int chatGender = gender[0] == 'm' ? 2 : gender[0] == 'f' ? 1 : 0;
    trap_BotSetChatGender(bs->cs, chatGender);
    char name[144];
    ClientName(bs->client, name, sizeof(name));
    K_CleanStr(name);
    trap_BotSetChatName(bs->cs, name);
    bs->setupcount = 0;
    bs->lastframe_health = bs->inventory[INVENTORY_HEALTH];
}

void BotSetTeleportTime(bot_state_t* bs)
{
    // The bit flips on a teleport instead of being set, so only the comparison with the previous
    // flags shows one; last_eFlags must be stored after it.
    if ((bs->cur_ps.eFlags ^ bs->last_eFlags) & kTeleportBit)
        bs->teleport_time = trap_AAS_Time();
    bs->last_eFlags = bs->cur_ps.eFlags;
}

void BotUpdateInventory(bot_state_t* bs)
{
    bs->inventory[INVENTORY_HEALTH] = bs->cur_ps.stats[STAT_HEALTH];
    if (bs->target_goal.entitynum != -1)
        bs->inventory[GOAL_TRAVELTIME] = trap_AAS_AreaTravelTimeToGoalArea(
            bs->areanum, bs->origin, bs->target_goal.areanum, bs->tfl);
    else
        bs->inventory[GOAL_TRAVELTIME] = 0;
}

void BotUpdateBattleInventory(bot_state_t* bs, int enemy)
{
    aas_entityinfo_t info;
    BotEntityInfo(enemy, &info);
    vec3_t dir;
    VectorSubtract(info.origin, bs->origin, dir);
    // Height is taken before z is cleared, since the length must be horizontal only: an enemy at
    // an offset of (30, 40, -12) gives height -12 and distance 50.
    bs->inventory[ENEMY_HEIGHT] = (int)dir[2];
    dir[2] = 0;
    bs->inventory[ENEMY_HORIZONTAL_DIST] = (int)VectorLength(dir);
}

void BotCheckEvents(bot_state_t* bs, entityState_t* state)
{
    const int n = state->number;
    if (n < 0 || n >= MAX_GENTITIES)
        return;
    // An event can stay in the entity state over several snapshots; the time stored per entity
    // makes the bot handle it once.
    const int eventTime = g_entities[n].eventTime;
    if (bs->entityeventTime[n] == eventTime)
        return;
    bs->entityeventTime[n] = eventTime;
    // Event-only entities carry the event in eType above ET_EVENTS, others in the event field. The
    // mask drops the two bits that change when an event repeats: 0x245 becomes 0x45.
    const int event = (state->eType > ET_EVENTS ? state->eType - ET_EVENTS : state->event) & ~0x300;
    switch (event)
    {
    case EV_PLAYER_TELEPORT_IN:
        VectorCopy(state->origin, lastteleport_origin);
        lastteleport_time = trap_AAS_Time();
        break;
    case EV_GENERAL_SOUND:
        if (n == bs->client && state->eventParm > 256)
            BotAI_Print(PRT_ERROR, "EV_GENERAL_SOUND: eventParm (%d) out of range\n",
                        state->eventParm);
        break;
    case EV_OBITUARY:
        // otherEntityNum is the one who died and is tested first, so a bot that kills itself gains
        // a death but no kill.
        if (state->otherEntityNum == bs->client)
            bs->num_deaths++;
        else if (state->otherEntityNum2 == bs->client)
            bs->num_kills++;
        break;
    default:
        break;
    }
}

void BotCheckSnapshot(bot_state_t* bs)
{
    entityState_t state;
    // a snapshot holds at most every entity once
    int sequence = 0;
    for (int n = 0; n < MAX_GENTITIES; n++)
    {
        sequence = BotAI_GetSnapshotEntity(bs->client, sequence, &state);
        if (sequence == -1)
            break;
        BotCheckEvents(bs, &state);
    }
    // The bot's own entity is fetched separately. Had the walk delivered it too, the time check in
    // BotCheckEvents would drop the second pass.
    if (BotAI_GetEntityState(bs->client, &state))
        BotCheckEvents(bs, &state);
}

// Tells the bot's script when living players of exactly one team are close. With both teams near,
// or neither, no event is sent, and the loop stops as soon as both are found.
void BotPowThink(bot_state_t* bs)
{
    const float now = trap_AAS_Time();
    if ((float)bs->clientCheckTime > now)
        return;
    // The cast drops the fraction: a check at 12.7 stores 13, so the next may come 0.3 later
    // instead of 1.
    bs->clientCheckTime = (int)(now + 1);
    bool axis = false, allies = false;
    for (int i = 0; i < level.maxclients && !(axis && allies); i++)
    {
        const gentity_t* ent = &g_entities[i];
        if (i == bs->client || !ent->client || ent->client->pers.connected != CON_CONNECTED ||
            ent->health <= 0)
            continue;
        const int team = ent->client->sess.sessionTeam;
        if (team != TEAM_AXIS && team != TEAM_ALLIES)
            continue;
        vec3_t d;
        VectorSubtract(ent->client->ps.origin, bs->origin, d);
        // Near means at most 64 units up or down and 128 across, 16384 being 128 * 128.
        if (fabsf(d[2]) > 64 || d[0] * d[0] + d[1] * d[1] > 16384)
            continue;
        axis = axis || team == TEAM_AXIS;
        allies = allies || team == TEAM_ALLIES;
    }
    if (axis && !allies)
        Bot_ScriptEvent(bs->client, "trigger", "axisnearby");
    else if (allies && !axis)
        Bot_ScriptEvent(bs->client, "trigger", "alliesnearby");
}

// Picks an activity in a fixed order: emergency goals, then the ordinary search, then standing.
// Bots without an area or outside the two fighting teams stand at once. The result is 1 on every
// path, so it does not tell which was chosen.
int BotDefaultNode(bot_state_t* bs)
{
    if (!bs->areanum || (bs->sess.sessionTeam != TEAM_AXIS && bs->sess.sessionTeam != TEAM_ALLIES))
    {
        AIEnter_MP_Stand(bs);
        return 1;
    }
    bs->last_checkemergencytargets = 0;
    memset(&bs->target_goal, 0, sizeof(bs->target_goal));
    // Clearing leaves entity 0, a real entity number, so -1 has to be set to say that there is no
    // goal; BotUpdateInventory tests for it.
    bs->target_goal.entitynum = -1;
    const int started = trap_Milliseconds();
    const int urgent = BotMP_CheckEmergencyGoals(bs);
    if (bot_profile.integer == 1)
        botTime_EmergencyGoals += trap_Milliseconds() - started;
    if (urgent)
        return 1;
    bs->last_findspecialgoals = 0;
    if (!TimedGoalFinder(bs))
        AIEnter_MP_Stand(bs);
    return 1;
}

int BotFindSpecialGoals(bot_state_t* bs)
{
    return TimedGoalFinder(bs);
}

void BotCheckVoiceChats(bot_state_t* bs)
{
    const int health = g_entities[bs->client].health;
    // A bot moving at 10 units or faster asks for nothing, but its health is still stored, so a
    // gain made on the move earns no thanks at the next stop.
    if (VectorLengthSquared(bs->cur_ps.velocity) >= 100)
    {
        bs->last_checkvoice_health = health;
        return;
    }
    const int playerType = bs->sess.playerType;
    if (playerType != BOT_CLASS_FIELDOPS && ClientNeedsAmmo(bs->client))
        BotVoiceChatAfterIdleTime(bs->client, "NeedAmmo", 1, 2000 + RandomMs(10000), kfalse,
                                  40000 + RandomMs(15000), kfalse);
    const float ratio = HealthRatio(bs);
    if (playerType == BOT_CLASS_MEDIC)
    {
        if (ratio <= 0)
            BotVoiceChatAfterIdleTime(bs->client, "Medic", 1, 2000 + RandomMs(10000), kfalse,
                                      30000 + RandomMs(10000), kfalse);
    }
    else
    {
        if (ratio <= 0.2f)
            BotVoiceChatAfterIdleTime(bs->client, "Medic", 1, 2000 + RandomMs(10000), kfalse,
                                      30000 + RandomMs(10000), kfalse);
        // Needs an earlier value above 0: going from 40 to 60 gives thanks, coming back from 0
        // does not.
        if (bs->last_checkvoice_health > 0 && health > bs->last_checkvoice_health)
            BotVoiceChatAfterIdleTime(bs->client, "Thanks", 1, 500 + RandomMs(1000), kfalse,
                                      5000 + RandomMs(5000), kfalse);
    }
    bs->last_checkvoice_health = health;
}

int BotDeathmatchAI(bot_state_t* bs, float thinktime)
{
    (void)thinktime;
    gentity_t* ent = &g_entities[bs->client];
    if (bs->setupcount > 0)
        BotDeathmatchAIFirstCalled(bs);

    if (level.warmupTime > level.time && level.time - bs->lastClassCheck >= 1000)
    {
        bs->lastClassCheck = level.time;
        bs->mpClass = BotSuggestClass(bs, bs->mpTeam);
        if (ent->client)
            ent->client->sess.latchPlayerType = bs->mpClass;
    }

    if (bs->flags & 0x80)
    {
        bs->script.flags &= ~4;
        bs->script.mg42entnum = -1;
        // As long as eFlags has 0x20 the bot presses activate in about half of its thinks; once
        // the bit is gone the flag is dropped and this block no longer runs.
        if (g_entities[bs->entitynum].s.eFlags & 0x20)
        {
            if (rand() % 2)
                trap_EA_Activate(bs->client);
        }
        else
            bs->flags &= ~0x80;
    }

    bs->leader_tagent = -1;
    BotShareLastAttacked(bs);

    bs->flags &= ~0x1820;
    BotSetTeleportTime(bs);
    BotUpdateInventory(bs);
    BotCheckSnapshot(bs);

    const bool out =
        (bs->cur_ps.pm_flags & PMF_LIMBO) || bs->cur_ps.pm_type == PM_DEAD || ent->health <= 0;
    // A living engineer skips the question altogether. For others the class is latched first and
    // only then is a living bot killed, so the new class is already waiting when it dies.
    if ((out || bs->sess.playerType != BOT_CLASS_ENGINEER) &&
        BotCheckNeedEngineer(bs, (team_t)bs->sess.sessionTeam))
    {
        bs->mpClass = BOT_CLASS_ENGINEER;
        if (ent->client)
            ent->client->sess.latchPlayerType = BOT_CLASS_ENGINEER;
        if (!out)
            Cmd_Kill_f(ent, MOD_SUICIDE);
    }

    if (ent->client)
        ent->client->ps.aiState = bs->alertState;

    BotChooseWeapon(bs);

    if (bs->isPOW)
        BotPowThink(bs);

    if (!bs->ainode)
        BotDefaultNode(bs);
    if (!bs->ainode)
        return 0;

    BotResetNodeSwitches();
    BotRunAINodes(bs);

    // Tested after the nodes have run: a record no longer in use gets no script run and no health
    // bookkeeping.
    if (bs->inuse)
    {
        Bot_ScriptRun(bs, kfalse);
        bs->lastframe_health = bs->inventory[INVENTORY_HEALTH];
        bs->lasthealth = g_entities[bs->entitynum].health;
    }
    return 0;
}

// ---- game hooks

void BotSetBlockEnt(int client, int blocker)
{
    bot_state_t* bs = RecordOf(client);
    if (!bs)
        return;
    bs->blockent = blocker;
    bs->blockentTime = level.time;
}

void BotMoveToIntermission(int client)
{
    bot_state_t* bs = RecordOf(client);
    if (!bs || !(g_entities[client].r.svFlags & SVF_BOT) || g_gametype.integer < 2)
        return;
    if (rand() % 2)
        return;
    char cs[MAX_STRING_CHARS];
    trap_GetConfigstring(CS_MULTI_MAPWINNER, cs, sizeof(cs));
    const int winner = atoi(Info_ValueForKey(cs, "winner"));
    const int team = bs->sess.sessionTeam;
    const char* id = nullptr;
    // The winner value is one below the team number: winner 0 makes team 1 cheer and team 2 send
    // Negative.
    if (team == winner + 1)
        id = "Cheer";
    else if (team)
        id = "Negative";
    if (id)
        BotSendVoiceChat(bs, id, 0, 1000 + RandomMs(5000), kVoiceOnly, kfalse);
}

void BotRecordTeamChange(int client)
{
    if (!OutsideTeamGames() || client < 0 || client >= MAX_CLIENTS || !g_entities[client].client)
        return;
    // The team is read from the session, so the change must be stored there before this hook is
    // called.
    const int team = g_entities[client].client->sess.sessionTeam;
    for (int i = 0; i < MAX_BOTSTATES; i++)
    {
        bot_state_t* bs = &botstates[i];
        if (!bs->inuse || !g_entities[i].client ||
            (int)g_entities[i].client->sess.sessionTeam != team)
            continue;
        BotVoiceChatAfterIdleTime(i, "Hi", 1, 1000 + RandomMs(6000), kVoiceOnly, 7000, kfalse);
    }
}

void BotRecordKill(int client, int enemy)
{
    bot_state_t* bs = RecordOf(client);
    if (!bs || client == enemy)
        return;
    if (enemy >= 0 && enemy < MAX_GENTITIES && OnSameTeam(&g_entities[client], &g_entities[enemy]))
    {
        if (OutsideTeamGames())
            BotVoiceChatAfterIdleTime(client, "Sorry", 1, 1000 + RandomMs(4000), kfalse,
                                      3000 + RandomMs(2000), kfalse);
        return;
    }
    // Each kill moves the 10000 ms window on. With kills at 20000, 25000, 30000 and 35000 after a
    // long pause, the first sets the count to 0, the second makes it 1, the third 2 with
    // EnemyWeak, the fourth 3 with Yeah.
    if (level.time - bs->last_kill_time > 10000)
    {
        bs->shorterm_kill_count = 0;
        bs->last_kill_time = level.time;
        return;
    }
    bs->shorterm_kill_count++;
    bs->last_kill_time = level.time;
    if (!OutsideTeamGames())
        return;
    if (bs->shorterm_kill_count == 2)
        BotVoiceChatAfterIdleTime(client, "EnemyWeak", 1, 1000 + RandomMs(1000), kfalse, 3000,
                                  kfalse);
    else if (bs->shorterm_kill_count > 2)
        BotSendVoiceChat(bs, "Yeah", 0, 1000 + RandomMs(1000), kfalse, kfalse);
}

void BotRecordPain(int client, int enemy, int mod)
{
    (void)mod;
    bot_state_t* bs = RecordOf(client);
    if (!bs || !bs->inuse || client == enemy)
        return;
    gentity_t* self = &g_entities[bs->client];
    if (self->health <= 0 || enemy < 0 || enemy >= level.maxclients)
        return;
    // Hits by teammates end here, before last_pain and the attack time are written, so friendly
    // fire is not recorded as an attack.
    if (OnSameTeam(self, &g_entities[enemy]))
    {
        BotVoiceChatAfterIdleTime(client, "HoldYourFire", 1, 1000 + RandomMs(1000), kfalse,
                                  3000 + RandomMs(2000), kfalse);
        return;
    }
    bs->last_pain = level.time;
    bs->last_pain_client = enemy;
    self->botLastAttackedTime = level.time;
    if (DefendingObjectiveNearby(bs) && OutsideTeamGames())
        BotVoiceChatAfterIdleTime(client, "TakingFire", 1, 1000 + RandomMs(1000), kfalse,
                                  5000 + RandomMs(4000), kfalse);
}

void BotRecordDeath(int client, int enemy)
{
    bot_state_t* bs = RecordOf(client);
    if (!bs || client == enemy)
        return;
    if (enemy >= 0 && enemy < MAX_GENTITIES && OnSameTeam(&g_entities[client], &g_entities[enemy]))
        return;
    if (!bs->inuse || !DefendingObjectiveNearby(bs))
        return;
    // the bot has just died: the call is made all the same
    BotVoiceChatAfterIdleTime(client, "Incoming", 1, 1000 + RandomMs(1000), kfalse, 6000, ktrue);
}

void BotSetPOW(int client, kboolean isPOW)
{
    bot_state_t* bs = RecordOf(client);
    if (bs)
        bs->isPOW = isPOW;
}

void BotPickupWeapon(int client, int weaponnum, kboolean alreadyHave)
{
    bot_state_t* bs = RecordOf(client);
    if (!bs || !bs->inuse)
        return;
    // Only an empty slot takes the new weapon; a later pickup does not replace the one already
    // noted.
    if (!bs->weaponnum && !alreadyHave)
        bs->weaponnum = weaponnum;
    BotChooseWeapon(bs);
    for (int i = 0; i < level.maxclients; i++)
    {
        const gentity_t* ent = &g_entities[i];
        // Only connected clients whose session team equals the bot's mpTeam get the notice with
        // the bot's client number.
        if (!ent->inuse || !ent->client || ent->client->pers.connected != CON_CONNECTED ||
            (int)ent->client->sess.sessionTeam != bs->mpTeam)
            continue;
        trap_SendServerCommand(i, va("nwp %i 0", bs->client));
    }
}
