// The table of bindable commands that the controls menus edit, mirrored from the host's
// key bindings, and the key names shown for a command.
#include <cstring>

#include "ui_keycodes.h"
#include "ui_shared.h"

// command, id, right-handed defaults, left-handed defaults, current keys
bind_t g_bindings[] = {
    {"+forward", 'w', -1, K_UPARROW, -1, -1, -1, -1},
    {"+back", 's', -1, K_DOWNARROW, -1, -1, -1, -1},
    {"+moveleft", 'a', -1, K_LEFTARROW, -1, -1, -1, -1},
    {"+moveright", 'd', -1, K_RIGHTARROW, -1, -1, -1, -1},
    {"+moveup", K_SPACE, -1, K_KP_INS, -1, -1, -1, -1},
    {"+movedown", 'c', -1, K_CTRL, -1, -1, -1, -1},
    {"+leanright", 'e', -1, K_PGDN, -1, -1, -1, -1},
    {"+leanleft", 'q', -1, K_DEL, -1, -1, -1, -1},
    {"+prone", 'x', -1, K_SHIFT, -1, -1, -1, -1},
    {"+attack", K_MOUSE1, -1, K_MOUSE1, -1, -1, -1, -1},
    {"weapalt", K_MOUSE2, -1, K_MOUSE2, -1, -1, -1, -1},
    {"weapprev", K_MWHEELDOWN, -1, K_MWHEELDOWN, -1, -1, -1, -1},
    {"weapnext", K_MWHEELUP, -1, K_MWHEELUP, -1, -1, -1, -1},
    {"weaponbank 10", '0', -1, '0', -1, -1, -1, -1},
    {"weaponbank 1", '1', -1, '1', -1, -1, -1, -1},
    {"weaponbank 2", '2', -1, '2', -1, -1, -1, -1},
    {"weaponbank 3", '3', -1, '3', -1, -1, -1, -1},
    {"weaponbank 4", '4', -1, '4', -1, -1, -1, -1},
    {"weaponbank 5", '5', -1, '5', -1, -1, -1, -1},
    {"weaponbank 6", '6', -1, '6', -1, -1, -1, -1},
    {"weaponbank 7", '7', -1, '7', -1, -1, -1, -1},
    {"weaponbank 8", '8', -1, '8', -1, -1, -1, -1},
    {"weaponbank 9", '9', -1, '9', -1, -1, -1, -1},
    {"+sprint", K_SHIFT, -1, K_MOUSE3, -1, -1, -1, -1},
    {"+speed", K_CAPSLOCK, -1, K_CAPSLOCK, -1, -1, -1, -1},
    {"+activate", 'f', -1, K_ENTER, -1, -1, -1, -1},
    {"+zoom", 'b', -1, 'b', -1, -1, -1, -1},
    {"+reload", 'r', -1, K_END, -1, -1, -1, -1},
    {"+scores", K_TAB, -1, K_TAB, -1, -1, -1, -1},
    {"+stats", K_ALT, -1, K_F9, -1, -1, -1, -1},
    {"+topshots", K_CTRL, -1, K_F10, -1, -1, -1, -1},
    {"toggleconsole", '`', '~', '`', '~', -1, -1, -1},
    {"togglemenu", K_ESCAPE, -1, K_ESCAPE, -1, -1, -1, -1},
    {"openlimbomenu", 'l', -1, 'l', -1, -1, -1, -1},
    {"mvactivate", 'm', -1, 'm', -1, -1, -1, -1},
    {"mapzoomout", ',', -1, '[', -1, -1, -1, -1},
    {"mapzoomin", '.', -1, ']', -1, -1, -1, -1},
    {"zoomin", '=', -1, '-', -1, -1, -1, -1},
    {"zoomout", '-', -1, '=', -1, -1, -1, -1},
    {"messagemode", 't', -1, 't', -1, -1, -1, -1},
    {"messagemode2", 'y', -1, 'y', -1, -1, -1, -1},
    {"messagemode3", 'u', -1, 'u', -1, -1, -1, -1},
    {"mp_quickmessage", 'v', -1, 'v', -1, -1, -1, -1},
    {"mp_fireteammsg", 'z', -1, 'c', -1, -1, -1, -1},
    {"vote yes", K_F1, -1, K_F1, -1, -1, -1, -1},
    {"vote no", K_F2, -1, K_F2, -1, -1, -1, -1},
    {"ready", K_F3, -1, K_F3, -1, -1, -1, -1},
    {"notready", K_F4, -1, K_F4, -1, -1, -1, -1},
    {"autoscreenshot", K_F11, -1, K_F11, -1, -1, -1, -1},
    {"autoRecord", K_F12, -1, K_F12, -1, -1, -1, -1},
    {"mp_fireteamadmin", K_KP_ENTER, -1, K_KP_ENTER, -1, -1, -1, -1},
    {"selectbuddy -1", K_KP_DEL, -1, K_KP_PLUS, -1, -1, -1, -1},
    {"selectbuddy 0", K_KP_END, -1, K_KP_END, -1, -1, -1, -1},
    {"selectbuddy 1", K_KP_DOWNARROW, -1, K_KP_DOWNARROW, -1, -1, -1, -1},
    {"selectbuddy 2", K_KP_PGDN, -1, K_KP_PGDN, -1, -1, -1, -1},
    {"selectbuddy 3", K_KP_LEFTARROW, -1, K_KP_LEFTARROW, -1, -1, -1, -1},
    {"selectbuddy 4", K_KP_5, -1, K_KP_5, -1, -1, -1, -1},
    {"selectbuddy 5", K_KP_RIGHTARROW, -1, K_KP_RIGHTARROW, -1, -1, -1, -1},
    {"selectbuddy -2", K_KP_INS, -1, K_KP_MINUS, -1, -1, -1, -1},
    {"toggleobjectivedesc", K_F5, -1, K_F5, -1, -1, -1, -1},
    {"+firemode", 'g', -1, '#', -1, -1, -1, -1},
    {"+freelook", -1, -1, -1, -1, -1, -1, -1},
    {"+wstats", -1, -1, -1, -1, -1, -1, -1},
    {"commandmap", -1, -1, -1, -1, -1, -1, -1},
    {"+mapexpand", -1, -1, -1, -1, -1, -1, -1},
    {"dropobj", -1, -1, -1, -1, -1, -1, -1},
};
// Computed from the array itself, so a row added to the table is picked up by every loop below
// without another edit. The cast to int matches the signed loop counters.
const int g_bindingCount = (int)(sizeof(g_bindings) / sizeof(g_bindings[0]));

