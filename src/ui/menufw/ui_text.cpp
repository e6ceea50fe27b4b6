// Item text: measuring and caching the text rectangle, the text colour (fades, focus
// pulse, blinking, disabled), plain text, text broken at carriage returns and text wrapped
// to the item's width, classic or shrunk by the modern layer until every line fits.
#include <cmath>
#include <cstring>

#include "ui_paint_local.h"

#define ITEM_TEXT_BUFFER 1024
#define ITEM_LINE_LIMIT  1022
#define TEXT_PIECE_GAP   5.0f

static rectDef_t itemCorrectedRect;

// A doubled caret is not a code: in "^^1" the first caret counts as a visible glyph, and the
// second one then forms a code with the 1.
static bool Text_ColourCodeAt(const char* p)
{
    return p[0] == '^' && p[1] && p[1] != '^';
}

// Walks a pen along the text and grows a box around the glyph images, relative to the pen's start
// on the baseline with y growing downward. The box starts at zero and only grows, so it includes
// the origin and stays all zero for null or empty text.
void Text_InkBox(const char* text, const fontInfo_t* font, float unit, int limit, textInk_t* ink)
{
    ink->left = ink->right = ink->top = ink->bottom = 0.0f;
    if (!text || !font)
    {
        return;
    }
    float pen = 0.0f;
    int count = 0;
    for (const char* p = text; *p; p++)
    {
        // A limit of zero or less means the whole text. The count goes by loop step, so a colour
        // code uses up one and so does a skipped control character.
        if (limit > 0 && count++ >= limit)
        {
            break;
        }
        if (Text_ColourCodeAt(p))
        {
            p++;
            continue;
        }
        // Without the unsigned cast, characters above 127 could index the glyph table with a
        // negative number.
        unsigned char c = (unsigned char)*p;
        // These control characters neither widen the box nor move the pen.
        if (c >= 1 && c <= 19)
        {
            continue;
        }
        const glyphInfo_t* g = &font->glyphs[c];
        float left = pen + (float)g->pitch * unit;
        float right = left + (float)g->imageWidth * unit;
        float top = -(float)g->top * unit;
        float bottom = top + (float)g->imageHeight * unit;
        ink->left = left < ink->left ? left : ink->left;
        ink->right = right > ink->right ? right : ink->right;
        ink->top = top < ink->top ? top : ink->top;
        ink->bottom = bottom > ink->bottom ? bottom : ink->bottom;
        pen += (float)g->xSkip * unit;
    }
}

const fontInfo_t* Item_FontRecord(const itemDef_t* item)
{
    int index = item->font >= 0 && item->font < UI_FONT_COUNT ? item->font : 0;
    return &DC->Assets.fonts[index];
}

menuDef_t* Item_Menu(const itemDef_t* item)
{
    return item ? (menuDef_t*)item->parent : nullptr;
}

float Item_PulseValue(void)
{
    // The division is done in integers, so the value holds still for 75 clock units and then jumps
    // to the sine of the next whole number. The result stays between 0 and 1.
    return 0.5f + 0.5f * (float)sin((double)(DC->realTime / 75));
}

// Blends between the base colour and a copy at 80 percent. Alpha is dimmed along with the other
// three components, so the text also pulses in opacity.
void Item_PulseColor(const float* base, vec4_t out)
{
    vec4_t dim;
    for (int i = 0; i < 4; i++)
    {
        dim[i] = base[i] * 0.8f;
    }
    LerpColor(base, dim, out, Item_PulseValue());
}

void Item_CvarText(const itemDef_t* item, char* buffer, int size)
{
    // An item without a cvar yields an empty string here. The size must be at least 1, as both
    // this write and the final terminator rely on it.
    buffer[0] = '\0';
    if (item->cvar)
    {
        DC->getCVarString(item->cvar, buffer, size);
        buffer[size - 1] = '\0';
    }
}

float Item_CvarValue(const itemDef_t* item)
{
    return item->cvar ? DC->getCVarValue(item->cvar) : 0.0f;
}

