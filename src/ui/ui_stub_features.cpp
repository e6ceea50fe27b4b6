// Stand-ins for the menu module's features that are not built yet (menu script words,
// feeders, owner draws, the server browser, the load panel and cinematics): each answers
// as a module without that feature would, and draws or changes nothing.
#include "ui_local.h"

// Gives the menu code a full set of callable functions that discard their arguments and hand back
// fixed neutral answers: zero counts and widths, empty text, no handle, key not handled. The
// answers agree with each other, so a feeder reports no rows and its item text and image are empty
// too. Two functions also write something: UI_FeederItemText clears the caller's handle count, and
// UI_MapCountByGameType clears flags in the shared uiInfo map list.
void UI_RunMenuScript(const char** args)
{
    (void)args;
}

void UI_OwnerDraw(float x, float y, float w, float h, float text_x, float text_y, int ownerDraw,
                  int ownerDrawFlags, int align, float special, float scale, vec4_t color,
                  qhandle_t shader, int textStyle)
{
    (void)x, (void)y, (void)w, (void)h, (void)text_x, (void)text_y, (void)ownerDraw;
    (void)ownerDrawFlags, (void)align, (void)special, (void)scale, (void)color, (void)shader;
    (void)textStyle;
}

float UI_GetValue(int ownerDraw, int type)
{
    (void)ownerDraw, (void)type;
    return 0.0f;
}

kboolean UI_OwnerDrawVisible(int flags)
{
    (void)flags;
    // Answers true for any flags, so a test on owner draw flags never hides an item.
    return ktrue;
}

void UI_GetTeamColor(vec4_t* color)
{
    (void)color;
}

kboolean UI_OwnerDrawHandleKey(int ownerDraw, int flags, float* special, int key)
{
    (void)ownerDraw, (void)flags, (void)special, (void)key;
    return kfalse;
}

int UI_FeederCount(float feederID)
{
    (void)feederID;
    return 0;
}

const char* UI_FeederItemText(float feederID, int index, int column, qhandle_t* handles,
                              int* numhandles)
{
    (void)feederID, (void)index, (void)column, (void)handles;
    // The caller may pass null here; otherwise the count must be written, or it would read handles
    // that were never filled in.
    if (numhandles)
    {
        *numhandles = 0;
    }
    return "";
}

const char* UI_FileText(const char* fileName)
{
    (void)fileName;
    // Null means no text at all, unlike the empty string from UI_FeederItemText, so callers must
    // test it before reading.
    return nullptr;
}

qhandle_t UI_FeederItemImage(float feederID, int index)
{
    (void)feederID, (void)index;
    return 0;
}

void UI_FeederSelection(float feederID, int index)
{
    (void)feederID, (void)index;
}

kboolean UI_FeederSelectionClick(itemDef_t* item)
{
    (void)item;
    return kfalse;
}

void UI_FeederAddItem(float feederID, const char* name, int index)
{
    (void)feederID, (void)name, (void)index;
}

void UI_Pause(kboolean b)
{
    (void)b;
}

int UI_OwnerDrawWidth(int ownerDraw, float scale)
{
    (void)ownerDraw, (void)scale;
    return 0;
}

int UI_PlayCinematic(const char* name, float x, float y, float w, float h)
{
    (void)name, (void)x, (void)y, (void)w, (void)h;
    // Negative, so it stays distinct from handle 0; the stop, draw and run functions ignore
    // whatever handle they get.
    return -1;
}

void UI_StopCinematic(int handle)
{
    (void)handle;
}

void UI_DrawCinematic(int handle, float x, float y, float w, float h)
{
    (void)handle, (void)x, (void)y, (void)w, (void)h;
}

void UI_RunCinematicFrame(int handle)
{
    (void)handle;
}

void UI_DrawLoadPanel(kboolean ownerdraw, kboolean uihack, kboolean forcerefresh)
{
    (void)ownerdraw, (void)uihack, (void)forcerefresh;
}

void UI_DoServerRefresh(void) {}

void UI_BuildServerStatus(kboolean force)
{
    (void)force;
}

void UI_BuildFindPlayerList(kboolean force)
{
    (void)force;
}

void UI_BuildPlayerList(void) {}

// marks no map active: the feeders that count maps come later
void UI_MapCountByGameType(kboolean singlePlayer)
{
    (void)singlePlayer;
    // Covers just the first mapCount entries, so an empty list is left alone and maps added
    // afterwards keep their own flag.
    for (int i = 0; i < uiInfo.mapCount; i++)
    {
        uiInfo.mapList[i].active = kfalse;
    }
}
