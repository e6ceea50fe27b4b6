// The classic scoreboard on the wide canvas: the driver and its fade, the objectives header,
// the stopwatch info line, the two team boards and the client rows, with the country flags
// and the snapshot states of team-mates.
#include <initializer_list>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "cg_players.h"
#include "cg_draw2d.h"
#include "cg_events.h"
#include "cg_scoreboard.h"

// Draws the score display for both sides and reports whether it counts as shown. CG_DrawScoreboard
// packs game state and three drawing callbacks, classic or modern, into a context;
// VKR_CG_DrawScoreboard decides on visibility and fade and calls them from top to bottom. The
// classic header and team board fill contexts of their own, so the layout code gets its data and
// drawing calls through those. VKR_TeamScoreboard passes score indexes to VKR_ScoreClientRow,
// which looks them up again in cgScores. The layout expects vkr_uiCoordinates to be 1, which
// CG_DrawScoreboard sets and puts back.
int cg_scoreFadeTime;
int cg_teamPlayers[4];

namespace
{
// These four colours have fixed alphas, so what is drawn in them does not follow the board's fade,
// unlike the row bands and the row text.
const float kBack[4] = {0, 0, 0, 0.6f};
const float kBar[4] = {0.16f, 0.2f, 0.17f, 0.8f};
const float kBlack[4] = {0, 0, 0, 1};
const float kGrey[4] = {0.6f, 0.6f, 0.6f, 1};
const int kConfigIntermission = 14;
const int kConfigObjectives = 13;
// Base index: the string of client 5 is at 694.
const int kConfigPlayers = 689;
const int kEfHidden = 0x40;
const int kScoreboardLimboFlag = 0x4000;
// Registration is tried once: a missing image leaves the handle 0 and is not asked for again on
// each row.
qhandle_t countryFlags;
bool countryFlagsTried;

// True for the modes with eight stat columns. The column header, the legacy row and the highlight
// cells choose by it, so a mode added here changes all of them together.
bool extendedGameType(int gt)
{
    return gt == 2 || gt == 5 || gt == 6 || gt == 7;
}

float scoreWidth(const char* text, float scale)
{
    return (float)CG_Text_Width_Ext(text, scale, 0, &cgs.limboFont1);
}

void scoreFill(float x, float y, float w, float h, const float* color)
{
    CG_FillRect(x, y, w, h, color);
}

void scoreBorder(float x, float y, float w, float h, int size, const float* color)
{
    CG_DrawRect_FixedBorder(x, y, w, h, size, color);
}

void scoreText(float x, float y, float scale, const float* color, const char* text)
{
    CG_Text_Paint_Ext(x, y, scale, scale, color, text, 0, 0, 0, &cgs.limboFont1);
}

void scoreSmallText(float x, float y, const char* text, float fade)
{
    CG_DrawSmallString((int)x, (int)y, text, fade);
}

const char* scoreTranslate(const char* text)
{
    return CG_TranslateString(text);
}

void scoreSetColor(const float* color)
{
    trap_R_SetColor(color);
}

// whole milliseconds held to the int range; server numbers can lie far outside it
int heldMs(double ms)
{
    ms = std::trunc(ms);
    // Written as a negated test so that a value that is not a number also lands here; casting it,
    // or anything outside int, is undefined.
    if (!(ms > (double)INT_MIN))
        return INT_MIN;
    return ms >= (double)INT_MAX ? INT_MAX : (int)ms;
}

// the time limit less the time since the start, worked out wide
int remainingMs(float limitMs, int now, int start)
{
    // The subtraction is done in double, where two ints far apart cannot overflow. A 20 minute
    // limit with start 30000 and now 90000 leaves 1140000.
    return heldMs(std::trunc((double)limitMs) - ((double)now - start));
}

// minutes, tens and units of seconds, as the clocks of the header print them

void clockParts(int msec, float* minutes, int* tens, int* units)
{
    // 754999 ms gives 754 seconds, so minutes 12, tens 3 and units 4; the part second is dropped.
    // Minutes are a float for the %2.0f in missionTime.
    int seconds = msec / 1000;
    *minutes = (float)(seconds / 60);
    *tens = (seconds % 60) / 10;
    *units = seconds % 10;
}

void drawIntermissionBanner(const vkr_objectivesContext_t* c, int winner)
{
    const float inner[4] = {0.2f, 0.2f, 0.2f, 0.6f};
    c->fill(15, 35, 822, 20, kBack);
    c->border(15, 35, 822, 20, 1, kBack);
    c->fill(17, 37, 818, 18, inner);
    c->text(20, 51, 0.25f, kGrey, winner == 0 ? "TERRORISTS WIN" : "SPECOPS WIN");
    // the Terrorists' wins first, as their board stands on the left
    const char* score = va("%s [%i]:[%i]", c->translate("SCORE"), c->wonRounds[0], c->wonRounds[1]);
    c->text(320 - c->width(score, 0.25f) / 2, 51, 0.25f, kGrey, score);
    // Counts down from 5 in whole seconds: 2300 ms after the start it shows 3. The unsigned
    // subtraction may wrap without harm, and the print holds late frames at 0.
    int secs = 5 - (int)((unsigned)c->time - (unsigned)c->intermissionStartTime) / 1000;
    const char* next = va("%i SECS TO NEXT DEPLOYMENT", secs < 0 ? 0 : secs);
    c->text(833 - c->width(next, 0.25f), 51, 0.25f, kGrey, next);
}

const char* missionTime(const vkr_objectivesContext_t* c)
{
    const char* label = c->translate("MISSION TIME:");
    if (c->gameState != 0)
        return va("%s %s", label, c->translate("WARMUP"));
    int remaining = 0;
    if (c->timelimit > 0)
    {
        remaining = remainingMs(c->timelimit * 60000.0f, c->time, c->startTime);
        if (remaining < 0)
            return va("%s %s", label, c->translate("SUDDEN DEATH"));
    }
    float minutes;
    int tens, units;
    clockParts(remaining, &minutes, &tens, &units);
    return va("%s   %2.0f:%i%i", label, minutes, tens, units);
}

// Null for modes without a round text, which the caller takes as nothing to draw. Rounds and
// campaign maps count from 0 and are shown from 1.
const char* roundText(const vkr_objectivesContext_t* c)
{
    switch (c->gameType)
    {
    case 3:
        return va("%s %i", c->translate("STOPWATCH ROUND"), c->currentRound + 1);
    case 4:
        return va("MAP %i of %i", c->campaignMap + 1, c->campaignMaps);
    case 2:
    case 5:
    case 7:
        return va("%s %i  %s [%i]:[%i]", c->translate("ROUND"), c->currentRound + 1,
                  c->translate("SCORE"), c->wonRounds[0], c->wonRounds[1]);
    default:
        return NULL;
    }
}

void drawReinforceTime(float y, const vkr_objectivesContext_t* c)
{
    if (c->viewedTeam != TEAM_AXIS && c->viewedTeam != TEAM_ALLIES)
        return;
    // 0 means the side has no wave interval, and the line is left out. 75 seconds would print as
    // 1:15.
    int n = c->reinforce(kfalse);
    if (n <= 0)
        return;
    const char* text = va("%s %2.0f:%i%i", c->translate("REINFORCE TIME:"), (float)(n / 60),
                          (n % 60) / 10, n % 10);
    c->text(832 - c->width(text, 0.25f), y + 13, 0.25f, kGrey, text);
}

// Gives -1 for a client number outside the table, so such a row matches no team and is neither
// counted nor drawn. The row itself must be below MAX_CLIENTS, which VKR_TeamScoreboard ensures by
// clamping numScores.
int rowTeam(const vkr_teamScoreboardContext_t* c, int row)
{
    int client = c->scoreClients[row];
    return (client < 0 || client >= MAX_CLIENTS) ? -1 : c->clientTeams[client];
}

void drawTeamTitle(float x, float y, int team, int players, const vkr_teamScoreboardContext_t* c,
                   vkr_scoreFormat_t format)
{
    if (team != TEAM_AXIS && team != TEAM_ALLIES)
        return;
    const char* title =
        format("%s [%d] (%d %s)", c->translate(team == TEAM_AXIS ? "TERRORISTS" : "SPECOPS"),
               c->teamScores[team - 1], players, c->translate("PLAYERS"));
    char text[256];
    // Copied out first, because va, passed in as the format, returns a shared buffer that a later
    // call may overwrite.
    K_strncpyz(text, title, sizeof(text));
    if (c->gameTypeCvar == 7 && c->firstBlood == team)
    {
        K_strcat(text, sizeof(text), " ^3");
        K_strcat(text, sizeof(text), c->translate("FIRST BLOOD"));
    }
    c->text(x, y + 13, 0.25f, kGrey, text);
}

void drawColumnHeader(float x, float y, float fade, const vkr_teamScoreboardContext_t* c)
{
    c->fill(x - 5, y + 18, 399, 18, c->backColor);
    c->setColor(c->black);
    c->topBottom(x - 5, y + 18, 399, 18, 1);
    c->setColor(NULL);
    const float white[4] = {1, 1, 1, fade};
    c->text(x, y + 33, 0.2f, white, c->translate("Name"));
    if (extendedGameType(c->gametype))
    {
        // The rows use these offsets too: a column moved here has to move in
        // VKR_ScoreLegacyClientRow, drawOwnRowHighlight and VKR_DrawClientScore as well.
        static const struct
        {
            float dx;
            const char* label;
        } columns[] = {{140, "Kll"},   {168, "Dth"}, {196, "Sui"}, {224, "Tk"},
                       {252, "Score"}, {294, "DR"},  {334, "AA"},  {362, "Ping"}};
        for (const auto& col : columns)
            c->text(x + col.dx, y + 33, 0.2f, white, c->translate(col.label));
        return;
    }
    c->smallText(x + 148, y + 33, c->translate("XP"), fade);
    c->text(x + 176, y + 33, 0.2f, white, c->translate("AA"));
    c->text(x + 204, y + 33, 0.2f, white, c->translate("Ping"));
}

} // namespace

