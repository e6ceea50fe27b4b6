// The menu framework shared by the menu module and the client module: the records of
// menus and items, the display context through which the framework reaches its module,
// the pools all parsed menus live in, menu files, menu scripts, the menu registry, the
// modern theme and the menu viewport.
//
// Everything parsed lives in two fixed pools (no frees, reset all at once by String_Init);
// every string kept is interned, so equal texts share one copy until the next reset.
#pragma once

#include <cstddef>

#include "k_ext.h"
#include "k_math.h"
#include "k_shared.h"
#include "ui_client_calls.h"
#include "ui_panel_records.h"
#include "ui_public.h"

// Ties the parsed menus to the module that shows them. A menu record points to its items, an item
// points back to its menu, and both begin with the same window record, which carries name, colours
// and flags. What a menu or item does is kept as script text in these records and run by
// Item_RunScript. The framework reaches the renderer, cvars, sounds and commands through the
// callbacks of the display context DC, which must be in place before scripts run, with a few
// further questions going to the module services.
#define MAX_MENUS           256
// Size of the items array in menuDef_t, so itemCount may not go above it.
#define MAX_MENUITEMS       128
// Size of modalMenuStack and so the limit for modalMenuCount.
#define MAX_OPEN_MENUS      16
// Limit for numColors in an item, whose ranges are stored inside the record.
#define MAX_COLOR_RANGES    10
// Limit for numColumns in a list box.
#define MAX_LB_COLUMNS      16
#define MAX_MULTI_CVARS     32
#define MAX_MENU_KEYS       255 // onKey slots: keys 0..254
// Item_RunScript copies each script into a buffer of this size on the stack: 4095 characters and
// the terminator. Raising it raises the stack use of each nested script.
#define MAX_SCRIPT_TEXT     4096
// 4,194,304 bytes for the records. Nothing is handed back singly, so the pool has to hold
// everything parsed between two resets.
#define UI_MEM_POOL_SIZE    (4 * 1024 * 1024)
// 393,216 bytes of text. Scripts add to it as well, since the words they read are interned while
// they run; when it is full, Item_RunScript stops the script with a message.
#define UI_STRING_POOL_SIZE (384 * 1024)
#define UI_STRING_HASH_SIZE 2048
// Size of the font array in cachedAssets_t.
#define UI_FONT_COUNT       6
// The channel that the play command and the focus sound hand to startLocalSound.
#define CHAN_LOCAL_SOUND    6

// window flags
#define WINDOW_MOUSEOVER       0x00000001
// Used on items and on menus alike: setfocus sets it on an item's window, setmenufocus on a
// menu's.
#define WINDOW_HASFOCUS        0x00000002
#define WINDOW_VISIBLE         0x00000004
#define WINDOW_GREY            0x00000008
// The setfocus command passes over items with this flag.
#define WINDOW_DECORATION      0x00000010
#define WINDOW_FADINGOUT       0x00000020
#define WINDOW_FADINGIN        0x00000040
#define WINDOW_MOUSEOVERTEXT   0x00000080
#define WINDOW_INTRANSITION    0x00000100
// Set by setcolor and setitemcolor when they change the foreground colour.
#define WINDOW_FORECOLORSET    0x00000200
#define WINDOW_HORIZONTAL      0x00000400
#define WINDOW_LB_LEFTARROW    0x00000800
#define WINDOW_LB_RIGHTARROW   0x00001000
#define WINDOW_LB_THUMB        0x00002000
#define WINDOW_LB_PGUP         0x00004000
#define WINDOW_LB_PGDN         0x00008000
#define WINDOW_ORBITING        0x00010000
#define WINDOW_OOB_CLICK       0x00020000
#define WINDOW_WRAPPED         0x00040000
#define WINDOW_AUTOWRAPPED     0x00080000
#define WINDOW_FORCED          0x00100000
#define WINDOW_POPUP           0x00200000
// Set by setcolor for the background colour. The script commands setitemcolor and setteamcolor
// change that colour without setting it.
#define WINDOW_BACKCOLORSET    0x00400000
// The two bits between WINDOW_BACKCOLORSET and this one have no name in this list.
#define WINDOW_DRAWALWAYSONTOP 0x02000000
#define WINDOW_MODAL           0x04000000
#define WINDOW_FOCUSPULSE      0x08000000
#define WINDOW_TEXTASINT       0x10000000
// The highest flag in use. It stays below the sign bit, so the int that holds the flags does not
// turn negative.
#define WINDOW_TEXTASFLOAT     0x20000000

