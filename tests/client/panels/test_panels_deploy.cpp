// The deployment panel: loadout rules over a small gear definition, the clicks on team, class,
// slot, weapon list, OK and Cancel with the exact client commands they send, the popup, the
// objective pacing, and what the classic panel draws.
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bg_gear.h"
#include "cg_consolecmds.h"
#include "cg_deploy.h"
#include "cg_limbohead.h"
#include "cg_weapons.h"
#include "hud_host.h"

namespace hudtest
{
namespace
{

// These numbers index the gear definition and appear as they are in the team commands. 3 and 8
// come back in the sidearm tests, where a skilled player gets them as a second weapon.
const int kRifle = 10, kMachinePistol = 3, kCarbine = 8, kAk = 43, kSniper = 46;

// Puts the local player, client 0, on the Terrorists' side with a small set of offered weapons,
// then drives the panel through its key and event functions. Tests read the outcome from the
// selection in cgs and from the host's command log, which grows through a whole test.
class DeployTest : public HudTest
{
  protected:
    void SetUp() override
    {
        HudTest::SetUp();
        // The gear, scores and weapon tables are globals that outlive a test, so leftovers from an
        // earlier one would change which weapons are listed or locked.
        std::memset(&gearDef, 0, sizeof(gearDef));
        std::memset(&cgScores, 0, sizeof(cgScores));
        std::memset(vkr_cg_weapons, 0, sizeof(vkr_cg_weapons));
        // The focus button is global too. A list left open by one test would take the first click
        // of the next.
        BG_PanelButtons_SetFocusButton(nullptr);
        cg.clientNum = 0;
        cgs.clientinfo[0].infoValid = ktrue;
        // Two numberings meet in these tests: TEAM_AXIS is the Terrorists' side and TEAM_ALLIES
        // the Specops', while ccSelectedTeam holds 1 for Terrorists, 0 for Specops and 2 for
        // spectators.
        cgs.clientinfo[0].team = TEAM_AXIS;
        cgs.clientinfo[0].cls = 0;
        cgs.gametype = 5;
        // A full share keeps the heavy weapon limit out of the way. Tests about the limit lower it
        // themselves.
        cgs.weaponRestrictions = 1.0f;
        // -1 stands for no objective, both for the request and for the camera.
        cgs.ccRequestedObjective = -1;
        cgs.ccCurrentCamObjective = -1;
        cgs.ccPortalEnt = -1;
        // The string has to be in place before the game state is fetched on the next line, because
        // the panel's objective count of 3 is read from that copy.
        host.setConfigstring(13, "\\numobjectives\\3");
        trap_GetGameState(&cgs.gameState);
        // a primary the player may take, one locked by the rating, one too far to be listed
        offer(kRifle, GEAR_TEAM_BOTH, 1);
        offer(kMachinePistol, GEAR_TEAM_BOTH, 5);
        offer(kCarbine, GEAR_TEAM_BOTH, 21);
        offer(kAk, GEAR_TEAM_TERRORISTS, 1);
        offer(2, GEAR_TEAM_BOTH, 1);  // pistol
        offer(39, GEAR_TEAM_BOTH, 1); // glock
        // The popup names the primary by this short name, which is where "a STEN" in the expected
        // messages comes from.
        K_strncpyz(vkr_cg_weapons[kRifle].deployMenuShortName, "STEN", 64);
        CG_LimboPanel_Init();
        clearDrawing();
    }
    // Enters a weapon in the gear definition. The same skill goes into all three class groups, so
    // the class a test selects does not change the requirement.
    void offer(int weapon, int team, int skill)
    {
        K_strncpyz(gearDef.weaponFile[weapon], "w", sizeof(gearDef.weaponFile[weapon]));
        gearDef.team[weapon] = team;
        for (int g = 0; g < 3; g++)
            gearDef.requiredSkill[weapon][g] = skill;
    }
    // Adds another player for the team counts and the heavy weapon share. The entry stays valid
    // until a test clears it, so loops over several cases must reset the clients first.
    void addOther(int client, int team, int weapon)
    {
        cgs.clientinfo[client].infoValid = ktrue;
        cgs.clientinfo[client].team = team;
        cgs.clientinfo[client].weapon = weapon;
    }
    void openPanel() { CG_EventHandling(CESTRA_EVENT_GAMEVIEW, kfalse); }
    void moveTo(float x, float y)
    {
        cgs.cursorX = x;
        cgs.cursorY = y;
    }
    // Press and release at one point make a plain click. The weapon list needs the two apart, with
    // a move between them, so its tests send the keys themselves.
    void pressAt(float x, float y)
    {
        moveTo(x, y);
        CG_LimboPanel_KeyHandling(K_MOUSE1, ktrue);
        CG_LimboPanel_KeyHandling(K_MOUSE1, kfalse);
    }
    void click(const panel_button_t& b)
    {
        pressAt(b.rect.x + b.rect.w / 2, b.rect.y + b.rect.h / 2);
    }
    std::vector<std::string> commands() const { return host.clientCommands(); }
    // Takes the commands after the first "from" entries. The index is a log size read earlier in
    // the same test, so it cannot pass the end.
    std::vector<std::string> commandsSince(size_t from) const
    {
        std::vector<std::string> all = commands();
        return std::vector<std::string>(all.begin() + (long)from, all.end());
    }
};

// ---- rules

TEST_F(DeployTest, PrimaryListHoldsWeaponsWithinRatingPlusTwentyAndLocksThoseAboveRatingPlusOne)
{
    cgs.ccSelectedTeam = 1; // Terrorists
    // At rating 0 a weapon is listed up to a requirement of 20 and usable up to 1. The machine
    // pistol (5) is therefore listed but locked.
    cgScores.clients[0].classRating = 0;
    // the rifle (1), the machine pistol (5, locked) and the AK (1); the carbine needs 21
    EXPECT_EQ(CG_LimboPanel_WeaponCount_ForSlot(LIMBO_SLOT_PRIMARY), 3);
    EXPECT_EQ(CG_LimboPanel_GetWeaponForNumber(0, LIMBO_SLOT_PRIMARY, kfalse), kRifle);
    EXPECT_EQ(CG_LimboPanel_GetWeaponForNumber(1, LIMBO_SLOT_PRIMARY, kfalse), kMachinePistol);
    EXPECT_EQ(CG_LimboPanel_GetWeaponForNumber(2, LIMBO_SLOT_PRIMARY, kfalse), kAk);
    // A number past the end of the list gives weapon 0, which callers can use as the end mark.
    EXPECT_EQ(CG_LimboPanel_GetWeaponForNumber(3, LIMBO_SLOT_PRIMARY, kfalse), 0);
    EXPECT_FALSE(CG_LimboPanel_RealWeaponIsDisabled(kRifle));
    EXPECT_TRUE(CG_LimboPanel_RealWeaponIsDisabled(kMachinePistol));
    // a rating of 1 lists the carbine (21 <= 21) and a rating of 4 unlocks the machine pistol
    cgScores.clients[0].classRating = 1;
    EXPECT_EQ(CG_LimboPanel_WeaponCount_ForSlot(LIMBO_SLOT_PRIMARY), 4);
    cgScores.clients[0].classRating = 4;
    EXPECT_FALSE(CG_LimboPanel_RealWeaponIsDisabled(kMachinePistol));
}

// The AK drops out for the other side and the list closes up: the rifle and machine pistol keep
// numbers 0 and 1, and number 2 is the end.
TEST_F(DeployTest, TerroristOnlyWeaponIsNotOfferedToSpecops)
{
    cgs.ccSelectedTeam = 0; // Specops
    EXPECT_EQ(CG_LimboPanel_WeaponCount_ForSlot(LIMBO_SLOT_PRIMARY), 2);
    EXPECT_EQ(CG_LimboPanel_GetWeaponForNumber(1, LIMBO_SLOT_PRIMARY, kfalse), kMachinePistol);
    EXPECT_EQ(CG_LimboPanel_GetWeaponForNumber(2, LIMBO_SLOT_PRIMARY, kfalse), 0);
}

TEST_F(DeployTest, RatingComesFromThePreviousClassWhenTheScoreClassIsInAnotherGroup)
{
    cgs.ccSelectedTeam = 1;
    cgs.ccSelectedClass = 4; // Sniper group
    // Class 0 is in another group than the selected class 4, so the previous rating of 0 applies
    // and 5 > 0 + 1 locks the machine pistol.
    cgScores.clients[0].playerClass = 0;
    cgScores.clients[0].classRating = 10;
    cgScores.clients[0].previousClassRating = 0;
    EXPECT_TRUE(CG_LimboPanel_RealWeaponIsDisabled(kMachinePistol));
    // Class 5 shares the group of class 4, so the current rating of 10 applies and 5 <= 10 + 1
    // unlocks it.
    cgScores.clients[0].playerClass = 5;
    EXPECT_FALSE(CG_LimboPanel_RealWeaponIsDisabled(kMachinePistol));
    // the rating shown per group follows the same choice
    EXPECT_EQ(CG_LimboPanel_RatingForGroup(2), 10);
    EXPECT_EQ(CG_LimboPanel_RatingForGroup(0), 0);
}

// The limit is the team's size times the share, rounded up, and the weapon is locked once that
// many players use it. The share is stored as a float slightly above 0.55, so 20 players give 12
// and not 11.
TEST_F(DeployTest, HeavyWeaponShareDisablesByTeamUse)
{
    const int kMg = 31;
    offer(kMg, GEAR_TEAM_BOTH, 1);
    struct
    {
        float share;
        int others;
        int using_;
        bool disabled;
    } cases[] = {
        {0.0f, 0, 0, true},  // a share of 0 disables even on an empty team
        {1.0f, 5, 5, false}, // a share of 100 percent never does
        {0.25f, 3, 1, true}, // ceil(4 x 0.25) = 1
        {0.25f, 3, 0, false},  {0.55f, 19, 11, false}, // ceil(20 x 0.55000001) = 12
        {0.55f, 19, 12, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.share << " " << c.others << " " << c.using_);
        // Players of the case before must go first, or they would still count towards the team's
        // size.
        for (int i = 1; i < MAX_CLIENTS; i++)
            cgs.clientinfo[i].infoValid = kfalse;
        // The first using_ players carry the heavy weapon and the rest the rifle, so size and use
        // vary independently.
        for (int i = 1; i <= c.others; i++)
            addOther(i, TEAM_AXIS, i <= c.using_ ? kMg : kRifle);
        addOther(40, TEAM_ALLIES, kMg); // the other side does not count
        cgs.ccSelectedTeam = 1;
        cgs.weaponRestrictions = c.share;
        // The local player is part of the team's size, hence the one added. A case with 3 others
        // is a team of 4.
        EXPECT_EQ(CG_LimboPanel_TeamCount(-1), c.others + 1);
        EXPECT_EQ(CG_LimboPanel_RealWeaponIsDisabled(kMg) != kfalse, c.disabled);
    }
}

TEST_F(DeployTest, DisabledFirstPrimaryFallsBackToTheFirstFreeEntryInsteadOfEndingTheSession)
{
    bg_playerclass_t* cls = BG_GetPlayerClassInfo(TEAM_AXIS, 0);
    // The class record is shared by the whole program, so the first entry is kept here and put
    // back before the test ends. The checks in between are EXPECTs, which carry on after a failure
    // and so still reach that line.
    int saved = cls->classWeapons[0];
    cls->classWeapons[0] = 31; // heavy, and the share of 0 disables it
    cgs.ccSelectedTeam = 1;
    cgs.weaponRestrictions = 0;
    EXPECT_TRUE(CG_LimboPanel_WeaponIsDisabled(0));
    // Number 0 would give the locked weapon, so the lookup moves on to the class's next entry.
    EXPECT_EQ(CG_LimboPanel_GetWeaponForNumber(0, LIMBO_SLOT_PRIMARY, kfalse),
              cls->classWeapons[1]);
    // another disabled number gives the first entry itself
    cls->classWeapons[0] = saved;
    // An empty error text shows that the fallback was taken without raising a game error.
    EXPECT_TRUE(host.errorText().empty());
}

// Skill level 4 changes what a number means. Heavy skill puts a machine pistol at number 1, and
// light skill puts the akimbo pair there and moves the machine pistol to 2. Class 4 with light
// skill gets its own pair whatever the number. Without the skills the plain list is walked, and
// number 2 is past its two pistols.
TEST_F(DeployTest, SidearmNumbersFollowTheSkills)
{
    struct
    {
        int team, cls, light, heavy, number, weapon;
    } cases[] = {
        {1, 0, 3, 4, 1, 3},  // heavy 4 on class 0: the Terrorists' machine pistol at 1
        {0, 0, 3, 4, 1, 8},  // and the Specops' one
        {1, 0, 4, 4, 1, 38}, // light 4 too: akimbo at 1, machine pistol at 2
        {1, 0, 4, 4, 2, 3},
        {1, 4, 4, 0, 1, 54}, // class 4 with light above 3: its akimbo pair at every number
        {0, 4, 4, 0, 3, 53},
        {1, 2, 4, 0, 2, 38},
        {1, 0, 0, 0, 0, 2}, // the list walk: pistol, glock
        {1, 0, 0, 0, 1, 39},
        {1, 0, 0, 0, 2, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.team << " " << c.cls << " " << c.light << " "
                                        << c.heavy << " " << c.number);
        cgs.ccSelectedTeam = c.team;
        cgs.ccSelectedClass = c.cls;
        cgs.clientinfo[0].skill[SK_LIGHT_WEAPONS] = c.light;
        cgs.clientinfo[0].skill[SK_HEAVY_WEAPONS] = c.heavy;
        EXPECT_EQ(CG_LimboPanel_GetWeaponForNumber(c.number, LIMBO_SLOT_SIDEARM, kfalse), c.weapon);
    }
    // the substitutions replace numbers: the count stays the list's
    EXPECT_EQ(CG_LimboPanel_WeaponCount_ForSlot(LIMBO_SLOT_SIDEARM), 2);
}

// With the gear definition emptied no pistol is listed, so number 0 falls back to a default chosen
// by side and class, such as 2 for a Terrorist of class 0 and 52 for a Specops of class 4. Number
// 1 has no such fallback and gives 0.
TEST_F(DeployTest, SidearmNumberZeroWithoutAListedPistolGivesTheClassDefault)
{
    std::memset(&gearDef, 0, sizeof(gearDef));
    struct
    {
        int team, cls, weapon;
    } cases[] = {{1, 0, 2}, {0, 0, 7}, {1, 4, 14}, {0, 4, 52}};
    for (const auto& c : cases)
    {
        cgs.ccSelectedTeam = c.team;
        cgs.ccSelectedClass = c.cls;
        EXPECT_EQ(CG_LimboPanel_GetWeaponForNumber(0, LIMBO_SLOT_SIDEARM, kfalse), c.weapon);
        EXPECT_EQ(CG_LimboPanel_GetWeaponForNumber(1, LIMBO_SLOT_SIDEARM, kfalse), 0);
    }
}

// Classes 2 and 3 count two choices, the grenades and the kit. Gametype 7 takes the kit away
// again, and other classes have the grenades alone.
TEST_F(DeployTest, SpecialSlotOffersTheKitOnlyToReconOutsideBodyCount)
{
    struct
    {
        int cls, gametype, count;
    } cases[] = {{2, 5, 2}, {3, 2, 2}, {2, 7, 1}, {0, 5, 1}, {4, 5, 1}};
    cgs.ccSelectedTeam = 1;
    for (const auto& c : cases)
    {
        cgs.ccSelectedClass = c.cls;
        cgs.gametype = c.gametype;
        EXPECT_EQ(CG_LimboPanel_WeaponCount_ForSlot(LIMBO_SLOT_SPECIAL), c.count) << c.cls;
    }
    // a primary without loadout weight takes the tactical grenades
    EXPECT_EQ(CG_LimboPanel_GetWeaponForNumber(0, LIMBO_SLOT_SPECIAL, kfalse), 21);
    // The loop leaves class 4 selected, whose count is 1, and number 1 is still answered with 36.
    // The count is what withholds the kit, so a caller has to stay below it.
    EXPECT_EQ(CG_LimboPanel_GetWeaponForNumber(1, LIMBO_SLOT_SPECIAL, kfalse), 36);
}

TEST_F(DeployTest, SpectatorSelectionHasNoWeaponsAndEveryWeaponIsLocked)
{
    cgs.ccSelectedTeam = 2;
    // Weapon 0 in all three slots is how the panel says that a spectator carries nothing.
    for (int slot = 0; slot < 3; slot++)
        EXPECT_EQ(CG_LimboPanel_GetWeaponForNumber(0, slot, kfalse), 0) << slot;
    EXPECT_TRUE(CG_LimboPanel_RealWeaponIsDisabled(kRifle));
    EXPECT_EQ(CG_LimboPanel_GetMaxObjectives(), 0);
    cgs.ccSelectedTeam = 1;
    // The three objectives come from the configstring set up by the fixture. The spectator side
    // gets 0 whatever that string says.
    EXPECT_EQ(CG_LimboPanel_GetMaxObjectives(), 3);
}

TEST_F(DeployTest, SpectatorRoundTripKeepsThePrimaryNumber)
{
    // the spectator side still counts the weapons both sides may take (rifle, machine pistol),
    // so the frame clamp leaves a primary number within them alone
    cgs.ccSelectedTeam = 1;
    cgs.ccSelectedWeapon = 1;
    cgs.ccSelectedTeam = 2;
    EXPECT_EQ(CG_LimboPanel_WeaponCount_ForSlot(LIMBO_SLOT_PRIMARY), 2);
    // The clamp runs while the spectator side is selected. Number 1 is below that side's count of
    // 2 and survives; a count of 0 would lose the player's choice.
    CG_LimboPanel_ClampSelection();
    cgs.ccSelectedTeam = 1;
    EXPECT_EQ(cgs.ccSelectedWeapon, 1);
    EXPECT_EQ(CG_LimboPanel_GetSelectedWeaponForSlot(LIMBO_SLOT_PRIMARY), kMachinePistol);
    vkr_limboLoadout_t s = {TEAM_SPECTATOR, 0, 0, 0, 0, 0, 0, 0, 5};
    EXPECT_EQ(VKR_LimboWeaponCount(&s, LIMBO_SLOT_PRIMARY), 2);
    // For a spectator the count and the lookup differ on purpose: two weapons are counted, yet
    // each number gives none.
    EXPECT_EQ(VKR_LimboWeaponForNumber(&s, 1, LIMBO_SLOT_PRIMARY), 0);
}

// The same rules are asked through a plain record instead of the panel's globals. Changing one
// field at a time must give the panel's answers: heavy skill 4 puts weapon 3 at sidearm number 1,
// class 2 adds the kit, and gametype 7 removes it.
TEST_F(DeployTest, LoadoutRecordGivesThePanelsAnswersAndNothingForNegativeNumbers)
{
    vkr_limboLoadout_t s = {TEAM_AXIS, 0, 0, 0, 0, 0, 0, kRifle, 5};
    EXPECT_EQ(VKR_LimboWeaponCount(&s, LIMBO_SLOT_PRIMARY), 3);
    EXPECT_EQ(VKR_LimboWeaponForNumber(&s, 2, LIMBO_SLOT_PRIMARY), kAk);
    EXPECT_EQ(VKR_LimboWeaponForNumber(&s, -1, LIMBO_SLOT_PRIMARY), 0);
    EXPECT_EQ(VKR_LimboWeaponForNumber(&s, -1, LIMBO_SLOT_SIDEARM), 0);
    s.heavySkill = 4;
    EXPECT_EQ(VKR_LimboWeaponForNumber(&s, 1, LIMBO_SLOT_SIDEARM), 3);
    s.playerClass = 2;
    EXPECT_EQ(VKR_LimboWeaponCount(&s, LIMBO_SLOT_SPECIAL), 2);
    s.gametype = 7;
    EXPECT_EQ(VKR_LimboWeaponCount(&s, LIMBO_SLOT_SPECIAL), 1);
}

// ---- opening, clicks and commands

TEST_F(DeployTest, OpeningSendsTheWeaponStatisticsThenTheObjectiveRequest)
{
    // the statistics asked for are those of the slot edited before, the sidearm here
    cgs.clientinfo[0].latchedweapon = kRifle;
    openPanel();
    // The size is asserted because the next lines index the list. The order matters too,
    // statistics first and the objective second.
    ASSERT_EQ(commands().size(), 2u);
    EXPECT_EQ(commands()[0], va("ws %i", BG_WeapStatForWeapon(2)));
    EXPECT_EQ(commands()[1], "obj -1");
    EXPECT_EQ(cgs.ccSelectedTeam, 1);
    EXPECT_EQ(cgs.ccSelectedClass, 0);
    // Opening returns to the primary slot, whichever slot was edited before.
    EXPECT_EQ(cgs.ccSelectedWeaponNumber, LIMBO_SLOT_PRIMARY);
    // Objectives are numbered 0 to 2, so 3, one past the last, is the choice of none. It goes out
    // as -1 in the request above.
    EXPECT_EQ(cgs.ccSelectedObjective, 3);
    EXPECT_TRUE(cgInput.vkrShowLimboPanel);
}

TEST_F(DeployTest, OpeningSelectsTheLatchedPrimaryAmongTheSelectedSidesWeapons)
{
    cgs.clientinfo[0].latchedweapon = kAk;
    // the primary is looked up before the side is taken from the player: on the Specops
    // side the AK is not offered and the walk ends at the list's end
    cgs.ccSelectedWeapon = 1;
    openPanel();
    EXPECT_EQ(cgs.ccSelectedWeapon, 0);
    // Closes the panel, so that the next call is a real opening and looks the latched weapon up
    // again.
    CG_EventHandling(CESTRA_EVENT_NONE, kfalse);
    openPanel(); // the side is now the Terrorists'
    // The Terrorists' list is rifle, machine pistol, AK, which makes the AK number 2.
    EXPECT_EQ(cgs.ccSelectedWeapon, 2);
    // once a loadout was sent the opening keeps the choice
    click(okButton);
    // The newly latched rifle would be number 0. The choice staying at 2 shows that the lookup was
    // skipped.
    cgs.clientinfo[0].latchedweapon = kRifle;
    openPanel();
    EXPECT_EQ(cgs.ccSelectedWeapon, 2);
}

TEST_F(DeployTest, OkSendsTheTeamCommandWithMappedWeaponsAndQueuesThePopup)
{
    cgs.clientinfo[0].latchedweapon = kRifle;
    openPanel();
    // Opening has already sent two commands, so the count is taken here to look at those of the OK
    // click alone.
    size_t before = commands().size();
    click(okButton);
    std::vector<std::string> sent = commandsSince(before);
    ASSERT_EQ(sent.size(), 1u);
    // The letter r is the Terrorists' side, followed by class 0, primary 10, sidearm 2 and
    // grenades 21. The newline is part of the command and is compared as well.
    EXPECT_EQ(sent[0], "team r 0 10 2 21 0\n");
    EXPECT_EQ(cgInput.eventHandling, CESTRA_EVENT_NONE);
    EXPECT_TRUE(cgInput.limboLoadoutSelected);
    EXPECT_TRUE(cgInput.limboLoadoutModified);
    // Asserted because the next line reads the message through this pointer.
    ASSERT_TRUE(CG_PMWaitingListBig());
    EXPECT_STREQ(CG_PMWaitingListBig()->message, "You will deploy as a Terrorist with a STEN.");
}

TEST_F(DeployTest, ClicksOnTeamClassAndSlotChangeTheChoiceSent)
{
    openPanel();
    click(teamButton0); // Specops
    click(classButton2);
    click(weaponLight2); // sidearm
    EXPECT_EQ(cgs.ccSelectedWeaponNumber, LIMBO_SLOT_SIDEARM);
    // open the list and take the row above the card: the glock
    moveTo(weaponPanel.rect.x + 10, weaponPanel.rect.y + 10);
    CG_LimboPanel_KeyHandling(K_MOUSE1, ktrue);
    // The press opens the list by giving the panel the focus, and the release picks the row under
    // the cursor and gives the focus up.
    EXPECT_EQ(BG_PanelButtons_GetFocusButton(), &weaponPanel);
    moveTo(weaponPanel.rect.x + 10, weaponPanel.rect.y - 10);
    CG_LimboPanel_KeyHandling(K_MOUSE1, kfalse);
    EXPECT_EQ(BG_PanelButtons_GetFocusButton(), nullptr);
    EXPECT_EQ(cgs.ccSelectedWeapon2, 1);
    size_t before = commands().size();
    click(okButton);
    ASSERT_EQ(commandsSince(before).size(), 1u);
    // The letter changes to b for the Specops, and the class and the sidearm carry the clicks:
    // class 2 and the glock, 39. Primary and grenades keep their values.
    EXPECT_EQ(commandsSince(before)[0], "team b 2 10 39 21 0\n");
    EXPECT_STREQ(CG_PMWaitingListBig()->message, "You will deploy as a Specops with a STEN.");
}

// The rows above the card leave out the current choice, so a row maps to row - 1 below that choice
// and to the row itself from there on. With number 2 chosen, rows 1, 2 and 3 give 0, 1 and 3.
TEST_F(DeployTest, OpenListRowsSkipTheCurrentChoice)
{
    offer(45, GEAR_TEAM_BOTH, 1);
    offer(41, GEAR_TEAM_BOTH, 1);
    // A rating of 10 lists weapons up to 30, which brings the carbine (21) in. The weapons picked
    // by the rows need at most 5, within the 11 that this rating allows.
    cgScores.clients[0].classRating = 10; // nothing locked
    openPanel();
    // primaries: 10, 3, 8, 45, 41, 43 -> current choice number 2 (the carbine)
    struct
    {
        int row, number;
    } cases[] = {{1, 0}, {2, 1}, {3, 3}};
    for (const auto& c : cases)
    {
        // The release of the case before changed the choice, and the row mapping depends on it, so
        // it is set again each time.
        cgs.ccSelectedWeapon = 2;
        cgs.ccSelectedWeaponNumber = LIMBO_SLOT_PRIMARY;
        moveTo(weaponPanel.rect.x + 10, weaponPanel.rect.y + 10);
        CG_LimboPanel_KeyHandling(K_MOUSE1, ktrue);
        // Each row is one panel height tall. The point aimed at is 15 units below the top of the
        // wanted row.
        moveTo(weaponPanel.rect.x + 10, weaponPanel.rect.y + 15 - weaponPanel.rect.h * c.row);
        CG_LimboPanel_KeyHandling(K_MOUSE1, kfalse);
        EXPECT_EQ(cgs.ccSelectedWeapon, c.number) << c.row;
    }
}

TEST_F(DeployTest, LockedRowOrAClickOutsideClosesTheListWithoutAChange)
{
    openPanel();
    cgs.ccSelectedWeapon = 0;
    size_t before = commands().size();
    // row 1 is the machine pistol, locked by the rating
    for (float y : {weaponPanel.rect.y + 15 - weaponPanel.rect.h, 470.0f})
    {
        moveTo(weaponPanel.rect.x + 10, weaponPanel.rect.y + 10);
        CG_LimboPanel_KeyHandling(K_MOUSE1, ktrue);
        moveTo(weaponPanel.rect.x + 10, y);
        CG_LimboPanel_KeyHandling(K_MOUSE1, kfalse);
        EXPECT_EQ(cgs.ccSelectedWeapon, 0);
        EXPECT_EQ(BG_PanelButtons_GetFocusButton(), nullptr);
    }
    EXPECT_EQ(commandsSince(before).size(), 0u);
}

TEST_F(DeployTest, CancelSendsResetOnlyAfterATeamChange)
{
    openPanel();
    click(classButton3);
    size_t before = commands().size();
    click(cancelButton);
    // A changed class is local to the panel until OK, so there is nothing for the server to undo.
    EXPECT_EQ(commandsSince(before).size(), 0u);
    EXPECT_EQ(cgInput.eventHandling, CESTRA_EVENT_NONE);

    openPanel();
    click(teamButton1); // already the player's side: changes nothing
    EXPECT_FALSE(cgInput.limboLoadoutModified);
    click(teamButton0);
    // Choosing the other side marks the loadout as modified, and the Cancel below then sends "rs".
    // The click on the player's own side before it left the mark unset.
    EXPECT_TRUE(cgInput.limboLoadoutModified);
    before = commands().size();
    click(cancelButton);
    ASSERT_EQ(commandsSince(before).size(), 1u);
    EXPECT_EQ(commandsSince(before)[0], "rs");
}

TEST_F(DeployTest, SpectatorChoiceSendsTheSpectatorCommandUnlessAlreadyOne)
{
    openPanel();
    click(teamButton2);
    size_t before = commands().size();
    click(okButton);
    ASSERT_EQ(commandsSince(before).size(), 1u);
    // The spectator command carries zeros for class and weapons and has one number fewer than the
    // command for a playing side. No deployment popup follows.
    EXPECT_EQ(commandsSince(before)[0], "team s 0 0 0 0\n");
    EXPECT_EQ(CG_PMWaitingListBig(), nullptr);

    cgs.clientinfo[0].team = TEAM_SPECTATOR;
    // The OK above marked a loadout as sent. Clearing the mark lets the next opening start afresh
    // for a player who is now a spectator.
    cgInput.limboLoadoutSelected = kfalse;
    openPanel();
    before = commands().size();
    click(okButton);
    EXPECT_EQ(commandsSince(before).size(), 0u);
    // The panel closes on OK even though no command went out.
    EXPECT_EQ(cgInput.eventHandling, CESTRA_EVENT_NONE);
    // and a spectator's class and slot clicks are not taken
    openPanel();
    int cls = cgs.ccSelectedClass;
    click(classButton5);
    EXPECT_EQ(cgs.ccSelectedClass, cls);
}

// Sending without the OK button takes the letter from the player's real team, r here, but the
// popup's wording from the selected side, so the two can differ. A spectator sends nothing at all
// and the loadout does not count as selected.
TEST_F(DeployTest, SkillSendUsesThePlayersLetterButNamesTheSelectedSide)
{
    cgs.ccSelectedTeam = 0; // Specops selected while on the Terrorists
    CG_LimboPanel_SendSetupMsg(kfalse);
    ASSERT_EQ(commands().size(), 1u);
    // Searching backwards from position 0 can match at the start alone, so this checks the prefix
    // and leaves the numbers open.
    EXPECT_EQ(commands()[0].rfind("team r ", 0), 0u);
    EXPECT_STREQ(CG_PMWaitingListBig()->message, "You will deploy as a Specops with a STEN.");

    cgs.clientinfo[0].team = TEAM_SPECTATOR;
    cgInput.limboLoadoutSelected = kfalse;
    // The first send set these marks. They are cleared so that the check below shows what the
    // second call does.
    cgInput.limboLoadoutModified = kfalse;
    CG_LimboPanel_SendSetupMsg(kfalse);
    EXPECT_EQ(commands().size(), 1u);
    EXPECT_FALSE(cgInput.limboLoadoutSelected);
}

TEST_F(DeployTest, ObjectiveRequestRepeatsAtMostOncePerSecond)
{
    openPanel();
    // No objective is selected, so a camera on objective 1 is a mismatch that keeps asking for a
    // request.
    cgs.ccCurrentCamObjective = 1; // the server's camera still shows another objective
    size_t before = commands().size();
    // Steps of one millisecond pin down the limit. A request needs more than 1000 ms since the
    // last one: it goes out at 51001, and 52001, exactly 1000 later, is still too early.
    for (int t = 0; t <= 2001; t += 1)
    {
        cg.time = 50000 + t;
        CG_LimboPanel_ObjectivePacing();
    }
    std::vector<std::string> sent = commandsSince(before);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], "obj -1");
    EXPECT_EQ(cgs.ccLastObjectiveRequestTime, 51001);
    // 52002 is 1001 ms after the last request, the first moment at which another may go out.
    cg.time = 52002;
    CG_LimboPanel_ObjectivePacing();
    EXPECT_EQ(commandsSince(before).size(), 2u);
    // once the camera shows nothing, no objective needs no request
    cgs.ccCurrentCamObjective = -1;
    cg.time = 60000;
    CG_LimboPanel_ObjectivePacing();
    EXPECT_EQ(commandsSince(before).size(), 2u);
}

