// Weapon selection with the client module linked into the test: the change bookkeeping and
// the weapon picked when the held one runs dry, seen in the selection the client hands the
// host with every user command.
#include "client_fixture.h"

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "bg_items.h"
#include "cg_hud.h"
#include "cg_hud_status.h"
#include "cg_local.h"
#include "cg_weapons.h"

namespace clienttest
{
namespace
{

const int kKnife = 1, kPistol = 2, kRifle = 8, kRifle2 = 41, kGrenade = 4;

class WeaponSelectTest : public ClientHostTest
{
  protected:
    void SetUp() override
    {
        ClientHostTest::SetUp();
        setGameState();
    }

    void start()
    {
        ASSERT_TRUE(startClient()) << host.errorText();
        run();
    }

    void run(int frameCount = kSnapshotEvery * 3)
    {
        for (int i = 0; i < frameCount; i++)
            ASSERT_TRUE(walkFrame(0)) << host.errorText();
    }

    // the weapons the predicted player carries, each with or without ammunition
    static void carry(std::initializer_list<int> weapons, std::initializer_list<int> loaded = {})
    {
        playerState_t* ps = &cg.predictedPlayerState;
        std::memset(ps->weapons, 0, sizeof(ps->weapons));
        std::memset(ps->ammo, 0, sizeof(ps->ammo));
        std::memset(ps->ammoclip, 0, sizeof(ps->ammoclip));
        ps->eFlags = 0;
        for (int weapon : weapons)
            COM_BitSet(ps->weapons, weapon);
        for (int weapon : loaded)
            ps->ammoclip[BG_FindClipForWeapon(weapon)] = 5;
    }
};

TEST_F(WeaponSelectTest, RunningDryPicksTheWeaponItsRulesName)
{
    struct Case
    {
        const char* what;
        int selected;
        std::initializer_list<int> carried, loaded;
        bool forced;
        int picked;
        bool bookkept; // the change routine ran (it stamps the selection time)
    } cases[] = {
        {"grenade, loaded rifle, forced",
         kGrenade,
         {kGrenade, kRifle, kKnife},
         {kRifle},
         true,
         kRifle,
         true},
        {"grenade, empty rifle, forced",
         kGrenade,
         {kGrenade, kRifle, kKnife},
         {},
         true,
         kKnife,
         true},
        {"grenade, loaded rifle, not forced",
         kGrenade,
         {kGrenade, kRifle, kKnife},
         {kRifle},
         false,
         kKnife,
         true},
        // the last smoke grenade thrown: the server has taken it from the player
        {"smoke, loaded rifle, forced",
         30,
         {kRifle, kPistol, kKnife},
         {kRifle},
         true,
         kRifle,
         true},
        {"smoke, nothing loaded, forced: the pistol its own rule names",
         30,
         {kRifle, kPistol, kKnife},
         {},
         true,
         kPistol,
         true},
        {"set-up mortar", 60, {60, 35, kKnife}, {}, true, 35, false},
        {"set-up machine gun", 62, {62, 31, kKnife}, {}, true, 31, false},
        {"used-up item 27", 27, {27, 28, kKnife}, {}, true, 28, false},
        {"item 26 goes to 21", 26, {26, 21, kKnife}, {}, true, 21, true},
        {"21 is never changed", 21, {21, kKnife}, {}, true, 21, false},
        {"no knife: a sidearm", kRifle, {kRifle, kPistol}, {}, false, kPistol, true},
        {"no knife or sidearm: later in the bank",
         kRifle,
         {kRifle, kRifle2},
         {},
         false,
         kRifle2,
         true},
        {"nothing later in the bank: the next bank walk",
         kRifle2,
         {kRifle, kRifle2},
         {},
         false,
         kRifle,
         true},
    };
    start();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        carry(c.carried, c.loaded);
        cg.weaponSelect = c.selected;
        cg.weaponSelectTime = -1;
        cg.binocZoomTime = 0;
        CG_OutOfAmmoChange(c.forced ? ktrue : kfalse);
        EXPECT_EQ(cg.weaponSelect, c.picked);
        EXPECT_EQ(cg.weaponSelectTime == cg.time, c.bookkept);
    }
}

TEST_F(WeaponSelectTest, ChangeRemembersBankSwitchbackAndScopeZoom)
{
    start();
    carry({kRifle, kPistol, 57});
    cg.binocZoomTime = 0;
    cg.weaponSelect = kRifle;
    cg.lastFiredWeapon = kRifle;
    cg.switchbackWeapon = 0;
    std::memset(cg.lastWeapSelInBank, 0, sizeof(cg.lastWeapSelInBank));

    CG_FinishWeaponChange(kRifle, kPistol);
    EXPECT_EQ(cg.weaponSelect, kPistol);
    EXPECT_EQ(cg.lastWeapSelInBank[2], kPistol);
    EXPECT_EQ(cg.switchbackWeapon, kRifle); // the weapon last fired is the one to go back to
    EXPECT_EQ(cg.weaponSelectTime, cg.time);
    EXPECT_EQ(cg.mortarImpactTime, -2);

    // a scope brings its default zoom, held inside its range (20 by default, so 60)
    cg.zoomval = 5;
    CG_FinishWeaponChange(kPistol, 57);
    EXPECT_EQ(cg.weaponSelect, 57);
    EXPECT_EQ(cg.zoomedScope, 900);
    EXPECT_FLOAT_EQ(cg.zoomval, 60);
    EXPECT_EQ(cg.switchbackWeapon, kRifle); // the pistol was not fired last
    CG_FinishWeaponChange(57, kRifle);
    EXPECT_EQ(cg.zoomedScope, 0);
    EXPECT_FLOAT_EQ(cg.zoomval, 0);
}

TEST_F(WeaponSelectTest, NoChangeWhileTheBinocularsZoom)
{
    start();
    carry({kRifle, kPistol});
    cg.weaponSelect = kRifle;
    cg.weaponSelectTime = -1;
    cg.binocZoomTime = cg.time;
    CG_FinishWeaponChange(kRifle, kPistol);
    EXPECT_EQ(cg.weaponSelect, kRifle);
    EXPECT_EQ(cg.weaponSelectTime, -1);
    cg.binocZoomTime = 0;
}

TEST_F(WeaponSelectTest, WeaponTimeDeltaSurvivesTheClockWrapping)
{
    EXPECT_EQ(VKR_CG_WeaponTimeDelta(5, -5), 10);
    EXPECT_EQ(VKR_CG_WeaponTimeDelta(INT32_MIN + 4, INT32_MAX - 5), 10);
}

// the console words, as a player's key binds send them; each waits for the cycle delay
class WeaponWordsTest : public WeaponSelectTest
{
  protected:
    void startCarrying(std::initializer_list<int> weapons, int held)
    {
        for (int weapon : weapons)
            COM_BitSet(ps.weapons, weapon);
        ps.weapon = held;
        start();
        run(kSnapshotEvery * 4); // the spawn's own selection is past the cycle delay
        ASSERT_EQ(cg.weaponSelect, held);
    }
    int say(const std::string& words)
    {
        EXPECT_TRUE(host.consoleCommand(words));
        run(kSnapshotEvery * 4); // past the cycle delay of 150 ms
        return host.lastUserCmdValue().weapon;
    }
};

TEST_F(WeaponWordsTest, WeaponBankPicksTheBanksCarriedWeapon)
{
    startCarrying({kRifle, kPistol, kKnife}, kRifle);
    EXPECT_EQ(say("weaponbank 2"), kPistol);
    EXPECT_EQ(say("weaponbank 3"), kKnife);
    EXPECT_EQ(say("weaponbank 3"), kKnife); // the knife is all bank 3 holds
    EXPECT_EQ(say("weapon 1"), kRifle);
    // banks out of range and banks without a carried weapon change nothing
    for (const char* words : {"weaponbank 0", "weaponbank 11", "weaponbank -3", "weapon 6"})
        EXPECT_EQ(say(words), kRifle) << words;
}

// a rifle that spawns with the frag grenade (bank 4): the flashbang's bank 5 holds nothing
// the player carries, so the rifle stays in hand; bank 4 gives the frag
TEST_F(WeaponWordsTest, AGrenadeBankTheClassLacksKeepsTheWeaponInHand)
{
    startCarrying({kRifle2, kPistol, kKnife, 9}, kRifle2);
    EXPECT_EQ(say("weapon 5"), kRifle2);
    EXPECT_EQ(cg.weaponSelect, kRifle2);
    EXPECT_EQ(say("weapon 4"), 9);
}

TEST_F(WeaponWordsTest, WeaponBankTenSearchesTheReloadableWeaponsFromTheFirst)
{
    // 3 and 10 are both listed; 3 comes first
    startCarrying({kKnife, 3, 10}, kKnife);
    EXPECT_EQ(say("weaponbank 10"), 3);
}

TEST_F(WeaponWordsTest, WordsWithinTheCycleDelayAreIgnored)
{
    startCarrying({kRifle, kPistol, kKnife}, kRifle);
    ASSERT_TRUE(host.consoleCommand("weaponbank 2"));
    ASSERT_TRUE(host.consoleCommand("weaponbank 3")); // same instant: too soon
    run();
    EXPECT_EQ(host.lastUserCmdValue().weapon, kPistol);
}

TEST_F(WeaponWordsTest, LastUsedGoesBackToTheWeaponFiredLast)
{
    startCarrying({kRifle, kPistol, kKnife}, kRifle);
    cg.lastFiredWeapon = kRifle;
    EXPECT_EQ(say("weaponbank 2"), kPistol);
    EXPECT_EQ(say("weaplastused"), kRifle);
}

TEST_F(WeaponWordsTest, NextInBankWalksTheHeldWeaponsBankOnly)
{
    startCarrying({kRifle, kRifle2, kPistol}, kRifle);
    EXPECT_EQ(say("weapnextinbank"), kRifle2);
    EXPECT_EQ(say("weapnextinbank"), kRifle); // wraps within bank 1, never to the pistol
}

TEST_F(WeaponWordsTest, PrevInBankWalksBackwardsAndWrapsWithinTheBank)
{
    startCarrying({kRifle, kRifle2, kPistol}, kRifle2);
    EXPECT_EQ(say("weapprevinbank"), kRifle);
    EXPECT_EQ(say("weapprevinbank"), kRifle2); // wraps to the bank's top, never to the pistol
}

TEST_F(WeaponSelectTest, PrevWeaponAcrossBanksTakesThePreviousBanksHighestCarriedWeapon)
{
    start();
    struct Case
    {
        const char* what;
        int held;
        std::initializer_list<int> carried;
        int picked;
    } cases[] = {
        {"pistol back to the rifle bank", kPistol, {kPistol, kRifle, kRifle2}, kRifle2},
        {"knife back to the pistol", kKnife, {kKnife, kPistol, kRifle}, kPistol},
        {"rifle back past empty banks to the binoculars", kRifle, {kRifle, 20}, 20},
        {"nothing else carried stays", kPistol, {kPistol}, kPistol},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        carry(c.carried);
        cg.weaponSelect = c.held;
        cg.binocZoomTime = 0;
        CG_PrevWeap(ktrue);
        EXPECT_EQ(cg.weaponSelect, c.picked);
    }
}

// a new life from the server (the spawn count moves on): the last life's zoom, fire-mode,
// stance, prone and action timers and heartbeat end; only a revived player keeps the
// loadout he chose in the deployment panel
TEST_F(WeaponSelectTest, NewLifeStartsWithoutTheLastLifesTimers)
{
    start();
    struct Field
    {
        const char* name;
        void (*dirty)();
        bool (*reset)();
    };
    const Field fields[] = {
        {"scope zoom", [] { cg.zoomedScope = 1; }, [] { return cg.zoomedScope == 0; }},
        {"binocular zoom", [] { cg.binocZoomTime = 5; }, [] { return cg.binocZoomTime == 0; }},
        {"fire-mode animation", [] { cg.vkrFiremodeAnimationTime = cg.time; },
         [] { return cg.vkrFiremodeAnimationTime == -1000; }},
        {"prone moving", [] { cg.proneMovingTime = cg.time; },
         [] { return cg.proneMovingTime == 0; }},
        {"action transition", [] { cg.vkrActionTransitionTime = cg.time + 200; },
         [] { return cg.vkrActionTransitionTime == 0; }},
        {"stance", [] { cg.vkrStanceTime = cg.time; }, [] { return cg.vkrStanceTime == 0; }},
        {"heartbeat", [] { cg.vkrHeartbeatUntil = cg.time + 7500; },
         [] { return cg.vkrHeartbeatUntil == 0 && cg.vkrHeartbeatNext == 0; }},
        {"breath", [] { cg.vkrAdsBreathTime = cg.time; }, [] { return cg.vkrAdsBreathTime == 0; }},
    };
    struct Case
    {
        bool revived;
        bool loadoutKept;
    } cases[] = {{false, false}, {true, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.revived ? "revived" : "spawned");
        for (const Field& f : fields)
            f.dirty();
        cg.vkrHeartbeatNext = cg.time;
        cgInput.limboLoadoutSelected = ktrue;
        ps.persistant[PERS_SPAWN_COUNT]++;
        if (c.revived)
            ps.persistant[PERS_REVIVE_COUNT]++;
        run();
        for (const Field& f : fields)
            EXPECT_TRUE(f.reset()) << f.name;
        EXPECT_EQ(cgInput.limboLoadoutSelected != 0, c.loadoutKept);
    }
}

// the open bar's coloured border takes the alpha of the colour the HUD hands it
TEST_F(WeaponSelectTest, OpenWeaponBarBordersFadeWithTheHudColour)
{
    start();
    for (float alpha : {1.0f, 0.6f})
    {
        SCOPED_TRACE(alpha);
        carry({kRifle, kPistol});
        cg.snap->ps.weapon = cg.predictedPlayerState.weapon = kRifle;
        cg.snap->ps.weaponstate = cg.predictedPlayerState.weaponstate = WEAPON_READY;
        cg.snap->ps.pm_flags = 0;
        cg.snap->ps.eFlags = 0;
        cg.weaponSelect = kRifle;
        cg.weaponSelectTime = cg.time - 5000;
        cg.vkrCycleTime = cg.time;
        cg.vkrCycleOffset = 1;
        host.renderer().clearCalls();
        rectDef_t rect = {500, 400, 100, 20};
        const vec4_t colour = {1, 1, 1, alpha};
        CG_DrawPlayerWeaponBar(&rect, kfalse, 0, colour);
        EXPECT_EQ(cg.vkrCycleSelected, kPistol);
        int borders = 0;
        for (const HostRenderCall& c : host.renderer().calls())
            if (c.op == HOST_RENDER_SET_COLOR && c.v[0] == 1 && c.v[3] == alpha)
                borders++;
        EXPECT_GE(borders, 1) << "the highlight's border in the HUD colour";
    }
}

TEST(WeaponBanks, PrevBankWeaponWrapsAndSkipsEmptyBanks)
{
    struct Case
    {
        int bank, cycle;
        bool samePosition;
        int weapon;
    } cases[] = {
        {3, 0, true, 2},   // bank 2, slot 0
        {3, 5, true, 54},  // bank 2, slot 5
        {3, 15, true, 52}, // bank 2 has no slot 15: its last weapon
        {2, 3, false, 10}, // bank 1's last weapon
        {0, 0, true, 20},  // 0 wraps to 9, which is empty: bank 8
        {-2, 1, true, 61}, // -2 counts as bank 8: bank 7, slot 1
        {1, 0, true, 20},  // bank 0 is empty, 9 too: bank 8
    };
    for (const Case& c : cases)
        EXPECT_EQ(getPrevBankWeap(c.bank, c.cycle, c.samePosition ? ktrue : kfalse), c.weapon)
            << c.bank << " " << c.cycle;
}

TEST_F(WeaponWordsTest, AltWithBinocularsStartsAndEndsTheZoomTransition)
{
    startCarrying({20, kKnife}, 20);
    cg.zoomedBinoc = kfalse;
    cg.binocZoomTime = 0;
    ASSERT_TRUE(host.consoleCommand("weapalt"));
    EXPECT_EQ(cg.binocZoomTime, cg.time);
    EXPECT_EQ(cg.weaponSelect, 20);

    run(kSnapshotEvery * 8); // the transition ends by itself
    cg.zoomedBinoc = ktrue;
    size_t sent = host.consoleCommands().size();
    ASSERT_TRUE(host.consoleCommand("weapalt"));
    ASSERT_GT(host.consoleCommands().size(), sent);
    EXPECT_EQ(host.consoleCommands().back(), "-zoom\n");
    EXPECT_EQ(cg.binocZoomTime, -cg.time);
    cg.zoomedBinoc = kfalse;
    cg.binocZoomTime = 0;
}

TEST_F(WeaponWordsTest, AltSetUpIsRefusedOnlyWithTheHeadUnderWater)
{
    const int kSetUp = 35;
    startCarrying({kSetUp, kKnife}, kSetUp);
    // the depot's water basin: x -192..192, y 320..512, z 0..28
    struct Case
    {
        const char* what;
        float z, minsZ;
        int viewheight;
        bool accepted;
    } cases[] = {
        {"dry beside the basin", 52, -24, 40, true},
        {"feet, waist and head in the water", 4, -4, 20, false},
        // movement samples from the feet up: no water at the feet is no water at all
        {"head in the water, feet below it", 4, -24, 20, true},
    };
    for (const Case& c : cases)
    {
        playerState_t* pps = &cg.predictedPlayerState;
        ASSERT_EQ(cg.weaponSelect, kSetUp);
        pps->ammoclip[BG_FindClipForWeapon(kSetUp)] = 5;
        pps->groundEntityNum = ENTITYNUM_WORLD;
        pps->eFlags = 0;
        VectorSet(pps->origin, 0, 400, c.z);
        pps->mins[2] = c.minsZ;
        pps->viewheight = c.viewheight;
        cg.weaponSelectTime = cg.time - 1000;
        ASSERT_TRUE(host.consoleCommand("weapalt"));
        EXPECT_EQ(cg.weaponSelectTime == cg.time, c.accepted) << c.what;
    }
}

// the bar's services recorded: what is picked, widths, borders, texts and the change
struct BarRecord
{
    struct Text
    {
        float x, y, alpha;
        int weapon;
    };
    std::vector<int> carried;
    std::vector<Text> texts;
    int borders = 0;
    std::pair<int, int> change{-1, -1};
};
BarRecord* g_bar;

kboolean barSelectable(int weapon)
{
    for (int w : g_bar->carried)
        if (w == weapon)
            return ktrue;
    return kfalse;
}
float barWidth(int)
{
    return 10;
}
void barBorder(float, float, float, float, const vec4_t)
{
    g_bar->borders++;
}
void barText(float x, float y, const vec4_t colour, int weapon)
{
    g_bar->texts.push_back({x, y, colour[3], weapon});
}
void barFinish(int oldWeapon, int newWeapon)
{
    g_bar->change = {oldWeapon, newWeapon};
}

class WeaponCycleTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        g_bar = &bar;
        bar.carried = {kRifle, kPistol, kKnife, 9};
        std::memset(&cycle, 0, sizeof(cycle));
        cycle.hasSnapshot = ktrue;
        cycle.time = 100000;
        cycle.weaponSelectTime = cycle.time - 5000;
        cycle.snapshotWeapon = cycle.predictedWeapon = cycle.weaponSelect = kRifle;
        cycle.cycleDelay = 150;
    }
    void command(int direction, int at)
    {
        cycle.time = at;
        VKR_CG_CycleWeaponCommand(&cycle, direction);
    }
    int draw(int at)
    {
        cycle.time = at;
        bar.texts.clear();
        bar.borders = 0;
        VKR_CG_DrawWeaponCycle(&cycle, &services, 770, 400, colour);
        return cycle.cycleSelected;
    }
    BarRecord bar;
    vkr_weaponCycle_t cycle;
    const vkr_weaponCycleServices_t services = {barSelectable, barWidth, barBorder, barText,
                                                barFinish};
    const vec4_t colour = {1, 1, 1, 1};
};

