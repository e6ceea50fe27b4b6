// The server browser: refreshes through the host's server lists, the filtered and sorted
// display list, the status of one server and the search for a player by name.
#include <cstdlib>
#include <cstring>

#include "ui_local.h"

// Takes a server list from request to display. UI_StartServerRefresh asks the host for servers,
// and repeated UI_DoServerRefresh calls poll pings while UI_BuildServerDisplayList filters and
// inserts rows, until UI_StopServerRefresh ends the job. displayServers holds host indexes into
// the current source's list, not server data. The status query and the player search are polled
// jobs of their own, with due times in uiInfo where 0 means idle. The search walks the display
// list, so that must be built first, and the status query waits while a search runs.
static const char* const kBrowserMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                               "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

typedef struct
{
    // The key to look for in a status answer; altName is the label shown in its place, and an
    // empty altName keeps the key.
    const char* name;
    const char* altName;
} serverStatusCvar_t;

// The order here is the order in which BrowserSortStatusInfo brings these rows to the top.
static const serverStatusCvar_t kServerStatusCvars[] = {
    {"sv_hostname", "Name"},   {"Address", ""},
    {"gamename", "Game name"}, {"g_gametype", "Game type"},
    {"mapname", "Map"},        {"version", ""},
    {"protocol", ""},          {"timelimit", ""},
    {"fraglimit", ""},
};

// searches answered in the current player search
static int browserNumFound = 0;

int UI_NetSource(void)
{
    return ui_netSource.integer;
}

static int BrowserNow(void)
{
    return uiInfo.uiDC.realTime;
}

// the clock wraps: a time so many ms from now, and whether a time is reached
static int BrowserDueIn(int delay)
{
    return Item_ClockAfter(BrowserNow(), delay);
}

static bool BrowserReached(int due)
{
    // The signed distance from due is compared with 0, which keeps working when the clock has
    // wrapped between the two times.
    return Item_ClockSince(BrowserNow(), due) >= 0;
}

// a poll time, kept off 0, which means no poll
static int BrowserPollDueIn(int delay)
{
    const int due = BrowserDueIn(delay);
    // A due time can land exactly on 0 as the clock wraps; using 1 instead costs a millisecond and
    // keeps the poll alive.
    return due ? due : 1;
}

static void BrowserTwoDigits(char* out, int size, int value)
{
    // 7 becomes "07", so a time reads 9 hours 7 minutes as "09:07".
    Com_sprintf(out, size, value < 10 ? "0%i" : "%i", value);
}

// ---- refresh

void UI_StartServerRefresh(kboolean full)
{
    ktime_t q;
    std::memset(&q, 0, sizeof(q));
    trap_RealTime(&q);
    char hour[16];
    char minute[16];
    BrowserTwoDigits(hour, sizeof(hour), q.tm_hour);
    BrowserTwoDigits(minute, sizeof(minute), q.tm_min);
    // A month outside 0 to 11 falls back to the first name, which keeps the table index in range.
    int month = q.tm_mon >= 0 && q.tm_mon < 12 ? q.tm_mon : 0;
    int source = UI_NetSource();
    // The source number is part of the cvar name, so the lists keep separate refresh times.
    trap_Cvar_Set(
        va("ui_lastServerRefresh_%i", source),
        va("%s-%i, %i at %s:%s", kBrowserMonths[month], q.tm_mday, 1900 + q.tm_year, hour, minute));

    uiServerStatus_t* s = &uiInfo.serverStatus;
    // A partial refresh asks for new pings but keeps the rows and counts that are there.
    if (!full)
    {
        trap_LAN_ResetPings(source);
        s->refreshActive = ktrue;
        s->refreshtime = BrowserDueIn(1000);
        return;
    }
    s->refreshActive = ktrue;
    // Holds back unforced rebuilds for the first second.
    s->nextDisplayRefresh = BrowserDueIn(1000);
    s->numDisplayServers = 0;
    s->numPlayersOnServers = 0;
    // Index -1 addresses the whole list. The visible mark means that UI_BuildServerDisplayList
    // still has to deal with a server; it clears the mark once the server is listed or filtered
    // out.
    trap_LAN_MarkServerVisible(source, -1, ktrue);
    trap_LAN_ResetPings(source);
    if (source == UI_SOURCE_LOCAL)
    {
        trap_Cmd_ExecuteText(EXEC_APPEND, "localservers\n");
        s->refreshtime = BrowserDueIn(1000);
        return;
    }
    // For sources other than the local one this is how long UI_DoServerRefresh waits for a server
    // count before it polls anyway.
    s->refreshtime = BrowserDueIn(5000);
    if (source == UI_SOURCE_GLOBAL)
    {
        char debugProtocol[MAX_STRING_CHARS];
        trap_Cvar_VariableStringBuffer("debug_protocol", debugProtocol, sizeof(debugProtocol));
        // Text in debug_protocol replaces the normal protocol number in the request.
        if (debugProtocol[0])
        {
            trap_Cmd_ExecuteText(EXEC_APPEND,
                                 va("globalservers %d %s empty full\n", 0, debugProtocol));
        }
        else
        {
            trap_Cmd_ExecuteText(EXEC_APPEND,
                                 va("globalservers %d %d empty full\n", 0,
                                    UI_FloatToInt(trap_Cvar_VariableValue("protocol"))));
        }
    }
}

