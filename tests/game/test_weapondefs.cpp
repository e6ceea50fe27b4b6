// Weapon definition files: the reader on the bundled files and on small
// fixtures with each error, and the derivation's table of cases.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "bg_weapondefs.h"
#include "script_source.h"
#include "syscall_recorder.h"

namespace
{
// Tests weapon definitions in two steps: the reader fills a definition from script text, and the
// derivation then works out the remaining values from its class, calibre and options. The fixture
// records what the code prints and serves small scripts from memory beside the bundled data files.
// Definitions are zeroed before use, because the reader only adds what it finds and the derivation
// takes a zero clip as a request for the default. Reader tests therefore look at the return value,
// the last print and the number of sources still open, while derivation tests look at the fields.
class WeaponDefs : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        recorder::install();
        scriptSource::installWithDataDir(
            {
                {"bad_first.specs", "weapon { }"},
                {"bad_brace.specs", "weaponDef ( }"},
                {"unknown.specs", "weaponDef {\n weapClass P\n colour red\n}"},
                {"bad_string.specs", "weaponDef {\n weapClass"},
                {"bad_number.specs", "weaponDef {\n maxclip\n\n fast }"},
                {"no_close.specs", "WEAPONDEF { MAXCLIP 7 caliberclass 45ACP weapclass p"},
                {"repeat.specs", "weaponDef { maxclip 7 maxclip -5 scoped 1.5 }"},
            },
            KVR_DATA_DIR);
        memset(&def, 0, sizeof(def));
    }
    // Gives an empty string when nothing was printed, since back() on an empty list is undefined.
    std::string lastPrint() const
    {
        return recorder::prints().empty() ? "" : recorder::prints().back();
    }
    vkr_weaponDef_t def;
};

TEST_F(WeaponDefs, ReadsTheBundledFiles)
{
    ASSERT_TRUE(BG_ParseWeaponDef("custom/default/weapons/ak47.specs", &def));
    EXPECT_EQ(def.parsed, 1);
    EXPECT_STREQ(def.weapClass, "MBR");
    EXPECT_STREQ(def.caliberClass, "762x39");
    EXPECT_EQ(def.fullauto, 1);
    EXPECT_EQ(def.usesKorvAnim, 1);
    // The reader must close its source on success too; the error cases below check the same count.
    EXPECT_EQ(scriptSource::openSources(), 0);

    // Set between the two steps so that the reserve comes from a clip count: 2 clips of 30 give
    // the 60 expected below.
    def.startClips = 2;
    BG_InitializeWeaponDef(&def);
    EXPECT_EQ(def.characteristic, 17);
    EXPECT_EQ(def.maxclip, 30);
    EXPECT_EQ(def.startingAmmo, 60);
    EXPECT_EQ(def.nextShotTime, 100);
    EXPECT_EQ(def.handling[7], 180);
    EXPECT_EQ(def.damage, 47);
    EXPECT_EQ(def.aimFov, 60);
    EXPECT_EQ(def.weaponCategory, 3);
    EXPECT_EQ(def.mod, MOD_MP40);
    EXPECT_EQ(def.pumpCycleTime, 300);
    EXPECT_EQ(def.boltCycleTime, 800);

    // These files only have to parse; each gets its own zeroed definition so that no value carries
    // over from the one before.
    const char* files[] = {"glock", "m590", "psg1", "mp5sd", "knife", "grenade"};
    for (const char* f : files)
    {
        vkr_weaponDef_t d;
        memset(&d, 0, sizeof(d));
        EXPECT_TRUE(
            BG_ParseWeaponDef((std::string("custom/default/weapons/") + f + ".specs").c_str(), &d))
            << f;
    }
}

// A missing file and a malformed one both return false, but only the malformed one prints, so
// callers can try a file that may not exist without filling the console.
TEST_F(WeaponDefs, MissingFileIsSilent)
{
    EXPECT_FALSE(BG_ParseWeaponDef("custom/default/weapons/none.specs", &def));
    EXPECT_TRUE(recorder::prints().empty());
}

TEST_F(WeaponDefs, ReportsEachErrorWithFileAndLine)
{
    struct
    {
        const char* file;
        const char* message;
    } cases[] = {
        {"bad_first.specs", "^1ERROR: bad_first.specs, line 1: expected 'weaponDef'\n"},
        {"bad_brace.specs", "^1ERROR: bad_brace.specs, line 1: expected '{'\n"},
        {"unknown.specs", "^1ERROR: unknown.specs, line 3: unknown token 'colour'\n"},
        {"bad_string.specs", "^1ERROR: bad_string.specs, line 2: expected weapClass identifier\n"},
    };
    for (const auto& c : cases)
    {
        // Dropping earlier prints makes sure the message compared below comes from this case.
        recorder::clear();
        scriptSource::installWithDataDir(
            {{"bad_first.specs", "weapon { }"},
             {"bad_brace.specs", "weaponDef ( }"},
             {"unknown.specs", "weaponDef {\n weapClass P\n colour red\n}"},
             {"bad_string.specs", "weaponDef {\n weapClass"}},
            "");
        memset(&def, 0, sizeof(def));
        EXPECT_FALSE(BG_ParseWeaponDef(c.file, &def)) << c.file;
        EXPECT_EQ(lastPrint(), c.message);
        EXPECT_EQ(scriptSource::openSources(), 0) << c.file; // the source is freed
        // The parsed mark stays 0 after an error, even when some fields have already been filled
        // in.
        EXPECT_EQ(def.parsed, 0);
    }
    // what was read before the error stays
    memset(&def, 0, sizeof(def));
    scriptSource::install({{"unknown.specs", "weaponDef {\n weapClass P\n colour red\n}"}});
    BG_ParseWeaponDef("unknown.specs", &def);
    EXPECT_STREQ(def.weapClass, "P");
}

