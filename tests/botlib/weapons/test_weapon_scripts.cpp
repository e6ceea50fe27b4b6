// Weapon scripts in the virtual file tree: loading, defaults, properties of the
// Weapon and FireMode classes, copies and reloading.
#include "WeaponTestSupport.h"

#include "gmMachine.h"
#include "gmTableObject.h"

#include <climits>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

namespace
{
// The tests write through script text and read the result through C++ references into the same
// weapon, so a script assignment shows up in the fields at once.
class WeaponScriptTest : public WeaponWorldTest
{
  protected:
    gmMachine* Machine() { return ScriptManager::GetInstance()->GetMachine(); }

    // the prototype's script object as the global "w"
    WeaponPtr Expose(int id)
    {
        // This is the database's own object, not a copy. What a script assigns to "w" changes the
        // prototype that later lookups in the same test return. For an unknown id the global stays
        // as it was and the result is null, which callers assert on.
        WeaponPtr weapon = g_WeaponDatabase.GetWeapon(id);
        if (weapon)
            Machine()->GetGlobals()->Set(Machine(), "w",
                                         gmVariable(weapon->GetScriptObject(Machine())));
        return weapon;
    }
    // A result of 0 does not mean the statement had its effect: refused values and a call that
    // ends with an error also give 0 in these tests. Check the fields or the log as well.
    int Run(const char* text) { return Machine()->ExecuteString(text); }
    // everything the machine logged since the last call
    std::string TakeLog()
    {
        std::string text;
        bool first = true;
        for (const char* entry = Machine()->GetLog().GetEntry(first); entry;
             entry = Machine()->GetLog().GetEntry(first))
            text += entry;
        // The entries have been copied into the string by now, so the log can be emptied and the
        // next call starts with nothing old in it.
        Machine()->GetLog().Reset();
        return text;
    }
};

TEST_F(WeaponScriptTest, EveryWeaponScriptButTheDefaultsBecomesAPrototype)
{
    std::vector<int> ids;
    // The ids are compared in the order in which the map yields them, so the expected list has to
    // follow that order too.
    for (const auto& entry : g_WeaponDatabase.GetWeaponMap())
        ids.push_back(entry.first);
    EXPECT_EQ(ids, (std::vector<int>{Rifle, Grenade, Knife, Pistol}));
    EXPECT_EQ(g_WeaponDatabase.GetWeaponName(Rifle), "RIFLE");
    EXPECT_EQ(g_WeaponDatabase.GetWeaponName(Knife), "THROWKNIFE");
    // An unknown id gives an empty name.
    EXPECT_EQ(g_WeaponDatabase.GetWeaponName(99), "");
    ASSERT_TRUE(g_WeaponDatabase.GetDefaultWeapon());
    EXPECT_EQ(g_WeaponDatabase.GetWeapon(Rifle)->GetFireMode(Primary).m_WeaponType,
              WeaponFireMode::InstantHit);
    EXPECT_EQ(g_WeaponDatabase.GetWeapon(Grenade)->GetFireMode(Primary).m_WeaponType,
              WeaponFireMode::Grenade);
}

TEST_F(WeaponScriptTest, AWeaponSettingOnlyNameAndIdTakesTheRestFromTheDefaults)
{
    const WeaponPtr pistol = g_WeaponDatabase.GetWeapon(Pistol);
    ASSERT_TRUE(pistol);
    // A reference into the weapon, valid while the shared pointer above it holds the object.
    const WeaponFireMode& fire = pistol->GetFireMode(Primary);
    EXPECT_FLOAT_EQ(fire.m_DefaultDesirability, 0.1f);
    EXPECT_TRUE(fire.CheckFlag(Weapon::RequiresAmmo));
    EXPECT_TRUE(fire.CheckFlag(Weapon::HasClip));
    EXPECT_FLOAT_EQ(fire.m_MaxAimAdjustmentSecs, 0.f);
    // Taking values from the defaults does not make a fire mode defined. The mode has a
    // desirability and flags here and still answers false.
    EXPECT_FALSE(fire.IsDefined());
    // the defaults' own values, not the built-in ones, reach the rifle too
    EXPECT_FLOAT_EQ(g_WeaponDatabase.GetWeapon(Rifle)->GetFireMode(Primary).m_MaxAimAdjustmentSecs,
                    0.f);
}

TEST_F(WeaponScriptTest, WeaponTypeTakesAnyCaseAndRefusesUnknownKinds)
{
    const WeaponPtr rifle = Expose(Rifle);
    ASSERT_TRUE(rifle);
    const WeaponFireMode& fire = rifle->GetFireMode(Primary);
    // Case is ignored on writing, and reading the property back further down gives the lower-case
    // name.
    EXPECT_EQ(Run("w.PrimaryFire.WeaponType = \"ProJectile\";"), 0);
    EXPECT_EQ(fire.m_WeaponType, WeaponFireMode::Projectile);
    // A refused value leaves the type alone. The two checks that follow therefore still expect the
    // Projectile set by the first assignment, so that one has to come first.
    EXPECT_EQ(Run("w.PrimaryFire.WeaponType = \"laser\";"), 0);
    EXPECT_EQ(fire.m_WeaponType, WeaponFireMode::Projectile);
    // A number is not accepted as a type either, even though the field holds an enumeration value.
    EXPECT_EQ(Run("w.PrimaryFire.WeaponType = 4;"), 0);
    EXPECT_EQ(fire.m_WeaponType, WeaponFireMode::Projectile);
    EXPECT_EQ(
        Run("global kind = w.PrimaryFire.WeaponType; global none = w.SecondaryFire.WeaponType;"),
        0);
    gmMachine* machine = Machine();
    EXPECT_STREQ(machine->GetGlobals()->Get(machine, "kind").GetCStringSafe("?"), "projectile");
    // A fire mode whose type was not set reads as null rather than as a name.
    EXPECT_TRUE(machine->GetGlobals()->Get(machine, "none").IsNull());
}

TEST_F(WeaponScriptTest, PropertyWritesConvertAsTheClassSays)
{
    const WeaponPtr rifle = Expose(Rifle);
    ASSERT_TRUE(rifle);
    const WeaponFireMode& fire = rifle->GetFireMode(Primary);
    // The rows run in order on one rifle and some lean on the row before. ManageHeat = 0 clears
    // the flag that 2 has just set, and MaxAimError = 7 is ignored, so the 4 of the vector above
    // it must still be there.
    struct Case
    {
        // Floats are cut towards zero for int properties (3.9 gives 3, -2.9 gives -2), and 1e30 is
        // held at INT_MAX. A string gives 0 for a number property, while Name and the vector
        // property keep their value when the type does not fit.
        const char* script;
        // Reads the field when called, after the script has run, because the lambdas capture by
        // reference.
        std::function<bool()> holds;
    } cases[] = {
        {"w.PrimaryFire.ShootButton = 3.9;", [&] { return fire.m_ShootButton == 3; }},
        {"w.PrimaryFire.ShootButton = \"x\";", [&] { return fire.m_ShootButton == 0; }},
        {"w.PrimaryFire.LowAmmoThreshold = -2.9;", [&] { return fire.m_LowAmmoThreshold == -2; }},
        {"w.PrimaryFire.LowAmmoThreshold = 1e30;",
         [&] { return fire.m_LowAmmoThreshold == INT_MAX; }},
        {"w.PrimaryFire.FuseTime = 3;", [&] { return fire.m_FuseTime == 3.f; }},
        {"w.PrimaryFire.FuseTime = \"x\";", [&] { return fire.m_FuseTime == 0.f; }},
        {"w.PrimaryFire.ManageHeat = 2;", [&] { return fire.CheckFlag(Weapon::ManageHeat); }},
        {"w.PrimaryFire.ManageHeat = 0;", [&] { return !fire.CheckFlag(Weapon::ManageHeat); }},
        {"w.PrimaryFire.MaxAimError = Vector3(4, 6, 9);",
         [&] { return fire.m_AimErrorMax[0] == 4.f && fire.m_AimErrorMax[1] == 6.f; }},
        {"w.PrimaryFire.MaxAimError = 7;", [&] { return fire.m_AimErrorMax[0] == 4.f; }},
        {"w.PrimaryFire.AimOffset = Vector3(1, 2, 3);",
         [&] { return fire.m_AimOffset == Vector3f(1.f, 2.f, 3.f); }},
        {"w.MinUseTime = 2;", [&] { return rifle->m_MinUseTime == 2.f; }},
        {"w.Name = 5;", [&] { return rifle->GetWeaponName() == "RIFLE"; }},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Run(c.script), 0) << c.script;
        EXPECT_TRUE(c.holds()) << c.script;
    }
}

