// Feeders: the rows, cell texts, pictures and selection of the list boxes of the menus,
// and the map and campaign counts behind the map lists.
#include <cstdlib>
#include <cstring>

#include "ui_local.h"

// Supplies the menu list boxes: a float feeder number picks a table, and a row index picks the
// entry whose text, picture or selection is wanted. UI_FeederItemText and UI_FeederItemImage both
// check the row against UI_FeederCount first, and that call also refreshes state the lookup
// depends on, such as the active flags of the maps. Rows of the map and campaign lists are not
// table indices, so FeederMapRecord and FeederCampaignRecord translate them. UI_FeederSelection
// stores the choice in uiInfo or in cvars and starts or stops the previews that belong to it.
// Several texts are returned in static buffers, so a caller must use or copy them before the next
// call.
#define FEEDER_CHARACTERS   0
#define FEEDER_PLAYERS      7
#define FEEDER_TEAMMEMBERS  8
#define FEEDER_MODS         9
#define FEEDER_DEMOS        10
#define FEEDER_HEADS        12
#define FEEDER_MOVIES       15
#define FEEDER_SAVEGAMES    16
#define FEEDER_ALLCAMPAIGNS 27
#define FEEDER_PROFILES     28
#define FEEDER_GLINFO       29
// The size includes the terminating zero, so UI_FileText returns at most 4095 characters.
#define UI_FILETEXT_SIZE    4096

extern vmCvar_t ui_currentNetCampaign;

// the default team models of the character list, by the character's `female` flag
#define UI_DEFAULT_MALE_MODEL   "male"
#define UI_DEFAULT_FEMALE_MODEL "female"

uiCharacterInfo_t uiCharacterList[UI_MAX_CHARACTERS];
// Names and icons are parallel tables: row i of the head list uses entry i of both.
char uiK3HeadNames[UI_MAX_HEADS][64];
qhandle_t uiK3HeadIcons[UI_MAX_HEADS];
int uiK3HeadCount;

// the feeder a list box names: its number must be whole, 4.5 is no feeder at all
static int FeederNumber(float feederID)
{
    // The range test is written as a negated "inside" test so that NaN fails it too, and it comes
    // before the cast because converting an out-of-range float to int is undefined. For 4.5 the
    // cast gives 4, which differs from 4.5, so the result is -1; no feeder case matches that, and
    // the list is empty.
    if (!(feederID >= 0 && feederID <= 1024) || feederID != (float)(int)feederID)
    {
        return -1;
    }
    return (int)feederID;
}

// a list count held to its table
static int FeederListCount(int count, int size)
{
    // A count of -3 becomes 0, and one above the table size becomes the size, so a row below the
    // result is a valid table index.
    return count < 0 ? 0 : count > size ? size : count;
}

// Yields a game type number, or -1 when ui_gameType indexes no listed type. The two sources differ
// in kind: ui_gameType is a position in uiInfo.gameTypes and has to be translated through gtEnum,
// while ui_netGameType already holds the number itself.
static int FeederGameType(kboolean singlePlayer)
{
    if (singlePlayer)
    {
        int g = ui_gameType.integer;
        return g >= 0 && g < uiInfo.numGameTypes ? uiInfo.gameTypes[g].gtEnum : -1;
    }
    // The cvar copy is refreshed before reading, so a value set since the last update is seen
    // here.
    trap_Cvar_Update(&ui_netGameType);
    return ui_netGameType.integer;
}

