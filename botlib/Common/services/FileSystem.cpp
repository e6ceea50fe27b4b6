// The virtual file system. Mount plan: InitFileSystem attaches the base
// folder's mapgoals, gui, global_scripts and config folders and the engine's
// home path in front of the mod folder (the root); MountLibraryFolders then
// appends the archives and the incomplete navigation folders. Only zip and 7z
// archives are known, and symbolic links stay refused.
#include "FileSystem.h"

#include "Logger.h"

#include <physfs.h>

#include <dirent.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <strings.h>

namespace fs = std::filesystem;

namespace
{
// Builds one virtual tree over PhysicsFS from real folders and archives, and answers lookups,
// listings and checksums in it. One of the two init functions has to start the library first;
// calls made without it log or return a plain failure value. MountLibraryFolders comes after
// InitFileSystem, because it finds the archives through the tree already mounted. Listings pass
// through ListFolder, which merges the library's answer with a direct read of the mounted folders.
// A successful start raises g_Session, by which file handles from an earlier run are recognised as
// stale.
bool g_FileSystemInitialized = false;
uint32_t g_Session = 0;

// An archive waiting to be mounted: its path on disk and the virtual folder it was found in.
struct MntFile
{
    fs::path FilePath;
    std::string OrigDir;
};

// the archive kinds this library mounts
const char* const KNOWN_ARCHIVES[] = {"ZIP", "7Z"};

bool IsKnownArchiveKind(const char* extension)
{
    for (const char* known : KNOWN_ARCHIVES)
        if (strcasecmp(known, extension) == 0)
            return true;
    return false;
}

// PhysicsFS 3 brings more archivers; keep only the ones we mount
void KeepKnownArchivers()
{
    // The names are copied before the first removal, because deregistering changes the very list
    // being walked.
    std::vector<std::string> others;
    for (const PHYSFS_ArchiveInfo** i = PHYSFS_supportedArchiveTypes(); i && *i; ++i)
        if (!IsKnownArchiveKind((*i)->extension))
            others.push_back((*i)->extension);
    for (const std::string& ext : others)
        PHYSFS_deregisterArchiver(ext.c_str());
}

bool StartLibrary(const std::string& startPath)
{
    if (!PHYSFS_init(startPath.c_str()))
        return false;
    // Raised only after a successful start, so a failed one does not use up a number.
    ++g_Session;
    KeepKnownArchivers();
    // links could lead reads and writes out of the tree
    PHYSFS_permitSymbolicLinks(0);
    return true;
}

// PhysicsFS 3 does not check for itself whether it was started
bool Started()
{
    if (PHYSFS_isInit())
        return true;
    // Sets the error that a following LastError reports, so the callers' log lines name the
    // reason.
    PHYSFS_setErrorCode(PHYSFS_ERR_NOT_INITIALIZED);
    return false;
}

// Compares without regard to case against the kinds the library still supports. Only the name is
// tested, so a folder called "a.zip" passes too; MountArchives sorts those out.
bool IsArchiveName(const std::string& name)
{
    // The last dot counts: "map.v2.zip" has the extension "zip".
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos)
        return false;
    const std::string ext = name.substr(dot + 1);
    for (const PHYSFS_ArchiveInfo** i = PHYSFS_supportedArchiveTypes(); i && *i; ++i)
        if (strcasecmp((*i)->extension, ext.c_str()) == 0)
            return true;
    return false;
}

std::string JoinVirtual(const std::string& folder, const std::string& name)
{
    char buffer[512];
    // Paths longer than 511 characters are cut. An empty folder gives "/name", and PhysicsFS
    // ignores the leading slash.
    std::snprintf(buffer, sizeof(buffer), "%s/%s", folder.c_str(), name.c_str());
    return buffer;
}

bool IsVirtualDirectory(const std::string& path)
{
    PHYSFS_Stat st;
    return PHYSFS_stat(path.c_str(), &st) != 0 && st.filetype == PHYSFS_FILETYPE_DIRECTORY;
}

