/*
 * Gives the host file access by relative path, over several root folders and a table of numbered
 * handles. A path first goes through HostPathProblem(); reads then try the write, game and base
 * folders in that order and the added system files last, while writes, renames and removals stay
 * in the write folder. Files are opened through HostOpenRegularFile(), which refuses anything but
 * a regular file. The member functions leave the reason for many refusals in lastError_. The
 * functions at the end use this to find the default profile and the path of its settings.
 */
#include "host_files.h"

#include "host_console_text.h"
#include "host_args.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
std::string joined(const std::string& root, const std::string& path)
{
    if (root.empty())
        return path;
    return root.back() == '/' ? root + path : root + "/" + path;
}

// The parts between the path's slashes, empty ones included.
std::vector<std::string> slashParts(const std::string& path)
{
    // "a//b" gives "a", "" and "b", and "a/" ends with an empty part; callers must expect those.
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= path.size())
    {
        size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        parts.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

bool makeFolders(const std::string& fullPath)
{
    // creates every folder of the path below its last '/'
    for (size_t i = 1; i < fullPath.size(); i++)
    {
        if (fullPath[i] != '/')
            continue;
        std::string dir = fullPath.substr(0, i);
        if (mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST)
            return false;
    }
    return true;
}

bool isRegularFile(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// something other than a regular file (a FIFO, a folder, a device) is there
bool existsAsOther(const std::string& path)
{
    // A path where nothing exists gives false here as well as in isRegularFile(), which lets
    // readAll() tell a missing file from one of the wrong kind.
    struct stat st;
    return stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
}

bool endsWith(const std::string& s, const std::string& tail)
{
    if (tail.size() > s.size())
        return false;
    // Compares from the end backwards, ignoring case. The casts matter because tolower() is
    // undefined for negative char values. An empty tail matches any name.
    return std::equal(tail.rbegin(), tail.rend(), s.rbegin(),
                      [](char a, char b)
                      { return std::tolower((unsigned char)a) == std::tolower((unsigned char)b); });
}
} // namespace

FILE* HostOpenRegularFile(const std::string& path, const char* mode, std::string& problem)
{
    problem.clear();
    const char kind = mode[0];
    // O_NONBLOCK keeps the open from waiting on a FIFO that has no other end; O_NOCTTY keeps a
    // terminal from becoming the controlling one.
    int flags = O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    // O_TRUNC is left out on purpose of order: the file is emptied further down, once it is known
    // to be a regular one.
    flags |= kind == 'r' ? O_RDONLY : O_WRONLY | O_CREAT | (kind == 'a' ? O_APPEND : 0);
    int fd = ::open(path.c_str(), flags, 0644);
    if (fd < 0)
    {
        problem = "cannot open \"" + HostControlsMarked(path) + "\": " + std::strerror(errno);
        return nullptr;
    }
    struct stat st;
    // Tests the open descriptor and not the path, so the file checked is the very file that is
    // used.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
    {
        ::close(fd);
        problem = "\"" + HostControlsMarked(path) + "\" is not a regular file";
        return nullptr;
    }
    // Now the file may be emptied, for 'w' only, and put back into blocking mode for the reads and
    // writes to come.
    if ((kind == 'w' && ftruncate(fd, 0) != 0) ||
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0)
    {
        ::close(fd);
        problem = "cannot open \"" + HostControlsMarked(path) + "\": " + std::strerror(errno);
        return nullptr;
    }
    // From here the stream owns the descriptor, and fclose() closes both; on failure it still has
    // to be closed by hand.
    FILE* fp = fdopen(fd, mode);
    if (!fp)
    {
        ::close(fd);
        problem = "cannot open \"" + HostControlsMarked(path) + "\"";
    }
    return fp;
}

bool HostReadRegularFile(const std::string& path, std::string& text, std::string& problem,
                         size_t limit)
{
    text.clear();
    FILE* fp = HostOpenRegularFile(path, "rb", problem);
    if (!fp)
        return false;
    char chunk[4096];
    size_t n;
    // A file longer than the limit is cut there and still counts as read. With a limit of 5000 the
    // first chunk adds 4096 bytes and the second at most 904.
    while (text.size() < limit && (n = std::fread(chunk, 1, sizeof(chunk), fp)) > 0)
        text.append(chunk, std::min(n, limit - text.size()));
    std::fclose(fp);
    return true;
}

// Returns an empty string for an acceptable path, else the reason. The longest path accepted has
// 255 characters.
std::string HostPathProblem(const std::string& path)
{
    if (path.empty())
        return "empty path";
    if (path.size() >= 256)
        return "path too long";
    if (path[0] == '/')
        return "absolute path";
    if (path.find('\\') != std::string::npos)
        return "back slash in path";
    if (path.find(':') != std::string::npos)
        return "drive letter or ':' in path";
    // unsigned char keeps bytes from 128 up, as in UTF-8 names, from turning negative and being
    // refused as control characters.
    for (unsigned char c : path)
        if (c < ' ')
            return "control character in path";
    // Only a whole part counts, so "a..b" passes while "a/../b" does not.
    for (const std::string& part : slashParts(path))
        if (part == "..")
            return "'..' in path";
    return std::string();
}

// Writes the text beside the target and renames it over, so the target keeps its old content until
// the new file has been written and closed. The added ".tmp" counts towards the path limit, which
// leaves 251 characters for the path itself.
bool HostFileReplace(HostFiles& files, const std::string& path, const std::string& text)
{
    const std::string temp = path + ".tmp";
    int handle = 0;
    bool ok = files.open(temp, HOST_FS_WRITE, handle) == 0 && handle != 0;
    if (ok)
    {
        // An empty text passes too: write() returns 0 for it, which equals its size.
        ok = files.write(text.data(), (int)text.size(), handle) == (int)text.size();
        // Closed before the rename, since buffered text reaches the file only on a flush or close.
        files.close(handle);
    }
    ok = ok && files.rename(temp, path);
    if (!ok)
        files.remove(temp); // a folder or a file that cannot be replaced leaves nothing behind
    return ok;
}

// Works on the text alone: links are not resolved and the folder need not exist. With /srv as the
// current folder, "../data/./x/" becomes "/data/x", and an empty folder gives "/srv".
std::string HostAbsolutePath(const std::string& folder)
{
    std::string full = folder;
    if (full.empty() || full[0] != '/')
    {
        char cwd[4096];
        std::string here = getcwd(cwd, sizeof(cwd)) ? cwd : "/";
        full = here + "/" + full;
    }
    std::vector<std::string> parts;
    for (const std::string& part : slashParts(full))
    {
        if (part == "..")
        {
            // ".." at the root stays at the root.
            if (!parts.empty())
                parts.pop_back();
        }
        else if (!part.empty() && part != ".")
            parts.push_back(part);
    }
    std::string out;
    for (const std::string& part : parts)
        out += "/" + part;
    return out.empty() ? "/" : out;
}

HostFiles::~HostFiles()
{
    closeAll();
}

void HostFiles::setRoots(const std::string& baseDir, const std::string& gameDir,
                         const std::string& writeDir)
{
    baseDir_ = baseDir;
    gameDir_ = gameDir;
    writeDir_ = writeDir;
}

bool HostFiles::checkPath(const std::string& path) const
{
    // Also clears lastError_ for an accepted path, so an old message does not outlive the next
    // call.
    lastError_ = HostPathProblem(path);
    if (lastError_.empty())
        return true;
    lastError_ = "refused path \"" + HostControlsMarked(path) + "\": " + lastError_;
    return false;
}

bool HostFiles::pathIsSafe(const std::string& path) const
{
    // Applies the same rules as checkPath() but leaves lastError_ as it was.
    return HostPathProblem(path).empty();
}

std::vector<std::string> HostFiles::readRoots() const
{
    // The order is the precedence: a file in the write folder hides one of the same path in the
    // game or base folder. Unset roots are skipped, as joined() would turn them into paths
    // relative to the current folder.
    std::vector<std::string> roots;
    for (const std::string* root : {&writeDir_, &gameDir_, &baseDir_})
        if (!root->empty())
            roots.push_back(*root);
    return roots;
}

void HostFiles::addSystemFile(const std::string& name, const std::string& fullPath)
{
    systemFiles_.emplace_back(name, fullPath);
}

std::vector<std::string> HostFiles::readCandidates(const std::string& path) const
{
    std::vector<std::string> paths;
    for (const std::string& root : readRoots())
        paths.push_back(joined(root, path));
    // System files match by their exact name and come last, so a file in a root folder wins over
    // them. list() does not show them.
    for (const auto& file : systemFiles_)
        if (file.first == path)
            paths.push_back(file.second);
    return paths;
}

// Returns the length when reading, 0 when writing or appending, and -1 on failure, with handle set
// to 0.
int HostFiles::open(const std::string& path, int mode, int& handle)
{
    handle = 0;
    if (!checkPath(path))
        return -1;
    // Slot 0 is never given out, because handle 0 means no file; usable handles run from 1 to
    // kMaxHandles - 1.
    int slot = 1;
    while (slot < kMaxHandles && files_[slot].fp)
        slot++;
    if (slot >= kMaxHandles)
    {
        lastError_ = "no free file handle for \"" + path + "\"";
        return -1;
    }
    OpenFile& f = files_[slot];
    if (mode == HOST_FS_READ)
    {
        std::string problem;
        for (const std::string& full : readCandidates(path))
        {
            if (!isRegularFile(full))
                continue;
            f.fp = HostOpenRegularFile(full, "rb", problem);
            if (!f.fp)
            {
                // A candidate that cannot be opened does not end the search; its message stays
                // only if no later one opens.
                lastError_ = problem;
                continue;
            }
            // The length comes from seeking to the end; the position must go back to the start
            // before the first read().
            std::fseek(f.fp, 0, SEEK_END);
            long len = std::ftell(f.fp);
            std::fseek(f.fp, 0, SEEK_SET);
            f.writing = false;
            f.path = path;
            lastError_.clear();
            handle = slot;
            return (int)len;
        }
        return -1;
    }
    if (mode != HOST_FS_WRITE && mode != HOST_FS_APPEND && mode != HOST_FS_APPEND_SYNC)
    {
        lastError_ = "bad file mode";
        return -1;
    }
    if (writeDir_.empty())
    {
        lastError_ = "no write folder";
        return -1;
    }
    std::string full = joined(writeDir_, path);
    // Opening creates the file but not its folders, so they have to be there first.
    if (!makeFolders(full))
    {
        lastError_ = "cannot create the folders of \"" + path + "\"";
        return -1;
    }
    std::string problem;
    f.fp = HostOpenRegularFile(full, mode == HOST_FS_WRITE ? "wb" : "ab", problem);
    if (!f.fp)
    {
        lastError_ = "cannot write \"" + HostControlsMarked(path) + "\": " + problem;
        return -1;
    }
    f.writing = true;
    f.sync = mode == HOST_FS_APPEND_SYNC;
    f.path = path;
    handle = slot;
    return 0;
}

int HostFiles::read(void* buffer, int len, int handle)
{
    // A handle opened for writing is refused. The result 0 stands for a refused call as well as
    // the end of the file.
    if (handle <= 0 || handle >= kMaxHandles || !files_[handle].fp || files_[handle].writing ||
        len <= 0 || !buffer)
        return 0;
    return (int)std::fread(buffer, 1, (size_t)len, files_[handle].fp);
}

int HostFiles::write(const void* buffer, int len, int handle)
{
    if (handle <= 0 || handle >= kMaxHandles || !files_[handle].fp || !files_[handle].writing ||
        len <= 0 || !buffer)
        return 0;
    int n = (int)std::fwrite(buffer, 1, (size_t)len, files_[handle].fp);
    // In sync mode the text is handed to the system after each write, so other readers of the file
    // see it at once; fflush() does not force it onto the disk.
    if (files_[handle].sync)
        std::fflush(files_[handle].fp);
    return n;
}

void HostFiles::close(int handle)
{
    if (handle <= 0 || handle >= kMaxHandles || !files_[handle].fp)
        return;
    std::fclose(files_[handle].fp);
    // Resetting the slot frees it, as open() takes the first one without fp. It also drops sync,
    // which opening for reading does not set.
    files_[handle] = OpenFile();
}

void HostFiles::flushWrites()
{
    for (int i = 1; i < kMaxHandles; i++)
        if (files_[i].fp && files_[i].writing)
            std::fflush(files_[i].fp);
}

void HostFiles::closeAll()
{
    for (int i = 1; i < kMaxHandles; i++)
        close(i);
}

// Both paths lie in the write folder. The target's folders are made when needed, and a file
// already there is replaced.
bool HostFiles::rename(const std::string& from, const std::string& to)
{
    if (!checkPath(from) || !checkPath(to) || writeDir_.empty())
        return false;
    std::string dst = joined(writeDir_, to);
    if (!makeFolders(dst))
        return false;
    return std::rename(joined(writeDir_, from).c_str(), dst.c_str()) == 0;
}

bool HostFiles::remove(const std::string& path)
{
    if (!checkPath(path) || writeDir_.empty())
        return false;
    std::string full = joined(writeDir_, path);
    struct stat st;
    // lstat() looks at the entry itself, so a symbolic link is refused like a folder and not
    // followed.
    return lstat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode) && unlink(full.c_str()) == 0;
}

