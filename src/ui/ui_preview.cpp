// The player preview: a soldier of the chosen side, class and weapon standing in a menu
// rectangle, drawn as a small scene of its own.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "ui_local.h"
#include "ui_scene.h"

#define PREVIEW_MAX_ANIMS   130
#define PREVIEW_ANIM_FILE   19999
#define PREVIEW_LEGS_IDLE   115
#define PREVIEW_TORSO_STAND 54
#define PREVIEW_RF_FLAGS    48

typedef struct
{
    int firstFrame;
    int numFrames;
    int loopFrames;
    int frameLerp;
    int initialLerp;
    int moveSpeed;
    int animBlend;
    int duration;
} previewAnim_t;

typedef struct
{
    qhandle_t legsModel, torsoModel, headModel, weaponModel, barrelModel, flashModel;
    qhandle_t backpackModel, helmetModel;
    qhandle_t legsSkin, torsoSkin, headSkin;
    previewAnim_t animations[PREVIEW_MAX_ANIMS];
    int numAnimations;
    int version;
    kboolean isSkeletal;
    vec3_t viewAngles;
    vec3_t moveAngles;
    vec3_t flashDlightColor;
    int currentWeapon;
} previewInfo_t;

typedef struct
{
    int weapon;
    const char* model;
} previewItem_t;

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
    const char* word;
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

