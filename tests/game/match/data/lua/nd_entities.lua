-- drives the entity, cvar and administration functions from console words
local function try(label, f, ...)
    local ok, res = pcall(f, ...)
    if ok then
        print(label .. ": ok " .. tostring(res) .. "\n")
    else
        res = tostring(res)
        print(label .. ": " .. (res:match("^bad argument #%d+ to '[^']*' %((.*)%)$") or res) .. "\n")
    end
end

-- whether an error is an argument error, and of which argument
local function kind(label, f, ...)
    local ok, res = pcall(f, ...)
    local n = not ok and tostring(res):match("^bad argument #(%d+) to ")
    print(label .. " kind: " .. (ok and "none" or n and ("argument #" .. n) or "plain") .. "\n")
end

local words = {}

function words.fields()
    try("netname 0", nd.gentity_get, 0, "pers.netname")
    try("netname 70", nd.gentity_get, 70, "pers.netname")
    try("netname 5", nd.gentity_get, 5, "pers.netname")
    try("connected 1", nd.gentity_get, 1, "pers.connected")
    try("team 1", nd.gentity_get, 1, "sess.sessionTeam")
    try("health 0", nd.gentity_get, 0, "health")
    local spot
    for n = 64, 200 do
        local ok, name = pcall(nd.gentity_get, n, "classname")
        if ok and name == "info_player_deathmatch" then
            spot = spot or n
        end
    end
    try("spot player field", nd.gentity_get, spot, "ps.weapon")
    kind("spot player field", nd.gentity_get, spot, "ps.weapon")
    try("spot health", nd.gentity_set, spot, "health", 5000)
    try("spot health read", nd.gentity_get, spot, "health")
    try("unknown field", nd.gentity_get, 0, "s.eType")
    try("stats index 16", nd.gentity_get, 0, "ps.stats", 16)
    local o = nd.gentity_get(0, "ps.origin")
    print(string.format("origin 0: %.0f %.0f %.0f\n", o[1], o[2], o[3]))
end

function words.setters()
    try("ammo 5", nd.gentity_set, 0, "ps.ammo", 5, 30)
    try("ammo read", nd.gentity_get, 0, "ps.ammo", 5)
    try("ammo value alone", nd.gentity_set, 0, "ps.ammo", 30)
    kind("ammo value alone", nd.gentity_set, 0, "ps.ammo", 30)
    try("ammo 1000", nd.gentity_set, 0, "ps.ammo", 5, 1000)
    try("muted 0 1", nd.gentity_set, 0, "sess.muted", 0, 1)
    try("muted read", nd.gentity_get, 0, "sess.muted")
    try("muted 1 1", nd.gentity_set, 0, "sess.muted", 1, 1)
    try("health 0", nd.gentity_set, 0, "health", 0)
    try("health 77", nd.gentity_set, 0, "health", 77)
    try("health read", nd.gentity_get, 0, "ps.stats", 0)
    try("nan origin", nd.gentity_set, 0, "ps.origin", {0, 0 / 0, 0})
    try("far origin", nd.gentity_set, 0, "ps.origin", {0, 2000000, 0})
    try("teleport", nd.gentity_set, 0, "ps.origin", {100, 50, 30})
    try("classname set", nd.gentity_set, 0, "classname", "x")
    try("three args", nd.gentity_set, 0, "health")
    kind("three args", nd.gentity_set, 0, "health")
end

function words.admin()
    try("lookup plain", nd.ClientNumberFromString, "bravo")
    try("lookup coloured", nd.ClientNumberFromString, "^1A^2lpha")
    try("lookup digits", nd.ClientNumberFromString, "1")
    try("lookup empty slot", nd.ClientNumberFromString, "7")
    try("lookup long digits", nd.ClientNumberFromString, "4294967297000000000001")
    try("lookup twins", nd.ClientNumberFromString, "twin")
    try("slap", nd.G_AdminSlap, 1, 500)
    try("slapped health", nd.gentity_get, 1, "health")
    try("damage rifle", nd.G_Damage, 1, -1, -1, 10, 0, 9)
    try("damage flag 4", nd.G_Damage, 1, -1, -1, 10, 4, 0)
    try("damage gone", nd.G_Damage, 9, -1, -1, 10, 0, 0)
    try("sound outside", nd.G_AdminSound, 1, "sound/../server.cfg")
    try("sound", nd.G_AdminSound, -1, "sound/misc/bell.wav")
    try("log newline", nd.G_LogPrint, "forged\nKill: 1 2 3: a killed b\n")
    try("log", nd.G_LogPrint, "admin note\n")
    try("console semicolon", nd.trap_SendConsoleCommand, 0, "say hi; quit")
    try("console", nd.trap_SendConsoleCommand, 0, "say hello")
    try("console line end", nd.trap_SendConsoleCommand, 2, "say line end\n")
    try("console two lines", nd.trap_SendConsoleCommand, 2, "say one\nsay two\n")
    try("cvar set", nd.trap_Cvar_Set, "probe_value", "abc")
    try("cvar get", nd.trap_Cvar_Get, "probe_value")
    try("argv 1", nd.trap_Argv, 1)
    try("info set", nd.Info_SetValueForKey, "\\a\\1\\b\\2", "a", "9")
    try("info bad key", nd.Info_SetValueForKey, "\\a\\1", "x\\y", "9")
    try("info full", nd.Info_SetValueForKey, "\\a\\" .. string.rep("x", 1000), "key", string.rep("y", 20))
    try("team word", nd.G_SetTeam, 1, "green")
    try("server command", nd.trap_SendServerCommand, 64, "print \"x\"")
    try("self", nd.FindSelf)
    try("gib", nd.G_AdminGib, 1)
    try("gib again", nd.G_AdminGib, 1)
    try("slap dead", nd.G_AdminSlap, 1, 5)
    try("health dead", nd.gentity_set, 1, "health", 50)
    try("teleport dead", nd.gentity_set, 1, "ps.origin", {0, 0, 30})
    try("drop", nd.trap_DropClient, 1, "bye", 60)
end

function nd_ConsoleCommand(word)
    local f = words[word]
    if not f then
        return true
    end
    f()
    return "1"
end
