// The deployment panel in the modern style: the same buttons and rules as the classic panel,
// moved to a full-width layout and drawn as flat surfaces with the modern drawing layer: the
// identity column, numbered team, identity and gear sections, and a weapon list with model
// previews.
#include <cmath>
#include <cstring>

#include "cg_deploy.h"
#include "cg_deploy_modern.h"
#include "cg_limbohead.h"
#include "cg_weapons.h"
#include "k_math.h"

extern panel_button_t playerLimboHead;

namespace
{
// The fills are red, green, blue and alpha from 0 to 1; VKR_ModernLimboSurfacePaint picks among
// the first three.
const float kModernLimboBase[4] = {0.055f, 0.085f, 0.115f, 0.97f};
const float kModernLimboHover[4] = {0.1f, 0.16f, 0.2f, 0.97f};
const float kModernLimboSelected[4] = {0.14f, 0.16f, 0.16f, 0.97f};
const float kModernLimboLine[4] = {0.16f, 0.23f, 0.29f, 1};
const float kModernLimboShade[4] = {0.018f, 0.028f, 0.04f, 0.86f};
// The weapon button's top edge, from which the open list grows upward. VKR_ModernLimboRowHeight
// limits the list to 284 units, so it reaches no higher than 382 - 284 = 98.
const float kModernListTop = 382;
// This is half of the 45 degree fov_x set in VKR_ModernLimboWeaponPreview; the camera distance and
// fov_y rest on it, so the two must change together.
const float kTanHalfFov = 0.41421357f; // tan 22.5 degrees

// The layout leaves nameEdit pointing at the text style below, which in turn may point at this
// font, so both need static storage.
fontInfo_t modernLimboNameFont;
panel_button_text_t modernLimboNameText;
// the classic name colour, mapped through the theme at every draw
vec4_t modernClassicNameColour = {1, 1, 1, 0.8f};

const char* const modernGroupNames[3] = {"Assault", "Recon", "Sniper"};

bool modernSpectator(void)
{
    return CG_LimboPanel_GetTeam() == TEAM_SPECTATOR;
}

bool modernCursorIn(const rectDef_t& r)
{
    rectDef_t copy = r;
    return BG_CursorInRect(&copy) != kfalse;
}

// the model entry a preview uses: the first-person model, else the pick-up model
const vkr_weaponModel_t* modernPreviewEntry(int weapon)
{
    // Weapon numbers 19, 20, 21 and 36 get no preview from this table; VKR_ModernLimboWeaponInfo
    // takes their texts from another table too.
    if (weapon <= 0 || weapon >= 64 || weapon == 19 || weapon == 20 || weapon == 21 ||
        weapon == 36 || weapon >= VKR_WEAPON_CAPACITY)
        return nullptr;
    const vkr_weaponInfo_t* info = &vkr_cg_weapons[weapon];
    // Model handles below 1 count as absent, which lets the second choice be tried.
    if (info->weaponModel[0].model >= 1)
        return &info->weaponModel[0];
    if (info->weaponModel[2].model >= 1)
        return &info->weaponModel[2];
    return nullptr;
}

bool modernBoundsUsable(const vec3_t mins, const vec3_t maxs)
{
    for (int i = 0; i < 3; i++)
    {
        // The first two tests are written as negations so that a NaN bound fails them too; a plain
        // "less than" test would let it through.
        if (!(mins[i] >= -65536) || !(maxs[i] <= 65536) || mins[i] > maxs[i])
            return false;
    }
    // One extent may be flat, but a box with no size in any direction is refused.
    return maxs[0] - mins[0] != 0 || maxs[1] - mins[1] != 0 || maxs[2] - mins[2] != 0;
}

int modernTeamPlayers(int index)
{
    int n = 0;
    for (int i = 0; i < MAX_CLIENTS; i++)
        if (cgs.clientinfo[i].infoValid && cgs.clientinfo[i].team == teamOrder[index])
            n++;
    return n;
}

int modernButtonIndex(const panel_button_t* button, int field)
{
    int v = button->data[field];
    // Anything out of range becomes 2, the last entry, so the three-element tables indexed with it
    // are not overrun.
    return v < 0 || v > 2 ? 2 : v;
}
} // namespace