// window styles and borders
#define WINDOW_STYLE_EMPTY     0
// Styles are consecutive numbers and not bits, so they must be compared and never combined.
#define WINDOW_STYLE_FILLED    1
#define WINDOW_STYLE_GRADIENT  2
#define WINDOW_STYLE_SHADER    3
#define WINDOW_STYLE_TEAMCOLOR 4
#define WINDOW_STYLE_CINEMATIC 5

// item types
#define ITEM_TYPE_TEXT            0
#define ITEM_TYPE_BUTTON          1
#define ITEM_TYPE_RADIOBUTTON     2
#define ITEM_TYPE_CHECKBOX        3
// This type and ITEM_TYPE_NUMERICFIELD are the two that setEditFocus accepts.
#define ITEM_TYPE_EDITFIELD       4
#define ITEM_TYPE_COMBO           5
#define ITEM_TYPE_LISTBOX         6
#define ITEM_TYPE_MODEL           7
#define ITEM_TYPE_OWNERDRAW       8
// Shares the edit record with ITEM_TYPE_EDITFIELD as far as setEditFocus is concerned: both have
// their paint offset reset there.
#define ITEM_TYPE_NUMERICFIELD    9
#define ITEM_TYPE_SLIDER          10
#define ITEM_TYPE_YESNO           11
#define ITEM_TYPE_MULTI           12
#define ITEM_TYPE_BIND            13
#define ITEM_TYPE_MENUMODEL       14
#define ITEM_TYPE_TIMEOUT_COUNTER 15
#define ITEM_TYPE_TRICHECKBOX     16

// item cvar tests
#define CVAR_ENABLE   0x00000001
// The cvar tests are single bits, so cvarFlags can hold several of them at once.
#define CVAR_DISABLE  0x00000002
#define CVAR_SHOW     0x00000004
#define CVAR_HIDE     0x00000008
#define CVAR_NOTOGGLE 0x00000010

#define SETTING_HIDE_WHEN_ON 1
// A separate bit from SETTING_HIDE_WHEN_ON, so the two can be tested independently in
// settingFlags.
#define SETTING_SHOW_WHEN_ON 2

// the kind of an item's type-specific record (fixed when it is created)
enum itemDataKind_t
{
    // Zero, so an item record that has been cleared says that it has no type-specific record.
    ITEM_DATA_NONE = 0,
    // Must be seen in typeDataKind before typeData is read as an editFieldDef_t;
    // Script_SetEditFocus checks it that way.
    ITEM_DATA_EDIT,
    ITEM_DATA_LISTBOX,
    ITEM_DATA_MULTI,
    ITEM_DATA_MODEL,
};

typedef rectDef_t Rectangle;

// The part that menus and items have in common. It is the first member of both records.
typedef struct
{
    rectDef_t rect;
    rectDef_t rectClient;
    // Scripts address items by this text or by the group. Without a star the comparison ignores
    // case; with one, the part before it is compared exactly.
    const char* name;
    const char* model;
    // Lets one script command reach several items: whatever matches the group is treated like a
    // match of the name. Null means no group.
    const char* group;
    const char* cinematicName;
    int cinematic;
    int style;
    int border;
    int ownerDraw;
    int ownerDrawFlags;
    float borderSize;
    // A combination of the WINDOW_ bits. Change single bits with | and & so that the others
    // survive.
    int flags;
    rectDef_t rectEffects;
    rectDef_t rectEffects2;
    int offsetTime;
    int nextTime;
    vec4_t foreColor;
    // The team colour callback receives the address of this array and writes into it directly.
    vec4_t backColor;
    vec4_t borderColor;
    vec4_t outlineColor;
    // A shader handle, not a name. The setbackground command registers the named shader and stores
    // the result here.
    qhandle_t background;
} windowDef_t;
// A second name for the same record; the two can be mixed freely.
typedef windowDef_t Window;

typedef struct
{
    vec4_t color;
    int type;
    float low;
    float high;
} colorRangeDef_t;

typedef struct
{
    int pos;
    int width;
    int maxChars;
} columnInfo_t;

// The type-specific record for a list box. Only the first numColumns entries of the fixed column
// array are in use.
typedef struct
{
    int startPos;
    int endPos;
    int drawPadding;
    int cursorPos;
    float elementWidth;
    float elementHeight;
    int elementStyle;
    int numColumns;
    columnInfo_t columnInfo[MAX_LB_COLUMNS];
    const char* doubleClick;
    const char* contextMenu;
    kboolean notselectable;
} listBoxDef_t;

// The type-specific record for text entry. The cursor itself is not here but in the item's
// cursorPos.
typedef struct
{
    float minVal;
    float maxVal;
    float defVal;
    float range;
    int maxChars;
    int maxPaintChars;
    // Goes together with the item's cursorPos: setEditFocus puts both to 0, so code that moves one
    // has to consider the other.
    int paintOffset;
} editFieldDef_t;

