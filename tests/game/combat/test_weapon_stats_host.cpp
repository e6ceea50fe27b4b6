// The statistics a player reads after a match of shots with every weapon of the bundled gear:
// the session's per-weapon records ("weaponstats", "imws", "topshots"), the weapon statistics
// ("tws1") while alive and while dead in limbo following a team mate, and the class rating of
// the score table.
#include "combat_world.h"

#include <cstdio>
#include <cstring>
#include <sstream>

using namespace combattest;

namespace
{

// what one weapon did in the match, worked by hand from the script below
struct WeaponLine
{
    int weapon; // weapon number
    int slot;   // its statistics slot (the session table's row)
    int shots, hits, kills, headshots;
    const char* script; // what the shooter does with it
};

// The shooter S (terrorists) fires at specops players standing 400 units ahead: "hit" is a
// body shot that hurts, "miss" a shot to the side, "head" a head shot. Figures:
// - every firearm: one hit and one miss, 2 shots 1 hit, unless its line says more;
// - M590: a kill of T2 by its pellets from 100 units, aimed at his belly (one shot, one hit
//   however many pellets struck), then two misses: 3 shots 1 hit 1 kill;
// - PSG-1: hit, miss, head shot that kills T1: 3 shots 2 hits 1 kill 1 head shot;
// - M76: hit, miss, miss: 3 shots 1 hit;
// - knife (last): one swing at nobody, then a stab in the back that kills the team mate M2:
//   2 shots, no hit (a team mate's wound is no hit), no kill; one team kill;
// - grenade: thrown towards T3, its blast kills him: 1 shot 1 hit 1 kill;
// - last, S kills himself: a suicide, no weapon line.
const WeaponLine kLines[] = {
    {VKR_WP_SH1, WS_LUGER, 2, 1, 0, 0, "hit miss"},              // Beretta 92
    {VKR_WP_SH2, WS_COLT, 2, 1, 0, 0, "hit miss"},               // Glock 17
    {VKR_WP_TH3, WS_MP40, 2, 1, 0, 0, "hit miss"},               // MP5SD
    {VKR_WP_TH1, WS_THOMPSON, 2, 1, 0, 0, "hit miss"},           // MP5/10
    {VKR_WP_SH7, WS_STEN, 2, 1, 0, 0, "hit miss"},               // MAC 10
    {VKR_WP_TH4, WS_FG42, 2, 1, 0, 0, "hit miss"},               // AKSU-74 SD
    {VKR_WP_TH11, WS_PANZERFAUST, 3, 1, 1, 0, "kill miss miss"}, // M590
    {VKR_WP_TH2, WS_FLAMETHROWER, 2, 1, 0, 0, "hit miss"},       // AKSU-74
    {VKR_WP_G1, WS_GRENADE, 1, 1, 1, 0, "throw"},                // grenade
    {VKR_WP_TH14, WS_SATCHEL, 3, 1, 0, 0, "hit miss miss"},      // M76
    {VKR_WP_TH8, WS_GARAND, 2, 1, 0, 0, "hit miss"},             // AK-47
    {VKR_WP_TH13, WS_K43, 3, 2, 1, 1, "hit miss head"},          // PSG-1
    {VKR_WP_K1, WS_KNIFE, 2, 0, 0, 0, "swing teamkill"},
};

class WeaponStatistics : public CombatWorld
{
  protected:
    int shooter = -1, mate = -1, victimMate = -1;
    int t1 = -1, t2 = -1, t3 = -1, t4 = -1;

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(CombatWorld::SetUp());
        // friendly fire is on only on an official server
        ASSERT_NO_FATAL_FAILURE(StartOfficialMap(Gametype()));
        shooter = Join("Shooter", TEAM_AXIS);
        mate = Join("Mate", TEAM_AXIS);
        victimMate = Join("Mate2", TEAM_AXIS);
        t1 = Join("Tango1", TEAM_ALLIES);
        t2 = Join("Tango2", TEAM_ALLIES);
        t3 = Join("Tango3", TEAM_ALLIES);
        t4 = Join("Tango4", TEAM_ALLIES); // keeps the round going
        ASSERT_GE(t4, 0);
        WaitOutSpawnProtection();
    }

    static constexpr float kMateY = 600;

