// The stand-in host's menu side: loading the menu module, the call convention with its
// -1337 marker, and the host calls the framework relies on.
#include "menu_test_support.h"

namespace
{
// Checks the host that stands behind the menu module, mostly by calling the module's trap_
// wrappers and then reading what the host recorded: cvars, commands, bindings, sounds, files and
// render calls. A few tests go below the wrappers, through systemCall, which needs the marker
// after the last argument, or through dispatch, which takes a plain argument array. Calls that
// break the convention are collected in the fault list rather than stopping the test, so several
// tests compare its size before and after.
class MenuHostCallTest : public MenuHostTest
{
};
} // namespace

TEST_F(MenuHostCallTest, LoadsTheMenuModuleAndCallsItsEntryPoints)
{
    // A host of its own is used for loading, so the result does not depend on what the fixture has
    // already set up.
    HostMenu loaded;
    ASSERT_TRUE(loaded.loadModule(UI_FILE)) << loaded.consoleText();
    EXPECT_EQ(loaded.callModule(UI_GETAPIVERSION), UI_API_VERSION);
    EXPECT_EQ(loaded.callModule(11), -1); // not a command of the module
    EXPECT_TRUE(loaded.faults().empty());
}

TEST_F(MenuHostCallTest, CallsWithoutTheMarkerAreNotCarriedOut)
{
    host.cvars().set("ui_x", "1", HOST_SET_MODULE);
    // UI_CVAR_SET takes two arguments: a third value where the marker belongs
    HostMenu::systemCall(UI_CVAR_SET, (intptr_t) "ui_x", (intptr_t) "2", (intptr_t)5);
    EXPECT_EQ(host.cvars().string("ui_x"), "1");
    // The refused call leaves exactly one fault, and the cvar above still holds its old value: the
    // marker is checked before the call is carried out.
    ASSERT_EQ(host.faults().size(), 1u);
    EXPECT_NE(host.faults()[0].find("-1337 does not follow argument 2"), std::string::npos);

    // an unknown number is a fault too
    HostMenu::systemCall(21, (intptr_t)UI_SYSCALL_TERMINATOR);
    EXPECT_EQ(host.faults().size(), 2u);

    // the module's own wrappers always pass it
    trap_Cvar_Set("ui_x", "3");
    EXPECT_EQ(host.cvars().string("ui_x"), "3");
    // The count has not moved since the unknown number, so the wrapper's call was accepted as well
    // as carried out.
    EXPECT_EQ(host.faults().size(), 2u);
}

TEST_F(MenuHostCallTest, CvarCallsKeepTheirBuffersTerminated)
{
    host.cvars().set("long", "abcdefghij", HOST_SET_MODULE);
    char buf[6];
    // Filling the buffer with a nonzero byte means that a missing terminator can't pass unnoticed.
    // Of ten characters five fit in six bytes, with the last byte left for the terminator.
    memset(buf, 'z', sizeof(buf));
    trap_Cvar_VariableStringBuffer("long", buf, sizeof(buf));
    EXPECT_STREQ(buf, "abcde");
    EXPECT_FLOAT_EQ(trap_Cvar_VariableValue("missing"), 0.0f);

    trap_Cvar_SetValue("f", -1.0f);
    // A whole number is written without decimals, so -1.0f becomes "-1".
    EXPECT_EQ(host.cvars().string("f"), "-1");
    EXPECT_FLOAT_EQ(trap_Cvar_VariableValue("f"), -1.0f);

    vmCvar_t mirror;
    trap_Cvar_Register(&mirror, "ui_reg", "7", 1);
    EXPECT_EQ(mirror.integer, 7);
    host.cvars().set("ui_reg", "8", HOST_SET_MODULE);
    // The mirror is the module's own copy of the cvar; it is refreshed by this call after the host
    // has changed the value to 8.
    trap_Cvar_Update(&mirror);
    EXPECT_STREQ(mirror.string, "8");
    // The 1 passed at registration is the archive flag, and it must survive the later set from the
    // host side.
    EXPECT_EQ(host.cvars().find("ui_reg")->flags & HOST_CVAR_ARCHIVE, HOST_CVAR_ARCHIVE);
}