void UI_StopServerRefresh(void)
{
    uiServerStatus_t* s = &uiInfo.serverStatus;
    // A second call while nothing is active does nothing, so the totals are printed once per
    // refresh.
    if (!s->refreshActive)
    {
        return;
    }
    s->refreshActive = kfalse;
    Com_Printf("%d servers listed in browser with %d players.\n", s->numDisplayServers,
               s->numPlayersOnServers);
    int count = trap_LAN_GetServerCount(UI_NetSource());
    if (count - s->numDisplayServers > 0)
    {
        Com_Printf("%d servers not listed (filtered out by game browser settings)\n",
                   count - s->numDisplayServers);
    }
}

void UI_DoServerRefresh(void)
{
    uiServerStatus_t* s = &uiInfo.serverStatus;
    int source = UI_NetSource();
    if (source == UI_SOURCE_FAVORITES)
    {
        // Favourites have no server count to wait for. While pings are outstanding the refresh
        // stays active and the list is rebuilt at its normal pace.
        if (trap_LAN_UpdateVisiblePings(source))
        {
            s->refreshtime = BrowserDueIn(1000);
            UI_BuildServerDisplayList(0);
            return;
        }
        // The last build is forced and comes before the stop, because the stop prints the totals
        // that it produces.
        UI_BuildServerDisplayList(2);
        UI_StopServerRefresh();
        UI_BuildServerDisplayList(0);
        return;
    }
    int count = trap_LAN_GetServerCount(source);
    // The global list uses a negative count for no answer yet, so 0 is a valid result there; for
    // other sources 0 still means waiting.
    bool wait = source == UI_SOURCE_GLOBAL ? count < 0 : count == 0;
    if (!wait || BrowserReached(s->refreshtime))
    {
        if (trap_LAN_UpdateVisiblePings(source))
        {
            s->refreshtime = BrowserDueIn(1000);
        }
        else if (!wait)
        {
            UI_BuildServerDisplayList(2);
            UI_StopServerRefresh();
        }
        // Unforced, so this does nothing until nextDisplayRefresh has passed.
        UI_BuildServerDisplayList(0);
    }
}

// ---- display list

void UI_BinaryServerInsertion(int num)
{
    uiServerStatus_t* s = &uiInfo.serverStatus;
    // a full list takes no more servers
    if (s->numDisplayServers >= MAX_DISPLAY_SERVERS)
    {
        return;
    }
    int source = UI_NetSource();
    // bisection over [low, high): an equal server goes in at once; otherwise the range
    // closes on the place after the last server that sorts before it
    int low = 0, high = s->numDisplayServers;
    while (low < high)
    {
        int mid = low + (high - low) / 2;
        // A result of 1 places num after the row at mid, and a result other than 0 or 1 places it
        // before. With 4 rows mid is first 2; a 1 there and a -1 at row 3 give position 3.
        int res =
            trap_LAN_CompareServers(source, s->sortKey, s->sortDir, num, s->displayServers[mid]);
        if (res == 0)
        {
            low = mid;
            break;
        }
        if (res == 1)
        {
            low = mid + 1;
        }
        else
        {
            high = mid;
        }
    }
    const int position = low;
    if (position < 0 || position > s->numDisplayServers)
    {
        return;
    }
    // Opens a gap at position. The check for a full list above guarantees room for the row that
    // moves past the old end.
    std::memmove(&s->displayServers[position + 1], &s->displayServers[position],
                 (size_t)(s->numDisplayServers - position) * sizeof(int));
    s->displayServers[position] = num;
    s->numDisplayServers++;
}

void UI_RemoveServerFromDisplayList(int num)
{
    uiServerStatus_t* s = &uiInfo.serverStatus;
    for (int i = 0; i < s->numDisplayServers; i++)
    {
        if (s->displayServers[i] == num)
        {
            // Closes the gap and so keeps the sorted order of the remaining rows.
            std::memmove(&s->displayServers[i], &s->displayServers[i + 1],
                         (size_t)(s->numDisplayServers - i - 1) * sizeof(int));
            s->numDisplayServers--;
            return;
        }
    }
}

