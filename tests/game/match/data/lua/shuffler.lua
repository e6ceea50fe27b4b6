-- shuffles the teams at every level start
nd.RegisterModname("shuffler")

function nd_InitGame(levelTime, randomSeed, restart)
    local ok, err = pcall(nd.trap_SendConsoleCommand, nd.EXEC_APPEND, "shuffle_teams")
    print("shuffler sent: " .. tostring(ok) .. " " .. tostring(err) .. "\n")
end
