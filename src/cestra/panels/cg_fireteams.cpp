// Fireteams on the client: the squad records rebuilt from the twelve configuration strings,
// the sorted player order for fireteam lists, the strict reader of the squad status packet,
// the capability cvars that tell the server which packet form is understood, the lookups by
// position and the request box.
#include "cg_fireteams.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bg_items.h"
#include "cg_hud.h"

namespace
{
// Indexed by client number. A valid packet replaces the whole array, and CG_VKRFireteamInvalidate
// clears it.
vkr_fireteamInfo_t fireteamInfo[MAX_CLIENTS];
// Holds each client number once, in the order of the last CG_SortClientFireteam call. Lookups test
// membership afresh but trust this order, so a change of rank or leader shows only after another
// sort.
int sortedFireTeamClients[MAX_CLIENTS];

// Stops at the first character that is no hex digit, the terminator included, so a short string is
// not read past its end. The string must also end right after the counted digits.
bool ftHexDigits(const char* s, int count)
{
    for (int i = 0; i < count; i++)
    {
        char c = s[i];
        bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (!hex)
            return false;
    }
    return s[count] == '\0';
}

// Copies eight digits into a terminated buffer because strtoul would otherwise run on into the
// second half of the mask. At least eight characters must be readable at s.
unsigned int hexWord(const char* s)
{
    char word[16] = "0x";
    std::memcpy(word + 2, s, 8);
    word[10] = '\0';
    return (unsigned int)std::strtoul(word, nullptr, 16);
}

// The first eight digits hold clients 32 and up, the last eight clients 0 to 31. Mask
// "0000000100000005" therefore links clients 32, 0 and 2. If two fireteams name the same client,
// the one parsed later keeps the pointer.
void linkMembers(fireteamData_t* ft, const char* mask)
{
    unsigned int high = hexWord(mask);
    unsigned int low = hexWord(mask + 8);
    for (int n = 0; n < MAX_CLIENTS; n++)
    {
        unsigned int bits = n < 32 ? low : high;
        if (bits & (1u << (n & 31)))
        {
            cgs.clientinfo[n].fireteamData = ft;
            ft->joinOrder[n] = 1;
        }
    }
}

// The slot is cleared first and the members are linked last, so a string refused at any check
// leaves an unused record to which no client points.
void parseFireteam(int index)
{
    fireteamData_t* ft = &cg.fireTeams[index];
    std::memset(ft, 0, sizeof(*ft));
    const char* info = CG_ConfigString(CS_FIRETEAMS + index);
    if (!info[0])
        return;
    const char* id = Info_ValueForKey(info, "id");
    if (!id[0])
        return;
    int ident = std::atoi(id);
    if (ident < 0 || ident > 5)
        return;
    const char* leader = Info_ValueForKey(info, "l");
    int leaderNum = std::atoi(leader);
    // The empty test matters because atoi turns an empty value into 0, which would make client 0
    // the leader.
    if (!leader[0] || leaderNum < 0 || leaderNum >= MAX_CLIENTS)
        return;
    const char* mask = Info_ValueForKey(info, "c");
    if (std::strlen(mask) != 16 || !ftHexDigits(mask, 16))
        return;
    ft->ident = ident;
    ft->leader = leaderNum;
    ft->inuse = ktrue;
    linkMembers(ft, mask);
}

bool ftLocalClientValid(void)
{
    return cg.clientNum >= 0 && cg.clientNum < MAX_CLIENTS;
}

fireteamData_t* localFireteam(void)
{
    if (!ftLocalClientValid())
        return nullptr;
    return (fireteamData_t*)cgs.clientinfo[cg.clientNum].fireteamData;
}

// A bit in the mask is not enough: the client must also have valid info and be on the local
// player's team. Testing own before the team keeps clients without a fireteam from matching each
// other through null, and shows that cg.clientNum is a valid index. The client argument itself
// must be in range.
bool inLocalFireteam(int client)
{
    const clientInfo_t* ci = &cgs.clientinfo[client];
    fireteamData_t* own = localFireteam();
    return ci->infoValid && own && ci->team == cgs.clientinfo[cg.clientNum].team &&
           ci->fireteamData == own;
}

// Puts the local fireteam first, with its leader at the top, then higher ranks, then lower client
// numbers; all others follow by number. Different clients never compare equal, so the order is
// fixed even though qsort is not stable.
int compareFireteamClients(const void* a, const void* b)
{
    int ca = *(const int*)a;
    int cb = *(const int*)b;
    if (ca == cb)
        return 0;
    bool ma = inLocalFireteam(ca);
    bool mb = inLocalFireteam(cb);
    if (ma != mb)
        return ma ? -1 : 1;
    // Both clients are members here, because a mixed pair has already returned, so localFireteam
    // cannot be null.
    if (ma)
    {
        int leader = localFireteam()->leader;
        if ((ca == leader) != (cb == leader))
            return ca == leader ? -1 : 1;
        int ra = cgs.clientinfo[ca].rank;
        int rb = cgs.clientinfo[cb].rank;
        if (ra != rb)
            return ra > rb ? -1 : 1;
    }
    return ca < cb ? -1 : 1;
}

// the whole argument as a base-10 number within 32 bits
bool strictArgInt(int arg, int* value)
{
    if (arg >= trap_Argc())
        return false;
    // as long as the host's arguments: a cut-off argument would read as another number
    char text[MAX_STRING_CHARS];
    trap_Argv(arg, text, sizeof(text));
    if (!text[0])
        return false;
    // strtol sets errno on overflow but never clears it, so an old ERANGE would refuse a good
    // number.
    errno = 0;
    char* end = nullptr;
    long v = std::strtol(text, &end, 10);
    // Trailing characters, as in "12x", are refused. The comparison with the int limits matters
    // where long has 64 bits; ERANGE covers the overflow of long itself.
    if (errno == ERANGE || *end || v < INT_MIN || v > INT_MAX)
        return false;
    *value = (int)v;
    return true;
}

bool ftInRange(int v, int lo, int hi)
{
    return v >= lo && v <= hi;
}

// The 3 counts the command name, the leader and the member count. For two members, 21 arguments
// mean nine fields and 17 mean seven. Six is returned for every other count, so the caller must
// still check that the total fits.
int fieldsPerMember(int args, int members)
{
    if (args == 9 * members + 3)
        return 9;
    if (args == 7 * members + 3)
        return 7;
    return 6;
}

// one member's fields from *arg on into the pending records; false refuses the packet
bool readMember(int* arg, int fields, int leader, bool* seen, vkr_fireteamInfo_t* pending)
{
    // Fields absent from the shorter forms keep these values: objective 0, weapon and class -1.
    // They pass the range checks below and draw no icon.
    int v[9] = {0, 0, 0, 0, 0, 0, 0, -1, -1};
    for (int f = 0; f < fields; f++)
    {
        if (!strictArgInt((*arg)++, &v[f]))
            return false;
    }
    int client = v[0], health = v[1], area = v[2], objective = v[6], weapon = v[7],
        playerClass = v[8];
    // The range test must come first, since client indexes seen. A client listed twice refuses the
    // whole packet.
    if (!ftInRange(client, 0, MAX_CLIENTS - 1) || seen[client])
        return false;
    seen[client] = true;
    const clientInfo_t* ci = &cgs.clientinfo[client];
    // The caller has already returned if there is no local fireteam, so a client without one
    // cannot match here as null against null.
    if (!ci->infoValid || ci->fireteamData != localFireteam())
        return false;
    if (!ftInRange(health, -1, 999) || !ftInRange(area, 0, 80))
        return false;
    if (ci->team != cgs.clientinfo[cg.clientNum].team)
        return false;
    // An objective is accepted only for a living member; objective 2 with health 0 refuses the
    // packet.
    if (!ftInRange(objective, 0, 4) || (objective && health < 1))
        return false;
    if (!ftInRange(weapon, -1, 63) || !ftInRange(playerClass, -1, 6))
        return false;
    // The limit is 2 to the 20th, well within the whole numbers a float holds exactly, so the
    // conversion of the origin loses nothing.
    for (int i = 3; i < 6; i++)
    {
        if (!ftInRange(v[i], -1048576, 1048576))
            return false;
    }
    vkr_fireteamInfo_t* rec = &pending[client];
    rec->valid = ktrue;
    // Stamps the time of reading, from which the overlay measures the record's age. The leader is
    // kept too, so the overlay can ignore the record once the squad has another leader.
    rec->time = cg.time;
    rec->leader = leader;
    rec->health = health;
    rec->area = area;
    rec->objective = objective;
    rec->weapon = weapon;
    rec->playerClass = playerClass;
    VectorSet(rec->origin, (float)v[3], (float)v[4], (float)v[5]);
    return true;
}
} // namespace

