-- everyday work a module author writes: each callback stays inside the documented limits
nd.RegisterModname("honest")
-- a search of it is a few instructions for some microseconds of library work: the CPU time,
-- not the instruction budget, is what a frame's loop below spends on any machine
subject = string.rep("x", 512 * 1024)

function nd_RunFrame(levelTime)
    frames = (frames or 0) + 1
    -- about 30 ms of CPU time in library calls
    local start = os.clock()
    local n = 0
    while os.clock() - start < 0.03 do
        n = n + (subject:find("y", 1, true) or 1)
    end
    if frames == 3 then
        print("honest frames run\n")
    end
end

function nd_ConsoleCommand(word)
    if word == "alive" then
        print("honest is alive\n")
        return 1
    end
    if word == "text" then
        -- a text of 12,000 characters built one at a time: about 50,000 instructions
        local text = ""
        for i = 1, 12000 do
            text = text .. "x"
        end
        print("text: " .. #text .. "\n")
        return 1
    end
    if word == "big" then
        local ok, err = pcall(function()
            local t = {}
            for i = 1, 140000 do
                t[i] = i
            end
            return #t
        end)
        print("big table: " .. tostring(ok) .. " " .. tostring(err) .. "\n")
        print("rep: " .. #string.rep("x", 600 * 1024) .. "\n")
        return 1
    end
    if word == "fail" then
        error("honest gave up")
    end
end

function nd_ClientCommand(clientNum, word)
    if word == "alive" then
        nd.trap_SendServerCommand(clientNum, "print \"honest is alive\n\"")
        return 1
    end
end
