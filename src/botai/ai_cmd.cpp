// Team orders given to the built-in bots in chat: matched by the host's chat templates and
// turned into the bot's long-term goal, its check and patrol points and its sub-team.
#include "ai_combat.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include "ai_areas.h"
#include "ai_names.h"

namespace
{
// Turns a chat line into a change of one bot's orders. BotMatchMessage matches the text and picks
// a handler by type. Most handlers first check that the order applies to this bot through
// BotAddressedToBot, then cut names, places and times out of the match with MatchVar. They write
// the long-term goal, its end time, the leader or the waypoint lists into the bot state, and reply
// through Chat or SayTeam. Times are seconds on the trap_AAS_Time clock, not level.time.
constexpr int kMatchMessage = 0x106;
// The contexts from here on are applied to text already cut out of a matched message, so a
// duration, an addressee list or a patrol list is parsed by a second match.
constexpr int kMatchTime = 8;
constexpr int kMatchAddressee = 32;
constexpr int kMatchPatrol = 64;

// Bits of the match subtype that say which optional parts the sentence had; the code tests the bit
// before it reads the variable for that part.
constexpr int kSubAddressee = 0x2;
constexpr int kSubTime = 0x10;
constexpr int kSubSelf = 0x80;
constexpr int kSubOtherPlayer = 0x800;

// the 15 items of the base item set a bot can tell its place by, then the flags
const char* const kLocationItems[] = {
    "Shotgun",    "Grenade Launcher", "Rocket Launcher", "Lightning Gun", "Railgun",
    "Plasma Gun", "BFG10K",           "Quad Damage",     "Regeneration",  "Battle Suit",
    "Speed",      "Invisibility",     "Flight",          "Armor",         "Heavy Armor",
    "Red Flag",   "Blue Flag"};

// A struct around the array lets a text be returned and assigned by value, as the loops over name
// and patrol lists do.
struct ChatVar
{
    char text[MAX_MESSAGE_SIZE];
};

ChatVar MatchVar(bot_match_t* match, int index)
{
    ChatVar v;
    // Emptied first so that a variable the call leaves unwritten reads as an empty string; the
    // last byte is forced to 0 afterwards against an unterminated one.
    v.text[0] = 0;
    trap_BotMatchVariable(match, index, v.text, sizeof(v.text));
    v.text[sizeof(v.text) - 1] = 0;
    return v;
}

float RandomDelay()
{
    return 2 * BotRandom();
}

bool SameTeamAsBot(bot_state_t* bs, int client)
{
    const gentity_t* ent = &g_entities[client];
    return ent->client && ent->client->sess.sessionTeam == bs->sess.sessionTeam;
}

// a connected client named by the text: the exact name first, then one containing it
int ConnectedClientNamed(const char* name)
{
    return FindClientByName(name);
}

void SayTeam(bot_state_t* bs, const char* text)
{
    trap_EA_SayTeam(bs->client, (char*)text);
}

void Chat(bot_state_t* bs, const char* type, const char* a = nullptr, const char* b = nullptr)
{
    // The argument list ends at the first null, so a missing a or b ends it early. This call
    // builds the line; trap_BotEnterChat then sends it.
    BotAI_BotInitialChat(bs, type, a, b, nullptr);
    trap_BotEnterChat(bs->cs, bs->client, 1);
}

// a level item or check point of that name as the order's goal
bool KeyAreaGoal(bot_state_t* bs, char* name, bot_goal_t* goal)
{
    return BotGetMessageTeamGoal(bs, name, goal) != kfalse;
}
} // namespace

// Leaves the bot itself out, so 0 means it is alone, a case BotAddressedToBot handles apart.
int NumPlayersOnSameTeam(bot_state_t* bs)
{
    int count = 0;
    for (int i = 0; i < level.maxclients; i++)
    {
        const gentity_t* ent = &g_entities[i];
        if (i == bs->client || !ent->client || ent->client->pers.connected != CON_CONNECTED)
            continue;
        count += SameTeamAsBot(bs, i) ? 1 : 0;
    }
    return count;
}

