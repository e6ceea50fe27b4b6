// The connect and loading screen: the level shot, the mission's name, authors and briefing,
// the game type and the server, and a progress bar fed by the host's memory use. Classic
// look from panel buttons, modern look from the modern drawing layer.
#include <cstring>

#include "cg_deploy_modern.h"
#include "cg_overlays.h"
#include "cg_panelbuttons.h"
#include "cg_display.h"
#include "ui_client_calls.h"

namespace
{
// Draws the screen shown while a level loads, in a classic or a modern look chosen anew on each
// draw. CG_DrawInformation spaces out the redraws and passes on to CG_DrawConnectScreen, which
// refuses nested drawing and picks classicLook or modernLook. The classic look walks two button
// lists whose callbacks are the CG_LoadPanel_Render functions, and keeps its fonts and level shot
// in the variables below. The modern look places everything by literal coordinates. Both read the
// map name and game type from cgs and the mission texts from cgBriefing, so they draw fallbacks or
// gaps until those are filled.
kboolean bg_loadscreeninited;
fontInfo_t bg_loadscreenfont1;
fontInfo_t bg_loadscreenfont2;
// Zero means not looked up yet; classicLook registers the picture once the map name is known and
// then reuses the handle.
qhandle_t bg_mappic;
// True for the length of one CG_DrawConnectScreen call, so that a nested call returns at once.
kboolean loadscreenDrawing;
// Time of the last draw in milliseconds; a negative value lets the first call through whatever the
// clock says.
int lastInformationDraw = -1;

void renderLoadingBar(panel_button_t* button)
{
    CG_LoadPanel_RenderLoadingBar(button);
}

// The styles hold the font's address, so they can be set up before classicLook has registered the
// font behind it.
panel_button_text_t campaignpheaderTxt = {0.2f, 0.2f, {1, 1, 1, 0.6f}, 0, 0, &bg_loadscreenfont2};
panel_button_text_t campaignpTxt = {0.2f, 0.2f, {1, 1, 1, 0.6f}, 0, 0, &bg_loadscreenfont2};

// one row a button: picture, text, rectangle, data, font, key down, key up, draw, finish, shader
// clang-format off
panel_button_t loadScreenBack          = {"gfx/loading/camp_side",        nullptr, {-5, -110, 862, 700}, {}, nullptr,             nullptr, nullptr, BG_PanelButtonsRender_Img,           nullptr, 0};
// The 200 by 6 frame is centred on 426, half of the 852 wide screen, and leaves a border of one
// unit around the 198 by 4 bar.
panel_button_t loadScreenMeterBack     = {"gfx/loading/progressbar_back", nullptr, {326, 460, 200, 6},   {}, nullptr,             nullptr, nullptr, BG_PanelButtonsRender_Img,           nullptr, 0};
panel_button_t loadScreenMeterBack2    = {"gfx/loading/progressbar",      nullptr, {327, 461, 198, 4},   {}, nullptr,             nullptr, nullptr, renderLoadingBar,                    nullptr, 0};
panel_button_t campaignheaderPanelText = {nullptr,                        nullptr, {20, 412, 152, 32},   {}, &campaignpheaderTxt, nullptr, nullptr, CG_LoadPanel_RenderCampaignTypeText, nullptr, 0};
panel_button_t campaignPanelText       = {nullptr,                        nullptr, {20, 402, 152, 32},   {}, &campaignpTxt,       nullptr, nullptr, CG_LoadPanel_RenderCampaignNameText, nullptr, 0};
// clang-format on

panel_button_t* loadpanelButtons[] = {&loadScreenBack, &loadScreenMeterBack, &loadScreenMeterBack2,
                                      nullptr};
// Kept apart from loadpanelButtons because these texts, at heights 402 and 412, lie on the level
// shot, which covers 58 to 422 and is drawn between the two lists.
panel_button_t* loadpanelMapname[] = {&campaignheaderPanelText, &campaignPanelText, nullptr};

void classicLook(void)
{
    // Runs once, before the first render, since both lists draw with what is prepared here. The
    // rows of loadpanelMapname name no picture and are not passed to the setup.
    if (!bg_loadscreeninited)
    {
        trap_Cvar_Set("ui_connecting", "0");
        trap_R_RegisterFont("courbd", 30, &bg_loadscreenfont1);
        trap_R_RegisterFont("courbd", 30, &bg_loadscreenfont2);
        bg_mappic = 0;
        BG_PanelButtonsSetup(loadpanelButtons);
        bg_loadscreeninited = ktrue;
    }
    BG_PanelButtonsRender(loadpanelButtons);
    if (cgs.rawmapname[0])
    {
        // A map without a level shot gets the unknownmap picture. If that fails too, the handle
        // stays 0 and the lookup is repeated on the next draw.
        if (!bg_mappic)
        {
            bg_mappic = trap_R_RegisterShaderNoMip(va("levelshots/%s", cgs.rawmapname));
            if (!bg_mappic)
                bg_mappic = trap_R_RegisterShaderNoMip("levelshots/unknownmap");
        }
        trap_R_SetColor(nullptr);
        CG_DrawPic(0, 58, 852, 364, bg_mappic);
    }
    BG_PanelButtonsRender(loadpanelMapname);
    static const vec4_t textColour = {1, 1, 1, 0.6f};
    CG_Text_Paint_Centred_Ext(426, 42, 0.32f, 0.32f, textColour,
                              "vkr2 Unofficial community Project", 0, 0, 0, &bg_loadscreenfont1);
}

void modernLook(void)
{
    // The old mode is put back at the end, so a return added in between would leave the changed
    // mode and the open menu viewport behind.
    int previousMode = VKR_ViewportSetDrawMode(1);
    trap_Cvar_Set("ui_connecting", "0");
    CG_MenuViewportBegin();

    const arenaInfo_t* arena = &cgBriefing.arenaData;
    kboolean loaded = cgBriefing.arenaInfoLoaded;
    // The title falls back from the long name to the raw map name, and further down to a fixed
    // text when that is empty as well.
    const char* mission = loaded && arena->longname[0] ? arena->longname : cgs.rawmapname;
    // Game type 5 shows the text of the "lmsbriefing" key, the others that of "briefing"; without
    // map information the paragraph stays empty.
    const char* briefing = "";
    if (loaded)
        briefing = cgs.gametype == 5 ? arena->lmsdescription : arena->description;

    VKR_ModernBackdrop("vkr2_ui/background");
    VKR_ModernPanel(0, 0, 852, 480, 0.58f);
    VKR_ModernText(26, 42, 0.23f, 800, vkrModernAmber, "vkr2 Unofficial community Project", ktrue);
    VKR_ModernText(26, 76, 0.42f, 800, vkrModernWhite, mission[0] ? mission : "PREPARING MISSION",
                   ktrue);

    VKR_ModernPanel(24, 96, 516, 284, 0.96f);
    char shot[64];
    Com_sprintf(shot, sizeof(shot), "levelshots/%s",
                cgs.rawmapname[0] ? cgs.rawmapname : "unknownmap");
    // Registering serves as the test whether the picture exists; the handle is dropped because
    // VKR_ModernImage is given the name.
    if (!trap_R_RegisterShaderNoMip(shot))
        K_strncpyz(shot, "levelshots/unknownmap", sizeof(shot));
    VKR_ModernImage(shot, 30, 102, 504, 252);
    VKR_ModernText(38, 371, 0.18f, 480, vkrModernMuted, loaded ? arena->authors : "", kfalse);

    VKR_ModernPanel(556, 96, 272, 284, 0.96f);
    VKR_ModernText(572, 121, 0.16f, 240, vkrModernAmber, "MISSION / SERVER", ktrue);
    VKR_ModernText(572, 145, 0.22f, 240, vkrModernWhite, CG_LoadPanel_GameTypeName(cgs.gametype),
                   ktrue);
    char info[1024];
    K_strncpyz(info, CG_ConfigString(0), sizeof(info));
    VKR_ModernText(572, 168, 0.17f, 240, vkrModernMuted, Info_ValueForKey(info, "sv_hostname"),
                   kfalse);
    VKR_ModernParagraph(572, 194, 0.18f, 240, 13, 10, vkrModernWhite, briefing);
    VKR_ModernParagraph(572, 342, 0.15f, 240, 12, 2, vkrModernMuted, CG_ConfigString(4));

    VKR_ModernPanel(24, 394, 804, 70, 0.96f);
    VKR_ModernText(38, 415, 0.18f, 770, vkrModernWhite,
                   cg.infoScreenText[0] ? cg.infoScreenText : "Loading game assets", kfalse);
    int used = 0, expected = 0;
    trap_GetHunkData(&used, &expected);
    // A negative result means that no share can be given yet, which the status text below relies
    // on. The percentage is cut, not rounded: 0.999 shows as 99%.
    float progress = VKR_ModernProgress(used, expected);
    VKR_ModernBar(38, 429, 776, 5, progress, trap_Milliseconds());
    char status[64];
    if (progress >= 0)
        Com_sprintf(status, sizeof(status), "%d%%   /   ASSET MEMORY", (int)(progress * 100));
    else
        K_strncpyz(status, "PREPARING ASSETS / SIZE NOT YET KNOWN", sizeof(status));
    VKR_ModernText(38, 452, 0.14f, 770, vkrModernMuted, status, kfalse);

    CG_MenuViewportEnd();
    VKR_ViewportSetDrawMode(previousMode);
}
} // namespace

