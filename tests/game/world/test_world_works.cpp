// The bundled obj_works with a scripted player: the handlers of its map script that a match of
// bots never raises, raised by the player doing what raises them.
#include <algorithm>
#include <regex>

#include <cmath>

#include "bg_weapondefs.h"
#include "world_level.h"

namespace
{
class WorldWorks : public WorldLevelTest
{
  protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(startIn(2)); }
    void startIn(int gametype)
    {
        ASSERT_NO_FATAL_FAILURE(WorldLevelTest::SetUp());
        server.executeCommand("set g_gametype " + std::to_string(gametype));
        server.executeCommand("set g_warmup 0");
        server.executeCommand("set g_scriptDebug 1");
        ASSERT_NO_FATAL_FAILURE(startLevel("obj_works"));
        runUntil(1000); // the spawn objectives and the objectives' brushes are set up
        ASSERT_EQ(server.levelError(), "");
    }
    // the "winner" key of the round winner's configuration string (14)
    std::string winner() const
    {
        const std::string& cs = server.configstring(14);
        const size_t at = cs.find("\\winner\\");
        if (at == std::string::npos)
            return "";
        return cs.substr(at + 8, cs.find('\\', at + 8) - (at + 8));
    }
};

struct PlayerDoing
{
    const char* what;
    team_t team;
    float x, y;
    const char* raised; // the script debug line of the handler's event
};

// where a player walks to raise each handler (the map's own places)
const PlayerDoing kDoings[] = {
    {"a Terrorist walks onto the sheds' marker", TEAM_AXIS, -480, -528,
     "(obj_touch) GScript event: touched terrorists"},
    {"a Terrorist at the sheds' flag", TEAM_AXIS, 480, -528,
     "(mid_flag) GScript event: trigger axis_capture"},
};

TEST_F(WorldWorks, PlayersRaiseTheHandlersBotsNeverReach)
{
    // one player a side, entered before the script's reinforcement waves begin
    int players[TEAM_NUM_TEAMS] = {};
    players[TEAM_AXIS] = player(TEAM_AXIS, "Terrorist");
    players[TEAM_ALLIES] = player(TEAM_ALLIES, "Specops");
    ASSERT_GE(players[TEAM_AXIS], 0);
    ASSERT_GE(players[TEAM_ALLIES], 0);
    // in the game at the first reinforcement wave
    while (server.levelTime() < 30000 && (client(players[TEAM_AXIS])->ps.pm_type != PM_NORMAL ||
                                          client(players[TEAM_ALLIES])->ps.pm_type != PM_NORMAL))
        server.runFrame();
    ASSERT_EQ(client(players[TEAM_AXIS])->ps.pm_type, PM_NORMAL);
    ASSERT_EQ(client(players[TEAM_ALLIES])->ps.pm_type, PM_NORMAL);
    for (const PlayerDoing& doing : kDoings)
    {
        SCOPED_TRACE(doing.what);
        ASSERT_TRUE(server.levelRunning()) << server.levelError();
        EXPECT_FALSE(printed(doing.raised));
        for (int frame = 0; frame < 5; frame++)
            standAt(players[doing.team], doing.x, doing.y);
        EXPECT_TRUE(printed(doing.raised));
        standAt(players[doing.team], -600, 100); // off the spot again, clear of the triggers
    }

    // the first crossing of the middle opens the round, which scores the Specops a point; the
    // sixth drops a pack; a player standing in the middle is one crossing, however long
    const char* roundOn = "(game_manager) GScript event: trigger round_on";
    const char* sixth = "(crossing) GScript command: alertentity med_drop";
    const char* timeUp = "(game_manager) GScript event: trigger timelimit_hit";
    for (int crossing = 1; crossing <= 6; crossing++)
    {
        EXPECT_FALSE(printed(sixth)) << crossing;
        standAt(players[TEAM_ALLIES], 0, 100);
        standAt(players[TEAM_ALLIES], 0, 100); // still in the middle: not a crossing
        standAt(players[TEAM_ALLIES], 600, 100);
        EXPECT_TRUE(printed(roundOn)) << crossing;
        runUntil(server.levelTime() + 2100); // the middle trigger is armed again
    }
    EXPECT_TRUE(printed(sixth));
    EXPECT_EQ(server.configstring(18),
              "1.000000 4096.000000 1.000000 0.500000 0.500000 0.500000 2000 0")
        << "the fog rolls in when the round opens";

    // the jump pad throws a player up toward the ledge
    standAt(players[TEAM_ALLIES], 792, 512);
    EXPECT_GT(client(players[TEAM_ALLIES])->ps.velocity[2], 300.0f);

    // the time runs out with no gate taken and the scores apart: the manager's handler (a tied
    // score plays on)
    server.executeCommand("set timelimit 0.75"); // after the script set its own
    runUntil(44000);
    EXPECT_FALSE(printed(timeUp));
    runUntil(46000);
    EXPECT_TRUE(printed(timeUp));
}

