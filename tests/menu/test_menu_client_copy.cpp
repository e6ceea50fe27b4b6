// The client module's copy of the framework: it reads the switch file but chooses no
// backdrop, themes only inside a menu viewport scope, and offers menu rectangles to the
// HUD viewport before its own wide fit. The host calls are the test's own.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "ui_shared.h"
#include "ui_traps.h"

namespace
{
std::map<std::string, std::string> g_clientFiles;
std::string g_openFile;
std::vector<std::string> g_registered;
int g_remaps = 0;
int g_scopeOpen = 0;
int g_hudAdjusts = 0;

int clientScopeActive(void)
{
    return g_scopeOpen;
}

// a HUD viewport that maps everything by doubling it while the scope is open
int clientHudAdjust(float* x, float* y, float* w, float* h, int vkrCanvas)
{
    EXPECT_EQ(vkrCanvas, 1);
    g_hudAdjusts++;
    if (!g_scopeOpen)
        return 0;
    *x *= 2;
    *y *= 2;
    *w *= 2;
    *h *= 2;
    return 1;
}

float clientCvarValue(const char*)
{
    return 0.0f;
}

class ClientCopyTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        g_clientFiles.clear();
        g_registered.clear();
        g_remaps = 0;
        g_scopeOpen = 0;
        g_hudAdjusts = 0;
        memset(&dc, 0, sizeof(dc));
        dc.getCVarValue = clientCvarValue;
        dc.glconfig.vidWidth = 1920;
        dc.glconfig.vidHeight = 1080;
        dc.xscale = 3.0f;
        dc.yscale = 2.25f;
        Init_Display(&dc);
        vkrClientViewportServices_t services = {clientScopeActive, clientHudAdjust};
        VKR_SetClientViewportServices(&services);
        VKR_ModernUIReset();
    }
    void TearDown() override { VKR_SetClientViewportServices(nullptr); }

    displayContextDef_t dc;
};
} // namespace

// the client's host calls, answered from the test's files
int trap_FS_FOpenFile(const char* qpath, fileHandle_t* f, fsMode_t mode)
{
    auto it = g_clientFiles.find(qpath);
    if (mode != FS_READ || it == g_clientFiles.end())
    {
        *f = 0;
        return -1;
    }
    g_openFile = it->second;
    *f = 1;
    return (int)it->second.size();
}

void trap_FS_Read(void* buffer, int len, fileHandle_t)
{
    memcpy(buffer, g_openFile.data(), (size_t)len);
}

void trap_FS_FCloseFile(fileHandle_t) {}

void trap_Cvar_Register(vmCvar_t* cvar, const char* var_name, const char* value, int)
{
    g_registered.push_back(var_name);
    if (cvar)
    {
        memset(cvar, 0, sizeof(*cvar));
        cvar->value = (float)atof(value);
    }
}

void trap_Cvar_Update(vmCvar_t*) {}

void trap_R_RemapShader(const char*, const char*, const char*)
{
    g_remaps++;
}

TEST_F(ClientCopyTest, ReadsTheSwitchButChoosesNoBackdrop)
{
    g_clientFiles["vkr2_ui/runtime.cfg"] = "VKR2_MODERN_UI 1\n";
    g_clientFiles["vkr2_ui/backgrounds/runtime.cfg"] = "VKR2_BACKGROUNDS 1\n";
    EXPECT_TRUE(VKR_ModernUIEnabled());
    EXPECT_EQ(g_remaps, 0);
    for (const std::string& name : g_registered)
        EXPECT_NE(name.rfind("ui_background", 0), 0u) << name;
}

TEST_F(ClientCopyTest, ThemesOnlyInsideAMenuViewportScope)
{
    g_clientFiles["vkr2_ui/runtime.cfg"] = "VKR2_MODERN_UI 1\n";
    ASSERT_TRUE(VKR_ModernUIEnabled());
    vec4_t grey = {0.8f, 0.8f, 0.8f, 1.0f};
    vec4_t out;
    vec4_t wash, edge, rim, accent;

    VKR_ModernThemeColor(grey, out, 0);
    EXPECT_FLOAT_EQ(out[0], 0.8f);
    EXPECT_FALSE(VKR_ModernThemeFocusColors(wash, edge, rim, accent));

    // inside the scope the layer themes, here with the default preset 0 (text unchanged)
    g_scopeOpen = 1;
    EXPECT_TRUE(VKR_ModernThemeFocusColors(wash, edge, rim, accent));
    EXPECT_FLOAT_EQ(wash[3], 0.14f);
}

TEST_F(ClientCopyTest, MenuRectanglesGoThroughTheHudViewportFirst)
{
    float x = 10, y = 20, w = 30, h = 40;
    g_scopeOpen = 1;
    AdjustFrom640(&x, &y, &w, &h);
    EXPECT_EQ(g_hudAdjusts, 1);
    EXPECT_FLOAT_EQ(x, 20);
    EXPECT_FLOAT_EQ(h, 80);

    // without the scope the classic mapping follows: 1920 x 1080 is a 16:9 screen
    g_scopeOpen = 0;
    x = 10, y = 20, w = 30, h = 40;
    AdjustFrom640(&x, &y, &w, &h);
    EXPECT_EQ(g_hudAdjusts, 2);
    EXPECT_NEAR(x, 10 * 2.25f, 1e-3);
    EXPECT_NEAR(y, 20 * 2.25f, 1e-3);
}