// Counts the rows of a map list and, outside campaign mode, rewrites the active flag of the maps
// as it goes. FeederMapRecord reads those flags afterwards, so the count has to run for the same
// list before a row is looked up.
int UI_MapCountByGameType(kboolean singlePlayer)
{
    int game = FeederGameType(singlePlayer);
    int official = UI_FloatToInt(trap_Cvar_VariableValue("sv_gametype"));
    int count = 0;
    // Type 4 is campaign mode, where the rows are campaigns instead of maps. The early return
    // leaves the active flags of the maps as they were.
    if (game == 4)
    {
        for (int i = 0; i < uiInfo.campaignCount; i++)
        {
            // This filter must stay the same as the one in FeederMapRecord, or the count and the
            // rows would disagree.
            count += (uiInfo.campaignList[i].typeBits & (1 << 2)) ? 1 : 0;
        }
        return count;
    }
    for (int i = 0; i < uiInfo.mapCount; i++)
    {
        mapInfo* map = &uiInfo.mapList[i];
        // The flag is cleared before the tests, so a map that is skipped below does not keep the
        // state of an earlier count.
        map->active = kfalse;
        // typeBits holds one bit per game type: type 2 tests the mask 1 << 2, which is 4. The
        // limits on game are checked before the shift, because shifting by a negative amount or by
        // the width of int or more is undefined.
        if (singlePlayer || game < 0 || game > 30 || !(map->typeBits & (1 << game)))
        {
            continue;
        }
        if (official != 0 && !map->vkrOfficial)
        {
            continue;
        }
        map->active = ktrue;
        count++;
    }
    return count;
}

// Counts the unlocked campaigns; for single player a campaign must also have type bit 0 set. This
// differs from the campaign rows of the map lists, which test type bit 2 and ignore the unlocked
// flag.
int UI_CampaignCount(kboolean singlePlayer)
{
    int count = 0;
    for (int i = 0; i < uiInfo.campaignCount; i++)
    {
        const campaignInfo_t* c = &uiInfo.campaignList[i];
        if (c->unlocked && (!singlePlayer || (c->typeBits & 1)))
        {
            count++;
        }
    }
    return count;
}

// the row's active map, or the row's campaign (type bit 2) in campaign mode; -1 when none
static int FeederMapRecord(int row, bool campaignMode)
{
    if (campaignMode)
    {
        for (int i = 0, n = 0; i < uiInfo.campaignCount; i++)
        {
            // n advances just for entries that pass the filter, because the right side of && is
            // skipped otherwise. It therefore numbers the matching entries from 0.
            if ((uiInfo.campaignList[i].typeBits & (1 << 2)) && n++ == row)
            {
                return i;
            }
        }
        return -1;
    }
    for (int i = 0, n = 0; i < uiInfo.mapCount; i++)
    {
        // With active flags 0, 1, 1 and row 1, map 1 takes n from 0 to 1 without a match, then map
        // 2 finds n equal to 1 and its index 2 is returned. A negative row matches nothing.
        if (uiInfo.mapList[i].active && n++ == row)
        {
            return i;
        }
    }
    return -1;
}

// the campaign shown at a row of the campaign lists: the unlocked campaign of that order
static int FeederCampaignRecord(int row, kboolean singlePlayer)
{
    // The row is first pulled into the list: with 3 campaigns, row 7 becomes 2. With none, it
    // becomes -1 and then 0, which is why the lower limit is applied second.
    int count = UI_CampaignCount(singlePlayer);
    if (row >= count)
    {
        row = count - 1;
    }
    if (row < 0)
    {
        row = 0;
    }
    for (int i = 0; i < uiInfo.campaignCount; i++)
    {
        const campaignInfo_t* c = &uiInfo.campaignList[i];
        if (c->unlocked && c->order == row)
        {
            return i;
        }
    }
    // With no match the first record stands in. Index 0 is not valid in an empty table, so callers
    // compare the result with campaignCount before using it.
    return 0;
}

