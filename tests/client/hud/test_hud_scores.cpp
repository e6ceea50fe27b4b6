// Score packets: what is accepted, what is refused, and the table and flags they leave.
#include <climits>
#include <cstring>

#include "hud_host.h"

namespace hudtest
{
namespace
{

// Plays the part of the command's argument list. The parser reads it through scoreArgv, so a test
// can pass argument texts that a real command line would split or drop.
std::vector<std::string> g_scoreArgs;

const char* scoreArgv(int n)
{
    // An index out of range yields an empty string, not a null pointer.
    return n >= 0 && n < (int)g_scoreArgs.size() ? g_scoreArgs[n].c_str() : "";
}

// a row of 14 (long) or 7 (short) fields for a client
std::vector<std::string> row(int client, int score, bool longForm = true, int powerups = 0)
{
    // The first seven fields are client, score, ping, time, powerups, class and respawns. The long
    // form adds rating 11, previous rating 12, damage 1234, 5 kills, 6 deaths, 1 suicide and 0
    // team kills.
    std::vector<std::string> r = {std::to_string(client),
                                  std::to_string(score),
                                  "50",
                                  "7",
                                  std::to_string(powerups),
                                  "3",
                                  "2"};
    if (longForm)
        for (int v : {11, 12, 1234, 5, 6, 1, 0})
            r.push_back(std::to_string(v));
    return r;
}

// Holds the score table, client records and flags that the parser writes to. They last for the
// whole test, so a second packet meets what the first one left.
class HudScoresTest : public HudTest
{
  protected:
    void SetUp() override
    {
        HudTest::SetUp();
        std::memset(scores, 0, sizeof(scores));
        std::memset(clients, 0, sizeof(clients));
        std::memset(flags, 0, sizeof(flags));
        numScores = 0;
        teamScores[0] = teamScores[1] = 0;
        // Even clients get team 1 and odd ones team 2, so a row's team can be worked out from its
        // client number.
        for (int i = 0; i < MAX_CLIENTS; i++)
            clients[i].team = 1 + (i & 1);
    }
    // a packet: "sc0" with the team scores and rows, or "sc1" with rows
    int send(int part, const std::vector<std::vector<std::string>>& rows, int team1 = 10,
             int team2 = 20)
    {
        g_scoreArgs = {part == 1 ? "sc0" : "sc1"};
        if (part == 1)
        {
            g_scoreArgs.push_back(std::to_string(team1));
            g_scoreArgs.push_back(std::to_string(team2));
        }
        // The row count precedes the rows, which makes the fixed part 4 arguments for "sc0" and 2
        // for "sc1".
        g_scoreArgs.push_back(std::to_string(rows.size()));
        for (const auto& r : rows)
            g_scoreArgs.insert(g_scoreArgs.end(), r.begin(), r.end());
        return accept(part);
    }
    // Separate from send so that a test can alter g_scoreArgs and submit the packet again.
    int accept(int part)
    {
        vkr_scoreParseContext_t ctx = {&numScores, teamScores, scores, clients, scoreArgv};
        return VKR_CG_AcceptScorePacket(part, (int)g_scoreArgs.size(), &ctx, flags);
    }
    std::vector<int> clientsInTable() const
    {
        std::vector<int> out;
        for (int i = 0; i < numScores; i++)
            out.push_back(scores[i].client);
        return out;
    }

