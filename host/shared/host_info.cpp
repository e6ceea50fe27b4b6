/*
 * Reads and edits info strings by cutting them at backslashes into a flat list in which keys and
 * values alternate. Lookups walk that list in pairs, while removals rebuild the whole string from
 * the pairs they keep. Setting a key is a removal followed by an append.
 */
#include "host_info.h"

#include <vector>

namespace
{
bool safe(const std::string& s)
{
    // A backslash inside a key or value would shift every later pair when split.
    return s.find_first_of("\\\";") == std::string::npos;
}

std::vector<std::string> split(const std::string& info)
{
    std::vector<std::string> parts;
    size_t i = info.empty() || info[0] != '\\' ? 0 : 1;
    // The <= keeps an empty last value: "\a\" yields "a" and "".
    while (i <= info.size() && !info.empty())
    {
        size_t next = info.find('\\', i);
        if (next == std::string::npos)
        {
            parts.push_back(info.substr(i));
            break;
        }
        parts.push_back(info.substr(i, next - i));
        i = next + 1;
    }
    return parts;
}

char asciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? (char)(c - 'A' + 'a') : c;
}

// ASCII only, as the modules fold keys
bool sameKeyIgnoringCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); i++)
        if (asciiLower(a[i]) != asciiLower(b[i]))
            return false;
    return true;
}
} // namespace

std::string HostInfoValue(const std::string& info, const std::string& key)
{
    std::vector<std::string> parts = split(info);
    // The first match wins, and a last key without a value is ignored.
    for (size_t i = 0; i + 1 < parts.size(); i += 2)
        if (parts[i] == key)
            return parts[i + 1];
    return std::string();
}

void HostInfoRemove(std::string& info, const std::string& key)
{
    std::vector<std::string> parts = split(info);
    std::string out;
    for (size_t i = 0; i + 1 < parts.size(); i += 2)
        if (parts[i] != key)
            out += "\\" + parts[i] + "\\" + parts[i + 1];
    info = out;
}

bool HostInfoSet(std::string& info, const std::string& key, const std::string& value)
{
    // Checked before the removal, so a refused call leaves info unchanged.
    if (key.empty() || !safe(key) || !safe(value))
        return false;
    HostInfoRemove(info, key);
    // An empty value just removes the key.
    if (!value.empty())
        info += "\\" + key + "\\" + value;
    return true;
}

void HostInfoRemoveAnyCase(std::string& info, const std::string& key)
{
    std::vector<std::string> parts = split(info);
    std::string out;
    for (size_t i = 0; i + 1 < parts.size(); i += 2)
        if (!sameKeyIgnoringCase(parts[i], key))
            out += "\\" + parts[i] + "\\" + parts[i + 1];
    info = out;
}
