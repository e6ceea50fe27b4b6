// What the server browser reads from servers: the first line is a status answer, every
// further line the info string of a local server; the list is built and the status read.
#include <cstring>
#include <vector>

#include "fuzz_menu.h"
#include "fuzz_target.h"
#include "ui_local.h"

KVR_FUZZ_TARGET(browser)
{
    std::vector<std::string> lines = FuzzLines(data, size);
    if (lines.empty())
        return 0;
    HostMenu& menu = fuzzMenu::host();
    std::vector<HostLanServer> servers;
    for (size_t i = 1; i < lines.size() && servers.size() < 64; i++)
    {
        HostLanServer s;
        s.address = "127.0.0." + std::to_string(i) + ":27960";
        s.info = lines[i];
        s.ping = 20 + (int)i;
        servers.push_back(s);
    }
    menu.lan().setServers(0, servers);
    menu.lan().setStatus("127.0.0.1:27960", lines[0]);
    static serverStatusInfo_t* info = new serverStatusInfo_t;
    fuzzMenu::run(
        []
        {
            UI_BuildServerDisplayList(ktrue);
            UI_GetServerStatusInfo("127.0.0.1:27960", info);
        });
    return 0;
}
