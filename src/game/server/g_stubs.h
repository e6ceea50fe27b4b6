// Calls into server subsystems that are built later. Each group is answered by
// one stub file (named in the group's heading) until its subsystem replaces it.
#pragma once

// ---- weapons, ballistics and hit detection: g_stub_weapons.cpp ----
void G_VKRPresentationUserinfo(int clientNum, const char* userinfo);
void G_VKRPresentationConnect(int clientNum);
// The one call in this group that gives a value back. Like the userinfo and connect calls it is
// keyed by client number, while the reset, clear and publish calls take the entity pointer.
unsigned G_VKRPresentationChallenge(int clientNum);
void G_VKRPresentationResetClient(gentity_t* ent);
void G_VKRPresentationClear(gentity_t* ent);
void G_VKRPresentationPublish(gentity_t* ent);
void G_VKRPoseResetClient(gentity_t* ent);
void G_VKRPoseCharacterChanged(gclient_t* client);
// The definition is read-only through this pointer and the character is not, so what the
// registration works out can only be stored in the character. The kboolean result lets the caller
// react when a character cannot be registered.
kboolean G_VKRPoseRegisterCharacter(bg_character_t* character, const bg_characterDef_t* definition);
void* G_VKRPoseBeginCommand(gentity_t* ent);
// Takes the entity and not the pointer that G_VKRPoseBeginCommand returned, so the state needed to
// close the command has to be reachable from the entity or kept by the implementation. A caller
// that returns early between the two calls leaves the pair unbalanced.
void G_VKRPoseEndCommand(gentity_t* ent);
void G_StoreClientPosition(gentity_t* ent);
void G_ResetMarkers(gentity_t* ent);
void G_VKRResetFrameMarkers(gentity_t* ent);
void FireWeapon(gentity_t* ent);
gentity_t* weapon_grenadelauncher_fire(gentity_t* ent, int grenType);
void Weapon_Engineer(gentity_t* ent);
kboolean G_SweepForLandmines(vec3_t origin, float radius, int team);
// Declared a second time further down, with the same parameters. Keep the two in step: in C++ a
// changed parameter list in one place does not raise an error there but declares another overload,
// and the mismatch shows up later at a call or at link time.
void player_die(gentity_t* self, gentity_t* inflictor, gentity_t* attacker, int damage,
                int meansOfDeath);
// Has the same parameter list as player_die, so one function pointer type can hold either of them.
// Changing one signature alone breaks that.
void body_die(gentity_t* self, gentity_t* inflictor, gentity_t* attacker, int damage,
              int meansOfDeath);
void G_ExplodeMines(gentity_t* ent);
void G_FadeItems(gentity_t* ent, int modType);
// The vectors are plain vec_t pointers, which carry no length, so the compiler cannot check that
// the caller passes full three-component arrays. None of the four is const: the callee may write
// through them as well as read.
void CalcMuzzlePointForActivate(gentity_t* ent, vec_t* forward, vec_t* right, vec_t* up,
                                vec_t* muzzlePoint);
// Works on a playerState_t instead of an entity, so code that holds just the player state can call
// it. Both the old and the new animation number are passed, which lets the callee compare them
// even if the player state has already been overwritten.
void G_VKRPoseAnimationAssigned(playerState_t* ps, animModelInfo_t* model, animBodyPart_t part,
                                int previous, int animation);
// Both arguments are ints, so swapping them compiles without a warning: the entity number comes
// first and the client number second.
int G_LandmineSnapshotCallback(int entityNum, int clientNum);
void G_VKRPoseInit(void);
void G_VKRWeaponStatsResetAll(void);
void G_VKRPoseResetCharacters(void);
void G_VKRPoseShutdown(void);
void G_VKRHitDebugFrame(void);
void G_RunMissile(gentity_t* ent);
void G_RunFlamechunk(gentity_t* ent);
// Takes team_t where G_SweepForLandmines takes a plain int. C++ turns an enum into an int silently
// but wants a cast the other way, so a caller holding an int team has to convert it here.
int G_CountTeamLandmines(team_t team);
void LandMineTrigger(gentity_t* trigger);
// the share of a bullet that goes on behind the target (extended precision)
kext_t G_Damage(gentity_t* targ, gentity_t* inflictor, gentity_t* attacker, vec3_t dir,
                vec3_t point, int damage, int dflags, int mod);
int G_VKRWeaponStatsRequest(gentity_t* ent);
// This and the G_ExplodeMines and G_FadeItems lines below repeat declarations from higher up in
// the group. Repeating an identical prototype is legal; a signature change has to be made in both
// places.
void player_die(gentity_t* self, gentity_t* inflictor, gentity_t* attacker, int damage,
                int meansOfDeath);
void AddScore(gentity_t* ent, int score);
void G_ExplodeMines(gentity_t* ent);
void G_FadeItems(gentity_t* ent, int modType);
void G_RevivePlayer(gentity_t* ent, gentity_t* reviver);
kboolean CanDamage(gentity_t* targ, vec3_t origin);

