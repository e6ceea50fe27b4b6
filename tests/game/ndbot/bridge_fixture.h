// The real server module in the stand-in host with a bot library copied into a
// private folder that vexabot_path names.
#pragma once

#include <dlfcn.h>
#include <sys/stat.h>

#include <fstream>
#include <string>

#include "bot_double.h"
#include "game/host_level_fixture.h"

namespace bridge_test
{
// a floor with spawn spots
inline const char* kBotMap = R"(
{
"classname" "worldspawn"
box ( -1024 -1024 -16 ) ( 1024 1024 0 ) material 1
box ( -1040 -1040 1000 ) ( 1040 1040 1016 ) surface sky
}
{
"classname" "info_player_deathmatch"
"origin" "-300 0 25"
"angle" "0"
}
{
"classname" "info_player_deathmatch"
"origin" "300 200 25"
"angle" "90"
}
{
"classname" "info_player_intermission"
"origin" "0 0 200"
}
)";

// one primary per team, the pistol and the knife (which bots never get)
inline const char* kBotGear = R"(gear_manager
{
	gm_playerSkinGroup		temperate
	gm_playerVoiceGroup		default
	gm_playerIconGroup		default
	gm_custom_weaponGroup	default
	gm_mapoverbrightbits	2
	gm_weapon { weaponID K1 weaponFile knife team other slot secondary requiredSkill 1 1 1 startClips 0 }
	gm_weapon { weaponID SH2 weaponFile glock team other slot secondary requiredSkill 1 1 1 startClips 3 }
	gm_weapon { weaponID TH8 weaponFile ak47 team terrorists slot primary requiredSkill 1 1 1 startClips 3 }
	gm_weapon { weaponID TH3 weaponFile mp5sd team specops slot primary requiredSkill 1 1 1 startClips 3 }
}
)";

inline std::string baseName(const std::string& path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}
} // namespace bridge_test

class BridgeTest : public HostLevelTest
{
  protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(HostLevelTest::SetUp());
        ASSERT_NO_FATAL_FAILURE(writeMap("kv_bots", bridge_test::kBotMap));
        std::ofstream(home + "/maps/kv_bots_gt5.gear") << bridge_test::kBotGear;
        loadServerModule();
        server.cvars().set("sv_official", "0", HOST_SET_CONSOLE);
    }

    // copies the library file into a private folder and points vexabot_path at it
    void installLibrary(const std::string& file)
    {
        libDir = home + "/vexa-bot";
        ASSERT_EQ(mkdir(libDir.c_str(), 0700), 0);
        // the library's own game folder: the real library mounts it at start-up
        ASSERT_EQ(mkdir((libDir + "/nd").c_str(), 0700), 0);
        libPath = libDir + "/" + bridge_test::baseName(file);
        {
            std::ifstream in(file, std::ios::binary);
            std::ofstream out(libPath, std::ios::binary);
            out << in.rdbuf();
        }
        ASSERT_EQ(chmod(libPath.c_str(), 0755), 0);
        server.cvars().set("vexabot_enable", "1", HOST_SET_CONSOLE);
        server.cvars().set("vexabot_path", libDir, HOST_SET_CONSOLE);
    }

    void start() { startLevel("kv_bots"); }

    // the double's record, while the server module holds it open
    BotDoubleState* doubleState()
    {
        void* handle = dlopen(libPath.c_str(), RTLD_NOW | RTLD_NOLOAD);
        if (!handle)
            return nullptr;
        auto stateOf = reinterpret_cast<botDoubleState_t>(dlsym(handle, "BotDoubleStateOf"));
        dlclose(handle); // the module's own reference keeps it loaded
        return stateOf ? stateOf() : nullptr;
    }

    bool libraryOpen() const
    {
        void* handle = dlopen(libPath.c_str(), RTLD_NOW | RTLD_NOLOAD);
        if (handle)
            dlclose(handle);
        return handle != nullptr;
    }

    int countCalls(const char* name)
    {
        int n = 0;
        if (BotDoubleState* s = doubleState())
            for (const BotDoubleCall& c : s->calls)
                n += c.name == name ? 1 : 0;
        return n;
    }

    void frames(int count)
    {
        for (int i = 0; i < count; i++)
            server.runFrame();
    }

    std::string libDir;
    std::string libPath;
};
