// Weapon media files: the ".weap" file of every weapon the map's gear names (models, skins,
// flash models, linked part models, sounds, icons, view offsets), its animation
// configuration, and the weapon's ".specs" definition from the same folder.
#include <cstdarg>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "bg_gear.h"
#include "cg_hud.h"
#include "cg_players.h"
#include "cg_weapons.h"

// Text files are parsed into one record per weapon number, and the media they name is registered
// on the way. CG_LoadGearDef must come first, since VKR_CG_RegisterWeapon takes file names from
// gearDef; CG_ClearWeaponMedia resets it all for a new start. Control descends from the weapon
// file through the client block to single entries, where a table handles the plain keys and
// separate parsers the nested ones. Parsers return 1 for success and 0 for an error that is
// already printed and whose source is already freed, so a caller passes 0 up and does nothing more
// with the handle.
vkr_weaponInfo_t vkr_cg_weapons[VKR_WEAPON_CAPACITY];

// Rows are not ordered by weapon number, so the first column is a key to search for and not an
// index. Texts may be null, and the row with -1 comes last.
const weaponType_t weaponTypes[] = {
    {3, "MICRO UZI", "IMI Micro Uzi 9x19mm", "Machine Pistol"},
    {8, "MP5/10", "H&K Mp5/10 .40 S&W", "Submachine Gun"},
    {10, "MAC 10", "Ingrim Mac 10 .45", "Machine Pistol"},
    {9, "M26 FRAG", nullptr, nullptr},
    {4, "XM84 STUN", nullptr, nullptr},
    {30, "M83 SMOKE", nullptr, nullptr},
    {1, "KNIFE", nullptr, nullptr},
    {25, "M1 GARAND", nullptr, nullptr},
    {31, "MOBILE MG42", nullptr, nullptr},
    {32, "K43", nullptr, nullptr},
    {35, "MORTAR", nullptr, nullptr},
    {7, "HARDBALLER", "AMT 1911 Hardballer .45", "Automatic Pistol"},
    {2, "BERETTA", "Beretta 92 9x19mm", "Automatic Pistol"},
    {37, "AKIMBO", "2x Glock 19 9x19mm", "Dual Automatic Pistol"},
    {38, "AKIMBO", "2x Beretta 92 9x19mm", "Dual Automatic Pistol"},
    {52, "COLT", nullptr, nullptr},
    {14, "LUGER", nullptr, nullptr},
    {53, "AKIMBO COLTS", nullptr, nullptr},
    {54, "AKIMBO LUGERS", nullptr, nullptr},
    {39, "GLOCK", "Glock 19 9mmx19mm", "Automatic Pistol"},
    {40, "DESERT EAGLE", "IMI Desert Eagle .50 AE", "Automatic Pistol"},
    {48, "M3S90", "Benelli M3 Super 90", "Shotgun"},
    {51, "M76", "Zastava M76 7.92x57mm", "Sniper Rifle"},
    {44, "M4", "Colt M4 5.56x45mm", "Assault Rifle"},
    {45, "AKSU-74", "Izhmash AkSU-74 5.45x25mm", "Submachine Gun"},
    {33, "AKSU-74 SD", "Izhmash AkSU-74 BG 150", "Suppressed Submachine Gun"},
    {43, "AK-47", "Izhmash Ak-47 7.62x39mm", "Assault Rifle"},
    {49, "M590C", "Mossberg M590 Compact", "Assault Shotgun"},
    {50, "G3", "H&K G3A4 7.62x51mm", "Assault Rifle"},
    {41, "MP5SD", "H&K Mp5 SD 9x19mm", "Suppressed Submachine Gun"},
    {42, "UMP45", "H&K UMP-45 .45", "Submachine Gun"},
    {47, "PSG-1", "H&K PSG-1 7.62x51mm", "Sniper Rifle"},
    {46, "R93", "Blaser R93 .338 Lapua", "Bolt Action Sniper Rifle"},
    {36, "TECHKIT", "No grenades", "Faster objective ability"},
    {19, "GRENADES", "M83 Smoke", "Defensive grenade loadout"},
    {20, "GRENADES", "Mk3A2 Concussion", "Offensive grenade loadout"},
    {21, "GRENADES", "M83 Smoke, XM84 Stun", "Tactical grenade loadout"},
    {0, nullptr, nullptr, nullptr},
    {-1, nullptr, nullptr, nullptr},
};

