// The deployment panel's classic layout and drawing: a column on the right of the wide canvas
// with the title, the player's head, the name field, team and class buttons, the three slot
// buttons, the weapon card with its pop-up list, and OK and Cancel.
#include <cmath>
#include <cstring>

#include "bg_characters.h"
#include "cg_deploy.h"
#include "cg_consolecmds.h"
#include "cg_deploy_modern.h"
#include "cg_draw2d.h"
#include "cg_limbohead.h"
#include "cg_weapons.h"
#include "k_math.h"
#include "cg_display.h"

cg_deploy_media_t cgDeployMedia;

namespace
{
const float kLimboWhite[4] = {1, 1, 1, 1};
const float kLimboGrey[4] = {0.7f, 0.7f, 0.7f, 1};

// The last member, the font pointer, stays null in these styles until VKR_LimboLayout fills it in,
// so nothing may draw with them before CG_LimboPanel_Init has run.
panel_button_text_t titleLimboFont = {0.24f, 0.28f, {0.6f, 0.6f, 0.6f, 1}, 0, 0, nullptr};
panel_button_text_t titleLimboFontBigGold = {0.35f, 0.45f, {0.45f, 0.4f, 0.3f, 1}, 3, 0, nullptr};
panel_button_text_t classLimboFont = {0.16f, 0.2f, {0.5f, 0.5f, 0.5f, 1}, 0, 0, nullptr};
panel_button_text_t weaponButtonFontSmall = {0.22f, 0.22f, {0.6f, 0.6f, 0.6f, 1}, 0, 0, nullptr};
panel_button_text_t nameEditFont = {0.22f, 0.24f, {1, 1, 1, 0.8f}, 3, 0, nullptr};
panel_button_text_t weaponPanelNameFont = {0.2f, 0.24f, {1, 1, 1, 0.4f}, 0, 0, nullptr};

// CG_LimboPanel_GetTeam falls back to spectators for an out-of-range selection, so a bad team
// index also takes the spectator branches below.
bool drawSpectatorSelected(void)
{
    return CG_LimboPanel_GetTeam() == TEAM_SPECTATOR;
}

bool cursorIn(const rectDef_t& r)
{
    // BG_CursorInRect takes a pointer to a non-const rectangle, so the test runs on a copy and the
    // caller's const reference stays untouched.
    rectDef_t copy = r;
    return BG_CursorInRect(&copy) != kfalse;
}

void setRect(panel_button_t* b, float x, float y, float w, float h)
{
    b->rect.x = x;
    b->rect.y = y;
    b->rect.w = w;
    b->rect.h = h;
}

void textButton(panel_button_t* b, const char* text, float x, float y, float w, float h,
                panel_button_text_t* font)
{
    // Clears the whole record, including data[] and the handlers. Anything beyond the arguments
    // has to be set after this call, and a repeated layout starts from a known state.
    std::memset(b, 0, sizeof(*b));
    // The record's text member is not const, hence the cast. The strings passed in are literals,
    // so nothing may write through this pointer.
    b->text = const_cast<char*>(text);
    setRect(b, x, y, w, h);
    b->font = font;
    b->onDraw = BG_PanelButtonsRender_Text;
}

void drawButton(panel_button_t* b, float x, float y, float w, float h, panel_button_render draw,
                panel_button_key_down keyDown)
{
    // As in textButton, this wipes data[], so VKR_LimboLayout stores each button's index only
    // after the call.
    std::memset(b, 0, sizeof(*b));
    setRect(b, x, y, w, h);
    b->onDraw = draw;
    b->onKeyDown = keyDown;
}

void registerMedia(void)
{
    cg_deploy_media_t& m = cgDeployMedia;
    m.limboTeamButtonBack_on = trap_R_RegisterShaderNoMip("gfx/limbo/but_team_on");
    m.limboTeamButtonBack_off = trap_R_RegisterShaderNoMip("gfx/limbo/but_team_off");
    m.limboTeamButtonAllies = trap_R_RegisterShaderNoMip("gfx/limbo/but_team_allied");
    m.limboTeamButtonAxis = trap_R_RegisterShaderNoMip("gfx/limbo/but_team_axis");
    m.limboTeamButtonSpec = trap_R_RegisterShaderNoMip("gfx/limbo/but_team_spec");
    m.limboClassButton2Back_on = trap_R_RegisterShaderNoMip("gfx/limbo/but_class_on");
    m.limboClassButton2Back_off = trap_R_RegisterShaderNoMip("gfx/limbo/but_class_off");
    m.limboWeaponNumber_on = trap_R_RegisterShaderNoMip("gfx/limbo/but_weap_on");
    m.limboWeaponNumber_off = trap_R_RegisterShaderNoMip("gfx/limbo/but_weap_off");
    m.limboWeaponCard = trap_R_RegisterShaderNoMip("gfx/limbo/weap_card");
    m.limboWeaponCardHighlight = trap_R_RegisterShaderNoMip("gfx/limbo/weap_card_hilight");
    m.limboWeaponCardArrow = trap_R_RegisterShaderNoMip("gfx/limbo/weap_dnarrow");
    m.limboWeaponBlendThingy = trap_R_RegisterShaderNoMip("gfx/limbo/weap_blend");
    m.limboWeaponCardSurroundH = trap_R_RegisterShaderNoMip("gfx/limbo/butsur_hor");
    m.limboWeaponCardSurroundV = trap_R_RegisterShaderNoMip("gfx/limbo/butsur_vert");
    m.limboWeaponCardSurroundC = trap_R_RegisterShaderNoMip("gfx/limbo/butsur_corn");
    m.limboSpectator = trap_R_RegisterShaderNoMip("gfx/limbo/spectator");
    m.limboRadioBroadcast = trap_R_RegisterShaderNoMip("ui/assets/radio_tower");
    m.cursorIcon = trap_R_RegisterShaderNoMip("ui/assets/3_cursor3");
    m.levelshotShader = trap_R_RegisterShaderNoMip(va("levelshots/%s", cgs.rawmapname));
    // A handle of 0 means the map has no levelshot of its own, and the generic picture takes its
    // place.
    if (!m.levelshotShader)
        m.levelshotShader = trap_R_RegisterShaderNoMip("levelshots/unknownmap");
    m.disconnectIcon = trap_R_RegisterShaderNoMip("gfx/2d/net");
    m.ccMortarHit = trap_R_RegisterShaderNoMip("gfx/limbo/mort_hit");
    m.ccMortarTarget = trap_R_RegisterShaderNoMip("gfx/limbo/mort_target");
    m.sndLimboSelect = trap_S_RegisterSound("sound/menu/select.wav", kfalse);
    m.sndLimboCancel = trap_S_RegisterSound("sound/menu/cancel.wav", kfalse);
    m.sndLimboFocus = trap_S_RegisterSound("sound/menu/focus.wav", kfalse);
    m.vkrCountBeep = trap_S_RegisterSound("sound/multiplayer/countdown_beep.wav", kfalse);
}
} // namespace

