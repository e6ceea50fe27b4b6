// The per-bot default attribute file: complete and short records, the closing word, the
// length limit and the copy onto a bot whose script name matches.
#include <string>

#include "bot_level.h"

namespace
{

// Feeds made-up attribute files to ParseBotDefaultAttributes through the fake host's file table,
// then checks the records in g_botDefaultValues, their count and the printed messages. The text
// goes in place before the level starts; all tests but the last then call the parser themselves,
// while the last goes through BotSetUpCharacter to see the values land on a bot. The results live
// in globals that outlast a test, so the fixture clears them each time.
const char* const kDefaultsPath = "botfiles\\botAttributes.bot";

// a record with every value key; `skip` leaves one key out
std::string Record(const std::string& name, float reaction, const std::string& skip = "")
{
    const std::pair<const char*, std::string> keys[] = {
        {"BOT_REACTION_TIME", std::to_string(reaction)},
        {"BOT_AIM_ACCURACY", "0.7"},
        {"BOT_WIMP_FACTOR", "0.2"},
        {"SETSPEEDCOEFFICIENT", "1.25"},
        {"SETFIRERATE", "0.5"},
        {"SETFIRECYCLETIME", "900 1800"},
        {"SETFIELDOFVIEW", "90"},
        {"SETHEARINGRANGE", "600"},
        {"SETCLOSEHEARINGRANGE", "150"},
        {"SETVISIONRANGE", "2000"},
        {"SETFARSEEINGRANGE", "3000"},
        {"SETMOVEMENTAUTONOMY", "Medium"},
        {"SETWEAPONAUTONOMY", "high"},
    };
    // A record has no end mark of its own: the next BOT line or the closing DONE ends it, so the
    // caller decides whether the last one is closed.
    std::string text = "BOT " + name + "\n";
    for (const auto& k : keys)
        if (skip != k.first)
            text += std::string("  ") + k.first + " " + k.second + "\n";
    return text;
}

class BotDefaults : public BotLevelTest
{
  protected:
    void SetUp() override
    {
        BotLevelTest::SetUp();
        // A loaded table is not read again, so a flag left set by an earlier test would turn the
        // next parse into a no-op.
        g_loadedDefaultBotAttributes = 0;
        g_botDefaultValueCount = 0;
    }
};

TEST_F(BotDefaults, ACompleteRecordIsReadWithItsValues)
{
    host.files[kDefaultsPath] = Record("Sniper", 0.3f) + "DONE\n";
    StartLevel();
    ParseBotDefaultAttributes(kDefaultsPath);
    ASSERT_EQ(g_botDefaultValueCount, 1);
    const BotDefaultAttributes_t& rec = g_botDefaultValues[0];
    EXPECT_STREQ(rec.m_botName, "Sniper");
    EXPECT_FLOAT_EQ(rec.m_reactionTime, 0.3f);
    // SETFIRECYCLETIME carries two numbers on one line, the minimum first.
    EXPECT_EQ(rec.m_minFireRateCycleTime, 900);
    EXPECT_EQ(rec.m_maxFireRateCycleTime, 1800);
    EXPECT_FLOAT_EQ(rec.m_farSeeingRange, 3000);
    // Autonomy is a word in the file and a number in the record: Medium gives 1 and high gives 2.
    EXPECT_EQ(rec.m_movementAutonomy, 1);
    EXPECT_EQ(rec.m_weaponAutonomy, 2);
    EXPECT_FALSE(host.Printed("without enough fields"));
}

TEST_F(BotDefaults, AShortRecordIsKeptAndReportedAndAnUnclosedLastOneIsLost)
{
    host.files[kDefaultsPath] =
        Record("Short", 0.4f, "SETFIRERATE") + Record("Full", 0.5f) + Record("Unclosed", 0.6f);
    StartLevel();
    ParseBotDefaultAttributes(kDefaultsPath);
    // Full's BOT line closes Short and Unclosed's closes Full, but no DONE follows Unclosed, so
    // two of the three records count.
    EXPECT_EQ(g_botDefaultValueCount, 2);
    EXPECT_TRUE(host.Printed("File botfiles\\botAttributes.bot has bot Short without enough "
                             "fields\n"));
    EXPECT_FALSE(host.Printed("bot Full without"));
    EXPECT_STREQ(g_botDefaultValues[1].m_botName, "Full");
}

TEST_F(BotDefaults, AShortRecordsNameIsReportedWithoutItsControlCharacters)
{
    host.files[kDefaultsPath] = Record("\"Sh\x1b[2Jort\x7f\"", 0.4f, "SETFIRERATE") + "DONE\n";
    StartLevel();
    ParseBotDefaultAttributes(kDefaultsPath);
    // Only the escape and delete bytes are dropped; the printable [2J after the escape stays, and
    // the quotes around the name are not part of it.
    EXPECT_TRUE(host.Printed("has bot Sh[2Jort without enough fields\n"));
    EXPECT_EQ(host.printed.find('\x1b'), std::string::npos);
    EXPECT_EQ(host.printed.find('\x7f'), std::string::npos);
}

TEST_F(BotDefaults, AnOverlongFileIsRefusedAndReadAgainLater)
{
    // The record is complete and closed and the padding is only blanks, so length is the one
    // reason left to refuse it.
    host.files[kDefaultsPath] = Record("Big", 0.1f) + std::string(49999, ' ') + "DONE\n";
    StartLevel();
    ParseBotDefaultAttributes(kDefaultsPath);
    EXPECT_TRUE(host.Printed("File botfiles\\botAttributes.bot too long\n"));
    EXPECT_EQ(g_botDefaultValueCount, 0);
    // The refusal must not mark the table as loaded, or this shorter file would be ignored.
    host.files[kDefaultsPath] = Record("Small", 0.1f) + "DONE\n";
    ParseBotDefaultAttributes(kDefaultsPath);
    EXPECT_EQ(g_botDefaultValueCount, 1);
    // read once: a later file is not looked at
    host.files[kDefaultsPath] = Record("Other", 0.1f) + "DONE\n";
    ParseBotDefaultAttributes(kDefaultsPath);
    EXPECT_EQ(g_botDefaultValueCount, 1);
}

TEST_F(BotDefaults, MoreRecordsThanTheTableHoldsKeepTheFirstAndSaySo)
{
    std::string text;
    for (int i = 0; i < MAX_BOT_DEFAULT_VALUES + 3; i++)
        text += Record("Bot" + std::to_string(i), 0.1f);
    host.files[kDefaultsPath] = text + "DONE\n";
    StartLevel();
    ParseBotDefaultAttributes(kDefaultsPath);
    EXPECT_EQ(g_botDefaultValueCount, MAX_BOT_DEFAULT_VALUES);
    EXPECT_TRUE(host.Printed("has more than 64 bots"));
}

TEST_F(BotDefaults, TheLastRecordMatchingTheScriptNameWins)
{
    // The match ignores case and does not stop at the first hit: medic sets 0.2, Other is passed
    // over, and MEDIC replaces the value with 0.4.
    host.files[kDefaultsPath] =
        Record("medic", 0.2f) + Record("Other", 0.9f) + Record("MEDIC", 0.4f) + "DONE\n";
    StartLevel();
    AddBot(2);
    char name[] = "Medic";
    g_entities[2].scriptName = name;
    BotSetUpCharacter(&botstates[2]);
    EXPECT_FLOAT_EQ(botstates[2].attribs[BOT_REACTION_TIME], 0.4f);
    EXPECT_FLOAT_EQ(botstates[2].speedCoefficient, 1.25f);
    EXPECT_EQ(botstates[2].movementAutonomy, 1);
    EXPECT_EQ(botstates[2].script.movementAutonomy, 1);
    EXPECT_EQ(botstates[2].maxFireRateCycleTime, 1800);
}

} // namespace
