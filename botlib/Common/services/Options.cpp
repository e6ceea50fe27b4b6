// The options store. A failed save keeps the change pending and says so, so
// the next update tries again instead of losing it.
#include "Options.h"

#include "File.h"
#include "FileSystem.h"
#include "KeyValueIni.h"
#include "Logger.h"
#include "Utils.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace
{
// Null until a file is loaded or a value is set; lookups then find nothing.
KeyValueIni* FileOptions = nullptr;
bool OptionsChanged = false;
// Selects where SaveConfigFileIfChanged writes first: the engine's log path when true, the user
// folder otherwise.
bool OptionsInHomePath = false;
// Limits the error to one line per run of failed saves, since each later call tries again; a
// successful save rearms it.
bool SaveFailureReported = false;

const char* HomePath()
{
    const char* home = g_EngineFuncs ? g_EngineFuncs->GetLogPath() : nullptr;
    return home && *home ? home : nullptr;
}

bool SetHomeWriteFolder()
{
    const char* home = HomePath();
    return home && FileSystem::SetWriteDirectory(home);
}

bool WriteOptions(File& file)
{
    uint32_t len = 0;
    char* text = FileOptions->saveMem(len);
    if (!text)
        return false;
    // An empty text counts as written. The buffer has to be released on success and failure alike,
    // so the result is kept until after releaseIniMem.
    const bool ok = len == 0 || file.Write(text, len) == 1;
    releaseIniMem(text);
    return ok;
}
} // namespace

void Options::Init() {}

// Pending changes are dropped here, so SaveConfigFileIfChanged has to run before it.
void Options::Shutdown()
{
    delete FileOptions;
    FileOptions = nullptr;
    OptionsChanged = false;
    OptionsInHomePath = false;
}

// The first file that opens ends the search, even an empty one, because the overload returns true
// once it has read the file.
bool Options::LoadConfigFile()
{
    if (LoadConfigFile("homepath/vexa-bot.cfg"))
    {
        OptionsInHomePath = true;
        return true;
    }
    OptionsInHomePath = false;
    if (LoadConfigFile("user/vexa-bot.cfg"))
        return true;
    return LoadConfigFile("config/vexa-bot.cfg");
}

// The result tells only that the file could be opened. Empty text keeps the options already
// loaded; a parse that yields at most one section leaves no store at all, and SetValue then starts
// a new one.
bool Options::LoadConfigFile(const std::string& file)
{
    File in;
    if (!in.OpenForRead(file.c_str(), File::Text))
        return false;
    std::string text;
    in.ReadWholeFile(text);
    in.Close();
    if (!text.empty())
    {
        delete FileOptions;
        FileOptions = new KeyValueIni(text.data(), static_cast<uint32_t>(text.size()));
        if (FileOptions->mSections.size() <= 1)
        {
            delete FileOptions;
            FileOptions = nullptr;
        }
    }
    return true;
}

bool Options::SaveConfigFileIfChanged()
{
    if (!OptionsChanged || !FileOptions)
        return true;
    // Cleared up front and set again below if nothing was saved.
    OptionsChanged = false;

    File out;
    if (OptionsInHomePath)
    {
        // a write folder that could not be switched is put back at once
        if (!SetHomeWriteFolder() || !out.OpenForWrite("vexa-bot.cfg", File::Text))
            FileSystem::SetWriteDirectory(Utils::GetModFolder());
    }
    if (!out.IsOpen())
    {
        // Reached when the home file is not in use or did not open. The home path is tried as a
        // second choice only if it was not already the first.
        if (!out.OpenForWrite("user/vexa-bot.cfg", File::Text) && !OptionsInHomePath)
        {
            if (SetHomeWriteFolder())
            {
                // Later saves now go straight to the home path, and the flag also makes the code
                // below restore the write folder.
                OptionsInHomePath = true;
                out.OpenForWrite("vexa-bot.cfg", File::Text);
            }
            else
            {
                FileSystem::SetWriteDirectory(Utils::GetModFolder());
            }
        }
    }

    bool saved = false;
    if (out.IsOpen())
    {
        saved = WriteOptions(out);
        out.Close();
    }
    // The write folder is shared by the whole library, so it must point at the mod folder again
    // before anything else is written.
    if (OptionsInHomePath)
        FileSystem::SetWriteDirectory(Utils::GetModFolder());

    if (!saved)
    {
        OptionsChanged = true;
        if (!SaveFailureReported)
        {
            LOGERR("Options: vexa-bot.cfg could not be saved");
            SaveFailureReported = true;
        }
        return false;
    }
    SaveFailureReported = false;
    return true;
}

