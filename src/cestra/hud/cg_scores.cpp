// Score packets: "sc0" restarts the scoreboard with the team scores and a first block of
// rows, "sc1" adds or replaces rows client by client. A packet is checked completely
// (strict decimal integers, counts, client numbers, the argument limit) and merged on
// private copies; a packet that fails any test changes nothing.
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "cg_hud.h"

// Holds the scoreboard and updates it from score commands. CG_ParseScore first refreshes team and
// power-ups in the board's client records, then hands the board and an argument reader to
// VKR_CG_AcceptScorePacket. That function stages the rows, merges them by client number into a
// scratch table and writes the results out in one block at its end, so a refused packet leaves the
// earlier rows and team scores standing. Part 1 builds from an empty table, part 2 from the
// current one. Only after a success do the power-ups and the row count go back to cgs.
cg_scoreboard_t cgScores;
// Indexed by row slot, not by client: 1 when the row in the same slot of the scores table came
// from a long row, 0 when it came from a short one.
int vkr_scoreExtended[MAX_CLIENTS];

namespace
{
// With part 1's four leading arguments this leaves room for 18 long rows (4 + 18 * 14 = 256) or 36
// short ones.
const int kMaxArgs = 256;
const int kLongRow = 14;
const int kShortRow = 7;

// a packet's rows as read, before the merge
struct scoreStaging_t
{
    vkr_score_t rows[MAX_CLIENTS];
    int powerups[MAX_CLIENTS];
    int count;
    bool longForm;
};

bool readField(const vkr_scoreParseContext_t* ctx, int arg, int* out)
{
    return VKR_ScoreInteger(ctx->argv(arg), out) != 0;
}

// Reads every row; false when any field is not a strict integer or a client is out of range.
bool readRows(const vkr_scoreParseContext_t* ctx, int offset, scoreStaging_t* staging)
{
    // Row r starts at offset + r * width, so the second short row of a part 2 packet starts at
    // argument 2 + 7 = 9.
    int width = staging->longForm ? kLongRow : kShortRow;
    for (int r = 0; r < staging->count; r++)
    {
        int f[kLongRow] = {0};
        for (int i = 0; i < width; i++)
            if (!readField(ctx, offset + r * width + i, &f[i]))
                return false;
        // The client number indexes the client records below and again in the merge, so it has to
        // be in range before the row is stored.
        if (f[0] < 0 || f[0] >= MAX_CLIENTS)
            return false;
        vkr_score_t* row = &staging->rows[r];
        // The staging area is static and still holds the previous packet; without the clearing, a
        // short row would inherit old ratings and kill counts.
        std::memset(row, 0, sizeof(*row));
        row->client = f[0];
        row->score = f[1];
        row->ping = f[2];
        row->time = f[3];
        staging->powerups[r] = f[4];
        row->playerClass = f[5];
        row->respawnsLeft = f[6];
        if (staging->longForm)
        {
            row->classRating = f[7];
            row->previousClassRating = f[8];
            row->damageRating = f[9];
            row->kills = f[10];
            row->deaths = f[11];
            row->suicides = f[12];
            row->teamKills = f[13];
        }
        // The packet carries no team. It comes from the client records, which the caller must have
        // filled beforehand.
        row->team = ctx->clients[row->client].team;
    }
    return true;
}

// the slot that holds a client, or -1
int slotOf(const vkr_score_t* table, int used, int client)
{
    for (int i = 0; i < used; i++)
        if (table[i].client == client)
            return i;
    return -1;
}

// Part 2 starts from the current table without invalid clients and duplicates.
int compactTable(const vkr_scoreParseContext_t* ctx, const int* flags, vkr_score_t* table,
                 int* outFlags)
{
    int used = 0;
    for (int i = 0; i < *ctx->numScores; i++)
    {
        const vkr_score_t* row = &ctx->scores[i];
        if (row->client < 0 || row->client >= MAX_CLIENTS)
            continue;
        // A repeated client keeps its first position but takes the later data: rows for clients 3,
        // 5, 3 become two rows, client 3 with the third row's values and then client 5. The
        // long-form flag moves along with its row.
        int slot = slotOf(table, used, row->client);
        if (slot < 0)
            slot = used++;
        table[slot] = *row;
        outFlags[slot] = flags[i];
    }
    return used;
}
} // namespace

// Accepts an optional sign and digits and nothing else. The first character is tested because
// strtoll would skip leading blanks; "12a" fails on the leftover character, and a lone "-" fails
// because nothing was converted.
int VKR_ScoreInteger(const char* text, int* value)
{
    if (!text || !value)
        return 0;
    char first = text[0];
    if (first != '+' && first != '-' && (first < '0' || first > '9'))
        return 0;
    // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE would
    // refuse a good number.
    errno = 0;
    char* end = nullptr;
    long long v = std::strtoll(text, &end, 10);
    if (end == text || *end || errno == ERANGE || v < INT_MIN || v > INT_MAX)
        return 0;
    *value = (int)v;
    return 1;
}