// Returns the size cached in textRect, or measures the text and stores both size and aligned
// position. With no text at all the outputs are left untouched, so callers set them to zero first.
void Item_SetTextExtents(itemDef_t* item, int* width, int* height, const char* text)
{
    const char* textPtr = text ? text : item->text;
    if (!textPtr)
    {
        return;
    }
    *width = (int)item->textRect.w;
    *height = (int)item->textRect.h;
    // A cached width of zero is the request to measure again. In the cases not listed here a
    // changed string keeps its old size and position until someone clears textRect.w.
    bool remeasure = *width == 0 || item->type == ITEM_TYPE_TIMEOUT_COUNTER ||
                     item->textalignment == 3 ||
                     (item->type == ITEM_TYPE_OWNERDRAW &&
                      (item->textalignment == 1 || item->textalignment == 3));
    if (!remeasure)
    {
        return;
    }
    // This width serves the alignment alone. It may include a value drawn beside the label, while
    // the cached width further down covers just the text itself.
    int originalWidth = DC->textWidth(textPtr, item->textscale, 0);
    // Adding the width of the owner-drawn part lets label and value be centred or right-aligned as
    // one unit.
    if (item->type == ITEM_TYPE_OWNERDRAW && (item->textalignment == 1 || item->textalignment == 2))
    {
        if (DC->ownerDrawWidth)
        {
            originalWidth += DC->ownerDrawWidth(item->window.ownerDraw, item->textscale);
        }
    }
    else if (item->type == ITEM_TYPE_EDITFIELD && item->textalignment == 3)
    {
        originalWidth += text ? DC->textWidth(text, item->textscale, 0) : 0;
    }
    else if (item->type == ITEM_TYPE_EDITFIELD && item->textalignment == 1 && item->cvar)
    {
        char value[256];
        Item_CvarText(item, value, sizeof(value));
        originalWidth += DC->textWidth(value, item->textscale, 0);
    }
    else if (item->textalignment == 3)
    {
        // When text was passed in, textPtr is that same string, so its width counts twice: a width
        // of 40 gives 80, and the halving below moves x left by the full 40.
        originalWidth += text ? DC->textWidth(text, item->textscale, 0) : 0;
    }
    *width = DC->textWidth(textPtr, item->textscale, 0);
    *height = DC->textHeight(textPtr, item->textscale, 0);
    item->textRect.w = (float)*width;
    item->textRect.h = (float)*height;
    item->textRect.x = item->window.rect.x + item->textalignx;
    if (item->textalignment == 1 || item->textalignment == 3)
    {
        item->textRect.x -= (float)(originalWidth / 2);
    }
    else if (item->textalignment == 2)
    {
        item->textRect.x -= (float)originalWidth;
    }
    item->textRect.y = item->window.rect.y + item->textaligny;
}

// The result points to one static rectangle that the next call overwrites, so copy it if it must
// last. A null item gives an all-zero rectangle.
rectDef_t* Item_CorrectedTextRect(itemDef_t* item)
{
    memset(&itemCorrectedRect, 0, sizeof(itemCorrectedRect));
    if (item)
    {
        itemCorrectedRect = item->textRect;
        // The stored y is the text's baseline, so subtracting the height turns it into the top
        // edge. An unmeasured width (zero or NaN) leaves y as it is.
        if (itemCorrectedRect.w != 0.0f && !std::isnan(itemCorrectedRect.w))
        {
            itemCorrectedRect.y -= itemCorrectedRect.h;
        }
    }
    return &itemCorrectedRect;
}