// Returns where the name may start: x itself without a flag, otherwise 18 further on for the 14
// wide flag and a gap.
float VKR_ScoreCountryFlag(float x, float y, int client, float fade)
{
    int index = VKR_ScoreCountry(client);
    if (index < 0)
        return x;
    const float colour[4] = {1, 1, 1, fade};
    trap_R_SetColor(colour);
    // The image is a grid of 16 by 16 flags. Index 35 is column 3 of row 2, counted from 0, so s
    // is 0.1875 and t is 0.125.
    float s = (float)(index % 16) * 0.0625f, t = (float)(index / 16) * 0.0625f;
    CG_DrawPicST(x, y - 12, 14, 11, s, t, s + 0.0625f, t + 0.0625f, countryFlags);
    trap_R_SetColor(NULL);
    return x + 18;
}

void VKR_ScorePic(float x, float y, float w, float h, qhandle_t shader)
{
    CG_DrawPic(x, y, w, h, shader);
}

int VKR_ScoreLocateMerged(int client)
{
    return CG_mvMergedClientLocate(client);
}

// Row for a score without the extended numbers: the columns it cannot fill get a dash. The client
// number must already be in range, as VKR_ScoreClientRow checks.
void VKR_ScoreLegacyClientRow(float x, float y, const vkr_score_t* row, const float* color,
                              float fade)
{
    const clientInfo_t* ci = &cgs.clientinfo[row->client];
    const float highlight[4] = {0.75f, 0.5f, 0, 0.3f * fade};
    if (cg.snap && row->client == cg.snap->ps.clientNum)
        CG_FillRect(x, y - 13, 394, 15, highlight);
    float nameX = x;
    if (VKR_ScoreCountry(row->client) >= 0)
        nameX = VKR_ScoreCountryFlag(x, y, row->client, fade);
    VKR_ScoreName(nameX, y, x + 132 - nameX, color, ci->name);
    if (ci->team == TEAM_SPECTATOR)
    {
        scoreText(x + 176, y, 0.2f, color, CG_TranslateString("Spectator"));
        return;
    }
    if (extendedGameType(cg_gameType.integer))
    {
        for (float dx : {140.0f, 168.0f, 196.0f, 224.0f, 294.0f, 334.0f})
            scoreText(x + dx, y, 0.2f, color, "-");
        scoreText(x + 252, y, 0.2f, color, va("%d", row->score));
        scoreText(x + 362, y, 0.2f, color, va("%d", row->ping));
        return;
    }
    scoreText(x + 140, y, 0.2f, color, va("%d", row->score));
    scoreText(x + 176, y, 0.2f, color, "-");
    scoreText(x + 204, y, 0.2f, color, va("%d", row->ping));
}

