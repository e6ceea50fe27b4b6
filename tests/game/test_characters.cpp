// Animation groups, character files and the character pool.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "bg_characters.h"
#include "bg_weapon_anims.h"
#include "script_source.h"
#include "syscall_recorder.h"

namespace
{
// Checks how animation group files, character files and the character pool are read and filled,
// using the bundled data or small texts served from memory. SetUp empties both global pools and
// gives each test a zeroed model, so the counts and shared entries seen in a test come from that
// test. Group parsing writes into entries of a shared animation pool, and the model just points at
// them; several tests rely on this to see one group change another's values. Parse faults here
// return false and print one line, which the tests read back through lastPrint.
class Characters : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        recorder::install();
        scriptSource::installWithDataDir({}, KVR_DATA_DIR);
        BG_ClearAnimationPool();
        BG_ClearCharacterPool();
        model = new animModelInfo_t;
        memset(model, 0, sizeof(*model));
    }
    void TearDown() override { delete model; }
    std::string lastPrint() const
    {
        // The empty case is handled first because back() on an empty container is undefined.
        return recorder::prints().empty() ? "" : recorder::prints().back();
    }
    animModelInfo_t* model;
};

TEST_F(Characters, ReadsTheBundledCharacterAndItsGroup)
{
    bg_characterDef_t def;
    memset(&def, 0, sizeof(def));
    ASSERT_TRUE(BG_ParseCharacterFile("characters/temperate/axis/soldier.char", &def));
    EXPECT_STREQ(def.animationGroup, "animations/human/base_body.aninc");
    EXPECT_STREQ(def.hudheadskin, "models/players/hud/axis_soldier.skin");

    ASSERT_TRUE(BG_R_RegisterAnimationGroup(def.animationGroup, model));
    // Counts the animations of all the group's mdx files together, since one group can name
    // several; entry 8 comes from death.mdx.
    EXPECT_EQ(model->numAnimations, 10);
    EXPECT_EQ(model->version, 3);
    EXPECT_TRUE(model->isSkeletal);
    const animation_t* walk = model->animations[1];
    EXPECT_STREQ(walk->mdxFileName, "animations/human/base/body.mdx");
    EXPECT_EQ(walk->firstFrame, 40);
    EXPECT_EQ(walk->frameLerp, 41); // 1000 / 24
    EXPECT_EQ(walk->moveSpeed, 90);
    // First lerp, then one lerp for each of 24 frames, then the blend time: 41 + 984 + 100 = 1125.
    EXPECT_EQ(walk->duration, 41 + 41 * 24 + 100);
    EXPECT_EQ(walk->nameHash, (int)BG_StringHashValue("walk"));
    EXPECT_EQ(model->animations[4]->flags, ANIMFL_LADDERANIM);
    // The same ladder flag as the entry before, plus the reversed flag.
    EXPECT_EQ(model->animations[5]->flags, ANIMFL_LADDERANIM | ANIMFL_REVERSED);
    const animation_t* firing = model->animations[6];
    EXPECT_EQ(firing->flags, ANIMFL_FIRINGANIM);
    EXPECT_EQ(firing->initialLerp, 40);
    // 33 + 198 + 50 = 281. The length is worked out with the lerp of 33, so it does not follow the
    // later value of 40.
    EXPECT_EQ(firing->duration, 33 + 33 * 6 + 50); // before the initial lerp changed
    EXPECT_STREQ(model->animations[8]->mdxFileName, "animations/human/base/death.mdx");
    // Both parsers must close their source when they finish.
    EXPECT_EQ(scriptSource::openSources(), 0);
}

