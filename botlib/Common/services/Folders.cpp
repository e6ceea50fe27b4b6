// Folder discovery. The base folder is where the loaded library file is: the
// path the server loaded it from, else the library's own path as the dynamic
// loader knows it. The current folder and PATH are never consulted for it.
#include "Utils.h"

#include "IGame.h"
#include "IGameManager.h"

#include "Logger.h"

#include <cstdlib>
#include <dlfcn.h>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace
{
// The file mapped at this code's address: an absolute path whatever name the
// library was loaded by (the dynamic loader may only know a relative one).
fs::path OwnLibraryPath()
{
    // The address of a function in this library marks which mapping to look for, so the search
    // needs no file name.
    const uintptr_t self = reinterpret_cast<uintptr_t>(&Utils::GetBaseFolder);
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line))
    {
        std::istringstream fields(line);
        std::string range, perms, offset, dev, inode, path;
        fields >> range >> perms >> offset >> dev >> inode;
        // The path is the rest of the line after the blanks, not one more word, so a folder name
        // with blanks in it stays whole.
        std::getline(fields >> std::ws, path);
        const size_t dash = range.find('-');
        // Anonymous memory has no path and special regions such as [stack] do not begin with a
        // slash, so neither can be taken for the library.
        if (dash == std::string::npos || path.empty() || path[0] != '/')
            continue;
        const uintptr_t start = std::stoull(range.substr(0, dash), nullptr, 16);
        const uintptr_t end = std::stoull(range.substr(dash + 1), nullptr, 16);
        // The end address is the first byte after the mapping, hence the strict comparison.
        if (self >= start && self < end)
            return fs::path(path);
    }
    // Reached only when no mapping matched; a relative name is refused because it would depend on
    // the current folder.
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&Utils::GetBaseFolder), &info) != 0 && info.dli_fname &&
        info.dli_fname[0] == '/')
        return fs::path(info.dli_fname);
    return fs::path();
}

IGame* CurrentGame()
{
    return CurrentGameObject();
}

fs::path SubFolder(const char* sub)
{
    if (!sub)
        return fs::path();
    // With an empty base folder the result is just the relative sub folder.
    return Utils::GetBaseFolder() / sub;
}
} // namespace

namespace Utils
{
fs::path GetBaseFolder()
{
    // The file system queries and the number parsing can throw; the catch turns that into a logged
    // message and an empty path.
    try
    {
        const char* botPath = g_EngineFuncs ? g_EngineFuncs->GetBotPath() : nullptr;
        if (botPath && *botPath)
        {
            const fs::path loaded(botPath);
            if (fs::exists(loaded) && !fs::is_directory(loaded))
            {
                // A bare file name such as "bot.so" has no parent; the search then goes on with
                // the library's own path instead of returning an empty folder.
                const fs::path parent = loaded.parent_path();
                if (!parent.empty())
                    return parent;
            }
        }
        const fs::path own = OwnLibraryPath();
        if (!own.empty() && fs::exists(own) && !fs::is_directory(own))
            return own.parent_path();
    }
    catch (const std::exception& e)
    {
        if (g_EngineFuncs)
            g_EngineFuncs->PrintError(e.what());
        LOGINFO("Bad Override Path: " << e.what());
    }
    return fs::path();
}

fs::path GetModFolder()
{
    IGame* game = CurrentGame();
    return game ? SubFolder(game->GetModSubFolder()) : fs::path();
}

fs::path GetNavFolder()
{
    IGame* game = CurrentGame();
    return game ? SubFolder(game->GetNavSubfolder()) : fs::path();
}

fs::path GetScriptFolder()
{
    IGame* game = CurrentGame();
    return game ? SubFolder(game->GetScriptSubfolder()) : fs::path();
}

fs::path FindFile(const fs::path& file)
{
    try
    {
        // The bare name in the current folder wins over the path as given, so a hit here is
        // returned as a relative path.
        const fs::path name = file.filename();
        if (fs::exists(name))
            return name;
        const bool hasFolder = file != name;
        if (hasFolder && fs::exists(file))
            return file;

        StringVector folders;
        // These folders are listed before those of PATH, so they win when both hold the file.
        if (const char* own = std::getenv("VEXABOTFOLDER"))
            Tokenize(own, std::string(":"), folders);
        if (const char* path = std::getenv("PATH"))
            Tokenize(path, std::string(":"), folders);

        for (const std::string& folder : folders)
        {
            const fs::path byName = fs::path(folder) / name;
            // The folder test also rejects an empty name, since joining it to a folder gives the
            // folder itself.
            if (fs::exists(byName) && !fs::is_directory(byName))
                return byName;
            // For "nav/a.txt" and the folder "/opt", "/opt/a.txt" is tried first, then
            // "/opt/nav/a.txt".
            if (hasFolder)
            {
                const fs::path byPath = fs::path(folder) / file;
                if (fs::exists(byPath) && !fs::is_directory(byPath))
                    return byPath;
            }
        }
    }
    catch (const std::exception& e)
    {
        LOGINFO("Filesystem Exception: " << e.what());
    }
    return fs::path();
}
} // namespace Utils
