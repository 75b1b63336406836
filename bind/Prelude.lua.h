// Lua source run once per state before any class is exported: the index functions of bound types and
// the value types. Internal to the binding layer. The chunk returns a table of helpers for the host.
#pragma once

namespace bind::detail {

// Lua chunk that gives bound classes their index behaviour and defines the math value types as
// globals. It receives `keepable`, which decides whether a static value just read may be kept, and
// returns H, the table of factories, value metatables and kept-value records. The factories return
// closures over the lookup tables passed in, so members put there later are still found, except
// that MakeStaticIndex sorts its getters once, when called. A kept value is stored with rawset, so
// later reads skip the getter until its holder is emptied. Int64 and UInt64 join two 32-bit
// halves: hi 1, lo 5 gives 4294967301.
inline constexpr const char kPrelude[] = R"LUA(
local keepable = ...
local error, tostring, type, rawset, setmetatable, rawequal, next = error, tostring, type, rawset, setmetatable, rawequal, next
local sqrt, acos, cos, sin, min, max, abs, format = math.sqrt, math.acos, math.cos, math.sin, math.min, math.max, math.abs, string.format
local H = {}

-- Instances of bound types: methods first, then property getters; unknown names are errors.
function H.MakeIndex(cname, methods, getters, setters)
  return function(self, k)
    local m = methods[k]
    if m ~= nil then return m end
    local g = getters[k]
    if g ~= nil then return g(self) end
    if setters[k] ~= nil then error(cname .. "." .. tostring(k) .. " is write-only", 2) end
    error(cname .. " has no member '" .. tostring(k) .. "'", 2)
  end
end
function H.MakeNewIndex(cname, setters, getters)
  return function(self, k, v)
    local s = setters[k]
    if s ~= nil then s(self, v) return end
    if getters[k] ~= nil then error(cname .. "." .. tostring(k) .. " is read-only", 2) end
    error(cname .. " has no member '" .. tostring(k) .. "'", 2)
  end
end
-- Type tables: static properties; scripts may add their own entries.
-- A static property marked in `keptKinds` keeps the value it read until the host announces a change
-- (the host then empties every holder through H.kept): a read-only one as a field of the type table
-- itself, so that reading it is reading a field; one that scripts may write in a cache table behind
-- the type table, so that every write still reaches __newindex and the host.
local kept, keptNames = {}, {}
H.kept, H.keptNames = kept, keptNames
local function keep(holder, cname, k, v)
  local values = kept[holder]
  if values == nil then values = {} kept[holder] = values keptNames[holder] = cname end
  values[k] = v
  rawset(holder, k, v)
end
function H.MakeStaticIndex(cname, getters, setters, keptKinds, statics)
  -- The getters asked every time, apart, so that reading one costs no more than before.
  local asked, keptGetters = {}, {}
  for k, g in next, getters do
    if keptKinds[k] == nil then asked[k] = g else keptGetters[k] = g end
  end
  local cache
  local function index(_, k)
    local g = asked[k]
    if g ~= nil then return g() end
    g = keptGetters[k]
    if g ~= nil then
      local v = g()
      if keepable(v) then keep(keptKinds[k] and statics or cache, cname, k, v) end
      return v
    end
    if setters[k] ~= nil then error(cname .. "." .. tostring(k) .. " is write-only", 2) end
    error(cname .. " has no member '" .. tostring(k) .. "'", 2)
  end
  for _, asField in next, keptKinds do
    if not asField then cache = setmetatable({}, {__index = index}) break end
  end
  return cache or index
end
function H.MakeStaticNewIndex(cname, setters, getters)
  return function(t, k, v)
    local s = setters[k]
    if s ~= nil then s(v) return end
    if getters[k] ~= nil then error(cname .. "." .. tostring(k) .. " is read-only", 2) end
    rawset(t, k, v)
  end
end

local ffi = require("ffi")

-- Engine objects are cdata of one C type per class: cdata, unlike userdata, can equal nil, so a
-- destroyed object is == nil. The field is const and named to stay out of scripts' way.
local objectTypes = 0
function H.MakeObjectType(words, mt)
  objectTypes = objectTypes + 1
  local name = "struct RedoubtObject" .. objectTypes
  ffi.cdef(name .. " { const uint64_t __box[" .. words .. "]; };")
  return ffi.metatype(name, mt)
end
-- The same object, or both null (destroyed or nil).
function H.MakeEq(isNull)
  return function(a, b)
    if rawequal(a, b) then return true end
    return isNull(a) and isNull(b)
  end
end
local int64 = ffi.typeof("int64_t")
local uint64 = ffi.typeof("uint64_t")
function H.Int64(hi, lo) return int64(hi) * 4294967296 + lo end
function H.UInt64(hi, lo) return uint64(hi) * 4294967296 + lo end

-- Value types: plain tables sharing one metatable per type; arithmetic never leaves Lua.
local function valueType(name, props, methods, statics, make)
  local mt, cls = {}, {}
  mt.__index = function(v, k)
    local p = props[k]
    if p ~= nil then return p(v) end
    return methods[k]
  end
  for k, f in pairs(methods) do cls[k] = f end
  setmetatable(cls, {
    __call = function(_, ...) return setmetatable(make(...), mt) end,
    __index = function(_, k)
      local s = statics[k]
      if s ~= nil then return s() end
      return nil
    end,
    __tostring = function() return name end,
  })
  _G[name] = cls
  return mt, cls
end
local function num(v) return v or 0 end
local fmt1 = function(v) return format("%.1f", v) end

-- Vector2
local V2, V2c
local function v2(x, y) return setmetatable({x = x, y = y}, V2) end
V2, V2c = valueType("Vector2", {
  magnitude = function(a) return sqrt(a.x * a.x + a.y * a.y) end,
  sqrMagnitude = function(a) return a.x * a.x + a.y * a.y end,
  normalized = function(a) local m = sqrt(a.x * a.x + a.y * a.y) if m > 1e-5 then return v2(a.x / m, a.y / m) end return v2(0, 0) end,
}, {
  Set = function(a, x, y) a.x, a.y = x, y end,
  Dot = function(a, b) return a.x * b.x + a.y * b.y end,
  Distance = function(a, b) local dx, dy = a.x - b.x, a.y - b.y return sqrt(dx * dx + dy * dy) end,
  Lerp = function(a, b, t) t = min(max(t, 0), 1) return v2(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t) end,
  Scale = function(a, b) return v2(a.x * b.x, a.y * b.y) end,
  Clone = function(a) return v2(a.x, a.y) end,
}, {
  zero = function() return v2(0, 0) end, one = function() return v2(1, 1) end,
  up = function() return v2(0, 1) end, down = function() return v2(0, -1) end,
  left = function() return v2(-1, 0) end, right = function() return v2(1, 0) end,
}, function(x, y) return {x = num(x), y = num(y)} end)
V2.__add = function(a, b) return v2(a.x + b.x, a.y + b.y) end
V2.__sub = function(a, b) return v2(a.x - b.x, a.y - b.y) end
V2.__mul = function(a, b)
  if type(a) == "number" then return v2(a * b.x, a * b.y) end
  if type(b) == "number" then return v2(a.x * b, a.y * b) end
  return v2(a.x * b.x, a.y * b.y)
end
V2.__div = function(a, b) return v2(a.x / b, a.y / b) end
V2.__unm = function(a) return v2(-a.x, -a.y) end
V2.__eq = function(a, b) return a.x == b.x and a.y == b.y end
V2.__tostring = function(a) return "(" .. fmt1(a.x) .. ", " .. fmt1(a.y) .. ")" end
H.Vector2 = V2

-- Vector3
local V3, V3c
local function v3(x, y, z) return setmetatable({x = x, y = y, z = z}, V3) end
V3, V3c = valueType("Vector3", {
  magnitude = function(a) return sqrt(a.x * a.x + a.y * a.y + a.z * a.z) end,
  sqrMagnitude = function(a) return a.x * a.x + a.y * a.y + a.z * a.z end,
  normalized = function(a)
    local m = sqrt(a.x * a.x + a.y * a.y + a.z * a.z)
    if m > 1e-5 then return v3(a.x / m, a.y / m, a.z / m) end
    return v3(0, 0, 0)
  end,
}, {
  Set = function(a, x, y, z) a.x, a.y, a.z = x, y, z or 0 end,
  Dot = function(a, b) return a.x * b.x + a.y * b.y + a.z * b.z end,
  Cross = function(a, b) return v3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x) end,
  Distance = function(a, b) local dx, dy, dz = a.x - b.x, a.y - b.y, a.z - b.z return sqrt(dx * dx + dy * dy + dz * dz) end,
  Lerp = function(a, b, t) t = min(max(t, 0), 1) return v3(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t) end,
  Scale = function(a, b) return v3(a.x * b.x, a.y * b.y, a.z * b.z) end,
  Clone = function(a) return v3(a.x, a.y, a.z) end,
}, {
  zero = function() return v3(0, 0, 0) end, one = function() return v3(1, 1, 1) end,
  up = function() return v3(0, 1, 0) end, down = function() return v3(0, -1, 0) end,
  left = function() return v3(-1, 0, 0) end, right = function() return v3(1, 0, 0) end,
  forward = function() return v3(0, 0, 1) end, back = function() return v3(0, 0, -1) end,
}, function(x, y, z) return {x = num(x), y = num(y), z = num(z)} end)
V3.__add = function(a, b) return v3(a.x + b.x, a.y + b.y, a.z + b.z) end
V3.__sub = function(a, b) return v3(a.x - b.x, a.y - b.y, a.z - b.z) end
V3.__mul = function(a, b)
  if type(a) == "number" then return v3(a * b.x, a * b.y, a * b.z) end
  return v3(a.x * b, a.y * b, a.z * b)
