-- an honest audit module: every client command goes to a database, which an outside tool may
-- hold locked; a statement that finds it locked gives an error the module goes on after
nd.RegisterModname("audit")
local env = require("luasql.sqlite3").sqlite3()
local db = assert(env:connect("luadata/audit.dat"))
assert(db:execute("CREATE TABLE IF NOT EXISTS commands(client INTEGER, word TEXT)"))

function nd_ClientCommand(clientNum, word)
    local quoted = string.gsub(word, "'", "''")
    db:execute(string.format("INSERT INTO commands VALUES(%d, '%s')", clientNum, quoted))
    return 0
end
