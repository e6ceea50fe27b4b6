// Map and campaign information: ".mapinfo" and ".campaign" files, the single-player chain,
// the campaign save of the profile, and the lookups by name.
#include <cstring>

#include "bg_items.h"
#include "ui_local.h"

// Fills the map and campaign tables in uiInfo from script files and answers name lookups on them.
// Both loaders walk a file list, open each script through UI_OpenInfoFile and read its blocks
// keyword by keyword; a slot counts as used once its closing brace was read. Maps have to be
// loaded before campaigns, because a campaign's map names are resolved to pointers into
// uiInfo.mapList while its block is parsed. When all campaign files are read, the single-player
// order is worked out and the profile's saved progress is merged in.
#define UI_FILE_LIST_SIZE 1024
#define UI_SCRIPT_PATH    128

// a text from a file name or a data file, fit for the console
const char* UI_ConsoleSafe(const char* text)
{
    // Two buffers used in turn let one print call take two results, as UI_NextBlock does with the
    // token and the path. A third call overwrites the first result, so a returned pointer must not
    // be kept.
    static char buffers[2][MAX_STRING_CHARS];
    static int toggle;
    toggle ^= 1;
    K_strncpyz(buffers[toggle], text ? text : "", MAX_STRING_CHARS);
    return K_CleanStr(buffers[toggle]);
}

static bool UI_MapReadToken(int handle, pc_token_t* token)
{
    if (!trap_PC_ReadToken(handle, token))
    {
        return false;
    }
    // The parsers below use strstr, K_stricmp and strtok on this text, so it is terminated here
    // whatever its length.
    token->string[sizeof(token->string) - 1] = '\0';
    return true;
}

static void UI_SetTypeBit(int* bits, const char* token, const char* word, int bit)
{
    // The word may stand anywhere in the token, so one token can set several bits: "obj bc" sets
    // bits 5 and 7, which is 32 + 128 = 160. Bits that are already set stay set.
    if (strstr(token, word))
    {
        *bits |= 1 << bit;
    }
}

typedef enum
{
    // Only this result makes the loaders keep the slot and look for another block; the other two
    // end the file.
    BLOCK_DONE,     // the closing brace was read
    BLOCK_FILE_END, // the file ended at a keyword
    BLOCK_BAD,      // a value could not be read
} blockResult_t;

// one keyword of a map block; false when its value cannot be read
static bool UI_MapKeyword(int handle, const char* word, mapInfo* map)
{
    // The tables are built on each call because they hold addresses inside the given map. A new
    // integer or text keyword needs only a new row.
    struct
    {
        const char* word;
        int* field;
    } ints[] = {{"timelimit", &map->Timelimit},
                {"axisrespawntime", &map->AxisRespawnTime},
                {"alliedrespawntime", &map->AlliedRespawnTime}};
    for (auto& entry : ints)
    {
        if (!K_stricmp(word, entry.word))
            return PC_Int_Parse(handle, entry.field) != kfalse;
    }
    struct
    {
        const char* word;
        const char** field;
    } texts[] = {{"map", &map->mapLoadName},
                 {"longname", &map->mapName},
                 {"briefing", &map->briefing},
                 {"lmsbriefing", &map->lmsbriefing}};
    for (auto& entry : texts)
    {
        if (!K_stricmp(word, entry.word))
        {
            *entry.field = PC_String_Parse(handle);
            // The field address tells which row matched. The official flag is derived right here,
            // since it depends on the load name, and only when that name was read.
            if (entry.field == &map->mapLoadName && map->mapLoadName)
                map->vkrOfficial = BG_MapIsOfficial(map->mapLoadName);
            return *entry.field != nullptr;
        }
    }
    if (!K_stricmp(word, "mapposition_x"))
        return PC_Float_Parse(handle, &map->mappos[0]) != kfalse;
    if (!K_stricmp(word, "mapposition_y"))
        return PC_Float_Parse(handle, &map->mappos[1]) != kfalse;
    if (!K_stricmp(word, "type"))
    {
        pc_token_t token;
        if (!UI_MapReadToken(handle, &token))
            return false;
        UI_SetTypeBit(&map->typeBits, token.string, "obj", 5);
        UI_SetTypeBit(&map->typeBits, token.string, "bc", 7);
        UI_SetTypeBit(&map->typeBits, token.string, "robj", 2);
    }
    // An unknown word is accepted so that files may carry other keywords. Its value is not
    // consumed: the caller reads it next as if it were a keyword, which normally falls through to
    // here as well.
    return true;
}

