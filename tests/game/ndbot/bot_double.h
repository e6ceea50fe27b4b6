// What the test double of the bot library records, read by the tests through
// the double's own export.
#pragma once

#include <string>
#include <vector>

#include "Common/core/EngineInterface.h"

struct BotDoubleCall
{
    std::string name; // entry point
    int id;           // event id, version or argument count
    int value;        // entity handle of entity events, else 0
    std::string text; // console words joined by blanks
};

struct BotDoubleState
{
    std::vector<BotDoubleCall> calls;
    IEngineInterface* engine = nullptr;
};

typedef BotDoubleState* (*botDoubleState_t)();
