// The end-of-match debriefing against a stand-in server: the statistics requests and their
// pacing, the replies it stores whenever they come, the chat line typed into by every
// unclaimed key, the chat-mode and ready buttons and the cursor.
#include <cstring>
#include <string>
#include <vector>

#include "cg_overlays.h"
#include "hud_host.h"

// Plays the server for the debriefing: tests draw frames, feed replies through serverCommand() and
// compare the client commands sent since a mark. The requests form a chain of kills and deaths,
// accuracies, weapon statistics and then scores, where each reply sets a flag in cgDebrief that
// lets the next request go out. Pacing follows cg.time, which only run() advances. Keys, clicks
// and typed characters enter through CG_KeyEvent, and the chat line lives in the chattext cvar.
void CG_InitDisplayContext(void);

namespace hudtest
{
namespace
{

// Added to a key number to mark a typed character rather than a key press.
const int kCharFlag = 1024;
const int kEnter = 13;
const int kEscape = 27;
const int kMouse1 = 178;

class DebriefingTest : public HudTest
{
  protected:
    void SetUp() override
    {
        HudTest::SetUp();
        CG_InitDisplayContext();
        // cgDebrief is global; flags left from an earlier test would make the client skip
        // requests.
        std::memset(&cgDebrief, 0, sizeof(cgDebrief));
        setSnapshot(PM_INTERMISSION);
        cg.clientNum = 0;
        cgs.clientinfo[0].team = TEAM_AXIS;
        cgs.cursorX = 300;
        cgs.cursorY = 200;
    }
    // draws frames every 100 ms for the given time
    void run(int ms)
    {
        // Each step draws first and then moves the clock, so run(100) is one frame at the current
        // time and run(1000) stops just short of a frame one second later.
        for (int t = 0; t < ms; t += 100)
        {
            CG_Debriefing_Draw();
            cg.time += 100;
        }
    }
    // the client commands sent since the last clearSent
    std::vector<std::string> sent() const
    {
        const std::vector<std::string>& all = host.clientCommands();
        return std::vector<std::string>(all.begin() + (long)mark, all.end());
    }
    void clearSent() { mark = host.clientCommands().size(); }
    static std::string numbers(int count, int first)
    {
        // Each number gets a leading space, so the result can be appended straight to a command
        // word: numbers(3, 1) is " 1 2 3".
        std::string out;
        for (int i = 0; i < count; i++)
            out += " " + std::to_string(first + i);
        return out;
    }
    void click(float x, float y)
    {
        cgs.cursorX = x;
        cgs.cursorY = y;
        CG_KeyEvent(kMouse1, ktrue);
        CG_KeyEvent(kMouse1, kfalse);
    }
    void type(const std::string& text)
    {
        for (char c : text)
        {
            // The cast keeps a character above 127 from turning negative, which would set the high
            // bits around the flag.
            CG_KeyEvent(kCharFlag | (unsigned char)c, ktrue);
            CG_KeyEvent(kCharFlag | (unsigned char)c, kfalse);
        }
    }
    std::string chatText()
    {
        char text[256];
        trap_Cvar_VariableStringBuffer("chattext", text, sizeof(text));
        return text;
    }
    size_t mark = 0;
};

TEST_F(DebriefingTest, ASilentServerIsAskedForKillsAndDeathsOnceASecond)
{
    run(3500);
    // 3500 ms hold requests at 0, 1000, 2000 and 3000.
    EXPECT_EQ(sent(), std::vector<std::string>({"impkd", "impkd", "impkd", "impkd"}));
    EXPECT_TRUE(cgs.dbShowing);
}

TEST_F(DebriefingTest, RepliesAreAskedForInOrderThenTheScoresEverySecond)
{
    cg.clientNum = 5;
    run(100);
    serverCommand("impkd" + numbers(128, 1));
    run(1000);
    serverCommand("imwa" + numbers(64, 40));
    run(1000);
    serverCommand("imws" + numbers(66, 0));
    // a request goes out at most once a second, a score request only more than a second
    // after the last one
    run(3100);
    // Counted from the first frame, the requests go out at 0, 1000 and 2000 ms and the scores at
    // 3000 and 4100. The next score request would be due at 5200, after the last frame at 5100.
    EXPECT_EQ(sent(), std::vector<std::string>({"impkd", "imwa", "imws 5", "score", "score"}));
    EXPECT_EQ(cgs.clientinfo[0].kills, 1);
    EXPECT_EQ(cgs.clientinfo[0].deaths, 2);
    // Kills and deaths come in pairs, so client 63 gets 1 + 2 * 63 = 127 and the number after it.
    // Accuracies are one per client: 40 + 63 = 103.
    EXPECT_EQ(cgs.clientinfo[63].kills, 127);
    EXPECT_EQ(cgs.clientinfo[63].deaths, 128);
    EXPECT_EQ(cgs.clientinfo[63].totalWeapAcc, 103);
    // per weapon row: shots, hits, kills
    EXPECT_EQ(cgDebrief.dbWeaponStats[21].numShots, 63);
    EXPECT_EQ(cgDebrief.dbWeaponStats[21].numHits, 64);
    EXPECT_EQ(cgDebrief.dbWeaponStats[21].numKills, 65);
}

TEST_F(DebriefingTest, ASecondIntermissionAsksAgain)
{
    run(100);
    serverCommand("impkd" + numbers(128, 1));
    run(1000);
    // The shutdown has to clear the pacing too: the last request went out only 100 ms before the
    // next frame, yet that frame asks again.
    CG_Debriefing_Shutdown();
    clearSent();
    run(100);
    EXPECT_EQ(sent(), std::vector<std::string>({"impkd"}));
}

// a reply is read whenever it comes; numbers it lacks read as 0
TEST_F(DebriefingTest, UnaskedAndShortRepliesAreStoredWithZerosForMissingNumbers)
{
    run(100); // asks for kills and deaths only
    clearSent();
    // A value other than 0 shows that the short reply overwrites the client's count rather than
    // leaving it as it was.
    cgs.clientinfo[63].kills = 7;
    serverCommand("impkd" + numbers(10, 1)); // clients 0..4 only
    EXPECT_TRUE(cgDebrief.dbPlayerKillsDeathsRecieved);
    EXPECT_EQ(cgs.clientinfo[0].kills, 1);
    EXPECT_EQ(cgs.clientinfo[4].deaths, 10);
    EXPECT_EQ(cgs.clientinfo[5].kills, 0);
    EXPECT_EQ(cgs.clientinfo[63].kills, 0);
    serverCommand("imwa 55 9x"); // not asked for yet
    EXPECT_TRUE(cgDebrief.dbAccuraciesRecieved);
    EXPECT_EQ(cgs.clientinfo[0].totalWeapAcc, 55);
    // Reading stops at the first character that is not a digit, so "9x" gives 9.
    EXPECT_EQ(cgs.clientinfo[1].totalWeapAcc, 9);
    EXPECT_EQ(cgs.clientinfo[2].totalWeapAcc, 0);
    // The search starts here, so that only output caused by the bare imws counts.
    size_t before = host.consoleText().size();
    serverCommand("imws");
    EXPECT_TRUE(cgDebrief.dbWeaponStatsRecieved);
    EXPECT_EQ(cgDebrief.dbWeaponStats[0].numShots, 0);
    EXPECT_EQ(host.consoleText().find("Unknown", before), std::string::npos);
    // all three in: the next request is for the scores
    run(1000);
    EXPECT_EQ(sent(), std::vector<std::string>({"score"}));
}

TEST_F(DebriefingTest, AnUnknownCommandIsReportedAsUnknown)
{
    serverCommand("whatever 1 2");
    EXPECT_NE(host.consoleText().find("Unknown client game command: whatever\n"),
              std::string::npos);
}

TEST_F(DebriefingTest, TypingThenEnterSaysTheLineToTheTeamAndEmptiesIt)
{
    run(100);
    clearSent();
    // Mode 1 sends to the team with say_team; the next test leaves the mode at 0 and gets say.
    cgDebrief.dbChatMode = 1;
    type("a");
    CG_KeyEvent(kEscape, ktrue); // taken by the line, changes nothing
    EXPECT_EQ(chatText(), "a");
    CG_KeyEvent(kEnter, ktrue);
    EXPECT_EQ(sent(), std::vector<std::string>({"say_team a\n"}));
    EXPECT_EQ(chatText(), "");
}

TEST_F(DebriefingTest, ChatTextIsSentAsTypedWithoutItsControlCharacters)
{
    run(100);
    clearSent();
    // Only the control character is dropped. The quote and the semicolon go out as typed.
    trap_Cvar_Set("chattext", "hi\"; quit\x01");
    CG_KeyEvent(kEnter, ktrue);
    EXPECT_EQ(sent(), std::vector<std::string>({"say hi\"; quit\n"}));
}

TEST_F(DebriefingTest, BackspaceTakesTheLastCharacter)
{
    run(100);
    type("ab");
    CG_KeyEvent(kCharFlag | 8, ktrue);
    EXPECT_EQ(chatText(), "a");
}

TEST_F(DebriefingTest, ReadyIsSentOnceUntilTheStateCarriesTheFlag)
{
    run(100);
    clearSent();
    click(370, 455);
    // The flag stands in for the server's answer to the first click; with it set, the second click
    // sends nothing.
    cg.snap->ps.eFlags |= 0x8;
    click(370, 455);
    EXPECT_EQ(sent(), std::vector<std::string>({"imready"}));
}

TEST_F(DebriefingTest, ChatModeCyclesOnlyThroughModesThePlayerHas)
{
    run(100);
    struct
    {
        int team;
        bool fireteam;
        int modes[3];
    } cases[] = {
        {TEAM_SPECTATOR, false, {0, 0, 0}},
        {TEAM_AXIS, false, {1, 0, 1}},
        {TEAM_AXIS, true, {1, 2, 0}},
    };
    static fireteamData_t squad;
    for (const auto& c : cases)
    {
        cgs.clientinfo[0].team = c.team;
        cgs.clientinfo[0].fireteamData = c.fireteam ? &squad : nullptr;
        // Each case starts from mode 0 and clicks three times. Without a fireteam the modes
        // alternate between 1 and 0, with one they run 1, 2, 0, and a spectator stays at 0.
        cgDebrief.dbChatMode = 0;
        for (int mode : c.modes)
        {
            click(50, 455);
            EXPECT_EQ(cgDebrief.dbChatMode, mode) << c.team << " " << c.fireteam;
        }
    }
}

TEST_F(DebriefingTest, TheCursorStaysOnTheCanvas)
{
    // Moves are relative and far larger than the canvas, so each axis must stop at its edge: 0 and
    // 852 across, 0 and 480 down.
    CG_MouseEvent(-5000, 5000);
    EXPECT_EQ(cgs.cursorX, 0);
    EXPECT_EQ(cgs.cursorY, 480);
    CG_MouseEvent(9000, -9000);
    EXPECT_EQ(cgs.cursorX, 852);
    EXPECT_EQ(cgs.cursorY, 0);
}

} // namespace
} // namespace hudtest