// Three arrays of equal size stand side by side here, with one count for them, so count may not go
// above MAX_MULTI_CVARS.
typedef struct
{
    const char* cvarList[MAX_MULTI_CVARS];
    const char* cvarStr[MAX_MULTI_CVARS];
    float cvarValue[MAX_MULTI_CVARS];
    int count;
    kboolean strDef;
    const char* undefinedStr;
} multiDef_t;

// The type-specific record for a model. Its frame, oldframe and backlerp have counterparts in
// refEntity_t, its fov_x and fov_y in refdef_t.
typedef struct
{
    int angle;
    vec3_t origin;
    float fov_x;
    float fov_y;
    int rotationSpeed;
    int animated;
    int startframe;
    int numframes;
    int loopframes;
    int fps;
    int frame;
    int oldframe;
    float backlerp;
    int frameTime;
} modelDef_t;

// One element of a menu. The scripts in it are plain text, null when absent, and Item_RunScript
// accepts null, so they can be run without a test.
typedef struct itemDef_s
{
    Window window;
    rectDef_t textRect;
    int type;
    int alignment;
    int textalignment;
    float textalignx;
    float textaligny;
    float textscale;
    int font;
    int textStyle;
    const char* text;
    // The menu that holds the item. It is untyped because menuDef_t is only declared further down;
    // script commands cast it straight to a menu, so nothing else may be stored here.
    void* parent;
    qhandle_t asset;
    const char* mouseEnterText;
    const char* mouseExitText;
    const char* mouseEnter;
    const char* mouseExit;
    const char* action;
    const char* onAccept;
    // Run by Item_TakeFocus after the focus flag is set and before the focus sound is played.
    const char* onFocus;
    const char* leaveFocus;
    const char* cvar;
    const char* cvarTest;
    const char* enableCvar;
    int cvarFlags;
    sfxHandle_t focusSound;
    // How many entries of colorRanges are in use, at most MAX_COLOR_RANGES.
    int numColors;
    colorRangeDef_t colorRanges[MAX_COLOR_RANGES];
    int colorRangeType;
    // Holds the feeder id for items filled by a feeder. It is a float because the feeder callbacks
    // take their id that way, and addlistitem reads 0 as no feeder.
    float special;
    int cursorPos;
    // Points to one of the type-specific records above, or is null. Check typeDataKind before
    // casting; the item type alone is not what Script_SetEditFocus relies on.
    void* typeData;
    int typeDataKind; // itemDataKind_t of typeData
    int hotkey;
    const char* onKey;
    int settingTest;
    int settingFlags;
    int voteFlag;
    const char* onEsc;
    const char* onEnter;
    // An item of its own, so a tooltip has the same window, text and colours as other items. The
    // struct tag is needed because itemDef_t is not yet defined at this point.
    struct itemDef_s* toolTipData;
} itemDef_t;

typedef struct
{
    Window window;
    const char* font;
    kboolean fullScreen;
    // Slots 0 to itemCount - 1 must hold valid items: the name matching reads each of them without
    // a null test.
    int itemCount;
    int fontIndex;
    int cursorItem;
    int fadeCycle;
    float fadeClamp;
    float fadeAmount;
    const char* onOpen;
    const char* onClose;
    const char* onESC;
    const char* onEnter;
    int timeout;
    int openTime;
    const char* onTimeout;
    // Indexed by key number, so a key has to be checked against MAX_MENU_KEYS before it is used
    // here.
    const char* onKey[MAX_MENU_KEYS];
    const char* soundName;
    vec4_t focusColor;
    vec4_t disableColor;
    // Pointers, not records, so an item keeps its address and can be held elsewhere, as g_editItem
    // does.
    itemDef_t* items[MAX_MENUITEMS];
    kboolean itemHotkeyMode;
} menuDef_t;

typedef struct
{
    const char* fontStr;
    const char* cursorStr;
    const char* gradientStr;
    fontInfo_t fonts[UI_FONT_COUNT];
    qhandle_t cursor;
    qhandle_t gradientBar;
    qhandle_t scrollBarArrowUp;
    qhandle_t scrollBarArrowDown;
    qhandle_t scrollBarArrowLeft;
    qhandle_t scrollBarArrowRight;
    qhandle_t scrollBar;
    qhandle_t scrollBarThumb;
    qhandle_t buttonMiddle;
    qhandle_t buttonInside;
    qhandle_t solidBox;
    qhandle_t sliderBar;
    qhandle_t sliderThumb;
    qhandle_t checkboxCheck;
    qhandle_t checkboxCheckNot;
    qhandle_t checkboxCheckNo;
    sfxHandle_t menuEnterSound;
    sfxHandle_t menuExitSound;
    sfxHandle_t menuBuzzSound;
    // Zero means that no sound is loaded; Item_TakeFocus then stays silent.
    sfxHandle_t itemFocusSound;
    float fadeClamp;
    int fadeCycle;
    float fadeAmount;
    float shadowX;
    float shadowY;
    vec4_t shadowColor;
    float shadowFadeClamp;
    kboolean fontRegistered;
    qhandle_t fxBasePic;
    qhandle_t fxPic[7];
    qhandle_t crosshairShader[10];
    qhandle_t crosshairAltShader[10];
} cachedAssets_t;

