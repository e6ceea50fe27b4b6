-- asks for far more memory than a module may hold
function nd_RunFrame(levelTime)
    local block = string.rep("x", 256 * 1024 * 1024)
    print("memory bomb got " .. #block .. " bytes\n")
end
