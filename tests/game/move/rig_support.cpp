/*
 * Stands in for the host in the server build, sets the module's game type and speed, and compares
 * dumps with golden files. InstallSnapHost registers the callback that rounds vectors and gathers
 * printed text; the client build needs none, so there it does nothing. The settings and the
 * gathered prints are global and outlast a single rig, so tests that change or count them must
 * reset them.
 */
#include "rig_support.h"

#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "g_public.h"
#if defined(BUILD_SERVER)
#include "g_local.h"
#else
#include "cg_movement_settings.h"
#endif

#if defined(BUILD_SERVER)
extern "C" void dllEntry(intptr_t (*syscallptr)(intptr_t num, ...));

static std::vector<std::string> hostPrints;

static intptr_t SnapSyscall(intptr_t num, ...)
{
    if (num == G_PRINT)
    {
        va_list ap;
        va_start(ap, num);
        // The text is copied into a string, so it stays valid after the module reuses its buffer.
        hostPrints.push_back(reinterpret_cast<const char*>(va_arg(ap, intptr_t)));
        va_end(ap);
        return 0;
    }
    if (num == G_SNAPVECTOR)
    {
        va_list ap;
        va_start(ap, num);
        float* v = reinterpret_cast<float*>(va_arg(ap, intptr_t));
        va_end(ap);
        for (int i = 0; i < 3; i++)
        {
            // Rounds in place using the current rounding mode, by default to nearest with ties to
            // even: 180.8 becomes 181 and 2.5 becomes 2.
            v[i] = std::nearbyintf(v[i]);
        }
    }
    return 0;
}
#endif

namespace movetest
{

void InstallSnapHost()
{
#if defined(BUILD_SERVER)
    dllEntry(SnapSyscall);
#endif
}

#if defined(BUILD_SERVER)
std::vector<std::string>& HostPrints()
{
    return hostPrints;
}
#endif

void SetModuleSettings(int gametype, int movespeed)
{
#if defined(BUILD_SERVER)
    g_gametype.integer = gametype;
    g_movespeed.integer = movespeed;
#else
    cg_gameType.integer = gametype;
    cg_movespeed.integer = movespeed;
#endif
}

::testing::AssertionResult MatchesGoldenFile(const std::string& dir, const std::string& name,
                                             const std::string& dump)
{
    const std::string path = dir + "/" + name + ".txt";
    const char* update = std::getenv("KVR_UPDATE_GOLDEN");
    if (update && update[0] == '1')
    {
        // Binary mode here and in the read below keeps line ends untranslated, so the comparison
        // is byte for byte.
        std::ofstream out(path, std::ios::binary);
        out << dump;
        return ::testing::AssertionSuccess() << "rewrote " << path;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in)
    {
        return ::testing::AssertionFailure() << "no golden file " << path;
    }
    std::stringstream want;
    want << in.rdbuf();
    if (want.str() == dump)
    {
        return ::testing::AssertionSuccess();
    }
    // report the first differing line, a missing or extra one included
    std::istringstream a(want.str()), b(dump);
    std::string la, lb;
    for (int line = 1;; line++)
    {
        bool ga = (bool)std::getline(a, la);
        bool gb = (bool)std::getline(b, lb);
        if (!ga && !gb)
        {
            break;
        }
        // A failed getline can leave the previous line in the string, which would then be reported
        // as this one.
        if (!ga)
            la.clear();
        if (!gb)
            lb.clear();
        // Comparing the flags as well catches an extra line that is empty, where both strings are
        // equal.
        if (la != lb || ga != gb)
        {
            return ::testing::AssertionFailure()
                   << name << " line " << line << "\n want: " << la << "\n  got: " << lb;
        }
    }
    // Reached when every line matches but the bytes do not, as when only one side ends in a
    // newline.
    return ::testing::AssertionFailure() << name << " differs";
}

} // namespace movetest
