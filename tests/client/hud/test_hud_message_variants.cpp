// The limbo, follow and objective texts drawn from a plain record through recording
// callbacks: the texts, their fixed positions and when nothing is drawn.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cg_hud.h"

namespace
{

// One drawn text with its position. The tests fill a plain message record, pass it with a table of
// fake callbacks to the drawing functions, and compare the list of these entries in drawing order.
// Switches read by the fakes stand for a faded text and an active view, so no host or game state
// is needed.
struct Painted
{
    float x, y;
    std::string text;
};
std::vector<Painted> g_painted;
bool g_viewing;
bool g_faded;
const float kFadeColour[4] = {1, 1, 1, 0.5f};

// A null colour is how the callback reports that a text has faded out completely; the times passed
// in are ignored.
const float* fakeFade(int, int)
{
    return g_faded ? nullptr : kFadeColour;
}
void fakeSetColor(const float*) {}
// Only position and text are kept, so the tests say nothing about size or colour.
void fakePaint(float x, float y, float, const float*, const char* text)
{
    g_painted.push_back({x, y, text});
}
int fakeWidth(const char* text, float)
{
    return 4 * (int)std::strlen(text); // four units a character
}
// Goes to the same list as fakePaint, so a test cannot tell which of the two callbacks drew a
// line.
void fakeSmallText(int x, int y, const char* text, const float*)
{
    g_painted.push_back({(float)x, (float)y, text});
}
// Returning the text unchanged lets the tests compare against the untranslated wording.
const char* fakeTranslate(const char* text)
{
    return text;
}
const char* fakeKey(const char* command)
{
    // strcmp is non-zero for a different command, so every command but openlimbomenu is shown as
    // bound to SPACE.
    return std::strcmp(command, "openlimbomenu") ? "SPACE" : "L";
}
// The fixed 5 seconds appear directly in the deployment line and as the last term of the
// bonus-life sum.
int fakeReinforce(void)
{
    return 5;
}
kboolean fakeViewing(void)
{
    return g_viewing ? ktrue : kfalse;
}

class MessageVariantsTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        g_painted.clear();
        g_viewing = false;
        g_faded = false;
        // Clearing first leaves all other fields zero, among them health, respawns and pmFlags;
        // tests rely on this where they set only some fields.
        std::memset(&s, 0, sizeof(s));
        s.name = "Anna";
        s.localTeam = TEAM_AXIS;
        s.descriptive = 1;
        s.gameType = 4;
        s.redTime = 30000;
        s.blueTime = 20000;
        // The callbacks are matched by position, so their order must follow the members of the
        // struct.
        api = {fakeFade,      fakeSetColor, fakePaint,     fakeWidth,  fakeSmallText,
               fakeTranslate, fakeKey,      fakeReinforce, fakeViewing};
    }
    vkr_hud_messages_t s;
    vkr_hud_messages_api_t api;
};

TEST_F(MessageVariantsTest, FollowTextsByLimboStateAtTheirFixedPlaces)
{
    struct Case
    {
        // A viewed value of 0 equals the local client set below, which means the player's own view
        // and no follow line.
        int flags, respawns, penalty, viewed, team;
        std::vector<std::string> lines;
        // Checked only for rows with two lines; the single-line rows leave it at 0.
        float secondY;
    } cases[] = {
        {CG_PMF_FOLLOW, 1, 0, 3, TEAM_AXIS, {"Following", "Anna"}, 118},
        // the wave count is the reinforcement callback's
        {CG_PMF_FOLLOW | CG_PMF_LIMBO,
         2,
         0,
         3,
         TEAM_AXIS,
         {"Deploying in 5 seconds", "(Following Anna)"},
         136},
        // 2 penalty lives x the followed team's limbo time + the 5 s to the next wave
        {CG_PMF_FOLLOW | CG_PMF_LIMBO,
         0,
         2,
         0,
         TEAM_AXIS,
         {"Bonus Life! Deploying in 65 seconds"},
         0},
        {CG_PMF_FOLLOW | CG_PMF_LIMBO,
         0,
         2,
         0,
         TEAM_ALLIES,
         {"Bonus Life! Deploying in 45 seconds"},
         0},
        {CG_PMF_FOLLOW | CG_PMF_LIMBO,
         0,
         -1,
         3,
         TEAM_AXIS,
         {"No more deployments this round", "(Following Anna)"},
         136},
    };
    for (const Case& c : cases)
    {
        g_painted.clear();
        s.pmFlags = c.flags;
        s.respawns = c.respawns;
        s.penalty = c.penalty;
        s.client = c.viewed;
        s.localClient = 0;
        // The followed team picks the limbo time, as localTeam stays Axis throughout: 2 x 30 + 5 =
        // 65 seconds for Axis and 2 x 20 + 5 = 45 for Allies.
        s.followTeam = c.team;
        EXPECT_TRUE(VKR_DrawFollow(&s, &api));
        // ASSERT ends the test on a wrong count, before the loop could index past the list.
        ASSERT_EQ(g_painted.size(), c.lines.size()) << c.lines[0];
        for (size_t i = 0; i < c.lines.size(); i++)
            EXPECT_EQ(g_painted[i].text, c.lines[i]);
        EXPECT_EQ(g_painted[0].y, 118);
        if (c.lines.size() > 1)
        {
            EXPECT_EQ(g_painted[1].y, c.secondY);
        }
    }
    g_painted.clear();
    s.pmFlags = 0;
    EXPECT_FALSE(VKR_DrawFollow(&s, &api));
    // With the viewing callback true the function still reports true although it paints nothing,
    // so the result does not mean that text was drawn.
    g_viewing = true;
    EXPECT_TRUE(VKR_DrawFollow(&s, &api));
    EXPECT_TRUE(g_painted.empty());
}

