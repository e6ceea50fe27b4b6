// The library's options INI (vexa-bot.cfg) read as at start-up, then read and changed by key.
#include <string>

#include "Options.h"
#include "fuzz_botlib.h"
#include "fuzz_target.h"

KVR_FUZZ_TARGET(options)
{
    fuzzBotlib::writeFile("user/vexa-bot.cfg", data, size);
    Options::Init();
    Options::LoadConfigFile("user/vexa-bot.cfg");
    static const char* const keys[][2] = {{"Log", "LogInfo"},
                                          {"Log", "LogWarnings"},
                                          {"Debug Render", "EnableInterProcess"},
                                          {"Script", "Debug"},
                                          {"Navigation", "AutoDetectFlags"},
                                          {"Paths", "UserPath"}};
    // Each key is read as text, flag, whole number and float in turn, so a value that suits one
    // type also meets the conversions of the other three.
    for (const auto& k : keys)
    {
        std::string text;
        bool flag;
        int number;
        float value;
        Options::GetValue(k[0], k[1], text);
        Options::GetValue(k[0], k[1], flag);
        Options::GetValue(k[0], k[1], number);
        Options::GetValue(k[0], k[1], value);
    }
    Options::SetValue("Log", "LogInfo", true, true);
    Options::Shutdown();
    return 0;
}
