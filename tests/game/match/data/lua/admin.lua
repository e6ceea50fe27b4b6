-- an honest administration module: "slay_all" kills every other player through the damage code
nd.RegisterModname("admin")

function nd_ConsoleCommand(word)
    if word ~= "slay_all" then
        return 0
    end
    local slain = 0
    for victim = 1, nd.MAX_CLIENTS - 1 do
        if pcall(nd.G_Damage, victim, -1, -1, 10000, 0x20, 6) then
            slain = slain + 1
        end
    end
    print("admin slew " .. slain .. "\n")
    return 1
end