namespace
{
void drawOwnRowHighlight(float x, float y, const vkr_score_t* row, float fade,
                         const vkr_clientScoreContext_t* c)
{
    const float highlight[4] = {0.75f, 0.5f, 0, 0.3f * fade};
    c->fill(x, y - 13, 138, 15, highlight);
    if (c->team == TEAM_SPECTATOR)
    {
        c->fill(x + 140, y - 13, 248, 15, highlight);
        return;
    }
    // Offset and width of each cell. A gap of 2 stays between neighbours: 140 + 26 ends at 166 and
    // the next starts at 168.
    static const float extendedCells[8][2] = {{140, 26}, {168, 26}, {196, 26}, {224, 26},
                                              {252, 40}, {294, 38}, {334, 26}, {362, 30}};
    static const float shortCells[3][2] = {{140, 34}, {176, 26}, {204, 30}};
    bool extended = extendedGameType(c->gameType);
    int count = extended ? 8 : 3;
    for (int i = 0; i < count; i++)
    {
        const float* cell = extended ? extendedCells[i] : shortCells[i];
        c->fill(x + cell[0], y - 13, cell[1], 15, highlight);
    }
    (void)row;
}
} // namespace

int VKR_CountryFlagAtlasIndex(int code)
{
    return (code >= 1 && code <= 253) ? code : 1;
}

