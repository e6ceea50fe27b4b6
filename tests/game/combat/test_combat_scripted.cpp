// Shot and damage paths against a scripted host (every trace misses unless a
// hit is queued): pellets per shotgun shot, scratch entities that are reused
// instead of filling the entity table, the planter credited for dynamite, and
// the spacing of position records whatever the server frame rate.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "g_combat.h"
#include "g_destructibles.h"
#include "game/clients/scripted_world.h"

namespace
{

std::string svFps = "20";
std::vector<int> boxList;

intptr_t CombatHostCall(intptr_t num, const intptr_t* a)
{
    switch (num)
    {
    case G_CVAR_VARIABLE_STRING_BUFFER:
        K_strncpyz((char*)a[1], std::string((const char*)a[0]) == "sv_fps" ? svFps.c_str() : "",
                   (int)a[2]);
        return 0;
    case G_TRACECAPSULE: // the same answers as a trace
        return ScriptedHostCall(G_TRACE, a);
    case G_ENTITIES_IN_BOX:
    {
        int* list = (int*)a[2];
        int n = 0;
        for (int e : boxList)
            if (n < (int)a[3])
                list[n++] = e;
        return n;
    }
    default:
        return ScriptedHostCall(num, a);
    }
}

intptr_t CombatSyscall(intptr_t num, ...)
{
    intptr_t args[13] = {0};
    int argCount = 0;
    for (const gameSyscallInfo_t& info : gameSyscallTable)
        if (info.number == num)
            argCount = info.argCount;
    va_list ap;
    va_start(ap, num);
    for (int i = 0; i < argCount && i < 12; i++)
        args[i] = va_arg(ap, intptr_t);
    va_end(ap);
    return CombatHostCall(num, args);
}

class CombatPaths : public WorldTest
{
  protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        dllEntry(CombatSyscall);
        svFps = "20";
        boxList.clear();
        g_gamestate.integer = GS_PLAYING;
        for (int n : {kPlayer, kMate, kEnemy})
        {
            gentity_t* e = &g_entities[n];
            e->takedamage = ktrue;
            e->r.linked = ktrue;
            e->r.contents = CONTENTS_BODY;
            e->client->pers.connected = CON_CONNECTED;
            e->client->ps.viewheight = 40;
            VectorSet(e->r.mins, -18, -18, -24);
            VectorSet(e->r.maxs, 18, 18, 48);
        }
        VectorSet(g_entities[kEnemy].r.currentOrigin, 200, 0, 24);
        VectorCopy(g_entities[kEnemy].r.currentOrigin, g_entities[kEnemy].client->ps.origin);
        level.maxclients = 3;
        level.numConnectedClients = 3;
        for (int i = 0; i < 3; i++)
            level.sortedClients[i] = i;
    }
    void TearDown() override
    {
        g_gamestate.integer = 0;
        memset(&weaponDef[VKR_WP_TH11], 0, sizeof(weaponDef[0]));
        memset(&weaponDef[VKR_WP_TH8], 0, sizeof(weaponDef[0]));
        WorldTest::TearDown();
    }

    int BulletWorldTraces() const
    {
        int n = 0;
        for (const TraceCall& t : world.traces)
            n += t.mask == CONTENTS_BULLET_WORLD;
        return n;
    }
};

TEST_F(CombatPaths, EveryShotgunShotTracesNinePelletsWhateverItsPelletCount)
{
    vkr_weaponDef_t* def = &weaponDef[VKR_WP_TH11];
    def->damage = 160;
    def->penetration = 483;
    def->range = 40;
    for (int pellets : {9, 5, 12})
    {
        def->pelletCount = pellets;
        world.traces.clear();
        player->client->ps.weapon = player->s.weapon = VKR_WP_TH11;
        player->client->ps.stats[7] = 4321;
        CalcMuzzlePoints(player, VKR_WP_TH11);
        Weapon_Shotgun_Fire(player);
        EXPECT_EQ(BulletWorldTraces(), 9) << pellets;
    }
}

