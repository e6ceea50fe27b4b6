// The server module's wrappers of the host calls (one per row of the call table
// in g_public.h). Nothing else in the module talks to the host.
#pragma once

#include "g_public.h"

// Declares the calls through which the server module asks its host for console, cvar, file, world,
// client and bot services. Nothing is stored here: what lasts between calls is named by integer
// handles and by entity or client numbers, or sits in storage the caller passes in. Results come
// back as return values or through caller pointers, often with the buffer size beside them. Much
// of the bot part follows one cycle, in which an allocate or load call yields a handle, other
// calls take it, and a free call ends it. The entity type is only named, so pointers to it can be
// passed without its layout.
typedef struct gentity_s gentity_t;

// No variadic arguments follow fmt, so the caller must format the finished text first; a %d left
// in it has no value to print.
void trap_Printf(const char* fmt);
void trap_Error(const char* fmt);
int trap_Milliseconds(void);
void trap_Cvar_Register(vmCvar_t* cvar, const char* var_name, const char* value, int flags);
// The vmCvar_t is the module's own copy. A value changed on the host reaches it only through this
// call, so code reading the struct sees the old value until then.
void trap_Cvar_Update(vmCvar_t* cvar);
void trap_Cvar_Set(const char* var_name, const char* value);
int trap_Cvar_VariableIntegerValue(const char* var_name);
void trap_Cvar_VariableStringBuffer(const char* var_name, char* buffer, int bufsize);
// Reads the value waiting to take effect for a latched cvar, where the plain version above reads
// the one in force.
void trap_Cvar_LatchedVariableStringBuffer(const char* var_name, char* buffer, int bufsize);
int trap_Argc(void);
// Index 0 is the command name itself: for "kick 3", trap_Argc gives 2 and argument 1 is "3".
void trap_Argv(int n, char* buffer, int bufferLength);
// The handle comes back through f, while the return value is the file length when opening for
// reading. An opened handle must go to trap_FS_FCloseFile.
int trap_FS_FOpenFile(const char* qpath, fileHandle_t* f, fsMode_t mode);
// Returns nothing, so a short read is not reported here; take len from the length the open call
// gave.
void trap_FS_Read(void* buffer, int len, fileHandle_t f);
int trap_FS_Write(const void* buffer, int len, fileHandle_t f);
int trap_FS_Rename(const char* from, const char* to);
void trap_FS_FCloseFile(fileHandle_t f);
// exec_when picks the timing. With EXEC_APPEND the text joins the end of the command buffer and
// runs after the caller has moved on, so it needs a closing newline to stay apart from the next
// command.
void trap_SendConsoleCommand(int exec_when, const char* text);
// The host steps through both arrays by the byte sizes given, so it need not know the full
// structs: with a size of 1000, entity 3 starts at byte 3000. The arrays must stay in place
// afterwards, and the player state must come first in the client struct for the clients pointer to
// fit.
void trap_LocateGameData(gentity_t* gEnts, int numGEntities, int sizeofGEntity_t,
                         playerState_t* clients, int sizeofGClient);
void trap_DropClient(int clientNum, const char* reason, int length);
// the host takes a server command text shorter than this
#define SERVER_COMMAND_CHARS 1023
// A clientNum of -1 addresses all clients. The longest text that fits is 1022 characters, so a
// char array of SERVER_COMMAND_CHARS holds it with its terminator.
void trap_SendServerCommand(int clientNum, const char* text);
// A configstring is lasting state rather than an event: the host keeps the string for each index
// and also gives it to clients that join later, which a server command does not do.
void trap_SetConfigstring(int num, const char* string);
void trap_GetConfigstring(int num, char* buffer, int bufferSize);
void trap_GetUserinfo(int num, char* buffer, int bufferSize);
// Replaces the whole string, so to change one key, read it with trap_GetUserinfo, edit that copy
// and write it all back.
void trap_SetUserinfo(int num, const char* buffer);
void trap_GetServerinfo(char* buffer, int bufferSize);
// Takes an inline model name such as "*3" and sets the entity's bounds from it, so call it before
// code that relies on those bounds.
void trap_SetBrushModel(gentity_t* ent, const char* name);
// mins and maxs are offsets from the moving point: with start x at 100 and offsets of -15 and 15,
// the box begins by covering 85 to 115. A fraction of 1.0 in results means the move reached end
// unhindered.
void trap_Trace(trace_t* results, const vec3_t start, const vec3_t mins, const vec3_t maxs,
                const vec3_t end, int passEntityNum, int contentmask);
