// The menu module linked into the fuzz program, started once in the stand-in menu host with
// the bundled data and a fresh write folder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "host_menu.h"

namespace fuzzMenu
{
// the host with the module started (its start-up run once)
HostMenu& host();
// writes the bytes as a file of the write folder, which the host searches first
void writeFile(const std::string& path, const uint8_t* data, size_t size);
// runs module code as the host would: a module error leaves it; the host's call log is
// cleared after, or it would grow through the whole run
inline void run(const std::function<void()>& fn)
{
    host().runGuarded(fn);
    host().clearCallLog();
}
} // namespace fuzzMenu
