// Owner draws that show pictures, previews, cinematics and multi-line texts: handicap and
// effects, map and campaign previews with their labels, the cinematic family, team logos,
// crosshair, key-bind prompt, briefing pictures and the wrapped description texts.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "ui_local.h"

// Positions on the command map are in texels of a 1024 wide picture; dividing by this gives
// texture coordinates. A preview shows a window of 650 texels.
#define UI_COMMAND_MAP_TEXELS 1024.0f
#define UI_PREVIEW_WINDOW     650.0f
#define UI_CINEMATIC_FLAGS    10
#define UI_MULTILINE_BUFFER   1024

// Ordered from handicap 100 down in steps of 5, so the index is 20 - handicap / 5. "None" stands
// for 100.
static const char* const handicapValues[20] = {"None", "95", "90", "85", "80", "75", "70",
                                               "65",   "60", "55", "50", "45", "40", "35",
                                               "30",   "25", "20", "15", "10", "5"};

uiTeamInfo_t uiTeamList[UI_MAX_TEAMS];
uiAliasInfo_t uiAliasList[UI_MAX_ALIASES];

static qhandle_t UnknownMap(void)
{
    return trap_R_RegisterShaderNoMip("levelshots/unknownmap");
}

static void DrawPicInColor(float x, float y, float w, float h, qhandle_t shader, const float* color)
{
    // The renderer's colour stays set until changed, so it is put back to the default afterwards;
    // otherwise later pictures would be tinted.
    trap_R_SetColor(color);
    UI_DrawHandlePic(x, y, w, h, shader);
    trap_R_SetColor(nullptr);
}

// ---- handicap and effects

// the cvar "handicap" held to 5..100; a value that is no number counts as the lowest
int UI_HandicapValue(void)
{
    int h = UI_FloatToInt(Com_Clamp(5, 100, trap_Cvar_VariableValue("handicap")));
    return h < 5 ? 5 : h;
}

const char* UI_HandicapText(void)
{
    // The value is held to 5..100, which keeps the index in 0..19. 100 gives 0 and "None", 97
    // gives 20 - 19 = 1 and "95", and 5 gives 19 and "5".
    return handicapValues[20 - UI_HandicapValue() / 5];
}

static void DrawEffects(float x, float y)
{
    const cachedAssets_t* a = &uiInfo.uiDC.Assets;
    // An index outside the seven colours is drawn as the first one, but the stored value is not
    // corrected.
    int c = uiInfo.effectsColor >= 0 && uiInfo.effectsColor < 7 ? uiInfo.effectsColor : 0;
    UI_DrawHandlePic(x, y, 128, 8, a->fxBasePic);
    // The marker sits on the base bar at 16 units per colour, starting 8 in: colour 3 is drawn at
    // x + 56.
    UI_DrawHandlePic(x + c * 16 + 8, y, 16, 12, a->fxPic[c]);
}

// ---- campaigns

// the current campaign ("ui_currentCampaign"); an index outside the list is reset to 0
static campaignInfo_t* CurrentCampaign(void)
{
    int c = ui_currentCampaign.integer;
    // Both the cvar and its local copy are reset, so further calls in the same frame agree. The
    // result is null only when the campaign list is empty, and callers have to check for that.
    if (c < 0 || c >= uiInfo.campaignCount)
    {
        trap_Cvar_Set("ui_currentCampaign", "0");
        ui_currentCampaign.integer = 0;
        c = 0;
    }
    return c < uiInfo.campaignCount ? &uiInfo.campaignList[c] : nullptr;
}

static void DrawCampaignMapPreview(float x, float y, float w, float h, int slot)
{
    campaignInfo_t* campaign = CurrentCampaign();
    mapInfo* map = campaign && slot < campaign->mapCount ? campaign->mapInfos[slot] : nullptr;
    // A levelShot of -1 means not yet registered. A failed registration leaves 0, which is not
    // tried again and shows the unknown map picture below.
    if (map && map->levelShot == -1)
    {
        map->levelShot = trap_R_RegisterShaderNoMip(map->imageName ? map->imageName : "");
    }
    UI_DrawHandlePic(x, y, w, h, map && map->levelShot > 0 ? map->levelShot : UnknownMap());
    // Maps beyond the campaign's progress are crossed out: with progress 2, slots 0 to 2 are plain
    // and slot 3 gets the cross, set in by 8 units on each side.
    if (campaign && campaign->progress < slot)
    {
        UI_DrawHandlePic(x + 8, y + 8, w - 16, h - 16,
                         trap_R_RegisterShaderNoMip("gfx/2d/friendlycross.tga"));
    }
}

