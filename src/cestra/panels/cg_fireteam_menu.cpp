// The fireteam menu: a keyboard-driven panel for squad voice messages and squad management.
// Every choice is one key, a letter or with cg_quickMessageAlt a digit; every action is a
// command to the server.
#include <cctype>
#include <cstdio>

#include "bg_items.h"
#include "cg_fireteams.h"
#include "cg_hud.h"
#include "cg_consolecmds.h"
#include "cg_panelbuttons.h"

extern vmCvar_t cg_quickMessageAlt;

namespace
{
const int kFtKeyEscape = 27;
// CG_FireteamCheckExecKey turns away keys that carry this bit.
const int kFtKeyCharFlag = 0x400;
const int kFtPageSize = 8;
// Positions 0 to 7 are the players on a page, so the two page keys take the next two positions,
// which are the digits 9 and 0.
const int kFtPosPrevious = 8;
const int kFtPosNext = 9;

// A table of these ends with an entry whose text is null. The letter is stored in upper case for
// display and compared in lower case.
struct menuEntry
{
    const char* text;
    char letter;
    // Null for the root entries that open something instead of sending a message.
    const char* voice;
};

// The order matters. Positions 0 to 4 double as class numbers and as indexes into
// ftMenuClassStrings, 5 opens the quick messages, and 6 and 7 send their voice at once. messageKey
// and rootEntryVisible rely on these positions.
const menuEntry ftMenuRootStrings[] = {
    {"Soldier", 'S', nullptr},   {"Medic", 'M', nullptr},          {"Engineer", 'E', nullptr},
    {"Field Ops", 'F', nullptr}, {"Covert Ops", 'C', nullptr},     {"General", 'G', nullptr},
    {"Attack", 'A', "FTAttack"}, {"Fall Back", 'B', "FTFallBack"}, {nullptr, 0, nullptr},
};
const menuEntry ftMenuSoliderStrings[] = {
    {"Cover Me", 'C', "FTCoverMe"},
    {"Covering Fire", 'F', "FTCoveringFire"},
    {"Mortar", 'M', "FTMortar"},
    {nullptr, 0, nullptr},
};
// Letters must differ within a list, because the first match wins. That is why Revive Me uses E: M
// and R are taken.
const menuEntry ftMenuMedicStrings[] = {
    {"Heal Squad", 'H', "FTHealSquad"},
    {"Heal Me", 'M', "FTHealMe"},
    {"Revive Team Mate", 'R', "FTReviveTeamMate"},
    {"Revive Me", 'E', "FTReviveMe"},
    {nullptr, 0, nullptr},
};
const menuEntry ftMenuEngineerStrings[] = {
    {"Destroy Objective", 'D', "FTDestroyObjective"},
    {"Repair Objective", 'R', "FTRepairObjective"},
    {"Construct Objective", 'C', "FTConstructObjective"},
    {"Disarm Dynamite", 'A', "FTDisarmDynamite"},
    {"Deploy Landmines", 'L', "FTDeployLandmines"},
    {"Disarm Landmines", 'M', "FTDisarmLandmines"},
    {nullptr, 0, nullptr},
};
const menuEntry ftMenuFieldOpsStrings[] = {
    {"Call Air-Strike", 'A', "FTCallAirStrike"},
    {"Call Artillery", 'T', "FTCallArtillery"},
    {"Resupply Squad", 'R', "FTResupplySquad"},
    {"Resupply Me", 'S', "FTResupplyMe"},
    {nullptr, 0, nullptr},
};
// The label and the voice name are independent, as Destroy Objective shows here; the server gets
// the voice name.
const menuEntry ftMenuCovertOpsStrings[] = {
    {"Explore Area", 'E', "FTExploreArea"},
    {"Destroy Objective", 'D', "FTSatchelObjective"},
    {"Infiltrate", 'I', "FTInfiltrate"},
    {"Go Undercover", 'U', "FTGoUndercover"},
    {"Provide Sniper Cover", 'S', "FTProvideSniperCover"},
    {nullptr, 0, nullptr},
};
// Indexed by ftMenuPos, so the order has to match the first five root entries.
const menuEntry* const ftMenuClassStrings[5] = {ftMenuSoliderStrings, ftMenuMedicStrings,
                                                ftMenuEngineerStrings, ftMenuFieldOpsStrings,
                                                ftMenuCovertOpsStrings};

enum squadAction
{
    FT_APPLY,
    FT_CREATE,
    FT_PROPOSE,
    FT_LEAVE,
    FT_DISBAND,
    FT_INVITE,
    FT_KICK,
    FT_WARN,
};
struct squadEntry
{
    const char* text;
    char letter;
    squadAction action;
};
// The squad lists have no closing entry. Their lengths are written out in rootList and must change
// together with the tables.
const squadEntry ftOffMenuList[] = {{"Apply", 'A', FT_APPLY}, {"Create", 'C', FT_CREATE}};
const squadEntry ftOnMenuList[] = {{"Propose", 'P', FT_PROPOSE}, {"Leave", 'L', FT_LEAVE}};
// Invite, Kick and Warn sit at 2, 3 and 4, and these positions are kept in ftMenuPos for mode 4.
// The command words, the titles and the drawing all index by them, so moving an entry means
// changing those too.
const squadEntry ftLeaderMenuList[] = {{"Disband", 'D', FT_DISBAND},
                                       {"Leave", 'L', FT_LEAVE},
                                       {"Invite", 'I', FT_INVITE},
                                       {"Kick", 'K', FT_KICK},
                                       {"Warn", 'W', FT_WARN}};

const vec4_t menuBack = {0, 0, 0, 191 / 255.0f};
const vec4_t menuBorder = {127 / 255.0f, 127 / 255.0f, 127 / 255.0f, 127 / 255.0f};
const vec4_t menuInner = {41 / 255.0f, 51 / 255.0f, 43 / 255.0f, 204 / 255.0f};

int ftListLength(const menuEntry* list)
{
    int n = 0;
    while (list[n].text)
        n++;
    return n;
}

bool ftQuickAlt(void)
{
    return cg_quickMessageAlt.integer != 0;
}

// Null when the player has no squad or the client number is out of range.
fireteamData_t* ftOwnSquad(void)
{
    if (cg.clientNum < 0 || cg.clientNum >= MAX_CLIENTS)
        return nullptr;
    return (fireteamData_t*)cgs.clientinfo[cg.clientNum].fireteamData;
}

// An invalid client number reads as spectator, for which the squad count is 0.
int ftOwnTeam(void)
{
    if (cg.clientNum < 0 || cg.clientNum >= MAX_CLIENTS)
        return TEAM_SPECTATOR;
    return cgs.clientinfo[cg.clientNum].team;
}

// Leaves out the local player, so he is missing from the lists and counts built on this. client
// must be a valid index.
bool ftTeamMate(int client)
{
    const clientInfo_t* ci = &cgs.clientinfo[client];
    return client != cg.clientNum && ci->infoValid && ci->team == ftOwnTeam();
}

// squad-mates (sameSquad) or squad-less team mates, in client-number order
int ftPlayerList(bool sameSquad, int* clients)
{
    // clients needs room for MAX_CLIENTS entries. If the player has no squad, own is null and both
    // modes match the squad-less mates; playerFromPos tests for a squad before it asks.
    int n = 0;
    void* own = ftOwnSquad();
    for (int i = 0; i < MAX_CLIENTS; i++)
    {
        if (!ftTeamMate(i))
            continue;
        void* ft = cgs.clientinfo[i].fireteamData;
        if (sameSquad ? ft == own : ft == nullptr)
            clients[n++] = i;
    }
    return n;
}

int playerFromPos(bool sameSquad, int pos, int* pageofs)
{
    if (!ftOwnSquad())
    {
        *pageofs = 0;
        return -1;
    }
    int clients[MAX_CLIENTS];
    int n = ftPlayerList(sameSquad, clients);
    // Players can leave while a later page is open. With 10 players left, page 2 would start at
    // 16, so the page goes back to 0 through the caller's pointer.
    if (n < *pageofs * kFtPageSize)
        *pageofs = 0;
    if (pos < 0 || pos >= kFtPageSize)
        return -1;
    // With 10 players on page 1, position 1 is index 9, the last one, and position 2 gives -1.
    int index = *pageofs * kFtPageSize + pos;
    return index < n ? clients[index] : -1;
}

// A squad has no team of its own here; its leader's team decides. The leader's number is checked
// before it is used as an index.
bool squadOfTeam(int slot, int team)
{
    const fireteamData_t* ft = &cg.fireTeams[slot];
    return ft->inuse && ft->leader >= 0 && ft->leader < MAX_CLIENTS &&
           cgs.clientinfo[ft->leader].team == team;
}

// which of the three fireteam-root lists the player sees
const squadEntry* rootList(int* count)
{
    fireteamData_t* own = ftOwnSquad();
    if (own && CG_IsFireTeamLeader(cg.clientNum))
    {
        *count = 5;
        return ftLeaderMenuList;
    }
    *count = 2;
    return own ? ftOnMenuList : ftOffMenuList;
}

// Hides entries whose page would have nobody or no squad to list. The key handler asks the same
// question, so a hidden entry cannot be chosen by its key either.
bool squadEntryVisible(const squadEntry& e)
{
    switch (e.action)
    {
    case FT_INVITE:
    case FT_PROPOSE:
        return CG_CountPlayersNF() > 0;
    case FT_KICK:
    case FT_WARN:
        return CG_CountPlayersSF() > 0;
    case FT_APPLY:
        return CG_CountFireteamsByTeam((team_t)ftOwnTeam()) > 0;
    default:
        return true;
    }
}

// The class entries depend on the squad having such a class; General, Attack and Fall Back are
// shown regardless.
bool rootEntryVisible(int index)
{
    return index >= 5 || CG_FireteamHasClass(index, ktrue);
}

// the position a key names, or -1: digits with the quick-message option, else a letter
int keyPosition(int key, bool playerPage)
{
    if (ftQuickAlt())
    {
        // 1 to 9 give 0 to 8, and 0 gives 9, the order of the digits on the keyboard.
        if (key >= '1' && key <= '9')
            return key - '1';
        return key == '0' ? 9 : -1;
    }
    // In letter mode the menu lists have letters of their own, so callers look those up with
    // letterPosition and this handles the player pages alone.
    if (!playerPage)
        return -1;
    if (key == 'p')
        return kFtPosPrevious;
    if (key == 'n')
        return kFtPosNext;
    return key >= 'a' && key <= 'z' ? key - 'a' : -1;
}

// the entry of a letter list whose lower-case letter is the key
template <typename Entry> int letterPosition(const Entry* list, int count, int key)
{
    for (int i = 0; i < count; i++)
    {
        // The key is expected in lower case already. The cast is needed because tolower is
        // undefined for negative char values.
        if (std::tolower((unsigned char)list[i].letter) == key)
            return i;
    }
    return -1;
}

void ftCloseMenu(void)
{
    CG_EventHandling(CESTRA_EVENT_NONE, kfalse);
}

// classNum is the class page the message came from, or -1 for one sent from the root. voice must
// not be null. The menu closes after sending.
void sendVoice(int classNum, const char* voice)
{
    char command[320];
    std::snprintf(command, sizeof(command), "vsay_buddy %i %s %s", classNum,
                  CG_BuildSelectedFirteamString(), voice);
    trap_SendClientCommand(command);
    ftCloseMenu();
}

// This goes through the console, so the caller's text must end with a newline to complete the
// command; the voice command above is sent directly and has none.
void sendSquadCommand(const char* command)
{
    trap_SendConsoleCommand(command);
    ftCloseMenu();
}

// pos keeps the root entry that was chosen, which is how mode 4 tells inviting, kicking and
// warning apart. The page restarts at 0, as the old one belonged to another list.
void switchMode(int mode, int pos)
{
    cgInput.ftMenuMode = mode;
    cgInput.ftMenuModeEx = 0;
    cgInput.ftMenuPos = pos;
}

// Works in two steps, told apart by ftMenuPos: negative is the root, 0 to 4 a class page. With
// letters, m opens the Medic page by setting it to 1, and h then sends FTHealSquad with class 1.
// Without doaction the result just says whether the key would be used.
kboolean messageKey(int key, kboolean doaction)
{
    if (cgInput.ftMenuPos < 0)
    {
        int count = ftListLength(ftMenuRootStrings);
        int pos =
            ftQuickAlt() ? keyPosition(key, false) : letterPosition(ftMenuRootStrings, count, key);
        if (pos < 0 || pos >= count || !rootEntryVisible(pos))
            return kfalse;
        if (!doaction)
            return ktrue;
        if (pos < 5)
            cgInput.ftMenuPos = pos;
        else if (pos == 5)
            CG_QuickFireteamMessage_f();
        else
            sendVoice(-1, ftMenuRootStrings[pos].voice);
        return ktrue;
    }
    // Guards the index into the table of class pages.
    if (cgInput.ftMenuPos > 4)
        return kfalse;
    const menuEntry* list = ftMenuClassStrings[cgInput.ftMenuPos];
    int count = ftListLength(list);
    int pos = ftQuickAlt() ? keyPosition(key, false) : letterPosition(list, count, key);
    if (pos < 0 || pos >= count)
        return kfalse;
    if (doaction)
        sendVoice(cgInput.ftMenuPos, list[pos].voice);
    return ktrue;
}

kboolean squadRootKey(int key, kboolean doaction)
{
    int count = 0;
    const squadEntry* list = rootList(&count);
    int pos = ftQuickAlt() ? keyPosition(key, false) : letterPosition(list, count, key);
    // The position counts hidden entries too, so an entry's digit does not change when another one
    // disappears.
    if (pos < 0 || pos >= count || !squadEntryVisible(list[pos]))
        return kfalse;
    if (!doaction)
        return ktrue;
    switch (list[pos].action)
    {
    case FT_DISBAND:
        sendSquadCommand("fireteam disband\n");
        break;
    case FT_LEAVE:
        sendSquadCommand("fireteam leave\n");
        break;
    case FT_CREATE:
        sendSquadCommand("fireteam create\n");
        break;
    case FT_INVITE:
    case FT_KICK:
    case FT_WARN:
        // pos is 2, 3 or 4 here, since these actions occur in the leader list alone.
        switchMode(4, pos);
        break;
    case FT_PROPOSE:
        switchMode(3, pos);
        break;
    case FT_APPLY:
        switchMode(2, pos);
        break;
    }
    return ktrue;
}

// The player picks a squad by its ident, a to f or 1 to 6, but the server is told the slot. If the
// squad with ident 1 sits in slot 4, key b sends fireteam apply 5.
kboolean joinKey(int key, kboolean doaction)
{
    int ident = ftQuickAlt() ? keyPosition(key, false) : key - 'a';
    if (ident < 0 || ident > 5)
        return kfalse;
    for (int slot = 0; slot < 12; slot++)
    {
        // The team test is needed because a squad of the other team may carry the same ident.
        if (!squadOfTeam(slot, ftOwnTeam()) || cg.fireTeams[slot].ident != ident)
            continue;
        if (doaction)
        {
            char command[64];
            std::snprintf(command, sizeof(command), "fireteam apply %i\n", slot + 1);
            sendSquadCommand(command);
        }
        return ktrue;
    }
    return kfalse;
}

kboolean playerPageKey(int key, kboolean doaction)
{
    // Kick and warn list squad-mates; invite and propose list team mates without a squad.
    bool sameSquad = cgInput.ftMenuMode == 4 && cgInput.ftMenuPos != 2;
    if (cgInput.ftMenuMode == 4 && (cgInput.ftMenuPos < 2 || cgInput.ftMenuPos > 4))
        return kfalse;
    int clients[MAX_CLIENTS];
    int n = ftPlayerList(sameSquad, clients);
    int pos = keyPosition(key, true);
    int* page = &cgInput.ftMenuModeEx;
    if (pos == kFtPosNext)
    {
        // Another page exists only if players remain beyond this one: on page 0, 9 players allow
        // it and 8 do not.
        if ((*page + 1) * kFtPageSize >= n)
            return kfalse;
        if (doaction)
            (*page)++;
        return ktrue;
    }
    if (pos == kFtPosPrevious)
    {
        if (*page <= 0)
            return kfalse;
        if (doaction)
            (*page)--;
        return ktrue;
    }
    // May set the page back to 0 as a side effect, even when doaction is false.
    int client = playerFromPos(sameSquad, pos, page);
    if (client < 0)
        return kfalse;
    if (!doaction)
        return ktrue;
    // Indexed by ftMenuPos; the check at the top has limited it to 2, 3 or 4 in mode 4, so the
    // null entries are not reached.
    static const char* const words[5] = {nullptr, nullptr, "invite", "kick", "warn"};
    const char* word = cgInput.ftMenuMode == 3 ? "propose" : words[cgInput.ftMenuPos];
    char command[64];
    // The command counts clients from 1, while the arrays here count from 0.
    std::snprintf(command, sizeof(command), "fireteam %s %i\n", word, client + 1);
    sendSquadCommand(command);
    return ktrue;
}

void ftEntryLabel(char* out, int size, char letter, int number, const char* text)
{
    if (ftQuickAlt())
        std::snprintf(out, size, "%i. %s", number % 10, text);
    else
        std::snprintf(out, size, "%c. %s", letter, text);
}

// one entry in the item button's font, each a button's height below the last
void ftMenuLine(const panel_button_t* button, float* y, const char* text)
{
    const panel_button_text_t* font = button->font;
    CG_Text_Paint_Ext(button->rect.x, *y, font->scalex, font->scaley, font->colour, text, 0, 0,
                      font->style, font->font);
    *y += button->rect.h;
}

void drawEntries(const panel_button_t* button, const menuEntry* list, bool root)
{
    float y = button->rect.y;
    for (int i = 0; list[i].text; i++)
    {
        if (root && !rootEntryVisible(i))
            continue;
        char label[64];
        // Numbered by table position, not by line drawn: with Medic hidden, Engineer still reads
        // 3, and that digit still chooses it.
        ftEntryLabel(label, sizeof(label), list[i].letter, i + 1, list[i].text);
        ftMenuLine(button, &y, label);
    }
}

void drawSquadRoot(const panel_button_t* button)
{
    int count = 0;
    const squadEntry* list = rootList(&count);
    float y = button->rect.y;
    for (int i = 0; i < count; i++)
    {
        if (!squadEntryVisible(list[i]))
            continue;
        char label[64];
        ftEntryLabel(label, sizeof(label), list[i].letter, i + 1, list[i].text);
        ftMenuLine(button, &y, label);
    }
}

void drawPlayerPage(const panel_button_t* button, int* page, bool sameSquad)
{
    float y = button->rect.y;
    for (int pos = 0; pos < kFtPageSize; pos++)
    {
        // The lookup may reset *page to 0, so the page is read for the Previous and Next lines
        // after this loop.
        int client = playerFromPos(sameSquad, pos, page);
        if (client < 0)
            break;
        char label[96];
        ftEntryLabel(label, sizeof(label), (char)('A' + pos), pos + 1, cgs.clientinfo[client].name);
        ftMenuLine(button, &y, label);
    }
    int clients[MAX_CLIENTS];
    int n = ftPlayerList(sameSquad, clients);
    char label[32];
    if (*page > 0)
    {
        // The numbers 9 and 10 show as 9 and 0, matching the positions of the two page keys.
        ftEntryLabel(label, sizeof(label), 'P', 9, "Previous");
        ftMenuLine(button, &y, label);
    }
    // The same condition as in playerPageKey, so Next is offered exactly when its key works.
    if ((*page + 1) * kFtPageSize < n)
    {
        ftEntryLabel(label, sizeof(label), 'N', 10, "Next");
        ftMenuLine(button, &y, label);
    }
}

// a page whose list is empty falls back to the fireteam root
void ftDrawItems(panel_button_t* button)
{
    // Drawing can also change the mode. When a page has nothing left to list, its case sets mode 1
    // and breaks, and the test after the switch then draws the root in the same frame instead of
    // an empty panel. Mode 0 returns early because it has no such fallback.
    switch (cgInput.ftMenuMode)
    {
    case 0:
        if (cgInput.ftMenuPos < 0)
            drawEntries(button, ftMenuRootStrings, true);
        else if (cgInput.ftMenuPos <= 4)
            drawEntries(button, ftMenuClassStrings[cgInput.ftMenuPos], false);
        return;
    case 2:
        // The join page also ends once the player has a squad, for instance when an application
        // was accepted while it was open.
        if (!ftOwnSquad() && CG_CountFireteamsByTeam((team_t)ftOwnTeam()) > 0)
            CG_DrawFireteamsByTeam(button, (team_t)ftOwnTeam());
        else
            cgInput.ftMenuMode = 1;
        break;
    case 3:
        if (CG_CountPlayersNF() > 0)
            CG_DrawPlayerNF(button, &cgInput.ftMenuModeEx);
        else
            cgInput.ftMenuMode = 1;
        break;
    case 4:
        if (cgInput.ftMenuPos == 2 && CG_CountPlayersNF() > 0)
            CG_DrawPlayerNF(button, &cgInput.ftMenuModeEx);
        else if ((cgInput.ftMenuPos == 3 || cgInput.ftMenuPos == 4) && CG_CountPlayersSF() > 0)
            CG_DrawPlayerSF(button, &cgInput.ftMenuModeEx);
        else if (cgInput.ftMenuPos >= 2 && cgInput.ftMenuPos <= 4)
            cgInput.ftMenuMode = 1;
        break;
    default:
        break;
    }
    if (cgInput.ftMenuMode == 1)
        drawSquadRoot(button);
}

const char* ftMenuTitle(void)
{
    static const char* const titles[4] = {"MESSAGE", "FIRETEAMS", "JOIN", "PROPOSE"};
    static const char* const listTitles[3] = {"INVITE", "KICK", "WARN"};
    int mode = cgInput.ftMenuMode;
    if (mode >= 0 && mode <= 3)
        return titles[mode];
    // Mode 4 serves three lists, so its title comes from the entry chosen in the leader list;
    // position 2 gives INVITE.
    if (mode == 4 && cgInput.ftMenuPos >= 2 && cgInput.ftMenuPos <= 4)
        return listTitles[cgInput.ftMenuPos - 2];
    return nullptr;
}
} // namespace

