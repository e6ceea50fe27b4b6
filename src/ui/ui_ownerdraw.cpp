// Owner draws: the module's own widgets of the menus (drawing, visibility, keys and widths),
// the player and team lists of the connected server, cinematics and pausing.
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "ui_keycodes.h"
#include "ui_local.h"

// Config string slots are laid out one per client from CS_PLAYERS_FIRST on, so client 3 is read
// from 689 + 3 = 692.
#define CS_SERVERINFO_INDEX 0
#define CS_PLAYERS_FIRST    689
#define UI_CHAN_ANNOUNCER   7

extern vmCvar_t ui_selectedPlayerName;

// Gate shared by the key handlers below. Once a key is accepted, K_MOUSE2 steps backwards and the
// other three step forwards.
static bool OwnerAcceptKey(int key)
{
    return key == K_ENTER || key == K_KP_ENTER || key == K_MOUSE1 || key == K_MOUSE2;
}

static int OwnerCvarInt(const char* name)
{
    return UI_FloatToInt(trap_Cvar_VariableValue(name));
}

// ---- player list

void UI_BuildPlayerList(void)
{
    // Rebuilds the player and team lists from the config strings. uiInfo.playerNumber keeps the
    // raw client number, while own falls back to 0 when that number is outside 0..MAX_CLIENTS - 1,
    // so the config string index below stays within the player slots.
    uiClientState_t cs;
    trap_GetClientState(&cs);
    uiInfo.playerNumber = cs.clientNum;
    char info[MAX_INFO_STRING];
    int own = cs.clientNum >= 0 && cs.clientNum < MAX_CLIENTS ? cs.clientNum : 0;
    trap_GetConfigString(CS_PLAYERS_FIRST + own, info, sizeof(info));
    uiInfo.teamLeader = atoi(Info_ValueForKey(info, "tl")) ? ktrue : kfalse;
    // The team has to be read here, because the next call overwrites info with the server info and
    // the loop reuses it again for each slot.
    int team = atoi(Info_ValueForKey(info, "t"));
    trap_GetConfigString(CS_SERVERINFO_INDEX, info, sizeof(info));
    int maxClients = atoi(Info_ValueForKey(info, "sv_maxclients"));
    // the server's maximum may exceed the lists
    if (maxClients > MAX_CLIENTS)
    {
        maxClients = MAX_CLIENTS;
    }
    uiInfo.playerCount = 0;
    uiInfo.myTeamCount = 0;
    int ownPosition = 0;
    for (int n = 0; n < maxClients; n++)
    {
        trap_GetConfigString(CS_PLAYERS_FIRST + n, info, sizeof(info));
        // An empty string marks an unused client slot. Skipping it keeps the lists dense: with
        // clients 0, 2 and 5 connected, n runs over gaps but p takes the values 0, 1 and 2. A list
        // position is therefore not a client number.
        if (!info[0])
        {
            continue;
        }
        int p = uiInfo.playerCount++;
        char name[64];
        K_strncpyz(name, Info_ValueForKey(info, "n"), sizeof(name));
        K_CleanStr(name);
        K_strncpyz(uiInfo.playerNames[p], name, sizeof(uiInfo.playerNames[p]));
        uiInfo.playerMuted[p] = atoi(Info_ValueForKey(info, "mu")) != 0;
        uiInfo.playerRefereeStatus[p] = atoi(Info_ValueForKey(info, "ref"));
        if (atoi(Info_ValueForKey(info, "t")) == team)
        {
            int m = uiInfo.myTeamCount++;
            K_strncpyz(uiInfo.teamNames[m], name, sizeof(uiInfo.teamNames[m]));
            // Maps a position in the team list back to its client number. OwnerBitHolds needs this
            // to tell whether the selected member is the player himself.
            uiInfo.teamClientNums[m] = n;
            if (n == uiInfo.playerNumber)
            {
                ownPosition = m;
            }
        }
    }
    // Anyone but the leader has the selection forced back to his own entry on each rebuild. A
    // leader keeps the one he chose with owner draw 243.
    if (!uiInfo.teamLeader)
    {
        trap_Cvar_Set("cg_selectedPlayer", va("%d", ownPosition));
    }
    int selected = OwnerCvarInt("cg_selectedPlayer");
    // A selection equal to myTeamCount is valid: it is the "Everyone" entry that owner draw 243
    // adds behind the members. With four members, 0..3 name a member, 4 means everyone, and 5 or a
    // negative value is treated as 0.
    if (selected > uiInfo.myTeamCount || selected < 0)
    {
        selected = 0;
    }
    // For the "Everyone" entry, or with an empty team, there is no name to copy, so
    // cg_selectedPlayerName keeps what it holds.
    if (selected < uiInfo.myTeamCount)
    {
        trap_Cvar_Set("cg_selectedPlayerName", uiInfo.teamNames[selected]);
    }
}

