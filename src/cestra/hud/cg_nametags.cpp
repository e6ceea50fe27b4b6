// Who and what is in front of the player: name tags over visible team-mates, the name under
// the crosshair (with enemies in disguise), the no-shoot icon over a friend, and the ladder
// hint the client works out when the server sends none.
#include <cmath>
#include <cstring>

#include "bg_items.h"
#include "cg_players.h"
#include "cg_draw2d.h"
#include "cg_fireteams.h"

namespace
{
// Works out which names, icon and ladder hint belong in the view. For the tags, every client slot
// passes a team and flag test and then a trace to the head; the outcome drives a shown, fading or
// hidden state kept in its centity_t, and what remains is projected onto the canvas and painted.
// The crosshair part traces along the view axis and leaves the target, its times and the no-shoot
// flag in cg. The name drawing and the icon read those fields, so the icon reflects the latest
// scan. The cursor hint runs a shorter trace of its own.
const int kMaskSight = 0x2000001;     // solids and bodies
const int kMaskCrosshair = 0x2000101; // solids, bodies and the crosshair-only brushes
const int kMaskLadder = 0x2010001;
const int kContentsFog = 0x40;
const int kConfigMoverNames = 28;
const int kConfigConstructibleNames = 29;
const int kEfDead = 0x1;
// Either bit alone keeps a tag off, since tagCandidate tests the mask for non-zero.
const int kEfHiddenTag = 0x40 | 0x400;
const int kEfTagConnect = 0x8000;
const int kEfProne = 0x80000;
const int kPmfLadder = 0x4;
// Powerup numbers are bit positions in the entity's powerups field, so the number is shifted into
// a mask.
const int kTagDisguisedBit = 1 << PW_OPS_DISGUISED;
const int kWeaponProneNoShoot = 65;
const int kClassSignals = 3;
const float kTagMaxDistance = 4096.0f;
const float kTagNearDistance = 384.0f;
// Has to stay 512 below kTagMaxDistance: VKR_NameTagPlace divides by a literal 512 so that alpha
// reaches 0 where tags stop being placed.
const float kTagFadeDistance = 3584.0f;
const float kCanvasCentreX = 426.0f;
const float kCanvasCentreY = 240.0f;

int localTeam(void)
{
    return cgs.clientinfo[cg.clientNum].team;
}

// Runs while tags are switched off, so that a tag held before then cannot resume its fade from an
// old anchor.
void resetAllTags(void)
{
    for (int i = 0; i < MAX_CLIENTS; i++)
    {
        cg_entities[i].vkrTeamNameState = VKR_NAMETAG_HIDDEN;
        cg_entities[i].vkrTeamNameUntil = 0;
    }
}

// The snapshot test comes first because the team is read through cg.snap further on.
bool tagsAllowed(void)
{
    return cg.snap && cg_drawTeamNames.integer && !cgInput.showScores && !cgInput.showGameView &&
           cg.snap->ps.persistant[PERS_TEAM] != TEAM_SPECTATOR && !cg.renderingThirdPerson;
}

// A false result makes the caller clear the slot, so a team-mate who dies loses the tag at once,
// without a fade.
bool tagCandidate(int clientNum)
{
    const clientInfo_t* ci = &cgs.clientinfo[clientNum];
    const entityState_t* es = &cg_entities[clientNum].currentState;
    if (clientNum == cg.clientNum || !ci->infoValid || ci->team != localTeam())
        return false;
    if (cg_drawTeamNames.integer == 2 && !CG_IsOnSameFireteam(cg.clientNum, clientNum))
        return false;
    return es->eType == ET_PLAYER && !(es->eFlags & (kEfDead | kEfHiddenTag));
}

// Protects the arithmetic in headSighted from empty bounds and unset axes. Several comparisons are
// negated so that a NaN, which fails every ordered comparison, is rejected too. The squared length
// must exceed 0.25, so an axis shorter than half a unit does not pass.
bool headAxesUsable(const vec3_t mins, const vec3_t maxs, const vec3_t axis[3])
{
    for (int a = 0; a < 3; a++)
    {
        if (mins[a] < -256 || maxs[a] > 256 || !(maxs[a] > mins[a]))
            return false;
        if (!(DotProduct(axis[a], axis[a]) > 0.25f))
            return false;
        for (int c = 0; c < 3; c++)
            if (!(axis[a][c] >= -2 && axis[a][c] <= 2))
                return false;
    }
    return true;
}

// whether the head of client i is seen from the view; the tag's anchor when it is
bool headSighted(int clientNum, vec3_t anchor)
{
    const centity_t* cent = &cg_entities[clientNum];
    const refEntity_t* head = &cent->pe.headRefEnt;
    if (!cent->currentValid || !cent->vkrVisible || !head->hModel)
        return false;
    // A head this far from the interpolated body position does not match where the body is now, so
    // no tag is hung on it.
    if (Distance(head->origin, cent->lerpOrigin) > 96)
        return false;
    vec3_t mins, maxs;
    trap_R_ModelBounds(head->hModel, mins, maxs);
    if (!headAxesUsable(mins, maxs, head->axis))
        return false;

    // The bounds are in the head's own axes. Half of mins plus maxs along each axis leads to the
    // box centre, the target of the trace; the larger vertical share of each axis adds up to the
    // highest corner. For an upright head with vertical bounds -4 and 8, the centre is 2 above the
    // origin and top is 8.
    vec3_t point;
    VectorCopy(head->origin, point);
    float top = 0;
    for (int a = 0; a < 3; a++)
    {
        VectorMA(point, 0.5f * (mins[a] + maxs[a]), head->axis[a], point);
        float low = mins[a] * head->axis[a][2], high = maxs[a] * head->axis[a][2];
        top += low > high ? low : high;
    }
    trace_t tr;
    CG_Trace(&tr, cg.refdef.vieworg, NULL, NULL, point, cg.clientNum, kMaskSight);
    // Hitting the client himself counts as seen, and so does reaching the point with nothing in
    // between.
    if (tr.startsolid || tr.allsolid || (tr.fraction < 1.0f && tr.entityNum != clientNum))
        return false;
    VectorSet(anchor, point[0], point[1], head->origin[2] + top + 6);
    return true;
}

// Projects the point again because a fading tag stays at its held anchor while the view may have
// turned away from it.
void drawTag(int clientNum, const vec3_t at, float fade)
{
    vkr_nameTagPlacement_t place;
    if (!VKR_NameTagPlace(cg.refdef.vieworg, cg.refdef.viewaxis, cg.vkrNameTanHalfFov, at, &place))
        return;
    vec4_t colour = {1, 1, 1, 0.5f};
    if (CG_IsOnSameFireteam(cg.clientNum, clientNum))
        VectorSet(colour, 0.6f, 1, 0.6f);
    // Both factors scale the base alpha: a fade of 0.5 on a tag with a distance alpha of 0.5
    // leaves 0.125.
    colour[3] *= fade * place.alpha;
    char text[64];
    VKR_NameTagText(cgs.clientinfo[clientNum].name, text, sizeof(text));
    int width = CG_Text_Width_Ext(text, place.scale, 0, &cgs.limboFont1);
    CG_Text_Paint_Ext(place.x - width / 2, place.y, place.scale, place.scale, colour, text, 0, 0,
                      ITEM_TEXTSTYLE_SHADOWED, &cgs.limboFont1);
}

// the entity the crosshair names: a tagged entity stands for its parent
int crosshairEntity(int entityNum)
{
    // An out-of-range number comes back unchanged, so the caller checks the range again before
    // indexing.
    if (entityNum < 0 || entityNum >= MAX_GENTITIES)
        return entityNum;
    const centity_t* cent = &cg_entities[entityNum];
    if ((cent->currentState.eFlags & kEfTagConnect) && cent->tagParent >= 0 &&
        cent->tagParent < MAX_GENTITIES)
        return cent->tagParent;
    return entityNum;
}

bool namedObject(const entityState_t* es)
{
    return es->eType == ET_CONSTRUCTIBLE_MARKER || (es->eType == ET_MOVER && es->effect1Time);
}

void drawCentredSmall(const char* text, const float* colour)
{
    // Each counted character takes 8 units: 10 of them start 40 left of the centre, at 386.
    CG_DrawSmallStringColor((int)(kCanvasCentreX - 4 * CG_DrawStrlen(text)), 170, text, colour);
}

void drawObjectName(int entityNum, const float* colour)
{
    if (!cg_drawCrosshairNames.integer || localTeam() == TEAM_SPECTATOR)
        return;
    const entityState_t* es = &cg_entities[entityNum].currentState;
    int index =
        es->eType == ET_CONSTRUCTIBLE_MARKER ? kConfigConstructibleNames : kConfigMoverNames;
    // Tested again although the scan did so, because the target number is kept while the name
    // fades and that entity may have changed meanwhile.
    if (!namedObject(es))
        return;
    char name[MAX_INFO_VALUE];
    // The configuration string is an info string keyed by entity number, so entity 130 looks up
    // the key "130". A missing key gives an empty name and draws nothing.
    K_strncpyz(name, Info_ValueForKey(CG_ConfigString(index), va("%i", entityNum)), sizeof(name));
    if (name[0])
        drawCentredSmall(name, colour);
}

const char* disguiseRankName(const clientInfo_t* ci)
{
    if (ci->disguiseRank < 0 || ci->disguiseRank >= NUM_RANKS)
        return "";
    // The disguise belongs to the other side, so an Axis player carries an Allied rank and the
    // reverse.
    return ci->team == TEAM_AXIS ? rankNames_Allies[ci->disguiseRank]
                                 : rankNames_Axis[ci->disguiseRank];
}

// the line over an enemy in disguise; false when nothing more is said about him
bool drawDisguiseLine(int clientNum, float distance, const float* colour)
{
    const clientInfo_t* me = &cgs.clientinfo[cg.clientNum];
    const clientInfo_t* ci = &cgs.clientinfo[clientNum];
    int powerups = cg_entities[clientNum].currentState.powerups;
    if (me->team == TEAM_SPECTATOR || !(powerups & kTagDisguisedBit))
        return false;
    // This viewer gets the plain warning at any distance and whatever cg_drawCrosshairNames says.
    // Returning false then keeps the caller from adding the name line.
    if (me->cls == kClassSignals && me->skill[SK_SIGNALS] >= 4)
    {
        drawCentredSmall(CG_TranslateString("Disguised Enemy!"), colour);
        return false;
    }
    // At 512 units or nearer the assumed identity drops out, but the true result still lets the
    // caller show the real name.
    if (distance > 512 && cg_drawCrosshairNames.integer)
    {
        // Bits 9 to 11 of powerups hold the class number: 0x600 shifted by 9 gives 3.
        const char* letter = CG_TranslateString(BG_ClassLetterForNumber((powerups >> 9) & 7));
        char line[192];
        Com_sprintf(line, sizeof(line), "[%s] %s %s", letter, disguiseRankName(ci),
                    ci->disguiseName);
        drawCentredSmall(line, colour);
    }
    return true;
}

void drawNameLine(int clientNum, bool sameTeam, const float* fade)
{
    const clientInfo_t* ci = &cgs.clientinfo[clientNum];
    char text[96];
    Com_sprintf(text, sizeof(text), sameTeam ? "%s" : "Enemy: %s", ci->name);
    vec4_t colour = {0.7f, 0, 0, fade[3]};
    if (ci->team == TEAM_ALLIES)
        VectorSet(colour, 0, 0, 0.7f);
    int width = CG_Text_Width_Ext(text, 0.2f, 0, &cgs.limboFont1);
    CG_Text_Paint_Ext(kCanvasCentreX - width / 2, 378, 0.2f, 0.2f, colour, text, 0, 0,
                      ITEM_TEXTSTYLE_SHADOWED, &cgs.limboFont1);
}

void drawClientName(int clientNum, float distance, const float* colour)
{
    bool sameTeam = cgs.clientinfo[clientNum].team == localTeam();
    if (!sameTeam && !drawDisguiseLine(clientNum, distance, colour))
        return;
    if (!cg_drawCrosshairNames.integer)
        return;
    // An enemy's real name waits until more than 1500 ms after he became the target. Glancing at a
    // wall and back does not restart the wait, since the scan keeps the old target number.
    if (sameTeam || CG_TimeSince(cg.time, cg.vkrCrosshairTargetTime) > 1500)
        drawNameLine(clientNum, sameTeam, colour);
}
} // namespace

