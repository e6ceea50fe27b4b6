-- stores and queries through the SQLite driver from console words
local luasql = require("luasql.sqlite3")
local env = luasql.sqlite3()

local function try(label, f, ...)
    local ok, a, b = pcall(f, ...)
    if ok then
        print(label .. ": ok " .. tostring(a) .. " " .. tostring(b) .. "\n")
    else
        a = tostring(a)
        print(label .. ": " .. (a:match("^bad argument #%d+ to '[^']*' %((.*)%)$") or a) .. "\n")
    end
end

local words = {}

function words.store()
    local con = assert(env:connect("luadata/stats.dat"))
    assert(con:execute("CREATE TABLE kills(name TEXT, n INTEGER)"))
    assert(con:execute("INSERT INTO kills VALUES('alpha', 3)"))
    assert(con:execute("INSERT INTO kills VALUES('bravo', 5)"))
    local cur = assert(con:execute("SELECT name, n FROM kills ORDER BY n DESC"))
    local row = cur:fetch({}, "a")
    while row do
        print("row: " .. row.name .. " " .. row.n .. "\n")
        row = cur:fetch(row, "a")
    end
    cur:close()
    try("attach", con.execute, con, "ATTACH DATABASE 'other.db' AS o")
    try("vacuum into", con.execute, con, "VACUUM INTO 'copy.db'")
    try("temp dir", con.execute, con, "PRAGMA temp_store_directory = '/tmp'")
    try("writable schema", con.execute, con, "PRAGMA writable_schema = ON")
    try("schema edit", con.execute, con, "UPDATE sqlite_master SET sql = 'x'")
    con:close()
end

function words.paths()
    try("dotdot", env.connect, env, "../escape.db")
    try("inner dotdot", env.connect, env, "sub/../x.db")
    try("outside", env.connect, env, "/tmp/outside.db")
    try("uri", env.connect, env, "file:x.db?mode=memory")
    try("inside", env.connect, env, nd.trap_Cvar_Get("fs_homepath") .. "/mod/luadata/abs.dat")
    try("server config", env.connect, env, "server.cfg")
    try("outside data folder", env.connect, env, "stats.dat")
    try("other extension", env.connect, env, "luadata/x.db")
    try("missing folder", env.connect, env, "luadata/nofolder/x.dat")
    local mem = assert(env:connect(":memory:"))
    local cur = assert(mem:execute("SELECT 6 * 7"))
    print("memory: " .. cur:fetch() .. "\n")
    cur:close()
    mem:close()
    try("fraction timeout", env.connect, env, "luadata/t.dat", 1.5)
    try("negative timeout", env.connect, env, "luadata/t.dat", -1)
    try("zero timeout", env.connect, env, "luadata/t.dat", 0)
    try("not env", env.connect, {}, "luadata/t.dat")
end

function nd_ConsoleCommand(word)
    local f = words[word]
    if not f then
        return true
    end
    f()
    return "1"
end
