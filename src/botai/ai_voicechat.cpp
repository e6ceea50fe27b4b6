// Voice chats heard and said by the built-in bots, their requests, and the choice of a leader.
#include <cstring>

#include "ai_areas.h"
#include "ai_names.h"
#include "ai_script.h"
#include "ai_voicechat.h"
#include "g_cmds.h"

// Carries voice chats to and from the bots. A heard chat enters a slot of the bot's vchats through
// BotRecordVoiceChat; greetings, praise and thanks are considered at once by
// BotCheckVoiceChatResponse, while requests wait in their slot for a G_Requested call or for
// expiry. Speech goes through BotSendVoiceChat, which talks immediately or spawns an entity that
// BotDelayedVoiceChat finishes later. BotGetLeader uses the stored follow requests to pick whom to
// follow. A slot time of 0 means free, and last_voice_chat, kept per bot and per team, spaces the
// talk.
#define VCHAT_ANSWER_WINDOW    5000
#define VCHAT_REQUEST_LIFE     8000
#define VCHAT_FOLLOW_LIFE      30000
#define VCHAT_SAY_EVEN_IF_DEAD 1 // spawn flag of the delayed chat
#define VCHAT_VOICE_ONLY       2
#define WP_UNNAMED_65          65

// Indexed by session team, so an index must be checked to lie in 0 to 3 before use.
AI_Team_t g_aiTeam[4];

// The position of a name is the id kept in a slot, so the first nine must stay in the order of
// vchatId_t: "HealMe" is 0 like VCHAT_MEDIC and "DropFlag" is 8 like VCHAT_DROPFLAG. The closing
// nullptr ends the search in VoiceChatIndex.
const char* const vchat_idstr[] = {"HealMe",          "NeedAmmo",      "NeedBackup",
                                   "DynamitePlanted", "GreatShot",     "Hi",
                                   "Thanks",          "FollowMe",      "DropFlag",
                                   "AggressionLow",   "AggressionMed", "AggressionHigh",
                                   "AggressionCycle", "AutonomyLow",   "AutonomyMed",
                                   "AutonomyHigh",    "AutonomyCycle", "HoldPosition",
                                   "Prone",           "Crouch",        "Stand",
                                   "PositionCycle",   "FireteamA",     "FireteamB",
                                   "FireteamC",       "ReviveMe",      "HealTeam",
                                   "TeamAmmo",        "CycleWeapon",   "BestWeapon",
                                   "HelpMe",          "HelpTeam",      nullptr};

void AI_Team_Init(AI_Team_t* team)
{
    memset(team, 0, sizeof(*team));
}

void AI_Team_Init_All_Teams(void)
{
    for (AI_Team_t& team : g_aiTeam)
        AI_Team_Init(&team);
}

static int VoiceChatIndex(const char* id)
{
    for (int i = 0; vchat_idstr[i]; i++)
        if (!K_stricmp(id, vchat_idstr[i]))
            return i;
    return -1;
}

// Gives nullptr for a number out of range or a record not in use, so callers may pass any client
// number, a human player's included.
static bot_state_t* BotRecord(int client)
{
    if (client < 0 || client >= MAX_BOTSTATES || !botstates[client].inuse)
        return nullptr;
    return &botstates[client];
}

// A last chat time of 0 means nothing was said yet and passes at once. Otherwise the full pause
// must have gone by: with a chat at 10000 and a pause of 7000, the next may come from 17000 on.
static kboolean IdleLongEnough(int lastChat, int idleTime)
{
    return !lastChat || level.time - lastChat >= idleTime ? ktrue : kfalse;
}

// The client number is used as an index unchecked, so callers must pass a valid one. An entity
// without a client counts as TEAM_FREE.
static int SessionTeam(int client)
{
    const gclient_t* c = g_entities[client].client;
    return c ? (int)c->sess.sessionTeam : TEAM_FREE;
}

// ---- hearing

static bot_chat_t* FreeOrOldestSlot(bot_state_t* bs)
{
    bot_chat_t* oldest = &bs->vchats[0];
    for (bot_chat_t& slot : bs->vchats)
    {
        if (!slot.time)
            return &slot;
        if (slot.time < oldest->time)
            oldest = &slot;
    }
    return oldest;
}

