// Local lists for the menus' list boxes: demos, movies, savegames, modifications and
// player profiles, from the host's file listings.
#include <cstring>

#include "ui_local.h"

// cuts a final ".ext" (letter case ignored)
static void UI_CutExtension(char* name, const char* ext)
{
    int len = (int)strlen(name), extLen = (int)strlen(ext);
    // The name must be longer than the extension, so a name that is nothing but ".svg" is left
    // alone and does not become empty.
    if (len > extLen && !K_stricmp(name + len - extLen, ext))
    {
        name[len - extLen] = '\0';
    }
}

// the names of a file listing in turn; null after the last
static const char* UI_NextListName(const char** cursor, int* left)
{
    if (*left <= 0)
    {
        return nullptr;
    }
    // The listing holds zero-terminated names back to back, so the next name starts one past this
    // one's terminator.
    const char* name = *cursor;
    *cursor += strlen(name) + 1;
    (*left)--;
    return name;
}

void UI_LoadDemos(void)
{
    static char list[30000];
    char ext[32];
    // The protocol number makes up the extension: 84 gives "dm_84" for the listing and ".dm_84"
    // for the cut.
    int protocol = UI_FloatToInt(trap_Cvar_VariableValue("protocol"));
    Com_sprintf(ext, sizeof(ext), "dm_%d", protocol);
    int count = trap_FS_GetFileList("demos", ext, list, sizeof(list));
    uiInfo.demoCount = count < MAX_DEMOS ? count : MAX_DEMOS;
    char dotExt[40];
    Com_sprintf(dotExt, sizeof(dotExt), ".%s", ext);
    const char* cursor = list;
    for (int i = 0; i < uiInfo.demoCount; i++)
    {
        // a listed name is kept whole, however long
        static char name[sizeof(list)];
        // The call counts down count itself. The loop is bounded by demoCount, which was taken
        // before and is never larger, so the name is not null here.
        K_strncpyz(name, UI_NextListName(&cursor, &count), sizeof(name));
        UI_CutExtension(name, dotExt);
        uiInfo.demoList[i] = String_Alloc(name);
    }
}

void UI_LoadMovies(void)
{
    static char list[4096];
    int count = trap_FS_GetFileList("video", "roq", list, sizeof(list));
    uiInfo.movieCount = count < MAX_MOVIES ? count : MAX_MOVIES;
    const char* cursor = list;
    for (int i = 0; i < uiInfo.movieCount; i++)
    {
        // a listed name is kept whole, however long
        static char name[sizeof(list)];
        K_strncpyz(name, UI_NextListName(&cursor, &count), sizeof(name));
        UI_CutExtension(name, ".roq");
        // Upper-casing follows the cut, and only the stored name is affected; the list then holds
        // names without extension.
        K_strupr(name);
        uiInfo.movieList[i] = String_Alloc(name);
    }
}

void UI_LoadSavegames(void)
{
    static char list[4096];
    int count = trap_FS_GetFileList("save", "svg", list, sizeof(list));
    // The cap applies to the files looked at, before the skip below, so a skipped file uses up one
    // of the places.
    int listed = count < MAX_SAVEGAMES ? count : MAX_SAVEGAMES;
    uiInfo.savegameCount = 0;
    const char* cursor = list;
    for (int i = 0; i < listed; i++)
    {
        // a listed name is kept whole, however long
        static char name[sizeof(list)];
        K_strncpyz(name, UI_NextListName(&cursor, &count), sizeof(name));
        // Only the first seven letters are compared, so "current2.svg" is left out as well as
        // "current.svg". The test runs before upper-casing because it is case-sensitive.
        if (!strncmp(name, "current", 7))
        {
            continue;
        }
        UI_CutExtension(name, ".svg");
        K_strupr(name);
        savegameInfo* save = &uiInfo.savegameList[uiInfo.savegameCount++];
        save->name = String_Alloc(name);
        // The screenshot is looked up by the stored name, that is, upper-cased and without its
        // extension.
        save->sshotImage = trap_R_RegisterShaderNoMip(va("save/images/%s.tga", save->name));
    }
}

void UI_DelSavegame(void)
{
    // The selection may be out of range, for instance when the list is empty; then nothing is
    // deleted.
    if (uiInfo.savegameIndex < 0 || uiInfo.savegameIndex >= uiInfo.savegameCount)
    {
        return;
    }
    const char* name = uiInfo.savegameList[uiInfo.savegameIndex].name;
    int deleted = trap_FS_Delete(va("save/%s.svg", name));
    // The result of deleting the picture is ignored: only the savegame file decides which message
    // is printed. The list itself is unchanged until UI_LoadSavegames runs again.
    trap_FS_Delete(va("save/images/%s.tga", name));
    Com_Printf(deleted ? "Deleted savegame: %s.svg\n" : "Unable to delete savegame: %s.svg\n",
               UI_ConsoleSafe(name));
}

