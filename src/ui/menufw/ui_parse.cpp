// Menu definition files: the menu and item blocks, the two keyword tables with their
// argument forms, the keyword hash that finds them, and the script blocks.
//
// Every report goes through the source's error print with the file and line. A failed
// keyword fails its item and its menu; a failed menu is not counted, and the pools keep
// what it took until the next full reset.
#include <cstring>

#include "ui_shared.h"

// Number of buckets in each of the two keyword tables. It has to stay a power of two, because
// KeywordHash_Key reduces its sum by masking with this value minus one.
#define KEYWORDHASH_SIZE 512

// One keyword and its handler. The static table entries are themselves the chain nodes, so nothing
// is allocated, but an entry can hang in one hash table only, since next holds a single link.
typedef struct keywordHash_s
{
    const char* keyword;
    // Reads the keyword's own arguments from the source and stores them in the record, a menu or
    // an item depending on the table. Returning kfalse ends the whole enclosing block.
    kboolean (*func)(void* record, int handle);
    struct keywordHash_s* next;
} keywordHash_t;

// the source's error line, with control characters of file text removed
static void UI_ParseReport(int handle, const char* format, const char* word)
{
    char clean[MAX_TOKEN_CHARS];
    K_StripControlChars(word ? word : "", clean, sizeof(clean));
    PC_SourceError(handle, format, clean);
}

// ---- keyword hash

int KeywordHash_Key(const char* keyword)
{
    uint32_t hash = 0;
    for (int i = 0; keyword[i] != '\0'; i++)
    {
        // The cast fixes the sign of bytes above 127, so a word hashes alike whether plain char is
        // signed or not.
        int letter = (signed char)keyword[i];
        if (letter >= 'A' && letter <= 'Z')
        {
            letter += 'a' - 'A';
        }
        hash += (uint32_t)letter * (uint32_t)(i + 119);
    }
    hash = hash ^ (hash >> 10) ^ (hash >> 20);
    return (int)(hash & (KEYWORDHASH_SIZE - 1));
}

// Pushes the entry at the head of its bucket, so of two equal keywords the one later in the table
// is found. Adding an entry that is already the head would link it to itself, which is why the
// setup functions clear the buckets first.
static void KeywordHash_Add(keywordHash_t* table[], keywordHash_t* key)
{
    int hash = KeywordHash_Key(key->keyword);
    key->next = table[hash];
    table[hash] = key;
}

// The comparison ignores case just as the hash does; both have to agree, or a word could be looked
// for in the wrong bucket.
static keywordHash_t* KeywordHash_Find(keywordHash_t* table[], const char* keyword)
{
    for (keywordHash_t* key = table[KeywordHash_Key(keyword)]; key; key = key->next)
    {
        if (!K_stricmp(key->keyword, keyword))
        {
            return key;
        }
    }
    return nullptr;
}

// ---- argument readers

kboolean PC_Rect_Parse(int handle, rectDef_t* r)
{
    // Reads x, y, w and h in that order and stops at the first one that fails. Numbers read before
    // the failure stay in the rectangle.
    return PC_Float_Parse(handle, &r->x) && PC_Float_Parse(handle, &r->y) &&
                   PC_Float_Parse(handle, &r->w) && PC_Float_Parse(handle, &r->h)
               ? ktrue
               : kfalse;
}

// Takes the first character of the next token and drops the rest, so a key may be written as a
// longer word without upsetting the reader.
kboolean PC_Char_Parse(int handle, char* out)
{
    pc_token_t token;
    if (!trap_PC_ReadToken(handle, &token))
    {
        return kfalse;
    }
    *out = token.string[0];
    return ktrue;
}

// The text is translated before it is stored, so the string pool holds the translation and not the
// source text. Null is returned when there is no token left.
const char* PC_String_Parse_Trans(int handle)
{
    pc_token_t token;
    if (!trap_PC_ReadToken(handle, &token))
    {
        return nullptr;
    }
    token.string[sizeof(token.string) - 1] = '\0';
    return String_Alloc(DC->translateString(token.string));
}

// Stores the string only on success, so a failed read leaves the field as it was. Most text
// keywords go through here.
static kboolean PC_String_Field(int handle, const char** out)
{
    const char* s = PC_String_Parse(handle);
    if (!s)
    {
        return kfalse;
    }
    *out = s;
    return ktrue;
}

// Rebuilds script text from tokens. Tokens of two or more characters get their quotes back, since
// the tokenizer removed them and a text with spaces would otherwise fall apart; single characters
// such as a semicolon stay bare. The tokens open, main and ; become "open" "main" ; with a space
// after each.
static void Script_AppendToken(char* script, int* length, const char* text)
{
    bool quoted = text[0] != '\0' && text[1] != '\0';
    const char* parts[3] = {quoted ? "\"" : "", text, quoted ? "\" " : " "};
    for (const char* part : parts)
    {
        // Text beyond MAX_SCRIPT_TEXT - 1 characters is cut without a report, which leaves the
        // last byte for the terminator.
        for (int i = 0; part[i] != '\0' && *length < MAX_SCRIPT_TEXT - 1; i++)
        {
            script[(*length)++] = part[i];
        }
    }
    script[*length] = '\0';
}

// Collects the tokens between the braces into one string for later execution; nothing is run here.
// The field is written only when the closing brace is reached, so a script cut off by the end of
// the file leaves the old value. Braces do not nest: the first closing one ends the script.
kboolean PC_Script_Parse(int handle, const char** out)
{
    pc_token_t token;
    if (!trap_PC_ReadToken(handle, &token) || K_stricmp(token.string, "{"))
    {
        return kfalse;
    }
    char script[MAX_SCRIPT_TEXT];
    int length = 0;
    script[0] = '\0';
    for (;;)
    {
        if (!trap_PC_ReadToken(handle, &token))
        {
            return kfalse;
        }
        token.string[sizeof(token.string) - 1] = '\0';
        if (!K_stricmp(token.string, "}"))
        {
            *out = String_Alloc(script);
            return ktrue;
        }
        Script_AppendToken(script, &length, token.string);
    }
}

// Skips a block that is not kept, so its words do not reach the enclosing reader.
static void PC_SkipBlock(int handle)
{
    pc_token_t token;
    if (!trap_PC_ReadToken(handle, &token) || token.string[0] != '{')
    {
        return;
    }
    int depth = 1;
    while (depth > 0 && trap_PC_ReadToken(handle, &token))
    {
        // The token type is checked as well, so a brace inside a quoted text does not shift the
        // depth.
        if (token.type == TT_PUNCTUATION && token.string[0] == '{')
        {
            depth++;
        }
        else if (token.type == TT_PUNCTUATION && token.string[0] == '}')
        {
            depth--;
        }
    }
}

// ---- item keywords

// The item's record when it is of the wanted kind (created for the item's type when
// missing); null when the item has none or one of another kind.
static void* Item_Record(itemDef_t* item, itemDataKind_t kind)
{
    Item_ValidateTypeData(item);
    // The kind is compared because callers cast the result straight to their own record type.
    // Since the record follows the item's type, keywords that use it, such as columns or maxChars,
    // depend on the type having been read first.
    return item->typeData && item->typeDataKind == kind ? item->typeData : nullptr;
}