// One answer, -1, covers the reasons for no flag: a bad client, the setting off, no usable number
// or no image. Callers test for it before they shift the name.
int VKR_ScoreCountry(int client)
{
    if (client < 0 || client >= MAX_CLIENTS || !cg_countryflags.integer)
        return -1;
    int code;
    const char* text = Info_ValueForKey(CG_ConfigString(kConfigPlayers + client), "u");
    if (!text[0] || !VKR_ScoreInteger(text, &code) || code < 0 || code > 255)
        return -1;
    if (!countryFlagsTried)
    {
        countryFlagsTried = true;
        countryFlags = trap_R_RegisterShaderNoMip("gfx/flags/world_flags");
    }
    return countryFlags ? VKR_CountryFlagAtlasIndex(code) : -1;
}

// Reads a team-mate's state from the snapshot: 1 is up, 0 is down, 2 is the local player with the
// limbo flag, and -1 means it cannot tell. Players of the other team give -1, whatever the
// snapshot holds on them.
int VKR_ScoreSnapshotState(int client)
{
    if (!cg.snap || client < 0 || client >= MAX_CLIENTS || cg.clientNum < 0 ||
        cg.clientNum >= MAX_CLIENTS)
        return -1;
    const clientInfo_t* me = &cgs.clientinfo[cg.clientNum];
    const clientInfo_t* ci = &cgs.clientinfo[client];
    if (!me->infoValid || !ci->infoValid || (me->team != TEAM_AXIS && me->team != TEAM_ALLIES) ||
        ci->team != me->team)
        return -1;
    const playerState_t* ps = &cg.snap->ps;
    if (client == cg.clientNum && (ps->pm_flags & kScoreboardLimboFlag))
        return 2;
    // The snapshot's own player is read from its player state, and this client may differ from
    // cg.clientNum.
    if (client == ps->clientNum)
    {
        if (ps->pm_type == PM_DEAD || ps->stats[STAT_HEALTH] <= 0)
            return 0;
        static const int byType[5] = {1, 1, -1, -1, 1};
        return (ps->pm_type >= 0 && ps->pm_type < 5) ? byType[ps->pm_type] : -1;
    }
    const centity_t* cent = &cg_entities[client];
    // The slot must hold this player in the current snapshot; leftovers from an earlier one would
    // give an old state.
    if (!cent->currentValid || cent->currentState.number != client ||
        cent->currentState.eType != ET_PLAYER || (cent->currentState.eFlags & kEfHidden))
        return -1;
    return (cent->currentState.eFlags & 1) ? 0 : 1;
}

void VKR_ScoreName(float x, float y, float width, const float* color, const char* text)
{
    char name[36];
    K_strncpyz(name, text ? text : "", sizeof(name));
    size_t len = std::strlen(name);
    // Cut from the end, one character at a time, until it fits; the work is on a copy, so the
    // caller's name stays whole.
    while (len > 0 && scoreWidth(name, 0.2f) > width)
        name[--len] = '\0';
    // A cut inside a colour code leaves its caret behind: Abc^1def shortened to Abc^ becomes Abc.
    if (len > 0 && name[len - 1] == '^')
        name[--len] = '\0';
    scoreText(x, y, 0.2f, color, name);
}

