// Event ids and message ids with their payload records. Events travel from the
// server to the library (and inside the library); messages are questions the
// library asks the server, answered in the same record.
#pragma once

#include "BotTypes.h"

// Numbers the events and messages and lays out their payload records. The two number lines both
// start at 0 and overlap, so an id means nothing until it is known which kind it is: 35 is
// MESSAGE_SPAWN as an event and ND_MSG_GETGUNHEALTH as a message. The base-game enums go on from
// the last generic value, so a new generic id shifts those after it, and both sides must be
// rebuilt together. A payload travels as pointer and size in a MessageHelper, whose Get checks the
// size but not the id, so the reader must look at the id first.
enum
{
    EVENT_ID_UNDEFINED = 0,
    // The FIRST and LAST names are markers that use up values of their own, so the real ids of a
    // group lie strictly between them: game ids run from 5 to 19, between the markers 4 and 20.
    SYSTEM_ID_FIRST,
    SYSTEM_SCRIPT_CHANGED,
    SYSTEM_ID_LAST,
    GAME_ID_FIRST,
    GAME_STARTGAME,
    GAME_ENDGAME,
    GAME_NEWROUND,
    GAME_ENDROUND,
    GAME_CLEARGOALS,
    GAME_CLIENTCONNECTED,
    GAME_CLIENTDISCONNECTED,
    GAME_ENTITYCREATED,
    GAME_ENTITYDELETED,
    GAME_START_TRAINING,
    GAME_GRAVITY,
    GAME_CHEATS,
    GAME_SCRIPTSIGNAL,
    GAME_SOUND,
    GAME_ADD_ENTITY_CONNECTION,
    GAME_ID_LAST,
    // This marker and EVENT_ID_LAST (21 and 73) enclose the action, goal, message and percept
    // groups. System and game ids lie below 21, so a range test against this pair leaves them out.
    EVENT_ID_FIRST,
    ACTION_ID_FIRST,
    ACTION_WEAPON_FIRE,
    ACTION_WEAPON_CHANGE,
    ACTION_ID_LAST,
    GOAL_ID_FIRST,
    GOAL_SUCCESS,
    GOAL_FAILED,
    GOAL_ABORTED,
    PATH_SUCCESS,
    PATH_FAILED,
    AIM_SUCCESS,
    GOAL_ID_LAST,
    MESSAGE_ID_FIRST,
    MESSAGE_SPAWN,
    MESSAGE_CHANGETEAM,
    MESSAGE_INVALIDTEAM,
    MESSAGE_INVALIDCLASS,
    MESSAGE_CHANGECLASS,
    MESSAGE_DEATH,
    MESSAGE_HEALED,
    MESSAGE_REVIVED,
    MESSAGE_KILLEDSOMEONE,
    MESSAGE_ADDWEAPON,
    MESSAGE_REMOVEWEAPON,
    MESSAGE_RESETWEAPONS,
    MESSAGE_REFRESHWEAPON,
    MESSAGE_REFRESHALLWEAPONS,
    MESSAGE_SPECTATED,
    MESSAGE_AIMCOMPLETED,
    MESSAGE_SCRIPTMSG,
    MESSAGE_PROXIMITY_TRIGGER,
    MESSAGE_DYNAMIC_PATHS_CHANGED,
    MESSAGE_ENT_ENTER_RADIUS,
    MESSAGE_ENT_LEAVE_RADIUS,
    MESSAGE_MG_ENTER_RADIUS,
    MESSAGE_MG_LEAVE_RADIUS,
    MESSAGE_ID_LAST,
    PERCEPT_ID_FIRST,
    PERCEPT_FEEL_PLAYER_USE,
    PERCEPT_FEEL_PAIN,
    PERCEPT_HEAR_VOICEMACRO,
    PERCEPT_HEAR_GLOBALVOICEMACRO,
    PERCEPT_HEAR_TEAMVOICEMACRO,
    PERCEPT_HEAR_PRIVATEVOICEMACRO,
    PERCEPT_HEAR_GLOBALCHATMSG,
    PERCEPT_HEAR_TEAMCHATMSG,
    PERCEPT_HEAR_PRIVCHATMSG,
    PERCEPT_HEAR_GROUPCHATMSG,
    PERCEPT_HEAR_SOUND,
    PERCEPT_SENSE_ENTITY,
    PERCEPT_ID_LAST,
    EVENT_ID_LAST,
    EVENT_NUM_EVENTS,
};

