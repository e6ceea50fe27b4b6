// The scoreboard: a driver that decides whether and how faded the board is drawn, and the
// classic blocks (objectives header, stopwatch info line, team boards, client rows), each
// taking a plain record of values and drawing operations.
#pragma once

#include "cg_hud.h"

typedef char* (*vkr_scoreFormat_t)(const char* format, ...);

typedef struct
{
    int paused;
    int warmup;
    int demoPlayback;
    int snapshotPmType;
    int showScores;
    int cameraMode;
    int predictedPmType;
    int scoreFadeTime;
    int gametype;
    char* killerName;
    const float* (*fadeColor)(int startTime, int totalTime);
    float (*objectives)(float x, float y, float width, float fade);
    float (*infoLine)(float x, float y, float fade);
    float (*teamBoard)(float x, float y, int team, float fade, int rows);
} vkr_scoreboardContext_t;

typedef struct
{
    int pmType;
    int gameState;
    int gameType;
    int time;
    int startTime;
    int intermissionStartTime;
    int viewedTeam;
    int currentRound;
    int wonRounds[2];
    int campaignMap;
    int campaignMaps;
    float timelimit;
    const float* backColor;
    const float* barColor;
    const float* black;
    const char* (*config)(int index);
    const char* (*infoValue)(const char* info, const char* key);
    const char* (*translate)(const char* text);
    int (*reinforce)(kboolean menu);
    float (*width)(const char* text, float scale);
    void (*fill)(float x, float y, float w, float h, const float* color);
    void (*border)(float x, float y, float w, float h, int size, const float* color);
    void (*text)(float x, float y, float scale, const float* color, const char* text);
} vkr_objectivesContext_t;

typedef struct
{
    int gametype;
    int gameTypeCvar;
    int firstBlood;
    int teamScores[2];
    int numScores;
    int* teamPlayers;
    int scoreClients[MAX_CLIENTS];
    int clientTeams[MAX_CLIENTS];
    const float* backColor;
    const float* barColor;
    const float* black;
    const char* (*translate)(const char* text);
    void (*fill)(float x, float y, float w, float h, const float* color);
    void (*border)(float x, float y, float w, float h, int size, const float* color);
    void (*setColor)(const float* color);
    void (*topBottom)(float x, float y, float w, float h, float size);
    void (*text)(float x, float y, float scale, const float* color, const char* text);
    void (*smallText)(float x, float y, const char* text, float fade);
    void (*clientRow)(float x, float y, int index, const float* color, float fade);
} vkr_teamScoreboardContext_t;

typedef struct
{
    const char* name;
    int team;
    int powerups;
    int health;
    int localTeam;
    int viewedClient;
    int viewedTeam;
    int viewedHealth;
    int pmType;
    int gameType;
    int killMessage;
    qhandle_t objectiveShader;
    qhandle_t eliminatedShader;
    qhandle_t medicShader;
    void (*fill)(float x, float y, float w, float h, const float* color);
    void (*pic)(float x, float y, float w, float h, qhandle_t shader);
    void (*text)(float x, float y, float scale, const float* color, const char* text);
    int (*drawStrlen)(const char* text);
    const char* (*translate)(const char* text);
    int (*locateMergedClient)(int client);
    // may be null: no flag before the name, the name painted as it is
    float (*namePrefix)(float x, float y, int client, float fade);
    void (*nameText)(float x, float y, float width, const float* color, const char* text);
} vkr_clientScoreContext_t;

int CG_DrawScoreboard(void);
int VKR_CG_DrawScoreboard(const vkr_scoreboardContext_t* ctx);
float VKR_KM_DrawObjectives(float x, float y, float width, float fade,
                            const vkr_objectivesContext_t* ctx);
float VKR_TeamScoreboard(float x, float y, int team, float fade, int maxrows,
                         const vkr_teamScoreboardContext_t* ctx, vkr_scoreFormat_t format);
void VKR_DrawClientScore(float x, float y, const vkr_score_t* row, const float* color, float fade,
                         const vkr_clientScoreContext_t* ctx, vkr_scoreFormat_t format);
float VKR_ScoreObjectives(float x, float y, float width, float fade);
float KM_DrawInfoLine(float x, float y, float fade);
float VKR_ScoreTeam(float x, float y, int team, float fade, int rows);
void VKR_ScoreClientRow(float x, float y, int index, const float* color, float fade);
// the team board and the long-form row with `va` as their text formatter
float VKR_KM_TeamScoreboardWithFormat(float x, float y, int team, float fade, int maxrows,
                                      const vkr_teamScoreboardContext_t* ctx);
void VKR_KM_DrawClientScoreWithFormat(float x, float y, const vkr_score_t* row, const float* color,
                                      float fade, const vkr_clientScoreContext_t* ctx);
// the short-form row: no status icons, dashes for the statistics it does not have
void VKR_ScoreLegacyClientRow(float x, float y, const vkr_score_t* row, const float* color,
                              float fade);
// the client's country flag before the name; the next x (unchanged without a flag)
float VKR_ScoreCountryFlag(float x, float y, int client, float fade);
void VKR_ScorePic(float x, float y, float w, float h, qhandle_t shader);
int VKR_ScoreLocateMerged(int client);
int VKR_ScoreSnapshotState(int client);
int VKR_ScoreCountry(int client);
int VKR_CountryFlagAtlasIndex(int code);
void VKR_ScoreName(float x, float y, float width, const float* color, const char* text);

// the modern look's blocks (cg_scoreboard_modern.cpp), the fade they draw with
float VKR_ModernScoreObjectives(float x, float y, float width, float fade);
float VKR_ModernScoreInfo(float x, float y, float fade);
float VKR_ModernScoreTeam(float legacyX, float y, int team, float fade, int ignoredRows);
extern float vkrModernScoreFade;

// the start of the fade after the scores key is let go, and the players counted per team
extern int cg_scoreFadeTime;
extern int cg_teamPlayers[4];

// services of the other folders the board calls
void CG_ScoresDown_f(void);
int CG_mvMergedClientLocate(int client);