// Called from drawing, so it limits the rebuild to once per 3000 units of realTime. The key
// handler for 243 calls UI_BuildPlayerList directly instead, as it must step through a current
// list.
void UI_BuildPlayerListWhenDue(void)
{
    if (Item_ClockPassed(uiInfo.uiDC.realTime, uiInfo.playerRefresh))
    {
        uiInfo.playerRefresh = Item_ClockAfter(uiInfo.uiDC.realTime, 3000);
        UI_BuildPlayerList();
    }
}

// ---- visibility

static int OwnerCurrentCampaign(void)
{
    // Returns -1 for an index outside the list and leaves the cvar alone, unlike CurrentCampaign
    // in ui_ownerdraw_views.cpp, which resets it. The visibility tests below then treat the
    // campaign bits as not met.
    int c = ui_currentCampaign.integer;
    return c >= 0 && c < uiInfo.campaignCount ? c : -1;
}

// Tests one visibility bit. Bits without a case yield true and so do not hide an item. Apart from
// the high score bit, which may start a sound, the tests only read state.
static bool OwnerBitHolds(int bit)
{
    int selected = ui_selectedPlayer.integer;
    // The range check comes before the array access, because the selection may be the "Everyone"
    // entry at myTeamCount. That entry counts as not the player himself, so for a leader it
    // satisfies 0x1 and not 0x2. The two bits are exact opposites.
    bool selfSelected = selected < uiInfo.myTeamCount && selected >= 0 &&
                        uiInfo.teamClientNums[selected] == uiInfo.playerNumber;
    int c = OwnerCurrentCampaign();
    int maps = c >= 0 ? uiInfo.campaignList[c].mapCount : 0;
    int progress = c >= 0 ? uiInfo.campaignList[c].progress : 0;
    int p = uiInfo.playerIndex;
    bool playerValid = p >= 0 && p < uiInfo.playerCount;
    switch (bit)
    {
    case 0x1:
        return uiInfo.teamLeader && !selfSelected;
    case 0x2:
        return !uiInfo.teamLeader || selfSelected;
    case 0x4:
        return UI_NetSource() == UI_SOURCE_FAVORITES;
    // An item that carries one of these three bits is hidden, whatever its other bits say.
    case 0x8:
    case 0x200:
    case 0x400:
        return false;
    case 0x20:
        if (uiInfo.uiDC.realTime > uiInfo.newHighScoreTime)
        {
            return false;
        }
        // The announcement is tied to the visibility test and plays once, since soundHighScore is
        // cleared when it starts. While sv_killserver is set, the flag stays up and a later test
        // plays the sound, as long as newHighScoreTime has not passed.
        if (uiInfo.soundHighScore && trap_Cvar_VariableValue("sv_killserver") == 0)
        {
            trap_S_StartLocalSound(uiInfo.newHighScoreSound, UI_CHAN_ANNOUNCER);
            uiInfo.soundHighScore = kfalse;
        }
        return true;
    case 0x40:
        return uiInfo.demoAvailable;
    case 0x80:
        return uiInfo.uiDC.realTime <= uiInfo.newBestTime;
    case 0x1000:
        return UI_NetSource() != UI_SOURCE_FAVORITES;
    case 0x2000:
    case 0x4000:
    case 0x8000:
    case 0x10000:
    case 0x20000:
    case 0x40000:
    {
        // The six bits ask for a campaign of at least 1 to 6 maps. For 0x8000 the loop passes
        // 0x2000 and 0x4000, so needed ends at 3 and the bit holds for campaigns with three or
        // more maps.
        int needed = 1;
        for (int b = 0x2000; b < bit; b <<= 1)
        {
            needed++;
        }
        return c >= 0 && maps >= needed;
    }
    case 0x80000:
    case 0x100000:
    {
        float value = trap_Cvar_VariableValue("ui_campaignmap");
        int m = UI_FloatToInt(value);
        if (bit == 0x100000 && m == INT_MIN && value != (float)INT_MIN)
        {
            return false; // no int: never "not yet reached"
        }
        // 0x80000 means the map ui_campaignmap is reached, 0x100000 that it is still ahead. With
        // progress 2, map 2 satisfies the first and map 3 the second. Without a current campaign
        // neither holds.
        return c >= 0 && (bit == 0x80000 ? progress >= m : progress < m);
    }
    case 0x1000000:
        // playerValid compares playerIndex with the list as last built, so an index left over from
        // a fuller server satisfies none of these four bits.
        return playerValid && uiInfo.playerMuted[p];
    case 0x2000000:
        return playerValid && !uiInfo.playerMuted[p];
    case 0x4000000:
        // Only the values 0 and 1 are tested here; any other referee status satisfies neither this
        // bit nor the next.
        return playerValid && uiInfo.playerRefereeStatus[p] == 0;
    case 0x8000000:
        return playerValid && uiInfo.playerRefereeStatus[p] == 1;
    default:
        return true;
    }
}

