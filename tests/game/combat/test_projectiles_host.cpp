// Projectiles in the stand-in host with the real server module: a cooked hand
// grenade thrown, resting and going off with its blast.
#include "combat_world.h"

#include <algorithm>
#include <cstring>

using namespace combattest;

namespace
{

const int kGrenade = VKR_WP_G1; // grenadeTimer 4000 in the bundled file

class Projectiles : public CombatWorld
{
  protected:
    int thrower = -1;
    int target = -1;

    void Pair(const std::string& brushes = "")
    {
        ASSERT_NO_FATAL_FAILURE(StartMap(brushes));
        thrower = Join("Thrower", TEAM_AXIS);
        target = Join("Target", TEAM_ALLIES);
        ASSERT_GE(target, 0);
        WaitOutSpawnProtection();
        Place(thrower, -400, 0, 0);
    }

    // the first entity in use with that class name, or null
    gentity_t* Find(const char* classname)
    {
        for (int i = MAX_CLIENTS; i < server.numGameEntities(); i++)
        {
            gentity_t* e = entity(i);
            if (e->inuse && e->classname && !strcmp(e->classname, classname))
                return e;
        }
        return nullptr;
    }

    // frames until the entity leaves the missile type (or the limit passes)
    int RunUntilNotMissile(gentity_t* e, int limitMs)
    {
        const int start = server.levelTime();
        while (e->inuse && e->s.eType == ET_MISSILE && server.levelTime() - start < limitMs)
        {
            server.runFrame();
            Think(thrower, false);
        }
        return server.levelTime();
    }
};

TEST_F(Projectiles, CookedGrenadeTakesTheCookTimeLeftAsItsFuseAndBlastsAtIt)
{
    ASSERT_NO_FATAL_FAILURE(Pair());
    Place(target, -150, 0, 180);
    Arm(thrower, kGrenade, false);
    const int pulled = server.levelTime();
    Think(thrower, true);
    while (server.levelTime() - pulled < 1800)
    {
        server.runFrame();
        Think(thrower, true);
    }
    const int left = client(thrower)->ps.grenadeTimeLeft;
    EXPECT_GT(left, 0);
    EXPECT_LT(left, 4000 - 1000);

    gentity_t* grenade = nullptr;
    for (int tries = 0; tries < 20 && !grenade; tries++)
    {
        Think(thrower, false);
        grenade = Find("grenade");
        if (!grenade)
            server.runFrame();
    }
    ASSERT_NE(grenade, nullptr);
    const int thrown = server.levelTime();
    EXPECT_EQ(client(thrower)->ps.grenadeTimeLeft, 0); // cleared by the throw
    const int fuse = grenade->nextthink - thrown;
    EXPECT_LE(fuse, left);
    EXPECT_GT(fuse, left - 200); // the release command's own milliseconds
    EXPECT_EQ(grenade->s.eFlags & (0x4000000 | 0x8000000), 0x4000000 | 0x8000000);
    EXPECT_EQ(grenade->splashDamage, 250);
    EXPECT_EQ(grenade->s.pos.trType, TR_LINEAR_PATH); // g_newbbox is on by default

    const int health = Health(target);
    const int blown = RunUntilNotMissile(grenade, 5000);
    EXPECT_GE(blown, thrown + fuse);
    EXPECT_LT(blown, thrown + fuse + 100);
    EXPECT_EQ(grenade->s.eType, ET_GENERAL);
    EXPECT_EQ(grenade->s.events[(grenade->s.eventSequence - 1) & (MAX_EVENTS - 1)],
              EV_MISSILE_MISS);
    // it came to rest on the floor before it went off, and the blast reached the target
    EXPECT_NEAR(grenade->r.currentOrigin[2], 0, 1);
    EXPECT_LT(Health(target), health);
}

// The module's answer to the host's per-snapshot question for landmines: an armed,
// unspotted mine is withheld from enemies without battle sense.
TEST_F(Projectiles, AnArmedMineIsLeftOutOfTheSnapshotsOfEnemiesWhoHaveNotSpottedIt)
{
    ASSERT_NO_FATAL_FAILURE(Pair());
    gentity_t* mine = Find("info_player_intermission");
    ASSERT_NE(mine, nullptr);
    mine->s.eType = ET_MISSILE;
    mine->methodOfDeath = MOD_LANDMINE;
    mine->s.weapon = 26;
    mine->s.teamNum = TEAM_AXIS; // armed
    mine->r.snapshotCallback = ktrue;
    mine->r.linked = ktrue;
    auto sees = [&](int n)
    {
        const std::vector<int> sent = server.snapshotEntities(n);
        return std::find(sent.begin(), sent.end(), mine->s.number) != sent.end();
    };
    EXPECT_TRUE(sees(thrower));
    EXPECT_FALSE(sees(target));
    client(target)->sess.skill[SK_BATTLE_SENSE] = 4;
    EXPECT_TRUE(sees(target));
    client(target)->sess.skill[SK_BATTLE_SENSE] = 0;
    mine->s.modelindex2 = 1; // spotted
    EXPECT_TRUE(sees(target));
}

} // namespace
