// A recording stand-in for the host engine's bot system, answering through the fake host:
// library variables, navigation readiness and clock, characters and per-bot states, the
// elementary-action input of each think, and the user commands handed back.
#pragma once

#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "ai_main.h"
#include "fake_host.h"

struct BotSystemDouble
{
    std::vector<std::pair<std::string, std::string>> libVars;
    std::vector<int> calls;           // every bot-system call number, in order
    std::vector<int> updatedEntities; // entity numbers handed over each bot frame
    std::vector<int> resetInputs;     // clients whose think started
    std::vector<std::pair<int, usercmd_t>> userCommands;
    std::vector<int> freedHandles;
    bool navigationLoaded = false;
    float navigationTime = 0;
    int character = 7;
    int nextHandle = 100;
    int failingLoad = 0; // call number of a load that reports failure
    std::map<int, float> characteristics;
    std::map<int, std::string> characteristicTexts;
    bot_input_t input = {};

    static float Float(intptr_t arg)
    {
        int32_t bits = (int32_t)arg;
        float f;
        std::memcpy(&f, &bits, sizeof(f));
        return f;
    }
    static intptr_t FloatResult(float f)
    {
        int32_t bits;
        std::memcpy(&bits, &f, sizeof(bits));
        return (intptr_t)bits;
    }
    size_t Count(int number) const
    {
        size_t n = 0;
        for (int c : calls)
            n += c == number;
        return n;
    }

    // the script parser's calls share the range; the fake host answers those
    static bool IsParserCall(int number)
    {
        return number == BOTLIB_PC_LOAD_SOURCE || number == BOTLIB_PC_FREE_SOURCE ||
               number == BOTLIB_PC_READ_TOKEN || number == BOTLIB_PC_SOURCE_FILE_AND_LINE ||
               number == BOTLIB_PC_UNREAD_TOKEN || number == BOTLIB_PC_ADD_GLOBAL_DEFINE;
    }

    bool Answer(int number, const intptr_t* a, intptr_t& result)
    {
        if (number < 200 || number >= 579 || IsParserCall(number))
            return false;
        calls.push_back(number);
        result = 0;
        switch (number)
        {
        case BOTLIB_LIBVAR_SET:
            libVars.push_back({(const char*)a[0], (const char*)a[1]});
            return true;
        case BOTLIB_UPDATENTITY:
            updatedEntities.push_back((int)a[0]);
            return true;
        case BOTLIB_AAS_INITIALIZED:
            result = navigationLoaded;
            return true;
        case BOTLIB_AAS_TIME:
            result = FloatResult(navigationTime);
            return true;
        case BOTLIB_EA_RESET_INPUT:
            resetInputs.push_back((int)a[0]);
            return true;
        case BOTLIB_EA_GET_INPUT:
            std::memcpy((void*)a[2], &input, sizeof(input));
            return true;
        case BOTLIB_USER_COMMAND:
            userCommands.push_back({(int)a[0], *(const usercmd_t*)a[1]});
            return true;
        case BOTLIB_AI_LOAD_CHARACTER:
            result = failingLoad == number ? 0 : character;
            return true;
        case BOTLIB_AI_ALLOC_GOAL_STATE:
        case BOTLIB_AI_ALLOC_WEAPON_STATE:
        case BOTLIB_AI_ALLOC_CHAT_STATE:
        case BOTLIB_AI_ALLOC_MOVE_STATE:
            result = nextHandle++;
            return true;
        case BOTLIB_AI_LOAD_ITEM_WEIGHTS:
        case BOTLIB_AI_LOAD_WEAPON_WEIGHTS:
        case BOTLIB_AI_LOAD_CHAT_FILE:
            result = failingLoad == number ? 1 : 0;
            return true;
        case BOTLIB_AI_FREE_CHARACTER:
        case BOTLIB_AI_FREE_GOAL_STATE:
        case BOTLIB_AI_FREE_WEAPON_STATE:
        case BOTLIB_AI_FREE_CHAT_STATE:
        case BOTLIB_AI_FREE_MOVE_STATE:
            freedHandles.push_back((int)a[0]);
            return true;
        case BOTLIB_AI_CHARACTERISTIC_BFLOAT:
        {
            auto it = characteristics.find((int)a[1]);
            float value = it == characteristics.end() ? Float(a[2]) : it->second;
            result = FloatResult(value);
            return true;
        }
        case BOTLIB_AI_CHARACTERISTIC_STRING:
        {
            std::string text = characteristicTexts[(int)a[1]];
            char* out = (char*)a[2];
            int size = (int)a[3];
            if (out && size > 0)
            {
                std::strncpy(out, text.c_str(), (size_t)size - 1);
                out[size - 1] = 0;
            }
            return true;
        }
        default:
            return true;
        }
    }

    void Install()
    {
        host.extraCalls = [this](int number, const intptr_t* a, intptr_t& result)
        { return Answer(number, a, result); };
    }
};
