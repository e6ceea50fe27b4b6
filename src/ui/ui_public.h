// What the menu module and the host agree on: the host call numbers with their argument
// counts, the entry commands, and the renderer records the host fills (glyphs, fonts, video).
// The stand-in host includes this header too, so nothing here may reference a module global.
#pragma once

#include "host_records.h"

#define UI_API_VERSION        4
// Closes the argument list of a host call. UI_CVAR_SET, for example, has an argCount of 2 and so
// takes four values: number, name, value, terminator. An ordinary argument may also happen to
// equal -1337, so the argument count is what tells the two apart.
#define UI_SYSCALL_TERMINATOR (-1337)

// vmMain commands of the menu module
enum uiExport_t
{
    // Values are written out because both sides exchange the bare numbers. 11 is skipped, so a
    // command inserted without an explicit value could shift those after it.
    UI_GETAPIVERSION = 0,
    UI_INIT = 1,
    UI_SHUTDOWN = 2,
    UI_KEY_EVENT = 3,
    UI_MOUSE_EVENT = 4,
    UI_REFRESH = 5,
    UI_IS_FULLSCREEN = 6,
    UI_SET_ACTIVE_MENU = 7,
    UI_GET_ACTIVE_MENU = 8,
    UI_CONSOLE_COMMAND = 9,
    UI_DRAW_CONNECT_SCREEN = 10,
    UI_CHECKEXECKEY = 12,
    UI_WANTSBINDKEYS = 13,
};

// menus the host asks the module to open (UI_SET_ACTIVE_MENU)
enum uiMenuCommand_t
{
    // The numbers jump from 2 to 5, so a range check alone does not prove that a value names a
    // menu.
    UIMENU_NONE = 0,
    UIMENU_MAIN = 1,
    UIMENU_INGAME = 2,
    UIMENU_TEAM = 5,
    UIMENU_POSTGAME = 6,
    UIMENU_HELP = 7,
    UIMENU_KM_QUICKMESSAGE = 8,
    UIMENU_KM_QUICKMESSAGEALT = 9,
    UIMENU_KM_FTQUICKMESSAGE = 10,
    UIMENU_KM_FTQUICKMESSAGEALT = 11,
    UIMENU_KM_TAPOUT = 12,
    UIMENU_KM_TAPOUT_LMS = 13,
    UIMENU_KM_AUTOUPDATE = 14,
    UIMENU_INGAME_MESSAGEMODE = 15,
};