// ---- drawing

class DeployDrawTest : public DeployTest
{
  protected:
    // every glyph painted since the last clearDrawing, in order
    std::string paintedText()
    {
        // Turns recorded pictures back into text. A glyph's shader name starts with "fonts/" and
        // ends in an underscore and the character code, so the number after the last underscore is
        // the character.
        std::string out;
        for (const HostRenderCall& c : drawing())
        {
            if (c.op != HOST_RENDER_STRETCH_PIC)
                continue;
            std::string name = shaderName(c.handle);
            size_t us = name.rfind('_');
            if (name.rfind("fonts/", 0) == 0 && us != std::string::npos)
                out += (char)std::atoi(name.c_str() + us + 1);
        }
        return out;
    }
    // Counts how often one shader was drawn as a flat picture since the drawing record was
    // cleared.
    int picturesOf(qhandle_t shader)
    {
        int n = 0;
        for (const HostRenderCall& c : drawing())
            if (c.op == HOST_RENDER_STRETCH_PIC && c.handle == shader)
                n++;
        return n;
    }
};

TEST_F(DeployDrawTest, TeamCounterPadsBelowTen)
{
    // Six others and the local player make 7, shown with a leading zero. Clients 20 to 31 make 12
    // on the other side.
    for (int i = 1; i < 7; i++)
        addOther(i, TEAM_AXIS, kRifle);
    for (int i = 20; i < 32; i++)
        addOther(i, TEAM_ALLIES, kRifle);
    openPanel();
    // Drops what opening may have painted, so that the text read back is the two counters in the
    // order they are drawn here.
    clearDrawing();
    CG_LimboPanel_RenderTeamCounter(&teamCounter1);
    CG_LimboPanel_RenderTeamCounter(&teamCounter0);
    // the local player counts on the Terrorists' side
    EXPECT_EQ(paintedText(), "[07][12]");
}

