// Submitting the frame: the active view with stereo offset and camera shake, the map's
// static models and sprites, an aimed portal scope's picture, the sky portal, then the
// 2D overlay and the deployment panel; the sky portal and tag connection strings.
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "cg_deploy.h"
#include "cg_draw2d.h"
#include "cg_effects.h"
#include "cg_hud.h"
#include "cg_lightgrid.h"
#include "cg_local.h"
#include "cg_players.h"
#include "cg_scene.h"
#include "cg_weapons.h"

// Builds the scenes of one frame and hands them to the renderer, working in place on the view that
// cg.refdef_current points to. CG_DrawActive leads: it shifts that view for a stereo eye, shakes
// it, queues poly buffers, static models and sprites and submits them, then lets the portal scope
// borrow the same view for a narrower picture and put it back. The sky portal and tag connections
// come from config strings parsed beforehand. CG_SetupZenraLighting has to run before the first
// frame, since it stores the colours of billboards and sprites and settles the sprites on the
// ground.
extern vmCvar_t cg_stereoSeparation, cg_skybox, cg_portalScopes;

// CG_ParseSkyBox writes it and CG_DrawSkyBoxPortal reads it, so the values hold from one config
// string change to the next.
cg_sceneState_t cgScene;

namespace
{
// the host's fog kind of the sky portal view
const int kFogPortalView = 2;
const int kRdfNoWorld = 1;
const int kRdfSkyPortal = 8;
const int kRenderfxMapModel = 16;
// Both ends are included, so 829 to 892 gives 64 config strings with one tag connection each.
const int kFirstTagConnect = 829;
const int kLastTagConnect = 892;

// Converting a float outside the int range is undefined in C++, so such a value becomes INT_MIN
// instead.
int toInt(float value)
{
    // The range test is negated so that NaN, which fails both comparisons, also takes this branch.
    // The upper bound is strict because 2147483648 is already one past INT_MAX.
    if (!(value >= (float)INT_MIN && value < 2147483648.0f))
        return INT_MIN;
    return (int)value;
}

// the alpha of something between its fade and draw distances
float fadeAlpha(float distance, int fadeDistance, int drawDistance)
{
    // With a fade distance of 1000 and a draw distance of 2000, something 1500 away gets 1 - 500 /
    // 1000 = 0.5. Past the draw distance the result would turn negative, so callers drop such
    // things first. Equal or reversed distances skip the fade, which also avoids dividing by zero.
    if (fadeDistance < drawDistance && distance > (float)fadeDistance)
        return 1.0f - (distance - (float)fadeDistance) / (float)(drawDistance - fadeDistance);
    return 1.0f;
}

// The pointer is filled in only once the weapon number is known to be in range, and it may be set
// even when the answer is false, so the caller has to go by the result.
bool portalScopeWanted(const vkr_weaponDef_t** def)
{
    const int weapon = cg.predictedPlayerState.weapon;
    if (!cg_portalScopes.integer || cg.renderingThirdPerson || weapon < 0 || weapon > 63)
        return false;
    *def = &weaponDef[weapon];
    return (*def)->scoped > 1 && cg.vkrAimActive && cg.vkrAimComplete && !cg.vkrScopeBlocked;
}

// Draws a second, magnified view into a square on top of the finished main scene. It overwrites
// the shared refdef while it works, because the functions it calls read their view from there, and
// restores it before returning.
void renderPortalScope(void)
{
    const vkr_weaponDef_t* def = nullptr;
    if (!portalScopeWanted(&def))
        return;
    refdef_t* rd = cg.refdef_current;
    const int weapon = cg.predictedPlayerState.weapon;
    const float width = vkr_cg_weapons[weapon].portalScopeWidth
                            ? (float)vkr_cg_weapons[weapon].portalScopeWidth * 1.2f
                            : 300.0f;
    vec3_t aim, forward;
    VectorCopy(cg.predictedPlayerState.viewangles, aim);
    // The two holdable slots carry an aim offset in hundredths of a degree around 2000: a value of
    // 2150 turns the aim by 1.5 degrees.
    aim[PITCH] += (float)(cg.predictedPlayerState.holdable[5] - 2000) * 0.01f;
    aim[YAW] += (float)(cg.predictedPlayerState.holdable[6] - 2000) * 0.01f;
    AngleVectors(aim, forward, nullptr, nullptr);
    // The position has to be worked out here, while the refdef still holds the main view's field
    // of view and axes.
    const float h = rd->fov_x * (float)M_PI / 180.0f;
    // The angle between aim and view becomes a distance on an 852 by 480 layout centred at 426,
    // 240. With a 90 degree view, a width of 300 and level aim, an offset of 1.5 degrees to the
    // left moves the square by 852 * 1.5 / 90 = 14.2 units, from x 276 to 261.8.
    float x =
        426.0f - width / 2 + 852.0f * std::asin(DotProduct(forward, rd->viewaxis[1]) * -1.0f) / h;
    // The vertical offset uses the same 852 / h scale as the horizontal one, so equal angles move
    // the square equally far both ways.
    float y = 240.0f - width / 2 - 852.0f * std::asin(DotProduct(forward, rd->viewaxis[2])) / h;
    float w = width, hgt = width;

    // A full copy is taken before the first change; everything altered below is put back from it.
    const refdef_t saved = *rd;
    AnglesToAxis(aim, rd->viewaxis);
    const int oldCoordinates = vkr_uiCoordinates;
    // The coordinate mode is a global that other drawing shares, so it is switched only around
    // this one conversion and then returned to its old value.
    vkr_uiCoordinates = 1;
    CG_AdjustFrom640(&x, &y, &w, &hgt);
    vkr_uiCoordinates = oldCoordinates;
    rd->x = toInt(x);
    rd->y = toInt(y);
    rd->width = toInt(w);
    rd->height = toInt(hgt);
    // A larger scope factor narrows the view: width 300 and factor 4 give 300 * 0.1056338 / 4,
    // about 7.9 degrees. Both angles are equal because the picture is square.
    rd->fov_x = rd->fov_y = width * 0.10563380f / (float)def->scoped;

    cg.vkrPortalScopeRendering = ktrue;
    // The frustum has to follow the narrowed view before anything is culled against it, so this
    // comes after the refdef changes and before entities and models are added.
    CG_SetupFrustum();
    CG_DrawSkyBoxPortal(ktrue);
    if (!cg.hyperspace)
    {
        CG_AddPacketEntities();
        CG_AddEffectsToScene();
    }
    CG_PB_RenderPolyBuffers();
    CG_DrawMiscGamemodels();
    CG_DrawMiscClientsprites();
    CG_DrawScreenFade();
    trap_R_RenderScene(rd);

    // Only the fields changed for the scope are copied back. The viewport must be the main one
    // again before the model pass below, which takes its rectangle from here.
    rd->x = saved.x;
    rd->y = saved.y;
    rd->width = saved.width;
    rd->height = saved.height;
    rd->fov_x = saved.fov_x;
    rd->fov_y = saved.fov_y;
    VectorCopy(saved.vieworg, rd->vieworg);
    for (int i = 0; i < 3; i++)
        VectorCopy(saved.viewaxis[i], rd->viewaxis[i]);
    cg.vkrPortalScopeRendering = kfalse;

    if (cg.vkrPortalScopeEntity.hModel)
    {
        CG_Printf("ZENRA DEBUG: draw model\n");
        // The scene is emptied first so that this pass holds the scope model alone. It is drawn
        // over the whole main viewport, not just the scope's square, and without the world.
        trap_R_ClearScene();
        trap_R_AddRefEntityToScene(&cg.vkrPortalScopeEntity);
        refdef_t only;
        std::memset(&only, 0, sizeof(only));
        only.x = rd->x;
        only.y = rd->y;
        only.width = rd->width;
        only.height = rd->height;
        only.fov_x = rd->fov_x;
        only.fov_y = rd->fov_y;
        VectorCopy(rd->vieworg, only.vieworg);
        for (int i = 0; i < 3; i++)
            VectorCopy(rd->viewaxis[i], only.viewaxis[i]);
        only.time = rd->time;
        only.rdflags = kRdfNoWorld;
        trap_R_RenderScene(&only);
    }
}

} // namespace