void trap_TraceNoEnts(trace_t* results, const vec3_t start, const vec3_t mins, const vec3_t maxs,
                      const vec3_t end, int passEntityNum, int contentmask);
int trap_PointContents(const vec3_t point, int passEntityNum);
// Tests potential visibility, not a clear line of sight. This version respects closed area portals
// such as doors; the next one ignores them.
kboolean trap_InPVS(const vec3_t p1, const vec3_t p2);
kboolean trap_InPVSIgnorePortals(const vec3_t p1, const vec3_t p2);
// The host counts openings between areas, so each open must be matched by one close, or the portal
// stays in the wrong state.
void trap_AdjustAreaPortalState(gentity_t* ent, kboolean open);
kboolean trap_AreasConnected(int area1, int area2);
// Traces and box queries find an entity where it was last linked, so link it again after changing
// its origin or bounds.
void trap_LinkEntity(gentity_t* ent);
void trap_UnlinkEntity(gentity_t* ent);
// Writes at most maxcount entity numbers to list and returns how many. The match is by bounding
// box, so use trap_EntityContact where the exact shape matters.
int trap_EntitiesInBox(const vec3_t mins, const vec3_t maxs, int* list, int maxcount);
kboolean trap_EntityContact(const vec3_t mins, const vec3_t maxs, const gentity_t* ent);
int trap_BotAllocateClient(int clientNum);
void trap_BotFreeClient(int clientNum);
void trap_GetUsercmd(int clientNum, usercmd_t* cmd);
// Each call hands out the next token of the map's entity text and false marks the end, so the text
// is consumed in one forward pass.
kboolean trap_GetEntityToken(char* buffer, int bufferSize);
// Names are packed one after another in listbuf, each with its own terminator, and the return
// value is their count. After "a.cfg" the next name starts 6 bytes on.
int trap_FS_GetFileList(const char* path, const char* extension, char* listbuf, int bufsize);
int trap_DebugPolygonCreate(int color, int numPoints, vec3_t* points);
void trap_DebugPolygonDelete(int id);
int trap_RealTime(ktime_t* qtime);
void trap_SnapVector(float* v);
void trap_TraceCapsule(trace_t* results, const vec3_t start, const vec3_t mins, const vec3_t maxs,
                       const vec3_t end, int passEntityNum, int contentmask);
void trap_TraceCapsuleNoEnts(trace_t* results, const vec3_t start, const vec3_t mins,
                             const vec3_t maxs, const vec3_t end, int passEntityNum,
                             int contentmask);