// A box the bullet enters while no region is struck (here the host reports no
// hit on the region boxes) is crossed: a near-miss event to that player alone,
// and at most seven such crossings per bullet.
TEST_F(CombatPaths, CrossedBoxesSendNearMissesToThatPlayerOnlyWithinEightPasses)
{
    vkr_weaponDef_t* def = &weaponDef[VKR_WP_TH8];
    def->damage = 47;
    def->penetration = 2352;
    def->range = 200;
    def->mod = MOD_MP40;
    player->client->ps.weapon = player->s.weapon = VKR_WP_TH8;
    VectorSet(g_entities[kEnemy].r.currentOrigin, 0, 500, 24); // out of the line
    int row[9];
    for (int i = 0; i < 9; i++)
    {
        row[i] = 10 + i;
        gentity_t* e = AddClient(row[i], TEAM_ALLIES);
        e->takedamage = ktrue;
        e->r.linked = ktrue;
        e->r.contents = CONTENTS_BODY;
        e->client->ps.viewheight = 40;
        e->client->pers.connected = CON_CONNECTED;
        VectorSet(e->r.currentOrigin, 100.0f + 100 * i, 0, 24);
        VectorCopy(e->r.currentOrigin, e->client->ps.origin);
    }
    vec3_t start = {0, 0, 50}, end = {8192, 0, 50};
    Bullet_Fire_Extended(player, player, start, end, 0, 47, 2352, 0, 0, 4, 4, 8, 99, kfalse);

    int nearMisses = 0;
    bool reached[MAX_CLIENTS] = {};
    for (int i = MAX_CLIENTS; i < level.num_entities; i++)
    {
        const gentity_t* e = &g_entities[i];
        if (!e->inuse || e->s.eType != ET_EVENTS + EV_VKR_BULLET_NEAR_MISS)
            continue;
        nearMisses++;
        EXPECT_EQ(e->r.svFlags & 0x800, 0x800);
        EXPECT_EQ(e->r.singleClient, e->s.eventParm);
        reached[e->s.eventParm] = true;
    }
    EXPECT_EQ(nearMisses, 8); // the eighth crossing uses up the budget
    EXPECT_TRUE(reached[row[7]]);
    EXPECT_FALSE(reached[row[8]]);
    for (int i = 0; i < 9; i++)
        EXPECT_EQ(g_entities[row[i]].client->ps.holdable[3], 0);
}

TEST_F(CombatPaths, BoxHitsReuseOneScratchEntityInsteadOfFillingTheTable)
{
    gentity_t* enemy = &g_entities[kEnemy];
    vec3_t dir = {1, 0, 0}, point = {180, 0, 50};
    int status = 0;
    const int before = level.num_entities;
    // far more than the table holds: freed slots wait a second before reuse
    for (int shot = 0; shot < 3000; shot++)
        VKR_ApplyBodyDamage(enemy, player, MOD_MP40, dir, point, 10, ktrue, &status);
    EXPECT_LE(level.num_entities, before + 1);
    EXPECT_EQ(status, -2); // the scripted world reports no box struck
}

TEST_F(CombatPaths, HistoricalTracesReuseTheirHeadAndLegParts)
{
    g_entities[kEnemy].client->ps.eFlags |= EF_PRONE_BIT; // a leg part too
    const int before = level.num_entities;
    vec3_t start = {0, 0, 40}, end = {400, 0, 40};
    for (int shot = 0; shot < 2000; shot++)
    {
        trace_t tr;
        G_Trace(player, &tr, start, nullptr, nullptr, end, kPlayer, CONTENTS_SOLID);
    }
    EXPECT_LE(level.num_entities, before + 4);
    EXPECT_EQ(g_entities[kEnemy].client->tempHead, nullptr);
    EXPECT_EQ(g_entities[kEnemy].client->tempLeg, nullptr);
}

