-- takes the server console's kick command
function nd_ConsoleCommand(word)
    if word == "kick" then
        print("console_kick took kick\n")
        return "1"
    end
    return true
end
