-- writes to its database when a level starts and ends
nd.RegisterModname("edge")
local env = require("luasql.sqlite3").sqlite3()
local db = assert(env:connect("luadata/edge" .. nd.FindSelf() .. ".dat"))
assert(db:execute("CREATE TABLE IF NOT EXISTS t(x INTEGER)"))

function nd_InitGame(levelTime, randomSeed, restart)
    local done, why = db:execute("INSERT INTO t VALUES(1)")
    print("edge init: " .. tostring(done) .. " " .. tostring(why) .. "\n")
end

function nd_ShutdownGame(restart)
    local done, why = db:execute("INSERT INTO t VALUES(2)")
    print("edge shutdown: " .. tostring(done) .. " " .. tostring(why) .. "\n")
end
