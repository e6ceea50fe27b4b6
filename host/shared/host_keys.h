// The host's key numbers and the names bind commands, settings files and the screen give
// them (the input script has names of its own).
#pragma once

#include <map>
#include <string>

// The name a key has in bind commands and on screen ("TAB", "F1", "g").
std::string HostBindKeyName(int key);
// The key of a name, letters in either case; -1 when the name is no key's.
int HostBindKeyNumber(const std::string& name);

// The keys a player finds bound before any settings file runs, the same in the client host
// and the menu host: each command's first default key.
std::map<int, std::string> HostDefaultBindings();
