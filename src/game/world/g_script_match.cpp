// Script actions for the flow of handlers and the match settings: pauses and
// aborts, printed accumulators, script names, objectives, winners, limits, team
// roles, scores, charge times and the headquarters status.
#include <cstdlib>
#include <cstring>

#include "g_cmds.h"
#include "g_mover.h"
#include "g_script.h"
#include "g_script_entities.h"

// Reads the next word without crossing into another line. An empty string means that the line has
// no more words, and callers that need one treat it as fatal.
static const char* Match_Word(const char** p)
{
    return COM_ParseExt(p, kfalse);
}

// Guards the actions that set the winner, the defending team or the round end, so that a script
// event arriving during the intermission cannot alter a finished match.
static kboolean Match_Intermission(void)
{
    return g_gamestate.integer == GS_INTERMISSION ? ktrue : kfalse;
}

// one key of an info configuration string, read, changed and written back
static void Match_SetInfoKey(int index, const char* key, const char* value)
{
    // The full string is fetched first because setting a configuration string replaces all of it;
    // the other keys survive only by being written back along with the new one.
    char info[MAX_INFO_STRING];
    trap_GetConfigstring(index, info, sizeof(info));
    Info_SetValueForKey(info, key, value);
    trap_SetConfigstring(index, info);
}

// the first word as a number; fatal `missing` without it
static int Match_Number(const char* params, const char* missing, char* word, int size)
{
    // Gives back both the number and the word: callers that check a range use the number, and
    // those that fill a cvar use the text, which keeps a fraction such as "2.5". A word without
    // digits counts as 0 and raises no error.
    const char* p = params;
    K_strncpyz(word, Match_Word(&p), size);
    if (!word[0])
        G_Error("%s", missing);
    return atoi(word);
}

// ---- flow ----

static kboolean G_ScriptAction_ResetScript(gentity_t* ent, char* params)
{
    (void)params;
    // Reports the action as unfinished while the level time is still that of the last script stack
    // change, and as done once the time has moved on. That puts at least one time step between the
    // change and the actions that follow.
    return ent->scriptStatus.scriptStackChangeTime == level.time ? kfalse : ktrue;
}

static kboolean G_ScriptAction_AbortIfWarmup(gentity_t* ent, char* params)
{
    (void)params;
    // warmupTime is zero outside the warmup, in which case the handler simply continues. ktrue is
    // returned after an abort as well.
    if (level.warmupTime)
        G_Script_AbortHandler(ent);
    return ktrue;
}

static kboolean G_ScriptAction_AbortIfNotSinglePlayer(gentity_t* ent, char* params)
{
    (void)params;
    if (!G_IsSinglePlayerGame())
        G_Script_AbortHandler(ent);
    return ktrue;
}

// Prints one of the running entity's own accumulators. G_ScriptAction_PrintGlobalAccum does the
// same for the buffer in level, which all entities share.
static kboolean G_ScriptAction_PrintAccum(gentity_t* ent, char* params)
{
    const char* p = params;
    const char* token = params ? Match_Word(&p) : "";
    if (!token[0])
        G_Error("G_ScriptAction_PrintAccum: syntax: PrintAccum <accumNumber>\n");
    int index = atoi(token);
    // The buffer has eight slots, so 0 to 7 are valid. The test has to stand before the read
    // below.
    if (index < 0 || index >= 8)
        G_Error("G_ScriptAction_PrintAccum: buffer is outside range (0 - %i)", 8);
    char clean[MAX_QPATH];
    G_Printf("(G_Script) %s: Accum[%i] = %d\n",
             G_SCRIPT_PRINTABLE(ent->scriptName ? ent->scriptName : "", clean), index,
             ent->scriptAccumBuffer[index]);
    return ktrue;
}