// Advances one slot's tag state. A sighted head in view refreshes the anchor at full strength, and
// one out of view hides the tag at once. Losing sight turns SHOWN into FADING a single time, which
// fixes the end time, and the tag then fades at the last anchor. drawAt and fade are written only
// when the result is true.
kboolean VKR_NameTagStep(centity_t* cent, kboolean sighted, kboolean inView, const vec3_t point,
                         int time, vec3_t drawAt, float* fade)
{
    if (sighted)
    {
        cent->vkrTeamNameUntil = 0;
        if (!inView)
        {
            cent->vkrTeamNameState = VKR_NAMETAG_HIDDEN;
            return kfalse;
        }
        VectorCopy(point, cent->vkrTeamNameAnchor);
        cent->vkrTeamNameState = VKR_NAMETAG_SHOWN;
        VectorCopy(point, drawAt);
        *fade = 1.0f;
        return ktrue;
    }
    if (cent->vkrTeamNameState == VKR_NAMETAG_SHOWN)
    {
        cent->vkrTeamNameState = VKR_NAMETAG_FADING;
        cent->vkrTeamNameUntil = time + VKR_NAMETAG_FADE_MS;
    }
    // The upper bound covers a clock that has jumped back: a remainder longer than the whole fade
    // counts as expired. With 250 ms left the fade is 0.5.
    int left = cent->vkrTeamNameUntil - time;
    if (cent->vkrTeamNameState == VKR_NAMETAG_FADING && left >= 1 && left <= VKR_NAMETAG_FADE_MS)
    {
        VectorCopy(cent->vkrTeamNameAnchor, drawAt);
        *fade = (float)left * 0.002f;
        return ktrue;
    }
    cent->vkrTeamNameState = VKR_NAMETAG_HIDDEN;
    cent->vkrTeamNameUntil = 0;
    return kfalse;
}