TEST_F(DeployDrawTest, SpectatorSeesTheSpectatorCardAndPicture)
{
    cgs.ccSelectedTeam = 2;
    CG_LimboPanel_Draw();
    // At least one picture is enough here, since the card and the large picture may share the
    // shader. The lit class button and the lit slot number must not be drawn at all.
    EXPECT_GE(picturesOf(cgDeployMedia.limboSpectator), 1);
    EXPECT_EQ(picturesOf(cgDeployMedia.limboClassButton2Back_on), 0);
    EXPECT_EQ(picturesOf(cgDeployMedia.limboWeaponNumber_on), 0);
}

TEST_F(DeployDrawTest, SlotWithOneChoiceShowsNoArrow)
{
    cgs.ccSelectedTeam = 1;
    cgs.ccSelectedWeaponNumber = LIMBO_SLOT_SPECIAL; // class 0: grenades only
    CG_LimboPanel_Draw();
    EXPECT_EQ(picturesOf(cgDeployMedia.limboWeaponCardArrow), 0);
    clearDrawing();
    cgs.ccSelectedWeaponNumber = LIMBO_SLOT_PRIMARY;
    CG_LimboPanel_Draw();
    // The primary slot has three choices for this player, so the arrow appears, once.
    EXPECT_EQ(picturesOf(cgDeployMedia.limboWeaponCardArrow), 1);
}