// ---- multi-line texts

typedef struct
{
    bool starBreaks;         // a single '*' ends the line and is dropped
    bool doubleStarBreaks;   // "**" ends the line and is dropped
    bool widthWithoutLast;   // the alignment width stops before the break's last character
    bool firstLineAtTextY;   // else the first line is at the rectangle's top
    bool displayContextText; // measure and paint through the display context
} multilineStyle_t;

static int MultilineWidth(const multilineStyle_t* s, const char* text, float scale)
{
    // Measuring has to use the same text functions as painting in PaintMultilineText, or lines
    // would be wrapped for a font they are not drawn in.
    return s->displayContextText ? Text_Width(text, scale, 0)
                                 : Text_Width_Ext(text, scale, 0, UI_ActiveFont());
}

// how many characters at p end the line by themselves (0: none)
static int ForcedBreakLength(const multilineStyle_t* s, const char* p)
{
    // The pair is tested first so that "**" counts as one break. In a style with only starBreaks,
    // the same two characters are two breaks, the second giving an empty line.
    if (s->doubleStarBreaks && p[0] == '*' && p[1] == '*')
    {
        return 2;
    }
    return s->starBreaks && p[0] == '*' ? 1 : 0;
}

static bool IsBreakCharacter(char c)
{
    // The terminator counts as a break so that the last word of a text is completed like any
    // other.
    return c == ' ' || c == '\t' || c == '\n' || c == '\0';
}

// Wraps greedily: characters are added one at a time, the last possible break is remembered, and
// when the line grows wider than w it is cut at that break. With width 1 per character and w 6,
// "ab cd ef" passes the limit at 'e' and gives "ab cd" and "ef".
static void PaintMultilineText(const multilineStyle_t* s, float x, float y, float w, float text_x,
                               float text_y, float scale, vec4_t color, const char* text, int align,
                               int textStyle)
{
    const float lineHeight = (float)Text_Height_Ext(text, scale, 0, UI_ActiveFont()) + 5;
    float lineY = s->firstLineAtTextY ? text_y : 0;
    const char* p = text;
    char line[UI_MULTILINE_BUFFER];
    while (*p)
    {
        // breakLen, breakWidth and resume describe the last break found in this line: how much to
        // paint, how wide it is, and where the next line starts. Each way out of the inner loop
        // sets resume, which the outer loop relies on to move forward.
        int len = 0, breakLen = 0, width = 0, widthBefore = 0, breakWidth = 0;
        const char* resume = nullptr;
        line[0] = '\0';
        for (;;)
        {
            const int forced = ForcedBreakLength(s, p);
            // A break needs something in front of it, so spaces at the start of a line are kept as
            // text.
            if ((IsBreakCharacter(*p) || forced) && len > 0)
            {
                breakLen = len;
                // Only the alignment uses this width. With widthWithoutLast it leaves out the last
                // character before the break, so "ab" is aligned by the width of "a".
                breakWidth = s->widthWithoutLast ? widthBefore : width;
                resume = *p ? p + (forced ? forced : 1) : p;
            }
            if (*p == '\n' || *p == '\0' || forced)
            {
                if (breakLen == 0)
                {
                    resume = *p ? p + (forced ? forced : 1) : p; // an empty line
                }
                break;
            }
            // One byte of the buffer is reserved for the terminator, so a line holds at most 1023
            // characters.
            if (len == UI_MULTILINE_BUFFER - 1)
            {
                // as long as the buffer: cut at the last break, or where it stands
                if (breakLen == 0)
                {
                    breakLen = len;
                    breakWidth = width;
                    resume = p;
                }
                break;
            }
            line[len++] = *p == '\r' ? ' ' : *p;
            line[len] = '\0';
            p++;
            widthBefore = width;
            width = MultilineWidth(s, line, scale);
            // Without an earlier break the line goes on past w, so a single long word sticks out
            // of the rectangle instead of being split.
            if (width > w && breakLen > 0)
            {
                break;
            }
        }
        line[breakLen] = '\0';
        // text_x is the anchor: the left edge, the middle for align 1, or the right edge for align
        // 2. With text_x 100 and a width of 60, the line starts at 100, 70 or 40.
        float lineX = text_x;
        if (align == 1)
        {
            lineX -= breakWidth / 2.0f;
        }
        else if (align == 2)
        {
            lineX -= breakWidth;
        }
        if (breakLen > 0)
        {
            if (s->displayContextText)
            {
                Text_Paint(x + lineX, y + lineY, scale, color, line, 0, 0, textStyle);
            }
            else
            {
                Text_Paint_Ext(x + lineX, y + lineY, scale, scale, color, line, 0, 0, textStyle,
                               UI_ActiveFont());
            }
        }
        // Empty lines are not painted but still take their height, so blank lines in a text stay
        // visible as gaps.
        lineY += lineHeight;
        p = resume;
    }
}