int UI_ServersQsortCompare(const void* arg1, const void* arg2)
{
    // qsort passes two elements and no context, so source, key and direction are read from the
    // shared state; they must not change during a sort.
    return trap_LAN_CompareServers(UI_NetSource(), uiInfo.serverStatus.sortKey,
                                   uiInfo.serverStatus.sortDir, *(const int*)arg1,
                                   *(const int*)arg2);
}

void UI_ServersSort(int column, kboolean force)
{
    uiServerStatus_t* s = &uiInfo.serverStatus;
    // Choosing the current column again does nothing without force, so a caller that has changed
    // sortDir must force the sort. This function does not set the direction.
    if (!force && s->sortKey == column)
    {
        return;
    }
    s->sortKey = column;
    qsort(s->displayServers, (size_t)s->numDisplayServers, sizeof(int), UI_ServersQsortCompare);
}

static int BrowserInfoInt(const char* info, const char* key)
{
    // A key that the server did not send reads as empty text and so gives 0.
    return atoi(Info_ValueForKey(info, key));
}

// 0 shows all, 1 hides a value of 0, 2 hides a value other than 0
static bool BrowserThreeWayHides(vmCvar_t* cvar, int value)
{
    // Refreshed here so that a filter just changed in the menu counts at once. A setting other
    // than 1 or 2 hides nothing.
    trap_Cvar_Update(cvar);
    if (cvar->integer == 1)
    {
        return value == 0;
    }
    if (cvar->integer == 2)
    {
        return value != 0;
    }
    return false;
}

static bool BrowserServerPasses(const char* info)
{
    trap_Cvar_Update(&ui_browserShowEmptyOrFull);
    int clients = BrowserInfoInt(info, "clients");
    int maxClients = BrowserInfoInt(info, "sv_maxclients");
    // Setting 1 keeps servers that are empty or full, so 5 of 20 players is hidden.
    if (ui_browserShowEmptyOrFull.integer == 1 && clients > 0 && clients != maxClients)
    {
        return false;
    }
    // Setting 2 is the reverse: 0 of 20 and 20 of 20 are hidden, while 0 of 0 passes.
    if (ui_browserShowEmptyOrFull.integer == 2 &&
        ((clients == 0 && maxClients != 0) || (clients == maxClients && clients != 0)))
    {
        return false;
    }
    const char* game = Info_ValueForKey(info, "game");
    // Both comparisons are nonzero when neither game name matches, and the server is then dropped.
    if (K_stricmp(game, "vkrtest") && K_stricmp(game, "vkr2"))
    {
        return false;
    }
    if (BrowserThreeWayHides(&ui_browserShowPasswordProtected, BrowserInfoInt(info, "needpass")))
    {
        return false;
    }
    if (BrowserThreeWayHides(&ui_browserShowFriendlyFire, BrowserInfoInt(info, "friendlyFire")))
    {
        return false;
    }
    // Servers whose map name does not begin with "obj_" are left out.
    if (K_stricmpn(Info_ValueForKey(info, "mapname"), "obj_", 4))
    {
        return false;
    }
    if (BrowserThreeWayHides(&ui_browserShowMaxlives, BrowserInfoInt(info, "maxlives")))
    {
        return false;
    }
    if (BrowserThreeWayHides(&ui_browserShowPunkBuster, BrowserInfoInt(info, "punkbuster")))
    {
        return false;
    }
    if (BrowserThreeWayHides(&ui_browserShowAntilag, BrowserInfoInt(info, "g_antilag")))
    {
        return false;
    }
    int restrict = BrowserInfoInt(info, "weaprestrict");
    // 100 counts as unrestricted and is passed on as 0; other numbers, including the 0 of a
    // missing key, count as restricted.
    if (BrowserThreeWayHides(&ui_browserShowWeaponsRestricted, restrict == 100 ? 0 : 1))
    {
        return false;
    }
    if (BrowserThreeWayHides(&ui_browserShowTeamBalanced, BrowserInfoInt(info, "balancedteams")))
    {
        return false;
    }
    trap_Cvar_Update(&ui_joinGameType);
    // -1 accepts all game types.
    if (ui_joinGameType.integer != -1 &&
        ui_joinGameType.integer != BrowserInfoInt(info, "gametype"))
    {
        return false;
    }
    return true;
}

static qhandle_t BrowserLevelShot(const char* info)
{
    const char* map = Info_ValueForKey(info, "mapname");
    // A server that names no map gets the picture for an unknown map.
    if (map[0])
    {
        return trap_R_RegisterShaderNoMip(va("levelshots/%s", map));
    }
    return trap_R_RegisterShaderNoMip("levelshots/unknownmap");
}

