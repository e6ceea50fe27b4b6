-- String pattern calls: everyday ones, whose results (or errors) are what Lua gives,
-- and ones whose matching would run for minutes. Each case's run returns one text.
local everyday, pathological, heavy = {}, {}, {}

-- the type and value of each result, in one text
local function show(...)
    local out = {}
    for i = 1, select("#", ...) do
        local v = select(i, ...)
        out[#out + 1] = type(v) .. ":" .. tostring(v)
    end
    return table.concat(out, "|")
end

local function collect(iterator)
    local out = {}
    for a, b, c in iterator do
        out[#out + 1] = show(a, b, c)
    end
    return #out .. " " .. table.concat(out, ";")
end

local function case(list, name, run)
    list[#list + 1] = {name = name, run = run}
end

-- about 50 KB each: indented key = value lines, and prose
local lines = {}
for i = 1, 1400 do
    lines[#lines + 1] = "    key" .. i .. " = value" .. (i * 7) .. "  # note " .. i
end
local config = "\n  " .. table.concat(lines, "\n") .. "\n\t \n"
local prose = string.rep(
    "The quick (brown) fox's tail; \"jumps\" over the (lazy (old)) dog, the end.\n", 660)
local short = "  hello world \t\n"
local vars = {name = "Alpha", count = 3, off = false}
local template = "Hello $name, you have $count points; $missing and $off stay"

case(everyday, "trim short", function() return show(short:match("^%s*(.-)%s*$")) end)
case(everyday, "trim 50 KB", function() return show(config:match("^%s*(.-)%s*$")) end)
case(everyday, "trim lines", function()
    local out = {}
    for line in config:gmatch("[^\n]+") do
        out[#out + 1] = line:match("^%s*(.-)%s*$")
    end
    return table.concat(out, "/")
end)
case(everyday, "key=value per line", function()
    local out = {}
    for line in config:gmatch("(.-)\n") do
        out[#out + 1] = show(line:match("^%s*(%w+)%s*=%s*(.-)%s*$"))
    end
    return table.concat(out, ";")
end)
case(everyday, "key=value gmatch", function()
    return collect(config:gmatch("(%w+)%s*=%s*(%w+)"))
end)
case(everyday, "key=value short", function()
    return show(string.match("name = Alpha Bravo ", "^(%w+)%s*=%s*(.-)%s*$"))
end)
case(everyday, "words", function()
    local count, length = 0, 0
    for word in prose:gmatch("%a+") do
        count, length = count + 1, length + #word
    end
    return show(count, length)
end)
case(everyday, "words from init", function() return collect(prose:sub(1, 300):gmatch("%a+", 100)) end)
case(everyday, "empty matches", function() return collect(("abc"):gmatch("x*")) end)
case(everyday, "gsub blanks", function() return show(prose:gsub("%s+", " ")) end)
case(everyday, "gsub captures", function() return show(config:gsub("(%w+) = (%w+)", "%2=%1")) end)
case(everyday, "gsub whole and percent", function() return show(prose:gsub("fox", "%0%%%0")) end)
case(everyday, "gsub limit", function() return show(prose:gsub("the", "THE", 3)) end)
case(everyday, "gsub function", function()
    return show(template:gsub("%$(%w+)", function(k) return vars[k] end))
end)
case(everyday, "gsub function 50 KB", function()
    return show(prose:gsub("%a+", function(w) return #w > 4 and w:upper() end))
end)
case(everyday, "gsub table", function() return show(template:gsub("%$(%w+)", vars)) end)
case(everyday, "gsub number subject", function() return show(string.gsub(12345, "3", "x")) end)
case(everyday, "anchored find", function() return show(config:find("^%s*key1")) end)
case(everyday, "anchored match", function() return show(("2.14"):match("^(%d+)%.(%d+)$")) end)
case(everyday, "anchored gsub", function() return show(config:gsub("^%s+", "")) end)
case(everyday, "anchored empty", function() return show(("abc"):gsub("^", ">")) end)
case(everyday, "trailing blanks", function() return show(config:gsub("%s+$", "")) end)
case(everyday, "balanced", function() return show(("f(a(b)c) g(d) h(e"):gsub("%b()", "")) end)
case(everyday, "balanced 10 KB", function() return show(prose:sub(1, 10000):gsub("%b()", "[]")) end)
case(everyday, "frontier", function() return show(("THE (quick) fox"):find("%f[%a]%a+%f[%A]", 4)) end)
case(everyday, "frontier 50 KB", function() return show(prose:gsub("%f[%a]the%f[%A]", "THE")) end)
case(everyday, "back-reference", function()
    return show(([[say "hi" and 'bye' or "it's"]]):gsub("([\"'])(.-)%1", "<%2>"))
end)
case(everyday, "repeated words", function() return show(("the the cat sat sat"):gsub("(%w+) %1", "%1")) end)
case(everyday, "quotes 2 KB", function() return collect(prose:sub(1, 2000):gmatch("([\"'])(.-)%1")) end)
case(everyday, "positions", function() return show(("key = value"):match("()=()")) end)
case(everyday, "plain find", function() return show(config:find("key700 =", 1, true)) end)
case(everyday, "plain specials", function() return show(prose:find("(brown)", 1, true)) end)
case(everyday, "find from the end", function() return show(config:find("value", -100)) end)
case(everyday, "find nothing", function() return show(prose:find("%d")) end)
case(everyday, "zero bytes", function() return show(("a\0b\0c"):gsub("%z", "."), ("a\0b"):find("\0", 1, true)) end)
case(everyday, "number pattern", function() return show(string.find(123.5, 3.5)) end)
-- calls an earlier guard refused although the library ends them at once
local csv = "alpha,bravo charlie,delta;echo foxtrot golf hotel india,juliet kilo lima mike nov"
local colons = string.rep("k", 70) .. ":" .. string.rep("v", 80) .. ":" .. string.rep("w", 78)
local userinfo = "\\name\\" .. string.rep("Player", 100) .. "\n\\rate\\25000\\snaps\\20\\" ..
    string.rep("x", 360)
local spaces = string.rep(" ", 50000)
case(everyday, "three lazy fields", function() return show(csv:find("(.-),(.-),(.-)$")) end)
case(everyday, "three anchored fields", function() return show(colons:match("^(.-):(.-):(.-)$")) end)
case(everyday, "last line", function() return show(#userinfo, userinfo:match(".*\n(.*)$")) end)
case(everyday, "trim only spaces", function() return show(#spaces:match("^%s*(.-)%s*$")) end)
case(everyday, "split many lines", function()
    local n = 0
    for i = 1, 300 do
        local a, b, c = (colons .. i):match("^(.-):(.-):(.-)$")
        n = n + #a + #b + #c
    end
    return show(n)
end)
-- errors, with their positions
case(everyday, "ends with percent", function() return show(("x"):find("%")) end)
case(everyday, "missing bracket", function() return show(("x"):match("[a")) end)
case(everyday, "unfinished capture", function() return show(string.gsub("x", "(", "")) end)
case(everyday, "bad capture index", function() return show(string.match("a", "%1")) end)
case(everyday, "back-reference to no capture", function() return show(("abc"):find(".-%1")) end)
case(everyday, "back-reference to an open capture", function() return show(("abc"):find("(a%1)")) end)
case(everyday, "gmatch error", function() return collect(("abc"):gmatch("(b")) end)
case(everyday, "bad replacement index", function() return show(("abc"):gsub("b", "%2")) end)
case(everyday, "bad replacement", function() return show(("abc"):gsub("%w", true)) end)
case(everyday, "bad subject", function() return show(string.find(nil, "x")) end)
case(everyday, "bad method argument", function() return show(("abc"):match({})) end)
case(everyday, "bad init", function() return show(("abc"):find("b", 1.5)) end)
case(everyday, "bad limit", function() return show(("abc"):gsub("b", "c", "x")) end)
case(everyday, "missing frontier set", function() return show(("abc"):find("%f")) end)
case(everyday, "replacement value", function() return show(("abc"):gsub("%w", {a = {}})) end)
case(everyday, "error in replacement", function() return show(("abc"):gsub("%w", function() error("no") end)) end)

local a200k = string.rep("a", 200000)
case(pathological, "find", function() return string.find(a200k, ".-.-.-.-b") end)
case(pathological, "match", function() return a200k:sub(1, 100000):match("a*a*a*b") end)
case(pathological, "gmatch", function()
    for _ in string.rep("x", 100000):gmatch("(.-)y") do
    end
end)
case(pathological, "gsub", function() return (string.rep(" ", 200000) .. "x"):gsub("%s+$", "") end)
case(pathological, "find", function() return string.rep("(", 100000):find("%b()") end)
case(pathological, "find", function() return a200k:find("(a*)%1b") end)
case(pathological, "find", function()
    return string.rep("a", 1000000):find(string.rep("a", 20000) .. "b", 1, true)
end)
case(pathological, "find", function() return string.find(a200k, ".-.-.-.-b[") end)
case(pathological, "match", function()
    return ("a" .. string.rep(" ", 100000) .. "b"):match("^%s*(.-)%s*$")
end)
case(pathological, "gsub", function()
    return ("a" .. string.rep(" ", 100000) .. "b"):gsub("^%s*(.-)%s*$", function(s) return s end)
end)

-- calls of a few milliseconds that take more than a million steps of the matcher
local open1500 = string.rep("(", 1500) .. ")"
case(heavy, "unclosed balances", function() return show(open1500:find("%b()")) end)
local a1200 = string.rep("a", 1200)
case(heavy, "lazy run without its end", function() return show(a1200:find(".-b")) end)
local ax = string.rep("a", 1500) .. "x"
case(heavy, "capture error after a long search", function() return show(ax:find(".-.-x)")) end)
case(heavy, "many replacements", function()
    return show(string.rep("x", 200000):gsub("x", "y"))
end)
local wordRun = string.rep("alpha beta gamma ", 20000)
case(heavy, "many words", function()
    local n = 0
    for w in wordRun:gmatch("%a+") do
        n = n + #w
    end
    return show(n)
end)
local padded = string.rep(" ", 50000) .. "x" .. string.rep(" ", 50000)
case(heavy, "trim 100 KB", function() return show(padded:match("^%s*(.-)%s*$")) end)
local pairsRun = string.rep("ab", 20000) .. "ab"
case(heavy, "back-reference to the end", function() return show(pairsRun:find("(a.-)%1$")) end)
local bad = string.rep("a", 300000)
case(heavy, "unfinished capture", function() return show(bad:find("(a*")) end)
case(heavy, "malformed set late", function() return show(bad:find("a*[b")) end)

return {everyday = everyday, pathological = pathological, heavy = heavy}