// host calls of the menu module (numbers fixed by the host)
enum uiImport_t
{
    // Calls travel as these numbers, so an entry keeps its value even when a neighbour is removed.
    // The list has holes at 21, 28, 38, 68, 69, 98, 108 and from 111 to 208, which is why a number
    // cannot serve as an index into uiSyscallTable.
    UI_ERROR = 0,
    UI_PRINT = 1,
    UI_MILLISECONDS = 2,
    UI_CVAR_SET = 3,
    // The one call whose table row sets floatResult; its result has to be read as a float, not as
    // an integer.
    UI_CVAR_VARIABLEVALUE = 4,
    UI_CVAR_VARIABLESTRINGBUFFER = 5,
    UI_CVAR_LATCHEDVARIABLESTRINGBUFFER = 6,
    // Mask 0x2 marks argument 1, the new value, as a float; argument 0 is not one.
    UI_CVAR_SETVALUE = 7,
    UI_CVAR_RESET = 8,
    UI_CVAR_CREATE = 9,
    UI_CVAR_INFOSTRINGBUFFER = 10,
    UI_ARGC = 11,
    UI_ARGV = 12,
    UI_CMD_EXECUTETEXT = 13,
    UI_ADDCOMMAND = 14,
    UI_FS_FOPENFILE = 15,
    UI_FS_READ = 16,
    UI_FS_WRITE = 17,
    UI_FS_FCLOSEFILE = 18,
    UI_FS_GETFILELIST = 19,
    UI_FS_DELETEFILE = 20,
    UI_R_REGISTERMODEL = 22,
    UI_R_REGISTERSKIN = 23,
    UI_R_REGISTERSHADERNOMIP = 24,
    UI_R_CLEARSCENE = 25,
    UI_R_ADDREFENTITYTOSCENE = 26,
    UI_R_ADDPOLYTOSCENE = 27,
    // Mask 0x3e has bits 1 to 5 set, so five of the eight arguments are floats; argument 0 and
    // arguments 6 and 7 are not.
    UI_R_ADDLIGHTTOSCENE = 29,
    UI_R_ADDCORONATOSCENE = 30,
    UI_R_RENDERSCENE = 31,
    UI_R_SETCOLOR = 32,
    UI_R_DRAW2DPOLYS = 33,
    UI_R_DRAWSTRETCHPIC = 34,
    // Mask 0x2ff sets bits 0 to 7 and bit 9. Argument 8 is the exception in the middle, so the
    // floats here are not one unbroken run as they are in UI_R_DRAWSTRETCHPIC, whose mask is 0xff.
    UI_R_DRAWROTATEDPIC = 35,
    UI_UPDATESCREEN = 36,
    UI_CM_LERPTAG = 37,
    UI_S_REGISTERSOUND = 39,
    UI_S_STARTLOCALSOUND = 40,
    UI_S_FADESTREAMINGSOUND = 41,
    UI_S_FADEALLSOUNDS = 42,
    UI_KEY_KEYNUMTOSTRINGBUF = 43,
    UI_KEY_GETBINDINGBUF = 44,
    UI_KEY_SETBINDING = 45,
    UI_KEY_BINDINGTOKEYS = 46,
    UI_KEY_ISDOWN = 47,
    UI_KEY_GETOVERSTRIKEMODE = 48,
    UI_KEY_SETOVERSTRIKEMODE = 49,
    UI_KEY_CLEARSTATES = 50,
    UI_KEY_GETCATCHER = 51,
    UI_KEY_SETCATCHER = 52,
    UI_GETCLIPBOARDDATA = 53,
    UI_GETGLCONFIG = 54,
    UI_GETCLIENTSTATE = 55,
    UI_GETCONFIGSTRING = 56,
    UI_LAN_GETLOCALSERVERCOUNT = 57,
    UI_LAN_GETLOCALSERVERADDRESSSTRING = 58,
    UI_LAN_GETGLOBALSERVERCOUNT = 59,
    UI_LAN_GETGLOBALSERVERADDRESSSTRING = 60,
    UI_LAN_GETPINGQUEUECOUNT = 61,
    UI_LAN_CLEARPING = 62,
    UI_LAN_GETPING = 63,
    UI_LAN_GETPINGINFO = 64,
    UI_CVAR_REGISTER = 65,
    UI_CVAR_UPDATE = 66,
    UI_MEMORY_REMAINING = 67,
    UI_R_REGISTERFONT = 70,
    UI_R_MODELBOUNDS = 71,
    UI_PC_ADD_GLOBAL_DEFINE = 72,
    UI_PC_REMOVE_ALL_GLOBAL_DEFINES = 73,
    UI_PC_LOAD_SOURCE = 74,
    UI_PC_FREE_SOURCE = 75,
    UI_PC_READ_TOKEN = 76,
    UI_PC_SOURCE_FILE_AND_LINE = 77,
    UI_PC_UNREAD_TOKEN = 78,
    UI_S_STOPBACKGROUNDTRACK = 79,
    UI_S_STARTBACKGROUNDTRACK = 80,
    UI_REAL_TIME = 81,
    UI_LAN_GETSERVERCOUNT = 82,
    UI_LAN_GETSERVERADDRESSSTRING = 83,
    UI_LAN_GETSERVERINFO = 84,
    UI_LAN_MARKSERVERVISIBLE = 85,
    UI_LAN_UPDATEVISIBLEPINGS = 86,
    UI_LAN_RESETPINGS = 87,
    UI_LAN_LOADCACHEDSERVERS = 88,
    UI_LAN_SAVECACHEDSERVERS = 89,
    UI_LAN_ADDSERVER = 90,
    UI_LAN_REMOVESERVER = 91,
    UI_CIN_PLAYCINEMATIC = 92,
    UI_CIN_STOPCINEMATIC = 93,
    UI_CIN_RUNCINEMATIC = 94,
    UI_CIN_DRAWCINEMATIC = 95,
    UI_CIN_SETEXTENTS = 96,
    UI_R_REMAP_SHADER = 97,
    UI_LAN_SERVERSTATUS = 99,
    UI_LAN_GETSERVERPING = 100,
    UI_LAN_SERVERISVISIBLE = 101,
    UI_LAN_COMPARESERVERS = 102,
    UI_LAN_SERVERISINFAVORITELIST = 103,
    UI_CL_GETLIMBOSTRING = 104,
    UI_SET_PBCLSTATUS = 105,
    UI_CHECKAUTOUPDATE = 106,
    UI_GET_AUTOUPDATE = 107,
    UI_OPENURL = 109,
    UI_SET_PBSVSTATUS = 110,
    // The largest number by far: an array indexed directly by call number would need 210 slots,
    // about half of them empty.
    UI_GETHUNKDATA = 209,
};

