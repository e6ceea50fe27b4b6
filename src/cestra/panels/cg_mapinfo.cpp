// The mission briefing of the level: long name, authors and briefing texts, looked up in the
// menu module's map information file "scripts/<map>.mapinfo".
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "cg_overlays.h"

// Reads the texts of a mission from script files, token by token, into cgBriefing and
// cgs.campaignData. CG_LocateCampaign runs CG_LocateArena for the map's own file first and then
// searches the campaign files for the block of the running campaign. The map reader is driven by
// the table mapinfoKeys, which says for each word how its value is read and where it is stored;
// the campaign reader compares the words directly. Both readers hold an open source handle that
// has to be freed on each way out.
cg_briefing_t cgBriefing;

namespace
{
// How the value after a key is treated. The DROP kinds read the value and throw it away, so that
// it is not taken for the next key; MAPINFO_MAP stores nothing either and only compares the value
// with the wanted map.
enum mapinfoValue_t
{
    MAPINFO_DROP_STRING,
    MAPINFO_STRING,
    MAPINFO_MAP,
    MAPINFO_DROP_INT,
    MAPINFO_FLOAT,
};

// One known word of the file and the place of its value in arenaInfo_t. The size limits string
// fields only; the float entries leave it 0 because exactly one float is written at the offset.
struct mapinfoKey_t
{
    const char* key;
    mapinfoValue_t value;
    size_t offset; // field of the record, for the kinds that store
    int size;
};

// Yields the offset and the size of the same member as two initialisers, so the string limit
// follows the field when its length changes. The null pointer is never read, as sizeof does not
// evaluate its operand.
#define MAPINFO_FIELD(name) offsetof(arenaInfo_t, name), (int)sizeof(((arenaInfo_t*)0)->name)

// The words and the fields do not match by name: "briefing" fills description and "lmsbriefing"
// fills lmsdescription, while the word "description" is read and dropped. The two map positions
// share the array mappos, y one float after x.
const mapinfoKey_t mapinfoKeys[] = {
    {"objectives", MAPINFO_DROP_STRING, 0, 0},
    {"description", MAPINFO_DROP_STRING, 0, 0},
    {"type", MAPINFO_DROP_STRING, 0, 0},
    {"longname", MAPINFO_STRING, MAPINFO_FIELD(longname)},
    {"authors", MAPINFO_STRING, MAPINFO_FIELD(authors)},
    {"map", MAPINFO_MAP, 0, 0},
    {"Timelimit", MAPINFO_DROP_INT, 0, 0},
    {"AxisRespawnTime", MAPINFO_DROP_INT, 0, 0},
    {"AlliedRespawnTime", MAPINFO_DROP_INT, 0, 0},
    {"lmsbriefing", MAPINFO_STRING, MAPINFO_FIELD(lmsdescription)},
    {"briefing", MAPINFO_STRING, MAPINFO_FIELD(description)},
    {"alliedwintext", MAPINFO_STRING, MAPINFO_FIELD(alliedwintext)},
    {"axiswintext", MAPINFO_STRING, MAPINFO_FIELD(axiswintext)},
    {"mapposition_x", MAPINFO_FLOAT, offsetof(arenaInfo_t, mappos), 0},
    {"mapposition_y", MAPINFO_FLOAT, offsetof(arenaInfo_t, mappos) + sizeof(float), 0},
};

// Compares without regard to case and returns null for an unknown word.
const mapinfoKey_t* findMapinfoKey(const char* token)
{
    for (const mapinfoKey_t& key : mapinfoKeys)
        if (!K_stricmp(token, key.key))
            return &key;
    return nullptr;
}

// a number token, with the minus sign that the reader hands over as a token of its own
bool readFloatToken(int handle, float* out)
{
    pc_token_t token;
    if (!trap_PC_ReadToken(handle, &token))
        return false;
    bool negative = false;
    if (token.string[0] == '-' && token.string[1] == '\0')
    {
        // After a lone minus the number itself is the next token: "-" and "12.5" give -12.5.
        if (!trap_PC_ReadToken(handle, &token))
            return false;
        negative = true;
    }
    token.string[sizeof(token.string) - 1] = '\0';
    // Text that is no number becomes 0 and still counts as read; only a missing token makes the
    // function fail.
    float value = (float)std::atof(token.string);
    *out = negative ? -value : value;
    return true;
}

// reads the key's value into the record; false when no value could be read
bool readMapinfoValue(int handle, const mapinfoKey_t* key, const char* mapname, arenaInfo_t* info,
                      bool* found)
{
    // A byte pointer, since the offsets of the table count bytes.
    char* base = (char*)info;
    char dropped[1024];
    switch (key->value)
    {
    case MAPINFO_DROP_STRING:
        return PC_String_ParseNoAlloc(handle, dropped, sizeof(dropped)) != kfalse;
    case MAPINFO_STRING:
        return PC_String_ParseNoAlloc(handle, base + key->offset, key->size) != kfalse;
    case MAPINFO_MAP:
        if (!PC_String_ParseNoAlloc(handle, dropped, sizeof(dropped)))
            return false;
        // The flag is set but never cleared here, so a block may name several maps and matches if
        // one of them is the wanted one.
        if (!K_stricmp(dropped, mapname))
            *found = true;
        return true;
    case MAPINFO_DROP_INT:
    {
        int value;
        return PC_Int_Parse(handle, &value) != kfalse;
    }
    case MAPINFO_FLOAT:
        return readFloatToken(handle, (float*)(base + key->offset));
    }
    return false;
}

// Frees the source and hands the result through, so that each exit of CG_FindArenaInfo can close
// and return in one statement.
kboolean closeWith(int handle, kboolean result)
{
    trap_PC_FreeSource(handle);
    return result;
}
} // namespace

