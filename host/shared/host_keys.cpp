/*
 * Turns key numbers into the names used in bind commands and back again, and builds the default
 * bindings. Both directions search the one name table, so a key listed there comes back from its
 * name unchanged. Keys outside the table get a name by rule: function keys by their offset,
 * printable characters as themselves, the rest as a two-digit hex code.
 */
#include "host_keys.h"

#include <cstdio>
#include <cstdlib>
#include <strings.h>

namespace
{
const int kFirstFunctionKey = 145, kLastFunctionKey = 156;

struct KeyName
{
    int key;
    const char* name;
};

const KeyName kKeyNames[] = {
    {9, "TAB"},         {13, "ENTER"},       {27, "ESCAPE"},      {32, "SPACE"},
    {127, "BACKSPACE"}, {129, "CAPSLOCK"},   {132, "UPARROW"},    {133, "DOWNARROW"},
    {134, "LEFTARROW"}, {135, "RIGHTARROW"}, {136, "ALT"},        {137, "CTRL"},
    {138, "SHIFT"},     {139, "INS"},        {140, "DEL"},        {141, "PGDN"},
    {142, "PGUP"},      {143, "HOME"},       {144, "END"},        {178, "MOUSE1"},
    {179, "MOUSE2"},    {180, "MOUSE3"},     {183, "MWHEELDOWN"}, {184, "MWHEELUP"},
};

// each command's first default key
struct DefaultBinding
{
    int key;
    const char* command;
};
const DefaultBinding kDefaultBindings[] = {
    {'w', "+forward"},        {'s', "+back"},          {'a', "+moveleft"},
    {'d', "+moveright"},      {32, "+moveup"},         {'c', "+movedown"},
    {'e', "+leanright"},      {'q', "+leanleft"},      {'x', "+prone"},
    {178, "+attack"},         {179, "weapalt"},        {183, "weapprev"},
    {184, "weapnext"},        {'0', "weaponbank 10"},  {'1', "weaponbank 1"},
    {'2', "weaponbank 2"},    {'3', "weaponbank 3"},   {'4', "weaponbank 4"},
    {'5', "weaponbank 5"},    {'6', "weaponbank 6"},   {'7', "weaponbank 7"},
    {'8', "weaponbank 8"},    {'9', "weaponbank 9"},   {138, "+sprint"},
    {129, "+speed"},          {'f', "+activate"},      {'b', "+zoom"},
    {'r', "+reload"},         {9, "+scores"},          {136, "+stats"},
    {137, "+topshots"},       {'`', "toggleconsole"},  {27, "togglemenu"},
    {'l', "openlimbomenu"},   {'m', "mvactivate"},     {',', "mapzoomout"},
    {'.', "mapzoomin"},       {'=', "zoomin"},         {'-', "zoomout"},
    {'t', "messagemode"},     {'y', "messagemode2"},   {'u', "messagemode3"},
    {'v', "mp_quickmessage"}, {'z', "mp_fireteammsg"}, {145, "vote yes"},
    {146, "vote no"},         {147, "ready"},          {148, "notready"},
    {155, "autoscreenshot"},  {156, "autoRecord"},     {149, "toggleobjectivedesc"},
    {'g', "+firemode"},
};

} // namespace

std::map<int, std::string> HostDefaultBindings()
{
    std::map<int, std::string> bindings;
    // If a key stood in the table twice, the later entry would win.
    for (const DefaultBinding& b : kDefaultBindings)
        bindings[b.key] = b.command;
    return bindings;
}

std::string HostBindKeyName(int key)
{
    for (const KeyName& k : kKeyNames)
        if (k.key == key)
            return k.name;
    if (key >= kFirstFunctionKey && key <= kLastFunctionKey)
        return "F" + std::to_string(key - kFirstFunctionKey + 1);
    // A double quote and a semicolon fall through to the hex form, so the quote (34) becomes
    // "0x22".
    if (key > 32 && key < 127 && key != '"' && key != ';')
        return std::string(1, (char)key);
    char buf[16];
    // The mask keeps the result at two digits; a number above 255 loses its high bits, so 300
    // gives "0x2c".
    std::snprintf(buf, sizeof(buf), "0x%02x", key & 0xff);
    return buf;
}

int HostBindKeyNumber(const std::string& name)
{
    // A single character is settled here and never reaches the function-key rule, so "F" is the
    // letter f. Capitals give the key of the small letter: "G" gives 103.
    if (name.size() == 1)
    {
        unsigned char c = (unsigned char)name[0];
        if (c <= 32 || c >= 127)
            return -1;
        return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c;
    }
    for (const KeyName& k : kKeyNames)
        if (!strcasecmp(k.name, name.c_str()))
            return k.key;
    if (name.size() == 4 && name[0] == '0' && (name[1] == 'x' || name[1] == 'X'))
    {
        char* end = nullptr;
        long n = std::strtol(name.c_str() + 2, &end, 16);
        // The whole rest must read as a number from 1 to 255: "0x22" gives 34, "0x00" is refused.
        return end && *end == 0 && n > 0 && n < 256 ? (int)n : -1;
    }
    // An empty name gets this far too; its name[0] is the terminating zero, so it ends at -1.
    if ((name[0] == 'F' || name[0] == 'f') && name.size() <= 3)
    {
        char* end = nullptr;
        long n = std::strtol(name.c_str() + 1, &end, 10);
        // "F12" gives 145 + 12 - 1 = 156, while "F0" and "F13" are out of range.
        if (end && *end == 0 && n >= 1 && n <= kLastFunctionKey - kFirstFunctionKey + 1)
            return kFirstFunctionKey + (int)n - 1;
    }
    return -1;
}
