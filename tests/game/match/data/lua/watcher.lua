-- reports every client command and server frame it is offered
function nd_ClientCommand(clientNum, word)
    print("watcher saw " .. word .. "\n")
end

function nd_RunFrame(levelTime)
    frames = (frames or 0) + 1
    if frames == 3 then
        print("watcher still runs\n")
    end
end

function nd_LuaClientRestore(clientNum, isBot, state)
    print("watcher restored " .. clientNum .. " " .. isBot .. " " .. state .. "\n")
end
