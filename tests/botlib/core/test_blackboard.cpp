// The blackboard: records, the purge, and the script library "Blackboard".
#include "CoreTestSupport.h"

#include "BlackBoard.h"
#include "IGame.h"

#include "gmMachine.h"
#include "gmTableObject.h"

#include <climits>

namespace
{
// Starts the library for each test and sets the clock to 10000 ms, so that expiry times can be
// worked out by hand. Tests reach the board both through scripts and through g_Blackboard.
class BlackboardScripts : public CoreTest
{
  protected:
    void SetUp() override
    {
        CoreTest::SetUp();
        Initialise();
        IGame::m_GameMsec = 10000;
    }

    gmVariable Global(const char* name) { return Machine()->GetGlobals()->Get(Machine(), name); }
    // INT_MIN stands for a global that is missing or no int. No test expects that value, so it
    // cannot be mistaken for a result.
    int GlobalInt(const char* name) { return Global(name).GetIntSafe(INT_MIN); }
    // runs the text; false when it stopped on a script error
    bool Runs(const char* text)
    {
        // Both places that LogText reads are emptied first, so a later search finds the errors of
        // this run and not of an earlier one.
        Machine()->GetLog().Reset();
        engine.errors.clear();
        // An error stops the script before its last statement, and ok stays 0. The text must close
        // its own last statement, as ok = 1 is put right behind it.
        RunScript((std::string("global ok = 0;") + text + " ok = 1;").c_str());
        return GlobalInt("ok") == 1;
    }
    // the script errors: the machine's log, and what the library printed of it
    std::string LogText()
    {
        std::string text;
        for (const std::string& error : engine.errors)
            text += error;
        bool first = true;
        // GetEntry takes the flag by reference and clears it after the first entry. The loop then
        // walks on to the null that ends the log.
        while (const char* line = Machine()->GetLog().GetEntry(first))
            text += line;
        return text;
    }
};

TEST_F(BlackboardScripts, DelayRecordExpiresAtItsDurationAndReadsBackItsFields)
{
    // Duration is in seconds and the clock in milliseconds: 10000 + 1.5 * 1000 gives the
    // ExpireTime of 11500 checked below.
    ASSERT_TRUE(Runs("Blackboard.PostRecord(BB.DELAY_GOAL, { Owner = 3, Target = 7, Duration = "
                     "1.5, DeleteOnExpire = 1 });"
                     "global got = Blackboard.GetRecords(BB.DELAY_GOAL);"));
    gmTableObject* records = Global("got").GetTableObjectSafe();
    ASSERT_NE(records, nullptr);
    gmTableObject* first = records->Get(0).GetTableObjectSafe();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Get(Machine(), "Owner").GetIntSafe(), 3);
    EXPECT_EQ(first->Get(Machine(), "Target").GetIntSafe(), 7);
    EXPECT_EQ(first->Get(Machine(), "ExpireTime").GetIntSafe(), 11500);
    EXPECT_EQ(first->Get(Machine(), "DeleteOnExpire").GetIntSafe(), 1);

    IGame::m_GameMsec = 11499;
    g_Blackboard.PurgeExpiredRecords();
    // A target of 0 counts records for whatever target; this one has target 7. One millisecond
    // before its expiry it is still there, and at 11500 exactly it goes.
    EXPECT_EQ(g_Blackboard.GetNumBBRecords(bbk_DelayGoal, 0), 1);
    IGame::m_GameMsec = 11500;
    g_Blackboard.PurgeExpiredRecords();
    EXPECT_EQ(g_Blackboard.GetNumBBRecords(bbk_DelayGoal, 0), 0);
}