// ---- world entities and map scripts: g_stub_entities.cpp ----
void G_VKRReleaseObjectives(gentity_t* ent, int a, int b);
void G_VKRDropBomb(gentity_t* ent);
void G_VKRDropVip(gentity_t* ent);
void mg42_fire(gentity_t* ent);
void mountedmg42_fire(gentity_t* ent);
void aagun_fire(gentity_t* ent);
void Use_BinaryMover(gentity_t* ent, gentity_t* other, gentity_t* activator);
// use functions the bots' door checks recognise by identity
void use_invisible_user(gentity_t* ent, gentity_t* other, gentity_t* activator);
// Recognising a use function by identity means comparing its address, so it must remain one
// externally linked function. A static copy per source file or a wrapper around it would have a
// different address and the comparison would fail.
void target_relay_use(gentity_t* self, gentity_t* other, gentity_t* activator);
void G_Script_ScriptLoad(void);
void G_LinkDebris(void);
void G_LinkDamageParents(void);
int G_Script_ScriptRun(gentity_t* ent);
// Events are named by text and not by an enum, so a misspelled event string compiles and can only
// show up at run time. The script is found through an entity pointer here, while the bot
// counterparts further down take a number.
void G_Script_ScriptEvent(gentity_t* ent, const char* eventStr, const char* params);
void G_Script_ScriptParse(gentity_t* ent);
void G_RunItem(gentity_t* ent);
void G_RunMover(gentity_t* ent);
// The last parameter is the address of the caller's own pointer, so the call can hand back an
// entity beside its kboolean result. Start that pointer at null if it will be read on a path where
// the callee may not have set it.
kboolean G_MoverPush(gentity_t* pusher, vec3_t move, vec3_t amove, gentity_t** obstacle);
void script_mover_blocked(gentity_t* ent, gentity_t* other);
void G_SpawnItem(gentity_t* ent, const gitem_t* item);
void G_TryDoor(gentity_t* ent, gentity_t* other, gentity_t* activator);
gentity_t* G_TestEntityPosition(gentity_t* ent);
void mg42_stopusing(gentity_t* self);
void Spawn_Shard(gentity_t* ent, gentity_t* inflictor, int quantity, int type);
int Add_Ammo(gentity_t* ent, int weapon, int count, kboolean fillClip);
void TeleportPlayer(gentity_t* player, vec3_t origin, vec3_t angles);
// A separate entry point from G_VKRDropBomb above, with the same signature. The compiler cannot
// tell a mistaken choice between the two, so check which of them a new call site needs.
void G_VKRManualDropBomb(gentity_t* ent);
void G_VKRManualDropObjective(gentity_t* ent);
// The weapon comes first and the entity second, the reverse of Add_Ammo, which also takes the
// weapon as a plain int and not as weapon_t.
kboolean G_CanPickupWeapon(weapon_t weapon, gentity_t* ent);
void RespawnItem(gentity_t* ent);

// ---- match control, administration and Lua host: g_stub_match.cpp ----
gentity_t* SelectCTFSpawnPoint(team_t team, int teamstate, vec3_t origin, vec3_t angles,
                               int spawnObjective, int preferredEntity, kboolean hostage);
// Returns text, as ClientConnect does further down. No buffer or size is passed in, so the storage
// behind the pointer belongs to the callee; copy the text if it must outlast later calls.
const char* VKR_LuaClientConnect(int clientNum, int first, int bot);
void VKR_LuaClientEvent(const char* event, int clientNum);
void VKR_LuaSpawn(int clientNum, int revived, int hostage);
kboolean G_FilterIPBanPacket(const char* from);
kboolean G_FilterMaxLivesIPPacket(const char* from);
// The three filters above and here share one signature and differ in name alone. Calling the wrong
// one compiles and checks a different list, so take care when copying a call.
kboolean G_FilterMaxLivesPacket(const char* from);
void AddMaxLivesGUID(const char* str);
void AddMaxLivesBan(const char* str);
int G_GeoIPCountry(const char* address, int isBot);
void G_smvUpdateClientCSList(gentity_t* ent);
void G_SendMapEntityInfo(gentity_t* e);
gentity_t* Team_GetLocation(gentity_t* ent);
kboolean G_blockoutTeam(gentity_t* ent, int nTeam);
// Both map data types are left incomplete here, which is enough for the pointers in the prototypes
// below. Code that reads a member, takes sizeof or declares a variable of the type must include
// the full definition.
typedef struct mapEntityData_s mapEntityData_t;
typedef struct mapEntityData_Team_s mapEntityData_Team_t;
// Takes the same values in the same order as the usual id Tech 3 game start-up call: level time,
// random seed, restart flag. They are three ints, so a wrong order is not caught by the compiler.
// VKR_LuaShutdown takes the matching restart flag.
void VKR_LuaInit(int levelTime, int randomSeed, int restart);
void VKR_LuaShutdown(int restart);
void VKR_LuaRunFrame(int levelTime);
// Gets no arguments: in id Tech 3 game modules the words of a console command are fetched through
// the engine's argument calls, and the result tells the engine whether the module handled the
// command.
kboolean ConsoleCommand(void);
void G_GeoIPShutdown(void);
void G_GeoIPInit(void);
void ClearMaxLivesBans(void);
void G_ProcessIPBans(void);
void G_DebugOpenSkillLog(void);
void G_DebugCloseSkillLog(void);
void G_ResetTeamMapData(void);
void G_UpdateTeamMapData(void);
void G_loadMatchGame(void);
void G_spawnPrintf(int print_type, int print_time, gentity_t* owner);
void CheckTeamStatus(void);
kboolean G_smvRunCamera(gentity_t* ent);
kboolean G_checkServerToggle(vmCvar_t* cv);
void G_voteFlags(void);
void G_initMatch(void);
void Team_DroppedFlagThink(gentity_t* ent);
// The starting point for the map data calls below: a team index is turned into a list pointer
// here, and that pointer is then passed to the find and free functions.
mapEntityData_Team_t* G_TeamMapDataList(int teamIndex);
mapEntityData_t* G_FindMapEntityData(mapEntityData_Team_t* teamList, int entNum);
// Compared with G_FindMapEntityData it also narrows the search by client number and takes a start
// entry, so a caller can continue from an entry it already holds instead of searching the list
// from its head again.
mapEntityData_t* G_FindMapEntityDataSingleClient(mapEntityData_Team_t* teamList,
                                                 mapEntityData_t* start, int entNum, int clientNum);
