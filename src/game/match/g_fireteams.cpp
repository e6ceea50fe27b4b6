// Fireteams: squads of up to six players of one team with a leader, the
// fireteam client command, its prompts, configuration strings and status lines.
#include <cmath>
#include <cstring>

#include "g_cmds.h"
#include "g_match.h"

// Keeps the squads in level.fireTeams, where each record's joinOrder lists client numbers in order
// of joining, ended by -1, with the leader in slot 0. Team, leadership and size are worked out
// from that list. Cmd_FireTeam_MP_f parses a player's words and calls the public functions, which
// check the state, change joinOrder and publish the record with G_UpdateFireteamConfigString.
// Invitations, applications and propositions change no membership; they store a pending client and
// an end time on the player who must answer. G_VKRFireteamInfoMessage separately sends status
// lines to the members who ask for them in their userinfo.
#define CS_FIRETEAMS         893
// The scans of joinOrder run up to MAX_CLIENTS, so this limit is kept by the count test in
// G_AddClientToFireteam and not by the size of the array.
#define MAX_FIRETEAM_MEMBERS 6
#define MAX_TEAM_FIRETEAMS   6
#define PROMPT_TIME          20000
// Milliseconds added to level.time, as is PROMPT_TIME. Invitations stay open half a second longer
// than applications and propositions.
#define INVITE_PROMPT_TIME   20500

static void Cpm(int clientNum, const char* text)
{
    trap_SendServerCommand(clientNum, va("cpm \"%s\"\n", text));
}

static kboolean IsBot(int clientNum)
{
    return (g_entities[clientNum].r.svFlags & SVF_BOT) ? ktrue : kfalse;
}

// The range is tested before the array is indexed. A client pointer is enough here; connection
// state is not looked at, which is what PlayingClient adds.
static kboolean ValidClient(int n)
{
    return n >= 0 && n < MAX_CLIENTS && g_entities[n].client ? ktrue : kfalse;
}

// in use and connected, below maxclients
static kboolean PlayingClient(int n)
{
    return n >= 0 && n < MAX_CLIENTS && n < level.maxclients && g_entities[n].inuse &&
                   g_entities[n].client && g_entities[n].client->pers.connected == CON_CONNECTED
               ? ktrue
               : kfalse;
}

static team_t TeamOf(int n)
{
    return g_entities[n].client->sess.sessionTeam;
}

static kboolean OnPlayingTeam(int n)
{
    return TeamOf(n) == TEAM_AXIS || TeamOf(n) == TEAM_ALLIES ? ktrue : kfalse;
}

// Relies on joinOrder having no holes: the first -1 ends the list. For {4, 9, -1, ...} the result
// is 2, which is also the index where the next member goes.
static int MemberCount(const fireteamData_t* ft)
{
    int n = 0;
    while (n < MAX_CLIENTS && ft->joinOrder[n] != -1)
        n++;
    return n;
}

// A squad's team is not stored but read from its leader's session. An unused record gives -1,
// while a used one without a valid leader is treated as corrupt state and goes to G_Error.
int G_GetFireteamTeam(fireteamData_t* ft)
{
    if (!ft->inuse)
        return -1;
    int leader = ft->joinOrder[0];
    if (!ValidClient(leader))
        G_Error("G_GetFireteamTeam: Fireteam leader is invalid\n");
    return TeamOf(leader);
}

// Looks through the used records for the client. The out pointer may be null when just the yes or
// no matters; otherwise it receives the record, or null when there is none, so callers need not
// preset it.
kboolean G_IsOnFireteam(int entityNum, fireteamData_t** teamNum)
{
    if (!ValidClient(entityNum))
        G_Error("G_IsOnFireteam: invalid client");
    for (fireteamData_t& ft : level.fireTeams)
    {
        if (!ft.inuse)
            continue;
        for (int j = 0; j < MAX_CLIENTS && ft.joinOrder[j] != -1; j++)
            if (ft.joinOrder[j] == entityNum)
            {
                if (teamNum)
                    *teamNum = &ft;
                return ktrue;
            }
    }
    if (teamNum)
        *teamNum = nullptr;
    return kfalse;
}