// Gives the number of rows of a feeder, 0 for an unknown one. It is more than a getter: the map
// feeders rewrite the active flags, and the player and team feeders may rebuild the player list
// before their count is read.
int UI_FeederCount(float feederID)
{
    switch (FeederNumber(feederID))
    {
    case FEEDER_CHARACTERS:
        return FeederListCount(uiInfo.characterCount, UI_MAX_CHARACTERS);
    case FEEDER_HEADS:
        return FeederListCount(uiK3HeadCount, UI_MAX_HEADS);
    case FEEDER_MAPS:
        return UI_MapCountByGameType(ktrue);
    case FEEDER_ALLMAPS:
        return UI_MapCountByGameType(kfalse);
    case FEEDER_SERVERS:
        return uiInfo.serverStatus.numDisplayServers;
    case FEEDER_PLAYERS:
        UI_BuildPlayerListWhenDue();
        return uiInfo.playerCount;
    case FEEDER_TEAMMEMBERS:
        UI_BuildPlayerListWhenDue();
        return uiInfo.myTeamCount;
    case FEEDER_MODS:
        return uiInfo.modCount;
    case FEEDER_DEMOS:
        return uiInfo.demoCount;
    case FEEDER_SERVERSTATUS:
        return uiInfo.serverStatusInfo.numLines;
    case FEEDER_FINDPLAYER:
        return uiInfo.numFoundPlayerServers;
    case FEEDER_MOVIES:
        return uiInfo.movieCount;
    case FEEDER_SAVEGAMES:
        return uiInfo.savegameCount;
    case FEEDER_CAMPAIGNS:
        return UI_CampaignCount(ktrue);
    case FEEDER_ALLCAMPAIGNS:
        return UI_CampaignCount(kfalse);
    case FEEDER_PROFILES:
        return uiInfo.profileCount;
    case FEEDER_GLINFO:
        return uiInfo.numGlInfoLines;
    default:
        return 0;
    }
}

// ---- server list cells

// the listed game types carry their own numbers, which need not run 0..count-1
static const char* FeederGameTypeShort(int gametype)
{
    for (int i = 0; i < uiInfo.numGameTypes; i++)
    {
        if (uiInfo.gameTypes[i].gtEnum == gametype)
        {
            return uiInfo.gameTypes[i].gameTypeShort;
        }
    }
    // A number that no listed type carries still gives the cell a text.
    return "???";
}