TEST_F(Characters, AnimationRules)
{
    // The numbers after a name are first frame, frame count, loop frames, fps, move speed, blend
    // and reversed.
    scriptSource::install(
        {{"a.aninc",
          "animgroup { animfile \"x.mdx\" { Firing_Rifle 0 1 0 0 0 0 0 still 0 1 1 30 0 0 0 } "},
         {"b.aninc", "animgroup { animfile \"X.MDX\" { firing_rifle 5 2 0 10 0 0 0 } }"}});
    ASSERT_TRUE(BG_R_RegisterAnimationGroup("a.aninc", model)); // no closing brace
    const animation_t* firing = model->animations[0];
    EXPECT_STREQ(firing->name, "firing_rifle");
    // Counting fps 0 as 1 avoids a division by zero and gives 1000 / 1.
    EXPECT_EQ(firing->frameLerp, 1000); // fps 0 counts as 1
    // 1000 / 30, cut down.
    EXPECT_EQ(model->animations[1]->frameLerp, 33);

    // a second group naming the same file and animation shares the entry
    animModelInfo_t* other = new animModelInfo_t;
    memset(other, 0, sizeof(*other));
    ASSERT_TRUE(BG_R_RegisterAnimationGroup("b.aninc", other));
    // The match ignores case in both the file name and the animation name.
    EXPECT_EQ(other->animations[0], firing);
    // Reading the second group overwrites the shared entry, so the first model sees the new values
    // as well: frame 5 and 1000 / 10 = 100.
    EXPECT_EQ(firing->firstFrame, 5);
    EXPECT_EQ(firing->frameLerp, 100);
    delete other;
}

TEST_F(Characters, GroupFaults)
{
    // Each text stops at a different stage of the grammar. The number lists break off inside the
    // fields or after the last one, which separates a missing field from a missing closing brace
    // within the list.
    struct
    {
        const char* text;
        const char* message;
    } cases[] = {
        {"group {", "expected 'animgroup'"},
        {"animgroup (", "expected '{'"},
        {"animgroup { file", "unknown token 'file'"},
        {"animgroup { animfile", "expected mdx filename"},
        {"animgroup { animfile x (", "expected '{'"},
        {"animgroup { animfile x { walk 1 2 3", "expected fps integer"},
        {"animgroup { animfile x { walk 1 2 3 4 5 6", "expected reversed integer"},
        {"animgroup { animfile x { walk 1 2 3 4 5 6 0", "unexpected EOF"},
    };
    for (const auto& c : cases)
    {
        recorder::clear();
        scriptSource::install({{"bad.aninc", c.text}});
        memset(model, 0, sizeof(*model));
        EXPECT_FALSE(BG_R_RegisterAnimationGroup("bad.aninc", model)) << c.text;
        EXPECT_EQ(lastPrint(), std::string("^1ERROR: bad.aninc, line 1: ") + c.message + "\n");
        // A failed parse has to close its source too.
        EXPECT_EQ(scriptSource::openSources(), 0);
    }
    // A missing file fails in the same way, with false.
    EXPECT_FALSE(BG_R_RegisterAnimationGroup("none.aninc", model));
}

// a fault keeps the values stored before it, also in an entry another group shares
TEST_F(Characters, AFaultKeepsTheValuesReadBeforeIt)
{
    // The first group stores 1000 / 20 = 50 as the lerp. The second names the same animation in
    // capitals and breaks off before fps.
    scriptSource::install({{"a.aninc", "animgroup { animfile m.mdx { idle 1 2 3 20 4 5 0 } }"},
                           {"b.aninc", "animgroup { animfile m.mdx { IDLE 7 8 9"}});
    ASSERT_TRUE(BG_R_RegisterAnimationGroup("a.aninc", model));
    const animation_t* idle = model->animations[0];
    auto other = std::make_unique<animModelInfo_t>();
    memset(other.get(), 0, sizeof(*other));
    EXPECT_FALSE(BG_R_RegisterAnimationGroup("b.aninc", other.get()));
    EXPECT_EQ(lastPrint(), "^1ERROR: b.aninc, line 1: expected fps integer\n");
    EXPECT_EQ(idle->firstFrame, 7);
    EXPECT_EQ(idle->numFrames, 8);
    EXPECT_EQ(idle->loopFrames, 9);
    EXPECT_EQ(idle->frameLerp, 50); // not reached: the first group's value stays
    EXPECT_EQ(idle->animBlend, 5);
}