// ---- surfaces

void VKR_ModernLimboSurfacePaint(const rectDef_t* rect, kboolean selected, kboolean hover,
                                 kboolean enabled, kboolean opaque)
{
    // A disabled surface keeps the base fill whatever the other flags say, and selection wins over
    // hover.
    const float* fill = kModernLimboBase;
    if (enabled && selected)
        fill = kModernLimboSelected;
    else if (enabled && hover)
        fill = kModernLimboHover;
    if (opaque)
    {
        vec4_t mapped;
        VKR_ModernThemeColor(fill, mapped, 1);
        // Rows of the open list lie over other parts of the panel, so their alpha is raised to
        // 0.98 after the theme mapping to keep what is beneath from showing through.
        mapped[3] = 0.98f;
        CG_FillRect(rect->x, rect->y, rect->w, rect->h, mapped);
    }
    else
        VKR_ModernFill(rect->x, rect->y, rect->w, rect->h, fill);
    // The last unit of height is painted over the fill as a border line, amber for an enabled
    // selection.
    VKR_ModernFill(rect->x, rect->y + rect->h - 1, rect->w, 1,
                   enabled && selected ? vkrModernAmber : kModernLimboLine);
}

void VKR_ModernLimboSurface(const rectDef_t* rect, kboolean selected, kboolean hover,
                            kboolean enabled)
{
    VKR_ModernLimboSurfacePaint(rect, selected, hover, enabled, kfalse);
}

// ---- weapon texts and previews

void VKR_ModernLimboWeaponInfo(int weapon, const char** name, const char** description,
                               const char** category)
{
    *name = *description = *category = "";
    // All three outputs already point at empty strings, so the early returns leave them readable
    // and callers can test the first character.
    if (weapon == 19 || weapon == 20 || weapon == 21 || weapon == 36)
    {
        const weaponType_t* row = KM_FindWeaponTypeForWeapon(weapon);
        if (!row)
            return;
        *name = row->desc ? row->desc : "";
        *description = row->description ? row->description : "";
        *category = row->category ? row->category : "";
        return;
    }
    if (weapon < 0 || weapon >= 64 || weapon >= VKR_WEAPON_CAPACITY)
        return;
    *name = vkr_cg_weapons[weapon].deployMenuShortName;
    *description = vkr_cg_weapons[weapon].deployMenuDescription;
    *category = vkr_cg_weapons[weapon].deployMenuType;
}

qhandle_t VKR_ModernLimboWeaponModel(int weapon)
{
    const vkr_weaponModel_t* entry = modernPreviewEntry(weapon);
    return entry ? entry->model : 0;
}