namespace
{
#define WEAPON_CONFIG_MAX 19998

// The kind decides how parseField reads the value and which type it writes into the record.
enum fieldKind_t
{
    MODEL,
    SKIN,
    SHADER,
    SOUND,
    VECTOR,
    FLOAT_VALUE,
    INT_VALUE,
    TEXT
};

// Ties a key to a place in the record, so parseField can store a value without knowing the
// member's name.
struct mediaField_t
{
    const char* key;
    fieldKind_t kind;
    size_t offset;
    const char* message;
};

// The kind must match the member, because parseField casts the address without a check: an int for
// handles and INT_VALUE, a float, a vec3_t, or at least 64 characters for TEXT.
#define FIELD(key, kind, member, message)                                                          \
    {                                                                                              \
        key, kind, offsetof(vkr_weaponInfo_t, member), message                                     \
    }

// A new plain key needs just a row here. Keys that take several values or open a block are handled
// in parseClientEntry, after this table has been searched.
const mediaField_t fields[] = {
    FIELD("standModel", MODEL, standModel, "expected standModel filename"),
    FIELD("pickupModel", MODEL, weaponModel[W_PU_MODEL].model, "expected pickupModel filename"),
    FIELD("handsModel", MODEL, handsModel, "expected handsModel filename"),
    FIELD("flashDlightColor", VECTOR, flashDlightColor, "expected flashDlightColor as r g b"),
    FIELD("readySound", SOUND, readySound, "expected readySound filename"),
    FIELD("firingSound", SOUND, firingSound, "expected firingSound filename"),
    FIELD("overheatSound", SOUND, overheatSound, "expected overheatSound filename"),
    FIELD("reloadSound", SOUND, reloadSound, "expected reloadSound filename"),
    FIELD("reloadFastSound", SOUND, reloadFastSound, "expected reloadFastSound filename"),
    FIELD("spinupSound", SOUND, spinupSound, "expected spinupSound filename"),
    FIELD("spindownSound", SOUND, spindownSound, "expected spindownSound filename"),
    FIELD("switchSound", SOUND, switchSound, "expected switchSound filename"),
    FIELD("weaponIcon", SHADER, weaponIcon, "expected weaponIcon filename"),
    FIELD("weaponSelectedIcon", SHADER, weaponSelectedIcon, "expected weaponSelectedIcon filename"),
    FIELD("missileModel", MODEL, missileModel, "expected missileModel filename"),
    FIELD("missileSound", SOUND, missileSound, "expected missileSound filename"),
    FIELD("missileAlliedSkin", SKIN, missileAlliedSkin, "expected skin filename"),
    FIELD("missileAxisSkin", SKIN, missileAxisSkin, "expected skin filename"),
    FIELD("missileDlight", FLOAT_VALUE, missileDlight, "expected missileDlight value"),
    FIELD("missileDlightColor", VECTOR, missileDlightColor, "expected missileDlightColor as r g b"),
    FIELD("gunViewOffset", VECTOR, gunViewOffset, "expected gunViewOffset as x y z"),
    FIELD("gunViewAimOffset", VECTOR, gunViewAimOffset, "expected gunViewAimOffset as x y z"),
    FIELD("gunViewAngles", VECTOR, gunViewAngles, "expected gunViewAngles as PITCH YAW ROLL"),
    FIELD("foreShorten", FLOAT_VALUE, foreShorten, "expected foreShorten value"),
    FIELD("tagsInMain", INT_VALUE, tagsInMain, "expected tagInMain value"),
    FIELD("flashReverbVolume", INT_VALUE, flashReverbVolume, "expected flashReverbVolume value"),
    FIELD("portalScopeWidth", INT_VALUE, portalScopeWidth, "expected portalScopeWidth value"),
    FIELD("deployMenuShortName", TEXT, deployMenuShortName, "deployMenuShortName"),
    FIELD("deployMenuDescription", TEXT, deployMenuDescription, "deployMenuDescription"),
    FIELD("deployMenuType", TEXT, deployMenuType, "deployMenuType"),
};

// The extra byte holds the terminator for a file of the largest accepted size. One buffer is
// shared by all weapons, so a file has to be fully parsed before the next is read.
char weaponConfigText[WEAPON_CONFIG_MAX + 1];

int VKR_CG_RW_ParseError(int handle, const char* format, ...) PRINTF_LIKE(2, 3);
// Prints the message with file and line, frees the source and returns 0, so a parser can report
// and fail in one return statement. The handle must not be used or freed again afterwards.
int VKR_CG_RW_ParseError(int handle, const char* format, ...)
{
    static char message[4096];
    va_list args;
    va_start(args, format);
    K_vsnprintf(message, sizeof(message), format, args);
    va_end(args);
    char filename[128];
    int line = 0;
    filename[0] = 0;
    // The position has to be asked for while the source is still open, hence before the free
    // below.
    trap_PC_SourceFileAndLine(handle, filename, &line);
    filename[sizeof(filename) - 1] = 0;
    char text[DIAGNOSTIC_SIZE];
    FormatDiagnostic(text, "^1ERROR: %s, line %d: %s\n", filename, line, message);
    CG_Printf("%s", text);
    trap_PC_FreeSource(handle);
    return 0;
}

// Keywords match without regard to case; the braces are compared exactly elsewhere.
bool is(const pc_token_t& token, const char* word)
{
    return !K_stricmp(token.string, word);
}

// a name of at most 63 characters
bool readName(int handle, char* out)
{
    return PC_String_ParseNoAlloc(handle, out, 64) != kfalse;
}

bool openBlock(int handle)
{
    pc_token_t token;
    return trap_PC_ReadToken(handle, &token) && !std::strcmp(token.string, "{");
}

// the next token of a block; false at its closing brace or at the end of the tokens
bool nextInBlock(int handle, pc_token_t* token)
{
    return trap_PC_ReadToken(handle, token) && std::strcmp(token->string, "}");
}

// the panel texts are shown and printed: no control characters from the file
void dropControlCharacters(char* text)
{
    // Works in place: the write position never gets ahead of the read position, so no second
    // buffer is needed.
    char* out = text;
    for (const char* in = text; *in; in++)
    {
        // Without the unsigned type, bytes from 128 up could be negative, fall below 32 and be
        // lost from the text.
        unsigned char c = (unsigned char)*in;
        if (c >= 32 && c != 127)
            *out++ = *in;
    }
    *out = 0;
}

int parseField(int handle, vkr_weaponInfo_t* info, const mediaField_t& f)
{
    // The offset from the table turns the record into the address of the member to fill.
    char* at = reinterpret_cast<char*>(info) + f.offset;
    char name[64];
    bool ok = true;
    switch (f.kind)
    {
    case MODEL:
    case SKIN:
    case SHADER:
    case SOUND:
        // The four media kinds share one step, as each is a file name in the text; they differ in
        // the call that turns it into a handle.
        ok = readName(handle, name);
        if (!ok)
            break;
        if (f.kind == MODEL)
            *reinterpret_cast<int*>(at) = trap_R_RegisterModel(name);
        else if (f.kind == SKIN)
            *reinterpret_cast<int*>(at) = trap_R_RegisterSkin(name);
        else if (f.kind == SHADER)
            *reinterpret_cast<int*>(at) = trap_R_RegisterShader(name);
        else
            *reinterpret_cast<int*>(at) = trap_S_RegisterSound(name, kfalse);
        break;
    case VECTOR:
        ok = PC_Vec_Parse(handle, reinterpret_cast<vec3_t*>(at)) != kfalse;
        break;
    case FLOAT_VALUE:
        ok = PC_Float_Parse(handle, reinterpret_cast<float*>(at)) != kfalse;
        break;
    case INT_VALUE:
        ok = PC_Int_Parse(handle, reinterpret_cast<int*>(at)) != kfalse;
        break;
    case TEXT:
        // Read straight into the record, so the member must hold 64 characters including the
        // terminator. Cleaning waits until the read has succeeded.
        ok = PC_String_ParseNoAlloc(handle, at, 64) != kfalse;
        if (ok)
            dropControlCharacters(at);
        break;
    }
    // The message goes through "%s" so that it is never itself taken as a format.
    return ok ? 1 : VKR_CG_RW_ParseError(handle, "%s", f.message);
}

// into the first empty of the four slots
int parseSoundList(int handle, int* slots, const char* key, const char* warning)
{
    char name[64];
    if (!readName(handle, name))
        return VKR_CG_RW_ParseError(handle, "expected %s filename", key);
    for (int i = 0; i < W_MAX_FLASH_SOUNDS; i++)
        if (!slots[i])
        {
            // If registration yields 0 the slot still counts as empty, and the next name takes it.
            // This keeps the list free of gaps, which the choice of a random shot sound relies on.
            slots[i] = trap_S_RegisterSound(name, kfalse);
            return 1;
        }
    // A fifth name is read and dropped with a warning, and parsing goes on, since this is no error
    // in the file's structure.
    CG_Printf("%s", warning);
    return 1;
}

int parseNamedFunction(int handle, int* field, const char* const* names, int count,
                       const char* message)
{
    char name[64];
    if (!readName(handle, name))
        return VKR_CG_RW_ParseError(handle, "%s", message);
    // Stores the position plus one, so that 0 keeps meaning none: "RocketTrail" becomes 2. An
    // unknown name leaves the field as it was and is still a success.
    for (int i = 0; i < count; i++)
        if (!K_stricmp(name, names[i]))
            *field = i + 1;
    return 1;
}

// The position in this list is what gets stored, so reordering the names changes the meaning of
// the numbers. The counts passed in parseClientEntry must match the lists.
const char* const trailNames[] = {"GrenadeTrail", "RocketTrail", "PyroSmokeTrail", "DynamiteTrail"};
const char* const brassNames[] = {"MachineGunEjectBrass", "PanzerFaustEjectBrass"};

int VKR_CG_RW_ParseModModel(int handle, vkr_weaponInfo_t* info)
{
    int index = 0;
    if (!PC_Int_Parse(handle, &index))
        return VKR_CG_RW_ParseError(handle, "expected mod index");
    // The index comes from the file and addresses an array, so it is checked before the name is
    // read.
    if (index < 0 || index >= W_MAX_MOD_MODELS)
        return VKR_CG_RW_ParseError(handle, "mod index out of bounds");
    char name[64];
    if (!readName(handle, name))
        return VKR_CG_RW_ParseError(handle, "expected model filename");
    // The name is tried as a model first and as a shader if that gives 0. The slot holds either
    // kind of handle, with no mark of which one it is.
    info->modModels[index] = trap_R_RegisterModel(name);
    if (!info->modModels[index])
        info->modModels[index] = trap_R_RegisterShader(name);
    return 1;
}

// a model, skin or flag of a part; -1 for a token that is none of them
int parsePartEntry(int handle, const pc_token_t& token, vkr_partModel_t* part)
{
    // The order sets the index in the skin array: 0 for the plain skin, 1 for axis, 2 for allied.
    // VKR_CG_RW_ParseViewType uses the same order.
    static const char* const skins[3] = {"skin", "axisSkin", "alliedSkin"};
    char name[64];
    // The tag name is written directly into the part, which must therefore have room for 64
    // characters.
    if (is(token, "tag"))
        return readName(handle, part->tagName) ? 1
                                               : VKR_CG_RW_ParseError(handle, "expected tag name");
    if (is(token, "model"))
    {
        if (!readName(handle, name))
            return VKR_CG_RW_ParseError(handle, "expected model filename");
        part->model = trap_R_RegisterModel(name);
        return 1;
    }
    for (int i = 0; i < 3; i++)
        if (is(token, skins[i]))
        {
            if (!readName(handle, name))
                return VKR_CG_RW_ParseError(handle, "expected skin filename");
            part->skin[i] = trap_R_RegisterSkin(name);
            return 1;
        }
    // The table is built anew on each call because its pointers lead into the part given here.
    struct
    {
        const char* word;
        int* flag;
    } flags[] = {{"RDF_PORTALSCOPE", &part->portalScope},
                 {"RDF_NOPORTALSCOPE", &part->noPortalScope},
                 {"RDF_TACVIEW", &part->tacView},
                 {"RDF_NOTACVIEW", &part->noTacView}};
    // These words stand alone in the file; their presence sets the flag and no value is read after
    // them.
    for (auto& f : flags)
        if (is(token, f.word))
        {
            *f.flag = 1;
            return 1;
        }
    if (is(token, "modFlags"))
        return PC_Int_Parse(handle, &part->modFlags)
                   ? 1
                   : VKR_CG_RW_ParseError(handle, "expected modFlags value");
    // Unlike 0, this leaves the source open, so the caller can still report the unknown word with
    // its line.
    return -1;
}

int VKR_CG_RW_ParseWeaponLinkPart(int handle, vkr_weaponInfo_t* info, int view)
{
    int index = 0;
    if (!PC_Int_Parse(handle, &index))
        return VKR_CG_RW_ParseError(handle, "expected part index");
    if (index < 0 || index >= W_MAX_PARTS)
        return VKR_CG_RW_ParseError(handle, "part index out of bounds");
    // View and index together choose the part; the first- and third-person blocks fill separate
    // sets.
    vkr_partModel_t* part = &info->partModels[view][index];
    // Clearing makes a repeated index replace the earlier part completely instead of mixing the
    // two.
    std::memset(part, 0, sizeof(*part));
    if (!openBlock(handle))
        return VKR_CG_RW_ParseError(handle, "expected '{'");
    pc_token_t token;
    while (nextInBlock(handle, &token))
    {
        int result = parsePartEntry(handle, token, part);
        // Zero means the error was reported and the source freed further down. A second report
        // here would use a freed handle.
        if (result == 0)
            return 0;
        if (result < 0)
            return VKR_CG_RW_ParseError(handle, "unknown token '%s'", token.string);
    }
    return 1;
}

int VKR_CG_RW_ParseWeaponLink(int handle, vkr_weaponInfo_t* info, int view)
{
    if (!openBlock(handle))
        return VKR_CG_RW_ParseError(handle, "expected '{'");
    pc_token_t token;
    while (nextInBlock(handle, &token))
    {
        // A link block consists of part entries alone, so another word is an error and ends the
        // whole file.
        if (!is(token, "part"))
            return VKR_CG_RW_ParseError(handle, "unknown token '%s'", token.string);
        if (!VKR_CG_RW_ParseWeaponLinkPart(handle, info, view))
            return 0;
    }
    return 1;
}

// Serves both firstPerson and thirdPerson; view picks the array element that the models, skins and
// parts go to.
int VKR_CG_RW_ParseViewType(int handle, vkr_weaponInfo_t* info, int view)
{
    static const char* const skins[3] = {"skin", "axisSkin", "alliedSkin"};
    if (!openBlock(handle))
        return VKR_CG_RW_ParseError(handle, "expected '{'");
    pc_token_t token;
    char name[64];
    while (nextInBlock(handle, &token))
    {
        if (is(token, "model"))
        {
            if (!readName(handle, name))
                return VKR_CG_RW_ParseError(handle, "expected model filename");
            info->weaponModel[view].model = trap_R_RegisterModel(name);
            continue;
        }
        if (is(token, "flashModel"))
        {
            if (!readName(handle, name))
                return VKR_CG_RW_ParseError(handle, "expected flashModel filename");
            info->flashModel[view] = trap_R_RegisterModel(name);
            continue;
        }
        if (is(token, "weaponLink"))
        {
            // The nested parser has consumed its closing brace on success, so the loop carries on
            // with the next word of this block.
            if (!VKR_CG_RW_ParseWeaponLink(handle, info, view))
                return 0;
            continue;
        }
        // Stays -1 if the word is none of the three skins. As the other words were handled above,
        // that makes it unknown.
        int skin = -1;
        for (int i = 0; i < 3; i++)
            if (is(token, skins[i]))
                skin = i;
        if (skin < 0)
            return VKR_CG_RW_ParseError(handle, "unknown token '%s'", token.string);
        if (!readName(handle, name))
            return VKR_CG_RW_ParseError(handle, "expected skin filename");
        info->weaponModel[view].skin[skin] = trap_R_RegisterSkin(name);
    }
    return 1;
}

const mediaField_t* fieldNamed(const pc_token_t& token)
{
    // Searches from the top and returns the first match, so a key listed twice would reach its
    // first row.
    for (const mediaField_t& f : fields)
        if (is(token, f.key))
            return &f;
    return nullptr;
}

// one entry of the client block; -1 for a token that is none of its words
int parseClientEntry(int handle, const pc_token_t& token, vkr_weaponInfo_t* info)
{
    char name[64];
    // The table is searched first, so a word listed there never reaches the special cases below.
    if (const mediaField_t* f = fieldNamed(token))
        return parseField(handle, info, *f);
    if (is(token, "droppedAnglesHack"))
    {
        info->droppedAnglesHack = 1;
        return 1;
    }
    // The name is read so that the following token is taken correctly, but no sound is registered
    // or stored.
    if (is(token, "pickupSound"))
        return readName(handle, name)
                   ? 1
                   : VKR_CG_RW_ParseError(handle, "expected pickupSound filename");
    if (is(token, "weaponConfig"))
    {
        if (!readName(handle, name))
            return VKR_CG_RW_ParseError(handle, "expected weaponConfig filename");
        // The outcome is ignored: a failed animation file prints its own message, and the weapon
        // keeps the rest of its media.
        VKR_CG_ParseWeaponConfig(name, info);
        return 1;
    }
    // May appear several times in the block, each time adding one sound to the list.
    if (is(token, "flashSound"))
        return parseSoundList(handle, info->flashSound, "flashSound",
                              "^3WARNING: only up to 4 flashSounds supported per weapon\n");
    if (is(token, "flashEchoSound"))
        return parseSoundList(handle, info->flashEchoSound, "flashEchoSound",
                              "^3WARNING: only up to 4 flashEchoSounds supported per weapon\n");
    if (is(token, "lastShotSound"))
        return parseSoundList(handle, info->lastShotSound, "lastShotSound",
                              "^3WARNING: only up to 4 lastShotSound supported per weapon\n");
    if (is(token, "missileTrailFunc"))
        return parseNamedFunction(handle, &info->missileTrail, trailNames, 4,
                                  "expected missileTrailFunc");
    if (is(token, "ejectBrassFunc"))
        return parseNamedFunction(handle, &info->ejectBrass, brassNames, 2,
                                  "expected ejectBrassFunc");
    if (is(token, "modModel"))
        return VKR_CG_RW_ParseModModel(handle, info);
    if (is(token, "firstPerson"))
        return VKR_CG_RW_ParseViewType(handle, info, W_FP_MODEL);
    if (is(token, "thirdPerson"))
        return VKR_CG_RW_ParseViewType(handle, info, W_TP_MODEL);
    return -1;
}

int VKR_CG_RW_ParseClient(int handle, vkr_weaponInfo_t* info)
{
    if (!openBlock(handle))
        return VKR_CG_RW_ParseError(handle, "expected '{'");
    pc_token_t token;
    while (nextInBlock(handle, &token))
    {
        // Three outcomes: 1 goes on to the next word, 0 passes on an error already reported, and
        // -1 is reported here as an unknown word.
        int result = parseClientEntry(handle, token, info);
        if (result == 0)
            return 0;
        if (result < 0)
            return VKR_CG_RW_ParseError(handle, "unknown token '%s'", token.string);
    }
    return 1;
}

// a decimal integer held to the 32-bit range; 0 for a missing or non-numeric token
int readSaturated(const char** p)
{
    const char* token = COM_Parse(p);
    // Numbers too long even for this type are held to its limits by strtoll, so they too end up at
    // the int limits below: a row of thirty nines gives 0x7fffffff.
    long long v = std::strtoll(token, nullptr, 10);
    if (v > 0x7fffffffLL)
        return 0x7fffffff;
    if (v < -0x7fffffffLL - 1)
        return (int)(-0x7fffffffLL - 1);
    return (int)v;
}

void readAnimationRow(const char** p, bool newFormat, animation_t* anim)
{
    anim->firstFrame = readSaturated(p);
    anim->numFrames = readSaturated(p);
    int fps = readSaturated(p);
    // Converts frames per second to milliseconds per frame in whole numbers: 20 gives 50, 30 gives
    // 33. A rate of 0 is taken as one second per frame, which avoids the division by zero.
    anim->frameLerp = anim->initialLerp = fps ? 1000 / fps : 1000;
    anim->loopFrames = readSaturated(p);
    // The loop may not be longer than the animation. The check for negative values comes second
    // because a negative frame count would pull the loop below zero as well.
    if (anim->loopFrames > anim->numFrames)
        anim->loopFrames = anim->numFrames;
    if (anim->loopFrames < 0)
        anim->loopFrames = 0;
    anim->moveSpeed = 0;
    // Old rows have four numbers and new ones seven. Reading the wrong count would shift all the
    // rows that follow.
    if (!newFormat)
        return;
    int parts = readSaturated(p);
    int animated = readSaturated(p);
    int hidden = readSaturated(p);
    // Three values are packed into moveSpeed: parts in the low bits, 0x80 for animated, and hidden
    // from bit 8 up. Parts 3, animated 1 and hidden 2 give 3 + 128 + 512 = 643. The shift is done
    // unsigned so that a large value does not overflow a signed int.
    anim->moveSpeed = parts | (animated ? 0x80 : 0) | (int)((unsigned)hidden << 8);
}

// a map-supplied name without the characters a folder or file name may not hold
void cleanName(const char* in, char* out, int size)
{
    // The copy is cut to the given size first and cleaned in place, so the input is left alone and
    // callers can compare the two.
    K_strncpyz(out, in, size);
    K_CleanDirName(out);
}
} // namespace

