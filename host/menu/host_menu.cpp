/*
 * Runs a menu module inside the host process, answers its system calls from state held in memory,
 * and records what it asks for. callModule enters the module under runGuarded; the module calls
 * back through the static systemCall, which finds the host by a global pointer and checks the
 * number and arguments. dispatch then logs the call, offers it to the server lists, and answers it
 * or passes it to the cvar, file, parser, key or renderer group. UI_ERROR leaves the module as an
 * exception that runGuarded catches, so the module must be entered through it.
 */
#include "host_menu.h"
#include "host_call.h"
#include "host_keys.h"
#include "host_menu_settings.h"
#include "host_services.h"
#include "menufw/ui_scene.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <strings.h>

namespace
{
// The module's callback carries no context argument, so the host it belongs to is found here.
// There is one pointer for the process: the host constructed last gets the calls.
HostMenu* g_activeMenuHost = nullptr;

// UI_ERROR never returns to the module: this unwinds to the host's frame around the call.
struct HostMenuError
{
    // An own copy of the text, since the module's buffer may be gone once its frames have unwound.
    std::string message;
};

} // namespace

HostMenu::HostMenu() : parser_(files_)
{
    g_activeMenuHost = this;
    // The cvars and the parser report through the same static function, which turns the context
    // back into this host.
    cvars_->setPrinter(cvarPrint, this);
    parser_.setPrinter(cvarPrint, this);
    renderer_->setFiles(&files_);
    renderer_->setScreenSize(vidWidth_, vidHeight_);
}

HostMenu::~HostMenu()
{
    // Unloaded while the global pointer is still set, so a call the module made on its way out
    // would still find its host.
    module_.unload();
    files_.closeAll();
    // A host constructed later has put itself here and must not be cleared by the end of an older
    // one.
    if (g_activeMenuHost == this)
        g_activeMenuHost = nullptr;
}

void HostMenu::cvarPrint(void* ctx, const std::string& text)
{
    ((HostMenu*)ctx)->print(text);
}

void HostMenu::setOutput(outputFn_t fn, void* ctx)
{
    output_ = fn;
    outputCtx_ = ctx;
}

void HostMenu::setRoots(const std::string& baseDir, const std::string& gameDir,
                        const std::string& writeDir)
{
    files_.setRoots(baseDir, gameDir, writeDir);
}

void HostMenu::setVideoSize(int width, int height)
{
    vidWidth_ = width;
    vidHeight_ = height;
    renderer_->setScreenSize(width, height);
}

// Only pointers are kept, so the three objects must outlive their use here. Cvars, catcher and
// drawing then go to the client's objects; what the constructor set up on the earlier ones is not
// repeated on these.
void HostMenu::shareWithClient(HostCvars& cvars, int& catcher, HostRenderer& renderer)
{
    cvars_ = &cvars;
    catcher_ = &catcher;
    renderer_ = &renderer;
}

void HostMenu::bindKey(int key, const std::string& command)
{
    // An empty command removes the entry instead of storing an empty text, so a key without a
    // command does not turn up in a search of the bindings.
    if (command.empty())
        bindings_.erase(key);
    else
        bindings_[key] = command;
}

bool HostMenu::loadModule(const std::string& path)
{
    if (!module_.load(path, (hostSyscall_t)systemCall))
    {
        print("could not load the menu module: " + module_.error() + "\n");
        return false;
    }
    return true;
}

void HostMenu::keyEvent(int key, bool down)
{
    // A press can send two events, the key and then the character it types, marked by the flag.
    // Key 97 sends 97 and then 97 | 1024 = 1121; backspace sends 127 and then 8 | 1024 = 1032. A
    // release sends only the key.
    const int typedFlag = 1024, backspaceKey = 127, backspaceChar = 8;
    setKeyDown(key, down);
    callModule(UI_KEY_EVENT, key, down ? 1 : 0);
    if (!down)
        return;
    if (key >= 32 && key < 127)
        callModule(UI_KEY_EVENT, key | typedFlag, 1);
    else if (key == backspaceKey)
        callModule(UI_KEY_EVENT, backspaceChar | typedFlag, 1);
}