// The bare names found in the root folders, merged: the set sorts them and keeps a name once when
// several roots have it. An extension of "/" asks for folders, and an empty one matches any
// regular file.
std::vector<std::string> HostFiles::list(const std::string& folder,
                                         const std::string& extension) const
{
    std::set<std::string> names;
    if (!folder.empty() && !checkPath(folder))
        return {};
    bool folders = extension == "/";
    for (const std::string& root : readRoots())
    {
        std::string dirPath = folder.empty() ? root : joined(root, folder);
        DIR* dir = opendir(dirPath.c_str());
        if (!dir)
            continue;
        while (dirent* e = readdir(dir))
        {
            std::string name = e->d_name;
            if (name == "." || name == "..")
                continue;
            struct stat st;
            // Skips what cannot be looked up, such as a link whose target is gone.
            if (stat(joined(dirPath, name).c_str(), &st) != 0)
                continue;
            if (folders ? S_ISDIR(st.st_mode) : (S_ISREG(st.st_mode) && endsWith(name, extension)))
                names.insert(name);
        }
        closedir(dir);
    }
    return std::vector<std::string>(names.begin(), names.end());
}

bool HostFiles::readAll(const std::string& path, std::string& text) const
{
    text.clear();
    if (!checkPath(path))
        return false;
    std::string problem;
    for (const std::string& full : readCandidates(path))
    {
        if (!isRegularFile(full))
        {
            // Noted so that a folder or FIFO in the file's place is reported; if nothing is there
            // at all, lastError_ stays empty.
            if (existsAsOther(full))
                lastError_ = "\"" + HostControlsMarked(full) + "\" is not a regular file";
            continue;
        }
        if (HostReadRegularFile(full, text, problem))
            return true;
        lastError_ = problem;
    }
    return false;
}