void UI_BuildServerDisplayList(int force)
{
    uiServerStatus_t* s = &uiInfo.serverStatus;
    // force 0 waits for the display time, 1 empties the list and starts again, and 2 builds at
    // once but keeps the rows already there.
    if (!force && !Item_ClockPassed(BrowserNow(), s->nextDisplayRefresh))
    {
        return;
    }
    trap_Cvar_VariableStringBuffer("cl_motdString", s->motd, sizeof(s->motd));
    if (!s->motd[0])
    {
        Com_sprintf(s->motd, sizeof(s->motd), "Dunmoor - Version: %s", "ND 2.60");
    }
    int len = (int)strlen(s->motd);
    if (len != s->motdLen)
    {
        s->motdLen = len;
        s->motdWidth = -1;
    }
    int source = UI_NetSource();
    if (force != 0 && force != 2)
    {
        s->numDisplayServers = 0;
        s->numPlayersOnServers = 0;
        Menu_SetFeederSelection(nullptr, FEEDER_SERVERS, 0, nullptr);
        // Makes the servers hidden by earlier builds candidates again, so that changed filters are
        // applied to the whole list.
        trap_LAN_MarkServerVisible(source, -1, ktrue);
    }
    int count = trap_LAN_GetServerCount(source);
    // There is no list yet, so the old rows are dropped and the next unforced try waits half a
    // second.
    if (count == -1 || (source == UI_SOURCE_LOCAL && count == 0))
    {
        s->numDisplayServers = 0;
        s->numPlayersOnServers = 0;
        s->currentServerPreview = 0;
        s->nextDisplayRefresh = BrowserDueIn(500);
        return;
    }
    if (!s->numDisplayServers)
    {
        s->currentServerPreview = 0;
    }
    char info[MAX_STRING_CHARS];
    for (int i = 0; i < count; i++)
    {
        // Not visible means already listed or filtered out by an earlier build.
        if (!trap_LAN_ServerIsVisible(source, i))
        {
            continue;
        }
        int ping = trap_LAN_GetServerPing(source, i);
        // A server without a ping stays visible and is looked at again in a later build.
        // Favourites go on, so that those that do not answer can be listed too.
        if (ping <= 0 && source != UI_SOURCE_FAVORITES)
        {
            continue;
        }
        trap_LAN_GetServerInfo(source, i, info, sizeof(info));
        // A favourite without a ping needs at least a known game and map to be shown.
        if (ping <= 0 &&
            (!Info_ValueForKey(info, "game")[0] || !Info_ValueForKey(info, "mapname")[0]))
        {
            continue;
        }
        // a server's word: the total wraps like any 32-bit counter
        s->numPlayersOnServers =
            (int)((unsigned)s->numPlayersOnServers + (unsigned)BrowserInfoInt(info, "clients"));
        if (!BrowserServerPasses(info))
        {
            // Spares later builds from testing it again; a build with force 1 brings it back.
            trap_LAN_MarkServerVisible(source, i, kfalse);
            continue;
        }
        if (source == UI_SOURCE_FAVORITES)
        {
            // A favourite without a ping keeps its visible mark and comes through here in later
            // builds, so its old row is removed before it is inserted again.
            UI_RemoveServerFromDisplayList(i);
        }
        if (!s->numDisplayServers)
        {
            // The first server to enter an empty list supplies the preview picture.
            s->currentServerPreview = BrowserLevelShot(info);
        }
        UI_BinaryServerInsertion(i);
        // With a ping the server is finished; without one it stays visible so that its row can be
        // replaced once the ping arrives.
        if (ping > 0)
        {
            trap_LAN_MarkServerVisible(source, i, kfalse);
        }
    }
    s->refreshtime = BrowserNow();
}

// ---- favourites

void UI_AddFavorite(const char* name, const char* address)
{
    int res = trap_LAN_AddServer(UI_SOURCE_FAVORITES, name, address);
    // The host's answer is -1 for a full list and 0 for a known address; other values mean it was
    // added.
    if (res == -1)
    {
        Com_Printf("%s", trap_TranslateString("Favorite list full\n"));
    }
    else if (res == 0)
    {
        Com_Printf("%s", trap_TranslateString("Favorite already in list\n"));
    }
    else
    {
        Com_Printf(trap_TranslateString("Added favorite server %s\n"), UI_ConsoleSafe(address));
    }
}

static void BrowserCurrentInfo(char* info, int size)
{
    const uiServerStatus_t* s = &uiInfo.serverStatus;
    // With no valid selection info stays empty, so later key lookups give empty text.
    info[0] = '\0';
    if (s->currentServer >= 0 && s->currentServer < s->numDisplayServers)
    {
        trap_LAN_GetServerInfo(UI_NetSource(), s->displayServers[s->currentServer], info, size);
    }
}