void BotRecordVoiceChat(int client, int destclient, const char* id, int mode, kboolean noResponse)
{
    if (client == destclient || noResponse || !id)
        return;
    const int index = VoiceChatIndex(id);
    bot_state_t* bs = BotRecord(destclient);
    if (index < 0 || !bs || client < 0 || client >= MAX_CLIENTS)
        return;
    bot_chat_t* slot = FreeOrOldestSlot(bs);
    slot->id = index;
    // The flag is dropped here and now, and only on a team mate's word; this chat has no answer
    // function and simply stays in its slot.
    if (index == VCHAT_DROPFLAG && BotSameTeam(bs, client) && BotCarryingFlag(bs->client))
        BotDropFlag(bs);
    slot->client = client;
    slot->mode = mode;
    // The stamp lies 1200 to 3199 ms ahead, and a request's life is counted from it. A request for
    // ammo heard at 10000 is stamped between 11200 and 13199 and so expires after 19200 to 21199.
    slot->time = level.time + 1200 + rand() % 2000;
    // The check must follow the stamping, since it looks only at slots whose time has not passed;
    // the new chat is therefore judged in this same call, and the pause before the reply comes
    // from the delay given to BotSendVoiceChat.
    BotCheckVoiceChatResponse(bs);
}

// Only praise from a dead player is answered, and only if this bot was the last to hurt them and
// made its latest kill less than 10 seconds ago.
static void AnswerGreatShot(bot_state_t* bs, const bot_chat_t* slot)
{
    const gentity_t* sender = &g_entities[slot->client];
    const gclient_t* own = g_entities[bs->client].client;
    if (sender->health > 0 || !sender->client || !own)
        return;
    if (sender->client->lasthurt_client != bs->client || level.time - own->lastKillTime < 10000)
        return;
    if (level.intermissiontime || BotIsDead(bs))
        return;
    bs->last_voice_chat = level.time;
    BotSendVoiceChat(bs, "Thanks", 0, 1000 + rand() % 1000, VCHAT_VOICE_ONLY, kfalse);
}

static void AnswerHi(bot_state_t* bs, const bot_chat_t* slot)
{
    // Greetings from a sender without a team pass the team test; a sender on a team must be a team
    // mate.
    const int senderTeam = SessionTeam(slot->client);
    if (senderTeam != TEAM_FREE && !BotSameTeam(bs, slot->client))
        return;
    // Values 0 to 50 go on, so about 51 of 100 greetings can get a reply, which keeps a group of
    // bots from all answering together.
    if (rand() % 100 >= 51)
        return;
    if (BotIsDead(bs) || !IdleLongEnough(bs->last_voice_chat, 7000))
        return;
    bs->last_voice_chat = level.time;
    BotSendVoiceChat(bs, "Hi", senderTeam != TEAM_FREE ? 1 : 0, 1000 + rand() % 6000,
                     VCHAT_VOICE_ONLY, kfalse);
}

// The thanks must come from the client this bot helped last, within 5 seconds of that help, so
// thanks meant for somebody else get no "Welcome".
static void AnswerThanks(bot_state_t* bs, const bot_chat_t* slot)
{
    if (!BotSameTeam(bs, slot->client) || slot->client != bs->last_helped_client ||
        level.time - bs->last_helped_time > 5000)
        return;
    if (BotIsDead(bs) || !IdleLongEnough(bs->last_voice_chat, 3000))
        return;
    bs->last_voice_chat = level.time;
    BotSendVoiceChat(bs, "Welcome", 1, 1000 + rand() % 1000, VCHAT_VOICE_ONLY, kfalse);
}

// Goes through all slots and frees each one it has dealt with, whether or not the bot chose to
// speak. Slots whose time has passed are left alone, because they may hold requests that are still
// alive for FindRequest.
void BotCheckVoiceChatResponse(bot_state_t* bs)
{
    for (bot_chat_t& slot : bs->vchats)
    {
        if (!slot.time || slot.time < level.time)
            continue;
        // Recording stamps a slot at most 3199 ms ahead, so a time more than 5000 ms ahead cannot
        // belong to a chat just heard and the slot is freed.
        if (slot.time - level.time > VCHAT_ANSWER_WINDOW)
        {
            slot.time = 0;
            continue;
        }
        switch (slot.id)
        {
        case VCHAT_GREATSHOT:
            AnswerGreatShot(bs, &slot);
            break;
        case VCHAT_HI:
            AnswerHi(bs, &slot);
            break;
        case VCHAT_THANKS:
            AnswerThanks(bs, &slot);
            break;
        default:
            continue; // a request: kept for the request checks
        }
        slot.time = 0;
    }
}