kboolean trap_EntityContactCapsule(const vec3_t mins, const vec3_t maxs, const gentity_t* ent);
kboolean trap_GetTag(int clientNum, int tagFileNumber, char* tagName, orientation_t* orientation);
kboolean trap_LoadTag(const char* filename);
sfxHandle_t trap_RegisterSound(const char* sample, kboolean compressed);
int trap_GetSoundLength(sfxHandle_t sfxHandle);
int trap_BotLibSetup(void);
int trap_BotLibShutdown(void);
int trap_BotLibVarSet(char* var_name, char* value);
int trap_BotLibVarGet(char* var_name, char* value, int size);
int trap_BotLibDefine(char* string);
int trap_PC_AddGlobalDefine(char* define);
int trap_BotLibStartFrame(float time);
int trap_BotLibLoadMap(const char* mapname);
// bue is untyped, so the compiler accepts a pointer to any struct; the caller must supply the
// layout the host expects. The same goes for the other void* parameters below.
int trap_BotLibUpdateEntity(int ent, void* bue);
int trap_BotLibTest(int parm0, char* parm1, vec3_t parm2, vec3_t parm3);
int trap_BotGetSnapshotEntity(int clientNum, int sequence);
int trap_BotGetServerCommand(int clientNum, char* message, int size);
void trap_BotUserCommand(int clientNum, usercmd_t* ucmd);
void trap_AAS_EntityInfo(int entnum, void* info);
int trap_AAS_Initialized(void);
void trap_AAS_PresenceTypeBoundingBox(int presencetype, vec3_t mins, vec3_t maxs);
float trap_AAS_Time(void);
void trap_AAS_SetCurrentWorld(int index);
// Gives the area number that the routing calls below take; 0 means the point lies in no area.
int trap_AAS_PointAreaNum(vec3_t point);
// areas and points are parallel, entry i of one belonging to entry i of the other, so both need
// room for maxareas entries.
int trap_AAS_TraceAreas(vec3_t start, vec3_t end, int* areas, vec3_t* points, int maxareas);
int trap_AAS_BBoxAreas(vec3_t absmins, vec3_t absmaxs, int* areas, int maxareas);
void trap_AAS_AreaCenter(int areanum, vec3_t center);
kboolean trap_AAS_AreaWaypoint(int areanum, vec3_t center);
int trap_AAS_PointContents(vec3_t point);
// Start with 0 and feed each result back in; a return of 0 ends the walk. The numbers are for the
// key lookups below.
int trap_AAS_NextBSPEntity(int ent);
int trap_AAS_ValueForBSPEpairKey(int ent, char* key, char* value, int size);
int trap_AAS_VectorForBSPEpairKey(int ent, char* key, vec3_t v);
int trap_AAS_FloatForBSPEpairKey(int ent, char* key, float* value);
int trap_AAS_IntForBSPEpairKey(int ent, char* key, int* value);
int trap_AAS_AreaReachability(int areanum);
int trap_AAS_AreaLadder(int areanum);
// The time is in hundredths of a second, so 250 means 2.5 seconds; 0 means no route was found.
int trap_AAS_AreaTravelTimeToGoalArea(int areanum, vec3_t origin, int goalareanum, int travelflags);
int trap_AAS_Swimming(vec3_t origin);
int trap_AAS_PredictClientMovement(void* move, int entnum, vec3_t origin, int presencetype,
                                   int onground, vec3_t velocity, vec3_t cmdmove, int cmdframes,
                                   int maxframes, float frametime, int stopevent, int stopareanum,
                                   int visualize);
void trap_AAS_RT_ShowRoute(vec3_t srcpos, int srcnum, int destnum);
int trap_AAS_NearestHideArea(int srcnum, vec3_t origin, int areanum, int enemynum,
                             vec3_t enemyorigin, int enemyareanum, int travelflags, float maxdist,
                             vec3_t distpos);
int trap_AAS_ListAreasInRange(vec3_t srcpos, int srcarea, float range, int travelflags,
                              float** outareas, int maxareas);
int trap_AAS_AvoidDangerArea(vec3_t srcpos, int srcarea, vec3_t dangerpos, int dangerarea,
                             float range, int travelflags);
int trap_AAS_Retreat(int* dangerSpots, int dangerSpotCount, vec3_t srcpos, int srcarea,
                     vec3_t dangerpos, int dangerarea, float range, float dangerRange,
                     int travelflags);
int trap_AAS_AlternativeRouteGoals(vec3_t start, vec3_t goal, int travelflags,
                                   aas_altroutegoal_t* altroutegoals, int maxaltroutegoals,
                                   int color);
void trap_AAS_SetAASBlockingEntity(vec3_t absmin, vec3_t absmax, int blocking);
void trap_AAS_RecordTeamDeathArea(vec3_t srcpos, int srcarea, int team, int teamCount,
                                  int travelflags);
