// Popup messages: a stack of small lines at the top left (the head of the waiting list on
// top, then the old list fading below it) and one big line at a time lower down. Items
// come from two fixed pools and move between intrusive lists; nothing is allocated.
#include <cstring>

#include "cg_hud.h"

// Queues short event lines with icons and shows them one after another, so a burst of messages
// does not flash past at once. CG_AddPMItem and CG_AddPMItemBig take a pool entry and append it to
// a waiting list, whose head is the line on show. CG_UpdatePMLists moves the heads on by cg.time,
// and the draw methods then read the lists without changing them. CG_InitPM empties pools and
// lists together, and CG_InitPMGraphics must run before an item relies on its type's icon. An
// entry is on one list at most, and inuse tells whether the pool may hand it out.
cg_hud_media_t cgHudMedia;

namespace
{
const int kSmallPoolSize = 32;
const int kBigPoolSize = 8;
const int kSmallStep = 1000; // a waiting small popup replaces the head after this long
// Agrees with the fade in VKR_DrawPMItems: 1000 + 2000 ms at full strength, then 2500 ms down to
// nothing at 0.0004 per ms, which ends at 5500.
const int kSmallLife = 5500; // a small popup is gone this long after it started showing
const int kBigStep = 2500;   // a waiting big popup replaces the head after this long
const int kBigLife = 7000;   // a lone big popup is gone this long after it started showing
const int kOldLinesShown = 4;
const int kChannelAuto = 0;

vkr_popup_draw_item_t smallPool[kSmallPoolSize];
vkr_popup_draw_item_t bigPool[kBigPoolSize];
vkr_popup_draw_item_t* waitingList;
// Newest first: an item joins at the front when it leaves the waiting list, so start times fall
// from head to tail.
vkr_popup_draw_item_t* oldList;
vkr_popup_draw_item_t* waitingListBig;

bool popupOffsetReady;
float popupOffset;
float popupBottom;

// Marks the entry free and cuts its link. The caller must already have taken it out of its list,
// or the rest of that list is lost.
void freeItem(vkr_popup_draw_item_t* item)
{
    item->inuse = 0;
    item->next = nullptr;
}

// Hands out a free entry, or takes back the tail of the old list when the pool is full. The entry
// is on no list and not yet marked in use, so a caller may still give up on it.
vkr_popup_draw_item_t* takeSmallItem(void)
{
    for (vkr_popup_draw_item_t& item : smallPool)
        if (!item.inuse)
            return &item;
    // the oldest item of the old list is the last one
    vkr_popup_draw_item_t** link = &oldList;
    // With all 32 entries waiting there is nothing to take back, and the new message is dropped
    // rather than one still to be shown.
    if (!*link)
        return nullptr;
    while ((*link)->next)
        link = &(*link)->next;
    vkr_popup_draw_item_t* item = *link;
    *link = nullptr;
    freeItem(item);
    return item;
}

// the text with a line break added; control characters other than line breaks dropped
void consoleEcho(const char* text, char* out, size_t size)
{
    size_t n = 0;
    // The loop stops two bytes short to leave room for the line break and the terminator. Bytes
    // are read unsigned so that those above 127 are kept.
    for (const unsigned char* c = (const unsigned char*)text; *c && n + 2 < size; c++)
        if ((*c >= 32 && *c != 127) || *c == '\n')
            out[n++] = (char)*c;
    out[n++] = '\n';
    out[n] = 0;
}

void appendTo(vkr_popup_draw_item_t** list, vkr_popup_draw_item_t* item)
{
    item->next = nullptr;
    while (*list)
        list = &(*list)->next;
    *list = item;
}

void playBigPopupSound(const vkr_popup_draw_item_t* item)
{
    if (!cg.snap)
        return;
    sfxHandle_t sound = item->type == PM_RANK    ? cgHudMedia.sndRankUp
                        : item->type == PM_SKILL ? cgHudMedia.sndSkillUp
                                                 : 0;
    if (sound)
        trap_S_StartSound(nullptr, cg.snap->ps.clientNum, kChannelAuto, sound);
}

// --- drawing through the renderer

void apiColor(const float* rgba)
{
    trap_R_SetColor(rgba);
}

void apiPic(float x, float y, float w, float h, qhandle_t shader)
{
    CG_DrawPic(x, y, w, h, shader);
}

void apiPaint(float x, float y, float scale, const float* color, const char* text,
              const fontInfo_t* font)
{
    CG_Text_Paint_Ext(x, y, scale, scale, color, text, 0, 0, 0, font);
}

// Full strength up to start plus hold, then a straight fall by rate per ms, held at 0. A small
// line started at 0 has a hold of 3000, so time 4250 gives 1 - 0.0004 * 1250 = 0.5.
float popupAlpha(int time, int start, int hold, float rate)
{
    long long fadeStart = (long long)start + hold; // a start near the clock's end
    if (time <= fadeStart)
        return 1.0f;
    float alpha = 1.0f - rate * (float)(time - fadeStart);
    return alpha < 0 ? 0 : alpha;
}

float keepBelowFireteam(float y)
{
    return CG_VKRFireteamTextY(y);
}
} // namespace