// Handlers share one signature with an untyped record, so that a single table type and Block_Parse
// serve menus and items. Nothing checks the cast: a handler may stand only in the table for its
// own kind of record.
#define ITEM_ARG(rec) itemDef_t* item = (itemDef_t*)(rec)

static kboolean ItemParse_script(int handle, const char** field)
{
    return PC_Script_Parse(handle, field);
}

static kboolean ItemParse_accept(void* rec, int handle)
{
    ITEM_ARG(rec);
    return ItemParse_script(handle, &item->onAccept);
}

static kboolean ItemParse_action(void* rec, int handle)
{
    ITEM_ARG(rec);
    return ItemParse_script(handle, &item->action);
}

// Absolute and relative ranges share one list and one type field, so an item cannot mix them. The
// type is compared only once a range has been stored; the first keyword is free to choose.
static kboolean ItemParse_colorRange(itemDef_t* item, int handle, int rangeType)
{
    if (item->numColors && item->colorRangeType != rangeType)
    {
        PC_SourceError(handle,
                       "both addColorRange and addColorRangeRel - set within same itemdef\n");
        return kfalse;
    }
    item->colorRangeType = rangeType;
    colorRangeDef_t color;
    memset(&color, 0, sizeof(color));
    if (PC_Float_Parse(handle, &color.low) && PC_Float_Parse(handle, &color.high) &&
        PC_Color_Parse(handle, &color.color))
    {
        // A range beyond MAX_COLOR_RANGES is still read in full and then dropped, so its numbers
        // are not taken for keywords and the menu goes on loading.
        if (item->numColors < MAX_COLOR_RANGES)
        {
            item->colorRanges[item->numColors++] = color;
        }
        return ktrue;
    }
    return kfalse;
}

static kboolean ItemParse_addColorRange(void* rec, int handle)
{
    return ItemParse_colorRange((itemDef_t*)rec, handle, 0);
}

static kboolean ItemParse_addColorRangeRel(void* rec, int handle)
{
    return ItemParse_colorRange((itemDef_t*)rec, handle, 1);
}

static kboolean ItemParse_align(void* rec, int handle)
{
    ITEM_ARG(rec);
    return PC_Int_Parse(handle, &item->alignment);
}

static kboolean ItemParse_asset_model(void* rec, int handle)
{
    ITEM_ARG(rec);
    Item_ValidateTypeData(item);
    const char* name = PC_String_Parse(handle);
    if (!name)
    {
        return kfalse;
    }
    // The first asset stays: a second asset_model, or one after asset_shader, reads its name but
    // registers nothing. asset_shader writes the same field and replaces whatever is there.
    if (!item->asset)
    {
        item->asset = DC->registerModel(name);
    }
    return ktrue;
}

static kboolean ItemParse_asset_shader(void* rec, int handle)
{
    ITEM_ARG(rec);
    const char* name = PC_String_Parse(handle);
    if (!name)
    {
        return kfalse;
    }
    item->asset = DC->registerShaderNoMip(name);
    return ktrue;
}

static kboolean ItemParse_autowrapped(void* rec, int)
{
    ITEM_ARG(rec);
    item->window.flags |= WINDOW_AUTOWRAPPED;
    return ktrue;
}

// four numbers stored one by one as they are read
static kboolean Parse_ColorComponents(int handle, vec4_t color, int* flags, int flagPerComponent)
{
    for (int i = 0; i < 4; i++)
    {
        float f;
        if (!PC_Float_Parse(handle, &f))
        {
            return kfalse;
        }
        color[i] = f;
        if (flags)
        {
            *flags |= flagPerComponent;
        }
    }
    return ktrue;
}

static kboolean ItemParse_backcolor(void* rec, int handle)
{
    ITEM_ARG(rec);
    return Parse_ColorComponents(handle, item->window.backColor, nullptr, 0);
}

// Registers the picture while parsing, so drawing needs only the handle. Menus and items share
// this.
static kboolean Parse_Background(int handle, qhandle_t* background)
{
    const char* name = PC_String_Parse(handle);
    if (!name)
    {
        return kfalse;
    }
    *background = DC->registerShaderNoMip(name);
    return ktrue;
}

static kboolean ItemParse_background(void* rec, int handle)
{
    ITEM_ARG(rec);
    return Parse_Background(handle, &item->window.background);
}

static kboolean ItemParse_border(void* rec, int handle)
{
    ITEM_ARG(rec);
    return PC_Int_Parse(handle, &item->window.border);
}

static kboolean ItemParse_bordercolor(void* rec, int handle)
{
    ITEM_ARG(rec);
    return Parse_ColorComponents(handle, item->window.borderColor, nullptr, 0);
}

static kboolean ItemParse_bordersize(void* rec, int handle)
{
    ITEM_ARG(rec);
    return PC_Float_Parse(handle, &item->window.borderSize);
}

static kboolean ItemParse_cinematic(void* rec, int handle)
{
    ITEM_ARG(rec);
    return PC_String_Field(handle, &item->window.cinematicName);
}

// Expects a count and then a position, width and character limit for each column: 2 0 100 20 110
// 50 8 describes two columns, at 0 and at 110. A negative count fails.
static kboolean ItemParse_columns(void* rec, int handle)
{
    ITEM_ARG(rec);
    listBoxDef_t* list = (listBoxDef_t*)Item_Record(item, ITEM_DATA_LISTBOX);
    int num;
    if (!list || !PC_Int_Parse(handle, &num) || num < 0)
    {
        return kfalse;
    }
    // Clamped before the loop, which keeps its writes inside columnInfo.
    if (num > MAX_LB_COLUMNS)
    {
        num = MAX_LB_COLUMNS;
    }
    list->numColumns = num;
    for (int i = 0; i < num; i++)
    {
        columnInfo_t* column = &list->columnInfo[i];
        if (!PC_Int_Parse(handle, &column->pos) || !PC_Int_Parse(handle, &column->width) ||
            !PC_Int_Parse(handle, &column->maxChars))
        {
            return kfalse;
        }
    }
    return ktrue;
}

static kboolean ItemParse_contextMenu(void* rec, int handle)
{
    ITEM_ARG(rec);
    listBoxDef_t* list = (listBoxDef_t*)Item_Record(item, ITEM_DATA_LISTBOX);
    return list ? PC_String_Field(handle, &list->contextMenu) : kfalse;
}

// Stores the name in lower case; cvarFloat keeps the spelling of the file.
static kboolean ItemParse_cvar(void* rec, int handle)
{
    ITEM_ARG(rec);
    Item_ValidateTypeData(item);
    pc_token_t token;
    if (!trap_PC_ReadToken(handle, &token))
    {
        return kfalse;
    }
    token.string[sizeof(token.string) - 1] = '\0';
    K_strlwr(token.string);
    item->cvar = String_Alloc(token.string);
    // Marks the default and both limits of an edit field with -1. A cvar keyword that follows
    // cvarFloat therefore wipes the limits that one had set.
    if (item->typeData && item->typeDataKind == ITEM_DATA_EDIT)
    {
        editFieldDef_t* edit = (editFieldDef_t*)item->typeData;
        edit->minVal = -1.0f;
        edit->maxVal = -1.0f;
        edit->defVal = -1.0f;
    }
    return ktrue;
}

