// The mission briefing of the level: long name, authors and briefing texts, looked up in the
// menu module's map information file "scripts/<map>.mapinfo".
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "cg_overlays.h"

cg_briefing_t cgBriefing;

namespace
{
enum mapinfoValue_t
{
    MAPINFO_DROP_STRING,
    MAPINFO_STRING,
    MAPINFO_MAP,
    MAPINFO_DROP_INT,
    MAPINFO_FLOAT,
};

struct mapinfoKey_t
{
    const char* key;
    mapinfoValue_t value;
    size_t offset; // field of the record, for the kinds that store
    int size;
};

#define MAPINFO_FIELD(name) offsetof(arenaInfo_t, name), (int)sizeof(((arenaInfo_t*)0)->name)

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
        if (!trap_PC_ReadToken(handle, &token))
            return false;
        negative = true;
    }
    token.string[sizeof(token.string) - 1] = '\0';
    float value = (float)std::atof(token.string);
    *out = negative ? -value : value;
    return true;
}

// reads the key's value into the record; false when no value could be read
bool readMapinfoValue(int handle, const mapinfoKey_t* key, const char* mapname, arenaInfo_t* info,
                      bool* found)
{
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

kboolean closeWith(int handle, kboolean result)
{
    trap_PC_FreeSource(handle);
    return result;
}
} // namespace

kboolean CG_FindArenaInfo(const char* filename, const char* mapname, arenaInfo_t* info)
{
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
    if (!trap_PC_ReadToken(handle, &token))
        return closeWith(handle, kfalse);

    bool found = false;
    for (;;)
    {
        token.string[sizeof(token.string) - 1] = '\0';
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
    if (CG_FindArenaInfo(filename, cgs.rawmapname, &cgBriefing.arenaData))
        cgBriefing.arenaInfoLoaded = ktrue;
}