bool HostFiles::exists(const std::string& path) const
{
    if (!checkPath(path))
        return false;
    // Looks at the file's kind only, so a file that exists may still fail to open.
    for (const std::string& full : readCandidates(path))
        if (isRegularFile(full))
            return true;
    return false;
}

namespace
{
const size_t kProfileNameLimit = 64;

// the text between the first pair of quotes, else the first word
std::string profileFileName(const std::string& text)
{
    size_t open = text.find('"');
    if (open != std::string::npos)
    {
        size_t close = text.find('"', open + 1);
        // A quote that is never closed gives an empty name, which HostProfileNameIsUsable() then
        // refuses.
        return close == std::string::npos ? std::string() : text.substr(open + 1, close - open - 1);
    }
    HostArgs args(text);
    return args.argc() > 0 ? args.argv(0) : std::string();
}
} // namespace

// The name becomes one folder in a path, so separators and the dot names are refused. At most 63
// characters pass, which keeps the settings path at 9 + 63 + 13 = 85, well under the path limit.
bool HostProfileNameIsUsable(const std::string& name)
{
    if (name.empty() || name.size() >= kProfileNameLimit || name == "." || name == "..")
        return false;
    for (unsigned char c : name)
        if (c < ' ' || c == 127 || c == '/' || c == '\\' || c == ':' || c == '"')
            return false;
    return true;
}

std::string HostDefaultProfile(const HostFiles& files, std::string& problem)
{
    const char* const defaultProfileFile = "profiles/defaultprofile.dat";
    std::string text;
    problem.clear();
    if (!files.readAll(defaultProfileFile, text))
    {
        // Empty when the file is simply absent, so a caller can tell no default profile from one
        // that could not be read.
        problem = files.lastError();
        return std::string();
    }
    std::string profile = profileFileName(text);
    if (HostProfileNameIsUsable(profile))
        return profile;
    problem = std::string(defaultProfileFile) + " names no usable profile";
    return std::string();
}

std::string HostProfileSettingsPath(const std::string& profile)
{
    // An unusable or empty name falls back to the settings file outside the profile folders.
    return HostProfileNameIsUsable(profile) ? "profiles/" + profile + "/ndconfig.cfg"
                                            : "ndconfig.cfg";
}
