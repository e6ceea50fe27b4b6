// Small gauges drawn into their callers' rectangles: the cursor hint icon, the selected
// weapon's name just after a change, and the aim-spread and heat bars.
#include <initializer_list>

#include "bg_items.h"
#include "bg_weapondefs.h"
#include "cg_draw2d.h"

namespace
{
// Size of the shader table; every hint number in kHintPictures must stay below it, since
// registration indexes without a check.
const int kHintCount = 50;
const int kLockedObjectiveHint = 49;

struct HintPicture
{
    int hint;
    const char* name;
};

// hints whose picture differs from the usable hand; 34 to 37 the player under the crosshair
// (friend, neutral, enemy, unknown)
const HintPicture kHintPictures[] = {
    {4, "gfx/2d/doorHint"},           {5, "gfx/2d/doorRotateHint"},  {6, "gfx/2d/lockedhint"},
    {47, "gfx/2d/lockedhint"},        {7, "gfx/2d/lockedhint"},      {8, "gfx/2d/mg42Hint"},
    {9, "gfx/2d/breakableHint"},      {10, "gfx/2d/dynamiteHint"},   {41, "gfx/2d/dynamiteHint"},
    {11, "gfx/2d/notUsableHint"},     {12, "gfx/2d/alarmHint"},      {13, "gfx/2d/healthHint"},
    {14, "gfx/2d/treasureHint"},      {15, "gfx/2d/knifeHint"},      {16, "gfx/2d/ladderHint"},
    {17, "gfx/2d/buttonHint"},        {18, "gfx/2d/waterHint"},      {19, "gfx/2d/cautionHint"},
    {20, "gfx/2d/dangerHint"},        {21, "gfx/2d/secretHint"},     {22, "gfx/2d/questionHint"},
    {23, "gfx/2d/exclamationHint"},   {24, "gfx/2d/clipboardHint"},  {25, "gfx/2d/weaponHint"},
    {26, "gfx/2d/ammoHint"},          {27, "gfx/2d/armorHint"},      {28, "gfx/2d/powerupHint"},
    {29, "gfx/2d/holdableHint"},      {30, "gfx/2d/inventoryHint"},  {38, "gfx/2d/buildHint"},
    {42, "gfx/2d/buildHint"},         {39, "gfx/2d/disarmHint"},     {40, "gfx/2d/reviveHint"},
    {43, "gfx/2d/uniformHint"},       {44, "gfx/2d/landmineHint"},   {45, "gfx/2d/tankHint"},
    {46, "gfx/2d/satchelchargeHint"}, {48, "gfx/2d/ledgeHint"},      {49, "gfx/2d/objLockedHint"},
    {34, "gfx/2d/hintPlrFriend"},     {35, "gfx/2d/hintPlrNeutral"}, {36, "gfx/2d/hintPlrEnemy"},
    {37, "gfx/2d/hintPlrUnknown"},
};

// Indexed directly by hint number.
qhandle_t hintShaders[kHintCount];
qhandle_t usableHint;

// the uniform, landmine, tank and satchel charge pictures have no mipmaps
bool drawnAtOwnSize(int hint)
{
    return hint == HINT_UNIFORM || hint == HINT_LANDMINE || hint == HINT_TANK ||
           hint == HINT_SATCHELCHARGE;
}

bool passesWithHintsOff(int hint)
{
    // These hints appear even with hints switched off. 10 and 39 are the dynamite and disarm
    // pictures; 3 has no entry in the table and shows the usable hand.
    return hint == 3 || hint == 10 || hint == 39;
}
} // namespace

void CG_RegisterCursorHintGraphics(void)
{
    usableHint = trap_R_RegisterShader("gfx/2d/usableHint");
    // Every slot gets the usable hand first and the table then overwrites its own hints. The order
    // matters: reversed, the hand would replace every special picture.
    for (int i = 0; i < kHintCount; i++)
        hintShaders[i] = usableHint;
    for (const HintPicture& p : kHintPictures)
        hintShaders[p.hint] = drawnAtOwnSize(p.hint) ? trap_R_RegisterShaderNoMip(p.name)
                                                     : trap_R_RegisterShader(p.name);
}

