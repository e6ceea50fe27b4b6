// Text chat, voice chat and ignore lists.
#include "ai_calls.h"
#include "g_cmds.h"

#include <cstdlib>
#include <cstring>

// Delivers typed and voice messages to clients and keeps the bit sets that record whom a client
// ignores. The command handlers take the text from the command arguments and pass it to G_Say or
// G_Voice, which strip control characters and loop over level.sortedClients. G_SayTo and G_VoiceTo
// then decide for one listener at a time and silently drop what a rule forbids. Voice messages
// also add to a load kept on the speaker, which drains with level time and blocks further ones
// once it reaches this limit.
#define VOICE_BUDGET_MAX 30000

// In chat names the digit follows a '^' as a colour code. G_VoiceTo sends the same value as a
// number, so '1' goes out as 49.
static char G_TeamColorChar(const gentity_t* ent)
{
    switch (ent->client->sess.sessionTeam)
    {
    case TEAM_AXIS:
        return '1';
    case TEAM_ALLIES:
        return '4';
    default:
        return '7';
    }
}

static kboolean G_IsIgnoring(const gclient_t* listener, int speakerNum)
{
    if (speakerNum < 0 || speakerNum >= MAX_CLIENTS)
        return kfalse;
    // One bit per client, 32 to a word: client 37 is bit 5 of word 1. G_IgnoreCommand writes the
    // same layout.
    return (listener->sess.ignoreClients[speakerNum / 32] & (1u << (speakerNum % 32))) ? ktrue
                                                                                       : kfalse;
}

static kboolean G_SameFireteam(gentity_t* a, gentity_t* b)
{
    fireteamData_t* fa = nullptr;
    fireteamData_t* fb = nullptr;
    // Both lookups must succeed before the pointers are compared, or two players without a
    // fireteam could match as null and null.
    if (!G_IsOnFireteam((int)(a - g_entities), &fa) || !G_IsOnFireteam((int)(b - g_entities), &fb))
        return kfalse;
    return fa == fb ? ktrue : kfalse;
}

void G_SayTo(gentity_t* ent, gentity_t* other, int mode, int color, const char* name,
             const char* message, kboolean localize)
{
    (void)color;
    if (!other || !other->inuse || !other->client)
        return;
    if ((mode == CHAT_TEAM || mode == CHAT_TEAMNL) && !OnSameTeam(ent, other))
        return;
    gclient_t* speaker = ent->client;
    // Referees skip the life and team limits in this block, but not the team and fireteam checks
    // around it.
    if (!speaker->sess.referee)
    {
        // A dead speaker reaches listeners who are dead too, not living ones.
        if (speaker->ps.stats[STAT_HEALTH] <= 0 && other->client->ps.stats[STAT_HEALTH] > 0)
            return;
        // spectators reach only spectators, and nobody while they are muted
        if (speaker->sess.sessionTeam == TEAM_SPECTATOR &&
            (match_mutespecs.integer > 0 || other->client->sess.sessionTeam != TEAM_SPECTATOR))
            return;
        if (speaker->sess.sessionTeam == TEAM_FREE && other->client->sess.sessionTeam != TEAM_FREE)
            return;
    }
    // Speakers get their own message back even without a fireteam.
    if (mode == CHAT_BUDDY && ent != other && !G_SameFireteam(ent, other))
        return;

    char text[MAX_SAY_TEXT];
    // Asked once per listener, after most rules have passed. A false result drops the message for
    // this listener; otherwise `text` is sent in place of `message`.
    if (!VKR_LuaChat((int)(ent - g_entities), (int)(other - g_entities), message, text,
                     sizeof(text)))
        return;
    // CHAT_TEAMNL goes out as plain "chat", although the check at the top has already limited it
    // to the team.
    const char* word = (mode == CHAT_TEAM || mode == CHAT_BUDDY) ? "tchat" : "chat";
    trap_SendServerCommand((int)(other - g_entities),
                           va("%s \"%s%c%c%s\" %i %i", word, name, '^', '7', text,
                              (int)(ent - g_entities), localize ? 1 : 0));
}

