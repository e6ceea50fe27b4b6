// The character and head-model feeders: empty lists report no rows; filled, their rows give
// text, a picture registered once and the model cvars on selection.
#include <cstring>

#include "feature_fixture.h"

namespace
{
// Calls the module's feeder functions directly for feeder 0, the characters, and feeder 12, the
// head models. The tests write rows and counts straight into the module's global tables, then ask
// for the count, text and picture and select rows, reading the result from cvars. The helpers run
// each call under the host's guard. Because the tables are globals, TearDown clears them so that
// the next test starts with empty lists.
class ModelFeederTest : public FeatureTest
{
  protected:
    void SetUp() override
    {
        FeatureTest::SetUp();
        // Initialises the module and opens a menu before any feeder is called; the button itself
        // is not clicked here.
        start({"RefreshServers"});
    }
    void TearDown() override
    {
        std::memset(uiCharacterList, 0, sizeof(uiCharacterList));
        std::memset(uiK3HeadNames, 0, sizeof(uiK3HeadNames));
        std::memset(uiK3HeadIcons, 0, sizeof(uiK3HeadIcons));
        uiInfo.characterCount = 0;
        uiK3HeadCount = 0;
        FeatureTest::TearDown();
    }
    std::string text(int feeder, int row)
    {
        std::string out;
        qhandle_t handles[8] = {};
        // Starts at a value other than 0, so the check below proves that the feeder wrote the
        // handle count.
        int count = 5;
        EXPECT_TRUE(host.runGuarded(
            [&] { out = UI_FeederItemText((float)feeder, row, 0, handles, &count); }));
        EXPECT_EQ(count, 0);
        return out;
    }
    qhandle_t image(int feeder, int row)
    {
        // Neither a handle nor the 0 that stands for no picture, so a call that set nothing shows
        // up.
        qhandle_t out = -2;
        EXPECT_TRUE(host.runGuarded([&] { out = UI_FeederItemImage((float)feeder, row); }));
        return out;
    }
    void select(int feeder, int row)
    {
        EXPECT_TRUE(host.runGuarded([&] { UI_FeederSelection((float)feeder, row); }));
    }
    int count(int feeder)
    {
        int out = -1;
        EXPECT_TRUE(host.runGuarded([&] { out = UI_FeederCount((float)feeder); }));
        return out;
    }
    // Fills a row but leaves uiInfo.characterCount alone; the caller must raise it before the row
    // counts. A headImage of -1 means the picture is not registered yet.
    void addCharacter(int row, const char* name, const char* picture, bool female)
    {
        uiCharacterInfo_t* c = &uiCharacterList[row];
        K_strncpyz(c->name, name, sizeof(c->name));
        K_strncpyz(c->imageName, picture, sizeof(c->imageName));
        c->headImage = -1;
        c->female = female ? ktrue : kfalse;
    }
};

TEST_F(ModelFeederTest, EmptyListsHaveNoRowsAndNothingOutsideTheirRows)
{
    for (int feeder : {0, 12})
    {
        SCOPED_TRACE(feeder);
        EXPECT_EQ(count(feeder), 0);
        EXPECT_EQ(text(feeder, 0), "");
        EXPECT_EQ(image(feeder, 0), 0);
        // A marker value: selecting a row that does not exist must leave it in place.
        setCvar("model", "kept");
        select(feeder, 0);
        EXPECT_EQ(cvar("model"), "kept");
    }
}

TEST_F(ModelFeederTest, CharacterRowsGiveNameHeadPictureAndTeamModels)
{
    addCharacter(0, "Anna", "models/players/heads/anna_icon", true);
    addCharacter(1, "Boris", "models/players/heads/boris_icon", false);
    uiInfo.characterCount = 2;
    EXPECT_EQ(count(0), 2);
    EXPECT_EQ(text(0, 1), "Boris");
    EXPECT_EQ(text(0, 2), ""); // past the rows
    // the head picture is registered on first use and kept
    qhandle_t anna = image(0, 0);
    EXPECT_NE(anna, 0);
    EXPECT_EQ(anna, host.pictureHandle("models/players/heads/anna_icon"));
    EXPECT_EQ(uiCharacterList[0].headImage, anna);
    // The second request returns the handle kept in headImage.
    EXPECT_EQ(image(0, 0), anna);
    EXPECT_EQ(image(0, 5), 0);
    struct Case
    {
        int row;
        const char* model;
        const char* head;
    } cases[] = {{0, "female", "*Anna"}, {1, "male", "*Boris"}};
    // The female flag picks the body model, and the head is the character's name with a '*' in
    // front.
    for (const Case& c : cases)
    {
        select(0, c.row);
        EXPECT_EQ(cvar("team_model"), c.model) << c.row;
        EXPECT_EQ(cvar("team_headmodel"), c.head) << c.row;
    }
    // a count past the table is held to it
    uiInfo.characterCount = 1000;
    EXPECT_EQ(count(0), UI_MAX_CHARACTERS);
}

TEST_F(ModelFeederTest, HeadModelRowsGiveNameIconAndModelCvars)
{
    K_strncpyz(uiK3HeadNames[0], "heads/alpha", sizeof(uiK3HeadNames[0]));
    K_strncpyz(uiK3HeadNames[1], "heads/bravo", sizeof(uiK3HeadNames[1]));
    // Arbitrary handles: this feeder returns the stored icon as it is.
    uiK3HeadIcons[0] = 41;
    uiK3HeadIcons[1] = 42;
    uiK3HeadCount = 2;
    EXPECT_EQ(count(12), 2);
    EXPECT_EQ(text(12, 0), "heads/alpha");
    EXPECT_EQ(image(12, 1), 42);
    EXPECT_EQ(image(12, -1), 0);
    select(12, 1);
    EXPECT_EQ(cvar("model"), "heads/bravo");
    EXPECT_EQ(cvar("headmodel"), "heads/bravo");
    // A negative count is reported as no rows.
    uiK3HeadCount = -3;
    EXPECT_EQ(count(12), 0);
}

TEST_F(ModelFeederTest, AFeederNumberMustMatchExactly)
{
    K_strncpyz(uiK3HeadNames[0], "heads/alpha", sizeof(uiK3HeadNames[0]));
    uiK3HeadIcons[0] = 41;
    uiK3HeadCount = 1;
    // Two demos make row 1 a valid choice, so demoIndex staying 0 shows that feeder 10.5 was
    // ignored.
    uiInfo.demoCount = 2;
    uiInfo.demoIndex = 0;
    // 12.5 and 11.999 are no feeder: no rows, no text, no picture, and selecting does nothing
    for (float feeder : {12.5f, 11.999f, 12.001f})
    {
        SCOPED_TRACE(feeder);
        int rows = -1;
        const char* cell = nullptr;
        qhandle_t picture = -1;
        int handles = 5;
        setCvar("model", "kept");
        EXPECT_TRUE(host.runGuarded(
            [&]
            {
                rows = UI_FeederCount(feeder);
                cell = UI_FeederItemText(feeder, 0, 0, nullptr, &handles);
                picture = UI_FeederItemImage(feeder, 0);
                UI_FeederSelection(feeder, 0);
            }));
        EXPECT_EQ(rows, 0);
        EXPECT_STREQ(cell, "");
        EXPECT_EQ(handles, 0);
        EXPECT_EQ(picture, 0);
        EXPECT_EQ(cvar("model"), "kept");
    }
    EXPECT_TRUE(host.runGuarded([&] { UI_FeederSelection(10.5f, 1); }));
    EXPECT_EQ(uiInfo.demoIndex, 0);
    // The exact number still finds the row, so the empty results above come from the feeder number
    // alone.
    EXPECT_EQ(count(12), 1);
    // TearDown does not reset the demo count, so it is done here.
    uiInfo.demoCount = 0;
}

} // namespace