static kboolean G_ScriptAction_PrintGlobalAccum(gentity_t* ent, char* params)
{
    (void)ent;
    const char* p = params;
    const char* token = params ? Match_Word(&p) : "";
    if (!token[0])
        G_Error("G_ScriptAction_PrintGlobalAccum: syntax: PrintGlobalAccum <globalAccumNumber>\n");
    int index = atoi(token);
    if (index < 0 || index >= 8)
        G_Error("PrintGlobalAccum: buffer is outside range (0 - %i)", 8);
    G_Printf("(G_Script) GlobalAccum[%i] = %d\n", index, level.globalAccumBuffer[index]);
    return ktrue;
}

static kboolean G_ScriptAction_EntityScriptName(gentity_t* ent, char* params)
{
    (void)ent;
    // The name is kept in a cvar, and level.scriptNameSet records whether it is a real one. An
    // empty or missing name clears both.
    trap_Cvar_Set("g_scriptName", params ? params : "");
    level.scriptNameSet = params && params[0] ? ktrue : kfalse;
    return ktrue;
}

// Serves the table words that are accepted but have no effect, so that scripts using them still
// run. It reports success at once.
static kboolean G_ScriptAction_Nothing(gentity_t* ent, char* params)
{
    (void)ent;
    (void)params;
    return ktrue;
}

// ---- respawn times and objectives ----

static void Match_RespawnTime(const char* params, const char* cvar, int userValue,
                              const char* missing)
{
    // A non-zero user value beats the script's time, yet the script's word is still required. Both
    // are turned from seconds into milliseconds: a user value of 20 becomes "20000" by
    // multiplication in double, which cannot overflow an int, and a script word "30" becomes
    // "30000" by adding three zeros as text.
    char word[MAX_TOKEN_CHARS];
    Match_Number(params, missing, word, sizeof(word));
    if (userValue)
        trap_Cvar_Set(cvar, va("%i", VKR_HoldFloatToInt((double)userValue * 1000)));
    else
        trap_Cvar_Set(cvar, va("%s000", word));
}

static kboolean G_ScriptAction_AxisRespawntime(gentity_t* ent, char* params)
{
    (void)ent;
    // "red" in the cvar names stands for the Axis and "blue" for the Allies, so the pairing with
    // the user cvars must stay as it is here and in the Allied action.
    Match_RespawnTime(params, "g_redlimbotime",
                      trap_Cvar_VariableIntegerValue("g_userAxisRespawnTime"),
                      "G_ScriptAction_AxisRespawntime: time parameter required\n");
    return ktrue;
}

static kboolean G_ScriptAction_AlliedRespawntime(gentity_t* ent, char* params)
{
    (void)ent;
    Match_RespawnTime(params, "g_bluelimbotime",
                      trap_Cvar_VariableIntegerValue("g_userAlliedRespawnTime"),
                      "G_ScriptAction_AlliedRespawntime: time parameter required\n");
    return ktrue;
}

static kboolean G_ScriptAction_NumberofObjectives(gentity_t* ent, char* params)
{
    (void)ent;
    char word[MAX_TOKEN_CHARS];
    int n = Match_Number(params, "G_ScriptAction_NumberofObjectives: number parameter required\n",
                         word, sizeof(word));
    // The same limit of 8 applies to the objective number in km_objective_status; the two have to
    // change together.
    if (n < 1 || n > 8)
        G_Error("G_ScriptAction_NumberofObjectives: Invalid number of objectives\n");
    Match_SetInfoKey(CS_MULTI_INFO, "numobjectives", va("%i", n));
    return ktrue;
}

