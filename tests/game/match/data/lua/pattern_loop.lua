-- pattern calls each well below the limit, in a loop that would run for minutes
local subject = string.rep("a", 300)

function nd_RunFrame(levelTime)
    frames = (frames or 0) + 1
    if frames == 2 then
        local calls = 0
        for i = 1, 1000000 do
            subject:find(".-x")
            calls = calls + 1
        end
        print("pattern_loop made " .. calls .. " calls\n")
    end
end
