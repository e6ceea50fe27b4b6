// A machine gun nest in the stand-in host with the real server module: mounted
// by the activation button, turned by its user's view, keeping him behind it
// and firing through the historical trace at a player in front.
#include "combat_world.h"

#include <cmath>
#include <cstring>

using namespace combattest;

namespace
{

// closes the world entity and opens the nest's; the map's own brace closes it
const char* const kNest = "}\n{\n\"classname\" \"misc_mg42\"\n\"origin\" \"0 0 16\"\n"
                          "\"angle\" \"0\"\n";

class Nest : public CombatWorld
{
  protected:
    int gunner = -1;
    int target = -1;
    gentity_t* gun = nullptr;

    void SetUpNest()
    {
        ASSERT_NO_FATAL_FAILURE(StartMap(kNest));
        gunner = Join("Gunner", TEAM_AXIS);
        target = Join("Target", TEAM_ALLIES);
        ASSERT_GE(target, 0);
        WaitOutSpawnProtection();
        for (int i = MAX_CLIENTS; i < server.numGameEntities() && !gun; i++)
            if (entity(i)->inuse && entity(i)->s.eType == ET_MG42_BARREL)
                gun = entity(i);
        ASSERT_NE(gun, nullptr);
        Place(gunner, -40, 0, 0);
    }

    void Command(int n, int buttons, float yaw)
    {
        usercmd_t cmd = {};
        cmd.serverTime = ++lastTime_[n] > server.levelTime() ? lastTime_[n] : server.levelTime();
        lastTime_[n] = cmd.serverTime;
        cmd.buttons = buttons;
        cmd.weapon = (byte)client(n)->ps.weapon;
        cmd.angles[YAW] = ANGLE2SHORT(yaw) - client(n)->ps.delta_angles[YAW];
        server.clientThink(n, cmd);
    }
};

TEST_F(Nest, MountedGunFollowsTheViewKeepsTheGunnerBehindAndHitsThroughTheHistoricalTrace)
{
    ASSERT_NO_FATAL_FAILURE(SetUpNest());
    EXPECT_EQ(gun->r.currentOrigin[2], 40);
    EXPECT_EQ(gun->r.ownerNum, gun->s.number);

    Command(gunner, 0x40, 0); // activate
    server.runFrame();
    Command(gunner, 0, 0);
    ASSERT_TRUE(gun->active);
    EXPECT_EQ(gun->r.ownerNum, gunner);
    for (int i = 0; i < 4; i++)
    {
        server.runFrame();
        Command(gunner, 0, 30);
    }
    EXPECT_EQ(client(gunner)->ps.persistant[PERS_HWEAPON_USE], 1);
    EXPECT_NEAR(AngleNormalize180(gun->s.apos.trBase[YAW]), 30, 0.5f);
    // 36 units behind the gun along its own forward
    EXPECT_NEAR(client(gunner)->ps.origin[0],
                (int)(-36 * cosf(gun->s.apos.trBase[YAW] * (float)M_PI / 180)), 1);

    Place(target, 300, 0, 180);
    const int health = Health(target);
    for (int i = 0; i < 6; i++)
    {
        server.runFrame();
        Command(gunner, 0, 0);
    }
    bool fleshHit = false;
    for (int i = 0; i < 20 && !fleshHit; i++)
    {
        server.runFrame();
        Command(gunner, BUTTON_ATTACK, 0);
        fleshHit = Count(Events(), EV_MG42BULLET_HIT_FLESH) > 0;
    }
    EXPECT_TRUE(fleshHit);
    EXPECT_LT(Health(target), health);
}

} // namespace