// Builds one cell of the server list from the info string of the server. Columns 0 to 4 return
// text, while columns 5 and 6 return an empty string and pass pictures through handles. The caller
// must have checked index against the displayed servers. Both the info string and the formatted
// text are static, so a later call overwrites them.
static const char* FeederServerCell(int index, int column, qhandle_t* handles, int* numhandles)
{
    static char info[MAX_STRING_CHARS];
    static int lastServer = -1;
    static int lastColumn = -1;
    static int lastTime = 0;
    static char text[MAX_STRING_CHARS];
    int now = uiInfo.uiDC.realTime;
    int server = uiInfo.serverStatus.displayServers[index];
    // a repeated cell of the same server reuses its info for up to 5 seconds
    if (server != lastServer || column != lastColumn || now - lastTime > 5000 || now < lastTime)
    {
        trap_LAN_GetServerInfo(UI_NetSource(), server, info, sizeof(info));
        lastServer = server;
        lastColumn = column;
        lastTime = now;
    }
    int ping = atoi(Info_ValueForKey(info, "ping"));
    // A missing ping reads as 0 through atoi, so it counts as no answer, just like a ping of 0.
    bool answered = ping >= 1;
    switch (column)
    {
    case 0:
    {
        // Without an answer the address identifies the row instead of the host name.
        if (!answered)
        {
            return Info_ValueForKey(info, "addr");
        }
        if (UI_NetSource() != UI_SOURCE_LOCAL)
        {
            return Info_ValueForKey(info, "hostname");
        }
        static const char* const kNetNames[] = {"???", "UDP", "IPX"};
        int nettype = atoi(Info_ValueForKey(info, "nettype"));
        const char* net = nettype >= 0 && nettype < 3 ? kNetNames[nettype] : "???";
        Com_sprintf(text, sizeof(text), "%s [%s]", Info_ValueForKey(info, "hostname"), net);
        return text;
    }
    case 1:
        return Info_ValueForKey(info, "mapname");
    case 2:
        Com_sprintf(text, sizeof(text), "%s/%s", Info_ValueForKey(info, "clients"),
                    Info_ValueForKey(info, "sv_maxclients"));
        return text;
    case 3:
        return answered ? FeederGameTypeShort(atoi(Info_ValueForKey(info, "gametype"))) : "???";
    case 4:
    {
        if (!answered)
        {
            return "...";
        }
        int load = atoi(Info_ValueForKey(info, "serverload"));
        // The value -1 must be tested first, since it would also pass the test for below 41. The
        // other branches put a colour code in front of the ping: a load of 50 with a ping of 57
        // gives "^3" followed by the ping padded to three places. A missing load reads as 0 and
        // takes the "^2" branch.
        const char* format = load == -1  ? " %3i"
                             : load < 41 ? "^2 %3i"
                             : load < 76 ? "^3 %3i"
                                         : "^1 %3i";
        // The limit of 10 leaves nine characters, colour code included, so an overlong ping is
        // cut.
        Com_sprintf(text, 10, format, ping);
        return text;
    }
    case 5:
    {
        if (!answered || !handles || !numhandles)
        {
            return "";
        }
        // Each property keeps a fixed slot, and -1 fills the slot of a property that does not
        // apply, so the icons stay aligned from row to row. The weapon restriction is tested the
        // other way round: a value below 100 shows the icon, and a missing value reads as 0 and
        // shows it too.
        const qhandle_t pics[7] = {
            atoi(Info_ValueForKey(info, "needpass")) ? uiInfo.passwordFilter : -1,
            atoi(Info_ValueForKey(info, "friendlyFire")) ? uiInfo.friendlyFireFilter : -1,
            atoi(Info_ValueForKey(info, "maxlives")) ? uiInfo.maxLivesFilter : -1,
            atoi(Info_ValueForKey(info, "punkbuster")) ? uiInfo.punkBusterFilter : -1,
            atoi(Info_ValueForKey(info, "weaprestrict")) < 100 ? uiInfo.weaponRestrictionsFilter
                                                               : -1,
            atoi(Info_ValueForKey(info, "g_antilag")) ? uiInfo.antiLagFilter : -1,
            atoi(Info_ValueForKey(info, "balancedteams")) ? uiInfo.teamBalanceFilter : -1,
        };
        // All seven slots are written at once, so the caller's array must have room for seven
        // handles.
        std::memcpy(handles, pics, sizeof(pics));
        *numhandles = 7;
        return "";
    }
    case 6:
        if (handles && numhandles)
        {
            bool favourite = trap_LAN_ServerIsInFavoriteList(
                UI_NetSource(), uiInfo.serverStatus.displayServers[index]);
            handles[0] =
                favourite ? uiInfo.uiDC.Assets.checkboxCheck : uiInfo.uiDC.Assets.checkboxCheckNot;
            *numhandles = 1;
        }
        return "";
    default:
        return "";
    }
}

// Marks the profile in use with "^7" and the default one with "(Default)"; a profile that is both
// gets both marks. A profile that is neither is returned straight from the table without
// formatting.
static const char* FeederProfileName(int index)
{
    static char text[MAX_STRING_CHARS];
    char clean[256];
    // The cleaned copy serves the comparison with the two cvars, which ignores case. The text
    // shown is built from the name as it is stored.
    K_strncpyz(clean, uiInfo.profileList[index].name, sizeof(clean));
    K_CleanStr(clean);
    K_CleanDirName(clean);
    char current[MAX_STRING_CHARS];
    char fallback[MAX_STRING_CHARS];
    trap_Cvar_VariableStringBuffer("cl_profile", current, sizeof(current));
    trap_Cvar_VariableStringBuffer("cl_defaultProfile", fallback, sizeof(fallback));
    bool inUse = !K_stricmp(clean, current);
    bool isDefault = !K_stricmp(clean, fallback);
    const char* name = uiInfo.profileList[index].name;
    if (inUse && isDefault)
    {
        Com_sprintf(text, sizeof(text), "^7(Default) %s", name);
    }
    else if (inUse)
    {
        Com_sprintf(text, sizeof(text), "^7%s", name);
    }
    else if (isDefault)
    {
        Com_sprintf(text, sizeof(text), "(Default) %s", name);
    }
    else
    {
        return name;
    }
    return text;
}

