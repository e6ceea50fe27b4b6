-- takes the "players" command, so the server does not answer it
function nd_ClientCommand(clientNum, word)
    if word == "players" then
        return 1
    end
    return 0
end
