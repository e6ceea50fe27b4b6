-- tries to catch the budget error and carry on looping
local function spin()
    while true do
    end
end

function nd_RunFrame(levelTime)
    while true do
        pcall(spin)
        xpcall(spin, function(e) return e end)
    end
end