TEST_F(DeployDrawTest, OpenListStacksTheOtherChoicesAbove)
{
    cgs.ccSelectedTeam = 1;
    cgs.ccSelectedWeaponNumber = LIMBO_SLOT_PRIMARY;
    cgs.ccSelectedWeapon = 1;
    // Giving the panel the focus opens its list without a mouse press, so the draw call shows it
    // unfolded.
    BG_PanelButtons_SetFocusButton(&weaponPanel);
    CG_LimboPanel_Draw();
    std::vector<float> cardY;
    for (const HostRenderCall& c : drawing())
        if (c.op == HOST_RENDER_STRETCH_PIC && c.handle == cgDeployMedia.limboWeaponCard)
            cardY.push_back(c.v[1]);
    // the chosen card in the button, then two rows, each one card height higher
    ASSERT_EQ(cardY.size(), 3u);
    EXPECT_GT(cardY[0], cardY[1]);
    EXPECT_GT(cardY[1], cardY[2]);
    EXPECT_NEAR(cardY[0] - cardY[1], cardY[1] - cardY[2], 0.01f);
    BG_PanelButtons_SetFocusButton(nullptr);
}

// the head portrait: the local player's head animation runs on while the first frame is
// drawn; a pain skin adds the head again, the hat and the rank badge hang on the mouth tag
TEST_F(DeployDrawTest, PlayerHeadRunsTheHeadAnimationAndAddsPainSkinHatAndRankBadge)
{
    bg_character_t ch;
    // All other models and animations stay zero, so an entity in the scene comes from one of the
    // entries filled in below: 6 is the hat and 9 the badge.
    std::memset(&ch, 0, sizeof(ch));
    ch.hudhead = trap_R_RegisterModel("models/players/hud/head.md3");
    ch.hudheadskin = trap_R_RegisterSkin("models/players/hud/axis_medic.skin");
    ch.accModels[6] = trap_R_RegisterModel("models/players/temperate/axis/cap.md3");
    ch.accSkins[6] = trap_R_RegisterSkin("models/players/temperate/axis/cap.skin");
    ch.accModels[9] = trap_R_RegisterModel("models/players/temperate/common/badge.md3");
    animation_t& idle = ch.hudheadanimations[3];
    idle.firstFrame = 20;
    idle.numFrames = 10;
    idle.loopFrames = 4;
    idle.frameLerp = idle.initialLerp = 100;
    const qhandle_t pain = trap_R_RegisterSkin("models/players/hud/axis_medic_p1.skin");
    // The rank icon table is a global, so the old shader is kept here and put back at the end of
    // the test.
    const qhandle_t savedBadge = rankicons[3][1].shader;
    rankicons[3][1].shader = trap_R_RegisterShader("models/players/temperate/common/rank4");
    // The animation state sits in the player's entity and carries over from one draw to the next.
    // It is cleared once and then shared by all the draws below.
    lerpFrame_t& lf = cg.predictedPlayerEntity.pe.hudhead;
    std::memset(&lf, 0, sizeof(lf));
    cg.time = 5000;
    rectDef_t rect = {777, 80, 43, 56};
    struct Case
    {
        kboolean hat;
        qhandle_t painSkin;
        int rank;
        // The head counts one, and the pain skin, the hat and the badge one each. The badge needs
        // the hat: the last case has rank 3 but no hat, which leaves the head and the pain skin,
        // 2.
        size_t entities;
    } cases[] = {{ktrue, pain, 3, 4}, {ktrue, 0, 3, 3}, {ktrue, 0, 0, 2}, {kfalse, pain, 3, 2}};
    for (const Case& c : cases)
    {
        // The portrait replaces the view settings while it draws, so each call must save and
        // restore them exactly once, or the portrait's view would stay in force.
        int saves = host.callCount(CG_R_SAVEVIEWPARMS);
        int restores = host.callCount(CG_R_RESTOREVIEWPARMS);
        CG_DrawPlayerHead(&rect, &ch, &ch, 150, 0, c.hat, 3, c.painSkin, c.rank);
        EXPECT_EQ(host.callCount(CG_R_SAVEVIEWPARMS), saves + 1);
        EXPECT_EQ(host.callCount(CG_R_RESTOREVIEWPARMS), restores + 1);
        const std::vector<refEntity_t>& added = host.sceneEntities();
        ASSERT_EQ(added.size(), c.entities) << c.painSkin << " " << c.rank;
        EXPECT_EQ(added[0].hModel, ch.hudhead);
        EXPECT_EQ(added[0].customSkin, ch.hudheadskin);
        EXPECT_EQ(added[0].frame, 0);
        EXPECT_EQ(added[0].oldframe, 0);
        // Walks the optional entities in the order they are added: pain skin, hat, badge. A
        // missing one moves the rest up.
        size_t next = 1;
        if (c.painSkin)
        {
            EXPECT_EQ(added[next].hModel, ch.hudhead);
            EXPECT_EQ(added[next].customSkin, pain);
            next++;
        }
        if (c.hat)
        {
            EXPECT_EQ(added[next].hModel, ch.accModels[6]);
            EXPECT_EQ(added[next].customSkin, ch.accSkins[6]);
            EXPECT_EQ(added[next].renderfx, 1040);
            next++;
        }
        if (c.hat && c.rank)
        {
            EXPECT_EQ(added[next].hModel, ch.accModels[9]);
            EXPECT_EQ(added[next].customShader, rankicons[3][1].shader);
            EXPECT_EQ(added[next].renderfx, 1040);
        }
        ASSERT_FALSE(host.scenes().empty());
        EXPECT_FLOAT_EQ(host.scenes().back().fov_x, 8);
        EXPECT_FLOAT_EQ(host.scenes().back().fov_y, 10);
    }
    // the idle animation reaches its first frame at 5100 ms; the step to 6500 ms lands 14
    // frames on, in its loop: 10 - 4 + 4 % 4
    EXPECT_EQ(lf.animation, &ch.hudheadanimations[3]);
    EXPECT_EQ(lf.frame, 20);
    // The clock at 6450 has passed this time, so the next step falls at 6400 + 100 = 6500. That is
    // (6500 - 5100) / 100 = 14 frames on, 4 past the end of the 10, and the loop turns it into
    // frame 6, or 20 + 6 = 26.
    lf.frameTime = 6400;
    cg.time = 6450;
    CG_DrawPlayerHead(&rect, &ch, &ch, 150, 0, kfalse, 3, 0, 0);
    EXPECT_EQ(lf.frame, 26);
    // The animation state moves on while the head handed to the scene stays at frame 0.
    EXPECT_EQ(host.sceneEntities()[0].frame, 0);
    rankicons[3][1].shader = savedBadge;
}