// The initialisers follow the field order of multilineStyle_t. Briefings break only at white space
// and start at text_y; campaign texts also break at '*' and game type texts at "**", and both of
// these start at the top and use the display context's text functions.
static const multilineStyle_t briefingStyle = {false, false, true, true, false};
static const multilineStyle_t campaignDescriptionStyle = {true, false, false, false, true};
static const multilineStyle_t gametypeDescriptionStyle = {false, true, false, false, true};

static mapInfo* MapByIndex(int index)
{
    return index >= 0 && index < uiInfo.mapCount ? &uiInfo.mapList[index] : nullptr;
}

static const char* CampaignMapDescription(int slot)
{
    campaignInfo_t* campaign = CurrentCampaign();
    mapInfo* map = campaign && slot < campaign->mapCount ? campaign->mapInfos[slot] : nullptr;
    // A locked campaign, a map beyond the progress and an empty slot all give the same answer, so
    // the text does not reveal which one applies. Like the fallback below, it is never null, as
    // the painter needs.
    if (!campaign || !campaign->unlocked || campaign->progress < slot || !map)
    {
        return "No information is available for this region.";
    }
    return map->briefing && map->briefing[0] ? map->briefing : "^1No text supplied";
}

static const char* NetCampaignDescription(void)
{
    // The same index cvar points into the campaign list for game type 4 and into the map list for
    // the others. Type 5 takes the map's separate lmsbriefing text.
    const int index = ui_currentNetMap.integer;
    const char* text = nullptr;
    if (ui_netGameType.integer == 4)
    {
        if (index >= 0 && index < uiInfo.campaignCount)
        {
            text = uiInfo.campaignList[index].campaignDescription;
        }
    }
    else if (mapInfo* map = MapByIndex(index))
    {
        text = ui_netGameType.integer == 5 ? map->lmsbriefing : map->briefing;
    }
    return text && text[0] ? text : "^1No text supplied";
}

static const char* GametypeDescription(void)
{
    for (int i = 0; i < uiInfo.numGameTypes; i++)
    {
        // ui_netGameType holds a gtEnum value and not a list position, hence the search. The
        // description of the entry found is passed on unchecked, and the caller tests it for null
        // and empty.
        if (uiInfo.gameTypes[i].gtEnum == ui_netGameType.integer)
        {
            return uiInfo.gameTypes[i].gameTypeDescription;
        }
    }
    return "Unknown";
}

static mapInfo* CurrentLevelMap(void)
{
    char name[MAX_QPATH];
    trap_Cvar_VariableStringBuffer("mapname", name, sizeof(name));
    return UI_FindMapInfoByMapname(name);
}

// ---- map previews

typedef struct
{
    float x, y, w, h;
} previewRect_t;

static void DrawCommandMapWindow(const previewRect_t* r, float left, float top, float right,
                                 float bottom)
{
    float x = r->x, y = r->y, w = r->w, h = r->h;
    // Converts the rectangle from the 640 wide menu space to screen pixels, since
    // trap_R_DrawStretchPic takes those. The map window is given in texels and is not affected.
    UI_AdjustFrom640(&x, &y, &w, &h);
    trap_R_DrawStretchPic(x, y, w, h, left / UI_COMMAND_MAP_TEXELS, top / UI_COMMAND_MAP_TEXELS,
                          right / UI_COMMAND_MAP_TEXELS, bottom / UI_COMMAND_MAP_TEXELS,
                          uiInfo.campaignMap);
}

static void DrawPreviewMapLabel(const previewRect_t* r, float scale, const char* name, float x,
                                float y)
{
    if (!name)
    {
        return;
    }
    const float w = (float)Text_Width_Ext(name, scale, 0, UI_ActiveFont());
    float boxX = x, textX = x + 10;
    // The label stands to the right of the pin unless it would pass the preview's right edge. In a
    // preview from 0 to 200, a pin at 150 with a 60 wide name would end at 220, so the text moves
    // to 80 and its box covers 78 to 150.
    if (!(x + 10 + w <= r->x + r->w))
    {
        boxX = x - w - 12;
        textX = x - w - 10;
    }
    const vec4_t shadow = {0, 0, 0, 0.4f};
    UI_FillRect(boxX + 1, y - 6 + 1, w + 12, 12, shadow);
    UI_FillRect(boxX, y - 6, w + 12, 12, colorBlack);
    UI_DrawHandlePic(x - 8, y - 8, 16, 16, trap_R_RegisterShaderNoMip("gfx/loading/pin_neutral"));
    Text_Paint_Ext(textX, y + 3, scale, scale, colorWhite, name, 0, 0, 0, UI_ActiveFont());
}

