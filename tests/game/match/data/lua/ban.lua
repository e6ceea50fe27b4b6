-- a ban list of one name
nd.RegisterModname("ban")

function nd_ClientConnect(clientNum, firstTime, isBot)
    local name = nd.Info_ValueForKey(nd.trap_GetUserinfo(clientNum), "name")
    if name == "Banned" then
        return "You are banned from this server"
    end
end
