// The scoreboard's modern look: a header with the match state and the spectators, and one
// panel per team that pages long rosters every eight seconds. Fixed places on the wide
// canvas; the classic driver decides when and how faded it is drawn.
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "cg_deploy_modern.h"
#include "cg_players.h"
#include "cg_scoreboard.h"
#include "ui_client_calls.h"

// The objectives block sets this from its own fade. The spectator, team and row drawing read it
// instead of a fade of their own, so that block has to run first in a frame or they show the
// previous fade.
float vkrModernScoreFade = 1;

#define MODERN_PAGE_MS        8000
#define MODERN_SPECTATOR_PAGE 24
#define MODERN_TEAM_PAGE      16
// Caps the seconds left just under the largest 32-bit int, so a huge time limit still converts to
// an int.
#define MODERN_MAX_SECONDS    2147483000

namespace
{
// Offsets count from the panel's left edge. Headings and cells both read this table, so changing
// an entry moves the two together.
struct modernColumn_t
{
    const char* label;
    float offset;
    float width;
};

// The order must match modernColumns, because these values index it.
enum
{
    COLUMN_KILL,
    COLUMN_DTH,
    COLUMN_SUI,
    COLUMN_TK,
    COLUMN_SCORE,
    COLUMN_DR,
    COLUMN_AA,
    COLUMN_PING,
    COLUMN_COUNT
};

// The first column starts at 132, just past the name, which is cut at 126. The last ends at 347 +
// 37 = 384, where the row's background also ends.
const modernColumn_t modernColumns[COLUMN_COUNT] = {
    {"KILL", 132, 33},  {"DTH", 167, 30}, {"SUI", 199, 25}, {"TK", 226, 21},
    {"SCORE", 249, 49}, {"DR", 300, 21},  {"AA", 323, 22},  {"PING", 347, 37},
};

// a theme colour faded with the board
void faded(const float* theme, vec4_t out)
{
    Vector4Copy(theme, out);
    out[3] *= vkrModernScoreFade;
}

// Fades the colour itself, so callers pass plain theme colours; one already faded would be dimmed
// twice.
void text(float x, float y, float scale, float width, const float* theme, const char* s,
          kboolean strong)
{
    vec4_t color;
    faded(theme, color);
    VKR_ModernText(x, y, scale, width, color, s, strong);
}

// Has to pass before rowTeam is called or the row's client is used as an index, since neither
// checks the range again.
bool validRow(int index)
{
    int client = cgScores.scores[index].client;
    return client >= 0 && client < MAX_CLIENTS;
}

int rowTeam(int index)
{
    return cgs.clientinfo[cgScores.scores[index].client].team;
}

int rowCount(void)
{
    return cgScores.numScores < MAX_CLIENTS ? cgScores.numScores : MAX_CLIENTS;
}

// Uses the same test as the loop that draws the rows, so the page count agrees with what is drawn.
int countOnTeam(int team)
{
    int count = 0;
    for (int i = 0; i < rowCount(); i++)
        if (validRow(i) && rowTeam(i) == team)
            count++;
    return count;
}

// The page follows from the clock alone, with nothing stored. With 3 pages, time 20000 gives 2,
// the last page, and 24000 wraps to 0. A page count of zero is treated as one.
int currentPage(int pages)
{
    return (cg.time / MODERN_PAGE_MS) % (pages > 0 ? pages : 1);
}

// Intermission is tested first, then warmup, then a missing time limit, so the countdown is
// reached only in a running match that has a limit.
void statusText(char* out, int size)
{
    if (cg.snap && cg.snap->ps.pm_type == PM_INTERMISSION)
    {
        int winner = std::atoi(Info_ValueForKey(CG_ConfigString(14), "winner"));
        const char* label = winner < 0    ? "INTERMISSION"
                            : winner == 0 ? "TERRORISTS WIN"
                                          : "SPECOPS WIN";
        // The subtraction is unsigned so that clock wraparound stays defined. 2300 ms into
        // intermission gives 5 - 2 = 3, and the count is held at 0 after five seconds.
        int secs = 5 - (int)((unsigned)cg.time - (unsigned)cgs.intermissionStartTime) / 1000;
        Com_sprintf(out, size, "%s  |  %d %s", label, secs > 0 ? secs : 0,
                    CG_TranslateString("SECS TO NEXT DEPLOYMENT"));
    }
    else if (cgs.gamestate != GS_PLAYING)
        K_strncpyz(out, CG_TranslateString("WARMUP"), size);
    else if (cgs.timelimit <= 0)
        K_strncpyz(out, "MISSION TIME  --:--", size);
    else
    {
        // The limit is in minutes and elapsed time is cut to whole seconds: a limit of 10 after
        // 125900 ms leaves 600 - 125 = 475, shown as 07:55. Exactly zero still prints 00:00;
        // sudden death begins below it.
        double left = (double)cgs.timelimit * 60.0 -
                      (double)((int)((unsigned)cg.time - (unsigned)cgs.levelStartTime) / 1000);
        if (left < 0)
            K_strncpyz(out, CG_TranslateString("SUDDEN DEATH"), size);
        else
        {
            int seconds = VKR_HoldFloatToInt(left > MODERN_MAX_SECONDS ? MODERN_MAX_SECONDS : left);
            Com_sprintf(out, size, "MISSION TIME  %02d:%02d", seconds / 60, seconds % 60);
        }
    }
}

// Takes the client in the snapshot's player state, falling back to the local client before a
// snapshot exists. An index out of range gives team 0.
int viewedTeam(void)
{
    int viewed = cg.snap ? cg.snap->ps.clientNum : cg.clientNum;
    return (viewed >= 0 && viewed < MAX_CLIENTS) ? cgs.clientinfo[viewed].team : 0;
}

void drawSpectators(void)
{
    int count = 0;
    for (int i = 0; i < rowCount(); i++)
        if (validRow(i) && rowTeam(i) == TEAM_SPECTATOR)
            count++;
    int pages = VKR_ModernRosterPages(count, MODERN_SPECTATOR_PAGE);
    int page = currentPage(pages);
    VKR_ModernPanel(24, 405, 804, 61, 0.86f * vkrModernScoreFade);
    char title[96];
    Com_sprintf(title, sizeof(title), "SPECTATORS  %d%s", count,
                pages >= 2 ? va("   |   PAGE %d/%d / 8s", page + 1, pages) : "");
    text(34, 419, 0.19f, 780, vkrModernMuted, title, ktrue);
    if (!count)
    {
        text(34, 441, 0.21f, 760, vkrModernMuted, "No spectators", kfalse);
        return;
    }
    int seen = 0;
    int first = page * MODERN_SPECTATOR_PAGE;
    for (int i = 0; i < rowCount(); i++)
    {
        if (!validRow(i) || rowTeam(i) != TEAM_SPECTATOR)
            continue;
        // Counts spectators, not score rows. On the second page first is 24, so the first 24
        // spectators come out negative and are skipped, and the 25th gets place 0.
        int k = seen++ - first;
        if (k < 0)
            continue;
        if (k >= MODERN_SPECTATOR_PAGE)
            break;
        const clientInfo_t* ci = &cgs.clientinfo[cgScores.scores[i].client];
        // Eight names to a line, three lines to a page: place 10 lands at x 34 + 2 * 98 = 230, y
        // 433 + 13 = 446.
        text(34 + 98 * (float)(k % 8), 433 + 13 * (float)(k / 8), 0.2f, 94, vkrModernWhite,
             ci->name, kfalse);
    }
}

// x is the panel's left edge, not the row's. Only top changes from row to row; the rest is set
// once per panel.
struct modernRow_t
{
    float x;
    float top;
    float height;
    float scale;
};

// the status marks and the name of one row, from the name's left edge
float drawStatus(const modernRow_t* r, const vkr_score_t* row, const clientInfo_t* ci, int health,
                 float baseline)
{
    // The returned x is where the caller goes on with the flag and name; each mark drawn pushes it
    // right.
    float nameX = r->x + 12;
    int localTeam = cgs.clientinfo[cg.clientNum].team;
    bool teammate = localTeam != TEAM_SPECTATOR && localTeam == ci->team;
    bool intermission = cg.snap && cg.snap->ps.pm_type == PM_INTERMISSION;
    // During play the marks appear for teammates only, and a local spectator has no teammates
    // here. Intermission lifts this for both teams.
    if (!intermission && !teammate)
        return nameX;
    const char* status = nullptr;
    // The respawn count can mark any row that gets this far, but the health values count for
    // teammates only.
    if (row->respawnsLeft == -2 || (teammate && health == -1))
        status = "OUT";
    else if (teammate && health == 0)
        status = "DOWN";
    if (ci->powerups & ((1 << 6) | (1 << 7)))
    {
        text(r->x + 12, baseline, 0.72f * r->scale, 18, vkrModernAmber, "OBJ", ktrue);
        nameX = r->x + 31;
    }
    if (status)
    {
        text(nameX, baseline, r->scale, 24, vkrModernAmber, status, ktrue);
        nameX += 26;
    }
    return nameX;
}

void cell(const modernRow_t* r, int column, float baseline, const char* s)
{
    const modernColumn_t* c = &modernColumns[column];
    text(r->x + c->offset, baseline, r->scale, c->width, vkrModernWhite, s, kfalse);
}

void drawRow(const modernRow_t* r, int index, int k)
{
    // A copy, because respawnsLeft may be changed below and the shared score table must keep its
    // value.
    vkr_score_t row = cgScores.scores[index];
    const clientInfo_t* ci = &cgs.clientinfo[row.client];
    float top = r->top;
    bool own = cg.snap && row.client == cg.snap->ps.clientNum;
    // k is the place on the page, so the striping starts afresh on each page. The viewed player's
    // row replaces the stripe with its own colour.
    vec4_t back = {0.10f, 0.15f, 0.19f, ((k & 1) ? 0.35f : 0.16f) * vkrModernScoreFade};
    if (own)
        Vector4Set(back, 0.31f, 0.28f, 0.16f, 0.68f * vkrModernScoreFade);
    VKR_ModernFill(r->x + 6, top, 378, r->height - 1, back);
    float baseline = top + 0.76f * r->height;

    int health = ci->health;
    // The snapshot overrides the stored health: 2 becomes -1, which reads as OUT, 0 reads as DOWN,
    // and 1 clears both. Any other state keeps the client info's health.
    int state = VKR_ScoreSnapshotState(row.client);
    if (state == 2)
        health = -1;
    else if (state == 0 || state == 1)
        health = state;
    // Without this, a respawn count of -2 would still mark the player OUT although the snapshot
    // state is 1.
    if (state == 1 && row.respawnsLeft == -2)
        row.respawnsLeft = -1;

    float nameX = drawStatus(r, &row, ci, health, baseline);
    int flag = (row.ping != -1 && row.ping != 999) ? VKR_ScoreCountry(row.client) : -1;
    if (flag >= 0)
    {
        vec4_t white = {1, 1, 1, vkrModernScoreFade};
        trap_R_SetColor(white);
        // The atlas is 16 by 16 cells, each 1/16 wide: flag 35 is column 3, row 2, so s is 0.1875
        // and t is 0.125.
        float s = (float)(flag % 16) * 0.0625f, t = (float)(flag / 16) * 0.0625f;
        // the flag atlas is registered on first use, not per row
        static qhandle_t countryFlags;
        if (!countryFlags)
            countryFlags = trap_R_RegisterShaderNoMip("gfx/flags/world_flags");
        CG_DrawPicST(nameX, top + (r->height - 10) / 2, 13, 10, s, t, s + 0.0625f, t + 0.0625f,
                     countryFlags);
        // The renderer's colour is sticky, so it is reset before anything else draws.
        trap_R_SetColor(nullptr);
        nameX += 15;
    }
    char name[96];
    Com_sprintf(name, sizeof(name), "%s%s", ci->botSkill > 0 ? "^8[B]^7 " : "", ci->name);
    // The right edge is fixed and the width shrinks as marks are added: 99 with only a flag, 54
    // with OBJ, a status and a flag.
    text(nameX, baseline, r->scale, r->x + 126 - nameX, vkrModernWhite, name, kfalse);

    cell(r, COLUMN_PING, baseline, row.ping == -1 ? "CONNECT" : va("%d", row.ping));
    // Rows without extended statistics have only a ping and a score to show, so the other columns
    // get dashes.
    if (!vkr_scoreExtended[index])
    {
        for (int column : {COLUMN_KILL, COLUMN_DTH, COLUMN_SUI, COLUMN_TK, COLUMN_DR, COLUMN_AA})
            cell(r, column, baseline, "-");
        cell(r, COLUMN_SCORE, baseline, va("%d", row.score));
        return;
    }
    bool hidden = false;
    // Hiding covers deaths, suicides, score and damage rating; kills, team kills, AA and ping stay
    // visible. Without a snapshot nothing is hidden.
    if (cg.snap)
        hidden = VKR_ModernHiddenStats(cg_gameType.integer, cgs.vkrKillMessage,
                                       cg.snap->ps.stats[STAT_HEALTH], cg.snap->ps.pm_type) != 0;
    cell(r, COLUMN_KILL, baseline, va("%d", row.kills));
    cell(r, COLUMN_DTH, baseline, hidden ? "n/a" : va("%d", row.deaths));
    cell(r, COLUMN_SUI, baseline, hidden ? "n/a" : va("%d", row.suicides));
    cell(r, COLUMN_TK, baseline, va("%d", row.teamKills));
    cell(r, COLUMN_SCORE, baseline, hidden ? "n/a" : va("%d", row.score));
    // Stored in hundredths: 137 prints as 1.37.
    cell(r, COLUMN_DR, baseline, hidden ? "n/a" : va("%.2f", (double)row.damageRating * 0.01));
    cell(r, COLUMN_AA, baseline, va("%d", (int)((unsigned)row.classRating + 1u))); // wraps
}
} // namespace

