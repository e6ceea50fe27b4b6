// The bot library's services for the fuzz targets: the stand-in engine, and a temp folder as
// the file system's only mount and write folder, for the program's life.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzzBotlib
{
// starts the engine and the file system once
void start();
// writes the bytes as a file below the mounted folder
void writeFile(const std::string& path, const uint8_t* data, size_t size);
} // namespace fuzzBotlib
