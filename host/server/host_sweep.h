// The host's runs of extreme values: one case at a time, a number a module reads is set to an
// extreme value (the ends of the int range, huge and non-finite floats) for a few frames and
// then put back, so a sanitizer build stops at the first arithmetic that cannot take it. Each
// case is announced on standard output first ("sweep case N/M: what = value"), so a run that
// stops names its case and the next run can go on after it (--sweep-from).
//
// Kinds: "cvars" (every cvar a module registered; latched and start-up ones with a new level),
// "entities" (every number of the map's entity keys, a new level each), "script" (every number
// of the map's script, a new level each), and with the local client "snapshot" (each field of
// the player state and of every entity state), "configstrings" (the numbers of each
// configuration string) and "commands" (the n-th word of every server command). Beside the
// local client the first case waits until the player is in play: his snapshots show him
// moving under normal movement (at most a minute of frames).
#pragma once

#include <string>
#include <vector>

#include "host_loopback.h"
#include "host_server.h"

struct HostSweepSetup
{
    std::string kind;
    bool all = false;              // every extreme value, else the few of the quick run
    int from = 0;                  // the first case to run
    int count = -1;                // how many cases at most (-1: all)
    int caseFrames = 10;           // frames each case runs
    bool liveOnly = false;         // leave out the cvars that take a new level
    std::vector<std::string> only; // the labels of the cases to run (all when empty)
};

class HostSweep
{
  public:
    explicit HostSweep(const HostSweepSetup& setup) : setup_(setup) {}
    // Gathers the cases from the running level (and the local client's cvars, when it runs);
    // false with `error` for an unknown kind or one the run cannot serve.
    bool setUp(HostServer& server, bool withClient, std::string& error);
    int cases() const { return (int)cases_.size(); }
    // Frames the whole sweep needs.
    int framesNeeded() const;
    // Before each frame: puts the last case back and starts the next one when its turn comes.
    void beforeFrame();
    bool done() const { return done_; }
    // Puts the running case back and removes the files written for it.
    void finish();

    // The local client's side.
    HostLoopbackFilter filter();
    void setLoop(HostLoopback* loop) { loop_ = loop; }

  private:
    struct Case
    {
        int target = 0;    // cvar, file place, record field or configuration string
        std::string text;  // the value as text
        int word = 0;      // a record field's value as its 32-bit word
        std::string label; // what is set
    };

    void buildCvarCases();
    void buildFileCases(const std::string& path, bool entityKeys);
    void buildFieldCases();
    void buildConfigstringCases();
    void buildCommandCases();
    void apply(const Case& c);
    void restore(const Case& c);
    void restartLevel();
    void writeOverride(const std::string& text);

    static void filterSnapshot(void* ctx, snapshot_t& snap);
    static void filterCommand(void* ctx, std::string& text);
    static void filterConfigstring(void* ctx, int index, std::string& text);

    HostServer* server_ = nullptr;
    HostLoopback* loop_ = nullptr;
    HostSweepSetup setup_;
    std::vector<Case> cases_;
    std::vector<std::string> cvarNames_;
    std::vector<std::string> cvarValues_;
    std::string fileText_;     // the file of an entities or script sweep, as shipped
    std::string overridePath_; // its changed copy in the write folder
    std::string map_;
    bool withClient_ = false; // the cvars that take a new level are left out then
    int frame_ = 0;
    int current_ = -1; // the case running, -1 before the first
    bool playerInPlay_ = false;
    float playerOrigin_[2] = {0, 0};
    bool playerOriginKept_ = false; // the last snapshot's origin, under normal movement
    int waitedFrames_ = 0;
    bool done_ = false;
};