TEST_F(WeaponScriptTest, IgnoreEntityFlagsStartEmptyAndStopAtANonIntArgument)
{
    const WeaponPtr rifle = Expose(Rifle);
    ASSERT_TRUE(rifle);
    const WeaponFireMode& fire = rifle->GetFireMode(Primary);
    EXPECT_EQ(Run("w.PrimaryFire.SetIgnoreEntFlags(1, 2);"), 0);
    // Flags 1 and 2 are bit numbers: (1 << 1) | (1 << 2) = 0x6.
    EXPECT_EQ(fire.m_TargetEntFlagIgnore.m_Flags, 0x6);
    // Drops what was logged so far, so that the text searched below comes from the next call.
    TakeLog();
    // 70 wraps to bit 6; the string ends the call with an error
    EXPECT_EQ(Run("w.PrimaryFire.SetIgnoreEntFlags(3, 70, \"x\", 5);"), 0);
    // Bits 3 and 6 give 0x08 | 0x40 = 0x48. The 0x6 of the first call is gone because the flags
    // start empty, and bit 5 is not set because the string before it ended the call.
    EXPECT_EQ(fire.m_TargetEntFlagIgnore.m_Flags, 0x48);
    const std::string log = TakeLog();
    // The message may arrive in the machine's log or in the engine's error list, so both are
    // joined and searched together. Parameters count from 0, which makes the string number 2.
    std::string errors;
    for (const std::string& e : engine.errors)
        errors += e;
    EXPECT_NE((log + errors).find("expecting param 2 as int, got string"), std::string::npos)
        << log << "|" << errors;
}

