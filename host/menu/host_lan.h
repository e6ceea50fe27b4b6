// The stand-in host's server lists: local, internet and favourite servers with their info
// strings and pings, status answers by address, and a record of what the module asked.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct HostLanServer
{
    std::string address;
    std::string info; // info string: \key\value...
    int ping = 0;     // 0 while not answered
    bool visible = true;
};

class HostLan
{
  public:
    static const int kSources = 3;
    static const int kMaxFavorites = 128;

    // --- set-up
    void setServers(int source, const std::vector<HostLanServer>& servers);
    // the count reported instead of the list size (-1: master server not answered yet)
    void forceCount(int source, int count) { forcedCount_[source] = count; }
    void clearForcedCount(int source) { forcedCount_.erase(source); }
    void setStatus(const std::string& address, const std::string& text) { status_[address] = text; }
    void setPingsPending(bool pending) { pingsPending_ = pending; }

    // --- inspection
    std::vector<HostLanServer>& servers(int source) { return lists_[clampSource(source)]; }
    const std::vector<std::string>& statusQueries() const { return statusQueries_; }
    int statusClears() const { return statusClears_; }
    const std::vector<std::string>& openedUrls() const { return openedUrls_; }
    const std::vector<std::string>& favoriteLog() const { return favoriteLog_; }
    int pbServerStatus() const { return pbServer_; }
    int pbClientStatus() const { return pbClient_; }

    // the LAN and link calls of the menu module (a: the arguments); false when not one
    bool answer(int number, const intptr_t* a, intptr_t* result);

  private:
    static int clampSource(int source) { return source < 0 || source >= kSources ? 0 : source; }
    HostLanServer* server(int source, int n);
    int compare(int source, int key, int dir, int s1, int s2);

    std::vector<HostLanServer> lists_[kSources];
    std::map<int, int> forcedCount_;
    std::map<std::string, std::string> status_;
    std::vector<std::string> statusQueries_;
    int statusClears_ = 0;
    bool pingsPending_ = false;
    std::vector<std::string> openedUrls_;
    std::vector<std::string> favoriteLog_;
    int pbServer_ = -1;
    int pbClient_ = -1;
};
