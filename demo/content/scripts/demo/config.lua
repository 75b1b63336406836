-- The demo's addresses, from the package's ver.txt.
local config = {}

local text = Loader.BlockLoadText(Application.streamingAssetsPath .. "/ver.txt")
local ver = text and LuaJson.decode(text) or {}

config.channel = AppConfig.GetChannel()
config.updateHosts = ver.update_url or {}
config.gameServers = ver.game_servers or {}

return config