// 5 ms before the clock's end the menu model's float step time (the frame time as a float,
// 2^31, plus 100) lies past the int range: INT_MIN, not later, so the frames step by 1 ms
// from INT_MAX - 10 until they pass the clock: six frames, next step at INT_MAX - 4
TEST_F(DeployDrawTest, MenuModelFramesStepByAMillisecondPastTheIntRange)
{
    animation_t anim;
    std::memset(&anim, 0, sizeof(anim));
    anim.numFrames = 10;
    // 1000 ms over 10 frames makes the step of 100 ms that carries the time past the int range.
    anim.duration = 1000;
    static playerInfo_t pi;
    std::memset(&pi, 0, sizeof(pi));
    pi.legs.animation = pi.torso.animation = &anim;
    pi.legs.frameTime = pi.torso.frameTime = INT_MAX - 10;
    cg.time = INT_MAX - 5;
    CG_DrawPlayer_Limbo(0, 0, 100, 100, &pi, cg.time, nullptr, kfalse);
    // Six steps of 1 ms lead from INT_MAX - 10 to INT_MAX - 4, the first value later than the
    // clock at INT_MAX - 5.
    EXPECT_EQ(pi.legs.frame, 6);
    EXPECT_EQ(pi.legs.frameTime, INT_MAX - 4);
    // The old time is the one from before the call and not that of the last small step.
    EXPECT_EQ(pi.legs.oldFrameTime, INT_MAX - 10);
}