intptr_t HostMenu::callModule(int command, intptr_t a0, intptr_t a1, intptr_t a2)
{
    // Stays 0 when the module raises an error, so a caller that must tell this from an answer of 0
    // needs runGuarded's result.
    intptr_t result = 0;
    runGuarded([&] { result = module_.call(command, a0, a1, a2); });
    return result;
}

bool HostMenu::runGuarded(const std::function<void()>& fn)
{
    // The depth tells dispatch that a catch block is waiting for UI_ERROR. It is a count and not a
    // flag because a guarded call may lead to another one, and it has to be lowered on the error
    // path as well as on the normal one.
    moduleDepth_++;
    try
    {
        fn();
    }
    catch (const HostMenuError& e)
    {
        moduleDepth_--;
        lastError_ = e.message;
        print("menu module error: " + e.message + "\n");
        return false;
    }
    moduleDepth_--;
    return true;
}

void HostMenu::print(const std::string& text)
{
    // The text is kept even when no output function is set.
    console_ += text;
    if (output_)
        output_(outputCtx_, text);
}

// Records a call the host could not accept. Unlike UI_ERROR it does not unwind: the module gets an
// answer and carries on.
void HostMenu::fault(const std::string& text)
{
    faults_.push_back(text);
    print("host fault: " + text + "\n");
}

int HostMenu::callCount(int number) const
{
    auto it = callCounts_.find(number);
    return it == callCounts_.end() ? 0 : it->second;
}

std::string HostMenu::lower(const std::string& s)
{
    std::string out = s;
    for (char& c : out)
        c = (char)std::tolower((unsigned char)c);
    return out;
}

int HostMenu::nameHandle(const std::vector<std::string>& names, const std::string& name)
{
    // Only the wanted name is lowered here, so the list must already hold lower-case names.
    // Handles are the position plus one, which leaves 0 for a name that is not known.
    std::string key = lower(name);
    for (size_t i = 0; i < names.size(); i++)
        if (names[i] == key)
            return (int)i + 1;
    return 0;
}

int HostMenu::pictureHandle(const std::string& name) const
{
    // Asks the renderer for one name after another, starting at handle 1, and takes the first
    // empty name as the end. This relies on handles without gaps; the comparison is exact, case
    // included.
    for (int handle = 1;; handle++)
    {
        std::string known = renderer_->shaderName(handle);
        if (known.empty())
            return 0;
        if (known == name)
            return handle;
    }
}

int HostMenu::soundHandle(const std::string& name) const
{
    return nameHandle(sounds_, name);
}

intptr_t HostMenu::systemCall(intptr_t number, ...)
{
    HostMenu* host = g_activeMenuHost;
    // The table entry gives the call's name for messages and the number of arguments to read.
    const uiSyscallInfo_t* info = UI_SyscallInfo((int)number);
    if (!host)
        return 0;
    if (!info)
    {
        host->fault(HostUnknownCallText(number));
        return 0;
    }
    intptr_t args[HOST_CALL_MAX_ARGS];
    va_list ap;
    va_start(ap, number);
    // A variadic call does not tell how many arguments it has, so the table's count is read and
    // the terminator has to follow. When it does not, the values may be misread, and the call is
    // logged and answered with 0 instead of being run.
    bool terminated = HostReadCallArgs(ap, info->argCount, UI_SYSCALL_TERMINATOR, args);
    va_end(ap);
    if (!terminated)
    {
        host->callLog_.push_back({(int)number, "bad argument count"});
        host->fault(HostBadArgCountText((int)number, info->name, info->argCount));
        return 0;
    }
    return host->dispatch((int)number, args);
}

void HostMenu::executeText(int when, const std::string& text)
{
    // All texts are recorded here, including those run at once that never reach the buffer.
    commands_.push_back({when, text});
    switch (when)
    {
    case EXEC_INSERT:
        // Inserted text goes ahead of what is waiting and appended text behind it: with "b"
        // waiting, inserting "a" and appending "c" gives "abc". No separator is added, so the
        // module's text must bring its own.
        buffer_ = text + buffer_;
        break;
    case EXEC_APPEND:
        buffer_ += text;
        break;
    default: // EXEC_NOW: the host runs it at once; it never enters the buffer
        break;
    }
}