// Rows 0 to 2 are formatted from the renderer configuration and row 3 is a blank separator. The
// stored lines follow, shifted by four: row 4 shows glInfoLines[0]. A null entry gives an empty
// text.
static const char* FeederGlInfo(int index)
{
    static char text[MAX_STRING_CHARS];
    const glconfig_t* gl = &uiInfo.uiDC.glconfig;
    switch (index)
    {
    case 0:
        Com_sprintf(text, sizeof(text), "Vendor: %s", gl->vendor_string);
        return text;
    case 1:
        Com_sprintf(text, sizeof(text), "Version: %s: %s", gl->version_string, gl->renderer_string);
        return text;
    case 2:
        Com_sprintf(text, sizeof(text), "Pixelformat: color(%d-bits) Z(%d-bits) stencil(%d-bits)",
                    gl->colorBits, gl->depthBits, gl->stencilBits);
        return text;
    case 3:
        return "";
    default:
        return index - 4 < uiInfo.numGlInfoLines && uiInfo.glInfoLines[index - 4]
                   ? uiInfo.glInfoLines[index - 4]
                   : "";
    }
}

static const char* FeederMapName(int index, kboolean singlePlayer)
{
    // The mode is worked out the same way as in UI_MapCountByGameType, so the record found indexes
    // the table that was counted.
    bool campaignMode = FeederGameType(singlePlayer) == 4;
    int record = FeederMapRecord(index, campaignMode);
    if (record < 0)
    {
        return "";
    }
    const char* name =
        campaignMode ? uiInfo.campaignList[record].campaignName : uiInfo.mapList[record].mapName;
    return name ? name : "";
}

const char* UI_FeederItemText(float feederID, int index, int column, qhandle_t* handles,
                              int* numhandles)
{
    // The handle count is cleared before any return, so a cell without pictures never leaves the
    // count of an earlier cell behind.
    if (numhandles)
    {
        *numhandles = 0;
    }
    int feeder = FeederNumber(feederID);
    // The count call also brings the active flags of the maps in line with this list, which
    // FeederMapName needs below. An unknown feeder has a count of 0 and ends here for every index.
    if (index < 0 || index >= UI_FeederCount(feederID))
    {
        return "";
    }
    switch (feeder)
    {
    case FEEDER_CHARACTERS:
        return uiCharacterList[index].name;
    case FEEDER_HEADS:
        return uiK3HeadNames[index];
    case FEEDER_MAPS:
    case FEEDER_ALLMAPS:
        return FeederMapName(index, feeder == FEEDER_MAPS ? ktrue : kfalse);
    case FEEDER_SERVERS:
        return FeederServerCell(index, column, handles, numhandles);
    case FEEDER_PLAYERS:
        return uiInfo.playerNames[index];
    case FEEDER_TEAMMEMBERS:
        return uiInfo.teamNames[index];
    case FEEDER_MODS:
        // A mod with a null or empty description is listed by its name.
        return uiInfo.modList[index].modDescr && uiInfo.modList[index].modDescr[0]
                   ? uiInfo.modList[index].modDescr
                   : uiInfo.modList[index].modName;
    case FEEDER_DEMOS:
        return uiInfo.demoList[index];
    case FEEDER_SERVERSTATUS:
    {
        // A status line has four cells; another column, or a cell that is null, gives an empty
        // text.
        const char* cell =
            column >= 0 && column < 4 ? uiInfo.serverStatusInfo.lines[index][column] : nullptr;
        return cell ? cell : "";
    }
    case FEEDER_FINDPLAYER:
        return uiInfo.foundPlayerServerNames[index];
    case FEEDER_MOVIES:
        return uiInfo.movieList[index];
    case FEEDER_SAVEGAMES:
        return uiInfo.savegameList[index].name;
    case FEEDER_CAMPAIGNS:
    case FEEDER_ALLCAMPAIGNS:
    {
        int c = FeederCampaignRecord(index, feeder == FEEDER_CAMPAIGNS ? ktrue : kfalse);
        const char* name = c < uiInfo.campaignCount ? uiInfo.campaignList[c].campaignName : "";
        return name ? name : "";
    }
    case FEEDER_PROFILES:
        return FeederProfileName(index);
    case FEEDER_GLINFO:
        return FeederGlInfo(index);
    default:
        return "";
    }
}

