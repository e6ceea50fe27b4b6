// Character registration: animation model records shared by group and script,
// the script size limit, the class characters of both teams and the choice of
// a client's character from its "ch" key.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "../bundled_characters.h"
#include "bg_weapon_anims.h"
#include "g_clients.h"
#include "../script_source.h"
#include "../syscall_recorder.h"

namespace
{
// Registers characters from files held in memory. SetUp loads the bundled data into files and
// clears the module's pools; a test then adds, replaces or erases entries and calls Serve, after
// which the parser and the file calls see them. Opened names are collected in order, which gives
// both the handles and a count of loads. ClientCharacter calls Serve in its own SetUp and drives
// G_UpdateCharacter through configuration strings and user info.
const char* const kGroup = "animations/human/base_body.aninc";
const char* const kScript = "animations/scripts/human_base.script";

// The mesh lies outside the two bundled folders and is not served, so registration here depends on
// the group and the script.
std::string CharacterText(const std::string& group, const std::string& script)
{
    return "characterDef\n{\n\tmesh \"models/players/test/body.mdm\"\n\tanimationGroup \"" + group +
           "\"\n\tanimationScript \"" + script + "\"\n}\n";
}

class CharacterRegister : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        files = BundledCharacterFiles(KVR_DATA_DIR);
        recorder::install();
        BG_InitWeaponStrings();
        // Model records, animations and characters live in module globals that outlast a test.
        // Left uncleared, earlier records would be found again and counted.
        memset(&level.animScriptData, 0, sizeof(level.animScriptData));
        BG_ClearAnimationPool();
        BG_ClearCharacterPool();
        memset(axisClassCharacters, 0, sizeof(axisClassCharacters));
        memset(alliedClassCharacters, 0, sizeof(alliedClassCharacters));
    }

    // the files become visible to the parser and the file calls from here on
    void Serve()
    {
        scriptSource::install(files);
        // The handler keeps a pointer to this fixture and reads its members when called, so it
        // must not be used after the fixture is gone.
        recorder::setHandler([this](const RecordedCall& call) { return Answer(call); });
    }

    intptr_t Answer(const RecordedCall& call)
    {
        switch (call.number)
        {
        case G_FS_FOPEN_FILE:
        {
            fileHandle_t* f = reinterpret_cast<fileHandle_t*>(call.args[1]);
            // The lookup is exact in case, although the module compares names without it. A path
            // in other letters therefore cannot be opened here.
            auto it = files.find(reinterpret_cast<const char*>(call.args[0]));
            if (it == files.end())
            {
                *f = 0;
                // Handle 0 and length -1 report an absent file; an empty one gives a valid handle
                // and length 0.
                return -1;
            }
            // The handle is the position in the list plus one: the first open gives 1, which reads
            // entry 0. Opening a file twice adds two entries, and handles are not reused.
            opened.push_back(it->first);
            *f = (fileHandle_t)opened.size();
            return (intptr_t)it->second.size();
        }
        case G_FS_READ:
        {
            // A handle that was not given out makes at throw instead of reading some other file.
            const std::string& text = files[opened.at((size_t)call.args[2] - 1)];
            // Each read starts at the beginning, since no position is kept, so this suits
            // whole-file reads. The smaller size keeps the copy inside the text.
            memcpy(reinterpret_cast<void*>(call.args[0]), text.data(),
                   std::min((size_t)call.args[1], text.size()));
            return 0;
        }
        case G_GET_CONFIGSTRING:
            // An index that was not set yields an empty string, the same as a slot without a
            // character.
            K_strncpyz(reinterpret_cast<char*>(call.args[1]),
                       configstrings[(int)call.args[0]].c_str(), (int)call.args[2]);
            return 0;
        case G_GET_USERINFO:
            K_strncpyz(reinterpret_cast<char*>(call.args[1]), userinfo.c_str(), (int)call.args[2]);
            return 0;
        default:
            // Calls not handled above, the parser's among them, go to the script source.
            return scriptSource::answer(call);
        }
    }

    std::string Prints() const
    {
        std::string all;
        for (const std::string& p : recorder::prints())
            all += p;
        return all;
    }

    int UsedModelRecords() const
    {
        int used = 0;
        // A record counts as used when both names are filled; each such record adds 1.
        for (const animModelInfo_t& m : level.animScriptData.modelInfo)
            used += m.animationGroup[0] && m.animationScript[0];
        return used;
    }

    std::map<std::string, std::string> files;
    std::vector<std::string> opened;
    std::map<int, std::string> configstrings;
    std::string userinfo;
};

