/*
 * Builds an indented JSON array of the registered menus by walking from menu to item to type
 * record, each level returning finished text that its parent embeds as a raw value. JsonObject
 * gathers one object's fields in call order and joins them only in str(), so the commas come out
 * right whichever fields were skipped. The indent handed down is the level at which an object's
 * closing brace sits. The builders only read the framework's structures, so the result reflects
 * the registry as it stands at the call.
 */
#include "menu_dump.h"

#include <cstdio>
#include <vector>

#include "ui_shared.h"

namespace
{
// One JSON object under construction. Members are held as lines without commas, because any of
// them may be skipped and the last one is known only when str() runs. Repeated keys are not
// merged: two calls with the same key give two lines.
class JsonObject
{
  public:
    explicit JsonObject(int indent) : indent_(indent) {}

    // The value goes in exactly as given, so it must already be valid JSON: a quoted string, a
    // number, or a nested object or list. Keys sit one level deeper than the braces.
    void raw(const std::string& key, const std::string& value)
    {
        fields_.push_back(pad(indent_ + 1) + quote(key) + ": " + value);
    }
    // A null pointer leaves the field out, while an empty string is written as "", so the dump
    // tells the two apart.
    void text(const std::string& key, const char* value)
    {
        if (value)
            raw(key, quote(value));
    }
    // Zero counts as the start value and is skipped. Callers whose field starts at another value
    // compare against it themselves and pass always, so a zero that differs from the start value
    // still shows.
    void number(const std::string& key, double value, bool always = false)
    {
        if (value != 0.0 || always)
            raw(key, num(value));
    }
    // JSON has no hex numbers, so the bits are written as a quoted string: 20 becomes "0x14".
    void flags(const std::string& key, int value, bool always = false)
    {
        if (value || always)
        {
            char buf[16];
            std::snprintf(buf, sizeof(buf), "\"0x%x\"", (unsigned)value);
            raw(key, buf);
        }
    }
    void rect(const std::string& key, const rectDef_t& r)
    {
        raw(key, "[" + num(r.x) + ", " + num(r.y) + ", " + num(r.w) + ", " + num(r.h) + "]");
    }
    // Skips a color only when all four parts are zero; black with alpha 1 is written as [0, 0, 0,
    // 1]. Callers pass skipZero as false when zero is not the start value.
    void color(const std::string& key, const float* c, bool skipZero = true)
    {
        if (skipZero && !c[0] && !c[1] && !c[2] && !c[3])
            return;
        raw(key, "[" + num(c[0]) + ", " + num(c[1]) + ", " + num(c[2]) + ", " + num(c[3]) + "]");
    }
    std::string str() const
    {
        std::string out = "{\n";
        for (size_t i = 0; i < fields_.size(); i++)
            out += fields_[i] + (i + 1 < fields_.size() ? ",\n" : "\n");
        return out + pad(indent_) + "}";
    }
    // Six significant digits without trailing zeros hide float noise: 0.55f prints as 0.55 and
    // 640.0f as 640, while 1234567 would print as 1.23457e+06.
    static std::string num(double v)
    {
        char buf[32];
        std::snprintf(buf, sizeof(buf), "%g", v);
        return buf;
    }
    static std::string pad(int n) { return std::string((size_t)n * 2, ' '); }
    static std::string quote(const std::string& s)
    {
        std::string out = "\"";
        for (char c : s)
        {
            // Script text often holds quoted words; without the backslash the first inner quote
            // would end the JSON string early.
            if (c == '"' || c == '\\')
                out += '\\';
            out += c;
        }
        return out + "\"";
    }

