// The campaign list read at level start and the campaign being played.
#include "g_cmds.h"

#include <cstring>

// Fills a table of campaigns from the .campaign scripts at level start and works out which
// campaign and map the running level belongs to. G_ParseCampaigns clears the table, then passes
// the listed scripts to a file parser, which hands brace blocks to a block parser that writes the
// next free record. Matching against the campaign cvars happens while map names are being stored,
// and the result travels back up as a matched flag. level.campaignCount tells how many records are
// complete, so readers stay below it and run after the parse.
g_campaignInfo_t g_campaigns[MAX_CAMPAIGNS];

#define CAMPAIGN_LIST_CHARS 1024
#define MAP_LIST_CHARS      8192

// A map name that goes into command text must be a plain name of a map the
// server has.
kboolean G_MapIsOnServer(const char* mapname)
{
    if (!G_IsSafeCommandName(mapname))
        return kfalse;
    static char list[MAP_LIST_CHARS];
    int count = trap_FS_GetFileList("maps", ".bsp", list, sizeof(list));
    // The list holds names back to back, each ended by a NUL, so the walk steps by length plus one
    // and is bounded by both the count and the buffer end.
    const char* name = list;
    char wanted[MAX_QPATH + 8];
    Com_sprintf(wanted, sizeof(wanted), "%s.bsp", mapname);
    for (int i = 0; i < count && name < list + sizeof(list); i++)
    {
        if (!K_stricmp(name, wanted))
            return ktrue;
        name += strlen(name) + 1;
    }
    return kfalse;
}

static kboolean G_ReadCampaignToken(int handle, pc_token_t* token, const char* path)
{
    if (trap_PC_ReadToken(handle, token))
        return ktrue;
    G_Printf("%s", va("^1unexpected end of file inside: %s\n", path));
    return kfalse;
}

// Substring tests let one value name several types: "korvsp korvmp" gives 1 | 4 = 5. Words that
// match nothing add no bits.
static int G_CampaignTypeBits(const char* type)
{
    int bits = 0;
    if (strstr(type, "korvsp"))
        bits |= 1;
    if (strstr(type, "korvcoop"))
        bits |= 2;
    if (strstr(type, "korvmp"))
        bits |= 4;
    if (strstr(type, "korvsw"))
        bits |= 8;
    if (strstr(type, "korvlms"))
        bits |= 32;
    return bits;
}

// stores the names of a "maps" value; kfalse when the campaign was dropped
static kboolean G_StoreCampaignMaps(g_campaignInfo_t* campaign, const char* value, const char* path,
                                    kboolean* matched)
{
    // Work on a copy, because each ';' is overwritten with a NUL to cut the names apart.
    char names[MAX_TOKEN_CHARS];
    K_strncpyz(names, value, sizeof(names));
    char* cursor = names;
    // Starting from mapCount lets a second "maps" key continue the numbering: after "a;b", a
    // following "c" gets index 2.
    int index = campaign->mapCount;
    while (cursor)
    {
        char* end = strchr(cursor, ';');
        if (end)
            *end = '\0';
        // This compares shortname as read so far, so a block must give "shortname" before "maps"
        // to be recognised as the current campaign.
        if (g_gametype.integer == GT_KORV_CAMPAIGN && !*matched &&
            !K_stricmp(campaign->shortname, g_currentCampaign.string) &&
            !K_stricmp(cursor, level.rawmapname))
        {
            level.newCampaign = g_currentCampaignMap.integer == 0 ? ktrue : kfalse;
            level.currentCampaign = (int)(campaign - g_campaigns);
            // The position must agree as well as the name, since a map may appear twice: in
            // "a;b;a" with g_currentCampaignMap at 2, only the last "a" sets matched.
            if (index == g_currentCampaignMap.integer)
            {
                campaign->current = index;
                *matched = ktrue;
            }
        }
        // Ten names are accepted; an eleventh clears the whole record and makes the caller skip to
        // the closing brace.
        if (campaign->mapCount >= 10)
        {
            G_Printf("%s", va("^1Error: Campaign %s (%s) has too many maps\n", campaign->shortname,
                              path));
            memset(campaign, 0, sizeof(*campaign));
            return kfalse;
        }
        K_strncpyz(campaign->mapnames[campaign->mapCount++], cursor, sizeof(campaign->mapnames[0]));
        index++;
        cursor = end ? end + 1 : nullptr;
    }
    return ktrue;
}

