// The movement's calls on its current record: weapon animations with the
// toggle bit, reload animations by skill, the event ring, the animation
// conditions and animation script events through the character's model.
#include <gtest/gtest.h>

#include <cstring>

#include "bg_characters.h"
#include "bg_pmove.h"
#include "bg_pmove_calls.h"
#include "bg_weapon_anims.h"
#include "weapon_anim_events_model.h"

namespace
{
// Runs the movement's weapon animation, reload, event and animation condition calls against a
// small player record built for each test. The fixture zeroes a player state, its extension, the
// command block and the skill array, links them together and makes the block current through the
// global pm. The PM_ calls take no record, so they work on whatever pm points to, and the tests
// read the outcome back from ps. The derived fixture adds a character with a loaded model, because
// the BG_ script calls need model information and are handed their record as an argument instead.
class PmoveRecord : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        memset(&ps, 0, sizeof(ps));
        memset(&pmext, 0, sizeof(pmext));
        memset(&pmv, 0, sizeof(pmv));
        memset(skill, 0, sizeof(skill));
        pmv.ps = &ps;
        pmv.pmext = &pmext;
        pmv.skill = skill;
        pmv.cmd.weapon = 43;
        ps.weapon = 43;
        ps.clientNum = 5;
        pm = &pmv;
    }
    void TearDown() override { pm = nullptr; }
    playerState_t ps;
    pmoveExt_t pmext;
    pmove_t pmv;
    int skill[SK_NUM_SKILLS];
};

struct WeaponAnimCase
{
    const char* name;
    bool start; // PM_StartWeaponAnim, else PM_ContinueWeaponAnim
    // Value of ps.weapAnim before the call, toggle bit included; after is compared the same way,
    // so each row also fixes the state of the bit.
    int before;
    int anim;
    int pmType;
    int timer;
    // Weapon number in the command, not the one in the player state. With 0 here both calls leave
    // weapAnim as it was, although ps.weapon is still 43.
    int cmdWeapon;
    int after;
};

// A start flips the toggle bit relative to the old value and then puts in the new animation.
// WEAP_IDLE1 is 0 and the bit is 512, so the first row goes from 512 to 0 and the second from 0 to
// WEAP_RELOAD1 + 512.
const WeaponAnimCase weaponAnimCases[] = {
    {"start flips the toggle bit off", true, WEAP_IDLE1 | ANIM_TOGGLEBIT, WEAP_IDLE1, PM_NORMAL, 0,
     43, WEAP_IDLE1},
    {"start flips the toggle bit on", true, WEAP_IDLE1, WEAP_RELOAD1, PM_NORMAL, 0, 43,
     WEAP_RELOAD1 | ANIM_TOGGLEBIT},
    {"continue leaves a playing animation", false, WEAP_IDLE1 | ANIM_TOGGLEBIT, WEAP_IDLE1,
     PM_NORMAL, 0, 43, WEAP_IDLE1 | ANIM_TOGGLEBIT},
    {"continue starts another animation", false, WEAP_IDLE1 | ANIM_TOGGLEBIT, WEAP_ATTACK1,
     PM_NORMAL, 0, 43, WEAP_ATTACK1},
    {"spectators still start", true, WEAP_IDLE1, WEAP_RAISE, PM_SPECTATOR, 0, 43,
     WEAP_RAISE | ANIM_TOGGLEBIT},
    {"no weapon in the command", true, WEAP_IDLE1, WEAP_RAISE, PM_NORMAL, 0, 0, WEAP_IDLE1},
    {"no weapon in the command, continue", false, WEAP_IDLE1, WEAP_RAISE, PM_NORMAL, 0, 0,
     WEAP_IDLE1},
    {"dead player", true, WEAP_IDLE1, WEAP_RAISE, PM_DEAD, 0, 43, WEAP_IDLE1},
    {"animation timer running", true, WEAP_IDLE1, WEAP_RAISE, PM_NORMAL, 10, 43, WEAP_IDLE1},
    {"animation timer running, continue", false, WEAP_IDLE1, WEAP_RAISE, PM_NORMAL, 10, 43,
     WEAP_IDLE1},
};