// Leadership means slot 0 of joinOrder; the record's leader field is not consulted. That is why
// removing the first member is enough to promote the next one.
kboolean G_IsFireteamLeader(int entityNum, fireteamData_t** teamNum)
{
    if (!ValidClient(entityNum))
        G_Error("G_IsFireteamLeader: invalid client");
    for (fireteamData_t& ft : level.fireTeams)
        if (ft.inuse && ft.joinOrder[0] == entityNum)
        {
            if (teamNum)
                *teamNum = &ft;
            return ktrue;
        }
    if (teamNum)
        *teamNum = nullptr;
    return kfalse;
}

// Null when every record is taken, so the result must be tested before use.
static fireteamData_t* G_FindFreeFireteam(void)
{
    for (fireteamData_t& ft : level.fireTeams)
        if (!ft.inuse)
            return &ft;
    return nullptr;
}

// Finds the lowest ident the team does not use, counted from 0, while records store it plus one.
// With stored idents 1 and 3 in use this returns 1, and the new squad is stored as ident 2. The
// other team's idents do not count, so both teams can have the same squad name.
static int G_FindFreeFireteamIdent(team_t team)
{
    for (int ident = 0; ident < MAX_TEAM_FIRETEAMS; ident++)
    {
        kboolean used = kfalse;
        for (fireteamData_t& ft : level.fireTeams)
            if (ft.inuse && G_GetFireteamTeam(&ft) == team && ft.ident - 1 == ident)
                used = ktrue;
        if (!used)
            return ident;
    }
    return -1;
}

static int G_CountTeamFireteams(team_t team)
{
    int count = 0;
    for (fireteamData_t& ft : level.fireTeams)
        if (ft.inuse && G_GetFireteamTeam(&ft) == team)
            count++;
    return count;
}

// Publishes one record to the clients. The slot number comes from pointer subtraction, so ft must
// point into level.fireTeams and never at a copy.
void G_UpdateFireteamConfigString(fireteamData_t* ft)
{
    int index = (int)(ft - level.fireTeams);
    if (!ft->inuse)
    {
        // An id of -1 tells the clients that the slot is empty. The inuse flag must therefore be
        // cleared before this function is called for a disbanded squad.
        trap_SetConfigstring(CS_FIRETEAMS + index, "\\id\\-1");
        return;
    }
    // One bit per client number, 32 to a word. Client 33 sets bit 1 of words[1].
    unsigned words[2] = {0, 0};
    for (int j = 0; j < MAX_CLIENTS && ft->joinOrder[j] != -1; j++)
    {
        int n = ft->joinOrder[j];
        words[n / 32] |= 1u << (n % 32);
    }
    // The high word is printed first, so the sixteen hex digits read as one 64-bit mask: members 0
    // and 33 give 0000000200000001. The id is sent counted from 0, hence the minus one.
    trap_SetConfigstring(CS_FIRETEAMS + index, va("\\id\\%i\\l\\%i\\c\\%.8x%.8x", ft->ident - 1,
                                                  ft->joinOrder[0], words[1], words[0]));
}

// First squad of the team that is not private and still has room; null when there is none.
fireteamData_t* G_FindFreePublicFireteam(team_t team)
{
    for (fireteamData_t& ft : level.fireTeams)
        if (ft.inuse && !ft.priv && G_GetFireteamTeam(&ft) == team &&
            MemberCount(&ft) < MAX_FIRETEAM_MEMBERS)
            return &ft;
    return nullptr;
}

// ---- membership ----

void G_RegisterFireteam(int entityNum)
{
    // Creates a squad with the caller as its only member and leader. A client that is not fully
    // connected is ignored without a message, the other refusals are explained to the player.
    if (!PlayingClient(entityNum))
        return;
    if (!OnPlayingTeam(entityNum))
    {
        Cpm(entityNum, "Only players on a team can create a fireteam");
        return;
    }
    if (G_IsOnFireteam(entityNum, nullptr))
    {
        Cpm(entityNum, "You are already on a fireteam, leave it first");
        return;
    }
    team_t team = TeamOf(entityNum);
    fireteamData_t* ft = G_FindFreeFireteam();
    // Two separate limits share one message: the number of squads per team, and the pool of
    // records used by both teams together.
    if (G_CountTeamFireteams(team) >= MAX_TEAM_FIRETEAMS || !ft)
    {
        Cpm(entityNum, "No free fireteams available");
        return;
    }
    int ident = G_FindFreeFireteamIdent(team);
    if (ident < 0)
        return;
    memset(ft, 0, sizeof(*ft));
    // The zero fill above would leave every slot naming client 0, which is a valid number. Filling
    // the bytes with 0xff makes each signed char slot -1, the end mark the scans depend on.
    memset(ft->joinOrder, -1, sizeof(ft->joinOrder));
    ft->joinOrder[0] = (signed char)entityNum;
    ft->ident = ident + 1;
    ft->leader = entityNum;
    ft->inuse = ktrue;
    if (g_autoFireteams.integer == 1)
    {
        trap_SendServerCommand(entityNum, "aft -1");
        level.clients[entityNum].pers.autofireteamEndTime = level.time + INVITE_PROMPT_TIME;
    }
    // Bots are given the squad number counted from 1, the same way G_FireteamNumberForString
    // counts.
    Bot_Event_FireTeamCreated(entityNum, (int)(ft - level.fireTeams) + 1);
    Bot_Event_JoinedFireTeam(entityNum, &g_entities[entityNum]);
    // Published last, when ident, leader and inuse all have their final values.
    G_UpdateFireteamConfigString(ft);
}

