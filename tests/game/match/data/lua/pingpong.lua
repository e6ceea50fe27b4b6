-- loaded in two slots that answer each other's console command with their own
function nd_ConsoleCommand(word)
    local slot = nd.FindSelf()
    if (word == "ping" and slot == 0) or (word == "pong" and slot == 1) then
        nd.trap_SendConsoleCommand(nd.EXEC_APPEND, slot == 0 and "pong\n" or "ping\n")
        return 1
    end
    return 0
end