TEST_F(PmoveRecord, WeaponAnimationsFollowTheCurrentRecord)
{
    for (const WeaponAnimCase& c : weaponAnimCases)
    {
        SCOPED_TRACE(c.name);
        // Every input a row varies is written again here, since all rows share one record and
        // would otherwise inherit the previous row's result.
        ps.weapAnim = c.before;
        ps.pm_type = c.pmType;
        pmext.weapAnimTimer = c.timer;
        pmv.cmd.weapon = c.cmdWeapon;
        if (c.start)
        {
            PM_StartWeaponAnim(c.anim);
        }
        else
        {
            PM_ContinueWeaponAnim(c.anim);
        }
        EXPECT_EQ(ps.weapAnim, c.after);
    }
}

// The animation number alone can't show a restart of the same animation. From a zeroed record the
// first start gives WEAP_ATTACK1 with the bit set, the second gives it with the bit clear, so the
// two values differ while the masked numbers agree.
TEST_F(PmoveRecord, SameAnimationStartedTwiceIsSeenAsANewStart)
{
    PM_StartWeaponAnim(WEAP_ATTACK1);
    int first = ps.weapAnim;
    PM_StartWeaponAnim(WEAP_ATTACK1);
    EXPECT_EQ(first & ~ANIM_TOGGLEBIT, ps.weapAnim & ~ANIM_TOGGLEBIT);
    EXPECT_NE(first, ps.weapAnim);
}

TEST_F(PmoveRecord, ReloadAnimationsReadTheLightWeaponsSkill)
{
    // the Luger (2) reloads fast from light weapons level 2
    EXPECT_EQ(PM_ReloadAnimForWeapon(2), WEAP_RELOAD1);
    // A reload with rounds left is chosen separately from an empty one: weapon 2 uses WEAP_RELOAD3
    // at level 0 and at level 2, while weapon 3 moves from WEAP_RELOAD1 to WEAP_RELOAD2.
    EXPECT_EQ(PM_NonemptyReloadAnimForWeapon(2), WEAP_RELOAD3);
    EXPECT_EQ(PM_NonemptyReloadAnimForWeapon(3), WEAP_RELOAD1);
    skill[SK_LIGHT_WEAPONS] = 2;
    EXPECT_EQ(PM_ReloadAnimForWeapon(2), WEAP_RELOAD2);
    EXPECT_EQ(PM_NonemptyReloadAnimForWeapon(2), WEAP_RELOAD3);
    EXPECT_EQ(PM_NonemptyReloadAnimForWeapon(3), WEAP_RELOAD2);
    // Weapons 43 and 62 keep their fixed animations even with the skill at 2.
    EXPECT_EQ(PM_ReloadAnimForWeapon(43), WEAP_RELOAD1);
    EXPECT_EQ(PM_ReloadAnimForWeapon(62), WEAP_RELOAD3);
    // a record without skills counts as level 0
    pmv.skill = nullptr;
    EXPECT_EQ(PM_ReloadAnimForWeapon(2), WEAP_RELOAD1);
}

TEST_F(PmoveRecord, EventsGoIntoTheRingOfTheCurrentPlayer)
{
    // Starting at 3 makes the second event wrap: sequence 3 lands in slot 3 and sequence 4 in slot
    // 0 of the four-slot ring. The sequence itself is not wrapped and ends at 5.
    ps.eventSequence = 3;
    PM_AddEvent(EV_JUMP);
    PM_AddEventExt(EV_FOOTSTEP, 17);
    EXPECT_EQ(ps.eventSequence, 5);
    EXPECT_EQ(ps.events[3], EV_JUMP);
    EXPECT_EQ(ps.eventParms[3], 0);
    EXPECT_EQ(ps.events[0], EV_FOOTSTEP);
    EXPECT_EQ(ps.eventParms[0], 17);
}