static kboolean ItemParse_cvarFloat(void* rec, int handle)
{
    ITEM_ARG(rec);
    editFieldDef_t* edit = (editFieldDef_t*)Item_Record(item, ITEM_DATA_EDIT);
    if (!edit || !PC_String_Field(handle, &item->cvar))
    {
        return kfalse;
    }
    // The file gives the default first, then minimum and maximum. The cvar name has already been
    // stored by now, even if one of these fails.
    return PC_Float_Parse(handle, &edit->defVal) && PC_Float_Parse(handle, &edit->minVal) &&
                   PC_Float_Parse(handle, &edit->maxVal)
               ? ktrue
               : kfalse;
}

// "{ text value ... }": pairs for a string list, text and number for a float list
static kboolean ItemParse_cvarList(itemDef_t* item, int handle, kboolean strings)
{
    multiDef_t* multi = (multiDef_t*)Item_Record(item, ITEM_DATA_MULTI);
    if (!multi)
    {
        return kfalse;
    }
    // Resetting the count makes a second list on the same item replace the first one instead of
    // extending it.
    multi->count = 0;
    multi->strDef = strings;
    pc_token_t token;
    if (!trap_PC_ReadToken(handle, &token) || token.string[0] != '{')
    {
        return kfalse;
    }
    bool wantText = true;
    for (;;)
    {
        if (!trap_PC_ReadToken(handle, &token))
        {
            PC_SourceError(handle, "end of file inside menu item\n");
            return kfalse;
        }
        token.string[sizeof(token.string) - 1] = '\0';
        if (token.string[0] == '}')
        {
            return ktrue;
        }
        // Commas and semicolons are optional separators. Only the first character is looked at, so
        // a text that begins with one of them is skipped as well.
        if (token.string[0] == ',' || token.string[0] == ';')
        {
            continue;
        }
        if (wantText)
        {
            multi->cvarList[multi->count] = String_Alloc(token.string);
            // The number is read in the same pass as its text, so in the float form wantText stays
            // true throughout and each turn of the loop yields a whole entry.
            if (!strings)
            {
                if (!PC_Float_Parse(handle, &multi->cvarValue[multi->count]))
                {
                    return kfalse;
                }
                multi->count++;
                // Filling the last slot fails the keyword, so a list that loads holds at most
                // MAX_MULTI_CVARS - 1 entries. The string form below keeps to the same limit.
                if (multi->count >= MAX_MULTI_CVARS)
                {
                    return kfalse;
                }
                continue;
            }
            wantText = false;
            continue;
        }
        multi->cvarStr[multi->count] = String_Alloc(token.string);
        wantText = true;
        // Only a complete pair is counted. A text left without a value before the closing brace
        // stays in cvarList at index count, outside the list.
        multi->count++;
        if (multi->count >= MAX_MULTI_CVARS)
        {
            return kfalse;
        }
    }
}

static kboolean ItemParse_cvarStrList(void* rec, int handle)
{
    return ItemParse_cvarList((itemDef_t*)rec, handle, ktrue);
}

static kboolean ItemParse_cvarFloatList(void* rec, int handle)
{
    return ItemParse_cvarList((itemDef_t*)rec, handle, kfalse);
}

static kboolean ItemParse_cvarListUndefined(void* rec, int handle)
{
    ITEM_ARG(rec);
    multiDef_t* multi = (multiDef_t*)Item_Record(item, ITEM_DATA_MULTI);
    if (!multi)
    {
        return kfalse;
    }
    // Cleared first, so a failed read leaves no older text behind.
    multi->undefinedStr = nullptr;
    return PC_String_Field(handle, &multi->undefinedStr);
}

static kboolean ItemParse_cvarTest(void* rec, int handle)
{
    ITEM_ARG(rec);
    return PC_String_Field(handle, &item->cvarTest);
}

static kboolean ItemParse_decoration(void* rec, int)
{
    ITEM_ARG(rec);
    item->window.flags |= WINDOW_DECORATION;
    return ktrue;
}

static kboolean ItemParse_textasint(void* rec, int)
{
    ITEM_ARG(rec);
    item->window.flags |= WINDOW_TEXTASINT;
    return ktrue;
}

static kboolean ItemParse_textasfloat(void* rec, int)
{
    ITEM_ARG(rec);
    item->window.flags |= WINDOW_TEXTASFLOAT;
    return ktrue;
}

// The four cvar tests share one script field and one flag field, so the last of them in the item
// wins. The flags are assigned, not combined, which also drops a CVAR_NOTOGGLE set before;
// noToggle has to come after these keywords to last.
static kboolean ItemParse_cvarTestScript(itemDef_t* item, int handle, int flags)
{
    if (!PC_Script_Parse(handle, &item->enableCvar))
    {
        return kfalse;
    }
    item->cvarFlags = flags;
    return ktrue;
}

static kboolean ItemParse_disableCvar(void* rec, int handle)
{
    return ItemParse_cvarTestScript((itemDef_t*)rec, handle, CVAR_DISABLE);
}

static kboolean ItemParse_enableCvar(void* rec, int handle)
{
    return ItemParse_cvarTestScript((itemDef_t*)rec, handle, CVAR_ENABLE);
}

static kboolean ItemParse_showCvar(void* rec, int handle)
{
    return ItemParse_cvarTestScript((itemDef_t*)rec, handle, CVAR_SHOW);
}

static kboolean ItemParse_hideCvar(void* rec, int handle)
{
    return ItemParse_cvarTestScript((itemDef_t*)rec, handle, CVAR_HIDE);
}

// A list box keeps this script in its own record, so the keyword fails on an item of another kind.
static kboolean ItemParse_doubleClick(void* rec, int handle)
{
    ITEM_ARG(rec);
    listBoxDef_t* list = (listBoxDef_t*)Item_Record(item, ITEM_DATA_LISTBOX);
    return list ? PC_Script_Parse(handle, &list->doubleClick) : kfalse;
}

static kboolean ItemParse_onEsc(void* rec, int handle)
{
    ITEM_ARG(rec);
    return ItemParse_script(handle, &item->onEsc);
}

static kboolean ItemParse_onEnter(void* rec, int handle)
{
    ITEM_ARG(rec);
    return ItemParse_script(handle, &item->onEnter);
}

static kboolean ItemParse_elementheight(void* rec, int handle)
{
    ITEM_ARG(rec);
    listBoxDef_t* list = (listBoxDef_t*)Item_Record(item, ITEM_DATA_LISTBOX);
    return list ? PC_Float_Parse(handle, &list->elementHeight) : kfalse;
}

static kboolean ItemParse_elementtype(void* rec, int handle)
{
    ITEM_ARG(rec);
    listBoxDef_t* list = (listBoxDef_t*)Item_Record(item, ITEM_DATA_LISTBOX);
    return list ? PC_Int_Parse(handle, &list->elementStyle) : kfalse;
}

static kboolean ItemParse_elementwidth(void* rec, int handle)
{
    ITEM_ARG(rec);
    listBoxDef_t* list = (listBoxDef_t*)Item_Record(item, ITEM_DATA_LISTBOX);
    return list ? PC_Float_Parse(handle, &list->elementWidth) : kfalse;
}

