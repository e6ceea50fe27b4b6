-- an honest ranking module: "!top" runs a query of fixed size and answers the player
nd.RegisterModname("ranking")
local env = require("luasql.sqlite3").sqlite3()
local db = assert(env:connect(":memory:"))

function nd_ClientCommand(clientNum, word)
    if word ~= "!top" then
        return 0
    end
    local cursor = assert(db:execute("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 " ..
        "FROM c WHERE x < 200000) SELECT sum(x) FROM c"))
    local total = cursor:fetch()
    cursor:close()
    nd.trap_SendServerCommand(clientNum, "print \"top " .. string.format("%d", total) .. "\n\"")
    return 1
end
