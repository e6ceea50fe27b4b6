// Info strings ("\key\value\key\value") as the host keeps user and server info.
#pragma once

#include <string>

std::string HostInfoValue(const std::string& info, const std::string& key);
// Replaces or adds the key; keys and values holding '\', '"' or ';' are refused (false).
bool HostInfoSet(std::string& info, const std::string& key, const std::string& value);
void HostInfoRemove(std::string& info, const std::string& key);
// Removes every pair whose key matches in any letter case (modules read keys that way).
void HostInfoRemoveAnyCase(std::string& info, const std::string& key);