// The entry is passed together with its list, so the two must belong together: use the list
// pointer the entry was found through. Fetch anything still needed from the entry, such as the
// next one in a walk, before this call.
void G_FreeMapEntityData(mapEntityData_Team_t* teamList, mapEntityData_t* mEnt);
#define DP_MVSPAWN 3
kboolean VKR_LuaCommand(int clientNum, kboolean fromConsole);
// The incoming message is const and the outgoing text goes to the caller's buffer, bounded by
// resultSize. Pass the size of the array itself: with char text[256] that is 256, room for 255
// characters and the terminator. Taking sizeof of a char pointer would give the pointer's size
// instead.
kboolean VKR_LuaChat(int fromClient, int toClient, const char* message, char* result,
                     int resultSize);
// Five ints in a row, so the order is the caller's job: in a call with 3, 7, 20, 0, 1 client 3 is
// the target, 7 the attacker and 20 the damage. G_Damage also carries an inflictor between those
// two, which has no place here.
kboolean VKR_LuaDamage(int target, int attacker, int damage, int dflags, int mod);
// Returns nothing, so it can report a death but not pass back a decision, unlike the damage hook
// above and the weapon hook below, which return a kboolean.
void VKR_LuaDeath(int victim, int killer, int mod);
kboolean VKR_LuaWeaponFire(int clientNum, int weapon);
// The forward declaration names Lua's own state type, so the prototypes below work without pulling
// the Lua headers into each file that includes this one.
struct lua_State;
// the nd table's library functions and the SQL driver's opening function
void VKR_LuaAddLibraries(struct lua_State* L);
// Has the shape of Lua's C function type: it takes the state and returns how many results it left
// on the stack. A function of this type can therefore be given to Lua as a loader.
typedef int (*vkrLuaLoader_t)(struct lua_State* L);
// Returns the loader without running it. The driver becomes usable in a state once the caller
// registers or calls the returned function there.
vkrLuaLoader_t VKR_LuaSqlDriverLoader(void);
void Cmd_FireTeam_MP_f(gentity_t* ent);
void G_PrintAccuracyLog(gentity_t* ent);
void Cmd_AuthRcon_f(gentity_t* ent);
void G_statsPrint(gentity_t* ent, int nType);
void G_ref_cmd(gentity_t* ent, unsigned dwCommand, kboolean fValue);
kboolean G_smvCommands(gentity_t* ent, char* cmd);
kboolean OnSameTeam(gentity_t* ent1, gentity_t* ent2);
// In spite of its name, teamNum is not a number: it is the address of a fireteamData_t pointer,
// through which the team record itself can be returned beside the yes or no answer.
// G_IsFireteamLeader below has the same parameter.
kboolean G_IsOnFireteam(int entityNum, fireteamData_t** teamNum);
// loc is the caller's buffer and loclen its full size including the terminator, so a 64-byte array
// is passed as 64 and holds 63 characters.
kboolean Team_GetLocationMsg(gentity_t* ent, char* loc, int loclen);
int G_refClientnumForName(gentity_t* ent, const char* name);
// The numbers in PRINTF_LIKE are parameter positions counted from one: fmt is the second and the
// variable arguments start at the third. A new parameter in front of fmt would turn them into 3
// and 4. Text from players belongs in an argument behind %s and not in fmt, where a percent sign
// would be read as a conversion.
void G_refPrintf(gentity_t* ent, const char* fmt, ...) PRINTF_LIKE(2, 3);
int G_voteCmdCheck(gentity_t* ent, char* arg, char* arg2, kboolean fRefereeCmd);
void G_voteHelp(gentity_t* ent, kboolean fShowVote);
void G_globalSound(const char* sound);
// This and the next two functions share one signature, so a single function pointer type can hold
// them; change them together. Both argument strings are writable and come without sizes, so a
// string literal must not be passed, and code that writes to them has to know the buffer length by
// other means.
int G_Kick_v(gentity_t* ent, unsigned dwVoteIndex, char* arg, char* arg2, kboolean fRefereeCmd);
int G_Mute_v(gentity_t* ent, unsigned dwVoteIndex, char* arg, char* arg2, kboolean fRefereeCmd);
int G_StartMatch_v(gentity_t* ent, unsigned dwVoteIndex, char* arg, char* arg2,
                   kboolean fRefereeCmd);