// the index cvar of a preview, put back to 0 when outside the list (greater-only when strict)
static int PreviewIndex(vmCvar_t* cvar, const char* name, int capacity, int count,
                        bool capacityCounts)
{
    int index = cvar->integer;
    // With an empty list the result is still 0, which is no valid index then. Callers must compare
    // it with the count or go through MapByIndex.
    if (index < 0 || (capacityCounts && index >= capacity) || index >= count)
    {
        trap_Cvar_Set(name, "0");
        cvar->integer = 0;
        index = 0;
    }
    return index;
}

static bool PreviewIsCampaign(bool net, int* gameType)
{
    if (net)
    {
        *gameType = ui_netGameType.integer;
        // The two cvars differ in kind: ui_netGameType is the game type itself, while ui_gameType
        // is a position in uiInfo.gameTypes and has to be translated to its gtEnum. Type 4 is the
        // campaign mode.
        return *gameType == 4;
    }
    const int g = ui_gameType.integer;
    *gameType = g >= 0 && g < MAX_GAMETYPES ? uiInfo.gameTypes[g].gtEnum : -1;
    return *gameType == 4;
}

static void DrawMapPreview(const previewRect_t* r, float scale, bool net)
{
    int gameType = 0;
    const bool campaignMode = PreviewIsCampaign(net, &gameType);
    // Leaves before PreviewIndex is called, so a game type outside the table does not reset the
    // chosen map.
    if (!net && (ui_gameType.integer < 0 || ui_gameType.integer >= MAX_GAMETYPES))
    {
        UI_DrawHandlePic(r->x, r->y, r->w, r->h, UnknownMap());
        return;
    }
    vmCvar_t* cvar = net ? &ui_currentNetMap : &ui_currentMap;
    const char* name = net ? "ui_currentNetMap" : "ui_currentMap";
    const int count = campaignMode ? uiInfo.campaignCount : uiInfo.mapCount;
    const int index =
        PreviewIndex(cvar, name, campaignMode ? MAX_CAMPAIGNS : MAX_MAPS, count, true);
    // Reached only with an empty list, as PreviewIndex has already brought other values into
    // range.
    if (index >= count)
    {
        UI_DrawHandlePic(r->x, r->y, r->w, r->h, UnknownMap());
        return;
    }
    if (campaignMode)
    {
        const campaignInfo_t* c = &uiInfo.campaignList[index];
        // mapTC[0] is the left top and mapTC[1] the right bottom corner of the campaign's window.
        // A zero in either x counts as no window, and the unknown map picture is shown.
        if (c->mapTC[0][0] != 0 && c->mapTC[1][0] != 0)
        {
            DrawCommandMapWindow(r, c->mapTC[0][0], c->mapTC[0][1], c->mapTC[1][0], c->mapTC[1][1]);
            for (int m = 0; m < c->mapCount && m < MAX_MAPS_PER_CAMPAIGN; m++)
            {
                const mapInfo* map = c->mapInfos[m];
                if (!map)
                {
                    continue;
                }
                // The scale of 650 matches the picture when the corners of mapTC lie 650 texels
                // apart. A map 325 texels right of the left corner is then marked in the middle of
                // the preview.
                DrawPreviewMapLabel(r, scale, map->mapName,
                                    r->x + (map->mappos[0] - c->mapTC[0][0]) * r->w / 650.0f,
                                    r->y + (map->mappos[1] - c->mapTC[0][1]) * r->h / 650.0f);
            }
            return;
        }
        UI_DrawHandlePic(r->x, r->y, r->w, r->h, UnknownMap());
        return;
    }
    mapInfo* map = &uiInfo.mapList[index];
    // A map without a position on the command map, with a zero in either coordinate, shows its
    // level shot instead.
    if (map->mappos[0] != 0 && map->mappos[1] != 0)
    {
        float window[2][2];
        for (int k = 0; k < 2; k++)
        {
            // Centres the 650 wide window on the map and shifts it back inside the picture where
            // needed. Position 512 gives 187..837, 100 gives 0..650, and 900 would give 575..1225
            // and becomes 374..1024.
            float low = map->mappos[k] - UI_PREVIEW_WINDOW / 2;
            low = low > 0 ? low : 0;
            float high = low + UI_PREVIEW_WINDOW;
            if (high > UI_COMMAND_MAP_TEXELS)
            {
                high = UI_COMMAND_MAP_TEXELS;
                low = UI_COMMAND_MAP_TEXELS - UI_PREVIEW_WINDOW;
            }
            window[k][0] = low;
            window[k][1] = high;
        }
        // The first index of window is the axis and the second the end, while the function expects
        // left, top, right, bottom; hence the crossed order.
        DrawCommandMapWindow(r, window[0][0], window[1][0], window[0][1], window[1][1]);
        // Measured from the shifted window, so the pin stays on the map near the borders: position
        // 900 with a window from 374 lies at 526 / 650, about 81 percent of the width.
        DrawPreviewMapLabel(r, scale, map->mapName,
                            r->x + (map->mappos[0] - window[0][0]) * r->w / 650.0f,
                            r->y + (map->mappos[1] - window[1][0]) * r->h / 650.0f);
        return;
    }
    const qhandle_t shot =
        map->mapLoadName ? trap_R_RegisterShaderNoMip(va("levelshots/%s", map->mapLoadName)) : 0;
    UI_DrawHandlePic(r->x, r->y, r->w, r->h, shot > 0 ? shot : UnknownMap());
}

