// Painters by item type: edit fields, check boxes, yes/no and multi choices, sliders, key
// binds, models, list boxes with their scroll bars and rows, and owner draws; with the
// list and slider geometry the input code shares.
#include <climits>
#include <cmath>
#include <cstring>

#include "ui_paint_local.h"
#include "ui_scene.h"

// Draws menu items by type from their window rectangle, label and cvar, and works out the list and
// slider positions that go with them. Most painters draw the label first, then place the value 8
// units past its textRect. List painting derives the thumb from startPos and the element count,
// then walks the rows from startPos, recording endPos and drawPadding in the list data as it goes.
// Model painting also carries state between paints: its rotation angle, frame numbers and frame
// clock advance here.
#define SCROLLBAR_SIZE     16.0f
#define SLIDER_WIDTH       96.0f
#define SLIDER_HEIGHT      10.0f
#define SLIDER_THUMB_SIZE  12.0f
// The size of the array handed to feederItemText for one cell; List_PaintImages holds the reported
// count to it.
#define LIST_IMAGE_SLOTS   8
// Half the model's height is divided by this to get its distance: a model 53.6 units tall is
// placed 26.8 / 0.268 = 100 units away.
#define MODEL_VIEW_TANGENT 0.268f

// The colour a key bind pulses towards while it waits for a key.
static const vec4_t waitingDim = {0.8f, 0.0f, 0.0f, 0.8f};

kboolean Display_KeyBindPending(void)
{
    return g_waitingForKey;
}

// ---- list-box geometry

static bool List_Horizontal(const itemDef_t* item)
{
    return (item->window.flags & WINDOW_HORIZONTAL) != 0;
}

// The length along the scrolling direction, width or height, so the thumb and view sums below
// serve both kinds of list.
static kext_t List_Size(const itemDef_t* item)
{
    return List_Horizontal(item) ? (kext_t)item->window.rect.w : (kext_t)item->window.rect.h;
}

static kext_t List_Start(const itemDef_t* item)
{
    return List_Horizontal(item) ? (kext_t)item->window.rect.x : (kext_t)item->window.rect.y;
}

static kext_t List_Element(itemDef_t* item)
{
    listBoxDef_t* list = Item_ListData(item);
    if (!list)
    {
        // An item without list data reports an element size of 0, which Item_ListBox_View takes as
        // nothing in view.
        return 0;
    }
    return List_Horizontal(item) ? (kext_t)list->elementWidth : (kext_t)list->elementHeight;
}

static int List_Count(itemDef_t* item)
{
    return DC->feederCount ? DC->feederCount(item->special) : 0;
}

int Item_ListBox_View(itemDef_t* item)
{
    kext_t element = List_Element(item);
    // Written as a negation so that NaN is caught along with zero and negative sizes, before the
    // division.
    if (!(element > 0))
    {
        return 0;
    }
    // A list 200 units high with elements of 16 gives 12.5, so 12 whole elements are in view.
    kext_t view = List_Size(item) / element;
    // A tiny element size can make the quotient larger than an int can hold, so both ends are cut
    // off before the conversion.
    if (view >= (kext_t)INT_MAX)
    {
        return INT_MAX;
    }
    if (view <= (kext_t)INT_MIN)
    {
        return INT_MIN;
    }
    return kext_isnan(view) ? 0 : Item_TruncInt(view);
}

// elements past the view, taken wide and held to the int range
static int List_Excess(itemDef_t* item)
{
    return VKR_HoldToInt((long long)List_Count(item) - Item_ListBox_View(item));
}

int Item_ListBox_MaxScroll(itemDef_t* item)
{
    int max = List_Excess(item);
    // With 30 elements and 12 in view the last start is 18; a list that fits entirely cannot
    // scroll.
    return max < 0 ? 0 : max;
}

// Maps startPos to the thumb's screen coordinate along the bar. It uses the stored scroll
// position, while Item_ListBox_ThumbDrawPosition lets a drag override it.
int Item_ListBox_ThumbPosition(itemDef_t* item)
{
    listBoxDef_t* list = Item_ListData(item);
    if (!list)
    {
        return 0;
    }
    int max = List_Excess(item);
    // Takes off two arrows of 16 units and a margin of 1 at either end.
    kext_t track = List_Size(item) - 32 - 2;
    // The thumb's own 16 units come off the travel. A size of 200 leaves 150 units, so with a
    // maximum of 15 each row moves the thumb by 10, and startPos 3 puts it 30 + 17 = 47 units past
    // the list's start. A list that cannot scroll gets step 0, which avoids dividing by zero.
    kext_t step = max > 0 ? (track - 16) / (kext_t)max : 0;
    return Item_TruncInt((kext_t)list->startPos * step + List_Start(item) + 1 + 16);
}

