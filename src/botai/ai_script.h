// Bot script characters of the map script: their parsed events and actions, the binding of a
// bot to its character and the running of events.
#pragma once

#include "ai_main.h"

#define MAX_BOT_SCRIPT_CHARACTERS  256
#define BOT_MAX_SCRIPT_EVENTS      128
#define BOT_MAX_SCRIPT_ITEMS       512
#define BOT_SCRIPT_POOL_SIZE       16384
#define BOT_MAX_SCRIPT_PARAM_CHARS 512
#define BOT_MAX_SCRIPT_COND_CHARS  1024
#define BOT_MAX_SCRIPT_LINE_CHARS  1024

// more bits of bot_script_t::flags
#define BSFL_FIRST_CALL     0x1
#define BSFL_MOUNT_MG42     0x4
#define BSFL_FORCE_AUTONOMY 0x8

// bits of bot_script_t::frameFlags, cleared at every run
#define BSFFL_MOVETOTARGET  0x1
#define BSFFL_FOLLOW_LEADER 0x2
#define BSFFL_DIRECTMOVE    0x4

// bits of bot_state_t::flags written by the actions
#define BFL_ATTACKED 0x2

typedef struct bot_script_stack_action_s
{
    const char* actionString;
    kboolean (*actionFunc)(bot_state_t* bs, char* params);
} bot_script_stack_action_t;

typedef struct bot_script_stack_item_s
{
    const bot_script_stack_action_t* action;
    char* params;
    int lineNum;
    const char* text; // the action's place in the map script, for logging
} bot_script_stack_item_t;

typedef struct
{
    int startIndex;
    int numItems;
} bot_script_stack_t;

typedef struct
{
    int eventNum;
    char* params;
    bot_script_stack_t stack;
    int lineNum;
    const char* text;
} bot_script_event_t;

// One character's events; the arrays are allocated to the size the parser used.
typedef struct bot_script_data_s
{
    int numEvents;
    int numItems;
    char* stringPool;
    bot_script_stack_item_t* items;
    bot_script_event_t* events;
} bot_script_data_t;

typedef struct
{
    int lineNum;
    char* name;
    char* params;
    bot_script_data_t* data;
} bot_script_global_data_t;

typedef struct
{
    const char* eventStr;
    kboolean (*eventMatch)(bot_script_event_t* event, const char* eventParm);
} bot_script_event_define_t;

extern bot_script_global_data_t botCharacterScriptData[MAX_BOT_SCRIPT_CHARACTERS];
extern int numScriptCharacters;
extern const bot_script_stack_action_t botScriptActions[];

// ---- parsing and binding
void Bot_ScriptLoad(void);
void Bot_ScriptParseAllCharacters(void);
void Bot_ScriptParse(bot_script_data_t* bsd, const char** text);
kboolean Bot_ScriptInitBot(int entnum);
int Bot_EventForString(const char* string);
const bot_script_stack_action_t* Bot_ActionForString(const char* string);
int Bot_FindSriptGlobalData(const bot_script_data_t* data);
int Bot_Script_GetCurrentLine(bot_state_t* bs);

// ---- events
void Bot_ScriptEvent(int entityNum, const char* eventStr, const char* params);
void Bot_ForceScriptEvent(int entityNum, const char* eventStr, const char* params);
void Bot_TeamScriptEvent(int team, const char* eventStr, const char* params);
void Bot_ScriptChange(bot_state_t* bs, int newScriptNum);
kboolean Bot_ScriptRun(bot_state_t* bs, kboolean force);
void Bot_ScriptThink(void);
kboolean Bot_EventMatch_StringEqual(bot_script_event_t* event, const char* eventParm);
kboolean Bot_EventMatch_IntInRange(bot_script_event_t* event, const char* eventParm);

// ---- logging
void Bot_ScriptLog_Entry(bot_state_t* bs, kboolean showDetails, const char* preText,
                         const char* fmt, ...) PRINTF_LIKE(4, 5);
char* Bot_LineText(const char* text);

// ---- shared with the actions
[[noreturn]] void Bot_ScriptError(bot_state_t* bs, const char* fmt, ...) PRINTF_LIKE(2, 3);

// A parsed binding or counting condition.
typedef enum
{
    BSC_TEAM,
    BSC_CLASS,
    BSC_WEAPON,
    BSC_WITHIN_RANGE
} bot_script_condition_kind_t;

typedef struct
{
    bot_script_condition_kind_t kind;
    int value;        // team or class
    uint64_t weapons; // any of these weapons
    vec3_t origin;    // spawn point of a range test
    float range;
} bot_script_condition_t;

typedef enum
{
    BSCE_END,        // a condition without its value; `word` is the condition
    BSCE_IDENTIFIER, // `word` is not a condition
    BSCE_TEAM,
    BSCE_CLASS,
    BSCE_WEAPON,
    BSCE_SPAWN,
    BSCE_RANGE
} bot_script_condition_error_t;

#define BOT_MAX_SCRIPT_CONDITIONS 128

// reads the next condition from the text, skipping conditions of other kinds; 0 at its end.
// A bad condition goes to `fail`, which does not return.
int Bot_ScriptNextCondition(const char** text, bot_script_condition_t* out,
                            void (*fail)(bot_script_condition_error_t error, const char* word,
                                         void* ctx),
                            void* ctx);
// reads the whole condition text
int Bot_ScriptParseConditions(const char* text, bot_script_condition_t* out, int max,
                              void (*fail)(bot_script_condition_error_t error, const char* word,
                                           void* ctx),
                              void* ctx);
kboolean Bot_ScriptConditionHolds(const bot_script_condition_t* cond, const gentity_t* player,
                                  int team, int playerClass);
int Team_ClassForString(const char* name);
