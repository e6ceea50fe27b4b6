-- keeps every line of the player named Muted from everyone
nd.RegisterModname("mute")

function nd_Chat(sender, receiver, text)
    if nd.gentity_get(sender, "pers.netname") == "Muted" then
        return false
    end
end
