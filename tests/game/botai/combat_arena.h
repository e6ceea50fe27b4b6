// A stand-in arena for the built-in bots' fighting: an open world where everybody is in each
// other's view, the bot system's entity information taken from the players,
// a weapon information table, level item goals by name and a chat matcher fed by the test.
#pragma once

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "ai_combat.h"
#include "ai_voicechat.h"
#include "bg_items.h"
#include "bot_level.h"
#include "g_local.h"

// a chat template's answer: type, subtype and variable texts by index
struct ArenaMatch
{
    int type = 0;
    int subtype = 0;
    std::map<int, std::string> vars;
};

class CombatArenaTest : public BotLevelTest
{
  protected:
    std::map<int, weaponinfo_t> weaponInfo;
    std::map<std::string, bot_goal_t> levelItems;
    // names whose level item goals sit at these indices (goal number 100 + index)
    std::map<std::string, std::vector<int>> indexedItems;
    std::vector<int> avoidRemovals; // goal numbers taken off the avoid goals
    // answers of the chat matcher by context and text
    std::map<std::pair<unsigned long, std::string>, ArenaMatch> matches;
    std::vector<std::string> teamSayings;
    std::vector<std::string> matchTexts; // variable texts handed out, kept alive
    std::vector<int> selectedWeapons;
    int predictedStop = 0;         // the event a movement prediction stops on
    std::vector<float> moveSpeeds; // speeds of the elementary moves
    std::vector<int> sideMoves;    // move types of the moves in a direction
    bool movesInDirection = true;  // whether the host manages them
    // players seen moving: their velocity, measured over 0.1 s
    std::map<int, std::vector<float>> velocities;
    // players the host's entity information places elsewhere than their player state
    std::map<int, std::vector<float>> hostOrigins;

    void SetUp() override
    {
        BotLevelTest::SetUp();
        InstallArena();
    }

    void InstallArena()
    {
        botSystem.inView = true;
        host.extraCalls = [this](int number, const intptr_t* a, intptr_t& result)
        { return Arena(number, a, result) || botSystem.Answer(number, a, result); };
    }

    // a new level in a fresh host, for each row of a table
    void FreshLevel()
    {
        host.Reset();
        dllEntry(FakeSyscall);
        InstallArena();
        host.SetCvar("bot_enable", "1");
        botSystem.calls.clear();
        moveSpeeds.clear();
        sideMoves.clear();
        teamSayings.clear();
        selectedWeapons.clear();
        hostOrigins.clear();
        StartLevel();
    }

    bool Arena(int number, const intptr_t* a, intptr_t& result)
    {
        switch (number)
        {
        case BOTLIB_AAS_ENTITY_INFO:
            botSystem.calls.push_back(number);
            EntityInfo((int)a[0], (aas_entityinfo_t*)a[1]);
            result = 0;
            return true;
        case BOTLIB_AI_GET_WEAPON_INFO:
        {
            botSystem.calls.push_back(number);
            weaponinfo_t* out = (weaponinfo_t*)a[2];
            auto it = weaponInfo.find((int)a[1]);
            *out = it == weaponInfo.end() ? weaponinfo_t{} : it->second;
            out->number = (int)a[1];
            result = 0;
            return true;
        }
        case BOTLIB_AI_GET_LEVEL_ITEM_GOAL:
        {
            auto indexed = indexedItems.find((const char*)a[1]);
            if (indexed != indexedItems.end())
            {
                result = -1;
                for (int index : indexed->second)
                    if (index > (int)a[0])
                    {
                        result = index;
                        *(bot_goal_t*)a[2] = bot_goal_t{};
                        ((bot_goal_t*)a[2])->number = 100 + index;
                        break;
                    }
                return true;
            }
            // one goal per name: index 1, none after it
            auto it = levelItems.find((const char*)a[1]);
            result = (int)a[0] < 1 && it != levelItems.end() ? 1 : -1;
            if (result > 0)
                *(bot_goal_t*)a[2] = it->second;
            return true;
        }
        case BOTLIB_AI_FIND_MATCH:
            result = FindMatch((const char*)a[0], (bot_match_t*)a[1], (unsigned long)a[2]);
            return true;
        case BOTLIB_AI_MATCH_VARIABLE:
        {
            const bot_match_t* m = (const bot_match_t*)a[0];
            const int index = (int)a[1];
            char* out = (char*)a[2];
            const int size = (int)a[3];
            const char* text = index >= 0 && index < MAX_MATCHVARIABLES && m->variables[index].ptr
                                   ? m->variables[index].ptr
                                   : "";
            std::strncpy(out, text, (size_t)size - 1);
            out[size - 1] = 0;
            result = 0;
            return true;
        }
        case BOTLIB_EA_SAY_TEAM:
            teamSayings.push_back((const char*)a[1]);
            result = 0;
            return true;
        case BOTLIB_AAS_PREDICT_CLIENT_MOVEMENT:
            botSystem.calls.push_back(number);
            std::memset((void*)a[0], 0, sizeof(aas_clientmove_t));
            ((aas_clientmove_t*)a[0])->stopevent = predictedStop;
            result = 1;
            return true;
        case BOTLIB_EA_MOVE:
            moveSpeeds.push_back(BotSystemDouble::Float(a[2]));
            result = 0;
            return true;
        case BOTLIB_AI_MOVE_IN_DIRECTION:
            sideMoves.push_back((int)a[3]);
            result = movesInDirection ? 1 : 0;
            return true;
        case BOTLIB_AI_REMOVE_FROM_AVOID_GOALS:
            avoidRemovals.push_back((int)a[1]);
            result = 0;
            return true;
        case BOTLIB_EA_SELECT_WEAPON:
            selectedWeapons.push_back((int)a[1]);
            result = 0;
            return true;
        default:
            return false;
        }
    }

