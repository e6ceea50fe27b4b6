// Video modes: the host's modes plus the wide modes 12..22 through "r_mode" -1 and a custom
// size, and the saved copy the video menu restores when a change is not confirmed.
#include "ui_local.h"

// Reads, applies, saves and restores the video mode through cvars, which hold all the state
// between calls. Modes below 12 go to "r_mode" as they are; wide modes are translated to a size
// and back with one table. VKR_UI_SaveVideoMode has to run before a change, and
// VKR_UI_ResetVideoMode uses up that copy: an empty "r_oldMode" means there is nothing to restore.
#define VKR_FIRST_TABLE_MODE 3
#define VKR_FIRST_WIDE_MODE  12
#define VKR_LAST_WIDE_MODE   22
#define VKR_LAST_16_9_MODE   16

typedef struct
{
    int width;
    int height;
} vkrResolution_t;

// modes 3..22, entry = mode - 3
static const vkrResolution_t resolutions[] = {
    {640, 480},   {800, 600},  {960, 720},  {1024, 768},  {1152, 864},  {1280, 1024}, {1600, 1200},
    {2048, 1536}, {856, 480},  {1024, 576}, {1280, 720},  {1360, 768},  {1600, 900},  {1920, 1080},
    {1024, 640},  {1280, 800}, {1440, 900}, {1600, 1000}, {1680, 1050}, {1920, 1200},
};

static int VKR_CvarInt(const char* name)
{
    return UI_FloatToInt(trap_Cvar_VariableValue(name));
}

// Finds the mode number behind a custom size: 1280 by 720 matches entry 10 and returns 13. -1
// means a custom size outside the wide entries.
int VKR_UI_GetVideoMode(void)
{
    int mode = VKR_CvarInt("r_mode");
    if (mode != -1)
    {
        return mode;
    }
    int width = VKR_CvarInt("r_customwidth");
    int height = VKR_CvarInt("r_customheight");
    for (int m = VKR_FIRST_WIDE_MODE; m <= VKR_LAST_WIDE_MODE; m++)
    {
        const vkrResolution_t* r = &resolutions[m - VKR_FIRST_TABLE_MODE];
        if (r->width == width && r->height == height)
        {
            return m;
        }
    }
    return -1;
}

int VKR_UI_ApplyVideoMode(int mode)
{
    if (mode < VKR_FIRST_WIDE_MODE)
    {
        trap_Cvar_SetValue("r_mode", (float)mode);
        return 1;
    }
    // Going past the last mode starts over at the first wide one, so 23 becomes 12.
    if (mode > VKR_LAST_WIDE_MODE)
    {
        mode = VKR_FIRST_WIDE_MODE;
    }
    const vkrResolution_t* r = &resolutions[mode - VKR_FIRST_TABLE_MODE];
    trap_Cvar_SetValue("r_mode", -1);
    trap_Cvar_SetValue("r_customwidth", (float)r->width);
    trap_Cvar_SetValue("r_customheight", (float)r->height);
    trap_Cvar_SetValue("cg_aspectMode", mode <= VKR_LAST_16_9_MODE ? 0.0f : 1.0f);
    return 1;
}

void VKR_UI_SaveVideoMode(void)
{
    trap_Cvar_SetValue("r_oldMode", (float)VKR_UI_GetVideoMode());
    trap_Cvar_SetValue("ui_oldCustomWidth", trap_Cvar_VariableValue("r_customwidth"));
    trap_Cvar_SetValue("ui_oldCustomHeight", trap_Cvar_VariableValue("r_customheight"));
    trap_Cvar_SetValue("ui_oldAspectMode", trap_Cvar_VariableValue("cg_aspectMode"));
    trap_Cvar_SetValue("ui_oldCustomAspect", trap_Cvar_VariableValue("r_customaspect"));
}

void VKR_UI_ResetVideoMode(void)
{
    char oldMode[32];
    trap_Cvar_VariableStringBuffer("r_oldMode", oldMode, sizeof(oldMode));
    if (!oldMode[0])
    {
        return;
    }
    int mode = atoi(oldMode);
    // A saved -1 is a custom size without a mode number, so the size and aspect cvars are put back
    // directly.
    if (mode == -1)
    {
        trap_Cvar_SetValue("r_customwidth", trap_Cvar_VariableValue("ui_oldCustomWidth"));
        trap_Cvar_SetValue("r_customheight", trap_Cvar_VariableValue("ui_oldCustomHeight"));
        trap_Cvar_SetValue("r_customaspect", trap_Cvar_VariableValue("ui_oldCustomAspect"));
        trap_Cvar_SetValue("r_mode", -1);
    }
    else
    {
        VKR_UI_ApplyVideoMode(mode == 0 ? VKR_FIRST_TABLE_MODE : mode);
    }
    // Comes last because VKR_UI_ApplyVideoMode sets cg_aspectMode itself for wide modes.
    trap_Cvar_SetValue("cg_aspectMode", trap_Cvar_VariableValue("ui_oldAspectMode"));
    trap_Cvar_Set("r_oldMode", "");
}