// One row per host call the stand-in answers: arguments between the number and the
// terminator; floatArgs has bit i set when argument i travels as a float's bit pattern.
typedef struct
{
    // Table rows are filled by position, so the order of these fields must match the order of the
    // values in each row. Swapping two integer fields would still compile and quietly change what
    // the rows mean.
    int number;
    // Typed by hand next to the enumerator; the compiler does not check that the two agree, so
    // rename both together.
    const char* name;
    int argCount;
    // Arguments are counted from 0, starting after the call number. A float has to travel as its
    // bits because converting it to an integer would lose the fraction: 0.5 would become 0, while
    // its bit pattern 0x3f000000 keeps the value.
    unsigned floatArgs;
    int floatResult;
} uiSyscallInfo_t;

// Each enumerator of uiImport_t has exactly one row here, and a new host call needs both. The rows
// follow numeric order for reading only, since the lookup compares numbers and does not rely on
// sorting. No mask sets a bit at or above its row's argCount. Being inline constexpr, the table
// can sit in a header included from several sources and still be a single object in each program
// or module.
inline constexpr uiSyscallInfo_t uiSyscallTable[] = {
    {UI_ERROR, "UI_ERROR", 1, 0x0u, 0},
    {UI_PRINT, "UI_PRINT", 1, 0x0u, 0},
    {UI_MILLISECONDS, "UI_MILLISECONDS", 0, 0x0u, 0},
    {UI_CVAR_SET, "UI_CVAR_SET", 2, 0x0u, 0},
    {UI_CVAR_VARIABLEVALUE, "UI_CVAR_VARIABLEVALUE", 1, 0x0u, 1},
    {UI_CVAR_VARIABLESTRINGBUFFER, "UI_CVAR_VARIABLESTRINGBUFFER", 3, 0x0u, 0},
    {UI_CVAR_LATCHEDVARIABLESTRINGBUFFER, "UI_CVAR_LATCHEDVARIABLESTRINGBUFFER", 3, 0x0u, 0},
    {UI_CVAR_SETVALUE, "UI_CVAR_SETVALUE", 2, 0x2u, 0},
    {UI_CVAR_RESET, "UI_CVAR_RESET", 1, 0x0u, 0},
    {UI_CVAR_CREATE, "UI_CVAR_CREATE", 3, 0x0u, 0},
    {UI_CVAR_INFOSTRINGBUFFER, "UI_CVAR_INFOSTRINGBUFFER", 3, 0x0u, 0},
    {UI_ARGC, "UI_ARGC", 0, 0x0u, 0},
    {UI_ARGV, "UI_ARGV", 3, 0x0u, 0},
    {UI_CMD_EXECUTETEXT, "UI_CMD_EXECUTETEXT", 2, 0x0u, 0},
    {UI_ADDCOMMAND, "UI_ADDCOMMAND", 1, 0x0u, 0},
    {UI_FS_FOPENFILE, "UI_FS_FOPENFILE", 3, 0x0u, 0},
    {UI_FS_READ, "UI_FS_READ", 3, 0x0u, 0},
    {UI_FS_WRITE, "UI_FS_WRITE", 3, 0x0u, 0},
    {UI_FS_FCLOSEFILE, "UI_FS_FCLOSEFILE", 1, 0x0u, 0},
    {UI_FS_GETFILELIST, "UI_FS_GETFILELIST", 4, 0x0u, 0},
    {UI_FS_DELETEFILE, "UI_FS_DELETEFILE", 1, 0x0u, 0},
    {UI_R_REGISTERMODEL, "UI_R_REGISTERMODEL", 1, 0x0u, 0},
    {UI_R_REGISTERSKIN, "UI_R_REGISTERSKIN", 1, 0x0u, 0},
    {UI_R_REGISTERSHADERNOMIP, "UI_R_REGISTERSHADERNOMIP", 1, 0x0u, 0},
    {UI_R_CLEARSCENE, "UI_R_CLEARSCENE", 0, 0x0u, 0},
    {UI_R_ADDREFENTITYTOSCENE, "UI_R_ADDREFENTITYTOSCENE", 1, 0x0u, 0},
    {UI_R_ADDPOLYTOSCENE, "UI_R_ADDPOLYTOSCENE", 3, 0x0u, 0},
    {UI_R_ADDLIGHTTOSCENE, "UI_R_ADDLIGHTTOSCENE", 8, 0x3eu, 0},
    {UI_R_ADDCORONATOSCENE, "UI_R_ADDCORONATOSCENE", 7, 0x1eu, 0},
    {UI_R_RENDERSCENE, "UI_R_RENDERSCENE", 1, 0x0u, 0},
    {UI_R_SETCOLOR, "UI_R_SETCOLOR", 1, 0x0u, 0},
    {UI_R_DRAW2DPOLYS, "UI_R_DRAW2DPOLYS", 3, 0x0u, 0},
    {UI_R_DRAWSTRETCHPIC, "UI_R_DRAWSTRETCHPIC", 9, 0xffu, 0},
    {UI_R_DRAWROTATEDPIC, "UI_R_DRAWROTATEDPIC", 10, 0x2ffu, 0},
    {UI_UPDATESCREEN, "UI_UPDATESCREEN", 0, 0x0u, 0},
    {UI_CM_LERPTAG, "UI_CM_LERPTAG", 4, 0x0u, 0},
    {UI_S_REGISTERSOUND, "UI_S_REGISTERSOUND", 2, 0x0u, 0},
    {UI_S_STARTLOCALSOUND, "UI_S_STARTLOCALSOUND", 3, 0x0u, 0},
    {UI_S_FADESTREAMINGSOUND, "UI_S_FADESTREAMINGSOUND", 3, 0x1u, 0},
    {UI_S_FADEALLSOUNDS, "UI_S_FADEALLSOUNDS", 3, 0x1u, 0},
    {UI_KEY_KEYNUMTOSTRINGBUF, "UI_KEY_KEYNUMTOSTRINGBUF", 3, 0x0u, 0},
    {UI_KEY_GETBINDINGBUF, "UI_KEY_GETBINDINGBUF", 3, 0x0u, 0},
    {UI_KEY_SETBINDING, "UI_KEY_SETBINDING", 2, 0x0u, 0},
    {UI_KEY_BINDINGTOKEYS, "UI_KEY_BINDINGTOKEYS", 3, 0x0u, 0},
    {UI_KEY_ISDOWN, "UI_KEY_ISDOWN", 1, 0x0u, 0},
    {UI_KEY_GETOVERSTRIKEMODE, "UI_KEY_GETOVERSTRIKEMODE", 0, 0x0u, 0},
    {UI_KEY_SETOVERSTRIKEMODE, "UI_KEY_SETOVERSTRIKEMODE", 1, 0x0u, 0},
    {UI_KEY_CLEARSTATES, "UI_KEY_CLEARSTATES", 0, 0x0u, 0},
    {UI_KEY_GETCATCHER, "UI_KEY_GETCATCHER", 0, 0x0u, 0},
    {UI_KEY_SETCATCHER, "UI_KEY_SETCATCHER", 1, 0x0u, 0},
    {UI_GETCLIPBOARDDATA, "UI_GETCLIPBOARDDATA", 2, 0x0u, 0},
    {UI_GETGLCONFIG, "UI_GETGLCONFIG", 1, 0x0u, 0},
    {UI_GETCLIENTSTATE, "UI_GETCLIENTSTATE", 1, 0x0u, 0},
    {UI_GETCONFIGSTRING, "UI_GETCONFIGSTRING", 3, 0x0u, 0},
    {UI_LAN_GETLOCALSERVERCOUNT, "UI_LAN_GETLOCALSERVERCOUNT", 0, 0x0u, 0},
    {UI_LAN_GETLOCALSERVERADDRESSSTRING, "UI_LAN_GETLOCALSERVERADDRESSSTRING", 3, 0x0u, 0},
    {UI_LAN_GETGLOBALSERVERCOUNT, "UI_LAN_GETGLOBALSERVERCOUNT", 0, 0x0u, 0},
    {UI_LAN_GETGLOBALSERVERADDRESSSTRING, "UI_LAN_GETGLOBALSERVERADDRESSSTRING", 3, 0x0u, 0},
    {UI_LAN_GETPINGQUEUECOUNT, "UI_LAN_GETPINGQUEUECOUNT", 0, 0x0u, 0},
    {UI_LAN_CLEARPING, "UI_LAN_CLEARPING", 1, 0x0u, 0},
    {UI_LAN_GETPING, "UI_LAN_GETPING", 4, 0x0u, 0},
    {UI_LAN_GETPINGINFO, "UI_LAN_GETPINGINFO", 3, 0x0u, 0},
    {UI_CVAR_REGISTER, "UI_CVAR_REGISTER", 4, 0x0u, 0},
    {UI_CVAR_UPDATE, "UI_CVAR_UPDATE", 1, 0x0u, 0},
    {UI_MEMORY_REMAINING, "UI_MEMORY_REMAINING", 0, 0x0u, 0},
    {UI_R_REGISTERFONT, "UI_R_REGISTERFONT", 3, 0x0u, 0},
    {UI_R_MODELBOUNDS, "UI_R_MODELBOUNDS", 3, 0x0u, 0},
    {UI_PC_ADD_GLOBAL_DEFINE, "UI_PC_ADD_GLOBAL_DEFINE", 1, 0x0u, 0},
    {UI_PC_REMOVE_ALL_GLOBAL_DEFINES, "UI_PC_REMOVE_ALL_GLOBAL_DEFINES", 0, 0x0u, 0},
    {UI_PC_LOAD_SOURCE, "UI_PC_LOAD_SOURCE", 1, 0x0u, 0},
    {UI_PC_FREE_SOURCE, "UI_PC_FREE_SOURCE", 1, 0x0u, 0},
    {UI_PC_READ_TOKEN, "UI_PC_READ_TOKEN", 2, 0x0u, 0},
    {UI_PC_SOURCE_FILE_AND_LINE, "UI_PC_SOURCE_FILE_AND_LINE", 3, 0x0u, 0},
    {UI_PC_UNREAD_TOKEN, "UI_PC_UNREAD_TOKEN", 1, 0x0u, 0},
    {UI_S_STOPBACKGROUNDTRACK, "UI_S_STOPBACKGROUNDTRACK", 0, 0x0u, 0},
    {UI_S_STARTBACKGROUNDTRACK, "UI_S_STARTBACKGROUNDTRACK", 3, 0x0u, 0},
    {UI_REAL_TIME, "UI_REAL_TIME", 1, 0x0u, 0},
    {UI_LAN_GETSERVERCOUNT, "UI_LAN_GETSERVERCOUNT", 1, 0x0u, 0},
    {UI_LAN_GETSERVERADDRESSSTRING, "UI_LAN_GETSERVERADDRESSSTRING", 4, 0x0u, 0},
    {UI_LAN_GETSERVERINFO, "UI_LAN_GETSERVERINFO", 4, 0x0u, 0},
    {UI_LAN_MARKSERVERVISIBLE, "UI_LAN_MARKSERVERVISIBLE", 3, 0x0u, 0},
    {UI_LAN_UPDATEVISIBLEPINGS, "UI_LAN_UPDATEVISIBLEPINGS", 1, 0x0u, 0},
    {UI_LAN_RESETPINGS, "UI_LAN_RESETPINGS", 1, 0x0u, 0},
    {UI_LAN_LOADCACHEDSERVERS, "UI_LAN_LOADCACHEDSERVERS", 0, 0x0u, 0},
    {UI_LAN_SAVECACHEDSERVERS, "UI_LAN_SAVECACHEDSERVERS", 0, 0x0u, 0},
    {UI_LAN_ADDSERVER, "UI_LAN_ADDSERVER", 3, 0x0u, 0},
    {UI_LAN_REMOVESERVER, "UI_LAN_REMOVESERVER", 2, 0x0u, 0},
    {UI_CIN_PLAYCINEMATIC, "UI_CIN_PLAYCINEMATIC", 6, 0x0u, 0},
    {UI_CIN_STOPCINEMATIC, "UI_CIN_STOPCINEMATIC", 1, 0x0u, 0},
    {UI_CIN_RUNCINEMATIC, "UI_CIN_RUNCINEMATIC", 1, 0x0u, 0},
    {UI_CIN_DRAWCINEMATIC, "UI_CIN_DRAWCINEMATIC", 1, 0x0u, 0},
    {UI_CIN_SETEXTENTS, "UI_CIN_SETEXTENTS", 5, 0x0u, 0},
    {UI_R_REMAP_SHADER, "UI_R_REMAP_SHADER", 3, 0x0u, 0},
    {UI_LAN_SERVERSTATUS, "UI_LAN_SERVERSTATUS", 3, 0x0u, 0},
    {UI_LAN_GETSERVERPING, "UI_LAN_GETSERVERPING", 2, 0x0u, 0},
    {UI_LAN_SERVERISVISIBLE, "UI_LAN_SERVERISVISIBLE", 2, 0x0u, 0},
    {UI_LAN_COMPARESERVERS, "UI_LAN_COMPARESERVERS", 5, 0x0u, 0},
    {UI_LAN_SERVERISINFAVORITELIST, "UI_LAN_SERVERISINFAVORITELIST", 2, 0x0u, 0},
    {UI_CL_GETLIMBOSTRING, "UI_CL_GETLIMBOSTRING", 2, 0x0u, 0},
    {UI_SET_PBCLSTATUS, "UI_SET_PBCLSTATUS", 1, 0x0u, 0},
    {UI_CHECKAUTOUPDATE, "UI_CHECKAUTOUPDATE", 0, 0x0u, 0},
    {UI_GET_AUTOUPDATE, "UI_GET_AUTOUPDATE", 0, 0x0u, 0},
    {UI_OPENURL, "UI_OPENURL", 1, 0x0u, 0},
    {UI_SET_PBSVSTATUS, "UI_SET_PBSVSTATUS", 1, 0x0u, 0},
    {UI_GETHUNKDATA, "UI_GETHUNKDATA", 2, 0x0u, 0},
};