    virtual const char* Gametype() const { return "5"; }
    // the game type's gear: "maps/default_gt7.gear" has neither AK-47 nor MP5SD
    bool InGear(int weapon) const
    {
        return strcmp(Gametype(), "7") || (weapon != VKR_WP_TH8 && weapon != VKR_WP_TH3);
    }

    void Park(int n) { Place(n, kParkX, kParkY0 + kParkSpacing * n); }
    void Heal(int n)
    {
        ClearCounters(n);
        entity(n)->health = client(n)->ps.stats[STAT_HEALTH] = 100;
    }

    // one action of the script with the weapon in hand against the player at the origin
    void Act(int weapon, const std::string& action, int target)
    {
        if (action == "throw")
        {
            Throw(target);
            return;
        }
        // body 3 degrees down, the face level, the side 90 degrees off; the shotgun's kill
        // and the knife's stab from close by
        const float yaw = action == "miss" || action == "swing" ? 90.f : 0.f;
        const float pitch = action == "head" || action == "teamkill" ? 0.f
                            : action == "kill"                       ? 15.f
                                                                     : 3.f;
        const float x = action == "teamkill" ? -40.f : action == "kill" ? -100.f : -400.f;
        const float y = action == "teamkill" ? kMateY : 0.f;
        Place(shooter, x, y, yaw, pitch);
        Arm(shooter, weapon, weapon != VKR_WP_K1);
        Fire(shooter);
        // the burst of a burst weapon ends before the next action
        for (int i = 0; i < 10; i++)
        {
            server.runFrame();
            Think(shooter, false);
        }
        if (action == "hit")
        {
            EXPECT_GT(Health(target), 0) << weapon << ": the hit must leave him standing";
            EXPECT_LT(Health(target), 100) << weapon << ": the hit missed";
            Heal(target);
        }
    }

    void Throw(int target)
    {
        Place(target, -150, 0, 180);
        Place(shooter, -400, 0, 0);
        Arm(shooter, VKR_WP_G1, false);
        Think(shooter, true);
        server.runFrame();
        gentity_t* grenade = nullptr;
        for (int tries = 0; tries < 20 && !grenade; tries++)
        {
            Think(shooter, false);
            for (int i = MAX_CLIENTS; i < server.numGameEntities() && !grenade; i++)
                if (entity(i)->inuse && entity(i)->classname &&
                    !strcmp(entity(i)->classname, "grenade"))
                    grenade = entity(i);
            if (!grenade)
                server.runFrame();
        }
        ASSERT_NE(grenade, nullptr);
        // the thrower leaves the blast behind him
        Place(shooter, -1200, 0, 0);
        for (int i = 0; i < 120 && grenade->inuse && grenade->s.eType == ET_MISSILE; i++)
        {
            server.runFrame();
            Think(shooter, false);
        }
        EXPECT_LE(Health(target), 0) << "the blast left him standing";
    }

    void PlayTheMatch()
    {
        for (const WeaponLine& line : kLines)
        {
            if (!InGear(line.weapon))
                continue;
            int target = t1;
            if (line.weapon == VKR_WP_TH11)
                target = t2;
            if (line.weapon == VKR_WP_G1)
                target = t3;
            std::istringstream words(line.script);
            std::string action;
            while (words >> action)
            {
                const int standing = action == "teamkill" ? victimMate : target;
                // the mate turns his back to the knife
                if (action == "teamkill")
                    Place(standing, 0, kMateY, 0);
                else
                    Place(standing, 0, 0, 180);
                Act(line.weapon, action, standing);
                if (action == "teamkill")
                    EXPECT_LE(Health(victimMate), 0) << "the team mate lives";
                else if (Health(standing) > 0)
                    Park(standing);
            }
        }
        EXPECT_LE(Health(t1), 0);
        EXPECT_LE(Health(t2), 0);
        EXPECT_LE(Health(t3), 0);
        server.clientCommand(shooter, "kill");
        // down, then in limbo following his living mate
        for (int i = 0; i < 200 && !(client(shooter)->ps.pm_flags & 0x4000); i++)
        {
            server.runFrame();
            Think(shooter, false);
        }
    }

