// The menu host's stand-in game server on its local network.
#include "host_local_server.h"

#include <cctype>
#include <cstdio>

#include "host_info.h"
#include "host_server.h"

namespace
{
// Game time that start and startMap run before they return, so that their caller finds a level
// already under way.
const int kStartMsec = 1000;

// the server's own console stays in its record; the menu host prints only its summary lines
void keepOutput(void* ctx, const std::string& text)
{
    std::string* out = static_cast<std::string*>(ctx);
    // The record stops growing at 1 MiB. The size is tested before the text is added, so the last
    // piece may carry it past the limit.
    if (out->size() < (1u << 20))
        *out += text;
}

// info values lose what would end or split them (a host name is the operator's text)
void addInfo(std::string& info, const std::string& key, const std::string& value)
{
    // Only the value is filtered, as the keys are literals in this file: A\B;C is written as ABC.
    std::string clean;
    for (char c : value)
    {
        if ((unsigned char)c >= 32 && c != '\\' && c != '"' && c != ';' && c != 127)
            clean += c;
    }
    info += "\\" + key + "\\" + clean;
}
// a map name goes into a console line: letters, digits, '_' and '-' only
bool plainMapName(const std::string& map)
{
    // Between 1 and 63 characters. Spaces, quotes and semicolons fail, so a name that passes stays
    // one word in the "map" command.
    bool plain = !map.empty() && map.size() < 64;
    for (char c : map)
        plain = plain && (std::isalnum((unsigned char)c) || c == '_' || c == '-');
    return plain;
}
} // namespace

// Both are defined here because the header only declares HostServer, and the unique_ptr needs the
// full type to delete it.
HostLocalServer::HostLocalServer() = default;
HostLocalServer::~HostLocalServer() = default;

const std::vector<std::string>& HostLocalServer::settingNames()
{
    static const std::vector<std::string> names = {"sv_hostname",
                                                   "g_gametype",
                                                   "sv_maxclients",
                                                   "g_warmup",
                                                   "g_userTimelimit",
                                                   "g_userAxisRespawnTime",
                                                   "g_userAlliedRespawnTime",
                                                   "g_maxlives",
                                                   "g_friendlyfire",
                                                   "g_antilag",
                                                   "g_heavyWeaponRestriction"};
    return names;
}

bool HostLocalServer::running() const
{
    return server_ && server_->levelRunning();
}

bool HostLocalServer::start(const HostLocalServerSetup& setup, std::string& error)
{
    setup_ = setup;
    if (!plainMapName(setup.map))
    {
        error = "\"" + setup.map + "\" is not a map name (letters, digits, '_' and '-' only)";
        return false;
    }
    server_.reset(new HostServer());
    server_->setOutput(keepOutput, &output_);
    server_->setRoots(setup.baseDir, "", setup.writeDir);
    server_->setClockStart(setup.clockStart);
    if (!server_->loadModule(setup.module))
    {
        error = "cannot load the server module " + setup.module;
        server_.reset();
        return false;
    }
    // the command line wins over the server's saved settings, so every run starts alike
    std::vector<std::string> words = {"+set",       "sv_hostname", setup.hostName, "+set",
                                      "g_gametype", "2",           "+set",         "sv_maxclients",
                                      "16",         "+set",        "g_warmup",     "0",
                                      "+map",       setup.map};
    // These pointers borrow the text held in words, which must not change or go away until startUp
    // has returned.
    std::vector<const char*> argv;
    for (const std::string& w : words)
        argv.push_back(w.c_str());
    server_->startUp((int)argv.size(), argv.data());
    server_->executeBuffer();
    // Nothing is read back from the two calls above, so the level's state tells whether the map
    // came up.
    if (!server_->levelRunning())
    {
        error = "the stand-in server could not start " + setup.map;
        server_.reset();
        return false;
    }
    // The players join first, so the second of game time that follows is run with them in the
    // level.
    connectPlayers();
    run(kStartMsec);
    return true;
}

// Counts the slots that are in any state but free. It reads server_ without a test, so callers
// make sure there is a server first.
int HostLocalServer::connectedCount() const
{
    int count = 0;
    for (int i = 0; i < server_->maxClients(); i++)
        count += server_->client(i).state != HOST_CLIENT_FREE ? 1 : 0;
    return count;
}

