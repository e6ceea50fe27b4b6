// The compass in the top-right corner: the classic rose or the map disc, the player, scanner
// contacts and objectives on it, and the wrapped text drawn under it.
#include <cmath>
#include <cstring>

#include "bg_items.h"
#include "cg_automap.h"
#include "cg_draw2d.h"

namespace
{
// Draws a compass around one centre point and places everything else relative to it. CG_DrawRadar
// sets the canvas coordinates, draws the rose or the map disc, then the player, scanner contacts
// and objectives on top. The disc must come first, because it decides compassMapVisible, which
// compassPoint hands on when the later markers are placed. Rose angle, turning speed and the map
// picture cache persist between frames. CG_RegisterVKRRadarMarkers has to run beforehand to fill
// the shader handles, and the text function at the end wraps and right-aligns lines on the same
// canvas.
const float kCompassX = 792;
const int kDiscSegments = 32;

qhandle_t compassRose;
qhandle_t compassBackground;

// the rose swings towards the heading with damping
float compassLastAngle;
// Change of compassLastAngle per call, in whole turns rather than degrees.
float compassAngleSpeed;
// 1 only while the current frame's disc carries the map picture; CG_DrawRadar clears it before
// each draw.
int compassMapVisible;

// Remembers the lookups for one map and layer. Slot 0 is the plain picture and slot 1 the
// blueprint. attempted also records failures, so a missing file is not searched for on each frame.
struct compassMapCache_t
{
    char map[MAX_QPATH];
    int layer;
    qhandle_t picture[2];
    bool attempted[2];
};
// Layer -2 matches neither -1, used for maps without layers, nor a real layer from 0 up.
compassMapCache_t compassMaps = {"", -2, {0, 0}, {false, false}};

float compassCentreY(void)
{
    int mode = CG_HudAspectMode();
    // Keeps the centre 50 units below the top of the picture, which CG_DrawAspectMatte puts at 0,
    // -26.67 or -80 depending on the mode.
    return mode == 1 ? 23.33f : mode == 2 ? -30.0f : 50.0f;
}

// Acts as a damped spring, advanced once per call and not scaled by frame time. The target works
// out as yaw + 135 degrees. AngleSubtract picks the shorter way round, so compassLastAngle can
// grow past a full turn without harm.
void turnCompassRose(float yaw)
{
    double target = ((yaw + 180.0) * 0.0027777778 - 0.125) * 360.0;
    double difference = AngleSubtract((float)target, compassLastAngle * 360.0f) * 0.0027777778;
    // A rose at rest that is 90 degrees off has a difference of 0.25 turns and starts at 0.0025
    // turns, or 0.9 degrees, per call. About 93% of the previous speed carries over.
    double speed = 0.0099999998 * difference + 0.92592591 * compassAngleSpeed;
    // Stops endless creeping. From rest, an error below about 0.36 degrees doesn't start the rose
    // moving.
    if (std::fabs(speed) < 0.00001)
        speed = 0;
    compassAngleSpeed = (float)speed;
    compassLastAngle = (float)(compassLastAngle + speed);
}

bool fileHasData(const char* path)
{
    fileHandle_t f = 0;
    int length = trap_FS_FOpenFile(path, &f, FS_READ);
    // The handle is closed whatever the length, so an empty file doesn't leave it open.
    if (f)
        trap_FS_FCloseFile(f);
    return length > 0 && f;
}

// the compass picture of the map for mode 1 (plain) or 2 (blueprint), looked up once
qhandle_t compassMapPicture(int mode, int layer)
{
    // Returns before touching the cache, so the lookup is still made once the map coordinates
    // become valid.
    if (!cg.mapcoordsValid)
        return 0;
    // Another map or floor empties both slots, which makes each picture eligible for one new
    // lookup.
    if (std::strcmp(compassMaps.map, cgs.rawmapname) || compassMaps.layer != layer)
    {
        std::memset(&compassMaps, 0, sizeof(compassMaps));
        K_strncpyz(compassMaps.map, cgs.rawmapname, sizeof(compassMaps.map));
        compassMaps.layer = layer;
    }
    // mode must be 1 or 2 here, as it indexes the two-element arrays directly.
    int slot = mode - 1;
    if (compassMaps.attempted[slot])
        return compassMaps.picture[slot];
    compassMaps.attempted[slot] = true;
    char path[MAX_QPATH];
    bool found = false;
    if (layer >= 0)
    {
        int n = Com_sprintf(path, sizeof(path), "levelshots/%s_%d_cc%s.tga", cgs.rawmapname, layer,
                            mode == 2 ? "_blueprint" : "");
        // A path that fills the buffer may have been cut short, so it counts as not found. On
        // layer 1 the blueprint name ends in _1_cc_blueprint.tga.
        found = n > 0 && n < (int)sizeof(path) - 1 && fileHasData(path);
    }
    // The picture for the whole map stands in when the floor has none of its own.
    if (!found)
        found = VKR_CompassMapPath(mode, cgs.rawmapname, path, sizeof(path)) && fileHasData(path);
    if (found)
        compassMaps.picture[slot] = trap_R_RegisterShaderNoMip(path);
    return compassMaps.picture[slot];
}

void discVertex(polyVert_t* v, float x, float y, float s, float t, const byte* colour)
{
    // The size arguments are dummies, since a single point is being converted from canvas to
    // screen.
    float w = 0, h = 0;
    CG_AdjustFrom640(&x, &y, &w, &h);
    v->xyz[0] = x;
    v->xyz[1] = y;
    v->xyz[2] = 0;
    v->st[0] = s;
    v->st[1] = t;
    std::memcpy(v->modulate, colour, 4);
}

// the map disc, textured from the picture when given; false when a texture point fails
bool drawCompassDisc(float c, qhandle_t picture, const float* origin, float yaw)
{
    static const byte white[4] = {255, 255, 255, 255};
    static const byte dark[4] = {14, 21, 20, 220};
    const byte* colour = picture ? white : dark;
    const float step = 2 * (float)M_PI / kDiscSegments;
    polyVert_t verts[kDiscSegments * 3];
    float range = CG_CompassRange();
    float centreSt[2] = {0, 0};
    if (picture && !VKR_CompassMapTexCoord(origin, cg.mapcoordsMins, cg.mapcoordsMaxs, yaw, range,
                                           0, 0, centreSt))
        return false;
    // All vertices are worked out before the first triangle is submitted, so a failed texture
    // point leaves nothing half drawn. Each of the 32 triangles covers 11.25 degrees and shares
    // the centre.
    for (int i = 0; i < kDiscSegments; i++)
    {
        polyVert_t* tri = &verts[i * 3];
        discVertex(&tri[0], kCompassX, c, centreSt[0], centreSt[1], colour);
        for (int k = 0; k < 2; k++)
        {
            float cs = std::cos((i + k) * step), sn = std::sin((i + k) * step);
            float st[2] = {0, 0};
            // The rim direction is passed as a unit vector, while the vertex itself lies 40 units
            // from the centre.
            if (picture && !VKR_CompassMapTexCoord(origin, cg.mapcoordsMins, cg.mapcoordsMaxs, yaw,
                                                   range, cs, sn, st))
                return false;
            discVertex(&tri[1 + k], kCompassX + cs * 40, c + sn * 40, st[0], st[1], colour);
        }
    }
    for (int i = 0; i < kDiscSegments; i++)
        trap_R_Add2dPolys(&verts[i * 3], 3, picture ? picture : cgs.media.whiteShader);
    return true;
}

void drawCompassRing(float c)
{
    static const byte grey[4] = {180, 180, 180, 100};
    const float step = 2 * (float)M_PI / kDiscSegments;
    // Thin quads between radius 39.5 and 40 outline the disc. They are drawn after it so that the
    // edge stays visible.
    for (int i = 0; i < kDiscSegments; i++)
    {
        polyVert_t quad[4];
        float c0 = std::cos(i * step), s0 = std::sin(i * step);
        float c1 = std::cos((i + 1) * step), s1 = std::sin((i + 1) * step);
        discVertex(&quad[0], kCompassX + c0 * 40, c + s0 * 40, 0, 0, grey);
        discVertex(&quad[1], kCompassX + c1 * 40, c + s1 * 40, 1, 0, grey);
        discVertex(&quad[2], kCompassX + c1 * 39.5f, c + s1 * 39.5f, 1, 1, grey);
        discVertex(&quad[3], kCompassX + c0 * 39.5f, c + s0 * 39.5f, 0, 1, grey);
        trap_R_Add2dPolys(quad, 4, cgs.media.whiteShader);
    }
}

void drawCardinalLetters(float c, const float* origin, float yaw)
{
    static const vec4_t colour = {0.8f, 0.84f, 0.8f, 0.65f};
    static const char* const letters[4] = {"N", "E", "S", "W"};
    static const float directions[4][2] = {{0, 1}, {1, 0}, {0, -1}, {-1, 0}};
    float range = CG_CompassRange();
    for (int i = 0; i < 4; i++)
    {
        // Each letter is treated as a world point one compass range away: north lies along +y and
        // east along +x. The usual projection then turns the letters with the view.
        vec3_t point = {origin[0] + directions[i][0] * range, origin[1] + directions[i][1] * range,
                        origin[2]};
        float p[2];
        if (!VKR_CompassPoint(origin, point, yaw, range, 1, p))
            continue;
        // A radius of 35 keeps the letters inside the 40-unit ring; half the text width is taken
        // off below to centre them.
        float x = kCompassX + p[0] * 35;
        float y = c + p[1] * 35 + 2;
        float w = CG_Text_Width_Ext(letters[i], 0.11f, 0, &cgs.limboFont2);
        CG_Text_Paint_Ext(x - w / 2, y, 0.11f, 0.11f, colour, letters[i], 0, 0,
                          ITEM_TEXTSTYLE_SHADOWED, &cgs.limboFont2);
    }
}

void drawMapCompass(float c, int mode, const float* origin, float yaw)
{
    int layer = cgs.ccLayers ? CG_CurLayerForZ(VKR_HoldFloatToInt(origin[2])) : -1;
    // Compass modes 2 and 3 become picture modes 1 and 2.
    qhandle_t picture = compassMapPicture(mode - 1, layer);
    // With a picture whose texture points fail, no disc is drawn and the flag stays 0; the ring
    // and letters still follow. Without a picture, the plain dark disc is used.
    if (picture)
        compassMapVisible = drawCompassDisc(c, picture, origin, yaw) ? 1 : 0;
    else
        drawCompassDisc(c, 0, origin, yaw);
    drawCompassRing(c);
    drawCardinalLetters(c, origin, yaw);
}

// Projects a world position around the predicted player. p is an offset to be scaled by the
// compass radius, and callers use it only when the result is true.
bool compassPoint(const float* target, float* p)
{
    const playerState_t* ps = &cg.predictedPlayerState;
    return VKR_CompassPoint(ps->origin, target, ps->viewangles[YAW], CG_CompassRange(),
                            compassMapVisible, p) != kfalse;
}

void drawScannerContacts(float c, float radius, int viewerTeam, int self)
{
    const char* info = CG_ConfigString(0);
    if (!std::atoi(Info_ValueForKey(info, "vkr_scannerRecipientPackets")))
    {
        // without scanner packets the carriers of team index 0 are shown to team 1
        if (viewerTeam != TEAM_AXIS || !cgs.media.vkrRadarCarrier)
            return;
        for (int i = 0; i < MAX_CLIENTS; i++)
            if (VectorLength(cg.vkrRadarPositions[0][i]) != 0)
                CG_DrawRadarIcon(kCompassX - radius, c - radius, radius * 2, radius * 2,
                                 cg.vkrRadarPositions[0][i], cgs.media.vkrRadarCarrier, 0, 0);
        return;
    }
    // Stored contacts belong to the team they were received for, so they are not shown after the
    // viewer changes sides.
    if (viewerTeam != cg.vkrRadarViewerTeam)
        return;
    float yaw = cg.predictedPlayerState.viewangles[YAW];
    for (int t = 0; t < 2; t++)
    {
        int team = t + 1;
        // Contacts of the viewer's own team use the timeout held in cg, while the other team's
        // disappear after 750 ms.
        int timeout = team == viewerTeam ? cg.vkrRadarTeamTimeout : 750;
        for (int i = 0; i < MAX_CLIENTS; i++)
        {
            int when = cg.vkrRadarTimes[t][i];
            if (i == self || !when || CG_TimeSince(cg.time, when) > timeout)
                continue;
            // The slot may have been emptied or its player may have switched teams since the
            // contact was stored.
            if (!cgs.clientinfo[i].infoValid || cgs.clientinfo[i].team != team)
                continue;
            float p[2];
            if (!compassPoint(cg.vkrRadarPositions[t][i], p))
                continue;
            // Taking off 5 centres the 10 by 10 icon, and the heading is passed as a fraction of a
            // turn relative to the view.
            CG_DrawVKRNavigationPlayer(kCompassX + p[0] * radius - 5, c + p[1] * radius - 5, 10, 10,
                                       i, kfalse,
                                       AngleSubtract(cg.vkrRadarYaw[t][i], yaw) / 360.0f);
        }
    }
}

void drawCompassObjectives(float c, float radius)
{
    const snapshot_t* snap = CG_VKRMarkerSnapshot();
    if (!snap || (cgs.gametype != 2 && cgs.gametype != 5))
        return;
    int viewerTeam = snap->ps.persistant[PERS_TEAM];
    int count =
        snap->numEntities < MAX_ENTITIES_IN_SNAPSHOT ? snap->numEntities : MAX_ENTITIES_IN_SNAPSHOT;
    for (int i = 0; i < count; i++)
    {
        const entityState_t* es = &snap->entities[i];
        // The number indexes cg_entities below, so it is checked first.
        if (es->number < 0 || es->number >= MAX_GENTITIES)
            continue;
        const centity_t* cent = &cg_entities[es->number];
        int picture = CG_VKRFlagPicture(es);
        int kind = CG_VKRDroppedObjectiveKind(es, viewerTeam);
        int set = 0;
        bool indicator =
            es->eType == ET_EXPLOSIVE_INDICATOR && es->onFireStart >= 0 && es->onFireStart <= 5;
        float p[2];
        // The tests run from specific to general: flags in game type 2, then lettered indicators
        // with onFireStart 1 to 5, then radar markers. A handled flag or letter goes straight to
        // the next entity, so it doesn't also get a marker.
        if (cgs.gametype == 2 && picture >= 0)
        {
            qhandle_t flag = CG_VKRFlagPictureHandle(picture);
            if (flag && !CG_VKRFlagItemHasHomeMarker(cent, snap) &&
                compassPoint(cent->lerpOrigin, p))
                CG_DrawPic(kCompassX + p[0] * radius - 7, c + p[1] * radius - 7, 14, 14, flag);
            continue;
        }
        if (kind < 0 && indicator && es->onFireStart >= 1)
        {
            if (compassPoint(cent->lerpOrigin, p))
                CG_DrawObjectiveLetter(kCompassX + p[0] * radius, c + p[1] * radius,
                                       es->onFireStart, 15);
            continue;
        }
        // An indicator whose onFireStart is 0 has no letter and falls back to the general marker,
        // kind 0.
        if (kind < 0 && indicator)
            kind = 0;
        if (kind < 0)
            continue;
        // Kind 0 alone chooses between the two marker sets by side; other kinds stay with set 0.
        if (kind == 0)
            set = CG_VKRObjectiveIsEnemy(0, es->teamNum, viewerTeam) ? 1 : 0;
        const qhandle_t* levels[3] = {&cgs.media.vkrRadarMarkers[set][0][kind],
                                      &cgs.media.vkrRadarMarkers[set][1][kind],
                                      &cgs.media.vkrRadarMarkers[set][2][kind]};
        CG_DrawRadarIcon(kCompassX - radius, c - radius, radius * 2, radius * 2, cent->lerpOrigin,
                         *levels[0], *levels[1], *levels[2]);
    }
}
} // namespace

