/*
 * Keeps the console variables in vars_, with byName_ leading from the lowered name to the index
 * there. Values go in through assign, which keeps the text, float and integer forms in step and
 * counts the change. registerVar and set create a missing cvar; set may hold a latched cvar's new
 * value aside until registerVar or applyLatched puts it in force.
 */
#include "host_cvars.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

namespace
{
std::string lowered(const std::string& s)
{
    std::string out = s;
    for (char& c : out)
        c = (char)std::tolower((unsigned char)c);
    return out;
}

// Info strings use '\' and '"' as delimiters, so neither may enter a key or a value there.
bool infoSafe(const std::string& s)
{
    // ';' is refused here as well.
    return s.find_first_of("\\\";") == std::string::npos;
}
} // namespace

bool HostCvarNameIsValid(const std::string& name)
{
    if (name.empty() || name.size() >= 256)
        return false;
    return name.find_first_of("\\\"; ") == std::string::npos;
}

HostCvars::HostCvars() = default;

void HostCvars::say(const std::string& text) const
{
    if (print_)
        print_(printCtx_, text);
}

HostCvar* HostCvars::findMutable(const std::string& name)
{
    auto it = byName_.find(lowered(name));
    return it == byName_.end() ? nullptr : &vars_[(size_t)it->second];
}

const HostCvar* HostCvars::find(const std::string& name) const
{
    auto it = byName_.find(lowered(name));
    return it == byName_.end() ? nullptr : &vars_[(size_t)it->second];
}

// Handles are the index plus one, so the 0 registerVar returns for an invalid name finds nothing.
const HostCvar* HostCvars::byHandle(int handle) const
{
    if (handle < 1 || handle > (int)vars_.size())
        return nullptr;
    return &vars_[(size_t)handle - 1];
}

void HostCvars::assign(HostCvar& var, const std::string& value)
{
    var.string = value.size() < 256 ? value : value.substr(0, 255);
    if (value.size() >= 256)
        say("^3" + var.name + ": a value of " + std::to_string(value.size()) +
            " characters is cut to its first 255\n");
    var.value = (float)std::strtod(var.string.c_str(), nullptr);
    // Parsed apart from the float and held to the int range: "1.9" gives value 1.9 and integer 1,
    // "3000000000" gives integer 2147483647, and text without a number gives 0.
    long n = std::strtol(var.string.c_str(), nullptr, 10);
    var.integer = (int)(n > 2147483647L        ? 2147483647L
                        : n < -2147483647L - 1 ? -2147483647L - 1
                                               : n);
    var.modificationCount++;
    // registerVar and setWithFlags also raise changes_ alone, without touching the cvar's own
    // count.
    changes_++;
}

void HostCvars::noteModuleRegistered(int handle)
{
    if (handle >= 1 && handle <= (int)vars_.size())
        vars_[(size_t)handle - 1].moduleRegistered = true;
}

HostCvar* HostCvars::create(const std::string& name, const std::string& value, int flags)
{
    HostCvar var;
    var.name = name;
    var.flags = flags;
    // The reset text keeps its full length, while assign may cut the current value.
    var.resetString = value;
    var.handle = (int)vars_.size() + 1;
    assign(var, value);
    vars_.push_back(var);
    byName_[lowered(name)] = var.handle - 1;
    return &vars_.back();
}

// A cvar that already exists keeps its current value: the default only fills a new one or replaces
// the reset value of a user-created one. Flags are added to those it has.
int HostCvars::registerVar(const std::string& name, const std::string& defaultValue, int flags)
{
    if (!HostCvarNameIsValid(name))
    {
        say("^3cvar register: invalid name \"" + name + "\"\n");
        return 0;
    }
    HostCvar* var = findMutable(name);
    if (!var)
        return create(name, defaultValue, flags)->handle;
    if (var->flags & HOST_CVAR_USER_CREATED)
    {
        // set before the module knew it: the module's default becomes the reset value
        var->flags &= ~HOST_CVAR_USER_CREATED;
        var->resetString = defaultValue;
    }
    var->flags |= flags;
    changes_++;
    // A pending value takes hold here: with "1" in force and "2" latched, the module finds "2"
    // after registering.
    if (var->hasLatched)
    {
        var->hasLatched = false;
        assign(*var, var->latchedString);
        var->latchedString.clear();
    }
    return var->handle;
}

