// Client commands, chat, votes, match control, cheats, ranks and intermission,
// campaigns and scanners of the server module.
#pragma once

#include "g_local.h"

// entity flags of the player and entity states used by the commands
#define SVF_PORTAL_VIEW    0x00010000
#define SVF_CAMERA_ENT     0x00000040
#define ET_SCANNER         61
#define VKR_VOLUNTEER_FLAG 0x2

#define CHAT_ALL    0
#define CHAT_TEAM   1
#define CHAT_BUDDY  2
#define CHAT_TEAMNL 3

#define CMD_LINE_CHARS 1024

// A row pairs a command name with its handler. All handlers share one signature so that unrelated
// commands fit the same table; one that needs neither number still has to accept both, as
// Cmd_Team_f and Cmd_Follow_f do by discarding them.
typedef struct
{
    const char* pszCommandName;
    kboolean fAnytime;
    int fValue;
    // Functions with another parameter list, such as Cmd_FollowCycle_f with its direction or
    // Cmd_ResetSetup_f with the entity alone, cannot be stored here directly.
    void (*pCommand)(gentity_t* ent, unsigned dwCommand, kboolean fValue);
    const char* pszHelpInfo;
} cmd_reference_t;

// dispatch and argument helpers
kboolean G_commandCheck(gentity_t* ent, char* cmd, kboolean fDoAnytime);
kboolean G_commandHelp(gentity_t* ent, char* pszCommand, unsigned dwCommand);
kboolean G_cmdDebounce(gentity_t* ent, const char* pszCommandName);
void G_noTeamControls(gentity_t* ent);
void G_commands_cmd(gentity_t* ent, unsigned dwCommand, kboolean fValue);
char* ConcatArgs(int start);
const char* G_commandWord(unsigned dwCommand);
const char* G_commandHelpInfo(unsigned dwCommand);
void SanitizeString(const char* in, char* out, int outSize, kboolean fToLower);
// Cmd_Follow_f takes a result of -1 to mean that no client matched, and then tries the same word
// as a team name.
int ClientNumberFromString(gentity_t* to, char* s);
// a whole decimal number, optionally negative, read over its full length; false when the text
// is none or leaves the int range, so that no length of digits wraps round to a small number
kboolean G_ParseNumber(const char* s, int* value);
void G_SendPrint(gentity_t* ent, const char* text);
void G_SendCpm(gentity_t* ent, const char* text);

// chat, voice and ignore lists
void Cmd_Say_f(gentity_t* ent, int mode, kboolean arg0);
void G_say_teamnl_cmd(gentity_t* ent, unsigned dwCommand, kboolean fValue);
void G_Say(gentity_t* ent, gentity_t* target, int mode, const char* chatText);
void G_SayTo(gentity_t* ent, gentity_t* other, int mode, int color, const char* name,
             const char* message, kboolean localize);
void Cmd_Voice_f(gentity_t* ent, int mode, kboolean arg0, kboolean voiceonly);
void G_Voice(gentity_t* ent, gentity_t* target, int mode, const char* id, kboolean voiceonly);
void G_VoiceTo(gentity_t* ent, gentity_t* other, int mode, const char* id, kboolean voiceonly);
void Cmd_Ignore_f(gentity_t* ent);
void Cmd_UnIgnore_f(gentity_t* ent);

// votes
kboolean Cmd_CallVote_f(gentity_t* ent, unsigned dwCommand, kboolean fRefCommand);
void Cmd_CallVote_row(gentity_t* ent, unsigned dwCommand, kboolean fValue);
void Cmd_Vote_f(gentity_t* ent);
kboolean G_FindFreeComplainIP(gclient_t* cl, ipFilter_t* ip);
kboolean G_IsSafeVoteArgument(const char* arg);

// team and match control
void G_lock_cmd(gentity_t* ent, unsigned dwCommand, kboolean fValue);
void G_speclock_cmd(gentity_t* ent, unsigned dwCommand, kboolean fValue);
void G_specinvite_cmd(gentity_t* ent, unsigned dwCommand, kboolean fValue);
void G_pause_cmd(gentity_t* ent, unsigned dwCommand, kboolean fValue);
void G_ready_cmd(gentity_t* ent, unsigned dwCommand, kboolean fValue);
void G_teamready_cmd(gentity_t* ent, unsigned dwCommand, kboolean fValue);
void G_players_cmd(gentity_t* ent, unsigned dwCommand, kboolean fValue);
void G_MakeReady(gentity_t* ent);
void G_MakeUnready(gentity_t* ent);
// Indexed directly by team_t, without a lookup function, so the order of the names must follow
// that enum.
extern const char* const aTeams[TEAM_NUM_TEAMS];

// system messages and configuration sets
int G_GetSysMessageNumber(const char* sysMsg);
void G_SendSystemMessage(int message, int team);
void G_configSet(int dwMode, kboolean doComp);