// Stores the status of one objective for one team. Words are read in the order number, team,
// status, and nothing is written until all three are present.
static kboolean G_ScriptAction_ObjectiveStatus(gentity_t* ent, char* params)
{
    (void)ent;
    const char* p = params;
    const char* token = Match_Word(&p);
    if (!token[0])
        G_Error("G_ScriptAction_ObjectiveImage: number parameter required\n");
    int number = atoi(token);
    if (number < 1 || number > 8)
        G_Error("G_ScriptAction_ObjectiveImage: Invalid objective number\n");
    token = Match_Word(&p);
    if (!token[0])
        G_Error("G_ScriptAction_ObjectiveImage: team parameter required\n");
    int team = atoi(token);
    token = Match_Word(&p);
    if (!token[0])
        G_Error("G_ScriptAction_ObjectiveImage: status parameter required\n");
    int status = atoi(token);
    if (status < 0 || status > 2)
        G_Error("G_ScriptAction_ObjectiveImage: status parameter must be 0 (default), 1 "
                "(complete) or 2 (failed)\n");
    // The key joins team and number: objective 3 is "x3" for team 0 and "a3" for any other team
    // number. Each team thus has a status of its own for the same objective.
    Match_SetInfoKey(CS_MULTI_OBJECTIVE, va(team == 0 ? "x%i" : "a%i", number), va("%i", status));
    return ktrue;
}

static kboolean G_ScriptAction_SetWinner(gentity_t* ent, char* params)
{
    (void)ent;
    // Tested before the words are read, so during the intermission the line is ignored as a whole,
    // even if its number is missing or out of range.
    if (Match_Intermission())
        return ktrue;
    char word[MAX_TOKEN_CHARS];
    int n = Match_Number(params, "G_ScriptAction_SetWinner: number parameter required\n", word,
                         sizeof(word));
    if (n < -1 || n > 1)
        G_Error("G_ScriptAction_SetWinner: Invalid team number\n");
    Match_SetInfoKey(CS_MULTI_MAPWINNER, "winner", va("%i", n));
    return ktrue;
}

static kboolean G_ScriptAction_SetDefendingTeam(gentity_t* ent, char* params)
{
    (void)ent;
    if (Match_Intermission())
        return ktrue;
    char word[MAX_TOKEN_CHARS];
    int n = Match_Number(params, "G_ScriptAction_SetDefendingTeam: number parameter required\n",
                         word, sizeof(word));
    if (n < 0 || n > 1)
        G_Error("G_ScriptAction_SetDefendingTeam: Invalid team number\n");
    Match_SetInfoKey(CS_MULTI_INFO, "defender", va("%i", n));
    return ktrue;
}

// ---- round end and limits ----

static kboolean G_ScriptAction_EndRound(gentity_t* ent, char* params)
{
    (void)ent;
    (void)params;
    // Only notes the time at which the script asked for the end of the round; nothing is ended
    // here. km_endwait notes its time in the same way, but without the intermission test.
    if (!Match_Intermission())
        level.vkrEndRoundTime = level.time;
    return ktrue;
}

static kboolean G_ScriptAction_EndWait(gentity_t* ent, char* params)
{
    (void)ent;
    (void)params;
    level.vkrTimelimitHitTime = level.time;
    return ktrue;
}

// Picks the time limit from three sources in falling order: g_nextTimeLimit in game type 3, then
// g_userTimeLimit, then the script's own word. The word must be there even when one of the others
// wins.
static kboolean G_ScriptAction_SetRoundTimelimit(gentity_t* ent, char* params)
{
    (void)ent;
    char word[MAX_TOKEN_CHARS];
    Match_Number(params, "G_ScriptAction_SetRoundTimelimit: number parameter required\n", word,
                 sizeof(word));
    int gametype = g_gametype.integer;
    char next[MAX_CVAR_VALUE_STRING];
    trap_Cvar_VariableStringBuffer("g_nextTimeLimit", next, sizeof(next));
    // An empty or zero g_nextTimeLimit falls through to the other sources. It is read as a
    // decimal, so a limit such as 7.5 minutes keeps its fraction.
    if (gametype == 3 && K_atof(next))
    {
        trap_Cvar_Set("timelimit", va("%f", K_atof(next)));
        return ktrue;
    }
    int user = trap_Cvar_VariableIntegerValue("g_userTimeLimit");
    if (user)
    {
        // In this game type a user limit of 1 or 2 is raised to 3. The script's own word is not
        // raised.
        if (gametype == GT_KORV_LMS && user < 3)
            user = 3;
        trap_Cvar_Set("timelimit", va("%i", user));
    }
    else
        trap_Cvar_Set("timelimit", word);
    return ktrue;
}

