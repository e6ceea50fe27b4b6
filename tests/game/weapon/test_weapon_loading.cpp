// Level start in the stand-in host with the real server module: the map's gear
// file and the weapon files it names, with the fallbacks to the default
// folders, read again at every level start; a player spawned with them carries
// the clip sizes and start clips the files give.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "g_local.h"
#include "game/host_level_fixture.h"

namespace
{

class WeaponLoading : public HostLevelTest
{
  protected:
    // a file in the write folder, which the host searches first
    void Write(const std::string& path, const std::string& text)
    {
        std::string dir = home + "/" + path.substr(0, path.rfind('/'));
        std::string cmd = "mkdir -p '" + dir + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
        std::ofstream(home + "/" + path) << text;
    }
    int Occurrences(const std::string& text) const
    {
        int n = 0;
        const std::string& console = server.consoleText();
        for (size_t at = console.find(text); at != std::string::npos;
             at = console.find(text, at + 1))
            n++;
        return n;
    }

    // a Terrorist joining with the given primary and sidearm
    const playerState_t* Spawn(int primary, int sidearm)
    {
        // as a server does, the level's first frames run before anyone enters: the team
        // spawns' targets register in them
        for (int f = 0; f < 3; f++)
            server.runFrame();
        int n = connect("\\name\\Loader");
        if (n < 0)
            return nullptr;
        client(n)->sess.latchPlayerWeapon2 = sidearm;
        enter(n, TEAM_AXIS, 0, primary);
        return server.playerState(n);
    }
};

// the depot's own folder has an AK-47; its glock comes from the default
// folder; its shotgun file exists nowhere
const char* const kDepotGear = R"(gear_manager
{
	gm_custom_weaponGroup	depot
	gm_weapon
	{
		weaponID	TH8
		weaponFile	ak47
		team		other
		slot		primary
		requiredSkill	1 1 1
		startClips	3
	}
	gm_weapon
	{
		weaponID	SH2
		weaponFile	glock
		team		other
		slot		secondary
		requiredSkill	1 1 1
		startClips	2
	}
	gm_weapon
	{
		weaponID	TH11
		weaponFile	nosuch
		team		other
		slot		primary
		requiredSkill	1 1 1
		startClips	4
	}
}
)";

TEST_F(WeaponLoading, TheMapsGearAndItsSpecsLoadWithTheirFallbacks)
{
    Write("maps/kv_depot_gt5.gear", kDepotGear);
    Write("custom/depot/weapons/ak47.specs", "weaponDef\n{\n\tweapClass \"MBR\"\n\tcaliberClass "
                                             "\"762x39\"\n\tmaxclip 25\n\tfullauto 1\n}\n");
    ASSERT_NO_FATAL_FAILURE(loadServerModule());
    server.cvars().set("gamestate", "0", HOST_SET_MODULE);
    ASSERT_NO_FATAL_FAILURE(startLevel("kv_depot"));

    const std::string glockRetry = "^1WARNING: Server failed to register specs for weapon 39 from "
                                   "custom/depot/weapons/glock.specs, trying default ...\n";
    EXPECT_EQ(Occurrences(glockRetry), 1) << server.consoleText();
    EXPECT_EQ(Occurrences("weapon 39 from custom/default/weapons/glock.specs\n"), 0);
    EXPECT_EQ(Occurrences("weapon 43 from"), 0);
    EXPECT_EQ(Occurrences("^1WARNING: Server failed to register specs for weapon 48 from "
                          "custom/default/weapons/nosuch.specs\n"),
              1);
    EXPECT_EQ(Occurrences("failed to register gear"), 0);

    // the loaded values: the depot's AK-47 holds the 25 of its own file, 3 clips
    // in reserve (the depot gear); the glock the 17 of the default folder's
    // file, 2 clips in reserve
    const playerState_t* ps = Spawn(43, 39);
    ASSERT_NE(ps, nullptr);
    ASSERT_TRUE(COM_BitCheck(ps->weapons, 43));
    ASSERT_TRUE(COM_BitCheck(ps->weapons, 39));
    EXPECT_EQ(ps->ammoclip[43], 25);
    EXPECT_EQ(ps->ammo[43], 3 * 25);
    EXPECT_EQ(ps->ammoclip[39], 17);
    EXPECT_EQ(ps->ammo[39], 2 * 17);

    // a new level reads them all again
    ASSERT_NO_FATAL_FAILURE(startLevel("kv_depot"));
    EXPECT_EQ(Occurrences(glockRetry), 2);
    server.shutdownLevel();
    EXPECT_TRUE(server.levelError().empty()) << server.levelError();
}

TEST_F(WeaponLoading, TheBundledDefaultGearLoadsWithoutWarnings)
{
    ASSERT_NO_FATAL_FAILURE(loadServerModule());
    server.cvars().set("gamestate", "0", HOST_SET_MODULE);
    ASSERT_NO_FATAL_FAILURE(startLevel("kv_depot"));
    EXPECT_EQ(Occurrences("WARNING: Server failed"), 0) << server.consoleText();
    EXPECT_EQ(Occurrences("failed to register gear"), 0);

    // data/custom/default/weapons/glock.specs: maxclip 17; data/maps/default_gt5.gear:
    // startClips 3, so 51 rounds, held to the 45 a 9 mm pistol carries at most
    const playerState_t* ps = Spawn(43, 39);
    ASSERT_NE(ps, nullptr);
    ASSERT_TRUE(COM_BitCheck(ps->weapons, 39));
    EXPECT_EQ(ps->ammoclip[39], 17);
    EXPECT_EQ(ps->ammo[39], 45);
}

TEST_F(WeaponLoading, TheGearFileFollowsTheGametype)
{
    // body count reads the map's "_gt7" file; the gametype 5 file is not touched
    Write("maps/kv_depot_gt7.gear", kDepotGear);
    Write("maps/kv_depot_gt5.gear", "not a gear file");
    ASSERT_NO_FATAL_FAILURE(loadServerModule());
    server.executeCommand("set g_gametype 7");
    ASSERT_NO_FATAL_FAILURE(startLevel("kv_depot"));
    EXPECT_EQ(Occurrences("for weapon 48 from custom/depot/weapons/nosuch.specs, trying default"),
              1)
        << server.consoleText();
    EXPECT_EQ(Occurrences("failed to register gear"), 0);
}

} // namespace
