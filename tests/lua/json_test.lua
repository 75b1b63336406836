-- JSON for scripts: round trips, the array/object rule, numbers, malformed text.
dofile(debug.getinfo(1, "S").source:match("^@(.*/)") .. "check.lua")
local J = LuaJson

eq(J.encode({}), "[]", "an empty table is an array")
eq(J.encode({ 1, 2, 3 }), "[1,2,3]", "a sequence is an array")
local holes = J.decode(J.encode({ [1] = "a", [2] = "b", [4] = "d" }))
eq(holes["4"], "d", "keys 1, 2, 4 make an object (number keys as text)")
eq(holes["1"], "a", "and keep every member")

local t = J.decode('{"a.b": 1, "n": 3.0, "f": 3.5, "big": 1700000000123, "neg": -5000000000,' ..
                   ' "list": [true, false, "x"], "nested": {"k": {"deep": [1, [2, 3]]}}}')
eq(t["a.b"], 1, "a dotted key stays one key")
eq(t.n, 3, "3.0 arrives as the integer 3")
eq(t.f, 3.5, "3.5 arrives as 3.5")
eq(t.big, 1700000000123, "millisecond timestamps are not narrowed to 32 bits")
eq(t.neg, -5000000000, "nor negative ones")
eq(t.list[1], true, "booleans")
eq(t.list[3], "x", "texts")
eq(t.nested.k.deep[2][2], 3, "nested arrays")

local back = J.decode(J.encode(t))
eq(back.big, 1700000000123, "round trip of a large integer")
eq(back["a.b"], 1, "round trip of a dotted key")
check(J.encode({ big = 1700000000123 }):find("1700000000123", 1, true), "large integers are written whole")
eq(J.encode({ x = 0.5 }), '{"x":0.5}', "reals")

eq(J.decode("{broken"), nil, "malformed text gives nil")
eq(J.decode('"just a text"'), nil, "a top level that is no object or array gives nil")
eq(J.decode("[]")[1], nil, "an empty array")
fails(function() J.encode({ [true] = 1 }) end, "can't parse type:boolean", "a boolean key")

local p = J.ParseTable({ 1, 2, { a = 1 } })
eq(p[3].a, 1, "ParseTable gives the value as encode sees it")
eq(J.UnEscape("a\\nb\\tc\\u4e2d\\\\"), "a\nb\tc\228\184\173\\", "UnEscape of regular-expression escapes")
done()
