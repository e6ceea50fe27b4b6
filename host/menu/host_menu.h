// The stand-in host, menu side: binds the menu module, answers its numbered calls and keeps
// what tests inspect (call log, console text, command buffer, cvars, files, key bindings,
// registered pictures, sounds and fonts, the 2D drawing the module asked for).
//
// One menu host is active at a time: the module's system-call function has no context, so
// the active host is a process-wide pointer set while a host is alive.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "host_call.h"
#include "host_cvars.h"
#include "host_files.h"
#include "host_lan.h"
#include "host_module.h"
#include "host_parser.h"
#include "host_renderer.h"
#include "ui_public.h"

// a model the module added to its 3D scene
struct HostMenuEntity
{
    std::string model;
    std::string skin;
    float origin[3];
    int renderfx;
};

struct HostMenuSound
{
    int sfx;
    int channel;
};

class HostMenu
{
  public:
    typedef void (*outputFn_t)(void* ctx, const std::string& text);

    HostMenu();
    ~HostMenu();
    HostMenu(const HostMenu&) = delete;
    HostMenu& operator=(const HostMenu&) = delete;

    // --- set-up
    void setOutput(outputFn_t fn, void* ctx);
    void setRoots(const std::string& baseDir, const std::string& gameDir,
                  const std::string& writeDir);
    bool loadModule(const std::string& path);
    // vmMain; a module error ends the call (false from runGuarded, 0 here)
    intptr_t callModule(int command, intptr_t a0 = 0, intptr_t a1 = 0, intptr_t a2 = 0);
    // Runs code that may call into the module's host calls (a module linked into the test);
    // false when the module raised an error, whose text is in lastError().
    bool runGuarded(const std::function<void()>& fn);

    // --- what the host offers
    void setMilliseconds(int ms) { milliseconds_ = ms; }
    void setRealTime(int seconds, const ktime_t& record)
    {
        realSeconds_ = seconds;
        realRecord_ = record;
    }
    // the video size the module is told and the size of the recorded 2D layer
    void setVideoSize(int width, int height);
    void setConfigString(int index, const std::string& text) { configStrings_[index] = text; }
    void bindKey(int key, const std::string& command);
    void setKeyDown(int key, bool down) { keysDown_[key] = down; }
    // a key event to the module; a press of a character key also types that character, as a
    // keyboard does
    void keyEvent(int key, bool down);
    // pictures by this name are not found (registration gives 0)
    void refusePicture(const std::string& name) { renderer_->markMissing(name); }
    void setArgs(const std::vector<std::string>& args) { args_ = args; }
    // the connection state the module reads (CA_DISCONNECTED until set)
    void setConnState(int state) { connState_ = state; }
    // the server name of the connection the module reads
    void setServerName(const std::string& name) { serverName_ = name; }
    void setConnectMessage(const std::string& text) { connectMessage_ = text; }
    void setConnectPackets(int count) { connectPackets_ = count; }
    void setUpdateInfo(const std::string& info) { updateInfo_ = info; }
    // In play beside a client host, as in an engine: one cvar table, one key catcher and one
    // renderer for both modules (the client host's), which outlive this host.
    void shareWithClient(HostCvars& cvars, int& catcher, HostRenderer& renderer);
    // the configuration strings the module reads come from there (the client's game state)
    void setConfigStringSource(const std::function<std::string(int)>& source)
    {
        configSource_ = source;
    }
    // the client number of the connection the module reads
    void setClientNum(int clientNum) { clientNum_ = clientNum; }