int VKR_CG_DrawScoreboard(const vkr_scoreboardContext_t* ctx)
{
    if (ctx->paused)
        return 0;
    // In warmup, and in demos outside the intermission, the board needs showScores: it neither
    // opens by itself nor fades out.
    if ((ctx->warmup || (ctx->demoPlayback && ctx->snapshotPmType != PM_INTERMISSION)) &&
        !ctx->showScores)
        return 0;
    if (ctx->cameraMode)
        return 1;
    float fade = 1;
    if (!ctx->showScores && ctx->predictedPmType != PM_INTERMISSION)
    {
        // Once showScores is off the board fades over 200 ms; null marks the end, and the killer
        // name is cleared with it.
        const float* colour = ctx->fadeColor(ctx->scoreFadeTime, 200);
        if (!colour)
        {
            if (ctx->killerName)
                ctx->killerName[0] = '\0';
            return 0;
        }
        fade = colour[3];
    }
    float y = ctx->objectives(20, 10, 817, fade);
    int rows = 20;
    // The stopwatch line sits at a fixed height, so in the classic layout the boards move from 90
    // to 155 + 36 = 191, and they shrink from 20 rows to 8.
    if (ctx->gametype == 3 && ctx->snapshotPmType == PM_INTERMISSION)
    {
        y = ctx->infoLine(20, 155, fade);
        rows = 8;
    }
    ctx->teamBoard(20, y, TEAM_AXIS, fade, rows);
    ctx->teamBoard(443, y, TEAM_ALLIES, fade, rows);
    return 1;
}

float VKR_KM_DrawObjectives(float x, float y, float width, float fade,
                            const vkr_objectivesContext_t* c)
{
    (void)fade;
    if (c->pmType == PM_INTERMISSION)
    {
        int winner = std::atoi(c->infoValue(c->config(kConfigIntermission), "winner"));
        if (winner != -1)
            drawIntermissionBanner(c, winner);
        return y + 80;
    }
    c->fill(x - 5, y - 2, width + 5, 21, c->backColor);
    c->fill(x - 5, y - 2, width + 5, 21, c->barColor);
    c->border(x - 5, y - 2, width + 5, 21, 1, c->black);
    c->text(x, y + 13, 0.25f, kGrey, missionTime(c));
    if (c->gameType != 5)
        drawReinforceTime(y, c);
    const char* third = roundText(c);
    if (third)
        c->text(x + 300 - c->width(third, 0.25f) / 2, y + 13, 0.25f, kGrey, third);
    return y + 32;
}

float VKR_TeamScoreboard(float x, float y, int team, float fade, int maxrows,
                         const vkr_teamScoreboardContext_t* c, vkr_scoreFormat_t format)
{
    c->fill(x - 5, y - 2, 399, 21, c->backColor);
    c->fill(x - 5, y - 2, 399, 21, c->barColor);
    c->border(x - 5, y - 2, 399, 21, 1, c->black);
    // The scoreClients table is filled for MAX_CLIENTS rows, so the count is held to that before
    // it is used as a limit.
    int numScores =
        c->numScores < 0 ? 0 : (c->numScores > MAX_CLIENTS ? MAX_CLIENTS : c->numScores);
    int players = 0;
    for (int i = 0; i < numScores; i++)
        if (rowTeam(c, i) == team)
            players++;
    if (team >= 0 && team < 4)
        c->teamPlayers[team] = players;
    drawTeamTitle(x, y, team, players, c, format);

    // One band more than rows, as the first lies under the column header. They are 17 high and 16
    // apart, so neighbours share a line.
    for (int i = 0; i <= maxrows; i++)
    {
        float level = (i % 2) ? 0 : 0.3137f;
        const float band[4] = {level, level, level, 0.3f * fade};
        c->fill(x - 5, y + 19 + 16 * i, 399, 17, band);
        c->setColor(c->black);
        c->topBottom(x - 5, y + 19 + 16 * i, 399, 17, 1);
        c->setColor(NULL);
    }
    drawColumnHeader(x, y, fade, c);

    const float white[4] = {1, 1, 1, fade};
    float rowY = y + 49;
    // More players than rows bring the lines from 16 to 12 apart; the loop still stops at maxrows.
    float step = players > maxrows ? 12 : 16;
    int drawn = 0;
    for (int i = 0; i < numScores && drawn < maxrows; i++)
    {
        if (rowTeam(c, i) != team)
            continue;
        c->clientRow(x, rowY, i, white, fade);
        rowY += step;
        drawn++;
    }
    rowY += 16;
    for (int i = 0; i < numScores; i++)
    {
        // Spectators are shared out by their index in the whole score list: even ones under the
        // TEAM_AXIS board, odd ones under the other.
        if (rowTeam(c, i) != TEAM_SPECTATOR || (i % 2) != (team == TEAM_AXIS ? 0 : 1))
            continue;
        c->clientRow(x, rowY, i, white, fade);
        rowY += 16;
    }
    return rowY;
}

