// The gear file reader. Every word is compared without case; inside a weapon
// block the keys apply to the weapon of the last weaponID read.
#include <cstddef>
#include <cstring>

#include "bg_gear.h"
#include "bg_weapondefs.h"
#include "k_math.h"

// Reads a gear file into a definition made of folder names, one map setting and arrays indexed by
// weapon number. BG_ParseGearDef handles the outer words and passes each gm_weapon block to
// parseWeaponBlock. Both work on one current weapon number, which lasts from block to block until
// the next weaponID, so that key has to come first in its block. Values go straight into the
// definition, and parsed is set only when the reader reaches the end, so after a fault the earlier
// values remain. The functions at the end build the paths of weapon spec files and try the group's
// file before the default one.
vkr_gearDef_t gearDef;

typedef struct
{
    const char* id;
    int weapon;
} weaponID_t;

// Ids are compared whole, so "TH1" does not match "TH11" and the order of the rows is free.
static const weaponID_t weaponIDs[] = {
    {"K1", 1},    {"G1", 9},    {"G2", 30},   {"G3", 4},    {"DC1", 15},  {"SH1", 2},
    {"SH2", 39},  {"SHA1", 38}, {"SHA2", 37}, {"SH5", 40},  {"SH7", 10},  {"SH8", 3},
    {"TH1", 8},   {"TH2", 45},  {"TH3", 41},  {"TH4", 33},  {"TH5", 42},  {"TH11", 48},
    {"TH12", 49}, {"TH7", 44},  {"TH8", 43},  {"TH9", 50},  {"TH13", 47}, {"TH14", 51},
    {"TH15", 46}, {"SH3", 52},  {"SH4", 14},  {"SHA3", 54}, {"SHA4", 53}, {"SH6", 7},
    {"TH6", 5},   {"TH10", 24}, {"TH16", 23}, {"TH17", 32}, {"TH18", 25}, {"TH19", 6},
    {"TH20", 13},
};

int BG_WeapIDToWeaponNum(const char* id)
{
    for (const weaponID_t& w : weaponIDs)
    {
        if (!K_stricmp(id, w.id))
        {
            return w.weapon;
        }
    }
    // An unknown id gives 0, which is also a usable index: the keys after such a weaponID are
    // stored in entry 0.
    return 0;
}

static bool isKey(const pc_token_t* token, const char* key)
{
    return !K_stricmp(token->string, key);
}

// Reads one gm_weapon block's keys; false after a reported error.
static bool parseWeaponBlock(int handle, vkr_gearDef_t* def, int* weapon)
{
    pc_token_t token;
    char word[64];
    for (;;)
    {
        // The end of the source closes the block like a brace does. The outer reader then meets
        // the end too and finishes normally.
        if (!trap_PC_ReadToken(handle, &token) || token.string[0] == '}')
        {
            return true;
        }
        // Taken afresh for each key, so a weaponID counts from the next key on. In "weaponID SH7
        // startClips 4" the id sets the weapon to 10, and the next round stores 4 in
        // startClips[10].
        int w = *weapon;
        if (isKey(&token, "weaponID"))
        {
            if (!PC_String_ParseNoAlloc(handle, word, sizeof(word)))
            {
                VKR_PWF_ParseError(handle, "expected weaponID");
                return false;
            }
            *weapon = BG_WeapIDToWeaponNum(word);
        }
        else if (isKey(&token, "weaponFile"))
        {
            if (!PC_String_ParseNoAlloc(handle, def->weaponFile[w], sizeof(def->weaponFile[w])))
            {
                VKR_PWF_ParseError(handle, "expected weaponFile filename");
                return false;
            }
        }
        else if (isKey(&token, "team"))
        {
            if (!PC_String_ParseNoAlloc(handle, word, sizeof(word)))
            {
                VKR_PWF_ParseError(handle, "expected team name");
                return false;
            }
            // Any word but the two team names means both teams, so a misspelt team is accepted
            // without an error.
            def->team[w] = !K_stricmp(word, "terrorists") ? GEAR_TEAM_TERRORISTS
                           : !K_stricmp(word, "specops")  ? GEAR_TEAM_SPECOPS
                                                          : GEAR_TEAM_BOTH;
        }
        else if (isKey(&token, "slot"))
        {
            if (!PC_String_ParseNoAlloc(handle, word, sizeof(word)))
            {
                VKR_PWF_ParseError(handle, "expected slot name");
                return false;
            }
            // Likewise, everything except "secondary" becomes slot 1.
            def->slot[w] = !K_stricmp(word, "secondary") ? 2 : 1;
        }
        else if (isKey(&token, "requiredSkill"))
        {
            // Exactly three numbers must follow. Each is stored as soon as it is read, so a fault
            // at the third leaves the first two changed.
            for (int i = 0; i < 3; i++)
            {
                float value;
                if (!PC_Float_Parse(handle, &value))
                {
                    VKR_PWF_ParseError(handle, "expected 3 requiredSkill values");
                    return false;
                }
                def->requiredSkill[w][i] = VKR_TruncateNativeInteger((kext_t)value);
            }
        }
        else if (isKey(&token, "startClips"))
        {
            if (!PC_Int_Parse(handle, &def->startClips[w]))
            {
                VKR_PWF_ParseError(handle, "expected startClips value");
                return false;
            }
        }
        else if (isKey(&token, "equivalentWeaponID"))
        {
            if (!PC_String_ParseNoAlloc(handle, word, sizeof(word)))
            {
                VKR_PWF_ParseError(handle, "expected equivalentWeaponID");
                return false;
            }
            // An id missing from the table is stored as 0 and not reported.
            def->equivalentWeapon[w] = BG_WeapIDToWeaponNum(word);
        }
        // any other word is skipped
    }
}

