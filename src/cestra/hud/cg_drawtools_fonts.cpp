// The two bitmap fonts of the client (the proportional font and the upper-case banner
// font, cells of 256 x 256 pictures drawn straight in screen pixels), the tile around a
// reduced view, and the smaller text helpers.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "cg_hud.h"

namespace
{
// Heights, gaps and space widths are in canvas units at scale 1. The heights also count picture
// rows, because one row of the 256-row picture is drawn as one unit before scaling.
const int kPropHeight = 27;
const int kPropGap = 3;
const int kPropSpaceWidth = 8;
const int kBannerHeight = 36;
const int kBannerGap = 4;
const int kBannerSpaceWidth = 16;

// x, y and width of each character 32..126 in the proportional font's picture; -1: none
const int propMap[95][3] = {{0, 0, kPropSpaceWidth},
                            {11, 122, 7},
                            {154, 181, 14},
                            {55, 122, 17},
                            {79, 122, 18},
                            {101, 122, 23},
                            {153, 122, 18},
                            {9, 93, 7},
                            {207, 122, 8},
                            {230, 122, 9},
                            {177, 122, 18},
                            {30, 152, 18},
                            {85, 181, 7},
                            {34, 93, 11},
                            {110, 181, 6},
                            {130, 152, 14},
                            {22, 64, 17},
                            {41, 64, 12},
                            {58, 64, 17},
                            {78, 64, 18},
                            {98, 64, 19},
                            {120, 64, 18},
                            {141, 64, 18},
                            {204, 64, 16},
                            {162, 64, 17},
                            {182, 64, 18},
                            {59, 181, 7},
                            {35, 181, 7},
                            {203, 152, 14},
                            {56, 93, 14},
                            {228, 152, 14},
                            {177, 181, 18},
                            {28, 122, 22},
                            {5, 4, 18},
                            {27, 4, 18},
                            {48, 4, 18},
                            {69, 4, 17},
                            {90, 4, 13},
                            {106, 4, 13},
                            {121, 4, 18},
                            {143, 4, 17},
                            {164, 4, 8},
                            {175, 4, 16},
                            {195, 4, 18},
                            {216, 4, 12},
                            {230, 4, 23},
                            {6, 34, 18},
                            {27, 34, 18},
                            {48, 34, 18},
                            {68, 34, 18},
                            {90, 34, 17},
                            {110, 34, 18},
                            {130, 34, 14},
                            {146, 34, 18},
                            {166, 34, 19},
                            {185, 34, 29},
                            {215, 34, 18},
                            {234, 34, 18},
                            {5, 64, 14},
                            {60, 152, 7},
                            {106, 151, 13},
                            {83, 152, 7},
                            {128, 122, 17},
                            {4, 152, 21},
                            {134, 181, 5},
                            // lower-case letters use the upper-case cells
                            {5, 4, 18},
                            {27, 4, 18},
                            {48, 4, 18},
                            {69, 4, 17},
                            {90, 4, 13},
                            {106, 4, 13},
                            {121, 4, 18},
                            {143, 4, 17},
                            {164, 4, 8},
                            {175, 4, 16},
                            {195, 4, 18},
                            {216, 4, 12},
                            {230, 4, 23},
                            {6, 34, 18},
                            {27, 34, 18},
                            {48, 34, 18},
                            {68, 34, 18},
                            {90, 34, 17},
                            {110, 34, 18},
                            {130, 34, 14},
                            {146, 34, 18},
                            {166, 34, 19},
                            {185, 34, 29},
                            {215, 34, 18},
                            {234, 34, 18},
                            {5, 64, 14},
                            {153, 152, 13},
                            {11, 181, 5},
                            {180, 152, 13},
                            {79, 93, 17}};

// One row per letter A to Z: x, y and width of its cell. The height is kBannerHeight for each
// letter, so it is not stored.
const int bannerMap[26][3] = {
    {11, 12, 33},   {49, 12, 31},  {85, 12, 31},  {120, 12, 30}, {156, 12, 21}, {183, 12, 21},
    {207, 12, 32},  {13, 55, 30},  {49, 55, 13},  {66, 55, 29},  {101, 55, 31}, {135, 55, 21},
    {158, 55, 40},  {204, 55, 32}, {12, 97, 31},  {48, 97, 31},  {82, 97, 30},  {118, 97, 30},
    {153, 97, 30},  {185, 97, 25}, {213, 97, 30}, {11, 139, 32}, {42, 139, 51}, {93, 139, 32},
    {126, 139, 31}, {158, 139, 25}};

// The mask folds bytes 128..255 onto 0..127, so the index stays inside the table whatever byte
// comes in. 'A' is 65, which gives row 33 and the cell at 5, 4 of width 18. Control characters and
// 127 have no row and give null, which callers must test.
const int* propCell(unsigned char c)
{
    c &= 127;
    return (c >= 32 && c <= 126) ? propMap[c - 32] : nullptr;
}

// Turns an anchor into the left edge the drawing loops start from. A text 39 units wide anchored
// at 320 starts at 301 when centred (39 / 2 is 19) and at 281 when right-aligned.
int alignedX(int x, int width, int style)
{
    switch (style & UI_FORMATMASK)
    {
    case UI_CENTER:
        return x - width / 2;
    case UI_RIGHT:
        return x - width;
    // UI_LEFT and alignment values without a case of their own leave x as it is.
    default:
        return x;
    }
}

// The sum keeps the gap after the last letter, and UI_DrawBannerString takes it off again when it
// aligns. "AB" gives 33 + 4 + 31 + 4 = 72. Characters other than A to Z and space add nothing, as
// they are not drawn either.
int bannerWidth(const char* str)
{
    int width = 0;
    for (const char* s = str; *s; s++)
    {
        unsigned char c = (unsigned char)*s;
        if (c == ' ')
            width += 12;
        else if (c >= 'A' && c <= 'Z')
            width += bannerMap[c - 'A'][2] + kBannerGap;
    }
    return width;
}
} // namespace

