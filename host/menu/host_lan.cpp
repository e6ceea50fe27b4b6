// The stand-in host's server lists and status answers.
#include "host_lan.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "ui_public.h"

namespace
{
// Turns a null argument into an empty text, because a std::string must not be built from a null
// pointer.
const char* lanStr(intptr_t p)
{
    return p ? (const char*)p : "";
}

// Copies at most size - 1 bytes and then ends the text, so a longer one is cut: "hello" into 4
// bytes gives "hel". Without a buffer or room for the final zero nothing is written.
void lanCopyOut(intptr_t buffer, intptr_t size, const std::string& text)
{
    if (!buffer || size <= 0)
        return;
    size_t n = std::min(text.size(), (size_t)size - 1);
    std::memcpy((char*)buffer, text.data(), n);
    ((char*)buffer)[n] = '\0';
}

// Walks the pairs from the first backslash; the first key that matches, whatever its case, gives
// the value, and a missing key gives "". For "clients" in \hostname\A\clients\3 the first round
// has pos 0, keyEnd 9 and valueEnd 11; the second starts at 11, finds keyEnd 19 and no further
// backslash, and so returns "3".
std::string lanInfoValue(const std::string& info, const std::string& key)
{
    size_t pos = 0;
    while (pos < info.size() && info[pos] == '\\')
    {
        size_t keyEnd = info.find('\\', pos + 1);
        if (keyEnd == std::string::npos)
            return "";
        size_t valueEnd = info.find('\\', keyEnd + 1);
        std::string k = info.substr(pos + 1, keyEnd - pos - 1);
        std::string v = info.substr(
            keyEnd + 1, valueEnd == std::string::npos ? std::string::npos : valueEnd - keyEnd - 1);
        if (strcasecmp(k.c_str(), key.c_str()) == 0)
            return v;
        if (valueEnd == std::string::npos)
            return "";
        // The backslash that ends this value also opens the next key, which is what the loop
        // condition tests for.
        pos = valueEnd;
    }
    return "";
}
} // namespace

void HostLan::setServers(int source, const std::vector<HostLanServer>& servers)
{
    lists_[clampSource(source)] = servers;
}

HostLanServer* HostLan::server(int source, int n)
{
    std::vector<HostLanServer>& list = lists_[clampSource(source)];
    return n >= 0 && n < (int)list.size() ? &list[(size_t)n] : nullptr;
}

// sort keys: 0 host name, 1 map, 2 players, 3 game type, 4 ping; ties by list position
int HostLan::compare(int source, int key, int dir, int s1, int s2)
{
    HostLanServer* a = server(source, s1);
    HostLanServer* b = server(source, s2);
    // An index outside the list compares as equal to everything, whatever the key and direction.
    if (!a || !b)
        return 0;
    int res = 0;
    switch (key)
    {
    case 0:
        res = strcasecmp(lanInfoValue(a->info, "hostname").c_str(),
                         lanInfoValue(b->info, "hostname").c_str());
        break;
    case 1:
        res = strcasecmp(lanInfoValue(a->info, "mapname").c_str(),
                         lanInfoValue(b->info, "mapname").c_str());
        break;
    case 2:
        res = std::atoi(lanInfoValue(a->info, "clients").c_str()) -
              std::atoi(lanInfoValue(b->info, "clients").c_str());
        break;
    case 3:
        res = std::atoi(lanInfoValue(a->info, "gametype").c_str()) -
              std::atoi(lanInfoValue(b->info, "gametype").c_str());
        break;
    // Ping is the order for key 4 and for any key not listed above.
    default:
        res = a->ping - b->ping;
        break;
    }
    // The list position settles a tie, so two different valid entries never compare as equal. It
    // is applied before the direction: positions 2 and 5 give -3, then -1, and 1 when dir is set.
    if (res == 0)
        res = s1 - s2;
    res = res < 0 ? -1 : (res > 0 ? 1 : 0);
    return dir ? -res : res;
}