// An item is visible when all bits of flags hold, and with flags 0 it is visible at once. The
// first bit that fails ends the test, so the higher bits are not evaluated and their side effects
// do not occur.
kboolean UI_OwnerDrawVisible(int flags)
{
    // The shift goes through unsigned so that moving past the top bit gives 0 and ends the loop
    // instead of overflowing a signed int. Clearing tested bits ends it earlier: flags 0x5 is done
    // after bit 0x4.
    for (int bit = 1; bit != 0 && flags; bit = (int)((unsigned)bit << 1))
    {
        if ((flags & bit) && !OwnerBitHolds(bit))
        {
            return kfalse;
        }
        flags &= ~bit;
    }
    return ktrue;
}

// ---- keys

kboolean UI_GameType_HandleKey(int key, kboolean resetMap)
{
    if (!OwnerAcceptKey(key))
    {
        return kfalse;
    }
    // Taken before the game type changes, since it is compared with the count for the new type
    // further down.
    int oldCount = UI_MapCountByGameType(ktrue);
    int g = ui_gameType.integer;
    if (key == K_MOUSE2)
    {
        // Types 0 and 2 are left out of the cycle in both directions. With numGameTypes 6, forward
        // gives 1, 3, 4, 5, 1 and backward gives 1, 5, 4, 3, 1.
        g = g == 3 ? 1 : (g <= 2 ? uiInfo.numGameTypes - 1 : g - 1);
    }
    else
    {
        g = g == 1 ? 3 : g + 1;
        if (g >= uiInfo.numGameTypes)
        {
            g = 1;
        }
    }
    trap_Cvar_Set("ui_K3Model", "0");
    trap_Cvar_Set("ui_gameType", va("%d", g));
    // trap_Cvar_Set does not refresh the module's vmCvar_t copy at once, so the copy is set by
    // hand. The map count below and a further key press then work with the new type.
    ui_gameType.integer = g;
    // The map selection goes back to the first entry only if the caller asks for it and the two
    // counts differ.
    if (resetMap && UI_MapCountByGameType(ktrue) != oldCount)
    {
        trap_Cvar_Set("ui_currentMap", "0");
        Menu_SetFeederSelection(nullptr, FEEDER_MAPS, 0, nullptr);
    }
    return ktrue;
}

