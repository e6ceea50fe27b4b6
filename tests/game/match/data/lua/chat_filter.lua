-- rewrites chat lines, and keeps them from client 1
function nd_Chat(sender, receiver, text)
    if receiver == 1 then
        return false
    end
    return "said \"" .. text .. "\" via a\\b\nc"
end