const char* CG_LoadPanel_GameTypeName(int gametype)
{
    static const char* const names[8] = {"Single Player", "Co-op",    "Reinforced Objective",
                                         "Stopwatch",     "Campaign", "Objective",
                                         "Invalid",       "Bodycount"};
    // The check must come before the table access. Number 6 has its own "Invalid" entry, which
    // keeps 7 on "Bodycount".
    if (gametype < 0 || gametype > 7)
        return "Invalid";
    return names[gametype];
}

void CG_LoadPanel_RenderLoadingBar(panel_button_t* button)
{
    int used = 0, expected = 0;
    trap_GetHunkData(&used, &expected);
    // No bar is drawn until an expected size is known, which also keeps the division below from
    // dividing by zero.
    if (expected < 1)
        return;
    float f = (float)used / (float)expected;
    if (f < 0)
        f = 0;
    // Memory use can pass the expected size; without the limit the bar would grow out of its
    // frame.
    if (f > 1)
        f = 1;
    // The bar grows from its middle to both sides. With f = 0.25 the 198 wide bar at 327 starts at
    // 401.25 and is 49.5 wide, still centred on 426. The texture is cut at f too, so the picture
    // is revealed rather than squeezed.
    CG_DrawPicST(button->rect.x + button->rect.w * (1 - f) * 0.5f, button->rect.y,
                 button->rect.w * f, button->rect.h, 0, 0, f, 1, button->hShaderNormal);
}