// Fills 2 sets of 3 height levels with 8 kinds each. The index order of set, level and kind must
// match drawCompassObjectives. Set 1, level 1, kind 3 gives gfx/misc/radarobjective3Above_2, while
// kind 6 at the same place gives gfx/misc/droppedBombAbove_2.
void CG_RegisterVKRRadarMarkers(void)
{
    static const char* const sets[2] = {"", "_2"};
    static const char* const levels[3] = {"", "Above", "Below"};
    for (int s = 0; s < 2; s++)
        for (int l = 0; l < 3; l++)
            for (int k = 0; k < 8; k++)
            {
                const char* name;
                if (k == 0)
                    name = va("gfx/misc/radarobjective%s%s", levels[l], sets[s]);
                else if (k <= 5)
                    name = va("gfx/misc/radarobjective%d%s%s", k, levels[l], sets[s]);
                else
                    name =
                        va("gfx/misc/dropped%s%s%s", k == 6 ? "Bomb" : "VIP", levels[l], sets[s]);
                cgs.media.vkrRadarMarkers[s][l][k] = trap_R_RegisterShaderNoMip(name);
            }
    cgs.media.vkrRadarCarrier = trap_R_RegisterShaderNoMip("gfx/misc/radarcarrier");
    compassRose = trap_R_RegisterShaderNoMip("gfx/misc/radarcompass2.tga");
    compassBackground = trap_R_RegisterShaderNoMip("gfx/misc/radarbg.tga");
}