// Unlike the errors above, a bad number does not come back as a false return: it raises the host's
// error, which the test host turns into a HostError exception.
TEST_F(WeaponDefs, AMalformedNumberEndsTheLevelOnTheServer)
{
    try
    {
        BG_ParseWeaponDef("bad_number.specs", &def);
        // Reached only if the reader returns normally, which would mean the error was not raised.
        FAIL();
    }
    catch (const HostError& e)
    {
        EXPECT_STREQ(e.what(),
                     "^1ERROR: bad_number.specs, line 4: expected integer but found fast\n\n");
    }
}

TEST_F(WeaponDefs, KeysIgnoreCaseRepeatAndTheEndOfFileCloses)
{
    ASSERT_TRUE(BG_ParseWeaponDef("no_close.specs", &def));
    EXPECT_EQ(def.maxclip, 7);
    // Keys match in any case, but the value is stored as written. The derivation ignores case as
    // well, so "p" with 45ACP still finds row 4.
    EXPECT_STREQ(def.weapClass, "p");
    BG_InitializeWeaponDef(&def);
    EXPECT_EQ(def.characteristic, 4);

    memset(&def, 0, sizeof(def));
    ASSERT_TRUE(BG_ParseWeaponDef("repeat.specs", &def));
    // A repeated key overwrites the earlier value, and the reader takes a negative clip as it is;
    // limiting it is left to the derivation.
    EXPECT_EQ(def.maxclip, -5);
    EXPECT_EQ(def.scoped, 1.5f);
}

// One row of the derivation table: the fields up to suppressed are copied into a definition, the
// rest are what the derivation must leave in it.
struct DerivationCase
{
    const char* name;
    const char* weapClass;
    const char* caliber;
    int maxclip;
    // The requested magnification is mapped to what the class allows: 12 becomes 8 on SR, 4 on
    // CAR, 2 on SMG and 0 on P, while 1.5 on CAR becomes 2.
    float scoped;
    // With -1 the reserve comes from the class and calibre row. Otherwise it is clips times clip
    // size, capped at the row's limit: for a 9x19 pistol 3 * 15 = 45 fits, and 4 * 15 = 60 is cut
    // to 45. For a single-reload weapon the number counts rounds, so 5 gives 5.
    int startClips;
    int singleReload;
    int suppressed;
    // expected
    int characteristic;
    // Zero takes the default, and other values are held between 1 and the default plus 3: for a
    // 9x19 pistol 0 gives 15, 40 gives 18 and -5 gives 1. The same number is expected as the
    // starting clip.
    int clip;
    int startingAmmo;
    float scopedOut;
    // A single-reload shotgun in calibre 12 weighs 3 with a clip of 6 but 4 with a clip of 7.
    int loadoutWeight;
    int damage;
    int range;
    int penetration;
};

