// The library's persistent settings: one INI text "vexa-bot.cfg" read at
// start-up from the home path, the user folder or the config folder, changed
// by key and written back after the update in which it changed.
#pragma once

#include <string>

class KeyValueIni;

class Options
{
  public:
    static void Init();
    static void Shutdown();

    static bool LoadConfigFile();
    static bool LoadConfigFile(const std::string& file);
    // true when nothing needed saving or the options were written whole
    static bool SaveConfigFileIfChanged();

    static const char* GetRawValue(const char* section, const char* key);
    static bool GetValue(const char* section, const char* key, std::string& out);
    static bool GetValue(const char* section, const char* key, bool& out);
    static bool GetValue(const char* section, const char* key, int& out);
    static bool GetValue(const char* section, const char* key, float& out);

    static bool SetValue(const char* section, const char* key, const char* value, bool overwrite);
    static bool SetValue(const char* section, const char* key, const std::string& value,
                         bool overwrite);
    static bool SetValue(const char* section, const char* key, bool value, bool overwrite);
    static bool SetValue(const char* section, const char* key, int value, bool overwrite);
    static bool SetValue(const char* section, const char* key, float value, bool overwrite);

    // the start-up's log levels: defaults in section "Log", then the log mask
    static void ApplyLogLevels();
};