void UI_LoadMods(void)
{
    static char list[2048];
    uiInfo.modCount = 0;
    int count = trap_FS_GetFileList("$modlist", "", list, sizeof(list));
    const char* cursor = list;
    for (int i = 0; i < count && uiInfo.modCount < MAX_MODS; i++)
    {
        // Each entry of this listing is two strings in a row, folder then description, so the
        // cursor moves twice per entry and count is a number of pairs.
        const char* dir = cursor;
        cursor += strlen(cursor) + 1;
        const char* descr = cursor;
        cursor += strlen(cursor) + 1;
        uiInfo.modList[uiInfo.modCount].modName = String_Alloc(dir);
        uiInfo.modList[uiInfo.modCount].modDescr = String_Alloc(descr);
        uiInfo.modCount++;
    }
}

// the display name in "profiles/<dir>/profile.dat"; false when there is none
static bool UI_ReadProfileName(const char* dir, char* name, int size)
{
    int handle = trap_PC_LoadSource(va("profiles/%s/profile.dat", dir));
    if (!handle)
    {
        return false;
    }
    pc_token_t token;
    bool read = trap_PC_ReadToken(handle, &token) != 0;
    // The source is released before the result is looked at, so neither outcome leaves the handle
    // open.
    trap_PC_FreeSource(handle);
    if (!read)
    {
        return false;
    }
    token.string[sizeof(token.string) - 1] = '\0';
    K_strncpyz(name, token.string, size);
    return true;
}

// Makes one profile current everywhere: the index, the cvar with its local copy, and the selection
// of feeder 28 in the menus. The index must refer to a filled entry of the profile list.
static void UI_SelectProfile(int index)
{
    uiInfo.profileIndex = index;
    trap_Cvar_Set("ui_profile", uiInfo.profileList[index].name);
    trap_Cvar_Update(&ui_profile);
    for (int i = 0; i < Menu_Count(); i++)
    {
        Menu_SetFeederSelection(Menu_Get(i), 28, index, nullptr);
    }
}

void UI_LoadProfiles(void)
{
    static char list[2048];
    uiInfo.profileCount = 0;
    // Here -1 means that no profile has matched yet; the code after the loop replaces it, so it
    // does not outlast this function.
    uiInfo.profileIndex = -1;
    char inUse[MAX_STRING_CHARS];
    trap_Cvar_VariableStringBuffer("cl_profile", inUse, sizeof(inUse));
    // The name in use goes through the same two clean-ups as each candidate below, so the
    // comparison is between like forms.
    K_CleanStr(inUse);
    K_CleanDirName(inUse);

    int count = trap_FS_GetFileList("profiles", "/", list, sizeof(list));
    const char* cursor = list;
    for (int i = 0; i < count && uiInfo.profileCount < MAX_PROFILES; i++)
    {
        const char* dir = cursor;
        cursor += strlen(cursor) + 1;
        // only folder names that are safe in a path become profiles
        if (!dir[0] || !strcmp(dir, ".") || !strcmp(dir, "..") || !UI_ProfileNameIsSafe(dir))
        {
            continue;
        }
        char name[MAX_STRING_CHARS];
        if (!UI_ReadProfileName(dir, name, sizeof(name)))
        {
            // A folder without a readable profile name takes no place in the list.
            continue;
        }
        profileInfo_t* profile = &uiInfo.profileList[uiInfo.profileCount];
        profile->name = String_Alloc(name);
        profile->dir = String_Alloc(dir);
        uiInfo.profileCount++;
        // The first match wins: selecting it moves the index off -1, and later profiles with the
        // same cleaned name are added but not selected.
        if (uiInfo.profileIndex == -1)
        {
            char clean[MAX_STRING_CHARS];
            K_strncpyz(clean, name, sizeof(clean));
            K_CleanStr(clean);
            K_CleanDirName(clean);
            if (!K_stricmp(clean, inUse))
            {
                UI_SelectProfile(uiInfo.profileCount - 1);
            }
        }
    }
    if (uiInfo.profileIndex == -1)
    {
        // No listed profile matches the one in use, so the first one is selected instead.
        if (uiInfo.profileCount > 0)
        {
            UI_SelectProfile(0);
        }
        else
        {
            // nothing listed: no stale entry is offered
            uiInfo.profileIndex = 0;
            trap_Cvar_Set("ui_profile", "");
            trap_Cvar_Update(&ui_profile);
        }
    }
}
