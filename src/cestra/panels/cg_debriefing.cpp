// The end-of-match debriefing: the scoreboard under a cursor, the end-of-match statistics
// asked of the server once a second, and a chat line that every unclaimed key types into.
#include <cstdlib>
#include <cstring>

#include "cg_overlays.h"
#include "cg_panelbuttons.h"
#include "cg_scoreboard.h"

// Runs the debriefing screen from its state in cgDebrief. The first CG_Debriefing_Draw after a
// shutdown resets that state, and each draw may send one request to the server.
// CG_Debriefing_ServerCommand stores the replies and marks them received, which moves the requests
// on to the next kind. Keys go to the panel buttons first and otherwise into the chat line, whose
// text lives in the chattext cvar until it is sent.
cg_debriefing_t cgDebrief;

#define DB_READY_FLAG 0x00000008
#define DB_CHAT_SIZE  256

namespace
{
kboolean CG_Debriefing_DeployMenuButton_KeyDown(panel_button_t* button, int key)
{
    (void)button;
    if (key != K_MOUSE1)
        return kfalse;
    CG_LimboMenu_f();
    return ktrue;
}

kboolean CG_Debriefing_QCButton_KeyDown(panel_button_t* button, int key)
{
    (void)button;
    if (key != K_MOUSE1)
        return kfalse;
    CG_QuickMessage_f();
    return ktrue;
}

kboolean CG_Debriefing_ChatButton_KeyDown(panel_button_t* button, int key)
{
    (void)button;
    if (key != K_MOUSE1)
        return kfalse;
    // Steps through say, say_team and say_buddy, the order of the commands table in
    // CG_Debriefing_ChatEditFinish. Spectators are held at 0, and a player without a fireteam goes
    // from 1 straight back to 0, because mode 2 is refused.
    cgDebrief.dbChatMode = (cgDebrief.dbChatMode + 1) % 3;
    const clientInfo_t* local = &cgs.clientinfo[cg.clientNum];
    if (cgDebrief.dbChatMode != 0 && local->team == TEAM_SPECTATOR)
        cgDebrief.dbChatMode = 0;
    if (cgDebrief.dbChatMode == 2 && !local->fireteamData)
        cgDebrief.dbChatMode = 0;
    return ktrue;
}

kboolean CG_Debriefing_ReadyButton_KeyDown(panel_button_t* button, int key)
{
    (void)button;
    if (key != K_MOUSE1)
        return kfalse;
    // Nothing is sent without a snapshot, or once the snapshot already shows the player as ready.
    if (!cg.snap || (cg.snap->ps.eFlags & DB_READY_FLAG))
        return kfalse;
    trap_SendClientCommand("imready");
    return ktrue;
}

void CG_Debriefing_ChatEditFinish(panel_button_t* button)
{
    (void)button;
    char text[DB_CHAT_SIZE];
    trap_Cvar_VariableStringBuffer("chattext", text, sizeof(text));
    text[sizeof(text) - 1] = '\0';
    char clean[DB_CHAT_SIZE];
    // Control characters are removed before the text becomes part of a client command.
    CG_Debriefing_CleanChat(text, clean, sizeof(clean));
    static const char* const commands[3] = {"say", "say_team", "say_buddy"};
    // The mode indexes the table, so it is checked first. The chat line is emptied below whether
    // or not anything was sent.
    if (cgDebrief.dbChatMode >= 0 && cgDebrief.dbChatMode <= 2)
        trap_SendClientCommand(va("%s %s\n", commands[cgDebrief.dbChatMode], clean));
    trap_Cvar_Set("chattext", "");
}

// one row a button: picture, text, rectangle, data, font, key down, key up, draw, finish, shader
// clang-format off
panel_button_t chatPanelWindow           = {nullptr, (char*)"CHAT",        {10, 360, 620, 110}, {}, nullptr, nullptr,                                nullptr, nullptr, nullptr,                      0};
panel_button_t chatPanelText             = {nullptr, nullptr,              {18, 446, 604, 8},   {}, nullptr, nullptr,                                nullptr, nullptr, nullptr,                      0};
panel_button_t chatPanelDeployMenuButton = {nullptr, (char*)"DEPLOY MENU", {536, 450, 90, 16},  {}, nullptr, CG_Debriefing_DeployMenuButton_KeyDown, nullptr, nullptr, nullptr,                      0};
panel_button_t chatPanelQCButton         = {nullptr, (char*)"QUICK CHAT",  {418, 450, 80, 16},  {}, nullptr, CG_Debriefing_QCButton_KeyDown,         nullptr, nullptr, nullptr,                      0};
panel_button_t chatTypeButton            = {nullptr, nullptr,              {14, 450, 80, 16},   {}, nullptr, CG_Debriefing_ChatButton_KeyDown,       nullptr, nullptr, nullptr,                      0};
panel_button_t chatPanelReadyButton      = {nullptr, (char*)"READY",       {354, 450, 60, 16},  {}, nullptr, CG_Debriefing_ReadyButton_KeyDown,      nullptr, nullptr, nullptr,                      0};
panel_button_t charPanelEditSurround     = {nullptr, nullptr,              {98, 450, 252, 16},  {}, nullptr, nullptr,                                nullptr, nullptr, nullptr,                      0};
// The text chattext is also the cvar name that the finish handler reads and clears and that
// startDebriefing resets, so the three must stay the same.
panel_button_t charPanelEdit             = {nullptr, (char*)"chattext",    {106, 446, 236, 16}, {}, nullptr, nullptr,                                nullptr, nullptr, CG_Debriefing_ChatEditFinish, 0};
// clang-format on

panel_button_t* chatPanelButtons[] = {
    &chatPanelWindow,       &chatPanelText,  &chatPanelDeployMenuButton,
    &chatPanelQCButton,     &chatTypeButton, &chatPanelReadyButton,
    &charPanelEditSurround, &charPanelEdit,  nullptr};

void startDebriefing(void)
{
    // Set at once so that later draws skip this reset until CG_Debriefing_Shutdown clears it.
    cgs.dbShowing = ktrue;
    cgDebrief.dbAccuraciesRecieved = kfalse;
    cgDebrief.dbPlayerKillsDeathsRecieved = kfalse;
    cgDebrief.dbWeaponStatsRecieved = kfalse;
    // Zero stands for no request yet, so the first one goes out on the same draw.
    cgDebrief.dbLastRequestTime = 0;
    cgDebrief.dbSelectedClient = cg.clientNum;
    trap_Cvar_Set("chattext", "");
}

// one request a second, the missing replies first in a fixed order, then the scores
void sendDueRequest(void)
{
    // One time stamp limits all four kinds of request together. A reply that does not arrive
    // leaves its flag unset, so the same request is repeated about a second later and the ones
    // after it wait.
    if (cgDebrief.dbLastRequestTime && CG_TimeSince(cg.time, cgDebrief.dbLastRequestTime) < 1000)
        return;
    cgDebrief.dbLastRequestTime = cg.time;
    if (!cgDebrief.dbPlayerKillsDeathsRecieved)
        trap_SendClientCommand("impkd");
    else if (!cgDebrief.dbAccuraciesRecieved)
        trap_SendClientCommand("imwa");
    else if (!cgDebrief.dbWeaponStatsRecieved)
        trap_SendClientCommand(va("imws %i", cgDebrief.dbSelectedClient));
    else if (!cgDebrief.dbLastScoreRequest ||
             CG_TimeSince(cg.time, cgDebrief.dbLastScoreRequest) > 1000)
    {
        cgDebrief.dbLastScoreRequest = cg.time;
        trap_SendClientCommand("score");
    }
}

// argument n of the reply as a number; a missing one reads as 0
int replyNumber(int n)
{
    return std::atoi(CG_Argv(n));
}

void readKillsDeaths(void)
{
    for (int i = 0; i < MAX_CLIENTS; i++)
    {
        // Kills and deaths come in pairs from argument 1 on, so client 5 is read from arguments 11
        // and 12. A short reply sets the remaining clients to 0.
        cgs.clientinfo[i].kills = replyNumber(2 * i + 1);
        cgs.clientinfo[i].deaths = replyNumber(2 * i + 2);
    }
    cgDebrief.dbPlayerKillsDeathsRecieved = ktrue;
}

void readAccuracies(void)
{
    for (int i = 0; i < MAX_CLIENTS; i++)
        cgs.clientinfo[i].totalWeapAcc = replyNumber(i + 1);
    cgDebrief.dbAccuraciesRecieved = ktrue;
}

void readWeaponStats(void)
{
    for (int r = 0; r < DB_WEAPON_ROWS; r++)
    {
        // Three numbers a row, so row 2 is read from arguments 7, 8 and 9. The reply is stored
        // without a client number; it belongs to whichever client the request named.
        cgDebrief.dbWeaponStats[r].numShots = replyNumber(3 * r + 1);
        cgDebrief.dbWeaponStats[r].numHits = replyNumber(3 * r + 2);
        cgDebrief.dbWeaponStats[r].numKills = replyNumber(3 * r + 3);
    }
    cgDebrief.dbWeaponStatsRecieved = ktrue;
}
} // namespace