enum eND_Events
{
    // Works out at 74, the generic event count, so the first base-game event proper is 75. Generic
    // events must be added before EVENT_NUM_EVENTS, or they would collide with these.
    ND_EVENT_BEGIN = EVENT_NUM_EVENTS,
    ND_EVENT_PRETRIGGER_MINE,
    ND_EVENT_POSTTRIGGER_MINE,
    ND_EVENT_MORTAR_IMPACT,
    ND_EVENT_FIRETEAM_CREATED,
    ND_EVENT_FIRETEAM_DISBANDED,
    ND_EVENT_FIRETEAM_JOINED,
    ND_EVENT_FIRETEAM_LEFT,
    ND_EVENT_FIRETEAM_INVITED,
    ND_EVENT_FIRETEAM_PROPOSAL,
    ND_EVENT_FIRETEAM_WARNED,
    ND_EVENT_RECIEVEDAMMO,
    ND_EVENT_END,
};

// event payloads
struct Event_SystemScriptUpdated
{
    obint32 m_ScriptKey;
};
struct Event_SystemClientConnected
{
    int m_GameId;
    obBool m_IsBot;
    int m_DesiredClass;
    int m_DesiredTeam;
};
struct Event_SystemClientDisConnected
{
    int m_GameId;
};
struct Event_EntityCreated
{
    GameEntity m_Entity;
    // Holds the ENT_CAT_ values as bit numbers, not as masks, so that one entity can be in several
    // categories at once. A pickup that is also a weapon pickup has bits 4 and 6 set, which is
    // 0x50.
    BitFlag32 m_EntityCategory;
    int m_EntityClass;
};
struct Event_EntityDeleted
{
    GameEntity m_Entity;
};
struct Event_SystemGravity
{
    float m_Gravity;
};
struct Event_SystemCheats
{
    obBool m_Enabled;
};
struct Event_ScriptSignal
{
    // Text is held inside the record instead of behind a pointer, so nobody has to own or free it.
    // The 64 bytes leave room for 63 characters and the terminator.
    char m_SignalName[64];
};
struct Event_Sound
{
    char m_SoundName[64];
    float m_Origin[3];
    GameEntity m_Source;
    int m_SoundType;
};
struct Event_WeaponFire
{
    int m_WeaponId;
    FireMode m_FireMode;
    GameEntity m_Projectile;
};
struct Event_WeaponChanged
{
    int m_WeaponId;
};
struct Event_ChangeTeam
{
    int m_NewTeam;
};
struct Event_ChangeClass
{
    int m_NewClass;
};
// Has the same layout as Event_KilledSomeone, one handle and 32 characters, 36 bytes in all. Get
// would hand out either record for the other's payload, so only the event id tells victim from
// killer.
struct Event_Death
{
    GameEntity m_WhoKilledMe;
    char m_MeansOfDeath[32];
};
struct Event_KilledSomeone
{
    GameEntity m_WhoIKilled;
    char m_MeansOfDeath[32];
};
struct Event_Healed
{
    GameEntity m_WhoHealedMe;
};
struct Event_Revived
{
    GameEntity m_WhoRevivedMe;
};
struct Event_AddWeapon
{
    int m_WeaponId;
};
struct Event_RemoveWeapon
{
    int m_WeaponId;
};
struct Event_RefreshWeapon
{
    obint32 m_WeaponId;
};
struct Event_Spectated
{
    int m_WhoSpectatingMe;
};
struct Event_ScriptMessage
{
    char m_MessageName[64];
    char m_MessageData1[64];
    char m_MessageData2[64];
    char m_MessageData3[64];
};
struct Event_ProximityTrigger
{
    // Unsigned 32-bit state first, then a 4-byte handle and three floats: 20 bytes with no padding
    // on either pointer size.
    obuint32 m_OwnerState;
    GameEntity m_Entity;
    float m_Position[3];
};
struct Event_DynamicPathsChanged
{
    int m_TeamMask;
    int m_NavId;
    // Stands at offset 8 after two ints, which keeps the 64-bit field aligned without a gap.
    // Putting another int before it would open one.
    obuint64 m_NavFlags;
};
struct Event_EntEnterRadius
{
    GameEntity m_Entity;
};
struct Event_EntLeaveRadius
{
    GameEntity m_Entity;
};
struct Event_PlayerUsed
{
    GameEntity m_WhoDidIt;
};
struct Event_TakeDamage
{
    GameEntity m_Inflictor;
};
struct Event_VoiceMacro
{
    GameEntity m_WhoSaidIt;
    char m_MacroString[64];
};
struct Event_ChatMessage
{
    GameEntity m_WhoSaidIt;
    char m_Message[512];
};
struct Event_EntitySensed
{
    int m_EntityClass;
    GameEntity m_Entity;
};
struct Event_TriggerMine_ND
{
    GameEntity m_MineEntity;
};
struct Event_MortarImpact_ND
{
    float m_Position[3];
};
struct Event_FireTeamCreated
{
    int m_FireTeamNum;
};
struct Event_FireTeamJoined
{
    GameEntity m_TeamLeader;
};
struct Event_FireTeamInvited
{
    GameEntity m_TeamLeader;
};
struct Event_FireTeamProposal
{
    GameEntity m_Invitee;
};
struct Event_FireTeamWarning
{
    GameEntity m_WarnedBy;
};
struct Event_Ammo
{
    GameEntity m_WhoDoneIt;
};
// passed through to the path planner without being read here
struct Event_EntityConnection
{
    GameEntity m_Entity;
    float m_SrcPos[3];
    float m_DstPos[3];
    // The fields before this one fill 28 bytes, so an ABI that aligns 64-bit integers to 8 inserts
    // 4 bytes here. Both sides must therefore be built with the same alignment rules.
    obuint64 m_NavFlags;
    int m_Team;
};

