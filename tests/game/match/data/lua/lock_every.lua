-- every callback writes to a database an outside tool holds locked
nd.RegisterModname("lock_every")
local env = require("luasql.sqlite3").sqlite3()
local db = assert(env:connect("luadata/lockevery.dat"))
assert(db:execute("CREATE TABLE IF NOT EXISTS t(x INTEGER)"))
local locked = 0

local function write()
    local ok, err = db:execute("INSERT INTO t VALUES(1)")
    if not ok then
        locked = locked + 1
    end
end

function nd_RunFrame(levelTime) write() end
function nd_Chat(sender, receiver, text) write() end
function nd_ClientCommand(clientNum, word) write() return 0 end
function nd_ClientSpawn(clientNum, revived, hostage) write() end

function nd_ConsoleCommand(word)
    if word == "lock_count" then
        print("lock_every locked=" .. locked .. "\n")
        return 1
    end
    write()
    return 0
end
