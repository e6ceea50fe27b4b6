// Panel buttons: the static widget records the in-game panels are built of, with their
// drawing, hit tests, key routing, the edit button and word wrapping to a width.
#include <cstring>

#include "ui_keycodes.h"
#include "ui_shared.h"

// The button that currently owns the keyboard, or null. BG_PanelButtonsKeyEvent reads it to decide
// who gets a key, BG_PanelButton_EditClick takes and releases it, and BG_PanelButton_RenderEdit
// compares against it to show a cursor. The pointer is borrowed, so the record has to outlive its
// focus.
static panel_button_t* bg_focusButton;

// Both edges are excluded: with x 10 and w 20, px 10 and px 30 miss while 11 to 29 hit. A
// rectangle of zero width or height contains nothing.
kboolean BG_RectContainsPoint(float x, float y, float w, float h, float px, float py)
{
    return (px > x && px < x + w && py > y && py < y + h) ? ktrue : kfalse;
}

kboolean BG_CursorInRect(rectDef_t* rect)
{
    return BG_RectContainsPoint(rect->x, rect->y, rect->w, rect->h, (float)DC->cursorx,
                                (float)DC->cursory);
}

// The array ends with a null pointer, as it does for the other list functions here. This has to
// run before drawing, because BG_PanelButtonsRender_Img draws from hShaderNormal; a button without
// a shader name keeps the handle it has.
void BG_PanelButtonsSetup(panel_button_t** buttons)
{
    for (; *buttons; buttons++)
    {
        panel_button_t* button = *buttons;
        if (button->shaderNormal)
        {
            button->hShaderNormal = DC->registerShaderNoMip(button->shaderNormal);
        }
    }
}

// Draws in array order, so a later button covers an earlier one where they overlap.
void BG_PanelButtonsRender(panel_button_t** buttons)
{
    for (; *buttons; buttons++)
    {
        panel_button_t* button = *buttons;
        if (button->onDraw)
        {
            button->onDraw(button);
        }
    }
}

// The first match in array order wins, even though a later overlapping button is drawn on top.
// Buttons without onKeyDown, such as plain labels, are passed over.
panel_button_t* BG_PanelButtonsGetHighlightButton(panel_button_t** buttons)
{
    for (; *buttons; buttons++)
    {
        panel_button_t* button = *buttons;
        if (button->onKeyDown && BG_CursorInRect(&button->rect))
        {
            return button;
        }
    }
    return nullptr;
}

// A missing handler counts as a key not taken, so the caller can go on to another button.
static kboolean PanelButton_Offer(panel_button_t* button, int key, kboolean down)
{
    if (down)
    {
        return button->onKeyDown ? button->onKeyDown(button, key) : kfalse;
    }
    return button->onKeyUp ? button->onKeyUp(button, key) : kfalse;
}

kboolean BG_PanelButtonsKeyEvent(int key, kboolean down, panel_button_t** buttons)
{
    // The cursor is not tested on this path, which is how an edit button gets to see a click
    // outside its own rectangle and can let go of the focus. If the focused button is not in this
    // array, the key is reported as not taken.
    if (bg_focusButton)
    {
        // the focused button takes every key; nobody else is asked in this event
        for (; *buttons; buttons++)
        {
            if (*buttons == bg_focusButton)
            {
                return PanelButton_Offer(*buttons, key, down);
            }
        }
        return kfalse;
    }
    for (; *buttons; buttons++)
    {
        panel_button_t* button = *buttons;
        bool hasHandler = down ? button->onKeyDown != nullptr : button->onKeyUp != nullptr;
        // A handler that returns kfalse leaves the search running, so a button further down the
        // array under the same cursor may still take the key.
        if (hasHandler && BG_CursorInRect(&button->rect) && PanelButton_Offer(button, key, down))
        {
            return ktrue;
        }
    }
    return kfalse;
}

panel_button_t* BG_PanelButtons_GetFocusButton(void)
{
    return bg_focusButton;
}

void BG_PanelButtons_SetFocusButton(panel_button_t* button)
{
    bg_focusButton = button;
}

void BG_PanelButtonsRender_Text(panel_button_t* button)
{
    BG_PanelButtonsRender_TextExt(button, button->text);
}

