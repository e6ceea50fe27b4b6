// Gear files: the bundled files, the fallback order, each error and the
// skipping rules inside weapon blocks.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "bg_gear.h"
#include "bg_weapondefs.h"
#include "script_source.h"
#include "syscall_recorder.h"

namespace
{
// Reads gear files into a zeroed definition and checks the stored tables, the order in which paths
// are tried and the way faults are reported. SetUp serves the bundled data; a test that needs its
// own text calls use, which replaces those sources before parsing. Faults take two routes: a
// grammar fault returns false and prints a line, while a malformed number raises HostError. The
// last tests cover the cleaning of names before they become paths and of file words before they
// are shown, the latter for weapon definitions as well.
class Gear : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        recorder::install();
        scriptSource::installWithDataDir({}, KVR_DATA_DIR);
        def = new vkr_gearDef_t;
        memset(def, 0, sizeof(*def));
    }
    void TearDown() override { delete def; }
    // Installs the given texts without the data directory, so bundled files no longer stand in for
    // a missing name.
    void use(const std::map<std::string, std::string>& files) { scriptSource::install(files); }
    std::string lastPrint() const
    {
        return recorder::prints().empty() ? "" : recorder::prints().back();
    }
    vkr_gearDef_t* def;
};

TEST_F(Gear, ReadsTheBundledGameTypeFile)
{
    // There is no gear file for this map, so the second path, the one for the game type, is read.
    ASSERT_TRUE(BG_ParseGearDef("maps/obj_none_gt5.gear", "maps/default_gt5.gear", def));
    EXPECT_EQ(def->parsed, 1);
    EXPECT_STREQ(def->playerSkinGroup, "temperate");
    EXPECT_STREQ(def->customWeaponGroup, "default");
    EXPECT_EQ(def->mapOverbrightBits, 2);
    EXPECT_STREQ(def->weaponFile[43], "ak47");
    EXPECT_EQ(def->team[43], GEAR_TEAM_TERRORISTS);
    EXPECT_EQ(def->team[41], GEAR_TEAM_SPECOPS);
    // Links a weapon of one team to its counterpart on the other: 41 belongs to the special forces
    // and 43 to the terrorists.
    EXPECT_EQ(def->equivalentWeapon[41], 43);
    EXPECT_EQ(def->slot[39], 2);
    EXPECT_EQ(def->slot[48], 1);
    // Three values are kept per weapon, one for each skill group.
    EXPECT_EQ(def->requiredSkill[48][2], 3);
    EXPECT_EQ(def->startClips[48], 4);
    // no sniper rifle to choose in this gametype: the PSG-1 is there only as a class default
    EXPECT_STREQ(def->weaponFile[47], "psg1");
    for (int group = 0; group < 3; group++)
        EXPECT_EQ(def->requiredSkill[47][group], 0) << group;
    EXPECT_EQ(scriptSource::openSources(), 0);
}

// a spawn hands out the frag grenade (G1, 9), or the flash (G3, 4) and smoke (G2, 30)
// grenades: each needs a weapon file with a model to hold in hand
TEST_F(Gear, EveryGrenadeASpawnHandsOutHasAModelInHand)
{
    // Pairs each weapon number with the file name that the gear must give it; the model path below
    // is built from the same name.
    const struct
    {
        int weapon;
        const char* file;
    } grenades[] = {{9, "grenade"}, {4, "flash"}, {30, "smoke"}};
    for (const char* gear : {"maps/default.gear", "maps/default_gt2.gear", "maps/default_gt5.gear",
                             "maps/default_gt7.gear"})
    {
        // Cleared for each gear, so a file name left by the previous one cannot satisfy the check.
        memset(def, 0, sizeof(*def));
        ASSERT_TRUE(BG_ParseGearDef(gear, gear, def)) << gear;
        for (const auto& g : grenades)
        {
            EXPECT_STREQ(def->weaponFile[g.weapon], g.file) << gear;
            std::string base = std::string(KVR_DATA_DIR) + "/";
            std::ifstream weap(base + "custom/default/weapons/" + g.file + ".weap");
            std::string text((std::istreambuf_iterator<char>(weap)), {});
            // For the frag grenade this gives models/weapons/grenade/v_grenade.md3.
            std::string model = std::string("models/weapons/") + g.file + "/v_" + g.file + ".md3";
            // If the weapon file cannot be opened, the text is empty and this check fails, so no
            // separate test for the file is needed.
            EXPECT_NE(text.find("model \"" + model + "\""), std::string::npos) << g.file;
            // Naming the model is not enough; the file itself must be there to open.
            EXPECT_TRUE(std::ifstream(base + model).good()) << model;
        }
    }
}

