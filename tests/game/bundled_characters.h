// The bundled character files with their animation groups and scripts, read
// from the data folder, for stand-in hosts that serve files from memory: every
// level start registers the class characters and dies without them.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

inline std::map<std::string, std::string> BundledCharacterFiles(const std::string& dataDir)
{
    namespace fs = std::filesystem;
    std::map<std::string, std::string> files;
    for (const char* folder : {"characters", "animations"})
    {
        for (const fs::directory_entry& entry :
             fs::recursive_directory_iterator(fs::path(dataDir) / folder))
        {
            if (!entry.is_regular_file())
                continue;
            std::ifstream in(entry.path(), std::ios::binary);
            std::string name = entry.path().lexically_relative(dataDir).generic_string();
            files[name].assign(std::istreambuf_iterator<char>(in), {});
        }
    }
    return files;
}
