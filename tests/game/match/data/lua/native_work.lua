-- native work the count hook cannot see: one SQL step, sorts, concatenations and formats
-- over long strings; each console word runs one of them
local luasql = require("luasql.sqlite3")
local env = luasql.sqlite3()

local words = {}

local function sql(label, statement)
    local con = assert(env:connect(":memory:"))
    local cur, err = con:execute(statement)
    local value = cur and cur:fetch()
    print(label .. ": " .. tostring(value) .. " " .. tostring(err) .. "\n")
    if cur then
        cur:close()
    end
    con:close()
end

function words.sql()
    sql("hex randomblob", "SELECT length(hex(randomblob(300000000)))")
    sql("replace zeroblob", "SELECT length(replace(zeroblob(500000000), x'00', 'ab'))")
    sql("printf", "SELECT length(printf('%.*c', 900000000, 'x'))")
    sql("long sql", "SELECT '" .. string.rep("x", 200000) .. "'")
    sql("small", "SELECT length(hex(randomblob(1000)))")
    sql("printf digits", "SELECT printf('id 12345678901 %5.2f %-3d|%.*c', 3.14159, 7, 3, 'x')")
    sql("format", "SELECT format('%s=%q', 'name', 'it''s')")
end

-- two strings of 512 KiB that differ only at their ends
local function twoLong()
    local prefix = string.rep("x", 512 * 1024)
    return prefix .. "a", prefix .. "b"
end

function words.sort()
    local a, b = twoLong()
    local t = {}
    for i = 1, 20000 do
        t[i] = (i % 2 == 0) and a or b
    end
    table.sort(t)
    print("sorted\n")
end

function words.sortby()
    local a, b = twoLong()
    local t = {}
    for i = 1, 20000 do
        t[i] = (i % 2 == 0) and a or b
    end
    table.sort(t, function(x, y) return x < y end)
    print("sorted by function\n")
end

function words.concat()
    local a = twoLong()
    local n = 0
    for i = 1, 1000000 do
        n = n + #(a .. i)
    end
    print("concatenated " .. n .. "\n")
end

function words.format()
    local a = twoLong()
    local n = 0
    for i = 1, 1000000 do
        n = n + #string.format("%s%d", a, i)
    end
    print("formatted " .. n .. "\n")
end

function words.small()
    local t = {}
    for i = 1, 2000 do
        t[i] = string.format("%05d", (i * 7919) % 2000)
    end
    table.sort(t)
    print("small sort: " .. t[1] .. " " .. t[2000] .. " " .. #table.concat(t, ",") .. "\n")
end

function nd_ConsoleCommand(word)
    local f = words[word]
    if not f then
        return 0
    end
    f()
    return 1
end