// Names compare without case, and the search ends at the first section that matches. The pointer
// leads into the store, so it must not be kept across SetValue, a reload or Shutdown.
const char* Options::GetRawValue(const char* section, const char* key)
{
    if (!FileOptions || !section || !key)
        return nullptr;
    for (const KeyValueSection* s : FileOptions->mSections)
    {
        if (strcasecmp(s->mSection.c_str(), section) != 0)
            continue;
        for (const KeyValue& kv : s->mKeys)
            if (strcasecmp(kv.mKey.c_str(), key) == 0)
                return kv.mValue.c_str();
        return nullptr;
    }
    return nullptr;
}

bool Options::GetValue(const char* section, const char* key, std::string& out)
{
    const char* value = GetRawValue(section, key);
    if (!value)
        return false;
    out = value;
    return true;
}

// Section and key ignore case, but the value does not: "True" is refused. On refusal out keeps its
// value, so callers can preset a default.
bool Options::GetValue(const char* section, const char* key, bool& out)
{
    const char* value = GetRawValue(section, key);
    if (!value)
        return false;
    if (!std::strcmp(value, "true") || !std::strcmp(value, "on") || !std::strcmp(value, "1"))
    {
        out = true;
        return true;
    }
    if (!std::strcmp(value, "false") || !std::strcmp(value, "off") || !std::strcmp(value, "0"))
    {
        out = false;
        return true;
    }
    return false;
}

bool Options::GetValue(const char* section, const char* key, int& out)
{
    const char* value = GetRawValue(section, key);
    // a number outside the int range is refused rather than cut to 32 bits
    return value && Utils::ConvertString(std::string(value), out);
}

bool Options::GetValue(const char* section, const char* key, float& out)
{
    const char* value = GetRawValue(section, key);
    return value && Utils::ConvertString(std::string(value), out);
}

// The other overloads end up here, the one place that marks the options as changed. With overwrite
// false an existing key makes it return false, and nothing is marked for saving.
bool Options::SetValue(const char* section, const char* key, const char* value, bool overwrite)
{
    if (!section || !key || !value)
        return false;
    if (!FileOptions)
        FileOptions = new KeyValueIni;
    KeyValueSection* s = FileOptions->createKeyValueSection(section, false);
    if (!overwrite)
    {
        for (const KeyValue& kv : s->mKeys)
            if (strcasecmp(kv.mKey.c_str(), key) == 0)
                return false;
    }
    s->addKeyValue(key, value);
    OptionsChanged = true;
    return true;
}

bool Options::SetValue(const char* section, const char* key, const std::string& value,
                       bool overwrite)
{
    return SetValue(section, key, value.c_str(), overwrite);
}

bool Options::SetValue(const char* section, const char* key, bool value, bool overwrite)
{
    // The conditional yields a const char*, which selects the pointer overload. Without that
    // overload the pointer would convert to bool and this method would call itself.
    return SetValue(section, key, value ? "true" : "false", overwrite);
}

bool Options::SetValue(const char* section, const char* key, int value, bool overwrite)
{
    std::string text;
    // If the number cannot be turned into text, the stored value stays as it was.
    return Utils::ConvertString(value, text) && SetValue(section, key, text.c_str(), overwrite);
}

bool Options::SetValue(const char* section, const char* key, float value, bool overwrite)
{
    std::string text;
    return Utils::ConvertString(value, text) && SetValue(section, key, text.c_str(), overwrite);
}

void Options::ApplyLogLevels()
{
    // LOG_INDENT and LOG_UNDENT share a row so that blocks open and close together. LOG_DATA is in
    // no row, so data output is off after this call.
    static const struct
    {
        const char* key;
        uint32_t bits;
    } levels[] = {{"LogInfo", LOG_INDENT | LOG_UNDENT | LOG_FLOW | LOG_INFO},
                  {"LogWarnings", LOG_WARN},
                  {"LogErrors", LOG_ERR},
                  {"LogCriticalErrors", LOG_CRIT}};
    for (const auto& level : levels)
        SetValue("Log", level.key, "true", false);
    uint32_t mask = 0;
    for (const auto& level : levels)
    {
        bool on = false;
        // A value that is not a recognised boolean word turns the level off. With all four on the
        // mask is 247; LogWarnings set to "false" takes away 32 and leaves 215.
        if (GetValue("Log", level.key, on) && on)
            mask |= level.bits;
    }
    g_Logger.SetLogMask(mask);
}