// Derived from the array, so adding a row needs no second edit. The cast turns the unsigned sizeof
// result into an int, which matches the loop index in UI_SyscallInfo.
inline constexpr int uiSyscallTableCount =
    (int)(sizeof(uiSyscallTable) / sizeof(uiSyscallTable[0]));

// the row of a call number, or null for a number the menu side does not use
inline const uiSyscallInfo_t* UI_SyscallInfo(int number)
{
    // A linear scan, needed because of the holes in the numbering: UI_R_REGISTERMODEL is number 22
    // but sits at index 21. The first match wins, so a second row with the same number would never
    // be found.
    for (int i = 0; i < uiSyscallTableCount; i++)
    {
        if (uiSyscallTable[i].number == number)
        {
            // Points into the constant table itself, so the row stays valid for as long as the
            // module is loaded and the caller must not free it.
            return &uiSyscallTable[i];
        }
    }
    // Reached for a hole such as 21 and for negative or too large numbers; callers have to test
    // for null before reading argCount or the masks.
    return nullptr;
}

// --- renderer records the host fills

#define GLYPH_START     0
// The last valid code, not one past it, hence the + 1 in GLYPHS_PER_FONT: 255 - 0 + 1 gives 256
// glyphs.
#define GLYPH_END       255
#define GLYPHS_PER_FONT (GLYPH_END - GLYPH_START + 1)