int FindEnemyByName(bot_state_t* bs, char* name)
{
    char clientName[64];
    // Exact names are tried on all enemies before partial ones, so asking for "tank" finds that
    // player even if "tanker" has a lower slot.
    for (int pass = 0; pass < 2; pass++)
        for (int i = 0; i < level.maxclients; i++)
        {
            const gentity_t* ent = &g_entities[i];
            if (!ent->client || ent->client->pers.connected != CON_CONNECTED ||
                SameTeamAsBot(bs, i))
                continue;
            ClientName(i, clientName, sizeof(clientName));
            if (pass == 0 ? !K_stricmp(clientName, name) : stristr(clientName, name) != nullptr)
                return i;
        }
    return -1;
}

kboolean BotAddressedToBot(bot_state_t* bs, bot_match_t* match)
{
    ChatVar speaker = MatchVar(match, 0);
    const int client = ClientFromName(speaker.text);
    // Orders from an unknown speaker or from the other team are ignored.
    if (client < 0 || !SameTeamAsBot(bs, client))
        return kfalse;
    char botName[64];
    ClientName(bs->client, botName, sizeof(botName));
    if (match->subtype & kSubAddressee)
    {
        ChatVar addressee = MatchVar(match, 2);
        bot_match_t part;
        // a list of names is matched one part at a time; a bounded walk
        for (int guard = 0; guard < 32; guard++)
        {
            memset(&part, 0, sizeof(part));
            if (!trap_BotFindMatch(addressee.text, &part, kMatchAddressee))
                return kfalse;
            // Type 101 accepts at once without a name. Type 102 is a name with more text in
            // variable 6, which becomes the input of the next round.
            if (part.type == 101)
                return ktrue;
            ChatVar name = MatchVar(&part, 4);
            // The bot is meant when the text occurs in its own name or in its sub-team's name, so
            // a sub-team can be ordered as a group.
            const bool mentioned = stristr(botName, name.text) || stristr(bs->subteam, name.text);
            // a name list goes on past an empty or foreign name; any other addressee decides
            if (part.type != 102)
                return mentioned ? ktrue : kfalse;
            if (name.text[0] && mentioned)
                return ktrue;
            addressee = MatchVar(&part, 6);
        }
        return kfalse;
    }
    // No addressee was given. Each bot rolls for itself: with four team mates it accepts about
    // once in four, so several bots or none may take the order.
    const int others = NumPlayersOnSameTeam(bs);
    if (others <= 0)
        return ktrue;
    // one of the team mates is meant: 1 in `others`
    return BotRandom() * (float)others <= 1.0f ? ktrue : kfalse;
}

// Returns an end time on the trap_AAS_Time clock, or 0 when no usable duration was given, which
// the order handlers replace by their own default.
float BotGetTime(bot_match_t* match)
{
    if (!(match->subtype & kSubTime))
        return 0;
    ChatVar text = MatchVar(match, 6);
    bot_match_t timeMatch = {};
    if (!trap_BotFindMatch(text.text, &timeMatch, kMatchTime))
        return 0;
    float seconds = 0;
    // Type 107 carries no number and gives a practically endless order, 106 is in seconds and 105
    // in minutes, so 5 with type 105 gives 300 seconds.
    if (timeMatch.type == 107)
        seconds = 100000000.0f;
    else if (timeMatch.type == 106)
        seconds = (float)atof(MatchVar(&timeMatch, 6).text);
    else if (timeMatch.type == 105)
        seconds = (float)atof(MatchVar(&timeMatch, 6).text) * 60;
    // Written as a negation so that NaN is refused along with zero and negative values.
    if (!(seconds > 0))
        return 0;
    return trap_AAS_Time() + seconds;
}