int Item_ListBox_ThumbDrawPosition(itemDef_t* item)
{
    // While this item has the mouse capture the thumb is centred on the mouse, 8 being half its
    // size, so it moves smoothly instead of in row steps. With the mouse beyond the track it falls
    // back to the place given by startPos.
    if (itemCapture == item)
    {
        int c = List_Horizontal(item) ? DC->cursorx : DC->cursory;
        int min = Item_TruncInt(List_Start(item) + 16 + 1);
        int max = Item_TruncInt(List_Start(item) + List_Size(item) - 32 - 1);
        if (c >= min + 8 && c <= max + 8)
        {
            return c - 8;
        }
    }
    return Item_ListBox_ThumbPosition(item);
}

// ---- slider geometry

static float Slider_Start(const itemDef_t* item)
{
    // The bar starts 8 units past the label, or at the window's left edge without one.
    // Item_Slider_HandleKey and Item_Slider_Paint compute the same start and must change along
    // with it.
    if (item->text)
    {
        return item->textRect.x + item->textRect.w + 8.0f;
    }
    return item->window.rect.x;
}

// Returns a screen x coordinate, the centre of the thumb, and not the cvar's value. Without edit
// data or a cvar it returns the start of the bar.
float VKR_SliderThumbValue(itemDef_t* item)
{
    float start = Slider_Start(item);
    editFieldDef_t* edit = Item_EditData(item);
    if (!edit || !item->cvar)
    {
        return start;
    }
    if (edit->maxVal == edit->minVal)
    {
        return start; // an empty range has no thumb travel (0 / 0)
    }
    float value = DC->getCVarValue(item->cvar);
    // Holding the value to the range keeps the thumb on the bar when the cvar was set outside it.
    if (value < edit->minVal)
    {
        value = edit->minVal;
    }
    else if (value > edit->maxVal)
    {
        value = edit->maxVal;
    }
    kext_t range = (kext_t)edit->maxVal - (kext_t)edit->minVal;
    // In a range of 0 to 10 the value 2.5 is a quarter of the way, so the thumb's centre lies 24
    // units past the start.
    return (float)((kext_t)start + ((kext_t)value - (kext_t)edit->minVal) / range * SLIDER_WIDTH);
}

float Item_Slider_ThumbPosition(itemDef_t* item)
{
    return VKR_SliderThumbValue(item);
}

// ---- painters

void Item_TextField_Paint(itemDef_t* item)
{
    Item_Text_Paint(item);
    char buffer[1024];
    Item_CvarText(item, buffer, sizeof(buffer));
    editFieldDef_t* edit = Item_EditData(item);
    int paintOffset = edit ? edit->paintOffset : 0;
    int maxPaintChars = edit ? edit->maxPaintChars : 0;
    int length = (int)strlen(buffer);
    // The stored offset can be out of date once the cvar has become shorter, and using it would
    // point past the text. The local copy alone is reset.
    if (paintOffset < 0 || paintOffset > length)
    {
        paintOffset = 0;
    }
    vec4_t color;
    Item_ValueColor(item, color);
    float x = item->textRect.x + item->textRect.w + ((item->text && *item->text) ? 8.0f : 0.0f);
    float right = item->window.rect.x + item->window.rect.w;
    int skipped = 0;
    const char* shown = buffer + paintOffset;
    // Drops leading characters until the rest ends inside the window, so a long value shows its
    // tail, where typing usually happens.
    while (*shown && x + (float)DC->textWidth(shown, item->textscale, 0) > right)
    {
        shown++;
        skipped++;
    }
    if (skipped > 0)
    {
        // After dropping characters the rest is moved right by the whole units left over, so it
        // ends close to the window's right edge.
        x += (float)(int)(right - (x + (float)DC->textWidth(shown, item->textscale, 0)));
    }
    if ((item->window.flags & WINDOW_HASFOCUS) && g_editingField && DC->drawTextWithCursor)
    {
        bool overstrike = DC->getOverstrikeMode && DC->getOverstrikeMode();
        // The caret counts from the start of the whole text, so the characters hidden by the
        // offset and by the trimming come off: a caret at 12 with offset 5 and 3 skipped is drawn
        // at 4.
        DC->drawTextWithCursor(x, item->textRect.y, item->textscale, color, shown,
                               item->cursorPos - paintOffset - skipped, overstrike ? '_' : '|',
                               maxPaintChars, item->textStyle);
        return;
    }
    DC->drawText(x, item->textRect.y, item->textscale, color, shown, 0, maxPaintChars,
                 item->textStyle);
}