static blockResult_t UI_ParseMapBlock(int handle, mapInfo* map)
{
    pc_token_t token;
    while (UI_MapReadToken(handle, &token))
    {
        // The opening brace is already consumed, by UI_OpenInfoFile for the first block or by
        // UI_NextBlock for later ones. Only the first character is compared.
        if (token.string[0] == '}')
            return BLOCK_DONE;
        if (!UI_MapKeyword(handle, token.string, map))
            return BLOCK_BAD;
    }
    return BLOCK_FILE_END;
}

// the next block of a file: true at '{'; anything else ends the file
static bool UI_NextBlock(int handle, const char* path)
{
    pc_token_t token;
    // The normal end of a file comes out here without a message; only a token other than a brace
    // is reported.
    if (!UI_MapReadToken(handle, &token))
        return false;
    if (token.string[0] == '{')
        return true;
    Com_Printf("^1unexpected token '%s' inside: %s\n", UI_ConsoleSafe(token.string),
               UI_ConsoleSafe(path));
    return false;
}

// opens "scripts/<name>" and reads its first '{'; 0 when there is nothing to read
static int UI_OpenInfoFile(const char* name, char* path, int pathSize)
{
    Com_sprintf(path, pathSize, "scripts/%s", name);
    // Tests the full length rather than the written path, so a cut-off path is never opened. With
    // 128 bytes and the 8 characters of "scripts/", a name of 119 characters just fits (127 plus
    // the terminator) and one of 120 is skipped.
    if ((int)strlen("scripts/") + (int)strlen(name) >= pathSize)
    {
        return 0; // the name does not fit: skipped
    }
    int handle = trap_PC_LoadSource(path);
    if (!handle)
    {
        Com_Printf("^1file not found: %s\n", UI_ConsoleSafe(path));
        return 0;
    }
    pc_token_t token;
    // A source whose first token is not a brace is released here and reported as 0, so a caller
    // frees only a handle that is not zero.
    if (!UI_MapReadToken(handle, &token) || token.string[0] != '{')
    {
        trap_PC_FreeSource(handle);
        return 0;
    }
    return handle;
}

static void UI_LoadMapFile(const char* name)
{
    char path[UI_SCRIPT_PATH];
    int handle = UI_OpenInfoFile(name, path, sizeof(path));
    if (!handle)
        return;
    // Each pass starts just after an opening brace and fills the first unused slot. A block that
    // fails leaves mapCount alone, so the slot is cleared and used again by the next file, while
    // the maps completed earlier in this file stay.
    while (uiInfo.mapCount < MAX_MAPS)
    {
        mapInfo* map = &uiInfo.mapList[uiInfo.mapCount];
        memset(map, 0, sizeof(*map));
        // Zero would look like a real handle after the memset, so -1 marks the cinematic and the
        // level shot as not loaded.
        map->cinematic = -1;
        map->levelShot = -1;
        blockResult_t result = UI_ParseMapBlock(handle, map);
        if (result == BLOCK_BAD)
            Com_Printf("^1unexpected end of file inside: %s\n", UI_ConsoleSafe(path));
        if (result != BLOCK_DONE)
            break;
        // A block that set no type bit gets bit 2, value 4, so each map in the list has at least
        // one type.
        if (!map->typeBits)
            map->typeBits = 1 << 2;
        uiInfo.mapCount++;
        // The limit is tested first, so no further block is opened when there is no slot left to
        // hold it.
        if (uiInfo.mapCount >= MAX_MAPS || !UI_NextBlock(handle, path))
            break;
    }
    trap_PC_FreeSource(handle);
}