// cheats, camera and spawn points
kboolean CheatsOk(gentity_t* ent);
void Cmd_Give_f(gentity_t* ent);
void Cmd_God_f(gentity_t* ent);
void Cmd_Nofatigue_f(gentity_t* ent);
void Cmd_Notarget_f(gentity_t* ent);
void Cmd_Noclip_f(gentity_t* ent);
void Cmd_Kill_f(gentity_t* ent, int meansOfDeath);
void Cmd_Where_f(gentity_t* ent);
void Cmd_SetViewpos_f(gentity_t* ent);
void Cmd_StartCamera_f(gentity_t* ent);
void Cmd_StopCamera_f(gentity_t* ent);
void Cmd_SetCameraOrigin_f(gentity_t* ent);
void Cmd_InterruptCamera_f(gentity_t* ent);
void SetPlayerSpawn(gentity_t* ent, int spawn, kboolean update);
void Cmd_SetSpawnPoint_f(gentity_t* ent);
void G_VKRSendPortalCamera(gentity_t* ent, int i, int val);
void Cmd_SelectedObjective_f(gentity_t* ent);

// ranks, exit rules and intermission
void CalculateRanks(void);
int SortRanks(const void* a, const void* b);
void LogExit(const char* reason);
void BeginIntermission(void);
void CheckIntermissionExit(void);
void ExitLevel(void);
void FindIntermissionPoint(void);
void MoveClientToIntermission(gentity_t* ent);
void SendScoreboardMessageToAllClients(void);
kboolean ScoreIsTied(void);
void ndpro_PlayerInfo(void);
void tarsk_storemapxp(void);
const char* strcut(char* dest, const char* src, int num);
void G_SetMapWinner(const char* winner);

// campaigns
kboolean G_MapIsOnServer(const char* mapname);

// scanners
void VKR_ThinkRecipientScanner(gentity_t* self);
void Think_UpdateScanner(gentity_t* self);
int G_ScannerSnapshotCallback(int entityNum, int clientNum);

// scores and statistics
void G_SendScore(gentity_t* ent);
void G_FormatScoreInts(char* row, int size, const int* values, int count);
void Cmd_Score_f(gentity_t* ent);
void Cmd_WeaponStat_f(gentity_t* ent);
void Cmd_IntermissionWeaponStats_f(gentity_t* ent);
void Cmd_IntermissionPlayerKillsDeaths_f(gentity_t* ent);
void Cmd_IntermissionWeaponAccuracies_f(gentity_t* ent);
void G_CalcClientAccuracies(void);
void G_scores_cmd(gentity_t* ent, unsigned dwCommand, kboolean fValue);
void G_weaponStats_cmd(gentity_t* ent, unsigned dwCommand, kboolean fDump);
void G_statsall_cmd(gentity_t* ent, unsigned dwCommand, kboolean fDump);
void G_weaponStatsLeaders_cmd(gentity_t* ent, kboolean doTop, kboolean doWindow);
void G_weaponRankings_cmd(gentity_t* ent, unsigned dwCommand, kboolean state);
int SortStats(const void* a, const void* b);

// team choice and following
void Cmd_Team_f(gentity_t* ent, unsigned dwCommand, kboolean fValue);
// Needs exactly one argument, a client or a team name. With any other count it only ends a follow
// already in progress.
void Cmd_Follow_f(gentity_t* ent, unsigned dwCommand, kboolean fValue);
// dir must be 1 or -1, the step between client slots; any other value ends in G_Error.
void Cmd_FollowCycle_f(gentity_t* ent, int dir);
void Cmd_ResetSetup_f(gentity_t* ent);
// For a spectator this goes through the whole of SetTeam, with its messages and cleanup; for a
// player on a team it only resets the view.
void StopFollowing(gentity_t* ent);
// Counts from the session fields of the connected clients, so call it after sessionTeam or
// spawnObjectiveIndex has been changed, not before.
void G_UpdateSpawnCounts(void);
int G_DeployHandshake(int challenge, int clientNum);
// team and sState are written unconditionally and must not be null. specClient may be null and is
// written only for follow1 and follow2, so the caller sets its default first.
void G_TeamDataForString(const char* teamstr, int clientNum, team_t* team, spectatorState_t* sState,
                         int* specClient);
// False does not always mean that nothing happened: in GT_KORV_LMS a player who joins a running
// round has already changed team when the function sends it to limbo and returns false. w1, w2 and
// w3 are read only when setweapons is true.
kboolean SetTeam(gentity_t* ent, const char* s, kboolean force, weapon_t w1, weapon_t w2, int w3,
                 kboolean setweapons);
// Writes the latched choice, not the weapons in use. Pass updateclient as false when the caller
// runs ClientUserinfoChanged itself afterwards.
void G_SetClientWeapons(gentity_t* ent, weapon_t w1, weapon_t w2, int w3, kboolean updateclient);
// The answer depends on the team the client is on now, and a spectator is refused every weapon;
// set sessionTeam before asking.
kboolean G_IsWeaponDisabled(gentity_t* ent, weapon_t weapon);
// A weap of -1 counts the whole team with ent included, while a real weapon counts only the other
// members who hold it or have it latched.
int G_TeamCount(gentity_t* ent, weapon_t weap);
void G_LeaveTank(gentity_t* ent, kboolean position);

#define CS_VOTE_TIME   6
#define CS_VOTE_STRING 7
#define CS_VOTE_YES    8
#define CS_VOTE_NO     9