TEST_F(MenuHostCallTest, CommandBufferHasThreeModes)
{
    trap_Cmd_ExecuteText(EXEC_APPEND, "b ; ");
    trap_Cmd_ExecuteText(EXEC_INSERT, "a ; ");
    trap_Cmd_ExecuteText(EXEC_NOW, "now\n");
    trap_Cmd_ExecuteText(EXEC_APPEND, "c\n");
    // Insert goes ahead of what is waiting, append goes behind it, and the EXEC_NOW text never
    // enters the buffer.
    EXPECT_EQ(host.commandBuffer(), "a ; b ; c\n");
    ASSERT_EQ(host.commands().size(), 4u);
    // The command list keeps the order of the calls, not of execution, so the third call is at
    // index 2.
    EXPECT_EQ(host.commands()[2].when, EXEC_NOW);
    EXPECT_EQ(host.commands()[2].text, "now\n");
}

TEST_F(MenuHostCallTest, PrecompilerFollowsIncludesAndDefinesWithLineNumbers)
{
    writeGameFile("ui/inc.h", "#define WIDTH 320\n#define NAME \"menu\"\n");
    writeGameFile("ui/top.menu", "#include \"ui/inc.h\"\n\nrect WIDTH - 4\nname NAME\n");
    int handle = trap_PC_LoadSource("ui/top.menu");
    ASSERT_NE(handle, 0);
    std::vector<std::string> words;
    std::vector<int> lines;
    pc_token_t token;
    while (trap_PC_ReadToken(handle, &token))
    {
        words.push_back(token.string);
        lines.push_back(token.line);
        // True just after the second token has been read, the one that came from WIDTH. It has to
        // arrive as a number with its value, not as a bare name.
        if (words.size() == 2)
        {
            EXPECT_EQ(token.type, TT_NUMBER);
            EXPECT_EQ(token.intvalue, 320);
        }
    }
    EXPECT_EQ(words, (std::vector<std::string>{"rect", "320", "-", "4", "name", "menu"}));
    EXPECT_EQ(lines.front(), 3);
    EXPECT_EQ(lines.back(), 4);
    char file[MAX_QPATH];
    int line = 0;
    // Asked after the last token, the position names the outer file again and not the include.
    EXPECT_TRUE(trap_PC_SourceFileAndLine(handle, file, &line));
    EXPECT_STREQ(file, "ui/top.menu");
    trap_PC_FreeSource(handle);
    EXPECT_EQ(trap_PC_LoadSource("ui/missing.menu"), 0);
}

TEST_F(MenuHostCallTest, FilesReadWriteAndDeleteOnlyInTheWriteFolder)
{
    fileHandle_t f;
    // Opening for writing returns 0, as there is no length to report, so success shows in the
    // handle. The test makes no folders for this path beforehand.
    EXPECT_EQ(trap_FS_FOpenFile("profiles/p/profile.pid", &f, FS_WRITE), 0);
    ASSERT_NE(f, 0);
    trap_FS_Write("123", 3, f);
    trap_FS_FCloseFile(f);
    EXPECT_EQ(readHomeFile("profiles/p/profile.pid"), "123");

    int len = trap_FS_FOpenFile("profiles/p/profile.pid", &f, FS_READ);
    EXPECT_EQ(len, 3);
    // One byte more than is read, and zeroed, because the read delivers three bytes without a
    // terminator.
    char buf[4] = {};
    trap_FS_Read(buf, 3, f);
    trap_FS_FCloseFile(f);
    EXPECT_STREQ(buf, "123");

    // Delete answers 0 for a path that climbs out of the write folder and 1 when a file was
    // removed.
    EXPECT_EQ(trap_FS_Delete("../escape"), 0);
    EXPECT_EQ(trap_FS_Delete("profiles/p/profile.pid"), 1);
    EXPECT_FALSE(homeFileExists("profiles/p/profile.pid"));
    EXPECT_EQ(trap_FS_FOpenFile("missing.cfg", &f, FS_READ), -1);
    // f still held the handle of the earlier read, so this shows that a failed open overwrites it
    // with 0.
    EXPECT_EQ(f, 0);
}

TEST_F(MenuHostCallTest, FontsCarryGlyphMetrics)
{
    // Static because the struct carries a whole table of glyphs, too bulky to want on the stack;
    // it also starts zeroed.
    static fontInfo_t font;
    trap_R_RegisterFont("ariblk", 24, &font);
    EXPECT_STREQ(font.name, "ariblk");
    EXPECT_FLOAT_EQ(font.glyphScale, 2.0f);
    // Drawn width is xSkip times glyphScale times the text scale: 12 x 2 x 0.55 = 13.2 for a text
    // at scale 0.55.
    EXPECT_EQ(font.glyphs['A'].xSkip, 12);
    EXPECT_EQ(font.glyphs['A'].height, 24);
    EXPECT_NE(font.glyphs['A'].glyph, 0);
    EXPECT_EQ(font.glyphs[200].xSkip, 0);
}