TEST_F(WeaponScriptTest, BiasAndWindowMethodsAnswerWhetherTheyStored)
{
    const WeaponPtr pistol = Expose(Pistol);
    ASSERT_TRUE(pistol);
    // Four windows fit. The fifth with new bounds is refused with 0, while the sixth call repeats
    // the bounds 100 to 200 and so overwrites that window although the list is full.
    EXPECT_EQ(Run("global r = {};"
                  "r[0] = w.PrimaryFire.SetDesirabilityRange(0, 100, 0.5);"
                  "r[1] = w.PrimaryFire.SetDesirabilityRange(100, 200, 0.5);"
                  "r[2] = w.PrimaryFire.SetDesirabilityRange(200, 300, 0.5);"
                  "r[3] = w.PrimaryFire.SetDesirabilityRange(300, 400, 0.5);"
                  "r[4] = w.PrimaryFire.SetDesirabilityRange(400, 500, 0.5);"
                  "r[5] = w.PrimaryFire.SetDesirabilityRange(100, 200, 0.9);"
                  "w.PrimaryFire.SetTargetBias(3, 0.5);"),
              0);
    // The results come back through a script table, whose object is null if the global is not a
    // table, hence the assertion before it is used.
    gmTableObject* results = Machine()->GetGlobals()->Get(Machine(), "r").GetTableObjectSafe();
    ASSERT_TRUE(results);
    const int expected[] = {1, 1, 1, 1, 0, 1};
    // The fallback of -1 differs from both answers, so an entry that is missing or not an int
    // fails the comparison instead of passing as 0.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(results->Get(gmVariable(i)).GetIntSafe(-1), expected[i]) << i;
    const WeaponFireMode& fire = pistol->GetFireMode(Primary);
    // Window 1 is the one from 100 to 200. Its 0.5 became 0.9 in place.
    EXPECT_FLOAT_EQ(fire.m_Desirabilities[1].m_Desirability, 0.9f);
    // Setting the bias of class 3 grows the list to four entries, and the gap before it is filled
    // with the neutral 1.
    EXPECT_EQ(fire.m_TargetBias, (std::vector<float>{1.f, 1.f, 1.f, 0.5f}));
}