// Appends the first client to the squad led by the second. Refusals are sent to the joining
// player, not to the leader.
void G_AddClientToFireteam(int entityNum, int leaderNum)
{
    if (!PlayingClient(entityNum) || !PlayingClient(leaderNum))
        return;
    if (!OnPlayingTeam(entityNum) || TeamOf(entityNum) != TeamOf(leaderNum))
    {
        Cpm(entityNum, "You are not on the same team as that fireteam");
        return;
    }
    fireteamData_t* ft = nullptr;
    // The leader is looked up at the moment of joining, since the squad may have changed hands or
    // ended while a prompt was open.
    if (!G_IsFireteamLeader(leaderNum, &ft))
    {
        Cpm(entityNum, "The leader has now left the fireteam you applied to");
        return;
    }
    if (G_IsOnFireteam(entityNum, nullptr))
    {
        Cpm(entityNum, "You are already on a fireteam");
        return;
    }
    int count = MemberCount(ft);
    if (count >= MAX_FIRETEAM_MEMBERS)
    {
        Cpm(entityNum, "Too many players already on this fireteam");
        return;
    }
    // Writing at the count keeps the list packed. The slot after it still holds -1, from the fill
    // at creation or from an earlier removal, so the list stays terminated.
    ft->joinOrder[count] = (signed char)entityNum;
    G_UpdateFireteamConfigString(ft);
}

// Takes a client out of its squad, or does nothing if it has none. With update false the
// configuration string is left stale, and the caller has to publish the record itself once its
// changes are done.
void G_RemoveClientFromFireteams(int entityNum, kboolean update, kboolean print)
{
    if (!ValidClient(entityNum))
        G_Error("G_RemoveClientFromFireteams: invalid client");
    fireteamData_t* ft = nullptr;
    if (!G_IsOnFireteam(entityNum, &ft))
        return;
    int count = MemberCount(ft);
    for (int j = 0; j < count; j++)
        if (ft->joinOrder[j] == entityNum)
        {
            // Closes the gap so that the order of joining survives and the next member moves up.
            // From {4, 9, 2}, removing 4 moves two entries and clears the third slot, giving {9,
            // 2, -1}, and client 9 now leads. The length is in bytes, which works because an entry
            // is one signed char.
            memmove(&ft->joinOrder[j], &ft->joinOrder[j + 1], (size_t)(count - j - 1));
            ft->joinOrder[count - 1] = -1;
            break;
        }
    Bot_Event_LeftFireTeam(entityNum);
    int leader = ft->joinOrder[0];
    // A bot may not be left in charge. Each call removes one bot leader and looks at the next, so
    // the recursion ends with a human in slot 0 or an empty list. In {4, 7, 2} with 7 a bot, when
    // 4 leaves 7 goes too and 2 leads. The inner calls neither print nor publish, as the outer
    // call does both at the end.
    if (leader != -1 && IsBot(leader))
        G_RemoveClientFromFireteams(leader, kfalse, kfalse);
    // Must come before the update below, which sends the empty-slot string only when inuse is
    // already false.
    if (ft->joinOrder[0] == -1)
        ft->inuse = kfalse;
    // The leaver is no longer in the list, so only those who remain are told.
    if (print)
        for (int j = 0; j < MAX_CLIENTS && ft->joinOrder[j] != -1; j++)
            Cpm(ft->joinOrder[j],
                va("%s has left the Fireteam", level.clients[entityNum].pers.netname));
    if (update)
        G_UpdateFireteamConfigString(ft);
}