// Declared by name only, since the callbacks below take pointers. Code that fills in such a record
// needs its full definition, which for the first two is in ui_scene.h.
struct refEntity_s;
struct refdef_s;
struct polyVert_s;

// The module's callbacks and values, in slot order.
typedef struct
{
    qhandle_t (*registerShaderNoMip)(const char* p);
    void (*setColor)(const vec4_t v);
    void (*drawHandlePic)(float x, float y, float w, float h, qhandle_t asset);
    void (*drawStretchPic)(float x, float y, float w, float h, float s1, float t1, float s2,
                           float t2, qhandle_t hShader);
    void (*drawText)(float x, float y, float scale, vec4_t color, const char* text, float adjust,
                     int limit, int style);
    void (*drawTextExt)(float x, float y, float scalex, float scaley, vec4_t color,
                        const char* text, float adjust, int limit, int style, fontInfo_t* font);
    int (*textWidth)(const char* text, float scale, int limit);
    int (*textWidthExt)(const char* text, float scale, int limit, fontInfo_t* font);
    int (*multiLineTextWidth)(const char* text, float scale, int limit);
    int (*textHeight)(const char* text, float scale, int limit);
    int (*textHeightExt)(const char* text, float scale, int limit, fontInfo_t* font);
    int (*multiLineTextHeight)(const char* text, float scale, int limit);
    void (*textFont)(int font);
    qhandle_t (*registerModel)(const char* p);
    void (*modelBounds)(qhandle_t model, vec3_t min, vec3_t max);
    void (*fillRect)(float x, float y, float w, float h, const vec4_t color);
    void (*drawRect)(float x, float y, float w, float h, float size, const vec4_t color);
    void (*drawSides)(float x, float y, float w, float h, float size);
    void (*drawTopBottom)(float x, float y, float w, float h, float size);
    void (*clearScene)(void);
    void (*addRefEntityToScene)(const struct refEntity_s* re);
    void (*renderScene)(const struct refdef_s* fd);
    void (*registerFont)(const char* pFontname, int pointSize, fontInfo_t* font);
    void (*ownerDrawItem)(float x, float y, float w, float h, float text_x, float text_y,
                          int ownerDraw, int ownerDrawFlags, int align, float special, float scale,
                          vec4_t color, qhandle_t shader, int textStyle);
    float (*getValue)(int ownerDraw, int type);
    kboolean (*ownerDrawVisible)(int flags);
    // Receives commands that are not in the framework's table. *p stands just after the command
    // word, and the callback has to move it past the arguments, or they are read as commands.
    void (*runScript)(const char** p);
    // May be null; the setteamcolor command then does nothing.
    void (*getTeamColor)(vec4_t* color);
    void (*getCVarString)(const char* cvar, char* buffer, int bufsize);
    // Values arrive as floats, so large integers can lose digits, and a caller that needs an int
    // has to deal with NaN and values out of range, as Script_CvarInteger does.
    float (*getCVarValue)(const char* cvar);
    void (*setCVar)(const char* cvar, const char* value);
    void (*drawTextWithCursor)(float x, float y, float scale, vec4_t color, const char* text,
                               int cursorPos, char cursor, int limit, int style);
    void (*setOverstrikeMode)(kboolean b);
    kboolean (*getOverstrikeMode)(void);
    void (*startLocalSound)(sfxHandle_t sfx, int channelNum);
    kboolean (*ownerDrawHandleKey)(int ownerDraw, int flags, float* special, int key);
    int (*feederCount)(float feederID);
    const char* (*feederItemText)(float feederID, int index, int column, qhandle_t* handles,
                                  int* numhandles);
    const char* (*fileText)(const char* flieName);
    qhandle_t (*feederItemImage)(float feederID, int index);
    void (*feederSelection)(float feederID, int index);
    kboolean (*feederSelectionClick)(itemDef_t* item);
    // May be null. The addlistitem command passes the number from the script as the index, after
    // the name.
    void (*feederAddItem)(float feederID, const char* name, int index);
    const char* (*translateString)(const char* string);
    // May be null, like getAutoUpdate; the script commands test both slots before calling.
    void (*checkAutoUpdate)(void);
    void (*getAutoUpdate)(void);
    void (*keynumToStringBuf)(int keynum, char* buf, int buflen);
    void (*getBindingBuf)(int keynum, char* buf, int buflen);
    void (*getKeysForBinding)(const char* binding, int* key1, int* key2);
    kboolean (*keyIsDown)(int keynum);
    void (*setBinding)(int keynum, const char* binding);
    // EXEC_APPEND queues the text behind what is already waiting, EXEC_NOW runs it before the call
    // returns. The profile configuration uses the second so that it is done before the lock file
    // is written.
    void (*executeText)(int exec_when, const char* text);
    void (*Error)(int level, const char* error, ...);
    void (*Print)(const char* msg, ...);
    void (*Pause)(kboolean b);
    int (*ownerDrawWidth)(int ownerDraw, float scale);
    sfxHandle_t (*registerSound)(const char* name, kboolean compressed);
    // The intro is followed by the loop track. The playlooped command gives the same name for
    // both.
    void (*startBackgroundTrack)(const char* intro, const char* loop, int fadeupTime);
    void (*stopBackgroundTrack)(void);
    int (*playCinematic)(const char* name, float x, float y, float w, float h);
    void (*stopCinematic)(int handle);
    void (*drawCinematic)(int handle, float x, float y, float w, float h);
    void (*runCinematicFrame)(int handle);
    const char* (*descriptionForCampaign)(void);
    const char* (*nameForCampaign)(void);
    void (*add2dPolys)(struct polyVert_s* verts, int numverts, qhandle_t hShader);
    void (*updateScreen)(void);
    void (*getHunkData)(int* hunkused, int* hunkexpected);
    int (*getConfigString)(int index, char* buff, int buffsize);

    float yscale;
    float xscale;
    float bias;
    int realTime;
    int frameTime;
    int cursorx;
    int cursory;
    kboolean debug;

    // Held by value, so the handles are reached as DC->Assets without another pointer to check.
    cachedAssets_t Assets;

    glconfig_t glconfig;
    qhandle_t whiteShader;
    qhandle_t gradientImage;
    qhandle_t cursor;
    float FPS;
} displayContextDef_t;

