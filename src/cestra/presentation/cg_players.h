// Players on screen and server text: server commands, configuration strings, client
// information and characters, player animation and rendering, the entity pass and the
// pose presentation.
#pragma once

#include "bg_items.h"
#include "cg_local.h"

// configuration string indexes the client acts on
#define CS_SERVERINFO_INDEX        0
#define CS_MUSIC_INDEX             2
#define CS_WARMUP                  5
#define CS_VOTE_TIME               6
#define CS_VOTE_STRING             7
#define CS_VOTE_YES                8
#define CS_VOTE_NO                 9
#define CS_LEVEL_START_TIME        11
#define CS_INTERMISSION            12
#define CS_MULTI_INFO              13
#define CS_SCREENFADE              17
#define CS_FOGVARS                 18
#define CS_SKYBOXORG               19
#define CS_TAGCONNECTS             829
#define MAX_TAGCONNECTS            64
#define CS_KORVINFO                21
#define CS_FIRSTBLOOD              22
#define CS_ROUNDSCORES1            23
#define CS_ROUNDSCORES2            24
#define CS_MUSIC_QUEUE             27
#define CS_VERSIONINFO             30
#define CS_REINFSEEDS              31
#define CS_GLOBALFOGVARS           33
#define CS_AXIS_MAPS_XP            34
#define CS_ALLIED_MAPS_XP          35
#define CS_INTERMISSION_START_TIME 36
#define CS_CHARGETIMES             38
#define CS_FILTERCAMS              39
#define CS_VKR_POSE                40
#define CS_MULTI_SPAWNTARGETS      753
#define CS_OID_DATA                787
#define MAX_OID_TRIGGERS           18
#define MAX_SPAWN_TARGETS          16
#define CS_MODELS                  64
#define CS_SOUNDS                  320
#define CS_SHADERS                 576
#define CS_SHADERSTATE             608
#define CS_SKINS                   609
#define CS_CHARACTERS              673
#define CS_PLAYERS                 689
#define CS_MAX_INDEX               1024

#define GT_KORV_LMS_CLIENT    5
#define UIMENU_KM_TAPOUT      12
#define UIMENU_KM_TAPOUT_LMS  13
#define FOG_MAP               4
#define FOG_SERVER            5
#define FOG_CMD_SWITCHFOG     10
#define CHAN_ANNOUNCER_CLIENT 7
#define GT_KORV_LMS           GT_KORV_LMS_CLIENT

#define ET_EVENTS_CLIENT   67
#define ET_RADAR_RECORD    61
#define ET_EXPLOSIVE_MODEL 65

// entity flags of player rendering
#define CG_EF_NODRAW     0x00000040
#define CG_EF_FIRING     0x00000080
#define CG_EF_CROUCHING  0x00000010
#define CG_EF_ZOOMING    0x00040000
#define CG_EF_TAGCONNECT 0x00008000
#define CG_EF_PATH_LINK  0x00020000

// --- server commands
void CG_ServerCommand(void);
const char* CG_LocalizeServerCommand(const char* text);
void CG_MapRestart(void);
void CG_ParsePortalPos(void);
void CG_ParseScreenFade(void);
void CG_ParseGlobalFog(void);

// --- configuration strings
void CG_ConfigStringModified(void);
void CG_ParseKorvinfo(void);
void CG_ParseWarmup(void);
void CG_ChargeTimesChanged(void);
void CG_ParseFog(void);
void CG_SetConfigValues(void);
void CG_ParseReinforcementTimes(const char* text);
void CG_ParseTeamXPs(int n);
void CG_ShaderStateChanged(void);
void CG_ParseOIDInfo(int num);
void CG_ParseOIDInfos(void);
void CG_ParseSpawns(void);
extern int vkrSmokeNewBBox;

// --- client information and characters
void CG_NewClientInfo(int clientNum);
kboolean CG_RegisterCharacter(const char* characterFile, bg_character_t* character);
void CG_RegisterPlayerClasses(void);
bg_character_t* CG_CharacterForClientinfo(clientInfo_t* ci, centity_t* cent);
bg_character_t* CG_CharacterForPlayerstate(playerState_t* ps);
// the class record drawn for a client as seen on an entity (a corpse's, a disguise's)
bg_playerclass_t* CG_PlayerClassForClientinfo(clientInfo_t* ci, centity_t* cent);
kboolean CG_IsCrouchingAnim(animModelInfo_t* animModelInfo, int animNum);

// --- animation
void CG_RunLerpFrame(centity_t* cent, clientInfo_t* ci, lerpFrame_t* lf, int newAnimation,
                     float speedScale);