// The destination must have DIAGNOSTIC_SIZE bytes, as its size is not passed in; longer text is
// cut off.
void FormatDiagnostic(char* destination, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    K_vsnprintf(destination, DIAGNOSTIC_SIZE, format, args);
    va_end(args);
}

// Reads the animation table in two stages: words up to the first number, which may select the new
// row format, then one row for each animation in the record. Returns 0 if the file is missing,
// empty or too long, or has no number.
int VKR_CG_ParseWeaponConfig(const char* filename, vkr_weaponInfo_t* info)
{
    fileHandle_t f = 0;
    int len = trap_FS_FOpenFile(filename, &f, FS_READ);
    // The size is checked before the read, because the buffer is fixed. The handle may be open
    // even when the file is refused, so it is closed here too.
    if (len <= 0 || len > WEAPON_CONFIG_MAX)
    {
        if (len > WEAPON_CONFIG_MAX)
            CG_Printf("File %s too long\n", filename);
        if (f)
            trap_FS_FCloseFile(f);
        return 0;
    }
    trap_FS_Read(weaponConfigText, len, f);
    // The text parser stops at a zero byte, which the file itself does not supply.
    weaponConfigText[len] = 0;
    trap_FS_FCloseFile(f);

    const char* p = weaponConfigText;
    bool newFormat = false;
    for (;;)
    {
        // Remembers the position before the token, so that the first number can be handed back to
        // the row reader.
        const char* before = p;
        const char* token = COM_Parse(&p);
        // An empty token means the text ended before the first row.
        if (!token[0])
        {
            CG_Printf("Error parsing weapon animation file: %s", filename);
            return 0;
        }
        if (!K_stricmp(token, "newfmt"))
        {
            newFormat = true;
            continue;
        }
        // A leading digit starts the rows. A first number with a minus sign does not count as one
        // and is skipped as an unknown word.
        if (token[0] >= '0' && token[0] <= '9')
        {
            p = before;
            break;
        }
        CG_Printf("unknown token in weapon cfg '%s' is %s\n", token, filename);
    }
    // Rows have no names, so their order in the file decides which animation they describe. If the
    // text ends early, the remaining rows read as zeros with a frame time of 1000.
    for (animation_t& anim : info->animations)
        readAnimationRow(&p, newFormat, &anim);
    return 1;
}

