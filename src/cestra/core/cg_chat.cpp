// The notify lines under the console and the chat lines of the HUD, filled from
// console texts and from the server's "chat" and "tchat" commands.
#include "cg_hud.h"
#include "cg_local.h"
#include "cg_players.h"
#include "cg_syscalls.h"

#include <cstdlib>
#include <cstring>

extern vmCvar_t cg_teamChatTime, cg_teamChatHeight, cg_teamChatsOnly;

#define CG_CHAT_VISIBLE_WIDTH 35

namespace
{
// A ring of HUD lines: each finished line gets the client time (and a team when asked).
typedef struct
{
    char (*lines)[CG_TEAMCHAT_WIDTH];
    int* times;
    int* teams;
    int size;
    int* pos;
    int team;
    bool keepLineFeeds;
} chatRing_t;

void finishLine(chatRing_t& ring, char* end)
{
    *end = 0;
    ring.times[*ring.pos % ring.size] = cg.time;
    if (ring.teams)
        ring.teams[*ring.pos % ring.size] = ring.team;
    (*ring.pos)++;
}

// Copies text into the ring: at most 35 visible characters a line, a full line cut at
// its last blank, the colour carried over to the next line.
void wrapIntoRing(chatRing_t& ring, const char* text)
{
    // colour codes take 2 bytes each; a line never outgrows its buffer
    char* line = ring.lines[*ring.pos % ring.size];
    char* p = line;
    char* limit = line + CG_TEAMCHAT_WIDTH - 3;
    const char* lastBlank = nullptr;
    char* lastBlankOut = nullptr;
    char lastColour = '7';
    int visible = 0;
    const char* s = text;
    while (*s)
    {
        if (K_IsColorString(s))
        {
            if (p + 2 <= limit)
            {
                *p++ = s[0];
                *p++ = s[1];
            }
            lastColour = s[1];
            s += 2;
            continue;
        }
        const bool innerLineFeed = !ring.keepLineFeeds && *s == '\n' && s[1];
        if (visible >= CG_CHAT_VISIBLE_WIDTH || innerLineFeed || p >= limit)
        {
            if (lastBlankOut)
            {
                p = lastBlankOut;
                s = lastBlank + 1;
            }
            else if (innerLineFeed)
                s++;
            finishLine(ring, p);
            line = ring.lines[*ring.pos % ring.size];
            limit = line + CG_TEAMCHAT_WIDTH - 3;
            p = line;
            *p++ = '^';
            *p++ = lastColour;
            visible = 0;
            lastBlank = nullptr;
            lastBlankOut = nullptr;
            continue;
        }
        if (*s == '\n' && !ring.keepLineFeeds)
        {
            s++; // the final line feed
            continue;
        }
        if (*s == ' ')
        {
            lastBlank = s;
            lastBlankOut = p;
        }
        *p++ = *s++;
        visible++;
    }
    finishLine(ring, p);
}
} // namespace

void CG_AddToNotify(const char* text)
{
    cg_messages_t& m = cgMessages;
    char seconds[32];
    trap_Cvar_VariableStringBuffer("con_notifytime", seconds, sizeof(seconds));
    // only the sign counts: a time past the int range is still a time
    const double notifyTime = std::atof(seconds) * 1000;
    if (!(notifyTime > 0))
    {
        m.notifyPos = 0;
        m.notifyLastPos = 0;
        return;
    }
    chatRing_t ring = {m.notifyMsgs, m.notifyMsgTimes, nullptr, CG_NOTIFY_LINES, &m.notifyPos, 0,
                       false};
    wrapIntoRing(ring, text);
    if (m.notifyPos - m.notifyLastPos > CG_NOTIFY_LINES)
        m.notifyLastPos = m.notifyPos - CG_NOTIFY_LINES;
}

void CG_AddToTeamChat(const char* text, int clientNum)
{
    cg_messages_t& m = cgMessages;
    if (cg_teamChatHeight.integer < 1 || cg_teamChatTime.integer < 1)
    {
        m.teamChatPos = 0;
        m.teamLastChatPos = 0;
        return;
    }
    const int height = cg_teamChatHeight.integer < CG_TEAMCHAT_LINES ? cg_teamChatHeight.integer
                                                                     : CG_TEAMCHAT_LINES;
    const int team = clientNum >= 0 && clientNum < MAX_CLIENTS ? cgs.clientinfo[clientNum].team : 0;
    chatRing_t ring = {
        m.teamChatMsgs, m.teamChatMsgTimes, m.teamChatMsgTeams, height, &m.teamChatPos, team, true};
    wrapIntoRing(ring, text);
    if (m.teamChatPos - m.teamLastChatPos > height)
        m.teamLastChatPos = m.teamChatPos - height;
}

void CG_RemoveChatEscapeChar(char* text)
{
    char* out = text;
    for (const char* in = text; *in; in++)
        if (*in != 25)
            *out++ = *in;
    *out = 0;
}

void CG_TextChat(bool team)
{
    if (!team && cg_teamChatsOnly.integer)
        return;
    // the argument buffer is shared: read the flags before the text
    const bool localize = std::atoi(CG_Argv(3)) != 0;
    const int clientNum = std::atoi(CG_Argv(2));
    char text[150];
    K_strncpyz(text, localize ? CG_LocalizeServerCommand(CG_Argv(1)) : CG_Argv(1), sizeof(text));
    CG_RemoveChatEscapeChar(text);
    CG_AddToTeamChat(text, clientNum);
    char printable[150];
    K_StripControlChars(text, printable, sizeof(printable));
    CG_Printf("%s\n", printable);
}