    void EntityInfo(int num, aas_entityinfo_t* info)
    {
        std::memset(info, 0, sizeof(*info));
        if (num < 0 || num >= MAX_CLIENTS || !g_entities[num].inuse || !g_entities[num].client)
            return;
        const gclient_t* cl = g_entities[num].client;
        info->valid = 1;
        info->number = num;
        VectorCopy(cl->ps.origin, info->origin);
        auto elsewhere = hostOrigins.find(num);
        if (elsewhere != hostOrigins.end())
            VectorCopy(elsewhere->second.data(), info->origin);
        VectorCopy(cl->ps.origin, info->lastvisorigin);
        auto moving = velocities.find(num);
        if (moving != velocities.end())
        {
            info->update_time = 0.1f;
            VectorMA(cl->ps.origin, -info->update_time, moving->second.data(), info->lastvisorigin);
        }
        VectorSet(info->mins, -15, -15, -24);
        VectorSet(info->maxs, 15, 15, 32);
    }

    int FindMatch(const char* text, bot_match_t* match, unsigned long context)
    {
        auto it = matches.find({context, text});
        if (it == matches.end())
            return 0;
        std::memset(match, 0, sizeof(*match));
        match->type = it->second.type;
        match->subtype = it->second.subtype;
        for (const auto& v : it->second.vars)
        {
            matchTexts.push_back(v.second);
            // the strings live in the map entry, which outlives the call
            match->variables[v.first].ptr = const_cast<char*>(v.second.c_str());
            match->variables[v.first].length = (int)v.second.size();
        }
        return 1;
    }

    // a bot or enemy on a team, alive at a spot, looking along +x
    bot_state_t* Fighter(int clientNum, team_t team, float x, float y)
    {
        AddBot(clientNum, team == TEAM_AXIS ? "axis" : "allies");
        gentity_t* ent = &g_entities[clientNum];
        ent->client->sess.sessionTeam = team;
        ClientUserinfoChanged(clientNum); // the team reaches the player's configuration string
        ent->health = 100;
        ent->client->ps.stats[STAT_HEALTH] = 100;
        ent->client->ps.stats[STAT_MAX_HEALTH] = 100;
        ent->client->ps.viewheight = 40;
        VectorSet(ent->client->ps.origin, x, y, 0);
        VectorCopy(ent->client->ps.origin, ent->r.currentOrigin);
        VectorSet(ent->client->ps.mins, -15, -15, -24);
        VectorSet(ent->client->ps.maxs, 15, 15, 32);
        bot_state_t* bs = &botstates[clientNum];
        bs->mpTeam = team;
        bs->enemy = -1;
        Sync(bs);
        return bs;
    }

    void Give(int clientNum, int weapon, int clip = 30)
    {
        playerState_t& ps = g_entities[clientNum].client->ps;
        COM_BitSet(ps.weapons, weapon);
        ps.ammoclip[BG_FindClipForWeapon(weapon)] = clip;
    }

    // the record's copy of its client, as a think starts
    void Sync(bot_state_t* bs)
    {
        gentity_t* ent = &g_entities[bs->client];
        bs->cur_ps = ent->client->ps;
        bs->sess = ent->client->sess;
        VectorCopy(bs->cur_ps.origin, bs->origin);
        VectorCopy(bs->origin, bs->eye);
        bs->eye[2] += (float)bs->cur_ps.viewheight;
        bs->entitynum = bs->client;
        bs->inventory[INVENTORY_HEALTH] = ent->health;
    }

    size_t Attacks() const { return botSystem.Count(BOTLIB_EA_ATTACK); }

    // the voice chats waiting in their thinkers
    std::vector<std::string> PendingVoiceChats() const
    {
        std::vector<std::string> ids;
        for (int i = MAX_CLIENTS; i < level.num_entities; i++)
            if (g_entities[i].inuse && g_entities[i].think == BotDelayedVoiceChat)
                ids.push_back(g_entities[i].spawnitem);
        return ids;
    }
};
