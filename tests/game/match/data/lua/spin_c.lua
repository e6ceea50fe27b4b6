-- a callback whose time goes to a library function: sorting a large table over and over
nd.RegisterModname("spin_c")
local t = {}

function nd_ConsoleCommand(word)
    if word == "fill" then
        for i = 1, 50000 do
            t[i] = (i * 7919) % 50000
        end
        return 1
    end
    if word == "sort" then
        while true do
            table.sort(t)
        end
    end
    return 0
end