static kboolean G_ScriptAction_SetRoundFraglimit(gentity_t* ent, char* params)
{
    (void)ent;
    char word[MAX_TOKEN_CHARS];
    Match_Number(params, "G_ScriptAction_SetRoundFraglimit: number parameter required\n", word,
                 sizeof(word));
    // The text is passed on as written, and the number returned by Match_Number is ignored; that
    // call serves to fetch the word and to insist on it.
    trap_Cvar_Set("fraglimit", word);
    return ktrue;
}

static kboolean G_ScriptAction_SetRoundAABaseTime(gentity_t* ent, char* params)
{
    (void)ent;
    char word[MAX_TOKEN_CHARS];
    Match_Number(params, "G_ScriptAction_SetRoundAABaseTime: number parameter required\n", word,
                 sizeof(word));
    trap_Cvar_Set("g_aabasetime", word);
    return ktrue;
}

static kboolean G_ScriptAction_SetCamo(gentity_t* ent, char* params)
{
    (void)ent;
    const char* p = params;
    char word[MAX_TOKEN_CHARS];
    K_strncpyz(word, Match_Word(&p), sizeof(word));
    if (!word[0])
        G_Error("G_ScriptAction_SetCamo: invalid camo type\n");
    char info[MAX_INFO_STRING];
    trap_GetConfigstring(CS_MULTI_INFO, info, sizeof(info));
    // An unchanged value is not written again, which spares an update of the configuration string.
    // That comparison is why the string is handled here and not through Match_SetInfoKey.
    if (!strcmp(Info_ValueForKey(info, "camo"), word))
        return ktrue;
    Info_SetValueForKey(info, "camo", word);
    trap_SetConfigstring(CS_MULTI_INFO, info);
    return ktrue;
}

// ---- team roles ----

static int Match_TeamRole(const char* params, const char* action)
{
    const char* p = params;
    const char* token = Match_Word(&p);
    if (!token[0])
        G_Error("%s: no team specified\n", action);
    int n = atoi(token);
    if (n != 0 && n != 1)
        G_Error("%s: has a bad value %i\n", action, n);
    // Scripts count teams from 0, the level fields from 1: 0 becomes 1 and 1 becomes 2. Other
    // numbers are fatal, so a role set through here is never 0.
    return n + 1;
}

static kboolean G_ScriptAction_SetDemolitionTeam(gentity_t* ent, char* params)
{
    (void)ent;
    level.vkrDemolitionTeam = Match_TeamRole(params, "G_ScriptAction_SetDemolitionTeam");
    return ktrue;
}

static kboolean G_ScriptAction_SetVIPTeam(gentity_t* ent, char* params)
{
    (void)ent;
    level.vkrVipTeam = Match_TeamRole(params, "G_ScriptAction_SetVIPTeam");
    return ktrue;
}

static kboolean G_ScriptAction_SetHostageTeam(gentity_t* ent, char* params)
{
    (void)ent;
    level.vkrHostageTeam = Match_TeamRole(params, "G_ScriptAction_SetHostageTeam");
    // Naming the hostage team also clears the active flag, so a script that marks hostages as
    // active has to do it after this line.
    level.vkrHostageActive = kfalse;
    return ktrue;
}

// ---- scores ----

static kboolean G_ScriptAction_AddScore(gentity_t* ent, char* params)
{
    (void)ent;
    const char* p = params;
    const char* token = Match_Word(&p);
    if (!token[0])
        G_Error("G_ScriptAction_AddScore: number parameter required\n");
    int team = atoi(token);
    if (team != 0 && team != 1)
        G_Error("G_ScriptAction_AddScore: team parameter required\n");
    token = Match_Word(&p);
    if (!token[0])
        G_Error("G_ScriptAction_AddScore: score parameter required\n");
    // The script's 0 and 1 are not indices into teamScores, so they are mapped to the team
    // constants first.
    int index = team ? TEAM_ALLIES : TEAM_AXIS;
    // Added as unsigned because overflow of a signed int is undefined, while unsigned wraps.
    // Negative amounts still work: 10 plus "-3" gives 7.
    level.teamScores[index] = (int)((unsigned)level.teamScores[index] + (unsigned)atoi(token));
    // Has to come after the change, so that the ranking is worked out from the new score.
    CalculateRanks();
    return ktrue;
}