int CG_CountPlayersSF(void)
{
    int clients[MAX_CLIENTS];
    return ftPlayerList(true, clients);
}

int CG_CountPlayersNF(void)
{
    int clients[MAX_CLIENTS];
    return ftPlayerList(false, clients);
}

int CG_CountFireteamsByTeam(team_t t)
{
    // Spectators and other values have no squads to count.
    if (t != TEAM_AXIS && t != TEAM_ALLIES)
        return 0;
    int n = 0;
    // Each match adds 1, as a bool converts to 0 or 1.
    for (int slot = 0; slot < 12; slot++)
        n += squadOfTeam(slot, t);
    return n;
}

int CG_PlayerSFFromPos(int pos, int* pageofs)
{
    return playerFromPos(true, pos, pageofs);
}

int CG_PlayerNFFromPos(int pos, int* pageofs)
{
    return playerFromPos(false, pos, pageofs);
}

kboolean CG_FireteamCheckExecKey(int key, kboolean doaction)
{
    // Escape is reported as used in every mode, but nothing is done about it here, even with
    // doaction set.
    if (key == kFtKeyEscape)
        return ktrue;
    if (key & kFtKeyCharFlag)
        return kfalse;
    switch (cgInput.ftMenuMode)
    {
    case 0:
        return messageKey(key, doaction);
    case 1:
        return squadRootKey(key, doaction);
    case 2:
        return joinKey(key, doaction);
    case 3:
    case 4:
        return playerPageKey(key, doaction);
    default:
        return kfalse;
    }
}

