// The player preview: a soldier of the chosen side, class and weapon standing in a menu
// rectangle, drawn as a small scene of its own.
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "ui_local.h"
#include "ui_preview.h"
#include "ui_scene.h"

// Draws a posed soldier with weapon, helmet and backpack into a menu rectangle as a scene separate
// from the map. UI_DrawPlayerModel compares cvars with remembered values and, when something
// changed, rebuilds one static playerInfo_t: UI_PlayerInfo_SetModel clears it and registers
// models, skins and animations, then UI_PlayerInfo_SetInfo sets pose and angles. That order
// matters, because the first call raises the newModel flag that the second consumes. UI_DrawPlayer
// then turns the structure into scene entities, and stays silent when a needed part failed to
// load. Weapon and muzzle flash delays run on dp_realtime, which only UI_DrawPlayer advances.
#define PREVIEW_ANIM_FILE      19999
#define PREVIEW_LEGS_IDLE      115
#define PREVIEW_LEGS_JUMP      112
#define PREVIEW_LEGS_WALKCR    105
#define PREVIEW_TORSO_STAND    54
#define PREVIEW_TORSO_GESTURE  47
#define PREVIEW_TORSO_ATTACK   53
#define PREVIEW_TORSO_ATTACK2  60
#define PREVIEW_BOTH_DEATH1    0
// Masking with these bits reduces 112, 114 and their toggled forms 624 and 626 to 112, so one
// comparison with PREVIEW_LEGS_JUMP covers them all.
#define PREVIEW_LEGS_JUMP_BITS 0x202 // the toggle bit and the bit that tells landing from jumping
// Animation numbers must stay below this bit, since it is stored in the same int as the number and
// is masked off before comparing.
#define PREVIEW_ANIM_TOGGLE    0x200
#define PREVIEW_RF_FLAGS       48
#define PREVIEW_CHAN_LOCAL     1
#define PREVIEW_RT_SPRITE      2 // the renderer's sprite entity type

typedef struct
{
    int weapon;
    const char* model;
} previewItem_t;

// Several weapon numbers share one model. The list is searched from the top, so the first entry
// with a number wins. Weapon 65 is absent because VKR_UI_PlayerInfo_SetWeapon handles it itself,
// and entry 3 must stay because it is the fallback for numbers that are not listed.
static const previewItem_t kPreviewItems[] = {
    {1, "models/multiplayer/knife/knife.md3"},
    {2, "models/weapons2/luger/luger.md3"},
    {39, "models/weapons2/luger/luger.md3"},
    {40, "models/weapons2/luger/luger.md3"},
    {48, "models/weapons2/luger/luger.md3"},
    {49, "models/weapons2/luger/luger.md3"},
    {50, "models/weapons2/luger/luger.md3"},
    {51, "models/weapons2/luger/luger.md3"},
    {38, "models/weapons2/luger/luger.md3"},
    {54, "models/weapons2/luger/luger.md3"},
    {41, "models/weapons2/mp40/mp40.md3"},
    {44, "models/weapons2/mp40/mp40.md3"},
    {45, "models/weapons2/mp40/mp40.md3"},
    {43, "models/weapons2/mp40/mp40.md3"},
    {47, "models/weapons2/mp40/mp40.md3"},
    {46, "models/weapons2/mp40/mp40.md3"},
    {5, "models/weapons2/mp40/mp40.md3"},
    {6, "models/weapons2/mp40/mp40.md3"},
    {13, "models/weapons2/mp40/mp40.md3"},
    {3, "models/weapons2/mp40/mp40.md3"},
    {42, "models/weapons2/ump45/ump45.md3"},
    {8, "models/weapons2/thompson/thompson.md3"},
    {10, "models/weapons2/sten/sten.md3"},
    {7, "models/weapons2/colt/colt.md3"},
    {37, "models/weapons2/colt/colt.md3"},
    {53, "models/weapons2/colt/colt.md3"},
    {52, "models/weapons2/colt/colt.md3"},
    {4, "models/weapons2/grenade/grenade.md3"},
    {17, "models/weapons2/grenade/grenade.md3"},
    {9, "models/weapons2/grenade/pineapple.md3"},
    {22, "models/multiplayer/smokegrenade/smokegrenade.md3"},
    {16, "models/multiplayer/smokegrenade/smokegrenade.md3"},
    {19, "models/multiplayer/medpack/medpack.md3"},
    {15, "models/multiplayer/dynamite/dynamite_3rd.md3"},
    {29, "models/multiplayer/dynamite/dynamite_3rd.md3"},
    {66, "models/weapons2/flamethrower/flamethrower.md3"},
    {21, "models/multiplayer/pliers/pliers.md3"},
    {63, "models/multiplayer/syringe/syringe.md3"},
    {11, "models/multiplayer/syringe/syringe.md3"},
    {61, "models/multiplayer/syringe/syringe.md3"},
    {12, "models/multiplayer/ammopack/ammopack.md3"},
    {32, "models/multiplayer/kar98/kar98_3rd.md3"},
    {58, "models/multiplayer/kar98/kar98_3rd.md3"},
    {23, "models/multiplayer/kar98/kar98_3rd.md3"},
    {55, "models/multiplayer/kar98/kar98_3rd.md3"},
    {56, "models/multiplayer/m1_garand/m1_garand_3rd.md3"},
    {24, "models/multiplayer/m1_garand/m1_garand_3rd.md3"},
    {25, "models/multiplayer/m1_garand/m1_garand_3rd.md3"},
    {57, "models/multiplayer/m1_garand/m1_garand_3rd.md3"},
    {33, "models/weapons2/fg42/fg42.md3"},
    {59, "models/weapons2/fg42/fg42.md3"},
    {35, "models/multiplayer/mortar/mortar_3rd.md3"},
    {60, "models/multiplayer/mortar/mortar_3rd.md3"},
    {26, "models/multiplayer/landmine/landmine.md3"},
    {27, "models/multiplayer/satchel/satchel.md3"},
    {28, "models/multiplayer/satchel/radio.md3"},
    {30, "models/multiplayer/smokebomb/smokebomb.md3"},
    {31, "models/multiplayer/mg42/mg42_3rd.md3"},
    {62, "models/multiplayer/mg42/mg42_3rd.md3"},
    {14, "models/weapons2/silencer/silencer.md3"},
};