// ---- the button list

panel_button_t rightLimboPannel, rightLimboPannelGunMen;
// These records are all zero until VKR_LimboLayout fills them. They are global rather than local
// to the layout because the list below and other sources refer to them by address.
panel_button_t classButton0, classButton1, classButton2, classButton3, classButton4, classButton5;
panel_button_t teamButton0, teamButton1, teamButton2;
panel_button_t teamCounter0, teamCounter1, teamCounter2;
panel_button_t playerLimboHead, nameSetupText, playerSetupText, teamSetupText, gearSetupText;
panel_button_t classSetupText1, classSetupText2, classSetupText3, weaponSetupText;
panel_button_t okButton, okButtonText, cancelButton, cancelButtonText, nameEdit;
panel_button_t weaponLight1, weaponLight2, weaponLight3;
panel_button_t weaponLight1Text, weaponLight2Text, weaponLight3Text, weaponPanel;

// The backdrop and its emblem stand ahead of the widgets placed on top of them, and the OK, CANCEL
// and slot captions come after the buttons they label. The closing null entry marks the end of the
// list, so new buttons go before it.
panel_button_t* limboPanelButtons[] = {&rightLimboPannel, &rightLimboPannelGunMen,
                                       &classButton0,     &classButton1,
                                       &classButton2,     &classButton3,
                                       &classButton4,     &classButton5,
                                       &teamButton0,      &teamButton1,
                                       &teamButton2,      &teamCounter0,
                                       &teamCounter1,     &teamCounter2,
                                       &playerLimboHead,  &nameSetupText,
                                       &playerSetupText,  &teamSetupText,
                                       &gearSetupText,    &classSetupText1,
                                       &classSetupText2,  &classSetupText3,
                                       &weaponSetupText,  &okButton,
                                       &okButtonText,     &cancelButton,
                                       &cancelButtonText, &nameEdit,
                                       &weaponLight1,     &weaponLight2,
                                       &weaponLight3,     &weaponLight1Text,
                                       &weaponLight2Text, &weaponLight3Text,
                                       &weaponPanel,      nullptr};