// message ids: generic ones up to 30, base-game ones from 30
enum
{
    GEN_MSG_NONE = 0,
    GEN_MSG_ADDBOT,
    GEN_MSG_KICKBOT,
    GEN_MSG_ISALIVE,
    GEN_MSG_ISRELOADING,
    GEN_MSG_ISREADYTOFIRE,
    GEN_MSG_ISALLIED,
    GEN_MSG_ISOUTSIDE,
    GEN_MSG_CHANGENAME,
    GEN_MSG_GETEQUIPPEDWEAPON,
    GEN_MSG_GETMOUNTEDWEAPON,
    GEN_MSG_GETWEAPONLIMITS,
    GEN_MSG_GETHEALTHARMOR,
    GEN_MSG_GETMAXSPEED,
    GEN_MSG_GETFLAGSTATE,
    GEN_MSG_GETCONTROLLINGTEAM,
    GEN_MSG_GAMESTATE,
    GEN_MSG_ENTITYSTAT,
    GEN_MSG_TEAMSTAT,
    GEN_MSG_WPCHARGED,
    GEN_MSG_WPHEATLEVEL,
    GEN_MSG_ENTITYKILL,
    GEN_MSG_SERVERCOMMAND,
    GEN_MSG_PLAYSOUND,
    GEN_MSG_STOPSOUND,
    GEN_MSG_SCRIPTEVENT,
    GEN_MSG_GOTOWAYPOINT,
    GEN_MSG_VEHICLEINFO,
    GEN_MSG_MOVERAT,
    GEN_MSG_SETLOADOUT,
    GEN_MSG_END,
};

