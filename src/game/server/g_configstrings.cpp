// Resource indexes kept in ranges of configuration strings, and the shader
// remapping table that map scripts publish.
#include <cstring>

#include "g_local.h"

typedef struct
{
    char oldShader[MAX_QPATH];
    char newShader[MAX_QPATH];
    float timeOffset;
} shaderRemap_t;

// Only the first remapCount entries are in use; AddRemap fills them in order and none is removed
// singly.
static shaderRemap_t remappedShaders[MAX_SHADER_REMAPS];
static int remapCount;

// Finds name in the range and returns its offset from start, adding it at the first free entry if
// create is set. Offset 0 is never used, so 0 can mean none; a range with a max of 4 holds three
// names, at 1 to 3.
int G_FindConfigstringIndex(const char* name, int start, int max, kboolean create)
{
    if (!name || !name[0])
        return 0;

    char s[MAX_STRING_CHARS];
    int i;
    for (i = 1; i < max; i++)
    {
        trap_GetConfigstring(start + i, s, sizeof(s));
        // Names are packed without gaps, so the first empty entry ends the search and is also
        // where a new name goes. Clearing one in the middle would hide those behind it.
        if (!s[0])
            break;
        if (!strcmp(s, name))
            return i;
    }

    // Comes before the overflow test, so a plain lookup in a full range returns 0 instead of
    // stopping the game.
    if (!create)
        return 0;
    if (i == max)
        G_Error("G_FindConfigstringIndex: overflow");

    trap_SetConfigstring(start + i, name);
    return i;
}

// Lets a caller ask first whether name can be indexed, since creating it in a full range ends in
// G_Error.
kboolean G_ConfigstringRoom(const char* name, int start, int max)
{
    char last[MAX_STRING_CHARS];
    trap_GetConfigstring(start + max - 1, last, sizeof(last));
    // the range fills from its front: a free last entry leaves room
    return !last[0] || G_FindConfigstringIndex(name, start, max, kfalse) ? ktrue : kfalse;
}

int G_ModelIndex(const char* name)
{
    return G_FindConfigstringIndex(name, CS_MODELS, MAX_MODELS, ktrue);
}

int G_SoundIndex(const char* name)
{
    return G_FindConfigstringIndex(name, CS_SOUNDS, MAX_SOUNDS, ktrue);
}

int G_ShaderIndex(const char* name)
{
    return G_FindConfigstringIndex(name, CS_SHADERS, MAX_CS_SHADERS, ktrue);
}

int G_SkinIndex(const char* name)
{
    return G_FindConfigstringIndex(name, CS_SKINS, MAX_CS_SKINS, ktrue);
}

int G_CharacterIndex(const char* name)
{
    return G_FindConfigstringIndex(name, CS_CHARACTERS, MAX_CHARACTERS, ktrue);
}

int G_StringIndex(const char* name)
{
    return G_FindConfigstringIndex(name, CS_STRINGS, MAX_CSSTRINGS, ktrue);
}

void AddRemap(const char* oldShader, const char* newShader, float timeOffset)
{
    for (int i = 0; i < remapCount; i++)
    {
        // A second remap of the same shader replaces the first, ignoring case, so it needs no new
        // entry even when the table is full.
        if (!K_stricmp(oldShader, remappedShaders[i].oldShader))
        {
            K_strncpyz(remappedShaders[i].newShader, newShader,
                       sizeof(remappedShaders[i].newShader));
            remappedShaders[i].timeOffset = timeOffset;
            return;
        }
    }
    if (remapCount >= MAX_SHADER_REMAPS)
        return;

    shaderRemap_t* remap = &remappedShaders[remapCount++];
    K_strncpyz(remap->oldShader, oldShader, sizeof(remap->oldShader));
    K_strncpyz(remap->newShader, newShader, sizeof(remap->newShader));
    remap->timeOffset = timeOffset;
}

const char* BuildShaderStateConfig(void)
{
    // The result points into this static buffer and the next call overwrites it.
    static char buff[4096];
    buff[0] = '\0';
    for (int i = 0; i < remapCount; i++)
    {
        char entry[MAX_QPATH * 2 + 4];
        // Not a plain read: a shader without an index is registered here and takes up an entry.
        int oldIndex = G_ShaderIndex(remappedShaders[i].oldShader);
        int newIndex = G_ShaderIndex(remappedShaders[i].newShader);
        // Indexes 3 and 7 with an offset of 1.5 give "3=7: 1.50@"; the number is padded to five
        // characters.
        Com_sprintf(entry, sizeof(entry), "%i=%i:%5.2f@", oldIndex, newIndex,
                    (double)remappedShaders[i].timeOffset);
        K_strcat(buff, sizeof(buff), entry);
    }
    return buff;
}

// The table belongs to one level: a host that keeps the module loaded across
// maps must not carry the previous map's remaps into the next one.
void G_ClearShaderRemaps(void)
{
    memset(remappedShaders, 0, sizeof(remappedShaders));
    remapCount = 0;
}