namespace
{
void pictureButton(panel_button_t* b, const char* shader, float x, float y, float w, float h)
{
    // Only the shader's name is stored here. This clearing would also wipe anything
    // BG_PanelButtonsSetup keeps in the record, which is why the layout comes before the setup
    // call.
    std::memset(b, 0, sizeof(*b));
    b->shaderNormal = shader;
    setRect(b, x, y, w, h);
    b->onDraw = BG_PanelButtonsRender_Img;
}

// Fills in every record of limboPanelButtons and can be run again, since each record is cleared
// first. Coordinates are in the wide canvas; the backdrop spans x 632 to 832 and y 50 to 414, and
// the widgets are placed inside it.
void VKR_LimboLayout(void)
{
    fontInfo_t* font1 = &cgs.limboFont1;
    fontInfo_t* font2 = &cgs.limboFont2;
    // The style is a mutable global, so the title grey and full opacity are written again on every
    // layout instead of relying on the initialiser.
    titleLimboFont.colour[0] = titleLimboFont.colour[1] = titleLimboFont.colour[2] = 0.6f;
    titleLimboFont.colour[3] = 1;
    titleLimboFont.font = font2;
    titleLimboFontBigGold.font = font2;
    classLimboFont.font = font1;
    weaponButtonFontSmall.font = font2;
    nameEditFont.font = font2;
    weaponPanelNameFont.font = font1;

    pictureButton(&rightLimboPannel, "gfx/limbo/limbo_back", 632, 50, 200, 364);
    pictureButton(&rightLimboPannelGunMen, "ui/assets/vkr_gunmen256", 636, 34, 50, 50);
    panel_button_t* classes[6] = {&classButton0, &classButton1, &classButton2,
                                  &classButton3, &classButton4, &classButton5};
    for (int i = 0; i < 6; i++)
    {
        // Six buttons of width 32 stand edge to edge: the first starts at 636, the last at 636 +
        // 160 = 796 and ends at 828, just inside the backdrop's right edge at 832.
        drawButton(classes[i], 636.0f + 32 * i, 274, 32, 22, CG_LimboPanel_RenderClassButton,
                   CG_LimboPanel_ClassButton_KeyDown);
        // CG_LimboPanel_RenderClassButton compares this index with cgs.ccSelectedClass. It sits in
        // data[1], while the team buttons keep theirs in data[0].
        classes[i]->data[1] = i;
    }
    panel_button_t* teams[3] = {&teamButton0, &teamButton1, &teamButton2};
    panel_button_t* counters[3] = {&teamCounter0, &teamCounter1, &teamCounter2};
    for (int i = 0; i < 3; i++)
    {
        // A step of 62 with a width of 56 leaves gaps of 6: the buttons start at 641, 703 and 765,
        // and the last ends at 821.
        drawButton(teams[i], 641.0f + 62 * i, 197, 56, 36, CG_LimboPanel_RenderTeamButton,
                   CG_LimboPanel_TeamButton_KeyDown);
        teams[i]->data[0] = i;
        // Each counter sits above the right part of its team button: it covers y 182 to 196 and
        // the button starts at 197. It has no key handler, being display only.
        drawButton(counters[i], 680.0f + 62 * i, 182, 20, 14, CG_LimboPanel_RenderTeamCounter,
                   nullptr);
        counters[i]->data[0] = 1;
        // The counter's team index lives in data[1]; the draw function turns it into a team
        // through teamOrder.
        counters[i]->data[1] = i;
    }
    drawButton(&playerLimboHead, 777, 80, 43, 56, CG_LimboPanel_RenderHead, nullptr);
    // The headings have a rectangle of zero size, which gives only the point where the text goes
    // and leaves no area to click.
    textButton(&nameSetupText, "Name", 640, 154, 0, 0, &titleLimboFont);
    textButton(&playerSetupText, "Deployment Menu", 680, 71, 0, 0, &titleLimboFontBigGold);
    textButton(&teamSetupText, "Team", 640, 192, 0, 0, &titleLimboFont);
    textButton(&gearSetupText, "Identity", 640, 253, 0, 0, &titleLimboFont);
    textButton(&classSetupText1, "[ Assault ]", 642, 268, 0, 0, &classLimboFont);
    textButton(&classSetupText2, "[  Recon  ]", 707, 268, 0, 0, &classLimboFont);
    textButton(&classSetupText3, "[  Sniper  ]", 770, 268, 0, 0, &classLimboFont);
    textButton(&weaponSetupText, "Gear", 640, 316, 0, 0, &titleLimboFont);
    drawButton(&okButton, 642, 388, 86, 18, CG_LimboPanel_Border_Draw,
               CG_LimboPanel_OkButton_KeyDown);
    // The caption is a record of its own without a key handler; okButton, which draws the border,
    // holds the handler. The CANCEL pair below works the same way.
    textButton(&okButtonText, "OK", 676, 403, 100, 40, &titleLimboFont);
    drawButton(&cancelButton, 735, 388, 86, 18, CG_LimboPanel_Border_Draw,
               CG_LimboPanel_CancelButton_KeyDown);
    textButton(&cancelButtonText, "CANCEL", 748, 403, 100, 40, &titleLimboFont);

    // Filled in by hand because the field needs a text, a font, a key handler and a finish handler
    // together, and neither helper above sets all of these.
    std::memset(&nameEdit, 0, sizeof(nameEdit));
    nameEdit.text = const_cast<char*>("limboname");
    setRect(&nameEdit, 648, 152, 120, 20);
    nameEdit.font = &nameEditFont;
    nameEdit.onKeyDown = BG_PanelButton_EditClick;
    nameEdit.onDraw = BG_PanelButton_RenderEdit;
    nameEdit.onFinish = CG_LimboPanel_NameEditFinish;

    panel_button_t* lights[3] = {&weaponLight1, &weaponLight2, &weaponLight3};
    // The buttons run Primary, Sidearm, Special from left to right, which differs from the slot
    // numbers 0, 1, 2. The order here has to match the three captions placed below.
    static const int slots[3] = {LIMBO_SLOT_PRIMARY, LIMBO_SLOT_SIDEARM, LIMBO_SLOT_SPECIAL};
    for (int i = 0; i < 3; i++)
    {
        drawButton(lights[i], 642.0f + 62 * i, 320, 55, 18, CG_LimboPanel_WeaponLights,
                   CG_LimboPanel_WeaponLights_KeyDown);
        // Stores the slot number, not the position: the leftmost button gets 1, the middle one 0
        // and the right one 2.
        lights[i]->data[0] = slots[i];
    }
    textButton(&weaponLight1Text, "Primary", 644, 333, 55, 18, &weaponButtonFontSmall);
    textButton(&weaponLight2Text, "Sidearm", 706, 333, 55, 18, &weaponButtonFontSmall);
    textButton(&weaponLight3Text, "Special", 769, 333, 55, 18, &weaponButtonFontSmall);
    drawButton(&weaponPanel, 642, 346, 180, 30, CG_LimboPanel_WeaponPanel,
               CG_LimboPanel_WeaponPanel_KeyDown);
    // drawButton takes only a key-down handler and clears the rest, so the key-up handler is added
    // afterwards.
    weaponPanel.onKeyUp = CG_LimboPanel_WeaponPanel_KeyUp;
}

void VKR_LimboDrawContents(void)
{
    // Shown only while the end time lies in the future. It reaches from x 4 to 636 and is drawn
    // first, so the panel, which starts at 632, goes over the overlap.
    if (cgInput.limboEndCinematicTime > cg.time)
        CG_DrawPic(4, -8, 632, 632, cgDeployMedia.limboRadioBroadcast);
    if (VKR_ModernUIEnabled())
        VKR_ModernLimboRender();
    else
        BG_PanelButtonsRender(limboPanelButtons);
    // Undoes whatever tint the last widget left behind, so the cursor is drawn in its own colours.
    trap_R_SetColor(nullptr);
    if (VKR_ModernUIEnabled())
        VKR_ModernCursor(cgs.cursorX, cgs.cursorY, cgDeployMedia.cursorIcon, kfalse);
    else
        CG_DrawPic(cgs.cursorX, cgs.cursorY, 32, 32, cgDeployMedia.cursorIcon);
    CG_LimboPanel_ObjectivePacing();
}
} // namespace