// Draws nothing without a snapshot, for a spectator or while mvTotalClients is above 0. The
// coordinate mode is changed after the last early return, so the restore at the end is always
// reached.
void CG_DrawRadar(void)
{
    if (!cg.snap || cg.snap->ps.persistant[PERS_TEAM] == TEAM_SPECTATOR || cg.mvTotalClients > 0)
        return;
    float c = compassCentreY();
    cg_hud_widget_scope_t previous;
    if (!CG_HudWidgetBegin(&previous, CG_HUD_WIDGET_COMPASS, 742, c - 50, 100, 100, 1))
        return;
    int savedCoordinates = vkr_uiCoordinates;
    vkr_uiCoordinates = 1;
    trap_R_SetColor(NULL);
    const playerState_t* ps = &cg.predictedPlayerState;
    float yaw = ps->viewangles[YAW];
    // Runs in the map modes too, so the rose has kept up with the heading when the player switches
    // back to it.
    turnCompassRose(yaw);
    int mode = cg_drawCompass.integer;
    bool mapCompass = mode == 2 || mode == 3;
    compassMapVisible = 0;
    if (mapCompass)
        drawMapCompass(c, mode, ps->origin, yaw);
    else
    {
        CG_DrawRotatedPic(752, c - 40, 80, 80, compassRose, compassLastAngle);
        CG_DrawPic(742, c - 50, 100, 100, compassBackground);
    }
    // Markers spread over the full 40-unit disc, but stay within 30 units on the classic rose.
    float radius = mapCompass ? 40.0f : 30.0f;
    int self = cg.snap->ps.clientNum;
    float p[2];
    if (self >= 0 && self < MAX_CLIENTS && compassPoint(ps->origin, p))
        CG_DrawVKRNavigationPlayer(kCompassX + p[0] * radius - 5, c + p[1] * radius - 5, 10, 10,
                                   self, kfalse, 0);
    drawScannerContacts(c, radius, cg.snap->ps.persistant[PERS_TEAM], self);
    drawCompassObjectives(c, radius);
    CG_HudWidgetEnd(&previous);
    vkr_uiCoordinates = savedCoordinates;
}