void Item_CheckBox_Paint(itemDef_t* item)
{
    float value = Item_CvarValue(item);
    vec4_t color;
    Item_ValueColor(item, color);
    qhandle_t picture = value == 0.0f ? DC->Assets.checkboxCheckNot : DC->Assets.checkboxCheck;
    // In a three-state box 0 shows the empty picture, 2 the "no" picture and other values the
    // check mark.
    if (item->type == ITEM_TYPE_TRICHECKBOX && value == 2.0f)
    {
        picture = DC->Assets.checkboxCheckNo;
    }
    // The box is a square as high as the window, which is why the text beside it starts at side +
    // 4.
    float side = item->window.rect.h;
    float x = item->window.rect.x;
    float textX = item->window.rect.x + side + 4.0f;
    float textY = item->window.rect.y + item->textaligny;
    if (item->text)
    {
        Item_Text_Paint(item);
        x = item->textRect.x + item->textRect.w + 8.0f;
        textX = x + side + 4.0f;
        textY = item->textRect.y;
    }
    if (VKR_ModernUIEnabled())
    {
        VKR_ModernThemePicture(x, item->window.rect.y, side, side, picture, color);
    }
    else
    {
        DC->drawHandlePic(x, item->window.rect.y, side, side, picture);
    }
    multiDef_t* multi = Item_MultiData(item);
    // A check box that also has multi data shows the matching entry's text to the right of the
    // box.
    if (multi && multi->count > 0)
    {
        vec4_t color2;
        Item_TextColor(item, &color2);
        DC->drawText(textX, textY, item->textscale, color2, Item_Multi_Setting(item), 0, 0,
                     item->textStyle);
    }
}

void Item_YesNo_Paint(itemDef_t* item)
{
    const char* word = Item_CvarValue(item) != 0.0f ? "Yes" : "No";
    vec4_t color;
    Item_ValueColor(item, color);
    if (item->text)
    {
        Item_Text_Paint(item);
        // The word is translated when the item has a label; without a label it is drawn as it
        // stands.
        const char* shown = DC->translateString ? DC->translateString(word) : word;
        DC->drawText(item->textRect.x + item->textRect.w + 8.0f, item->textRect.y, item->textscale,
                     color, shown, 0, 0, item->textStyle);
        return;
    }
    DC->drawText(item->textRect.x, item->textRect.y, item->textscale, color, word, 0, 0,
                 item->textStyle);
}

void Item_Multi_Paint(itemDef_t* item)
{
    vec4_t color;
    Item_ValueColor(item, color);
    // Gives fallback words for unlisted values, so there is text to draw in those cases too.
    const char* text = Item_Multi_Setting(item);
    float x = item->textRect.x;
    if (item->text)
    {
        Item_Text_Paint(item);
        x = item->textRect.x + item->textRect.w + 8.0f;
    }
    DC->drawText(x, item->textRect.y, item->textscale, color, text, 0, 0, item->textStyle);
}

void Item_Slider_Paint(itemDef_t* item)
{
    vec4_t color;
    Item_ValueColor(item, color);
    DC->setColor(color);
    float x = item->window.rect.x;
    if (item->text)
    {
        Item_Text_Paint(item);
        x = item->textRect.x + item->textRect.w + 8.0f;
    }
    float y = item->window.rect.y;
    Item_DrawPicture(x, y + 1.0f, SLIDER_WIDTH, SLIDER_HEIGHT, DC->Assets.sliderBar, color);
    // The thumb function gives a centre, so half the thumb's size comes off to get the left edge.
    // The thumb is drawn after the bar and so lies on top of it.
    Item_DrawPicture(VKR_SliderThumbValue(item) - SLIDER_THUMB_SIZE / 2.0f, y, SLIDER_THUMB_SIZE,
                     SLIDER_THUMB_SIZE, DC->Assets.sliderThumb, color);
}