void VKR_DrawClientScore(float x, float y, const vkr_score_t* row, const float* color, float fade,
                         const vkr_clientScoreContext_t* c, vkr_scoreFormat_t format)
{
    bool extended = extendedGameType(c->gameType);
    bool teammate = c->localTeam != TEAM_SPECTATOR && c->localTeam == c->team;
    if (row->client == c->viewedClient)
        drawOwnRowHighlight(x, y, row, fade, c);

    float nameX = x, statX = x + 140;
    // Outside the intermission the status icons are drawn for team-mates only, so the other side's
    // carriers and losses stay unseen.
    if (c->pmType == PM_INTERMISSION || teammate)
    {
        if (c->powerups & ((1 << 6) | (1 << 7)))
        {
            c->pic(x - 4, y - 14, 16, 16, c->objectiveShader);
            nameX = x + 12;
            statX += 4;
        }
        // The eliminated icon wins over the medic icon, and either takes 18 units. Objective,
        // medic and flag together put the name at x + 48 and leave it 84 units.
        if (row->respawnsLeft == -2 || (teammate && c->health == -1))
        {
            c->pic(nameX, y - 14, 18, 18, c->eliminatedShader);
            nameX += 18;
        }
        else if (teammate && c->health == 0)
        {
            c->pic(nameX + 1, y - 13, 16, 16, c->medicShader);
            nameX += 18;
        }
    }
    if (c->namePrefix)
        nameX = c->namePrefix(nameX, y, row->client, fade);
    if (c->nameText)
        c->nameText(nameX, y, x + 132 - nameX, color, c->name);
    else
        c->text(nameX, y, 0.2f, color, c->name);

    if (c->team == TEAM_SPECTATOR)
    {
        c->text(statX + 36, y, 0.2f, color, c->translate("Spectator"));
        return;
    }
    // In mode 5 a living viewer gets n/a for deaths, suicides, score and damage rating, while
    // kills and team kills stay visible. The intermission, or killMessage being set, lifts this.
    bool hidden =
        c->gameType == 5 && !c->killMessage && c->viewedHealth > 0 && c->pmType != PM_INTERMISSION;
    c->text(statX, y, 0.2f, color, format("%2i", row->kills));
    c->text(statX + 28, y, 0.2f, color, hidden ? "n/a" : format("%2i", row->deaths));
    c->text(statX + 56, y, 0.2f, color, hidden ? "n/a" : format("%2i", row->suicides));
    c->text(statX + 84, y, 0.2f, color, format("%2i", row->teamKills));
    c->text(statX + 112, y, 0.2f, color, hidden ? "n/a" : format("%3i", row->score));
    c->text(statX + 154, y, 0.2f, color,
            hidden ? "n/a" : format("%4.2f", (double)row->damageRating * 0.01));
    // The extended layout lands on 140 + 154 + 40 = 334 and then 362, the offsets of the AA and
    // Ping labels.
    float ratingX = statX + 154 + (extended ? 40 : 36);
    // the server's rating is any int: shown plus one, wrapping like the deployment panel
    c->text(ratingX, y, 0.2f, color, format("%2i", (int)((unsigned)row->classRating + 1u)));
    c->text(ratingX + 28, y, 0.2f, color, format("%4i", row->ping));
}

float VKR_KM_TeamScoreboardWithFormat(float x, float y, int team, float fade, int maxrows,
                                      const vkr_teamScoreboardContext_t* ctx)
{
    return VKR_TeamScoreboard(x, y, team, fade, maxrows, ctx, va);
}

void VKR_KM_DrawClientScoreWithFormat(float x, float y, const vkr_score_t* row, const float* color,
                                      float fade, const vkr_clientScoreContext_t* ctx)
{
    VKR_DrawClientScore(x, y, row, color, fade, ctx, va);
}

