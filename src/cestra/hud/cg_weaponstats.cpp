// Weapon statistics of the followed player while the statistics key is held: requests paced
// to one every 500 ms and retried after 2000 ms, "tws1" replies accepted only when they
// answer the pending request with pages in order that agree with each other, and a cache
// of the last complete reply shown at once for the same player within 2000 ms.
#include <cstdio>
#include <cstring>

#include "cg_hud.h"
#include "cg_players.h"

namespace
{
const int kRequestSpacing = 500;
const int kReplyTimeout = 2000;
const int kCacheLife = 2000;
const int kMaxWeapons = 64;
// Weapon numbers run from 1 to 63, so they index the 64-entry row table directly and entry 0 stays
// unused.
const int kMaxTotal = 63;
// A reply for 20 weapons arrives as pages of 8, 8 and 4 rows.
const int kPageRows = 8;
const int kRowFields = 6;
// Arguments before the first row: the command, sequence, client, first row, total, rounds and
// three damage figures.
const int kHeaderArgs = 9;
const int kWeaponsShown = 40;

typedef struct
{
    int attacks, hits, kills, deaths, headshots;
} vkr_weaponStatsRow_t;

// Serves both as the reply being assembled and as the cached copy of the last complete one. The
// rows are indexed by weapon number, while ids keeps the order of arrival, so a listing walks ids
// and looks each row up.
typedef struct
{
    int sequence;
    int pending;
    int client;
    int time;
    // Rows accepted so far, and therefore the first-row number the next page must carry.
    int received;
    // -1 from the moment a request is sent until its first page has been accepted.
    int total;
    int rounds;
    int damage[3];
    vkr_weaponStatsRow_t rows[kMaxWeapons];
    int ids[kMaxWeapons];
} vkrStatsReply_t;

vkrStatsReply_t statsReply;
vkrStatsReply_t statsCache;
bool statsCacheValid;
// The player's config string when the reply completed. A cached reply is shown only while it still
// matches, so a changed player in the same slot does not get the old figures.
char statsCacheConfig[1024];
// At most one client waits here, -1 for none; a newer request replaces an older one.
int queuedClient = -1;

const char* playerConfig(int client)
{
    return CG_ConfigString(CS_PLAYERS + client);
}

void abandon(void)
{
    // The cache and the sequence number survive, so the next request still gets a fresh number.
    statsReply.pending = 0;
    statsReply.received = 0;
    queuedClient = -1;
}

void sendQueued(void)
{
    // An overdue request goes back into the queue for the same client and leaves with a new
    // sequence number, so a late answer to the old one no longer matches.
    if (statsReply.pending && CG_TimeSince(cg.time, statsReply.time) > kReplyTimeout)
    {
        int client = statsReply.client;
        statsReply.pending = 0;
        queuedClient = client;
    }
    // A request that comes too early stays queued, and a later update tries again.
    if (queuedClient < 0 || cg.time < cgWindows.statsRequestTime)
        return;
    cgWindows.statsRequestTime = CG_TimeAfter(cg.time, kRequestSpacing);
    int client = queuedClient;
    statsReply.pending = 0;
    queuedClient = -1;
    if (client < 0 || client >= MAX_CLIENTS)
        return;
    statsReply.client = client;
    statsReply.time = cg.time;
    statsReply.received = 0;
    statsReply.total = -1;
    // Restarts at 1 instead of overflowing. The number stays within what CG_StatsNumber can read
    // back.
    statsReply.sequence = statsReply.sequence >= 0x7fffffff ? 1 : statsReply.sequence + 1;
    statsReply.pending = 1;
    trap_SendClientCommand(va("wstats %d vkr1 %d", client, statsReply.sequence));
}

bool statsWindowOpen(void)
{
    cg_window_t* w = cgWindows.statsWindow;
    return w && w->inuse && w->id == 1;
}

// the client's name without colour codes, at most 35 characters
void cleanName(int client, char* out, int size)
{
    char name[64];
    K_strncpyz(name, cgs.clientinfo[client].name, sizeof(name));
    K_CleanStr(name);
    // 36 counts the terminating zero, which leaves 35 characters.
    K_strncpyz(out, name, size < 36 ? size : 36);
}

void weaponName(int weapon, char* out, int size)
{
    char name[64];
    K_strncpyz(name, CG_WeaponDeployShortName(weapon), sizeof(name));
    K_CleanStr(name);
    K_strncpyz(out, name, size < 32 ? size : 32);
    // A weapon without a usable short name still gets a label made from its number.
    if (!out[0])
        std::snprintf(out, (size_t)size, "Weapon %d", weapon);
}

bool pageRowsValid(int first, int rows, int lastWeapon)
{
    // Weapon numbers must rise strictly, also across pages, because the caller passes the last one
    // of the previous page. No weapon can therefore appear twice. Rows with more headshots than
    // hits are refused as well.
    int previous = lastWeapon;
    for (int k = 0; k < rows; k++)
    {
        int base = kHeaderArgs + k * kRowFields;
        int f[kRowFields];
        for (int i = 0; i < kRowFields; i++)
            if (!CG_StatsNumber(base + i, &f[i]))
                return false;
        if (f[0] < 1 || f[0] > kMaxTotal || f[0] <= previous || f[5] > f[2])
            return false;
        previous = f[0];
    }
    (void)first;
    return true;
}
} // namespace

