-- a frame callback that never returns
function nd_RunFrame(levelTime)
    while true do
    end
end