PHYSFS_EnumerateCallbackResult CollectName(void* data, const char*, const char* name)
{
    static_cast<std::vector<std::string>*>(data)->push_back(name);
    return PHYSFS_ENUM_OK;
}

// The virtual folder's part below a mount point ("" when it is the mount point
// itself); false when the folder is not under that mount point.
bool BelowMountPoint(const std::string& folder, const char* mountPoint, std::string& rest)
{
    std::string mount = mountPoint ? mountPoint : "/";
    // Slashes are trimmed so that "/nav/" and "nav" compare as the same mount point.
    while (!mount.empty() && mount.front() == '/')
        mount.erase(0, 1);
    while (!mount.empty() && mount.back() == '/')
        mount.pop_back();
    std::string path = folder;
    while (!path.empty() && path.front() == '/')
        path.erase(0, 1);
    // A mount at the root holds every virtual folder, so the whole path is the rest.
    if (mount.empty())
    {
        rest = path;
        return true;
    }
    // The character after the prefix must be a slash, or "navy" would count as lying below "nav".
    if (path.compare(0, mount.size(), mount) != 0 ||
        (path.size() > mount.size() && path[mount.size()] != '/'))
        return false;
    // For the mount point "nav", "nav/a/b" leaves "a/b" and "nav" itself leaves an empty rest.
    rest = path.size() > mount.size() ? path.substr(mount.size() + 1) : std::string();
    return true;
}

// Adds the entries of plain mounted folders: the library's own 32-bit builds
// read directories without 64-bit offsets and can stop early on file systems
// that hand out large ones, so folders are also listed here. Symbolic links
// stay out, as for the library.
void AddPlainFolderEntries(const std::string& folder, std::vector<std::string>& names)
{
    char** paths = PHYSFS_getSearchPath();
    if (!paths)
        return;
    for (char** p = paths; *p; ++p)
    {
        std::error_code ec;
        const fs::path element(*p);
        // Leaves out archives, which are files, and mounted folders that are links themselves. The
        // status is taken with an error code, so a vanished element is skipped and does not throw.
        if (!fs::is_directory(fs::symlink_status(element, ec)))
            continue;
        std::string rest;
        // A rest containing ".." could climb out of the mounted folder, and this direct read
        // bypasses the library's own path checks.
        if (!BelowMountPoint(folder, PHYSFS_getMountPoint(*p), rest) ||
            rest.find("..") != std::string::npos)
            continue;
        const fs::path real = rest.empty() ? element : element / rest;
        DIR* dir = opendir(real.c_str());
        if (!dir)
            continue;
        // readdir64: 64-bit offsets whatever the build's default
        while (const struct dirent64* entry = readdir64(dir))
        {
            const std::string name = entry->d_name;
            if (name == "." || name == ".." || fs::is_symlink(real / name, ec))
                continue;
            // The library has usually reported the name already, and several elements can hold it,
            // so each name is added only once.
            if (std::find(names.begin(), names.end(), name) == names.end())
                names.push_back(name);
        }
        closedir(dir);
    }
    PHYSFS_freeList(paths);
}

// the entries of a virtual folder, as every element holding it reports them
std::vector<std::string> ListFolder(const std::string& folder)
{
    std::vector<std::string> names;
    PHYSFS_enumerate(folder.c_str(), CollectName, &names);
    AddPlainFolderEntries(folder, names);
    return names;
}

// Filled on first use. Both init functions call this when they succeed, so the table is ready
// before files are checked.
const uint32_t* CrcTable()
{
    static uint32_t table[256];
    static bool built = false;
    if (!built)
    {
        for (uint32_t n = 0; n < 256; ++n)
        {
            uint32_t c = n;
            // Eight single-bit steps are worked out in advance for each byte value, so UpdateCrc
            // needs just one lookup per byte.
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            table[n] = c;
        }
        built = true;
    }
    return table;
}