// the widget records' callbacks, written to one log
std::vector<std::string> g_widgetLog;
// The widget records take plain function pointers, which cannot carry state, so the callbacks read
// the case's team, class and count from these globals.
int g_widgetTeam = TEAM_AXIS;
int g_widgetClass = 0;
int g_widgetCount = 0;

int widgetTeam(void)
{
    return g_widgetTeam;
}
int widgetClass(void)
{
    return g_widgetClass;
}
int widgetCounter(const vkr_limboButton_t*)
{
    return g_widgetCount;
}
// Writes one line per call. %g prints whole numbers without decimals, so the expected lines can
// say 668 and not 668.000000.
void widgetPic(int shader, float x, float y, float w, float h)
{
    char line[128];
    std::snprintf(line, sizeof(line), "pic %d %g %g %g %g", shader, x, y, w, h);
    g_widgetLog.push_back(line);
}
void widgetBorder(float x, float y, float w, float h, int fill, int hover)
{
    char line[128];
    std::snprintf(line, sizeof(line), "border %g %g %g %g %d %d", x, y, w, h, fill, hover);
    g_widgetLog.push_back(line);
}
// The line holds the text, the position, the two scales and the four colour parts, in that order.
void widgetText(const float* colour, const char* text, float x, float y, float xscale, float yscale)
{
    char line[160];
    std::snprintf(line, sizeof(line), "text %s %g %g %g %g %g %g %g %g", text, x, y, xscale, yscale,
                  colour[0], colour[1], colour[2], colour[3]);
    g_widgetLog.push_back(line);
}