    std::string LastSent(int n, const char* word)
    {
        const std::vector<std::string> sent = SentTo(n);
        for (auto it = sent.rbegin(); it != sent.rend(); ++it)
            if (it->rfind(word, 0) == 0)
                return *it;
        return "";
    }
};

// the match in each game type, with its gear
class WeaponStatisticsByGametype : public WeaponStatistics,
                                   public ::testing::WithParamInterface<const char*>
{
  protected:
    const char* Gametype() const override { return GetParam(); }
};

TEST_P(WeaponStatisticsByGametype, EveryWeaponsShotsHitsKillsAndHeadShotsAreReadUnderItsOwnSlot)
{
    ASSERT_NO_FATAL_FAILURE(PlayTheMatch());
    const clientSession_t& s = client(shooter)->sess;
    EXPECT_EQ(s.suicides, 1);
    EXPECT_EQ(s.team_kills, 1);
    EXPECT_EQ(s.kills, 3);

    // the session's records, one slot a weapon, and the weapon statistics under that weapon
    char number[64];
    unsigned mask = 0;
    for (const WeaponLine& line : kLines)
        if (InGear(line.weapon))
            mask |= 1u << line.slot;
    for (const WeaponLine& line : kLines)
    {
        SCOPED_TRACE(line.weapon);
        EXPECT_EQ(BG_WeapStatForWeapon(line.weapon), line.slot);
        const weapon_stat_t& w = s.aWeaponStats[line.slot];
        const int fired = InGear(line.weapon) ? 1 : 0;
        EXPECT_EQ((int)w.atts, line.shots * fired);
        EXPECT_EQ((int)w.hits, line.hits * fired);
        EXPECT_EQ((int)w.kills, line.kills * fired);
        EXPECT_EQ((int)w.headshots, line.headshots * fired);
        EXPECT_EQ((int)w.deaths, 0);
    }
    EXPECT_EQ(s.aWeaponStats[WS_MAX].atts, 0u);
    EXPECT_EQ(client(t1)->sess.aWeaponStats[WS_K43].deaths, 1u);
    EXPECT_EQ(client(t2)->sess.aWeaponStats[WS_PANZERFAUST].deaths, 1u);
    EXPECT_EQ(client(t3)->sess.aWeaponStats[WS_GRENADE].deaths, 1u);
    // a team kill and a suicide are no weapon's
    for (int i = 0; i <= WS_MAX; i++)
        EXPECT_EQ(client(victimMate)->sess.aWeaponStats[i].deaths, 0u) << i;

    // the text of "weaponstats" (and of the round's end): mask, then per slot hits, shots,
    // kills, deaths, head shots
    server.clientCommand(shooter, "weaponstats");
    const std::string ws = LastSent(shooter, "ws ");
    snprintf(number, sizeof(number), "ws %d 0 %u", shooter, mask);
    const std::string head = number;
    ASSERT_EQ(ws.rfind(head, 0), 0u) << ws;
    std::string rows;
    for (int slot = 0; slot < WS_MAX; slot++)
        for (const WeaponLine& line : kLines)
            if (line.slot == slot && InGear(line.weapon))
            {
                snprintf(number, sizeof(number), " %d %d %d 0 %d", line.hits, line.shots,
                         line.kills, line.headshots);
                rows += number;
            }
    EXPECT_EQ(ws.substr(head.size(), rows.size()), rows) << ws;

    // the debriefing's triples: shots, hits, kills per slot
    server.clientCommand(shooter, "imws " + std::to_string(shooter));
    std::string imws = "imws ";
    for (int slot = 0; slot < WS_MAX; slot++)
    {
        int shots = 0, hits = 0, kills = 0;
        for (const WeaponLine& line : kLines)
            if (line.slot == slot && InGear(line.weapon))
                shots = line.shots, hits = line.hits, kills = line.kills;
        snprintf(number, sizeof(number), "%d %d %d ", shots, hits, kills);
        imws += number;
    }
    EXPECT_EQ(LastSent(shooter, "imws "), imws);

    // the leaders: only the M590 and the M76 (3 shots each) reach their slots' 3 qualifying
    // shots, each 1 hit in 3 (33 %); rows: slot + 1, client, hits, shots, kills, deaths
    server.clientCommand(shooter, "topshots");
    snprintf(number, sizeof(number), " %d %d 1 3 1 0 %d %d 1 3 0 0 0", WS_PANZERFAUST + 1, shooter,
             WS_SATCHEL + 1, shooter);
    EXPECT_EQ(LastSent(shooter, "bstats"), std::string("bstats ") + number);

    // the weapon statistics: by weapon number, the same figures
    for (int i = 0; i < 20; i++)
        server.runFrame();
    server.clientCommand(shooter, "wstats " + std::to_string(shooter) + " vkr1 5");
    std::string pages;
    for (const std::string& c : SentTo(shooter))
        if (c.rfind("tws1 5 ", 0) == 0)
            pages += c;
    for (const WeaponLine& line : kLines)
    {
        if (!InGear(line.weapon))
            continue;
        snprintf(number, sizeof(number), " %d %d %d %d 0 %d", line.weapon, line.shots, line.hits,
                 line.kills, line.headshots);
        EXPECT_NE(pages.find(number), std::string::npos) << number << " in " << pages;
    }
}