kboolean VKR_ModernLimboWeaponPreview(float x, float y, float w, float h, int weapon)
{
    const vkr_weaponModel_t* entry = modernPreviewEntry(weapon);
    // The comparisons are negated so that NaN sizes are refused along with zero and negative ones.
    if (!entry || !(w > 0) || !(h > 0))
        return kfalse;
    vec3_t mins, maxs;
    trap_R_ModelBounds(entry->model, mins, maxs);
    if (!modernBoundsUsable(mins, maxs))
        return kfalse;
    float sx = x, sy = y, sw = w, sh = h;
    // The position and size become screen pixels here, on copies, since the scene's view below is
    // set in pixels. An area under one pixel either way is refused.
    CG_AdjustFrom640(&sx, &sy, &sw, &sh);
    if (!(sw >= 1) || !(sh >= 1))
        return kfalse;
    float aspect = sw / sh;
    // The camera distance at which the model's height fits. The vertical half-angle's tangent is
    // the horizontal one divided by the aspect, hence the multiplication. With 0.58 in place of
    // one half, the model spans about 86 percent of the view. A height of 10 at aspect 2 gives 28.
    float dz = 0.58f * (maxs[2] - mins[2]) * aspect / kTanHalfFov;
    // The same for the model's length, which lies across the view: a length of 40 gives about 56.
    // The larger distance is used, so both dimensions fit.
    float dx = 0.58f * (maxs[0] - mins[0]) / kTanHalfFov;

    refEntity_t ent;
    std::memset(&ent, 0, sizeof(ent));
    ent.hModel = entry->model;
    // The camera sits at zero looking along x, and the turned model's y axis runs along the depth.
    // Adding the centre and half the depth puts the nearest face at the fitted distance plus 1.
    ent.origin[0] = (mins[1] + maxs[1]) / 2 + (maxs[1] - mins[1]) / 2 + 1 + (dz > dx ? dz : dx);
    // The two remaining offsets cancel the centre of the bounds, so a model whose own origin lies
    // off to one side still appears in the middle.
    ent.origin[1] = -(mins[0] + maxs[0]) / 2;
    ent.origin[2] = -(mins[2] + maxs[2]) / 2;
    VectorCopy(ent.origin, ent.lightingOrigin);
    // A quarter turn lays the model's x axis across the view, giving a side view of it.
    vec3_t angles = {0, 90, 0};
    AnglesToAxis(angles, ent.axis);
    int team = CG_LimboPanel_GetTeam();
    int skin = team == 1 || team == 2 ? entry->skin[team] : 0;
    // A missing team skin, or a team other than 1 and 2, falls back to the first skin.
    ent.customSkin = skin ? skin : entry->skin[0];
    ent.renderfx = 1041;

    refdef_t view;
    std::memset(&view, 0, sizeof(view));
    view.rdflags = 1;
    AxisClear(view.viewaxis);
    view.fov_x = 45;
    // The vertical angle follows from the horizontal one and the pixel aspect, so the model is not
    // stretched: aspect 1 gives 45 degrees, aspect 2 about 23.4.
    view.fov_y = (float)(2 * std::atan(kTanHalfFov / aspect) * 180 / M_PI);
    view.x = (int)sx;
    view.y = (int)sy;
    view.width = (int)sw;
    view.height = (int)sh;
    view.time = cg.time;

    // The preview renders a scene of its own in the middle of drawing the panel, so the view
    // parameters are saved before it and restored after it.
    trap_R_SaveViewParms();
    // Entities added earlier would otherwise show up in the preview.
    trap_R_ClearScene();
    trap_R_AddRefEntityToScene(&ent);
    trap_R_RenderScene(&view);
    trap_R_RestoreViewParms();
    return ktrue;
}

// ---- cards

void VKR_ModernLimboWeaponRow(const rectDef_t* rect, int weapon, int number, int count,
                              kboolean selected, kboolean expanded)
{
    const rectDef_t& r = *rect;
    bool locked = CG_LimboPanel_RealWeaponIsDisabled(weapon) != kfalse;
    bool hover = modernCursorIn(r);
    VKR_ModernLimboSurfacePaint(rect, selected, hover ? ktrue : kfalse, locked ? kfalse : ktrue,
                                expanded);
    float textX = r.x + 12;
    if (VKR_ModernLimboWeaponModel(weapon))
    {
        // The preview is at most 24 units high and keeps 2 units of margin above and below in thin
        // rows. A row of 30 gets 24, one of 20 gets 16.
        float height = r.h - 4 < 24 ? r.h - 4 : 24;
        // The text moves right when the preview was really drawn; after a refusal it starts at the
        // left margin, leaving no gap.
        if (VKR_ModernLimboWeaponPreview(r.x + 10, r.y + (r.h - height) / 2, 58, height, weapon))
            textX = r.x + 80;
    }
    float baseline = r.y + 0.68f * r.h;
    // The smaller text starts at 16 weapons, where the row height is 284 / 15, or about 18.9; with
    // 15 weapons it is still about 20.3.
    float scale = r.h < 20 ? 0.15f : 0.22f;
    const char *name, *description, *category;
    VKR_ModernLimboWeaponInfo(weapon, &name, &description, &category);
    const float* colour = locked ? vkrModernMuted : hover ? vkrModernAmber : vkrModernWhite;
    // The description is preferred and the short name stands in when it is empty. The 134 units
    // kept free on the right hold the counter, which starts 118 from the edge.
    VKR_ModernTextFit(textX, baseline, scale, r.x + r.w - 134 - textX, colour,
                      description[0] ? description : name, ktrue);
    const char* counter =
        locked ? va("%d / %d  LOCKED", number, count) : va("%d / %d", number, count);
    VKR_ModernText(r.x + r.w - 118, baseline, scale * 0.85f, 96, vkrModernMuted, counter, kfalse);
    // The chevron hints at a list to open, so it is left out when there is a single weapon or the
    // list is already open.
    if (count >= 2 && !expanded)
        VKR_ModernImage("vkr2_ui/icons/chevron_up", r.x + r.w - 22, r.y + (r.h - 12) / 2, 12, 12);
}