intptr_t HostMenu::dispatch(int number, const intptr_t* a)
{
    // Counted and logged before the call is handled, so a UI_ERROR that unwinds from below is in
    // the record too. The text is kept just for prints and errors.
    callCounts_[number]++;
    callLog_.push_back(
        {number, number == UI_PRINT || number == UI_ERROR ? HostCallText(a[0]) : ""});

    intptr_t lanResult = 0;
    // The server lists come first, so a number HostLan knows never reaches the switch below; the
    // UI_LAN cases there are the ones it declines.
    if (lan_.answer(number, a, &lanResult))
        return lanResult;
    switch (number)
    {
    case UI_ERROR:
        // Without a guarded call around it nothing here would catch the exception, so the error is
        // recorded as a fault and the module gets an ordinary return.
        if (moduleDepth_ == 0)
        {
            fault(std::string("UI_ERROR outside a module call: ") + HostCallText(a[0]));
            return 0;
        }
        throw HostMenuError{HostCallText(a[0])};
    case UI_PRINT:
        print(HostCallText(a[0]));
        return 0;
    case UI_MILLISECONDS:
        return milliseconds_;
    case UI_ARGC:
        return (intptr_t)args_.size();
    case UI_ARGV:
    {
        int n = (int)a[0];
        // An index outside the arguments gives an empty text, so the module's buffer is set either
        // way.
        HostCopyOut(a[1], a[2], n >= 0 && n < (int)args_.size() ? args_[(size_t)n] : "");
        return 0;
    }
    case UI_CMD_EXECUTETEXT:
        executeText((int)a[0], HostCallText(a[1]));
        return 0;
    case UI_ADDCOMMAND:
        return 0;
    case UI_REAL_TIME:
        if (ktime_t* out = (ktime_t*)a[0])
            *out = realRecord_;
        return realSeconds_;
    case UI_GETGLCONFIG:
        if (glconfig_t* out = (glconfig_t*)a[0])
        {
            // Cleared first, so the fields not set below read as 0 or as empty texts.
            std::memset(out, 0, sizeof(*out));
            HostCopyOut((intptr_t)out->renderer_string, sizeof(out->renderer_string), "stand-in");
            out->vidWidth = vidWidth_;
            out->vidHeight = vidHeight_;
            out->windowAspect = (float)vidWidth_ / (float)vidHeight_;
            out->colorBits = 32;
            out->depthBits = 24;
        }
        return 0;
    case UI_GETCONFIGSTRING:
    {
        int index = (int)a[0];
        // The result tells a bad index (0) from a valid one (1). A valid index whose string was
        // never set also gives an empty text, but with 1.
        if (index < 0 || index >= MAX_CONFIGSTRINGS)
        {
            HostCopyOut(a[1], a[2], "");
            return 0;
        }
        // When a source function is set it takes the place of the host's own strings altogether;
        // there is no fallback to them for an empty answer.
        if (configSource_)
        {
            HostCopyOut(a[1], a[2], configSource_(index));
            return 1;
        }
        auto it = configStrings_.find(index);
        HostCopyOut(a[1], a[2], it == configStrings_.end() ? "" : it->second);
        return 1;
    }
    case UI_GETCLIENTSTATE:
        if (uiClientState_t* out = (uiClientState_t*)a[0])
        {
            std::memset(out, 0, sizeof(*out));
            out->connState = connState_;
            out->clientNum = clientNum_;
            HostCopyOut((intptr_t)out->servername, sizeof(out->servername), serverName_);
            HostCopyOut((intptr_t)out->messageString, sizeof(out->messageString), connectMessage_);
            HostCopyOut((intptr_t)out->updateInfoString, sizeof(out->updateInfoString),
                        updateInfo_);
            out->connectPacketCount = connectPackets_;
        }
        return 0;
    case UI_GETCLIPBOARDDATA:
        HostCopyOut(a[0], a[1], "");
        return 0;
    case UI_MEMORY_REMAINING:
        return 32 * 1024 * 1024;
    // no server lists: counts 0, texts empty, no ping
    case UI_LAN_GETLOCALSERVERADDRESSSTRING:
    case UI_LAN_GETGLOBALSERVERADDRESSSTRING:
    case UI_LAN_GETPINGINFO:
        HostCopyOut(a[1], a[2], "");
        return 0;
    case UI_LAN_GETPING:
        HostCopyOut(a[1], a[2], "");
        if (int* pingTime = (int*)a[3])
            *pingTime = 0;
        return 0;
    case UI_GETHUNKDATA:
        HostHunkData((int*)a[0], (int*)a[1], 0, -1);
        return 0;
    default:
        break;
    }
    // The groups below are chosen by ranges of call numbers, so they depend on the order of the
    // enumeration. A number that falls in a range its handler has no case for is answered with 0;
    // what no range takes goes to rendererCall.
    if (number >= UI_CVAR_SET && number <= UI_CVAR_INFOSTRINGBUFFER)
        return cvarCall(number, a);
    if (number == UI_CVAR_REGISTER || number == UI_CVAR_UPDATE)
        return cvarCall(number, a);
    if ((number >= UI_FS_FOPENFILE && number <= UI_FS_DELETEFILE))
        return fileCall(number, a);
    if (number >= UI_PC_ADD_GLOBAL_DEFINE && number <= UI_PC_UNREAD_TOKEN)
        return parserCall(number, a);
    if (number >= UI_KEY_KEYNUMTOSTRINGBUF && number <= UI_KEY_SETCATCHER)
        return keyCall(number, a);
    return rendererCall(number, a);
}