// the ordinary blast of dynamite records each victim as his own attacker; the
// layered blast for clients keeps the given attacker, as does any other blast
TEST_F(CombatPaths, DynamiteBlastCreditsTheVictimHimselfAndOnlyTheOrdinaryBlastDoes)
{
    gentity_t* dynamite = AddEntity(200, "dynamite", ET_MISSILE);
    dynamite->parent = player;
    VectorSet(dynamite->r.currentOrigin, 190, 0, 24);
    boxList = {kEnemy};
    gentity_t* enemy = &g_entities[kEnemy];
    vec3_t origin = {190, 0, 24};
    const struct
    {
        const char* what;
        int mod;
        bool layered;
        int credited;
    } rows[] = {{"dynamite", MOD_DYNAMITE, false, kEnemy},
                {"dynamite, clients' layer", MOD_DYNAMITE, true, kPlayer},
                {"grenade", MOD_GRENADE, false, kPlayer}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        enemy->client->lasthurt_client = -1;
        enemy->client->ps.persistant[PERS_ATTACKER] = -1;
        for (int region = 2; region <= 4; region++)
            enemy->client->ps.holdable[region] = 0;
        if (row.layered)
            ndpro_RadiusDamage(origin, dynamite, player, 20, 300, dynamite, row.mod, ktrue);
        else
            G_RadiusDamage(origin, dynamite, player, 20, 300, dynamite, row.mod);
        EXPECT_GT(enemy->client->ps.holdable[4], 0);
        EXPECT_EQ(enemy->client->lasthurt_client, row.credited);
        EXPECT_EQ(enemy->client->ps.persistant[PERS_ATTACKER], row.credited);
    }
}

TEST_F(CombatPaths, PositionRecordsKeepASaneSpacingForAnyFrameRate)
{
    struct
    {
        const char* fps;
        int spacing;
    } rows[] = {{"20", 50},  {"40", 25},   {"5", 200}, {"0", 50},
                {"-20", 50}, {"2000", 50}, {"abc", 50}};
    level.time = 100000;
    for (const auto& r : rows)
    {
        svFps = r.fps;
        G_VKRResetFrameMarkers(player);
        const vkrFramePosition_t* h = player->client->vkrPositionHistory;
        EXPECT_EQ(player->client->vkrPositionHistoryIndex, 9);
        EXPECT_EQ(h[9].time, 100000) << r.fps;
        for (int i = 9; i > 0; i--)
            EXPECT_EQ(h[i].time - h[i - 1].time, r.spacing) << r.fps;
    }
}

TEST_F(CombatPaths, RewindEnlargesTheBoxOnceAndRestoresItExactly)
{
    gentity_t* enemy = &g_entities[kEnemy];
    level.time = 10000;
    level.previousTime = 9950;
    G_ResetMarkers(enemy);
    const vec3_t mins = {-18, -18, -24}, maxs = {18, 18, 48};
    player->client->pers.cmd.serverTime = 9900;
    G_TimeShiftAllClients(player, ktrue);
    EXPECT_EQ(enemy->r.mins[0], -27.0f);
    EXPECT_EQ(enemy->r.maxs[1], 27.0f);
    EXPECT_EQ(enemy->r.maxs[2], 60.0f);
    EXPECT_EQ(enemy->r.mins[2], -24.0f);
    EXPECT_TRUE(player->client->vkrRewind.shotQueryActive);
    G_UnTimeShiftAllClients(player);
    EXPECT_TRUE(VectorCompare(enemy->r.mins, mins));
    EXPECT_TRUE(VectorCompare(enemy->r.maxs, maxs));
    EXPECT_FALSE(enemy->client->vkrRewind.active);
    EXPECT_FALSE(player->client->vkrRewind.shotQueryActive);
}

} // namespace