// Moves a running fade one step once the clock has passed nextTime, then sets the time of the next
// step from the menu's fadeCycle. Alpha is stored in the item's own foreColor, so the progress
// lasts between frames.
static void Text_FadeForeAlpha(itemDef_t* item)
{
    menuDef_t* menu = Item_Menu(item);
    Window* w = &item->window;
    if (!(w->flags & (WINDOW_FADINGOUT | WINDOW_FADINGIN)) ||
        !Item_ClockPassed(DC->realTime, w->nextTime))
    {
        return;
    }
    // Without a menu the step is zero, so alpha stays put and the fade ends only if alpha is
    // already at its limit.
    int cycle = menu ? menu->fadeCycle : 0;
    kext_t amount = menu ? (kext_t)menu->fadeAmount : 0;
    kext_t clamp = menu ? (kext_t)menu->fadeClamp : 1;
    w->nextTime = Item_ClockAfter(DC->realTime, cycle);
    if (w->flags & WINDOW_FADINGOUT)
    {
        w->foreColor[3] = (float)((kext_t)w->foreColor[3] - amount);
        if (w->foreColor[3] <= 0.0f)
        {
            // The end of a fade-out also hides the item, whereas a fade-in just drops its own
            // flag.
            w->flags &= ~(WINDOW_FADINGOUT | WINDOW_VISIBLE);
        }
    }
    else
    {
        w->foreColor[3] = (float)((kext_t)w->foreColor[3] + amount);
        // The last step may overshoot: alpha 0.95 plus 0.1 with a clamp of 1 is stored as 1.
        if ((kext_t)w->foreColor[3] >= clamp)
        {
            w->foreColor[3] = (float)clamp;
            w->flags &= ~WINDOW_FADINGIN;
        }
    }
}

// Picks the colour by rank: focus pulse, then blinking, then the plain foreground, with the
// disabled colour replacing whichever was chosen. It also advances the fade, so a call is not a
// pure query.
void Item_TextColor(itemDef_t* item, vec4_t* newColor)
{
    menuDef_t* menu = Item_Menu(item);
    Text_FadeForeAlpha(item);
    int flags = item->window.flags;
    if ((flags & WINDOW_HASFOCUS) && (flags & WINDOW_FOCUSPULSE) && menu)
    {
        // The pulse starts from the menu's focusColor, so the item's own colour and its faded
        // alpha do not show while it has focus.
        Item_PulseColor(menu->focusColor, *newColor);
    }
    else if (item->textStyle == 1 && ((DC->realTime / 200) & 1) == 0)
    {
        Item_PulseColor(item->window.foreColor, *newColor);
    }
    else
    {
        memcpy(*newColor, item->window.foreColor, sizeof(vec4_t));
    }
    if (item->enableCvar && item->enableCvar[0] && item->cvarTest && item->cvarTest[0] &&
        (item->cvarFlags & (CVAR_ENABLE | CVAR_DISABLE)) &&
        !Item_EnableShowViaCvar(item, CVAR_ENABLE) && menu)
    {
        // Alpha is copied too, so a disabled item does not show its fade.
        memcpy(*newColor, menu->disableColor, sizeof(vec4_t));
    }
}

// The item's text, or its cvar's value (1024 bytes); null when it has neither.
static const char* Text_ItemText(itemDef_t* item, char* buffer, int size)
{
    if (item->text)
    {
        return item->text;
    }
    if (!item->cvar)
    {
        return nullptr;
    }
    // The returned pointer may refer to the caller's buffer, which must therefore outlive it.
    Item_CvarText(item, buffer, size);
    return buffer;
}

// The first "%d" or "%s" of a counter's text: the number goes there. The text comes from
// a menu file, so it is never handed to a formatter itself.
static const char* Text_CounterPlaceholder(const char* text)
{
    // The search resumes one character after a percent sign that does not match, so "50% %d" finds
    // the second one.
    for (const char* p = strchr(text, '%'); p; p = strchr(p + 1, '%'))
    {
        if (p[1] == 'd' || p[1] == 's')
        {
            return p;
        }
    }
    return nullptr;
}