INSTANTIATE_TEST_SUITE_P(Gear, WeaponStatisticsByGametype, ::testing::Values("2", "5", "7"));

TEST_F(WeaponStatistics, ADeadPlayerInLimboGetsTheStatisticsOfTheMateHeFollows)
{
    ASSERT_NO_FATAL_FAILURE(PlayTheMatch());
    ASSERT_TRUE(client(shooter)->ps.pm_flags & 0x4000) << "not in limbo";
    ASSERT_EQ(client(shooter)->sess.spectatorState, SPECTATOR_FOLLOW);
    ASSERT_EQ(client(shooter)->sess.spectatorClient, mate);
    server.clientCommand(shooter, "wstats " + std::to_string(mate) + " vkr1 9");
    // the mate fired nothing: one page without rows
    char page[64];
    snprintf(page, sizeof(page), "tws1 9 %d 0 0 ", mate);
    EXPECT_EQ(LastSent(shooter, "tws1 9 ").rfind(page, 0), 0u);
    // a player he does not follow is refused, unless he watches him in multiview
    for (int i = 0; i < 20; i++)
        server.runFrame();
    server.clientCommand(shooter, "wstats " + std::to_string(t4) + " vkr1 10");
    EXPECT_EQ(LastSent(shooter, "tws1 10 "), "");
    client(shooter)->pers.mvReferenceList |= 1 << t4;
    server.clientCommand(shooter, "wstats " + std::to_string(t4) + " vkr1 11");
    snprintf(page, sizeof(page), "tws1 11 %d 0 0 ", t4);
    EXPECT_EQ(LastSent(shooter, "tws1 11 ").rfind(page, 0), 0u);
}

TEST_F(WeaponStatistics, TheScoreTableShowsTheScoreboardsClassRating)
{
    // a field ops officer: class group 1 (explosives), class skill 3 (signals)
    client(shooter)->ps.stats[STAT_PLAYER_CLASS] = 3;
    client(shooter)->sess.skillpoints[1] = 4.5f;
    client(shooter)->sess.skillpoints[3] = 0.f;
    client(shooter)->wantsscore = ktrue;
    Think(shooter, false);
    server.runFrame();
    // the scoreboard's packet: team scores, row count, then rows of 14 numbers: client, score,
    // ping, minutes, powerups, class, respawns, rating, ...
    std::istringstream packet(LastSent(shooter, "sc0 ").substr(4));
    int axis = 0, allies = 0, count = 0;
    packet >> axis >> allies >> count;
    int f[14] = {};
    bool found = false;
    for (int r = 0; r < count && !found; r++)
    {
        for (int& v : f)
            packet >> v;
        found = f[0] == shooter;
    }
    ASSERT_TRUE(found);
    EXPECT_EQ(f[5], 3);
    EXPECT_EQ(f[7], 4); // the client shows it plus one: 5
    server.clientCommand(shooter, "scores");
    std::string table;
    for (const std::string& c : SentTo(shooter))
        if (c.rfind("sc \"", 0) == 0)
            table += c;
    // kills, deaths, suicides, team kills, efficiency, then the rating plus one
    EXPECT_NE(table.find("^3Shooter        ^3   0   0   0  0^3   0^3   5^2"), std::string::npos)
        << table;
}

} // namespace