typedef struct
{
    // Goes into the skin name, so it must match the skin files: "medic" on the allied side gives
    // "bluemedic1".
    const char* word;
    // The four paths are relative to the directory of the player model, which PreviewRegisterModel
    // puts in front.
    const char* alliedHelmet;
    const char* axisHelmet;
    const char* alliedBackpack;
    const char* axisBackpack;
} previewClass_t;

static const previewClass_t kPreviewClasses[] = {
    {"soldier", "acc/helmet_american/sol.md3", "acc/helmet_german/helmet_sol.md3",
     "acc/backpack/backpack_sol.md3", "acc/backpack/backpack_german_sol.md3"},
    {"medic", "acc/helmet_american/med.md3", "acc/helmet_german/helmet_med.md3",
     "acc/backpack/backpack_med.md3", "acc/backpack/backpack_german_med.md3"},
    {"engineer", "acc/helmet_american/eng.md3", "acc/helmet_german/helmet_eng.md3",
     "acc/backpack/backpack_eng.md3", "acc/backpack/backpack_german_eng.md3"},
    {"covert ops", "acc/helmet_american/cvops.md3", "acc/helmet_german/helmet_cvops.md3",
     "acc/backpack/backpack_cvops.md3", "acc/backpack/backpack_german_cvops.md3"},
    {"lieutenant", "acc/helmet_american/lieu.md3", "acc/helmet_german/helmet_leiu.md3",
     "acc/backpack/backpack_lieu.md3", "acc/backpack/backpack_german_lieu.md3"},
};

// Class numbers and table order differ at the end: 4 picks the fourth entry, while 3 and any
// number out of range pick the fifth. The result is never null, so callers use it unchecked.
static const previewClass_t* PreviewClass(int type)
{
    switch (type)
    {
    case 0:
    case 1:
    case 2:
        return &kPreviewClasses[type];
    case 4:
        return &kPreviewClasses[3];
    default:
        return &kPreviewClasses[4];
    }
}

static int PreviewCvarInt(const char* name)
{
    return UI_FloatToInt(trap_Cvar_VariableValue(name));
}

// ---- weapon

static qhandle_t PreviewWeaponModel(int weapon, const char** path)
{
    // A linear search that registers the model of the first match. *path is set even when
    // registering fails, and is left untouched when the weapon is not listed.
    for (const previewItem_t& item : kPreviewItems)
    {
        if (item.weapon == weapon)
        {
            *path = item.model;
            return trap_R_RegisterModel(item.model);
        }
    }
    return 0;
}

// Fills in the weapon, flash and flash colour fields from a weapon number. currentWeapon keeps the
// number asked for, while realWeapon tells whose model is shown: an unlisted 18 leaves
// currentWeapon at 18 and realWeapon at 3. Zero clears the models, so no weapon is drawn.
static void VKR_UI_PlayerInfo_SetWeapon(playerInfo_t* pi, int weapon)
{
    pi->currentWeapon = weapon;
    pi->flashModel = pi->weaponModel = pi->barrelModel = 0;
    pi->realWeapon = 0;
    const char* path = nullptr;
    // This weapon leaves path null, so it gets no flash model below.
    if (weapon == 65)
    {
        pi->weaponModel = trap_R_RegisterModel("models/multiplayer/panzerfaust/multi_pf.md3");
        pi->realWeapon = pi->weaponModel ? weapon : 0;
    }
    else if (weapon != 0)
    {
        pi->weaponModel = PreviewWeaponModel(weapon, &path);
        pi->realWeapon = weapon;
        if (!pi->weaponModel)
        {
            // The second lookup also replaces path, so the flash belongs to the fallback model and
            // not to the one that failed.
            pi->weaponModel = PreviewWeaponModel(3, &path);
            pi->realWeapon = pi->weaponModel ? 3 : 0;
        }
        // The flash model sits beside the weapon model under a derived name:
        // "models/weapons2/mp40/mp40.md3" becomes "models/weapons2/mp40/mp40_flash.md3".
        if (pi->weaponModel && path)
        {
            char flash[MAX_QPATH];
            K_strncpyz(flash, path, sizeof(flash));
            if (char* dot = strrchr(flash, '.'))
            {
                *dot = '\0';
            }
            K_strcat(flash, sizeof(flash), "_flash.md3");
            pi->flashModel = trap_R_RegisterModel(flash);
        }
    }
    // The flash light is white except for two weapons: 4 gives (1, 0.7, 0.5) and 66 gives (0.6,
    // 0.6, 1).
    float g = weapon == 4 ? 0.7f : (weapon == 66 ? 0.6f : 1.0f);
    VectorSet(pi->flashDlightColor, weapon == 66 ? 0.6f : 1.0f, g,
              weapon == 4 ? 0.5f : (weapon == 66 ? 1.0f : 1.0f));
}

// ---- animation file

static int PreviewNameHash(const char* name)
{
    // Each lower-cased character is weighted by 119 plus its position, so case does not matter but
    // order does: "a1" gives 119 * 97 + 120 * 49 = 17423. An empty name hashes to 0.
    int hash = 0;
    for (int i = 0; name[i]; i++)
    {
        hash += (119 + i) * tolower((unsigned char)name[i]);
    }
    return hash;
}