TEST_F(MenuHostCallTest, KeysBindingsAndSounds)
{
    trap_Key_SetBinding(119, "+forward");
    trap_Key_SetBinding(132, "+forward");
    trap_Key_SetBinding(133, "+back");
    int k1 = 0, k2 = 0;
    trap_Key_KeysForBinding("+forward", &k1, &k2);
    EXPECT_EQ(k1, 119);
    EXPECT_EQ(k2, 132);
    // k1 and k2 still hold 119 and 132 here, so the -1 values prove that both are written when no
    // key is bound.
    trap_Key_KeysForBinding("+jump", &k1, &k2);
    EXPECT_EQ(k1, -1);
    EXPECT_EQ(k2, -1);
    trap_Key_SetBinding(133, "");
    EXPECT_EQ(host.bindings().count(133), 0u);

    char name[32];
    trap_Key_KeynumToStringBuf(132, name, sizeof(name));
    EXPECT_STREQ(name, "UPARROW");
    trap_Key_SetOverstrikeMode(ktrue);
    EXPECT_TRUE(trap_Key_GetOverstrikeMode());

    sfxHandle_t s = trap_S_RegisterSound("sound/menu/click.wav", ktrue);
    EXPECT_NE(s, 0);
    trap_S_StartLocalSound(s, CHAN_LOCAL_SOUND);
    ASSERT_EQ(host.localSounds().size(), 1u);
    EXPECT_EQ(host.localSounds()[0].channel, CHAN_LOCAL_SOUND);
}

TEST_F(MenuHostCallTest, TwoDimensionalCallsReachTheRendererRecorder)
{
    host.renderer().beginFrame();
    vec4_t red = {1, 0, 0, 1};
    int shader = trap_R_RegisterShaderNoMip("ui/assets/box");
    trap_R_SetColor(red);
    trap_R_DrawStretchPic(1.5f, 2, 3, 4, 0, 0, 1, 1, shader);
    trap_R_SetColor(nullptr);
    std::vector<HostRenderCall> d = host.renderer().frameCalls();
    // Three calls for four: registering the shader draws nothing and is not recorded in the frame.
    ASSERT_EQ(d.size(), 3u);
    EXPECT_EQ(d[0].op, HOST_RENDER_SET_COLOR);
    EXPECT_FLOAT_EQ(d[0].v[0], 1.0f);
    EXPECT_EQ(d[1].op, HOST_RENDER_STRETCH_PIC);
    EXPECT_FLOAT_EQ(d[1].v[0], 1.5f);
    EXPECT_EQ(d[1].handle, shader);
    EXPECT_EQ(host.renderer().shaderName(shader), "ui/assets/box");
    EXPECT_EQ(d[2].op, HOST_RENDER_SET_COLOR);
    EXPECT_FLOAT_EQ(d[2].v[1], 1.0f); // reset to white

    // the frame's 2D layer has the module's video size
    host.setVideoSize(800, 600);
    HostImage image = host.renderer().paintFrame2D();
    EXPECT_EQ(image.width, 800);
    EXPECT_EQ(image.height, 600);
}

TEST_F(MenuHostCallTest, ModuleErrorsEndTheCallNotTheHost)
{
    // runGuarded returns false when an error cut the function short. The checks after it can run
    // only because control came back to the test.
    bool finished = host.runGuarded([] { Com_Error(ERR_DROP, "menu %s", "broke"); });
    EXPECT_FALSE(finished);
    EXPECT_EQ(host.lastError(), "menu broke");
}

TEST_F(MenuHostCallTest, EveryCallOfTheMenuSideIsAnsweredWithEmptyArguments)
{
    // null pointers, zero handles and empty names: each call answers without a fault
    for (int i = 0; i < uiSyscallTableCount; i++)
    {
        const uiSyscallInfo_t& info = uiSyscallTable[i];
        // Left out because raising an error ends the guarded call, so its run could not finish as
        // the others must.
        if (info.number == UI_ERROR)
            continue;
        intptr_t args[16] = {0};
        SCOPED_TRACE(info.name);
        EXPECT_TRUE(host.runGuarded([&] { host.dispatch(info.number, args); }));
    }
    // The message is evaluated only when the check fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(host.faults().empty()) << host.faults().front();

    char clip[8];
    memset(clip, 'x', sizeof(clip));
    HostMenu::systemCall(UI_GETCLIPBOARDDATA, (intptr_t)clip, (intptr_t)sizeof(clip),
                         (intptr_t)UI_SYSCALL_TERMINATOR);
    EXPECT_STREQ(clip, "");
}