void BG_PanelButtonsRender_TextExt(panel_button_t* button, const char* text)
{
    if (!button->font || !text)
    {
        return;
    }
    panel_button_text_t* style = button->font;
    float x = button->rect.x;
    // Align 1 centres and 2 sets flush right; other values start at the left edge. In a rectangle
    // 100 wide a text of width 40 moves by 30 or by 60. A text wider than the rectangle gives a
    // negative shift and starts left of it.
    if (style->align == 1 || style->align == 2)
    {
        float width = (float)DC->textWidthExt(text, style->scalex, 0, style->font);
        x += style->align == 2 ? button->rect.w - width : (button->rect.w - width) * 0.5f;
    }
    // data[1] switches on the backing and its edge, which must be drawn before the text or they
    // would cover it. data[0] moves the text down from the top of the rectangle.
    if (button->data[1])
    {
        static const vec4_t backing = {0.0f, 0.0f, 0.0f, 0.8f};
        static const vec4_t edge = {0.5f, 0.5f, 0.5f, 1.0f};
        DC->fillRect(button->rect.x, button->rect.y, button->rect.w, button->rect.h, backing);
        DC->drawRect(button->rect.x, button->rect.y, button->rect.w, button->rect.h, 1.0f, edge);
    }
    DC->drawTextExt(x, button->rect.y + (float)button->data[0], style->scalex, style->scaley,
                    style->colour, text, 0.0f, 0, style->style, style->font);
}

// data[0] turns the tint on, data[1] to data[4] hold its components as 0 to 255 (255 becomes 1.0,
// 51 becomes 0.2), and data[5] picks an outline instead of the picture.
void BG_PanelButtonsRender_Img(panel_button_t* button)
{
    vec4_t colour = {1.0f, 1.0f, 1.0f, 1.0f};
    bool tinted = button->data[0] != 0;
    if (tinted)
    {
        for (int i = 0; i < 4; i++)
        {
            colour[i] = (float)button->data[1 + i] / 255.0f;
        }
        DC->setColor(colour);
    }
    if (button->data[5])
    {
        DC->drawRect(button->rect.x, button->rect.y, button->rect.w, button->rect.h, 1.0f, colour);
    }
    else
    {
        DC->drawHandlePic(button->rect.x, button->rect.y, button->rect.w, button->rect.h,
                          button->hShaderNormal);
    }
    if (tinted)
    {
        // The colour set above is renderer state that outlasts this call, so it is reset or the
        // next picture would be tinted too.
        DC->setColor(nullptr);
    }
}

#define PANEL_EDIT_CVAR_SIZE 256

// Whole seconds alternate: hidden from 0 to 999 ms, shown from 1000 to 1999, and so on.
static bool PanelEdit_CursorShown(void)
{
    return ((DC->realTime / 1000) & 1) != 0;
}

// The callback is optional; without it the cursor is drawn as for insert mode.
static bool PanelEdit_Overstrike(void)
{
    return DC->getOverstrikeMode && DC->getOverstrikeMode();
}

void BG_PanelButton_RenderEdit(panel_button_t* button)
{
    if (!button->font || !button->text)
    {
        return; // an edit button needs a style to draw with
    }
    panel_button_text_t* style = button->font;
    bool shown = button == bg_focusButton && PanelEdit_CursorShown();
    const char* tail = shown ? (PanelEdit_Overstrike() ? "^7|" : "^7_") : " ";
    char composed[PANEL_EDIT_CVAR_SIZE + 16];
    // A nonzero data[0] means text is the button's own buffer; zero means text names a cvar whose
    // value is fetched for each draw.
    if (button->data[0])
    {
        Com_sprintf(composed, sizeof(composed), "^7%s%s", button->text, tail);
    }
    else
    {
        char value[PANEL_EDIT_CVAR_SIZE];
        DC->getCVarString(button->text, value, sizeof(value));
        Com_sprintf(composed, sizeof(composed), "%s%s", value, tail);
    }
    const char* rest = composed;
    // Drops characters from the front until the rest fits, so the end of the text, where typing
    // happens, stays in view.
    while (*rest && (panelEditWidth_t)DC->textWidthExt(rest, style->scalex, 0, style->font) >
                        (panelEditWidth_t)button->rect.w)
    {
        rest++;
    }
    char drawn[PANEL_EDIT_CVAR_SIZE + 24];
    if (button->data[0])
    {
        K_strncpyz(drawn, rest, sizeof(drawn));
    }
    else
    {
        Com_sprintf(drawn, sizeof(drawn), "^7%s", rest);
    }
    DC->drawTextExt(button->rect.x, button->rect.y + button->rect.h, style->scalex, style->scaley,
                    style->colour, drawn, 0.0f, 0, style->style, style->font);
}

// Filter 0 takes any character, 2 takes digits alone, and other values take digits plus a minus
// sign as the first character.
static bool PanelEdit_Accepts(int filter, int c, int length)
{
    if (filter == 0)
    {
        return true;
    }
    if (c >= '0' && c <= '9')
    {
        return true;
    }
    return filter != 2 && c == '-' && length == 0;
}