void CG_SortClientFireteam(void)
{
    // Starts again from the full list of client numbers, so each is present exactly once whatever
    // the earlier order was.
    for (int i = 0; i < MAX_CLIENTS; i++)
        sortedFireTeamClients[i] = i;
    std::qsort(sortedFireTeamClients, MAX_CLIENTS, sizeof(int), compareFireteamClients);
}

// The order matters: the pointers are cleared first because parseFireteam only sets those in a
// mask, and the sort comes last because it compares the new links and leaders. Status records are
// dropped too, so members show as unknown until the next packet, apart from the snapshot's own
// player.
void CG_ParseFireteams(void)
{
    CG_VKRFireteamInvalidate();
    for (int i = 0; i < MAX_CLIENTS; i++)
        cgs.clientinfo[i].fireteamData = nullptr;
    for (int i = 0; i < MAX_FIRETEAMS_CS; i++)
        parseFireteam(i);
    CG_SortClientFireteam();
}

// Compares record pointers and returns the shared record. Two clients without a fireteam do not
// count as being on the same one.
fireteamData_t* CG_IsOnSameFireteam(int clientNum, int clientNum2)
{
    if (!ftInRange(clientNum, 0, MAX_CLIENTS - 1) || !ftInRange(clientNum2, 0, MAX_CLIENTS - 1))
        return nullptr;
    void* ft = cgs.clientinfo[clientNum].fireteamData;
    if (!ft || cgs.clientinfo[clientNum2].fireteamData != ft)
        return nullptr;
    return (fireteamData_t*)ft;
}

