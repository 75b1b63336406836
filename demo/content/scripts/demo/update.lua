-- Hot update: ask the update server for the newest content, fetch its signed manifest, download what
-- the manifest says changed (never a name the server's version file gives), and install it as one
-- step with ContentInstaller, then restart. Any failure leaves the installed content in use.
local config = require("demo/config")
local update = {}

-- Told of every step of the update, for the screen: update.onProgress(text, fraction).
update.onProgress = nil
local function Tell(text, fraction)
  if update.onProgress then update.onProgress(text, fraction) end
end

local function Build(version)
  return tonumber(string.match(version or "", "%.(%d+)$")) or -1
end

-- Downloads `url` to `to`; `size` (or nil) is what the signed manifest says the file holds.
local function Download(url, to, size, done)
  local go = GameObject("download " .. to)
  local loader = go:AddComponent(HTTPBreakPointLoader)
  loader.url = url
  loader.to = to
  loader.retryEvent = function(count, max) print(string.format("[demo] retrying %s (%d of %d)", url, count, max)) end
  local shown = -1
  loader.progress = function(part)  -- every quarter of the file
    Tell("Downloading " .. to:match("[^/]*$"), part)
    local quarter = math.floor(part * 4)
    if quarter > shown then
      shown = quarter
      print(string.format("[demo] %s %d%%", to:match("[^/]*$"), quarter * 25))
    end
  end
  local function Finish(ok)
    Object.Destroy(go)
    done(ok)
  end
  loader.suc = function()
    print(string.format("[demo] downloaded %s (%d bytes)", to:match("[^/]*$"), loader.totalSize))
    Tell("Downloaded " .. to:match("[^/]*$"), 1)
    Finish(true)
  end
  loader.err = function() Finish(false) end
  loader:Init()
  if size and loader.totalSize ~= size then
    print(string.format("[demo] %s: the server announces %d bytes, the manifest %d", url, loader.totalSize, size))
    return Finish(false)
  end
  if loader:CheckFinish() then return Finish(true) end  -- already there from an earlier run
  loader:BeginLoad()
end

-- Downloads `files` (names and sizes) one after the other into `folder`.
local function DownloadAll(folder, files, sizes, done)
  local index = 0
  local function Next(ok)
    if not ok then return done(false) end
    index = index + 1
    if index > #files then return done(true) end
    local url = LuaHelper.UrlPathCombine(config.updateHosts[1], files[index])
    Download(url, folder .. "/" .. files[index], sizes[index], Next)
  end
  Next(true)
end

function update.Run(finish)
  if #config.updateHosts == 0 then
    print("[demo] no update server configured: playing the installed content")
    return finish(false)
  end
  local function Fail(why)
    print("[demo] " .. why .. ": playing the installed content")
    finish(false)
  end
  HTTPLoader.LoadString(config.updateHosts, "update.json", nil, function(text)
    local ok, info = pcall(LuaJson.decode, text)
    local installed = AppConfig.instance.version
    if not ok or type(info) ~= "table" or type(info.version) ~= "string" then
      return Fail("the update server's version file is not readable")
    end
    if Build(info.version) <= Build(installed) then
      print("[demo] content " .. installed .. " is the newest")
      return finish(false)
    end
    local folder = AssetBundlePathDefine.downloadTmpPath .. "/update"
    LuaHelper.CheckDirectory(folder, true)
    local manifestName = QuobeALG.EncodeHexString(AppConfig.configAssetName) .. ".ab"
    DownloadAll(folder, { manifestName }, {}, function(got)
      if not got then return Fail("the manifest download failed") end
      local manifest = ContentInstaller.ReadManifest(folder .. "/" .. manifestName)
      if manifest == nil then return Fail("the downloaded manifest is not signed by our key") end
      if manifest.version ~= info.version then
        return Fail(string.format("the server announces %s but its signed manifest is %s", info.version,
          manifest.version))
      end
      local changed = AppConfig.instance:Compare(manifest)
      local files, sizes = {}, {}
      for i, name in ipairs(changed.files) do
        if name ~= manifestName then
          files[#files + 1] = name
          sizes[#sizes + 1] = changed.sizes[i]
        end
      end
      print(string.format("[demo] update %s -> %s: %d files", installed, manifest.version, #files))
      DownloadAll(folder, files, sizes, function(all)
        if not all then return Fail("a download failed") end
        ContentInstaller.Install(folder, function(installedOk, message)
          if not installedOk then return Fail("the update was not installed (" .. message .. ")") end
          print("[demo] update verified and installed: restarting")
          LuaHelper.MarkReStart()
          finish(true)
        end)
      end)
    end)
  end, function()
    Fail("the update server is not there")
  end)
end

return update