// False means refused. True may also mean that the value is only latched, or was the current one
// already, so a caller can't take it as in force.
bool HostCvars::set(const std::string& name, const std::string& value, hostCvarSource_t source)
{
    if (!HostCvarNameIsValid(name))
    {
        say("^3invalid cvar name \"" + name + "\"\n");
        return false;
    }
    HostCvar* var = findMutable(name);
    if (!var)
    {
        // The user-created mark lets a later registerVar put the module's default in as the reset
        // value.
        create(name, value,
               source == HOST_SET_MODULE || source == HOST_SET_HOST ? 0 : HOST_CVAR_USER_CREATED);
        return true;
    }
    // Stands before the source split below, so that it stops the module too.
    if ((var->flags & HOST_CVAR_PROTECTED) && source != HOST_SET_HOST)
    {
        say(var->name + " is write protected.\n");
        return false;
    }
    // The module and the host pass by the read-only, start-up, cheat and latch rules.
    if (source != HOST_SET_MODULE && source != HOST_SET_HOST)
    {
        if (var->flags & HOST_CVAR_ROM)
        {
            say(var->name + " is read only.\n");
            return false;
        }
        if ((var->flags & HOST_CVAR_INIT) && source != HOST_SET_COMMAND_LINE)
        {
            say(var->name + " is write protected.\n");
            return false;
        }
        // Only the console source meets this check.
        if ((var->flags & HOST_CVAR_CHEAT) && !cheatsAllowed() && source == HOST_SET_CONSOLE)
        {
            say(var->name + " is cheat protected.\n");
            return false;
        }
        // Compared with the value in force, not the pending one, so a second new value replaces
        // the first pending one.
        if ((var->flags & HOST_CVAR_LATCH) && value != var->string)
        {
            var->latchedString = value;
            var->hasLatched = true;
            say(var->name + " will be changed upon restarting.\n");
            return true;
        }
        if ((var->flags & HOST_CVAR_LATCH) && var->hasLatched)
        {
            // setting the current value again cancels a pending change
            var->hasLatched = false;
            var->latchedString.clear();
            return true;
        }
    }
    else if (var->hasLatched)
    {
        // A direct set drops the pending value; otherwise the next applyLatched would overwrite
        // what is set now.
        var->hasLatched = false;
        var->latchedString.clear();
    }
    // Equal text moves no counter. The comparison is by text, so "1.0" over "1" counts as a
    // change.
    if (value == var->string)
        return true;
    assign(*var, value);
    return true;
}

bool HostCvars::setWithFlags(const std::string& name, const std::string& value, int flags,
                             hostCvarSource_t source)
{
    // The flags go on after the value, so a latch flag given here doesn't hold back the value of
    // the same call. A refused set adds no flags.
    if (!set(name, value, source))
        return false;
    if (HostCvar* var = findMutable(name))
    {
        var->flags |= flags;
        changes_++;
    }
    return true;
}

std::string HostCvars::string(const std::string& name) const
{
    const HostCvar* var = find(name);
    return var ? var->string : std::string();
}

int HostCvars::integer(const std::string& name) const
{
    const HostCvar* var = find(name);
    return var ? var->integer : 0;
}

float HostCvars::value(const std::string& name) const
{
    const HostCvar* var = find(name);
    return var ? var->value : 0.0f;
}

std::string HostCvars::latchedString(const std::string& name) const
{
    const HostCvar* var = find(name);
    if (!var)
        return std::string();
    // Gives the value applyLatched would leave in force.
    return var->hasLatched ? var->latchedString : var->string;
}

std::string HostCvars::infoString(int flag) const
{
    std::string out;
    for (const auto& entry : byName_)
    {
        const HostCvar& var = vars_[(size_t)entry.second];
        // An unsafe name or value leaves the whole pair out, as one stray '\' would shift the
        // pairs after it. Two cvars a=1 and b=2 read as \a\1\b\2.
        if (!(var.flags & flag) || !infoSafe(var.name) || !infoSafe(var.string))
            continue;
        out += "\\" + var.name + "\\" + var.string;
    }
    return out;
}

std::vector<const HostCvar*> HostCvars::sorted() const
{
    std::vector<const HostCvar*> out;
    for (const auto& entry : byName_)
        out.push_back(&vars_[(size_t)entry.second]);
    return out;
}

void HostCvars::applyLatched()
{
    for (HostCvar& var : vars_)
    {
        if (!var.hasLatched)
            continue;
        var.hasLatched = false;
        // A pending text equal to the current one is dropped without counting a change.
        if (var.latchedString != var.string)
            assign(var, var.latchedString);
        var.latchedString.clear();
    }
}

std::string HostCvars::archiveText() const
{
    std::string out;
    for (const HostCvar* var : sorted())
    {
        // Read-only and protected cvars stay out, even with the archive flag.
        if (!(var->flags & HOST_CVAR_ARCHIVE) ||
            (var->flags & (HOST_CVAR_ROM | HOST_CVAR_PROTECTED)))
            continue;
        // a pending change is what the next start should have
        const std::string& value = var->hasLatched ? var->latchedString : var->string;
        std::string kept;
        // A quote inside would end the argument early when HostArgs splits the line: a"b is
        // written as ab. A ';' may stay, as HostNextCommand doesn't split inside quotes.
        for (unsigned char c : value)
            if (c >= ' ' && c != 127 && c != '"')
                kept += (char)c;
        out += "seta " + var->name + " \"" + kept + "\"\n";
    }
    return out;
}