TEST_F(Gear, FallsBackToTheDefaultGear)
{
    // Neither path exists, so the parser goes on to a third one, maps/default.gear.
    ASSERT_TRUE(BG_ParseGearDef("maps/a_gt2.gear", "maps/nothing_gt2.gear", def));
    EXPECT_STREQ(def->weaponFile[47], "psg1"); // maps/default.gear
    use({});
    vkr_gearDef_t* empty = new vkr_gearDef_t;
    memset(empty, 0, sizeof(*empty));
    // With no default gear either, the result is false, and nothing is printed: a missing file is
    // not a syntax error.
    EXPECT_FALSE(BG_ParseGearDef("a", "b", empty));
    EXPECT_TRUE(recorder::prints().empty());
    delete empty;
}

TEST_F(Gear, WeaponIdentifiers)
{
    // Identifiers are matched without regard to case, and an unknown one gives 0. That is also a
    // usable table index, as the block rules below show.
    EXPECT_EQ(BG_WeapIDToWeaponNum("K1"), 1);
    EXPECT_EQ(BG_WeapIDToWeaponNum("th20"), 13);
    EXPECT_EQ(BG_WeapIDToWeaponNum("SHA4"), 53);
    EXPECT_EQ(BG_WeapIDToWeaponNum("TH99"), 0);
}

TEST_F(Gear, BlockRules)
{
    // One text exercises several rules at once: a block without an identifier, an unknown
    // identifier, words to skip, a spaced minus sign and missing closing braces.
    use({{"g.gear", "GEAR_MANAGER {\n"
                    " gm_weapon { weaponFile first team TERRORISTS slot primary }\n"
                    " gm_weapon { weaponID TH99 startClips 2 }\n"
                    " gm_weapon { weaponID TH1 color red requiredSkill 1.9 - 2.5 3\n"
                    "   shade weaponFile mp5 }\n"
                    " gm_weapon { weaponID sh1 weaponFile luger"}});
    ASSERT_TRUE(BG_ParseGearDef("g.gear", "", def));
    EXPECT_EQ(def->parsed, 1);                 // no closing braces: accepted
    EXPECT_STREQ(def->weaponFile[0], "first"); // before any weaponID: weapon 0
    EXPECT_EQ(def->team[0], 0);
    EXPECT_EQ(def->slot[0], 1);
    // The second block adds to the same entry as the first, since both end up at weapon 0.
    EXPECT_EQ(def->startClips[0], 2); // TH99 selects weapon 0
    // Skill values are stored as whole numbers with the fraction cut off: 1.9 becomes 1.
    EXPECT_EQ(def->requiredSkill[8][0], 1);
    // The minus sign stands apart from its number and still applies to it, so "- 2.5" is one
    // value, cut towards zero to -2.
    EXPECT_EQ(def->requiredSkill[8][1], -2);
    EXPECT_EQ(def->requiredSkill[8][2], 3);
    EXPECT_STREQ(def->weaponFile[8], "mp5"); // skipped words, then a key
    // The identifier sh1 selects weapon 2, and the value read just before the end of the text is
    // kept.
    EXPECT_STREQ(def->weaponFile[2], "luger");
}

TEST_F(Gear, ReportsEachErrorWithFileAndLine)
{
    // Each text breaks off or goes wrong at one point of the grammar, so each message is reached
    // by a single cause.
    struct
    {
        const char* text;
        const char* message;
    } cases[] = {
        {"gear {", "expected 'gear_manager'"},
        {"gear_manager [", "expected '{'"},
        {"gear_manager {\n gm_weapon x", "expected '{'"},
        {"gear_manager {\n gm_playerSkinGroup", "expected playerSkinGroup foldername"},
        {"gear_manager {\n gm_playerVoiceGroup", "expected playerVoiceGroup foldername"},
        {"gear_manager {\n gm_playerIconGroup", "expected playerIconGroup foldername"},
        {"gear_manager {\n gm_custom_weaponGroup", "expected gm_custom_weaponGroup foldername"},
        {"gear_manager {\n gm_mapoverbrightbits", "expected gm_mapoverbrightbits value"},
        {"gear_manager {\n gm_weapon { weaponID", "expected weaponID"},
        {"gear_manager {\n gm_weapon { weaponFile", "expected weaponFile filename"},
        {"gear_manager {\n gm_weapon { team", "expected team name"},
        {"gear_manager {\n gm_weapon { slot", "expected slot name"},
        {"gear_manager {\n gm_weapon { requiredSkill 1 2", "expected 3 requiredSkill values"},
        {"gear_manager {\n gm_weapon { startClips", "expected startClips value"},
        {"gear_manager {\n gm_weapon { equivalentWeaponID", "expected equivalentWeaponID"},
        {"gear_manager {\n\n colour red }", "unknown token 'colour'"},
    };
    for (const auto& c : cases)
    {
        recorder::clear();
        use({{"bad.gear", c.text}});
        // Zeroed for each case so that parsed can be seen to stay 0 after a failure.
        memset(def, 0, sizeof(*def));
        EXPECT_FALSE(BG_ParseGearDef("bad.gear", "", def)) << c.text;
        std::string line = std::string(c.text).find("colour") != std::string::npos ? "3"
                           : std::string(c.text).find('\n') != std::string::npos   ? "2"
                                                                                   : "1";
        EXPECT_EQ(lastPrint(), "^1ERROR: bad.gear, line " + line + ": " + c.message + "\n")
            << c.text;
        EXPECT_EQ(def->parsed, 0);
        // Leaving early on a fault must still close the file.
        EXPECT_EQ(scriptSource::openSources(), 0);
    }
}