// Rebuilds the map list from the start. The slots are reused in place, so a pointer into
// uiInfo.mapList taken earlier may afterwards stand for a different map.
void UI_LoadArenas(void)
{
    char list[UI_FILE_LIST_SIZE];
    uiInfo.mapCount = 0;
    int count = trap_FS_GetFileList("scripts", ".mapinfo", list, sizeof(list));
    const char* name = list;
    for (int i = 0; i < count && uiInfo.mapCount < MAX_MAPS; i++)
    {
        // The list holds the names one after another, each with its own terminator. The length
        // plus one steps to the next: after "a.mapinfo", 9 characters, the next name starts 10
        // bytes on.
        int len = (int)strlen(name);
        UI_LoadMapFile(name);
        name += len + 1;
    }
}

// ---- campaigns

static void UI_CampaignMaps(const char* text, campaignInfo_t* campaign)
{
    char names[MAX_STRING_CHARS];
    // strtok writes terminators into the text it splits, so it works on a copy.
    K_strncpyz(names, text, sizeof(names));
    campaign->mapCount = 0;
    // The campaign's maps keep the order of the text. Empty parts between semicolons are passed
    // over by strtok, and a name that matches no loaded map is left out without a message.
    for (char* name = strtok(names, ";"); name; name = strtok(nullptr, ";"))
    {
        for (int i = 0; i < uiInfo.mapCount; i++)
        {
            const char* loadName = uiInfo.mapList[i].mapLoadName;
            if (loadName && !K_stricmp(loadName, name))
            {
                if (campaign->mapCount < MAX_MAPS_PER_CAMPAIGN) // the rest is dropped
                    campaign->mapInfos[campaign->mapCount++] = &uiInfo.mapList[i];
                // The first map with this load name wins, so a map defined twice is added once for
                // each mention in the text.
                break;
            }
        }
    }
}

static bool UI_CampaignKeyword(int handle, const char* word, campaignInfo_t* c)
{
    struct
    {
        const char* word;
        const char** field;
    } texts[] = {{"shortname", &c->campaignShortName},
                 {"name", &c->campaignName},
                 {"description", &c->campaignDescription},
                 {"image", &c->campaignShotName},
                 {"next", &c->nextCampaignShortName}};
    for (auto& entry : texts)
    {
        if (!K_stricmp(word, entry.word))
        {
            *entry.field = PC_String_Parse(handle);
            if (entry.field == &c->campaignShotName)
                c->campaignShot = -1;
            return *entry.field != nullptr;
        }
    }
    // This keyword stands alone: no value is read after it.
    if (!K_stricmp(word, "initial"))
    {
        c->initial = ktrue;
        return true;
    }
    pc_token_t token;
    if (!K_stricmp(word, "type"))
    {
        if (!UI_MapReadToken(handle, &token))
            return false;
        UI_SetTypeBit(&c->typeBits, token.string, "korvsp", 0);
        UI_SetTypeBit(&c->typeBits, token.string, "korvmp", 2);
        UI_SetTypeBit(&c->typeBits, token.string, "korvsw", 3);
        UI_SetTypeBit(&c->typeBits, token.string, "korvlms", 5);
        return true;
    }
    if (!K_stricmp(word, "maps"))
    {
        if (!UI_MapReadToken(handle, &token))
            return false;
        // Replaces the maps of an earlier "maps" keyword in the same block, as the count restarts
        // at zero.
        UI_CampaignMaps(token.string, c);
        return true;
    }
    if (!K_stricmp(word, "maptc"))
    {
        if (!PC_Float_Parse(handle, &c->mapTC[0][0]) || !PC_Float_Parse(handle, &c->mapTC[0][1]))
            return false;
        // The file gives only the first corner; the opposite one lies 650 further on both axes.
        // For "maptc 100 200" the corners are (100, 200) and (750, 850).
        c->mapTC[1][0] = c->mapTC[0][0] + 650;
        c->mapTC[1][1] = c->mapTC[0][1] + 650;
    }
    return true;
}

static blockResult_t UI_ParseCampaignBlock(int handle, campaignInfo_t* campaign)
{
    pc_token_t token;
    while (UI_MapReadToken(handle, &token))
    {
        if (token.string[0] == '}')
            return BLOCK_DONE;
        if (!UI_CampaignKeyword(handle, token.string, campaign))
            return BLOCK_BAD;
    }
    return BLOCK_FILE_END;
}

