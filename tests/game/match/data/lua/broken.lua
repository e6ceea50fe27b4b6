-- a syntax error
function nd_RunFrame(levelTime
    print("never")
end