void VKR_ModernLimboTeam(panel_button_t* button, panel_button_t* counter)
{
    (void)counter;
    static const char* const names[3] = {"SPECOPS", "TERRORISTS", "SPECTATOR"};
    const rectDef_t& r = button->rect;
    int index = modernButtonIndex(button, 0);
    bool selected = teamOrder[index] == CG_LimboPanel_GetTeam();
    VKR_ModernLimboSurface(&r, selected ? ktrue : kfalse, modernCursorIn(r) ? ktrue : kfalse,
                           ktrue);
    const qhandle_t sides[3] = {cgDeployMedia.limboTeamButtonAllies,
                                cgDeployMedia.limboTeamButtonAxis,
                                cgDeployMedia.limboTeamButtonSpec};
    // Clearing the colour keeps a tint left by earlier drawing off the team picture.
    trap_R_SetColor(nullptr);
    CG_DrawPic(r.x + 14, r.y + 10, 51, 33, sides[index]);
    // The count is padded to two digits, so 7 players show as "07".
    VKR_ModernText(r.x + 76, r.y + 31, 0.3f, 92, selected ? vkrModernAmber : vkrModernWhite,
                   va("%02i", modernTeamPlayers(index)), ktrue);
    VKR_ModernText(r.x + 14, r.y + 62, 0.23f, 154, selected ? vkrModernWhite : vkrModernMuted,
                   names[index], ktrue);
}

void VKR_ModernLimboClass(panel_button_t* button)
{
    const rectDef_t& r = button->rect;
    bool enabled = !modernSpectator();
    // A spectator sees no class as selected, even though ccSelectedClass keeps its value.
    bool selected = enabled && button->data[1] == cgs.ccSelectedClass;
    VKR_ModernLimboSurface(&r, selected ? ktrue : kfalse, modernCursorIn(r) ? ktrue : kfalse,
                           enabled ? ktrue : kfalse);
    // Classes come in pairs, the even one first: 4 shows "01" and 5 shows "02" within the same
    // group.
    VKR_ModernText(r.x + 12, r.y + 24, 0.24f, 48, selected ? vkrModernAmber : vkrModernMuted,
                   button->data[1] % 2 ? "02" : "01", ktrue);
    if (selected)
        VKR_ModernImage("vkr2_ui/icons/check", r.x + 58, r.y + 12, 14, 14);
}

void VKR_ModernLimboSlot(panel_button_t* button, const char* label)
{
    const rectDef_t& r = button->rect;
    bool spectator = modernSpectator();
    int weapon = 0;
    bool selected = false;
    if (!spectator)
    {
        // The slot's weapon is looked up for playing teams alone; a spectator keeps weapon 0 and
        // the empty name, which is drawn as "--".
        weapon = CG_LimboPanel_GetSelectedWeaponForSlot(button->data[0]);
        selected = button->data[0] == cgs.ccSelectedWeaponNumber;
    }
    VKR_ModernLimboSurface(&r, selected ? ktrue : kfalse, modernCursorIn(r) ? ktrue : kfalse,
                           spectator ? kfalse : ktrue);
    VKR_ModernText(r.x + 12, r.y + 15, 0.16f, 158, selected ? vkrModernAmber : vkrModernMuted,
                   label, ktrue);
    // As in the weapon rows, the text moves past the picture when the preview succeeds.
    float textX = r.x + 12;
    if (!spectator && VKR_ModernLimboWeaponPreview(r.x + 10, r.y + 22, 54, 26, weapon))
        textX = r.x + 74;
    const char *name = "", *description, *category;
    if (!spectator)
        VKR_ModernLimboWeaponInfo(weapon, &name, &description, &category);
    VKR_ModernTextFit(textX, r.y + 40, 0.21f, r.x + r.w - 12 - textX,
                      spectator ? vkrModernMuted : vkrModernWhite, name[0] ? name : "--", ktrue);
}