qhandle_t CG_CursorHintShader(int hint)
{
    // Zero tells CG_DrawCursorhint to draw nothing. Numbers past the table get the usable hand
    // rather than an out-of-range read.
    if (hint <= 1)
        return 0;
    if (hint >= kHintCount || hint > kLockedObjectiveHint)
        return usableHint;
    return hintShaders[hint];
}

void CG_DrawCursorhint(rectDef_t* rect)
{
    if (!cg.snap)
        return;
    // refreshed first: with hints off the filter judges this frame's hint, not the last one
    CG_CheckForCursorHints();
    if (!cg_cursorHints.integer && !passesWithHintsOff(cg.cursorHintIcon))
        return;
    qhandle_t shader = CG_CursorHintShader(cg.cursorHintIcon);
    if (!shader)
        return;
    // A null colour means the hint has finished fading, so there is nothing left to draw.
    const float* colour = CG_FadeColor(cg.cursorHintTime, cg.cursorHintFade);
    if (!colour)
        return;
    trap_R_SetColor(colour);
    CG_DrawPic(rect->x, rect->y, rect->w, rect->h, shader);
    // Clears the fade colour so that it does not tint later pictures.
    trap_R_SetColor(NULL);
}

void CG_DrawPlayerWeaponIcon(rectDef_t* rect, kboolean drawHighlighted, int align,
                             const vec4_t refcolor)
{
    (void)drawHighlighted, (void)align;
    // The name stays for 1.5 seconds after a weapon change, and just for weapon numbers 0 to 54.
    if (CG_TimeSince(cg.time, cg.weaponSelectTime) > 1500 || cg.weaponSelect < 0 ||
        cg.weaponSelect > 54)
        return;
    const char* name = CG_WeaponDeployShortName(cg.weaponSelect);
    // Takes the caller's colour but forces full opacity.
    const vec4_t colour = {refcolor[0], refcolor[1], refcolor[2], 1};
    float width = (float)CG_Text_Width_Ext(name, 0.2f, 0, &cgs.limboFont1);
    // Subtracting the width aligns the text's right edge at 70 units from the rectangle's left: a
    // name 30 wide starts at x + 40. Only the rectangle's position is used, not its size.
    CG_Text_Paint_Ext(rect->x + 70 - width, rect->y - 34, 0.2f, 0.2f, colour, name, 0, 0,
                      ITEM_TEXTSTYLE_SHADOWED, &cgs.limboFont1);
}

void CG_DrawWeapStability(rectDef_t* rect)
{
    if (!cg.snap || cg_drawSpreadScale.integer == 0)
        return;
    // A setting of 1 limits the bar to scoped weapons; other nonzero values show it for every
    // weapon.
    if (cg_drawSpreadScale.integer == 1 && !BG_IsScopedWeapon(cg.predictedPlayerState.weapon))
        return;
    // The bar needs weapon state 0, a nonzero spread and a first-person view. The state comes from
    // prediction, the spread from the snapshot.
    if (cg.predictedPlayerState.weaponstate != 0 || cg.snap->ps.aimSpreadScale == 0 ||
        cg.renderingThirdPerson)
        return;
    static const vec4_t green = {0, 1, 0, 0.5f}, red = {1, 0, 0, 0.5f};
    // The spread runs to 255 for a full bar, so 51 fills a fifth. Green and red are the two ends
    // that the colour is blended between.
    CG_FilledBar(rect->x, rect->y, rect->w, rect->h, green, red, NULL,
                 (float)cg.snap->ps.aimSpreadScale / 255.0f,
                 BAR_CENTER | BAR_VERT | BAR_LERP_COLOR);
}

void CG_DrawWeapHeat(rectDef_t* rect, int align)
{
    // A cold weapon draws no bar at all, not even its background.
    if (!cg.snap || cg.snap->ps.curWeapHeat == 0)
        return;
    static const vec4_t start = {1, 0, 0, 0.5f}, end = {1, 0, 0, 0.2f};
    // An align of 1 leaves out BAR_VERT; every other value draws the bar vertically. Both colours
    // are the same red and differ just in alpha.
    int flags = align == 1 ? (BAR_LEFT | BAR_BG | BAR_LERP_COLOR)
                           : (BAR_LEFT | BAR_BG | BAR_LERP_COLOR | BAR_VERT);
    CG_FilledBar(rect->x, rect->y, rect->w, rect->h, start, end, NULL,
                 (float)cg.snap->ps.curWeapHeat / 255.0f, flags);
}