// Hands wrapped items to their own painters, the carriage-return form first if both flags are set.
// Otherwise it settles the string, then the extents, then the colour, and draws one line.
void Item_Text_Paint(itemDef_t* item)
{
    if (item->window.flags & WINDOW_WRAPPED)
    {
        Item_Text_Wrapped_Paint(item);
        return;
    }
    if (item->window.flags & WINDOW_AUTOWRAPPED)
    {
        Item_Text_AutoWrapped_Paint(item);
        return;
    }
    char text[ITEM_TEXT_BUFFER];
    const char* textPtr = item->text;
    if (!textPtr)
    {
        if (!item->cvar)
        {
            return;
        }
        Item_CvarText(item, text, sizeof(text));
        if (item->window.flags & WINDOW_TEXTASINT)
        {
            char stripped[ITEM_TEXT_BUFFER];
            COM_StripExtension(text, stripped, sizeof(stripped));
            K_strncpyz(text, stripped, sizeof(text));
            // The value may differ from the one last measured, so clearing the width makes
            // Item_SetTextExtents measure and align it again.
            item->textRect.w = 0.0f;
        }
        else if (item->window.flags & WINDOW_TEXTASFLOAT)
        {
            Com_sprintf(text, sizeof(text), "%.2f", DC->getCVarValue(item->cvar));
            item->textRect.w = 0.0f;
        }
        textPtr = text;
    }
    // Declared outside the block because textPtr may still point to it when the text is drawn.
    char counter[255];
    menuDef_t* menu = Item_Menu(item);
    if (item->type == ITEM_TYPE_TIMEOUT_COUNTER && menu && menu->openTime > 0 && item->text)
    {
        // Adding 999 rounds up to whole seconds: 2001 remaining becomes 3000 and shows 3, while
        // 2000 becomes 2999 and shows 2, the first value to get the ^1 colour code.
        long long left =
            (long long)menu->timeout - Item_ClockSince(DC->realTime, menu->openTime) + 999;
        char number[32];
        Com_sprintf(number, sizeof(number), left < 3000 ? "^1%d^*" : "%d",
                    VKR_HoldToInt(left / 1000));
        const char* mark = Text_CounterPlaceholder(item->text);
        if (mark)
        {
            // The precision copies just the part before the placeholder, and mark + 2 resumes
            // after its two characters.
            Com_sprintf(counter, sizeof(counter), "%.*s%s%s", (int)(mark - item->text), item->text,
                        number, mark + 2);
        }
        else
        {
            K_strncpyz(counter, item->text, sizeof(counter));
        }
        textPtr = counter;
    }
    int width = 0;
    int height = 0;
    Item_SetTextExtents(item, &width, &height, textPtr);
    // Tested after measuring, so textRect is updated even for an empty string, but before the
    // colour, so an empty item does not advance its fade.
    if (!*textPtr)
    {
        return;
    }
    vec4_t color;
    Item_TextColor(item, &color);
    DC->drawText(item->textRect.x, item->textRect.y, item->textscale, color, textPtr, 0, 0,
                 item->textStyle);
}

void Item_Text_Wrapped_Paint(itemDef_t* item)
{
    char buffer[ITEM_TEXT_BUFFER];
    const char* text = Text_ItemText(item, buffer, sizeof(buffer));
    if (!text || !*text)
    {
        return;
    }
    vec4_t color;
    Item_TextColor(item, &color);
    int width = 0;
    int height = 0;
    // The extents are taken once for the whole text. All pieces share this x and height, so they
    // are not centred or right-aligned one by one.
    Item_SetTextExtents(item, &width, &height, text);
    float x = item->textRect.x;
    float y = item->textRect.y;
    const char* start = text;
    // An empty piece between two carriage returns still takes up a line, and the text after the
    // last one is drawn before returning.
    for (;;)
    {
        const char* end = strchr(start, '\r');
        int n = end ? (int)(end - start) : (int)strlen(start);
        char piece[ITEM_TEXT_BUFFER];
        if (n > ITEM_TEXT_BUFFER - 1)
        {
            n = ITEM_TEXT_BUFFER - 1; // a longer piece is cut to the buffer
        }
        memcpy(piece, start, (size_t)n);
        piece[n] = '\0';
        DC->drawText(x, y, item->textscale, color, piece, 0, 0, item->textStyle);
        if (!end)
        {
            return;
        }
        y += (float)height + TEXT_PIECE_GAP;
        start = end + 1;
    }
}

// One wrapped line: its text, its measured width and where the next line starts (null at
// the end of the text).
typedef struct
{
    char text[ITEM_TEXT_BUFFER];
    int length;
    float width;
    const char* next;
} wrapLine_t;

// The terminator counts as a break so that the last word closes its line. A carriage return does
// not count.
static bool Wrap_IsBreak(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\0';
}