// The order matters: pictures and sounds first, then the classic layout, which runs even when the
// modern look is on, then the modern layout, and the list setup last, once the records are
// complete.
void CG_LimboPanel_Init(void)
{
    registerMedia();
    VKR_LimboLayout();
    if (VKR_ModernUIEnabled())
        VKR_ModernLimboLayout();
    CG_DisplayContextCursor();
    BG_PanelButtonsSetup(limboPanelButtons);
}

void CG_DisplayContextCursor(void)
{
    CG_DisplayContextSetCursor((int)cgs.cursorX, (int)cgs.cursorY);
}

kboolean CG_LimboPanel_Draw(void)
{
    // The coordinate mode is a global shared with other drawing, so the old value is kept and put
    // back at the single exit. An early return added in between would leave the panel's mode
    // switched on.
    int oldCoordinates = vkr_uiCoordinates;
    vkr_uiCoordinates = 1;
    // Read once for this function, so the viewport's begin and end calls stay paired even if the
    // setting changes while the panel draws.
    bool modern = VKR_ModernUIEnabled() != kfalse;
    if (modern)
    {
        CG_MenuViewportBegin();
        VKR_ModernLimboGeometry();
    }
    CG_DisplayContextCursor();
    VKR_LimboDrawContents();
    if (modern)
        CG_MenuViewportEnd();
    vkr_uiCoordinates = oldCoordinates;
    return ktrue;
}

// ---- borders

kboolean VKR_LimboInside(const vkr_limboRect_t* bounds)
{
    // Copies field by field because the plain rectangle and rectDef_t are separate types. This
    // lets the border code work without knowing the button types.
    rectDef_t r = {bounds->x, bounds->y, bounds->w, bounds->h};
    return BG_CursorInRect(&r);
}

// Despite its name it draws no outline, only a filled rectangle, and nothing at all when fill is
// false. The cursor test and the fill routine come in as pointers, so it reads no panel state
// itself.
void VKR_LimboDrawBorder(float x, float y, float w, float h, kboolean fill, kboolean hover,
                         kboolean (*inside)(const vkr_limboRect_t*),
                         void (*fill_)(float, float, float, float, const float*))
{
    static const float kBase[4] = {0.1f, 0.1f, 0.1f, 0.7f};
    static const float kHover[4] = {0, 0.2f, 0.4f, 0.4f};
    if (!fill)
        return;
    vkr_limboRect_t r = {x, y, w, h};
    // inside is called only when hover is set, so it may be null otherwise. The hover colour
    // replaces the base colour and is not layered over it.
    fill_(x, y, w, h, hover && inside(&r) ? kHover : kBase);
}

void CG_DrawBorder(float x, float y, float w, float h, kboolean fill, kboolean drawMouseOver)
{
    VKR_LimboDrawBorder(x, y, w, h, fill, drawMouseOver, VKR_LimboInside, CG_FillRect);
}

void CG_LimboPanel_Border_Draw(panel_button_t* button)
{
    CG_DrawBorder(button->rect.x, button->rect.y, button->rect.w, button->rect.h, ktrue, ktrue);
}

// ---- buttons

void CG_LimboPanel_RenderTeamButton(panel_button_t* button)
{
    static const float kBlack[4] = {0, 0, 0, 1};
    static const float kHoverTint[4] = {1, 1, 1, 0.4f};
    const rectDef_t& r = button->rect;
    // A black copy shifted by one unit gives the button a drop shadow. The colour has to be reset
    // before the real back is drawn, or that would come out black too.
    trap_R_SetColor(kBlack);
    CG_DrawPic(r.x + 1, r.y + 1, r.w, r.h, cgDeployMedia.limboTeamButtonBack_off);
    trap_R_SetColor(nullptr);
    CG_DrawPic(r.x, r.y, r.w, r.h, cgDeployMedia.limboTeamButtonBack_off);
    // An index outside 0 to 2 becomes 2, so 5 and -1 both act as the third entry. This keeps the
    // lookups in teamOrder and in sides within bounds.
    int index = button->data[0] < 0 || button->data[0] > 2 ? 2 : button->data[0];
    // The selected team takes precedence over hovering: it shows the lit back at full strength,
    // while a hovered unselected one gets it at 40 percent over the unlit back.
    if (teamOrder[index] == CG_LimboPanel_GetTeam())
    {
        CG_DrawPic(r.x, r.y, r.w, r.h, cgDeployMedia.limboTeamButtonBack_on);
    }
    else if (cursorIn(r))
    {
        trap_R_SetColor(kHoverTint);
        CG_DrawPic(r.x, r.y, r.w, r.h, cgDeployMedia.limboTeamButtonBack_on);
        trap_R_SetColor(nullptr);
    }
    // One index picks from both this table and teamOrder, so the two must list the teams in the
    // same order.
    const qhandle_t sides[3] = {cgDeployMedia.limboTeamButtonAllies,
                                cgDeployMedia.limboTeamButtonAxis,
                                cgDeployMedia.limboTeamButtonSpec};
    CG_DrawPic(r.x, r.y, r.w, r.h, sides[index]);
}

