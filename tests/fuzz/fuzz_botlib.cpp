#include "fuzz_botlib.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "FileSystem.h"
#include "StandInEngine.h"

namespace fs = std::filesystem;

namespace fuzzBotlib
{
namespace
{
fs::path& root()
{
    static fs::path path;
    return path;
}

void removeRoot()
{
    std::error_code ec;
    fs::remove_all(root(), ec);
}
} // namespace

void start()
{
    static StandInEngine* engine = nullptr;
    if (engine)
        return;
    char pattern[] = "/tmp/kvr_fuzzbot_XXXXXX";
    const char* dir = mkdtemp(pattern);
    if (!dir)
    {
        perror("mkdtemp");
        abort();
    }
    root() = dir;
    atexit(removeRoot);
    engine = new StandInEngine;
    g_EngineFuncs = engine;
    if (!FileSystem::InitRawFileSystem(root().string()) || !FileSystem::SetWriteDirectory(root()) ||
        !FileSystem::Mount(root()))
    {
        fprintf(stderr, "fuzz: the bot library's file system did not start\n");
        abort();
    }
}

void writeFile(const std::string& path, const uint8_t* data, size_t size)
{
    start();
    fs::path file = root() / path;
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), (std::streamsize)size);
}
} // namespace fuzzBotlib