// ---- memory, strings, display context

void* UI_Alloc(int size);
void UI_InitMemory(void);
kboolean UI_OutOfMemory(void);
// After this call every pointer to a parsed menu, item or interned text is stale, including those
// kept in globals such as g_editItem and modalMenuStack.
void String_Init(void);
void String_Report(void);
// bytes in use of the two pools (tests and the report)
int UI_StringPoolUsed(void);
int UI_MemoryPoolUsed(void);
void Init_Display(displayContextDef_t* dc);
displayContextDef_t* Display_GetContext(void);
void LerpColor(const vec4_t a, const vec4_t b, vec4_t c, float t);

// one bindable command with its two keys (-1 for none)
typedef struct
{
    const char* command;
    int id;
    int defaultbind1_right;
    int defaultbind2_right;
    int defaultbind1_left;
    int defaultbind2_left;
    int bind1;
    int bind2;
} bind_t;
extern bind_t g_bindings[];
// Needed as the length of g_bindings: the array is declared here without a size, so sizeof does
// not work on it.
extern const int g_bindingCount;
extern char g_nameBind1[32];
extern char g_nameBind2[32];
int BindingIDFromName(const char* name);
void Controls_SetDefaults(kboolean lefthanded);
void Controls_SetConfig(kboolean restart);
// The script commands use this without a null test, so it has to point to a context before the
// first script runs. Only certain optional slots in it are tested.
extern displayContextDef_t* DC;

// the real-time clock wraps with its 32-bit counter: a deadline so many ms from now, and
// whether a deadline has passed
int Item_ClockAfter(int now, int delay);
// milliseconds from then to now, across the wrap
int Item_ClockSince(int now, int then);
// Example: at 2147483600 a delay of 100 ms gives, after the wrap, the deadline -2147483596. A
// plain now >= deadline would be true at once, so deadlines should be tested with this function.
kboolean Item_ClockPassed(int now, int deadline);

// ---- records

void Menu_Init(menuDef_t* menu);
void Item_Init(itemDef_t* item);
void Item_ValidateTypeData(itemDef_t* item);
kboolean Item_ValidateTooltipData(itemDef_t* item);
itemDef_t* Menu_GetFocusedItem(menuDef_t* menu);
void Menu_UpdatePosition(menuDef_t* menu);
void Item_UpdatePosition(itemDef_t* item);
itemDataKind_t Item_DataKindForType(int type);