// Steps through 0..count - 1 and wraps at both ends: with count 7, forward from 6 gives 0 and
// backward from 0 gives 6. A stored value beyond the end comes back to 0 on a forward step.
static int OwnerStep(int value, int count, int key)
{
    value += key == K_MOUSE2 ? -1 : 1;
    if (value >= count)
    {
        return 0;
    }
    return value < 0 ? count - 1 : value;
}

// The result does not say whether something changed: several cases, such as 241 to 243 and the
// team slots, update their state and still return kfalse.
kboolean UI_OwnerDrawHandleKey(int ownerDraw, int flags, float* special, int key)
{
    (void)flags, (void)special;
    if (!OwnerAcceptKey(key))
    {
        return kfalse;
    }
    switch (ownerDraw)
    {
    case 200:
    {
        int h = UI_HandicapValue();
        h += key == K_MOUSE2 ? -5 : 5;
        // UI_HandicapValue yields 5..100, so one step leaves the range by at most 5 and wraps: 100
        // forward becomes 105 and then 5, and 5 backward becomes 0 and then 100.
        h = h > 100 ? 5 : (h < 5 ? 100 : h);
        trap_Cvar_Set("handicap", va("%i", h));
        return ktrue;
    }
    case 201:
    {
        // The cvar "color" stores a code and not the picker's position: position 0 writes 4 and
        // position 4 writes 1. effectsColor stays the position, which is what DrawEffects uses to
        // choose its picture.
        static const int uitogamecode[7] = {4, 6, 2, 3, 1, 5, 7};
        uiInfo.effectsColor = OwnerStep(uiInfo.effectsColor, 7, key);
        trap_Cvar_Set("color", va("%d", uitogamecode[uiInfo.effectsColor]));
        return ktrue;
    }
    case 203:
        if (uiInfo.teamCount > 0)
        {
            // Must come before the step, because UI_StopTeamCinematic finds the team through
            // ui_teamName. After the step it would look up the new team and leave the old team's
            // cinematic running.
            UI_StopTeamCinematic();
            UI_StepTeamCvar("ui_teamName", key == K_MOUSE2 ? -1 : 1, nullptr);
            UI_PreviewForceUpdate();
        }
        return ktrue;
    case 205:
        return UI_GameType_HandleKey(key, ktrue);
    case 208:
    case 209:
        return UI_TeamName_HandleKey(key, ownerDraw == 208 ? ktrue : kfalse);
    case 237:
    {
        char own[MAX_CVAR_VALUE_STRING];
        trap_Cvar_VariableStringBuffer("ui_teamName", own, sizeof(own));
        // The player's own team is passed as the one to skip, so stepping does not select it as
        // the opponent.
        UI_StepTeamCvar("ui_opponentName", key == K_MOUSE2 ? -1 : 1, own);
        return kfalse;
    }
    case 222:
        UI_BuildServerDisplayList(1);
        return kfalse;
    case 239:
        uiInfo.botIndex = OwnerStep(uiInfo.botIndex, uiInfo.characterCount + 2, key);
        return ktrue;
    case 241:
        uiInfo.redBlue = uiInfo.redBlue ? kfalse : ktrue;
        return kfalse;
    case 242:
        uiInfo.currentCrosshair = OwnerStep(uiInfo.currentCrosshair, 10, key);
        trap_Cvar_Set("cg_drawCrosshair", va("%d", uiInfo.currentCrosshair));
        return kfalse;
    case 243:
    {
        // Rebuilt first so that the leader flag and the member count used for the step are
        // current. For anyone but the leader this also puts the selection back to himself.
        UI_BuildPlayerList();
        if (!uiInfo.teamLeader)
        {
            return kfalse;
        }
        // The additional entry behind the members stands for "Everyone". With four members the
        // cycle is 0, 1, 2, 3, 4 and back to 0, where 4 selects everyone.
        int selected = OwnerStep(ui_selectedPlayer.integer, uiInfo.myTeamCount + 1, key);
        trap_Cvar_Set("cg_selectedPlayer", va("%d", selected));
        ui_selectedPlayer.integer = selected;
        trap_Cvar_Set("cg_selectedPlayerName",
                      selected == uiInfo.myTeamCount ? "Everyone" : uiInfo.teamNames[selected]);
        return kfalse;
    }
    default:
        if (ownerDraw >= 210 && ownerDraw <= 219)
        {
            // 210..214 are blue slots 1..5 and 215..219 are red slots 1..5; 217, for example,
            // gives 217 - 214 = 3 and the cvar ui_redteam3. In the stored value 0 is closed, 1 is
            // human and higher ones are aliases, as UI_TeamSlotText shows them.
            const bool blue = ownerDraw <= 214;
            const char* cvar =
                va(blue ? "ui_blueteam%i" : "ui_redteam%i", ownerDraw - (blue ? 209 : 214));
            int value = OwnerStep(OwnerCvarInt(cvar), uiInfo.characterCount + 2, key);
            trap_Cvar_Set(cvar, va("%i", value));
        }
        return kfalse;
    }
}