// Width in canvas units at scale 1; callers multiply by UI_ProportionalSizeScale themselves. Each
// cell brings one gap and the last gap is taken off: "AB" is 18 + 3 + 18 + 3 - 3 = 39. A null or
// empty string therefore gives -3, not 0.
int UI_ProportionalStringWidth(const char* str)
{
    int width = 0;
    for (const char* s = str ? str : ""; *s; s++)
    {
        const int* cell = propCell((unsigned char)*s);
        if (cell)
            width += cell[2] + kPropGap;
    }
    return width - kPropGap;
}

// UI_SMALLFONT is tested first, so it wins when both size flags are set.
float UI_ProportionalSizeScale(int style)
{
    if (style & UI_SMALLFONT)
        return 0.75f;
    if (style & UI_EXSMALLFONT)
        return 0.4f;
    return 1.0f;
}

// The inner drawing pass: no alignment and no style flags, just one colour, one scale and one
// picture. UI_DrawProportionalString calls it once for each layer of shadow, text and glow.
void UI_DrawProportionalString2(int x, int y, const char* str, const float* color, float sizeScale,
                                qhandle_t charset)
{
    if (!str)
        return;
    trap_R_SetColor(color);
    // The pen is kept as a float in screen pixels, so fractions from scaling add up along the
    // string instead of being rounded off at each character.
    float ax = x * cgs.screenXScale, ay = y * cgs.screenYScale;
    for (const char* s = str; *s; s++)
    {
        unsigned char c = (unsigned char)*s & 127;
        if (c == ' ')
            ax += kPropSpaceWidth * cgs.screenXScale * sizeScale;
        else if (const int* cell = propCell(c))
        {
            float aw = cell[2] * cgs.screenXScale * sizeScale;
            float ah = kPropHeight * cgs.screenYScale * sizeScale;
            // Cell positions become texture coordinates by dividing by the picture's 256 pixels:
            // 'A' spans 5/256 to 23/256 across and 4/256 to 31/256 down. Only the size on screen
            // depends on sizeScale; the source cell stays the same.
            trap_R_DrawStretchPic(ax, ay, aw, ah, cell[0] / 256.0f, cell[1] / 256.0f,
                                  (cell[0] + cell[2]) / 256.0f, (cell[1] + kPropHeight) / 256.0f,
                                  charset);
            ax += aw;
        }
        // The gap follows a space as well, so a space advances 8 + 3 = 11 units, the same amount
        // UI_ProportionalStringWidth counts for it.
        ax += kPropGap * cgs.screenXScale * sizeScale;
    }
    // The colour is renderer state; without this reset the next picture would be drawn in the
    // text's colour.
    trap_R_SetColor(nullptr);
}