// ---- saying

void BotSendVoiceChat(bot_state_t* bs, const char* id, int mode, int delay, kboolean voiceonly,
                      kboolean forceIfDead)
{
    if (level.intermissiontime || (BotIsDead(bs) && !forceIfDead))
        return;
    // Stamped when the chat is queued and not only when it is heard, so the idle checks also hold
    // back a second chat while the first is still waiting.
    bs->last_voice_chat = level.time;
    gentity_t* bot = &g_entities[bs->client];
    if (!delay)
    {
        G_Voice(bot, nullptr, mode, id, voiceonly);
        return;
    }
    // The entity acts as a timer, with its general fields carrying the arguments: spawnitem the
    // chat name, missionLevel the mode, count the voice-only value and ownerNum the bot.
    // BotDelayedVoiceChat must read them back the same way.
    gentity_t* chat = G_Spawn();
    if (!chat)
        return;
    // The name is copied with its terminator, so the caller's string need not outlive the delay.
    const int len = K_strlenInt(id);
    chat->spawnitem = (char*)G_Alloc(len + 1);
    memcpy(chat->spawnitem, id, (size_t)len + 1);
    chat->missionLevel = mode;
    chat->count = voiceonly;
    chat->r.ownerNum = bs->client;
    // The connect time identifies who holds the client slot now; without it, a player who took
    // over the slot during the delay would speak the chat.
    chat->count2 = bot->client ? bot->client->pers.connectTime : 0;
    chat->spawnflags = forceIfDead ? VCHAT_SAY_EVEN_IF_DEAD : 0;
    chat->think = BotDelayedVoiceChat;
    chat->nextthink = level.time + delay;
}

// Repeats the checks of BotSendVoiceChat, because the bot may have died, left or reached
// intermission during the delay. The entity is freed on every path, so a chat is said once or
// dropped.
void BotDelayedVoiceChat(gentity_t* ent)
{
    const int owner = ent->r.ownerNum;
    bot_state_t* bs = BotRecord(owner);
    if (!level.intermissiontime && bs &&
        (!BotIsDead(bs) || (ent->spawnflags & VCHAT_SAY_EVEN_IF_DEAD)))
    {
        gentity_t* bot = &g_entities[owner];
        if (bot->inuse && bot->client && bot->client->pers.connectTime == ent->count2)
        {
            bs->last_voice_chat = level.time;
            G_Voice(bot, nullptr, ent->missionLevel, ent->spawnitem, ent->count);
        }
    }
    G_FreeEntity(ent);
}

// Speaks only if this bot itself has been quiet for idleTime; the chats of its team mates do not
// count.
void BotVoiceChatAfterIdleTime(int client, const char* id, int mode, int delay, kboolean voiceonly,
                               int idleTime, kboolean forceIfDead)
{
    bot_state_t* bs = BotRecord(client);
    if (!bs || (BotIsDead(bs) && !forceIfDead))
        return;
    if (IdleLongEnough(bs->last_voice_chat, idleTime))
        BotSendVoiceChat(bs, id, mode, delay, voiceonly, forceIfDead);
}

void BotVoiceChatAfterTeamIdleTime(int client, const char* id, int mode, int delay,
                                   kboolean voiceonly, int idleTime, kboolean forceIfDead)
{
    bot_state_t* bs = BotRecord(client);
    if (!bs || (BotIsDead(bs) && !forceIfDead))
        return;
    const int team = SessionTeam(client);
    if (team < 0 || team >= 4)
        return;
    if (!IdleLongEnough(g_aiTeam[team].last_voice_chat, idleTime))
        return;
    // The team's clock is set before sending, so when several bots of a team ask in the same
    // frame, the first one passes and the next finds 0 ms gone by and stays silent.
    g_aiTeam[team].last_voice_chat = level.time;
    BotSendVoiceChat(bs, id, mode, delay, voiceonly, forceIfDead);
}