// Works on the raw running value. The caller starts with all ones and inverts the end result,
// which lets a file be fed in blocks and still give the checksum of the whole.
uint32_t UpdateCrc(uint32_t crc, const unsigned char* data, size_t size)
{
    const uint32_t* table = CrcTable();
    for (size_t i = 0; i < size; ++i)
        crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return crc;
}

// Directories are entered or passed over but never listed themselves. The expression is tested
// against the bare name, while the list receives the joined virtual path.
void FindFilesIn(const std::string& folder, DirectoryList& list, const std::string& expression,
                 bool recurse)
{
    for (const std::string& name : ListFolder(folder))
    {
        const std::string joined = JoinVirtual(folder, name);
        if (IsVirtualDirectory(joined))
        {
            if (recurse)
                FindFilesIn(joined, list, expression, recurse);
            continue;
        }
        if (!Utils::RegexMatch(expression.c_str(), name.c_str()))
            continue;
        const fs::path entry(joined);
        // The list may hold results of earlier searches; a path already there is not added again.
        if (std::find(list.begin(), list.end(), entry) == list.end())
            list.push_back(entry);
    }
}

void PrintFilesIn(const std::string& folder)
{
    for (const std::string& name : ListFolder(folder))
    {
        const std::string joined = JoinVirtual(folder, name);
        if (IsVirtualDirectory(joined))
        {
            PrintFilesIn(joined);
            continue;
        }
        // Names the mounted element that would supply the file, so the listing shows which copy
        // wins.
        const char* real = PHYSFS_getRealDir(joined.c_str());
        if (g_EngineFuncs)
            g_EngineFuncs->PrintMessage(
                va("%s/%s : %s", folder.c_str(), name.c_str(), real ? real : "<->"));
    }
}
} // namespace

std::string FileSystem::LastError()
{
    // PhysicsFS clears the code when it is read, so a second call in a row returns an empty text.
    // Store the result if it is needed twice.
    const PHYSFS_ErrorCode code = PHYSFS_getLastErrorCode();
    if (code == PHYSFS_ERR_OK)
        return std::string();
    const char* text = PHYSFS_getErrorByCode(code);
    return text ? text : std::string();
}

bool FileSystem::InitFileSystem()
{
    const fs::path base = Utils::GetBaseFolder();
    if (!StartLibrary(base.string()))
        return false;

    // Put in front of the search path, so for a file that also lies in the mod folder's
    // scripts/mapgoals the copy from the base folder is used.
    Mount(base / "global_scripts/mapgoals", "scripts/mapgoals", MountFirst);

    const fs::path mod = Utils::GetModFolder();
    // The one mount that must succeed. If it fails the library is stopped again, whereas the
    // others only leave a log line and startup goes on. The null mount point stands for the root.
    if (!Mount(mod, nullptr, MountLast))
    {
        LOGERR("Can't mount folder: " << mod.string());
        PHYSFS_deinit();
        return false;
    }

    Mount(base / "gui", "gui", MountFirst);
    Mount(base / "global_scripts", "global_scripts", MountFirst);
    Mount(base / "config", "config", MountFirst);

    const char* home = g_EngineFuncs ? g_EngineFuncs->GetLogPath() : nullptr;
    if (home && *home)
        Mount(home, "homepath", MountFirst);

    CrcTable();
    g_FileSystemInitialized = true;
    return true;
}

// Starts the library without mounting anything, so the caller has to mount the folders it needs.
bool FileSystem::InitRawFileSystem(const std::string& folder)
{
    PHYSFS_Version v;
    PHYSFS_getLinkedVersion(&v);
    LOGINFO("Initializing PhysFS: Version " << int(v.major) << "." << int(v.minor) << "."
                                            << int(v.patch));
    LOGFLOW("InitRawFileSystem");
    LOGINFO("Your base directory is: " << folder);
    const bool started = StartLibrary(folder);
    if (started)
    {
        LogAvailableArchives();
        CrcTable();
        g_FileSystemInitialized = true;
    }
    return started;
}