// Reads the next token and moves the text pointer past it. An empty token counts as an error and
// gives a null pointer, so each caller tests the result and stops parsing.
const char* CG_MustParse(const char** text, const char* errorMessage)
{
    const char* token = COM_Parse(text);
    if (!token[0])
    {
        CG_Error("%s", errorMessage);
        return nullptr;
    }
    return token;
}

// Expects an origin, a scale, an angle and a fog switch, followed by colour and range when the fog
// is on. The enabled flag is raised at the very end, so a string that breaks off midway leaves the
// flag as it was, though origin and scale may already be replaced.
void CG_ParseSkyBox(void)
{
    const char* text = CG_ConfigString(19);
    if (!text[0])
    {
        cgScene.skyboxEnabled = kfalse;
        return;
    }
    static const char* const kError = "CG_ParseSkyBox: error parsing skybox configstring\n";
    float values[5];
    for (int i = 0; i < 5; i++)
    {
        const char* token = CG_MustParse(&text, kError);
        if (!token)
            return;
        // the origin is real numbers; scale and angle are read as integers
        values[i] = i < 3 ? (float)std::atof(token) : (float)K_atoi(token);
        // a number the text cannot mean (infinite, undefined) reads as zero
        if (!std::isfinite(values[i]))
            values[i] = 0;
    }
    VectorCopy(values, cgScene.skyboxViewOrg);
    cgScene.skyboxViewFov = values[3];
    cgScene.vkrSkyboxAngle = values[4];
    // The scale is used as a divisor when the portal view is placed, so zero has to be replaced
    // here.
    if (cgScene.skyboxViewFov == 0)
        cgScene.skyboxViewFov = 25;
    const char* fogToken =
        CG_MustParse(&text, "CG_ParseSkyBox: error parsing skybox configstring.  No fog state\n");
    if (!fogToken)
        return;
    if (!std::atoi(fogToken))
        trap_R_SetFog(kFogPortalView, 0, 0, 0, 0, 0, 0);
    else
    {
        float colour[3];
        static const char* const kFogErrors[3] = {
            "CG_DrawSkyBoxPortal: error parsing skybox configstring.  No fog[0]\n",
            "CG_DrawSkyBoxPortal: error parsing skybox configstring.  No fog[1]\n",
            "CG_DrawSkyBoxPortal: error parsing skybox configstring.  No fog[2]\n"};
        for (int i = 0; i < 3; i++)
        {
            const char* token = CG_MustParse(&text, kFogErrors[i]);
            if (!token)
                return;
            colour[i] = (float)std::atof(token);
        }
        // These two reads may not cross a line end, and a missing number simply counts as 0
        // instead of raising an error.
        const int start = std::atoi(COM_ParseExt(&text, kfalse));
        const int end = std::atoi(COM_ParseExt(&text, kfalse));
        trap_R_SetFog(kFogPortalView, start, end, colour[0], colour[1], colour[2], 1.1f);
    }
    cgScene.skyboxEnabled = ktrue;
}

