-- an honest statistics module: every kill goes to a database, which an outside tool may hold
-- locked; a statement that finds it locked gives an error the module prints and goes on
nd.RegisterModname("stats")
local env = require("luasql.sqlite3").sqlite3()
local db = assert(env:connect("luadata/stats.dat"))
assert(db:execute("CREATE TABLE IF NOT EXISTS kills(victim INTEGER, killer INTEGER)"))
local ok, err = db:execute("PRAGMA busy_timeout = 100000000")
print("stats busy_timeout: " .. tostring(ok) .. " " .. tostring(err) .. "\n")
local everyFrame = false

local function record(victim, killer)
    local done, why = db:execute(string.format("INSERT INTO kills VALUES(%d, %d)", victim, killer))
    print("stats recorded " .. victim .. ": " .. tostring(done) .. " " .. tostring(why) .. "\n")
end

function nd_Obituary(victim, killer, mod)
    record(victim, killer)
end

function nd_RunFrame(levelTime)
    if everyFrame then
        record(-2, -2)
    end
end

function nd_ConsoleCommand(word)
    if word == "stats_wait" then
        record(-1, -1)
        return 1
    end
    if word == "stats_every_frame" then
        everyFrame = true
        return 1
    end
    return 0
end