// a key the onKey table holds (0..254)
static bool UI_KeyFitsTable(int key)
{
    return key >= 0 && key < MAX_MENU_KEYS;
}

static kboolean ItemParse_execKey(void* rec, int handle)
{
    ITEM_ARG(rec);
    char keyname;
    if (!PC_Char_Parse(handle, &keyname))
    {
        return kfalse;
    }
    // Going through unsigned char keeps characters above 127 positive: the byte 0xE4 becomes key
    // 228 and not -28, which the table test would reject.
    int key = (unsigned char)keyname;
    if (!UI_KeyFitsTable(key))
    {
        PC_SourceError(handle, "key %i has no script slot\n", key);
        return kfalse;
    }
    // The item keeps both key and script. MenuParse_itemDef copies the script to the menu's key
    // table if the menu has itemHotkeyMode on.
    item->hotkey = key;
    return PC_Script_Parse(handle, &item->onKey);
}

static kboolean ItemParse_feeder(void* rec, int handle)
{
    ITEM_ARG(rec);
    // The feeder number lives in the same field that the special keyword writes, so whichever
    // comes later in the item counts.
    return PC_Float_Parse(handle, &item->special);
}

static kboolean ItemParse_focusSound(void* rec, int handle)
{
    ITEM_ARG(rec);
    const char* name = PC_String_Parse(handle);
    if (!name)
    {
        return kfalse;
    }
    item->focusSound = DC->registerSound(name, ktrue);
    return ktrue;
}

static kboolean ItemParse_forecolor(void* rec, int handle)
{
    ITEM_ARG(rec);
    // Passes the window flags so that WINDOW_FORECOLORSET records that the file gave a colour; the
    // back and border colours have no such mark.
    return Parse_ColorComponents(handle, item->window.foreColor, &item->window.flags,
                                 WINDOW_FORECOLORSET);
}

static kboolean ItemParse_group(void* rec, int handle)
{
    ITEM_ARG(rec);
    return PC_String_Field(handle, &item->window.group);
}

static kboolean ItemParse_horizontalscroll(void* rec, int)
{
    ITEM_ARG(rec);
    item->window.flags |= WINDOW_HORIZONTAL;
    return ktrue;
}

static kboolean ItemParse_leaveFocus(void* rec, int handle)
{
    ITEM_ARG(rec);
    return ItemParse_script(handle, &item->leaveFocus);
}

static kboolean ItemParse_maxChars(void* rec, int handle)
{
    ITEM_ARG(rec);
    editFieldDef_t* edit = (editFieldDef_t*)Item_Record(item, ITEM_DATA_EDIT);
    return edit ? PC_Int_Parse(handle, &edit->maxChars) : kfalse;
}

static kboolean ItemParse_maxPaintChars(void* rec, int handle)
{
    ITEM_ARG(rec);
    editFieldDef_t* edit = (editFieldDef_t*)Item_Record(item, ITEM_DATA_EDIT);
    return edit ? PC_Int_Parse(handle, &edit->maxPaintChars) : kfalse;
}

// Gives the model record or null; the model keywords turn null into a failed parse, so model_angle
// on a list box, for instance, fails the item.
static modelDef_t* Item_Model(void* rec)
{
    return (modelDef_t*)Item_Record((itemDef_t*)rec, ITEM_DATA_MODEL);
}

static kboolean ItemParse_model_angle(void* rec, int handle)
{
    modelDef_t* model = Item_Model(rec);
    return model ? PC_Int_Parse(handle, &model->angle) : kfalse;
}

static kboolean ItemParse_model_animplay(void* rec, int handle)
{
    modelDef_t* model = Item_Model(rec);
    if (!model)
    {
        return kfalse;
    }
    // Set before the numbers are read, so it stays set even when one of them fails.
    model->animated = 1;
    if (!PC_Int_Parse(handle, &model->startframe) || !PC_Int_Parse(handle, &model->numframes) ||
        !PC_Int_Parse(handle, &model->loopframes) || !PC_Int_Parse(handle, &model->fps))
    {
        return kfalse;
    }
    // Starts the animation between its first two frames: a start frame of 10 gives oldframe 10 and
    // frame 11. The clock begins at parse time.
    model->frame = model->startframe + 1;
    model->oldframe = model->startframe;
    model->backlerp = 0.0f;
    model->frameTime = DC->realTime;
    return ktrue;
}

static kboolean ItemParse_model_fovx(void* rec, int handle)
{
    modelDef_t* model = Item_Model(rec);
    return model ? PC_Float_Parse(handle, &model->fov_x) : kfalse;
}

static kboolean ItemParse_model_fovy(void* rec, int handle)
{
    modelDef_t* model = Item_Model(rec);
    return model ? PC_Float_Parse(handle, &model->fov_y) : kfalse;
}

static kboolean ItemParse_model_origin(void* rec, int handle)
{
    modelDef_t* model = Item_Model(rec);
    return model ? PC_Vec_Parse(handle, &model->origin) : kfalse;
}

static kboolean ItemParse_model_rotation(void* rec, int handle)
{
    modelDef_t* model = Item_Model(rec);
    return model ? PC_Int_Parse(handle, &model->rotationSpeed) : kfalse;
}

static kboolean ItemParse_mouseEnter(void* rec, int handle)
{
    ITEM_ARG(rec);
    return ItemParse_script(handle, &item->mouseEnter);
}

static kboolean ItemParse_mouseEnterText(void* rec, int handle)
{
    ITEM_ARG(rec);
    return ItemParse_script(handle, &item->mouseEnterText);
}

static kboolean ItemParse_mouseExit(void* rec, int handle)
{
    ITEM_ARG(rec);
    return ItemParse_script(handle, &item->mouseExit);
}

static kboolean ItemParse_mouseExitText(void* rec, int handle)
{
    ITEM_ARG(rec);
    return ItemParse_script(handle, &item->mouseExitText);
}

static kboolean ItemParse_name(void* rec, int handle)
{
    ITEM_ARG(rec);
    return PC_String_Field(handle, &item->window.name);
}

static kboolean ItemParse_noToggle(void* rec, int)
{
    ITEM_ARG(rec);
    // Adds its bit to whatever a cvar test has already stored there.
    item->cvarFlags |= CVAR_NOTOGGLE;
    return ktrue;
}

static kboolean ItemParse_notselectable(void* rec, int)
{
    ITEM_ARG(rec);
    Item_ValidateTypeData(item);
    // On anything but a list box the keyword has no effect and still succeeds, unlike the other
    // list keywords, which fail the item.
    if (item->type == ITEM_TYPE_LISTBOX && item->typeData &&
        item->typeDataKind == ITEM_DATA_LISTBOX)
    {
        ((listBoxDef_t*)item->typeData)->notselectable = ktrue;
    }
    return ktrue;
}

static kboolean ItemParse_onFocus(void* rec, int handle)
{
    ITEM_ARG(rec);
    return ItemParse_script(handle, &item->onFocus);
}

static kboolean ItemParse_origin(void* rec, int handle)
{
    ITEM_ARG(rec);
    int x, y;
    // Both numbers are read before either is applied, so a failure does not leave the item moved
    // along one axis.
    if (!PC_Int_Parse(handle, &x) || !PC_Int_Parse(handle, &y))
    {
        return kfalse;
    }
    // The origin is an offset added to the rectangle: rect at 10 20 followed by origin 5 5 puts
    // the item at 15 25. It must come after rect, which overwrites the position; several origins
    // add up.
    item->window.rectClient.x += x;
    item->window.rectClient.y += y;
    return ktrue;
}