// Returns 1 after writing the merged result, or 0 with the caller's data untouched. The working
// tables are static, so calls must not overlap.
int VKR_CG_AcceptScorePacket(int part, int argc, const vkr_scoreParseContext_t* ctx,
                             int* extendedRows)
{
    if (!ctx || !ctx->argv || !ctx->scores || !ctx->clients || !ctx->numScores)
        return 0;
    if ((part != 1 && part != 2) || !extendedRows || !ctx->teamScores || argc > kMaxArgs)
        return 0;
    // Part 1 has the command, two team scores and the count before its rows; part 2 has only the
    // command and the count.
    int offset = part == 1 ? 4 : 2;
    if (argc < offset)
        return 0;
    if (part == 2 && (*ctx->numScores < 0 || *ctx->numScores > MAX_CLIENTS))
        return 0;

    static scoreStaging_t staging;
    if (!readField(ctx, part == 1 ? 3 : 1, &staging.count) || staging.count < 0 ||
        staging.count > MAX_CLIENTS)
        return 0;
    // The packet does not say which row form it uses; the argument count decides. For 10 rows, 140
    // arguments mean long and 70 mean short. With no rows both forms match, and the choice has no
    // effect.
    int rowArgs = argc - offset;
    if (rowArgs == kLongRow * staging.count)
        staging.longForm = true;
    else if (rowArgs == kShortRow * staging.count)
        staging.longForm = false;
    else
        return 0;

    int teamScores[2] = {ctx->teamScores[0], ctx->teamScores[1]};
    if (part == 1 && (!readField(ctx, 1, &teamScores[0]) || !readField(ctx, 2, &teamScores[1])))
        return 0;
    if (!readRows(ctx, offset, &staging))
        return 0;

    static vkr_score_t table[MAX_CLIENTS];
    static vkr_scoreClient_t clients[MAX_CLIENTS];
    int flags[MAX_CLIENTS] = {0};
    std::memcpy(clients, ctx->clients, sizeof(clients));
    // With used at 0, part 1 never looks at what an earlier call left in the static table.
    int used = part == 2 ? compactTable(ctx, extendedRows, table, flags) : 0;

    for (int r = 0; r < staging.count; r++)
    {
        const vkr_score_t* row = &staging.rows[r];
        int slot = slotOf(table, used, row->client);
        if (slot < 0)
        {
            if (used >= MAX_CLIENTS)
                return 0;
            slot = used++;
        }
        table[slot] = *row;
        flags[slot] = staging.longForm ? 1 : 0;
        vkr_scoreClient_t* client = &clients[row->client];
        client->score = row->score;
        client->powerups = staging.powerups[r];
        // A short row leaves the client record's class and ratings as they were.
        if (staging.longForm)
        {
            client->classRating = row->classRating;
            client->previousClassRating = row->previousClassRating;
            client->playerClass = row->playerClass;
        }
    }

    std::memcpy(ctx->scores, table, sizeof(vkr_score_t) * (size_t)used);
    // The flags are copied whole, so slots past the last row go back to 0, while only the used
    // rows of the table are written.
    std::memcpy(extendedRows, flags, sizeof(flags));
    std::memcpy(ctx->clients, clients, sizeof(clients));
    ctx->teamScores[0] = teamScores[0];
    ctx->teamScores[1] = teamScores[1];
    *ctx->numScores = used;
    return 1;
}

void CG_ParseScore(int part)
{
    // the extras travel in the client records: team and power-ups live there
    for (int i = 0; i < MAX_CLIENTS; i++)
    {
        // The merge changes power-ups only for clients named in the packet. Without this refresh
        // the copy back below would put outdated values on all the others.
        cgScores.clients[i].team = cgs.clientinfo[i].team;
        cgScores.clients[i].powerups = cgs.clientinfo[i].powerups;
    }
    vkr_scoreParseContext_t ctx = {&cgScores.numScores, cgScores.teamScores, cgScores.scores,
                                   cgScores.clients, CG_Argv};
    if (!VKR_CG_AcceptScorePacket(part, trap_Argc(), &ctx, vkr_scoreExtended))
    {
        CG_Printf("Rejected malformed scoreboard packet\n");
        return;
    }
    for (int i = 0; i < MAX_CLIENTS; i++)
        cgs.clientinfo[i].powerups = cgScores.clients[i].powerups;
    cgs.numScores = cgScores.numScores;
}

void CG_ScoresMapRestart(void)
{
    // Clears only the long-form flags; the rows and the row count stay.
    std::memset(vkr_scoreExtended, 0, sizeof(vkr_scoreExtended));
}