kboolean UI_TeamName_HandleKey(int key, kboolean blue)
{
    if (!OwnerAcceptKey(key))
    {
        return kfalse;
    }
    // No name is skipped here, so blue and red can be set to the same team.
    UI_StepTeamCvar(blue ? "ui_blueTeam" : "ui_redTeam", key == K_MOUSE2 ? -1 : 1, nullptr);
    return ktrue;
}

// ---- drawing

static void OwnerPaintText(float x, float y, float scale, vec4_t color, const char* text,
                           int textStyle)
{
    Text_Paint_Ext(x, y, scale, scale, color, text, 0, 0, textStyle, UI_ActiveFont());
}

static void UI_DrawServerRefreshDate(const rectDef_t* rect, float scale, vec4_t color,
                                     int textStyle)
{
    const float x = rect->x, y = rect->y;
    int source = UI_NetSource();
    char text[64];
    if (uiInfo.serverStatus.refreshActive)
    {
        vec4_t low = {color[0] * 0.8f, color[1] * 0.8f, color[2] * 0.8f, color[3] * 0.8f};
        vec4_t pulse;
        // The weight swings between 0 and 1 and so fades between the colour and its 80 percent
        // version. realTime / 75 is an integer division, so the phase moves one radian every 75
        // units and a full pulse takes about 471.
        LerpColor(color, low, pulse, 0.5f + 0.5f * sinf((float)(uiInfo.uiDC.realTime / 75)));
        int count = trap_LAN_GetServerCount(source);
        // A negative count means that the master server has not answered yet, as opposed to 0
        // servers.
        if (count < 0)
        {
            K_strncpyz(text, trap_TranslateString("Waiting for response from Master Server"),
                       sizeof(text));
        }
        else
        {
            Com_sprintf(text, sizeof(text),
                        trap_TranslateString("Getting info for %d servers (ESC to cancel)"), count);
        }
        OwnerPaintText(x, y, scale, pulse, text, textStyle);
        return;
    }
    char when[MAX_STRING_CHARS];
    trap_Cvar_VariableStringBuffer(va("ui_lastServerRefresh_%i", source), when, sizeof(when));
    // text holds 64 bytes, so a long time stamp or translation is cut there.
    Com_sprintf(text, sizeof(text), trap_TranslateString("Refresh Time: %s"), when);
    OwnerPaintText(x, y, scale, color, text, textStyle);
}