end
V3.__div = function(a, b) return v3(a.x / b, a.y / b, a.z / b) end
V3.__unm = function(a) return v3(-a.x, -a.y, -a.z) end
V3.__eq = function(a, b) return a.x == b.x and a.y == b.y and a.z == b.z end
V3.__tostring = function(a) return "(" .. fmt1(a.x) .. ", " .. fmt1(a.y) .. ", " .. fmt1(a.z) .. ")" end
H.Vector3 = V3

-- Vector4
local V4
local function v4(x, y, z, w) return setmetatable({x = x, y = y, z = z, w = w}, V4) end
V4 = valueType("Vector4", {}, {
  Dot = function(a, b) return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w end,
}, { zero = function() return v4(0, 0, 0, 0) end, one = function() return v4(1, 1, 1, 1) end },
function(x, y, z, w) return {x = num(x), y = num(y), z = num(z), w = num(w)} end)
V4.__add = function(a, b) return v4(a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w) end
V4.__sub = function(a, b) return v4(a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w) end
V4.__mul = function(a, b)
  if type(a) == "number" then a, b = b, a end
  return v4(a.x * b, a.y * b, a.z * b, a.w * b)
end
V4.__eq = function(a, b) return a.x == b.x and a.y == b.y and a.z == b.z and a.w == b.w end
V4.__tostring = function(a) return "(" .. fmt1(a.x) .. ", " .. fmt1(a.y) .. ", " .. fmt1(a.z) .. ", " .. fmt1(a.w) .. ")" end
H.Vector4 = V4