// header keywords up to the list; true when a first frame was already read into *token
static bool PreviewParseHeader(playerInfo_t* pi, const char** p, const char** token)
{
    // Words that match no keyword are skipped one token at a time. The version must be zeroed
    // before the call, because a file without a version line is read as the old format.
    for (;;)
    {
        *token = COM_Parse(p);
        if (!(*token)[0])
        {
            // The text ended before the list began, so the caller rejects the file.
            return false;
        }
        if (!K_stricmp(*token, "footsteps"))
        {
            const char* word = COM_Parse(p);
            if (!K_stricmp(word, "default") || !K_stricmp(word, "normal"))
            {
                pi->footsteps = 0;
            }
        }
        else if (!K_stricmp(*token, "headoffset"))
        {
            for (int i = 0; i < 3; i++)
            {
                pi->headOffset[i] = (float)atof(COM_Parse(p));
            }
        }
        else if (!K_stricmp(*token, "sex"))
        {
            const char c = COM_Parse(p)[0];
            // Only the first letter counts: f gives 1, n gives 2, and anything else, a missing
            // word included, gives 0.
            pi->gender = (c == 'f' || c == 'F') ? 1 : ((c == 'n' || c == 'N') ? 2 : 0);
        }
        else if (!K_stricmp(*token, "version"))
        {
            pi->version = atoi(COM_Parse(p));
        }
        else if (!K_stricmp(*token, "skeletal"))
        {
            pi->isSkeletal = ktrue;
        }
        else if (!K_stricmp(*token, "STARTANIMS"))
        {
            return true;
        }
        else if (pi->version <= 1 && (*token)[0] >= '0' && (*token)[0] <= '9')
        {
            // The old format has no start word, so the first number is already data of entry 0. It
            // has been consumed from the text and must reach the caller through *token.
            return true;
        }
    }
}

static void PreviewFinishAnimation(animation_t* a, int fps)
{
    // Whole milliseconds per frame, with a rate of zero counted as one: 15 frames a second gives
    // 66, and 0 gives 1000.
    a->frameLerp = a->initialLerp = 1000 / (fps ? fps : 1);
    // numbers of the file: the sum wraps as the shared animation reader's does
    a->duration = (int)((unsigned)a->animBlend + (unsigned)a->initialLerp +
                        (unsigned)a->numFrames * (unsigned)a->frameLerp);
    // The name must be final and lower case by now, since the hash and the two name tests below
    // depend on it. Entries of the old format carry no name, so they hash to 0 and get no flags.
    a->nameHash = PreviewNameHash(a->name);
    if (!K_strncmp(a->name, "climb", 5))
    {
        a->flags |= 1;
    }
    if (strstr(a->name, "firing"))
    {
        a->flags |= 2;
        // Set after duration was computed, so the duration still counts the first frame at its
        // normal length. With 10 frames at 66 ms and no blend it stays 66 + 660 = 726, although
        // initialLerp is now 40.
        a->initialLerp = 40;
    }
}

// Reads the header and then one entry per pass into pi->animations, which must be zeroed
// beforehand. An old entry is six numbers; from version 2 on, a name comes first. The list ends at
// ENDANIMS or at the end of the text.
static bool PreviewParseAnimations(playerInfo_t* pi, const char* text)
{
    const char* p = text;
    COM_BeginParseSession("AnimParseAnimConfig");
    // Reset before the header is read, because PreviewParseHeader tests version while parsing and
    // a keyword that is absent must leave its default.
    pi->numAnimations = pi->footsteps = pi->version = pi->gender = 0;
    VectorClear(pi->headOffset);
    pi->isSkeletal = kfalse;
    const char* token = nullptr;
    if (!PreviewParseHeader(pi, &p, &token))
    {
        return false;
    }
    // a version-1 header ended on the first entry's first frame
    bool pending = pi->version <= 1 && token[0] >= '0' && token[0] <= '9';
    for (int j = 0;; j++)
    {
        if (!pending)
        {
            token = COM_Parse(&p);
        }
        // The token handed over by the header serves only the first entry; later passes read their
        // own.
        pending = false;
        if (!token[0] || !K_stricmp(token, "ENDANIMS"))
        {
            break;
        }
        if (j >= PREVIEW_MAX_ANIMS)
        {
            // the array is full: later entries are read past and dropped
            if (pi->version < 2)
            {
                // Old entries need not be stepped over one by one, so reading simply stops here;
                // newer ones are skipped line by line until the end word.
                break;
            }
            SkipRestOfLine(&p);
            continue;
        }
        animation_t* a = &pi->animations[j];
        if (pi->version >= 2)
        {
            K_strncpyz(a->name, token, sizeof(a->name));
            K_strlwr(a->name);
            // From here on tokens are taken from the same line only. A short line thus yields
            // empty words, which atoi turns into 0, and the next entry's name is not swallowed.
            token = COM_ParseExt(&p, kfalse);
        }
        a->firstFrame = atoi(token);
        a->numFrames = atoi(COM_ParseExt(&p, kfalse));
        a->loopFrames = atoi(COM_ParseExt(&p, kfalse));
        const int fps = atoi(COM_ParseExt(&p, kfalse));
        a->moveSpeed = atoi(COM_ParseExt(&p, kfalse));
        a->animBlend = atoi(COM_ParseExt(&p, kfalse));
        PreviewFinishAnimation(a, fps);
        pi->numAnimations = j + 1;
    }
    // models of frames, not bones: the lower-body walk entries follow the gestures
    if (!pi->isSkeletal && pi->numAnimations > PREVIEW_LEGS_WALKCR)
    {
        // Taken before the loop, which changes entry 105 itself. If entry 105 starts at frame 300
        // and entry 47 at 200, the skip is 100, so 300 becomes 200 and a later 340 becomes 240.
        // Unsigned arithmetic keeps odd file values from overflowing a signed int.
        const unsigned skip = (unsigned)pi->animations[PREVIEW_LEGS_WALKCR].firstFrame -
                              (unsigned)pi->animations[PREVIEW_TORSO_GESTURE].firstFrame;
        for (int j = PREVIEW_LEGS_WALKCR; j < pi->numAnimations; j++)
        {
            pi->animations[j].firstFrame = (int)((unsigned)pi->animations[j].firstFrame - skip);
        }
    }
    return true;
}