kboolean UI_FeederSelectionClick(itemDef_t* item)
{
    if (!item || item->special != FEEDER_SERVERS || captureFunc)
    {
        return kfalse;
    }
    listBoxDef_t* lb = (listBoxDef_t*)item->typeData;
    // typeData is used as a list box only if its kind says so, and the favourite cell is column
    // index 6, so at least 7 columns are needed.
    if (!lb || item->typeDataKind != ITEM_DATA_LISTBOX || lb->numColumns <= 6)
    {
        return kfalse;
    }
    // Comes before cursorPos is read, so that the list box has taken in this mouse position first.
    Item_ListBox_MouseEnter(item, (float)uiInfo.uiDC.cursorx, (float)uiInfo.uiDC.cursory, ktrue);
    float cellX = item->window.rect.x + (float)lb->columnInfo[6].pos;
    // Rows count from the first one shown: cursorPos 12 with startPos 10 and rows 16 high puts the
    // cell 32 below the top. The cell is a square as wide as its column.
    float cellY = item->window.rect.y + (float)(lb->cursorPos - lb->startPos) * lb->elementHeight;
    float cellSize = (float)lb->columnInfo[6].width;
    if (!BG_RectContainsPoint(cellX, cellY, cellSize, cellSize, (float)uiInfo.uiDC.cursorx,
                              (float)uiInfo.uiDC.cursory))
    {
        return kfalse;
    }
    uiServerStatus_t* s = &uiInfo.serverStatus;
    int source = UI_NetSource();
    int row = lb->cursorPos;
    // -1 marks a click below the last filled row, which then does not count as a favourite.
    int server = row >= 0 && row < s->numDisplayServers ? s->displayServers[row] : -1;
    bool favourite = server >= 0 && trap_LAN_ServerIsInFavoriteList(source, server);
    char info[MAX_STRING_CHARS];
    BrowserCurrentInfo(info, sizeof(info));
    char name[36];
    char addr[36];
    K_strncpyz(name, Info_ValueForKey(info, "hostname"), sizeof(name));
    K_strncpyz(addr, Info_ValueForKey(info, "addr"), sizeof(addr));
    if (!favourite)
    {
        // the cell adds quietly, unlike the menu's favourite words
        if (name[0] && addr[0])
        {
            trap_LAN_AddServer(UI_SOURCE_FAVORITES, name, addr);
        }
        return ktrue;
    }
    if (addr[0])
    {
        trap_LAN_RemoveServer(UI_SOURCE_FAVORITES, addr);
    }
    // Removing a favourite shifts the host's indexes, so the displayed ones are rebuilt from
    // nothing and the selection returns to the first row.
    if (source == UI_SOURCE_FAVORITES)
    {
        UI_BuildServerDisplayList(1);
        s->currentServer = 0;
        if (s->numDisplayServers > 0)
        {
            trap_LAN_GetServerInfo(source, s->displayServers[0], info, sizeof(info));
            s->currentServerPreview = BrowserLevelShot(info);
        }
    }
    return ktrue;
}

// ---- status of one server

static void BrowserShowStatusItem(const char* name, kboolean show)
{
    // The status rows can appear in either of two menus, so the item is switched in both.
    Menu_ShowItemByName(Menus_FindByName("serverinfo_popmenu"), name, show);
    Menu_ShowItemByName(Menus_FindByName("popupError"), name, show);
}

static int BrowserAddLine(serverStatusInfo_t* info, const char* c0, const char* c1, const char* c2,
                          const char* c3)
{
    if (info->numLines >= MAX_SERVERSTATUS_LINES)
    {
        return 0;
    }
    // The row stores the pointers, not copies. The strings must live as long as info, which holds
    // for literals and for text inside info itself.
    const char** line = info->lines[info->numLines++];
    line[0] = c0;
    line[1] = c1;
    line[2] = c2;
    line[3] = c3;
    return 1;
}

static void BrowserSortStatusInfo(serverStatusInfo_t* info)
{
    int front = 0;
    // Found rows are swapped to the front in table order. Address, mapname, sv_hostname becomes
    // Name, mapname, Address after the first entry, then Name, Address, mapname after the second.
    // Columns 1 and 2 stay put, as they are empty in the setting rows.
    for (const serverStatusCvar_t& entry : kServerStatusCvars)
    {
        for (int j = 0; j < info->numLines; j++)
        {
            if (!info->lines[j][0] || K_stricmp(info->lines[j][0], entry.name))
            {
                continue;
            }
            const char* key = info->lines[j][0];
            const char* value = info->lines[j][3];
            info->lines[j][0] = info->lines[front][0];
            info->lines[j][3] = info->lines[front][3];
            info->lines[front][0] = entry.altName[0] ? entry.altName : key;
            info->lines[front][3] = value;
            front++;
        }
    }
}