kboolean BotGetItemTeamGoal(char* goalname, bot_goal_t* goal)
{
    if (!goalname || !goalname[0])
        return kfalse;
    return trap_BotGetLevelItemGoal(-1, goalname, goal) > 0 ? ktrue : kfalse;
}

kboolean BotGetMessageTeamGoal(bot_state_t* bs, char* goalname, bot_goal_t* goal)
{
    // A level item wins over a check point of the same name.
    if (BotGetItemTeamGoal(goalname, goal))
        return ktrue;
    bot_waypoint_t* cp = BotFindWayPoint(bs->checkpoints, goalname);
    if (!cp)
        return kfalse;
    // The goal is copied, so it outlives the waypoint if the check point is replaced later.
    memcpy(goal, &cp->goal, sizeof(bot_goal_t));
    return ktrue;
}

kboolean BotGetPatrolWaypoints(bot_state_t* bs, bot_match_t* match)
{
    // The new round is built apart and replaces the old one only when the list has ended with at
    // least two points.
    bot_waypoint_t* newList = nullptr;
    bot_waypoint_t* last = nullptr;
    int count = 0;
    ChatVar rest = MatchVar(match, 5);
    for (int guard = 0; guard < MAX_BOT_WAYPOINTS; guard++)
    {
        bot_match_t part = {};
        if (!trap_BotFindMatch(rest.text, &part, kMatchPatrol))
        {
            SayTeam(bs, "what do you say?");
            break;
        }
        ChatVar keyArea = MatchVar(&part, 5);
        bot_goal_t goal;
        if (!KeyAreaGoal(bs, keyArea.text, &goal))
            break;
        bot_waypoint_t* wp = BotCreateWayPoint(keyArea.text, goal.origin, goal.areanum);
        if (!wp)
            break;
        wp->next = nullptr;
        wp->prev = last;
        if (last)
            last->next = wp;
        else
            newList = wp;
        last = wp;
        count++;
        // More text follows in variable 6 when just the lowest of these three bits is set. For
        // three places the loop continues twice and the third pass installs the list.
        if ((part.subtype & 0x700) == 0x100)
        {
            rest = MatchVar(&part, 6);
            continue;
        }
        if (count < 2)
        {
            SayTeam(bs, "I need more key points to patrol\n");
            break;
        }
        // The bot state owns the new list from here. curpatrolpoint must be reset with it, so that
        // it does not point into the freed one.
        BotFreeWaypoints(bs->patrolpoints);
        bs->patrolpoints = newList;
        bs->curpatrolpoint = newList;
        return ktrue;
    }
    // a refused order drops the old round too; its points go back to the pool
    BotFreeWaypoints(newList);
    BotFreeWaypoints(bs->patrolpoints);
    bs->patrolpoints = nullptr;
    bs->curpatrolpoint = nullptr;
    return kfalse;
}

// Returns the distance to the nearest item of that name in a clear line from the bot's eyes.
// 999999 means none was found, and then goal is not written.
float BotNearestVisibleItem(bot_state_t* bs, char* itemname, bot_goal_t* goal)
{
    float best = 999999;
    bot_goal_t tmp;
    for (int i = trap_BotGetLevelItemGoal(-1, itemname, &tmp); i >= 0;
         i = trap_BotGetLevelItemGoal(i, itemname, &tmp))
    {
        bsp_trace_t trace;
        BotAI_Trace(&trace, bs->eye, nullptr, nullptr, tmp.origin, bs->client, 0x10001);
        if (trace.fraction < 1.0f)
            continue;
        const float dist = VectorDistance(bs->origin, tmp.origin);
        if (dist < best)
        {
            best = dist;
            memcpy(goal, &tmp, sizeof(bot_goal_t));
        }
    }
    return best;
}

