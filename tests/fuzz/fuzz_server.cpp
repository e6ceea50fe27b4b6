/*
 * Builds one host server on first use, rooted in the bundled data and a fresh temporary folder,
 * and hands the same one to every caller. writeFile() puts inputs into that folder, and level()
 * keeps a running level while its client count still matches, so server state carries over between
 * inputs. writeFile() and removeFile() call host() first, because the folder's path is empty until
 * then.
 */
#include "fuzz_server.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" void dllEntry(intptr_t (*syscallptr)(intptr_t, ...));
extern "C" intptr_t vmMain(int command, intptr_t arg0, intptr_t arg1, intptr_t arg2, intptr_t arg3,
                           intptr_t arg4, intptr_t arg5, intptr_t arg6, intptr_t arg7,
                           intptr_t arg8, intptr_t arg9, intptr_t arg10, intptr_t arg11);

namespace fuzzServer
{
namespace
{
void quiet(void*, const std::string&) {}

std::string& writeDir()
{
    static std::string dir;
    return dir;
}

void removeWriteDir()
{
    if (!writeDir().empty())
        (void)!std::system(("rm -rf '" + writeDir() + "'").c_str());
}

// Client count of the last level that level() started in full; -1 matches no real count, so after
// endLevel() the next level() starts over.
int g_levelClients = -1;
} // namespace

HostServer& host()
{
    static HostServer* server = nullptr;
    if (!server)
    {
        char pattern[] = "/tmp/kvr_fuzz_XXXXXX";
        const char* dir = mkdtemp(pattern);
        if (!dir)
        {
            perror("mkdtemp");
            abort();
        }
        writeDir() = dir;
        // The string in writeDir() was constructed before this registration, so at exit the
        // handler runs before that string is destroyed.
        atexit(removeWriteDir);
        server = new HostServer;
        server->setOutput(quiet, nullptr);
        server->setRoots(KVR_DATA_DIR, "", writeDir());
        server->bindLinkedModule(dllEntry, vmMain);
    }
    return *server;
}

void writeFile(const std::string& path, const uint8_t* data, size_t size)
{
    host();
    std::string full = writeDir() + "/" + path;
    // The search starts past the folder's own slash: profiles/fuzz/profile.dat makes profiles,
    // then profiles/fuzz. mkdir also fails when the folder exists, so its result is ignored; a
    // folder that is really missing stops at fopen below.
    for (size_t slash = full.find('/', writeDir().size() + 1); slash != std::string::npos;
         slash = full.find('/', slash + 1))
        mkdir(full.substr(0, slash).c_str(), 0700);
    FILE* fp = fopen(full.c_str(), "wb");
    if (!fp || (size && fwrite(data, 1, size, fp) != size))
    {
        perror(full.c_str());
        abort();
    }
    fclose(fp);
}

void removeFile(const std::string& path)
{
    host();
    unlink((writeDir() + "/" + path).c_str());
}

bool level(int clients)
{
    HostServer& server = host();
    bool same = server.levelRunning() && server.levelError().empty() && g_levelClients == clients;
    for (int i = 0; same && i < clients; i++)
        same = server.client(i).state == HOST_CLIENT_ACTIVE;
    if (same)
        return true;
    server.shutdownLevel();
    server.cvars().set("sv_official", "0", HOST_SET_MODULE);
    // FUZZ_MAP picks another bundled map for the clients' text to play against
    const char* map = std::getenv("FUZZ_MAP");
    if (!server.startMap(map && *map ? map : "kv_depot", true))
        return false;
    for (int i = 0; i < clients; i++)
    {
        std::string refusal;
        // The guid is 31 letters and one digit, 32 characters; clients 0 and 10 would share one.
        std::string info = "\\name\\fuzz" + std::to_string(i) + "\\cl_guid\\" +
                           std::string(31, 'A') + std::to_string(i % 10) + "\\rate\\25000";
        int n = server.connectClient(info, false, refusal);
        if (n < 0)
            return false;
        server.beginClient(n);
    }
    g_levelClients = clients;
    return server.levelRunning();
}

void endLevel()
{
    host().shutdownLevel();
    g_levelClients = -1;
}
} // namespace fuzzServer