void G_Say(gentity_t* ent, gentity_t* target, int mode, const char* rawText)
{
    // control bytes would forge lines in the log and in every console that shows the chat
    char chatText[MAX_STRING_CHARS];
    K_StripControlChars(rawText, chatText, sizeof(chatText));
    char cleanName[64];
    char name[64];
    char text[MAX_SAY_TEXT];
    char location[64];
    kboolean localize = kfalse;

    BG_cleanName(ent->client->pers.netname, cleanName, sizeof(cleanName), kfalse);
    char teamColor = G_TeamColorChar(ent);

    switch (mode)
    {
    case CHAT_TEAM:
    case CHAT_BUDDY:
        G_LogPrintf("sayteam: %s: %s\n", ent->client->pers.netname, chatText);
        if (Team_GetLocationMsg(ent, location, sizeof(location)))
            Com_sprintf(name, sizeof(name), "[lof]%c%c%s%c%c (%s): ", '^', teamColor, cleanName,
                        '^', '2', location);
        else
            Com_sprintf(name, sizeof(name), "[lof]%c%c%s%c%c: ", '^', teamColor, cleanName, '^',
                        '7');
        localize = ktrue;
        break;
    case CHAT_TEAMNL:
        G_LogPrintf("sayteamnl: %s: %s\n", ent->client->pers.netname, chatText);
        Com_sprintf(name, sizeof(name), "(%c%c%s^7): ", '^', teamColor, cleanName);
        break;
    default:
        G_LogPrintf("say: %s: %s\n", ent->client->pers.netname, chatText);
        Com_sprintf(name, sizeof(name), "%s%c%c: ", cleanName, '^', '7');
        break;
    }
    // The log above was given chatText, while what is sent has to fit MAX_SAY_TEXT, so a long
    // message may be fuller in the log than on screen.
    K_strncpyz(text, chatText, sizeof(text));

    int speakerNum = (int)(ent - g_entities);
    // A message to one target skips the console line and the loop below, but still respects the
    // target's ignore list. The client pointer is tested first because G_IsIgnoring reads through
    // it.
    if (target)
    {
        if (target->client && !G_IsIgnoring(target->client, speakerNum))
            G_SayTo(ent, target, mode, '7', name, text, localize);
        return;
    }
    if (g_dedicated.integer)
        G_Printf("%s%s\n", name, text);
    // The list holds connecting clients and spectators too; G_SayTo sorts out who may hear the
    // message.
    for (int i = 0; i < level.numConnectedClients; i++)
    {
        gentity_t* other = &g_entities[level.sortedClients[i]];
        if (other->client && !G_IsIgnoring(other->client, speakerNum))
            G_SayTo(ent, other, mode, '7', name, text, localize);
    }
}

void Cmd_Say_f(gentity_t* ent, int mode, kboolean arg0)
{
    // With arg0 the command word is itself part of the message, so a single argument is enough.
    if (trap_Argc() < 2 && !arg0)
        return;
    G_Say(ent, nullptr, mode, ConcatArgs(arg0 ? 0 : 1));
}

void G_say_teamnl_cmd(gentity_t* ent, unsigned dwCommand, kboolean fValue)
{
    (void)dwCommand;
    (void)fValue;
    Cmd_Say_f(ent, CHAT_TEAMNL, kfalse);
}