// ---- menu files

void Menu_New(int handle);
kboolean Menu_Parse(int handle, menuDef_t* menu);
kboolean Item_Parse(int handle, itemDef_t* item);
void Menu_PostParse(menuDef_t* menu);
void Item_SetupKeywordHash(void);
void Menu_SetupKeywordHash(void);
int KeywordHash_Key(const char* keyword);
// The PC_ parsers read from an open source handle while a menu file is loaded. Script arguments
// are read from a text position instead, with Int_Parse and its relatives in ui_script.cpp.
kboolean PC_Script_Parse(int handle, const char** out);
kboolean PC_Rect_Parse(int handle, rectDef_t* r);
kboolean PC_Char_Parse(int handle, char* out);
const char* PC_String_Parse_Trans(int handle);

// ---- menu scripts

void Item_RunScript(itemDef_t* item, kboolean* bAbort, const char* s);
// the next script argument as an integer, held at the int ends; false at the end of the text
kboolean Int_Parse(const char** p, int* i);
// Also accepts a null menu or name and answers 0. Use the result as the limit when stepping
// through Menu_GetMatchingItemByNumber.
int Menu_ItemsMatchingGroup(menuDef_t* menu, const char* name);
// Walks the items from the start for each call, and returns null once index reaches the number of
// matches.
itemDef_t* Menu_GetMatchingItemByNumber(menuDef_t* menu, int index, const char* name);
// Takes the full path of the lock file, not the name of a profile. An existing file is deleted
// first, whoever wrote it, so check it beforehand with Script_CheckProfile.
kboolean Script_WriteProfile(const char* profile_path);
// A missing lock file also gives true. The call only reads, so it does not reserve the profile.
kboolean Script_CheckProfile(const char* profile_path);
kboolean FileExists(const char* filename);
// A profile name that may go into a path and a command: shorter than 64 characters, not
// "." or "..", no control character, blank, slash, back slash, colon, quote or semicolon.
kboolean UI_ProfileNameIsSafe(const char* name);

// What the framework asks of its module beyond the display context (server browser sort
// key, replay selection, the video mode); each may be null.
typedef struct
{
    // While this is null, conditional scripts that test "serversort_" and a number run neither of
    // their branches.
    int (*serverSortKey)(void);
    // Writes both results through the pointers. The selection counts as valid when index is at
    // least 0 and below count.
    void (*replaySelection)(int* index, int* count);
    // While this is null, the r_mode cvar is used instead.
    int (*videoMode)(void);
} uiFrameworkModuleServices_t;
// The record is copied, so a temporary will do, but later changes to the caller's record have no
// effect until it is installed again.
void UI_SetFrameworkModuleServices(const uiFrameworkModuleServices_t* services);
// the services as installed (empty slots are null)
const uiFrameworkModuleServices_t* UI_FrameworkModuleServices(void);

// ---- menu registry

extern menuDef_t Menus[MAX_MENUS];
extern int menuCount;
// Used together with modalMenuCount; entries at or beyond that count carry no meaning.
extern menuDef_t* modalMenuStack[MAX_OPEN_MENUS];
extern int modalMenuCount;
// Set together with g_editItem when setEditFocus starts editing. Keep the two in step, so that no
// field is edited without an item.
extern kboolean g_editingField;
extern itemDef_t* g_editItem;

int Menu_Count(void);
menuDef_t* Menu_Get(int index);
void Menu_Reset(void);
// Returns null for an unknown name; the script commands test for that.
menuDef_t* Menus_FindByName(const char* p);
// Finds one item by name, or null. To reach a whole group use the matching pair declared with the
// menu scripts.
itemDef_t* Menu_FindItemByName(menuDef_t* menu, const char* p);
menuDef_t* Menu_GetFocused(void);
kboolean Menus_AnyFullScreenVisible(void);
void Menus_Activate(menuDef_t* menu);
// The open and conditionalopen commands pass true for modalStack.
menuDef_t* Menus_ActivateByName(const char* p, kboolean modalStack);
void Menus_OpenByName(const char* p);
void Menus_ShowByName(const char* p);
void Menus_CloseAll(void);
// the same for every menu but `except`
void Menus_CloseAllExcept(const menuDef_t* except);
void Menu_RunCloseScript(menuDef_t* menu);
void Menu_ShowItemByName(menuDef_t* menu, const char* p, kboolean bShow);
// The name comes straight from the fadein and fadeout commands; fadeOut is false for the first and
// true for the second.
void Menu_FadeItemByName(menuDef_t* menu, const char* p, kboolean fadeOut);
// Takes only a name, unlike the item functions around it, because the menu to fade need not be the
// one whose script is running.
void Menu_FadeMenuByName(const char* p, kboolean fadeOut);
// The rectangles are passed by value, so the caller's local copies need not stay alive during the
// movement.
void Menu_TransitionItemByName(menuDef_t* menu, const char* p, rectDef_t rectFrom, rectDef_t rectTo,
                               int time, float amt);