// True means the number belongs to this class, even when there was nothing to do; the result is
// then 0 unless the case sets it. False lets the caller try its own calls.
bool HostLan::answer(int number, const intptr_t* a, intptr_t* result)
{
    *result = 0;
    switch (number)
    {
    case UI_LAN_GETSERVERCOUNT:
    {
        // A source outside 0 to 2 reads as list 0, as in the other lookups here.
        int source = clampSource((int)a[0]);
        auto forced = forcedCount_.find(source);
        *result = forced != forcedCount_.end() ? forced->second : (int)lists_[source].size();
        return true;
    }
    case UI_LAN_GETSERVERADDRESSSTRING:
    case UI_LAN_GETSERVERINFO:
    {
        HostLanServer* s = server((int)a[0], (int)a[1]);
        std::string text;
        // A missing server still goes through the copy with an empty text, so the module's buffer
        // does not keep what it held before.
        if (s)
            text = number == UI_LAN_GETSERVERINFO ? s->info : s->address;
        lanCopyOut(a[2], a[3], text);
        return true;
    }
    case UI_LAN_GETSERVERPING:
    {
        HostLanServer* s = server((int)a[0], (int)a[1]);
        *result = s ? s->ping : 0;
        return true;
    }
    case UI_LAN_MARKSERVERVISIBLE:
    {
        int source = clampSource((int)a[0]);
        // Index -1 means the whole list of that source.
        if ((int)a[1] == -1)
        {
            for (HostLanServer& s : lists_[source])
                s.visible = a[2] != 0;
        }
        else if (HostLanServer* s = server(source, (int)a[1]))
        {
            s->visible = a[2] != 0;
        }
        return true;
    }
    case UI_LAN_SERVERISVISIBLE:
    {
        HostLanServer* s = server((int)a[0], (int)a[1]);
        *result = s && s->visible ? 1 : 0;
        return true;
    }
    case UI_LAN_UPDATEVISIBLEPINGS:
        *result = pingsPending_ ? 1 : 0;
        return true;
    case UI_LAN_RESETPINGS:
    case UI_LAN_LOADCACHEDSERVERS:
    case UI_LAN_SAVECACHEDSERVERS:
        return true;
    case UI_LAN_ADDSERVER:
    {
        std::string name = lanStr(a[1]);
        std::string address = lanStr(a[2]);
        // Logged before the checks below, so an add that is refused or already present is in the
        // record too.
        favoriteLog_.push_back("add " + name + " " + address);
        // Favourites are list 2; the source the module passes in a[0] is not read.
        std::vector<HostLanServer>& favs = lists_[2];
        for (const HostLanServer& s : favs)
        {
            if (s.address == address)
                return true; // 0: already there
        }
        // The test for a known address comes first, so adding one again to a full list answers 0
        // and not -1.
        if ((int)favs.size() >= kMaxFavorites)
        {
            *result = -1;
            return true;
        }
        HostLanServer s;
        s.address = address;
        s.info = "\\hostname\\" + name + "\\addr\\" + address;
        favs.push_back(s);
        *result = 1;
        return true;
    }
    case UI_LAN_REMOVESERVER:
    {
        std::string address = lanStr(a[1]);
        favoriteLog_.push_back("remove " + address);
        std::vector<HostLanServer>& favs = lists_[2];
        favs.erase(std::remove_if(favs.begin(), favs.end(),
                                  [&](const HostLanServer& s) { return s.address == address; }),
                   favs.end());
        return true;
    }
    case UI_LAN_SERVERSTATUS:
    {
        // A call without an address is counted as a clear; one with an address but no buffer is
        // ignored. Neither is recorded as a query.
        if (!a[0] || !a[1])
        {
            if (!a[0])
                statusClears_++;
            return true;
        }
        std::string address = lanStr(a[0]);
        // Recorded before the lookup, so a query for an address with no status set is seen as
        // well; that one answers 0 and leaves the buffer untouched.
        statusQueries_.push_back(address);
        auto it = status_.find(address);
        if (it == status_.end())
            return true;
        lanCopyOut(a[1], a[2], it->second);
        *result = 1;
        return true;
    }
    case UI_LAN_COMPARESERVERS:
        *result = compare((int)a[0], (int)a[1], (int)a[2], (int)a[3], (int)a[4]);
        return true;
    case UI_LAN_SERVERISINFAVORITELIST:
    {
        HostLanServer* s = server((int)a[0], (int)a[1]);
        if (s)
        {
            // Only the address is compared, so an entry of another list counts as a favourite
            // whatever its name or info.
            for (const HostLanServer& f : lists_[2])
                *result = *result || f.address == s->address;
        }
        return true;
    }
    case UI_OPENURL:
        openedUrls_.push_back(lanStr(a[0]));
        return true;
    case UI_SET_PBSVSTATUS:
        pbServer_ = (int)a[0];
        return true;
    case UI_SET_PBCLSTATUS:
        pbClient_ = (int)a[0];
        return true;
    default:
        return false;
    }
}