// Reads an unsigned decimal argument; an empty text or a sign fails. The limit is tested after
// each digit, so v stays far below the range of long long however long the text is.
int CG_StatsNumber(int arg, int* out)
{
    const char* s = CG_Argv(arg);
    if (!s[0])
        return 0;
    long long v = 0;
    for (; *s; s++)
    {
        if (*s < '0' || *s > '9')
            return 0;
        v = v * 10 + (*s - '0');
        if (v > 0x7fffffff)
            return 0;
    }
    *out = (int)v;
    return 1;
}

// Drops the request but keeps the cached reply, which a new request may still show.
void CG_VKRWeaponStatsCancel(void)
{
    abandon();
}

void CG_VKRWeaponStatsReset(void)
{
    CG_VKRWeaponStatsCancel();
    statsCacheValid = false;
}

void CG_VKRWeaponStatsUpdate(void)
{
    // Queued and overdue requests move forward only while the statistics are being shown.
    if (cgWindows.showStats)
        sendQueued();
}

void CG_VKRWeaponStatsRequest(int clientNum)
{
    if (clientNum < 0 || clientNum >= MAX_CLIENTS)
        return;
    // Forgetting a request for another player means its answer will be ignored when it arrives.
    if (statsReply.pending && statsReply.client != clientNum)
        statsReply.pending = 0;
    queuedClient = clientNum;
    // A fresh cached reply fills the window at once; the new request still goes out below and
    // replaces the figures when it completes.
    if (!statsWindowOpen() && statsCacheValid && statsCache.client == clientNum &&
        CG_TimeSince(cg.time, statsCache.time) <= kCacheLife &&
        !std::strcmp(statsCacheConfig, playerConfig(clientNum)))
        CG_VKRWeaponStatsWindow();
    sendQueued();
    // waiting for the reply (queued or already sent): say so until it arrives
    if (!statsWindowOpen() && (queuedClient >= 0 || statsReply.pending))
    {
        cg_window_t* w = CG_createStatsWindow();
        if (w)
        {
            // CG_printWindow writes to the current window, so this has to be set first.
            cgWindows.windowCurrent = w;
            CG_printWindow("^7Loading weapon stats...\n");
        }
    }
}

