-- The scripts' toolbox: bits, paths, URLs, Base64, text units, clocks and files.
dofile(debug.getinfo(1, "S").source:match("^@(.*/)") .. "check.lua")
local H = LuaHelper

eq(H.BitSHR(-8, 1), -4, "arithmetic shift right")
eq(H.BitSHL(1, 33), 2, "the shift count is taken modulo 32")
eq(H.BitSHL(1, 31), -2147483648, "shifts stay 32-bit signed")
eq(H.BitOR(5, 2), 7, "or")
eq(H.BitXOR(-1, 1), -2, "xor")
eq(H.BitAND(0xFF, 0x0F), 15, "and")
eq(H.BitNOT(0), -1, "not")

for _, case in ipairs({ { "a/", "/b" }, { "a", "b" }, { "a/", "b" }, { "a", "/b" } }) do
  eq(H.UrlPathCombine(case[1], case[2]), "a/b", "UrlPathCombine " .. case[1] .. " + " .. case[2])
end
eq(H.PathCombine("a\\b", "c"), "a/b/c", "PathCombine turns backslashes into slashes")
eq(H.GetPathFileName("/x/y/file.txt"), "file.txt", "file name of a path")

eq(H.EscapeURL("a b&c=ä"), "a+b%26c%3D%C3%A4", "URL escaping")
eq(H.UnEscapeURL("a+b%26c%3D%C3%A4"), "a b&c=ä", "URL unescaping")

local bytes = H.FromBase64String(H.ToBase64String("\0\1binary\255"))
eq(bytes:ToString(), "\0\1binary\255", "Base64 round trip keeps every byte")
fails(function() H.FromBase64String("not base64!") end, nil, "bad Base64")

eq(H.ConvertUnicodeToString(0x4E2D), "\228\184\173", "a CJK unit")
eq(H.ConvertUnicodeToString(0x1F600), "\239\152\128", "only the low 16 bits count")
eq(H.LuaToString(1700000000123), "1700000000123", "an integer as exact decimal text")

local ms = H.GetMillisecond()
local utcMs = os.time() * 1000
check(math.abs(ms - utcMs) < 15 * 3600 * 1000, "milliseconds from the epoch, within a zone offset")
check(H.RectContains(0, 0, 10, 10, Vector2(0, 0)), "the rectangle includes its left and bottom edges")
check(not H.RectContains(0, 0, 10, 10, Vector2(10, 5)), "and excludes its right edge")
local r = H.RandomFloat(2, 3)
check(r >= 2 and r <= 3, "RandomFloat stays within its ends")

local data = Application.persistentDataPath
local dir = data .. "/toolbox"
check(H.CheckDirectory(dir .. "/sub", false), "CheckDirectory creates missing folders")
check(H.DirectoryExists(dir .. "/sub"), "the folder exists")
local f = io.open(dir .. "/sub/x.txt", "w")
f:write("x")
f:close()
check(H.FileExists(dir .. "/sub/x.txt"), "a file exists")
check(H.CopyDirectory(dir .. "/sub", dir .. "/copy"), "CopyDirectory")
check(H.FileExists(dir .. "/copy/x.txt"), "the copy holds the file")
check(H.FileDelete(dir .. "/sub/x.txt"), "FileDelete")
check(H.FileDelete(dir .. "/sub/x.txt"), "deleting a missing file succeeds")
check(H.CheckDirectory(dir, true), "CheckDirectory with delete")
check(not H.FileExists(dir .. "/copy/x.txt") and H.DirectoryExists(dir .. "/copy"), "files go, folders stay")

-- Paths that leave the data folder change nothing, however they are spelt.
local outside = os.tmpname()  -- a file outside the data folder
local outsideDir = outside .. ".d"
os.execute("mkdir -p '" .. outsideDir .. "' && ln -sfn '" .. outsideDir .. "' '" .. data .. "/link'")
for _, path in ipairs({ data .. "/../" .. outside:match("[^/]*$") .. ".new", outsideDir .. "/abs",
                        data .. "/toolbox/../../x", data .. "/link/through" }) do
  check(not H.CheckDirectory(path, false), "CheckDirectory refuses " .. path)
  check(not H.CopyDirectory(dir, path), "CopyDirectory refuses " .. path)
end
check(not H.DirectoryExists(outsideDir .. "/abs") and not H.DirectoryExists(outsideDir .. "/through"),
  "nothing was made outside")
check(not H.FileDelete(outside), "FileDelete refuses a file outside")
check(not H.FileDelete(data .. "/link/../" .. outside:match("[^/]*$")), "and one reached through a link")
check(H.FileExists(outside), "the outside file is still there")
os.remove(outside)
os.execute("rm -rf '" .. outsideDir .. "' '" .. data .. "/link'")
done()