// the settings pairs "\\key\\value..." up to "\\\\"; returns where the players start
static char* BrowserParseSettings(serverStatusInfo_t* info, char* p)
{
    if (!p || *p != '\\')
    {
        return nullptr;
    }
    char* key = p + 1;
    while (*key && *key != '\\' && info->numLines < MAX_SERVERSTATUS_LINES)
    {
        // The text is cut in place: separators become terminators, and the rows point into the
        // same buffer.
        char* value = strchr(key, '\\');
        if (!value)
        {
            // A key without a value ends the parse, and no player part is reported.
            return nullptr;
        }
        *value++ = '\0';
        char* next = strchr(value, '\\');
        char* players = nullptr;
        if (next)
        {
            // Two separators in a row end the settings. In "\a\1\\5 50 Bob" the key is "a", the
            // value "1", and the players start at "5 50 Bob".
            players = next[1] == '\\' ? next + 2 : nullptr;
            *next = '\0';
        }
        BrowserAddLine(info, key, "", "", value);
        if (!K_stricmp(key, "url"))
        {
            // The address also goes to a cvar, and its menu item, hidden when a forced status
            // query starts, is shown again.
            trap_Cvar_Set("ui_URL", value);
            BrowserShowStatusItem("serverURL", ktrue);
        }
        else if (!K_stricmp(key, "mod_url"))
        {
            trap_Cvar_Set("ui_modURL", value);
            BrowserShowStatusItem("modURL", ktrue);
        }
        if (!next || players)
        {
            return players;
        }
        key = next + 1;
    }
    // A separator here means that there were no settings at all, and the players follow it. A full
    // table ends up here as well and gives null.
    return key[0] == '\\' ? key + 1 : nullptr;
}

kboolean UI_GetServerStatusInfo(const char* serverAddress, serverStatusInfo_t* info)
{
    // Passing null for info is how callers close the request for an address they have finished
    // with.
    if (!info)
    {
        trap_LAN_ServerStatus(serverAddress, nullptr, 0);
        return kfalse;
    }
    // Cleared before asking, so rows of an earlier answer are gone even when this call returns
    // kfalse.
    std::memset(info, 0, sizeof(*info));
    if (!trap_LAN_ServerStatus(serverAddress, info->text, (int)sizeof(info->text)))
    {
        return kfalse;
    }
    info->text[sizeof(info->text) - 1] = '\0';
    K_strncpyz(info->address, serverAddress, sizeof(info->address));
    BrowserAddLine(info, "Address", "", "", info->address);
    // Must come before the settings are parsed, which may fill these again; otherwise the links of
    // the previous server would remain.
    trap_Cvar_Set("ui_URL", "");
    trap_Cvar_Set("ui_modURL", "");
    char* players = BrowserParseSettings(info, info->text);
    // The blank row and the header take two lines, so this leaves room for at least two players.
    if (players && info->numLines <= MAX_SERVERSTATUS_LINES - 4)
    {
        BrowserAddLine(info, "", "", "", "");
        BrowserAddLine(info, "num", "score", "ping", "name");
        char* pings = info->pings;
        size_t pingsLeft = sizeof(info->pings);
        int ordinal = 0;
        char* p = players;
        while (p && *p && info->numLines < MAX_SERVERSTATUS_LINES)
        {
            char* end = strchr(p, '\\');
            if (end)
            {
                *end = '\0';
            }
            char* score = p;
            // An entry is score, ping and name split at the first two spaces, so the name may
            // contain spaces: "12 48 Big Bob" gives 12, 48 and "Big Bob".
            char* ping = strchr(score, ' ');
            char* name = ping ? strchr(ping + 1, ' ') : nullptr;
            // An entry with fewer than two spaces is skipped and uses up no number.
            if (ping && name && pingsLeft > 0)
            {
                *ping++ = '\0';
                *name++ = '\0';
                // Row numbers start at 0 and are packed into info->pings with their terminators,
                // because the rows keep pointers to them.
                Com_sprintf(pings, (int)pingsLeft, "%d", ordinal++);
                BrowserAddLine(info, pings, score, ping, name);
                size_t used = strlen(pings) + 1;
                pings += used;
                pingsLeft -= used;
            }
            p = end ? end + 1 : nullptr;
        }
    }
    BrowserSortStatusInfo(info);
    return ktrue;
}

