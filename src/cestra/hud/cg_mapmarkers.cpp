// Markers placed on the map views: the player marker (self, team-mate, enemy or dead, turned
// to the heading) and the lettered objective marker.
#include "bg_items.h"
#include "cg_automap.h"
#include "cg_draw2d.h"

namespace
{
// The order matches the path table in CG_RegisterVKRNavigationMedia, and the last entry gives the
// array size.
enum
{
    NAV_PLAYER,
    NAV_SELF,
    NAV_DEAD,
    NAV_PLAYER_PICTURES
};

qhandle_t navigationPlayers[NAV_PLAYER_PICTURES];
qhandle_t navigationObjectives[2];
// Index 0 is the terror flag and index 1 the specops flag, the numbers CG_VKRFlagPicture returns.
qhandle_t navigationFlags[2];

int playerPicture(int clientNum, kboolean dead)
{
    const centity_t* cent = &cg_entities[clientNum];
    bool self = cg.snap && cg.snap->ps.clientNum == clientNum;
    // Any one sign of death is enough: the caller's flag, the viewer's own health at 0 or below,
    // or the dead bit of an entity that is currently valid. The self test comes first because it
    // proves that cg.snap is set. The client number must already be in range.
    if (dead || (self && cg.snap->ps.stats[STAT_HEALTH] <= 0) ||
        (cent->currentValid && (cent->currentState.eFlags & 1)))
        return NAV_DEAD;
    return self ? NAV_SELF : NAV_PLAYER;
}
} // namespace

void CG_RegisterVKRNavigationMedia(void)
{
    static const char* const players[NAV_PLAYER_PICTURES] = {
        "gfx/vkr2/nav/player.tga", "gfx/vkr2/nav/player_self.tga", "gfx/vkr2/nav/player_dead.tga"};
    for (int i = 0; i < NAV_PLAYER_PICTURES; i++)
        navigationPlayers[i] = trap_R_RegisterShaderNoMip(players[i]);
    navigationObjectives[0] = trap_R_RegisterShaderNoMip("gfx/vkr2/nav/objective_a.tga");
    navigationObjectives[1] = trap_R_RegisterShaderNoMip("gfx/vkr2/nav/objective_b.tga");
    navigationFlags[0] = trap_R_RegisterShaderNoMip("gfx/vkr2/nav/flag_terror.tga");
    navigationFlags[1] = trap_R_RegisterShaderNoMip("gfx/vkr2/nav/flag_specops.tga");
    CG_RegisterVKRRadarMarkers();
}

void CG_DrawVKRNavigationPlayer(float x, float y, float w, float h, int clientNum, kboolean dead,
                                float turns)
{
    if (clientNum < 0 || clientNum >= MAX_CLIENTS)
        return;
    int picture = playerPicture(clientNum, dead);
    qhandle_t shader = navigationPlayers[picture];
    if (!shader)
        return;
    static const vec4_t white = {1, 1, 1, 1};
    static const vec4_t mate = {0.65f, 1, 0.75f, 1};
    static const vec4_t enemy = {1, 0.3f, 0.22f, 1};
    const float* colour = white;
    if (picture == NAV_PLAYER)
    {
        // Without a snapshot the viewer counts as a spectator, so players on the two sides get the
        // enemy tint. The viewer's own marker and dead markers stay white.
        int viewer = cg.snap ? cg.snap->ps.persistant[PERS_TEAM] : TEAM_SPECTATOR;
        colour = cgs.clientinfo[clientNum].team == viewer ? mate : enemy;
    }
    trap_R_SetColor(colour);
    // The dead marker has no heading and is drawn upright. The others get a fixed 0.625 added to
    // the heading, so 0.25 is passed on as 0.875.
    if (picture == NAV_DEAD)
        CG_DrawPic(x, y, w, h, shader);
    else
        CG_DrawRotatedPic(x, y, w, h, shader, turns + 0.625f);
    trap_R_SetColor(NULL);
}