static kboolean ItemParse_outlinecolor(void* rec, int handle)
{
    ITEM_ARG(rec);
    return PC_Color_Parse(handle, &item->window.outlineColor);
}

static kboolean ItemParse_ownerdraw(void* rec, int handle)
{
    ITEM_ARG(rec);
    if (!PC_Int_Parse(handle, &item->window.ownerDraw))
    {
        return kfalse;
    }
    // Overrides an earlier type keyword, and a later type keyword overrides this in turn.
    item->type = ITEM_TYPE_OWNERDRAW;
    return ktrue;
}

static kboolean Parse_OwnerDrawFlag(int handle, int* flags)
{
    int i;
    if (!PC_Int_Parse(handle, &i))
    {
        return kfalse;
    }
    *flags |= i;
    return ktrue;
}

static kboolean ItemParse_ownerdrawFlag(void* rec, int handle)
{
    ITEM_ARG(rec);
    return Parse_OwnerDrawFlag(handle, &item->window.ownerDrawFlags);
}

static kboolean ItemParse_rect(void* rec, int handle)
{
    ITEM_ARG(rec);
    return PC_Rect_Parse(handle, &item->window.rectClient);
}

// An item has room for one setting test. A second settingEnabled or settingDisabled replaces both
// the number and the direction of the first.
static kboolean ItemParse_setting(itemDef_t* item, int handle, int flags)
{
    if (!PC_Int_Parse(handle, &item->settingTest))
    {
        return kfalse;
    }
    item->settingFlags = flags;
    return ktrue;
}

static kboolean ItemParse_settingDisabled(void* rec, int handle)
{
    return ItemParse_setting((itemDef_t*)rec, handle, SETTING_HIDE_WHEN_ON);
}

static kboolean ItemParse_settingEnabled(void* rec, int handle)
{
    return ItemParse_setting((itemDef_t*)rec, handle, SETTING_SHOW_WHEN_ON);
}

static kboolean ItemParse_special(void* rec, int handle)
{
    ITEM_ARG(rec);
    return PC_Float_Parse(handle, &item->special);
}

static kboolean ItemParse_style(void* rec, int handle)
{
    ITEM_ARG(rec);
    return PC_Int_Parse(handle, &item->window.style);
}

static kboolean ItemParse_text(void* rec, int handle)
{
    ITEM_ARG(rec);
    return PC_String_Field(handle, &item->text);
}

static kboolean ItemParse_textalign(void* rec, int handle)
{
    ITEM_ARG(rec);
    return PC_Int_Parse(handle, &item->textalignment);
}

static kboolean ItemParse_textalignx(void* rec, int handle)
{
    ITEM_ARG(rec);
    return PC_Float_Parse(handle, &item->textalignx);
}

static kboolean ItemParse_textaligny(void* rec, int handle)
{
    ITEM_ARG(rec);
    return PC_Float_Parse(handle, &item->textaligny);
}

static kboolean ItemParse_textfile(void* rec, int handle)
{
    ITEM_ARG(rec);
    pc_token_t token;
    // The file reader is an optional callback of the host. Without it the keyword fails, which
    // fails the item and its menu too.
    if (!trap_PC_ReadToken(handle, &token) || !DC->fileText)
    {
        return kfalse;
    }
    token.string[sizeof(token.string) - 1] = '\0';
    // The text is fetched once, during parsing; later changes to the file show only after the
    // menus are loaded again.
    item->text = String_Alloc(DC->fileText(token.string));
    return ktrue;
}

static kboolean ItemParse_textfont(void* rec, int handle)
{
    ITEM_ARG(rec);
    return PC_Int_Parse(handle, &item->font);
}

static kboolean ItemParse_textscale(void* rec, int handle)
{
    ITEM_ARG(rec);
    return PC_Float_Parse(handle, &item->textscale);
}

static kboolean ItemParse_textstyle(void* rec, int handle)
{
    ITEM_ARG(rec);
    return PC_Int_Parse(handle, &item->textStyle);
}

// The tooltip record is made ready by the validation call, so the three tooltip keywords can come
// in any order, and each fails if there is no record.
static kboolean ItemParse_tooltip(void* rec, int handle)
{
    ITEM_ARG(rec);
    if (!Item_ValidateTooltipData(item))
    {
        return kfalse;
    }
    return PC_String_Field(handle, &item->toolTipData->text);
}

static kboolean ItemParse_tooltipalignx(void* rec, int handle)
{
    ITEM_ARG(rec);
    if (!Item_ValidateTooltipData(item))
    {
        return kfalse;
    }
    return PC_Float_Parse(handle, &item->toolTipData->textalignx);
}

static kboolean ItemParse_tooltipaligny(void* rec, int handle)
{
    ITEM_ARG(rec);
    if (!Item_ValidateTooltipData(item))
    {
        return kfalse;
    }
    return PC_Float_Parse(handle, &item->toolTipData->textaligny);
}

static kboolean ItemParse_type(void* rec, int handle)
{
    ITEM_ARG(rec);
    if (!PC_Int_Parse(handle, &item->type))
    {
        return kfalse;
    }
    // Prepares the record that belongs to the new type, so that the keywords after this one find
    // it.
    Item_ValidateTypeData(item);
    return ktrue;
}

static kboolean Parse_Visible(int handle, int* flags)
{
    int i;
    if (!PC_Int_Parse(handle, &i))
    {
        return kfalse;
    }
    // Zero does not hide anything: the flag is only ever set here, so visible 0 after visible 1
    // leaves the window visible.
    if (i)
    {
        *flags |= WINDOW_VISIBLE;
    }
    return ktrue;
}

static kboolean ItemParse_visible(void* rec, int handle)
{
    ITEM_ARG(rec);
    return Parse_Visible(handle, &item->window.flags);
}

static kboolean ItemParse_voteFlag(void* rec, int handle)
{
    ITEM_ARG(rec);
    return PC_Int_Parse(handle, &item->voteFlag);
}

static kboolean ItemParse_wrapped(void* rec, int)
{
    ITEM_ARG(rec);
    item->window.flags |= WINDOW_WRAPPED;
    return ktrue;
}