static bool PreviewLoadAnimations(playerInfo_t* pi, const char* model)
{
    // Static to keep about 20 KB off the stack; the text is needed only until parsing ends, and
    // the next load overwrites it.
    static char text[PREVIEW_ANIM_FILE];
    // Cleared before the file is opened, so that after a failed load animations[0].numFrames is 0
    // and UI_DrawPlayer draws nothing.
    std::memset(pi->animations, 0, sizeof(pi->animations));
    const char* path = va("models/players/%s/korvanim.cfg", model);
    fileHandle_t f;
    int len = trap_FS_FOpenFile(path, &f, FS_READ);
    if (len <= 0 || !f)
    {
        // an empty file still holds a handle
        if (f)
        {
            trap_FS_FCloseFile(f);
        }
        Com_Printf("Failed to load animation file %s\n", UI_ConsoleSafe(path));
        return false;
    }
    // One byte is kept for the terminator written below, so the longest file accepted is 19998
    // bytes.
    if (len >= PREVIEW_ANIM_FILE)
    {
        Com_Printf("File %s too long\n", UI_ConsoleSafe(path));
        trap_FS_FCloseFile(f);
        Com_Printf("Failed to load animation file %s\n", UI_ConsoleSafe(path));
        return false;
    }
    trap_FS_Read(text, len, f);
    text[len] = '\0';
    trap_FS_FCloseFile(f);
    return PreviewParseAnimations(pi, text);
}

// ---- model

static bool PreviewRegisterSkins(playerInfo_t* pi, const char* model, const char* skin)
{
    // Legs and torso are one body model, so they share a skin handle.
    pi->legsSkin = pi->torsoSkin =
        trap_R_RegisterSkin(va("models/players/%s/body_%s.skin", model, skin));
    pi->headSkin = trap_R_RegisterSkin(va("models/players/%s/head_%s.skin", model, skin));
    // All three handles must be valid; a handle of 0 means the skin did not load.
    return pi->legsSkin && pi->torsoSkin && pi->headSkin;
}

// Registers everything the figure needs, in order, and stops at the first required part that
// fails. The caller need not look at the result: a failure leaves a zero model handle or an empty
// animation list, and UI_DrawPlayer tests for both.
static bool PreviewRegisterModel(playerInfo_t* pi, const char* name)
{
    pi->torsoModel = pi->headModel = 0;
    if (!name[0])
    {
        return false;
    }
    char model[64];
    K_strncpyz(model, name, sizeof(model));
    // A name may carry a skin after a slash; only the directory part is kept, as the skin is
    // chosen from side and class.
    if (char* slash = strchr(model, '/'))
    {
        *slash = '\0';
    }
    VKR_UI_PlayerInfo_SetWeapon(pi, PreviewCvarInt("mp_weapon"));
    // Compares the whole name, before the slash was cut. Any name other than exactly "multi"
    // counts as the axis side.
    bool allied = !strcmp(name, "multi");
    const previewClass_t* cls = PreviewClass(PreviewCvarInt("mp_playerType"));
    char skin[64];
    // Side, class word and a fixed 1, for example "redengineer1".
    Com_sprintf(skin, sizeof(skin), "%s%s1", allied ? "blue" : "red", cls->word);
    const char* body = va("models/players/%s/body.mds", model);
    pi->legsModel = pi->torsoModel = trap_R_RegisterModel(body);
    if (!pi->legsModel)
    {
        Com_Printf("Failed to load model file %s\n", UI_ConsoleSafe(body));
        return false;
    }
    const char* head = va("models/players/%s/head.md3", model);
    pi->headModel = trap_R_RegisterModel(head);
    if (!pi->headModel)
    {
        Com_Printf("Failed to load model file %s\n", UI_ConsoleSafe(head));
        return false;
    }
    // Backpack and helmet are optional: their handles are not checked here, and a handle of 0 is
    // skipped when drawing.
    pi->backpackModel = trap_R_RegisterModel(
        va("models/players/%s/%s", model, allied ? cls->alliedBackpack : cls->axisBackpack));
    pi->helmetModel = trap_R_RegisterModel(
        va("models/players/%s/%s", model, allied ? cls->alliedHelmet : cls->axisHelmet));
    // The default skins are tried only when the class skin set is incomplete, and they replace all
    // three handles, so the two sets never mix.
    if (!PreviewRegisterSkins(pi, model, skin) && !PreviewRegisterSkins(pi, model, "default"))
    {
        Com_Printf("Failed to load skin file: %s : %s\n", UI_ConsoleSafe(model),
                   UI_ConsoleSafe(skin));
        return false;
    }
    return PreviewLoadAnimations(pi, model);
}

// ---- drawing

static void PreviewOnTag(refEntity_t* entity, const refEntity_t* parent, const char* tagName)
{
    // Places an entity on a tag of its parent. The tag offset is given along the parent's axes, so
    // it is scaled along each of them: with unrotated axes, a parent at (100, 0, -4) and a tag at
    // (0, 0, 40) give (100, 0, 36). The parent's origin and axes must be final before this call.
    orientation_t tag;
    std::memset(&tag, 0, sizeof(tag));
    trap_CM_LerpTag(&tag, parent, tagName, 0);
    VectorCopy(parent->origin, entity->origin);
    for (int i = 0; i < 3; i++)
    {
        VectorMA(entity->origin, tag.origin[i], parent->axis[i], entity->origin);
    }
    float out[3][3];
    MatrixMultiply(tag.axis, parent->axis, out);
    for (int i = 0; i < 3; i++)
    {
        VectorCopy(out[i], entity->axis[i]);
    }
    entity->backlerp = parent->backlerp;
}

static void PreviewAttach(refEntity_t* entity, qhandle_t model, const refEntity_t* parent,
                          const char* tag, const vec3_t lightOrigin)
{
    // Clears the entity first, so one variable can be reused for several attachments. The entity
    // comes back filled in, which lets a caller use it as the parent of another part or read its
    // origin.
    std::memset(entity, 0, sizeof(*entity));
    entity->hModel = model;
    entity->renderfx = PREVIEW_RF_FLAGS;
    // Attached parts take the body's lighting point instead of their own position, so the whole
    // figure is lit alike.
    VectorCopy(lightOrigin, entity->lightingOrigin);
    PreviewOnTag(entity, parent, tag);
    trap_R_AddRefEntityToScene(entity);
}