// ---- layout

void VKR_ModernLimboRect(panel_button_t* button, float x, float y, float w, float h)
{
    button->rect.x = x;
    button->rect.y = y;
    button->rect.w = w;
    button->rect.h = h;
}

void VKR_ModernLimboLayout(void)
{
    // These rectangles serve both drawing and cursor tests, so moving one here moves its clickable
    // area as well.
    VKR_ModernLimboRect(&playerLimboHead, 42, 112, 64, 86);
    VKR_ModernLimboRect(&nameEdit, 42, 227, 176, 20);
    panel_button_t* teams[3] = {&teamButton0, &teamButton1, &teamButton2};
    panel_button_t* lights[3] = {&weaponLight1, &weaponLight2, &weaponLight3};
    for (int i = 0; i < 3; i++)
    {
        // Columns are 182 wide with gaps of 14, so they start at 254, 450 and 646 and end at 828,
        // where the weapon panel and the OK button end too.
        VKR_ModernLimboRect(teams[i], 254.0f + 196 * i, 114, 182, 76);
        VKR_ModernLimboRect(lights[i], 254.0f + 196 * i, 318, 182, 54);
    }
    panel_button_t* classes[6] = {&classButton0, &classButton1, &classButton2,
                                  &classButton3, &classButton4, &classButton5};
    // Each pair fills one column: 86 + 10 + 86 is 182.
    static const float classX[6] = {254, 350, 450, 546, 646, 742};
    for (int i = 0; i < 6; i++)
        VKR_ModernLimboRect(classes[i], classX[i], 246, 86, 38);
    VKR_ModernLimboRect(&weaponPanel, 254, kModernListTop, 574, 30);
    VKR_ModernLimboRect(&cancelButton, 506, 430, 140, 32);
    VKR_ModernLimboRect(&okButton, 658, 430, 170, 32);

    std::memset(&modernLimboNameFont, 0, sizeof(modernLimboNameFont));
    trap_R_RegisterFont("vkr2_ui/Barlow-Regular", 24, &modernLimboNameFont);
    if (nameEdit.font)
    {
        // The style is copied so that changing its font and colour does not alter the one the
        // field pointed to.
        modernLimboNameText = *nameEdit.font;
        // The colour is kept apart because modernNameField overwrites the one in the copied style
        // at every draw.
        Vector4Copy(nameEdit.font->colour, modernClassicNameColour);
    }
    // If the font did not load, its glyph scale stays 0 and the copied style keeps the font it
    // came with.
    if (modernLimboNameFont.glyphScale > 0)
        modernLimboNameText.font = &modernLimboNameFont;
    nameEdit.font = &modernLimboNameText;
}

float VKR_ModernLimboRowHeight(int count)
{
    // Up to 10 weapons need at most 9 list rows of 30, or 270 units. From 11 on, the count - 1
    // rows share 284 units, so 11 weapons get 28.4 each. The division is not reached for small
    // counts, so a count of 0 or 1 is fine.
    return count >= 11 ? 284.0f / (count - 1) : 30.0f;
}

void VKR_ModernLimboGeometry(void)
{
    int count = modernSpectator() ? 0 : CG_LimboPanel_WeaponCount();
    // Drawing, the cursor test and the list spacing all use this height, so it has to be refreshed
    // when the team or slot changes the weapon count.
    weaponPanel.rect.h = VKR_ModernLimboRowHeight(count);
}

// ---- the frame