TEST_F(WeaponScriptTest, CopiesCarryTheScriptFieldsAsTheirOwnDuplicate)
{
    // The copy is made without a client, which is enough to look at its fields.
    const WeaponPtr copy = g_WeaponDatabase.CopyWeapon(nullptr, Rifle);
    ASSERT_TRUE(copy);
    gmMachine* machine = Machine();
    machine->GetGlobals()->Set(machine, "c", gmVariable(copy->GetScriptObject(machine)));
    Expose(Rifle);
    // The order of the three statements matters. The copy is read before it is changed, then the
    // prototype is read after the change. A 5 in both shows that the value was copied and that the
    // two do not share one table.
    EXPECT_EQ(Run("global before = c.Custom; c.Custom = 6; global after = w.Custom;"), 0);
    EXPECT_EQ(machine->GetGlobals()->Get(machine, "before").GetIntSafe(-1), 5);
    EXPECT_EQ(machine->GetGlobals()->Get(machine, "after").GetIntSafe(-1), 5);
    EXPECT_EQ(copy->GetWeaponID(), Rifle);
    // The members kept in C++ are copied too, not just the fields a script added.
    EXPECT_EQ(copy->GetFireMode(Primary).m_BurstWindows[0].m_BurstRounds, 5);
}

TEST_F(WeaponScriptTest, ADuplicateIdKeepsTheFirstWeapon)
{
    const WeaponPtr first = g_WeaponDatabase.GetWeapon(Rifle);
    g_WeaponDatabase.RegisterWeapon(Rifle, std::make_shared<Weapon>(nullptr));
    // Compares the pointers, so a different weapon with the same contents would not pass.
    EXPECT_EQ(g_WeaponDatabase.GetWeapon(Rifle), first);
}

// Adds scripts that must be left out, and one good script, to the usual set, to show that a bad
// file does not keep the others from loading.
class BrokenScriptTest : public WeaponScriptTest
{
  protected:
    void WriteScripts() override
    {
        // This override takes the place of the base's version, so the usual scripts have to be
        // written here as well. The test looks for the rifle among them.
        WriteWeaponScripts(folder);
        // The surplus braces stop the whole text from compiling. The valid assignments in front of
        // them are therefore not run either, and id 77 stays unknown.
        folder.Write("scripts/weapons/vkr/weapon_broken.gm",
                     "this.Name = \"BROKEN\"; this.WeaponId = 77; }}");
        // An id alone does not register a weapon; a name is needed too.
        folder.Write("scripts/weapons/vkr/weapon_nameless.gm", "this.WeaponId = 78;");
        // Besides its own name this script puts a second one, K1, into the WEAPON table. Names
        // added there are passed on even when they do not belong to the script's weapon.
        folder.Write("scripts/weapons/vkr/weapon_newgun.gm",
                     "this.Name = \"NEWGUN\"; this.WeaponId = 70; WEAPON.NEWGUN = 70;"
                     "WEAPON.K1 = 1;");
        // Scripts in a folder below the weapon folder are not picked up.
        folder.Write("scripts/weapons/vkr/sub/weapon_deep.gm",
                     "this.Name = \"DEEP\"; this.WeaponId = 79;");
    }
};