void Item_Bind_Paint(itemDef_t* item)
{
    editFieldDef_t* edit = Item_EditData(item);
    int limit = edit ? edit->maxPaintChars : 0;
    menuDef_t* menu = Item_Menu(item);
    // g_bindItem is set by Item_Bind_HandleKey while it waits for a key, so this picks out the one
    // item being bound.
    bool waiting = g_bindItem == item;
    vec4_t color;
    if ((item->window.flags & WINDOW_HASFOCUS) && (item->window.flags & WINDOW_FOCUSPULSE) && menu)
    {
        vec4_t dim;
        for (int i = 0; i < 4; i++)
        {
            // A focused item pulses between the focus colour and a version at 0.8 of it, or
            // towards waitingDim while it waits for a key.
            dim[i] = waiting ? waitingDim[i] : menu->focusColor[i] * 0.8f;
        }
        LerpColor(menu->focusColor, dim, color, Item_PulseValue());
    }
    else if (waiting)
    {
        LerpColor(item->window.foreColor, waitingDim, color, Item_PulseValue());
    }
    else
    {
        memcpy(color, item->window.foreColor, sizeof(color));
    }
    if (!item->text)
    {
        DC->drawText(item->textRect.x, item->textRect.y, item->textscale, color, "FIXME", 0, limit,
                     item->textStyle);
        return;
    }
    Item_Text_Paint(item);
    // g_nameBind1 is a shared buffer, so it is looked up for this item right before it is measured
    // and drawn.
    BindingFromName(item->cvar);
    float x = item->textRect.x + item->textRect.w + 8.0f;
    float scale = item->textscale;
    if (VKR_ModernUIEnabled())
    {
        // What is left between the start of the key name and the window's right edge, less 2
        // units; the scale is fitted to it so that long key names stay inside.
        float room = item->window.rect.x + item->window.rect.w - x - 2.0f;
        scale = Item_FitScale(g_nameBind1, scale, room, limit, Item_FontRecord(item));
    }
    DC->drawText(x, item->textRect.y, scale, color, g_nameBind1, 0, limit, item->textStyle);
}

// advances a frame counter by whole frames, wrapping inside the animation
static int Model_WrapFrame(int frame, int whole, const modelDef_t* model)
{
    frame += whole;
    if (frame - model->startframe > model->numframes)
    {
        // With startframe 0 and 10 frames, frame 9 advanced by 3 is 12 and wraps to 2. The
        // remainder needs numframes above 0, which Model_Animate checks before calling.
        frame = model->startframe + frame % model->numframes;
    }
    return frame;
}

static void Model_Animate(modelDef_t* model)
{
    // A frameTime of 0 means there is no earlier paint to measure from, so the first paint just
    // starts the clock.
    if (model->frameTime)
    {
        // the real-time clock wraps: so does the time since the last frame
        int elapsed = (int)((unsigned)DC->realTime - (unsigned)model->frameTime);
        // backlerp gathers time as a number of frames: 100 ms at 20 fps adds 2.0.
        model->backlerp += (float)elapsed / 1000.0f * (float)model->fps;
    }
    // The whole part moves the frame numbers and the fraction stays: 2.5 advances by 2 and leaves
    // 0.5 for blending, so no time is lost between paints.
    if (model->backlerp > 1.0f)
    {
        int whole = (int)floorf(model->backlerp);
        if (model->numframes > 0)
        {
            model->frame = Model_WrapFrame(model->frame, whole, model);
            model->oldframe = Model_WrapFrame(model->oldframe, whole, model);
        }
        model->backlerp -= (float)whole;
    }
    model->frameTime = DC->realTime;
}

