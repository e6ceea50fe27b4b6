-- says every frame it is given
nd.RegisterModname("neighbour")

function nd_RunFrame(levelTime)
    print("neighbour frame\n")
end