TEST_F(WeaponDefs, DerivationTable)
{
    const DerivationCase cases[] = {
        {"P 357 reads the 9x19 row", "P", "357", 0, 0, -1, 0, 0, 2, 15, 45, 0, 0, 54, 40, 483},
        {"clip above default + 3", "P", "9x19", 40, 0, -1, 0, 0, 2, 18, 45, 0, 0, 54, 40, 483},
        {"clip below 1", "P", "9x19", -5, 0, -1, 0, 0, 2, 1, 45, 0, 0, 54, 40, 483},
        {"three clips", "P", "9x19", 15, 0, 3, 0, 0, 2, 15, 45, 0, 0, 54, 40, 483},
        {"four clips capped", "P", "9x19", 15, 0, 4, 0, 0, 2, 15, 45, 0, 0, 54, 40, 483},
        {"suppressed 50BMG keeps its values", "SR", "50BMG", 0, 12, -1, 0, 1, 25, 5, 20, 8, 5, 90,
         600, 6788},
        {"suppressed pistol", "P", "45ACP", 0, 0, -1, 0, 1, 4, 15, 45, 0, 0, 48, 32, 289},
        {"single-reload shotgun", "SG", "12", 6, 0, -1, 1, 0, 19, 6, 32, 0, 3, 150, 40, 483},
        {"shotgun of 7 keeps weight", "SG", "12", 7, 0, -1, 1, 0, 19, 7, 32, 0, 4, 150, 40, 483},
        {"single-reload start clips", "SG", "76", 6, 0, 5, 1, 0, 20, 6, 5, 0, 3, 160, 40, 483},
        {"scope 1.5", "CAR", "556x45", 0, 1.5f, -1, 0, 0, 14, 30, 90, 2, 4, 45, 200, 2352},
        {"scope 12 on CAR", "CAR", "545x39", 0, 12, -1, 0, 0, 15, 30, 90, 4, 3, 45, 50, 483},
        {"scope 12 on SMG", "smg", "45acp", 0, 12, -1, 0, 0, 13, 25, 75, 2, 3, 50, 50, 483},
        {"scope 12 on P", "P", "50AE", 0, 12, -1, 0, 0, 5, 7, 21, 0, 0, 77, 40, 1725},
        {"scope 12 on SR", "SR", "792x57", 0, 12, -1, 0, 0, 23, 10, 30, 8, 5, 54, 400, 3788},
        {"smoke grenade", "G", "SMOKE", 0, 3, -1, 0, 0, 27, 10, 0, 0, 0, 0, 0, 0},
        {"charge", "DC", "", 0, 0, -1, 0, 0, 29, 10, 0, 0, 0, 0, 0, 0},
        {"unknown class", "XYZ", "", 0, 0, -1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    };
    for (const DerivationCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        vkr_weaponDef_t d;
        memset(&d, 0, sizeof(d));
        K_strncpyz(d.weapClass, c.weapClass, sizeof(d.weapClass));
        K_strncpyz(d.caliberClass, c.caliber, sizeof(d.caliberClass));
        d.maxclip = c.maxclip;
        d.scoped = c.scoped;
        d.startClips = c.startClips;
        d.singleReload = c.singleReload;
        d.suppressed = c.suppressed;
        // The result is 1 even for the unknown class, so it can't be used to detect one; there the
        // characteristic stays 0.
        EXPECT_EQ(BG_InitializeWeaponDef(&d), 1);
        EXPECT_EQ(d.characteristic, c.characteristic);
        EXPECT_EQ(d.maxclip, c.clip);
        EXPECT_EQ(d.startingClip, c.clip);
        EXPECT_EQ(d.startingAmmo, c.startingAmmo);
        EXPECT_EQ(d.scoped, c.scopedOut);
        EXPECT_EQ(d.loadoutWeight, c.loadoutWeight);
        EXPECT_EQ(d.damage, c.damage);
        EXPECT_EQ(d.range, c.range);
        EXPECT_EQ(d.penetration, c.penetration);
    }
}

TEST_F(WeaponDefs, ClassSettings)
{
    vkr_weaponDef_t d;
    memset(&d, 0, sizeof(d));
    K_strncpyz(d.weapClass, "SR", sizeof(d.weapClass));
    K_strncpyz(d.caliberClass, "338LAPUA", sizeof(d.caliberClass));
    // These modes don't belong to a sniper rifle, and the derivation has to clear them even though
    // the definition asked for them.
    d.fullauto = d.pump = d.burst = d.subsonic = 1;
    BG_InitializeWeaponDef(&d);
    EXPECT_EQ(d.characteristic, 24);
    EXPECT_EQ(d.weaponCategory, 5);
    EXPECT_EQ(d.unaimAfterShot, 1);
    EXPECT_EQ(d.muzzleFlashKind, 2);
    EXPECT_EQ(d.sniperRules, 1);
    EXPECT_EQ(d.fullauto + d.pump + d.burst + d.subsonic, 0);

    // The same variable serves three classes, so it is zeroed each time; otherwise settings such
    // as sniperRules would carry over into the next class.
    memset(&d, 0, sizeof(d));
    K_strncpyz(d.weapClass, "SG", sizeof(d.weapClass));
    d.burst = d.bolt = 1;
    BG_InitializeWeaponDef(&d);
    EXPECT_EQ(d.pelletCount, 9);
    EXPECT_EQ(d.weaponCategory, 4);
    EXPECT_EQ(d.muzzleFlashKind, 2);
    // A shotgun loses burst and bolt, and adding the two flags checks both at once.
    EXPECT_EQ(d.burst + d.bolt, 0);

    memset(&d, 0, sizeof(d));
    K_strncpyz(d.weapClass, "K", sizeof(d.weapClass));
    d.fullauto = 1;
    BG_InitializeWeaponDef(&d);
    // A knife loses automatic fire and gets noTacMode, along with a fixed ammunition limit of 999.
    EXPECT_EQ(d.noTacMode, 1);
    EXPECT_EQ(d.fullauto, 0);
    EXPECT_EQ(d.maxammo, 999);
    EXPECT_EQ(d.mod, MOD_KNIFE);
}
} // namespace