TEST(DeployWidgets, RecordsDrawTheClassCounterSlotAndBorderWidgets)
{
    // Turns a side's index into a team, in the same order as the panel's selection: 0 Specops, 1
    // Terrorists, 2 spectators.
    static const team_t order[3] = {TEAM_ALLIES, TEAM_AXIS, TEAM_SPECTATOR};
    // The numbers stand for shaders: 11 and 12 are the class button's back and its lit overlay, 21
    // and 22 the slot's plain and lit picture. The slot being edited is the primary.
    const vkr_limboWidgets_t widgets = {11,
                                        12,
                                        21,
                                        22,
                                        LIMBO_SLOT_PRIMARY,
                                        widgetTeam,
                                        widgetClass,
                                        widgetCounter,
                                        order,
                                        widgetPic,
                                        widgetBorder,
                                        widgetText};
    // The second data value is the class the button stands for, so it lights up when the selected
    // class is 1.
    vkr_limboButton_t classButton = {668, 274, 32, 22, {0, 1}};
    vkr_limboButton_t counter = {742, 182, 20, 14, {1, 1}};
    vkr_limboButton_t light = {642, 320, 55, 18, {LIMBO_SLOT_PRIMARY}};
    vkr_limboButton_t ok = {642, 388, 86, 18, {}};
    // One row gives the selection, the draw function with its button, and the exact calls
    // expected. The back of a class button comes before its overlay, a spectator gets the unlit
    // pictures, and the counter's text sits 3 right and 8 down from its corner: 742 + 3 = 745 and
    // 182 + 8 = 190.
    struct Case
    {
        const char* what;
        int team, playerClass, count;
        void (*draw)(const vkr_limboWidgets_t*, const vkr_limboButton_t*);
        const vkr_limboButton_t* button;
        std::vector<std::string> log;
    } cases[] = {
        {"selected class",
         TEAM_AXIS,
         1,
         0,
         VKR_LimboClass,
         &classButton,
         {"pic 11 668 274 32 22", "pic 12 668 274 32 22"}},
        {"other class", TEAM_AXIS, 2, 0, VKR_LimboClass, &classButton, {"pic 11 668 274 32 22"}},
        {"class of a spectator",
         TEAM_SPECTATOR,
         1,
         0,
         VKR_LimboClass,
         &classButton,
         {"pic 11 668 274 32 22"}},
        {"counter of the selected team",
         TEAM_AXIS,
         0,
         7,
         VKR_LimboCounter,
         &counter,
         {"text [07] 745 190 0.16 0.2 0.99 0.99 0.99 1"}},
        {"counter of another team",
         TEAM_ALLIES,
         0,
         12,
         VKR_LimboCounter,
         &counter,
         {"text [12] 745 190 0.16 0.2 0.5 0.5 0.5 1"}},
        {"slot being edited",
         TEAM_AXIS,
         0,
         0,
         VKR_LimboWeaponLight,
         &light,
         {"pic 22 642 320 55 18", "border 642 320 55 18 0 0"}},
        {"slot of a spectator",
         TEAM_SPECTATOR,
         0,
         0,
         VKR_LimboWeaponLight,
         &light,
         {"pic 21 642 320 55 18", "border 642 320 55 18 0 0"}},
        {"bordered button", TEAM_AXIS, 0, 0, VKR_LimboBorder, &ok, {"border 642 388 86 18 1 1"}},
    };
    for (const Case& c : cases)
    {
        // The log and the three globals are set before each draw, so no case sees calls or
        // selections of the one before.
        g_widgetLog.clear();
        g_widgetTeam = c.team;
        g_widgetClass = c.playerClass;
        g_widgetCount = c.count;
        c.draw(&widgets, c.button);
        // The whole log is compared, so an extra call or a changed order fails as well as a wrong
        // value.
        EXPECT_EQ(g_widgetLog, c.log) << c.what;
    }
}

} // namespace
} // namespace hudtest