// Aligns the text once, then stacks the passes from back to front: shadow, text, glow. The colour
// is required here, since its alpha feeds the shadow and its channels the dimmed and glowing
// variants.
void UI_DrawProportionalString(int x, int y, const char* str, int style, const float* color)
{
    if (!str || !color)
        return;
    float sizeScale = UI_ProportionalSizeScale(style);
    // The width is scaled before it is halved, otherwise small text would sit too far left. "AB"
    // at 0.75 is 29.25, cut to 29, so centring moves it 14 units.
    x = alignedX(x, (int)(UI_ProportionalStringWidth(str) * sizeScale), style);
    // The shadow goes first so that the text covers it. It takes the text's alpha, so both fade
    // together, and its offset stays 2 units at every font size.
    if (style & UI_DROPSHADOW)
    {
        float shadow[4] = {0, 0, 0, color[3]};
        UI_DrawProportionalString2(x + 2, y + 2, str, shadow, sizeScale, cgs.media.charsetProp);
    }
    // Inverse text is the same text at 80% brightness. The return means UI_PULSE has no effect
    // together with UI_INVERSE.
    if (style & UI_INVERSE)
    {
        float dim[4] = {color[0] * 0.8f, color[1] * 0.8f, color[2] * 0.8f, color[3]};
        UI_DrawProportionalString2(x, y, str, dim, sizeScale, cgs.media.charsetProp);
        return;
    }
    UI_DrawProportionalString2(x, y, str, color, sizeScale, cgs.media.charsetProp);
    // The glow picture is laid over the finished text with an alpha that swings between 0 and 1.
    // The division cg.time / 75 is in integers, so the phase moves one radian every 75 ms and a
    // full swing takes about 470 ms.
    if (style & UI_PULSE)
    {
        float glow[4] = {color[0], color[1], color[2],
                         0.5f + 0.5f * (float)std::sin((double)(cg.time / 75))};
        UI_DrawProportionalString2(x, y, str, glow, sizeScale, cgs.media.charsetPropGlow);
    }
}

// Draws A to Z and spaces; other characters, lower-case letters included, are skipped without
// moving the pen. There is no null test here: UI_DrawBannerString makes it before calling.
void UI_DrawBannerString2(int x, int y, const char* str, const float* color)
{
    trap_R_SetColor(color);
    float ax = x * cgs.screenXScale, ay = y * cgs.screenYScale;
    for (const char* s = str; *s; s++)
    {
        unsigned char c = (unsigned char)*s;
        if (c == ' ')
            ax += kBannerSpaceWidth * cgs.screenXScale;
        else if (c >= 'A' && c <= 'Z')
        {
            const int* cell = bannerMap[c - 'A'];
            trap_R_DrawStretchPic(ax, ay, cell[2] * cgs.screenXScale,
                                  kBannerHeight * cgs.screenYScale, cell[0] / 256.0f,
                                  cell[1] / 256.0f, (cell[0] + cell[2]) / 256.0f,
                                  (cell[1] + kBannerHeight) / 256.0f, cgs.media.charsetPropB);
            ax += (cell[2] + kBannerGap) * cgs.screenXScale;
        }
    }
    trap_R_SetColor(nullptr);
}

// Does its own alignment instead of using alignedX, because bannerWidth includes a trailing gap.
// For "AB", 72 wide with the gap, centring moves x left by 34 and right alignment by 68.
void UI_DrawBannerString(int x, int y, const char* str, int style, const float* color)
{
    if (!str || !color)
        return;
    int width = bannerWidth(str);
    if ((style & UI_FORMATMASK) == UI_CENTER)
        x -= (width - kBannerGap) / 2;
    else if ((style & UI_FORMATMASK) == UI_RIGHT)
        x += kBannerGap - width;
    if (style & UI_DROPSHADOW)
    {
        float shadow[4] = {0, 0, 0, color[3]};
        UI_DrawBannerString2(x + 2, y + 2, str, shadow);
    }
    UI_DrawBannerString2(x, y, str, color);
}

// Works in real screen pixels, as the view rectangle does, and draws nothing when the view fills
// the screen. Otherwise four strips surround the view: two across the full width above and below,
// two beside it at the view's height.
void CG_TileClear(void)
{
    int w = cgs.glconfig.vidWidth, h = cgs.glconfig.vidHeight;
    const refdef_t& view = cg.refdef;
    if (view.x == 0 && view.y == 0 && view.width == w && view.height == h)
        return;
    int top = view.y, bottom = top + view.height - 1;
    int left = view.x, right = left + view.width - 1;
    // Texture coordinates come from the screen position, not from the strip's own corner, so the
    // 64-pixel pattern runs on without a seam from one strip to the next.
    auto tile = [](int x, int y, int tw, int th)
    {
        trap_R_DrawStretchPic((float)x, (float)y, (float)tw, (float)th, x / 64.0f, y / 64.0f,
                              (x + tw) / 64.0f, (y + th) / 64.0f, cgHudMedia.backTileShader);
    };
    tile(0, 0, w, top);
    tile(0, bottom, w, h - bottom);
    tile(0, top, left, bottom - top + 1);
    tile(right, top, w - right, bottom - top + 1);
}

