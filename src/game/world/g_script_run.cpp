// Running map-script handlers: starting an event on an entity, running its actions
// from frame to frame, and the event table.
#include <cstdlib>
#include <cstring>

#include "g_script.h"

// Finds the handler that fits an event and runs its list of actions over as many frames as they
// need. G_Script_ScriptEvent looks up the handler, G_Script_ScriptChange makes it current, and
// G_Script_ScriptRun calls its actions until one asks to wait. The place reached is kept in
// ent->scriptStatus, so a later run resumes there. scriptId tells a run that one of its own
// actions has started another handler, and this counter limits how deep such starts may nest.
static int scriptEventNesting;

// a fatal error leaves the run in the middle of its nesting: each level starts afresh
void G_Script_ResetRunState(void)
{
    scriptEventNesting = 0;
}

// clang-format off
g_script_event_define_t gScriptEvents[] = {
    {"spawn", nullptr, 0},
    {"trigger", G_Script_EventMatch_StringEqual, 0},
    {"pain", G_Script_EventMatch_IntInRange, 0},
    {"death", nullptr, 0},
    {"activate", G_Script_EventMatch_StringEqual, 0},
    {"stopcam", nullptr, 0},
    {"playerstart", nullptr, 0},
    {"built", G_Script_EventMatch_StringEqual, 0},
    {"buildstart", G_Script_EventMatch_StringEqual, 0},
    {"decayed", G_Script_EventMatch_StringEqual, 0},
    {"destroyed", G_Script_EventMatch_StringEqual, 0},
    {"rebirth", nullptr, 0},
    {"failed", nullptr, 0},
    {"dynamited", nullptr, 0},
    {"defused", nullptr, 0},
    {"mg42", G_Script_EventMatch_StringEqual, 0},
    {"message", G_Script_EventMatch_StringEqual, 0},
    {"touched", G_Script_EventMatch_StringEqual, 0},
    {"completed", G_Script_EventMatch_StringEqual, 0},
    {"activated", nullptr, 0},
    {"stopped", nullptr, 0},
    {nullptr, nullptr, 0},
};
// clang-format on

kboolean G_Script_EventMatch_StringEqual(g_script_event_t* event, const char* eventParm)
{
    // event->params is not null here, because G_Script_GetEventIndex accepts a handler without
    // parameters before it calls a matcher.
    return (eventParm && !K_stricmp(event->params, eventParm)) ? ktrue : kfalse;
}

kboolean G_Script_EventMatch_IntInRange(g_script_event_t* event, const char* eventParm)
{
    if (!eventParm)
        return kfalse;
    // The event carries "low high" and the handler one number, with low excluded and high
    // included. A handler for 50 matches "25 50" but not the following "10 25", so falling ranges
    // that join up hit it once. Each word is converted before the next is parsed, since the parser
    // reuses its buffer.
    const char* p = eventParm;
    int low = atoi(COM_ParseExt(&p, kfalse));
    int high = atoi(COM_ParseExt(&p, kfalse));
    int n = atoi(event->params);
    return (low < n && n <= high) ? ktrue : kfalse;
}

int G_Script_GetEventIndex(gentity_t* ent, const char* eventStr, const char* params)
{
    char cleanEvent[MAX_TOKEN_CHARS], cleanParams[G_MAX_SCRIPT_PARAM_CHARS];
    int eventNum = G_Script_EventForString(eventStr);
    if (eventNum < 0)
    {
        if (g_cheats.integer)
            G_Printf("devmode-> G_Script_GetEventIndex(), unknown event: %s\n",
                     G_SCRIPT_PRINTABLE(eventStr, cleanEvent));
        return -1;
    }

    if (g_scriptDebug.integer)
        G_Printf("%i : (%s) GScript event: %s %s\n", level.time,
                 ent->scriptName ? ent->scriptName : "n/a", eventStr,
                 G_SCRIPT_PRINTABLE(params, cleanParams));

    for (int i = 0; i < ent->numScriptEvents; i++)
    {
        g_script_event_t* event = &ent->scriptEvents[i];
        if (event->eventNum != eventNum)
            continue;
        // A handler without parameters accepts any event of its kind. The first match in script
        // order wins, so such a handler hides more specific ones written after it.
        if (!event->params || !gScriptEvents[eventNum].eventMatch ||
            gScriptEvents[eventNum].eventMatch(event, params))
            return i;
    }
    return -1;
}

static void Script_PrintHead(gentity_t* ent)
{
    if (!g_scriptDebug.integer || ent->scriptStatus.scriptEventIndex < 0)
        return;
    g_script_stack_t* stack = &ent->scriptEvents[ent->scriptStatus.scriptEventIndex].stack;
    int head = ent->scriptStatus.scriptStackHead;
    // The head equals numItems once the last action is done, and there is nothing left to print.
    if (head < 0 || head >= stack->numItems)
        return;
    g_script_stack_item_t* item = &stack->items[head];
    char clean[G_MAX_SCRIPT_PARAM_CHARS];
    G_Printf("%i : (%s) GScript command: %s %s\n", level.time,
             ent->scriptName ? ent->scriptName : "n/a", item->action->actionString,
             G_SCRIPT_PRINTABLE(item->params, clean));
}

