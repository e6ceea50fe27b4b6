-- vetoes by name: keeps Banned out, takes the command "secret", keeps Muted's lines from
-- everyone, shields Shielded from damage and keeps Pacifist from shooting; counts what it was
-- asked
nd.RegisterModname("vetoer")
local asked = {damage = 0, fire = 0}

local function named(clientNum, name)
    return nd.gentity_get(clientNum, "pers.netname") == name
end

function nd_ClientConnect(clientNum, firstTime, isBot)
    if nd.Info_ValueForKey(nd.trap_GetUserinfo(clientNum), "name") == "Banned" then
        return "You are banned from this server"
    end
end

function nd_ClientCommand(clientNum, word)
    if word == "secret" then
        nd.trap_SendServerCommand(clientNum, "print \"vetoer took secret\n\"")
        return 1
    end
    return 0
end

function nd_Chat(sender, receiver, text)
    if named(sender, "Muted") then
        return false
    end
end

function nd_Damage(target, attacker, damage, dflags, mod)
    asked.damage = asked.damage + 1
    if target < 64 and named(target, "Shielded") then
        return 1
    end
    return 0
end

function nd_WeaponFire(clientNum, weapon)
    asked.fire = asked.fire + 1
    if named(clientNum, "Pacifist") then
        return 1
    end
    return 0
end

function nd_ConsoleCommand(word)
    if word == "vetoer_count" then
        print("vetoer asked damage=" .. asked.damage .. " fire=" .. asked.fire .. "\n")
        return 1
    end
    return 0
end