void UI_BuildServerStatus(kboolean force)
{
    // The player search uses the same status requests, so nothing is queried here until it has
    // finished.
    if (uiInfo.nextFindPlayerRefresh)
    {
        return;
    }
    uiServerStatus_t* s = &uiInfo.serverStatus;
    if (force)
    {
        Menu_SetFeederSelection(nullptr, FEEDER_SERVERSTATUS, 0, nullptr);
        uiInfo.serverStatusInfo.numLines = 0;
        BrowserShowStatusItem("serverURL", kfalse);
        BrowserShowStatusItem("modURL", kfalse);
        trap_LAN_ServerStatus(nullptr, nullptr, 0);
    }
    else if (!uiInfo.nextServerStatusRefresh || !BrowserReached(uiInfo.nextServerStatusRefresh))
    {
        return;
    }
    uiClientState_t cstate;
    trap_GetClientState(&cstate);
    // Before a connection has got past the challenge stage, a server must be selected in a list
    // that is not empty. Later the address is queried whatever the list holds.
    if (cstate.connState <= CA_CHALLENGING &&
        (s->currentServer < 0 || s->currentServer > s->numDisplayServers ||
         s->numDisplayServers == 0))
    {
        return;
    }
    if (UI_GetServerStatusInfo(uiInfo.serverStatusAddress, &uiInfo.serverStatusInfo))
    {
        // The answer is complete, so polling stops and the request is closed.
        uiInfo.nextServerStatusRefresh = 0;
        UI_GetServerStatusInfo(uiInfo.serverStatusAddress, nullptr);
    }
    else
    {
        uiInfo.nextServerStatusRefresh = BrowserPollDueIn(500);
    }
}

// ---- player search

static char* BrowserLastFoundName(void)
{
    // numFoundPlayerServers counts one entry more than the hits, so the last entry is the progress
    // line. Before a search the count is 0 and index 0 is used.
    int last = uiInfo.numFoundPlayerServers - 1;
    if (last < 0)
    {
        last = 0;
    }
    return uiInfo.foundPlayerServerNames[last];
}

static void BrowserSearchProgress(void)
{
    Com_sprintf(BrowserLastFoundName(), MAX_ADDRESSLENGTH, "searching %d/%d...",
                uiInfo.pendingServerStatus.num, browserNumFound);
}

static bool BrowserNameHasPlayer(const char* name)
{
    char clean[38];
    K_strncpyz(clean, name, sizeof(clean));
    K_CleanStr(clean);
    int wanted = (int)strlen(uiInfo.findPlayerName);
    // Comparing at each position finds the wanted text anywhere in the cleaned name. The wanted
    // name is not empty here, because UI_BuildFindPlayerList ends such a search at once.
    for (const char* p = clean; *p; p++)
    {
        if (!K_stricmpn(p, uiInfo.findPlayerName, wanted))
        {
            return true;
        }
    }
    return false;
}

static void BrowserCheckAnswer(pendingServer_t* slot, serverStatusInfo_t* info)
{
    browserNumFound++;
    for (int i = 0; i < info->numLines; i++)
    {
        // Column 2 holds the ping and is empty in setting rows, so this leaves the header and the
        // players.
        if (!info->lines[i][2] || !info->lines[i][2][0] || !info->lines[i][3])
        {
            continue;
        }
        // the column header is not a player
        if (!strcmp(info->lines[i][0], "num") && !strcmp(info->lines[i][3], "name"))
        {
            continue;
        }
        if (!BrowserNameHasPlayer(info->lines[i][3]))
        {
            continue;
        }
        if (uiInfo.numFoundPlayerServers < MAX_FOUNDPLAYER_SERVERS - 1)
        {
            // The hit overwrites the progress line, which then moves one entry on: the first hit
            // goes to index 0 and raises the count from 1 to 2. The limit in the test keeps a
            // place for that line.
            int at = uiInfo.numFoundPlayerServers - 1;
            K_strncpyz(uiInfo.foundPlayerServerAddresses[at], slot->adrstr, MAX_ADDRESSLENGTH);
            K_strncpyz(uiInfo.foundPlayerServerNames[at], slot->name, MAX_ADDRESSLENGTH);
            uiInfo.numFoundPlayerServers++;
        }
        else
        {
            // The table is full. Moving num to the end stops new servers from being taken, while
            // requests already sent can still finish.
            uiInfo.pendingServerStatus.num = uiInfo.serverStatus.numDisplayServers;
        }
    }
    BrowserSearchProgress();
    slot->valid = kfalse;
}

