// The host's file system: reads search the write folder, the game folder and the base
// folder in that order; writes go to the write folder only. Every module path is relative
// and stays inside its root: "..", absolute paths, drive letters and back slashes are refused.
#pragma once

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

enum hostFsMode_t
{
    HOST_FS_READ = 0,
    HOST_FS_WRITE = 1,
    HOST_FS_APPEND = 2,
    HOST_FS_APPEND_SYNC = 3,
};

class HostFiles
{
  public:
    static const int kMaxHandles = 64;

    HostFiles() = default;
    ~HostFiles();
    HostFiles(const HostFiles&) = delete;
    HostFiles& operator=(const HostFiles&) = delete;

    // Any of the folders may be empty (not searched); the write folder is created on demand.
    void setRoots(const std::string& baseDir, const std::string& gameDir,
                  const std::string& writeDir);
    const std::string& writeDir() const { return writeDir_; }
    // A file of the system (a package's database) read under `name` after the folders, as a
    // pack of the base folder would be; read only.
    void addSystemFile(const std::string& name, const std::string& fullPath);

    // Returns the file's length for reads (-1 when missing), 0 for writes (-1 on failure);
    // `handle` is 0 on failure.
    int open(const std::string& path, int mode, int& handle);
    int read(void* buffer, int len, int handle);
    int write(const void* buffer, int len, int handle);
    void close(int handle);
    void closeAll();
    // Hands what the open files for writing hold to the system (a log someone reads live).
    void flushWrites();
    // Renames inside the write folder; false when a path is refused or the rename fails.
    bool rename(const std::string& from, const std::string& to);
    // Removes a regular file of the write folder; false when refused or there is none.
    bool remove(const std::string& path);
    // Names (relative to `folder`) of the files ending in `extension` ("/" lists folders),
    // sorted, without repeats across the roots.
    std::vector<std::string> list(const std::string& folder, const std::string& extension) const;
    // Whole file through the search path; false when missing or refused (the reason of a
    // refusal in lastError()).
    bool readAll(const std::string& path, std::string& text) const;
    bool exists(const std::string& path) const;

    // The reason the last path was refused, empty when it was accepted.
    const std::string& lastError() const { return lastError_; }
    bool pathIsSafe(const std::string& path) const;

  private:
    struct OpenFile
    {
        FILE* fp = nullptr;
        bool writing = false;
        bool sync = false;
        std::string path;
    };
    bool checkPath(const std::string& path) const;
    std::vector<std::string> readRoots() const;
    // where a read of an accepted path looks, in order
    std::vector<std::string> readCandidates(const std::string& path) const;

    std::string baseDir_, gameDir_, writeDir_;
    std::vector<std::pair<std::string, std::string>> systemFiles_; // name, full path
    OpenFile files_[kMaxHandles];
    mutable std::string lastError_;
};

// Opens a file of the system for reading ("rb"), writing ("wb") or appending ("ab") only when
// it is a regular file: opened without waiting (a FIFO or a device could block for good) and
// checked on what was opened, so nothing put in its place meanwhile slips through; a file
// for writing is emptied only then. Null with `problem` set otherwise.
FILE* HostOpenRegularFile(const std::string& path, const char* mode, std::string& problem);
// The whole of a regular file of the system, at most `limit` bytes; false with `problem` set.
bool HostReadRegularFile(const std::string& path, std::string& text, std::string& problem,
                         size_t limit = (size_t)-1);

// Writes the text as the whole file through a temporary one beside it, so the old file stays
// whole until the new one is written out; false when either step fails, and then the
// temporary file is gone.
bool HostFileReplace(HostFiles& files, const std::string& path, const std::string& text);
// Reason a module path is refused, empty when it is fine.
std::string HostPathProblem(const std::string& path);
// The folder as an absolute path without "." or ".." parts or a trailing slash; a relative
// one is taken from the working folder. The folder need not exist.
std::string HostAbsolutePath(const std::string& folder);
// A profile folder name an engine accepts: short, one folder, no quote or control character.
bool HostProfileNameIsUsable(const std::string& name);
// The profile "profiles/defaultprofile.dat" of the write folder names: empty when there is no
// such file, or (with `problem` set) when it cannot be read or the name it holds is not a
// usable one.
std::string HostDefaultProfile(const HostFiles& files, std::string& problem);
// The settings file of a profile: "profiles/<profile>/ndconfig.cfg", "ndconfig.cfg" when the
// name is not usable.
std::string HostProfileSettingsPath(const std::string& profile);