// Searches the blocks of a file for the one whose "map" is mapname. Fields are stored as their
// keys are met, before the block is known to match, so the record counts only when the result is
// ktrue.
kboolean CG_FindArenaInfo(const char* filename, const char* mapname, arenaInfo_t* info)
{
    // Without a handle there is nothing to free, hence the plain return below instead of
    // closeWith.
    int handle = trap_PC_LoadSource(filename);
    if (!handle)
    {
        char name[64];
        CG_PrintableText(filename, name, sizeof(name));
        CG_Printf("^1file not found: %s\n", name);
        return kfalse;
    }
    pc_token_t token;
    if (!trap_PC_ReadToken(handle, &token) || token.string[0] != '{')
        return closeWith(handle, kfalse);
    // The loop expects its next word to be in token already, so the first key is read here and
    // each pass ends by reading one more.
    if (!trap_PC_ReadToken(handle, &token))
        return closeWith(handle, kfalse);

    bool found = false;
    for (;;)
    {
        token.string[sizeof(token.string) - 1] = '\0';
        // A closing brace decides the block: with the map found the search is over, otherwise
        // another block has to follow. A file that simply ends here fails without a message.
        if (token.string[0] == '}')
        {
            if (found)
                return closeWith(handle, ktrue);
            if (!trap_PC_ReadToken(handle, &token))
                return closeWith(handle, kfalse);
            token.string[sizeof(token.string) - 1] = '\0';
            if (token.string[0] != '{')
            {
                char text[256], name[64];
                CG_PrintableText(token.string, text, sizeof(text));
                CG_PrintableText(filename, name, sizeof(name));
                CG_Printf("^1unexpected token '%s' inside: %s\n", text, name);
                return closeWith(handle, kfalse);
            }
            // a new block and its first key
            found = false;
            if (!trap_PC_ReadToken(handle, &token))
                return closeWith(handle, kfalse);
            continue;
        }
        // an unknown word is skipped by itself
        if (const mapinfoKey_t* key = findMapinfoKey(token.string))
        {
            if (!readMapinfoValue(handle, key, mapname, info, &found))
            {
                char name[64];
                CG_PrintableText(filename, name, sizeof(name));
                CG_Printf("^1unexpected end of file inside: %s\n", name);
                return closeWith(handle, kfalse);
            }
        }
        if (!trap_PC_ReadToken(handle, &token))
            return closeWith(handle, kfalse);
    }
}

void CG_LocateArena(void)
{
    char filename[64];
    Com_sprintf(filename, sizeof(filename), "scripts/%s.mapinfo", cgs.rawmapname);
    // The loaded flag is raised only on a match, because a failed search may have filled part of
    // the record.
    if (CG_FindArenaInfo(filename, cgs.rawmapname, &cgBriefing.arenaData))
        cgBriefing.arenaInfoLoaded = ktrue;
}