enum eND_Msgs
{
    // Starts at 30, the value of GEN_MSG_END, so the first base-game message proper is 31. Generic
    // messages belong before GEN_MSG_END, and adding one moves the whole range below.
    ND_MSG_BEGIN = GEN_MSG_END,
    ND_MSG_GOTOLIMBO,
    ND_MSG_ISMEDICNEAR,
    ND_MSG_ISWAITINGFORMEDIC,
    ND_MSG_REINFORCETIME,
    ND_MSG_GETGUNHEALTH,
    ND_MSG_GETGUNHEAT,
    ND_MSG_ISGUNMOUNTED,
    ND_MSG_ISGUNREPAIRABLE,
    ND_MSG_MOUNTEDMG42INFO,
    ND_MSG_WPOVERHEATED,
    ND_MSG_PICKWEAPON,
    ND_MSG_PICKWEAPON2,
    ND_MSG_GETHINT,
    ND_MSG_CHANGESPAWNPOINT,
    ND_MSG_GHASFLAG,
    ND_MSG_GCONSTRUCTABLE,
    ND_MSG_GDYNDESTROYABLE,
    ND_MSG_GSATDESTROYABLE,
    ND_MSG_GEXPLOSIVESTATE,
    ND_MSG_GCANBEGRABBED,
    ND_MSG_GNUMTEAMMINES,
    ND_MSG_CABINETDATA,
    ND_MSG_SKILLLEVEL,
    ND_MSG_FIRETEAM_CREATE,
    ND_MSG_FIRETEAM_DISBAND,
    ND_MSG_FIRETEAM_LEAVE,
    ND_MSG_FIRETEAM_APPLY,
    ND_MSG_FIRETEAM_INVITE,
    ND_MSG_FIRETEAM_WARN,
    ND_MSG_FIRETEAM_KICK,
    ND_MSG_FIRETEAM_PROPOSE,
    ND_MSG_FIRETEAM_INFO,
    ND_MSG_GETGAMETYPE,
    ND_MSG_SETCVAR,
    ND_MSG_GETCVAR,
    ND_MSG_DISABLEBOTPUSH,
    ND_MSG_END,
};

// generic message payloads
// team and class of a bot to add: a random one, or a random one only when unset
enum
{
    // These values equal OB_TEAM_SPECTATOR (-1) and OB_TEAM_ALL (-2), so they carry the random
    // meaning only in a request to add a bot and must not be passed on as team numbers.
    RANDOM_TEAM = -1,
    RANDOM_CLASS = -1,
    RANDOM_TEAM_IF_NO_TEAM = -2,
    RANDOM_CLASS_IF_NO_CLASS = -2,
};