fireteamData_t* CG_IsFireTeamLeader(int clientNum)
{
    if (!ftInRange(clientNum, 0, MAX_CLIENTS - 1))
        return nullptr;
    fireteamData_t* ft = (fireteamData_t*)cgs.clientinfo[clientNum].fireteamData;
    return ft && ft->leader == clientNum ? ft : nullptr;
}

// Counts members in sorted order, so position 0 is the leader if the leader passes the membership
// test. A position at or beyond max, or beyond the last member, gives null, which callers use to
// end their loops.
clientInfo_t* CG_SortedFireTeamPlayerForPosition(int pos, int max)
{
    if (!localFireteam() || max <= 0)
        return nullptr;
    int found = 0;
    for (int i = 0; i < MAX_CLIENTS && found < max; i++)
    {
        int client = sortedFireTeamClients[i];
        if (!inLocalFireteam(client))
            continue;
        if (found == pos)
            return &cgs.clientinfo[client];
        found++;
    }
    return nullptr;
}

kboolean CG_FireteamHasClass(int classnum, kboolean selectedonly)
{
    fireteamData_t* own = localFireteam();
    if (!own)
        return kfalse;
    for (int i = 0; i < MAX_CLIENTS; i++)
    {
        const clientInfo_t* ci = &cgs.clientinfo[i];
        if (!ci->infoValid || ci->fireteamData != own || ci->cls != classnum)
            continue;
        if (selectedonly && !ci->selected)
            continue;
        return ktrue;
    }
    return kfalse;
}