kboolean VKR_NameTagPlace(const vec3_t vieworg, const vec3_t axis[3], float tanHalfFov,
                          const vec3_t point, vkr_nameTagPlacement_t* out)
{
    vec3_t dir;
    VectorSubtract(point, vieworg, dir);
    float dist = VectorNormalize(dir);
    float forward = DotProduct(dir, axis[0]);
    // dir has unit length, so forward is the cosine of the angle off the view axis and 0.5 admits
    // up to 60 degrees. This also keeps the later division away from zero and drops a point at the
    // eye itself, whose direction is zero.
    if (!(forward >= 0.5f) || !(dist <= kTagMaxDistance) || !(tanHalfFov > 0))
        return kfalse;
    out->alpha = 1.0f;
    // Everything nearer than 384 shares the largest scale, 0.2. Beyond that it falls with the
    // square root of distance, reaching 0.1 at 1536.
    if (dist < kTagNearDistance)
        dist = kTagNearDistance;
    if (dist > kTagFadeDistance)
        out->alpha = (kTagMaxDistance - dist) / 512.0f;
    out->scale = 0.2f * std::sqrt(kTagNearDistance / dist);
    // axis[1] points to the view's left and axis[2] up
    float perUnit = kCanvasCentreX / (forward * tanHalfFov);
    // Dividing by forward turns the direction into a tangent. With tanHalfFov 1, forward 0.8 and
    // 0.6 to the right, perUnit is 532.5 and x is 426 + 319.5 = 745.5.
    out->x = kCanvasCentreX - DotProduct(dir, axis[1]) * perUnit;
    out->y = kCanvasCentreY - DotProduct(dir, axis[2]) * perUnit;
    return ktrue;
}

