// Choosing a client's character. Loading character files and animation
// scripts waits for the shared character readers; until then a client's
// character is its class default (no pooled record) or a map character index.
#include <cstdlib>
#include <cstring>

#include "g_clients.h"

// the "ch" key: a map character slot 0..15 whose configuration string is set, else -1
static int G_UserinfoCharacterIndex(gclient_t* client)
{
    int clientNum = (int)(client - level.clients);
    kboolean isBot = (g_entities[clientNum].r.svFlags & SVF_BOT) ? ktrue : kfalse;
    int gt = g_gametype.integer;
    if (!isBot || gt == GT_KORV || gt == GT_KORV_LMS || gt == GT_VKR_RESERVED ||
        gt == GT_VKR_BODYCOUNT)
        return -1;
    char userinfo[CLIENT_USERINFO];
    trap_GetUserinfo(clientNum, userinfo, sizeof(userinfo));
    const char* text = Info_ValueForKey(userinfo, "ch");
    if (!text[0])
        return -1;
    char* end;
    long index = strtol(text, &end, 10);
    if (*end || index < 0 || index >= MAX_CHARACTERS)
        return -1;
    char cs[MAX_STRING_CHARS];
    trap_GetConfigstring(CS_CHARACTERS + (int)index, cs, sizeof(cs));
    return cs[0] ? (int)index : -1;
}

void G_UpdateCharacter(gclient_t* client)
{
    bg_character_t* character = nullptr;
    int index = G_UserinfoCharacterIndex(client);
    if (character != client->pers.character || index != client->pers.characterIndex)
    {
        client->pers.character = character;
        client->pers.characterIndex = index;
        client->ps.legsTimer = 0;
        client->ps.legsAnim = 0;
        client->ps.torsoTimer = 0;
        client->ps.torsoAnim = 0;
        G_VKRPoseCharacterChanged(client);
    }
}