// The position is the marker's centre. Kinds 1 and 2 use their registered pictures; other kinds,
// or a picture that failed to register, fall back to a box with a letter.
void CG_DrawObjectiveLetter(float x, float y, int kind, float size)
{
    static const vec4_t white = {1, 1, 1, 1};
    if ((kind == 1 || kind == 2) && navigationObjectives[kind - 1])
    {
        trap_R_SetColor(white);
        CG_DrawPic(x - size / 2, y - size / 2, size, size, navigationObjectives[kind - 1]);
        trap_R_SetColor(NULL);
        return;
    }
    static const vec4_t box = {0.015f, 0.015f, 0.015f, 0.95f};
    static const vec4_t outline = {1, 0.75f, 0.18f, 1};
    CG_FillRect(x - size / 2, y - size / 2, size, size, box);
    CG_DrawRect(x - size / 2, y - size / 2, size, size, 1, outline);
    // Kind 1 gives A, so kind 3 becomes C. Callers must pass at least 1 to get a letter.
    char letter[2] = {(char)('A' + kind - 1), '\0'};
    // The offsets roughly centre one character: at size 18 it is 9 wide and 13 high, starting 4.5
    // left of and 6.84 above the centre before truncation.
    CG_DrawStringExt((int)(x - size * 0.25f), (int)(y - size * 0.38f), letter, white, ktrue, ktrue,
                     (int)(size * 0.5f), (int)(size * 0.75f), 1);
}

namespace
{
const int kBombCarrierTag = 253;
const int kVipCarrierTag = 254;
const int kNoDrawFlag = 0x40;
const float kFlagHomeRangeSquared = 16384; // 128 units

bool teamFlagItem(const entityState_t* es)
{
    // The index is checked against the item list before the entry is read.
    if (es->eType != ET_ITEM || es->modelindex < 0 || es->modelindex >= bg_numItems)
        return false;
    const gitem_t* item = &bg_itemlist[es->modelindex];
    return item->giType == IT_TEAM && (item->giTag == 6 || item->giTag == 7) && es->density > 0 &&
           !(es->eFlags & kNoDrawFlag);
}

// Writes the kind, 0 to 5, only on success; callers must not read it after a false.
bool indicatorKind(const entityState_t* es, int* kind)
{
    if (es->eType != ET_EXPLOSIVE_INDICATOR || es->onFireStart < 0 || es->onFireStart > 5)
        return false;
    *kind = es->onFireStart;
    return true;
}

bool objectiveGameType(void)
{
    return cgs.gametype == 2 || cgs.gametype == 5;
}
} // namespace

int CG_VKRFlagPicture(const entityState_t* es)
{
    // For items, tag 6 gives picture 0 and tag 7 gives 1. For indicators the numbers cross over:
    // team 1 gives picture 1 and team 2 gives 0. Indicators of kind 0 or of another team have no
    // flag and return -1.
    if (teamFlagItem(es))
        return bg_itemlist[es->modelindex].giTag == 6 ? 0 : 1;
    int kind;
    if (indicatorKind(es, &kind) && kind >= 1)
    {
        if (es->teamNum == 1)
            return 1;
        if (es->teamNum == 2)
            return 0;
    }
    return -1;
}

qhandle_t CG_VKRFlagPictureHandle(int picture)
{
    return picture == 0 || picture == 1 ? navigationFlags[picture] : 0;
}

int CG_VKRDroppedObjectiveKind(const entityState_t* es, int viewerTeam)
{
    // A dropped carrier item is recognised by the same tag standing in both otherEntityNum and
    // effect3Time, and is reported only to the team in otherEntityNum2.
    if (es->eType != ET_ITEM || es->otherEntityNum != es->effect3Time ||
        es->otherEntityNum2 != viewerTeam)
        return -1;
    // Kinds 6 and 7 continue after the indicator kinds 0 to 5, so both can index the same radar
    // marker table.
    if (es->otherEntityNum == kBombCarrierTag)
        return 6;
    if (es->otherEntityNum == kVipCarrierTag)
        return 7;
    return -1;
}

kboolean CG_VKRObjectiveIsEnemy(int kind, int team, int viewerTeam)
{
    if (kind < 1 || kind > 5)
        return kfalse;
    // Team 0 is hostile to every viewer, while teams 1 and 2 are hostile only to each other. A
    // viewer on neither side therefore sees just team 0 objectives as enemy.
    return team == 0 || (team == 1 && viewerTeam == 2) || (team == 2 && viewerTeam == 1) ? ktrue
                                                                                         : kfalse;
}