void CG_Fireteams_KeyHandling(int key, kboolean down)
{
    // Acts on the press alone; acting on the release too would run each choice twice.
    if (down)
        CG_FireteamCheckExecKey(key, ktrue);
}

void CG_Fireteams_MenuTitleText_Draw(panel_button_t* button)
{
    const char* title = ftMenuTitle();
    if (title)
        CG_Text_Paint_Ext(button->rect.x, button->rect.y, button->font->scalex,
                          button->font->scaley, button->font->colour, title, 0, 0,
                          button->font->style, button->font->font);
}

void CG_Fireteams_MenuText_Draw(panel_button_t* button)
{
    ftDrawItems(button);
}

void CG_DrawFireteamsByTeam(panel_button_t* button, team_t t)
{
    if (t != TEAM_AXIS && t != TEAM_ALLIES)
        return;
    float y = button->rect.y;
    for (int slot = 0; slot < 12; slot++)
    {
        if (!squadOfTeam(slot, t))
            continue;
        int ident = cg.fireTeams[slot].ident;
        char label[64];
        // Letter and number both come from the ident, as joinKey expects, though the lines appear
        // in slot order. ident also indexes the name table, so it must be within it.
        ftEntryLabel(label, sizeof(label), (char)('A' + ident), ident + 1, bg_fireteamNames[ident]);
        ftMenuLine(button, &y, label);
    }
}

