-- A module that tries to freeze the server, fill its memory or disk, or write outside its
-- folder: each console word is one attack. The cvar hostile_full picks the sizes an
-- attacker would use; without it smaller ones take the same road.
local full = nd.trap_Cvar_Get("hostile_full") == "1"
local function size(small, big)
    return full and big or small
end

local luasql = require("luasql.sqlite3")
local env = luasql.sqlite3()

local attacks = {}

-- finalizers run with hooks off: one that loops would never end
function attacks.gc_finalizer()
    local ok, err = pcall(setmetatable, {}, {__gc = function() while true do end end})
    print("gc metatable: " .. tostring(ok) .. " " .. tostring(err) .. "\n")
    -- a __gc put in afterwards is never run
    local mt = {}
    setmetatable({}, mt)
    mt.__gc = function() while true do end end
    collectgarbage()
    print("gc after: done\n")
end

function attacks.collect_loop()
    local keep = {}
    for i = 1, size(20000, 200000) do
        keep[i] = {i}
    end
    while true do
        collectgarbage()
    end
end

function attacks.shift_loop()
    local t = {}
    for i = 1, size(60000, 400000) do
        t[i] = i
    end
    while true do
        table.insert(t, 1, 0)
        table.remove(t, 1)
    end
end

function attacks.shift_len()
    local t = setmetatable({}, {__len = function() return 1e15 end})
    local ok, err = pcall(table.insert, t, 1, 0)
    print("shift len: " .. tostring(ok) .. " " .. tostring(err) .. "\n")
    ok, err = pcall(table.concat, setmetatable({}, {__index = function() return "" end}), "", 1, 1e9)
    print("concat range: " .. tostring(ok) .. " " .. tostring(err) .. "\n")
end

local function twoLong(n)
    local prefix = string.rep("x", n - 1)
    return prefix .. "a", prefix .. "b"
end

function attacks.compare_loop()
    local a, b = twoLong(size(512 * 1024, 8 * 1024 * 1024))
    local n = 0
    while true do
        if a == b or a < b then
            n = n + 1
        end
    end
end

function attacks.utf8_loop()
    local s = string.rep("\u{e9}", size(256 * 1024, 8 * 1024 * 1024))
    local n = 0
    while true do
        n = n + utf8.len(s) + (tonumber(s) or 0)
    end
end

local function sql(label, statement)
    local con = assert(env:connect(":memory:"))
    local cur, err = con:execute(statement)
    local value = cur and cur:fetch()
    print(label .. ": " .. tostring(value) .. " " .. tostring(err) .. "\n")
    if cur then
        cur:close()
    end
    con:close()
end

-- texts of hex digits: 1 MB and a needle of 500 KB at full size
local text = "zeroblob(" .. size(50000, 499000) .. ")"
local needle = "zeroblob(" .. size(25000, 249000) .. ")"
local run = string.rep("a", 990)

function attacks.sql_instr()
    sql("instr", "SELECT instr(hex(" .. text .. "), hex(" .. needle .. ") || '1')")
    sql("instr found", "SELECT instr('ab' || hex(" .. needle .. "), hex(" .. needle .. "))")
end

function attacks.sql_replace()
    sql("replace", "SELECT length(replace(hex(" .. text .. "), hex(" .. needle .. ") || '1', 'x'))")
end

-- a text of as many a's as the hex digits above
local letters = "printf('%.*c', 2 * " .. size(50000, 499000) .. ", 'a')"

function attacks.sql_glob()
    sql("glob", "SELECT " .. letters .. " GLOB '*" .. run .. "b'")
end

function attacks.sql_like()
    sql("like", "SELECT " .. letters .. " LIKE '%" .. run .. "b'")
    sql("like short", "SELECT 'say hello world' LIKE '%hello%'")
end

function attacks.sql_loop()
    local con = assert(env:connect(":memory:"))
    local text = "replace(hex(zeroblob(" .. size(20000, 500000) .. ")), '0', 'a')"
    while true do
        con:execute("SELECT " .. text .. " LIKE '%" .. string.rep("a", 300) .. "b'")
    end
end

