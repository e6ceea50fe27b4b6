// The deployment panel with the modern layer switched on: the full-width rectangles, the row
// height of long weapon lists, the rows of the weapon list with their counters and locks, the
// spectator's panel, and the weapon previews rendered from the model bounds.
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "bg_gear.h"
#include "cg_deploy.h"
#include "cg_deploy_modern.h"
#include "cg_weapons.h"
#include "hud_host.h"

// Checks the modern deployment panel through what it draws and the rectangles it sets. The fixture
// switches the layer on with a one-line config in a temporary directory, offers five weapons and
// then initialises the panel, and each test changes the shared selection state before it draws or
// calls a single drawer. The host records the render calls, and the tests search that record for
// scenes, icons and text, the text being rebuilt glyph by glyph from shader names. The record
// grows until clearDrawing empties it, so tests that compare two draws clear it in between.
void VKR_ModernUIReset(void);

namespace hudtest
{
namespace
{

// Weapon numbers that index gearDef and vkr_cg_weapons alike. Together they make up the primary
// list of three that the counters below refer to.
const int kSten = 10, kLockedSmg = 3, kAkm = 43;

class ModernDeployTest : public HudTest
{
  protected:
    void SetUp() override
    {
        HudTest::SetUp();
        // The process id keeps test processes that run side by side out of each other's directory.
        dir = "/tmp/deploy2_modern_" + std::to_string(getpid());
        std::system(("mkdir -p " + dir + "/vkr2_ui").c_str());
        // The stream is a temporary that closes at the end of this statement, so the setting is on
        // disk before the layer is reset and asked for its state.
        std::ofstream(dir + "/vkr2_ui/runtime.cfg") << "VKR2_MODERN_UI 1\n";
        host.setRoots("", dir, dir);
        VKR_ModernUIReset();
        // A fatal failure in SetUp keeps the test body from running, so no layout expectation is
        // checked against the classic panel.
        ASSERT_TRUE(VKR_ModernUIEnabled());

        // These tables are globals that outlive a test. Zeroing them leaves the weapons passed to
        // offer() below as the only ones with a file name.
        std::memset(&gearDef, 0, sizeof(gearDef));
        std::memset(&cgScores, 0, sizeof(cgScores));
        std::memset(vkr_cg_weapons, 0, sizeof(vkr_cg_weapons));
        // The focused button is global as well, and focus on weaponPanel is what opens the weapon
        // list.
        BG_PanelButtons_SetFocusButton(nullptr);
        cg.clientNum = 0;
        cgs.clientinfo[0].infoValid = ktrue;
        cgs.clientinfo[0].team = TEAM_AXIS;
        cgs.gametype = 5;
        cgs.weaponRestrictions = 1.0f;
        cgs.ccRequestedObjective = -1;
        cgs.ccCurrentCamObjective = -1;
        cgs.ccPortalEnt = -1;
        host.setConfigstring(13, "\\numobjectives\\3");
        // Copies the configstring set just above into cgs.gameState, so it has to come after that
        // call and before the panel is initialised.
        trap_GetGameState(&cgs.gameState);
        offer(kSten, 1);
        offer(kLockedSmg, 5); // locked at rating 0
        offer(kAkm, 1);
        offer(2, 1);
        offer(39, 1);
        // Only the Sten gets texts. The memset left the strings of the other weapons empty, so a
        // test that looks for another name has to set it first.
        K_strncpyz(vkr_cg_weapons[kSten].deployMenuShortName, "STEN", 64);
        K_strncpyz(vkr_cg_weapons[kSten].deployMenuDescription, "Sten Mk II", 64);
        K_strncpyz(vkr_cg_weapons[kSten].deployMenuType, "SMG", 64);
        CG_LimboPanel_Init();
        // Set after the init so that every test starts from this team and slot, whatever the init
        // selected.
        cgs.ccSelectedTeam = 1; // Terrorists
        cgs.ccSelectedWeaponNumber = LIMBO_SLOT_PRIMARY;
        clearDrawing();
    }
    void TearDown() override
    {
        // Focus and the state of the modern layer belong to the process, so both are put back
        // before the next test can see them.
        BG_PanelButtons_SetFocusButton(nullptr);
        VKR_ModernUIReset();
        std::system(("rm -rf " + dir).c_str());
        HudTest::TearDown();
    }
    // Gives the weapon a non-empty file name, both teams and the same required skill in all three
    // entries. The number indexes the arrays unchecked, so it must lie within them.
    void offer(int weapon, int skill)
    {
        K_strncpyz(gearDef.weaponFile[weapon], "w", sizeof(gearDef.weaponFile[weapon]));
        gearDef.team[weapon] = GEAR_TEAM_BOTH;
        for (int g = 0; g < 3; g++)
            gearDef.requiredSkill[weapon][g] = skill;
    }
    // every glyph painted since the last clearDrawing, in order
    std::string paintedText()
    {
        // Nothing is put between two separately drawn strings, so neighbours run together, as in
        // "Primary--Sidearm--Special--". Spaces inside a string are glyphs too and do appear.
        std::string out;
        for (const HostRenderCall& c : drawing())
        {
            if (c.op != HOST_RENDER_STRETCH_PIC)
                continue;
            // The character code is the number after the last underscore of a shader name that
            // starts with "fonts/": a name ending in _83 gives 'S'. Icons and plain pictures fail
            // the prefix test and are skipped.
            std::string name = shaderName(c.handle);
            size_t us = name.rfind('_');
            if (name.rfind("fonts/", 0) == 0 && us != std::string::npos)
                out += (char)std::atoi(name.c_str() + us + 1);
        }
        return out;
    }
    std::string dir;
};

TEST_F(ModernDeployTest, ButtonsMoveToTheFullWidthLayout)
{
    // Expected places in canvas units. The right column runs from 254 to 828, where teamButton2
    // (646 + 182), classButton5 (742 + 86), weaponPanel (254 + 574) and okButton (658 + 170) all
    // end.
    struct Case
    {
        const panel_button_t* button;
        float x, y, w, h;
    } cases[] = {
        {&nameEdit, 42, 227, 176, 20},      {&teamButton0, 254, 114, 182, 76},
        {&teamButton2, 646, 114, 182, 76},  {&classButton0, 254, 246, 86, 38},
        {&classButton3, 546, 246, 86, 38},  {&classButton5, 742, 246, 86, 38},
        {&weaponLight2, 450, 318, 182, 54}, {&weaponPanel, 254, 382, 574, 30},
        {&cancelButton, 506, 430, 140, 32}, {&okButton, 658, 430, 170, 32},
    };
    for (const Case& k : cases)
    {
        // Nothing has been drawn yet: the rectangles must already be in place when SetUp is done.
        const rectDef_t& r = k.button->rect;
        EXPECT_FLOAT_EQ(r.x, k.x) << k.x << "," << k.y;
        EXPECT_FLOAT_EQ(r.y, k.y) << k.x << "," << k.y;
        EXPECT_FLOAT_EQ(r.w, k.w) << k.x << "," << k.y;
        EXPECT_FLOAT_EQ(r.h, k.h) << k.x << "," << k.y;
    }
}

TEST_F(ModernDeployTest, LongWeaponListsShrinkTheirRowsToStayOnTheCanvas)
{
    // 11 choices: 284 / 10 = 28.4, and the open list's top row at 382 - 10 x 28.4 = 98
    EXPECT_FLOAT_EQ(VKR_ModernLimboRowHeight(11), 28.4f);
    EXPECT_NEAR(382 - 10 * VKR_ModernLimboRowHeight(11), 98, 0.001f);
    // Ten choices leave nine rows above the panel, and 284 / 9 = 31.6 is capped at 30. An empty
    // list gets the same 30.
    EXPECT_FLOAT_EQ(VKR_ModernLimboRowHeight(10), 30);
    EXPECT_FLOAT_EQ(VKR_ModernLimboRowHeight(0), 30);
    // the three primaries here keep the full height at every draw
    weaponPanel.rect.h = 12;
    // The height of 12 set above must not survive, because the draw writes the row height into the
    // button again.
    CG_LimboPanel_Draw();
    EXPECT_FLOAT_EQ(weaponPanel.rect.h, 30);
}

TEST_F(ModernDeployTest, OpenListShowsEveryOtherChoiceWithItsNumberAndLock)
{
    // Focus alone opens the list; no key or click is needed.
    BG_PanelButtons_SetFocusButton(&weaponPanel);
    CG_LimboPanel_Draw();
    std::string text = paintedText();
    // the chosen row (1 of 3), then the locked one and the free one above it
    EXPECT_NE(text.find("1 / 3"), std::string::npos) << text;
    EXPECT_NE(text.find("2 / 3  LOCKED"), std::string::npos) << text;
    EXPECT_NE(text.find("3 / 3"), std::string::npos) << text;
    // A search for "3 / 3" would also match a locked row, so these two absences are what ties the
    // lock to the second row.
    EXPECT_EQ(text.find("3 / 3  LOCKED"), std::string::npos) << text;
    EXPECT_EQ(text.find("1 / 3  LOCKED"), std::string::npos) << text;
    // an open list draws no chevron; a closed one with choices does
    int chevrons = 0;
    for (const HostRenderCall& c : drawing())
        if (c.op == HOST_RENDER_STRETCH_PIC && shaderName(c.handle) == "vkr2_ui/icons/chevron_up")
            chevrons++;
    EXPECT_EQ(chevrons, 0);
    BG_PanelButtons_SetFocusButton(nullptr);
    clearDrawing();
    CG_LimboPanel_Draw();
    for (const HostRenderCall& c : drawing())
        if (c.op == HOST_RENDER_STRETCH_PIC && shaderName(c.handle) == "vkr2_ui/icons/chevron_up")
            chevrons++;
    // The counter was not reset. The open list added nothing to it, so this one chevron comes from
    // the closed draw.
    EXPECT_EQ(chevrons, 1);
}

// the colour in force when the first glyph of the text was painted
std::vector<float> colourOfText(const std::vector<HostRenderCall>& calls,
                                const std::function<std::string(int)>& name,
                                const std::string& text)
{
    // Replays the record with one colour stored per painted glyph, so an index into the text is
    // also an index into the colours.
    std::string painted;
    std::vector<std::vector<float>> at;
    // Opaque white stands until the first colour call in the record.
    std::vector<float> current = {1, 1, 1, 1};
    for (const HostRenderCall& c : calls)
    {
        if (c.op == HOST_RENDER_SET_COLOR)
            current.assign(c.v, c.v + 4);
        std::string n = name(c.handle);
        size_t us = n.rfind('_');
        if (c.op == HOST_RENDER_STRETCH_PIC && n.rfind("fonts/", 0) == 0 && us != std::string::npos)
        {
            painted += (char)std::atoi(n.c_str() + us + 1);
            at.push_back(current);
        }
    }
    size_t where = painted.find(text);
    // Only the first match counts, and text that was not painted gives an empty vector. Two
    // missing texts would compare equal, which is why callers assert a size of 4 before they
    // compare.
    return where == std::string::npos ? std::vector<float>() : at[where];
}

TEST_F(ModernDeployTest, LockedRowStaysMutedUnderTheCursor)
{
    // The two rows need texts of their own, or there would be no name in the record to look up.
    K_strncpyz(vkr_cg_weapons[kLockedSmg].deployMenuDescription, "Locked gun", 64);
    K_strncpyz(vkr_cg_weapons[kAkm].deployMenuDescription, "Free gun", 64);
    BG_PanelButtons_SetFocusButton(&weaponPanel);
    auto name = [&](int handle) { return shaderName(handle); };
    // the locked row is the first above the chosen one, the free row the second
    cgs.cursorX = 400;
    // Rows are 30 high and stack upwards from 382, so the first spans 352 to 382 and 367 is its
    // middle. The second spans 322 to 352, with its middle at 337.
    cgs.cursorY = 382 - 15;
    CG_LimboPanel_Draw();
    std::vector<float> locked = colourOfText(drawing(), name, "Locked gun");
    std::vector<float> counter = colourOfText(drawing(), name, "2 / 3  LOCKED");
    ASSERT_EQ(locked.size(), 4u);
    // The name keeps the colour of its own counter although the cursor is on the row.
    EXPECT_EQ(locked, counter);
    // The first draw painted "Free gun" too, without the cursor on it. Left in the record, that
    // copy would be the one found.
    clearDrawing();
    cgs.cursorY = 382 - 45;
    CG_LimboPanel_Draw();
    std::vector<float> hovered = colourOfText(drawing(), name, "Free gun");
    std::vector<float> free = colourOfText(drawing(), name, "3 / 3");
    ASSERT_EQ(hovered.size(), 4u);
    // Hovering recolours the name but not the counter of the same row, so the two differ here
    // while they match on the locked row.
    EXPECT_NE(hovered, free);
    EXPECT_NE(hovered, locked);
}

TEST_F(ModernDeployTest, SpectatorSeesNoWeaponsRatingsOrClassChoice)
{
    // Team 2 is the spectator; SetUp had chosen 1.
    cgs.ccSelectedTeam = 2;
    CG_LimboPanel_Draw();
    std::string text = paintedText();
    size_t ratings = text.find("ARMAMENT AVAILABILITY");
    ASSERT_NE(ratings, std::string::npos);
    // The length of 45 is the heading (21) plus "Assault--" (9), "Recon--" (7) and "Sniper--" (8),
    // so a digit in place of any dash would break the match.
    EXPECT_EQ(text.substr(ratings, 45), "ARMAMENT AVAILABILITYAssault--Recon--Sniper--");
    // slot cards without weapons and the list's spectator line
    EXPECT_NE(text.find("Primary--Sidearm--Special--"), std::string::npos) << text;
    // The list's line is painted straight after the label of the OK button, so the two read as one
    // word.
    EXPECT_NE(text.find("OKSPECTATOR"), std::string::npos) << text;
    EXPECT_EQ(text.find("STEN"), std::string::npos);
    for (const HostRenderCall& c : drawing())
        EXPECT_NE(shaderName(c.handle), "vkr2_ui/icons/check");
}

TEST_F(ModernDeployTest, SpectatorRatingsStillMarkTheSelectedClassGroupName)
{
    // the values read "--" in muted; the selected class's group name stays white
    cgs.ccSelectedTeam = 2;
    cgs.ccSelectedClass = 2;
    CG_LimboPanel_Draw();
    auto name = [&](int handle) { return shaderName(handle); };
    // The title serves as the reference for white, so no colour value is written into the test.
    std::vector<float> white = colourOfText(drawing(), name, "DEPLOYMENT MENU");
    std::vector<float> recon = colourOfText(drawing(), name, "Recon--");
    std::vector<float> assault = colourOfText(drawing(), name, "Assault--");
    // The lookup returns the colour of the first glyph, so starting at the dashes before "Sniper"
    // reads the colour of Recon's value, not of a name.
    std::vector<float> value = colourOfText(drawing(), name, "--Sniper");
    ASSERT_EQ(white.size(), 4u);
    EXPECT_EQ(recon, white);
    EXPECT_NE(assault, white);
    EXPECT_EQ(value, assault);
}

TEST_F(ModernDeployTest, SelectedClassTileCarriesTheCheck)
{
    cgs.ccSelectedClass = 3;
    CG_LimboPanel_Draw();
    std::vector<HostRenderCall> checks;
    std::vector<HostRenderCall> firstClass;
    for (const HostRenderCall& c : drawing())
        if (c.op == HOST_RENDER_STRETCH_PIC && shaderName(c.handle) == "vkr2_ui/icons/check")
            checks.push_back(c);
    ASSERT_EQ(checks.size(), 1u);
    // drawn at the tile's x + 58 inside the viewport: right of the class 3 tile's start
    cgs.ccSelectedClass = 0;
    // Without this the check of the first draw would be counted again and the size below would be
    // 2.
    clearDrawing();
    CG_LimboPanel_Draw();
    for (const HostRenderCall& c : drawing())
        if (c.op == HOST_RENDER_STRETCH_PIC && shaderName(c.handle) == "vkr2_ui/icons/check")
            firstClass.push_back(c);
    ASSERT_EQ(firstClass.size(), 1u);
    // classes 0 and 3 sit 292 canvas units apart
    EXPECT_GT(checks[0].v[0], firstClass[0].v[0]);
    // Dividing by the drawn width of the icon, 14 canvas units, cancels the screen scale. The
    // tiles start at 254 and 546, so the distance is 292 / 14 = 20.86 icon widths.
    EXPECT_NEAR((checks[0].v[0] - firstClass[0].v[0]) / checks[0].v[2], 292.0f / 14, 0.01f);
}

TEST_F(ModernDeployTest, PreviewPlacesTheModelFromItsBounds)
{
    // A box 40 long, 4 wide and 8 high whose centre lies at 10, 0, 1 and not at the origin, so a
    // preview that ignored the centre would miss the expected position.
    const float mins[3] = {-10, -2, -3}, maxs[3] = {30, 2, 5};
    host.setModelBounds("models/weapons/sten.md3", mins, maxs);
    vkr_cg_weapons[kSten].weaponModel[0].model = trap_R_RegisterModel("models/weapons/sten.md3");
    // The two skin slots hold different values, so the 77 expected at the end can only come from
    // slot 1.
    vkr_cg_weapons[kSten].weaponModel[0].skin[1] = 77;
    vkr_cg_weapons[kSten].weaponModel[0].skin[0] = 5;
    ASSERT_GT(vkr_cg_weapons[kSten].weaponModel[0].model, 0);
    // At 0 the rectangle reaches the scene unscaled, so 100, 58 and 24 come back as they were
    // passed in.
    vkr_uiCoordinates = 0;
    ASSERT_TRUE(VKR_ModernLimboWeaponPreview(100, 100, 58, 24, kSten));
    std::vector<HostRenderCall> entities, scenes;
    for (const HostRenderCall& c : drawing())
    {
        if (c.op == HOST_RENDER_ADD_ENTITY)
            entities.push_back(c);
        if (c.op == HOST_RENDER_SCENE)
            scenes.push_back(c);
    }
    ASSERT_EQ(entities.size(), 1u);
    ASSERT_EQ(scenes.size(), 1u);
    // aspect 58 / 24; dx = 0.58 x 40 / tan 22.5 = 56.01 beats dz = 27.07;
    // x = 0 + 2 + 1 + 56.01, y = -10, z = -1
    EXPECT_NEAR(entities[0].v[0], 59.0098f, 0.001f);
    // Minus the centre of the box along its length, (-10 + 30) / 2 = 10. The next line is minus
    // the centre of its height, (-3 + 5) / 2 = 1. Together they put the middle of the model on the
    // view axis.
    EXPECT_NEAR(entities[0].v[1], -10, 0.001f);
    EXPECT_NEAR(entities[0].v[2], -1, 0.001f);
    EXPECT_FLOAT_EQ(scenes[0].v[0], 100);
    EXPECT_FLOAT_EQ(scenes[0].v[2], 58);
    EXPECT_FLOAT_EQ(scenes[0].v[3], 24);
    EXPECT_NEAR(scenes[0].v[4], 45, 0.001f);
    // The vertical angle follows from the 45 degrees across and the shape of the rectangle: 2 x
    // atan(tan 22.5 x 24 / 58) = 19.45.
    EXPECT_NEAR(scenes[0].v[5], 19.4518f, 0.001f);
    EXPECT_EQ(scenes[0].ints[1], 1); // no world
    // the Terrorists' skin of the entry
    EXPECT_EQ(entities[0].ints[0], 77);
}

TEST_F(ModernDeployTest, PreviewRefusesMissingModelsBadBoundsAndEmptyRectangles)
{
    const float mins[3] = {-10, -2, -3}, maxs[3] = {30, 2, 5};
    const float flat[3] = {0, 0, 0};
    const float huge[3] = {0, 0, 70000};
    host.setModelBounds("models/weapons/good.md3", mins, maxs);
    host.setModelBounds("models/weapons/flat.md3", flat, flat);
    host.setModelBounds("models/weapons/huge.md3", flat, huge);
    host.setModelBounds("models/weapons/reversed.md3", maxs, mins);
    // The first row renders, and each later row changes one thing against it, so a refusal points
    // to that one value.
    struct Case
    {
        const char* model;
        int weapon;
        float w, h;
        bool rendered;
    } cases[] = {
        {"models/weapons/good.md3", kSten, 58, 24, true},
        {"models/weapons/good.md3", kSten, 0, 24, false},
        {"models/weapons/good.md3", kSten, 58, -1, false},
        {"models/weapons/good.md3", 19, 58, 24, false},
        {"models/weapons/good.md3", 64, 58, 24, false},
        {"models/weapons/flat.md3", kSten, 58, 24, false},
        {"models/weapons/huge.md3", kSten, 58, 24, false},
        {"models/weapons/reversed.md3", kSten, 58, 24, false},
        {nullptr, kSten, 58, 24, false},
    };
    vkr_uiCoordinates = 0;
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.model ? k.model : "none");
        // Weapon 19 gets the same model as the Sten, so its refusal cannot come from a missing
        // one. Handle 0 stands for no model.
        for (int w : {kSten, 19})
            vkr_cg_weapons[w].weaponModel[0].model = k.model ? trap_R_RegisterModel(k.model) : 0;
        // The first case leaves a scene in the record, which would otherwise count for every
        // refused case after it.
        clearDrawing();
        EXPECT_EQ(VKR_ModernLimboWeaponPreview(10, 10, k.w, k.h, k.weapon) != kfalse, k.rendered);
        bool scene = false;
        for (const HostRenderCall& c : drawing())
            scene = scene || c.op == HOST_RENDER_SCENE;
        // A refusal has to leave the screen alone as well: returning false after a scene was
        // rendered would fail here.
        EXPECT_EQ(scene, k.rendered);
    }
}