// Disbands the caller's whole squad; only its leader may do so.
void G_DestroyFireteam(int entityNum)
{
    if (!ValidClient(entityNum))
        G_Error("G_DestroyFireteam: invalid client");
    fireteamData_t* ft = nullptr;
    if (!G_IsFireteamLeader(entityNum, &ft))
    {
        Cpm(entityNum, "You are not the leader of a fireteam");
        return;
    }
    // Slot 0 is read afresh on each pass because every removal shifts the list, and may also drop
    // a bot that has just moved up. The first pass removes the caller, who is not sent the
    // disbanded message.
    while (ft->inuse && ft->joinOrder[0] != -1)
    {
        if (ft->joinOrder[0] != entityNum)
            Cpm(ft->joinOrder[0], "The Fireteam you are on has been disbanded");
        G_RemoveClientFromFireteams(ft->joinOrder[0], kfalse, kfalse);
    }
    ft->inuse = kfalse;
    // One update for the whole disbanding, since the removals above were asked not to publish.
    G_UpdateFireteamConfigString(ft);
}

// Only a leader can invite, and only a teammate without a squad. Invalid client numbers are a
// caller's error here and end in G_Error, not in a message.
void G_InviteToFireTeam(int entityNum, int otherEntityNum)
{
    if (!ValidClient(entityNum) || !ValidClient(otherEntityNum))
        G_Error("G_InviteToFireTeam: invalid client");
    fireteamData_t* ft = nullptr;
    if (!G_IsFireteamLeader(entityNum, &ft))
    {
        Cpm(entityNum, "You are not the leader of a fireteam");
        return;
    }
    if (TeamOf(entityNum) != TeamOf(otherEntityNum))
    {
        Cpm(entityNum, "You are not on the same team as the other player");
        return;
    }
    if (G_IsOnFireteam(otherEntityNum, nullptr))
    {
        Cpm(entityNum, "The other player is already on a fireteam");
        return;
    }
    // A bot has no prompt to answer, so it joins at once. The arguments swap places: the joiner
    // comes first, then the leader.
    if (IsBot(otherEntityNum))
        G_AddClientToFireteam(otherEntityNum, entityNum);
    else
    {
        // The argument tells the two ends apart: the invited player receives the inviter's number,
        // the inviter receives -1.
        trap_SendServerCommand(otherEntityNum, va("invitation %i", entityNum));
        trap_SendServerCommand(entityNum, "invitation -1");
        // The pending invitation is kept on the invited player. There is room for one, so a newer
        // invitation replaces an older one.
        level.clients[otherEntityNum].pers.invitationClient = entityNum;
        level.clients[otherEntityNum].pers.invitationEndTime = level.time + INVITE_PROMPT_TIME;
    }
    Bot_Event_InviteFireTeam(entityNum, otherEntityNum);
}

// Takes the record number counted from 0, so the command handler subtracts one from what the
// player typed. Nothing is joined yet; the request waits on the leader's client record.
void G_ApplyToFireTeam(int entityNum, int fireteamNum)
{
    if (G_IsOnFireteam(entityNum, nullptr))
    {
        Cpm(entityNum, "You are already on a fireteam");
        return;
    }
    if (fireteamNum < 0 || fireteamNum >= MAX_FIRETEAMS || !level.fireTeams[fireteamNum].inuse)
    {
        Cpm(entityNum, "The Fireteam you requested does not exist");
        return;
    }
    int leader = level.fireTeams[fireteamNum].joinOrder[0];
    if (leader < 0 || leader >= MAX_CLIENTS)
        G_Error("G_ApplyToFireTeam: Fireteam leader is invalid\n");
    if (!g_entities[leader].client)
        G_Error("G_ApplyToFireTeam: Fireteam leader client is NULL\n");
    trap_SendServerCommand(entityNum, "application -1");
    trap_SendServerCommand(leader, va("application %i", entityNum));
    // A second applicant within the time limit overwrites the first, as the leader has a single
    // place for an application.
    level.clients[leader].pers.applicationClient = entityNum;
    level.clients[leader].pers.applicationEndTime = level.time + PROMPT_TIME;
}