class AnimatedPmove : public PmoveRecord
{
  protected:
    void SetUp() override
    {
        // The base set-up has to run first, because it zeroes pmv and would wipe a character
        // pointer set earlier.
        PmoveRecord::SetUp();
        model = animFixture::loadHumanModel();
        ASSERT_NE(model, nullptr);
        memset(&character, 0, sizeof(character));
        character.animModelInfo = model;
        pmv.character = &character;
    }
    animModelInfo_t* model;
    bg_character_t character;
};

TEST_F(AnimatedPmove, ConditionsComeFromTheGivenRecord)
{
    // the step refreshes conditions before it makes its record current
    pm = nullptr;
    ps.weapon = 44;
    ps.eFlags = EFL_MG42_ACTIVE;
    ps.viewangles[0] = 10;
    // A view height equal to the crouch height is what should raise bit 0x10 in eFlags; the second
    // pass uses 40 against 16 and expects it clear.
    ps.viewheight = 16;
    ps.crouchViewHeight = 16;
    pmv.cmd.buttons = BUTTON_ATTACK;
    BG_AnimUpdatePlayerStateConditions(&pmv);
    EXPECT_EQ(animFixture::weaponCondition(5), 44);
    EXPECT_EQ(animFixture::mountedCondition(5), 1);
    EXPECT_EQ(animFixture::underhandCondition(5), 1);
    EXPECT_EQ(animFixture::firingCondition(5), 1);
    EXPECT_NE(ps.eFlags & 0x10, 0);

    // The conditions are stored per client number and outlive the call, so the second pass checks
    // that they are also taken back, not just set.
    ps.eFlags = 0;
    ps.viewheight = 40;
    ps.viewangles[0] = -5;
    pmv.cmd.buttons = 0;
    BG_AnimUpdatePlayerStateConditions(&pmv);
    EXPECT_EQ(animFixture::mountedCondition(5), 0);
    EXPECT_EQ(animFixture::underhandCondition(5), 0);
    EXPECT_EQ(animFixture::firingCondition(5), 0);
    EXPECT_EQ(ps.eFlags & 0x10, 0);
}

TEST_F(AnimatedPmove, EventPlaysThroughTheCharactersModel)
{
    ASSERT_EQ(BG_PM_AnimModelInfo(&pmv), model);
    // legs climb_up, torso alert_idle for 300
    int result =
        BG_AnimScriptEvent(&ps, BG_PM_AnimModelInfo(&pmv), ANIM_ET_CLIMB_MOUNT, kfalse, kfalse);
    // The scripted 300 plus 50 gives 350, which is also what the torso timer holds; the legs get
    // the same 50 on top of the clip's own length.
    EXPECT_EQ(result, 350);
    EXPECT_EQ(ps.legsAnim, animFixture::animationIndex(model, "climb_up") | ANIM_TOGGLEBIT);
    EXPECT_EQ(ps.legsTimer, animFixture::animationDuration(model, "climb_up") + 50);
    EXPECT_EQ(ps.torsoAnim, animFixture::animationIndex(model, "alert_idle") | ANIM_TOGGLEBIT);
    EXPECT_EQ(ps.torsoTimer, 350);

    // The event left both timers running, so they are cleared before the idle animation is asked
    // for.
    ps.legsTimer = ps.torsoTimer = 0;
    EXPECT_EQ(BG_AnimScriptAnimation(&ps, BG_PM_AnimModelInfo(&pmv), ANIM_MT_IDLE, ktrue), 1);
}

// A null character yields null model information, and both script calls answer that with -1 and
// leave the legs and torso animations untouched.
TEST_F(AnimatedPmove, PlayerWithoutCharacterPlaysNothing)
{
    pmv.character = nullptr;
    EXPECT_EQ(BG_PM_AnimModelInfo(&pmv), nullptr);
    EXPECT_EQ(
        BG_AnimScriptEvent(&ps, BG_PM_AnimModelInfo(&pmv), ANIM_ET_CLIMB_MOUNT, kfalse, ktrue), -1);
    EXPECT_EQ(BG_AnimScriptAnimation(&ps, BG_PM_AnimModelInfo(&pmv), ANIM_MT_IDLE, ktrue), -1);
    EXPECT_EQ(ps.legsAnim, 0);
    EXPECT_EQ(ps.torsoAnim, 0);
}
} // namespace