void CG_DrawRadarIcon(float x, float y, float w, float h, const vec3_t target, qhandle_t shader,
                      qhandle_t above, qhandle_t below)
{
    const playerState_t* ps = &cg.predictedPlayerState;
    vec3_t delta;
    VectorSubtract(ps->origin, target, delta);
    // On the very same spot there is no bearing to work out, so no icon is drawn.
    if (VectorLength(delta) == 0)
        return;
    vec3_t angles;
    vectoangles(delta, angles);
    // view yaw minus the bearing, not the other way round: yaw turns anticlockwise while screen
    // angles (y downwards) turn clockwise, so this keeps a target on the player's left on the
    // left of the compass. Swapping the operands mirrors every icon left for right.
    double turn = (AngleSubtract(ps->viewangles[YAW], angles[YAW]) + 180.0) * 0.0027777778 - 0.25;
    // Straight ahead points up. With view yaw 0 and the target along +x, delta has yaw 180, the
    // turn comes to -0.25, and the sine of -1 moves the icon towards smaller y.
    float angle = (float)(turn * 6.2831855);
    // The distance includes height. Anything beyond the range is held at the rim instead of
    // vanishing.
    double fraction = VectorLength(delta) / CG_CompassRange();
    if (fraction > 1)
        fraction = 1;
    int half = (int)w / 2;
    int r = (int)(half * fraction);
    int px = (int)(x + (int)w / 2 + std::cos(angle) * r);
    int py = (int)(y + (int)h / 2 + std::sin(angle) * r);
    // Icons shrink from 16 units at the centre to 8 at the rim. In an 80-unit box, a target at
    // half range sits 20 units out and is 12 units wide.
    float size = (float)((1 - fraction) * 8 + 8);
    qhandle_t picture = shader;
    float height = target[2] - ps->origin[2];
    // More than 72 units of height difference selects the below or above picture; callers passing
    // 0 for these keep the plain one.
    if (height < -72 && below)
        picture = below;
    else if (height > 72 && above)
        picture = above;
    if (picture)
        CG_DrawPic(px - size / 2, py - size / 2, size, size, picture);
}