// Lets an ordinary member suggest a player to the leader, who gets the prompt.
void G_ProposeFireTeamPlayer(int entityNum, int otherEntityNum)
{
    if (entityNum == otherEntityNum)
        return;
    if (!ValidClient(entityNum) || !ValidClient(otherEntityNum))
        G_Error("G_ProposeFireTeamPlayer: invalid client");
    if (G_IsOnFireteam(otherEntityNum, nullptr))
    {
        Cpm(entityNum, "The other player is already on a fireteam");
        return;
    }
    fireteamData_t* ft = nullptr;
    if (!G_IsOnFireteam(entityNum, &ft))
    {
        Cpm(entityNum, "You are not on a fireteam");
        return;
    }
    int leader = ft->joinOrder[0];
    // A leader has nobody to ask, so the proposal becomes a direct invitation, with that
    // function's own checks.
    if (leader == entityNum)
    {
        G_InviteToFireTeam(entityNum, otherEntityNum);
        return;
    }
    trap_SendServerCommand(entityNum, "proposition -1");
    // The leader receives two numbers, the proposed player first and the proposer second; they are
    // stored below in the same order.
    trap_SendServerCommand(leader, va("proposition %i %i", otherEntityNum, entityNum));
    level.clients[leader].pers.propositionClient = otherEntityNum;
    level.clients[leader].pers.propositionClient2 = entityNum;
    level.clients[leader].pers.propositionEndTime = level.time + PROMPT_TIME;
}

// warn or kick a member of the caller's fireteam; false when refused
static kboolean LeaderOverMember(int entityNum, int otherEntityNum)
{
    fireteamData_t* ft = nullptr;
    if (!G_IsFireteamLeader(entityNum, &ft))
    {
        Cpm(entityNum, "You are not the leader of a fireteam");
        return kfalse;
    }
    fireteamData_t* other = nullptr;
    // Comparing addresses is enough, because both lookups return pointers into level.fireTeams.
    if (!G_IsOnFireteam(otherEntityNum, &other) || other != ft)
    {
        Cpm(entityNum, "You are not on the same Fireteam as the other player");
        return kfalse;
    }
    return ktrue;
}

// Naming oneself is ignored silently. Otherwise LeaderOverMember has already told the caller why
// when nothing is sent.
void G_WarnFireTeamPlayer(int entityNum, int otherEntityNum)
{
    if (entityNum == otherEntityNum)
        return;
    if (!ValidClient(entityNum) || !ValidClient(otherEntityNum))
        G_Error("G_WarnFireTeamPlayer: invalid client");
    if (LeaderOverMember(entityNum, otherEntityNum))
        trap_SendServerCommand(otherEntityNum,
                               "cpm \"You have been warned by your Fireteam Commander\n\"");
}

void G_KickFireTeamPlayer(int entityNum, int otherEntityNum)
{
    if (entityNum == otherEntityNum)
        return;
    if (!ValidClient(entityNum) || !ValidClient(otherEntityNum))
        G_Error("G_KickFireTeamPlayer: invalid client");
    if (!LeaderOverMember(entityNum, otherEntityNum))
        return;
    // Publishes the change but prints nothing to the rest of the squad; the kicked player gets a
    // message of their own instead.
    G_RemoveClientFromFireteams(otherEntityNum, ktrue, kfalse);
    Cpm(otherEntityNum, "You have been kicked from the fireteam");
}

// Turns a squad name or number into a record number counted from 1, leaving 0 to mean nothing was
// found. If the fifth record belongs to the team and has ident 2, the second name in the table
// gives 5.
int G_FireteamNumberForString(const char* name, team_t team)
{
    int found = 0;
    for (int i = 0; i < MAX_FIRETEAMS; i++)
    {
        fireteamData_t* ft = &level.fireTeams[i];
        // The ident is checked against 1 to 6 before it indexes the name table. The team test
        // matters because both teams draw on the same names.
        if (ft->inuse && G_GetFireteamTeam(ft) == team && ft->ident >= 1 &&
            ft->ident <= MAX_TEAM_FIRETEAMS && !K_stricmp(bg_fireteamNames[ft->ident - 1], name))
            found = i + 1;
    }
    int number = 0;
    // A name takes precedence over a number. The parsed number is not checked for range here;
    // G_ApplyToFireTeam does that.
    return found ? found : G_ParseNumber(name, &number) ? number : 0;
}

// ---- the client command ----