TEST_F(WeaponCycleTest, RepeatedNextMovesTheHighlightAndALateOneStartsAgain)
{
    // one entry per bank, in bank order: rifle, pistol, knife, grenade
    command(1, 100000);
    EXPECT_EQ(cycle.weaponSelect, VKR_WEAPON_CYCLE_MARKER);
    command(1, 101000);
    EXPECT_EQ(draw(101100), kKnife);
    command(1, 102700); // 1700 ms after the last: the offset starts again
    EXPECT_EQ(cycle.cycleOffset, 1);
    EXPECT_EQ(draw(102800), kPistol);
}

TEST_F(WeaponCycleTest, PrevFromTheFirstEntryWrapsToTheLast)
{
    command(-1, 100000);
    EXPECT_EQ(draw(100100), 9);
}

TEST_F(WeaponCycleTest, BarRowsStandByBankAndOnlyTheHighlightIsFull)
{
    command(1, 100000);
    draw(100100);
    ASSERT_EQ(bar.texts.size(), 4u);
    EXPECT_EQ(bar.borders, 2);
    // bank k: baseline 400 - 34 - 16 (6 - k), text 16 above; right edge at 770 + 70
    const float expectedY[] = {270, 286, 302, 318};
    for (size_t i = 0; i < 4; i++)
    {
        EXPECT_FLOAT_EQ(bar.texts[i].x, 830);
        EXPECT_FLOAT_EQ(bar.texts[i].y, expectedY[i]);
        EXPECT_FLOAT_EQ(bar.texts[i].alpha, i == 1 ? 1.0f : 0.5f);
    }
}

