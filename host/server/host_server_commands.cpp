// The dedicated server's own console commands, its start-up files and saved settings, and the
// fresh game state of a new level.
#include "host_server.h"

#include <chrono>
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <sstream>
#include <strings.h>
#include <vector>

#include "g_console_words.h"
#include "host_console_text.h"
#include "host_console_view.h"
#include "host_info.h"

const char* const HostServer::kSettingsFile = "ndconfig.cfg";
const char* const HostServer::kServerConfigFile = "server.cfg";

namespace
{
const int kPersScore = 0; // the score's slot in the player state's persistent values
const int kStateInitialize = -1;
const int kStateIntermission = 3;

long long steadyMsec()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

std::string lowerCase(const std::string& text)
{
    std::string out = text;
    for (char& c : out)
        c = (char)std::tolower((unsigned char)c);
    return out;
}

// the text cut or padded to `width` columns
std::string padded(const std::string& text, size_t width)
{
    std::string out = text.substr(0, width);
    out.resize(width, ' ');
    return out;
}

std::string alignedRight(const std::string& text, size_t width)
{
    return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

std::string cvarFlagLetters(int flags)
{
    std::string out;
    out += flags & HOST_CVAR_SERVERINFO ? 'S' : ' ';
    out += flags & HOST_CVAR_USERINFO ? 'U' : ' ';
    out += flags & HOST_CVAR_ROM ? 'R' : ' ';
    out += flags & HOST_CVAR_INIT ? 'I' : ' ';
    out += flags & HOST_CVAR_ARCHIVE ? 'A' : ' ';
    out += flags & HOST_CVAR_LATCH ? 'L' : ' ';
    out += flags & HOST_CVAR_CHEAT ? 'C' : ' ';
    return out;
}
// the words of a text as a console shows them, one space between them, no control characters
std::string shownWords(const std::string& text)
{
    std::string shown = HostConsoleShown(text);
    for (char& c : shown)
        if ((unsigned char)c < ' ' || c == 127)
            c = ' ';
    std::istringstream in(shown);
    std::string word, out;
    while (in >> word)
        out += (out.empty() ? "" : " ") + word;
    return out;
}
// the words the host itself takes on its console, as cmdlist lists them
const char* const kHostCommands[] = {
    "cmdlist",    "cvarlist", "devmap", "dumpuser", "echo", "exec",   "map",  "map_restart", "quit",
    "serverinfo", "set",      "seta",   "sets",     "setu", "status", "tell", "vstr",        "wait",
};
// the words the host hands to the server module, which answers them (its console commands,
// its bot words and its Lua host's), taken from the module's own rows; a Lua module may
// answer words of its own as well
#define HOST_MODULE_ROW(word, run) word,
#define HOST_MODULE_WORD(word)     word,
const char* const kServerModuleCommands[] = {G_CONSOLE_ROWS_BEFORE_BOTS(HOST_MODULE_ROW)
                                                 G_CONSOLE_ROWS_AFTER_BOTS(HOST_MODULE_ROW)
                                                     G_CONSOLE_BRANCH_WORDS(HOST_MODULE_WORD)};
// the module's words as cmdlist shows them, in alphabetical order
std::vector<std::string> serverModuleWordsSorted()
{
    std::vector<std::string> words(std::begin(kServerModuleCommands),
                                   std::end(kServerModuleCommands));
    std::sort(words.begin(), words.end(),
              [](const std::string& a, const std::string& b)
              { return strcasecmp(a.c_str(), b.c_str()) < 0; });
    return words;
}
} // namespace

bool HostServer::operatorCommand(const HostArgs& args)
{
    const std::string& cmd = args.argv(0);
    if (cmd == "cmdlist")
    {
        for (const char* word : kHostCommands)
            print(std::string(word) + "\n");
        print("server module:\n");
        for (const std::string& word : serverModuleWordsSorted())
            print(word + "\n");
        const size_t count = sizeof(kHostCommands) / sizeof(kHostCommands[0]) +
                             sizeof(kServerModuleCommands) / sizeof(kServerModuleCommands[0]);
        print(std::to_string(count) + " commands (a Lua module may answer more)\n");
        return true;
    }
    if (cmd == "status")
    {
        printStatus();
        return true;
    }
    if (cmd == "cvarlist")
    {
        printCvarList(args.argv(1));
        return true;
    }
    if (cmd == "exec")
    {
        if (args.argc() != 2)
            printWhere("exec <filename> : execute a command file\n");
        else
            execFile(args.argv(1));
        return true;
    }
    if (cmd == "serverinfo")
    {
        print("Server info settings:\n");
        printInfo(serverInfo());
        return true;
    }
    if (cmd == "dumpuser")
    {
        dumpUser(args);
        return true;
    }
    if (cmd == "tell")
    {
        tellPlayer(args);
        return true;
    }
    if (cmd == "gameCompleteStatus")
    {
        // the end-of-match report goes to a master server; there is none here
        return true;
    }
    return false;
}

void HostServer::printStatus()
{
    if (!levelRunning_)
    {
        print("Server is not running.\n");
        return;
    }
    print("map: " + mapName_ + "\n");
    print("num score ping name             address               state\n");
    print("--- ----- ---- ---------------- --------------------- ---------\n");
    for (int i = 0; i < MAX_CLIENTS; i++)
    {
        const HostClient& cl = clients_[i];
        if (cl.state == HOST_CLIENT_FREE)
            continue;
        const playerState_t* ps = playerState(i);
        std::string score = ps ? std::to_string(ps->persistant[kPersScore]) : "0";
        std::string ping = ps ? std::to_string(ps->ping) : "0";
        std::string name = HostWithoutControls(HostInfoValue(cl.userinfo, "name"));
        print(alignedRight(std::to_string(i), 3) + " " + alignedRight(score, 5) + " " +
              alignedRight(ping, 4) + " " + padded(name, 16) + " " +
              padded(HostWithoutControls(cl.address), 21) + " " +
              (cl.state == HOST_CLIENT_ACTIVE ? "active" : "connected") + "\n");
    }
}

void HostServer::printInfo(const std::string& info)
{
    // "\key\value..." one pair a line, the keys in a column of 20
    std::vector<std::string> parts;
    size_t at = info.empty() || info[0] != '\\' ? 0 : 1;
    while (at <= info.size() && !info.empty())
    {
        size_t end = info.find('\\', at);
        parts.push_back(info.substr(at, end == std::string::npos ? std::string::npos : end - at));
        if (end == std::string::npos)
            break;
        at = end + 1;
    }
    for (size_t i = 0; i + 1 < parts.size(); i += 2)
        print(padded(HostWithoutControls(parts[i]), std::max<size_t>(parts[i].size(), 19)) + " " +
              HostWithoutControls(parts[i + 1]) + "\n");
}

int HostServer::playerByHandle(const std::string& handle)
{
    bool number = !handle.empty() && handle.size() < 4 &&
                  std::all_of(handle.begin(), handle.end(),
                              [](unsigned char c) { return std::isdigit(c) != 0; });
    if (number)
    {
        int n = std::atoi(handle.c_str());
        if (n < MAX_CLIENTS && clients_[n].state != HOST_CLIENT_FREE)
            return n;
    }
    for (int pass = 0; pass < 2; pass++)
        for (int i = 0; i < MAX_CLIENTS; i++)
        {
            if (clients_[i].state == HOST_CLIENT_FREE)
                continue;
            std::string name = HostInfoValue(clients_[i].userinfo, "name");
            if (pass == 1)
                name = HostConsoleShown(name);
            if (lowerCase(name) == lowerCase(handle))
                return i;
        }
    printWhere("Player " + HostWithoutControls(handle) + " is not on the server\n");
    return -1;
}

int HostServer::runningPlayerByHandle(const std::string& handle)
{
    if (!levelRunning_)
    {
        printWhere("Server is not running.\n");
        return -1;
    }
    return playerByHandle(handle);
}

void HostServer::dumpUser(const HostArgs& args)
{
    if (args.argc() != 2)
    {
        printWhere("usage: dumpuser <player name or number>\n");
        return;
    }
    int n = runningPlayerByHandle(args.argv(1));
    if (n < 0)
        return;
    print("userinfo\n--------\n");
    printInfo(clients_[n].userinfo);
}

void HostServer::tellPlayer(const HostArgs& args)
{
    if (args.argc() < 3)
    {
        printWhere("usage: tell <player name or number> <text>\n");
        return;
    }
    int n = runningPlayerByHandle(args.argv(1));
    if (n < 0)
        return;
    // the text goes inside a quoted argument: its quotes become apostrophes
    std::string text = HostWithoutControls(args.argsFrom(2));
    std::replace(text.begin(), text.end(), '"', '\'');
    addServerCommand(n, "chat \"console (private): " + text + "\"");
    print("tell " +
          HostWithoutControls(HostConsoleShown(HostInfoValue(clients_[n].userinfo, "name"))) +
          ": " + text + "\n");
}

// "ban" takes the address the player connected from; a bot or a local player has none, and
// the server module names only the word it got: the host says which player that was
void HostServer::explainRefusedBan(const HostArgs& args)
{
    const std::string mark = "Bad filter address: ";
    size_t at = commandPrinted_.find(mark);
    if (lowerCase(args.argv(0)) != "ban" || at == std::string::npos)
        return;
    size_t end = commandPrinted_.find('\n', at);
    const std::string address = commandPrinted_.substr(
        at + mark.size(), end == std::string::npos ? std::string::npos : end - at - mark.size());
    const std::string wanted = lowerCase(HostConsoleShown(args.argv(1)));
    for (int n = 0; n < MAX_CLIENTS; n++)
    {
        const HostClient& c = clients_[n];
        if (c.state == HOST_CLIENT_FREE || HostInfoValue(c.userinfo, "ip") != address)
            continue;
        const std::string name = HostConsoleShown(HostInfoValue(c.userinfo, "name"));
        if (lowerCase(name) != wanted)
            continue;
        const char* who = c.isBot                  ? "a bot"
                          : address == "localhost" ? "the host's own player"
                                                   : "a player";
        print("ban: " + HostWithoutControls(name) + " (client " + std::to_string(n) + ") is " +
              who + ", with no network address to ban\n");
        return;
    }
}

void HostServer::printCvarList(const std::string& filter)
{
    // a filter matches the start of the name; a trailing '*' is allowed
    std::string prefix = lowerCase(filter);
    if (!prefix.empty() && prefix.back() == '*')
        prefix.pop_back();
    int shown = 0;
    for (const HostCvar* var : cvars_.sorted())
    {
        if (lowerCase(var->name).compare(0, prefix.size(), prefix) != 0)
            continue;
        print(cvarFlagLetters(var->flags) + " " + var->name + " \"" + var->string + "\"\n");
        shown++;
    }
    print(std::to_string(shown) + " cvars shown, " + std::to_string(cvars_.sorted().size()) +
          " in all\n");
}

void HostServer::printCvar(const HostCvar& var)
{
    std::string text = "\"" + var.name + "\" is:\"" + var.string + "^7\"";
    if (var.string != var.resetString)
        text += " default:\"" + var.resetString + "^7\"";
    if (var.hasLatched)
        text += " latched:\"" + var.latchedString + "^7\"";
    print(text + "\n");
}

bool HostServer::execFile(const std::string& name)
{
    std::string path = configPath(name);
    std::string text;
    if (!files_.readAll(path, text))
    {
        printWhere("couldn't exec " + HostWithoutControls(name) + "\n");
        return false;
    }
    print("execing " + HostWithoutControls(path) + "\n");
    // the file's commands run before whatever was buffered after the exec
    insertCommandFile(HostWithoutControls(path), text);
    return true;
}

void HostServer::insertCommandFile(const std::string& name, const std::string& text)
{
    std::string inserted;
    std::deque<SourcedCommand> commands;
    std::istringstream lines(text);
    std::string line;
    for (int number = 1; std::getline(lines, line); number++)
    {
        // a line ends its commands, as an engine's command buffer ends them; an open quote
        // is closed there
        std::string command;
        while (HostNextCommand(line, command))
        {
            if (std::count(command.begin(), command.end(), '"') % 2)
                command += '"';
            inserted += command + "\n";
            commands.push_back(SourcedCommand{command, name, number});
        }
    }
    if (!bufferHasRoom(inserted))
        return;
    buffer_ = inserted + buffer_;
    sourced_.insert(sourced_.begin(), commands.begin(), commands.end());
}

void HostServer::echoBroadcasts(size_t from)
{
    if (!broadcastEcho_ || !cvars_.integer("dedicated"))
        return;
    // a text the module printed on the terminal itself is not shown a second time
    std::string shownLines;
    std::istringstream lines(HostConsoleShown(commandPrinted_));
    for (std::string line; std::getline(lines, line);)
        if (!HostConsoleView::logOnly(line))
            shownLines += line + "\n";
    std::string printed = shownWords(shownLines);
    for (size_t i = from; i < broadcast_.size(); i++)
    {
        HostArgs args(broadcast_[i]);
        const std::string& word = args.argv(0);
        if (word != "print" && word != "cpm" && word != "chat" && word != "cp" && word != "bp")
            continue;
        // nor a text sent both as a console print and as a centre print
        std::string text = shownWords(args.argv(1));
        if (!text.empty() && printed.find(text) == std::string::npos)
        {
            print(text + "\n");
            printed += " " + text;
        }
    }
}

bool HostServer::saveSettings()
{
    const std::string text =
        "// written by the server at shutdown; read back at its start\n" + cvars_.archiveText();
    bool ok = HostFileReplace(files_, kSettingsFile, text);
    if (!ok)
        print("^1cannot write the settings file " + std::string(kSettingsFile) + "\n");
    return ok;
}

std::vector<std::string> HostServer::splitCommandLine(int argc, const char* const* argv) const
{
    std::vector<std::string> commands;
    std::string current;
    for (int i = 0; i < argc; i++)
    {
        std::string arg = argv[i] ? argv[i] : "";
        if (!arg.empty() && arg[0] == '+')
        {
            if (!current.empty())
                commands.push_back(current);
            current = arg.substr(1);
        }
        else if (!current.empty())
            current += " " + (arg.find_first_of(" \t;") == std::string::npos && !arg.empty()
                                  ? arg
                                  : "\"" + arg + "\"");
    }
    if (!current.empty())
        commands.push_back(current);
    return commands;
}

void HostServer::applyCommandLineSets(const std::vector<std::string>& commands)
{
    for (const std::string& command : commands)
    {
        HostArgs args(command);
        if (isCommandLineSet(command))
            cvars_.set(args.argv(1), args.argsFrom(2), HOST_SET_COMMAND_LINE);
    }
}

bool HostServer::isCommandLineSet(const std::string& command)
{
    HostArgs args(command);
    return args.argv(0) == "set" && args.argc() >= 3;
}

std::string HostServer::configPath(const std::string& name)
{
    std::string path = name;
    size_t slash = path.rfind('/');
    if (path.find('.', slash == std::string::npos ? 0 : slash) == std::string::npos)
        path += ".cfg";
    return path;
}

// the file an exec command names, ".cfg" added as exec adds it; empty for other commands
std::string HostServer::execTarget(const std::string& command)
{
    HostArgs args(command);
    if (args.argv(0) != "exec" || args.argc() != 2)
        return std::string();
    return configPath(args.argv(1));
}

void HostServer::startUp(int argc, const char* const* argv)
{
    std::vector<std::string> commands = splitCommandLine(argc, argv);
    applyCommandLineSets(commands);
    bool serverConfigGiven = false;
    for (const std::string& command : commands)
        if (execTarget(command) == kServerConfigFile)
            serverConfigGiven = true;
    // both files are the write folder's own (a client's settings elsewhere are not ours); the
    // saved settings run first, then server.cfg, and they are announced in that order; a
    // command line that execs server.cfg itself runs it once, where it stands
    std::vector<std::pair<const char*, std::string>> files;
    for (const char* name : {kSettingsFile, kServerConfigFile})
    {
        if (name == kServerConfigFile && serverConfigGiven)
            continue;
        std::string text, problem;
        if (files_.writeDir().empty() ||
            !HostReadRegularFile(files_.writeDir() + "/" + name, text, problem))
            continue;
        print("execing " + std::string(name) + "\n");
        files.emplace_back(name, text);
    }
    // each goes in front of the buffer: the last to run goes in first
    for (auto file = files.rbegin(); file != files.rend(); ++file)
        insertCommandFile(file->first, file->second);
    executeBuffer();
    applyCommandLineSets(commands);
    for (const std::string& command : commands)
        if (!isCommandLineSet(command))
            appendCommand(command);
}

void HostServer::flushFilesOncePerSecond()
{
    long long now = steadyMsec();
    if (now - lastFlushMsec_ < 1000)
        return;
    lastFlushMsec_ = now;
    files_.flushWrites();
}

void HostServer::freshGameState(bool levelWasRunning)
{
    cvars_.applyLatched();
    // the game type the module pinned and the game state belong to the levels before; a state
    // set before the first level, or after a level was shut down, is kept
    if (levelsStarted_ > 0 && cvars_.find("sv_gametype"))
        cvars_.set("sv_gametype", "0", HOST_SET_MODULE);
    if (levelWasRunning || cvars_.integer("gamestate") == kStateIntermission)
        cvars_.set("gamestate", std::to_string(kStateInitialize), HOST_SET_MODULE);
    levelsStarted_++;
}
