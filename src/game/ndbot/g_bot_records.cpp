// Node bots added with a class and weapon, and carried across a level change
// through "botinfo%i" cvars.
#include "g_bot_nodebot.h"
#include "g_cmds.h"
#include "g_local.h"
#include "g_syscalls.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

// bots added this level, read back from "numBots" at a restart
int vkrNumBots;

// Claims a client slot, connects it as a bot and puts it on a team with the given class and
// weapon. Returns kfalse when no slot is free or the connection is refused. The skill arrives as
// text because it goes into the userinfo as it is and is parsed only for vkrBotInfo.
kboolean VKR_AddBot(const char* name, const char* team, const char* skill, int playerClass,
                    int playerWeapon, kboolean restoring)
{
    const int clientNum = trap_BotAllocateClient(0);
    if (clientNum < 0 || clientNum >= MAX_CLIENTS)
    {
        // A number past the table was still allocated, so it is handed back; a negative one means
        // there is nothing to free.
        if (clientNum >= MAX_CLIENTS)
        {
            trap_BotFreeClient(clientNum);
        }
        G_Printf("%sUnable to add bot, all client spaces full\n", "^1");
        return kfalse;
    }
    char userinfo[MAX_INFO_STRING] = "";
    Info_SetValueForKey(userinfo, "name", name);
    Info_SetValueForKey(userinfo, "rate", "25000");
    Info_SetValueForKey(userinfo, "snaps", "20");
    Info_SetValueForKey(userinfo, "skill", skill);
    Info_SetValueForKey(userinfo, "team", team);
    Info_SetValueForKey(userinfo, "cg_autoactivate", "1");
    Info_SetValueForKey(userinfo, "cg_autoreload", "1");
    trap_SetUserinfo(clientNum, userinfo);
    // flagged before the connection so that it counts as a bot there (a bot has no address)
    gentity_t* bot = &g_entities[clientNum];
    bot->r.svFlags |= SVF_BOT;
    // ClientConnect returns a refusal message, or null on success, so a non-null result undoes the
    // bot flag.
    if (ClientConnect(clientNum, ktrue, kfalse))
    {
        bot->r.svFlags &= ~SVF_BOT;
        return kfalse;
    }
    bot->inuse = ktrue;
    bot->s.number = clientNum;
    vkrBotInfo_t* info = &vkrBotInfo[clientNum];
    info->active = ktrue;
    info->skill = (int16_t)atoi(skill);
    gclient_t* client = bot->client;
    // Class and weapon go into both the current and the latched fields before SetTeam runs, so it
    // finds them in place and no different choice is pending.
    client->ps.stats[STAT_PLAYER_CLASS] = playerClass;
    client->sess.playerType = playerClass;
    client->sess.latchPlayerType = playerClass;
    client->sess.playerWeapon = playerWeapon;
    client->sess.latchPlayerWeapon = playerWeapon;
    SetTeam(bot, team, ktrue, (weapon_t)-1, (weapon_t)-1, -1, kfalse);
    // Restored bots are already in the count that VKR_BotLoadInfo loops over; counting them again
    // would turn 3 into 6.
    if (!restoring)
    {
        vkrNumBots++;
    }
    return ktrue;
}

// The index picks the cvar and need not equal the client number. A bot Max on team 1 with class 4,
// weapon 57 and skill 2 is stored as "Max 1 4 57 2", the field order VKR_BotLoadInfo scans.
void VKR_BotSaveInfo(int clientNum, int index)
{
    if (clientNum < 0 || clientNum >= MAX_CLIENTS || !g_entities[clientNum].client)
    {
        return;
    }
    const gclient_t* client = g_entities[clientNum].client;
    char userinfo[MAX_INFO_STRING];
    trap_GetUserinfo(clientNum, userinfo, sizeof(userinfo));
    trap_Cvar_Set(va("botinfo%i", index),
                  va("%s %i %i %i %s", client->pers.netname, (int)client->sess.sessionTeam,
                     client->sess.playerType, client->sess.playerWeapon,
                     Info_ValueForKey(userinfo, "skill")));
}

void VKR_BotLoadInfo(void)
{
    const int count = vkrNumBots;
    for (int i = 0; i < count; i++)
    {
        char saved[MAX_CVAR_VALUE_STRING];
        trap_Cvar_VariableStringBuffer(va("botinfo%i", i), saved, sizeof(saved));
        char name[1024], skill[1024];
        int team = 0, playerClass = 0, playerWeapon = 0;
        // The widths leave room for the terminator in the 1024-byte buffers. An entry that does
        // not yield all five fields, such as an empty cvar, is skipped and the loop goes on.
        if (sscanf(saved, "%1023s %i %i %i %1023s", name, &team, &playerClass, &playerWeapon,
                   skill) != 5)
        {
            continue;
        }
        // Team 1 becomes red; every other stored number becomes blue.
        VKR_AddBot(name, team == 1 ? "red" : "blue", skill, playerClass, playerWeapon, ktrue);
    }
}

void VKR_BotSendCommand(gentity_t* ent, int* state, usercmd_t* cmd)
{
    // The entity number indexes vkrBotInfo below, so it must lie in the client range.
    if (!ent || !ent->client || ent->s.number < 0 || ent->s.number >= MAX_CLIENTS)
    {
        return;
    }
    vkrBotInfo[ent->s.number].mode = (int16_t)*state;
    VKR_BotSubmitCommand(ent, cmd);
}