void CG_InitPM(void)
{
    std::memset(smallPool, 0, sizeof(smallPool));
    std::memset(bigPool, 0, sizeof(bigPool));
    waitingList = nullptr;
    oldList = nullptr;
    waitingListBig = nullptr;
}

void CG_InitPMGraphics(void)
{
    // Indexed by popup type, so the order matters, and it needs a name for each index below
    // PM_IMAGE_COUNT: a gap would pass null to the renderer.
    static const char* const images[PM_IMAGE_COUNT] = {
        "gfx/limbo/cm_dynamite", "sprites/voiceChat", "sprites/voiceChat", "gfx/hud/pm_death",
        "sprites/voiceChat",     "sprites/objective", "sprites/voiceChat", "sprites/voiceChat"};
    for (int i = 0; i < PM_IMAGE_COUNT; i++)
        cgHudMedia.pmImages[i] = trap_R_RegisterShaderNoMip(images[i]);
    cgHudMedia.pmImageAlliesConstruct = trap_R_RegisterShaderNoMip("gfx/hud/pm_constallied");
    cgHudMedia.pmImageAxisConstruct = trap_R_RegisterShaderNoMip("gfx/hud/pm_constaxis");
    cgHudMedia.pmImageAlliesMine = trap_R_RegisterShaderNoMip("gfx/hud/pm_mineallied");
    cgHudMedia.pmImageAxisMine = trap_R_RegisterShaderNoMip("gfx/hud/pm_mineaxis");
    cgHudMedia.hintKey = trap_R_RegisterShaderNoMip("gfx/hud/keyboardkey_old");
}

void CG_AddPMItem(int type, const char* message, qhandle_t shader)
{
    if (!message || !*message)
        return;
    if (type < 0 || type >= PM_NUM_TYPES)
    {
        CG_Printf("Invalid popup type: %d\n", type);
        return;
    }
    vkr_popup_draw_item_t* item = takeSmallItem();
    if (!item)
        return;
    item->shader = shader ? shader : cgHudMedia.pmImages[type];
    K_strncpyz(item->message, message, sizeof(item->message));
    size_t len = std::strlen(item->message);
    if (len && item->message[len - 1] == '\n')
        item->message[len - 1] = 0;
    // the console gets the whole text; server text loses its control characters there
    char echo[sizeof(item->message) + 1];
    consoleEcho(item->message, echo, sizeof(echo));
    trap_Print(echo);
    // The popup keeps just the first line: a text of two lines prints both on the console and
    // shows the first.
    char* lineEnd = std::strchr(item->message, '\n');
    if (lineEnd)
        *lineEnd = 0;
    if (!item->message[0])
    {
        freeItem(item);
        return;
    }
    item->type = type;
    item->inuse = 1;
    // An item that shows at once gets its start time here; one behind others gets it in
    // CG_UpdatePMLists when it becomes the head.
    if (!waitingList)
        item->time = cg.time;
    appendTo(&waitingList, item);
}