// Unlike text chat, voice gives referees no exemption: the speaker must be alive and on axis or
// allies.
void G_VoiceTo(gentity_t* ent, gentity_t* other, int mode, const char* id, kboolean voiceonly)
{
    if (!other || !other->inuse || !other->client)
        return;
    if (mode == CHAT_TEAM && !OnSameTeam(ent, other))
        return;
    gclient_t* speaker = ent->client;
    if (speaker->ps.stats[STAT_HEALTH] < 1)
        return;
    if (speaker->sess.sessionTeam != TEAM_AXIS && speaker->sess.sessionTeam != TEAM_ALLIES)
        return;
    if (mode == CHAT_BUDDY && ent != other && !G_SameFireteam(ent, other))
        return;

    // Placed after the filters, so nothing is recorded for a listener who may not hear the
    // message. The value 2 of voiceonly is a third state beside false and true: it is flagged here
    // and sent to the client as 0.
    BotRecordVoiceChat((int)(ent - g_entities), (int)(other - g_entities), id, mode,
                       voiceonly == 2 ? ktrue : kfalse);

    int voiceFlag = voiceonly == 2 ? 0 : (int)voiceonly;
    int color = G_TeamColorChar(ent);
    int sender = (int)(ent - g_entities);
    // Voice to everyone carries no position. The team and fireteam forms below add the speaker's
    // coordinates, and a quoted location when one is found.
    if (mode == CHAT_ALL)
    {
        trap_SendServerCommand((int)(other - g_entities),
                               va("%s %d %d %d %s", "vchat", voiceFlag, sender, color, id));
        return;
    }
    const char* word = mode == CHAT_TEAM ? "vtchat" : "vbchat";
    int x = VKR_TruncateNativeInteger(ent->s.pos.trBase[0]);
    int y = VKR_TruncateNativeInteger(ent->s.pos.trBase[1]);
    int z = VKR_TruncateNativeInteger(ent->s.pos.trBase[2]);
    char location[64];
    if (Team_GetLocationMsg(ent, location, sizeof(location)))
        trap_SendServerCommand((int)(other - g_entities),
                               va("%s %d %d %d %s %i %i %i \"%s\"", word, voiceFlag, sender, color,
                                  id, x, y, z, location));
    else
        trap_SendServerCommand(
            (int)(other - g_entities),
            va("%s %d %d %d %s %i %i %i", word, voiceFlag, sender, color, id, x, y, z));
}

static kboolean G_VoiceBuddyListed(const kboolean* marked, int count, int clientNum)
{
    // An empty list means no restriction. A list whose numbers were all invalid still has a count
    // above 0 and so selects nobody.
    return count > 0 ? marked[clientNum] : ktrue;
}

void G_Voice(gentity_t* ent, gentity_t* target, int mode, const char* rawId, kboolean voiceonly)
{
    char id[MAX_STRING_CHARS]; // without control bytes, as in text chat
    K_StripControlChars(rawId, id, sizeof(id));
    // Time since the last attempt drains the load, and the clamp below keeps a long silence from
    // building up credit. With g_voiceChatsAllowed at 4 a message costs 8500: four at once reach
    // 34000, and a fifth is refused until more than 4000 of level.time has passed.
    ent->voiceChatSquelch -= level.time - ent->voiceChatPreviousTime;
    ent->voiceChatPreviousTime = level.time;
    if (ent->voiceChatSquelch < 0)
        ent->voiceChatSquelch = 0;
    if (ent->voiceChatSquelch >= VOICE_BUDGET_MAX)
    {
        G_SendCpm(ent, "^1Spam Protection^7: VoiceChat ignored\n");
        return;
    }
    // Zero switches voice chat off and has to be caught before the division below.
    if (g_voiceChatsAllowed.integer == 0)
        return;
    // Charged before delivery, so a message that reaches nobody costs the same.
    ent->voiceChatSquelch += 34000 / g_voiceChatsAllowed.integer;

    if (target)
    {
        G_VoiceTo(ent, target, mode, id, voiceonly);
        return;
    }
    if (g_dedicated.integer)
        G_Printf("voice: %s %s\n", ent->client->pers.netname, id);

    if (mode != CHAT_BUDDY)
    {
        for (int i = 0; i < level.numConnectedClients; i++)
            G_VoiceTo(ent, &g_entities[level.sortedClients[i]], mode, id, voiceonly);
        return;
    }

    // Fireteam messages read their filter from the command's arguments: the class at 1, the count
    // at 2, then the client numbers. The current arguments must therefore still be those of the
    // voice command.
    char buffer[32];
    trap_Argv(1, buffer, sizeof(buffer));
    int classFilter = atoi(buffer);
    trap_Argv(2, buffer, sizeof(buffer));
    int count = atoi(buffer);
    // Limits how many arguments are read. A negative count needs no clamp: the loop does not run
    // and G_VoiceBuddyListed treats it as no list.
    if (count > MAX_CLIENTS)
        count = MAX_CLIENTS;
    kboolean marked[MAX_CLIENTS] = {};
    for (int i = 0; i < count; i++)
    {
        trap_Argv(3 + i, buffer, sizeof(buffer));
        int num = -1;
        // num indexes marked, so unreadable or out-of-range numbers are skipped.
        if (G_ParseNumber(buffer, &num) && num >= 0 && num < MAX_CLIENTS)
            marked[num] = ktrue;
    }
    for (int i = 0; i < level.numConnectedClients; i++)
    {
        int clientNum = level.sortedClients[i];
        gentity_t* other = &g_entities[clientNum];
        // A filter of -1 accepts any class. The speaker is exempt from the class test, but not
        // from the list test below.
        if (classFilter != -1 && other != ent &&
            (!other->client || other->client->sess.playerType != classFilter))
            continue;
        if (!G_VoiceBuddyListed(marked, count, clientNum))
            continue;
        G_VoiceTo(ent, other, CHAT_BUDDY, id, voiceonly);
    }
}