TEST_F(ModernDeployTest, SlotNameMovesRightOfARenderedPreview)
{
    // Gives the x of the first 'S' painted for the slot. The title "Primary" has no capital S, so
    // this is the start of "STEN". Without a match it gives -1, which the assertion on the first
    // measurement catches.
    auto stenX = [&]() -> float
    {
        clearDrawing();
        VKR_ModernLimboSlot(&weaponLight1, "Primary");
        for (const HostRenderCall& c : drawing())
        {
            std::string name = shaderName(c.handle);
            size_t us = name.rfind('_');
            if (c.op == HOST_RENDER_STRETCH_PIC && name.rfind("fonts/", 0) == 0 &&
                us != std::string::npos && std::atoi(name.c_str() + us + 1) == 'S')
                return c.v[0];
        }
        return -1;
    };
    vkr_uiCoordinates = 0;
    float without = stenX();
    const float mins[3] = {-10, -2, -3}, maxs[3] = {30, 2, 5};
    host.setModelBounds("models/weapons/sten.md3", mins, maxs);
    // The model is the only change between the two measurements, so the shift is due to the
    // preview alone.
    vkr_cg_weapons[kSten].weaponModel[0].model = trap_R_RegisterModel("models/weapons/sten.md3");
    float with = stenX();
    ASSERT_GT(without, 0);
    // x + 12 without a model, x + 74 with one: 62 units further right
    EXPECT_NEAR(with - without, 62, 0.5f);
}

} // namespace
} // namespace hudtest