int VKR_CG_RegisterWeaponFromWeaponFile(const char* filename, vkr_weaponInfo_t* info)
{
    int handle = trap_PC_LoadSource(filename);
    // No source was opened, so there is nothing to free or report here; the caller prints the
    // warning.
    if (!handle)
        return 0;
    pc_token_t token;
    if (!trap_PC_ReadToken(handle, &token) || !is(token, "weaponDef"))
        return VKR_CG_RW_ParseError(handle, "expected 'weaponDef'");
    if (!openBlock(handle))
        return VKR_CG_RW_ParseError(handle, "expected '{'");
    while (nextInBlock(handle, &token))
    {
        // The client block is the only one accepted at this level.
        if (!is(token, "client"))
            return VKR_CG_RW_ParseError(handle, "unknown token '%s'", token.string);
        if (!VKR_CG_RW_ParseClient(handle, info))
            return 0;
    }
    // Reached on success alone; the failing paths have freed the source through
    // VKR_CG_RW_ParseError.
    trap_PC_FreeSource(handle);
    return 1;
}

// Besides the media this resets the parsed mark in gearDef and the registered marks of the
// weapons, so that the next loading reads the files again instead of returning early.
void CG_ClearWeaponMedia(void)
{
    std::memset(&gearDef, 0, sizeof(gearDef));
    std::memset(weaponDef, 0, sizeof(weaponDef));
    std::memset(vkr_cg_weapons, 0, sizeof(vkr_cg_weapons));
    std::memset(cg_weapons, 0, sizeof(cg_weapons));
}