void Cmd_Voice_f(gentity_t* ent, int mode, kboolean arg0, kboolean voiceonly)
{
    (void)arg0;
    (void)voiceonly;
    int start = 1;
    if (mode == CHAT_BUDDY)
    {
        // every listed number is skipped, however many: the voice text follows the list
        char buffer[32];
        trap_Argv(2, buffer, sizeof(buffer));
        int count = K_atoi(buffer);
        if (count < 0)
            count = 0;
        // Comparing with argc - 3 avoids the overflow that 3 + count could have with a huge count.
        // Six arguments and a count of 2 give start 5, leaving one word of voice text; a count of
        // 4 is refused. Fewer than three arguments fail here too, as the right side is then
        // negative.
        if (count > trap_Argc() - 3)
            return;
        start = 3 + count;
    }
    else if (trap_Argc() < 2)
    {
        return;
    }
    // voiceonly goes on as false, whatever the caller passed in.
    G_Voice(ent, nullptr, mode, ConcatArgs(start), kfalse);
}

static void G_IgnoreCommand(gentity_t* ent, kboolean ignore)
{
    char name[MAX_TOKEN_CHARS];
    trap_Argv(1, name, sizeof(name));
    if (!name[0])
    {
        trap_SendServerCommand((int)(ent - g_entities),
                               ignore ? "print \"usage: Ignore <clientname>.\n\"\n"
                                      : "print \"usage: Unignore <clientname>.\n\"\n");
        return;
    }
    int num = G_refClientnumForName(ent, name);
    // The number picks a word and a bit of the set, so one outside the range changes nothing.
    if (num < 0 || num >= MAX_CLIENTS)
        return;
    // Unsigned, because client 31 needs the top bit of the word.
    unsigned bit = 1u << (num % 32);
    // The bit is set or cleared, not toggled, so repeating a command has no further effect. The
    // set belongs to the listener's session, where G_Say looks up the speaker.
    if (ignore)
        ent->client->sess.ignoreClients[num / 32] |= (int)bit;
    else
        ent->client->sess.ignoreClients[num / 32] &= (int)~bit;
}

void Cmd_Ignore_f(gentity_t* ent)
{
    G_IgnoreCommand(ent, ktrue);
}

void Cmd_UnIgnore_f(gentity_t* ent)
{
    G_IgnoreCommand(ent, kfalse);
}