namespace
{
void modernIdentityColumn(void)
{
    VKR_ModernPanel(24, 94, 212, 318, 0.95f);
    if (playerLimboHead.onDraw)
        playerLimboHead.onDraw(&playerLimboHead);
    VKR_ModernText(122, 129, 0.18f, 100, vkrModernMuted, "IDENTITY", ktrue);
    team_t team = CG_LimboPanel_GetTeam();
    const char* side = team == TEAM_AXIS     ? "TERRORISTS"
                       : team == TEAM_ALLIES ? "SPECOPS"
                                             : "SPECTATOR";
    VKR_ModernText(122, 153, 0.21f, 100, vkrModernWhite, side, ktrue);
    if (team != TEAM_SPECTATOR)
    {
        int group = BG_KorvClassToVKR(cgs.ccSelectedClass);
        // A group outside 0 to 2 leaves the line blank and keeps the name table from being
        // overrun.
        if (group >= 0 && group < 3)
            VKR_ModernText(122, 177, 0.2f, 100, vkrModernAmber, modernGroupNames[group], kfalse);
    }
}

void modernNameField(void)
{
    VKR_ModernText(42, 222, 0.17f, 176, vkrModernMuted, "NAME", ktrue);
    VKR_ModernPanel(36, 228, 188, 28, 1);
    // The edit field draws with the style nameEdit.font points to, so the themed colour must be
    // written there before it is rendered.
    VKR_ModernThemeColor(modernClassicNameColour, modernLimboNameText.colour, 0);
    BG_PanelButton_RenderEdit(&nameEdit);
    VKR_ModernFill(36, 256, 188, 1,
                   BG_PanelButtons_GetFocusButton() == &nameEdit ? vkrModernAmber : vkrModernMuted);
}

void modernRatings(void)
{
    VKR_ModernText(42, 287, 0.17f, 176, vkrModernMuted, "ARMAMENT AVAILABILITY", ktrue);
    bool spectator = modernSpectator();
    int selectedGroup = BG_KorvClassToVKR(cgs.ccSelectedClass);
    for (int i = 0; i < 3; i++)
    {
        float y = 315.0f + 30 * i;
        bool current = i == selectedGroup;
        VKR_ModernText(42, y, 0.2f, 132, current ? vkrModernWhite : vkrModernMuted,
                       modernGroupNames[i], kfalse);
        // a spectator has no rating: every value is a muted "--"
        const char* value =
            spectator ? "--" : va("%i", (int)((unsigned)CG_LimboPanel_RatingForGroup(i) + 1u));
        VKR_ModernText(184, y, 0.23f, 34, current && !spectator ? vkrModernAmber : vkrModernMuted,
                       value, ktrue);
    }
}

void modernSections(void)
{
    VKR_ModernText(254, 103, 0.17f, 574, vkrModernMuted, "01 / TEAM", ktrue);
    VKR_ModernLimboTeam(&teamButton0, &teamCounter0);
    VKR_ModernLimboTeam(&teamButton1, &teamCounter1);
    VKR_ModernLimboTeam(&teamButton2, &teamCounter2);

    VKR_ModernText(254, 214, 0.17f, 574, vkrModernMuted, "02 / IDENTITY", ktrue);
    panel_button_t* classes[6] = {&classButton0, &classButton1, &classButton2,
                                  &classButton3, &classButton4, &classButton5};
    for (int g = 0; g < 3; g++)
    {
        VKR_ModernText(254.0f + 196 * g, 237, 0.22f, 182, vkrModernWhite, modernGroupNames[g],
                       ktrue);
        // Group g owns classes 2g and 2g + 1, so the middle column draws buttons 2 and 3.
        VKR_ModernLimboClass(classes[g * 2]);
        VKR_ModernLimboClass(classes[g * 2 + 1]);
    }

    VKR_ModernText(254, 309, 0.17f, 574, vkrModernMuted, "03 / GEAR", ktrue);
    VKR_ModernLimboSlot(&weaponLight1, "Primary");
    VKR_ModernLimboSlot(&weaponLight2, "Sidearm");
    VKR_ModernLimboSlot(&weaponLight3, "Special");
}

void modernOkCancel(void)
{
    const rectDef_t& c = cancelButton.rect;
    VKR_ModernLimboSurface(&c, kfalse, modernCursorIn(c) ? ktrue : kfalse, ktrue);
    VKR_ModernText(c.x + 18, c.y + 22, 0.23f, 104, vkrModernWhite, "CANCEL", ktrue);
    const rectDef_t& o = okButton.rect;
    // OK is passed as selected whatever the state, which gives it the amber line that sets it
    // apart from Cancel.
    VKR_ModernLimboSurface(&o, ktrue, modernCursorIn(o) ? ktrue : kfalse, ktrue);
    VKR_ModernText(o.x + 18, o.y + 22, 0.23f, 134, vkrModernAmber, "OK", ktrue);
}
} // namespace