TEST_F(Gear, AMalformedNumberEndsTheLevelOnTheServer)
{
    use({{"bad.gear", "gear_manager {\n gm_weapon { startClips many }"}});
    try
    {
        BG_ParseGearDef("bad.gear", "", def);
        // Reached if the call returns normally, whatever it returns: the fault has to arrive as an
        // exception.
        FAIL();
    }
    catch (const HostError& e)
    {
        // The message ends in two newlines, unlike the printed errors, which end in one.
        EXPECT_STREQ(e.what(), "^1ERROR: bad.gear, line 2: expected integer but found many\n\n");
    }
}

TEST_F(Gear, WeaponSpecPathStaysInsideTheGameTree)
{
    char path[MAX_QPATH];
    BG_GearWeaponSpecPath("default", "ak47", path, sizeof(path));
    EXPECT_STREQ(path, "custom/default/weapons/ak47.specs");
    // leading dots and separators go: each name stays one folder or file name
    BG_GearWeaponSpecPath("../../etc", "..\\..\\passwd", path, sizeof(path));
    // "../../etc" first loses its leading dots and then its separators, which leaves "..etc". The
    // remaining dots are harmless as part of a longer name, and backslashes are dropped like
    // slashes.
    EXPECT_STREQ(path, "custom/..etc/weapons/..passwd.specs");
    EXPECT_EQ(std::string(path).find("../"), std::string::npos);
    BG_GearWeaponSpecPath("..", "/abs", path, sizeof(path));
    // A name made of dots alone becomes empty, which leaves two slashes in a row but no step up to
    // a parent folder.
    EXPECT_STREQ(path, "custom//weapons/abs.specs");
}
// a file's words reach the console without their control bytes
TEST_F(Gear, ErrorsShowNoControlBytesOfTheFile)
{
    // The flag picks the parser: true reads the text as gear, false as a weapon definition. Just
    // the control bytes go; the printable rest of a terminal sequence, such as "[2J", stays in the
    // message.
    struct
    {
        const char* text;
        bool gear;
        const char* message;
    } cases[] = {
        {"gear_manager {\n \"\x1b[2Jcolour\r\" red }", true,
         "^1ERROR: bad, line 2: unknown token '[2Jcolour'\n"},
        {"weaponDef {\n \"col\x07our\x7f\" red }", false,
         "^1ERROR: bad, line 2: unknown token 'colour'\n"},
        {"gear_manager {\n gm_weapon { startClips \"\x1b]0;x\x07\" }", true,
         "^1ERROR: bad, line 2: expected integer but found ]0;x\n\n"},
        {"weaponDef {\n scoped \"\tsix\x1b\" }", false,
         "^1ERROR: bad, line 2: expected float but found six\n\n"},
    };
    for (const auto& c : cases)
    {
        recorder::clear();
        use({{"bad", c.text}});
        memset(def, 0, sizeof(*def));
        vkr_weaponDef_t weapon;
        memset(&weapon, 0, sizeof(weapon));
        std::string message;
        // The unknown words return false and print, while the malformed numbers throw, so the
        // message is collected from whichever route the case takes.
        try
        {
            EXPECT_FALSE(c.gear ? BG_ParseGearDef("bad", "", def)
                                : BG_ParseWeaponDef("bad", &weapon));
            message = lastPrint();
        }
        catch (const HostError& e)
        {
            message = e.what();
        }
        EXPECT_EQ(message, c.message) << c.text;
    }
}
} // namespace