static void VKR_UI_PlayerInfo_SetWeapon(previewInfo_t* pi, int weapon)
{
    pi->currentWeapon = weapon;
    pi->flashModel = pi->weaponModel = pi->barrelModel = 0;
    const char* path = nullptr;
    if (weapon == 65)
    {
        pi->weaponModel = trap_R_RegisterModel("models/multiplayer/panzerfaust/multi_pf.md3");
    }
    else if (weapon != 0)
    {
        pi->weaponModel = PreviewWeaponModel(weapon, &path);
        if (!pi->weaponModel)
        {
            pi->weaponModel = PreviewWeaponModel(3, &path);
        }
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
    float g = weapon == 4 ? 0.7f : (weapon == 66 ? 0.6f : 1.0f);
    VectorSet(pi->flashDlightColor, weapon == 66 ? 0.6f : 1.0f, g,
              weapon == 4 ? 0.5f : (weapon == 66 ? 1.0f : 1.0f));
}

// ---- animation file

static bool PreviewParseAnimations(previewInfo_t* pi, const char* text)
{
    const char* p = text;
    COM_BeginParseSession("AnimParseAnimConfig");
    const char* token = nullptr;
    bool pending = false;
    while (true)
    {
        token = COM_Parse(&p);
        if (!token[0])
        {
            return false;
        }
        if (!K_stricmp(token, "version"))
        {
            pi->version = atoi(COM_Parse(&p));
        }
        else if (!K_stricmp(token, "skeletal"))
        {
            pi->isSkeletal = ktrue;
        }
        else if (!K_stricmp(token, "STARTANIMS"))
        {
            break;
        }
        else if (pi->version <= 1 && token[0] >= '0' && token[0] <= '9')
        {
            pending = true;
            break;
        }
    }
    for (int j = 0; j < PREVIEW_MAX_ANIMS; j++)
    {
        if (!pending)
        {
            token = COM_Parse(&p);
        }
        pending = false;
        if (!token[0] || !K_stricmp(token, "ENDANIMS"))
        {
            break;
        }
        if (pi->version >= 2)
        {
            token = COM_ParseExt(&p, kfalse);
        }
        previewAnim_t* a = &pi->animations[j];
        a->firstFrame = atoi(token);
        a->numFrames = atoi(COM_ParseExt(&p, kfalse));
        a->loopFrames = atoi(COM_ParseExt(&p, kfalse));
        int fps = atoi(COM_ParseExt(&p, kfalse));
        a->moveSpeed = atoi(COM_ParseExt(&p, kfalse));
        a->animBlend = atoi(COM_ParseExt(&p, kfalse));
        a->frameLerp = a->initialLerp = 1000 / (fps ? fps : 1);
        a->duration = a->animBlend + a->initialLerp + a->numFrames * a->frameLerp;
        pi->numAnimations = j + 1;
    }
    return true;
}

static bool PreviewLoadAnimations(previewInfo_t* pi, const char* model)
{
    static char text[PREVIEW_ANIM_FILE];
    std::memset(pi->animations, 0, sizeof(pi->animations));
    const char* path = va("models/players/%s/korvanim.cfg", model);
    fileHandle_t f;
    int len = trap_FS_FOpenFile(path, &f, FS_READ);
    if (len <= 0 || !f)
    {
        Com_Printf("Failed to load animation file %s\n", UI_ConsoleSafe(path));
        return false;
    }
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

static bool PreviewRegisterSkins(previewInfo_t* pi, const char* model, const char* skin)
{
    pi->legsSkin = pi->torsoSkin =
        trap_R_RegisterSkin(va("models/players/%s/body_%s.skin", model, skin));
    pi->headSkin = trap_R_RegisterSkin(va("models/players/%s/head_%s.skin", model, skin));
    return pi->legsSkin && pi->torsoSkin && pi->headSkin;
}

static bool PreviewRegisterModel(previewInfo_t* pi, const char* name)
{
    pi->torsoModel = pi->headModel = 0;
    if (!name[0])
    {
        return false;
    }
    char model[64];
    K_strncpyz(model, name, sizeof(model));
    if (char* slash = strchr(model, '/'))
    {
        *slash = '\0';
    }
    VKR_UI_PlayerInfo_SetWeapon(pi, PreviewCvarInt("mp_weapon"));
    bool allied = !strcmp(name, "multi");
    const previewClass_t* cls = PreviewClass(PreviewCvarInt("mp_playerType"));
    char skin[64];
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
    pi->backpackModel = trap_R_RegisterModel(
        va("models/players/%s/%s", model, allied ? cls->alliedBackpack : cls->axisBackpack));
    pi->helmetModel = trap_R_RegisterModel(
        va("models/players/%s/%s", model, allied ? cls->alliedHelmet : cls->axisHelmet));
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
    std::memset(entity, 0, sizeof(*entity));
    entity->hModel = model;
    entity->renderfx = PREVIEW_RF_FLAGS;
    VectorCopy(lightOrigin, entity->lightingOrigin);
    PreviewOnTag(entity, parent, tag);
    trap_R_AddRefEntityToScene(entity);
}

static void PreviewDraw(float x, float y, float w, float h, previewInfo_t* pi, int time)
{
    if (!pi->legsModel || !pi->torsoModel || !pi->headModel || !pi->animations[0].numFrames)
    {
        return;
    }
    UI_AdjustFrom640(&x, &y, &w, &h);
    refdef_t refdef;
    std::memset(&refdef, 0, sizeof(refdef));
    refdef.rdflags = RDF_NOWORLDMODEL;
    AxisClear(refdef.viewaxis);
    refdef.x = (int)x;
    refdef.y = (int)y;
    refdef.width = (int)w;
    refdef.height = (int)h;
    refdef.fov_x = (float)(int)(w / 640.0f * 90.0f);
    float xx = w / tanf(refdef.fov_x / 360.0f * (float)M_PI);
    refdef.fov_y = atan2f(h, xx) * 360.0f / (float)M_PI;
    refdef.time = time;
    vec3_t origin = {56.56f / tanf(refdef.fov_x / 2.0f * (float)M_PI / 180.0f), 0.0f, -4.0f};
    trap_R_ClearScene();

    vec3_t headAngles = {pi->viewAngles[0], AngleMod(pi->viewAngles[1]), pi->viewAngles[2]};
    refEntity_t body;
    std::memset(&body, 0, sizeof(body));
    body.hModel = pi->legsModel;
    body.customSkin = pi->legsSkin;
    body.renderfx = PREVIEW_RF_FLAGS;
    VectorCopy(origin, body.origin);
    VectorCopy(origin, body.lightingOrigin);
    vec3_t legsAngles = {0.0f, headAngles[1], 0.0f};
    vec3_t bodyAngles;
    AnglesSubtract(legsAngles, pi->moveAngles, bodyAngles);
    AnglesToAxis(bodyAngles, body.axis);
    AxisCopy(body.axis, body.torsoAxis);
    trap_R_AddRefEntityToScene(&body);

    refEntity_t head;
    std::memset(&head, 0, sizeof(head));
    head.hModel = pi->headModel;
    head.customSkin = pi->headSkin;
    head.renderfx = PREVIEW_RF_FLAGS;
    VectorCopy(origin, head.lightingOrigin);
    PreviewOnTag(&head, &body, "tag_head");
    trap_R_AddRefEntityToScene(&head);

    refEntity_t attached;
    if (pi->currentWeapon && pi->weaponModel)
    {
        PreviewAttach(&attached, pi->weaponModel, &body, "tag_weapon", origin);
    }
    if (pi->backpackModel)
    {
        PreviewAttach(&attached, pi->backpackModel, &body, "tag_back", origin);
    }
    if (pi->helmetModel)
    {
        PreviewAttach(&attached, pi->helmetModel, &head, "tag_mouth", origin);
    }
    vec3_t light;
    VectorSet(light, origin[0] - 100, origin[1] + 100, origin[2] + 100);
    trap_R_AddLightToScene(light, 1000, 1, 1, 1, 1, 0, 0);
    VectorSet(light, origin[0] - 200, origin[1], origin[2]);
    trap_R_AddLightToScene(light, 1000, 1, 1, 1, 1, 0, 0);
    trap_R_RenderScene(&refdef);
}

static previewInfo_t previewInfo;
static vec3_t previewMoveAngles;
static kboolean previewUpdated = kfalse;
static kboolean previewK3 = kfalse;

void UI_PreviewForceUpdate(void)
{
    previewUpdated = kfalse;
}

static void PreviewTrack(const char* cvar, const char* previous)
{
    int value = PreviewCvarInt(cvar);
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
    previewMoveAngles[1] += 1.0f;
    PreviewTrack("mp_team", "ui_prevTeam");
    PreviewTrack("mp_playerType", "ui_prevClass");
    PreviewTrack("mp_weapon", "ui_prevWeapon");
    if (!previewUpdated)
    {
        std::memset(&previewInfo, 0, sizeof(previewInfo));
        VectorSet(previewInfo.viewAngles, 0, 170, 0);
        PreviewRegisterModel(&previewInfo, model);
        previewUpdated = ktrue;
    }
    VectorCopy(previewMoveAngles, previewInfo.moveAngles);
    PreviewDraw(x, y, w, h, &previewInfo, uiInfo.uiDC.realTime / 2);
}