void VKR_NameTagText(const char* name, char* out, int outSize)
{
    if (outSize <= 0)
        return;
    // The cut to 35 characters comes before the cleaning, so colour codes use up part of that
    // room. Carets that remain are blanked to keep them from starting a new code when painted.
    char text[36];
    K_strncpyz(text, name ? name : "", sizeof(text));
    K_CleanStr(text);
    for (char* c = text; *c; c++)
        if (*c == '^')
            *c = ' ';
    K_strncpyz(out, text, outSize);
}

void CG_DrawTeamNameTags(void)
{
    if (!tagsAllowed())
    {
        resetAllTags();
        return;
    }
    int previous = vkr_uiCoordinates;
    vkr_uiCoordinates = 1;
    for (int i = 0; i < MAX_CLIENTS; i++)
    {
        centity_t* cent = &cg_entities[i];
        if (!tagCandidate(i))
        {
            cent->vkrTeamNameState = VKR_NAMETAG_HIDDEN;
            cent->vkrTeamNameUntil = 0;
            continue;
        }
        vec3_t anchor = {0, 0, 0}, drawAt;
        vkr_nameTagPlacement_t place;
        kboolean sighted = headSighted(i, anchor) ? ktrue : kfalse;
        // The placement serves here as an in-view test; drawTag computes it anew for the point the
        // step returns.
        kboolean inView = (sighted && VKR_NameTagPlace(cg.refdef.vieworg, cg.refdef.viewaxis,
                                                       cg.vkrNameTanHalfFov, anchor, &place))
                              ? ktrue
                              : kfalse;
        float fade = 0;
        if (VKR_NameTagStep(cent, sighted, inView, anchor, cg.time, drawAt, &fade))
            drawTag(i, drawAt, fade);
    }
    trap_R_SetColor(NULL);
    vkr_uiCoordinates = previous;
}