intptr_t HostMenu::cvarCall(int number, const intptr_t* a)
{
    switch (number)
    {
    case UI_CVAR_SET:
        // a null value resets the cvar to its default
        if (!a[1])
        {
            // The name is looked up first, so resetting an unknown cvar does nothing and does not
            // create it.
            if (const HostCvar* var = cvars_->find(HostCallText(a[0])))
                cvars_->set(var->name, var->resetString, HOST_SET_MODULE);
            return 0;
        }
        cvars_->set(HostCallText(a[0]), HostCallText(a[1]), HOST_SET_MODULE);
        return 0;
    case UI_CVAR_SETVALUE:
    {
        char buf[64];
        float f = HostArgFloat(a[1]);
        // Whole numbers are written without a fraction so that they read back as plain integers:
        // 3.0 becomes "3", while 0.5 becomes "0.500000".
        if (f == (float)(int)f)
            std::snprintf(buf, sizeof(buf), "%i", (int)f);
        else
            std::snprintf(buf, sizeof(buf), "%f", (double)f);
        cvars_->set(HostCallText(a[0]), buf, HOST_SET_MODULE);
        return 0;
    }
    case UI_CVAR_VARIABLEVALUE:
        return HostFloatResult(cvars_->value(HostCallText(a[0])));
    case UI_CVAR_VARIABLESTRINGBUFFER:
        HostCopyOut(a[1], a[2], cvars_->string(HostCallText(a[0])));
        return 0;
    case UI_CVAR_LATCHEDVARIABLESTRINGBUFFER:
        HostCopyOut(a[1], a[2], cvars_->latchedString(HostCallText(a[0])));
        return 0;
    case UI_CVAR_RESET:
        if (const HostCvar* var = cvars_->find(HostCallText(a[0])))
            cvars_->set(var->name, var->resetString, HOST_SET_MODULE);
        return 0;
    case UI_CVAR_CREATE:
        cvars_->registerVar(HostCallText(a[0]), HostCallText(a[1]), (int)a[2]);
        return 0;
    case UI_CVAR_INFOSTRINGBUFFER:
        HostCopyOut(a[1], a[2], cvars_->infoString((int)a[0]));
        return 0;
    case UI_CVAR_REGISTER:
    {
        vmCvar_t* mirror = (vmCvar_t*)a[0];
        // a refused name leaves the mirror blank, bound to no cvar
        if (!HostCvarRegisterMirror(*cvars_, mirror, HostCallText(a[1]), HostCallText(a[2]),
                                    (int)a[3]) &&
            mirror)
            std::memset(mirror, 0, sizeof(*mirror));
        return 0;
    }
    case UI_CVAR_UPDATE:
    {
        // the menu module writes its mirrors itself: every update refills them
        vmCvar_t* mirror = (vmCvar_t*)a[0];
        // A null mirror, or one whose handle belongs to no cvar, is left as it is.
        if (const HostCvar* var = mirror ? cvars_->byHandle(mirror->handle) : nullptr)
            HostCvarFillMirror(mirror, *var);
        return 0;
    }
    default:
        return 0;
    }
}