TEST_F(MessageVariantsTest, InGameTypeFiveALimboFollowerGetsOnlyTheFollowLine)
{
    s.gameType = 5;
    s.pmFlags = CG_PMF_FOLLOW | CG_PMF_LIMBO;
    // With respawns left, game type 4 would show a deployment line here; type 5 must leave it out.
    s.respawns = 2;
    s.client = 3;
    s.localClient = 0;
    EXPECT_TRUE(VKR_DrawFollow(&s, &api));
    ASSERT_EQ(g_painted.size(), 1u);
    EXPECT_EQ(g_painted[0].text, "(Following Anna)");
    // The line keeps the height it has beneath a deployment line instead of moving up to 118.
    EXPECT_EQ(g_painted[0].y, 136);
    g_painted.clear();
    // Now the viewed client is the local one, so the name line goes too, yet the result stays
    // true.
    s.client = 0;
    EXPECT_TRUE(VKR_DrawFollow(&s, &api));
    EXPECT_TRUE(g_painted.empty());
}

TEST_F(MessageVariantsTest, LimboMessageOnlyForTheDeadOfATeam)
{
    s.health = 0;
    s.gameType = 2;
    VKR_DrawLimboMessage(&s, &api);
    ASSERT_EQ(g_painted.size(), 2u);
    EXPECT_EQ(g_painted[0].text, "Press L to open Deploment Menu");
    EXPECT_EQ(g_painted[0].y, 154);
    EXPECT_EQ(g_painted[1].text, "Press SPACE to go into reinforcement queue");
    EXPECT_EQ(g_painted[1].y, 168);

    g_painted.clear();
    s.gameType = 4;
    // Respawns were already 0 for the prompts above; it is in game type 4 that a zero count
    // replaces both prompts with this one line.
    s.respawns = 0;
    VKR_DrawLimboMessage(&s, &api);
    ASSERT_EQ(g_painted.size(), 1u);
    EXPECT_EQ(g_painted[0].text, "No more reinforcements this round.");
    EXPECT_EQ(g_painted[0].y, 118);

    for (int variant = 0; variant < 3; variant++)
    {
        // Each copy changes one field of the record that has just painted a line, so an empty list
        // can only come from that field.
        vkr_hud_messages_t quiet = s;
        if (variant == 0)
            quiet.health = 10;
        if (variant == 1)
            quiet.localTeam = TEAM_SPECTATOR;
        if (variant == 2)
            quiet.gameType = 5;
        g_painted.clear();
        VKR_DrawLimboMessage(&quiet, &api);
        EXPECT_TRUE(g_painted.empty()) << variant;
    }
}

TEST_F(MessageVariantsTest, ObjectiveLinesCentredFromTheirCountAndGoneOnceFaded)
{
    // The newline splits the text into two separately painted lines.
    s.objective = "You are near\nthe Radar";
    s.objectiveTime = 1000;
    s.objectiveLines = 2;
    s.objectiveCharWidth = 8;
    EXPECT_TRUE(VKR_DrawObjectiveInfo(&s, &api));
    ASSERT_EQ(g_painted.size(), 2u);
    EXPECT_EQ(g_painted[0].text, "You are near");
    // "You are near" has 12 characters, 48 units in fakeWidth, so centring on 426 starts it at
    // 402.
    EXPECT_EQ(g_painted[0].x, 426 - 48 / 2);
    EXPECT_EQ(g_painted[0].y, 410 - 16);
    EXPECT_EQ(g_painted[1].text, "the Radar");
    // The first line stands at 394 and the second 12 units lower, at 406.
    EXPECT_EQ(g_painted[1].y, 410 - 16 + 12);
    g_painted.clear();
    // The fade callback now returns null, which must stop the drawing and turn the result false.
    g_faded = true;
    EXPECT_FALSE(VKR_DrawObjectiveInfo(&s, &api));
    EXPECT_TRUE(g_painted.empty());
}

} // namespace