static qhandle_t FeederMapShot(mapInfo* map)
{
    // The value -1 means that the picture has not been requested yet. The handle is stored on
    // first use, so redrawing the list does not register the shader again.
    if (map->levelShot == -1)
    {
        map->levelShot = trap_R_RegisterShaderNoMip(map->imageName ? map->imageName : "");
    }
    return map->levelShot;
}

static qhandle_t FeederCampaignShot(campaignInfo_t* campaign)
{
    if (campaign->campaignShot == -1)
    {
        campaign->campaignShot = trap_R_RegisterShaderNoMip(
            campaign->campaignShotName ? campaign->campaignShotName : "");
    }
    return campaign->campaignShot;
}

// Returns the picture of a row, or 0 for a feeder without pictures and for a row outside the list.
// Except for the heads, whose icons are already in their table, pictures are registered when first
// asked for and kept in their record.
qhandle_t UI_FeederItemImage(float feederID, int index)
{
    int feeder = FeederNumber(feederID);
    // As in UI_FeederItemText, this count refreshes the active flags that the map lookup reads.
    if (index < 0 || index >= UI_FeederCount(feederID))
    {
        return 0;
    }
    if (feeder == FEEDER_MAPS || feeder == FEEDER_ALLMAPS)
    {
        bool campaignMode = FeederGameType(feeder == FEEDER_MAPS ? ktrue : kfalse) == 4;
        int record = FeederMapRecord(index, campaignMode);
        if (record < 0)
        {
            return 0;
        }
        return campaignMode ? FeederCampaignShot(&uiInfo.campaignList[record])
                            : FeederMapShot(&uiInfo.mapList[record]);
    }
    if (feeder == FEEDER_CAMPAIGNS || feeder == FEEDER_ALLCAMPAIGNS)
    {
        int c = FeederCampaignRecord(index, feeder == FEEDER_CAMPAIGNS ? ktrue : kfalse);
        return c < uiInfo.campaignCount ? FeederCampaignShot(&uiInfo.campaignList[c]) : 0;
    }
    if (feeder == FEEDER_CHARACTERS)
    {
        uiCharacterInfo_t* character = &uiCharacterList[index];
        if (character->headImage == -1)
        {
            character->headImage = trap_R_RegisterShaderNoMip(character->imageName);
        }
        return character->headImage;
    }
    if (feeder == FEEDER_HEADS)
    {
        return uiK3HeadIcons[index];
    }
    if (feeder == FEEDER_SAVEGAMES)
    {
        savegameInfo* save = &uiInfo.savegameList[index];
        if (save->sshotImage == -1)
        {
            // The screenshot path comes from the name of the save: a save called "slot1" uses
            // save/images/slot1.tga.
            save->sshotImage = trap_R_RegisterShaderNoMip(va("save/images/%s.tga", save->name));
        }
        return save->sshotImage;
    }
    return 0;
}

// ---- selection

static void FeederSelectMap(int feeder, int index)
{
    bool campaignMode = FeederGameType(feeder == FEEDER_MAPS ? ktrue : kfalse) == 4;
    int record = FeederMapRecord(index, campaignMode);
    if (record < 0)
    {
        // A row without a record selects record 0, so the cvars below do not receive -1.
        record = 0;
    }
    trap_Cvar_Set("ui_mapIndex", va("%d", index));
    // The local copy is set as well, so code reading ui_mapIndex sees the new row without waiting
    // for a cvar update.
    ui_mapIndex.integer = index;
    // Choosing a network map also moves ui_currentMap, so both cvars name the same map. In
    // campaign mode the record is a campaign index and goes to ui_currentNetMap alone.
    if (feeder == FEEDER_ALLMAPS && !campaignMode)
    {
        trap_Cvar_Set("ui_currentMap", va("%d", record));
    }
    trap_Cvar_Set(feeder == FEEDER_MAPS ? "ui_currentMap" : "ui_currentNetMap", va("%d", record));
}