typedef struct
{
    // The host writes these records through a pointer, so the order, types and array sizes of the
    // fields must stay the same on both sides; a changed field would shift all that follow it.
    int height;
    int top;
    int bottom;
    int pitch;
    int xSkip;
    int imageWidth;
    int imageHeight;
    float s;
    float t;
    float s2;
    float t2;
    qhandle_t glyph;
    // Room for 31 characters and the terminating zero.
    char shaderName[32];
} glyphInfo_t;

typedef struct
{
    // With GLYPH_START at 0 a character code is the index itself. Convert it to unsigned char
    // first: where plain char is signed, code 200 would arrive as -56 and read before the array.
    glyphInfo_t glyphs[GLYPHS_PER_FONT];
    float glyphScale;
    char name[MAX_QPATH];
} fontInfo_t;

// the host's renderer description; the menus read the video size
typedef struct
{
    char renderer_string[MAX_STRING_CHARS];
    char vendor_string[MAX_STRING_CHARS];
    char version_string[MAX_STRING_CHARS];
    // Four times the size of the other strings, so a buffer of MAX_STRING_CHARS cannot hold a full
    // copy of it.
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
} glconfig_t;

// one vertex of a polygon handed to the renderer
typedef struct polyVert_s
{
    // With 4-byte floats a vertex is 12 + 8 + 4 = 24 bytes without padding, so an array of them
    // has a stride of 24.
    float xyz[3];
    float st[2];
    // One byte per component, 0 to 255, unlike the float fields above; a fractional value needs
    // scaling before it is stored, or anything below 1 becomes 0.
    unsigned char modulate[4];
} polyVert_t;

