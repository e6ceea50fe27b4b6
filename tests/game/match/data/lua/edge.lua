-- opens a database an outside tool holds locked when a level starts and ends, and waits on it
-- as long as it is let
nd.RegisterModname("edge")
local env = require("luasql.sqlite3").sqlite3()
local db = assert(env:connect("luadata/edge.dat"))

function nd_InitGame(levelTime, randomSeed, restart)
    local done, why = db:execute("INSERT INTO t VALUES(1)")
    print("edge init: " .. tostring(done) .. " " .. tostring(why) .. "\n")
end

function nd_ShutdownGame(restart)
    local done, why = db:execute("INSERT INTO t VALUES(2)")
    print("edge shutdown: " .. tostring(done) .. " " .. tostring(why) .. "\n")
end