// Copies what fits and drops control characters, so a tab between "a" and "b" leaves "ab". size
// must be at least 1, since the terminator is written in every case. With 256 at most 255
// characters are kept.
void CG_Debriefing_CleanChat(const char* in, char* out, int size)
{
    int n = 0;
    for (; *in && n < size - 1; in++)
    {
        // Unsigned, so that bytes above 127 are kept; as negative chars they would fall below 32
        // and be dropped.
        unsigned char c = (unsigned char)*in;
        if (c < 32 || c == 127)
            continue; // no control characters on the server's command line
        out[n++] = (char)c;
    }
    out[n] = '\0';
}

kboolean CG_Debriefing_Draw(void)
{
    if (!cgs.dbShowing)
        startDebriefing();
    sendDueRequest();
    CG_DrawScoreboard();
    // Drawn last so that the cursor lies on top of the scoreboard.
    CG_DrawPic(cgs.cursorX, cgs.cursorY, 32, 32, cgHudMedia.cursorIcon);
    return ktrue;
}

void CG_Debriefing_Shutdown(void)
{
    // Received statistics stay in place here; the next draw marks them as missing and asks for
    // them again.
    cgs.dbShowing = kfalse;
}

// The result tells the caller whether the command was one of the three statistics replies. They
// are handled even when the debriefing is not showing.
kboolean CG_Debriefing_ServerCommand(const char* cmd)
{
    if (!K_stricmp(cmd, "impkd"))
        readKillsDeaths();
    else if (!K_stricmp(cmd, "imwa"))
        readAccuracies();
    else if (!K_stricmp(cmd, "imws"))
        readWeaponStats();
    else
        return kfalse;
    return ktrue;
}

