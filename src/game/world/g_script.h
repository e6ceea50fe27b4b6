// The map script: its file, the compiled handlers of each entity, the event and
// action tables and the run of a handler from frame to frame.
#pragma once

#include "g_local.h"

#define G_MAX_SCRIPT_STACK_ITEMS 196
#define G_MAX_SCRIPT_PARAM_CHARS 1024

#define SCRIPTFLAG_MOVING    1
#define SCRIPTFLAG_ANIMATING 2

// events may start events (on other entities or their own) only this deep
#define G_MAX_SCRIPT_EVENT_NESTING 64

typedef struct
{
    const char* actionString;
    kboolean (*actionFunc)(gentity_t* ent, char* params);
    int hash;
} g_script_stack_action_t;

typedef struct
{
    g_script_stack_action_t* action;
    char* params;
} g_script_stack_item_t;

typedef struct
{
    g_script_stack_item_t items[G_MAX_SCRIPT_STACK_ITEMS];
    int numItems;
} g_script_stack_t;

struct g_script_event_s
{
    int eventNum;
    char* params;
    g_script_stack_t stack;
};

typedef struct
{
    const char* eventStr;
    kboolean (*eventMatch)(g_script_event_t* event, const char* eventParm);
    int hash;
} g_script_event_define_t;

extern g_script_event_define_t gScriptEvents[];
extern g_script_stack_action_t gScriptActions[];

void G_Script_EventStringInit(void);
void G_Script_BindActions(void);
int G_Script_EventForString(const char* string);
g_script_stack_action_t* G_Script_ActionForString(const char* string);
int G_Script_OpenMapScript(const char* directory, const char* map, const char* suffix,
                           char* filename, fileHandle_t* file);
void G_Script_ParseSpawnbot(const char** ppScript, char* params, int paramsize);

int G_Script_GetEventIndex(gentity_t* ent, const char* eventStr, const char* params);
int G_Script_ScriptChange(gentity_t* ent, int newScriptNum);
kboolean G_Script_EventMatch_StringEqual(g_script_event_t* event, const char* eventParm);
kboolean G_Script_EventMatch_IntInRange(g_script_event_t* event, const char* eventParm);

void G_Script_ResetRunState(void);

// script text as it may reach the console or a client: without control characters
const char* G_Script_Printable(const char* text, char* buffer, int size);
#define G_SCRIPT_PRINTABLE(text, buffer) G_Script_Printable(text, buffer, (int)sizeof(buffer))

// moves the running handler's head past its last action
void G_Script_AbortHandler(gentity_t* ent);

// cvars a map script may not change: read-only, init, latched and cheat-protected ones
kboolean G_Script_CvarIsProtected(const char* name);