void CG_LoadGearDef(void)
{
    // Gear that is already parsed is kept; CG_ClearWeaponMedia has to run before it can be loaded
    // anew.
    if (gearDef.parsed)
        return;
    const char* suffix = cgs.gametype == 7   ? "_gt7"
                         : cgs.gametype == 5 ? "_gt5"
                         : cgs.gametype == 2 ? "_gt2"
                                             : nullptr;
    // Without a suffix no gear file can be named. The weapon files in gearDef are then not filled
    // in here.
    if (!suffix)
    {
        CG_Printf("^1WARNING: unsupported gametype %i for gear loading\n", cgs.gametype);
        return;
    }
    char map[MAX_QPATH], primary[MAX_QPATH], fallback[MAX_QPATH];
    cleanName(cgs.rawmapname, map, sizeof(map));
    // For game type 5 the fallback is "maps/default_gt5.gear", and a map called "base" has
    // "maps/base_gt5.gear" as its own file.
    Com_sprintf(fallback, sizeof(fallback), "maps/default%s.gear", suffix);
    // a map name that is no plain name opens no file of its own
    if (map[0] && !std::strcmp(map, cgs.rawmapname))
        Com_sprintf(primary, sizeof(primary), "maps/%s%s.gear", map, suffix);
    else
        K_strncpyz(primary, fallback, sizeof(primary));
    if (!BG_ParseGearDef(primary, fallback, &gearDef))
        CG_Printf("^1WARNING: failed to register gear from %s\n", primary);
}

