// What the movement and weapon rigs share: the host's vector snap for the
// server copy, the module settings the movement reads, and the comparison of a
// dump with its reviewed golden file.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace movetest
{

// the server copy snaps vectors through the host: answer that call alone
void InstallSnapHost();

#if defined(BUILD_SERVER)
// what the server copy printed through the host
std::vector<std::string>& HostPrints();
#endif

// the game type and movement speed the module gives the movement: the server's
// g_gametype and g_movespeed mirrors, or the client's copies of them
void SetModuleSettings(int gametype, int movespeed);

// compares the dump with <dir>/<name>.txt; KVR_UPDATE_GOLDEN=1 rewrites the file
::testing::AssertionResult MatchesGoldenFile(const std::string& dir, const std::string& name,
                                             const std::string& dump);

} // namespace movetest
