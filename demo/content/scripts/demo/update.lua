-- Hot update: ask the update server for the newest content, download what changed with the
-- resumable downloader, verify it against the signed manifest, move it into the update folder and
-- restart. Any failure leaves the installed content in use.
local config = require("demo/config")
local update = {}

local function Build(version)
  return tonumber(string.match(version or "", "%.(%d+)$")) or -1
end

local function Download(url, to, done)
  local go = GameObject("download " .. to)
  local loader = go:AddComponent(HTTPBreakPointLoader)
  loader.url = url
  loader.to = to
  loader.retryEvent = function(count, max) print(string.format("[demo] retrying %s (%d of %d)", url, count, max)) end
  local shown = -1
  loader.progress = function(part)  -- every quarter of the file
    local quarter = math.floor(part * 4)
    if quarter > shown then
      shown = quarter
      print(string.format("[demo] %s %d%%", to:match("[^/]*$"), quarter * 25))
    end
  end
  loader.suc = function()
    print(string.format("[demo] downloaded %s (%d bytes)", to:match("[^/]*$"), loader.totalSize))
    Object.Destroy(go)
    done(true)
  end
  loader.err = function() Object.Destroy(go); done(false) end
  loader:Init()
  if loader:CheckFinish() then  -- already there from an earlier run
    Object.Destroy(go)
    return done(true)
  end
  loader:BeginLoad()
end

function update.Run(finish)
  if #config.updateHosts == 0 then
    print("[demo] no update server configured: playing the installed content")
    return finish(false)
  end
  HTTPLoader.LoadString(config.updateHosts, "update.json", nil, function(text)
    local info = LuaJson.decode(text)
    local installed = AppConfig.instance.version
    if not info or Build(info.version) <= Build(installed) then
      print("[demo] content " .. installed .. " is the newest")
      return finish(false)
    end
    print(string.format("[demo] update %s -> %s: %d files", installed, info.version, #info.files))
    local folder = AssetBundlePathDefine.downloadTmpPath .. "/" .. info.version
    LuaHelper.CheckDirectory(folder, true)
    local manifest = QuobeALG.EncodeHexString(AppConfig.configAssetName) .. ".ab"
    local files = { manifest }
    for _, name in ipairs(info.files) do
      if name ~= manifest then files[#files + 1] = name end
    end
    local index = 0
    local function Next(ok)
      if ok == false then
        print("[demo] a download failed: playing the installed content")
        return finish(false)
      end
      index = index + 1
      if index > #files then
        if not AppConfig.VerifyAssets(folder) then
          print("[demo] the downloaded files do not verify: playing the installed content")
          return finish(false)
        end
        LuaHelper.CopyDirectory(folder, AssetBundlePathDefine.deCompressPath)
        print("[demo] update verified and installed: restarting")
        LuaHelper.MarkReStart()
        return finish(true)
      end
      local name = files[index]
      local url = LuaHelper.UrlPathCombine(config.updateHosts[1], name)
      Download(url, folder .. "/" .. name, Next)
    end
    Next(true)
  end, function()
    print("[demo] the update server is not there: playing the installed content")
    finish(false)
  end)
end

return update