static void UI_LoadCampaignFile(const char* name)
{
    char path[UI_SCRIPT_PATH];
    int handle = UI_OpenInfoFile(name, path, sizeof(path));
    if (!handle)
        return;
    while (uiInfo.campaignCount < MAX_CAMPAIGNS)
    {
        campaignInfo_t* c = &uiInfo.campaignList[uiInfo.campaignCount];
        blockResult_t result = UI_ParseCampaignBlock(handle, c);
        if (result == BLOCK_BAD)
            Com_Printf("^1unexpected end of file inside: %s\n", UI_ConsoleSafe(path));
        if (result != BLOCK_DONE)
            break;
        // Decided after the whole block was read, so "initial" and "type" may come in either
        // order. Bit 0 is the one set by "korvsp"; other campaigns are unlocked only by an entry
        // in the profile's save.
        if (c->initial && (c->typeBits & (1 << 0)))
            c->unlocked = ktrue;
        c->campaignCinematic = -1;
        c->campaignShot = -1;
        uiInfo.campaignCount++;
        if (uiInfo.campaignCount >= MAX_CAMPAIGNS || !UI_NextBlock(handle, path))
            break;
    }
    trap_PC_FreeSource(handle);
}

static campaignInfo_t* UI_CampaignByShortName(const char* name)
{
    // A null name skips the loop and gives null. Short names are compared without case, and the
    // first match in load order is returned.
    for (int i = 0; name && i < uiInfo.campaignCount; i++)
    {
        const char* shortName = uiInfo.campaignList[i].campaignShortName;
        if (shortName && !K_stricmp(shortName, name))
            return &uiInfo.campaignList[i];
    }
    return nullptr;
}

// the single-player chain from the first initial campaign along the `next` links; a
// campaign already in the chain ends the walk, so a loop of links ends too
static void UI_OrderCampaigns(void)
{
    campaignInfo_t* current = nullptr;
    for (int i = 0; i < uiInfo.campaignCount && !current; i++)
    {
        campaignInfo_t* c = &uiInfo.campaignList[i];
        if ((c->typeBits & (1 << 0)) && c->initial)
            current = c;
    }
    if (!current)
        return;
    // Indexed by position in campaignList. Each step marks one more campaign, so the walk takes at
    // most campaignCount steps.
    bool visited[MAX_CAMPAIGNS] = {};
    current->order = 0;
    visited[current - uiInfo.campaignList] = true;
    while (current->nextCampaignShortName && current->nextCampaignShortName[0])
    {
        campaignInfo_t* next = UI_CampaignByShortName(current->nextCampaignShortName);
        if (!next || visited[next - uiInfo.campaignList])
            break;
        visited[next - uiInfo.campaignList] = true;
        // Counts up along the links: a chain a, b, c gets 0, 1, 2. Campaigns outside the chain are
        // not touched and keep the 0 from the clearing in UI_LoadCampaigns, so order 0 alone does
        // not identify the first one.
        next->order = current->order + 1;
        current = next;
    }
}

// Weights each lower-cased character by its position plus 119, so "ab" and "AB" both give 119 * 97
// + 120 * 98 = 23303. Saves identify campaigns by this number, so a change to the formula would
// cut existing saves off from their campaigns. A null or empty name gives 0.
int UI_CampaignNameHash(const char* name)
{
    int hash = 0;
    for (int i = 0; name && name[i]; i++)
    {
        int c = (unsigned char)name[i];
        if (c >= 'A' && c <= 'Z')
            c += 'a' - 'A';
        hash += (i + 119) * c;
    }
    return hash;
}