void CG_VKRWeaponStatsParse(void)
{
    if (!statsReply.pending || !cgWindows.showStats ||
        CG_TimeSince(cg.time, statsReply.time) > kReplyTimeout)
        return;
    int rowArgs = trap_Argc() - kHeaderArgs;
    int header[kHeaderArgs] = {0};
    bool headerOk = rowArgs >= 0 && rowArgs % kRowFields == 0 && rowArgs <= kPageRows * kRowFields;
    for (int i = 1; headerOk && i < kHeaderArgs; i++)
        headerOk = CG_StatsNumber(i, &header[i]) != 0;
    if (!headerOk)
    {
        abandon();
        return;
    }
    // The pending request is kept, since its own answer may still be on the way.
    if (header[1] != statsReply.sequence || header[2] != statsReply.client)
        return; // an answer to another request

    int first = header[3], total = header[4], rows = rowArgs / kRowFields;
    // Each page must be as full as possible: with a total of 20, pages starting at 0 and 8 carry 8
    // rows and the one at 16 carries 4. A total of 0 expects one page without rows.
    int expected = total - first < kPageRows ? total - first : kPageRows;
    if (total > kMaxTotal || first != statsReply.received || total < first || rows != expected)
    {
        abandon();
        return;
    }
    // Later pages must repeat the totals of the first, so that pages from different states are not
    // mixed.
    if (statsReply.total != -1 &&
        (total != statsReply.total || header[5] != statsReply.rounds ||
         header[6] != statsReply.damage[0] || header[7] != statsReply.damage[1] ||
         header[8] != statsReply.damage[2]))
    {
        abandon();
        return;
    }
    int lastWeapon = first > 0 ? statsReply.ids[first - 1] : 0;
    // The whole page is checked before any row of it is stored.
    if (!pageRowsValid(first, rows, lastWeapon))
    {
        abandon();
        return;
    }
    if (first == 0)
    {
        std::memset(statsReply.rows, 0, sizeof(statsReply.rows));
        statsReply.total = total;
        statsReply.rounds = header[5];
        statsReply.damage[0] = header[6];
        statsReply.damage[1] = header[7];
        statsReply.damage[2] = header[8];
    }
    for (int k = 0; k < rows; k++)
    {
        int f[kRowFields];
        // The results need no test, because pageRowsValid has read the same arguments
        // successfully.
        for (int i = 0; i < kRowFields; i++)
            CG_StatsNumber(kHeaderArgs + k * kRowFields + i, &f[i]);
        statsReply.ids[first + k] = f[0];
        vkr_weaponStatsRow_t* row = &statsReply.rows[f[0]];
        row->attacks = f[1];
        row->hits = f[2];
        row->kills = f[3];
        row->deaths = f[4];
        row->headshots = f[5];
    }
    statsReply.received += rows;
    // The request stays pending for further pages. Its time is not renewed, so all of them must
    // arrive within 2000 ms of sending.
    if (statsReply.received != statsReply.total)
        return;

    statsReply.pending = 0;
    statsCache = statsReply;
    // The cache's life counts from completion, not from the request.
    statsCache.time = cg.time;
    const char* config = playerConfig(statsReply.client);
    // A config string too long to be stored whole could not be compared later, so the cache is not
    // offered again. The window below is still drawn from it.
    statsCacheValid = std::strlen(config) < sizeof(statsCacheConfig);
    if (statsCacheValid)
        K_strncpyz(statsCacheConfig, config, sizeof(statsCacheConfig));
    CG_VKRWeaponStatsWindow();
}

void CG_VKRWeaponStatsWindow(void)
{
    cg_window_t* w = statsWindowOpen() ? cgWindows.statsWindow : CG_createStatsWindow();
    if (!w)
    {
        // Without a window the display is switched off, which also stops further requests.
        cgWindows.showStats = kfalse;
        return;
    }
    w->state = CGW_OPENING;
    w->time = trap_Milliseconds();
    // The new text needs measuring again; the next draw does it and clears the flag.
    w->effects |= CGW_FIT_TEXT;
    CG_removeStrings(w);
    w->lineCount = 0;
    w->y = cg.snap && cg.snap->ps.pm_type == PM_INTERMISSION ? -20.0f : -100.0f;
    cgWindows.windowCurrent = w;

    // The window reads the cache, not the reply in progress, so the parser must copy the reply
    // before calling here.
    const vkrStatsReply_t* r = &statsCache;
    char name[64];
    cleanName(r->client, name, sizeof(name));
    CG_printWindow(va("Weapon stats: %s\n", name));
    CG_printWindow("Weapon\tAcc %\tHits/Att.\tKills\tDeaths\tHS\n");
    int shown = r->total < kWeaponsShown ? r->total : kWeaponsShown;
    if (shown > r->received)
        shown = r->received;
    for (int i = 0; i < shown; i++)
    {
        int weapon = r->ids[i];
        const vkr_weaponStatsRow_t* row = &r->rows[weapon];
        char weaponText[32], accuracy[32];
        weaponName(weapon, weaponText, sizeof(weaponText));
        // 7 hits in 20 attacks show 35.0. With no attacks, or with more hits than attacks, a dash
        // appears instead of a percentage.
        if (row->attacks != 0 && row->attacks >= row->hits)
            std::snprintf(accuracy, sizeof(accuracy), "%.1f",
                          row->hits * 100.0 / (double)row->attacks);
        else
            K_strncpyz(accuracy, "-", sizeof(accuracy));
        CG_printWindow(va("%s\t%s\t%d/%d\t%d\t%d\t%d\n", weaponText, accuracy, row->hits,
                          row->attacks, row->kills, row->deaths, row->headshots));
    }
    if (r->received <= 0)
        CG_printWindow("No weapon info available.\n");
    else if (r->received > shown)
        CG_printWindow(va("Showing %d of %d weapons.\n", shown, r->received));
    CG_printWindow(
        va("Damage: Given %d | Received %d | Team %d\n", r->damage[0], r->damage[1], r->damage[2]));
}