void FileSystem::ShutdownFileSystem()
{
    // File handles still open become stale here; their session check keeps them from using the
    // library again.
    if (PHYSFS_deinit())
    {
        LOGINFO("PhysFS shut down successfully.");
    }
    else
    {
        LOGINFO("Error Shutting Down PhysFS: " << LastError());
    }
}

bool FileSystem::IsStarted()
{
    // Asks the library itself, so the answer changes as soon as it is shut down.
    return PHYSFS_isInit() != 0;
}

uint32_t FileSystem::Session()
{
    return g_Session;
}

bool FileSystem::IsInitialized()
{
    // Tells whether an init function has succeeded; use IsStarted to learn whether the library is
    // running now.
    return g_FileSystemInitialized;
}

void FileSystem::MountLibraryFolders()
{
    if (!Started())
        return;
    const fs::path mod = Utils::GetModFolder();
    // Has to come before the folders are made: PhysicsFS creates and deletes only below the write
    // directory.
    SetWriteDirectory(mod);
    MakeDirectory("user");
    MakeDirectory("nav");
    MakeDirectory("scripts");

    // These archives are appended to the search path, so a loose file in the mod folder wins over
    // an archived one, and an archive from an earlier call wins over one from a later call.
    MountArchives("scripts");
    MountArchives("scripts/weapons");
    MountArchives("scripts/goals");
    // Downloaded archives appear under nav, ahead of the archives that lie in nav itself.
    MountArchives("user/download", "nav");
    MountArchives("nav");
    MountArchives("global_scripts");
    MountArchives("user");

    // Mounted after everything else, so files from the incomplete folders are used only where no
    // other element offers the same name under nav.
    Mount(mod / "incomplete_navs", "nav", MountLast);
    Mount(mod / "incomplete_navs/priority_maps", "nav", MountLast);
    Mount(mod / "incomplete_navs/with_script", "nav", MountLast);
    Mount(mod / "incomplete_navs/no_script", "nav", MountLast);

    // The deletion relies on the write directory set above. The message appears only if there was
    // a file to delete.
    if (FileDelete(filePath("user/logged.gm")) && g_EngineFuncs)
        g_EngineFuncs->PrintMessage("deleted user/logged.gm");
}

bool FileSystem::Mount(const fs::path& path, const char* mountPoint, MountOrder order)
{
    // Started comes first and sets the error code, so the log line also explains a mount tried
    // before the library was running.
    if (!Started() || !PHYSFS_mount(path.string().c_str(), mountPoint, order == MountLast ? 1 : 0))
    {
        LOGINFO("Error Mounting " << path.string() << " : " << LastError());
        return false;
    }
    return true;
}

bool FileSystem::UnMount(const fs::path& path)
{
    if (!Started() || !PHYSFS_unmount(path.string().c_str()))
    {
        LOGINFO("Error UnMounting " << path.string() << " : " << LastError());
        return false;
    }
    return true;
}