// a zero of any kind, negative zero too, keeps the record; any other number marks it
TEST_F(BlackboardScripts, DeleteOnExpireMarksTheRecordForANonZeroValueOnly)
{
    // The value has to be compared as a number. Cut to an int, 0.5 would become 0 and lose its
    // mark. Tested by its bits, -0.0 would gain one, because its sign bit is set.
    const struct
    {
        const char* field;
        unsigned marked;
    } cases[] = {
        {", DeleteOnExpire = 1", 1},
        {", DeleteOnExpire = 0.5", 1},
        {", DeleteOnExpire = -2", 1},
        {", DeleteOnExpire = 0", 0},
        {", DeleteOnExpire = 0.0", 0},
        {", DeleteOnExpire = -0.0", 0},
        {"", 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.field);
        // Unmarked records survive the purge at the end of the loop, so the board is emptied
        // before each case.
        g_Blackboard.RemoveAllBBRecords(bbk_All);
        // A duration of 0 makes the record expire at the current time. The purge then finds every
        // case expired, and the mark alone decides what goes.
        ASSERT_TRUE(Runs((std::string("Blackboard.PostRecord(BB.DELAY_GOAL, { Owner = 3, "
                                      "Target = 7, Duration = 0") +
                          c.field + " });")
                             .c_str()))
            << LogText();
        BBRecordPtr record;
        ASSERT_EQ(g_Blackboard.GetBBRecords(bbk_DelayGoal, &record, 1), 1);
        EXPECT_EQ(record->m_DeleteOnExpire, c.marked);
        // Gives up the test's own hold, so that the board is the sole holder when the purge runs.
        record.reset();
        g_Blackboard.PurgeExpiredRecords();
        EXPECT_EQ(g_Blackboard.GetNumBBRecords(bbk_DelayGoal, 0), c.marked ? 0 : 1);
    }
}

TEST_F(BlackboardScripts, RecordWithAStringOwnerKeepsItsDefaultsAndStays)
{
    ASSERT_TRUE(Runs("Blackboard.PostRecord(BB.IS_TAKEN, { Owner = \"x\", Target = 7, "
                     "DeleteOnExpire = 1 });"));
    BBRecordPtr record;
    ASSERT_EQ(g_Blackboard.GetBBRecords(bbk_IsTaken, &record, 1), 1);
    // The bad owner spoils the whole record: Target and DeleteOnExpire are valid but are not taken
    // over either.
    EXPECT_EQ(record->m_Owner, 0);
    EXPECT_EQ(record->m_Target, 0);
    EXPECT_EQ(record->m_ExpireTime, INT_MAX);
    EXPECT_EQ(record->m_DeleteOnExpire, 0u);
    // The clock now reaches even the default expiry. The record stays because it is not marked for
    // deletion.
    IGame::m_GameMsec = INT_MAX;
    g_Blackboard.PurgeExpiredRecords();
    EXPECT_EQ(g_Blackboard.GetNumBBRecords(bbk_IsTaken, 0), 1);
}

// a record held by the board alone goes at the purge when it asks for that, also while its
// expiry is still ahead; one a caller still holds stays
TEST_F(BlackboardScripts, RecordHeldOnlyByTheBoardGoesEvenBeforeItExpires)
{
    IGame::m_GameMsec = 10000;
    BBRecordPtr held = BlackBoard::AllocRecord(bbk_IsTaken);
    BBRecordPtr dropped = BlackBoard::AllocRecord(bbk_DelayGoal);
    // The braced list holds its own copies of both pointers. They are gone when the loop ends, so
    // after the reset below the board is the last holder of the second record.
    for (const BBRecordPtr& record : {held, dropped})
    {
        record->m_DeleteOnExpire = 1;
        // 10 s ahead of the clock, so neither record can go because of its age.
        record->m_ExpireTime = 20000;
        record->m_DeleteOnRefCount1 = 1;
        g_Blackboard.PostBBRecord(record);
    }
    dropped.reset();
    g_Blackboard.PurgeExpiredRecords();
    EXPECT_EQ(g_Blackboard.GetNumBBRecords(bbk_DelayGoal, 0), 0);
    EXPECT_EQ(g_Blackboard.GetNumBBRecords(bbk_IsTaken, 0), 1);
}

