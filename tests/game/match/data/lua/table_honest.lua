-- an honest chat filter and log, connection log and name log at everyday costs: it prints each
-- chat line it passes and counts what it saw
nd.RegisterModname("table_honest")
local seen = {chat = 0, connect = 0, spawn = 0, userinfo = 0, damage = 0}

local function work()
    local x = 0
    for i = 1, 2000 do
        x = (x * 31 + i) % 1000003
    end
    return x
end

function nd_Chat(sender, receiver, text)
    seen.chat = seen.chat + 1
    work()
    print(string.format("chat %d>%d\n", sender, receiver))
    if text:find("badword", 1, true) then
        return (text:gsub("badword", "***"))
    end
end

function nd_ClientConnect(clientNum, firstTime, isBot)
    seen.connect = seen.connect + 1
    work()
end

function nd_ClientSpawn(clientNum, revived, hostage)
    seen.spawn = seen.spawn + 1
end

function nd_ClientUserinfoChanged(clientNum)
    seen.userinfo = seen.userinfo + 1
    work()
end

function nd_Damage(target, attacker, damage, dflags, mod)
    seen.damage = seen.damage + 1
    return 0
end

function nd_ConsoleCommand(word)
    if word == "honest_count" then
        print(string.format("honest saw chat=%d userinfo=%d damage=%d\n", seen.chat, seen.userinfo,
                            seen.damage))
        return 1
    end
    return 0
end
