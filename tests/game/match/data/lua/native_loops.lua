-- loops in C the count hook cannot see: an empty text repeated ends at once, a move of
-- more elements than the budget pays for is refused, and ordinary ones work as before
function nd_InitGame(levelTime, randomSeed, restart)
    print("empty repeat: [" .. string.rep("", 1e15) .. "][" .. (""):rep(1e15, "") .. "]\n")
    print("repeat: " .. ("ab"):rep(3, ",") .. " " .. string.rep("", 3, "-") .. "\n")
    local ok, err = pcall(table.move, {}, 1, 1e15, 2)
    print("huge move: " .. tostring(not ok) .. " " .. tostring(err) .. "\n")
    ok, err = pcall(table.move, {}, math.mininteger, 0, 1)
    print("overflowing move: " .. tostring(not ok) .. " " .. tostring(err) .. "\n")
    ok, err = pcall(table.move, {}, math.mininteger, -2, 1)
    print("widest move: " .. tostring(not ok) .. " " .. tostring(err) .. "\n")
    local moved = table.move({1, 2, 3}, 1, 3, 2)
    print("move: " .. table.concat(moved, ",") .. "\n")
end

function nd_RunFrame(levelTime)
    frames = (frames or 0) + 1
    if frames == 2 then
        print("native_loops runs on\n")
    end
end