// what is under the crosshair; the distance to it
static float CG_ScanCrosshair(void)
{
    vec3_t end;
    VectorMA(cg.refdef.vieworg, 8192, cg.refdef.viewaxis[0], end);
    trace_t tr;
    CG_Trace(&tr, cg.refdef.vieworg, NULL, NULL, end, cg.snap->ps.clientNum, kMaskCrosshair);
    // Cleared ahead of every exit, so the mark cannot outlast the friend it was set for.
    cg.crosshairClientNoShoot = kfalse;
    float distance = Distance(cg.refdef.vieworg, tr.endpos);

    if (tr.entityNum >= MAX_CLIENTS)
    {
        int n = crosshairEntity(tr.entityNum);
        // Any other hit leaves the old target and its time alone, which lets the previous name
        // finish its fade.
        if (n >= 0 && n < MAX_GENTITIES && namedObject(&cg_entities[n].currentState))
        {
            cg.crosshairClientNum = n;
            cg.identifyClientRequest = n;
            cg.crosshairClientTime = cg.time;
        }
        cg.crosshairNotLookingAtClient = ktrue;
        return distance;
    }
    if (CG_PointContents(tr.endpos, -1) & kContentsFog)
    {
        cg.crosshairNotLookingAtClient = ktrue;
        return distance;
    }
    int n = tr.entityNum < 0 ? 0 : tr.entityNum;
    cg.crosshairSPClientTime = cg.time;
    cg.crosshairNotLookingAtClient = kfalse;
    // Compared before crosshairClientNum is overwritten; afterwards the change of target could no
    // longer be seen.
    if (n != cg.crosshairClientNum && n != ENTITYNUM_WORLD)
        cg.vkrCrosshairTargetTime = cg.time;
    cg.crosshairClientNum = n;
    cg.crosshairClientTime = cg.time;
    if (n != ENTITYNUM_WORLD && n != cg.snap->ps.identifyClient)
        cg.identifyClientRequest = n;
    if ((cg_entities[n].currentState.powerups & kTagDisguisedBit) &&
        cgs.clientinfo[n].team == localTeam())
        cg.crosshairClientNoShoot = ktrue;
    return distance;
}

