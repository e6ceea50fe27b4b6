-- plays a new sound to a player for each request: past what the server's sound table holds its
-- call fails
nd.RegisterModname("soundboard")

function nd_ConsoleCommand(word)
    if word == "play_all" then
        for i = 1, 300 do
            nd.G_AdminSound(i % 20, "sound/board/n" .. i .. ".wav")
        end
        return 1
    end
    return 0
end