namespace
{
// Both counter drawings use these colours, so the record-based version cannot drift from the
// panel's own.
const float kCounterSelected[4] = {0.99f, 0.99f, 0.99f, 1};
const float kCounterOther[4] = {0.5f, 0.5f, 0.5f, 1};

const char* counterText(int n)
{
    // Pads to two digits: 7 gives [07] and 12 gives [12]. The text lives in va's own reused
    // buffer, so it has to be drawn at once and not stored.
    return n < 10 ? va("[0%i]", n) : va("[%i]", n);
}

// the counter's entry of the team order (the last one for a bad index)
int counterIndex(int data1)
{
    return data1 < 0 || data1 > 2 ? 2 : data1;
}
} // namespace

void CG_LimboPanel_RenderTeamCounter(panel_button_t* button)
{
    int index = counterIndex(button->data[1]);
    int n = 0;
    // Counted afresh on every draw, so joins and team changes show without any update call. The
    // infoValid test keeps client slots without valid data out of the number.
    for (int i = 0; i < MAX_CLIENTS; i++)
        if (cgs.clientinfo[i].infoValid && cgs.clientinfo[i].team == teamOrder[index])
            n++;
    bool selected = teamOrder[index] == CG_LimboPanel_GetTeam();
    const rectDef_t& r = button->rect;
    CG_Text_Paint_Ext(r.x + 3, r.y + r.h - 6, 0.16f, 0.2f,
                      selected ? kCounterSelected : kCounterOther, counterText(n), 0, 0, 0,
                      &cgs.limboFont1);
}

void CG_LimboPanel_RenderClassButton(panel_button_t* button)
{
    const rectDef_t& r = button->rect;
    CG_DrawPic(r.x, r.y, r.w, r.h, cgDeployMedia.limboClassButton2Back_off);
    // ccSelectedClass may still hold a class while spectators are selected, so the team is checked
    // first and no class lights up then. The unlit back has already been drawn beneath.
    if (!drawSpectatorSelected() && button->data[1] == cgs.ccSelectedClass)
        CG_DrawPic(r.x, r.y, r.w, r.h, cgDeployMedia.limboClassButton2Back_on);
}

void CG_LimboPanel_WeaponLights(panel_button_t* button)
{
    const rectDef_t& r = button->rect;
    // data[0] is a slot number, so selecting slot 1 lights the leftmost button. For spectators no
    // slot lights up.
    bool on = !drawSpectatorSelected() && button->data[0] == cgs.ccSelectedWeaponNumber;
    CG_DrawPic(r.x, r.y, r.w, r.h,
               on ? cgDeployMedia.limboWeaponNumber_on : cgDeployMedia.limboWeaponNumber_off);
}

// ---- the same widgets from plain records

void VKR_LimboClass(const vkr_limboWidgets_t* widgets, const vkr_limboButton_t* button)
{
    // Follows CG_LimboPanel_RenderClassButton step by step, with the team, class and pictures
    // taken from the record instead of the globals.
    const vkr_limboButton_t& b = *button;
    widgets->pic(widgets->classOff, b.x, b.y, b.w, b.h);
    if (widgets->team() != TEAM_SPECTATOR && b.data[1] == widgets->playerClass())
        widgets->pic(widgets->classOn, b.x, b.y, b.w, b.h);
}

void VKR_LimboCounter(const vkr_limboWidgets_t* widgets, const vkr_limboButton_t* button)
{
    const vkr_limboButton_t& b = *button;
    bool selected = widgets->teamOrder[counterIndex(b.data[1])] == widgets->team();
    // The counting is left to the callback, which receives the whole button and so can read the
    // team index in data[1] itself.
    widgets->text(selected ? kCounterSelected : kCounterOther,
                  counterText(widgets->counter(button)), b.x + 3, b.y + b.h - 6, 0.16f, 0.2f);
}

void VKR_LimboWeaponLight(const vkr_limboWidgets_t* widgets, const vkr_limboButton_t* button)
{
    const vkr_limboButton_t& b = *button;
    bool on = widgets->team() != TEAM_SPECTATOR && b.data[0] == widgets->selectedSlot;
    widgets->pic(on ? widgets->weaponOn : widgets->weaponOff, b.x, b.y, b.w, b.h);
    widgets->border(b.x, b.y, b.w, b.h, 0, 0); // no fill: draws nothing
}