void CG_ScanForCrosshairEntity(void)
{
    CG_ScanCrosshair();
}

void CG_DrawCrosshairNames(void)
{
    if (cg_drawCrosshair.integer < 0)
        return;
    // Scans before the third-person test, so the target and the no-shoot flag stay current even
    // when no name is drawn.
    float distance = CG_ScanCrosshair();
    if (cg.renderingThirdPerson)
        return;
    const float* colour = CG_FadeColor(cg.crosshairClientTime, 1000);
    if (!colour)
    {
        trap_R_SetColor(NULL);
        return;
    }
    int previous = vkr_uiCoordinates;
    vkr_uiCoordinates = 1;
    int target = cg.crosshairClientNum;
    if (target >= MAX_CLIENTS && target < MAX_GENTITIES)
        drawObjectName(target, colour);
    else if (target >= 0 && target < MAX_CLIENTS)
        drawClientName(target, distance, colour);
    trap_R_SetColor(NULL);
    vkr_uiCoordinates = previous;
}

void CG_DrawNoShootIcon(void)
{
    static const float red[4] = {1, 0, 0, 1};
    const float* colour = red;
    // Prone with this weapon shows the icon in solid red whatever is under the crosshair.
    // Otherwise it needs the scan's flag or a server hint, and fades with the target's time.
    if (!((cg.predictedPlayerState.eFlags & kEfProne) && cg.snap->ps.weapon == kWeaponProneNoShoot))
    {
        int hint = cg.snap->ps.serverCursorHint;
        if (!cg.crosshairClientNoShoot && hint != HINT_PLYR_FRIEND && hint != HINT_PLYR_NEUTRAL)
            return;
        colour = CG_FadeColor(cg.crosshairClientTime, 1000);
        if (!colour)
        {
            trap_R_SetColor(NULL);
            return;
        }
    }
    trap_R_SetColor(colour);
    float x = cg_crosshairX.integer + 1.0f, y = cg_crosshairY.integer + 1.0f, w = 48, h = 48;
    CG_AdjustFrom640(&x, &y, &w, &h);
    const refdef_t* view = cg.refdef_current ? cg.refdef_current : &cg.refdef;
    trap_R_DrawStretchPic(x + 0.5f * (view->width - w), y + 0.5f * (view->height - h), w, h, 0, 0,
                          1, 1, cgHudMedia.friendShader);
    trap_R_SetColor(NULL);
}

void CG_CheckForCursorHints(void)
{
    if (cg.renderingThirdPerson)
        return;
    // A server hint takes precedence; the ladder trace is reached only without one.
    if (cg.snap->ps.serverCursorHint)
    {
        cg.cursorHintTime = cg.time;
        cg.cursorHintFade = 500;
        cg.cursorHintIcon = cg.snap->ps.serverCursorHint;
        cg.cursorHintValue = cg.snap->ps.serverCursorHintVal;
        return;
    }
    vec3_t end;
    VectorMA(cg.refdef.vieworg, 100, cg.refdef.viewaxis[0], end);
    trace_t tr;
    CG_Trace(&tr, cg.refdef.vieworg, NULL, NULL, end, cg.snap->ps.clientNum, kMaskLadder);
    // Without a ladder in reach, or when already climbing, the hint fields keep their earlier
    // values and time.
    if (tr.fraction < 1.0f && tr.entityNum == ENTITYNUM_WORLD && (tr.surfaceFlags & SURF_LADDER) &&
        !(cg.snap->ps.pm_flags & kPmfLadder))
    {
        cg.cursorHintIcon = HINT_LADDER;
        cg.cursorHintTime = cg.time;
        cg.cursorHintFade = 500;
        cg.cursorHintValue = 0;
    }
}