TEST_F(BrokenScriptTest, FailingNamelessAndNestedScriptsLeaveNoPrototype)
{
    EXPECT_FALSE(g_WeaponDatabase.GetWeapon(77));
    EXPECT_FALSE(g_WeaponDatabase.GetWeapon(78));
    EXPECT_FALSE(g_WeaponDatabase.GetWeapon(79));
    EXPECT_TRUE(g_WeaponDatabase.GetWeapon(70));
    EXPECT_TRUE(g_WeaponDatabase.GetWeapon(Rifle));
}

TEST_F(BrokenScriptTest, NamesAScriptAddsToTheWeaponTableReachTheGameOnce)
{
    const IntEnum* table = nullptr;
    int count = 0;
    g_GameManager->GetGame()->GetWeaponEnumeration(table, count);
    int newGuns = 0, knives = 0;
    for (int i = 0; i < count; ++i)
    {
        // An entry's key may be null, and building a std::string from a null pointer is undefined,
        // so it is replaced by an empty name.
        const std::string name = table[i].m_Key ? table[i].m_Key : "";
        // The comparison adds 0 or 1, so the counter tells a name listed twice (2) from one listed
        // once.
        newGuns += name == "NEWGUN" && table[i].m_Value == 70;
        knives += name == "K1";
    }
    EXPECT_EQ(newGuns, 1);
    EXPECT_EQ(knives, 1);
}

TEST_F(WeaponScriptTest, AChangedScriptReplacesThePrototypeUnderItsOldId)
{
    // Writes over the existing file with a new name and with id 11 in place of the old id.
    folder.Write("scripts/weapons/vkr/weapon_rifle.gm",
                 "this.Name = \"RIFLE2\"; this.WeaponId = 11;");
    // Clears the messages of the first load, so that the one found below comes from the reload.
    engine.messages.clear();
    Event_SystemScriptUpdated changed = {-1};
    // The reload is finished when this call returns, since the checks follow without a frame in
    // between.
    BotSendGlobalEvent(MessageHelper(SYSTEM_SCRIPT_CHANGED, &changed, sizeof(changed)));
    const WeaponPtr reloaded = g_WeaponDatabase.GetWeapon(Rifle);
    ASSERT_TRUE(reloaded);
    // The database keeps the key under which the weapon was first registered, while the weapon
    // itself carries the new id. After such a reload the key and GetWeaponID differ, and a lookup
    // under 11 finds nothing.
    EXPECT_EQ(reloaded->GetWeaponID(), 11);
    EXPECT_EQ(reloaded->GetWeaponName(), "RIFLE2");
    EXPECT_FALSE(g_WeaponDatabase.GetWeapon(11));
    EXPECT_NE(std::find(engine.messages.begin(), engine.messages.end(),
                        "File changed, reloading scripts/weapons/vkr/weapon_rifle.gm"),
              engine.messages.end());
}

// Script numbers that become a bit of a mask (buttons of the 64-bit button mask, weapon ids of
// the 128-bit weapon mask): a number outside is reported with the script's file and line and
// the property keeps its value; both member forms (with an object and with a leading dot)
class MaskNumberScriptTest : public WeaponScriptTest
{
  protected:
    // Has to match the WeaponId in the script text below, which spells out the number.
    enum
    {
        Wide = 50
    };
    void WriteScripts() override
    {
        WriteWeaponScripts(folder);
        // One statement per line, because the expected reports name line numbers. Inserting a line
        // shifts the numbers in the test. 63.9 is cut to 63 and the dotted 127 is the last valid
        // id, so these two lines must pass without a report.
        folder.Write("scripts/weapons/vkr/weapon_wide.gm",
                     "this.Name = \"WIDE\";\n"
                     "this.WeaponId = 50;\n"
                     "fire = this.PrimaryFire;\n"
                     "fire.WeaponType = \"instant\";\n"
                     "fire.ShootButton = 70;\n"
                     "fire.ZoomButton = -1;\n"
                     "this.SecondaryFire.ShootButton = 63.9;\n"
                     "this.WeaponAliasId = 1e30;\n"
                     ".WeaponAliasId = 127;\n"
                     "fire.HasClip = false;\n");
        // 128 is the first number beyond the weapon mask, here through the form with a leading
        // dot.
        folder.Write("scripts/weapons/vkr/weapon_far.gm", "this.Name = \"FAR\";\n"
                                                          ".WeaponId = 128;\n");
    }
    // Looks for the text anywhere inside an error, so whatever surrounds a report does not matter.
    bool Reported(const std::string& text) const
    {
        for (const std::string& error : engine.errors)
            if (error.find(text) != std::string::npos)
                return true;
        return false;
    }
};