// Ends with a null keyword, which is what stops the setup loop, so new entries go above that line.
// The order is free as long as no two names are equal when case is ignored. It cannot be const,
// because the hash setup writes the next links.
static keywordHash_t itemParseKeywords[] = {
    {"accept", ItemParse_accept, nullptr},
    {"action", ItemParse_action, nullptr},
    {"addColorRange", ItemParse_addColorRange, nullptr},
    {"addColorRangeRel", ItemParse_addColorRangeRel, nullptr},
    {"align", ItemParse_align, nullptr},
    {"asset_model", ItemParse_asset_model, nullptr},
    {"asset_shader", ItemParse_asset_shader, nullptr},
    {"autowrapped", ItemParse_autowrapped, nullptr},
    {"backcolor", ItemParse_backcolor, nullptr},
    {"background", ItemParse_background, nullptr},
    {"border", ItemParse_border, nullptr},
    {"bordercolor", ItemParse_bordercolor, nullptr},
    {"bordersize", ItemParse_bordersize, nullptr},
    {"cinematic", ItemParse_cinematic, nullptr},
    {"columns", ItemParse_columns, nullptr},
    {"contextmenu", ItemParse_contextMenu, nullptr},
    {"cvar", ItemParse_cvar, nullptr},
    {"cvarFloat", ItemParse_cvarFloat, nullptr},
    {"cvarFloatList", ItemParse_cvarFloatList, nullptr},
    {"cvarStrList", ItemParse_cvarStrList, nullptr},
    {"cvarListUndefined", ItemParse_cvarListUndefined, nullptr},
    {"cvarTest", ItemParse_cvarTest, nullptr},
    {"decoration", ItemParse_decoration, nullptr},
    {"textasint", ItemParse_textasint, nullptr},
    {"textasfloat", ItemParse_textasfloat, nullptr},
    {"disableCvar", ItemParse_disableCvar, nullptr},
    {"doubleclick", ItemParse_doubleClick, nullptr},
    {"onEsc", ItemParse_onEsc, nullptr},
    {"onEnter", ItemParse_onEnter, nullptr},
    {"elementheight", ItemParse_elementheight, nullptr},
    {"elementtype", ItemParse_elementtype, nullptr},
    {"elementwidth", ItemParse_elementwidth, nullptr},
    {"enableCvar", ItemParse_enableCvar, nullptr},
    {"execKey", ItemParse_execKey, nullptr},
    {"feeder", ItemParse_feeder, nullptr},
    {"focusSound", ItemParse_focusSound, nullptr},
    {"forecolor", ItemParse_forecolor, nullptr},
    {"group", ItemParse_group, nullptr},
    {"hideCvar", ItemParse_hideCvar, nullptr},
    {"horizontalscroll", ItemParse_horizontalscroll, nullptr},
    {"leaveFocus", ItemParse_leaveFocus, nullptr},
    {"maxChars", ItemParse_maxChars, nullptr},
    {"maxPaintChars", ItemParse_maxPaintChars, nullptr},
    {"model_angle", ItemParse_model_angle, nullptr},
    {"model_animplay", ItemParse_model_animplay, nullptr},
    {"model_fovx", ItemParse_model_fovx, nullptr},
    {"model_fovy", ItemParse_model_fovy, nullptr},
    {"model_origin", ItemParse_model_origin, nullptr},
    {"model_rotation", ItemParse_model_rotation, nullptr},
    {"mouseEnter", ItemParse_mouseEnter, nullptr},
    {"mouseEnterText", ItemParse_mouseEnterText, nullptr},
    {"mouseExit", ItemParse_mouseExit, nullptr},
    {"mouseExitText", ItemParse_mouseExitText, nullptr},
    {"name", ItemParse_name, nullptr},
    {"noToggle", ItemParse_noToggle, nullptr},
    {"notselectable", ItemParse_notselectable, nullptr},
    {"onFocus", ItemParse_onFocus, nullptr},
    {"origin", ItemParse_origin, nullptr},
    {"outlinecolor", ItemParse_outlinecolor, nullptr},
    {"ownerdraw", ItemParse_ownerdraw, nullptr},
    {"ownerdrawFlag", ItemParse_ownerdrawFlag, nullptr},
    {"rect", ItemParse_rect, nullptr},
    {"settingDisabled", ItemParse_settingDisabled, nullptr},
    {"settingEnabled", ItemParse_settingEnabled, nullptr},
    {"showCvar", ItemParse_showCvar, nullptr},
    {"special", ItemParse_special, nullptr},
    {"style", ItemParse_style, nullptr},
    {"text", ItemParse_text, nullptr},
    {"textalign", ItemParse_textalign, nullptr},
    {"textalignx", ItemParse_textalignx, nullptr},
    {"textaligny", ItemParse_textaligny, nullptr},
    {"textfile", ItemParse_textfile, nullptr},
    {"textfont", ItemParse_textfont, nullptr},
    {"textscale", ItemParse_textscale, nullptr},
    {"textstyle", ItemParse_textstyle, nullptr},
    {"tooltip", ItemParse_tooltip, nullptr},
    {"tooltipalignx", ItemParse_tooltipalignx, nullptr},
    {"tooltipaligny", ItemParse_tooltipaligny, nullptr},
    {"type", ItemParse_type, nullptr},
    {"visible", ItemParse_visible, nullptr},
    {"voteFlag", ItemParse_voteFlag, nullptr},
    {"wrapped", ItemParse_wrapped, nullptr},
    {nullptr, nullptr, nullptr},
};

static keywordHash_t* itemParseKeywordHash[KEYWORDHASH_SIZE];

// Must run before the first Item_Parse; until then the buckets are empty and each item keyword
// would be reported as unknown. It can be run again, since clearing the buckets and adding the
// entries rewrites every link.
void Item_SetupKeywordHash(void)
{
    memset(itemParseKeywordHash, 0, sizeof(itemParseKeywordHash));
    for (int i = 0; itemParseKeywords[i].keyword; i++)
    {
        KeywordHash_Add(itemParseKeywordHash, &itemParseKeywords[i]);
    }
}

// ---- menu keywords

#define MENU_ARG(rec) menuDef_t* menu = (menuDef_t*)(rec)

static kboolean MenuParse_name(void* rec, int handle)
{
    MENU_ARG(rec);
    return PC_String_Field(handle, &menu->window.name);
}

static kboolean MenuParse_fullscreen(void* rec, int handle)
{
    MENU_ARG(rec);
    return PC_Int_Parse(handle, &menu->fullScreen);
}

static kboolean MenuParse_rect(void* rec, int handle)
{
    MENU_ARG(rec);
    // Menus write rect itself while items write rectClient. For a fullscreen menu the value is
    // replaced in Menu_PostParse, whatever the order of the keywords.
    return PC_Rect_Parse(handle, &menu->window.rect);
}

static kboolean MenuParse_style(void* rec, int handle)
{
    MENU_ARG(rec);
    return PC_Int_Parse(handle, &menu->window.style);
}

static kboolean MenuParse_visible(void* rec, int handle)
{
    MENU_ARG(rec);
    return Parse_Visible(handle, &menu->window.flags);
}

static kboolean MenuParse_onOpen(void* rec, int handle)
{
    MENU_ARG(rec);
    return PC_Script_Parse(handle, &menu->onOpen);
}

static kboolean MenuParse_onClose(void* rec, int handle)
{
    MENU_ARG(rec);
    return PC_Script_Parse(handle, &menu->onClose);
}

static kboolean MenuParse_onTimeout(void* rec, int handle)
{
    MENU_ARG(rec);
    // The time comes first and the script after it, as in onTimeout 5000 { ... }. If the script
    // fails, the time has already been stored.
    if (!PC_Int_Parse(handle, &menu->timeout))
    {
        return kfalse;
    }
    return PC_Script_Parse(handle, &menu->onTimeout);
}

static kboolean MenuParse_onESC(void* rec, int handle)
{
    MENU_ARG(rec);
    return PC_Script_Parse(handle, &menu->onESC);
}

