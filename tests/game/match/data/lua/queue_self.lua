-- queues two thousand console commands in one callback and answers each itself with work that
-- stays inside one callback's limits (about 500,000 instructions)
nd.RegisterModname("queue_self")

function nd_ConsoleCommand(word)
    if word == "qs_go" then
        for i = 1, 2000 do
            nd.trap_SendConsoleCommand(nd.EXEC_APPEND, "qs_work\n")
        end
        return 1
    end
    if word == "qs_work" then
        local x = 0
        for i = 1, 100000 do
            x = (x * 31 + i) % 1000003
        end
        return 1
    end
    return 0
end