void CG_DrawCompassIcon(float x, float y, float w, float h, const vec3_t origin, const vec3_t dest,
                        qhandle_t shader)
{
    vec3_t delta, angles;
    VectorSubtract(origin, dest, delta);
    float distance = VectorLength(delta);
    vectoangles(delta, angles);
    float yaw = AngleSubtract(cg.predictedPlayerState.viewangles[YAW], angles[YAW]);
    float angle = ((yaw + 180) / 360.0f - 0.25f) * 2 * (float)M_PI;
    // Six tenths of the half diagonal, about 34 units for an 80 by 80 box. This radius doesn't
    // depend on distance, which shows in the icon size alone.
    float radius = std::sqrt((w / 2) * (w / 2) + (h / 2) * (h / 2)) / 3 * 2 * 0.9f;
    // Falls from 22 units at no distance to 8 at 2000 and beyond; 1000 gives 15.
    float size = (1 - (distance / 2000 < 1 ? distance / 2000 : 1)) * 14 + 8;
    float cx = x + w / 2 + std::cos(angle) * radius;
    float cy = y + h / 2 + std::sin(angle) * radius;
    CG_DrawPic(cx - size / 2, cy - size / 2, size, size, shader);
}

int CG_ClassSkillForPosition(const clientInfo_t* ci, int pos)
{
    if (pos == 0)
        return BG_ClassSkillForClass(ci->cls);
    // Position 2 reports a fixed 4 and positions other than 0 and 2 report 0, without looking at
    // the class.
    return pos == 2 ? 4 : 0;
}

