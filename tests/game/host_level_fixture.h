// The real server module in the stand-in host for tests that run levels: the
// module's output gathered, maps written to the write folder, scripted clients.
#pragma once

#include <cstdlib>
#include <fstream>
#include <string>

#include "g_local.h"
#include "host/host_test_support.h"

class HostLevelTest : public HostFolderTest
{
  protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(HostFolderTest::SetUp());
        server.setOutput(collect, &output);
    }

    // a map in the write folder, which the host searches first
    void writeMap(const std::string& name, const char* text)
    {
        ASSERT_EQ(std::system(("mkdir -p '" + home + "/maps'").c_str()), 0);
        std::ofstream(home + "/maps/" + name + ".map") << text;
    }
    void loadServerModule() { loadModule(HALVERN_FILE); }

    gentity_t* entity(int n) { return reinterpret_cast<gentity_t*>(server.entityState(n)); }
    gclient_t* client(int n) { return entity(n)->client; }

    // the deployment command is not here yet: choose as it would, then enter
    void enter(int n, team_t team, int cls, int weapon = 0)
    {
        clientSession_t& s = client(n)->sess;
        s.sessionTeam = team;
        s.latchPlayerType = cls;
        s.latchPlayerWeapon = weapon;
        server.beginClient(n);
    }

    // host output added to the string at ctx
    static void collect(void* ctx, const std::string& text)
    {
        *static_cast<std::string*>(ctx) += text;
    }

    std::string output;
};
