// A level whose map script carries bot characters, with bots bound to them by their script name.
#pragma once

#include <string>

#include "ai_script.h"
#include "bot_level.h"
#include "g_clients.h"

class BotScriptTest : public BotLevelTest
{
  protected:
    void StartWithScript(const std::string& text)
    {
        host.SetCvar("mapname", "testmap");
        host.files["maps/testmap.script"] = text;
        // the characters are read with the bots file
        host.files["scripts/bots.txt"] = "";
        StartLevel();
    }

    // the fatal text of a level started with this map script, or "" when it starts
    std::string FatalOfScript(const std::string& text)
    {
        try
        {
            StartWithScript(text);
        }
        catch (const HostError& e)
        {
            return e.what();
        }
        return {};
    }

    // a set-up bot on `team` whose user info names its script character
    bot_state_t& ScriptedBot(int clientNum, const char* scriptName, const char* team = "axis")
    {
        AddBot(clientNum, team);
        gclient_t* client = g_entities[clientNum].client;
        client->sess.sessionTeam = std::string(team) == "axis" ? TEAM_AXIS : TEAM_ALLIES;
        host.userinfo[clientNum] += std::string("\\scriptName\\") + scriptName;
        return botstates[clientNum];
    }

    // the game's spawn of the client, which binds it and fires its spawn event
    void Spawn(int clientNum) { ClientSpawn(&g_entities[clientNum], kfalse, kfalse); }

    // the text of the one bot script log written so far
    std::string ScriptLog() const
    {
        for (const auto& f : host.files)
            if (f.first.rfind("BotLog_", 0) == 0)
                return f.second;
        return {};
    }

    std::string ScriptLogName() const
    {
        for (const auto& f : host.files)
            if (f.first.rfind("BotLog_", 0) == 0)
                return f.first;
        return {};
    }

    // the bot's script runs as the AI's think would run it, every 50 ms up to `untilTime`
    void RunScriptUntil(bot_state_t& bs, int untilTime)
    {
        while (level.time < untilTime)
        {
            level.time += 50;
            Bot_ScriptRun(&bs, kfalse);
        }
    }
};
