// What the client module and the host share: the module's entry commands, the host's call
// numbers, and the host records the client reads and fills (game state, snapshots, renderer
// records). The host fixes every number; the record layouts are ours, defined once here for
// the module and the stand-in host alike.
#pragma once

#include "host_font.h"
#include "host_records.h"

// the value every host call ends with
#define CG_SYSCALL_TERMINATOR (-1337)

// Half of MAX_GENTITIES (1024), so one snapshot cannot carry every entity a level may hold.
#define MAX_ENTITIES_IN_SNAPSHOT 512
// One pool for all configuration strings: 16000 characters over MAX_CONFIGSTRINGS (1024) entries
// leaves under 16 each on average, terminators included, so a few long strings use up the room of
// many others.
#define MAX_GAMESTATE_CHARS      16000
#define MAX_MAP_AREA_BYTES       32
// Has to stay a power of two, because CMD_MASK is derived by subtracting one and works as a
// remainder only then.
#define CMD_BACKUP               64
// Turns a growing command number into a ring slot: 130 & 63 gives slot 2, the slot that commands
// 66 and 194 also map to.
#define CMD_MASK                 (CMD_BACKUP - 1)

// snapFlags bits
#define SNAPFLAG_NOT_ACTIVE  2
// Flags are separate bits to be tested with &, since a snapFlags of 6 carries both this one and
// SNAPFLAG_NOT_ACTIVE.
#define SNAPFLAG_SERVERCOUNT 4

// The configuration strings of one level: text at stringOffsets[i] inside stringData.
typedef struct
{
    // Offsets rather than pointers, so a gameState_t copied as a block still finds its strings in
    // its own stringData.
    int stringOffsets[MAX_CONFIGSTRINGS];
    char stringData[MAX_GAMESTATE_CHARS];
    int dataCount;
} gameState_t;

// One snapshot of the server's state as the client receives it.
typedef struct
{
    int snapFlags;
    int ping;
    int serverTime;
    byte areamask[MAX_MAP_AREA_BYTES];
    playerState_t ps;
    // Bounds the valid part of entities; a loop has to stop here and not at the array's capacity.
    int numEntities;
    // Held by value at 288 bytes each, so this array alone takes 147456 bytes and a snapshot_t is
    // a poor fit for the stack. The index here is not the entity number, which can exceed 511;
    // read it from the element's number field.
    entityState_t entities[MAX_ENTITIES_IN_SNAPSHOT];
    int numServerCommands;
    int serverCommandSequence;
} snapshot_t;

// --- renderer records

typedef enum
{
    // Values count up from 0, so a zeroed refEntity_t is of this type. Inserting a type in the
    // middle renumbers all that follow.
    RT_MODEL,
    RT_POLY,
    RT_SPRITE,
    RT_SPLASH,
    RT_BEAM,
    RT_RAIL_CORE,
    RT_RAIL_CORE_TAPER,
    RT_RAIL_RINGS,
    RT_LIGHTNING,
    RT_PORTALSURFACE,
    // Equals the number of types above (10) only while it stays last.
    RT_MAX_REF_ENTITY_TYPE
} refEntityType_t;

// One entity of the scene.
typedef struct
{
    // Holds a refEntityType_t value, declared int so that the field keeps its 32-bit width.
    int reType;
    int renderfx;
    qhandle_t hModel;
    qhandle_t frameModel;
    qhandle_t oldframeModel;
    qhandle_t torsoFrameModel;
    qhandle_t oldTorsoFrameModel;
    vec3_t lightingOrigin;
    float shadowPlane;
    // Zeroing the record leaves no identity matrix here: three zero vectors collapse the model to
    // a point, so the axes must be filled even for an unrotated entity.
    vec3_t axis[3];
    vec3_t torsoAxis[3];
    kboolean nonNormalizedAxes;
    vec3_t origin;
    int frame;
    int torsoFrame;
    vec3_t oldorigin;
    int oldframe;
    int oldTorsoFrame;
    // Weight of oldframe against frame: 0 shows frame alone, 1 oldframe alone, and 0.25 blends
    // three quarters of frame with one quarter of oldframe.
    float backlerp;
    float torsoBacklerp;
    int skinNum;
    qhandle_t customSkin;
    qhandle_t customShader;
    byte shaderRGBA[4];
    float shaderTexCoord[2];
    float shaderTime;
    float radius;
    float rotation;
    int fadeStartTime;
    int fadeEndTime;
    float hilightIntensity;
    int reFlags;
    int entityNum;
    // the way the flames of a burning model rise
    vec3_t fireRiseDir;
} refEntity_t;