void CG_DrawSkyBoxPortal(kboolean fLocalView)
{
    if (!fLocalView || !cg_skybox.integer || !cgScene.skyboxEnabled)
        return;
    const refdef_t* current = cg.refdef_current;
    refdef_t rd;
    std::memset(&rd, 0, sizeof(rd));
    rd.rdflags = kRdfSkyPortal;
    for (int i = 0; i < 3; i++)
    {
        VectorCopy(current->viewaxis[i], rd.viewaxis[i]);
        // Player movement is shrunk by the scale around the portal's own origin: with a scale of
        // 16, walking 1600 units moves the sky camera by 100.
        rd.vieworg[i] = cgScene.skyboxViewOrg[i] + current->vieworg[i] / cgScene.skyboxViewFov;
    }
    rd.x = current->x;
    rd.y = current->y;
    rd.width = current->width;
    rd.height = current->height;
    rd.fov_x = current->fov_x;
    rd.fov_y = current->fov_y;
    rd.time = current->time;
    trap_R_RenderScene(&rd);
}

// Entity, parent and tag are all read and range checked before anything is stored, so a bad string
// leaves the entity's present connection alone. An empty string also changes nothing; it does not
// detach.
void CG_ParseTagConnect(int tagNum)
{
    const char* text = CG_ConfigString(tagNum);
    if (!text[0])
        return;
    static const char* const kError = "Invalid TAGCONNECT configstring\n";
    const char* token = CG_MustParse(&text, kError);
    if (!token)
        return;
    const int entity = std::atoi(token);
    if (entity < 0 || entity >= MAX_GENTITIES)
    {
        CG_Error("Invalid TAGCONNECT entitynum\n");
        return;
    }
    if (!(token = CG_MustParse(&text, kError)))
        return;
    const int parent = std::atoi(token);
    if (parent < 0 || parent >= MAX_GENTITIES)
    {
        CG_Error("Invalid TAGCONNECT tagparent\n");
        return;
    }
    const char* tag = CG_MustParse(&text, kError);
    if (!tag)
        return;
    cg_entities[entity].tagParent = parent;
    K_strncpyz(cg_entities[entity].tagName, tag, sizeof(cg_entities[entity].tagName));
}

