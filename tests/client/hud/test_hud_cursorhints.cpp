// The cursor hint icon and the aim-spread bar: which hint draws which picture, when hints
// are turned off, and when the spread bar shows.
#include <string>
#include <vector>

#include "bg_items.h"
#include "cg_draw2d.h"
#include "hud_host.h"

namespace hudtest
{
namespace
{

class CursorHintTest : public HudTest
{
  protected:
    void SetUp() override
    {
        HudTest::SetUp();
        setSnapshot(PM_NORMAL);
        AxisClear(cg.refdef.viewaxis);
    }
    std::vector<std::string> pictures()
    {
        std::vector<std::string> out;
        for (const HostRenderCall& c : drawing())
            if (c.op == HOST_RENDER_STRETCH_PIC)
                out.push_back(shaderName(c.handle));
        return out;
    }
    std::vector<std::string> hintFromServer(int hint)
    {
        cg.snap->ps.serverCursorHint = hint;
        clearDrawing();
        rectDef_t rect = {402, 260, 48, 48};
        CG_DrawCursorhint(&rect);
        return pictures();
    }
    void setHints(const char* value)
    {
        setCvar("cg_cursorHints", value);
        trap_Cvar_Update(&cg_cursorHints);
    }
};

TEST_F(CursorHintTest, HintNumbersPickTheirPictures)
{
    struct Case
    {
        int hint;
        std::vector<std::string> drawn;
    } cases[] = {
        {0, {}},
        {1, {}},
        {2, {"gfx/2d/usableHint"}},
        {13, {"gfx/2d/healthHint"}},
        {16, {"gfx/2d/ladderHint"}},
        {47, {"gfx/2d/lockedhint"}},
        {34, {"gfx/2d/hintPlrFriend"}},
        {35, {"gfx/2d/hintPlrNeutral"}},
        {36, {"gfx/2d/hintPlrEnemy"}},
        {37, {"gfx/2d/hintPlrUnknown"}},
        {49, {"gfx/2d/objLockedHint"}},
        {60, {"gfx/2d/usableHint"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(hintFromServer(c.hint), c.drawn) << c.hint;
}

// With hints off the hint the detection finds this frame is judged: after a respawn (which
// clears the stored hint) the disarm, dynamite and plain use hints still show, and a hint
// that follows one of them is not drawn on the strength of the one before.
TEST_F(CursorHintTest, HintsTurnedOffLeaveOnlyTheDisarmDynamiteAndUseHints)
{
    setHints("0");
    const struct
    {
        bool respawn; // a new life just before
        int hint;     // the server's hint this frame
        std::vector<std::string> drawn;
    } cases[] = {
        {true, 39, {"gfx/2d/disarmHint"}},    {false, 13, {}},
        {false, 10, {"gfx/2d/dynamiteHint"}}, {false, 16, {}},
        {true, 3, {"gfx/2d/usableHint"}},     {false, 4, {}},
        {true, 10, {"gfx/2d/dynamiteHint"}},
    };
    for (const auto& c : cases)
    {
        if (c.respawn)
            CG_Respawn(kfalse);
        EXPECT_EQ(hintFromServer(c.hint), c.drawn) << c.hint;
        EXPECT_EQ(cg.cursorHintIcon, c.hint);
    }
}

TEST_F(CursorHintTest, ExpiredHintDrawsNothingThoughItsNumberStays)
{
    EXPECT_FALSE(hintFromServer(13).empty());
    cg.snap->ps.serverCursorHint = 0;
    cg.time += 600; // the 500 ms fade is over
    clearDrawing();
    rectDef_t rect = {402, 260, 48, 48};
    CG_DrawCursorhint(&rect);
    EXPECT_EQ(cg.cursorHintIcon, 13);
    EXPECT_TRUE(pictures().empty());
}

TEST_F(CursorHintTest, SpreadBarShowsForScopedWeaponsUnlessAskedAlways)
{
    int scoped = -1, plain = -1;
    for (int w = 63; w >= 1; w--)
    {
        if (BG_IsScopedWeapon(w))
            scoped = w;
        else
            plain = w;
    }
    ASSERT_GT(scoped, 0);
    ASSERT_GT(plain, 0);
    cg.snap->ps.aimSpreadScale = 200;
    struct Case
    {
        const char* setting;
        int weapon;
        bool bar;
    } cases[] = {
        {"1", plain, false}, {"1", scoped, true}, {"2", plain, true}, {"0", scoped, false}};
    for (const Case& c : cases)
    {
        setCvar("cg_drawSpreadScale", c.setting);
        trap_Cvar_Update(&cg_drawSpreadScale);
        cg.predictedPlayerState.weapon = c.weapon;
        clearDrawing();
        rectDef_t rect = {50, 208, 10, 64};
        CG_DrawWeapStability(&rect);
        EXPECT_EQ(!drawing().empty(), c.bar) << c.setting << " " << c.weapon;
    }
}

} // namespace
} // namespace hudtest