TEST_F(BlackboardScripts, HugeDurationStopsAtTheLastTime)
{
    ASSERT_TRUE(Runs("Blackboard.PostRecord(BB.DELAY_GOAL, { Owner = 1, Target = 1, Duration = "
                     "1.0e12, DeleteOnExpire = 1 });"
                     "Blackboard.PostRecord(BB.DELAY_GOAL, { Owner = 2, Target = 1, Duration = "
                     "-1.0e12, DeleteOnExpire = 1 });"));
    BBRecordPtr records[2];
    ASSERT_EQ(g_Blackboard.GetBBRecords(bbk_DelayGoal, records, 2), 2);
    // 1.0e12 s are 1.0e15 ms, far beyond an int. The expiry stops at the end of the range instead
    // of wrapping, and the negative duration stops at INT_MIN. The records come back in the order
    // they were posted.
    EXPECT_EQ(records[0]->m_ExpireTime, INT_MAX);
    EXPECT_EQ(records[1]->m_ExpireTime, INT_MIN);
}

TEST_F(BlackboardScripts, ScriptRecordHandsBackTheVeryTablePosted)
{
    ASSERT_TRUE(Runs("global key = Blackboard.MakeKey();"
                     "global posted = { Owner = 1, Target = 2 };"
                     "Blackboard.PostRecord(key, posted);"
                     "posted.Extra = 9;"
                     "global got = Blackboard.GetRecords(key)[0];"));
    // 5 is the first key handed out after a start; the test below relies on the same number.
    EXPECT_EQ(GlobalInt("key"), 5);
    gmTableObject* got = Global("got").GetTableObjectSafe();
    ASSERT_NE(got, nullptr);
    // The board keeps the script's own table and not a copy, which is why the field added after
    // posting shows up as well.
    EXPECT_EQ(got, Global("posted").GetTableObjectSafe());
    EXPECT_EQ(got->Get(Machine(), "Extra").GetIntSafe(), 9);
}

TEST_F(BlackboardScripts, ScriptTypeNotYetHandedOutIsRefused)
{
    // MakeKey has not been called in this test, so type 5 does not exist yet. The call raises a
    // script error and leaves nothing on the board.
    EXPECT_FALSE(Runs("Blackboard.PostRecord(5, { Owner = 1, Target = 2 });"));
    EXPECT_NE(LogText().find("Invalid Blackboard Item Type"), std::string::npos);
    EXPECT_EQ(g_Blackboard.GetNumBBRecords(5, 0), 0);
}

TEST_F(BlackboardScripts, AtMostSixtyFourRecordsComeBackButAllAreCounted)
{
    ASSERT_TRUE(Runs("for (i = 0; i < 70; i += 1) { Blackboard.PostRecord(BB.DELAY_GOAL, { Owner "
                     "= i, Target = 4 }); }"
                     "global got = Blackboard.GetRecords(BB.DELAY_GOAL);"
                     "global count = Blackboard.GetNumRecords(BB.DELAY_GOAL);"
                     "global forFour = Blackboard.GetNumRecords(BB.DELAY_GOAL, 4);"
                     "global forFive = Blackboard.GetNumRecords(BB.DELAY_GOAL, 5);"));
    gmTableObject* got = Global("got").GetTableObjectSafe();
    ASSERT_NE(got, nullptr);
    // GetRecords stops at 64 entries and gives the first ones posted: the entry at 63 has owner
    // 63, and owners 64 to 69 are left out. GetNumRecords has no such limit, and its second
    // argument counts for one target.
    EXPECT_EQ(got->Count(), 64);
    EXPECT_EQ(got->Get(63).GetTableObjectSafe()->Get(Machine(), "Owner").GetIntSafe(), 63);
    EXPECT_EQ(GlobalInt("count"), 70);
    EXPECT_EQ(GlobalInt("forFour"), 70);
    EXPECT_EQ(GlobalInt("forFive"), 0);
}

TEST_F(BlackboardScripts, RemovingByPosterTakesEveryTypeOrOne)
{
    ASSERT_TRUE(Runs("Blackboard.PostRecord(BB.DELAY_GOAL, { Owner = 3, Target = 1 });"
                     "Blackboard.PostRecord(BB.IS_TAKEN, { Owner = 3, Target = 1 });"
                     "Blackboard.PostRecord(BB.IS_TAKEN, { Owner = 4, Target = 1 });"
                     "global one = Blackboard.RemoveByPoster(3, BB.DELAY_GOAL);"
                     "global rest = Blackboard.RemoveByPoster(3);"
                     "global byTarget = Blackboard.RemoveByTarget(1);"));
    // Each call returns how many records it removed. The first takes the delay record of poster 3,
    // the second what is left of that poster, and the last finds just the record of poster 4.
    EXPECT_EQ(GlobalInt("one"), 1);
    EXPECT_EQ(GlobalInt("rest"), 1);
    EXPECT_EQ(GlobalInt("byTarget"), 1);
    EXPECT_EQ(g_Blackboard.GetNumBBRecords(bbk_IsTaken, 0), 0);
}