// the message of the day, scrolling left and wrapping around inside the rectangle
static void UI_DrawServerMOTD(const rectDef_t* rect, float scale, vec4_t color)
{
    const float x = rect->x, y = rect->y, w = rect->w;
    uiServerStatus_t* s = &uiInfo.serverStatus;
    if (s->motdLen <= 0 || s->motdLen >= MAX_STRING_CHARS)
    {
        return;
    }
    // A width of -1 asks for a new start: the first copy is placed at the left edge. A motdPaintX2
    // of -1 means that there is no second copy.
    if (s->motdWidth == -1)
    {
        s->motdWidth = 0;
        s->motdPaintX = (int)(x + 1);
        s->motdPaintX2 = -1;
    }
    // The offset can exceed the length when a shorter message has replaced the old one. Equality
    // is allowed, as it is the state in which the first copy has lost its last character.
    if (s->motdOffset > s->motdLen)
    {
        s->motdOffset = 0;
        s->motdPaintX = (int)(x + 1);
        s->motdPaintX2 = -1;
    }
    const int now = uiInfo.uiDC.realTime;
    if (Item_ClockPassed(now, s->motdTime))
    {
        s->motdTime = Item_ClockAfter(now, 10);
        // Each tick does one of three things. It moves the text 2 pixels left while there is room,
        // or drops the first character at the left edge and moves the start right by its width
        // less 1, or, with all characters gone, lets the second copy take over as the first.
        if (s->motdPaintX > x + 2)
        {
            s->motdPaintX -= 2;
            if (s->motdPaintX2 >= 0)
            {
                s->motdPaintX2 -= 2;
            }
        }
        else if (s->motdOffset < s->motdLen)
        {
            const char one[2] = {s->motd[s->motdOffset], '\0'};
            s->motdPaintX += Text_Width_Ext(one, scale, 0, UI_ActiveFont()) - 1;
            s->motdOffset++;
        }
        else
        {
            s->motdOffset = 0;
            s->motdPaintX = s->motdPaintX2 >= 0 ? s->motdPaintX2 : (int)(x + w - 2);
            s->motdPaintX2 = -1;
        }
    }
    const float edge = x + w - 2;
    float maxX = edge;
    Text_Paint_Limit(&maxX, (float)s->motdPaintX, y, scale, color, &s->motd[s->motdOffset], 0, 0);
    if (s->motdPaintX2 >= 0)
    {
        float maxX2 = edge;
        // The second copy gets motdOffset as its limit, so it shows no more characters than the
        // first has already lost. It exists only while the offset is above 0, which matters
        // because a limit of 0 means no limit.
        Text_Paint_Limit(&maxX2, (float)s->motdPaintX2, y, scale, color, s->motd, 0, s->motdOffset);
    }
    if (s->motdOffset && maxX > 0)
    {
        // the first copy ends inside: the second one follows from the right edge
        if (s->motdPaintX2 == -1)
        {
            s->motdPaintX2 = (int)edge;
        }
    }
    else
    {
        s->motdPaintX2 = -1;
    }
}

// "All" is the only server filter
static void UI_DrawNetFilter(const rectDef_t* rect, float scale, vec4_t color, int textStyle)
{
    // UI_OwnerDrawWidth measures its own literal "Filter: All" for 222, so a change to this text
    // has to be made there too.
    OwnerPaintText(rect->x, rect->y, scale, color, va("Filter: %s", "All"), textStyle);
}