// The record kept for one team, held in the teamInfo array below and indexed by team number. The
// members are plain values with no pointers, so a whole record can be copied or exchanged by
// assignment.
typedef struct
{
    kboolean spec_lock;
    kboolean team_lock;
    // Holds 23 characters and the terminator. A 30-character name has to be cut to its first 23
    // before it is stored, or the copy runs into team_score, which follows it.
    char team_name[24];
    int team_score;
    int timeouts;
} team_info;
// Valid indexes run from 0 to TEAM_NUM_TEAMS - 1; TEAM_NUM_TEAMS itself is one past the end. The
// functions around it take the team as a plain int, so check the range before using that value as
// an index.
extern team_info teamInfo[TEAM_NUM_TEAMS];
team_t G_teamID(gentity_t* ent);
void G_printFull(const char* str, gentity_t* ent);
void G_updateSpecLock(int nTeam, kboolean fLock);
void G_refPause_cmd(gentity_t* ent, kboolean fPause);
kboolean G_readyMatchState(void);
void G_matchInfoDump(unsigned dwDumpType);
void G_BuildEndgameStats(void);
// Here the team comes first and the entity second, while G_blockoutTeam, G_allowFollow and
// G_desiredFollow take the entity first.
kboolean G_teamJoinCheck(int team_num, gentity_t* ent);
void G_smvRemoveInvalidClients(gentity_t* ent, int nTeam);
void G_smvAllRemoveSingleClient(int pID);
// Two flags of the same type stand side by side, update before print. Swapping them compiles and
// silently exchanges the two effects, so name the values at the call site where they are not
// obvious.
void G_RemoveClientFromFireteams(int entityNum, kboolean update, kboolean print);
void G_verifyMatchState(int nTeam);
void G_deleteStats(int nClient);
kboolean G_allowFollow(gentity_t* ent, int nTeam);
kboolean G_desiredFollow(gentity_t* ent, int nTeam);
void G_AddSkillPoints(gentity_t* ent, skillType_t skill, float points);
// g_skills.cpp
void G_SetPlayerScore(gclient_t* client);
void G_SetPlayerSkill(gclient_t* client, int skill);
// Takes the same first three arguments as G_AddSkillPoints plus a text reason, so a caller can
// pass on one award unchanged to both.
void G_DebugAddSkillPoints(gentity_t* ent, skillType_t skill, float points, const char* reason);
void G_LoseKillSkillPoints(gentity_t* tker, meansOfDeath_t mod, int hr, kboolean splash);
// The parsed filter is written to the caller's ipFilter_t, and the kboolean reports whether the
// text could be parsed. Test it before using the filter, whose contents mean nothing after a
// failed parse.
kboolean StringToFilter(const char* s, ipFilter_t* f);
// Two plain ints: the entity that joins comes first, the leader second.
void G_AddClientToFireteam(int entityNum, int leaderNum);
void G_InviteToFireTeam(int entityNum, int otherEntityNum);
kboolean G_IsFireteamLeader(int entityNum, fireteamData_t** teamNum);
void G_RegisterFireteam(int entityNum);
fireteamData_t* G_FindFreePublicFireteam(team_t team);
int G_VoteCount(void);
void G_printMatchInfo(gentity_t* ent);
const char* G_createStats(gentity_t* refEnt);
// Wants a writable string, whereas G_createStats above returns a const one. Its result cannot be
// passed straight in: copy it to a local buffer first, since casting the const away could let the
// parser alter storage the caller does not own.
void G_parseStats(char* pszStatsInfo);
void G_swapTeamLocks(void);
// Config strings are how an id Tech 3 server publishes shared state to its clients. A change made
// to a fireteam record in memory reaches them only after its string is rebuilt, so call this after
// the record has been changed.
void G_UpdateFireteamConfigString(fireteamData_t* ft);
int G_smvGenerateClientList(gentity_t* ent);