// ---- cinematics

// starts the cinematic on the handle -1, then runs and draws it; false when none plays
static bool RunCinematic(int* handle, const char* file, const previewRect_t* r)
{
    // The handle carries the state: -1 is not started, -2 is a failed start, and 0 or more is
    // playing. A failure is remembered so that the file is not opened again on each draw; setting
    // the handle back to -1 allows a new attempt.
    if (*handle == -1)
    {
        *handle = trap_CIN_PlayCinematic(file, 0, 0, 0, 0, UI_CINEMATIC_FLAGS);
        if (*handle < 0)
        {
            *handle = -2;
            return true; // nothing this time, the fallback from the next draw on
        }
    }
    if (*handle < 0)
    {
        return false;
    }
    // The cinematic was started with an empty rectangle, so its place has to be set before
    // drawing. Doing so on each draw lets it follow a moved or resized item.
    trap_CIN_RunCinematic(*handle);
    trap_CIN_SetExtents(*handle, (int)r->x, (int)r->y, (int)r->w, (int)r->h);
    trap_CIN_DrawCinematic(*handle);
    return true;
}

static void DrawMapCinematic(const previewRect_t* r, float scale, bool net)
{
    int gameType = 0;
    // A campaign index does not point into the map list, so campaign mode is left to the still
    // preview.
    if (PreviewIsCampaign(net, &gameType))
    {
        DrawMapPreview(r, scale, net);
        return;
    }
    vmCvar_t* cvar = net ? &ui_currentNetMap : &ui_currentMap;
    const int index = PreviewIndex(cvar, net ? "ui_currentNetMap" : "ui_currentMap", MAX_MAPS,
                                   uiInfo.mapCount, false);
    mapInfo* map = MapByIndex(index);
    if (!map || !map->mapLoadName)
    {
        DrawMapPreview(r, scale, net);
        return;
    }
    // The handle is stored with the map, so each map remembers its own state. The file name
    // matters only for a start. On false, a failed start is already recorded and the still preview
    // takes its place.
    if (!RunCinematic(&map->cinematic, va("%s.roq", map->mapLoadName), r))
    {
        DrawMapPreview(r, scale, net);
    }
}

static void DrawCampaignCinematic(const previewRect_t* r)
{
    campaignInfo_t* c = CurrentCampaign();
    if (!c || !c->campaignShortName)
    {
        return;
    }
    if (RunCinematic(&c->campaignCinematic, va("%s.roq", c->campaignShortName), r))
    {
        return;
    }
    // Registered at the first draw that needs it, once the cinematic is known not to play. The -1
    // marks a picture not yet asked for.
    if (c->campaignShot == -1)
    {
        c->campaignShot =
            trap_R_RegisterShaderNoMip(c->campaignShotName ? c->campaignShotName : "");
    }
    UI_DrawHandlePic(r->x, r->y, r->w, r->h, c->campaignShot > 0 ? c->campaignShot : UnknownMap());
}