// Builds the line starting at p with widths at the given scale; a line of lineLimit
// characters is broken there.
static void Wrap_BuildLine(const itemDef_t* item, const char* p, float scale, int lineLimit,
                           wrapLine_t* line)
{
    int len = 0;
    // Stays at -1 until a place to break is known. Each way out of the loop has set it to zero or
    // more, which the final cut relies on.
    int breakLen = -1;
    line->text[0] = '\0';
    line->width = 0.0f;
    line->next = nullptr;
    for (;;)
    {
        char c = *p;
        // Measures what has been collected so far, without the character c.
        float width = (float)DC->textWidth(line->text, scale, 0);
        if (Wrap_IsBreak(c))
        {
            breakLen = len;
            line->width = width;
            // The break character itself is dropped, since the next line starts after it.
            line->next = c ? p + 1 : nullptr;
        }
        else if (breakLen < 0 && len > 0 && width > item->window.rect.w)
        {
            breakLen = len; // a word wider than the item breaks before this character
            line->width = width;
            line->next = p;
        }
        if ((breakLen >= 0 && width > item->window.rect.w) || c == '\n' || c == '\0')
        {
            break;
        }
        // The limit must leave room for the terminator, so it can be at most ITEM_TEXT_BUFFER - 1.
        // This break replaces an earlier one at a space and may split a word.
        if (len >= lineLimit)
        {
            breakLen = len; // the line buffer is full: break here
            line->width = width;
            line->next = p;
            break;
        }
        line->text[len++] = c == '\r' ? ' ' : c;
        line->text[len] = '\0';
        p++;
    }
    line->length = breakLen;
    // Characters collected after the last break are cut off here and read again through next. In
    // "one two three", running out of width inside "three" cuts the text to "one two" and restarts
    // at the t.
    line->text[breakLen] = '\0';
}

// Aligns a line by its own width. Centring halves in integers, so a width of 101 moves x left by
// 50.
static float Wrap_LineX(const itemDef_t* item, float width)
{
    float x = item->window.rect.x + item->textalignx;
    if (item->textalignment == 1 || item->textalignment == 3)
    {
        x -= (float)((int)width / 2);
    }
    else if (item->textalignment == 2)
    {
        x -= width;
    }
    return x;
}

static void Text_AutoWrappedClassic(itemDef_t* item, const char* text, vec4_t color)
{
    int width = 0;
    int height = 0;
    Item_SetTextExtents(item, &width, &height, text);
    float y = item->textaligny;
    const char* p = text;
    static wrapLine_t line;
    while (p)
    {
        Wrap_BuildLine(item, p, item->textscale, ITEM_TEXT_BUFFER - 1, &line);
        // A blank line is not drawn but still moves y down, which keeps empty lines in the text
        // visible as gaps.
        if (line.length > 0)
        {
            item->textRect.x = Wrap_LineX(item, line.width);
            item->textRect.y = item->window.rect.y + y;
            DC->drawText(item->textRect.x, item->textRect.y, item->textscale, color, line.text, 0,
                         0, item->textStyle);
        }
        y += (float)height + TEXT_PIECE_GAP;
        p = line.next;
    }
}

// Lays out the text at one scale and reports whether the ink of all its lines lies inside the
// window rectangle. With paint false it draws nothing, but it still overwrites the item's textRect
// position.
kboolean VKR_ModernWrappedPass(itemDef_t* item, const char* textPtr, const float* color,
                               float scale, float advance, float baseline, kboolean paint)
{
    if (!textPtr)
    {
        return ktrue;
    }
    kboolean fits = ktrue;
    const fontInfo_t* font = Item_FontRecord(item);
    float unit = font->glyphScale * scale;
    const rectDef_t* r = &item->window.rect;
    static wrapLine_t line;
    const char* p = textPtr;
    while (p)
    {
        Wrap_BuildLine(item, p, scale, ITEM_LINE_LIMIT, &line);
        if (line.length > 0)
        {
            float x = Wrap_LineX(item, line.width);
            float y = r->y + baseline;
            textInk_t ink;
            Text_InkBox(line.text, font, unit, 0, &ink);
            if (x + ink.left < r->x)
            {
                x += r->x - (x + ink.left);
            }
            // Done after the left correction, so for a line wider than the rectangle the right
            // edge wins, the left side sticks out and the test below reports a misfit.
            if (x + ink.right > r->x + r->w)
            {
                x -= (x + ink.right) - (r->x + r->w);
            }
            item->textRect.x = x;
            item->textRect.y = y;
            // The small tolerance keeps float rounding from failing a line that was just moved
            // flush to an edge.
            if (x + ink.left < r->x - 0.001f || x + ink.right > r->x + r->w + 0.001f ||
                y + ink.top < r->y - 0.001f || y + ink.bottom > r->y + r->h + 0.001f)
            {
                // The loop goes on after a misfit because a painting pass must still draw the
                // remaining lines.
                fits = kfalse;
            }
            if (paint)
            {
                vec4_t c;
                memcpy(c, color, sizeof(c));
                DC->drawText(x, y, scale, c, line.text, 0, 0, item->textStyle);
            }
        }
        baseline += advance;
        p = line.next;
    }
    return fits;
}

