// Parts of the level frame: entity flags, tag following, pauses, objectives,
// spawn phases, and the start-up paths that compose commands or read keys.
#include <cstring>

#include "server_fixture.h"

namespace
{

class FrameTest : public ServerTest
{
  protected:
    void SetUp() override
    {
        ServerTest::SetUp();
        host.SetEntityText("{ \"classname\" \"worldspawn\" }");
    }
};

void NoThink(gentity_t*) {}

TEST_F(FrameTest, NodrawFollowsTheFlagAboveTheClientSlots)
{
    StartLevel();
    gentity_t* e = G_Spawn();
    e->flags = FL_NODRAW;
    gentity_t* atMax = &g_entities[level.maxclients];
    atMax->inuse = ktrue;
    atMax->flags = FL_NODRAW;
    RunFrames(1);
    EXPECT_TRUE(e->s.eFlags & EFL_NODRAW);
    EXPECT_FALSE(atMax->s.eFlags & EFL_NODRAW) << "entity number equal to maxclients keeps its own";
    e->flags = 0;
    RunFrames(1);
    EXPECT_FALSE(e->s.eFlags & EFL_NODRAW);
}

TEST_F(FrameTest, TaggedEntityRidesOnItsParentsTag)
{
    StartLevel();
    gentity_t* parent = G_Spawn();
    VectorSet(parent->r.currentOrigin, 10, 0, 0);
    gentity_t* child = G_Spawn();
    child->tagParent = parent;
    strcpy(child->tagName, "tag_top");
    child->s.apos.trBase[1] = 30;

    RunFrames(1);
    EXPECT_EQ(child->r.currentOrigin[0], 10.0f) << "no tag: the parent's origin";
    EXPECT_EQ(child->r.currentAngles[1], 0.0f) << "no tag: no angle step";

    host.tagFound = true;
    VectorSet(host.tag.origin, 1, 2, 3);
    RunFrames(1);
    EXPECT_FLOAT_EQ(child->r.currentOrigin[0], 11.0f);
    EXPECT_FLOAT_EQ(child->r.currentOrigin[1], 2.0f);
    EXPECT_FLOAT_EQ(child->r.currentOrigin[2], 3.0f);
    EXPECT_FLOAT_EQ(child->r.currentAngles[1], 30.0f);
}

TEST_F(FrameTest, PauseShiftsMissileTrajectories)
{
    StartLevel();
    gentity_t* missile = G_Spawn();
    missile->s.eType = ET_MISSILE;
    missile->methodOfDeath = MOD_DYNAMITE;
    missile->s.pos.trTime = 500;
    missile->s.effect1Time = 700;
    missile->think = NoThink;
    level.match_pause = 1;
    RunFrames(2);
    EXPECT_EQ(missile->s.pos.trTime, 600);
    EXPECT_EQ(missile->s.effect1Time, 800);
}

TEST_F(FrameTest, SecondBombCarrierLosesTheBomb)
{
    StartLevel();
    level.vkrDemolitionTeam = TEAM_AXIS;
    level.vkrBombCarrierCount = 2;
    g_clients[2].vkrBombPossessionOrder = 1;
    g_clients[2].ps.stats[STAT_XP] = 0x100;
    g_clients[5].vkrBombPossessionOrder = 2;
    g_clients[5].ps.stats[STAT_XP] = 0x100;
    RunFrames(1);
    EXPECT_EQ(level.vkrBombCarrierCount, 1);
    EXPECT_EQ(g_clients[5].ps.stats[STAT_XP] & 0x100, 0);
    EXPECT_EQ(g_clients[5].vkrBombPossessionOrder, 0);
    EXPECT_EQ(g_clients[2].ps.stats[STAT_XP] & 0x100, 0x100);
    EXPECT_TRUE(host.Printed("ZENRA DEBUG: removed additional bombcarrier\n"));
}

TEST_F(FrameTest, AirStrikeCountersStopAtZero)
{
    StartLevel();
    level.axisBombCounter = 70;
    level.alliedBombCounter = 20;
    RunFrames(1);
    EXPECT_EQ(level.axisBombCounter, 20);
    EXPECT_EQ(level.alliedBombCounter, 0);
}

TEST_F(FrameTest, SpawnPhaseTakesOnlyOneToThree)
{
    host.SetCvar("g_gametype", "2");
    host.SetCvar("g_redlimbotime", "1000");
    StartLevel();
    for (int i = 0; i < 400; i++)
    {
        RunFrames(1);
        if (level.vkrSpawnPhaseTime)
        {
            ASSERT_TRUE(level.vkrSpawnPhase >= 1 && level.vkrSpawnPhase <= 3)
                << level.vkrSpawnPhase;
        }
    }
    EXPECT_GT(level.vkrSpawnPhaseTime, 0);
}

TEST_F(FrameTest, DefaultMapKeepsASafeNextmap)
{
    StartLevel();
    host.consoleCommands.clear();
    host.SetCvar("nextmap", "vstr d2");
    G_QueueDefaultMap();
    ASSERT_EQ(host.consoleCommands.size(), 1u);
    EXPECT_EQ(host.consoleCommands[0], "wait 2 ; map dev_izuzedara; set nextmap \"vstr d2\"\n");
    EXPECT_TRUE(host.Printed("nextmap is: vstr d2\n"));
    ASSERT_FALSE(host.serverCommands.empty());
    EXPECT_EQ(host.serverCommands.back().second,
              "print \"Unofficial map was specified on official server, loading default map\n\"");
}

TEST_F(FrameTest, DefaultMapDropsANextmapThatWouldEndItsQuotes)
{
    StartLevel();
    host.consoleCommands.clear();
    host.SetCvar("nextmap", "x\" ; rcon_password y ; \"");
    G_QueueDefaultMap();
    ASSERT_EQ(host.consoleCommands.size(), 1u);
    EXPECT_EQ(host.consoleCommands[0], "wait 2 ; map dev_izuzedara\n");

    host.consoleCommands.clear();
    host.SetCvar("nextmap", "");
    G_QueueDefaultMap();
    EXPECT_EQ(host.consoleCommands[0], "wait 2 ; map dev_izuzedara\n");
}

TEST_F(FrameTest, AllowteamsNamesTeamsInAnyCase)
{
    StartLevel();
    const std::pair<const char*, int> cases[] = {
        {"Axis Allies", 3}, {"CVOPS", 4}, {"allies", 2}, {"", 0}, {"nobody", 0}};
    for (const auto& c : cases)
    {
        char key[] = "allowteams";
        char value[64];
        strcpy(value, c.first);
        level.spawning = ktrue;
        level.numSpawnVars = 1;
        level.spawnVars[0][0] = key;
        level.spawnVars[0][1] = value;
        gentity_t e = {};
        G_SpawnAllowTeams(&e);
        level.spawning = kfalse;
        EXPECT_EQ(e.allowteams, c.second) << c.first;
    }
}

} // namespace