// ---- requests

static kboolean IsFollowRequest(int id)
{
    return id == VCHAT_NEEDBACKUP || id == VCHAT_FOLLOWME ? ktrue : kfalse;
}

// finds the client's request of one of the kinds, forgetting the requests past their life:
// 30 s for a follow request, 8 s for any other
static bot_chat_t* FindRequest(bot_state_t* bs, int client, int kindA, int kindB)
{
    bot_chat_t* found = nullptr;
    for (bot_chat_t& slot : bs->vchats)
    {
        const int life = IsFollowRequest(slot.id) ? VCHAT_FOLLOW_LIFE : VCHAT_REQUEST_LIFE;
        // The loop runs on after a match so that old requests of all clients are cleared, not just
        // those of the client asked about. A stamp still in the future gives a negative age and
        // counts as alive.
        if (slot.time && level.time - slot.time > life)
            slot.time = 0;
        if (found || !slot.time || slot.client != client)
            continue;
        if (slot.id != kindA && slot.id != kindB)
            continue;
        if (client < 0 || client >= MAX_CLIENTS)
            continue;
        gentity_t* ent = &g_entities[client];
        if (OnSameTeam(ent, ent))
            found = &slot;
    }
    return found;
}

// a client given as -(client + 1) also clears the request found
static int DecodeClient(int client, kboolean* clear)
{
    *clear = client < 0 ? ktrue : kfalse;
    // The extra one lets client 0 be marked too, as it has no negative of its own: -1 stands for
    // client 0 and -6 for client 5.
    return client < 0 ? -(client + 1) : client;
}

kboolean G_RequestedHealth(bot_state_t* bs, int client, kboolean clearRequest)
{
    bot_chat_t* slot = FindRequest(bs, client, VCHAT_MEDIC, VCHAT_MEDIC);
    if (!slot)
        return kfalse;
    if (clearRequest)
        slot->time = 0;
    return ktrue;
}

kboolean G_RequestedAmmo(bot_state_t* bs, int client)
{
    kboolean clear;
    client = DecodeClient(client, &clear);
    bot_chat_t* slot = FindRequest(bs, client, VCHAT_NEEDAMMO, VCHAT_NEEDAMMO);
    if (!slot)
        return kfalse;
    if (clear)
        slot->time = 0;
    return ktrue;
}

kboolean G_RequestedFollow(bot_state_t* bs, int client)
{
    kboolean clear;
    client = DecodeClient(client, &clear);
    bot_chat_t* slot = FindRequest(bs, client, VCHAT_NEEDBACKUP, VCHAT_FOLLOWME);
    if (!slot)
        return kfalse;
    // A follow request is used up by the first call that finds it, so one shout gives one ktrue.
    slot->time = 0;
    return ktrue;
}

// ---- leaders

// whether enough team bots heading for the candidate are nearer to it than the bot already
static kboolean FollowersAreNearer(bot_state_t* bs, int candidate, int allowed)
{
    float distances[MAX_BOTSTATES];
    int count = 0;
    const float* target = g_entities[candidate].r.currentOrigin;
    for (int i = 0; i < level.maxclients && i < MAX_BOTSTATES; i++)
    {
        bot_state_t* other = &botstates[i];
        if (!other->inuse || other == bs || other->target_goal.entitynum != candidate ||
            BotIsDead(other) || SessionTeam(i) != SessionTeam(bs->client))
            continue;
        distances[count++] = DistanceSquared(g_entities[i].r.currentOrigin, target);
    }
    if (count < allowed)
        return kfalse;
    int nearer = 0;
    const float own = DistanceSquared(g_entities[bs->client].r.currentOrigin, target);
    for (int i = 0; i < count; i++)
        nearer += distances[i] < own ? 1 : 0;
    return nearer >= allowed ? ktrue : kfalse;
}

static kboolean OwnsWeapon(const gclient_t* client, int weapon)
{
    // the weapon bits hold 64 weapons; any weapon past them is not owned
    return weapon > 0 && weapon < 64 && COM_BitCheck(client->ps.weapons, weapon) ? ktrue : kfalse;
}

