/*
 * Turns key bindings and archived cvars into console command text and runs such text back through
 * one small command interpreter. A write joins the binding lines and the cvar text into one file;
 * a read splits the file into commands and passes each to HostMenuSettingsCommand, which changes
 * the host's bindings and cvars. Commands it declines go back to the caller as text. The cvar
 * cl_profile picks the file, so it has to be set before a path is asked for.
 */
#include "host_menu_settings.h"

#include "host_console_text.h"

#include <cstdio>
#include <cstdlib>

#include "host_args.h"
#include "host_keys.h"
#include "host_menu.h"

namespace
{
std::string bindingLines(HostMenu& host)
{
    // Running the file starts from no keys, so a default key the player unbound stays unbound
    // after a restart.
    std::string out = "unbindall\n";
    for (const auto& b : host.bindings())
    {
        std::string command;
        // A quote would end the quoted command early and a newline would split the line, so both
        // are dropped: say "hi" is saved as say hi. The unsigned type lets bytes from 128 up
        // through.
        for (unsigned char c : b.second)
            if (c >= ' ' && c != 127 && c != '"')
                command += (char)c;
        out += "bind " + HostBindKeyName(b.first) + " \"" + command + "\"\n";
    }
    return out;
}
} // namespace

std::string HostMenuSettingsPath(HostMenu& host)
{
    return HostProfileSettingsPath(host.cvars().string("cl_profile"));
}

std::vector<std::string> HostMenuLoadSettings(HostMenu& host)
{
    std::vector<std::string> notRun;
    std::string problem;
    std::string profile = HostDefaultProfile(host.files(), problem);
    if (!profile.empty())
    {
        host.cvars().set("cl_defaultProfile", profile, HOST_SET_HOST);
        host.cvars().set("cl_profile", profile, HOST_SET_HOST);
    }
    else if (!problem.empty())
        host.say("^3" + problem + "\n");
    // The path is read from cl_profile, so this has to follow the set above. With no profile
    // found, cl_profile keeps the value it had.
    std::vector<std::string> fileNotRun = HostMenuRunSettingsFile(host, HostMenuSettingsPath(host));
    notRun.insert(notRun.end(), fileNotRun.begin(), fileNotRun.end());
    return notRun;
}

std::vector<std::string> HostMenuRunSettingsFile(HostMenu& host, const std::string& path)
{
    std::vector<std::string> notRun;
    std::string text;
    // An unreadable file gives the same empty list as a file whose commands all ran; only the
    // "execing" line tells them apart.
    if (!host.files().readAll(path, text))
        return notRun;
    host.say("execing " + path + "\n");
    std::string line, command;
    size_t from = 0;
    while (from <= text.size())
    {
        size_t end = text.find('\n', from);
        line = text.substr(from, end == std::string::npos ? std::string::npos : end - from);
        // Without a last newline, stepping one past the size ends the loop; an empty file gets one
        // pass with an empty line.
        from = end == std::string::npos ? text.size() + 1 : end + 1;
        while (HostNextCommand(line, command))
        {
            HostArgs args(command);
            if (args.argc() > 0 && !HostMenuSettingsCommand(host, args))
                notRun.push_back(args.argsFrom(0));
        }
    }
    return notRun;
}

bool HostMenuWriteSettings(HostMenu& host, const std::string& path)
{
    HostFiles& files = host.files();
    if (!files.pathIsSafe(path) || files.writeDir().empty())
    {
        host.say("^1cannot write the settings file " + path + "\n");
        return false;
    }
    const std::string text = "// written by the stand-in host at quit and by writeconfig\n" +
                             bindingLines(host) + host.cvars().archiveText();
    bool ok = HostFileReplace(files, path, text);
    if (!ok)
        host.say("^1cannot write the settings file " + path + "\n");
    return ok;
}

bool HostMenuSettingsCommand(HostMenu& host, const HostArgs& args)
{
    const std::string& cmd = args.argv(0);
    // With too few arguments a command falls through to the final false, so "set name" in a file
    // is returned as not run.
    if ((cmd == "set" || cmd == "seta") && args.argc() >= 3)
    {
        if (cmd == "seta")
            host.cvars().setWithFlags(args.argv(1), args.argsFrom(2), HOST_CVAR_ARCHIVE,
                                      HOST_SET_CONSOLE);
        else
            host.cvars().set(args.argv(1), args.argsFrom(2), HOST_SET_CONSOLE);
        return true;
    }
    if (cmd == "bind" && args.argc() >= 3)
    {
        int key = HostBindKeyNumber(args.argv(1));
        if (key < 0)
            host.say("\"" + HostControlsMarked(args.argv(1)) + "\" isn't a valid key\n");
        else
            host.bindKey(key, args.argsFrom(2));
        return true;
    }
    if (cmd == "unbind" && args.argc() == 2)
    {
        int key = HostBindKeyNumber(args.argv(1));
        if (key >= 0)
            host.bindKey(key, "");
        return true;
    }
    if (cmd == "unbindall")
    {
        // The first key is fetched anew each pass because bindKey changes the map; the loop ends
        // only if an empty command removes the entry.
        while (!host.bindings().empty())
            host.bindKey(host.bindings().begin()->first, "");
        return true;
    }
    if (cmd == "writeconfig")
    {
        if (args.argc() != 2)
        {
            host.say("Usage: writeconfig <filename>\n");
            return true;
        }
        std::string path = args.argv(1);
        size_t slash = path.rfind('/');
        // Only a dot after the last slash counts as an extension: "my.dir/keys" becomes
        // "my.dir/keys.cfg", while "keys.txt" stays.
        if (path.find('.', slash == std::string::npos ? 0 : slash) == std::string::npos)
            path += ".cfg";
        if (HostMenuWriteSettings(host, path))
            host.say("Writing " + path + ".\n");
        return true;
    }
    return false;
}

bool HostMenuFollowProfile(HostMenu& host, std::string& loaded)
{
    const std::string chosen = host.cvars().string("cl_profile");
    if (chosen == loaded)
        return false;
    // the profile left keeps what was changed under it, unless it is gone (renamed away: the
    // settings in hand go on as the renamed profile's)
    const bool leftExists = !HostProfileNameIsUsable(loaded) ||
                            host.files().exists("profiles/" + loaded + "/profile.dat");
    // This comes before the chosen file runs, as that replaces the settings in hand. The path is
    // built from `loaded` because cl_profile already names the new profile.
    if (leftExists)
        HostMenuWriteSettings(host, HostProfileSettingsPath(loaded));
    const std::string path = HostProfileSettingsPath(chosen);
    // Set before the early return too, or the next call would take the same choice for another
    // switch.
    loaded = chosen;
    if (!leftExists || !host.files().exists(path))
        return true; // a new profile starts with the settings in hand
    for (const std::string& command : HostMenuRunSettingsFile(host, path))
        host.say("not run from " + path + ": " + HostControlsMarked(command) + "\n");
    // The file may itself set cl_profile; putting the choice back keeps it equal to `loaded`, so
    // the next call sees no change.
    host.cvars().set("cl_profile", chosen, HOST_SET_HOST);
    return true;
}