  private:
    int indent_;
    std::vector<std::string> fields_;
};

// Joins finished JSON values, one per line. The indent is that of the line holding the key, so the
// closing bracket lines up with it and the parts sit one level deeper.
std::string listOf(const std::vector<std::string>& parts, int indent)
{
    if (parts.empty())
        return "[]";
    std::string out = "[\n";
    for (size_t i = 0; i < parts.size(); i++)
        out += JsonObject::pad(indent + 1) + parts[i] + (i + 1 < parts.size() ? ",\n" : "\n");
    return out + JsonObject::pad(indent) + "]";
}

// Writes the window fields shared by menus and items straight into the caller's object, so they
// appear beside its own fields and not in a nested object. Name, rectangles and flags are left to
// the callers.
void dumpWindow(JsonObject& o, const Window& w)
{
    o.text("group", w.group);
    o.text("cinematic", w.cinematicName);
    o.number("style", w.style);
    o.number("border", w.border);
    if (w.borderSize != 1.0f)
        o.number("borderSize", w.borderSize, true);
    o.number("ownerDraw", w.ownerDraw);
    o.flags("ownerDrawFlags", w.ownerDrawFlags);
    // The start value here is opaque white, so zero skipping is turned off: a fully zero foreColor
    // is a real change and must show.
    if (w.foreColor[0] != 1 || w.foreColor[1] != 1 || w.foreColor[2] != 1 || w.foreColor[3] != 1)
        o.color("foreColor", w.foreColor, false);
    o.color("backColor", w.backColor);
    o.color("borderColor", w.borderColor);
    o.color("outlineColor", w.outlineColor);
    o.number("background", w.background);
}

// The typeDataKind tag decides which record typeData is cast to, so the tag and the pointer must
// agree. A kind without a case gives "", which tells dumpItem to leave the field out.
std::string dumpTypeData(const itemDef_t* item, int indent)
{
    JsonObject o(indent);
    switch (item->typeDataKind)
    {
    case ITEM_DATA_EDIT:
    {
        const editFieldDef_t* e = (const editFieldDef_t*)item->typeData;
        o.raw("kind", "\"edit\"");
        o.number("minVal", e->minVal);
        o.number("maxVal", e->maxVal);
        o.number("defVal", e->defVal);
        o.number("maxChars", e->maxChars);
        o.number("maxPaintChars", e->maxPaintChars);
        break;
    }
    case ITEM_DATA_LISTBOX:
    {
        const listBoxDef_t* l = (const listBoxDef_t*)item->typeData;
        o.raw("kind", "\"listbox\"");
        o.number("elementWidth", l->elementWidth);
        o.number("elementHeight", l->elementHeight);
        o.number("elementStyle", l->elementStyle);
        std::vector<std::string> columns;
        for (int i = 0; i < l->numColumns; i++)
            columns.push_back("[" + JsonObject::num(l->columnInfo[i].pos) + ", " +
                              JsonObject::num(l->columnInfo[i].width) + ", " +
                              JsonObject::num(l->columnInfo[i].maxChars) + "]");
        if (!columns.empty())
            o.raw("columns", listOf(columns, indent + 1));
        o.text("doubleClick", l->doubleClick);
        o.text("contextMenu", l->contextMenu);
        o.number("notselectable", l->notselectable);
        break;
    }
    case ITEM_DATA_MULTI:
    {
        const multiDef_t* m = (const multiDef_t*)item->typeData;
        o.raw("kind", "\"multi\"");
        o.number("strDef", m->strDef);
        std::vector<std::string> entries;
        // Each entry pairs a label with its value, and strDef says which array holds the values:
        // text from cvarStr when set, otherwise a number from cvarValue. Null strings become "" so
        // that every pair keeps two parts.
        for (int i = 0; i < m->count; i++)
            entries.push_back("[" + JsonObject::quote(m->cvarList[i] ? m->cvarList[i] : "") + ", " +
                              (m->strDef ? JsonObject::quote(m->cvarStr[i] ? m->cvarStr[i] : "")
                                         : JsonObject::num(m->cvarValue[i])) +
                              "]");
        if (!entries.empty())
            o.raw("entries", listOf(entries, indent + 1));
        o.text("undefined", m->undefinedStr);
        break;
    }
    case ITEM_DATA_MODEL:
    {
        const modelDef_t* m = (const modelDef_t*)item->typeData;
        o.raw("kind", "\"model\"");
        o.number("angle", m->angle);
        o.raw("origin", "[" + JsonObject::num(m->origin[0]) + ", " + JsonObject::num(m->origin[1]) +
                            ", " + JsonObject::num(m->origin[2]) + "]");
        o.number("fov_x", m->fov_x);
        o.number("fov_y", m->fov_y);
        o.number("rotationSpeed", m->rotationSpeed);
        o.number("animated", m->animated);
        o.number("startframe", m->startframe);
        o.number("numframes", m->numframes);
        o.number("loopframes", m->loopframes);
        o.number("fps", m->fps);
        break;
    }
    default:
        return "";
    }
    return o.str();
}

std::string dumpItem(const itemDef_t* item, int indent)
{
    JsonObject o(indent);
    o.text("name", item->window.name);
    o.number("type", item->type, true);
    o.rect("rectClient", item->window.rectClient);
    o.rect("rect", item->window.rect);
    o.flags("flags", item->window.flags, true);
    dumpWindow(o, item->window);
    o.text("text", item->text);
    // 0.55 is the start value, so only another scale is written, even zero.
    if (item->textscale != 0.55f)
        o.number("textscale", item->textscale, true);
    o.number("textalign", item->textalignment);
    o.number("textalignx", item->textalignx);
    o.number("textaligny", item->textaligny);
    o.number("textstyle", item->textStyle);
    o.number("font", item->font);
    o.number("align", item->alignment);
    o.text("cvar", item->cvar);
    o.text("cvarTest", item->cvarTest);
    o.text("enableCvar", item->enableCvar);
    o.flags("cvarFlags", item->cvarFlags);
    o.number("special", item->special);
    o.number("focusSound", item->focusSound);
    o.number("asset", item->asset);
    // -1 stands for no hotkey, which makes 0 a real key code that must be written.
    if (item->hotkey != -1)
        o.number("hotkey", item->hotkey, true);
    o.text("onKey", item->onKey);
    o.text("action", item->action);
    o.text("onAccept", item->onAccept);
    o.text("onFocus", item->onFocus);
    o.text("leaveFocus", item->leaveFocus);
    o.text("mouseEnter", item->mouseEnter);
    o.text("mouseExit", item->mouseExit);
    o.text("mouseEnterText", item->mouseEnterText);
    o.text("mouseExitText", item->mouseExitText);
    o.text("onEsc", item->onEsc);
    o.text("onEnter", item->onEnter);
    o.number("settingTest", item->settingTest);
    o.number("settingFlags", item->settingFlags);
    o.number("voteFlag", item->voteFlag);
    // The range type is written only along with ranges. Each range is low, high and then the four
    // color parts.
    if (item->numColors)
    {
        std::vector<std::string> ranges;
        for (int i = 0; i < item->numColors; i++)
        {
            const colorRangeDef_t& r = item->colorRanges[i];
            ranges.push_back("[" + JsonObject::num(r.low) + ", " + JsonObject::num(r.high) + ", " +
                             JsonObject::num(r.color[0]) + ", " + JsonObject::num(r.color[1]) +
                             ", " + JsonObject::num(r.color[2]) + ", " +
                             JsonObject::num(r.color[3]) + "]");
        }
        o.number("colorRangeType", item->colorRangeType);
        o.raw("colorRanges", listOf(ranges, indent + 1));
    }
    if (item->toolTipData)
    {
        // Null text is turned into "" because text() would drop it, and the dump would then hide
        // that a tooltip record exists.
        o.text("tooltip", item->toolTipData->text ? item->toolTipData->text : "");
    }
    // One level deeper than the item, so the nested object's closing brace lines up with the
    // typeData key.
    std::string data = dumpTypeData(item, indent + 1);
    if (!data.empty())
        o.raw("typeData", data);
    return o.str();
}

std::string dumpMenu(const menuDef_t* menu, int indent)
{
    JsonObject o(indent);
    o.text("name", menu->window.name);
    o.rect("rect", menu->window.rect);
    o.flags("flags", menu->window.flags, true);
    o.number("fullScreen", menu->fullScreen);
    dumpWindow(o, menu->window);
    o.color("focusColor", menu->focusColor);
    o.color("disableColor", menu->disableColor);
    o.text("soundLoop", menu->soundName);
    o.text("onOpen", menu->onOpen);
    o.text("onClose", menu->onClose);
    o.text("onESC", menu->onESC);
    o.text("onEnter", menu->onEnter);
    o.number("timeout", menu->timeout);
    o.text("onTimeout", menu->onTimeout);
    o.number("itemHotkeyMode", menu->itemHotkeyMode);
    std::vector<std::string> keys;
    // The table is indexed by key code and mostly empty, so the code is stored beside its script:
    // a script at index 27 gives a pair starting with 27.
    for (int k = 0; k < MAX_MENU_KEYS; k++)
        if (menu->onKey[k])
            keys.push_back("[" + JsonObject::num(k) + ", " + JsonObject::quote(menu->onKey[k]) +
                           "]");
    if (!keys.empty())
        o.raw("onKey", listOf(keys, indent + 1));
    std::vector<std::string> items;
    // Two levels deeper than the menu: one for the items key and one for the entries of its list.
    for (int i = 0; i < menu->itemCount; i++)
        items.push_back(dumpItem(menu->items[i], indent + 2));
    // Written even for a menu without items, as an empty list.
    o.raw("items", listOf(items, indent + 1));
    return o.str();
}
} // namespace

std::string MenuTest_DumpMenus()
{
    std::vector<std::string> menus;
    // Level 1 matches the padding that listOf gives the entries of a list at level 0.
    for (int i = 0; i < Menu_Count(); i++)
        menus.push_back(dumpMenu(Menu_Get(i), 1));
    return listOf(menus, 0) + "\n";
}
