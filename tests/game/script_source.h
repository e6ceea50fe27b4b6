// A small stand-in for the host's script parser (calls 579-583) over texts
// held in memory or read from the data folder: numbers, names, quoted
// strings, one-character punctuation (a leading '-' is its own token), comments.
#pragma once

#include <cstdint>
#include <map>
#include <string>

struct RecordedCall;

namespace scriptSource
{
// installs the parser as the recorder's handler; names map to texts
void install(const std::map<std::string, std::string>& files);
// every file under dataDir is also visible by its path below it
void installWithDataDir(const std::map<std::string, std::string>& files,
                        const std::string& dataDir);
// answers one parser call, for handlers that also answer other calls
intptr_t answer(const RecordedCall& call);
// how many sources are open (loaded and not freed)
int openSources();
} // namespace scriptSource
