-- "knife A V": the attacker A kills the victim V with a knife through the damage code
function nd_ConsoleCommand(word)
    if word ~= "knife" then
        return true
    end
    local attacker = tonumber(nd.trap_Argv(1))
    local victim = tonumber(nd.trap_Argv(2))
    nd.G_Damage(victim, attacker, attacker, 10000, 0x20, 6)
    return "1"
end