TEST_F(BlackboardScripts, RecordExistsOwnerChecksItsIntsAndAnswersNullWhateverTheBoardHolds)
{
    ASSERT_TRUE(
        Runs("Blackboard.PostRecord(BB.IS_TAKEN, { Owner = 3, Target = 8 });"
             "global found = 5; found = Blackboard.RecordExistsOwner(BB.IS_TAKEN, 3);"
             "global missing = 5; missing = Blackboard.RecordExistsOwner(BB.IS_TAKEN, 4);"));
    EXPECT_TRUE(Global("found").IsNull());
    EXPECT_TRUE(Global("missing").IsNull());
    EXPECT_EQ(g_Blackboard.GetNumBBRecords(bbk_IsTaken, 0), 1);
    EXPECT_FALSE(Runs("Blackboard.RecordExistsOwner(1);"));
    EXPECT_NE(LogText().find("expecting 2 param(s)"), std::string::npos);
    EXPECT_FALSE(Runs("Blackboard.RecordExistsOwner(1, \"x\");"));
    // Parameters are numbered from 0 in these messages, so param 1 is the second one.
    EXPECT_NE(LogText().find("expecting param 1 as int, got string"), std::string::npos);
}

TEST_F(BlackboardScripts, PrintingListsTheRecordsOfTheTypeAsked)
{
    ASSERT_TRUE(Runs("Blackboard.PostRecord(BB.IS_TAKEN, { Owner = 3, Target = 8 });"
                     "Blackboard.PostRecord(BB.DELAY_GOAL, { Owner = 1, Target = 2 });"
                     "Blackboard.PrintBlackboard(BB.IS_TAKEN);"));
    EXPECT_EQ(engine.messages, (Lines{"-= Global Blackboard =-", "Type: 2, Poster: 3, Target: 8",
                                      "-= End Global Blackboard =-"}));
    engine.messages.clear();
    ASSERT_TRUE(Runs("Blackboard.PrintBlackboard();"));
    // Without a type the list has both records between the opening and the closing line, which
    // makes 4.
    EXPECT_EQ(engine.messages.size(), 4u);
}

struct ArgumentErrorCase
{
    const char* call;
    const char* error;
};

// Adds the case as a parameter to the script fixture, so each row below runs as a test of its own
// with a fresh library.
class BlackboardArgumentErrors : public BlackboardScripts,
                                 public ::testing::WithParamInterface<ArgumentErrorCase>
{
};

TEST_P(BlackboardArgumentErrors, AreRaisedWithTheStandardText)
{
    EXPECT_FALSE(Runs(GetParam().call));
    // Searches for a part of the text, since the log may hold more around the message. The full
    // log is printed when the part is missing.
    EXPECT_NE(LogText().find(GetParam().error), std::string::npos) << LogText();
}

// The removal calls take an optional second argument. With nothing given they complain about param
// 0 being null and not about the number of parameters, and a type that is given must still be an
// int.
INSTANTIATE_TEST_SUITE_P(
    Calls, BlackboardArgumentErrors,
    ::testing::Values(
        ArgumentErrorCase{"Blackboard.PostRecord(1);", "expecting 2 param(s)"},
        ArgumentErrorCase{"Blackboard.PostRecord(1, 2);", "expecting param 1 as table, got int"},
        ArgumentErrorCase{"Blackboard.GetRecords();", "expecting 1 param(s)"},
        ArgumentErrorCase{"Blackboard.RemoveByPoster();", "expecting param 0 as int, got null"},
        ArgumentErrorCase{"Blackboard.RemoveByTarget(1, \"a\");",
                          "expecting param 1 as int, got string"}));
} // namespace
