-- queues commands for itself every frame, each waiting on its own database an outside tool
-- holds locked
nd.RegisterModname("hog")
local env = require("luasql.sqlite3").sqlite3()
local db = assert(env:connect("luadata/hog.dat"))
assert(db:execute("CREATE TABLE IF NOT EXISTS t(x INTEGER)"))

function nd_RunFrame(levelTime)
    for i = 1, 8 do
        nd.trap_SendConsoleCommand(nd.EXEC_APPEND, "hog_wait\n")
    end
end

function nd_ConsoleCommand(word)
    if word == "hog_wait" then
        db:execute("INSERT INTO t VALUES(1)")
        return 1
    end
    return 0
end