// the movie list's preview, started again on every draw until a start fails
static void DrawPreviewCinematic(const previewRect_t* r)
{
    if (uiInfo.previewMovie < -1 || uiInfo.movieIndex < 0 || uiInfo.movieIndex >= uiInfo.movieCount)
    {
        return;
    }
    uiInfo.previewMovie = trap_CIN_PlayCinematic(va("%s.roq", uiInfo.movieList[uiInfo.movieIndex]),
                                                 0, 0, 0, 0, UI_CINEMATIC_FLAGS);
    if (uiInfo.previewMovie < 0)
    {
        uiInfo.previewMovie = -2;
        return;
    }
    // The handle is 0 or more here, so RunCinematic does not start anything and ignores the empty
    // file name.
    RunCinematic(&uiInfo.previewMovie, "", r);
}

// ---- teams

static uiTeamInfo_t* TeamByName(const char* name)
{
    for (int i = 0; i < uiInfo.teamCount; i++)
    {
        if (!K_stricmp(uiTeamList[i].teamName, name))
        {
            return &uiTeamList[i];
        }
    }
    return nullptr;
}

static uiTeamInfo_t* TeamByCvar(const char* cvar)
{
    char name[MAX_CVAR_VALUE_STRING];
    trap_Cvar_VariableStringBuffer(cvar, name, sizeof(name));
    uiTeamInfo_t* team = TeamByName(name);
    // An unknown name falls back to the first entry, so the result is never null. With an empty
    // team list that entry has no valid contents, which is why several callers check teamCount
    // first.
    return team ? team : &uiTeamList[0];
}

static void DrawTeamLogo(const previewRect_t* r, int ownerDraw, const float* color)
{
    // The odd numbers show the opponent and the even ones the player's team. 228 and 229 are the
    // plain icon, 230 and 231 the metal one, 232 and 233 the name.
    const bool opponent = ownerDraw == 229 || ownerDraw == 231 || ownerDraw == 233;
    uiTeamInfo_t* team = TeamByCvar(opponent ? "ui_opponentName" : "ui_teamName");
    // The three pictures are registered together at the first draw, and the flag keeps later draws
    // from repeating it. A team without an image name keeps the handles it has.
    if (!team->registered && team->imageName[0])
    {
        team->teamIcon = trap_R_RegisterShaderNoMip(team->imageName);
        team->teamIcon_Metal = trap_R_RegisterShaderNoMip(va("%s_metal", team->imageName));
        team->teamIcon_Name = trap_R_RegisterShaderNoMip(va("%s_name", team->imageName));
        team->registered = ktrue;
    }
    qhandle_t picture = team->teamIcon;
    if (ownerDraw == 230 || ownerDraw == 231)
    {
        picture = team->teamIcon_Metal;
    }
    else if (ownerDraw == 232 || ownerDraw == 233)
    {
        picture = team->teamIcon_Name;
    }
    DrawPicInColor(r->x, r->y, r->w, r->h, picture, color);
}

bool UI_TeamNameText(int ownerDraw, char* out, int size)
{
    // With no teams, out is left unwritten, so callers may use the text only after a true result.
    if (uiInfo.teamCount <= 0)
    {
        return false;
    }
    const uiTeamInfo_t* team = TeamByCvar(ownerDraw == 208 ? "ui_blueTeam" : "ui_redTeam");
    Com_sprintf(out, size, "%s: %s", ownerDraw == 208 ? "Blue" : "Red", team->teamName);
    return true;
}

void UI_TeamSlotText(int ownerDraw, char* out, int size)
{
    const bool blue = ownerDraw <= 214;
    const int slot = ownerDraw - (blue ? 209 : 214);
    const int value =
        UI_FloatToInt(trap_Cvar_VariableValue(va(blue ? "ui_blueteam%i" : "ui_redteam%i", slot)));
    const char* who = "";
    if (value < 1)
    {
        who = "Closed";
    }
    else if (value == 1)
    {
        who = "Human";
    }
    else if (uiInfo.aliasCount > 0)
    {
        // Values from 2 on select an alias, and one beyond the list shows the first. With owner
        // draw 217 and the value 4 in ui_redteam3, the text is "3. " followed by the name of alias
        // 2.
        const int alias = value - 2 < uiInfo.aliasCount ? value - 2 : 0;
        who = uiAliasList[alias].name;
    }
    Com_sprintf(out, size, "%i. %s", slot, who);
}

void UI_StopTeamCinematic(void)
{
    uiTeamInfo_t* team = TeamByCvar("ui_teamName");
    if (uiInfo.teamCount > 0 && team->cinematic >= 0)
    {
        trap_CIN_StopCinematic(team->cinematic);
    }
    // Also clears a remembered failure of -2, so the next draw tries to start the cinematic again.
    team->cinematic = -1;
}