// a player name (the last match wins) or a number 1 to 64; -1 after the refusal
static int FireteamClientArg(gentity_t* ent, const char* arg)
{
    // Names are tried before numbers, so a player called "3" is chosen ahead of the third client.
    // Slots that are still connecting can match by name as well.
    int found = -1;
    for (int i = 0; i < level.maxclients; i++)
        if (level.clients[i].pers.connected != CON_DISCONNECTED &&
            !K_stricmp(level.clients[i].pers.netname, arg))
            found = i;
    if (found < 0)
    {
        int n = 0;
        // Players count from 1, the arrays from 0: "3" selects client 2. The upper bounds are
        // tested before the entity is read.
        if (G_ParseNumber(arg, &n) && n >= 1 && n <= MAX_CLIENTS && n <= level.maxclients &&
            g_entities[n - 1].inuse && g_entities[n - 1].client)
            found = n - 1;
    }
    if (found < 0)
        Cpm((int)(ent - g_entities), "Invalid client selected");
    return found;
}

typedef void (*fireteamPairFn_t)(int entityNum, int otherEntityNum);

typedef struct
{
    const char* word;
    fireteamPairFn_t action;
    const char* usage;
} fireteamClientCmd_t;

// These words all take one other player, so they share the argument parsing in the handler.
// Another such word needs only a row here with a function of the same shape.
static const fireteamClientCmd_t clientCommands[] = {
    {"invite", G_InviteToFireTeam, "usage: fireteam invite <clientname|clientnumber>"},
    {"warn", G_WarnFireTeamPlayer, "usage: fireteam warn <clientname|clientnumber>"},
    {"kick", G_KickFireTeamPlayer, "usage: fireteam kick <clientname|clientnumber>"},
    {"propose", G_ProposeFireTeamPlayer, "usage: fireteam propose <clientname|clientnumber>"},
};

void Cmd_FireTeam_MP_f(gentity_t* ent)
{
    int self = (int)(ent - g_entities);
    char command[32], arg[MAX_TOKEN_CHARS];
    if (trap_Argc() < 2)
    {
        Cpm(self, "usage: fireteam <create|leave|apply|invite>");
        return;
    }
    trap_Argv(1, command, sizeof(command));
    if (!K_stricmp(command, "create"))
        G_RegisterFireteam(self);
    else if (!K_stricmp(command, "disband"))
        G_DestroyFireteam(self);
    else if (!K_stricmp(command, "leave"))
        G_RemoveClientFromFireteams(self, ktrue, ktrue);
    else if (!K_stricmp(command, "apply"))
    {
        trap_Argv(2, arg, sizeof(arg));
        // A missing argument counts as 0, the same result as an unknown name, so both end in the
        // usage line.
        int n = trap_Argc() < 3 ? 0 : G_FireteamNumberForString(arg, ent->client->sess.sessionTeam);
        if (n <= 0)
        {
            Cpm(self, "usage: fireteam apply <fireteamname|fireteamnumber>");
            return;
        }
        G_ApplyToFireTeam(self, n - 1);
    }
    else
        for (const fireteamClientCmd_t& c : clientCommands)
        {
            // A nonzero result means the words differ. A word that matches no row ends the loop
            // without any reply.
            if (K_stricmp(command, c.word))
                continue;
            if (trap_Argc() < 3)
            {
                Cpm(self, c.usage);
                return;
            }
            trap_Argv(2, arg, sizeof(arg));
            int other = FireteamClientArg(ent, arg);
            // FireteamClientArg has already told the player when the result is negative.
            if (other >= 0)
                c.action(self, other);
            return;
        }
}

// ---- status lines ----

static int StatusHealth(const gentity_t* ent)
{
    // The flag is tested before health and wins over it. Otherwise health is held to 0 to 999,
    // which keeps the field to three digits.
    if (ent->client->ps.pm_flags & 0x4000)
        return -1;
    if (ent->health < 0)
        return 0;
    return ent->health > 999 ? 999 : ent->health;
}

// Makes a float fit to print as a short integer. NaN has its own test because it passes both
// comparisons as false, and converting it to int is undefined. Anything beyond 1048576 either way
// becomes 0, so the text is at most eight characters with its sign.
static int Coordinate(float v)
{
    return std::isnan(v) || v < -1048576.f || v > 1048576.f ? 0 : (int)v;
}