// Gives the count followed by the client numbers. With 4 and 7 selected and an unselected local
// client 2 the result is "3 4 7 2 ". The buffer is static, so the next call overwrites it.
const char* CG_BuildSelectedFirteamString(void)
{
    static char result[256];
    char list[64] = "";
    int count = 0;
    char number[16];
    for (int pos = 0; pos < 6; pos++)
    {
        clientInfo_t* ci = CG_SortedFireTeamPlayerForPosition(pos, 6);
        if (!ci)
            break;
        if (!ci->selected)
            continue;
        std::snprintf(number, sizeof(number), "%i ", (int)(ci - cgs.clientinfo));
        K_strcat(list, sizeof(list), number);
        count++;
    }
    // Tested before the local client is added, so an empty selection stays "0" and does not become
    // a list of the player alone.
    if (!count)
        return "0";
    if (ftLocalClientValid() && !cgs.clientinfo[cg.clientNum].selected)
    {
        std::snprintf(number, sizeof(number), "%i ", cg.clientNum);
        K_strcat(list, sizeof(list), number);
        count++;
    }
    std::snprintf(result, sizeof(result), "%i %s", count, list);
    return result;
}

void CG_VKRFireteamInvalidate(void)
{
    std::memset(fireteamInfo, 0, sizeof(fireteamInfo));
}

// Points into the live array, so the contents change with the next accepted packet. Out of range
// gives null.
const vkr_fireteamInfo_t* CG_VKRFireteamInfo(int clientNum)
{
    return ftInRange(clientNum, 0, MAX_CLIENTS - 1) ? &fireteamInfo[clientNum] : nullptr;
}

// Takes a packet whole or not at all. Argument 1 is the leader, 2 the member count, and the
// members follow from 3. A packet that names another leader than the current one is dropped.
void CG_ParseVKRFireteamInfo(void)
{
    fireteamData_t* own = localFireteam();
    if (!own)
        return;
    int leader = 0, members = 0;
    if (!strictArgInt(1, &leader) || leader != own->leader)
        return;
    if (!strictArgInt(2, &members) || !ftInRange(members, 1, 6))
        return;
    int args = trap_Argc();
    int fields = fieldsPerMember(args, members);
    // fieldsPerMember falls back to six without checking, so a cut or overlong packet is caught
    // here.
    if (args != fields * members + 3)
        return;
    // Members are read into this separate array, so a fault in the last one leaves the earlier
    // records as they were.
    static vkr_fireteamInfo_t pending[MAX_CLIENTS];
    std::memset(pending, 0, sizeof(pending));
    bool seen[MAX_CLIENTS] = {};
    int arg = 3;
    for (int m = 0; m < members; m++)
    {
        if (!readMember(&arg, fields, leader, seen, pending))
            return;
    }
    // Copies the cleared entries as well, so a client the packet does not name loses its record.
    std::memcpy(fireteamInfo, pending, sizeof(fireteamInfo));
}

// Colour codes are removed before the length is measured, so they do not use up the ten
// characters. "Quartermaster" becomes "Quartermas...", while a name of exactly ten stays whole.
void CG_VKRFireteamName(const char* name, char* out, int size)
{
    char clean[64];
    K_strncpyz(clean, name, sizeof(clean));
    K_CleanStr(clean);
    for (char* c = clean; *c; c++)
    {
        if (*c == '^')
            *c = ' ';
    }
    if (std::strlen(clean) > 10)
        std::snprintf(out, size, "%.10s...", clean);
    else
        K_strncpyz(out, clean, size);
}

// ---- lookups and the request box (no frame path, command or table reaches them)

clientInfo_t* CG_ClientInfoForPosition(int pos, int max)
{
    if (!ftLocalClientValid() || max <= 0)
        return nullptr;
    int team = cgs.clientinfo[cg.clientNum].team;
    int found = 0;
    for (int i = 0; i < MAX_CLIENTS && found < max; i++)
    {
        const clientInfo_t* ci = &cgs.clientinfo[i];
        if (i == cg.clientNum || !ci->infoValid || ci->team != team || ci->fireteamData)
            continue;
        if (found == pos)
            return &cgs.clientinfo[i];
        found++;
    }
    return nullptr;
}

