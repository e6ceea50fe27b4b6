// Animation scripts: parsing the bundled script, each fault, conditions and
// playback on a player state.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bg_animation.h"
#include "bg_gear.h"
#include "bg_weapon_anims.h"
#include "k_math.h"
#include "script_source.h"
#include "syscall_recorder.h"

namespace
{
// Runs the animation script parser and the playback calls against one shared script data block,
// with host calls recorded and script files served from the bundled data directory. Each test
// begins with SetUp, which registers the bundled animation group before a script is parsed,
// because script commands name animations that must already have an index. A parsed script lands
// in the first model's tables, and the playback tests then write conditions for client 3, start an
// animation or event, and read the result back from the player state. Parser faults arrive as
// HostError exceptions whose text carries the script name and line.
animScriptData_t* scriptData;
int soundsRegistered;

// Counts up before returning, so the first sound gets index 1, which is the number the bundled
// fire event is expected to hold. SetUp does not reset the count.
int registerSound(const char* name)
{
    (void)name;
    return ++soundsRegistered;
}

// Holds the script text, the model and a player state for one test, while the large script block
// behind them is allocated once and reused by all tests.
class Animation : public ::testing::Test
{
  protected:
    // The order matters: the file sources must be in place before the group is registered, and the
    // pool must be empty before it is filled. A failed ASSERT here keeps the test body from
    // running.
    void SetUp() override
    {
        recorder::install();
        scriptSource::installWithDataDir({}, KVR_DATA_DIR);
        BG_InitWeaponStrings();
        BG_ClearAnimationPool();
        if (!scriptData)
        {
            scriptData = new animScriptData_t;
        }
        // Clears what the previous test parsed. It has to come before the sound callback is
        // stored, since it would wipe that pointer too.
        memset(scriptData, 0, sizeof(*scriptData));
        scriptData->soundIndex = registerSound;
        // The playback and condition calls take no script data argument, so the block is handed to
        // them through this global.
        globalScriptData = scriptData;
        model = &scriptData->modelInfo[0];
        ASSERT_TRUE(BG_R_RegisterAnimationGroup("animations/human/base_body.aninc", model));
        memset(&ps, 0, sizeof(ps));
        // Conditions are kept per client outside the player state, so this number ties ps to its
        // row in that table. It also selects among the commands of a movement item: with two
        // commands, client 3 takes 3 % 2 = 1, the second.
        ps.clientNum = 3;
    }
    // The parser takes a writable, zero-terminated character pointer, so the text is first copied
    // into a member. That copy stays in place until the next parse or the end of the test.
    void parse(const std::string& text)
    {
        buffer = text;
        BG_AnimParseAnimScript(model, scriptData, "test.script", &buffer[0]);
    }
    void parseBundled()
    {
        // A file that cannot be opened yields an empty string here, and the failure then shows up
        // in the caller's first expectation.
        std::ifstream in(std::string(KVR_DATA_DIR) + "/animations/scripts/human_base.script");
        parse(std::string(std::istreambuf_iterator<char>(in), {}));
    }
    std::string buffer;
    animModelInfo_t* model;
    playerState_t ps;
};

// Looks up the index rather than fixing a number, so the tests do not depend on the order of
// animations in the group file. An unknown name raises a HostError.
int anim(animModelInfo_t* model, const char* name)
{
    return BG_AnimationIndexForString(name, model);
}

TEST_F(Animation, ParsesTheBundledScript)
{
    parseBundled();
    // Movement scripts are indexed by state and then by movement type. Their items are tried in
    // order, so the conditional item stands before the default one.
    const animScript_t& idle = model->scriptAnims[AISTATE_RELAXED][ANIM_MT_IDLE];
    ASSERT_EQ(idle.numItems, 2);
    EXPECT_EQ(idle.items[0]->numConditions, 1);
    EXPECT_EQ(idle.items[0]->conditions[0].index, ANIM_COND_WEAPON);
    // the rifles: MP5/10 8, MAC 10 10, AKSU-74 SD 33, MP5SD 41, AK-47 43, AKSU-74 45, PSG-1 47,
    // M590 48, M76 51
    EXPECT_EQ(idle.items[0]->conditions[0].value[0], (1 << 8) | (1 << 10));
    EXPECT_EQ(idle.items[0]->conditions[0].value[1],
              (1 << (33 - 32)) | (1 << (41 - 32)) | (1 << (43 - 32)) | (1 << (45 - 32)) |
                  (1 << (47 - 32)) | (1 << (48 - 32)) | (1 << (51 - 32)));
    EXPECT_EQ(idle.items[1]->numConditions, 0); // default
    // One command can drive two body parts, each in its own slot; slot 1 carries the torso here.
    EXPECT_EQ(idle.items[1]->commands[0].bodyPart[1], ANIM_BP_TORSO);
    EXPECT_EQ(model->scriptAnims[AISTATE_COMBAT][ANIM_MT_RUN].items[0]->numCommands, 2);
    // Canned animations are indexed by movement type alone, without a state.
    EXPECT_EQ(model->scriptCannedAnims[ANIM_MT_IDLE].numItems, 1);

    const animScript_t& fire = model->scriptEvents[ANIM_ET_FIREWEAPON];
    ASSERT_EQ(fire.numItems, 1);
    const animScriptItem_t* item = fire.items[0];
    ASSERT_EQ(item->numConditions, 2);
    // every weapon but the pistols' define (the Glock and the Beretta, weapon 2)
    EXPECT_EQ(item->conditions[0].value[1] & (1 << (39 - 32)), 0);
    EXPECT_EQ(item->conditions[0].value[0] & (1 << 2), 0);
    EXPECT_NE(item->conditions[0].value[1] & (1 << (43 - 32)), 0);
    EXPECT_EQ(item->conditions[1].index, ANIM_COND_FIRING);
    // Firing is a plain value compared as a number, unlike the weapon condition before it, which
    // is a mask.
    EXPECT_EQ(item->conditions[1].value[0], 1);
    // This is the duration as the script gives it. Playback adds 50, which is why the event test
    // expects a torso timer of 350.
    EXPECT_EQ(item->commands[0].animDuration[0], 300);
    EXPECT_EQ(item->commands[0].soundIndex, 1);
    const animation_t* firing = model->animations[anim(model, "firing_rifle")];
    EXPECT_EQ(firing->initialLerp, 40);
    // walk plays on the legs for its movement type
    EXPECT_EQ(model->animations[anim(model, "walk")]->movetype,
              (1 << ANIM_MT_WALK) | (1 << ANIM_MT_RUN));
}

// The weapon must lie in 0 to 63, since the mask has two words. Weapon 43 reads word 1, bit 11.
bool hasWeapon(const int bits[2], int weapon)
{
    // Compared with zero for inequality, not for being greater: bit 31 of a word is the sign bit,
    // so weapon 31 or 63 would give a negative number.
    return (bits[weapon / 32] & (1 << (weapon % 32))) != 0;
}

// every firearm a bundled gear file hands out is held as its kind: a primary idles with both
// hands (the rifles' item, not the default's prone torso), a pistol fires without the rifle's
// torso
TEST_F(Animation, TheBundledSetsHoldEveryFirearmTheGearOffers)
{
    parseBundled();
    // Points into the parsed items, so it stays meaningful only while no other script is parsed in
    // this test. Item 0 is the rifles' item; item 1 would be the default, which has no conditions.
    const int* rifles =
        model->scriptAnims[AISTATE_RELAXED][ANIM_MT_IDLE].items[0]->conditions[0].value;
    const int* rifleFiring = model->scriptEvents[ANIM_ET_FIREWEAPON].items[0]->conditions[0].value;
    vkr_gearDef_t* def = new vkr_gearDef_t;
    for (const char* gear : {"maps/default.gear", "maps/default_gt2.gear", "maps/default_gt5.gear",
                             "maps/default_gt7.gear"})
    {
        // Starts each gear from zeros, so a weapon offered by the previous file cannot be counted
        // again for this one.
        memset(def, 0, sizeof(*def));
        ASSERT_TRUE(BG_ParseGearDef(gear, gear, def)) << gear;
        int primaries = 0, pistols = 0;
        for (int w = 0; w < VKR_WEAPON_CAPACITY; w++)
        {
            // An empty file name means that the gear does not offer this weapon number.
            if (!def->weaponFile[w][0])
                continue;
            SCOPED_TRACE(std::string(gear) + ": " + def->weaponFile[w]);
            vkr_weaponDef_t spec;
            memset(&spec, 0, sizeof(spec));
            char own[MAX_QPATH], fallback[MAX_QPATH];
            // The spec is needed for its weapon class, which the gear file itself does not give. A
            // weapon without any spec ends the test here.
            ASSERT_NE(BG_ParseGearWeaponSpec("default", def->weaponFile[w], &spec, own, fallback),
                      GEAR_SPEC_NONE);
            // Slot 1 is the primary slot. The class is looked at just for the other slots, so
            // grenades and similar items fall through both branches unchecked.
            if (def->slot[w] == 1)
            {
                EXPECT_TRUE(hasWeapon(rifles, w)) << w;
                primaries++;
            }
            else if (!strcmp(spec.weapClass, "P"))
            {
                EXPECT_FALSE(hasWeapon(rifleFiring, w)) << w;
                pistols++;
            }
        }
        // These counts keep the loop from passing on nothing: a gear with no firearms would
        // otherwise satisfy all the checks above.
        EXPECT_GE(primaries, 7) << gear;
        EXPECT_EQ(pistols, 2) << gear;
    }
    delete def;
}

TEST_F(Animation, MovementPlaybackAndConditions)
{
    parseBundled();
    ps.weapon = 43;
    // Copies the weapon into client 3's conditions. Scripts are matched against that table, not
    // against ps.weapon, so this call has to follow each weapon change and precede playback.
    VKR_AnimUpdatePlayerStateConditions(&ps, 0);
    EXPECT_TRUE(BG_GetConditionBitFlag(3, ANIM_COND_WEAPON, 43));
    // Weapon 43 is in the rifles' mask, so item 0 matches and the same animation goes to both legs
    // and torso.
    EXPECT_EQ(BG_AnimScriptAnimation(&ps, model, ANIM_MT_IDLE, kfalse), 1);
    // The toggle bit flips when an animation starts, so that a restart of the same one is visible.
    // It has to be masked off before comparing with an index.
    EXPECT_EQ(ps.legsAnim & ~ANIM_TOGGLEBIT, anim(model, "alert_idle"));
    EXPECT_EQ(ps.torsoAnim & ~ANIM_TOGGLEBIT, anim(model, "alert_idle"));
    EXPECT_EQ(ps.legsTimer, 0); // movement animations set no timer
    // Playing a movement script also records its movement type as a condition for the client.
    EXPECT_EQ(BG_GetConditionValue(3, ANIM_COND_MOVETYPE, ktrue), ANIM_MT_IDLE);

    // continuing the same animation keeps the toggle bit
    int legs = ps.legsAnim;
    BG_AnimScriptAnimation(&ps, model, ANIM_MT_IDLE, ktrue);
    EXPECT_EQ(ps.legsAnim, legs);

    // a pistol falls through to the default item
    ps.weapon = 39;
    // Without this refresh the table would still hold weapon 43 and the rifles' item would match
    // again.
    VKR_AnimUpdatePlayerStateConditions(&ps, 0);
    BG_AnimScriptAnimation(&ps, model, ANIM_MT_IDLE, kfalse);
    EXPECT_EQ(ps.torsoAnim & ~ANIM_TOGGLEBIT, anim(model, "prone_idle"));

    // QUERY has no run script: ALERT, then COMBAT is used
    ps.aiState = AISTATE_QUERY;
    EXPECT_EQ(BG_AnimScriptAnimation(&ps, model, ANIM_MT_RUN, kfalse), 1);
    EXPECT_EQ(ps.legsAnim & ~ANIM_TOGGLEBIT, anim(model, "walk")); // client 3: command 3 % 2

    // A dead player takes no movement animation, and the result is -1.
    ps.eFlags = EFL_DEAD;
    EXPECT_EQ(BG_AnimScriptAnimation(&ps, model, ANIM_MT_RUN, kfalse), -1);
    // The flag is cleared first so that the next -1 comes from the state number 4 alone.
    ps.eFlags = 0;
    ps.aiState = 4;
    EXPECT_EQ(BG_AnimScriptAnimation(&ps, model, ANIM_MT_RUN, kfalse), -1);
}

TEST_F(Animation, EventPlaybackWithTimers)
{
    parseBundled();
    ps.weapon = 43;
    VKR_AnimUpdatePlayerStateConditions(&ps, 1); // attack held
    // The result speaks for the legs: an event that moves just the torso returns -1 even though it
    // has played and started the torso timer.
    EXPECT_EQ(BG_AnimScriptEvent(&ps, model, ANIM_ET_FIREWEAPON, kfalse, kfalse), -1); // torso only
    // The script's 300 plus the added 50.
    EXPECT_EQ(ps.torsoTimer, 350);

    // legs without duration, torso with 300
    int legsDuration = model->animations[anim(model, "climb_up")]->duration + 50;
    // Force is on because the torso timer from the shot is still at 350 and would block a new
    // animation. The result is the torso's 350, although the legs run for their own length.
    EXPECT_EQ(BG_AnimScriptEvent(&ps, model, ANIM_ET_CLIMB_MOUNT, kfalse, ktrue), 350);
    EXPECT_EQ(ps.legsTimer, legsDuration);
    EXPECT_EQ(ps.torsoTimer, 350);

    ps.eFlags = EFL_DEAD;
    // With the dead flag set even a forced fire event is refused, while the death event still
    // plays.
    EXPECT_EQ(BG_AnimScriptEvent(&ps, model, ANIM_ET_FIREWEAPON, kfalse, ktrue), -1);
    EXPECT_GT(BG_AnimScriptEvent(&ps, model, ANIM_ET_DEATH, kfalse, ktrue), 0);
}

TEST_F(Animation, PlayAnimTimersAndForce)
{
    parseBundled();
    int walk = anim(model, "walk");
    ps.legsTimer = 100;
    // A running legs timer blocks an unforced call, and -1 tells the caller that nothing was
    // started.
    EXPECT_EQ(BG_PlayAnim(&ps, model, walk, ANIM_BP_LEGS, 0, ktrue, kfalse, kfalse), -1);
    // Force overrides the timer. Registration gives walk a duration of 1125, so the call returns
    // 1175.
    EXPECT_EQ(BG_PlayAnim(&ps, model, walk, ANIM_BP_LEGS, 0, ktrue, kfalse, ktrue),
              model->animations[walk]->duration + 50);
    // The torso does play here, but the result again reports the legs, so it is -1.
    EXPECT_EQ(BG_PlayAnim(&ps, model, walk, ANIM_BP_TORSO, 0, ktrue, kfalse, ktrue), -1);
    // An index past the model's animations is turned away with -1, whereas looking up index -1
    // further down raises an error.
    EXPECT_EQ(BG_PlayAnim(&ps, model, 999, ANIM_BP_LEGS, 0, ktrue, kfalse, ktrue), -1);
    BG_ClearAnimTimer(&ps, ANIM_BP_BOTH);
    EXPECT_EQ(ps.legsTimer + ps.torsoTimer, 0);
    EXPECT_STREQ(BG_GetAnimString(model, walk), "walk");
    EXPECT_THROW(BG_GetAnimationForIndex(model, -1), HostError);
    // Asks which animation the script would pick, without playing it.
    EXPECT_EQ(BG_GetAnimScriptAnimation(3, model, AISTATE_RELAXED, ANIM_MT_WALK), walk);
    // Lookup by name ignores case, and an unknown name raises an error instead of returning null.
    EXPECT_EQ(BG_AnimationForString("WALK", model), model->animations[walk]);
    EXPECT_THROW(BG_AnimationForString("fly", model), HostError);
    // The event query takes no model. It finds one through the character of the player's team and
    // class, and the zeroed ps gives class 0.
    BG_GetCharacter(TEAM_AXIS, 0)->animModelInfo = model;
    ps.persistant[PERS_TEAM] = TEAM_AXIS;
    EXPECT_EQ(BG_GetAnimScriptEvent(&ps, ANIM_ET_DEATH), anim(model, "death_forward"));
    // The character table is global and outlives this test, so the borrowed pointer is taken out
    // again.
    BG_GetCharacter(TEAM_AXIS, 0)->animModelInfo = nullptr;
}

namespace
{
// One call of the listener: the body part, the number it held before and the number stored now.
struct Assignment
{
    int part, previous, animation;
};
// Kept at file scope because the listener is a plain function pointer with no room for a context
// argument.
std::vector<Assignment> assignments;

void recordAssignment(playerState_t* ps, animModelInfo_t* model, animBodyPart_t part, int previous,
                      int animation)
{
    (void)ps;
    (void)model;
    assignments.push_back({(int)part, previous, animation});
}
} // namespace

// the listener hears the numbers the player state holds, toggle bit included
TEST_F(Animation, PlayAnimTellsTheListenerTheNumbersAsStored)
{
    parseBundled();
    const int walk = anim(model, "walk");
    const int run = anim(model, "run");
    assignments.clear();
    // Hooked after parsing, so just the assignments made by the two calls below are recorded.
    scriptData->animationAssigned = recordAssignment;
    ps.legsAnim = 5;
    // Legs start without the toggle bit and torso with it, so one call shows the bit being set on
    // one part and cleared on the other.
    ps.torsoAnim = 6 | ANIM_TOGGLEBIT;
    // Playing on both parts makes two assignments, legs first and then torso; the call after it
    // adds the third.
    BG_PlayAnim(&ps, model, walk, ANIM_BP_BOTH, 0, ktrue, kfalse, ktrue);
    BG_PlayAnim(&ps, model, run, ANIM_BP_LEGS, 0, ktrue, kfalse, ktrue);
    // Unhooked before the first ASSERT, which may leave the test early.
    scriptData->animationAssigned = nullptr;
    ASSERT_EQ(assignments.size(), 3u);
    EXPECT_EQ(assignments[0].part, ANIM_BP_LEGS);
    EXPECT_EQ(assignments[0].previous, 5);
    EXPECT_EQ(assignments[0].animation, walk | ANIM_TOGGLEBIT);
    EXPECT_EQ(assignments[1].part, ANIM_BP_TORSO);
    EXPECT_EQ(assignments[1].previous, 6 | ANIM_TOGGLEBIT);
    EXPECT_EQ(assignments[1].animation, walk);
    // The third record starts from what the first one stored, toggle bit included, so the run goes
    // back to a number without the bit.
    EXPECT_EQ(assignments[2].previous, walk | ANIM_TOGGLEBIT);
    EXPECT_EQ(assignments[2].animation, run);
    EXPECT_EQ(ps.legsAnim, run);
    EXPECT_EQ(ps.torsoAnim, walk);
}

// a duration from the file near the int range: the added 50 ms hold at its top
TEST_F(Animation, PlayAnimDurationIsHeldToTheIntRange)
{
    parseBundled();
    const int walk = anim(model, "walk");
    const int kept = model->animations[walk]->duration;
    // 2147483637 plus 50 would pass the largest int by 40. The sum must stop at the limit, since a
    // wrapped one would be a negative timer.
    model->animations[walk]->duration = 2147483647 - 10;
    EXPECT_EQ(BG_PlayAnim(&ps, model, walk, ANIM_BP_LEGS, 0, ktrue, kfalse, ktrue), 2147483647);
    EXPECT_EQ(ps.legsTimer, 2147483647);
    model->animations[walk]->duration = kept;
}

TEST_F(Animation, ConditionTable)
{
    // With ktrue on both calls the weapon goes in as a number and comes back as that number,
    // although weapon conditions are also answered as bit flags.
    BG_UpdateConditionValue(5, ANIM_COND_WEAPON, 40, ktrue);
    EXPECT_EQ(BG_GetConditionValue(5, ANIM_COND_WEAPON, ktrue), 40);
    BG_UpdateConditionValue(5, ANIM_COND_HEALTH_LEVEL, 2, ktrue);
    EXPECT_EQ(BG_GetConditionValue(5, ANIM_COND_HEALTH_LEVEL, kfalse), 2);
    // Firing is a plain value without bits, so asking for one of its flags is an error and not a
    // false answer.
    EXPECT_THROW(BG_GetConditionBitFlag(5, ANIM_COND_FIRING, 0), HostError);
    BG_UpdateConditionValue(99, ANIM_COND_WEAPON, 3, ktrue); // no such client: ignored
    // Each character is weighted by its position plus 119, giving 11543 + 11760 = 23303.
    EXPECT_EQ(BG_StringHashValue_Lwr("ab"), 97 * 119 + 98 * 120);
}

TEST_F(Animation, ParseFaults)
{
    struct
    {
        const char* text;
        const char* message;
    } cases[] = {
        {"events pain {\n animations",
         "BG_AnimParseAnimScript: unexpected 'animations': (test.script, line 2)"},
        {"animations\nwalk", "BG_AnimParseAnimScript: expected 'state': (test.script, line 2)"},
        {"animations state\n",
         "BG_AnimParseAnimScript: expected state type: (test.script, line 2)"},
        {"animations state BORED {",
         "BG_IndexForString: unknown token 'BORED': (test.script, line 1)"},
        {"animations state RELAXED x",
         "BG_AnimParseAnimScript: expected '{': (test.script, line 1)"},
        {"events\n}", "BG_AnimParseAnimScript: unexpected '}': (test.script, line 2)"},
        {"events { }", "BG_AnimParseAnimScript: unexpected '{': (test.script, line 1)"},
        {"events pain {\n \"default\" { both walk } }",
         "BG_AnimParseAnimScript: internal error: (test.script, line 2)"},
        {"events pain {\n weapons , { both walk } }",
         "BG_AnimParseAnimScript: unexpected end of condition: (test.script, line 2)"},
        {"events pain {\n weapons AND x { both walk } }",
         "BG_AnimParseAnimScript: unexpected 'AND': (test.script, line 2)"},
        {"events pain {\n leaning\n", "BG_AnimParseAnimScript: expected condition value, found end "
                                      "of line: (test.script, line 3)"},
        {"events pain { default { legs nothing } }",
         "BG_AnimationIndexForString: unknown index 'nothing' for animation group "
         "'animations/human/base_body.aninc': (test.script, line 1)"},
        {"events pain { default { legs walk sound a.wav } }",
         "BG_ParseCommands: wav files not supported, only sound scripts: (test.script, line 1)"},
        {"events pain { default { legs walk volume 3 } }",
         "BG_ParseCommands: unknown parameter 'volume': (test.script, line 1)"},
        {"set weapons x\n",
         "BG_AnimParseAnimScript: expected '=', found end of line: (test.script, line 2)"},
        {"set weapons x y",
         "BG_AnimParseAnimScript: expected '=', found 'y': (test.script, line 1)"},
        // a plain-value condition has no names to list
        {"set underwater x = y", "BG_IndexForString: unknown token 'y': (test.script, line 1)"},
        {"events pain { default { legs walk",
         "BG_AnimParseAnimScript: unexpected end of file: test.script: (test.script, line 1)"},
        // the script's control bytes do not reach the error
        {"animations state \"BO\x1b[2JRED\r\" {",
         "BG_IndexForString: unknown token 'BO[2JRED': (test.script, line 1)"},
        {"set weapons x \"\x07y\x7f\"",
         "BG_AnimParseAnimScript: expected '=', found 'y': (test.script, line 1)"},
    };
    // The message for an unknown animation quotes this field, so it has to hold the expected name.
    strcpy(model->animationGroup, "animations/human/base_body.aninc");
    for (const auto& c : cases)
    {
        try
        {
            parse(c.text);
            // Records the missing fault without leaving the loop, so the remaining cases still
            // run.
            ADD_FAILURE() << "no fault for: " << c.text;
        }
        catch (const HostError& e)
        {
            EXPECT_STREQ(e.what(), c.message) << c.text;
        }
    }
}

// An item without commands is part of the grammar: it loads, and playing it
// sets nothing, whether its block is empty or missing.
TEST_F(Animation, AnItemWithoutCommandsLoadsAndPlaysNothing)
{
    // The first two texts give an event with an empty and with a missing block; the third gives a
    // movement script. All the queries run for each text, so a script that is absent must also
    // answer -1.
    for (const char* text : {"events pain { default { } }", "events pain { default\n }",
                             "animations state RELAXED { idle { default { } } }"})
    {
        parse(text);
        memset(&ps, 0, sizeof(ps));
        ps.clientNum = 3;
        // Marker values without meaning as animations: they must survive, which shows that nothing
        // was stored, not even a zero.
        ps.legsAnim = 7;
        ps.torsoAnim = 9;
        // Forced, so a running timer cannot be the reason for the -1.
        EXPECT_EQ(BG_AnimScriptEvent(&ps, model, ANIM_ET_PAIN, kfalse, ktrue), -1) << text;
        EXPECT_EQ(BG_AnimScriptAnimation(&ps, model, ANIM_MT_IDLE, kfalse), -1) << text;
        EXPECT_EQ(BG_GetAnimScriptAnimation(3, model, AISTATE_RELAXED, ANIM_MT_IDLE), -1) << text;
        EXPECT_EQ(ps.legsAnim, 7) << text;
        EXPECT_EQ(ps.torsoAnim, 9) << text;
        EXPECT_EQ(ps.legsTimer, 0) << text;
    }
}

TEST_F(Animation, Limits)
{
    std::string defines;
    // Seventeen defines are one too many; the next text shows that sixteen are within the count.
    for (int i = 0; i < 17; i++)
    {
        defines += "set weapons d" + std::to_string(i) + " = Glock\n";
    }
    EXPECT_THROW(parse(defines), HostError);

    std::string longNames;
    for (int i = 0; i < 16; i++)
    {
        // Sixteen names of 700 characters need over 11200 bytes, so the string buffer runs out
        // while the number of defines is still allowed. The letter changes with i to keep the
        // names distinct.
        longNames += "set movetype " + std::string(700, 'a' + i) + " = walk\n";
    }
    try
    {
        parse(longNames);
        FAIL();
    }
    catch (const HostError& e)
    {
        // Compares the start of the message alone, leaving the text after it free.
        EXPECT_EQ(std::string(e.what()).rfind("BG_CopyStringIntoBuffer: out of buffer space", 0),
                  0u);
    }

    std::string conditions = "events pain {";
    for (int i = 0; i < 22; i++)
    {
        // Repeats one valid condition, so the fault can come from the number of conditions and not
        // from an unknown word.
        conditions += " firing";
    }
    EXPECT_THROW(parse(conditions + " { legs walk } }"), HostError);

    std::string commands = "events pain { default {";
    for (int i = 0; i < 9; i++)
    {
        commands += "\n legs walk";
    }
    EXPECT_THROW(parse(commands + " } }"), HostError);
}

// an item holds 8 commands; the fault comes only when a ninth begins
TEST_F(Animation, AnItemTakesEightCommandsAndRefusesTheNinth)
{
    struct
    {
        int commands;
        bool accepted;
    } cases[] = {{7, true}, {8, true}, {9, false}};
    for (const auto& c : cases)
    {
        // Called again by hand so that each count starts from cleared script data; otherwise items
        // from the previous case could be left in the pain event.
        SetUp();
        std::string text = "events pain { default {";
        for (int i = 0; i < c.commands; i++)
        {
            // Each command gets its own duration, which identifies it later: with eight commands
            // the last one must hold 107.
            text += "\n legs walk duration " + std::to_string(100 + i);
        }
        text += "\n }\n}\n";
        if (!c.accepted)
        {
            try
            {
                parse(text);
                ADD_FAILURE() << c.commands << " commands accepted";
            }
            catch (const HostError& e)
            {
                EXPECT_STREQ(e.what(), "BG_ParseCommands: exceeded maximum number of animations "
                                       "(8): (test.script, line 10)");
            }
            continue;
        }
        parse(text);
        const animScript_t& pain = model->scriptEvents[ANIM_ET_PAIN];
        ASSERT_EQ(pain.numItems, 1) << c.commands;
        const animScriptItem_t* item = pain.items[0];
        ASSERT_EQ(item->numCommands, c.commands);
        // the last command is whole: its own duration, nothing from a spare slot
        const animScriptCommand_t& last = item->commands[c.commands - 1];
        EXPECT_EQ(last.bodyPart[0], ANIM_BP_LEGS);
        EXPECT_EQ(last.animIndex[0], anim(model, "walk"));
        EXPECT_EQ(last.animDuration[0], 100 + c.commands - 1);
    }
}
} // namespace