// Starts a handler and runs it; a handler that finishes at once leaves a handler
// that was waiting on the entity where it was, with the moves and animations
// its own actions set.
int G_Script_ScriptChange(gentity_t* ent, int newScriptNum)
{
    if (scriptEventNesting >= G_MAX_SCRIPT_EVENT_NESTING)
        G_Error("G_Scripting: events nested deeper than %d (event %d on %s)\n",
                G_MAX_SCRIPT_EVENT_NESTING, newScriptNum,
                ent->scriptName ? ent->scriptName : "n/a");

    // Taken before the status is overwritten, so that a waiting handler can be put back.
    g_script_status_t saved = ent->scriptStatus;
    ent->scriptStatus.scriptEventIndex = newScriptNum;
    ent->scriptStatus.scriptStackHead = 0;
    ent->scriptStatus.scriptStackChangeTime = level.time;
    ent->scriptStatus.scriptId++;
    int startedId = ent->scriptStatus.scriptId;

    scriptEventNesting++;
    int finished = G_Script_ScriptRun(ent);
    scriptEventNesting--;

    // Restoring the status also restores the old scriptId. If a handler with id 4 triggers one
    // that gets id 5 and finishes at once, the id is 4 again and the outer run goes on. If the
    // inner one waits, the id stays 5 and the outer run stops.
    if (finished && ent->scriptStatus.scriptId == startedId)
    {
        // the moves and animations its actions started or ended stay as they are
        saved.scriptFlags = ent->scriptStatus.scriptFlags;
        saved.animatingParams = ent->scriptStatus.animatingParams;
        ent->scriptStatus = saved;
        return 1;
    }
    return finished;
}

void G_Script_ScriptEvent(gentity_t* ent, const char* eventStr, const char* params)
{
    int i = G_Script_GetEventIndex(ent, eventStr, params);
    // An event with no matching handler is not an error and changes nothing.
    if (i >= 0)
        G_Script_ScriptChange(ent, i);
}

void G_Script_AbortHandler(gentity_t* ent)
{
    int index = ent->scriptStatus.scriptEventIndex;
    // Moving the head to the end makes the loop in G_Script_ScriptRun stop at its next test. Moves
    // and animations are not touched, since they hang on scriptFlags.
    if (index >= 0 && ent->scriptEvents)
        ent->scriptStatus.scriptStackHead = ent->scriptEvents[index].stack.numItems;
}

// timed moves and animations go on whether or not a handler runs
static void Script_ContinueMoves(gentity_t* ent)
{
    static g_script_stack_action_t* gotomarker;
    static g_script_stack_action_t* playanim;
    // The two actions are looked up on the first call and kept for all entities.
    if (!gotomarker)
    {
        gotomarker = G_Script_ActionForString("gotomarker");
        playanim = G_Script_ActionForString("playanim");
    }
    if ((ent->scriptStatus.scriptFlags & SCRIPTFLAG_MOVING) && gotomarker)
        gotomarker->actionFunc(ent, nullptr);
    if ((ent->scriptStatus.scriptFlags & SCRIPTFLAG_ANIMATING) && playanim)
        playanim->actionFunc(ent, ent->scriptStatus.animatingParams);
}

int G_Script_ScriptRun(gentity_t* ent)
{
    if (!ent->scriptEvents)
    {
        ent->scriptStatus.scriptEventIndex = -1;
        return 1;
    }

    // Done before the handler is checked, so that an entity with no current handler still moves.
    Script_ContinueMoves(ent);

    if (ent->scriptStatus.scriptEventIndex < 0)
        return 1;
    g_script_stack_t* stack = &ent->scriptEvents[ent->scriptStatus.scriptEventIndex].stack;
    if (!stack->numItems)
    {
        ent->scriptStatus.scriptEventIndex = -1;
        return 1;
    }

    // The change time equals the current time only in the frame an action became current, so a
    // waiting action is not printed every frame.
    if (ent->scriptStatus.scriptStackChangeTime == level.time)
        Script_PrintHead(ent);

    while (ent->scriptStatus.scriptStackHead < stack->numItems)
    {
        int oldScriptId = ent->scriptStatus.scriptId;
        g_script_stack_item_t* item = &stack->items[ent->scriptStatus.scriptStackHead];
        // Zero means the action is not done. The head stays where it is, and the next run calls
        // the same action again.
        if (!item->action->actionFunc(ent, item->params))
            return 0;
        // Another handler has taken over scriptStatus, so advancing the head now would skip an
        // action of that handler.
        if (ent->scriptStatus.scriptId != oldScriptId)
            return 0;
        ent->scriptStatus.scriptStackHead++;
        // Gives the next action a fresh start time. The loop goes straight on, so several actions
        // can finish in one frame.
        ent->scriptStatus.scriptStackChangeTime = level.time;
        Script_PrintHead(ent);
    }

    ent->scriptStatus.scriptEventIndex = -1;
    return 1;
}