-- Quaternion: q * q composes, q * v rotates.
local Q
local function q4(x, y, z, w) return setmetatable({x = x, y = y, z = z, w = w}, Q) end
local function qmul(a, b)
  return q4(a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
            a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z)
end
Q = valueType("Quaternion", {}, {
  Inverse = function(a) return q4(-a.x, -a.y, -a.z, a.w) end,
  Dot = function(a, b) return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w end,
  -- Degrees around z, then x, then y.
  Euler = function(x, y, z)
    if type(x) == "table" then x, y, z = x.x, x.y, x.z end
    local k = math.pi / 360
    local qx, qy, qz = q4(sin(x * k), 0, 0, cos(x * k)), q4(0, sin(y * k), 0, cos(y * k)), q4(0, 0, sin(z * k), cos(z * k))
    return qmul(qmul(qy, qx), qz)
  end,
}, { identity = function() return q4(0, 0, 0, 1) end },
function(x, y, z, w) return {x = num(x), y = num(y), z = num(z), w = w or 1} end)
Q.__mul = function(a, b)
  if getmetatable(b) == Q then return qmul(a, b) end
  local ux, uy, uz, w = a.x, a.y, a.z, a.w
  local tx, ty, tz = 2 * (uy * b.z - uz * b.y), 2 * (uz * b.x - ux * b.z), 2 * (ux * b.y - uy * b.x)
  return v3(b.x + tx * w + (uy * tz - uz * ty), b.y + ty * w + (uz * tx - ux * tz), b.z + tz * w + (ux * ty - uy * tx))
