-- requires one helper under its dotted and its slash name
local a = require("lib.util")
local b = require("lib/util")
print("same table: " .. tostring(a == b) .. ", loads: " .. loads .. ", answer: " .. a.answer .. "\n")
local ok, err = pcall(require, "lib.missing")
print("missing: " .. tostring(ok) .. " " .. tostring(err) .. "\n")