void VKR_LimboBorder(const vkr_limboWidgets_t* widgets, const vkr_limboButton_t* button)
{
    const vkr_limboButton_t& b = *button;
    widgets->border(b.x, b.y, b.w, b.h, 1, 1);
}

// ---- the player's head

namespace
{
// The strips are 2 units thick and lie outside the rectangle, so they do not cover the portrait.
// For the head at y 80 with height 56, the bottom strip covers y 136 to 138.
void drawHeadFrame(const rectDef_t& r)
{
    static const float kFrame[4] = {0.6f, 0.6f, 0.6f, 1};
    const cg_deploy_media_t& m = cgDeployMedia;
    trap_R_SetColor(kFrame);
    CG_DrawPicST(r.x, r.y - 2, r.w, 2, 0, 0, 1, 1, m.limboWeaponCardSurroundH);
    // One picture serves both horizontal edges; the bottom one swaps the t coordinates, 1 to 0, to
    // mirror it. The right edge swaps s, and the corners swap s, t or both.
    CG_DrawPicST(r.x, r.y + r.h, r.w, 2, 0, 1, 1, 0, m.limboWeaponCardSurroundH);
    CG_DrawPicST(r.x - 2, r.y, 2, r.h, 0, 0, 1, 1, m.limboWeaponCardSurroundV);
    CG_DrawPicST(r.x + r.w, r.y, 2, r.h, 1, 0, 0, 1, m.limboWeaponCardSurroundV);
    CG_DrawPicST(r.x - 2, r.y - 2, 2, 2, 0, 0, 1, 1, m.limboWeaponCardSurroundC);
    CG_DrawPicST(r.x + r.w, r.y - 2, 2, 2, 1, 0, 0, 1, m.limboWeaponCardSurroundC);
    CG_DrawPicST(r.x + r.w, r.y + r.h, 2, 2, 1, 1, 0, 0, m.limboWeaponCardSurroundC);
    CG_DrawPicST(r.x - 2, r.y + r.h, 2, 2, 0, 1, 1, 0, m.limboWeaponCardSurroundC);
    trap_R_SetColor(nullptr);
}
} // namespace

namespace
{
// accessory slots of a character
const int kAccessoryHat = 6;
const int kAccessoryRank = 9;

// an accessory of the head's portrait, hung on its mouth tag
void addHeadAccessory(const refEntity_t* head, qhandle_t model, qhandle_t skin, qhandle_t shader)
{
    // A zero model means the character has no such accessory, and nothing is added to the scene.
    if (!model)
        return;
    refEntity_t part;
    std::memset(&part, 0, sizeof(part));
    part.hModel = model;
    part.customSkin = skin;
    part.customShader = shader;
    part.renderfx = 1040;
    // Takes the part's place from the head's tag, so the head's model, origin, axes and frame must
    // be final before this is called.
    CG_PositionEntityOnTag(&part, head, "tag_mouth", 0, nullptr);
    trap_R_AddRefEntityToScene(&part);
}
} // namespace

void CG_DrawPlayerHead(rectDef_t* rect, bg_character_t* character, bg_character_t* headcharacter,
                       float yaw, float pitch, kboolean drawHat, int animation, qhandle_t painSkin,
                       int rank)
{
    // Leaves before the view parameters are saved, so there is nothing to restore on this path.
    if (!character || !headcharacter)
        return;
    trap_R_SaveViewParms();
    // The conversion to screen units works on copies. The caller's rectangle has to stay in canvas
    // units, as CG_LimboPanel_RenderHead draws the frame from it afterwards.
    float x = rect->x, y = rect->y, w = rect->w, h = rect->h;
    CG_AdjustFrom640(&x, &y, &w, &h);
    refdef_t refdef;
    std::memset(&refdef, 0, sizeof(refdef));
    refdef.rdflags = 1;
    refdef.fov_x = 8;
    refdef.fov_y = 10;
    refdef.x = VKR_TruncateNativeInteger(x);
    refdef.y = VKR_TruncateNativeInteger(y);
    refdef.width = VKR_TruncateNativeInteger(w);
    refdef.height = VKR_TruncateNativeInteger(h);
    refdef.time = cg.time;
    AxisClear(refdef.viewaxis);
    // Empties the scene first, so that only the entities added below appear in the portrait.
    trap_R_ClearScene();

    vec3_t mins, maxs;
    trap_R_ModelBounds(headcharacter->hudhead, mins, maxs);
    refEntity_t head;
    std::memset(&head, 0, sizeof(head));
    kext_t extent = (kext_t)maxs[2] - (kext_t)mins[2];
    // The view looks along x with unrotated axes, so this is the distance to the head. It grows
    // with the model's height, about 5.4 times as much, so heads of different sizes fill a similar
    // part of the picture: a height of 10 gives about 54.
    head.origin[0] = (float)((kext_t)3.5 * extent / (kext_t)std::tan(10.0));
    // Centres the head sideways, then shifts it by 8 percent of its width: bounds of -4 and 4 give
    // 0 - 0.08 * 8 = -0.64.
    head.origin[1] = (float)((kext_t)0.5 * ((kext_t)mins[1] + maxs[1]) -
                             (kext_t)0.08 * ((kext_t)maxs[1] - mins[1]));
    // Lowers the model by 0.7 times the sum of its bounds rather than half, which would centre it.
    // With 0 and 10 the origin goes to -7, so the middle of the head ends up 2 units below the
    // line of sight.
    head.origin[2] = (float)((kext_t)-0.7 * ((kext_t)mins[2] + maxs[2]));
    vec3_t angles = {pitch, yaw, 0};
    AnglesToAxis(angles, head.axis);
    head.hModel = headcharacter->hudhead;
    head.customSkin = headcharacter->hudheadskin;
    head.renderfx = 1040 | (cgInput.showGameView ? 0 : 1);
    VectorCopy(head.origin, head.lightingOrigin);
    // the local player's head animation runs on; the portrait shows its first frame
    int oldFrame = 0, frame = 0;
    float backlerp = 0;
    CG_HudHeadAnimation(headcharacter, &cg.predictedPlayerEntity.pe.hudhead, &oldFrame, &frame,
                        &backlerp, animation);
    head.frame = head.oldframe = 0;
    head.backlerp = 0;

    trap_R_AddRefEntityToScene(&head);
    // The pain skin goes over the head as a second entity. Copying the finished head gives it the
    // same place, axes and frame, so the two line up exactly.
    if (painSkin)
    {
        refEntity_t pain = head;
        pain.customSkin = painSkin;
        trap_R_AddRefEntityToScene(&pain);
    }
    // The accessories come from character while the head and its tag come from headcharacter, and
    // the two may differ. Rank 0 gets no badge, and the upper limit keeps the rankicons lookup in
    // range.
    if (drawHat)
    {
        addHeadAccessory(&head, character->accModels[kAccessoryHat],
                         character->accSkins[kAccessoryHat], 0);
        // the badge shows the rank's uniform picture
        if (rank > 0 && rank < NUM_RANKS)
            addHeadAccessory(&head, character->accModels[kAccessoryRank],
                             character->accSkins[kAccessoryRank], rankicons[rank][1].shader);
    }
    // The scene must be rendered before the saved view parameters come back. Every path that saved
    // them has to reach the restore below.
    trap_R_RenderScene(&refdef);
    trap_R_RestoreViewParms();
}