void CG_AddPMItemBig(int type, const char* message, qhandle_t shader)
{
    vkr_popup_draw_item_t* item = nullptr;
    for (vkr_popup_draw_item_t& candidate : bigPool)
        if (!candidate.inuse)
        {
            item = &candidate;
            break;
        }
    // No entry is taken back from the big list: with all 8 in use the new popup is dropped.
    if (!item)
        return;
    bool inRange = type >= 0 && type < PM_IMAGE_COUNT;
    item->shader = shader ? shader : (inRange ? cgHudMedia.pmImages[type] : 0);
    item->type = type;
    item->inuse = 1;
    item->next = nullptr;
    K_strncpyz(item->message, message ? message : "", sizeof(item->message));
    bool first = waitingListBig == nullptr;
    appendTo(&waitingListBig, item);
    // The sound goes with the showing, not the queueing, so a popup that waits plays it on
    // reaching the head.
    if (first)
    {
        item->time = cg.time;
        playBigPopupSound(item);
    }
}

// the head times are summed wide: a popup started near the clock's end keeps its second
void CG_UpdatePMLists(void)
{
    vkr_popup_draw_item_t* head = waitingList;
    if (head && cg.time > (long long)head->time + kSmallStep)
    {
        // With another waiting, the head gives way after 1000 ms and keeps its start time in the
        // old list; a lone head stays up to 5500 ms. Started at 10000, it can be replaced from
        // 11001 and is freed from 15501.
        if (head->next)
        {
            waitingList = head->next;
            waitingList->time = cg.time;
            head->next = oldList;
            oldList = head;
        }
        else if (cg.time > (long long)head->time + kSmallLife)
        {
            waitingList = nullptr;
            freeItem(head);
        }
    }

    for (vkr_popup_draw_item_t** link = &oldList; *link; link = &(*link)->next)
    {
        // Everything behind an expired item started earlier, so the whole tail goes at once.
        if (cg.time > (long long)(*link)->time + kSmallLife)
        {
            vkr_popup_draw_item_t* item = *link;
            *link = nullptr;
            while (item)
            {
                vkr_popup_draw_item_t* next = item->next;
                freeItem(item);
                item = next;
            }
            // The link is now null and the loop's step would read through it.
            break;
        }
    }

    vkr_popup_draw_item_t* big = waitingListBig;
    if (big && cg.time > (long long)big->time + kBigStep)
    {
        if (big->next)
        {
            waitingListBig = big->next;
            waitingListBig->time = cg.time;
            playBigPopupSound(waitingListBig);
            freeItem(big);
        }
        else if (cg.time > (long long)big->time + kBigLife)
        {
            waitingListBig = nullptr;
            freeItem(big);
        }
    }
}

void VKR_DrawPMItems(int aspect, int respawns, int time, const vkr_popup_draw_item_t* waiting,
                     const vkr_popup_draw_item_t* old, const vkr_popup_draw_api_t* api)
{
    if (!waiting || !api)
        return;
    float y = aspect == 1 ? -16.67f : (aspect == 2 ? -70.0f : 10.0f);
    if (respawns >= 0)
        y -= 20;
    const vkr_popup_draw_item_t* lines[1 + kOldLinesShown];
    int count = 0;
    lines[count++] = waiting;
    for (const vkr_popup_draw_item_t* item = old; item && count < 1 + kOldLinesShown;
         item = item->next)
        lines[count++] = item;

    bool offsetReady = false;
    float offset = 0;
    for (int i = 0; i < count; i++, y += 14)
    {
        const vkr_popup_draw_item_t* item = lines[i];
        float alpha = popupAlpha(time, item->time, api->duration + 2000, 0.0004f);
        float color[4] = {1, 1, 1, alpha};
        if (!offsetReady)
        {
            // Worked out for the first line and used for all, so the lines keep their spacing of
            // 14 when they are pushed down.
            offset = api->clearBelow ? api->clearBelow(y) - y : 0;
            offsetReady = true;
        }
        float top = y + offset;
        api->color(color);
        api->pic(4, top, 12, 12, item->shader);
        api->color(nullptr);
        if (api->bottom && top + 12 > *api->bottom)
            *api->bottom = top + 12;
        api->paint(18, top + 12, 0.2f, color, item->message, api->font);
    }
    popupOffsetReady = offsetReady;
    popupOffset = offset;
}