static void UI_MergeCampaignSave(void)
{
    char profile[MAX_STRING_CHARS];
    trap_Cvar_VariableStringBuffer("cl_profile", profile, sizeof(profile));
    // Cleared before loading, so a profile without a save does not show the progress of the one
    // before it.
    memset(&uiInfo.campaignStatus, 0, sizeof(uiInfo.campaignStatus));
    if (!BG_LoadCampaignSave(va("profiles/%s/campaign.dat", profile), &uiInfo.campaignStatus,
                             profile))
        return;
    int saved = uiInfo.campaignStatus.header.numCampaigns;
    // The count comes from the file and bounds the loop over campaigns[], so a value outside the
    // array is treated as no entries at all.
    if (saved < 0 || saved > MAX_CAMPAIGNS)
        saved = 0;
    for (int i = 0; i < uiInfo.campaignCount; i++)
    {
        campaignInfo_t* c = &uiInfo.campaignList[i];
        int hash = UI_CampaignNameHash(c->campaignShortName);
        for (int j = 0; j < saved; j++)
        {
            cpsCampaign_t* entry = &uiInfo.campaignStatus.campaigns[j];
            if (entry->shortnameHash == hash)
            {
                c->unlocked = ktrue;
                // Points into uiInfo.campaignStatus and is not a copy, so it follows that
                // structure when the structure is cleared or loaded again.
                c->cpsCampaign = entry;
                c->progress = entry->progress;
            }
        }
    }
}

void UI_LoadCampaigns(void)
{
    char list[UI_FILE_LIST_SIZE];
    uiInfo.campaignCount = 0;
    // The ordering and the merge set only the campaigns they reach; the rest rely on the zeros
    // written here for order, unlocked and progress.
    memset(uiInfo.campaignList, 0, sizeof(uiInfo.campaignList));
    int count = trap_FS_GetFileList("scripts", ".campaign", list, sizeof(list));
    const char* name = list;
    for (int i = 0; i < count && uiInfo.campaignCount < MAX_CAMPAIGNS; i++)
    {
        int len = (int)strlen(name);
        UI_LoadCampaignFile(name);
        name += len + 1;
    }
    if (UI_OutOfMemory())
        Com_Printf("^3WARNING: not anough memory in pool to load all campaigns\n");
    // Has to wait until the last file is read, because a "next" link may name a campaign from a
    // later file.
    UI_OrderCampaigns();
    UI_MergeCampaignSave();
}

// ---- lookups

mapInfo* UI_FindMapInfoByMapname(const char* name)
{
    // The maps are loaded on first use. If no map was found, the count stays 0 and each later call
    // searches the files again.
    if (uiInfo.mapCount == 0)
        UI_LoadArenas();
    for (int i = 0; name && i < uiInfo.mapCount; i++)
    {
        const char* loadName = uiInfo.mapList[i].mapLoadName;
        if (loadName && !K_stricmp(loadName, name))
            return &uiInfo.mapList[i];
    }
    return nullptr;
}

// the campaign one of whose maps is the server's current map
static const campaignInfo_t* UI_CampaignOfServerMap(void)
{
    char info[MAX_STRING_CHARS];
    trap_GetConfigString(0, info, sizeof(info));
    const char* mapname = Info_ValueForKey(info, "mapname");
    for (int i = 0; i < uiInfo.campaignCount; i++)
    {
        const campaignInfo_t* c = &uiInfo.campaignList[i];
        for (int j = 0; j < c->mapCount && j < MAX_MAPS_PER_CAMPAIGN; j++)
        {
            const char* mapName = c->mapInfos[j] ? c->mapInfos[j]->mapName : nullptr;
            if (mapName && !K_stricmp(mapName, mapname))
                return c;
        }
    }
    return nullptr;
}

// Null when no campaign holds the server's map, and also when the campaign has no description, so
// the caller has to test the result. UI_NameForCampaign follows the same rule.
const char* UI_DescriptionForCampaign(void)
{
    const campaignInfo_t* c = UI_CampaignOfServerMap();
    return c ? c->campaignDescription : nullptr;
}

const char* UI_NameForCampaign(void)
{
    const campaignInfo_t* c = UI_CampaignOfServerMap();
    return c ? c->campaignName : nullptr;
}

int UI_FindCampaignInCampaignList(const char* shortName)
{
    if (!shortName)
        return -1;
    const campaignInfo_t* c = UI_CampaignByShortName(shortName);
    // The lookup returns a pointer into campaignList, so the subtraction gives its index. An
    // unknown name gives -1, the same as a null one.
    return c ? (int)(c - uiInfo.campaignList) : -1;
}