void trap_EA_Say(int client, char* str);
void trap_EA_SayTeam(int client, char* str);
void trap_EA_UseItem(int client, char* it);
void trap_EA_DropItem(int client, char* it);
void trap_EA_UseInv(int client, char* inv);
void trap_EA_DropInv(int client, char* inv);
void trap_EA_Gesture(int client);
void trap_EA_Command(int client, char* command);
void trap_EA_SelectWeapon(int client, int weapon);
void trap_EA_Talk(int client);
void trap_EA_Attack(int client);
void trap_EA_Reload(int client);
void trap_EA_Activate(int client);
void trap_EA_Respawn(int client);
void trap_EA_Jump(int client);
void trap_EA_DelayedJump(int client);
void trap_EA_Crouch(int client);
void trap_EA_Walk(int client);
void trap_EA_MoveUp(int client);
void trap_EA_MoveDown(int client);
void trap_EA_MoveForward(int client);
void trap_EA_MoveBack(int client);
void trap_EA_MoveLeft(int client);
void trap_EA_MoveRight(int client);
void trap_EA_Move(int client, vec3_t dir, float speed);
void trap_EA_View(int client, vec3_t viewangles);
void trap_EA_Prone(int client);
void trap_EA_EndRegular(int client, float thinktime);
// The movement and button calls above gather in the client's bot input, which this collects for
// one think step; trap_EA_ResetInput then prepares for the next.
void trap_EA_GetInput(int client, float thinktime, void* input);
void trap_EA_ResetInput(int client, void* init);
int trap_BotLoadCharacter(char* charfile, int skill);
void trap_BotFreeCharacter(int character);
float trap_Characteristic_Float(int character, int index);
// Clamps the stored value to the given range: 1.4 with limits 0 and 1 gives 1.
float trap_Characteristic_BFloat(int character, int index, float min, float max);
int trap_Characteristic_Integer(int character, int index);
int trap_Characteristic_BInteger(int character, int index, int min, int max);
void trap_Characteristic_String(int character, int index, char* buf, int size);
int trap_BotAllocChatState(void);
void trap_BotFreeChatState(int handle);
void trap_BotQueueConsoleMessage(int chatstate, int type, char* message);
void trap_BotRemoveConsoleMessage(int chatstate, int handle);
// Fills cm and returns the message's handle, or 0 if none waits. The message stays queued until
// trap_BotRemoveConsoleMessage gets that handle.
int trap_BotNextConsoleMessage(int chatstate, void* cm);
int trap_BotNumConsoleMessages(int chatstate);
void trap_BotInitialChat(int chatstate, char* type, int mcontext, char* var0, char* var1,
                         char* var2, char* var3, char* var4, char* var5, char* var6, char* var7);
int trap_BotReplyChat(int chatstate, char* message, int mcontext, int vcontext, char* var0,
                      char* var1, char* var2, char* var3, char* var4, char* var5, char* var6,
                      char* var7);
int trap_BotChatLength(int chatstate);
// The initial and reply chat calls only compose a line inside the chat state; this is the step
// that sends it.
void trap_BotEnterChat(int chatstate, int client, int sendto);
int trap_StringContains(char* str1, char* str2, int casesensitive);
// context is a bit mask of the template groups to try. On success match holds the result, from
// which trap_BotMatchVariable copies out the parts.
int trap_BotFindMatch(char* str, void* match, unsigned long context);
void trap_BotMatchVariable(void* match, int variable, char* buf, int size);
void trap_UnifyWhiteSpaces(char* string);
// Edits string in place and receives no size, so the caller must leave room for a longer
// replacement.
void trap_BotReplaceSynonyms(char* string, unsigned long context);
int trap_BotLoadChatFile(int chatstate, char* chatfile, char* chatname);
void trap_BotSetChatGender(int chatstate, int gender);
void trap_BotSetChatName(int chatstate, char* name);
void trap_BotResetGoalState(int goalstate);
void trap_BotResetAvoidGoals(int goalstate);
void trap_BotPushGoal(int goalstate, void* goal);
void trap_BotPopGoal(int goalstate);
void trap_BotEmptyGoalStack(int goalstate);
void trap_BotDumpAvoidGoals(int goalstate);
void trap_BotDumpGoalStack(int goalstate);
void trap_BotGoalName(int number, char* name, int size);
// Copies the goal without removing it; trap_BotPopGoal does the removal.
int trap_BotGetTopGoal(int goalstate, void* goal);
int trap_BotGetSecondGoal(int goalstate, void* goal);
int trap_BotChooseLTGItem(int goalstate, vec3_t origin, int* inventory, int travelflags);
// maxtime limits the detour for a nearby item, judged against the long-term goal in ltg. A chosen
// item is pushed on the goal stack, above that goal.
int trap_BotChooseNBGItem(int goalstate, vec3_t origin, int* inventory, int travelflags, void* ltg,
                          float maxtime);
