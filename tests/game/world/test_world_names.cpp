// Target names in the real module: every name an entity gets, from the map, from the
// copies the mounted guns and fire trails make at spawn, from a team's master and from a
// script's "set", carries the hash the lookup compares first; and a script repairs a named
// machine gun.
#include <cstring>
#include <map>

#include "world_level.h"

namespace
{

// clang-format off
const char* const kNamesMap = R"(
{
"classname" "worldspawn"
box ( -2048 -2048 -16 ) ( 2048 2048 0 )
}
{
"classname" "info_player_deathmatch"
"origin" "1000 1000 25"
}
{
"classname" "misc_mg42"
"targetname" "mg"
"origin" "0 0 40"
}
{
"classname" "misc_mg42"
"targetname" "bare"
"spawnflags" "2"
"origin" "300 0 40"
}
{
"classname" "misc_flak"
"targetname" "flak"
"origin" "600 0 0"
}
{
"classname" "script_mover"
"targetname" "plane"
"scriptName" "plane"
"origin" "0 800 500"
box ( -8 -8 -8 ) ( 8 8 8 )
}
{
"classname" "misc_firetrails"
"targetname" "trails"
"target" "plane"
}
{
"classname" "func_door"
"targetname" "wing1"
"team" "pair"
box ( -600 -32 0 ) ( -584 32 128 )
}
{
"classname" "func_door"
"targetname" "wing2"
"team" "pair"
box ( -584 -32 0 ) ( -568 32 128 )
}
{
"classname" "target_script_trigger"
"targetname" "fixer"
"scriptName" "fixer"
"target" "fix"
}
{
"classname" "target_script_trigger"
"targetname" "namer"
"scriptName" "namer"
"target" "rename"
}
)";

const char* const kNamesScript = R"(
fixer
{
	trigger fix
	{
		repairmg42 mg
	}
}

namer
{
	trigger rename
	{
		set { "targetname" "renamed" }
	}
}
)";
// clang-format on

class WorldNames : public WorldLevelTest
{
  protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(WorldLevelTest::SetUp());
        ASSERT_NO_FATAL_FAILURE(writeMap("kv_names", kNamesMap));
        ASSERT_NO_FATAL_FAILURE(writeFile("maps/kv_names_gt5.script", kNamesScript));
        ASSERT_NO_FATAL_FAILURE(startLevel("kv_names"));
        // the guns and the trails are built 100 ms after spawn
        runUntil(server.levelTime() + 300);
    }
    static void use(gentity_t* ent)
    {
        ASSERT_NE(ent, nullptr);
        ASSERT_NE(ent->use, nullptr);
        ent->use(ent, nullptr, nullptr);
    }
    gentity_t* barrel(const char* name)
    {
        for (int n = MAX_CLIENTS; n < server.numGameEntities(); n++)
        {
            gentity_t* e = entity(n);
            if (e->inuse && e->s.eType == ET_MG42_BARREL && e->targetname &&
                !strcmp(e->targetname, name))
                return e;
        }
        return nullptr;
    }
};

// each name with the classes that answer to it; the lookup compares the name's hash before
// the text, so a name without its hash is never found
TEST_F(WorldNames, EveryNameAnEntityGetsCarriesTheHashTheLookupCompares)
{
    use(named("namer"));
    std::map<std::string, std::multiset<std::string>> found;
    for (int n = MAX_CLIENTS; n < server.numGameEntities(); n++)
    {
        const gentity_t* e = entity(n);
        if (!e->inuse || !e->targetname)
            continue;
        SCOPED_TRACE(e->targetname);
        EXPECT_EQ(e->targetnamehash, BG_StringHashValue(e->targetname));
        found[e->targetname].insert(e->classname ? e->classname : "");
    }
    const std::map<std::string, std::multiset<std::string>> want = {
        {"mg", {"misc_mg42base", "misc_mg42"}},
        {"bare", {"misc_mg42"}},
        {"flak", {"misc_flak", "misc_flak"}}, // the map's entity stays beside its gun
        {"plane", {"script_mover"}},
        // the spawner is gone once it has made its trails
        {"trails", {"left_firetrail", "right_firetrail"}},
        {"wing2", {"func_door"}}, // the team's master answers to its member's name
        {"fixer", {"target_script_trigger"}},
        {"renamed", {"target_script_trigger"}},
    };
    EXPECT_EQ(found, want);
}

TEST_F(WorldNames, AScriptRepairsANamedMachineGun)
{
    gentity_t* gun = barrel("mg");
    ASSERT_NE(gun, nullptr);
    ASSERT_GT(gun->mg42BaseEnt, 0);
    gentity_t* base = entity(gun->mg42BaseEnt);
    base->health = 0;
    base->die(base, base, base, 350, MOD_GRENADE);
    ASSERT_FALSE(gun->takedamage) << "broken";
    ASSERT_EQ(gun->s.eFlags & 0x2000, 0x2000);

    use(named("fixer"));
    EXPECT_TRUE(gun->takedamage);
    EXPECT_EQ(gun->s.eFlags & 0x2000, 0);
    EXPECT_EQ(gun->s.frame, 0);
    EXPECT_EQ(base->health, 350);
    EXPECT_TRUE(base->takedamage);
}

} // namespace