// nobody takes anything and the scores stay level: in objective play the round is the
// defenders' from its start, so the time limit ends it with the manager's handler
TEST_F(WorldWorks, ALevelRoundEndsWhenTheTimeRunsOutWithTheDefendersHoldingTheWorks)
{
    ASSERT_GE(player(TEAM_AXIS, "Terrorist"), 0);
    ASSERT_GE(player(TEAM_ALLIES, "Specops"), 0);
    EXPECT_EQ(winner(), "1") << "set at the start";
    server.executeCommand("set timelimit 0.1"); // 6 s, after the script set its own
    const char* timeUp = "(game_manager) GScript event: trigger timelimit_hit";
    runUntil(5900);
    EXPECT_FALSE(printed(timeUp));
    runUntil(8000);
    EXPECT_TRUE(printed(timeUp));
    EXPECT_TRUE(printed("(game_manager) GScript command: km_endwait"));
    EXPECT_TRUE(printed("Exit: Timelimit hit."));
    EXPECT_EQ(winner(), "1");
}

// body count: the time limit's winner is the rules' (the side with more kills); the manager's
// handler leaves it
class WorldWorksBodyCount : public WorldWorks
{
  protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(startIn(7)); }
};

TEST_F(WorldWorksBodyCount, TheTimeLimitKeepsTheWinnerTheKillsChose)
{
    const int terrorist = player(TEAM_AXIS, "Terrorist");
    const int specops = player(TEAM_ALLIES, "Specops");
    ASSERT_GE(terrorist, 0);
    ASSERT_GE(specops, 0);
    while (server.levelTime() < 30000 && client(specops)->ps.pm_type != PM_NORMAL)
        server.runFrame();
    ASSERT_EQ(client(specops)->ps.pm_type, PM_NORMAL);
    EXPECT_EQ(winner(), "-1");
    server.clientCommand(specops, "kill"); // a suicide takes a kill off the Specops
    frames(2);
    ASSERT_LE(entity(specops)->health, 0);
    // the time runs out two seconds on (the script set its own limit at the start)
    const int end = server.levelTime() + 2000;
    server.executeCommand("set timelimit " + std::to_string(end / 60000.0));
    runUntil(end + 500);
    EXPECT_TRUE(printed("(game_manager) GScript event: trigger timelimit_hit"));
    EXPECT_EQ(winner(), "0");
}

// ---- the handlers raised by a player's own weapons, in each game type the map is offered for ----

// where and how a scripted player stands
struct Stance
{
    float x, y;
    float yaw, pitch; // pitch down is positive
    int weapon;       // 0: the one in hand
};

// a grenade dropped at the feet, outside the barricade's brush and clear of the middle's
// trigger (|x| < 48 opens the round)
const Stance kGrenadeAtBarricade = {64, 200, 90, 85, VKR_WP_G1};
// a grenade dropped inside the fuel depot's objective, before the depot
const Stance kGrenadeAtTheDepot = {-600, 420, 90, 85, VKR_WP_G1};
// a grenade dropped before the alarm box, out of the depot's reach
const Stance kGrenadeAtTheAlarm = {-240, 420, 90, 85, VKR_WP_G1};
const Stance kAway = {-1100, -64, 0, 0, 0};
// before the sheds' switch, looking at it from inside its objective
const Stance kAtTheSwitch = {-352, -590, 90, 20, 0};
constexpr int kSwitchFrames = 100; // longer than working it takes (4 s)

