-- The engine's assets from scripts: built-in resources, bundles, textures, Instantiate, player preferences.
dofile(debug.getinfo(1, "S").source:match("^@(.*/)") .. "check.lua")

local greeting = "Hello from a built-in resource\nsecond line\n"

-- Built-in resources: a path without extension; the type is a class table or a class name.
local text = Resources.Load("EngineAssets/greeting", TextAsset)
check(text ~= nil, "a built-in text resource loads")
eq(text.text, greeting, "its text")
eq(text.name, "greeting", "its name")
local bytes = text.bytes
eq(#bytes, #greeting, "its bytes are a ByteArray of the file's size")
eq(bytes:ToString(), greeting, "holding the file's bytes")
eq(Resources.Load("EngineAssets/greeting", "TextAsset"), text, "a class name will do, and the loaded asset is shared")
eq(Resources.Load("EngineAssets/greeting"), text, "without a type any asset will do")
eq(Resources.Load("EngineAssets/missing", TextAsset), nil, "a missing resource is nil")
eq(Resources.Load("EngineAssets/greeting", Texture2D), nil, "so is one of another type")
eq(#Resources.LoadAll("EngineAssets", TextAsset), 1, "LoadAll lists a folder")
fails(function() Resources.Load({}, TextAsset) end, "no overload of 'Resources.Load' takes (table, class TextAsset)", "a table as path")
fails(function() Resources.Load("EngineAssets/greeting", 42) end, "no overload of 'Resources.Load' takes (string, number)",
      "a number as type")
fails(function() Resources.Load("EngineAssets/greeting", "NoSuchClass") end, "no overload of 'Resources.Load'",
      "an unknown class name")

-- A bundle: its table, assets by name and type, scenes, and unloading.
local path = Application.streamingAssetsPath .. "/engineassets.ab"
local bundle = AssetBundle.LoadFromFile(path)
check(bundle ~= nil, "a bundle opens from a file")
local names = bundle:GetAllAssetNames()
table.sort(names)
eq(table.concat(names, ","), "badge,greeting,icons,page,panel,tinted,tinted_shader", "its asset names")
eq(#bundle:GetAllScenePaths(), 0, "it holds no scene")
local bundled = bundle:LoadAsset("greeting", TextAsset)
eq(bundled.text, greeting, "a text asset from the bundle")
check(bundled ~= text, "is its own object, apart from the resource")
eq(bundle:LoadAsset("greeting", TextAsset), bundled, "asking again gives the same asset")
eq(bundle:LoadAsset("greeting"), bundled, "LoadAsset without a type")
eq(bundle:LoadAsset("nothing", TextAsset), nil, "an asset the bundle lacks is nil")
eq(bundle:LoadAsset("greeting", Texture2D), nil, "and so is one of another type")
eq(#bundle:LoadAllAssets(TextAsset), 1, "LoadAllAssets by type")
eq(#bundle:LoadAllAssets(), 7, "and of every type")
local panel = bundle:LoadAsset("panel", ObjectTemplate)
check(panel ~= nil, "a template from the bundle")
check(bundle:LoadAsset("panel", GameObject) ~= nil, "a template also answers a request for GameObject")
fails(function() bundle:LoadAsset("greeting", {}) end, "no overload of 'AssetBundle.LoadAsset' takes (string, table)",
      "a table that is no class as type")
fails(function() bundle:LoadAsset(TextAsset) end, "no overload of 'AssetBundle.LoadAsset' takes (class TextAsset)", "a class as name")
fails(function() AssetBundle.LoadFromFile(path) end, "another bundle named", "opening a bundle twice")
fails(function() AssetBundle.LoadFromFile(Application.streamingAssetsPath .. "/none.ab") end, "none.ab",
      "a missing bundle file is an error naming the file")

-- Pictures, sprites, atlases, materials and shaders from the bundle.
local page = bundle:LoadAsset("page", Texture2D)
eq(page.width, 8, "a picture's width")
eq(page.height, 4, "and height")
local badge = bundle:LoadAsset("badge", Sprite)
eq(badge.name, "badge", "a sprite's name")
local r = badge.rect
eq(r.x .. "," .. r.y .. "," .. r.width .. "," .. r.height, "2,0,4,4", "its rect")
eq(badge.pivot.x .. "," .. badge.pivot.y, "1,2", "its pivot")
local b = badge.border
eq(b.x .. "," .. b.y .. "," .. b.z .. "," .. b.w, "1,0,1,0", "its border")
eq(badge.texture, page, "its texture is the bundle's picture")
local whole = bundle:LoadAsset("page", Sprite)
eq(whole.rect.width .. "x" .. whole.rect.height, "8x4", "a picture asked for as a sprite covers it whole")
local icons = bundle:LoadAsset("icons", SpriteAtlas)
eq(icons.spriteCount, 2, "an atlas's sprite count")
eq(icons:GetSprite("wood").rect.x, 4, "a sprite of the atlas by name")
eq(icons:GetSprite("iron"), nil, "a name the atlas lacks is nil")
check(bundle:LoadAsset("tinted_shader", Shader) ~= nil, "a shader asset")
local shader = Shader.Find("UI/EngineAssetsTest")
eq(shader and shader.name, "UI/EngineAssetsTest", "loading it makes Shader.Find know its name")
local material = bundle:LoadAsset("tinted", Material)
eq(material.shaderName, "UI/EngineAssetsTest", "a material's shader name")
eq(material.shader, shader, "and its shader")
check(material:IsKeywordEnabled("GRAY_ON"), "an authored keyword is on")
material:DisableKeyword("GRAY_ON")
material:EnableKeyword("OUTLINE_ON")
eq(table.concat(material.shaderKeywords, ","), "OUTLINE_ON", "keywords turned off and on")
eq(material:GetFloat("_Strength"), 0.5, "an authored float property")
eq(material:GetColor("_Color").g, 0.5, "an authored colour property")
eq(material:GetTexture("_MainTex"), page, "an authored texture property")
material:SetVector("_Rect", Vector4(0, 0, 0.5, 1))
eq(material:GetVector("_Rect").z, 0.5, "a vector property set by the script")
material:SetInt("_Stencil", 3)
eq(material:GetInt("_Stencil"), 3, "an integer property")
eq(material:GetFloat("_Missing"), 0, "a missing property reads as zero")
fails(function() material:SetFloat("_Strength", "strong") end,
      "bad argument #2 to 'Material.SetFloat' (number expected, got string)", "a text as float")

-- Instantiate a template: as a root, and under a parent keeping local placement.
local copy = Object.Instantiate(panel)
check(copy ~= nil, "a template instantiates")
check(copy:GetComponent(RawImage) ~= nil, "with its component")
eq(copy.transform.childCount, 1, "and its child")
eq(copy.transform:GetChild(0).gameObject.name, "Label", "named as authored")
eq(copy.transform.parent, nil, "as a root")
local holder = GameObject("holder")
local placed = GameObject.Instantiate(panel, holder.transform)
eq(placed.transform.parent, holder.transform, "under the parent given (also through GameObject)")
eq(placed.transform:GetChild(0).localPosition.y, 10, "keeping local placement")

-- Unload(false) leaves loaded assets to their holders; Unload(true) destroys them.
bundle:Unload(false)
check(not IsNull(bundled), "Unload(false) leaves the loaded assets")
fails(function() bundle:LoadAsset("greeting", TextAsset) end, "is unloaded", "loading from an unloaded bundle")
bundle = AssetBundle.LoadFromFile(path)
local again = bundle:LoadAsset("greeting", TextAsset)
bundle:Unload(true)
check(IsNull(again), "Unload(true) destroys the assets loaded from the bundle")
check(not IsNull(bundled) and not IsNull(text), "but not those of an earlier opening or the resources")

-- A damaged asset is an error with the engine's text; the bundle's other assets still load.
local file = assert(io.open(path, "rb"))
local image = file:read("*a")
file:close()
local damagedPath = Application.persistentDataPath .. "/engine_assets_damaged.ab"
file = assert(io.open(damagedPath, "wb"))
-- The stored bytes come last, so the last byte belongs to one asset's contents.
file:write(image:sub(1, -2), string.char((image:byte(-1) + 1) % 256))
file:close()
bundle = AssetBundle.LoadFromFile(damagedPath)
local loaded, damaged = 0, {}
for _, name in ipairs(bundle:GetAllAssetNames()) do
  local ok, err = pcall(bundle.LoadAsset, bundle, name)
  if ok then loaded = loaded + 1 else damaged[#damaged + 1] = tostring(err) end
end
eq(#damaged, 1, "one asset of the damaged bundle fails")
eq(loaded, 6, "the others load")
check(damaged[1] and damaged[1]:find("bundle 'engineassets': damaged bundle (checksum mismatch in '", 1, true),
      "naming the bundle and the fault: " .. tostring(damaged[1]))
bundle:Unload(true)
os.remove(damagedPath)

-- Textures made by scripts, and Instantiate of a live object with a component.
local texture = Texture2D(4, 2)
eq(texture.width, 4, "a new texture's width")
eq(texture.height, 2, "and height")
fails(function() Texture2D("wide", 2) end, "bad argument #1 to 'Texture2D' (number expected, got string)", "a text as width")
local source = GameObject("source")
local image = source:AddComponent(RawImage)
image.texture = texture
GameObject("child").transform:SetParent(source.transform)
local clone = Object.Instantiate(source)
check(clone ~= nil and clone ~= source, "a live object instantiates into a new one")
local cloneImage = clone:GetComponent(RawImage)
check(cloneImage ~= nil and cloneImage ~= image, "with a component of its own")
eq(cloneImage.texture, texture, "referring to the same texture")
eq(clone.transform.childCount, 1, "and a copy of its child")
local under = Object.Instantiate(source, holder.transform)
eq(under.transform.parent, holder.transform, "a live object instantiates under a parent")
fails(function() image.texture = "picture" end, "bad value for RawImage.texture", "a text as texture")
fails(function() Object.Instantiate(text) end, "no overload of 'Object.Instantiate' takes (TextAsset)",
      "a text asset cannot be instantiated")
fails(function() Object.Instantiate(nil) end, "no overload of 'Object.Instantiate' takes (nil)", "nil cannot be instantiated")
fails(function() Object.Instantiate(source, 5) end, "no overload of 'Object.Instantiate' takes", "a number as parent")

-- Player preferences, with and without a default.
local kInt, kFloat, kText = "engine_assets_test.int", "engine_assets_test.float", "engine_assets_test.text"
for _, k in ipairs({kInt, kFloat, kText}) do PlayerPrefs.DeleteKey(k) end
eq(PlayerPrefs.GetInt(kInt), 0, "a missing integer without a default")
eq(PlayerPrefs.GetInt(kInt, 7), 7, "and with one")
eq(PlayerPrefs.GetFloat(kFloat), 0, "a missing real without a default")
eq(PlayerPrefs.GetFloat(kFloat, 1.5), 1.5, "and with one")
eq(PlayerPrefs.GetString(kText), "", "a missing text without a default")
eq(PlayerPrefs.GetString(kText, "none"), "none", "and with one")
PlayerPrefs.SetInt(kInt, 42)
PlayerPrefs.SetFloat(kFloat, 0.25)
PlayerPrefs.SetString(kText, "h\195\169llo")
eq(PlayerPrefs.GetInt(kInt), 42, "a stored integer")
eq(PlayerPrefs.GetInt(kInt, 7), 42, "a stored integer wins over the default")
eq(PlayerPrefs.GetFloat(kFloat), 0.25, "a stored real")
eq(PlayerPrefs.GetString(kText, "none"), "h\195\169llo", "a stored text")
eq(PlayerPrefs.GetString(kInt, "other kind"), "other kind", "a key read as another kind gives the default")
fails(function() PlayerPrefs.GetInt({}) end, "no overload of 'PlayerPrefs.GetInt' takes (table)", "a table as key")
fails(function() PlayerPrefs.GetInt(kInt, "seven") end, "no overload of 'PlayerPrefs.GetInt' takes (string, string)",
      "a text as integer default")
fails(function() PlayerPrefs.GetString() end, "no overload of 'PlayerPrefs.GetString' takes ()", "no key")
for _, k in ipairs({kInt, kFloat, kText}) do PlayerPrefs.DeleteKey(k) end
check(not PlayerPrefs.HasKey(kInt), "a deleted key is gone")

-- The smaller classes: shaders, cameras, the event system.
eq(Shader.Find("no such shader"), nil, "an unknown shader is nil")
local cam = GameObject("camera"):AddComponent(Camera)
cam.depth = 3
eq(cam.depth, 3, "a camera's depth")
local events = GameObject("events"):AddComponent(EventSystem)
eq(EventSystem.current, events, "the enabled event system is current")
events.enabled = false
eq(EventSystem.current, nil, "and no longer once disabled")

done()