void CG_ParseTagConnects(void)
{
    for (int i = kFirstTagConnect; i <= kLastTagConnect; i++)
        CG_ParseTagConnect(i);
}

// The length grows with the square of the strength: 0.5 lasts 250 ms and 2 lasts 4000 ms. The
// stored time is the end of the shake, and the random phase between -pi and pi keeps two shakes
// from moving alike.
void CG_StartShakeCamera(float p)
{
    cg.cameraShakeScale = p;
    cg.cameraShakeLength = 1000 * p * p;
    cg.cameraShakeTime = CG_TimeAfter(cg.time, VKR_HoldFloatToInt(cg.cameraShakeLength));
    cg.cameraShakePhase = (float)M_PI * (2.0f * (float)(std::rand() & 0x7fff) / 32767.0f - 1.0f);
}

void CG_ShakeCamera(void)
{
    if (cg.time > cg.cameraShakeTime)
    {
        cg.cameraShakeScale = 0;
        return;
    }
    // A shake of zero strength has zero length, which would otherwise be divided by below.
    if (cg.cameraShakeLength <= 0)
        return;
    const float f = (float)CG_TimeSince(cg.cameraShakeTime, cg.time) / cg.cameraShakeLength;
    // The swing dies away as the end time nears: strength 0.5 at the halfway point gives at most 4
    // * 0.5 * 0.5 = 1 unit on each axis. The three axes use different frequencies so the path does
    // not repeat as a straight line.
    const float amount = 4 * cg.cameraShakeScale * f;
    const float phase = cg.cameraShakePhase;
    refdef_t* rd = cg.refdef_current;
    rd->vieworg[2] += amount * std::sin(7 * (float)M_PI * f + phase);
    rd->vieworg[1] += amount * std::sin(13 * (float)M_PI * f + phase);
    rd->vieworg[0] += amount * std::cos(17 * (float)M_PI * f + phase);
    AnglesToAxis(cg.refdefViewAngles, rd->viewaxis);
}