void UI_SwingAngles(float destination, float swingTolerance, float clampTolerance, float speed,
                    float* angle, kboolean* swinging)
{
    // Small differences are ignored until one exceeds the tolerance in either direction; from then
    // on the flag stays set until the angle equals the destination.
    if (!*swinging)
    {
        const float swing = AngleSubtract(*angle, destination);
        if (swing > swingTolerance || swing < -swingTolerance)
        {
            *swinging = ktrue;
        }
    }
    if (*swinging)
    {
        // the frame time of this step is never set in the menus: the step stays 0
        const float frameTime = 0;
        const float swing = AngleSubtract(destination, *angle);
        const float size = fabsf(swing);
        const float scale =
            size < swingTolerance * 0.5f ? 0.5f : (size < swingTolerance ? 1.0f : 2.0f);
        const float move = frameTime * scale * speed;
        if (move >= size)
        {
            *angle = destination;
            *swinging = kfalse;
        }
        else
        {
            *angle = AngleMod(*angle + (swing > 0 ? move : -move));
        }
    }
    // Measured again because the angle may have changed above. Beyond the limit the angle is
    // pulled to one degree inside it: destination 170, angle 60 and limit 90 differ by 110, so the
    // angle becomes 170 - 89 = 81.
    const float swing = AngleSubtract(destination, *angle);
    if (swing > clampTolerance)
    {
        *angle = AngleMod(destination - (clampTolerance - 1));
    }
    else if (swing < -clampTolerance)
    {
        *angle = AngleMod(destination + (clampTolerance - 1));
    }
}

// Returns the barrel angle for the current moment and notes when firing starts or stops. It reads
// the menu's real time, not the halved preview clock, so barrelTime must not be compared with the
// other timers here.
float UI_MachinegunSpinAngle(playerInfo_t* pi)
{
    const int now = uiInfo.uiDC.realTime;
    float angle;
    if (pi->barrelSpinning)
    {
        // 0.9 degrees per millisecond, counted from the moment the spin began.
        angle = pi->barrelAngle + 0.9f * (float)(now - pi->barrelTime);
    }
    else
    {
        int elapsed = now - pi->barrelTime;
        // The coasting barrel stops after a second. At 500 ms it has turned 500 * 0.5 * 1.4 = 350
        // degrees, at 1000 ms 1000 * 0.5 * 0.9 = 450, and the cap holds it there.
        elapsed = elapsed > 1000 ? 1000 : elapsed;
        angle =
            pi->barrelAngle + (float)elapsed * 0.5f * (0.9f + (float)(1000 - elapsed) / 1000.0f);
    }
    const int torso = pi->torsoAnim & ~PREVIEW_ANIM_TOGGLE;
    const kboolean wish =
        (torso == PREVIEW_TORSO_ATTACK || torso == PREVIEW_TORSO_ATTACK2) ? ktrue : kfalse;
    if (wish != pi->barrelSpinning)
    {
        // On a change the present angle becomes the new base and the clock restarts, so the barrel
        // goes on from where it is without a jump.
        pi->barrelTime = now;
        pi->barrelAngle = AngleMod(angle);
        pi->barrelSpinning = wish;
    }
    return angle;
}

// the turn of the lower body for a move sideways or backwards
static float PreviewMoveAdjustment(const playerInfo_t* pi)
{
    vec3_t delta, dir;
    // Only the direction of view relative to movement counts. Equal angles give 0; a view yaw 90
    // degrees above the move yaw gives a side part alone and -45; 45 degrees above gives both
    // parts and -22.
    VectorSubtract(pi->viewAngles, pi->moveAngles, delta);
    AngleVectors(delta, dir, nullptr, nullptr);
    // The sine and cosine of a right angle are not exactly zero in floats, so tiny parts are
    // snapped to 0 to make the equality tests below work.
    const float f = fabsf(dir[0]) < 0.01f ? 0 : dir[0];
    const float side = fabsf(dir[1]) < 0.01f ? 0 : dir[1];
    if (side == 0 && f != 0)
    {
        return 0;
    }
    if (side == 0)
    {
        return -22; // neither a forward nor a side part
    }
    if (side < 0)
    {
        return f > 0 ? 22 : (f == 0 ? 45 : -22);
    }
    return f < 0 ? 22 : (f == 0 ? -45 : -22);
}

// head, torso and legs angles of the standing figure
static void PreviewPlayerAngles(playerInfo_t* pi, vec3_t legs[3], vec3_t torso[3], vec3_t head[3])
{
    vec3_t headAngles = {pi->viewAngles[0], AngleMod(pi->viewAngles[1]), pi->viewAngles[2]};
    vec3_t torsoAngles = {0, 0, 0}, legsAngles = {0, 0, 0};
    // Any pose other than idle legs with a standing torso marks the parts as swinging at once,
    // without waiting for the tolerance to be exceeded.
    if ((pi->legsAnim & ~PREVIEW_ANIM_TOGGLE) != PREVIEW_LEGS_IDLE ||
        (pi->torsoAnim & ~PREVIEW_ANIM_TOGGLE) != PREVIEW_TORSO_STAND)
    {
        pi->torso.yawing = pi->torso.pitching = pi->legs.yawing = ktrue;
    }
    const float adjust = PreviewMoveAdjustment(pi);
    // The torso takes a quarter of the movement turn and the legs all of it, so the body twists
    // between them.
    UI_SwingAngles(headAngles[1] + 0.25f * adjust, 25, 90, 0.3f, &pi->torso.yawAngle,
                   &pi->torso.yawing);
    UI_SwingAngles(headAngles[1] + adjust, 40, 90, 0.3f, &pi->legs.yawAngle, &pi->legs.yawing);
    torsoAngles[1] = pi->torso.yawAngle;
    legsAngles[1] = pi->legs.yawAngle;
    // Brings the pitch into the range around zero before scaling: 350 becomes -10, and three
    // quarters of that is -7.5 instead of 262.5.
    const float pitch = headAngles[0] > 180 ? headAngles[0] - 360 : headAngles[0];
    UI_SwingAngles(pitch * 0.75f, 15, 30, 0.1f, &pi->torso.pitchAngle, &pi->torso.pitching);
    torsoAngles[0] = pi->torso.pitchAngle;
    // The order matters: the head is made relative to the torso while the torso angles are still
    // absolute, and only then is the torso made relative to the legs.
    AnglesSubtract(headAngles, torsoAngles, headAngles);
    AnglesSubtract(torsoAngles, legsAngles, torsoAngles);
    // Subtracting the move angles turns the whole figure, because torso and head hang on the legs:
    // with legs at yaw 170 and a move yaw of 30 the body faces 140.
    AnglesSubtract(legsAngles, pi->moveAngles, legsAngles);
    AnglesToAxis(legsAngles, legs);
    AnglesToAxis(torsoAngles, torso);
    AnglesToAxis(headAngles, head);
}