// ---- server bots and bot-library bridge: g_stub_bots.cpp ----
void Bot_Interface_RestoreClient(int clientNum, int isBot);
void Bot_Event_ClientConnected(int clientNum, int isBot);
void Bot_Event_ClientDisConnected(int clientNum);
void Bot_Event_Respawn(int clientNum);
void Bot_Event_FireTeamCreated(int clientNum, int fireteamNumber);
// Mixes two ways of naming a player: the one who joined by client number, the leader by entity
// pointer. The invite event below uses numbers for both, inviter first.
void Bot_Event_JoinedFireTeam(int clientNum, gentity_t* leader);
void Bot_Event_LeftFireTeam(int clientNum);
void Bot_Event_InviteFireTeam(int inviterClientNum, int inviteeClientNum);
// objective actions the bots keep track of: capture triggers, planting and defusing
void Bot_Event_VKRFlagCapture(int client, int trigger, int flag);
// Four ints with no type to tell them apart: client, bomb, action, objective. The flag capture
// event above also begins with the client.
void Bot_Event_VKRObjectiveAction(int client, int bomb, int action, int objective);
void BotAIThinkFrame(int time);
void Bot_Interface_InitHandles(void);
int Bot_Interface_Init(void);
void Bot_Interface_Update(void);
void Bot_Interface_Shutdown(int dropBots);
kboolean Bot_Interface_IsVexabot(int clientNum);
kboolean Bot_ReservedGuid(const char* userinfo);
int BotAIStartFrame(int time);
// The arguments come in pairs, source position and number, then target position and number. Since
// positions are passed explicitly, visibility can be tested from a place where the entity is not
// standing at the moment.
kboolean BotVisibleFromPos(vec3_t srcpos, int srcnum, vec3_t destpos, int destnum,
                           kboolean updateVisPos);
kboolean BotCheckAttackAtPos(int entnum, int enemy, vec3_t pos, kboolean ducking,
                             kboolean allowHitWorld);
int BotAISetup(int restart);
int G_InitBots(int restart);
int BotAIShutdown(int restart);
// Unlike VKR_InitBotInfo it returns a result, so the caller can find out that the nodes could not
// be set up.
kboolean VKR_InitNodes(void);
void VKR_InitBotInfo(void);
void VKR_UpdateBotInfo(void);
void VKR_UpdateNodes(void);
void VKR_Botthink(gentity_t* ent);
void Bot_Queue_EntityCreated(gentity_t* pEnt);
// Gets nothing but the pointer, so it has to be called while the entity's fields are still intact.
// Once the entity slot has been cleared or reused, the callee could no longer tell which entity
// went away.
void Bot_Event_EntityDeleted(gentity_t* pEnt);
// Takes a g_serverEntity_t, not a gentity_t, so this and the next function cannot go in the spawn
// lists below, whose macro declares functions with a gentity_t parameter. SP_ai_marker in the bot
// list is a different function.
void SP_AIMarker_Setup(g_serverEntity_t* ent);
void SP_SeekCover_Setup(g_serverEntity_t* ent);
extern int vkrNumBots;
gentity_t* BotFindEntityForName(const char* name);
// Reads like a yes or no question but returns an entity pointer. It works as a condition through
// the null test, and a caller can also keep the entity it gets; G_ConstructionIsPartlyBuilt below
// does return a kboolean.
gentity_t* G_IsConstructible(team_t team, gentity_t* toi);
kboolean G_ConstructionIsPartlyBuilt(gentity_t* ent);
void Bot_Interface_ConsoleCommand(void);
void Svcmd_AddBot_f(void);
void Svcmd_SpawnBot(void);
void VKR_SvcmdKickBot(void);

// ---- built-in bot AI: g_stub_botai.cpp ----
void BotCalculateMg42Spots(void);
void BotRecordVoiceChat(int client, int destclient, const char* id, int mode, kboolean noResponse);
void BotMoveToIntermission(int client);
void BotRecordTeamChange(int client);
void BotSetPOW(int entityNum, kboolean isPOW);
void BotSetBlockEnt(int client, int blocker);
void BotSetIdealViewAngles(int clientNum, vec3_t angle);
void BotInitMovementAutonomyPos(gentity_t* bot);
void BotSpeedBonus(int clientNum);
kboolean Bot_ScriptInitBot(int entnum);
void Bot_ScriptLoad(void);
void Bot_ScriptEvent(int entityNum, const char* eventStr, const char* params);
int BotAIShutdownClient(int client);
// Has the same parameter types as Bot_ScriptEvent, but the first number is a team and not an
// entity. Passing one where the other is meant compiles and addresses the wrong receiver.
void Bot_TeamScriptEvent(int team, const char* eventStr, const char* params);
// ---- bot library bridge used by map scripts: g_stub_bots.cpp ----
void Bot_Util_SendTrigger(gentity_t* ent, gentity_t* activator, const char* tagname,
                          const char* action);
kboolean G_SpawnBot(const char* text);
kboolean G_RemoveNamedBot(const char* name);
// Only origin is const; feet and traces are pointers the function can write to, so the caller
// supplies storage for both. The result is text and not a flag.
const char* VKR_NavValidateSpawn(const vec3_t origin, vec3_t feet, int* traces);
// ---- construction (g_stub_weapons.cpp) and skill points (g_stub_match.cpp) ----
void AutoBuildConstruction(gentity_t* constructible);
void G_AddKillSkillPointsForDestruction(gentity_t* attacker, meansOfDeath_t mod,
                                        g_constructible_stats_t* constructibleStats);