TEST_F(CharacterRegister, SameGroupAndScriptInAnyCaseShareOneRecord)
{
    files["a.char"] = CharacterText(kGroup, kScript);
    files["b.char"] =
        CharacterText("Animations/Human/BASE_BODY.aninc", "ANIMATIONS/scripts/Human_Base.SCRIPT");
    // The same text under another name. Records are matched by name, not by content, so this pair
    // needs its own.
    files["other.script"] = files[kScript];
    files["c.char"] = CharacterText(kGroup, "other.script");
    Serve();

    bg_character_t a = {}, b = {}, c = {};
    ASSERT_TRUE(G_RegisterCharacter("a.char", &a));
    ASSERT_TRUE(G_RegisterCharacter("b.char", &b));
    ASSERT_TRUE(G_RegisterCharacter("c.char", &c));

    ASSERT_NE(a.animModelInfo, nullptr);
    // The differently written paths of b do not exist in files, so its success also shows that the
    // record was found without loading anything.
    EXPECT_EQ(b.animModelInfo, a.animModelInfo);
    EXPECT_NE(c.animModelInfo, a.animModelInfo);
    // Three characters, but two distinct pairs.
    EXPECT_EQ(UsedModelRecords(), 2);
    // the shared record keeps the first character's names and its loaded script
    EXPECT_STREQ(a.animModelInfo->animationScript, kScript);
    EXPECT_GT(a.animModelInfo->numAnimations, 0);
    EXPECT_GT(a.animModelInfo->numScriptItems, 0);
    EXPECT_EQ(std::count(opened.begin(), opened.end(), kScript), 1);
}

TEST_F(CharacterRegister, ThirtyThirdDistinctPairIsFatal)
{
    // Runs from 0 up to and including the limit, which makes 33 pairs for 32 records.
    for (int i = 0; i <= MAX_ANIMSCRIPT_MODELS; i++)
    {
        std::string script = "s" + std::to_string(i) + ".script";
        files[script] = files[kScript];
        files["c" + std::to_string(i) + ".char"] = CharacterText(kGroup, script);
    }
    Serve();

    static bg_character_t characters[MAX_ANIMSCRIPT_MODELS + 1];
    for (int i = 0; i < MAX_ANIMSCRIPT_MODELS; i++)
        ASSERT_TRUE(
            G_RegisterCharacter(("c" + std::to_string(i) + ".char").c_str(), &characters[i]));
    EXPECT_EQ(UsedModelRecords(), MAX_ANIMSCRIPT_MODELS);
    try
    {
        // The name is written out and fits a limit of 32; it must follow if the limit changes.
        G_RegisterCharacter("c32.char", &characters[MAX_ANIMSCRIPT_MODELS]);
        FAIL() << "no fatal error";
    }
    catch (const HostError& e)
    {
        EXPECT_STREQ(e.what(), "unable to find a free modelinfo slot, cannot continue\n");
    }
    // a character of a known pair still finds its record
    EXPECT_TRUE(G_RegisterCharacter("c5.char", &characters[MAX_ANIMSCRIPT_MODELS]));
    // The full table stops new pairs, not new characters: this one goes into the place the failed
    // attempt was meant for and takes the record of c5.
    EXPECT_EQ(characters[MAX_ANIMSCRIPT_MODELS].animModelInfo, characters[5].animModelInfo);
}

struct ScriptSizeCase
{
    int size; // -1: no such file
    bool loads;
    bool tooLong;
};