static void PreviewTakePendingWeapon(playerInfo_t* pi, int now)
{
    // -1 means that nothing is waiting. The timer must lie strictly before now, and both are times
    // on the preview clock.
    if (pi->pendingWeapon == -1 || pi->weaponTimer >= now)
    {
        return;
    }
    pi->weapon = pi->lastWeapon = pi->pendingWeapon;
    // Cleared so that one request is taken, and its sound played, only once.
    pi->pendingWeapon = -1;
    if (pi->weapon != pi->currentWeapon)
    {
        trap_S_StartLocalSound(trap_S_RegisterSound("sound/weapons/change.wav", kfalse),
                               PREVIEW_CHAN_LOCAL);
    }
}

float UI_PreviewFlashIntensity(int draw)
{
    // the low five bits divide; a zero draw counts as one instead of lighting without bound
    int divisor = draw & 31;
    if (divisor == 0)
        divisor = 1;
    return 8.0f / (float)divisor + 0.75f;
}

// the preview clock: the time of the last drawn preview
static int dp_realtime;

// a time on the preview clock plus a few milliseconds, wrapping as the clock does
static int PreviewLater(int msec)
{
    return (int)((unsigned)dp_realtime + (unsigned)msec);
}

void UI_DrawPlayer(float x, float y, float w, float h, playerInfo_t* pi, int time)
{
    // Returns before the clock and the pending weapon are touched, so an incomplete figure changes
    // nothing.
    if (!pi->legsModel || !pi->torsoModel || !pi->headModel || !pi->animations[0].numFrames)
    {
        return;
    }
    // Delays set after this call count from this time. Before the first complete draw the clock
    // reads 0.
    dp_realtime = time;
    PreviewTakePendingWeapon(pi, time);
    // Turns the menu's 640 by 480 units into screen pixels; everything below works in pixels.
    UI_AdjustFrom640(&x, &y, &w, &h);
    refdef_t refdef;
    std::memset(&refdef, 0, sizeof(refdef));
    // The scene has no map behind it, so only the entities and lights added here appear.
    refdef.rdflags = RDF_NOWORLDMODEL;
    AxisClear(refdef.viewaxis);
    refdef.x = (int)x;
    refdef.y = (int)y;
    refdef.width = (int)w;
    refdef.height = (int)h;
    // the field of view follows the whole pixels of the rectangle
    refdef.fov_x = (float)(int)((float)refdef.width / 640.0f * 90.0f);
    // The distance in pixels at which the width fills fov_x, from which the matching fov_y
    // follows. A rectangle of 320 by 480 pixels gives fov_x 45, a distance of about 773 and fov_y
    // of about 64, so the figure is not stretched.
    float xx = (float)refdef.width / tanf(refdef.fov_x / 360.0f * (float)M_PI);
    refdef.fov_y = atan2f((float)refdef.height, xx) * 360.0f / (float)M_PI;
    refdef.time = time;
    // Half of the visible width at this distance is 56.56 units whatever the field of view, so the
    // figure keeps its proportion to the rectangle: fov_x 90 puts it at 56.56, and 45 at about
    // 136.5.
    vec3_t origin = {56.56f / tanf(refdef.fov_x / 2.0f * (float)M_PI / 180.0f), 0.0f, -4.0f};
    // Drops entities and lights that were added earlier, which would otherwise show up in this
    // picture.
    trap_R_ClearScene();

    vec3_t legsAxis[3], torsoAxis[3], headAxis[3];
    PreviewPlayerAngles(pi, legsAxis, torsoAxis, headAxis);
    refEntity_t body;
    std::memset(&body, 0, sizeof(body));
    body.hModel = pi->legsModel;
    body.customSkin = pi->legsSkin;
    body.renderfx = PREVIEW_RF_FLAGS;
    VectorCopy(origin, body.origin);
    VectorCopy(origin, body.lightingOrigin);
    AxisCopy(legsAxis, body.axis);
    // Legs and torso are a single entity, and the upper body's turn travels in an axis of its own.
    AxisCopy(torsoAxis, body.torsoAxis);
    trap_R_AddRefEntityToScene(&body);

    refEntity_t head;
    std::memset(&head, 0, sizeof(head));
    head.hModel = pi->headModel;
    head.customSkin = pi->headSkin;
    head.renderfx = PREVIEW_RF_FLAGS;
    VectorCopy(origin, head.lightingOrigin);
    // The tag must be applied first: it fills in the axis that the head's own turn is then
    // multiplied with.
    PreviewOnTag(&head, &body, "tag_head");
    float turned[3][3];
    // The product goes through a temporary because the multiplication still reads head.axis while
    // it writes its result.
    MatrixMultiply(headAxis, head.axis, turned);
    AxisCopy(turned, head.axis);
    trap_R_AddRefEntityToScene(&head);

    refEntity_t weapon, attached;
    if (pi->currentWeapon && pi->weaponModel)
    {
        PreviewAttach(&weapon, pi->weaponModel, &body, "tag_weapon", origin);
        if (pi->barrelModel)
        {
            PreviewAttach(&attached, pi->barrelModel, &weapon, "tag_barrel", origin);
        }
        // The flash hangs on the weapon entity, which must already be placed, and shows until the
        // preview clock passes muzzleFlashTime.
        if (pi->muzzleFlashTime >= time && pi->flashModel)
        {
            PreviewAttach(&attached, pi->flashModel, &weapon, "tag_flash", origin);
            const float* c = pi->flashDlightColor;
            if (c[0] != 0 || c[1] != 0 || c[2] != 0)
            {
                const float intensity = UI_PreviewFlashIntensity(rand());
                // The light sits at the flash's own origin, and a fresh random draw in each frame
                // makes it flicker.
                trap_R_AddLightToScene(attached.origin, 256, intensity, c[0], c[1], c[2], 0, 0);
            }
        }
    }
    if (pi->backpackModel)
    {
        PreviewAttach(&attached, pi->backpackModel, &body, "tag_back", origin);
    }
    if (pi->helmetModel)
    {
        // The helmet is placed on the head entity and not on the body, so it follows the head's
        // final turn.
        PreviewAttach(&attached, pi->helmetModel, &head, "tag_mouth", origin);
    }
    if (pi->chat)
    {
        refEntity_t balloon;
        std::memset(&balloon, 0, sizeof(balloon));
        balloon.reType = PREVIEW_RT_SPRITE;
        balloon.radius = 10;
        balloon.customShader = trap_R_RegisterShaderNoMip("sprites/balloon3");
        VectorCopy(origin, balloon.origin);
        balloon.origin[2] += 48;
        trap_R_AddRefEntityToScene(&balloon);
    }
    vec3_t light;
    // The viewpoint is at zero looking along the first axis, so subtracting there moves a light
    // towards the viewer. This one stands to the side and above; the second lights the figure from
    // the front.
    VectorSet(light, origin[0] - 100, origin[1] + 100, origin[2] + 100);
    trap_R_AddLightToScene(light, 1000, 1, 1, 1, 1, 0, 0);
    VectorSet(light, origin[0] - 200, origin[1], origin[2]);
    trap_R_AddLightToScene(light, 1000, 1, 1, 1, 1, 0, 0);
    trap_R_RenderScene(&refdef);
}