// Fog settings of a view.
typedef struct
{
    int mode;
    int hint;
    int startTime;
    int finishTime;
    float color[4];
    float start;
    float end;
    // kboolean is a 4-byte int; a C++ bool here would shift the fields after it.
    kboolean useEndForClip;
    float density;
    kboolean registered;
    kboolean drawsky;
    kboolean clearscreen;
} glfog_t;

// One view to render.
typedef struct
{
    int x, y, width, height;
    float fov_x, fov_y;
    vec3_t vieworg;
    vec3_t viewaxis[3];
    int time;
    int rdflags;
    // Same size as the areamask of snapshot_t, so the mask of a snapshot can be copied over whole.
    byte areamask[MAX_MAP_AREA_BYTES];
    glfog_t glfog;
} refdef_t;

// One vertex of a scene polygon.
typedef struct
{
    vec3_t xyz;
    float st[2];
    // Four bytes that fill one 32-bit word, making the vertex 24 bytes (12 + 8 + 4) with no
    // padding between array elements.
    byte modulate[4];
} polyVert_t;

typedef enum
{
    GLHW_GENERIC,
    GLHW_3DFX_2D3D,
    GLHW_RIVA128,
    GLHW_RAGEPRO,
    GLHW_PERMEDIA2
} glHardwareType_t;

// The host's renderer description; the video size and the hardware type matter here.
typedef struct
{
    // The four text buffers take 7168 bytes (3 * 1024 + 4096) ahead of maxTextureSize, so a change
    // to MAX_STRING_CHARS moves every numeric field below.
    char renderer_string[MAX_STRING_CHARS];
    char vendor_string[MAX_STRING_CHARS];
    char version_string[MAX_STRING_CHARS];
    char extensions_string[4 * MAX_STRING_CHARS];
    int maxTextureSize;
    int maxActiveTextures;
    int colorBits;
    int depthBits;
    int stencilBits;
    int vidWidth;
    int vidHeight;
    float windowAspect;
    int displayFrequency;
    int isFullscreen;
    // A glHardwareType_t value kept as int for a fixed width.
    int hardwareType;
} glconfig_t;

typedef enum
{
    STEREO_CENTER,
    STEREO_LEFT,
    STEREO_RIGHT
} stereoFrame_t;

// --- entry commands of the client module
typedef enum
{
    // Numbers are written out because both sides must agree on them; reordering the lines is
    // harmless, changing a value is not.
    CG_INIT = 0,
    CG_SHUTDOWN = 1,
    CG_CONSOLE_COMMAND = 2,
    CG_DRAW_ACTIVE_FRAME = 3,
    CG_CROSSHAIR_PLAYER = 4,
    CG_LAST_ATTACKER = 5,
    CG_KEY_EVENT = 6,
    CG_MOUSE_EVENT = 7,
    CG_EVENT_HANDLING = 8,
    CG_GET_TAG = 9,
    CG_CHECKEXECKEY = 10,
    CG_WANTSBINDKEYS = 11,
    CG_MESSAGERECEIVED = 12
} cgHostCommand_t;