void UI_OwnerDraw(float x, float y, float w, float h, float text_x, float text_y, int ownerDraw,
                  int ownerDrawFlags, int align, float special, float scale, vec4_t color,
                  qhandle_t shader, int textStyle)
{
    (void)ownerDrawFlags, (void)special, (void)shader;
    float rx = x + text_x;
    float ry = y + text_y;
    const uiOwnerDrawArgs_t view = {rx,        ry,    w,     h,     text_x,   text_y,
                                    ownerDraw, align, scale, color, textStyle};
    // The view module gets the first chance, with the text offset already added to x and y. The
    // switch below sees only the numbers it declines, so a number handled there would be dead
    // here.
    if (UI_OwnerDrawView(&view))
    {
        return;
    }
    char text[MAX_STRING_CHARS];
    const rectDef_t textRect = {rx, ry, w, h};
    switch (ownerDraw)
    {
    case 202:
        UI_DrawPlayerModel(rx, ry, w, h);
        break;
    case 203:
        trap_Cvar_VariableStringBuffer("ui_teamName", text, sizeof(text));
        OwnerPaintText(rx, ry, scale, color, text, textStyle);
        break;
    case 205:
    {
        int g = ui_gameType.integer;
        // An index outside the list draws nothing; UI_OwnerDrawWidth measures an empty text for
        // the same case.
        if (g >= 0 && g < uiInfo.numGameTypes)
        {
            OwnerPaintText(rx, ry, scale, color, uiInfo.gameTypes[g].gameType, textStyle);
        }
        break;
    }
    case 222:
        UI_DrawNetFilter(&textRect, scale, color, textStyle);
        break;
    case 237:
        trap_Cvar_VariableStringBuffer("ui_opponentName", text, sizeof(text));
        OwnerPaintText(rx, ry, scale, color, text, textStyle);
        break;
    case 241:
        OwnerPaintText(rx, ry, scale, color, uiInfo.redBlue ? "Blue" : "Red", textStyle);
        break;
    case 243:
        // the leader sees the member he picked, anyone else his own name
        UI_BuildPlayerListWhenDue();
        trap_Cvar_VariableStringBuffer(uiInfo.teamLeader ? "cg_selectedPlayerName" : "name", text,
                                       sizeof(text));
        OwnerPaintText(rx, ry, scale, color, text, textStyle);
        break;
    case 247:
        UI_DrawServerRefreshDate(&textRect, scale, color, textStyle);
        break;
    case 248:
        UI_DrawServerMOTD(&textRect, scale, color);
        break;
    case 257:
        UI_DrawLoadPanel(kfalse, ktrue, kfalse);
        break;
    default:
        break;
    }
}

// Gives the text width of an owner draw, or 0 for numbers without a case. Handicap, team names and
// the key prompt come from the same functions that drawing uses, which keeps width and picture in
// step.
int UI_OwnerDrawWidth(int ownerDraw, float scale)
{
    char text[MAX_STRING_CHARS];
    switch (ownerDraw)
    {
    case 200:
        K_strncpyz(text, UI_HandicapText(), sizeof(text));
        break;
    case 203:
        trap_Cvar_VariableStringBuffer("ui_teamName", text, sizeof(text));
        break;
    case 208:
    case 209:
        if (!UI_TeamNameText(ownerDraw, text, sizeof(text)))
        {
            return 0;
        }
        break;
    case 210:
    case 211:
    case 212:
    case 213:
    case 214:
    case 215:
    case 216:
    case 217:
    case 218:
    case 219:
        UI_TeamSlotText(ownerDraw, text, sizeof(text));
        break;
    case 250:
        K_strncpyz(text, UI_KeyBindStatusText(), sizeof(text));
        break;
    case 205:
    {
        int g = ui_gameType.integer;
        K_strncpyz(text, g >= 0 && g < uiInfo.numGameTypes ? uiInfo.gameTypes[g].gameType : "",
                   sizeof(text));
        break;
    }
    case 222:
        K_strncpyz(text, "Filter: All", sizeof(text));
        break;
    case 247:
        trap_Cvar_VariableStringBuffer(va("ui_lastServerRefresh_%i", UI_NetSource()), text,
                                       sizeof(text));
        break;
    default:
        return 0;
    }
    return Text_Width_Ext(text, scale, 0, UI_ActiveFont());
}

float UI_GetValue(int ownerDraw, int type)
{
    (void)ownerDraw, (void)type;
    return 0.0f;
}

void UI_GetTeamColor(vec4_t* color)
{
    (void)color;
}

// ---- cinematics and pause

