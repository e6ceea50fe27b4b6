-- fills the entity array with sound events, then gibs a player: the obituary event finds no free
-- entity, and the level ends with an error inside this module's call
nd.RegisterModname("level_error")

function nd_ConsoleCommand(word)
    if word == "fill_gib" then
        local n = 0
        while pcall(nd.G_AdminSound, 0, "sound/fill.wav") do
            n = n + 1
        end
        print("level_error filled " .. n .. "\n")
        nd.G_AdminGib(1)
        print("level_error survived\n")
        return 1
    end
    return 0
end