void CG_LoadPanel_RenderCampaignTypeText(panel_button_t* button)
{
    const panel_button_text_t* style = button->font;
    CG_Text_Paint_Ext(button->rect.x, button->rect.y, style->scalex, style->scaley, style->colour,
                      CG_LoadPanel_GameTypeName(cgs.gametype), 0, 0, style->style, style->font);
}

void CG_LoadPanel_RenderCampaignNameText(panel_button_t* button)
{
    if (!cgBriefing.arenaInfoLoaded)
        return;
    const panel_button_text_t* style = button->font;
    const arenaInfo_t* arena = &cgBriefing.arenaData;
    CG_Text_Paint_Ext(button->rect.x, button->rect.y, style->scalex, style->scaley, style->colour,
                      arena->longname, 0, 0, style->style, style->font);
    // The authors are set flush right, ending 750 units from the button's left edge: at x = 20 a
    // text 100 wide starts at 670.
    float w = (float)CG_Text_Width_Ext(arena->authors, style->scalex, 0, style->font);
    CG_Text_Paint_Ext(button->rect.x + 750 - w, button->rect.y, style->scalex, style->scaley,
                      style->colour, arena->authors, 0, 0, style->style, style->font);
}

void CG_DrawConnectScreen(kboolean interactive, kboolean forcerefresh)
{
    (void)interactive; // the only caller draws no cursor
    if (!CG_DisplayContextReady() || loadscreenDrawing)
        return;
    loadscreenDrawing = ktrue;
    wideCanvas_t wide;
    if (VKR_ModernUIEnabled())
        modernLook();
    else
        classicLook();
    // The screen is updated while loadscreenDrawing is still set, so a draw started by the update
    // cannot enter a second time.
    if (forcerefresh)
        CG_DisplayContextUpdateScreen();
    loadscreenDrawing = kfalse;
}

void CG_LoadPanel_KeyHandling(int key, kboolean down)
{
    BG_PanelButtonsKeyEvent(key, down, loadpanelButtons);
}

void CG_LoadingString(const char* s)
{
    // The stored text is what modernLook shows on its next draw; only the console line goes
    // through CG_PrintableText, and it is left out when nothing printable remains.
    K_strncpyz(cg.infoScreenText, s, sizeof(cg.infoScreenText));
    char text[1024];
    CG_PrintableText(s, text, sizeof(text));
    if (text[0])
        CG_Printf("LOADING... %s\n", text);
}

void CG_DrawInformation(kboolean forcerefresh)
{
    if (cg.snap)
        return;
    int now = trap_Milliseconds();
    // Calls within 500 ms of the last draw are dropped, forced refreshes included: after a draw at
    // 1000, a call at 1400 does nothing and one at 1500 draws.
    if (lastInformationDraw >= 0 && now - lastInformationDraw < 500)
        return;
    lastInformationDraw = now;
    CG_DrawConnectScreen(kfalse, forcerefresh);
}