// Draws at fixed places and ignores the position it is given. The returned 96 is the y below the
// header.
float VKR_ModernScoreObjectives(float x, float y, float width, float fade)
{
    (void)x, (void)y, (void)width;
    vkrModernScoreFade = fade;
    vec4_t back = {0.015f, 0.025f, 0.04f, 0.92f * fade};
    VKR_ModernFill(8, 8, 836, 464, back);

    text(26, 33, 0.31f, 500, vkrModernWhite, "MATCH STANDINGS", ktrue);
    const char* mapName = CG_ConfigString(3);
    text(26, 53, 0.18f, 500, vkrModernMuted, mapName[0] ? mapName : cgs.rawmapname, kfalse);
    char line[256];
    Com_sprintf(line, sizeof(line), "%s %d   |   %s [%d] : [%d]", CG_TranslateString("ROUND"),
                cgs.currentRound + 1, CG_TranslateString("SCORE"), cg.teamWonRounds[0],
                cg.teamWonRounds[1]);
    text(26, 76, 0.2f, 520, vkrModernAmber, line, ktrue);
    statusText(line, sizeof(line));
    text(540, 32, 0.2f, 282, vkrModernWhite, line, ktrue);

    // Game type 5 shows neither the reinforcement time nor the campaign map.
    if (cgs.gametype != 5)
    {
        int team = viewedTeam();
        // Asked only for the two playing teams; zero leaves the line out.
        int seconds =
            (team == TEAM_AXIS || team == TEAM_ALLIES) ? CG_CalculateReinfTime(kfalse) : 0;
        if (seconds > 0)
        {
            Com_sprintf(line, sizeof(line), "REINFORCE  %d:%02d", seconds / 60, seconds % 60);
            text(540, 53, 0.17f, 280, vkrModernMuted, line, kfalse);
        }
        if (cgs.gametype == 4)
        {
            Com_sprintf(line, sizeof(line), "MAP %d / %d", cgs.currentCampaignMap + 1,
                        cgs.campaignData.mapCount);
            text(540, 76, 0.17f, 280, vkrModernMuted, line, kfalse);
        }
    }
    drawSpectators();
    return 96;
}

