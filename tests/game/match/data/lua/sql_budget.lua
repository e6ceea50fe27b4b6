-- a statement that never ends on its own, run when the level starts
local luasql = require("luasql.sqlite3")
local env = luasql.sqlite3()

function nd_InitGame(levelTime, randomSeed, restart)
    local con = assert(env:connect(":memory:"))
    local cur, err = con:execute(
        "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM c) SELECT count(*) FROM c")
    print("endless count: " .. tostring(cur) .. " " .. tostring(err) .. "\n")
    con:close()
end

function nd_RunFrame(levelTime)
    if not reported then
        reported = true
        print("sql_budget runs on\n")
    end
end
