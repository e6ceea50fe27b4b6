// Animation groups and characters. Pool entries are identified by animation
// file and name, so characters that use the same file share entries. The
// readers never end the level: a fault prints its line and answers false.
#include <cstddef>
#include <cstring>

#include "bg_characters.h"
#include "bg_weapon_anims.h"

#if !defined(BUILD_MENU)

// Turns animation group and character files into entries of fixed arrays. A group is read by
// nested readers: the group reader hands each animfile block to readAnimFile, which hands each
// animation line to readAnimation, which fills a pool entry and adds its pointer to the model's
// list. Models that name the same file and animation share one entry, so a later line for that
// pair changes it for all of them. After the pool is cleared, such pointers lead to zeroed entries
// until the groups are registered again. Characters have their own pool, keyed by file name, and
// two class tables picked by team.
animation_t animationPool[MAX_ANIMPOOL_SIZE];
bg_character_t bg_characterPool[MAX_CHARACTERS];
kboolean bg_characterPoolInuse[MAX_CHARACTERS];
bg_character_t alliedClassCharacters[NUM_CHARACTER_CLASSES];
bg_character_t axisClassCharacters[NUM_CHARACTER_CLASSES];

void BG_ClearAnimationPool(void)
{
    // Zeroing is what frees the entries: entryFree looks for a zero handle on the client and an
    // empty file name elsewhere.
    memset(animationPool, 0, sizeof(animationPool));
}

// The arguments go on as a va_list, since a variadic function cannot forward its "..." directly.
void BG_RAG_ParseError(int handle, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    PC_ReportSourceError(handle, format, args);
    va_end(args);
}

void BG_PCF_ParseError(int handle, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    PC_ReportSourceError(handle, format, args);
    va_end(args);
}

// ---- the animation pool ----

#if defined(BUILD_CLIENT)
typedef qhandle_t animFileKey_t;
// A zero handle can mark a free entry because readAnimFile refuses a file whose handle is zero, so
// a claimed entry is never taken for a free one.
static bool entryFree(const animation_t* a)
{
    return a->mdxFile == 0;
}
static bool entryIs(const animation_t* a, animFileKey_t file, const char* name)
{
    return a->mdxFile == file && !K_stricmp(a->name, name);
}
static void claimEntry(animation_t* a, animFileKey_t file)
{
    // Only the file is set here; poolEntry writes the name right after, and both are needed before
    // entryIs can match the entry.
    a->mdxFile = file;
}
#else
typedef const char* animFileKey_t;
static bool entryFree(const animation_t* a)
{
    return a->mdxFileName[0] == '\0';
}
static bool entryIs(const animation_t* a, animFileKey_t file, const char* name)
{
    return !K_stricmp(a->mdxFileName, file) && !K_stricmp(a->name, name);
}
static void claimEntry(animation_t* a, animFileKey_t file)
{
    // The text is copied because the key points into a local buffer of readAnimFile, which is gone
    // once that block has been read.
    K_strncpyz(a->mdxFileName, file, sizeof(a->mdxFileName));
}
#endif

// Searches the whole pool for the pair before taking the first free slot, so a pair seen earlier
// gets its old entry back instead of a second one. Null means that there is no match and no free
// slot.
static animation_t* poolEntry(animFileKey_t file, const char* name)
{
    for (animation_t& a : animationPool)
    {
        if (!entryFree(&a) && entryIs(&a, file, name))
        {
            return &a;
        }
    }
    for (animation_t& a : animationPool)
    {
        if (entryFree(&a))
        {
            claimEntry(&a, file);
            K_strncpyz(a.name, name, sizeof(a.name));
            return &a;
        }
    }
    return nullptr;
}

// the seven integers of an animation, in file order
static const char* const animFieldErrors[7] = {
    "expected first frame integer", "expected length integer",     "expected looping integer",
    "expected fps integer",         "expected move speed integer", "expected transition integer",
    "expected reversed integer"};

