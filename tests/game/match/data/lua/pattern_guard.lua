-- pattern calls that would run for minutes: each refused under pcall in a console command
-- of its own (a refusal is charged a quarter of the callback's budget, so the module goes
-- on); pattern_frame.lua makes one uncaught in a frame
local cases = require("pattern_cases")

-- everyday splits in one callback: each is charged the few steps it takes
local function splits()
    local line = string.rep("a", 66) .. "," .. string.rep("b", 66) .. "," .. string.rep("c", 66)
    local n = 0
    for i = 1, 1000 do
        local _, _, a, b, c = (line .. i):find("(.-),(.-),(.-)$")
        n = n + #c
    end
    print("split 1000 lines: " .. n .. "\n")
end

function nd_ConsoleCommand(word)
    if word == "split" then
        splits()
        return 1
    end
    if word ~= "pattern_case" then
        return 0
    end
    local c = cases.pathological[tonumber(nd.trap_Argv(1))]
    local ok, err = pcall(c.run)
    print("refused " .. c.name .. ": " .. tostring(not ok) .. " " .. tostring(err) .. "\n")
    print("trimmed: [" .. ("  kept  "):match("^%s*(.-)%s*$") .. "]\n")
    return 1
end
