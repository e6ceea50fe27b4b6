// The statistics the server sends as plain integer commands: the player's own
// counters, statistics texts for the console, window, panels and a dump file.
#pragma once

#include "cg_local.h"

#define CG_STAT_LINE       256
// Twice WS_MAX, so this table has room for two lines at each index where gameStats_t keeps one.
#define CG_TOPSHOT_LINES   (WS_MAX * 2)
#define CG_OBJECTIVE_STATS 8
#define CG_TEAM_OBJECTIVES 18

typedef struct
{
    int kills;
    int teamkills;
    int killedby;
} weaponStats_t;

typedef struct
{
    // The size is a plain 64 and does not follow WS_MAX, so an index must lie in 0 to 63 whatever
    // the enumeration holds.
    weaponStats_t weaponStats[64];
    int suicides;
    int hitRegions[4];
    int objectiveStats[CG_OBJECTIVE_STATS];
} playerStats_t;

typedef struct
{
    // A line of CG_STAT_LINE bytes holds at most 255 characters and the terminating zero.
    char strWS[WS_MAX][CG_STAT_LINE];
    char strExtra[2][CG_STAT_LINE];
    char strRank[CG_STAT_LINE];
    char strSkillz[SK_NUM_SKILLS][CG_STAT_LINE];
    int cWeapons;
    int cSkills;
    kboolean fHasStats;
    int nClientID;
    int nRounds;
    int fadeTime;
    int show;
    int requestTime;
} gameStats_t;

typedef struct
{
    char strWS[CG_TOPSHOT_LINES][CG_STAT_LINE];
    int cWeapons;
    int fadeTime;
    int show;
    int requestTime;
} topshotStats_t;

typedef struct
{
    playerStats_t playerStats;
    int numOIDtriggers;
    int teamobjectiveStats[CG_TEAM_OBJECTIVES];
    gameStats_t gamestats;
    topshotStats_t topshots;
    int ccWeaponShots;
    int ccWeaponHits;
    char dumpStatsFileName[MAX_QPATH];
} cg_statsState_t;
extern cg_statsState_t cgStats;

// A parser given one of these hands over its text without knowing where it goes.
// CG_printConsoleString and CG_printFile share this signature, so one parse can serve the console
// or the dump file, and a new target needs only another function of this shape.
typedef void (*statsPrinter_t)(const char* text);
void CG_printConsoleString(const char* text);
void CG_printFile(const char* text);

void CG_ParsePlayerStats(void);
void CG_parseWeaponStats_cmd(statsPrinter_t printer);
void CG_wstatsParse_cmd(void);
void CG_parseWeaponStatsGS_cmd(void);
void CG_parseTopShotsStats_cmd(kboolean doTop, statsPrinter_t printer);
void CG_parseBestShotsStats_cmd(kboolean doTop, statsPrinter_t printer);
void CG_topshotsParse_cmd(void);
void CG_ParseWeaponStats(void);
void CG_dumpStats(void);
void CG_scores_cmd(void);
// "ws": part of a running dump, else the console
void CG_WeaponStatsReply(void);
