// The bundled obj_works with a scripted player: the handlers of its map script that a match of
// bots never raises, raised by the player doing what raises them.
#include <algorithm>
#include <regex>

#include "bg_weapondefs.h"
#include "world_level.h"

namespace
{
class WorldWorks : public WorldLevelTest
{
  protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(WorldLevelTest::SetUp());
        server.executeCommand("set g_gametype 2");
        server.executeCommand("set g_warmup 0");
        server.executeCommand("set g_scriptDebug 1");
        ASSERT_NO_FATAL_FAILURE(startLevel("obj_works"));
        runUntil(1000); // the spawn objectives and the objectives' brushes are set up
        ASSERT_EQ(server.levelError(), "");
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

// ---- the handlers raised by a player's weapons and tools ----

constexpr int kToolDynamite = 15;
constexpr int kToolPliers = 21;

// where and how a scripted player stands
struct Stance
{
    float x, y;
    float yaw, pitch; // pitch down is positive
    int weapon;       // 0: the one in hand
};

// where the players do it: beside the barricade, inside its objective and clear of the middle's
// trigger (|x| < 48 opens the round) and of the barricade's brush
const Stance kAtBarricade = {64, 200, 0, 0, kToolPliers};
// a charge laid in front of the alarm box, out of the depot's flames
const Stance kByTheAlarm = {-240, 380, 90, 30, kToolDynamite};
// a charge laid inside the fuel depot's objective, before the depot
const Stance kAtTheDepot = {-600, 420, 90, 30, kToolDynamite};
const Stance kAway = {-1100, -64, 0, 0, 0};
// a charge laid before the built barricade, then the pliers on it
const Stance kChargeAtBarricade = {64, 200, 90, 30, kToolDynamite};
const Stance kPliersOnTheCharge = {64, 200, 90, 60, kToolPliers};
// a satchel laid before the built barricade, inside the depot's objective, and its detonator
const Stance kSatchelAtBarricade = {64, 214, 90, 85, WP_SATCHEL};
const Stance kSatchelAtTheDepot = {-600, 420, 90, 30, WP_SATCHEL};
const Stance kDetonator = {-1100, -64, 0, 0, WP_SATCHEL_DET};
// before the sheds' switch, looking at it from inside its objective
const Stance kAtTheSwitch = {-352, -590, 90, 20, 0};
constexpr int kSwitchFrames = 100; // longer than working it takes (4 s)

// a scripted player: placed, turned and armed by hand, one command a frame
class WorldWorksPlayers : public WorldWorks
{
  protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(WorldWorks::SetUp());
        specops = player(TEAM_ALLIES, "Specops");
        terrorist = player(TEAM_AXIS, "Terrorist");
        ASSERT_GE(specops, 0);
        ASSERT_GE(terrorist, 0);
        while (server.levelTime() < 30000 && (client(specops)->ps.pm_type != PM_NORMAL ||
                                              client(terrorist)->ps.pm_type != PM_NORMAL))
            server.runFrame();
        ASSERT_EQ(client(specops)->ps.pm_type, PM_NORMAL);
        ASSERT_EQ(client(terrorist)->ps.pm_type, PM_NORMAL);
        // a player who spawned holds his fire until he lets go of the button once
        act(specops, {-1100, 64, 0, 0, 0}, 0);
        act(terrorist, {-1100, -64, 0, 0, 0}, 0);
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
        if (at.weapon && ps->weapon != at.weapon)
        {
            COM_BitSet(ps->weapons, at.weapon);
            ps->weapon = at.weapon;
            entity(n)->s.weapon = at.weapon;
            ps->weaponstate = WEAPON_READY;
            ps->weaponTime = 0;
        }
        if (at.weapon)
        {
            ps->ammoclip[VKR_BG_FindClipForWeapon(at.weapon)] = 1;
            ps->ammo[VKR_BG_FindAmmoForWeapon(at.weapon)] = 1;
        }
        usercmd_t cmd = {};
        cmd.serverTime = std::max(server.levelTime(), lastTime[n] + 1);
        lastTime[n] = cmd.serverTime;
        cmd.buttons = buttons;
        cmd.weapon = ps->weapon;
        server.clientThink(n, cmd);
        server.runFrame();
    }
    // attack held long enough for a delayed shot (the detonator's)
    void hold(int n, const Stance& at)
    {
        act(n, at, 0);
        client(n)->ps.ammo[at.weapon] = 1; // the detonator's own count: one set of charges
        for (int frame = 0; frame < 30; frame++)
            act(n, at, BUTTON_ATTACK);
        act(n, at, 0);
    }
    // attack pressed once with a full charge bar (one step of a tool, one charge placed)
    void press(int n, const Stance& at)
    {
        act(n, at, 0);
        client(n)->ps.classWeaponTime = -999999;
        act(n, at, BUTTON_ATTACK);
        act(n, at, 0);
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
    int lastTime[MAX_CLIENTS] = {};

  public:
    // an engineer's step at the barricade, once its charge bar lets him
    void buildStep() { press(specops, kAtBarricade); }

    // the barricade's first stage built and its last one begun
    void startTheLastStage()
    {
        gentity_t* barricade = named("barricade");
        for (int step = 0; step < 20 && barricade->grenadeFired < 2; step++)
        {
            buildStep();
            runUntil(server.levelTime() + 600); // a new stage waits half a second
        }
    }
    // begun, then left alone until it falls
    void leaveTheLastStage()
    {
        startTheLastStage();
        runUntil(server.levelTime() + 31000);
    }
    void buildToTheEnd()
    {
        gentity_t* barricade = named("barricade");
        for (int step = 0; step < 40 && barricade->s.angles2[1] != 1; step++)
        {
            buildStep();
            runUntil(server.levelTime() + 600);
        }
    }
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
    // a Terrorist's charge laid at the depot; he runs from the flames there
    void chargeTheDepot()
    {
        press(terrorist, kAtTheDepot);
        act(terrorist, kAway, 0);
    }
    void waitForTheCharge() { runUntil(server.levelTime() + 46000); }
    // a Terrorist's charge laid by the built barricade; a Specops defuses it once he may
    void defuseAtTheBarricade()
    {
        press(terrorist, kChargeAtBarricade);
        act(terrorist, kAway, 0);
        runUntil(server.levelTime() + 1100);
        press(specops, kPliersOnTheCharge);
    }
    // a Terrorist's satchel laid at `at` and set off from afar, nobody else near
    void setOffASatchel(const Stance& at)
    {
        act(specops, {-1100, 64, 0, 0, 0}, 0);
        press(terrorist, at);
        act(terrorist, kAway, 0);
        runUntil(server.levelTime() + 1500);

        hold(terrorist, kDetonator);
    }
    void satchelTheBarricade() { setOffASatchel(kSatchelAtBarricade); }
    void satchelTheDepot() { setOffASatchel(kSatchelAtTheDepot); }
    // a Terrorist's charge at the alarm box, gone off
    void chargeTheAlarm()
    {
        press(terrorist, kByTheAlarm);
        act(terrorist, kAway, 0);
        runUntil(server.levelTime() + 46000);
    }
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
    {"an engineer builds the first stage and begins the last", "barricade", "buildstart final",
     "km_announce \"The Specops are building the barricade.\"",
     &WorldWorksPlayers::startTheLastStage},
    {"he leaves the last stage unfinished: it decays", "barricade", "decayed final",
     "setstate barricade_marker default", &WorldWorksPlayers::leaveTheLastStage},
    {"he leaves the last stage unfinished: the construction fails", "barricade", "failed",
     "print \"The barricade fell down.\"", &WorldWorksPlayers::leaveTheLastStage},
    {"an engineer builds the barricade to its end", "barricade", "built final",
     "km_announce \"The barricade is built!\"", &WorldWorksPlayers::buildToTheEnd},
    {"a Terrorist's charge by the barricade, defused by a Specops", "barricade", "defused",
     "km_announce \"The charge on the barricade is defused.\"",
     &WorldWorksPlayers::defuseAtTheBarricade},
    {"a Terrorist's satchel at the barricade, set off", "barricade", "destroyed final",
     "km_announce \"The Terrorists have blown the barricade!\"",
     &WorldWorksPlayers::satchelTheBarricade},
    {"a Terrorist starts working the sheds' switch", "obj_use", "activated",
     "print \"Someone is working the sheds' switch.\"", &WorldWorksPlayers::startOnTheSwitch},
    {"he lets go of it before the end", "obj_use", "stopped", "print \"The switch is left alone.\"",
     &WorldWorksPlayers::letGoOfTheSwitch},
    {"a Terrorist works it to the end, then a Specops works it back", "obj_use",
     "completed specops", "print \"The Specops have worked the sheds' switch.\"",
     &WorldWorksPlayers::workTheSwitchBack},
    {"a Terrorist's charge at the alarm box", "alarm", "death",
     "km_announce \"The alarm box is wrecked.\"", &WorldWorksPlayers::chargeTheAlarm},
    {"a Terrorist's charge laid at the fuel depot", "depot_toi", "dynamited",
     "km_announce \"Charge laid on the fuel depot!\"", &WorldWorksPlayers::chargeTheDepot},
    {"the charge at the depot goes off", "fuel_depot", "death",
     "km_announce \"The fuel depot is burning!\"", &WorldWorksPlayers::waitForTheCharge},
};

TEST_F(WorldWorksPlayers, PlayersToolsRaiseTheirHandlersOncePerDoing)
{
    for (const HandlerRaised& row : kRaised)
    {
        SCOPED_TRACE(row.doing);
        ASSERT_TRUE(server.levelRunning()) << server.levelError();
        const int before = runs(row.entity, row.raised, row.firstAction);
        (this->*row.act)();
        EXPECT_EQ(runs(row.entity, row.raised, row.firstAction), before + 1);
    }
}

// the depot takes only a satchel's blow (dynamite is refused on an objective's brush); the blow
// that kills it raises its pain handler, which ends the round: the brush breaking raises no death
TEST_F(WorldWorksPlayers, ASatchelsKillingBlowToTheDepotEndsTheRound)
{
    const char* pain = "pain -[0-9]+ 100";
    const char* hit = "print \"The fuel depot is hit.\"";
    EXPECT_EQ(runs("fuel_depot", pain, hit), 0);
    satchelTheDepot();
    EXPECT_EQ(runs("fuel_depot", pain, hit), 1);
    EXPECT_TRUE(printed("(fuel_depot) GScript command: km_endwait"));
    EXPECT_EQ(runs("fuel_depot", "death", "km_announce \"The fuel depot is burning!\""), 0);
}

// the round opens on a barricade the Specops built: the script's construct finds nothing left
// to build, so the players around stay alive and the barricade is not built a second time
TEST_F(WorldWorksPlayers, OpeningTheRoundOnABuiltBarricadeLeavesItAsItIs)
{
    buildToTheEnd();
    ASSERT_EQ(runs("barricade", "built final", "km_announce \"The barricade is built!\""), 1);
    act(specops, kAtBarricade, 0); // in its objective, outside its brush
    standAt(terrorist, 0, 100);    // the first crossing of the middle
    standAt(terrorist, -600, 100);
    ASSERT_TRUE(printed("(game_manager) GScript command: construct barricade"));
    EXPECT_GT(entity(specops)->health, 0);
    EXPECT_GT(entity(terrorist)->health, 0);
    EXPECT_EQ(runs("barricade", "built final", "km_announce \"The barricade is built!\""), 1);
    EXPECT_EQ(named("barricade")->s.angles2[1], 1.0f);
}
} // namespace