// The first match wins, so a player who meets several conditions is reported with the lowest code.
static int Objective(const gentity_t* ent)
{
    const playerState_t* ps = &ent->client->ps;
    if (ps->stats[8] & 0x100)
        return 1;
    if (ps->stats[9] & 0x100)
        return 2;
    if (ps->powerups[PW_REDFLAG])
        return 3;
    if (ps->powerups[PW_BLUEFLAG])
        return 4;
    return 0;
}

// The location entity carries its number in the health field. Numbers outside 1 to 80, or no
// location at all, become 0.
static int LocationNumber(gentity_t* ent)
{
    gentity_t* loc = Team_GetLocation(ent);
    return loc && loc->health >= 1 && loc->health <= 80 ? loc->health : 0;
}

// Appends one member to both lists. They share the first seven fields, and the extended one adds
// weapon and class. With a two-digit client number the shared part is at most 39 characters, so
// six members need 234 of the 768 bytes.
static void MemberEntries(gentity_t* ent, char* basic, int basicSize, char* extended,
                          int extendedSize)
{
    int health = StatusHealth(ent);
    int alive = health >= 1;
    char entry[112];
    Com_sprintf(entry, sizeof(entry), " %i %i %i %i %i %i %i", (int)(ent - g_entities), health,
                LocationNumber(ent), Coordinate(ent->r.currentOrigin[0]),
                Coordinate(ent->r.currentOrigin[1]), Coordinate(ent->r.currentOrigin[2]),
                alive ? Objective(ent) : 0);
    K_strcat(basic, basicSize, entry);
    int weapon = ent->client->ps.weapon;
    int cls = ent->client->sess.playerType;
    K_strcat(extended, extendedSize, entry);
    // Weapon and class become -1 for a member without health. Zero would not do as the mark,
    // because 0 is a valid class.
    K_strcat(extended, extendedSize,
             va(" %i %i", alive && weapon >= 1 && weapon <= 63 ? weapon : -1,
                alive && cls >= 0 && cls <= 6 ? cls : -1));
}

// The lower bound also rejects the -1 end mark, so SendFireteamStatus can walk fixed slots without
// looking for the end of the list.
static kboolean ListedMember(int n, team_t team)
{
    return n >= 0 && n < level.maxclients && g_entities[n].inuse && g_entities[n].client &&
                   level.clients[n].pers.connected == CON_CONNECTED &&
                   level.clients[n].sess.sessionTeam == team
               ? ktrue
               : kfalse;
}

static void SendFireteamStatus(const fireteamData_t* ft, team_t team)
{
    char basic[768] = "", extended[768 + 6 * 24] = "";
    int listed[MAX_FIRETEAM_MEMBERS], count = 0;
    // Entries are gathered before the command is built, because the count stands ahead of them in
    // the text. Members who are not connected or not on the team are skipped, so the count can be
    // lower than the squad's size.
    for (int j = 0; j < MAX_FIRETEAM_MEMBERS; j++)
    {
        int n = ft->joinOrder[j];
        if (!ListedMember(n, team))
            continue;
        MemberEntries(&g_entities[n], basic, sizeof(basic), extended, sizeof(extended));
        listed[count++] = n;
    }
    char basicCmd[800], extendedCmd[800];
    Com_sprintf(basicCmd, sizeof(basicCmd), "vkrftinfo %i %i%s", ft->joinOrder[0], count, basic);
    Com_sprintf(extendedCmd, sizeof(extendedCmd), "vkrftinfo %i %i%s", ft->joinOrder[0], count,
                extended);
    for (int i = 0; i < count; i++)
    {
        char info[MAX_INFO_STRING];
        trap_GetUserinfo(listed[i], info, sizeof(info));
        // Lines go only to clients whose userinfo sets vkrft to 1. Of those, vkrftgear set to 1
        // selects the longer line.
        if (strcmp(Info_ValueForKey(info, "vkrft"), "1"))
            continue;
        trap_SendServerCommand(
            listed[i], strcmp(Info_ValueForKey(info, "vkrftgear"), "1") ? basicCmd : extendedCmd);
    }
}

void G_VKRFireteamInfoMessage(team_t team)
{
    if (team != TEAM_AXIS && team != TEAM_ALLIES)
        return;
    for (const fireteamData_t& ft : level.fireTeams)
        if (ft.inuse && ListedMember(ft.joinOrder[0], team))
            SendFireteamStatus(&ft, team);
}