void HostLocalServer::connectPlayers()
{
    for (size_t i = 0; i < setup_.players.size(); i++)
    {
        std::string refusal;
        std::string userinfo =
            "\\name\\" + setup_.players[i] + "\\rate\\25000\\snaps\\20\\ip\\127.0.0.1";
        int n = server_->connectClient(userinfo, false, refusal);
        // A refused player is skipped and the others still connect.
        if (n < 0)
            continue;
        server_->beginClient(n);
        // The side follows the position in the list, not the number connected: players 0 and 2 go
        // to "r", 1 and 3 to "b". A refusal therefore does not shift the others.
        server_->clientCommand(n, i % 2 ? "team b" : "team r");
    }
}

bool HostLocalServer::startMap(const std::string& map, const HostCvars& menuCvars,
                               std::string& error)
{
    if (!server_)
    {
        error = "no stand-in server is running";
        return false;
    }
    if (!plainMapName(map))
    {
        error = "not a map name (letters, digits, '_' and '-' only)";
        return false;
    }
    for (const std::string& name : settingNames())
    {
        // A setting the menu host does not have keeps the server's own value. The copying comes
        // before the map command so that the new level starts with these values.
        if (menuCvars.find(name))
            server_->cvars().set(name, menuCvars.string(name), HOST_SET_CONSOLE);
    }
    server_->executeCommand("map " + map);
    // A running level is not proof enough, as it could still be the previous one, so the map name
    // is compared too.
    if (!running() || server_->mapName() != map)
    {
        error = "the stand-in server could not start " + map;
        return false;
    }
    // Players still connected after the map change are kept; the set-up's players join again only
    // when no slot is in use.
    if (connectedCount() == 0)
        connectPlayers();
    run(kStartMsec);
    return true;
}

void HostLocalServer::run(int msec)
{
    if (!running())
        return;
    // Runs whole frames until at least msec has passed: with frames of 50 ms, 120 ms takes three
    // (t = 0, 50 and 100). The level is tested again each round because a frame may end it.
    for (int t = 0; t < msec && running(); t += server_->frameMsec())
        server_->runFrame();
}

std::string HostLanServerName(const std::string& map)
{
    size_t underscore = map.find('_');
    std::string word = underscore == std::string::npos ? map : map.substr(underscore + 1);
    if (word.empty())
        word = "Stand-in";
    if (word[0] >= 'a' && word[0] <= 'z')
        word[0] = (char)(word[0] - 'a' + 'A');
    return word + " Night Shift";
}

HostLanServer HostLocalServer::lanEntry() const
{
    HostLanServer entry;
    entry.address = setup_.address;
    if (!running())
        return entry; // a server that does not answer: no ping, no info
    const HostCvars& cv = server_->cvars();
    int clients = connectedCount();
    std::string info;
    // HostLan::compare sorts by "hostname", "mapname", "clients" and "gametype", so these keys
    // must keep their spelling, though not their case.
    addInfo(info, "hostname", cv.string("sv_hostname"));
    addInfo(info, "mapname", server_->mapName());
    addInfo(info, "clients", std::to_string(clients));
    addInfo(info, "sv_maxclients", std::to_string(server_->maxClients()));
    addInfo(info, "gametype", std::to_string(cv.integer("g_gametype")));
    addInfo(info, "game", cv.string("gamename"));
    addInfo(info, "needpass", std::to_string(cv.integer("g_needpass")));
    addInfo(info, "friendlyFire", std::to_string(cv.integer("g_friendlyfire")));
    // Sent as a flag and not as the number of lives: a g_maxlives of 5 is written as 1.
    addInfo(info, "maxlives", std::to_string(cv.integer("g_maxlives") != 0 ? 1 : 0));
    addInfo(info, "punkbuster", std::to_string(cv.integer("sv_punkbuster")));
    addInfo(info, "g_antilag", std::to_string(cv.integer("g_antilag")));
    addInfo(info, "weaprestrict", std::to_string(cv.integer("g_heavyWeaponRestriction")));
    addInfo(info, "balancedteams", std::to_string(cv.integer("g_teamForceBalance")));
    addInfo(info, "ping", std::to_string(setup_.ping));
    addInfo(info, "nettype", "1");
    addInfo(info, "addr", setup_.address);
    entry.info = info;
    entry.ping = setup_.ping;
    return entry;
}