int trap_BotTouchingGoal(vec3_t origin, void* goal);
int trap_BotItemGoalInVisButNotVisible(int viewer, vec3_t eye, vec3_t viewangles, void* goal);
// Begin with index -1 and pass each result back to find further items of the same name; a negative
// result ends the search.
int trap_BotGetLevelItemGoal(int index, char* classname, void* goal);
float trap_BotAvoidGoalTime(int goalstate, int number);
void trap_BotInitLevelItems(void);
void trap_BotUpdateEntityItems(void);
int trap_BotLoadItemWeights(int goalstate, char* filename);
void trap_BotFreeItemWeights(int goalstate);
void trap_BotSaveGoalFuzzyLogic(int goalstate, char* filename);
int trap_BotAllocGoalState(int state);
void trap_BotFreeGoalState(int handle);
void trap_BotResetMoveState(int movestate);
void trap_BotMoveToGoal(void* result, int movestate, void* goal, int travelflags);
int trap_BotMoveInDirection(int movestate, vec3_t dir, float speed, int type);
void trap_BotResetAvoidReach(int movestate);
void trap_BotResetLastAvoidReach(int movestate);
int trap_BotReachabilityArea(vec3_t origin, int testground);
int trap_BotMovementViewTarget(int movestate, void* goal, int travelflags, float lookahead,
                               vec3_t target);
int trap_BotAllocMoveState(void);
void trap_BotFreeMoveState(int handle);
// Loads the bot's current situation into the move state, so call it before trap_BotMoveToGoal in
// the same think step.
void trap_BotInitMoveState(int handle, void* initmove);
void trap_BotInitAvoidReach(int handle);
int trap_BotChooseBestFightWeapon(int weaponstate, int* inventory);
void trap_BotGetWeaponInfo(int weaponstate, int weapon, void* weaponinfo);
int trap_BotLoadWeaponWeights(int weaponstate, char* filename);
int trap_BotAllocWeaponState(void);
void trap_BotFreeWeaponState(int weaponstate);
void trap_BotResetWeaponState(int weaponstate);
// Picks two parents and a child slot from the numranks scores and returns them through the
// pointers, ready for trap_BotInterbreedGoalFuzzyLogic.
int trap_GeneticParentsAndChildSelection(int numranks, float* ranks, int* parent1, int* parent2,
                                         int* child);
void trap_BotInterbreedGoalFuzzyLogic(int parent1, int parent2, int child);
void trap_BotMutateGoalFuzzyLogic(int goalstate, float range);
int trap_BotGetNextCampSpotGoal(int num, void* goal);
int trap_BotGetMapLocationGoal(char* name, void* goal);
int trap_BotNumInitialChats(int chatstate, char* type);
void trap_BotGetChatMessage(int chatstate, char* buf, int size);
void trap_BotRemoveFromAvoidGoals(int goalstate, int number);
int trap_BotPredictVisiblePosition(vec3_t origin, int areanum, void* goal, int travelflags,
                                   vec3_t target);
int trap_PC_LoadSource(const char* filename);
int trap_PC_FreeSource(int handle);
// Returns 0 when no token is left. trap_PC_UnReadToken puts the last one back, and the handle
// stays valid until trap_PC_FreeSource.
int trap_PC_ReadToken(int handle, pc_token_t* pc_token);
int trap_PC_SourceFileAndLine(int handle, char* filename, int* line);
int trap_PC_UnReadToken(int handle);
void trap_PbStat(int clientNum, char* category, char* values);
// The length is explicit, so buf may contain zero bytes; trap_MessageStatus tells how the sending
// is going.
void trap_SendMessage(int clientNum, char* buf, int buflen);
messageStatus_t trap_MessageStatus(int clientNum);
