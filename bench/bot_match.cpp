// Start-up of a bot match in the stand-in host and the measures taken of it.
#include "bot_match.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <string>
#include <vector>

#include <unistd.h>

#include "bg_public.h"

namespace
{
// a fault line keeps this much, so a flood of them stays small
const size_t kFaultLineLength = 300;
// Lines past this number are still counted, only their text is dropped.
const size_t kFaultLinesKept = 50;

std::string lowerCase(std::string text)
{
    // tolower takes the value of an unsigned char; a plain negative char would be undefined
    // behaviour.
    for (char& c : text)
        c = (char)std::tolower((unsigned char)c);
    return text;
}
} // namespace

// Copies the line while dropping each caret together with the visible character after it, so
// "^1Error^7" gives "Error". A caret before another caret, before a space or at the end is kept:
// "^^1x" gives "^x". The length limit counts the characters kept, not those read.
std::string BotMatch_PlainText(const std::string& line)
{
    std::string out;
    for (size_t i = 0; i < line.size() && out.size() < kFaultLineLength; i++)
    {
        const unsigned char c = (unsigned char)line[i];
        if (c == '^' && i + 1 < line.size() && line[i + 1] != '^' &&
            (unsigned char)line[i + 1] > ' ')
        {
            i++;
            continue;
        }
        // Bytes from 127 up are dropped too, so text beyond ASCII loses those characters.
        if (c >= ' ' && c < 127)
            out += (char)c;
    }
    return out;
}

namespace
{
// The whole raw line is tested, so a fault word beyond the 300 kept characters still counts.
void noteLine(BotMatchFaults& faults, const std::string& line)
{
    if (!BotMatch_IsFaultLine(line))
        return;
    // Counting comes before the limit on kept lines, so count minus lines.size() is the number
    // left out.
    faults.count++;
    if (faults.lines.size() < kFaultLinesKept)
        faults.lines.push_back(BotMatch_PlainText(line));
}
} // namespace

namespace
{
// A copy of the library folder in the write folder whose options give the seed; its path,
// empty when it cannot be made.
std::string SeededLibraryFolder(const BotMatchSetup& setup)
{
    namespace fs = std::filesystem;
    const fs::path folder = fs::path(setup.writeDir) / "vexa-bot";
    std::error_code ec;
    // Without an overwrite option the copy fails on a file that already exists, so each seeded
    // match needs a fresh write folder.
    fs::copy(setup.vexabotDir, folder, fs::copy_options::recursive, ec);
    if (ec)
        return std::string();
    fs::create_directories(folder / "config", ec);
    // Opening for output empties any options file that came with the copy; the source folder keeps
    // its own.
    std::ofstream options(folder / "config" / "vexa-bot.cfg");
    options << "[Random]\nSeed = " << setup.librarySeed << "\n";
    // Flushing here brings out a failed open or write while it can still be reported.
    if (!options.flush())
        return std::string();
    // the library loads only from a folder no one else may write
    for (const auto& entry : fs::recursive_directory_iterator(folder, ec))
        fs::permissions(entry.path(), fs::perms::group_write | fs::perms::others_write,
                        fs::perm_options::remove, ec);
    // The recursive iterator visits what is inside the folder but not the folder itself.
    fs::permissions(folder, fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove, ec);
    return folder.string();
}
} // namespace

