// The bot library's virtual file system over PhysicsFS: an ordered search path
// of real folders and zip/7z archives mounted into one virtual tree, and one
// real write folder. Static operations only; nothing here raises.
#pragma once

#include "Utils.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

typedef std::vector<std::filesystem::path> DirectoryList;

class FileSystem
{
  public:
    enum MountOrder
    {
        MountFirst = 0,
        MountLast = 1,
    };

    static bool InitFileSystem();
    static bool InitRawFileSystem(const std::string& folder);
    static void ShutdownFileSystem();
    static bool IsInitialized();
    // whether the archive library is running now
    static bool IsStarted();
    // changes at every start: handles of an earlier start are gone
    static uint32_t Session();

    // the start-up's write folder, folders and mounts after InitFileSystem
    static void MountLibraryFolders();

    static bool Mount(const std::filesystem::path& path, const char* mountPoint = nullptr,
                      MountOrder order = MountLast);
    static bool UnMount(const std::filesystem::path& path);
    static void MountArchives(const char* folder, const char* mountPoint = nullptr);
    static bool SetWriteDirectory(const std::filesystem::path& path);
    static bool MakeDirectory(const char* folder);

    static bool FileDelete(const filePath& file);
    static bool FileExists(const filePath& file);
    static int64_t FileModifiedTime(const filePath& file);
    static std::string GetRealDir(const std::string& file);
    static std::filesystem::path GetRealPath(const std::string& file);

    static uint32_t CalculateCrc(const void* data, uint32_t size);
    static uint32_t GetFileCrc(const std::string& file);

    static void FindAllFiles(const std::string& path, DirectoryList& list,
                             const std::string& expression = ".*", bool recurse = false);
    static void EnumerateFiles(const char* folder);

    static void LogInit();
    static void LogAvailableArchives();

    // the archive library's text for its last failure; empty when none
    static std::string LastError();
};