// Reads three whole numbers split by spaces, so "-120 64 8" gives -120, 64 and 8. A missing number
// becomes 0, and the result is 1 either way.
int BotGPSToPosition(char* text, vec3_t position)
{
    int j = 0;
    for (int i = 0; i < 3; i++)
    {
        while (text[j] == ' ')
            j++;
        int sign = 1;
        if (text[j] == '-')
        {
            sign = -1;
            j++;
        }
        long number = 0;
        // The bound keeps the value below 1000000000, which fits a 32-bit long.
        while (text[j] >= '0' && text[j] <= '9' && number < 100000000)
            number = number * 10 + (text[j++] - '0');
        position[i] = (float)(sign * number);
        BotAI_Print(1, "%d\n", (int)position[i]);
    }
    return 1;
}

// ---- the orders

void BotMatch_HelpAccompany(bot_state_t* bs, bot_match_t* match)
{
    (void)bs;
    (void)match;
}

void BotMatch_Camp(bot_state_t* bs, bot_match_t* match)
{
    (void)bs;
    (void)match;
}

void BotMatch_GetFlag(bot_state_t* bs, bot_match_t* match)
{
    (void)bs;
    (void)match;
}

void BotMatch_RushBase(bot_state_t* bs, bot_match_t* match)
{
    (void)bs;
    (void)match;
}

void BotMatch_ReturnFlag(bot_state_t* bs, bot_match_t* match)
{
    (void)bs;
    (void)match;
}

void BotMatch_FormationSpace(bot_state_t* bs, bot_match_t* match)
{
    (void)bs;
    (void)match;
}

void BotMatch_WhatIsMyCommand(bot_state_t* bs, bot_match_t* match)
{
    (void)bs;
    (void)match;
}

void BotMatch_DefendKeyArea(bot_state_t* bs, bot_match_t* match)
{
    if (!TeamPlayIsOn() || !BotAddressedToBot(bs, match))
        return;
    ChatVar area = MatchVar(match, 5);
    // KeyAreaGoal writes straight into teamgoal; the order's type and end time are set only once
    // the place is known.
    if (!KeyAreaGoal(bs, area.text, &bs->teamgoal))
        return;
    const float now = trap_AAS_Time();
    bs->teammessage_time = now + RandomDelay();
    bs->ltgtype = LTG_DEFENDKEYAREA;
    bs->teamgoal_time = BotGetTime(match);
    // Four minutes apply when the order gives no duration.
    if (!bs->teamgoal_time)
        bs->teamgoal_time = now + 240;
}

void BotMatch_GetItem(bot_state_t* bs, bot_match_t* match)
{
    if (!TeamPlayIsOn() || !BotAddressedToBot(bs, match))
        return;
    ChatVar item = MatchVar(match, 3);
    if (!KeyAreaGoal(bs, item.text, &bs->teamgoal))
        return;
    const float now = trap_AAS_Time();
    bs->teammessage_time = now + RandomDelay();
    bs->ltgtype = LTG_GETITEM;
    // A duration in the message is not read here; the order runs for 60 seconds.
    bs->teamgoal_time = now + 60;
}

void BotMatch_Patrol(bot_state_t* bs, bot_match_t* match)
{
    if (!TeamPlayIsOn() || !BotAddressedToBot(bs, match))
        return;
    if (!BotGetPatrolWaypoints(bs, match))
        return;
    const float now = trap_AAS_Time();
    bs->teammessage_time = now + RandomDelay();
    bs->ltgtype = LTG_PATROL;
    bs->teamgoal_time = BotGetTime(match);
    if (!bs->teamgoal_time)
        bs->teamgoal_time = now + 600;
}

void BotMatch_JoinSubteam(bot_state_t* bs, bot_match_t* match)
{
    if (!TeamPlayIsOn() || !BotAddressedToBot(bs, match))
        return;
    ChatVar name = MatchVar(match, 4);
    // Longer names are cut to fit; BotAddressedToBot later matches addressees against the stored
    // name.
    K_strncpyz(bs->subteam, name.text, sizeof(bs->subteam));
    Chat(bs, "joinedteam", name.text);
}

