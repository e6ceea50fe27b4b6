// Shots in the stand-in host: rifle, sniper, shotgun and knife against players
// and walls, with the real server module.
#include "combat_world.h"

#include <cstdio>

using namespace combattest;

namespace
{

class Shots : public CombatWorld
{
};

TEST_F(Shots, Probe)
{
    StartMap();
    int a = Join("Shooter", TEAM_AXIS);
    int b = Join("Target", TEAM_ALLIES);
    ASSERT_GE(b, 0);
    Place(a, -400, 0, 0);
    Place(b, 0, 0, 180);
    for (int i = 0; i < 80; i++)
        server.runFrame(); // past spawn protection
    Place(a, -400, 0, 0);
    Place(b, 0, 0, 180);
    Arm(a, VKR_WP_TH8, true);
    auto ev = Fire(a);
    for (auto& e : ev)
        printf("event %d at %g %g %g parm %d\n", e.event, e.s.pos.trBase[0], e.s.pos.trBase[1],
               e.s.pos.trBase[2], e.s.eventParm);
    printf("health %d counters %d %d %d\n", Health(b), Counter(b, 0), Counter(b, 1), Counter(b, 2));
    printf("%s\n", Console().c_str());
}

} // namespace