static kboolean MenuParse_onEnter(void* rec, int handle)
{
    MENU_ARG(rec);
    return PC_Script_Parse(handle, &menu->onEnter);
}

static kboolean MenuParse_border(void* rec, int handle)
{
    MENU_ARG(rec);
    return PC_Int_Parse(handle, &menu->window.border);
}

static kboolean MenuParse_borderSize(void* rec, int handle)
{
    MENU_ARG(rec);
    return PC_Float_Parse(handle, &menu->window.borderSize);
}

static kboolean MenuParse_backcolor(void* rec, int handle)
{
    MENU_ARG(rec);
    return Parse_ColorComponents(handle, menu->window.backColor, nullptr, 0);
}

static kboolean MenuParse_forecolor(void* rec, int handle)
{
    MENU_ARG(rec);
    return Parse_ColorComponents(handle, menu->window.foreColor, &menu->window.flags,
                                 WINDOW_FORECOLORSET);
}

static kboolean MenuParse_bordercolor(void* rec, int handle)
{
    MENU_ARG(rec);
    return Parse_ColorComponents(handle, menu->window.borderColor, nullptr, 0);
}

static kboolean MenuParse_focuscolor(void* rec, int handle)
{
    MENU_ARG(rec);
    // The pulse flag is set only after all four components were read, whereas forecolor sets its
    // flag with each component.
    if (!Parse_ColorComponents(handle, menu->focusColor, nullptr, 0))
    {
        return kfalse;
    }
    menu->window.flags |= WINDOW_FOCUSPULSE;
    return ktrue;
}

static kboolean MenuParse_disablecolor(void* rec, int handle)
{
    MENU_ARG(rec);
    return Parse_ColorComponents(handle, menu->disableColor, nullptr, 0);
}

static kboolean MenuParse_outlinecolor(void* rec, int handle)
{
    MENU_ARG(rec);
    return PC_Color_Parse(handle, &menu->window.outlineColor);
}

static kboolean MenuParse_background(void* rec, int handle)
{
    MENU_ARG(rec);
    return Parse_Background(handle, &menu->window.background);
}

static kboolean MenuParse_ownerdraw(void* rec, int handle)
{
    MENU_ARG(rec);
    return PC_Int_Parse(handle, &menu->window.ownerDraw);
}

static kboolean MenuParse_ownerdrawFlag(void* rec, int handle)
{
    MENU_ARG(rec);
    return Parse_OwnerDrawFlag(handle, &menu->window.ownerDrawFlags);
}

static kboolean MenuParse_outOfBounds(void* rec, int)
{
    MENU_ARG(rec);
    menu->window.flags |= WINDOW_OOB_CLICK;
    return ktrue;
}

static kboolean MenuParse_soundLoop(void* rec, int handle)
{
    MENU_ARG(rec);
    return PC_String_Field(handle, &menu->soundName);
}

// Reads one nested item block into a new pool record and appends it to the menu. Control passes
// back into Block_Parse with the item table, so an error inside an item is reported there and once
// more for the itemDef keyword of the menu.
static kboolean MenuParse_itemDef(void* rec, int handle)
{
    MENU_ARG(rec);
    if (menu->itemCount >= MAX_MENUITEMS)
    {
        // the block is read and dropped so its words do not become menu keywords
        PC_SourceError(handle, "menu has %i items; item skipped\n", MAX_MENUITEMS);
        PC_SkipBlock(handle);
        // Success is returned on purpose: the surplus item is lost but the rest of the menu still
        // loads.
        return ktrue;
    }
    itemDef_t* item = (itemDef_t*)UI_Alloc(sizeof(itemDef_t));
    if (!item)
    {
        PC_SourceError(handle, "UI item pool exhausted; menu was not loaded");
        return kfalse;
    }
    Item_Init(item);
    if (!Item_Parse(handle, item))
    {
        return kfalse;
    }
    // The parent is linked after the block has been read, so item keyword handlers must not count
    // on it. The item joins the array only when its block succeeded, so the menu never points to a
    // half-read item.
    item->parent = menu;
    menu->items[menu->itemCount++] = item;

    // List boxes start at the top with the first row chosen, whatever their keywords left in the
    // cursor fields.
    if (item->type == ITEM_TYPE_LISTBOX)
    {
        item->cursorPos = 0;
        if (item->typeData && item->typeDataKind == ITEM_DATA_LISTBOX)
        {
            listBoxDef_t* list = (listBoxDef_t*)item->typeData;
            list->cursorPos = 0;
            list->startPos = 0;
        }
    }
    // Done after the whole block is read, because the tooltip text, its alignment and the item's
    // rectangle may come in any order.
    if (item->toolTipData)
    {
        Tooltip_ComputePosition(item);
    }
    // Copies the item's script to the menu's key slot. This takes effect only for items that
    // follow itemHotkeyMode in the file, and of two items with the same key the later one wins.
    if (menu->itemHotkeyMode && UI_KeyFitsTable(item->hotkey))
    {
        menu->onKey[item->hotkey] = String_Alloc(item->onKey);
    }
    return ktrue;
}

static kboolean MenuParse_cinematic(void* rec, int handle)
{
    MENU_ARG(rec);
    return PC_String_Field(handle, &menu->window.cinematicName);
}

static kboolean MenuParse_popup(void* rec, int)
{
    MENU_ARG(rec);
    menu->window.flags |= WINDOW_POPUP;
    return ktrue;
}

static kboolean MenuParse_fadeClamp(void* rec, int handle)
{
    MENU_ARG(rec);
    return PC_Float_Parse(handle, &menu->fadeClamp);
}

static kboolean MenuParse_fadeCycle(void* rec, int handle)
{
    MENU_ARG(rec);
    return PC_Int_Parse(handle, &menu->fadeCycle);
}

static kboolean MenuParse_fadeAmount(void* rec, int handle)
{
    MENU_ARG(rec);
    return PC_Float_Parse(handle, &menu->fadeAmount);
}

// The range is tested before the key is used as an index into onKey. The failed case returns
// without reading the script, which is fine as the whole menu fails with it.
static kboolean MenuParse_keyScript(menuDef_t* menu, int handle, int key)
{
    if (!UI_KeyFitsTable(key))
    {
        PC_SourceError(handle, "key %i has no script slot\n", key);
        return kfalse;
    }
    return PC_Script_Parse(handle, &menu->onKey[key]);
}

static kboolean MenuParse_execKey(void* rec, int handle)
{
    MENU_ARG(rec);
    char keyname;
    if (!PC_Char_Parse(handle, &keyname))
    {
        return kfalse;
    }
    // Converted as unsigned for the same reason as in the item's execKey: a character above 127
    // must not turn into a negative index.
    return MenuParse_keyScript(menu, handle, (unsigned char)keyname);
}

// Takes the key as a number, for keys that cannot be written as a single character. Negative and
// too large numbers are refused by MenuParse_keyScript.
static kboolean MenuParse_execKeyInt(void* rec, int handle)
{
    MENU_ARG(rec);
    int key;
    if (!PC_Int_Parse(handle, &key))
    {
        return kfalse;
    }
    return MenuParse_keyScript(menu, handle, key);
}

static kboolean MenuParse_drawAlwaysOnTop(void* rec, int)
{
    MENU_ARG(rec);
    menu->window.flags |= WINDOW_DRAWALWAYSONTOP;
    return ktrue;
}