    // --- inspection
    HostCvars& cvars() { return *cvars_; }
    HostFiles& files() { return files_; }
    HostLan& lan() { return lan_; }
    HostScriptParser& parser() { return parser_; }
    HostModule& module() { return module_; }
    const std::vector<HostCallRecord>& callLog() const { return callLog_; }
    void clearCallLog() { callLog_.clear(); }
    int callCount(int number) const;
    const std::vector<std::string>& faults() const { return faults_; }
    const std::string& consoleText() const { return console_; }
    const std::string& lastError() const { return lastError_; }
    const std::vector<HostConsoleCommand>& commands() const { return commands_; }
    // the command buffer as the module filled it (inserts first, appends last)
    const std::string& commandBuffer() const { return buffer_; }
    // every renderer call the module made, in order
    HostRenderer& renderer() { return *renderer_; }
    const std::map<int, std::string>& bindings() const { return bindings_; }
    // the handle of a picture the module registered, 0 when it registered none by that name
    int pictureHandle(const std::string& name) const;
    const std::vector<std::pair<std::string, std::string>>& remaps() const { return remaps_; }
    const std::vector<HostMenuSound>& localSounds() const { return localSounds_; }
    const std::vector<std::string>& backgroundTracks() const { return backgroundTracks_; }
    int soundHandle(const std::string& name) const;
    bool overstrike() const { return overstrike_; }
    int catcher() const { return *catcher_; }
    // the 3D scene since the last clear, and the number of scenes rendered
    const std::vector<HostMenuEntity>& sceneEntities() const { return sceneEntities_; }
    int sceneLights() const { return sceneLights_; }
    int scenesRendered() const { return scenesRendered_; }
    // tags of every model: "tag_head" 40 up, "tag_weapon" 10 forward, any other 1 2 3
    static void tagOffset(const std::string& tag, float out[3]);
    // text on the host's console
    void say(const std::string& text) { print(text); }

    // The system-call function handed to the module.
    static intptr_t systemCall(intptr_t number, ...);
    // The call with its arguments already read (the -1337 check done); public for tests.
    intptr_t dispatch(int number, const intptr_t* args);

  private:
    static std::string lower(const std::string& s);
    static int nameHandle(const std::vector<std::string>& names, const std::string& name);
    void print(const std::string& text);
    void fault(const std::string& text);
    intptr_t cvarCall(int number, const intptr_t* a);
    intptr_t fileCall(int number, const intptr_t* a);
    intptr_t parserCall(int number, const intptr_t* a);
    intptr_t rendererCall(int number, const intptr_t* a);
    intptr_t keyCall(int number, const intptr_t* a);
    void executeText(int when, const std::string& text);
    void fillFont(const std::string& name, int pointSize, fontInfo_t* font);
    static void cvarPrint(void* ctx, const std::string& text);

    HostModule module_;
    HostCvars ownCvars_;
    HostCvars* cvars_ = &ownCvars_;
    HostFiles files_;
    HostScriptParser parser_;
    outputFn_t output_ = nullptr;
    void* outputCtx_ = nullptr;
    int moduleDepth_ = 0;

    std::vector<HostCallRecord> callLog_;
    std::map<int, int> callCounts_;
    std::vector<std::string> faults_;
    std::string console_;
    std::string lastError_;
    std::vector<HostConsoleCommand> commands_;
    std::string buffer_;
    std::vector<std::string> args_;

    int milliseconds_ = 0;
    int realSeconds_ = 0;
    ktime_t realRecord_ = {};
    int vidWidth_ = 640;
    int vidHeight_ = 480;
    std::map<int, std::string> configStrings_;
    std::function<std::string(int)> configSource_;
    int clientNum_ = 0;

    HostRenderer ownRenderer_;
    HostRenderer* renderer_ = &ownRenderer_;
    std::vector<std::string> sounds_; // handle = index + 1
    std::vector<std::pair<std::string, std::string>> remaps_;
    std::vector<HostMenuSound> localSounds_;
    std::vector<std::string> backgroundTracks_;
    int nextCinematic_ = 1;

    std::map<int, std::string> bindings_;
    std::map<int, bool> keysDown_;
    bool overstrike_ = false;
    int ownCatcher_ = 0;
    int* catcher_ = &ownCatcher_;
    int connState_ = CA_DISCONNECTED;
    std::string serverName_;
    std::vector<HostMenuEntity> sceneEntities_;
    int sceneLights_ = 0;
    int scenesRendered_ = 0;
    std::string connectMessage_;
    std::string updateInfo_;
    int connectPackets_ = 0;
    HostLan lan_;
};