// scores of a death by game type: in the team-scoring types (2, 5, 7) the killer's
// score, team score and game points move together; elsewhere only the world's victim pays
TEST_F(CombatPaths, DeathScoresFollowTheGameType)
{
    G_ResetTeamMapData();
    level.clients = g_clients;
    gentity_t* world = &g_entities[ENTITYNUM_WORLD];
    const struct
    {
        const char* what;
        int gametype;
        int attacker; // -1: the world
        int mod;
        int killerPoints, victimPoints; // game points; in types 2, 5, 7 also score and team
    } rows[] = {
        {"enemy kill", GT_KORV_LMS, kEnemy, MOD_MP40, 1, -1},
        {"team kill", GT_KORV_LMS, kMate, MOD_MP40, -3, 0},
        {"suicide", GT_KORV_LMS, kPlayer, MOD_SUICIDE, -1, -1},
        {"reflected hit", GT_KORV_LMS, kPlayer, MOD_NUM_MODS, -3, -3},
        {"fall", GT_KORV_LMS, -1, MOD_FALLING, 0, -1},
        {"enemy kill, stopwatch", GT_KORV_STOPWATCH, kEnemy, MOD_MP40, 0, 0},
        {"fall, stopwatch", GT_KORV_STOPWATCH, -1, MOD_FALLING, 0, -1},
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE(r.what);
        g_gametype.integer = r.gametype;
        memset(level.teamScores, 0, sizeof(level.teamScores));
        for (int n : {kPlayer, kMate, kEnemy})
        {
            gclient_t* c = g_entities[n].client;
            c->sess.game_points = 0;
            c->ps.persistant[PERS_SCORE] = 0;
            c->ps.persistant[PERS_TEAM] = c->sess.sessionTeam;
            c->ps.pm_type = PM_NORMAL;
        }
        player->health = 0;
        gentity_t* attacker = r.attacker < 0 ? world : &g_entities[r.attacker];
        player_die(player, attacker, attacker, 100, r.mod);
        const bool teamScoring = r.gametype == GT_KORV_LMS;
        EXPECT_EQ(player->client->ps.pm_type, PM_DEAD);
        if (r.attacker >= 0 && r.attacker != kPlayer)
        {
            gclient_t* k = attacker->client;
            EXPECT_EQ(k->sess.game_points, r.killerPoints);
            EXPECT_EQ(k->ps.persistant[PERS_SCORE], teamScoring ? r.killerPoints : 0);
            EXPECT_EQ(level.teamScores[k->sess.sessionTeam],
                      teamScoring
                          ? r.killerPoints + (k->sess.sessionTeam == TEAM_AXIS ? r.victimPoints : 0)
                          : 0);
        }
        EXPECT_EQ(player->client->sess.game_points, r.victimPoints);
        EXPECT_EQ(player->client->ps.persistant[PERS_SCORE], teamScoring ? r.victimPoints : 0);
    }
    // the offender of a reflected hit waits 1300 ms to respawn
    EXPECT_EQ(player->client->respawnTime, level.timeCurrent + 800);
    g_gametype.integer = GT_KORV_LMS;
    player->client->ps.pm_type = PM_NORMAL;
    player_die(player, player, player, 1000, MOD_NUM_MODS);
    EXPECT_EQ(player->client->vkrRespawnNotBefore, level.timeCurrent + 1300);
}

// a dead VIP holds the exit rules back for a second, also on a map without a game manager
TEST_F(CombatPaths, ADeadVipHoldsTheExitRulesBackASecond)
{
    G_ResetTeamMapData();
    level.clients = g_clients;
    g_gametype.integer = GT_KORV_LMS;
    level.vkrVipAssigned = ktrue;
    level.vkrVipCarrier = kPlayer;
    player->client->ps.stats[STAT_VKR_FLAGS] |= 0x100;
    player->health = 0;
    player_die(player, &g_entities[kEnemy], &g_entities[kEnemy], 100, MOD_MP40);
    EXPECT_EQ(level.vkrExitRulesNotBefore, level.time + 1000);
}

// a stage being built warns the players stuck in it; one lying dead there is not stuck
TEST_F(CombatPaths, OnlyAPlayerStuckInAStageIsWarnedToLeave)
{
    gentity_t* stage = AddEntity(200, "func_constructible", ET_CONSTRUCTIBLE);
    stage->s.modelindex2 = 1;
    gentity_t* enemy = &g_entities[kEnemy];
    boxList = {kEnemy};
    const struct
    {
        const char* what;
        bool dead, stuck, warned;
    } rows[] = {{"standing in it", false, true, true},
                {"lying dead in it", true, false, false},
                {"lying dead and stuck", true, true, true}};
    for (const auto& r : rows)
    {
        SCOPED_TRACE(r.what);
        enemy->client->lastConstructibleBlockingWarnTime = 0;
        enemy->health = r.dead ? 0 : 100;
        enemy->r.contents = r.dead ? CONTENTS_CORPSE : CONTENTS_BODY;
        world.hits.clear();
        if (r.stuck)
            world.hits.push_back({ENTITYNUM_WORLD, 0, 0, CONTENTS_SOLID, 0, true});
        HandleEntsThatBlockConstructible(player, stage, kfalse, ktrue);
        EXPECT_EQ(enemy->client->lastConstructibleBlockingWarnTime == level.time, r.warned);
    }
}