TEST_F(Characters, AnimationLimits)
{
    // One animation more than a model can hold; the first 512 stay registered when the last is
    // refused.
    std::string text = "animgroup { animfile many {";
    for (int i = 0; i < 513; i++)
    {
        text += " a" + std::to_string(i) + " 0 1 0 10 0 0 0";
    }
    scriptSource::install({{"many.aninc", text}});
    EXPECT_FALSE(BG_R_RegisterAnimationGroup("many.aninc", model));
    EXPECT_EQ(model->numAnimations, 512);
    EXPECT_EQ(lastPrint(), "^1ERROR: many.aninc, line 1: more than 512 animations\n");

    // the shared pool of 2560 entries runs out over several models
    std::map<std::string, std::string> groups;
    for (int f = 0; f < 6; f++)
    {
        // Each group has its own file name, so no entries are shared and each group takes 500 new
        // ones.
        std::string g = "animgroup { animfile f" + std::to_string(f) + " {";
        for (int i = 0; i < 500; i++)
        {
            g += " a" + std::to_string(i) + " 0 1 0 10 0 0 0";
        }
        groups["g" + std::to_string(f)] = g + " } }";
    }
    scriptSource::install(groups);
    // The first half of this test has used 512 entries. Left in the pool, they would let just four
    // groups load instead of five.
    BG_ClearAnimationPool();
    int loaded = 0;
    for (int f = 0; f < 6; f++)
    {
        // Reusing the model without this would hit its own limit of 512 before the pool runs out.
        memset(model, 0, sizeof(*model));
        loaded += BG_R_RegisterAnimationGroup(("g" + std::to_string(f)).c_str(), model);
    }
    // Five groups take 2500 entries. The sixth finds 60 free and fails partway.
    EXPECT_EQ(loaded, 5);
    EXPECT_EQ(lastPrint(), "^1ERROR: g5, line 1: out of animation storage space\n");
}

TEST_F(Characters, CharacterFaults)
{
    struct
    {
        const char* text;
        const char* message;
    } cases[] = {
        {"character {", "expected 'characterDef'"},
        {"characterDef [", "expected '{'"},
        {"characterDef { colour red", "unknown token 'colour'"},
        {"characterDef { hudheadskin", "expected hudhead filename"},
        {"characterDef { skinGroup", "expected skinGroup name"},
    };
    for (const auto& c : cases)
    {
        recorder::clear();
        scriptSource::install({{"bad.char", c.text}});
        bg_characterDef_t def;
        memset(&def, 0, sizeof(def));
        EXPECT_FALSE(BG_ParseCharacterFile("bad.char", &def)) << c.text;
        EXPECT_EQ(lastPrint(), std::string("^1ERROR: bad.char, line 1: ") + c.message + "\n");
    }
    // Keys ignore case, a repeated key replaces the earlier value, and the missing closing brace
    // is accepted.
    scriptSource::install({{"ok.char", "characterDef { mesh a MESH b"}});
    bg_characterDef_t def;
    memset(&def, 0, sizeof(def));
    EXPECT_TRUE(BG_ParseCharacterFile("ok.char", &def));
    EXPECT_STREQ(def.mesh, "b");
}

TEST_F(Characters, CharacterPool)
{
    // Asking for a free character also enters the name, so a second request with other letter case
    // returns the same slot.
    bg_character_t* a = BG_FindFreeCharacter("characters/a.char");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(BG_FindFreeCharacter("CHARACTERS/A.CHAR"), a);
    EXPECT_EQ(BG_FindCharacter("characters/A.char"), a);
    // Starts at 1 because the first name already holds a slot; the loop then fills the pool
    // exactly.
    for (int i = 1; i < MAX_CHARACTERS; i++)
    {
        EXPECT_NE(BG_FindFreeCharacter(("c" + std::to_string(i)).c_str()), nullptr);
    }
    // A full pool gives null and does not enter the name, so the lookup after it finds nothing.
    EXPECT_EQ(BG_FindFreeCharacter("seventeenth"), nullptr);
    EXPECT_EQ(BG_FindCharacter("seventeenth"), nullptr);

    playerState_t ps;
    memset(&ps, 0, sizeof(ps));
    ps.persistant[PERS_TEAM] = TEAM_ALLIES;
    ps.stats[STAT_PLAYER_CLASS] = 4;
    // The team selects the table and the class stat selects the entry.
    EXPECT_EQ(BG_GetCharacterForPlayerstate(&ps), &alliedClassCharacters[4]);
    // A team other than the two sides falls back to the axis table, and a class out of range falls
    // back to class 0.
    EXPECT_EQ(BG_GetCharacter(TEAM_SPECTATOR, 2), &axisClassCharacters[2]);
    EXPECT_EQ(BG_GetCharacter(TEAM_AXIS, 99), &axisClassCharacters[0]);
}
} // namespace