TEST_F(CharacterRegister, ScriptsOf99999BytesOrMoreAreRefused)
{
    // 99998 is the largest size that loads and 99999 the smallest that is too long. Empty and
    // absent scripts fail as well, but without the message about length.
    const ScriptSizeCase cases[] = {
        {99998, true, false}, {99999, false, true}, {150000, false, true},
        {0, false, false},    {-1, false, false},
    };
    const std::string bundled = files[kScript];
    for (const ScriptSizeCase& c : cases)
    {
        // Each size needs a fresh start, or messages and records from the size before would be
        // found again.
        SetUp();
        files["x.char"] = CharacterText(kGroup, "x.script");
        if (c.size >= 0)
        {
            std::string text = c.size ? bundled : "";
            // Blanks after a real script bring it to the exact size without changing its meaning.
            // The bundled script must be shorter than 99998 bytes, or this would cut it.
            text.resize((size_t)c.size, ' ');
            files["x.script"] = text;
        }
        Serve();

        bg_character_t x = {};
        EXPECT_EQ(G_RegisterCharacter("x.char", &x), c.loads ? ktrue : kfalse) << c.size;
        const std::string printed = Prints();
        EXPECT_EQ(printed.find("File x.script is too long\n") != std::string::npos, c.tooLong)
            << c.size;
        // The general warning goes with each kind of failure, while the message about length
        // belongs to the size limit.
        EXPECT_EQ(printed.find("^3WARNING: failed to load animation files referenced from "
                               "'x.char'\n") != std::string::npos,
                  !c.loads)
            << c.size;
        if (c.loads)
        {
            EXPECT_GT(x.animModelInfo->numScriptItems, 0);
        }
    }
}

TEST_F(CharacterRegister, UnreadableCharacterFileFailsQuietly)
{
    Serve();
    bg_character_t x = {};
    EXPECT_FALSE(G_RegisterCharacter("missing.char", &x));
    // Nothing is printed when the character file itself cannot be read, unlike a failure in the
    // script it names. No model record is taken either.
    EXPECT_EQ(Prints(), "");
    EXPECT_EQ(UsedModelRecords(), 0);
}

TEST_F(CharacterRegister, PlayerClassesOfBothTeamsShareTheBundledRecord)
{
    Serve();
    G_RegisterPlayerClasses();
    for (int cls = 0; cls < NUM_PLAYER_CLASSES; cls++)
    {
        EXPECT_STREQ(BG_GetCharacter(TEAM_AXIS, cls)->characterFile,
                     BG_GetPlayerClassInfo(TEAM_AXIS, cls)->characterFile);
        EXPECT_STREQ(BG_GetCharacter(TEAM_ALLIES, cls)->characterFile,
                     BG_GetPlayerClassInfo(TEAM_ALLIES, cls)->characterFile);
        // The class characters name one pair of group and script, so they end up on the first
        // record and the count below is 1.
        EXPECT_EQ(BG_GetCharacter(TEAM_ALLIES, cls)->animModelInfo,
                  &level.animScriptData.modelInfo[0]);
    }
    EXPECT_EQ(UsedModelRecords(), 1);
}

TEST_F(CharacterRegister, MissingClassCharacterIsFatal)
{
    // Erased before Serve, so the registration meets the gap while going through the classes. One
    // absent character is enough to stop it.
    files.erase("characters/temperate/allied/fieldops.char");
    Serve();
    try
    {
        G_RegisterPlayerClasses();
        FAIL() << "no fatal error";
    }
    catch (const HostError& e)
    {
        EXPECT_STREQ(e.what(), "ERROR: G_RegisterPlayerClasses: failed to load character file "
                               "'characters/temperate/allied/fieldops.char' for the Allied "
                               "Field Ops\n");
    }
}

class ClientCharacter : public CharacterRegister
{
  protected:
    // The base SetUp fills files anew, so the map character is added after it and before Serve.
    // The class characters are not registered here: their slots are empty, and the tests compare
    // just the addresses.
    void SetUp() override
    {
        CharacterRegister::SetUp();
        files["characters/map/guard.char"] = CharacterText(kGroup, kScript);
        // The "ch" key counts from CS_CHARACTERS, so "3" selects this file.
        configstrings[CS_CHARACTERS + 3] = "characters/map/guard.char";
        Serve();
        level.clients = g_clients;
        memset(&g_clients[0], 0, sizeof(g_clients[0]));
        memset(&g_entities[0], 0, sizeof(g_entities[0]));
        client = &g_clients[0];
        client->sess.sessionTeam = TEAM_AXIS;
        client->sess.playerType = 1;
        // -1 means that no character of his own is chosen and the one of his class applies.
        client->pers.characterIndex = -1;
        g_gametype.integer = GT_KORV_LMS;
    }
    void TearDown() override { g_gametype.integer = 0; }

    void Update(bool bot, int gametype, const std::string& ch)
    {
        // The update receives just the client, while the bot flag sits on the entity, so both must
        // have the same index, here 0.
        g_entities[0].r.svFlags = bot ? SVF_BOT : 0;
        g_gametype.integer = gametype;
        // For "3" this gives \name\x\ch\3. An empty choice leaves the key in place without a
        // value.
        userinfo = "\\name\\x\\ch\\" + ch;
        G_UpdateCharacter(client);
    }

