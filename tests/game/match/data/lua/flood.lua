-- fills the host's command buffer: "flood_lines" queues 2000 lines of 1000 bytes each (their
-- line ends included), "flood_again" queues itself again every time it runs
local pad = string.rep("x", 983)

function nd_ConsoleCommand(word)
    if word == "flood_lines" then
        for i = 1, 2000 do
            nd.trap_SendConsoleCommand(nd.EXEC_APPEND, string.format("echo flood %04d %s\n", i, pad))
        end
        return 1
    end
    if word == "flood_again" then
        runs = (runs or 0) + 1
        nd.trap_SendConsoleCommand(nd.EXEC_APPEND, "flood_again\n")
        return 1
    end
    if word == "flood_runs" then
        print("flood_again ran " .. (runs or 0) .. " times\n")
        return 1
    end
    return 0
end