// reads one campaign block after its "{"; kfalse when the file must be closed
static kboolean G_ParseCampaignBlock(int handle, const char* path, kboolean* matched)
{
    g_campaignInfo_t* campaign = &g_campaigns[level.campaignCount];
    pc_token_t token;
    while (G_ReadCampaignToken(handle, &token, path))
    {
        if (!strcmp(token.string, "}"))
        {
            // The record counts only once its closing brace is read.
            level.campaignCount++;
            return ktrue;
        }
        const char* key = token.string;
        if (!K_stricmp(key, "name") || !K_stricmp(key, "description") || !K_stricmp(key, "image") ||
            !K_stricmp(key, "shortname") || !K_stricmp(key, "next") || !K_stricmp(key, "type") ||
            !K_stricmp(key, "maps"))
        {
            // The key is copied out because reading the value reuses the same token. Values of
            // name, description and image are read past but not stored.
            char keyword[32];
            K_strncpyz(keyword, key, sizeof(keyword));
            if (!G_ReadCampaignToken(handle, &token, path))
                return kfalse;
            if (!K_stricmp(keyword, "shortname"))
                K_strncpyz(campaign->shortname, token.string, sizeof(campaign->shortname));
            else if (!K_stricmp(keyword, "next"))
                K_strncpyz(campaign->next, token.string, sizeof(campaign->next));
            else if (!K_stricmp(keyword, "type"))
                campaign->typeBits |= G_CampaignTypeBits(token.string);
            else if (!K_stricmp(keyword, "maps"))
            {
                if (!G_StoreCampaignMaps(campaign, token.string, path, matched))
                {
                    // the dropped campaign leaves its record to the next one
                    while (trap_PC_ReadToken(handle, &token) && strcmp(token.string, "}"))
                    {
                    }
                    return ktrue;
                }
            }
        }
    }
    return kfalse;
}

static kboolean G_ParseCampaignFile(const char* path)
{
    int handle = trap_PC_LoadSource(path);
    if (!handle)
    {
        G_Printf("%s", va("^1file not found: %s\n", path));
        return kfalse;
    }
    kboolean matched = kfalse;
    pc_token_t token;
    if (!trap_PC_ReadToken(handle, &token) || strcmp(token.string, "{"))
    {
        trap_PC_FreeSource(handle);
        return kfalse;
    }
    // The opening brace is already consumed whenever a block is parsed. Running out of tokens
    // between blocks is the normal end of a file and prints nothing.
    while (level.campaignCount < MAX_CAMPAIGNS)
    {
        if (!G_ParseCampaignBlock(handle, path, &matched))
            break;
        if (level.campaignCount >= MAX_CAMPAIGNS)
            break;
        if (!trap_PC_ReadToken(handle, &token))
            break;
        if (strcmp(token.string, "{"))
        {
            G_Printf("%s", va("^1unexpected token '%s' inside: %s\n", token.string, path));
            break;
        }
    }
    trap_PC_FreeSource(handle);
    return matched;
}

void G_ParseCampaigns(void)
{
    level.campaignCount = 0;
    level.currentCampaign = -1;
    memset(g_campaigns, 0, sizeof(g_campaigns));

    static char list[CAMPAIGN_LIST_CHARS];
    int count = trap_FS_GetFileList("scripts", ".campaign", list, sizeof(list));
    const char* name = list;
    kboolean matched = kfalse;
    for (int i = 0; i < count && level.campaignCount < MAX_CAMPAIGNS; i++)
    {
        if (name >= list + sizeof(list))
            break;
        int len = (int)strlen(name);
        char path[MAX_QPATH * 2];
        char shortName[128];
        K_strncpyz(shortName, name, sizeof(shortName));
        Com_sprintf(path, sizeof(path), "scripts/%s", shortName);
        if (G_ParseCampaignFile(path))
            matched = ktrue;
        name += len + 1;
    }

    // Outside campaign play the table stays filled, but the cvars are reset so no stale campaign
    // carries over.
    if (g_gametype.integer != GT_KORV_CAMPAIGN)
    {
        trap_Cvar_Set("g_oldCampaign", "");
        trap_Cvar_Set("g_currentCampaign", "");
        trap_Cvar_Set("g_currentCampaignMap", "0");
        return;
    }
    if (matched)
        return;

    // The cvars did not lead to this map, so see whether it opens a campaign. The first record
    // whose map 0 matches is started from its beginning.
    for (int i = 0; i < level.campaignCount; i++)
    {
        if (K_stricmp(g_campaigns[i].mapnames[0], level.rawmapname))
            continue;
        // The outgoing name is saved before g_currentCampaign is replaced.
        trap_Cvar_Set("g_oldCampaign", g_currentCampaign.string);
        trap_Cvar_Set("g_currentCampaign", g_campaigns[i].shortname);
        trap_Cvar_Set("g_currentCampaignMap", "0");
        level.newCampaign = ktrue;
        level.currentCampaign = i;
        g_campaigns[i].current = 0;
        return;
    }

    // The map belongs to no campaign start, so the gametype is changed and the command word that
    // was used is queued again with the same map. If that is refused, the gametype has been set
    // but no reload is queued.
    char command[MAX_TOKEN_CHARS];
    trap_Argv(0, command, sizeof(command));
    if (!command[0])
        G_Error("Usage 'map <mapname>\n'");
    trap_Cvar_Set("g_gametype", "5");
    // only a plain command word and a map the server has reach the command buffer
    if (!G_IsSafeCommandName(command) || !G_MapIsOnServer(level.rawmapname))
    {
        G_Printf("^1Map restart refused: %s %s\n", command, level.rawmapname);
        return;
    }
    trap_SendConsoleCommand(EXEC_APPEND, va("%s %s\n", command, level.rawmapname));
}

// Uses the same first-map test as the fallback in G_ParseCampaigns, and answers kfalse while the
// table is empty.
kboolean G_MapIsValidCampaignStartMap(void)
{
    for (int i = 0; i < level.campaignCount; i++)
        if (!K_stricmp(g_campaigns[i].mapnames[0], level.rawmapname))
            return ktrue;
    return kfalse;
}