static void BrowserTakeNextServer(pendingServer_t* slot)
{
    pendingServerStatus_t* pending = &uiInfo.pendingServerStatus;
    // Closes the slot's old request before its address is overwritten.
    UI_GetServerStatusInfo(slot->adrstr, nullptr);
    slot->valid = kfalse;
    // With no servers left the slot stays invalid, which is how the search comes to its end.
    if (pending->num >= uiInfo.serverStatus.numDisplayServers)
    {
        return;
    }
    int source = UI_NetSource();
    int server = uiInfo.serverStatus.displayServers[pending->num];
    char info[MAX_STRING_CHARS];
    trap_LAN_GetServerAddressString(source, server, slot->adrstr, sizeof(slot->adrstr));
    trap_LAN_GetServerInfo(source, server, info, sizeof(info));
    K_strncpyz(slot->name, Info_ValueForKey(info, "hostname"), sizeof(slot->name));
    slot->startTime = BrowserNow();
    slot->serverNum = server;
    slot->valid = ktrue;
    // Counts servers asked, not answered; the progress line shows both numbers.
    pending->num++;
    BrowserSearchProgress();
}

void UI_BuildFindPlayerList(kboolean force)
{
    static serverStatusInfo_t info;
    pendingServerStatus_t* pending = &uiInfo.pendingServerStatus;
    if (force)
    {
        // Clears the slots, so the loop below treats them as free and gives out the first servers
        // in this same call.
        std::memset(pending, 0, sizeof(*pending));
        uiInfo.numFoundPlayerServers = 0;
        uiInfo.currentFoundPlayerServer = 0;
        trap_Cvar_VariableStringBuffer("ui_findPlayer", uiInfo.findPlayerName,
                                       sizeof(uiInfo.findPlayerName));
        K_CleanStr(uiInfo.findPlayerName);
        if (!uiInfo.findPlayerName[0])
        {
            uiInfo.nextFindPlayerRefresh = 0;
            return;
        }
        // Half the time-out less 10, but at least 50: 1000 gives 490, while 100 gives 40 and is
        // raised to 50. A lost request can so be repeated before the slot is given up.
        int resend = UI_FloatToInt(trap_Cvar_VariableValue("ui_serverStatusTimeOut")) / 2 - 10;
        trap_Cvar_Set("cl_serverStatusResendTime", va("%d", resend > 50 ? resend : 50));
        trap_LAN_ServerStatus(nullptr, nullptr, 0);
        // Starts at 1 because entry 0 is the progress line.
        uiInfo.numFoundPlayerServers = 1;
        Com_sprintf(uiInfo.foundPlayerServerNames[0], MAX_ADDRESSLENGTH, "searching %d...",
                    pending->num);
        browserNumFound = 0;
        uiInfo.nextFindPlayerRefresh = BrowserPollDueIn(25);
    }
    else if (!uiInfo.nextFindPlayerRefresh || !BrowserReached(uiInfo.nextFindPlayerRefresh))
    {
        return;
    }
    int timeOut = UI_FloatToInt(trap_Cvar_VariableValue("ui_serverStatusTimeOut"));
    for (pendingServer_t& slot : pending->server)
    {
        // A slot in use either has its answer checked, keeps waiting, or is given up after the
        // time-out. Free, answered and expired slots all move on to the next server.
        if (slot.valid)
        {
            if (UI_GetServerStatusInfo(slot.adrstr, &info))
            {
                BrowserCheckAnswer(&slot, &info);
            }
            else if (Item_ClockSince(BrowserNow(), slot.startTime) < timeOut)
            {
                continue;
            }
        }
        BrowserTakeNextServer(&slot);
    }
    bool running = false;
    for (const pendingServer_t& slot : pending->server)
    {
        // The search goes on as long as one slot still waits for an answer.
        running = running || slot.valid;
    }
    if (running)
    {
        uiInfo.nextFindPlayerRefresh = BrowserPollDueIn(25);
        return;
    }
    // The progress line is not a hit. It is replaced by the summary, which says "1 server" but "0
    // servers" and "2 servers".
    int found = uiInfo.numFoundPlayerServers - 1;
    Com_sprintf(BrowserLastFoundName(), MAX_ADDRESSLENGTH, "%d server%s found with player %s",
                found, found == 1 ? "" : "s", uiInfo.findPlayerName);
    // Must be cleared before UI_BuildServerStatus is called below, which returns at once while a
    // search is marked as running.
    uiInfo.nextFindPlayerRefresh = 0;
    // With no hits there is no address to show, and the status view is left alone.
    if (uiInfo.currentFoundPlayerServer < found)
    {
        K_strncpyz(uiInfo.serverStatusAddress,
                   uiInfo.foundPlayerServerAddresses[uiInfo.currentFoundPlayerServer],
                   sizeof(uiInfo.serverStatusAddress));
        Menu_SetFeederSelection(nullptr, FEEDER_SERVERSTATUS, 0, nullptr);
        UI_BuildServerStatus(ktrue);
    }
}