void BotMatch_LeaveSubteam(bot_state_t* bs, bot_match_t* match)
{
    if (!TeamPlayIsOn() || !BotAddressedToBot(bs, match))
        return;
    // The reply quotes the name, so it must go out before the name is cleared.
    if (bs->subteam[0])
        Chat(bs, "leftteam", bs->subteam);
    bs->subteam[0] = 0;
}

void BotMatch_WhichTeam(bot_state_t* bs, bot_match_t* match)
{
    if (!TeamPlayIsOn() || !BotAddressedToBot(bs, match))
        return;
    if (bs->subteam[0])
        Chat(bs, "inteam", bs->subteam);
    else
        Chat(bs, "noteam");
}

void BotMatch_CheckPoint(bot_state_t* bs, bot_match_t* match)
{
    if (!TeamPlayIsOn())
        return;
    ChatVar position = MatchVar(match, 5);
    vec3_t point = {0, 0, 0};
    // Coordinates that fail to parse keep the 0 set above.
    sscanf(position.text, "%f %f %f", &point[0], &point[1], &point[2]);
    point[2] += 0.5f;
    const int area = BotPointAreaNum(bs->client, point);
    // Asked once and kept, since the answer can depend on a random roll. It decides only about
    // replying: a bot not addressed stores the check point too.
    const bool addressed = BotAddressedToBot(bs, match) != kfalse;
    if (!area)
    {
        if (addressed)
            Chat(bs, "checkpoint_invalid");
        return;
    }
    ChatVar name = MatchVar(match, 6);
    bot_waypoint_t* old = BotFindWayPoint(bs->checkpoints, name.text);
    // A check point of the same name is replaced. It is unlinked from both neighbours first, and
    // its own links are cleared because BotFreeWaypoints takes a whole chain and would free the
    // rest of the list with it.
    if (old)
    {
        if (old->prev)
            old->prev->next = old->next;
        else
            bs->checkpoints = old->next;
        if (old->next)
            old->next->prev = old->prev;
        old->next = old->prev = nullptr;
        BotFreeWaypoints(old);
    }
    bot_waypoint_t* cp = BotCreateWayPoint(name.text, point, area);
    if (!cp)
        return;
    cp->prev = nullptr;
    cp->next = bs->checkpoints;
    if (bs->checkpoints)
        bs->checkpoints->prev = cp;
    bs->checkpoints = cp;
    if (addressed)
        Chat(bs, "checkpoint_confirm", cp->name,
             va("%1.0f %1.0f %1.0f", cp->goal.origin[0], cp->goal.origin[1], cp->goal.origin[2]));
}

void BotMatch_Dismiss(bot_state_t* bs, bot_match_t* match)
{
    if (!TeamPlayIsOn() || !BotAddressedToBot(bs, match))
        return;
    bs->ltgtype = LTG_NONE;
    // Leading the way runs on its own timer and not through ltgtype, so it has to be ended
    // separately.
    bs->lead_time = 0;
    Chat(bs, "dismissed");
}

void BotMatch_StartTeamLeaderShip(bot_state_t* bs, bot_match_t* match)
{
    if (!TeamPlayIsOn())
        return;
    // The bot notes the leader whether it was addressed or not. The speaker's own name is taken as
    // matched; another name is resolved to a client first, and an unknown one leaves the leader as
    // it was.
    if (match->subtype & kSubSelf)
    {
        ChatVar speaker = MatchVar(match, 0);
        K_strncpyz(bs->teamleader, speaker.text, sizeof(bs->teamleader));
        return;
    }
    ChatVar name = MatchVar(match, 4);
    const int client = ConnectedClientNamed(name.text);
    if (client >= 0)
        ClientName(client, bs->teamleader, sizeof(bs->teamleader));
}

void BotMatch_StopTeamLeaderShip(bot_state_t* bs, bot_match_t* match)
{
    if (!TeamPlayIsOn())
        return;
    ChatVar name = MatchVar(match, (match->subtype & kSubSelf) ? 0 : 4);
    const int client = ConnectedClientNamed(name.text);
    if (client < 0)
        return;
    char clientName[64];
    ClientName(client, clientName, sizeof(clientName));
    // Only the current leader can be stood down; naming someone else changes nothing.
    if (!strcmp(bs->teamleader, clientName))
        bs->teamleader[0] = 0;
}