void Item_Model_Paint(itemDef_t* item)
{
    modelDef_t* model = Item_ModelData(item);
    // The three scene callbacks are required, while modelBounds is optional and tested separately
    // below.
    if (!model || !item->asset || !DC->clearScene || !DC->renderScene || !DC->addRefEntityToScene)
    {
        return;
    }
    float x = item->window.rect.x + 1.0f;
    float y = item->window.rect.y + 1.0f;
    float w = item->window.rect.w - 2.0f;
    float h = item->window.rect.h - 2.0f;
    // The one-unit margin is taken in the menu's 640-based coordinates, before they are converted
    // to the screen's for the view rectangle.
    AdjustFrom640(&x, &y, &w, &h);

    refdef_t refdef;
    memset(&refdef, 0, sizeof(refdef));
    // Tells the renderer to draw this view without the level's world geometry.
    refdef.rdflags = RDF_NOWORLDMODEL;
    AxisClear(refdef.viewaxis);
    refdef.x = (int)x;
    refdef.y = (int)y;
    refdef.width = (int)w;
    refdef.height = (int)h;
    refdef.time = DC->realTime;
    // NaN compares unequal to 0, so without its own test it would pass for a field of view that
    // was set.
    bool fovX = model->fov_x != 0.0f && !std::isnan(model->fov_x);
    bool fovY = model->fov_y != 0.0f && !std::isnan(model->fov_y);
    refdef.fov_x = fovX ? model->fov_x : (float)refdef.width;
    refdef.fov_y = fovY ? model->fov_y : (float)refdef.height;

    // Without modelBounds the box stays empty and the model is drawn at the view's origin.
    vec3_t mins = {0, 0, 0};
    vec3_t maxs = {0, 0, 0};
    if (DC->modelBounds)
    {
        DC->modelBounds(item->asset, mins, maxs);
    }
    vec3_t origin;
    // Shifts the model by its mid-height, so it is centred vertically: a box from -24 to 32 gives
    // -4.
    origin[2] = -0.5f * (mins[2] + maxs[2]);
    origin[1] = 0.5f * (mins[1] + maxs[1]);
    origin[0] = (0.5f * (maxs[2] - mins[2])) / MODEL_VIEW_TANGENT;

    // Entities from an earlier scene must be gone before this model is added, and the scene is
    // rendered once it is in.
    DC->clearScene();
    // Turns one degree each time rotationSpeed milliseconds have passed, and at most one degree
    // per paint however late that paint comes. A speed of 0 leaves the model still.
    if (model->rotationSpeed && Item_ClockPassed(DC->realTime, item->window.nextTime))
    {
        item->window.nextTime = Item_ClockAfter(DC->realTime, model->rotationSpeed);
        model->angle = (model->angle + 1) % 360;
    }
    vec3_t angles = {0.0f, (float)model->angle, 0.0f};
    Model_Animate(model);

    refEntity_t ent;
    memset(&ent, 0, sizeof(ent));
    AnglesToAxis(angles, ent.axis);
    ent.hModel = item->asset;
    ent.frame = model->frame;
    ent.oldframe = model->oldframe;
    // The renderer's backlerp is the weight of the old frame, while the model's field counts
    // progress to the new one: 0.25 of the way gives 0.75.
    ent.backlerp = 1.0f - model->backlerp;
    VectorCopy(origin, ent.origin);
    // The renderfx flag set below makes the renderer light the model from this point.
    VectorCopy(origin, ent.lightingOrigin);
    ent.renderfx = RF_LIGHTING_ORIGIN_NOSHADOW;
    DC->addRefEntityToScene(&ent);
    DC->renderScene(&refdef);
}

void Item_Image_Paint(itemDef_t* item)
{
    if (!item)
    {
        return;
    }
    const rectDef_t* r = &item->window.rect;
    DC->drawHandlePic(r->x + 1.0f, r->y + 1.0f, r->w - 2.0f, r->h - 2.0f, item->asset);
}

