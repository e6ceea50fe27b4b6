-- an honest module that does a fixed amount of plain Lua work in each callback it takes (about
-- 750,000 instructions, some milliseconds) and never vetoes; it counts what it was asked
nd.RegisterModname("slow")
local asked = {}

local function work(event)
    asked[event] = (asked[event] or 0) + 1
    local x = 0
    for i = 1, 150000 do
        x = (x * 31 + i) % 1000003
    end
    return x
end

function nd_ClientConnect(clientNum, firstTime, isBot)
    work("connect")
end

function nd_LuaClientRestore(clientNum, isBot, state)
    work("restore")
end

function nd_ClientCommand(clientNum, word)
    work("command")
    return 0
end

function nd_ConsoleCommand(word)
    if word == "slow_count" then
        local names = {}
        for name, n in pairs(asked) do
            names[#names + 1] = name .. "=" .. n
        end
        table.sort(names)
        print("slow asked " .. table.concat(names, " ") .. "\n")
        return 1
    end
    work("console")
    return 0
end

function nd_Chat(sender, receiver, text)
    work("chat")
end

function nd_Damage(target, attacker, damage, dflags, mod)
    work("damage")
    return 0
end

function nd_WeaponFire(clientNum, weapon)
    work("fire")
    return 0
end