void VKR_ScoreClientRow(float x, float y, int index, const float* color, float fade)
{
    // Rows below 453 are dropped here while the board goes on counting. With the board at 42 and
    // 20 full rows, spectators come at 427 and 443, and the one at 459 is left out.
    if (y > 453 || index < 0 || index >= cgScores.numScores || index >= MAX_CLIENTS)
        return;
    // A copy, because respawnsLeft may be changed below and cgScores must keep its value.
    vkr_score_t row = cgScores.scores[index];
    if (row.client < 0 || row.client >= MAX_CLIENTS)
        return;
    if (!vkr_scoreExtended[index])
    {
        VKR_ScoreLegacyClientRow(x, y, &row, color, fade);
        return;
    }
    const clientInfo_t* ci = &cgs.clientinfo[row.client];
    vkr_clientScoreContext_t c;
    std::memset(&c, 0, sizeof(c));
    c.name = ci->name;
    c.team = ci->team;
    c.powerups = ci->powerups;
    c.health = ci->health;
    // The snapshot beats the health in clientinfo: limbo becomes -1, which draws the eliminated
    // icon, and 0 draws the medic icon. When the state is -1 the clientinfo value stays.
    int state = VKR_ScoreSnapshotState(row.client);
    if (state == 2)
        c.health = -1;
    else if (state == 0 || state == 1)
        c.health = state;
    // The snapshot shows this player up, and -2 would still draw the eliminated icon.
    if (state == 1 && row.respawnsLeft == -2)
        row.respawnsLeft = -1;
    c.localTeam = cgs.clientinfo[cg.clientNum].team;
    if (cg.snap)
    {
        c.viewedClient = cg.snap->ps.clientNum;
        c.viewedTeam = cg.snap->ps.persistant[PERS_TEAM];
        c.viewedHealth = cg.snap->ps.stats[STAT_HEALTH];
        c.pmType = cg.snap->ps.pm_type;
    }
    c.gameType = cg_gameType.integer;
    c.killMessage = cgs.vkrKillMessage;
    c.objectiveShader = cgHudMedia.objectiveShader;
    c.eliminatedShader = cgHudMedia.scoreEliminatedShader;
    c.medicShader = cgHudMedia.medicIcon;
    c.fill = scoreFill;
    c.pic = VKR_ScorePic;
    c.text = scoreText;
    c.drawStrlen = CG_DrawStrlen;
    c.translate = scoreTranslate;
    c.locateMergedClient = VKR_ScoreLocateMerged;
    bool flag = row.ping != -1 && row.ping != 999 && VKR_ScoreCountry(row.client) >= 0;
    c.namePrefix = flag ? VKR_ScoreCountryFlag : NULL;
    c.nameText = VKR_ScoreName;
    VKR_KM_DrawClientScoreWithFormat(x, y, &row, color, fade, &c);
}

float VKR_ScoreObjectives(float x, float y, float width, float fade)
{
    vkr_objectivesContext_t c;
    std::memset(&c, 0, sizeof(c));
    c.pmType = cg.snap ? cg.snap->ps.pm_type : 0;
    c.gameState = cgs.gamestate;
    c.gameType = cgs.gametype;
    c.time = cg.time;
    c.startTime = cgs.levelStartTime;
    c.intermissionStartTime = cgs.intermissionStartTime;
    int viewed = cg.snap ? cg.snap->ps.clientNum : cg.clientNum;
    c.viewedTeam = (viewed >= 0 && viewed < MAX_CLIENTS) ? cgs.clientinfo[viewed].team : 0;
    c.currentRound = cgs.currentRound;
    c.wonRounds[0] = cg.teamWonRounds[0];
    c.wonRounds[1] = cg.teamWonRounds[1];
    c.campaignMap = cgs.currentCampaignMap;
    c.campaignMaps = cgs.campaignData.mapCount;
    c.timelimit = cgs.timelimit;
    c.backColor = kBack;
    c.barColor = kBar;
    c.black = kBlack;
    c.config = CG_ConfigString;
    c.infoValue = Info_ValueForKey;
    c.translate = scoreTranslate;
    c.reinforce = CG_CalculateReinfTime;
    c.width = scoreWidth;
    c.fill = scoreFill;
    c.border = scoreBorder;
    c.text = scoreText;
    return VKR_KM_DrawObjectives(x, y, width, fade, &c);
}