// Runs a pass on a copy, so trial layouts leave the real item alone. Scale, line advance and
// baseline shrink together by m, but the wrap width does not, so smaller text can fit more words
// on a line.
static kboolean Text_WrappedPassCopy(const itemDef_t* item, const char* text, const float* color,
                                     float m, float rs, float advance, float baseline,
                                     kboolean paint, rectDef_t* textRect)
{
    itemDef_t copy = *item;
    kboolean fits =
        VKR_ModernWrappedPass(&copy, text, color, rs * m, advance * m, baseline * m, paint);
    if (textRect)
    {
        *textRect = copy.textRect;
    }
    return fits;
}

static void Text_AutoWrappedModern(itemDef_t* item, const char* text, vec4_t color)
{
    const fontInfo_t* font = Item_FontRecord(item);
    float rs = VKR_ModernReadableScale(item->textscale, font);
    // Measuring on a copy with a cleared size forces a fresh height at the readable scale and
    // keeps the item's own cache unchanged.
    itemDef_t measure = *item;
    measure.textscale = rs;
    measure.textRect.w = measure.textRect.h = 0.0f;
    int width = 0;
    int height = 0;
    Item_SetTextExtents(&measure, &width, &height, text);

    textInk_t ink;
    Text_InkBox(text, font, font->glyphScale * rs, 0, &ink);
    // Lowers the first baseline if needed so the ink does not start above the window: with
    // textaligny 8 and an ink top of -12 it becomes 12.
    float baseline = item->textaligny > -ink.top ? item->textaligny : -ink.top;
    // Written as negated comparisons so that NaN sizes are turned away as well as zero and
    // negative ones.
    if (!(item->window.rect.w > 0.0f) || !(item->window.rect.h > 0.0f))
    {
        return;
    }
    float advance = (float)height + TEXT_PIECE_GAP;
    float k = 1.0f;
    if (!Text_WrappedPassCopy(item, text, color, 1.0f, rs, advance, baseline, kfalse, nullptr))
    {
        // Bisects for the shrink factor: lo holds the largest factor tried that fitted, hi the
        // smallest that failed. If the limit were 0.6, it would try 0.5 (fits), 0.75 and 0.625
        // (both fail), then 0.5625 (fits).
        float lo = 0.0f;
        float hi = 1.0f;
        for (int step = 0; step < 16; step++)
        {
            float m = (lo + hi) * 0.5f;
            if (Text_WrappedPassCopy(item, text, color, m, rs, advance, baseline, kfalse, nullptr))
            {
                lo = m;
            }
            else
            {
                hi = m;
            }
        }
        // Uses lo rather than the last midpoint because that midpoint may have failed. If no trial
        // fitted, lo is still 0.
        k = lo;
    }
    // Of all the passes, this one alone paints and updates the item's textRect, which ends up at
    // the last non-blank line.
    Text_WrappedPassCopy(item, text, color, k, rs, advance, baseline, ktrue, &item->textRect);
}

void Item_Text_AutoWrapped_Paint(itemDef_t* item)
{
    char buffer[ITEM_TEXT_BUFFER];
    const char* text = Text_ItemText(item, buffer, sizeof(buffer));
    if (!text || !*text)
    {
        return;
    }
    vec4_t color;
    // Taken once before the layout, so the fade advances a single step however many trial passes
    // follow.
    Item_TextColor(item, &color);
    if (VKR_ModernUIEnabled())
    {
        Text_AutoWrappedModern(item, text, color);
    }
    else
    {
        Text_AutoWrappedClassic(item, text, color);
    }
}
