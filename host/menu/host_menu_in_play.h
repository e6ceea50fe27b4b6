// The menu module in play beside the stand-in client (see host_client_menus.h).
#pragma once

#include <memory>
#include <string>

#include "host_client_menus.h"

// the menus of the menu module at `module`; started by the client's run
std::unique_ptr<HostInGameMenus> HostMenuInPlay(const std::string& module);
