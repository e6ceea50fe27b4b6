// Weapon statistics: requests, "tws1" pages in and out of order, the cache and the window.
#include <cstdlib>
#include <cstring>

#include "cg_players.h"
#include "hud_host.h"

namespace hudtest
{
namespace
{

// Asks for a client's weapon statistics, answers with "tws1" server commands and reads the lines
// of the statistics window. A reply counts only with the number of the pending request, so the
// tests fetch it with lastRequest() before they call page(). Two clocks matter: cg.time paces and
// expires requests, while g_hostMsec moves the closing of windows. The pending request, the cached
// reply and the window outlive a single check, so tests that ask again first reset the pacing
// time.
class HudWeaponStatsTest : public HudTest
{
  protected:
    void SetUp() override
    {
        HudTest::SetUp();
        setSnapshot();
        // The colour codes are there to be removed: the window's title is expected as "SniperJoe".
        K_strncpyz(cgs.clientinfo[3].name, "^1Sniper^7Joe", sizeof(cgs.clientinfo[3].name));
        host.setConfigstring(CS_PLAYERS + 3, "n\\Sniper\\t\\1");
        // Requests go out only while this is set, as it stands for the held key.
        cgWindows.showStats = ktrue;
    }
    // the request number of the last "wstats" command, -1 when none was sent
    int lastRequest(int* client = nullptr) const
    {
        // The search runs from the newest command back, so the first match is the latest request.
        for (auto it = host.clientCommands().rbegin(); it != host.clientCommands().rend(); ++it)
        {
            int c, n;
            // The result is 2 only when both numbers were read with "vkr1" between them, so other
            // client commands are passed over.
            if (std::sscanf(it->c_str(), "wstats %d vkr1 %d", &c, &n) == 2)
            {
                if (client)
                    *client = c;
                return n;
            }
        }
        return -1;
    }
    int requestsSent() const
    {
        // rfind with position 0 can match only at the start, which makes it a prefix test. The
        // comparison adds 1 for a match and 0 otherwise.
        int n = 0;
        for (const std::string& c : host.clientCommands())
            n += c.rfind("wstats ", 0) == 0;
        return n;
    }
    // a page: request, client, first, total, rounds, damage, then rows
    void page(int request, int client, int first, int total, const std::string& rows,
              const char* damage = "10 20 30")
    {
        // The rounds field is fixed at 4. The blank before the rows is written only when there are
        // rows, so an empty page ends with the damage numbers.
        serverCommand(va("tws1 %d %d %d %d 4 %s%s%s", request, client, first, total, damage,
                         rows.empty() ? "" : " ", rows.c_str()));
    }
    // A row is weapon, attempts, hits, kills, deaths and headshots. rowsFrom(9, 4) gives weapons 9
    // to 12, each with 4 hits of 10, which the table shows as 40.0 and 4/10.
    static std::string rowsFrom(int firstWeapon, int count)
    {
        std::string out;
        for (int i = 0; i < count; i++)
            out += va("%s%d 10 4 1 0 2", i ? " " : "", firstWeapon + i);
        return out;
    }
    std::vector<std::string> windowLines() const
    {
        // Without a window in use the list stays empty, so a comparison fails cleanly instead of
        // reading a closed window.
        std::vector<std::string> out;
        cg_window_t* w = cgWindows.statsWindow;
        if (w && w->inuse)
            for (int i = 0; i < w->lineCount; i++)
                out.push_back(w->lineText[i]);
        return out;
    }
};

TEST_F(HudWeaponStatsTest, EmptyReplyCompletesAtOnce)
{
    CG_VKRWeaponStatsRequest(3);
    int client = -1;
    int request = lastRequest(&client);
    // lastRequest() gives -1 when nothing was sent, so this stops the test before a page is built
    // from that number.
    ASSERT_GT(request, 0);
    EXPECT_EQ(client, 3);
    EXPECT_EQ(windowLines(), std::vector<std::string>{"^7Loading weapon stats..."});
    // A total of 0 needs no rows, so this single page is already the whole answer.
    page(request, 3, 0, 0, "", "0 0 0");
    std::vector<std::string> want = {
        "Weapon stats: SniperJoe", "Weapon\tAcc %\tHits/Att.\tKills\tDeaths\tHS",
        "No weapon info available.", "Damage: Given 0 | Received 0 | Team 0"};
    EXPECT_EQ(windowLines(), want);
}

TEST_F(HudWeaponStatsTest, TwoPagesInOrderFillTheTable)
{
    CG_VKRWeaponStatsRequest(3);
    int request = lastRequest();
    page(request, 3, 0, 12, rowsFrom(1, 8));
    EXPECT_EQ(windowLines().size(), 1u); // still loading
    page(request, 3, 8, 12, rowsFrom(9, 4));
    std::vector<std::string> lines = windowLines();
    // Title and column heads, twelve weapons, then the damage line.
    ASSERT_EQ(lines.size(), 2u + 12u + 1u);
    EXPECT_EQ(lines[2], "Weapon 1\t40.0\t4/10\t1\t0\t2");
    EXPECT_EQ(lines[13], "Weapon 12\t40.0\t4/10\t1\t0\t2");
    EXPECT_EQ(lines[14], "Damage: Given 10 | Received 20 | Team 30");
}

TEST_F(HudWeaponStatsTest, BadPagesAbandonTheRequest)
{
    // Each row breaks one rule of a page. For a total of 12 the first page must hold 8 rows, so 7
    // are refused; for 64 the number of weapons itself is too high.
    struct
    {
        const char* what;
        int first, total;
        std::string rows;
        const char* damage;
    } cases[] = {
        {"second page alone", 8, 12, rowsFrom(9, 4), "10 20 30"},
        {"weapons not ascending", 0, 2, "5 1 1 0 0 0 4 1 1 0 0 0", "10 20 30"},
        {"weapon 0", 0, 1, "0 1 1 0 0 0", "10 20 30"},
        {"weapon 64", 0, 1, "64 1 1 0 0 0", "10 20 30"},
        {"headshots above hits", 0, 1, "5 10 2 0 0 3", "10 20 30"},
        {"too many rows", 0, 64, rowsFrom(1, 8), "10 20 30"},
        {"row count against total", 0, 12, rowsFrom(1, 7), "10 20 30"},
        {"signed number", 0, 1, "5 -1 1 0 0 0", "10 20 30"},
    };
    for (const auto& c : cases)
    {
        // Clearing the time of the last request lets the next one go out at once instead of
        // waiting out the 500 ms.
        cgWindows.statsRequestTime = 0;
        CG_VKRWeaponStatsRequest(3);
        int request = lastRequest();
        page(request, 3, c.first, c.total, c.rows, c.damage);
        // abandoned: the right continuation no longer completes anything
        page(request, 3, 0, 1, "1 1 1 0 0 0");
        EXPECT_EQ(windowLines(), std::vector<std::string>{"^7Loading weapon stats..."}) << c.what;
        // The next case needs a clean start: the request is cancelled, the window freed and drawn
        // once, and then the windows and the string pool are set up anew.
        CG_VKRWeaponStatsCancel();
        CG_windowFree(cgWindows.statsWindow);
        CG_windowDraw();
        CG_windowInit();
        CG_initStrings();
    }
}

TEST_F(HudWeaponStatsTest, PageRepeatingOtherDamageAbandonsTheRequest)
{
    CG_VKRWeaponStatsRequest(3);
    int request = lastRequest();
    page(request, 3, 0, 12, rowsFrom(1, 8));
    // Every page repeats the damage numbers. Received damage is 20 on the first page and 21 here,
    // so the two cannot belong to one answer and the loading line stays.
    page(request, 3, 8, 12, rowsFrom(9, 4), "10 21 30");
    EXPECT_EQ(windowLines().size(), 1u);
}

TEST_F(HudWeaponStatsTest, StaleAndLateRepliesAreIgnored)
{
    CG_VKRWeaponStatsRequest(3);
    int request = lastRequest();
    // A wrong request number or client is passed over without harm to the pending request, unlike
    // a malformed page, which ends it.
    page(request - 1, 3, 0, 0, "", "0 0 0"); // an older request
    page(request, 4, 0, 0, "", "0 0 0");     // another client
    EXPECT_EQ(windowLines().size(), 1u);
    // still pending: the right answer completes
    page(request, 3, 0, 0, "", "0 0 0");
    EXPECT_EQ(windowLines().size(), 4u);

    cgWindows.statsRequestTime = 0;
    CG_VKRWeaponStatsRequest(3);
    request = lastRequest();
    // Past 2000 ms even the right number comes too late. The window goes on showing the earlier
    // empty answer, so weapon 7 must not appear.
    cg.time += 2001;
    page(request, 3, 0, 1, "7 1 1 0 0 0");
    EXPECT_EQ(windowLines()[2], "No weapon info available.");
}

TEST_F(HudWeaponStatsTest, RequestsArePacedAndRetried)
{
    CG_VKRWeaponStatsRequest(3);
    int first = lastRequest();
    EXPECT_EQ(requestsSent(), 1);
    // 2001 ms is beyond both the time limit and the 500 ms between requests, so the update can
    // give up the old request and send the new one in the same call.
    cg.time += 2001;
    CG_VKRWeaponStatsUpdate(); // abandoned and queued again: sent with a new number
    EXPECT_EQ(requestsSent(), 2);
    EXPECT_EQ(lastRequest(), first + 1);
    CG_VKRWeaponStatsRequest(5); // another client within 500 ms: waits
    EXPECT_EQ(requestsSent(), 2);
    // Exactly 500 ms after the last request is enough for the waiting one to go out.
    cg.time += 500;
    CG_VKRWeaponStatsUpdate();
    int client = -1;
    lastRequest(&client);
    EXPECT_EQ(requestsSent(), 3);
    EXPECT_EQ(client, 5);
    cgWindows.showStats = kfalse; // key released: nothing more goes out
    cg.time += 5000;
    CG_VKRWeaponStatsUpdate();
    EXPECT_EQ(requestsSent(), 3);
}

TEST_F(HudWeaponStatsTest, CachedReplyShowsAtOnceUntilThePlayerStringChanges)
{
    CG_VKRWeaponStatsRequest(3);
    page(lastRequest(), 3, 0, 1, "7 1 1 0 0 0");
    // Freeing only begins the closing. One draw, a second on the host clock and another draw are
    // needed before the window is gone, so the next request has to build a new one.
    CG_windowFree(cgWindows.statsWindow);
    CG_windowDraw();
    g_hostMsec += 1000;
    CG_windowDraw();
    ASSERT_EQ(cgWindows.statsWindow, nullptr);

    cg.time += 1000;
    cgWindows.statsRequestTime = 0;
    CG_VKRWeaponStatsRequest(3);
    // No page has answered the second request yet, so this row can only come from the cache.
    EXPECT_EQ(windowLines()[2], "Weapon 7\t100.0\t1/1\t0\t0\t0");
    CG_VKRWeaponStatsCancel();
    CG_windowFree(cgWindows.statsWindow);
    g_hostMsec += 1000;
    CG_windowDraw();

    host.setConfigstring(CS_PLAYERS + 3, "n\\Sniper\\t\\2");
    cgs.gameState.stringOffsets[CS_PLAYERS + 3] = 0; // the core reads the game state
    // Fetches the configuration strings again, so that the client sees the changed player string
    // and drops the cached reply.
    trap_GetGameState(&cgs.gameState);
    cgWindows.statsRequestTime = 0;
    CG_VKRWeaponStatsRequest(3);
    EXPECT_EQ(windowLines(), std::vector<std::string>{"^7Loading weapon stats..."});
}

TEST_F(HudWeaponStatsTest, FortyWeaponsAreShownOfFifty)
{
    CG_VKRWeaponStatsRequest(3);
    int request = lastRequest();
    // Seven pages start at 0, 8 and so on up to 48. The last one holds 50 - 48 = 2 rows.
    for (int first = 0; first < 50; first += 8)
        page(request, 3, first, 50, rowsFrom(1 + first, first + 8 <= 50 ? 8 : 50 - first));
    std::vector<std::string> lines = windowLines();
    // Two head lines, the 40 weapons shown, and two closing lines, the first of which is the note
    // at index 42.
    ASSERT_EQ(lines.size(), 2u + 40u + 2u);
    EXPECT_EQ(lines[42], "Showing 40 of 50 weapons.");
}

} // namespace
} // namespace hudtest