// Declared but not defined here: pointers to them compile, while sizeof, member access or a copy
// by value does not.
struct refEntity_s; // the renderer's records, passed through by pointer only
struct refdef_s;

// connection states of the host
enum connstate_t
{
    // The order matters to range tests. CA_CINEMATIC lies above CA_ACTIVE, so a test for "at least
    // CA_ACTIVE" also accepts a cinematic.
    CA_UNINITIALIZED = 0,
    CA_DISCONNECTED = 1,
    CA_AUTHORIZING = 2,
    CA_CONNECTING = 3,
    CA_CHALLENGING = 4,
    CA_CONNECTED = 5,
    CA_LOADING = 6,
    CA_PRIMED = 7,
    CA_ACTIVE = 8,
    CA_CINEMATIC = 9,
};

// the host's connection as the menus show it
typedef struct
{
    // Holds a connstate_t value as a plain int, so the record's layout does not depend on the type
    // the compiler picks for the enum.
    int connState;
    int connectPacketCount;
    int clientNum;
    // The texts are stored inside the record, so a copy of the structure carries its own strings
    // and stays unchanged when the source is filled again.
    char servername[MAX_STRING_CHARS];
    char updateInfoString[MAX_STRING_CHARS];
    char messageString[MAX_STRING_CHARS];
} uiClientState_t;

// exec modes of the command buffer
enum cbufExec_t
{
    // EXEC_NOW runs the text at once, EXEC_INSERT puts it ahead of the commands already waiting
    // and EXEC_APPEND puts it behind them. The immediate mode is 0, so a zeroed argument selects
    // it.
    EXEC_NOW = 0,
    EXEC_INSERT = 1,
    EXEC_APPEND = 2,
};