static kboolean MenuParse_modal(void* rec, int)
{
    MENU_ARG(rec);
    menu->window.flags |= WINDOW_MODAL;
    return ktrue;
}

static kboolean MenuParse_itemHotkeyMode(void* rec, int handle)
{
    MENU_ARG(rec);
    return PC_Int_Parse(handle, &menu->itemHotkeyMode);
}

// The same layout and closing entry as the item table. Names such as rect or style may occur in
// both, because each block kind searches its own buckets.
static keywordHash_t menuParseKeywords[] = {
    {"name", MenuParse_name, nullptr},
    {"fullscreen", MenuParse_fullscreen, nullptr},
    {"rect", MenuParse_rect, nullptr},
    {"style", MenuParse_style, nullptr},
    {"visible", MenuParse_visible, nullptr},
    {"onOpen", MenuParse_onOpen, nullptr},
    {"onClose", MenuParse_onClose, nullptr},
    {"onTimeout", MenuParse_onTimeout, nullptr},
    {"onESC", MenuParse_onESC, nullptr},
    {"onEnter", MenuParse_onEnter, nullptr},
    {"border", MenuParse_border, nullptr},
    {"borderSize", MenuParse_borderSize, nullptr},
    {"backcolor", MenuParse_backcolor, nullptr},
    {"forecolor", MenuParse_forecolor, nullptr},
    {"bordercolor", MenuParse_bordercolor, nullptr},
    {"focuscolor", MenuParse_focuscolor, nullptr},
    {"disablecolor", MenuParse_disablecolor, nullptr},
    {"outlinecolor", MenuParse_outlinecolor, nullptr},
    {"background", MenuParse_background, nullptr},
    {"ownerdraw", MenuParse_ownerdraw, nullptr},
    {"ownerdrawFlag", MenuParse_ownerdrawFlag, nullptr},
    {"outOfBoundsClick", MenuParse_outOfBounds, nullptr},
    {"soundLoop", MenuParse_soundLoop, nullptr},
    {"itemDef", MenuParse_itemDef, nullptr},
    {"cinematic", MenuParse_cinematic, nullptr},
    {"popup", MenuParse_popup, nullptr},
    {"fadeClamp", MenuParse_fadeClamp, nullptr},
    {"fadeCycle", MenuParse_fadeCycle, nullptr},
    {"fadeAmount", MenuParse_fadeAmount, nullptr},
    {"execKey", MenuParse_execKey, nullptr},
    {"execKeyInt", MenuParse_execKeyInt, nullptr},
    {"alwaysontop", MenuParse_drawAlwaysOnTop, nullptr},
    {"modal", MenuParse_modal, nullptr},
    {"itemHotkeyMode", MenuParse_itemHotkeyMode, nullptr},
    {nullptr, nullptr, nullptr},
};

static keywordHash_t* menuParseKeywordHash[KEYWORDHASH_SIZE];

void Menu_SetupKeywordHash(void)
{
    memset(menuParseKeywordHash, 0, sizeof(menuParseKeywordHash));
    for (int i = 0; menuParseKeywords[i].keyword; i++)
    {
        KeywordHash_Add(menuParseKeywordHash, &menuParseKeywords[i]);
    }
}

// ---- blocks

typedef struct
{
    keywordHash_t** hash;
    const char* endOfFile;
    const char* unknown;
    const char* failed;
    // Set for menus only. An item is read inside the menu's itemDef keyword, so the menu's own
    // check right after that keyword covers what the item allocated.
    bool checkPool;
} blockSyntax_t;

static const blockSyntax_t menuBlock = {menuParseKeywordHash, "end of file inside menu\n",
                                        "unknown menu keyword %s", "couldn't parse menu keyword %s",
                                        true};
static const blockSyntax_t itemBlock = {itemParseKeywordHash, "end of file inside menu item\n",
                                        "unknown menu item keyword %s",
                                        "couldn't parse menu item keyword %s", false};

// Reads an opening brace, then hands each word to its handler, which consumes the arguments so
// that the next token is a keyword again. It returns ktrue at the closing brace and kfalse at the
// first failed handler or at the end of the file.
static kboolean Block_Parse(int handle, void* record, const blockSyntax_t* syntax)
{
    pc_token_t token;
    if (!trap_PC_ReadToken(handle, &token) || token.string[0] != '{')
    {
        return kfalse;
    }
    for (;;)
    {
        // Handlers read with tokens of their own, so this one still holds the keyword when a
        // failure is reported below.
        memset(&token, 0, sizeof(token));
        if (!trap_PC_ReadToken(handle, &token))
        {
            PC_SourceError(handle, "%s", syntax->endOfFile);
            return kfalse;
        }
        token.string[sizeof(token.string) - 1] = '\0';
        if (token.string[0] == '}')
        {
            return ktrue;
        }
        keywordHash_t* key = KeywordHash_Find(syntax->hash, token.string);
        if (!key)
        {
            UI_ParseReport(handle, syntax->unknown, token.string);
            // An unknown word does not fail the block. Its arguments are not known either, so they
            // are looked up as keywords next and may each be reported in turn.
            continue;
        }
        if (!key->func(record, handle))
        {
            UI_ParseReport(handle, syntax->failed, token.string);
            return kfalse;
        }
        // Checked after each keyword because the string handlers do not look for a full pool
        // themselves. The menu is given up here rather than kept with missing texts or items.
        if (syntax->checkPool && UI_OutOfMemory())
        {
            PC_SourceError(handle, "UI pool exhausted; menu was not loaded");
            return kfalse;
        }
    }
}

kboolean Menu_Parse(int handle, menuDef_t* menu)
{
    return Block_Parse(handle, menu, &menuBlock);
}

kboolean Item_Parse(int handle, itemDef_t* item)
{
    return Block_Parse(handle, item, &itemBlock);
}

void Menu_PostParse(menuDef_t* menu)
{
    if (!menu)
    {
        return;
    }
    // A fullscreen menu covers the whole 640 by 480 canvas. This is done after parsing so that it
    // holds wherever rect and fullscreen stood in the file, and before the position update, which
    // then starts from the final rectangle.
    if (menu->fullScreen)
    {
        menu->window.rect.x = 0;
        menu->window.rect.y = 0;
        menu->window.rect.w = 640;
        menu->window.rect.h = 480;
    }
    Menu_UpdatePosition(menu);
}

// Reads one menu into the next free slot of Menus. The name or keyword in front of the block must
// already be consumed, since the next token has to be the opening brace.
void Menu_New(int handle)
{
    if (menuCount >= MAX_MENUS)
    {
        PC_SourceError(handle, "%i menus loaded; menu skipped\n", MAX_MENUS);
        // Skipping the braces keeps the caller in step, so whatever follows this menu in the file
        // is still read from its beginning.
        PC_SkipBlock(handle);
        return;
    }
    menuDef_t* menu = &Menus[menuCount];
    Menu_Init(menu);
    if (!Menu_Parse(handle, menu))
    {
        return;
    }
    Menu_PostParse(menu);
    // Counting comes last: a menu that failed above leaves its slot to the next one, which runs
    // Menu_Init on it again.
    menuCount++;
}