void CG_Debriefing_KeyEvent(int key, kboolean down)
{
    CG_DisplayContextCursor();
    if (BG_PanelButtonsKeyEvent(key, down, chatPanelButtons))
        return;
    // Key releases and left clicks that no button took are not text. If a button already has the
    // focus, it is left alone.
    if (!down || key == K_MOUSE1 || BG_PanelButtons_GetFocusButton())
        return;
    // unclaimed keys type into the chat line
    BG_PanelButtons_SetFocusButton(&charPanelEdit);
    BG_PanelButton_EditClick(&charPanelEdit, key);
    // The focus is lent for a single key, so the next key is offered to the buttons first again.
    BG_PanelButtons_SetFocusButton(nullptr);
}

void CG_Debriefing_MouseEvent(int dx, int dy)
{
    // Movement is added to the shared cursor and held within 0..852 by 0..480. From x 850, a move
    // of 10 stops at 852.
    cgs.cursorX += dx;
    if (cgs.cursorX < 0)
        cgs.cursorX = 0;
    if (cgs.cursorX > 852)
        cgs.cursorX = 852;
    cgs.cursorY += dy;
    if (cgs.cursorY < 0)
        cgs.cursorY = 0;
    if (cgs.cursorY > 480)
        cgs.cursorY = 480;
}

void CG_ChatPanel_Setup(void)
{
    // Uses the same null-terminated list that CG_Debriefing_KeyEvent passes keys to, so a button
    // added there is both set up and able to receive keys.
    BG_PanelButtonsSetup(chatPanelButtons);
}
