// Small helpers the stand-in host tests share.
#pragma once

#include <cstdlib>
#include <string>

// a fresh folder under /tmp, or "" when none can be made
inline std::string makeTempDir()
{
    char pattern[] = "/tmp/kvr_host_XXXXXX";
    const char* dir = mkdtemp(pattern);
    return dir ? dir : "";
}

// host output a test does not look at
inline void quiet(void*, const std::string&) {}