// One entity is reused for the whole list, so whatever differs between models has to be written
// again on each pass.
void CG_DrawMiscGamemodels(void)
{
    refEntity_t ent;
    std::memset(&ent, 0, sizeof(ent));
    ent.reType = RT_MODEL;
    ent.renderfx = kRenderfxMapModel;
    ent.nonNormalizedAxes = ktrue;
    const vec_t* view = cg.refdef_current->vieworg;
    for (int i = 0; i < cg.numMiscGameModels && i < MAX_STATIC_GAMEMODELS; i++)
    {
        const cg_gamemodel_t& m = cgs.miscGameModels[i];
        // A model with radius 0 has no usable bounds and skips the frustum test; the visibility
        // test still applies to it.
        if (m.radius && CG_CullPointAndRadius(m.org, m.radius))
            continue;
        if (!trap_R_inPVS(view, m.org))
            continue;
        ent.hModel = m.model;
        VectorCopy(m.org, ent.origin);
        VectorCopy(m.org, ent.oldorigin);
        VectorCopy(m.org, ent.lightingOrigin);
        for (int k = 0; k < 3; k++)
            VectorCopy(m.axes[k], ent.axis[k]);
        // only a billboard is tinted: no colour carries over from the one before
        ent.shaderRGBA[0] = ent.shaderRGBA[1] = ent.shaderRGBA[2] = 0;
        ent.shaderRGBA[3] = 255;
        if (m.billboard)
        {
            vec3_t dir;
            VectorSubtract(m.org, view, dir);
            const float distance = VectorLength(dir);
            if (distance > (float)m.drawDistance)
                continue;
            for (int k = 0; k < 3; k++)
                ent.shaderRGBA[k] = (byte)(int)(m.color[k] * 255);
            ent.shaderRGBA[3] =
                (byte)(int)(255 * fadeAlpha(distance, m.fadeDistance, m.drawDistance));
            // The distance above is the full one in space, but for facing the viewer the height is
            // removed, so a billboard turns about the vertical axis and does not tilt when seen
            // from above.
            dir[2] = 0;
            VectorNormalize(dir);
            VectorScale(dir, m.billboardScale, ent.axis[0]);
            const vec3_t side = {-dir[1], dir[0], 0};
            VectorScale(side, m.billboardScale, ent.axis[1]);
            VectorCopy(m.axes[2], ent.axis[2]);
        }
        trap_R_AddRefEntityToScene(&ent);
    }
}

void CG_DrawMiscClientsprites(void)
{
    const refdef_t* rd = cg.refdef_current;
    for (int i = 0; i < cg.numMiscClientSprites && i < MAX_STATIC_CLIENTSPRITES; i++)
    {
        const cg_clientsprite_t& s = cgs.miscClientSprites[i];
        if (!s.shader)
            continue;
        vec3_t dir;
        VectorSubtract(s.org, rd->vieworg, dir);
        const float distance = VectorNormalize(dir);
        // A dot product below 0.5 means more than 60 degrees off the view direction. The distance
        // test also keeps fadeAlpha out of its negative range.
        if (DotProduct(dir, rd->viewaxis[0]) < 0.5f || distance > (float)s.drawDistance)
            continue;
        const float alpha = fadeAlpha(distance, s.fadeDistance, s.drawDistance);
        vec3_t flat = {dir[0], dir[1], 0};
        VectorNormalize(flat);
        // This is the horizontal vector to the viewer's right, so the corners run top right, top
        // left, bottom left, bottom right, matching the texture coordinates below.
        const vec3_t side = {flat[1] * s.halfWidth, -flat[0] * s.halfWidth, 0};
        static const float st[4][2] = {{1, 0}, {0, 0}, {0, 1}, {1, 1}};
        const float sideSign[4] = {1, -1, -1, 1};
        const float height[4] = {s.top, s.top, s.bottom, s.bottom};
        polyVert_t verts[4];
        for (int v = 0; v < 4; v++)
        {
            for (int k = 0; k < 3; k++)
                verts[v].xyz[k] = s.org[k] + sideSign[v] * side[k];
            verts[v].xyz[2] = s.org[2] + height[v];
            verts[v].st[0] = st[v][0];
            verts[v].st[1] = st[v][1];
            for (int k = 0; k < 3; k++)
                verts[v].modulate[k] = (byte)(int)(s.color[k] * 255);
            verts[v].modulate[3] = (byte)(int)(alpha * 255);
        }
        trap_R_AddPolyToScene(s.shader, 4, verts);
    }
}

