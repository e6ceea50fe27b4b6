-- a callback whose time goes to a library function: shifting a large table over and over
nd.RegisterModname("spin_c")
local t = {}

function nd_ConsoleCommand(word)
    if word == "fill" then
        for i = 1, 50000 do
            t[i] = i
        end
        return 1
    end
    if word == "shift" then
        while true do
            table.insert(t, 1, 0)
            table.remove(t, 1)
        end
    end
    return 0
end