void CG_LimboPanel_RenderHead(panel_button_t* button)
{
    static const float kBack[4] = {0.05f, 0.05f, 0.05f, 1};
    rectDef_t& r = button->rect;
    if (drawSpectatorSelected())
    {
        CG_DrawPic(r.x, r.y, r.w, r.h, cgDeployMedia.limboSpectator);
    }
    else
    {
        CG_FillRect(r.x, r.y, r.w, r.h, kBack);
        bg_character_t* character = CG_LimboPanel_GetCharacter();
        // The same character supplies head and accessories. With no pain skin and rank 0, the
        // portrait shows a hat at most and no badge; without a character only the dark background
        // remains.
        CG_DrawPlayerHead(&r, character, character, 150, 0, ktrue, 3, 0, 0);
    }
    drawHeadFrame(r);
}

// ---- the weapon card and its list

void CG_LimboPanel_WeaponPanel_DrawWeapon(rectDef_t* rect, int weap, kboolean highlight,
                                          kboolean disabled)
{
    static const float kBlack[4] = {0, 0, 0, 1};
    static const float kLocked[4] = {0, 0, 0, 0.6f};
    const char *name, *description, *category;
    // both looks share the card texts
    VKR_ModernLimboWeaponInfo(weap, &name, &description, &category);
    CG_DrawPic(rect->x, rect->y, rect->w, rect->h, cgDeployMedia.limboWeaponCard);
    const float* colour = weaponPanelNameFont.colour;
    // A locked card does not react to the cursor. The caller can also turn the highlight off, as
    // the closed list does when there is nothing to choose.
    if (highlight && !disabled && BG_CursorInRect(rect))
    {
        CG_DrawPic(rect->x, rect->y, rect->w, rect->h, cgDeployMedia.limboWeaponCardHighlight);
        colour = kLimboWhite;
    }
    const panel_button_text_t& f = weaponPanelNameFont;
    CG_Text_Paint_Ext(rect->x + 4, rect->y + 12, f.scalex, f.scaley, colour, name, 0, 0, f.style,
                      f.font);
    // The two lower lines are measured from the bottom edge. On the panel's card at y 346 with
    // height 30, the name sits at 358, the description at 365 and the category at 374.
    CG_Text_Paint_Ext(rect->x + 4, rect->y + rect->h - 11, 0.16f, 0.16f, kBlack, description, 0, 0,
                      f.style, f.font);
    CG_Text_Paint_Ext(rect->x + 4, rect->y + rect->h - 2, 0.16f, 0.16f, kBlack, category, 0, 0,
                      f.style, f.font);
    // Drawn last, so the shade darkens the card's texts along with its picture.
    if (disabled)
        CG_FillRect(rect->x, rect->y, rect->w, rect->h, kLocked);
}