struct Msg_Addbot
{
    int m_Team;
    int m_Class;
    char m_Name[64];
    char m_Model[64];
    char m_Skin[64];
    char m_SpawnPointName[64];
    char m_Profile[64];
};
struct Msg_Kickbot
{
    // The bot can be given by name or by game id. The record has no field that says which of the
    // two was filled in.
    char m_Name[64];
    int m_GameId;
};
struct Msg_IsAlive
{
    obBool m_IsAlive;
};
struct Msg_Reloading
{
    obBool m_Reloading;
};
struct Msg_ReadyToFire
{
    obBool m_Ready;
};
struct Msg_IsAllied
{
    // The entity goes in with the question and the field after it takes the answer, so the asker
    // must fill this one before sending and read the other only after the reply.
    GameEntity m_TargetEntity;
    obBool m_IsAllied;
};
struct Msg_IsOutside
{
    float m_Position[3];
    obBool m_IsOutside;
};
struct Msg_ChangeName
{
    char m_NewName[64];
};
struct WeaponStatus
{
    int m_WeaponId;
};
struct WeaponLimits
{
    // The centre is a direction of three floats, while the four limits that follow are single
    // angles. They mean something only when m_Limited is True.
    float m_CenterFacing[3];
    float m_MinYaw;
    float m_MaxYaw;
    float m_MinPitch;
    float m_MaxPitch;
    int m_WeaponId;
    obBool m_Limited;
};
struct Msg_HealthArmor
{
    int m_CurrentHealth;
    int m_MaxHealth;
    int m_CurrentArmor;
    int m_MaxArmor;
};
struct Msg_PlayerMaxSpeed
{
    float m_MaxSpeed;
};
struct Msg_FlagState
{
    FlagState m_FlagState;
    GameEntity m_Owner;
};
struct ControllingTeam
{
    int m_ControllingTeam;
};
struct Msg_GameState
{
    GameState m_GameState;
    float m_TimeLeft;
};
struct Msg_EntityStat
{
    char m_StatName[64];
    // The answer is a tagged value, so the asker must look at m_DataType before picking a union
    // member. It stays dtNone, as constructed, if nothing filled it in.
    obUserData m_Result;
};
struct Msg_TeamStat
{
    int m_Team;
    char m_StatName[64];
    obUserData m_Result;
};
struct WeaponCharged
{
    int m_Weapon;
    FireMode m_FireMode;
    obBool m_IsCharged;
    obBool m_IsCharging;
};
struct WeaponHeatLevel
{
    FireMode m_FireMode;
    float m_CurrentHeat;
    float m_MaxHeat;
};
struct Msg_KillEntity
{
    GameEntity m_WhoToKill;
};
struct Msg_ServerCommand
{
    char m_Command[256];
};
struct Event_PlaySound
{
    // An outgoing request in spite of its Event_ name: it stands with the message payloads. Its
    // name field is 128 bytes, twice that of Event_Sound, so copying from here to there can need
    // cutting.
    char m_SoundName[128];
};
struct Event_StopSound
{
    char m_SoundName[128];
};
struct Event_ScriptEvent
{
    char m_FunctionName[64];
    char m_EntityName[64];
    char m_Param1[64];
    char m_Param2[64];
    char m_Param3[64];
};
struct Msg_GotoWaypoint
{
    char m_WaypointName[64];
    float m_Origin[3];
};
struct Msg_MoverAt
{
    float m_Position[3];
    float m_Under[3];
    GameEntity m_Entity;
};
// passed through to the caller without being read here
struct VehicleInfo
{
    int m_Type;
    GameEntity m_Entity;
    GameEntity m_Weapon;
    GameEntity m_Driver;
    int m_VehicleHealth;
    int m_VehicleMaxHealth;
    float m_Armor;
};

