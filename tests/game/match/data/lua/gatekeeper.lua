-- refuses the second client slot
function nd_ClientConnect(clientNum, firstTime, isBot)
    if clientNum == 1 then
        return "Slot 1 is reserved"
    end
end