// ---- clients in the world (connection, spawn, think, sessions): g_client.cpp,
// g_spawnpoints.cpp, g_active.cpp, g_endframe.cpp, g_session.cpp, g_character.cpp;
// entity teams: g_teams.cpp ----
const char* ClientConnect(int clientNum, kboolean firstTime, kboolean isBot);
// In the usual id Tech 3 sequence a client number passes through ClientConnect, then ClientBegin
// when the player enters the world, then ClientThink as commands arrive, and finally
// ClientDisconnect. Code placed in one step can rely on what the earlier ones set up.
void ClientBegin(int clientNum);
void ClientUserinfoChanged(int clientNum);
void ClientDisconnect(int clientNum);
void ClientThink(int clientNum);
// This and ClientEndFrame take the entity, while ClientThink above takes the client number. In id
// Tech 3 the first entity slots belong to the clients, so client 5 is entity 5.
void G_RunClient(gentity_t* ent);
void ClientEndFrame(gentity_t* ent);
void InitBodyQue(void);
void G_InitWorldSession(void);
void G_WriteSessionData(kboolean restart);
void G_FindTeams(void);
kboolean G_RegisterCharacter(const char* characterFile, bg_character_t* character);
void G_RegisterPlayerClasses(void);
void G_UpdateCharacter(gclient_t* client);

// ---- client commands and match flow (ranks, exit rules, votes, campaigns,
// scanners) and weapon and gear loading ----
void Cmd_SwapPlacesWithBot_f(gentity_t* ent, int botNum);
void G_ClearCommandMapEntries(int clientNum);
// One campaign with its map list stored inline, so there is nothing to free, but each text and the
// list itself have fixed limits that the code filling the record must keep to.
typedef struct
{
    // Ten maps at most, with names of up to 63 characters and the terminator. An eleventh map in a
    // campaign must be refused, since index 10 lies outside the array and a write there would land
    // on mapCount.
    char mapnames[10][64];
    int mapCount;
    // An index into mapnames when it is used to pick a map, so it has to stay below mapCount: with
    // three maps the usable values are 0, 1 and 2.
    int current;
    char shortname[256];
    char next[256];
    int typeBits;
} g_campaignInfo_t;
// Declared without a bound, so sizeof cannot be taken on the array in files that see just this
// line. Use MAX_CAMPAIGNS below as the limit for loops.
extern g_campaignInfo_t g_campaigns[];
// With 4-byte ints a record takes 640 + 8 + 512 + 4 = 1164 bytes, so 512 of them need 595,968
// bytes. Raising the limit or the text sizes grows static storage accordingly.
#define MAX_CAMPAIGNS 512
void ClientCommand(int clientNum);
void CheckExitRules(void);
void CheckKorvMP(void);
void CheckVote(void);
void G_VKRAssignObjective(int which);
void tarsk_clearmapxp(void);
void tarsk_getmapxp(void);
void G_ParseCampaigns(void);
kboolean G_MapIsValidCampaignStartMap(void);

// ---- weapon and gear loading, environment and location targets: g_weapon_load.cpp ----
void G_LoadGearDef(void);
void G_LoadWeaponDef(void);
void SP_target_location(gentity_t* self);
void target_location_linkup(gentity_t* ent);
void SP_target_environment(gentity_t* ent);

// ---- spawn functions of the mounted guns (g_mounted_guns.cpp) ----
void SP_mg42(gentity_t* ent);
void SP_aagun(gentity_t* ent);
void SP_misc_flak(gentity_t* ent);

// ---- spawn functions of later subsystems (stubbed in the files above) ----
#define G_SPAWN_FUNCTIONS_LATER(X)                                                                 \
    X(SP_info_player_start)                                                                        \
    X(SP_info_player_checkpoint)                                                                   \
    X(SP_info_player_deathmatch)                                                                   \
    X(SP_info_player_intermission)