static kboolean G_ScriptAction_Score(gentity_t* ent, char* params)
{
    char word[MAX_TOKEN_CHARS];
    // The value is stored on the running entity and no team score changes here; km_addscore is the
    // action that does that.
    ent->vkrObjectiveScore = Match_Number(
        params, "G_Scripting: \"score\" must have a score value\n", word, sizeof(word));
    return ktrue;
}

// ---- charge times ----

static void Charge_Publish(void)
{
    char info[MAX_INFO_STRING] = "";
    const int* const times[] = {level.soldierChargeTime, level.medicChargeTime,
                                level.engineerChargeTime, level.lieutenantChargeTime,
                                level.covertopsChargeTime};
    // The order has to match `times`, with Axis before Allies in each pair: class 2 and team 1
    // give keys[5], "ald_eng", together with engineerChargeTime[1].
    static const char* const keys[] = {"axs_sld", "ald_sld", "axs_mdc", "ald_mdc", "axs_eng",
                                       "ald_eng", "axs_lnt", "ald_lnt", "axs_cvo", "ald_cvo"};
    for (int c = 0; c < 5; c++)
        for (int t = 0; t < 2; t++)
            Info_SetValueForKey(info, keys[c * 2 + t], va("%i", times[c][t]));
    trap_SetConfigstring(CS_CHARGETIMES, info);
}

// Scales the charge time of one class for one team and then publishes all of them. The factor is
// applied to the cvar and not to the current time, so repeated calls do not add up.
static kboolean G_ScriptAction_SetChargeTimeFactor(gentity_t* ent, char* params)
{
    (void)ent;
    const char* p = params;
    const char* token = Match_Word(&p);
    if (!token[0])
        G_Error("G_Scripting: setchargetimefactor must have a team\n");
    int team = atoi(token);
    // only two teams have charge times
    if (team != 0 && team != 1)
        G_Error("G_Scripting: setchargetimefactor with bad team %i\n", team);
    // Copied because the word is still needed for the table search after the factor has been read.
    char cls[MAX_TOKEN_CHARS];
    K_strncpyz(cls, Match_Word(&p), sizeof(cls));
    if (!cls[0])
        G_Error("G_Scripting: setchargetimefactor must have a class name\n");
    token = Match_Word(&p);
    if (!token[0])
        G_Error("G_Scripting: setchargetimefactor must have a factor\n");
    // A factor outside 0 to 1 is pulled to the nearer end with a warning, so a script can shorten
    // a charge time but not lengthen it beyond the cvar.
    float factor = (float)K_atof(token);
    if (factor < 0)
    {
        G_Printf("^3WARNING: setchargetimefactor with factor < 0, clamped to 0\n");
        factor = 0;
    }
    else if (factor > 1)
    {
        G_Printf("^3WARNING: setchargetimefactor with factor > 1, clamped to 1\n");
        factor = 1;
    }

    // Ties each class word to its arrays and cvar. "fieldops" and "lieutenant" are two words for
    // the same data. A word that is not listed matches no row, and no time changes.
    struct
    {
        const char* word;
        int* time;
        float* modifier;
        const vmCvar_t* cvar;
    } const rows[] = {
        {"soldier", level.soldierChargeTime, level.soldierChargeTimeModifier, &g_soldierChargeTime},
        {"medic", level.medicChargeTime, level.medicChargeTimeModifier, &g_medicChargeTime},
        {"engineer", level.engineerChargeTime, level.engineerChargeTimeModifier,
         &g_engineerChargeTime},
        {"fieldops", level.lieutenantChargeTime, level.lieutenantChargeTimeModifier,
         &g_LTChargeTime},
        {"lieutenant", level.lieutenantChargeTime, level.lieutenantChargeTimeModifier,
         &g_LTChargeTime},
        {"covertops", level.covertopsChargeTime, level.covertopsChargeTimeModifier,
         &g_covertopsChargeTime},
    };
    for (const auto& row : rows)
        if (!K_stricmp(cls, row.word))
        {
            row.modifier[team] = factor;
            // With a cvar of 20000 and a factor of 0.75 the time becomes 15000. The factor itself
            // is kept beside it in the modifier array.
            row.time[team] = VKR_HoldFloatToInt(factor * row.cvar->integer);
        }
    Charge_Publish();
    return ktrue;
}

