-- tries to leave the game folder through cvars, require names and SQL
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

function words.cvars()
    try("set fs_homepath", nd.trap_Cvar_Set, "fs_homepath", "/")
    try("set FS_GAME", nd.trap_Cvar_Set, "FS_GAME", "..")
    try("set fs_basepath", nd.trap_Cvar_Set, "fs_basepath", "/")
    try("set mapname", nd.trap_Cvar_Set, "mapname", "elsewhere")
    try("set gamename", nd.trap_Cvar_Set, "gamename", "other")
    try("set g_restarted", nd.trap_Cvar_Set, "g_restarted", "1")
    try("set lua_note", nd.trap_Cvar_Set, "lua_note", "kept")
    print("note value: " .. nd.trap_Cvar_Get("lua_note") .. "\n")
end

function words.escape()
    local h, len = nd.trap_FS_FOpenFile("secret.txt", nd.FS_READ)
    print("secret: " .. tostring(len) .. "\n")
    if h > 0 then
        nd.trap_FS_FCloseFile(h)
    end
    local con = env:connect("luadata/escaped.dat")
    print("escaped: " .. tostring(con) .. "\n")
    if con then
        con:close()
    end
end

-- the console commands a module may send, aimed at the folder cvars, then a new level
function words.leave()
    local dir = nd.trap_Argv(1)
    try("leave fs_homepath", nd.trap_SendConsoleCommand, 2, "set fs_homepath " .. dir)
    try("leave fs_game", nd.trap_SendConsoleCommand, 2, "set fs_game elsewhere")
    try("leave fs_basepath", nd.trap_SendConsoleCommand, 2, "seta fs_basepath " .. dir)
    nd.trap_SendConsoleCommand(2, "map kv_admin")
end

function words.require()
    for _, name in ipairs({ ".x.y", "a..b", "/x", "a b", "a:b", "x.", "x/", "a./b", "a//b", "a/.b" }) do
        try("require " .. name, require, name)
    end
    print("require lib//util: " .. tostring(require("lib//util").answer) .. "\n")
end

function nd_ConsoleCommand(word)
    local f = words[word]
    if not f then
        return true
    end
    f()
    return 1
end
