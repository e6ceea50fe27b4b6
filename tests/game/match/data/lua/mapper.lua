-- asks for the level again in the first frame of every level
function nd_RunFrame(levelTime)
    frames = (frames or 0) + 1
    if frames == 1 then
        local ok, err = pcall(nd.trap_SendConsoleCommand, nd.EXEC_APPEND, "map kv_admin\n")
        print("mapper asked: " .. tostring(ok) .. " " .. tostring(err) .. "\n")
    end
end