void VKR_DrawPMItemsBig(int aspect, int time, const vkr_popup_draw_item_t* waiting,
                        const vkr_popup_draw_api_t* api)
{
    if (!waiting || !api)
        return;
    float y = aspect == 1 ? 414.67f : (aspect == 2 ? 468.0f : 388.0f);
    float alpha = popupAlpha(time, waiting->time, api->duration + 3500, 0.001f);
    float color[4] = {1, 1, 1, alpha};
    api->color(color);
    api->pic(4, y, 12, 12, waiting->shader);
    api->color(nullptr);
    api->paint(18, y + 12, 0.22f, color, waiting->message, api->font);
}

void CG_DrawPMItems(void)
{
    // Cleared first because VKR_DrawPMItems can only move it further down.
    popupBottom = 0;
    popupOffset = 0;
    popupOffsetReady = false;
    int saved = vkr_uiCoordinates;
    vkr_uiCoordinates = 1;
    vkr_popup_draw_api_t api = {
        apiColor, apiPic, apiPaint, kSmallStep, &cgs.limboFont2, keepBelowFireteam, &popupBottom};
    int respawns = cg.snap ? cg.snap->ps.persistant[PERS_RESPAWNS_LEFT] : -1;
    VKR_DrawPMItems(CG_HudAspectMode(), respawns, cg.time, waitingList, oldList, &api);
    vkr_uiCoordinates = saved;
}

void CG_DrawPMItemsBig(void)
{
    int saved = vkr_uiCoordinates;
    vkr_uiCoordinates = 1;
    vkr_popup_draw_api_t api = {apiColor,        apiPic,  apiPaint, kBigStep,
                                &cgs.limboFont2, nullptr, nullptr};
    VKR_DrawPMItemsBig(CG_HudAspectMode(), cg.time, waitingListBig, &api);
    vkr_uiCoordinates = saved;
}

float CG_PopupMessageBottom(void)
{
    return popupBottom;
}

int CG_TimeForPopup(int)
{
    return 1000;
}

int CG_TimeForBigPopup(int)
{
    return 2500;
}

int CG_PopupDuration(void)
{
    return 1000;
}

int CG_PopupBigDuration(void)
{
    return 2500;
}

void CG_DrawKeyHint(rectDef_t*, const char*) {}

// Carries the panel's lower edge from the widget's coordinates to screen pixels, then into the
// popup coordinates by undoing their origin and scale. An edge at pixel 240 with origin 0 and unit
// 2 gives 120; the larger of that and y is returned.
float CG_VKRFireteamTextY(float y)
{
    float height = CG_VKRFireteamHeight();
    if (height <= 0)
        return y;
    cg_hud_widget_scope_t previous;
    int saved = vkr_uiCoordinates;
    vkr_uiCoordinates = 0;
    bool open = CG_HudWidgetBegin(&previous, CG_HUD_WIDGET_FIRETEAM, 8, 8, CG_VKRFireteamWidth(),
                                  height, 0) != 0;
    if (!open)
    {
        CG_HudWidgetEnd(&previous);
        vkr_uiCoordinates = saved;
        return y;
    }
    float px = 0, bottom = height + 16, pw = 0, ph = 0;
    CG_AdjustFrom640(&px, &bottom, &pw, &ph);
    CG_HudWidgetEnd(&previous);

    vkr_uiCoordinates = 1;
    float ox = 0, originY = 0, unitW = 0, unitH = 1;
    CG_AdjustFrom640(&ox, &originY, &unitW, &unitH);
    vkr_uiCoordinates = saved;
    if (unitH <= 0)
        return y;
    float below = (bottom - originY) / unitH;
    return below > y ? below : y;
}

const vkr_popup_draw_item_t* CG_PMWaitingList(void)
{
    return waitingList;
}

const vkr_popup_draw_item_t* CG_PMOldList(void)
{
    return oldList;
}

const vkr_popup_draw_item_t* CG_PMWaitingListBig(void)
{
    return waitingListBig;
}