// Declared by hand and not named in a spawn list, so code that expands the lists does not pick it
// up. The same holds for the explosive, constructible and effect functions that follow.
void SP_info_scanner(gentity_t* ent);
// explosive brushes, constructibles and invisible users (world/g_destructibles.h)
void SP_func_debris(gentity_t* ent);
void SP_func_explosive(gentity_t* ent);
void SP_func_invisible_user(gentity_t* ent);
void SP_target_effect(gentity_t* ent);
void SP_func_constructible(gentity_t* ent);
void SP_func_brushmodel(gentity_t* ent);
void SP_target_explosion(gentity_t* ent);
// A list macro: it applies the macro given as X to each name, so one list can yield prototypes,
// definitions or table entries. Every line but the last needs its trailing backslash, and a //
// comment inside would swallow the lines joined after it. Names are case-sensitive, and this list
// mixes SP_props_ and SP_Props_.
#define G_SPAWN_FUNCTIONS_ENTITIES(X)                                                              \
    X(SP_props_box_32)                                                                             \
    X(SP_props_box_48)                                                                             \
    X(SP_props_box_64)                                                                             \
    X(SP_SmokeDust)                                                                                \
    X(SP_Dust)                                                                                     \
    X(SP_props_sparks)                                                                             \
    X(SP_props_gunsparks)                                                                          \
    X(SP_Props_Bench)                                                                              \
    X(SP_Props_Radio)                                                                              \
    X(SP_Props_Chair)                                                                              \
    X(SP_Props_ChairHiback)                                                                        \
    X(SP_Props_ChairSide)                                                                          \
    X(SP_Props_ChairChat)                                                                          \
    X(SP_Props_ChairChatArm)                                                                       \
    X(SP_Props_DamageInflictor)                                                                    \
    X(SP_Props_Locker_Tall)                                                                        \
    X(SP_Props_Desklamp)                                                                           \
    X(SP_Props_Flamebarrel)                                                                        \
    X(SP_crate_64)                                                                                 \
    X(SP_Props_Flipping_Table)                                                                     \
    X(SP_crate_32)                                                                                 \
    X(SP_Props_Crate32x64)                                                                         \
    X(SP_Props_58x112tablew)                                                                       \
    X(SP_Props_RadioSEVEN)                                                                         \
    X(SP_props_snowGenerator)                                                                      \
    X(SP_props_decoration)                                                                         \
    X(SP_props_decorBRUSH)                                                                         \
    X(SP_props_statue)                                                                             \
    X(SP_props_statueBRUSH)                                                                        \
    X(SP_skyportal)                                                                                \
    X(SP_props_footlocker)                                                                         \
    X(SP_props_flamethrower)                                                                       \
    X(SP_props_decor_Scale)
// triggers (g_trigger.cpp)
#define G_SPAWN_FUNCTIONS_TRIGGERS(X)                                                              \
    X(SP_func_timer)                                                                               \
    X(SP_trigger_always)                                                                           \
    X(SP_trigger_multiple)                                                                         \
    X(SP_trigger_push)                                                                             \
    X(SP_trigger_teleport)                                                                         \
    X(SP_trigger_hurt)                                                                             \
    X(SP_trigger_concussive_dust)                                                                  \
    X(SP_trigger_once)                                                                             \
    X(SP_trigger_aidoor)                                                                           \
    X(SP_trigger_heal)                                                                             \
    X(SP_trigger_ammo)                                                                             \
    X(SP_misc_cabinet_health)                                                                      \
    X(SP_misc_cabinet_supply)                                                                      \
    X(SP_target_push)                                                                              \
    X(SP_trigger_flagonly)                                                                         \
    X(SP_trigger_flagonly_multiple)                                                                \
    X(SP_gas)
// objective infos and objective brushes (g_objective.cpp)
#define G_SPAWN_FUNCTIONS_OBJECTIVES(X)                                                            \
    X(SP_trigger_objective_info)                                                                   \
    X(SP_func_obj_touch) X(SP_func_obj_use) X(SP_func_obj_destroy) X(SP_func_obj_item)
// marker points and the other small map entities (g_misc.cpp)
#define G_SPAWN_FUNCTIONS_MISC(X)                                                                  \
    X(SP_info_null)                                                                                \
    X(SP_info_notnull)                                                                             \
    X(SP_info_camp)                                                                                \
    X(SP_light)                                                                                    \
    X(SP_lightJunior)                                                                              \
    X(SP_misc_teleporter_dest)                                                                     \
    X(SP_misc_model)                                                                               \
    X(SP_misc_light_surface)                                                                       \
    X(SP_misc_commandmap_marker)                                                                   \
    X(SP_misc_gamemodel)                                                                           \
    X(SP_misc_portal_surface)                                                                      \
    X(SP_misc_portal_camera)                                                                       \
    X(SP_misc_vis_dummy)                                                                           \
    X(SP_misc_vis_dummy_multiple)                                                                  \
    X(SP_misc_grabber_trap)                                                                        \
    X(SP_misc_spotlight)                                                                           \
    X(SP_misc_firetrails)                                                                          \
    X(SP_shooter_rocket)                                                                           \
    X(SP_shooter_grenade)                                                                          \
    X(SP_shooter_mortar)                                                                           \
    X(SP_misc_spawner)                                                                             \
    X(SP_dlight)                                                                                   \
    X(SP_corona)                                                                                   \
    X(SP_misc_constructiblemarker)                                                                 \
    X(SP_misc_landmine)                                                                            \
    X(SP_misc_dynamite)
// the world entities built so far (g_mover*.cpp)
#define G_SPAWN_FUNCTIONS_MOVERS(X)                                                                \
    X(SP_func_plat)                                                                                \
    X(SP_func_button)                                                                              \
    X(SP_func_door)                                                                                \
    X(SP_func_static)                                                                              \
    X(SP_func_leaky)                                                                               \
    X(SP_func_rotating)                                                                            \
    X(SP_func_bobbing)                                                                             \
    X(SP_func_pendulum)                                                                            \
    X(SP_func_train)                                                                               \
    X(SP_func_train_rotating)                                                                      \
    X(SP_func_secret)                                                                              \
    X(SP_func_door_rotating)                                                                       \
    X(SP_path_corner)                                                                              \
    X(SP_path_corner_2)                                                                            \
    X(SP_info_train_spline_main)                                                                   \
    X(SP_info_limbo_camera)