namespace
{
// the maps of a "maps" value, separated by ";", into the record; more than it holds are left
void readCampaignMaps(const char* value, cg_campaignInfo_t* campaign)
{
    // Empty parts are passed over and take no slot: "a;;b" gives two maps, "a" and "b".
    campaign->mapCount = 0;
    const char* p = value;
    while (*p && campaign->mapCount < CG_MAX_CAMPAIGN_MAPS)
    {
        const char* end = std::strchr(p, ';');
        size_t length = end ? (size_t)(end - p) : std::strlen(p);
        if (length > 0)
        {
            char* name = campaign->mapnames[campaign->mapCount++];
            // Longer names are cut to 63 characters, which leaves the last of 64 bytes for the
            // closing zero.
            size_t kept = length < 63 ? length : 63;
            std::memcpy(name, p, kept);
            name[kept] = 0;
        }
        if (!end)
            break;
        p = end + 1;
    }
}

// the campaign of a file whose short name is `shortname`; false when the file has none
bool findCampaignInFile(const char* filename, const char* shortname, cg_campaignInfo_t* out)
{
    int handle = trap_PC_LoadSource(filename);
    if (!handle)
        return false;
    cg_campaignInfo_t campaign;
    std::memset(&campaign, 0, sizeof(campaign));
    pc_token_t token, value;
    bool found = false;
    while (!found && trap_PC_ReadToken(handle, &token))
    {
        token.string[sizeof(token.string) - 1] = '\0';
        if (token.string[0] == '{')
        {
            // Each block starts from an empty record, so nothing of the block before it is carried
            // over.
            std::memset(&campaign, 0, sizeof(campaign));
            continue;
        }
        if (token.string[0] == '}')
        {
            // The comparison waits for the closing brace, so the short name may stand anywhere in
            // the block. A block without one never matches.
            found = campaign.shortname[0] && !K_stricmp(campaign.shortname, shortname);
            continue;
        }
        // Here each word is followed by a value, and an unknown word loses its value with it,
        // unlike in the map file, where an unknown word is skipped alone.
        if (!trap_PC_ReadToken(handle, &value))
            break;
        value.string[sizeof(value.string) - 1] = '\0';
        if (!K_stricmp(token.string, "shortname"))
            K_strncpyz(campaign.shortname, value.string, sizeof(campaign.shortname));
        else if (!K_stricmp(token.string, "name"))
            K_strncpyz(campaign.name, value.string, sizeof(campaign.name));
        else if (!K_stricmp(token.string, "description"))
            K_strncpyz(campaign.description, value.string, sizeof(campaign.description));
        else if (!K_stricmp(token.string, "maps"))
            readCampaignMaps(value.string, &campaign);
    }
    // Every end of the loop leads here, so one call is enough; the caller's record is written only
    // after a match.
    trap_PC_FreeSource(handle);
    if (found)
        *out = campaign;
    return found;
}
} // namespace

// The map's briefing and the running campaign: the ".campaign" file of the "scripts" folder
// whose block has the server's campaign short name gives its name, description and maps.
void CG_LocateCampaign(void)
{
    CG_LocateArena();
    // Cleared before the test for a campaign, so that no earlier data remains when none is running
    // or none is found.
    std::memset(&cgs.campaignData, 0, sizeof(cgs.campaignData));
    if (!cgs.currentCampaign[0])
        return;
    char list[4096];
    // The list holds the names one after another, each closed by a zero, so the loop steps by the
    // length plus one: 11 bytes for "a.campaign".
    int count = trap_FS_GetFileList("scripts", ".campaign", list, sizeof(list));
    const char* name = list;
    for (int i = 0; i < count; i++, name += std::strlen(name) + 1)
    {
        char filename[128];
        // The 9 stands for the eight characters of "scripts/" and the closing zero, so names of up
        // to 119 characters fit. Names with ".." or a slash are refused to keep the path inside
        // the folder.
        if (std::strlen(name) + 9 > sizeof(filename) || std::strstr(name, "..") ||
            std::strchr(name, '/') || std::strchr(name, '\\'))
            continue;
        Com_sprintf(filename, sizeof(filename), "scripts/%s", name);
        if (findCampaignInFile(filename, cgs.currentCampaign, &cgs.campaignData))
        {
            cgs.campaignInfoLoaded = ktrue;
            return;
        }
    }
    char shortname[64];
    CG_PrintableText(cgs.currentCampaign, shortname, sizeof(shortname));
    CG_Printf("^3WARNING: no campaign file names the campaign '%s'\n", shortname);
}