static void DrawTeamCinematic(const previewRect_t* r)
{
    if (uiInfo.teamCount <= 0)
    {
        return;
    }
    uiTeamInfo_t* team = TeamByCvar("ui_teamName");
    if (team->cinematic >= -2)
    {
        RunCinematic(&team->cinematic, va("%s.roq", team->imageName), r);
        return;
    }
    UI_DrawHandlePic(r->x, r->y, r->w, r->h, team->teamIcon);
}

// a team-list cvar moved to the next or previous entry, skipping the named one
void UI_StepTeamCvar(const char* cvar, int direction, const char* skip)
{
    if (uiInfo.teamCount <= 0)
    {
        return;
    }
    char name[MAX_CVAR_VALUE_STRING];
    trap_Cvar_VariableStringBuffer(cvar, name, sizeof(name));
    uiTeamInfo_t* current = TeamByName(name);
    int i = current ? (int)(current - uiTeamList) : 0;
    for (int tries = 0; tries < uiInfo.teamCount; tries++)
    {
        // Adding teamCount keeps the left side of % from going negative: with 5 teams, a step back
        // from 0 gives (0 - 1 + 5) % 5 = 4. A name not in the list counts as entry 0.
        i = (i + direction + uiInfo.teamCount) % uiInfo.teamCount;
        // The skipped name is compared without regard to case. If it is the only one in the list,
        // the loop runs out and the cvar stays as it is.
        if (!skip || K_stricmp(uiTeamList[i].teamName, skip))
        {
            trap_Cvar_Set(cvar, uiTeamList[i].teamName);
            return;
        }
    }
}

// ---- crosshair

static void DrawCrosshair(const previewRect_t* r)
{
    if (uiInfo.currentCrosshair < 0 || uiInfo.currentCrosshair > 9)
    {
        uiInfo.currentCrosshair = 0;
    }
    // The size is held to 24..96, where 96 fills the item's width. A size of 48 gives half of it,
    // centred in the rectangle.
    float chosen = trap_Cvar_VariableValue("cg_crosshairSize");
    chosen = chosen < 24 ? 24 : (chosen > 96 ? 96 : chosen);
    const float size = r->w * chosen / 96.0f;
    const float x = r->x + (r->w - size) / 2, y = r->y + (r->h - size) / 2;
    const cachedAssets_t* a = &uiInfo.uiDC.Assets;
    trap_R_SetColor(uiInfo.xhairColor);
    UI_DrawHandlePic(x, y, size, size, a->crosshairShader[uiInfo.currentCrosshair]);
    // The second layer is drawn over the first with its own colour, and the colour is reset only
    // after both.
    trap_R_SetColor(uiInfo.xhairColorAlt);
    UI_DrawHandlePic(x, y, size, size, a->crosshairAltShader[uiInfo.currentCrosshair]);
    trap_R_SetColor(nullptr);
}

// ---- texts

const char* UI_KeyBindStatusText(void)
{
    return trap_TranslateString(Display_KeyBindPending()
                                    ? "Waiting for new key... Press ESCAPE to cancel"
                                    : "Press ENTER or CLICK to change, Press BACKSPACE to clear");
}

static void DrawBriefingMap(const previewRect_t* r)
{
    static qhandle_t briefingMap = -1; // resolved once: the module restarts with each map
    if (briefingMap == -1)
    {
        char name[MAX_QPATH];
        trap_Cvar_VariableStringBuffer("mapname", name, sizeof(name));
        briefingMap = trap_R_RegisterShaderNoMip(va("levelshots/%s_cc.tga", name));
        // A failed registration is replaced by the unknown map picture, which is then kept as
        // well.
        if (briefingMap == 0)
        {
            briefingMap = UnknownMap();
        }
    }
    UI_DrawHandlePic(r->x, r->y, r->w, r->h, briefingMap);
}

static void PaintPlain(float x, float y, float scale, vec4_t color, const char* text, int style)
{
    Text_Paint_Ext(x, y, scale, scale, color, text, 0, 0, style, UI_ActiveFont());
}