fireteamData_t* CG_FireTeamForPosition(int pos, int max)
{
    if (!ftLocalClientValid() || max <= 0)
        return nullptr;
    int team = cgs.clientinfo[cg.clientNum].team;
    int found = 0;
    const int slots = (int)(sizeof(cg.fireTeams) / sizeof(cg.fireTeams[0]));
    for (int i = 0; i < slots && found < max; i++)
    {
        fireteamData_t* ft = &cg.fireTeams[i];
        // The leader's range is tested before it is used as an index to find the fireteam's team.
        if (!ft->inuse || !ftInRange(ft->leader, 0, MAX_CLIENTS - 1) ||
            cgs.clientinfo[ft->leader].team != team)
            continue;
        if (found == pos)
            return ft;
        found++;
    }
    return nullptr;
}

// Counts the same members as CG_SortedFireTeamPlayerForPosition but by client number, so one
// position can name different players in the two functions.
clientInfo_t* CG_FireTeamPlayerForPosition(int pos, int max)
{
    if (!localFireteam() || max <= 0)
        return nullptr;
    int found = 0;
    for (int i = 0; i < MAX_CLIENTS && found < max; i++)
    {
        if (!inLocalFireteam(i))
            continue;
        if (found == pos)
            return &cgs.clientinfo[i];
        found++;
    }
    return nullptr;
}

namespace
{
enum boxKind_e
{
    BOX_NONE,
    BOX_APPLICATION,
    BOX_INVITATION,
    BOX_PROPOSITION
};

// the first pending request, checked in the order application, invitation, proposition
boxKind_e pendingBox(int* client)
{
    // A request is pending while the time is below its end time and over once they are equal.
    // While one is pending, those checked after it stay hidden.
    if (cg.time < cgs.applicationEndTime)
    {
        *client = cgs.applicationClient;
        return BOX_APPLICATION;
    }
    if (cg.time < cgs.invitationEndTime)
    {
        *client = cgs.invitationClient;
        return BOX_INVITATION;
    }
    if (cg.time < cgs.propositionEndTime)
    {
        *client = cgs.propositionClient;
        return BOX_PROPOSITION;
    }
    *client = -1;
    return BOX_NONE;
}

const char* boxClientName(int client)
{
    return ftInRange(client, 0, MAX_CLIENTS - 1) ? cgs.clientinfo[client].name : nullptr;
}
} // namespace

kboolean CG_FireteamGetBoxNeedsButtons(void)
{
    // Needs no start value, because pendingBox writes it on every path.
    int client;
    if (pendingBox(&client) == BOX_NONE)
        return kfalse;
    // a client number that names no client asks nothing
    return boxClientName(client) ? ktrue : kfalse;
}

const char* CG_FireteamGetBoxText(void)
{
    static const char* const status[4] = {"Sent", "Failed", "Accepted", "Sent"};
    static char text[256];
    int client;
    boxKind_e kind = pendingBox(&client);
    if (kind == BOX_NONE)
        return nullptr;
    // Negative client numbers are answers to a request: -1 to -4 become indexes 0 to 3, so -3
    // reads "Accepted". Anything below -4 gives no text.
    if (client < 0)
        return client >= -4 ? status[-client - 1] : nullptr;
    const char* name = boxClientName(client);
    if (!name)
        return nullptr;
    if (kind == BOX_APPLICATION)
        Com_sprintf(text, sizeof(text), "Accept application from %s?", name);
    else if (kind == BOX_INVITATION)
        Com_sprintf(text, sizeof(text), "Accept invitiation from %s?", name);
    else
    {
        // A proposition names two clients, the proposer and the one to invite, and without a valid
        // number for both there is no text.
        const char* proposer = boxClientName(cgs.propositionClient2);
        if (!proposer)
            return nullptr;
        char who[64];
        K_strncpyz(who, proposer, sizeof(who));
        Com_sprintf(text, sizeof(text),
                    "Accept %s's proposition to invite %s to join your fireteam?", who, name);
    }
    return text;
}