// Computes the light once per load rather than per frame. Sprites are moved in place, so a second
// run starts from the positions the first one left.
void CG_SetupZenraLighting(void)
{
    const vkr_lightGrid_t* grid = VKR_CG_MapLightGrid();
    for (int i = 0; i < cg.numMiscGameModels && i < MAX_STATIC_GAMEMODELS; i++)
    {
        cg_gamemodel_t& m = cgs.miscGameModels[i];
        if (m.billboard)
            VKR_CG_LightForParticleSimple(grid, m.org, m.color);
    }
    static const vec3_t zero = {0, 0, 0};
    for (int i = 0; i < cg.numMiscClientSprites && i < MAX_STATIC_CLIENTSPRITES; i++)
    {
        cg_clientsprite_t& s = cgs.miscClientSprites[i];
        s.org[2] += 8;
        vec3_t end;
        VectorCopy(s.org, end);
        end[2] -= 128;
        trace_t tr;
        CG_Trace(&tr, s.org, zero, zero, end, -1, CG_MASK_SOLID);
        // The sprite's lower edge ends up on the ground: with z 100 and bottom -4 the trace starts
        // at 108, ground at 96 gives a drop of 12, and z becomes 108 - 12 + 4 = 100. Light is
        // sampled afterwards, at the final place.
        s.org[2] -= tr.fraction * 128 + s.bottom;
        VKR_CG_LightForParticleSimple(grid, s.org, s.color);
    }
}

void CG_DrawActive(stereoFrame_t stereoView)
{
    if (!cg.snap)
    {
        CG_DrawInformation(kfalse);
        return;
    }
    float separation = 0;
    if (stereoView == STEREO_LEFT)
        separation = -0.5f * cg_stereoSeparation.value;
    else if (stereoView == STEREO_RIGHT)
        separation = 0.5f * cg_stereoSeparation.value;
    else if (stereoView != STEREO_CENTER)
    {
        CG_Error("CG_DrawActive: Undefined stereoView");
        return;
    }
    CG_TileClear();
    refdef_t* rd = cg.refdef_current;
    vec3_t baseOrigin;
    VectorCopy(rd->vieworg, baseOrigin);
    // The second view axis points left, so the left eye's negative separation moves the view left
    // by half the distance.
    if (separation != 0)
        VectorMA(rd->vieworg, -separation, rd->viewaxis[1], rd->vieworg);
    rd->glfog.registered = kfalse;
    // The shake comes before models and sprites are added because they are culled, faded and
    // turned by the view origin.
    CG_ShakeCamera();
    CG_PB_RenderPolyBuffers();
    CG_DrawMiscGamemodels();
    CG_DrawMiscClientsprites();
    trap_R_RenderScene(rd);
    renderPortalScope();
    // The saved origin predates both the eye shift and the shake, so the other eye starts from the
    // same centre.
    if (separation != 0)
        VectorCopy(baseOrigin, rd->vieworg);
    if (!cgInput.showGameView)
    {
        CG_HudViewportBegin(0.5f, 0.5f);
        CG_Draw2D();
        CG_HudViewportEnd();
    }
    if (cgInput.vkrShowLimboPanel)
        CG_LimboPanel_Draw();
}