// Tells whether a flag item lies near an indicator that shows the same flag, so the map can leave
// the item out instead of drawing the flag twice.
kboolean CG_VKRFlagItemHasHomeMarker(const centity_t* cent, const snapshot_t* snap)
{
    if (cgs.gametype != 2 || !cent || !snap)
        return kfalse;
    const entityState_t* es = &cent->currentState;
    // The limit of 63 also turns away items carrying the carrier tags 253 and 254.
    if (!teamFlagItem(es) || es->otherEntityNum > 63)
        return kfalse;
    int picture = CG_VKRFlagPicture(es);
    if (!CG_VKRFlagPictureHandle(picture))
        return kfalse;
    // Keeps the loop inside the snapshot's fixed entity array even if the reported number is
    // larger.
    int count =
        snap->numEntities < MAX_ENTITIES_IN_SNAPSHOT ? snap->numEntities : MAX_ENTITIES_IN_SNAPSHOT;
    for (int i = 0; i < count; i++)
    {
        const entityState_t* other = &snap->entities[i];
        int kind;
        // CG_VKRFlagPicture accepts items as well, so the indicator test is needed to stop the
        // flag from matching itself.
        if (!indicatorKind(other, &kind) || CG_VKRFlagPicture(other) != picture)
            continue;
        if (other->number < 0 || other->number >= MAX_GENTITIES)
            continue;
        vec3_t delta;
        VectorSubtract(cg_entities[other->number].lerpOrigin, cent->lerpOrigin, delta);
        // Compares squares to avoid a root. An offset of 100 and 75 gives 15625 and counts as
        // home; 100 and 80 gives 16400 and does not.
        if (DotProduct(delta, delta) <= kFlagHomeRangeSquared)
            return ktrue;
    }
    return kfalse;
}

// the next snapshot holds the positions the entities are moving towards, unless one teleports
const snapshot_t* CG_VKRMarkerSnapshot(void)
{
    return cg.nextSnap && !cg.thisFrameTeleport && !cg.nextFrameTeleport ? cg.nextSnap : cg.snap;
}

void CG_DrawVKRCommandMapObjectives(float x, float y, float w, float h)
{
    // The snapshot supplies the list of entities and their states, while the positions come from
    // the interpolated cg_entities, so markers move smoothly between snapshots.
    const snapshot_t* snap = CG_VKRMarkerSnapshot();
    if (!snap || !cg.mapcoordsValid || !objectiveGameType() || snap->numEntities <= 0)
        return;
    int viewerTeam = snap->ps.persistant[PERS_TEAM];
    int count =
        snap->numEntities < MAX_ENTITIES_IN_SNAPSHOT ? snap->numEntities : MAX_ENTITIES_IN_SNAPSHOT;
    for (int i = 0; i < count; i++)
    {
        const entityState_t* es = &snap->entities[i];
        if (es->number < 0 || es->number >= MAX_GENTITIES)
            continue;
        const centity_t* cent = &cg_entities[es->number];
        float point[2];
        if (!VKR_CommandMapPoint(cent->lerpOrigin, cg.mapcoordsMins, cg.mapcoordsMaxs, point))
            continue;
        // The point is a fraction of the map, so 0.25 on a map 400 wide starting at 20 lands at
        // 120.
        float px = x + point[0] * w, py = y + point[1] * h;
        int picture = CG_VKRFlagPicture(es);
        int kind;
        // In game type 2 a flag claims the entity even when nothing is drawn for it, so an item
        // hidden by its home marker does not reach the branches below. The indicator draws the
        // flag in its own pass of the loop.
        if (cgs.gametype == 2 && picture >= 0)
        {
            qhandle_t flag = CG_VKRFlagPictureHandle(picture);
            if (flag && !CG_VKRFlagItemHasHomeMarker(cent, snap))
                CG_DrawPic(px - 10, py - 10, 20, 20, flag);
        }
        else if ((kind = CG_VKRDroppedObjectiveKind(es, viewerTeam)) >= 0)
        {
            if (cgs.media.vkrRadarMarkers[0][0][kind])
                CG_DrawPic(px - 8, py - 8, 16, 16, cgs.media.vkrRadarMarkers[0][0][kind]);
        }
        else if (indicatorKind(es, &kind))
        {
            // Indicators of kinds 1 to 5 get the letters A to E, and kind 0 uses the first radar
            // marker if it was registered.
            if (kind >= 1)
                CG_DrawObjectiveLetter(px, py, kind, 18);
            else if (cgs.media.vkrRadarMarkers[0][0][0])
                CG_DrawPic(px - 8, py - 8, 16, 16, cgs.media.vkrRadarMarkers[0][0][0]);
        }
    }
}