static void List_PaintScrollBar(itemDef_t* item)
{
    const rectDef_t* r = &item->window.rect;
    const cachedAssets_t* a = &DC->Assets;
    float thumb = (float)Item_ListBox_ThumbDrawPosition(item);
    if (List_Horizontal(item))
    {
        // 17 is the bar's 16 units plus a margin of 1, which places it along the bottom edge; a
        // vertical list has it along the right edge.
        float y = r->y + r->h - 17.0f;
        float rightArrow = r->x + r->w - 17.0f;
        Item_DrawPicture(r->x + 1.0f, y, SCROLLBAR_SIZE, SCROLLBAR_SIZE, a->scrollBarArrowLeft,
                         nullptr);
        Item_DrawPicture(r->x + 16.0f, y, r->w - 31.0f, SCROLLBAR_SIZE, a->scrollBar, nullptr);
        Item_DrawPicture(rightArrow, y, SCROLLBAR_SIZE, SCROLLBAR_SIZE, a->scrollBarArrowRight,
                         nullptr);
        // Keeps the thumb clear of the end arrow. In a list 200 units wide the arrow starts at
        // 183, so the thumb goes no further than 166.
        if (thumb > rightArrow - 17.0f)
        {
            thumb = rightArrow - 17.0f;
        }
        Item_DrawPicture(thumb, y, SCROLLBAR_SIZE, SCROLLBAR_SIZE, a->scrollBarThumb, nullptr);
        return;
    }
    float x = r->x + r->w - 17.0f;
    float downArrow = r->y + r->h - 17.0f;
    Item_DrawPicture(x, r->y + 1.0f, SCROLLBAR_SIZE, SCROLLBAR_SIZE, a->scrollBarArrowUp, nullptr);
    Item_DrawPicture(x, r->y + 16.0f, SCROLLBAR_SIZE, r->h - 31.0f, a->scrollBar, nullptr);
    Item_DrawPicture(x, downArrow, SCROLLBAR_SIZE, SCROLLBAR_SIZE, a->scrollBarArrowDown, nullptr);
    if (thumb > downArrow - 17.0f)
    {
        thumb = downArrow - 17.0f;
    }
    Item_DrawPicture(x, thumb, SCROLLBAR_SIZE, SCROLLBAR_SIZE, a->scrollBarThumb, nullptr);
}

static void List_PaintPictureCell(itemDef_t* item, listBoxDef_t* list, int index, float x, float y)
{
    qhandle_t image = DC->feederItemImage ? DC->feederItemImage(item->special, index) : 0;
    if (image)
    {
        DC->drawHandlePic(x + 1.0f, y + 1.0f, list->elementWidth - 2.0f, list->elementHeight - 2.0f,
                          image);
    }
    // The frame is drawn after the picture, so the selected cell's border stays visible on top of
    // it.
    if (index == item->cursorPos)
    {
        DC->drawRect(x, y, list->elementWidth - 1.0f, list->elementHeight - 1.0f,
                     item->window.borderSize, item->window.borderColor);
    }
}

static void List_PaintHorizontalPictures(itemDef_t* item, listBoxDef_t* list, int count)
{
    const rectDef_t* r = &item->window.rect;
    // The 2 units are the one-unit margins at the left and right of the cells.
    float room = r->w - 2.0f;
    float x = r->x + 1.0f;
    float y = r->y + 1.0f;
    for (int i = list->startPos; i < count; i++)
    {
        List_PaintPictureCell(item, list, i, x, y);
        room -= list->elementWidth;
        // Stops when another whole cell would not fit, and keeps the rest in drawPadding. The cell
        // that fills the room is not counted: four cells of 25 in a room of 100 leave endPos 3
        // past startPos.
        if (room < list->elementWidth)
        {
            list->drawPadding = (int)room;
            break;
        }
        list->endPos++;
        x += list->elementWidth;
    }
}

static void List_PaintVerticalPictures(itemDef_t* item, listBoxDef_t* list, int count)
{
    const rectDef_t* r = &item->window.rect;
    float room = r->h;
    float x = r->x + 1.0f;
    float y = r->y + 1.0f;
    for (int i = list->startPos; i < count; i++)
    {
        // The selection fill goes down before the picture, so the picture covers it.
        if (i == item->cursorPos)
        {
            DC->fillRect(x, y, list->elementWidth - 1.0f, list->elementHeight - 1.0f,
                         item->window.outlineColor);
        }
        List_PaintPictureCell(item, list, i, x, y);
        // Counted before the room is tested, unlike in the horizontal painter: two cells of 32 in
        // a height of 64 leave endPos 2 past startPos.
        list->endPos++;
        room -= list->elementHeight;
        y += list->elementHeight;
        if (room < list->elementHeight)
        {
            list->drawPadding = (int)room;
            break;
        }
    }
}