intptr_t HostMenu::fileCall(int number, const intptr_t* a)
{
    switch (number)
    {
    case UI_FS_FOPENFILE:
    {
        std::string warning; // the menu host prints no file warnings
        return HostFileOpen(files_, HostCallText(a[0]), (fileHandle_t*)a[1], (int)a[2], warning);
    }
    case UI_FS_READ:
        files_.read((void*)a[0], (int)a[1], (int)a[2]);
        return 0;
    case UI_FS_WRITE:
        files_.write((const void*)a[0], (int)a[1], (int)a[2]);
        return 0;
    case UI_FS_FCLOSEFILE:
        files_.close((int)a[0]);
        return 0;
    case UI_FS_GETFILELIST:
        return HostFileList(files_, HostCallText(a[0]), HostCallText(a[1]), (char*)a[2], (int)a[3]);
    case UI_FS_DELETEFILE:
    {
        // deletes only inside the write folder
        std::string path = HostCallText(a[0]);
        // Without a write folder the target would start at the root of the file system, so that is
        // refused along with paths that fail the check.
        if (!files_.pathIsSafe(path) || files_.writeDir().empty())
            return 0;
        // a folder goes with everything in it
        std::error_code ec;
        std::filesystem::path target = files_.writeDir() + "/" + path;
        // An empty path would name the write folder itself, and remove_all would take all of it.
        if (path.empty() || !std::filesystem::exists(target, ec))
            return 0;
        // The error-code forms are used so that a file system failure comes back as 0 and not as
        // an exception passing through the module. The answer is 1 only if something was removed
        // and no error was met.
        return std::filesystem::remove_all(target, ec) > 0 && !ec ? 1 : 0;
    }
    default:
        return 0;
    }
}

intptr_t HostMenu::parserCall(int number, const intptr_t* a)
{
    switch (number)
    {
    case UI_PC_LOAD_SOURCE:
        return parser_.load(HostCallText(a[0]));
    case UI_PC_FREE_SOURCE:
        return parser_.free((int)a[0]) ? 1 : 0;
    case UI_PC_READ_TOKEN:
        return HostParserReadToken(parser_, (int)a[0], (pc_token_t*)a[1]);
    case UI_PC_SOURCE_FILE_AND_LINE:
        return HostParserFileAndLine(parser_, (int)a[0], a[1], (int*)a[2]);
    case UI_PC_UNREAD_TOKEN:
        return parser_.unread((int)a[0]) ? 1 : 0;
    default: // global defines are not offered
        return 0;
    }
}

intptr_t HostMenu::keyCall(int number, const intptr_t* a)
{
    switch (number)
    {
    case UI_KEY_KEYNUMTOSTRINGBUF:
        HostCopyOut(a[1], a[2], HostBindKeyName((int)a[0]));
        return 0;
    case UI_KEY_GETBINDINGBUF:
    {
        auto it = bindings_.find((int)a[0]);
        HostCopyOut(a[1], a[2], it == bindings_.end() ? "" : it->second);
        return 0;
    }
    case UI_KEY_SETBINDING:
        bindKey((int)a[0], HostCallText(a[1]));
        return 0;
    case UI_KEY_BINDINGTOKEYS:
    {
        // At most two keys are reported, and -1 stands for none: a command bound to one key gives
        // that key and -1. The whole command is compared, without regard to case.
        int keys[2] = {-1, -1};
        int found = 0;
        for (const auto& b : bindings_)
            if (found < 2 && !strcasecmp(b.second.c_str(), HostCallText(a[0])))
                keys[found++] = b.first;
        if (int* k1 = (int*)a[1])
            *k1 = keys[0];
        if (int* k2 = (int*)a[2])
            *k2 = keys[1];
        return 0;
    }
    case UI_KEY_ISDOWN:
    {
        auto it = keysDown_.find((int)a[0]);
        // A key that has no entry, such as after the states were cleared, counts as up.
        return it != keysDown_.end() && it->second ? 1 : 0;
    }
    case UI_KEY_GETOVERSTRIKEMODE:
        return overstrike_ ? 1 : 0;
    case UI_KEY_SETOVERSTRIKEMODE:
        overstrike_ = a[0] != 0;
        return 0;
    case UI_KEY_CLEARSTATES:
        keysDown_.clear();
        return 0;
    case UI_KEY_GETCATCHER:
        // The catcher is read and written through a pointer, so after shareWithClient the module
        // and the client see each other's changes.
        return *catcher_;
    case UI_KEY_SETCATCHER:
        *catcher_ = (int)a[0];
        return 0;
    default:
        return 0;
    }
}