// a scripted player: placed and turned by hand, his weapons the ones his team's gear gave him,
// one command a frame
class WorldWorksPlayers : public WorldWorks, public testing::WithParamInterface<int>
{
  protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(WorldWorks::startIn(GetParam()));
        specops = player(TEAM_ALLIES, "Specops");
        terrorist = grenadier("Terrorist");
        bomber = grenadier("Bomber");
        wrecker = grenadier("Wrecker");
        ASSERT_GE(specops, 0);
        ASSERT_GE(terrorist, 0);
        ASSERT_GE(bomber, 0);
        ASSERT_GE(wrecker, 0);
        // the match on (after the countdown's restart, where there is one) and everybody in it
        const int players[] = {specops, terrorist, bomber, wrecker};
        auto inPlay = [&]
        {
            if (server.cvars().integer("gamestate") != GS_PLAYING)
                return false;
            for (int n : players)
                if (client(n)->ps.pm_type != PM_NORMAL)
                    return false;
            return true;
        };
        while (server.levelTime() < 30000 && !inPlay())
            server.runFrame();
        ASSERT_TRUE(inPlay());
        // a player who spawned holds his fire until he lets go of the button once
        act(specops, {-1100, 64, 0, 0, 0}, 0);
        act(terrorist, kAway, 0);
        act(bomber, kAway, 0);
        act(wrecker, kAway, 0);
    }

    // a Terrorist who chose the AK-47 in the deployment panel, offered to every class of his
    // team from the first skill level in the game types 2 and 5: it comes with a frag grenade
    // (no primary of game type 7's gear does, nor any of the Specops')
    int grenadier(const char* name)
    {
        const int n = connect(std::string("\\name\\") + name + "\\cg_uinfo\\4 0 30");
        if (n >= 0)
            enter(n, TEAM_AXIS, 0, VKR_WP_TH8);
        return n;
    }
    // one command of player n standing at the stance's place, then a frame
    void act(int n, const Stance& at, int buttons)
    {
        playerState_t* ps = &client(n)->ps;
        ps->origin[0] = at.x;
        ps->origin[1] = at.y;
        ps->origin[2] = 25;
        VectorClear(ps->velocity);
        ps->delta_angles[PITCH] = ANGLE2SHORT(at.pitch);
        ps->delta_angles[YAW] = ANGLE2SHORT(at.yaw);
        usercmd_t cmd = {};
        cmd.serverTime = std::max(server.levelTime(), lastTime[n] + 1);
        lastTime[n] = cmd.serverTime;
        cmd.buttons = buttons;
        cmd.weapon = at.weapon ? at.weapon : ps->weapon;
        server.clientThink(n, cmd);
        server.runFrame();
    }
    // the stance's weapon in hand and ready: one the player holds
    void takeUp(int n, const Stance& at)
    {
        const playerState_t* ps = &client(n)->ps;
        ASSERT_TRUE(COM_BitCheck(ps->weapons, at.weapon)) << "the player holds no " << at.weapon;
        for (int frame = 0;
             frame < 100 && (ps->weapon != at.weapon || ps->weaponstate != WEAPON_READY); frame++)
            act(n, at, 0);
        ASSERT_EQ(ps->weapon, at.weapon);
    }
    // a grenade cooked for three of its four seconds, dropped at the feet; the thrower runs
    void dropAGrenade(int n, const Stance& at)
    {
        ASSERT_NO_FATAL_FAILURE(takeUp(n, at));
        const int pulled = server.levelTime();
        while (server.levelTime() - pulled < 3000)
            act(n, at, BUTTON_ATTACK);
        // let go: the grenade leaves the hand in one of the next commands
        const int thrown = grenades();
        for (int frame = 0; frame < 10 && grenades() == thrown; frame++)
            act(n, at, 0);
        EXPECT_GT(grenades(), thrown);
        for (int frame = 0; frame < 40; frame++)
            act(n, kAway, 0);
    }
    int grenades()
    {
        int count = 0;
        for (int e = MAX_CLIENTS; e < server.numGameEntities(); e++)
            count += entity(e)->inuse && entity(e)->s.eType == ET_MISSILE &&
                     entity(e)->s.weapon == VKR_WP_G1;
        return count;
    }
    // how often the handler of `raised` ran: its event line followed by its first action's line
    int runs(const std::string& entity, const std::string& raised, const std::string& first) const
    {
        const std::regex line("(^|\n)-?[0-9]+ : \\(" + entity + "\\) GScript event: " + raised +
                              " ?\n-?[0-9]+ : \\(" + entity + "\\) GScript command: " + first);
        const std::string& text = server.consoleText();
        return (int)std::distance(std::sregex_iterator(text.begin(), text.end(), line),
                                  std::sregex_iterator());
    }
    int specops = -1;
    int terrorist = -1;
    int bomber = -1;
    int wrecker = -1;
    int lastTime[MAX_CLIENTS] = {};

  public:
    // activate held at the switch for some frames
    void workTheSwitch(int n, int frames)
    {
        // the objective is touched, then the switch's hint given, before the key counts
        for (int frame = 0; frame < 3; frame++)
            act(n, kAtTheSwitch, 0);
        for (int frame = 0; frame < frames; frame++)
            act(n, kAtTheSwitch, BUTTON_ACTIVATE);
    }
    void startOnTheSwitch() { workTheSwitch(terrorist, 3); }
    void letGoOfTheSwitch() { act(terrorist, kAtTheSwitch, 0); }
    // the switch is the Terrorists' to work first; then it is the Specops' to work back
    void workTheSwitchBack()
    {
        workTheSwitch(terrorist, kSwitchFrames);
        act(terrorist, kAway, 0);
        workTheSwitch(specops, kSwitchFrames);
        act(specops, kAway, 0);
    }
    // the alarm box takes no bullets: a grenade dropped before it
    void grenadeTheAlarm() { dropAGrenade(wrecker, kGrenadeAtTheAlarm); }
    // the first crossing of the middle opens the round and puts the barricade up; a
    // Terrorist's grenade dropped beside it
    void grenadeTheBarricade()
    {
        standAt(terrorist, 0, 100);
        standAt(terrorist, -600, 100);
        ASSERT_TRUE(printed("(barricade) GScript event: built stage1")) << "the round puts it up";
        dropAGrenade(terrorist, kGrenadeAtBarricade);
    }
    // each holds one grenade: another Terrorist's for the depot
    void grenadeTheDepot() { dropAGrenade(bomber, kGrenadeAtTheDepot); }
};