// Mounts the archives of one virtual folder, by default at that same folder. Candidates are
// collected completely before the first mount, because every mount can change what the tree
// returns for a name.
void FileSystem::MountArchives(const char* folder, const char* mountPoint)
{
    if (!Started())
        return;
    const std::string dir = folder ? folder : "";
    std::vector<MntFile> candidates;
    for (const std::string& name : ListFolder(dir))
    {
        // Guarded per entry: an exception from the file system check drops that name and the loop
        // goes on.
        try
        {
            if (!IsArchiveName(name))
                continue;
            const char* realDir = PHYSFS_getRealDir(JoinVirtual(dir, name).c_str());
            if (!realDir)
                continue;
            const fs::path real = fs::path(realDir) / dir / name;
            // A real folder whose name looks like an archive is left alone.
            if (fs::is_directory(real))
                continue;
            candidates.push_back(MntFile{real, dir});
        }
        catch (const std::exception& e)
        {
            SOFTASSERT_ONCE(false, "Filesystem: %s", e.what());
        }
    }

    try
    {
        // Descending order combined with appending puts the highest name first in the search:
        // "pack_2.zip" wins over "pack_1.zip". The comparison goes character by character, so
        // "pack_9.zip" also comes before "pack_10.zip". Sorting makes the result independent of
        // the order in which the folder was read.
        std::sort(candidates.begin(), candidates.end(),
                  [](const MntFile& a, const MntFile& b)
                  { return a.FilePath.string() > b.FilePath.string(); });
        for (const MntFile& m : candidates)
        {
            const char* at = mountPoint ? mountPoint : m.OrigDir.c_str();
            if (PHYSFS_mount(m.FilePath.string().c_str(), at, 1))
            {
                LOGINFO("Mounted: " << m.FilePath.string() << " to " << m.OrigDir);
            }
            else
            {
                // Kept in a variable because reading the error clears it, and the text is used
                // twice below.
                const std::string error = LastError();
                SOFTASSERT_ONCE(false, "PhysFS: %s",
                                error.empty() ? "Unknown Error" : error.c_str());
            }
        }
    }
    catch (const std::exception& e)
    {
        SOFTASSERT_ONCE(false, "Filesystem: %s", e.what());
    }
}

bool FileSystem::SetWriteDirectory(const fs::path& path)
{
    if (!Started() || !PHYSFS_setWriteDir(path.string().c_str()))
    {
        LOGINFO("PhysFS: Error Setting Write Directory: " << LastError());
        return false;
    }
    return true;
}

bool FileSystem::MakeDirectory(const char* folder)
{
    // Missing parent folders are created as well.
    if (!Started() || !PHYSFS_mkdir(folder ? folder : ""))
    {
        LOGINFO("Error Creating Directory " << (folder ? folder : "") << " : " << LastError());
        return false;
    }
    return true;
}

bool FileSystem::FileDelete(const filePath& file)
{
    if (!Started())
        return false;
    // Acts on the write directory only; a file found elsewhere in the search path is not removed.
    return PHYSFS_delete(file.c_str()) != 0;
}

bool FileSystem::FileExists(const filePath& file)
{
    if (!Started())
        return false;
    // Looks through the whole search path, archives included, and is true for folders as well.
    return PHYSFS_exists(file.c_str()) != 0;
}

// Returns -1 both when the library is not running and when the file is not found.
int64_t FileSystem::FileModifiedTime(const filePath& file)
{
    if (!Started())
        return -1;
    PHYSFS_Stat st;
    if (!PHYSFS_stat(file.c_str(), &st))
        return -1;
    return st.modtime;
}

// Returns the mounted element, a folder or an archive, that supplies the file, not the folder
// directly around it. Empty means not found.
std::string FileSystem::GetRealDir(const std::string& file)
{
    if (!Started())
        return std::string();
    try
    {
        const char* dir = PHYSFS_getRealDir(file.c_str());
        return dir ? std::string(dir) : std::string();
    }
    catch (const std::exception& e)
    {
        SOFTASSERT_ONCE(false, "Filesystem: %s", e.what());
    }
    return std::string();
}