namespace
{
const int kCompassTextLine = 1022;

// the visible part of the wide canvas, in canvas units
void compassTextRange(float* left, float* right)
{
    float x0 = 0, y0 = 0, unit = 1, h = 1;
    // Converting the point 0,0 and a size of 1 yields the canvas origin in pixels and the pixels
    // per canvas unit, which the lines below use to convert back.
    CG_AdjustFrom640(&x0, &y0, &unit, &h);
    if (!(unit > 0))
    {
        *left = *right = 0;
        // An empty range makes the caller skip drawing altogether.
        return;
    }
    *right = (cgs.glconfig.vidWidth - x0) / unit - 8;
    if (*right > 840)
        *right = 840;
    *left = -x0 / unit + 8;
    if (*left < 8)
        *left = 8;
}

// the length of the next line: broken before the character that overflows, after the last
// space when there is one
int compassTextLineLength(const char* text, float available)
{
    int lastSpace = -1;
    int n = 0;
    char soFar[kCompassTextLine + 1];
    while (text[n] && text[n] != '\n' && text[n] != '\r' && n < kCompassTextLine)
    {
        soFar[n] = text[n];
        soFar[n + 1] = '\0';
        // The first character is accepted without measuring, so even a very narrow range makes
        // progress.
        if (n > 0 && CG_Text_Width_Ext(soFar, 0.19f, 0, &cgs.limboFont1) > available)
        {
            // The space stays on the line it ends. For "ab cd" overflowing at the d, the result is
            // 3 and the next line starts at the c.
            return lastSpace >= 0 ? lastSpace + 1 : n;
        }
        if (text[n] == ' ')
            lastSpace = n;
        n++;
    }
    if (n == 0 && text[0] && text[0] != '\n' && text[0] != '\r')
        n = 1;
    return n;
}
} // namespace

// Returns the baseline for whatever comes next, moved down by advance for each line drawn. Empty
// text, or a canvas with no room, gives the baseline back unchanged.
float CG_DrawVKRCompassText(const char* text, float baseline, float advance)
{
    static const vec4_t colour = {0.75f, 0.75f, 0.75f, 1};
    if (!text || !text[0])
        return baseline;
    int savedCoordinates = vkr_uiCoordinates;
    vkr_uiCoordinates = 1;
    float left, right;
    compassTextRange(&left, &right);
    float available = right - left;
    if (available > 0)
    {
        const char* p = text;
        while (*p)
        {
            int n = compassTextLineLength(p, available);
            char line[kCompassTextLine + 1];
            std::memcpy(line, p, n);
            line[n] = '\0';
            float width = CG_Text_Width_Ext(line, 0.19f, 0, &cgs.limboFont1);
            // Starting a line's width to the left of the right limit aligns the line ends.
            CG_Text_Paint_Ext(right - width, baseline, 0.19f, 0.19f, colour, line, 0, 0,
                              ITEM_TEXTSTYLE_SHADOWED, &cgs.limboFont1);
            p += n;
            // Swallows the break and any blanks after it, so consecutive newlines leave no empty
            // lines between texts. It also moves past a leading newline, for which n is 0, and so
            // keeps the loop from stalling.
            while (*p == ' ' || *p == '\n' || *p == '\r')
                p++;
            baseline += advance;
        }
    }
    vkr_uiCoordinates = savedCoordinates;
    return baseline;
}