static void List_PaintImages(itemDef_t* item, listBoxDef_t* list, const columnInfo_t* column,
                             const qhandle_t* images, int count, float rowY)
{
    const rectDef_t* r = &item->window.rect;
    // The caller's array has this many slots, so a larger reported count would read past its end.
    if (count > LIST_IMAGE_SLOTS)
    {
        count = LIST_IMAGE_SLOTS;
    }
    float pos = (float)column->pos;
    if (VKR_ModernUIEnabled())
    {
        // Shares the column's width among the images, but makes none wider than the row is high.
        // Four images in a width of 60 with rows of 20 get 15 units each: a picture of 13, set 3.5
        // below the row's top.
        float pitch = (float)column->width / (float)count;
        if (pitch > list->elementHeight)
        {
            pitch = list->elementHeight;
        }
        // The pictures lose 2 units to margins, so at this pitch nothing would be left to draw.
        if (pitch <= 2.0f)
        {
            return;
        }
        for (int k = 0; k < count; k++)
        {
            // A negative handle leaves its slot empty, and the images after it keep their places.
            if (images[k] >= 0)
            {
                DC->drawHandlePic(r->x + pos + (float)k * pitch + 1.0f,
                                  rowY + (list->elementHeight - (pitch - 2.0f)) * 0.5f,
                                  pitch - 2.0f, pitch - 2.0f, images[k]);
            }
        }
        return;
    }
    // The plain layout gives each image a square as high as the row, whatever the column's width.
    for (int k = 0; k < count; k++)
    {
        if (images[k] >= 0)
        {
            DC->drawHandlePic(r->x + pos + (float)k * list->elementHeight + 1.0f, rowY + 1.0f,
                              list->elementHeight - 2.0f, list->elementHeight - 2.0f, images[k]);
        }
    }
}

static void List_PaintTextRow(itemDef_t* item, listBoxDef_t* list, int index, float rowY)
{
    const rectDef_t* r = &item->window.rect;
    // Text is placed from the row's bottom edge, and textaligny shifts it from there.
    float textY = rowY + list->elementHeight + item->textaligny;
    qhandle_t images[LIST_IMAGE_SLOTS];
    // Without columns the whole row is the feeder's column 0. If the feeder reports images for it,
    // no text is drawn.
    if (list->numColumns < 1)
    {
        int numImages = 0;
        const char* text = DC->feederItemText(item->special, index, 0, images, &numImages);
        if (numImages < 1 && text)
        {
            DC->drawText(r->x + 4.0f + item->textalignx, textY, item->textscale,
                         item->window.foreColor, text, 0, 0, item->textStyle);
        }
        return;
    }
    // Held to MAX_LB_COLUMNS because the loop indexes columnInfo with it.
    int columns = list->numColumns < MAX_LB_COLUMNS ? list->numColumns : MAX_LB_COLUMNS;
    for (int j = 0; j < columns; j++)
    {
        const columnInfo_t* column = &list->columnInfo[j];
        // Starts at 0 for each cell, so the count of an image column does not carry over to a text
        // column after it.
        int numImages = 0;
        const char* text = DC->feederItemText(item->special, index, j, images, &numImages);
        if (numImages >= 1)
        {
            List_PaintImages(item, list, column, images, numImages, rowY);
            continue;
        }
        if (!text)
        {
            continue;
        }
        float scale = item->textscale;
        if (VKR_ModernUIEnabled())
        {
            // The available width is the column's, less the inset of 4 and the horizontal
            // alignment also used when drawing, so a long text shrinks before it runs into the
            // next column.
            scale = Item_FitScale(text, scale, (float)column->width - 4.0f - item->textalignx,
                                  column->maxChars, Item_FontRecord(item));
        }
        DC->drawText(r->x + 4.0f + (float)column->pos + item->textalignx, textY, scale,
                     item->window.foreColor, text, 0, column->maxChars, item->textStyle);
    }
}

static void List_PaintVerticalTexts(itemDef_t* item, listBoxDef_t* list, int count)
{
    const rectDef_t* r = &item->window.rect;
    if (!DC->feederItemText)
    {
        return;
    }
    float room = r->h;
    float y = r->y;
    for (int i = list->startPos; i < count; i++)
    {
        List_PaintTextRow(item, list, i, y);
        // Drawn after the row's text, so the highlight lies over it. The width stops 18 units
        // short of the right edge, which keeps it off the scroll bar starting 17 units from that
        // edge.
        if (i == item->cursorPos)
        {
            DC->fillRect(r->x, y, r->w - 18.0f, list->elementHeight, item->window.outlineColor);
        }
        room -= list->elementHeight;
        // As with horizontal pictures, the row that fills the room is not counted: four rows of 16
        // in a height of 64 leave endPos 3 past startPos.
        if (room < list->elementHeight)
        {
            list->drawPadding = (int)room;
            break;
        }
        list->endPos++;
        y += list->elementHeight;
    }
}