end
Q.__eq = function(a, b) return a.x == b.x and a.y == b.y and a.z == b.z and a.w == b.w end
Q.__tostring = function(a) return "(" .. fmt1(a.x) .. ", " .. fmt1(a.y) .. ", " .. fmt1(a.z) .. ", " .. fmt1(a.w) .. ")" end
H.Quaternion = Q

-- Color
local C
local function c4(r, g, b, a) return setmetatable({r = r, g = g, b = b, a = a}, C) end
C = valueType("Color", {}, {
  Lerp = function(p, q, t) t = min(max(t, 0), 1)
    return c4(p.r + (q.r - p.r) * t, p.g + (q.g - p.g) * t, p.b + (q.b - p.b) * t, p.a + (q.a - p.a) * t) end,
}, {
  white = function() return c4(1, 1, 1, 1) end, black = function() return c4(0, 0, 0, 1) end,
  red = function() return c4(1, 0, 0, 1) end, green = function() return c4(0, 1, 0, 1) end,
  blue = function() return c4(0, 0, 1, 1) end, yellow = function() return c4(1, 0.92156863, 0.015686275, 1) end,
  gray = function() return c4(0.5, 0.5, 0.5, 1) end, clear = function() return c4(0, 0, 0, 0) end,
}, function(r, g, b, a) return {r = num(r), g = num(g), b = num(b), a = a or 1} end)
C.__add = function(p, q) return c4(p.r + q.r, p.g + q.g, p.b + q.b, p.a + q.a) end
C.__sub = function(p, q) return c4(p.r - q.r, p.g - q.g, p.b - q.b, p.a - q.a) end
C.__mul = function(p, q)
  if type(p) == "number" then p, q = q, p end
  if type(q) == "number" then return c4(p.r * q, p.g * q, p.b * q, p.a * q) end
  return c4(p.r * q.r, p.g * q.g, p.b * q.b, p.a * q.a)
end
C.__eq = function(p, q) return p.r == q.r and p.g == q.g and p.b == q.b and p.a == q.a end
C.__tostring = function(p) return format("RGBA(%.3f, %.3f, %.3f, %.3f)", p.r, p.g, p.b, p.a) end
H.Color = C

-- Rect
local R
R = valueType("Rect", {
  xMin = function(r) return r.x end, yMin = function(r) return r.y end,
  xMax = function(r) return r.x + r.width end, yMax = function(r) return r.y + r.height end,
  center = function(r) return v2(r.x + r.width / 2, r.y + r.height / 2) end,
  size = function(r) return v2(r.width, r.height) end, position = function(r) return v2(r.x, r.y) end,
  min = function(r) return v2(r.x, r.y) end, max = function(r) return v2(r.x + r.width, r.y + r.height) end,
}, {
  Contains = function(r, p) return p.x >= r.x and p.x < r.x + r.width and p.y >= r.y and p.y < r.y + r.height end,
}, {}, function(x, y, w, h) return {x = num(x), y = num(y), width = num(w), height = num(h)} end)
R.__eq = function(a, b) return a.x == b.x and a.y == b.y and a.width == b.width and a.height == b.height end
R.__tostring = function(r) return "(x:" .. format("%.2f", r.x) .. ", y:" .. format("%.2f", r.y) .. ", width:" ..
  format("%.2f", r.width) .. ", height:" .. format("%.2f", r.height) .. ")" end
H.Rect = R

-- A declared value type without methods here: its constructor takes the fields in order (missing
-- ones take their defaults), == compares every field, tostring shows them.
function H.PlainValueType(name, fields, defaults)
  local mt
  mt = valueType(name, {}, {}, {}, function(...)
    local t = {}
    for i = 1, #fields do
      local v = select(i, ...)
      if v == nil then v = defaults[i] end
      t[fields[i]] = v
    end
    return t
  end)
  mt.__eq = function(a, b)
    for i = 1, #fields do
      local f = fields[i]
      if a[f] ~= b[f] then return false end
    end
    return true
  end
  mt.__tostring = function(a)
    local parts = {}
    for i = 1, #fields do parts[i] = fmt1(a[fields[i]]) end
    return "(" .. table.concat(parts, ", ") .. ")"
  end
  return mt
end

return H
)LUA";

}  // namespace bind::detail