// the i-th integer of an animation line; false after a reported fault
static bool readAnimInt(int handle, int i, int* out)
{
    // The index picks only the error text. The value is whatever integer comes next in the source,
    // so calls must be made in file order.
    if (PC_Int_Parse(handle, out))
    {
        return true;
    }
    BG_RAG_ParseError(handle, "%s", animFieldErrors[i]);
    return false;
}

// Fills one pool entry from the name and the seven integers after it, and lists it in the model
// only when all seven were read. After a fault the entry stays claimed in the pool with the values
// read so far, but the model does not list it.
static bool readAnimation(int handle, animModelInfo_t* model, animFileKey_t file, const char* name)
{
    // Tested before poolEntry, so a full model does not use up a pool slot.
    if (model->numAnimations >= MAX_MODEL_ANIMATIONS)
    {
        BG_RAG_ParseError(handle, "more than %i animations", MAX_MODEL_ANIMATIONS);
        return false;
    }
    animation_t* anim = poolEntry(file, name);
    if (!anim)
    {
        BG_RAG_ParseError(handle, "out of animation storage space");
        return false;
    }
    // A reused entry was matched without case. The name is stored again and lowered because the
    // strncmp and strstr tests below are case-sensitive.
    K_strncpyz(anim->name, name, sizeof(anim->name));
    K_strlwr(anim->name);
    // A reused entry still has its old flags, and the code below only adds bits.
    anim->flags = 0;

    // each value is stored as it is read, so a fault keeps the ones before it
    int fps, reversed;
    // The || chain reads strictly left to right and stops at the first fault, which keeps the
    // values in step with the file.
    if (!readAnimInt(handle, 0, &anim->firstFrame) || !readAnimInt(handle, 1, &anim->numFrames) ||
        !readAnimInt(handle, 2, &anim->loopFrames) || !readAnimInt(handle, 3, &fps))
    {
        return false;
    }
    // Milliseconds per frame, cut to a whole number: 20 fps gives 50, 15 fps gives 66. An fps of 0
    // counts as 1 and gives 1000, which avoids a division by zero.
    anim->frameLerp = anim->initialLerp = (int)(1000.0f / (float)(fps ? fps : 1));
    if (!readAnimInt(handle, 4, &anim->moveSpeed) || !readAnimInt(handle, 5, &anim->animBlend) ||
        !readAnimInt(handle, 6, &reversed))
    {
        return false;
    }
    // Only the value 1 reverses the animation; 0, 2 or a negative number leaves the flag off.
    if (reversed == 1)
    {
        anim->flags |= ANIMFL_REVERSED;
    }
    // With 20 fps, 10 frames and a transition of 150 this is 50 + 50 x 10 + 150 = 700. Unsigned
    // arithmetic makes huge file values wrap instead of overflowing a signed int. It has to come
    // before the firing case below, which replaces initialLerp; the duration keeps the value
    // derived from fps.
    anim->duration =
        (int)((unsigned)anim->initialLerp + (unsigned)anim->frameLerp * (unsigned)anim->numFrames +
              (unsigned)anim->animBlend);
    anim->nameHash = (int)BG_StringHashValue(anim->name);
    // "climb" counts only at the start of the name, while "firing" may stand anywhere in it. One
    // name can set both flags.
    if (!strncmp(anim->name, "climb", 5))
    {
        anim->flags |= ANIMFL_LADDERANIM;
    }
    if (strstr(anim->name, "firing"))
    {
        anim->flags |= ANIMFL_FIRINGANIM;
        anim->initialLerp = 40;
    }
    // The list takes the pointer, not a copy. A name that occurs twice in one animfile block is
    // listed twice with the same entry, and the numbers of the later line hold for both.
    model->animations[model->numAnimations++] = anim;
    return true;
}