// The client predicts these events: the variant comes from the player's seed,
// the same on both sides, and the seed itself is left alone.
TEST_F(Animation, EventVariantComesFromThePlayersSeed)
{
    // Two commands in one default item are the two variants to choose from.
    parse("events\ndeath\n{\n\tdefault\n\t{\n\t\tboth death_forward\n\t\tboth "
          "death_backward\n\t}\n}\n");
    int forward = anim(model, "death_forward");
    int backward = anim(model, "death_backward");
    ASSERT_GE(forward, 0);
    ASSERT_GE(backward, 0);
    bool seen[2] = {false, false};
    for (int seed : {1, 2, 3, 77, 1000, 4242, 65535})
    {
        // K_rand advances the seed it is given, so the expected draw is made on a copy.
        int copy = seed;
        // Made unsigned so that the remainder is 0 or 1 even for a negative draw.
        unsigned draw = (unsigned)K_rand(&copy);
        // An even draw takes the first command and an odd draw the second.
        int want = (draw % 2) ? backward : forward;
        seen[draw % 2] = true;
        memset(&ps, 0, sizeof(ps));
        ps.clientNum = 3;
        ps.eFlags = EFL_DEAD;
        // This stat slot carries the seed that the event code reads.
        ps.stats[7] = seed;
        BG_AnimScriptEvent(&ps, model, ANIM_ET_DEATH, kfalse, ktrue);
        EXPECT_EQ(ps.legsAnim & ~ANIM_TOGGLEBIT, want) << seed;
        // Playing the event must leave the seed as it was, so a repeated prediction draws the same
        // variant.
        EXPECT_EQ(ps.stats[7], seed);
    }
    // Guards the seed list itself: if all draws were even, the loop would never test the second
    // variant.
    EXPECT_TRUE(seen[0] && seen[1]) << "both variants are reachable";
}