// BindingFromName returns this buffer, so its text lasts only until the next call. A caller that
// needs two names at once must copy the first. It holds the whole joined text, at most 31
// characters and the terminator.
char g_nameBind1[32];
// Scratch space for the second key's name. It is written only when a second key exists, so
// otherwise it still holds the name from an earlier call.
char g_nameBind2[32];

// Returns an index into g_bindings, or -1 for a null or unknown name, which callers must test
// before indexing. Case is ignored but the whole command has to match: "weaponbank 1" passes over
// row 13, "weaponbank 10", and returns 14.
int BindingIDFromName(const char* name)
{
    if (!name)
    {
        return -1;
    }
    for (int i = 0; i < g_bindingCount; i++)
    {
        if (!K_stricmp(name, g_bindings[i].command))
        {
            return i;
        }
    }
    return -1;
}

// size must be at least 1, since the last byte of the buffer is written unconditionally.
static void Binding_KeyNameUpper(int key, char* out, int size)
{
    // Starts with an empty string, so the steps below still have valid text to work on if the host
    // writes no name.
    out[0] = '\0';
    DC->keynumToStringBuf(key, out, size);
    // Forces a terminator in case the name filled the buffer. This has to come before K_strupr,
    // which reads up to the terminator.
    out[size - 1] = '\0';
    K_strupr(out);
}

// Asks the host for the keys instead of reading g_bindings, so edits held only in the table do not
// show until Controls_SetConfig has written them. The result points to a shared buffer and is
// never null.
char* BindingFromName(const char* cvar)
{
    // -1 means no key, so a null command or a host without getKeysForBinding ends up at the
    // unbound text below.
    int b1 = -1;
    int b2 = -1;
    if (cvar && DC->getKeysForBinding)
    {
        DC->getKeysForBinding(cvar, &b1, &b2);
    }
    if (b1 == -1)
    {
        // The question marks are escaped because two of them followed by a closing bracket form a
        // trigraph, which older C++ standards would turn into a square bracket.
        K_strncpyz(g_nameBind1, "(\?\?\?)", sizeof(g_nameBind1));
        return g_nameBind1;
    }
    Binding_KeyNameUpper(b1, g_nameBind1, sizeof(g_nameBind1));
    if (b2 != -1)
    {
        Binding_KeyNameUpper(b2, g_nameBind2, sizeof(g_nameBind2));
        // Translation is optional and the plain English text stands in without it. The word is
        // added after the key names are upper-cased, so keys named f and enter give "F or ENTER".
        const char* orText = DC->translateString ? DC->translateString(" or ") : " or ";
        K_strcat(g_nameBind1, sizeof(g_nameBind1), orText);
        K_strcat(g_nameBind1, sizeof(g_nameBind1), g_nameBind2);
    }
    return g_nameBind1;
}

// Changes only the table; the host keeps its old keys until Controls_SetConfig runs. Every row is
// overwritten, so commands with no default, such as "+freelook", go back to -1. For "+reload" the
// first key becomes 'r', or K_END when lefthanded is set.
void Controls_SetDefaults(kboolean lefthanded)
{
    for (int i = 0; i < g_bindingCount; i++)
    {
        bind_t* row = &g_bindings[i];
        row->bind1 = lefthanded ? row->defaultbind1_left : row->defaultbind1_right;
        row->bind2 = lefthanded ? row->defaultbind2_left : row->defaultbind2_right;
    }
}

// Pushes the table's current keys to the host, the opposite direction to BindingFromName. Set the
// rows first, for example with Controls_SetDefaults, then call this.
void Controls_SetConfig(kboolean restart)
{
    if (!DC->setBinding)
    {
        return; // a module without key bindings (the client) writes none
    }
    for (int i = 0; i < g_bindingCount; i++)
    {
        const bind_t* row = &g_bindings[i];
        if (row->bind1 == -1)
        {
            continue; // a second key alone binds nothing
        }
        // The key comes first and the command second, the reverse of getKeysForBinding, which
        // looks up keys from a command.
        DC->setBinding(row->bind1, row->command);
        if (row->bind2 != -1)
        {
            DC->setBinding(row->bind2, row->command);
        }
    }
    // Comes after the loop so that the bindings are already set when the restart is requested.
    // EXEC_APPEND queues the command at the end of the command buffer, so it runs later and not
    // inside this call, and the newline ends it there.
    if (restart && DC->executeText)
    {
        DC->executeText(EXEC_APPEND, "in_restart\n");
    }
}