// the owner draws of this file; false for numbers it does not draw
bool UI_OwnerDrawView(const uiOwnerDrawArgs_t* a)
{
    const previewRect_t r = {a->x, a->y, a->w, a->h};
    vec4_t color;
    // The arguments are const but the text functions take a writable vec4_t, so they work on a
    // copy.
    Vector4Copy(a->color, color);
    switch (a->ownerDraw)
    {
    case 200:
        PaintPlain(r.x, r.y, a->scale, color, UI_HandicapText(), a->textStyle);
        return true;
    case 201:
        DrawEffects(r.x, r.y);
        return true;
    case 204:
        if (uiInfo.teamCount > 0)
        {
            DrawTeamLogo(&r, 228, color);
        }
        return true;
    case 206:
        DrawMapPreview(&r, a->scale, true);
        return true;
    case 207:
        UI_DrawHandlePic(r.x, r.y, r.w, r.h,
                         uiInfo.serverStatus.currentServerPreview > 0
                             ? uiInfo.serverStatus.currentServerPreview
                             : UnknownMap());
        return true;
    case 208:
    case 209:
    {
        char text[MAX_STRING_CHARS];
        if (UI_TeamNameText(a->ownerDraw, text, sizeof(text)))
        {
            PaintPlain(r.x, r.y, a->scale, color, text, a->textStyle);
        }
        return true;
    }
    case 228:
    case 229:
    case 230:
    case 231:
    case 232:
    case 233:
        DrawTeamLogo(&r, a->ownerDraw, color);
        return true;
    case 242:
        DrawCrosshair(&r);
        return true;
    case 244:
        DrawMapCinematic(&r, a->scale, false);
        return true;
    case 250:
        PaintPlain(r.x + a->text_x, r.y + a->text_y, a->scale, color, UI_KeyBindStatusText(),
                   a->textStyle);
        return true;
    case 251:
        DrawTeamCinematic(&r);
        return true;
    case 254:
        DrawPreviewCinematic(&r);
        return true;
    case 255:
        DrawMapCinematic(&r, a->scale, true);
        return true;
    case 258:
        // The index may be out of step with a changed savegame list, so nothing is drawn unless it
        // points at an entry.
        if (uiInfo.savegameIndex >= 0 && uiInfo.savegameIndex < uiInfo.savegameCount)
        {
            DrawPicInColor(r.x, r.y, r.w, r.h, uiInfo.savegameList[uiInfo.savegameIndex].sshotImage,
                           color);
        }
        return true;
    case 260:
        DrawCampaignCinematic(&r);
        return true;
    case 261:
    {
        const campaignInfo_t* c = CurrentCampaign();
        // The name of a locked campaign is withheld, as its map descriptions are.
        if (c && c->unlocked && c->campaignName)
        {
            PaintPlain(r.x, r.y, a->scale, color, c->campaignName, a->textStyle);
        }
        return true;
    }
    case 262:
        PaintMultilineText(&campaignDescriptionStyle, r.x, r.y, r.w, a->text_x, a->text_y, a->scale,
                           color, NetCampaignDescription(), a->align, a->textStyle);
        return true;
    case 280:
    {
        const char* text = GametypeDescription();
        if (text && text[0])
        {
            PaintMultilineText(&gametypeDescriptionStyle, r.x, r.y, r.w, a->text_x, a->text_y,
                               a->scale, color, text, a->align, a->textStyle);
        }
        return true;
    }
    case 300:
        DrawBriefingMap(&r);
        return true;
    case 301:
        // The lookup by "mapname" can come back empty, and then neither the title nor the
        // objectives are drawn.
        if (const mapInfo* map = CurrentLevelMap())
        {
            PaintPlain(r.x, r.y, a->scale, color, va("%s Objectives", map->mapName), a->textStyle);
        }
        return true;
    case 302:
        if (const mapInfo* map = CurrentLevelMap())
        {
            PaintMultilineText(&briefingStyle, r.x, r.y, r.w, a->text_x, a->text_y, a->scale, color,
                               map->objectives ? map->objectives : "", a->align, a->textStyle);
        }
        return true;
    default:
        break;
    }
    // Six previews and six descriptions share the slots 0 to 5: 265 draws the picture and 271 the
    // text of slot 2. Slots beyond the campaign's maps are handled in the called functions.
    if (a->ownerDraw >= 263 && a->ownerDraw <= 268)
    {
        DrawCampaignMapPreview(r.x, r.y, r.w, r.h, a->ownerDraw - 263);
        return true;
    }
    if (a->ownerDraw >= 269 && a->ownerDraw <= 274)
    {
        PaintMultilineText(&briefingStyle, r.x, r.y, r.w, a->text_x, a->text_y, a->scale, color,
                           CampaignMapDescription(a->ownerDraw - 269), a->align, a->textStyle);
        return true;
    }
    // Tells UI_OwnerDraw to look in its own switch, so a number drawn here must return true even
    // when there was nothing to show.
    return false;
}