void CG_RunLerpFrameRate(clientInfo_t* ci, lerpFrame_t* lf, int newAnimation, centity_t* cent,
                         int recursion);
void CG_ClearLerpFrameRate(centity_t* cent, clientInfo_t* ci, lerpFrame_t* lf, int animationNumber);
void CG_AnimPlayerConditions(bg_character_t* character, centity_t* cent);
void CG_PlayerAnimation(centity_t* cent, refEntity_t* body);
void CG_PlayerAngles(centity_t* cent, vec3_t legs[3], vec3_t torso[3], vec3_t head[3]);
void CG_SwingAngles(float destination, float swingTolerance, float clampTolerance, float speed,
                    float* angle, int* swinging);
// a vector as "(x y z)" with six decimals, in one of eight rotating buffers
const char* vtosf(const vec3_t v);

// --- player rendering and the entity pass
void CG_Player(centity_t* cent);
void CG_ResetPlayerEntity(centity_t* cent);
void CG_CalcEntityVisibility(centity_t* cent);
kboolean CG_VKRVisibilityTrace(const vec3_t point);
void CG_ProcessEntity(centity_t* cent);
kboolean CG_AddCEntity_Filter(centity_t* cent);
void CG_AddCEntity(centity_t* cent);
// places the entity on the parent's first such tag; false, leaving it, when there is none
kboolean CG_PositionEntityOnFoundTag(refEntity_t* entity, const refEntity_t* parent,
                                     const char* tagName);
void CG_RegisterPlayerMedia(void);
// world pieces of the entity pass
void CG_RegisterEntityMedia(void);
void CG_ConstructionLook(const entityState_t* es, refEntity_t* ent);
void CG_ExplosiveModel(centity_t* cent);
void CG_ConstructibleModel(centity_t* cent);
void CG_RailBeam(centity_t* cent);
void CG_SmokePuffer(centity_t* cent);
void CG_SpeakerEntity(centity_t* cent);
void CG_PortalSurface(centity_t* cent);
void CG_CameraSpotlight(centity_t* cent);
void CG_TrapEntity(centity_t* cent);
void CG_PropEntity(centity_t* cent);
void CG_TripwireBomb(centity_t* cent);
void CG_Beam_2(centity_t* cent);
// team-mates and spotted enemies for the compass, from a radar record entity
void CG_RadarRecord(centity_t* cent);
void CG_PlayerFloatSpriteDepthHack(centity_t* cent, qhandle_t shader, int height);
kboolean CG_GetTag(int clientNum, const char* tagname, orientation_t* orientation);
kboolean CG_GetWeaponTag(int clientNum, const char* tagname, orientation_t* orientation);
void CG_GetBleedOrigin(vec3_t head_origin, vec3_t body_origin, int fleshEntityNum);

// --- pose presentation
void CG_VKRPresentationInit(void);
void CG_VKRPresentationRestart(void);
void CG_VKRPresentationRememberModel(animModelInfo_t* model);
void CG_VKRPresentationRegister(bg_character_t* character, const bg_characterDef_t* definition);
void CG_VKRPresentationManifestChanged(void);
int CG_VKRPresentationPrepare(centity_t* cent, bg_character_t* character, refEntity_t* body,
                              refEntity_t* head);
// what drawing at the presented origin replaced on the entity
typedef struct
{
    vec3_t origin;
    int visible;
    int visibilityUntil;
    int active;
} vkrPresentationOriginScope_t;
void CG_VKRPresentationBeginOrigin(centity_t* cent, const vec3_t origin,
                                   vkrPresentationOriginScope_t* scope);
void CG_VKRPresentationEndOrigin(centity_t* cent, vkrPresentationOriginScope_t* scope);

// --- services of the other folders
void CG_CenterPrint(const char* str, int y, int charWidth);
void CG_PriorityCenterPrint(const char* str, int y, int charWidth, int priority);
void CG_AddPMItem(int type, const char* message, qhandle_t shader);
void CG_ForceTapOut_f(void);
void CG_StatsDebugAddText(const char* text);
void CG_ParseMapEntityInfo(int axisNumber, int alliedNumber);
kboolean CG_Debriefing_ServerCommand(const char* cmd);
void CG_AddEntityEffects(centity_t* cent);
void CG_AddRefEntityWithPowerups(refEntity_t* ent, int powerups, int team, entityState_t* es,
                                 const vec3_t fireRiseDir);
void CG_TransformToCommandMapCoord(float* coord_x, float* coord_y);
// the world place (and axes) of the startIndex-th occurrence of a tag; its index, or negative
int CG_GetOriginForTag(centity_t* cent, refEntity_t* parent, const char* tagName, int startIndex,
                       vec3_t org, vec3_t axis[3]);