    gclient_t* client;
};

TEST_F(ClientCharacter, HumanChoiceIgnoredInRoundGameTypesBotChoiceHonoured)
{
    Update(false, GT_KORV_LMS, "3");
    EXPECT_EQ(client->pers.character, BG_GetCharacter(TEAM_AXIS, 1));
    // The human's "3" names a loadable character, so the default comes from the game type and not
    // from a bad choice.
    EXPECT_EQ(client->pers.characterIndex, -1);

    Update(true, GT_KORV_LMS, "3");
    ASSERT_NE(client->pers.character, nullptr);
    EXPECT_STREQ(client->pers.character->characterFile, "characters/map/guard.char");
    // The character is kept in the shared pool, where a later lookup by file name finds the same
    // object.
    EXPECT_EQ(client->pers.character, BG_FindCharacter("characters/map/guard.char"));
    EXPECT_NE(client->pers.character->animModelInfo, nullptr);
    EXPECT_EQ(client->pers.characterIndex, 3);

    // outside game types 2, 5, 6 and 7 a human's choice counts too
    client->pers.character = nullptr;
    Update(false, GT_KORV_CAMPAIGN, "3");
    // The pointer was null before the update, so it can come from nothing but the human's own
    // choice.
    EXPECT_EQ(client->pers.character, BG_FindCharacter("characters/map/guard.char"));
    EXPECT_EQ(client->pers.characterIndex, 3);
}

TEST_F(ClientCharacter, MalformedOrUnsetChoicesMeanTheClassDefault)
{
    // slot 4 holds no character; a sign or a blank is not part of a decimal number
    for (const char* ch : {"16", "-1", "3x", "", "4", " 3", "+3", "3 ", "99999999999"})
    {
        // Each round first selects character 3, so the -1 below shows a real return to the default
        // and not a value left from the start.
        Update(true, GT_KORV_CAMPAIGN, "3");
        ASSERT_EQ(client->pers.characterIndex, 3);
        // Slot 3 is filled, so a lenient reading of "3x", " 3", "+3" or "3 " as 3 would pick the
        // guard and fail the check. The last value is too large for 32 bits and must not wrap into
        // a slot.
        Update(true, GT_KORV_CAMPAIGN, ch);
        EXPECT_EQ(client->pers.character, BG_GetCharacter(TEAM_AXIS, 1)) << '"' << ch << '"';
        EXPECT_EQ(client->pers.characterIndex, -1) << '"' << ch << '"';
    }
}

TEST_F(ClientCharacter, AnimationsResetOnlyWhenTheCharacterChanges)
{
    Update(true, GT_KORV_CAMPAIGN, "3");
    client->ps.legsAnim = 7;
    client->ps.torsoAnim = 9;
    client->ps.legsTimer = 100;
    client->ps.torsoTimer = 200;

    // Choosing the same character again must leave a running animation alone.
    Update(true, GT_KORV_CAMPAIGN, "3");
    EXPECT_EQ(client->ps.legsAnim, 7);
    EXPECT_EQ(client->ps.torsoTimer, 200);

    // Class 2 with an empty choice leads from the guard to another character, which resets both
    // animations and both timers.
    client->sess.playerType = 2;
    Update(true, GT_KORV_CAMPAIGN, "");
    EXPECT_EQ(client->pers.character, BG_GetCharacter(TEAM_AXIS, 2));
    EXPECT_EQ(client->ps.legsAnim, 0);
    EXPECT_EQ(client->ps.torsoAnim, 0);
    EXPECT_EQ(client->ps.legsTimer, 0);
    EXPECT_EQ(client->ps.torsoTimer, 0);
}

TEST_F(ClientCharacter, UnloadableMapCharacterIsFatal)
{
    // The index is well formed and its slot is filled, but the file does not exist. Unlike a
    // malformed choice, this ends in a fatal error and not in the class default.
    configstrings[CS_CHARACTERS + 5] = "characters/map/nobody.char";
    try
    {
        Update(true, GT_KORV_CAMPAIGN, "5");
        FAIL() << "no fatal error";
    }
    catch (const HostError& e)
    {
        EXPECT_STREQ(e.what(), "ERROR: G_UpdateCharacter: invalid server character "
                               "'characters/map/nobody.char'\n");
    }
}

} // namespace