void Menu_OrbitItemByName(menuDef_t* menu, const char* p, float x, float y, float cx, float cy,
                          int time);
void Menu_SetFeederSelection(menuDef_t* menu, int feeder, int index, const char* name);
// Called before another item is given the focus. Calling it afterwards could clear the new focus
// too.
itemDef_t* Menu_ClearFocus(menuDef_t* menu);
void Item_MouseLeave(itemDef_t* item);
void Item_SetScreenCoords(itemDef_t* item, float x, float y);
void Display_CacheAll(void);

// ---- modern theme and switch files

#define VKR_BACKGROUND_PHASE_MORNING  0
#define VKR_BACKGROUND_PHASE_DAY      1
#define VKR_BACKGROUND_PHASE_TWILIGHT 2
#define VKR_BACKGROUND_PHASE_NIGHT    3
#define VKR_BACKGROUND_PHASE_WINTER   4

extern vec4_t vkrModernWhite;
extern vec4_t vkrModernMuted;
extern vec4_t vkrModernAmber;

// the menu the viewport paints
extern menuDef_t* vkrMenuViewportPaintMenu;

void VKR_PlatformWindowInit(void);
int VKR_PlatformWindowMinimize(void);
// forgets the fonts and picture cache (the layer's reset calls it)
void VKR_ModernDrawReset(void);

// ---- painting

extern kboolean debugMode;
void Menu_PaintAll(void);
void Menu_Paint(menuDef_t* menu, kboolean forcePaint);
void Window_Init(Window* w);
void Window_Paint(Window* w, float fadeAmount, float fadeClamp, int fadeCycle);
void GradientBar_Paint(rectDef_t* rect, vec4_t color);
// Flags, value and next time are passed by address so that the function can update them in place;
// for a window, the flags and times are fields of windowDef_t.
void Fade(int* flags, float* f, float clamp, int* nextTime, int offsetTime, kboolean bFlags,
          float fadeAmount);
void Item_Paint(itemDef_t* item);
// The flag argument says which of the CVAR_ bits the question is about, so showing and enabling
// can be asked separately.
kboolean Item_EnableShowViaCvar(itemDef_t* item, int flag);
kboolean Item_SettingShow(itemDef_t* item, kboolean fVoteTest);
void Tooltip_Initialize(itemDef_t* item);
void Tooltip_ComputePosition(itemDef_t* item);
void ToWindowCoords(float* x, float* y, windowDef_t* window);
void Rect_ToWindowCoords(rectDef_t* rect, windowDef_t* window);

// item text
void Item_SetTextExtents(itemDef_t* item, int* width, int* height, const char* text);
rectDef_t* Item_CorrectedTextRect(itemDef_t* item);
void Item_TextColor(itemDef_t* item, vec4_t* newColor);
void Item_Text_Paint(itemDef_t* item);
void Item_Text_Wrapped_Paint(itemDef_t* item);
void Item_Text_AutoWrapped_Paint(itemDef_t* item);
kboolean VKR_ModernWrappedPass(itemDef_t* item, const char* textPtr, const float* color,
                               float scale, float advance, float baseline, kboolean paint);

// item painters
void Item_TextField_Paint(itemDef_t* item);
void Item_CheckBox_Paint(itemDef_t* item);
void Item_YesNo_Paint(itemDef_t* item);
void Item_Multi_Paint(itemDef_t* item);
void Item_Slider_Paint(itemDef_t* item);
void Item_Bind_Paint(itemDef_t* item);
void Item_Model_Paint(itemDef_t* item);
void Item_ListBox_Paint(itemDef_t* item);
void Item_OwnerDraw_Paint(itemDef_t* item);
void Item_Image_Paint(itemDef_t* item);
int Item_ListBox_MaxScroll(itemDef_t* item);
// whole elements in view, held to the int range (a tiny element puts every row in view)
int Item_ListBox_View(itemDef_t* item);
int Item_ListBox_ThumbPosition(itemDef_t* item);
int Item_ListBox_ThumbDrawPosition(itemDef_t* item);
float VKR_SliderThumbValue(itemDef_t* item);
float Item_Slider_ThumbPosition(itemDef_t* item);
kboolean Display_KeyBindPending(void);

// ---- input