// Returns the pixel width a number field really takes. The value is first clamped to what fits the
// columns, with the minus sign using one: in 3 columns 1234 becomes 999 and takes 3, while -5
// takes 2. A width below 1 gives 0 and one above 5 counts as 5.
int CG_DrawFieldWidth(int x, int y, int width, int value, int charWidth, int charHeight)
{
    (void)x, (void)y, (void)charHeight;
    if (width < 1)
        return 0;
    if (width > 5)
        width = 5;
    static const int lowest[] = {0, 0, -9, -99, -999};
    static const int highest[] = {0, 9, 99, 999, 9999};
    // The tables end at 4 columns. With 5 the value is left alone and the final comparison limits
    // the columns instead.
    if (width < 5)
        value = value < lowest[width] ? lowest[width]
                                      : (value > highest[width] ? highest[width] : value);
    char num[16];
    int l = std::snprintf(num, sizeof(num), "%i", value);
    return charWidth * (l < width ? l : width);
}

// Shortens instr in place to its longest prefix that fits w. Prefixes are measured one character
// longer each time, by putting a temporary terminator at line[i]. If even the first character is
// too wide, the result is empty.
void CG_FitTextToWidth_SingleLine(char* instr, float scale, float w, int size,
                                  const fontInfo_t* font)
{
    if (!instr || size <= 0)
        return;
    char line[1024];
    K_strncpyz(line, instr, sizeof(line) < (size_t)size ? (int)sizeof(line) : size);
    int n = (int)std::strlen(line);
    for (int i = 1; i <= n; i++)
    {
        char saved = line[i];
        line[i] = 0;
        bool tooWide = CG_Text_Width_Ext(line, scale, 0, font) > w;
        line[i] = saved;
        if (tooWide)
        {
            // The prefix of i characters was too wide, so i - 1 characters are kept.
            line[i - 1] = 0;
            break;
        }
    }
    K_strncpyz(instr, line, size);
}

// Removes whole characters from the left until at least w pixels are gone, and returns how many
// pixels too many went. With w = 10 and two characters 6 wide, both go and the result is 2. It
// returns -1 when the text runs out first, leaving it empty, and also for a null text or a size
// below 1, leaving it untouched.
int CG_TrimLeftPixels(char* instr, float scale, float w, int size, const fontInfo_t* font)
{
    if (!instr || size <= 0)
        return -1;
    char one[2] = {0, 0};
    float removed = 0;
    int len = (int)std::strlen(instr);
    for (int i = 0; i < len; i++)
    {
        one[0] = instr[i];
        removed += CG_Text_Width_Ext(one, scale, 0, font);
        if (removed >= w)
        {
            // The count len - i covers the remaining len - i - 1 characters and the terminator;
            // memmove is needed because the two ranges overlap.
            std::memmove(instr, instr + i + 1, (size_t)(len - i));
            return (int)(removed - w);
        }
    }
    instr[0] = 0;
    return -1;
}

void CG_GetTeamColor(vec4_t color)
{
    // Before the first snapshot there is no team to read, so the spectator's colour is used.
    int team = cg.snap ? cg.snap->ps.persistant[PERS_TEAM] : TEAM_SPECTATOR;
    if (team == TEAM_ALLIES)
        Vector4Set(color, 0, 0, 1, 0.25f);
    else if (team == TEAM_AXIS)
        Vector4Set(color, 1, 0, 0, 0.25f);
    else
        Vector4Set(color, 0, 0.17f, 0, 0.25f);
}

void CG_ColorForHealth(vec4_t hcolor)
{
    // Without a snapshot the health counts as 0.
    CG_GetColorForHealth(cg.snap ? cg.snap->ps.stats[STAT_HEALTH] : 0, hcolor);
}

int CG_ClientNumFromName(const char* p)
{
    // The lowest matching slot wins. A null name ends the loop before its first pass and gives -1,
    // and slots without valid client information are skipped. MAX_CLIENTS bounds the index even if
    // cgs.maxclients is larger.
    for (int i = 0; p && i < cgs.maxclients && i < MAX_CLIENTS; i++)
        if (cgs.clientinfo[i].infoValid && !K_stricmp(cgs.clientinfo[i].name, p))
            return i;
    return -1;
}