// the scoreboard goes to the victim and to the spectators following him, not to a free
// spectator whose last followed player he was
// scores a map or long play drove to the int's ends stay there: a kill score is added wide
// and held
TEST_F(CombatPaths, KillScoresAtTheIntEndsAreHeldThere)
{
    level.clients = g_clients;
    g_gametype.integer = GT_KORV_LMS;
    gclient_t* c = player->client;
    c->ps.persistant[PERS_TEAM] = c->sess.sessionTeam;
    for (int score : {-2147483647 - 1, 2147483647})
    {
        SCOPED_TRACE(score);
        const int step = score < 0 ? -1 : 1;
        c->sess.game_points = score;
        c->ps.persistant[PERS_SCORE] = score;
        level.teamScores[c->sess.sessionTeam] = score;
        AddKillScore(player, step);
        EXPECT_EQ(c->sess.game_points, score);
        EXPECT_EQ(c->ps.persistant[PERS_SCORE], score);
        EXPECT_EQ(level.teamScores[c->sess.sessionTeam], score);
    }
    memset(level.teamScores, 0, sizeof(level.teamScores));
    c->sess.game_points = 0;
    c->ps.persistant[PERS_SCORE] = 0;
}

TEST_F(CombatPaths, ADeathUpdatesTheScoreboardOfTheVictimAndHisFollowers)
{
    G_ResetTeamMapData();
    level.clients = g_clients;
    level.maxclients = 5;
    const int kFollower = 3, kFree = 4;
    for (int n : {kFollower, kFree})
    {
        gentity_t* spec = AddClient(n, TEAM_SPECTATOR);
        spec->client->pers.connected = CON_CONNECTED;
        spec->client->sess.spectatorClient = kPlayer;
        spec->client->sess.spectatorState = n == kFollower ? SPECTATOR_FOLLOW : SPECTATOR_FREE;
    }
    player->health = 0;
    player_die(player, &g_entities[kEnemy], &g_entities[kEnemy], 100, MOD_MP40);
    EXPECT_TRUE(player->client->wantsscore);
    EXPECT_TRUE(g_entities[kFollower].client->wantsscore);
    EXPECT_FALSE(g_entities[kFree].client->wantsscore);
}

// with friendly fire off a team mate's damage is refused, with it on it is taken
TEST_F(CombatPaths, FriendlyFireDecidesWhetherTeamMatesHurtEachOther)
{
    level.time = 100000;
    gentity_t* mate = &g_entities[kMate];
    for (int on : {0, 1})
    {
        SCOPED_TRACE(on);
        g_friendlyFire.integer = on;
        mate->health = 100;
        mate->client->ps.stats[STAT_HEALTH] = 100;
        for (int region = 2; region <= 4; region++)
            mate->client->ps.holdable[region] = 0;
        G_Damage(mate, player, player, nullptr, nullptr, 10, 0, MOD_FALLING);
        EXPECT_EQ(mate->client->ps.holdable[4], on ? 10 : 0);
        EXPECT_EQ(mate->health < 100, on == 1);
        // his own damage and an enemy's are never held back
        G_Damage(player, player, player, nullptr, nullptr, 1, 0, MOD_FALLING);
        G_Damage(mate, &g_entities[kEnemy], &g_entities[kEnemy], nullptr, nullptr, 1, 0,
                 MOD_FALLING);
        EXPECT_EQ(mate->client->ps.holdable[4], on ? 11 : 1);
    }
    g_friendlyFire.integer = 0;
    EXPECT_GT(player->client->ps.holdable[4], 0);
}