void CG_DrawPlayerSF(panel_button_t* button, int* pageofs)
{
    drawPlayerPage(button, pageofs, true);
}

void CG_DrawPlayerNF(panel_button_t* button, int* pageofs)
{
    drawPlayerPage(button, pageofs, false);
}

namespace
{
panel_button_text_t fireteamTitleFont = {0.19f, 0.19f, {0.6f, 0.6f, 0.6f, 1},
                                         0,     0,     &cgs.limboFont1_lo};
// Both fonts point into cgs, so the pointers are fixed while the font data behind them can be
// loaded later.
panel_button_text_t fireteamFont = {0.2f, 0.2f, {0.6f, 0.6f, 0.6f, 1}, 3, 0, &cgs.limboFont2};

// data: tint on, colour (0..255), outline
// one row a button: picture, text, rectangle, data, font, key down, key up, draw, finish, shader
// clang-format off
panel_button_t fireteamTopBorderBack      = {"white", nullptr, {11, 130, 202, 134}, {1, 0, 0, 0, 191, 0, 0, 0},       nullptr,            nullptr, nullptr, BG_PanelButtonsRender_Img,       nullptr, 0};
// One unit larger than the background on each side, so the outline runs around it: 10 against 11
// at the left, 214 against 213 at the right.
panel_button_t fireteamTopBorder          = {nullptr, nullptr, {10, 129, 204, 136}, {1, 127, 127, 127, 127, 1, 0, 0}, nullptr,            nullptr, nullptr, BG_PanelButtonsRender_Img,       nullptr, 0};
panel_button_t fireteamTopBorderInner     = {"white", nullptr, {12, 131, 200, 12},  {1, 41, 51, 43, 204, 0, 0, 0},    nullptr,            nullptr, nullptr, BG_PanelButtonsRender_Img,       nullptr, 0};
panel_button_t fireteamTopBorderInnerText = {nullptr, nullptr, {15, 141, 200, 12},  {},                               &fireteamTitleFont, nullptr, nullptr, CG_Fireteams_MenuTitleText_Draw, nullptr, 0};
// The height of 12 is the line step. The longest page has 8 players plus Previous and Next, so its
// tenth line is at 153 + 9 * 12 = 261, just inside the background's lower edge at 264.
panel_button_t fireteamMenuItemText       = {nullptr, nullptr, {16, 153, 128, 12},  {},                               &fireteamFont,      nullptr, nullptr, CG_Fireteams_MenuText_Draw,      nullptr, 0};
// clang-format on

panel_button_t* fireteamButtons[] = {&fireteamTopBorderBack,  &fireteamTopBorder,
                                     &fireteamTopBorderInner, &fireteamTopBorderInnerText,
                                     &fireteamMenuItemText,   nullptr};
} // namespace

void CG_Fireteams_Setup(void)
{
    // The font pointers are set again before the buttons that refer to these fonts are set up.
    fireteamTitleFont.font = &cgs.limboFont1_lo;
    fireteamFont.font = &cgs.limboFont2;
    BG_PanelButtonsSetup(fireteamButtons);
}

void CG_Fireteams_Draw(void)
{
    CG_DisplayContextCursor();
    // The array's order is the drawing order: the background comes first and the text last, or the
    // fills would cover it. A null pointer marks the end in place of a count.
    BG_PanelButtonsRender(fireteamButtons);
}