// --- host call numbers of the client module
typedef enum
{
    CG_PRINT = 0,
    CG_ERROR = 1,
    CG_MILLISECONDS = 2,
    CG_CVAR_REGISTER = 3,
    CG_CVAR_UPDATE = 4,
    CG_CVAR_SET = 5,
    CG_CVAR_VARIABLESTRINGBUFFER = 6,
    CG_CVAR_LATCHEDVARIABLESTRINGBUFFER = 7,
    CG_ARGC = 8,
    CG_ARGV = 9,
    CG_ARGS = 10,
    CG_FS_FOPENFILE = 11,
    CG_FS_READ = 12,
    CG_FS_WRITE = 13,
    CG_FS_FCLOSEFILE = 14,
    CG_FS_GETFILELIST = 15,
    CG_FS_DELETEFILE = 16,
    CG_SENDCONSOLECOMMAND = 17,
    CG_ADDCOMMAND = 18,
    CG_SENDCLIENTCOMMAND = 19,
    CG_UPDATESCREEN = 20,
    CG_CM_LOADMAP = 21,
    CG_CM_NUMINLINEMODELS = 22,
    CG_CM_INLINEMODEL = 23,
    CG_CM_LOADMODEL = 24,
    CG_CM_TEMPBOXMODEL = 25,
    CG_CM_POINTCONTENTS = 26,
    CG_CM_TRANSFORMEDPOINTCONTENTS = 27,
    CG_CM_BOXTRACE = 28,
    CG_CM_TRANSFORMEDBOXTRACE = 29,
    CG_CM_CAPSULETRACE = 30,
    CG_CM_TRANSFORMEDCAPSULETRACE = 31,
    CG_CM_TEMPCAPSULEMODEL = 32,
    CG_CM_MARKFRAGMENTS = 33,
    CG_R_PROJECTDECAL = 34,
    CG_R_CLEARDECALS = 35,
    CG_S_STARTSOUND = 36,
    CG_S_STARTSOUNDEX = 37,
    CG_S_STARTLOCALSOUND = 38,
    CG_S_CLEARLOOPINGSOUNDS = 39,
    CG_S_CLEARSOUNDS = 40,
    CG_S_ADDLOOPINGSOUND = 41,
    CG_S_UPDATEENTITYPOSITION = 42,
    CG_S_GETVOICEAMPLITUDE = 43,
    CG_S_RESPATIALIZE = 44,
    CG_S_REGISTERSOUND = 45,
    CG_S_STARTBACKGROUNDTRACK = 46,
    CG_S_FADESTREAMINGSOUND = 47,
    CG_S_FADEALLSOUNDS = 48,
    CG_S_STARTSTREAMINGSOUND = 49,
    CG_S_GETSOUNDLENGTH = 50,
    CG_S_GETCURRENTSOUNDTIME = 51,
    CG_R_LOADWORLDMAP = 52,
    CG_R_REGISTERMODEL = 53,
    CG_R_REGISTERSKIN = 54,
    CG_R_REGISTERSHADER = 55,
    CG_R_GETSKINMODEL = 56,
    CG_R_GETMODELSHADER = 57,
    CG_R_REGISTERFONT = 58,
    CG_R_CLEARSCENE = 59,
    CG_R_ADDREFENTITYTOSCENE = 60,
    // Numbers do not follow the name prefixes: this one sits among the CG_R_ calls, so a range
    // test cannot pick out a group.
    CG_GET_ENTITY_TOKEN = 61,
    CG_R_ADDPOLYTOSCENE = 62,
    CG_R_ADDPOLYSTOSCENE = 63,
    CG_R_ADDPOLYBUFFERTOSCENE = 64,
    CG_R_ADDLIGHTTOSCENE = 65,
    CG_R_ADDCORONATOSCENE = 66,
    CG_R_SETFOG = 67,
    CG_R_SETGLOBALFOG = 68,
    CG_R_RENDERSCENE = 69,
    CG_R_SAVEVIEWPARMS = 70,
    CG_R_RESTOREVIEWPARMS = 71,
    CG_R_SETCOLOR = 72,
    CG_R_DRAWSTRETCHPIC = 73,
    CG_R_DRAWSTRETCHPIC_GRADIENT = 74,
    CG_R_MODELBOUNDS = 75,
    CG_R_LERPTAG = 76,
    CG_GETGLCONFIG = 77,
    CG_GETGAMESTATE = 78,
    CG_GETCURRENTSNAPSHOTNUMBER = 79,
    CG_GETSNAPSHOT = 80,
    CG_GETSERVERCOMMAND = 81,
    CG_GETCURRENTCMDNUMBER = 82,
    CG_GETUSERCMD = 83,
    CG_SETUSERCMDVALUE = 84,
    CG_SETCLIENTLERPORIGIN = 85,
    CG_R_REGISTERSHADERNOMIP = 86,
    CG_MEMORY_REMAINING = 87,
    CG_KEY_ISDOWN = 88,
    CG_KEY_GETCATCHER = 89,
    CG_KEY_SETCATCHER = 90,
    CG_KEY_GETKEY = 91,
    CG_KEY_GETOVERSTRIKEMODE = 92,
    CG_KEY_SETOVERSTRIKEMODE = 93,
    CG_PC_ADD_GLOBAL_DEFINE = 94,
    // The source opened here stays open until CG_PC_FREE_SOURCE, so paths that leave on an error
    // have to free it too.
    CG_PC_LOAD_SOURCE = 95,
    CG_PC_FREE_SOURCE = 96,
    CG_PC_READ_TOKEN = 97,
    CG_PC_SOURCE_FILE_AND_LINE = 98,
    CG_PC_UNREAD_TOKEN = 99,
    CG_S_STOPBACKGROUNDTRACK = 100,
    CG_REAL_TIME = 101,
    CG_SNAPVECTOR = 102,
    CG_REMOVECOMMAND = 103,
    CG_R_LIGHTFORPOINT = 104,
    CG_CIN_PLAYCINEMATIC = 105,
    CG_CIN_STOPCINEMATIC = 106,
    CG_CIN_RUNCINEMATIC = 107,
    CG_CIN_DRAWCINEMATIC = 108,
    CG_CIN_SETEXTENTS = 109,
    CG_R_REMAP_SHADER = 110,
    CG_S_ADDREALLOOPINGSOUND = 111,
    CG_S_STOPSTREAMINGSOUND = 112,
    CG_LOADCAMERA = 113,
    CG_STARTCAMERA = 114,
    CG_STOPCAMERA = 115,
    CG_GETCAMERAINFO = 116,
    // Numbering jumps from 116 to 150 and then runs without a gap to 179, so a table indexed by
    // call number needs 180 slots and has to cope with the unused 117 to 149.
    CG_MEMSET = 150,
    CG_MEMCPY = 151,
    CG_STRNCPY = 152,
    CG_SIN = 153,
    CG_COS = 154,
    CG_ATAN2 = 155,
    CG_SQRT = 156,
    CG_FLOOR = 157,
    CG_CEIL = 158,
    CG_TESTPRINTINT = 159,
    CG_TESTPRINTFLOAT = 160,
    CG_ACOS = 161,
    CG_INGAME_POPUP = 162,
    CG_INGAME_CLOSEPOPUP = 163,
    CG_R_DRAWROTATEDPIC = 164,
    CG_R_DRAW2DPOLYS = 165,
    CG_KEY_GETBINDINGBUF = 166,
    CG_KEY_SETBINDING = 167,
    CG_KEY_KEYNUMTOSTRINGBUF = 168,
    CG_KEY_BINDINGTOKEYS = 169,
    CG_TRANSLATE_STRING = 170,
    CG_R_INPVS = 171,
    CG_GETHUNKDATA = 172,
    CG_PUMPEVENTLOOP = 173,
    CG_SENDMESSAGE = 174,
    CG_MESSAGESTATUS = 175,
    CG_R_LOADDYNAMICSHADER = 176,
    CG_R_RENDERTOTEXTURE = 177,
    CG_R_GETTEXTUREID = 178,
    CG_R_FINISH = 179
} cgSyscallNum_t;
