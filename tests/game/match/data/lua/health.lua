-- console words for the health tests: "hurt <victim> <attacker> <damage> <mod>" (attacker -1
-- is the world), "slap <client> <amount>" and "sethealth <entity> <value>"
nd.RegisterModname("health")

local function arg(n)
    return tonumber(nd.trap_Argv(n))
end

function nd_ConsoleCommand(word)
    if word == "hurt" then
        local ok, err = pcall(nd.G_Damage, arg(1), -1, arg(2), arg(3), 0x20, arg(4))
        if not ok then
            print("hurt refused: " .. tostring(err) .. "\n")
        end
        return 1
    elseif word == "slap" then
        print("slapped " .. tostring(nd.G_AdminSlap(arg(1), arg(2))) .. "\n")
        return 1
    elseif word == "sethealth" then
        local ok, err = pcall(nd.gentity_set, arg(1), "health", arg(2))
        if not ok then
            print("sethealth refused: " .. tostring(err) .. "\n")
        end
        return 1
    end
    return 0
end