namespace
{
void drawRatings(const rectDef_t& r)
{
    static const char* const groups[3] = {"Assault", "Recon", "Sniper"};
    // Placed relative to the weapon card, so moving the card moves this block as well. With the
    // card at y 346 the heading lands at 94 and the three rows at 106, 117 and 128.
    CG_Text_Paint_Ext(r.x + 2, r.y - 252, 0.2f, 0.2f, kLimboGrey, "Armament Availability", 0, 0, 0,
                      &cgs.limboFont2);
    // The panel has six classes but only three rating groups, so the selected class is mapped to
    // its group before the matching row is drawn in white.
    int selectedGroup = BG_KorvClassToVKR(cgs.ccSelectedClass);
    for (int i = 0; i < 3; i++)
    {
        // Ratings are shown from 1 upwards, so a stored 0 reads as 1. The addition is done
        // unsigned so that the largest int does not cause a signed overflow.
        int shown = (int)((unsigned)CG_LimboPanel_RatingForGroup(i) + 1u);
        CG_Text_Paint_Ext(r.x + 2, r.y - 240 + 11 * i, 0.2f, 0.2f,
                          i == selectedGroup ? kLimboWhite : kLimboGrey,
                          va("[%s]: %i", groups[i], shown), 0, 0, 0, &cgs.limboFont2);
    }
}

void playFocus(panel_button_t* button, int row)
{
    // data[7] remembers the row last under the cursor, so the sound plays once on entering a row
    // and not on every frame spent there. Row 0 is the selected weapon's card.
    if (button->data[7] == row)
        return;
    trap_S_StartLocalSound(cgDeployMedia.sndLimboFocus, 6);
    button->data[7] = row;
}

void drawOpenList(panel_button_t* button, int weapon, int count)
{
    // A copy, because the loop below moves it upwards row by row while the button's own rectangle
    // must stay where it is.
    rectDef_t rect = button->rect;
    CG_LimboPanel_WeaponPanel_DrawWeapon(&rect, weapon, ktrue,
                                         CG_LimboPanel_RealWeaponIsDisabled(weapon));
    if (BG_CursorInRect(&rect) && button->data[7] != 0)
        playFocus(button, 0);
    int current = CG_LimboPanel_GetSelectedWeaponNum();
    int row = 1;
    for (int i = 0; i < count; i++)
    {
        // The selected weapon already has the bottom card, so it is skipped and row runs apart
        // from i. With three weapons and number 1 selected, weapon 0 is row 1 at y 316 and weapon
        // 2 is row 2 at y 286. Code that turns a cursor position into a weapon must count the same
        // way.
        if (i == current)
            continue;
        rect.y -= rect.h;
        int other = CG_LimboPanel_GetWeaponForNumber(i, cgs.ccSelectedWeaponNumber, ktrue);
        // The locked state is asked for separately, so a disabled weapon still takes up a row and
        // is shown darkened.
        CG_LimboPanel_WeaponPanel_DrawWeapon(&rect, other, ktrue,
                                             CG_LimboPanel_RealWeaponIsDisabled(other));
        if (BG_CursorInRect(&rect))
            playFocus(button, row);
        row++;
    }
}

void drawClosedList(panel_button_t* button, int weapon, int count)
{
    static const float kArrowTint[4] = {1, 1, 1, 0.4f};
    static const float kBlend[4] = {0, 0, 0, 0.4f};
    rectDef_t& r = button->rect;
    CG_LimboPanel_WeaponPanel_DrawWeapon(&r, weapon, count > 1 ? ktrue : kfalse,
                                         CG_LimboPanel_RealWeaponIsDisabled(weapon));
    if (count >= 2)
    {
        // The arrow appears only when there is another weapon to pick. It is drawn at 40 percent
        // until the cursor is over the card, where a null colour gives full strength.
        trap_R_SetColor(BG_CursorInRect(&r) ? nullptr : kArrowTint);
        CG_DrawPic(r.x + r.w - 20, r.y, 16, 12, cgDeployMedia.limboWeaponCardArrow);
    }
    trap_R_SetColor(kBlend);
    CG_DrawPic(r.x, r.y, r.w, r.h, cgDeployMedia.limboWeaponBlendThingy);
    trap_R_SetColor(nullptr);
}
} // namespace

void CG_LimboPanel_WeaponPanel(panel_button_t* button)
{
    static const float kBlend[4] = {0, 0, 0, 0.4f};
    int weapon = CG_LimboPanel_GetSelectedWeapon();
    int count = CG_LimboPanel_WeaponCount();
    rectDef_t& r = button->rect;
    if (VKR_ModernUIEnabled())
    {
        // The clamp may change the selection, so weapon and count are read again after it for the
        // modern card.
        CG_LimboPanel_ClampSelection();
        VKR_ModernLimboWeaponPanel(button, CG_LimboPanel_GetSelectedWeapon(),
                                   CG_LimboPanel_WeaponCount());
        return;
    }
    if (!drawSpectatorSelected())
        drawRatings(r);
    CG_LimboPanel_ClampSelection();
    // Spectators have no weapon to choose, so they get a blank card with a label. Returning here
    // also keeps the pop-up list from opening for them.
    if (drawSpectatorSelected())
    {
        CG_DrawPic(r.x, r.y, r.w, r.h, cgDeployMedia.limboWeaponCard);
        trap_R_SetColor(kBlend);
        CG_DrawPic(r.x, r.y, r.w, r.h, cgDeployMedia.limboWeaponBlendThingy);
        trap_R_SetColor(nullptr);
        const panel_button_text_t& f = weaponPanelNameFont;
        CG_Text_Paint_Ext(r.x + 4, r.y + 12, f.scalex, f.scaley, f.colour, "SPECTATOR", 0, 0,
                          f.style, f.font);
        return;
    }
    // Having the focus is what opens the list; no separate flag is kept. With fewer than two
    // weapons the card stays in its closed form even when focused, since there would be no rows to
    // show.
    if (BG_PanelButtons_GetFocusButton() == button && count >= 2)
        drawOpenList(button, weapon, count);
    else
        drawClosedList(button, weapon, count);
}
