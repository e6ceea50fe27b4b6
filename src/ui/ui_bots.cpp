// The bot list reader: info blocks from the bots file and the ".bot" files. The menus do
// not show bots; the reader is kept with its getters.
#include <cstring>

#include "ui_local.h"

// Reads blocks of key and value pairs in braces and keeps each block as one info string.
// UI_LoadBots resets the count and reads the main list, then the listed ".bot" files, and
// UI_LoadBotsFromFile appends their blocks to the shared table until it is full. The getters read
// that table, so loading has to come first. The strings come from UI_Alloc and are not freed here.
#define MAX_BOTS            64
#define MAX_BOTS_FILE_TEXT  8192
#define UI_BOT_FILE_LIST    1024
#define UI_DEFAULT_BOT_NAME "VexaBot"

static char* ui_botInfos[MAX_BOTS];
static int ui_numBots;
static vmCvar_t ui_botsFileCvar;

int UI_ParseInfos(const char* buf, int max, char* infos[], int totalmax)
{
    int count = 0;
    while (1)
    {
        const char* token = COM_Parse(&buf);
        if (!token[0])
            break;
        if (strcmp(token, "{"))
        {
            Com_Printf("Missing { in info file\n");
            break;
        }
        // Tested after the opening brace, so the message appears when a further block really
        // follows, not when the table is exactly full.
        if (count == max)
        {
            Com_Printf("Max infos exceeded\n");
            break;
        }
        char info[MAX_INFO_STRING];
        info[0] = '\0';
        while (1)
        {
            token = COM_ParseExt(&buf, ktrue);
            if (!token[0])
            {
                Com_Printf("Unexpected end of info file\n");
                // This leaves the inner loop alone, so the pairs read so far are still stored as
                // an entry.
                break;
            }
            if (!strcmp(token, "}"))
                break;
            char key[MAX_TOKEN_CHARS];
            // Copied because the next parse call may reuse the token's storage.
            K_strncpyz(key, token, sizeof(key));
            // The value must stand on the key's line; if it is missing, "<NULL>" is stored.
            token = COM_ParseExt(&buf, kfalse);
            Info_SetValueForKey(info, key, token[0] ? token : "<NULL>");
        }
        // room for a "\num\<number>" key of the width of totalmax
        int size = (int)strlen(info) + (int)strlen("\\num\\") + (int)strlen(va("%d", totalmax)) + 1;
        // With totalmax 64 the extra room is 5 + 2 + 1 bytes, so an info string of 40 characters
        // gets 48.
        infos[count] = (char*)UI_Alloc(size);
        if (!infos[count])
            break;
        K_strncpyz(infos[count], info, size);
        count++;
    }
    return count;
}

static void UI_LoadBotsFromFile(const char* filename)
{
    fileHandle_t f = 0;
    int len = trap_FS_FOpenFile(filename, &f, FS_READ);
    if (!f)
    {
        Com_Printf("^1file not found: %s\n", UI_ConsoleSafe(filename));
        return;
    }
    // A length equal to the limit is refused too, because the terminator written below needs the
    // last byte.
    if (len < 0 || len >= MAX_BOTS_FILE_TEXT)
    {
        Com_Printf("^1file too large: %s is %i, max allowed is %i", UI_ConsoleSafe(filename), len,
                   MAX_BOTS_FILE_TEXT);
        trap_FS_FCloseFile(f);
        return;
    }
    static char buf[MAX_BOTS_FILE_TEXT];
    trap_FS_Read(buf, len, f);
    buf[len] = '\0';
    trap_FS_FCloseFile(f);
    COM_Compress(buf);
    // Parsing continues at the first free slot: after 10 bots, 54 places are left.
    ui_numBots += UI_ParseInfos(buf, MAX_BOTS - ui_numBots, &ui_botInfos[ui_numBots], MAX_BOTS);
}

void UI_LoadBots(void)
{
    ui_numBots = 0;
    trap_Cvar_Register(&ui_botsFileCvar, "g_botsFile", "", 0x50);
    // An empty g_botsFile selects the default list.
    UI_LoadBotsFromFile(ui_botsFileCvar.string[0] ? ui_botsFileCvar.string : "scripts/bots.txt");
    char list[UI_BOT_FILE_LIST];
    int count = trap_FS_GetFileList("scripts", ".bot", list, sizeof(list));
    const char* name = list;
    for (int i = 0; i < count; i++)
    {
        int len = (int)strlen(name);
        char path[MAX_QPATH];
        Com_sprintf(path, sizeof(path), "scripts/%s", name);
        UI_LoadBotsFromFile(path);
        // The names lie one after another in list, so the next one starts just past this
        // terminator.
        name += len + 1;
    }
    Com_Printf("%i bots parsed\n", ui_numBots);
}

char* UI_GetBotInfoByNumber(int num)
{
    if (num < 0 || num >= ui_numBots)
    {
        Com_Printf("^1Invalid bot number: %i\n", num);
        return nullptr;
    }
    return ui_botInfos[num];
}

char* UI_GetBotInfoByName(const char* name)
{
    for (int n = 0; n < ui_numBots; n++)
    {
        if (!K_stricmp(Info_ValueForKey(ui_botInfos[n], "name"), name))
            return ui_botInfos[n];
    }
    return nullptr;
}

int UI_GetNumBots(void)
{
    return ui_numBots;
}

const char* UI_GetBotNameByNumber(int num)
{
    const char* info = UI_GetBotInfoByNumber(num);
    // A number outside the table gives the default name instead of null.
    return info ? Info_ValueForKey(info, "name") : UI_DEFAULT_BOT_NAME;
}
