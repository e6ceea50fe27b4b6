// The host's cvars: registered by modules, set from the command line, the console and the
// modules, kept for the life of the host (across level changes and restarts).
#pragma once

#include <map>
#include <string>
#include <vector>

enum
{
    HOST_CVAR_ARCHIVE = 1,
    HOST_CVAR_USERINFO = 2,
    HOST_CVAR_SERVERINFO = 4,
    HOST_CVAR_INIT = 16, // set only from the command line
    HOST_CVAR_LATCH = 32,
    HOST_CVAR_ROM = 64,
    HOST_CVAR_USER_CREATED = 128,
    HOST_CVAR_CHEAT = 512,
    HOST_CVAR_GAMEINFO = 2048,  // the match state the clients read: round, game state, campaign
    HOST_CVAR_PROTECTED = 4096, // the host's own value: nothing else may change it
};

// Who asks for a change: the module's own sets are forced (read-only and latch do not hold
// it back); the console and the command line go through the flag rules. A protected cvar
// takes only the host's own value.
enum hostCvarSource_t
{
    HOST_SET_MODULE,
    HOST_SET_CONSOLE,
    HOST_SET_COMMAND_LINE,
    HOST_SET_HOST, // the host's own values, protected ones included
};

// the name a server goes by until one is given, in the server host and the menus alike
#define HOST_DEFAULT_SERVER_NAME "halvern stand-in"

struct HostCvar
{
    std::string name;
    std::string string;
    std::string resetString;
    std::string latchedString;
    bool hasLatched = false;
    int flags = 0;
    int modificationCount = 0;
    int handle = 0;
    float value = 0.0f;
    int integer = 0;
    bool moduleRegistered = false; // a module registered it (with a mirror or without)
};

class HostCvars
{
  public:
    typedef void (*printFn_t)(void* ctx, const std::string& text);

    HostCvars();
    void setPrinter(printFn_t fn, void* ctx)
    {
        print_ = fn;
        printCtx_ = ctx;
    }

    // Creates the cvar or merges the flags into an existing one; applies a pending latched
    // value. Returns the cvar's handle.
    int registerVar(const std::string& name, const std::string& defaultValue, int flags);
    // Marks the cvar of the handle as one a module registered.
    void noteModuleRegistered(int handle);
    // False when the rules refused the change (a message is printed).
    bool set(const std::string& name, const std::string& value, hostCvarSource_t source);
    // Sets and adds flags in one step (the console's "seta", "sets", "setu").
    bool setWithFlags(const std::string& name, const std::string& value, int flags,
                      hostCvarSource_t source);

    const HostCvar* find(const std::string& name) const;
    const HostCvar* byHandle(int handle) const;
    std::string string(const std::string& name) const;
    int integer(const std::string& name) const;
    float value(const std::string& name) const;
    // The pending latched value when there is one, else the current value.
    std::string latchedString(const std::string& name) const;
    // Info string ("\key\value...") of every cvar carrying `flag`, in name order.
    std::string infoString(int flag) const;
    bool cheatsAllowed() const { return integer("sv_cheats") != 0; }
    // Every cvar, in name order.
    std::vector<const HostCvar*> sorted() const;
    // Gives every cvar with a pending latched value that value (a new level starts).
    void applyLatched();
    // The archived cvars as "seta" commands, one a line in name order, for the settings file;
    // read-only ones are left out, and quotes and control characters dropped from values.
    std::string archiveText() const;
    // Bumped by every change of a value, a flag or the set of cvars.
    long long changeCount() const { return changes_; }

  private:
    HostCvar* findMutable(const std::string& name);
    HostCvar* create(const std::string& name, const std::string& value, int flags);
    void assign(HostCvar& var, const std::string& value);
    void say(const std::string& text) const;

    std::vector<HostCvar> vars_;        // index + 1 is the handle; never shrinks
    std::map<std::string, int> byName_; // lower-case name to index
    printFn_t print_ = nullptr;
    void* printCtx_ = nullptr;
    long long changes_ = 0;
};

bool HostCvarNameIsValid(const std::string& name);