// The order matters: the roots are set before the module loads, the cvars before the map starts,
// and the bots are asked for once the level exists.
bool BotMatch_Start(HostServer& server, const BotMatchSetup& setup, std::string& error)
{
    server.setRoots(setup.dataDir, "", setup.writeDir);
    if (!server.loadModule(setup.modulePath))
    {
        error = "cannot load the server module " + setup.modulePath;
        return false;
    }
    server.cvars().set("sv_official", "0", HOST_SET_CONSOLE);
    server.cvars().set("sv_maxclients", std::to_string(setup.maxClients), HOST_SET_CONSOLE);
    // BotSoak_Run reads the log back under this name.
    server.cvars().set("g_log", "server.log", HOST_SET_CONSOLE);
    server.cvars().set("g_gametype", std::to_string(setup.gametype), HOST_SET_CONSOLE);
    // straight into play: no warm-up and its restart
    server.cvars().set("gamestate", "0", HOST_SET_CONSOLE);
    if (setup.bots > 0)
    {
        server.cvars().set("vexabot_enable", "1", HOST_SET_CONSOLE);
        std::string folder = setup.vexabotDir;
        // With seed 0 the library runs from its own folder and nothing is copied.
        if (setup.librarySeed != 0)
        {
            folder = SeededLibraryFolder(setup);
            if (folder.empty())
            {
                error = "cannot copy the bot library folder into " + setup.writeDir;
                return false;
            }
        }
        server.cvars().set("vexabot_path", folder, HOST_SET_CONSOLE);
    }
    if (!server.startMap(setup.map, true))
    {
        error = "the map " + setup.map + " did not start";
        return false;
    }
    // Five bots give three commands for team 1 and two for team 2.
    for (int i = 0; i < setup.bots; i++)
        server.executeCommand(i % 2 ? "bot addbot 2" : "bot addbot 1");
    return true;
}

// Looks at all MAX_CLIENTS slots and skips bots that are still connecting. A bot on neither team
// counts only in inGame, so axis plus allies can be less than inGame.
BotMatchCount BotMatch_CountBots(HostServer& server)
{
    BotMatchCount count;
    for (int n = 0; n < MAX_CLIENTS; n++)
    {
        const HostClient& cl = server.client(n);
        const playerState_t* ps = server.playerState(n);
        if (!cl.isBot || cl.state != HOST_CLIENT_ACTIVE || !ps)
            continue;
        count.inGame++;
        count.axis += ps->persistant[PERS_TEAM] == TEAM_AXIS;
        count.allies += ps->persistant[PERS_TEAM] == TEAM_ALLIES;
    }
    return count;
}

// A plain substring search, so "errors" matches as well.
bool BotMatch_IsFaultLine(const std::string& line)
{
    const std::string lower = lowerCase(line);
    return lower.find("error") != std::string::npos || lower.find("fatal") != std::string::npos;
}

// Text may arrive cut anywhere: "err" followed by "or\n" is joined in partial and judged as one
// line once the newline comes. The ctx pointer must stay valid as long as the host may print.
void BotMatch_CollectFaults(void* ctx, const std::string& text)
{
    BotMatchFaults& faults = *static_cast<BotMatchFaults*>(ctx);
    for (char c : text)
    {
        if (c != '\n')
        {
            faults.partial += c;
            continue;
        }
        noteLine(faults, faults.partial);
        faults.partial.clear();
    }
}

void BotMatch_ScanText(BotMatchFaults& faults, const std::string& text)
{
    BotMatch_CollectFaults(&faults, text);
    // A last line without a newline is judged too, and partial is left empty for the next text.
    if (!faults.partial.empty())
        noteLine(faults, faults.partial);
    faults.partial.clear();
}

long BotMatch_ResidentKiB()
{
    // the second field of statm: resident pages
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    if (!(statm >> size >> resident))
        return 0;
    // The page size is turned into KiB first: 2500 pages of 4096 bytes give 2500 * 4 = 10000 KiB.
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

long BotMatch_HeapInUseKiB()
{
#if defined(__GLIBC__)
    return (long)(mallinfo2().uordblks / 1024);
#else
    return 0;
#endif
}

std::string BotMatch_MakeTempDir(const char* prefix)
{
    std::string pattern = std::string("/tmp/") + prefix + "_XXXXXX";
    // mkdtemp writes the final name over the six X characters, so it needs a writable buffer
    // ending in a null byte.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const char* dir = mkdtemp(name.data());
    return dir ? dir : "";
}

void BotMatch_RemoveDir(const std::string& dir)
{
    std::error_code ignored;
    // An empty name means BotMatch_MakeTempDir made nothing, so there is nothing to remove.
    if (!dir.empty())
        std::filesystem::remove_all(dir, ignored);
}