TEST_F(MaskNumberScriptTest, NumbersOutsideTheMaskAreReportedWithFileAndLineAndNotStored)
{
    // 1e30 is first held at the largest int and then checked against the range, which is why
    // 2147483647 is reported. The value named as staying is the one the property had before the
    // line ran.
    const char* const reports[] = {
        "scripts/weapons/vkr/weapon_wide.gm(5): ShootButton 70 is outside 0..63; it stays 0",
        "scripts/weapons/vkr/weapon_wide.gm(6): ZoomButton -1 is outside 0..63; it stays 18",
        "scripts/weapons/vkr/weapon_wide.gm(8): WeaponAliasId 2147483647 is outside 0..127; it "
        "stays 0",
        "scripts/weapons/vkr/weapon_far.gm(2): WeaponId 128 is outside 0..127; it stays 0",
    };
    for (const char* report : reports)
        EXPECT_TRUE(Reported(report)) << report;
    // The exact count shows that the accepted lines were not reported.
    EXPECT_EQ(engine.errors.size(), 4u);

    const WeaponPtr wide = g_WeaponDatabase.GetWeapon(Wide);
    ASSERT_TRUE(wide);
    // The 0 and the 18 named in the reports are these two buttons.
    EXPECT_EQ(wide->GetFireMode(Primary).m_ShootButton, BOT_BUTTON_ATTACK1);
    EXPECT_EQ(wide->GetFireMode(Primary).m_ZoomButton, BOT_BUTTON_AIM);
    EXPECT_EQ(wide->GetFireMode(Secondary).m_ShootButton, 63) << "the edge is in range";
    EXPECT_EQ(wide->m_WeaponAliasID, 127);
    // the weapon without an id in the mask's range is not registered
    for (const auto& entry : g_WeaponDatabase.GetWeaponMap())
        EXPECT_NE(entry.second->GetWeaponName(), "FAR");
}