// Switches the campaign in two stages: the film of the old selection is stopped, then the new one
// is stored. The network list starts the film of the new campaign, while the single player list
// records whether that campaign is completed.
static void FeederSelectCampaign(int feeder, int index)
{
    vmCvar_t* current =
        feeder == FEEDER_ALLCAMPAIGNS ? &ui_currentNetCampaign : &ui_currentCampaign;
    // The old selection has to be read here, before the cvars below are overwritten, or the
    // running film could no longer be found through it.
    trap_Cvar_Update(current);
    if (current->integer >= 0 && current->integer < uiInfo.campaignCount)
    {
        campaignInfo_t* old = &uiInfo.campaignList[current->integer];
        if (old->campaignCinematic >= 0)
        {
            trap_CIN_StopCinematic(old->campaignCinematic);
        }
        // With -1 stored, a later selection will not stop the same handle twice.
        old->campaignCinematic = -1;
    }
    trap_Cvar_Set("ui_campaignIndex", va("%d", index));
    kboolean singlePlayer = feeder == FEEDER_CAMPAIGNS ? ktrue : kfalse;
    int c = FeederCampaignRecord(index, singlePlayer);
    // This is reached when there are no campaigns at all: the record is then 0, which equals the
    // count.
    if (c >= uiInfo.campaignCount)
    {
        return;
    }
    campaignInfo_t* campaign = &uiInfo.campaignList[c];
    trap_Cvar_Set("ui_currentCampaign", va("%d", c));
    if (feeder == FEEDER_ALLCAMPAIGNS)
    {
        trap_Cvar_Set("ui_currentNetCampaign", va("%d", c));
        campaign->campaignCinematic = trap_CIN_PlayCinematic(
            va("%s.roq", campaign->campaignShortName ? campaign->campaignShortName : ""), 0, 0, 0,
            0, 10);
        return;
    }
    // completed when every map of the chosen campaign is done
    trap_Cvar_Set("ui_currentCampaignCompleted",
                  campaign->progress >= campaign->mapCount ? "1" : "0");
}

static void FeederSelectServer(int index)
{
    uiServerStatus_t* s = &uiInfo.serverStatus;
    // The row is stored before the range check, so an index outside the list changes the selection
    // but leaves the previous preview picture in place.
    s->currentServer = index;
    if (index < 0 || index >= s->numDisplayServers)
    {
        return;
    }
    char info[MAX_STRING_CHARS];
    trap_LAN_GetServerInfo(UI_NetSource(), s->displayServers[index], info, sizeof(info));
    const char* map = Info_ValueForKey(info, "mapname");
    // A server that reports no map name gets the general picture instead of a path with an empty
    // name.
    s->currentServerPreview =
        trap_R_RegisterShaderNoMip(map[0] ? va("levelshots/%s", map) : "levelshots/unknownmap");
}

static void FeederSelectFoundServer(int index)
{
    uiInfo.currentFoundPlayerServer = index;
    // The last row is excluded as well: with 3 entries, rows 0 and 1 load a server status and row
    // 2 is just marked as selected.
    if (index < 0 || index >= uiInfo.numFoundPlayerServers - 1 || index >= MAX_FOUNDPLAYER_SERVERS)
    {
        return;
    }
    // The address must be in place before UI_BuildServerStatus runs, and the status list is moved
    // back to its first row before it is filled anew.
    K_strncpyz(uiInfo.serverStatusAddress, uiInfo.foundPlayerServerAddresses[index],
               sizeof(uiInfo.serverStatusAddress));
    Menu_SetFeederSelection(nullptr, FEEDER_SERVERSTATUS, 0, nullptr);
    UI_BuildServerStatus(ktrue);
}

// Sets the body and the head of the team model separately: the body is one of two defaults, and
// the head is the character's name with "*" in front. The preview is updated last, after both
// cvars are set.
static void FeederSelectCharacter(int index)
{
    if (index < 0 || index >= UI_FeederCount(FEEDER_CHARACTERS))
    {
        return;
    }
    const uiCharacterInfo_t* character = &uiCharacterList[index];
    trap_Cvar_Set("team_model",
                  character->female ? UI_DEFAULT_FEMALE_MODEL : UI_DEFAULT_MALE_MODEL);
    trap_Cvar_Set("team_headmodel", va("*%s", character->name));
    UI_PreviewForceUpdate();
}