// base-game payloads: laid out without tail padding on every ABI
#pragma pack(push, 4)
struct ND_GoLimbo
{
    obBool m_GoLimbo;
};
struct ND_MedicNear
{
    obBool m_MedicNear;
};
struct ND_WaitingForMedic
{
    obBool m_WaitingForMedic;
};
struct ND_ReinforceTime
{
    int m_ReinforceTime;
};
struct ND_MG42Health
{
    GameEntity m_MG42Entity;
    int m_Health;
};
struct ND_WeaponHeatLevel
{
    GameEntity m_Entity;
    int m_Current;
    int m_Max;
};
struct ND_MG42MountedPlayer
{
    GameEntity m_MG42Entity;
    GameEntity m_MountedEntity;
};
struct ND_MG42MountedRepairable
{
    GameEntity m_MG42Entity;
    obBool m_Repairable;
};
struct ND_MG42Info
{
    float m_CenterFacing[3];
    float m_MinHorizontalArc;
    float m_MaxHorizontalArc;
    float m_MinVerticalArc;
    float m_MaxVerticalArc;
};
struct ND_WeaponOverheated
{
    ND_Weapon m_Weapon;
    obBool m_IsOverheated;
};
struct ND_SelectWeapon
{
    ND_Weapon m_Selection;
    obBool m_Good;
};
struct ND_CursorHint
{
    int m_Type;
    int m_Value;
};
struct ND_SpawnPoint
{
    int m_SpawnPoint;
};
struct ND_HasFlag
{
    obBool m_HasFlag;
};
struct ND_ConstructionState
{
    GameEntity m_Constructable;
    // Shares its enum with ND_Destroyable, where the same numbers have other names: 0 is
    // CONST_BUILT here and CONST_NOTDESTROYABLE there. The record type decides which reading
    // applies.
    ConstructableState m_State;
};
struct ND_Destroyable
{
    GameEntity m_Entity;
    ConstructableState m_State;
};
struct ND_ExplosiveState
{
    GameEntity m_Explosive;
    ExplosiveState m_State;
};
struct ND_CanBeGrabbed
{
    GameEntity m_Entity;
    obBool m_CanBeGrabbed;
};
struct ND_TeamMines
{
    int m_Current;
    int m_Max;
};
struct ND_CabinetData
{
    int m_CurrentAmount;
    int m_MaxAmount;
    int m_Rate;
};
struct ND_PlayerSkills
{
    // Indexed by the eND_Skills values 0 to 6. A new skill makes the record longer, and Get then
    // refuses a block sent with the old size.
    int m_Skill[ND_SKILLS_NUM_SKILLS];
};
struct ND_FireTeamApply
{
    int m_FireTeamNum;
};
struct ND_FireTeam
{
    GameEntity m_Target;
};
struct ND_FireTeamInfo
{
    obBool m_InFireTeam;
    GameEntity m_Leader;
    // The record carries no count of members, so a reader has to go through the slots and test the
    // handles. A default-constructed slot is an invalid handle.
    GameEntity m_Members[64];
    int m_FireTeamNum;
};
struct ND_GameType
{
    int m_GameType;
};
struct ND_CvarSet
{
    // Unlike the fixed text arrays elsewhere, both fields are bare pointers. The record does not
    // own the text, so it must stay alive until the message has been handled.
    char* m_Cvar;
    char* m_Value;
};
struct ND_CvarGet
{
    // An 8-byte pointer and a 4-byte int make 12 bytes under the packing of 4. With natural
    // alignment the record would be rounded up to 16, and the size check below would fail.
    const char* m_Cvar;
    int m_Value;
};
struct ND_DisableBotPush
{
    int m_Push;
};
#pragma pack(pop)

// Two ints and five texts of 64 bytes: 8 + 320 = 328. These checks stop the build when a field is
// added or resized, before two sides with different layouts can meet.
static_assert(sizeof(Msg_Addbot) == 328, "add-bot record");
static_assert(sizeof(Msg_Kickbot) == 68, "kick-bot record");
static_assert(sizeof(WeaponLimits) == 36, "weapon limits");
static_assert(sizeof(Event_Sound) == 84, "sound event");
static_assert(sizeof(Event_ChatMessage) == 516, "chat event");
static_assert(sizeof(Event_ScriptEvent) == 320, "script event");
static_assert(sizeof(Msg_GotoWaypoint) == 76, "waypoint message");
// Two 4-byte fields, 64 handles of 4 bytes and one int: 8 + 256 + 4 = 268.
static_assert(sizeof(ND_FireTeamInfo) == 268, "fire team record");
static_assert(sizeof(VehicleInfo) == 28, "vehicle record");
#if UINTPTR_MAX == 0xFFFFFFFFFFFFFFFFu
static_assert(sizeof(Msg_EntityStat) == 96, "64-bit entity stat");
// The int and the name end at offset 68. Aligning the user data to 8 moves it to 72 and gives 104
// bytes, while packing to 4 leaves it at 68 and gives 100; either is accepted.
static_assert(sizeof(Msg_TeamStat) == 100 || sizeof(Msg_TeamStat) == 104, "64-bit team stat");
static_assert(sizeof(ND_CvarSet) == 16, "64-bit cvar set");
static_assert(sizeof(ND_CvarGet) == 12, "64-bit cvar get");
#endif