float KM_DrawInfoLine(float x, float y, float fade)
{
    (void)x, (void)fade;
    if (!cg.snap || cg.snap->ps.pm_type != PM_INTERMISSION)
        return y;
    const char* text;
    if (cgs.currentRound)
    {
        float minutes;
        int tens, units;
        // The limit is in minutes: 7.5 becomes 450000 ms and prints as 7:30.
        clockParts(heldMs(cgs.nextTimeLimit * 60000.0f), &minutes, &tens, &units);
        text = va(CG_TranslateString("CLOCK IS NOW SET TO %s!"),
                  va("%i:%i%i", (int)minutes, tens, units));
    }
    else
    {
        int defender = std::atoi(Info_ValueForKey(CG_ConfigString(kConfigObjectives), "defender"));
        int winner = std::atoi(Info_ValueForKey(CG_ConfigString(kConfigIntermission), "winner"));
        // The text is about the side that is not the defender. When the winner is the defender,
        // that side failed to beat the clock; otherwise it succeeded.
        if (defender == 0)
            text = CG_TranslateString(winner == 0 ? "ALLIES COULDN'T BEAT THE CLOCK!"
                                                  : "ALLIES SUCCESSFULLY BEAT THE CLOCK!");
        else
            text = CG_TranslateString(winner == defender ? "AXIS COULDN'T BEAT THE CLOCK!"
                                                         : "AXIS SUCCESSFULLY BEAT THE CLOCK!");
    }
    CG_FillRect(246, y, 360, 20, kBar);
    CG_DrawRect_FixedBorder(246, y, 360, 20, 1, kBlack);
    scoreText(426 - scoreWidth(text, 0.25f) / 2, y + 15, 0.25f, kGrey, text);
    return y + 36;
}

float VKR_ScoreTeam(float x, float y, int team, float fade, int rows)
{
    // Static, so it keeps its contents between calls and is cleared first; the left board's data
    // must not reach the right one.
    static vkr_teamScoreboardContext_t c;
    std::memset(&c, 0, sizeof(c));
    c.gametype = cgs.gametype;
    c.gameTypeCvar = cg_gameType.integer;
    c.firstBlood = cg.teamFirstBlood;
    c.teamScores[0] = cgScores.teamScores[0];
    c.teamScores[1] = cgScores.teamScores[1];
    c.numScores = cgScores.numScores;
    c.teamPlayers = cg_teamPlayers;
    // The score order is kept as it is, because clientRow is given an index that must mean the
    // same row in cgScores.
    for (int i = 0; i < MAX_CLIENTS; i++)
    {
        c.scoreClients[i] = cgScores.scores[i].client;
        c.clientTeams[i] = cgs.clientinfo[i].team;
    }
    c.backColor = kBack;
    c.barColor = kBar;
    c.black = kBlack;
    c.translate = scoreTranslate;
    c.fill = scoreFill;
    c.border = scoreBorder;
    c.setColor = scoreSetColor;
    c.topBottom = CG_DrawTopBottom_NoScale;
    c.text = scoreText;
    c.smallText = scoreSmallText;
    c.clientRow = VKR_ScoreClientRow;
    return VKR_KM_TeamScoreboardWithFormat(x, y, team, fade, rows, &c);
}

int CG_DrawScoreboard(void)
{
    if (cg_paused.integer)
        return 0;
    if (cgInput.vkrScoreboardPinned)
        CG_ScoresDown_f();
    vkr_scoreboardContext_t ctx;
    std::memset(&ctx, 0, sizeof(ctx));
    ctx.paused = cg_paused.integer;
    ctx.warmup = cg.warmup;
    ctx.demoPlayback = cg.demoPlayback;
    ctx.snapshotPmType = cg.snap ? cg.snap->ps.pm_type : 0;
    ctx.showScores = cgInput.showScores || cgInput.vkrScoreboardPinned;
    ctx.cameraMode = cg.cameraMode;
    ctx.predictedPmType = cg.predictedPlayerState.pm_type;
    ctx.scoreFadeTime = cg_scoreFadeTime;
    ctx.gametype = cgs.gametype;
    // A pointer to the live name, so the driver can clear it when the fade ends.
    ctx.killerName = cg_killerName;
    ctx.fadeColor = CG_FadeColor;
    ctx.objectives = VKR_ScoreObjectives;
    ctx.infoLine = KM_DrawInfoLine;
    ctx.teamBoard = VKR_ScoreTeam;
    int previous = vkr_uiCoordinates;
    vkr_uiCoordinates = 1;
    bool modern = VKR_ModernUIEnabled() != 0;
    // Swapping the three callbacks leaves the rules for showing and fading shared. The viewport
    // opened here is closed after the driver, whatever that returns.
    if (modern)
    {
        ctx.objectives = VKR_ModernScoreObjectives;
        ctx.infoLine = VKR_ModernScoreInfo;
        ctx.teamBoard = VKR_ModernScoreTeam;
        CG_MenuViewportBegin();
    }
    int drawn = VKR_CG_DrawScoreboard(&ctx);
    if (modern)
        CG_MenuViewportEnd();
    vkr_uiCoordinates = previous;
    return drawn;
}