static kboolean G_ScriptAction_SetHQStatus(gentity_t* ent, char* params)
{
    (void)ent;
    const char* p = params;
    const char* token = Match_Word(&p);
    if (!token[0])
        G_Error("G_Scripting: sethqstatus must have a team\n");
    int team = atoi(token);
    token = Match_Word(&p);
    if (!token[0])
        G_Error("G_Scripting: sethqstatus must have a status\n");
    int status = atoi(token);
    // Without a game manager entity there is nowhere to store the status and the action ends
    // quietly. This comes before the team test, so a wrong team number is fatal only when a
    // manager exists.
    if (!level.gameManager)
        return ktrue;
    // The manager's two model index fields carry the status, modelindex for team 0 and modelindex2
    // for team 1. The number is stored without a range check.
    if (team == 0)
        level.gameManager->s.modelindex = status;
    else if (team == 1)
        level.gameManager->s.modelindex2 = status;
    else
        G_Error("G_Scripting: sethqstatus with bad team set");
    return ktrue;
}

// Pairs each script word with its handler and ends with a null row, which has to stay last.
// Several words may share one handler, as "aiscriptname" and "km_set_main_objective" do.
const scriptActionRow_t g_scriptMatchActions[] = {
    {"resetscript", G_ScriptAction_ResetScript},
    {"abortifwarmup", G_ScriptAction_AbortIfWarmup},
    {"abortifnotsingleplayer", G_ScriptAction_AbortIfNotSinglePlayer},
    {"printaccum", G_ScriptAction_PrintAccum},
    {"printglobalaccum", G_ScriptAction_PrintGlobalAccum},
    {"entityscriptname", G_ScriptAction_EntityScriptName},
    {"aiscriptname", G_ScriptAction_Nothing},
    {"km_axis_respawntime", G_ScriptAction_AxisRespawntime},
    {"km_allied_respawntime", G_ScriptAction_AlliedRespawntime},
    {"km_number_of_objectives", G_ScriptAction_NumberofObjectives},
    {"km_set_main_objective", G_ScriptAction_Nothing},
    {"km_objective_status", G_ScriptAction_ObjectiveStatus},
    {"km_setwinner", G_ScriptAction_SetWinner},
    {"km_set_defending_team", G_ScriptAction_SetDefendingTeam},
    {"km_endround", G_ScriptAction_EndRound},
    {"km_endwait", G_ScriptAction_EndWait},
    {"km_set_round_timelimit", G_ScriptAction_SetRoundTimelimit},
    {"km_set_round_fraglimit", G_ScriptAction_SetRoundFraglimit},
    {"km_set_round_AAbasetime", G_ScriptAction_SetRoundAABaseTime},
    {"km_camo", G_ScriptAction_SetCamo},
    {"km_set_demolition_team", G_ScriptAction_SetDemolitionTeam},
    {"km_set_vip_team", G_ScriptAction_SetVIPTeam},
    {"km_set_hostage_team", G_ScriptAction_SetHostageTeam},
    {"km_addscore", G_ScriptAction_AddScore},
    {"score", G_ScriptAction_Score},
    {"setchargetimefactor", G_ScriptAction_SetChargeTimeFactor},
    {"sethqstatus", G_ScriptAction_SetHQStatus},
    {nullptr, nullptr},
};
