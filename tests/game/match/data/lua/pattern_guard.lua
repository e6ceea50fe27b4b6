-- pattern calls that would run for minutes: refused under pcall when the level starts,
-- then one uncaught in a frame
local cases = require("pattern_cases")

function nd_InitGame(levelTime, randomSeed, restart)
    for _, c in ipairs(cases.pathological) do
        local ok, err = pcall(c.run)
        print("refused " .. c.name .. ": " .. tostring(not ok) .. " " .. tostring(err) .. "\n")
    end
    print("trimmed: [" .. ("  kept  "):match("^%s*(.-)%s*$") .. "]\n")
end

function nd_RunFrame(levelTime)
    frames = (frames or 0) + 1
    if frames == 2 then
        print("pattern_guard runs on\n")
        string.rep("a", 200000):find(".-.-.-.-b")
        print("pattern_guard got past the find\n")
    end
end