    vkr_score_t scores[MAX_CLIENTS];
    vkr_scoreClient_t clients[MAX_CLIENTS];
    int flags[MAX_CLIENTS];
    int numScores;
    int teamScores[2];
};

TEST_F(HudScoresTest, EmptyFirstPartSetsTeamScoresAndClearsTable)
{
    // One row goes in first; without it the empty table below would prove nothing.
    ASSERT_EQ(send(1, {row(3, 1)}, 1, 2), 1);
    ASSERT_EQ(send(1, {}, 10, 20), 1);
    EXPECT_EQ(numScores, 0);
    EXPECT_EQ(teamScores[0], 10);
    EXPECT_EQ(teamScores[1], 20);
    for (int f : flags)
        EXPECT_EQ(f, 0);
}

TEST_F(HudScoresTest, ArgumentCountMustMatchLongOrShortRows)
{
    ASSERT_EQ(send(1, {row(1, 5, false), row(2, 6, false), row(3, 7, false)}), 1);
    // 4 + 3 * 7 = 25. For three rows the only other count that fits is 4 + 3 * 14 = 46, so 26 and
    // 24 are both refused.
    EXPECT_EQ(g_scoreArgs.size(), 25u);
    EXPECT_EQ(clientsInTable(), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(flags[0], 0);

    std::vector<std::string> base = g_scoreArgs;
    g_scoreArgs.push_back("0");
    EXPECT_EQ(accept(1), 0) << "one argument more";
    g_scoreArgs = base;
    g_scoreArgs.pop_back();
    EXPECT_EQ(accept(1), 0) << "one argument less";
    // A refused packet leaves the earlier table as it was.
    EXPECT_EQ(clientsInTable(), (std::vector<int>{1, 2, 3}));
}

TEST_F(HudScoresTest, FieldsMustBeStrictDecimalIntegers)
{
    struct
    {
        const char* text;
        bool accepted;
        int value;
    } cases[] = {{"+5", true, 5},
                 {"-0", true, 0},
                 {"-2147483648", true, INT_MIN},
                 {"2147483647", true, INT_MAX},
                 {" 5", false, 0},
                 {"5 ", false, 0},
                 {"", false, 0},
                 {"0x10", false, 0},
                 {"1e3", false, 0},
                 {"2147483648", false, 0},
                 {"-2147483649", false, 0},
                 {"99999999999999999999", false, 0},
                 {"+", false, 0},
                 {"5a", false, 0}};
    for (const auto& c : cases)
    {
        // Every case starts from a table holding client 9 alone, so a refused packet shows by that
        // row still being there.
        ASSERT_EQ(send(1, {row(9, 100)}), 1);
        std::vector<std::string> r = row(4, 0);
        r[1] = c.text; // the score field
        EXPECT_EQ(send(1, {r}), c.accepted ? 1 : 0) << "'" << c.text << "'";
        if (c.accepted)
            EXPECT_EQ(scores[0].score, c.value) << c.text;
        else
            EXPECT_EQ(clientsInTable(), std::vector<int>{9}) << c.text;
    }
}

TEST_F(HudScoresTest, ClientNumbersOutsideTheTableAreRefused)
{
    for (int client : {64, -1, 1000})
        EXPECT_EQ(send(1, {row(client, 1)}), 0) << client;
    // The ends of the range, 63 and 0, are accepted.
    EXPECT_EQ(send(1, {row(63, 1), row(0, 1)}), 1);
}

TEST_F(HudScoresTest, ArgumentLimitAllowsEighteenLongRows)
{
    std::vector<std::vector<std::string>> rows;
    for (int i = 0; i < 18; i++)
        rows.push_back(row(i, i));
    ASSERT_EQ(send(1, rows), 1);
    // 4 + 18 * 14 = 256 arguments still pass. The 19 rows below make 2 + 19 * 14 = 268, which is
    // refused although the row layout itself is correct.
    EXPECT_EQ(g_scoreArgs.size(), 256u);
    EXPECT_EQ(numScores, 18);

    rows.clear();
    for (int i = 20; i < 39; i++)
        rows.push_back(row(i, i));
    EXPECT_EQ(send(2, rows), 0);
    EXPECT_EQ(g_scoreArgs.size(), 268u);
    EXPECT_EQ(numScores, 18);
}

TEST_F(HudScoresTest, FullTableTakesReplacementsWithoutGrowing)
{
    // client numbers are 0..63 and each holds one slot, so the table never passes 64
    for (int first = 0; first < 64; first += 16)
    {
        std::vector<std::vector<std::string>> rows;
        for (int i = first; i < first + 16; i++)
            rows.push_back(row(i, i, false));
        // Sixteen short rows per packet stay well under the argument limit. The first must be
        // "sc0", which starts the table; the other three add to it.
        ASSERT_EQ(send(first == 0 ? 1 : 2, rows), 1);
    }
    ASSERT_EQ(numScores, 64);
    // The table is full, so these rows can only go into the slots that clients 5 and 63 already
    // have. They are long rows, which raises the flag of slot 5 and leaves slot 6 at 0.
    ASSERT_EQ(send(2, {row(5, 500), row(63, 630)}), 1);
    EXPECT_EQ(numScores, 64);
    EXPECT_EQ(scores[5].score, 500);
    EXPECT_EQ(scores[63].score, 630);
    EXPECT_EQ(flags[5], 1);
    EXPECT_EQ(flags[6], 0);
}

TEST_F(HudScoresTest, SecondPartCompactsAndReplacesClientByClient)
{
    ASSERT_EQ(send(1, {row(1, 10), row(2, 20), row(3, 30)}), 1);
    scores[1].client = 99; // a row with an invalid client
    scores[2].client = 1;  // a later duplicate of client 1 wins its slot
    scores[2].score = 31;
    // A second part without rows still tidies the table: the row for client 99 goes, and of the
    // two rows for client 1 the later one, with score 31, remains.
    ASSERT_EQ(send(2, {}), 1);
    EXPECT_EQ(clientsInTable(), std::vector<int>{1});
    EXPECT_EQ(scores[0].score, 31);

    // The form is chosen for the packet as a whole. One short and one long row make 2 + 7 + 14 =
    // 23 arguments, which fits neither 16 nor 30.
    EXPECT_EQ(send(2, {row(4, 40, false), row(1, 11)}), 0) << "rows of both forms";
    ASSERT_EQ(send(2, {row(4, 40, false)}), 1);
    ASSERT_EQ(send(2, {row(1, 11)}), 1);
    // Client 1 keeps its first place although its new row arrived after client 4 was added; a
    // replacement does not move a row.
    EXPECT_EQ(clientsInTable(), (std::vector<int>{1, 4}));
    EXPECT_EQ(scores[0].score, 11);
    EXPECT_EQ(flags[0], 1);
    EXPECT_EQ(flags[1], 0);
    EXPECT_EQ(teamScores[0], 10); // a second part keeps the team scores
}

TEST_F(HudScoresTest, TwoRowsForOneClientLeaveTheLaterOne)
{
    ASSERT_EQ(send(1, {row(7, 1), row(7, 2)}), 1);
    EXPECT_EQ(clientsInTable(), std::vector<int>{7});
    EXPECT_EQ(scores[0].score, 2);
}

TEST_F(HudScoresTest, ShortRowZeroesStatisticsButKeepsClientRatings)
{
    ASSERT_EQ(send(1, {row(6, 60)}), 1);
    EXPECT_EQ(clients[6].classRating, 11);
    EXPECT_EQ(scores[0].kills, 5);
    EXPECT_EQ(scores[0].team, 1 + (6 & 1));
    // The short form carries no statistics, so the row's are zeroed and its flag drops to 0. The
    // client record keeps the rating 11 from the long row but takes the new score, and the powerup
    // value is stored there and not in the row.
    ASSERT_EQ(send(2, {row(6, 61, false, 0x40)}), 1);
    EXPECT_EQ(scores[0].kills, 0);
    EXPECT_EQ(scores[0].classRating, 0);
    EXPECT_EQ(scores[0].powerUps, 0);
    EXPECT_EQ(flags[0], 0);
    EXPECT_EQ(clients[6].classRating, 11);
    EXPECT_EQ(clients[6].playerClass, 3);
    EXPECT_EQ(clients[6].score, 61);
    EXPECT_EQ(clients[6].powerups, 0x40);
}

TEST_F(HudScoresTest, MissingStorageOrBadPartIsRefused)
{
    // These four arguments form a complete "sc0" without rows, so each refusal below comes from
    // the one thing changed: the part number, the flags, the context or the count.
    g_scoreArgs = {"sc0", "1", "2", "0"};
    vkr_scoreParseContext_t ctx = {&numScores, teamScores, scores, clients, scoreArgv};
    EXPECT_EQ(VKR_CG_AcceptScorePacket(3, 4, &ctx, flags), 0);
    EXPECT_EQ(VKR_CG_AcceptScorePacket(1, 4, &ctx, nullptr), 0);
    EXPECT_EQ(VKR_CG_AcceptScorePacket(1, 4, nullptr, flags), 0);
    EXPECT_EQ(VKR_CG_AcceptScorePacket(1, 3, &ctx, flags), 0);
    // A table that claims more than its 64 slots is refused before it is read or extended.
    numScores = 65;
    g_scoreArgs = {"sc1", "0"};
    EXPECT_EQ(VKR_CG_AcceptScorePacket(2, 2, &ctx, flags), 0);
}

// --- through the core's server-command dispatcher

class HudScoreCommandTest : public HudTest
{
};

TEST_F(HudScoreCommandTest, RejectedPacketLeavesScoresAndPrintsOnce)
{
    // The team is set before the packet arrives, because the accepted row copies it from the
    // client.
    cgs.clientinfo[2].team = TEAM_ALLIES;
    serverCommand("sc0 5 6 1 2 15 40 0 0 1 4");
    ASSERT_EQ(cgScores.numScores, 1);
    EXPECT_EQ(cgScores.scores[0].team, TEAM_ALLIES);
    EXPECT_EQ(cgScores.teamScores[1], 6);
    EXPECT_EQ(cgs.numScores, 1);

    serverCommand("sc0 7 8 1 2 15 40 0 0 1"); // a field missing
    serverCommand("sc1 1 64 15 40 0 0 1 4");  // client 64
    // Neither packet may change anything, the team scores included: the first one carried 7 and 8,
    // but 5 stays.
    EXPECT_EQ(cgScores.numScores, 1);
    EXPECT_EQ(cgScores.teamScores[0], 5);
    EXPECT_EQ(cgScores.scores[0].score, 15);
    const std::string& console = host.consoleText();
    // Two packets were refused, so the message must appear exactly twice; a third find would mean
    // it was printed more than once for one of them.
    size_t first = console.find("Rejected malformed scoreboard packet\n");
    ASSERT_NE(first, std::string::npos);
    size_t second = console.find("Rejected malformed scoreboard packet\n", first + 1);
    ASSERT_NE(second, std::string::npos);
    EXPECT_EQ(console.find("Rejected malformed scoreboard packet\n", second + 1),
              std::string::npos);
}

TEST_F(HudScoreCommandTest, MapRestartClearsTheExtendedFlags)
{
    // Fourteen fields follow the row count, so this is a long row and sets the flag that the
    // restart must clear.
    serverCommand("sc0 0 0 1 3 1 2 3 0 1 2 4 5 6 7 8 9 0");
    EXPECT_EQ(vkr_scoreExtended[0], 1);
    CG_HudMapRestart();
    EXPECT_EQ(vkr_scoreExtended[0], 0);
}

} // namespace
} // namespace hudtest