// Monospace metrics: every printable glyph is half the point size wide and advances by it.
void HostMenu::fillFont(const std::string& name, int pointSize, fontInfo_t* font)
{
    if (renderer_->realFonts())
    {
        renderer_->registerFont(name, pointSize, font);
        return;
    }
    std::memset(font, 0, sizeof(*font));
    // Keeps the glyph scale at the end from dividing by zero.
    if (pointSize < 1)
        pointSize = 1;
    // Only printable ASCII gets a glyph; the other entries stay zero from the memset, with no
    // width and no picture.
    for (int c = 32; c < 127; c++)
    {
        // one picture per glyph: a cell of the host's mono font
        int glyph = renderer_->registerShader("fonts/" + name + "_" + std::to_string(pointSize) +
                                              "_" + std::to_string(c));
        renderer_->setGlyph(glyph, c);
        glyphInfo_t& g = font->glyphs[c];
        // For 24 points this gives a height of 24, a top of 18, a bottom of -6 and an advance of
        // 12. The divisions are of integers, so odd sizes round towards zero.
        g.height = pointSize;
        g.top = pointSize * 3 / 4;
        g.bottom = -(pointSize / 4);
        g.pitch = pointSize / 2;
        g.xSkip = pointSize / 2;
        g.imageWidth = pointSize / 2;
        g.imageHeight = pointSize;
        // The texture coordinates treat the font as a grid of 16 by 16 cells: character 65 is in
        // column 1 and row 4, so s is 0.0625 and t is 0.25.
        g.s = (float)(c % 16) / 16.0f;
        g.t = (float)(c / 16) / 16.0f;
        g.s2 = g.s + 1.0f / 16.0f;
        g.t2 = g.t + 1.0f / 16.0f;
        g.glyph = glyph;
        HostCopyOut((intptr_t)g.shaderName, sizeof(g.shaderName), "fonts/" + name);
    }
    // The scale falls as the point size grows: 1.0 at 48 points and 2.0 at 24.
    font->glyphScale = 48.0f / (float)pointSize;
    HostCopyOut((intptr_t)font->name, sizeof(font->name), name);
}

void HostMenu::tagOffset(const std::string& tag, float out[3])
{
    // Fixed offsets that differ by tag: the weapon is at (10, 0, 0), the head at (0, 0, 40) and
    // any other tag at (1, 2, 3). The tag that was asked for can therefore be told from the
    // offset.
    out[0] = tag == "tag_weapon" ? 10.0f : (tag == "tag_head" ? 0.0f : 1.0f);
    out[1] = tag == "tag_weapon" || tag == "tag_head" ? 0.0f : 2.0f;
    out[2] = tag == "tag_head" ? 40.0f : (tag == "tag_weapon" ? 0.0f : 3.0f);
}