void VKR_ModernLimboRender(void)
{
    VKR_ModernFill(0, 0, 852, 480, kModernLimboShade);
    VKR_ModernText(24, 37, 0.17f, 800, vkrModernAmber, "vkr2 Unofficial community Project", ktrue);
    VKR_ModernText(24, 74, 0.56f, 600, vkrModernWhite, "DEPLOYMENT MENU", ktrue);
    VKR_ModernText(644, 62, 0.18f, 184, vkrModernMuted, cgs.rawmapname, kfalse);
    modernIdentityColumn();
    modernNameField();
    modernRatings();
    modernSections();
    modernOkCancel();
    // The weapon panel comes last because its open list rises over the gear, identity and team
    // sections; drawn earlier, it would be covered by them.
    CG_LimboPanel_WeaponPanel(&weaponPanel);
}

void VKR_ModernLimboWeaponPanel(panel_button_t* button, int weapon, int count)
{
    // The loop below moves this copy upward row by row, so the button's own rectangle stays in
    // place for the next frame and for cursor tests.
    rectDef_t rect = button->rect;
    // A single weapon leaves nothing to list, so the panel stays collapsed even while it has
    // focus.
    bool expanded = BG_PanelButtons_GetFocusButton() == button && count > 1;
    if (modernSpectator())
    {
        VKR_ModernLimboSurface(&rect, kfalse, kfalse, kfalse);
        VKR_ModernText(rect.x + 12, rect.y + 21, 0.22f, rect.w - 24, vkrModernMuted, "SPECTATOR",
                       ktrue);
        return;
    }
    const char *name, *description, *category;
    VKR_ModernLimboWeaponInfo(weapon, &name, &description, &category);
    // These texts sit just above the button, in the area of the first list row, so they are drawn
    // before the rows, which then cover them.
    VKR_ModernTextFit(rect.x + 2, 379, 0.17f, 402, vkrModernMuted, description, kfalse);
    VKR_ModernText(rect.x + 416, 379, 0.15f, 156, vkrModernAmber, category, kfalse);
    int current = CG_LimboPanel_GetSelectedWeaponNum();
    VKR_ModernLimboWeaponRow(&rect, weapon, current + 1, count, ktrue, expanded ? ktrue : kfalse);
    if (!expanded)
        return;
    // A nonzero data[7] means the cursor was last on a list row, so the sound plays once on
    // returning to the button.
    if (modernCursorIn(rect) && button->data[7] != 0)
    {
        trap_S_StartLocalSound(cgDeployMedia.sndLimboFocus, 6);
        button->data[7] = 0;
    }
    int row = 1;
    for (int i = 0; i < count; i++)
    {
        // Skipping the current weapon without advancing row gives the numbering that
        // CG_LimboPanel_WeaponPanel_KeyUp undoes. With position 2 of 4 chosen, rows 1, 2 and 3
        // show "1 / 4", "2 / 4" and "4 / 4".
        if (i == current)
            continue;
        rect.y -= rect.h;
        int other = CG_LimboPanel_GetWeaponForNumber(i, cgs.ccSelectedWeaponNumber, ktrue);
        // Remembering the row makes the sound play on entering it; without that it would start
        // again at every frame the cursor rests there.
        if (modernCursorIn(rect) && button->data[7] != row)
        {
            trap_S_StartLocalSound(cgDeployMedia.sndLimboFocus, 6);
            button->data[7] = row;
        }
        VKR_ModernLimboWeaponRow(&rect, other, i + 1, count, kfalse, ktrue);
        row++;
    }
}