static void PanelEdit_Character(panel_button_t* button, int c)
{
    bool own = button->data[0] != 0;
    char work[PANEL_EDIT_CVAR_SIZE];
    char* text = button->text;
    // One byte is kept for the terminator: a data[0] of 16 allows 15 characters.
    int limit = own ? button->data[0] - 1 : PANEL_EDIT_CVAR_SIZE - 1;
    if (!own)
    {
        DC->getCVarString(button->text, work, sizeof(work));
        work[sizeof(work) - 1] = '\0';
        text = work;
    }
    int length = (int)strlen(text);
    // Character 8 is backspace. Other codes below 32 are refused, and a refused key returns before
    // the write-back, so the cvar is set only after a change.
    if (c == 8)
    {
        if (length == 0)
        {
            return;
        }
        text[length - 1] = '\0';
    }
    else if (c < 32 || !PanelEdit_Accepts(button->data[1], c, length) || length >= limit)
    {
        return;
    }
    else
    {
        text[length] = (char)(c & 0xff);
        text[length + 1] = '\0';
    }
    if (!own)
    {
        DC->setCVar(button->text, work);
    }
}

kboolean BG_PanelButton_EditClick(panel_button_t* button, int key)
{
    if (key == K_MOUSE1)
    {
        // Focus is cleared before onFinish here, so a focus set by that callback survives; on the
        // Enter path below it is cleared afterwards and would be lost.
        if (!BG_CursorInRect(&button->rect) && bg_focusButton == button)
        {
            bg_focusButton = nullptr;
            if (button->onFinish)
            {
                button->onFinish(button);
            }
            return kfalse;
        }
        // No cursor test is made when the button is not yet focused: the key router has already
        // checked the rectangle before offering the click.
        bg_focusButton = button;
        return ktrue;
    }
    if (bg_focusButton != button)
    {
        return kfalse;
    }
    if (key & K_CHAR_FLAG)
    {
        if (button->text)
        {
            PanelEdit_Character(button, key & ~K_CHAR_FLAG);
        }
        return ktrue;
    }
    if (key == K_ENTER || key == K_KP_ENTER)
    {
        if (button->onFinish)
        {
            button->onFinish(button);
        }
        bg_focusButton = nullptr;
        return kfalse;
    }
    // A focused edit button swallows the remaining keys, so they trigger nothing else in the
    // panel.
    return ktrue;
}

#define FIT_WORK_SIZE 1024

// Width of out[start..end) in the given font.
static int FitText_LineWidth(const char* out, int start, int end, float scale, fontInfo_t* font)
{
    char line[FIT_WORK_SIZE + 2];
    int n = end - start;
    memcpy(line, out + start, (size_t)n);
    line[n] = '\0';
    return DC->textWidthExt(line, scale, 0, font);
}

// Wraps in place: instr must have room for size bytes, since all of them are cleared and the
// result is built there from a copy. Of the input, at most FIT_WORK_SIZE - 1 characters are kept.
void BG_FitTextToWidth_Ext(char* instr, float scale, float w, int size, fontInfo_t* font)
{
    if (!instr || size < 1)
    {
        return;
    }
    char work[FIT_WORK_SIZE];
    K_strncpyz(work, instr, sizeof(work));
    memset(instr, 0, (size_t)size);
    // the output never exceeds the work buffer, so one more than its size bounds a line
    int cap = size - 1 < FIT_WORK_SIZE ? size - 1 : FIT_WORK_SIZE;
    int len = 0;
    int lineStart = 0;
    int breakAt = -1;
    for (const char* src = work; *src; src++)
    {
        if (len >= cap)
        {
            break; // no room left: the rest is dropped, nothing written past size
        }
        instr[len++] = *src;
        if (*src == ' ')
        {
            breakAt = len - 1;
        }
        if (src[1] == '\n')
        {
            lineStart = len + 1;
            continue;
        }
        if ((float)FitText_LineWidth(instr, lineStart, len, scale, font) <= w)
        {
            continue;
        }
        // The last space seen becomes the line break. Without one the word is split by moving its
        // last character down: if "abcd" is the first to be too wide, it becomes "abc", a newline
        // and "d", one character longer than before.
        if (breakAt >= 0)
        {
            instr[breakAt] = '\n';
            lineStart = breakAt + 1;
        }
        else if (len < cap)
        {
            instr[len] = instr[len - 1];
            instr[len - 1] = '\n';
            lineStart = len;
            len++;
        }
        breakAt = -1;
    }
    // Ends the text with a newline when there is room. len never passes cap, which is at most size
    // - 1, so the terminator below stays inside the buffer.
    if (len > 0 && instr[len - 1] != '\n' && len < cap)
    {
        instr[len++] = '\n';
    }
    instr[len] = '\0';
}