void UI_PlayerInfo_SetModel(playerInfo_t* pi, const char* model)
{
    // Wipes the previous pose and timers as well, so UI_PlayerInfo_SetInfo has to be called again
    // before the figure is drawn.
    std::memset(pi, 0, sizeof(*pi));
    PreviewRegisterModel(pi, model);
    // UI_PlayerInfo_SetInfo later restores weapon from lastWeapon, so it must hold a valid number
    // from the start.
    pi->lastWeapon = pi->currentWeapon;
    pi->pendingWeapon = -1;
    pi->weaponTimer = 0;
    pi->chat = kfalse;
    pi->newModel = ktrue;
    VKR_UI_PlayerInfo_SetWeapon(pi, pi->currentWeapon);
}

// Flips the toggle bit on each start, so a restart of the same animation still changes the value:
// 115 becomes 627, and then 115 again.
static int PreviewToggled(int current, int anim)
{
    return ((current & PREVIEW_ANIM_TOGGLE) ^ PREVIEW_ANIM_TOGGLE) | anim;
}

static void PreviewSetLegsAnim(playerInfo_t* pi, int anim)
{
    pi->legsAnim = PreviewToggled(pi->legsAnim, anim);
    if (anim == PREVIEW_LEGS_JUMP)
    {
        pi->legsAnimationTimer = 1000;
    }
}

static void PreviewSetTorsoAnim(playerInfo_t* pi, int anim)
{
    pi->torsoAnim = PreviewToggled(pi->torsoAnim, anim);
    if (anim == PREVIEW_TORSO_GESTURE)
    {
        pi->torsoAnimationTimer = 2300;
    }
    else if (anim == PREVIEW_TORSO_ATTACK || anim == PREVIEW_TORSO_ATTACK2)
    {
        pi->torsoAnimationTimer = 500;
    }
}

static void PreviewStartAnimations(playerInfo_t* pi, int legsAnim, int torsoAnim)
{
    // Both parts start without the waiting rules of the request functions, and anything queued is
    // dropped.
    PreviewSetLegsAnim(pi, legsAnim);
    PreviewSetTorsoAnim(pi, torsoAnim);
    pi->pendingLegsAnim = pi->pendingTorsoAnim = 0;
}

// a new model takes its first animations, view and weapon at once
static void PreviewStartModel(playerInfo_t* pi, int legsAnim, int torsoAnim, int weaponNumber)
{
    pi->newModel = kfalse;
    PreviewStartAnimations(pi, legsAnim, torsoAnim);
    pi->legs.yawing = pi->torso.yawing = kfalse;
    // Legs and torso begin at the view yaw, so a fresh figure does not start out twisted or swing
    // in from zero.
    pi->legs.yawAngle = pi->torso.yawAngle = pi->viewAngles[1];
    // -1 keeps the weapon that UI_PlayerInfo_SetModel loaded from mp_weapon.
    if (weaponNumber != -1)
    {
        pi->currentWeapon = pi->weapon = pi->lastWeapon = weaponNumber;
        pi->pendingWeapon = -1;
        VKR_UI_PlayerInfo_SetWeapon(pi, weaponNumber);
    }
}

// the legs wait while a jump or its landing plays; another animation starts at once
static void PreviewRequestLegs(playerInfo_t* pi, int anim)
{
    if ((pi->legsAnim & ~PREVIEW_LEGS_JUMP_BITS) == PREVIEW_LEGS_JUMP && anim != PREVIEW_LEGS_JUMP)
    {
        pi->pendingLegsAnim = anim;
    }
    else if ((pi->legsAnim & ~PREVIEW_ANIM_TOGGLE) != anim)
    {
        PreviewSetLegsAnim(pi, anim);
    }
}