// the weapon whose script named button 70 fires with its attack button, and never presses
// button 70 & 63 (use)
TEST_F(MaskNumberScriptTest, AWeaponWithARefusedButtonFiresWithItsAttackButton)
{
    TestBot bot = AddBot(1);
    ASSERT_TRUE(bot.client);
    // A copy bound to the bot's client, so that shooting presses buttons on that client.
    const WeaponPtr wide = g_WeaponDatabase.CopyWeapon(bot.client.get(), Wide);
    ASSERT_TRUE(wide);
    // The bot was not given this weapon, so the test fills in the rounds itself.
    wide->GetFireMode(Primary).m_AmmoCurrent = 30;
    wide->GetFireMode(Primary).m_AmmoMax = 90;
    wide->Shoot(Primary);
    EXPECT_TRUE(bot.client->IsButtonDown(BOT_BUTTON_ATTACK1));
    EXPECT_FALSE(bot.client->IsButtonDown(BOT_BUTTON_USE));
}
// The bundled weapon scripts against the bundled gear: every weapon the gear offers is one a
// bot can be handed (its choice, the class default or team side arm it falls back to, the
// knife and the grenades), and each has a script under the game's code for it.
class BundledWeaponScripts : public WeaponWorldTest
{
  protected:
    // The folder has to hold both the bot's scripts and the maps with their gear files.
    static std::filesystem::path Data() { return std::filesystem::path(KVR_DATA_DIR); }
    void WriteScripts() override
    {
        const std::filesystem::path scripts = Data() / "vexa-bot/nd/scripts/weapons/vkr";
        // The iterator does not descend into subfolders, and it throws if the folder does not
        // exist.
        for (const auto& entry : std::filesystem::directory_iterator(scripts))
        {
            // Binary mode keeps the line ends as they are in the file.
            std::ifstream in(entry.path(), std::ios::binary);
            // The extra parentheses around the first argument keep this from being parsed as a
            // function declaration.
            const std::string text((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
            folder.Write("scripts/weapons/vkr/" + entry.path().filename().string(), text);
            // Counts each entry copied, the defaults included, which is why the test subtracts
            // one. Another kind of file in that folder would upset the sum.
            scriptFiles++;
        }
    }
    // the weapon names of every bundled gear file
    static std::set<std::string> GearWeapons()
    {
        // A set, since the same weapon turns up in several places and should be checked once.
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(Data() / "maps"))
        {
            if (entry.path().extension() != ".gear")
                continue;
            std::ifstream in(entry.path());
            std::string word;
            // The files are read as words separated by white space, and the word after weaponID is
            // the name. The second read sits in the condition so that a file ending right after
            // the key adds nothing.
            while (in >> word)
                if (word == "weaponID" && in >> word)
                    names.insert(word);
        }
        return names;
    }
    int scriptFiles = 0;
};

TEST_F(BundledWeaponScripts, EveryWeaponOfTheGearHasAScriptUnderItsCode)
{
    gmMachine* machine = ScriptManager::GetInstance()->GetMachine();
    gmTableObject* codes = machine->GetGlobals()->Get(machine, "WEAPON").GetTableObjectSafe();
    ASSERT_NE(codes, nullptr);
    EXPECT_EQ((int)g_WeaponDatabase.GetWeaponMap().size(), scriptFiles - 1)
        << "every script but the defaults loads";
    const std::set<std::string> names = GearWeapons();
    // Guards the loop below, which would pass without checking anything if no gear had been read.
    ASSERT_GE(names.size(), 15u);
    for (const std::string& name : names)
    {
        SCOPED_TRACE(name);
        const gmVariable code = codes->Get(machine, name.c_str());
        // A name without a code yields a value that is not an int, and this stops the test before
        // GetInt is called on it.
        ASSERT_TRUE(code.IsInt());
        EXPECT_TRUE(g_WeaponDatabase.GetWeapon(code.GetInt())) << "no script for " << name;
    }
}

// a specops bot as the loadout arms it: the sub-machine gun while it has rounds, the side arm
// once it runs dry, before the knife and the grenades
TEST_F(BundledWeaponScripts, ABotWhosePrimaryRunsDryTakesItsSidearm)
{
    // The codes of the bundled scripts, not those of the small test set used elsewhere.
    const int knife = 1, beretta = 2, flash = 4, grenade = 9, smoke = 30, mp5sd = 41;
    TestBot bot = AddBot(1);
    ASSERT_TRUE(bot.client);
    WeaponEngine::BotWorld& world = engine.world[Index(bot)];
    for (int id : {knife, beretta, flash, grenade, smoke, mp5sd})
    {
        // All the weapons start loaded, so the sub-machine gun's rounds are the one thing that
        // differs between the two cases.
        world.ammo[id] = {60, 90, 30, 30};
        GiveWeapon(bot, id);
    }
    world.equipped = mp5sd;
    FakeTargets::Of()[bot.id] = TargetAhead(500);
    // The loaded row has to come first. The dry row then shows a change away from the gun, with
    // every other weapon still at full count.
    const struct
    {
        const char* primary;
        WeaponEngine::Ammo ammo;
        int chosen;
    } cases[] = {{"loaded", {60, 90, 30, 30}, mp5sd}, {"dry", {0, 90, 0, 30}, beretta}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.primary);
        world.ammo[mp5sd] = c.ammo;
        Frame();
        Frame();
        // Compares the weapon asked for. The equipped weapon stays the sub-machine gun throughout.
        EXPECT_EQ(LastInput(bot).m_CurrentWeapon, c.chosen);
    }
}
} // namespace
