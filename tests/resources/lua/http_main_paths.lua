-- The HTTP classes' main paths as the game's scripts use them. HOST (the fault server), DATA (a data
-- folder) and CHECK (the assertion helpers) are set by the test that runs this file.
dofile(CHECK)

local pending = 3
local function finished()
  pending = pending - 1
  if pending == 0 then done() end
end

-- Fail-over: host a answers 500 to every attempt, host b answers.
HTTPLoader.retryCount = 2
HTTPLoader.LoadString({HOST .. "/a", HOST .. "/b"}, "data.txt", nil,
  function(text) eq(text, "from b", "the second host answers"); finished() end,
  function() check(false, "LoadString failed"); finished() end)

local emptyFailed = false
HTTPLoader.LoadBytes({}, "data.txt", function() check(false, "an empty host list cannot succeed") end,
  function() emptyFailed = true end)
eq(emptyFailed, true, "an empty host list fails at once")

HTTPLoader.DownloadTo({HOST .. "/b"}, "data.txt", DATA .. "/new/data.txt",
  function() eq(LuaHelper.FileExists(DATA .. "/new/data.txt"), true, "DownloadTo writes the file"); finished() end,
  function() check(false, "DownloadTo failed"); finished() end)

-- The resumable downloader on a partial file; its first run is cut off by the server.
local loader = GameObject("downloader"):AddComponent(HTTPBreakPointLoader)
loader.url = HOST .. "/b/pack.bin"
loader.to = DATA .. "/pack.bin"
local retries = {}
local progressed = false
loader.progress = function(p) progressed = progressed or (p >= 0.25 and p <= 1) end
loader.retryEvent = function(n, of) retries[#retries + 1] = n .. "/" .. of end
loader.suc = function()
  eq(table.concat(retries, ","), "1/5", "one retry after the dropped connection")
  eq(progressed, true, "progress between the bytes on disk and the whole")
  eq(loader:CheckFinish(), true, "the file is in place")
  finished()
end
loader.err = function() check(false, "the download failed"); finished() end
loader:Init()
eq(loader.totalSize, 200000, "the announced size")
eq(loader.curSize, 50000, "the bytes already on disk")
eq(loader:CheckFinish(), false, "not finished yet")
loader:BeginLoad()
