-- drives the file functions from console words
local function try(label, f, ...)
    local ok, a, b = pcall(f, ...)
    if ok then
        print(label .. ": ok " .. tostring(a) .. " " .. tostring(b) .. "\n")
    else
        a = tostring(a)
        print(label .. ": " .. (a:match("^bad argument #%d+ to '[^']*' %((.*)%)$") or a) .. "\n")
    end
end

local words = {}
local kept

function words.paths()
    try("dotdot", nd.trap_FS_FOpenFile, "../secret.txt", nd.FS_READ)
    try("colon", nd.trap_FS_FOpenFile, "c:x.txt", nd.FS_READ)
    try("dollar", nd.trap_FS_FOpenFile, "a$b.txt", nd.FS_READ)
    try("long", nd.trap_FS_FOpenFile, string.rep("a", 64), nd.FS_READ)
    try("control", nd.trap_FS_FOpenFile, "a\1b.txt", nd.FS_READ)
    try("mode 3", nd.trap_FS_FOpenFile, "luadata/a.txt", 3)
    try("write cfg", nd.trap_FS_FOpenFile, "server.cfg", nd.FS_WRITE)
    try("write lua", nd.trap_FS_FOpenFile, "luadata/evil.lua", nd.FS_APPEND)
    try("missing", nd.trap_FS_FOpenFile, "nothing.txt", nd.FS_READ)
end

function words.readwrite()
    local h = nd.trap_FS_FOpenFile("luadata/notes.txt", nd.FS_WRITE)
    try("write", nd.trap_FS_Write, "hello world!", 11, h)
    try("write too long", nd.trap_FS_Write, "abc", 4, h)
    try("read write handle", nd.trap_FS_Read, h, 4)
    nd.trap_FS_FCloseFile(h)
    try("closed", nd.trap_FS_Read, h, 4)
    local r, len = nd.trap_FS_FOpenFile("luadata/notes.txt", nd.FS_READ)
    print("read open: " .. r .. " " .. len .. "\n")
    try("read 5", nd.trap_FS_Read, r, 5)
    try("read rest", nd.trap_FS_Read, r, 100)
    try("read more", nd.trap_FS_Read, r, 100)
    try("read huge", nd.trap_FS_Read, r, 1048577)
    try("write read handle", nd.trap_FS_Write, "x", 1, r)
    nd.trap_FS_FCloseFile(r)
    local l, llen = nd.trap_FS_FOpenFile("local.txt", nd.FS_READ)
    try("local", nd.trap_FS_Read, l, llen)
    nd.trap_FS_FCloseFile(l)
end

function words.handles()
    local open = {}
    for i = 1, 32 do
        open[i] = nd.trap_FS_FOpenFile("local.txt", nd.FS_READ)
    end
    print("last handle: " .. open[32] .. "\n")
    try("33rd", nd.trap_FS_FOpenFile, "local.txt", nd.FS_READ)
    nd.trap_FS_FCloseFile(open[5])
    try("reopen", nd.trap_FS_FOpenFile, "local.txt", nd.FS_READ)
    for i = 1, 32 do
        nd.trap_FS_FCloseFile(i)
    end
end

function words.foreign()
    if nd.FindSelf() == 0 then
        kept = nd.trap_FS_FOpenFile("local.txt", nd.FS_READ)
        print("slot 0 holds " .. kept .. "\n")
        return true
    end
    try("foreign handle", nd.trap_FS_Read, 1, 4)
end

function words.list()
    local names = nd.trap_FS_GetFileList("luadata", ".TXT")
    table.sort(names)
    print("txt files: " .. table.concat(names, ",") .. "\n")
    local folders = nd.FS_GetFileList("", "/")
    table.sort(folders)
    print("folders: " .. table.concat(folders, ",") .. "\n")
    try("bad extension", nd.FS_GetFileList, "", "a/b")
end

function nd_ConsoleCommand(word)
    local f = words[word]
    if not f then
        return true
    end
    return f() or "1"
end