intptr_t HostMenu::rendererCall(int number, const intptr_t* a)
{
    switch (number)
    {
    case UI_R_REGISTERSHADERNOMIP:
        return renderer_->registerShader(HostCallText(a[0]));
    case UI_R_REGISTERMODEL:
        return renderer_->registerModel(HostCallText(a[0]));
    case UI_R_REGISTERSKIN:
        return renderer_->registerSkin(HostCallText(a[0]));
    case UI_R_REMAP_SHADER:
        remaps_.push_back({HostCallText(a[0]), HostCallText(a[1])});
        renderer_->note("RemapShader");
        return 0;
    case UI_R_REGISTERFONT:
        if (a[2])
            fillFont(HostCallText(a[0]), (int)a[1], (fontInfo_t*)a[2]);
        return 0;
    case UI_R_SETCOLOR:
        renderer_->setColor((const float*)a[0]);
        return 0;
    case UI_R_DRAWSTRETCHPIC:
    case UI_R_DRAWROTATEDPIC:
    {
        // The first eight arguments are floats passed as integers, and a[8] is the picture's
        // handle. Only the rotated form has a tenth argument, so a[9] is read in that branch
        // alone.
        float f[8];
        for (int i = 0; i < 8; i++)
            f[i] = HostArgFloat(a[i]);
        if (number == UI_R_DRAWSTRETCHPIC)
            renderer_->drawStretchPic(f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], (int)a[8]);
        else
            renderer_->drawRotatedPic(f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], (int)a[8],
                                      HostArgFloat(a[9]));
        return 0;
    }
    case UI_R_CLEARSCENE:
        renderer_->clearScene();
        // The record is emptied here and not when the scene is rendered, so after a render it
        // still holds what was in that scene.
        sceneEntities_.clear();
        sceneLights_ = 0;
        return 0;
    case UI_R_ADDREFENTITYTOSCENE:
        if (const refEntity_t* re = (const refEntity_t*)a[0])
        {
            HostMenuEntity e;
            // Model and skin are stored by name and the origin by value, so the record does not
            // depend on the module's structure after the call.
            e.model = renderer_->modelName(re->hModel);
            e.skin = renderer_->skinName(re->customSkin);
            for (int i = 0; i < 3; i++)
                e.origin[i] = re->origin[i];
            e.renderfx = re->renderfx;
            sceneEntities_.push_back(e);
        }
        renderer_->note("UI_R_ADDREFENTITYTOSCENE");
        return 0;
    case UI_R_ADDLIGHTTOSCENE:
        sceneLights_++;
        renderer_->note("UI_R_ADDLIGHTTOSCENE");
        return 0;
    case UI_R_RENDERSCENE:
        scenesRendered_++;
        renderer_->note("UI_R_RENDERSCENE");
        return 0;
    case UI_CM_LERPTAG:
        if (orientation_t* tag = (orientation_t*)a[0])
        {
            // Only the tag's name is read; the models and frames of the call have no effect. The
            // axes are the identity, so a part attached to the tag is moved but not turned.
            std::memset(tag, 0, sizeof(*tag));
            tagOffset(HostCallText(a[2]), tag->origin);
            tag->axis[0][0] = tag->axis[1][1] = tag->axis[2][2] = 1.0f;
        }
        return 0;
    case UI_R_MODELBOUNDS:
        // The same cube, 32 units wide around the origin, is given for all models; either pointer
        // may be null.
        if (float* mins = (float*)a[1])
            mins[0] = mins[1] = mins[2] = -16.0f;
        if (float* maxs = (float*)a[2])
            maxs[0] = maxs[1] = maxs[2] = 16.0f;
        return 0;
    case UI_S_REGISTERSOUND:
    {
        std::string name = HostCallText(a[0]);
        if (name.empty())
            return 0;
        // Registering a name again, in any case, gives the handle it already has. A new name takes
        // the list's size after the push, so the first sound is 1 and 0 remains the answer for an
        // empty name.
        if (int known = nameHandle(sounds_, name))
            return known;
        sounds_.push_back(lower(name));
        return (intptr_t)sounds_.size();
    }
    case UI_S_STARTLOCALSOUND:
        localSounds_.push_back({(int)a[0], (int)a[1]});
        return 0;
    case UI_S_STARTBACKGROUNDTRACK:
        backgroundTracks_.push_back(HostCallText(a[0]));
        return 0;
    case UI_S_STOPBACKGROUNDTRACK:
        // A stop goes into the same list as an empty name, which keeps starts and stops in the
        // order they came.
        backgroundTracks_.push_back("");
        return 0;
    case UI_CIN_PLAYCINEMATIC:
        // A new handle for each request, even for the same film.
        return nextCinematic_++;
    default:
    {
        // scenes, cinematics and the rest are accepted and recorded by name
        const uiSyscallInfo_t* info = UI_SyscallInfo(number);
        // Only numbers in this range leave a note with the renderer; others that get this far are
        // answered with 0 and show up just in the call log and counts.
        if (number >= UI_R_ADDREFENTITYTOSCENE && number <= UI_UPDATESCREEN)
            renderer_->note(info ? info->name : "renderer call");
        return 0;
    }
    }
}
