-- a roster of who is present, told by connections, disconnections and spawns; a spawned player
-- gets 150 health; "ban <slot> <seconds>" drops a player with a ban
nd.RegisterModname("roster")
local present, gone, spawns = {}, 0, {}

function nd_ClientConnect(clientNum, firstTime, isBot)
    present[clientNum] = true
end

function nd_ClientDisconnect(clientNum)
    present[clientNum] = nil
    gone = gone + 1
end

function nd_ClientSpawn(clientNum, revived, hostage)
    spawns[clientNum] = (spawns[clientNum] or 0) + 1
    pcall(nd.gentity_set, clientNum, "health", 150)
end

function nd_ConsoleCommand(word)
    if word == "roster" then
        local n = 0
        for _ in pairs(present) do
            n = n + 1
        end
        local slot = tonumber(nd.trap_Argv(1)) or 0
        print(string.format("roster present=%d gone=%d spawns=%d\n", n, gone, spawns[slot] or 0))
        return 1
    end
    if word == "ban" then
        nd.trap_DropClient(tonumber(nd.trap_Argv(1)), "banned", tonumber(nd.trap_Argv(2)))
        return 1
    end
    return 0
end