static void FeederSelectHead(int index)
{
    if (index < 0 || index >= UI_FeederCount(FEEDER_HEADS))
    {
        return;
    }
    // Both cvars receive the same name, so body and head change together before the preview is
    // updated.
    trap_Cvar_Set("model", uiK3HeadNames[index]);
    trap_Cvar_Set("headmodel", uiK3HeadNames[index]);
    UI_PreviewForceUpdate();
}

// Passes a selection on to the list it belongs to. The player, team, mod, demo, movie and savegame
// rows are stored unchecked, so code that reads them must allow for an index outside the list.
// Feeders not named here, such as the server status and renderer lines, ignore the selection.
void UI_FeederSelection(float feederID, int index)
{
    int feeder = FeederNumber(feederID);
    switch (feeder)
    {
    case FEEDER_CHARACTERS:
        FeederSelectCharacter(index);
        break;
    case FEEDER_HEADS:
        FeederSelectHead(index);
        break;
    case FEEDER_MAPS:
    case FEEDER_ALLMAPS:
        FeederSelectMap(feeder, index);
        break;
    case FEEDER_SERVERS:
        FeederSelectServer(index);
        break;
    case FEEDER_PLAYERS:
        uiInfo.playerIndex = index;
        break;
    case FEEDER_TEAMMEMBERS:
        uiInfo.teamIndex = index;
        break;
    case FEEDER_MODS:
        uiInfo.modIndex = index;
        break;
    case FEEDER_DEMOS:
        uiInfo.demoIndex = index;
        break;
    case FEEDER_FINDPLAYER:
        FeederSelectFoundServer(index);
        break;
    case FEEDER_MOVIES:
        uiInfo.movieIndex = index;
        // The preview of the previous movie is stopped, and -1 then records that none is running;
        // selecting a row does not start a new one.
        if (uiInfo.previewMovie >= 0)
        {
            trap_CIN_StopCinematic(uiInfo.previewMovie);
        }
        uiInfo.previewMovie = -1;
        break;
    case FEEDER_SAVEGAMES:
        uiInfo.savegameIndex = index;
        break;
    case FEEDER_CAMPAIGNS:
    case FEEDER_ALLCAMPAIGNS:
        FeederSelectCampaign(feeder, index);
        break;
    case FEEDER_PROFILES:
        // An index outside the list keeps the current profile, since the name is read from the
        // table right away.
        if (index >= 0 && index < uiInfo.profileCount)
        {
            uiInfo.profileIndex = index;
            trap_Cvar_Set("ui_profile", uiInfo.profileList[index].name);
        }
        break;
    default:
        break;
    }
}

// Rows come from the tables behind the feeders, so adding an item has no effect.
void UI_FeederAddItem(float feederID, const char* name, int index)
{
    (void)feederID, (void)name, (void)index;
}

// a whole file read into one buffer; a file that does not fit is cut
const char* UI_FileText(const char* fileName)
{
    // The buffer is shared by all calls: a second file replaces the text of the first, so a caller
    // that needs both must copy.
    static char buffer[UI_FILETEXT_SIZE];
    fileHandle_t f;
    int len = trap_FS_FOpenFile(fileName, &f, FS_READ);
    if (!f)
    {
        return nullptr;
    }
    // A negative length is treated as an empty file, which returns an empty string; nullptr is
    // kept for a file that could not be opened.
    if (len < 0)
    {
        len = 0;
    }
    // One byte is held back for the terminator: a file of 5000 bytes is read up to 4095, and the
    // zero goes into the last byte of the buffer.
    if (len > UI_FILETEXT_SIZE - 1)
    {
        len = UI_FILETEXT_SIZE - 1;
    }
    trap_FS_Read(buffer, len, f);
    buffer[len] = '\0';
    trap_FS_FCloseFile(f);
    return buffer;
}