float VKR_ModernScoreInfo(float x, float y, float fade)
{
    (void)y;
    // The line sits inside the header at a fixed height, so the returned y is the same 96 the
    // header gives.
    KM_DrawInfoLine(x, 69, fade);
    return 96;
}

float VKR_ModernScoreTeam(float legacyX, float y, int team, float fade, int ignoredRows)
{
    (void)legacyX, (void)ignoredRows, (void)fade;
    int count = countOnTeam(team);
    // The guard keeps the team within the four entries of cg_teamPlayers.
    if (team >= 0 && team < 4)
        cg_teamPlayers[team] = count;
    int pages = VKR_ModernRosterPages(count, MODERN_TEAM_PAGE);
    int page = currentPage(pages);
    int first = page * MODERN_TEAM_PAGE;
    // The last page holds the remainder: 20 players give 16 rows, then 4.
    int rows = count - first < MODERN_TEAM_PAGE ? count - first : MODERN_TEAM_PAGE;
    if (rows < 1)
        rows = 1;
    modernRow_t r;
    r.x = team == TEAM_AXIS ? 24.0f : 438.0f;
    // Up to 11 rows keep the full height of 22. From 12 on they share 246 units, so 12 rows are
    // 20.5 high and 16 are 15.375. A short last page therefore gets taller rows than a full one.
    r.height = rows < 12 ? 22.0f : 246.0f / (float)rows;
    r.scale = rows < 12 ? 0.24f : 0.22f;

    VKR_ModernPanel(r.x, y, 390, 300, 0.94f * vkrModernScoreFade);
    vec4_t accent = {0.85f, 0.26f, 0.23f, vkrModernScoreFade};
    if (team != TEAM_AXIS)
        Vector4Set(accent, 0.21f, 0.60f, 0.91f, vkrModernScoreFade);
    VKR_ModernFill(r.x, y, 390, 3, accent);

    char line[128];
    // Scores are stored from index 0 while the playing teams start at 1; any other team shows 0.
    int teamScore = (team == TEAM_AXIS || team == TEAM_ALLIES) ? cgScores.teamScores[team - 1] : 0;
    Com_sprintf(line, sizeof(line), "%s  %d",
                CG_TranslateString(team == TEAM_AXIS ? "TERRORISTS" : "SPECOPS"), teamScore);
    text(r.x + 12, y + 26, 0.3f, 270, vkrModernWhite, line, ktrue);
    Com_sprintf(line, sizeof(line), "%d PLAYERS%s", count,
                pages >= 2 ? va(" | %d/%d", page + 1, pages) : "");
    text(r.x + 260, y + 26, 0.19f, 120, vkrModernMuted, line, kfalse);
    if (cg_gameType.integer == 7 && cg.teamFirstBlood == team)
        text(r.x + 12, y + 39, 0.17f, 150, vkrModernAmber, "FIRST BLOOD", ktrue);

    text(r.x + 12, y + 51, 0.18f, 112, vkrModernMuted, "PLAYER / STATUS", ktrue);
    for (const modernColumn_t& column : modernColumns)
        text(r.x + column.offset, y + 51, 0.18f, column.width, vkrModernMuted,
             CG_TranslateString(column.label), ktrue);

    if (!count)
    {
        text(r.x + 12, y + 87, 0.24f, 365, vkrModernMuted, "Waiting for players", kfalse);
        return y + 300;
    }
    int seen = 0;
    int k = 0;
    for (int i = 0; i < rowCount() && k < MODERN_TEAM_PAGE; i++)
    {
        // The order of the tests matters: seen advances only for valid rows of this team, so
        // exactly the first players of earlier pages are skipped.
        if (!validRow(i) || rowTeam(i) != team || seen++ < first)
            continue;
        r.top = y + 57 + (float)k * r.height;
        drawRow(&r, i, k);
        k++;
    }
    return y + 300;
}
