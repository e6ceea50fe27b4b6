-- an honest connection log: every connection goes to a database
nd.RegisterModname("connlog")
local env = require("luasql.sqlite3").sqlite3()
local db = assert(env:connect("luadata/connlog.dat"))
assert(db:execute("CREATE TABLE IF NOT EXISTS seen(client INTEGER, first INTEGER)"))

function nd_ClientConnect(clientNum, firstTime, isBot)
    db:execute(string.format("INSERT INTO seen VALUES(%d, %d)", clientNum, firstTime))
end