int UI_PlayCinematic(const char* name, float x, float y, float w, float h)
{
    // The last argument is the same flag value as UI_CINEMATIC_FLAGS in ui_ownerdraw_views.cpp.
    // Fractions of the position and size are cut off.
    return trap_CIN_PlayCinematic(name, (int)x, (int)y, (int)w, (int)h, 10);
}

// a running cinematic is stopped; a failed start (-2) is forgotten too, so the next draw tries
// again
static void StopStoredCinematic(int* handle)
{
    if (*handle >= 0)
    {
        trap_CIN_StopCinematic(*handle);
    }
    *handle = -1;
}

void UI_StopCinematic(int handle)
{
    // Handles from 0 up are real and stopped directly. Some negative ones name an owner draw
    // instead: -251 is the team cinematic of 251 and -244 the map cinematic of 244, whose handles
    // are stored with the team or map. Other negative values do nothing.
    if (handle >= 0)
    {
        trap_CIN_StopCinematic(handle);
        return;
    }
    if (handle == -251)
    {
        UI_StopTeamCinematic();
    }
    else if (handle == -246)
    {
        StopStoredCinematic(&uiInfo.serverStatus.currentServerCinematic);
    }
    else if (handle == -244)
    {
        int m = ui_currentMap.integer;
        if (m >= 0 && m < uiInfo.mapCount)
        {
            StopStoredCinematic(&uiInfo.mapList[m].cinematic);
        }
    }
}

void UI_DrawCinematic(int handle, float x, float y, float w, float h)
{
    trap_CIN_SetExtents(handle, (int)x, (int)y, (int)w, (int)h);
    trap_CIN_DrawCinematic(handle);
}

void UI_RunCinematicFrame(int handle)
{
    trap_CIN_RunCinematic(handle);
}

void UI_Pause(kboolean b)
{
    if (b)
    {
        trap_Cvar_Set("cl_paused", "1");
        // Pausing gives the keys to the menus alone, replacing whatever catchers were set.
        // Resuming takes away only the menu's bit and leaves others as they are.
        trap_Key_SetCatcher(UI_CATCHER_BIT);
        return;
    }
    trap_Key_SetCatcher(trap_Key_GetCatcher() & ~UI_CATCHER_BIT);
    // Forgets keys still held when the menu closes, so that they do not carry on as pressed in the
    // game.
    trap_Key_ClearStates();
    trap_Cvar_Set("cl_paused", "0");
}

// ---- menu utilities (no caller in the module; kept for menu scripts of other builds)

void KM_setItemPic(const char* name, const char* shader)
{
    menuDef_t* menu = Menu_GetFocused();
    itemDef_t* item = menu ? Menu_FindItemByName(menu, name) : nullptr;
    if (item)
    {
        item->window.background = trap_R_RegisterShaderNoMip(shader);
    }
}

void KM_setVisibility(const char* name, kboolean show)
{
    menuDef_t* menu = Menu_GetFocused();
    itemDef_t* item = menu ? Menu_FindItemByName(menu, name) : nullptr;
    if (!item)
    {
        return;
    }
    if (show)
    {
        item->window.flags |= WINDOW_VISIBLE;
    }
    else
    {
        // Hiding takes the focus away as well, so an invisible item does not keep it. Showing an
        // item does not give it the focus.
        item->window.flags &= ~(WINDOW_VISIBLE | WINDOW_HASFOCUS);
    }
}

void KM_ActivateLimboChat(void)
{
    menuDef_t* menu = Menus_ActivateByName("km_limboChat", ktrue);
    // If another field is being edited, the menu still opens but the edit in progress keeps the
    // keyboard.
    if (!menu || g_editingField)
    {
        return;
    }
    itemDef_t* item = Menu_FindItemByName(menu, "window_limbo_chat");
    if (!item)
    {
        return;
    }
    item->cursorPos = 0;
    // The editing flag and the edited item belong together: with the flag set, typed keys go to
    // g_editItem.
    g_editingField = ktrue;
    g_editItem = item;
    uiInfo.uiDC.setOverstrikeMode(ktrue);
}