typedef struct
{
    int nextScrollTime;
    int nextAdjustTime;
    int adjustValue;
    int scrollKey;
    float xStart;
    float yStart;
    itemDef_t* item;
    kboolean scrollDir;
} scrollInfo_t;

// The Scroll_ functions below have this signature, and the untyped argument matches captureData,
// so function and data have to be set as a pair.
extern void (*captureFunc)(void* p);
extern void* captureData;
extern itemDef_t* itemCapture;
extern kboolean g_waitingForKey;
// A pointer into the parsed menus, valid only until the next pool reset.
extern itemDef_t* g_bindItem;
extern int lastListBoxClickTime;

void Display_HandleKey(int key, kboolean down, int x, int y);
kboolean Display_MouseMove(void* p, int x, int y);
void* Display_CaptureItem(int x, int y);
int Display_CursorType(int x, int y);
int Display_VisibleMenuCount(void);
kboolean Menus_CaptureFuncActive(void);
itemDef_t* Menu_HitTest(menuDef_t* menu, float x, float y);
void Menu_HandleKey(menuDef_t* menu, int key, kboolean down);
void Menus_HandleOOBClick(menuDef_t* menu, int key, kboolean down);
void Menu_HandleMouseMove(menuDef_t* menu, float x, float y);
kboolean Item_HandleKey(itemDef_t* item, int key, kboolean down);
void Item_Action(itemDef_t* item);
kboolean Item_SetFocus(itemDef_t* item, float x, float y);
void Item_MouseEnter(itemDef_t* item, float x, float y);
void Item_SetMouseOver(itemDef_t* item, kboolean focus);
void Item_ListBox_MouseEnter(itemDef_t* item, float x, float y, kboolean click);
int Item_ListBox_OverLB(itemDef_t* item, float x, float y);
int Item_Slider_OverSlider(itemDef_t* item, float x, float y);
itemDef_t* Menu_SetNextCursorItem(menuDef_t* menu);
itemDef_t* Menu_SetPrevCursorItem(menuDef_t* menu);
void Item_StartCapture(itemDef_t* item, int key);
void Item_StopCapture(itemDef_t* item);
void Scroll_ListBox_AutoFunc(void* p);
void Scroll_ListBox_ThumbFunc(void* p);
void Scroll_Slider_ThumbFunc(void* p);
void Menu_ScrollFeeder(menuDef_t* menu, int feeder, kboolean down);

// item key handlers
kboolean Item_ListBox_HandleKey(itemDef_t* item, int key, kboolean down, kboolean force);
kboolean Item_CheckBox_HandleKey(itemDef_t* item, int key);
kboolean Item_YesNo_HandleKey(itemDef_t* item, int key);
kboolean Item_Multi_HandleKey(itemDef_t* item, int key);
kboolean Item_Slider_HandleKey(itemDef_t* item, int key);
kboolean Item_TextField_HandleKey(itemDef_t* item, int key);
// In this group only this handler and the one for list boxes are told whether the key went down or
// up.
kboolean Item_Bind_HandleKey(itemDef_t* item, int key, kboolean down);
kboolean Item_OwnerDraw_HandleKey(itemDef_t* item, int key);
const char* Item_Multi_Setting(itemDef_t* item);
int Item_Multi_CountSettings(itemDef_t* item);
int Item_Multi_FindCvarByValue(itemDef_t* item);

// ---- panel buttons

// the extended real the edit button's width test uses
typedef kext_t panelEditWidth_t;

kboolean BG_CursorInRect(rectDef_t* rect);
void BG_PanelButtonsSetup(panel_button_t** buttons);
void BG_PanelButtonsRender(panel_button_t** buttons);
panel_button_t* BG_PanelButtonsGetHighlightButton(panel_button_t** buttons);
kboolean BG_PanelButtonsKeyEvent(int key, kboolean down, panel_button_t** buttons);
panel_button_t* BG_PanelButtons_GetFocusButton(void);
// Focus among panel buttons is separate from menu focus: it is a button pointer and not a window
// flag.
void BG_PanelButtons_SetFocusButton(panel_button_t* button);
void BG_PanelButtonsRender_Text(panel_button_t* button);
void BG_PanelButtonsRender_TextExt(panel_button_t* button, const char* text);
void BG_PanelButtonsRender_Img(panel_button_t* button);
void BG_PanelButton_RenderEdit(panel_button_t* button);
kboolean BG_PanelButton_EditClick(panel_button_t* button, int key);
// The text is not const and may be changed in place. Pass a writable buffer of your own, never an
// interned text, since other records share that copy.
void BG_FitTextToWidth_Ext(char* instr, float scale, float w, int size, fontInfo_t* font);