// One "animfile" block; false after a reported fault.
static bool readAnimFile(int handle, animModelInfo_t* model)
{
    char mdxFileName[MAX_QPATH];
    if (!PC_String_ParseNoAlloc(handle, mdxFileName, sizeof(mdxFileName)))
    {
        BG_RAG_ParseError(handle, "expected mdx filename");
        return false;
    }
#if defined(BUILD_CLIENT)
    animFileKey_t file = trap_R_RegisterModel(mdxFileName);
    if (!file)
    {
        BG_RAG_ParseError(handle, "failed to load %s", mdxFileName);
        return false;
    }
#else
    animFileKey_t file = mdxFileName;
#endif
    pc_token_t token;
    if (!trap_PC_ReadToken(handle, &token) || K_stricmp(token.string, "{"))
    {
        BG_RAG_ParseError(handle, "expected '{'");
        return false;
    }
    for (;;)
    {
        // The end of the source is a fault inside a block, whereas the group reader accepts it in
        // place of the last brace.
        if (!trap_PC_ReadToken(handle, &token))
        {
            BG_RAG_ParseError(handle, "unexpected EOF");
            return false;
        }
        if (!K_stricmp(token.string, "}"))
        {
            return true;
        }
        if (!readAnimation(handle, model, file, token.string))
        {
            return false;
        }
    }
}

kboolean BG_R_RegisterAnimationGroup(const char* filename, animModelInfo_t* animModelInfo)
{
    int handle = trap_PC_LoadSource(filename);
    if (!handle)
    {
        return kfalse;
    }
    // These values are set before any token is read. Resetting the counts drops an earlier list,
    // so a fault further on leaves the model with just the animations read up to then.
    animModelInfo->version = 3;
    animModelInfo->isSkeletal = ktrue;
    animModelInfo->gender = GENDER_MALE;
    animModelInfo->footsteps = FOOTSTEP_NORMAL;
    animModelInfo->numAnimations = 0;
    animModelInfo->numHeadAnims = 0;

    pc_token_t token;
    if (!trap_PC_ReadToken(handle, &token) || K_stricmp(token.string, "animgroup"))
    {
        BG_RAG_ParseError(handle, "expected 'animgroup'");
        return kfalse;
    }
    if (!trap_PC_ReadToken(handle, &token) || K_stricmp(token.string, "{"))
    {
        BG_RAG_ParseError(handle, "expected '{'");
        return kfalse;
    }
    for (;;)
    {
        if (!trap_PC_ReadToken(handle, &token) || !K_stricmp(token.string, "}"))
        {
            trap_PC_FreeSource(handle);
            return ktrue;
        }
        if (K_stricmp(token.string, "animfile"))
        {
            BG_RAG_ParseError(handle, "unknown token '%s'", token.string);
            return kfalse;
        }
        if (!readAnimFile(handle, animModelInfo))
        {
            return kfalse;
        }
    }
}

// ---- character files ----

typedef struct
{
    const char* key;
    size_t offset;
    const char* error;
} characterKey_t;

// The offset lets one loop in BG_ParseCharacterFile fill whichever field a key names. That loop
// writes up to MAX_QPATH bytes, so a field listed in the table must be a char array of at least
// that size.
#define CHARACTER_FIELD(f) offsetof(bg_characterDef_t, f)

static const characterKey_t characterKeys[] = {
    {"mesh", CHARACTER_FIELD(mesh), "expected mesh filename"},
    {"animationGroup", CHARACTER_FIELD(animationGroup), "expected animationGroup filename"},
    {"animationScript", CHARACTER_FIELD(animationScript), "expected animationScript filename"},
    {"skin", CHARACTER_FIELD(skin), "expected skin filename"},
    {"skinGroup", CHARACTER_FIELD(skinGroup), "expected skinGroup name"},
    {"skinRoot", CHARACTER_FIELD(skinRoot), "expected skinRoot name"},
    {"undressedCorpseModel", CHARACTER_FIELD(undressedCorpseModel),
     "expected undressedCorpseModel filename"},
    {"undressedCorpseSkin", CHARACTER_FIELD(undressedCorpseSkin),
     "expected undressedCorpseSkin filename"},
    {"hudhead", CHARACTER_FIELD(hudhead), "expected hudhead filename"},
    {"hudheadskin", CHARACTER_FIELD(hudheadskin), "expected hudhead filename"},
    {"hudheadanims", CHARACTER_FIELD(hudheadanims), "expected hudheadanims filename"},
};

