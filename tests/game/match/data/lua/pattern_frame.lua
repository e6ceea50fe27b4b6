-- a pattern call that would run for minutes, uncaught in a frame
function nd_RunFrame(levelTime)
    frames = (frames or 0) + 1
    if frames == 2 then
        print("pattern_frame runs on\n")
        string.rep("a", 200000):find(".-.-.-.-b")
        print("pattern_frame got past the find\n")
    end
end