// Fills the media record and the definition of one weapon. Numbers outside 1 to
// VKR_WEAPON_CAPACITY - 1 are ignored, and a nonzero force reloads a weapon that is already
// registered.
void VKR_CG_RegisterWeapon(int weaponNum, int force)
{
    if (weaponNum < 1 || weaponNum >= VKR_WEAPON_CAPACITY)
        return;
    vkr_weaponInfo_t* info = &vkr_cg_weapons[weaponNum];
    if (!force && info->registered)
        return;
    std::memset(info, 0, sizeof(*info));
    // Marked before loading, so a weapon whose files fail is not tried again on each call unless
    // force is set.
    info->registered = 1;
    // A weapon the gear does not name keeps an empty record: zero handles and empty texts.
    if (!gearDef.weaponFile[weaponNum][0])
        return;

    // map-supplied names stay inside the weapons folders
    char group[64], file[64], base[MAX_QPATH];
    cleanName(gearDef.customWeaponGroup, group, sizeof(group));
    cleanName(gearDef.weaponFile[weaponNum], file, sizeof(file));
    Com_sprintf(base, sizeof(base), "custom/%s/weapons/%s", group, file);
    // The group's own folder is tried first, then the default folder with the same file name. If
    // both fail, the function still goes on to the definition.
    if (!VKR_CG_RegisterWeaponFromWeaponFile(va("%s.weap", base), info))
    {
        CG_Printf("^1WARNING: client failed to register media for weapon %i from %s.weap, "
                  "trying default ...\n",
                  weaponNum, base);
        Com_sprintf(base, sizeof(base), "custom/default/weapons/%s", file);
        if (!VKR_CG_RegisterWeaponFromWeaponFile(va("%s.weap", base), info))
            CG_Printf("^1WARNING: client failed to register media for weapon %i from %s.weap\n",
                      weaponNum, base);
    }
    // the .specs file is found as the server finds it, whichever folder gave the media
    vkr_weaponDef_t* def = &weaponDef[weaponNum];
    char groupSpecs[MAX_QPATH], defaultSpecs[MAX_QPATH];
    // The names are passed here uncleaned, unlike the cleaned copies used for the media path
    // above.
    if (BG_ParseGearWeaponSpec(gearDef.customWeaponGroup, gearDef.weaponFile[weaponNum], def,
                               groupSpecs, defaultSpecs) == GEAR_SPEC_NONE)
        CG_Printf("^1WARNING: client failed to register specs for weapon %i from %s\n", weaponNum,
                  defaultSpecs);
    // The clip count comes from the gear and not from the specs file. It is set after the specs
    // are parsed and before BG_InitializeWeaponDef works on the definition.
    def->startClips = gearDef.startClips[weaponNum];
    if (!BG_InitializeWeaponDef(def))
        CG_Printf("^1WARNING: client failed to initialize weapon %i according to "
                  "weapons/%s.specs\n",
                  weaponNum, gearDef.weaponFile[weaponNum]);
}

// the short name the weapon's media file gives; empty outside the media records
const char* CG_WeaponDeployShortName(int weapon)
{
    // An empty string instead of null lets callers print or compare the result without a check.
    if (weapon < 1 || weapon >= VKR_WEAPON_CAPACITY)
        return "";
    // Points into the weapon table, so the text changes when the weapon is registered again or the
    // media is cleared; copy it to keep it longer.
    return vkr_cg_weapons[weapon].deployMenuShortName;
}