// The definition is not cleared here: a key missing from the file leaves the caller's value in
// place, and a repeated key overwrites the earlier one. After a fault the fields read before it
// stay filled.
kboolean BG_ParseCharacterFile(const char* filename, bg_characterDef_t* characterDef)
{
    int handle = trap_PC_LoadSource(filename);
    if (!handle)
    {
        return kfalse;
    }
    pc_token_t token;
    if (!trap_PC_ReadToken(handle, &token) || K_stricmp(token.string, "characterDef"))
    {
        BG_PCF_ParseError(handle, "expected 'characterDef'");
        return kfalse;
    }
    if (!trap_PC_ReadToken(handle, &token) || K_stricmp(token.string, "{"))
    {
        BG_PCF_ParseError(handle, "expected '{'");
        return kfalse;
    }
    for (;;)
    {
        if (!trap_PC_ReadToken(handle, &token) || !K_stricmp(token.string, "}"))
        {
            trap_PC_FreeSource(handle);
            return ktrue;
        }
        const characterKey_t* key = nullptr;
        for (const characterKey_t& k : characterKeys)
        {
            if (!K_stricmp(token.string, k.key))
            {
                key = &k;
                break;
            }
        }
        if (!key)
        {
            BG_PCF_ParseError(handle, "unknown token '%s'", token.string);
            return kfalse;
        }
        char* field = reinterpret_cast<char*>(characterDef) + key->offset;
        if (!PC_String_ParseNoAlloc(handle, field, MAX_QPATH))
        {
            BG_PCF_ParseError(handle, "%s", key->error);
            return kfalse;
        }
    }
}

// ---- the character pool ----

void BG_ClearCharacterPool(void)
{
    memset(bg_characterPool, 0, sizeof(bg_characterPool));
    memset(bg_characterPoolInuse, 0, sizeof(bg_characterPoolInuse));
}

// The in-use flag is tested first, so the name left in an unused slot is not compared.
bg_character_t* BG_FindCharacter(const char* characterFile)
{
    for (int i = 0; i < MAX_CHARACTERS; i++)
    {
        if (bg_characterPoolInuse[i] &&
            !K_stricmp(bg_characterPool[i].characterFile, characterFile))
        {
            return &bg_characterPool[i];
        }
    }
    return nullptr;
}

// Despite the name, the slot returned may already be in use: a file that has a slot gets that same
// one back. Otherwise the first unused slot is marked and named, and its other fields stay as they
// were. Null means all 16 slots are taken by other files.
bg_character_t* BG_FindFreeCharacter(const char* characterFile)
{
    bg_character_t* existing = BG_FindCharacter(characterFile);
    if (existing)
    {
        return existing;
    }
    for (int i = 0; i < MAX_CHARACTERS; i++)
    {
        if (!bg_characterPoolInuse[i])
        {
            bg_characterPoolInuse[i] = ktrue;
            K_strncpyz(bg_characterPool[i].characterFile, characterFile,
                       sizeof(bg_characterPool[i].characterFile));
            return &bg_characterPool[i];
        }
    }
    return nullptr;
}

// a class outside 0..6 reads class 0 rather than past the table
bg_character_t* BG_GetCharacter(int team, int cls)
{
    if (cls < 0 || cls >= NUM_CHARACTER_CLASSES)
    {
        cls = 0;
    }
    // Every team other than the allies reads the axis table, so the answer is never null.
    return team == TEAM_ALLIES ? &alliedClassCharacters[cls] : &axisClassCharacters[cls];
}

bg_character_t* BG_GetCharacterForPlayerstate(const playerState_t* ps)
{
    return BG_GetCharacter(ps->persistant[PERS_TEAM], ps->stats[STAT_PLAYER_CLASS]);
}

#endif
