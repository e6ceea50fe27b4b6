/*
 * Plays the module's side of the framework for tests: it fills the display context with host calls
 * and small adapters, then loads menus and runs scripts against it. Adapters that report to the
 * module append to global lists, which SetUp empties because they outlive each fixture. A test
 * works in its own temporary folder, with the game files and the write folder under it, and
 * TearDown removes the lot. The host entry point must be set before anything that makes a host
 * call.
 */
#include "menu_test_support.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

#include "menu_dump.h"

namespace
{
std::vector<std::string> g_moduleScripts;
std::vector<std::string> g_feederSelections;

void quietOutput(void*, const std::string&) {}

// the rest of the script line the module's handler would read
void testRunScript(const char** p)
{
    // Reads up to the end of the line or through the next semicolon, which is kept as a word. The
    // caller's pointer moves along, so for "foo 1 ; bar" the entry is "foo 1 ;" and bar is left to
    // be read next.
    std::string words;
    for (;;)
    {
        const char* token = COM_ParseExt(p, kfalse);
        if (!token || !token[0])
            break;
        if (!words.empty())
            words += ' ';
        words += token;
        if (!strcmp(token, ";"))
            break;
    }
    g_moduleScripts.push_back(words);
}

// Feeder numbers arrive as floats; the cast makes feeder 5 with row 2 read "5:2" without decimals.
void testFeederSelection(float feeder, int index)
{
    g_feederSelections.push_back(std::to_string((int)feeder) + ":" + std::to_string(index));
}

void testDrawHandlePic(float x, float y, float w, float h, qhandle_t asset)
{
    // Converts the rectangle in place before the host call, so the recorder gets the adjusted
    // values. The drawStretchPic slot goes to the host directly, without this step.
    AdjustFrom640(&x, &y, &w, &h);
    trap_R_DrawStretchPic(x, y, w, h, 0, 0, 1, 1, asset);
}

void testSetColor(const vec4_t v)
{
    trap_R_SetColor(v);
}

qhandle_t testRegisterShaderNoMip(const char* p)
{
    return trap_R_RegisterShaderNoMip(p);
}

void testStopCinematic(int handle)
{
    trap_CIN_StopCinematic(handle);
}

int testPlayCinematic(const char* name, float x, float y, float w, float h)
{
    return trap_CIN_PlayCinematic(name, (int)x, (int)y, (int)w, (int)h, 0);
}

const char* testTranslate(const char* text)
{
    return text;
}

// the whole file through the host's file calls, or "" (as the module's text loader)
const char* testFileText(const char* name)
{
    // One static buffer serves every call, so the returned text lasts only until the next one;
    // copy it to keep it.
    static char buffer[16384];
    fileHandle_t f;
    int len = trap_FS_FOpenFile(name, &f, FS_READ);
    buffer[0] = '\0';
    if (!f)
        return buffer;
    // A length that leaves no room for the terminator counts as empty, so the longest file
    // returned has 16383 bytes. The file is still closed below.
    if (len < 0 || len >= (int)sizeof(buffer))
        len = 0;
    trap_FS_Read(buffer, len, f);
    buffer[len] = '\0';
    trap_FS_FCloseFile(f);
    return buffer;
}

void testPrint(const char* msg, ...)
{
    Com_Printf("%s", msg);
}
} // namespace

std::vector<std::string>& MenuTest_ModuleScripts()
{
    return g_moduleScripts;
}

std::vector<std::string>& MenuTest_FeederSelections()
{
    return g_feederSelections;
}

void MenuTest_FillDisplayContext(displayContextDef_t* d, int vidWidth, int vidHeight)
{
    // Starts from zero, so slots not listed here are null and earlier values such as the time and
    // cursor are lost. The drawing slots have to be filled again after every call.
    memset(d, 0, sizeof(*d));
    d->registerShaderNoMip = testRegisterShaderNoMip;
    d->setColor = testSetColor;
    d->drawHandlePic = testDrawHandlePic;
    d->drawStretchPic = trap_R_DrawStretchPic;
    d->registerModel = trap_R_RegisterModel;
    d->modelBounds = trap_R_ModelBounds;
    d->registerFont = trap_R_RegisterFont;
    d->runScript = testRunScript;
    d->getCVarString = trap_Cvar_VariableStringBuffer;
    d->getCVarValue = trap_Cvar_VariableValue;
    d->setCVar = trap_Cvar_Set;
    d->setOverstrikeMode = trap_Key_SetOverstrikeMode;
    d->getOverstrikeMode = trap_Key_GetOverstrikeMode;
    d->startLocalSound = trap_S_StartLocalSound;
    d->fileText = testFileText;
    d->feederSelection = testFeederSelection;
    d->translateString = testTranslate;
    d->keynumToStringBuf = trap_Key_KeynumToStringBuf;
    d->getBindingBuf = trap_Key_GetBindingBuf;
    d->getKeysForBinding = trap_Key_KeysForBinding;
    d->keyIsDown = trap_Key_IsDown;
    d->setBinding = trap_Key_SetBinding;
    d->executeText = trap_Cmd_ExecuteText;
    d->Print = testPrint;
    d->registerSound = trap_S_RegisterSound;
    d->startBackgroundTrack = trap_S_StartBackgroundTrack;
    d->stopBackgroundTrack = trap_S_StopBackgroundTrack;
    d->playCinematic = testPlayCinematic;
    d->stopCinematic = testStopCinematic;
    d->getConfigString = trap_GetConfigString;
    d->glconfig.vidWidth = vidWidth;
    d->glconfig.vidHeight = vidHeight;
    // Scale from the 640x480 menu space to the video size: 1920x1080 gives 3 and 2.25.
    d->xscale = (float)vidWidth / 640.0f;
    d->yscale = (float)vidHeight / 480.0f;
    d->Assets.fadeClamp = 1.0f;
    d->Assets.fadeCycle = 1;
    d->Assets.fadeAmount = 0.1f;
}