// A leader is kept while the script orders the bot to follow that very entity or while the leader
// carries a flag; otherwise BotGetLeader searches again.
static kboolean KeepsLeader(bot_state_t* bs)
{
    if (bs->leader < 0)
        return kfalse;
    if ((bs->script.frameFlags & BSFFL_FOLLOW_LEADER) && bs->script.entityNum == bs->leader)
        return ktrue;
    return BotCarryingFlag(bs->leader);
}

// Returns the leader to follow without storing it in bs->leader. An ordinary candidate is taken
// only if the bot has no leader and nothing was chosen yet, whereas an important one, a flag
// carrier or somebody who asked to be followed, can replace both. When nobody qualifies, the
// present leader is returned, which may be -1.
int BotGetLeader(bot_state_t* bs, kboolean onlyRequested)
{
    (void)onlyRequested;
    if (KeepsLeader(bs))
        return bs->leader;
    if (bs->leader < 0 && (bs->script.flags & BSFL_FORCE_AUTONOMY))
        return -1;
    gentity_t* self = &g_entities[bs->client];
    int chosen = -1;
    for (int i = 0; i < level.maxclients && i < MAX_CLIENTS; i++)
    {
        gentity_t* ent = &g_entities[i];
        if (i == bs->client || i == bs->leader || !ent->inuse || !ent->client ||
            ent->client->pers.connected != CON_CONNECTED || ent->health < 1 || !BotSameTeam(bs, i))
            continue;
        bot_state_t* other = BotRecord(i);
        // A bot that follows somebody cannot lead, which prevents chains and two bots following
        // each other.
        if (other && other->leader >= 0)
            continue;
        // Passed in the marked form -(i + 1); the request is spent here even if a later test
        // rejects the candidate.
        const kboolean requested = G_RequestedFollow(bs, -(i + 1));
        const kboolean important = BotCarryingFlag(i) || requested ? ktrue : kfalse;
        if (other && !important && ent->client->sess.playerType != 2)
            continue;
        if (chosen >= 0 && !important)
            continue;
        const float dist = DistanceSquared(self->r.currentOrigin, ent->r.currentOrigin);
        int allowed;
        if (important)
        {
            // The limits are squared: 1048576 is 1024 units for an important candidate, who must
            // also be potentially visible, and 4194304 is 2048 units for an ordinary one.
            if (dist > 1048576 || !trap_InPVS(self->r.currentOrigin, ent->r.currentOrigin))
                continue;
            allowed = 4;
        }
        else
        {
            if (bs->leader >= 0 || dist > 4194304)
                continue;
            allowed = 2;
        }
        if (FollowersAreNearer(bs, i, allowed))
            continue;
        if (!important && !OwnsWeapon(ent->client, WP_MOBILE_MG42) &&
            !OwnsWeapon(ent->client, WP_UNNAMED_65))
            continue;
        bot_goal_t goal;
        if (!BotGoalForEntity(bs, i, &goal, 0) && !important)
            continue;
        const int t =
            bs->areanum && goal.areanum
                ? trap_AAS_AreaTravelTimeToGoalArea(bs->areanum, bs->origin, goal.areanum, bs->tfl)
                : 0;
        // A missing area number gives 0 and is rejected together with routes longer than 1000.
        if (t < 1 || t > 1000)
            continue;
        chosen = i;
        if (important)
        {
            // If a second important candidate is chosen in the same loop, the pause of 4000 ms
            // suppresses another call, because sending the first has just set last_voice_chat.
            BotVoiceChatAfterIdleTime(bs->client, rand() % 2 ? "WhereTo" : "LetsGo", 1,
                                      1000 + rand() % 3000, VCHAT_VOICE_ONLY, 4000, kfalse);
            bs->lead_time = trap_AAS_Time() + 99999;
        }
    }
    return chosen >= 0 ? chosen : bs->leader;
}

int EntGetNumBotFollowers(int entNum)
{
    (void)entNum;
    return 0;
}

void BotSetLeaderTagEnt(bot_state_t* bs, int tag_ent)
{
    (void)bs;
    (void)tag_ent;
}

int BotEngagementFunc(bot_state_t* bs)
{
    (void)bs;
    return 0;
}

int BotBehaviourFunc(bot_state_t* bs)
{
    (void)bs;
    return 0;
}

int BotObjectiveFunc(bot_state_t* bs)
{
    (void)bs;
    return 0;
}
