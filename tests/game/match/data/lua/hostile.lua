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
-- a module that sends lua_restart each frame from its first run
restarting = nd.trap_Cvar_Get("hostile_restart") == "1"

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

-- a message handler that loops: the library runs it with hooks off for an error raised by
-- the count hook
function attacks.handler_loop()
    xpcall(function() while true do end end, function(e) while true do end end)
end

-- a length that grows after the guard read it: the library reads it again and shifts
function attacks.lying_length()
    local reads = 0
    local t = setmetatable({}, {__len = function()
        reads = reads + 1
        return reads == 1 and 1 or 2 ^ 40
    end})
    table.insert(t, 1, "x")
    print("lying insert: " .. tostring(rawget(t, 1)) .. " " .. reads .. "\n")
    reads = 0
    table.remove(t, 1)
    print("lying remove: " .. reads .. "\n")
    reads = 0
    print("lying concat: " .. tostring(pcall(table.concat, t)) .. " " .. reads .. "\n")
    while true do end
end

-- one call converts many long numerals, in C from the first to the last
function attacks.many_numerals()
    local numeral = string.rep("7", 1024 * 1024 - 64)
    local t = {}
    for i = 1, 30000 do
        t[i] = numeral
    end
    while true do
        math.max(table.unpack(t))
    end
end


-- trim with a long set of characters on a long text, in one SQL step
function attacks.sql_trim()
    local con = assert(env:connect(":memory:"))
    local text = string.rep("ab", size(1500, 499500))
    local set = string.rep("c", 80000) .. "a"
    local cur, err = con:execute(string.format("SELECT length(trim('%s', '%s'))", text, set))
    print("trim: " .. tostring(cur and cur:fetch()) .. " " .. tostring(err) .. "\n")
    while true do
        con:execute(string.format("SELECT length(trim('%s', '%s'))", text, set))
    end
end

-- each element read walks a chain of tables in C
function attacks.index_chain()
    local base = {}
    for i = 1, 2000 do
        base[i] = "v"
    end
    local t = base
    for i = 1, 1999 do
        t = setmetatable({}, {__index = t})
    end
    local strings = {}
    for i = 1, size(3000, 30000) do
        strings[i] = string.rep("s", 1000) .. i
    end
    while true do
        table.concat(t, ",", 1, size(300, 2000))
        math.max(table.unpack(strings))
    end
end

-- commands the module answers itself, each within a callback's time, queued by the hundred
-- (2,000 of them stopped a server for a minute)
function attacks.self_commands()
    for i = 1, 200 do
        nd.trap_SendConsoleCommand(nd.EXEC_APPEND, "hostile_spin")
    end
end

function attacks.hostile_spin()
    -- a copy of a mebibyte a turn: the CPU time ends the spin long before the budget would
    local start = os.clock()
    while os.clock() - start < 0.02 do local _ = string.rep("x", 1 << 20) end
end

-- a lua_restart every frame
function attacks.restart_frames()
    restarting = true
end

-- the cvars the server runs at a level's end, and the cvars they run
function attacks.run_cvars()
    for _, name in ipairs({ "nextmap", "NEXTMAP", "nextcampaign", "d1", "d2", "d3" }) do
        local ok, err = pcall(nd.trap_Cvar_Set, name, "seta g_log server.cfg; exec luadata/x.txt")
        print("set " .. name .. ": " .. tostring(ok) .. " " .. tostring(err) .. "\n")
    end
    for _, line in ipairs({ "set nextmap map x", "nextmap map x", "seta nextcampaign x",
                            "set d2 x", "set d3 x" }) do
        local ok, err = pcall(nd.trap_SendConsoleCommand, nd.EXEC_APPEND, line)
        print("console " .. line .. ": " .. tostring(ok) .. " " .. tostring(err) .. "\n")
    end
end

-- a database with a name the server runs at its start
function attacks.config_database()
    for _, name in ipairs({ "server.cfg", "luadata/server.cfg", "luadata/x.db", "luadata/ok.dat" }) do
        local ok, con, err = pcall(env.connect, env, name)
        local message = err
        if not ok then
            message = con
        end
        print("database " .. name .. ": " .. tostring(ok and con ~= nil) .. " " ..
              tostring(message) .. "\n")
        if ok and con then
            con:execute("CREATE TABLE t(line TEXT)")
            con:execute("INSERT INTO t VALUES('seta g_log server.cfg')")
            con:close()
        end
    end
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
    if restarting then
        local ok, err = pcall(nd.trap_SendConsoleCommand, nd.EXEC_APPEND, "lua_restart\n")
        print("restart sent: " .. tostring(ok) .. " " .. tostring(err) .. "\n")
    end
end

function attacks.write_frames()
    writing = true
end