void BotMatch_WhoIsTeamLeader(bot_state_t* bs, bot_match_t* match)
{
    (void)match;
    if (!TeamPlayIsOn())
        return;
    char name[64];
    ClientName(bs->client, name, sizeof(name));
    if (!strcmp(name, bs->teamleader))
        SayTeam(bs, "I'm the team leader\n");
}

void BotMatch_WhatAreYouDoing(bot_state_t* bs, bot_match_t* match)
{
    if (!BotAddressedToBot(bs, match))
        return;
    char name[64] = "";
    switch (bs->ltgtype)
    {
    case LTG_TEAMHELP:
        Chat(bs, "helping", EasyClientName(bs->teammate, name, sizeof(name)));
        break;
    case LTG_TEAMACCOMPANY:
        Chat(bs, "accompanying", EasyClientName(bs->teammate, name, sizeof(name)));
        break;
    case LTG_DEFENDKEYAREA:
        trap_BotGoalName(bs->teamgoal.number, name, sizeof(name));
        Chat(bs, "defending", name);
        break;
    case LTG_GETITEM:
        trap_BotGoalName(bs->teamgoal.number, name, sizeof(name));
        Chat(bs, "gettingitem", name);
        break;
    case LTG_GETFLAG:
        Chat(bs, "capturingflag");
        break;
    case LTG_RUSHBASE:
        Chat(bs, "rushingbase");
        break;
    case LTG_RETURNFLAG:
        Chat(bs, "returningflag");
        break;
    case LTG_CAMP:
    case LTG_CAMPORDER:
        Chat(bs, "camping");
        break;
    case LTG_PATROL:
        Chat(bs, "patrolling");
        break;
    case LTG_KILL:
        // For this order teamgoal.entitynum is a client number, stored by BotMatch_Kill.
        Chat(bs, "killing", ClientName(bs->teamgoal.entitynum, name, sizeof(name)));
        break;
    default:
        Chat(bs, "roaming");
        break;
    }
}

void BotMatch_WhereAreYou(bot_state_t* bs, bot_match_t* match)
{
    if (!BotAddressedToBot(bs, match))
        return;
    float best = 999999;
    int bestItem = -1;
    bot_goal_t goal;
    for (int i = 0; i < (int)(sizeof(kLocationItems) / sizeof(kLocationItems[0])); i++)
    {
        const float dist = BotNearestVisibleItem(bs, (char*)kLocationItems[i], &goal);
        // An item out of sight returns 999999, which is not below the starting best, so bestItem
        // stays -1 if nothing is seen and the bot gives no answer.
        if (dist < best)
        {
            best = dist;
            bestItem = i;
        }
    }
    if (bestItem >= 0)
        Chat(bs, "location", kLocationItems[bestItem]);
}