TEST_F(WeaponCycleTest, AttackCommitsTheHighlightedWeapon)
{
    command(1, 100000);
    cycle.buttons = 1;
    draw(100100);
    EXPECT_EQ(bar.change, std::make_pair(kRifle, kPistol));
    EXPECT_EQ(cycle.cycleTime, 0);
    EXPECT_EQ(cycle.weaponSelect, kRifle); // the change routine makes the selection
}

TEST_F(WeaponCycleTest, TimedOutBarHandsTheSelectionBack)
{
    command(1, 100000);
    EXPECT_EQ(draw(102000), 0);
    EXPECT_TRUE(bar.texts.empty());
    EXPECT_EQ(cycle.weaponSelect, kRifle);
}

TEST_F(WeaponCycleTest, NoCycleSoonAfterAChangeOrWhileTheWeaponMoves)
{
    cycle.weaponSelectTime = 99000;
    command(1, 100000);
    EXPECT_EQ(cycle.weaponSelect, kRifle);
    cycle.weaponSelectTime = 90000;
    cycle.snapshotWeaponState = WEAPON_RAISING;
    command(1, 100000);
    EXPECT_EQ(cycle.weaponSelect, kRifle);
}

TEST_F(WeaponWordsTest, WeapNextHandsTheCycleMarkerToTheHost)
{
    startCarrying({kRifle, kPistol, kKnife}, kRifle);
    cg.weaponSelectTime = cg.time - 5000;
    ASSERT_TRUE(host.consoleCommand("weapnext"));
    EXPECT_EQ(cg.weaponSelect, VKR_WEAPON_CYCLE_MARKER);
    EXPECT_EQ(cg.vkrCycleOffset, 1);
    cg.weaponSelect = kRifle;
    cg.vkrCycleTime = 0;
}

// the server's player throws its last grenade: the no-ammunition event reaches the client
// and the next user command asks for the loaded rifle
TEST_F(WeaponSelectTest, NoAmmoEventOfTheLocalPlayerChangesTheCommandedWeapon)
{
    COM_BitSet(ps.weapons, kGrenade);
    COM_BitSet(ps.weapons, kRifle);
    COM_BitSet(ps.weapons, kKnife);
    ps.ammoclip[BG_FindClipForWeapon(kRifle)] = 10;
    ps.weapon = kGrenade;
    start();
    ASSERT_EQ(host.lastUserCmdValue().weapon, kGrenade);

    ps.events[ps.eventSequence & 3] = EV_NOAMMO;
    ps.eventParms[ps.eventSequence & 3] = 0;
    ps.eventSequence++;
    run();
    EXPECT_EQ(host.lastUserCmdValue().weapon, kRifle);
}

} // namespace
} // namespace clienttest
