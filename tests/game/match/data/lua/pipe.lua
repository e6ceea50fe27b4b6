-- opens what stands in luadata/: files, and FIFOs an outside tool made there
nd.RegisterModname("pipe")
local env = require("luasql.sqlite3").sqlite3()

local function report(label, ...)
    local parts = {}
    for i = 1, select("#", ...) do
        parts[#parts + 1] = tostring((select(i, ...)))
    end
    print("pipe " .. label .. ": " .. table.concat(parts, " ") .. "\n")
end

function nd_ConsoleCommand(word)
    if word == "pipe_read" then
        report("read", pcall(nd.trap_FS_FOpenFile, "luadata/pipe.txt", nd.FS_READ))
    elseif word == "pipe_write" then
        report("write", pcall(nd.trap_FS_FOpenFile, "luadata/pipew.txt", nd.FS_WRITE))
    elseif word == "pipe_db" then
        report("db", pcall(env.connect, env, "luadata/pipe.dat"))
    elseif word == "pipe_many" then
        for i = 1, 3 do
            local ok, handle = pcall(nd.trap_FS_FOpenFile, "luadata/new" .. i .. ".txt", nd.FS_WRITE)
            report("new" .. i, ok, handle)
            if ok and handle ~= 0 then
                nd.trap_FS_FCloseFile(handle)
            end
        end
    else
        return 0
    end
    return 1
end