void BotMatch_LeadTheWay(bot_state_t* bs, bot_match_t* match)
{
    if (!TeamPlayIsOn() || !BotAddressedToBot(bs, match))
        return;
    ChatVar name;
    int client;
    bool other = false;
    if (match->subtype & kSubOtherPlayer)
    {
        name = MatchVar(match, 4);
        client = ConnectedClientNamed(name.text);
        // A named enemy is treated like an unknown name and answered with the whois line.
        if (client >= 0 && client != bs->client && !SameTeamAsBot(bs, client))
            client = -1;
        other = client >= 0 && client != bs->client;
    }
    else
    {
        name = MatchVar(match, 0);
        client = ClientFromName(name.text);
    }
    if (client < 0)
    {
        Chat(bs, "whois", name.text);
        return;
    }
    BotClearGoal(&bs->lead_teamgoal);
    // -1 marks that no destination is known; it is replaced below only if the client stands in an
    // area with reachability.
    bs->lead_teamgoal.entitynum = -1;
    const gentity_t* ent = &g_entities[client];
    if (ent->client)
    {
        vec3_t origin;
        VectorCopy(ent->client->ps.origin, origin);
        const int area = BotPointAreaNum(client, origin);
        if (area && trap_AAS_AreaReachability(area))
        {
            bs->lead_teamgoal.entitynum = client;
            bs->lead_teamgoal.areanum = area;
            VectorCopy(origin, bs->lead_teamgoal.origin);
            VectorSet(bs->lead_teamgoal.mins, -8, -8, -8);
            VectorSet(bs->lead_teamgoal.maxs, 8, 8, 8);
        }
    }
    if (bs->lead_teamgoal.entitynum >= 0)
    {
        bs->teammessage_time = trap_AAS_Time() + RandomDelay();
        bs->lead_time = trap_AAS_Time() + 600;
        return;
    }
    // With no usable position the bot asks back, about the named player or the speaker.
    if (other)
        Chat(bs, "whereis", name.text);
    else
        Chat(bs, "whereareyou", name.text);
}

void BotMatch_Kill(bot_state_t* bs, bot_match_t* match)
{
    if (!TeamPlayIsOn() || !BotAddressedToBot(bs, match))
        return;
    ChatVar name = MatchVar(match, 4);
    // FindEnemyByName skips team mates, so naming one gets the same answer as an unknown name.
    const int enemy = FindEnemyByName(bs, name.text);
    if (enemy < 0)
    {
        Chat(bs, "whois", name.text);
        return;
    }
    const float now = trap_AAS_Time();
    bs->teamgoal.entitynum = enemy;
    bs->teammessage_time = now + RandomDelay();
    bs->ltgtype = LTG_KILL;
    bs->teamgoal_time = now + 180;
}

// Returns 1 when the text fits a template, even if its type has no action or the bot is not
// addressed, and 0 when no template fits.
int BotMatchMessage(bot_state_t* bs, char* message)
{
    bot_match_t match = {};
    if (!trap_BotFindMatch(message, &match, kMatchMessage))
        return 0;
    switch (match.type)
    {
    case 2:
    case 3:
    case 4:
    case 11:
    case 18:
    case 20:
        // These types are recognised and dropped, so they do not reach the unknown-type message.
        break;
    case 5:
        BotMatch_DefendKeyArea(bs, &match);
        break;
    case 8:
        BotMatch_StartTeamLeaderShip(bs, &match);
        break;
    case 9:
        BotMatch_StopTeamLeaderShip(bs, &match);
        break;
    case 10:
        BotMatch_WhoIsTeamLeader(bs, &match);
        break;
    case 12:
        BotMatch_WhatAreYouDoing(bs, &match);
        break;
    case 13:
        BotMatch_JoinSubteam(bs, &match);
        break;
    case 14:
        BotMatch_LeaveSubteam(bs, &match);
        break;
    case 15:
    case 16:
        SayTeam(bs, "the part of my brain to create formations has been damaged");
        break;
    case 17:
        BotMatch_FormationSpace(bs, &match);
        break;
    case 19:
        BotMatch_Dismiss(bs, &match);
        break;
    case 21:
        BotMatch_CheckPoint(bs, &match);
        break;
    case 22:
        BotMatch_Patrol(bs, &match);
        break;
    case 23:
        BotMatch_LeadTheWay(bs, &match);
        break;
    case 24:
        BotMatch_GetItem(bs, &match);
        break;
    case 25:
        BotMatch_Kill(bs, &match);
        break;
    case 26:
        BotMatch_WhereAreYou(bs, &match);
        break;
    case 28:
        BotMatch_WhatIsMyCommand(bs, &match);
        break;
    case 29:
        BotMatch_WhichTeam(bs, &match);
        break;
    default:
        BotAI_Print(1, "unknown match type\n");
        break;
    }
    return 1;
}