// the torso waits for a weapon change, a gesture or an attack to end
static void PreviewRequestTorso(playerInfo_t* pi, int anim)
{
    if (anim == PREVIEW_TORSO_ATTACK || anim == PREVIEW_TORSO_ATTACK2)
    {
        pi->muzzleFlashTime = PreviewLater(20);
        // The caller's choice between the two attacks is overruled: a weapon in hand plays 53 and
        // empty hands play 60.
        anim = pi->weapon ? PREVIEW_TORSO_ATTACK : PREVIEW_TORSO_ATTACK2;
    }
    const int current = pi->torsoAnim & ~PREVIEW_ANIM_TOGGLE;
    if (pi->weapon != pi->currentWeapon ||
        ((current == PREVIEW_TORSO_GESTURE || current == PREVIEW_TORSO_ATTACK) && anim != current))
    {
        pi->pendingTorsoAnim = anim;
    }
    else if (current != anim)
    {
        PreviewSetTorsoAnim(pi, anim);
    }
}

// The first call after a model change applies everything at once. Later calls queue the weapon and
// let running animations finish, except for death, which interrupts them.
void UI_PlayerInfo_SetInfo(playerInfo_t* pi, int legsAnim, int torsoAnim, const vec3_t viewAngles,
                           const vec3_t moveAngles, int weaponNumber, kboolean chat)
{
    pi->chat = chat;
    VectorCopy(viewAngles, pi->viewAngles);
    VectorCopy(moveAngles, pi->moveAngles);
    if (pi->newModel)
    {
        PreviewStartModel(pi, legsAnim, torsoAnim, weaponNumber);
        return;
    }
    // Three cases: -1 cancels a waiting change, 0 leaves it as it is, and any other number queues
    // that weapon for 250 units of the preview clock.
    if (weaponNumber == -1)
    {
        pi->pendingWeapon = -1;
    }
    else if (weaponNumber != 0)
    {
        pi->pendingWeapon = weaponNumber;
        pi->weaponTimer = PreviewLater(250);
    }
    pi->weapon = pi->lastWeapon;
    // One part in the death animation is enough to put both parts into it.
    if (legsAnim == PREVIEW_BOTH_DEATH1 || torsoAnim == PREVIEW_BOTH_DEATH1)
    {
        // dead: no weapon, both parts in the death animation
        pi->weapon = 0;
        VKR_UI_PlayerInfo_SetWeapon(pi, 0);
        PreviewStartAnimations(pi, PREVIEW_BOTH_DEATH1, PREVIEW_BOTH_DEATH1);
        return;
    }
    PreviewRequestLegs(pi, legsAnim);
    PreviewRequestTorso(pi, torsoAnim);
}

static playerInfo_t previewInfo;
static vec3_t previewMoveAngles;
static kboolean previewUpdated = kfalse;
static kboolean previewK3 = kfalse;

void UI_PreviewForceUpdate(void)
{
    // Needed after changes that UI_DrawPlayerModel does not track itself, such as a new team_model
    // value; the next draw then reloads the figure.
    previewUpdated = kfalse;
}

static void PreviewTrack(const char* cvar, const char* previous)
{
    int value = PreviewCvarInt(cvar);
    // The second cvar remembers the value last seen. When mp_weapon goes from 3 to 8,
    // ui_prevWeapon becomes 8, so the figure is rebuilt once and not on every draw.
    if (value != PreviewCvarInt(previous))
    {
        trap_Cvar_Set(previous, va("%i", value));
        previewUpdated = kfalse;
    }
}

void UI_DrawPlayerModel(float x, float y, float w, float h)
{
    char model[MAX_QPATH];
    if (PreviewCvarInt("ui_K3Model") == 0)
    {
        trap_Cvar_VariableStringBuffer("team_model", model, sizeof(model));
        // The flag remembers where the model name came from last time, so switching ui_K3Model in
        // either direction forces one rebuild.
        if (previewK3)
        {
            previewK3 = kfalse;
            previewUpdated = kfalse;
        }
    }
    else
    {
        K_strncpyz(model, PreviewCvarInt("mp_team") == 1 ? "multi" : "multi_axis", sizeof(model));
        if (!previewK3)
        {
            previewK3 = ktrue;
            previewUpdated = kfalse;
        }
    }
    // One degree per call, so the turning speed follows the menu's frame rate. The angle lives
    // outside previewInfo and therefore survives a rebuild.
    previewMoveAngles[1] += 1.0f;
    PreviewTrack("mp_team", "ui_prevTeam");
    PreviewTrack("mp_playerType", "ui_prevClass");
    PreviewTrack("mp_weapon", "ui_prevWeapon");
    // The cvar checks must come before this test, so that a change shows in the same frame.
    if (!previewUpdated)
    {
        std::memset(&previewInfo, 0, sizeof(previewInfo));
        // With the viewer looking along yaw 0, a yaw of 180 would face him squarely, so 170 stands
        // slightly turned.
        const vec3_t viewAngles = {0, 170, 0};
        UI_PlayerInfo_SetModel(&previewInfo, model);
        UI_PlayerInfo_SetInfo(&previewInfo, PREVIEW_LEGS_IDLE, PREVIEW_TORSO_STAND, viewAngles,
                              previewMoveAngles, -1, kfalse);
        // Set even when loading failed, so a missing model is not searched for again on every
        // frame.
        previewUpdated = ktrue;
    }
    // UI_PlayerInfo_SetInfo runs only on a rebuild, so the growing turn has to be copied in on
    // each call.
    VectorCopy(previewMoveAngles, previewInfo.moveAngles);
    // The preview clock runs at half speed, so a delay of 250 on it lasts about half a second.
    UI_DrawPlayer(x, y, w, h, &previewInfo, uiInfo.uiDC.realTime / 2);
}