struct HandlerRaised
{
    const char* doing;
    const char* entity;
    const char* raised;      // event and parameter
    const char* firstAction; // the handler's first line
    void (WorldWorksPlayers::*act)();
};

// in the order played: each row's doing runs its handler once
const HandlerRaised kRaised[] = {
    {"a Terrorist starts working the sheds' switch", "obj_use", "activated",
     "print \"Someone is working the sheds' switch.\"", &WorldWorksPlayers::startOnTheSwitch},
    {"he lets go of it before the end", "obj_use", "stopped", "print \"The switch is left alone.\"",
     &WorldWorksPlayers::letGoOfTheSwitch},
    {"a Terrorist works it to the end, then a Specops works it back", "obj_use",
     "completed specops", "print \"The Specops have worked the sheds' switch.\"",
     &WorldWorksPlayers::workTheSwitchBack},
    {"a Terrorist's grenade before the alarm box", "alarm", "death",
     "km_announce \"The alarm box is wrecked.\"", &WorldWorksPlayers::grenadeTheAlarm},
    {"a Terrorist's grenade by the barricade the round put up", "barricade", "death",
     "km_announce \"The Terrorists have blown the barricade!\"",
     &WorldWorksPlayers::grenadeTheBarricade},
    {"a Terrorist's grenade at the fuel depot: the killing blow", "fuel_depot",
     "pain -?[0-9]+ [0-9]+", "print \"The fuel depot is hit.\"",
     &WorldWorksPlayers::grenadeTheDepot},
};

TEST_P(WorldWorksPlayers, PlayersWeaponsRaiseTheirHandlersOncePerDoing)
{
    for (const HandlerRaised& row : kRaised)
    {
        SCOPED_TRACE(row.doing);
        ASSERT_TRUE(server.levelRunning()) << server.levelError();
        const int before = runs(row.entity, row.raised, row.firstAction);
        (this->*row.act)();
        EXPECT_EQ(runs(row.entity, row.raised, row.firstAction), before + 1);
    }
    // the depot's end of the round: the Terrorists win it
    EXPECT_TRUE(printed("(fuel_depot) GScript command: km_endwait"));
    runUntil(server.levelTime() + 1500);
    EXPECT_EQ(winner(), "0");
}

INSTANTIATE_TEST_SUITE_P(OfferedGameTypes, WorldWorksPlayers, testing::Values(2, 5),
                         [](const testing::TestParamInfo<int>& info)
                         { return "gt" + std::to_string(info.param); });
} // namespace