void Item_ListBox_Paint(itemDef_t* item)
{
    listBoxDef_t* list = Item_ListData(item);
    if (!list)
    {
        return;
    }
    int count = List_Count(item);
    List_PaintScrollBar(item);
    // The row painters count endPos up from here, so it has to be set back on each paint before
    // they run.
    list->endPos = list->startPos;
    if (List_Horizontal(item))
    {
        // A horizontal list has no text form: with another elementStyle just its scroll bar
        // appears.
        if (list->elementStyle == 1)
        {
            List_PaintHorizontalPictures(item, list, count);
        }
        return;
    }
    if (list->elementStyle == 1)
    {
        List_PaintVerticalPictures(item, list, count);
    }
    else
    {
        List_PaintVerticalTexts(item, list, count);
    }
}

// Builds the colour in layers, where a later one replaces an earlier: the fore colour, a matching
// value range, the pulse, and last the disabled colour.
static void OwnerDraw_Color(itemDef_t* item, vec4_t color)
{
    menuDef_t* menu = Item_Menu(item);
    memcpy(color, item->window.foreColor, sizeof(vec4_t));
    if (item->numColors > 0 && DC->getValue)
    {
        float v = DC->getValue(item->window.ownerDraw, item->colorRangeType);
        int ranges = item->numColors < MAX_COLOR_RANGES ? item->numColors : MAX_COLOR_RANGES;
        for (int i = 0; i < ranges; i++)
        {
            // Both ends of a range belong to it, and where ranges overlap the first match wins.
            if (v >= item->colorRanges[i].low && v <= item->colorRanges[i].high)
            {
                memcpy(color, item->colorRanges[i].color, sizeof(vec4_t));
                break;
            }
        }
    }
    if ((item->window.flags & WINDOW_HASFOCUS) && (item->window.flags & WINDOW_FOCUSPULSE) && menu)
    {
        Item_PulseColor(menu->focusColor, color);
    }
    else if (item->textStyle == 1 && ((DC->realTime / 200) & 1) == 0)
    {
        Item_PulseColor(item->window.foreColor, color);
    }
    // Comes last so that a disabled item looks disabled even while it has the focus; the colour is
    // the menu's, so an item without a menu keeps its own.
    if ((item->cvarFlags & (CVAR_ENABLE | CVAR_DISABLE)) &&
        !Item_EnableShowViaCvar(item, CVAR_ENABLE) && menu)
    {
        memcpy(color, menu->disableColor, sizeof(vec4_t));
    }
}

void Item_OwnerDraw_Paint(itemDef_t* item)
{
    if (!item || !DC->ownerDrawItem)
    {
        return;
    }
    vec4_t faded;
    // The returned colour is not used. The call stands before OwnerDraw_Color because that copies
    // the fore colour this fade updates.
    Item_TextColor(item, &faded); // advances the fore colour's fade
    vec4_t color;
    OwnerDraw_Color(item, color);
    const rectDef_t* r = &item->window.rect;
    if (!item->text)
    {
        DC->ownerDrawItem(r->x, r->y, r->w, r->h, item->textalignx, item->textaligny,
                          item->window.ownerDraw, item->window.ownerDrawFlags, item->alignment,
                          item->special, item->textscale, color, item->window.background,
                          item->textStyle);
        return;
    }
    Item_Text_Paint(item);
    // The drawing starts after the label, with the 8-unit gap dropped for an empty one. The label
    // has already used the horizontal alignment, so 0 is passed for it below.
    float x = item->textRect.x + item->textRect.w + (*item->text ? 8.0f : 0.0f);
    DC->ownerDrawItem(x, r->y, r->w, r->h, 0.0f, item->textaligny, item->window.ownerDraw,
                      item->window.ownerDrawFlags, item->alignment, item->special, item->textscale,
                      color, item->window.background, item->textStyle);
}