std::string MenuTest_TempDir()
{
    // mkdtemp writes the chosen name over the X characters, so this must be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/menu_test_XXXXXX";
    const char* dir = mkdtemp(pattern);
    return dir ? dir : "";
}

void MenuTest_WriteFile(const std::string& path, const std::string& text)
{
    std::string folder = path.substr(0, path.rfind('/'));
    // An output stream does not create folders, so the path up to the last slash is made first.
    std::string cmd = "mkdir -p '" + folder + "'";
    if (std::system(cmd.c_str()) != 0)
        ADD_FAILURE() << "could not make " << folder;
    std::ofstream out(path, std::ios::binary);
    out << text;
}

void MenuHostTest::SetUp()
{
    home = MenuTest_TempDir();
    ASSERT_FALSE(home.empty());
    gameDir = home + "/game";
    ASSERT_EQ(mkdir(gameDir.c_str(), 0700), 0);
    host.setOutput(quietOutput, nullptr);
    host.setRoots(MENU_DATA_DIR, gameDir, home + "/write");
    // Points the module's host-call wrappers at this host; the trap calls below depend on it.
    dllEntry((uiSyscall_t)HostMenu::systemCall);
    g_moduleScripts.clear();
    g_feederSelections.clear();
    UI_SetFrameworkModuleServices(nullptr);
    // Fills dc before Init_Display hands it to the framework.
    setVideo(640, 480);
    host.runGuarded(
        [&]
        {
            Init_Display(&dc);
            VKR_ModernUIReset();
            VKR_ViewportSetDrawMode(VKR_VIEWPORT_MENU);
            vkrMenuViewportPaintMenu = nullptr;
            g_editingField = kfalse;
            g_editItem = nullptr;
            String_Init();
        });
}

void MenuHostTest::TearDown()
{
    // Files are closed before their folder is removed.
    host.files().closeAll();
    if (std::system(("rm -rf '" + home + "'").c_str()) != 0)
        ADD_FAILURE() << "could not remove " << home;
}

void MenuHostTest::writeGameFile(const std::string& path, const std::string& text)
{
    MenuTest_WriteFile(gameDir + "/" + path, text);
}

void MenuHostTest::writeHomeFile(const std::string& path, const std::string& text)
{
    MenuTest_WriteFile(home + "/write/" + path, text);
}

bool MenuHostTest::homeFileExists(const std::string& path) const
{
    // Asks the file system directly, not the host, so it shows what really reached the disk. A
    // folder of that name also counts.
    struct stat st;
    return stat((home + "/write/" + path).c_str(), &st) == 0;
}

std::string MenuHostTest::readHomeFile(const std::string& path) const
{
    // A missing file reads as "", the same as an empty one; homeFileExists tells them apart.
    std::ifstream in(home + "/write/" + path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void MenuHostTest::setVideo(int width, int height)
{
    host.setVideoSize(width, height);
    MenuTest_FillDisplayContext(&dc, width, height);
}

bool MenuHostTest::loadMenuFile(const std::string& path)
{
    bool opened = false;
    host.runGuarded(
        [&]
        {
            int handle = trap_PC_LoadSource(path.c_str());
            // Leaves only the lambda; opened stays false and becomes the result.
            if (!handle)
                return;
            opened = true;
            pc_token_t token;
            while (trap_PC_ReadToken(handle, &token))
            {
                // Menu_New consumes each menu's own braces, so a closing brace seen here ends the
                // file's outer block. Other words at this level are skipped.
                if (token.string[0] == '}')
                    break;
                if (!K_stricmp(token.string, "menudef"))
                    Menu_New(handle);
            }
            trap_PC_FreeSource(handle);
        });
    return opened;
}

void MenuHostTest::runMenuScript(const std::string& menuName, const std::string& script,
                                 kboolean* abortFlag)
{
    host.runGuarded(
        [&]
        {
            menuDef_t* menu = Menus_FindByName(menuName.c_str());
            // The script runs for a blank local item whose only set field is its parent, so
            // commands can reach the menu but find no item data. The parent is null when no menu
            // has that name.
            itemDef_t stand = {};
            stand.parent = menu;
            Item_RunScript(&stand, abortFlag, script.c_str());
        });
}

std::string MenuHostTest::dumpMenus() const
{
    return MenuTest_DumpMenus();
}