typedef struct
{
    const char* key;
    size_t offset;
    const char* error;
} gearFolderKey_t;

// Each key leads to a field by its offset. The reader writes up to 64 bytes there, so a field
// added to this table needs at least that much room.
static const gearFolderKey_t gearFolders[] = {
    {"gm_playerSkinGroup", offsetof(vkr_gearDef_t, playerSkinGroup),
     "expected playerSkinGroup foldername"},
    {"gm_playerVoiceGroup", offsetof(vkr_gearDef_t, playerVoiceGroup),
     "expected playerVoiceGroup foldername"},
    {"gm_playerIconGroup", offsetof(vkr_gearDef_t, playerIconGroup),
     "expected playerIconGroup foldername"},
    {"gm_custom_weaponGroup", offsetof(vkr_gearDef_t, customWeaponGroup),
     "expected gm_custom_weaponGroup foldername"},
};

// Tries the primary file, then the fallback, then the default gear file, and reads the first one
// that opens. A file that opens but has a fault ends the call with false; the next one is not
// tried.
kboolean BG_ParseGearDef(const char* primary, const char* fallback, vkr_gearDef_t* def)
{
    int handle = trap_PC_LoadSource(primary);
    if (!handle)
    {
        handle = trap_PC_LoadSource(fallback);
    }
    if (!handle)
    {
        handle = trap_PC_LoadSource("maps/default.gear");
    }
    if (!handle)
    {
        return kfalse;
    }

    pc_token_t token;
    if (!trap_PC_ReadToken(handle, &token) || !isKey(&token, "gear_manager"))
    {
        VKR_PWF_ParseError(handle, "expected 'gear_manager'");
        return kfalse;
    }
    if (!trap_PC_ReadToken(handle, &token) || strcmp(token.string, "{"))
    {
        VKR_PWF_ParseError(handle, "expected '{'");
        return kfalse;
    }

    // Kept outside the loop so that it carries over between blocks. Until a weaponID has been
    // read, weapon keys go to entry 0.
    int weapon = 0;
    for (;;)
    {
        // The end of the source counts as the closing brace, so a file that lacks its last brace
        // is still marked as parsed.
        if (!trap_PC_ReadToken(handle, &token) || token.string[0] == '}')
        {
            def->parsed = 1;
            trap_PC_FreeSource(handle);
            return ktrue;
        }
        const gearFolderKey_t* folder = nullptr;
        for (const gearFolderKey_t& f : gearFolders)
        {
            if (isKey(&token, f.key))
            {
                folder = &f;
            }
        }
        // The keys in the table differ, so at most one matches and the search needs no early exit.
        if (folder)
        {
            char* field = reinterpret_cast<char*>(def) + folder->offset;
            if (!PC_String_ParseNoAlloc(handle, field, 64))
            {
                VKR_PWF_ParseError(handle, "%s", folder->error);
                return kfalse;
            }
        }
        else if (isKey(&token, "gm_mapoverbrightbits"))
        {
            if (!PC_Int_Parse(handle, &def->mapOverbrightBits))
            {
                VKR_PWF_ParseError(handle, "expected gm_mapoverbrightbits value");
                return kfalse;
            }
        }
        else if (isKey(&token, "gm_weapon"))
        {
            // The opening brace is consumed here because parseWeaponBlock expects to start at the
            // first key.
            if (!trap_PC_ReadToken(handle, &token) || strcmp(token.string, "{"))
            {
                VKR_PWF_ParseError(handle, "expected '{'");
                return kfalse;
            }
            if (!parseWeaponBlock(handle, def, &weapon))
            {
                return kfalse;
            }
        }
        else
        {
            // An unknown word is a fault at this level, while inside a weapon block it is skipped.
            VKR_PWF_ParseError(handle, "unknown token '%s'", token.string);
            return kfalse;
        }
    }
}

// Works on copies because K_CleanDirName changes its argument in place and the inputs are const.
// The copies hold 64 bytes, so longer names are cut. If cleaning leaves them as they are, group
// "woods" and name "rifle" give "custom/woods/weapons/rifle.specs".
void BG_GearWeaponSpecPath(const char* group, const char* name, char* out, int outSize)
{
    char cleanGroup[64];
    char cleanName[64];
    K_strncpyz(cleanGroup, group, sizeof(cleanGroup));
    K_strncpyz(cleanName, name, sizeof(cleanName));
    K_CleanDirName(cleanGroup);
    K_CleanDirName(cleanName);
    Com_sprintf(out, outSize, "custom/%s/weapons/%s.specs", cleanGroup, cleanName);
}

gearSpecSource_t BG_ParseGearWeaponSpec(const char* group, const char* name, vkr_weaponDef_t* def,
                                        char* groupPath, char* defaultPath)
{
    // Both paths are written before either file is tried, so the caller has them whatever the
    // result. Each buffer must hold MAX_QPATH bytes.
    BG_GearWeaponSpecPath(group, name, groupPath, MAX_QPATH);
    BG_GearWeaponSpecPath("default", name, defaultPath, MAX_QPATH);
    // The default file is read only if the group's file fails. The definition is not reset here
    // between the two attempts.
    if (BG_ParseWeaponDef(groupPath, def))
        return GEAR_SPEC_GROUP;
    return BG_ParseWeaponDef(defaultPath, def) ? GEAR_SPEC_DEFAULT : GEAR_SPEC_NONE;
}
