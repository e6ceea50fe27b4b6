-- loaded in several slots: each damage it is told of it deals again, one point more, so the
-- damage a callback sees is how deep inside other modules' callbacks it runs
function nd_Damage(target, attacker, damage, dflags, mod)
    print("ricochet depth " .. damage .. "\n")
    pcall(nd.G_Damage, target, attacker, attacker, damage + 1, dflags, mod)
    return 0
end

function nd_ConsoleCommand(word)
    if word ~= "ricochet" or nd.FindSelf() ~= 0 then
        return 0
    end
    nd.G_Damage(1, 0, 0, 1, 0x20, 6)
    print("ricochet started\n")
    return 1
end
