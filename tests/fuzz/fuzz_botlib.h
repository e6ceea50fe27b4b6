// The bot library's services for the fuzz targets: the stand-in engine, and a temp folder as
// the file system's only mount and write folder, for the program's life.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace fuzzBotlib
{
// starts the engine and the file system once
void start();
// writes the bytes as a file below the mounted folder
void writeFile(const std::string& path, const uint8_t* data, size_t size);

// files below the library's mod folder: (path, text)
typedef std::vector<std::pair<std::string, std::string>> ModFiles;
// the bundled file of the mod folder (data/vexa-bot/nd/<path>) as text
std::string bundled(const std::string& path);
// the bundled files a game of the bundled map starts with: its waypoints, goal file and map
// script, the goal types, the goal scripts and the weapon scripts
ModFiles bundledGame();
// Starts the library against a fresh stand-in engine on the bundled map, with these files
// alone in its mod folder and a small script instruction budget; loads the map's goals, lets
// a bot of each team join carrying every weapon the library knows, runs the frames and shuts
// the library down. The file system of start() is mounted again afterwards.
void runGame(const ModFiles& files, int frames);
} // namespace fuzzBotlib
