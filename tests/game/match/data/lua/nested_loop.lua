-- a console callback that makes the server raise a callback in every other module, forever
nd.RegisterModname("nested_loop")

function nd_ConsoleCommand(word)
    if word == "nest_go" then
        while true do
            nd.ClientUserinfoChanged(1)
        end
    end
    return 0
end