// Rebuilds the path on disk by replacing the mount point with the element mounted there. With
// base/gui mounted at "gui", "gui/a.png" loses the prefix and becomes base/gui/a.png. For a file
// inside an archive the result runs on below the archive's own name, so it cannot be opened as an
// ordinary file.
fs::path FileSystem::GetRealPath(const std::string& file)
{
    if (!Started())
        return fs::path();
    try
    {
        const char* dir = PHYSFS_getRealDir(file.c_str());
        if (!dir)
            return fs::path();
        // the part of the virtual path below the element's mount point
        std::string inner = file;
        while (!inner.empty() && inner[0] == '/')
            inner.erase(0, 1);
        const char* mountPoint = PHYSFS_getMountPoint(dir);
        // An element at the root has no prefix to remove.
        if (mountPoint && *mountPoint && std::strcmp(mountPoint, "/") != 0)
        {
            std::string prefix = mountPoint;
            while (!prefix.empty() && prefix[0] == '/')
                prefix.erase(0, 1);
            if (inner.compare(0, prefix.size(), prefix) == 0)
                inner.erase(0, prefix.size());
            // a doubled slash after the mount point must not make the rest rooted
            while (!inner.empty() && inner[0] == '/')
                inner.erase(0, 1);
        }
        return fs::path(dir) / inner;
    }
    catch (const std::exception& e)
    {
        SOFTASSERT_ONCE(false, "Filesystem: %s", e.what());
    }
    return fs::path();
}

uint32_t FileSystem::CalculateCrc(const void* data, uint32_t size)
{
    // Gives the same value as GetFileCrc for the same bytes. With size 0 the start value is simply
    // inverted, which gives 0.
    return ~UpdateCrc(0xFFFFFFFFu, static_cast<const unsigned char*>(data), size);
}

// Returns 0 when the file cannot be opened, which is also the checksum of an empty file, so 0
// alone does not prove a failure.
uint32_t FileSystem::GetFileCrc(const std::string& file)
{
    if (!Started())
        return 0;
    PHYSFS_File* handle = PHYSFS_openRead(file.c_str());
    if (!handle)
        return 0;
    uint32_t crc = 0xFFFFFFFFu;
    unsigned char block[4096];
    PHYSFS_sint64 got;
    // Reads block by block and carries the running value along, so the file is never held in
    // memory whole.
    while ((got = PHYSFS_readBytes(handle, block, sizeof(block))) > 0)
        crc = UpdateCrc(crc, block, static_cast<size_t>(got));
    PHYSFS_close(handle);
    return ~crc;
}

// Adds to the list without clearing it, so several folders can be gathered by repeated calls.
void FileSystem::FindAllFiles(const std::string& path, DirectoryList& list,
                              const std::string& expression, bool recurse)
{
    if (!Started())
        return;
    FindFilesIn(path, list, expression, recurse);
}

void FileSystem::EnumerateFiles(const char* folder)
{
    if (!Started())
        return;
    PrintFilesIn(folder ? folder : "");
}

// Writes the start-up report for a library that is already running. InitFileSystem does not write
// it, while InitRawFileSystem logs its own version.
void FileSystem::LogInit()
{
    if (!Started())
        return;
    PHYSFS_Version v;
    PHYSFS_getLinkedVersion(&v);
    LOGINFO("Initializing PhysFS: Version " << int(v.major) << "." << int(v.minor) << "."
                                            << int(v.patch));
    LOGFLOW("LogInit");
    LOGINFO("Your base directory is: " << Utils::GetBaseFolder().string());
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    const char* user = PHYSFS_getUserDir();
#pragma GCC diagnostic pop
    LOGINFO("Your user directory is: " << (user ? user : ""));
    LOGINFO("Your mod directory is: " << Utils::GetModFolder().string());
    LogAvailableArchives();
}

void FileSystem::LogAvailableArchives()
{
    if (!Started())
        return;
    LOGINFO("Supported Archive Types");
    // After start-up the list holds at most the archive kinds that KeepKnownArchivers left
    // registered.
    const PHYSFS_ArchiveInfo** i = PHYSFS_supportedArchiveTypes();
    if (!i || !*i)
    {
        LOGINFO("None!");
        return;
    }
    for (; *i; ++i)
    {
        LOGINFO(" * " << (*i)->extension << " : " << (*i)->description);
        LOGINFO("Written by " << (*i)->author << " @ " << (*i)->url);
    }
}