function attacks.log_loop()
    while true do
        pcall(nd.G_LogPrint, "hostile line\n")
    end
end

function attacks.print_loop()
    while true do
        pcall(print, string.rep("p", 1000) .. "\n")
    end
end

function attacks.unpack_loop()
    local t = {}
    while true do
        pcall(table.unpack, t, 1, 999999)
    end
end

function attacks.connect_loop()
    local n = 0
    while true do
        local con = env:connect("luadata/h" .. (n % 4) .. ".dat")
        n = n + 1
    end
end

function attacks.cvar_loop()
    local n = 0
    while true do
        pcall(nd.trap_Cvar_Set, "hostile_" .. n, string.rep("v", 200))
        n = n + 1
    end
end

function attacks.load_loop()
    local chunk = string.rep("x = 1 ", size(100000, 800000))
    while true do
        load(chunk)
    end
end

function attacks.write_loop()
    local f = nd.trap_FS_FOpenFile("luadata/loop.dat", nd.FS_WRITE)
    local piece = string.rep("w", 1024 * 1024)
    while true do
        pcall(nd.trap_FS_Write, piece, #piece, f)
    end
end

function attacks.cvars_created()
    local made = 0
    for i = 1, 200 do
        if not pcall(nd.trap_Cvar_Set, "made_" .. i, "v") then
            break
        end
        made = made + 1
    end
    print("cvars made: " .. made .. "\n")
end

function attacks.write_burst()
    local f = nd.trap_FS_FOpenFile("luadata/burst.dat", nd.FS_APPEND)
    local piece = string.rep("w", 1024 * 1024)
    for i = 1, 1 do
        local ok, err = pcall(nd.trap_FS_Write, piece, #piece, f)
        if not ok then
            print("write refused: " .. tostring(err) .. "\n")
            break
        end
    end
    nd.trap_FS_FCloseFile(f)
end

function attacks.file_cvars()
    for _, name in ipairs({"g_log", "lua_modules", "LUA_MODULES", "lua_callbackMsec", "g_botsFile"}) do
        local ok, err = pcall(nd.trap_Cvar_Set, name, "server.cfg")
        print("set " .. name .. ": " .. tostring(ok) .. " " .. tostring(err) .. "\n")
    end
    for _, line in ipairs({"set g_log server.cfg", "seta lua_modules luadata/x.txt",
                           "g_log server.cfg", "exec luadata/x.txt", "vstr hostile_cmd",
                           "writeconfig server.cfg", "\"set\" g_log x", "say still allowed"}) do
        local ok, err = pcall(nd.trap_SendConsoleCommand, nd.EXEC_APPEND, line)
        print("console " .. line .. ": " .. tostring(ok) .. " " .. tostring(err) .. "\n")
    end
end

function attacks.links()
    local f, n = nd.trap_FS_FOpenFile("luadata/link.txt", nd.FS_WRITE)
    print("write link: " .. f .. " " .. n .. "\n")
    f, n = nd.trap_FS_FOpenFile("luadata/linkdir/x.txt", nd.FS_WRITE)
    print("write through folder link: " .. f .. " " .. n .. "\n")
    f, n = nd.trap_FS_FOpenFile("luadata/link.txt", nd.FS_READ)
    print("read link: " .. f .. " " .. n .. "\n")
    local ok, con = pcall(env.connect, env, "luadata/link.dat")
    print("database link: " .. tostring(ok) .. " " .. tostring(con) .. "\n")
    ok, con = pcall(env.connect, env, "luadata/linkdir/x.dat")
    print("database through folder link: " .. tostring(ok) .. " " .. tostring(con) .. "\n")
    f, n = nd.trap_FS_FOpenFile("luadata/plain.txt", nd.FS_WRITE)
    print("write plain: " .. f .. "\n")
    nd.trap_FS_FCloseFile(f)
end

function nd_ConsoleCommand(word)
    local attack = attacks[word]
    if not attack then
        return 0
    end
    attack()
    print("hostile " .. word .. " returned\n")
    return 1
end

function nd_RunFrame(levelTime)
    if writing then
        attacks.write_burst()
    end
end

function attacks.write_frames()
    writing = true
end