// script entities, targets and alarm boxes (g_script_mover.cpp, g_target.cpp, g_alarm.cpp)
#define G_SPAWN_FUNCTIONS_SCRIPTED(X)                                                              \
    X(SP_target_give)                                                                              \
    X(SP_target_remove_powerups)                                                                   \
    X(SP_target_delay)                                                                             \
    X(SP_target_speaker)                                                                           \
    X(SP_target_print)                                                                             \
    X(SP_target_laser)                                                                             \
    X(SP_target_score)                                                                             \
    X(SP_target_teleporter)                                                                        \
    X(SP_target_relay)                                                                             \
    X(SP_target_kill)                                                                              \
    X(SP_target_position)                                                                          \
    X(SP_target_script_trigger)                                                                    \
    X(SP_target_alarm)                                                                             \
    X(SP_target_counter)                                                                           \
    X(SP_target_lock)                                                                              \
    X(SP_target_fog)                                                                               \
    X(SP_target_autosave)                                                                          \
    X(SP_target_rumble)                                                                            \
    X(SP_alarm_box)                                                                                \
    X(SP_target_smoke)                                                                             \
    X(SP_script_model_med)                                                                         \
    X(SP_script_mover)                                                                             \
    X(SP_script_multiplayer)                                                                       \
    X(SP_misc_beam)                                                                                \
    X(SP_script_camera)
// Several entries may share a line, as at the end here: the entries are separated by nothing but
// white space, and X itself supplies the punctuation it needs.
#define G_SPAWN_FUNCTIONS_MATCH(X)                                                                 \
    X(SP_team_CTF_redplayer)                                                                       \
    X(SP_team_CTF_blueplayer)                                                                      \
    X(SP_team_CTF_redspawn)                                                                        \
    X(SP_team_hostage_spawn)                                                                       \
    X(SP_team_CTF_bluespawn) X(SP_team_KORV_objective) X(SP_team_KORV_checkpoint)
#define G_SPAWN_FUNCTIONS_BOTS(X)                                                                  \
    X(SP_bot_landminespot_spot)                                                                    \
    X(SP_bot_sniper_spot)                                                                          \
    X(SP_bot_attractor)                                                                            \
    X(SP_bot_seek_cover_spot)                                                                      \
    X(SP_bot_seek_cover_sequence)                                                                  \
    X(SP_bot_axis_seek_cover_spot)                                                                 \
    X(SP_bot_jump_source) X(SP_bot_jump_dest) X(SP_ai_marker) X(SP_bot_landmine_area)

// Carries its own semicolon because the lists put none between entries. Applied to SP_Dust it
// yields void SP_Dust(gentity_t* ent); as a complete prototype.
#define G_DECLARE_SPAWN_FUNCTION(fn) void fn(gentity_t* ent);
// Declares the functions of all nine lists. A new list needs a line of its own here, or its
// functions have no prototype. A name that appears in two lists is declared twice without harm,
// but defining both lists through a macro would then define the function twice.
G_SPAWN_FUNCTIONS_LATER(G_DECLARE_SPAWN_FUNCTION)
G_SPAWN_FUNCTIONS_ENTITIES(G_DECLARE_SPAWN_FUNCTION)
G_SPAWN_FUNCTIONS_MOVERS(G_DECLARE_SPAWN_FUNCTION)
G_SPAWN_FUNCTIONS_SCRIPTED(G_DECLARE_SPAWN_FUNCTION)
G_SPAWN_FUNCTIONS_TRIGGERS(G_DECLARE_SPAWN_FUNCTION)
G_SPAWN_FUNCTIONS_OBJECTIVES(G_DECLARE_SPAWN_FUNCTION)
G_SPAWN_FUNCTIONS_MISC(G_DECLARE_SPAWN_FUNCTION)
G_SPAWN_FUNCTIONS_MATCH(G_DECLARE_SPAWN_FUNCTION)
G_SPAWN_FUNCTIONS_BOTS(G_DECLARE_SPAWN_FUNCTION)

// a spawn function that is not built yet: logs its class once and frees the entity
void G_SpawnNotBuilt(gentity_t* ent, kboolean* logged);
// Each function made by this macro has its own static flag, which starts out false, so the log is
// limited per spawn function and not per entity: three SP_Dust and two SP_gas entities give two
// messages. The entity is freed inside the call, so nothing may touch ent after it. Expand it for
// a given name in one source file only, and drop that name from the expansion when a real function
// takes over, or the linker finds two definitions.
#define G_DEFINE_SPAWN_STUB(fn)                                                                    \
    void fn(gentity_t* ent)                                                                        \
    {                                                                                              \
        static kboolean logged;                                                                    \
        G_SpawnNotBuilt(ent, &logged);                                                             \
    }
